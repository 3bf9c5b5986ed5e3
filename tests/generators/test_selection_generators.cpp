// Mosaics, watermarks, multi-page TIFF and animated GIF, the CSV file list and the ZIP of
// the selection: pixels and bytes of small generated inputs, failures, and the commands run
// through their real dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSpinBox>

#include <archive.h>
#include <archive_entry.h>

#include "TestServices.h"
#include "TestUtil.h"
#include "foundation/uBigIni.h"
#include "foundation/uFileUtils.h"
#include "foundation/uJobRun.h"
#include "foundation/uDLGCSVViewer.h"
#include "generators/uDLGFileList.h"
#include "generators/uDLGGenerateWatermark.h"
#include "generators/uDLGMosiac.h"
#include "generators/uDLGPagedImageGenerator.h"
#include "generators/uFileListCsv.h"
#include "generators/uMosaic.h"
#include "generators/uPagedImage.h"
#include "generators/uWatermark.h"

namespace {
// Returns the path it was given, so a call can stand inside a file list. The format follows the
// file's extension. The check is an EXPECT because gtest's ASSERT macros only compile in functions
// that return void.
QString save(const QImage& img, const QString& file)
{
    EXPECT_TRUE(img.save(file)) << file.toStdString();
    return file;
}

QImage solid(QSize size, const QColor& c, QImage::Format f = QImage::Format_ARGB32)
{
    // A new QImage of a given size holds uninitialised pixels, so the fill is what makes its
    // content defined.
    QImage img(size, f);
    img.fill(c);
    return img;
}

QByteArray checksum(const QImage& img)
{
    // Images of different formats are compared by what they show: an RGB32 picture gets alpha 255
    // here and so matches an ARGB32 one with the same opaque pixels. Each line adds width * 4
    // bytes, the pixels and nothing else.
    const QImage i = img.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (int y = 0; y < i.height(); ++y)
        h.addData(QByteArrayView(reinterpret_cast<const char*>(i.constScanLine(y)), i.width() * 4));
    return h.result().toHex();
}

int meanEven(int a, int b)
{
    // Averages two channel values and rounds a half to the even neighbour. 0 and 255 add up to
    // 255, whose half 127.5 is cut to 127, which is odd, so the result is 128. 10 and 255 give
    // 132.5 and stay at 132. An even sum divides exactly.
    const int s = a + b;
    return (s & 1) ? ((s >> 1) + ((s >> 1) & 1)) : (s >> 1);
}

// A page of the shell whose selection the test sets.
class SelectionPage : public TframePage {
public:
    // The selection and the current item are fixed here, and the two overrides hand them back
    // unchanged, so a command sees exactly what the test gave it. Left out, the item is an empty
    // string.
    explicit SelectionPage(QStringList sel, QString item = {}) : TframePage(6), m_sel(std::move(sel)), m_item(std::move(item)) {}
    QStringList GetSelectedFiles() const override { return m_sel; }
    QString GetCurrentItem() const override { return m_item; }

private:
    QStringList m_sel;
    QString m_item;
};

// Fields of one RFC 4180 line.
QStringList parseCsvLine(const QString& line)
{
    // Splits by walking the characters once with one flag, since a comma ends a field only outside
    // quotes. It takes a single line without its CR LF.
    QStringList out;
    QString f;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote character and does not end the
            // field, so this test must come before the one for a closing quote. The field "quote
            // ""q"".gif" comes out as quote "q".gif.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"')
                f += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                f += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            out << f;
            f.clear();
        } else {
            f += c;
        }
    }
    // The last field has no comma behind it and is added here. A line ending in a comma therefore
    // gives an empty last field, and an empty line gives one empty field.
    out << f;
    return out;
}

