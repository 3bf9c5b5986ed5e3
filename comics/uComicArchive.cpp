/*
 * Lists, reads, extracts and writes comic archives through libarchive. Reading starts in
 * checkFile, which goes by the leading bytes and not the extension; a reader then walks the
 * entries from front to back, and names pass through SafeEntryName before they are listed, matched
 * or turned into paths. Extraction makes two passes: a full listing to check sizes, then the one
 * that writes. Writing streams through a TAtomicFile that is committed only after libarchive has
 * closed the archive, and is discarded when an error or a stop comes earlier. Outcomes travel as a
 * status with a message.
 */
#include "uComicArchive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <memory>

#include "foundation/uAtomicWrite.h"
#include "foundation/uImageIO.h"

namespace {

// Lets unique_ptr free the reader, which also closes its file, on each of the many early returns.
struct ReadCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};
using ReadPtr = std::unique_ptr<archive, ReadCloser>;

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// Returns a reader even when the open fails. Callers do not test for that: their first
// archive_read_next_header then fails and sends them to readFailure. Only the four container
// formats are enabled, so other types libarchive knows are not tried.
ReadPtr openReader(const QString& path)
{
    ReadPtr a(archive_read_new());
    archive_read_support_format_zip(a.get());
    archive_read_support_format_7zip(a.get());
    archive_read_support_format_rar(a.get());
    archive_read_support_format_rar5(a.get());
    archive_read_support_filter_all(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(path).constData(), 256 * 1024) != ARCHIVE_OK)
        return ReadPtr(a.release());  // the caller reads the error
    return a;
}

QString libraryError(archive* a)
{
    const char* e = archive_error_string(a);
    return e ? QString::fromLocal8Bit(e) : QStringLiteral("unknown error");
}

// The status a failure of the reader stands for, with a message that names the reason.
TArchiveResult readFailure(archive* a, const QString& path, archive_entry* entry = nullptr)
{
    TArchiveResult r;
    // The library gives no separate code for these cases, so they are told apart by words in its
    // message, lowercased for the comparison. Encryption is tested first, because a locked archive
    // can also fail in ways that look like damage.
    const QString why = libraryError(a);
    const QString lower = why.toLower();
    // The count must be above zero: negative values mean that the format cannot tell or that it is
    // not known yet. The entry may be null when the failure comes before the first header.
    const bool encrypted = (entry && archive_entry_is_encrypted(entry)) || archive_read_has_encrypted_entries(a) > 0
                           || lower.contains(QLatin1String("encrypt")) || lower.contains(QLatin1String("passphrase"))
                           || lower.contains(QLatin1String("password"));
    if (encrypted) {
        r.Status = ArchiveStatus::Encrypted;
        r.Message = QStringLiteral("[%1] is encrypted (password protected) and cannot be read.").arg(fileNameOf(path));
    } else if (lower.contains(QLatin1String("multi")) || lower.contains(QLatin1String("volume"))) {
        r.Status = ArchiveStatus::Corrupt;
        r.Message = QStringLiteral("[%1] is part of a multi-volume archive, which cannot be read: %2").arg(fileNameOf(path), why);
    } else if (lower.contains(QLatin1String("solid"))) {
        r.Status = ArchiveStatus::Corrupt;
        r.Message = QStringLiteral("[%1] is a solid RAR archive this reader cannot follow: %2").arg(fileNameOf(path), why);
    } else {
        r.Status = ArchiveStatus::Corrupt;
        r.Message = QStringLiteral("[%1] is damaged or truncated: %2").arg(fileNameOf(path), why);
    }
    return r;
}

QString rawEntryName(archive_entry* e)
{
    // Null here means the stored name has no UTF-8 form; the raw bytes are then read in the local
    // code page. With neither, the empty result is later refused by SafeEntryName.
    if (const char* utf8 = archive_entry_pathname_utf8(e))
        return QString::fromUtf8(utf8);
    if (const char* raw = archive_entry_pathname(e))
        return QString::fromLocal8Bit(raw);
    return {};
}

