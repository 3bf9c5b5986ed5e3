#pragma once
// The stores behind the manager pages of the settings tab: size presets, numbered recent lists
// (recent files, history, desktops, closed tabs, folders, recent categories), plain text lists
// (category names, tagged files) and the folder repository index.
//
// Every routine opens its file, applies one change to the file as it stands now and writes it
// back, so entries that another window added while a manager page was open survive, and a
// list that was cleared stays cleared. Nothing here shows a dialog.
#include <QString>
#include <QStringList>
#include <optional>

// Names that become INI section names or file names (size presets, categories, bookmark
// folders): empty when the name may be used, else why not.
QString StoredNameProblem(const QString& name);

// ---- Size presets ([SizePresets] and [SizePreset_<title>] of the main INI file) ------------
struct TSizePreset {
    QString Title;
    int Width = 0;
    int Height = 0;
    QString Dir;  // relative sub-folder with a trailing "/", or empty
};

enum class PresetStatus { Ok, Blank, Invalid, Exists, Missing, WriteFailed };
struct PresetResult {
    PresetStatus Status = PresetStatus::Ok;
    QString Message;
    bool Ok() const { return Status == PresetStatus::Ok; }
};

QStringList ReadSizePresetTitles(const QString& iniFile);
// Values of one preset; missing keys give 0, 0 and the title followed by "/".
TSizePreset ReadSizePreset(const QString& iniFile, const QString& title);
// Appends a new preset; a title listed already (any letter case) writes nothing.
PresetResult AddSizePreset(const QString& iniFile, const TSizePreset& preset);
// Writes the preset under its (possibly new) title in place of oldTitle; a renamed preset
// keeps its place in the list and its old section is erased. A new title that another preset
// already has is refused.
PresetResult SaveSizePreset(const QString& iniFile, const QString& oldTitle, const TSizePreset& preset);
PresetResult DeleteSizePreset(const QString& iniFile, const QString& title);
// Erases every preset section and the list.
PresetResult ClearSizePresets(const QString& iniFile);
// Writes every preset of the INI file into an export file of the same layout; an existing
// target is moved to the trash only once the new file is complete.
PresetResult ExportSizePresets(const QString& iniFile, const QString& target);
// Copies every preset of the export file into the INI file: new titles are appended to the
// list, presets of a title listed already (any letter case) take the imported values.
// Titles that could not be section names are skipped. *imported: presets copied.
PresetResult ImportSizePresets(const QString& iniFile, const QString& source, int* imported = nullptr);

// ---- Numbered lists -------------------------------------------------------------------------
// The recent lists the recent-list manager shows, by selector index.
QString RecentListSection(int index);
QStringList ReadNumberedSection(const QString& iniFile, const QString& section);
bool WriteNumberedSection(const QString& iniFile, const QString& section, const QStringList& list);
// Removes the entries (compared exactly) from the section as stored now.
bool RemoveFromNumberedSection(const QString& iniFile, const QString& section, const QStringList& entries);
// Appends the entries not listed yet (compared ignoring case).
bool AppendToNumberedSection(const QString& iniFile, const QString& section, const QStringList& entries);
// Replaces the first entry equal to oldEntry; nothing when it is gone.
bool ReplaceInNumberedSection(const QString& iniFile, const QString& section, const QString& oldEntry,
                              const QString& newEntry);
// Empties the list as stored; other keys of the section stay.
bool ClearNumberedSection(const QString& iniFile, const QString& section);
// True for an entry that names an existing file or folder, or is a web or "about:" address.
bool RecentEntryStillValid(const QString& entry);
// Removes entries that name nothing any more (folders and addresses are kept); the number
// removed.
int CheckRecentSection(const QString& iniFile, const QString& section);
// Erases [RecentlyClosed], [MRU], [Recent], [History], [Folders], [Desktops] and [IVLists];
// the desktop auto-save switch kept in [Desktops] stays.
bool ClearAllRecentLists(const QString& iniFile);

// ---- Plain text lists (one entry a line) ----------------------------------------------------
QStringList ReadTextList(const QString& fileName);
// Writes atomically; false when the file could not be written.
bool WriteTextList(const QString& fileName, const QStringList& lines);
