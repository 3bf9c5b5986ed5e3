// The change cycle: choosing entries, the five sources, retries and the timer.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <set>

#include "ChangerFixture.h"
#include "foundation/uChangerHandover.h"
#include "foundation/uListFiles.h"
#include "foundation/uTextUtils.h"
#include "uChangerSources.h"

using namespace murl;

// Checks how the next entry is picked and how a change runs from its source to the desktop. The
// index and line-parsing helpers are tested on their own first; the other tests preset a source,
// call tmrChangeTimer and look at what was applied. The Type key selects the source, and LastIDX
// or LastSection carries the position from one change to the next, in memory and in the
// configuration file. A change that meets unusable entries moves on within the same call, and one
// that finds nothing ends without touching the desktop. The last tests cover the timer's interval
// and the arguments passed at start.
TEST(ChooseIndex, RandomNeverRepeatsAndCoversEveryIndex)
{
    for (int n : {2, 3, 7, 25}) {
        // A fixed seed makes the draws the same on every run, so a failure can be repeated.
        ChangerRandom rng(42);
        std::set<int> seen;
        // With -1 there is no previous index to avoid, so the first draw may be any of the n.
        int last = -1;
        for (int i = 0; i < 400; ++i) {
            const int idx = ChooseIndex(0, n, last, rng);
            ASSERT_GE(idx, 0);
            ASSERT_LT(idx, n);
            ASSERT_NE(idx, last) << "n=" << n << " draw " << i;
            seen.insert(idx);
            last = idx;
        }
        // With 400 draws for at most 25 indexes, a missing one points to a range error rather than
        // bad luck.
        EXPECT_EQ(int(seen.size()), n);
    }
    ChangerRandom rng(1);
    // With one entry, leaving out the last index would leave nothing to draw from.
    EXPECT_EQ(ChooseRandomIndex(1, 0, rng), 0);  // a single entry is taken even when it was the last
    // An empty source has no valid index, and -1 says so; callers must check for it before using
    // the result.
    EXPECT_EQ(ChooseIndex(0, 0, -1, rng), -1);
}

// Sequential choice is last plus one, starting over at 0 when that leaves the list or when last
// was not a valid index.
TEST(ChooseIndex, SequentialWraps)
{
    ChangerRandom rng(1);
    struct Case {
        int style, count, last, expected;
    };
    // With 3 entries, last 2 gives 3, which is past the end, so 0. Last 7 can come from a list
    // that has since become shorter, and it also gives 0. Style 5 steps forward just as style 1
    // does: 1 becomes 2.
    for (const Case c : {Case{1, 3, 2, 0}, Case{1, 3, -1, 0}, Case{1, 3, 0, 1}, Case{1, 3, 7, 0}, Case{1, 3, -5, 0},
                         Case{5, 4, 1, 2}, Case{1, 1, 0, 0}})
        EXPECT_EQ(ChooseIndex(c.style, c.count, c.last, rng), c.expected)
            << c.style << " " << c.count << " " << c.last;
}

// A line holds a path, a bar and a placement number, followed by more bars. Parsing has three
// outcomes: a picture, a usable line with an empty path, and a line that is rejected.
TEST(WallpaperListLine, FieldsStylesAndBadLines)
{
    const QString folder = QStringLiteral("/data/walls");
    struct Case {
        const char* line;
        // False means the parser returns no value; path and style in such a row are fillers that
        // are never compared.
        bool usable;
        const char* path;
        int style;
    };
    // Relative paths are joined to the list's folder and backslashes become slashes, so sub\c.png
    // ends as /data/walls/sub/c.png.
    const Case cases[] = {
        {"/pics/a.jpg|10||||", true, "/pics/a.jpg", 10},
        {"/pics/a.jpg|1||||", true, "/pics/a.jpg", 1},
        {"sub/b.png|2||||", true, "/data/walls/sub/b.png", 2},
        {"sub\\c.png|6||||", true, "/data/walls/sub/c.png", 6},
        {"/pics/a.jpg", true, "", 0},           // no field separator: no picture
        {"|6||||", true, "", 6},
        {"/pics/a.jpg|x||||", false, "", 0},    // a style that is not a number
        {"/pics/a.jpg|||||", false, "", 0},
    };
    for (const Case& c : cases) {
        const auto e = ParseWallpaperListLine(QString::fromUtf8(c.line), folder);
        ASSERT_EQ(e.has_value(), c.usable) << c.line;
        if (!e)
            continue;
        EXPECT_EQ(e->Path, QString::fromUtf8(c.path)) << c.line;
        EXPECT_EQ(e->Style, c.style) << c.line;
    }
}

