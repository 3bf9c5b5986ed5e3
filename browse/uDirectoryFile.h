#pragma once
// The per-folder settings file "directory.vtdir": the folder's image list, the category last
// used there and, per image, the properties a user gives it (caption, rating, description,
// tags, colour tag). Every routine opens the file, works and saves it within one call, and
// writes only when something changed. The file is never created or refreshed by the folder
// scan in the user's Pictures, Documents, Documents/Screenshots and Desktop folders.
#include <QString>
#include <QStringList>

inline const QString DirectoryFileName = QStringLiteral("directory.vtdir");

// Colour tags: -1 none, then the combo order.
QStringList ColorTagNames();  // "White", "Black", "Red", "Green", "Blue", "Yellow"

struct TFileProperties {
    QString Caption;  // empty when none was stored
    int Rating = 0;   // 0 to 10
    QString Description;  // may hold line breaks
    QString Tags;     // comma-separated
    int Width = -1, Height = -1;
    int ColorTag = -1;
    QString MD5;
    // The user's part of the record (what the properties page edits).
    bool SameUserData(const TFileProperties& o) const
    {
        return Caption == o.Caption && Rating == o.Rating && Description == o.Description && Tags == o.Tags
               && ColorTag == o.ColorTag;
    }
};

// Stored one-line form of a multi-line value: "\" as "\\", line feed as "\n", CR as "\r".
QString EscapeLineBreaks(const QString& text);
QString UnescapeLineBreaks(const QString& stored);

// True for the folders (ending in "/") where the scan never creates the file.
bool IsExcludedDirectoryFolder(const QString& folder);

struct TDirectoryRefresh {
    bool Skipped = false;  // directory files off, or an excluded folder
    bool Missing = false;  // the folder does not exist
    bool Written = false;
    QString LastUsedCategory;
};
// Drops the sections of listed files that vanished and lists the folder's current images.
// lastUsedCategory is returned when the file holds none.
TDirectoryRefresh UpdateDirectoryFile(const QString& folder, const QString& lastUsedCategory);

// The stored record of one file of the folder (defaults when there is none).
TFileProperties ReadFileProperties(const QString& folder, const QString& fileName);
// Writes the record; false when the file could not be written.
bool WriteFileProperties(const QString& folder, const QString& fileName, const TFileProperties& p);
// Stores [Browsing] LastUsedCategory when it differs from what the file holds.
void SaveDirectoryFile(const QString& folder, const QString& lastUsedCategory);

// Distinct tags of the files, trimmed, compared ignoring case, in order of first occurrence.
QStringList CollectFolderTags(const QString& folder, const QStringList& files);

enum class FilterKind { ColorTag, Rating, Tag };
// The entries of files whose stored record matches: colour tag or rating equal to code, or
// tags holding the text (ignoring case).
QStringList FilterFolderFiles(const QString& folder, const QStringList& files, FilterKind kind, int code,
                              const QString& tag);
