// Header/footer labels as rows and stored lines, and the .vthfg project document.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSignalSpy>

#include "TestUtil.h"
#include "batch/uFooterGenLabels.h"
#include "batch/uFooterGenProject.h"
#include "foundation/uBigIni.h"

namespace {
// Gives the fields distinct values and mixes the flags, so that a field dropped or swapped on the
// way through a row or line shows up in the comparison.
recLabel fullLabel()
{
    recLabel l;
    l.Kind = 0;
    l.Position = lpBottomRight;
    l.Text = QStringLiteral("© 2024 Holiday");
    l.FontFace = QStringLiteral("DejaVu Sans");
    l.FontColor = ColorText::RGBToColor(10, 20, 30);
    l.FontSize = 31;
    l.Embossed = true;
    l.Shadowed = false;
    l.Outlined = true;
    // Set alongside a text, so the round trip shows that the path is kept as well.
    l.ImageFile = QStringLiteral("carried");
    l.ShadowColor = ColorText::clRed;
    l.OutlineColor = ColorText::RGBToColor(1, 2, 3);
    l.Bold = true;
    l.Italic = false;
    l.Underlined = true;
    l.Opacity = 77;
    l.OffsetX = -4;
    l.OffsetY = 12;
    return l;
}
}

// Goes from record to row to line and back again, comparing at the row and at the record, so a
// failure tells which of the two conversions lost something.
TEST(FooterGenLabels, RecordRowLineRoundTripKeepsEveryField)
{
    for (const recLabel& l : {fullLabel(), MakeImageLabel(lpTopCenter, QStringLiteral("/pics/logo.png"), 128, 3, 4)}) {
        const TLabelRow row = LabelToRow(l);
        const auto back = LabelLineToRow(RowToLabelLine(row));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, row);
        const auto read = ListItemToLabel(*back);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, l);
    }
    // An image label keeps its path in field 1 and "Image" in field 9; field 8 stays empty.
    const QStringList f = RowToLabelLine(LabelToRow(MakeImageLabel(0, QStringLiteral("/a/b.png"), 255, 0, 0))).split('|');
    EXPECT_EQ(f[1], QStringLiteral("/a/b.png"));
    EXPECT_EQ(f[9], QStringLiteral("Image"));
    EXPECT_EQ(f[8], QString());
    EXPECT_EQ(f.size(), 24);  // 18 fields, five empty ones and the empty rest after the last bar
}

TEST(FooterGenLabels, ShortExactAndLongLinesAsATable)
{
    // The head holds fields 0 to 9 and ends in a bar, so whatever is appended starts at field 10,
    // the shadow colour.
    const QString head = QStringLiteral("Bottom Left|Hi|Arial|20|clBlack| true |FALSE|x|opt|Text|");
    struct Case {
        QString line;
        bool accepted;
        int opacity, offsetX, offsetY;
        TColor shadow, outline;
    };
    // Fifteen fields are the least accepted. Missing opacity reads as 255, and empty colours as
    // black for the shadow and white for the outline. Offsets count only as a pair: with 17 fields
    // the lone 7 is ignored and both stay 0. Fields past the eighteenth are ignored. Blue is
    // 0xFF0000 because TColor keeps blue in the high byte.
    const Case cases[] = {
        {QStringLiteral("Top Left|a|b|c|d|e|f|g|h|i|j|k|l|m"), false, 0, 0, 0, 0, 0},            // 14 fields
        {head + QStringLiteral("||True|true|TRUE"), true, 255, 0, 0, ColorText::clBlack, ColorText::clWhite},  // 15
        {head + QStringLiteral("clRed|clBlue|True|true|TRUE|99"), true, 99, 0, 0, ColorText::clRed, 0xFF0000},  // 16
        {head + QStringLiteral("clRed|clBlue|True|true|TRUE|99|7"), true, 99, 0, 0, ColorText::clRed, 0xFF0000},  // 17
        {head + QStringLiteral("clRed|clBlue|True|true|TRUE|99|7|8|||||"), true, 99, 7, 8, ColorText::clRed, 0xFF0000},
        {head + QStringLiteral("clRed|clBlue|True|true|TRUE|99|7|8|extra|more|"), true, 99, 7, 8, ColorText::clRed, 0xFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const auto row = LabelLineToRow(c.line);
        ASSERT_EQ(bool(row), c.accepted);
        // A refused line has no row, so the expected values in its table entry are not used.
        if (!row)
            continue;
        const auto l = ListItemToLabel(*row);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->Position, lpBottomLeft);
        EXPECT_TRUE(l->Shadowed);   // " true " trimmed
        EXPECT_FALSE(l->Embossed);
        EXPECT_FALSE(l->Outlined);  // "x"
        // Field 0 is the row's caption, so sub-item 4 is field 5. Its " true " was already
        // rewritten as "True" when the line was read.
        EXPECT_EQ(row->SubItems[4], QStringLiteral("True"));
        EXPECT_EQ(l->Opacity, c.opacity);
        EXPECT_EQ(l->OffsetX, c.offsetX);
        EXPECT_EQ(l->OffsetY, c.offsetY);
        EXPECT_EQ(l->ShadowColor, c.shadow);
        EXPECT_EQ(l->OutlineColor, c.outline);
        EXPECT_TRUE(l->Bold && l->Italic && l->Underlined);
    }
}

