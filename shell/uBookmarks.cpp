/*
 * Keeps bookmark folders and their entries in one ini file and turns menu commands into changes of
 * it. A change opens the file afresh, edits numbered lists and sections in memory and ends in
 * saved(), which writes the file and then emits changed; the store object itself holds just the
 * file name. A title is both a list entry and part of a section name, so the two have to change
 * together. The title helpers propose names for the dialog, and TBookmarkCommands joins dialog,
 * store and main window.
 */
#include "uBookmarks.h"
#include "uDLGBookmarkAdd.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"
#include "foundation/uFileUtils.h"
#include "foundation/uTextUtils.h"
#include "uMain.h"
#include "uManagers.h"

namespace {
const QString kFolders = QStringLiteral("Folders");
const QString kTitle = QStringLiteral("Title");
const QString kContents = QStringLiteral("Contents");

// Key "K1" and title "Cover" give the section "K1_Cover". Readers and writers must both build the
// name here, or a listed title no longer finds its contents.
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

QStringList titlesOf(const TBigIniFile& ini, const QString& key)
{
    QStringList titles;
    ini.ReadNumberedList(key, titles);
    return titles;
}

// Tests for the same four characters that BookmarkStoredTitle replaces; the two sets need to stay
// in step.
bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) || text.contains(QChar(0x2028))
        || text.contains(QChar(0x2029));
}

// Swaps two entries rather than shifting a range, which is the same thing for a delta of -1 or +1.
// An index of -1 from a failed search becomes Missing. A step past either end is still Ok: in a
// list of three, at 2 with delta +1 gives 3, and the order stays as it was.
BookmarkResult moveIn(QStringList& list, int at, int delta)
{
    const int to = at + delta;
    if (at < 0)
        return failure(BookmarkStatus::Missing);
    if (to >= 0 && to < list.size())
        list.swapItemsAt(at, to);
    return {};
}

const QString kLineBreakMessage = QStringLiteral("A bookmark cannot hold line breaks!");

QString withoutExtension(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place is not an extension: ".cover" stays whole, while "page.01.jpg" becomes
    // "page.01".
    return dot > 0 ? name.left(dot) : name;
}

QString fileNamePart(const QString& path)
{
    QString p = path;
    // Trailing slashes would leave an empty name, so "/a/b//" is cut to "/a/b" and gives "b". The
    // size test stops at the root, "/", whose name is empty.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QString folderPart(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // The slash is kept, "/a/b.cbz" giving "/a/", so that the result reads as a folder when passed
    // to LastFolderName.
    return slash < 0 ? QString() : path.left(slash + 1);
}
}  // namespace

QString BookmarkStoredTitle(const QString& title)
{
    // The plus turns a whole run of breaks into one blank, so "A\r\nB" becomes "A B" and not "A
    // B".
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]+"));
    return QString(title).replace(breaks, QStringLiteral(" ")).trimmed();
}

TBookmarkEvents& TBookmarkEvents::Instance()
{
    static TBookmarkEvents events;
    return events;
}

// ---------------------------------------------------------------------------------------------
// The store

namespace {
// The last step of each change. The signal goes out only after a successful write, so a listener
// that reads the file again finds the new state; on failure it stays silent and the result carries
// the ini error.
BookmarkResult saved(TBigIniFile& ini, const QString& file)
{
    if (!ini.UpdateFile())
        return failure(BookmarkStatus::WriteFailed, ini.LastError());
    emit TBookmarkEvents::Instance().changed(file);
    return {};
}
}  // namespace

QList<TBookmarkFolder> TBookmarkFileStore::Folders() const
{
    QList<TBookmarkFolder> out;
    if (m_file.isEmpty() || !QFileInfo::exists(m_file))
        return out;
    TBigIniFile ini(m_file);
    QStringList keys;
    ini.ReadNumberedList(kFolders, keys);
    for (const QString& key : keys) {
        if (key.trimmed().isEmpty())
            continue;
        const QString title = ini.ReadString(key, kTitle, QString());
        if (title.trimmed().isEmpty())
            continue;
        // The count is the length of the folder's title list; the bookmark sections themselves are
        // not looked at.
        out.append({key, title, int(titlesOf(ini, key).size())});
    }
    return out;
}

