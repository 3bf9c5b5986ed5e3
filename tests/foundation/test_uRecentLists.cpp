#include <gtest/gtest.h>

#include <QFileInfo>

#include "TestUtil.h"
#include "uBigIni.h"
#include "uRecentLists.h"

namespace {
QStringList readList(const QString& ini, const QString& section)
{
    TBigIniFile f(ini);
    QStringList l;
    f.ReadNumberedList(section, l);
    return l;
}
}

TEST(RecentLists, AddMovesCapsAndPrunes)
{
    const QString dir = TestUtil::freshDir();
    const QString a = TestUtil::writeFile(dir + QStringLiteral("/a.jpg"), "a");
    const QString b = TestUtil::writeFile(dir + QStringLiteral("/b.jpg"), "b");
    const QString c = TestUtil::writeFile(dir + QStringLiteral("/c.jpg"), "c");
    const QString gone = dir + QStringLiteral("/gone.jpg");
    const QString upperA = dir + QStringLiteral("/A.jpg");

    struct Case {
        const char* what;
        QStringList before;
        QString entry;
        int maximum;
        bool pruned;
        QStringList after;
    } cases[] = {
        {"new entry goes first", {a, b}, c, 5, false, {c, a, b}},
        {"listed third moves to the top, length kept", {a, b, c}, c, 5, false, {c, a, b}},
        {"full list loses its oldest", {a, b, c}, gone, 3, false, {gone, a, b}},
        {"over-full list is cut to the maximum", {a, b, c}, a, 1, false, {a}},
        {"text kept untrimmed", {a}, QStringLiteral(" x "), 5, false, {QStringLiteral(" x "), a}},
        {"paths differing in case are different entries", {a}, upperA, 5, false, {upperA, a}},
        {"pruned drops vanished files and folders", {gone, a, dir, b}, c, 5, true, {c, a, b}},
        {"pruned drops the new entry when it is missing", {a, b}, gone, 5, true, {a, b}},
        {"pruned caps after dropping", {gone, a, b, c}, c, 2, true, {c, a}},
    };
    for (const Case& t : cases) {
        const QString ini = TestUtil::freshDir() + QStringLiteral("/m.cfg");
        {
            TBigIniFile f(ini);
            f.WriteString(QStringLiteral("MRU"), QStringLiteral("Other"), QStringLiteral("kept"));
            f.WriteNumberedList(QStringLiteral("MRU"), t.before);
        }
        const bool ok = t.pruned ? AddToMRUListPruned(ini, QStringLiteral("mru"), t.entry, t.maximum)
                                 : AddToMRUList(ini, QStringLiteral("mru"), t.entry, t.maximum);
        EXPECT_TRUE(ok) << t.what;
        EXPECT_EQ(readList(ini, QStringLiteral("MRU")), t.after) << t.what;
        TBigIniFile f(ini);
        EXPECT_EQ(f.ReadString(QStringLiteral("MRU"), QStringLiteral("Other"), {}), QStringLiteral("kept")) << t.what;
    }
}

TEST(RecentLists, BlankOrUnchangedEntryLeavesFileUntouched)
{
    const QString ini = TestUtil::freshDir() + QStringLiteral("/m.cfg");
    ASSERT_TRUE(AddToMRUList(ini, QStringLiteral("MRU"), QStringLiteral("  \t"), 5));
    EXPECT_FALSE(QFileInfo::exists(ini));

    // Already first: the list is unchanged, so nothing is written. The LF line ends show it,
    // since any save would write CR LF.
    const QByteArray before("[MRU]\nCount=2\n1=/x\n2=/y\n");
    TestUtil::writeFile(ini, before);
    ASSERT_TRUE(AddToMRUList(ini, QStringLiteral("MRU"), QStringLiteral("/x"), 5));
    EXPECT_EQ(TestUtil::readFile(ini), before);
    ASSERT_TRUE(AddToMRUList(ini, QStringLiteral("MRU"), QStringLiteral("/y"), 5));
    EXPECT_EQ(TestUtil::readFile(ini), QByteArray("[MRU]\r\nCount=2\r\n1=/y\r\n2=/x\r\n\r\n"));
}

TEST(RecentLists, FailedSaveIsReported)
{
    const QString blocker = TestUtil::writeFile(TestUtil::freshDir() + QStringLiteral("/plain"), "x");
    QString error;
    EXPECT_FALSE(AddToMRUList(blocker + QStringLiteral("/m.cfg"), QStringLiteral("MRU"), QStringLiteral("/x"), 5, &error));
    EXPECT_FALSE(error.isEmpty());
}
