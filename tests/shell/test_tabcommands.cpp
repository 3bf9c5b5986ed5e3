/*
 * Drives the commands that close and save tabs against recording pages, and checks what closes,
 * what is saved, what is asked and what lands in RecentlyClosed. The fixture finds the command
 * object among the window's children and replaces its yes/no/cancel prompt with a hook, so a test
 * sets Answer, runs a command and then reads Asked. Several commands work relative to the active
 * tab, so pages are opened and one is made active before the call. Pages are backed by small files
 * in a fresh folder, and the history is compared by file name alone.
 */
#include <QTabWidget>

#include "ShellFixture.h"
#include "uPageKinds.h"
#include "uTabCommands.h"

namespace {
class TabCommands : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        tabs = w->findChild<TTabCommands*>();
        ASSERT_NE(tabs, nullptr);
        // The hook reads Answer when the question comes up, not here, so a test can change it
        // between two commands.
        tabs->AskYesNoCancel = [this](const QString& q) {
            Asked << q;
            return Answer;
        };
        dir = TestUtil::freshDir("tabs");
        clearList("RecentlyClosed");
    }
    // Tabs A B C D (existing files), each of the given kind.
    QList<RecordingPage*> fourTabs(int kind = PageKind::ImageViewer)
    {
        // Pages come back in the order they were added, so with no other tab open t[i] is the page
        // at tab index i; tests rely on this when they pair SetActiveTab with t.
        QList<RecordingPage*> out;
        for (const char* n : {"A.png", "B.png", "C.png", "D.png"})
            out << addPage(kind, TestUtil::writeFile(dir + "/" + n, "x"));
        return out;
    }
    QString path(const char* name) const { return dir + "/" + name; }
    QStringList names(const QStringList& paths) const
    {
        QStringList out;
        for (const QString& p : paths)
            out << QFileInfo(p).fileName();
        return out;
    }
    QStringList openNames() const
    {
        QStringList out;
        for (int i = 0; i < w->TabCount(); ++i)
            out << QFileInfo(w->Page(i)->PagePath()).fileName();
        return out;
    }
    TTabCommands* tabs = nullptr;
    QString dir;
    QStringList Asked;
    // A test that leaves this alone declines to save, so an unexpected question shows up in Asked.
    QMessageBox::StandardButton Answer = QMessageBox::No;
};
}

TEST_F(TabCommands, CloseShowsTheLeftNeighbour)
{
    auto t = fourTabs();
    // Closing C at index 2 shows B at index 1. Closing A then moves B to index 0, and closing D
    // leaves B alone, so t[1] is the expected page each time.
    w->SetActiveTab(2);  // C, a middle tab
    EXPECT_TRUE(tabs->actTabsCloseExecute());
    EXPECT_EQ(openNames(), (QStringList{"A.png", "B.png", "D.png"}));
    EXPECT_EQ(w->ActivePage(), t[1]);
    w->SetActiveTab(0);  // the first tab: the new first one shows
    tabs->actTabsCloseExecute();
    EXPECT_EQ(w->ActivePage(), t[1]);
    w->SetActiveTab(1);  // the last tab: the new last one shows
    tabs->actTabsCloseExecute();
    EXPECT_EQ(w->ActivePage(), t[1]);
    tabs->actTabsCloseExecute();  // the only tab: the page control hides
    EXPECT_EQ(w->TabCount(), 0);
    EXPECT_FALSE(w->findChild<QWidget*>("pcMDI")->isVisible());
    // Newest first, so this is the closing order C, A, D, B read backwards.
    EXPECT_EQ(names(iniList("RecentlyClosed")), (QStringList{"B.png", "D.png", "A.png", "C.png"}));
    for (auto* p : t)
        EXPECT_EQ(*p->Closed, 1);
}

TEST_F(TabCommands, ChangedDocumentsAskAndCancelKeepsThem)
{
    RecordingPage* viewer = addPage(PageKind::ImageViewer, TestUtil::writeFile(path("v.png"), "x"));
    viewer->IsModified = true;
    Answer = QMessageBox::Cancel;
    // False reports that the close was stopped; the tab, its close count and the history must then
    // be untouched.
    EXPECT_FALSE(tabs->actTabsCloseExecute());
    EXPECT_EQ(w->TabCount(), 1);
    EXPECT_EQ(*viewer->Closed, 0);
    EXPECT_EQ(Asked, QStringList{"File is modified - [v.png] save first?"});
    EXPECT_TRUE(iniList("RecentlyClosed").isEmpty());

    // A save that does not happen keeps the tab and its changes.
    Answer = QMessageBox::Yes;
    viewer->Outcome = SaveOutcome::Cancelled;
    EXPECT_FALSE(tabs->actTabsCloseExecute());
    EXPECT_EQ(w->TabCount(), 1);
    viewer->Outcome = SaveOutcome::Saved;
    EXPECT_TRUE(tabs->actTabsCloseExecute());
    // Saves counts attempts: the cancelled one and the successful one make 2.
    EXPECT_EQ(viewer->Saves, 2);
    EXPECT_EQ(w->TabCount(), 0);
}

