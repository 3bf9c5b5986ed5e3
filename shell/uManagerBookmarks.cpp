/*
 * Keeps bookmark folders and their bookmarks in one INI file. A numbered list names the folder
 * keys; each key's section holds the folder's title and the numbered list of its bookmark titles,
 * and each bookmark has a section of its own, named from key and title. Every operation opens the
 * file afresh, so the store holds no state between calls. Changes are made on that open copy and
 * reach the disk through saved(), which turns a failed write into a result.
 */
#include "uManagerBookmarks.h"

#include <QFileInfo>

#include "foundation/uBigIni.h"
#include "foundation/uFileUtils.h"
#include "foundation/uTextUtils.h"
#include "uManagers.h"

namespace {

const QString kFolders = QStringLiteral("Folders");
const QString kTitle = QStringLiteral("Title");
const QString kContents = QStringLiteral("Contents");

// Folder key K and title News give the section K_News. The title is part of the name, so renaming
// a bookmark means moving its section.
QString bookmarkSection(const QString& key, const QString& title) { return key + QLatin1Char('_') + title; }

int indexOfNoCase(const QStringList& list, const QString& text)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

BookmarkResult failure(BookmarkStatus status, const QString& message = QString())
{
    BookmarkResult r;
    r.Status = status;
    r.Message = message;
    return r;
}

BookmarkResult saved(TBigIniFile& ini)
{
    // A default result stands for success, which is why the callers can return this directly or
    // just add a key to it.
    if (!ini.UpdateFile())
        return failure(BookmarkStatus::WriteFailed, ini.LastError());
    return {};
}

QStringList titlesOf(const TBigIniFile& ini, const QString& key)
{
    QStringList titles;
    ini.ReadNumberedList(key, titles);
    return titles;
}

bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// Swaps the item with the one delta places away rather than shifting those between: A, B, C with
// at 0 and delta 2 becomes C, B, A. A target outside the list changes nothing and still counts as
// success, so moving the last item down is harmless. A negative at, as a failed search gives,
// reports Missing.
BookmarkResult moveIn(QStringList& list, int at, int delta)
{
    const int to = at + delta;
    if (at < 0)
        return failure(BookmarkStatus::Missing);
    if (to >= 0 && to < list.size())
        list.swapItemsAt(at, to);
    return {};
}

}  // namespace

QList<TBookmarkFolder> TBookmarkFileStore::Folders() const
{
    TBigIniFile ini(m_file);
    QStringList keys;
    ini.ReadNumberedList(kFolders, keys);
    QList<TBookmarkFolder> out;
    for (const QString& key : keys) {
        // Keys that are blank or lack a title are left out of the answer but stay in the file.
        if (key.trimmed().isEmpty())
            continue;
        const QString title = ini.ReadString(key, kTitle, QString());
        if (title.trimmed().isEmpty())
            continue;
        out.append({key, title, int(titlesOf(ini, key).size())});
    }
    return out;
}

QList<TBookmarkEntry> TBookmarkFileStore::Bookmarks(const QString& key) const
{
    QList<TBookmarkEntry> out;
    if (key.isEmpty())
        return out;
    TBigIniFile ini(m_file);
    // The list gives the order and the section gives the values, so a listed title without a
    // section still yields an entry, with empty fields.
    for (const QString& t : titlesOf(ini, key)) {
        const QString s = bookmarkSection(key, t);
        out.append({ini.ReadString(s, kTitle, QString()), ini.ReadString(s, kContents, QString())});
    }
    return out;
}

BookmarkResult TBookmarkFileStore::AddFolder(const QString& title)
{
    const QString t = title.trimmed();
    if (t.isEmpty())
        return failure(BookmarkStatus::Blank);
    if (const QString p = StoredNameProblem(t); !p.isEmpty())
        return failure(BookmarkStatus::Invalid, p);
    // Titles are compared without regard to case, so "News" and "news" cannot both be added.
    for (const TBookmarkFolder& f : Folders())
        if (f.Title.compare(t, Qt::CaseInsensitive) == 0)
            return failure(BookmarkStatus::Exists, QStringLiteral("Cannot have duplicate folder names!"));
    TBigIniFile ini(m_file);
    QStringList keys;
    ini.ReadNumberedList(kFolders, keys);
    // The key is generated rather than taken from the title, which lets the title change later
    // without touching the bookmark sections.
    const QString key = NewGUIDString();
    keys.append(key);
    ini.WriteNumberedList(kFolders, keys);
    ini.WriteString(key, kTitle, t);
    ini.WriteNumberedList(key, {});
    BookmarkResult r = saved(ini);
    // Set even when the write failed, so the status has to be checked before the key is used.
    r.Key = key;
    return r;
}

