#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

#include "DialogDriver.h"
#include "TestPickerHost.h"
#include "TestUtil.h"
#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"
#include "foundation/uDLGAddToCategory.h"
#include "foundation/uDLGCategorySelect.h"
#include "foundation/uHost.h"
#include "foundation/uDataStores.h"
#include "foundation/uListFiles.h"
#include "foundation/uQuickView.h"

using TestUtil::freshDir;
using TestUtil::readFile;
using TestUtil::writeFile;

namespace {
class CategoryDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = freshDir("catdlg");
        TProgramDataPaths p = ProgramDataPaths();
        p.CategoriesDir = dir + "/cats/";
        p.CategoryFile = dir + "/Categories.lst";
        SetProgramDataPaths(p);
        QDir().mkpath(p.CategoriesDir);
        list = writeFile(p.CategoryFile, "Birds\r\nCats\r\n../escape\r\nDogs\r\n");
        writeFile(p.CategoriesDir + "Birds.ivList", "");
    }
    void TearDown() override { ResetProgramDataPaths(); }
    QString dir, list;
};
}

// Names that would not stay one file in the categories folder are refused and write nothing;
// a name differing only in case is refused as existing; a good name gets its empty list.
TEST_F(CategoryDialog, RefusedNamesWriteNothing)
{
    TfrmDLGAddToCategory dlg(Host(), list, dir + "/cats/");
    dlg.LoadCategories({});
    EXPECT_EQ(dlg.lvCats->count(), 3) << "the line naming a folder above is skipped";
    ASSERT_EQ(dlg.Warnings().size(), 1);
    EXPECT_TRUE(dlg.Warnings()[0].contains("../escape"));
    const QByteArray before = readFile(list);
    QString answer;
    dlg.InputText = [&](const QString&, const QString&) { return answer; };
    dlg.Warn = [](const QString&) {};
    for (const QString& bad : {QStringLiteral("a/b"), QStringLiteral(".."), QStringLiteral("x\\y"),
                               QStringLiteral("line\nbreak"), QStringLiteral("cats")}) {
        SCOPED_TRACE(bad.toStdString());
        answer = bad;
        const int warned = int(dlg.Warnings().size());
        dlg.actCatAddExecute();
        EXPECT_EQ(readFile(list), before);
        EXPECT_EQ(int(dlg.Warnings().size()), warned + 1);
    }
    EXPECT_TRUE(dlg.Warnings().last().contains("Already Exists!"));
    EXPECT_EQ(QDir(dir + "/cats").entryList(QDir::Files), QStringList{"Birds.ivList"});
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"Categories.lst"});

    answer = "Fish";
    dlg.actCatAddExecute();
    EXPECT_TRUE(QFileInfo::exists(dir + "/cats/Fish.ivList"));
    EXPECT_TRUE(readFile(list).endsWith("Fish\r\n"));
    EXPECT_EQ(dlg.lvCats->count(), 4);
}

// Adding a category never replaces an existing category file.
TEST_F(CategoryDialog, AddingKeepsAnExistingCategoryFile)
{
    writeFile(dir + "/cats/Old.ivList", "a.png\r\n");
    TfrmDLGAddToCategory dlg(Host(), list, dir + "/cats/");
    dlg.LoadCategories({});
    dlg.InputText = [](const QString&, const QString&) { return QStringLiteral("Old"); };
    dlg.actCatAddExecute();
    EXPECT_EQ(readFile(dir + "/cats/Old.ivList"), "a.png\r\n");
}

// The filter shows matching rows; a check there reaches the full list. The operation uses the
// checks of the page shown.
TEST_F(CategoryDialog, FilterAndPagesDecideTheCheckedNames)
{
    TfrmDLGAddToCategory dlg(Host(), list, dir + "/cats/");
    dlg.LoadCategories({"Dogs"});
    dlg.SetChecked({"birds"});
    EXPECT_EQ(dlg.CheckedNames(), QStringList{"Birds"});
    dlg.txtFilter->setText("CA");
    ASSERT_EQ(dlg.nbAll->currentIndex(), 1);
    ASSERT_EQ(dlg.lvFilter->count(), 1);
    dlg.lvFilter->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(dlg.CheckedNames(), (QStringList{"Birds", "Cats"}));
    dlg.txtFilter->setText("zzz");
    EXPECT_EQ(dlg.lvFilter->count(), 0);
    dlg.txtFilter->clear();
    EXPECT_EQ(dlg.nbAll->currentIndex(), 0);
    dlg.SetCatPage(1);
    EXPECT_TRUE(dlg.CheckedNames().isEmpty()) << "Recent has its own checks";
    dlg.actSelectAllExecute();
    EXPECT_EQ(dlg.CheckedNames(), QStringList{"Dogs"});
    EXPECT_EQ(dlg.CheckedAllNames(), (QStringList{"Birds", "Cats"}));
}

