// The tabular view's tool bar, drop-downs and context menu. The commands are the image list's
// own actions (one set per frame); this file only lays them out the way the table offers them
// and adds the few entries the table has beyond the visual list: the whole-list zip, the
// per-tab change watch switch and the last-category entry kept up to date.
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLayout>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include "foundation/uBigIni.h"
#include "foundation/uListFiles.h"
#include "foundation/uNativePath.h"
#include "foundation/uSettings.h"
#include "foundation/uTextUtils.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"
#include "uFrameIVList.h"

namespace {
// Menu entries are built from these: an action of the frame by name, or a separator.
const char* const kSeparator = "-";

// Searches the frame's whole child tree by object name, so the action must already exist and carry
// that name when a builder asks for it. A missing name stops a debug build at the assertion. Where
// assertions are compiled out the result is null, which addItems skips but the direct uses below
// dereference.
QAction* frameAction(QObject* frame, const char* name)
{
    QAction* a = frame->findChild<QAction*>(QString::fromLatin1(name));
    Q_ASSERT_X(a, "frameAction", name);
    return a;
}

void addItems(QMenu* menu, QObject* frame, std::initializer_list<const char*> names)
{
    // The entries are the frame's own action objects, not copies, so one action can sit in several
    // menus and a new text or enabled state shows in all of them. Separators are told by content
    // with qstrcmp, because equal string literals need not share one address.
    for (const char* n : names) {
        if (qstrcmp(n, kSeparator) == 0)
            menu->addSeparator();
        else if (QAction* a = frameAction(frame, n))
            menu->addAction(a);
    }
}
}

