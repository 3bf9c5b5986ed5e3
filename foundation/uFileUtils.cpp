/*
 * Gathers the file-system work that is not a plain copy or move: extension filters, folder and
 * drive queries, directory walks, digests, deletion, ZIP writing and the reading of path lists.
 * Walks, hashing and trashing call POSIX functions on names converted by NativePath and
 * PathFromNative, so names that are not UTF-8 survive the round trip. Every digest goes through
 * ComputeFileDigests and feedFile, which reads a file once however many digests are wanted. The
 * public ZIP functions differ only in the arguments they give writeZip, which closes the archive
 * before it commits the file. The functions keep almost no shared state; the temporary folder of
 * the run is the main exception.
 */
#include "uFileUtils.h"
#include "uNativePath.h"
#include "uAtomicWrite.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QDateTime>

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <dirent.h>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- Extensions ---------------------------------------------------------------------------

namespace {

// Makes ".tif" and ".tiff" one extension. TExtensionSet applies it both when storing and when
// looking up, so either spelling finds the other; the argument must already be in lower case.
QString canonicalExt(const QString& ext)
{
    return ext == QLatin1String(".tif") ? QStringLiteral(".tiff") : ext;
}

} // namespace

QString LowerFileExt(const QString& path)
{
    // A dot before the last slash belongs to a folder: in "/a.b/c" the dot is at 2 and the slash
    // at 4, so the result is empty. Otherwise the dot is part of the result, as in ".jpg" for
    // "X.JPG".
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < slash)
        return QString();
    return path.mid(dot).toLower();
}

// Reads extensions out of free text such as a dialog filter: "Images (*.jpg;*.TIF)" gives ".jpg"
// and ".tiff". Only a text that is "*.*" as a whole accepts everything; inside a longer list it
// adds nothing, because the run after its dot is empty.
TExtensionSet::TExtensionSet(const QString& listText)
{
    if (listText.trimmed() == QLatin1String("*.*")) {
        m_all = true;
        return;
    }
    // Extensions are the runs that begin with "." and end at a blank or a filter separator.
    const qsizetype n = listText.size();
    qsizetype i = 0;
    while (i < n) {
        if (listText.at(i) != QLatin1Char('.')) {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n) {
            const QChar c = listText.at(j);
            if (c.isSpace() || c == QLatin1Char(';') || c == QLatin1Char('|') || c == QLatin1Char(',')
                || c == QLatin1Char('*') || c == QLatin1Char(')') || c == QLatin1Char('(')
                || c == QLatin1Char('.'))
                break;
            ++j;
        }
        if (j > i + 1)
            m_exts.insert(canonicalExt(listText.mid(i, j - i).toLower()));
        // The stopping character is looked at again, since it may be the dot of the next
        // extension: ".tar.gz" gives ".tar" and ".gz". j is at least i + 1, so the loop always
        // advances.
        i = j;
    }
}

// The extension must come with its dot, as LowerFileExt returns it; "jpg" matches nothing in a
// list. The all-files case is tested first so that files without an extension pass it too.
bool TExtensionSet::Contains(const QString& ext) const
{
    if (m_all)
        return true;
    if (ext.size() < 2)
        return false;
    return m_exts.contains(canonicalExt(ext.toLower()));
}

// Parses the list on each call. A loop over many files does better with one TExtensionSet, as
// FindFiles does.
bool ExtensionInList(const QString& ext, const QString& listText)
{
    return TExtensionSet(listText).Contains(ext);
}

// ---- System queries -----------------------------------------------------------------------

namespace {

// QTemporaryDir replaces the six X with characters that make the name unique. The application name
// is read at this moment, so it has to be set before the first GetTempFolder call to appear in the
// folder's name.
QString tempTemplate()
{
    QString app = QCoreApplication::applicationName();
    if (app.isEmpty())
        app = QStringLiteral("vistrel");
    return QDir::tempPath() + QLatin1Char('/') + app + QStringLiteral("-XXXXXX");
}

} // namespace

// The first call creates the folder and later calls return the same one. If it could not be
// created the result stays empty for the rest of the run, so callers must test for that before
// adding a file name.
QString GetTempFolder()
{
    // One private folder per run; removed with its contents when the program ends.
    static QTemporaryDir dir(tempTemplate());
    if (!dir.isValid())
        return QString();
    return AddTrailingBackslash(dir.path());
}

QString GetCacheFolder()
{
    return AddTrailingBackslash(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

QString GetWindowsFolder()
{
    return QStringLiteral("/");
}

// Looks the effective user up in the account database and turns to the environment only when there
// is no entry. The name in pw points into buf, so it is converted before buf goes out of scope.
QString GetLoginUserName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no size; 16384 bytes are used then.
    std::vector<char> buf(size > 0 ? size_t(size) : 16384);
    passwd pw{};
    passwd* result = nullptr;
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_name)
        return QString::fromLocal8Bit(result->pw_name);
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("LOGNAME");
    return name;
}

QString GetComputerNameText()
{
    return QSysInfo::machineHostName();
}

