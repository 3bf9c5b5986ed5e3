#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeView>

#include "TestServices.h"
#include "TestUtil.h"
#include "browse/uBrowserModel.h"
#include "browse/uFrameThumbNail.h"
#include "IVListWait.h"
#include "lists/uFrameIVList.h"
#include "shell/uMain.h"
#include "shell/uPageKinds.h"
#include "shell/uTabCommands.h"

using TestUtil::freshDir;
using TestUtil::readFile;
using TestUtil::writeFile;

namespace {
// A picture of noise, so that its file size grows with its side.
QString writeNoisePng(const QString& path, int side)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage img(side, side, QImage::Format_RGB32);
    QRandomGenerator rng{quint32(side)};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            img.setPixel(x, y, rng.generate() | 0xFF000000u);
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
}

class IVListFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = freshDir("ivlframe");
        big = writeNoisePng(dir + "/big.png", 80);      // about 19 Kb
        small = writeNoisePng(dir + "/small.png", 8);   // a few hundred bytes
        medium = writeNoisePng(dir + "/medium.png", 40);  // about 5 Kb
        list = writeFile(dir + "/photos.ivList", "big.png\r\nsmall.png\r\nmedium.png\r\n");
    }
    std::unique_ptr<TframeIVList> open(const QString& file)
    {
        auto f = std::make_unique<TframeIVList>(services);
        f->resize(1000, 700);
        f->show();
        EXPECT_TRUE(f->LoadFromFile(file));
        WaitIdle(*f);
        return f;
    }
    void selectShownRow(TframeIVList& f, int row)
    {
        f.Selection->select(f.Proxy->index(row, 0),
                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    TTestServices services;
    QString dir, big, small, medium, list;
};
}

// Sizes sort as numbers (as text "19.xx Kb" would come before "3xx bytes"), and Delete after
// the sort removes the file that was selected, not the one at that row number in the file.
TEST_F(IVListFrame, HeaderSortThenDeleteRemovesTheSelectedEntry)
{
    auto f = open(list);
    f->btnView_ListClick();
    WaitIdle(*f);
    f->lvListView->header()->setSortIndicator(TBrowserModel::colSize, Qt::AscendingOrder);
    WaitIdle(*f);
    EXPECT_EQ(f->ShownOrder(), (QStringList{small, medium, big}));
    EXPECT_EQ(f->Doc.Entries(), (QStringList{big, small, medium})) << "the document keeps its order until saved";
    selectShownRow(*f, 0);
    EXPECT_EQ(f->GetSelectedFiles(), QStringList{small});
    f->actContentDeleteExecute();
    EXPECT_EQ(f->Doc.Count(), 3) << "a dismissed question deletes nothing";
    services.AskAnswer = [](const QString&) { return 6; };
    f->actContentDeleteExecute();
    EXPECT_EQ(f->Doc.Entries(), (QStringList{big, medium}));
    EXPECT_EQ(f->ShownOrder(), (QStringList{medium, big}));
    EXPECT_TRUE(f->Modified());
    EXPECT_TRUE(f->Caption().endsWith("*")) << f->Caption().toStdString();
    EXPECT_TRUE(QFileInfo::exists(small)) << "deleting an entry leaves its file";

    // Save writes the order shown and clears the mark.
    EXPECT_EQ(f->actFileSaveExecute(), SaveOutcome::Saved);
    EXPECT_EQ(readFile(list), "medium.png\r\nbig.png\r\n");
    EXPECT_FALSE(f->Caption().endsWith("*"));
}

