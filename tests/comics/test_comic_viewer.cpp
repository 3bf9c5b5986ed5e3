#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QScrollArea>
#include <QSlider>
#include <QTest>

#include "ComicFixtures.h"
#include "TestServices.h"
#include "TestUtil.h"
#include "browse/uFrameThumbNail.h"
#include "comics/uFrameComicViewer.h"
#include "comics/uReadingList.h"
#include "foundation/uDataStores.h"
#include "foundation/uFileUtils.h"
#include "shell/uPageKinds.h"

namespace {

// The comic registry and settings in a data folder that exists.
void useDataFolder()
{
    static const bool done = [] {
        TProgramDataPaths p = DefaultProgramDataPaths();
        p.AppDir = TestUtil::freshDir("data") + "/";
        SetProgramDataPaths(p);
        return true;
    }();
    Q_UNUSED(done);
}

// A viewer in a window of its own, of a size that shows a page and a thumbnail strip.
struct Viewer {
    TTestServices s;
    TframeComicViewer* v;
    explicit Viewer(int kind = PageKind::ComicArchive)
    {
        useDataFolder();
        v = new TframeComicViewer(s, kind);
        s.AddPage(v, {}, {});
        v->resize(900, 700);
        v->show();
    }
    // Nothing of the viewer's background work outlives the test (the thumbnail decoders
    // borrow the application's thread pool).
    ~Viewer()
    {
        TComicDocument::WaitForWorkers();
        TThumbnailLoader::Shared().WaitForIdle();
    }
    bool open(const QString& path)
    {
        v->OpenDocument(path);
        return waitIdle();
    }
    bool waitIdle()
    {
        return WaitUntil([this] { return v->IsIdle(); });
    }
};

QString makeComic(const QString& name, int pages, int format = ARCHIVE_FORMAT_ZIP, int w = 40, int h = 60)
{
    const QString path = TestUtil::freshDir("comic") + "/" + name;
    EXPECT_TRUE(MakeArchive(path, format, Pages(pages, w, h)));
    return path;
}

} // namespace

// Paging with the frame's keys: the first page of a new comic is page 0, Right and Left move,
// Next on the last page wraps to the first and Back on the first to the last, and every page
// shown is stored as the comic's last page; a reopening resumes there.
TEST(ComicViewer, KeysPageThroughAndTheLastPageIsRemembered)
{
    const QString comic = makeComic("keys.cbz", 4);
    {
        Viewer w;
        ASSERT_TRUE(w.open(comic));
        ASSERT_EQ(w.v->PageCount(), 4);
        EXPECT_EQ(w.v->PageIndex(), 0);
        EXPECT_EQ(w.v->Doc.Bitmap().width(), 40);
        w.v->setFocus();
        struct Step {
            Qt::Key key;
            int page;
        } steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Down, 3}, {Qt::Key_Up, 0},
                     {Qt::Key_Down, 3},  {Qt::Key_Left, 2}};
        for (const Step& st : steps) {
            QTest::keyClick(w.v, st.key);
            ASSERT_TRUE(w.waitIdle());
            EXPECT_EQ(w.v->PageIndex(), st.page) << st.key;
            EXPECT_EQ(w.v->Doc.Bitmap().width(), 40 + st.page);
            ASSERT_TRUE(TComicDocument::WaitForWorkers());
            EXPECT_EQ(GetComicLastPage(comic), st.page);
        }
        EXPECT_TRUE(w.v->LastStatus.startsWith("Loaded [p03.png] in ")) << w.v->LastStatus.toStdString();
        EXPECT_EQ(w.v->InfoText("lblIndex"), "2");
        // The routed Next and Back wrap at the ends of the comic.
        w.v->actIVNavBottomExecute();
        ASSERT_TRUE(w.waitIdle());
        w.v->actIVNavNextExecute();
        ASSERT_TRUE(w.waitIdle());
        EXPECT_EQ(w.v->PageIndex(), 0);
        w.v->actIVNavBackExecute();
        ASSERT_TRUE(w.waitIdle());
        EXPECT_EQ(w.v->PageIndex(), 3);
        w.v->actIVNavBackExecute();
        ASSERT_TRUE(w.waitIdle());
        EXPECT_EQ(w.v->InfoText("lblOf"), "4");
        EXPECT_EQ(w.v->Caption(), "keys.cbz          ");
        EXPECT_EQ(w.v->GetCurrentItem(), comic);
    }
    ASSERT_TRUE(TComicDocument::WaitForWorkers());
    Viewer again;
    ASSERT_TRUE(again.open(comic));
    EXPECT_EQ(again.v->PageIndex(), 2);
    // A stored page beyond the comic starts at the first page.
    SetComicLastPage(comic, 40);
    Viewer beyond;
    ASSERT_TRUE(beyond.open(comic));
    EXPECT_EQ(beyond.v->PageIndex(), 0);
}

