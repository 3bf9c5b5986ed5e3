#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QTest>

#include "ComicFixtures.h"
#include "TestUtil.h"
#include "comics/uFrameComicViewer.h"
#include "foundation/uDataStores.h"
#include "shell/uMain.h"
#include "shell/uPageKinds.h"
#include "shell/uShellPrompts.h"

// A comic opened through the main window's dispatcher becomes a comic tab, and the window's
// Left and Right page through it (wrapping at the ends).
TEST(ComicInMainWindow, OpenPathAndArrowKeys)
{
    RegisterComicPages();
    ShellPrompts::MessageOverride = [](const QString&, const QString&) {};
    ShellPrompts::AskOverride = [](const QString&) { return 7; };
    TfrmMain main;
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
    ShellPrompts::AskOverride = nullptr;
    ShellPrompts::MessageOverride = nullptr;
}
