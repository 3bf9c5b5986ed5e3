#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QDir>
#include <QTableView>
#include <QTreeWidget>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QSplitter>
#include <QApplication>
#include <QTest>

#include "ComicFixtures.h"
#include "TestServices.h"
#include "TestUtil.h"
#include "browse/uFrameThumbNail.h"
#include "comics/uFrameComicViewer.h"
#include "comics/uFrameLibrary.h"
#include "comics/uDLGComicProperties.h"
#include "comics/uReadingList.h"
#include "foundation/uBigIni.h"
#include "shell/uPageKinds.h"

namespace {
struct LibraryTab {
    TTestServices s;
    TframeLibrary* f;
    LibraryTab()
    {
        f = new TframeLibrary(s);
        s.AddPage(f, {}, {});
        f->resize(1000, 600);
    }
    ~LibraryTab()
    {
        TComicDocument::WaitForWorkers();
        TThumbnailLoader::Shared().WaitForIdle();
    }
    bool waitWork()
    {
        bool done = false;
        QObject::connect(f, &TframeLibrary::workFinished, [&done] { done = true; });
        return WaitUntil([&] { return done; });
    }
};
} // namespace

// A folder of comics added through the tab: scanned in the background, listed, saved; the
// filter tree groups them; a batch edit reaches the file; opening an entry marks it read and
// opens a comic tab that knows its library entry; the checks select changed and missing files.
TEST(LibraryFrame, AddEditOpenAndCheck)
{
    const QString dir = TestUtil::freshDir("libframe");
    QDir().mkpath(dir + "/Pub/Series");
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(MakeArchive(dir + QString("/Pub/Series/%1.cbz").arg(i), ARCHIVE_FORMAT_ZIP, Pages(i)));
    LibraryTab t;
    const QString lib = dir + "/lib.tlib";
    ASSERT_TRUE(t.f->SaveToFile(lib));
    ASSERT_TRUE(t.f->LoadFromFile(lib));
    t.s.FolderAnswer = [&](const QString&, const QString&) { return dir + "/Pub"; };
    t.s.AskAnswer = [](const QString& q) { return q == "Recursively search the directory path?" ? 6 : 7; };
    t.f->Action("actLibraryAddDir")->trigger();
    ASSERT_TRUE(t.waitWork());
    ASSERT_EQ(t.f->VisibleRows(), 3);
    EXPECT_FALSE(t.f->Modified());  // the add saved the library
    QStringList content;
    TBigIniFile(lib).ReadNumberedList("Content", content);
    EXPECT_EQ(content.size(), 3);
    EXPECT_EQ(t.f->Library.Entries()[2].Pages, 3);

    QTreeWidget* tree = t.f->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 9);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "<All> [3]");
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "<Filtered> [0]");
    EXPECT_EQ(tree->topLevelItem(2)->text(0), "Publishers (1)");

    t.f->List()->selectAll();
    t.f->BatchSet(LibraryColumn::Author, "Ann");
    t.f->BatchSet(LibraryColumn::Volume, "1");
    const QString key = t.f->Library.Entries()[1].Key;
    {
        TBigIniFile ini(lib);
        EXPECT_EQ(ini.ReadString(key, "Author", ""), "Ann");
        EXPECT_EQ(ini.ReadInteger(key, "Volume", 0), 2);
    }
    EXPECT_TRUE(t.f->Modified());

    t.f->ApplyFilter(LibraryGroup::Authors, "Ann");
    EXPECT_EQ(t.f->VisibleRows(), 3);
    t.f->ApplyFilter(LibraryGroup::Series, "Nobody");
    EXPECT_EQ(t.s.Warnings.last(), "Your filter returned no results");
    EXPECT_EQ(t.f->VisibleRows(), 3);

    t.f->OpenEntry(1);
    auto* viewer = qobject_cast<TframeComicViewer*>(t.s.Pages.last());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->LibraryFile, lib);
    EXPECT_EQ(viewer->EntryKey, key);
    EXPECT_EQ(TBigIniFile(lib).ReadString(key, "Status", ""), "Read");
    ASSERT_TRUE(WaitUntil([&] { return viewer->IsIdle(); }));
    ASSERT_TRUE(TComicDocument::WaitForWorkers());

    TestUtil::writeFile(dir + "/Pub/Series/1.cbz", "changed");
    QFile::remove(dir + "/Pub/Series/3.cbz");
    t.f->CheckMD5();
    ASSERT_TRUE(t.waitWork());
    EXPECT_EQ(t.f->SelectedKeys().size(), 2);
    t.f->CheckMissing();
    EXPECT_EQ(t.f->GetSelectedFiles(), QStringList{dir + "/Pub/Series/3.cbz"});
    t.f->RemoveSelectedEntries();
    EXPECT_EQ(t.f->VisibleRows(), 2);

    t.f->List()->selectAll();
    t.f->SendToReadingList(dir + "/out.tkLst");
    TReadingList rl;
    ASSERT_TRUE(rl.Load(dir + "/out.tkLst"));
    EXPECT_EQ(rl.Files, (QStringList{dir + "/Pub/Series/1.cbz", dir + "/Pub/Series/2.cbz"}));
    EXPECT_EQ(rl.Library, lib);
}

