// Applying (cache of converted images), the outside-change watch, favourites and settings.
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "ChangerFixture.h"
#include "foundation/uListFiles.h"
#include "uChangerSources.h"

using namespace murl;

// Exercises what happens once a picture is chosen: putting it on the desktop, watching for changes
// made elsewhere, and keeping favourites and settings. A test writes its keys with preset, gets a
// changer from start, and then calls the timer handlers by hand, so nothing here waits for real
// time. The commands meant for the desktop gather in runner.runs, which applied reads; clearing
// that list separates the set-up from the step under test. Results are checked against the desktop
// layer, the configuration file, and the collected questions, notices and warnings.
TEST_F(ChangerTest, ConvertedWebPIsCachedAndAppliedOnceOverTwentyWatchTicks)
{
    const QString webp = image(QStringLiteral("photo.webp"));
    const QString jpg = image(QStringLiteral("plain.jpg"));
    preset({{"Type", QStringLiteral("2")}, {"Directory", pics}, {"Style", QStringLiteral("1")}});
    auto& m = start();
    // Style 1 steps through the folder in order, so two changes over two files show each of them
    // once, whichever comes first.
    m.tmrChangeTimer();
    m.tmrChangeTimer();
    // The cached copy keeps the base name and takes the extension png: photo.webp becomes
    // photo.png in the cache folder.
    const QString cached = m.WallpaperCacheDir + QStringLiteral("photo.png");
    // Folder order is the file system's: find which came first.
    const QStringList shown = applied();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown.contains(jpg));
    EXPECT_TRUE(shown.contains(cached));
    // Loading the copy back at 8 by 6 proves that a whole image was written, not just a file of
    // that name.
    EXPECT_TRUE(QImage(cached).size() == QSize(8, 6));

    // Stand on the WebP entry and let the watch run: the cached copy is its own wallpaper.
    if (shown.last() != cached)
        m.tmrChangeTimer();
    // If the JPEG came last, the extra change has wrapped round to the WebP entry, so both folder
    // orders arrive here in the same state.
    ASSERT_EQ(GetWallpaper(), cached);
    runner.runs.clear();
    // The configured entry is the WebP path while the desktop holds the PNG path. A watch that
    // compared those two would see a difference on every tick.
    for (int i = 0; i < 20; ++i)
        m.tmrCurrentTimer();
    EXPECT_TRUE(applied().isEmpty());
    EXPECT_TRUE(questions.isEmpty());
}

// Runs the watch once for each way of reacting to a wallpaper it did not set: 1 puts the list's
// picture back, 2 asks first, and 0 only records the new one.
TEST_F(ChangerTest, OutsideChangeIsRevertedOnceOrAskedOnceOrOnlyRecorded)
{
    const QString a = image(QStringLiteral("a.jpg"));
    const QString other = image(QStringLiteral("other.jpg"), root);
    const QString list = pics + QStringLiteral("/l.ivList");
    ASSERT_TRUE(SaveListFile(list, {a}).Ok());

    struct Case {
        int monitorStyle;
        // The reply given to a question: 6 is Yes and 7 is No. It matters only for style 2, where
        // 6 leads to a revert and 7 leaves the other picture in place.
        int answer;
        int reverts;
        int asked;
    };
    for (const Case c : {Case{1, 7, 1, 0}, Case{2, 7, 0, 1}, Case{2, 6, 1, 1}, Case{0, 7, 0, 0}}) {
        SCOPED_TRACE(c.monitorStyle * 10 + c.answer);
        // The configuration file lives on between rounds, so LastIDX goes back to -1, the value
        // for no position yet.
        preset({{"Filename", list}, {"MonitorStyle", QString::number(c.monitorStyle)}, {"LastIDX", QStringLiteral("-1")}});
        auto& m = start();
        answer = c.answer;
        questions.clear();
        m.tmrChangeTimer();
        ASSERT_EQ(GetWallpaper(), a);
        // This goes straight to the desktop layer, past the changer, so the changer's own idea of
        // the current wallpaper is still a.
        SetWallpaper(other, 6);  // another program changes the wallpaper
        runner.runs.clear();
        // One tick would show the reaction, but twenty show that it happens once: a question
        // answered with No must not come back on the next tick.
        for (int i = 0; i < 20; ++i)
            m.tmrCurrentTimer();
        EXPECT_EQ(applied().size(), c.reverts);
        EXPECT_EQ(questions.size(), c.asked);
        EXPECT_EQ(GetWallpaper(), c.reverts ? a : other);
        TBigIniFile ini(config());
        // The configuration must follow what the desktop ends up with, also after a No and in
        // record-only mode.
        EXPECT_EQ(ini.ReadString(QStringLiteral("Wallpapers"), QStringLiteral("1"), QString()), c.reverts ? a : other);
    }
}

