/*
 * Writes one collection choice as INI keys into up to two files. A shared helper puts the same
 * four keys into whichever section it is given, so both files get the same values. The hand-over
 * file comes first, and a failure there returns before the main INI file is opened.
 */
#include "uChangerHandover.h"

#include <QFileInfo>

#include "uBigIni.h"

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
    // Tested before opening, so a missing main file simply means the changer is not present.
    if (!QFileInfo(mainIniFile).isFile())
        return false;
    TBigIniFile ini(mainIniFile);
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
    TBigIniFile main(mainIniFile);
    writeKeys(main, kChanger, handover);
    // The changer takes the section it shows from LastSection (CurrentSection is only kept).
    main.WriteInteger(kChanger, QStringLiteral("LastSection"), handover.CurrentSection);
    // By now the hand-over file, if there was one, is already saved; a failure here reports Ok =
    // false although that first write stands.
    if (!main.UpdateFile()) {
        r.Ok = false;
        r.Message = QStringLiteral("Unable to write [") + mainIniFile + QStringLiteral("]: ") + main.LastError();
    }
    return r;
}
