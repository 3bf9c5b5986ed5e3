/*
 * Checks how one tab is written as a line of text, and how the desktop component saves, loads,
 * opens and auto-saves a whole set of such lines. The plain TEST needs no window. The fixture
 * tests open recording pages in a main window, then compare the numbered list in the desktop file,
 * the tabs that came back and the status text. Page factories are registered in SetUp before a
 * test opens a tab, and after tabs are closed the event queue is run before they are counted.
 */
#include <QDir>
#include <QTabWidget>
#include <QTimer>

#include "ShellFixture.h"
#include "uDesktops.h"
#include "uPageKinds.h"
#include "uTabCommands.h"

// The path is whatever remains once the outer fields are taken off, so it may hold the separator
// itself. In "6|/p/a|b/|1|8|||" the kind 6 comes off the left, position 8 and view 1 come off the
// right, and "/p/a|b/" is left over.
TEST(DesktopLine, ReadsKindFromTheLeftAndViewFromTheRight)
{
    struct Case {
        const char* line;
        bool ok;
        int kind;
        const char* path;
        int view, position;
        bool plain;
    };
    const Case cases[] = {
        {"6|/p/dir/|2|40|||", true, 6, "/p/dir/", 2, 40, false},
        {"6|/p/a|b/|1|8|||", true, 6, "/p/a|b/", 1, 8, false},      // "|" inside the path
        {"1|/p/x||.jpg|-1|0|||", true, 1, "/p/x||.jpg", -1, 0, false},
        {"11|/p/c.pzCollection|1|-20|||", true, 11, "/p/c.pzCollection", 1, 0, false},  // clamps at 0
        {"2|/p/l.ivList|||", true, 2, "/p/l.ivList", -1, 0, false},  // blank view and position
        {"2| /p/l.ivList |0|3", true, 2, "/p/l.ivList", 0, 3, false}, // no trailing run, path trimmed
        {"/p/plain.jpg", true, 0, "/p/plain.jpg", -1, 0, true},
        {"6|/p/|2", false, 0, "", 0, 0, false},                      // fewer than four fields
        {"x|/p/|2|0|||", false, 0, "", 0, 0, false},                 // kind not a number
        {"6|/p/|two|0|||", false, 0, "", 0, 0, false},
        {"", false, 0, "", 0, 0, false},
    };
    for (const Case& c : cases) {
        // One loop runs all the rows, so the trace puts the failing line into the message.
        SCOPED_TRACE(c.line);
        const auto t = ParseDesktopTabLine(QString::fromUtf8(c.line));
        // This has to be an ASSERT: a row that expects success would otherwise go on to
        // dereference an empty optional.
        ASSERT_EQ(t.has_value(), c.ok);
        // In rejected rows the remaining columns are fillers and are not compared.
        if (!c.ok)
            continue;
        EXPECT_EQ(t->Kind, c.kind);
        EXPECT_EQ(t->Path, QString::fromUtf8(c.path));
        EXPECT_EQ(t->View, c.view);
        EXPECT_EQ(t->Position, c.position);
        EXPECT_EQ(t->PlainPath, c.plain);
    }
    // Writing gives four fields and a closing run of bars. The position is clamped on this side as
    // well, so -20 is written as 0.
    EXPECT_EQ(DesktopTabLine({13, "about://settings", -1, 0}), "13|about://settings|-1|0|||");
    EXPECT_EQ(DesktopTabLine({11, "/p/c.pzCollection", 1, -20}), "11|/p/c.pzCollection|1|0|||");
    // Round trip with a path that has a bar inside and another just before its last "/". Written
    // out, the line holds "/p/a|b|/" between 6 and 2, and reading must not cut the path at either
    // bar.
    const DesktopTab odd{6, "/p/a|b|/", 2, 80};
    const auto back = ParseDesktopTabLine(DesktopTabLine(odd));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Path, odd.Path);
    EXPECT_EQ(back->View, 2);
    EXPECT_EQ(back->Position, 80);
}