// Opening a file by hand changes the wallpaper outside the list's order, and the watch has to
// accept that as the changer's own doing. MonitorStyle 1 makes a mistake visible, because a wrong
// verdict would put another picture back.
TEST_F(ChangerTest, FileOpenedDirectlyIsNotTakenForAnOutsideChange)
{
    const QString a = image(QStringLiteral("a.jpg"));
    const QString b = image(QStringLiteral("b.jpg"));
    const QString other = image(QStringLiteral("other.webp"), root);
    const QString list = pics + QStringLiteral("/l.ivList");
    ASSERT_TRUE(SaveListFile(list, {a, b}).Ok());
    preset({{"Filename", list}, {"Style", QStringLiteral("1")}, {"MonitorStyle", QStringLiteral("1")}});
    auto& m = start();
    m.tmrChangeTimer();
    ASSERT_EQ(GetWallpaper(), a);

    // A file outside the list: shown (as its cached copy), no position, and the watch keeps it.
    m.OpenPath(other);
    // -1 stands for no place in the list. The sequential rule in ChooseIndex turns a last index of
    // -1 into 0, the first entry.
    EXPECT_EQ(m.LastIDX, -1);
    runner.runs.clear();
    for (int i = 0; i < 20; ++i)
        m.tmrCurrentTimer();
    // The raw command list is checked rather than applied, so a command of another kind would be
    // noticed too.
    EXPECT_TRUE(runner.runs.empty());
    EXPECT_EQ(GetWallpaper(), m.WallpaperCacheDir + QStringLiteral("other.png"));

    // A file of the list takes its position there.
    m.OpenPath(b);
    // Positions count from zero, so b, the second entry, is 1.
    EXPECT_EQ(m.LastIDX, 1);
    EXPECT_EQ(m.CurrentEntry(), b);
}

// Covers two reasons for the watch to do nothing: it is switched off, or the desktop has no
// wallpaper at all. In both cases the desktop differs from what the changer set, so the difference
// alone must not trigger a command.
TEST_F(ChangerTest, WatchIsQuietWhileOffOrWithoutWallpaper)
{
    const QString a = image(QStringLiteral("a.jpg"));
    const QString list = pics + QStringLiteral("/l.ivList");
    ASSERT_TRUE(SaveListFile(list, {a}).Ok());
    preset({{"Filename", list}, {"Monitor", QStringLiteral("0")}});
    auto& m = start();
    m.tmrChangeTimer();
    SetWallpaper(image(QStringLiteral("b.jpg")), 6);
    runner.runs.clear();
    m.tmrCurrentTimer();
    EXPECT_TRUE(runner.runs.empty());
    // The flag is switched on in the running changer, so only the empty wallpaper is left to keep
    // the next tick quiet.
    m.Monitor = true;
    SetWallpaper(QString(), 6);  // removed wallpaper
    runner.runs.clear();
    m.tmrCurrentTimer();
    EXPECT_TRUE(runner.runs.empty());
}

