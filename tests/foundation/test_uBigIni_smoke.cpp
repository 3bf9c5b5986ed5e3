/*
 * Takes TBigIniFile through one complete round: write a value and a list, save, compare the bytes
 * on disk, then load them into a second store and read both back.
 */
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "uBigIni.h"

TEST(BigIniSmoke, WriteSaveReload)
{
    const QString path = TestUtil::freshDir() + QStringLiteral("/a.cfg");
    {
        TBigIniFile ini(path);
        ini.WriteString(QStringLiteral("Options"), QStringLiteral("Name"), QStringLiteral("x=y"));
        ini.WriteNumberedList(QStringLiteral("MRU"), {QStringLiteral("one"), QStringLiteral("two")});
        ASSERT_TRUE(ini.UpdateFile());
    }
    EXPECT_EQ(TestUtil::readFile(path),
              QByteArray("[Options]\r\nName=x=y\r\n\r\n[MRU]\r\nCount=2\r\n1=one\r\n2=two\r\n\r\n"));
    TBigIniFile again(path);
    // Section and key are asked for in other case than written, and the value keeps its own "=".
    EXPECT_EQ(again.ReadString(QStringLiteral("options"), QStringLiteral("NAME"), QString()), QStringLiteral("x=y"));
    QStringList l;
    again.ReadNumberedList(QStringLiteral("MRU"), l);
    EXPECT_EQ(l, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
}
