/*
 * Keeps a comic library in two places at once: a list of entries in memory and an ini file with
 * one section per entry, named by its key. The Header section holds the view state and Content
 * holds the keys in list order. New comics are scanned first, then appended as pending entries,
 * and a single write either settles them or takes them out of the list again. Field, status and
 * file name edits and removals go to the file first and reach memory only when that write
 * succeeded. Moving and sorting change memory alone until the next Save writes the order. The
 * column table ties captions, ini keys and default widths to one index that the text, sort and
 * write code shares.
 */
#include "uComicLibrary.h"

#include <QSet>

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

#include "comics/uComicArchive.h"
#include "foundation/uAtomicWrite.h"
#include "foundation/uBigIni.h"
#include "foundation/uDataStores.h"
#include "foundation/uFileKinds.h"
#include "foundation/uFileUtils.h"
#include "foundation/uOrderedRun.h"
#include "foundation/uSettings.h"
#include "foundation/uTextUtils.h"

namespace {
// Both names are part of the file format, so changing one would leave the data of existing
// libraries unread.
const QString kHeader = QStringLiteral("Header");
const QString kContent = QStringLiteral("Content");
const QString kEmptySummary = QStringLiteral("Potentially emptry or corrupted file!");

// The caption is for display and the key is the ini name of the field. They can differ, as in
// "Reading Order" and "ReadingOrder".
struct Column {
    const char* caption;
    const char* key;
    int width;
};
// Indexed by the same number that LibraryFieldText casts to LibraryColumn, so the rows must stay
// in the order of that enum. The saved widths are named by this index too (Col0, Col1 and so on),
// so reordering would also give existing files' widths to other columns.
const Column kColumns[LibraryColumnCount] = {
    {"Title", "Title", 250},         {"Author", "Author", 150},      {"Summary", "Summary", 350},
    {"Volume", "Volume", 90},        {"Reading Order", "ReadingOrder", 90}, {"Series", "Series", 150},
    {"Universe", "Universe", 200},   {"Main Character", "MainCharacter", 150}, {"Publisher", "Publisher", 150},
    {"Pages", "Pages", 80},          {"Status", "Status", 75},       {"Rating", "Rating", 75},
    {"Tags", "Tags", 250},           {"MD5", "MD5", 150},            {"GUID", "GUID", 1},
    {"Filename", "Filename", 1},
};

// Builds an entry from its section, with a default for each missing value. A section that does not
// exist therefore yields an entry with an empty Filename, which Load and ReloadEntry take as the
// sign that there is nothing to show.
TLibraryEntry readEntry(const TBigIniFile& ini, const QString& key)
{
    TLibraryEntry e;
    // The key comes from the caller, not from the section's own GUID value, so the entry stays
    // tied to the section it was read from.
    e.Key = key;
    const auto s = [&](const char* k, const QString& def = QString()) { return ini.ReadString(key, QString::fromLatin1(k), def); };
    const auto i = [&](const char* k, int def) { return ini.ReadInteger(key, QString::fromLatin1(k), def); };
    e.Filename = s("Filename");
    e.Title = s("Title");
    e.Author = s("Author", QStringLiteral("Unknown"));
    e.Summary = s("Summary");
    e.Volume = i("Volume", 0);
    e.ReadingOrder = i("ReadingOrder", 0);
    e.Series = s("Series", QStringLiteral("Unknown"));
    e.Universe = s("Universe");
    e.MainCharacter = s("MainCharacter");
    e.Publisher = s("Publisher", QStringLiteral("Unknown"));
    // -1 tells a page count that was not stored from a stored 0.
    e.Pages = i("Pages", -1);
    e.Status = s("Status", QStringLiteral("Unread"));
    e.Rating = i("Rating", 0);
    e.Tags = s("Tags");
    e.MD5 = s("MD5");
    // Characters has no column in kColumns, so it is read here but is not among the fields
    // writePending stores.
    e.Characters = s("Characters");
    return e;
}

// Compares by case-folded text but stores the value as given, so the first spelling wins: "Horror"
// followed by "horror" leaves just "Horror". The caller keeps list and seen together, one pair per
// group.
void addDistinct(QStringList& list, QHash<QString, bool>& seen, const QString& value)
{
    const QString folded = value.toCaseFolded();
    if (seen.contains(folded))
        return;
    seen.insert(folded, true);
    list << value;
}

// Splits at commas and trims the parts. Empty parts in the middle are kept, so "a,,b" gives three
// parts.
QStringList splitTrimmed(const QString& text)
{
    QStringList out;
    if (text.isEmpty())
        return out;
    for (const QString& p : text.split(QLatin1Char(',')))
        out << p.trimmed();
    // A closing comma ends the last part rather than starting a new one: "a, b," splits into "a",
    // "b" and "", and the last is dropped. One such part at most is removed.
    if (!out.isEmpty() && out.last().isEmpty() && text.endsWith(QLatin1Char(',')))
        out.removeLast();
    return out;
}

} // namespace