void TframeListTabular::buildToolBar()
{
    // The table's commands under the captions it shows them with.
    const struct {
        const char* name;
        const char* caption;
    } captions[] = {
        {"actFileViewTabular", "&Open with Visual Viewer"},
        {"actFileOpCopy", "&Copy To"},
        {"actFileOpMove", "&Move To"},
        {"actFileOpDelete", "&Delete"},
        {"actFileOpRename", "&Rename Files"},
        {"actFileOpZip", "&Zip Selected Files"},
        {"actContentAdd", "&Add"},
        {"actContentAddDirectory", "Add &Directory"},
        {"actContentDelete", "D&elete Selected"},
        {"actContentAddIVList", "&Import IVList"},
        {"actSelectBySearch", "Select - By Sea&rch"},
        {"actSelectionFindOnDrives", "&Find Missing On Drives"},
        {"actSelectionReplacePathPart", "&Replace Part of Path"},
        {"actEditCopyPath", "Copy as &Path to Clipboard"},
        {"actCatInsert", "&Insert From Category"},
        {"actViewFullScreen", "&Fullscreen"},
    };
    // The text is set on the shared action, so the tool bar and each menu holding it follow at
    // once, and it makes no difference that the menus are built later.
    for (const auto& c : captions)
        frameAction(this, c.name)->setText(QString::fromLatin1(c.caption));
    // Copy, move and delete of the listed files keep their usual keys here.
    frameAction(this, "actFileOpCopy")->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+C")));
    frameAction(this, "actFileOpMove")->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+M")));
    frameAction(this, "actFileOpDelete")->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+D")));
    // With this context the keys work while the focus is in the frame or one of its children.
    // Under Qt's default window context, two frames in one window offering the same keys would be
    // ambiguous, and Qt triggers neither action then.
    for (const char* n : {"actFileOpCopy", "actFileOpMove", "actFileOpDelete"})
        frameAction(this, n)->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Ctrl+T toggles the tag of the selected rows.
    frameAction(this, "actTagFiles")->setShortcut(QKeySequence());
    // actTagFiles gives up its key just before this, so the two actions cannot both claim Ctrl+T.
    QAction* toggle = frameAction(this, "actTagToggle");
    toggle->setShortcut(QKeySequence(QStringLiteral("Ctrl+T")));
    toggle->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    // Commands the table has beyond the visual list.
    auto* zipList = new QAction(QIcon::fromTheme(QStringLiteral("package-x-generic")), QStringLiteral("Create &Zip of List"), this);
    // The object name is what addItems looks up when popFile and the context menu ask for
    // "actFileZip", so this action has to be created and named before either menu is built.
    zipList->setObjectName(QStringLiteral("actFileZip"));
    connect(zipList, &QAction::triggered, this, [this] { actFileOpZipExecute(); });
    addAction(zipList);
    actSettingsMonitorChanges = new QAction(QStringLiteral("Monitor File &Changes"), this);
    actSettingsMonitorChanges->setObjectName(QStringLiteral("actSettingsMonitorChanges"));
    actSettingsMonitorChanges->setCheckable(true);
    // The program option gives the starting state, read once as the tool bar is built. Toggling
    // the action here does not write the option back.
    actSettingsMonitorChanges->setChecked(services().ProgramOptions().IVList_MonitorChanges);
    addAction(actSettingsMonitorChanges);
    // A second pointer to the same action, so a check made through either one is seen through
    // both.
    m_monitorChanges = actSettingsMonitorChanges;
    actCatAddToLastUsed = new QAction(QIcon::fromTheme(QStringLiteral("tag")), QStringLiteral("Add to Last Used Category"), this);
    actCatAddToLastUsed->setObjectName(QStringLiteral("actCatAddToLastUsed"));
    // Stays disabled until UpdateLastCategoryAction has found an existing category file, on a
    // timer tick or when the context menu opens.
    actCatAddToLastUsed->setEnabled(false);
    connect(actCatAddToLastUsed, &QAction::triggered, this, [this] { actCatAddToLastUsedExecute(); });
    addAction(actCatAddToLastUsed);
    // Each tick rechecks the last category, because its file can appear or vanish while the tab is
    // open. A tick that falls in a busy period is dropped, and the next idle one catches up. The
    // timer must exist before this method runs.
    connect(tmrUpdate, &QTimer::timeout, this, [this] {
        if (!services().Busy())
            UpdateLastCategoryAction();
    });

    popFile = new QMenu(this);
    popFile->setObjectName(QStringLiteral("popFile"));
    addItems(popFile, this,
             {"actFileNew", kSeparator, "actFileOpen", kSeparator, "actFileSave", "actFileSaveAs", kSeparator,
              "actFileRefresh", kSeparator, "actFileViewTabular", kSeparator, "actFileZip"});
    popAdd = new QMenu(this);
    popAdd->setObjectName(QStringLiteral("popAdd"));
    addItems(popAdd, this,
             {"actContentAdd", "actContentAddDirectory", kSeparator, "actContentAddIVList", kSeparator, "actContentDelete"});
    popCopyTo = new QMenu(this);
    popCopyTo->setObjectName(QStringLiteral("popCopyTo"));
    // popCopyTo and popMoveTo start out empty and are filled each time they are about to open, so
    // they show the folder list as it stands at that moment.
    connect(popCopyTo, &QMenu::aboutToShow, this, &TframeListTabular::popCopyToPopup);
    popMoveTo = new QMenu(this);
    popMoveTo->setObjectName(QStringLiteral("popMoveTo"));
    connect(popMoveTo, &QMenu::aboutToShow, this, &TframeListTabular::popMoveToPopup);
    popSelect = new QMenu(this);
    popSelect->setObjectName(QStringLiteral("popSelect"));
    addItems(popSelect, this,
             {"actSelectAll", "actSelectNone", kSeparator, "actSelectInvert", kSeparator, "actSelectBySearch",
              "actSelectByMissing", kSeparator, "actSelectionFindOnDrives", "actSelectionReplacePathPart", kSeparator,
              "actSelectionCropTo"});
    popSettings = new QMenu(this);
    popSettings->setObjectName(QStringLiteral("popSettings"));
    popSettings->addAction(actSettingsMonitorChanges);

    auto* tb = new QToolBar(this);
    tb->setObjectName(QStringLiteral("tbImageViewer"));
    tb->setIconSize(QSize(22, 22));
    tb->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The tool bar makes its own button for an action, and widgetForAction fetches it. The hint
    // goes on that button, not on the action, so menus sharing the action are unaffected. An empty
    // hint leaves the tooltip Qt derives from the action.
    auto button = [tb](QAction* a, const QString& hint) {
        tb->addAction(a);
        if (auto* b = qobject_cast<QToolButton*>(tb->widgetForAction(a)); b && !hint.isEmpty())
            b->setToolTip(hint);
    };
    auto dropper = [this, tb](const char* name, const QString& caption, const QString& hint, const QString& icon,
                              QMenu* menu) {
        // An empty caption gives an icon-only button, any other puts the text beside the icon.
        // addWidget hands the button over to the tool bar, while setMenu takes no ownership, so
        // the menu stays a child of the frame and outlives the bar.
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setToolTip(hint);
        b->setIcon(QIcon::fromTheme(icon));
        b->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        // A click anywhere on the button opens the menu at once, and that emits the aboutToShow
        // signal which the copy and move menus rely on for their filling.
        b->setPopupMode(QToolButton::InstantPopup);
        b->setMenu(menu);
        tb->addWidget(b);
        return b;
    };
    button(frameAction(this, "actFileViewTabular"), QString());
    dropper("btnFile", QString(), QStringLiteral("IVList File Menu"), QStringLiteral("document-open"), popFile);
    tb->addSeparator();
    dropper("btnAdd", QString(), QStringLiteral("Manage IVList Content"), QStringLiteral("list-add"), popAdd);
    tb->addSeparator();
    dropper("btnCopyTo", QStringLiteral("&Copy To"), QStringLiteral("Copy Operations"), QStringLiteral("edit-copy"), popCopyTo);
    dropper("btnMoveTo", QStringLiteral("&Move To"), QStringLiteral("Move Operations"), QStringLiteral("go-jump"), popMoveTo);
    button(frameAction(this, "actFileOpDelete"), QStringLiteral("Delete File"));
    tb->addSeparator();
    button(frameAction(this, "actFileOpRename"), QString());
    tb->addSeparator();
    button(frameAction(this, "actFileOpZip"), QString());
    button(frameAction(this, "actSelectionFindOnDrives"), QString());
    button(frameAction(this, "actSelectionReplacePathPart"), QString());
    tb->addSeparator();
    dropper("btnSelectDropper", QStringLiteral("Selection Menu"), QStringLiteral("Click for Select Menu"),
            QStringLiteral("edit-select-all"), popSelect);
    tb->addSeparator();
    auto* btnToggleTag_Main = new QToolButton(this);
    btnToggleTag_Main->setObjectName(QStringLiteral("btnToggleTag_Main"));
    btnToggleTag_Main->setText(QStringLiteral("&Toggle Tag"));
    btnToggleTag_Main->setToolTip(QStringLiteral("Toggle Tag for Selected Files"));
    btnToggleTag_Main->setIcon(QIcon::fromTheme(QStringLiteral("tag")));
    btnToggleTag_Main->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // This button calls the toggle directly instead of holding actTagToggle, so it keeps its own
    // caption and hint and does not follow the action's enabled state.
    connect(btnToggleTag_Main, &QToolButton::clicked, this, [this] { actTagToggleExecute(); });
    tb->addWidget(btnToggleTag_Main);
    tb->addSeparator();
    button(frameAction(this, "actFileRefresh"), QString());
    tb->addSeparator();
    button(frameAction(this, "actViewFullScreen"), QString());
    tb->addSeparator();
    dropper("btnSettingsDropper", QString(), QStringLiteral("Click for Settings Drop Down Menu"),
            QStringLiteral("configure"), popSettings);

    // The visual list's tool bar and its drop-downs give way to this one; the actions stay
    // (they belong to the frame).
    QToolBar* old = tbIVList;
    // The old drop-downs are collected while their buttons still exist, since deleting the bar
    // would not delete menus that belong to the frame. Menus with another parent are left to their
    // owner. The new menus cannot get in here, as they hang on buttons of the new bar.
    QList<QMenu*> oldMenus;
    for (QToolButton* b : old->findChildren<QToolButton*>())
        if (b->menu() && b->menu()->parent() == this)
            oldMenus << b->menu();
    // The new bar takes over the old one's place in the layout. The old bar is merely taken out of
    // the layout by this and remains a child of the frame until it is deleted below.
    delete layout()->replaceWidget(old, tb);  // the layout item of the old bar is ours to free
    tbIVList = tb;
    // The pointer is cleared so that nothing can use the deleted menu before
    // buildTabularContextMenu sets a new one. Deleting it leaves the frame's actions alive,
    // because a menu does not own actions that have another parent.
    delete popContext;
    popContext = nullptr;
    delete old;
    qDeleteAll(oldMenus);
    QPalette normal = QApplication::palette();
    // Marks every palette entry as set explicitly. Without this, Qt would treat the application
    // colours as unset defaults and let the parent's palette show through in the tool bar.
    normal.setResolveMask(~QPalette::ResolveMask(0));
    tb->setPalette(normal);
    // Makes the bar paint its background from that palette instead of letting the parent's show
    // through.
    tb->setAutoFillBackground(true);

    // The footer's tag button, beside the status panels.
    if (auto* footer = findChild<QWidget*>(QStringLiteral("pnlBrowser_Footer")))
        if (auto* fl = qobject_cast<QHBoxLayout*>(footer->layout())) {
            // Added when the footer exists and has a horizontal layout; otherwise the frame simply
            // goes without this button. Index 0 puts it ahead of the items already in that layout.
            auto* btnToggleTags = new QToolButton(footer);
            btnToggleTags->setObjectName(QStringLiteral("btnToggleTags"));
            btnToggleTags->setToolTip(QStringLiteral("Toggle Tag for selected files"));
            btnToggleTags->setIcon(QIcon::fromTheme(QStringLiteral("tag")));
            btnToggleTags->setText(QStringLiteral("Tag"));
            connect(btnToggleTags, &QToolButton::clicked, this, [this] { actTagToggleExecute(); });
            fl->insertWidget(0, btnToggleTags);
        }
}

