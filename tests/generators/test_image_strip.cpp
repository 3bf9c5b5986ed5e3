// Image strips: canvas sizes and cell places of the three layouts, stretching, transparency,
// unreadable inputs, refusals and the remembered options.
#include <gtest/gtest.h>

#include <QImage>
#include <QSpinBox>
#include <QThreadPool>

#include "TestServices.h"
#include "TestUtil.h"
#include "foundation/uBigIni.h"
#include "foundation/uWorkPools.h"
#include "generators/uGeneratorFileList.h"
#include "generators/uImageStrip.h"
#include "foundation/uFileListView.h"

#include <QHeaderView>

namespace {
QString solid(const QString& dir, const QString& name, QSize size, const QColor& colour)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(colour);
    const QString f = dir + "/" + name + ".png";
    EXPECT_TRUE(img.save(f));
    return f;
}

TStripSettings fixedCells(int type, int w, int h)
{
    TStripSettings s;
    s.Type = type;
    s.Adjust = false;
    s.Width = w;
    s.Height = h;
    s.BGColor = ColorText::clWhite;
    return s;
}
}

TEST(ImageStrip, LayoutsGiveTheirCanvasAndCellPlaces)
{
    const QString dir = TestUtil::freshDir("strip");
    QStringList files;
    QList<QColor> colours;
    for (int i = 0; i < 10; ++i) {
        colours << QColor::fromHsv(i * 30, 255, 220).toRgb();
        files << solid(dir, QString::number(i), QSize(30 + i, 20), colours.last());
    }
    struct Case {
        int type, spacing, perRow, count;
        QSize canvas;
        QPoint thirdCell;
        QPoint emptyPoint;  // a point that stays background (or -1 when none)
    } cases[] = {
        // Column of 150 x 150 cells spaced by 10: images at tops 0, 160 and 320.
        {TStripSettings::Horizontal, 10, 8, 3, {150, 470}, {0, 320}, {75, 155}},
        // Row: lefts 0, 160 and 320.
        {TStripSettings::Vertical, 10, 8, 3, {470, 150}, {320, 0}, {155, 75}},
        // Ten images four a row: three rows; the last two cells of the third row stay empty.
        {TStripSettings::Mosiac, 0, 4, 10, {600, 450}, {300, 0}, {375, 375}},
        // One image: exactly one cell.
        {TStripSettings::Horizontal, 10, 4, 1, {150, 150}, {-1, -1}, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type * 100 + c.count);
        TStripSettings s = fixedCells(c.type, 150, 150);
        s.HorizSpacing = s.VertSpacing = c.spacing;
        s.MosiacThumbs = c.perRow;
        TStripJob job(s, files.mid(0, c.count));
        ASSERT_TRUE(job.Prepare()) << job.Result().Message.toStdString();
        const TStripResult r = job.Run();
        ASSERT_EQ(r.status, TStripResult::Status::Ok);
        ASSERT_EQ(r.Canvas.size(), c.canvas);
        // Every image is stretched over its whole cell.
        EXPECT_EQ(r.Canvas.pixelColor(1, 1), colours[0]);
        EXPECT_EQ(r.Canvas.pixelColor(148, 148), colours[0]);
        if (c.thirdCell.x() >= 0) {
            EXPECT_EQ(job.CellRect(2).topLeft(), c.thirdCell);
            EXPECT_EQ(r.Canvas.pixelColor(c.thirdCell + QPoint(75, 75)), colours[2]);
            EXPECT_EQ(r.Canvas.pixelColor(c.emptyPoint), QColor(Qt::white));
        }
    }
}