// Deleting a category removes its name and sends its list to the trash.
TEST_F(CategoryDialog, DeleteCategoryRemovesNameAndList)
{
    TfrmDLGAddToCategory dlg(Host(), list, dir + "/cats/");
    dlg.LoadCategories({});
    dlg.lvCats->setCurrentRow(0);
    dlg.Ask = [](const QString&) { return int(QMessageBox::Yes); };
    dlg.actCatDeleteExecute();
    EXPECT_FALSE(QFileInfo::exists(dir + "/cats/Birds.ivList"));
    EXPECT_FALSE(readFile(list).contains("Birds"));
    EXPECT_EQ(dlg.lvCats->count(), 2);
}

// The picker's OK waits for a chosen name.
TEST_F(CategoryDialog, PickerNeedsAChoice)
{
    TfrmDLGCategorySelect dlg;
    dlg.SetNames({"Birds", "Cats"});
    EXPECT_FALSE(dlg.btnOK->isEnabled());
    dlg.lbCats->setCurrentRow(1);
    EXPECT_TRUE(dlg.btnOK->isEnabled());
    EXPECT_EQ(dlg.Chosen(), "Cats");
}

// The file tool bar edits the files the command works on: add several, add one, add a
// folder's images, edit a row, delete rows and clear them; each file is listed once.
TEST_F(CategoryDialog, FileToolBarEditsTheFiles)
{
    const QString pics = dir + "/pics";
    const QString a = writeFile(pics + "/a.png", "x"), b = writeFile(pics + "/b.png", "x"),
                  c = writeFile(pics + "/sub/c.jpg", "x"), d = writeFile(pics + "/d.png", "x");
    writeFile(pics + "/notes.txt", "x");
    TPickerHost host;  // the dialog's pickers
    TfrmDLGAddToCategory dlg(host, list, dir + "/cats/");
    dlg.SetMode(CategoryDialogMode::AddFiles);
    dlg.LoadCategories({});
    dlg.SetFiles({a, a.toUpper(), ""});
    EXPECT_EQ(dlg.Files(), QStringList{a});
    host.Answers = {{a, b}, {pics}};  // add files, then add a folder
    QStringList asked;
    int answer = QMessageBox::Yes;
    dlg.Ask = [&](const QString& q) {
        asked << q;
        return answer;
    };

    dlg.actFileAddExecute();
    EXPECT_TRUE(host.Filters.value(0).startsWith("Known Formats|*.png;"));
    EXPECT_EQ(dlg.Files(), (QStringList{a, b})) << "a listed already";
    EXPECT_EQ(dlg.LastDocumentDir, pics + "/");
    dlg.actFileAddDirExecute();
    EXPECT_EQ(asked.value(0), "Recursively search directory?");
    EXPECT_EQ(dlg.Files(), (QStringList{a, b, d, c})) << "images only, sub-folders too";

    // Edit: the selected row takes the chosen file; a file listed already is not doubled.
    dlg.lvFiles->clear();
    dlg.SetFiles({a, b});
    dlg.lvFiles->setCurrentRow(1);
    host.Answers = {{c}};
    dlg.actFileEditExecute();
    EXPECT_EQ(host.Calls.last(), "open: Edit File... [b.png]");
    EXPECT_EQ(host.Starts.last(), b);
    EXPECT_EQ(dlg.Files(), (QStringList{a, c}));

    // Delete asks with the count and keeps the rows on No; Clear likewise.
    dlg.actFileSelectAllExecute();
    answer = QMessageBox::No;
    dlg.actFileDeleteExecute();
    EXPECT_EQ(asked.last(), "Okay to remove [2] files?");
    EXPECT_EQ(dlg.Files().size(), 2);
    dlg.actFileSelectInvertExecute();
    dlg.lvFiles->item(0)->setSelected(true);
    answer = QMessageBox::Yes;
    dlg.actFileDeleteExecute();
    EXPECT_EQ(asked.last(), "Okay to remove [1] files?");
    EXPECT_EQ(dlg.Files(), QStringList{c});
    dlg.actFileClearExecute();
    EXPECT_TRUE(dlg.Files().isEmpty());

    // One file: its own row, changed through the browse button.
    TfrmDLGAddToCategory one(host, list, dir + "/cats/");
    one.SetMode(CategoryDialogMode::AddFile);
    one.SetFiles({a});
    EXPECT_TRUE(one.pnlFiles->isHidden());
    EXPECT_FALSE(one.pnlFilename->isHidden());
    host.Answers = {{b}};
    one.btnBrowseClick();
    EXPECT_EQ(host.Calls.last(), "open: Browse to Add to Category");
    EXPECT_EQ(one.Files(), QStringList{b});
}

