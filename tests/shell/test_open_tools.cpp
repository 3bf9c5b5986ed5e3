// The new-document, open and tools commands of the main window, with the file questions,
// the screen and the generator hand-overs answered by the test.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QProgressBar>
#include <QTabWidget>
#include <QTimer>

#include "ShellFixture.h"
#include "foundation/uFileUtils.h"
#include "foundation/uWaitUntil.h"
#include "uOpenCommands.h"
#include "uPageKinds.h"
#include "uToolsCommands.h"

namespace {
// A page with a selection of its own, that takes generated pictures and counts saves.
class PicturePage : public RecordingPage {
public:
    explicit PicturePage(int kind) : RecordingPage(kind) {}
    // Keeps the picture for later size checks and reports failure for a null image. The assignment
    // comes first, so a refused null image still replaces Picture and marks the page modified.
    bool OpenBitmap(const QImage& image) override
    {
        Picture = image;
        IsModified = true;
        return !image.isNull();
    }
    // Returns whatever the test put in Selection, unfiltered, so missing files, wrong types and
    // duplicates reach the command as they are.
    QStringList GetSelectedFiles() const override { return Selection; }
    QImage Picture;
    QStringList Selection;
};

QString withSlash(const QString& dir) { return dir + "/"; }

// Writes a solid blue picture, with the format taken from the path's suffix, and returns the path
// so that a call can be used as a value. A failed save is reported but does not stop the test.
QString writePng(const QString& path, QSize size = {3, 2})
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    EXPECT_TRUE(img.save(path));
    return path;
}

class OpenTools : public ShellTest {
protected:
    // The base set-up comes first, before w is searched for the two command objects. They are
    // children of that window, so open and tools are valid only as long as it lives.
    void SetUp() override
    {
        ShellTest::SetUp();
        // Both picture kinds are built as PicturePage from here on, which makes the cast in page()
        // valid. The kind is captured by value because the factory is called after the loop
        // variable is gone.
        for (int k : {PageKind::ImageViewer, PageKind::ImageBrowser})
            RegisterPageKind(k, [k](IVistrelServices&) { return new PicturePage(k); });
        open = w->findChild<TOpenCommands*>();
        tools = w->findChild<TToolsCommands*>();
        // A fatal failure here keeps the test body from running, so the tests use both pointers
        // without checking them.
        ASSERT_NE(open, nullptr);
        ASSERT_NE(tools, nullptr);
        dir = TestUtil::freshDir("cmd");
        // The commands' pickers, answered through the window's services.
        Prompts.OpenFileAnswer = [this](const QString& title, const QString& filter, const QString& start) {
            // The request is logged before the answer is given, so a cancelled question is counted
            // too. An empty Answer is how a test cancels.
            Requests << TFileRequest{TFileRequest::Open, title, start, filter, QString()};
            return Answer;
        };
        Prompts.FolderAnswer = [this](const QString& title, const QString& start) {
            Requests << TFileRequest{TFileRequest::Folder, title, start, QString(), QString()};
            return Answer;
        };
        Prompts.SaveFileAnswer = [this](const QString& title, const QString& filter, const QString& proposed) {
            // The suffix is not passed in but read from the newest picker call, so that call has
            // to be recorded before this function runs. A suffix of ivList is logged as .ivList,
            // and an empty one stays empty instead of becoming a lone dot.
            const QString suffix = Prompts.PickerCalls.last().DefaultSuffix;
            Requests << TFileRequest{TFileRequest::Save, title, proposed, filter,
                                     suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix};
            return Answer;
        };
        // Runs the continuation at once instead of after a delay, so a snapshot is complete when
        // run() returns.
        tools->Pause = [](int, std::function<void()> then) { then(); };
        // Tests read entry 0 of these lists as the newest one and also check for empty lists, so
        // no earlier entries may remain.
        clearList("MRU");
        clearList("History");
    }
    // The two dialog hooks are static and outlive the fixture, while tests set them to lambdas
    // that refer to their own locals. Clearing them keeps a later test from calling into a dead
    // stack frame.
    void TearDown() override
    {
        TToolsCommands::ScreenCaptureDialog = nullptr;
        TToolsCommands::NewHTMLGallery = nullptr;
        ShellTest::TearDown();
    }
    // Triggers the action and then handles the events already queued. Work that takes several
    // turns of the event loop may still be going on afterwards, so such tests also wait for Busy()
    // to become false.
    void run(const char* action)
    {
        w->Action(QString::fromLatin1(action))->trigger();
        QCoreApplication::processEvents();
    }
    // The cast is unchecked. It holds for the two kinds registered in SetUp and for PicturePage
    // objects a test adds itself; tabs of other kinds, such as the hex editor, are read through
    // ActivePage() instead.
    PicturePage* page(int i) const { return static_cast<PicturePage*>(w->Page(i)); }