QList<TBookmarkEntry> TBookmarkFileStore::Bookmarks(const QString& key) const
{
    QList<TBookmarkEntry> out;
    if (key.isEmpty() || m_file.isEmpty() || !QFileInfo::exists(m_file))
        return out;
    TBigIniFile ini(m_file);
    for (const QString& t : titlesOf(ini, key)) {
        // The list supplies only the section name. The title shown comes from the section, which
        // is why it is empty when the section is missing.
        const QString s = bookmarkSection(key, t);
        out.append({ini.ReadString(s, kTitle, QString()), ini.ReadString(s, kContents, QString())});
    }
    return out;
}

bool TBookmarkFileStore::HasBookmark(const QString& key, const QString& title) const
{
    if (key.isEmpty() || m_file.isEmpty())
        return false;
    TBigIniFile ini(m_file);
    return indexOfNoCase(titlesOf(ini, key), BookmarkStoredTitle(title)) >= 0;
}

BookmarkResult TBookmarkFileStore::CreateIfMissing()
{
    if (m_file.isEmpty())
        return failure(BookmarkStatus::Blank);
    // An existing file counts as success and is neither rewritten nor announced.
    if (QFileInfo::exists(m_file))
        return {};
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    TBigIniFile ini(m_file);
    ini.WriteNumberedList(kFolders, {});
    return saved(ini, m_file);
}

BookmarkResult TBookmarkFileStore::AddFolder(const QString& title)
{
    const QString t = title.trimmed();
    if (t.isEmpty() || m_file.isEmpty())
        return failure(BookmarkStatus::Blank);
    // An empty string from StoredNameProblem means the name is acceptable; any other text is the
    // message for the user.
    if (const QString p = StoredNameProblem(t); !p.isEmpty())
        return failure(BookmarkStatus::Invalid, p);
    for (const TBookmarkFolder& f : Folders())
        if (f.Title.compare(t, Qt::CaseInsensitive) == 0)
            return failure(BookmarkStatus::Exists, QStringLiteral("Cannot have duplicate folder names!"));
    TBigIniFile ini(m_file);
    QStringList keys;
    ini.ReadNumberedList(kFolders, keys);
    // Bookmark sections are named after this key and not after the folder's title, so a later
    // rename leaves them untouched.
    const QString key = NewGUIDString();
    keys.append(key);
    ini.WriteNumberedList(kFolders, keys);
    ini.WriteString(key, kTitle, t);
    ini.WriteNumberedList(key, {});
    BookmarkResult r = saved(ini, m_file);
    if (r.Ok())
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
    ini.WriteString(key, kTitle, t);
    return saved(ini, m_file);
}

BookmarkResult TBookmarkFileStore::DeleteFolder(const QString& key)
{
    if (key.isEmpty())
        return failure(BookmarkStatus::Blank);
    TBigIniFile ini(m_file);
    // The title list is the only way to find the bookmark sections, so it is read and used before
    // the folder's section, which holds it, is erased.
    for (const QString& t : titlesOf(ini, key))
        ini.EraseSection(bookmarkSection(key, t));
    ini.EraseSection(key);
    QStringList keys;
    ini.ReadNumberedList(kFolders, keys);
    keys.removeAll(key);
    ini.WriteNumberedList(kFolders, keys);
    return saved(ini, m_file);
}

BookmarkResult TBookmarkFileStore::MoveFolder(const QString& key, int delta)
{
    TBigIniFile ini(m_file);
    QStringList keys;
    ini.ReadNumberedList(kFolders, keys);
    // Keys are compared exactly, unlike titles; an unknown key gives -1, and moveIn answers
    // Missing before anything is written.
    BookmarkResult r = moveIn(keys, int(keys.indexOf(key)), delta);
    if (!r.Ok())
        return r;
    ini.WriteNumberedList(kFolders, keys);
    return saved(ini, m_file);
}