// A list of one picks index 0 at every change, yet the desktop command must be sent only the first
// time.
TEST_F(ChangerTest, OneEntryListIsAppliedOnce)
{
    const QString a = image(QStringLiteral("a.jpg"));
    const QString list = pics + QStringLiteral("/one.ivList");
    ASSERT_TRUE(SaveListFile(list, {a}).Ok());
    preset({{"Filename", list}, {"Style", QStringLiteral("0")}});
    auto& m = start();
    for (int i = 0; i < 3; ++i)
        m.tmrChangeTimer();
    EXPECT_EQ(applied(), QStringList{a});
    EXPECT_EQ(m.LastIDX, 0);
    // The position is saved as well as kept in memory, so a later start can go on from it.
    EXPECT_EQ(LoadChangerSettings(config()).LastIDX, 0);
    // The list went to the top of the changer's recent lists.
    TBigIniFile ini(config());
    EXPECT_EQ(ini.ReadString(QStringLiteral("mxMRU"), QStringLiteral("1"), QString()), list);
}

TEST_F(ChangerTest, SequentialListWrapsAndKeepsPositionAcrossChanges)
{
    const QStringList files{image(QStringLiteral("a.jpg")), image(QStringLiteral("b.png")), image(QStringLiteral("c.bmp"))};
    const QString list = pics + QStringLiteral("/three.ivList");
    ASSERT_TRUE(SaveListFile(list, files).Ok());
    // Starting from stored position 1, four sequential changes give the indexes 2, 0, 1 and 2,
    // which crosses the end of the list once.
    preset({{"Filename", list}, {"Style", QStringLiteral("1")}, {"LastIDX", QStringLiteral("1")}});
    auto& m = start();
    for (int i = 0; i < 4; ++i)
        m.tmrChangeTimer();
    EXPECT_EQ(applied(), (QStringList{files[2], files[0], files[1], files[2]}));
    // Notice and tray hint name the entry with its zero-based index.
    ASSERT_FALSE(notices.isEmpty());
    // The index counts from zero but the total does not, so the last of three entries reads 2/3.
    EXPECT_EQ(notices.last(), QStringLiteral("Wallpaper Set to: \nIndex: 2/3\nFilename: ") + ShortenPath(files[2], 50));
    // Two lines of help, one with the index and one for the file.
    EXPECT_EQ(m.TrayHint.split(QLatin1Char('\n')).size(), 4);
    EXPECT_TRUE(m.TrayHint.startsWith(QStringLiteral("R.Click for menu\nL.Click to Change\nIndex: 2/3\n")));
}

TEST_F(ChangerTest, RelativeListEntriesResolveAgainstTheListFolderNotTheWorkingFolder)
{
    const QString sub = pics + QStringLiteral("/sub");
    QDir().mkpath(sub);
    const QString a = image(QStringLiteral("a.jpg"), sub);
    const QString list = pics + QStringLiteral("/rel.ivList");
    // Raw text keeps the entry relative on disk, which is the case under test.
    TestUtil::writeFile(list, "sub/a.jpg\r\n");
    preset({{"Filename", list}});
    const QString cwd = QDir::currentPath();
    start().tmrChangeTimer();
    EXPECT_EQ(applied(), QStringList{a});
    // Resolving must not be done by switching the working folder, since that would affect the
    // whole process.
    EXPECT_EQ(QDir::currentPath(), cwd);
}