// These three index the table without a range check; c must lie in 0 to LibraryColumnCount - 1.
QString LibraryColumnCaption(int c) { return QString::fromLatin1(kColumns[c].caption); }
QString LibraryColumnKey(int c) { return QString::fromLatin1(kColumns[c].key); }
int LibraryColumnWidth(int c) { return kColumns[c].width; }

// The text form of a field, used for sorting and for writing new entries. Numbers become plain
// decimal text, GUID is the entry's key, and an index outside the enum gives an empty string.
QString LibraryFieldText(const TLibraryEntry& e, int c)
{
    switch (LibraryColumn(c)) {
    case LibraryColumn::Title: return e.Title;
    case LibraryColumn::Author: return e.Author;
    case LibraryColumn::Summary: return e.Summary;
    case LibraryColumn::Volume: return QString::number(e.Volume);
    case LibraryColumn::ReadingOrder: return QString::number(e.ReadingOrder);
    case LibraryColumn::Series: return e.Series;
    case LibraryColumn::Universe: return e.Universe;
    case LibraryColumn::MainCharacter: return e.MainCharacter;
    case LibraryColumn::Publisher: return e.Publisher;
    case LibraryColumn::Pages: return QString::number(e.Pages);
    case LibraryColumn::Status: return e.Status;
    case LibraryColumn::Rating: return QString::number(e.Rating);
    case LibraryColumn::Tags: return e.Tags;
    case LibraryColumn::MD5: return e.MD5;
    case LibraryColumn::GUID: return e.Key;
    case LibraryColumn::Filename: return e.Filename;
    }
    return {};
}

// Writes the first page in reading order as the cover and returns its path, or an empty string
// when the archive cannot be listed, has no pages, or the page cannot be read or written.
QString ExtractComicCover(const QString& comic, const QString& folder, const QString& name)
{
    const TArchiveListing l = ListComicArchive(comic);
    const QStringList pages = l.Pages();
    if (!l.ok() || pages.isEmpty())
        return {};
    // The extension follows the first page's name, which is why the archive has to be listed even
    // when the cover is already there.
    const QString target = AddTrailingBackslash(folder) + name + LowerFileExt(pages.first());
    // The size is 0 for a missing file as well as for an empty one, so both are written anew,
    // while a cover with content is reused without reading the page.
    if (QFileInfo(target).size() > 0)
        return target;
    // Makes the folder of the target itself, so a name that contains a subfolder works too.
    QDir().mkpath(QFileInfo(target).absolutePath());
    const TEntryData d = ReadArchiveEntry(comic, pages.first());
    if (!d.ok())
        return {};
    return WriteFileAtomic(target, d.Data).ok() ? target : QString();
}

// Text in the user's locale, meant for reading; its form changes with the locale.
QString LibraryDateTimeText()
{
    const QLocale loc;
    // Taken once so that date and time belong to the same moment, even around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    return loc.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') + loc.toString(now.time(), QLocale::LongFormat);
}

