/*
 * Builds the form that asks for a new picture's name, size and background, and keeps its presets
 * and last values in the settings file. The constructor creates the widgets, connects them and
 * then loads the stored state. The handlers after it copy values between the widgets and the file,
 * and each one asks iniFile() for the path. The colour lives in m_background and changes through
 * SetBackground, while the other values live in the widgets themselves. A timer polls the fields
 * to decide whether OK can be pressed, and done() writes the last values back whichever way the
 * dialog closes.
 */
#include "uDLGNewImage.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/uBigIni.h"
#include "foundation/uColorText.h"
#include "foundation/uDLGInputTXT.h"
#include "foundation/uDialogUtil.h"
#include "foundation/uPicker.h"
#include "foundation/uSettings.h"
#include "foundation/uSizePresets.h"
#include "foundation/uTextUtils.h"
#include "uOptions.h"
#include "uServices.h"

namespace {
// Section of the NewImage_ keys; the constructor reads them and done() writes them, so the key
// names must stay the same in both places.
const QString kDialogs = QStringLiteral("Dialogs");

// Text form in which the background goes into presets and the settings file, and onto the colour
// button; colorOf turns it back into a QColor.
QString colorText(const QColor& c) { return ColorText::ColorToString(ColorText::FromQColor(c)); }
// clWhite is handed over as the default colour for the conversion.
QColor colorOf(const QString& text)
{
    return ColorText::ToQColor(ColorText::StringToColorDef(text, ColorText::clWhite));
}
}  // namespace