// Moving a comic into the folder it is in keeps the file and the entry; moving it elsewhere
// writes the new place into the entry; a name taken in the target is never overwritten; a
// trashed comic leaves the library, one the trash refuses stays and is reported.
TEST(LibraryFrame, FileOperations)
{
    const QString dir = TestUtil::freshDir("libops");
    const QString a = TestUtil::writeFile(dir + "/in/a.cbz", "aaa");
    const QString b = TestUtil::writeFile(dir + "/in/b.cbz", "bbb");
    const QString taken = TestUtil::writeFile(dir + "/out/b.cbz", "other");
    LibraryTab t;
    const QString lib = dir + "/lib.tlib";
    ASSERT_TRUE(t.f->SaveToFile(lib));
    ASSERT_EQ(t.f->Library.AddEntries({ScanLibraryComic(a), ScanLibraryComic(b)}), 2);
    ASSERT_TRUE(t.f->SaveToFile(lib));
    ASSERT_TRUE(t.f->LoadFromFile(lib));
    const QString ka = t.f->Library.Entries()[0].Key, kb = t.f->Library.Entries()[1].Key;

    t.f->SelectKeys({ka});
    t.f->MoveSelectedTo(dir + "/in");
    EXPECT_EQ(TestUtil::readFile(a), "aaa");
    EXPECT_EQ(TBigIniFile(lib).ReadString(ka, "Filename", ""), a);

    t.f->SelectKeys({ka, kb});
    t.f->MoveSelectedTo(dir + "/out");
    EXPECT_EQ(TBigIniFile(lib).ReadString(ka, "Filename", ""), dir + "/out/a.cbz");
    EXPECT_EQ(TBigIniFile(lib).ReadString(kb, "Filename", ""), b);  // its name was taken there
    EXPECT_EQ(TestUtil::readFile(taken), "other");
    EXPECT_EQ(TestUtil::readFile(b), "bbb");

    {
        TestUtil::TrashRefuses refuses;
        t.s.AskAnswer = [](const QString& q) { return q.startsWith("Okay to send") ? 6 : 7; };
        t.f->SelectKeys({kb});
        t.f->TrashSelected();
        EXPECT_TRUE(QFileInfo::exists(b));
        EXPECT_EQ(t.f->Library.IndexOfKey(kb), 1);
        EXPECT_FALSE(t.s.Warnings.isEmpty());
    }
    t.f->SelectKeys({ka});
    t.f->TrashSelected();
    EXPECT_FALSE(QFileInfo::exists(dir + "/out/a.cbz"));
    EXPECT_EQ(t.f->Library.IndexOfKey(ka), -1);
    EXPECT_TRUE(TBigIniFile(lib).ReadString(ka, "Filename", "").isEmpty());
}

// Masked rename (a taken name fails and nothing is replaced), masked titles, the library's
// own category files (added once, removed), and selecting by a column.
TEST(LibraryFrame, RenameTitlesCategoriesAndSelection)
{
    const QString dir = TestUtil::freshDir("libmask");
    const QString a = TestUtil::writeFile(dir + "/in/Alpha.CBZ", "aaa");
    const QString b = TestUtil::writeFile(dir + "/in/Beta.cbz", "bbb");
    const QString taken = TestUtil::writeFile(dir + "/in/Beta-x.cbz", "keep");
    LibraryTab t;
    t.s.Options.Dirs.CategoriesDir = dir + "/cats/";
    QDir().mkpath(dir + "/cats");
    const QString lib = dir + "/lib.tlib";
    ASSERT_TRUE(t.f->SaveToFile(lib));
    ASSERT_EQ(t.f->Library.AddEntries({ScanLibraryComic(a), ScanLibraryComic(b)}), 2);
    ASSERT_TRUE(t.f->SaveToFile(lib));
    ASSERT_TRUE(t.f->LoadFromFile(lib));
    const QString ka = t.f->Library.Entries()[0].Key, kb = t.f->Library.Entries()[1].Key;

    t.f->SelectKeys({ka, kb});
    t.f->RenameSelected("{path}{filename}-x{ext}");
    EXPECT_EQ(TBigIniFile(lib).ReadString(ka, "Filename", ""), dir + "/in/Alpha-x.cbz");
    EXPECT_TRUE(QFileInfo::exists(dir + "/in/Alpha-x.cbz"));
    EXPECT_EQ(TBigIniFile(lib).ReadString(kb, "Filename", ""), b);
    EXPECT_EQ(TestUtil::readFile(taken), "keep");
    EXPECT_FALSE(t.s.Warnings.isEmpty());

    t.f->SelectKeys({ka, kb});
    t.f->SetMaskedTitles("{filename} of {series}");
    EXPECT_EQ(TBigIniFile(lib).ReadString(ka, "Title", ""), "Alpha-x of in");

    t.f->SelectKeys({ka});
    ASSERT_TRUE(t.f->AddSelectedToCategory("Best"));
    t.f->SelectKeys({ka, kb});
    ASSERT_TRUE(t.f->AddSelectedToCategory("Best"));
    EXPECT_EQ(TestUtil::readFile(dir + "/cats/Best.lst"),
              (dir + "/in/Alpha-x.cbz\r\n" + b + "\r\n").toUtf8());
    t.f->SelectKeys({ka});
    ASSERT_TRUE(t.f->RemoveSelectedFromCategory("Best"));
    EXPECT_EQ(TestUtil::readFile(dir + "/cats/Best.lst"), (b + "\r\n").toUtf8());

    t.f->SelectBy(LibraryColumn::Filename, "BETA");
    EXPECT_EQ(t.f->SelectedKeys(), QStringList{kb});
    t.f->SelectBy(LibraryColumn::Status, "unread");
    EXPECT_EQ(t.f->SelectedKeys().size(), 2);
}