    TOpenCommands* open = nullptr;
    TToolsCommands* tools = nullptr;
    QString dir;
    QString Answer;
    QList<TFileRequest> Requests;
};
}

TEST_F(OpenTools, OpenFileHandsTheChosenFileToTheDispatcherAndKeepsItsFolder)
{
    const QString start = TestUtil::freshDir("start");
    // Set without a closing slash, while the request below is expected with one, so the start
    // folder has to be completed on the way.
    w->Options.Dirs.LastDocumentDir = start;
    Answer = writePng(dir + "/pic.png");
    run("actFileOpen");
    ASSERT_EQ(Requests.size(), 1);
    EXPECT_EQ(Requests[0].Kind, TFileRequest::Open);
    EXPECT_EQ(Requests[0].Title, "Load any known format...");
    EXPECT_EQ(Requests[0].StartFolder, withSlash(start));
    // Only the two ends of the filter are checked, so formats in the middle can change without
    // touching this test.
    EXPECT_TRUE(Requests[0].Filter.startsWith("Known Formats|*.png;"));
    EXPECT_TRUE(Requests[0].Filter.endsWith(";*.zip;*.mxFile"));
    ASSERT_EQ(w->TabCount(), 1);
    EXPECT_EQ(w->ActivePageKind(), PageKind::ImageViewer);
    EXPECT_EQ(page(0)->Opened, QStringList{Answer});
    // The remembered folder moves from the start folder to the one that holds the chosen file.
    EXPECT_EQ(w->Options.Dirs.LastDocumentDir, withSlash(dir));
    EXPECT_EQ(iniList("MRU").value(0), Answer);
}

TEST_F(OpenTools, CancelledQuestionsChangeNothing)
{
    w->Options.Dirs.LastDocumentDir = withSlash(dir);
    w->Options.Dirs.DocumentDir = withSlash(dir);
    w->Options.Dirs.LastBrowseDir = withSlash(dir);
    // A copy by value, taken after the three folders are set, so that a command writing to one of
    // them shows up as a difference.
    const recDirOptions before = w->Options.Dirs;
    Answer.clear();
    for (const char* action : {"actFileOpen", "actFileOpenDirectory", "actFileOpenIntoHexEditor", "actFileNewIVList",
                               "actFileNewMFile"}) {
        // Cleared in each round so that the count of 1 belongs to this action alone: it asked once
        // and did not ask again after the cancel.
        Requests.clear();
        run(action);
        EXPECT_EQ(Requests.size(), 1) << action;
        EXPECT_EQ(w->TabCount(), 0) << action;
    }
    EXPECT_EQ(w->Options.Dirs.LastDocumentDir, before.LastDocumentDir);
    EXPECT_EQ(w->Options.Dirs.DocumentDir, before.DocumentDir);
    EXPECT_EQ(w->Options.Dirs.LastBrowseDir, before.LastBrowseDir);
    EXPECT_TRUE(iniList("MRU").isEmpty());
    EXPECT_TRUE(iniList("History").isEmpty());
    // The test itself writes nothing into this folder, so a file here would come from a command
    // that carried on after the cancel.
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files).isEmpty());
}

