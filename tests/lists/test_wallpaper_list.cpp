/*
 * Checks the wallpaper list format from both ends: the plain functions that parse, load, format
 * and save list lines, and the editor page built on top of them. Each fixture test gets a fresh
 * folder with two small real images and writes its own list file there. It loads the list, edits
 * or saves it, and compares the resulting bytes, entries and messages. The editor's questions and
 * messages go to a test service object, so no dialog waits for a user. Picture properties are read
 * on worker threads, so tests must wait for them before looking at those cells.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTreeWidget>

#include "PoolHold.h"
#include "TestServices.h"
#include "TestUtil.h"
#include "foundation/uFileListView.h"
#include "foundation/uWallpaper.h"
#include "foundation/uWallpaperList.h"
#include "lists/uFrameMFile.h"
#include "shell/uPageKinds.h"

using TestUtil::freshDir;
using TestUtil::readFile;
using TestUtil::writeFile;

namespace {
// The 4 by 3 size matters: the editor test later expects "4" and "3" in the size columns. A failed
// save is recorded as a test failure, but the path is still returned.
QString writePng(const QString& path)
{
    QImage img(4, 3, QImage::Format_ARGB32);
    img.fill(Qt::red);
    EXPECT_TRUE(img.save(path, "PNG")) << path.toStdString();
    return path;
}

class WallpaperListEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda reads Answer when a question is asked, not now, so a test can change Answer
        // between two commands.
        Services.AskAnswer = [this](const QString&) { return TAnswer(Answer); };
        dir = freshDir("mx");
        a = writePng(dir + "/a.png");
        QDir(dir).mkpath("sub");
        b = writePng(dir + "/sub/b.png");
    }
    // The editors' questions and messages; Messages reads "title|text".
    TTestServices Services;
    // These references bind to members of Services, which therefore has to stay declared before
    // them.
    QStringList& Questions = Services.Questions;
    QStringList& Messages = Services.Messages;
    // 6 lets a deletion or clearing go through and 7 stops it.
    int Answer = 6;
    QString dir, a, b;
};
}

// What Windows-made lists hold, and what is kept of lines that name no image.
TEST_F(WallpaperListEditor, ListsFromWindowsLoadAndNothingIsLostOnSave)
{
    // The seven lines mix every case on purpose. Their order fixes the line numbers expected
    // below, so inserting a line means changing those too.
    const QString list = writeFile(dir + "/walls.mxFile",
                                   (a + "|1||||\r\n"
                                        "sub\\b.png|2||||\r\n"           // relative, Windows separator
                                        "C:\\Walls\\x.jpg|10||||\r\n"    // a Windows drive: kept, missing
                                        "\r\n"
                                        + dir + "/gone.png|3||||\r\n"    // missing file, unknown style
                                                "just a line\r\n"
                                        + a + "|x||||\r\n")
                                       .toUtf8());
    TWallpaperListContent c;
    ASSERT_TRUE(LoadWallpaperList(list, c).Ok());
    // The relative line resolves against the list's own folder, so sub\b.png becomes the full path
    // of b. Backslashes turn into forward slashes, and neither a missing file nor the unknown
    // style 3 costs a line its entry.
    const QVector<TWallpaperListEntry> expected = {
        {a, 1}, {b, 2}, {"C:/Walls/x.jpg", 10}, {dir + "/gone.png", 3}};
    EXPECT_EQ(c.Entries, expected);
    EXPECT_EQ(c.KeptLines, (QStringList{"just a line", a + "|x||||"}));
    // Numbers count from 1 and include the empty fourth line, which puts "just a line" at 6 and
    // the line with style "x" at 7.
    EXPECT_EQ(c.KeptLineNumbers, (QList<int>{6, 7}));

    const QString out = dir + "/out.mxFile";
    ASSERT_TRUE(SaveWallpaperList(out, c).Ok());
    const QByteArray bytes = readFile(out);
    // Entries come first in their order, then the kept lines. The empty line is not written back,
    // and the relative path is now absolute.
    EXPECT_EQ(bytes, (a + "|1||||\r\n" + b + "|2||||\r\nC:/Walls/x.jpg|10||||\r\n" + dir
                      + "/gone.png|3||||\r\njust a line\r\n" + a + "|x||||\r\n")
                         .toUtf8());
    // The changer's reader takes every written entry back as it was.
    const QStringList lines = ReadWallpaperListLines(out);
    // Indexing the written lines by entry number works because the kept lines follow all the
    // entries.
    for (int i = 0; i < expected.size(); ++i) {
        const auto e = ParseWallpaperListLine(lines.at(i), dir);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(*e, expected.at(i));
    }
    // The first save may normalise the text, but a second load and save has to reproduce it byte
    // for byte.
    TWallpaperListContent again;
    ASSERT_TRUE(LoadWallpaperList(out, again).Ok());
    ASSERT_TRUE(SaveWallpaperList(out, again).Ok());
    EXPECT_EQ(readFile(out), bytes);

    TWallpaperListContent none;
    EXPECT_EQ(LoadWallpaperList(dir + "/nope.mxFile", none).Status, WallpaperListStatus::Missing);
}

// A path holding "|" is written and read back whole; Windows-made and hand-made lines read as before.
TEST_F(WallpaperListEditor, PathsHoldingABarComeBackWhole)
{
    // Cutting this path at its first bar would leave only "a", so the parser has to find the bar
    // that really ends the path, here the one before 10.
    const QString barred = writePng(dir + "/a|b||c.png");
    const QString trailing = writePng(dir + "/ends|.png");
    // An empty optional means the style is not a number. A line without a bar instead yields a
    // default entry, so callers cannot take a present value as proof of a usable path; the loader
    // above still files "just a line" under the kept lines.
    const struct {
        QString line;
        std::optional<TWallpaperListEntry> entry;
    } cases[] = {
        {barred + "|10||||", TWallpaperListEntry{barred, 10}},
        {trailing + "|2||||", TWallpaperListEntry{trailing, 2}},
        {"C:\\Walls\\x.jpg|6||||", TWallpaperListEntry{"C:/Walls/x.jpg", 6}},  // as Windows writes it
        {"sub\\b.png|1||||", TWallpaperListEntry{b, 1}},
        {a + "|1", TWallpaperListEntry{a, 1}},           // hand-made: no empty fields
        {a + "|0|extra|||", TWallpaperListEntry{a, 0}},  // fields after the style ignored
        {a + "|x||||", std::nullopt},
        {"|6||||", TWallpaperListEntry{QString(), 6}},
        {a, TWallpaperListEntry{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(ParseWallpaperListLine(c.line, dir), c.entry);
    }

    // Through the editor: load, save, load again.
    const QString list = writeFile(dir + "/bars.mxFile", (barred + "|10||||\r\n" + trailing + "|2||||\r\n").toUtf8());
    TframeMFile f(Services);
    ASSERT_TRUE(f.LoadFromFile(list));
    const QVector<TWallpaperListEntry> expected = {{barred, 10}, {trailing, 2}};
    EXPECT_EQ(f.Content().Entries, expected);
    EXPECT_TRUE(f.Content().KeptLines.isEmpty());
    // Nothing is edited between load and save, so any difference would come from the bars in the
    // paths.
    const QByteArray before = readFile(list);
    ASSERT_TRUE(f.SaveToFile(list));
    EXPECT_EQ(readFile(list), before);

    // Bytes that are not UTF-8 (a Latin-1 path, a Latin-1 note) are written back unchanged.
    const QByteArray latin = QByteArray("/offline/caf\xE9|x.jpg|6||||\r\nnotiz \xE9t\xE9\r\n");
    // In these literals each \xE9 is ended by a character that is not a hex digit. Putting a digit
    // or a letter from a to f right after it would change the byte.
    const QString latinList = writeFile(dir + "/latin.mxFile", latin);
    TWallpaperListContent c;
    ASSERT_TRUE(LoadWallpaperList(latinList, c).Ok());
    // The first line is an entry despite its undecodable byte and the bar in its path; the note is
    // not an entry but still has to survive the save.
    ASSERT_EQ(c.Entries.size(), 1);
    ASSERT_TRUE(SaveWallpaperList(latinList, c).Ok());
    EXPECT_EQ(readFile(latinList), latin);
}

TEST(WallpaperStyles, NamesAndCodes)
{
    const struct {
        int code;
        const char* name;
    } known[] = {{0, "Center"}, {1, "Tiled"}, {2, "Stretched"}, {6, "Best Fit"}, {10, "Fill"}};
    for (const auto& k : known) {
        EXPECT_TRUE(IsKnownWallpaperStyle(k.code));
        EXPECT_EQ(WallpaperStyleName(k.code), k.name);
        // The lookup is made with the lower-case name, so matching has to ignore letter case.
        EXPECT_EQ(WallpaperStyleCode(QString::fromLatin1(k.name).toLower()), k.code);
    }
    EXPECT_FALSE(IsKnownWallpaperStyle(3));
    // Unknown codes and unknown names both fall back to Best Fit, code 6. Only
    // IsKnownWallpaperStyle tells a real 6 from a fallback.
    EXPECT_EQ(WallpaperStyleName(3), "Best Fit");
    EXPECT_EQ(WallpaperStyleCode("Zoom"), 6);
    EXPECT_EQ(FormatWallpaperListLine("/p/a.jpg", 10), "/p/a.jpg|10||||");
}

TEST_F(WallpaperListEditor, LoadEditStyleSaveAndReloadAreByteStable)
{
    const QString list = writeFile(dir + "/walls.mxFile",
                                   (a + "|0||||\r\n" + b + "|3||||\r\n" + dir + "/gone.png|6||||\r\nnote\r\n").toUtf8());
    TframeMFile f(Services);
    // Every I/O thread held: the rows show at once, the pictures' properties only once a
    // worker has read them.
    TPoolHold hold(IOPool());
    // If the hold failed, a fast worker could fill the cells before the check, and the empty cell
    // below would prove nothing.
    ASSERT_TRUE(hold.Held());
    ASSERT_TRUE(f.LoadFromFile(list));
    ASSERT_EQ(f.lvListView->Count(), 3) << "a missing image keeps its row";
    EXPECT_EQ(f.lvListView->Cell(0, 3), "") << "the properties were read on the GUI thread";
    hold.Release();
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].contains("not listed: 4")) << Messages[0].toStdString();
    EXPECT_EQ(f.GetFileName(), list);
    EXPECT_FALSE(f.Modified());
    EXPECT_EQ(f.Caption(), "walls.mxFile");
    // An unknown style shows the fallback name with its real code in brackets, so the user can see
    // that 3 is stored.
    EXPECT_EQ(f.lvListView->Cell(1, 1), "Best Fit (3)");
    // Without this wait the next cells could still be empty, as the workers were released only
    // just before.
    ASSERT_TRUE(f.WaitForProperties(10000));
    EXPECT_EQ(f.lvListView->Cell(0, 3), "4");
    EXPECT_EQ(f.lvListView->Cell(0, 4), "3");
    EXPECT_EQ(f.lvListView->Cell(0, 5).size(), 32);
    EXPECT_EQ(f.lvListView->Cell(2, 2), "File is Missing");

    f.lvListView->SetRowSelected(0, true);
    f.SetStyleOfSelected(WallpaperStyle::Fill);
    EXPECT_TRUE(f.Modified());
    EXPECT_EQ(f.Caption(), "walls.mxFile -*");
    EXPECT_EQ(f.lvListView->Cell(0, 1), "Fill");
    EXPECT_EQ(f.GetCurrentItem(), a);
    EXPECT_EQ(f.actFileSaveExecute(), SaveOutcome::Saved);
    EXPECT_FALSE(f.Modified());
    const QByteArray saved = readFile(list);
    // Only the selected row changes, from 0 to 10. The unknown 3 on the second line is written
    // back as 3, not as the Best Fit it is displayed as.
    EXPECT_EQ(saved, (a + "|10||||\r\n" + b + "|3||||\r\n" + dir + "/gone.png|6||||\r\nnote\r\n").toUtf8());

    TframeMFile g(Services);
    ASSERT_TRUE(g.LoadFromFile(list));
    EXPECT_EQ(g.Content().Entries, f.Content().Entries);
    ASSERT_TRUE(g.SaveToFile(list));
    EXPECT_EQ(readFile(list), saved);
}

TEST_F(WallpaperListEditor, FailedSaveKeepsTheOldFileNameAndFlag)
{
    const QString list = writeFile(dir + "/walls.mxFile", (a + "|1||||\r\n").toUtf8());
    TframeMFile f(Services);
    ASSERT_TRUE(f.LoadFromFile(list));
    // The flag is set by hand so that a failing save which cleared it would be noticed.
    f.SetModified(true);
    // writeFile returns the path it wrote, so the target lies beneath a regular file and cannot be
    // created.
    const QString blocked = writeFile(dir + "/plain", "x") + "/walls.mxFile";  // a folder that is a file
    EXPECT_FALSE(f.SaveToFile(blocked));
    ASSERT_FALSE(Messages.isEmpty());
    EXPECT_TRUE(Messages.last().startsWith("Vistrel|Unable to write [" + blocked)) << Messages.last().toStdString();
    EXPECT_EQ(f.GetFileName(), list);
    EXPECT_TRUE(f.Modified());
    EXPECT_EQ(readFile(list), (a + "|1||||\r\n").toUtf8());

    Messages.clear();
    EXPECT_FALSE(f.LoadFromFile(dir + "/nope.mxFile"));
    EXPECT_EQ(Messages, QStringList{"Vistrel|[" + dir + "/nope.mxFile] Doesn't Exist!"});
    // A failed load also leaves the editor attached to its earlier document.
    EXPECT_EQ(f.GetFileName(), list);
}

TEST_F(WallpaperListEditor, AddRuleTakesReadableImagesOnce)
{
    const QString upper = writePng(dir + "/A.png");
    const QString text = writeFile(dir + "/readme.txt", "x");
    TframeMFile f(Services);
    // Duplicates are judged with letter case: a.png is refused the second time, while A.png counts
    // as another path. A text file and a missing file are refused as well.
    const struct {
        QString path;
        bool added;
    } cases[] = {{a, true}, {a, false}, {upper, true}, {text, false}, {dir + "/gone.png", false}};
    for (const auto& c : cases)
        EXPECT_EQ(f.AddFile(c.path, WallpaperStyle::BestFit), c.added) << c.path.toStdString();
    EXPECT_EQ(f.Content().Entries, (QVector<TWallpaperListEntry>{{a, 6}, {upper, 6}}));
}

TEST_F(WallpaperListEditor, SelectionDeleteAndClearCommands)
{
    TframeMFile f(Services);
    ASSERT_TRUE(f.AddFile(a, 6));
    ASSERT_TRUE(f.AddFile(b, 6));
    // Delete with nothing selected asks with 0 and still marks the document.
    f.actContentDeleteExecute();
    EXPECT_EQ(Questions.value(0), "Delete [0] items?");
    EXPECT_TRUE(f.Modified());
    EXPECT_EQ(f.Caption(), "Untitled -*");

    f.actSelectAllExecute();
    EXPECT_EQ(f.GetSelectedFiles(), (QStringList{a, b}));
    // With both rows selected, dropping row 0 leaves b; inverting then leaves a alone.
    f.lvListView->SetRowSelected(0, false);
    f.actSelectInvertExecute();
    EXPECT_EQ(f.GetSelectedFiles(), QStringList{a});
    Answer = 7;
    f.actContentDeleteExecute();
    EXPECT_EQ(f.lvListView->Count(), 2);
    Answer = 6;
    f.actContentDeleteExecute();
    EXPECT_EQ(f.Content().Entries, (QVector<TWallpaperListEntry>{{b, 6}}));
    EXPECT_TRUE(f.AddFile(a, 0)) << "a deleted path can be added again";

    f.actContentClearExecute();
    // The two items are b and the re-added a.
    EXPECT_EQ(Questions.last(), "This will remove [2] items, are you sure?");
    EXPECT_EQ(f.lvListView->Count(), 0);
}

TEST_F(WallpaperListEditor, PageIsRegisteredForTheMainWindow)
{
    // Registration has to come first, since CreatePage is then asked for the page by its kind
    // alone.
    RegisterWallpaperListPages();
    std::unique_ptr<TframePage> p(CreatePage(PageKind::WallpaperList, Services));
    ASSERT_NE(dynamic_cast<TframeMFile*>(p.get()), nullptr);
    for (const char* cmd : {"actFileSave", "actFileSaveAs", "actSelectAll", "actSelectNone", "actSelectInvert",
                            "actSelectBySearch", "actSelectByMissing"})
        EXPECT_TRUE(p->Supports(cmd)) << cmd;
    const QString list = writeFile(dir + "/w.mxFile", (a + "|2||||\r\n").toUtf8());
    // From here the page is driven only through the base class, the way a window that knows no
    // concrete page type would do it.
    ASSERT_TRUE(p->OpenDocument(list));
    EXPECT_EQ(p->PagePath(), list);
    EXPECT_TRUE(p->Execute("actSelectAll"));
    EXPECT_EQ(p->GetSelectedFiles(), QStringList{a});
}
