#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QUrl>
#include <QRandomGenerator>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include "TestServices.h"
#include "TestUtil.h"
#include "browse/uBrowserModel.h"
#include "foundation/uBigIni.h"
#include "foundation/uDataStores.h"
#include "foundation/uListFiles.h"
#include "foundation/uSettings.h"
#include "IVListWait.h"
#include "lists/uFrameIVList.h"
#include "shell/uMain.h"
#include "shell/uPageKinds.h"

using TestUtil::freshDir;
using TestUtil::readFile;
using TestUtil::writeFile;

namespace {
// Delivers a drag and drop at a point of a widget the way the window does: to the widget
// there or, when it takes no drops, to the nearest one above it in the window that does.
// True when the drop was taken.
bool dropAt(QWidget* at, QPoint pos, QMimeData* mime)
{
    QWidget* target = at;
    QPoint p = pos;
    while (!target->acceptDrops() && !target->isWindow()) {
        p = target->mapToParent(p);
        target = target->parentWidget();
    }
    if (!target->acceptDrops())
        return false;
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(p, actions, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(p), enter.dropAction(), mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

QString writePng(const QString& path, int side = 6)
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

class ListTabular : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = freshDir("tab");
        a = writePng(dir + "/p/a.png", 30);
        b = writePng(dir + "/p/b.png", 4);
        c = writePng(dir + "/p/c.png", 12);
    }
    std::unique_ptr<TframeListTabular> open(const QString& file)
    {
        auto f = std::make_unique<TframeListTabular>(services);
        f->resize(900, 600);
        f->show();
        EXPECT_TRUE(f->LoadFromFile(file));
        WaitIdle(*f);
        return f;
    }
    TTestServices services;
    QString dir, a, b, c;
};
}

// A .vtlist shows its rows in the tabular view and is saved back as an INI list, its other
// sections kept.
TEST_F(ListTabular, VtlistOpensWithItsRowsAndSavesAsIni)
{
    const QString file = writeFile(dir + "/l.vtlist", ("[Info]\r\nName=Mine\r\n\r\n[Files]\r\nCount=3\r\n1=" + a + "\r\n2=p/b.png\r\n3="
                                                       + c + "\r\n")
                                                          .toUtf8());
    auto f = open(file);
    EXPECT_EQ(f->PageKind(), PageKind::ListTabular);
    EXPECT_EQ(f->CurrentPage(), TframeIVList::pgList);
    EXPECT_EQ(f->ShownOrder(), (QStringList{a, b, c}));
    f->lvListView->header()->setSortIndicator(TBrowserModel::colFilename, Qt::DescendingOrder);
    ASSERT_EQ(f->actFileSaveExecute(), SaveOutcome::Saved);
    TBigIniFile ini(file);
    EXPECT_EQ(ini.ReadString("Info", "Name", ""), "Mine");
    EXPECT_EQ(ini.ReadString("Files", "1", ""), c);
    EXPECT_EQ(ini.ReadString("Files", "3", ""), a);
    EXPECT_FALSE(readFile(file).contains("../")) << "an INI list holds full paths";
}

// Visual -> tabular -> visual: the order shown (after a sort) and the selection travel along,
// unsaved changes too, and the tab that handed over closes without a question.
TEST_F(ListTabular, HandOverBothWaysKeepsOrderAndSelection)
{
    const QString list = writeFile(dir + "/h.ivList", "p/a.png\r\np/b.png\r\np/c.png\r\n");
    auto visual = std::make_unique<TframeIVList>(services);
    visual->resize(900, 600);
    visual->show();
    ASSERT_TRUE(visual->LoadFromFile(list));
    visual->btnView_ListClick();
    WaitIdle(*visual);
    visual->lvListView->header()->setSortIndicator(TBrowserModel::colSize, Qt::AscendingOrder);
    WaitIdle(*visual);
    ASSERT_EQ(visual->ShownOrder(), (QStringList{b, c, a}));
    visual->SelectEntries({c, a});
    services.AskAnswer = [](const QString&) { return 7; };  // not saved first

    visual->actFileViewTabularExecute();
    ASSERT_EQ(services.Pages.size(), 1);
    auto* tabular = dynamic_cast<TframeListTabular*>(services.Pages.last());
    ASSERT_NE(tabular, nullptr);
    EXPECT_EQ(services.ClosedPages, QList<TframePage*>{visual.get()});
    EXPECT_FALSE(visual->Modified()) << "the closing tab asks nothing";
    EXPECT_EQ(tabular->GetFileName(), list);
    EXPECT_EQ(tabular->ShownOrder(), (QStringList{b, c, a}));
    EXPECT_EQ(tabular->GetSelectedFiles(), (QStringList{c, a}));

    tabular->SelectEntries({b});
    tabular->actContentViewWithVisualExecute();
    ASSERT_EQ(services.Pages.size(), 2);
    auto* back = dynamic_cast<TframeIVList*>(services.Pages.last());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->PageKind(), PageKind::IVList);
    EXPECT_EQ(back->ShownOrder(), (QStringList{b, c, a}));
    EXPECT_EQ(back->GetSelectedFiles(), QStringList{b});
}

