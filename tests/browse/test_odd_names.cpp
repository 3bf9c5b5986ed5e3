// Files whose names are not UTF-8, or hold a line break, through the real browser tab (its
// listing, preview, thumbnails and file commands) and the real image viewer tab.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QStandardPaths>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "RawNames.h"
#include "TestServices.h"
#include "TestUtil.h"
#include "browse/uBrowserModel.h"
#include "browse/uFrameImageBrowser.h"
#include "browse/uFrameImageViewer.h"
#include "ViewerWait.h"
#include "WiredBrowser.h"
#include "browse/uFrameThumbNail.h"
#include "foundation/uHost.h"
#include "foundation/uNativePath.h"
#include "foundation/uTextUtils.h"
#include "foundation/uWaitUntil.h"

namespace {

using namespace RawNames;

// The lone byte E9 is not a valid UTF-8 sequence, so this name cannot be decoded as ordinary text
// and the tests have to handle it as raw bytes.
const QByteArray kOdd("caf\xE9.png");  // Latin-1, not UTF-8

// The default of 40 by 30 is what the browser test expects in the preview width and the thumbnail
// caption.
QByteArray png(QRgb colour, int w = 40, int h = 30) { return pngOf(colour, w, h); }

// Keeps the event loop turning until the condition holds or 5 seconds have passed. The condition
// is asked once more at the end, so one that came true in the last round still counts.
template <class Fn>
bool waitFor(Fn fn)
{
    QElapsedTimer t;
    t.start();
    while (!fn() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return fn();
}

// Folders made by the running test, as native bytes. TearDown removes them and empties the list.
QList<QByteArray> g_made;

// Returns the path with its trailing slash, so that raw file names can be appended directly.
QByteArray folder(const QString& hint)
{
    g_made << QFile::encodeName(TestUtil::freshDir(hint)) + '/';
    return g_made.last();
}

// Files moved to the trash land under this folder, and their .trashinfo records in the info folder
// next to it.
QByteArray trashFiles() { return QFile::encodeName(qEnvironmentVariable("XDG_DATA_HOME")) + "/Trash/files/"; }

// Cleans up what the browser and viewer tests leave on disk. Derived fixtures must let go of their
// window first and then call this TearDown, so the folders go away only after nothing shows them.
class OddNames : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Qt cannot remove names it cannot encode; the folders go by raw calls.
        for (const QByteArray& d : std::exchange(g_made, {}))
            rawRemoveTree(d);
        // Tests of both fixtures check that the odd name is in the trash. A copy left by an
        // earlier one would let that check pass without anything having been deleted.
        for (const QByteArray& name : {kOdd, QByteArray("caf\xE9 (2).png")}) {
            ::unlink((trashFiles() + name).constData());
            ::unlink((trashFiles() + "../info/" + name + ".trashinfo").constData());
        }
    }
};