TEST(ImageStrip, AutoAdjustTakesLargestSidesAndTransparencyShowsThrough)
{
    const QString dir = TestUtil::freshDir("strip");
    QImage holed(50, 100, QImage::Format_ARGB32);
    holed.fill(Qt::red);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            holed.setPixelColor(x, y, Qt::transparent);
    ASSERT_TRUE(holed.save(dir + "/holed.png"));
    const QStringList files = {solid(dir, "wide", {100, 50}, Qt::blue), dir + "/holed.png"};

    TStripSettings s;
    s.Type = TStripSettings::Vertical;
    s.Adjust = true;
    s.Width = s.Height = 7;  // not used while the size adjusts itself
    s.Transparent = true;
    s.BGColor = ColorText::clWhite;
    TStripJob job(s, files);
    ASSERT_TRUE(job.Prepare());
    EXPECT_EQ(job.CellSize(), QSize(100, 100));
    const TStripResult r = job.Run();
    ASSERT_EQ(r.Canvas.size(), QSize(200, 100));
    EXPECT_EQ(r.Canvas.pixelColor(50, 90), QColor(Qt::blue));       // 100 x 50 stretched to 100 x 100
    EXPECT_EQ(r.Canvas.pixelColor(110, 10).alpha(), 0);              // the hole stays transparent
    EXPECT_EQ(r.Canvas.pixelColor(150, 90), QColor(Qt::red));
}

TEST(ImageStrip, UnreadableFilesAreSkippedAndCountedAndBadRunsRefused)
{
    const QString dir = TestUtil::freshDir("strip");
    const QString good = solid(dir, "a", {10, 10}, Qt::green);
    const QString broken = TestUtil::writeFile(dir + "/b.png", "not a picture");
    TStripJob job(fixedCells(TStripSettings::Horizontal, 20, 20), {broken, good, dir + "/missing.jpg"});
    ASSERT_TRUE(job.Prepare());
    const TStripResult r = job.Run();
    EXPECT_EQ(r.Unreadable, (QStringList{broken, dir + "/missing.jpg"}));
    ASSERT_EQ(r.Canvas.size(), QSize(20, 20));  // only the readable image takes a cell
    EXPECT_EQ(r.Canvas.pixelColor(10, 10), QColor(Qt::green));

    auto refused = [&](TStripSettings s, QStringList files) {
        TStripJob j(s, files);
        return j.Prepare() ? QString() : j.Result().Message;
    };
    TStripSettings zeroPerRow = fixedCells(TStripSettings::Mosiac, 20, 20);
    zeroPerRow.MosiacThumbs = 0;
    EXPECT_FALSE(refused(zeroPerRow, {good}).isEmpty());
    // A canvas that would need gigabytes is refused before anything is allocated.
    EXPECT_TRUE(refused(fixedCells(TStripSettings::Horizontal, 30000, 30000), {good}).contains("too large"));
    EXPECT_TRUE(refused(fixedCells(TStripSettings::Vertical, 20, 20), {broken}).contains("readable"));
}

TEST(ImageStrip, OptionsRoundTripInDialogsSection)
{
    const QString iniFile = TestUtil::freshDir("ini") + "/Tamrindo.cfg";
    {
        TBigIniFile ini(iniFile);
        TStripSettings d;
        d.Read(ini);
        EXPECT_EQ(d.MosiacThumbs, 8);
        EXPECT_TRUE(d.Adjust);
        TStripSettings s;
        s.Type = 2;
        s.HorizSpacing = 3;
        s.VertSpacing = 4;
        s.MosiacThumbs = 5;
        s.BGColor = ColorText::clRed;
        s.Transparent = true;
        s.Adjust = false;
        s.Width = 64;
        s.Height = 48;
        s.Write(ini);
        ASSERT_TRUE(ini.UpdateFile());
    }
    TBigIniFile ini(iniFile);
    EXPECT_EQ(ini.ReadString("Dialogs", "Strip_Mosiac", ""), "5");
    EXPECT_EQ(ini.ReadString("Dialogs", "Strip_Trans", ""), "1");
    EXPECT_EQ(ini.ReadString("Dialogs", "Strip_BGColor", ""), "clRed");
    TfrmDLGStrip dlg(SharedTestServices(), ini);
    const TStripSettings back = dlg.Settings();
    EXPECT_EQ(back.Type, 2);
    EXPECT_EQ(back.HorizSpacing, 3);
    EXPECT_EQ(back.VertSpacing, 4);
    EXPECT_EQ(back.BGColor, ColorText::clRed);
    EXPECT_TRUE(back.Transparent);
    EXPECT_FALSE(back.Adjust);
    EXPECT_EQ(back.Width, 64);
    EXPECT_EQ(back.Height, 48);
    EXPECT_TRUE(dlg.seWidth->isEnabled());  // sizes are typed while the size does not adjust itself
    EXPECT_FALSE(dlg.InputsComplete());     // an empty list cannot run
    dlg.AddFile("/x.png");
    EXPECT_TRUE(dlg.InputsComplete());
}