// Touches no library state and reports trouble through the values alone: AppendScanned treats a
// page count below 1 as an empty or damaged file.
TLibraryScan ScanLibraryComic(const QString& path)
{
    TLibraryScan s;
    s.Path = path;
    s.Pages = CountComicPages(path);
    s.MD5 = FileMD5(path);
    return s;
}

// Scans the files and hands over the results in the order of files. Both callbacks and stop may be
// null.
QList<TLibraryScan> ScanLibraryComics(const QStringList& files, const std::atomic_bool* stop,
                                      const std::function<void(int)>& progress,
                                      const std::function<void(const TLibraryScan&)>& scanned)
{
    QList<TLibraryScan> out;
    out.reserve(files.size());
    TOrderedRunOptions o;
    RunInOrder<TLibraryScan>(
        int(files.size()), o, [&](int i) { return ScanLibraryComic(files[i]); },
        [&](int i, TLibraryScan& s) {
            // The result is stored before the callbacks run and before stop is looked at, so a
            // scan that has arrived is kept even when the user has just stopped. The returned list
            // is then shorter than files.
            out << s;
            if (scanned)
                scanned(s);
            // Counts finished files, not indexes: three files report 1, 2 and 3.
            if (progress)
                progress(i + 1);
            return !(stop && stop->load());
        });
    return out;
}

// Linear search for an exact key. The row holds only until the list is next moved, sorted or
// reduced.
int TComicLibrary::IndexOfKey(const QString& key) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].Key == key)
            return i;
    return -1;
}

// Compares the path text exactly, so another spelling of the same path is not found.
int TComicLibrary::IndexOfFile(const QString& path) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].Filename == path)
            return i;
    return -1;
}

// Replaces the library in memory, including entries still pending. The old content is dropped
// before the file is read, so after a failure the list is empty and the file name is already the
// new one.
bool TComicLibrary::Load(const QString& path)
{
    m_fileName = path;
    m_entries.clear();
    m_pending.clear();
    m_error.clear();
    TBigIniFile ini(path);
    // A file that does not exist is no error here: it loads as an empty library with default
    // widths.
    if (!ini.LastError().isEmpty() && QFileInfo::exists(path)) {
        m_error = ini.LastError();
        return false;
    }
    // An existing library without an identifier gets one and is written back at once, so loading
    // can change the file and can fail on a file that cannot be written.
    if (QFileInfo::exists(path) && ini.ReadString(kHeader, QStringLiteral("GUID"), QString()).trimmed().isEmpty()) {
        ini.WriteString(kHeader, QStringLiteral("GUID"), NewGUIDString());
        if (!ini.UpdateFile()) {
            m_error = ini.LastError();
            return false;
        }
    }
    m_view = TLibraryViewState();
    for (int c = 0; c < LibraryColumnCount; ++c)
        m_view.ColumnWidths << ini.ReadInteger(kHeader, QStringLiteral("Col%1").arg(c), LibraryColumnWidth(c));
    m_view.Selected = ini.ReadString(kHeader, QStringLiteral("Selected"), QString());
    // 0 stands for "not stored", and negative values are brought to it. Save turns it into a real
    // width.
    m_view.FilterWidth = std::max(ini.ReadInteger(kHeader, QStringLiteral("FilterWidth"), 0), 0);
    // Left unset when the file has no value, so a caller can tell "never chosen" from a stored
    // choice.
    if (ini.ValueExists(kHeader, QStringLiteral("FilterVisible")))
        m_view.FilterVisible = ini.ReadBool(kHeader, QStringLiteral("FilterVisible"), true);
    m_view.LastImportDir = ini.ReadString(kHeader, QStringLiteral("LastImportDir"), QString());
    QStringList keys;
    // The numbered list decides which sections are entries and in what order they appear.
    ini.ReadNumberedList(kContent, keys);
    m_entries.reserve(keys.size());
    for (const QString& key : keys) {
        TLibraryEntry e = readEntry(ini, key);
        // Skips keys whose section is gone, which is how entries erased by RemoveEntries drop out
        // even while Content still names them.
        if (!e.Filename.isEmpty())
            m_entries << e;
    }
    return true;
}

