#include "uChangerHandover.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>

#include "uBigIni.h"
#include "uSettings.h"
#include "uDLGSetMXCollection.h"
#include "uDialogUtil.h"
#include "uWarning.h"

namespace {
const QString kConfig = QStringLiteral("Config");
const QString kChanger = QStringLiteral("Murafin");
constexpr int kCollectionContent = 1;

void writeKeys(TBigIniFile& ini, const QString& section, const ChangerHandover& h)
{
    ini.WriteInteger(section, QStringLiteral("Type"), kCollectionContent);
    ini.WriteString(section, QStringLiteral("Collection"), h.Collection);
    ini.WriteBool(section, QStringLiteral("RandomSection"), h.RandomSection);
    ini.WriteInteger(section, QStringLiteral("CurrentSection"), h.CurrentSection);
}
}

bool ChangerPresent(const QString& handoverFile, const QString& mainIniFile)
{
    if (QFileInfo(handoverFile).isFile())
        return true;
    if (!QFileInfo(mainIniFile).isFile())
        return false;
    TSettingsFile iniStore(mainIniFile);
    TBigIniFile& ini = iniStore.Ini();
    return ini.SectionExists(kChanger);
}

TChangerHandoverResult WriteChangerHandover(const QString& handoverFile, const QString& mainIniFile,
                                            const ChangerHandover& handover)
{
    TChangerHandoverResult r;
    if (QFileInfo(handoverFile).isFile()) {
        TBigIniFile ini(handoverFile);
        writeKeys(ini, kConfig, handover);
        if (!ini.UpdateFile()) {
            r.Ok = false;
            r.Message = QStringLiteral("Unable to write [") + handoverFile + QStringLiteral("]: ") + ini.LastError();
            return r;
        }
    }
    TSettingsFile mainStore(mainIniFile);
    TBigIniFile& main = mainStore.Ini();
    writeKeys(main, kChanger, handover);
    // The changer takes the section it shows from LastSection (CurrentSection is only kept).
    main.WriteInteger(kChanger, QStringLiteral("LastSection"), handover.CurrentSection);
    if (!mainStore.Save()) {
        r.Ok = false;
        r.Message = QStringLiteral("Unable to write [") + mainIniFile + QStringLiteral("]: ") + main.LastError();
    }
    return r;
}

QString SetMurafinCollection(const TSetMXCollectionRequest& request)
{
    if (!ChangerPresent(request.HandoverFile, request.MainIniFile)) {
        ShowWarning(QStringLiteral("Vistrel"), QStringLiteral("Murafin File is Missing!\nIs Murafin Installed?"));
        return QString();
    }
    TfrmDLGSetMXCollection dlg(DialogParent());
    {
        TSettingsFile iniStore(request.MainIniFile);
        TBigIniFile& ini = iniStore.Ini();
        dlg.chkRandom->setChecked(ini.ReadBool(QStringLiteral("Dialogs"), QStringLiteral("SetMXCollection_Random"), false));
    }
    dlg.cboSections->clear();
    dlg.cboGUID->clear();
    for (int i = 0; i < request.SectionNames.size(); ++i) {
        dlg.cboSections->addItem(request.SectionNames.at(i));
        dlg.cboGUID->addItem(request.SectionKeys.value(i));
    }
    dlg.cboSections->setCurrentIndex(-1);
    dlg.feFilename->setText(request.CollectionFile);
    if (dlg.exec() != QDialog::Accepted)
        return QString();

    TSettingsFile iniStore(request.MainIniFile);
    TBigIniFile& ini = iniStore.Ini();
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