// The pages come out into a work folder of the comic's own under the program's temporary
// folder; two comics never share one, and closing a comic removes its folder only.
TEST(ComicViewer, EachComicHasItsOwnWorkFolder)
{
    const QString a = makeComic("a.cbz", 3), b = makeComic("b.cb7", 2, ARCHIVE_FORMAT_7ZIP);
    Viewer va, vb;
    ASSERT_TRUE(va.open(a));
    ASSERT_TRUE(vb.open(b));
    ASSERT_TRUE(WaitUntil([&] { return va.v->Doc.ExtractionDone() && vb.v->Doc.ExtractionDone(); }));
    const QString fa = va.v->Doc.WorkFolder(), fb = vb.v->Doc.WorkFolder();
    EXPECT_FALSE(fa.isEmpty());
    EXPECT_NE(fa, fb);
    EXPECT_TRUE(fa.startsWith(GetTempFolder())) << fa.toStdString();
    EXPECT_EQ(va.v->Doc.ExtractedFiles().size(), 3);
    EXPECT_EQ(vb.v->Doc.ExtractedFiles().size(), 2);
    va.v->ClosePage();
    ASSERT_TRUE(TComicDocument::WaitForWorkers());
    EXPECT_FALSE(QFileInfo::exists(fa));
    EXPECT_TRUE(QFileInfo::exists(fb));
    // Opening another comic in the same viewer leaves nothing of the first.
    vb.open(a);
    EXPECT_FALSE(QFileInfo::exists(fb));
}

// Archives that cannot be shown: the message names the reason and the tab is offered to be
// closed (an unknown file says "Unsupported" and closes); nothing is swallowed.
TEST(ComicViewer, BrokenArchivesShowAMessageAndOfferToClose)
{
    const QString dir = TestUtil::freshDir("brokenview");
    ASSERT_TRUE(MakeArchive(dir + "/whole.cbz", ARCHIVE_FORMAT_ZIP, Pages(5, 300, 300)));
    const QByteArray bytes = TestUtil::readFile(dir + "/whole.cbz");
    TestUtil::writeFile(dir + "/cut.cbz", bytes.left(bytes.size() / 2));
    ASSERT_TRUE(MakeArchive(dir + "/empty.cbz", ARCHIVE_FORMAT_ZIP, {}));
    ASSERT_TRUE(MakeArchive(dir + "/text.cbz", ARCHIVE_FORMAT_ZIP, {{"notes.txt", "no pictures"}}));
    TestUtil::writeFile(dir + "/plain.cbz", "plain text");
    struct Case {
        QString file, warning;
        bool asked;
    } cases[] = {
        {"cut.cbz", "[cut.cbz] is damaged or truncated", true},
        {"empty.cbz", "Empty or Corrupt File!", true},
        {"text.cbz", "Empty or Corrupt File!", true},
        {"plain.cbz", "Unsupported", false},
    };
    for (const Case& c : cases) {
        for (int answer : {7, 6}) {
            Viewer w;
            w.s.AskAnswer = [answer](const QString&) { return answer; };
            ASSERT_TRUE(w.open(dir + "/" + c.file));
            QCoreApplication::processEvents();
            ASSERT_EQ(w.s.Warnings.size(), 1) << c.file.toStdString();
            EXPECT_TRUE(w.s.Warnings[0].startsWith(c.warning)) << w.s.Warnings[0].toStdString();
            EXPECT_EQ(w.s.Questions, c.asked ? QStringList{"Close Tab?"} : QStringList{});
            const bool closes = !c.asked || answer == 6;
            EXPECT_EQ(w.s.ClosedPages.contains(w.v), closes) << c.file.toStdString() << " " << answer;
        }
    }
}

