// The main window's start: what is built before the first frame and what after, and what the
// program has loaded by the time its first frame is painted.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <cstdio>

#include "ShellFixture.h"
#include "foundation/uFileKinds.h"
#include "uFrameHelpViewer.h"
#include "uMainIcons.h"
#include "uMainStyle.h"
#include "uRibbon.h"

namespace {
class StartUp : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        help = TestUtil::freshDir("Help") + "/";
        w->Options.Dirs.HelpDir = help;
        w->Options.PelarOptions.OpenTabs = false;
        w->Options.PelarOptions.OpenHome = false;
        w->Options.PelarOptions.ShowWelcomePage = true;
        TestUtil::writeFile(help + "welcome.html",
                            "<html><head><title>Welcome</title></head><body><a href='ACTION://newivlist'>new</a></body></html>");
    }
    QList<QToolButton*> buttonsFor(const char* action) const
    {
        QList<QToolButton*> found;
        for (QToolButton* b : w->findChild<TRibbon*>("spkMain")->findChildren<QToolButton*>())
            if (b->defaultAction() == w->Action(QString::fromLatin1(action)))
                found << b;
        return found;
    }
    // The bars the settings of an earlier test may have hidden.
    void showAllBars()
    {
        for (const char* bar : {"spkMain", "pnlAddressBar", "tbQuick"})
            w->findChild<QWidget*>(bar)->setVisible(true);
    }
    QString help;
};

// Records the tabs open when the window's first frame is about to be painted.
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(TfrmMain& w) : m_w(w) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Expose && TabsAtFirstFrame < 0)
            TabsAtFirstFrame = m_w.TabCount();
        return false;
    }
    int TabsAtFirstFrame = -1;

private:
    TfrmMain& m_w;
};
}

TEST_F(StartUp, WelcomePageIsBuiltAfterTheFirstFrameAndWorks)
{
    FirstFrameWatch watch(*w);
    w->winId();
    w->windowHandle()->installEventFilter(&watch);
    w->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->TabCount() == 1; }, 5000));
    EXPECT_EQ(watch.TabsAtFirstFrame, 0) << "the first frame shows the window before the start-up pages load";
    auto* page = qobject_cast<TframeHelpViewer*>(w->ActivePage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Caption(), "Welcome");
    QSignalSpy newList(w->Action("actFileNewIVList"), &QAction::triggered);
    page->htmWelcomeHotClick(QUrl("ACTION://NEWIVLIST"));
    EXPECT_EQ(newList.count(), 1);
}

TEST_F(StartUp, PasteAsNewImageFollowsTheClipboardOnceTheFirstFrameIsShown)
{
    // The construction does not ask the clipboard; the update right after the first frame does.
    QApplication::clipboard()->setText("not a picture");
    QAction* paste = w->Action("actEditPasteAsNewImage");
    w->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->TabCount() == 1; }, 5000));
    EXPECT_FALSE(paste->isEnabled());
    QImage picture(3, 3, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QApplication::clipboard()->setImage(picture);
    EXPECT_TRUE(QTest::qWaitFor([&] { return paste->isEnabled(); }, 5000)) << "the update timer follows the clipboard";
}

TEST_F(StartUp, NoPeriodicUpdateRunsBeforeTheFirstFrame)
{
    QApplication::clipboard()->setText("not a picture");
    QAction* paste = w->Action("actEditPasteAsNewImage");
    ASSERT_TRUE(paste->isEnabled()) << "the construction leaves the clipboard alone";
    // Shown, but no frame yet (as on a slow start): an update tick comes and goes.
    w->winId();
    w->windowHandle()->setVisible(false);
    QShowEvent show;
    QCoreApplication::sendEvent(w.get(), &show);
    auto* timer = w->findChild<QTimer*>("tmrUpdate");
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
    EXPECT_TRUE(paste->isEnabled()) << "the tick did not run the update";
    // The start pages open without a frame after a while, and the update follows them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->TabCount() == 1; }, 5000));
    EXPECT_FALSE(paste->isEnabled());
}

TEST_F(StartUp, WindowThatIsNeverExposedStillOpensItsStartPages)
{
    // No frame is painted for a window shown minimised on some desktops; the pages open anyway.
    w->winId();
    w->windowHandle()->setVisible(false);
    QShowEvent show;
    QCoreApplication::sendEvent(w.get(), &show);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->TabCount() == 1; }, 5000));
    EXPECT_EQ(w->ActivePage()->Caption(), "Welcome");
}

