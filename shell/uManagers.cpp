#include "uManagers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"
#include "foundation/uFileOperations.h"
#include "foundation/uFileUtils.h"
#include "foundation/uListFiles.h"
#include "foundation/uTextUtils.h"

namespace {

const QString kPresetList = QStringLiteral("SizePresets");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kDir = QStringLiteral("Dir");

QString presetSection(const QString& title) { return QStringLiteral("SizePreset_") + title; }

int indexOfNoCase(const QStringList& list, const QString& text)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

PresetResult presetFailure(PresetStatus status, const QString& message)
{
    PresetResult r;
    r.Status = status;
    r.Message = message;
    return r;
}

PresetResult written(TBigIniFile& ini)
{
    if (!ini.UpdateFile())
        return presetFailure(PresetStatus::WriteFailed, ini.LastError());
    return {};
}

// The relative sub-folder as stored: "/" separators and one trailing "/"; empty stays empty.
QString storedDir(const QString& dir)
{
    const QString d = SlashesToBackslashes(dir.trimmed());
    return d.isEmpty() ? QString() : EnsureTrailingBackslash(d);
}

void writePreset(TBigIniFile& ini, const TSizePreset& p)
{
    const QString s = presetSection(p.Title);
    ini.WriteInteger(s, kWidth, p.Width);
    ini.WriteInteger(s, kHeight, p.Height);
    ini.WriteString(s, kDir, storedDir(p.Dir));
}

PresetResult checkTitle(const QString& title)
{
    if (title.trimmed().isEmpty())
        return presetFailure(PresetStatus::Blank, QString());
    const QString problem = StoredNameProblem(title);
    if (!problem.isEmpty())
        return presetFailure(PresetStatus::Invalid, problem);
    return {};
}

}  // namespace

QString StoredNameProblem(const QString& name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("A name cannot be empty!");
    for (const QString& bad : {QStringLiteral("["), QStringLiteral("]"), QStringLiteral("\n"), QStringLiteral("\r"),
                               QStringLiteral("/"), QStringLiteral("..")})
        if (name.contains(bad))
            return QStringLiteral("[") + StripLineBreaks(name)
                + QStringLiteral("] - Names cannot hold \"[\", \"]\", \"/\", \"..\" or line breaks!");
    return {};
}

// ---- Size presets ----------------------------------------------------------------------------

QStringList ReadSizePresetTitles(const QString& iniFile)
{
    return ReadNumberedSection(iniFile, kPresetList);
}

TSizePreset ReadSizePreset(const QString& iniFile, const QString& title)
{
    TSettingsFile iniStore(iniFile);
    TBigIniFile& ini = iniStore.Ini();
    TSizePreset p;
    p.Title = title;
    p.Width = ini.ReadInteger(presetSection(title), kWidth, 0);
    p.Height = ini.ReadInteger(presetSection(title), kHeight, 0);
    p.Dir = SlashesToBackslashes(ini.ReadString(presetSection(title), kDir, title + QLatin1Char('/')));
    return p;
}

PresetResult AddSizePreset(const QString& iniFile, const TSizePreset& preset)
{
    TSizePreset p = preset;
    p.Title = p.Title.trimmed();
    if (PresetResult r = checkTitle(p.Title); !r.Ok())
        return r;
    TSettingsFile iniStore(iniFile);
    TBigIniFile& ini = iniStore.Ini();
    QStringList titles;
    ini.ReadNumberedList(kPresetList, titles);
    if (indexOfNoCase(titles, p.Title) >= 0)
        return presetFailure(PresetStatus::Exists, QStringLiteral("[") + p.Title + QStringLiteral("] - Already Exists!"));
    writePreset(ini, p);
    titles.append(p.Title);
    ini.WriteNumberedList(kPresetList, titles);
    return written(ini);
}

PresetResult SaveSizePreset(const QString& iniFile, const QString& oldTitle, const TSizePreset& preset)
{
    TSizePreset p = preset;
    p.Title = p.Title.trimmed();
    if (PresetResult r = checkTitle(p.Title); !r.Ok())
        return r;
    TSettingsFile iniStore(iniFile);
    TBigIniFile& ini = iniStore.Ini();
    QStringList titles;
    ini.ReadNumberedList(kPresetList, titles);
    const int at = indexOfNoCase(titles, oldTitle);
    if (at < 0)
        return presetFailure(PresetStatus::Missing, QStringLiteral("[") + oldTitle + QStringLiteral("] - Doesn't Exist!"));
    const int other = indexOfNoCase(titles, p.Title);
    if (other >= 0 && other != at)
        return presetFailure(PresetStatus::Exists, QStringLiteral("[") + p.Title + QStringLiteral("] - Already Exists!"));
    if (p.Title != titles[at]) {
        ini.EraseSection(presetSection(titles[at]));
        titles[at] = p.Title;
        ini.WriteNumberedList(kPresetList, titles);
    }
    writePreset(ini, p);
    return written(ini);
}