namespace {
// Gives each test a window whose viewer, browser and collection tabs are recording pages, plus a
// fresh folder with one picture and one collection file.
class Desktops : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The factory copies k, because it runs long after this loop variable is gone.
        for (int k : {PageKind::ImageViewer, PageKind::ImageBrowser, PageKind::Collection})
            RegisterPageKind(k, [k](IVistrelServices&) { return new RecordingPage(k); });
        desk = w->findChild<TDesktops*>();
        ASSERT_NE(desk, nullptr);
        dir = TestUtil::freshDir("desk");
        // The folder name holds the field separator, so each saved path below it tests the line
        // format too.
        QDir().mkpath(dir + "/a|b");
        image = TestUtil::writeFile(dir + "/a|b/photo.jpg", "x");
        coll = TestUtil::writeFile(dir + "/c.pzCollection", "[x]\n");
    }
    // The cast is unchecked. It holds only for tabs made by the factories above or by addPage, and
    // i must be a valid tab index, which is why tests assert the tab count first.
    RecordingPage* page(int i) const { return static_cast<RecordingPage*>(w->Page(i)); }
    TDesktops* desk = nullptr;
    QString dir, image, coll;
};
}

TEST_F(Desktops, SaveAndReloadGivesTheSameTabs)
{
    w->OpenFileInNewTab(PageKind::ImageBrowser, 2, 40, dir + "/a|b/");
    w->OpenFileInNewTab(PageKind::ImageViewer, -1, 0, image);
    w->OpenFileInNewTab(PageKind::Collection, 1, 10, coll);
    addPage(PageKind::Settings, "about://settings");
    // Called for its effect on the active tab: the settings page was added last, yet the saved
    // CurrentTab below must be the picture.
    w->FindTabByPath(image);
    ASSERT_EQ(w->TabCount(), 4);

    const QString file = dir + "/mine.vtDesk";
    // The file exists beforehand with a section of its own, so saving has to update it and not
    // replace it.
    TestUtil::writeFile(file, "[Keep]\r\nMe=1\r\n");
    ASSERT_TRUE(desk->SaveDesktop(file));
    TBigIniFile ini(file);
    QStringList lines;
    ini.ReadNumberedList("Tabs", lines);
    EXPECT_EQ(lines, (QStringList{"6|" + dir + "/a|b/|2|40|||", "1|" + image + "|-1|0|||",
                                  "11|" + coll + "|1|10|||", "13|about://settings|-1|0|||"}));
    EXPECT_EQ(ini.ReadString("Header", "CurrentTab", ""), image);
    EXPECT_EQ(ini.ReadString("Keep", "Me", ""), "1");  // other sections stay
    EXPECT_TRUE(w->StatusText().endsWith("mine.vtDesk - Desktop Saved!"));

    ASSERT_TRUE(w->findChild<TTabCommands*>()->actTabsCloseAllExecute());
    QCoreApplication::processEvents();
    ASSERT_EQ(w->TabCount(), 0);

    desk->LoadDesktop(file);
    // The settings page is no file: it is not reopened.
    ASSERT_EQ(w->TabCount(), 3);
    EXPECT_EQ(page(0)->PageKind(), PageKind::ImageBrowser);
    EXPECT_EQ(page(0)->PagePath(), dir + "/a|b/");
    EXPECT_EQ(page(0)->View, 2);
    EXPECT_EQ(page(0)->Position, 40);
    EXPECT_EQ(page(1)->PageKind(), PageKind::ImageViewer);
    EXPECT_EQ(page(1)->PagePath(), image);
    EXPECT_EQ(page(2)->PageKind(), PageKind::Collection);
    EXPECT_EQ(page(2)->View, 1);
    EXPECT_EQ(page(2)->Position, 10);
    EXPECT_EQ(w->ActivePage(), page(1));
    EXPECT_TRUE(w->StatusText().endsWith("mine.vtDesk - Desktop Loaded!"));

    // Loading it again while its tabs are open opens nothing twice.
    w->SetActiveTab(0);
    // Tab 0 was made active just before, so finding page 1 active afterwards shows that the load
    // itself switched to the saved current tab.
    desk->LoadDesktop(file);
    EXPECT_EQ(w->TabCount(), 3);
    EXPECT_EQ(w->ActivePage(), page(1));
    EXPECT_EQ(iniList("Desktops").value(0), file);
}

