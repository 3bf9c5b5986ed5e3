// The send-to, category and wallpaper commands, driven from a page that offers a selection.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QThread>
#include <atomic>

#include "DialogDriver.h"
#include "ShellFixture.h"
#include "foundation/uDataStores.h"
#include "foundation/uSettings.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uListFiles.h"
#include "foundation/uProcessRunner.h"
#include "foundation/uWaitUntil.h"
#include "uPageKinds.h"
#include "uSendToCommands.h"

namespace {
// A page whose file name, selection and current item are plain fields. Tests set them directly,
// and the commands read them back through the three overrides.
class SelectionPage : public TframePage {
public:
    explicit SelectionPage(int kind) : TframePage(kind) {}
    QString GetFileName() const override { return FileName; }
    QStringList GetSelectedFiles() const override { return Selection; }
    QString GetCurrentItem() const override { return Item; }
    QString FileName;
    QStringList Selection;
    QString Item;
};

// Notes program runs instead of starting them. A call is kept as one list, the program followed by
// its arguments, so a path split at a blank would show up as extra elements.
class RecordingRunner : public IProcessRunner {
public:
    QString FindProgram(const QString&) override { return {}; }
    TProcessResult Run(const QString& program, const QStringList& arguments, int) override
    {
        Calls << (QStringList{program} + arguments);
        TProcessResult r;
        // The run is reported as started and ended, which leaves ExitCode as the one thing that
        // separates success from failure.
        r.started = true;
        r.finished = true;
        r.exitCode = ExitCode;
        return r;
    }
    bool StartDetached(const QString&, const QStringList&) override { return false; }
    QList<QStringList> Calls;
    int ExitCode = 0;
};

// Uses EXPECT because a fatal assertion needs a function returning void; if saving fails, the test
// is marked failed but continues with a path that may not exist.
QString writeImage(const QString& path, QColor colour = Qt::red, QSize size = {8, 6})
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(colour);
    EXPECT_TRUE(SaveImageFile(path, img).ok()) << path.toStdString();
    return path;
}

// Entries compare as full paths even where the file stores relative ones: "../a.png" in
// lists/mine.ivList comes back equal to the path of a.png. The load result is ignored, so an empty
// return does not prove that the file exists.
QStringList loadList(const QString& file)
{
    QStringList l;
    LoadListFile(file, l);
    return l;
}

// Drives the send-to commands of a main window whose active tab is a SelectionPage. Tests set the
// page's fields, replace a hook of the command object where a dialog or the desktop would take
// part, call run(), and then compare files, status text, Messages and Questions.
class SendTo : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        cmds = w->findChild<TSendToCommands*>();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use cmds
        // without a check of their own.
        ASSERT_NE(cmds, nullptr);
        dir = TestUtil::freshDir(QStringLiteral("sendto"));
        page = new SelectionPage(PageKind::ImageBrowser);
        page->FileName = dir + QStringLiteral("/");
        w->AddPage(page, page->FileName, QStringLiteral("sendto"));
        // Keeps the tests away from the real desktop. The call is recorded before the result is
        // chosen, so a refused wallpaper also leaves an entry in Wallpapers.
        cmds->ApplyWallpaper = [this](const QString& f, int style) {
            Wallpapers << qMakePair(f, style);
            TDesktopApplyResult r;
            r.status = WallpaperApplies ? DesktopApplyStatus::Applied : DesktopApplyStatus::Failed;
            r.message = QStringLiteral("tool refused");
            return r;
        };
    }
    void TearDown() override
    {
        // A test's runner lives on its stack and is gone by now, so the global pointer has to be
        // cleared before the rest of the teardown runs.
        SetProcessRunner(nullptr);
        ShellTest::TearDown();
    }
    // Runs a command as the user would: after the enabling pass that follows page changes.
    // Work the command leaves running (copies, conversions) is waited for.
    void run(const char* action)
    {
        // The pass must come before the check: the enabled state follows the page's fields, and a
        // disabled QAction ignores trigger().
        w->tmrUpdateTimer();
        QAction* a = w->Action(QString::fromLatin1(action));
        // A failed ASSERT leaves this helper but not the calling test, which goes on to its own
        // checks.
        ASSERT_TRUE(a->isEnabled()) << action;
        a->trigger();
        ASSERT_TRUE(WaitUntil([this] { return !w->Busy(); }, 10000)) << action;
    }
    QString status() const { return w->StatusText(); }

    TSendToCommands* cmds = nullptr;
    SelectionPage* page = nullptr;
    QString dir;
    QList<QPair<QString, int>> Wallpapers;
    bool WallpaperApplies = true;
};
}  // namespace

