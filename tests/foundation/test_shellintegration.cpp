/*
 * Checks how the program ties into a Linux desktop: Exec lines, shortcuts, file type registration,
 * type names, the properties view and the default-apps settings. The fixture puts a fake process
 * runner in place of the real one, so tests can read which commands were requested and choose
 * which programs count as installed. Desktop files are judged by reading them back: keyOf fetches
 * a value and parseExec turns an Exec value into the argument list a launcher would see. The
 * runner and the desktop layer options are global, so each has to be reset before the fixture that
 * owns the runner goes away.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>
#include <QUrl>

#include "DialogDriver.h"
#include "FakeDesktop.h"
#include "ImageFixtures.h"
#include "TestUtil.h"
#include "uFileProperties.h"
#include "uShellIntegration.h"

namespace {

// Reads an Exec value back the way the desktop-entry format defines it: first the string
// escapes, then the quoting, then "%%".
QStringList parseExec(const QString& value)
{
    // The passes must run in this order: a backslash written for the quoting is itself doubled by
    // the string escapes, so the quotes can only be read once those are undone.
    QString s;
    for (int i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as a plain character.
        if (value[i] == '\\' && i + 1 < value.size()) {
            const QChar n = value[++i];
            // Other characters stand for themselves, which is also how a doubled backslash becomes
            // a single one.
            s += n == 's' ? QChar(' ') : n == 'n' ? QChar('\n') : n == 't' ? QChar('\t') : n == 'r' ? QChar('\r') : n;
        } else {
            s += value[i];
        }
    }
    QStringList args;
    QString cur;
    // have tells an empty argument from no argument: an opening quote sets it, so "" yields an
    // empty string, while two spaces in a row yield nothing.
    bool inQuotes = false, have = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (inQuotes) {
            // Within quotes a backslash escapes only the double quote, backtick, dollar sign and
            // backslash; before anything else it is an ordinary character.
            if (c == '\\' && i + 1 < s.size() && QString("\"`$\\").contains(s[i + 1]))
                cur += s[++i];
            else if (c == '"')
                inQuotes = false;
            else
                cur += c;
        } else if (c == '"') {
            inQuotes = have = true;
        } else if (c == ' ') {
            if (have)
                args << cur;
            cur.clear();
            have = false;
        } else {
            cur += c;
            have = true;
        }
    }
    // The last argument has no space after it and must be added here.
    if (have)
        args << cur;
    // Done after splitting. A field code %f and an escaped %%f both come out as %f, so where that
    // difference matters the raw text has to be compared instead.
    for (QString& a : args)
        a.replace("%%", "%");
    return args;
}

// Returns the first line that starts with the key and an equals sign, so Name does not match a
// translated Name[de]. An absent key gives "<missing>", which keeps it apart from a key with an
// empty value.
QString keyOf(const QString& file, const QString& key)
{
    for (const QString& line : QString::fromUtf8(TestUtil::readFile(file)).split('\n'))
        if (line.startsWith(key + "="))
            return line.mid(key.size() + 1);
    return "<missing>";
}

class ShellIntegration : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only these names count as installed; a test that needs another tool adds it itself.
        runner.programs = {"xdg-mime", "update-mime-database", "dbus-send"};
        SetProcessRunner(&runner);
        dir = TestUtil::freshDir("shell");
    }
    // The global pointer refers to a member of the fixture, which is destroyed right after this.
    void TearDown() override { SetProcessRunner(nullptr); }
    FakeProcessRunner runner;
    QString dir;
};

}  // namespace

TEST(DesktopExec, ArgumentsSurviveQuotingAndEscaping)
{
    // The first entry is the program, the others its arguments. The empty string at the end must
    // survive as an argument of its own.
    const QStringList nasty = {
        "/opt/Vistrel/vistrel",
        "/home/me/My Pictures/a \"b\" c.jpg",
        "back\\slash $HOME `cmd` 100%",
        "tab\there'quote",
        "ümlaut;&|<>~*?#()",
        "",
    };
    const QString line = DesktopExecLine(nasty[0], nasty.mid(1));
    EXPECT_EQ(parseExec(line), nasty) << line.toStdString();
    // A field code stays a field code; a literal "%f" text in a file name does not.
    EXPECT_EQ(DesktopExecLine("/usr/bin/vistrel", {"%f"}), "/usr/bin/vistrel %f");
    EXPECT_EQ(DesktopExecArgument("50%f"), "50%%f");
    // Both layers show here: the quoting turns c"d into c\"d, then the string escapes double the
    // backslash, giving c\\"d in the file.
    EXPECT_EQ(DesktopExecArgument("/a b/c\"d"), R"("/a b/c\\"d")");
}

TEST_F(ShellIntegration, ShortcutIsAnExecutableDesktopFile)
{
    const QString target = dir + "/Vistrel Folder/vistrel";
    // The old .lnk ending is accepted but replaced by .desktop. The target's folder contains a
    // space, so the Exec value has to be quoted.
    const TShellResult r = CreateShortcut(target, dir + "/Vistrel Folder/", dir + "/Vistrel - Image Browser.lnk",
                                          "Vistrel - Image Browser", "", dir + "/icoVistrel_big.ico", 0);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.path, dir + "/Vistrel - Image Browser.desktop");
    EXPECT_FALSE(QFileInfo::exists(dir + "/Vistrel - Image Browser.lnk"));
    EXPECT_TRUE(QFileInfo(r.path).isExecutable());
    const QString text = QString::fromUtf8(TestUtil::readFile(r.path));
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\nType=Application\n"));
    EXPECT_EQ(keyOf(r.path, "Name"), "Vistrel - Image Browser");
    EXPECT_EQ(keyOf(r.path, "Path"), dir + "/Vistrel Folder/");
    EXPECT_EQ(keyOf(r.path, "Icon"), dir + "/icoVistrel_big.ico");
    EXPECT_EQ(parseExec(keyOf(r.path, "Exec")), QStringList{target});

    // Arguments are split like a command line and each kept whole; a second run replaces.
    const TShellResult again = CreateShortcut(target, "", r.path, "", "--open \"/x y/z.jpg\"", "", 0);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.path, r.path);
    EXPECT_EQ(parseExec(keyOf(r.path, "Exec")), QStringList({target, "--open", "/x y/z.jpg"}));
    // The key is left out altogether; an empty Comment line would make keyOf return an empty
    // string.
    EXPECT_EQ(keyOf(r.path, "Comment"), "<missing>");
}

TEST_F(ShellIntegration, RegisterFileTypeWritesTypeDesktopFileAndDefault)
{
    const QString program = dir + "/bin dir/vistrel";
    const QString apps = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications/";
    // Nothing is written without extension, identifier or program.
    struct Bad {
        QString program, id, ext;
    };
    // Each case spoils one part and keeps the other two valid, so each check is tested alone. A
    // lone dot and blanks count as empty.
    for (const Bad& b : {Bad{program, "Vistrel_Comic_cpub", "."}, Bad{program, " ", ".cpub"}, Bad{"", "Vistrel_Comic_cpub", ".cpub"},
                         Bad{program, "Vistrel_Comic_cpub", "  "}}) {
        EXPECT_FALSE(RegisterFileType(b.program, "", b.id, b.ext).ok);
    }
    EXPECT_FALSE(QFileInfo::exists(apps + DesktopIdForProgram("Vistrel_Comic_cpub")));
    // No command may be requested either, or the system would be told of a type that has no
    // desktop file.
    EXPECT_TRUE(runner.runs.empty());

    // Only the required parts given: the program is its own icon, the command opens the file,
    // the description is the extension and "_File"; a type unknown to the system gets its own.
    const TShellResult r = RegisterFileType(program, "", "Vistrel_Comic_cpub", ".cpub");
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    const QString desktopId = DesktopIdForProgram("Vistrel_Comic_cpub");
    EXPECT_EQ(desktopId, "vistrel_comic_cpub.desktop");
    EXPECT_EQ(r.path, apps + desktopId);
    EXPECT_EQ(parseExec(keyOf(r.path, "Exec")), QStringList({program, "%f"}));
    EXPECT_EQ(keyOf(r.path, "Icon"), program);
    EXPECT_EQ(keyOf(r.path, "Comment"), ".cpub_File");
    const QString cpubType = MimeTypeForExtension(".cpub", "Vistrel_Comic_cpub");
    // For a type the system does not know, the name is built from the lower-case identifier and
    // the extension without its dot.
    EXPECT_EQ(cpubType, "application/x-vistrel_comic_cpub-cpub");
    EXPECT_EQ(keyOf(r.path, "MimeType"), cpubType + ";");
    // The slash in the type cannot be part of a file name and becomes a hyphen in the package
    // name.
    const QString xml = QString::fromUtf8(TestUtil::readFile(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/mime/packages/vistrel-application-x-vistrel_comic_cpub-cpub.xml"));
    EXPECT_TRUE(xml.contains("<mime-type type=\"" + cpubType + "\">")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<comment>.cpub_File</comment>"));
    EXPECT_TRUE(xml.contains("<glob pattern=\"*.cpub\"/>"));
    ASSERT_FALSE(runner.runs.empty());
    // Setting the default is the last command requested; earlier ones are not checked here.
    EXPECT_EQ(runner.runs.back(), std::make_pair(QString("xdg-mime"), QStringList({"default", desktopId, cpubType})));

    // A second, known type joins the same desktop file; the given command is kept.
    runner.runs.clear();
    // The same identifier leads to the same desktop file: the types add up, while command and icon
    // are those of the latest call. The "%1" placeholder in the given command is turned into the
    // field code %f.
    ASSERT_TRUE(RegisterFileType(program, "/icons/doc.ico", "Vistrel_Comic_cpub", ".png",
                                 "\"" + program + "\" --view \"%1\"", "Vis Trel Image")
                    .ok);
    EXPECT_EQ(keyOf(r.path, "MimeType"), cpubType + ";image/png;");
    EXPECT_EQ(parseExec(keyOf(r.path, "Exec")), QStringList({program, "--view", "%f"}));
    EXPECT_EQ(keyOf(r.path, "Icon"), "/icons/doc.ico");
    // Only the newly added type is made a default; the earlier one is not set again.
    EXPECT_EQ(runner.runs.back().second, QStringList({"default", desktopId, "image/png"}));

    // Whether the type is ours is read from the user's defaults, as xdg-mime leaves them.
    EXPECT_FALSE(IsFileTypeRegisteredTo(".png", "Vistrel_Comic_cpub"));
    // The fake runner never changes the defaults, so the file is written by hand. Another program
    // stands under the added associations and second in the default list, so the answer must come
    // from the first entry of the default section.
    TestUtil::writeFile(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/mimeapps.list",
                        "[Added Associations]\nimage/png=other.desktop;\n[Default Applications]\nimage/png=" + desktopId.toUtf8()
                            + ";other.desktop;\n");
    EXPECT_TRUE(IsFileTypeRegisteredTo(".png", "Vistrel_Comic_cpub"));
    EXPECT_FALSE(IsFileTypeRegisteredTo(".png", "Someone_Else"));
}

TEST(FileTypeName, KnownTypesHaveTheirDescription)
{
    for (const char* ext : {"", " ", ".", ".zzqqxx"})
        EXPECT_EQ(GetFileTypeName(ext), "Unknown File Type") << ext;
    // The wording depends on the system's type database, so only its presence is checked, not the
    // text.
    const QString png = GetFileTypeName(".png");
    EXPECT_NE(png, "Unknown File Type");
    EXPECT_FALSE(png.isEmpty());
    // The dot before the extension is optional.
    EXPECT_EQ(GetFileTypeName("png"), png);
}

TEST_F(ShellIntegration, FilePropertiesGoToTheFileManagerOrOurOwnDialog)
{
    // A missing file and a folder are both turned away before any command is requested.
    EXPECT_EQ(ShowFileProperties(dir + "/missing.png"), FilePropertiesShown::Nothing);
    EXPECT_EQ(ShowFileProperties(dir), FilePropertiesShown::Nothing);
    EXPECT_TRUE(runner.runs.empty());

    // The name holds a comma, a space and a non-ASCII letter, all of which the address passed on
    // must encode.
    const QString file = dir + "/a, b ü.png";
    ASSERT_TRUE(ImageFixtures::quadrants(40, 30).save(file));
    EXPECT_EQ(ShowFileProperties(file), FilePropertiesShown::FileManager);
    ASSERT_EQ(runner.runs.size(), 1u);
    const QStringList args = runner.runs[0].second;
    // Guards the indexing of arguments 6 and 7 below.
    ASSERT_EQ(args.size(), 9);
    EXPECT_EQ(args[6], "org.freedesktop.FileManager1.ShowItemProperties");
    ASSERT_TRUE(args[7].startsWith("array:string:"));
    // Skips the 13 characters of "array:string:".
    const QString uri = args[7].mid(13);
    EXPECT_FALSE(uri.contains(','));  // dbus-send would split the array there
    // Decoding must give back the exact path, which shows that the comma was encoded and not
    // dropped.
    EXPECT_EQ(QUrl(uri).toLocalFile(), file);

    // No file manager answering: our own dialog shows the file's facts.
    runner.respond = [](const QString&, const QStringList&) {
        TProcessResult r;
        // The command ran to its end but returned 1, so the fallback has to look at the exit code
        // and not only at whether the process started.
        r.started = r.finished = true;
        r.exitCode = 1;
        return r;
    };
    QStringList shown;
    // Set up before the call, because the dialog blocks until it is closed. The callback collects
    // the label texts and then rejects the dialog, which lets the call return.
    WhenModal<QDialog>([&](QDialog* d) {
        for (QLabel* l : d->findChildren<QLabel*>())
            shown << l->text();
        d->reject();
    });
    EXPECT_EQ(ShowFileProperties(file), FilePropertiesShown::OwnDialog);
    // 40 by 30 is 1200 pixels, or 0.0012 megapixels, which is shown as 0.
    EXPECT_TRUE(shown.contains("40 x 30 (0 mp)")) << shown.join(" | ").toStdString();
}

TEST_F(ShellIntegration, DefaultAppsSettingsOfTheDesktopInUse)
{
    TDesktopLayerOptions o;
    o.Runner = &runner;
    o.ForcedBackend = DesktopBackend::Gnome;
    SetDesktopLayerOptions(o);
    EXPECT_FALSE(OpenDefaultAppsSettings());  // the tool is not installed
    // The options hold a pointer to this runner, so the added program is seen without setting them
    // again.
    runner.programs.insert("gnome-control-center");
    EXPECT_TRUE(OpenDefaultAppsSettings());
    // Without a known desktop the call fails although the tool is now installed.
    o.ForcedBackend = DesktopBackend::None;
    SetDesktopLayerOptions(o);
    EXPECT_FALSE(OpenDefaultAppsSettings());
    // Comes before the ASSERT, which may leave the test early; the options would otherwise keep
    // pointing at a destroyed runner.
    SetDesktopLayerOptions({});
    // Exactly one start, so the two refused calls launched nothing.
    ASSERT_EQ(runner.detached.size(), 1u);
    EXPECT_EQ(runner.detached[0], std::make_pair(QString("gnome-control-center"), QStringList{"default-apps"}));
}
