// The gallery project document: its file round trip, files written on Windows, adding rows,
// the modified flag, the defaults of new projects and saving on a full disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>

#include "TestUtil.h"
#include "foundation/uBigIni.h"
#include "generators/uGalleryProject.h"

namespace {
QString makeImage(const QString& path, int w, int h)
{
    // The parent folder is created here because QImage::save fails when it does not exist.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    EXPECT_TRUE(img.save(path));
    return path;
}
}  // namespace

TEST(GalleryProject, SavedProjectReadsBackWhole)
{
    const QString dir = TestUtil::freshDir("gp");
    const QString a = makeImage(dir + "/pics/a b.png", 300, 150);
    const QString c = makeImage(dir + "/pics/ü.jpg", 100, 50);

    TGalleryProject p;
    p.NewFile();
    // Settings are edited as a copy and handed back through SetSettings, which is also where the
    // project notices a change.
    TGallerySettings s = p.Settings();
    s.Title = "Title & <b>";
    s.SubTitle = "Sub";
    s.Author = "Ann";
    s.Copyright = "(c) me";
    s.Link = "https://example.org/";
    s.Email = "ann@example.org";
    s.Index = "start.html";
    // Given without a final slash on purpose of the check below: the file and the project read
    // back both hold it with one, while the other fields must return exactly as set.
    s.Output = dir + "/out";
    s.ImageDir = "images/";
    s.ThumbDir = "images/small/";
    s.TNWidth = 200;
    s.TNHeight = 100;
    s.GenerateThumbs = false;
    s.Prop = false;
    s.Rows = 7;
    s.Cellspacing = 3;
    s.Cellpadding = 4;
    s.Border = 1;
    s.Type = 2;
    s.TableClass = "t";
    s.TRClass = "r";
    s.TDClass = "d";
    s.PClass = "p";
    s.H1Class = "h1";
    s.H2Class = "h2";
    s.H3Class = "h3";
    s.Style = QStringList{"body {", "  color: red;", "}"};
    s.Blub = QStringList{"<b>Hello</b>", "second line"};
    p.SetSettings(s);
    // An entry may be a bare path or a line in the form of the Contents section. The equals sign
    // in the caption checks that reading splits "2=..." at the first one only.
    ASSERT_EQ(p.AddFiles({a, c + "|Caption with = sign|||||"}), 2);
    const QString file = dir + "/g.vtGallery";
    ASSERT_TRUE(p.SaveToFile(file).ok());
    EXPECT_FALSE(p.Modified());
    EXPECT_EQ(p.FileName(), file);

    const QString text = QString::fromUtf8(TestUtil::readFile(file));
    // Row keys count from 1. A row added without a caption gets the file name without its suffix,
    // and the remaining fields of the line stay empty.
    EXPECT_TRUE(text.contains("1=" + a + "|a b|||||\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Output=" + dir + "/out/\r\n"));
    EXPECT_LT(text.indexOf("[Settings]"), text.indexOf("[Contents]"));
    EXPECT_LT(text.indexOf("[Contents]"), text.indexOf("[Style]"));
    EXPECT_LT(text.indexOf("[Style]"), text.indexOf("[CSSSettings]"));
    EXPECT_LT(text.indexOf("[CSSSettings]"), text.indexOf("[Blub]"));

    TGalleryProject q;
    ASSERT_TRUE(q.LoadFromFile(file).ok());
    TGallerySettings expected = s;
    expected.Output = dir + "/out/";
    EXPECT_EQ(q.Settings(), expected);
    ASSERT_EQ(q.RowCount(), 2);
    EXPECT_EQ(q.Rows()[0].File, a);
    EXPECT_EQ(q.Rows()[0].Caption, "a b");
    // The saved line has no size in it, so the width comes from opening the image again while
    // loading.
    EXPECT_EQ(q.Rows()[0].Width, 300);
    EXPECT_EQ(q.Rows()[0].ThumbWidth, 200) << "Prop off: the box itself";
    EXPECT_EQ(q.Rows()[1].Caption, "Caption with = sign");
    EXPECT_FALSE(q.Modified());

    // Saving over a file keeps what this writer does not know.
    TestUtil::writeFile(file, TestUtil::readFile(file) + "[Extra]\r\nKeep=1\r\n");
    {
        // Adds an unknown key inside a section the project does write, whereas the line above adds
        // a whole unknown section. Saving must merge into the file to keep both; writing it anew
        // would lose them.
        TBigIniFile ini(file);
        ini.WriteString("Settings", "Unknown", "stays");
        ASSERT_TRUE(ini.UpdateFile());
    }
    q.ClearRows();
    ASSERT_TRUE(q.SaveToFile(file).ok());
    TBigIniFile back(file);
    EXPECT_EQ(back.ReadString("Settings", "Unknown", ""), "stays");
    EXPECT_EQ(back.ReadString("Extra", "Keep", ""), "1");
    // The file held two rows before. The count has to be written for an empty list too, or the old
    // value would remain and bring the rows back on the next load.
    EXPECT_EQ(back.ReadString("Contents", "Count", ""), "0");
}