TEST_F(SendTo, ImageListAppendsNewEntriesRecordsLastListAndLeavesAFullListUntouched)
{
    const QString a = writeImage(dir + "/a.png"), b = writeImage(dir + "/b.png"), c = writeImage(dir + "/c.png");
    const QString gone = writeImage(dir + "/gone.png");
    QDir().mkpath(dir + "/lists");
    const QString list = dir + "/lists/mine.ivList";
    ASSERT_TRUE(SaveListFile(list, {a, gone}).Ok());
    // Deleted after the list was saved, so the command meets an entry whose file has vanished. Of
    // the three selected files one is already listed, hence "Added [2]" below.
    QFile::remove(gone);
    Prompts.OpenFileAnswer = [&](const QString& title, const QString& filter, const QString&) {
        EXPECT_EQ(title, "Send to IVList...");
        EXPECT_EQ(filter, "IVList Files|*.ivList");
        return list;
    };
    page->Selection = {a, b, c};
    run("actSendToIVList");

    EXPECT_EQ(loadList(list), (QStringList{a, b, c}));  // the missing entry is dropped on saving
    // Compares the raw bytes because the format matters here: entries are relative to the list's
    // own folder, hence the "../", and lines end in CR LF.
    EXPECT_EQ(TestUtil::readFile(list), QByteArray("../a.png\r\n../b.png\r\n../c.png\r\n"));
    EXPECT_EQ(w->Settings.LastIVList, list);
    EXPECT_EQ(w->Options.Dirs.LastIVListDir, dir + "/lists/");
    EXPECT_TRUE(status().endsWith("Added [2] to [mine.ivList]")) << status().toStdString();
    EXPECT_TRUE(iniList("History").contains(list));
    EXPECT_EQ(w->Action("actSendToLast")->text(), "Send to &Last [mine.ivList]");

    // Everything listed already: nothing is written.
    const QByteArray before = TestUtil::readFile(list);
    run("actSendToLast");
    EXPECT_TRUE(status().endsWith("Nothing Added to List [mine.ivList]")) << status().toStdString();
    EXPECT_EQ(TestUtil::readFile(list), before);

    // A last list that was deleted is not recreated.
    QFile::remove(list);
    run("actSendToLast");
    EXPECT_FALSE(QFileInfo::exists(list));
}

TEST_F(SendTo, ImageListRefusesAFileThatIsNotAList)
{
    const QString a = writeImage(dir + "/a.png");
    // A comic archive and a picture typed into the file box: neither is rewritten as a list.
    const QString cbz = TestUtil::writeFile(dir + "/book.cbz", QByteArray("PK\x03\x04\x14\0\0\0binary\nbytes\0\n", 22));
    for (const QString& target : {cbz, a}) {
        SCOPED_TRACE(target.toStdString());
        const QByteArray before = TestUtil::readFile(target);
        Prompts.OpenFileAnswer = [&](const QString&, const QString&, const QString&) { return target; };
        page->Selection = {a};
        run("actSendToIVList");
        EXPECT_EQ(TestUtil::readFile(target), before);
        EXPECT_TRUE(status().contains("Not an image list [" + QFileInfo(target).fileName() + "]")) << status().toStdString();
        // Whatever the refusal left as the last list, this shorter way must not write into the
        // refused file either.
        run("actSendToLast");
        EXPECT_EQ(TestUtil::readFile(target), before);
    }
}

TEST_F(SendTo, FolderCopyKeepsTimesNeverOverwritesOnNoAndSkipsTheSameFile)
{
    const QString src = dir + "/src", dst = dir + "/dst";
    QDir().mkpath(src);
    QDir().mkpath(dst);
    const QString a = TestUtil::writeFile(src + "/a.jpg", "AAAA");
    const QString b = TestUtil::writeFile(src + "/b.jpg", "new b");
    // A date far in the past cannot be mistaken for the time of the copy, so finding it on the
    // target shows that the time was carried over.
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6));
    {
        QFile f(a);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    TestUtil::writeFile(dst + "/b.jpg", "old b");
    page->Selection = {a, b};

    struct Case {
        int answer;  // 0: the question was closed without an answer
        QByteArray expectB;
        const char* summary;
    };
    // The order matters: the Yes case comes last because it turns the target into "new b", and the
    // other two need the old contents. Without a skipped file the summary drops that line, while a
    // zero in the failed line stays.
    for (const Case& c : {Case{7, "old b", "[1] - Worked\n[0] - Failed\n[1] - Skipped\n[2] - Files Total."},
                          Case{0, "old b", "[1] - Worked\n[0] - Failed\n[1] - Skipped\n[2] - Files Total."},
                          Case{6, "new b", "[2] - Worked\n[0] - Failed\n[2] - Files Total."}}) {
        SCOPED_TRACE(c.answer);
        // Without this the second round would find a.jpg from the first one and skip it, and the
        // counts would no longer be one worked and one skipped.
        QFile::remove(dst + "/a.jpg");
        Messages.clear();
        AskAnswer = c.answer;
        Prompts.FolderAnswer = [&](const QString& title, const QString&) {
            EXPECT_EQ(title, "Send to Folder (Copy)...");
            return dst;
        };
        run("actSendToFolderCopy");
        EXPECT_EQ(Questions.last(), "Overwrite Existing Files?");
        EXPECT_EQ(TestUtil::readFile(dst + "/a.jpg"), QByteArray("AAAA"));
        EXPECT_EQ(QFileInfo(dst + "/a.jpg").lastModified(), old);
        EXPECT_EQ(TestUtil::readFile(dst + "/b.jpg"), c.expectB);
        ASSERT_EQ(Messages.size(), 1);
        EXPECT_EQ(Messages.last(), QString("Send to Folder (Copy)|") + c.summary);
        EXPECT_EQ(w->Options.Dirs.LastDocumentDir, dst + "/");
    }

    // Copying into the sources' own folder, even with Yes, touches no source.
    Messages.clear();
    AskAnswer = 6;
    // Source and target are now the same files. Opening such a target for writing would empty the
    // source before it was read, so both must be counted as skipped even though overwriting was
    // allowed.
    Prompts.FolderAnswer = [&](const QString&, const QString&) { return src; };
    run("actSendToFolderCopy");
    EXPECT_EQ(TestUtil::readFile(a), QByteArray("AAAA"));
    EXPECT_EQ(TestUtil::readFile(b), QByteArray("new b"));
    EXPECT_EQ(Messages.last(), "Send to Folder (Copy)|[0] - Worked\n[0] - Failed\n[2] - Skipped\n[2] - Files Total.");

    // Cancelled folder dialog: no question, nothing copied.
    const int asked = Questions.size();
    Prompts.FolderAnswer = [](const QString&, const QString&) { return QString(); };
    run("actSendToFolderCopy");
    EXPECT_EQ(Questions.size(), asked);
}

