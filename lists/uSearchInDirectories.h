#pragma once
// Searching a folder for images by criteria: the criterion rows, their evaluation against
// one file, the folder walk and the search job, and the named presets kept in the main INI
// file. Nothing here touches a widget; the job runs on a worker thread.
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>
#include <mutex>

#include "foundation/uImageProperties.h"

class TBigIniFile;

// One criterion row: the Type cell and its two parameters, as shown and as stored.
struct TSearchCriterion {
    QString Type;    // "Filename", "File Ext", "File Size", ... (SearchCriterionTypes)
    QString Param1;  // the value: text, whole number or date (yyyy-MM-dd)
    QString Param2;  // "Equal To", "Less Than" or "Greater Than" for size, width and height
    bool operator==(const TSearchCriterion&) const = default;
};

// The eight Type cells, in the order of the criterion editor's types.
const QStringList& SearchCriterionTypes();
// The editor's names of the same types ("File Extension", "MP (Megapixel)", ...).
const QStringList& SearchCriterionEditorTypes();
// The three comparisons of size, width and height.
const QStringList& SearchComparisons();

// The extension text the filter combo's entry stands for: 0 known formats, 1 writable
// formats, anything else "*.*" (every file).
QString SearchFilterExtensions(int filterIndex);

// A date row's text as shown and stored: "yyyy-MM-dd".
QString SearchDateText(const QDate& date);
// Reads "yyyy-MM-dd" and the short forms older presets hold: "MM/dd/yyyy" or "dd/MM/yyyy" by
// the locale's order of day and month, "dd.MM.yyyy", two-digit years as 20xx, and the
// locale's own short form. An invalid date when none of them fits.
QDate SearchDateFromText(const QString& text);

// Which image properties the rows need read (dimensions, dates).
unsigned SearchPropertyParts(const QVector<TSearchCriterion>& rows);

// Whether one row matches a file. A number parameter that is not a whole number, or a date
// that cannot be read, sets error to the message and does not match. A row of unknown type never matches.
bool SearchCriterionMatches(const TSearchCriterion& row, const QString& path, const FImageProperty& prop,
                            QString* error = nullptr);

// What one search asks. Taken by value by the job.
struct TSearchRequest {
    QString Folder;      // the folder to search
    QString Extensions;  // extension text of the filter ("*.*" for every file)
    bool Recurse = false;
    bool And = false;    // every row must match; otherwise one is enough
    QVector<TSearchCriterion> Criteria;
};

enum class SearchStatus { Done, Stopped, Failed };

struct TSearchResult {
    SearchStatus Status = SearchStatus::Done;
    QString Message;             // why it failed
    QStringList Matches;         // full paths in the order found
    QStringList SkippedFolders;  // folders that could not be read
    int Examined = 0;            // files looked at
};

// Shared between the job and the window that shows it: the stop request, the progress and
// the matches not yet shown.
struct TSearchProgress {
    std::atomic_bool Stop{false};
    std::atomic_int Total{-1};  // files to examine; -1 while the folder is still walked
    std::atomic_int Done{0};
    // Matches found since the last TakeNew, so a window can list them as they come.
    QStringList TakeNew();
    void Add(const QString& path);

private:
    std::mutex m_lock;
    QStringList m_new;
};

// Appends the files of the folder whose extension is in the extension text (every file for
// "*.*"), in the order the file system lists them, sub-folders where met when recurse is set.
// Links to folders are never followed, and no folder is entered twice, so a loop in the tree
// cannot hold the walk. Folders that cannot be read are appended to skipped. Returns false
// when the stop flag was raised during the walk.
bool CollectSearchFiles(const QString& folder, const QString& extensions, bool recurse, QStringList& files,
                        QStringList& skipped, const std::atomic_bool* stop = nullptr);

// The search itself: walks the folder, reads each image's properties and keeps the files the
// rows accept. Only files that are images by extension can match. Stops early, keeping the
// matches so far, when progress->Stop is raised or a row's number cannot be read.
TSearchResult RunSearch(TSearchRequest request, TSearchProgress* progress = nullptr);

// Presets: section "SearchPresets" lists the names; "SearchPreset_<name>" holds one line
// per row, "Type|Param1|Param2|||||".
QStringList ReadSearchPresetNames(const TBigIniFile& ini);
void WriteSearchPresetNames(TBigIniFile& ini, const QStringList& names);
// The rows of a preset; lines of fewer than three pieces are skipped.
QVector<TSearchCriterion> ReadSearchPreset(const TBigIniFile& ini, const QString& name);
// Replaces the preset's lines by the rows.
void WriteSearchPreset(TBigIniFile& ini, const QString& name, const QVector<TSearchCriterion>& rows);
void EraseSearchPreset(TBigIniFile& ini, const QString& name);