// The delete question closed (Cancel, Escape, the close box) deletes nothing.
TEST_F(ListTabular, ClosedDeleteQuestionDeletesNothing)
{
    const QString list = writeFile(dir + "/d.ivList", "p/a.png\r\np/b.png\r\n");
    auto f = open(list);
    f->SelectEntries({a});
    int asked = 0;
    f->AskDeleteMode = [&](int n) {
        ++asked;
        EXPECT_EQ(n, 1);
        return 0;
    };
    f->actFileOpDeleteExecute();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_EQ(f->Doc.Count(), 2);
    EXPECT_FALSE(f->Modified());
}

// A delete that fails keeps its row; one that works removes it.
TEST_F(ListTabular, FailedDeleteKeepsItsRow)
{
    const QString list = writeFile(dir + "/f.ivList", "p/a.png\r\np/b.png\r\n");
    auto f = open(list);
    f->SelectEntries({a});
    f->AskDeleteMode = [](int) { return 1; };  // to the trash
    {
        TestUtil::TrashRefuses refuse;
        f->actFileOpDeleteExecute();
    }
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_EQ(f->Doc.Entries(), (QStringList{a, b}));
    EXPECT_EQ(services.Warnings.size(), 1);
    f->SelectEntries({b});
    f->AskDeleteMode = [](int) { return 2; };  // for good
    f->actFileOpDeleteExecute();
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_EQ(f->Doc.Entries(), QStringList{a});
    EXPECT_TRUE(f->Modified());
}

