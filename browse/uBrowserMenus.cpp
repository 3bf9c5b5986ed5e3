/*
 * Builds the browser's actions from one static table and lays them out in its menus and toolbars.
 * CreateBrowserActions makes the actions; the fill functions then fetch them by name through the
 * lookup they are given and skip a name it does not find, so a menu may come out shorter but gets
 * no null action. Fixed menus append to the menu passed in and are meant to be filled once, while
 * menus rebuilt from names, folders or history clear theirs first. Items made from such text
 * report caption and hint to a handler instead of triggering a shared action.
 */
#include "uBrowserMenus.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include "foundation/uFileUtils.h"
#include "foundation/uTextUtils.h"
#include "uBrowserFileOps.h"

namespace {

// The first string becomes the object name and the hash key, so it must be unique and match the
// names in the fill functions letter for letter. An ampersand in a caption marks the mnemonic, and
// an empty shortcut means none is set. Names used by the menus but not listed here, such as
// actCatAdd, have to come from the lookup.
const TBrowserActionInfo kActions[] = {
    {"actFileRefresh", "&Reload", "F5", "view-refresh"},
    {"actViewFullscreen", "&Fullscreen", "F11", "view-fullscreen"},
    {"actSelectAll", "Select - &All", "", "edit-select-all"},
    {"actSelectNone", "Select - &None", "", "edit-select-none"},
    {"actSelectInvert", "Select - &Invert", "", "edit-select-invert"},
    {"actSelectFilename", "Select - By &Filename", "", "edit-find"},
    {"actSelectImages", "Select - &Images", "", "image-x-generic"},
    {"actSelectNotImages", "Select - &Not Images", "", "text-x-generic"},
    {"actSelectDocuments", "Select - &Documents", "", "x-office-document"},
    {"actFileCopyTo", "&Copy File(s) To...", "Ctrl+Y", "edit-copy"},
    {"actFileMoveTo", "&Move File(s) To...", "Ctrl+M", "go-next"},
    {"actFileDelete", "Delete File(s)", "Ctrl+Del", "edit-delete"},
    {"actFileRename", "Rename File(s) With Mask", "Ctrl+Alt+R", "edit-rename"},
    {"actFileOpZip", "&Zip File(s)", "Ctrl+Alt+Z", "package-x-generic"},
    {"actSendToFolder", "&Folder (Select - Copy To)", "Ctrl+Alt+F", "folder-copy"},
    {"actSendToFolderMove", "Send To - Folder (&Move)", "Ctrl+Shift+F", "folder-move"},
    {"actFileViewInViewer", "Open in Image&Viewer", "Ctrl+Alt+V", "document-open"},
    {"mnuViewAll", "Open File(s) in ImageVi&ewer", "Alt+Shift+V", "document-open"},
    {"actEditCopy", "Copy &Image to Clipboard", "", "edit-copy"},
    {"actEditCopyFilename", "Copy &Filename(s) to Clipboard", "", "edit-copy"},
    {"actEditCopyFileToClipboard", "Copy &File to Clipboard", "", "edit-copy"},
    {"actEditCopyPath", "Copy as &Path", "", "edit-copy-path"},
    {"actTagTagFiles", "Toggle &Tag", "", "tag"},
    {"actBookmarksAddDir", "&Add Current Directory", "Alt+Shift+B", "bookmark-new"},
    {"actFolderGoParent", "&Parent Directory", "Ctrl+Alt+Up", "go-up"},
    {"actIBFileOpenDirectory", "&Open Directory", "Ctrl+Shift+O", "document-open-folder"},
    {"actFolderAddToList", "Add to Folders &List", "Ctrl+Alt+A", "list-add"},
    {"actFolderDeleteFromList", "Delete from Folders L&ist", "Ctrl+Alt+Shift+D", "list-remove"},
    {"actFolderManager", "Folder &Manager", "Ctrl+Alt+Shift+M", "folder"},
    {"actFolderOpenContaining", "&Open Containing In Explorer", "Ctrl+Alt+Shift+O", "system-file-manager"},
    {"actFileOpenInExporer", "Open in &Explorer", "Ctrl+E", "system-file-manager"},
    {"actFilterClear", "&Clear Filter", "Ctrl+Alt+F5", "edit-clear"},
    {"mnuCategoryManager", "Category Mana&ger", "", "view-list-details"},
    {"actViewPreviewPanel", "View &Preview/Properties Panel", "Ctrl+Shift+P", "view-preview"},
    {"actNavTop", "Top", "", "go-first"},
    {"actNavBack", "Back", "", "go-previous"},
    {"actNavNext", "Next", "", "go-next"},
    {"actNavLast", "Last", "", "go-last"},
};

// A name that is not found is skipped silently, so a misspelt one shows up only as an item that is
// not there.
void add(QMenu* m, const TActionLookup& a, const char* name)
{
    if (QAction* act = a(QString::fromLatin1(name)))
        m->addAction(act);
}

// Only the first character is tested for the separator mark, so an action name must not begin with
// a dash. Separators are added even when the actions around them were not found; by default QMenu
// hides the doubled, leading and trailing ones this can leave.
void addAll(QMenu* m, const TActionLookup& a, std::initializer_list<const char*> names)
{
    for (const char* n : names) {
        if (*n == '-')
            m->addSeparator();
        else
            add(m, a, n);
    }
}

// The toolbar gets the same QAction objects as the menus, so a change of enabled or checked state
// shows in both places.
void addAll(QToolBar* b, const TActionLookup& a, std::initializer_list<const char*> names)
{
    for (const char* n : names) {
        if (*n == '-')
            b->addSeparator();
        else if (QAction* act = a(QString::fromLatin1(n)))
            b->addAction(act);
    }
}

// The new action belongs to the menu, so clearing the menu deletes it together with its
// connection. Handler, caption and hint are captured by value because the caller's references may
// be gone by the time the user clicks.
QAction* item(QMenu* m, const QString& caption, const QString& hint, const QIcon& icon, const TItemHandler& on)
{
    QAction* i = m->addAction(icon, caption);
    i->setStatusTip(hint);
    i->setToolTip(hint);
    QObject::connect(i, &QAction::triggered, m, [on, caption, hint] {
        // Calling an empty std::function would throw, so an item without a handler just does
        // nothing.
        if (on)
            on(caption, hint);
    });
    return i;
}

QIcon icon(const char* name) { return QIcon::fromTheme(QString::fromLatin1(name)); }

} // namespace

