#pragma once
// The folder browser's file commands without their window: copy and move to a folder, send
// to a chosen or recent folder, delete to the trash, rename by mask, zip, the clipboard
// texts, the tag toggle and the category items. The frame hands in the entries the user
// selected (from its one model) and a context through which every question, dialog, status
// text and setting goes; tests fill the context with their own answers.
#include <QString>
#include <QStringList>
#include <functional>

#include "foundation/uFileOperations.h"

struct TBrowserOpsContext {
    QString Folder;       // the browsed folder, ending in "/"
    QString MainIniFile;  // [Folders], [Dialogs] ReplaceMask
    TAsker Ask;
    // Folder dialog: title, start folder; empty when cancelled.
    std::function<QString(const QString& title, const QString& start)> ChooseFolder;
    // Save dialog: title, default extension, filter; empty when cancelled.
    std::function<QString(const QString& title, const QString& defaultExt, const QString& filter)> ChooseSaveFile;
    // The rename-macro editor: the mask to edit in, the mask out (empty when cancelled).
    std::function<QString(const QString& mask)> EditMask;
    std::function<void(const QString& text)> Status;
    std::function<void(const QString& title, const QString& text)> Warn;
    std::function<void(const QString& title, const QString& text)> Inform;
    // Main window busy and frame working, around the loops.
    std::function<void(bool busy)> SetBusy;
    // Progress of a loop: position and maximum; false when the user asked to stop.
    std::function<bool(int position, int maximum)> Progress;
    // The recent-folder list ([Folders] of the main INI file).
    std::function<void(const QString& folder)> AddRecentFolder;
    QString* LastDocumentPath = nullptr;  // start and memory of the copy/move folder dialog
    QString LastBrowseDir;                // start of the send-to folder dialog
};

struct TBrowserOpOutcome {
    bool Ran = false;  // false when a question, a dialog or a missing folder ended it early
    QString Target;    // the folder or archive written to
    FileOpResult Result;
};

// "&Copy File(s) To..." and "&Move File(s) To...". A move reports the entries that left the
// folder in Result.DoneSources().
TBrowserOpOutcome CopyFilesTo(const TBrowserOpsContext& c, const QStringList& files);
TBrowserOpOutcome MoveFilesTo(const TBrowserOpsContext& c, const QStringList& files);
// "Delete File(s)": every file to the trash after "Are you sure?".
TBrowserOpOutcome DeleteFiles(const TBrowserOpsContext& c, const QStringList& files);

// "Rename File(s) With Mask". rows: every entry in row order; selected: the chosen rows.
// When one row or none is chosen the user may take all rows (outcome.AllRows).
struct TRenameOutcome : TBrowserOpOutcome {
    bool AllRows = false;
};
TRenameOutcome RenameFiles(const TBrowserOpsContext& c, const QStringList& rows, const QList<int>& selected);

// "&Zip File(s)": entries named relative to the browsed folder.
TBrowserOpOutcome ZipFilesTo(const TBrowserOpsContext& c, const QStringList& files);

// The send-to commands: a folder chosen in the dialog, or one of the recent folders.
enum class SendTo { ChosenCopy, ChosenMove, RecentCopy, RecentMove };
TBrowserOpOutcome SendFilesTo(const TBrowserOpsContext& c, const QStringList& files, SendTo kind,
                              const QString& recentFolder = {});

// Clipboard texts: full paths joined by a line feed and a carriage return; and the shell file
// list form (each path followed by a NUL character).
QString FileNamesClipboardText(const QStringList& files);
QString FileListClipboardText(const QStringList& files);

// Adds the path to the tagged-files list when it is not there, else removes it. Returns the
// new state; *status gets "Tagged - path" or "Untagged - path".
bool ToggleTag(const QString& taggedFilesList, const QString& path, QString* status);

// The category file of a category menu item's hint (a name or a file), resolved by the list
// routines as the category manager names it ("St. Louis" is "St. Louis.ivList").
QString CategoryFileOfHint(const QString& categoriesDir, const QString& hint);
// Adds the selection to the category; the status text of the command.
QString AddSelectionToCategory(const QString& categoryFile, const QString& caption, const QStringList& files,
                               int* added = nullptr);
// Removes the selection from the category; empty status and *missing set when the file is absent.
QString RemoveSelectionFromCategory(const QString& categoryFile, const QString& caption, const QStringList& files,
                                    bool* missing);