// The zoom menu's steps are the shared ones: 50 % and 75 % of a 1000 x 1500 page are
// 500 x 750 and 750 x 1125; every page load returns to 100 %.
TEST(ComicViewer, ZoomStepsAndFit)
{
    const QString comic = makeComic("zoom.cbz", 2, ARCHIVE_FORMAT_ZIP, 1000, 1500);
    Viewer w;
    ASSERT_TRUE(w.open(comic));
    struct Case {
        int level;
        QSize size;
    } cases[] = {{1, {250, 375}}, {2, {500, 750}}, {3, {750, 1125}}, {5, {2000, 3000}}, {7, {4000, 6000}}};
    for (const Case& c : cases) {
        w.v->mnuZoomItemClick(c.level);
        EXPECT_EQ(QSize(w.v->ImageWidth, w.v->ImageHeight), c.size) << c.level;
        EXPECT_EQ(QSize(w.v->DisplayWidth, w.v->DisplayHeight), c.size) << c.level;
    }
    // 100 % gives the page its own size back (shown fitted again, as before zooming).
    w.v->mnuZoomItemClick(4);
    EXPECT_EQ(QSize(w.v->ImageWidth, w.v->ImageHeight), QSize(1000, 1500));
    EXPECT_TRUE(w.v->FitToWindow);
    w.v->mnuZoomItemClick(7);
    w.v->actIVZoomInExecute();
    EXPECT_EQ(w.v->ZoomLevel, 7);
    // Fit to window shrinks a page taller than the area and keeps its proportions.
    w.v->actIVNavNextExecute();
    ASSERT_TRUE(w.waitIdle());
    EXPECT_EQ(w.v->ZoomLevel, 4);
    ASSERT_TRUE(w.v->FitToWindow);
    auto* area = w.v->findChild<QScrollArea*>("sbImage");
    EXPECT_LE(w.v->DisplayHeight, area->viewport()->height());
    EXPECT_NEAR(double(w.v->DisplayWidth) / w.v->DisplayHeight, 1001.0 / 1500.0, 0.01);
}

// The thumbnail strip shows the extracted pages; a double click on a tile shows that page.
TEST(ComicViewer, ThumbnailStripShowsThePages)
{
    const QString comic = makeComic("thumbs.cbz", 3);
    Viewer w;
    ASSERT_TRUE(w.open(comic));
    ThumbnailGrid* grid = w.v->Thumbs();
    ASSERT_TRUE(WaitUntil([&] {
        TThumbnailLoader::Shared().WaitForIdle();
        return grid->ThumbOf(2) && !grid->ThumbOf(2)->Image.isNull();
    }));
    EXPECT_EQ(w.v->ThumbLabel(), "Page (1 / 1)");
    const QRect tile = grid->visualRect(grid->model()->index(2, 0));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, tile.center());
    ASSERT_TRUE(w.waitIdle());
    EXPECT_EQ(w.v->PageIndex(), 2);
}