// Project files as the Windows program writes them: CR LF, backslash paths, sections and
// keys in other letter cases, keys left out.
TEST(GalleryProject, OpensFilesWrittenOnWindows)
{
    // A project file as raw bytes, with the checks to run on the project loaded from it. The
    // checks return void because the ASSERT macros need that.
    struct Case {
        const char* name;
        QByteArray file;
        std::function<void(const TGalleryProject&)> check;
    };
    const std::vector<Case> cases = {
        {"full",
         "[Settings]\r\nTitle=Holiday\r\nSubTitle=Greece 2019\r\nAuthor=Ann\r\nCopyright=Copyright 2019, Original Owners\r\n"
         "Link=http://example.org\r\nIndex=index.html\r\nOutput=C:\\Users\\Ann\\Web\\\r\nImageDir=img/\r\nTNWidth=120\r\n"
         "TNHeight=90\r\nGenerateThumbs=1\r\nProp=0\r\nThumbDir=img/tb/\r\nEmail=ann@example.org\r\n"
         "Rows=4\r\nCellspacing=2\r\nCellpadding=3\r\nBorder=1\r\nType=1\r\n"
         "[Contents]\r\nCount=2\r\n1=C:\\Pictures\\a.jpg|Beach|||||\r\n2=C:\\Pictures\\b.png|Dunes|||||\r\n"
         "[Style]\r\nCount=1\r\n1=body { color: navy; }\r\n"
         "[CSSSettings]\r\nTableClass=gal\r\nTRClass=\r\nTDClass=cell\r\nPClass=\r\nH1Class=\r\nH2Class=\r\nH3Class=\r\n"
         "[Blub]\r\nCount=2\r\n1=<p>Welcome</p>\r\n2=<p>Enjoy</p>\r\n",
         [](const TGalleryProject& p) {
             const TGallerySettings& s = p.Settings();
             EXPECT_EQ(s.Title, "Holiday");
             // A path that already ends in a backslash is left alone: no slash is added and the
             // separators are not converted, so a Windows path survives loading here.
             EXPECT_EQ(s.Output, "C:\\Users\\Ann\\Web\\");
             EXPECT_EQ(s.TNWidth, 120);
             EXPECT_FALSE(s.Prop);
             EXPECT_EQ(s.Style, QStringList{"body { color: navy; }"});
             EXPECT_EQ(s.TableClass, "gal");
             EXPECT_EQ(s.TDClass, "cell");
             EXPECT_EQ(s.Blub, (QStringList{"<p>Welcome</p>", "<p>Enjoy</p>"}));
             EXPECT_EQ(s.Rows, 4);
             EXPECT_EQ(s.Cellpadding, 3);
             EXPECT_EQ(s.Type, 1);
             ASSERT_EQ(p.RowCount(), 2);
             EXPECT_EQ(p.Rows()[0].File, "C:\\Pictures\\a.jpg");
             EXPECT_EQ(p.Rows()[0].Caption, "Beach");
             EXPECT_EQ(p.Rows()[0].Width, 0) << "a file that is not here has no size";
             EXPECT_EQ(p.Rows()[1].Caption, "Dunes");
         }},
        {"letter case and missing keys",
         "[settings]\r\ntitle=Lower\r\nrows=3\r\ntype=3\r\n[CONTENTS]\r\ncount=1\r\n1=D:\\x\\Photo 1.PNG\r\n",
         [](const TGalleryProject& p) {
             const TGallerySettings& s = p.Settings();
             EXPECT_EQ(s.Title, "Lower");
             EXPECT_EQ(s.Rows, 3);
             EXPECT_EQ(s.Type, 3);
             // Keys left out get the defaults of a new project, and this one is built from the
             // name of the project file, proj.vtGallery.
             EXPECT_EQ(s.SubTitle, "Gallery of proj");
             EXPECT_EQ(s.Index, "index.html");
             EXPECT_EQ(s.ImageDir, "img/");
             EXPECT_EQ(s.ThumbDir, "img/tb/");
             EXPECT_TRUE(s.GenerateThumbs);
             EXPECT_TRUE(s.Output.endsWith("/"));
             ASSERT_EQ(p.RowCount(), 1);
             EXPECT_EQ(p.Rows()[0].Caption, "Photo 1") << "a line without a bar: the caption is the name";
         }},
        {"out of range values",
         "[Settings]\r\nTNWidth=5000\r\nTNHeight=1\r\nRows=0\r\nType=9\r\n",
         [](const TGalleryProject& p) {
             // Sizes and row length move to the nearest limit: 5000 to 512, 1 to 25 and 0 to 1. An
             // unknown layout has no nearest value, so 9 becomes layout 0.
             EXPECT_EQ(p.Settings().TNWidth, 512);
             EXPECT_EQ(p.Settings().TNHeight, 25);
             EXPECT_EQ(p.Settings().Rows, 1);
             EXPECT_EQ(p.Settings().Type, 0);
             EXPECT_EQ(p.Settings().Title, "proj Gallery");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The base name "proj" matters, as the default title and subtitle expected above contain
        // it.
        const QString file = TestUtil::writeFile(TestUtil::freshDir("win") + "/proj.vtGallery", c.file);
        TGalleryProject p;
        ASSERT_TRUE(p.LoadFromFile(file).ok());
        EXPECT_EQ(p.FileName(), file);
        // Values filled in or corrected while loading do not count as edits.
        EXPECT_FALSE(p.Modified());
        c.check(p);
    }
}

TEST(GalleryProject, MissingFileLeavesProjectAsItWas)
{
    TGalleryProject p;
    p.NewFile();
    TGallerySettings s = p.Settings();
    // A title that differs from the default shows whether a failed load resets the project before
    // it finds that the file is missing.
    s.Title = "kept";
    p.SetSettings(s);
    const GalleryFileResult r = p.LoadFromFile(TestUtil::freshDir() + "/nope.vtGallery");
    EXPECT_EQ(r.status, GalleryFileResult::Status::Missing);
    EXPECT_EQ(p.Settings().Title, "kept");
}

TEST(GalleryProject, AddFileAcceptsImagesOnceAndParsesContentsLines)
{
    TGalleryProject p;
    p.NewFile();
    struct Case {
        QString line;
        bool added;
        QString caption;
    };
    // The cases share one project and depend on their order: the second c.jpg is refused only
    // because the first is already listed. None of the paths exist here, so a row is accepted by
    // its suffix and not by opening the file.
    const std::vector<Case> cases = {
        {"D:\\x\\Photo 1.PNG", true, "Photo 1"},
        {"D:\\x\\a.jpg|", false, ""},       // one piece only: nothing
        {"D:\\x\\b.jpg||||||", true, ""},    // an empty caption
        {"D:\\x\\c.jpg|Sea", true, "Sea"},
        {"d:\\X\\C.JPG", false, ""},         // listed already, ignoring ASCII case
        {"D:\\x\\pic.jp", false, ""},        // extensions match whole
        {"D:\\x\\vector.svg", false, ""},
        {"D:\\x\\scan.tif", true, "scan"},
        {"D:\\x\\noext", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // The count is taken before each line, so a refused line is also shown to leave the list
        // as it was.
        const int before = p.RowCount();
        EXPECT_EQ(p.AddFile(c.line), c.added);
        EXPECT_EQ(p.RowCount(), before + (c.added ? 1 : 0));
        if (c.added)
            EXPECT_EQ(p.Rows().last().Caption, c.caption);
    }
}

TEST(GalleryProject, ListThumbSizesFollowBoxAndProp)
{
    const QString dir = TestUtil::freshDir("sz");
    TGalleryProject p;
    p.NewFile();
    p.AddFiles({makeImage(dir + "/wide.png", 1920, 1080), makeImage(dir + "/small.png", 100, 50)});
    // The factor is 150/1920, and 1080 times that is 84.375, which becomes 84.
    EXPECT_EQ(QSize(p.Rows()[0].ThumbWidth, p.Rows()[0].ThumbHeight), QSize(150, 84));
    // Here 100 x 50 grows to 150 x 75. The list sizes enlarge small images to fill the box, unlike
    // the thumbnails the export writes.
    EXPECT_EQ(QSize(p.Rows()[1].ThumbWidth, p.Rows()[1].ThumbHeight), QSize(150, 75));
    TGallerySettings s = p.Settings();
    s.Prop = false;
    p.SetSettings(s);
    // The rows were added before Prop was changed, so SetSettings has to work out the sizes of
    // existing rows again.
    EXPECT_EQ(QSize(p.Rows()[0].ThumbWidth, p.Rows()[0].ThumbHeight), QSize(150, 150));
}

// Every edit marks the project changed, the style sheet, class names and moved rows too.
TEST(GalleryProject, EveryEditSetsModified)
{
    const QString dir = TestUtil::freshDir("mod");
    const QString a = makeImage(dir + "/a.png", 10, 10), b = makeImage(dir + "/b.png", 10, 10);
    const QString file = dir + "/g.vtGallery";
    // Each entry makes one edit on a saved project with the two rows a and b. The second argument
    // of MoveRow is a step and not a target, so (0, 1) moves the first row down by one.
    const std::vector<std::pair<const char*, std::function<void(TGalleryProject&)>>> edits = {
        {"style", [](TGalleryProject& p) { auto s = p.Settings(); s.Style << "p {}"; p.SetSettings(s); }},
        {"class name", [](TGalleryProject& p) { auto s = p.Settings(); s.TDClass = "x"; p.SetSettings(s); }},
        {"introduction", [](TGalleryProject& p) { auto s = p.Settings(); s.Blub << "hi"; p.SetSettings(s); }},
        {"move", [](TGalleryProject& p) { EXPECT_TRUE(p.MoveRow(0, 1)); }},
        {"caption", [](TGalleryProject& p) { p.SetCaption(1, "new"); }},
        {"delete", [](TGalleryProject& p) { p.DeleteRows({0}); }},
        {"clear", [](TGalleryProject& p) { p.ClearRows(); }},
        {"refresh", [&](TGalleryProject& p) { EXPECT_TRUE(p.RefreshRow(0, b)); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        TGalleryProject p;
        p.NewFile();
        p.AddFiles({a, b});
        // Adding files has already marked the project changed. Saving clears the mark, so what is
        // seen afterwards comes from the edit alone.
        ASSERT_TRUE(p.SaveToFile(file).ok());
        // Created after the save, so the signals from adding and saving are not counted. One
        // signal is expected, for the step from unchanged to changed.
        QSignalSpy spy(&p, &TGalleryProject::modifiedChanged);
        edit(p);
        EXPECT_TRUE(p.Modified());
        EXPECT_EQ(spy.count(), 1);
    }
    TGalleryProject p;
    p.NewFile();
    p.AddFiles({a, b});
    ASSERT_TRUE(p.SaveToFile(file).ok());
    // A move past either end returns false and must not mark the project changed. The save just
    // above provides the unchanged state this is measured against.
    EXPECT_FALSE(p.MoveRow(0, -1)) << "the first row cannot move up";
    EXPECT_FALSE(p.MoveRow(1, 1)) << "the last row cannot move down";
    EXPECT_FALSE(p.Modified());
}

TEST(GalleryProject, NewProjectsStartFromTheLastSavedDefaults)
{
    // Stands in for the program's main settings file. Both projects use this same object, so the
    // defaults are passed on without writing it to disk in between.
    TBigIniFile main(TestUtil::freshDir("ini") + "/Tamrindo.cfg");
    TGalleryProject first;
    first.NewFile(&main, "/exports");
    EXPECT_FALSE(first.Modified()) << "no stored defaults: the built-in values";
    EXPECT_EQ(first.Settings().Output, "/exports/");
    EXPECT_EQ(first.Settings().Link, "http://");
    TGallerySettings s = first.Settings();
    s.Author = "Ann";
    s.TNWidth = 99;
    first.SetSettings(s);
    // Defaults are stored only by this call; SetSettings alone changes just the project.
    first.WriteDefaults(main);

    TGalleryProject second;
    second.NewFile(&main, "/exports");
    EXPECT_EQ(second.Settings().Author, "Ann");
    EXPECT_EQ(second.Settings().TNWidth, 99);
    EXPECT_TRUE(second.Modified()) << "a stored default differs from the built-in one";
}

TEST(GalleryProject, SaveOnAFullDiskKeepsTheOldFile)
{
    TestUtil::SmallDisk disk(64 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << "cannot mount a small disk here";
    const QString file = disk.path() + "/g.vtGallery";
    TGalleryProject p;
    p.NewFile();
    // A first save while there is room gives the project a file name and leaves a good file, whose
    // bytes the failed saves must not alter.
    ASSERT_TRUE(p.SaveToFile(file).ok());
    const QByteArray before = TestUtil::readFile(file);
    TGallerySettings s = p.Settings();
    // 2000 lines of 40 characters are 80,000 bytes even without keys and line ends. That is more
    // than the whole disk of 65,536 bytes, so the save cannot succeed.
    s.Blub = QStringList(2000, QString(40, QLatin1Char('x')));
    p.SetSettings(s);
    disk.leaveFree(4 * 1024);
    // Saving under a new name comes first: it must leave no partial file and must not switch the
    // project to that name. Saving over the old file follows, which works only if the old content
    // stays until the new one is complete.
    const GalleryFileResult r = p.SaveToFile(disk.path() + "/other.vtGallery");
    EXPECT_EQ(r.status, GalleryFileResult::Status::WriteError);
    EXPECT_EQ(r.write, WriteStatus::DiskFull);
    EXPECT_FALSE(QFileInfo::exists(disk.path() + "/other.vtGallery"));
    EXPECT_EQ(p.FileName(), file) << "a failed save keeps the file name";
    EXPECT_TRUE(p.Modified());
    EXPECT_EQ(p.SaveToFile(file).write, WriteStatus::DiskFull);
    EXPECT_EQ(TestUtil::readFile(file), before);
}

TEST(GalleryProject, SortingByAColumnOrdersTheSavedRows)
{
    const QString dir = TestUtil::freshDir("sort");
    TGalleryProject p;
    p.NewFile();
    // Widths of 30, 20 and 10 run against the order of the file names, and the captions follow
    // neither, so each sort order can be told apart.
    p.AddFiles({makeImage(dir + "/1.png", 30, 10) + "|pear", makeImage(dir + "/2.png", 20, 10) + "|apple",
                makeImage(dir + "/3.png", 10, 10) + "|fig"});
    // Reads the rows anew at each call, so it shows the order after the latest sort.
    const auto captions = [&] {
        QStringList c;
        for (const TGalleryRow& r : p.Rows())
            c << r.Caption;
        return c;
    };
    // Column 5 sorts by caption, and the second argument chooses ascending order.
    p.SortRows(5, true);
    EXPECT_EQ(captions(), (QStringList{"apple", "fig", "pear"}));
    p.SortRows(5, false);
    EXPECT_EQ(captions(), (QStringList{"pear", "fig", "apple"}));
    p.SortRows(1, true);
    // Column 1 puts the widths in the order 10, 20, 30. By file name the result would have been
    // pear, apple, fig.
    EXPECT_EQ(captions(), (QStringList{"fig", "apple", "pear"}));
    ASSERT_TRUE(p.SaveToFile(dir + "/g.vtGallery").ok());
    TGalleryProject q;
    ASSERT_TRUE(q.LoadFromFile(dir + "/g.vtGallery").ok());
    // Sorting rearranges the rows themselves and not just a view of them, so the order is still
    // there after saving and loading.
    EXPECT_EQ(q.Rows()[0].Caption, "fig");
}