TEST_F(StartUp, RibbonPagesAreBuiltWhenFirstShownAndCarryTheirCommands)
{
    auto* ribbon = w->findChild<TRibbon*>("spkMain");
    ASSERT_NE(ribbon, nullptr);
    auto* tabs = ribbon->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->count(), 6);
    EXPECT_EQ(buttonsFor("actFileOpen").size(), 1) << "the first page is built at once";
    EXPECT_TRUE(buttonsFor("actGeneratorQRCode").isEmpty()) << "a page nobody opened is not built";

    tabs->setCurrentIndex(4);  // Generators
    const QList<QToolButton*> qr = buttonsFor("actGeneratorQRCode");
    ASSERT_EQ(qr.size(), 1);
    EXPECT_EQ(qr.front()->parentWidget()->objectName(), "pnlGenerators");
    QSignalSpy triggered(w->Action("actGeneratorQRCode"), &QAction::triggered);
    qr.front()->click();
    EXPECT_EQ(triggered.count(), 1);

    tabs->setCurrentIndex(0);
    tabs->setCurrentIndex(4);  // shown again: built once
    EXPECT_EQ(buttonsFor("actGeneratorQRCode").size(), 1);
    EXPECT_EQ(buttonsFor("actGeneratorHTMLGallery").size(), 1);
}

TEST_F(StartUp, FirstFrameShowsItsIconsWithoutAskingTheTheme)
{
    if (!*kPrerenderedTheme || !IconThemeChosenByProgram() || QIcon::themeName() != QLatin1String(kPrerenderedTheme))
        GTEST_SKIP() << "the icon theme in effect is not the one the first-frame icons come from";
    // Counted from the window's construction on.
    w.reset();
    const int before = MainIconThemeLookups();
    w = std::make_unique<TfrmMain>(nullptr, &Prompts);
    w->Options.PelarOptions.OpenTabs = false;
    w->Options.PelarOptions.OpenHome = false;
    w->Options.PelarOptions.ShowWelcomePage = false;
    showAllBars();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QCoreApplication::processEvents();
    int shown = 0;
    for (QToolButton* b : w->findChildren<QToolButton*>()) {
        if (!b->isVisible() || b->arrowType() != Qt::NoArrow)
            continue;
        SCOPED_TRACE((b->defaultAction() ? b->defaultAction()->objectName() : b->objectName()).toStdString());
        ASSERT_FALSE(b->icon().isNull());
        EXPECT_EQ(b->icon().pixmap(b->iconSize()).size(), b->iconSize());
        ++shown;
    }
    EXPECT_GE(shown, 20) << "the ribbon's Home page, the address bar and the quick bar";
    EXPECT_EQ(MainIconThemeLookups(), before) << "an icon of the first frame is missing from the pre-rendered ones";
}

TEST_F(StartUp, IconsOfPagesShownLaterComeFromTheThemeWhenShown)
{
    auto* tabs = w->findChild<TRibbon*>("spkMain")->findChild<QTabBar*>();
    showAllBars();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    const int before = MainIconThemeLookups();
    tabs->setCurrentIndex(1);  // Edit
    QCoreApplication::processEvents();
    const QList<QToolButton*> cut = buttonsFor("actEditCut");
    ASSERT_EQ(cut.size(), 1);
    ASSERT_TRUE(cut.front()->isVisible());
    const QIcon theme = QIcon::fromTheme("edit-cut");
    ASSERT_FALSE(theme.isNull());
    EXPECT_EQ(cut.front()->icon().pixmap(QSize(32, 32), 1.0, QIcon::Disabled).toImage(),
              theme.pixmap(QSize(32, 32), 1.0, QIcon::Disabled).toImage());
    EXPECT_GT(MainIconThemeLookups(), before) << "the page's icons are looked up when it is shown";
}

// The pre-rendered icons give the theme's own pixels at every size and state they are asked
// for; other sizes and names go to the theme.
TEST(MainIcons, LookLikeTheThemesIcons)
{
    QApplication::setStyle(new TMainStyle);
    MainIcon("document-open").isNull();  // sets the theme up
    struct Case {
        QString Name;
        int Size;
    };
    QList<Case> cases = {{"document-open", 22}, {"edit-cut", 32}, {"edit-cut", 16}, {"go-previous", 48}};
    for (const TPrerenderedIcon* p = kPrerenderedIcons; p->Name; ++p)
        cases.append({QString::fromLatin1(p->Name), p->Size});
    if (*kPrerenderedTheme)
        EXPECT_GE(cases.size(), 25) << "the build found the theme";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name.toStdString() + " " + std::to_string(c.Size));
        const QIcon ours = MainIcon(c.Name), theirs = QIcon::fromTheme(c.Name);
        const QSize size(c.Size, c.Size);
        ASSERT_EQ(ours.isNull(), theirs.isNull());
        EXPECT_EQ(ours.actualSize(size), theirs.actualSize(size));
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Selected}) {
            const QImage a = ours.pixmap(size, 1.0, mode).toImage(), b = theirs.pixmap(size, 1.0, mode).toImage();
            EXPECT_FALSE(a.isNull());
            EXPECT_EQ(a, b) << "mode " << mode;
        }
        QImage painted(size, QImage::Format_ARGB32_Premultiplied), expected = painted;
        painted.fill(Qt::transparent);
        expected.fill(Qt::transparent);
        QPainter p1(&painted), p2(&expected);
        ours.paint(&p1, QRect(QPoint(), size));
        theirs.paint(&p2, QRect(QPoint(), size));
        p1.end();
        p2.end();
        EXPECT_EQ(painted, expected);
    }
    EXPECT_TRUE(MainIcon("no-such-icon-anywhere").isNull());
    EXPECT_EQ(MainIcon("edit-cut").name(), "edit-cut");
}