TEST(FooterGenLabels, PositionsAndConversionFailures)
{
    EXPECT_EQ(LabelPositionFromText(QStringLiteral("top left")), 0);
    EXPECT_EQ(LabelPositionFromText(QStringLiteral("BOTTOM CENTER")), 4);
    // Case is ignored but spacing is not: a doubled or leading space matches no position, and
    // unknown text falls back to 1, Top Center.
    EXPECT_EQ(LabelPositionFromText(QStringLiteral("Top  Left")), 1);
    EXPECT_EQ(LabelPositionFromText(QStringLiteral(" Top Left")), 1);
    EXPECT_EQ(LabelPositionText(9), QStringLiteral("Top Center"));
    recLabel l = fullLabel();
    l.Position = 9;
    // Position 9 is written as "Top Center", so it comes back as 1 and not as 9.
    EXPECT_EQ(ListItemToLabel(LabelToRow(l))->Position, 1);

    TLabelRow row = LabelToRow(fullLabel());
    // These sub-items hold the font size, the three colours, the opacity and the two offsets.
    // "twelve" is neither a number nor a colour, and one bad field fails the whole label. Each is
    // spoiled in its own copy, so no field can hide another.
    for (int field : {2, 3, 9, 10, 14, 15, 16}) {
        TLabelRow bad = row;
        bad.SubItems[field] = QStringLiteral("twelve");
        EXPECT_FALSE(ListItemToLabel(bad)) << field;
    }
    // A row of 15 sub-items gets two "0" sub-items and offsets 0, 0.
    TLabelRow shortRow = row;
    // Fifteen sub-items match a line of 16 fields, which ends at the opacity.
    shortRow.SubItems = shortRow.SubItems.mid(0, 15);
    const auto read = ListItemToLabel(shortRow);
    ASSERT_TRUE(read);
    // The row passed in is itself lengthened, so a caller sees 17 sub-items afterwards.
    EXPECT_EQ(shortRow.SubItems.size(), 17);
    EXPECT_EQ(read->OffsetX, 0);
    EXPECT_FALSE(LabelTextStorable(QStringLiteral("a|b")));
}

