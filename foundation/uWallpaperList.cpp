/*
 * Turns the text of a wallpaper list into entries and back. Loading splits the decoded file into
 * lines, parses each one that is not blank, and puts it either among the entries or, unchanged,
 * among the kept lines. Saving writes the entries first and the kept lines after them, so a kept
 * line that stood between two entries moves to the end. The style helpers translate between codes
 * and display names and do not touch files.
 */
#include "uWallpaperList.h"

#include <QFile>
#include <QFileInfo>

#include "uAtomicWrite.h"
#include "uListFiles.h"
#include "uTextUtils.h"
#include "uWallpaper.h"

namespace {

// A stored line ends in "|<style>||||". Read from the right, everything before those five
// fields is the path, so a path holding "|" comes back whole.
bool splitFromRight(const QString& line, QString& path, QString& style)
{
    static const QLatin1String kTail("||||");
    if (!line.endsWith(kTail))
        return false;
    const qsizetype styleEnd = line.size() - kTail.size();
    // Worked through for "a|b.png|10||||": 14 characters less the tail of 4 put styleEnd at 10,
    // the search back from 9 finds the bar at 7, and so the path is "a|b.png" and the style "10".
    // For "10||||" no bar precedes the style, so the result is false.
    const qsizetype bar = line.lastIndexOf(QLatin1Char('|'), styleEnd - 1);
    if (bar < 0)
        return false;
    bool ok = false;
    // Only a test: a middle field that is no integer sends the caller to its left-to-right
    // reading. The out parameters are written on success only.
    line.mid(bar + 1, styleEnd - bar - 1).trimmed().toInt(&ok);
    if (!ok)
        return false;
    path = line.left(bar);
    style = line.mid(bar + 1, styleEnd - bar - 1);
    return true;
}

}  // namespace

// The style's range is not checked, so 7 is stored as 7 and written back as 7.
std::optional<TWallpaperListEntry> ParseWallpaperListLine(const QString& line, const QString& listFolder)
{
    TWallpaperListEntry entry;
    if (!line.contains(QLatin1Char('|')))
        return entry;
    QString path, style;
    if (!splitFromRight(line, path, style)) {
        // Other shapes: the first field is the path, the second the style, the rest ignored.
        QStringList fields;
        SplitByChar(fields, line, QLatin1Char('|'));
        if (fields.size() < 2)
            return entry;
        path = fields.at(0);
        style = fields.at(1);
    }
    bool ok = false;
    entry.Style = style.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    path = path.trimmed();
    // An empty path stays empty instead of being resolved, because LoadWallpaperList recognises an
    // unusable line by it.
    entry.Path = path.isEmpty() ? QString() : ListLineToPath(listFolder, path);
    return entry;
}

QStringList ReadWallpaperListLines(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Lossless: a path that is not UTF-8 keeps its bytes through reading and writing.
    QStringList lines = DecodeUtf8Lossless(f.readAll()).split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // The line break after the last line does not start another line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString FormatWallpaperListLine(const QString& path, int style)
{
    return path + QLatin1Char('|') + QString::number(style) + QStringLiteral("||||");
}

// Tells a real 6 from an unknown code, which WallpaperStyleName shows under the same name.
bool IsKnownWallpaperStyle(int code)
{
    using namespace WallpaperStyle;
    return code == Center || code == Tile || code == Stretch || code == BestFit || code == Fill;
}

QString WallpaperStyleName(int code)
{
    switch (code) {
    case WallpaperStyle::Center: return QStringLiteral("Center");
    case WallpaperStyle::Tile: return QStringLiteral("Tiled");
    case WallpaperStyle::Stretch: return QStringLiteral("Stretched");
    case WallpaperStyle::Fill: return QStringLiteral("Fill");
    default: return QStringLiteral("Best Fit");
    }
}

// The names compared here are the upper-case forms of those from WallpaperStyleName, so change
// both together. Blanks are not trimmed: " Fill" gives Best Fit.
int WallpaperStyleCode(const QString& name)
{
    const QString n = name.toUpper();
    if (n == QLatin1String("CENTER"))
        return WallpaperStyle::Center;
    if (n == QLatin1String("TILED"))
        return WallpaperStyle::Tile;
    if (n == QLatin1String("STRETCHED"))
        return WallpaperStyle::Stretch;
    if (n == QLatin1String("FILL"))
        return WallpaperStyle::Fill;
    return WallpaperStyle::BestFit;
}

TWallpaperListResult LoadWallpaperList(const QString& file, TWallpaperListContent& content)
{
    TWallpaperListResult r;
    if (!QFileInfo(file).isFile()) {
        r.Status = WallpaperListStatus::Missing;
        r.Message = QStringLiteral("[") + file + QStringLiteral("] Doesn't Exist!");
        return r;
    }
    QFile f(file);
    // Opened here only to learn the reason for a failure; ReadWallpaperListLines returns an empty
    // list for an unreadable file as well as for an empty one.
    if (!f.open(QIODevice::ReadOnly)) {
        r.Status = WallpaperListStatus::ReadFailed;
        r.Message = QStringLiteral("Unable to read [") + file + QStringLiteral("]: ") + f.errorString();
        return r;
    }
    f.close();
    // Replaced only after both checks, so a missing or unreadable file leaves the caller's content
    // as it was.
    content = TWallpaperListContent();
    const QString folder = QFileInfo(file).absolutePath();
    const QStringList lines = ReadWallpaperListLines(file);
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.trimmed().isEmpty())
            continue;
        const auto entry = ParseWallpaperListLine(line, folder);
        if (entry && !entry->Path.isEmpty()) {
            content.Entries.append(*entry);
        } else {
            content.KeptLines.append(line);
            // Blank lines count too: in a file of an entry, a blank line and "junk", the number
            // kept for "junk" is 3.
            content.KeptLineNumbers.append(i + 1);
        }
    }
    return r;
}

TWallpaperListResult SaveWallpaperList(const QString& file, const TWallpaperListContent& content)
{
    QByteArray bytes;
    for (const TWallpaperListEntry& e : content.Entries) {
        AppendUtf8Lossless(bytes, FormatWallpaperListLine(e.Path, e.Style));
        bytes += "\r\n";
    }
    for (const QString& l : content.KeptLines) {
        AppendUtf8Lossless(bytes, l);
        bytes += "\r\n";
    }
    TWallpaperListResult r;
    const WriteResult w = WriteFileAtomic(file, bytes);
    if (!w) {
        r.Status = WallpaperListStatus::WriteFailed;
        r.Message = QStringLiteral("Unable to write [") + file + QStringLiteral("]: ") + w.message;
    }
    return r;
}
