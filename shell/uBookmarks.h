#pragma once
// The bookmark store (Bookmarks.vtbf) and the two add-bookmark commands of the main window.
//
// File format: [Folders] lists the folder keys in menu order; each folder section holds its
// Title and the numbered list of its bookmark titles; each bookmark is the section
// "<folder key>_<title>" with Title and Contents.
//
// TBookmarkFileStore is the one reader and writer of that file: the add commands, the
// Bookmarks menus, the add-bookmark dialog and the bookmark manager of the settings page all
// go through it. Every change opens the file, applies itself to the file as it stands now and
// saves it, so a bookmark or folder added elsewhere is never written over; each saved change
// is announced (TBookmarkEvents) so that the menus and an open manager show it.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class TfrmMain;

struct TBookmarkFolder {
    QString Key;
    QString Title;
    int Count = 0;
};

struct TBookmarkEntry {
    QString Title;
    QString Contents;
};

enum class BookmarkStatus { Ok, Blank, Invalid, Exists, Missing, WriteFailed };
struct BookmarkResult {
    BookmarkStatus Status = BookmarkStatus::Ok;
    QString Message;
    QString Key;  // the folder made by AddFolder
    bool Ok() const { return Status == BookmarkStatus::Ok; }
};

// A bookmark title as stored: line breaks become blanks (a title is one line of the file and
// part of a section name); surrounding blanks are trimmed.
QString BookmarkStoredTitle(const QString& title);

class TBookmarkFileStore {
public:
    explicit TBookmarkFileStore(const QString& fileName) : m_file(fileName) {}
    QString FileName() const { return m_file; }

    // Folders in menu order; keys or titles that are blank are not shown.
    QList<TBookmarkFolder> Folders() const;
    // The folder's bookmarks in menu order (title and contents empty when their section is missing).
    QList<TBookmarkEntry> Bookmarks(const QString& key) const;
    // True when the folder lists the title, letter case ignored.
    bool HasBookmark(const QString& key, const QString& title) const;

    // Writes an empty store when the file does not exist yet (its folder is created).
    BookmarkResult CreateIfMissing();
    // A new folder with a new key; titles are unique ignoring case and may not hold "[", "]",
    // line breaks, "/" or "..".
    BookmarkResult AddFolder(const QString& title);
    BookmarkResult RenameFolder(const QString& key, const QString& title);
    // Erases the folder's bookmarks and its own section and drops it from [Folders].
    BookmarkResult DeleteFolder(const QString& key);
    // Moves the folder one place up (-1) or down (+1); nothing past either end.
    BookmarkResult MoveFolder(const QString& key, int delta);

    // Titles are unique in a folder ignoring case; blank titles or contents add nothing;
    // contents holding a line break are refused.
    BookmarkResult AddBookmark(const QString& key, const QString& title, const QString& contents);
    // A changed title takes the bookmark's place in the list and its old section is erased.
    BookmarkResult EditBookmark(const QString& key, const QString& oldTitle, const QString& title,
                                const QString& contents);
    // What AddBookmark and EditBookmark would refuse of a title and contents (Invalid with the
    // message), else Ok; blank values are left to the caller.
    static BookmarkResult CheckBookmark(const QString& title, const QString& contents);
    BookmarkResult DeleteBookmarks(const QString& key, const QStringList& titles);
    BookmarkResult ClearFolder(const QString& key);
    BookmarkResult MoveBookmark(const QString& key, const QString& title, int delta);

    // Adds the entries of the main settings file's old [Bookmarks] list to the folder: web
    // addresses titled by their document name, paths by their file name. An entry whose title
    // or contents the folder holds already counts as failed.
    BookmarkResult ImportLegacy(const QString& key, const QString& mainIniFile, int* added, int* failed);

private:
    QString m_file;
};

// Announces every change saved to a bookmark file.
class TBookmarkEvents : public QObject {
    Q_OBJECT
public:
    static TBookmarkEvents& Instance();
signals:
    void changed(const QString& fileName);
};

// True when the key, the title or the file name is empty, or the folder lists the title
// (letter case ignored): the add commands add a bookmark only when this is false.
bool BookmarkExists(const QString& file, const QString& folderKey, const QString& title);

// Title of an old bookmark list entry: the document name of an address, else the file name.
QString LegacyBookmarkTitle(const QString& entry);

// A text holding "http:", "https:", "file:", "about:", "ftp:" (and "image:" when asked).
bool IsBookmarkAddress(const QString& text, bool withImage);
// Address: its document name without extension; existing folder: its own name;
// else the file name without folder and extension.
QString BookmarkShortName(const QString& text, bool withImage);
// The title proposed by "Add": short name + "[" + name of the folder holding the path + "]".
QString ProposedBookmarkTitle(const QString& pagePath);
// The title proposed by "Add Current": item short name + " - [" + page part + "]".
QString ProposedCurrentItemTitle(const QString& item, const QString& pagePath);

// What a chosen bookmark or desktop item does with its path or address.
enum class BookmarkTarget { OpenPath, OpenInBrowser, Missing };
BookmarkTarget BookmarkTargetOf(const QString& hint);

class TBookmarkCommands : public QObject {
    Q_OBJECT
public:
    explicit TBookmarkCommands(TfrmMain& w);
    void actBookmarksAddExecute();
    void actBookmarksAddCurrentExecute();
    // The handler of every bookmark and desktop menu item.
    void mnuBookMarkItemClick(const QString& hint);

    // The add-bookmark dialog: in-out folder key, title and contents; false when cancelled.
    // Tests replace it.
    std::function<bool(QString& folderKey, const QString& caption, QString& title, QString& contents)> ShowBookmarkAdd;
    // Opens a web address in the user's browser. Tests replace it.
    std::function<void(const QString& url)> OpenInBrowser;

private:
    TfrmMain& m_w;
};
