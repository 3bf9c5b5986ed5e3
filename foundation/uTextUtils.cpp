/*
 * Takes URLs, paths, CSV lines and records apart, edits and shortens texts, and turns numbers,
 * sizes and times into display text. The host, folder and document getters go through SplitURL, so
 * a change to its rules shifts their results too. ReplaceTextWithFlags hands its replace-all case
 * to ReplaceAllText, and ShortenPath takes the folder name from LastFolderName. The lossless
 * decoder and encoder at the end mirror each other: the code units one uses for stray bytes are
 * the ones the other turns back, so they must change together. Arguments are left untouched, apart
 * from the list or byte array passed in to be filled.
 */
#include "uTextUtils.h"

#include <QLocale>
#include <QUuid>

namespace {

// Scheme names ignore letter case ("HTTP://" is "http://"), as URLs define them.
bool isSchemeChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '+' || u == '-'
        || u == '.';
}

} // namespace

// Settles the protocol first, then cuts the remainder at its first "/" into authority and path,
// and last splits the authority into user, password, host and port. Parts that are absent stay
// empty, and a text without any recognised scheme keeps an empty protocol: "host/a" gives host
// "host" and path "/a".
TURLParts SplitURL(const QString& url)
{
    TURLParts r;
    if (url.isEmpty())
        return r;

    QString rest;
    bool accepted = false;
    const int sep = url.indexOf(QLatin1String("://"));
    if (sep >= 0) {
        bool ok = true;
        for (int i = 0; i < sep && ok; ++i)
            ok = isSchemeChar(url.at(i));
        if (ok) {
            r.protocol = url.left(sep).toLower();
            rest = url.mid(sep + 3);
            accepted = true;
        } else {
            r.protocol = QStringLiteral("http");
        }
    }

    if (!accepted) {
        const QString lower = url.toLower();
        // A single leading "/" marks a path without a host, so the whole text becomes the path.
        if (url.startsWith(QLatin1Char('/')) && !url.startsWith(QLatin1String("//"))) {
            r.protocol = QStringLiteral("http");
            r.path = url;
            return r;
        }
        if (url.startsWith(QLatin1String("//"))) {
            r.protocol = QStringLiteral("http");
            rest = url.mid(1);
        } else if (lower.startsWith(QLatin1String("http:"))) {
            r.protocol = QStringLiteral("http");
            // "http:" without "//" names no host: "http:/a" gives just the path "/a". The length
            // test must come first, as it keeps at(6) inside the text.
            if (url.length() >= 7 && url.at(6) != QLatin1Char('/')) {
                r.path = url.mid(5);
                return r;
            }
            rest = url.mid(6);
        } else if (lower.startsWith(QLatin1String("mailto:"))) {
            r.protocol = QStringLiteral("mailto");
            rest = url.mid(url.indexOf(QLatin1Char(':')) + 1);
        } else {
            rest = url;
        }
    }

    QString authority;
    const int slash = rest.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        r.path = rest.mid(slash);
        authority = rest.left(slash);
    } else {
        authority = rest;
    }

    // The last "@" ends the login part, so a password may itself contain "@". The last ":" starts
    // a port only when it lies after that "@"; otherwise it belongs to the login.
    const int colon = authority.lastIndexOf(QLatin1Char(':'));
    const int at = authority.lastIndexOf(QLatin1Char('@'));
    if (colon < 0 && at < 0) {
        r.host = authority;
        return r;
    }
    // In "u:p@h:80" the colon is at 5 and the "@" at 3, giving port "80" and host "h". Without an
    // "@", at is -1 and the same sums start the host at 0.
    if (colon > at) {
        r.port = authority.mid(colon + 1);
        r.host = authority.mid(at + 1, colon - at - 1);
    } else {
        r.host = authority.mid(at + 1);
    }
    if (at >= 0) {
        const QString info = authority.left(at);
        // The first ":" separates user from password, so later colons stay in the password.
        const int c = info.indexOf(QLatin1Char(':'));
        if (c >= 0) {
            r.user = info.left(c);
            r.password = info.mid(c + 1);
        } else {
            r.user = info;
        }
    }
    return r;
}

