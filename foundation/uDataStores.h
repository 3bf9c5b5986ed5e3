#pragma once
// Small stores of program data beside the main settings file: the folder repository
// (last image viewed per folder), the file registry (last page read per comic), pruning of
// recent-path lists, the page count of comic archives and playing a sound file.
// Every store routine opens its INI file, changes it and saves it within one call.
#include <QString>
#include <QStringList>

// Where the program's data files live. The program hands its own paths over at start-up
// (from its options); until then every path lies in the host's data folder. Folder fields
// end in "/".
struct TProgramDataPaths {
    QString AppDir;             // the data folder
    QString ConfigFile;         // the main settings file, Tamrindo.cfg
    QString DirRepositoryFile;  // the folder repository, Dir.Dir
    QString CategoriesDir;      // folder of the category image lists
    QString CategoryFile;       // the category name list, Categories.lst
};
TProgramDataPaths DefaultProgramDataPaths();
// Replaces the paths used by the stores and the category routines (thread-safe).
void SetProgramDataPaths(const TProgramDataPaths& paths);
// Restores the defaults (for tests).
void ResetProgramDataPaths();
TProgramDataPaths ProgramDataPaths();

// The file registry, FileReg.cfg in the data folder.
QString FileRegFile();

QString GetDirectoryLastImage(const QString& folder);
// Stores the image for the folder and registers the folder in "Index". False when the
// repository could not be written.
bool SetDirectoryLastImage(const QString& folder, const QString& image);
// Drops vanished folders and duplicates from the repository.
bool TidyDirectoryRepository();
bool RemoveDirectoryFromRepository(const QString& folder);

// "LastPage" of the comic; 0 when none.
int GetComicLastPage(const QString& comic);
// Stores the page, lists a new comic first and drops registered comics whose file is gone.
bool SetComicLastPage(const QString& comic, int page);

// Removes entries whose file or folder no longer exists from a numbered list of paths;
// web and "about:" addresses are kept.
bool TidyMRUSection(const QString& iniFile, const QString& section);
// Appends a numbered list of the main settings file to the list.
void ReadSettingsList(const QString& section, QStringList& list);

// Number of image entries (folders not counted, sub-folders searched) of a zip, 7z, rar or
// rar5 archive, recognised by its signature. -1 for a file that is no such archive (an empty
// file included); -1 with the reason in *error when a recognised archive cannot be read.
int CountComicPages(const QString& archive, QString* error = nullptr);

// Plays a sound file asynchronously when it exists and audio is available; otherwise nothing.
void PlaySoundFile(const QString& path);