TEST_F(TabCommands, GallerySavesWithoutAskingOnCloseButAsksOnCloseAll)
{
    RecordingPage* g1 = addPage(PageKind::HTMLGallery, TestUtil::writeFile(path("g1.vtGallery"), "x"));
    g1->IsModified = true;
    tabs->actTabsCloseExecute();
    EXPECT_TRUE(Asked.isEmpty());
    EXPECT_EQ(g1->Saves, 1);

    RecordingPage* g2 = addPage(PageKind::HTMLGallery, TestUtil::writeFile(path("g2.vtGallery"), "x"));
    RecordingPage* other = addPage(PageKind::ImageViewer, TestUtil::writeFile(path("o.png"), "x"));
    g2->IsModified = true;
    Answer = QMessageBox::Cancel;  // close-all walks from the last tab: the viewer closes, the gallery stops it
    EXPECT_FALSE(tabs->actTabsCloseAllExecute());
    EXPECT_EQ(Asked, QStringList{"File is modified - [g2.vtGallery] save first?"});
    EXPECT_EQ(*other->Closed, 1);
    EXPECT_EQ(w->TabCount(), 1);
    // No closes the changed gallery without saving, so its Saves stays 0, whereas the single close
    // above saved g1 unasked.
    Answer = QMessageBox::No;
    EXPECT_TRUE(tabs->actTabsCloseAllExecute());
    EXPECT_EQ(g2->Saves, 0);
    EXPECT_EQ(w->TabCount(), 0);
}