// A move onto another file system copies, checks the copy and only then removes the source;
// a copy that cannot be written is reported and the file stays where it was, row and all.
TEST_F(ListTabular, MoveAcrossFileSystemsVerifiesBeforeRemoving)
{
    TestUtil::SmallDisk disk(256 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << "no small disk can be mounted here";
    const QString big = writePng(dir + "/p/big.png", 200);  // about 160 Kb of noise
    const QByteArray bytes = readFile(big);
    const QString list = writeFile(dir + "/m.ivList", "p/a.png\r\np/big.png\r\n");
    auto f = open(list);
    services.FolderAnswer = [&](const QString&, const QString&) { return disk.path(); };
    services.AskAnswer = [](const QString&) { return 7; };

    f->SelectEntries({a});
    f->actFileOpMoveExecute();
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_TRUE(QFileInfo::exists(disk.path() + "/a.png"));
    EXPECT_TRUE(f->Doc.Contains(disk.path() + "/a.png"));

    disk.leaveFree(16 * 1024);
    f->SelectEntries({big});
    f->actFileOpMoveExecute();
    EXPECT_EQ(readFile(big), bytes) << "the source stays whole";
    EXPECT_FALSE(QFileInfo::exists(disk.path() + "/big.png"));
    EXPECT_TRUE(f->Doc.Contains(big));
    ASSERT_FALSE(services.Warnings.isEmpty());
    EXPECT_TRUE(services.Warnings.last().contains("weren't moved")) << services.Warnings.last().toStdString();
}

// The recent-category commands: add the selection to a recent category (it becomes the last
// used one), add to the last used one again, remove from it.
TEST_F(ListTabular, RecentCategoryCommands)
{
    const QString cats = dir + "/cats";
    services.Options.Dirs.CategoriesDir = cats + "/";
    TProgramDataPaths paths = ProgramDataPaths();
    paths.CategoriesDir = cats + "/";
    SetProgramDataPaths(paths);
    struct Reset {
        ~Reset()
        {
            ResetProgramDataPaths();
            MainSettings().EraseSection("RecentCats");
        }
    } reset;
    writeFile(cats + "/Fav.ivList", "");
    const QString list = writeFile(dir + "/r.ivList", "p/a.png\r\np/b.png\r\n");
    auto f = open(list);
    // The context menu offers the last used category by name once there is one, and the
    // recent categories in a sub-menu.
    emit f->popContext->aboutToShow();
    EXPECT_EQ(f->actCatAddToLastUsed->text(), "Add to &Last [Empty]");
    EXPECT_FALSE(f->actCatAddToLastUsed->isEnabled());
    MainSettings().WriteNumberedList("RecentCats", {cats + "/Fav.ivList"});
    emit f->popContext->aboutToShow();
    auto* recent = f->popContext->findChild<QMenu*>("popRecentCat");
    ASSERT_NE(recent, nullptr);
    ASSERT_EQ(recent->actions().size(), 1);
    EXPECT_EQ(recent->actions()[0]->text(), "Fav");
    f->SelectEntries({a});
    recent->actions()[0]->trigger();
    emit f->popContext->aboutToShow();
    EXPECT_EQ(f->actCatAddToLastUsed->text(), "Add to &Last [Fav]");
    EXPECT_TRUE(f->actCatAddToLastUsed->isEnabled());
    QStringList in;
    LoadListFile(cats + "/Fav.ivList", in);
    EXPECT_EQ(in, QStringList{a});
    EXPECT_EQ(f->LastCategory, cats + "/Fav.ivList");
    EXPECT_EQ(services.RecentCategories, QStringList{cats + "/Fav.ivList"});
    f->SelectEntries({b});
    f->actCatAddToLastUsed->trigger();
    LoadListFile(cats + "/Fav.ivList", in);
    EXPECT_EQ(in, (QStringList{a, b}));
    f->SelectEntries({a});
    f->RemoveSelectionFromCategory("Fav");
    LoadListFile(cats + "/Fav.ivList", in);
    EXPECT_EQ(in, QStringList{b});
    EXPECT_TRUE(services.Warnings.isEmpty()) << services.Warnings.join("|").toStdString();
}

// Files dropped on the table are the window's to open, as anywhere else in it: another list
// opens in its own tab and this list keeps its rows. Nothing is taken while the window is
// busy, and dragging across the rows selects them without reordering anything.
TEST_F(ListTabular, DroppedFilesOpenAndRowsStayPut)
{
    RegisterImageListPages();
    TTestServices prompts;
    prompts.AskAnswer = [](const QString&) { return TAnswer(TAnswer::No); };
    const QString mine = writeFile(dir + "/mine.ivList", "p/a.png\r\np/b.png\r\np/c.png\r\n");
    const QString other = writeFile(dir + "/other.ivList", "p/c.png\r\n");
    auto w = std::make_unique<TfrmMain>(nullptr, &prompts);
    w->Action("actSettingsTabularView")->setChecked(true);
    w->resize(1200, 800);
    w->show();
    w->OpenPath(mine);
    auto* f = dynamic_cast<TframeListTabular*>(w->ActivePage());
    ASSERT_NE(f, nullptr);
    WaitIdle(*f);
    ASSERT_EQ(f->ShownOrder(), (QStringList{a, b, c}));
    QWidget* rows = f->lvListView->viewport();
    const QPoint onB = f->lvListView->visualRect(f->Proxy->index(1, 0)).center();

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(other)});
    w->SetBusy(true);
    EXPECT_FALSE(dropAt(rows, onB, &mime)) << "busy";
    w->SetBusy(false);
    EXPECT_EQ(w->ActivePage(), f);

    EXPECT_TRUE(dropAt(rows, onB, &mime));
    auto* opened = dynamic_cast<TframeListTabular*>(w->ActivePage());
    ASSERT_NE(opened, nullptr);
    EXPECT_NE(opened, f);
    EXPECT_EQ(opened->GetFileName(), other);
    EXPECT_EQ(f->ShownOrder(), (QStringList{a, b, c}));
    EXPECT_FALSE(f->Modified());

    // A press on the first row and a move to the last one: a selection, not a drag.
    w->SetActivePage(f);
    const QPoint onA = f->lvListView->visualRect(f->Proxy->index(0, 0)).center();
    const QPoint onC = f->lvListView->visualRect(f->Proxy->index(2, 0)).center();
    QTest::mousePress(rows, Qt::LeftButton, Qt::NoModifier, onA);
    for (int y = onA.y(); y <= onC.y(); y += 2)
        QTest::mouseMove(rows, QPoint(onA.x(), y));
    QTest::mouseRelease(rows, Qt::LeftButton, Qt::NoModifier, onC);
    EXPECT_EQ(f->ShownOrder(), (QStringList{a, b, c}));
    EXPECT_FALSE(f->Modified());
    EXPECT_TRUE(f->GetSelectedFiles().contains(a));

    w.reset();
}

