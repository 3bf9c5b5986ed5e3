#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QScrollBar>

#include "TestServices.h"
#include "TestUtil.h"
#include "comics/uDLGReadingList.h"
#include "comics/uReadingList.h"

// Loading and closing asks nothing; adding a comic marks the list modified and closing asks
// to save; a folder of comics already listed adds nothing; saving writes the rows and index.
TEST(ReadingListEditor, EditsAndAsksBeforeLosingChanges)
{
    const QString dir = TestUtil::freshDir("rledit");
    const QString a = TestUtil::writeFile(dir + "/comics/a.cbz", "x");
    const QString b = TestUtil::writeFile(dir + "/comics/b.cbr", "x");
    TestUtil::writeFile(dir + "/comics/notes.txt", "x");
    TReadingList l;
    l.Files = {a};
    const QString path = dir + "/r.tkLst";
    ASSERT_TRUE(l.SaveNew(path));

    TTestServices s;
    {
        TfrmDLGReadingList d(s);
        ASSERT_TRUE(d.LoadFromFile(path));
        d.reject();
        EXPECT_TRUE(s.Questions.isEmpty());
    }
    TfrmDLGReadingList d(s);
    ASSERT_TRUE(d.LoadFromFile(path));
    s.FolderAnswer = [&](const QString&, const QString&) { return dir + "/comics"; };
    s.AskAnswer = [](const QString&) { return 7; };
    d.Action("actContentAddDir")->trigger();
    EXPECT_EQ(d.Rows(), (QStringList{a, b}));
    d.Action("actContentAddDir")->trigger();
    EXPECT_EQ(d.Rows(), (QStringList{a, b}));
    s.OpenFileAnswer = [&](const QString&, const QString&, const QString&) { return a.toUpper(); };
    d.Action("actContentAdd")->trigger();
    EXPECT_EQ(d.Rows().size(), 2);  // listed already, whatever the letter case
    EXPECT_TRUE(d.ListModified);
    d.lbFiles->setCurrentRow(1);
    d.Action("actContentMoveUp")->trigger();
    EXPECT_EQ(d.Rows(), (QStringList{b, a}));
    d.sbIndex->setValue(1);
    s.AskAnswer = [](const QString& q) { return q == "File is modified, save first?" ? 6 : 7; };
    d.reject();
    EXPECT_TRUE(s.Questions.contains("File is modified, save first?"));
    TReadingList back;
    ASSERT_TRUE(back.Load(path));
    EXPECT_EQ(back.Files, (QStringList{b, a}));
    EXPECT_EQ(back.Index, 1);
    EXPECT_FALSE(back.GUID.isEmpty());  // the header stays
}
