/*
 * Checks how a wallpaper or desktop colour request is recorded in an ini file and passed on to the
 * desktop in use. Most tests run on a fixture that installs a fake process runner and a fake
 * settings store through SetDesktopLayerOptions, choose a backend, make the request and then
 * compare the exact command lines or settings writes. The record is checked separately from the
 * outcome, because it must hold the request even when the desktop could not be changed. One test
 * uses the real GIO settings and is skipped where the GNOME schema is not installed. The options
 * and the environment variables belong to the whole process, so tests that change them put them
 * back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include "FakeDesktop.h"
#include "TestUtil.h"
#include "uBigIni.h"
#include "uWallpaper.h"

namespace {

using Argv = std::pair<QString, QStringList>;

// One wallpaper style with the value expected for it from each backend; the backend tests loop
// over the table, so a new row is tried by them too.
struct StyleCase {
    int style;
    const char* gnome;
    int kdeFillMode;
    int xfceStyle;
    const char* sway;
    const char* feh;
};
// The numbers of KDE and Xfce are unrelated: Center is 6 for one and 1 for the other. Xfce's 0 is
// missing here because it stands for no picture, which the Xfce test checks when clearing.
const StyleCase kStyles[] = {
    {WallpaperStyle::Center, "centered", 6, 1, "center", "--bg-center"},
    {WallpaperStyle::Tile, "wallpaper", 3, 2, "tile", "--bg-tile"},
    {WallpaperStyle::Stretch, "stretched", 0, 3, "stretch", "--bg-scale"},
    {WallpaperStyle::BestFit, "scaled", 1, 4, "fit", "--bg-max"},
    {WallpaperStyle::Fill, "zoom", 2, 5, "fill", "--bg-fill"},
};

// Gives a test its own record file and fakes in place of real programs and settings. A test fills
// in what is "installed" in runner and settings, calls use() with a backend, and afterwards reads
// runner.runs or settings.writes.
class DesktopLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The directory comes first because use() builds the record's path from it.
        dir = TestUtil::freshDir(QStringLiteral("desktop"));
        qunsetenv("VISTREL_WALLPAPER_BACKEND");  // a developer's choice must not steer the tests
        use(DesktopBackend::None);
    }
    // The installed options point at runner and settings, which are members of this object.
    // GoogleTest calls TearDown before it destroys the fixture, so the pointers are dropped while
    // both still exist.
    void TearDown() override { SetDesktopLayerOptions({}); }

    // Replaces the whole set of options. A test may call it again to change the backend; the
    // record file stays the same, so what was recorded before carries over. With realGio the
    // settings pointer is null, which leaves the layer to its real settings store.
    void use(DesktopBackend backend, bool realGio = false)
    {
        TDesktopLayerOptions o;
        o.RecordFile = dir + QStringLiteral("/Desktop.cfg");
        o.ForcedBackend = backend;
        o.Runner = &runner;
        o.Settings = realGio ? nullptr : &settings;
        SetDesktopLayerOptions(o);
    }
    // A path that a shell or a script would split or misread if it were ever pasted raw.
    QString awkwardPath() const { return dir + QStringLiteral("/My \"Pics\" 'ä'/Bild ü $(x), ñ.jpg"); }

    QString dir;
    // Passed on by pointer, so a test can change the programs found or the respond function after
    // use() and the next request sees it.
    FakeProcessRunner runner;
    FakeDesktopSettings settings;
};

}  // namespace

// With the backend forced to None a request reaches no desktop, yet its record must be complete.
// That outcome is NotApplied with a message for the user, which is distinct from Failed.
TEST_F(DesktopLayer, RecordKeepsWallpaperStyleAndTileFlag)
{
    const QString file = dir + QStringLiteral("/a b.jpg");
    struct Case {
        int style;
        const char* tile;
    };
    // Of these styles only 1 sets the tile flag; the style number itself is stored unchanged in
    // every case.
    for (const Case c : {Case{1, "1"}, Case{6, "0"}, Case{0, "0"}, Case{10, "0"}}) {
        const TDesktopApplyResult r = SetWallpaper(file, c.style);
        EXPECT_EQ(r.status, DesktopApplyStatus::NotApplied);
        EXPECT_FALSE(DesktopApplyMessage(r).isEmpty());
        // Reads the ini file itself, so a wrong key name cannot hide behind a getter that makes
        // the same mistake.
        TBigIniFile ini(DesktopRecordFile());
        EXPECT_EQ(ini.ReadString("Desktop", "TileWallpaper", "?"), c.tile) << c.style;
        EXPECT_EQ(ini.ReadString("Desktop", "WallpaperStyle", "?"), QString::number(c.style));
        EXPECT_EQ(ini.ReadString("Desktop", "Wallpaper", "?"), file);
        EXPECT_EQ(GetWallpaper(), file);
        EXPECT_EQ(GetWallpaperStyle(), c.style);
        // Without a desktop to ask, the live reading is the record.
        EXPECT_EQ(ReadDesktopWallpaper(), file);
    }
    // A line break in a name would split the record's line: refused, record unchanged.
    EXPECT_EQ(SetWallpaper(dir + "/two\nlines.jpg", 6).status, DesktopApplyStatus::Failed);
    // Still the file from the loop above: the refused name must not have overwritten it.
    EXPECT_EQ(GetWallpaper(), file);
    // An empty name is a valid request that clears the wallpaper, unlike the refused one before
    // it.
    SetWallpaper(QString(), WallpaperStyle::Fill);
    EXPECT_EQ(GetWallpaper(), QString());
    EXPECT_TRUE(runner.runs.empty());
}

TEST_F(DesktopLayer, DesktopColourTextReadsBack)
{
    EXPECT_EQ(GetDesktopColor(), 0);  // nothing recorded yet
    const TColor dodger = ColorText::RGBToColor(30, 144, 255);
    EXPECT_EQ(RGBText(dodger), "30 144 255");
    EXPECT_EQ(SetDesktopColor(dodger).status, DesktopApplyStatus::NotApplied);
    EXPECT_EQ(TBigIniFile(DesktopRecordFile()).ReadString("Colors", "Background", ""), "30 144 255");
    EXPECT_EQ(GetDesktopColor(), dodger);

    struct Case {
        const char* text;
        TColor expected;
    };
    // The text is split at single blanks and the first three parts must be numbers; further parts
    // are ignored. "1 2 3 " has an empty fourth part and still counts, while " 1 2 3" has an empty
    // first part and gives black.
    const Case cases[] = {
        {"30 144", 0},                                       // two parts: black
        {"1 2 3 ", ColorText::RGBToColor(1, 2, 3)},           // a trailing blank
        {" 1 2 3", 0},                                       // an empty first part
        {"10 x 30", 0},                                       // not a number: black, no failure
        {"4 5 6 7", ColorText::RGBToColor(4, 5, 6)},
    };
    for (const Case& c : cases) {
        TBigIniFile ini(DesktopRecordFile());
        ini.WriteString("Colors", "Background", c.text);
        // The ini object is still alive when the colour is read below, so its change has to be
        // written to the file first.
        ASSERT_TRUE(ini.UpdateFile());
        EXPECT_EQ(GetDesktopColor(), c.expected) << c.text;
    }
    // The colour does not disturb the wallpaper record, and the reverse.
    SetWallpaper(dir + "/w.png", 2);
    SetDesktopColor(dodger);
    EXPECT_EQ(GetWallpaper(), dir + "/w.png");
    EXPECT_EQ(GetDesktopColor(), dodger);
}

// Detection gets the desktop name, the runner and the settings as arguments, so this test needs
// neither the fixture nor the environment.
TEST(DesktopDetection, PicksBackendFromCurrentDesktopAndWhatIsInstalled)
{
    struct Case {
        const char* desktop;
        QStringList programs;
        QStringList schemas;
        DesktopBackend expected;
    };
    const QString gnome = "org.gnome.desktop.background";
    // The desktop's name alone does not decide: its schema or tool must be there as well. "GNOME"
    // without the schema ends at feh if that is installed, and at None otherwise. An empty name
    // gives None even with the GNOME schema present.
    const Case cases[] = {
        {"ubuntu:GNOME", {}, {gnome}, DesktopBackend::Gnome},
        {"Budgie:GNOME", {}, {gnome}, DesktopBackend::Gnome},
        {"Unity", {}, {gnome}, DesktopBackend::Gnome},
        {"GNOME", {"feh"}, {}, DesktopBackend::Feh},  // schema missing: fall through
        {"GNOME", {}, {}, DesktopBackend::None},
        {"X-Cinnamon", {}, {"org.cinnamon.desktop.background"}, DesktopBackend::Cinnamon},
        {"MATE", {}, {"org.mate.background"}, DesktopBackend::Mate},
        {"KDE", {"qdbus"}, {}, DesktopBackend::Kde},
        {"KDE", {"dbus-send"}, {}, DesktopBackend::Kde},
        {"XFCE", {"xfconf-query"}, {}, DesktopBackend::Xfce},
        {"XFCE", {}, {}, DesktopBackend::None},
        {"sway", {"swaymsg"}, {}, DesktopBackend::Sway},
        {"i3", {"feh"}, {}, DesktopBackend::Feh},
        {"", {}, {gnome}, DesktopBackend::None},
    };
    for (const Case& c : cases) {
        // New fakes for each case, or the programs of an earlier row would count as installed in
        // later ones.
        FakeProcessRunner runner;
        FakeDesktopSettings settings;
        for (const QString& p : c.programs)
            runner.programs.insert(p);
        for (const QString& s : c.schemas)
            settings.schemas[s] = {};
        EXPECT_EQ(DetectDesktopBackend(c.desktop, runner, settings), c.expected)
            << c.desktop << " " << c.programs.join(',').toStdString();
    }
}

TEST_F(DesktopLayer, NoBackendFromEnvironmentRecordsOnly)
{
    // ForcedBackend is left at its default, so the None set by SetUp no longer applies and the
    // backend is worked out from the environment.
    TDesktopLayerOptions o;
    o.RecordFile = dir + QStringLiteral("/Desktop.cfg");
    o.Runner = &runner;   // finds no program
    o.Settings = &settings;  // has no schema
    SetDesktopLayerOptions(o);
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    const TDesktopApplyResult r = SetWallpaper(dir + "/x.jpg", 6);
    // The variable would outlive this test, so it is set to an empty name, for which detection
    // finds no backend.
    qputenv("XDG_CURRENT_DESKTOP", "");
    EXPECT_EQ(r.status, DesktopApplyStatus::NotApplied);
    EXPECT_EQ(r.backend, DesktopBackend::None);
    EXPECT_EQ(GetWallpaper(), dir + "/x.jpg");
    EXPECT_TRUE(runner.runs.empty());
}

TEST_F(DesktopLayer, EnvironmentNameForcesTheBackend)
{
    TDesktopLayerOptions o;
    o.RecordFile = dir + QStringLiteral("/Desktop.cfg");
    o.Runner = &runner;
    o.Settings = &settings;
    SetDesktopLayerOptions(o);
    // Both tools are present, so the result depends on the name given and not on what is missing:
    // KDE is reachable through qdbus, and feh can be forced.
    runner.programs = {"qdbus", "feh"};
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    // " NONE " shows that blanks and case are ignored. An empty value counts as no choice, just
    // like an unknown name, so both end at KDE.
    struct Case {
        const char* name;
        DesktopBackend expected;
    };
    // An unknown name leaves the choice to the desktop in use.
    for (const Case c : {Case{"feh", DesktopBackend::Feh}, Case{" NONE ", DesktopBackend::None},
                         Case{"bogus", DesktopBackend::Kde}, Case{"", DesktopBackend::Kde}}) {
        qputenv("VISTREL_WALLPAPER_BACKEND", c.name);
        runner.runs.clear();
        const TDesktopApplyResult r = SetWallpaper(dir + "/x.jpg", 6);
        EXPECT_EQ(r.backend, c.expected) << c.name;
        // A program must have run for any backend but None, which shows that the reported backend
        // was really used.
        EXPECT_EQ(runner.runs.empty(), c.expected == DesktopBackend::None) << c.name;
    }
    qunsetenv("VISTREL_WALLPAPER_BACKEND");
    qputenv("XDG_CURRENT_DESKTOP", "");
}

TEST_F(DesktopLayer, GnomeThroughGioSetsAndReadsBack)
{
    // This test needs the real schema, which a machine without GNOME parts may lack; that is a
    // reason to skip, not to fail.
    if (!GioDesktopSettings().HasSchema("org.gnome.desktop.background"))
        GTEST_SKIP() << "org.gnome.desktop.background is not installed";
    // From here the layer and the gio reference below work on the same real store, so the test can
    // read what was set and also play the other program.
    use(DesktopBackend::Gnome, true);
    IDesktopSettings& gio = GioDesktopSettings();
    const QString schema = "org.gnome.desktop.background";
    const QString path = awkwardPath();
    for (const StyleCase& c : kStyles) {
        ASSERT_TRUE(SetWallpaper(path, c.style).applied()) << c.style;
        EXPECT_EQ(gio.GetString(schema, "picture-options"), c.gnome);
        const QString uri = gio.GetString(schema, "picture-uri");
        EXPECT_TRUE(uri.startsWith("file:///")) << uri.toStdString();
        // The URI is decoded and compared as a path, so the test does not depend on which
        // characters the encoding chooses to escape.
        EXPECT_EQ(QUrl(uri).toLocalFile(), path);
        // Not every version of the schema has the dark variant. Where it exists it must name the
        // same picture, or the wallpaper would not change in dark mode.
        if (gio.HasKey(schema, "picture-uri-dark"))
            EXPECT_EQ(gio.GetString(schema, "picture-uri-dark"), uri);
        EXPECT_EQ(ReadDesktopWallpaper(), path);
    }
    ASSERT_TRUE(SetDesktopColor(ColorText::RGBToColor(30, 144, 255)).applied());
    // Two hex digits per part: 30 is 1e, 144 is 90 and 255 is ff.
    EXPECT_EQ(gio.GetString(schema, "primary-color"), "#1e90ff");

    // Another program changing the setting is seen at the next reading.
    ASSERT_TRUE(gio.SetString(schema, "picture-uri", "file:///usr/share/backgrounds/other%20one.png"));
    EXPECT_EQ(ReadDesktopWallpaper(), "/usr/share/backgrounds/other one.png");
    EXPECT_EQ(GetWallpaper(), path);  // the record keeps what we set

    // Clearing has to switch the option to "none" as well as empty the URI; the reading then is
    // empty too.
    ASSERT_TRUE(SetWallpaper(QString(), WallpaperStyle::Fill).applied());
    EXPECT_EQ(gio.GetString(schema, "picture-options"), "none");
    EXPECT_EQ(gio.GetString(schema, "picture-uri"), "");
    EXPECT_EQ(ReadDesktopWallpaper(), "");

    // A refused value and a missing schema are answers, not aborts.
    EXPECT_FALSE(gio.SetString(schema, "picture-options", "sideways"));
    EXPECT_FALSE(gio.HasSchema("org.example.not.installed"));
    EXPECT_EQ(gio.GetString("org.example.not.installed", "picture-uri"), "");
}

TEST_F(DesktopLayer, CinnamonAndMateWriteTheirSchemas)
{
    // The two schemas differ in the picture's key: Cinnamon has picture-uri, MATE has
    // picture-filename.
    settings.schemas["org.cinnamon.desktop.background"] = {{"picture-uri", ""}, {"picture-options", ""}, {"primary-color", ""}};
    settings.schemas["org.mate.background"] = {{"picture-filename", ""}, {"picture-options", ""}, {"primary-color", ""}};
    const QString path = awkwardPath();
    // An encoded URL is pure ASCII, so fromLatin1 loses nothing even though the path has umlauts.
    const QString uri = QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());

    use(DesktopBackend::Cinnamon);
    ASSERT_TRUE(SetWallpaper(path, WallpaperStyle::Tile).applied());
    ASSERT_TRUE(SetDesktopColor(ColorText::RGBToColor(255, 0, 16)).applied());
    // The comparison covers the order of the writes too, with the options before the picture. The
    // 16 in the colour becomes 10, and the zero part keeps both its digits.
    const std::vector<QStringList> cinnamon = {
        {"org.cinnamon.desktop.background", "picture-options", "wallpaper"},
        {"org.cinnamon.desktop.background", "picture-uri", uri},
        {"org.cinnamon.desktop.background", "primary-color", "#ff0010"},
    };
    EXPECT_EQ(settings.writes, cinnamon);
    EXPECT_EQ(ReadDesktopWallpaper(), path);

    // The fake keeps adding to its list, so Cinnamon's writes must go before MATE's are compared.
    settings.writes.clear();
    use(DesktopBackend::Mate);
    ASSERT_TRUE(SetWallpaper(path, WallpaperStyle::Fill).applied());
    // MATE gets the path as it is, neither as a URL nor percent-encoded.
    const std::vector<QStringList> mate = {
        {"org.mate.background", "picture-options", "zoom"},
        {"org.mate.background", "picture-filename", path},
    };
    EXPECT_EQ(settings.writes, mate);
    EXPECT_EQ(ReadDesktopWallpaper(), path);
    EXPECT_TRUE(runner.runs.empty());
}

TEST_F(DesktopLayer, KdeEvaluatesOneScriptWithTheUrlAsJsonString)
{
    runner.programs = {"qdbus"};
    use(DesktopBackend::Kde);
    // A name that needs no escaping lets the expected script be written out literally; the awkward
    // path is tested separately below.
    const QString plain = dir + "/plain.jpg";
    for (const StyleCase& c : kStyles) {
        runner.runs.clear();
        ASSERT_TRUE(SetWallpaper(plain, c.style).applied());
        // The script goes through all desktops. It selects the config group before the writeConfig
        // calls because Plasma writes to the group that is current at that moment.
        const QString script = QStringLiteral(
                                   "var ds = desktops();for (var i = 0; i < ds.length; i++) {var d = ds[i];"
                                   "d.wallpaperPlugin = \"org.kde.image\";"
                                   "d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];"
                                   "d.writeConfig(\"Image\", \"file://%1\");d.writeConfig(\"FillMode\", %2);}")
                                   .arg(plain)
                                   .arg(c.kdeFillMode);
        ASSERT_EQ(runner.runs.size(), 1u);
        EXPECT_EQ(runner.runs[0], Argv("qdbus", {"org.kde.plasmashell", "/PlasmaShell",
                                                 "org.kde.PlasmaShell.evaluateScript", script}));
    }

    // A path full of quotes, blanks and other letters reaches the script as one JSON string
    // that decodes to its URL; nothing of it is script text.
    runner.runs.clear();
    // The backslash at the end is the hardest case: left unescaped, it would take the closing
    // quote of the string with it.
    const QString path = awkwardPath() + "\\";
    ASSERT_TRUE(SetWallpaper(path, WallpaperStyle::BestFit).applied());
    ASSERT_EQ(runner.runs.size(), 1u);
    ASSERT_EQ(runner.runs[0].second.size(), 4);
    const QString script = runner.runs[0].second[3];
    // The group captures the quoted string with its quotes, taking a backslash together with the
    // character after it. A bare quote from the path would end the string early and the fixed
    // tail, with FillMode 1 for BestFit, would no longer match.
    const QRegularExpressionMatch m =
        QRegularExpression(R"(writeConfig\("Image", ("(?:[^"\\]|\\.)*")\);d\.writeConfig\("FillMode", 1\);\}$)").match(script);
    ASSERT_TRUE(m.hasMatch()) << script.toStdString();
    QJsonParseError err;
    // A QJsonDocument holds an array or an object at its top level, so the lone string is wrapped
    // in brackets before parsing.
    const QJsonDocument doc = QJsonDocument::fromJson(("[" + m.captured(1) + "]").toUtf8(), &err);
    ASSERT_EQ(err.error, QJsonParseError::NoError);
    EXPECT_EQ(QUrl(doc.array().at(0).toString()).toLocalFile(), path);
    EXPECT_FALSE(script.contains('\n'));

    // Without qdbus the same script goes through dbus-send as a single string argument.
    runner.programs = {"dbus-send"};
    runner.runs.clear();
    ASSERT_TRUE(SetDesktopColor(ColorText::RGBToColor(1, 2, 3)).applied());
    ASSERT_EQ(runner.runs.size(), 1u);
    // Six fixed arguments, then the whole script as the seventh; "string:" tells dbus-send the
    // type of that argument.
    const QStringList args = runner.runs[0].second;
    EXPECT_EQ(runner.runs[0].first, "dbus-send");
    EXPECT_EQ(args.mid(0, 6), QStringList({"--session", "--type=method_call", "--print-reply",
                                            "--dest=org.kde.plasmashell", "/PlasmaShell",
                                            "org.kde.PlasmaShell.evaluateScript"}));
    ASSERT_EQ(args.size(), 7);
    EXPECT_TRUE(args[6].startsWith("string:var ds = desktops();"));
    // KDE takes the colour as decimal parts with commas, unlike the hex text of the other
    // desktops.
    EXPECT_TRUE(args[6].endsWith("d.writeConfig(\"Color\", \"1,2,3\");}"));
}

TEST_F(DesktopLayer, KdeWallpaperIsReadFromPlasmaConfiguration)
{
    use(DesktopBackend::Kde);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + "/plasma-org.kde.plasma.desktop-appletsrc";
    // The group of the colour plugin stands before that of the image plugin, so the reader has to
    // find the Image key in the right group.
    auto writeConfig = [&](const QString& image) {
        TestUtil::writeFile(config, ("[Containments][1]\nwallpaperplugin=org.kde.image\n\n"
                                     "[Containments][1][Wallpaper][org.kde.color][General]\nColor=0,0,0\n\n"
                                     "[Containments][1][Wallpaper][org.kde.image][General]\nFillMode=2\nImage="
                                     + image + "\n")
                                        .toUtf8());
    };
    // %C3%A4 is the two-byte UTF-8 form of one letter, so the percent codes must be decoded to
    // bytes first and read as UTF-8 afterwards.
    writeConfig("file:///home/me/My%20Pictures/b%C3%A4r.jpg");
    EXPECT_EQ(ReadDesktopWallpaper(), QString::fromUtf8("/home/me/My Pictures/bär.jpg"));
    writeConfig("file:///srv/other.png");  // a change by another program is seen
    EXPECT_EQ(ReadDesktopWallpaper(), "/srv/other.png");
    // With the configuration gone the desktop gives no answer, which is what makes the reading
    // fall back to the record.
    QFile::remove(config);
    SetWallpaper(dir + "/rec.jpg", 6);  // nothing to read: the record answers
    EXPECT_EQ(ReadDesktopWallpaper(), dir + "/rec.jpg");
}

TEST(JsonQuoted, EscapesEverythingThatCouldEndTheString)
{
    // Holds a quote, a backslash, control characters and an ending that would close the call and
    // comment out the rest. U+2028 may stand raw in JSON, but older JavaScript takes it as a line
    // end inside a string, so it must be escaped.
    const QString nasty = QString::fromUtf8("a\"b\\c\nd\te\x01") + QChar(0x2028) + QStringLiteral("ü\");x();//");
    const QString q = JsonQuoted(nasty);
    EXPECT_FALSE(q.contains(QChar(0x2028)));
    EXPECT_FALSE(q.contains('\n'));
    const QJsonDocument doc = QJsonDocument::fromJson(("[" + q + "]").toUtf8());
    ASSERT_TRUE(doc.isArray());
    // Escaping must also be reversible: the parsed string has to equal the input character for
    // character.
    EXPECT_EQ(doc.array().at(0).toString(), nasty);
}

TEST_F(DesktopLayer, XfceSetsEveryBackdrop)
{
    runner.programs = {"xfconf-query"};
    // Answers each call with success and gives the property list only to the "-l" call, from which
    // the backdrops are found.
    runner.respond = [](const QString&, const QStringList& args) {
        TProcessResult r;
        r.started = r.finished = true;
        r.exitCode = 0;
        if (args.contains("-l"))
            r.standardOutput = "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
                               "/backdrop/screen0/monitorHDMI-1/workspace0/image-style\n"
                               "/backdrop/screen0/monitoreDP-1/workspace1/last-image\n"
                               "/desktop-icons/style\n";
        return r;
    };
    use(DesktopBackend::Xfce);
    const QString path = awkwardPath();
    // Three backdrop lines make two bases: the first monitor is listed with two properties but
    // must be set once. The desktop-icons line is no backdrop and must be left alone.
    const QStringList bases = {"/backdrop/screen0/monitorHDMI-1/workspace0", "/backdrop/screen0/monitoreDP-1/workspace1"};
    const QStringList c = {"-c", "xfce4-desktop"};
    for (const StyleCase& s : kStyles) {
        runner.runs.clear();
        ASSERT_TRUE(SetWallpaper(path, s.style).applied());
        // One listing call, then two settings for each backdrop. The -n option creates a property
        // that is missing, as image-style is for the second monitor in the listing.
        std::vector<Argv> expected = {{"xfconf-query", c + QStringList{"-l"}}};
        for (const QString& b : bases) {
            expected.push_back({"xfconf-query", c + QStringList{"-p", b + "/last-image", "-n", "-t", "string", "-s", path}});
            expected.push_back({"xfconf-query", c + QStringList{"-p", b + "/image-style", "-n", "-t", "int", "-s",
                                                                QString::number(s.xfceStyle)}});
        }
        EXPECT_EQ(runner.runs, expected) << s.style;
    }
    runner.runs.clear();
    ASSERT_TRUE(SetDesktopColor(ColorText::RGBToColor(255, 0, 51)).applied());
    // One listing call and two calls for each of the two backdrops make five.
    ASSERT_EQ(runner.runs.size(), 5u);
    // The parts are scaled from 0..255 to 0..1, so 51 becomes 0.2; the fourth number is the
    // opacity. Runs 1 and 2 belong to the first backdrop.
    EXPECT_EQ(runner.runs[2].second,
              c + QStringList({"-p", bases[0] + "/rgba1", "-n", "-t", "double", "-s", "1.000000", "-t", "double", "-s",
                               "0.000000", "-t", "double", "-s", "0.200000", "-t", "double", "-s", "1.000000"}));

    // Clearing turns the picture off rather than naming an empty file.
    runner.runs.clear();
    ASSERT_TRUE(SetWallpaper(QString(), WallpaperStyle::Fill).applied());
    // Clearing needs one call per backdrop after the listing: image-style 0, with last-image left
    // as it was.
    ASSERT_EQ(runner.runs.size(), 3u);
    EXPECT_EQ(runner.runs[1].second, c + QStringList({"-p", bases[0] + "/image-style", "-n", "-t", "int", "-s", "0"}));
}

TEST_F(DesktopLayer, SwayGetsOneSafeWordForThePath)
{
    runner.programs = {"swaymsg"};
    use(DesktopBackend::Sway);
    const QString plain = dir + "/plain-1.jpg";
    for (const StyleCase& s : kStyles) {
        runner.runs.clear();
        ASSERT_TRUE(SetWallpaper(plain, s.style).applied());
        // The star addresses all outputs. The last word is the colour behind the picture, black
        // here because none has been recorded.
        const std::vector<Argv> expected = {{"swaymsg", {"output", "*", "bg", plain, s.sway, "#000000"}}};
        EXPECT_EQ(runner.runs, expected);
    }
    // Sway splits its command at blanks and expands the path like a shell word, so a path
    // with blanks, quotes or "$(" is handed over as a plain-named link to the file.
    const QString path = awkwardPath();
    // The awkward directory has to exist before the file can be written there.
    QDir().mkpath(QFileInfo(path).absolutePath());
    TestUtil::writeFile(path, "x");
    runner.runs.clear();
    ASSERT_TRUE(SetWallpaper(path, WallpaperStyle::Fill).applied());
    ASSERT_EQ(runner.runs.size(), 1u);
    const QStringList args = runner.runs[0].second;
    ASSERT_EQ(args.size(), 6);
    const QString link = args[3];
    // Without blanks, quotes or a dollar sign Sway has nothing to split or expand, so the word
    // arrives as it was sent.
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9/._-]+$").match(link).hasMatch()) << link.toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), path);
    EXPECT_EQ(GetWallpaper(), path);  // the record names the real file

    runner.runs.clear();
    ASSERT_TRUE(SetWallpaper(QString(), WallpaperStyle::Fill).applied());
    // Without a picture the colour takes the place of the file name, and solid_color that of the
    // style.
    EXPECT_EQ(runner.runs[0].second, QStringList({"output", "*", "bg", "#000000", "solid_color"}));
}

TEST_F(DesktopLayer, FehDrawsWithColourAndReportsFailures)
{
    runner.programs = {"feh"};
    use(DesktopBackend::Feh);
    // Recorded first because feh gets colour and picture in one command; the later wallpaper calls
    // must take the colour from the record.
    SetDesktopColor(ColorText::RGBToColor(0x12, 0x34, 0x56));
    const QString path = awkwardPath();
    for (const StyleCase& s : kStyles) {
        runner.runs.clear();
        ASSERT_TRUE(SetWallpaper(path, s.style).applied());
        const std::vector<Argv> expected = {{"feh", {s.feh, "--image-bg", "#123456", path}}};
        EXPECT_EQ(runner.runs, expected);
    }
    // feh cannot draw a plain colour; without xsetroot nothing is done and the caller is told.
    runner.runs.clear();
    EXPECT_EQ(SetWallpaper(QString(), WallpaperStyle::Fill).status, DesktopApplyStatus::NotApplied);
    EXPECT_TRUE(runner.runs.empty());
    // The same request now succeeds, since xsetroot can paint the recorded colour.
    runner.programs.insert("xsetroot");
    ASSERT_TRUE(SetWallpaper(QString(), WallpaperStyle::Fill).applied());
    EXPECT_EQ(runner.runs.back(), Argv("xsetroot", {"-solid", "#123456"}));

    // Refreshing draws the whole record again.
    SetWallpaper(path, WallpaperStyle::Tile);
    runner.runs.clear();
    // RefreshDesktop takes no arguments, so the style, the path and the colour in this command can
    // come only from what was set earlier.
    ASSERT_TRUE(RefreshDesktop().applied());
    EXPECT_EQ(runner.runs, std::vector<Argv>({{"feh", {"--bg-tile", "--image-bg", "#123456", path}}}));

    // A tool that fails is reported with its message, and the record still holds the file.
    runner.respond = [](const QString&, const QStringList&) {
        // The program starts and ends normally but returns exit code 2, so the failure must be
        // recognised by the code and not by a missing tool.
        TProcessResult r;
        r.started = r.finished = true;
        r.exitCode = 2;
        r.standardError = "feh: can't open X display\n";
        return r;
    };
    const TDesktopApplyResult r = SetWallpaper(path, 6);
    EXPECT_EQ(r.status, DesktopApplyStatus::Failed);
    // The tool's own error text has to reach the message, or the user would not learn why the
    // picture did not change.
    EXPECT_TRUE(DesktopApplyMessage(r).contains("can't open X display"));
    EXPECT_EQ(GetWallpaper(), path);
}
