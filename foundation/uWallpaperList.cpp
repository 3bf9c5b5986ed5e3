#include "uWallpaperList.h"

#include <QFile>
#include <QFileInfo>

#include "uAtomicWrite.h"
#include "uListFiles.h"
#include "uTextUtils.h"
#include "uWallpaper.h"

std::optional<TWallpaperListEntry> ParseWallpaperListLine(const QString& line, const QString& listFolder)
{
    TWallpaperListEntry entry;
    if (!line.contains(QLatin1Char('|')))
        return entry;
    QStringList fields;
    SplitByChar(fields, line, QLatin1Char('|'));
    if (fields.size() < 2)
        return entry;
    bool ok = false;
    entry.Style = fields.at(1).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    const QString path = fields.at(0).trimmed();
    entry.Path = path.isEmpty() ? QString() : ListLineToPath(listFolder, path);
    return entry;
}

QStringList ReadWallpaperListLines(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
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
    if (!f.open(QIODevice::ReadOnly)) {
        r.Status = WallpaperListStatus::ReadFailed;
        r.Message = QStringLiteral("Unable to read [") + file + QStringLiteral("]: ") + f.errorString();
        return r;
    }
    f.close();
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
            content.KeptLineNumbers.append(i + 1);
        }
    }
    return r;
}

TWallpaperListResult SaveWallpaperList(const QString& file, const TWallpaperListContent& content)
{
    QByteArray bytes;
    for (const TWallpaperListEntry& e : content.Entries)
        bytes += FormatWallpaperListLine(e.Path, e.Style).toUtf8() + "\r\n";
    for (const QString& l : content.KeptLines)
        bytes += l.toUtf8() + "\r\n";
    TWallpaperListResult r;
    const WriteResult w = WriteFileAtomic(file, bytes);
    if (!w) {
        r.Status = WallpaperListStatus::WriteFailed;
        r.Message = QStringLiteral("Unable to write [") + file + QStringLiteral("]: ") + w.message;
    }
    return r;
}