TEST(FooterGenProject, SaveLoadRoundTripKeepsUnknownKeysAndRefusesBars)
{
    const QString dir = TestUtil::freshDir();
    const QString path = dir + QStringLiteral("/p.vthfg");
    // The target exists before the save and holds a section and a key that are not the project's
    // own; both must still be there afterwards.
    TestUtil::writeFile(path, "[Mine]\r\nKeep=1\r\n[Settings]\r\nExtra=yes\r\n");
    const QString img = dir + QStringLiteral("/a.png");
    QImage(4, 3, QImage::Format_RGB32).save(img);

    TFooterGenProject doc;
    EXPECT_TRUE(doc.AddLabel(fullLabel()));
    recLabel bar = fullLabel();
    bar.Text = QStringLiteral("left|right");
    // The bar separates fields in a stored line, so a text containing one would shift all that
    // follow it. Adding and replacing both refuse it, and the label count stays at 1.
    EXPECT_FALSE(doc.AddLabel(bar));
    EXPECT_FALSE(doc.SetLabel(0, bar));
    EXPECT_EQ(doc.LabelCount(), 1);
    EXPECT_TRUE(doc.AddLabel(MakeImageLabel(2, QStringLiteral("/x/logo.png"), 10, 1, 2)));
    EXPECT_TRUE(doc.AddFile(img));
    EXPECT_FALSE(doc.AddFile(dir + QStringLiteral("/A.PNG")));  // listed already, ignoring case
    EXPECT_FALSE(doc.AddFile(dir + QStringLiteral("/notes.txt")));
    // Neither this file nor notes.txt exists on disk, so it is the suffix that decides here, not
    // whether the file can be opened.
    EXPECT_TRUE(doc.AddFile(dir + QStringLiteral("/SCAN.TIF")));  // ".tif" is part of ".tiff"
    doc.SetOutputFormat(fgJPEG);
    // Given without a closing slash; the saved value read back below has one.
    doc.SetOutputDir(dir + QStringLiteral("/out"));
    EXPECT_TRUE(doc.Modified());
    ASSERT_TRUE(doc.Save(path).ok());
    EXPECT_FALSE(doc.Modified());

    // Opened after the save, so it reads what reached the disk.
    TBigIniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Mine"), QStringLiteral("Keep"), {}), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Settings"), QStringLiteral("Extra"), {}), QStringLiteral("yes"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Settings"), QStringLiteral("OutputDirectory"), {}), dir + QStringLiteral("/out/"));

    TFooterGenProject other;
    ASSERT_TRUE(other.Load(path).ok());
    EXPECT_EQ(other.LabelRows(), doc.LabelRows());
    EXPECT_EQ(other.FilePaths(), doc.FilePaths());
    EXPECT_EQ(other.OutputFormat(), fgJPEG);
    EXPECT_FALSE(other.Modified());
    // Sizes are filled in after Load returns, so the 4 by 3 can only be checked after the wait and
    // the event pass.
    other.WaitForProperties();
    QCoreApplication::processEvents();
    EXPECT_EQ(other.File(0).Width, 4);
    EXPECT_EQ(other.File(0).Height, 3);

    // A missing project changes nothing.
    EXPECT_EQ(other.Load(dir + QStringLiteral("/none.vthfg")).status, TFooterGenResult::Missing);
    EXPECT_EQ(other.FileName(), path);
}