// The span views a static array, so it stays valid for the whole run and needs no copy.
std::span<const TBrowserActionInfo> BrowserActionTable() { return kActions; }

// The owner must not be null: it is the parent of every action and is used directly to register
// those with shortcuts. The returned hash holds plain pointers that die with the owner.
QHash<QString, QAction*> CreateBrowserActions(QWidget* owner)
{
    QHash<QString, QAction*> out;
    for (const TBrowserActionInfo& i : kActions) {
        auto* act = new QAction(icon(i.Icon), QString::fromUtf8(i.Caption), owner);
        act->setObjectName(QString::fromLatin1(i.Name));
        if (*i.Shortcut) {
            act->setShortcut(QKeySequence::fromString(QString::fromLatin1(i.Shortcut)));
            // Bound to the browser, so the main window's keys keep working in other tabs.
            act->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // A parent alone does not make a shortcut work; the action must also be added to a
            // widget. With the context above, the key then acts while the focus is in the owner or
            // one of its children.
            owner->addAction(act);
        }
        out.insert(act->objectName(), act);
    }
    // The lookup result is used without a null check, so this row has to stay in the table.
    // Checkable comes first because setChecked has no effect on an action that is not checkable.
    out.value(QStringLiteral("actViewPreviewPanel"))->setCheckable(true);
    out.value(QStringLiteral("actViewPreviewPanel"))->setChecked(true);
    return out;
}

void FillSelectionMenu(QMenu* m, const TActionLookup& a)
{
    addAll(m, a, {"actSelectAll", "actSelectNone", "-", "actSelectInvert", "-", "actSelectFilename", "actSelectImages",
                  "actSelectNotImages", "-", "actSelectDocuments"});
}