// Writes header, order and pending entries in one update. The file name and the view are taken
// over only after success; a failure also removes the pending entries from the list.
bool TComicLibrary::Save(const QString& path, const TLibraryViewState& view)
{
    // Must be asked before the update, since the file exists afterwards.
    const bool created = !QFileInfo::exists(path);
    TBigIniFile ini(path);
    if (ini.ReadString(kHeader, QStringLiteral("GUID"), QString()).trimmed().isEmpty())
        ini.WriteString(kHeader, QStringLiteral("GUID"), NewGUIDString());
    // These values describe the file's creation, so later saves leave them as they are.
    if (created) {
        const QString user = GetLoginUserName();
        ini.WriteString(kHeader, QStringLiteral("Title"), QFileInfo(path).completeBaseName());
        ini.WriteString(kHeader, QStringLiteral("Author"), user);
        ini.WriteString(kHeader, QStringLiteral("CreatedDate"), LibraryDateTimeText());
        ini.WriteString(kHeader, QStringLiteral("CreatedBy"), user);
        ini.WriteString(kHeader, QStringLiteral("CreatedOn"), GetComputerNameText());
        ini.WriteString(kHeader, QStringLiteral("OriginalFilename"), path);
        ini.WriteNumberedList(QStringLiteral("Notes"), {QStringLiteral("Created:\t") + LibraryDateTimeText()});
    }
    // A view with fewer widths than columns is filled up with the defaults, so each column gets a
    // value.
    for (int c = 0; c < LibraryColumnCount; ++c)
        ini.WriteInteger(kHeader, QStringLiteral("Col%1").arg(c),
                         c < view.ColumnWidths.size() ? view.ColumnWidths[c] : LibraryColumnWidth(c));
    QStringList keys;
    for (const TLibraryEntry& e : m_entries)
        if (!e.Key.isEmpty())
            keys << e.Key;
    // Stores the current list order; this is what makes a Move or SortBy last.
    ini.WriteNumberedList(kContent, keys);
    ini.WriteString(kHeader, QStringLiteral("Selected"), view.Selected);
    ini.WriteInteger(kHeader, QStringLiteral("FilterWidth"), view.FilterWidth > 0 ? view.FilterWidth : 258);
    ini.WriteBool(kHeader, QStringLiteral("FilterVisible"), view.FilterVisible.value_or(true));
    ini.WriteString(kHeader, QStringLiteral("LastImportDir"), view.LastImportDir);
    ini.WriteString(kHeader, QStringLiteral("ModifiedDate"), LibraryDateTimeText());
    ini.WriteString(kHeader, QStringLiteral("ModifiedBy"), GetLoginUserName());
    // Entries added since the last write go out with the header, in the same write; a save
    // to another file carries them there.
    writePending(ini);
    if (!ini.UpdateFile()) {
        m_error = ini.LastError();
        settlePending(false);
        return false;
    }
    settlePending(true);
    m_fileName = path;
    m_view = view;
    return true;
}