// The link tests are needed beside the type, since a hard link can be reported as a regular file
// while its data belongs to another entry.
bool isPlainFile(archive_entry* e)
{
    return archive_entry_filetype(e) == AE_IFREG && !archive_entry_hardlink(e) && !archive_entry_symlink(e);
}

// Expects forward slashes, as SafeEntryName returns them. The folder counts only at the top of the
// archive, in any letter case, while the "._" prefix counts at any depth: "ch1/._01.jpg" is
// skipped.
bool skippedMetadata(const QString& safeName)
{
    const QString lower = safeName.toLower();
    return lower.startsWith(QLatin1String("__macosx/")) || fileNameOf(safeName).startsWith(QLatin1String("._"));
}

// On success the result is left as constructed, which callers test with ok(). The format is handed
// out before the unsupported case is decided, so the caller gets None there too.
TArchiveResult checkFile(const QString& path, ComicArchiveFormat* format = nullptr)
{
    TArchiveResult r;
    if (!QFileInfo(path).isFile()) {
        r.Status = ArchiveStatus::NotFound;
        r.Message = QStringLiteral("[%1] - File not found!").arg(path);
        return r;
    }
    const ComicArchiveFormat f = DetectComicArchive(path);
    if (format)
        *format = f;
    if (f == ComicArchiveFormat::None) {
        r.Status = ArchiveStatus::Unsupported;
        r.Message = QStringLiteral("Unsupported");
    }
    return r;
}

// A zip ends with its directory's end record (within the last 64 KiB and 22 bytes).
bool hasZipDirectory(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The end record has 22 fixed bytes and a comment of at most 65535, so it cannot begin earlier
    // than this. A file of 100 bytes is shorter than the window and is read whole, from offset 0.
    const qint64 tail = std::min<qint64>(f.size(), 65535 + 22);
    f.seek(f.size() - tail);
    const QByteArray bytes = f.read(tail);
    const qsizetype at = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
    // A signature with fewer than 22 bytes after its start is a record cut short, and counts as
    // missing.
    return at >= 0 && bytes.size() - at >= 22;
}

} // namespace

ComicArchiveFormat DetectComicArchive(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return ComicArchiveFormat::None;
    const QByteArray head = f.read(8);
    // The second signature is the end record by itself, which is how a zip with no entries begins.
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06") || head.startsWith("PK\x07\x08"))
        return ComicArchiveFormat::Zip;
    if (head.startsWith(QByteArray("7z\xBC\xAF\x27\x1C", 6)))
        return ComicArchiveFormat::SevenZip;
    // The length is given because the signature ends in a zero byte, which a plain C string would
    // drop. The two RAR signatures differ in their seventh byte, so neither matches the other's
    // files.
    if (head.startsWith(QByteArray("Rar!\x1A\x07\x01\x00", 8)))
        return ComicArchiveFormat::Rar5;
    if (head.startsWith(QByteArray("Rar!\x1A\x07\x00", 7)))
        return ComicArchiveFormat::Rar;
    return ComicArchiveFormat::None;
}

// Turns a stored name into a relative path with forward slashes, or returns an empty string to
// refuse it. "a\b//./c.jpg" becomes "a/b/c.jpg", while "/c.jpg", "C:c.jpg" and "a/../c.jpg" are
// refused. Names are refused, not repaired, where they are absolute or climb upwards, so callers
// must test for empty before building a path.
QString SafeEntryName(const QString& raw)
{
    QString n = raw;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')) || n.contains(QChar(0)))
        return {};
    // Catches a drive letter even without a slash after it, as "C:c.jpg" is relative to a drive
    // and not to the target folder.
    if (n.size() >= 2 && n[1] == QLatin1Char(':') && n[0].isLetter())
        return {};
    QStringList parts;
    for (const QString& p : n.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String("."))
            continue;
        if (p == QLatin1String(".."))
            return {};
        for (const QChar c : p)
            if (c.unicode() < 0x20)
                return {};
        parts << p;
    }
    // A name made only of dots and slashes, such as "./", leaves no parts and so comes back empty,
    // that is, refused.
    return parts.join(QLatin1Char('/'));
}