BookmarkResult TBookmarkFileStore::RenameFolder(const QString& key, const QString& title)
{
    const QString t = title.trimmed();
    if (key.isEmpty() || t.isEmpty())
        return failure(BookmarkStatus::Blank);
    if (const QString p = StoredNameProblem(t); !p.isEmpty())
        return failure(BookmarkStatus::Invalid, p);
    TBigIniFile ini(m_file);
    // Only the title value changes; the bookmark sections are named from the key and stay where
    // they are.
    ini.WriteString(key, kTitle, t);
    return saved(ini);
}

BookmarkResult TBookmarkFileStore::DeleteFolder(const QString& key)
{
    if (key.isEmpty())
        return failure(BookmarkStatus::Blank);
    TBigIniFile ini(m_file);
    // The bookmark sections go first, because the list in the key's own section is the only record
    // of their names.
    for (const QString& t : titlesOf(ini, key))
        ini.EraseSection(bookmarkSection(key, t));
    ini.EraseSection(key);
    QStringList keys;
    ini.ReadNumberedList(kFolders, keys);
    keys.removeAll(key);
    ini.WriteNumberedList(kFolders, keys);
    return saved(ini);
}

BookmarkResult TBookmarkFileStore::MoveFolder(const QString& key, int delta)
{
    TBigIniFile ini(m_file);
    QStringList keys;
    ini.ReadNumberedList(kFolders, keys);
    // Keys are matched exactly, case included; an unknown key gives -1 and the call returns before
    // anything is written.
    BookmarkResult r = moveIn(keys, int(keys.indexOf(key)), delta);
    if (!r.Ok())
        return r;
    ini.WriteNumberedList(kFolders, keys);
    return saved(ini);
}

BookmarkResult TBookmarkFileStore::AddBookmark(const QString& key, const QString& title, const QString& contents)
{
    const QString t = title.trimmed();
    const QString c = contents.trimmed();
    if (key.isEmpty() || t.isEmpty() || c.isEmpty())
        return failure(BookmarkStatus::Blank);
    // An INI value occupies one line, and the title is also used in a section name.
    if (hasLineBreak(t) || hasLineBreak(c))
        return failure(BookmarkStatus::Invalid, QStringLiteral("A bookmark cannot hold line breaks!"));
    TBigIniFile ini(m_file);
    QStringList titles = titlesOf(ini, key);
    // The same title may be used in another folder, since the section name starts with the
    // folder's key. Equal contents under different titles are accepted here, unlike in
    // ImportLegacy.
    if (indexOfNoCase(titles, t) >= 0)
        return failure(BookmarkStatus::Exists);
    titles.append(t);
    ini.WriteNumberedList(key, titles);
    ini.WriteString(bookmarkSection(key, t), kTitle, t);
    ini.WriteString(bookmarkSection(key, t), kContents, c);
    return saved(ini);
}

BookmarkResult TBookmarkFileStore::EditBookmark(const QString& key, const QString& oldTitle, const QString& title,
                                                const QString& contents)
{
    const QString t = title.trimmed();
    const QString c = contents.trimmed();
    if (key.isEmpty() || t.isEmpty() || c.isEmpty())
        return failure(BookmarkStatus::Blank);
    if (hasLineBreak(t) || hasLineBreak(c))
        return failure(BookmarkStatus::Invalid, QStringLiteral("A bookmark cannot hold line breaks!"));
    TBigIniFile ini(m_file);
    QStringList titles = titlesOf(ini, key);
    const int at = indexOfNoCase(titles, oldTitle);
    if (at < 0)
        return failure(BookmarkStatus::Missing);
    const int other = indexOfNoCase(titles, t);
    // Finding the bookmark itself is no clash: changing "news" to "News" gives other equal to at
    // and goes on, while a title held by another entry is refused.
    if (other >= 0 && other != at)
        return failure(BookmarkStatus::Exists);
    if (t != titles[at]) {
        // The old section is erased before the new one is written, so the new values survive even
        // if the two names differ only in case. The title keeps its place in the list.
        ini.EraseSection(bookmarkSection(key, titles[at]));
        titles[at] = t;
        ini.WriteNumberedList(key, titles);
    }
    ini.WriteString(bookmarkSection(key, t), kTitle, t);
    ini.WriteString(bookmarkSection(key, t), kContents, c);
    return saved(ini);
}