TEST_F(SendTo, FolderCopyRunsOffTheWindowAndStopsAfterTheFileInHand)
{
    const QString dst = dir + "/dst";
    QDir().mkpath(dst);
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files << TestUtil::writeFile(dir + QStringLiteral("/f%1.jpg").arg(i), "x");
    page->Selection = files;
    Prompts.FolderAnswer = [&](const QString&, const QString&) { return dst; };
    AskAnswer = 7;
    // The copy is held inside its second file until the test lets it go.
    std::atomic_bool release{false}, inSecond{false};
    std::atomic_int asked{0};
    QStringList copied;  // written by the worker, read once it has ended
    // Stands in for the real copying but keeps to the same calls: Progress is asked before a file
    // is begun and may answer false to stop, and Finished reports the file afterwards.
    cmds->CopyFiles = [&](const QStringList& list, const QString& folder, const FileOpOptions& o) {
        FileOpResult r;
        for (int i = 0; i < list.size(); ++i) {
            ++asked;
            if (!o.Progress(i, list[i])) {
                r.Stopped = true;
                break;
            }
            if (i == 1) {
                inSecond = true;
                // The wait is bounded to 500 rounds of 10 ms, about 5 seconds, so a test that goes
                // wrong cannot hold the worker for good.
                for (int wait = 0; wait < 500 && !release; ++wait)
                    QThread::msleep(10);
            }
            copied << list[i];
            o.Finished({list[i], folder + "/" + QFileInfo(list[i]).fileName(), FileOpStatus::Done, {}});
        }
        return r;
    };
    w->tmrUpdateTimer();
    w->Action("actSendToFolderCopy")->trigger();
    EXPECT_TRUE(w->Busy()) << "the command returns while the copy runs";
    EXPECT_TRUE(Messages.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return inSecond.load(); }, 5000));
    // The window runs meanwhile: the reports of the first file and the start of the second arrive.
    ASSERT_TRUE(WaitUntil([&] { return status().contains("Copying [" + files[1] + "]"); }, 5000))
        << status().toStdString();
    EXPECT_TRUE(status().endsWith(" - (5/1/0)")) << status().toStdString();
    // The earlier 7 was meant for the overwrite question; from here on the answer is for the
    // question the closing window asks.
    AskAnswer = 6;
    w->close();  // closing the busy window is its Stop
    EXPECT_EQ(Questions.last(), "Application is busy, actually close?");
    // Let go after close(), not before: the stop request must be in place when the second file
    // ends, or a third one could be started.
    release = true;
    ASSERT_TRUE(WaitUntil([&] { return !w->Busy(); }, 5000));
    EXPECT_EQ(copied, files.mid(0, 2)) << "the file in hand is finished, no further one started";
    // Progress was asked three times for two copied files: it agreed to the first and second, and
    // its refusal of the third ended the loop.
    EXPECT_EQ(asked.load(), 3);
    EXPECT_TRUE(Messages.isEmpty()) << "no box while the window closes";
    EXPECT_EQ(w->ProgressValue(), 0);
}

TEST_F(SendTo, CategoriesAreCreatedExtendedAndRememberedAndBadNamesRefused)
{
    const QString a = writeImage(dir + "/a.png"), b = writeImage(dir + "/b.png");
    TestUtil::writeFile(w->Options.CategoryFile, "Landscapes\r\nPeople\r\n");
    const QString cat = w->Options.Dirs.CategoriesDir + "Landscapes.ivList";
    QFile::remove(cat);
    QList<TCategoryPick> picks;
    QStringList answer{"Landscapes"};
    // Replaces the dialog and notes what it was offered. The variable answer is captured by
    // reference, so changing it later in the test changes what the next command gets back.
    cmds->PickCategories = [&](const TCategoryPick& p) {
        picks << p;
        return std::optional<TCategoryDialogResult>(TCategoryDialogResult{answer, answer, p.Files});
    };

    // The same file is selected twice; the dialog must be offered it once, and the category must
    // list it once.
    page->Selection = {a, a};
    run("actCatAddSelected");
    ASSERT_EQ(picks.size(), 1);
    EXPECT_EQ(picks[0].Title, "Add File(s) to Category");
    EXPECT_EQ(picks[0].Files, QStringList{a});
    EXPECT_EQ(picks[0].Names, (QStringList{"Landscapes", "People"}));
    EXPECT_EQ(loadList(cat), QStringList{a});

    // No selection: the current item; the checked names of last time are offered again.
    page->Selection.clear();
    page->Item = b;
    run("actCatAddSelected");
    EXPECT_EQ(picks[1].Checked, QStringList{"Landscapes"});
    EXPECT_EQ(loadList(cat), (QStringList{a, b}));
    // The number in front is the count of files added, and the one after the name is what that
    // category took: b is new, so both are 1.
    EXPECT_TRUE(status().endsWith("[1] - Added to [Landscapes[1]] - Categories.")) << status().toStdString();

    // Names that would leave the categories folder are refused.
    answer = {"../escape", "sub/inner", "back\\slash"};
    // Three ways to leave the folder: a parent step, a subfolder, and a backslash, which is an
    // ordinary character in file names on some platforms but a separator on others.
    page->Selection = {a};
    run("actCatAddMulti");
    EXPECT_FALSE(QFileInfo::exists(w->Options.Dirs.AppDir + "escape.ivList"));
    EXPECT_FALSE(QFileInfo::exists(w->Options.Dirs.CategoriesDir + "sub"));
    EXPECT_TRUE(status().contains("cannot hold")) << status().toStdString();

    // A cancelled picker changes nothing.
    const QByteArray before = TestUtil::readFile(cat);
    // An empty optional is how the picker reports that it was cancelled, as opposed to a result
    // with no names in it.
    cmds->PickCategories = [](const TCategoryPick&) { return std::optional<TCategoryDialogResult>(); };
    page->Selection = {writeImage(dir + "/c.png")};
    run("actCatAddSelected");
    EXPECT_EQ(TestUtil::readFile(cat), before);
}