// Lists the entry names in the order they are stored in the archive. A file that cannot be opened
// gives an empty list, which then fails the comparison in the calling test.
QStringList zipEntries(const QString& file)
{
    QStringList names;
    archive* a = archive_read_new();
    archive_read_support_format_all(a);
    if (archive_read_open_filename(a, file.toLocal8Bit().constData(), 10240) == ARCHIVE_OK) {
        archive_entry* e = nullptr;
        // Reading the next header skips the data of the entry before it, so nothing is unpacked.
        // The loop ends at the end of the archive as well as on an error or warning. Names are
        // copied into QStrings at once because the entry is reused for the next header.
        while (archive_read_next_header(a, &e) == ARCHIVE_OK)
            names << QString::fromUtf8(archive_entry_pathname_utf8(e));
    }
    archive_read_free(a);
    return names;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Mosaic

TEST(Mosaic, ResultSizesAndStatistics)
{
    // The result is the number of samples times the cell size: 100 / 10 = 10 samples of 32 pixels
    // make 320, and 50 / 10 = 5 samples of 16 pixels make 80. An empty source gives an empty size.
    struct Case {
        QSize source;
        int w, h, skip;
        QSize result;
    } cases[] = {
        {{100, 100}, 32, 32, 10, {320, 320}},
        {{100, 50}, 32, 16, 10, {320, 80}},
        {{100, 100}, 32, 32, 0, {3200, 3200}},  // a skip below 1 counts as 1
        {{0, 0}, 32, 32, 10, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MosaicResultSize(c.source, c.w, c.h, c.skip), c.result);
    // The settings keep their defaults here. A result of 320 x 320 is about 0.1 megapixel, which
    // the text shows as 0, and a 96 pixel strip holds three cells of 32.
    TMosaicSettings s;
    const QStringList lines = MosaicStatsLines({100, 100}, {96, 32}, s);
    EXPECT_EQ(lines[0], "Resulting Image Size : (320px / 320px) - [0 mp]");
    EXPECT_EQ(lines[1], "Strip Image Cell Count : (3)");
}

TEST(Mosaic, SameSeedSamePictureAndIncrementalCellsCycle)
{
    // A source with a gradient and a transparent band; a strip of three coloured cells.
    QImage source(100, 60, QImage::Format_ARGB32);
    // The largest values are 99 * 2 = 198 in red and 59 * 4 = 236 in green, so no channel wraps.
    // Neighbouring samples differ in colour, so a tile drawn in the wrong place changes the
    // checksum.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            source.setPixel(x, y, y >= 40 && y < 50 ? qRgba(0, 0, 0, 0) : qRgba(x * 2, y * 4, 100, 255));
    QImage strip(96, 32, QImage::Format_RGB32);
    const QRgb cells[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    // Every cell has one flat colour, so a whole tile can be predicted from one cell colour and
    // one source pixel.
    for (int i = 0; i < 3; ++i)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                strip.setPixel(i * 32 + x, y, cells[i]);
    TMosaicSettings s;
    s.StripWidth = 32, s.StripHeight = 32, s.PixelSkip = 10;

    // The first two pictures share a seed and must match to the pixel; the third differs only in
    // its seed. With 50 visible tiles (10 columns by 6 rows, less the clear row) another choice of
    // cells shows up in the checksum.
    const TMosaicResult a = RenderMosaic(source, strip, s, 42), b = RenderMosaic(source, strip, s, 42),
                        c = RenderMosaic(source, strip, s, 7);
    ASSERT_EQ(a.status, TMosaicResult::Status::Ok);
    // 100 / 10 * 32 = 320 wide and 60 / 10 * 32 = 192 high.
    EXPECT_EQ(a.Canvas.size(), QSize(320, 192));
    EXPECT_EQ(checksum(a.Canvas), checksum(b.Canvas));
    EXPECT_NE(checksum(a.Canvas), checksum(c.Canvas));

    // Incremental: tiles in reading order take the cells in turn from the start cell; the
    // transparent band (sample row 4) and the far edges draw nothing.
    s.Increment = true;
    const TMosaicResult inc = RenderMosaic(source, strip, s, 42);
    ASSERT_EQ(inc.status, TMosaicResult::Status::Ok);
    QImage expected(320, 192, QImage::Format_ARGB32);
    expected.fill(Qt::transparent);
    // The result does not tell which cell came first, so it is worked out from a pixel inside the
    // first tile. The source pixel there is (0, 0, 100): a red cell gives (128, 0, 50), a green
    // one (0, 128, 50) and a blue one (0, 0, 178), so only one can match.
    int start = -1;
    for (int k = 0; k < 3 && start < 0; ++k) {
        const QRgb px = source.pixel(0, 0);
        const QRgb got = inc.Canvas.pixel(5, 5);
        if (got == qRgba(meanEven(qRed(cells[k]), qRed(px)), meanEven(qGreen(cells[k]), qGreen(px)),
                         meanEven(qBlue(cells[k]), qBlue(px)), 255))
            start = k;
    }
    // Without a match start stays at -1 and the prediction below would index the cells wrongly, so
    // the test ends here.
    ASSERT_GE(start, 0);
    int n = 0;
    // Both loops run one step past the last sample, to y = 60 and x = 100, so that the far edges
    // are visited and seen to add no tile.
    for (int r = 0; r * 10 <= 60; ++r)
        for (int col = 0; col * 10 <= 100; ++col) {
            const int x = col * 10, y = r * 10;
            // The bounds are tested first, which keeps source.pixel from being asked for a point
            // outside the image. Skipping before n is raised means that a clear sample uses up no
            // cell: rows 0 to 3 take tiles 0 to 39, and row 5 goes on with tile 40.
            if (x >= 100 || y >= 60 || qAlpha(source.pixel(x, y)) == 0)
                continue;
            const QRgb px = source.pixel(x, y), cell = cells[(start + n++) % 3];
            const QRgb tinted = qRgba(meanEven(qRed(cell), qRed(px)), meanEven(qGreen(cell), qGreen(px)),
                                      meanEven(qBlue(cell), qBlue(px)), 255);
            for (int j = 0; j < 32; ++j)
                for (int i = 0; i < 32; ++i)
                    if (col * 32 + i < 320 && r * 32 + j < 192)
                        expected.setPixel(col * 32 + i, r * 32 + j, tinted);
        }
    // Only drawn tiles count, 50 in this picture.
    EXPECT_EQ(inc.Tiles, n);
    EXPECT_EQ(checksum(inc.Canvas), checksum(expected));
    EXPECT_EQ(qAlpha(inc.Canvas.pixel(10, 4 * 32 + 10)), 0);  // the transparent band stays clear
}

TEST(Mosaic, UnusableInputsAreRefusedWithTheirReason)
{
    // The source is good in each case, so a refusal can only come from the strip, the cell size or
    // the size of the result. A 20 x 20 strip has a size but no room for a whole 32 x 32 cell,
    // which is reported differently from a null image.
    const QImage source = solid({100, 100}, Qt::red);
    struct Case {
        QImage strip;
        int w, h, skip;
        const char* message;
    } cases[] = {
        {solid({20, 20}, Qt::blue), 32, 32, 10, "There's something wrong with the strip image, zero images in strip!"},
        {QImage(), 32, 32, 10, "There's something wrong with the strip image, Zero Width/Height!"},
        {solid({64, 64}, Qt::blue), 0, 32, 10, "Cannot have zero width on strip image!"},
        {solid({64, 64}, Qt::blue), 32, 0, 10, "Cannot have zero height on strip image!"},
        // 100 x 100 at skip 1 with 100-pixel cells: 10,000 x 10,000 pixels, over the cap.
        {solid({100, 100}, Qt::blue), 100, 100, 1, "Error Creating Output Image!"},
    };
    for (const Case& c : cases) {
        TMosaicSettings s;
        s.StripWidth = c.w, s.StripHeight = c.h, s.PixelSkip = c.skip;
        const TMosaicResult r = RenderMosaic(source, c.strip, s, 1);
        EXPECT_EQ(r.status, TMosaicResult::Status::Refused) << c.message;
        // Only the beginning of the message is fixed, so the rest may carry details. The canvas
        // must be null too, not merely blank.
        EXPECT_TRUE(r.Message.startsWith(QString::fromLatin1(c.message))) << r.Message.toStdString();
        EXPECT_TRUE(r.Canvas.isNull());
    }
}

TEST(Mosaic, CommandRunsThroughItsDialogAndOffersTheCurrentImage)
{
    const QString dir = TestUtil::freshDir("mosaic-cmd");
    const QString src = save(solid({50, 50}, Qt::green), dir + "/src.png");
    const QString strip = save(solid({64, 32}, Qt::white), dir + "/strip.png");
    TTestServices w;
    w.Options.ConfigFile = dir + "/Tamrindo.cfg";
    {
        // The entry is written before the command runs, and the braces end the life of this file
        // object before the command works with the same configuration file.
        TBigIniFile ini(w.Options.ConfigFile);
        ini.WriteString("Dialogs", "Mosiac_Warning", "1");
        ini.UpdateFile();
    }
    w.AddPage(new SelectionPage({}, src), dir, "page");
    // The answer 6 accepts the offer, and the dialog then opens with the current image already in
    // its source field. Tests that set no AskAnswer take the No path.
    w.AskAnswer = [](const QString&) { return 6; };
    QString stats;
    // Plays the user in the real dialog. The cast is to a reference, so any other dialog throws
    // std::bad_cast and fails the test instead of going unnoticed.
    w.ExecAnswer = [&](QDialog& d) {
        auto& dlg = dynamic_cast<TfrmDLGMosiac&>(d);
        EXPECT_EQ(dlg.feSource->text(), src);
        dlg.feStrip->setText(strip);
        dlg.seStrip_Width->setValue(32);
        dlg.seStrip_Height->setValue(32);
        dlg.sePixel_Skip->setValue(5);
        // The statistics are read right after this call, with all four inputs set: 50 / 5 * 32 =
        // 320 in both directions.
        dlg.UpdateStats();
        stats = dlg.memStats->toPlainText();
        dlg.accept();
        return int(QDialog::Accepted);
    };
    actGeneratorMosiacExecute(w);
    // The command only starts the job, so the checks on what it produced have to wait until the
    // job has finished.
    ASSERT_TRUE(TestUtil::waitForJobs());
    EXPECT_EQ(w.Questions, QStringList{"Use [src.png] for source image?"});
    EXPECT_TRUE(stats.startsWith("Resulting Image Size : (320px / 320px)")) << stats.toStdString();
    EXPECT_EQ(w.BitmapsOpened, 1);
    EXPECT_TRUE(w.Warnings.isEmpty()) << w.Warnings.join("\n").toStdString();
    // The file is read again from disk to see that the choices were stored. The fallback values
    // differ from the expected ones, so a missing entry fails the check.
    TBigIniFile ini(w.Options.ConfigFile);
    EXPECT_EQ(ini.ReadString("Dialogs", "Mosiac_Strip", ""), strip);
    EXPECT_EQ(ini.ReadInteger("Dialogs", "Mosiac_PixelSkip", 0), 5);
}

// ---------------------------------------------------------------------------------------------
// Watermark

TEST(Watermark, PlacementOfTheEightPlaces)
{
    // The centre is place 3, between the top row 0 to 2 and the bottom row 4 to 6. The right edge
    // is 1000 - 200 = 800, the bottom 800 - 100 = 700 and the centre (400, 350). Place 7, which
    // stretches the mark over the image, starts at the origin.
    const QSize image(1000, 800), mark(200, 100);
    const QPoint expected[] = {{0, 0}, {400, 0}, {800, 0}, {400, 350}, {0, 700}, {400, 700}, {800, 700}, {0, 0}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(WatermarkOrigin(i, image, mark), expected[i]) << i;
    EXPECT_EQ(WatermarkOrigin(42, image, mark), QPoint(400, 350));              // unknown: centre
    // The origin is not limited to the image: (100 - 300) / 2 = -100 and (100 - 200) / 2 = -50, so
    // the middle part of the large mark is what shows.
    EXPECT_EQ(WatermarkOrigin(3, QSize(100, 100), QSize(300, 200)), QPoint(-100, -50));  // larger than the image
}

TEST(Watermark, OpacitySetsAlphaAndStampsOnlyTheMarkArea)
{
    QImage mark(4, 4, QImage::Format_ARGB32);
    mark.fill(qRgba(255, 255, 255, 255));
    mark.setPixel(0, 0, qRgba(255, 255, 255, 30));  // a soft edge pixel
    mark.setPixel(3, 3, qRgba(0, 0, 0, 0));
    const QImage half = PrepareWatermark(mark, 128);
    // The opacity replaces the alpha of a visible pixel and does not scale it: alpha 30 becomes
    // 128, where scaling would give about 15. A fully clear pixel stays clear, so the shape of the
    // mark is kept.
    EXPECT_EQ(qAlpha(half.pixel(0, 0)), 128);
    EXPECT_EQ(qAlpha(half.pixel(3, 3)), 0);

    const QImage photo = solid({10, 10}, QColor(0, 0, 0), QImage::Format_RGB32);
    const QImage stamped = StampWatermark(photo, half, 6);  // bottom right: (6, 6)..(9, 9)
    EXPECT_EQ(stamped.format(), QImage::Format_RGB32);
    // One pixel outside the mark's corner at (6, 6), so it must still be black.
    EXPECT_EQ(qRed(stamped.pixel(5, 5)), 0);
    // White at alpha 128 over black gives about 128; the tolerance of 1 allows for rounding in the
    // blend.
    EXPECT_NEAR(qRed(stamped.pixel(7, 7)), 128, 1);
    EXPECT_EQ(qRed(stamped.pixel(9, 9)), 0);  // the clear corner of the mark
    // Opacity 0: the output equals the source.
    EXPECT_EQ(checksum(StampWatermark(photo, PrepareWatermark(mark, 0), 3)), checksum(photo));
    // Fit to image: the mark is stretched over the whole picture.
    const QImage fitted = StampWatermark(solid({40, 20}, Qt::black, QImage::Format_RGB32), PrepareWatermark(solid({4, 4}, Qt::white), 255), 7);
    // The first and the last pixel of the 40 x 20 picture are both white, which a 4 x 4 mark
    // reaches only when it is stretched.
    EXPECT_EQ(fitted.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(fitted.pixel(39, 19), qRgb(255, 255, 255));
}

TEST(Watermark, RunWritesInListOrderCountsFailuresAndNeverReplacesASourceUnasked)
{
    const QString dir = TestUtil::freshDir("watermark");
    QDir().mkpath(dir + "/out");
    const QString mark = save(solid({4, 4}, Qt::white), dir + "/mark.png");
    QStringList files;
    for (int i = 0; i < 6; ++i)
        files << save(solid({20, 10}, QColor::fromHsv(i * 40, 200, 200), QImage::Format_RGB32),
                      dir + QStringLiteral("/photo.final%1.jpg").arg(i));
    // After both insertions the order is photo 0, photo 1, the missing file, photo 2, the bad
    // file, then photos 3 to 5. That is why the log is checked at 2 and 4 and has eight lines.
    files.insert(2, dir + "/missing.jpg");
    QFile bad(dir + "/bad.png");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    files.insert(4, bad.fileName());

    TWatermarkSettings s;
    s.Watermark = mark, s.OutputDir = dir + "/out", s.Type = 0, s.Position = 0;
    TWatermarkJob job(s, files);
    // Prepare comes before Run, and its result is checked first because a run makes no sense
    // without a usable watermark.
    ASSERT_TRUE(job.Prepare());
    // The argument says whether a source may be replaced by its own output. Two bad inputs do not
    // change the overall status: they are counted and logged in their place in the list, and the
    // other six are written.
    const TWatermarkResult r = job.Run(false);
    EXPECT_EQ(r.status, TWatermarkResult::Status::Ok);
    EXPECT_EQ(r.Written.size(), 6);
    EXPECT_EQ(r.Failed, 2);
    ASSERT_EQ(r.Log.size(), 8);
    EXPECT_TRUE(r.Log[2].startsWith("Not written [" + dir + "/missing.jpg]"));
    EXPECT_TRUE(r.Log[4].startsWith("Not written [" + bad.fileName() + "]"));
    // Only the last extension is exchanged, so photo.final0.jpg becomes photo.final0.png and keeps
    // its inner dot.
    EXPECT_EQ(r.Log[0], "Written [" + dir + "/out/photo.final0.png]");
    const QImage out(dir + "/out/photo.final0.png");
    EXPECT_EQ(out.pixel(0, 0), qRgb(255, 255, 255));
    // Hidden files are listed as well, so a temporary file left behind would raise the count above
    // six.
    EXPECT_EQ(QDir(dir + "/out").entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), 6);

    // Writing PNGs beside PNG sources: the sources stay unless the user agreed.
    const QString png = save(solid({8, 8}, Qt::blue), dir + "/blue.png");
    TWatermarkSettings same = s;
    // With the output in the folder of the source and PNG as the type, the output name of blue.png
    // is blue.png itself.
    same.OutputDir = dir;
    TWatermarkJob clash(same, {png});
    ASSERT_TRUE(clash.Prepare());
    EXPECT_EQ(clash.SourceClashes(), QStringList{png});
    // Without consent the clash counts as skipped, and the pixel check proves that the blue source
    // is still there. The same prepared job then runs again with consent and turns it white.
    const TWatermarkResult kept = clash.Run(false);
    EXPECT_EQ(kept.Skipped, 1);
    EXPECT_EQ(QImage(png).pixel(0, 0), qRgb(0, 0, 255));
    const TWatermarkResult replaced = clash.Run(true);
    EXPECT_EQ(replaced.Written, QStringList{png});
    EXPECT_EQ(QImage(png).pixel(0, 0), qRgb(255, 255, 255));
}

TEST(Watermark, FullDiskCountsEveryFailureAndLeavesNoPartialFile)
{
    TestUtil::SmallDisk disk(300 * 1024);
    // Where no small disk can be set up there is nothing to measure, so the test is skipped and
    // not failed.
    if (!disk.ok())
        GTEST_SKIP() << "no small disk here";
    const QString dir = TestUtil::freshDir("watermark-full");
    const QString mark = save(solid({4, 4}, Qt::white), dir + "/mark.png");
    QStringList files;
    for (int i = 0; i < 4; ++i) {
        QImage noise(300, 300, QImage::Format_RGB32);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x)
                noise.setPixel(x, y, qRgb((x * 7 + y * 13 + i) & 255, (x * y) & 255, (x ^ y) & 255));
        files << save(noise, dir + QStringLiteral("/n%1.png").arg(i));
    }
    // The source pictures and the mark lie in the normal test folder, so this space is for the
    // output alone. One BMP needs many times the 20 KB that are left.
    disk.leaveFree(20 * 1024);
    TWatermarkSettings s;
    s.Watermark = mark, s.OutputDir = disk.path(), s.Type = 3;  // BMP: 360 KB each
    TWatermarkJob job(s, files);
    ASSERT_TRUE(job.Prepare());
    const TWatermarkResult r = job.Run(false);
    // The job does not give up at the first full-disk error; each of the four files is tried and
    // counted.
    EXPECT_EQ(r.Failed, 4);
    EXPECT_TRUE(r.Written.isEmpty());
    // Looks only for files ending in .bmp, hidden ones included. Anything else on the small disk
    // does not matter to this check.
    for (const QString& f : QDir(disk.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        EXPECT_FALSE(f.endsWith(".bmp")) << f.toStdString();
}

TEST(Watermark, CommandTakesTheSelectionThroughTheRealDialog)
{
    const QString dir = TestUtil::freshDir("watermark-cmd");
    QDir().mkpath(dir + "/out");
    const QString mark = save(solid({2, 2}, Qt::white), dir + "/mark.png");
    const QStringList sel{save(solid({10, 10}, Qt::black, QImage::Format_RGB32), dir + "/a.jpg"),
                          save(solid({10, 10}, Qt::black, QImage::Format_RGB32), dir + "/b.jpg")};
    TTestServices w;
    w.Options.ConfigFile = dir + "/Tamrindo.cfg";
    w.AddPage(new SelectionPage(sel), dir, "page");
    // Starts as true so that the check for false further down also fails if the dialog never
    // opened.
    bool okEnabledBefore = true;
    w.ExecAnswer = [&](QDialog& d) {
        auto& dlg = dynamic_cast<TfrmDLGWatermark&>(d);
        EXPECT_EQ(dlg.Files(), sel);
        // Must be read before the fields are filled, since it records that the dialog is
        // incomplete when it opens.
        okEnabledBefore = dlg.InputsComplete();
        dlg.feWatermark->setText(mark);
        dlg.deOutput->setText(dir + "/out");
        dlg.cboPosition->setCurrentIndex(6);
        // Index 1 writes .png files, as Type 0 does in the test above. PNG keeps colours exactly,
        // so the pixels can be compared without a tolerance.
        dlg.cboType->setCurrentIndex(1);
        dlg.sbAlpha->setValue(255);
        EXPECT_TRUE(dlg.InputsComplete());
        dlg.accept();
        return int(QDialog::Accepted);
    };
    actGeneratorWatermarkExecute(w);
    ASSERT_TRUE(TestUtil::waitForJobs());
    EXPECT_FALSE(okEnabledBefore);
    // Place 6 is the bottom right: 10 - 2 = 8, so the 2 x 2 mark covers (8, 8) to (9, 9). Pixel
    // (9, 9) turns white and (0, 0) keeps its black.
    EXPECT_EQ(QImage(dir + "/out/a.png").pixel(9, 9), qRgb(255, 255, 255));
    EXPECT_EQ(QImage(dir + "/out/b.png").pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(w.StatusLines.last(), "Watermarked Images: 2 written");
    // The whole list is compared, so the busy flag must be set once and cleared once, in that
    // order.
    EXPECT_EQ(w.BusyChanges, (QList<bool>{true, false}));
    TBigIniFile ini(w.Options.ConfigFile);
    EXPECT_EQ(ini.ReadInteger("Dialogs", "Watermark_Position", -1), 6);
    EXPECT_EQ(ini.ReadString("Dialogs", "Watermark_OutputTo", ""), dir + "/out");
}

// ---------------------------------------------------------------------------------------------
// Paged images

TEST(PagedImage, OutputNamesTakeTheTypesExtension)
{
    // Type 0 stands for .tif and type 1 for .gif. Only a dot in the file name itself starts an
    // extension: the one in the folder x.d is left alone, and a.b.png loses just .png. A blank
    // name gives an empty one, not a bare extension.
    const std::tuple<const char*, int, const char*> cases[] = {
        {"/x/scan.tif", 1, "/x/scan.gif"}, {"/x/scan.tiff", 0, "/x/scan.tif"}, {"/x/scan", 0, "/x/scan.tif"},
        {"/x.d/scan", 1, "/x.d/scan.gif"}, {"  ", 0, ""},                    {"/x/a.b.png", 1, "/x/a.b.gif"}};
    for (const auto& [in, type, out] : cases)
        EXPECT_EQ(PagedImageOutputName(QString::fromLatin1(in), type), QString::fromLatin1(out)) << in;
}

TEST(PagedImage, FivePageTiffAndFiveFrameLoopingGif)
{
    const QString dir = TestUtil::freshDir("paged");
    QStringList files;
    QList<QColor> colours;
    for (int i = 0; i < 5; ++i) {
        // QColor also compares the colour model, so an HSV colour would not equal the RGB colour
        // read back from a page; toRgb makes the comparison work. The widths 40, 44, 48, 52 and 56
        // tell the pages apart by size too.
        colours << QColor::fromHsv(i * 60, 255, 230).toRgb();
        files << save(solid({40 + i * 4, 30}, colours.last()), dir + QStringLiteral("/p%1.png").arg(i));
    }
    const TPagedImageResult tiff = WriteMultiPageTiff(dir + "/out.tif", files);
    ASSERT_EQ(tiff.status, TPagedImageResult::Status::Ok) << tiff.Message.toStdString();
    EXPECT_EQ(tiff.Pages, 5);
    QImageReader tr(dir + "/out.tif");
    EXPECT_EQ(tr.imageCount(), 5);
    for (int i = 0; i < 5; ++i) {
        const QImage page = tr.read();
        EXPECT_EQ(page.size(), QSize(40 + i * 4, 30)) << i;  // each page at its own size
        EXPECT_EQ(page.pixelColor(3, 3), colours[i]) << i;
        // Reading a TIFF page does not move the reader on, so the test steps to the next page
        // itself. The GIF loop below needs no such step, as each read gives the next frame.
        tr.jumpToNextImage();
    }

    const TPagedImageResult gif = WriteAnimatedGif(dir + "/out.gif", files, 1000);
    ASSERT_EQ(gif.status, TPagedImageResult::Status::Ok) << gif.Message.toStdString();
    QImageReader gr(dir + "/out.gif");
    EXPECT_EQ(gr.imageCount(), 5);
    for (int i = 0; i < 5; ++i) {
        const QImage frame = gr.read();
        EXPECT_EQ(frame.size(), QSize(40, 30)) << i;  // stretched to the first picture
        const QColor c = frame.pixelColor(20, 15);
        // A GIF frame has at most 256 colours, so a small deviation is allowed. The pixel is taken
        // from the middle of the frame, away from its edges.
        EXPECT_NEAR(c.red(), colours[i].red(), 6) << i;
        EXPECT_NEAR(c.green(), colours[i].green(), 6) << i;
        EXPECT_NEAR(c.blue(), colours[i].blue(), 6) << i;
        // The delay is given in milliseconds, while GIF stores hundredths of a second; 1000
        // becomes 100 and is read back as 1000.
        EXPECT_EQ(gr.nextImageDelay(), 1000);
    }
    QFile f(dir + "/out.gif");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("GIF89a"));
    // The length has to be given because the bytes contain zeros. It counts 11 letters, the 4
    // bytes after them and the literal's own closing zero, which matches the end of the block: 16
    // in all. The two zeros before it are the loop count, and 0 means endless.
    EXPECT_TRUE(bytes.contains(QByteArray("NETSCAPE2.0\x03\x01\x00\x00", 16)));  // loop forever
}

TEST(PagedImage, EmptyAndUnreadableListsAreRefusedAndFailuresKeepTheOldFile)
{
    const QString dir = TestUtil::freshDir("paged-fail");
    QFile bad(dir + "/bad.png");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("nope");
    bad.close();
    const QString good = save(solid({8, 8}, Qt::red), dir + "/good.png");
    // This file exists before each call, which shows that a refused call leaves its target alone.
    // Both writers get the same path, whatever its extension.
    QFile old(dir + "/old.gif");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        // Gives both writers one signature, so the same cases run for TIFF and GIF. The GIF call
        // leaves the frame delay at its default.
        const auto run = [type](const QString& out, const QStringList& files) {
            return type == 0 ? WriteMultiPageTiff(out, files) : WriteAnimatedGif(out, files);
        };
        const TPagedImageResult empty = run(dir + "/old.gif", {});
        EXPECT_EQ(empty.status, TPagedImageResult::Status::Refused);
        EXPECT_EQ(empty.Message, "Cannot add zero images!");
        // A list with no readable picture is refused like an empty one, but the result names the
        // file that could not be read.
        const TPagedImageResult none = run(dir + "/old.gif", {bad.fileName()});
        EXPECT_EQ(none.status, TPagedImageResult::Status::Refused);
        EXPECT_EQ(none.Unreadable, QStringList{bad.fileName()});
        QFile check(dir + "/old.gif");
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), "old contents");
        // An unreadable page is left out and named; the rest is written.
        const TPagedImageResult mixed = run(dir + QStringLiteral("/mixed%1").arg(type), {bad.fileName(), good, good + "x"});
        EXPECT_EQ(mixed.status, TPagedImageResult::Status::Ok);
        // Of three entries only good.png is a picture. The bad file holds plain text and good.pngx
        // does not exist, so one page is written and two names are reported.
        EXPECT_EQ(mixed.Pages, 1);
        EXPECT_EQ(mixed.Unreadable.size(), 2);
    }
}

TEST(PagedImage, FullDiskFailsAsDiskFullAndLeavesNoFile)
{
    TestUtil::SmallDisk disk(256 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << "no small disk here";
    const QString dir = TestUtil::freshDir("paged-full");
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        // The noise keeps compression from making the pages small: three pages of 65,536 pixels
        // each must not fit into the 40 KB left on the disk.
        QImage noise(256, 256, QImage::Format_RGB32);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                noise.setPixel(x, y, qRgb((x * 31 + y * 17 + i * 5) & 255, (x * y + i) & 255, (x * 3 ^ y * 7) & 255));
        files << save(noise, dir + QStringLiteral("/n%1.png").arg(i));
    }
    disk.leaveFree(40 * 1024);
    for (int type : {0, 1}) {
        const QString out = disk.path() + (type == 0 ? "/big.tif" : "/big.gif");
        const TPagedImageResult r = type == 0 ? WriteMultiPageTiff(out, files) : WriteAnimatedGif(out, files);
        // A failed write has a status of its own, apart from a refused list, and its cause is kept
        // separately as DiskFull.
        EXPECT_EQ(r.status, TPagedImageResult::Status::WriteError) << type;
        EXPECT_EQ(r.Write, WriteStatus::DiskFull) << type << " " << r.Message.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
    // The filter matches .tif anywhere in a name, so it also finds a leftover temporary file that
    // carries more text after the extension.
    EXPECT_TRUE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).filter(".tif").isEmpty());
}

TEST(PagedImage, CommandFollowsTheTypeAndOpensTheResult)
{
    const QString dir = TestUtil::freshDir("paged-cmd");
    const QStringList sel{save(solid({8, 8}, Qt::red), dir + "/a.png"), save(solid({8, 8}, Qt::blue), dir + "/b.png")};
    TTestServices w;
    w.Options.ConfigFile = dir + "/Tamrindo.cfg";
    w.AddPage(new SelectionPage(sel), dir, "page");
    w.AskAnswer = [](const QString&) { return 6; };
    w.ExecAnswer = [&](QDialog& d) {
        auto& dlg = dynamic_cast<TfrmDLGPagedImageGenerator&>(d);
        dlg.AddFile(dir + "/A.PNG");  // the same path in other letters is listed again only on Linux
        dlg.feOutput->setText(dir + "/scan.tif");
        // The output name is filled in first, so that changing the type has a name to work on:
        // scan.tif becomes scan.gif at once, and the file filter follows.
        dlg.cboType->setCurrentIndex(1);
        EXPECT_EQ(dlg.feOutput->text(), dir + "/scan.gif");
        EXPECT_EQ(dlg.OutputFilter(), "Animated GIF Files|*.gif");
        dlg.accept();
        return int(QDialog::Accepted);
    };
    actGeneratorPagedImageExecute(w);
    ASSERT_TRUE(TestUtil::waitForJobs());
    EXPECT_EQ(w.OpenedPaths, QStringList{dir + "/scan.gif"});
    // Two frames on every platform. Where A.PNG is listed as a third entry, no file of that name
    // exists, so it is left out as unreadable.
    EXPECT_EQ(QImageReader(dir + "/scan.gif").imageCount(), 2);
    TBigIniFile ini(w.Options.ConfigFile);
    EXPECT_EQ(ini.ReadInteger("Dialogs", "PagedImageGenerator_Type", -1), 1);
}

// ---------------------------------------------------------------------------------------------
// File list and archive

TEST(FileList, AwkwardNamesParseBackAndUnreadableFilesGiveEmptyDigests)
{
    const QString dir = TestUtil::freshDir("filelist");
    // A comma and a quote only survive in a quoted field, the leading space must not be trimmed,
    // and the last name has no extension to report.
    const QStringList names{"plain.jpg", "comma, in name.png", "quote \"q\".gif", " lead.bmp", "no-ext"};
    QStringList files;
    for (const QString& n : names) {
        // The file object ends with each turn of the loop, which closes the file, so its three
        // bytes are on disk before the list is made.
        QFile f(dir + "/" + n);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("abc");
        files << f.fileName();
    }
    files << dir + "/missing, gone.jpg";
    TFileListOptions o;
    // The date columns are switched off because their text changes with each run. MD5 is not named
    // here and stays on by default.
    o.IncludeFilenamePath = false, o.SizeBytes = true, o.IncludeCreated = false, o.IncludeModified = false;
    o.IncludeSHA1 = true, o.IncludeCRC32 = true;
    const TFileListResult r = WriteFileList(dir + "/list.csv", files, o);
    ASSERT_EQ(r.status, TFileListResult::Status::Ok) << r.Message.toStdString();
    QFile f(dir + "/list.csv");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n");
    ASSERT_EQ(lines.size(), files.size() + 2);  // header, one per file, the empty rest after the last CR LF
    EXPECT_EQ(lines[0], "\"Filename\",\"File Size\",\"File Type\",\"MD5\",\"SHA1\",\"CRC32\"");
    for (int i = 0; i < names.size(); ++i) {
        const QStringList fields = parseCsvLine(lines[i + 1]);
        ASSERT_EQ(fields.size(), 6) << lines[i + 1].toStdString();
        EXPECT_EQ(fields[0], names[i]);
        EXPECT_EQ(fields[1], "3");
        // The MD5 digest of the three bytes abc. The CRC32 below is written in hexadecimal after a
        // # sign.
        EXPECT_EQ(fields[3], "900150983cd24fb0d6963f7d28e17f72");
        EXPECT_EQ(fields[5], "#352441C2");
    }
    EXPECT_EQ(parseCsvLine(lines[2])[2], ".png");
    EXPECT_EQ(parseCsvLine(lines[5])[2], "");
    const QStringList missing = parseCsvLine(lines[6]);
    // A missing file keeps its line: the name and type come from the path, the size is -1 and the
    // three digests are empty. The field count stays at six, so the columns remain aligned.
    EXPECT_EQ(missing, (QStringList{"missing, gone.jpg", "-1", ".jpg", "", "", ""}));
}

TEST(FileList, HeaderAndColumnChoices)
{
    TFileListOptions none;
    // SHA1 and CRC32 are not set here; the empty header that follows shows that they are off by
    // default.
    none.IncludeFilename = none.IncludeSize = none.IncludeFileType = none.IncludeCreated = none.IncludeModified =
        none.IncludeMD5 = false;
    EXPECT_TRUE(none.AnyOutput());  // the header alone enables OK
    EXPECT_EQ(FileListHeader(none), "");
    EXPECT_EQ(FileListLine("/x/a.jpg", none), "");
    none.Header = false;
    EXPECT_FALSE(none.AnyOutput());
    TFileListOptions path;
    path.IncludeFilename = false, path.IncludeFilenamePath = true, path.IncludeSize = false, path.IncludeFileType = false;
    path.IncludeCreated = false, path.IncludeMD5 = false;
    EXPECT_EQ(FileListHeader(path), "\"Modified Date\"");  // "Include Path" alone gives no name column
    // A line break inside a value forces quotes, otherwise it would be taken for the end of the
    // record. A plain value stays bare, while header titles are quoted in any case.
    EXPECT_EQ(CsvField("a\nb"), "\"a\nb\"");
    EXPECT_EQ(CsvField("x"), "x");
    // Midnight drops the time.
    EXPECT_EQ(FileListDateText(QDateTime(QDate(2024, 1, 2), QTime(0, 0))), QLocale().toString(QDate(2024, 1, 2), QLocale::ShortFormat));
    // An empty selection with the header on: the header line only.
    const QString dir = TestUtil::freshDir("filelist-empty");
    TFileListOptions def;
    ASSERT_EQ(WriteFileList(dir + "/e.csv", {}, def).status, TFileListResult::Status::Ok);
    QFile f(dir + "/e.csv");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), FileListHeader(def).toUtf8() + "\r\n");
}

