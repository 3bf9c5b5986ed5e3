#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QTest>

#include "ComicFixtures.h"
#include "TestServices.h"
#include "TestUtil.h"
#include "browse/uFrameThumbNail.h"
#include "comics/uFrameComicViewer.h"
#include "foundation/uDataStores.h"
#include "shell/uMain.h"
#include "shell/uPageKinds.h"
#include "comics/uFrameLibrary.h"
#include "foundation/uBigIni.h"
#include <QTableView>

// A comic opened through the main window's dispatcher becomes a comic tab, and the window's
// Left and Right page through it (wrapping at the ends).
TEST(ComicInMainWindow, OpenPathAndArrowKeys)
{
    RegisterComicPages();
    TTestServices prompts;  // the window's questions (answered No) and messages
    TfrmMain main(nullptr, &prompts);
    main.resize(1100, 800);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    const QString comic = TestUtil::freshDir("mainwin") + "/main.cbz";
    ASSERT_TRUE(MakeArchive(comic, ARCHIVE_FORMAT_ZIP, Pages(3)));
    main.OpenPath(comic);
    auto* viewer = qobject_cast<TframeComicViewer*>(main.ActivePage());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->PageKind(), PageKind::ComicArchive);
    ASSERT_TRUE(WaitUntil([&] { return viewer->IsIdle() && viewer->PageCount() == 3; }));
    EXPECT_EQ(main.ActivePagePath(), comic);
    // The window enables its navigation commands on its next command refresh.
    ASSERT_TRUE(WaitUntil([&] { return main.Action("actNavNext")->isEnabled(); }, 3000));
    auto* area = viewer->findChild<QScrollArea*>("sbImage");
    area->setFocus();
    QCoreApplication::processEvents();
    struct Step {
        Qt::Key key;
        int page;
    } steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Right, 0}, {Qt::Key_Left, 2}};
    for (const Step& s : steps) {
        QTest::keyClick(QApplication::focusWidget(), s.key);
        ASSERT_TRUE(WaitUntil([&] { return viewer->IsIdle(); }));
        EXPECT_EQ(viewer->PageIndex(), s.page);
    }
    ASSERT_TRUE(TComicDocument::WaitForWorkers());
    EXPECT_EQ(GetComicLastPage(comic), 2);
    TComicDocument::WaitForWorkers();
    TThumbnailLoader::Shared().WaitForIdle();
}

// A saved desktop's comic and reading-list tabs come back as comic viewer tabs of their kind.
TEST(ComicInMainWindow, DesktopTabsAndReadingListsOpenAsComicTabs)
{
    RegisterComicPages();
    TTestServices prompts;  // the window's questions (answered No) and messages
    TfrmMain main(nullptr, &prompts);
    QCoreApplication::processEvents();
    const QString dir = TestUtil::freshDir("desk");
    ASSERT_TRUE(MakeArchive(dir + "/one.cbz", ARCHIVE_FORMAT_ZIP, Pages(2)));
    TestUtil::writeFile(dir + "/list.tkLst", "[Header]\r\nIndex=0\r\n\r\n[Files]\r\nCount=1\r\n1=one.cbz\r\n\r\n");
    main.OpenFileInNewTab(PageKind::ComicArchive, -1, 0, dir + "/one.cbz");
    auto* comic = qobject_cast<TframeComicViewer*>(main.ActivePage());
    ASSERT_NE(comic, nullptr);
    EXPECT_EQ(comic->PageKind(), PageKind::ComicArchive);
    main.OpenPath(dir + "/list.tkLst");
    auto* list = qobject_cast<TframeComicViewer*>(main.ActivePage());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->PageKind(), PageKind::ReadingList);
    ASSERT_TRUE(WaitUntil([&] { return comic->IsIdle() && list->IsIdle() && list->PageCount() == 2; }));
    EXPECT_EQ(main.ActivePagePath(), dir + "/list.tkLst");
    EXPECT_EQ(main.ActivePageItem(), dir + "/one.cbz");
    EXPECT_EQ(main.ActivePageSelection(), QStringList{dir + "/one.cbz"});
    // The window's navigation commands do not reach reading lists; the viewer's own arrow
    // keys page through them.
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    list->findChild<QScrollArea*>("sbImage")->setFocus();
    QCoreApplication::processEvents();
    const int before = list->PageIndex();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    ASSERT_TRUE(WaitUntil([&] { return list->IsIdle(); }));
    EXPECT_EQ(list->PageIndex(), (before + 1) % 2);
    TComicDocument::WaitForWorkers();
    TThumbnailLoader::Shared().WaitForIdle();
}