TEST_F(Desktops, LoadSkipsGoneAndBrokenLinesAndOpensPlainPaths)
{
    const QString file = dir + "/hand.vtDesk";
    const QString plain = TestUtil::writeFile(dir + "/plain.jpg", "x");
    TestUtil::writeFile(file, ("[Tabs]\r\nCount=5\r\n1=" + plain + "\r\n2=1|" + dir
                               + "/gone.jpg|-1|0|||\r\n3=11|" + coll + "|x|0|||\r\n4=11|" + coll
                               + "|2|-30|||\r\n5=6|" + dir + "|\r\n[Header]\r\nCurrentTab=" + dir + "/gone.jpg\r\n")
                                  .toUtf8());
    desk->LoadDesktop(file);
    ASSERT_EQ(w->TabCount(), 2);
    EXPECT_EQ(page(0)->PageKind(), PageKind::ImageViewer);  // the plain path went through the dispatcher
    EXPECT_EQ(page(0)->Opened, QStringList{plain});
    EXPECT_EQ(page(1)->PagePath(), coll);
    EXPECT_EQ(page(1)->Position, 0);  // a negative position clamps at 0
    EXPECT_EQ(w->ActivePage(), page(1));  // the saved current tab is gone: the last one stays
}

TEST_F(Desktops, AutoSaveWritesOnlyADesktopChosenInThisRun)
{
    const QString file = dir + "/auto.vtDesk";
    w->OpenFileInNewTab(PageKind::ImageViewer, -1, 0, image);
    w->Options.PelarOptions.DesktopAutoSave = true;
    w->Settings.DesktopFile = file;
    w->Settings.DesktopActive = false;  // remembered from an earlier run only
    // The timer's slot is called directly, so the test does not wait. The option stays on
    // throughout, and the two other conditions are then lifted one at a time: no desktop active in
    // this run, then a busy window.
    desk->tmrDesktopAutoSaveTimer();
    EXPECT_FALSE(QFileInfo::exists(file));

    w->Settings.DesktopActive = true;
    w->SetBusy(true);
    desk->tmrDesktopAutoSaveTimer();
    EXPECT_FALSE(QFileInfo::exists(file));
    w->SetBusy(false);
    desk->tmrDesktopAutoSaveTimer();
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(w->StatusText().endsWith("auto.vtDesk - Desktop Auto Saved!"));
    // The interval is in milliseconds: 300000 is five minutes.
    EXPECT_EQ(desk->tmrDesktopAutoSave->interval(), 300000);
}

TEST_F(Desktops, OpeningADesktopClosesTabsFirstAndStopsOnCancel)
{
    const QString file = dir + "/open.vtDesk";
    WriteDesktopFile(file, {{{PageKind::Collection, coll, 1, 0}}, coll});
    RecordingPage* changed = addPage(PageKind::ImageViewer, image);
    changed->IsModified = true;
    auto* tabs = w->findChild<TTabCommands*>();
    tabs->AskYesNoCancel = [](const QString&) { return QMessageBox::Cancel; };
    // Both attempts pick the same file, so only the answer about the changed page differs between
    // them.
    Prompts.OpenFileAnswer = [&](const QString&, const QString&, const QString&) { return file; };
    w->Action("actDesktopOpen")->trigger();
    EXPECT_EQ(Prompts.Pickers.value(0), "open: Load Vistrel Desktop File...");
    EXPECT_EQ(w->TabCount(), 1);  // the user kept the changed document: nothing else happened
    EXPECT_TRUE(w->Settings.DesktopFile.isEmpty());

    tabs->AskYesNoCancel = [](const QString&) { return QMessageBox::No; };
    w->Action("actDesktopOpen")->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(w->TabCount(), 1);
    // The count is 1 after either answer, so the path is what shows that the old tab went and the
    // desktop's tab came.
    EXPECT_EQ(w->Page(0)->PagePath(), coll);
    EXPECT_EQ(w->Settings.DesktopFile, file);
    EXPECT_TRUE(w->Settings.DesktopActive);
}