// The icon view shows each entry's cover: the comic's first page, decoded on the thumbnail
// threads; a comic without pages keeps an empty tile.
TEST(LibraryFrame, IconViewShowsCovers)
{
    const QString dir = TestUtil::freshDir("libicons");
    ASSERT_TRUE(MakeArchive(dir + "/a.cbz", ARCHIVE_FORMAT_ZIP, Pages(2, 30, 50)));
    TestUtil::writeFile(dir + "/b.cbz", "no archive");
    LibraryTab t;
    const QString lib = dir + "/lib.tlib";
    ASSERT_TRUE(t.f->SaveToFile(lib));
    ASSERT_EQ(t.f->Library.AddEntries({ScanLibraryComic(dir + "/a.cbz"), ScanLibraryComic(dir + "/b.cbz")}), 2);
    ASSERT_TRUE(t.f->SaveToFile(lib));
    ASSERT_TRUE(t.f->LoadFromFile(lib));
    t.f->show();
    t.f->ShowIconView(true);
    ThumbnailGrid* grid = t.f->Icons();
    ASSERT_TRUE(WaitUntil([&] {
        TThumbnailLoader::Shared().WaitForIdle();
        return grid->ThumbOf(0) && !grid->ThumbOf(0)->Image.isNull();
    }));
    EXPECT_EQ(grid->ThumbOf(0)->Original, QSize(30, 50));
    EXPECT_TRUE(!grid->ThumbOf(1) || grid->ThumbOf(1)->Image.isNull());
    EXPECT_TRUE(t.f->Action("actViewIcon")->isChecked());
}

// Selecting by the notes kept in the file and by rating, through the frame's select menu.
TEST(LibraryFrame, SelectByNoteAndByRating)
{
    const QString dir = TestUtil::freshDir("libselect");
    LibraryTab t;
    const QString lib = dir + "/lib.tlib";
    ASSERT_TRUE(t.f->SaveToFile(lib));
    QList<TLibraryScan> scans;
    for (const char* n : {"a", "b", "c"})
        scans << ScanLibraryComic(TestUtil::writeFile(dir + "/" + n + ".cbz", n));
    ASSERT_EQ(t.f->Library.AddEntries(scans), 3);
    ASSERT_TRUE(t.f->SaveToFile(lib));
    const QString ka = t.f->Library.Entries()[0].Key, kb = t.f->Library.Entries()[1].Key, kc = t.f->Library.Entries()[2].Key;
    {
        TBigIniFile ini(lib);
        ini.WriteNumberedList(kb + "_Notes", {"first line", "Has a DRAGON on the cover"});
        ini.WriteNumberedList(kc + "_Notes", {"nothing here"});
        ASSERT_TRUE(ini.UpdateFile());
    }
    ASSERT_TRUE(t.f->LoadFromFile(lib));
    t.f->SelectKeys({ka, kc});
    t.f->BatchSet(LibraryColumn::Rating, "7");

    QStringList prompts;
    t.f->AskText = [&](const QString&, const QString& prompt, const QString&) {
        prompts << prompt;
        return std::optional<QString>("dragon");
    };
    t.s.AskAnswer = [](const QString&) { return 7; };
    t.f->SelectKeys({ka});
    t.f->Action("actSelectByNote")->trigger();  // declined: nothing asked, nothing selected
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_TRUE(t.f->SelectedKeys().isEmpty());
    ASSERT_FALSE(t.s.Questions.isEmpty());
    EXPECT_EQ(t.s.Questions.last(), "This selection process works directly with the file and can be slow.\nContinue?");
    t.s.AskAnswer = [](const QString&) { return 6; };
    t.f->Action("actSelectByNote")->trigger();
    EXPECT_EQ(prompts, QStringList{"Enter Note Part to Search:"});
    EXPECT_EQ(t.f->SelectedKeys(), QStringList{kb});
    EXPECT_FALSE(t.f->Working);

    std::optional<int> rating = 7;
    int offered = -2;
    t.f->AskNumber = [&](const QString&, int, int, int position) {
        offered = position;
        return rating;
    };
    t.f->SelectKeys({kc});
    t.f->Action("actSelectByRating")->trigger();
    EXPECT_EQ(offered, 7);  // the selected row's rating
    EXPECT_EQ(t.f->SelectedKeys(), (QStringList{ka, kc}));
    rating = 11;
    t.f->Action("actSelectByRating")->trigger();
    EXPECT_TRUE(t.f->SelectedKeys().isEmpty());
    rating = std::nullopt;  // cancelled
    t.f->SelectKeys({ka});
    t.f->Action("actSelectByRating")->trigger();
    EXPECT_TRUE(t.f->SelectedKeys().isEmpty());
    rating = 0;
    t.f->Action("actSelectByRating")->trigger();
    EXPECT_EQ(t.f->SelectedKeys(), QStringList{kb});
}

