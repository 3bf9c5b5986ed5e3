// Saved desktops with real folder-browser tabs in the main window: each tab reopens in the view
// and on the thumbnail page it was saved with, for desktops written by the Windows program and
// for those written here (named desktops and the one kept between runs).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTest>

#include "BrowseFixtures.h"
#include "TestUtil.h"
#include "browse/uBrowserListing.h"
#include "browse/uFrameImageBrowser.h"
#include "foundation/uBigIni.h"
#include "shell/uMain.h"
#include "shell/uPageKinds.h"
#include "TestServices.h"

using namespace BrowseFixtures;

namespace {

QString folderOf(int images, const QString& name)
{
    const QString dir = TestUtil::freshDir(name) + "/";
    for (int i = 0; i < images; ++i)
        writeImage(dir + QString("img-%1.jpg").arg(i, 3, 10, QChar('0')), colourOf(i), 24, 24);
    return dir;
}

class DesktopBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterBrowsePages();
        w = newWindow();
    }
    void TearDown() override
    {
        w.reset();
    }
    std::unique_ptr<TfrmMain> newWindow()
    {
        auto m = std::make_unique<TfrmMain>(nullptr, &Prompts);
        m->Options.PelarOptions.OpenTabs = false;
        m->Options.PelarOptions.OpenHome = false;
        m->Options.PelarOptions.ShowWelcomePage = false;
        m->Options.IB_DefaultView = 0;  // folders open in the single-image view by default
        m->resize(1000, 700);
        m->show();
        QCoreApplication::processEvents();
        return m;
    }
    TframeImageBrowser* browserAt(TfrmMain& m, const QString& dir)
    {
        for (int i = 0; i < m.TabCount(); ++i)
            if (auto* b = dynamic_cast<TframeImageBrowser*>(m.Page(i)); b && b->Folder == dir)
                return b;
        return nullptr;
    }
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QTest::qWait(20);
    }
    TTestServices Prompts;  // the windows' questions (answered No) and messages
    std::unique_ptr<TfrmMain> w;
};

} // namespace

// A desktop the Windows program wrote (CRLF lines, view codes 0 single image, 1 list,
// 2 thumbnails) reopens each folder in its view; the thumbnail tab on its page.
TEST_F(DesktopBrowser, DesktopWrittenByTheWindowsProgramReopensEachView)
{
    const QString image = folderOf(3, "win-image"), list = folderOf(3, "win-list"), thumbs = folderOf(3, "win-thumbs");
    const QString file = TestUtil::freshDir("windesk") + "/win.vtDesk";
    TestUtil::writeFile(file, ("[Tabs]\r\nCount=3\r\n1=6|" + image + "|0|0|||\r\n2=6|" + list + "|1|0|||\r\n3=6|" +
                                  thumbs + "|2|0|||\r\n\r\n[Header]\r\nCurrentTab=" + list + "\r\n")
                                     .toUtf8());
    w->DesktopLoader(file);
    settle();
    ASSERT_EQ(w->TabCount(), 3);
    const std::pair<QString, int> expected[] = {
        {image, BrowserPage::Image}, {list, BrowserPage::List}, {thumbs, BrowserPage::Thumbs}};
    for (const auto& [dir, page] : expected) {
        TframeImageBrowser* b = browserAt(*w, dir);
        ASSERT_NE(b, nullptr) << dir.toStdString();
        EXPECT_EQ(b->CurrentPage(), page) << dir.toStdString();
    }
    EXPECT_EQ(w->ActivePage(), browserAt(*w, list));
}

// A desktop saved here keeps each browser's view and thumbnail page and brings them back;
// so does the desktop kept between runs.
TEST_F(DesktopBrowser, SavedDesktopRoundTripsViewAndPage)
{
    const QString many = folderOf(120, "rt-many"), list = folderOf(2, "rt-list");
    w->OpenPath(many);
    w->OpenPath(list);
    settle();
    TframeImageBrowser* a = browserAt(*w, many);
    TframeImageBrowser* b = browserAt(*w, list);
    ASSERT_TRUE(a && b);
    w->SetActivePage(a);
    a->btnView_ThumbsClick();
    settle();
    a->btnThumb_NavNextClick();
    settle();
    const int pageStart = a->PageStart;
    ASSERT_GT(pageStart, 0);
    b->btnView_ListClick();

    const QString file = TestUtil::freshDir("rtdesk") + "/mine.vtDesk";
    w->DesktopSaver(file);
    QStringList lines;
    TBigIniFile(file).ReadNumberedList("Tabs", lines);
    EXPECT_EQ(lines, (QStringList{"6|" + many + "|2|" + QString::number(pageStart) + "|||", "6|" + list + "|1|0|||"}));

    // At exit with "reopen last tabs" on, the same lines go to Previous.vtDesk and come back
    // at the next start.
    const QString previous = w->Options.Dirs.AppDir + "Previous.vtDesk";
    w->Options.PelarOptions.OpenTabs = true;
    ASSERT_TRUE(w->close());
    w.reset();
    QStringList kept;
    TBigIniFile(previous).ReadNumberedList("Tabs", kept);
    EXPECT_EQ(kept, lines);

    auto next = std::make_unique<TfrmMain>(nullptr, &Prompts);
    next->resize(1000, 700);
    ASSERT_TRUE(next->Options.PelarOptions.OpenTabs);
    next->show();  // the first show reopens Previous.vtDesk
    settle();
    ASSERT_EQ(next->TabCount(), 2);
    TframeImageBrowser* a2 = browserAt(*next, many);
    TframeImageBrowser* b2 = browserAt(*next, list);
    ASSERT_TRUE(a2 && b2);
    EXPECT_EQ(a2->CurrentPage(), BrowserPage::Thumbs);
    EXPECT_EQ(a2->PageStart, pageStart);
    EXPECT_EQ(b2->CurrentPage(), BrowserPage::List);
    next->Options.PelarOptions.OpenTabs = false;
    next->SaveSettings();
    next.reset();
    QFile::remove(previous);
}
