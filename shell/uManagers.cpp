/*
 * Each routine that changes a numbered list wraps the ini file in a store, edits the ini object
 * the store hands out and returns the result of saving it. The editing routines read the stored
 * list into a local copy, change that copy and write it back whole, so the numbering is rebuilt by
 * the list writer and not patched here. Nothing is kept between calls. The text list routines
 * delegate their file format to the category name reader and writer.
 */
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
int indexOfNoCase(const QStringList& list, const QString& text)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
}  // namespace

// ---- Numbered lists ------------------------------------------------------------------------

QString RecentListSection(int index)
{
    // The position in this table is the selector index: 0 gives "MRU" and 4 gives "Folders".
    // Reordering it changes which list the selector shows. An index outside 0 to 4 gives an empty
    // name.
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
    // Bound as a reference so that the edit reaches the same object that Save() writes.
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
    // Takes out every exact match, duplicates included; an entry differing only in case stays.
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
    // The list grows inside the loop, so repeats within the new entries are caught too: "a.jpg"
    // followed by "A.JPG" adds just the first. Blank entries are skipped, while the others are
    // stored untrimmed.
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
    // A missing old entry or a blank new one counts as success and leaves the file unsaved.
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
    // The markers are searched for anywhere in the text, and a match is accepted without looking
    // at the disk.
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
    // With 5 entries read and 2 of them invalid, 3 remain and the result is 2. At 0 the file is
    // not written.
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
    // Both reads must come before the erase loop, which takes the whole section. The flag tells an
    // absent switch from one stored with an empty value, so no switch is created where there was
    // none.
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