PresetResult DeleteSizePreset(const QString& iniFile, const QString& title)
{
    TSettingsFile iniStore(iniFile);
    TBigIniFile& ini = iniStore.Ini();
    QStringList titles;
    ini.ReadNumberedList(kPresetList, titles);
    titles.removeIf([&](const QString& t) { return t.compare(title, Qt::CaseInsensitive) == 0; });
    ini.EraseSection(presetSection(title));
    ini.WriteNumberedList(kPresetList, titles);
    return written(ini);
}

PresetResult ClearSizePresets(const QString& iniFile)
{
    TSettingsFile iniStore(iniFile);
    TBigIniFile& ini = iniStore.Ini();
    QStringList titles;
    ini.ReadNumberedList(kPresetList, titles);
    for (const QString& t : titles)
        ini.EraseSection(presetSection(t));
    ini.EraseSection(kPresetList);
    return written(ini);
}

PresetResult ExportSizePresets(const QString& iniFile, const QString& target)
{
    if (target.trimmed().isEmpty())
        return presetFailure(PresetStatus::Blank, QString());
    const QStringList titles = ReadSizePresetTitles(iniFile);
    // Written beside the target first, so a failure leaves an older export as it was.
    const QString temp = target + QStringLiteral(".part");
    QFile::remove(temp);
    {
        TBigIniFile out(temp);
        TSettingsFile inStore(iniFile);
        TBigIniFile& in = inStore.Ini();
        for (const QString& t : titles) {
            TSizePreset p;
            p.Title = t;
            p.Width = in.ReadInteger(presetSection(t), kWidth, 0);
            p.Height = in.ReadInteger(presetSection(t), kHeight, 0);
            p.Dir = in.ReadString(presetSection(t), kDir, QString());
            writePreset(out, p);
        }
        out.WriteNumberedList(kPresetList, titles);
        if (PresetResult r = written(out); !r.Ok()) {
            QFile::remove(temp);
            return r;
        }
    }
    // The old export goes to the trash; one the trash refuses stays and the export fails.
    if (const WriteResult w = MoveIntoPlace(temp, target); !w)
        return presetFailure(PresetStatus::WriteFailed,
                             QStringLiteral("Unable to write [") + target + QStringLiteral("]: ") + w.message);
    return {};
}

PresetResult ImportSizePresets(const QString& iniFile, const QString& source, int* imported)
{
    if (imported)
        *imported = 0;
    if (!QFileInfo(source).isFile())
        return presetFailure(PresetStatus::Missing, QStringLiteral("[") + source + QStringLiteral("] - Doesn't Exist!"));
    TBigIniFile in(source);
    QStringList incoming;
    in.ReadNumberedList(kPresetList, incoming);
    TSettingsFile iniStore(iniFile);
    TBigIniFile& ini = iniStore.Ini();
    QStringList titles;
    ini.ReadNumberedList(kPresetList, titles);
    int count = 0;
    for (const QString& raw : incoming) {
        const QString t = raw.trimmed();
        if (!checkTitle(t).Ok())
            continue;
        TSizePreset p;
        const int at = indexOfNoCase(titles, t);
        p.Title = at >= 0 ? titles[at] : t;
        p.Width = in.ReadInteger(presetSection(raw), kWidth, 0);
        p.Height = in.ReadInteger(presetSection(raw), kHeight, 0);
        p.Dir = in.ReadString(presetSection(raw), kDir, QString());
        if (at < 0)
            titles.append(t);
        writePreset(ini, p);
        ++count;
    }
    ini.WriteNumberedList(kPresetList, titles);
    if (imported)
        *imported = count;
    return written(ini);
}

// ---- Numbered lists ------------------------------------------------------------------------

QString RecentListSection(int index)
{
    static const char* const sections[] = {"MRU", "History", "Desktops", "RecentlyClosed", "Folders"};
    if (index < 0 || index >= int(std::size(sections)))
        return {};
    return QString::fromLatin1(sections[index]);
}