// Maps Windows shell-folder names to the desktop's standard locations, ignoring case and outer
// blanks, so " My Pictures " finds the pictures folder. An unknown name and a location without a
// path both give "/", which the caller cannot tell apart from a real answer.
QString GetShellFolder(const QString& name)
{
    const QString key = name.trimmed().toLower();
    auto loc = [](QStandardPaths::StandardLocation l) {
        return QStandardPaths::writableLocation(l);
    };
    QString path;
    if (key == QLatin1String("appdata") || key == QLatin1String("local appdata"))
        path = loc(QStandardPaths::GenericDataLocation);
    else if (key == QLatin1String("desktop"))
        path = loc(QStandardPaths::DesktopLocation);
    else if (key == QLatin1String("personal"))
        path = loc(QStandardPaths::DocumentsLocation);
    else if (key == QLatin1String("my pictures"))
        path = loc(QStandardPaths::PicturesLocation);
    else if (key == QLatin1String("my music"))
        path = loc(QStandardPaths::MusicLocation);
    else if (key == QLatin1String("my video"))
        path = loc(QStandardPaths::MoviesLocation);
    else if (key == QLatin1String("fonts"))
        path = loc(QStandardPaths::FontsLocation);
    else if (key == QLatin1String("cache"))
        path = loc(QStandardPaths::GenericCacheLocation);
    else if (key == QLatin1String("programs") || key == QLatin1String("start menu"))
        path = loc(QStandardPaths::ApplicationsLocation);
    else if (key == QLatin1String("startup"))
        path = loc(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
    else if (key == QLatin1String("templates"))
        path = loc(QStandardPaths::TemplatesLocation);
    else if (key == QLatin1String("downloads"))
        path = loc(QStandardPaths::DownloadLocation);
    return path.isEmpty() ? QStringLiteral("/") : AddTrailingBackslash(path);
}

// Returns the kind as a suffix for display, or an empty text for mounts that should not be
// offered. The order of the tests decides: the root is fixed whatever its file system, a network
// mount counts even under a system folder, and system folders drop out before the memory test. So
// tmpfs on "/run/user/1000" gives nothing, but on "/tmp" gives " - RAM Disk".
QString DriveKindOfMount(const QString& mountPoint, const QByteArray& fs, const QByteArray& device)
{
    static const QSet<QByteArray> network = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs",
                                             "sshfs", "9p", "fuse.rclone", "davfs", "fuse.davfs2"};
    static const QSet<QByteArray> optical = {"iso9660", "udf"};
    static const QSet<QByteArray> memory = {"tmpfs", "ramfs"};
    // With the closing slash the prefix tests below compare whole folder names: "/boot" becomes
    // "/boot/" and matches, while "/bootleg/" does not.
    const QString path = AddTrailingBackslash(mountPoint);
    if (path == QLatin1String("/"))
        return QStringLiteral(" - Fixed Drive");
    if (network.contains(fs))
        return QStringLiteral(" - Network Drive");
    if (optical.contains(fs))
        return QStringLiteral(" - CD-ROM Drive");
    // System places, whatever their file system (removable media under /run/media stay).
    const bool media = path.startsWith(QLatin1String("/media/")) || path.startsWith(QLatin1String("/run/media/"));
    for (const char* sys : {"/proc/", "/sys/", "/dev/", "/run/", "/snap/", "/boot/"})
        if (!media && path.startsWith(QLatin1String(sys)))
            return {};
    if (memory.contains(fs))
        return QStringLiteral(" - RAM Disk");
    // Pseudo and package file systems are no places for the user's files.
    if (!device.startsWith("/dev/") || fs == "squashfs")
        return {};
    // Reached for device-backed mounts under the media folders: "/run/media/user/STICK" on
    // "/dev/sdb1" with vfat ends here.
    if (media)
        return QStringLiteral(" - Floppy Drive");
    return QStringLiteral(" - Fixed Drive");
}

namespace {

// Mount point (with "/") and kind text of every mount that holds user files, in path order.
QList<QPair<QString, QString>> mountedDrives()
{
    // A mount point reported twice, as when one volume is mounted over another, is kept once with
    // the first kind that was not empty.
    QList<QPair<QString, QString>> drives;
    QSet<QString> seen;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        if (!s.isValid() || !s.isReady())
            continue;
        const QString kind = DriveKindOfMount(s.rootPath(), s.fileSystemType(), s.device());
        const QString root = AddTrailingBackslash(s.rootPath());
        if (kind.isEmpty() || seen.contains(root))
            continue;
        seen.insert(root);
        drives.append({root, kind});
    }
    // The list is never empty: the root is added when the system did not report it as valid and
    // ready. Sorting then puts it first, since every other path begins with "/" too.
    if (!seen.contains(QStringLiteral("/")))
        drives.append({QStringLiteral("/"), QStringLiteral(" - Fixed Drive")});
    std::sort(drives.begin(), drives.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return drives;
}

} // namespace

void ListDrives(QStringList& list)
{
    for (const auto& d : mountedDrives())
        list.append(d.first);
}

// Appends to the caller's list without clearing it. The kind already starts with " - ", so plain
// joining gives "/home/ - Fixed Drive".
void ListDrivesWithTypes(QStringList& list)
{
    for (const auto& d : mountedDrives())
        list.append(d.first + d.second);
}

// Returns the leading part of a path that names its drive, with a closing slash: "C:/x.jpg" gives
// "C:/", "/media/user/STICK/a.jpg" gives "/media/user/STICK/", and "/mnt/disk/a.jpg" gives
// "/mnt/disk/". Other paths give an empty text. Nothing is looked up on disk, so it also works for
// drives that are not mounted now.
QString DrivePartOf(const QString& path)
{
    if (path.size() >= 3 && path[0].isLetter() && path[1] == QLatin1Char(':') && path[2] == QLatin1Char('/'))
        return path.left(3);
    const QStringList parts = path.split(QLatin1Char('/'));
    // The count includes the empty part before the first slash, so 4 keeps "", "media", the user
    // and the volume. A short path such as "/media/disk/a.jpg" has just 4 parts and keeps 3,
    // giving "/media/disk/".
    int keep = 0;
    if (parts.size() > 3 && parts[1] == QLatin1String("media"))
        keep = parts.size() > 4 ? 4 : 3;
    else if (parts.size() > 4 && parts[1] == QLatin1String("run") && parts[2] == QLatin1String("media"))
        keep = 5;
    else if (parts.size() > 3 && parts[1] == QLatin1String("mnt"))
        keep = 3;
    if (!keep)
        return {};
    return parts.mid(0, keep).join(QLatin1Char('/')) + QLatin1Char('/');
}

