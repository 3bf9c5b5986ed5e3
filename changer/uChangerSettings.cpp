/*
 * Carries the changer's settings between a recChangerSettings record and the ini file, one key per
 * field. Loading fills a fresh record, with a default for each missing key; saving writes the
 * whole record and forces it to disk. Each call opens its own store on the given path, so the two
 * share nothing in memory but the section names. A new field needs a line in both functions, with
 * the same key and section, or it will not survive a restart.
 */
#include "uChangerSettings.h"

#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"

namespace murl {

namespace {
const QString kSection = QStringLiteral("Murafin");
// The list file key has always been written under this spelling; the store treats both
// spellings as one section.
const QString kSectionMFile = QStringLiteral("MuraFin");
}

// Reads each key on its own, so an incomplete file still gives a full record: with only Interval
// present, Interval comes from the file and the other fields take the defaults named here. Numbers
// are passed on as read, without a range check.
recChangerSettings LoadChangerSettings(const QString& configFile)
{
    recChangerSettings s;
    TSettingsFile iniStore(configFile);
    TBigIniFile& ini = iniStore.Ini();
    s.Filename = ini.ReadString(kSection, QStringLiteral("Filename"), QString());
    s.Interval = ini.ReadInteger(kSection, QStringLiteral("Interval"), DefaultChangeInterval);
    s.Enabled = ini.ReadBool(kSection, QStringLiteral("Enabled"), true);
    // The default is -1 because 0 could be taken for the first entry of a list.
    s.LastIDX = ini.ReadInteger(kSection, QStringLiteral("LastIDX"), -1);
    s.Style = ini.ReadInteger(kSection, QStringLiteral("Style"), ChangeStyle::Random);
    s.LastSection = ini.ReadInteger(kSection, QStringLiteral("LastSection"), -1);
    s.CurrentSection = ini.ReadInteger(kSection, QStringLiteral("CurrentSection"), -1);
    s.Collection = ini.ReadString(kSection, QStringLiteral("Collection"), QString());
    s.Directory = ini.ReadString(kSection, QStringLiteral("Directory"), QString());
    s.Type = ini.ReadInteger(kSection, QStringLiteral("Type"), ContentType::ImageList);
    s.DoNotifiers = ini.ReadBool(kSection, QStringLiteral("DoNotifiers"), true);
    s.ClearOnExit = ini.ReadBool(kSection, QStringLiteral("ClearOnExit"), true);
    s.RandomSection = ini.ReadBool(kSection, QStringLiteral("RandomSection"), false);
    s.Monitor = ini.ReadBool(kSection, QStringLiteral("Monitor"), true);
    s.MonitorStyle = ini.ReadInteger(kSection, QStringLiteral("MonitorStyle"), MonitorReaction::ChangeBack);
    s.MFilename = ini.ReadString(kSectionMFile, QStringLiteral("MFilename"), QString());
    s.LastOnExit = ini.ReadString(kSection, QStringLiteral("LastOnExit"), QString());
    return s;
}

// Returns false when the write to disk fails. The error text is set only then, and the caller may
// pass null if it does not want it; on success the string is left untouched.
bool SaveChangerSettings(const QString& configFile, const recChangerSettings& s, QString* error)
{
    TSettingsFile iniStore(configFile);
    TBigIniFile& ini = iniStore.Ini();
    // Defaults filled in by a load are written like any other value, so loading an incomplete file
    // and saving it again spells out its missing keys.
    ini.WriteString(kSection, QStringLiteral("Filename"), s.Filename);
    ini.WriteInteger(kSection, QStringLiteral("Interval"), s.Interval);
    ini.WriteBool(kSection, QStringLiteral("Enabled"), s.Enabled);
    ini.WriteInteger(kSection, QStringLiteral("LastIDX"), s.LastIDX);
    ini.WriteInteger(kSection, QStringLiteral("Style"), s.Style);
    ini.WriteInteger(kSection, QStringLiteral("LastSection"), s.LastSection);
    ini.WriteInteger(kSection, QStringLiteral("CurrentSection"), s.CurrentSection);
    ini.WriteString(kSection, QStringLiteral("Collection"), s.Collection);
    ini.WriteString(kSection, QStringLiteral("Directory"), s.Directory);
    ini.WriteInteger(kSection, QStringLiteral("Type"), s.Type);
    ini.WriteBool(kSection, QStringLiteral("DoNotifiers"), s.DoNotifiers);
    ini.WriteBool(kSection, QStringLiteral("ClearOnExit"), s.ClearOnExit);
    ini.WriteBool(kSection, QStringLiteral("RandomSection"), s.RandomSection);
    ini.WriteBool(kSection, QStringLiteral("Monitor"), s.Monitor);
    ini.WriteInteger(kSection, QStringLiteral("MonitorStyle"), s.MonitorStyle);
    ini.WriteString(kSectionMFile, QStringLiteral("MFilename"), s.MFilename);
    ini.WriteString(kSection, QStringLiteral("LastOnExit"), s.LastOnExit);
    const bool ok = iniStore.SaveNow();  // the other program may read these at once
    // The message is copied here because ini refers into iniStore, which is destroyed on return.
    if (!ok && error)
        *error = ini.LastError();
    return ok;
}

}  // namespace murl