// Dates sort as dates, not as the text of the local format.
TEST_F(IVListFrame, DatesSortAsDates)
{
    const QDateTime base = QDateTime::currentDateTime();
    const struct {
        QString path;
        int days;
    } when[] = {{big, -400}, {small, -3}, {medium, -40}};
    for (const auto& w : when) {
        QFile file(w.path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(base.addDays(w.days), QFileDevice::FileModificationTime);
    }
    auto f = open(list);
    f->btnView_ListClick();
    f->lvListView->header()->setSortIndicator(TBrowserModel::colModified, Qt::DescendingOrder);
    EXPECT_EQ(f->ShownOrder(), (QStringList{small, medium, big}));
}

// Entries whose files are on a disk that is not mounted stay as missing rows and are saved.
TEST_F(IVListFrame, MissingEntriesAreShownAndKept)
{
    const QString offline = "/media/not-mounted-" + QFileInfo(dir).fileName() + "/p.jpg";
    writeFile(list, ("big.png\r\n" + offline + "\r\n").toUtf8());
    auto f = open(list);
    ASSERT_EQ(f->Model->rowCount(), 2);
    EXPECT_TRUE(f->Model->IsMissingRow(1));
    EXPECT_EQ(f->Model->index(1, TBrowserModel::colFileType).data().toString(), "File is Missing");
    f->LoadFromFile(list);
    f->Doc.SetModified(true);
    ASSERT_EQ(f->actFileSaveExecute(), SaveOutcome::Saved);
    EXPECT_TRUE(readFile(list).contains(offline.toUtf8()));
}

// A deleted list file is one state, reported once; the watch rests while the window is busy.
TEST_F(IVListFrame, DeletedListFileIsReportedOnce)
{
    auto f = open(list);
    ASSERT_TRUE(QFile::remove(list));
    services.SetBusy(true);
    f->tmrChangedTimer();
    EXPECT_TRUE(services.Warnings.isEmpty()) << "nothing while busy";
    services.SetBusy(false);
    for (int i = 0; i < 4; ++i)
        f->tmrChangedTimer();
    EXPECT_EQ(services.Warnings.size(), 1);
    EXPECT_TRUE(services.Questions.isEmpty());
    EXPECT_EQ(f->Doc.Count(), 3);
    EXPECT_TRUE(f->tmrChanged->isActive());
}

// An outside change asks; with AutoReload on the list reloads without asking.
TEST_F(IVListFrame, OutsideChangeAsksOrReloads)
{
    auto f = open(list);
    auto touch = [this](const QByteArray& text, int secs) {
        writeFile(list, text);
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addSecs(secs), QFileDevice::FileModificationTime);
    };
    touch("big.png\r\n", -50);
    services.AskAnswer = [](const QString&) { return 7; };
    f->tmrChangedTimer();
    EXPECT_EQ(services.Questions, QStringList{"File is modified, reload?"});
    EXPECT_EQ(f->Doc.Count(), 3) << "declined";
    f->tmrChangedTimer();
    EXPECT_EQ(services.Questions.size(), 1) << "asked once per change";
    services.Options.IVList_AutoReload = true;
    touch("big.png\r\nsmall.png\r\n", -20);
    f->tmrChangedTimer();
    EXPECT_EQ(services.Questions.size(), 1);
    EXPECT_EQ(f->Doc.Entries(), (QStringList{big, small}));
}

// New and Open ask before they drop a modified list; Cancel of Save As keeps it.
TEST_F(IVListFrame, NewAndOpenAskBeforeDroppingChanges)
{
    auto f = open(list);
    f->btnView_ListClick();
    selectShownRow(*f, 0);
    services.AskAnswer = [](const QString&) { return 6; };
    f->actContentDeleteExecute();
    ASSERT_TRUE(f->Modified());
    services.Questions.clear();
    services.AskAnswer = [](const QString&) { return 7; };
    f->actFileOpenExecute();
    EXPECT_EQ(services.Questions.value(0), "[photos.ivList] Is Modified, Save?");
    services.AskAnswer = [](const QString&) { return 6; };
    services.OpenFileAnswer = [this](const QString&, const QString&, const QString&) { return list; };
    f->actFileOpenExecute();
    EXPECT_EQ(services.Questions.size(), 2);
    EXPECT_EQ(f->Doc.Count(), 2) << "saved, then opened again";
    EXPECT_FALSE(f->Modified());
}

// The first thumbnail page is followed by a page holding the last entry alone; the page menu
// names the first and last entry of each page.
TEST_F(IVListFrame, ThumbnailPagingReachesTheLastEntry)
{
    auto f = open(list);
    f->btnView_ThumbsClick();
    QApplication::processEvents();
    const int p = f->sbThumbs->PageSize();
    ASSERT_GT(p, 1);
    QStringList files;
    for (int i = 0; i <= p; ++i)
        files << writeNoisePng(dir + QStringLiteral("/many/%1.png").arg(i, 3, 10, QLatin1Char('0')), 4);
    f->LoadFromList(files);
    f->btnView_ThumbsClick();
    WaitIdle(*f);
    EXPECT_EQ(f->sbThumbs->PageRows().size(), p);
    f->btnThumb_NavNextClick();
    EXPECT_EQ(f->sbThumbs->PageRows(), QList<int>{p});
    EXPECT_EQ(f->sbThumbs->PathAt(p), files.last());
    EXPECT_EQ(f->lblPage->text(), "Page 2 / 2");
    f->btnThumb_NavNextClick();
    EXPECT_EQ(f->sbThumbs->PageStart(), 0);
    f->btnThumb_NavBackClick();
    EXPECT_EQ(f->sbThumbs->PageStart(), p);
    const auto items = f->PageMenuItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1].first, QStringLiteral("Page 2 - (%1/%1)").arg(p + 1));
    EXPECT_EQ(items[0].first, QStringLiteral("Page 1 - (1/%1)").arg(p));
}