TEST_F(OpenTools, OpenFolderRemembersItRecordsItAndOpensTheBrowser)
{
    const QString folder = TestUtil::freshDir("pictures");
    Answer = folder;
    run("actFileOpenDirectory");
    ASSERT_EQ(Requests.size(), 1);
    EXPECT_EQ(Requests[0].Kind, TFileRequest::Folder);
    EXPECT_EQ(Requests[0].Title, "Load Directory Into Image Browser...");
    // The option gets a closing slash, while both lists keep the folder exactly as it was picked.
    EXPECT_EQ(w->Options.Dirs.LastBrowseDir, withSlash(folder));
    EXPECT_EQ(iniList("History").value(0), folder);
    EXPECT_EQ(iniList("MRU").value(0), folder);
    ASSERT_EQ(w->TabCount(), 1);
    EXPECT_EQ(w->ActivePageKind(), PageKind::ImageBrowser);
}

TEST_F(OpenTools, OpenIntoHexEditorOpensAHexTabForAnyFile)
{
    // With a text file, the hex editor has to be chosen by the command and not by the file's type.
    Answer = TestUtil::writeFile(dir + "/notes.txt", "abc");
    run("actFileOpenIntoHexEditor");
    // value(0) yields an empty request if nothing was asked, so the check fails instead of reading
    // past the end.
    EXPECT_EQ(Requests.value(0).Title, "Open into Hex Editor...");
    ASSERT_EQ(w->TabCount(), 1);
    EXPECT_EQ(w->ActivePageKind(), PageKind::HexEditor);
    EXPECT_EQ(w->ActivePage()->PagePath(), Answer);
    EXPECT_EQ(w->Options.Dirs.LastDocumentDir, withSlash(dir));
}

TEST_F(OpenTools, NewImageListWritesAnEmptyListOpensItsTabAndRecordsIt)
{
    const struct {
        bool tabular;
        int kind;
    } cases[] = {{true, PageKind::ListTabular}, {false, PageKind::IVList}};
    // Each round takes one state of the tabular view setting, which decides the kind of page that
    // opens for the same type of file.
    for (const auto& c : cases) {
        w->Action("actSettingsTabularView")->setChecked(c.tabular);
        // Reset in each round, because the round before leaves the chosen file's folder here. It
        // need not exist, since it is only proposed to the picker.
        w->Options.Dirs.DocumentDir = "/nowhere/";
        Answer = dir + (c.tabular ? "/tabular.ivList" : "/plain.ivList");
        if (!c.tabular)  // replacing a list the user chose to overwrite keeps the old one in the trash
            TestUtil::writeFile(Answer, "/old/entry.jpg\r\n");
        Requests.clear();
        run("actFileNewIVList");
        ASSERT_EQ(Requests.size(), 1);
        EXPECT_EQ(Requests[0].Kind, TFileRequest::Save);
        EXPECT_EQ(Requests[0].StartFolder, "/nowhere/");
        EXPECT_EQ(Requests[0].DefaultExt, ".ivList");
        ASSERT_TRUE(QFileInfo(Answer).isFile());
        // In the plain round this also shows that the 16 bytes of the old list are gone from the
        // target.
        EXPECT_EQ(QFileInfo(Answer).size(), 0);
        EXPECT_EQ(w->ActivePageKind(), c.kind);
        EXPECT_EQ(w->ActivePage()->PagePath(), Answer);
        EXPECT_EQ(w->Options.Dirs.DocumentDir, withSlash(dir));
        EXPECT_EQ(iniList("MRU").value(0), Answer);
        EXPECT_EQ(iniList("History").value(0), Answer);
        EXPECT_FALSE(w->Busy());
    }
    EXPECT_EQ(TestUtil::readFile(TestUtil::testHome() + "/.local/share/Trash/files/plain.ivList"), "/old/entry.jpg\r\n");
}