// The properties command is there for INI lists only, and says its editor is still to come.
TEST_F(ListTabular, PropertiesCommandIsForIniListsOnly)
{
    const struct {
        const char* name;
        QByteArray text;
        bool enabled;
    } cases[] = {
        {"l.vtlist", ("[Files]\r\nCount=1\r\n1=" + a + "\r\n").toUtf8(), true},
        {"l.VTLIST", ("[Files]\r\nCount=1\r\n1=" + a + "\r\n").toUtf8(), true},
        {"l.ivList", "p/a.png\r\n", false},
        {"l.lst", (a + "\r\n").toUtf8(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = open(writeFile(dir + "/" + c.name, c.text));
        QAction* properties = f->findChild<QAction*>("actFileProperties");
        ASSERT_NE(properties, nullptr);
        f->tmrUpdateTimer();
        EXPECT_EQ(properties->isEnabled(), c.enabled);
        services.Informations.clear();
        properties->trigger();
        EXPECT_EQ(services.Informations, c.enabled ? QStringList{"WIP .vtList Properties"} : QStringList{});
    }
}

// The current item of the table is the row the user is on, not the first entry: the current
// row when selected, else the first selected one, and nothing without a selection.
TEST_F(ListTabular, CurrentItemIsTheRowTheUserIsOn)
{
    auto f = open(writeFile(dir + "/cur.ivList", "p/a.png\r\np/b.png\r\np/c.png\r\n"));
    const auto rows = QItemSelectionModel::Rows;
    f->Selection->clearSelection();
    f->Selection->select(f->Proxy->index(1, 0), QItemSelectionModel::Select | rows);
    f->Selection->setCurrentIndex(f->Proxy->index(2, 0), QItemSelectionModel::Select | rows);
    EXPECT_EQ(f->GetCurrentItem(), c);
    f->Selection->setCurrentIndex(f->Proxy->index(0, 0), QItemSelectionModel::NoUpdate);
    EXPECT_EQ(f->GetCurrentItem(), b) << "current row not selected: the first selected";
    f->Selection->clearSelection();
    EXPECT_EQ(f->GetCurrentItem(), "");
    f->Selection->select(f->Proxy->index(2, 0), QItemSelectionModel::ClearAndSelect | rows);
    QFile::remove(c);
    EXPECT_EQ(f->GetCurrentItem(), "") << "a file that is gone";
}

// Every entry of the table's context menu has a caption (the tool bar's overflow button is
// no menu of its own).
TEST_F(ListTabular, ContextMenuEntriesAllHaveCaptions)
{
    auto f = open(writeFile(dir + "/ctx.ivList", "p/a.png\r\n"));
    ASSERT_NE(f->popContext, nullptr);
    QStringList captions;
    for (QAction* a : f->popContext->actions()) {
        if (a->isSeparator())
            continue;
        EXPECT_FALSE(a->text().isEmpty());
        captions << a->text();
    }
    EXPECT_TRUE(captions.contains("File &Operations"));
}

// The tool bar leads with the hand-over to the visual view, and its button does it.
TEST_F(ListTabular, ToolBarLeadsWithTheVisualHandOver)
{
    const QString list = writeFile(dir + "/tb.ivList", "p/a.png\r\np/b.png\r\n");
    auto f = open(list);
    QAction* first = f->tbIVList->actions().value(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), "&Open with Visual Viewer");
    auto* button = qobject_cast<QToolButton*>(f->tbIVList->widgetForAction(first));
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_EQ(services.Pages.size(), 1);
    auto* visual = dynamic_cast<TframeIVList*>(services.Pages.last());
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(visual->PageKind(), PageKind::IVList);
    EXPECT_EQ(visual->GetFileName(), list);
}

namespace {
// A menu's entries as captions, "-" for a separator.
QStringList menuItems(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}
}

// The tool bar and its drop-downs offer the table's commands in their order, each reaching
// the frame's own command.
TEST_F(ListTabular, ToolBarAndDropDownsAsTheTableLaysThemOut)
{
    auto f = open(writeFile(dir + "/lay.ivList", "p/a.png\r\np/b.png\r\n"));
    QStringList bar;
    for (QAction* a : f->tbIVList->actions()) {
        if (a->isSeparator()) {
            bar << "-";
            continue;
        }
        QWidget* w = f->tbIVList->widgetForAction(a);
        bar << (w && !w->objectName().isEmpty() && !w->objectName().startsWith("qt_") ? w->objectName() : a->text());
    }
    EXPECT_EQ(bar, (QStringList{"&Open with Visual Viewer", "btnFile", "-", "btnAdd", "-", "btnCopyTo", "btnMoveTo",
                                "&Delete", "-", "&Rename Files", "-", "&Zip Selected Files", "&Find Missing On Drives",
                                "&Replace Part of Path", "-", "btnSelectDropper", "-", "btnToggleTag_Main", "-",
                                "&Reload and Refresh", "-", "&Fullscreen", "-", "btnSettingsDropper"}));
    const struct {
        const char* button;
        QStringList items;
    } drops[] = {
        {"btnFile", {"&New", "-", "&Open", "-", "&Save", "Save &As...", "-", "&Reload and Refresh", "-",
                     "&Open with Visual Viewer", "-", "Create &Zip of List"}},
        {"btnAdd", {"&Add", "Add &Directory", "-", "&Import IVList", "-", "D&elete Selected"}},
        {"btnSelectDropper", {"Select - &All", "Select - &None", "-", "Select - &Invert", "-", "Select - By Sea&rch",
                              "Select - &Missing Files", "-", "&Find Missing On Drives", "&Replace Part of Path", "-",
                              "Select - &Crop To..."}},
        {"btnSettingsDropper", {"Monitor File &Changes"}},
    };
    for (const auto& d : drops) {
        SCOPED_TRACE(d.button);
        auto* b = f->findChild<QToolButton*>(d.button);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(b->menu(), nullptr);
        EXPECT_EQ(menuItems(b->menu()), d.items);
    }

    // The buttons run the frame's commands: Select All from its drop-down, the tag toggle.
    auto* select = f->findChild<QToolButton*>("btnSelectDropper")->menu();
    select->actions().value(0)->trigger();
    EXPECT_EQ(f->GetSelectedFiles(), (QStringList{a, b}));
    services.Options.TaggedFiles = dir + "/tagged.lst";
    f->SelectEntries({b});
    f->findChild<QToolButton*>("btnToggleTag_Main")->click();
    f->findChild<QToolButton*>("btnToggleTags")->click();
    f->SelectEntries({a});
    f->findChild<QToolButton*>("btnToggleTag_Main")->click();
    QStringList tagged;
    LoadListFile(dir + "/tagged.lst", tagged);
    EXPECT_EQ(tagged, QStringList{a}) << "b tagged then untagged";
}

// The Copy To and Move To drop-downs hold the recent folders, read afresh each time they
// open, and copy or move the selected files there; the context menu's sub-menus do the same.
TEST_F(ListTabular, FolderDropDownsHoldTheRecentFoldersAndCopyOrMove)
{
    const QString list = writeFile(dir + "/cm.ivList", "p/a.png\r\np/b.png\r\np/c.png\r\n");
    const QString one = dir + "/to/one", two = dir + "/to/a much longer folder name/two";
    MainSettings().EraseSection("Folders");
    MainSettingsChanged();
    services.AddToMRU("Folders", two + "/", 150);
    services.AddToMRU("Folders", one + "/", 150);
    auto f = open(list);
    services.AskAnswer = [](const QString&) { return 7; };

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        emit f->popCopyTo->aboutToShow();
        const QList<QAction*> items = f->popCopyTo->actions();
        ASSERT_EQ(items.size(), 4) << menuItems(f->popCopyTo).join("|").toStdString();
        EXPECT_EQ(items[0], f->findChild<QAction*>("actFileOpCopy"));
        EXPECT_TRUE(items[1]->isSeparator());
        EXPECT_EQ(items[2]->toolTip(), one + "/");
        EXPECT_EQ(items[3]->toolTip(), two + "/");
        EXPECT_LE(items[3]->text().size(), 25 + 3);
    }
    emit f->popMoveTo->aboutToShow();
    ASSERT_EQ(f->popMoveTo->actions().size(), 4);
    EXPECT_EQ(f->popMoveTo->actions()[0], f->findChild<QAction*>("actFileOpMove"));

    f->SelectEntries({a});
    f->popCopyTo->actions()[3]->trigger();
    EXPECT_TRUE(QFileInfo::exists(two + "/a.png"));
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_EQ(f->ShownOrder(), (QStringList{a, b, c})) << "a copy leaves the rows as they are";

    // Copying made "two" the most recent folder.
    f->SelectEntries({b});
    emit f->popMoveTo->aboutToShow();
    ASSERT_EQ(f->popMoveTo->actions().size(), 4);
    EXPECT_EQ(f->popMoveTo->actions()[2]->toolTip(), two + "/");
    f->popMoveTo->actions()[3]->trigger();
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_TRUE(QFileInfo::exists(one + "/b.png"));
    EXPECT_EQ(f->ShownOrder(), (QStringList{a, one + "/b.png", c})) << "the row follows the moved file";
    EXPECT_TRUE(f->Modified());

    // The context menu's sub-menus: the command, two separators, the folders.
    emit f->popContext->aboutToShow();
    for (QMenu* m : {f->mnuCopyToContext, f->mnuMoveToContext}) {
        const QStringList items = menuItems(m);
        ASSERT_EQ(items.size(), 5) << items.join("|").toStdString();
        EXPECT_EQ(items.mid(1, 2), (QStringList{"-", "-"}));
        EXPECT_EQ(m->actions()[3]->toolTip(), one + "/");
    }
    f->SelectEntries({c});
    f->mnuCopyToContext->actions()[4]->trigger();
    EXPECT_TRUE(QFileInfo::exists(two + "/c.png"));
}

