#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "TestUtil.h"
#include "comics/uReadingList.h"
#include "foundation/uBigIni.h"

// Entries as other writers leave them: relative with either separator, absolute, and entries
// that climb out of the list's folder (dropped and named).
TEST(ReadingList, EntriesResolveAgainstTheListsFolder)
{
    const QString dir = TestUtil::freshDir("rlfile");
    const QString path = TestUtil::writeFile(dir + "/r.tkLst",
        "[Header]\r\nGUID={X}\r\nIndex=2\r\nLibrary=lib.tlib\r\n\r\n[Files]\r\nCount=6\r\n1=a.cbz\r\n2=Sub\\b.cbz\r\n"
        "3=/abs/c.cbz\r\n4=..\\up.cbz\r\n5=./d.cbz\r\n6=Sub/../../e.cbz\r\n\r\n");
    TReadingList l;
    ASSERT_TRUE(l.Load(path));
    EXPECT_EQ(l.Index, 2);
    EXPECT_EQ(l.Library, "lib.tlib");
    QStringList rejected;
    EXPECT_EQ(l.ResolvedFiles(path, &rejected),
              (QStringList{dir + "/a.cbz", dir + "/Sub/b.cbz", "/abs/c.cbz", dir + "/d.cbz"}));
    EXPECT_EQ(rejected, (QStringList{"..\\up.cbz", "Sub/../../e.cbz"}));
    EXPECT_FALSE(TReadingList().Load(dir + "/missing.tkLst"));
}

// The writers update the file in place: keys they do not touch survive.
TEST(ReadingList, SavingKeepsOtherKeys)
{
    const QString dir = TestUtil::freshDir("rlsave");
    const QString path = TestUtil::writeFile(dir + "/r.tkLst",
        "[Header]\r\nGUID={KEEP}\r\nCreatedBy=someone\r\nIndex=0\r\n\r\n[Extra]\r\nNote=kept\r\n\r\n");
    TReadingList l;
    ASSERT_TRUE(l.Load(path));
    l.Files = {"x.cbz", "y.cbz"};
    l.Index = 1;
    ASSERT_TRUE(l.Save(path));
    ASSERT_TRUE(SaveReadingListIndex(path, 0));
    TBigIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Header", "GUID", ""), "{KEEP}");
    EXPECT_EQ(ini.ReadString("Extra", "Note", ""), "kept");
    EXPECT_EQ(ini.ReadInteger("Header", "Index", -1), 0);
    TReadingList back;
    ASSERT_TRUE(back.Load(path));
    EXPECT_EQ(back.Files, (QStringList{"x.cbz", "y.cbz"}));
    EXPECT_FALSE(SaveReadingListIndex(dir + "/none.tkLst", 1));
    EXPECT_FALSE(QFileInfo::exists(dir + "/none.tkLst"));
}

// A new list replaces an old file only once it is written: on a full disk the old list stays.
TEST(ReadingList, NewListOnANearlyFullDisk)
{
    TestUtil::SmallDisk disk(200 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    const QString path = disk.path() + "/r.tkLst";
    TReadingList old;
    old.Files = {"a.cbz"};
    ASSERT_TRUE(old.SaveNew(path));
    const QByteArray before = TestUtil::readFile(path);
    disk.leaveFree(4 * 1024);
    TReadingList big;
    for (int i = 0; i < 2000; ++i)
        big.Files << QString("a rather long comic file name number %1.cbz").arg(i);
    QString error;
    EXPECT_FALSE(big.SaveNew(path, &error));
    EXPECT_TRUE(error.contains("Disk full")) << error.toStdString();
    EXPECT_EQ(TestUtil::readFile(path), before);
}
