// The browser tab with its file commands, folder panel, toolbars and menus wired in: every
// command here goes through the frame, on a real folder, with the trash in the test's data
// folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QMenu>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include "foundation/uWaitUntil.h"
#include "BrowseFixtures.h"
#include "DialogDriver.h"
#include "TestServices.h"
#include "NoFileOverride.h"
#include "TestUtil.h"
#include "WiredBrowser.h"
#include "browse/uBrowserFileOps.h"
#include "browse/uBrowserModel.h"
#include "browse/uFolderPanel.h"
#include "browse/uFrameImageBrowser.h"
#include "browse/uFrameThumbNail.h"
#include "foundation/uBigIni.h"
#include "foundation/ufrmDLGSearchBy.h"
#include "foundation/uHost.h"
#include "foundation/uListFiles.h"
#include "shell/uOptions.h"
#include "shell/uCommandRouting.h"
#include "shell/uPageKinds.h"

using namespace TestUtil;
using namespace BrowseFixtures;

namespace {

// The image files of a folder, by name (the folder's own directory file left out).
QStringList images(const QString& dir) { return QDir(dir).entryList({"*.jpg"}, QDir::Files, QDir::Name); }

QString trashed(const QString& name)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files/" + name;
}

// Item texts of a menu in order: "-" for a separator, "name >" for a submenu.
QStringList texts(const QMenu* m)
{
    QStringList out;
    for (QAction* a : m->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->menu() ? a->text() + " >" : a->text());
    return out;
}

// Texts of a toolbar's items: actions by caption, drop-down buttons by their text.
QStringList barTexts(const QToolBar* bar)
{
    QStringList out;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator())
            continue;
        if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a)); b && !b->defaultAction())
            out << (b->text().isEmpty() ? b->toolTip() : b->text());
        else
            out << a->text();
    }
    return out;
}

class BrowserCommandsFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        f = WiredBrowser::open(
            [this](const QString& q) {
                Questions << q;
                return Answers.isEmpty() ? 7 : Answers.takeFirst();
            },
            Messages, Target);
    }
    void TearDown() override
    {
        f->CloseBrowser();
        f.reset();
    }
    // A folder of images named by the given stems (".jpg" added).
    static QString folderWith(const QStringList& stems)
    {
        const QString dir = freshDir(QStringLiteral("wired")) + QLatin1Char('/');
        int i = 0;
        for (const QString& s : stems)
            writeImage(dir + s + QStringLiteral(".jpg"), colourOf(i++), 64, 48);
        return dir;
    }
    void selectRows(std::initializer_list<int> rows)
    {
        f->Selection->clearSelection();
        for (int r : rows)
            f->Selection->select(f->Model->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QStringList names() const
    {
        QStringList out;
        for (const QString& p : f->Files)
            out << QFileInfo(p).fileName();
        return out;
    }
    // Runs a command to its end: a file command's job runs on a thread of its own.
    void run(const char* action)
    {
        f->Commands->Action(QString::fromLatin1(action))->trigger();
        ASSERT_TRUE(WaitUntil([this] { return !f->Commands->JobRunning(); }, 60000));
    }

    std::unique_ptr<TframeImageBrowser> f;
    QStringList Questions, Messages;
    QList<int> Answers;
    QString Target;
};

} // namespace