// The table opens with no row selected: from a file, on reload and as an untitled list.
TEST_F(ListTabular, NothingIsSelectedAfterOpening)
{
    const QString list = writeFile(dir + "/sel.ivList", "p/a.png\r\np/b.png\r\n");
    auto f = open(list);
    ASSERT_EQ(f->ShownOrder(), (QStringList{a, b}));
    EXPECT_TRUE(f->GetSelectedFiles().isEmpty());
    EXPECT_FALSE(f->Selection->hasSelection());
    EXPECT_EQ(f->GetCurrentItem(), "");
    f->SelectEntries({b});
    f->actFileRefreshExecute();
    WaitIdle(*f);
    EXPECT_FALSE(f->Selection->hasSelection()) << "reload";
    f->LoadFromList({a, b});
    WaitIdle(*f);
    EXPECT_FALSE(f->Selection->hasSelection()) << "untitled";
}

// The tab's own change-watch switch: on as the program option says for a file, off for an
// untitled list; while it is off an outside change raises no question.
TEST_F(ListTabular, MonitorChangesIsTheTabsOwnSwitch)
{
    services.Options.IVList_MonitorChanges = true;
    const QString list = writeFile(dir + "/w.ivList", "p/a.png\r\n");
    auto f = open(list);
    ASSERT_NE(f->actSettingsMonitorChanges, nullptr);
    EXPECT_TRUE(f->actSettingsMonitorChanges->isChecked());
    f->actSettingsMonitorChanges->trigger();
    EXPECT_FALSE(f->actSettingsMonitorChanges->isChecked());
    writeFile(list, "p/a.png\r\np/b.png\r\n");
    QFile touched(list);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    touched.close();
    f->tmrChangedTimer();
    EXPECT_TRUE(services.Questions.isEmpty()) << services.Questions.join("|").toStdString();
    f->actSettingsMonitorChanges->trigger();
    touched.open(QIODevice::ReadWrite);
    touched.setFileTime(QDateTime::currentDateTime().addSecs(120), QFileDevice::FileModificationTime);
    touched.close();
    f->tmrChangedTimer();
    EXPECT_EQ(services.Questions, QStringList{"File is modified, reload?"});

    auto untitled = std::make_unique<TframeListTabular>(services);
    untitled->LoadFromList({a});
    EXPECT_FALSE(untitled->actSettingsMonitorChanges->isChecked());
}
