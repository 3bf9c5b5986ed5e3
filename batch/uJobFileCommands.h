#pragma once
// The job-file commands of the batch windows in one place: New, Open, Save, Save As, Add
// Bookmark, loading a job, the Recent and Bookmarks menus and the entries they leave in the
// main settings' lists. Each window says what differs for its job kind (texts, lists, the
// order of New) and how its job is read, written and cleared; the window keeps its FileName
// and Modified fields (the main window finds open windows by them) and lends them to these
// commands.
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QWidget;
class IVistrelServices;

// What differs between the job kinds.
struct TJobFileKind {
    QString Filter;     // picker filter, "Name|*.ext"
    QString Extension;  // given to a name typed without an extension
    QString NewTitle, OpenTitle, SaveAsTitle;
    QString MessageTitle;  // caption of the save-failure warning
    // Every job file loaded or saved goes first into this list...
    QString HistorySection;
    int HistoryLimit = 0;
    // ...and into the list behind the Recent menu once read or written (pruned: vanished
    // files are dropped from it).
    QString RecentSection;
    int RecentLimit = 0;
    bool RecentPruned = false;
    // A Recent item loads only a file that exists.
    bool RecentNeedsFile = false;
    // Bookmark entries of this kind, by lower-case extension.
    QString BookmarkExtension;
    // Loading and saving rebuild the main window's menus too.
    bool RebuildsMainMenus = false;
    // New asks for the name before clearing the window (a cancel changes nothing) and leaves
    // the new job marked modified; otherwise the window is cleared to an untitled job first
    // and the name is asked for after.
    bool NewNamesFirst = false;
};

// How the window takes part.
struct TJobFileHooks {
    std::function<void(const QString& path)> Read;  // fills the window from a job file
    std::function<bool(const QString& path, QString* error)> Write;
    std::function<void()> Clear;    // the window's fresh job for New
    std::function<void()> Changed;  // name or modified state changed (caption)
    std::function<bool()> Running;  // optional: the Recent menu is off during a run
};

class TJobFileCommands {
public:
    TJobFileCommands(IVistrelServices& services, QWidget* window, TJobFileKind kind, TJobFileHooks hooks,
                     QString& fileName, bool& modified);

    // The window's menus the refresh fills.
    void SetMenus(QMenu* recent, QMenu* bookmarks, QAction* addBookmark);

    void New();
    void Open();
    void Save();
    void SaveAs();
    void AddBookmark();
    // Reads the job file into the window (a missing file reads as an empty job).
    void Load(const QString& path);
    // Writes the window's job to path; on failure the old file stays and a warning says why.
    bool SaveTo(const QString& path);
    void RefreshMenus();
    // The job file of a closing window goes to the recently closed list.
    void RememberClosed();

private:
    void setFileName(const QString& path);
    QString chooseSaveName(const QString& title, const QString& start);
    void addRecent(const QString& path);
    void filed();

    IVistrelServices& m_services;
    QWidget* m_window;
    TJobFileKind m_kind;
    TJobFileHooks m_hooks;
    QString& m_fileName;
    bool& m_modified;
    QMenu* m_recent = nullptr;
    QMenu* m_bookmarks = nullptr;
    QAction* m_addBookmark = nullptr;
};