TEST_F(OpenTools, NewImageListThatCannotBeWrittenOpensNothing)
{
    const QString blocker = TestUtil::writeFile(dir + "/file", "x");
    // No directory can be created below a regular file, so the write fails whatever rights the
    // user has.
    Answer = blocker + "/sub/list.ivList";  // a path under a regular file
    run("actFileNewIVList");
    EXPECT_EQ(w->TabCount(), 0);
    EXPECT_TRUE(iniList("MRU").isEmpty());
    // The failure path has to end the busy state as well and leave a message in the status line.
    EXPECT_FALSE(w->Busy());
    EXPECT_FALSE(w->StatusText().isEmpty());
}

TEST_F(OpenTools, NewWallpaperListTakesTheImagesOfTheActiveTabWhenAsked)
{
    const QString a = writePng(dir + "/a.png");
    const QString text = TestUtil::writeFile(dir + "/readme.txt", "x");
    auto* source = new PicturePage(PageKind::ImageBrowser);
    // Four entries for four cases: a picture, a missing file, a file that is no picture, and the
    // first one again. The question counts the raw selection, 4, but only one line ends up in the
    // written list.
    source->Selection = {a, dir + "/gone.png", text, a};
    w->AddPage(source, dir + "/", "cmd");
    // In these questions 6 is the answer Yes and 7 is No.
    AskAnswer = 6;
    Answer = dir + "/walls.mxFile";
    run("actFileNewMFile");
    EXPECT_EQ(Requests.value(0).Title, "Create New Murafin File...");
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_EQ(Questions[0], "Add From (" + QFileInfo(dir).fileName() + ") Tab [4] files?");
    EXPECT_EQ(TestUtil::readFile(Answer), (a + "|6||||\r\n").toUtf8());
    EXPECT_EQ(w->ActivePageKind(), PageKind::WallpaperList);
    EXPECT_EQ(w->ActivePage()->PagePath(), Answer);
    // Unlike the new image list, which moves DocumentDir, this command moves LastDocumentDir.
    EXPECT_EQ(w->Options.Dirs.LastDocumentDir, withSlash(dir));
    EXPECT_TRUE(iniList("MRU").isEmpty()) << "a new wallpaper list is not recorded";

    // From a tab without selection nothing is asked and the list is empty.
    Questions.clear();
    Answer = dir + "/empty.mxFile";
    // The active tab is now the wallpaper list opened above, not the browser page with its four
    // entries.
    run("actFileNewMFile");
    EXPECT_TRUE(Questions.isEmpty());
    ASSERT_TRUE(QFileInfo(Answer).isFile());
    EXPECT_EQ(QFileInfo(Answer).size(), 0);
}

TEST_F(OpenTools, NewImageIsWrittenAndOpenedAndAnOldFileGoesToTheTrash)
{
    // The old file is 9 by 9 and the new one 4 by 3, so the sizes below tell which picture is at
    // the target and which is in the trash.
    const QString target = writePng(dir + "/new.png", {9, 9});
    open->AskNewImage = [&](const QString& filter) {
        EXPECT_TRUE(filter.startsWith("Writable Image Formats|"));
        TNewImageRequest r;
        r.FileName = target;
        r.Width = 4;
        r.Height = 3;
        r.Transparent = true;
        return std::optional<TNewImageRequest>(r);
    };
    run("actFileNew");
    ASSERT_EQ(Messages.size(), 2);
    EXPECT_EQ(Messages[0], "Vistrel|This functionality is incomplete, the dialog that follows is for testing only!");
    EXPECT_EQ(Messages[1], "Create New Image|File Exists!  So it will be placed in the recycle bin to make room for new file!");
    const QImage made(target);
    ASSERT_EQ(made.size(), QSize(4, 3));
    // Alpha 0 shows that the Transparent flag reached the written file.
    EXPECT_EQ(qAlpha(made.pixel(0, 0)), 0);
    const QString trashed = TestUtil::testHome() + "/.local/share/Trash/files/new.png";
    ASSERT_TRUE(QFileInfo(trashed).isFile()) << "the replaced image is kept in the trash";
    EXPECT_EQ(QImage(trashed).size(), QSize(9, 9));
    ASSERT_EQ(w->TabCount(), 1);
    EXPECT_EQ(page(0)->Opened, QStringList{target});

    // Cancelled: nothing written, nothing opened.
    open->AskNewImage = [](const QString&) { return std::optional<TNewImageRequest>(); };
    // The empty optional is the cancel, so the count stays at the one tab from before.
    run("actFileNew");
    EXPECT_EQ(w->TabCount(), 1);
}