// Through the real dialog: the files the user adds, edits and removes there are the ones
// filed into (or taken out of) the checked category, and the category file is replaced
// whole or not at all.
TEST_F(SendTo, CategoryDialogEditsDecideTheFilesFiled)
{
    const QString a = writeImage(dir + "/a.png"), b = writeImage(dir + "/b.png"), c = writeImage(dir + "/c.png"),
                  d = writeImage(dir + "/d.png");
    TestUtil::writeFile(w->Options.CategoryFile, "Landscapes\r\nPeople\r\n");
    const QString cat = w->Options.Dirs.CategoriesDir + "Landscapes.ivList";
    // The category starts with an existing but empty file, so whatever is listed afterwards came
    // from the dialog.
    ASSERT_TRUE(SaveListFile(cat, {}).Ok());
    auto checkLandscapes = [](TfrmDLGAddToCategory* dlg) {
        const auto rows = dlg->lvCats->findItems("Landscapes", Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1);
        rows[0]->setCheckState(Qt::Checked);
    };
    page->Selection = {a, b};
    // The steps are set up before the command runs: a modal dialog holds run() in its own event
    // loop, so nothing placed after that call could reach the open dialog.
    WhenModal<TfrmDLGAddToCategory>([&](TfrmDLGAddToCategory* dlg) {
        checkLandscapes(dlg);
        dlg->Ask = [](const QString&) { return int(QMessageBox::Yes); };
        // Answers for the file picker are queued ahead of the action that uses them. The file list
        // goes from a, b to a, b, c; then b is changed into d and a is removed, which leaves c and
        // d.
        Prompts.PickerAnswers << QStringList{c};
        dlg->actFileAddExecute();
        dlg->lvFiles->findItems(b, Qt::MatchExactly).value(0)->setSelected(true);
        dlg->lvFiles->setCurrentItem(dlg->lvFiles->findItems(b, Qt::MatchExactly).value(0));
        Prompts.PickerAnswers << QStringList{d};
        dlg->actFileEditExecute();
        // The row edited above may still be selected; clearing first makes sure that a alone is
        // deleted.
        dlg->lvFiles->clearSelection();
        dlg->lvFiles->findItems(a, Qt::MatchExactly).value(0)->setSelected(true);
        dlg->actFileDeleteExecute();
        dlg->accept();
    });
    run("actCatAddSelected");
    EXPECT_EQ(loadList(cat), (QStringList{c, d}));
    EXPECT_EQ(w->Options.Dirs.LastDocumentDir, dir + "/") << "the folder of the added file";
    EXPECT_TRUE(status().endsWith("[2] - Added to [Landscapes[2]] - Categories.")) << status().toStdString();

    // Deleting: a file added in the dialog is taken out along with the selection.
    page->Selection = {c};
    WhenModal<TfrmDLGAddToCategory>([&](TfrmDLGAddToCategory* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Delete File(s) from Categories");
        checkLandscapes(dlg);
        // The selection brings c and the dialog adds d. Both were filed in the first part, so
        // removing both leaves the category empty.
        Prompts.PickerAnswers << QStringList{d};
        dlg->actFileAddExecute();
        dlg->accept();
    });
    run("actCatDeleteFromMulti");
    EXPECT_TRUE(loadList(cat).isEmpty());
    EXPECT_TRUE(status().endsWith("[2] - Deleted From [Landscapes,Landscapes] - Categories.")) << status().toStdString();

    // On a full disk the category keeps its old contents and the failure is shown.
    TestUtil::SmallDisk disk;
    // Kept as the last part because a skip ends the test here; the checks above have run by then
    // on machines without such a disk.
    if (!disk.ok())
        GTEST_SKIP() << "no small filesystem to fill";
    TProgramDataPaths paths = ProgramDataPaths();
    // Moves just the categories folder to the small disk. The remaining paths, such as the file
    // with the category names, stay where they are, so the dialog still offers Landscapes.
    paths.CategoriesDir = disk.path() + "/";
    SetProgramDataPaths(paths);
    const QString full = disk.path() + "/Landscapes.ivList";
    // Written before the disk is filled, since there is no room for it afterwards.
    TestUtil::writeFile(full, "a.png\r\n");
    disk.leaveFree(0);
    page->Selection = {a};
    WhenModal<TfrmDLGAddToCategory>([&](TfrmDLGAddToCategory* dlg) {
        checkLandscapes(dlg);
        Prompts.PickerAnswers << QStringList{b, c, d};
        dlg->actFileAddExecute();
        dlg->accept();
    });
    run("actCatAddSelected");
    // The paths are shared by the whole program, so they are put back before the checks. A failed
    // assertion inside run() returns here and does not skip this.
    ResetProgramDataPaths();
    // A writer that emptied the file first and then ran out of room would leave it short; the old
    // line must still be there in full.
    EXPECT_EQ(TestUtil::readFile(full), QByteArray("a.png\r\n"));
    EXPECT_TRUE(status().contains("Unable to write")) << status().toStdString();
}