void TframeListTabular::buildTabularContextMenu()
{
    // Must run after buildToolBar, which deletes the former context menu and creates actFileZip
    // and actCatAddToLastUsed. The pointer is overwritten here without freeing an earlier menu, so
    // a second call needs the same preparation.
    popContext = new QMenu(this);
    popContext->setObjectName(QStringLiteral("popContext"));
    popContext->addAction(frameAction(this, "actFileViewTabular"));
    popContext->addSeparator();
    QMenu* file = popContext->addMenu(QStringLiteral("&File"));
    addItems(file, this,
             {"actFileNew", "actFileOpen", kSeparator, "actFileSave", kSeparator, "actFileSaveAs", kSeparator, "actFileZip"});
    QMenu* ops = popContext->addMenu(QStringLiteral("File &Operations"));
    // Both folder submenus are created empty; popContextPopup fills them when the context menu is
    // about to show, which is before the user can reach them.
    mnuCopyToContext = ops->addMenu(QStringLiteral("&Copy To..."));
    mnuCopyToContext->setObjectName(QStringLiteral("mnuCopyToContext"));
    mnuMoveToContext = ops->addMenu(QStringLiteral("&Move To..."));
    mnuMoveToContext->setObjectName(QStringLiteral("mnuMoveToContext"));
    addItems(ops, this,
             {kSeparator, "actFileOpDelete", kSeparator, "actFileOpRename", kSeparator, "actFileOpZip", kSeparator,
              "actSelectionFindOnDrives", "actSelectionReplacePathPart"});
    popContext->addSeparator();
    QMenu* edit = popContext->addMenu(QStringLiteral("&Edit"));
    addItems(edit, this, {"actEditCopyFiles", "actEditCopyFilename", kSeparator, "actEditCopyPath"});
    popContext->addSeparator();
    popContext->addAction(frameAction(this, "actTagToggle"));
    popContext->addSeparator();
    popContext->addAction(frameAction(this, "actCatInsert"));
    popContext->addSeparator();
    popContext->addAction(actCatAddToLastUsed);
    // The recent categories: file the selection into one (it becomes the last used one) or
    // take it out of one.
    QMenu* recent = popContext->addMenu(QStringLiteral("Add to &Recent Category"));
    recent->setObjectName(QStringLiteral("popRecentCat"));
    QMenu* remove = popContext->addMenu(QStringLiteral("Remo&ve from Category"));
    remove->setObjectName(QStringLiteral("popRemoveCat"));
    // Both submenus are rebuilt at each opening. The captured pointers stay valid because the
    // submenus are children of popContext, which sends the signal. Each entry's handler holds its
    // own copy of the category string, since the list itself is gone once the loop ends.
    connect(popContext, &QMenu::aboutToShow, this, [this, recent, remove] {
        recent->clear();
        remove->clear();
        for (const QString& c : RecentCategories()) {
            const QString name = CategoryNameOfFile(c);
            recent->addAction(QIcon::fromTheme(QStringLiteral("tag")), name, this, [this, c] { AddSelectionToCategory(c); })
                ->setToolTip(c);
            remove->addAction(QIcon::fromTheme(QStringLiteral("tag")), name, this, [this, c] {
                      RemoveSelectionFromCategory(c);
                  })->setToolTip(c);
        }
        // With no recent categories the submenus are greyed out instead of opening empty. Testing
        // at each opening also enables them again once there is an entry.
        recent->setEnabled(!recent->isEmpty());
        remove->setEnabled(!remove->isEmpty());
    });
    popContext->addSeparator();
    QMenu* content = popContext->addMenu(QStringLiteral("&Content Management"));
    addItems(content, this,
             {"actContentAdd", "actContentAddDirectory", kSeparator, "actContentDelete", kSeparator, "actContentAddIVList"});
    popContext->addSeparator();
    QMenu* selection = popContext->addMenu(QStringLiteral("Selection"));
    addItems(selection, this,
             {"actSelectAll", "actSelectNone", kSeparator, "actSelectInvert", kSeparator, "actSelectBySearch",
              "actSelectByMissing", kSeparator, "actSelectionFindOnDrives", "actSelectionReplacePathPart"});
    // A second handler on the same signal. It fills the folder submenus and the last-category
    // entry, which the handler above does not touch, so their order does not matter.
    connect(popContext, &QMenu::aboutToShow, this, &TframeListTabular::popContextPopup);
}