// Looks for a file whose drive now has another mount point, by putting each root in place of the
// drive part. "/media/user/OLD/p/a.jpg" with the root "/media/user/NEW/" is tried as
// "/media/user/NEW/p/a.jpg". The first hit in the order of roots wins; the old path itself does
// not count as a hit, and a path without a drive part is not searched.
QString FindOnDrives(const QString& path, const QStringList& roots, const std::function<void(const QString&)>& report)
{
    const QString part = DrivePartOf(path);
    if (part.isEmpty())
        return {};
    for (const QString& root : roots) {
        if (report)
            report(QStringLiteral("Checking [") + root + QStringLiteral("]..."));
        const QString candidate = AddTrailingBackslash(root) + path.mid(part.size());
        if (candidate != path && PathIsFile(candidate)) {
            if (report)
                report(QStringLiteral("Found On [") + root + QStringLiteral("]..."));
            return candidate;
        }
    }
    return {};
}

// ---- Paths and names ----------------------------------------------------------------------

QString UrlEncode(const QString& text, bool spaceAsPlus)
{
    // Only ASCII letters and digits stay as they are; even "-", "." and "/" are encoded. This
    // suits one value inside a URL, not a whole URL: "a/é" becomes "a%2F%C3%A9".
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QString r;
    r.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        // Where char is signed, bytes from 0x80 up are negative and would index outside the hex
        // table, hence the unsigned copy.
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) {
            r.append(QLatin1Char(char(b)));
        } else if (b == ' ') {
            r.append(spaceAsPlus ? QStringLiteral("+") : QStringLiteral("%20"));
        } else {
            r.append(QLatin1Char('%'));
            r.append(QLatin1Char(hex[b >> 4]));
            r.append(QLatin1Char(hex[b & 15]));
        }
    }
    return r;
}

// Takes a 1-based start, and anything below 1 counts as 1. CopyTrim(" abc def", 2, 4) takes "abc "
// and returns "abc". A start past the end gives an empty text.
QString CopyTrim(const QString& text, int start, int count)
{
    if (count <= 0)
        return QString();
    return text.mid(qMax(start, 1) - 1, count).trimmed();
}

// ---- Enumeration --------------------------------------------------------------------------

namespace {

// One visible entry of a folder, read with readdir so that every name, UTF-8 or not, comes
// back exactly (PathFromNative). Hidden entries (".name") and anything that is neither a
// folder nor a regular file (after following a link; a dangling link is neither) are left out.
struct DirEntry {
    QString path;
    bool isDir = false;
    // Independent of isDir: a link to a folder has both set, and the recursive walks use that to
    // list it without entering it.
    bool isLink = false;
};

// The folder must end in "/", because the entry's name is simply appended to it. Entries come in
// the order readdir gives them, unsorted, and a folder that cannot be opened just yields none. The
// callback runs while the folder is open, so a recursive walk holds one descriptor per level.
template <typename Fn>
void forEachEntry(const QString& folder, Fn&& fn)
{
    DIR* d = ::opendir(NativePath(folder).constData());
    if (!d)
        return;
    const int dfd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        DirEntry entry;
        unsigned char type = e->d_type;
        entry.isLink = type == DT_LNK;
        // The type from readdir saves a stat call for ordinary entries. Some file systems report
        // DT_UNKNOWN, and a link needs its target's type, so both are asked for here; flag 0 makes
        // fstatat follow the link.
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat st {};
            if (::fstatat(dfd, e->d_name, &st, 0) != 0)
                continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            // For an entry of unknown type the call above saw only the target, so a second look
            // without following tells whether the entry is itself a link.
            if (!entry.isLink) {
                struct stat lst {};
                entry.isLink = ::fstatat(dfd, e->d_name, &lst, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(lst.st_mode);
            }
        }
        if (type != DT_DIR && type != DT_REG)
            continue;
        entry.isDir = type == DT_DIR;
        entry.path = folder + PathFromNative(QByteArray(e->d_name));
        fn(entry);
    }
    ::closedir(d);
}

// Depth first, with a folder listed before its own sub-folders. Linked folders are listed but not
// entered; a link pointing back to a parent would otherwise make the walk go round in circles.
void listSubFolders(const QString& folder, QStringList& list, bool recurse)
{
    forEachEntry(folder, [&](const DirEntry& e) {
        if (!e.isDir)
            return;
        const QString path = AddTrailingBackslash(e.path);
        list.append(path);
        if (recurse && !e.isLink)
            listSubFolders(path, list, true);
    });
}

void findFiles(const QString& folder, QStringList& list, const TExtensionSet& exts, bool recurse)
{
    // The extension test sees the bare name without outer blanks, so "a.jpg " is judged as
    // "a.jpg", while the list receives the exact path that opens the file.
    forEachEntry(folder, [&](const DirEntry& e) {
        if (e.isDir) {
            if (recurse && !e.isLink)
                findFiles(AddTrailingBackslash(e.path), list, exts, true);
        } else if (exts.ContainsFile(e.path.mid(folder.size()).trimmed())) {
            list.append(e.path);
        }
    });
}

} // namespace

// Results are appended, each with a closing slash. An empty or unreadable folder also returns
// true, so the list is the only sign of what was found.
bool ListSubFolders(const QString& folder, QStringList& list, const QString& /*filter*/, bool recurse)
{
    if (!folder.isEmpty())
        listSubFolders(AddTrailingBackslash(folder), list, recurse);
    return true;
}

bool FindFiles(const QString& folder, QStringList& list, const QString& extList, bool recurse)
{
    // The extension list is parsed once here and the set is passed down through all levels of the
    // walk.
    if (!folder.isEmpty())
        findFiles(AddTrailingBackslash(folder), list, TExtensionSet(extList), recurse);
    return true;
}

