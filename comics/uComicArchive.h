#pragma once
// The comic archive layer: what is in a CBZ, CB7, CBR or cPUB file (zip, 7z, rar and rar5
// archives, recognised by their signature), the pages in reading order, one entry read into
// memory, the whole archive extracted into a work folder, and CBZ / CB7 archives written.
// No widgets; every routine is safe on any thread and reports failures as a result.
//
// Safety: an entry name is used only after SafeEntryName accepted it (no absolute path, no
// "..", no drive letter); links and devices are never created; an entry larger than its
// declared size, larger than MaxEntryBytes, or an archive that would not fit the free space
// of the work folder's disk is refused.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

enum class ComicArchiveFormat { None, Zip, SevenZip, Rar, Rar5 };

// By the file's first bytes; None for a missing, empty, text or unknown file.
ComicArchiveFormat DetectComicArchive(const QString& path);

enum class ArchiveStatus {
    Ok,
    NotFound,     // no such file
    Unsupported,  // not an archive this layer reads
    Encrypted,    // entries need a password
    Corrupt,      // damaged, truncated, or a kind of archive the reader cannot follow (solid RAR4, multi-volume)
    TooLarge,     // an entry or the whole archive is beyond the limits
    NoSpace,      // the entries do not fit the free space of the target disk
    WriteError,   // a file could not be written
    NotFoundEntry,
    Stopped
};

struct TArchiveResult {
    ArchiveStatus Status = ArchiveStatus::Ok;
    QString Message;  // the reason, for the user, when Status is not Ok
    bool ok() const { return Status == ArchiveStatus::Ok; }
};

struct TArchiveEntry {
    QString Name;        // the safe relative name ("Ch1/p01.jpg")
    qint64 Size = -1;    // declared size; -1 when the archive does not say
};

struct TArchiveListing : TArchiveResult {
    ComicArchiveFormat Format = ComicArchiveFormat::None;
    QList<TArchiveEntry> Files;  // regular file entries with safe names, in archive order
    QStringList Rejected;        // raw names of entries refused (unsafe names, links, devices)
    QStringList Pages() const;   // the page names in reading order
};

// Limits of one entry and of a whole archive's declared contents.
constexpr qint64 MaxEntryBytes = qint64(1) << 30;
constexpr qint64 MaxArchiveBytes = qint64(64) << 30;

// The entry name as a relative path with "/" separators, or empty when it is unsafe.
QString SafeEntryName(const QString& raw);
// An image by its extension, outside "__MACOSX/" and not a "._" resource-fork file.
bool IsComicPageName(const QString& name);
// The reading order: full path ignoring case ("p10.jpg" before "p2.jpg", folder "Ch1"
// before "Ch2"), with "\" as the folder separator as the comic registry's page numbers expect.
bool ComicPageLess(const QString& a, const QString& b);
QStringList ComicPageOrder(const QStringList& names);

TArchiveListing ListComicArchive(const QString& archive);

struct TEntryData : TArchiveResult {
    QByteArray Data;
};
// One entry (by its safe name) read into memory.
TEntryData ReadArchiveEntry(const QString& archive, const QString& name, qint64 maxBytes = MaxEntryBytes);

struct TExtractOptions {
    const std::atomic_bool* Stop = nullptr;
    // After each file written (safe entry name, full path of the file). Worker thread.
    std::function<void(const QString& name, const QString& file)> Extracted;
};
// Extracts every regular entry with a safe name, except "__MACOSX/" and "._" entries, into
// the existing folder, in archive order. The declared sizes are checked against the free
// space first.
TArchiveResult ExtractComicArchive(const QString& archive, const QString& folder, const TExtractOptions& options = {});

// How an archive is written.
struct TArchiveWriteOptions {
    bool Store = false;     // files go in as they are, not compressed again (pictures)
    bool TrashOld = false;  // an archive replaced goes to the trash
    // Entries held in memory (name, bytes), written first and compressed.
    QList<QPair<QString, QByteArray>> Leading;
    const std::atomic_bool* Stop = nullptr;
    std::function<void(int done)> Progress;  // after each file entry, worker thread
};
// A comic archive written atomically: entries are (file on disk, entry name), in that order.
// Format Zip (CBZ) or SevenZip (CB7). A file that cannot be read whole, Stop or a full disk
// leaves no partial file and the old archive as it was.
TArchiveResult WriteComicArchive(const QString& archive, ComicArchiveFormat format,
                                 const QList<QPair<QString, QString>>& entries, const TArchiveWriteOptions& options);
TArchiveResult WriteComicArchive(const QString& archive, ComicArchiveFormat format,
                                 const QList<QPair<QString, QString>>& entries,
                                 const std::atomic_bool* stop = nullptr,
                                 const std::function<void(int done)>& progress = {});