// The services object is kept as a reference, so it has to outlive the dialog. All widgets must
// exist before the stored state is loaded at the end, because the handlers called there write
// straight into them.
TfrmDLGNewImage::TfrmDLGNewImage(IVistrelServices& services, QWidget* parent) : QDialog(parent), m_services(services)
{
    setObjectName(QStringLiteral("frmDLGNewImage"));
    setWindowTitle(QStringLiteral("New Image"));
    Filter = QStringLiteral("Writable Image Formats|*.png;*.jpe;*.jpeg;*.jpg;*.webp;*.cur;*.ico;*.pcx;*.xbm;*.lzp;*.tga;*.gif");
    AskText = [](const QString& caption, const QString& prompt, const QString& def) {
        return InputText(caption, prompt, def);
    };
    // QColorDialog returns an invalid colour when it is cancelled, and the handler of cbBackground
    // tests for that. A replacement must signal a cancel in the same way.
    AskColor = [this](const QColor& start) { return QColorDialog::getColor(start, this); };

    auto* lay = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("New Image"), this);
    QFont tf = title->font();
    tf.setBold(true);
    // Scales the title from the current font instead of fixing a size: 10 points become 13.
    tf.setPointSizeF(tf.pointSizeF() * 1.3);
    title->setFont(tf);
    lay->addWidget(title);

    // The buttons get the dialog as parent, which deletes them. The text shows only when the icon
    // theme has no such icon, because a tool button without an icon falls back to its text.
    auto tool = [this](const char* name, const char* icon, const QString& text, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
        b->setText(text);
        b->setToolTip(tip);
        return b;
    };
    auto* presetRow = new QHBoxLayout;
    btnAddPreset = tool("btnAddPreset", "list-add", QStringLiteral("+"), QStringLiteral("Add Preset"));
    btnDeletePreset = tool("btnDeletePreset", "list-remove", QStringLiteral("-"), QStringLiteral("Delete Preset"));
    btnSavePreset = tool("btnSavePreset", "document-save", QStringLiteral("Save"), QStringLiteral("Save Preset"));
    cboPresets = new QComboBox(this);
    cboPresets->setObjectName(QStringLiteral("cboPresets"));
    presetRow->addWidget(btnAddPreset);
    presetRow->addWidget(btnDeletePreset);
    presetRow->addWidget(btnSavePreset);
    presetRow->addWidget(cboPresets, 1);
    lay->addLayout(presetRow);

    auto* form = new QFormLayout;
    feFilename = new QLineEdit(this);
    feFilename->setObjectName(QStringLiteral("feFilename"));
    feFilename->setPlaceholderText(QStringLiteral("Button to browse, or enter a filename in this box"));
    btnBrowse = tool("btnBrowse", "document-open", QStringLiteral("..."), QStringLiteral("Create New Image"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(feFilename, 1);
    fileRow->addWidget(btnBrowse);
    form->addRow(QStringLiteral("Filename : "), fileRow);

    cboSizes = new QComboBox(this);
    cboSizes->setObjectName(QStringLiteral("cboSizes"));
    btnSizeEditor = tool("btnSizeEditor", "list-add", QStringLiteral("+"), QStringLiteral("Click for Size Set Editor"));
    btnSizeEditor1 = tool("btnSizeEditor1", "list-remove", QStringLiteral("-"), QStringLiteral("Click for Size Set Editor"));
    seWidth = new QSpinBox(this);
    seWidth->setObjectName(QStringLiteral("seWidth"));
    // Zero can be entered, but tmrUpdateTimer then keeps OK disabled. The range also clamps values
    // set from code, so a stored 120000 would show as 100000.
    seWidth->setRange(0, 100000);
    seWidth->setValue(1024);
    seHeight = new QSpinBox(this);
    seHeight->setObjectName(QStringLiteral("seHeight"));
    seHeight->setRange(0, 100000);
    seHeight->setValue(768);
    auto* sizeBox = new QVBoxLayout;
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(cboSizes, 1);
    sizeRow->addWidget(btnSizeEditor);
    sizeRow->addWidget(btnSizeEditor1);
    auto* whRow = new QHBoxLayout;
    whRow->addWidget(seWidth, 1);
    whRow->addWidget(new QLabel(QStringLiteral("x"), this));
    whRow->addWidget(seHeight, 1);
    sizeBox->addLayout(sizeRow);
    sizeBox->addLayout(whRow);
    form->addRow(QStringLiteral("Image Size (Width x Height) : "), sizeBox);

    pnlBackground = new QWidget(this);
    auto* bgRow = new QHBoxLayout(pnlBackground);
    bgRow->setContentsMargins(0, 0, 0, 0);
    cbBackground = new QToolButton(pnlBackground);
    cbBackground->setObjectName(QStringLiteral("cbBackground"));
    cbBackground->setToolTip(QStringLiteral("Click to select (Standard Dialog)"));
    cbBackground->setMinimumWidth(120);
    btnNewPicker = new QToolButton(pnlBackground);
    btnNewPicker->setObjectName(QStringLiteral("btnNewPicker"));
    btnNewPicker->setIcon(QIcon::fromTheme(QStringLiteral("color-picker")));
    btnNewPicker->setText(QStringLiteral("Picker"));
    btnNewPicker->setToolTip(QStringLiteral("Click for Advanced Color Picker"));
    bgRow->addWidget(cbBackground, 1);
    bgRow->addWidget(btnNewPicker);
    auto* bgLabel = new QLabel(QStringLiteral("Background Color : "), this);
    form->addRow(bgLabel, pnlBackground);
    chkTransparent = new QCheckBox(QStringLiteral("Use transparent as background ?"), this);
    chkTransparent->setObjectName(QStringLiteral("chkTransparent"));
    form->addRow(QStringLiteral("Transparent BG : "), chkTransparent);
    lay->addLayout(form);

    QDialogButtonBox* buttons = MakeOkCancelPanel(this);
    btnOK = buttons->button(QDialogButtonBox::Ok);
    lay->addWidget(buttons);

    connect(btnBrowse, &QToolButton::clicked, this, &TfrmDLGNewImage::feFilenameBrowse);
    // The activated signal comes only from a choice by the user, not from setCurrentIndex. Code
    // that selects an entry and wants its values loaded must therefore call the handler itself, as
    // the constructor does. Choosing the same entry again fires it too, which restores the
    // preset's values after they were edited.
    connect(cboPresets, &QComboBox::activated, this, &TfrmDLGNewImage::cboPresetsChange);
    connect(cboSizes, &QComboBox::activated, this, &TfrmDLGNewImage::cboSizesChange);
    connect(btnAddPreset, &QToolButton::clicked, this, &TfrmDLGNewImage::btnAddPresetClick);
    connect(btnSavePreset, &QToolButton::clicked, this, &TfrmDLGNewImage::btnSavePresetClick);
    connect(btnDeletePreset, &QToolButton::clicked, this, &TfrmDLGNewImage::btnDeletePresetClick);
    connect(btnSizeEditor, &QToolButton::clicked, this, &TfrmDLGNewImage::btnSizeEditorClick);
    connect(btnSizeEditor1, &QToolButton::clicked, this, &TfrmDLGNewImage::btnSizeEditor1Click);
    // An invalid colour means the dialog was cancelled, and the old background stays.
    connect(cbBackground, &QToolButton::clicked, this, [this] {
        const QColor c = AskColor(m_background);
        if (c.isValid())
            SetBackground(c);
    });
    // The picker works with the ColorText colour type, so the colour is converted on the way in
    // and on the way out.
    connect(btnNewPicker, &QToolButton::clicked, this, [this] {
        SetBackground(ColorText::ToQColor(PickColor(ColorText::FromQColor(m_background),
                                                    QStringLiteral("New Image Background Color"), iniFile())));
    });
    // bgLabel is a local pointer and is captured by value; the label itself belongs to the dialog.
    // Disabling the row leaves m_background alone, so the colour is still there when the box is
    // cleared again.
    connect(chkTransparent, &QCheckBox::toggled, this, [this, bgLabel](bool on) {
        pnlBackground->setEnabled(!on);
        bgLabel->setEnabled(!on);
    });
    tmrUpdate = new QTimer(this);
    tmrUpdate->setInterval(250);
    connect(tmrUpdate, &QTimer::timeout, this, &TfrmDLGNewImage::tmrUpdateTimer);
    tmrUpdate->start();

    // Form creation: the last document folder exists; presets and sizes listed and the
    // remembered ones chosen; then the remembered values, which win over both presets.
    recDirOptions& dirs = m_services.ProgramOptions().Dirs;
    // mkdir creates one level only, so the parent folder must already be there. Its result is not
    // needed when the folder exists.
    if (!dirs.LastDocumentDir.isEmpty())
        QDir().mkdir(dirs.LastDocumentDir);
    fillCombos();
    // ini refers into store, so store has to stay alive until the last read below.
    TSettingsFile store(iniFile());
    const TBigIniFile& ini = store.Ini();
    const int sizeIndex = ini.ReadInteger(kDialogs, QStringLiteral("NewImage_SizeIndex"), 0);
    // The list may have shrunk since the index was stored: index 5 with three entries left gives
    // -1, no selection. A stored -1 passes the test and also selects nothing.
    cboSizes->setCurrentIndex(sizeIndex < cboSizes->count() ? sizeIndex : -1);
    // Called by hand because setCurrentIndex does not fire activated. It does nothing when the
    // index is -1.
    cboSizesChange();
    const int presetIndex = ini.ReadInteger(kDialogs, QStringLiteral("NewImage_PresetIndex"), 0);
    cboPresets->setCurrentIndex(presetIndex < cboPresets->count() ? presetIndex : -1);
    cboPresetsChange();
    // These reads must stay below the two handler calls. With a size preset of 800 and an image
    // preset of 1920, a remembered width of 1024 is what the box ends up showing.
    seWidth->setValue(ini.ReadInteger(kDialogs, QStringLiteral("NewImage_Width"), 1024));
    seHeight->setValue(ini.ReadInteger(kDialogs, QStringLiteral("NewImage_Height"), 768));
    SetBackground(colorOf(ini.ReadString(kDialogs, QStringLiteral("NewImage_BGColor"), QStringLiteral("clWhite"))));
    chkTransparent->setChecked(ini.ReadBool(kDialogs, QStringLiteral("NewImage_Transparent"), false));
    // The toggled signal fires only on a change, so the row's state is also set directly here.
    pnlBackground->setEnabled(!chkTransparent->isChecked());
    // Used by feFilenameBrowse as the starting place while the name field is empty.
    m_startFolder = EnsureTrailingBackslash(
        ini.ReadString(kDialogs, QStringLiteral("NewImage_InitialDir"), dirs.LastDocumentDir));
    feFilename->setMinimumWidth(300);
    resize(std::max(560, sizeHint().width()), sizeHint().height());
    feFilename->setFocus();
    // Sets the state of OK at once instead of leaving it open until the first tick after 250 ms.
    tmrUpdateTimer();
}

// Asks the program options on each call, so a changed path is followed without a copy to update
// here.
QString TfrmDLGNewImage::iniFile() const { return m_services.ProgramOptions().ConfigFile; }

// Clearing first prevents duplicates. Qt selects the first entry when items go into an empty combo
// box, so a caller that wants another selection must set it afterwards, as the constructor does.
void TfrmDLGNewImage::fillCombos()
{
    cboPresets->clear();
    cboPresets->addItems(ReadImagePresetNames(iniFile()));
    cboSizes->clear();
    cboSizes->addItems(ReadSizePresetTitles(iniFile()));
}

// Keeps m_background, the button's text and its fill in step, so the colour should not be assigned
// elsewhere.
void TfrmDLGNewImage::SetBackground(const QColor& c)
{
    m_background = c;
    cbBackground->setText(colorText(c));
    // The text colour follows the HSL lightness, which runs from 0 to 255: white has 255 and gets
    // black text, navy (0, 0, 128) has 64 and gets white text.
    cbBackground->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; }")
                                    .arg(c.name(), c.lightness() > 128 ? QStringLiteral("black") : QStringLiteral("white")));
}