// Clearing the cache must spare the file the desktop is using, which is itself a cached copy here
// because a WebP was opened.
TEST_F(ChangerTest, ClearCacheKeepsTheCurrentWallpaper)
{
    auto& m = start();
    const QString webp = image(QStringLiteral("x.webp"));
    m.OpenPath(webp);
    const QString cached = m.WallpaperCacheDir + QStringLiteral("x.png");
    ASSERT_EQ(GetWallpaper(), cached);
    // A second file in the cache that is not on the desktop, so there is something to delete.
    TestUtil::writeFile(m.WallpaperCacheDir + QStringLiteral("old.png"), "x");
    answer = 6;
    m.actToolsClearCacheExecute();
    EXPECT_TRUE(QFileInfo::exists(cached));
    EXPECT_FALSE(QFileInfo::exists(m.WallpaperCacheDir + QStringLiteral("old.png")));
    ASSERT_EQ(warnings.size(), 1);
    // The first number counts deleted files and the second all files found: old.png goes and x.png
    // stays, hence 1 of 2.
    EXPECT_EQ(warnings.first(), QStringLiteral("Wallpaper Cache Cleared - [1]\nFiles Deleted Of [2] Files Total."));
}

TEST_F(ChangerTest, FavouriteToggleTwiceRestoresFileAndKeepsOthersEntries)
{
    const QString a = image(QStringLiteral("a.jpg"));
    const QString kept = image(QStringLiteral("kept.jpg"));
    const QString appended = image(QStringLiteral("appended.jpg"));
    const QString list = pics + QStringLiteral("/l.ivList");
    ASSERT_TRUE(SaveListFile(list, {a}).Ok());
    preset({{"Filename", list}});
    auto& m = start();
    // The path of the favourites file comes from the changer, so the file can be written only
    // after start; the Start call below then runs with it in place.
    ASSERT_TRUE(SaveListFile(m.FavFile, {kept}).Ok());
    // Comparing bytes rather than entries means that a change of line endings or layout would also
    // fail the round trip.
    const QByteArray before = TestUtil::readFile(m.FavFile);
    m.Start({});
    m.tmrChangeTimer();
    ASSERT_EQ(m.CurrentEntry(), a);

    m.actToggleFavExecute();
    QStringList fav;
    ASSERT_TRUE(LoadListFile(m.FavFile, fav).Ok());
    // A new favourite goes to the end, behind the entries already there.
    EXPECT_EQ(fav, (QStringList{kept, a}));
    EXPECT_TRUE(notices.last().endsWith(QStringLiteral("\nAdded to Favorites!")));
    m.actToggleFavExecute();
    EXPECT_EQ(TestUtil::readFile(m.FavFile), before);

    // Another program appends while the changer runs: the next toggles keep its entry.
    ASSERT_TRUE(SaveListFile(m.FavFile, {kept, appended}).Ok());
    const QByteArray withAppended = TestUtil::readFile(m.FavFile);
    m.actToggleFavExecute();
    ASSERT_TRUE(LoadListFile(m.FavFile, fav).Ok());
    // The toggle has to work from the file as it is now. Working from the list remembered earlier
    // would write kept and a, and lose the appended entry.
    EXPECT_EQ(fav, (QStringList{kept, appended, a}));
    m.actToggleFavExecute();
    EXPECT_EQ(TestUtil::readFile(m.FavFile), withAppended);
    EXPECT_TRUE(notices.last().endsWith(QStringLiteral("\nRemoved from Favorites!")));
}

// Settings share one file with sections that belong to another program, so saving must replace
// only its own keys. The section is written here as MuraFin and read below as Murafin, which
// checks that names match without regard to case.
TEST_F(ChangerTest, SettingsRoundTripBesideVistrelSections)
{
    QDir().mkpath(root + QStringLiteral("/Tamrindo"));
    TestUtil::writeFile(config(),
                        "[Options]\r\nUnique=1\r\nTheme=Dark\r\n\r\n"
                        "[MuraFin]\r\nMFilename=/walls/hand.mxFile\r\n\r\n"
                        "[History]\r\nCount=1\r\n1=/pics/x.ivList\r\n\r\n");
    recChangerSettings s = LoadChangerSettings(config());
    EXPECT_EQ(s.MFilename, QStringLiteral("/walls/hand.mxFile"));
    // Keys missing from the file take defaults; 300000 milliseconds are five minutes.
    EXPECT_EQ(s.Interval, 300000);
    EXPECT_TRUE(s.Enabled && s.DoNotifiers && s.ClearOnExit && s.Monitor);
    EXPECT_EQ(s.MonitorStyle, 1);

    // The path holds a space and a letter outside ASCII, so the text encoding is part of the round
    // trip.
    s.Filename = QStringLiteral("/pics/ä b.ivList");
    s.Interval = 420000;
    s.Enabled = false;
    s.LastIDX = 7;
    s.Style = 1;
    s.Type = 3;
    s.RandomSection = true;
    s.MonitorStyle = 2;
    s.MFilename = QStringLiteral("/walls/new.mxFile");
    ASSERT_TRUE(SaveChangerSettings(config(), s));
    EXPECT_EQ(LoadChangerSettings(config()), s);
    TBigIniFile ini(config());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Options"), QStringLiteral("Theme"), QString()), QStringLiteral("Dark"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("History"), QStringLiteral("1"), QString()), QStringLiteral("/pics/x.ivList"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Murafin"), QStringLiteral("Enabled"), QString()), QStringLiteral("0"));
    QStringList sections;
    ini.ReadSections(sections);
    // A writer that matched names by exact case would add a second section beside the old one,
    // giving 2.
    EXPECT_EQ(sections.filter(QStringLiteral("murafin"), Qt::CaseInsensitive).size(), 1);
}