TEST_F(ChangerTest, UnusableEntriesArePassedOverWithinBoundedRetries)
{
    const QString good = image(QStringLiteral("good.jpg"));
    const QString text = TestUtil::writeFile(pics + QStringLiteral("/notes.txt"), "hello");
    const QString gone = pics + QStringLiteral("/gone.jpg");
    const QString list = pics + QStringLiteral("/mixed.ivList");
    // The two unusable entries come first, so a single change has to step over indexes 0 and 1
    // before it reaches the good one.
    TestUtil::writeFile(list, (text + "\r\n" + gone + "\r\n" + good + "\r\n").toUtf8());
    preset({{"Filename", list}, {"Style", QStringLiteral("1")}});
    auto& m = start();
    m.tmrChangeTimer();
    EXPECT_EQ(applied(), QStringList{good});
    // The stored position is that of the entry shown, not of the first one tried, so the next
    // change goes on from there.
    EXPECT_EQ(m.LastIDX, 2);

    // A list of nothing usable ends the change without applying anything.
    TestUtil::writeFile(list, (text + "\r\n" + gone + "\r\n").toUtf8());
    runner.runs.clear();
    // With every entry unusable, returning from this call at all shows that the retries have a
    // limit.
    m.tmrChangeTimer();
    EXPECT_TRUE(applied().isEmpty());
}

TEST_F(ChangerTest, SourceWarnings)
{
    // A folder of GIFs only is devoid of images for a folder source.
    const QString gifs = root + QStringLiteral("/gifs");
    QDir().mkpath(gifs);
    // Only the names count for the folder source.
    TestUtil::writeFile(gifs + QStringLiteral("/a.gif"), "GIF89a");
    // The upper-case extension checks that a GIF is left out whatever its case.
    TestUtil::writeFile(gifs + QStringLiteral("/b.GIF"), "GIF89a");
    preset({{"Type", QStringLiteral("2")}, {"Directory", gifs + QLatin1Char('/')}});
    auto& m = start();
    m.tmrChangeTimer();
    ASSERT_EQ(warnings.size(), 1);
    // The message repeats the folder as it was configured, including the slash at its end.
    EXPECT_EQ(warnings.first(), gifs + QStringLiteral("/\nIs devoid of images to use for wallpaper!"));
    EXPECT_TRUE(applied().isEmpty());

    struct Case {
        std::initializer_list<std::pair<const char*, QString>> keys;
        QString warning;
    };
    const QString missing = root + QStringLiteral("/none.ivList");
    const Case cases[] = {
        {{{"Type", QStringLiteral("0")}, {"Filename", missing}}, QStringLiteral("That filename [") + missing + QStringLiteral("], doesn't exist!")},
        {{{"Type", QStringLiteral("1")}, {"Collection", QString()}}, QStringLiteral("Collection filename is empty, or doesn't exist!")},
        {{{"Type", QStringLiteral("2")}, {"Directory", root + QStringLiteral("/nowhere")}}, QStringLiteral("Directory is empty or doesn't exist!")},
    };
    // One changer serves all rows: the new keys take effect at the next change, with no call to
    // LoadSettings in between.
    for (const Case& c : cases) {
        preset(c.keys);
        warnings.clear();
        m.tmrChangeTimer();
        // Comparing the whole list also proves that each failure warns once only.
        EXPECT_EQ(warnings, QStringList{c.warning});
    }
    // The list file exists now but has no entries, which gives a different message from a missing
    // file.
    TestUtil::writeFile(missing, "");
    warnings.clear();
    // Only Type is given, so the path is the one that the first row left in the configuration.
    preset({{"Type", QStringLiteral("0")}});
    m.tmrChangeTimer();
    EXPECT_EQ(warnings, QStringList{QStringLiteral("IV List is empty!")});
}