// The dialog keeps its file panel width and page in [Dialogs] however it closes, and the
// caller's section keeps them for its own next opening; the checks come back as given.
TEST_F(CategoryDialog, WidthAndPageComeBackOnReopen)
{
    TBigIniFile& ini = MainSettings();
    ini.EraseSection("Dialogs");
    ini.EraseSection("Dialogs_DeleteFromCategory");
    TCategoryDialogRequest r;
    r.Mode = CategoryDialogMode::DeleteFiles;
    r.Files = {dir + "/x.png"};
    r.Checked = {"Cats"};
    r.Recent = {"Dogs"};
    r.CategoryFile = list;
    r.CategoriesDir = dir + "/cats/";
    r.Section = "Dialogs_DeleteFromCategory";

    WhenModal<TfrmDLGAddToCategory>([](TfrmDLGAddToCategory* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Delete File(s) from Categories");
        dlg->SetFilesWidth(300);
        dlg->SetCatPage(1);
        dlg->lvRecent->item(0)->setCheckState(Qt::Checked);
        dlg->accept();
    });
    const auto first = RunCategoryDialog(Host(), r, nullptr);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Checked, QStringList{"Dogs"}) << "the page shown decides";
    EXPECT_EQ(first->Remembered, QStringList{"Cats"});
    EXPECT_EQ(first->Files, r.Files);
    EXPECT_EQ(ini.ReadInteger("Dialogs", "AddToCategoryDialog_FilesWidth", 0), 300);
    EXPECT_EQ(ini.ReadInteger("Dialogs", "AddToCategoryDialog_CatPage", 0), 1);
    EXPECT_EQ(ini.ReadInteger("Dialogs_DeleteFromCategory", "Files_Width", 0), 300);
    EXPECT_EQ(ini.ReadInteger("Dialogs_DeleteFromCategory", "CatPage", 0), 1);

    // Reopened: width and page as left. Cancel stores nothing in the section, but the
    // dialog's own keys follow what it showed when it closed.
    int width = 0, page = -1;
    QStringList checked;
    WhenModal<TfrmDLGAddToCategory>([&](TfrmDLGAddToCategory* dlg) {
        width = dlg->FilesWidth();
        page = dlg->CatPage();
        checked = dlg->CheckedAllNames();
        dlg->SetFilesWidth(250);
        dlg->SetCatPage(0);
        dlg->reject();
    });
    EXPECT_FALSE(RunCategoryDialog(Host(), r, nullptr));
    EXPECT_EQ(width, 300);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(checked, QStringList{"Cats"});
    EXPECT_EQ(ini.ReadInteger("Dialogs", "AddToCategoryDialog_FilesWidth", 0), 250);
    EXPECT_EQ(ini.ReadInteger("Dialogs", "AddToCategoryDialog_CatPage", -1), 0);
    EXPECT_EQ(ini.ReadInteger("Dialogs_DeleteFromCategory", "Files_Width", 0), 300);

    // Another caller opens with the dialog's own width and its own page.
    r.Mode = CategoryDialogMode::AddFiles;
    r.Section = "Dialogs_AddMultiToCategory";
    WhenModal<TfrmDLGAddToCategory>([&](TfrmDLGAddToCategory* dlg) {
        width = dlg->FilesWidth();
        page = dlg->CatPage();
        dlg->reject();
    });
    RunCategoryDialog(Host(), r, nullptr);
    EXPECT_EQ(width, 250);
    EXPECT_EQ(page, 0);
}

// Alt with a left click on a file row previews that file; a plain click or a file that is
// gone shows nothing.
TEST_F(CategoryDialog, AltClickOnAFileRowPreviewsIt)
{
    const QString png = dir + "/pics/p.png";
    QDir().mkpath(dir + "/pics");
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::green);
    ASSERT_TRUE(img.save(png));
    const QString gone = dir + "/pics/gone.png";
    auto previews = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TfrmQuickView*>(w) && w->isVisible())
                ++n;
        return n;
    };
    auto closePreviews = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TfrmQuickView*>(w))
                w->close();
        QApplication::processEvents();
    };
    TfrmDLGAddToCategory dlg(Host(), list, dir + "/cats/");
    dlg.SetMode(CategoryDialogMode::AddFiles);
    dlg.SetFiles({png, gone});
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    closePreviews();
    auto rowPoint = [&](const QString& f) {
        return dlg.lvFiles->visualItemRect(dlg.lvFiles->findItems(f, Qt::MatchExactly).value(0)).center();
    };
    QTest::mouseClick(dlg.lvFiles->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(png));
    EXPECT_EQ(previews(), 0);
    QTest::mouseClick(dlg.lvFiles->viewport(), Qt::LeftButton, Qt::AltModifier, rowPoint(gone));
    EXPECT_EQ(previews(), 0);
    QTest::mouseClick(dlg.lvFiles->viewport(), Qt::LeftButton, Qt::AltModifier, rowPoint(png));
    EXPECT_EQ(previews(), 1);
    closePreviews();
}