TEST_F(OpenTools, OpenFromClipboardOpensExistingPathsAndWebAddressesOnly)
{
    const QString pic = writePng(dir + "/clip.png");
    // Four lines, one of each sort. The picture gets a tab and a list entry, the web address only
    // a list entry, and the words and the missing file get neither.
    QApplication::clipboard()->setText(pic + "\r\nhttps://example.org/a.png\r\njust some words\r\n" + dir + "/gone.png");
    run("actEditOpenFromClipboard");
    // The paths are opened over several turns of the event loop, so results are read only after
    // the busy state has ended.
    ASSERT_TRUE(WaitUntil([&] { return !w->Busy(); }, 5000));
    ASSERT_EQ(w->TabCount(), 1);
    EXPECT_EQ(page(0)->Opened, QStringList{pic});
    // The newest entry comes first, so the address from the second line stands before the picture
    // from the first.
    EXPECT_EQ(iniList("MRU"), (QStringList{"https://example.org/a.png", pic}));
    EXPECT_EQ(w->ProgressValue(), 0);

    // One line: the bar ends empty, not in the running "busy" state of an empty range.
    QApplication::clipboard()->setText(pic);
    run("actEditOpenFromClipboard");
    ASSERT_TRUE(WaitUntil([&] { return !w->Busy(); }, 5000));
    auto* bar = w->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_LT(bar->minimum(), bar->maximum());
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(OpenTools, OpenFromClipboardOpensManyInOrderWhileTheWindowRunsAndStopsOnStop)
{
    QStringList pics;
    for (int i = 0; i < 12; ++i)
        pics << writePng(dir + QStringLiteral("/p%1.png").arg(i, 2, 10, QLatin1Char('0')));
    QApplication::clipboard()->setText(pics.join("\n"));
    // Joins the Opened lists of the tabs from left to right, so one comparison covers the files,
    // their order and duplicates.
    auto opened = [&] {
        QStringList all;
        for (int i = 0; i < w->TabCount(); ++i)
            all += page(i)->Opened;
        return all;
    };
    // Events posted meanwhile are handled between the files, not after the whole list.
    int tabsWhenPostedRan = -1;
    // Triggered directly and not through run(), which would handle events and let the list advance
    // before the busy state is checked and the timer is posted.
    w->Action("actEditOpenFromClipboard")->trigger();
    EXPECT_TRUE(w->Busy()) << "commands wait while the list opens";
    QTimer::singleShot(0, w.get(), [&] { tabsWhenPostedRan = w->TabCount(); });
    ASSERT_TRUE(WaitUntil([&] { return !w->Busy(); }, 5000));
    EXPECT_EQ(opened(), pics) << "every file, in the clipboard's order";
    // The starting value -1 would mean that the timer never fired; 0 to 11 means it ran before the
    // twelfth tab was there.
    EXPECT_GE(tabsWhenPostedRan, 0);
    EXPECT_LT(tabsWhenPostedRan, pics.size());
    EXPECT_EQ(w->ProgressValue(), 0);

    // Stop (closing the busy window, answered Yes) ends the run after the file in hand.
    while (w->TabCount() > 0)
        w->ClosePageTab(w->Page(0));
    // The tabs of the first run are closed by now, so opened() reports the second run alone. The
    // answer must be in place before close() asks.
    AskAnswer = 6;
    w->Action("actEditOpenFromClipboard")->trigger();
    // Waiting for three tabs puts the stop in the middle of the list, with some files opened to
    // compare and others still to come.
    ASSERT_TRUE(WaitUntil([&] { return w->TabCount() >= 3; }, 5000));
    w->close();
    EXPECT_EQ(Questions.last(), "Application is busy, actually close?");
    ASSERT_TRUE(WaitUntil([&] { return !w->Busy(); }, 5000));
    const QStringList partial = opened();
    EXPECT_LT(partial.size(), pics.size());
    EXPECT_EQ(partial, pics.mid(0, partial.size())) << "the files opened are the first ones, in order";

    // A window destroyed in the middle of a run takes the run with it.
    w = std::make_unique<TfrmMain>(nullptr, &Prompts);
    // The clipboard still holds the twelve paths. The open and tools pointers belonged to the
    // window just replaced, so only w may be used from here on.
    w->Action("actEditOpenFromClipboard")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return w->TabCount() >= 2; }, 5000));
    w.reset();
    // Steps still in the queue would run now, and none of them may touch the destroyed window.
    QCoreApplication::processEvents();
}