// Runs on each tick of tmrUpdate, so OK may lag behind an edit by up to 250 ms. A name of blanks
// counts as empty, and a width or height of 0 blocks OK as well.
void TfrmDLGNewImage::tmrUpdateTimer()
{
    btnOK->setEnabled(!feFilename->text().trimmed().isEmpty() && seWidth->value() > 0 && seHeight->value() > 0);
}

// The picker starts at the name already typed, or in m_startFolder when there is none. A cancelled
// picker returns an empty name and leaves the field as it was.
void TfrmDLGNewImage::feFilenameBrowse()
{
    const QString start = feFilename->text().trimmed().isEmpty() ? m_startFolder : feFilename->text();
    const QString file = m_services.ChooseSaveFile(QStringLiteral("Create New Image"), Filter, start, false);
    if (file.isEmpty())
        return;
    if (QFileInfo::exists(file)) {
        m_services.ProgramOptions().Dirs.LastDocumentDir = EnsureTrailingBackslash(QFileInfo(file).absolutePath());
        // Answering No empties the field, even if it held another name before, and the next tick
        // then disables OK.
        if (m_services.Ask(QStringLiteral("That file exist's, is that okay?")) == mrNo) {
            feFilename->clear();
            return;
        }
    }
    feFilename->setText(file);
}