// Adding the current image: the file row may be changed in the dialog; each checked category
// is reported with what it took.
TEST_F(SendTo, AddCurrentImageFilesTheFileOfTheFileRow)
{
    const QString a = writeImage(dir + "/a.png"), b = writeImage(dir + "/b.png");
    TestUtil::writeFile(w->Options.CategoryFile, "Landscapes\r\nPeople\r\n");
    const QString land = w->Options.Dirs.CategoriesDir + "Landscapes.ivList";
    const QString people = w->Options.Dirs.CategoriesDir + "People.ivList";
    // The two categories start out different, Landscapes empty and People already holding b, so
    // one command produces both outcomes.
    ASSERT_TRUE(SaveListFile(land, {}).Ok());
    ASSERT_TRUE(SaveListFile(people, {b}).Ok());
    page->Item = a;
    WhenModal<TfrmDLGAddToCategory>([&](TfrmDLGAddToCategory* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Add File to Category");
        EXPECT_TRUE(dlg->pnlFiles->isHidden());
        EXPECT_EQ(dlg->Files(), QStringList{a});
        // The row starts with a, the current item, and browsing replaces it by b. The lists must
        // therefore receive b, and a must appear in neither.
        Prompts.PickerAnswers << QStringList{b};
        dlg->btnBrowseClick();
        dlg->actSelectAllExecute();
        dlg->accept();
    });
    run("actCatAdd");
    EXPECT_EQ(loadList(land), QStringList{b});
    EXPECT_EQ(loadList(people), QStringList{b});
    // Landscapes took the file and shows 1; People had it already and shows 0, but is still named.
    EXPECT_TRUE(status().endsWith("[b.png] - Added to [Landscapes[1],People[0]] - Categories.")) << status().toStdString();
}

// Adding to the last categories asks for them only while none is remembered.
TEST_F(SendTo, AddToLastCategoriesAsksOnlyWhileNoneIsRemembered)
{
    const QString a = writeImage(dir + "/a.png"), b = writeImage(dir + "/b.png");
    TestUtil::writeFile(w->Options.CategoryFile, "Landscapes\r\nPeople\r\n");
    const QString cat = w->Options.Dirs.CategoriesDir + "People.ivList";
    ASSERT_TRUE(SaveListFile(cat, {}).Ok());
    // A remembered name that is no category any more counts as nothing remembered.
    TSettingsFile(w->Options.ConfigFile).Ini().WriteNumberedList("Dialogs_AddToLastMultiCategory", {"Gone"});
    QList<TCategoryPick> picks;
    cmds->PickCategories = [&](const TCategoryPick& p) {
        picks << p;
        // Both name lists of the result are set to People, and the offered files are handed back
        // unchanged.
        return std::optional<TCategoryDialogResult>(TCategoryDialogResult{{"People"}, {"People"}, p.Files});
    };
    page->Selection = {a};
    run("actCatAddToLastMulti");
    ASSERT_EQ(picks.size(), 1);
    EXPECT_EQ(picks[0].Title, "Add File(s) to Last Category");
    EXPECT_EQ(picks[0].Mode, CategoryDialogMode::AddToLast);
    EXPECT_EQ(loadList(cat), QStringList{a});

    page->Selection = {b};
    run("actCatAddToLastMulti");
    // The count of dialogs stays at one, which shows that the second command took the category
    // from memory.
    EXPECT_EQ(picks.size(), 1) << "remembered now: added at once";
    EXPECT_EQ(loadList(cat), (QStringList{a, b}));
}

TEST_F(SendTo, AddToLastUsedCategoryExtendsItAndWarnsWhenItsFileIsGone)
{
    const QString a = writeImage(dir + "/a.png"), b = writeImage(dir + "/b.png");
    const QString cat = w->Options.Dirs.CategoriesDir + "Trips.ivList";
    ASSERT_TRUE(SaveListFile(cat, {a}).Ok());
    page->Selection = {a, b};
    // The command is disabled while the tab has no category; run directly it says so.
    cmds->actCatAddToLastUsedExecute();
    EXPECT_TRUE(status().endsWith("No Category to Add To!"));

    // With a category on the page the command becomes enabled, which run() insists on. The file a
    // is listed already, so the status below reports one added file out of two.
    page->LastCategory = "Trips";
    run("actCatAddToLastUsed");
    EXPECT_EQ(loadList(cat), (QStringList{a, b}));
    EXPECT_TRUE(status().endsWith("Added [1] to (Trips)")) << status().toStdString();
    EXPECT_EQ(iniList("RecentCats").value(0), "Trips");

    // The category is still remembered, so the command stays enabled and has to notice the missing
    // file itself, without making a new one.
    QFile::remove(cat);
    run("actCatAddToLastUsed");
    EXPECT_FALSE(QFileInfo::exists(cat));
    ASSERT_FALSE(Messages.isEmpty());
    EXPECT_EQ(Messages.last(), "Vistrel|[" + cat + "] - File Missing For This Category!");
}

