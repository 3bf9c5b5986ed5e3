#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

#include "TestUtil.h"
#include "foundation/uDLGAddToCategory.h"
#include "foundation/uDLGCategorySelect.h"
#include "foundation/uDataStores.h"
#include "foundation/uListFiles.h"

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
    TfrmDLGAddToCategory dlg(list, dir + "/cats/");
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
    TfrmDLGAddToCategory dlg(list, dir + "/cats/");
    dlg.LoadCategories({});
    dlg.InputText = [](const QString&, const QString&) { return QStringLiteral("Old"); };
    dlg.actCatAddExecute();
    EXPECT_EQ(readFile(dir + "/cats/Old.ivList"), "a.png\r\n");
}

// The filter shows matching rows; a check there reaches the full list. The operation uses the
// checks of the page shown.
TEST_F(CategoryDialog, FilterAndPagesDecideTheCheckedNames)
{
    TfrmDLGAddToCategory dlg(list, dir + "/cats/");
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
    TfrmDLGAddToCategory dlg(list, dir + "/cats/");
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