// A reading list: relative entries resolve against the list's folder, the stored index picks
// the comic, paging past the last page opens the next comic and writes the index, and the end
// of the list asks before starting again.
TEST(ComicViewer, ReadingListReadsComicAfterComic)
{
    const QString dir = TestUtil::freshDir("rl");
    ASSERT_TRUE(MakeArchive(dir + "/one.cbz", ARCHIVE_FORMAT_ZIP, Pages(2)));
    QDir().mkpath(dir + "/sub");
    ASSERT_TRUE(MakeArchive(dir + "/sub/two.cbz", ARCHIVE_FORMAT_ZIP, Pages(2)));
    TReadingList list;
    list.Files = {"one.cbz", "sub\\two.cbz"};
    list.Index = 0;
    const QString rl = dir + "/list.tkLst";
    ASSERT_TRUE(list.SaveNew(rl));
    SetComicLastPage(dir + "/sub/two.cbz", 0);

    Viewer w(PageKind::ReadingList);
    QStringList answers = {"Would you like to close this tab?"};
    w.s.AskAnswer = [](const QString& q) { return q.startsWith("You've reached") ? 6 : 7; };
    ASSERT_TRUE(w.open(rl));
    EXPECT_EQ(w.v->GetCurrentItem(), dir + "/one.cbz");
    EXPECT_EQ(w.v->GetFileName(), rl);
    EXPECT_EQ(w.v->GetSelectedFiles(), (QStringList{dir + "/one.cbz", dir + "/sub/two.cbz"}));
    w.v->actIVNavBottomExecute();
    ASSERT_TRUE(w.waitIdle());
    w.v->GoToPage(w.v->PageIndex() + 1);
    ASSERT_TRUE(w.waitIdle());
    EXPECT_EQ(w.v->GetCurrentItem(), dir + "/sub/two.cbz");
    TReadingList back;
    ASSERT_TRUE(back.Load(rl));
    EXPECT_EQ(back.Index, 1);
    w.v->actIVNavBottomExecute();
    ASSERT_TRUE(w.waitIdle());
    w.v->GoToPage(w.v->PageIndex() + 1);
    ASSERT_TRUE(w.waitIdle());
    EXPECT_EQ(w.s.Questions, (QStringList{"You've reached the end of the reading list, start again?",
                                          "Reset all comic reading positions?"}));
    EXPECT_EQ(w.v->GetCurrentItem(), dir + "/one.cbz");
    ASSERT_TRUE(back.Load(rl));
    EXPECT_EQ(back.Index, 0);
}

// A list whose index is not a position of its files closes the tab, and closing deletes
// nothing outside the program's temporary folder (no comic was ever extracted).
TEST(ComicViewer, ReadingListWithABadIndexClosesAndDeletesNothing)
{
    const QString dir = TestUtil::freshDir("badrl");
    ASSERT_TRUE(MakeArchive(dir + "/one.cbz", ARCHIVE_FORMAT_ZIP, Pages(1)));
    const QString keep = TestUtil::writeFile(dir + "/keep.txt", "keep");
    const QString keepCwd = TestUtil::writeFile(QDir::currentPath() + "/comic-keep-probe.txt", "keep");
    TReadingList list;
    list.Files = {"one.cbz"};
    list.Index = 5;
    ASSERT_TRUE(list.SaveNew(dir + "/bad.tkLst"));
    Viewer w(PageKind::ReadingList);
    EXPECT_FALSE(w.v->OpenDocument(dir + "/bad.tkLst"));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.s.Warnings, QStringList{"Unable to load file, closing tab!"});
    EXPECT_TRUE(w.s.ClosedPages.contains(w.v));
    w.v->ClosePage();
    ASSERT_TRUE(TComicDocument::WaitForWorkers());
    EXPECT_TRUE(QFileInfo::exists(keep));
    EXPECT_TRUE(QFileInfo::exists(keepCwd));
    EXPECT_TRUE(QFileInfo::exists(dir + "/one.cbz"));
    QFile::remove(keepCwd);
}
