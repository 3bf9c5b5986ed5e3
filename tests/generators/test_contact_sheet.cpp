// Contact sheets: cell layout, drawn pixels, sheet names, refusals and the remembered options.
#include <gtest/gtest.h>

#include <QImageReader>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QSpinBox>

#include "TestServices.h"
#include "TestUtil.h"
#include "foundation/uBigIni.h"
#include "generators/uContactSheet.h"

namespace {
// Solid images of 80 x 40 pixels in distinct colours, written as PNG files.
QStringList makeImages(const QString& dir, const QList<QColor>& colours)
{
    QStringList files;
    for (int i = 0; i < colours.size(); ++i) {
        QImage img(80, 40, QImage::Format_ARGB32);
        img.fill(colours[i]);
        // The index is padded to two digits, giving img00.png, img01.png and so on.
        const QString f = dir + QStringLiteral("/img%1.png").arg(i, 2, 10, QLatin1Char('0'));
        EXPECT_TRUE(img.save(f));
        files << f;
    }
    return files;
}

// A 400 x 300 sheet with 80-pixel thumbnails and 5-pixel cell margins: cells of 90 x 90 at
// lefts 20, 111, 202, 293 and tops 10, 101, 192; twelve cells a sheet.
TContactSheetSettings smallSheet(const QString& outDir)
{
    TContactSheetSettings s;
    s.SheetWidth = 400;
    s.SheetHeight = 300;
    s.SheetMargin = 10;
    s.ThumbWidth = 80;
    s.ThumbHeight = 80;
    s.ThumbMargin = 5;
    s.SheetBG = ColorText::clWhite;
    // This grey differs from the white sheet, so the tests can tell a cell's area from the empty
    // sheet around it.
    s.ThumbBG = ColorText::RGBToColor(0xC0, 0xC0, 0xC0);
    s.TextFore = ColorText::clRed;
    s.FontFace = QStringLiteral("DejaVu Sans");
    s.FontSize = 10;
    // Replaces the default caption lines with one wide text, so that enough coloured pixels can be
    // counted.
    s.Information = {QStringLiteral("WWWW")};
    s.OutputDir = outDir;
    s.Type = 1;
    return s;
}

// The limits allow for smoothed letter edges: red mixed half and half with the grey cell is about
// (223, 96, 96) and still counts, while the grey itself fails on green and blue.
bool isRed(QRgb c) { return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110; }

// Counts the pixels that pass the test. QRect's right and bottom are the last column and row
// inside it, hence the <= in both loops. The rectangle must lie within the picture.
int countPixels(const QImage& img, const QRect& r, const std::function<bool(QRgb)>& test)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += test(img.pixel(x, y)) ? 1 : 0;
    return n;
}
}

TEST(ContactSheetLayout, CellGridFollowsSheetAndThumbSizes)
{
    // A cell is the thumbnail plus its margin on both sides, and cells are one pixel apart: 150 +
    // 2 * 15 = 180, so the step is 181. The fourth column ends at 593 + 180 = 773, which fits into
    // 795 but not into 768. A sixth row would end at 955 + 180 = 1135, past 1123.
    struct Case {
        int sw, sh, sm, tw, th, tm;
        int firstLeft, columns, rows;
    } cases[] = {
        {795, 1123, 50, 150, 150, 15, 50, 4, 5},  // A4: lefts 50, 231, 412, 593; tops 50 ... 774
        {768, 1123, 50, 150, 150, 15, 50, 3, 5},  // the default width leaves room for three
        {400, 300, 10, 80, 80, 5, 20, 4, 3},
        {100, 100, 0, 100, 100, 0, 0, 1, 1},      // one cell fills the sheet
    };
    for (const Case& c : cases) {
        TContactSheetSettings s;
        s.SheetWidth = c.sw, s.SheetHeight = c.sh, s.SheetMargin = c.sm;
        s.ThumbWidth = c.tw, s.ThumbHeight = c.th, s.ThumbMargin = c.tm;
        const TContactSheetLayout l = TContactSheetLayout::Compute(s);
        // Puts the sheet width into a failure report, so the failing case can be told from the
        // others.
        SCOPED_TRACE(c.sw);
        EXPECT_TRUE(l.Error.isEmpty()) << l.Error.toStdString();
        EXPECT_EQ(l.FirstLeft, c.firstLeft);
        EXPECT_EQ(l.Columns, c.columns);
        EXPECT_EQ(l.Rows, c.rows);
    }
    TContactSheetSettings a4;
    a4.SheetWidth = 795;
    const TContactSheetLayout l = TContactSheetLayout::Compute(a4);
    // Cells are numbered along the rows, and the second argument is the top of the first row.
    // Index 19 with four columns is row 4, column 3: 50 + 3 * 181 = 593 and 50 + 4 * 181 = 774.
    EXPECT_EQ(l.CellOrigin(3, 50), QPoint(593, 50));
    EXPECT_EQ(l.CellOrigin(19, 50), QPoint(593, 774));
}