// Runs the browser tab with its questions answered by a fixed value and its folder choice taken
// from Target. Tests set Target just before the command that needs it.
class OddNamesBrowser : public OddNames {
protected:
    void SetUp() override
    {
        f = WiredBrowser::open([](const QString&) { return 6; }, Messages, Target);
    }
    void TearDown() override
    {
        // The browser is closed and destroyed before the base class removes the folders it was
        // showing.
        f->CloseBrowser();
        f.reset();
        OddNames::TearDown();
    }
    // Clears first because Select adds to what is already selected; a leftover row would be
    // copied, moved or deleted along with the wanted one.
    void selectOnly(int row)
    {
        f->Selection->clearSelection();
        f->Selection->select(f->Model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Runs a command to its end: a file command's job runs on a thread of its own.
    void run(const char* action)
    {
        f->Commands->Action(QString::fromLatin1(action))->trigger();
        // The wait is needed before looking at the disk, since trigger can return while the job is
        // still working. A timeout records a failure and leaves this helper, but does not by
        // itself end the calling test.
        ASSERT_TRUE(WaitUntil([this] { return !f->Commands->JobRunning(); }, 60000));
    }

    std::unique_ptr<TframeImageBrowser> f;
    QStringList Messages;
    QString Target;
};

}  // namespace

TEST_F(OddNamesBrowser, EveryFileIsListedShownAndThumbnailed)
{
    const QByteArray dir = folder("odd-list");
    // The six ordinary images give the odd one company, so a listing that drops it would show 6
    // rows instead of 7.
    for (int i = 0; i < 6; ++i)
        rawWrite(dir + "p" + QByteArray::number(i) + ".png", png(0xff000000 | (i * 0x203040)));
    rawWrite(dir + kOdd, png(0xff10c020));
    const QString odd = PathFromNative(dir + kOdd);

    f->LoadDirectory(PathFromNative(dir));
    ASSERT_EQ(f->Files.size(), 7);
    ASSERT_EQ(f->Model->rowCount(), 7);
    // The row is looked up rather than assumed, as the listing sorts the names.
    const int row = f->Files.indexOf(odd);
    ASSERT_GE(row, 0);
    // The byte that cannot be decoded is shown as the four characters \xE9, while the path itself
    // still leads to the file.
    EXPECT_EQ(f->Model->data(f->Model->index(row, TBrowserModel::colFilename)).toString(), "caf\\xE9.png");
    EXPECT_EQ(f->Model->data(f->Model->index(row, TBrowserModel::colSize)).toString(),
              FormatByteSize(quint64(png(0xff10c020).size())));

    f->ShowPreview(odd);
    EXPECT_EQ(f->PreviewWidth, 40);
    // The colour proves that the right file was decoded, because the other images have the same
    // size.
    EXPECT_EQ(f->PreviewBitmap.pixel(5, 5), 0xff10c020u);
    EXPECT_EQ(f->lblFilename->text(), "caf\\xE9.png");
    EXPECT_EQ(f->GetCurrentItem(), odd);

    f->btnView_ThumbsClick();
    // Thumbnails arrive after the view has been switched, so the test waits for this one instead
    // of reading it at once.
    ASSERT_TRUE(waitFor([&] { return f->sbThumbs->ThumbOf(row) != nullptr; }));
    EXPECT_FALSE(f->sbThumbs->ThumbOf(row)->Failed);
    EXPECT_TRUE(f->sbThumbs->CaptionOf(row).startsWith("caf\\xE9.png\n(40/30)"));
}

TEST_F(OddNamesBrowser, SuchFilesAreCopiedMovedAndTrashedByTheCommands)
{
    const QByteArray dir = folder("odd-ops");
    const QByteArray bytes = png(0xff804020);
    rawWrite(dir + "a.png", png(0xff000000));
    rawWrite(dir + kOdd, bytes);
    f->LoadDirectory(PathFromNative(dir));
    f->btnView_ListClick();
    ASSERT_EQ(f->Files.size(), 2);

    const QByteArray copies = folder("odd-copies"), moved = folder("odd-moved");
    // Row 0 is a.png and row 1 the odd name, by the sort order of the listing.
    selectOnly(1);
    Target = PathFromNative(copies);
    run("actFileCopyTo");
    EXPECT_TRUE(rawExists(copies + kOdd));
    EXPECT_TRUE(rawExists(dir + kOdd));

    Target = PathFromNative(moved);
    // Selected anew, so the move does not depend on what the copy did to the selection.
    selectOnly(1);
    run("actFileMoveTo");
    EXPECT_TRUE(rawExists(moved + kOdd));
    EXPECT_FALSE(rawExists(dir + kOdd));
    // The moved file leaves the list without the folder being loaded again.
    EXPECT_EQ(f->Files.size(), 1);

    f->LoadDirectory(PathFromNative(moved));
    ASSERT_EQ(f->Files.size(), 1);
    selectOnly(0);
    run("actFileDelete");
    EXPECT_FALSE(rawExists(moved + kOdd));
    // The file must turn up in the trash under the same raw bytes, not under the escaped form used
    // for display.
    EXPECT_TRUE(rawExists(trashFiles() + kOdd));
    EXPECT_TRUE(f->Files.isEmpty());
}

TEST_F(OddNamesBrowser, AFolderNameWithALineBreakShowsOnOneLine)
{
    const QByteArray dir = folder("odd-lines");
    // Made by a raw call, with the line break as an actual byte in the name.
    ASSERT_EQ(::mkdir((dir + "two\nlines").constData(), 0755), 0);
    rawWrite(dir + "two\nlines/shot\n1.png", png(0xff2040ff));
    f->LoadDirectory(PathFromNative(dir + "two\nlines/"));
    ASSERT_EQ(f->Files.size(), 1);
    // The line break is drawn as the return symbol U+23CE, so captions and labels stay one line
    // high.
    EXPECT_EQ(f->Caption().trimmed(), QString("two\u23CElines"));
    EXPECT_EQ(f->lblFilename->text(), QString("shot\u23CE1.png"));
    // The footer shows the whole path with the same replacement; the slashes between folders stay.
    EXPECT_EQ(f->hdrFooter[0]->text(), PathFromNative(dir).replace("\n", "\u23CE") + "two\u23CElines/");
}

namespace {
// Runs the viewer tab on test services instead of real dialogs. The services are set up before the
// viewer is created with them.
class OddNamesViewer : public OddNames {
protected:
    void SetUp() override
    {
        services.AskAnswer = [](const QString&) { return 6; };
        // Target is read when the folder is asked for, so a test can point the copy and the move
        // at different folders.
        services.FolderAnswer = [this](const QString&, const QString&) { return Target; };
        v = std::make_unique<TframeImageViewer>(services);
        v->resize(800, 600);
    }
    void TearDown() override
    {
        v.reset();
        OddNames::TearDown();
    }
    TTestServices services;
    std::unique_ptr<TframeImageViewer> v;
    QString Target;
};
}  // namespace

TEST_F(OddNamesViewer, SuchAFileIsViewedCopiedMovedAndDeleted)
{
    const QByteArray dir = folder("odd-view");
    rawWrite(dir + "b.png", png(0xff000000));
    // 50 by 20 differs from the neighbour's 40 by 30, so the bitmap size checked below shows which
    // file was loaded.
    rawWrite(dir + kOdd, png(0xffc02040, 50, 20));
    v->LoadFromFile(PathFromNative(dir + kOdd));
    // Loading ends some time after LoadFromFile returns; the document is not looked at before
    // that.
    ASSERT_TRUE(WaitForLoaded(v->Doc));
    ASSERT_FALSE(v->Doc.Bitmap().isNull()) << v->LastStatus.toStdString();
    EXPECT_EQ(v->Doc.Bitmap().size(), QSize(50, 20));
    EXPECT_EQ(v->Doc.Siblings().size(), 2);
    // The viewer must find the odd file among its siblings, which needs both paths to be in the
    // same encoded form.
    EXPECT_EQ(v->Doc.SiblingIndex(), v->Doc.Siblings().indexOf(PathFromNative(dir + kOdd)));
    EXPECT_EQ(v->InfoText("lblFilename"), "caf\\xE9.png");
    EXPECT_EQ(v->Caption().trimmed(), "caf\\xE9.png");

    const QByteArray copies = folder("odd-view-copies"), moved = folder("odd-view-moved");
    // The file work runs as a job; its outcome is there once the job has ended.
    auto finished = [&] {
        QDeadlineTimer deadline(60000);
        while (v->FileOperationRunning() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Reports the state of the job and not of the clock, so one that ends just at the deadline
        // still counts as finished.
        return !v->FileOperationRunning();
    };
    Target = PathFromNative(copies);
    v->Action("actFileOpCopy")->trigger();
    ASSERT_TRUE(finished());
    EXPECT_TRUE(rawExists(copies + kOdd)) << v->LastStatus.toStdString();
    EXPECT_TRUE(rawExists(dir + kOdd));
    Target = PathFromNative(moved);
    v->Action("actFileOpMove")->trigger();
    ASSERT_TRUE(finished());
    EXPECT_TRUE(rawExists(moved + kOdd)) << v->LastStatus.toStdString();
    EXPECT_FALSE(rawExists(dir + kOdd));

    // The original has been moved away, so the copy is opened for the delete.
    v->LoadFromFile(PathFromNative(copies + kOdd));
    ASSERT_TRUE(WaitForLoaded(v->Doc));
    ASSERT_FALSE(v->Doc.Bitmap().isNull());
    v->actFileOpDeleteExecute();
    ASSERT_TRUE(finished());
    EXPECT_FALSE(rawExists(copies + kOdd));
    // Deleting from the viewer also goes to the trash and keeps the raw name.
    EXPECT_TRUE(rawExists(trashFiles() + kOdd));
}

TEST_F(OddNamesViewer, ANameWithALineBreakShowsOnOneLine)
{
    const QByteArray dir = folder("odd-view-lines");
    rawWrite(dir + "two\nlines.png", png(0xff102030));
    v->LoadFromFile(PathFromNative(dir + "two\nlines.png"));
    ASSERT_TRUE(WaitForLoaded(v->Doc));
    ASSERT_FALSE(v->Doc.Bitmap().isNull());
    // Caption and file name label use the same one-line form as the browser.
    EXPECT_EQ(v->Caption().trimmed(), QString("two\u23CElines.png"));
    EXPECT_EQ(v->InfoText("lblFilename"), QString("two\u23CElines.png"));
}