// Adds entries in memory only and marks them pending; Save or WritePendingEntries must follow to
// store them. Returns how many were added.
int TComicLibrary::AppendScanned(const QList<TLibraryScan>& scans, const QString& defaultAuthor)
{
    // A set of the known paths keeps the duplicate check fast for long lists, where IndexOfFile
    // would walk all entries for each scan.
    QSet<QString> listed;
    listed.reserve(m_entries.size() + scans.size());
    for (const TLibraryEntry& e : m_entries)
        listed.insert(e.Filename);
    int added = 0;
    for (const TLibraryScan& s : scans) {
        // The file may have been removed since it was scanned, so it is checked again here.
        if (listed.contains(s.Path) || !QFileInfo(s.Path).isFile())
            continue;
        const QFileInfo fi(s.Path);
        const QDir folder = fi.absoluteDir();
        TLibraryEntry e;
        e.Key = NewGUIDString();
        e.Title = fi.completeBaseName();
        e.Author = defaultAuthor;
        // Series and publisher are taken from the folders: "/c/North/Robots/Vol.1.cbz" gives the
        // title "Vol.1", the series "Robots" and the publisher "North". A comic directly in the
        // root has no parent folder and gets an empty publisher.
        e.Series = folder.dirName();
        QDir parent = folder;
        e.Publisher = parent.cdUp() ? parent.dirName() : QString();
        e.Pages = s.Pages;
        e.MD5 = s.MD5;
        e.Filename = s.Path;
        if (e.Pages < 1)
            e.Summary = kEmptySummary;
        // Adding the path to the set as well means a file that occurs twice in scans is added
        // once.
        listed.insert(s.Path);
        m_pending.insert(e.Key);
        m_entries << e;
        ++added;
    }
    return added;
}

// Puts the pending entries into ini without saving it. The caller has to call UpdateFile and then
// settlePending with its outcome, or the entries stay pending.
void TComicLibrary::writePending(TBigIniFile& ini) const
{
    if (m_pending.isEmpty())
        return;
    // Read once, so all entries of one batch carry the same time stamp.
    const QString user = GetLoginUserName(), computer = GetComputerNameText(), now = LibraryDateTimeText();
    for (const TLibraryEntry& e : m_entries) {
        if (!m_pending.contains(e.Key))
            continue;
        const QString& k = e.Key;
        // Goes through the column table, so a new column is stored without a change here, as long
        // as LibraryFieldText knows it.
        for (int c = 0; c < LibraryColumnCount; ++c)
            ini.WriteString(k, LibraryColumnKey(c), LibraryFieldText(e, c));
        ini.WriteInteger(k, QStringLiteral("ImageIndex"), FileKindOf(e.Filename));
        ini.WriteInteger(k, QStringLiteral("StateIndex"), -1);
        ini.WriteString(k, QStringLiteral("CreatedDate"), now);
        ini.WriteString(k, QStringLiteral("CreatedBy"), user);
        ini.WriteString(k, QStringLiteral("CreatedOn"), computer);
        ini.WriteString(k, QStringLiteral("ModifiedDate"), now);
        ini.WriteString(k, QStringLiteral("ModifiedBy"), user);
        ini.WriteString(k, QStringLiteral("OriginalFilename"), e.Filename);
    }
}

// Closes a write begun by writePending. The pending set ends up empty either way, so a failed
// entry is not tried again; it has to be scanned and appended anew.
void TComicLibrary::settlePending(bool written)
{
    // What is not on disk is not in the library either.
    if (!written && !m_pending.isEmpty())
        m_entries.removeIf([this](const TLibraryEntry& e) { return m_pending.contains(e.Key); });
    m_pending.clear();
}

// Writes to the file of the last Load or successful Save. The sections go out but Content does
// not; the new keys are listed there at the next Save.
bool TComicLibrary::WritePendingEntries()
{
    if (m_pending.isEmpty())
        return true;
    TBigIniFile ini(m_fileName);
    writePending(ini);
    const bool ok = ini.UpdateFile();
    if (!ok)
        m_error = ini.LastError();
    settlePending(ok);
    return ok;
}

// Returns 0 when the write failed, because settlePending has then taken the new entries out again.
// When nothing was added no write is tried.
int TComicLibrary::AddEntries(const QList<TLibraryScan>& scans, const QString& defaultAuthor)
{
    const int added = AppendScanned(scans, defaultAuthor);
    return added && !WritePendingEntries() ? 0 : added;
}