// Clear Library asks with the count, takes every entry out of the file in one go and saves;
// the comic files stay.
TEST(LibraryFrame, ClearLibraryEmptiesTheFileButKeepsTheComics)
{
    const QString dir = TestUtil::freshDir("libclear");
    LibraryTab t;
    const QString lib = dir + "/lib.tlib";
    ASSERT_TRUE(t.f->SaveToFile(lib));
    QList<TLibraryScan> scans;
    for (const char* n : {"a", "b", "c"})
        scans << ScanLibraryComic(TestUtil::writeFile(dir + "/" + n + ".cbz", n));
    ASSERT_EQ(t.f->Library.AddEntries(scans), 3);
    ASSERT_TRUE(t.f->SaveToFile(lib));
    ASSERT_TRUE(t.f->LoadFromFile(lib));
    const QString ka = t.f->Library.Entries()[0].Key;

    t.s.AskAnswer = [](const QString&) { return 7; };
    t.f->Action("actLibraryClear")->trigger();
    EXPECT_EQ(t.s.Questions.value(0), "This will clear [3] items, are you sure?");
    EXPECT_EQ(t.f->VisibleRows(), 3);

    t.s.AskAnswer = [](const QString&) { return 6; };
    t.f->Action("actLibraryClear")->trigger();
    EXPECT_EQ(t.f->VisibleRows(), 0);
    EXPECT_TRUE(t.f->Library.Entries().isEmpty());
    EXPECT_FALSE(t.f->Modified());  // saved
    TBigIniFile ini(lib);
    QStringList content;
    ini.ReadNumberedList("Content", content);
    EXPECT_TRUE(content.isEmpty());
    EXPECT_TRUE(ini.ReadString(ka, "Filename", "").isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dir + "/a.cbz"));
    EXPECT_EQ(t.f->Tree()->topLevelItem(0)->text(0), "<All> [0]");
}

// The category menu's manage submenu edits the library's own category file; names that would
// leave the categories folder are not offered.
TEST(LibraryFrame, ManageCategoryFromTheCategoryMenu)
{
    const QString dir = TestUtil::freshDir("libcatman");
    LibraryTab t;
    t.s.Options.Dirs.CategoriesDir = dir + "/cats/";
    t.s.Options.CategoryFile = TestUtil::writeFile(dir + "/cats/Categories.lst", "Best\r\n../Escape\r\n");
    TestUtil::writeFile(dir + "/cats/Best.lst", "/c/one.cbz\r\n/c/two.cbz\r\n");
    QMenu* manage = nullptr;
    for (QMenu* m : t.f->findChildren<QMenu*>())
        if (m->title() == "Manage &Category")
            manage = m;
    ASSERT_NE(manage, nullptr);
    emit qobject_cast<QMenu*>(manage->parent())->aboutToShow();
    ASSERT_TRUE(manage->isEnabled());
    QStringList names;
    for (QAction* a : manage->actions())
        names << a->text();
    EXPECT_EQ(names, QStringList{"Best"});

    QString caption;
    QStringList seen;
    bool accept = false;
    t.f->ManageList = [&](const QString& c, QStringList* list, const QString&) {
        caption = c;
        seen = *list;
        if (accept)
            *list = QStringList{"/c/two.cbz", "/c/three.cbz"};
        return accept;
    };
    manage->actions()[0]->trigger();  // cancelled: the file stays
    EXPECT_EQ(caption, "Edit Category: [Best]");
    EXPECT_EQ(seen, (QStringList{"/c/one.cbz", "/c/two.cbz"}));
    EXPECT_EQ(TestUtil::readFile(dir + "/cats/Best.lst"), QByteArray("/c/one.cbz\r\n/c/two.cbz\r\n"));
    accept = true;
    manage->actions()[0]->trigger();
    EXPECT_EQ(TestUtil::readFile(dir + "/cats/Best.lst"), QByteArray("/c/two.cbz\r\n/c/three.cbz\r\n"));
    EXPECT_FALSE(t.f->ManageCategory("../Escape"));

    // The list's context menu carries the same three category submenus.
    auto* context = t.f->findChild<QMenu*>("popContext");
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(t.f->List()->contextMenuPolicy(), Qt::CustomContextMenu);
    emit context->aboutToShow();
    QStringList subs;
    for (QAction* a : context->actions())
        if (a->menu() && (a->text().contains("Categ") || a->text().contains("Ca&teg")))
            subs << a->text() + "=" + QString::number(a->menu()->actions().size());
    EXPECT_EQ(subs, (QStringList{"Add to &Category=1", "Delete from Ca&tegory=1", "&Manage Category=1"}));
    EXPECT_FALSE(QFileInfo::exists(dir + "/Escape.lst"));
}

