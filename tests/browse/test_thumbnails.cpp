#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMouseEvent>

#include "BrowseFixtures.h"
#include "TestUtil.h"
#include "browse/uBrowserListing.h"
#include "browse/uBrowserModel.h"
#include "browse/uFrameThumbNail.h"

using namespace TestUtil;
using namespace BrowseFixtures;

TEST(ThumbPages, LayoutTable)
{
    struct Case {
        QSize box, tile;
        int cols, rows, page;
    } cases[] = {
        {{640, 480}, {150, 150}, 4, 3, 12},
        {{155, 155}, {150, 150}, 1, 1, 1},
        {{154, 480}, {150, 150}, 0, 3, 0},  // smaller than one tile: no tiles
        {{1280, 900}, {200, 100}, 6, 8, 48},
        {{640, 480}, {0, 150}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const TThumbPage p = ComputeThumbPage(c.box, c.tile);
        EXPECT_EQ(p.Columns, c.cols) << c.box.width() << "x" << c.box.height();
        EXPECT_EQ(p.Rows, c.rows);
        EXPECT_EQ(p.PageSize, c.page);
    }
    const TThumbPage p = ComputeThumbPage({640, 480}, {150, 150});
    EXPECT_EQ(ThumbTilePosition(5, p, {150, 150}), QPoint(155, 155));
    EXPECT_EQ(ThumbTilePosition(11, p, {150, 150}), QPoint(465, 310));
}

TEST(ThumbPages, LabelsAndPaging)
{
    struct Label {
        int start, size, count;
        const char* text;
    } labels[] = {
        {0, 12, 30, "Page 1 / 3"},  {24, 12, 30, "Page 3 / 3"}, {12, 12, 30, "Page 2 / 3"},
        {0, 0, 30, "Page 1 / 1"},   {0, 12, 0, "Page 1 / 0"},   {12000, 10, 12345, "Page 1,201 / 1,235"},
    };
    for (const Label& l : labels)
        EXPECT_EQ(ThumbPageLabel(l.start, l.size, l.count), QString::fromLatin1(l.text)) << l.text;

    // 21 entries, 10 a page: Next walks 0 -> 10 -> 20 -> 0; Back from the first page
    // reaches the last page (entry 20 alone), and walks back from there.
    EXPECT_EQ(NextPageStart(0, 10, 21), 10);
    EXPECT_EQ(NextPageStart(10, 10, 21), 20);
    EXPECT_EQ(NextPageStart(20, 10, 21), 0);
    EXPECT_EQ(BackPageStart(0, 10, 21), 20);
    EXPECT_EQ(BackPageStart(20, 10, 21), 10);
    EXPECT_EQ(BackPageStart(10, 10, 21), 0);
    EXPECT_EQ(BackPageStart(0, 10, 20), 10);  // exact multiple: the last full page
    EXPECT_EQ(BackPageStart(0, 10, 5), 0);     // one page only

    const auto items = PageSkipItems(10, 25);
    ASSERT_EQ(items.size(), 3);
    // Each caption names the page's own first and last entry.
    EXPECT_EQ(items[0].first, QStringLiteral("Page 1 - (1/10)"));
    EXPECT_EQ(items[1].first, QStringLiteral("Page 2 - (11/20)"));
    EXPECT_EQ(items[2].first, QStringLiteral("Page 3 - (21/25)"));
    EXPECT_EQ(items[2].second, 20);
    EXPECT_EQ(PageSkipItems(10, 20).last().first, QStringLiteral("Page 2 - (11/20)"));
    EXPECT_EQ(PageSkipItems(10, 1), (QList<QPair<QString, int>>{{QStringLiteral("Page 1 - (1/1)"), 0}}));
    EXPECT_TRUE(PageSkipItems(0, 25).isEmpty());
}

TEST(ThumbCaption, ShortensLongNamesByCharacters)
{
    struct Case {
        QString name, want;
    } cases[] = {
        {"averyveryverylongname.jpg", "averyver...name.jpg"},
        {"abcdefghijklmno.jpg", "abcdefghijklmno.jpg"},        // 19 characters: whole
        {"abcdefghijklmnop.jpg", "abcdefgh...mnop.jpg"},       // 20 characters: shortened
        // Twelve two-byte letters (24 bytes) stay whole: the rule counts characters.
        {QString::fromUtf8("äöüßéèêëïîôû"), QString::fromUtf8("äöüßéèêëïîôû")},
        // A long multi-byte name is cut between letters, never through one.
        {QString::fromUtf8("Ünïcödé_fötögräfïé_ñr1.jpg"), QString::fromUtf8("Ünïcödé_..._ñr1.jpg")},
        // Characters outside the basic plane count as one each.
        {QString::fromUtf8("😀😀😀😀😀😀😀😀😀😀_photo.jpg"), QString::fromUtf8("😀😀😀😀😀😀😀😀...hoto.jpg")},
    };
    for (const Case& c : cases) {
        const QString got = ShortenThumbCaption(c.name);
        EXPECT_EQ(got, c.want) << c.name.toStdString();
        EXPECT_FALSE(got.contains(QChar::ReplacementCharacter));
        EXPECT_EQ(QString::fromUtf8(got.toUtf8()), got);
    }
}

namespace {
struct GridHarness {
    TBrowserModel model;
    ThumbnailGrid grid;
    explicit GridHarness(int cols = 4, int rows = 2)
    {
        grid.setModel(&model);
        TThumbOptions o;
        o.Width = o.Height = 120;
        grid.SetOptions(o);
        grid.resize(cols * 125 + 20, rows * 125 + 20);
        grid.show();
        QApplication::processEvents();
    }
    void load(const QString& folder)
    {
        model.SetEntries(ListBrowserEntries(folder));
        grid.SetPageStart(0);
    }
    // The tile's picture is a solid colour: its centre pixel must be that file's colour.
    void expectTilesShowTheirOwnFiles(const QHash<QString, QColor>& colours, int* loaded = nullptr)
    {
        int n = 0;
        for (int row : grid.PageRows()) {
            const QString path = grid.PathAt(row);
            ASSERT_TRUE(colours.contains(path)) << path.toStdString();
            if (const TThumb* t = grid.ThumbOf(row)) {
                ASSERT_FALSE(t->Image.isNull()) << path.toStdString();
                EXPECT_TRUE(near(t->Image.pixel(t->Image.width() / 2, t->Image.height() / 2), colours[path]))
                    << path.toStdString();
                ++n;
            }
        }
        if (loaded)
            *loaded = n;
    }
};

QHash<QString, QColor> makeFolder(const QString& dir, int count, int colourBase, int w = 320, int h = 240)
{
    QHash<QString, QColor> colours;
    for (int i = 0; i < count; ++i) {
        const QString path = dir + QStringLiteral("/img%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        colours.insert(path, colourOf(colourBase + i));
        writeImage(path, colours[path], w, h);
    }
    return colours;
}
}

TEST(ThumbnailGrid, PageOfGeneratedJpegsFills)
{
    const QString dir = freshDir(QStringLiteral("grid"));
    makeFolder(dir, 11, 0, 400, 200);
    QDir().mkpath(dir + QStringLiteral("/Sub"));
    GridHarness h;
    TThumbnailLoader::Shared().ClearCache();
    h.load(dir);
    ASSERT_EQ(h.grid.PageSize(), 8);
    EXPECT_EQ(h.grid.PageLabel(), QStringLiteral("Page 1 / 2"));
    TThumbnailLoader::Shared().WaitForIdle();
    EXPECT_FALSE(h.grid.IsBuilding());

    // First tile is the sub-folder (an icon, no decoded thumbnail); the seven images follow.
    EXPECT_EQ(h.grid.PathAt(0), dir + QStringLiteral("/Sub/"));
    EXPECT_EQ(h.grid.ThumbOf(0), nullptr);
    int loaded = 0;
    for (int row = 1; row < 8; ++row) {
        const TThumb* t = h.grid.ThumbOf(row);
        ASSERT_NE(t, nullptr) << row;
        EXPECT_EQ(t->Original, QSize(400, 200));
        EXPECT_LE(t->Image.width(), h.grid.PictureBox().width());
        EXPECT_LE(t->Image.height(), h.grid.PictureBox().height());
        EXPECT_EQ(t->Image.width(), h.grid.PictureBox().width());  // wide picture touches the sides
        ++loaded;
    }
    EXPECT_EQ(loaded, 7);
    EXPECT_EQ(h.grid.CaptionOf(1), QStringLiteral("img000.jpg\n(400/200)"));

    // The last page holds the remaining four images.
    h.grid.NextPage();
    EXPECT_EQ(h.grid.PageStart(), 8);
    EXPECT_EQ(h.grid.PageLabel(), QStringLiteral("Page 2 / 2"));
    TThumbnailLoader::Shared().WaitForIdle();
    EXPECT_EQ(h.grid.PageRows().size(), 4);
    for (int row : h.grid.PageRows())
        EXPECT_NE(h.grid.ThumbOf(row), nullptr);
}

TEST(ThumbnailGrid, UnreadableImageGetsTheErrorCaption)
{
    const QString dir = freshDir(QStringLiteral("broken"));
    writeFile(dir + QStringLiteral("/bad.jpg"), "not a jpeg at all");
    GridHarness h;
    h.load(dir);
    TThumbnailLoader::Shared().WaitForIdle();
    const TThumb* t = h.grid.ThumbOf(0);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->Failed);
    EXPECT_EQ(h.grid.CaptionOf(0), QStringLiteral("bad.jpg\nError Loading!"));
    EXPECT_FALSE(h.grid.HintOf(0).contains(QStringLiteral(" px)")));
}

TEST(ThumbnailGrid, FolderChangeMidBuildLeavesNoStaleTile)
{
    const QString a = freshDir(QStringLiteral("stale-a")), b = freshDir(QStringLiteral("stale-b"));
    // Large pictures in A so that its decodes are still running when the folder changes.
    makeFolder(a, 8, 0, 2400, 1800);
    const auto coloursB = makeFolder(b, 8, 100, 300, 200);
    GridHarness h;
    TThumbnailLoader::Shared().ClearCache();
    h.load(a);
    EXPECT_TRUE(h.grid.IsBuilding());
    h.load(b);
    TThumbnailLoader::Shared().WaitForIdle();
    EXPECT_FALSE(h.grid.IsBuilding());
    int loaded = 0;
    h.expectTilesShowTheirOwnFiles(coloursB, &loaded);
    EXPECT_EQ(loaded, 8);
}

TEST(ThumbnailGrid, StopMidBuildLeavesOnlyTrueTilesAndNothingRunning)
{
    const QString dir = freshDir(QStringLiteral("stop"));
    // More tiles than worker threads, so most decodes are still queued when Stop comes.
    const auto colours = makeFolder(dir, 48, 200, 1600, 1200);
    GridHarness h(8, 6);
    TThumbnailLoader::Shared().ClearCache();
    h.load(dir);
    h.grid.Stop();
    EXPECT_FALSE(h.grid.IsBuilding());
    TThumbnailLoader::Shared().WaitForIdle();
    EXPECT_EQ(TThumbnailLoader::Shared().InFlight(), 0);
    int loaded = -1;
    h.expectTilesShowTheirOwnFiles(colours, &loaded);
    EXPECT_LT(loaded, 48);  // queued decodes were dropped

    // Building the page again finishes it.
    h.grid.SetPageStart(0);
    TThumbnailLoader::Shared().WaitForIdle();
    h.expectTilesShowTheirOwnFiles(colours, &loaded);
    EXPECT_EQ(loaded, 48);
}

TEST(ThumbnailGrid, CacheKeyFollowsFileAndTileSize)
{
    const QString dir = freshDir(QStringLiteral("key"));
    const QString f = writeImage(dir + QStringLiteral("/k.jpg"), Qt::red);
    const QString k1 = TThumbnailLoader::KeyFor(f, {100, 100}, 0);
    EXPECT_EQ(k1, TThumbnailLoader::KeyFor(f, {100, 100}, 0));
    EXPECT_NE(k1, TThumbnailLoader::KeyFor(f, {120, 100}, 0));
    EXPECT_NE(k1, TThumbnailLoader::KeyFor(f, {100, 100}, 1));
    writeImage(f, Qt::blue, 330, 240);  // rewritten: other size
    EXPECT_NE(k1, TThumbnailLoader::KeyFor(f, {100, 100}, 0));
    EXPECT_TRUE(TThumbnailLoader::KeyFor(dir + QStringLiteral("/none.jpg"), {100, 100}, 0).isEmpty());
}

TEST(ThumbnailGrid, SelectedTilesFollowTheSharedSelection)
{
    const QString dir = freshDir(QStringLiteral("sel"));
    makeFolder(dir, 10, 0);
    GridHarness h;
    QItemSelectionModel sel(&h.model);
    h.grid.setSelectionModel(&sel);
    h.load(dir);
    sel.select(h.model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel.select(h.model.index(9, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);  // next page
    EXPECT_EQ(h.grid.SelectedTilePaths(), QStringList{h.model.PathAt(1)});
    // A plain click toggles the tile's row.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(h.grid.viewport(), &press);
    EXPECT_TRUE(sel.isRowSelected(0, {}));
    QApplication::sendEvent(h.grid.viewport(), &press);
    EXPECT_FALSE(sel.isRowSelected(0, {}));
}

TEST(ThumbnailGrid, HiddenGridDecodesNothingUntilShown)
{
    const QString dir = freshDir(QStringLiteral("hidden"));
    makeFolder(dir, 6, 300);
    GridHarness h;
    // Decodes left over from earlier grids finish first: only this grid's work is counted.
    TThumbnailLoader::Shared().WaitForIdle();
    TThumbnailLoader::Shared().ClearCache();
    h.grid.hide();
    h.load(dir);
    EXPECT_FALSE(h.grid.IsBuilding());
    EXPECT_EQ(TThumbnailLoader::Shared().InFlight(), 0);
    EXPECT_EQ(h.grid.ThumbOf(0), nullptr);
    h.grid.show();
    QApplication::processEvents();
    TThumbnailLoader::Shared().WaitForIdle();
    for (int row : h.grid.PageRows())
        EXPECT_NE(h.grid.ThumbOf(row), nullptr) << row;
}

// Workers decode together only while the pictures they will hold fit the loader's memory
// budget: two 1000 x 1000 pictures (4 MB each) under a 6 MB budget never decode at once,
// however many threads there are; small ones still share it.
TEST(ThumbnailLoader, AdmitsDecodesByTheirMemory)
{
    const QString dir = freshDir(QStringLiteral("budget"));
    TThumbnailLoader loader;
    loader.DecodeBudget().SetCapacity(qint64(6) << 20);
    const QSize box(1000, 1000);  // no reduction: the full picture is the cost
    struct Case {
        int side;
        int files;
        qint64 maxPeak;  // most admitted at once
    } cases[] = {{1000, 6, qint64(4000000)}, {200, 12, qint64(6) << 20}};
    int n = 0;
    for (const Case& c : cases) {
        QList<TThumbnailLoader::Job> jobs;
        for (int i = 0; i < c.files; ++i) {
            const QString p = writeImage(dir + QStringLiteral("/p%1.png").arg(n++), colourOf(i), c.side, c.side);
            jobs.append({p, TThumbnailLoader::KeyFor(p, box, 0)});
        }
        loader.DecodeBudget().ResetPeak();
        loader.Request(&loader, jobs, box, 0);
        loader.WaitForIdle();
        for (const auto& j : jobs)
            ASSERT_NE(loader.Find(j.Key), nullptr) << "every job ran";
        EXPECT_LE(loader.DecodeBudget().Peak(), c.maxPeak) << c.side;
        EXPECT_GE(loader.DecodeBudget().Peak(), qint64(c.side) * c.side * 4);
    }
}
