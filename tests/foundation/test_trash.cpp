/*
 * Moves files into a trash folder under a scratch data home and checks where the file, its bytes
 * and its info record end up. Each test redirects XDG_DATA_HOME through a guard object, which puts
 * the saved value back when the test returns, also after a failed assertion.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "TestUtil.h"
#include "uFileUtils.h"

namespace {
// Points XDG_DATA_HOME somewhere else for one test.
struct DataHomeOverride {
    // Filled before the constructor body runs, so it holds the value from before the override.
    QByteArray saved = qgetenv("XDG_DATA_HOME");
    explicit DataHomeOverride(const QString& dir) { qputenv("XDG_DATA_HOME", dir.toLocal8Bit()); }
    ~DataHomeOverride() { qputenv("XDG_DATA_HOME", saved); }
};
}

TEST(Trash, MissingDataFolderIsCreatedAndNothingLandsInTheWorkingFolder)
{
    const QString root = TestUtil::freshDir(QStringLiteral("trash"));
    const QString dataHome = root + QStringLiteral("/not/yet/there");
    DataHomeOverride env(dataHome);
    const QString work = root + QStringLiteral("/cwd");
    QDir().mkpath(work);
    const QString old = QDir::currentPath();
    // The test runs from an empty folder, so a trash path wrongly taken as relative would leave
    // something behind that the last check finds.
    QDir::setCurrent(work);

    const QString victim = TestUtil::writeFile(root + QStringLiteral("/photo one.jpg"), "abc");
    QString trashed, error;
    const bool ok = MoveToTrash(victim, &trashed, &error);
    // Restored before the first ASSERT, because a failing ASSERT returns at once and would leave
    // later tests in the scratch folder.
    QDir::setCurrent(old);

    ASSERT_TRUE(ok) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(victim));
    EXPECT_EQ(trashed, dataHome + QStringLiteral("/Trash/files/photo one.jpg"));
    EXPECT_EQ(TestUtil::readFile(trashed), QByteArray("abc"));
    const QByteArray info = TestUtil::readFile(dataHome + QStringLiteral("/Trash/info/photo one.jpg.trashinfo"));
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=")) << info.constData();
    EXPECT_TRUE(info.contains("photo%20one.jpg")) << info.constData();
    EXPECT_TRUE(QDir(work).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST(Trash, SameNameTwiceKeepsBoth)
{
    const QString root = TestUtil::freshDir(QStringLiteral("trash"));
    DataHomeOverride env(root + QStringLiteral("/data"));
    QStringList trashed;
    for (const char* bytes : {"first", "second"}) {
        // The first round moved a.png away, so the same path can be written again with other
        // bytes.
        const QString f = TestUtil::writeFile(root + QStringLiteral("/a.png"), bytes);
        QString t;
        ASSERT_TRUE(MoveToTrash(f, &t));
        trashed << t;
    }
    ASSERT_NE(trashed[0], trashed[1]);
    EXPECT_EQ(TestUtil::readFile(trashed[0]), QByteArray("first"));
    EXPECT_EQ(TestUtil::readFile(trashed[1]), QByteArray("second"));
}
