/*
 * Lists the size presets of one settings file and edits them in place. Choosing a title loads its
 * numbers and sub-folder into the fields, and the buttons write the fields back or remove the
 * entry immediately. FormCreate rebuilds the list from the file, at the start and after each
 * successful add, so the file remains the source of the titles. ShowSizePresetEditor is the entry
 * point that supplies a default file and parent.
 */
#include "uDLGSizePresets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/uDLGInputTXT.h"
#include "foundation/uDialogUtil.h"
#include "foundation/uHost.h"
#include "foundation/uSizePresets.h"
#include "foundation/uTextUtils.h"

// Keeps its own copy of the path, which all reads and writes use. FormCreate comes last because it
// needs the combo box.
TfrmDLGSizePreset::TfrmDLGSizePreset(const QString& iniFile, QWidget* parent) : QDialog(parent), m_iniFile(iniFile)
{
    setObjectName(QStringLiteral("frmDLGSizePreset"));
    setWindowTitle(QStringLiteral("Size Preset Manager"));
    AskText = [](const QString& caption, const QString& prompt, const QString& def) {
        return InputText(caption, prompt, def);
    };
    Warn = [](const QString& message) { Host().Warn(message); };

    auto* lay = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    cboSizes = new QComboBox(this);
    cboSizes->setObjectName(QStringLiteral("cboSizes"));
    cboSizes->setMinimumWidth(220);
    auto tool = [this](const char* name, const char* icon, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
        b->setText(tip);
        b->setToolTip(tip);
        return b;
    };
    btnAdd = tool("btnAdd", "list-add", QStringLiteral("Add"));
    btnDelete = tool("btnDelete", "list-remove", QStringLiteral("Delete"));
    btnSave = tool("btnSave", "document-save", QStringLiteral("Save"));
    row->addWidget(cboSizes, 1);
    row->addWidget(btnAdd);
    row->addWidget(btnDelete);
    row->addWidget(btnSave);
    lay->addLayout(row);

    auto* form = new QFormLayout;
    seWidth = new QSpinBox(this);
    seWidth->setObjectName(QStringLiteral("seWidth"));
    seWidth->setRange(0, 1000000);
    seWidth->setValue(1024);
    seHeight = new QSpinBox(this);
    seHeight->setObjectName(QStringLiteral("seHeight"));
    seHeight->setRange(0, 1000000);
    seHeight->setValue(768);
    txtDir = new QLineEdit(this);
    txtDir->setObjectName(QStringLiteral("txtDir"));
    txtDir->setPlaceholderText(QStringLiteral("Enter relative Sub-Directory here..."));
    form->addRow(QStringLiteral("Width : "), seWidth);
    form->addRow(QStringLiteral("Height : "), seHeight);
    form->addRow(QStringLiteral("Sub-Directory : "), txtDir);
    lay->addLayout(form);
    lay->addWidget(MakeOkCancelPanel(this));

    // Fires for choices by the user, not for setCurrentIndex, which is why btnAddClick calls
    // cboSizesChange itself.
    connect(cboSizes, &QComboBox::activated, this, &TfrmDLGSizePreset::cboSizesChange);
    connect(btnAdd, &QToolButton::clicked, this, &TfrmDLGSizePreset::btnAddClick);
    connect(btnSave, &QToolButton::clicked, this, &TfrmDLGSizePreset::btnSaveClick);
    connect(btnDelete, &QToolButton::clicked, this, &TfrmDLGSizePreset::btnDeleteClick);
    resize(420, sizeHint().height());
    FormCreate();
}

void TfrmDLGSizePreset::FormCreate()
{
    cboSizes->clear();
    cboSizes->addItems(ReadSizePresetTitles(m_iniFile));
    // Filling an empty combo box selects its first entry. Without this line that title would stand
    // beside numbers that were never loaded from it.
    cboSizes->setCurrentIndex(-1);
}

// Without a selection the fields keep their contents. The folder is shown with a trailing
// separator, whichever way it was typed.
void TfrmDLGSizePreset::cboSizesChange()
{
    const QString name = cboSizes->currentText();
    if (cboSizes->currentIndex() < 0 || name.isEmpty())
        return;
    const TSizePreset p = ReadSizePreset(m_iniFile, name, 1024, 768, QString());
    seWidth->setValue(p.Width);
    seHeight->setValue(p.Height);
    txtDir->setText(EnsureTrailingBackslash(p.Dir));
}

// An empty or cancelled name ends the command before anything is written. A refusal by
// SetSizePreset leaves the list and the fields alone.
void TfrmDLGSizePreset::btnAddClick()
{
    const QString proposed = cboSizes->currentIndex() >= 0 ? cboSizes->currentText() : QString();
    const QString name = AskText(QStringLiteral("Create Size Preset"), QStringLiteral("Enter Name: "), proposed).trimmed();
    if (name.isEmpty())
        return;
    const PresetResult r = SetSizePreset(m_iniFile, {name, seWidth->value(), seHeight->value(), txtDir->text()});
    if (!r.Ok()) {
        if (!r.Message.isEmpty())
            Warn(r.Message);
        return;
    }
    // The order matters: the rebuild drops the selection, the new title is then found without
    // regard to case, and its stored values are loaded last.
    FormCreate();
    cboSizes->setCurrentIndex(cboSizes->findText(name, Qt::MatchFixedString));
    cboSizesChange();
}

void TfrmDLGSizePreset::btnSaveClick()
{
    if (cboSizes->currentIndex() < 0 || cboSizes->currentText().isEmpty())
        return;
    const PresetResult r =
        SetSizePreset(m_iniFile, {cboSizes->currentText(), seWidth->value(), seHeight->value(), txtDir->text()});
    if (!r.Ok() && !r.Message.isEmpty())
        Warn(r.Message);
    // Reads the preset back, so the fields show what the file holds. After a refusal this replaces
    // the edited values with the stored ones.
    cboSizesChange();
}

void TfrmDLGSizePreset::btnDeleteClick()
{
    const int at = cboSizes->currentIndex();
    if (at < 0)
        return;
    const PresetResult r = DeleteSizePreset(m_iniFile, cboSizes->currentText());
    if (!r.Ok() && !r.Message.isEmpty())
        Warn(r.Message);
    cboSizes->removeItem(at);
    // Qt selects a neighbour after the removal, so the selection is cleared. The fields still hold
    // the old numbers, and Add can store them again under a name.
    cboSizes->setCurrentIndex(-1);
}

// An empty path means the host's main settings file, and a null parent means DialogParent(). The
// dialog is a local object, so it ends with this call.
void ShowSizePresetEditor(QWidget* parent, const QString& iniFile)
{
    TfrmDLGSizePreset dlg(iniFile.isEmpty() ? Host().MainIniFile() : iniFile, parent ? parent : DialogParent());
    Host().ExecDialog(dlg);
}