bool IsComicPageName(const QString& name)
{
    return !name.isEmpty() && !name.endsWith(QLatin1Char('/')) && !skippedMetadata(name) && IsImageFile(name);
}

bool ComicPageLess(const QString& a, const QString& b)
{
    QString x = a, y = b;
    // Makes the separator sort as a backslash, after the digits and before the letters: "a1.jpg"
    // comes before "a/1.jpg", where a forward slash would give the reverse. Digits are compared
    // one by one, so "10.jpg" precedes "2.jpg".
    x.replace(QLatin1Char('/'), QLatin1Char('\\'));
    y.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const int c = x.compare(y, Qt::CaseInsensitive);
    // Names that differ only in case or in separator still get a fixed order, so the page sequence
    // does not depend on the order in the archive.
    return c != 0 ? c < 0 : a < b;
}

QStringList ComicPageOrder(const QStringList& names)
{
    QStringList pages;
    for (const QString& n : names)
        if (IsComicPageName(n))
            pages << n;
    std::sort(pages.begin(), pages.end(), ComicPageLess);
    return pages;
}

QStringList TArchiveListing::Pages() const
{
    QStringList names;
    names.reserve(Files.size());
    for (const TArchiveEntry& e : Files)
        names << e.Name;
    return ComicPageOrder(names);
}

TArchiveListing ListComicArchive(const QString& path)
{
    TArchiveListing l;
    // Assigns only the status and message part of the listing; Format, filled through the pointer
    // in the same call, keeps its value.
    static_cast<TArchiveResult&>(l) = checkFile(path, &l.Format);
    if (!l.ok())
        return l;
    if (l.Format == ComicArchiveFormat::Zip && !hasZipDirectory(path)) {
        // Without its directory a zip reads as far as its entries happen to go: a cut file
        // would show part of the comic as if it were all of it.
        l.Status = ArchiveStatus::Corrupt;
        l.Message = QStringLiteral("[%1] is damaged or truncated: the archive's directory is missing.").arg(fileNameOf(path));
        return l;
    }
    ReadPtr a = openReader(path);
    archive_entry* e = nullptr;
    for (;;) {
        const int r = archive_read_next_header(a.get(), &e);
        if (r == ARCHIVE_EOF)
            break;
        // Warnings rank above this limit and the walk goes on; only a failed or fatal header ends
        // it. Entries gathered so far stay in the listing, so callers must test ok() before using
        // them.
        if (r < ARCHIVE_WARN) {
            static_cast<TArchiveResult&>(l) = readFailure(a.get(), path, e);
            return l;
        }
        const QString raw = rawEntryName(e);
        // Folders are dropped before the name check, so they appear neither in Files nor in
        // Rejected.
        if (archive_entry_filetype(e) == AE_IFDIR) {
            archive_read_data_skip(a.get());
            continue;
        }
        const QString safe = SafeEntryName(raw);
        if (safe.isEmpty() || !isPlainFile(e)) {
            // Keeps the raw name, since the cleaned one may be empty. Refused entries do not fail
            // the listing.
            l.Rejected << raw;
        } else {
            if (archive_entry_is_encrypted(e)) {
                l.Status = ArchiveStatus::Encrypted;
                l.Message = QStringLiteral("[%1] is encrypted (password protected) and cannot be read.").arg(fileNameOf(path));
                return l;
            }
            // A size of -1 means the archive does not declare one, which differs from a declared
            // size of 0.
            l.Files.append({safe, archive_entry_size_is_set(e) ? qint64(archive_entry_size(e)) : -1});
        }
        // Skipping still moves through the entry's data, so a failure there is reported as well.
        if (archive_read_data_skip(a.get()) < ARCHIVE_WARN) {
            static_cast<TArchiveResult&>(l) = readFailure(a.get(), path, e);
            return l;
        }
    }
    return l;
}