TEST(ImageStrip, LargePicturesFinishWithEveryPoolAtOneThread)
{
    // The resampler splits large pictures over the helper pool and waits for the pieces; the
    // decoding must never hold the threads those pieces need.
    const QString dir = TestUtil::freshDir("strip");
    QStringList files;
    for (int i = 0; i < 3; ++i)
        files << solid(dir, QString::number(i), {1600, 1200}, Qt::darkCyan);
    TWorkPool& helpers = HelperPool();
    const int helperThreads = helpers.MaxThreadCount(), decodeThreads = GeneratorDecodePool()->maxThreadCount();
    helpers.SetMaxThreadCount(1);
    GeneratorDecodePool()->setMaxThreadCount(1);
    TStripJob job(fixedCells(TStripSettings::Vertical, 160, 120), files);
    ASSERT_TRUE(job.Prepare());
    const TStripResult r = job.Run();
    helpers.SetMaxThreadCount(helperThreads);
    GeneratorDecodePool()->setMaxThreadCount(decodeThreads);
    ASSERT_EQ(r.Canvas.size(), QSize(480, 120));
    EXPECT_EQ(r.Canvas.pixelColor(400, 60), QColor(Qt::darkCyan));
}

// The dialog's file list: each path once in the order added, a header click sorting once,
// and its move, delete and clear commands on the selected rows.
TEST(ImageStripWindow, FileListCommands)
{
    const QString dir = TestUtil::freshDir("striplist");
    TBigIniFile ini(dir + "/main.ini");
    TTestServices services;
    services.AskAnswer = [](const QString&) { return TAnswer(6); };
    TfrmDLGStrip dlg(services, ini);
    TGeneratorFileList& list = *dlg.FileList;
    int changes = 0;
    QObject::connect(&list, &TGeneratorFileList::changed, [&] { ++changes; });
    const QString b = dir + "/b.png", a = dir + "/a.png", c = dir + "/c.png";
    list.AddFiles({b, a, b, ""});
    list.AddFile(a);
    list.AddFile(c);
    EXPECT_EQ(dlg.Files(), (QStringList{b, a, c}));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(list.lvFiles->model()->headerData(0, Qt::Horizontal).toString(), "Filename");
    EXPECT_EQ(list.lvFiles->Cell(1, 0), a);

    list.lvFiles->SetRowSelected(2, true);
    list.lvFiles->SetCurrentRow(2);
    list.actFileMoveUpExecute();
    EXPECT_EQ(list.Files(), (QStringList{b, c, a}));
    list.actFileMoveUpExecute();  // the moved row stays the selected one
    EXPECT_EQ(list.Files(), (QStringList{c, b, a}));
    list.actFileMoveUpExecute();  // already first
    EXPECT_EQ(list.Files(), (QStringList{c, b, a}));
    list.actFileMoveDownExecute();
    EXPECT_EQ(list.Files(), (QStringList{b, c, a}));
    EXPECT_EQ(list.lvFiles->SelectedFiles(), QStringList{c});

    list.lvFiles->header()->sectionClicked(0);
    EXPECT_EQ(list.Files(), (QStringList{a, b, c}));
    list.lvFiles->header()->sectionClicked(0);
    EXPECT_EQ(list.Files(), (QStringList{c, b, a}));
    list.AddFile(dir + "/0.png");  // added after the sort: at the end
    EXPECT_EQ(list.Files().last(), dir + "/0.png");

    list.lvFiles->clearSelection();
    list.lvFiles->SetRowSelected(1, true);
    list.lvFiles->SetRowSelected(3, true);
    list.actFileDeleteExecute();
    EXPECT_EQ(services.Questions.last(), "This will remove [2] entries, okay to continue?");
    EXPECT_EQ(list.Files(), (QStringList{c, a}));
    services.AskAnswer = [](const QString&) { return TAnswer(7); };
    list.actFileClearExecute();
    EXPECT_EQ(list.Count(), 2);
    services.AskAnswer = [](const QString&) { return TAnswer(6); };
    list.actFileClearExecute();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.IsListed(a));
}