TEST(FileList, CommandStoresItsChoicesAndWritesTheCsv)
{
    const QString dir = TestUtil::freshDir("filelist-cmd");
    QFile a(dir + "/a,b.txt");
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    a.write("x");
    a.close();
    TTestServices w;
    w.Options.ConfigFile = dir + "/Tamrindo.cfg";
    w.Options.Dirs.DocumentDir = dir + "/";
    w.AddPage(new SelectionPage({a.fileName()}), dir, "page");
    QStringList viewed;
    w.ExecAnswer = [&](QDialog& d) {
        // No to the external viewer shows the list in the CSV viewer.
        if (auto* csv = dynamic_cast<TfrmDLGCSVViewer*>(&d)) {
            // The command opens two dialogs in turn and both arrive in this handler. The pointer
            // cast gives null for the file list dialog, which is then handled below.
            viewed << csv->windowTitle();
            return int(QDialog::Rejected);
        }
        auto& dlg = dynamic_cast<TfrmDLGFileList&>(d);
        EXPECT_FALSE(dlg.InputsComplete());  // no file name yet
        // Unticking both dates keeps changing text out of the expected file. The first item is
        // stored as IncludeCreated, and the second size item ticked next is stored as SizeBytes.
        dlg.lbDates->item(0)->setCheckState(Qt::Unchecked);
        dlg.lbDates->item(1)->setCheckState(Qt::Unchecked);
        dlg.lbSize->item(1)->setCheckState(Qt::Checked);
        dlg.feFilename->setText(dir + "/out/list.csv");
        EXPECT_TRUE(dlg.InputsComplete());
        dlg.accept();
        return int(QDialog::Accepted);
    };
    // The folder is made before the command starts, because the dialog is given a path inside it.
    QDir().mkpath(dir + "/out");
    actGenerateFileListExecute(w);
    ASSERT_TRUE(TestUtil::waitForJobs());
    QFile f(dir + "/out/list.csv");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Only the name needs quotes, for its comma. The size is 1 because the file holds the single
    // byte x.
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              "\"Filename\",\"File Size\",\"File Type\",\"MD5\"\r\n\"a,b.txt\",1,.txt,9dd4e461268c8034f5c8564e155c67a6\r\n");
    EXPECT_EQ(w.Questions, QStringList{"Would you like to open [list.csv], in default external viewer?"});
    EXPECT_EQ(viewed, QStringList{"File List"});
    TBigIniFile ini(w.Options.ConfigFile);
    EXPECT_EQ(ini.ReadString("MakeFileListDialog", "IncludeCreated", ""), "0");
    EXPECT_EQ(ini.ReadString("MakeFileListDialog", "SizeBytes", ""), "1");
    // The folder of the chosen file is remembered with a slash at its end.
    EXPECT_EQ(ini.ReadString("MakeFileListDialog", "InitialDir", ""), dir + "/out/");
}