TEST_F(TabCommands, BulkClosesFillRecentlyClosedAndRunEachCloseStep)
{
    struct Case {
        const char* name;
        int active;
        bool (*command)(TTabCommands&);
        QStringList open, closed;  // closed: RecentlyClosed, newest first
    };
    // The active tab enters the history too, although it stays open. For "others" with B active
    // the entries are added as D, C, B, A; for "left" with C active as B, A, C; for "right" with B
    // active as B, C, D. With the first tab active, "left" closes nothing but still adds A.
    const Case cases[] = {
        {"others", 1, [](TTabCommands& t) { return t.actTabsCloseOtherTabsExecute(); }, {"B.png"}, {"A.png", "B.png", "C.png", "D.png"}},
        {"left", 2, [](TTabCommands& t) { return t.actTabsCloseLeftExecute(); }, {"C.png", "D.png"}, {"C.png", "A.png", "B.png"}},
        {"left of first", 0, [](TTabCommands& t) { return t.actTabsCloseLeftExecute(); }, {"A.png", "B.png", "C.png", "D.png"}, {"A.png"}},
        {"right", 1, [](TTabCommands& t) { return t.actTabsCloseRightExecute(); }, {"A.png", "B.png"}, {"D.png", "C.png", "B.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The round before left its entries in the list, which would spoil the exact comparison
        // below.
        clearList("RecentlyClosed");
        auto t = fourTabs();
        w->SetActiveTab(c.active);
        RecordingPage* kept = t[c.active];
        EXPECT_TRUE(c.command(*tabs));
        QCoreApplication::processEvents();
        EXPECT_EQ(openNames(), c.open);
        EXPECT_EQ(names(iniList("RecentlyClosed")), c.closed);
        EXPECT_EQ(w->ActivePage(), kept);
        for (auto* p : t)
            if (w->TabIndexOf(p) < 0)
                EXPECT_EQ(*p->Closed, 1);  // every closed page ran its own close step
        // The kept page is listed in the history, yet its close step must not have run.
        EXPECT_EQ(*kept->Closed, 0);
        // Tabs left open would shift the next round's indices, so that c.active no longer matched
        // t[c.active].
        tabs->actTabsCloseAllExecute();
        QCoreApplication::processEvents();
    }
}

TEST_F(TabCommands, BulkCloseAsksSaveAllFirstAndCancelStopsIt)
{
    auto t = fourTabs(PageKind::Collection);
    t[0]->IsModified = true;
    t[3]->IsModified = true;
    w->SetActiveTab(1);
    Answer = QMessageBox::Cancel;
    EXPECT_FALSE(tabs->actTabsCloseOtherTabsExecute());
    EXPECT_EQ(w->TabCount(), 4);
    // Cancel at the first question ends the whole command: D is changed as well but is not asked
    // about, and no tab has closed.
    EXPECT_EQ(Asked, QStringList{"A.png\nIs Modified, Save?"});
    EXPECT_TRUE(iniList("RecentlyClosed").isEmpty());

    // Answered once per document, through the save-all question only.
    Asked.clear();
    Answer = QMessageBox::Yes;
    // The four pages are all collections, so this command finds none to keep and closes the active
    // one too.
    EXPECT_TRUE(tabs->actTabsCloseButBrowserExecute());
    EXPECT_EQ(Asked, (QStringList{"A.png\nIs Modified, Save?", "D.png\nIs Modified, Save?"}));
    EXPECT_EQ(t[0]->Saves, 1);
    EXPECT_EQ(t[3]->Saves, 1);
    EXPECT_EQ(w->TabCount(), 0);
}

TEST_F(TabCommands, ChangedImageListIsAskedAboutInABulkClose)
{
    // Image lists are not saved by save-all; closing one still never drops its changes unasked.
    RecordingPage* keep = addPage(PageKind::ImageViewer, TestUtil::writeFile(path("k.png"), "x"));
    RecordingPage* list = addPage(PageKind::IVList, TestUtil::writeFile(path("l.ivList"), "x"));
    list->IsModified = true;
    // The list then lies to the right of the active tab, within reach of the close-right command.
    w->SetActivePage(keep);
    Answer = QMessageBox::Cancel;
    EXPECT_FALSE(tabs->actTabsCloseRightExecute());
    // This is the wording of the single-tab question, not the "Is Modified, Save?" of the save-all
    // step.
    EXPECT_EQ(Asked, QStringList{"File is modified - [l.ivList] save first?"});
    EXPECT_EQ(w->TabCount(), 2);
}

TEST_F(TabCommands, SaveAllSavesTheKindsItCovers)
{
    RecordingPage* viewer = addPage(PageKind::ImageViewer, TestUtil::writeFile(path("v.png"), "x"));
    RecordingPage* coll = addPage(PageKind::Collection, TestUtil::writeFile(path("c.pzCollection"), "x"));
    RecordingPage* list = addPage(PageKind::IVList, TestUtil::writeFile(path("l.ivList"), "x"));
    RecordingPage* clean = addPage(PageKind::HexEditor, TestUtil::writeFile(path("h.bin"), "x"));
    for (auto* p : {viewer, coll, list})
        p->IsModified = true;
    tabs->actTabsSaveAllExecute();
    EXPECT_EQ(viewer->Saves, 1);
    EXPECT_EQ(coll->Saves, 1);
    // The image list is changed but skipped for its kind; the hex page below has no changes to
    // save.
    EXPECT_EQ(list->Saves, 0);
    EXPECT_EQ(clean->Saves, 0);
    EXPECT_TRUE(Asked.isEmpty());
}

TEST_F(TabCommands, ClearRecentlyClosedAsksFirst)
{
    addPage(PageKind::ImageViewer, TestUtil::writeFile(path("v.png"), "x"));
    tabs->actTabsCloseExecute();
    ASSERT_EQ(iniList("RecentlyClosed").size(), 1);
    // The answer 7 leaves the entry in place, while 6 further down empties the list. This question
    // goes through AskAnswer and Questions, not through the AskYesNoCancel hook.
    AskAnswer = 7;
    tabs->actToolsClearRecentlyClosedExecute();
    EXPECT_EQ(iniList("RecentlyClosed").size(), 1);
    AskAnswer = 6;
    tabs->actToolsClearRecentlyClosedExecute();
    EXPECT_TRUE(iniList("RecentlyClosed").isEmpty());
    EXPECT_EQ(Questions.last(),
              "This will clear the recently closed history, there is no undo for this action.\n Are you sure?");

    // With collecting switched off nothing reaches the list.
    w->Options.PelarOptions.CollectMRUs = false;
    // The list was just emptied, so finding it empty after this close shows that the close added
    // nothing.
    addPage(PageKind::ImageViewer, path("v.png"));
    tabs->actTabsCloseExecute();
    EXPECT_TRUE(iniList("RecentlyClosed").isEmpty());
}