void FillFileOperationsMenu(QMenu* m, const TActionLookup& a)
{
    addAll(m, a, {"actIBFileOpenDirectory", "-", "actFileOpZip", "-"});
    // A separate action is made so that the same command can carry another caption here. It
    // forwards to the viewer action, but later changes to that action's icon, text or enabled
    // state do not reach it. With the viewer action as receiver, the connection ends when that
    // action is deleted.
    if (QAction* viewer = a(QStringLiteral("actFileViewInViewer")))
        QObject::connect(m->addAction(viewer->icon(), QStringLiteral("Open File in Image&Viewer")), &QAction::triggered,
                         viewer, &QAction::trigger);
    addAll(m, a, {"mnuViewAll", "-", "actFileOpenInExporer"});
}

void FillFileOpDropMenu(QMenu* m, const TActionLookup& a)
{
    addAll(m, a, {"actFileCopyTo", "actFileMoveTo", "-", "actFileDelete", "-", "actFileRename", "-", "actFileOpZip"});
}

void FillToolsMenu(QMenu* m, const TActionLookup& a)
{
    addAll(m, a, {"actFileRefresh", "-", "actFolderManager", "mnuCategoryManager"});
}

void FillBrowserContextMenu(QMenu* m, const TActionLookup& a)
{
    addAll(m, a, {"actFolderGoParent", "-", "actIBFileOpenDirectory", "-", "actFolderOpenContaining", "-",
                  "actFolderAddToList", "actFolderDeleteFromList"});
}

// The returned submenus belong to the menu; the struct only hands them out so that
// FillCategorySubmenus can fill them later.
TCategoryMenus FillCatMenu(QMenu* m, const TActionLookup& a)
{
    TCategoryMenus out;
    QAction* catAdd = a(QStringLiteral("actCatAdd"));
    // The found action only lends its icon and text to the submenu title and is not triggered from
    // here; without it a fixed icon and caption are used.
    out.Add = m->addMenu(catAdd ? catAdd->icon() : icon("list-add"),
                         catAdd ? catAdd->text() : QStringLiteral("Add to Category"));
    addAll(m, a, {"actCatAddToLastMulti", "actCatAddToLastUsed", "-"});
    out.Delete = m->addMenu(icon("list-remove"), QStringLiteral("&Delete from Category"));
    addAll(m, a, {"actCatDeleteFromMulti", "-"});
    out.Manage = m->addMenu(icon("document-edit"), QStringLiteral("&Manage Categories"));
    m->addSeparator();
    add(m, a, "actToolsCategoryManager");
    // The submenus are still empty, so they stay disabled until FillCategorySubmenus has put items
    // in them.
    for (QMenu* sub : {out.Add, out.Delete, out.Manage})
        sub->setEnabled(false);
    return out;
}

TContextMenus FillContextMenu(QMenu* m, const TActionLookup& a)
{
    TContextMenus out;
    QMenu* file = m->addMenu(QStringLiteral("&File"));
    addAll(file, a, {"actIBFileOpenDirectory", "actFileOpenInExporer", "-", "actFileRefresh", "-", "actFileOpZip"});
    QMenu* ops = m->addMenu(QStringLiteral("&File Operations"));
    addAll(ops, a, {"actFileCopyTo", "actFileMoveTo", "-", "actFileDelete", "-", "actFileRename"});
    m->addSeparator();
    // The viewer item carries the open-in-viewer caption but opens every selected row.
    QAction* viewer = a(QStringLiteral("actFileViewInViewer"));
    QAction* all = a(QStringLiteral("mnuViewAll"));
    // Both actions are needed, one for the look of the item and the other for its work, so the
    // item is left out if either is not found.
    if (viewer && all)
        QObject::connect(m->addAction(viewer->icon(), viewer->text()), &QAction::triggered, all, &QAction::trigger);
    m->addSeparator();
    QMenu* copy = m->addMenu(icon("edit-copy"), QStringLiteral("&Copy"));
    addAll(copy, a, {"actEditCopy", "actEditCopyFileToClipboard", "-", "actEditCopyFilename", "actEditCopyPath"});
    m->addSeparator();
    add(m, a, "actTagTagFiles");
    QMenu* send = m->addMenu(icon("document-send"), QStringLiteral("Send &To"));
    addAll(send, a, {"actSendToFolder", "actSendToFolderMove", "-"});
    out.FolderCopy = send->addMenu(icon("folder-copy"), QStringLiteral("Folder - &Copy"));
    out.FolderMove = send->addMenu(icon("folder-move"), QStringLiteral("Folder - &Move"));
    // Both start empty and disabled; FillRecentFolderMenu enables a menu once it has at least one
    // folder to offer.
    out.FolderCopy->setEnabled(false);
    out.FolderMove->setEnabled(false);
    m->addSeparator();
    // The submenus reuse the fill functions of the stand-alone menus, so a change to the selection
    // or tools items shows up here too.
    FillSelectionMenu(m->addMenu(icon("edit-select-all"), QStringLiteral("&Select")), a);
    m->addSeparator();
    FillToolsMenu(m->addMenu(icon("configure"), QStringLiteral("&Tools")), a);
    m->addSeparator();
    QMenu* settings = m->addMenu(icon("preferences-system"), QStringLiteral("&Settings"));
    addAll(settings, a, {"actViewPreviewPanel", "actViewFullscreen"});
    return out;
}