TEST_F(ChangerTest, ToggleTimerAndClearOnExit)
{
    const QString a = image(QStringLiteral("a.jpg"));
    const QString list = pics + QStringLiteral("/l.ivList");
    ASSERT_TRUE(SaveListFile(list, {a, image(QStringLiteral("b.jpg"))}).Ok());
    preset({{"Filename", list}, {"Enabled", QStringLiteral("1")}, {"ClearOnExit", QStringLiteral("0")}});
    auto& m = start();
    m.tmrChangeTimer();
    // No Style is preset, so the test takes whichever picture came up and compares against that
    // later.
    const QString shown = GetWallpaper();
    m.actToggleEnabledExecute();
    EXPECT_FALSE(m.tmrChange->isActive());
    EXPECT_FALSE(LoadChangerSettings(config()).Enabled);
    // Switching the timer off also takes the wallpaper away; switching it on again must bring back
    // the same picture, not the next one.
    EXPECT_EQ(GetWallpaper(), QString());
    EXPECT_EQ(m.actToggleEnabled->text(), QStringLiteral("&Enable Wallpaper Changer Timer"));
    m.actToggleEnabledExecute();
    EXPECT_TRUE(m.tmrChange->isActive());
    EXPECT_EQ(GetWallpaper(), shown);

    // Ending without clearing keeps the wallpaper and remembers it for the next start.
    m.FormClose();
    EXPECT_EQ(GetWallpaper(), shown);
    EXPECT_EQ(LoadChangerSettings(config()).LastOnExit, shown);
    // Destroying the changer leaves the configuration file as the only carrier of LastOnExit to
    // the next one.
    main.reset();
    runner.runs.clear();
    start().Start({});
    // Exactly one picture is applied, the remembered one, without an ordinary change on top.
    EXPECT_EQ(applied(), QStringList{shown});
}