TEST_F(SendTo, FavouritesGoToTheListTheChangerReads)
{
    const QString img = writeImage(dir + "/fav one.png");
    const QString fav = w->Options.PelarOptions.FavouritesFile;
    EXPECT_EQ(fav, GetShellFolder("AppData") + "Tamrindo/Fav.ivList");
    // Removed first, so the first command has to create the list and the second one meets an entry
    // it wrote itself.
    QFile::remove(fav);

    page->Item = img;
    run("actWallpaperAddToMuraFin");
    EXPECT_EQ(loadList(fav), QStringList{img});
    EXPECT_TRUE(status().endsWith("fav one.png - Added to Murafin Favorites List"));
    run("actWallpaperAddToMuraFin");
    EXPECT_EQ(loadList(fav), QStringList{img});
    EXPECT_TRUE(status().endsWith("(Already Exists)"));

    // Not an image: a warning and the list is left as it was.
    const QByteArray before = TestUtil::readFile(fav);
    page->Item = TestUtil::writeFile(dir + "/notes.txt", "x");
    run("actWallpaperAddToMuraFin");
    EXPECT_EQ(Messages.last(), "Vistrel|[notes.txt] is not an image file!");
    EXPECT_EQ(TestUtil::readFile(fav), before);

    // The open-favourites command finds the same file.
    Messages.clear();
    run("actToolsOpenMFav");
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(SendTo, WallpaperCommandsPassTheirStyleAndConvertListedFormats)
{
    const QString jpg = writeImage(dir + "/photo.jpg");
    page->Item = jpg;
    // The numbers are the styles expected to arrive at the wallpaper hook unchanged, together with
    // the path of the picture; a JPEG is passed on as it is, without conversion.
    const std::pair<const char*, int> actions[] = {{"actWallpaperCenter", 0}, {"actWallpaperTiled", 1},
                                                   {"actWallpaperStretched", 2}, {"actWallpaperBestFit", 6},
                                                   {"actWallpaperFill", 10}};
    for (const auto& [name, style] : actions) {
        Wallpapers.clear();
        run(name);
        ASSERT_EQ(Wallpapers.size(), 1) << name;
        EXPECT_EQ(Wallpapers[0], qMakePair(jpg, style)) << name;
    }
    EXPECT_TRUE(status().endsWith("[photo.jpg] - Set as Wallpaper."));

    // WebP is in the conversion list: a PNG of the same name in the wallpaper folder is set.
    const QString webp = writeImage(dir + "/leaf.webp", Qt::green, {10, 7});
    const QString png = w->Options.Dirs.WallpaperDir + "leaf.png";
    // A PNG left over from an earlier run would satisfy the checks below without any conversion
    // having taken place.
    QFile::remove(png);
    page->Item = webp;
    Wallpapers.clear();
    run("actWallpaperBestFit");
    ASSERT_EQ(Wallpapers.size(), 1);
    EXPECT_EQ(Wallpapers[0], qMakePair(png, 6));
    // Naming the format makes Qt read the file as PNG whatever its extension suggests. A WebP
    // merely copied under the new name would fail to load and give an empty size instead of 10 by
    // 7.
    const QImage converted(png, "PNG");
    EXPECT_EQ(converted.size(), QSize(10, 7));

    // A file that cannot be converted is reported, and an earlier conversion is not set.
    TestUtil::writeFile(webp, "RIFF broken");
    Wallpapers.clear();
    run("actWallpaperFill");
    EXPECT_TRUE(Wallpapers.isEmpty());
    EXPECT_TRUE(status().endsWith("[leaf.png] - Not Set as Wallpaper! - Unable to Convert File!")) << status().toStdString();

    // The desktop refusing is not shown as success.
    WallpaperApplies = false;
    page->Item = jpg;
    run("actWallpaperCenter");
    EXPECT_FALSE(status().endsWith("Set as Wallpaper.")) << status().toStdString();
    EXPECT_TRUE(status().contains("tool refused"));

    // The refused attempt above was recorded too, so the list is emptied before checking that the
    // next two files reach no wallpaper call.
    Wallpapers.clear();
    page->Item = TestUtil::writeFile(dir + "/readme.txt", "x");
    run("actWallpaperCenter");
    EXPECT_TRUE(status().endsWith("[readme.txt] - Not Set as Wallpaper! - Not an Image File!"));
    page->Item = TestUtil::writeFile(dir + "/noext", "x");
    run("actWallpaperCenter");
    EXPECT_TRUE(status().endsWith("[noext] - Not Set as Wallpaper! - File Doesn't Exist!"));
    EXPECT_TRUE(Wallpapers.isEmpty());
}

TEST_F(SendTo, ClearCacheKeepsTheCurrentWallpaperAndAClosedQuestionDeletesNothing)
{
    const QString cache = w->Options.Dirs.WallpaperDir;
    // The folder is emptied first because the question and the status count whatever is in it; the
    // three files written next must be the whole content.
    for (const QString& f : QDir(cache).entryList(QDir::Files))
        QFile::remove(cache + f);
    const QString keep = TestUtil::writeFile(cache + "shown.png", "1");
    TestUtil::writeFile(cache + "old1.png", "2");
    TestUtil::writeFile(cache + "old2.jpg", "3");
    // The path is spelled with an extra "./", so a plain text comparison with the cached file
    // would miss it and the wallpaper in use would be deleted.
    cmds->CurrentWallpaper = [&] { return cache + "./shown.png"; };

    AskAnswer = 0;
    run("actWallpaperClearCache");
    EXPECT_EQ(QDir(cache).entryList(QDir::Files).size(), 3);

    AskAnswer = 6;
    run("actWallpaperClearCache");
    // The question counts the three files present, including the one that will be kept; the status
    // then gives two deleted out of three.
    EXPECT_EQ(Questions.last(),
              "This will delete [3] files from the cache, this is shared with Murafin.\nIs it okay to continue?");
    EXPECT_EQ(QDir(cache).entryList(QDir::Files), QStringList{"shown.png"});
    EXPECT_TRUE(QFileInfo::exists(keep));
    EXPECT_TRUE(status().endsWith("Wallpaper Cache Cleared - [2] Files Deleted Of [3] Files Total."));

    // Clearing the wallpaper is asked first; No leaves it.
    Wallpapers.clear();
    AskAnswer = 7;
    run("actWallpaperClear");
    EXPECT_TRUE(Wallpapers.isEmpty());
    AskAnswer = 6;
    run("actWallpaperClear");
    ASSERT_EQ(Wallpapers.size(), 1);
    // Clearing goes through the same hook as setting, with an empty path and style 10.
    EXPECT_EQ(Wallpapers[0], qMakePair(QString(), 10));
}

TEST_F(SendTo, ExternalEditorsGetThePathAsOneArgument)
{
    RecordingRunner runner;
    SetProcessRunner(&runner);
    const QString editor = TestUtil::writeFile(dir + "/bin/editor", "#!/bin/sh\n");
    const QString hex = TestUtil::writeFile(dir + "/bin/hexed", "#!/bin/sh\n");
    w->Options.PelarOptions.ExternalEXEImage = editor;
    w->Options.PelarOptions.ExternalEXEHex = hex;
    // The name holds blanks, a semicolon, quotes and a command substitution. Passed through a
    // shell it would be split or carried out; as a single argument it must arrive unchanged.
    const QString img = writeImage(dir + "/a b; $(touch x) 'q'.png");
    page->Item = img;

    run("actSendToExternalImageEditor");
    ASSERT_EQ(runner.Calls.size(), 1);
    EXPECT_EQ(runner.Calls[0], (QStringList{editor, img}));
    EXPECT_TRUE(status().endsWith("Sent [a b; $(touch x) 'q'.png] to [editor]")) << status().toStdString();

    // The run still counts as started and ended, so the command has to look at the exit code to
    // notice the failure.
    runner.ExitCode = 3;
    run("actSendToExternalImageEditor");
    EXPECT_TRUE(status().endsWith("Failed to Send to External Editor"));

    // The hex editor takes any file, and the page's own file when no item is current.
    runner.ExitCode = 0;
    runner.Calls.clear();
    const QString doc = TestUtil::writeFile(dir + "/doc.bin", "x");
    // With no current item and no selection the page's own file name is what remains to be sent.
    page->Item.clear();
    page->FileName = doc;
    run("actSendToExternalHexEditor");
    ASSERT_EQ(runner.Calls.size(), 1);
    EXPECT_EQ(runner.Calls[0], (QStringList{hex, doc}));

    // The image editor refuses what is not an image; a missing editor starts nothing.
    runner.Calls.clear();
    page->Item = doc;
    run("actSendToExternalImageEditor");
    page->Item = img;
    w->Options.PelarOptions.ExternalEXEImage = dir + "/bin/missing";
    // Called directly because run() fails on a disabled command, and whether the command is
    // enabled with a missing editor is not the point here. The recorder must stay empty after this
    // and the refused file above.
    cmds->actSendToExternalImageEditorExecute();
    EXPECT_TRUE(runner.Calls.isEmpty());
}

TEST_F(SendTo, NewSlideShowFromAnUntitledPageHoldsTheSelection)
{
    const QString a = writeImage(dir + "/a.png"), b = writeImage(dir + "/b.png");
    const QString show = dir + "/made.vtSlideShow";
    TestUtil::writeFile(show, "[Options]\r\nInterval=9\r\n");
    // An empty file name makes the page untitled, so there is no name from which one for the slide
    // show could be proposed.
    page->FileName.clear();
    page->Selection = {a, b};
    // Starts with a value no dialog would propose, so a save dialog that was not opened cannot
    // pass for one that proposed an empty name.
    QString proposed = "unset";
    Prompts.SaveFileAnswer = [&](const QString&, const QString&, const QString& start) {
        proposed = start;
        return show;
    };
    // Read before the command runs, because saving may change the last document folder.
    const QString startFolder = EnsureTrailingBackslash(w->Options.Dirs.LastDocumentDir);
    run("actSendToSlideShow");
    EXPECT_EQ(proposed, startFolder);  // the folder only, no file name proposed
    TBigIniFile ini(show);
    EXPECT_FALSE(ini.SectionExists("Options"));  // a new file, not the old one changed
    QStringList files, blurb;
    ini.ReadNumberedList("Files", files);
    ini.ReadNumberedList("AboutBlurb", blurb);
    EXPECT_EQ(files, (QStringList{a, b}));
    // The size is asserted before entries 0 and 4 are read, so a shorter list ends the test
    // instead of being indexed past its end.
    ASSERT_EQ(blurb.size(), 5);
    EXPECT_EQ(blurb[0], "Created From : [Created From Send To SlideShow] - Send To Command");
    EXPECT_EQ(blurb[4], "Generator : Tamrindo");
    EXPECT_EQ(ini.ReadString("About", "Title", ""), "Created From Send To SlideShow");
    EXPECT_TRUE(status().endsWith("Create Slideshow [made.vtSlideShow] - [2] files added. (Added to history)"));
}

namespace {
// A batch window as the batch library registers it: it takes files through AddFile.
class FakeJobWindow : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Q_INVOKABLE makes the method callable by name through the meta-object, so the sender needs
    // no knowledge of this class. That is also why the class carries Q_OBJECT and the source
    // includes its moc output.
    Q_INVOKABLE void AddFile(const QString& path) { Files << path; }
    QStringList Files;
};
}  // namespace