// Searches from the front of the archive on each call and returns the first match. The name must
// be in the form ListComicArchive gives, because it is compared exactly, case included, with the
// cleaned entry name.
TEntryData ReadArchiveEntry(const QString& path, const QString& name, qint64 maxBytes)
{
    TEntryData d;
    static_cast<TArchiveResult&>(d) = checkFile(path);
    if (!d.ok())
        return d;
    ReadPtr a = openReader(path);
    archive_entry* e = nullptr;
    for (;;) {
        const int r = archive_read_next_header(a.get(), &e);
        if (r == ARCHIVE_EOF)
            break;
        if (r < ARCHIVE_WARN) {
            static_cast<TArchiveResult&>(d) = readFailure(a.get(), path, e);
            return d;
        }
        if (!isPlainFile(e) || SafeEntryName(rawEntryName(e)) != name) {
            archive_read_data_skip(a.get());
            continue;
        }
        const qint64 declared = archive_entry_size_is_set(e) ? archive_entry_size(e) : -1;
        // An undeclared size is -1 and passes here; the loop below then limits what is really
        // read.
        if (declared > maxBytes) {
            d.Status = ArchiveStatus::TooLarge;
            d.Message = QStringLiteral("[%1] in [%2] is too large (%3 bytes).").arg(name, fileNameOf(path)).arg(declared);
            return d;
        }
        if (declared > 0)
            d.Data.reserve(declared);
        char buf[64 * 1024];
        for (;;) {
            const la_ssize_t n = archive_read_data(a.get(), buf, sizeof buf);
            if (n == 0)
                break;
            if (n < 0) {
                static_cast<TArchiveResult&>(d) = readFailure(a.get(), path, e);
                d.Data.clear();
                return d;
            }
            // Checked before the block is appended, so Data never grows beyond either limit. With
            // 1000 bytes declared and 998 held, a block of 5 is refused. Partial data is cleared,
            // so a failed result cannot pass for a short page.
            if (d.Data.size() + n > maxBytes || (declared >= 0 && d.Data.size() + n > declared)) {
                d.Status = ArchiveStatus::TooLarge;
                d.Message = QStringLiteral("[%1] in [%2] holds more than it declares; refused.").arg(name, fileNameOf(path));
                d.Data.clear();
                return d;
            }
            d.Data.append(buf, n);
        }
        return d;
    }
    d.Status = ArchiveStatus::NotFoundEntry;
    d.Message = QStringLiteral("[%1] is not in [%2].").arg(name, fileNameOf(path));
    return d;
}