// Takes over what the file now holds for one entry, replacing it as a whole at the same row. False
// leaves the entry as it was.
bool TComicLibrary::ReloadEntry(const QString& key)
{
    const int row = IndexOfKey(key);
    if (row < 0)
        return false;
    TBigIniFile ini(m_fileName);
    if (!ini.LastError().isEmpty() && QFileInfo::exists(m_fileName)) {
        m_error = ini.LastError();
        return false;
    }
    const TLibraryEntry e = readEntry(ini, key);
    if (e.Filename.isEmpty())
        return false;  // the section is gone: what the list shows stays
    m_entries[row] = e;
    return true;
}

// Sets one field of several entries with a single write. Unknown keys are skipped, and with no
// keys or no values there is nothing to do, which counts as success.
bool TComicLibrary::SetField(const QStringList& keys, LibraryColumn column, const QStringList& values)
{
    if (keys.isEmpty() || values.isEmpty())
        return true;
    TBigIniFile ini(m_fileName);
    const QString user = GetLoginUserName(), now = LibraryDateTimeText();
    const QString key = LibraryColumnKey(int(column));
    // Rows are remembered for use after the write; they stay right because the list is not changed
    // in between.
    QList<QPair<int, QString>> changes;
    for (int i = 0; i < keys.size(); ++i) {
        const int row = IndexOfKey(keys[i]);
        if (row < 0)
            continue;
        // A single value goes to all keys. Otherwise values pair with keys by position, and a key
        // beyond the end of values gets an empty string.
        const QString v = values.size() == 1 ? values[0] : values.value(i);
        ini.WriteString(keys[i], key, v);
        ini.WriteString(keys[i], QStringLiteral("ModifiedDate"), now);
        ini.WriteString(keys[i], QStringLiteral("ModifiedBy"), user);
        changes.append({row, v});
    }
    if (!ini.UpdateFile()) {
        m_error = ini.LastError();
        return false;
    }
    // Memory follows only now, so a failed write leaves the list showing what the file holds.
    for (const auto& [row, v] : changes) {
        TLibraryEntry& e = m_entries[row];
        switch (column) {
        case LibraryColumn::Title: e.Title = v; break;
        case LibraryColumn::Author: e.Author = v; break;
        case LibraryColumn::Summary: e.Summary = v; break;
        // Text that is not a number becomes 0 in memory.
        case LibraryColumn::Volume: e.Volume = v.toInt(); break;
        case LibraryColumn::ReadingOrder: e.ReadingOrder = v.toInt(); break;
        case LibraryColumn::Series: e.Series = v; break;
        case LibraryColumn::Universe: e.Universe = v; break;
        case LibraryColumn::MainCharacter: e.MainCharacter = v; break;
        case LibraryColumn::Publisher: e.Publisher = v; break;
        case LibraryColumn::Rating: e.Rating = v.toInt(); break;
        case LibraryColumn::Tags: e.Tags = v; break;
        case LibraryColumn::Status: e.Status = v; break;
        default: break;
        }
    }
    return true;
}

// Changes the status alone; unlike SetField it leaves ModifiedDate and ModifiedBy untouched.
bool TComicLibrary::MarkRead(const QString& key)
{
    const int row = IndexOfKey(key);
    if (row < 0)
        return false;
    TBigIniFile ini(m_fileName);
    ini.WriteString(key, QStringLiteral("Status"), QStringLiteral("Read"));
    if (!ini.UpdateFile()) {
        m_error = ini.LastError();
        return false;
    }
    m_entries[row].Status = QStringLiteral("Read");
    return true;
}

// Points entries at new paths with a single write. Only Filename changes: title, series and MD5
// stay, and so does OriginalFilename.
bool TComicLibrary::SetFilenames(const QList<QPair<QString, QString>>& keyAndPath)
{
    if (keyAndPath.isEmpty())
        return true;
    TBigIniFile ini(m_fileName);
    for (const auto& [key, path] : keyAndPath)
        if (IndexOfKey(key) >= 0)
            ini.WriteString(key, QStringLiteral("Filename"), path);
    if (!ini.UpdateFile()) {
        m_error = ini.LastError();
        return false;
    }
    // The keys are looked up again with the same test as above, so exactly the entries written to
    // the file change in memory.
    for (const auto& [key, path] : keyAndPath)
        if (const int row = IndexOfKey(key); row >= 0)
            m_entries[row].Filename = path;
    return true;
}