TEST_F(BrowserCommandsFrame, DeleteTrashesExactlyTheSelectedRowsAndAClosedQuestionNothing)
{
    const QString dir = folderWith({"del-a", "del-b", "del-c", "del-d"});
    f->LoadDirectory(dir);
    f->btnView_ListClick();
    selectRows({1, 3});
    Answers = {6};
    run("actFileDelete");
    EXPECT_EQ(Questions, QStringList{"Are you sure?"});
    EXPECT_TRUE(QFileInfo::exists(trashed("del-b.jpg")));
    EXPECT_TRUE(QFileInfo::exists(trashed("del-d.jpg")));
    EXPECT_FALSE(QFileInfo::exists(trashed("del-a.jpg")));
    EXPECT_FALSE(QFileInfo::exists(trashed("del-c.jpg")));
    EXPECT_EQ(images(dir), (QStringList{"del-a.jpg", "del-c.jpg"}));
    // The rows and the entry list follow, and one entry is current again.
    EXPECT_EQ(names(), (QStringList{"del-a.jpg", "del-c.jpg"}));
    EXPECT_EQ(f->Model->rowCount(), 2);
    EXPECT_GE(f->CurrentIndex, 0);

    // The question closed without an answer: nothing goes.
    selectRows({0, 1});
    Answers = {0};
    run("actFileDelete");
    EXPECT_EQ(images(dir), (QStringList{"del-a.jpg", "del-c.jpg"}));
    EXPECT_EQ(f->Model->rowCount(), 2);

    // In the single-image view the selection is the entry shown; deleting the last two
    // leaves the tab empty with its message.
    f->btnView_ImageClick();
    f->actNavLastExecute();
    Answers = {6};
    run("actFileDelete");
    EXPECT_TRUE(QFileInfo::exists(dir + "del-a.jpg"));
    EXPECT_FALSE(QFileInfo::exists(dir + "del-c.jpg"));
    EXPECT_EQ(f->GetCurrentItem(), dir + "del-a.jpg");
    Answers = {6};
    run("actFileDelete");
    EXPECT_TRUE(f->Files.isEmpty());
    EXPECT_EQ(f->CurrentIndex, -1);
    EXPECT_TRUE(f->PreviewBitmap.isNull());
    EXPECT_EQ(Messages.last(), "There are no more images left in this directory!");
}

TEST_F(BrowserCommandsFrame, CopyIntoTheSameFolderKeepsTheSourceAndMoveTakesTheSelectedTiles)
{
    const QString dir = folderWith({"cp-a", "cp-b", "cp-c"});
    const QByteArray before = readFile(dir + "cp-b.jpg");
    f->LoadDirectory(dir);
    f->btnView_ListClick();
    selectRows({1});
    Target = dir;
    Answers = {6, 6};  // sure, and overwrite
    run("actFileCopyTo");
    EXPECT_EQ(readFile(dir + "cp-b.jpg"), before);
    EXPECT_FALSE(QFileInfo::exists(trashed("cp-b.jpg")));
    EXPECT_EQ(images(dir).size(), 3);

    // Move the two tiles selected on the thumbnail page elsewhere.
    const QString other = freshDir(QStringLiteral("moved")) + QLatin1Char('/');
    f->btnView_ThumbsClick();
    selectRows({0, 2});
    ASSERT_EQ(f->GetSelectedFiles(), (QStringList{dir + "cp-a.jpg", dir + "cp-c.jpg"}));
    Target = other;
    Answers = {6, 7};
    run("actFileMoveTo");
    EXPECT_EQ(images(other), (QStringList{"cp-a.jpg", "cp-c.jpg"}));
    EXPECT_EQ(images(dir), QStringList{"cp-b.jpg"});
    EXPECT_EQ(names(), QStringList{"cp-b.jpg"});
    EXPECT_EQ(f->sbThumbs->PageRows(), QList<int>{0});
    // The recent-folder list remembers the target.
    QStringList recent;
    TBigIniFile(Host().MainIniFile()).ReadNumberedList("Folders", recent);
    EXPECT_TRUE(recent.contains(other));

    // Delete after the move trashes the entry now selected, not what sat in its row before.
    f->btnView_ListClick();
    selectRows({0});
    Answers = {6};
    run("actFileDelete");
    EXPECT_TRUE(QFileInfo::exists(trashed("cp-b.jpg")));
    EXPECT_TRUE(QFileInfo::exists(other + "cp-a.jpg"));
    EXPECT_TRUE(QFileInfo::exists(other + "cp-c.jpg"));
}

