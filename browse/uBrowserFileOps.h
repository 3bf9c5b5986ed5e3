#pragma once
// The folder browser's file commands without their window: copy and move to a folder, send
// to a chosen or recent folder, delete to the trash, rename by mask, zip, the clipboard
// texts, the tag toggle and the category items. The frame hands in the entries the user
// selected (from its one model) and a context through which every question, dialog, status
// text and setting goes; tests fill the context with their own answers.
//
// A file command runs in steps: its questions are asked at once on the GUI thread; its file
// work then runs as a job on a thread of its own (TBrowserJobRunner), reporting progress and
// stopping before the next file when asked; the report (status, warnings) and the caller's
// `done` follow on the GUI thread. A command returns as soon as its job has started.
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

#include "foundation/uFileOperations.h"

class IHost;
class QThread;
class TBrowserJobRunner;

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
    // Main window busy and frame working, while a job runs.
    std::function<void(bool busy)> SetBusy;
    // Progress of a job: position and maximum (GUI thread).
    std::function<void(int position, int maximum)> Progress;
    // The recent-folder list ([Folders] of the main INI file).
    std::function<void(const QString& folder)> AddRecentFolder;
    QString* LastDocumentPath = nullptr;  // start and memory of the copy/move folder dialog
    QString LastBrowseDir;                // start of the send-to folder dialog
    // Runs the commands' jobs. Without one, or while it runs another job, a command does nothing.
    TBrowserJobRunner* Jobs = nullptr;
};

struct TBrowserOpOutcome {
    bool Ran = false;  // false when a question, a dialog or a missing folder ended it early
    QString Target;    // the folder or archive written to
    bool AllRows = false;  // rename: the user chose to work on every row
    FileOpResult Result;
};
// Called once on the GUI thread when a command has ended, after its own report.
using TBrowserOpDone = std::function<void(const TBrowserOpOutcome& outcome)>;

// The file work of one command step, run off the GUI thread. Work gets the loop options
// (progress before each file, stop, report after each file) to hand to the file operation.
struct TBrowserJob {
    int Maximum = 0;  // progress maximum; positions are the indexes the loop reports
    std::function<FileOpResult(const FileOpOptions& loop)> Work;
    // Status texts as a file starts and once it is done; empty texts are not shown. They run
    // on the job's thread and only build text.
    std::function<QString(const QString& source)> Starting;
    std::function<QString(const FileOpItem& item)> Finished;
};

// Runs the jobs of the browser's file commands, one at a time, each on a thread of its own.
// Progress goes to the host's progress bar and to the context's Progress; the host's Stop (and
// RequestStop) ends the job before its next file, so every file is either handled whole or not
// at all. Destroying the runner stops a running job and waits for it; its `then` is dropped.
class TBrowserJobRunner : public QObject {
public:
    explicit TBrowserJobRunner(IHost& host, QObject* parent = nullptr);
    ~TBrowserJobRunner() override;
    bool Running() const { return m_thread != nullptr; }
    void RequestStop();
    // Starts the job (nothing happens while another runs: false); `then` gets its result on
    // this object's thread once the last progress report has been delivered.
    bool Run(const TBrowserJob& job, const TBrowserOpsContext& reportTo,
             std::function<void(const FileOpResult& result)> then);

private:
    IHost& m_host;
    QThread* m_thread = nullptr;
    std::shared_ptr<std::atomic<bool>> m_stop;
};

// "&Copy File(s) To..." and "&Move File(s) To...". A move reports the entries that left the
// folder in Result.DoneSources().
void CopyFilesTo(const TBrowserOpsContext& c, const QStringList& files, TBrowserOpDone done = {});
void MoveFilesTo(const TBrowserOpsContext& c, const QStringList& files, TBrowserOpDone done = {});
// "Delete File(s)": every file to the trash after "Are you sure?". Files the trash refuses are
// gathered; once the trash pass is over one question offers to delete them for good, and only
// Yes runs that second step.
void DeleteFiles(const TBrowserOpsContext& c, const QStringList& files, TBrowserOpDone done = {});

// "Rename File(s) With Mask". rows: every entry in row order; selected: the chosen rows.
// When one row or none is chosen the user may take all rows (outcome.AllRows).
void RenameFiles(const TBrowserOpsContext& c, const QStringList& rows, const QList<int>& selected,
                 TBrowserOpDone done = {});

// "&Zip File(s)": entries named relative to the browsed folder.
void ZipFilesTo(const TBrowserOpsContext& c, const QStringList& files, TBrowserOpDone done = {});

// The send-to commands: a folder chosen in the dialog, or one of the recent folders.
enum class SendTo { ChosenCopy, ChosenMove, RecentCopy, RecentMove };
void SendFilesTo(const TBrowserOpsContext& c, const QStringList& files, SendTo kind, const QString& recentFolder = {},
                 TBrowserOpDone done = {});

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