TEST_F(OpenTools, PasteAsNewImageNeedsAPictureAndNamesTheNewOne)
{
    // The command update keeps the menu entry off without a picture; the command checks itself.
    QApplication::clipboard()->setText("not a picture");
    open->actEditPasteAsNewImageExecute();
    EXPECT_EQ(Messages, QStringList{"Vistrel|No picture to paste!"});
    EXPECT_EQ(w->TabCount(), 0);

    QImage picture(5, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QApplication::clipboard()->setImage(picture);
    // The command update is run by hand so that the menu entry is enabled for the new picture
    // before run() triggers it.
    w->tmrUpdateTimer();
    run("actEditPasteAsNewImage");
    ASSERT_EQ(w->TabCount(), 1);
    EXPECT_EQ(page(0)->PagePath(), "Untitled");
    EXPECT_EQ(page(0)->Picture.size(), QSize(5, 4));
    EXPECT_EQ(page(0)->Saves, 1) << "Save As follows at once";
}

TEST_F(OpenTools, ClearHistoryClearsOnlyOnYesAndAlwaysRebuildsTheMenus)
{
    for (const QString& p : {dir, TestUtil::freshDir("h")})
        w->AddToMRU("History", p, 500);
    // Work queued by the two additions is handled before the rebuild count is read, so that it is
    // not mistaken for the command's own rebuild.
    QCoreApplication::processEvents();
    ASSERT_EQ(iniList("History").size(), 2);
    AskAnswer = 7;
    const int rebuilds = w->MenuRebuildCount();
    run("actToolsClearHistory");
    EXPECT_EQ(iniList("History").size(), 2);
    EXPECT_GT(w->MenuRebuildCount(), rebuilds);

    AskAnswer = 6;
    run("actToolsClearHistory");
    EXPECT_EQ(Questions.last(), "This will clear the history, there is no undo for this action. Are you sure?");
    EXPECT_TRUE(iniList("History").isEmpty());
    // The file on disk is searched as text, so clearing the list in memory alone would not pass.
    EXPECT_FALSE(QString::fromUtf8(TestUtil::readFile(w->Options.ConfigFile)).contains(dir));
    EXPECT_EQ(w->AddressEntries().size(), 0) << "the address bar's list follows the history";
}

TEST_F(OpenTools, DirectoryRepositoryIsDeletedOnlyOnYes)
{
    const QString repo = TestUtil::writeFile(w->Options.DirRepositoryFile, "[Index]\nCount=0\n");
    // No comes first because Yes removes the file that both rounds need.
    AskAnswer = 7;
    run("actToolsClearLastFile");
    EXPECT_TRUE(QFileInfo::exists(repo));
    AskAnswer = 6;
    run("actToolsClearLastFile");
    EXPECT_EQ(Questions.last(), "Are you sure? There is no undo for this action?");
    EXPECT_FALSE(QFileInfo::exists(repo));
}

TEST_F(OpenTools, ViewRepositoryOpensItOrWarnsWithThePath)
{
    // Only the path is set here. The file is missing in the first round and gets its content just
    // before the second.
    w->Options.RepoFile = dir + "/CollectionRepo.vtcr";
    run("actToolsViewRepo");
    EXPECT_EQ(Messages, QStringList{"Vistrel|[" + dir + "/CollectionRepo.vtcr] - Doesn't currently exist or is empty!"});
    EXPECT_EQ(w->TabCount(), 0);
    TestUtil::writeFile(w->Options.RepoFile, "[Repo]\n");
    run("actToolsViewRepo");
    ASSERT_EQ(w->TabCount(), 1);
    EXPECT_EQ(w->ActivePageKind(), PageKind::CollectionRepo);
    EXPECT_EQ(w->ActivePage()->PagePath(), w->Options.RepoFile);
}

TEST_F(OpenTools, SnapshotOpensTheScreenInAnUntitledTabAndKeepsTheWindowState)
{
    // The window's first show would open the welcome page after its first frame and write the
    // status line this test reads.
    w->Options.PelarOptions.ShowWelcomePage = false;
    QImage screen(30, 20, QImage::Format_ARGB32);
    screen.fill(Qt::green);
    // Delivers a fixed picture of 30 by 20, so the sizes checked below do not depend on the real
    // screen.
    tools->GrabScreen = [&](const QRect& area) {
        EXPECT_TRUE(area.isNull()) << "the primary monitor";
        return screen;
    };
    // Visible first, then hidden: the command must bring back the state it found and not simply
    // show the window at the end.
    for (bool visible : {true, false}) {
        w->setVisible(visible);
        QCoreApplication::processEvents();
        // Each round adds one tab at the end, so the count taken before is also the index of the
        // new page.
        const int tabs = w->TabCount();
        run("actToolsScreenSnapshot");
        EXPECT_EQ(w->isVisible(), visible);
        if (visible)
            EXPECT_TRUE(w->isMaximized());
        ASSERT_EQ(w->TabCount(), tabs + 1);
        PicturePage* shot = page(tabs);
        EXPECT_EQ(shot->PagePath(), "Untitled");
        EXPECT_EQ(shot->Caption(), "Untitled -*");
        EXPECT_EQ(shot->Picture.size(), QSize(30, 20));
        EXPECT_TRUE(shot->Modified());
        EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(30, 20));
        EXPECT_TRUE(w->StatusText().endsWith("Screen Shot Taken - (30/20) - Copying to clipboard.")) << w->StatusText().toStdString();
    }
}