// The library's own New: Cancel leaves the library (and a later save) as it was; a chosen name
// gets a new, empty library in the tab and the old file is left alone.
TEST(LibraryFrame, NewLibraryCancelledKeepsTheLibrary)
{
    const QString dir = TestUtil::freshDir("libnew");
    LibraryTab t;
    const QString lib = dir + "/lib.tlib";
    ASSERT_TRUE(t.f->SaveToFile(lib));
    ASSERT_EQ(t.f->Library.AddEntries({ScanLibraryComic(TestUtil::writeFile(dir + "/a.cbz", "a"))}), 1);
    ASSERT_TRUE(t.f->SaveToFile(lib));
    ASSERT_TRUE(t.f->LoadFromFile(lib));
    t.f->Action("actSortMoveUp")->trigger();
    ASSERT_TRUE(t.f->Modified());

    t.s.AskAnswer = [](const QString&) { return 7; };
    t.s.SaveFileAnswer = [](const QString&, const QString&, const QString&) { return QString(); };
    t.f->Action("actFileNew")->trigger();
    EXPECT_EQ(t.s.Questions.value(0), "File is modified, would you like to save first?");
    EXPECT_EQ(t.f->VisibleRows(), 1);
    EXPECT_EQ(t.f->GetFileName(), lib);
    ASSERT_TRUE(t.f->SaveToFile(lib));
    QStringList content;
    TBigIniFile(lib).ReadNumberedList("Content", content);
    EXPECT_EQ(content.size(), 1);

    const QString fresh = dir + "/sub/new";
    QDir().mkpath(dir + "/sub");
    t.s.SaveFileAnswer = [&](const QString& title, const QString&, const QString&) {
        EXPECT_EQ(title, "Create New Library As...");
        return fresh;
    };
    t.f->Action("actFileNew")->trigger();
    EXPECT_EQ(t.f->GetFileName(), fresh + ".tlib");
    EXPECT_EQ(t.f->VisibleRows(), 0);
    EXPECT_FALSE(t.f->Modified());
    TBigIniFile made(fresh + ".tlib");
    EXPECT_FALSE(made.ReadString("Header", "GUID", "").isEmpty());
    EXPECT_EQ(made.ReadString("Header", "Title", ""), "new");
    content.clear();
    TBigIniFile(lib).ReadNumberedList("Content", content);
    EXPECT_EQ(content.size(), 1);
    EXPECT_EQ(t.s.Options.Dirs.LastDocumentDir, dir + "/sub/");
}

namespace {
// A saved and reloaded library of the given comics (plain files; the fields come from the folders).
void makeLibrary(LibraryTab& t, const QString& lib, const QStringList& comics)
{
    ASSERT_TRUE(t.f->SaveToFile(lib));
    QList<TLibraryScan> scans;
    for (const QString& c : comics)
        scans << ScanLibraryComic(c);
    ASSERT_EQ(t.f->Library.AddEntries(scans), comics.size());
    ASSERT_TRUE(t.f->SaveToFile(lib));
    ASSERT_TRUE(t.f->LoadFromFile(lib));
}

QTreeWidgetItem* treeNode(QTreeWidget* tree, const QString& group, const QString& value = {})
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree->topLevelItem(i);
        if (!top->text(0).startsWith(group))
            continue;
        if (value.isEmpty())
            return top;
        for (int c = 0; c < top->childCount(); ++c)
            if (top->child(c)->text(0) == value)
                return top->child(c);
    }
    return nullptr;
}

void doubleClick(QTreeWidget* tree, QTreeWidgetItem* item)
{
    tree->scrollToItem(item);
    QApplication::processEvents();
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

QString libraryCell(TframeLibrary* f, const QString& key, LibraryColumn c)
{
    QAbstractItemModel* m = f->List()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, int(LibraryColumn::GUID)).data().toString() == key)
            return m->index(r, int(c)).data().toString();
    return QStringLiteral("<no row>");
}
} // namespace

// A double click on a tree value shows the matching entries as the second page, the library
// list keeps every row; rows picked there are picked in the library list too; a batch edit
// and a trashed file there reach the library list and the file; "<All>" and "<Filtered>"
// switch between the pages.
TEST(LibraryFrame, FilterResultsAreTheSecondPage)
{
    const QString dir = TestUtil::freshDir("libpage");
    const QString a = TestUtil::writeFile(dir + "/Marvel/X/a.cbz", "a");
    const QString b = TestUtil::writeFile(dir + "/Marvel/Y/b.cbz", "b");
    const QString c = TestUtil::writeFile(dir + "/DC/Z/c.cbz", "c");
    LibraryTab t;
    const QString lib = dir + "/lib.tlib";
    makeLibrary(t, lib, {a, b, c});
    const QString ka = t.f->Library.Entries()[0].Key, kb = t.f->Library.Entries()[1].Key, kc = t.f->Library.Entries()[2].Key;
    t.f->show();
    QTreeWidget* tree = t.f->Tree();
    if (!tree->isVisible())
        t.f->Action("actSettingsFilter")->trigger();
    ASSERT_TRUE(tree->isVisible());
    QApplication::processEvents();
    treeNode(tree, "Publishers")->setExpanded(true);
    doubleClick(tree, treeNode(tree, "Publishers", "Marvel"));
    ASSERT_EQ(t.f->ShownPage(), 1);
    EXPECT_TRUE(t.f->FilterList()->isVisible());
    EXPECT_FALSE(t.f->List()->isVisible());
    EXPECT_EQ(t.f->FilterList()->model()->rowCount(), 2);
    EXPECT_EQ(t.f->List()->model()->rowCount(), 3);
    EXPECT_EQ(treeNode(tree, "<Filtered>")->text(0), "<Filtered> [2]");
    EXPECT_EQ(treeNode(tree, "<All>")->text(0), "<All> [3]");

    // Picked in the results: picked in the library list; unpicked there: stays picked.
    t.f->List()->clearSelection();
    t.f->SelectKeys({kb});
    EXPECT_EQ(t.f->GetSelectedFiles(), QStringList{b});
    t.f->FilterList()->clearSelection();
    EXPECT_EQ(t.f->GetSelectedFiles(), QStringList{b});
    EXPECT_TRUE(t.f->SelectedKeys().isEmpty());

    // The commands work on the shown list: a batch edit there reaches the twin and the file.
    t.f->SelectKeys({ka, kb});
    t.f->BatchSet(LibraryColumn::Author, "Stan");
    EXPECT_EQ(TBigIniFile(lib).ReadString(ka, "Author", ""), "Stan");
    EXPECT_EQ(TBigIniFile(lib).ReadString(kc, "Author", ""), "Unknown");
    EXPECT_EQ(libraryCell(t.f, kb, LibraryColumn::Author), "Stan");
    EXPECT_EQ(libraryCell(t.f, kc, LibraryColumn::Author), "Unknown");
    EXPECT_EQ(t.f->ShownPage(), 1);
    t.f->SelectBy(LibraryColumn::Filename, ".cbz");  // only the shown rows
    EXPECT_EQ(t.f->SelectedKeys(), (QStringList{ka, kb}));

    // A comic trashed from the results leaves both lists.
    t.s.AskAnswer = [](const QString&) { return 6; };
    t.f->SelectKeys({ka});
    t.f->TrashSelected();
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_EQ(t.f->FilterList()->model()->rowCount(), 1);
    EXPECT_EQ(t.f->List()->model()->rowCount(), 2);

    doubleClick(tree, treeNode(tree, "<All>"));
    EXPECT_EQ(t.f->ShownPage(), 0);
    EXPECT_TRUE(t.f->List()->isVisible());
    doubleClick(tree, treeNode(tree, "<Filtered>"));
    EXPECT_EQ(t.f->ShownPage(), 1);

    // "Scrape Net for Data" goes back to the library list and says it is not there yet.
    t.f->Action("actLibraryScrape")->trigger();
    EXPECT_EQ(t.f->ShownPage(), 0);
    EXPECT_EQ(t.s.Informations, QStringList{"WIP"});

    // A value nobody has: the warning, and the library list.
    t.f->ShowPage(1);
    t.f->ApplyFilter(LibraryGroup::Series, "Nobody");
    EXPECT_EQ(t.s.Warnings.last(), "Your filter returned no results");
    EXPECT_EQ(t.f->ShownPage(), 0);
}