TEST_F(BrowserCommandsFrame, RenameWorksOnTheSelectedRowsAndReloads)
{
    const QString dir = folderWith({"rn-a", "rn-b", "rn-c"});
    f->LoadDirectory(dir);
    f->btnView_ListClick();
    selectRows({0, 2});
    f->Commands->Context.EditMask = [](const QString&) { return QStringLiteral("../out-{index}"); };
    Answers = {6};
    run("actFileRename");
    // The name may not leave the folder: both fail, nothing moved out.
    EXPECT_EQ(images(dir), (QStringList{"rn-a.jpg", "rn-b.jpg", "rn-c.jpg"}));
    EXPECT_EQ(QDir(dir + "..").entryList({"out-*"}, QDir::Files), QStringList());
    ASSERT_FALSE(Messages.isEmpty());
    EXPECT_TRUE(Messages.last().contains("[0] - Files Renamed.")) << Messages.last().toStdString();

    f->Commands->Context.EditMask = [](const QString&) { return QStringLiteral("new-{index}"); };
    selectRows({0, 2});
    Answers = {6};
    run("actFileRename");
    EXPECT_EQ(images(dir), (QStringList{"new-0.jpg", "new-2.jpg", "rn-b.jpg"}));
    EXPECT_EQ(names(), (QStringList{"new-0.jpg", "new-2.jpg", "rn-b.jpg"}));
}

TEST_F(BrowserCommandsFrame, MainWindowCommandsReachTheFrameThroughItsRoutingRows)
{
    RegisterBrowsePages();
    std::unique_ptr<TframePage> page(CreatePage(PageKind::ImageBrowser, SharedTestServices()));
    ASSERT_NE(dynamic_cast<TframeImageBrowser*>(page.get()), nullptr);
    for (const QString& h : FrameHandlersOfKind(PageKind::ImageBrowser))
        EXPECT_TRUE(page->HasHandler(h)) << h.toStdString();
    for (const CommandRoute& r : CommandRouteTable()) {
        const QString handler = RoutedHandler(PageKind::ImageBrowser, QString::fromLatin1(r.Command));
        EXPECT_EQ(page->Supports(r.Command), !handler.isEmpty() && !IsMainWindowHandler(handler)) << r.Command;
    }

    // Copy file names acts on the rows selected in the list view.
    const QString dir = folderWith({"clip-a", "clip-b", "clip-c"});
    f->LoadDirectory(dir);
    f->btnView_ListClick();
    selectRows({0, 2});
    EXPECT_TRUE(f->Execute("actEditCopyFilenames"));
    EXPECT_EQ(QApplication::clipboard()->text(), dir + "clip-a.jpg\n\r" + dir + "clip-c.jpg");
    EXPECT_TRUE(f->Execute("actEditCopyImage"));
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());
}

TEST_F(BrowserCommandsFrame, TagFollowsTheRowPickedInTheListView)
{
    const QString dir = folderWith({"tag-a", "tag-b", "tag-c"});
    recOptions& o = f->Options();
    const QString savedList = o.TaggedFiles;
    o.TaggedFiles = freshDir(QStringLiteral("tags")) + "/TaggedFiles.lst";
    f->LoadDirectory(dir);
    f->btnView_ListClick();
    selectRows({2});
    f->btnTagFile->click();
    EXPECT_TRUE(ListFileContains(o.TaggedFiles, dir + "tag-c.jpg"));
    EXPECT_FALSE(ListFileContains(o.TaggedFiles, dir + "tag-a.jpg"));
    EXPECT_TRUE(f->btnTagFile->isChecked());
    f->btnTagFile->click();
    EXPECT_FALSE(ListFileContains(o.TaggedFiles, dir + "tag-c.jpg"));
    EXPECT_FALSE(f->btnTagFile->isChecked());
    // Back in the single-image view the picked entry is the one shown.
    f->btnView_ImageClick();
    EXPECT_EQ(f->GetCurrentItem(), dir + "tag-c.jpg");
    EXPECT_EQ(f->lblFilename->text(), "tag-c.jpg");
    o.TaggedFiles = savedList;
}