TEST_F(OpenTools, SnapshotWaitsForTheHiddenWindowWithoutHoldingTheEventLoop)
{
    TToolsCommands fresh(*w);  // with its own timed pause, not the test's
    bool grabbed = false;
    fresh.GrabScreen = [&](const QRect&) {
        grabbed = true;
        QImage img(4, 4, QImage::Format_ARGB32);
        img.fill(Qt::green);
        return img;
    };
    w->show();
    const int tabs = w->TabCount();
    fresh.actToolsScreenSnapshotExecute();
    EXPECT_FALSE(grabbed) << "the command returns while the window leaves the screen";
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->Busy());
    // The flag turns true before the tab exists, so the wait also needs the busy state to end. The
    // local command object and the variables its lambda refers to have to stay alive until then.
    ASSERT_TRUE(WaitUntil([&] { return grabbed && !w->Busy(); }, 5000));
    EXPECT_EQ(w->TabCount(), tabs + 1);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(OpenTools, ScreenCaptureFollowsTheDialogsChoice)
{
    w->Options.PelarOptions.ShowWelcomePage = false;  // the first show would write the status line
    QList<QRect> grabbed;
    tools->GrabScreen = [&](const QRect& area) {
        grabbed << area;
        // A null area carries no usable size, so it gets a fixed 8 by 8 picture.
        QImage img(area.isNull() ? QSize(8, 8) : area.size(), QImage::Format_ARGB32);
        img.fill(Qt::white);
        return img;
    };
    TScreenCaptureRequest answer;
    bool ok = false;
    // Both ok and answer are captured by reference, so changing them steers the next dialog. The
    // request is filled in even on a cancel, so the command has to go by the return value to know
    // whether to capture.
    TToolsCommands::ScreenCaptureDialog = [&](QWidget*, TBigIniFile& ini, TScreenCaptureRequest& r) {
        if (ok)
            ini.WriteInteger("Dialogs", "ScreenCapture_CaptureWhat", answer.CaptureWhat);
        r = answer;
        return ok;
    };
    AskAnswer = 7;  // not saved now

    run("actToolsScreenCapture");
    EXPECT_TRUE(grabbed.isEmpty()) << "cancelled: nothing captured";
    EXPECT_EQ(w->TabCount(), 0);

    ok = true;
    answer.CaptureWhat = 2;
    answer.Left = 10;
    answer.Top = 20;
    answer.Right = 110;
    answer.Bottom = 70;
    answer.CopyToClipboard = true;
    run("actToolsScreenCapture");
    ASSERT_EQ(grabbed.size(), 1);
    // The four edges become a position and a size: 110 - 10 gives the width 100 and 70 - 20 the
    // height 50, so the right and bottom edges are not part of the area.
    EXPECT_EQ(grabbed[0], QRect(10, 20, 100, 50));
    ASSERT_EQ(w->TabCount(), 1);
    EXPECT_EQ(page(0)->Picture.size(), QSize(100, 50));
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(100, 50));
    EXPECT_EQ(Questions.last(), "Would you like to save now?");
    // The file is opened anew, so the value written by the dialog must have reached the disk; -1
    // would mean that the key is missing.
    EXPECT_EQ(TBigIniFile(w->Options.ConfigFile).ReadInteger("Dialogs", "ScreenCapture_CaptureWhat", -1), 2);

    answer.CaptureWhat = 5;
    run("actToolsScreenCapture");
    // The count is still the 1 from the capture before, so this choice ended without asking for a
    // screen picture.
    EXPECT_EQ(grabbed.size(), 1);
    EXPECT_EQ(w->TabCount(), 1) << "an empty capture opens no tab";
    EXPECT_TRUE(w->StatusText().endsWith("Nothing was captured"));
}