// The page arithmetic for a page of 20 tiles.
TEST(IVListPaging, PagesOfTwenty)
{
    const struct {
        int count, start;
        int next, back;
    } cases[] = {
        {21, 0, 20, 20},  // the 21st entry has a page of its own, reached both ways
        {21, 20, 0, 0},
        {50, 0, 20, 40},
        {50, 40, 0, 20},
        {10, 0, 0, 0},
        {20, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " from " << c.start);
        EXPECT_EQ(NextPageStart(c.start, 20, c.count), c.next);
        EXPECT_EQ(BackPageStart(c.start, 20, c.count), c.back);
    }
    EXPECT_EQ(ThumbPageLabel(20, 20, 21), "Page 2 / 2");
    EXPECT_EQ(PageSkipItems(20, 21).value(1).first, "Page 2 - (21/21)");
}

// The image page steps through the list, wrapping at both ends, and shows the entry's details.
TEST_F(IVListFrame, ImagePageStepsAndWraps)
{
    auto f = open(list);
    EXPECT_EQ(f->CurrentPage(), TframeIVList::pgImage);
    EXPECT_EQ(f->CurrentEntry(), big);
    EXPECT_EQ(f->lblWidth->text(), "80");
    f->actNavBackExecute();
    WaitIdle(*f);
    EXPECT_EQ(f->CurrentEntry(), medium);
    EXPECT_EQ(f->lblWidth->text(), "40");
    EXPECT_EQ(f->lblIndex->text(), "2");
    f->actNavNextExecute();
    WaitIdle(*f);
    EXPECT_EQ(f->CurrentEntry(), big);
    f->actNavNext5Execute();
    EXPECT_EQ(f->CurrentIndex(), 0) << "beyond the end wraps to the first";
    f->SelectFile(small);
    WaitIdle(*f);
    EXPECT_EQ(f->GetSelectedFiles(), QStringList{small});
    EXPECT_EQ(f->GetCurrentItem(), small);
}

// Search results and other hand-overs open as an untitled list: not watched, saved through
// Save As.
TEST_F(IVListFrame, UntitledListFromHandOver)
{
    OpenUntitledImageList(services, {big, small});
    ASSERT_EQ(services.Pages.size(), 1);
    auto* f = dynamic_cast<TframeIVList*>(services.Pages.first());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Caption(), "Untitled");
    EXPECT_EQ(f->Doc.Entries(), (QStringList{big, small}));
    EXPECT_FALSE(f->tmrChanged->isActive());
    const QString target = dir + "/saved.ivList";
    services.SaveFileAnswer = [&](const QString&, const QString&, const QString&) { return target; };
    EXPECT_EQ(f->SaveDocument(), SaveOutcome::Saved);
    EXPECT_EQ(services.Pickers.value(0), "save: Save to IVList file...");
    EXPECT_EQ(readFile(target), "big.png\r\nsmall.png\r\n");
    EXPECT_EQ(f->Caption(), "saved.ivList");
}

// Through the real main window: an image list opens in its own tab kind, and closing the
// tab of a modified list asks first; Cancel keeps it open.
TEST_F(IVListFrame, MainWindowOpensTheListAndAsksBeforeClosingIt)
{
    RegisterImageListPages();
    TTestServices prompts;  // the window's questions (answered Yes) and messages
    prompts.AskAnswer = [](const QString&) { return TAnswer::Yes; };
    auto w = std::make_unique<TfrmMain>(nullptr, &prompts);
    QStringList asked;
    auto answer = QMessageBox::Cancel;
    auto* tabs = w->findChild<TTabCommands*>();
    ASSERT_NE(tabs, nullptr);
    tabs->AskYesNoCancel = [&](const QString& q) {
        asked << q;
        return answer;
    };
    w->Action("actSettingsTabularView")->setChecked(false);
    w->OpenPath(list);
    auto* f = dynamic_cast<TframeIVList*>(w->ActivePage());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->PageKind(), PageKind::IVList);
    EXPECT_EQ(f->Doc.Count(), 3);
    f->btnView_ListClick();
    f->Selection->select(f->Proxy->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    f->actContentDeleteExecute();
    w->CloseActiveTab();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("photos.ivList")) << asked[0].toStdString();
    EXPECT_EQ(w->ActivePage(), f) << "Cancel keeps the tab";
    answer = QMessageBox::Yes;
    w->CloseActiveTab();
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(readFile(list), "big.png\r\nmedium.png\r\n") << "Yes saved before closing";
    w.reset();
}