TEST(MainStyle, ToolBarExtensionIconsComeFromTheStylesOwnImages)
{
    TMainStyle style;
    for (auto sp : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QIcon icon = style.standardIcon(sp);
        ASSERT_FALSE(icon.isNull()) << sp;
        EXPECT_EQ(icon.availableSizes().size(), 3) << sp;
    }
    EXPECT_TRUE(ReadPngWithoutPlugins(":/no/such.png").isNull());
}

namespace {
// A private X server for the program under test; empty display when none can be started.
struct PrivateX {
    PrivateX()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            return;
        // -displayfd: the server picks a free display and writes its number once it accepts clients.
        server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        if (!server.waitForStarted(5000))
            return;
        QByteArray number;
        while (!number.contains('\n') && server.waitForReadyRead(10000))
            number += server.readAllStandardOutput();
        if (number.trimmed().isEmpty())
            return;
        Display = ":" + QString::fromLatin1(number.trimmed());
    }
    ~PrivateX()
    {
        server.terminate();
        server.waitForFinished(5000);
    }
    QProcess server;
    QString Display;
};

// Starts the real program with the given environment additions; the lines of its probe.
QList<QByteArray> startToFirstFrame(const QProcessEnvironment& extra)
{
    const QString binary = QStringLiteral(VISTREL_BINARY_DIR) + "/bin/Vistrel";
    const QString home = TestUtil::freshDir("startup-home");
    QDir().mkpath(home + "/.local/share/Tamrindo");
    TestUtil::writeFile(home + "/.local/share/Tamrindo/Tamrindo.cfg", "[Properties]\r\nGUID={TEST}\r\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_RUNTIME_DIR", home);
    env.insert("VISTREL_STARTUP_PROBE", "1");
    env.insert(extra);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(binary, {});
    if (!p.waitForFinished(30000))
        p.kill();
    return p.readAllStandardOutput().split('\n');
}
}

// The real program, started as a user starts it: what it has loaded when its first frame is
// painted. Image-format plugins, sound, the AV1/metadata codecs, the network, the code,
// paged-image and workbook writers, the gallery's source editor and the desktop's settings (GIO)
// load when first needed. On X11 the desktop's clipboard is a real one: asking it for a picture loads every image plugin.
TEST(ProgramStart, FirstFrameComesWithoutTheLibrariesLoadedOnFirstUse)
{
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral(VISTREL_BINARY_DIR) + "/bin/Vistrel"));
    PrivateX x;
    for (const char* platform : {"offscreen", "xcb"}) {
        SCOPED_TRACE(platform);
        QProcessEnvironment extra;
        extra.insert("QT_QPA_PLATFORM", platform);
        if (QByteArray(platform) == "xcb") {
            if (x.Display.isEmpty()) {
                std::printf("no private X server (Xvfb): the X11 start is not checked\n");
                continue;
            }
            extra.insert("DISPLAY", x.Display);
        }
        const QList<QByteArray> lines = startToFirstFrame(extra);
        ASSERT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QByteArray& l) { return l.startsWith("shown "); }));
        int objects = 0;
        for (const QByteArray& l : lines) {
            if (!l.startsWith("object "))
                continue;
            ++objects;
            for (const char* late : {"/imageformats/", "Multimedia", "libavif", "libexiv2", "libdav1d", "vistrel_codecs",
                                     "Qt6Network", "libgssapi", "libproxy", "vistrel_network", "libzint", "libqrcodegen",
                                     "libtiff", "libgif", "libimagequant", "libxlsxwriter", "vistrel_writers",
                                     "qscintilla", "Qt6PrintSupport", "vistrel_editor", "libgio-2.0", "vistrel_desktop"})
                EXPECT_FALSE(l.contains(late)) << l.constData();
        }
        EXPECT_GT(objects, 10) << "the probe lists what is loaded";
    }
}