TEST_F(SendTo, BatchResizeGetsEverySelectedFileAndStaysOpen)
{
    // A QPointer turns null when its window is destroyed, so the check after the command also
    // catches a window that was made but did not stay open.
    QPointer<FakeJobWindow> made;
    RegisterJobDialog(100, [&](IVistrelServices&, QWidget* parent, const QString&) {
        made = new FakeJobWindow(parent);
        // Without this flag a widget with a parent is drawn inside it; with it the job window is a
        // window of its own, still owned by the parent.
        made->setWindowFlag(Qt::Window);
        return made.data();
    });
    // The two files are not created by this test: the paths are handed to the batch window as
    // selected.
    page->Selection = {dir + "/a.png", dir + "/b.png"};
    run("actSendToBatchResize");
    // Replaces the first factory at once, since that one refers to the local variable made and
    // must not outlive this test. The factory returning null also serves the last part, where no
    // batch window is available.
    RegisterJobDialog(100, [](IVistrelServices&, QWidget*, const QString&) { return static_cast<QWidget*>(nullptr); });
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(made->Files, page->Selection);
    EXPECT_EQ(made->property("batchTag").toInt(), 100);
    EXPECT_TRUE(made->isVisible());
    made->close();

    // With no batch window in the build the user is told so.
    run("actSendToBatchResize");
    EXPECT_TRUE(status().endsWith("The batch tools are not part of this build"));
}