QString GetURLScheme(const QString& text)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return QString();
    return text.left(colon + 1).trimmed();
}

QString GetURLHost(const QString& url)
{
    return SplitURL(url).host;
}

QString GetURLFolder(const QString& url)
{
    const QString path = SplitURL(url).path;
    const int last = path.lastIndexOf(QLatin1Char('/'));
    return last < 0 ? QString() : path.left(last).trimmed();
}

QString GetURLDocument(const QString& url)
{
    QString path = SplitURL(url).path;
    // The query may itself hold "/", so the document is looked for before it.
    const int q = path.indexOf(QLatin1Char('?'));
    const QString beforeQuery = q >= 0 ? path.left(q) : path;
    const int last = beforeQuery.lastIndexOf(QLatin1Char('/'));
    // Without a "/" last is -1, so the copy starts at 0 and takes the whole text. "/a/b.php?x=/y"
    // gives "b.php", to which the "?" is added again.
    QString doc = beforeQuery.mid(last + 1);
    if (q >= 0)
        doc += QLatin1Char('?');
    return doc.trimmed();
}

// Searches with QString's 0-based indexes and adds 1 on return, so 0 is free to mean "none".
int NthPos(const QString& sub, const QString& text, int n)
{
    if (n == 0 || sub.isEmpty())
        return 0;
    if (n < 0) {
        // Counting from the end: -1 is the last occurrence.
        int from = text.length();
        int found = -1;
        for (int k = 0; k < -n; ++k) {
            found = text.lastIndexOf(sub, from);
            if (found < 0)
                return 0;
            from = found - 1;
            // A negative start would make lastIndexOf count from the end of the text again and
            // find the same matches twice, so the search stops here while further occurrences are
            // still wanted. "." in "a.b.c" with n = -2 is found at index 3, then at 1, and gives
            // 2.
            if (from < 0 && k + 1 < -n)
                return 0;
        }
        return found + 1;
    }
    int from = 0;
    int found = -1;
    for (int k = 0; k < n; ++k) {
        found = text.indexOf(sub, from);
        if (found < 0)
            return int(text.length()) + 1;
        // Moving on by one character, not by the length of sub, is what lets occurrences overlap:
        // the second "aa" in "aaaa" is at position 2.
        from = found + 1;
    }
    return found + 1;
}

QString SlashesToBackslashes(const QString& text)
{
    QString r = text;
    r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return r;
}

QString ReplaceAllText(const QString& text, const QString& find, const QString& replacement)
{
    // QString::replace would match an empty text between all characters and insert the replacement
    // there.
    if (find.isEmpty())
        return text;
    QString r = text;
    return r.replace(find, replacement, Qt::CaseInsensitive);
}

QString ReplaceTextWithFlags(const QString& text, const QString& find, const QString& replacement,
                             int flags)
{
    if (flags & 1)
        return ReplaceAllText(text, find, replacement);
    if (find.isEmpty())
        return text;
    const int at = text.indexOf(find, 0, Qt::CaseInsensitive);
    if (at < 0)
        return text;
    QString r = text;
    // Only the matched stretch is exchanged; the inserted text is not searched again.
    return r.replace(at, find.length(), replacement);
}

QString CopyRangeTrim(const QString& text, int start, int end)
{
    if (end < start)
        return QString();
    // A start below 1 counts as 1. Positions 2 to 4 of "abcdef" give from = 1 and a length of 3,
    // so "bcd".
    const int from = qMax(start, 1) - 1;
    return text.mid(from, end - from).trimmed();
}

QString StripInvalidFileChars(const QString& text)
{
    QString r;
    r.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '"': case '*': case '?': case '<': case '>': case '|': case '\t': case '\n': case '\r':
            break;
        default:
            r.append(c);
        }
    }
    return r;
}

QString StripLineBreaks(const QString& text)
{
    QString r = text;
    r.remove(QLatin1Char('\n'));
    r.remove(QLatin1Char('\r'));
    return r;
}

// The dots come on top of the n characters, so the result can be n + 3 long. Unlike in
// TruncateWithEllipsis, an n of 0 does not mean "no limit": it leaves just the dots of a non-empty
// text.
QString ShortenText(const QString& text, int n)
{
    if (text.length() > n)
        return text.left(qMax(n, 0)) + QLatin1String("...");
    return text;
}

