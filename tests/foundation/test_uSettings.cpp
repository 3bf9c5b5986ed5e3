// The settings service: one shared store per program, debounced and exit saves through the
// merging save, changes of another program on the same file taken in before reads.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "TestUtil.h"
#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"

namespace {
QString value(const QString& file, const QString& key)
{
    TBigIniFile ini(file);
    return ini.ReadString(QStringLiteral("S"), key, QStringLiteral("<none>"));
}
}

TEST(SettingsService, TwoProgramsInterleavingLoseNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Tamrindo.cfg"));
    // Our service saves only when asked (a long debounce that never fires here); the other
    // program works as a plain store on the same file, opened per change.
    TSettingsService ours(file, 60000);
    const auto other = [&](const QString& key, const QString& v) {
        TBigIniFile ini(file);
        ini.WriteString(QStringLiteral("S"), key, v);
        ASSERT_TRUE(ini.UpdateFile());
    };
    ours.Store().WriteString(QStringLiteral("S"), QStringLiteral("a"), QStringLiteral("1"));
    ASSERT_TRUE(ours.SaveNow());
    other(QStringLiteral("b"), QStringLiteral("1"));
    // Seen at the next read, without any save of ours in between.
    EXPECT_EQ(ours.Store().ReadString(QStringLiteral("S"), QStringLiteral("b"), QString()), QStringLiteral("1"));
    // Pending changes of ours when the other program writes: both survive, in the file and in memory.
    ours.Store().WriteString(QStringLiteral("S"), QStringLiteral("c"), QStringLiteral("1"));
    ours.Store().WriteString(QStringLiteral("S"), QStringLiteral("a"), QStringLiteral("2"));
    other(QStringLiteral("d"), QStringLiteral("1"));
    other(QStringLiteral("a"), QStringLiteral("other"));  // older than our pending change of a
    TBigIniFile& mem = ours.Store();
    EXPECT_EQ(mem.ReadString(QStringLiteral("S"), QStringLiteral("d"), QString()), QStringLiteral("1"));
    EXPECT_EQ(mem.ReadString(QStringLiteral("S"), QStringLiteral("c"), QString()), QStringLiteral("1"));
    ours.Store().WriteString(QStringLiteral("S"), QStringLiteral("e"), QStringLiteral("1"));
    other(QStringLiteral("f"), QStringLiteral("1"));
    ASSERT_TRUE(ours.SaveNow());
    const struct {
        const char* key;
        const char* expected;
    } cases[] = {{"a", "2"}, {"b", "1"}, {"c", "1"}, {"d", "1"}, {"e", "1"}, {"f", "1"}};
    for (const auto& c : cases)
        EXPECT_EQ(value(file, QString::fromLatin1(c.key)), QString::fromLatin1(c.expected)) << c.key;
}

TEST(SettingsService, DebounceCoalescesChangesIntoOneWrite)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Tamrindo.cfg"));
    TSettingsService s(file, 50);
    for (int i = 0; i < 100; ++i) {
        s.Store().WriteInteger(QStringLiteral("S"), QStringLiteral("k%1").arg(i), i);
        s.Changed();
    }
    EXPECT_EQ(s.WriteCount(), 0);
    EXPECT_FALSE(QFile::exists(file));
    QTRY_COMPARE_WITH_TIMEOUT(s.WriteCount(), 1, 5000);
    QTest::qWait(200);
    EXPECT_EQ(s.WriteCount(), 1);
    EXPECT_EQ(value(file, QStringLiteral("k99")), QStringLiteral("99"));
    EXPECT_FALSE(s.HasPendingChanges());
}

TEST(SettingsService, ChangeWithoutNoticeIsStillSavedAfterTheDebounce)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Tamrindo.cfg"));
    TSettingsService s(file, 30);
    s.Store().WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    QTRY_COMPARE_WITH_TIMEOUT(s.WriteCount(), 1, 5000);
    EXPECT_EQ(value(file, QStringLiteral("k")), QStringLiteral("v"));
}

TEST(SettingsService, ExitSavesPendingChanges)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Tamrindo.cfg"));
    {
        TSettingsService s(file, 60000);
        s.Store().WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
        s.Changed();
        EXPECT_FALSE(QFile::exists(file));
    }
    EXPECT_EQ(value(file, QStringLiteral("k")), QStringLiteral("v"));
}

TEST(SettingsService, FailedSaveKeepsChangesAndReports)
{
    TestUtil::SmallDisk disk(256 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << "no small disk can be mounted here";
    const QString file = disk.path() + QStringLiteral("/Tamrindo.cfg");
    TSettingsService s(file, 20);
    QStringList reported;
    s.SetSaveFailedHandler([&](const QString& e) { reported << e; });
    s.Store().WriteString(QStringLiteral("S"), QStringLiteral("keep"), QStringLiteral("1"));
    ASSERT_TRUE(s.SaveNow());
    disk.leaveFree(0);
    s.Store().WriteString(QStringLiteral("S"), QStringLiteral("big"), QString(64 * 1024, u'x'));
    s.Changed();
    QTRY_VERIFY_WITH_TIMEOUT(!reported.isEmpty(), 5000);
    EXPECT_TRUE(reported.first().startsWith(QStringLiteral("Disk full"))) << qPrintable(reported.first());
    EXPECT_TRUE(s.LastSaveFailed());
    EXPECT_FALSE(s.SaveNow());
    EXPECT_TRUE(s.LastError().startsWith(QStringLiteral("Disk full")));
    EXPECT_EQ(s.Store().ReadString(QStringLiteral("S"), QStringLiteral("big"), QString()).size(), 64 * 1024);
    EXPECT_EQ(value(file, QStringLiteral("keep")), QStringLiteral("1"));  // old file intact
    QFile::remove(disk.path() + QStringLiteral("/.filler"));
    ASSERT_TRUE(s.SaveNow());
    EXPECT_FALSE(s.LastSaveFailed());
    EXPECT_EQ(value(file, QStringLiteral("big")).size(), 64 * 1024);
}

TEST(SettingsService, SettingsFileSharesTheMainStoreOnlyForTheMainFile)
{
    QTemporaryDir dir;
    QDir().mkpath(QFileInfo(MainSettingsService().FileName()).absolutePath());
    TSettingsFile main(MainSettingsService().FileName());
    EXPECT_TRUE(main.IsShared());
    EXPECT_EQ(&main.Ini(), &MainSettings());
    main.Ini().WriteString(QStringLiteral("S"), QStringLiteral("shared"), QStringLiteral("1"));
    ASSERT_TRUE(main.Save());
    EXPECT_EQ(value(MainSettingsService().FileName(), QStringLiteral("shared")), QStringLiteral("1"));
    TSettingsFile other(dir.filePath(QStringLiteral("job.ini")));
    EXPECT_FALSE(other.IsShared());
    EXPECT_NE(&other.Ini(), &MainSettings());
}
