#pragma once
// Free routines over the file system and the desktop: extension lists, enumeration, sizes,
// dates and digests, deleting (to the trash), ZIP writing, system folders and names.
// Paths use "/"; a folder path "with the trailing backslash ensured" ends in "/".
// Nothing here changes the process's working folder, and enumeration never descends
// through a symbolic link. All routines are thread-safe.
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "uTextUtils.h"


// ---- Extensions ---------------------------------------------------------------------------
// Extension lists are texts such as " .jpeg .jpg .jpe " (a file-dialog filter such as
// "Known Formats|*.png;*.jpg" works too). An extension matches only a whole listed extension,
// ignoring case; ".tif" and ".tiff" stand for each other. "*.*" as the whole list means every
// file. An empty extension matches nothing.

// The extension of the path's file name from its last "." on, lower-cased; empty without ".".
QString LowerFileExt(const QString& path);

// A parsed extension list, for testing many names against one list.
class TExtensionSet {
public:
    TExtensionSet() = default;
    explicit TExtensionSet(const QString& listText);
    bool MatchesAll() const { return m_all; }
    // ext as LowerFileExt gives it (with its dot).
    bool Contains(const QString& ext) const;
    bool ContainsFile(const QString& path) const { return m_all || Contains(LowerFileExt(path)); }

private:
    QSet<QString> m_exts;
    bool m_all = false;
};

bool ExtensionInList(const QString& ext, const QString& listText);

// ---- System queries -----------------------------------------------------------------------
// This program run's own private temporary folder (created on first use, removed at exit),
// ending in "/"; empty when it cannot be created.
QString GetTempFolder();
// The program's own cache folder, ending in "/".
QString GetCacheFolder();
// The system root "/" (there is no separate system folder on Linux).
QString GetWindowsFolder();
// The login name of the current user; empty when it cannot be found.
QString GetLoginUserName();
QString GetComputerNameText();
// The user's folder of that shell name ("AppData", "Personal", "My Pictures", "Desktop", ...),
// followed by "/"; "/" alone for a name with no such folder here. Names ignore case.
QString GetShellFolder(const QString& name);
// Appends the mount point (with "/") of every mounted storage volume, in path order.
void ListDrives(QStringList& list);
// As ListDrives, each followed by " - Floppy Drive" (removable), " - Fixed Drive",
// " - Network Drive", " - CD-ROM Drive" or " - RAM Disk".
void ListDrivesWithTypes(QStringList& list);
// The kind text of one mount (" - Fixed Drive", ...) from its file-system type, device and
// place; empty for mounts that hold no user files (pseudo, package and system file systems).
// The root mount always counts.
QString DriveKindOfMount(const QString& mountPoint, const QByteArray& fileSystemType, const QByteArray& device);
// The part of a path that names its disk: a drive letter ("D:/"), or the mount folder of a
// removable disk (/media/<user>/<label>/, /run/media/<user>/<label>/, /mnt/<label>/); empty
// for a path on no such disk.
QString DrivePartOf(const QString& path);
// Find on Drives: the first place where a missing file is found when its disk part is swapped
// for each of the roots in turn (the prefix only; the same text further in the path stays);
// empty when no root holds it or the path names no disk. report, when given, hears
// "Checking [<root>]..." before each root is tried and "Found On [<root>]..." on success.
QString FindOnDrives(const QString& path, const QStringList& roots,
                     const std::function<void(const QString& status)>& report = {});

// ---- Paths and names ----------------------------------------------------------------------
inline QString AddTrailingBackslash(const QString& path) { return EnsureTrailingBackslash(path); }
// Letters and digits kept; blank as "+" (spaceAsPlus) or "%20"; every other UTF-8 byte "%XX".
QString UrlEncode(const QString& text, bool spaceAsPlus);
// Trimmed piece of count characters from position start (counted from 1).
QString CopyTrim(const QString& text, int start, int count);
inline TURLParts ParseURL(const QString& url) { return SplitURL(url); }
inline QString ExtractScheme(const QString& text) { return GetURLScheme(text); }
inline QString UrlHost(const QString& url) { return GetURLHost(url); }
inline QString UrlDocument(const QString& url) { return GetURLDocument(url); }
inline int NPos(const QString& sub, const QString& text, int n) { return NthPos(sub, text, n); }

// ---- Enumeration --------------------------------------------------------------------------
// Appends every sub-folder (with "/"); with recurse, each is followed at once by its own
// sub-folders. Links to folders are listed but never entered. The filter is not used.
bool ListSubFolders(const QString& folder, QStringList& list, const QString& filter = QString(),
                    bool recurse = false);
// Appends the full path of every file whose extension is in extList ("*.*" for all), in the
// order the file system lists them; with recurse, sub-folders are searched where met.
bool FindFiles(const QString& folder, QStringList& list, const QString& extList, bool recurse);

