#pragma once
// The folder browser's file, clipboard, tag, category and folder-list commands, bound to its
// actions and menus. The frame implements the small view interface below and makes the
// handlers here that the routing table names reachable (SetHandler); everything else happens
// here, through the file commands of uBrowserFileOps.
#include <QHash>
#include <QImage>
#include <QObject>
#include <QStringList>

#include "uBrowserFileOps.h"
#include "uBrowserMenus.h"

class QAction;
class QMenu;
class QWidget;
struct recOptions;

// What the commands need of the browser frame. Entries are full paths (folders end in "/"),
// in row order; the selection is the one selection of the frame's model.
class IBrowserView {
public:
    virtual ~IBrowserView() = default;
    virtual QString BrowsedFolder() const = 0;
    virtual QStringList Entries() const = 0;
    virtual QStringList SelectedEntries() const = 0;
    virtual QList<int> SelectedRows() const = 0;
    virtual int CurrentRow() const = 0;
    virtual void SelectAllRows() = 0;
    virtual void ShowListView() = 0;
    // The entries left the folder (moved or deleted); the entry at newCurrent (an index into
    // what remains, -1 for none) becomes the current one.
    virtual void DropEntries(const QStringList& gone, int newCurrent) = 0;
    virtual void Reload() = 0;
    virtual void LoadFolder(const QString& folder) = 0;
    virtual QImage PreviewImage() const = 0;
    virtual void SetWorking(bool working) = 0;
    virtual void SetProgress(int position, int maximum) = 0;
    virtual void SetTagShown(bool tagged) = 0;
    virtual void SetLastUsedCategory(const QString& categoryFile) = 0;
};

class IVistrelServices;

class TBrowserCommands : public QObject {
    Q_OBJECT
public:
    // owner: the frame's widget (parent of actions and menus).
    TBrowserCommands(IVistrelServices& services, IBrowserView* view, QWidget* owner);

    QAction* Action(const QString& name) const { return Actions.value(name); }
    // A file command's job is running; StopJob ends it before its next file.
    bool JobRunning() const { return m_jobs->Running(); }
    void StopJob() { m_jobs->RequestStop(); }
    // The frame's actions first, then the main window's.
    TActionLookup Lookup() const;

    // Questions, dialogs and messages; production defaults, tests replace them.
    TBrowserOpsContext Context;
    // The options in force; null uses the main window's.
    recOptions* OptionsOverride = nullptr;

    QHash<QString, QAction*> Actions;
    QMenu *popSelection, *popFileOperations, *popFileOpDrop, *popTools, *popCatMenu, *popAddToCategory,
        *popBrowserContext, *popContext;
    TCategoryMenus CatMenus;
    TContextMenus ContextMenus;

    // Handlers.
    void actFileCopyToExecute();
    void actFileMoveToExecute();
    void actFileDeleteExecute();
    void actFileRenameExecute();
    void actFileOpZipExecute();
    void actSendToFolderExecute();
    void actSendToFolderMoveExecute();
    void mnuFolderCopyClick(const QString& folder);
    void mnuFolderMoveItemClick(const QString& folder);
    void actFileViewInViewerExecute();
    void mnuViewAllClick();
    void actEditCopyExecute();
    void actEditCopyFilenameExecute();
    void actEditCopyFileToClipboardExecute();
    void actEditCopyPathExecute();
    void actTagTagFilesExecute();
    void mnuAddToCatItemClick(const QString& caption, const QString& hint);
    void mnuCatDeleteItemClick(const QString& caption, const QString& hint);
    void mnuCatManageItemClick(const QString& caption, const QString& hint);
    void actFolderAddToListExecute();
    void actFolderDeleteFromListExecute();
    void actFolderManagerExecute();
    void actFolderOpenContainingExecute();
    void actFileOpenInExporerExecute();
    void actIBFileOpenDirectoryExecute();
    void popContextPopup();
    void popCategoryPopup();

private:
    recOptions& opts() const;
    TBrowserOpsContext context() const;
    void dropDone(const FileOpResult& r, int newCurrent);

    IVistrelServices& m_services;
    IBrowserView* m_view;
    QWidget* m_owner;
    TBrowserJobRunner* m_jobs;
};