// The title has no name here because a line break in it is not refused but turned into a blank
// when stored. Contents are trimmed first, as in AddBookmark, so a break at either end passes and
// one in the middle does not.
BookmarkResult TBookmarkFileStore::CheckBookmark(const QString&, const QString& contents)
{
    if (hasLineBreak(contents.trimmed()))
        return failure(BookmarkStatus::Invalid, kLineBreakMessage);
    return {};
}

BookmarkResult TBookmarkFileStore::AddBookmark(const QString& key, const QString& title, const QString& contents)
{
    const QString t = BookmarkStoredTitle(title);
    const QString c = contents.trimmed();
    if (key.isEmpty() || t.isEmpty() || c.isEmpty() || m_file.isEmpty())
        return failure(BookmarkStatus::Blank);
    if (hasLineBreak(c))
        return failure(BookmarkStatus::Invalid, kLineBreakMessage);
    TBigIniFile ini(m_file);
    QStringList titles = titlesOf(ini, key);
    if (indexOfNoCase(titles, t) >= 0)
        return failure(BookmarkStatus::Exists);
    titles.append(t);
    // The list and the section get the same normalized title t, since the section is later looked
    // up by the spelling in the list.
    ini.WriteNumberedList(key, titles);
    ini.WriteString(bookmarkSection(key, t), kTitle, t);
    ini.WriteString(bookmarkSection(key, t), kContents, c);
    return saved(ini, m_file);
}

BookmarkResult TBookmarkFileStore::EditBookmark(const QString& key, const QString& oldTitle, const QString& title,
                                                const QString& contents)
{
    const QString t = BookmarkStoredTitle(title);
    const QString c = contents.trimmed();
    if (key.isEmpty() || t.isEmpty() || c.isEmpty())
        return failure(BookmarkStatus::Blank);
    if (hasLineBreak(c))
        return failure(BookmarkStatus::Invalid, kLineBreakMessage);
    TBigIniFile ini(m_file);
    QStringList titles = titlesOf(ini, key);
    const int at = indexOfNoCase(titles, oldTitle);
    if (at < 0)
        return failure(BookmarkStatus::Missing);
    const int other = indexOfNoCase(titles, t);
    // A match at the bookmark's own place is no duplicate, so "cover" can be changed to "Cover".
    // Only a match at another place is refused.
    if (other >= 0 && other != at)
        return failure(BookmarkStatus::Exists);
    if (t != titles[at]) {
        // The section is erased under the spelling held in the list, which may differ in case from
        // oldTitle, and before titles[at] is overwritten, as its name could not be built
        // afterwards.
        ini.EraseSection(bookmarkSection(key, titles[at]));
        titles[at] = t;
        ini.WriteNumberedList(key, titles);
    }
    ini.WriteString(bookmarkSection(key, t), kTitle, t);
    ini.WriteString(bookmarkSection(key, t), kContents, c);
    return saved(ini, m_file);
}

BookmarkResult TBookmarkFileStore::DeleteBookmarks(const QString& key, const QStringList& titles)
{
    if (key.isEmpty())
        return failure(BookmarkStatus::Blank);
    TBigIniFile ini(m_file);
    QStringList list = titlesOf(ini, key);
    for (const QString& t : titles) {
        const int at = indexOfNoCase(list, t);
        // Titles the folder does not list are skipped, so the call still saves and returns Ok when
        // some or all of them are gone already.
        if (at < 0)
            continue;
        ini.EraseSection(bookmarkSection(key, list[at]));
        list.removeAt(at);
    }
    ini.WriteNumberedList(key, list);
    return saved(ini, m_file);
}

BookmarkResult TBookmarkFileStore::ClearFolder(const QString& key)
{
    if (key.isEmpty())
        return failure(BookmarkStatus::Blank);
    TBigIniFile ini(m_file);
    for (const QString& t : titlesOf(ini, key))
        ini.EraseSection(bookmarkSection(key, t));
    // The folder stays in [Folders] with an empty list, whereas DeleteFolder takes it out.
    ini.WriteNumberedList(key, {});
    return saved(ini, m_file);
}