TEST(ContactSheetLayout, UnusableSettingsAreRefusedWithAReason)
{
    // Each case starts from the default settings and spoils what it tests, so an error can be put
    // down to that change.
    auto error = [](auto change) {
        TContactSheetSettings s;
        change(s);
        return TContactSheetLayout::Compute(s).Error;
    };
    // A sheet that would need gigabytes is refused before anything is allocated.
    EXPECT_TRUE(error([](auto& s) { s.SheetWidth = s.SheetHeight = 60000; }).contains("too large"));
    EXPECT_FALSE(error([](auto& s) { s.ThumbWidth = 0; }).isEmpty());
    // A negative margin can use up the thumbnail: 150 - 2 * 80 = -10 would be the cell width.
    EXPECT_FALSE(error([](auto& s) { s.ThumbMargin = -80; }).isEmpty());
    EXPECT_FALSE(error([](auto& s) { s.SheetHeight = -5; }).isEmpty());
    EXPECT_FALSE(error([](auto& s) { s.ThumbHeight = 5000; }).isEmpty());
}

TEST(ContactSheetNames, PageTokensAndOutputNames)
{
    // Token names ignore case. The "leadzero" forms pad to three digits and the "leadhundred"
    // forms to two, so page 7 of 12 gives 007 and 07. {pagecount} is the total, like {pagetotal}.
    EXPECT_EQ(ReplacePageTokens("{Page}/{pagetotal} {pageleadzero} {pageleadhundred} {PAGETOTALLEADZERO} "
                                "{pagetotalleadhundred} {pagecount}",
                                7, 12),
              "7/12 007 07 012 12 12");
    EXPECT_EQ(ReplacePageTokens(TContactSheetSettings().Footer, 2, 5), "Page Count: 5");
    TContactSheetSettings s;
    s.OutputDir = "/out";
    // The type number picks the extension: 0 tif, 1 png, 2 jpg, 3 bmp. The ending ".sheet 3" is no
    // image extension, so it stays part of the name.
    struct Case {
        QString filename;
        int type;
        QString expected;
    } cases[] = {
        {"Sheet {pageleadhundred}", 1, "/out/Sheet 03.png"},
        {"Sheet {pageleadhundred}", 2, "/out/Sheet 03.jpg"},
        {"Sheet {pageleadhundred}", 0, "/out/Sheet 03.tif"},
        {"Sheet {page}.png", 3, "/out/Sheet 3.bmp"},          // a typed image extension is dropped
        {"contact.sheet {page}", 1, "/out/contact.sheet 3.png"},
    };
    for (const Case& c : cases) {
        s.Filename = c.filename;
        s.Type = c.type;
        EXPECT_EQ(ContactSheetFileName(s, 3, 4), c.expected) << c.filename.toStdString();
    }
}