TEST_F(BrowserCommandsFrame, ToolbarsAndMenusHoldTheirItems)
{
    EXPECT_EQ(barTexts(f->tbBrowser),
              (QStringList{"&Reload", "&Select", "Categories", "File", "&File Operations", "Tools", "&Fullscreen", "Stop",
                           "Open in &Explorer"}));
    EXPECT_EQ(f->btnStop->text(), "Stop");
    EXPECT_EQ(f->btnStop->parentWidget(), f->tbBrowser);
    EXPECT_FALSE(f->btnStop->isEnabled());
    const QStringList list = barTexts(f->tbList);
    for (const char* item : {"Select - &All", "Select - By &Filename", "Categories", "Copy as &Path", "Select - &Images",
                             "Select - &Documents", "Select - &Not Images"})
        EXPECT_TRUE(list.contains(item)) << item;
    EXPECT_EQ(barTexts(f->tbThumbs).last(), "Copy as &Path");
    EXPECT_EQ(barTexts(f->tbPreview).last(), "Copy &Image to Clipboard");

    // Every drop-down of the top toolbar has its menu filled.
    EXPECT_EQ(texts(f->Commands->popFileOpDrop),
              (QStringList{"&Copy File(s) To...", "&Move File(s) To...", "-", "Delete File(s)", "-",
                           "Rename File(s) With Mask", "-", "&Zip File(s)"}));
    EXPECT_EQ(texts(f->Commands->popContext).first(), "&File >");

    // Right clicks on the list and the preview open the context menu; the folder tree opens
    // the folder commands.
    const QString dir = folderWith({"m-a", "m-b"});
    f->LoadDirectory(dir);
    // A right click on a tile that is not selected makes it the selection the menu acts on.
    f->btnView_ThumbsClick();
    ASSERT_EQ(f->GetSelectedFiles(), QStringList{dir + "m-a.jpg"});
    const QRect tile = f->sbThumbs->visualRect(f->Model->index(1, 0));
    ASSERT_TRUE(tile.isValid());
    QTest::mousePress(f->sbThumbs->viewport(), Qt::RightButton, {}, tile.center());
    EXPECT_EQ(f->GetSelectedFiles(), QStringList{dir + "m-b.jpg"});
    f->btnView_ListClick();
    emit f->lvListView->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(f->Commands->popContext->isVisible());
    f->Commands->popContext->hide();
    QWidget* preview = f->findChild<QWidget*>("pnlImageContainer");
    ASSERT_NE(preview, nullptr);
    emit preview->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(f->Commands->popContext->isVisible());
    f->Commands->popContext->hide();
    emit f->FolderPanel->tvBrowser->customContextMenuRequested(QPoint(2, 2));
    EXPECT_TRUE(f->Commands->popBrowserContext->isVisible());
    f->Commands->popBrowserContext->hide();
}

TEST_F(BrowserCommandsFrame, FolderPanelLoadsItsFoldersIntoTheTab)
{
    const QString dir = folderWith({"p-a", "p-b"});
    writeImage(dir + "Child/inner.jpg", Qt::red, 20, 20);
    f->LoadDirectory(dir + "Child/");
    EXPECT_EQ(f->FolderPanel->TreePath(), dir + "Child/");
    run("actFolderGoParent");
    EXPECT_EQ(f->Folder, dir);
    EXPECT_EQ(f->FolderHistory.mid(0, 2), (QStringList{dir, dir + "Child/"}));

    // The recent list is the [Folders] list; a double click there loads the folder.
    run("actFolderAddToList");
    f->LoadFolderList();
    f->LoadDirectory(dir + "Child/");
    QListWidget* recent = f->FolderPanel->lvBookmarks;
    const QList<QListWidgetItem*> row = recent->findItems(dir, Qt::MatchExactly);
    ASSERT_EQ(row.size(), 1);
    recent->setCurrentItem(row[0]);
    emit recent->itemDoubleClicked(row[0]);
    EXPECT_EQ(f->Folder, dir);

    // The filter page narrows the list; clearing it asks first and No keeps the filter.
    {
        TBigIniFile d(dir + DirectoryFileName);
        d.WriteInteger("p-a.jpg", "Rating", 3);
        d.WriteInteger("p-b.jpg", "Rating", 5);
        d.UpdateFile();
    }
    QTreeWidget* filter = f->FolderPanel->tvFilter;
    QTreeWidgetItem* rating = filter->topLevelItem(1)->child(5);
    ASSERT_NE(rating, nullptr);
    filter->setCurrentItem(rating);
    emit filter->itemDoubleClicked(rating, 0);
    EXPECT_EQ(f->Files, QStringList{dir + "p-b.jpg"});
    Answers = {7};
    run("actFilterClear");
    EXPECT_EQ(Questions.last(), "Clear the filter and reload the directory?");
    EXPECT_EQ(f->Files, QStringList{dir + "p-b.jpg"});
    Answers = {6};
    run("actFilterClear");
    EXPECT_EQ(f->Files.size(), 3);
}