void FillCategorySubmenus(const TCategoryMenus& menus, const QStringList& names, const QString& categoriesDir,
                          const TItemHandler& onAdd, const TItemHandler& onDelete, const TItemHandler& onManage)
{
    // Clearing first removes the items of the previous popup, so a category that has since gone
    // does not linger. A null submenu is skipped here and in the loops below.
    for (QMenu* sub : {menus.Add, menus.Delete, menus.Manage})
        if (sub)
            sub->clear();
    for (const QString& n : names) {
        if (menus.Manage)
            item(menus.Manage, n, n, icon("document-edit"), onManage);
        if (menus.Add)
            item(menus.Add, n, CategoryFileOfHint(categoriesDir, n), icon("list-add"), onAdd);
        if (menus.Delete)
            item(menus.Delete, n, n, icon("list-remove"), onDelete);
    }
    // Decided anew on each call: with no names the menus are disabled again even if an earlier
    // call had enabled them.
    for (QMenu* sub : {menus.Add, menus.Delete, menus.Manage})
        if (sub)
            sub->setEnabled(!sub->isEmpty());
}

void FillAddToCategoryMenu(QMenu* m, const QStringList& names, const QString& categoriesDir, const TItemHandler& onAdd,
                           const TActionLookup& a)
{
    // QMenu::clear deletes only actions the menu itself owns, so the category items go while the
    // shared actions appended below survive to be added again.
    m->clear();
    for (const QString& n : names)
        item(m, n, CategoryFileOfHint(categoriesDir, n), icon("list-add"), onAdd);
    m->addSeparator();
    addAll(m, a, {"actCatAdd", "actCatAddToLastUsed"});
}

void FillRecentFolderMenu(QMenu* m, const QStringList& folders, const TItemHandler& onChoose)
{
    m->clear();
    for (const QString& f : folders)
        item(m, f, f, icon("folder"), onChoose);
    m->setEnabled(!m->isEmpty());
}

// The caption shows just the last folder name, so two entries may read alike; the hint carries the
// stored path that tells them apart.
void FillHistoryMenu(QMenu* m, const QStringList& history, const QString& current, const TItemHandler& onChoose)
{
    m->clear();
    const QString here = AddTrailingBackslash(current);
    for (const QString& f : history) {
        QAction* i = item(m, LastFolderName(AddTrailingBackslash(f)), f, icon("folder"), onChoose);
        i->setCheckable(true);
        // Both sides get a trailing separator before the comparison, so "/pics" matches "/pics/".
        // With no current folder nothing is ticked.
        i->setChecked(!here.isEmpty() && AddTrailingBackslash(f) == here);
    }
}

// Caption and hint are the same text, so the handler gets the entry whichever of the two it reads.
// Unlike the recent-folder menu, this one is not disabled when empty.
void FillDrivesMenu(QMenu* m, const QStringList& entries, const TItemHandler& onChoose)
{
    m->clear();
    for (const QString& e : entries)
        item(m, e, e, QIcon(), onChoose);
}

