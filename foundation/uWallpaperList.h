#pragma once
// Wallpaper list files (.mxFile): text, one image a line, CR LF, each line
// "path|style||||" with the style a WallpaperStyle code. The wallpaper changer reads them and
// the main program edits them; both go through these routines.
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// One line of a wallpaper list file.
struct TWallpaperListEntry {
    QString Path;   // absolute; empty when the line names no file
    int Style = 0;
    bool operator==(const TWallpaperListEntry&) const = default;
};

// A line in the stored shape "path|style||||" is read from the right, so the path may hold
// "|". Any other line: fewer than two fields give an empty path; a second field that is not
// an integer gives nullopt (the line is not used). A relative path is taken from the list's
// folder, with "/" or "\" as separator.
std::optional<TWallpaperListEntry> ParseWallpaperListLine(const QString& line, const QString& listFolder);
// The lines of a wallpaper list file (empty lines included, as stored); empty when unreadable.
QStringList ReadWallpaperListLines(const QString& file);
// The stored line of an entry: the path, "|", the code, "||||".
QString FormatWallpaperListLine(const QString& path, int style);

// Names of the placement codes as lists show them. Unknown codes are placed like Best Fit
// and named so; unknown names stand for Best Fit (6).
QString WallpaperStyleName(int code);
int WallpaperStyleCode(const QString& name);
bool IsKnownWallpaperStyle(int code);

// A whole list as an editor holds it.
struct TWallpaperListContent {
    QVector<TWallpaperListEntry> Entries;  // lines that name a file, in file order
    // Lines that name no usable entry (no "|", no path, a style that is not a number), as
    // they stand, with their line numbers (from 1). Writers put them back after the entries
    // so that saving never loses them. Blank lines are not kept.
    QStringList KeptLines;
    QList<int> KeptLineNumbers;
};

enum class WallpaperListStatus { Ok, Missing, ReadFailed, WriteFailed };
struct TWallpaperListResult {
    WallpaperListStatus Status = WallpaperListStatus::Ok;
    QString Message;
    bool Ok() const { return Status == WallpaperListStatus::Ok; }
};

TWallpaperListResult LoadWallpaperList(const QString& file, TWallpaperListContent& content);
// Writes the entries (every one, existing or not) and then the kept lines, atomically: the
// old file stays as it was when writing fails.
TWallpaperListResult SaveWallpaperList(const QString& file, const TWallpaperListContent& content);
