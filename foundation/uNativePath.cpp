/*
 * Converts between QString names and raw system bytes, stats and opens files by those bytes, and
 * renders names for the screen. PathInfo and OpenFileForReading both send the path through
 * NativePath, so a name that is not valid UTF-8 still reaches its file. DisplayFileName works one
 * way: its text is for reading, not for finding the file again.
 */
#include "uNativePath.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "uTextUtils.h"

QByteArray NativePath(const QString& path) { return EncodeUtf8Lossless(path); }

QString PathFromNative(const QByteArray& bytes) { return DecodeUtf8Lossless(bytes); }

namespace {

QDateTime fromTimestamp(qint64 sec, qint64 nsec)
{
    return QDateTime::fromMSecsSinceEpoch(sec * 1000 + nsec / 1000000);
}

}  // namespace

TPathInfo PathInfo(const QString& path, bool followLinks)
{
    TPathInfo info;
    if (path.isEmpty())
        return info;
    const QByteArray p = NativePath(path);
    struct statx sx {};
    const unsigned mask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_INO | STATX_BTIME;
    // The name itself is examined first so that isLink is known even when links are followed; for
    // a link the second call overwrites sx with the target's data.
    if (::statx(AT_FDCWD, p.constData(), AT_SYMLINK_NOFOLLOW, mask, &sx) != 0)
        return info;
    info.isLink = S_ISLNK(sx.stx_mode);
    if (info.isLink && followLinks && ::statx(AT_FDCWD, p.constData(), 0, mask, &sx) != 0)
        return info;  // a dangling link: nothing there to follow
    info.exists = true;
    info.isFile = S_ISREG(sx.stx_mode);
    info.isDir = S_ISDIR(sx.stx_mode);
    info.size = info.isFile ? qint64(sx.stx_size) : 0;
    info.mode = sx.stx_mode & 07777;
    // Major number in the upper half, minor in the lower: 8:1 gives 0x800000001. This is not the
    // st_dev encoding.
    info.device = (quint64(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    info.inode = sx.stx_ino;
    info.modified = fromTimestamp(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    // stx_mask tells whether the file system supplied a birth time at all.
    info.created = (sx.stx_mask & STATX_BTIME) ? fromTimestamp(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec)
                                               : info.modified;
    return info;
}

bool OpenFileForReading(QFile& file, const QString& path, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("No file name"));
    // Without O_NONBLOCK, opening a pipe that has no writer would hang here. The flag is cleared
    // again once the file proves regular.
    const int fd = ::open(NativePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    // Testing the descriptor, not the path, ensures the checked file is the opened one.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(S_ISDIR(st.st_mode) ? QStringLiteral("Is a folder") : QStringLiteral("Not a regular file"));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    return true;
}

QString DisplayFileName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar ch : name) {
        const char16_t c = ch.unicode();
        if (c >= 0xDC80 && c <= 0xDCFF) {
            out += QStringLiteral("\\x") + QString::number(c - 0xDC00, 16).toUpper();
        } else if (c == u'\n' || c == 0x85 || c == 0x2028 || c == 0x2029) {
            out += QChar(0x23CE);  // ⏎
        } else if (c < 0x20) {
            out += QChar(0x2400 + c);  // the control pictures block: ␀ ␉ ␍ ...
        } else if (c == 0x7F) {
            out += QChar(0x2421);  // ␡
        } else if (c >= 0x80 && c < 0xA0) {
            out += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
        } else {
            out += ch;
        }
    }
    return out;
}
