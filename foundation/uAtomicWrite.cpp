/*
 * Builds the new content in a temporary file beside the target and renames it into place at the
 * end. Open creates that file, writeData fills it, and Commit syncs, closes, trashes the old file
 * if asked, and renames. Fail records the first error in m_result and sets m_failed, which stops
 * later writes and makes Commit give up. Commit's failure paths, Open and the destructor share
 * Discard, which closes the descriptor and unlinks the temporary file. WriteFileAtomic runs the
 * whole sequence for one byte array.
 */
#include "uAtomicWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "uFileUtils.h"
#include "uNativePath.h"
#include "uTextUtils.h"

namespace {

QMutex g_hookLock;
TWriteSyscall g_writeHook;

// The hook runs with g_hookLock held, and the mutex is not recursive, so a hook must not write an
// atomic file or replace itself.
ssize_t SysWrite(int fd, const void* data, size_t len)
{
    {
        QMutexLocker lock(&g_hookLock);
        if (g_writeHook)
            return g_writeHook(fd, data, len);
    }
    return ::write(fd, data, len);
}

mode_t CurrentUmask()
{
    // umask can only be read by setting it; the file-mode bits of new files use it once.
    static const mode_t mask = [] {
        // The umask belongs to the whole process; the static initialiser disturbs it just once,
        // and later umask changes are not seen here.
        const mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return mask;
}

}  // namespace

void SetAtomicWriteSyscallForTest(TWriteSyscall fn)
{
    QMutexLocker lock(&g_hookLock);
    g_writeHook = std::move(fn);
}

WriteResult WriteErrorFor(const QString& path, int errnoValue)
{
    WriteResult r;
    const QString& name = path;
    switch (errnoValue) {
    case ENOSPC:
    case EDQUOT:
        r.status = WriteStatus::DiskFull;
        r.message = QStringLiteral("Disk full: cannot write \"%1\"").arg(name);
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        r.status = WriteStatus::Denied;
        r.message = QStringLiteral("Cannot write \"%1\": %2").arg(name, QString::fromLocal8Bit(std::strerror(errnoValue)));
        break;
    default:
        r.status = WriteStatus::Failed;
        r.message = QStringLiteral("Cannot write \"%1\": %2").arg(name, QString::fromLocal8Bit(std::strerror(errnoValue)));
        break;
    }
    return r;
}

TAtomicFile::TAtomicFile(const QString& path, OldFilePolicy policy) : m_path(path), m_policy(policy) {}

TAtomicFile::~TAtomicFile() { Discard(); }

bool TAtomicFile::Open()
{
    // Dropping any earlier temporary file first lets one object be opened again.
    Discard();
    m_failed = false;
    m_result = WriteResult{};
    const QFileInfo target(m_path);
    if (target.fileName().isEmpty()) {
        Fail(QStringLiteral("Cannot write \"%1\": no file name").arg(m_path));
        return false;
    }
    struct stat st {};
    // With umask 022 a new file gets 0644. A link or device at the target also keeps this default,
    // since its own mode is not taken below.
    mode_t mode = 0666 & ~CurrentUmask();
    // The permissions of the file being replaced (not of what a link points to).
    if (::lstat(NativePath(m_path).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            Fail(QStringLiteral("Cannot write \"%1\": a folder has that name").arg(m_path));
            return false;
        }
        if (S_ISREG(st.st_mode))
            mode = st.st_mode & 07777;
    }
    const QString folder = target.absolutePath();
    for (int attempt = 0; attempt < 64; ++attempt) {
        // The same folder keeps the later rename within one file system. For "a.ini" the name
        // looks like ".a.ini.1x9k2.tmp".
        const QString candidate = folder + QLatin1Char('/') + QLatin1Char('.') + target.fileName() + QLatin1Char('.')
            + QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".tmp");
        // O_EXCL refuses a name that already exists, even as a link, and EEXIST leads to another
        // random name. Mode 0600 holds until fchmod sets the final one.
        const int fd = ::open(NativePath(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            m_fd = fd;
            m_temp = candidate;
            ::fchmod(fd, mode);
            // Unbuffered makes QIODevice hand each write straight to writeData, so a failure shows
            // at that write.
            setOpenMode(QIODevice::WriteOnly | QIODevice::Unbuffered);
            return true;
        }
        if (errno != EEXIST) {
            m_result = WriteErrorFor(m_path, errno);
            m_failed = true;
            return false;
        }
    }
    Fail(QStringLiteral("Cannot write \"%1\": no free temporary name").arg(m_path));
    return false;
}

void TAtomicFile::Fail(const QString& reason, int errnoValue)
{
    if (m_failed)
        return;  // the first reason is the one that counts
    m_failed = true;
    if (errnoValue != 0) {
        m_result = WriteErrorFor(m_path, errnoValue);
    } else {
        m_result.status = WriteStatus::Failed;
        m_result.message = reason;
    }
}

qint64 TAtomicFile::writeData(const char* data, qint64 len)
{
    if (m_fd < 0 || m_failed)
        return -1;
    qint64 done = 0;
    // A short write continues where it stopped: if 4 of 10 bytes are taken, the next call offers
    // the 6 from offset 4. EINTR repeats the same range.
    while (done < len) {
        const ssize_t n = SysWrite(m_fd, data + done, size_t(len - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(QString(), errno);
            return -1;
        }
        if (n == 0) {  // no progress: the file system takes no more
            Fail(QString(), ENOSPC);
            return -1;
        }
        done += n;
    }
    return done;
}

WriteResult TAtomicFile::Commit()
{
    if (m_fd < 0 && !m_failed)
        Fail(QStringLiteral("Cannot write \"%1\": the file was not opened").arg(m_path));
    // Syncing has to come before the rename, or after a crash the target name could stand for
    // content that never reached the disk.
    if (!m_failed && ::fsync(m_fd) != 0)
        Fail(QString(), errno);
    if (m_fd >= 0) {
        if (::close(m_fd) != 0 && !m_failed)
            Fail(QString(), errno);
        m_fd = -1;
    }
    if (m_failed) {
        const WriteResult r = m_result;
        Discard();
        m_result = r;
        return r;
    }
    const QByteArray target = NativePath(m_path);
    struct stat st {};
    if (m_policy == OldFilePolicy::Trash && ::lstat(target.constData(), &st) == 0) {
        QString why;
        if (!MoveToTrash(m_path, nullptr, &why)) {
            Fail(QStringLiteral("Cannot replace \"%1\": it could not be moved to the trash (%2)").arg(m_path, why));
            // Fail has set the general Failed status; this narrows it so callers can tell a
            // refusing trash from a write error.
            m_result.status = WriteStatus::TrashRefused;
            const WriteResult r = m_result;
            Discard();
            m_result = r;
            return r;
        }
    }
    if (::rename(NativePath(m_temp).constData(), target.constData()) != 0) {
        Fail(QString(), errno);
        const WriteResult r = m_result;
        Discard();
        m_result = r;
        return r;
    }
    // The temporary name no longer exists; clearing it keeps the destructor's Discard from
    // unlinking anything.
    m_temp.clear();
    setOpenMode(QIODevice::NotOpen);
    m_result = WriteResult{WriteStatus::Ok, QString()};
    return m_result;
}

void TAtomicFile::Discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(NativePath(m_temp).constData());
        m_temp.clear();
    }
    if (isOpen())
        setOpenMode(QIODevice::NotOpen);
}

WriteResult WriteFileAtomic(const QString& path, const QByteArray& bytes, OldFilePolicy policy)
{
    TAtomicFile f(path, policy);
    if (!f.Open())
        return f.Result();
    // When writeData has already failed, its reason stays and this text is ignored. Commit then
    // cleans up and returns the recorded result.
    if (f.write(bytes) != bytes.size())
        f.Fail(QStringLiteral("Cannot write \"%1\"").arg(path));
    return f.Commit();
}