// n decides only whether to shorten; it does not bound the result. With n = 30,
// "/data/pictures/trips/summer/a.jpg" becomes "/data/pictures/.../summer/a.jpg", which has 31
// characters.
QString ShortenPath(const QString& path, int n)
{
    if (path.length() < n)
        return path;
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return path.left(15) + QLatin1String(".../") + LastFolderName(path) + QLatin1Char('/') + name;
}

QString LastFolderName(const QString& path)
{
    const int last = path.lastIndexOf(QLatin1Char('/'));
    if (last < 0)
        return QString();
    // Cutting at the last "/" first lets one rule serve both forms: "a/b/c.txt" leaves "a/b" and
    // gives "b", "dir/" leaves "dir" and gives "dir".
    const QString dir = path.left(last);
    return dir.mid(dir.lastIndexOf(QLatin1Char('/')) + 1).trimmed();
}

QString EnsureTrailingBackslash(const QString& path)
{
    // Only "/" counts as a separator here, so paths that may hold "\" need SlashesToBackslashes
    // first.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

void SplitByChar(QStringList& list, const QString& text, QChar separator)
{
    // Callers that reuse a list must clear it themselves if an empty text should give an empty
    // list.
    if (text.isEmpty())
        return;
    list = text.split(separator);
    // At most one empty piece is dropped: "a|b|" gives two pieces, and "a||" gives "a" and an
    // empty one.
    if (list.last().isEmpty())
        list.removeLast();
}

// Each round reads one quoted or plain field, then skips blanks and at most one comma. Quoted
// fields keep commas and blanks, and a missing closing quote takes the rest of the line. A blank
// line gives an empty list, not one empty field.
void ParseCSVLine(QStringList& list, const QString& line)
{
    list.clear();
    const qsizetype n = line.size();
    qsizetype i = 0;
    auto skipBelow33 = [&] {
        while (i < n && line.at(i).unicode() < 33)
            ++i;
    };
    skipBelow33();
    if (i >= n)
        return;
    for (;;) {
        QString field;
        if (line.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (line.at(i) == QLatin1Char('"')) {
                    // A doubled quote inside a quoted field stands for one quote character, so it
                    // must be tested before a quote is taken as the end.
                    if (i + 1 < n && line.at(i + 1) == QLatin1Char('"')) {
                        field.append(QLatin1Char('"'));
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.append(line.at(i++));
            }
        } else {
            const qsizetype start = i;
            // Spaces do not end a plain field, so "a b , c" gives "a b " with its trailing space,
            // then "c". Control characters such as a tab do end it, and the next field may then
            // start without a comma.
            while (i < n && line.at(i) != QLatin1Char(',') && line.at(i).unicode() >= 32)
                ++i;
            field = line.mid(start, i - start);
        }
        list.append(field);
        skipBelow33();
        if (i >= n)
            return;
        if (line.at(i) == QLatin1Char(',')) {
            ++i;
            skipBelow33();
            // A comma at the end of the line announces one more field, so "a," gives "a" and an
            // empty text.
            if (i >= n) {
                list.append(QString());
                return;
            }
        }
    }
}

QString IntToStrThousands(qint64 value)
{
    const QString digits = QString::number(value);
    const bool negative = value < 0;
    // The sign is cut from the text rather than the value negated, because the smallest qint64 has
    // no positive counterpart.
    const QString body = negative ? digits.mid(1) : digits;
    if (body.length() < 4)
        return digits;
    QString r;
    r.reserve(body.length() + body.length() / 3 + 1);
    // lead is the size of the short first group. "1234567" has lead 1, so commas go before indexes
    // 1 and 4: "1,234,567". With lead 0 the test i > 0 prevents a comma in front.
    const int lead = int(body.length() % 3);
    for (int i = 0; i < body.length(); ++i) {
        if (i > 0 && (i - lead) % 3 == 0)
            r.append(QLatin1Char(','));
        r.append(body.at(i));
    }
    return negative ? QLatin1Char('-') + r : r;
}

QString FormatByteSize(quint64 size)
{
    static constexpr quint64 KB = 1024ull, MB = KB * 1024, GB = MB * 1024, TB = GB * 1024;
    if (size <= KB)
        return QStringLiteral("%1 bytes").arg(size);
    double value;
    const char* unit;
    // Limits belong to the smaller unit: 1048576 bytes read "1024.00 Kb", and one byte more reads
    // "1.00 Mb".
    if (size <= MB) {
        value = double(size) / double(KB);
        unit = "Kb";
    } else if (size <= GB) {
        value = double(size) / double(MB);
        unit = "Mb";
    } else if (size <= TB) {
        value = double(size) / double(GB);
        unit = "Gb";
    } else {
        value = double(size) / double(TB);
        unit = "Tb";
    }
    QLocale locale;
    // Values can reach 1024.00, which many locales would otherwise write with a thousands
    // separator.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', 2) + QLatin1Char(' ') + QLatin1String(unit);
}

QString FormatByteSizeIEC(double size)
{
    static const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    int u = 0;
    // Here 1024 already moves to the next unit, giving "1.0KiB". The bound on u keeps it inside
    // the table, so larger sizes stay in EiB.
    while (size >= 1024.0 && u < 6) {
        size /= 1024.0;
        ++u;
    }
    return QString::asprintf("%3.1f%s", size, units[u]);
}

QString FormatMilliseconds(quint32 ms)
{
    // Each part is reduced to its own range: 3723456 ms give "01:02:03.456", and 25 hours show as
    // 01.
    const quint32 hours = (ms / 3600000u) % 24u;
    const quint32 minutes = (ms / 60000u) % 60u;
    const quint32 seconds = (ms / 1000u) % 60u;
    return QString::asprintf("%.2u:%.2u:%.2u.%.2u", hours, minutes, seconds, ms % 1000u);
}

QString NewGUIDString()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

// ---- Lossless UTF-8 ----

namespace {
inline bool isContinuation(uchar b) { return (b & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence starting at p (at most n bytes), 0 when invalid.
inline int utf8SequenceLength(const uchar* p, qsizetype n)
{
    // C0 and C1 could only start overlong forms and F5 upwards would exceed U+10FFFF, so none of
    // them starts a sequence. The length is tested before any following byte is read.
    const uchar b0 = p[0];
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return n >= 2 && isContinuation(p[1]) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (n < 3 || !isContinuation(p[2]))
            return 0;
        // After E0 a second byte below A0 would be an overlong form; after ED one above 9F would
        // encode a surrogate. Refusing surrogates keeps decoding reversible: ED B2 80 would
        // otherwise become U+DC80, the unit that stands for the single byte 80.
        const uchar lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const uchar hi = b0 == 0xED ? 0x9F : 0xBF;
        return p[1] >= lo && p[1] <= hi ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (n < 4 || !isContinuation(p[2]) || !isContinuation(p[3]))
            return 0;
        // The same narrowing for four bytes: below 90 after F0 is overlong, above 8F after F4 lies
        // past U+10FFFF.
        const uchar lo = b0 == 0xF0 ? 0x90 : 0x80;
        const uchar hi = b0 == 0xF4 ? 0x8F : 0xBF;
        return p[1] >= lo && p[1] <= hi ? 4 : 0;
    }
    return 0;
}

}  // namespace

// UTF-8 to UTF-16; each byte outside a valid sequence becomes the code unit U+DC00 + byte.
QString DecodeUtf8Lossless(const char* s, qsizetype n)
{
    // Plain ASCII, the empty text included, is converted in one call; otherwise i marks the prefix
    // that can be copied without checks.
    qsizetype i = 0;
    while (i < n && uchar(s[i]) < 0x80)
        ++i;
    if (i == n)
        return QString::fromLatin1(s, n);
    QString out(n, Qt::Uninitialized);  // UTF-16 never needs more units than UTF-8 bytes
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    char16_t* const start = d;
    for (qsizetype k = 0; k < i; ++k)
        *d++ = char16_t(uchar(s[k]));
    const uchar* p = reinterpret_cast<const uchar*>(s);
    while (i < n) {
        const uchar b0 = p[i];
        if (b0 < 0x80) {
            *d++ = b0;
            ++i;
            continue;
        }
        switch (utf8SequenceLength(p + i, n - i)) {
        case 2:
            *d++ = char16_t(((b0 & 0x1F) << 6) | (p[i + 1] & 0x3F));
            i += 2;
            break;
        case 3:
            *d++ = char16_t(((b0 & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
            i += 3;
            break;
        case 4: {
            // Code points above U+FFFF need two units: F0 9F 98 80 is U+1F600 and becomes D83D
            // DE00.
            const char32_t c = (char32_t(b0 & 0x07) << 18) | (char32_t(p[i + 1] & 0x3F) << 12)
                | (char32_t(p[i + 2] & 0x3F) << 6) | char32_t(p[i + 3] & 0x3F);
            *d++ = QChar::highSurrogate(c);
            *d++ = QChar::lowSurrogate(c);
            i += 4;
            break;
        }
        // Only one byte is consumed, so decoding resumes at the very next one: a cut-off E2 82
        // becomes U+DCE2 U+DC82. b0 is at least 80 here, which keeps the unit within
        // U+DC80..U+DCFF. High surrogates are written only with their partner, so such a unit
        // cannot pair up with the one before it.
        default:
            *d++ = char16_t(0xDC00 + b0);
            ++i;
            break;
        }
    }
    out.truncate(d - start);
    return out;
}

// UTF-16 to UTF-8, appended to out; U+DC80..U+DCFF standing alone go back to their byte.
void AppendUtf8Lossless(QByteArray& out, QStringView s)
{
    const qsizetype old = out.size();
    // Three bytes per unit is the worst case, since a surrogate pair needs four bytes for two
    // units. The surplus is cut off at the end.
    out.resize(old + s.size() * 3);
    char* d = out.data() + old;
    const char16_t* p = reinterpret_cast<const char16_t*>(s.utf16());
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        // The order of the tests matters: a complete pair must be recognised before its low half
        // can be mistaken for a stray byte, and stray bytes before the remaining lone surrogates
        // are replaced.
        const char16_t c = p[i];
        if (c < 0x80) {
            *d++ = char(c);
        } else if (c < 0x800) {
            *d++ = char(0xC0 | (c >> 6));
            *d++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            const char32_t u = QChar::surrogateToUcs4(c, p[i + 1]);
            // The low half has been used up with the pair and must not be seen again by the loop.
            ++i;
            *d++ = char(0xF0 | (u >> 18));
            *d++ = char(0x80 | ((u >> 12) & 0x3F));
            *d++ = char(0x80 | ((u >> 6) & 0x3F));
            *d++ = char(0x80 | (u & 0x3F));
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            *d++ = char(c - 0xDC00);
        } else if (QChar::isSurrogate(c)) {
            *d++ = char(0xEF);  // a lone surrogate has no UTF-8 form: U+FFFD
            *d++ = char(0xBF);
            *d++ = char(0xBD);
        } else {
            *d++ = char(0xE0 | (c >> 12));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
            *d++ = char(0x80 | (c & 0x3F));
        }
    }
    out.resize(d - out.constData());
}


QByteArray EncodeUtf8Lossless(QStringView s)
{
    QByteArray out;
    AppendUtf8Lossless(out, s);
    return out;
}

// Numbers wider than the padding are kept whole. 7 gives "07" or "007", and 42 gives "42" or
// "042".
QString ZeroPadNumber(int number, bool twoDigit)
{
    if (twoDigit)
        return number > 9 ? QString::number(number) : QStringLiteral("0") + QString::number(number);
    if (number > 99)
        return QString::number(number);
    if (number >= 10)
        return QStringLiteral("0") + QString::number(number);
    return QStringLiteral("00") + QString::number(number);
}

QString TruncateWithEllipsis(const QString& text, int limit)
{
    if (limit <= 0 || text.size() <= limit)
        return text;
    int cut = limit;
    // limit counts UTF-16 units. If the last unit kept is the first half of a pair, the cut moves
    // back by one, so limit - 1 units remain before the dots.
    if (text[cut - 1].isHighSurrogate())
        --cut;
    return text.left(cut) + QStringLiteral("...");
}
