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

    const int colon = authority.lastIndexOf(QLatin1Char(':'));
    const int at = authority.lastIndexOf(QLatin1Char('@'));
    if (colon < 0 && at < 0) {
        r.host = authority;
        return r;
    }
    if (colon > at) {
        r.port = authority.mid(colon + 1);
        r.host = authority.mid(at + 1, colon - at - 1);
    } else {
        r.host = authority.mid(at + 1);
    }
    if (at >= 0) {
        const QString info = authority.left(at);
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
    QString doc = beforeQuery.mid(last + 1);
    if (q >= 0)
        doc += QLatin1Char('?');
    return doc.trimmed();
}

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
    return r.replace(at, find.length(), replacement);
}

QString CopyRangeTrim(const QString& text, int start, int end)
{
    if (end < start)
        return QString();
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

QString ShortenText(const QString& text, int n)
{
    if (text.length() > n)
        return text.left(qMax(n, 0)) + QLatin1String("...");
    return text;
}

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
    const QString dir = path.left(last);
    return dir.mid(dir.lastIndexOf(QLatin1Char('/')) + 1).trimmed();
}

QString EnsureTrailingBackslash(const QString& path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

void SplitByChar(QStringList& list, const QString& text, QChar separator)
{
    if (text.isEmpty())
        return;
    list = text.split(separator);
    if (list.last().isEmpty())
        list.removeLast();
}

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
    const QString body = negative ? digits.mid(1) : digits;
    if (body.length() < 4)
        return digits;
    QString r;
    r.reserve(body.length() + body.length() / 3 + 1);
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
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', 2) + QLatin1Char(' ') + QLatin1String(unit);
}

QString FormatByteSizeIEC(double size)
{
    static const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    int u = 0;
    while (size >= 1024.0 && u < 6) {
        size /= 1024.0;
        ++u;
    }
    return QString::asprintf("%3.1f%s", size, units[u]);
}

QString FormatMilliseconds(quint32 ms)
{
    const quint32 hours = (ms / 3600000u) % 24u;
    const quint32 minutes = (ms / 60000u) % 60u;
    const quint32 seconds = (ms / 1000u) % 60u;
    return QString::asprintf("%.2u:%.2u:%.2u.%.2u", hours, minutes, seconds, ms % 1000u);
}

QString NewGUIDString()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}