// The status bar: the count panel shows the library list, the selection panel makes the
// library list's picked rows the filter results, the file panel saves a modified library,
// the status panel stops a running add (the entries scanned so far are kept and saved).
TEST(LibraryFrame, StatusBarPanelsAct)
{
    const QString dir = TestUtil::freshDir("libpanels");
    QStringList comics;
    for (const char* n : {"a", "b", "c"})
        comics << TestUtil::writeFile(dir + "/in/" + n + ".cbz", n);
    LibraryTab t;
    const QString lib = dir + "/lib.tlib";
    makeLibrary(t, lib, comics);
    t.f->show();
    const auto click = [&](const char* name) {
        auto* panel = t.f->findChild<QLabel*>(name);
        ASSERT_NE(panel, nullptr) << name;
        QTest::mouseClick(panel, Qt::LeftButton);
    };
    const QString kb = t.f->Library.Entries()[1].Key, kc = t.f->Library.Entries()[2].Key;
    t.f->SelectKeys({kb, kc});
    click("pnlSelected");
    ASSERT_EQ(t.f->ShownPage(), 1);
    EXPECT_EQ(t.f->FilterList()->model()->rowCount(), 2);
    click("pnlCount");
    EXPECT_EQ(t.f->ShownPage(), 0);
    t.f->List()->clearSelection();
    click("pnlSelected");  // nothing picked: nothing happens
    EXPECT_EQ(t.f->ShownPage(), 0);

    t.f->List()->selectRow(2);
    t.f->Action("actSortMoveUp")->trigger();
    ASSERT_TRUE(t.f->Modified());
    click("pnlFile");
    EXPECT_FALSE(t.f->Modified());
    QStringList content;
    TBigIniFile(lib).ReadNumberedList("Content", content);
    EXPECT_EQ(content.value(1), kc);

    // A slow first comic (a large file to hash) keeps the add running while the panel is clicked.
    QStringList many;
    {
        QFile big(dir + "/more/000.cbz");
        QDir().mkpath(dir + "/more");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write(QByteArray(96 * 1024 * 1024, 'x'));
        many << big.fileName();
    }
    for (int i = 1; i < 200; ++i)
        many << TestUtil::writeFile(dir + QString("/more/%1.cbz").arg(i, 3, 10, QLatin1Char('0')), "x");
    t.f->AddFiles(many);
    ASSERT_TRUE(t.f->Working);
    click("pnlCount");  // ignored while working
    click("pnlStatus");
    ASSERT_TRUE(t.waitWork());
    EXPECT_FALSE(t.f->Working);
    EXPECT_EQ(t.f->findChild<QLabel*>("pnlStatus")->text(), "Status: Idle");
    const int rows = t.f->VisibleRows();
    EXPECT_GE(rows, 4);
    EXPECT_LT(rows, 3 + 200);
    content.clear();
    TBigIniFile(lib).ReadNumberedList("Content", content);
    EXPECT_EQ(content.size(), rows);
    QFile::remove(many[0]);
}

