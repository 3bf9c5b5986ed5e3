#pragma once
// The bookmark store (Bookmarks.vtbf): folders of named paths and web addresses, and the
// two add-bookmark commands of the main window.
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class TfrmMain;

struct Bookmark {
    QString Title, Contents;
};
struct BookmarkFolder {
    QString Key, Title;
    QList<Bookmark> Marks;
};

// A title as stored: line breaks become blanks (a title is one line of the file and part of
// a section name); surrounding blanks are trimmed.
QString BookmarkStoredTitle(const QString& title);
// Section of one bookmark: folder key, "_", stored title.
QString BookmarkSection(const QString& folderKey, const QString& title);
// True when the key, the title or the file name is empty, or the folder lists the title
// (letter case ignored).
bool BookmarkExists(const QString& file, const QString& folderKey, const QString& title);
// Appends the bookmark to the folder unless BookmarkExists; false when nothing was written.
bool AppendBookmark(const QString& file, const QString& folderKey, const QString& title, const QString& contents);
// A new folder with a new key; returns the key (empty when the file could not be written).
QString AddBookmarkFolder(const QString& file, const QString& title);
// Folders in menu order, each with its bookmarks; folders and bookmarks without a title are left out.
QList<BookmarkFolder> ReadBookmarkFolders(const QString& file);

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