#include "test_sendto.moc"

// A category whose name holds a dot: the menus of the main window find the file the category
// manager made, for adding, adding through the recent categories, deleting and viewing.
TEST_F(SendTo, CategoryMenusFindNamesHoldingADot)
{
    const QString a = writeImage(dir + "/a.png"), b = writeImage(dir + "/b.png");
    QFile::remove(w->Options.CategoryFile);
    // Makes the category the way the manager does, which adds the name and creates the list file;
    // the check below depends on both the dot and the blank surviving in the file name.
    ASSERT_TRUE(AddCategory(w->Options.CategoryFile, "St. Louis").Ok());
    const QString cat = w->Options.Dirs.CategoriesDir + "St. Louis.ivList";
    ASSERT_TRUE(QFileInfo::exists(cat));
    clearList("RecentCats");
    // The menus are rebuilt after the category exists, and pending events are handled, so that the
    // entry is there when click() looks for it.
    w->RebuildMenus();
    QCoreApplication::processEvents();
    w->tmrUpdateTimer();
    // Finds an entry by its caption and triggers it, as a user would. It returns straight after
    // the trigger, because a command may rebuild the menu and leave the remaining action pointers
    // stale. A missing menu or entry gives false, which the callers assert on.
    auto click = [&](const char* menuName) {
        auto* menu = w->findChild<QMenu*>(QString::fromLatin1(menuName));
        if (!menu)
            return false;
        for (QAction* act : menu->actions())
            if (act->text() == "St. Louis") {
                act->trigger();
                return true;
            }
        return false;
    };

    page->Selection = {a};
    ASSERT_TRUE(click("mnuCatAddTo"));
    EXPECT_EQ(loadList(cat), QStringList{a});
    EXPECT_TRUE(status().endsWith("[1] - Files Added to [St. Louis]")) << status().toStdString();
    EXPECT_EQ(iniList("RecentCats"), QStringList{"St. Louis"});

    // The first command put the name among the recent categories; the rebuild is what brings it
    // into the recent menu clicked next.
    w->RebuildMenus();
    QCoreApplication::processEvents();
    page->Selection = {b};
    ASSERT_TRUE(click("mnuAddToRecent"));
    EXPECT_EQ(loadList(cat), (QStringList{a, b}));

    // One of the two paths is not in the category, so one entry is removed and the status has to
    // say 1, not 2.
    page->Selection = {a, dir + "/never-listed.png"};
    ASSERT_TRUE(click("mnuPopDeleteFromCat"));
    EXPECT_EQ(loadList(cat), QStringList{b});
    EXPECT_TRUE(status().endsWith("[1] - Items Removed from Category [St. Louis]!")) << status().toStdString();

    const int tabs = w->TabCount();
    ASSERT_TRUE(click("mnuCatView"));
    // The page holds the full path of the list file here, whereas the test for the last used
    // category sets the bare name "Trips"; both forms occur in this field.
    EXPECT_EQ(page->LastCategory.toStdString(), cat.toStdString());
    EXPECT_EQ(w->TabCount(), tabs + 1) << "the category opens as an image list";
}