// Loads size, colour and transparency in one go. Setting the check box also fires its toggled
// handler when the state changes, and that enables or disables the colour row.
void TfrmDLGNewImage::cboPresetsChange()
{
    const QString name = cboPresets->currentText().trimmed();
    if (cboPresets->currentIndex() < 0 || name.isEmpty())
        return;
    const TImagePreset p = ReadImagePreset(iniFile(), name);
    seWidth->setValue(p.Width);
    seHeight->setValue(p.Height);
    SetBackground(colorOf(p.BGColor));
    chkTransparent->setChecked(p.Transparent);
}

// Changes width and height only. 1024, 768 and an empty folder are the defaults given to the
// reader, the same numbers the boxes start with.
void TfrmDLGNewImage::cboSizesChange()
{
    if (cboSizes->currentIndex() < 0)
        return;
    const TSizePreset p = ReadSizePreset(iniFile(), cboSizes->currentText().trimmed(), 1024, 768, QString());
    seWidth->setValue(p.Width);
    seHeight->setValue(p.Height);
}

// Stores the values now on screen under a new name. A refusal is shown if it carries a message,
// and the list stays unchanged in that case.
void TfrmDLGNewImage::btnAddPresetClick()
{
    const QString name = AskText(QStringLiteral("Tamrindo"), QStringLiteral("Name for Preset: "), QString()).trimmed();
    if (name.isEmpty())
        return;
    const PresetResult r = SetImagePreset(
        iniFile(), {name, seWidth->value(), seHeight->value(), colorText(m_background), chkTransparent->isChecked()});
    if (!r.Ok()) {
        if (!r.Message.isEmpty())
            m_services.Warn(r.Message);
        return;
    }
    // MatchFixedString ignores case, so adding "icon" while "Icon" is listed selects the existing
    // row instead of adding a second one.
    if (cboPresets->findText(name, Qt::MatchFixedString) < 0)
        cboPresets->addItem(name);
    // No reload is needed after this, since the fields already hold what was just stored.
    cboPresets->setCurrentIndex(cboPresets->findText(name, Qt::MatchFixedString));
}