// Erases the entries' sections and, after a successful write, the entries themselves. Content is
// not rewritten here; Load passes over keys without a section, and the next Save lists the
// remaining ones.
bool TComicLibrary::RemoveEntries(const QStringList& keys)
{
    TBigIniFile ini(m_fileName);
    // An entry can own four sections: for the key K these are K, K_Summary, K_Notes and K_Review.
    // Leaving one out would strand it in the file.
    for (const QString& k : keys)
        for (const QString& s : {k, k + QStringLiteral("_Summary"), k + QStringLiteral("_Notes"), k + QStringLiteral("_Review")})
            ini.EraseSection(s);
    if (!ini.UpdateFile()) {
        m_error = ini.LastError();
        return false;
    }
    const QSet<QString> gone(keys.begin(), keys.end());
    m_entries.removeIf([&](const TLibraryEntry& e) { return gone.contains(e.Key); });
    return true;
}

// The entry ends up at index to: moving 0 to 2 in a, b, c gives b, c, a. An index out of range
// does nothing.
void TComicLibrary::Move(int from, int to)
{
    if (from < 0 || to < 0 || from >= m_entries.size() || to >= m_entries.size())
        return;
    m_entries.move(from, to);
}

// Sorts the entries themselves, not a view of them, so rows held by a caller are no longer valid
// afterwards.
void TComicLibrary::SortBy(int column, bool ascending)
{
    QCollator coll;
    coll.setCaseSensitivity(Qt::CaseInsensitive);
    // The stable sort keeps equal entries in their previous order, so sorting by title and then by
    // series leaves the titles ordered within each series.
    std::stable_sort(m_entries.begin(), m_entries.end(), [&](const TLibraryEntry& a, const TLibraryEntry& b) {
        const int c = coll.compare(LibraryFieldText(a, column), LibraryFieldText(b, column));
        // Descending uses its own strict comparison. Negating the ascending one would make equal
        // entries count as smaller than each other, which the sort does not allow.
        return ascending ? c < 0 : c > 0;
    });
}

// A path that is now a folder counts as missing too.
QStringList TComicLibrary::MissingKeys() const
{
    QStringList out;
    for (const TLibraryEntry& e : m_entries)
        if (!QFileInfo(e.Filename).isFile())
            out << e.Key;
    return out;
}

// Works on the entries passed in and not on the library's own list. The keys come back in the
// order of entries.
QStringList TComicLibrary::ChangedMD5Keys(const QList<TLibraryEntry>& entries, const std::atomic_bool* stop)
{
    QStringList out;
    RunInOrder<QString>(
        int(entries.size()), TOrderedRunOptions(), [&](int i) { return FileMD5(entries[i].Filename); },
        [&](int i, QString& md5) {
            if (md5 != entries[i].MD5)
                out << entries[i].Key;
            // Asked after the comparison, so a stop still keeps the result just received; entries
            // after it are left unchecked and are not reported.
            return !(stop && stop->load());
        });
    return out;
}

