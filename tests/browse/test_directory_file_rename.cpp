#include <gtest/gtest.h>

#include <QDir>

#include "TestUtil.h"
#include "browse/uDirectoryFile.h"
#include "foundation/uBigIni.h"

using namespace TestUtil;

// The folder's records belong to its files by name: a renamed folder keeps them, while a
// file that is really gone still loses its record.
TEST(DirectoryFile, RenamedFolderKeepsTheRecordsOfItsFiles)
{
    const QString base = freshDir(QStringLiteral("renamed"));
    const QString before = base + QStringLiteral("/Trip/"), after = base + QStringLiteral("/Trip 2024/");
    QDir().mkpath(before);
    writeFile(before + QStringLiteral("a.png"), "x");
    writeFile(before + QStringLiteral("b.png"), "x");
    {
        TBigIniFile ini(before + DirectoryFileName);
        // One entry as a list written on another system stores it.
        ini.WriteNumberedList(QStringLiteral("Files"),
                              {before + QStringLiteral("a.png"), QStringLiteral("C:\\Pics\\Trip\\b.png"),
                               before + QStringLiteral("c.png")});
        for (const char* name : {"a.png", "b.png", "c.png"})
            ini.WriteString(QString::fromLatin1(name), QStringLiteral("Caption"), QString::fromLatin1(name).toUpper());
    }
    ASSERT_TRUE(QDir().rename(before, after));

    UpdateDirectoryFile(after, QString());
    EXPECT_EQ(ReadFileProperties(after, QStringLiteral("a.png")).Caption, QStringLiteral("A.PNG"));
    EXPECT_EQ(ReadFileProperties(after, QStringLiteral("b.png")).Caption, QStringLiteral("B.PNG"));
    EXPECT_TRUE(ReadFileProperties(after, QStringLiteral("c.png")).Caption.isEmpty()) << "c.png never existed";
    TBigIniFile ini(after + DirectoryFileName);
    QStringList files;
    ini.ReadNumberedList(QStringLiteral("Files"), files);
    EXPECT_EQ(files, (QStringList{after + QStringLiteral("a.png"), after + QStringLiteral("b.png")}));
}