// Overwrites the selected preset with the values on screen. The name does not change, so the list
// needs no update.
void TfrmDLGNewImage::btnSavePresetClick()
{
    const QString name = cboPresets->currentText().trimmed();
    if (cboPresets->currentIndex() < 0 || name.isEmpty())
        return;
    SetImagePreset(iniFile(),
                   {name, seWidth->value(), seHeight->value(), colorText(m_background), chkTransparent->isChecked()});
}

void TfrmDLGNewImage::btnDeletePresetClick()
{
    // The row is taken before the deletion, since the name and the list entry must belong to the
    // same preset.
    const int at = cboPresets->currentIndex();
    if (at < 0)
        return;
    DeleteImagePreset(iniFile(), cboPresets->currentText());
    cboPresets->removeItem(at);
    // Removing the current row makes Qt select a neighbour. Its name would then stand beside
    // values that are not its own, so the selection is cleared.
    cboPresets->setCurrentIndex(-1);
}

// The current title is proposed as the name, so accepting it stores the new numbers under the
// selected preset. The form has no sub-folder field and passes an empty one.
void TfrmDLGNewImage::btnSizeEditorClick()
{
    const QString proposed = cboSizes->currentIndex() >= 0 ? cboSizes->currentText().trimmed() : QString();
    const QString name = AskText(QStringLiteral("Create Size Preset"), QStringLiteral("Enter Name: "), proposed).trimmed();
    if (name.isEmpty())
        return;
    const PresetResult r = SetSizePreset(iniFile(), {name, seWidth->value(), seHeight->value(), QString()}, false);
    if (!r.Ok()) {
        if (!r.Message.isEmpty())
            m_services.Warn(r.Message);
        return;
    }
    // This lookup ignores case, as the one for image presets does.
    if (cboSizes->findText(name, Qt::MatchFixedString) < 0)
        cboSizes->addItem(name);
    cboSizes->setCurrentIndex(cboSizes->findText(name, Qt::MatchFixedString));
}

// Width and height keep their numbers after the deletion; only the entry and the selection go.
void TfrmDLGNewImage::btnSizeEditor1Click()
{
    const int at = cboSizes->currentIndex();
    if (at < 0)
        return;
    DeleteSizePreset(iniFile(), cboSizes->currentText().trimmed());
    cboSizes->removeItem(at);
    cboSizes->setCurrentIndex(-1);
}

// accept(), reject() and closing the window all end here, so the values are also kept after
// Cancel. They must be read before QDialog::done, which finishes the dialog.
void TfrmDLGNewImage::done(int result)
{
    TSettingsFile store(iniFile());
    TBigIniFile& ini = store.Ini();
    ini.WriteInteger(kDialogs, QStringLiteral("NewImage_Width"), seWidth->value());
    ini.WriteInteger(kDialogs, QStringLiteral("NewImage_Height"), seHeight->value());
    ini.WriteString(kDialogs, QStringLiteral("NewImage_BGColor"), colorText(m_background));
    ini.WriteBool(kDialogs, QStringLiteral("NewImage_Transparent"), chkTransparent->isChecked());
    ini.WriteInteger(kDialogs, QStringLiteral("NewImage_SizeIndex"), cboSizes->currentIndex());
    ini.WriteInteger(kDialogs, QStringLiteral("NewImage_PresetIndex"), cboPresets->currentIndex());
    const QString name = feFilename->text().trimmed();
    // Only a name with a slash says where the file lies: "/home/u/a.png" stores "/home/u/", while
    // "a.png" stores an empty folder.
    const QString folder = name.contains(QLatin1Char('/')) ? EnsureTrailingBackslash(QFileInfo(name).absolutePath())
                                                           : QString();
    ini.WriteString(kDialogs, QStringLiteral("NewImage_InitialDir"), folder);
    store.Save();
    QDialog::done(result);
}