TEST(Archive, SameNamedFilesKeepBothAndTheOldArchiveGoesOnlyAfterSuccess)
{
    const QString dir = TestUtil::freshDir("archive");
    QDir().mkpath(dir + "/one");
    QDir().mkpath(dir + "/two");
    for (const char* sub : {"one", "two"}) {
        QFile f(dir + "/" + sub + "/a.jpg");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sub);
    }
    // A closing slash is ignored and the folder name is cut at its dot, so my.photos gives my.zip.
    // An empty path leaves the bare extension.
    EXPECT_EQ(ProposedArchiveName("/p/my.photos/"), "my.zip");
    EXPECT_EQ(ProposedArchiveName("/p/Holiday"), "Holiday.zip");
    EXPECT_EQ(ProposedArchiveName(""), ".zip");

    TTestServices w;
    w.Options.ConfigFile = dir + "/Tamrindo.cfg";
    w.Options.Dirs.LastExportDir = dir + "/";
    // Two files share the name a.jpg and the third does not exist. The picker's title counts all
    // three, while the archive ends up with two entries.
    auto* page = new SelectionPage({dir + "/one/a.jpg", dir + "/two/a.jpg", dir + "/none.jpg"});
    w.AddPage(page, dir + "/Holiday", "page");
    QString proposed;
    w.SaveFileAnswer = [&](const QString&, const QString&, const QString& p) {
        proposed = p;
        return dir + "/out.zip";
    };
    QStringList opened;
    // Replaces the global hook, so the test records the path and no desktop program is started.
    OpenWithDesktop = [&](const QString& p) { opened << p; };
    actGenerateArchiveExecute(w);
    ASSERT_TRUE(TestUtil::waitForJobs());
    EXPECT_EQ(proposed, dir + "/Holiday.zip");
    // The second a.jpg gets a number before its extension. Under one name, unpacking would put one
    // file over the other.
    EXPECT_EQ(zipEntries(dir + "/out.zip"), (QStringList{"a.jpg", "a (2).jpg"}));
    EXPECT_EQ(w.StatusLines.last(), "Made [out.zip].");
    EXPECT_EQ(opened, QStringList{dir + "/"});  // No to "Open Created File?" opens the folder
    EXPECT_EQ(w.Pickers, QStringList{"save: Generate Archive for [3] Files..."});

    // A failed archive is reported and leaves the old one.
    w.SaveFileAnswer = [&](const QString&, const QString&, const QString&) { return dir + "/nofolder/x.zip"; };
    // The target folder does not exist, so the archive cannot be created. The command must turn
    // that into one warning that names the file.
    actGenerateArchiveExecute(w);
    ASSERT_TRUE(TestUtil::waitForJobs());
    ASSERT_EQ(w.Warnings.size(), 1) << w.StatusLines.join("\n").toStdString();
    EXPECT_TRUE(w.Warnings[0].startsWith("The archive [x.zip] could not be made:"));
    // The hook refers to the local list of opened paths, so it is cleared before that list goes
    // away.
    OpenWithDesktop = nullptr;
}

