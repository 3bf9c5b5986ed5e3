#pragma once
// The file-operation service behind every file list (folder browser, image lists,
// collections): copy and move into a folder, send to the trash, rename by a mask.
// One conflict policy for all of them:
// - a file is never copied or moved onto itself (same canonical path): it is skipped and the
//   source is never touched;
// - an existing target is replaced only when the caller's policy says so, and then it goes to
//   the trash first; a target that cannot go to the trash is left alone and the file fails;
// - two sources of the same name in one call never replace each other: a later one lands
//   under a free numbered name ("a (2).jpg"), so both are kept;
// - copies are written under a temporary name in the target folder and renamed into place,
//   and keep the source's modification time; an existing target goes to the trash only once
//   its replacement is completely written.
// Questions are asked through an asker; only Yes (6) counts as agreement.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "uAnswer.h"

#include "uAtomicWrite.h"

// Asks a yes/no question.
using TAsker = std::function<TAnswer(const QString& question)>;

enum class TargetExists {
    Skip,      // leave the existing file; the source is skipped
    Replace,   // the existing file goes to the trash, then the source takes its place
    KeepBoth,  // the source lands under a free numbered name
};

enum class FileOpStatus { Done, SameFile, Skipped, Missing, Failed, Stopped };

struct FileOpItem {
    QString Source;
    QString Target;  // where the file is now (Done) or was meant to go
    FileOpStatus Status = FileOpStatus::Failed;
    QString Message;
    // Trash only: the trash refused the file, which is still there.
    bool TrashRefused = false;
};

struct FileOpResult {
    QList<FileOpItem> Items;  // one per source, in order; none after a stop
    int Done = 0, Skipped = 0, Failed = 0;
    bool Stopped = false;
    // Sources that were copied, moved, renamed or trashed.
    QStringList DoneSources() const;
};

struct FileOpOptions {
    TargetExists OnExisting = TargetExists::Skip;
    // Move only: after a copy across file systems the source goes to the trash (true) or is
    // removed for good (false). A move on one file system is a rename.
    bool TrashSource = true;
    // Called before each file with its position; false stops the loop there.
    std::function<bool(int index, const QString& source)> Progress;
    // Trash only: asked for a file the trash cannot take; Yes deletes it for good.
    TAsker AskDeleteForGood;
    // Called after each file with its outcome.
    std::function<void(const FileOpItem& item)> Finished;
};

// True when both paths name one existing file (through links, "..", doubled slashes).
bool IsSameFile(const QString& a, const QString& b);
// Puts a finished file (written completely, best beside the target) in target's place under
// the replace policy above: an existing target, or a link there, goes to the trash first;
// when the trash refuses it, the target stays, the finished file is removed and the result
// fails (TrashRefused). Across file systems the file is copied through the atomic writer.
WriteResult MoveIntoPlace(const QString& finished, const QString& target);
// Copies src to dst (which must not exist) through a temporary file in dst's folder and gives
// it src's modification time. False, with the reason, when anything failed; dst then does not
// exist.
bool CopyFileKeepTime(const QString& src, const QString& dst, QString* error = nullptr);
// A free name for fileName in folder: the name itself, else "stem (2).ext", "stem (3).ext"...
// Names in `taken` count as used too.
QString FreeFileName(const QString& folder, const QString& fileName, const QStringList& taken = {});

FileOpResult CopyFilesToFolder(const QStringList& files, const QString& folder, const FileOpOptions& options = {});
FileOpResult MoveFilesToFolder(const QStringList& files, const QString& folder, const FileOpOptions& options = {});
// Sends each file to the trash. Progress and Finished are used; OnExisting is not.
FileOpResult TrashFiles(const QStringList& files, const FileOpOptions& options = {});
// Deletes each file for good, without the trash (for files the trash refused and the user
// agreed to lose). Progress and Finished are used.
FileOpResult DeleteFilesForGood(const QStringList& files, const FileOpOptions& options = {});

// Renaming by mask. The mask is expanded for each file (ExpandFileMacros with the file's
// index), stripped of characters invalid in names; a result without a folder part stays in
// the file's folder, a relative folder part is taken from `folder`, and a result without an
// extension gets the old one. Sub-folders may be created, but only inside `folder`.
struct TRenameItem {
    QString Path;
    int Index = 0;  // the number the mask's counters use
};
// The new path, or empty when the name is empty or would leave `folder`.
QString MaskedFileName(const QString& oldPath, const QString& mask, int index, const QString& folder);
// Renames every item; an existing target, a name outside the folder or a failed rename counts
// as failed and the loop goes on. Nothing is ever overwritten.
FileOpResult RenameFilesByMask(const QList<TRenameItem>& items, const QString& mask, const QString& folder,
                               const FileOpOptions& options = {});

// True when path lies inside folder (the folder itself excluded), judged on cleaned paths
// and, where they exist, on the canonical paths of the deepest existing ancestors.
bool PathInsideFolder(const QString& path, const QString& folder);