TEST_F(ChangerTest, WallpaperListAppliesPathWithItsStyle)
{
    const QString a = image(QStringLiteral("a.jpg"));
    const QString b = image(QStringLiteral("b.jpg"));
    const QString list = pics + QStringLiteral("/walls.mxFile");
    // Four lines for four outcomes: a relative path, a bad style, an absolute path with its own
    // style, and a file that does not exist.
    TestUtil::writeFile(list, ("a.jpg|10||||\r\n" + b + "|x||||\r\n" + b + "|1||||\r\n/gone/c.jpg|6||||\r\n").toUtf8());
    preset({{"Style", QStringLiteral("1")}});
    auto& m = start();
    // Passing the list as an argument makes it the source and applies its first line at once.
    m.HandleArgument(list);
    EXPECT_EQ(m.Type, ContentType::WallpaperList);
    ASSERT_EQ(runner.runs.size(), 1u);
    // Placement comes from the line, not from the changer's Style key: 10 turns into the fill
    // option, and the 1 two lines further down into the tile option.
    EXPECT_EQ(runner.runs[0].second, (QStringList{"--bg-fill", "--image-bg", "#000000", a}));
    EXPECT_EQ(GetWallpaperStyle(), 10);

    // The line with a bad style is skipped; the next one carries its own placement.
    m.tmrChangeTimer();
    ASSERT_EQ(runner.runs.size(), 2u);
    EXPECT_EQ(runner.runs[1].second.first(), QStringLiteral("--bg-tile"));
    EXPECT_EQ(runner.runs[1].second.last(), b);
    // The rejected line still holds its place in the count, so the third line has index 2, not 1.
    EXPECT_EQ(m.LastIDX, 2);

    // A line whose file is gone removes the wallpaper; the list stays the source.
    m.tmrChangeTimer();
    // Unlike an image list, a wallpaper list does not step over a missing file: the desktop is
    // cleared and the position still moves to that line.
    EXPECT_EQ(GetWallpaper(), QString());
    EXPECT_EQ(m.LastIDX, 3);
    EXPECT_EQ(LoadChangerSettings(config()).Type, ContentType::WallpaperList);
    EXPECT_EQ(LoadChangerSettings(config()).MFilename, list);
}

// The separator may also occur in a file name. Cutting at the first bar would give the path left
// and the style right.jpg, which is no number, and the line would be thrown away.
TEST_F(ChangerTest, WallpaperListPathHoldingABarIsApplied)
{
    const QString barred = image(QStringLiteral("left|right.jpg"));
    const QString list = pics + QStringLiteral("/bars.mxFile");
    TestUtil::writeFile(list, (barred + "|2||||\r\n").toUtf8());
    auto& m = start();
    m.HandleArgument(list);
    ASSERT_EQ(runner.runs.size(), 1u);
    EXPECT_EQ(runner.runs[0].second.last(), barred);
    EXPECT_EQ(GetWallpaper(), barred);
}

TEST_F(ChangerTest, CollectionSectionsRandomSectionDiffersEachChange)
{
    const QString coll = pics + QStringLiteral("/c.pzCollection");
    {
        TBigIniFile ini(coll);
        // The numbered list gives the order of the sections by key; the name and the contents are
        // stored under sections derived from each key.
        ini.WriteNumberedList(QStringLiteral("Sections"), {QStringLiteral("{A}"), QStringLiteral("{B}"), QStringLiteral("{C}")});
        for (const char* k : {"A", "B", "C"}) {
            const QString key = QStringLiteral("{%1}").arg(QLatin1String(k));
            ini.WriteString(key, QStringLiteral("Name"), QString::fromLatin1(k));
            ini.WriteNumberedList(key + QStringLiteral("_Contents"), {image(QString::fromLatin1(k) + QStringLiteral(".jpg"))});
        }
        // The collection has to be on disk before the changer opens it, hence the explicit write
        // and the block that ends the writer's life.
        ASSERT_TRUE(ini.UpdateFile());
    }
    preset({{"Type", QStringLiteral("1")}, {"Collection", coll}, {"RandomSection", QStringLiteral("1")}});
    auto& m = start();
    // -2 equals neither a valid section nor -1, so the first comparison cannot fail by accident.
    int last = -2;
    for (int i = 0; i < 10; ++i) {
        m.tmrChangeTimer();
        EXPECT_NE(m.LastSection, last);
        EXPECT_GE(m.LastSection, 0);
        last = m.LastSection;
    }
    // Every section holds one picture of its own, so ten changes with a new section each time mean
    // ten different pictures in a row and none is skipped as already showing.
    EXPECT_EQ(applied().size(), 10);

    // A fixed section outside the list ends the change quietly.
    preset({{"RandomSection", QStringLiteral("0")}, {"LastSection", QStringLiteral("9")}});
    runner.runs.clear();
    m.tmrChangeTimer();
    // There are three sections and 9 was asked for, so nothing is shown, and no other section is
    // used in its place.
    EXPECT_TRUE(applied().isEmpty());
}