// Collects the distinct values of each group for the filter list, compared without regard to case.
QMap<LibraryGroup, QStringList> TComicLibrary::FilterGroups() const
{
    QMap<LibraryGroup, QStringList> g;
    QHash<LibraryGroup, QHash<QString, bool>> seen;
    for (const TLibraryEntry& e : m_entries) {
        addDistinct(g[LibraryGroup::Publishers], seen[LibraryGroup::Publishers], e.Publisher);
        addDistinct(g[LibraryGroup::Series], seen[LibraryGroup::Series], e.Series);
        addDistinct(g[LibraryGroup::Authors], seen[LibraryGroup::Authors], e.Author);
        for (const QString& t : splitTrimmed(e.Tags))
            addDistinct(g[LibraryGroup::Tags], seen[LibraryGroup::Tags], t);
        // Blank universes are left out, whereas an empty publisher, series or author does become a
        // value of its group.
        if (!e.Universe.trimmed().isEmpty())
            addDistinct(g[LibraryGroup::Universes], seen[LibraryGroup::Universes], e.Universe);
        for (const QString& c : splitTrimmed(e.Characters))
            addDistinct(g[LibraryGroup::Characters], seen[LibraryGroup::Characters], c);
    }
    // Plain character order, so capitals come before small letters: "Zoo" stands before "ape".
    for (auto it = g.begin(); it != g.end(); ++it)
        std::sort(it->begin(), it->end());
    // The ratings are the fixed texts 0 to 10, not those in use. They are added after the sort,
    // which would put "10" between "1" and "2".
    QStringList ratings;
    for (int r = 0; r <= 10; ++r)
        ratings << QString::number(r);
    g[LibraryGroup::Ratings] = ratings;
    for (LibraryGroup k : {LibraryGroup::Publishers, LibraryGroup::Series, LibraryGroup::Authors, LibraryGroup::Tags,
                           LibraryGroup::Universes, LibraryGroup::Characters})
        g[k];  // every group present, empty or not
    return g;
}

// Returns the keys of the matching entries in list order. An unknown group matches nothing.
QStringList TComicLibrary::Filter(LibraryGroup group, const QString& value) const
{
    QStringList keys;
    for (const TLibraryEntry& e : m_entries) {
        bool match = false;
        switch (group) {
        case LibraryGroup::Publishers: match = e.Publisher == value; break;
        case LibraryGroup::Series: match = e.Series == value; break;
        case LibraryGroup::Authors: match = e.Author == value; break;
        case LibraryGroup::Universes: match = e.Universe == value; break;
        case LibraryGroup::Ratings: match = QString::number(e.Rating) == value; break;
        // Searches the whole tag text, so "war" also finds an entry tagged "warrior".
        case LibraryGroup::Tags: match = e.Tags.contains(value); break;
        case LibraryGroup::Characters:
            // A character matches as the whole main character or as part of the character list,
            // the latter in any case.
            match = e.MainCharacter == value || e.Characters.contains(value, Qt::CaseInsensitive);
            break;
        }
        if (match)
            keys << e.Key;
    }
    return keys;
}

// Adds the library's values to the lists kept in the main settings file. Known values keep their
// place and spelling, new ones go to the end, and nothing is removed. Ratings have no such list.
bool TComicLibrary::SaveFieldMRUs(const QString& mainIniFile, const QMap<LibraryGroup, QStringList>& groups)
{
    static const QList<QPair<LibraryGroup, QString>> pairs = {
        {LibraryGroup::Publishers, QStringLiteral("Publisher_MRU")}, {LibraryGroup::Series, QStringLiteral("Series_MRU")},
        {LibraryGroup::Authors, QStringLiteral("Author_MRU")},       {LibraryGroup::Universes, QStringLiteral("Universe_MRU")},
        {LibraryGroup::Tags, QStringLiteral("TagCloud")},            {LibraryGroup::Characters, QStringLiteral("Character_MRU")}};
    TSettingsFile settings(mainIniFile);
    TBigIniFile& ini = settings.Ini();
    for (const auto& [group, section] : pairs) {
        QStringList list;
        ini.ReadNumberedList(section, list);
        QHash<QString, bool> seen;
        // The stored list is taken as it is; only new values are checked against it.
        for (const QString& v : list)
            seen.insert(v.toCaseFolded(), true);
        bool changed = false;
        for (const QString& v : groups.value(group))
            if (!seen.contains(v.toCaseFolded())) {
                // Noted at once, so a value that occurs twice in the group is added once.
                seen.insert(v.toCaseFolded(), true);
                list << v;
                changed = true;
            }
        // A section without new values is not rewritten.
        if (changed)
            ini.WriteNumberedList(section, list);
    }
    return settings.Save();
}
