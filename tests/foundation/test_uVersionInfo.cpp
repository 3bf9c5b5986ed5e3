/*
 * Checks what TVersionInfo reports for three sources: the running test program, files that carry
 * no version data, and a TVersionBlock filled in by hand. The first test compares with the
 * VISTREL_VERSION macros, so it follows the build without edits. The other two pin down the
 * answers for absent data, the choice of string table and the conversion of a packed number to
 * text.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include "TestUtil.h"
#include "uVersionInfo.h"

TEST(VersionInfo, OwnProgramCarriesTheBuildVersion)
{
    TVersionInfo::SetOwnString(QStringLiteral("LegalCopyright"), QStringLiteral("(c) test"));
    // Reached through a symbolic link too: it is the same file.
    const QString link = TestUtil::freshDir() + QStringLiteral("/link");
    // Without the link the second pass of the loop would fail for an unrelated reason, so the test
    // stops here.
    ASSERT_TRUE(QFile::link(QCoreApplication::applicationFilePath(), link));
    for (const QString& path : {QCoreApplication::applicationFilePath(), link}) {
        TVersionInfo v(path);
        ASSERT_TRUE(v.Valid()) << path.toStdString();
        const quint64 expected = quint64(VISTREL_VERSION_MAJOR) << 48 | quint64(VISTREL_VERSION_MINOR) << 32
            | quint64(VISTREL_VERSION_PATCH) << 16 | quint64(VISTREL_VERSION_TWEAK + 0);
        EXPECT_EQ(v.FileVersionNumber(), expected);
        EXPECT_EQ(v.FileVersionText().split(u'.').size(), 4);
        // The file version text has four parts while the macro text may have fewer, hence a prefix
        // check.
        EXPECT_TRUE(v.FileVersionText().startsWith(QStringLiteral(VISTREL_VERSION_TEXT)));
        EXPECT_EQ(v.GetString(QStringLiteral("ProductVersion")), QStringLiteral(VISTREL_VERSION_TEXT));
        EXPECT_EQ(v.GetString(QStringLiteral("FileDescription")), QCoreApplication::applicationName());
        EXPECT_EQ(v.GetString(QStringLiteral("LegalCopyright")), QStringLiteral("(c) test"));
        EXPECT_EQ(v.GetString(QStringLiteral("Comments")), QString());
        EXPECT_EQ(v.TranslationCount(), 1);
        // The key is in lower case on purpose: string names are matched without regard to case.
        EXPECT_EQ(v.GetLangString(QStringLiteral("productversion"), 0x0409, 0x04B0), QStringLiteral(VISTREL_VERSION_TEXT));
    }
}

TEST(VersionInfo, OtherFilesAreNotValid)
{
    // The .exe name and the two leading bytes must not be enough to count as version data.
    const QString plain = TestUtil::writeFile(TestUtil::freshDir() + QStringLiteral("/x.exe"), "MZ");
    for (const QString& path : {plain, plain + QStringLiteral(".missing"), QString()}) {
        TVersionInfo v(path);
        EXPECT_FALSE(v.Valid());
        EXPECT_EQ(v.FileVersionNumber(), 0u);
        EXPECT_EQ(v.FileVersionText(), QStringLiteral("0.0.0.0"));
        EXPECT_FALSE(v.GetTranslation(0).has_value());
        for (const char* key : {"ProductVersion", "FileDescription", "Comments", "LegalCopyright"})
            EXPECT_EQ(v.GetString(QString::fromLatin1(key)), QString());
    }
}

TEST(VersionInfo, BlocksAndTranslations)
{
    TVersionBlock block;
    // The top field is 1, the lowest 356 and the two between are zero, which reads as 1.0.0.356.
    block.FileVersion = quint64(1) << 48 | 356;
    TVersionInfo noTable(block);
    EXPECT_EQ(noTable.FileVersionText(), QStringLiteral("1.0.0.356"));
    EXPECT_EQ(noTable.GetString(QStringLiteral("ProductVersion")), QString());

    block.Translations = {{0x0407, 0x04E4}, {0x0409, 0x04B0}};
    // A table name is the language and the code page as four hex digits each: 0x0407 and 0x04E4
    // give 040704E4.
    block.Strings[QStringLiteral("040704E4")][QStringLiteral("Comments")] = QStringLiteral("de");
    // The small b differs from the 040904B0 looked up below, so table names too must match in
    // either case.
    block.Strings[QStringLiteral("040904b0")][QStringLiteral("Comments")] = QStringLiteral("en");
    TVersionInfo v(block);
    // No language is given, so the first translation decides and the German text comes back.
    EXPECT_EQ(v.GetString(QStringLiteral("comments")), QStringLiteral("de"));
    EXPECT_EQ(v.GetTranslationString(QStringLiteral("Comments"), 1), QStringLiteral("en"));
    // Index 2 is one past the last translation; the answer is an empty string, not a failure.
    EXPECT_EQ(v.GetTranslationString(QStringLiteral("Comments"), 2), QString());
    EXPECT_EQ(v.GetTranslation(1), (TVersionTranslation{0x0409, 0x04B0}));
    EXPECT_FALSE(v.GetTranslation(-1).has_value());
    EXPECT_EQ(v.GetBlockString(QStringLiteral("Comments"), QStringLiteral("040904B0")), QStringLiteral("en"));

    // The last case has the top bit set, so a field read as signed would show up as a negative
    // number.
    struct Case {
        quint64 version;
        const char* text;
    } cases[] = {
        {0, "0.0.0.0"},
        {quint64(1) << 48 | 356, "1.0.0.356"},
        {0xFFFF'FFFE'0001'0002ULL, "65535.65534.1.2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TVersionInfo::VersionToText(c.version), QString::fromLatin1(c.text));
}
