/*
 * Checks the main window as a whole: opening paths, closing with unsaved or running work, recent
 * lists, menus, the error log, the clipboard, displayed names and settings that last until the
 * next start. Each fixture test gets a new window whose questions and messages go to a recording
 * services object, and fake pages take the place of real ones. Menu rebuilds, a postponed close
 * and waiting paths are handled through the event queue, so tests call processEvents before they
 * look at the result. Tests about restarts or separate windows build a second window themselves.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QTabWidget>
#include <QUrl>

#include "TestUtil.h"
#include "foundation/uBigIni.h"
#include "uMain.h"
#include "uPageKinds.h"
#include "foundation/uDataStores.h"
#include "foundation/uFileUtils.h"
#include "TestServices.h"

namespace {
// A page that logs what it was asked to open and save. The test sets whether it has changes and
// how a save ends.
class FakePage : public TframePage {
public:
    explicit FakePage(int kind) : TframePage(kind) {}
    bool OpenDocument(const QString& path) override
    {
        Opened << path;
        return true;
    }
    bool Modified() const override { return IsModified; }
    SaveOutcome SaveDocument() override
    {
        // Counted before the outcome is looked at, so failed attempts are included. Only a
        // successful save clears the changed flag; after a failure the page still counts as
        // modified and the next close asks again.
        ++Saves;
        if (Outcome == SaveOutcome::Saved)
            IsModified = false;
        return Outcome;
    }
    // Two fixed names that differ from the page's own path in number, so a test can see whether
    // the window used the page's selection, the path or neither.
    QStringList GetSelectedFiles() const override { return {"/s/one.jpg", "/s/two.jpg"}; }
    QStringList Opened;
    bool IsModified = false;
    SaveOutcome Outcome = SaveOutcome::Saved;
    int Saves = 0;
};

// Reads a numbered list through a new ini object on each call, so a result never comes from an
// object the test filled earlier. The window must have written the list by then.
QStringList section(const QString& cfg, const char* name)
{
    TBigIniFile ini(cfg);
    QStringList l;
    ini.ReadNumberedList(QString::fromLatin1(name), l);
    return l;
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The number is read when the question is asked, not here, so a test can change its answer
        // between two closes. 7 refuses and 6 agrees.
        Prompts.AskAnswer = [this](const QString&) { return TAnswer(AskAnswer); };
        w = std::make_unique<TfrmMain>(nullptr, &Prompts);
        // Lets work queued during start-up finish before the test body begins.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        w.reset();
    }
    // The page ends up in the window's tab widget, which then owns it. The returned pointer is for
    // looking at the page, not for deleting it, and is good only while the tab exists.
    FakePage* addFake(int kind, const QString& path)
    {
        auto* p = new FakePage(kind);
        w->AddPage(p, path, QFileInfo(path).fileName());
        return p;
    }
    TTestServices Prompts;  // the window's questions and messages; Messages reads "title|text"
    std::unique_ptr<TfrmMain> w;
    // These references are bound while the fixture is being built, so Prompts has to stay declared
    // above them. The window, declared after Prompts, must not outlive it either.
    QStringList& Messages = Prompts.Messages;
    QStringList& Questions = Prompts.Questions;
    int AskAnswer = 7;
};
}

TEST_F(MainWindow, FirstRunWritesMarkerOnceAndListsExist)
{
    const QString cfg = w->Options.ConfigFile;
    const QString guid = TBigIniFile(cfg).ReadString("Properties", "GUID", "");
    // The identifier is checked by its braces only, because its value differs from one user to the
    // next. The second window below must leave it as it is.
    EXPECT_TRUE(guid.startsWith('{') && guid.endsWith('}'));
    EXPECT_TRUE(QFileInfo::exists(w->Options.CategoryFile));
    EXPECT_TRUE(QFileInfo::exists(w->Options.TaggedFiles));
    // Messages from the fixture's own window are dropped, so whatever is logged next comes from
    // the second start.
    Messages.clear();
    TfrmMain second(nullptr, &Prompts);
    EXPECT_TRUE(Messages.isEmpty());  // the first-run notice shows once per user
    EXPECT_EQ(TBigIniFile(cfg).ReadString("Properties", "GUID", ""), guid);
}

TEST_F(MainWindow, ClosingAsksForChangedDocuments)
{
    w->show();
    FakePage* page = addFake(PageKind::SlideShowEditor, "/x/show.vtSlideShow");
    page->IsModified = true;
    QStringList asked;
    // The callback captures this variable by reference, so assigning a new answer later changes
    // what the next close hears.
    auto answer = QMessageBox::Cancel;
    w->AskSaveChanges = [&](const QString& name) {
        asked << name;
        return answer;
    };
    // QWidget::close returns false when the window refuses, which is how each attempt is judged.
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    // The question names the document by its file name, without the folder.
    EXPECT_EQ(asked, QStringList{"show.vtSlideShow"});

    answer = QMessageBox::Yes;  // the save fails: the window stays
    page->Outcome = SaveOutcome::Failed;
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    // Exactly one save so far: the earlier Cancel must not have started one.
    EXPECT_EQ(page->Saves, 1);

    // The page is still modified after the failed save, so this close asks and saves again,
    // bringing the count to 2.
    page->Outcome = SaveOutcome::Saved;
    EXPECT_TRUE(w->close());
    EXPECT_EQ(page->Saves, 2);
}

TEST_F(MainWindow, ClosingWhileBusyWaitsForTheWorkToStop)
{
    w->show();
    bool stopAsked = false;
    QObject::connect(w.get(), &TfrmMain::stopRequested, [&] { stopAsked = true; });
    w->SetBusy(true);
    // A refusal leaves both the window and the work alone, so no stop may be requested.
    AskAnswer = 7;
    EXPECT_FALSE(w->close());
    EXPECT_FALSE(stopAsked);
    AskAnswer = 6;
    EXPECT_FALSE(w->close());  // not under the running work
    EXPECT_TRUE(stopAsked);
    EXPECT_TRUE(w->isVisible());
    // The agreed close is still pending. It goes ahead once the busy state ends and the event
    // queue has run, without a second call to close.
    w->SetBusy(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->isVisible());
}

// Each window asks and tells through the services it was given: a second window's question
// and warning reach its own, and its answer decides for it alone.
TEST_F(MainWindow, QuestionsAndMessagesGoToTheWindowsOwnServices)
{
    TTestServices other;
    // This window's services agree while the fixture's would refuse, so a question sent to the
    // wrong place would also give the wrong outcome.
    other.AskAnswer = [](const QString&) { return TAnswer::Yes; };
    AskAnswer = 7;
    TfrmMain second(nullptr, &other);
    QCoreApplication::processEvents();
    // All logs start empty after both windows have started, so only what follows is compared.
    Messages.clear();
    Questions.clear();
    other.Messages.clear();
    // An empty help folder makes the Contents command give its warning, which serves as the sample
    // message.
    second.Options.Dirs.HelpDir = TestUtil::freshDir("nohelp") + "/";
    second.Action("actHelpContents")->trigger();
    EXPECT_EQ(other.Messages, QStringList{"Vistrel|Help file missing, please check install!"});
    second.show();
    second.SetBusy(true);
    // False even though the answer was Yes, because the window is still busy. The close follows
    // when the work ends.
    EXPECT_FALSE(second.close());
    EXPECT_EQ(other.Questions.value(0), "Application is busy, actually close?");
    second.SetBusy(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(second.isVisible()) << "its own Yes let it close";
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_TRUE(Questions.isEmpty());
}

TEST_F(MainWindow, BusyNests)
{
    // Busy is a count and not a switch. Two calls with true and one with false leave 1, so the
    // window stays busy and its commands stay disabled until the second false.
    w->SetBusy(true);
    w->SetBusy(true);
    w->SetBusy(false);
    EXPECT_TRUE(w->Busy());
    EXPECT_FALSE(w->Action("actFileOpen")->isEnabled());
    w->SetBusy(false);
    EXPECT_FALSE(w->Busy());
    EXPECT_TRUE(w->Action("actFileOpen")->isEnabled());
}

TEST_F(MainWindow, OpenPathRecordsAndReusesTabs)
{
    const QString dir = TestUtil::freshDir("open");
    QDir().mkpath(dir + "/sub");
    const QString cfg = w->Options.ConfigFile;
    // Replaces the browser's factory for this kind, which is what makes the cast to FakePage below
    // valid.
    RegisterPageKind(PageKind::ImageBrowser, [](IVistrelServices&) { return new FakePage(PageKind::ImageBrowser); });

    w->OpenPath(dir + "/sub");
    ASSERT_EQ(w->TabCount(), 1);
    auto* browser = static_cast<FakePage*>(w->Page(0));
    // The page loads the folder with a trailing "/", but the tab, the recent lists and the address
    // bar keep the path as it was typed.
    EXPECT_EQ(browser->Opened, QStringList{dir + "/sub/"});
    EXPECT_EQ(browser->PagePath(), dir + "/sub");
    EXPECT_EQ(section(cfg, "MRU").value(0), dir + "/sub");
    EXPECT_EQ(section(cfg, "History").value(0), dir + "/sub");
    EXPECT_EQ(w->AddressText(), dir + "/sub");
    // Opening a path has to undo each busy state it sets, or commands would stay disabled
    // afterwards.
    EXPECT_FALSE(w->Busy());

    // Already open: switched to, nothing recorded.
    w->OpenPath(dir);
    // The parent folder is now at the top of the list. If reopening the subfolder recorded
    // anything, it would take that place, so finding the parent there again proves that nothing
    // was written.
    EXPECT_EQ(section(cfg, "MRU").value(0), dir);
    w->OpenPath(dir + "/sub");
    EXPECT_EQ(w->TabCount(), 2);
    EXPECT_EQ(w->ActivePage(), browser);
    EXPECT_EQ(section(cfg, "MRU").value(0), dir);
    EXPECT_TRUE(w->StatusText().endsWith("That file is already open, switched to the containing tab!"));

    // A kind without a frame in this build opens a stand-in tab and says so.
    TestUtil::writeFile(dir + "/show.vtSlideShow", "x");
    w->OpenPath(dir + "/show.vtSlideShow");
    EXPECT_EQ(w->ActivePageKind(), PageKind::SlideShowEditor);
    EXPECT_TRUE(w->StatusText().contains("cannot be opened yet"));

    // A missing file of a kind that must exist: nothing opens, nothing is recorded.
    const int tabs = w->TabCount();
    w->OpenPath(dir + "/gone.png");
    EXPECT_EQ(w->TabCount(), tabs);
    EXPECT_NE(section(cfg, "MRU").value(0), dir + "/gone.png");

    // An unknown type that does not exist: the hex editor route warns.
    w->OpenPath(dir + "/gone.txt");
    EXPECT_EQ(Messages.value(Messages.size() - 1), "Vistrel|File Doesn't Exist!\n" + dir + "/gone.txt");
    // The route that ends in a warning must leave the busy state balanced too.
    EXPECT_FALSE(w->Busy());
}

TEST_F(MainWindow, MenuRebuildsAreCoalescedAndSuspended)
{
    const QString dir = TestUtil::freshDir("mru");
    // Rebuilds still waiting from start-up are run first, otherwise they would be counted below.
    QCoreApplication::processEvents();
    const int before = w->MenuRebuildCount();
    // Five requests arrive before the event queue runs, and together they may cause only one
    // rebuild.
    for (int i = 0; i < 5; ++i)
        w->AddToMRU("History", dir, 10);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->MenuRebuildCount(), before + 1);

    // While suspended, neither a list change nor a direct request may rebuild the menus. Both are
    // remembered, and resuming makes up for them with a single rebuild, so the total is 2 and not
    // 3.
    w->SuspendMenuRebuilds();
    w->AddToMRU("History", dir, 10);
    w->RebuildMenus();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->MenuRebuildCount(), before + 1);
    w->ResumeMenuRebuilds();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->MenuRebuildCount(), before + 2);
    EXPECT_EQ(w->AddressEntries().value(0), dir);
}

TEST_F(MainWindow, RecentListsHonourOptions)
{
    const QString dir = TestUtil::freshDir("mru");
    const QString cfg = w->Options.ConfigFile;
    // With collecting switched off, the call must not write even the first entry.
    w->Options.PelarOptions.CollectMRUs = false;
    w->AddToMRU("Folders", dir, 10);
    EXPECT_TRUE(section(cfg, "Folders").isEmpty());
    w->Options.PelarOptions.CollectMRUs = true;
    // The user's limit of 2 wins over the 500 passed by the caller. After /a, /b and /c the oldest
    // entry drops out, and the newest comes first.
    w->Settings.MRULimit = 2;
    for (const char* s : {"/a", "/b", "/c"})
        QDir().mkpath(dir + s);
    for (const char* s : {"/a", "/b", "/c"})
        w->AddToMRU("Folders", dir + s, 500);
    EXPECT_EQ(section(cfg, "Folders"), (QStringList{dir + "/c", dir + "/b"}));
}

TEST_F(MainWindow, ActivePageQuestions)
{
    // With no tab open these questions must give empty answers and must not fail.
    EXPECT_TRUE(w->ActivePagePath().isEmpty());
    EXPECT_TRUE(w->ActivePageSelection().isEmpty());
    addFake(PageKind::ImageViewer, "/s/one.jpg");
    // For a viewer the selection is the picture itself. The fake page offers two other names, and
    // they must not appear.
    EXPECT_EQ(w->ActivePageSelection(), QStringList{"/s/one.jpg"});
    addFake(PageKind::IVList, "/s/list.ivList");
    // For a list page the window passes on what the page reports as selected.
    EXPECT_EQ(w->ActivePageSelection(), (QStringList{"/s/one.jpg", "/s/two.jpg"}));
    EXPECT_EQ(w->ActivePagePath(), "/s/list.ivList");
    addFake(PageKind::ComicArchive, "/s/c.cbz");
    // An archive page gives no selection, although the fake behind it would offer two files.
    EXPECT_TRUE(w->ActivePageSelection().isEmpty());
    addFake(PageKind::Settings, "about://settings");
    EXPECT_EQ(w->ActivePageItem(), "about://settings");
    addFake(PageKind::About, "about://about");
    // Settings hands out its address as an item, while About counts as having no path at all.
    EXPECT_TRUE(w->ActivePagePath().isEmpty());
}

TEST_F(MainWindow, ErrorsAreLoggedNewestFirstAndShown)
{
    const QString log = w->Options.Dirs.AppDir + "Vistrel.log";
    // Removed first because the number of lines is checked exactly.
    QFile::remove(log);
    w->HandleException("disk gone", "std::runtime_error");
    w->HandleException("second", "std::logic_error");
    // Empty parts are skipped, so the line break at the end does not count as a line.
    const QStringList lines = QString::fromUtf8(TestUtil::readFile(log)).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // The later error stands first. The log adds the error's type to the message, while the status
    // line further down shows the message alone.
    EXPECT_TRUE(lines[0].endsWith("An Error Has Occured! - Message: second - Error String: std::logic_error: second"));
    EXPECT_TRUE(lines[1].contains("disk gone"));
    EXPECT_TRUE(w->StatusText().endsWith("An Error Has Occured! - Message: second"));

    // The log keeps its newest lines and stays bounded.
    for (int i = 0; i < 2100; ++i)
        w->WriteErrorLog(QString("line %1").arg(i));
    const QStringList capped = QString::fromUtf8(TestUtil::readFile(log)).split('\n', Qt::SkipEmptyParts);
    // The two errors and 2100 more lines make 2102, which is over the bound, so old lines must
    // have been dropped. They have to go from the end, as the newest line is at the top.
    EXPECT_LE(capped.size(), 2000);
    EXPECT_TRUE(capped[0].endsWith("line 2099"));
}

TEST_F(MainWindow, FilesOnTheClipboard)
{
    // The names come as one string with a null character after each. They are joined piece by
    // piece because a null inside a plain literal would end the string early. The space in the
    // first name must not split it.
    w->CopyFilesToClipboard(QString("/p/a b.jpg") + QChar(0) + "/p/c.png" + QChar(0));
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->urls(), (QList<QUrl>{QUrl::fromLocalFile("/p/a b.jpg"), QUrl::fromLocalFile("/p/c.png")}));
    // GNOME file managers read this second format: the word copy, then one encoded address per
    // line, with the space as %20 and no line break at the end.
    EXPECT_EQ(m->data("x-special/gnome-copied-files"), QByteArray("copy\nfile:///p/a%20b.jpg\nfile:///p/c.png"));
}

TEST_F(MainWindow, ZeroPadNumber)
{
    // The flag selects a width of two digits, otherwise it is three. Zeros are only added in
    // front, so 123 stays as it is.
    EXPECT_EQ(ZeroPadNumber(7, true), "07");
    EXPECT_EQ(ZeroPadNumber(12, true), "12");
    EXPECT_EQ(ZeroPadNumber(7, false), "007");
    EXPECT_EQ(ZeroPadNumber(42, false), "042");
    EXPECT_EQ(ZeroPadNumber(123, false), "123");
}

TEST_F(MainWindow, SecondStartPathsWaitWhileBusy)
{
    const QString dir = TestUtil::freshDir("second");
    w->SetBusy(true);
    // A path handed over by a second start must neither open in the middle of running work nor get
    // lost. It waits until the window is free and the event queue has run.
    w->sysUniqueOtherInstance({dir});
    EXPECT_EQ(w->TabCount(), 0);
    w->SetBusy(false);
    QCoreApplication::processEvents();
    ASSERT_EQ(w->TabCount(), 1);
    EXPECT_EQ(w->Page(0)->PagePath(), dir);
}

TEST_F(MainWindow, CommandsFollowTheActivePage)
{
    // The update slot is called directly, so the test does not depend on when the timer fires.
    w->tmrUpdateTimer();
    EXPECT_FALSE(w->Action("actFileSave")->isEnabled());
    EXPECT_FALSE(w->Action("actEditCopy")->isEnabled());
    EXPECT_TRUE(w->Action("actGeneratorMosiac")->isEnabled());
    // Without an earlier target the caption falls back to this fixed name.
    EXPECT_EQ(w->Action("actSendToLast")->text(), "Send to &Last [<Untitled>]");
    addFake(PageKind::ImageBrowser, "/s/");
    w->tmrUpdateTimer();
    EXPECT_TRUE(w->Action("actEditCopy")->isEnabled());
    // A folder page allows copying but not cutting, so the two commands must be decided
    // separately.
    EXPECT_FALSE(w->Action("actEditCut")->isEnabled());
    EXPECT_TRUE(w->Action("actSendToBatchResize")->isEnabled());
    w->SetPageCategory("/c/Cats.ivList");
    w->tmrUpdateTimer();
    // The caption uses the file name without folder or extension: "/c/Cats.ivList" becomes Cats.
    EXPECT_EQ(w->Action("actCatAddToLastUsed")->text(), "Add to &Last Used [Cats] Category");
}

TEST_F(MainWindow, NamesShowOnOneLineInTheTabAndTheStatusBar)
{
    // A name with a line break and one with a byte that is not UTF-8 (kept as U+DCE9).
    const QString broken = QStringLiteral("/pics/two\nlines.jpg");
    const QString latin1 = QStringLiteral("/pics/caf") + QChar(0xDCE9) + QStringLiteral(".jpg");
    auto* tabs = w->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    FakePage* p = addFake(PageKind::ImageViewer, broken);
    const int i = tabs->indexOf(p);
    // The line break is shown as the return symbol U+23CE, which keeps the tab on one line.
    EXPECT_EQ(tabs->tabText(i), QString("two\u23CElines.jpg"));
    // A caption set later must go through the same conversion as the first one. U+DCE9 carries the
    // byte E9 in its low part and is shown as \xE9, and the blanks at the end are kept.
    p->SetCaption(QStringLiteral("caf") + QChar(0xDCE9) + QStringLiteral(".jpg          "));
    EXPECT_EQ(tabs->tabText(i), QString("caf\\xE9.jpg          "));

    w->ShowStatus(QStringLiteral("Loaded [two\nlines.jpg]"));
    // Only the end is compared, because the status line puts other text in front of the message.
    EXPECT_TRUE(w->StatusText().endsWith(QString(" - Loaded [two\u23CElines.jpg]"))) << w->StatusText().toStdString();
    w->ShowStatus(QStringLiteral("Loaded [") + latin1 + QStringLiteral("]"));
    EXPECT_TRUE(w->StatusText().endsWith(QString("Loaded [/pics/caf\\xE9.jpg]"))) << w->StatusText().toStdString();
}

// The data folders are made at start; when they cannot be, start-up says so once, naming them,
// and opening the settings afterwards adds no warning of its own.
TEST_F(MainWindow, DataFoldersThatCannotBeMadeAreReportedOnceAtStart)
{
    // An ordinary file stands where the data folder's parent should be, so no folder can be
    // created beneath it.
    const QString blocker = TestUtil::freshDir("nodata") + "/a-file";
    TestUtil::writeFile(blocker, "x");
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", blocker.toUtf8());
    Messages.clear();
    {
        // The inner block destroys this window before the environment variable is put back, so its
        // whole life is spent with the blocked folder.
        TfrmMain second(nullptr, &Prompts);
        second.OpenPath("about://settings");
        QCoreApplication::processEvents();
    }
    qputenv("XDG_DATA_HOME", old);
    const QStringList folderWarnings = Messages.filter("Unable to create the program's data folders");
    ASSERT_EQ(folderWarnings.size(), 1) << Messages.join("\n").toStdString();
    EXPECT_TRUE(folderWarnings[0].contains(blocker + "/Tamrindo/"));
    EXPECT_TRUE(Messages.filter("Collection Repository").isEmpty());
}

namespace {
// Records the status line when the window asks it to let go of its files.
class ClosingPage : public TframePage {
public:
    // The page keeps a reference to the window and a bare pointer to the test's string, so both
    // must still exist when ClosePage runs.
    ClosingPage(TfrmMain& w, QString* status) : TframePage(PageKind::ImageViewer), m_w(w), m_status(status) {}
    void ClosePage() override { *m_status = m_w.StatusText(); }
    TfrmMain& m_w;
    QString* m_status;
};
}

// Clearing the recent lists at close leaves the desktop auto-save switch on for the next start;
// the temporary files go after the pages let go of them, with the status saying so.
TEST_F(MainWindow, ClosingClearsRecentListsButKeepsDesktopAutoSave)
{
    w->show();
    const QString cfg = w->Options.ConfigFile;
    w->Options.PelarOptions.ClearMRUOnExit = true;
    w->Options.PelarOptions.DesktopAutoSave = true;
    w->Options.PelarOptions.OpenTabs = false;
    w->AddToMRU("Desktops", "/d/one.vtDesk", 50);
    w->AddToMRU("MRU", "/d/pic.png", 50);
    const QString temp = GetTempFolder() + "left-over.tmp";
    TestUtil::writeFile(temp, "x");
    QString statusAtPageClose;
    w->AddPage(new ClosingPage(*w, &statusAtPageClose), "/d/pic.png", "pic.png");

    EXPECT_TRUE(w->close());
    // The page saw this text while it was being closed, so the status had been set before the page
    // was told to let go.
    EXPECT_TRUE(statusAtPageClose.endsWith("Removing Temporary Files...")) << statusAtPageClose.toStdString();
    EXPECT_FALSE(QFileInfo::exists(temp));
    TBigIniFile ini(cfg);
    // The list and the AutoSave switch share the Desktops section. Clearing must therefore remove
    // the numbered entries but not the section, unlike History, which is expected to vanish
    // completely.
    EXPECT_TRUE(section(cfg, "Desktops").isEmpty());
    EXPECT_TRUE(section(cfg, "MRU").isEmpty());
    EXPECT_FALSE(ini.SectionExists("History"));
    EXPECT_TRUE(ini.ReadBool("Desktops", "AutoSave", false));

    // The first window is destroyed before the next one reads the config file, as in a real
    // restart.
    w.reset();
    TfrmMain next(nullptr, &Prompts);
    EXPECT_TRUE(next.Options.PelarOptions.DesktopAutoSave);
    EXPECT_TRUE(next.Action("actSettingsDesktopAutoSave")->isChecked());
    // The options are switched off and saved again, otherwise they would stay in the config file
    // for windows created later.
    next.Options.PelarOptions.ClearMRUOnExit = false;
    next.Options.PelarOptions.DesktopAutoSave = false;
    next.SaveSettings();
}

// Commands whose keys and captions are fixed: each key belongs to that command alone.
TEST_F(MainWindow, CommandKeysAndCaptions)
{
    const struct {
        const char *name, *caption, *key;
    } rows[] = {{"actDesktopOpenLast", "Open <Untitled>", "Shift+Alt+O"},
                {"actDesktopSaveLast", "Save <Untitled>", "Shift+Alt+S"},
                {"actGeneratorQRCode", "&QRCode Generator", "Ctrl+Shift+Q"},
                {"actGeneratorSphere", "&Sphere Generator", "Ctrl+Alt+P"}};
    for (const auto& r : rows) {
        QAction* a = w->Action(r.name);
        // Stops here if the name is unknown, since the lines below use the pointer.
        ASSERT_NE(a, nullptr) << r.name;
        EXPECT_EQ(a->text(), r.caption) << r.name;
        EXPECT_EQ(a->shortcut(), QKeySequence(r.key)) << r.name;
        // Compares the key with those of all other actions in the window. Each clash is reported
        // without ending the loop, so one run shows them all.
        for (QAction* other : w->findChildren<QAction*>())
            if (other != a && other->shortcut() == a->shortcut())
                ADD_FAILURE() << r.key << " is held by " << other->objectName().toStdString();
    }
}