TEST_F(OpenTools, HtmlGalleryIsTitledAfterThePageWithASelection)
{
    QStringList calls;
    TToolsCommands::NewHTMLGallery = [&](IVistrelServices&, const QString& title, const QString& author, const QStringList& files) {
        calls << title + "|" + author + "|" + files.join(",");
    };
    tools->actGeneratorHTMLGalleryExecute();  // the menu entry is off without a tab
    auto* browser = new PicturePage(PageKind::ImageBrowser);
    browser->Selection = {dir + "/a.png"};
    w->AddPage(browser, dir + "/Holiday Pics/", "Holiday Pics");
    // Updates the command states now that a tab is there, so that run() finds the menu entry
    // enabled.
    w->tmrUpdateTimer();
    run("actGeneratorHTMLGallery");
    // The tab stays open with its caption, so the return to Untitled comes from the empty
    // selection and not from a missing page.
    browser->Selection.clear();
    run("actGeneratorHTMLGallery");
    const QString user = GetLoginUserName();
    EXPECT_EQ(calls, (QStringList{"Untitled|" + user + "|", "Holiday Pics|" + user + "|" + dir + "/a.png",
                                  "Untitled|" + user + "|"}));
}

TEST_F(OpenTools, TagEditorWarnsThatItIsUnfinishedBeforeItShows)
{
    QStringList shown;
    tools->ExecDialog = [&](QDialog& d) {
        // Records how many messages had been shown when the dialog came up. The 1 in "1|Tag
        // Editor" thus proves the order, which the message list alone could not.
        shown << QString::number(Messages.size()) + "|" + d.windowTitle();
        return 0;
    };
    run("actToolsTagEditor");
    EXPECT_EQ(Messages, QStringList{"Vistrel|Work in Progress, not fully functional!"});
    EXPECT_EQ(shown, QStringList{"1|Tag Editor"});
}