TEST(ContactSheetRun, SheetHasCellsCaptionsAndFooterWhereTheLayoutSays)
{
    const QString dir = TestUtil::freshDir("cs"), out = TestUtil::freshDir("csout");
    const QList<QColor> colours = {Qt::blue, Qt::green, QColor(255, 200, 0), Qt::cyan, Qt::magenta};
    QStringList files = makeImages(dir, colours);
    // An unreadable file and a missing one in between: both are skipped and take no cell.
    const QString broken = TestUtil::writeFile(dir + "/broken.png", "this is no picture");
    // The list becomes blue, broken, green, gone and then the other three, so a skipped file that
    // took a cell would shift the colours checked below.
    files.insert(1, broken);
    files.insert(3, dir + "/gone.png");
    const TContactSheetSettings s = smallSheet(out);
    TContactSheetJob job(s, files);
    // Prepare comes before the sheet count and the run. When it refuses, Result holds the reason,
    // which is printed here.
    ASSERT_TRUE(job.Prepare()) << job.Result().Message.toStdString();
    EXPECT_EQ(job.SheetTotal(), 1);
    const TContactSheetResult r = job.Run(false);
    ASSERT_EQ(r.status, TContactSheetResult::Status::Ok) << r.Message.toStdString();
    ASSERT_EQ(r.Written, QStringList{out + "/Sheet 01.png"});
    ASSERT_EQ(r.Unreadable.size(), 1);
    // An unreadable entry starts with the path and may go on with more text, so only the start is
    // compared; a missing entry is the plain path.
    EXPECT_TRUE(r.Unreadable[0].startsWith(broken));
    EXPECT_EQ(r.Missing, QStringList{dir + "/gone.png"});
    EXPECT_EQ(r.Cells, 5);

    // The sheet is loaded back from disk, so the checks cover the written file and not a picture
    // in memory.
    const QImage sheet(r.Written[0]);
    ASSERT_EQ(sheet.size(), QSize(400, 300));
    const QPoint origins[] = {{20, 10}, {111, 10}, {202, 10}, {293, 10}, {20, 101}};
    for (int i = 0; i < 5; ++i) {
        const QPoint o = origins[i];
        SCOPED_TRACE(i);
        // The 80 x 40 picture sits centred at the top of its cell.
        EXPECT_EQ(sheet.pixelColor(o + QPoint(45, 20)), colours[i]);
        // With a cell margin of 5 the picture starts at column 5, so column 6 is just inside it.
        // Row 1 being coloured shows that the margin is not added above the picture.
        EXPECT_EQ(sheet.pixelColor(o + QPoint(6, 1)), colours[i]);
        // Below it the cell background, then the caption in the text colour.
        EXPECT_EQ(sheet.pixelColor(o + QPoint(45, 60)), QColor(0xC0, 0xC0, 0xC0));
        // How many pixels a letter covers depends on the font rendering, so a low minimum is asked
        // for, not an exact count.
        EXPECT_GT(countPixels(sheet, QRect(o.x(), o.y() + 80, 90, 12), isRed), 5);
        // The last column and row of a cell stay sheet background.
        EXPECT_EQ(sheet.pixelColor(o + QPoint(89, 45)), QColor(Qt::white));
    }
    // The sixth cell is empty sheet, and the footer is drawn in black at the bottom.
    EXPECT_EQ(sheet.pixelColor(QPoint(111 + 45, 101 + 20)), QColor(Qt::white));
    // The used cells end at row 190, so dark pixels in the bottom 20 rows can only come from the
    // footer.
    EXPECT_GT(countPixels(sheet, QRect(0, 280, 400, 20), [](QRgb c) { return qGray(c) < 80; }), 10);
}

