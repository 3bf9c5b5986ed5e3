/*
 * Checks how slide show files are read and written. Load fills missing settings with defaults,
 * turns relative entries into full paths and replaces what the document held before. Save drops
 * repeated paths, leaves foreign sections alone and gives the same bytes for the same content.
 * Both report their outcome through a result rather than by leaving the document half filled, and
 * several tests read a saved file back through the plain ini class to see what was really stored.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "TestUtil.h"
#include "foundation/uBigIni.h"
#include "foundation/uFileUtils.h"
#include "uSlideShowDocument.h"

using TestUtil::freshDir;
using TestUtil::readFile;
using TestUtil::writeFile;

TEST(SlideShowDocument, MissingSectionsReadAsDefaults)
{
    const QString dir = freshDir();
    // Holds nothing but a file list, so the options and the texts about the show must come from
    // the defaults.
    const QString show = writeFile(dir + "/My.Holiday.vtSlideShow", "[Files]\r\nCount=1\r\n1=a.jpg\r\n");
    TSlideShowDocument doc;
    ASSERT_TRUE(doc.Load(show).Ok());
    const recSlideShowOptions& o = doc.Options;
    EXPECT_TRUE(o.Fullscreen);
    EXPECT_EQ(o.FormWidth, 1024);
    EXPECT_EQ(o.FormHeight, 768);
    EXPECT_EQ(o.BgColor, ColorText::clBlack);
    EXPECT_EQ(o.FGColor, ColorText::clWhite);
    EXPECT_EQ(o.FontFace, "Calibri");
    EXPECT_EQ(o.FontSize, 12);
    EXPECT_TRUE(o.Automatic);
    EXPECT_EQ(o.Interval, 1000);
    EXPECT_TRUE(o.CenterInWindow && o.ResizeToFit && o.AllowMouse && o.AllowKeys && o.EscapeCloses && o.ShowCaptions);
    EXPECT_FALSE(o.Random);
    EXPECT_EQ(doc.Exe.Filename, "");
    EXPECT_FALSE(doc.Exe.CreateSCR);
    // Only the last extension is cut off, so the first dot in the name stays.
    EXPECT_EQ(doc.About.Title, "My.Holiday");
    EXPECT_EQ(doc.About.Author, GetLoginUserName());
    EXPECT_EQ(doc.About.Website, "http://");
    EXPECT_EQ(doc.About.Copyright, QString::fromUtf8("Copyright \xC2\xA9 20XX, <Your Name>"));
    EXPECT_EQ(doc.Files, QStringList{dir + "/a.jpg"});
}

TEST(SlideShowDocument, MissingFileGivesDefaultsAndNoEntries)
{
    TSlideShowDocument doc;
    // An entry from before, to show that Load empties the list even when the file is missing.
    doc.Files << "/x.jpg";
    const SlideShowResult r = doc.Load(freshDir() + "/none.vtSlideShow");
    EXPECT_EQ(r.Status, SlideShowStatus::Missing);
    EXPECT_TRUE(doc.Files.isEmpty());
    EXPECT_TRUE(doc.Options.Fullscreen);
    // The title is still taken from the name of the missing file.
    EXPECT_EQ(doc.About.Title, "none");
}

TEST(SlideShowDocument, ColourTexts)
{
    // The hex form runs blue, green, red: $00FF8040 has blue FF, green 80 and red 40. Unreadable
    // texts must give the default of the key they stand under.
    struct Case {
        const char* text;
        TColor expected;
    } cases[] = {
        {"$00FF8040", ColorText::RGBToColor(0x40, 0x80, 0xFF)},
        {"clWhite", ColorText::clWhite},
        {"clRed", ColorText::clRed},
        {"not a colour", ColorText::clBlack},  // the default
        {"$ZZ", ColorText::clBlack},
    };
    for (const Case& c : cases) {
        // The same text goes into both colour keys, because their defaults differ: black for the
        // background, white for the captions.
        const QString show = writeFile(freshDir() + "/c.vtSlideShow",
                                       QByteArray("[Options]\r\nBgColor=") + c.text + "\r\nFGColor=" + c.text + "\r\n");
        TSlideShowDocument doc;
        doc.Load(show);
        EXPECT_EQ(doc.Options.BgColor, c.expected) << c.text;
        // The caption colour falls back to its own default, white.
        const TColor fgExpected = QByteArray(c.text).startsWith("$Z") || QByteArray(c.text).startsWith("not")
                                      ? ColorText::clWhite : c.expected;
        EXPECT_EQ(doc.Options.FGColor, fgExpected) << c.text;
    }
}

TEST(SlideShowDocument, RelativeEntriesResolveAgainstTheShowFolderNotTheWorkingFolder)
{
    const QString dir = freshDir();
    const QString before = QDir::currentPath();
    // Entry 2 has a backslash, which is read as a folder separator, and climbs out of sub. Entry 4
    // is empty and is skipped, so five numbered entries give four files.
    const QString show = writeFile(dir + "/sub/s.vtSlideShow",
                                   "[Files]\r\nCount=5\r\n1=pics/a.jpg\r\n2=..\\up.png\r\n3=/abs/b.jpg\r\n4=\r\n5=./c.gif\r\n");
    TSlideShowDocument doc;
    doc.Load(show);
    EXPECT_EQ(doc.Files, (QStringList{dir + "/sub/pics/a.jpg", dir + "/up.png", "/abs/b.jpg", dir + "/sub/c.gif"}));
    // Resolving the entries must not be done by changing the working folder of the process.
    EXPECT_EQ(QDir::currentPath(), before);
}

TEST(SlideShowDocument, SaveWritesEachPathOnceAndIsByteStable)
{
    const QString dir = freshDir();
    TSlideShowDocument doc;
    doc.Options.Fullscreen = false;
    // Stored as $00030201, as blue comes first; a colour that has a name, such as white, is stored
    // by that name.
    doc.Options.BgColor = ColorText::RGBToColor(1, 2, 3);
    doc.Options.FGColor = ColorText::clWhite;
    doc.Options.Random = true;
    doc.About.Title = "Title";
    doc.About.Blurb = QStringList{"line one", "line two"};
    // Exact repeats are dropped and the first place is kept. A.jpg and a.jpg count as different
    // files, so five entries become three.
    doc.Files = QStringList{"/p/a.jpg", "/p/b.jpg", "/p/a.jpg", "/p/A.jpg", "/p/b.jpg"};
    ASSERT_TRUE(doc.Save(dir + "/one.vtSlideShow").Ok());

    TBigIniFile ini(dir + "/one.vtSlideShow");
    QStringList files;
    ini.ReadNumberedList("Files", files);
    EXPECT_EQ(files, (QStringList{"/p/a.jpg", "/p/b.jpg", "/p/A.jpg"}));
    EXPECT_EQ(ini.ReadString("Options", "BgColor", ""), "$00030201");
    EXPECT_EQ(ini.ReadString("Options", "FGColor", ""), "clWhite");

    TSlideShowDocument again;
    ASSERT_TRUE(again.Load(dir + "/one.vtSlideShow").Ok());
    EXPECT_EQ(again.About.Blurb, doc.About.Blurb);
    EXPECT_FALSE(again.Options.Fullscreen);
    // Written from what was loaded, not from the first document, so loading must not lose or
    // reshape anything that is saved.
    ASSERT_TRUE(again.Save(dir + "/two.vtSlideShow").Ok());
    const QByteArray first = readFile(dir + "/one.vtSlideShow");
    EXPECT_EQ(readFile(dir + "/two.vtSlideShow"), first);
    // Saving over itself with nothing changed leaves the file as it is.
    ASSERT_TRUE(again.Save(dir + "/one.vtSlideShow").Ok());
    EXPECT_EQ(readFile(dir + "/one.vtSlideShow"), first);
    // Keys in the order of the table, starting with the options.
    EXPECT_TRUE(first.startsWith("[Options]\r\nFullscreen=0\r\nFormWidth=1024\r\n")) << first.constData();
}

TEST(SlideShowDocument, SaveKeepsOtherSectionsAndReplacesAShorterList)
{
    // The section Mine belongs to nobody here and must survive the save.
    const QString show = writeFile(freshDir() + "/s.vtSlideShow",
                                   "[Mine]\r\nKeep=1\r\n[Files]\r\nCount=3\r\n1=/a.jpg\r\n2=/b.jpg\r\n3=/c.jpg\r\n");
    TSlideShowDocument doc;
    doc.Load(show);
    // From three entries down to one, so the save has to take out numbered keys as well as write
    // them.
    doc.Files.removeLast();
    doc.Files.removeLast();
    ASSERT_TRUE(doc.Save(show).Ok());
    TBigIniFile ini(show);
    QStringList files;
    ini.ReadNumberedList("Files", files);
    EXPECT_EQ(files, QStringList{"/a.jpg"});
    // A key left over from the longer list would stay in the file beside the new count.
    EXPECT_FALSE(ini.ValueExists("Files", "2"));
    EXPECT_EQ(ini.ReadString("Mine", "Keep", ""), "1");
}

TEST(SlideShowDocument, SaveIntoAMissingFolderFails)
{
    TSlideShowDocument doc;
    // Save does not create the folders on the way; it reports the failure in its status.
    const SlideShowResult r = doc.Save(freshDir() + "/no/such/folder/s.vtSlideShow");
    EXPECT_EQ(r.Status, SlideShowStatus::WriteFailed);
}