#include "shell/uMain.h"

TEST_F(BrowserCommandsFrame, InTheMainWindowTheTabAnswersItsCommandsAndLeavesTheWindowsKeys)
{
    RegisterBrowsePages();
    TTestServices prompts;  // the window's questions (answered No) and messages
    TfrmMain main(nullptr, &prompts);
    QCoreApplication::processEvents();
    const QString dir = folderWith({"mw-a", "mw-b"});
    main.OpenPath(dir);
    auto* tab = qobject_cast<TframeImageBrowser*>(main.ActivePage());
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->Folder, dir);

    // A key the main window binds stays the window's; the tab's own keys stay bound.
    EXPECT_TRUE(tab->Commands->Action("actFileOpenInExporer")->shortcut().isEmpty());
    EXPECT_TRUE(tab->Commands->Action("actFolderAddToList")->shortcut().isEmpty());
    EXPECT_EQ(tab->Commands->Action("actFileDelete")->shortcut(), QKeySequence("Ctrl+Del"));
    EXPECT_EQ(tab->Commands->Action("actFileCopyTo")->shortcut(), QKeySequence("Ctrl+Y"));

    // The window's copy-file-names command copies the rows picked in the tab's list.
    tab->btnView_ListClick();
    tab->Selection->select(tab->Model->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    main.tmrUpdateTimer();
    main.Action("actEditCopyFilenames")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), dir + "mw-b.jpg");

    // The category menu carries the window's category commands.
    QStringList items = texts(tab->Commands->popCatMenu);
    EXPECT_EQ(items.size(), 10);
    EXPECT_EQ(items.last(), main.Action("actToolsCategoryManager")->text());

    // The thumbnail page says how long it took once its pictures are drawn.
    tab->btnView_ThumbsClick();
    const QString done = QStringLiteral("Generated Thumbs for [") + dir + QStringLiteral("] in ");
    QElapsedTimer waited;
    waited.start();
    while (!main.StatusText().contains(done) && waited.elapsed() < 20000)
        QTest::qWait(20);
    EXPECT_TRUE(main.StatusText().contains(done)) << main.StatusText().toStdString();
}

// Page Down, Page Up, Home and End in the thumbnail grid of a tab in the main window move
// through the folder as they do in the list, showing the page of the new current entry.
TEST_F(BrowserCommandsFrame, ThumbnailGridPagesWithTheListsKeysInTheMainWindow)
{
    RegisterBrowsePages();
    TTestServices prompts;  // the window's questions (answered No) and messages
    TfrmMain main(nullptr, &prompts);
    main.resize(1100, 750);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QStringList names;
    for (int i = 0; i < 45; ++i)
        names << QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0'));
    const QString dir = folderWith(names);
    main.OpenPath(dir);
    auto* tab = qobject_cast<TframeImageBrowser*>(main.ActivePage());
    ASSERT_NE(tab, nullptr);
    tab->btnView_ThumbsClick();
    QCoreApplication::processEvents();
    const int size = tab->sbThumbs->PageSize();
    ASSERT_GT(size, 0);
    ASSERT_LT(size, 45) << "the folder must span several pages";
    tab->sbThumbs->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), tab->sbThumbs);
    const int last = 44;
    auto current = [&] { return tab->sbThumbs->currentIndex().row(); };
    auto pageOf = [&](int row) { return (row / size) * size; };

    struct Press {
        Qt::Key key;
        int row;
    } presses[] = {{Qt::Key_Home, 0},
                   {Qt::Key_PageDown, size},
                   {Qt::Key_PageDown, qMin(last, 2 * size)},
                   {Qt::Key_PageUp, size},
                   {Qt::Key_End, last},
                   {Qt::Key_PageDown, last},
                   {Qt::Key_Home, 0},
                   {Qt::Key_PageUp, 0}};
    for (const Press& p : presses) {
        QTest::keyClick(tab->sbThumbs, p.key);
        EXPECT_EQ(current(), p.row) << QKeySequence(p.key).toString().toStdString();
        EXPECT_EQ(tab->sbThumbs->PageStart(), pageOf(p.row));
        EXPECT_EQ(tab->PageStart, pageOf(p.row));
        EXPECT_TRUE(tab->Selection->isRowSelected(p.row, {}));
    }
}

