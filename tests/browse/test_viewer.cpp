/*
 * Drives the image viewer through GoogleTest, first on its own against scripted services and then
 * inside the main window. Most tests write small pictures with known pixels into a fresh folder,
 * load one, wait for the decode to end, run commands by name or by method, and compare pixels,
 * status text, recorded questions and files on disk. Loading and file operations finish later than
 * the call that starts them, so a wait has to come before checks on their results. Prompts are
 * answered by lambdas that also record what was asked. The last test ties the viewer's commands to
 * a table of expected effects and fails for a command that has no row.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "../foundation/ImageFixtures.h"
#include "NoFileOverride.h"
#include "TestServices.h"
#include "TestUtil.h"
#include "browse/uFilterGamma.h"
#include "browse/uFrameImageViewer.h"
#include "browse/uImageViewerDoc.h"
#include "foundation/uWorkPools.h"
#include "ViewerWait.h"
#include "foundation/uImageIO.h"

#include <QDoubleSpinBox>

namespace {
// Format_ARGB32 stores the colour as given, alpha included, so a test can compare pixel() directly
// with the same qRgba value.
QImage solid(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

// A folder of n PNG files "img0.png" ... each a different grey, returned sorted.
QStringList makeFolder(int n, const QString& hint = QStringLiteral("imgs"))
{
    const QString dir = TestUtil::freshDir(hint);
    QStringList files;
    // The list is in creation order, which equals name order only while the index has one digit:
    // by plain name "img10" would come before "img2". The tests compare list positions with
    // sibling positions, so they stay well below that.
    for (int i = 0; i < n; ++i) {
        const QString f = dir + QStringLiteral("/img%1.png").arg(i);
        // The grey is ten times the index, so one pixel tells which file was decoded: img6.png
        // holds 60, 60, 60. An index above 25 would pass the channel limit of 255.
        solid(8, 6, qRgba(i * 10, i * 10, i * 10, 255)).save(f);
        files << f;
    }
    return files;
}

// Waits for queued events (file system watcher) until the condition holds. The limit only
// ends a wait that never comes true: a loaded machine or a sanitizer build can take seconds.
template <class Fn>
bool waitFor(Fn fn)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before any events are processed, so one that already holds returns
    // at once. Each round handles events for up to 50 ms, which lets queued signals reach their
    // receivers on this thread.
    while (!fn() && t.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // Evaluates the condition once more, so the result is the state at the end even after a
    // timeout. A condition with side effects therefore runs again after it first came true, and
    // must still hold then.
    return fn();
}

// Gives each test its own viewer on scripted services. The lambdas set here read Answer and
// SaveAnswer at the moment of the prompt, so a test can change the reply between two commands, and
// they log each prompt so a test can check what was asked and how often.
class Viewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        services.AskAnswer = [this](const QString& q) {
            Questions << q;
            return Answer;
        };
        services.SaveFileAnswer = [this](const QString& title, const QString& filter, const QString& proposed) {
            // Joins the three arguments with '|' into one entry; the Save As test splits it again
            // and takes the filter as part 1 and the proposed name as part 2.
            SaveCalls << (title + "|" + filter + "|" + proposed);
            return SaveAnswer;
        };
        v = std::make_unique<TframeImageViewer>(services);
        v->resize(800, 600);
    }
    void TearDown() override
    {
        // Ends the viewer while the rest of the fixture is still alive. Members are destroyed in
        // reverse order of declaration, so without this Questions and SaveCalls would go first,
        // although the lambdas in services write to them.
        v.reset();
    }
    bool enabled(const char* action)
    {
        // The enabled flag is only as fresh as the last refresh, so the states are recomputed from
        // the current document before the action is asked.
        v->UpdateCommandStates();
        return v->Action(QString::fromLatin1(action))->isEnabled();
    }
    TTestServices services;
    std::unique_ptr<TframeImageViewer> v;
    QStringList Questions, SaveCalls;
    // In these tests 7 is the No button and 6 is Yes. Starting with No means a test must opt in
    // before a question can lead to a deletion or an overwrite.
    int Answer = 7;
    QString SaveAnswer;
};
}  // namespace

TEST(ViewerZoom, StepsCaptionsAndTargetSizes)
{
    struct Step {
        int level;
        const char* caption;
        QSize target;  // of 101 x 75, halves rounded to even
    };
    // The size 101 x 75 makes rounding visible: at 25% it is 25.25 x 18.75, giving 25 x 19; at 50%
    // it is 50.5 x 37.5, where both halves go to the even neighbour, 50 and 38; at 75% it is 75.75
    // x 56.25, giving 76 x 56.
    const Step steps[] = {{1, "25%", {25, 19}},   {2, "50%", {50, 38}},   {3, "75%", {76, 56}},
                          {4, "&100%", {101, 75}}, {5, "200%", {202, 150}}, {6, "300%", {303, 225}},
                          {7, "400%", {404, 300}}};
    for (const Step& s : steps) {
        EXPECT_EQ(ViewerZoom::Caption(s.level), QString::fromLatin1(s.caption));
        EXPECT_EQ(ViewerZoom::TargetSize(QSize(101, 75), s.level), s.target) << s.level;
    }
    // The "50%" and "75%" steps scale by a half and three quarters.
    EXPECT_EQ(ViewerZoom::Factor(2), 0.5);
    // An exact comparison of doubles is fine here because a half and three quarters have exact
    // binary forms.
    EXPECT_EQ(ViewerZoom::Factor(3), 0.75);
    EXPECT_EQ(ViewerZoom::TargetSize(QSize(5, 3), 2), QSize(2, 2)) << "2.5 -> 2, 1.5 -> 2";
}

TEST_F(Viewer, ZoomInAndOutStopAtTheEndsAndZoomSizeFollows)
{
    const QStringList files = makeFolder(1);
    // Replaces the 8 x 6 picture by one of 400 x 200, whose sizes at the tested zoom steps are
    // whole numbers, so no rounding enters into this test.
    solid(400, 200, qRgba(1, 2, 3, 255)).save(files[0]);
    v->LoadFromFile(files[0]);
    ASSERT_TRUE(WaitForLoaded(v->Doc));
    EXPECT_EQ(v->Zoom, 4);
    // Three steps lead from level 4 to the top level 7; the other four must leave it there. At
    // 400% the picture measures 1600 x 800.
    for (int i = 0; i < 7; ++i)
        v->actIVZoomInExecute();
    EXPECT_EQ(v->Zoom, 7);
    EXPECT_EQ(v->ZoomSize, QSize(1600, 800));
    // Six steps lead from level 7 down to 1 and three more must change nothing. At 25% the picture
    // measures 100 x 50.
    for (int i = 0; i < 9; ++i)
        v->actIVZoomOutExecute();
    EXPECT_EQ(v->Zoom, 1);
    EXPECT_EQ(v->ZoomSize, QSize(100, 50));
    v->mnuZoomItemClick(3);
    EXPECT_EQ(v->ZoomSize, QSize(300, 150));
    v->mnuZoomItemClick(4);
    EXPECT_EQ(v->ZoomSize, QSize(400, 200));
    EXPECT_EQ(v->SavedFit, -1) << "returning to 100% restores the saved fit";
}

TEST(SiblingIndex, WrapsBelowTheFirstAndPastTheLast)
{
    struct Case {
        int index, count, expected;
    };
    // An overshoot lands on the far end however large it is, which is not a modulo: -5 of 5 gives
    // 4 where a modulo would give 0, and 9 of 5 gives 0 where it would give 4. An index in range
    // is returned as it is, and an empty folder gives -1.
    for (const Case& c : {Case{-1, 5, 4}, Case{-5, 5, 4}, Case{5, 5, 0}, Case{9, 5, 0}, Case{2, 5, 2}, Case{0, 0, -1}})
        EXPECT_EQ(WrapSiblingIndex(c.index, c.count), c.expected) << c.index << " of " << c.count;
}

TEST_F(Viewer, SteppingByOneAndFiveWrapsAroundTheFolder)
{
    const QStringList files = makeFolder(7);
    v->LoadFromFile(files[2]);
    ASSERT_TRUE(WaitForLoaded(v->Doc));
    EXPECT_EQ(v->Doc.SiblingIndex(), 2);
    EXPECT_EQ(v->InfoText("lblTotal"), "7");
    // From index 2 this asks for -3, which is below the first file and so becomes the last index,
    // 6.
    v->GoToSibling(v->Doc.SiblingIndex() - 5);  // Ctrl + wheel down
    ASSERT_TRUE(WaitForLoaded(v->Doc));
    EXPECT_EQ(v->Doc.FileName(), files[6]) << "five before the third is the last";
    // From index 6 this asks for 11, which is past the end and so becomes 0.
    v->GoToSibling(v->Doc.SiblingIndex() + 5);
    ASSERT_TRUE(WaitForLoaded(v->Doc));
    EXPECT_EQ(v->Doc.FileName(), files[0]) << "five past the last but one is the first";
    // One back from index 0 asks for -1, so single steps wrap by the same rule as steps of five.
    v->actIVNavBackExecute();
    ASSERT_TRUE(WaitForLoaded(v->Doc));
    EXPECT_EQ(v->Doc.FileName(), files[6]);
    v->actIVNavNextExecute();
    ASSERT_TRUE(WaitForLoaded(v->Doc));
    EXPECT_EQ(v->Doc.FileName(), files[0]);
    v->actIVNavBottomExecute();
    ASSERT_TRUE(WaitForLoaded(v->Doc));
    EXPECT_EQ(v->Doc.FileName(), files[6]);
    // The grey of 60 belongs to img6.png, so the pixels are shown to have followed the name and
    // not just the name to have changed.
    EXPECT_EQ(v->Doc.Bitmap().pixel(0, 0), qRgba(60, 60, 60, 255));
    EXPECT_TRUE(v->Execute("actNavFirst")) << "the main window's Go - First";
    // Checked without a wait: the document carries the new file name as soon as the command
    // returns, before the decode needs to have ended.
    EXPECT_EQ(v->Doc.FileName(), files[0]);
}

TEST_F(Viewer, SteppingUsesTheCachedFolderListUntilTheFolderChanges)
{
    const QStringList files = makeFolder(4, QStringLiteral("cache"));
    v->LoadFromFile(files[0]);
    ASSERT_TRUE(WaitForLoaded(v->Doc));
    // The counter belongs to a shared instance that earlier tests have used too, so the test notes
    // its value after the first load and compares against that, not against a fixed number.
    const int scans = TSiblingCache::Instance().Scans();
    // Six steps through four files pass the end once, so wrapping is shown to work from the cached
    // list as well.
    for (int i = 0; i < 6; ++i) {
        v->actIVNavNextExecute();
        ASSERT_TRUE(WaitForLoaded(v->Doc));
    }
    EXPECT_EQ(TSiblingCache::Instance().Scans(), scans) << "no rescans while stepping";
    // The upper-case prefix matters: in an order that minds case "IMG2b.png" would sort before
    // "img0.png", so its place in the list later shows that case is ignored.
    const QString added = QFileInfo(files[0]).absolutePath() + "/IMG2b.png";
    solid(2, 2, qRgba(5, 5, 5, 255)).save(added);
    // Each poll steps on and then looks at the list, since the refreshed list is wanted through
    // normal stepping. How many steps this takes depends on when the watcher reports, so nothing
    // afterwards relies on which file is current.
    ASSERT_TRUE(waitFor([&] {
        v->actIVNavNextExecute();
        WaitForLoaded(v->Doc);
        return v->Doc.Siblings().contains(added);
    })) << "the watcher refreshes the list";
    // Sorted by name ignoring case: img2 < IMG2b < img3.
    EXPECT_EQ(v->Doc.Siblings().indexOf(added), v->Doc.Siblings().indexOf(files[2]) + 1);
}

TEST_F(Viewer, MultiPageTiffReachesEveryPage)
{
    const QString f = TestUtil::freshDir("tiff") + "/three.tif";
    // Three pages of 6 x 4 pixels in red, green and blue, so the colour of one pixel names the
    // page that is drawn.
    TestUtil::writeFile(f, ImageFixtures::tiff(6, 4, {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}));
    v->LoadFromFile(f);
    ASSERT_TRUE(WaitForLoaded(v->Doc));
    EXPECT_EQ(v->PagedCaption(), "Page (1 / 3)");
    EXPECT_TRUE(enabled("actPagedNext"));
    EXPECT_EQ(v->InfoText("lblIndex"), "0");
    EXPECT_EQ(v->InfoText("lblTotal"), "1");
    v->btnPagedNextClick();
    EXPECT_EQ(v->PagedCaption(), "Page (2 / 3)");
    // qRgb sets alpha to 255, so this comparison also requires an opaque page.
    EXPECT_EQ(v->Doc.Bitmap().pixel(0, 0), qRgb(0, 255, 0));
    // After a page move the position pair names the page too, counted from 0.
    EXPECT_EQ(v->InfoText("lblIndex"), "0 [1]");
    EXPECT_EQ(v->InfoText("lblTotal"), "0 [2]");
    v->btnPagedNextClick();
    EXPECT_EQ(v->PagedCaption(), "Page (3 / 3)");
    EXPECT_EQ(v->Doc.Bitmap().pixel(0, 0), qRgb(0, 0, 255)) << "the last page is drawn";
    // Forward and back differ at the ends: Next on page 3 goes round to page 1, while Back on page
    // 1 stays where it is.
    v->btnPagedNextClick();
    EXPECT_EQ(v->PagedCaption(), "Page (1 / 3)") << "past the last page comes the first";
    v->btnPagedBackClick();
    EXPECT_EQ(v->PagedCaption(), "Page (1 / 3)") << "back stops at the first page";
}

TEST_F(Viewer, FailedLoadClearsThePictureAndDisablesEditAndSave)
{
    const QStringList files = makeFolder(2, QStringLiteral("fail"));
    // The length of 16 takes in the 8-byte PNG signature, the 7 characters after it and the
    // literal's closing zero. The file thus starts like a PNG but has no valid chunk behind the
    // signature, so the decode has to fail.
    TestUtil::writeFile(files[1], QByteArray("\x89PNG\r\n\x1a\n broken", 16));
    v->LoadFromFile(files[0]);
    ASSERT_TRUE(WaitForLoaded(v->Doc));
    // An edit is needed first: it makes the document modified, which is what brings up the save
    // question on leaving the file.
    v->Execute("actIVFlipHoriz");
    ASSERT_TRUE(enabled("actIVSave"));
    Answer = 7;  // drop the change when stepping on
    v->actIVNavNextExecute();
    // This wait ends when the load has ended, in success or failure, so a true result does not say
    // that there is a picture. The checks that follow tell the two apart.
    ASSERT_TRUE(WaitForLoaded(v->Doc));
    EXPECT_EQ(Questions, QStringList{"File is modified, save first?"});
    EXPECT_EQ(v->Doc.FileName(), files[1]);
    EXPECT_TRUE(v->Doc.Bitmap().isNull()) << "the previous picture is not shown under the new name";
    EXPECT_TRUE(v->LastStatus.startsWith("Unable to load [" + files[1] + "]! - ")) << v->LastStatus.toStdString();
    // These commands need a picture to work on. The stepping command checked further down depends
    // on the folder list and has to stay enabled, or the user would be stuck on the broken file.
    for (const char* a : {"actIVSave", "actIVSaveAs", "actIVFlipHoriz", "actIVToolsResize", "actIVCopy"})
        EXPECT_FALSE(enabled(a)) << a;
    // Execute answers false for a command that is disabled, so the main window's Save cannot get
    // round the viewer's own state.
    EXPECT_FALSE(v->Execute("actFileSave"));
    EXPECT_TRUE(enabled("actIVNavNext")) << "the folder can still be stepped through";
}

// Each file that cannot be shown says so with its reason, never "Loaded".
TEST_F(Viewer, FailedLoadsShowTheReasonInTheStatus)
{
    const QString dir = TestUtil::freshDir(QStringLiteral("whyfail"));
    const QString locked = dir + "/locked.png";
    ASSERT_TRUE(solid(4, 4, qRgb(1, 2, 3)).save(locked));
    // Clears all permission bits. A process allowed to override file permissions, such as root on
    // Linux, could still read the file, which is why the loads below run with that right lowered.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    // The files are written while the table is built, before the scope below lowers the rights.
    // The names mislead on purpose: notes.png holds plain text and must be judged by its content.
    // huge.png is only a header announcing 20000 x 20000, or 400 million pixels, so its size must
    // be refused from the header before any pixels are decoded.
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {TestUtil::writeFile(dir + "/empty.jpg", {}), "The file is empty"},
        {TestUtil::writeFile(dir + "/notes.png", "plain words\n"), "Not a picture"},
        {TestUtil::writeFile(dir + "/huge.png", ImageFixtures::pngHeaderOnly(20000, 20000)),
         "Larger than the decoder's limit: 20000 x 20000 pixels"},
        {locked, "Permission denied"},
    };
    {
        // Capabilities belong to a thread: the decode pool's threads are ended (waiting for the
        // pool ends them) so the ones started for these loads inherit the lowered set, and
        // again after the scope so later tests get threads with the full set.
        NoFileOverride asUser;
        // If the right could not be lowered, locked.png might load and its case would fail for the
        // wrong reason, so the test stops here instead.
        ASSERT_TRUE(asUser.active());
        ASSERT_TRUE(DecodePool().WaitForDone(30000));
        for (const auto& c : cases) {
            v->LoadFromFile(c.path);
            ASSERT_TRUE(WaitForLoaded(v->Doc));
            // Only the start is compared because a decoder may add detail after the reason.
            EXPECT_TRUE(v->LastStatus.startsWith("Unable to load [" + c.path + "]! - " + c.reason))
                << v->LastStatus.toStdString();
            EXPECT_TRUE(v->Doc.Bitmap().isNull());
            EXPECT_EQ(v->FailureText(), "Unable to load [" + c.path + "]!\n" + v->Doc.LoadError()) << "the view says it too";
            // The same file goes through the second way of opening as well, which must also end in
            // the Failed state.
            v->OpenDocument(c.path);
            ASSERT_TRUE(WaitForLoaded(v->Doc));
            EXPECT_EQ(v->Doc.State(), ViewerLoadState::Failed);
        }
    }
    ASSERT_TRUE(DecodePool().WaitForDone(30000));
    ASSERT_TRUE(solid(4, 4, qRgb(1, 2, 3)).save(dir + "/ok.png"));
    // A good load after four failures has to clear the failure text; otherwise the view would go
    // on showing an old reason.
    v->LoadFromFile(dir + "/ok.png");
    ASSERT_TRUE(WaitForLoaded(v->Doc));
    EXPECT_TRUE(v->FailureText().isEmpty());
}

TEST_F(Viewer, UndoIsOneLevelDeep)
{
    const QStringList files = makeFolder(1, QStringLiteral("undo"));
    // Two pixels, red then blue, are enough to tell a flip by colour and a quarter turn by size.
    QImage img(2, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(255, 0, 0, 255));
    img.setPixel(1, 0, qRgba(0, 0, 255, 255));
    img.save(files[0]);
    v->LoadFromFile(files[0]);
    ASSERT_TRUE(WaitForLoaded(v->Doc));
    EXPECT_FALSE(enabled("actIVUndo"));
    v->Execute("actIVFlipHoriz");
    v->Execute("actIVRotateRight");
    EXPECT_EQ(v->Doc.Bitmap().size(), QSize(1, 2));
    // Red-blue becomes blue-red by the flip and 1 x 2 by the turn. The first undo returns to
    // blue-red; the second has no older state to go back to, so the flip stays, the document is
    // still modified and the caption keeps its star.
    v->Execute("actEditUndo");
    v->Execute("actEditUndo");
    EXPECT_EQ(v->Doc.Bitmap().size(), QSize(2, 1)) << "both undos give the image after the first edit";
    EXPECT_EQ(v->Doc.Bitmap().pixel(0, 0), qRgba(0, 0, 255, 255));
    EXPECT_TRUE(v->Modified());
    EXPECT_EQ(v->Caption(), "img0.png - *");
}

TEST_F(Viewer, FilterDialogCancelLeavesNoTraceAndOkAppliesTheValueEntered)
{
    const QStringList files = makeFolder(1, QStringLiteral("dlg"));
    solid(4, 4, qRgba(128, 128, 128, 255)).save(files[0]);
    v->LoadFromFile(files[0]);
    ASSERT_TRUE(WaitForLoaded(v->Doc));
    // Answers for the dialog without running it; 2 is the Cancel result. The commands must then
    // leave neither a change nor an undo step behind.
    services.ExecAnswer = [](QDialog&) { return 2; };
    v->Execute("actFilterGamma");
    v->Execute("actIFEmboss");
    EXPECT_FALSE(v->Modified());
    EXPECT_FALSE(v->Doc.CanUndo());
    EXPECT_EQ(v->Caption(), "img0.png");
    // OK straight after typing a value, before any preview ran, applies that value.
    services.ExecAnswer = [](QDialog& d) {
        // The cast to a reference throws if the command opened some other dialog, so the test
        // cannot pass on the wrong one.
        auto& g = dynamic_cast<TfrmFilterGamma&>(d);
        g.fseGamma->setValue(2.0);
        // Closes the dialog with the OK result directly after the value is set, leaving no time in
        // between for a delayed preview to run.
        d.done(1);
        return d.result();
    };
    v->Execute("actFilterGamma");
    EXPECT_TRUE(v->Modified());
    EXPECT_TRUE(v->Doc.CanUndo());
    // A gamma of 2 applied as an exponent takes 128 to 255 x (128 / 255)^2, about 64. The inverse
    // exponent would brighten it to about 181, so the limit of 100 also fixes the direction.
    EXPECT_LT(qRed(v->Doc.Bitmap().pixel(0, 0)), 100);
}

TEST_F(Viewer, SaveAsOfAGifOffersOnlyWritableFormatsAndAsksBeforeOverwriting)
{
    const QString dir = TestUtil::freshDir("gif");
    const QString gif = dir + "/anim.gif";
    TestUtil::writeFile(gif, ImageFixtures::gif(4, 4, {qRgb(255, 0, 0), qRgb(0, 255, 0)}));
    const QString existing = dir + "/anim.png";
    // These bytes are no picture at all, so any write to the file, even of a valid image, would
    // show up in the comparison later.
    const QByteArray keep("not touched");
    TestUtil::writeFile(existing, keep);
    v->LoadFromFile(gif);
    ASSERT_TRUE(WaitForLoaded(v->Doc));
    EXPECT_TRUE(v->IsAnimating());
    EXPECT_TRUE(v->Doc.LoadError().isEmpty());

    v->Execute("actIVFlipVert");  // acts on the frame shown; the animation stops
    EXPECT_FALSE(v->IsAnimating());
    EXPECT_TRUE(v->Modified());

    SaveAnswer = existing;
    Answer = 7;
    v->Execute("actFileSave");  // a GIF cannot be written: Save becomes Save As
    ASSERT_EQ(SaveCalls.size(), 1);
    // The proposed name has the GIF's folder and base name with a writable extension, which here
    // is the file that already exists. Answering with it brings up the overwrite question.
    const QStringList parts = SaveCalls[0].split('|');
    EXPECT_FALSE(parts[1].contains("gif")) << parts[1].toStdString();
    EXPECT_TRUE(parts[1].contains("*.png") && parts[1].contains("*.jpg") && parts[1].contains("*.webp"));
    EXPECT_EQ(parts[2], existing) << "the proposed name can be written";
    EXPECT_EQ(Questions, QStringList{"File Exists - [anim.png] - Overwrite?"});
    EXPECT_EQ(TestUtil::readFile(existing), keep) << "No keeps the file";
    // After No the save has not happened, so the document must stay modified and keep the GIF as
    // its file; clearing either would lose track of the edit.
    EXPECT_TRUE(v->Modified());
    EXPECT_EQ(v->Doc.FileName(), gif);

    Answer = 6;
    SaveAnswer = dir + "/copy.gif";  // written as PNG under a ".png" name
    v->Execute("actFileSaveAs");
    // The document takes the name really written, not the one typed, so a later Save goes to the
    // PNG.
    EXPECT_EQ(v->Doc.FileName(), dir + "/copy.png");
    EXPECT_FALSE(v->Modified());
    EXPECT_EQ(v->Caption(), "copy.png");
    // Reads the file back from disk, which shows that a valid picture of the right size was
    // written and not just that the document's name changed.
    QImage written(dir + "/copy.png");
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.size(), QSize(4, 4));
    EXPECT_FALSE(QFileInfo::exists(dir + "/copy.gif"));
}

TEST_F(Viewer, PasteIsAnEditThatCanBeUndoneAndSaved)
{
    const QStringList files = makeFolder(1, QStringLiteral("paste"));
    v->LoadFromFile(files[0]);
    ASSERT_TRUE(WaitForLoaded(v->Doc));
    // The size of 3 x 3 differs from the folder's 8 x 6 pictures, so size alone tells whether the
    // pasted or the loaded image is showing.
    QGuiApplication::clipboard()->setImage(solid(3, 3, qRgba(9, 8, 7, 255)));
    v->Execute("actEditPaste");
    EXPECT_EQ(v->Doc.Bitmap().size(), QSize(3, 3));
    EXPECT_TRUE(v->Modified());
    EXPECT_TRUE(enabled("actIVSave"));
    v->Execute("actEditUndo");
    EXPECT_EQ(v->Doc.Bitmap().size(), QSize(8, 6));
}

TEST_F(Viewer, DeleteAsksAndShowsThePreviousImage)
{
    const QStringList files = makeFolder(3, QStringLiteral("del"));
    v->LoadFromFile(files[1]);
    ASSERT_TRUE(WaitForLoaded(v->Doc));
    Answer = 7;
    v->actFileOpDeleteExecute();
    // No wait is needed here, because after No there is no file operation to wait for.
    EXPECT_TRUE(QFileInfo::exists(files[1])) << "No keeps the file";
    Answer = 6;
    v->actFileOpDeleteExecute();
    // After Yes the deletion goes on when the command has returned, so the file, the status and
    // the folder list are checked only once the operation has ended.
    ASSERT_TRUE(waitFor([&] { return !v->FileOperationRunning(); }));
    EXPECT_FALSE(QFileInfo::exists(files[1]));
    // The whole list of status lines is searched, since showing the previous image may add lines
    // after this one.
    EXPECT_TRUE(services.StatusLines.contains("Deleted: img1.png"));
    EXPECT_EQ(v->Doc.FileName(), files[0]);
    EXPECT_EQ(v->Doc.Siblings(), (QStringList{files[0], files[2]}));
}

TEST_F(Viewer, CopyAndMoveOfTheCurrentFileRunAsJobsAndReportWhenDone)
{
    const QStringList files = makeFolder(3, QStringLiteral("copymove"));
    const QString out = TestUtil::freshDir(QStringLiteral("copymove-out"));
    // The lambda holds a reference to the local folder name, so the folder prompt must be answered
    // while this test body is still running.
    services.FolderAnswer = [&](const QString&, const QString&) { return out; };
    struct Case {
        const char* action;
        bool existingTarget;  // an older file of that name waits in the folder
        bool sourceStays;
        const char* status;
    };
    const Case cases[] = {
        {"actFileOpCopy", false, true, "Copied: img1.png to [%1/]"},
        {"actFileOpCopy", true, true, "Copied: img1.png to [%1/]"},
        {"actFileOpMove", true, false, "Moved: img1.png to [%1/]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // A case that moved the file away leaves no source for the next, so it is made again with
        // the same grey of 10 that img1.png has in a new folder.
        if (!QFileInfo::exists(files[1]))
            solid(8, 6, qRgba(10, 10, 10, 255)).save(files[1]);
        QFile::remove(out + "/img1.png");
        if (c.existingTarget)
            TestUtil::writeFile(out + "/img1.png", "older");
        v->LoadFromFile(files[1]);
        ASSERT_TRUE(WaitForLoaded(v->Doc));
        // The bytes are read before the command starts because a move takes the source away; they
        // are later compared with the target, which also shows that an older file of that name was
        // replaced.
        const QByteArray source = TestUtil::readFile(files[1]);
        v->Action(c.action)->trigger();
        ASSERT_TRUE(waitFor([&] { return !v->FileOperationRunning(); }));
        EXPECT_EQ(v->LastStatus, QString::fromLatin1(c.status).arg(out));
        EXPECT_EQ(TestUtil::readFile(out + "/img1.png"), source);
        EXPECT_EQ(QFileInfo::exists(files[1]), c.sourceStays);
        // The viewer keeps its file and its place in the folder.
        EXPECT_EQ(v->Doc.FileName(), files[1]);
        // This holds after a move too: the file has left the folder, yet index 1 is kept so that
        // stepping goes on from the same place.
        EXPECT_EQ(v->Doc.SiblingIndex(), 1);
    }
}

TEST_F(Viewer, WhatTheTrashRefusesStaysAndIsNeverReportedAsDone)
{
    const QStringList files = makeFolder(2, QStringLiteral("refused"));
    const QString out = TestUtil::freshDir(QStringLiteral("refused-out"));
    services.FolderAnswer = [&](const QString&, const QString&) { return out; };
    v->LoadFromFile(files[1]);
    ASSERT_TRUE(WaitForLoaded(v->Doc));
    // Lives until the end of the test, so the copy, the move and the delete below all meet a trash
    // that refuses.
    TestUtil::TrashRefuses refuse;

    // A copy onto a file the trash will not take leaves that file as it was.
    const QString older = TestUtil::writeFile(out + "/img1.png", "older");
    v->Action("actFileOpCopy")->trigger();
    ASSERT_TRUE(waitFor([&] { return !v->FileOperationRunning(); }));
    EXPECT_EQ(v->LastStatus, QStringLiteral("Failed to Copy: img1.png to [%1/]").arg(out));
    // The older target has to be cleared away before the copy can take its name. When that fails
    // the copy is given up, and the old content must be intact.
    EXPECT_EQ(TestUtil::readFile(older), QByteArray("older"));

    // A move whose source the trash will not take is a copy: the source is still there.
    QFile::remove(older);
    // With the target gone the copying half of the move succeeds, but the source cannot be removed
    // afterwards. The status must therefore say Copied, since Moved would claim the source is
    // gone.
    v->Action("actFileOpMove")->trigger();
    ASSERT_TRUE(waitFor([&] { return !v->FileOperationRunning(); }));
    EXPECT_EQ(v->LastStatus, QStringLiteral("Copied: img1.png to [%1/]").arg(out));
    EXPECT_TRUE(QFileInfo::exists(files[1]));
    EXPECT_TRUE(QFileInfo::exists(out + "/img1.png"));

    // A delete the trash refuses asks before deleting for good; No keeps the file and the picture.
    Answer = 6;
    // Replaces the fixture's reply because one command now asks two questions that need different
    // answers: Yes to the deletion itself, No to deleting for good. Both branches are cast to
    // TAnswer so the lambda has a single return type.
    services.AskAnswer = [this](const QString& q) {
        Questions << q;
        return q.startsWith("The trash cannot take") ? TAnswer(7) : TAnswer(6);
    };
    v->actFileOpDeleteExecute();
    ASSERT_TRUE(waitFor([&] { return !v->FileOperationRunning(); }));
    EXPECT_EQ(Questions.last(), "The trash cannot take [img1.png] - delete it for good?");
    EXPECT_EQ(v->LastStatus, "Failed to Delete: img1.png");
    EXPECT_TRUE(QFileInfo::exists(files[1]));
    EXPECT_EQ(v->Doc.FileName(), files[1]);
}

TEST_F(Viewer, ALargeCopyLeavesTheFrameFreeAndLandsWhereTheViewerHasMovedOn)
{
    // A small picture with a long tail after its end: quick to show, slow to copy.
    const QStringList files = makeFolder(3, QStringLiteral("large"));
    {
        QFile f(files[1]);
        ASSERT_TRUE(f.open(QIODevice::Append));
        // 96 blocks of 1 MiB make about 100 million bytes. They follow the end of the PNG data, so
        // the picture still decodes quickly while the copy has much to move.
        const QByteArray block(1 << 20, 'x');
        for (int i = 0; i < 96; ++i)
            ASSERT_EQ(f.write(block), block.size());
    }
    // Read after the block above has closed the file; before that, part of the data could still
    // sit in the write buffer and the size would come out too small.
    const qint64 size = QFileInfo(files[1]).size();
    const QString out = TestUtil::freshDir(QStringLiteral("large-out"));
    services.FolderAnswer = [&](const QString&, const QString&) { return out; };
    v->LoadFromFile(files[1]);
    ASSERT_TRUE(WaitForLoaded(v->Doc));

    v->Action("actFileOpCopy")->trigger();
    // The command has returned before the copy is in place: the copying is not on this thread.
    EXPECT_TRUE(v->FileOperationRunning());
    // The target name must not appear while the copy is unfinished, so nobody finds half a file
    // under it. The check relies on the copy outlasting these few lines, which is what the long
    // tail is for.
    EXPECT_FALSE(QFileInfo::exists(out + "/img1.png"));
    EXPECT_FALSE(enabled("actFileOpDelete")) << "one file operation at a time";
    // The frame steps on meanwhile.
    v->actIVNavNextExecute();
    ASSERT_TRUE(WaitForLoaded(v->Doc));
    EXPECT_EQ(v->Doc.FileName(), files[2]);
    ASSERT_TRUE(waitFor([&] { return !v->FileOperationRunning(); }));
    EXPECT_EQ(v->LastStatus, QStringLiteral("Copied: img1.png to [%1/]").arg(out));
    EXPECT_EQ(QFileInfo(out + "/img1.png").size(), size);
    // The end of the copy must not pull the viewer back to the file it was started from; it stays
    // where the user stepped to.
    EXPECT_EQ(v->Doc.FileName(), files[2]);
    EXPECT_TRUE(enabled("actFileOpDelete"));
    // Source and copy together take about 200 MB, so they are removed here and not left in the
    // test folder.
    QFile::remove(files[1]);
    QFile::remove(out + "/img1.png");
}

TEST_F(Viewer, UntitledImageHasNoFolderToStepThrough)
{
    // A bitmap opened without a file counts as modified from the start, since its content exists
    // nowhere on disk.
    ASSERT_TRUE(v->OpenBitmap(solid(5, 5, qRgba(1, 1, 1, 255))));
    EXPECT_TRUE(v->Modified());
    EXPECT_EQ(v->Caption(), "Untitled - *");
    // Normally leaving a modified document asks about saving. With no folder list there is nowhere
    // to step to, so the command must end before that question.
    v->actIVNavNextExecute();
    ASSERT_TRUE(WaitForLoaded(v->Doc));
    EXPECT_TRUE(Questions.isEmpty()) << "no question without a folder list";
    EXPECT_FALSE(enabled("actIVNavNext"));
    EXPECT_EQ(v->GetCurrentItem(), QString());
}

#include "shell/uMain.h"

// A key the main window binds would be ambiguous inside a viewer tab and run neither command;
// the window's binding wins and the viewer's item keeps its menu entry only.
TEST(ViewerInMainWindow, KeysTheWindowBindsAreLeftToTheWindow)
{
    RegisterViewerPages();
    TTestServices prompts;  // the window's questions (answered No) and messages
    TfrmMain main(nullptr, &prompts);
    QCoreApplication::processEvents();
    // The main window itself acts as the viewer's services here, the part that the scripted
    // services play in the fixture.
    TframeImageViewer viewer(main);
    QList<QKeySequence> windowKeys;
    // Shortcuts limited to a widget and its children are left out: they answer only while the
    // focus is inside that widget, so they do not compete across the whole window.
    for (QAction* a : main.findChildren<QAction*>())
        if (!a->shortcut().isEmpty() && a->shortcutContext() != Qt::WidgetWithChildrenShortcut)
            windowKeys << a->shortcut();
    // Makes sure the list holds a key that is known to be wanted by both sides. With an empty list
    // the loop at the end would pass without testing anything.
    ASSERT_TRUE(windowKeys.contains(QKeySequence(QStringLiteral("Ctrl+Shift+T"))));
    EXPECT_TRUE(viewer.Action(QStringLiteral("actToolsTagManager"))->shortcut().isEmpty());
    // The tag manager above is one known clash; this loop extends the rule to each action of the
    // viewer, so a shortcut added later that the window already binds will fail here.
    for (QAction* a : viewer.findChildren<QAction*>())
        if (!a->shortcut().isEmpty())
            EXPECT_FALSE(windowKeys.contains(a->shortcut())) << a->objectName().toStdString();
}

#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include "shell/uSendToCommands.h"

// Ctrl+L and Ctrl+B are the viewer's second keys for Next and Back: inside a viewer tab they
// step through the folder, elsewhere the main window keeps them (Ctrl+L sends to an image list).
TEST(ViewerInMainWindow, CtrlLAndCtrlBStepInsideTheViewer)
{
    RegisterViewerPages();
    TTestServices prompts;  // the window's questions (answered No) and messages
    TfrmMain main(nullptr, &prompts);
    QStringList sendTo;
    auto* send = main.findChild<TSendToCommands*>();
    ASSERT_NE(send, nullptr);
    // Records the title and returns no file, which ends the send command without doing anything
    // more. An entry in sendTo therefore means that the window's command ran, not the viewer's.
    prompts.OpenFileAnswer = [&](const QString& title, const QString&, const QString&) {
        sendTo << title;
        return QString();
    };
    main.resize(1000, 700);
    main.show();
    // Key presses reach shortcuts only in an active window, so the test stops here if the platform
    // does not activate it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    const QStringList files = makeFolder(3, QStringLiteral("keys"));
    main.OpenPath(files[0]);
    auto* viewer = qobject_cast<TframeImageViewer*>(main.ActivePage());
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(WaitForLoaded(viewer->Doc));
    ASSERT_EQ(viewer->Doc.FileName(), files[0]);
    auto* area = viewer->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    // Puts the focus on a child of the viewer, because which command gets the key depends on where
    // the focus is.
    area->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(viewer->isAncestorOf(QApplication::focusWidget()));

    struct Press {
        Qt::Key key;
        QString expected;
    } presses[] = {{Qt::Key_L, files[1]}, {Qt::Key_L, files[2]}, {Qt::Key_B, files[1]}};
    // From img0 the two presses of Ctrl+L lead to img1 and img2, and Ctrl+B leads back to img1.
    // The focus widget is looked up again for each press, and each load is awaited before the next
    // key.
    for (const Press& p : presses) {
        QTest::keyClick(QApplication::focusWidget(), p.key, Qt::ControlModifier);
        ASSERT_TRUE(WaitForLoaded(viewer->Doc));
        EXPECT_EQ(viewer->Doc.FileName(), p.expected);
    }
    // Had the window taken one of the keys, its file prompt would have left a title here.
    EXPECT_TRUE(sendTo.isEmpty()) << sendTo.join(',').toStdString();

    // Outside the viewer the window's Ctrl+L still sends to an image list.
    auto* other = new QLineEdit(&main);
    // The line edit is a child of the window but not of the viewer, so it lies outside the
    // viewer's keys. The window owns it and deletes it.
    other->show();
    other->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(other, Qt::Key_L, Qt::ControlModifier);
    // Exactly one entry is expected: the press in the line edit ran the command once, and the
    // earlier presses in the viewer added nothing.
    EXPECT_EQ(sendTo, QStringList{"Send to IVList..."});
}

// Opening a file the viewer cannot show leaves its failure text, with the reason, on the
// main window's status bar; "Loaded" is said only of what loaded.
TEST(ViewerInMainWindow, FailedOpenKeepsTheReasonOnTheStatusBar)
{
    RegisterViewerPages();
    TTestServices prompts;  // the window's questions (answered No) and messages
    TfrmMain main(nullptr, &prompts);
    QCoreApplication::processEvents();
    const QString dir = TestUtil::freshDir(QStringLiteral("mainfail"));
    const QString empty = TestUtil::writeFile(dir + "/empty.jpg", {});
    const QString good = dir + "/good.png";
    ASSERT_TRUE(solid(4, 4, qRgb(1, 2, 3)).save(good));

    main.OpenPath(empty);
    ASSERT_NE(qobject_cast<TframeImageViewer*>(main.ActivePage()), nullptr);
    ASSERT_TRUE(WaitForLoaded(qobject_cast<TframeImageViewer*>(main.ActivePage())->Doc));
    // Only the end is compared, so other text may stand before the message on the status bar.
    EXPECT_TRUE(main.StatusText().endsWith("Unable to load [" + empty + "]! - The file is empty"))
        << main.StatusText().toStdString();
    main.OpenPath(good);
    // The active page is fetched again after the second open, as that open may have brought a
    // different page to the front.
    ASSERT_TRUE(WaitForLoaded(qobject_cast<TframeImageViewer*>(main.ActivePage())->Doc));
    EXPECT_TRUE(main.StatusText().endsWith("Loaded - [good.png]")) << main.StatusText().toStdString();
}

// Commands that exist without doing anything yet: the new-image command (disabled), the image
// editor (Ctrl+I) and the radial blur, listed with the filters.
TEST_F(Viewer, PlaceholderCommandsExistAndLeaveTheImageAlone)
{
    // An empty key means that the action must have no shortcut at all.
    const struct {
        const char *name, *caption, *key;
        bool enabled;
    } rows[] = {{"actIVNew", "&New", "", false},
                {"actFileImageEditor", "View in &Image Editor", "Ctrl+I", true},
                {"actIFBlurRadial", "Blur &Radial", "", true}};
    const QStringList files = makeFolder(1, QStringLiteral("placeholder"));
    v->LoadFromFile(files[0]);
    ASSERT_TRUE(WaitForLoaded(v->Doc));
    // QImage shares its data until one side is changed, so this copy keeps the old pixels even if
    // a command edits the document.
    const QImage before = v->Doc.Bitmap();
    for (const auto& r : rows) {
        QAction* a = v->Action(QString::fromLatin1(r.name));
        ASSERT_NE(a, nullptr) << r.name;
        EXPECT_EQ(a->text(), r.caption) << r.name;
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(r.key))) << r.name;
        EXPECT_EQ(enabled(r.name), r.enabled) << r.name;
        // Execute reports whether the command was allowed to run, not whether it had an effect:
        // the two enabled placeholders give true though the image stays as it is.
        EXPECT_EQ(v->Execute(r.name), r.enabled) << r.name;
    }
    EXPECT_EQ(v->Doc.Bitmap(), before);
    EXPECT_FALSE(v->Modified());
    bool listed = false;
    for (QMenu* m : v->findChildren<QMenu*>())
        if (m->title() == "&Filters")
            listed = m->actions().contains(v->Action("actIFBlurRadial"));
    EXPECT_TRUE(listed);
}

#include <QLineEdit>

#include "DialogDriver.h"
#include "browse/uFullscreen.h"
#include "foundation/uDLGGetValue.h"
#include "foundation/uDLGQSlideshow.h"
#include "foundation/uListFiles.h"
#include "shell/uCommandRouting.h"
#include "shell/uPageKinds.h"

// Every command of the viewer, the main window's routed ones and its own, reaches its handler
// through the routing table and SetHandler and does its work: the command, what it needs
// first, what it did, and whether it may run at all (a disabled command does nothing).
TEST_F(Viewer, EveryCommandRunsItsHandlerByName)
{
    const QStringList files = makeFolder(3, QStringLiteral("routes"));
    // A red block of 4 x 3 in the top left corner of a blue 8 x 6 picture. It fills exactly one
    // quarter, so each flip or turn moves red to a different corner and a few pixels tell the
    // operations apart.
    QImage picture(8, 6, QImage::Format_ARGB32);
    picture.fill(qRgba(0, 0, 255, 255));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            picture.setPixel(x, y, qRgba(255, 0, 0, 255));
    ASSERT_TRUE(picture.save(files[0]));
    // The TIFF gets a folder of its own, so the folder stepped through by the navigation rows
    // holds just the three PNG files.
    const QString tiff = TestUtil::freshDir("routes-tiff") + "/pages.tif";
    TestUtil::writeFile(tiff, ImageFixtures::tiff(6, 4, {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}));
    // Points the tag list into a fresh folder, so toggling a tag starts from no entries and
    // touches no list outside the test.
    services.Options.TaggedFiles = TestUtil::freshDir("routes-tags") + "/TaggedFiles.lst";
    QAction categories;
    int categoryRuns = 0;
    QObject::connect(&categories, &QAction::triggered, [&] { ++categoryRuns; });
    // The category manager belongs to the window, not to the viewer; a plain action in its place
    // counts how often the viewer's command passes the trigger on.
    services.Actions.insert("actToolsCategoryManager", &categories);
    QStringList dialogs;
    // Notes the class of each dialog that a command opens and answers 0, QDialog's Rejected, so
    // the filter rows show which dialog came up while the picture stays as it was.
    services.ExecAnswer = [&](QDialog& d) {
        dialogs << QString::fromLatin1(d.metaObject()->className());
        return 0;
    };
    QClipboard* clip = QApplication::clipboard();
    const QRgb red = qRgba(255, 0, 0, 255), blue = qRgba(0, 0, 255, 255);
    auto px = [&](int x, int y) { return v->Doc.Bitmap().pixel(x, y); };
    // A failed ASSERT inside a lambda leaves only the lambda, not the test, and needs one that
    // returns void. The failure is still recorded.
    auto load = [&](const QString& f) {
        v->LoadFromFile(f);
        ASSERT_TRUE(WaitForLoaded(v->Doc));
    };
    auto at = [&](int i) { return WaitForLoaded(v->Doc) && v->Doc.FileName() == files[i]; };
    // Tests size and two opposite corners, which is enough to notice any of the flips and turns
    // used below.
    auto original = [&] { return v->Doc.Bitmap().size() == QSize(8, 6) && px(0, 0) == red && px(7, 5) == blue; };
    // value() gives a null string for an index out of range, so an empty list makes this false
    // where operator[] would stop the program.
    auto dialogSeen = [&](const char* type) { return dialogs.value(dialogs.size() - 1) == QLatin1String(type); };
    // Has to be called before the command, since the command blocks in its modal dialog. Once that
    // dialog appears the callback stores its title and closes it.
    auto cancelGetValue = [](QString* title) {
        WhenModal<TfrmDLGGetValue>([title](TfrmDLGGetValue* d) {
            *title = d->windowTitle();
            d->reject();
        });
    };
    QString asked;
    bool fullscreenShown = false;
    // One command with its preparation, its check and whether it may run. An empty arrange means
    // that the state left by the previous row is the one wanted.
    struct Row {
        const char* command;
        std::function<void()> arrange;
        std::function<bool()> ran;
        bool runs = true;  // false: disabled in that state, Execute refuses it
    };
    // The rows run in order and build on each other, so moving or inserting one can break those
    // after it. Undo is one level deep, so an edit is undone, or reversed by its opposite, before
    // the next begins. Flipping sideways takes red from (0, 0) to (7, 0), flipping upside down
    // takes it to (0, 5), and the right turn gives 6 x 8 with red at (5, 0), which the left turn
    // reverses without an undo.
    const Row rows[] = {
        {"actIVZoomIn", {}, [&] { return v->Zoom == 5; }},
        {"actIVZoomOut", {}, [&] { return v->Zoom == 4; }},
        {"actIVZoomNormal", {}, [&] {
             // Looks for the open popup by its first entry, as the command itself hands nothing
             // back.
             for (QMenu* m : v->findChildren<QMenu*>())
                 if (m->isVisible() && !m->actions().isEmpty() && m->actions()[0]->objectName() == "mnuZoom1") {
                     // Closes the popup again; left open, it would take the input meant for later
                     // rows.
                     m->hide();
                     return true;
                 }
             return false;
         }},
        {"actIVFlipHoriz", {}, [&] { return px(0, 0) == blue && px(7, 0) == red; }},
        {"actEditUndo", {}, original},
        {"actIVFlipVert", {}, [&] { return px(0, 5) == red && px(0, 0) == blue; }},
        {"actIVUndo", {}, original},
        {"actIVRotateRight", {}, [&] { return v->Doc.Bitmap().size() == QSize(6, 8) && px(5, 0) == red; }},
        {"actIVRotateLeft90", {}, [&] { return v->Doc.Bitmap().size() == QSize(8, 6) && original(); }},
        {"actIFGreyscale", {}, [&] { return qRed(px(0, 0)) == qGreen(px(0, 0)) && qRed(px(0, 0)) != 255; }},
        {"actIVUndo", {}, original},
        {"actFGreyScale", {}, [&] { return qRed(px(0, 0)) == qBlue(px(0, 0)) && qRed(px(0, 0)) != 255; }},
        {"actIVUndo", {}, original},
        {"actFilterSepia", {}, [&] { return !original(); }},
        {"actIVUndo", {}, original},
        {"actIFSphere", [&] { services.StatusLines.clear(); }, [&] { return v->Modified(); }},
        {"actIVUndo", {}, original},
        // Normalize and Contour ask an option and run without it when the question is closed
        // (normalizing leaves this full-range picture as it is); Pixilate ends there.
        {"actIFNormalize", [&] { cancelGetValue(&asked); }, [&] { return asked == "Normalize" && v->Doc.CanUndo(); }},
        {"actIVUndo", {}, original},
        {"actIFPixilate", [&] { cancelGetValue(&asked); }, [&] { return asked == "Sharpen" && original(); }},
        {"actIFContour", [&] { cancelGetValue(&asked); }, [&] { return asked == "Contour" && !original(); }},
        {"actIVUndo", {}, original},
        {"actIFEmboss", {}, [&] { return dialogSeen("TfrmFilterEmbossNew"); }},
        {"actIFBlurMotion", {}, [&] { return dialogSeen("TfrmFilterRadialBlur"); }},
        {"actFilterGamma", {}, [&] { return dialogSeen("TfrmFilterGamma"); }},
        {"actIFColorize", {}, [&] { return dialogSeen("TfrmFilterColorize"); }},
        {"actIFColorReplace", {}, [&] { return dialogSeen("TfrmFilterReplaceColor"); }},
        {"actIFSharpen", {}, [&] { return dialogSeen("TfrmFilterSharpen"); }},
        {"actIVToolsResize", {}, [&] { return dialogSeen("TfrmDLGImageResize"); }},
        {"actIFBlurRadial", {}, original},  // listed, does nothing yet
        {"actFileImageEditor", {}, original},  // does nothing yet
        {"actIVNew", {}, original, false},  // not built: disabled
        {"actIVCopy", [&] { clip->clear(); }, [&] { return clip->image().size() == QSize(8, 6); }},
        {"actEditCopy", [&] { clip->clear(); }, [&] { return clip->image().size() == QSize(8, 6); }},
        {"actEditCopyImage", [&] { clip->clear(); }, [&] { return clip->image().size() == QSize(8, 6); }},
        {"actIVPaste", [&] { clip->setImage(solid(3, 3, blue)); }, [&] { return v->Doc.Bitmap().size() == QSize(3, 3); }},
        {"actIVUndo", {}, original},
        {"actEditPaste", [&] { clip->setImage(solid(2, 2, blue)); }, [&] { return v->Doc.Bitmap().size() == QSize(2, 2); }},
        {"actIVUndo", {}, original},
        {"actIVCut", {}, original},  // listed, does nothing yet
        {"actEditCut", {}, original},
        {"actIVSaveAs", [&] { SaveCalls.clear(); }, [&] { return SaveCalls.size() == 1; }},
        {"actFileSaveAs", [&] { SaveCalls.clear(); }, [&] { return SaveCalls.size() == 1; }},
        {"actFileExport", [&] { SaveCalls.clear(); }, [&] { return SaveCalls.size() == 1; }},
        {"actIVOpen", [&] { services.Pickers.clear(); },
         [&] { return services.Pickers == QStringList{"open: Load File into Image Viewer"}; }},
        {"actFileOpCopy", [&] { services.Pickers.clear(); },
         [&] { return services.Pickers == QStringList{"folder: Copy Current File..."}; }},
        {"actFileOpMove", [&] { services.Pickers.clear(); },
         [&] { return services.Pickers == QStringList{"folder: Copy Current File..."}; }},
        {"actFileOpDelete", [&] { Answer = 7; },
         [&] { return Questions.last() == "This will delete [img0.png] - Are you sure?" && QFileInfo::exists(files[0]); }},
        {"actTagToggle", {}, [&] { return ListFileContains(services.Options.TaggedFiles, files[0]); }},
        {"actTagsClear", {}, [&] { return Questions.last() == "This will clear the tag list, are you sure?"; }},
        {"actToolsTagManager", {}, [&] { return Questions.last() == "This will open a seperate editor, okay to continue?"; }},
        {"actCatManager", {}, [&] { return categoryRuns == 1; }},
        {"actToolsDirBrowser", [&] { services.OpenedPaths.clear(); },
         [&] { return services.OpenedPaths.value(0).startsWith(QFileInfo(files[0]).absolutePath()); }},
        {"actSettingsSetupGrid", [&] { services.OpenedPaths.clear(); },
         [&] { return services.OpenedPaths == QStringList{"about://settings"}; }},
        {"actSettingsFitToWindow", [&] { v->Action("actSettingsFitToWindow")->setChecked(false); },
         [&] { return !v->FitToWindow && !services.Options.IV_FitToWindow; }},
        {"actSettingsCenterInWindow", [&] { v->Action("actSettingsCenterInWindow")->setChecked(false); },
         [&] { return !v->CenterInWindow && !services.Options.IV_CenterInWindow; }},
        {"actSettingsDrawGrid", [&] { v->Action("actSettingsDrawGrid")->setChecked(true); },
         [&] { return services.Options.IV_DrawGrid; }},
        {"actIVSlideShowPlay", {}, [&] { return v->SlideShowTimer()->isActive(); }},
        {"actIVSlideShowPause", {}, [&] { return !v->SlideShowTimer()->isActive(); }},
        {"actSlideShowPlayToggle", {}, [&] { return v->SlideShowTimer()->isActive(); }},
        {"actIVSlideShowSetup",
         [&] {
             // Stops the running show and sets an interval of 1234, a value the setup does not
             // produce, so the 5000 found afterwards must come from the command, even though its
             // dialog is closed with reject.
             v->SlideShowTimer()->stop();
             v->SlideShowTimer()->setInterval(1234);
             WhenModal<TfrmDLGQSlideshow>([](TfrmDLGQSlideshow* d) { d->reject(); });
         },
         [&] { return v->SlideShowTimer()->interval() == 5000 && services.Options.IV_SSInt == 5000; }},
        {"actViewFullscreen",
         [&] {
             WhenModal<TfrmFullscreen>([&](TfrmFullscreen* d) {
                 // The flag shows that the full-screen window really came up; rejecting it lets
                 // the command, which waits for that window, return.
                 fullscreenShown = true;
                 d->reject();
             });
         },
         [&] { return fullscreenShown; }},
        {"actIVNavNext", {}, [&] { return at(1); }},
        {"actIVNavBack", {}, [&] { return at(0); }},
        {"actIVNavBottom", {}, [&] { return at(2); }},
        {"actIVNavTop", {}, [&] { return at(0); }},
        {"actNavNext", {}, [&] { return at(1); }},
        {"actNavBack", {}, [&] { return at(0); }},
        {"actNavLast", {}, [&] { return at(2); }},
        {"actNavFirst", {}, [&] { return at(0); }},
        {"actPagedNext", {}, [] { return true; }, false},  // one-page file: disabled
        {"actPagedNext", [&] { load(tiff); }, [&] { return v->PagedCaption() == "Page (2 / 3)"; }},
        {"actPagedBack", {}, [&] { return v->PagedCaption() == "Page (1 / 3)"; }},
        {"actIVFlipHoriz", [&] { load(files[0]); }, [&] { return v->Modified(); }},
        {"actIVSave", {}, [&] { return !v->Modified() && QImage(files[0]).pixel(0, 0) == blue; }},
        {"actFileSave", [&] { v->Execute("actIVFlipHoriz"); },
         [&] { return !v->Modified() && QImage(files[0]).pixel(0, 0) == red; }},
        {"actFileHexEdit", {}, [&] { return services.HexTabs == QStringList{files[0]}; }},
    };
    load(files[0]);
    // The table counts on this starting picture, so a wrong one stops the test here and does not
    // show up as dozens of failing rows.
    ASSERT_TRUE(original());
    QStringList covered;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        covered << r.command;
        // Calling an empty std::function throws, so rows without a preparation are skipped here.
        if (r.arrange)
            r.arrange();
        EXPECT_TRUE(v->Supports(r.command));
        // For a row marked as not running, the refusal itself is the expected result; its check
        // then confirms that nothing changed or is simply true.
        EXPECT_EQ(v->Execute(r.command), r.runs);
        EXPECT_TRUE(r.ran());
    }
    // The table above holds every command the viewer has: each of its actions and each routed
    // command of its kind.
    for (QAction* a : v->findChildren<QAction*>())
        if (a->objectName().startsWith("act"))
            EXPECT_TRUE(covered.contains(a->objectName())) << a->objectName().toStdString() << " has no row here";
    // Works in the other direction from the rows: the routing table is searched for this page
    // kind, so a route added without a row fails even if the viewer has no action of that name.
    for (const CommandRoute& r : CommandRouteTable())
        if (r.Kind == PageKind::ImageViewer)
            EXPECT_TRUE(covered.contains(QString::fromLatin1(r.Command))) << r.Command << " has no row here";
}