TEST(ContactSheetRun, SheetCountNamesAndOverwriteProtection)
{
    const QString dir = TestUtil::freshDir("cs"), out = TestUtil::freshDir("csout");
    QList<QColor> colours;
    // Steps of 25 reach a hue of 300, which stays below 360, so all 13 colours differ.
    for (int i = 0; i < 13; ++i)
        colours << QColor::fromHsv(i * 25, 255, 200).toRgb();
    const QStringList files = makeImages(dir, colours);
    TContactSheetSettings s = smallSheet(out);
    s.ShowInformation = false;

    // Twelve cells fill exactly one sheet; no empty sheet follows.
    TContactSheetJob twelve(s, files.mid(0, 12));
    ASSERT_TRUE(twelve.Prepare());
    EXPECT_EQ(twelve.SheetTotal(), 1);

    TContactSheetJob job(s, files);
    ASSERT_TRUE(job.Prepare());
    ASSERT_EQ(job.SheetTotal(), 2);
    EXPECT_TRUE(job.ExistingOutputs().isEmpty());
    TContactSheetResult r = job.Run(false);
    ASSERT_EQ(r.Written, (QStringList{out + "/Sheet 01.png", out + "/Sheet 02.png"}));
    const QImage second(r.Written[1]);
    // The thirteenth picture starts the second sheet in its first cell, and the cell next to it
    // stays empty.
    EXPECT_EQ(second.pixelColor(20 + 45, 10 + 20), colours[12]);
    EXPECT_EQ(second.pixelColor(111 + 45, 10 + 20), QColor(Qt::white));

    // A second run finds both files; without the user's consent nothing is replaced.
    TContactSheetJob again(s, files.mid(0, 1));
    ASSERT_TRUE(again.Prepare());
    EXPECT_EQ(again.ExistingOutputs(), QStringList{out + "/Sheet 01.png"});
    const QByteArray before = TestUtil::readFile(out + "/Sheet 01.png");
    // The argument is the consent to replace files. This job holds one picture instead of twelve,
    // so its sheet differs from the one on disk and the byte comparisons show whether it was
    // replaced.
    r = again.Run(false);
    EXPECT_EQ(r.status, TContactSheetResult::Status::WriteError);
    EXPECT_EQ(TestUtil::readFile(out + "/Sheet 01.png"), before);
    r = again.Run(true);
    EXPECT_EQ(r.status, TContactSheetResult::Status::Ok);
    EXPECT_NE(TestUtil::readFile(out + "/Sheet 01.png"), before);

    // A name without a page token would write every sheet over the one before.
    s.Filename = "contact";
    TContactSheetJob same(s, files);
    // Thirteen pictures need two sheets, so one fixed name is refused in Prepare, before a sheet
    // is written.
    EXPECT_FALSE(same.Prepare());
    EXPECT_TRUE(same.Result().Message.contains("page token"));
}

TEST(ContactSheetRun, TiffTypeWritesTiffSheetsAndReplacesOnlyWithConsent)
{
    const QString dir = TestUtil::freshDir("cs"), out = TestUtil::freshDir("csout");
    TContactSheetSettings s = smallSheet(out);
    s.Type = 0;
    TContactSheetJob job(s, makeImages(dir, {Qt::blue}));
    ASSERT_TRUE(job.Prepare()) << job.Result().Message.toStdString();
    TContactSheetResult r = job.Run(false);
    ASSERT_EQ(r.status, TContactSheetResult::Status::Ok) << r.Message.toStdString();
    ASSERT_EQ(r.Written, QStringList{out + "/Sheet 01.tif"});
    QImageReader reader(r.Written[0]);
    // The reader has to recognise the file as TIFF; the .tif in its name would not be enough.
    EXPECT_EQ(reader.format(), QByteArray("tiff"));
    const QImage sheet = reader.read();
    ASSERT_EQ(sheet.size(), QSize(400, 300));
    EXPECT_EQ(sheet.pixelColor(20 + 45, 10 + 20), QColor(Qt::blue));

    const QByteArray before = TestUtil::readFile(r.Written[0]);
    // The same job can run again without a new Prepare. Its own first sheet now blocks it until
    // consent is given.
    r = job.Run(false);
    EXPECT_EQ(r.status, TContactSheetResult::Status::WriteError);
    EXPECT_EQ(TestUtil::readFile(out + "/Sheet 01.tif"), before);
    EXPECT_EQ(job.Run(true).status, TContactSheetResult::Status::Ok);
}