TEST(Archive, StopDiscardsTheUnfinishedArchiveAndKeepsTheOldOne)
{
    const QString dir = TestUtil::freshDir("archive-stop");
    QStringList files;
    for (int i = 0; i < 5; ++i) {
        QFile f(dir + QStringLiteral("/f%1.txt").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("data");
        files << f.fileName();
    }
    QFile old(dir + "/old.zip");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    QList<int> seen;
    // The callback gets the number of files done so far and its result decides whether to go on.
    // 0, 1 and 2 return true and 3 returns false, so 3 is the last value seen although there are
    // five files.
    const ZipResult r = ZipFilesWithProgress(dir + "/old.zip", files, [&](int done) {
        seen << done;
        return done < 3;
    }, true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Stopped.");
    EXPECT_EQ(seen, (QList<int>{0, 1, 2, 3}));
    QFile check(dir + "/old.zip");
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), "old");
    // The filter matches zip anywhere in a name, hidden files included. A count of one means that
    // only old.zip is there and no half-made archive lies beside it.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).filter("zip").size(), 1);
    // Run to the end, the new archive replaces the old one, which goes to the trash.
    const ZipResult done = ZipFilesWithProgress(dir + "/old.zip", files, [](int) { return true; }, true);
    ASSERT_TRUE(done.ok) << done.message.toStdString();
    EXPECT_EQ(zipEntries(dir + "/old.zip").size(), 5);
}