QToolButton* AddDropButton(QToolBar* bar, const QString& text, const QString& iconName, QMenu* menu)
{
    auto* b = new QToolButton(bar);
    b->setText(text);
    // The text is copied because remove changes the string in place; the tooltip would otherwise
    // show the mnemonic's ampersand.
    b->setToolTip(QString(text).remove(QLatin1Char('&')));
    b->setIcon(QIcon::fromTheme(iconName));
    // Taken once from the bar at this moment, so a later style change on the bar has to be passed
    // on to the button separately.
    b->setToolButtonStyle(bar->toolButtonStyle());
    bar->addWidget(b);
    // The menu is the receiver, so the connection ends if the menu is destroyed first. A null menu
    // leaves a button that does nothing when clicked.
    if (menu)
        QObject::connect(b, &QToolButton::clicked, menu, [menu] { menu->popup(QCursor::pos()); });
    return b;
}

QToolButton* FillTopToolbar(QToolBar* bar, const TActionLookup& a, const TBrowserDropMenus& m)
{
    addAll(bar, a, {"actFileRefresh", "-"});
    AddDropButton(bar, QStringLiteral("&Select"), QStringLiteral("edit-select-all"), m.Selection);
    AddDropButton(bar, QStringLiteral("Categories"), QStringLiteral("view-list-details"), m.Category);
    AddDropButton(bar, QStringLiteral("File"), QStringLiteral("folder-open"), m.FileOperations);
    AddDropButton(bar, QStringLiteral("&File Operations"), QStringLiteral("edit-copy"), m.FileOpDrop);
    AddDropButton(bar, QStringLiteral("Tools"), QStringLiteral("configure"), m.Tools);
    addAll(bar, a, {"-", "actViewFullscreen"});
    auto* stop = new QToolButton(bar);
    stop->setText(QStringLiteral("Stop"));
    stop->setToolTip(QStringLiteral("Stop"));
    stop->setIcon(QIcon::fromTheme(QStringLiteral("process-stop")));
    stop->setToolButtonStyle(bar->toolButtonStyle());
    // Disabled from the start; the button is returned so that the caller can connect it and enable
    // it while there is something to stop.
    stop->setEnabled(false);
    bar->addWidget(stop);
    addAll(bar, a, {"actFileOpenInExporer"});
    return stop;
}

TListStyleButtons FillListToolbar(QToolBar* bar, const TActionLookup& a, QMenu* category)
{
    TListStyleButtons out;
    out.Report = new QToolButton(bar);
    out.Report->setIcon(QIcon::fromTheme(QStringLiteral("view-list-details")));
    out.Report->setToolTip(QStringLiteral("Report"));
    out.Report->setCheckable(true);
    out.Report->setChecked(true);
    // Auto-exclusive buttons with the same parent form one group, so both style buttons must be
    // children of this bar for one to release the other. Report is the one checked at the start.
    out.Report->setAutoExclusive(true);
    out.Icons = new QToolButton(bar);
    out.Icons->setIcon(QIcon::fromTheme(QStringLiteral("view-list-icons")));
    out.Icons->setToolTip(QStringLiteral("Icons"));
    out.Icons->setCheckable(true);
    out.Icons->setAutoExclusive(true);
    bar->addWidget(out.Report);
    bar->addWidget(out.Icons);
    addAll(bar, a, {"-", "actSelectAll", "actSelectNone", "actSelectInvert", "actSelectFilename", "-"});
    AddDropButton(bar, QStringLiteral("Categories"), QStringLiteral("view-list-details"), category);
    addAll(bar, a, {"actCatAddToLastUsed", "-", "actEditCopyFilename", "actEditCopyPath", "-", "actSelectImages",
                    "actSelectDocuments", "actSelectNotImages"});
    return out;
}

void FillThumbToolbar(QToolBar* bar, const TActionLookup& a, QMenu* category)
{
    addAll(bar, a, {"actSelectAll", "actSelectNone", "actSelectInvert", "actSelectFilename", "-"});
    AddDropButton(bar, QStringLiteral("Categories"), QStringLiteral("view-list-details"), category);
    addAll(bar, a, {"actCatAddToLastUsed", "-", "actEditCopyFilename", "actEditCopyPath"});
}

// Besides the filename and path commands, this bar offers actEditCopy, which the list and
// thumbnail bars leave out.
void FillPreviewToolbar(QToolBar* bar, const TActionLookup& a, QMenu* category)
{
    AddDropButton(bar, QStringLiteral("Categories"), QStringLiteral("view-list-details"), category);
    addAll(bar, a, {"actCatAddToLastUsed", "-", "actEditCopyFilename", "actEditCopyPath", "actEditCopy"});
}
