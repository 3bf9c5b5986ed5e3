/*
 * Checks the folder panel, the helpers around its lists, and the browser's menus and toolbars.
 * Actions owns a set of commands and hands out a lookup by name, which the panel and the menu
 * fillers use to find what they show. Menus are compared as lists of texts, so order and
 * separators count as much as the items. Double-clicks are imitated by emitting the list's signal,
 * and results are read from signal spies or from callbacks that the test passes in.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include "TestUtil.h"
#include "browse/uBrowserMenus.h"
#include "browse/uFolderPanel.h"
#include "foundation/uBigIni.h"

using TestUtil::freshDir;

namespace {

// Item texts of a menu in order: "-" for a separator, "name >" for a submenu.
QStringList texts(const QMenu* m)
{
    QStringList out;
    // The separator test comes first, since a separator has no text of its own to show.
    for (QAction* a : m->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->menu() ? a->text() + " >" : a->text());
    return out;
}

// Looks only at direct children and compares the whole text, so the title has to include its "&"
// marks. Returns null when no submenu matches.
QMenu* submenu(const QMenu* m, const QString& title)
{
    for (QAction* a : m->actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    return nullptr;
}

struct Actions {
    QWidget owner;
    QHash<QString, QAction*> own = CreateBrowserActions(&owner);
    QHash<QString, QAction*> main;  // stand-ins for the main window's category commands
    Actions()
    {
        // Dropping the first three letters turns actCatAdd into the text CatAdd, which is how
        // these commands can be told apart in the expected menus.
        for (const char* n : {"actCatAdd", "actCatAddToLastMulti", "actCatAddToLastUsed", "actCatDeleteFromMulti",
                              "actToolsCategoryManager"})
            main.insert(n, new QAction(QString(n).mid(3), &owner));
    }
    TActionLookup lookup() const
    {
        // The browser's own commands win over the main window's, and an unknown name gives null.
        // The function captures this, so it must not be used after the Actions object is gone.
        return [this](const QString& n) { return own.value(n, main.value(n, nullptr)); };
    }
};

} // namespace

TEST(FolderPanel, DriveEntriesKeepDashesInMountPoints)
{
    // The description is cut off at a dash with spaces around it, so the dash in my-disk stays.
    // Outer blanks go, a closing "/" is added where it is missing, "/" itself is not doubled, and
    // an empty entry stays empty.
    const struct {
        const char* entry;
        const char* drive;
    } cases[] = {
        {"/ - Fixed Drive", "/"},
        {"/media/me/my-disk - Floppy Drive", "/media/me/my-disk/"},
        {"/mnt/net-share - Network Drive", "/mnt/net-share/"},
        {"  /run/cd  - CD-ROM Drive", "/run/cd/"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DriveOfEntry(c.entry), QString(c.drive)) << c.entry;
}

TEST(FolderPanel, SpecialFoldersAndScreenShotsCreated)
{
    EXPECT_EQ(SpecialFolderCaptions(), (QStringList{"My Documents", "My Pictures", "Screen Shots", "Desktop"}));
    // The index follows the captions above, so 1 is My Pictures. The path already ends in "/",
    // which is why "Screenshots" can be appended directly.
    const QString pictures = SpecialFolderPath(1);
    ASSERT_FALSE(pictures.isEmpty());
    // Removed first, so that the folder found below can only have been made by the call for index
    // 2.
    QDir(pictures + "Screenshots").removeRecursively();
    const QString shots = SpecialFolderPath(2);
    EXPECT_EQ(shots, pictures + "Screenshots/");
    EXPECT_TRUE(QFileInfo(shots).isDir());
    // One past the last caption: an index out of range gives an empty path.
    EXPECT_TRUE(SpecialFolderPath(4).isEmpty());

    Actions a;
    TFolderPanel panel(a.lookup());
    QSignalSpy chosen(&panel, &TFolderPanel::folderChosen);
    // The signal below passes the current item, so the row must be selected first; otherwise the
    // item could be null.
    panel.lvSpecial->setCurrentRow(2);
    emit panel.lvSpecial->itemDoubleClicked(panel.lvSpecial->currentItem());
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].toString(), shots);
}

TEST(FolderPanel, TreeFollowsFolderAndParentAndRecentList)
{
    const QString dir = freshDir("tree");
    QDir().mkpath(dir + "/child");
    Actions a;
    TFolderPanel panel(a.lookup());
    QString warned;
    // Takes the panel's warnings into a string instead of a message box that would wait for a
    // user.
    panel.Warn = [&](const QString&, const QString& t) { warned = t; };
    panel.SyncFolderControls(dir + "/child/");
    EXPECT_EQ(panel.TreePath(), dir + "/child/");
    EXPECT_TRUE(panel.GoParent());
    EXPECT_EQ(panel.TreePath(), dir + "/");

    // Created only now, so the moves of the tree above are not counted among the chosen folders.
    QSignalSpy chosen(&panel, &TFolderPanel::folderChosen);
    // Given unsorted and with one closing "/" missing, so both the sorting and the completing of
    // paths are seen in the list.
    panel.LoadFolderList({dir + "/child", "/b/"});
    ASSERT_EQ(panel.lvBookmarks->count(), 2);
    EXPECT_EQ(panel.lvBookmarks->item(0)->text(), "/b/");  // sorted, trailing "/"
    panel.lvBookmarks->setCurrentRow(1);
    emit panel.lvBookmarks->itemDoubleClicked(panel.lvBookmarks->currentItem());
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].toString(), dir + "/child/");
    // The tree stood at the parent before, so the double-click has moved it as well as announcing
    // the folder.
    EXPECT_EQ(panel.TreePath(), dir + "/child/");

    // A folder that does not exist is refused through the return value.
    EXPECT_FALSE(panel.SetRoot(dir + "/missing"));
}

TEST(FolderPanel, FolderListRemovalIgnoresCase)
{
    const QString ini = freshDir() + "/Tamrindo.cfg";
    {
        // The inner block ends before the removal starts, so this object cannot interfere with the
        // changed file.
        TBigIniFile f(ini);
        f.WriteNumberedList("Folders", {"/Pics/A/", "/pics/b/", "/keep/"});
        ASSERT_TRUE(f.UpdateFile());
    }
    // "/pics/a/" removes the stored "/Pics/A/" and "/PICS/B/" removes "/pics/b/". A path that is
    // not listed is passed over and does not make the call fail.
    EXPECT_TRUE(RemoveFromFolderList(ini, {"/pics/a/", "/PICS/B/", "/not/listed/"}));
    QStringList list;
    // Read through a new object, so the check sees what was really saved.
    TBigIniFile(ini).ReadNumberedList("Folders", list);
    EXPECT_EQ(list, QStringList{"/keep/"});
}

TEST(FolderPanel, OpenInFileManagerGoesThroughTheOpener)
{
    QStringList opened;
    // Records the request in place of starting a real file manager; returning true reports success
    // to the caller.
    SetFileManagerOpener([&](const QString& f) {
        opened << f;
        return true;
    });
    // Blanks and shell characters must arrive as part of one unchanged path, not be split or
    // interpreted on the way.
    EXPECT_TRUE(OpenInFileManager("/some folder; rm -rf x/"));
    // The opener is kept beyond this test and refers to a local list, so it has to be taken out
    // before that list goes away.
    SetFileManagerOpener({});
    EXPECT_EQ(opened, QStringList{"/some folder; rm -rf x/"});
}

TEST(BrowserMenus, FixedMenusInTheirOrder)
{
    Actions a;
    QMenu sel, fileOps, drop, tools, ctx, cat;
    FillSelectionMenu(&sel, a.lookup());
    EXPECT_EQ(texts(&sel), (QStringList{"Select - &All", "Select - &None", "-", "Select - &Invert", "-",
                                        "Select - By &Filename", "Select - &Images", "Select - &Not Images", "-",
                                        "Select - &Documents"}));
    FillFileOperationsMenu(&fileOps, a.lookup());
    EXPECT_EQ(texts(&fileOps), (QStringList{"&Open Directory", "-", "&Zip File(s)", "-", "Open File in Image&Viewer",
                                            "Open File(s) in ImageVi&ewer", "-", "Open in &Explorer"}));
    FillFileOpDropMenu(&drop, a.lookup());
    EXPECT_EQ(texts(&drop), (QStringList{"&Copy File(s) To...", "&Move File(s) To...", "-", "Delete File(s)", "-",
                                         "Rename File(s) With Mask", "-", "&Zip File(s)"}));
    FillToolsMenu(&tools, a.lookup());
    EXPECT_EQ(texts(&tools), (QStringList{"&Reload", "-", "Folder &Manager", "Category Mana&ger"}));
    FillBrowserContextMenu(&ctx, a.lookup());
    EXPECT_EQ(texts(&ctx), (QStringList{"&Parent Directory", "-", "&Open Directory", "-",
                                        "&Open Containing In Explorer", "-", "Add to Folders &List",
                                        "Delete from Folders L&ist"}));
    const TCategoryMenus cm = FillCatMenu(&cat, a.lookup());
    EXPECT_EQ(texts(&cat), (QStringList{"CatAdd >", "CatAddToLastMulti", "CatAddToLastUsed", "-",
                                        "&Delete from Category >", "CatDeleteFromMulti", "-",
                                        "&Manage Categories >", "-", "ToolsCategoryManager"}));

    // Category submenus are filled at each popup and enabled only with items.
    QStringList added;
    FillCategorySubmenus(cm, {"Cats", "Dogs"}, "/cat", [&](const QString& c, const QString& h) { added << c << h; },
                         {}, {});
    EXPECT_TRUE(cm.Add->isEnabled());
    // Item 1 is Dogs; its handler gets the name and the list file, made of the folder, the name
    // and the ending .ivList.
    cm.Add->actions()[1]->trigger();
    EXPECT_EQ(added, (QStringList{"Dogs", "/cat/Dogs.ivList"}));
    // Filling again with no categories must also disable the submenus, not just leave them empty.
    FillCategorySubmenus(cm, {}, "/cat", {}, {}, {});
    EXPECT_FALSE(cm.Delete->isEnabled());
}

TEST(BrowserMenus, ContextMenuAndPopupMenus)
{
    Actions a;
    QMenu ctx;
    const TContextMenus cm = FillContextMenu(&ctx, a.lookup());
    EXPECT_EQ(texts(&ctx), (QStringList{"&File >", "&File Operations >", "-", "Open in Image&Viewer", "-", "&Copy >",
                                        "-", "Toggle &Tag", "Send &To >", "-", "&Select >", "-", "&Tools >", "-",
                                        "&Settings >"}));
    EXPECT_EQ(texts(submenu(&ctx, "Send &To")),
              (QStringList{"&Folder (Select - Copy To)", "Send To - Folder (&Move)", "-", "Folder - &Copy >",
                           "Folder - &Move >"}));
    EXPECT_EQ(texts(submenu(&ctx, "&Copy")), (QStringList{"Copy &Image to Clipboard", "Copy &File to Clipboard", "-",
                                                          "Copy &Filename(s) to Clipboard", "Copy as &Path"}));
    // The context menu's viewer item opens every selected row.
    QSignalSpy all(a.own["mnuViewAll"], &QAction::triggered);
    // Separators count as actions too, so index 3 is the viewer item that follows the first
    // separator.
    ctx.actions()[3]->trigger();
    EXPECT_EQ(all.size(), 1);

    // A recent-folder submenu starts disabled and becomes usable once it has been given items.
    EXPECT_FALSE(cm.FolderCopy->isEnabled());
    QString chosen;
    FillRecentFolderMenu(cm.FolderCopy, {"/a/", "/b/"}, [&](const QString&, const QString& h) { chosen = h; });
    EXPECT_TRUE(cm.FolderCopy->isEnabled());
    cm.FolderCopy->actions()[1]->trigger();
    EXPECT_EQ(chosen, "/b/");

    QMenu history;
    // The items show just the last part of each path and keep the given order, B before A. The
    // current folder is ticked although it is passed without the closing "/" that the entry has.
    FillHistoryMenu(&history, {"/p/B/", "/p/A/"}, "/p/B", {});
    EXPECT_EQ(texts(&history), (QStringList{"B", "A"}));
    EXPECT_TRUE(history.actions()[0]->isChecked());
    EXPECT_FALSE(history.actions()[1]->isChecked());
}

TEST(BrowserMenus, ToolbarsHoldTheirItems)
{
    Actions a;
    QToolBar top, thumbs;
    TBrowserDropMenus drops;
    QToolButton* stop = FillTopToolbar(&top, a.lookup(), drops);
    // The stop button is handed back to the caller, who can enable it when there is something to
    // stop.
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_EQ(top.actions().first(), a.own["actFileRefresh"]);
    EXPECT_TRUE(top.actions().contains(a.own["actViewFullscreen"]));
    EXPECT_EQ(top.actions().last(), a.own["actFileOpenInExporer"]);
    FillThumbToolbar(&thumbs, a.lookup(), nullptr);
    EXPECT_EQ(thumbs.actions().last(), a.own["actEditCopyPath"]);
    // This command is not one of the browser's own, so it shows that the toolbar also reaches the
    // main window's commands through the lookup.
    EXPECT_TRUE(thumbs.actions().contains(a.main["actCatAddToLastUsed"]));
}