void TframeListTabular::fillFolderMenu(QMenu* menu, QAction* command, int separators, bool move)
{
    // clear() deletes the folder entries of the previous filling, as the menu owns them. The
    // command belongs to the frame, so it survives and can be added again as the first entry.
    menu->clear();
    menu->addAction(command);
    // QMenu by default draws neighbouring separators as one and hides those at the end, so a count
    // of 2 looks like 1, and an empty folder list leaves just the command.
    for (int i = 0; i < separators; ++i)
        menu->addSeparator();
    QStringList folders;
    MainSettings().ReadNumberedList(QStringLiteral("Folders"), folders);
    const QIcon icon = QIcon::fromTheme(move ? QStringLiteral("go-jump") : QStringLiteral("folder"));
    for (const QString& d : folders) {
        // The label is shortened with a limit of 25, but the handler keeps the full path and the
        // move flag by value, so the selection goes to the real folder whatever the label shows.
        QAction* a = menu->addAction(icon, ShortenPath(d, 25), this, [this, d, move] { SendSelectionTo(d, move); });
        a->setToolTip(d);
        a->setStatusTip(d);
    }
    // QMenu does not show the tooltips of its entries unless told to, and here they carry the full
    // path behind a shortened label.
    menu->setToolTipsVisible(true);
}