TEST(PagedImage, LargeGifFramesKeepTheirColours)
{
    // Over a million pixels a frame: the palette comes from a sample of the frame.
    const QString dir = TestUtil::freshDir("paged-large");
    // The four colours lie far apart, so a wrong palette entry or a swapped quarter exceeds the
    // tolerance of 4.
    const QColor quads[] = {QColor(200, 30, 30), QColor(30, 200, 30), QColor(30, 30, 200), QColor(240, 240, 240)};
    QStringList files;
    for (int n = 0; n < 2; ++n) {
        QImage img(1100, 1000, QImage::Format_RGB32);
        // The quarter number is (y / 500) * 2 + x / 550, from 0 to 3, and n turns the colours by
        // one place per frame. At (600, 700) in frame 1 that is 2 + 1 + 1 = 4, which wraps to
        // colour 0. A second frame that merely repeats the first would fail.
        for (int y = 0; y < 1000; ++y)
            for (int x = 0; x < 1100; ++x)
                img.setPixelColor(x, y, quads[((y / 500) * 2 + x / 550 + n) % 4]);
        files << save(img, dir + QStringLiteral("/big%1.png").arg(n));
    }
    const TPagedImageResult r = WriteAnimatedGif(dir + "/big.gif", files);
    ASSERT_EQ(r.status, TPagedImageResult::Status::Ok) << r.Message.toStdString();
    QImageReader gr(dir + "/big.gif");
    for (int n = 0; n < 2; ++n) {
        const QImage frame = gr.read();
        ASSERT_EQ(frame.size(), QSize(1100, 1000));
        for (int q = 0; q < 4; ++q) {
            // The centre of each quarter: q = 3 gives (275 + 550, 250 + 500) = (825, 750), well
            // away from the borders between colours.
            const QColor c = frame.pixelColor(275 + (q % 2) * 550, 250 + (q / 2) * 500);
            const QColor e = quads[(q + n) % 4];
            EXPECT_NEAR(c.red(), e.red(), 4) << n << q;
            EXPECT_NEAR(c.green(), e.green(), 4) << n << q;
            EXPECT_NEAR(c.blue(), e.blue(), 4) << n << q;
        }
    }
}

