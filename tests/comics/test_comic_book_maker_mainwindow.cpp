// The comic book maker inside the main window: a ".vtComic" file opens in its tab, and the
// window's Save and Select commands reach it.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTreeWidget>
#include <memory>

#include "TestUtil.h"
#include "comics/uComicBookMaker.h"
#include "foundation/uBigIni.h"
#include "shell/uMain.h"
#include "shell/uPageKinds.h"
#include "TestServices.h"

// Follows one project file through the main window: it is written to a fresh folder, opened by
// path, selected, retitled, saved and read back. Select and Save are triggered as the window's own
// actions while the results are checked on the tab and on disk, so the routing between window and
// page is tested too.
TEST(ComicBookMakerInMainWindow, ProjectOpensInItsTabAndTakesTheWindowsCommands)
{
    RegisterComicBookMakerPages();
    TTestServices prompts;  // the window's questions (answered No) and messages
    auto w = std::make_unique<TfrmMain>(nullptr, &prompts);
    QCoreApplication::processEvents();

    const QString dir = TestUtil::freshDir("comic-main");
    const QString page = TestUtil::writeFile(dir + "/001.jpg", "x");
    const QString page2 = TestUtil::writeFile(dir + "/002.jpg", "y");
    const QString project = TestUtil::writeFile(
        dir + "/Book.vtComic", ("[Header]\r\nType=0\r\nFilename=" + dir + "/Book.cbz\r\n[Files]\r\nCount=2\r\n1="
                                   + page + "\r\n2=" + page2 + "\r\n").toUtf8());
    w->OpenPath(project);
    ASSERT_EQ(w->TabCount(), 1);
    auto* tab = qobject_cast<TframeComicBookMaker*>(w->ActivePage());
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->PageKind(), PageKind::ComicBookMaker);
    EXPECT_EQ(tab->lvFiles->topLevelItemCount(), 2);
    EXPECT_EQ(w->ActivePagePath(), project);

    w->Action("actSelectAll")->trigger();
    EXPECT_EQ(w->ActivePageSelection(), (QStringList{page, page2}));
    // setText emits textChanged but not textEdited, so Modified() has to turn true for a title set
    // by code as well as for a typed one.
    tab->txtTitle->setText("Retitled");
    EXPECT_TRUE(tab->Modified());
    w->Action("actFileSave")->trigger();
    EXPECT_FALSE(tab->Modified());
    // A separate reader takes the title from disk, so a save that only cleared the modified flag
    // would fail here.
    TBigIniFile ini(project);
    EXPECT_EQ(ini.ReadString("Properties", "Title", ""), "Retitled");
}