// A collection handed over by the main program is shown from the section chosen there.
TEST_F(ChangerTest, HandedOverCollectionShowsTheChosenSection)
{
    const QString coll = pics + QStringLiteral("/h.pzCollection");
    {
        TBigIniFile ini(coll);
        ini.WriteNumberedList(QStringLiteral("Sections"), {QStringLiteral("{A}"), QStringLiteral("{B}"), QStringLiteral("{C}")});
        for (const char* k : {"A", "B", "C"}) {
            const QString key = QStringLiteral("{%1}").arg(QLatin1String(k));
            ini.WriteString(key, QStringLiteral("Name"), QString::fromLatin1(k));
            ini.WriteNumberedList(key + QStringLiteral("_Contents"), {image(QStringLiteral("h") + QString::fromLatin1(k) + QStringLiteral(".jpg"))});
        }
        ASSERT_TRUE(ini.UpdateFile());
    }
    // The changer's own settings name another source and section 0, so the expected result can
    // come only from the handover.
    preset({{"Type", QStringLiteral("0")}, {"LastSection", QStringLiteral("0")}});
    ASSERT_TRUE(WriteChangerHandover(pics + QStringLiteral("/absent-Vistrel.cfg"), config(), {coll, false, 2}).Ok);
    auto& m = start();
    runner.runs.clear();
    m.tmrChangeTimer();
    // The section number counts from zero, so 2 is {C}, whose only picture is hC.jpg.
    EXPECT_EQ(m.LastSection, 2);
    ASSERT_EQ(applied().size(), 1);
    EXPECT_EQ(applied().first(), pics + QStringLiteral("/hC.jpg"));
}

// A QTimer with interval 0 fires whenever the event loop is idle, so an interval of zero or less
// must leave the timer stopped even when Enabled is set.
TEST_F(ChangerTest, IntervalZeroDoesNotSpinAndAnUnchangedIntervalKeepsItsWait)
{
    const QString list = pics + QStringLiteral("/l.ivList");
    ASSERT_TRUE(SaveListFile(list, {image(QStringLiteral("a.jpg")), image(QStringLiteral("b.jpg"))}).Ok());
    preset({{"Filename", list}, {"Interval", QStringLiteral("0")}, {"Enabled", QStringLiteral("1")}});
    auto& m = start();
    EXPECT_FALSE(m.tmrChange->isActive());
    QElapsedTimer t;
    t.start();
    // Running the event loop gives a wrongly started timer the chance to fire; without it the
    // check below would prove nothing.
    while (t.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(applied().isEmpty());

    preset({{"Interval", QStringLiteral("60000")}});
    m.LoadSettings();
    ASSERT_TRUE(m.tmrChange->isActive());
    // Starting a running QTimer again registers a new one with another id. The same id afterwards
    // shows that neither reloading equal settings nor a change has restarted the wait.
    const int id = m.tmrChange->timerId();
    m.LoadSettings();
    m.tmrChangeTimer();
    EXPECT_EQ(m.tmrChange->timerId(), id);
    preset({{"Interval", QStringLiteral("-5")}});
    m.LoadSettings();
    EXPECT_FALSE(m.tmrChange->isActive());
}

TEST_F(ChangerTest, ImageListArgumentBecomesTheStoredSource)
{
    const QString a = image(QStringLiteral("a.jpg"));
    const QString list = pics + QStringLiteral("/arg.ivList");
    ASSERT_TRUE(SaveListFile(list, {a, image(QStringLiteral("b.jpg"))}).Ok());
    // The stored settings disagree with the argument on purpose: another source type, the timer
    // off and a position beyond the list's two entries.
    preset({{"Type", QStringLiteral("2")}, {"Enabled", QStringLiteral("0")}, {"LastIDX", QStringLiteral("5")}});
    auto& m = start();
    m.Start({list});
    const recChangerSettings s = LoadChangerSettings(config());
    EXPECT_EQ(s.Type, ContentType::ImageList);
    EXPECT_EQ(s.Filename, list);
    // Opening a list switches the timer on, also where it had been stored as off.
    EXPECT_TRUE(s.Enabled);
    EXPECT_EQ(applied().size(), 1);
    EXPECT_TRUE(m.tmrChange->isActive());
    // Unknown arguments change nothing.
    m.sysUniqueOtherInstance({pics + QStringLiteral("/x.txt")});
    EXPECT_EQ(applied().size(), 1);
    // A second start without arguments changes at once.
    m.sysUniqueOtherInstance({});
    // With two entries the next choice never repeats the last, so this second change is visible as
    // a second command.
    EXPECT_EQ(applied().size(), 2);
}