TArchiveResult ExtractComicArchive(const QString& path, const QString& folder, const TExtractOptions& options)
{
    TArchiveResult res = checkFile(path);
    if (!res.ok())
        return res;
    const QDir root(folder);
    // The canonical path has links resolved and is empty when the folder does not exist; this
    // function does not create the work folder itself.
    const QString rootCanon = QFileInfo(folder).canonicalFilePath();
    if (rootCanon.isEmpty()) {
        res.Status = ArchiveStatus::WriteError;
        res.Message = QStringLiteral("The work folder [%1] does not exist.").arg(folder);
        return res;
    }
    // The declared sizes first: a bomb is refused before anything is written.
    const TArchiveListing listing = ListComicArchive(path);
    if (!listing.ok())
        return listing;
    qint64 declared = 0;
    for (const TArchiveEntry& f : listing.Files) {
        // These entries are not extracted, so their sizes must not count against the limits.
        if (skippedMetadata(f.Name))
            continue;
        if (f.Size > MaxEntryBytes) {
            res.Status = ArchiveStatus::TooLarge;
            res.Message = QStringLiteral("[%1] in [%2] is too large (%3 bytes).").arg(f.Name, fileNameOf(path)).arg(f.Size);
            return res;
        }
        // An undeclared size counts as 0 here, so the sum can be too low; the byte counts in the
        // writing loop cover that.
        declared += std::max<qint64>(f.Size, 0);
    }
    if (declared > MaxArchiveBytes) {
        res.Status = ArchiveStatus::TooLarge;
        res.Message = QStringLiteral("[%1] declares %2 bytes of contents; refused.").arg(fileNameOf(path)).arg(declared);
        return res;
    }
    QStorageInfo disk(rootCanon);
    disk.refresh();
    const qint64 free = disk.isValid() ? disk.bytesAvailable() : -1;
    if (free >= 0 && declared > free) {
        res.Status = ArchiveStatus::NoSpace;
        res.Message = QStringLiteral("Not enough free space to extract [%1]: %2 bytes needed, %3 free.")
                          .arg(fileNameOf(path)).arg(declared).arg(free);
        return res;
    }
    // Free space is measured once, before writing. Where it is unknown (-1), MaxArchiveBytes takes
    // its place as the limit for all entries together.
    const qint64 budget = free >= 0 ? free : MaxArchiveBytes;

    ReadPtr a = openReader(path);
    archive_entry* e = nullptr;
    qint64 total = 0;
    std::unique_ptr<char[]> buf(new char[256 * 1024]);
    for (;;) {
        // Tested between entries, so a stop takes effect after the current file is finished. Files
        // already extracted stay in the folder, here and on the error returns below.
        if (options.Stop && options.Stop->load()) {
            res.Status = ArchiveStatus::Stopped;
            res.Message = QStringLiteral("Stopped");
            return res;
        }
        const int r = archive_read_next_header(a.get(), &e);
        if (r == ARCHIVE_EOF)
            break;
        if (r < ARCHIVE_WARN)
            return readFailure(a.get(), path, e);
        const QString name = SafeEntryName(rawEntryName(e));
        if (!isPlainFile(e) || name.isEmpty() || skippedMetadata(name)) {
            archive_read_data_skip(a.get());
            continue;
        }
        const qint64 entryDeclared = archive_entry_size_is_set(e) ? archive_entry_size(e) : -1;
        const QString target = root.filePath(name);
        const QString parent = QFileInfo(target).absolutePath();
        // The parent must be a real folder inside the work folder (never reached through a link).
        if (!QDir().mkpath(parent)) {
            archive_read_data_skip(a.get());
            continue;
        }
        const QString parentCanon = QFileInfo(parent).canonicalFilePath();
        // The added slash keeps a neighbour with the same beginning out: with the root "/work/a",
        // a parent "/work/ab" would pass a bare prefix test. The root itself has no such slash and
        // needs its own comparison.
        if (parentCanon != rootCanon && !parentCanon.startsWith(rootCanon + QLatin1Char('/'))) {
            archive_read_data_skip(a.get());
            continue;
        }
        QFile out(target);
        // NewOnly makes the first file win: one that already exists is never overwritten, whether
        // it came from this archive or was there before.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            archive_read_data_skip(a.get());  // a second entry of the same name
            continue;
        }
        qint64 written = 0;
        for (;;) {
            const la_ssize_t n = archive_read_data(a.get(), buf.get(), 256 * 1024);
            if (n == 0)
                break;
            if (n < 0) {
                out.remove();
                return readFailure(a.get(), path, e);
            }
            written += n;
            total += n;
            // Both limits are tested before the block reaches the file. The file is removed on
            // this and the other errors, so no partial page stays behind.
            if (written > MaxEntryBytes || (entryDeclared >= 0 && written > entryDeclared)) {
                out.remove();
                res.Status = ArchiveStatus::TooLarge;
                res.Message = QStringLiteral("[%1] in [%2] holds more than it declares; extraction stopped.")
                                  .arg(name, fileNameOf(path));
                return res;
            }
            if (total > budget) {
                out.remove();
                res.Status = ArchiveStatus::NoSpace;
                res.Message = QStringLiteral("Not enough free space to extract [%1].").arg(fileNameOf(path));
                return res;
            }
            if (out.write(buf.get(), n) != n) {
                // Taken before remove, which can reset the file's error.
                const QString why = out.errorString();
                out.remove();
                res.Status = ArchiveStatus::WriteError;
                res.Message = QStringLiteral("Unable to write [%1]: %2").arg(target, why);
                return res;
            }
        }
        if (!out.flush()) {
            out.remove();
            res.Status = ArchiveStatus::WriteError;
            res.Message = QStringLiteral("Unable to write [%1]: %2").arg(target, out.errorString());
            return res;
        }
        // Closed before the callback, so the receiver can open the finished file.
        out.close();
        if (options.Extracted)
            options.Extracted(name, target);
    }
    return res;
}