BookmarkResult TBookmarkFileStore::DeleteBookmarks(const QString& key, const QStringList& titles)
{
    if (key.isEmpty())
        return failure(BookmarkStatus::Blank);
    TBigIniFile ini(m_file);
    QStringList list = titlesOf(ini, key);
    for (const QString& t : titles) {
        // Searched in the shrinking list, so a title given twice is simply not found the second
        // time. Unknown titles are skipped without an error.
        const int at = indexOfNoCase(list, t);
        if (at < 0)
            continue;
        // Uses the stored spelling, not the caller's, because the section was named from it.
        ini.EraseSection(bookmarkSection(key, list[at]));
        list.removeAt(at);
    }
    ini.WriteNumberedList(key, list);
    return saved(ini);
}

BookmarkResult TBookmarkFileStore::ClearFolder(const QString& key)
{
    if (key.isEmpty())
        return failure(BookmarkStatus::Blank);
    TBigIniFile ini(m_file);
    // Sections are erased while the list still names them; then the list is emptied. Unlike
    // DeleteFolder, the folder itself stays.
    for (const QString& t : titlesOf(ini, key))
        ini.EraseSection(bookmarkSection(key, t));
    ini.WriteNumberedList(key, {});
    return saved(ini);
}

BookmarkResult TBookmarkFileStore::MoveBookmark(const QString& key, const QString& title, int delta)
{
    TBigIniFile ini(m_file);
    QStringList titles = titlesOf(ini, key);
    // The title is found without regard to case, and a missing one returns before the write.
    BookmarkResult r = moveIn(titles, indexOfNoCase(titles, title), delta);
    if (!r.Ok())
        return r;
    ini.WriteNumberedList(key, titles);
    return saved(ini);
}

QString LegacyBookmarkTitle(const QString& entry)
{
    const QString lower = entry.toLower();
    // The scheme is looked for anywhere in the entry, in a lower-case copy; the title is still
    // taken from the entry as written.
    for (const char* m : {"http:", "file:", "https:", "ftp:"})
        if (lower.contains(QLatin1String(m))) {
            QString doc = UrlDocument(entry);
            if (doc.endsWith(QLatin1Char('?')))
                doc.chop(1);
            // An address without a document part would leave a blank title, so the whole trimmed
            // entry is used.
            return doc.isEmpty() ? entry.trimmed() : doc;
        }
    const QString name = QFileInfo(SlashesToBackslashes(entry)).fileName();
    return name.isEmpty() ? entry.trimmed() : name;
}

BookmarkResult TBookmarkFileStore::ImportLegacy(const QString& key, const QString& mainIniFile, int* added, int* failed)
{
    *added = 0;
    *failed = 0;
    if (key.isEmpty())
        return failure(BookmarkStatus::Blank);
    QStringList legacy;
    // The main INI file is only read; the old list stays there after the import.
    TBigIniFile(mainIniFile).ReadNumberedList(QStringLiteral("Bookmarks"), legacy);
    TBigIniFile ini(m_file);
    QStringList titles = titlesOf(ini, key);
    // Runs parallel to titles, so that an entry already kept under another title is recognised
    // too.
    QStringList contents;
    for (const QString& t : titles)
        contents << ini.ReadString(bookmarkSection(key, t), kContents, QString());
    for (const QString& raw : legacy) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        const QString title = StripLineBreaks(LegacyBookmarkTitle(entry));
        // Both lists grow during the loop, so repeats within the old list are caught as well:
        // entries a, a and a blank one, imported into an empty folder, give added 1 and failed 1,
        // the blank counting as neither. Titles are compared without case, contents exactly.
        if (indexOfNoCase(titles, title) >= 0 || contents.contains(entry)) {
            ++*failed;
            continue;
        }
        titles.append(title);
        contents.append(entry);
        ini.WriteString(bookmarkSection(key, title), kTitle, title);
        ini.WriteString(bookmarkSection(key, title), kContents, entry);
        ++*added;
    }
    ini.WriteNumberedList(key, titles);
    // The counts are already set by now, so after a failed write they tell what was attempted, not
    // what was stored.
    return saved(ini);
}
