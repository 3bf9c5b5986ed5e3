/*
 * Lets the user name a collection file and a section, or ask for a random one, and hands the
 * choice to the wallpaper changer. SetMurafinCollection first checks that the changer is present,
 * then fills the dialog from the request and the main ini file, and after OK saves the random flag
 * and writes the hand-over. Inside the dialog only the browse button is wired to an action.
 */
#include "uDLGSetMXCollection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "uBigIni.h"
#include "uSettings.h"
#include "uDialogUtil.h"
#include "uHost.h"
#include "uWarning.h"

TfrmDLGSetMXCollection::TfrmDLGSetMXCollection(IHost& host, QWidget* parent) : QDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("frmDLGSetMXCollection"));
    setWindowTitle(QStringLiteral("Set Murafin Collection"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;

    auto* fileRow = new QHBoxLayout;
    feFilename = new QLineEdit(this);
    feFilename->setObjectName(QStringLiteral("feFilename"));
    feFilename->setPlaceholderText(QStringLiteral("Enter Filename, or use button to browse"));
    feFilename->setMinimumWidth(360);
    btnBrowse = new QToolButton(this);
    btnBrowse->setText(QStringLiteral("..."));
    btnBrowse->setToolTip(QStringLiteral("Click to browse"));
    fileRow->addWidget(feFilename, 1);
    fileRow->addWidget(btnBrowse);
    form->addRow(QStringLiteral("Collection Filename : "), fileRow);
    connect(btnBrowse, &QToolButton::clicked, this, [this] {
        // The picker opens in the folder of the named file, so /a/b/c.pzCollection starts it in
        // /a/b; an empty field passes no start folder.
        const QString start = feFilename->text().isEmpty() ? QString() : QFileInfo(feFilename->text()).absolutePath();
        const QString name = m_host.ChooseOpenFile(QStringLiteral("Select Collection File"),
                                                   QStringLiteral("arvoPelar Collection File|*.pzCollection"), start);
        // An empty name means nothing was picked, and the earlier entry has to survive that.
        if (!name.isEmpty())
            feFilename->setText(name);
    });

    chkRandom = new QCheckBox(QStringLiteral("Use Random Section ? "), this);
    chkRandom->setObjectName(QStringLiteral("chkRandom"));
    form->addRow(QStringLiteral("Random Section : "), chkRandom);

    auto* sectionRow = new QHBoxLayout;
    cboSections = new QComboBox(this);
    cboSections->setObjectName(QStringLiteral("cboSections"));
    cboGUID = new QComboBox(this);
    cboGUID->setObjectName(QStringLiteral("cboGUID"));
    cboGUID->setVisible(false);
    sectionRow->addWidget(cboSections, 1);
    sectionRow->addWidget(cboGUID);
    form->addRow(QStringLiteral("Section : "), sectionRow);

    lay->addLayout(form);
    lay->addWidget(MakeOkCancelPanel(this));
    // The size hint is computed from the layout, so this must stay after the last row is added;
    // the window cannot grow for later ones.
    setFixedSize(sizeHint());
}

QString SetMurafinCollection(IHost& host, const TSetMXCollectionRequest& request)
{
    // Checked before anything is shown or saved, so the user is not asked for a choice that could
    // not be handed over.
    if (!ChangerPresent(request.HandoverFile, request.MainIniFile)) {
        ShowWarning(QStringLiteral("Vistrel"), QStringLiteral("Murafin File is Missing!\nIs Murafin Installed?"));
        return QString();
    }
    TfrmDLGSetMXCollection dlg(host, host.ParentWidget());
    {
        TSettingsFile iniStore(request.MainIniFile);
        TBigIniFile& ini = iniStore.Ini();
        dlg.chkRandom->setChecked(ini.ReadBool(QStringLiteral("Dialogs"), QStringLiteral("SetMXCollection_Random"), false));
    }
    dlg.cboSections->clear();
    dlg.cboGUID->clear();
    for (int i = 0; i < request.SectionNames.size(); ++i) {
        dlg.cboSections->addItem(request.SectionNames.at(i));
        // value(i) yields an empty text where the keys run out, for example with three names and
        // two keys. Both boxes thus keep the same number of rows, and a row index means the same
        // section in each.
        dlg.cboGUID->addItem(request.SectionKeys.value(i));
    }
    // Adding the first item selected it, so the selection is cleared here. A user who picks no
    // section leaves the index at -1, and that is what the hand-over receives as CurrentSection.
    dlg.cboSections->setCurrentIndex(-1);
    dlg.feFilename->setText(request.CollectionFile);
    if (dlg.exec() != QDialog::Accepted)
        return QString();

    TSettingsFile iniStore(request.MainIniFile);
    TBigIniFile& ini = iniStore.Ini();
    // Saved before the hand-over is written, so the check box state is remembered even if that
    // write fails.
    ini.WriteBool(QStringLiteral("Dialogs"), QStringLiteral("SetMXCollection_Random"), dlg.chkRandom->isChecked());
    iniStore.Save();
    ChangerHandover h;
    h.Collection = dlg.feFilename->text();
    h.RandomSection = dlg.chkRandom->isChecked();
    h.CurrentSection = dlg.cboSections->currentIndex();
    const TChangerHandoverResult r = WriteChangerHandover(request.HandoverFile, request.MainIniFile, h);
    if (!r.Ok) {
        ShowWarning(QStringLiteral("Vistrel"), r.Message);
        return QString();
    }
    return QFileInfo(request.CollectionFile).fileName() + QStringLiteral(" - Set As Murafin Collection");
}