TEST(ContactSheetRun, RunsThatCannotWriteAreRefusedUpFront)
{
    {
        // A file name may name a sub-folder of the output folder, never a place outside it.
        const QString dir = TestUtil::freshDir("cs");
        TContactSheetSettings s = smallSheet(TestUtil::freshDir("csout"));
        // The second name starts in a sub-folder but climbs two levels, so checking the beginning
        // of the name alone would let it through.
        for (const char* name : {"../Sheet {page}", "a/../../Sheet {page}"}) {
            s.Filename = name;
            TContactSheetJob job(s, makeImages(dir, {Qt::blue}));
            EXPECT_FALSE(job.Prepare()) << name;
            EXPECT_TRUE(job.Result().Message.contains("outside the output folder")) << name;
        }
    }
    const QString dir = TestUtil::freshDir("cs");
    const QStringList files = makeImages(dir, {Qt::blue});
    // A missing output folder is refused, not created.
    TContactSheetSettings s = smallSheet(dir + "/no such folder");
    TContactSheetJob noFolder(s, files);
    EXPECT_FALSE(noFolder.Prepare());
    EXPECT_TRUE(noFolder.Result().Message.contains("does not exist"));

    s.OutputDir = TestUtil::freshDir("csout");
    // One file is absent and the other is no picture despite its extension, so no cell is left to
    // draw. Both are still listed in the result, though Prepare fails.
    TContactSheetJob nothing(s, {dir + "/gone.png", TestUtil::writeFile(dir + "/x.jpg", "garbage")});
    EXPECT_FALSE(nothing.Prepare());
    EXPECT_EQ(nothing.Result().Missing.size(), 1);
    EXPECT_EQ(nothing.Result().Unreadable.size(), 1);
}

TEST(ContactSheetSettings, RoundTripInDialogsSectionAndDialogKeepsValuesOnCancel)
{
    const QString iniFile = TestUtil::freshDir("ini") + "/Tamrindo.cfg";
    {
        TBigIniFile ini(iniFile);
        TContactSheetSettings d;
        d.Read(ini);  // an empty file gives the defaults
        EXPECT_EQ(d.SheetWidth, 768);
        EXPECT_EQ(d.ThumbBG, 0xC0C0C0);
        EXPECT_EQ(d.Information, TContactSheetSettings::DefaultInformation());
        EXPECT_EQ(d.Type, 1);

        TContactSheetSettings s;
        s.SheetWidth = 1000;
        s.SheetBG = ColorText::RGBToColor(1, 2, 3);
        // This value is set to show that it does not survive: the margin is left out when writing,
        // so the key is missing below.
        s.ThumbMargin = 40;
        s.Header = "Head {page}";
        s.ShowFooter = false;
        s.Information = {"one", "two", "three"};
        s.OutputDir = "/tmp/out";
        s.Type = 4;
        s.Write(ini);
        ASSERT_TRUE(ini.UpdateFile());
    }
    // A second object on the same file shows that the values went through the disk.
    TBigIniFile ini(iniFile);
    EXPECT_EQ(ini.ReadString("Dialogs", "ContactSheet_SheetWidth", ""), "1000");
    // Blue is the highest byte and red the lowest, so RGB 1, 2, 3 is stored as 030201. A colour
    // with a known name is stored by that name, as the next check shows.
    EXPECT_EQ(ini.ReadString("Dialogs", "ContactSheet_SheetBG", ""), "$00030201");
    EXPECT_EQ(ini.ReadString("Dialogs", "ContactSheet_ThumbBG", ""), "clSilver");
    EXPECT_EQ(ini.ReadString("Dialogs", "ContactSheet_ShowFooter", ""), "0");
    // The lines have their own section with a count, not a single value among the dialog's other
    // keys.
    EXPECT_EQ(ini.ReadString("Dialogs_ContactSheet_Information", "Count", ""), "3");
    EXPECT_EQ(ini.ReadString("Dialogs", "ContactSheet_ThumbMargin", "none"), "none");
    TContactSheetSettings back;
    back.Read(ini);
    EXPECT_EQ(back.SheetWidth, 1000);
    EXPECT_EQ(back.SheetBG, ColorText::RGBToColor(1, 2, 3));
    EXPECT_EQ(back.ThumbMargin, 15);  // the cell margin starts at 15 every time
    EXPECT_EQ(back.Header, "Head {page}");
    EXPECT_FALSE(back.ShowFooter);
    EXPECT_EQ(back.Information, (QStringList{"one", "two", "three"}));
    EXPECT_EQ(back.OutputDir, "/tmp/out");
    EXPECT_EQ(back.Type, 4);

    // The dialog shows the stored values and writes its own back even when cancelled.
    {
        TfrmDLGContactSheet dlg(SharedTestServices(), ini);
        EXPECT_EQ(dlg.seSheetWidth->value(), 1000);
        EXPECT_EQ(dlg.seThumbMargin->value(), 15);
        dlg.AddFile("/a/b.png");
        // The same path again is dropped, while one that differs only in case is kept as another
        // file.
        dlg.AddFile("/a/b.png");
        dlg.AddFile("/a/B.png");
        EXPECT_EQ(dlg.Files(), (QStringList{"/a/b.png", "/a/B.png"}));
        dlg.seSheetHeight->setValue(2000);
        dlg.txtFilename->setText("Proof {page}");
        dlg.reject();
    }
    // This object reads the file afresh, so the dialog must have saved it and not just changed the
    // ini object it was given.
    TBigIniFile after(iniFile);
    EXPECT_EQ(after.ReadInteger("Dialogs", "ContactSheet_SheetHeight", 0), 2000);
    EXPECT_EQ(after.ReadString("Dialogs", "ContactSheet_Filename", ""), "Proof {page}");
}