namespace {

// The callback through which libarchive sends out the archive's bytes. A short write returns -1
// with the error set, so the failure surfaces in whichever archive call was flushing. The message
// goes through "%s" because it may contain percent signs.
la_ssize_t writeToAtomic(archive* a, void* clientData, const void* buffer, size_t length)
{
    auto* out = static_cast<TAtomicFile*>(clientData);
    if (out->write(static_cast<const char*>(buffer), qint64(length)) != qint64(length)) {
        archive_set_error(a, EIO, "%s", out->Result().message.toUtf8().constData());
        return -1;
    }
    return la_ssize_t(length);
}

struct WriteCloser {
    void operator()(archive* a) const { archive_write_free(a); }
};

} // namespace

TArchiveResult WriteComicArchive(const QString& path, ComicArchiveFormat format,
                                 const QList<QPair<QString, QString>>& entries, const std::atomic_bool* stop,
                                 const std::function<void(int)>& progress)
{
    TArchiveWriteOptions options;
    options.Stop = stop;
    options.Progress = progress;
    return WriteComicArchive(path, format, entries, options);
}

TArchiveResult WriteComicArchive(const QString& path, ComicArchiveFormat format,
                                 const QList<QPair<QString, QString>>& entries, const TArchiveWriteOptions& options)
{
    TArchiveResult res;
    if (format != ComicArchiveFormat::Zip && format != ComicArchiveFormat::SevenZip) {
        res.Status = ArchiveStatus::Unsupported;
        res.Message = QStringLiteral("Only CBZ and CB7 archives can be written.");
        return res;
    }
    // Declared before the archive handle, and so destroyed after it: freeing an open handle can
    // still flush through writeToAtomic into this object.
    TAtomicFile out(path, options.TrashOld ? OldFilePolicy::Trash : OldFilePolicy::Replace);
    if (!out.Open()) {
        res.Status = out.Result().status == WriteStatus::DiskFull ? ArchiveStatus::NoSpace : ArchiveStatus::WriteError;
        res.Message = out.Result().message;
        return res;
    }
    const bool zip = format == ComicArchiveFormat::Zip;
    std::unique_ptr<archive, WriteCloser> a(archive_write_new());
    if (zip) {
        archive_write_set_format_zip(a.get());
        archive_write_set_option(a.get(), "zip", "hdrcharset", "UTF-8");
    } else {
        // Compression is set here once for a whole 7z, so Store covers the Leading entries as
        // well. In a zip it is chosen for each entry by the header lambda.
        archive_write_set_format_7zip(a.get());
        if (options.Store)
            archive_write_set_format_option(a.get(), "7zip", "compression", "store");
    }
    // Large blocks: the atomic file passes each one straight to the disk.
    archive_write_set_bytes_per_block(a.get(), 1 << 20);
    // A last block of 1 byte means no padding, so the file ends where the archive does.
    archive_write_set_bytes_in_last_block(a.get(), 1);
    // The order matters: the handle goes first, as freeing it may still write, and only then is
    // the output discarded. The reason was copied into a string by the caller, so it outlives the
    // handle. A message from the output file takes precedence over the library's, and a full disk
    // overrides the status passed in.
    const auto fail = [&](ArchiveStatus s, const QString& why) {
        a.reset();
        out.Discard();
        res.Status = s;
        res.Message = !out.Result().message.isEmpty() ? out.Result().message : why;
        if (res.Message.isEmpty())
            res.Message = QStringLiteral("Unable to write [%1]!").arg(path);
        if (out.Result().status == WriteStatus::DiskFull)
            res.Status = ArchiveStatus::NoSpace;
        return res;
    };
    if (archive_write_open2(a.get(), &out, nullptr, writeToAtomic, nullptr, nullptr) != ARCHIVE_OK)
        return fail(ArchiveStatus::WriteError, libraryError(a.get()));
    const auto header = [&](const QString& name, qint64 size, qint64 mtime, bool store) {
        // The choice applies to entries started after the call, so it has to come before the
        // header is written.
        if (zip) {
            if (store)
                archive_write_zip_set_compression_store(a.get());
            else
                archive_write_zip_set_compression_deflate(a.get());
        }
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname_utf8(e, name.toUtf8().constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, size);
        archive_entry_set_mtime(e, mtime, 0);
        // Stricter than reading: a mere warning also counts as failure here.
        const bool ok = archive_write_header(a.get(), e) == ARCHIVE_OK;
        archive_entry_free(e);
        return ok;
    };
    // These come from memory and stand ahead of the pages. They take the current time, are
    // deflated in a zip even when Store is set, and do not count towards Progress.
    for (const auto& [entryName, data] : options.Leading) {
        const QString name = SafeEntryName(entryName);
        if (name.isEmpty())
            return fail(ArchiveStatus::WriteError, QStringLiteral("Unable to add [%1] to the archive.").arg(entryName));
        if (!header(name, data.size(), QDateTime::currentSecsSinceEpoch(), false)
            || archive_write_data(a.get(), data.constData(), size_t(data.size())) != data.size())
            return fail(ArchiveStatus::WriteError, libraryError(a.get()));
    }
    // A file of 2.5 MiB goes through in blocks of 1, 1 and 0.5 MiB, so memory use does not depend
    // on page size.
    constexpr qint64 kBlock = 1 << 20;
    std::unique_ptr<char[]> buf(new char[kBlock]);
    int done = 0;
    for (const auto& [file, entryName] : entries) {
        if (options.Stop && options.Stop->load())
            return fail(ArchiveStatus::Stopped, QStringLiteral("Stopped"));
        const QString name = SafeEntryName(entryName);
        QFile in(file);
        // One refused name or unreadable file fails the whole archive, unlike extraction, which
        // skips such names; otherwise a page could vanish unnoticed.
        if (name.isEmpty() || !in.open(QIODevice::ReadOnly))
            return fail(ArchiveStatus::WriteError, QStringLiteral("Unable to add [%1] to the archive.").arg(file));
        // The header must state the size before the data follows. Bytes added to the file after
        // this point are left out.
        const qint64 size = in.size();
        if (!header(name, size, QFileInfo(file).lastModified().toSecsSinceEpoch(), options.Store))
            return fail(ArchiveStatus::WriteError, libraryError(a.get()));
        // Exactly the declared size goes in: a file that shrinks while it is read fails the
        // archive rather than leaving an entry padded or cut short.
        for (qint64 left = size; left > 0;) {
            const qint64 n = in.read(buf.get(), qMin(kBlock, left));
            if (n <= 0)
                return fail(ArchiveStatus::WriteError, QStringLiteral("Unable to read [%1] whole.").arg(file));
            if (archive_write_data(a.get(), buf.get(), size_t(n)) != n)
                return fail(ArchiveStatus::WriteError, libraryError(a.get()));
            left -= n;
        }
        ++done;
        if (options.Progress)
            options.Progress(done);
    }
    // Closing writes the archive's directory, so it must succeed before Commit; without it the
    // file would lack its index.
    if (archive_write_close(a.get()) != ARCHIVE_OK)
        return fail(ArchiveStatus::WriteError, libraryError(a.get()));
    // Once committed there is nothing left to discard, so a failure here is copied into the result
    // directly and does not go through fail.
    const WriteResult committed = out.Commit();
    if (!committed) {
        res.Status = committed.status == WriteStatus::DiskFull ? ArchiveStatus::NoSpace : ArchiveStatus::WriteError;
        res.Message = committed.message;
    }
    return res;
}
