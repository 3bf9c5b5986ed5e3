/*
 * Drives a complete browser tab over generated folders and checks its state, labels and stored
 * settings. A fixture builds and shows the tab, records its questions and warnings instead of
 * opening boxes, and closes it after each test. Loading fills the file list, and previewing moves
 * the current index and the selection that the list and thumbnail views share. Thumbnails, list
 * columns and picture properties come from workers, so tests wait for these before reading
 * results. Tests that change the options restore a saved copy at the end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <QThreadPool>
#include <QTreeWidget>

#include "../foundation/ImageFixtures.h"
#include "BrowseFixtures.h"
#include "NoFileOverride.h"
#include "TestServices.h"
#include "TestUtil.h"
#include "browse/uBrowserListing.h"
#include "browse/uBrowserModel.h"
#include "browse/uFrameImageBrowser.h"
#include "browse/uFrameThumbNail.h"
#include "foundation/uWorkPools.h"
#include "foundation/uFileUtils.h"
#include "foundation/uBigIni.h"
#include "foundation/uHost.h"
#include "foundation/uTextUtils.h"
#include "shell/uOptions.h"
#include "browse/uFolderMonitor.h"
#include "browse/uFolderPanel.h"
#include "browse/uDirectoryFile.h"

using namespace TestUtil;
using namespace BrowseFixtures;

namespace {
class Browser : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(Host().DataFolder());
        f = std::make_unique<TframeImageBrowser>(SharedTestServices());
        // The answer is read at the moment of asking, so a test can change it between two
        // questions.
        f->Ask = [this](const QString& q) {
            Questions << q;
            return Answer;
        };
        f->Warn = [this](const QString&, const QString& m) { Warnings << m; };
        f->resize(1200, 800);
        f->show();
        // Lets the resize and show take effect before a test relies on the layout.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        f->CloseBrowser();
        f.reset();
    }
    // The fallback of -1 tells a missing setting from a stored 0, which is the code of the
    // single-image view.
    int storedView() const
    {
        return TBigIniFile(Host().MainIniFile()).ReadInteger(QStringLiteral("ImageBrowser"), QStringLiteral("DefaultView"), -1);
    }
    // Returns the path with a trailing slash, the form in which the browser reports its folder.
    // Callers can append names directly.
    static QString folderOf(int images, bool withSub)
    {
        const QString dir = freshDir(QStringLiteral("browse")) + QLatin1Char('/');
        if (withSub)
            QDir().mkpath(dir + QStringLiteral("Sub"));
        // Two-digit numbers keep name order equal to number order: 7 gives p07.jpg, which sorts
        // before p10.jpg.
        for (int i = 0; i < images; ++i)
            writeImage(dir + QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')), colourOf(i), 200, 150);
        return dir;
    }
    std::unique_ptr<TframeImageBrowser> f;
    QStringList Questions, Warnings;
    // The reload question takes 7 as No and 6 as Yes, so a test that sets nothing declines.
    int Answer = 7;
};
}

TEST_F(Browser, LoadSelectsAndPreviewsTheFirstEntryWithoutOpeningIt)
{
    const QString dir = folderOf(3, true);
    writeFile(dir + QStringLiteral("list.ivList"), "");
    f->LoadDirectory(dir + QStringLiteral("p01.jpg"));  // a file path loads its folder
    EXPECT_EQ(f->Folder, dir);
    // Five entries: the sub-folder, the list file and three pictures. The folder comes first
    // although its name sorts after list.ivList.
    ASSERT_EQ(f->Files.size(), 5);
    EXPECT_EQ(f->Files.first(), dir + QStringLiteral("Sub/"));
    EXPECT_EQ(f->Caption(), LastFolderName(dir));
    // Long after the load the tab still shows this folder: the sub-folder was not walked into.
    QTest::qWait(1200);
    EXPECT_EQ(f->Folder, dir);
    // The path given named p01.jpg, yet the first entry is current: loading by a file path picks
    // the folder, not the file.
    EXPECT_EQ(f->CurrentIndex, 0);
    EXPECT_EQ(f->GetCurrentItem(), dir + QStringLiteral("Sub/"));
    EXPECT_TRUE(f->Selection->isRowSelected(0, {}));
    EXPECT_EQ(f->Selection->selectedRows().size(), 1);
    EXPECT_EQ(f->PreviewWidth, 150);  // the folder icon
    EXPECT_TRUE(Warnings.isEmpty());
}

TEST_F(Browser, EmptyAndMissingFoldersShowNoImages)
{
    // The second folder is never created. Both must end in the same state and leave no directory
    // file behind.
    for (const QString& dir : {freshDir(QStringLiteral("empty")) + QLatin1Char('/'), freshDir() + QStringLiteral("/gone/")}) {
        f->LoadDirectory(dir);
        EXPECT_TRUE(f->Files.isEmpty());
        EXPECT_EQ(f->CurrentIndex, -1);
        EXPECT_EQ(f->lblFilename->text(), QStringLiteral("No Images Found!"));
        EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("directory.vtdir")));
        // With no entries there is no index to wrap to, so stepping has to leave -1 alone.
        f->actNavNextExecute();  // nothing to step through
        f->btnThumb_NavNextClick();
        EXPECT_EQ(f->CurrentIndex, -1);
    }
}

// A picture that cannot be shown, or a folder that cannot be listed, says why.
TEST_F(Browser, FailuresShowTheirReasonInsteadOfLoadedOrNoImages)
{
    // The one good picture, p00.jpg, sorts after all the bad files and is previewed as the last
    // entry further down.
    const QString dir = folderOf(1, false);
    const QString locked = writeImage(dir + QStringLiteral("locked.png"), Qt::red, 8, 8);
    // An empty permission set takes away reading for everyone, the owner included.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    // Each reason is compared as the start of the bracketed text, so more may follow it. The huge
    // picture is only a header claiming 20000 x 20000 pixels, so it has to be refused from its
    // stated size.
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {writeFile(dir + QStringLiteral("empty.jpg"), {}), QStringLiteral("The file is empty")},
        {writeFile(dir + QStringLiteral("notes.png"), "plain words\n"), QStringLiteral("Not a picture")},
        {writeFile(dir + QStringLiteral("huge.png"), ImageFixtures::pngHeaderOnly(20000, 20000)),
         QStringLiteral("Larger than the decoder's limit: 20000 x 20000 pixels")},
        {locked, QStringLiteral("Permission denied")},
    };
    // The picture goes in before the permissions are removed, since nothing could be added
    // afterwards.
    const QString closed = freshDir(QStringLiteral("closed")) + QLatin1Char('/');
    writeImage(closed + QStringLiteral("inside.jpg"), Qt::blue);
    QFile::setPermissions(closed, QFileDevice::Permissions());

    // The permission cases mean something only while this is in force, so the test stops if it is
    // not active.
    NoFileOverride asUser;
    ASSERT_TRUE(asUser.active());
    f->LoadDirectory(dir);
    for (const auto& c : cases) {
        f->ShowPreview(c.path);
        const QString shown = f->lblFilename->text();
        EXPECT_TRUE(shown.startsWith(QFileInfo(c.path).fileName() + QStringLiteral(" - [Failed To Load!] (") + c.reason))
            << shown.toStdString();
        // Zero shows that nothing is left over from a picture shown earlier.
        EXPECT_EQ(f->PreviewWidth, 0);
        EXPECT_EQ(f->CurrentIndex, f->Files.indexOf(c.path)) << "the entry stays current";
    }
    EXPECT_TRUE(Warnings.isEmpty()) << Warnings.join(QLatin1Char('|')).toStdString();

    f->ShowPreview(f->Files.last());
    // The total must be something other than 0 first, or the zero expected after the unreadable
    // folder would prove nothing.
    ASSERT_NE(f->lblTotal->text(), QStringLiteral("0"));
    f->LoadDirectory(closed);
    EXPECT_TRUE(f->Files.isEmpty());
    EXPECT_EQ(f->lblFilename->text(), QStringLiteral("Unable to read [") + closed + QStringLiteral("]! (Permission denied)"));
    // The page is the folder that could not be read, with nothing in it.
    EXPECT_EQ(f->PagePath(), closed);
    EXPECT_EQ(f->lblIndex->text(), QStringLiteral("0"));
    EXPECT_EQ(f->lblTotal->text(), QStringLiteral("0"));
}

// The preview shows at once; its properties and hashes come from a worker and fill the
// labels afterwards, only for the file still shown.
TEST_F(Browser, PreviewPropertiesArriveFromAWorkerForTheShownFileOnly)
{
    const QString dir = freshDir(QStringLiteral("props")) + QLatin1Char('/');
    const QString first = writeImage(dir + QStringLiteral("a.png"), Qt::red, 64, 32);
    const QString second = writeImage(dir + QStringLiteral("b.png"), Qt::blue, 20, 10);
    f->LoadDirectory(dir);
    // The expected hashes are computed directly from the files, apart from the preview's worker.
    const QString md5First = ComputeFileDigests(first, true, false, false)->md5;
    const QString md5Second = ComputeFileDigests(second, true, false, false)->md5;

    // A folder shown before the first picture's worker reports: that result is dropped.
    QDir().mkpath(dir + QStringLiteral("sub"));
    f->LoadDirectory(dir);
    // No events are processed between these two calls, so the first picture's result cannot reach
    // the labels before the folder has taken its place.
    f->ShowPreview(first);
    f->ShowPreview(dir + QStringLiteral("sub/"));
    // Waiting for the pool only ends the workers. Their results reach the labels when this thread
    // processes events, so both steps are needed, in this order.
    ASSERT_TRUE(IOPool().WaitForDone(30000));
    QCoreApplication::processEvents();
    EXPECT_NE(f->lblMD5->text(), md5First);
    EXPECT_TRUE(f->CurrentProperties.MD5.isEmpty());

    f->ShowPreview(second);
    // Checked before any waiting: the size has to be there without the worker.
    EXPECT_EQ(f->PreviewWidth, 20);
    EXPECT_EQ(f->lblWidth->text(), QStringLiteral("20")) << "the header's size shows at once";
    ASSERT_TRUE(IOPool().WaitForDone(30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(f->lblMD5->text(), md5Second);
    EXPECT_EQ(f->CurrentProperties.MD5, md5Second);
    EXPECT_EQ(f->lblHeight->text(), QStringLiteral("10"));

    // Going back to the picture whose result was dropped must fill the labels again.
    f->ShowPreview(first);
    ASSERT_TRUE(IOPool().WaitForDone(30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(f->lblMD5->text(), md5First);
    EXPECT_EQ(f->lblWidth->text(), QStringLiteral("64"));
}

TEST_F(Browser, NavigationWrapsAtTheEnds)
{
    const QString dir = folderOf(10, false);
    f->LoadDirectory(dir);
    // Wrapping does not carry the remainder over. Five on from 6 would be 11 and lands on 0, not
    // 1; five back from 2 would be -3 and lands on 9. Five on from 4 is exactly 9 and does not
    // wrap.
    struct Step {
        int from;
        void (TframeImageBrowser::*cmd)();
        int to;
    } steps[] = {
        {0, &TframeImageBrowser::actNavBackExecute, 9},     {9, &TframeImageBrowser::actNavNextExecute, 0},
        {6, &TframeImageBrowser::actNavNext5Execute, 0},    {2, &TframeImageBrowser::actNavBackFiveExecute, 9},
        {4, &TframeImageBrowser::actNavNext5Execute, 9},    {7, &TframeImageBrowser::actNavBackFiveExecute, 2},
        {5, &TframeImageBrowser::actNavTopExecute, 0},      {5, &TframeImageBrowser::actNavLastExecute, 9},
    };
    for (const Step& s : steps) {
        // Previewing the entry sets the starting index for the command.
        f->ShowPreview(f->Files.at(s.from));
        (f.get()->*s.cmd)();
        EXPECT_EQ(f->CurrentIndex, s.to) << "from " << s.from;
        EXPECT_EQ(f->Selection->selectedRows().size(), 1);
        EXPECT_TRUE(f->Selection->isRowSelected(s.to, {}));
    }
    // The main window's commands reach the same handlers.
    EXPECT_TRUE(f->Supports(QStringLiteral("actNavNext")));
    EXPECT_FALSE(f->Supports(QStringLiteral("actEditCut")));
    f->Execute(QStringLiteral("actNavFirst"));
    EXPECT_EQ(f->CurrentIndex, 0);
    // The label counts from 1 while CurrentIndex counts from 0.
    EXPECT_EQ(f->lblIndex->text(), QStringLiteral("1"));
    EXPECT_EQ(f->lblTotal->text(), QStringLiteral("10"));
}

TEST_F(Browser, ViewButtonsStoreTheDefaultViewUsedByTheNextLoad)
{
    const QString dir = folderOf(4, false);
    f->LoadDirectory(dir);
    // The stored code and the page number are different scales: the list is code 2 on page 1,
    // thumbnails are code 1 on page 2. Only the single image has 0 for both.
    struct {
        void (TframeImageBrowser::*click)();
        int code, page;
    } table[] = {{&TframeImageBrowser::btnView_ListClick, 2, 1},
                 {&TframeImageBrowser::btnView_ThumbsClick, 1, 2},
                 {&TframeImageBrowser::btnView_ImageClick, 0, 0}};
    for (const auto& row : table) {
        (f.get()->*row.click)();
        EXPECT_EQ(storedView(), row.code);
        // A second tab is used because it can know the chosen view only from the stored setting.
        TframeImageBrowser other(SharedTestServices());
        other.resize(800, 600);
        other.LoadDirectory(dir);
        EXPECT_EQ(other.CurrentPage(), row.page);
        other.CloseBrowser();
    }
}

TEST_F(Browser, ThumbnailViewFillsItsFirstPageAndSharesTheSelection)
{
    const QString dir = folderOf(30, false);
    // Chosen before the load, so that the folder opens directly on the thumbnail page.
    f->btnView_ThumbsClick();
    f->LoadDirectory(dir);
    QApplication::processEvents();
    EXPECT_EQ(f->CurrentPage(), 2);
    // The page size depends on the layout, so the expectations are worked out from it. The qMin
    // calls cover a page with room for more than 30 tiles.
    const int pageSize = f->sbThumbs->PageSize();
    ASSERT_GT(pageSize, 0);
    TThumbnailLoader::Shared().WaitForIdle();
    for (int row : f->sbThumbs->PageRows())
        EXPECT_NE(f->sbThumbs->ThumbOf(row), nullptr) << row;
    EXPECT_TRUE(f->lblPage->text().startsWith(QStringLiteral("Page 1 / ")));

    // Select all on the thumbnail page selects the page's tiles, and the list agrees.
    f->actSelectAllExecute();
    EXPECT_EQ(f->GetSelectedFiles().size(), qMin(pageSize, 30));
    EXPECT_EQ(f->Selection->selectedRows().size(), qMin(pageSize, 30));
    f->actSelectInvertExecute();
    // Inverting covers the whole folder, not just the visible page: with 12 tiles on a page, 12
    // selected become 18.
    EXPECT_EQ(f->Selection->selectedRows().size(), 30 - qMin(pageSize, 30));

    // Back from the first page reaches the last page.
    f->btnThumb_NavBackClick();
    // Integer division finds the last page's first entry: with 12 to a page, 29 / 12 is 2, so it
    // starts at 24.
    EXPECT_EQ(f->PageStart, ((30 - 1) / pageSize) * pageSize);
}

TEST_F(Browser, DoubleClickingEntriesOpensThem)
{
    const QString dir = folderOf(2, true);
    writeImage(dir + QStringLiteral("Sub/inner.png"), Qt::red, 50, 40);
    f->LoadDirectory(dir);
    f->btnView_ListClick();
    // The sub-folder is entry 0 and p00.jpg is 1, so this opens p01.jpg, 200 pixels wide.
    f->OpenEntry(2);  // an image: shown in the single-image view
    EXPECT_EQ(f->CurrentPage(), 0);
    EXPECT_EQ(f->CurrentIndex, 2);
    EXPECT_EQ(f->PreviewWidth, 200);
    f->OpenEntry(0);  // the sub-folder: loaded in this tab
    EXPECT_EQ(f->Folder, dir + QStringLiteral("Sub/"));
    EXPECT_EQ(f->Files, QStringList{dir + QStringLiteral("Sub/inner.png")});
    // The history holds the newest folder first.
    EXPECT_EQ(f->FolderHistory.first(), dir + QStringLiteral("Sub/"));
}

TEST_F(Browser, PropertiesAreWrittenOnlyWhenTheUserChangedThem)
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QLatin1Char('/');
    // The Pictures folder is deleted with all it holds, so a directory file from an earlier run
    // cannot upset the checks below.
    QDir(pictures).removeRecursively();
    for (int i = 0; i < 3; ++i)
        writeImage(pictures + QStringLiteral("q%1.jpg").arg(i), colourOf(i), 64, 48);
    const QString vtdir = pictures + QStringLiteral("directory.vtdir");
    f->LoadDirectory(pictures);
    f->actNavNextExecute();
    f->actNavNextExecute();
    EXPECT_FALSE(QFileInfo::exists(vtdir));  // browsing alone writes nothing there
    // A picture without a stored caption shows its name in brackets. This text is only displayed,
    // as no directory file exists yet.
    EXPECT_EQ(f->txtCaption->text(), QStringLiteral("[q2.jpg]"));

    f->txtCaption->setText(QStringLiteral("Sunset"));
    // Moving on from the last of three pictures wraps to the first, and the edit must be stored
    // under q2.jpg, the one being left.
    f->actNavNextExecute();  // moving on keeps the edit
    ASSERT_TRUE(QFileInfo::exists(vtdir));
    EXPECT_EQ(ReadFileProperties(pictures, QStringLiteral("q2.jpg")).Caption, QStringLiteral("Sunset"));
    // Returning to the picture shows the caption read back, not text left in the box.
    f->actNavLastExecute();
    EXPECT_EQ(f->txtCaption->text(), QStringLiteral("Sunset"));

    // An edit is not lost when another folder is loaded.
    f->txtCaption->setText(QStringLiteral("Dusk"));
    f->LoadDirectory(folderOf(1, false));
    EXPECT_EQ(ReadFileProperties(pictures, QStringLiteral("q2.jpg")).Caption, QStringLiteral("Dusk"));
}

TEST_F(Browser, MonitorAsksAndReloadsWhenTheFolderChanges)
{
    const QString dir = folderOf(2, false);
    f->LoadDirectory(dir);
    writeImage(dir + QStringLiteral("new.jpg"), Qt::green, 20, 20);
    // Calling the handler directly stands in for a timer tick.
    f->tmrMonitorTimer();
    EXPECT_TRUE(Questions.isEmpty());  // reloading on change is off by default
    EXPECT_EQ(f->Files.size(), 2);

    // This is a reference to the tab's live options, so a copy is taken before they are changed.
    recOptions& o = f->Options();
    const recOptions saved = o;
    o.IB_MonitorDir = o.IB_ReloadOnChange = o.IB_AskToReload = true;
    // Loading again applies the new options and takes in new.jpg, giving three files to compare
    // with.
    f->LoadDirectory(dir);
    ASSERT_EQ(f->Files.size(), 3);
    EXPECT_FALSE(f->Monitor->Polling());  // a local folder is watched, not polled
    writeImage(dir + QStringLiteral("newer.jpg"), Qt::blue, 20, 20);
    QElapsedTimer t;
    t.start();
    // The timer handler is not called here. The watcher has to raise the question itself while the
    // event loop runs, within five seconds.
    while (Questions.isEmpty() && t.elapsed() < 5000)
        QTest::qWait(50);
    ASSERT_EQ(Questions, QStringList{QStringLiteral("Directory Contents Have Changed, Okay to Reload?")});
    EXPECT_EQ(f->Files.size(), 3);  // answered No
    Answer = 6;
    // Declining does not settle the change for good: the next check still finds the difference and
    // reloads.
    f->tmrMonitorTimer();
    EXPECT_EQ(f->Files.size(), 4);
    EXPECT_TRUE(f->Files.contains(dir + QStringLiteral("newer.jpg")));
    o = saved;
}

// A filter narrows the shown entries, not the folder: the monitor leaves a filtered list alone
// until the folder itself changes.
TEST_F(Browser, MonitorKeepsAFilterUntilTheFolderChanges)
{
    const QString dir = folderOf(3, false);
    recOptions& o = f->Options();
    const recOptions saved = o;
    o.IB_ReloadOnChange = o.IB_AskToReload = true;
    f->LoadDirectory(dir);
    TFileProperties rated;
    rated.Rating = 8;
    // Written after the load, so the filter has to pick up the new rating. It also rewrites the
    // directory file, a change that must not count as a change of the folder.
    ASSERT_TRUE(WriteFileProperties(dir, QStringLiteral("p01.jpg"), rated));
    QTreeWidget* tree = f->FolderPanel->tvFilter;
    QTreeWidgetItem* rating8 = nullptr;
    // The filter entry is found by its text, among the children of the top-level items.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        for (int c = 0; c < tree->topLevelItem(i)->childCount(); ++c)
            if (tree->topLevelItem(i)->child(c)->text(0) == QStringLiteral("Rating - [8]"))
                rating8 = tree->topLevelItem(i)->child(c);
    ASSERT_NE(rating8, nullptr);
    // The signal carries no item, so the current one is set before it is emitted.
    tree->setCurrentItem(rating8);
    emit f->FolderPanel->filterActivated();
    ASSERT_EQ(f->Files, QStringList{dir + QStringLiteral("p01.jpg")});

    f->tmrMonitorTimer();  // the folder is as loaded (its directory file was rewritten)
    EXPECT_TRUE(Questions.isEmpty());
    // One entry is shown while the folder holds three. Comparing the shown list with the disk
    // would cause a reload here.
    EXPECT_EQ(f->Files.size(), 1);

    writeImage(dir + QStringLiteral("new.jpg"), Qt::green, 20, 20);
    Answer = 6;
    f->tmrMonitorTimer();
    EXPECT_EQ(Questions.size(), 1);
    // Four entries, the original three and the new one: the reload drops the filter.
    EXPECT_EQ(f->Files.size(), 4);
    o = saved;
}

TEST_F(Browser, SelectionCommandsByKind)
{
    const QString dir = folderOf(1, true);
    // Every file holds just "x", so their kinds can come only from the extensions.
    for (const char* name : {"a.ico", "b.ivList", "c.cbz", "d.png"})
        writeFile(dir + QLatin1String(name), "x");
    f->LoadDirectory(dir);
    f->btnView_ListClick();
    // A folder path ends in a slash, for which fileName() gives an empty string, so the sub-folder
    // is named by hand.
    auto selected = [this] {
        QStringList names;
        for (const QString& p : f->GetSelectedFiles())
            names << (p.endsWith(QLatin1Char('/')) ? QStringLiteral("Sub/") : QFileInfo(p).fileName());
        return names;
    };
    f->actSelectImagesExecute();
    // The icon counts as an image here and as a document below, so these two groups overlap. Each
    // command replaces the selection before it.
    EXPECT_EQ(selected(), (QStringList{"a.ico", "d.png", "p00.jpg"}));
    f->actSelectNotImagesExecute();
    EXPECT_EQ(selected(), (QStringList{"Sub/", "b.ivList", "c.cbz"}));
    f->actSelectDocumentsExecute();
    EXPECT_EQ(selected(), (QStringList{"a.ico", "b.ivList", "c.cbz"}));
    // The text matches in another letter case: .PNG finds d.png.
    f->SelectByFilename(QStringLiteral(".PNG"), false);
    EXPECT_EQ(selected(), (QStringList{"d.png"}));
    f->SelectByFilename(QStringLiteral(".PNG"), true);
    EXPECT_TRUE(selected().isEmpty());
    f->actSelectNoneExecute();
    EXPECT_TRUE(selected().isEmpty());
}

TEST_F(Browser, ListColumnsFillFromWorkers)
{
    const QString dir = folderOf(2, true);
    writeFile(dir + QStringLiteral("z.ivList"), "abc");
    f->LoadDirectory(dir);
    f->btnView_ListClick();
    // The cells are filled by workers, so nothing may be read before the model is idle.
    f->Model->WaitForIdle();
    auto cell = [this](int row, int col) { return f->Model->index(row, col).data().toString(); };
    EXPECT_EQ(cell(0, TBrowserModel::colSize), QStringLiteral("Directory"));
    // A folder and a file that is no image show different placeholders for width: "0px" here,
    // "0,000" for the list file in row 3.
    EXPECT_EQ(cell(0, TBrowserModel::colWidth), QStringLiteral("0px"));
    EXPECT_EQ(cell(1, TBrowserModel::colFilename), QStringLiteral("p00.jpg"));
    EXPECT_EQ(cell(1, TBrowserModel::colWidth), QStringLiteral("200"));
    EXPECT_EQ(cell(1, TBrowserModel::colHeight), QStringLiteral("150"));
    // The picture's bytes depend on the JPEG encoder, so only the length of 32 hex digits is
    // checked.
    EXPECT_EQ(cell(1, TBrowserModel::colMD5).size(), 32);
    EXPECT_EQ(cell(3, TBrowserModel::colWidth), QStringLiteral("0,000"));
    // The well-known MD5 of "abc", the content written to z.ivList.
    EXPECT_EQ(cell(3, TBrowserModel::colMD5), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_FALSE(f->Working);
}
