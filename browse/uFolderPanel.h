#pragma once
// The left-hand panel of the folder browser: mounts, special folders and the folder tree on
// the "Browser" page, the recent-folder list on the "Recent" page and the filter tree on the
// "Filter" page. The panel only chooses folders; loading one is the frame's business, so
// every choice comes out as folderChosen.
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "uBrowserMenus.h"

class QAbstractFileIconProvider;
class QComboBox;
class QFileSystemModel;
class QListWidget;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolBar;
class QToolButton;
class QTreeView;
class QTreeWidget;

// The mount point of a drive entry ("<mount point> - <kind>", as ListDrivesWithTypes writes
// it), with "/". Mount points may themselves hold dashes.
QString DriveOfEntry(const QString& entry);

// Special folders in list order: "My Documents", "My Pictures", "Screen Shots", "Desktop".
QStringList SpecialFolderCaptions();
// The folder of the row with "/"; the Screenshots folder is created when missing. Empty when
// the system has no such folder.
QString SpecialFolderPath(int row);

// Opens the folder in the desktop's file manager (no shell, no command line in between).
// Tests replace the opener.
bool OpenInFileManager(const QString& folder);
void SetFileManagerOpener(std::function<bool(const QString& folder)> opener);

// [Folders] of the main INI file: removes each selected path that the list holds (letter case
// ignored). Returns false when the file could not be written.
bool RemoveFromFolderList(const QString& iniFile, const QStringList& selection);

class TFolderPanel : public QWidget {
    Q_OBJECT
public:
    // a finds the frame's actions (parent folder, clear filter).
    explicit TFolderPanel(const TActionLookup& a, QWidget* parent = nullptr);
    ~TFolderPanel() override;

    // Makes the mount point the tree's root and selects it; false when it is no folder.
    bool SetRoot(const QString& drive);
    QString Root() const;
    // The tree's selected folder with "/"; empty when none.
    QString TreePath() const;
    // Points the tree, the drive combo and the header at the folder (when it exists).
    void SyncFolderControls(const QString& path);
    // Selects the parent of the tree's folder when it lies under the root; false otherwise.
    bool GoParent();
    // Refills the drive combo (UpdatingPosition is set meanwhile).
    void FillDrives();
    void LoadFolderList(const QStringList& folders);
    void ShowPage(int page);

    // Supplied by the frame: the tab's history, the browsed folder, warnings, the context menu
    // of the tree and header.
    std::function<QStringList()> History;
    std::function<QString()> CurrentFolder;
    std::function<void(const QString& title, const QString& text)> Warn;
    QMenu* popBrowserContext = nullptr;

    QTabBar* tcBrowser;
    QStackedWidget* nbNewBrowser;
    QWidget *pgBrowser, *pgBookmarks, *pgFilter;
    QWidget* pnlFolders;
    QToolButton* btnFolderGoParent;
    QComboBox* cboDrives;
    QToolButton* btnHistoryDropper;
    QListWidget* lvSpecial;
    QTreeView* tvBrowser;
    QFileSystemModel* FolderModel;
    QToolButton* hdrBrowser[2];
    QListWidget* lvBookmarks;
    QToolBar* tbFilter;
    QTreeWidget* tvFilter;
    QMenu* popDrives;
    QMenu* popHistory;
    bool UpdatingPosition = false;

signals:
    void folderChosen(const QString& folder);
    // The tree's selection moved (the frame starts its thumbnail pages afresh).
    void treeSelectionChanged();
    // A filter node was double-clicked.
    void filterActivated();

private:
    void cboDrivesClick(int index);
    void browseToDrive(const QString& drive);
    void lvSpecialClick();
    void tvBrowserClick();
    void lvBookmarksClick();
    void popDrivesPopup();
    void popHistoryPopup();
    void updateHeader();

    std::unique_ptr<QAbstractFileIconProvider> m_icons;
    QString m_scrollAfterLoad;  // folder whose listing brings the current folder into view
};
