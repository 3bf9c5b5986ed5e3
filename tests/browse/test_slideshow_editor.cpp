/*
 * Checks the slide show editor tab, on its own and inside the main window. Rows take their paths
 * and sizes at once, while digests come from worker threads and have to find their row again
 * later. Changes to rows or options mark the show as modified, and a successful save clears the
 * mark. Questions, messages and file pickers go through the test services, so the tests choose the
 * answers in advance and read back what was asked. The last tests send commands through the main
 * window to see that they reach the editor.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCryptographicHash>
#include <QFile>
#include <QListWidget>
#include <QScrollBar>
#include <QStackedWidget>
#include <QSpinBox>
#include <QTreeWidget>

#include "PoolHold.h"
#include "TestServices.h"
#include "TestUtil.h"
#include "foundation/uBigIni.h"
#include "foundation/uFileListView.h"
#include "uFrameSlideShowEditor.h"

using TestUtil::freshDir;
using TestUtil::writeFile;

namespace {
// Gives each test a fresh folder and services that record questions and messages instead of
// opening dialogs.
class SlideShowEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Answer is read when the question comes up, so a test can change its mind between two
        // commands.
        Services.AskAnswer = [this](const QString&) { return TAnswer(Answer); };
        dir = freshDir();
    }
    QString file(const QString& name, const QByteArray& bytes = "data")
    {
        return writeFile(dir + "/" + name, bytes);
    }
    // The editors' questions and messages; Messages reads "title|text".
    TTestServices Services;
    // These refer to lists inside Services, which therefore has to be declared before them.
    QStringList& Questions = Services.Questions;
    QStringList& Messages = Services.Messages;
    // With 6 the editor goes ahead with a removal, with 7 it leaves the rows alone.
    int Answer = 6;
    QString dir;
};

// Hex text, the form in which the digest column shows it.
QString md5(const QByteArray& b) { return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex()); }
}

TEST_F(SlideShowEditor, RowsCarrySizeAndDigestFilledInTheBackground)
{
    TframeSlideShowEditor ed(Services);
    const QString a = file("a.jpg", "hello");
    const QString b = file("b.png", QByteArray(2048, 'x'));
    // Every I/O thread held: the sizes show at once, the digests only from a worker.
    TPoolHold hold(IOPool());
    // Without a held pool a worker could fill the digest before the test has looked at the empty
    // cell.
    ASSERT_TRUE(hold.Held());
    EXPECT_TRUE(ed.AddFile(a));
    EXPECT_FALSE(ed.AddFile(a));  // exactly the same text: listed once
    EXPECT_TRUE(ed.AddFile(dir + "//a.jpg"));  // written differently: a row of its own
    EXPECT_TRUE(ed.AddFile(b));
    // A missing file gets a row as well; its size and digest cells stay empty, even after the
    // digests are done.
    EXPECT_TRUE(ed.AddFile(dir + "/gone.jpg"));
    // Five calls, four rows: only the exact repeat was turned away.
    ASSERT_EQ(ed.lvListView->Count(), 4);
    EXPECT_EQ(ed.lvListView->Cell(0, 1), "5 bytes");
    EXPECT_EQ(ed.lvListView->Cell(0, 2), "") << "the digest was taken on the GUI thread";
    // From here the workers can run. The wait returns once the digests are in or 10 seconds have
    // passed.
    hold.Release();
    ASSERT_TRUE(ed.WaitForDigests(10000));
    EXPECT_EQ(ed.lvListView->Cell(0, 1), "5 bytes");
    EXPECT_EQ(ed.lvListView->Cell(0, 2), md5("hello"));
    // Row 2 is b.png, since the second spelling of a.jpg took row 1.
    EXPECT_EQ(ed.lvListView->Cell(2, 2), md5(QByteArray(2048, 'x')));
    EXPECT_EQ(ed.lvListView->Cell(3, 1), "");
    EXPECT_EQ(ed.lvListView->Cell(3, 2), "");
}

TEST_F(SlideShowEditor, DigestsOfRemovedRowsAreDropped)
{
    TframeSlideShowEditor ed(Services);
    QStringList files;
    // Forty files of 100000 bytes each, so that digests may well be outstanding when the rows are
    // cleared. The letter of the content goes with the number of the file.
    for (int i = 0; i < 40; ++i)
        files << file(QString("f%1.jpg").arg(i), QByteArray(100000, char('a' + i % 26)));
    for (const QString& f : files)
        ed.AddFile(f);
    ed.actContentsClearExecute();
    ASSERT_EQ(ed.lvListView->Count(), 0);
    // This file now sits in row 0, where f0.jpg was before. A late digest stored by row number
    // would put the wrong value there; the right one is that of 100000 times 'd', the fourth
    // letter.
    ed.AddFile(files[3]);
    ASSERT_TRUE(ed.WaitForDigests(10000));
    ASSERT_EQ(ed.lvListView->Count(), 1);
    EXPECT_EQ(ed.lvListView->Cell(0, 2), md5(QByteArray(100000, 'd')));
}

TEST_F(SlideShowEditor, LoadAppendsSaveWritesOnceAndCaptionShowsChanges)
{
    const QString a = file("a.jpg"), b = file("b.jpg"), c = file("c.jpg");
    // Entry 1 is relative, entry 2 is a full path and entry 3 repeats the first, so after
    // resolving two rows remain.
    const QString show = writeFile(dir + "/show.vtSlideShow",
                                   "[Options]\r\nFullscreen=0\r\nFormWidth=640\r\nRandom=1\r\n"
                                   "[Files]\r\nCount=3\r\n1=a.jpg\r\n2=" + b.toUtf8() + "\r\n3=a.jpg\r\n");
    TframeSlideShowEditor ed(Services);
    ASSERT_TRUE(ed.LoadFromFile(show));
    EXPECT_EQ(ed.RowPaths(), (QStringList{a, b}));
    EXPECT_EQ(ed.Caption(), "show.vtSlideShow");
    // Filling the rows and controls while loading must not count as a change.
    EXPECT_FALSE(ed.Modified());
    EXPECT_FALSE(ed.chkFullscreen->isChecked());
    EXPECT_EQ(ed.seWidth->value(), 640);
    // The file gives no height, so the default is shown.
    EXPECT_EQ(ed.seHeight->value(), 768);
    // Item 5 of the option list stands for Random, which the file sets; a change in the order of
    // the items would break this.
    EXPECT_EQ(ed.lbOptions->item(5)->checkState(), Qt::Checked);

    // Move down on the last row moves nothing but counts as a change.
    ed.lvListView->SetRowSelected(1, true);
    ed.actContentsMoveDownExecute();
    EXPECT_EQ(ed.RowPaths(), (QStringList{a, b}));
    EXPECT_EQ(ed.Caption(), "show.vtSlideShow-*");
    // Row 1 is still selected after the move that went nowhere, so b moves above a.
    ed.actContentsMoveUpExecute();
    EXPECT_EQ(ed.RowPaths(), (QStringList{b, a}));

    ed.AddFile(c);
    // The show already has a file name, so the save goes back to that file.
    ASSERT_EQ(ed.actFileSaveExecute(), SaveOutcome::Saved);
    EXPECT_FALSE(ed.Modified());
    TSlideShowDocument saved;
    saved.Load(show);
    EXPECT_EQ(saved.Files, (QStringList{b, a, c}));
    EXPECT_FALSE(saved.Options.Fullscreen);
    EXPECT_TRUE(saved.Options.Random);

    // A second show opened in the same tab adds its rows; the tab now differs from its file.
    const QString other = writeFile(dir + "/other.vtSlideShow", "[Files]\r\nCount=2\r\n1=c.jpg\r\n2=d.jpg\r\n");
    ASSERT_TRUE(ed.LoadFromFile(other));
    // c.jpg is listed already and is not added twice; d.jpg comes in at the end although no such
    // file exists.
    EXPECT_EQ(ed.RowPaths(), (QStringList{b, a, c, dir + "/d.jpg"}));
    EXPECT_TRUE(ed.chkFullscreen->isChecked());  // the options of the opened show
    EXPECT_TRUE(ed.Modified());
    // The tab now takes the name of the file opened last, so the next save goes there with the
    // rows of both shows.
    EXPECT_EQ(ed.GetFileName(), other);
}

TEST_F(SlideShowEditor, OptionChangesMarkTheShow)
{
    TframeSlideShowEditor ed(Services);
    ASSERT_TRUE(ed.LoadFromFile(writeFile(dir + "/s.vtSlideShow", "[Options]\r\nInterval=5000\r\n")));
    EXPECT_EQ(ed.seInterval->value(), 5000);
    EXPECT_FALSE(ed.Modified());
    // The same control that loading filled without a mark now sets one, because the value was
    // changed afterwards.
    ed.seInterval->setValue(2000);
    EXPECT_TRUE(ed.Modified());
    EXPECT_EQ(ed.ToDocument().Options.Interval, 2000);
}

TEST_F(SlideShowEditor, SortFlipsDirection)
{
    TframeSlideShowEditor ed(Services);
    // The paths need not exist, as sorting goes by their text.
    for (const char* n : {"/p/b.jpg", "/p/c.jpg", "/p/a.jpg"})
        ed.AddFile(n);
    ed.actContentsSortExecute();
    EXPECT_EQ(ed.RowPaths(), (QStringList{"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}));
    // Each run turns the direction round: first ascending, then descending.
    ed.actContentsSortExecute();
    EXPECT_EQ(ed.RowPaths(), (QStringList{"/p/c.jpg", "/p/b.jpg", "/p/a.jpg"}));
}

TEST_F(SlideShowEditor, DeleteClearAndCheckForMissingAsk)
{
    TframeSlideShowEditor ed(Services);
    const QString a = file("a.jpg"), b = file("b.jpg");
    // Present and missing files alternate, so the missing ones are not simply a block at one end.
    for (const QString& p : {a, QString("/gone/1.jpg"), b, QString("/gone/2.jpg")})
        ed.AddFile(p);
    // Selects without asking or removing anything.
    ed.actSelectByMissingExecute();
    EXPECT_EQ(ed.GetSelectedFiles(), (QStringList{"/gone/1.jpg", "/gone/2.jpg"}));
    ed.actSelectInvertExecute();
    EXPECT_EQ(ed.GetSelectedFiles(), (QStringList{a, b}));

    Answer = 7;
    ed.actContentsDeleteExecute();
    // The number is that of the selected rows, a and b, not of all four.
    EXPECT_EQ(Questions.last(), "Are you certain you wish to delete [2] items?");
    EXPECT_EQ(ed.lvListView->Count(), 4);

    // The check for missing files asks too, and with a refusal it must keep them.
    ed.actContentsCheckExecute();
    EXPECT_EQ(ed.lvListView->Count(), 4);
    Answer = 6;
    ed.actContentsCheckExecute();
    EXPECT_EQ(ed.RowPaths(), (QStringList{a, b}));
    EXPECT_EQ(Messages.last(), "Vistrel|2 - Items removed.");
    // A removed path may be added again.
    EXPECT_TRUE(ed.AddFile("/gone/1.jpg"));

    ed.actSelectAllExecute();
    // The rows are a, b and the path added again. Taking row 0 out of the selection leaves two to
    // delete.
    ed.lvListView->SetRowSelected(0, false);
    ed.actContentsDeleteExecute();
    EXPECT_EQ(ed.RowPaths(), QStringList{a});
    ed.actContentsClearExecute();
    // Clearing asks with the number of rows in the list, which is down to one.
    EXPECT_EQ(Questions.last(), "Are you certain you wish to delete [1] items?");
    EXPECT_TRUE(ed.RowPaths().isEmpty());
    EXPECT_TRUE(ed.Modified());
}

TEST_F(SlideShowEditor, RoutedCommands)
{
    TframeSlideShowEditor ed(Services);
    for (const char* c : {"actFileSave", "actFileSaveAs", "actFileExport", "actSelectAll", "actSelectNone",
                          "actSelectInvert", "actSelectBySearch", "actSelectByMissing"})
        EXPECT_TRUE(ed.Supports(c)) << c;
    // A command the editor does not handle must be declined, so that the window does not offer it
    // here.
    EXPECT_FALSE(ed.Supports("actNavNext"));
    ed.AddFile("/p/a.jpg");
    EXPECT_TRUE(ed.Execute("actSelectAll"));
    EXPECT_EQ(ed.GetCurrentItem(), "/p/a.jpg");
    EXPECT_TRUE(ed.Execute("actFileExport"));
    EXPECT_EQ(Messages.last(), "Vistrel|WIP");
}

TEST_F(SlideShowEditor, FailedSaveKeepsTheChanges)
{
    TframeSlideShowEditor ed(Services);
    ed.AddFile("/p/a.jpg");
    ed.SetModified(true);
    // The folder does not exist, so the save fails. The mark stays, the tab does not take the name
    // it could not write to, and the user gets a message.
    EXPECT_FALSE(ed.SaveToFile(dir + "/missing/folder/s.vtSlideShow"));
    EXPECT_TRUE(ed.Modified());
    EXPECT_TRUE(ed.GetFileName().isEmpty());
    EXPECT_FALSE(Messages.isEmpty());
}

#include <QFileInfo>
#include <QTabWidget>

#include "DialogDriver.h"
#include "shell/uMain.h"
#include "shell/uPageKinds.h"

TEST_F(SlideShowEditor, MainWindowNewSlideShowCommandCreatesTheFileAndTab)
{
    // Tells the window how to create pages of this kind; needed before it can open a slide show.
    RegisterSlideShowPages();
    TfrmMain main(nullptr, &Services);
    QCoreApplication::processEvents();  // the commands are joined once the window exists
    const QString target = dir + "/fresh";
    // Queued before the command is triggered, as the picker is answered during the trigger. The
    // name has no extension, so the command has to add .vtSlideShow.
    Services.PickerAnswers << QStringList{target};  // the save picker, through the window's services
    main.Action("actFileNewSlideShow")->trigger();
    EXPECT_EQ(Services.Pickers, QStringList{"save: Create new slide show..."});
    ASSERT_EQ(main.ActivePageKind(), PageKind::SlideShowEditor);
    auto* ed = qobject_cast<TframeSlideShowEditor*>(main.ActivePage());
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->GetFileName(), target + ".vtSlideShow");
    EXPECT_TRUE(QFileInfo(target + ".vtSlideShow").isFile());
    EXPECT_FALSE(ed->Modified());
    EXPECT_EQ(ed->PagePath(), target + ".vtSlideShow");
    // The folder of the new show is remembered as the document folder, with its trailing slash.
    EXPECT_EQ(main.Options.Dirs.DocumentDir, dir + "/");

    // The dispatcher opens an existing show in a kind-7 tab.
    const QString other = writeFile(dir + "/other.vtSlideShow", "[Files]\r\nCount=1\r\n1=x.jpg\r\n");
    main.OpenPath(other);
    auto* second = qobject_cast<TframeSlideShowEditor*>(main.ActivePage());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->RowPaths(), QStringList{dir + "/x.jpg"});
    // Opening the second show adds a tab and leaves the first one in place.
    EXPECT_EQ(main.TabCount(), 2);
}

namespace {
// Share of the pixels in the rectangle that stand out from the given background.
double contrastingShare(const QImage& img, const QRect& r, QRgb background)
{
    // Despite its name, bright also counts pixels darker than the background, since the grey
    // values are compared by their absolute difference.
    int bright = 0, all = 0;
    // The bottom and right of a QRect are still inside it, hence <= in both loops.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x, ++all)
            if (qAbs(qGray(img.pixel(x, y)) - qGray(background)) > 80)
                ++bright;
    // An empty rectangle has no pixels and gives 0 instead of a division by zero.
    return all ? double(bright) / all : 0.0;
}
}

TEST_F(SlideShowEditor, SelectorIconsAndOtherOptionsAreReadableAtTheDefaultSize)
{
    TframeSlideShowEditor ed(Services);
    ed.resize(1024, 600);
    ed.show();
    // Selecting the second node also switches to the page with the option list, which has to be
    // visible to be measured.
    ed.tvSelector->setCurrentItem(ed.tvSelector->topLevelItem(1));
    ASSERT_EQ(ed.nbSelector->currentIndex(), 1);
    // Lets pending layout and paint events run, so the positions read below belong to the final
    // size.
    QCoreApplication::processEvents();

    // Every option row is on screen at once, without scrolling inside the small list.
    QListWidget* list = ed.lbOptions;
    ASSERT_EQ(list->count(), 7);
    const int viewport = list->viewport()->height();
    for (int i = 0; i < list->count(); ++i) {
        const QRect row = list->visualItemRect(list->item(i));
        EXPECT_GE(row.top(), 0) << i;
        // The bottom of a QRect is its last line, so a row that just fits ends at viewport - 1.
        EXPECT_LE(row.bottom(), viewport - 1) << "option row " << i << " is cut off or needs scrolling";
    }
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);

    // Each node's icon shows on the dark background, selected or not.
    const QImage shot = ed.tvSelector->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int icon = ed.tvSelector->iconSize().width();
    for (int i = 0; i < 2; ++i) {
        const QRect row = ed.tvSelector->visualItemRect(ed.tvSelector->topLevelItem(i));
        // Six pixels more than the icon leave room for its margin, but never more than the row
        // has.
        const QRect iconArea(row.left(), row.top(), qMin(icon + 6, row.width()), row.height());
        // Taken near the right end of the same row, because the selected row may have a background
        // of its own.
        const QRgb background = shot.pixel(row.right() - 2, row.center().y());
        // More than 2 percent must stand out: in an area of 20 by 20, that is more than 8 of 400
        // pixels.
        EXPECT_GT(contrastingShare(shot, iconArea, background), 0.02) << "icon of node " << i << " is not visible";
    }
}

#include <QLineEdit>
#include <QPushButton>

#include "foundation/ufrmDLGSearchBy.h"
#include "shell/uCommandRouting.h"

// Each command the routing table gives the editor, run from the main window's menus, reaches
// the editor's handler and does its work.
TEST_F(SlideShowEditor, EveryRoutedCommandRunsItsHandlerFromTheMainWindow)
{
    RegisterSlideShowPages();
    TfrmMain main(nullptr, &Services);
    QCoreApplication::processEvents();
    const QString a = file("a.jpg"), b = file("b.png");
    // The third file is never created, which gives the search for missing files something to find.
    const QString show = writeFile(dir + "/routes.vtSlideShow",
                                   "[Files]\r\nCount=3\r\n1=a.jpg\r\n2=b.png\r\n3=gone.jpg\r\n");
    main.OpenPath(show);
    auto* ed = qobject_cast<TframeSlideShowEditor*>(main.ActivePage());
    ASSERT_NE(ed, nullptr);
    ASSERT_EQ(ed->RowPaths().size(), 3);
    // Names without folders, sorted, so the comparison does not depend on the order of rows or
    // selection.
    auto selected = [ed] {
        QStringList out;
        for (const QString& f : ed->lvListView->SelectedFiles())
            out << QFileInfo(f).fileName();
        out.sort();
        return out;
    };
    const QString copy = dir + "/copy";
    // One command with an optional preparation and a check of its effect.
    struct Row {
        const char* command;
        std::function<void()> arrange;
        std::function<bool()> ran;
    };
    // The rows run in this order on the same editor, and the order matters: inverting gives three
    // selected files because the command before it selected none.
    const Row rows[] = {
        {"actSelectAll", {}, [&] { return selected() == QStringList{"a.jpg", "b.png", "gone.jpg"}; }},
        {"actSelectNone", {}, [&] { return selected().isEmpty(); }},
        {"actSelectInvert", {}, [&] { return selected().size() == 3; }},
        {"actSelectByMissing", {}, [&] { return selected() == QStringList{"gone.jpg"}; }},
        {"actSelectBySearch",
         [] {
             // Has to be in place before the command opens the search dialog, which blocks until
             // it is closed. The part "b.pn" is found in b.png alone.
             WhenModal<TfrmDLGSelectBy>([](TfrmDLGSelectBy* d) {
                 d->txtSearchTerm->setText("b.pn");
                 d->tmrUpdateTimer();
                 d->btnOK->click();
             });
         },
         [&] { return selected() == QStringList{"b.png"}; }},
        {"actFileSave", [&] { ed->SetModified(true); }, [&] { return !ed->Modified(); }},
        {"actFileSaveAs",
         [&, copy] { Services.PickerAnswers << QStringList{copy}; },
         [&] { return QFileInfo(copy + ".vtSlideShow").isFile() && ed->GetFileName() == copy + ".vtSlideShow"; }},
        {"actFileExport", [&] { Messages.clear(); }, [&] { return Messages == QStringList{"Vistrel|WIP"}; }},
    };
    QStringList covered;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        covered << r.command;
        // An empty std::function tests as false; calling it would throw.
        if (r.arrange)
            r.arrange();
        main.tmrUpdateTimer();  // the window's commands follow the active page
        QAction* act = main.Action(QString::fromLatin1(r.command));
        ASSERT_NE(act, nullptr);
        // Triggering a disabled action does nothing, so this tells a command that was not offered
        // from one whose handler failed.
        ASSERT_TRUE(act->isEnabled());
        act->trigger();
        EXPECT_TRUE(r.ran());
    }
    // Covers the other direction: a route added for this editor without a row in the table above
    // fails here, so the table cannot fall behind the routing.
    for (const CommandRoute& r : CommandRouteTable())
        if (r.Kind == PageKind::SlideShowEditor)
            EXPECT_TRUE(covered.contains(QString::fromLatin1(r.Command))) << r.Command << " has no row here";
}