// Opening a folder the program may not read: the address bar and the information labels
// speak of that folder, with nothing in it, not of the folder shown before.
TEST_F(BrowserCommandsFrame, UnreadableFolderIsWhatTheAddressBarAndLabelsShow)
{
    RegisterBrowsePages();
    TTestServices prompts;  // the window's questions (answered No) and messages
    TfrmMain main(nullptr, &prompts);
    main.resize(1100, 750);
    main.show();
    QCoreApplication::processEvents();
    const QString dir = folderWith({QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3")});
    const QString closed = dir + QStringLiteral("closed/");
    ASSERT_TRUE(QDir().mkpath(closed));
    QFile::setPermissions(closed, QFileDevice::Permissions());
    NoFileOverride asUser;
    ASSERT_TRUE(asUser.active());

    main.OpenPath(dir);
    auto* tab = qobject_cast<TframeImageBrowser*>(main.ActivePage());
    ASSERT_NE(tab, nullptr);
    tab->ShowPreview(tab->Files.last());
    ASSERT_EQ(tab->lblTotal->text(), QStringLiteral("4"));  // the sub-folder and three pictures

    main.OpenPath(closed);
    QCoreApplication::processEvents();
    tab = qobject_cast<TframeImageBrowser*>(main.ActivePage());
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->Folder, closed);
    EXPECT_EQ(main.AddressText(), closed);
    EXPECT_EQ(tab->lblIndex->text(), QStringLiteral("0"));
    EXPECT_EQ(tab->lblTotal->text(), QStringLiteral("0"));
}

// Each command the routing table gives the browser reaches the frame's handler (set with
// SetHandler) and does its work: the command, what it needs first, and what it did.
TEST_F(BrowserCommandsFrame, EveryRoutedCommandRunsItsHandler)
{
    const QString dir = folderWith({"rt-a", "rt-b", "rt-c"});
    f->LoadDirectory(dir);
    f->btnView_ListClick();
    TTestServices& services = SharedTestServices();
    const QString a = dir + "rt-a.jpg", b = dir + "rt-b.jpg", c = dir + "rt-c.jpg";
    auto selected = [&] { return f->GetSelectedFiles(); };
    QClipboard* clip = QApplication::clipboard();
    struct Row {
        const char* command;
        std::function<void()> arrange;
        std::function<bool()> ran;
    };
    const Row rows[] = {
        {"actNavLast", {}, [&] { return f->CurrentIndex == 2; }},
        {"actNavBack", {}, [&] { return f->CurrentIndex == 1; }},
        {"actNavFirst", {}, [&] { return f->CurrentIndex == 0; }},
        {"actNavNext", {}, [&] { return f->CurrentIndex == 1; }},
        {"actSelectAll", [&] { selectRows({}); }, [&] { return selected() == QStringList{a, b, c}; }},
        {"actSelectNone", {}, [&] { return selected().isEmpty(); }},
        {"actSelectInvert", [&] { selectRows({1}); }, [&] { return selected() == QStringList{a, c}; }},
        {"actSelectBySearch",
         [] {
             WhenModal<TfrmDLGSelectBy>([](TfrmDLGSelectBy* d) {
                 d->txtSearchTerm->setText("rt-b");
                 d->tmrUpdateTimer();
                 d->btnOK->click();
             });
         },
         [&] { return selected() == QStringList{b}; }},
        {"actEditCopyFilenames", [&] { selectRows({0, 2}); }, [&] { return clip->text() == a + "\n\r" + c; }},
        {"actEditCopy", [&] { services.Clipboard.clear(); },
         [&] { return services.Clipboard == QStringList{FileListClipboardText({a, c})}; }},
        {"actEditCopyFiles", [&] { services.Clipboard.clear(); },
         [&] { return services.Clipboard == QStringList{FileListClipboardText({a, c})}; }},
        {"actEditCopyPath", [&] { clip->clear(); }, [&] { return clip->text() == dir; }},
        {"actEditCopyImage", [&] { clip->clear(); }, [&] { return !clip->image().isNull(); }},
        {"actFileRefresh",
         [&] {
             services.StatusLines.clear();
             writeImage(dir + "rt-d.jpg", colourOf(3), 64, 48);
         },
         [&] { return services.StatusLines.contains("Loading [" + dir + "]...") && f->Files.contains(dir + "rt-d.jpg"); }},
        {"actViewFullscreen", {}, [&] { return f->window()->isFullScreen(); }},
    };
    QStringList covered;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        covered << r.command;
        if (r.arrange)
            r.arrange();
        EXPECT_TRUE(f->Supports(r.command));
        EXPECT_TRUE(f->Execute(r.command));
        EXPECT_TRUE(r.ran());
    }
    f->Execute("actViewFullscreen");
    EXPECT_FALSE(f->window()->isFullScreen()) << "the same command leaves full screen";
    for (const CommandRoute& r : CommandRouteTable())
        if (r.Kind == PageKind::ImageBrowser && !IsMainWindowHandler(QString::fromLatin1(r.Handler)))
            EXPECT_TRUE(covered.contains(QString::fromLatin1(r.Command))) << r.Command << " has no row here";
}