TEST(ContactSheetRun, StopEndsTheRunWithoutWritingFurtherSheets)
{
    const QString dir = TestUtil::freshDir("cs"), out = TestUtil::freshDir("csout");
    const QStringList files = makeImages(dir, {Qt::blue, Qt::green});
    TContactSheetJob job(smallSheet(out), files);
    ASSERT_TRUE(job.Prepare());
    TContactSheetProgress progress;
    // Stop is set before the run starts, so the result does not depend on timing.
    progress.Stop = true;
    const TContactSheetResult r = job.Run(false, &progress);
    EXPECT_EQ(r.status, TContactSheetResult::Status::Stopped);
    EXPECT_TRUE(r.Written.isEmpty());
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
}

TEST(ContactSheetRun, SheetsEncodedTogetherTakeTheirNamesInPageOrder)
{
    const QString dir = TestUtil::freshDir("csmany"), out = TestUtil::freshDir("csmanyout");
    QList<QColor> colours;
    // Steps of 17 end at a hue of 323, below 360, so no two sheets share a colour and a swapped
    // one would show.
    for (int i = 0; i < 20; ++i)
        colours << QColor::fromHsv(i * 17, 255, 200).toRgb();
    const QStringList files = makeImages(dir, colours);
    TContactSheetSettings s = smallSheet(out);
    s.ShowInformation = false;
    s.SheetWidth = 110;  // one cell a sheet: twenty sheets encoded side by side
    // With a margin of 10 the cell of 90 ends at 100, and a second one would need 191 pixels.
    s.SheetHeight = 110;
    s.Filename = QStringLiteral("S {page}");
    TContactSheetJob job(s, files);
    ASSERT_TRUE(job.Prepare()) << job.Result().Message.toStdString();
    ASSERT_EQ(job.SheetTotal(), 20);
    const auto name = [&](int page) { return out + QStringLiteral("/S %1.png").arg(page); };
    // Hidden entries are listed too, so a leftover staging file would raise the count even if its
    // name starts with a dot.
    const auto entries = [&] { return QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };

    // A sheet file that exists ends a run without consent there: the sheets before it are
    // written, none after it, and no staging file is left behind.
    TestUtil::writeFile(name(13), "keep me");
    TContactSheetResult r = job.Run(false);
    EXPECT_EQ(r.status, TContactSheetResult::Status::WriteError);
    EXPECT_TRUE(r.Message.contains(name(13))) << r.Message.toStdString();
    QStringList expected;
    for (int page = 1; page <= 12; ++page)
        expected << name(page);
    EXPECT_EQ(r.Written, expected);
    EXPECT_EQ(TestUtil::readFile(name(13)), QByteArray("keep me"));
    // Twelve new sheets and the file that was already there; one more entry would be a leftover.
    EXPECT_EQ(entries().size(), 13);

    // With consent every sheet is written, in page order, each with its own image.
    r = job.Run(true);
    EXPECT_EQ(r.status, TContactSheetResult::Status::Ok);
    ASSERT_EQ(r.Written.size(), 20);
    for (int page = 1; page <= 20; ++page) {
        EXPECT_EQ(r.Written[page - 1], name(page));
        // Column 55 is the middle of the 110-pixel sheet, and row 30 is the middle of the 40-pixel
        // picture that starts at row 10.
        EXPECT_EQ(QImage(name(page)).pixel(55, 30), colours[page - 1].rgb()) << page;
    }
    EXPECT_EQ(entries().size(), 20);
}
