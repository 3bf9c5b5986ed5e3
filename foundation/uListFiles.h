#pragma once
// Image list files in their three forms and the categories built on them.
// - Image list (.ivList, also every category file): text, one path a line, CR LF, stored
//   relative to the list's own folder; a path on another filesystem, or one whose file cannot
//   be reached now, stays absolute. Readers take absolute and relative lines, "/" or "\".
// - Plain list: text, one absolute path a line.
// - INI list: the numbered list of section "Files" of an INI file.
// Paths in memory are absolute. Nothing here changes the process's working folder.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "uFileUtils.h"

enum class ListFileStatus { Ok, Missing, ReadFailed, WriteFailed, InvalidName, AlreadyExists };

struct ListFileResult {
    ListFileStatus Status = ListFileStatus::Ok;
    QString Message;
    QString FileName;  // the list file the call worked on (categories: the resolved file)
    int Added = 0;     // entries appended by the add routines
    int Removed = 0;   // entries taken out by the remove routines
    int Written = 0;   // lines written to the file
    bool Ok() const { return Status == ListFileStatus::Ok; }
};

// What the image-list options ask of a load; both off unless the caller says otherwise.
struct TListLoadOptions {
    bool AutoCullOnLoad = false;  // drop entries whose file does not exist
    bool AutoSort = false;        // sort case-insensitively
};

// Filesystem identity of a path (st_dev); nullopt when the path cannot be examined.
using DeviceProbe = std::function<std::optional<quint64>(const QString& path)>;
std::optional<quint64> FileSystemDevice(const QString& path);

// ListLineToPath (one stored line turned into an absolute path) lives in uFileUtils.h.
// The line an image list stores for a path: relative to the list's folder when the file
// exists on the same filesystem as that folder, else the absolute path.
QString ListPathToLine(const QString& listFolder, const QString& path, const DeviceProbe& probe = {});

// Replaces the list's contents by the file's entries, as absolute paths.
ListFileResult LoadListFile(const QString& fileName, QStringList& list, const TListLoadOptions& options = {});
// Writes the entries relative to the list's folder, atomically. Files deleted from a folder
// that is present are dropped; files whose folder is not present (an unmounted disk) are
// kept, absolute. The caller's list is left as it is.
ListFileResult SaveListFile(const QString& fileName, const QStringList& list);

// Categories. A category is a bare name ("Landscapes" is Landscapes.ivList in the
// categories folder; a name with an extension keeps it) or the path of a file directly in
// the categories folder. Names holding "/", "\" or "..", or that are empty, are refused.
// This is the one place where category names become files: the category manager, the
// dialogs and every category menu resolve names here. Only the list extensions ".ivList",
// ".lst" and ".vtlist" count as extensions, so "St. Louis" is "St. Louis.ivList".
// categoriesDir: the categories folder; empty for the program's own.
ListFileResult ValidateCategoryName(const QString& name);
ListFileResult CategoryFileName(const QString& category, const QString& categoriesDir = QString());
// The name a category file (or a name) is known by in the menus and the recent categories:
// the file name without its folder and without ".ivList"; any other extension is kept, so
// CategoryFileName(CategoryNameOfFile(f)) gives f back.
QString CategoryNameOfFile(const QString& categoryFileOrName);
// Adds one existing file; Added is 1 when it was appended, 0 when it was listed already or
// is missing. Saves the category (relative) in every accepted case.
ListFileResult AddToCategory(const QString& category, const QString& file);
// Adds every path not yet listed (existence is not tested); Added is the number appended.
ListFileResult AddFilesToCategory(const QString& category, const QStringList& files);
// Removes the first entry naming the file, when the category and the file exist; the other
// lines are written back as they were.
ListFileResult RemoveFromCategory(const QString& category, const QString& file);
// Removes, for each path in turn, the first entry naming it (whether or not the file still
// exists); the other lines are written back as they were. Removed is the number taken out;
// nothing is written when none was. A category whose file does not exist gives Missing.
ListFileResult RemoveFilesFromCategory(const QString& category, const QStringList& files);

// The category name list (Categories.lst): one name a line, every line as it stands.
QStringList ReadCategoryNames(const QString& categoryFile);
// The same without the lines that are no valid category name (a "/", "\\", ".." or line
// break in them); those are given in *refused.
QStringList ReadValidCategoryNames(const QString& categoryFile, QStringList* refused = nullptr);
ListFileResult WriteCategoryNames(const QString& categoryFile, const QStringList& names);
// Appends a new category name to the name list and creates its empty image list when none
// exists; an existing category file is never replaced. A name listed already (any letter
// case) gives AlreadyExists with the message "[<name>] - Already Exists!".
ListFileResult AddCategory(const QString& categoryFile, const QString& name);

// Plain lists (absolute paths).
ListFileResult AddToListFile(const QString& fileName, const QString& path);
ListFileResult RemoveFromListFile(const QString& fileName, const QString& path);
bool ListFileContains(const QString& fileName, const QString& path);

// INI lists (section "Files"). Reading a missing file appends nothing.
void ReadFilesSection(const QString& fileName, QStringList& list);
ListFileResult WriteFilesSection(const QString& fileName, const QStringList& list);