// A generator command starts its work and returns; the program stays responsive meanwhile. Stop
// in the progress window ends the work, nothing half made is left and the busy flag goes.
TEST(GeneratorJobs, CommandReturnsAtOnceAndStopInItsProgressWindowEndsTheWork)
{
    const QString dir = TestUtil::freshDir("archive-job");
    QStringList files;
    // Random bytes: slow to compress, so the work is still going when Stop is pressed.
    QByteArray data(256 * 1024, Qt::Uninitialized);
    // 256 KB divide evenly into 65,536 numbers of four bytes, so the whole buffer is filled. The
    // fixed seed gives the same bytes on each run.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
    // 120 files of 256 KB make about 30 MB to pack.
    for (int i = 0; i < 120; ++i)
        files << TestUtil::writeFile(dir + QStringLiteral("/f%1.bin").arg(i), data);
    TTestServices w;
    w.Options.ConfigFile = dir + "/Tamrindo.cfg";
    w.Options.Dirs.LastExportDir = dir + "/";
    w.AddPage(new SelectionPage(files), dir, "page");
    w.SaveFileAnswer = [&](const QString&, const QString&, const QString&) { return dir + "/out.zip"; };
    actGenerateArchiveExecute(w);
    // Nothing has waited for the job yet, so a count of 1 shows that the command came back before
    // the archive was finished. The rest of the test needs a running job, hence the ASSERT.
    ASSERT_EQ(TJobRunner::RunningJobs(), 1);  // returned while the archive is being made
    EXPECT_TRUE(w.Busy());
    QProgressDialog* progress = nullptr;
    // The command does not hand out its progress window, so the test looks for it among the
    // top-level windows of the application.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<QProgressDialog*>(top))
            progress = p;
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->labelText(), "Making [out.zip]...");
    ASSERT_NE(progress->findChild<QPushButton*>(), nullptr);
    // The click only asks for the stop; the wait that follows gives the job time to notice it and
    // finish.
    progress->findChild<QPushButton*>()->click();
    ASSERT_TRUE(TestUtil::waitForJobs());
    EXPECT_EQ(w.StatusLines.last(), "Stopped: [out.zip] was not made");
    EXPECT_FALSE(QFileInfo::exists(dir + "/out.zip"));
    // None of the source names contains zip, so the empty list rules out both a finished archive
    // and a partial one.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).filter("zip"), QStringList());
    EXPECT_FALSE(w.Busy());
    // Stopping is the user's choice and not a failure, so it is told in the status line and raises
    // no warning.
    EXPECT_TRUE(w.Warnings.isEmpty()) << w.Warnings.join("\n").toStdString();
}