// Closing the window while a tab copies files asks the copy to stop (the window's Stop): the
// job ends before its next file, the busy window closes once it has, and what reached the
// target folder is whole.
TEST_F(BrowserCommandsFrame, ClosingTheWindowStopsARunningCopy)
{
    RegisterBrowsePages();
    TTestServices prompts;
    prompts.AskAnswer = [](const QString&) { return TAnswer(TAnswer::Yes); };  // "actually close?"
    TfrmMain main(nullptr, &prompts);
    main.show();
    QCoreApplication::processEvents();
    const QString dir = freshDir(QStringLiteral("closecopy")) + QLatin1Char('/');
    const QString target = freshDir(QStringLiteral("closecopy-out"));
    writeFile(dir + "a-big.jpg", QByteArray(24 * 1024 * 1024, 'b'));  // keeps the job busy while the close arrives
    for (int i = 0; i < 30; ++i)
        writeFile(dir + QStringLiteral("s%1.jpg").arg(i, 2, 10, QLatin1Char('0')), QByteArray(4 * 1024 * 1024, char('a' + i % 26)));  // the rest outlasts the stop's way to the job
    main.OpenPath(dir);
    auto* tab = qobject_cast<TframeImageBrowser*>(main.ActivePage());
    ASSERT_NE(tab, nullptr);
    tab->btnView_ListClick();
    tab->SelectAllRows();
    ASSERT_EQ(tab->GetSelectedFiles().size(), 31);
    tab->Ask = [](const QString&) { return 6; };
    tab->Commands->Context.ChooseFolder = [&target](const QString&, const QString&) { return target; };
    bool closing = false;
    tab->Commands->Context.Status = [&](const QString& s) {
        if (s.startsWith("Copying [") && !closing) {
            closing = true;
            main.close();
        }
    };
    tab->Commands->Action("actFileCopyTo")->trigger();
    EXPECT_TRUE(main.Busy());
    ASSERT_TRUE(WaitUntil([&] { return !main.isVisible(); }, 60000));
    EXPECT_TRUE(closing);
    const QStringList copied = QDir(target).entryList(QDir::Files | QDir::Hidden);
    EXPECT_FALSE(copied.isEmpty());
    EXPECT_LT(copied.size(), 31) << "the copy stopped early";
    for (const QString& name : copied)
        EXPECT_EQ(readFile(target + "/" + name), readFile(dir + name)) << name.toStdString();
}
