#pragma once
// The bookmark file as the bookmark manager edits it: [Folders] lists the folder keys; each
// folder section holds its Title and the numbered list of its bookmark titles; each bookmark
// is the section "<folder key>_<title>" with Title and Contents.
//
// Every call opens the file, applies one change to it as it stands now and saves it, so a
// bookmark or folder added elsewhere while the manager is open is never written over.
#include <QList>
#include <QString>
#include <QStringList>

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

class TBookmarkFileStore {
public:
    explicit TBookmarkFileStore(const QString& fileName) : m_file(fileName) {}
    QString FileName() const { return m_file; }

    // Folders in menu order; keys without a title are not shown.
    QList<TBookmarkFolder> Folders() const;
    QList<TBookmarkEntry> Bookmarks(const QString& key) const;

    // A new folder with a new key; titles are unique ignoring case.
    BookmarkResult AddFolder(const QString& title);
    BookmarkResult RenameFolder(const QString& key, const QString& title);
    // Erases the folder's bookmarks and its own section and drops it from [Folders].
    BookmarkResult DeleteFolder(const QString& key);
    // Moves the folder one place up (-1) or down (+1); nothing past either end.
    BookmarkResult MoveFolder(const QString& key, int delta);

    // Titles are unique in a folder ignoring case; blank titles or contents add nothing.
    BookmarkResult AddBookmark(const QString& key, const QString& title, const QString& contents);
    // A changed title takes the bookmark's place in the list and its old section is erased.
    BookmarkResult EditBookmark(const QString& key, const QString& oldTitle, const QString& title,
                                const QString& contents);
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

// Title of an old bookmark list entry: the document name of an address, else the file name.
QString LegacyBookmarkTitle(const QString& entry);