// A folder add hands rows to the list while it still scans; the file is written once, at the end.
TEST(LibraryFrame, AddedRowsAppearWhileTheScanRuns)
{
    const QString dir = TestUtil::freshDir("libbatches");
    LibraryTab t;
    const QString lib = dir + "/lib.tlib";
    ASSERT_TRUE(t.f->SaveToFile(lib));
    ASSERT_TRUE(t.f->LoadFromFile(lib));
    const QByteArray before = TestUtil::readFile(lib);
    QStringList files;
    for (int i = 0; i < 150; ++i)
        files << TestUtil::writeFile(dir + QString("/Pub/Series/%1.cbz").arg(i, 3, 10, QLatin1Char('0')), "x");
    // The last comic is slow to hash: the earlier rows must show before it is done.
    {
        QFile big(dir + "/Pub/Series/999.cbz");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write(QByteArray(128 * 1024 * 1024, 'x'));
        files << big.fileName();
    }
    int rowsWhileScanning = 0;
    bool fileUntouched = true, finished = false;
    QObject::connect(t.f->List()->model(), &QAbstractItemModel::rowsInserted, [&] {
        if (finished || !t.f->Working)
            return;
        rowsWhileScanning = t.f->List()->model()->rowCount();
        fileUntouched = fileUntouched && TestUtil::readFile(lib) == before;
    });
    QObject::connect(t.f, &TframeLibrary::workFinished, [&] { finished = true; });
    t.f->AddFiles(files);
    ASSERT_TRUE(WaitUntil([&] { return finished; }, 60000));
    EXPECT_GE(rowsWhileScanning, 64);
    EXPECT_TRUE(fileUntouched);
    EXPECT_EQ(t.f->VisibleRows(), 151);
    QStringList content;
    TBigIniFile ini(lib);
    ini.ReadNumberedList("Content", content);
    ASSERT_EQ(content.size(), 151);
    EXPECT_EQ(ini.ReadString(content[0], "Filename", ""), files[0]);
    EXPECT_EQ(ini.ReadString(content[150], "Series", ""), "Series");
    EXPECT_EQ(ini.ReadString(content[150], "Publisher", ""), "Pub");
    EXPECT_FALSE(t.f->Modified());
    QFile::remove(files.last());

    // A folder without comics still ends the way every add does: the library saved.
    t.f->List()->selectRow(3);
    t.f->Action("actSortMoveUp")->trigger();
    ASSERT_TRUE(t.f->Modified());
    QDir().mkpath(dir + "/empty");
    t.s.FolderAnswer = [&](const QString&, const QString&) { return dir + "/empty"; };
    t.f->Action("actLibraryAddDir")->trigger();
    EXPECT_FALSE(t.f->Modified());
    content.clear();
    TBigIniFile(lib).ReadNumberedList("Content", content);
    EXPECT_EQ(content.value(2), t.f->Library.Entries()[2].Key);
    EXPECT_EQ(TBigIniFile(lib).ReadString(content.value(2), "Filename", ""), files[3]);
}

// An add whose one write finds the disk full keeps no row of it and leaves the file whole.
TEST(LibraryFrame, AddOnANearlyFullDiskKeepsNothing)
{
    TestUtil::SmallDisk disk(300 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    LibraryTab t;
    const QString lib = disk.path() + "/lib.tlib";
    ASSERT_TRUE(t.f->SaveToFile(lib));
    ASSERT_TRUE(t.f->LoadFromFile(lib));
    const QByteArray before = TestUtil::readFile(lib);
    QStringList files;
    const QString dir = TestUtil::freshDir("libfull");
    for (int i = 0; i < 400; ++i)
        files << TestUtil::writeFile(dir + QString("/a long comic file name %1.cbz").arg(i), "x");
    disk.leaveFree(8 * 1024);
    t.f->AddFiles(files);
    ASSERT_TRUE(t.waitWork());
    EXPECT_EQ(t.f->VisibleRows(), 0);
    EXPECT_TRUE(t.f->Library.Entries().isEmpty());
    ASSERT_FALSE(t.s.Warnings.isEmpty());
    EXPECT_TRUE(t.s.Warnings.last().contains("Disk full")) << t.s.Warnings.last().toStdString();
    EXPECT_EQ(TestUtil::readFile(lib), before);
}

// A header click sorts the shown list by that column (again: the other way) and keeps the
// picked rows; sorting the filter results leaves the library's order alone.
TEST(LibraryFrame, HeaderClickSortsTheShownList)
{
    const QString dir = TestUtil::freshDir("libsort");
    QStringList comics;
    for (const char* n : {"b", "c", "a"})
        comics << TestUtil::writeFile(dir + "/Pub/S/" + n + ".cbz", n);
    LibraryTab t;
    makeLibrary(t, dir + "/lib.tlib", comics);
    t.f->show();
    QApplication::processEvents();
    const auto titles = [&](QTableView* list) {
        QStringList out;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            out << list->model()->index(r, int(LibraryColumn::Title)).data().toString();
        return out;
    };
    const auto clickTitle = [](QTableView* list) {
        QHeaderView* h = list->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(h->sectionViewportPosition(int(LibraryColumn::Title)) + 10, h->height() / 2));
    };
    const QString ka = t.f->Library.Entries()[2].Key;
    t.f->SelectKeys({ka});
    clickTitle(t.f->List());
    const QStringList first = titles(t.f->List());
    EXPECT_TRUE(first == QStringList({"a", "b", "c"}) || first == QStringList({"c", "b", "a"})) << first.join(',').toStdString();
    EXPECT_TRUE(t.f->Modified());
    EXPECT_EQ(t.f->SelectedKeys(), QStringList{ka});
    clickTitle(t.f->List());
    QStringList second = titles(t.f->List());
    std::reverse(second.begin(), second.end());
    EXPECT_EQ(second, first);

    t.f->ApplyFilter(LibraryGroup::Publishers, "Pub");
    ASSERT_EQ(t.f->ShownPage(), 1);
    const QStringList library = titles(t.f->List());
    const QStringList before = titles(t.f->FilterList());
    clickTitle(t.f->FilterList());
    QStringList after = titles(t.f->FilterList());
    EXPECT_NE(after, before);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, QStringList({"a", "b", "c"}));
    EXPECT_EQ(titles(t.f->List()), library);
}

