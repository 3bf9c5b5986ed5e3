/*
 * Checks the help viewer and the About page inside a main window. The fixture writes a small help
 * folder and points the window at it; tests then open pages by address or menu command and feed
 * links straight to the viewer's click handler. The results are read from the loaded file, the
 * caption, the tab count, the logged messages and a counter of triggered commands. Links that run
 * commands are expected to work from the program's own help pages only.
 */
#include <QAction>
#include <QDir>
#include <QTableWidget>

#include "ShellFixture.h"
#include "uFrameAbout.h"
#include "uFrameHelpViewer.h"
#include "uPageKinds.h"

namespace {
class HelpPages : public ShellTest {
protected:
    void SetUp() override
    {
        // The base class has to run first, since the lines below use its window.
        ShellTest::SetUp();
        // The closing "/" is needed because file names are appended directly to this string.
        help = TestUtil::freshDir("Help") + "/";
        w->Options.Dirs.HelpDir = help;
        TestUtil::writeFile(help + "welcome.html",
                            "<html><head><title>Welcome</title></head><body><a href='ACTION://newivlist'>new</a>"
                            "<a href='sub/two.html'>two</a></body></html>");
        TestUtil::writeFile(help + "sub/two.html", "<html><head><title>Second Page</title></head><body>2</body></html>");
        TestUtil::writeFile(help + "index.html", "<html><body>index</body></html>");
        // Counts triggers of the real menu action, so a test can tell whether a link ran its
        // command.
        QObject::connect(w->Action("actFileNewIVList"), &QAction::triggered, [this] { ++newLists; });
    }
    // Returns null when the active page is no help viewer, so tests assert on it before the first
    // use.
    TframeHelpViewer* viewer() const { return qobject_cast<TframeHelpViewer*>(w->ActivePage()); }
    QString help;
    int newLists = 0;
};
}

TEST_F(HelpPages, WelcomePageOpensInATabAndItsLinksWork)
{
    w->OpenPath("About://WELCOME");
    ASSERT_NE(viewer(), nullptr);
    EXPECT_EQ(w->ActivePagePath(), QDir::cleanPath(help + "welcome.html"));
    EXPECT_EQ(viewer()->Caption(), "Welcome");
    EXPECT_TRUE(viewer()->htmWelcome->toPlainText().contains("new"));

    // QUrl puts scheme and host into lower case, and the command name sits in the host's place.
    // Both spellings therefore reach the handler alike, and the counter goes to 2.
    viewer()->htmWelcomeHotClick(QUrl("ACTION://NEWIVLIST"));
    viewer()->htmWelcomeHotClick(QUrl("action://NewIvList"));
    EXPECT_EQ(newLists, 2);
    viewer()->htmWelcomeHotClick(QUrl("ACTION://UNKNOWN"));
    EXPECT_EQ(newLists, 2);

    // A relative link is resolved against the folder of the page being shown, and the target
    // replaces that page in its tab.
    viewer()->htmWelcomeHotClick(QUrl("sub/two.html"));
    EXPECT_EQ(w->TabCount(), 1);  // the same tab
    EXPECT_EQ(viewer()->LoadedFile(), QDir::cleanPath(help + "sub/two.html"));
    EXPECT_EQ(viewer()->Caption(), "Second Page");
    viewer()->htmWelcomeHotClick(QUrl("missing.html"));  // a missing target does nothing
    EXPECT_EQ(viewer()->LoadedFile(), QDir::cleanPath(help + "sub/two.html"));
    EXPECT_TRUE(Messages.isEmpty());

    viewer()->htmWelcomeHotClick(QUrl("ACTION://ABOUT"));
    EXPECT_EQ(w->ActivePageKind(), PageKind::About);
    EXPECT_NE(qobject_cast<TFrameAbout*>(w->ActivePage()), nullptr);
}

TEST_F(HelpPages, PagesFromElsewhereRunNoCommands)
{
    const QString page = TestUtil::writeFile(TestUtil::freshDir("web") + "/saved.html",
                                             "<html><body><a href='ACTION://NEWIVLIST'>x</a></body></html>");
    w->OpenPath(page);
    ASSERT_NE(viewer(), nullptr);
    EXPECT_FALSE(viewer()->ShowsOwnHelpPage());
    viewer()->htmWelcomeHotClick(QUrl("ACTION://NEWIVLIST"));
    viewer()->htmWelcomeHotClick(QUrl("ACTION://SETTINGS"));
    // The counter covers the first link and the tab count the second, since opening the settings
    // would have added a tab.
    EXPECT_EQ(newLists, 0);
    EXPECT_EQ(w->TabCount(), 1);

    // A page that pretends to be in the help folder by climbing out of it is not.
    viewer()->LoadHelpHTML(help + "../web1/saved.html");
    EXPECT_FALSE(viewer()->ShowsOwnHelpPage());
}

TEST_F(HelpPages, ContentsAndCompiledHelp)
{
    w->Action("actHelpContents")->trigger();
    ASSERT_NE(viewer(), nullptr);
    EXPECT_EQ(viewer()->LoadedFile(), QDir::cleanPath(help + "index.html"));
    // With the index gone, the same command has to report the problem and not fail silently.
    QFile::remove(help + "index.html");
    w->Action("actHelpContents")->trigger();
    EXPECT_EQ(Messages, QStringList{"Vistrel|Help file missing, please check install!"});

    // A compiled help file is never read as HTML.
    const QString chm = TestUtil::writeFile(TestUtil::freshDir("chm") + "/book.chm", "ITSF<html><b>x</b></html>");
    viewer()->LoadHelpHTML(chm);
    // The index page was loaded earlier in this viewer, so an empty name also shows that the old
    // page is not kept.
    EXPECT_TRUE(viewer()->LoadedFile().isEmpty());
    EXPECT_FALSE(viewer()->htmWelcome->toPlainText().contains("ITSF"));
}

// The About page's program table names every row, Comments and Copyright included.
TEST_F(HelpPages, AboutPageFillsEveryProgramRow)
{
    w->OpenPath("about://about");
    auto* about = qobject_cast<TFrameAbout*>(w->ActivePage());
    ASSERT_NE(about, nullptr);
    auto* table = about->findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    // Collects the names of all blank rows, so that one failure lists them together. A row counts
    // as blank when its value cell is missing or holds only spaces.
    QStringList empty;
    for (int r = 0; r < table->rowCount(); ++r)
        if (!table->item(r, 1) || table->item(r, 1)->text().trimmed().isEmpty())
            empty << table->item(r, 0)->text();
    EXPECT_TRUE(empty.isEmpty()) << empty.join(", ").toStdString();
    // Rows count from 0, so this is the fifth one.
    EXPECT_EQ(table->item(4, 0)->text(), "Copyright");
    EXPECT_TRUE(table->item(4, 1)->text().startsWith("Copyright"));
}