// ---- Files --------------------------------------------------------------------------------

qint64 FileSizeOf(const QString& path)
{
    // -1 stands for missing or not a regular file, which keeps 0 for a file that is really empty.
    const TPathInfo fi = PathInfo(path);
    return fi.isFile ? fi.size : -1;
}

namespace {

// A read-only descriptor of a regular file that closes itself. Anything else (a folder, a
// pipe, a device) is refused without blocking, so a stray FIFO or /dev/zero never hangs a hash.
struct Fd {
    int fd = -1;
    explicit Fd(const QString& path)
    {
        // Without O_NONBLOCK, opening a FIFO for reading would wait for a writer. The flag is
        // taken off again once the descriptor is known to be a regular file.
        fd = ::open(NativePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return;
        struct stat st {};
        // The check is made on the open descriptor, not on the path, so it describes the very file
        // that will be read even if the name is replaced meanwhile.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            // The destructor still runs after this return; -1 stops it from closing the same
            // number twice, by which time another thread may have been given it.
            fd = -1;
            return;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    ~Fd() { if (fd >= 0) ::close(fd); }
    // Two copies would both close the one descriptor.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    bool ok() const { return fd >= 0; }
};

// Reads up to size bytes; fewer only at the end of the file; -1 on a read error.
qint64 readFull(int fd, char* buf, qint64 size)
{
    // A single read may return less than was asked for without being at the end. Looping until the
    // buffer is full lets callers take a short count as the end of the file; an error discards the
    // count of what was already read.
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buf + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

using Consumer = std::function<void(const char*, qint64)>;

// Feeds the whole file to every consumer. Large files are read on this thread while each
// consumer runs on its own thread over a ring of blocks, so reading and the digests overlap.
bool feedFile(const QString& path, std::vector<Consumer>& consumers)
{
    Fd file(path);
    if (!file.ok())
        return false;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        return false;
    ::posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    // Blocks are 1 MiB. Up to 4 MiB (4194304 bytes) the calling thread does everything, which
    // avoids starting threads for little data.
    constexpr qint64 kBlock = 1 << 20;
    constexpr qint64 kSmall = 4 * kBlock;
    if (st.st_size <= kSmall) {
        std::unique_ptr<char[]> buf(new char[kBlock]);
        for (;;) {
            const qint64 n = readFull(file.fd, buf.get(), kBlock);
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            for (auto& c : consumers)
                c(buf.get(), n);
            // A short block can only be the last: 2.5 MiB ends after the third read. A size that
            // is a multiple of the block takes one more read, which returns 0.
            if (n < kBlock)
                return true;
        }
    }

    // Block number blk lives in slot blk % 8, so block 8 reuses the buffer of block 0. That bounds
    // the memory at 8 MiB for a file of any size.
    constexpr int kSlots = 8;
    std::vector<std::unique_ptr<char[]>> bufs(kSlots);
    for (auto& b : bufs)
        b.reset(new char[kBlock]);
    qint64 lens[kSlots] = {};
    // How many consumers still have to finish the block in each slot; the reader may refill a slot
    // only at 0. This array, published and done are guarded by m.
    int pending[kSlots] = {};
    int published = 0;
    bool done = false;
    std::mutex m;
    std::condition_variable cv;

    std::vector<std::thread> workers;
    workers.reserve(consumers.size());
    for (auto& consumer : consumers) {
        // Each worker counts its blocks from 0 by itself, so its consumer receives the file in
        // order, as a digest requires. The consumer's address is copied into the lambda because
        // the loop variable is gone once the next round begins.
        workers.emplace_back([&, c = &consumer] {
            for (int blk = 0;; ++blk) {
                const int slot = blk % kSlots;
                {
                    std::unique_lock lock(m);
                    cv.wait(lock, [&] { return published > blk || done; });
                    // Leaving depends on the block count, not on done alone: with 5 blocks
                    // published, a worker waiting for block 3 still handles 3 and 4 and returns at
                    // 5. Otherwise the tail of the file would be lost.
                    if (published <= blk)
                        return;
                }
                (*c)(bufs[size_t(slot)].get(), lens[slot]);
                // The consumer ran without the lock, since a slot with pending above 0 is not
                // rewritten. The lock is needed only for the count, and the last consumer to
                // finish wakes the reader.
                std::lock_guard lock(m);
                if (--pending[slot] == 0)
                    cv.notify_all();
            }
        });
    }

    bool ok = true;
    const int nConsumers = int(consumers.size());
    for (int blk = 0;; ++blk) {
        const int slot = blk % kSlots;
        {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return pending[slot] == 0; });
        }
        // Reading happens outside the lock so the workers can go on meanwhile. No worker touches
        // this slot, because the block is not published yet.
        const qint64 n = readFull(file.fd, bufs[size_t(slot)].get(), kBlock);
        std::lock_guard lock(m);
        if (n <= 0) {
            // 0 is the normal end and -1 a read error. After an error the consumers have already
            // taken part of the file, so the caller must drop their results, as ComputeFileDigests
            // does.
            ok = n == 0;
            done = true;
            cv.notify_all();
            break;
        }
        // Length and count are set before the block is published, all under one lock, so a worker
        // that sees the new block also sees both values.
        lens[slot] = n;
        pending[slot] = nConsumers;
        ++published;
        cv.notify_all();
    }
    // The threads use the locals of this function by reference, so it must not return before all
    // have ended.
    for (auto& w : workers)
        w.join();
    return ok;
}

} // namespace

// An existing path that cannot be opened for reading as a regular file counts as locked; missing
// permission gives the same answer, and so does a pipe or a device. Missing paths and folders are
// not locked. No lock is taken or tested.
bool IsFileLocked(const QString& path)
{
    const TPathInfo fi = PathInfo(path);
    if (!fi.exists || fi.isDir)
        return false;
    return !Fd(path).ok();
}

// Pads to eight digits and writes them in upper case: 0x1A2B becomes "#00001A2B".
QString CRC32Text(quint32 crc)
{
    return QStringLiteral("#%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper();
}

// Computes all wanted digests in one pass over the file. Fields that were not asked for keep their
// defaults, and no value at all means that the file could not be opened or read to its end.
std::optional<FileDigests> ComputeFileDigests(const QString& path, bool wantMd5, bool wantSha1, bool wantCrc32)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    uLong crc = crc32_z(0L, Z_NULL, 0);
    // For a large file the consumers run on different threads. Each one touches only its own
    // digest, so they need no lock, and feedFile joins the threads before the results are read
    // below.
    std::vector<Consumer> consumers;
    if (wantMd5)
        consumers.emplace_back([&](const char* p, qint64 n) { md5.addData(QByteArrayView(p, n)); });
    if (wantSha1)
        consumers.emplace_back([&](const char* p, qint64 n) { sha1.addData(QByteArrayView(p, n)); });
    if (wantCrc32)
        consumers.emplace_back([&](const char* p, qint64 n) {
            crc = crc32_z(crc, reinterpret_cast<const Bytef*>(p), size_t(n));
        });
    if (consumers.empty()) {
        // Nothing to compute, but the answer still says whether the file is readable.
        if (!Fd(path).ok())
            return std::nullopt;
        return FileDigests{};
    }
    if (!feedFile(path, consumers))
        return std::nullopt;
    FileDigests d;
    if (wantMd5)
        d.md5 = QString::fromLatin1(md5.result().toHex());
    if (wantSha1)
        d.sha1 = QString::fromLatin1(sha1.result().toHex());
    if (wantCrc32) {
        d.crc32Value = quint32(crc);
        d.crc32 = CRC32Text(d.crc32Value);
    }
    return d;
}

// The CRC of an empty file is 0, so failure is told by the missing value and not by a number.
std::optional<quint32> FileCRC32(const QString& path)
{
    const auto d = ComputeFileDigests(path, false, false, true);
    if (!d)
        return std::nullopt;
    return d->crc32Value;
}

// An empty text means that the file was not readable; an empty file still has a full digest.
QString FileMD5(const QString& path)
{
    const auto d = ComputeFileDigests(path, true, false, false);
    return d ? d->md5 : QString();
}

QString FileSHA1(const QString& path)
{
    const auto d = ComputeFileDigests(path, false, true, false);
    return d ? d->sha1 : QString();
}

// A missing file gives the present time here, whereas FileCreationDate gives an invalid date for
// it. Callers that must notice a missing file have to test for it themselves.
QDateTime FileModifiedDate(const QString& path)
{
    const TPathInfo fi = PathInfo(path);
    if (!fi.exists)
        return QDateTime::currentDateTime();
    return fi.modified;
}

QDateTime FileCreationDate(const QString& path)
{
    const TPathInfo fi = PathInfo(path);
    if (!fi.exists)
        return QDateTime();
    return fi.created;
}

// ---- Deleting -----------------------------------------------------------------------------

namespace {

// lstat on the first path because trashing moves a link itself, not its target; stat on the second
// because the data folder may be reached through a link. Equal devices are what lets rename move
// the file without copying.
bool sameDevice(const QByteArray& a, const QByteArray& b)
{
    struct stat sa {}, sb {};
    return ::lstat(a.constData(), &sa) == 0 && ::stat(b.constData(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

// A trash folder is usable when it is a real folder (not a link) with files/ and info/ in it.
bool prepareTrash(const QString& trash)
{
    if (PathInfo(trash, false).isLink)
        return false;
    // The trash folder comes first because mkdir creates one level only. New folders get mode
    // 0700, open to their owner alone.
    for (const QString& sub : {trash, trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
        const QByteArray p = NativePath(sub);
        struct stat st {};
        if (::lstat(p.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return false;
            continue;
        }
        if (::mkdir(p.constData(), 0700) != 0)
            return false;
    }
    return true;
}

// The trash folder for a path, following the freedesktop trash rules; empty when none.
QString trashFor(const QString& absPath, QString* topDir)
{
    // A relative XDG_DATA_HOME is ignored, as if it were not set.
    QString dataHome = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    // The folder has to exist before its device can be compared.
    QDir().mkpath(dataHome);
    const QString home = dataHome + QStringLiteral("/Trash");
    // An empty topDir tells trashInfoPath to record the absolute path, as the home trash requires.
    if (sameDevice(NativePath(absPath), NativePath(dataHome))) {
        topDir->clear();
        return prepareTrash(home) ? home : QString();
    }
    // The mount is looked up for the parent folder, since the path itself may be a link that leads
    // to another volume.
    const QString top = QStorageInfo(QFileInfo(absPath).absolutePath()).rootPath();
    if (top.isEmpty())
        return {};
    *topDir = top;
    const QString uid = QString::number(::getuid());
    const QString shared = top + QStringLiteral("/.Trash");
    struct stat st {};
    // The shared folder counts only if it is a real directory with the sticky bit, which keeps
    // users from removing each other's entries. For user 1000 on "/mnt/disk" this tries
    // "/mnt/disk/.Trash/1000", then "/mnt/disk/.Trash-1000".
    if (::lstat(NativePath(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QString mine = shared + QLatin1Char('/') + uid;
        if (prepareTrash(mine))
            return mine;
    }
    const QString own = top + QStringLiteral("/.Trash-") + uid;
    return prepareTrash(own) ? own : QString();
}

QString trashInfoPath(const QString& absPath, const QString& topDir)
{
    QString stored = absPath;
    // On another volume the record is relative to its top, so it stays right when the volume is
    // mounted elsewhere: "/mnt/disk/p/a b.jpg" under "/mnt/disk" is stored as "p/a%20b.jpg".
    if (!topDir.isEmpty() && topDir != QLatin1String("/")) {
        const QString prefix = topDir.endsWith(QLatin1Char('/')) ? topDir : topDir + QLatin1Char('/');
        if (stored.startsWith(prefix))
            stored = stored.mid(prefix.size());
    }
    // The record holds the name's exact bytes, percent-encoded, whatever their encoding.
    return QString::fromLatin1(NativePath(stored).toPercentEncoding("/"));
}

} // namespace

// Writes the record in info/ first, which reserves the name, and then renames the file into
// files/. Nothing is copied, so a failure leaves the file where it was. Both output pointers may
// be null; trashedPath is set only on success.
bool MoveToTrash(const QString& path, QString* trashedPath, QString* error)
{
    auto fail = [error](const QString& m) {
        if (error)
            *error = m;
        return false;
    };
    const QFileInfo fi(path);  // names only: the disk is asked through PathInfo
    if (!PathInfo(path, false).exists)
        return fail(QStringLiteral("No such file: %1").arg(path));
    // cleanPath works on the text alone and resolves no links, so a link stays the thing that is
    // trashed.
    const QString abs = QDir::cleanPath(fi.absoluteFilePath());
    QString topDir;
    const QString trash = trashFor(abs, &topDir);
    if (trash.isEmpty())
        return fail(QStringLiteral("No trash folder is available for %1").arg(path));
    if (abs == trash || abs.startsWith(trash + QLatin1Char('/')))
        return fail(QStringLiteral("%1 is inside the trash").arg(path));

    const QString base = fi.fileName();
    const QString info = QStringLiteral("[Trash Info]\nPath=%1\nDeletionDate=%2\n")
                             .arg(trashInfoPath(abs, topDir),
                                  QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")));
    const QByteArray infoBytes = info.toUtf8();
    // The second try for "a.jpg" is "a (2).jpg". A name whose only dot comes first, such as
    // ".profile", gets the number at its end.
    for (int n = 1; n < 10000; ++n) {
        QString name = base;
        if (n > 1) {
            const int dot = base.lastIndexOf(QLatin1Char('.'));
            name = dot > 0 ? base.left(dot) + QStringLiteral(" (%1)").arg(n) + base.mid(dot)
                           : base + QStringLiteral(" (%1)").arg(n);
        }
        const QString infoFile = trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
        const QString target = trash + QStringLiteral("/files/") + name;
        const QByteArray infoName = NativePath(infoFile);
        // O_EXCL makes creating the record and claiming the name one step, so two programs
        // trashing "a.jpg" at once cannot both get it.
        const int fd = ::open(infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(QStringLiteral("Cannot write to the trash: %1").arg(QString::fromLocal8Bit(strerror(errno))));
        }
        const bool written = ::write(fd, infoBytes.constData(), size_t(infoBytes.size())) == infoBytes.size();
        ::close(fd);
        struct stat st {};
        // files/ can hold an entry that has no record. rename would replace it, so the claimed
        // record is removed and the next number is tried.
        if (!written || ::lstat(NativePath(target).constData(), &st) == 0) {
            ::unlink(infoName.constData());
            if (!written)
                return fail(QStringLiteral("Cannot write to the trash"));
            continue;
        }
        if (::rename(NativePath(abs).constData(), NativePath(target).constData()) != 0) {
            // The reason is saved before unlink, which may change errno. The record is removed so
            // that the trash does not list a file it lacks.
            const QString why = QString::fromLocal8Bit(strerror(errno));
            ::unlink(infoName.constData());
            return fail(QStringLiteral("Cannot move %1 to the trash: %2").arg(path, why));
        }
        if (trashedPath)
            *trashedPath = target;
        return true;
    }
    return fail(QStringLiteral("Too many files of that name in the trash"));
}


// When the trash refuses, the answer is NoTrash and the file stays; it is not deleted for good
// instead. The caller can then ask the user and call again with toRecycleBin false.
DeleteResult ShellDeleteFile(const QString& path, bool toRecycleBin, bool /*confirm*/)
{
    const QFileInfo fi(path);  // names only: the disk is asked through PathInfo
    const TPathInfo info = PathInfo(path, false);
    if (path.isEmpty() || !info.exists)
        return {DeleteStatus::NotFound, QStringLiteral("No such file: %1").arg(path)};
    // The path is cleaned before the comparison, so a spelling with ".." or doubled slashes that
    // means the root or the home folder is refused as well.
    const QString clean = QDir::cleanPath(fi.absoluteFilePath());
    if (clean == QLatin1String("/") || clean == QDir::cleanPath(QDir::homePath()))
        return {DeleteStatus::Refused, QStringLiteral("Refusing to delete %1").arg(path)};
    if (toRecycleBin) {
        QString why;
        if (MoveToTrash(path, nullptr, &why))
            return {DeleteStatus::Deleted, QString()};
        return {DeleteStatus::NoTrash, why};
    }
    const QByteArray native = NativePath(path);
    if (info.isDir) {
        // rmdir takes empty folders only, so this function never removes a tree. Systems report a
        // filled folder with either of the two codes tested below.
        if (::rmdir(native.constData()) == 0)
            return {DeleteStatus::Deleted, QString()};
        if (errno == ENOTEMPTY || errno == EEXIST)
            return {DeleteStatus::Refused, QStringLiteral("Folder is not empty: %1").arg(path)};
        return {DeleteStatus::Failed, QStringLiteral("Could not remove folder %1").arg(path)};
    }
    if (::unlink(native.constData()) == 0)
        return {DeleteStatus::Deleted, QString()};
    return {DeleteStatus::Failed, QString::fromLocal8Bit(std::strerror(errno))};
}

namespace {

// Removes a tree without following links: a link is removed itself.
bool removeTree(const QString& dir)
{
    bool ok = true;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        // The call stands before "&& ok" so that it runs even after an earlier failure; the other
        // way round, one stubborn file would leave all later ones in place.
        if (fi.isDir() && !fi.isSymLink())
            ok = removeTree(fi.filePath()) && ok;
        else
            ok = QFile::remove(fi.filePath()) && ok;
    }
    return QDir().rmdir(dir) && ok;
}

// The first argument must be canonical already; the root is resolved here. The added slash keeps
// "/tmp/app-12" from passing as inside "/tmp/app-1" and also excludes the root itself. A root that
// does not exist contains nothing.
bool strictlyInside(const QString& canonicalPath, const QString& root)
{
    if (root.isEmpty())
        return false;
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonicalRoot == QLatin1String("/"))
        return false;
    return canonicalPath.startsWith(canonicalRoot + QLatin1Char('/'));
}

} // namespace

// Removes a whole tree, but only one strictly inside the run's temporary folder or the cache
// folder. Anything else returns false with nothing removed; false can also mean that some entries
// could not be deleted.
bool DeleteFolder(const QString& folder)
{
    if (folder.trimmed().isEmpty())
        return false;
    const QString clean = QDir::cleanPath(folder);
    const QFileInfo fi(clean);
    if (fi.isSymLink() || !fi.isDir())
        return false;
    // Links among the parent folders are resolved before the place is judged, and the same
    // resolved path is then removed, so the check and the deletion speak of one folder.
    const QString canonical = fi.canonicalFilePath();
    if (canonical.isEmpty() || canonical == QLatin1String("/")
        || canonical == QFileInfo(QDir::homePath()).canonicalFilePath())
        return false;
    if (!strictlyInside(canonical, GetTempFolder()) && !strictlyInside(canonical, GetCacheFolder()))
        return false;
    return removeTree(canonical);
}

// ---- ZIP archives -------------------------------------------------------------------------

namespace {

// Entry name of a file relative to base, or its bare name when that would climb out.
QString relativeEntryName(const QString& base, const QString& absPath)
{
    const QString name = QFileInfo(absPath).fileName();
    if (base.isEmpty())
        return name;
    // With the base "/home/user/pics", "/home/user/pics/b/a.jpg" becomes "b/a.jpg";
    // "/home/user/x.jpg" would be "../x.jpg" and is stored as "x.jpg".
    const QString rel = QDir::cleanPath(QDir(base).relativeFilePath(absPath));
    if (rel.isEmpty() || rel == QLatin1String(".") || QDir::isAbsolutePath(rel)
        || rel == QLatin1String("..") || rel.startsWith(QLatin1String("../")))
        return name;
    return rel;
}

// The archive library writes through this into the atomic file, so a short write or a full
// disk is caught there and named.
la_ssize_t writeToAtomicFile(struct archive* a, void* clientData, const void* buffer, size_t length)
{
    auto* out = static_cast<TAtomicFile*>(clientData);
    if (out->write(static_cast<const char*>(buffer), qint64(length)) != qint64(length)) {
        // The message is copied into the archive's own error state, and -1 makes the library give
        // up its current call.
        archive_set_error(a, EIO, "%s", out->Result().message.toUtf8().constData());
        return -1;
    }
    return la_ssize_t(length);
}

// An entry name that extracts safely everywhere: "\" (a separator to Windows extractors) and
// control characters become "_", and no part is empty, "." or "..", so the name cannot climb.
QString safeEntryName(const QString& name)
{
    // "a\b//../c.txt" splits into "a\b", ".." and "c.txt" and comes out as "a_b/__/c.txt". A name
    // with no parts left becomes "_".
    QStringList parts;
    for (QString part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        for (QChar& c : part)
            if (c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
                c = QLatin1Char('_');
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            part.replace(QLatin1Char('.'), QLatin1Char('_'));
        parts.append(part);
    }
    return parts.isEmpty() ? QStringLiteral("_") : parts.join(QLatin1Char('/'));
}

// The entry name made unique among those taken (ignoring letter case, as Windows extractors
// do): "name.ext", then "name (2).ext", "name (3).ext", ...
QString uniqueEntryName(const QString& name, QSet<QString>& taken)
{
    QString candidate = name;
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The number goes before the extension only when the dot lies inside the last part and does
    // not start it: "b/a.jpg" gives "b/a (2).jpg", but "b/.profile" gives "b/.profile (2)".
    const qsizetype split = dot > slash + 1 ? dot : name.size();
    for (int n = 2; taken.contains(candidate.toCaseFolded()); ++n)
        candidate = name.left(split) + QStringLiteral(" (%1)").arg(n) + name.mid(split);
    // The numbered name is reserved too, so a later file really called "a (2).jpg" becomes "a (2)
    // (2).jpg".
    taken.insert(candidate.toCaseFolded());
    return candidate;
}

// Files that are missing, unreadable, listed twice or the archive itself are passed over without
// an error; added tells how many were stored, and an archive with none still counts as ok. Any
// failure to write discards the new archive as a whole.
ZipResult writeZip(const QString& archive, const QString& baseFolder, const QStringList& files,
                   const std::function<bool(int)>& progress = {}, bool trashOld = false)
{
    ZipResult result;
    TAtomicFile out(archive, trashOld ? OldFilePolicy::Trash : OldFilePolicy::Replace);
    if (!out.Open()) {
        result.message = out.Result().message;
        return result;
    }
    // The reason of a failed write to the file when there was one, else the library's.
    const auto failure = [&out](struct archive* a) {
        return !out.Result().message.isEmpty() ? out.Result().message
                                               : QString::fromLocal8Bit(archive_error_string(a));
    };
    const QString archiveAbs = QFileInfo(archive).absoluteFilePath();
    struct ArchiveDeleter {
        void operator()(struct archive* a) const { archive_write_free(a); }
    };
    // Declared after out and therefore freed before it: freeing an archive that is still open may
    // call the write callback, which uses out.
    std::unique_ptr<struct archive, ArchiveDeleter> a(archive_write_new());
    archive_write_set_format_zip(a.get());
    archive_write_set_option(a.get(), "zip", "hdrcharset", "UTF-8");
    archive_write_set_bytes_in_last_block(a.get(), 1);  // no padding after the last entry
    if (archive_write_open2(a.get(), &out, nullptr, writeToAtomicFile, nullptr, nullptr) != ARCHIVE_OK) {
        result.message = failure(a.get());
        out.Discard();
        return result;
    }

    constexpr qint64 kBlock = 1 << 20;
    std::unique_ptr<char[]> buf(new char[kBlock]);
    const QString base = baseFolder.isEmpty() ? QString() : QDir(baseFolder).absolutePath();
    QSet<QString> storedFiles;  // each file once, however often or under whatever path it is listed
    QSet<QString> takenNames;
    int handled = 0;
    for (const QString& file : files) {
        // progress receives the number of list entries handled before this one, starting at 0 and
        // counting skipped ones too.
        if (progress && !progress(handled++)) {
            out.Discard();
            result.message = QStringLiteral("Stopped.");
            return result;
        }
        // With a base folder, relative names are taken from it; without one, from the current
        // directory. Absolute names are unaffected.
        const QFileInfo fi(base.isEmpty() ? QFileInfo(file) : QFileInfo(QDir(base), file));
        const QString abs = fi.absoluteFilePath();
        // The archive may lie in the folder being packed, and its earlier version must not end up
        // inside the new one.
        if (!fi.isFile() || abs == archiveAbs)
            continue;
        const QString identity = fi.canonicalFilePath().isEmpty() ? QDir::cleanPath(abs) : fi.canonicalFilePath();
        if (storedFiles.contains(identity))
            continue;
        // Opened before the identity and the entry name are claimed, so an unreadable file uses up
        // neither and leaves no header behind.
        Fd in(abs);
        if (!in.ok())
            continue;
        storedFiles.insert(identity);
        const QString entryName = uniqueEntryName(safeEntryName(relativeEntryName(base, QDir::cleanPath(abs))), takenNames);
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname_utf8(e, entryName.toUtf8().constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, fi.size());
        archive_entry_set_mtime(e, fi.lastModified().toSecsSinceEpoch(), 0);
        bool ok = archive_write_header(a.get(), e) == ARCHIVE_OK;
        archive_entry_free(e);
        // The header already states this size, so no more than that is copied, even when the file
        // grows during the work.
        qint64 remaining = fi.size();
        while (ok && remaining > 0) {
            const qint64 n = readFull(in.fd, buf.get(), std::min(kBlock, remaining));
            if (n <= 0)
                break;
            ok = archive_write_data(a.get(), buf.get(), size_t(n)) == n;
            remaining -= n;
        }
        if (!ok) {
            result.message = failure(a.get());
            out.Discard();
            return result;
        }
        ++result.added;
    }
    // Closing writes the ZIP directory through the callback, so it has to succeed before Commit;
    // without the directory the file is not a complete archive.
    if (archive_write_close(a.get()) != ARCHIVE_OK) {
        result.message = failure(a.get());
        out.Discard();
        return result;
    }
    const WriteResult committed = out.Commit();
    if (!committed) {
        result.message = committed.message;
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace

// Stores bare names: "x/a.jpg" and "y/a.jpg" become "a.jpg" and "a (2).jpg".
ZipResult ZipFiles(const QString& archive, const QStringList& files)
{
    return writeZip(archive, QString(), files);
}

ZipResult ZipFilesRelative(const QString& archive, const QString& baseFolder, const QStringList& files)
{
    // An empty base means bare names to writeZip, so "." is passed to keep the folder structure
    // below the current directory.
    return writeZip(archive, baseFolder.isEmpty() ? QStringLiteral(".") : baseFolder, files);
}

ZipResult ZipFilesWithProgress(const QString& archive, const QStringList& files,
                               const std::function<bool(int done)>& progress, bool trashOld)
{
    return writeZip(archive, QString(), files, progress, trashOld);
}

// Recognises "C:\x", "C:/x" and "\\server\share". "C:x" has no separator after the colon and is
// not absolute.
bool IsForeignAbsolutePath(const QString& p)
{
    if (p.size() >= 3 && p[0].isLetter() && p[1] == QLatin1Char(':') && (p[2] == QLatin1Char('\\') || p[2] == QLatin1Char('/')))
        return true;
    return p.startsWith(QLatin1String("\\\\"));
}

// Turns one line of a path list into a path; relative lines start from the list's own folder. An
// empty line gives an empty path, so it is not mistaken for that folder.
QString ListLineToPath(const QString& listFolder, const QString& line)
{
    if (line.isEmpty())
        return QString();
    if (line.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(line);
    if (IsForeignAbsolutePath(line)) {
        // Only the separators change: "D:\pics\a.jpg" becomes "D:/pics/a.jpg". It is not joined to
        // the list's folder, and DrivePartOf recognises this form, so FindOnDrives can look for
        // the file on other roots.
        QString p = line;
        p.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return p;
    }
    const QString base = AddTrailingBackslash(listFolder);
    if (line.contains(QLatin1Char('\\'))) {
        // A name may hold a backslash on Linux; otherwise it is a separator of a list
        // written on Windows.
        const QString literal = QDir::cleanPath(base + line);
        // Only an existing file proves that the backslash belongs to the name; otherwise
        // "sub\a.jpg" in "/lists" becomes "/lists/sub/a.jpg".
        if (QFileInfo::exists(literal))
            return literal;
        QString converted = line;
        converted.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return QDir::cleanPath(base + converted);
    }
    return QDir::cleanPath(base + line);
}
