#pragma once
// The folder browser's own actions (its action list) and the menus, drop-down menus and
// toolbars that show them, each filled in its fixed item order. The frame creates the
// actions once, connects them to its handlers and calls the fill functions; the menus built
// at each popup (recent folders, history, drives, categories) have fill functions too.
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <span>

class QAction;
class QMenu;
class QObject;
class QToolBar;
class QToolButton;
class QWidget;

struct TBrowserActionInfo {
    const char* Name;
    const char* Caption;
    const char* Shortcut;
    const char* Icon;  // freedesktop icon name
};
std::span<const TBrowserActionInfo> BrowserActionTable();

// Finds an action by name: the frame's own first, then the main window's; null when none.
using TActionLookup = std::function<QAction*(const QString& name)>;

// Creates every action of the table, owned by and shortcut-bound to the widget.
QHash<QString, QAction*> CreateBrowserActions(QWidget* owner);

// The fixed menus.
void FillSelectionMenu(QMenu* popSelection, const TActionLookup& a);
void FillFileOperationsMenu(QMenu* popFileOperations, const TActionLookup& a);
void FillFileOpDropMenu(QMenu* popFileOpDrop, const TActionLookup& a);
void FillToolsMenu(QMenu* popTools, const TActionLookup& a);
void FillBrowserContextMenu(QMenu* popBrowserContext, const TActionLookup& a);

// popCatMenu: the main window's category commands around three submenus that are filled at
// each popup (FillCategorySubmenus).
struct TCategoryMenus {
    QMenu* Add = nullptr;
    QMenu* Delete = nullptr;
    QMenu* Manage = nullptr;
};
TCategoryMenus FillCatMenu(QMenu* popCatMenu, const TActionLookup& a);

// popContext; the two recent-folder submenus are refilled at each popup (FillRecentFolderMenu).
struct TContextMenus {
    QMenu* FolderCopy = nullptr;
    QMenu* FolderMove = nullptr;
};
TContextMenus FillContextMenu(QMenu* popContext, const TActionLookup& a);

// Menus built at each popup. Each item's hint (status tip) is its folder or file.
using TItemHandler = std::function<void(const QString& caption, const QString& hint)>;
// One item per category name: caption = name, hint = the category's file (CategoryFileOfHint) for
// the add menu and the bare name for the delete and manage menus; each menu enabled only
// when it has items.
void FillCategorySubmenus(const TCategoryMenus& menus, const QStringList& names, const QString& categoriesDir,
                          const TItemHandler& onAdd, const TItemHandler& onDelete, const TItemHandler& onManage);
// popAddToCategory: the categories, a separator, the main window's actCatAdd and actCatAddToLastUsed.
void FillAddToCategoryMenu(QMenu* menu, const QStringList& names, const QString& categoriesDir,
                           const TItemHandler& onAdd, const TActionLookup& a);
void FillRecentFolderMenu(QMenu* menu, const QStringList& folders, const TItemHandler& onChoose);
// The tab's history, newest first: caption = the folder's name, the browsed folder checked.
void FillHistoryMenu(QMenu* menu, const QStringList& history, const QString& current, const TItemHandler& onChoose);
void FillDrivesMenu(QMenu* menu, const QStringList& driveEntries, const TItemHandler& onChoose);

// Toolbars. Drop-down buttons pop their menu up at the mouse.
struct TBrowserDropMenus {
    QMenu* Selection = nullptr;
    QMenu* Category = nullptr;
    QMenu* FileOperations = nullptr;
    QMenu* FileOpDrop = nullptr;
    QMenu* Tools = nullptr;
};
QToolButton* AddDropButton(QToolBar* bar, const QString& text, const QString& icon, QMenu* menu);
// tbBrowser: Reload, the five drop-downs, Fullscreen, Stop and Open in Explorer. Returns Stop.
QToolButton* FillTopToolbar(QToolBar* bar, const TActionLookup& a, const TBrowserDropMenus& m);
// The list page's toolbar; its two style buttons are returned for the frame to connect.
struct TListStyleButtons {
    QToolButton* Report = nullptr;
    QToolButton* Icons = nullptr;
};
TListStyleButtons FillListToolbar(QToolBar* bar, const TActionLookup& a, QMenu* category);
void FillThumbToolbar(QToolBar* bar, const TActionLookup& a, QMenu* category);
void FillPreviewToolbar(QToolBar* bar, const TActionLookup& a, QMenu* category);