#include "comics/uFrameLibrary.h"
#include "shell/uCommandRouting.h"
#include "TestServices.h"

// Each comic page kind answers exactly the routed commands its rows name.
TEST(ComicPages, ProvideTheirRoutedHandlers)
{
    RegisterComicPages();
    RegisterLibraryPages();
    TTestServices s;
    for (int kind : {PageKind::ComicArchive, PageKind::ReadingList, PageKind::ComicLibrary}) {
        SCOPED_TRACE(kind);
        std::unique_ptr<TframePage> page(CreatePage(kind, s));
        ASSERT_NE(page, nullptr);
        for (const QString& h : FrameHandlersOfKind(kind))
            EXPECT_TRUE(page->HasHandler(h)) << h.toStdString();
        for (const CommandRoute& r : CommandRouteTable()) {
            const QString cmd = QString::fromLatin1(r.Command);
            const QString handler = RoutedHandler(kind, cmd);
            EXPECT_EQ(page->Supports(cmd), !handler.isEmpty() && !handler.startsWith("frmMain.")) << r.Command;
        }
    }
}

// The library tab's "&Delete" answers Ctrl+Del in the real window (no binding of the window
// takes the key first): the picked entries leave the library after the question, the comic
// files stay.
TEST(ComicInMainWindow, CtrlDelRemovesThePickedLibraryEntries)
{
    RegisterLibraryPages();
    QStringList asked;
    TTestServices prompts;  // the window's questions, answered Yes
    prompts.AskAnswer = [&asked](const QString& q) {
        asked << q;
        return TAnswer(TAnswer::Yes);
    };
    const QString dir = TestUtil::freshDir("libdel");
    QString text = "[Header]\r\nGUID={L}\r\n\r\n[Content]\r\nCount=3\r\n1={A}\r\n2={B}\r\n3={C}\r\n\r\n";
    for (const char* k : {"A", "B", "C"}) {
        const QString comic = dir + "/" + k + ".cbz";
        ASSERT_TRUE(MakeArchive(comic, ARCHIVE_FORMAT_ZIP, Pages(1)));
        text += QString("[{%1}]\r\nTitle=%1\r\nFilename=%2\r\n\r\n").arg(k, comic);
    }
    const QString lib = TestUtil::writeFile(dir + "/lib.tlib", text.toUtf8());
    TfrmMain main(nullptr, &prompts);
    main.resize(1100, 800);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    main.OpenPath(lib);
    auto* frame = qobject_cast<TframeLibrary*>(main.ActivePage());
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->VisibleRows(), 3);
    EXPECT_EQ(frame->Action("actLibraryDelete")->text(), "&Delete");
    // No key of the tab is also one of the window's: such a key would run neither command.
    QList<QKeySequence> windowKeys;
    for (QAction* a : main.MainWindowActions())
        if (!a->shortcut().isEmpty() && a->shortcutContext() != Qt::WidgetWithChildrenShortcut
            && a->shortcutContext() != Qt::WidgetShortcut)
            windowKeys << a->shortcut();
    for (QAction* a : frame->findChildren<QAction*>())
        if (!a->shortcut().isEmpty())
            EXPECT_FALSE(windowKeys.contains(a->shortcut())) << a->objectName().toStdString() << " "
                                                             << a->shortcut().toString().toStdString();
    QTableView* list = frame->List();
    list->setFocus();
    list->selectRow(1);
    QCoreApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("[1]")) << asked[0].toStdString();
    ASSERT_EQ(frame->VisibleRows(), 2);
    EXPECT_EQ(frame->Library.Entries()[0].Key, "{A}");
    EXPECT_EQ(frame->Library.Entries()[1].Key, "{C}");
    EXPECT_FALSE(TBigIniFile(lib).SectionExists("{B}"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/B.cbz"));
    TThumbnailLoader::Shared().WaitForIdle();
}