// ---- Files --------------------------------------------------------------------------------
// Size in bytes; -1 when there is no such file.
qint64 FileSizeOf(const QString& path);
// True when an existing file cannot be opened for reading. A read-only file is not locked.
bool IsFileLocked(const QString& path);

struct FileDigests {
    QString md5;           // lower-case hex, empty when not asked for
    QString sha1;          // lower-case hex, empty when not asked for
    QString crc32;         // "#" and 8 upper-case hex digits, empty when not asked for
    quint32 crc32Value = 0;
};
// Computes the wanted digests in one pass over the file; nullopt when it cannot be read.
std::optional<FileDigests> ComputeFileDigests(const QString& path, bool wantMd5, bool wantSha1,
                                              bool wantCrc32);
// "#" followed by 8 upper-case hex digits.
QString CRC32Text(quint32 crc);
// CRC-32 (zlib) of the whole file; nullopt when it cannot be read.
std::optional<quint32> FileCRC32(const QString& path);
// Lower-case hex digests; empty when the file is missing or cannot be read.
QString FileMD5(const QString& path);
QString FileSHA1(const QString& path);
// Last-write time (local); the current time when the file does not exist.
QDateTime FileModifiedDate(const QString& path);
// Creation time (local) where the file system keeps one, else the last-write time;
// invalid for a missing file.
QDateTime FileCreationDate(const QString& path);

// ---- Deleting -----------------------------------------------------------------------------
enum class DeleteStatus {
    Deleted,    // removed (to the trash when that was asked)
    NotFound,   // nothing of that name
    NoTrash,    // the trash could not take it; the caller may ask and delete for good
    Refused,    // not allowed here (a non-empty folder deleted for good, a protected folder)
    Failed,     // the system refused
};
struct DeleteResult {
    DeleteStatus status = DeleteStatus::Failed;
    QString message;
    bool ok() const { return status == DeleteStatus::Deleted; }
    explicit operator bool() const { return ok(); }
};
// Moves a file, link or folder into the freedesktop trash of its filesystem (the home trash
// under $XDG_DATA_HOME, else $topdir/.Trash/$uid or $topdir/.Trash-$uid), writing the
// .trashinfo record first. On success trashedPath names the entry in the trash's files/.
// Never moves anything anywhere else: without a usable trash it fails and leaves the file.
bool MoveToTrash(const QString& path, QString* trashedPath = nullptr, QString* error = nullptr);
// Deletes one file or folder: to the freedesktop trash when toRecycleBin is set, otherwise a
// file or an empty folder for good. A link is removed itself, never its target. Asking the
// user first is the caller's business (confirm is accepted for the callers' sake).
DeleteResult ShellDeleteFile(const QString& path, bool toRecycleBin, bool confirm = false);
// Deletes a folder with its contents for good, without following links. Only folders inside
// this program's own temporary or cache folder are deleted; an empty path, "/", the home
// folder, a link or anything else is refused (false).
bool DeleteFolder(const QString& folder);

// ---- ZIP archives -------------------------------------------------------------------------
struct ZipResult {
    bool ok = false;
    int added = 0;        // files written into the archive
    QString message;      // why it failed, when it did
    explicit operator bool() const { return ok; }
};
// Writes a new ZIP archive (replacing one of that name only once it is complete) holding each
// listed file that exists and can be read, in list order, under its bare file name. A file
// listed more than once is stored once. Entry names hold no "\" or control characters (each
// becomes "_") and are unique ignoring letter case: a second "a.jpg" is stored as "a (2).jpg".
ZipResult ZipFiles(const QString& archive, const QStringList& files);
// As ZipFiles, each entry named by the file's path relative to baseFolder; a file outside
// baseFolder is stored under its bare file name, so no entry name climbs out or is absolute.
ZipResult ZipFilesRelative(const QString& archive, const QString& baseFolder, const QStringList& files);
// As ZipFiles, for long runs: progress(done) is called after each listed file (done counts
// listed files handled) and answers false to stop, which discards the unfinished archive
// (message "Stopped."); with trashOld an existing archive goes to the trash once the new one
// is complete.
ZipResult ZipFilesWithProgress(const QString& archive, const QStringList& files,
                               const std::function<bool(int done)>& progress, bool trashOld);

// A path written on Windows: a drive path ("C:\..." or "C:/...") or a network path ("\\server\...").
bool IsForeignAbsolutePath(const QString& path);
// One stored line of an image list or slide show turned into an absolute, cleaned path:
// absolute lines stay, relative ones are taken against the list's folder, and "\" of lists
// written on Windows is read as a separator unless a file of that literal name exists.
QString ListLineToPath(const QString& listFolder, const QString& line);