QStringList ReadNumberedSection(const QString& iniFile, const QString& section)
{
    QStringList list;
    TBigIniFile(iniFile).ReadNumberedList(section, list);
    return list;
}

bool WriteNumberedSection(const QString& iniFile, const QString& section, const QStringList& list)
{
    TSettingsFile iniStore(iniFile);
    TBigIniFile& ini = iniStore.Ini();
    ini.WriteNumberedList(section, list);
    return iniStore.Save();
}

bool RemoveFromNumberedSection(const QString& iniFile, const QString& section, const QStringList& entries)
{
    TSettingsFile iniStore(iniFile);
    TBigIniFile& ini = iniStore.Ini();
    QStringList list;
    ini.ReadNumberedList(section, list);
    const qsizetype before = list.size();
    list.removeIf([&](const QString& e) { return entries.contains(e); });
    if (list.size() != before)
        ini.WriteNumberedList(section, list);
    return iniStore.Save();
}

bool AppendToNumberedSection(const QString& iniFile, const QString& section, const QStringList& entries)
{
    TSettingsFile iniStore(iniFile);
    TBigIniFile& ini = iniStore.Ini();
    QStringList list;
    ini.ReadNumberedList(section, list);
    for (const QString& e : entries)
        if (!e.trimmed().isEmpty() && indexOfNoCase(list, e) < 0)
            list.append(e);
    ini.WriteNumberedList(section, list);
    return iniStore.Save();
}

bool ReplaceInNumberedSection(const QString& iniFile, const QString& section, const QString& oldEntry,
                              const QString& newEntry)
{
    TSettingsFile iniStore(iniFile);
    TBigIniFile& ini = iniStore.Ini();
    QStringList list;
    ini.ReadNumberedList(section, list);
    const qsizetype at = list.indexOf(oldEntry);
    if (at < 0 || newEntry.trimmed().isEmpty())
        return true;
    list[at] = newEntry;
    ini.WriteNumberedList(section, list);
    return iniStore.Save();
}

bool ClearNumberedSection(const QString& iniFile, const QString& section)
{
    // An empty list rather than an erased section: other keys of the section ([Desktops]
    // AutoSave) stay.
    return WriteNumberedSection(iniFile, section, {});
}

bool RecentEntryStillValid(const QString& entry)
{
    const QString lower = entry.trimmed().toLower();
    for (const char* marker : {"http:", "https:", "ftp:", "file:", "about:"})
        if (lower.contains(QLatin1String(marker)))
            return true;
    const QFileInfo fi(entry);
    return fi.exists() || QFileInfo(EnsureTrailingBackslash(entry)).isDir();
}

int CheckRecentSection(const QString& iniFile, const QString& section)
{
    TSettingsFile iniStore(iniFile);
    TBigIniFile& ini = iniStore.Ini();
    QStringList list;
    ini.ReadNumberedList(section, list);
    const qsizetype before = list.size();
    list.removeIf([](const QString& e) { return !RecentEntryStillValid(e); });
    const int removed = int(before - list.size());
    if (removed > 0) {
        ini.WriteNumberedList(section, list);
        iniStore.Save();
    }
    return removed;
}

bool ClearAllRecentLists(const QString& iniFile)
{
    TSettingsFile iniStore(iniFile);
    TBigIniFile& ini = iniStore.Ini();
    // [Desktops] holds the desktop auto-save switch beside its list: the switch is a setting,
    // not a recent entry, and stays.
    const QString desktops = QStringLiteral("Desktops"), autoSave = QStringLiteral("AutoSave");
    const bool hadAutoSave = ini.ValueExists(desktops, autoSave);
    const QString autoSaveValue = ini.ReadString(desktops, autoSave, QString());
    for (const char* s : {"RecentlyClosed", "MRU", "Recent", "History", "Folders", "Desktops", "IVLists"})
        ini.EraseSection(QString::fromLatin1(s));
    if (hadAutoSave)
        ini.WriteString(desktops, autoSave, autoSaveValue);
    return iniStore.Save();
}

// ---- Plain text lists ----------------------------------------------------------------------

QStringList ReadTextList(const QString& fileName)
{
    // The category name list is the one plain one-line-an-entry format of the program.
    return ReadCategoryNames(fileName);
}

bool WriteTextList(const QString& fileName, const QStringList& lines)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    return WriteCategoryNames(fileName, lines).Ok();
}