// Loading does not start from an empty document: labels are replaced, while files are merged into
// the list already there.
TEST(FooterGenProject, OpeningASecondProjectReplacesLabelsAndAddsItsNewFiles)
{
    const QString dir = TestUtil::freshDir();
    TestUtil::writeFile(dir + "/one.vthfg",
                        "[Labels]\r\nCount=1\r\n1=Top Left|One|Arial|20|clBlack|False|False|False||Text|||False|False|False|255|0|0||||||\r\n"
                        "[Files]\r\nCount=2\r\n1=/p/a.jpg\r\n2=/p/b.jpg\r\n");
    TestUtil::writeFile(dir + "/two.vthfg",
                        "[Labels]\r\nCount=1\r\n1=Top Right|Two|Arial|20|clBlack|False|False|False||Text|||False|False|False|255|0|0||||||\r\n"
                        "[Files]\r\nCount=2\r\n1=/p/B.jpg\r\n2=/p/c.jpg\r\n");
    TFooterGenProject doc;
    // The second argument supplies the output folder here, as the project has no settings section.
    // The format then comes out as PNG.
    ASSERT_TRUE(doc.Load(dir + "/one.vthfg", QStringLiteral("/last/export/")).ok());
    EXPECT_EQ(doc.OutputDir(), QStringLiteral("/last/export/"));
    EXPECT_EQ(doc.OutputFormat(), fgPNG);
    ASSERT_TRUE(doc.Load(dir + "/two.vthfg").ok());
    ASSERT_EQ(doc.LabelCount(), 1);
    EXPECT_EQ(doc.LabelRow(0).TextColumn(), QStringLiteral("Two"));
    // /p/B.jpg matches the listed /p/b.jpg when case is ignored, so the first spelling stays and
    // only c.jpg is added at the end.
    EXPECT_EQ(doc.FilePaths(), (QStringList{"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}));

    // A new project keeps the output folder and format; moving past either end still marks it.
    doc.SetOutputFormat(fgBMP);
    doc.NewFile();
    EXPECT_EQ(doc.OutputFormat(), fgBMP);
    EXPECT_FALSE(doc.Modified());
    doc.AddLabel(fullLabel());
    doc.SetModified(false);
    // The label cannot go above index 0, so the same index is returned, yet the project counts as
    // modified.
    EXPECT_EQ(doc.MoveLabel(0, -1), 0);
    EXPECT_TRUE(doc.Modified());
}

// Projects written by the program on Windows: CR LF lines, backslash folders, relative entries,
// short label lines, upper-case words.
TEST(FooterGenProject, WindowsMadeFilesOpen)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        int labels;
        QStringList files;  // relative to the project's folder when not absolute
        int format;
        QString outputDir;
        int opacity, offsetX;
    };
    // A full line with opacity 200 and offsets 10 and 5, shared by the first and third cases.
    const QByteArray full =
        "1=Bottom Right|(c) Me|Arial|24|clWhite|True|False|True||Text|clBlack|clBlack|False|False|False|200|10|5|||||\r\n";
    // In the second case Count is 2 but "broken|line" has too few fields and is skipped, leaving
    // one label; its 15-field neighbour gets opacity 255 and offset 0. Without a settings section
    // the format is 1 and the folder is empty.
    const Case cases[] = {
        {"as written", "[Labels]\r\nCount=1\r\n" + full + "[Files]\r\nCount=1\r\n1=pics\\a.jpg\r\n[Settings]\r\nOutputFormat=0\r\nOutputDirectory=out\\stamped\\\r\n",
         1, {"pics/a.jpg"}, 0, "out/stamped/", 200, 10},
        {"byte-order mark, old short line", "\xEF\xBB\xBF[Labels]\r\nCount=2\r\n1=TOP LEFT|Old|Tahoma|12|$00FF00FF|TRUE|FALSE|FALSE||TEXT|||FALSE|FALSE|FALSE\r\n2=broken|line\r\n",
         1, {}, 1, "", 255, 0},
        {"no settings section", "[Labels]\r\nCount=1\r\n" + full + "[Files]\r\nCount=2\r\n1=/abs/x.png\r\n2=y.bmp\r\n",
         1, {"/abs/x.png", "y.bmp"}, 1, "", 200, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = TestUtil::freshDir();
        const QString path = TestUtil::writeFile(dir + "/w.vthfg", c.bytes);
        TFooterGenProject doc;
        ASSERT_TRUE(doc.Load(path).ok());
        ASSERT_EQ(doc.LabelCount(), c.labels);
        const auto l = ListItemToLabel(doc.LabelRow(0));
        ASSERT_TRUE(l);
        EXPECT_EQ(l->Opacity, c.opacity);
        EXPECT_EQ(l->OffsetX, c.offsetX);
        QStringList expected;
        for (const QString& f : c.files)
            expected << (f.startsWith('/') ? f : dir + '/' + f);
        // Relative entries come back joined to the project's folder, so y.bmp is expected under
        // dir, while /abs/x.png stays as it is.
        EXPECT_EQ(doc.FilePaths(), expected);
        EXPECT_EQ(doc.OutputFormat(), c.format);
        EXPECT_EQ(doc.OutputDir(), c.outputDir);
    }
}