BookmarkResult TBookmarkFileStore::MoveBookmark(const QString& key, const QString& title, int delta)
{
    TBigIniFile ini(m_file);
    QStringList titles = titlesOf(ini, key);
    BookmarkResult r = moveIn(titles, indexOfNoCase(titles, title), delta);
    if (!r.Ok())
        return r;
    // Only the order of the list changes; the bookmark's section is named by title and not by
    // position, so it needs no update.
    ini.WriteNumberedList(key, titles);
    return saved(ini, m_file);
}

QString LegacyBookmarkTitle(const QString& entry)
{
    const QString lower = entry.toLower();
    for (const char* m : {"http:", "file:", "https:", "ftp:"})
        if (lower.contains(QLatin1String(m))) {
            QString doc = UrlDocument(entry);
            if (doc.endsWith(QLatin1Char('?')))
                doc.chop(1);
            // The whole entry stands in when no document name is left, so a non-blank entry does
            // not end up with an empty title here.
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
    TBigIniFile(mainIniFile).ReadNumberedList(QStringLiteral("Bookmarks"), legacy);
    TBigIniFile ini(m_file);
    QStringList titles = titlesOf(ini, key);
    QStringList contents;
    // The contents already stored are loaded as well, so that an old entry is recognized even if
    // its bookmark has since been given another title.
    for (const QString& t : titles)
        contents << ini.ReadString(bookmarkSection(key, t), kContents, QString());
    for (const QString& raw : legacy) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        const QString title = BookmarkStoredTitle(LegacyBookmarkTitle(entry));
        // Titles match regardless of case, contents only exactly. Both lists grow inside the loop,
        // so repeats within the old list are caught too: two entries with the same title count as
        // one added and one failed.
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
    // The counts are filled in before this write, so they describe stored bookmarks only if the
    // result is Ok.
    return saved(ini, m_file);
}

bool BookmarkExists(const QString& file, const QString& folderKey, const QString& title)
{
    // Blank input is reported as existing, so a caller that adds only on false adds nothing for
    // it.
    if (folderKey.isEmpty() || BookmarkStoredTitle(title).isEmpty() || file.isEmpty())
        return true;
    return TBookmarkFileStore(file).HasBookmark(folderKey, title);
}

// ---------------------------------------------------------------------------------------------
// Titles and targets

bool IsBookmarkAddress(const QString& text, bool withImage)
{
    const QString l = text.toLower();
    for (const char* m : {"http:", "https:", "file:", "about:", "ftp:"})
        if (l.contains(QLatin1String(m)))
            return true;
    return withImage && l.contains(QLatin1String("image:"));
}

QString BookmarkShortName(const QString& text, bool withImage)
{
    if (IsBookmarkAddress(text, withImage)) {
        QString doc = UrlDocument(text);
        if (doc.endsWith(QLatin1Char('?')))
            doc.chop(1);
        return withoutExtension(doc);
    }
    // The disk decides whether the text is a folder. A folder keeps its full name, so one called
    // "Vol.1" is not cut to "Vol" as a file name would be.
    if (QFileInfo(EnsureTrailingBackslash(text)).isDir())
        return LastFolderName(EnsureTrailingBackslash(text));
    return withoutExtension(fileNamePart(text));
}

QString ProposedBookmarkTitle(const QString& pagePath)
{
    // No blank comes before the bracket: the file "/c/Saga/01.cbz" is proposed as "01[Saga]".
    return BookmarkShortName(pagePath, true) + QLatin1Char('[') + LastFolderName(folderPart(pagePath))
        + QLatin1Char(']');
}

QString ProposedCurrentItemTitle(const QString& item, const QString& pagePath)
{
    const QString i = item.trimmed();
    const QString p = pagePath.trimmed();
    // Without a page path, the folder holding the item names the page. Item "/c/Saga/p1.jpg" gives
    // "p1 - [Saga]" then, and "p1 - [Best]" with the page file "/c/Best.cbz".
    const QString page = p.isEmpty() ? LastFolderName(folderPart(i)) : BookmarkShortName(p, false);
    return BookmarkShortName(i, false) + QStringLiteral(" - [") + page + QLatin1Char(']');
}

BookmarkTarget BookmarkTargetOf(const QString& hint)
{
    const QFileInfo fi(hint);
    // The disk is asked first, with the hint untrimmed, so an existing file wins even if its name
    // reads like an address. After that only http and https with a host go to the browser; an ftp:
    // or about: text ends as Missing.
    if (!hint.isEmpty() && (fi.isFile() || fi.isDir()))
        return BookmarkTarget::OpenPath;
    const QUrl url(hint.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return BookmarkTarget::OpenInBrowser;
    return BookmarkTarget::Missing;
}

// The window is the QObject parent and deletes this object, so the reference m_w does not outlive
// it.
TBookmarkCommands::TBookmarkCommands(TfrmMain& w) : QObject(&w), m_w(w)
{
    setObjectName(QStringLiteral("BookmarkCommands"));
    ShowBookmarkAdd = [this](QString& key, const QString& caption, QString& title, QString& contents) {
        // The leading :: reaches the free function; without it the name would mean the
        // std::function member being assigned here, which would call itself.
        return ::ShowBookmarkAdd(m_w, key, caption, title, contents);
    };
    OpenInBrowser = [](const QString& url) { QDesktopServices::openUrl(QUrl(url.trimmed(), QUrl::StrictMode)); };
    // An action the window does not have is skipped, and its command then stays unconnected.
    if (QAction* a = m_w.Action(QStringLiteral("actBookmarksAdd")))
        connect(a, &QAction::triggered, this, &TBookmarkCommands::actBookmarksAddExecute);
    if (QAction* a = m_w.Action(QStringLiteral("actBookmarksAddCurrent")))
        connect(a, &QAction::triggered, this, &TBookmarkCommands::actBookmarksAddCurrentExecute);
}

void TBookmarkCommands::actBookmarksAddExecute()
{
    if (m_w.AddressText().isEmpty())
        return;
    const QString p = m_w.ActivePagePath();
    QString key, title = ProposedBookmarkTitle(p), contents = p;
    // The key starts empty and is filled in by the dialog; if it is still empty after an accepted
    // dialog there is no folder to add to, so nothing is stored.
    if (!ShowBookmarkAdd(key, QStringLiteral("Add Bookmark"), title, contents) || key.isEmpty())
        return;
    const BookmarkResult r = TBookmarkFileStore(m_w.Options.BookmarkFile).AddBookmark(key, title, contents);
    if (r.Status == BookmarkStatus::Invalid)
        m_w.WarnTitled(QStringLiteral("Vistrel"), r.Message);
    else if (r.Ok())
        m_w.RebuildMenus();
}

void TBookmarkCommands::actBookmarksAddCurrentExecute()
{
    const QString item = m_w.ActivePageItem().trimmed();
    if (item.isEmpty())
        return;
    QString key, title = ProposedCurrentItemTitle(item, m_w.ActivePagePath()), contents = item;
    if (!ShowBookmarkAdd(key, QStringLiteral("Add Bookmark"), title, contents) || key.isEmpty())
        return;
    const BookmarkResult r = TBookmarkFileStore(m_w.Options.BookmarkFile).AddBookmark(key, title, contents);
    if (r.Status == BookmarkStatus::Invalid)
        m_w.WarnTitled(QStringLiteral("Vistrel"), r.Message);
    m_w.RebuildMenus();
}

void TBookmarkCommands::mnuBookMarkItemClick(const QString& hint)
{
    switch (BookmarkTargetOf(hint)) {
    case BookmarkTarget::OpenPath:
        m_w.OpenPath(hint);
        // Only paths enter the two lists; an address passed to the browser is not recorded here.
        m_w.AddToMRU(QStringLiteral("History"), hint, 500);
        m_w.AddToMRU(QStringLiteral("MRU"), hint, 500);
        break;
    case BookmarkTarget::OpenInBrowser:
        OpenInBrowser(hint);
        break;
    case BookmarkTarget::Missing:
        m_w.WarnTitled(QStringLiteral("Vistrel"), QStringLiteral("That bookmark file no longer exists!"));
        break;
    }
}