TEST_F(ChangerTest, ChangeWithoutAUsableEntrySaysSoAndNamesNoEntry)
{
    const QString good = image(QStringLiteral("good.jpg"));
    // The two entries fail in different ways: this file exists but is no image, while gone.jpg has
    // an image name but no file.
    const QString fake = TestUtil::writeFile(pics + QStringLiteral("/fake.txt"), "hello");
    const QString gone = pics + QStringLiteral("/gone.jpg");
    const QString list = pics + QStringLiteral("/l.ivList");
    ASSERT_TRUE(SaveListFile(list, {good}).Ok());
    preset({{"Filename", list}, {"Style", QStringLiteral("1")}, {"DoNotifiers", QStringLiteral("1")},
            {"MonitorStyle", QStringLiteral("2")}, {"LastIDX", QStringLiteral("-1")}});
    auto& m = start();
    m.tmrChangeTimer();
    ASSERT_EQ(applied(), QStringList{good});
    const QString hintBefore = m.TrayHint;

    // The list is rewritten under the running changer, and the next change must work from the new
    // text.
    TestUtil::writeFile(list, (fake + "\r\n" + gone + "\r\n").toUtf8());
    notices.clear();
    warnings.clear();
    runner.runs.clear();
    m.tmrChangeTimer();
    EXPECT_TRUE(applied().isEmpty());
    EXPECT_TRUE(notices.isEmpty()) << notices.join('|').toStdString();
    // One warning covers the whole failed change, however many entries were tried.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().startsWith(QStringLiteral("No usable wallpaper found!")));
    EXPECT_FALSE(warnings.first().contains(QStringLiteral("fake.txt")));
    // A failed change leaves the tray hint on the picture still showing.
    EXPECT_EQ(m.TrayHint, hintBefore);
    // The desktop still shows the last wallpaper the changer set: nothing to ask about.
    for (int i = 0; i < 20; ++i)
        m.tmrCurrentTimer();
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(ChangerTest, FullDiskWarningsFollowTheNoticeAndTheWatchKeepsItsOwnWallpaper)
{
    // A full disk is needed for real write errors, and mounting one may not be possible, in which
    // case the test is skipped.
    TestUtil::SmallDisk disk;
    if (!disk.ok())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    // The pictures are made before root moves to the small disk, so they take up no space there.
    const QString a = image(QStringLiteral("a.jpg"));
    const QString b = image(QStringLiteral("b.jpg"));
    const QString list = pics + QStringLiteral("/l.ivList");
    ASSERT_TRUE(SaveListFile(list, {a, b}).Ok());
    // The data folder and the wallpaper record on the small disk; the pictures elsewhere.
    root = disk.path();
    TDesktopLayerOptions o = DesktopLayerOptions();
    o.RecordFile = root + QStringLiteral("/Desktop.cfg");
    SetDesktopLayerOptions(o);
    preset({{"Filename", list}, {"Style", QStringLiteral("1")}, {"DoNotifiers", QStringLiteral("1")},
            {"MonitorStyle", QStringLiteral("2")}, {"LastIDX", QStringLiteral("-1")}});
    auto& m = start();
    QStringList balloons;
    // Notices and warnings go into one list with a prefix each, because their order relative to
    // each other is what the test checks.
    m.OnBalloon = [&](const QString& text, bool warning) { balloons << (warning ? "W:" : "N:") + text; };
    m.tmrChangeTimer();
    ASSERT_EQ(GetWallpaper(), a);
    ASSERT_TRUE(balloons.isEmpty() || balloons.last().startsWith(QStringLiteral("N:Wallpaper Set to")));

    disk.leaveFree(0);
    // Kept to show that a failed save leaves the old configuration whole rather than cut short or
    // empty.
    const QByteArray configBefore = TestUtil::readFile(config());
    balloons.clear();
    runner.runs.clear();
    m.tmrChangeTimer();
    EXPECT_EQ(applied(), QStringList{b});  // the desktop took it; only the records failed
    // GetWallpaper reads the record, which could not be updated, so it still answers a although b
    // was sent to the desktop.
    EXPECT_EQ(GetWallpaper(), a);
    EXPECT_EQ(TestUtil::readFile(config()), configBefore);
    // At least three messages: the notice, the warning about the wallpaper record, and the final
    // disk warning.
    ASSERT_GE(balloons.size(), 3) << balloons.join('|').toStdString();
    EXPECT_TRUE(balloons.first().startsWith(QStringLiteral("N:Wallpaper Set to")));
    EXPECT_TRUE(std::any_of(balloons.cbegin(), balloons.cend(), [](const QString& t) {
        return t.startsWith(QStringLiteral("W:The wallpaper record could not be saved: Disk full"));
    })) << balloons.join('|').toStdString();
    EXPECT_TRUE(balloons.last().startsWith(QStringLiteral("W:Disk full"))) << balloons.join('|').toStdString();

    // The record still names the older picture, but nothing outside changed the desktop.
    runner.runs.clear();
    // With MonitorStyle 2 a mismatch between record and changer would raise a question, so silence
    // shows that the stale record is not taken for someone else's change.
    for (int i = 0; i < 20; ++i)
        m.tmrCurrentTimer();
    EXPECT_TRUE(questions.isEmpty()) << questions.join('|').toStdString();
    EXPECT_TRUE(applied().isEmpty());
}
