#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>

#include "uTextUtils.h"

namespace {

struct UrlCase {
    const char* url;
    TURLParts want;
};

TEST(TextUtils, SplitURL)
{
    const UrlCase cases[] = {
        {"http://joe:secret@example.com:8080/dir/page.html?x=1",
         {"http", "joe", "secret", "example.com", "8080", "/dir/page.html?x=1"}},
        {"ftp://files.example.org/pub/", {"ftp", "", "", "files.example.org", "", "/pub/"}},
        // Scheme names ignore letter case; the protocol comes back in lower case.
        {"HTTP://example.com/x", {"http", "", "", "example.com", "", "/x"}},
        {"About://WELCOME", {"about", "", "", "WELCOME", "", ""}},
        // Anything but letters, digits, "+", "-" and "." before "://" is no scheme.
        {"my site://example.com/x", {"http", "", "", "my site", "", "//example.com/x"}},
        {"/local/page.html", {"http", "", "", "", "", "/local/page.html"}},
        {"mailto:joe@example.com", {"mailto", "joe", "", "example.com", "", ""}},
        {"example.com:81", {"", "", "", "example.com", "81", ""}},
        {"user@host", {"", "user", "", "host", "", ""}},
        {"about:welcome", {"", "", "", "about", "welcome", ""}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const TURLParts got = SplitURL(QString::fromUtf8(c.url));
        EXPECT_EQ(got.protocol, c.want.protocol);
        EXPECT_EQ(got.user, c.want.user);
        EXPECT_EQ(got.password, c.want.password);
        EXPECT_EQ(got.host, c.want.host);
        EXPECT_EQ(got.port, c.want.port);
        EXPECT_EQ(got.path, c.want.path);
    }
}

TEST(TextUtils, UrlPieces)
{
    const QString url = QStringLiteral("http://joe:secret@example.com:8080/dir/page.html?x=1");
    EXPECT_EQ(GetURLDocument(url), QStringLiteral("page.html?"));
    EXPECT_EQ(GetURLFolder(url), QStringLiteral("/dir"));
    EXPECT_EQ(GetURLHost(url), QStringLiteral("example.com"));
    // A "/" inside the query does not move the document.
    EXPECT_EQ(GetURLDocument(QStringLiteral("http://h/a/b.php?next=/c/d")), QStringLiteral("b.php?"));
    EXPECT_EQ(GetURLDocument(QStringLiteral("http://h/a/b.png")), QStringLiteral("b.png"));

    EXPECT_EQ(GetURLScheme(QStringLiteral("C:\\Photos")), QStringLiteral("C:"));
    EXPECT_EQ(GetURLScheme(QStringLiteral(" about:welcome")), QStringLiteral("about:"));
    EXPECT_EQ(GetURLScheme(QStringLiteral("/home/u/a.jpg")), QString());
}

TEST(TextUtils, NthPos)
{
    const QString text = QStringLiteral("aaa-b-aaa");
    EXPECT_EQ(NthPos(QStringLiteral("aa"), text, 1), 1);
    EXPECT_EQ(NthPos(QStringLiteral("aa"), text, 2), 2); // overlapping occurrences count
    EXPECT_EQ(NthPos(QStringLiteral("aa"), text, 3), 7);
    EXPECT_GT(NthPos(QStringLiteral("aa"), text, 5), text.length());
    EXPECT_EQ(NthPos(QStringLiteral("-"), text, -1), 6);
    EXPECT_EQ(NthPos(QStringLiteral("x"), text, -1), 0);
    EXPECT_EQ(NthPos(QStringLiteral("-"), text, 0), 0);
}

TEST(TextUtils, Replace)
{
    EXPECT_EQ(ReplaceAllText(QStringLiteral("Photo PHOTO photo"), QStringLiteral("photo"), QStringLiteral("pic")),
              QStringLiteral("pic pic pic"));
    EXPECT_EQ(ReplaceAllText(QStringLiteral("Keep Case"), QString(), QStringLiteral("x")), QStringLiteral("Keep Case"));
    EXPECT_EQ(ReplaceTextWithFlags(QStringLiteral("aXbxc"), QStringLiteral("x"), QStringLiteral("-"), 0),
              QStringLiteral("a-bxc"));
    EXPECT_EQ(ReplaceTextWithFlags(QStringLiteral("aXbxc"), QStringLiteral("x"), QStringLiteral("-"), 1),
              QStringLiteral("a-b-c"));
    EXPECT_EQ(SlashesToBackslashes(QStringLiteral("images\\thumbs/small")), QStringLiteral("images/thumbs/small"));
}

TEST(TextUtils, SmallTextRoutines)
{
    EXPECT_EQ(CopyRangeTrim(QStringLiteral("ab cd ef"), 3, 6), QStringLiteral("cd"));
    EXPECT_EQ(CopyRangeTrim(QStringLiteral("abc"), 3, 2), QString());
    EXPECT_EQ(StripInvalidFileChars(QStringLiteral("a\"b*c?d<e>f|g\th\ni\rj\\k/l:m")),
              QStringLiteral("abcdefghij\\k/l:m"));
    EXPECT_EQ(StripLineBreaks(QStringLiteral("a\r\nb\nc")), QStringLiteral("abc"));
    EXPECT_EQ(ShortenText(QStringLiteral("abcdef"), 3), QStringLiteral("abc..."));
    EXPECT_EQ(ShortenText(QStringLiteral("abc"), 3), QStringLiteral("abc"));
    EXPECT_EQ(EnsureTrailingBackslash(QStringLiteral("/photos")), QStringLiteral("/photos/"));
    EXPECT_EQ(EnsureTrailingBackslash(QStringLiteral("/photos/")), QStringLiteral("/photos/"));
    EXPECT_EQ(EnsureTrailingBackslash(QString()), QString());
}

TEST(TextUtils, LastFolderAndShortenPath)
{
    EXPECT_EQ(LastFolderName(QStringLiteral("/home/u/Holiday/a.jpg")), QStringLiteral("Holiday"));
    EXPECT_EQ(LastFolderName(QStringLiteral("/home/u/Holiday/")), QStringLiteral("Holiday"));
    EXPECT_EQ(LastFolderName(QStringLiteral("a.jpg")), QString());

    const QString longPath = QStringLiteral("/home/someone/Pictures/2023/Summer Holiday/IMG_0001.jpg");
    EXPECT_EQ(ShortenPath(longPath, 40), longPath.left(15) + QStringLiteral(".../Summer Holiday/IMG_0001.jpg"));
    EXPECT_EQ(ShortenPath(QStringLiteral("/a/b.jpg"), 40), QStringLiteral("/a/b.jpg"));
}

TEST(TextUtils, SplitByChar)
{
    QStringList list;
    SplitByChar(list, QStringLiteral("a|b|c|d|||"), QLatin1Char('|'));
    EXPECT_EQ(list, (QStringList{"a", "b", "c", "d", "", ""}));
    SplitByChar(list, QStringLiteral("a|b||"), QLatin1Char('|'));
    EXPECT_EQ(list, (QStringList{"a", "b", ""}));
    SplitByChar(list, QString(), QLatin1Char('|'));
    EXPECT_EQ(list, (QStringList{"a", "b", ""})); // untouched
    SplitByChar(list, QStringLiteral("|"), QLatin1Char('|'));
    EXPECT_EQ(list, (QStringList{""}));
}

TEST(TextUtils, ParseCSVLine)
{
    struct Case {
        QString line;
        QStringList want;
    };
    const Case cases[] = {
        {QStringLiteral("plain, \"say \"\"hi\"\", ok\",,last"), {"plain", "say \"hi\", ok", "", "last"}},
        {QStringLiteral("  a b ,c,"), {"a b ", "c", ""}},
        {QStringLiteral("\"x\"y,z\r\n"), {"x", "y", "z"}},
        {QStringLiteral("   "), {}},
    };
    QStringList list{"stale"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        ParseCSVLine(list, c.line);
        EXPECT_EQ(list, c.want);
    }
    // No length cap: a field beyond 4095 bytes is read whole.
    const QString big(6000, QLatin1Char('x'));
    ParseCSVLine(list, QStringLiteral("a,") + big + QStringLiteral(",end"));
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[1], big);
    EXPECT_EQ(list[2], QStringLiteral("end"));
}

TEST(TextUtils, NumbersSizesTimes)
{
    const std::pair<qint64, const char*> thousands[] = {
        {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-1234, "-1,234"}, {-999, "-999"},
        {100000, "100,000"}, {std::numeric_limits<qint64>::min(), "-9,223,372,036,854,775,808"}};
    for (const auto& [v, want] : thousands)
        EXPECT_EQ(IntToStrThousands(v), QString::fromLatin1(want)) << v;

    const QString dp = QLocale().decimalPoint();
    EXPECT_EQ(FormatByteSize(0), QStringLiteral("0 bytes"));
    EXPECT_EQ(FormatByteSize(1024), QStringLiteral("1024 bytes"));
    EXPECT_EQ(FormatByteSize(1025), QStringLiteral("1") + dp + QStringLiteral("00 Kb"));
    EXPECT_EQ(FormatByteSize(1048576), QStringLiteral("1024") + dp + QStringLiteral("00 Kb"));
    EXPECT_EQ(FormatByteSize(1048577), QStringLiteral("1") + dp + QStringLiteral("00 Mb"));
    EXPECT_EQ(FormatByteSize(1ull << 40), QStringLiteral("1024") + dp + QStringLiteral("00 Gb"));
    EXPECT_EQ(FormatByteSize(3ull << 40), QStringLiteral("3") + dp + QStringLiteral("00 Tb"));

    EXPECT_EQ(FormatByteSizeIEC(1536), QStringLiteral("1.5KiB"));
    EXPECT_EQ(FormatByteSizeIEC(100), QStringLiteral("100.0B"));
    EXPECT_EQ(FormatByteSizeIEC(5), QStringLiteral("5.0B"));
    EXPECT_EQ(FormatByteSizeIEC(1024.0 * 1024 * 1024 * 1024 * 1024 * 1024 * 2048), QStringLiteral("2048.0EiB"));

    EXPECT_EQ(FormatMilliseconds(3600000 + 2 * 60000 + 3000 + 4), QStringLiteral("01:02:03.04"));
    EXPECT_EQ(FormatMilliseconds(60000 + 1000 + 500), QStringLiteral("00:01:01.500"));
    EXPECT_EQ(FormatMilliseconds(25u * 3600000), QStringLiteral("01:00:00.00"));
}

TEST(TextUtils, NewGUIDString)
{
    const QString a = NewGUIDString();
    const QString b = NewGUIDString();
    static const QRegularExpression form(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
}

} // namespace