// The entry properties from the filter results: the new title shows in both lists, the
// picked row stays picked, and a row order not saved yet is kept.
TEST(LibraryFrame, EntryPropertiesKeepTheUnsavedOrder)
{
    const QString dir = TestUtil::freshDir("libiprop");
    QStringList comics;
    for (const char* n : {"a", "b", "c"})
        comics << TestUtil::writeFile(dir + "/Pub/S/" + n + ".cbz", n);
    LibraryTab t;
    makeLibrary(t, dir + "/lib.tlib", comics);
    const QString kc = t.f->Library.Entries()[2].Key;
    t.f->List()->selectRow(2);
    t.f->Action("actSortMoveUp")->trigger();  // a, c, b: not saved
    ASSERT_EQ(t.f->Library.Entries()[1].Key, kc);
    t.f->ApplyFilter(LibraryGroup::Publishers, "Pub");
    t.f->SelectKeys({kc});
    t.f->FilterList()->setCurrentIndex(t.f->FilterList()->selectionModel()->selectedRows().value(0));
    t.s.ExecAnswer = [](QDialog& dlg) {
        static_cast<TfrmDLGComicProperties&>(dlg).txtTitle->setText("Renamed");
        return int(QDialog::Accepted);
    };
    t.f->Action("actLibraryIProp")->trigger();
    EXPECT_EQ(TBigIniFile(dir + "/lib.tlib").ReadString(kc, "Title", ""), "Renamed");
    EXPECT_EQ(libraryCell(t.f, kc, LibraryColumn::Title), "Renamed");
    EXPECT_EQ(t.f->Library.Entries()[1].Key, kc);
    EXPECT_EQ(t.f->List()->model()->index(1, int(LibraryColumn::Title)).data().toString(), "Renamed");
    EXPECT_EQ(t.f->SelectedKeys(), QStringList{kc});
    EXPECT_TRUE(t.f->Modified());
}

// The filter panel takes the width and the visibility the library file holds, also when the
// tab is loaded off screen and shown later; the width the user drags to is what the next save
// writes; a file that does not say keeps the panel's own width and the program's setting.
TEST(LibraryFrame, FilterPanelComesBackAsTheFileKeepsIt)
{
    const QString dir = TestUtil::freshDir("libfilterpanel");
    struct Case {
        const char* name;
        int storedWidth;  // 0: no key
        int storedShown;  // -1: no key
        bool optionShown;
        int width;
        bool shown;
    } cases[] = {
        {"stored", 333, 1, false, 333, true},
        {"hidden", 410, 0, true, 410, false},
        {"absent", 0, -1, false, 258, false},
        {"too narrow", 20, 1, true, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString lib = dir + "/" + c.name + ".tlib";
        {
            LibraryTab make;
            ASSERT_TRUE(make.f->SaveToFile(lib));
        }
        {
            TBigIniFile ini(lib);
            ini.DeleteKey("Header", "FilterWidth");
            ini.DeleteKey("Header", "FilterVisible");
            if (c.storedWidth)
                ini.WriteInteger("Header", "FilterWidth", c.storedWidth);
            if (c.storedShown >= 0)
                ini.WriteBool("Header", "FilterVisible", c.storedShown == 1);
            ASSERT_TRUE(ini.UpdateFile());
        }
        LibraryTab t;
        t.s.Options.Library_ViewFilter = c.optionShown;
        ASSERT_TRUE(t.f->LoadFromFile(lib));
        // Never shown yet: a save keeps what the file said.
        ASSERT_TRUE(t.f->SaveToFile(lib));
        EXPECT_EQ(TBigIniFile(lib).ReadInteger("Header", "FilterWidth", -1), c.width);
        EXPECT_EQ(TBigIniFile(lib).ReadBool("Header", "FilterVisible", !c.shown), c.shown);

        t.f->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(t.f));
        QAction* toggle = t.f->Action("actSettingsFilter");
        EXPECT_EQ(toggle->isChecked(), c.shown);
        if (!c.shown)
            toggle->trigger();  // one click shows the panel, at the stored width
        QApplication::processEvents();
        ASSERT_TRUE(t.f->Tree()->isVisible());
        EXPECT_EQ(t.f->Tree()->width(), c.width);
        t.f->resize(1200, 650);
        QApplication::processEvents();
        EXPECT_EQ(t.f->Tree()->width(), c.width);
    }

    // A drag of the splitter is the width the next save writes and the next load restores.
    const QString lib = dir + "/stored.tlib";
    LibraryTab t;
    ASSERT_TRUE(t.f->LoadFromFile(lib));
    t.f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(t.f));
    auto* split = t.f->findChild<QSplitter*>("splFilter");
    ASSERT_NE(split, nullptr);
    QSplitterHandle* handle = split->handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(handle, grip + QPoint(60, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grip + QPoint(60, 0));
    QApplication::processEvents();
    const int dragged = t.f->Tree()->width();
    ASSERT_GT(dragged, 333);
    ASSERT_TRUE(t.f->SaveToFile(lib));
    EXPECT_EQ(TBigIniFile(lib).ReadInteger("Header", "FilterWidth", -1), dragged);
    LibraryTab again;
    ASSERT_TRUE(again.f->LoadFromFile(lib));
    again.f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again.f));
    EXPECT_EQ(again.f->Tree()->width(), dragged);
}