void TframeListTabular::popCopyToPopup() { fillFolderMenu(popCopyTo, frameAction(this, "actFileOpCopy"), 1, false); }

void TframeListTabular::popMoveToPopup() { fillFolderMenu(popMoveTo, frameAction(this, "actFileOpMove"), 1, true); }

void TframeListTabular::popContextPopup()
{
    // The same filling as for the tool bar's menus, done for both submenus in one go. The last
    // argument picks copy or move, for the icon as well as for the transfer itself.
    fillFolderMenu(mnuCopyToContext, frameAction(this, "actFileOpCopy"), 2, false);
    fillFolderMenu(mnuMoveToContext, frameAction(this, "actFileOpMove"), 2, true);
    // Refreshed here too, without the timer's busy check, so the entry is up to date whenever the
    // menu opens.
    UpdateLastCategoryAction();
}

void TframeListTabular::UpdateLastCategoryAction()
{
    // The category file resolved as the add command resolves it.
    const QString last = LastCategory.trimmed();
    const ListFileResult f = CategoryFileName(CategoryNameOfFile(last), services().ProgramOptions().Dirs.CategoriesDir);
    // All three must hold: a category is remembered, its name resolves to a file name, and that
    // file exists. If LastCategory holds just blanks, trimming leaves it empty, the entry reads
    // "Add to Last [Empty]" and is disabled, whatever the resolving returned.
    const bool there = !last.isEmpty() && f.Ok() && PathIsFile(f.FileName);
    actCatAddToLastUsed->setText(QStringLiteral("Add to &Last [") + (there ? CategoryNameOfFile(last) : QStringLiteral("Empty"))
                                 + QLatin1Char(']'));
    actCatAddToLastUsed->setEnabled(there);
}
