#include "uFileOperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "uAtomicWrite.h"
#include "uFileUtils.h"
#include "uNativePath.h"
#include "uMacros.h"
#include "uTextUtils.h"

QStringList FileOpResult::DoneSources() const
{
    QStringList out;
    for (const FileOpItem& i : Items)
        if (i.Status == FileOpStatus::Done)
            out << i.Source;
    return out;
}

namespace {

bool existsOrLink(const QString& path)
{
    return PathInfo(path, false).exists;
}

QString folderOf(const QString& path)
{
    return EnsureTrailingBackslash(QFileInfo(path).absolutePath());
}

// Renames without ever replacing an existing file. Across file systems it fails with EXDEV.
bool renameNoReplace(const QString& from, const QString& to, int* err)
{
    const QByteArray a = NativePath(from), b = NativePath(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EINVAL || errno == ENOSYS) {  // file system without RENAME_NOREPLACE
        if (existsOrLink(to)) {
            *err = EEXIST;
            return false;
        }
        if (::rename(a.constData(), b.constData()) == 0)
            return true;
    }
    *err = errno;
    return false;
}

void count(FileOpResult& r, FileOpItem item, const FileOpOptions& o)
{
    switch (item.Status) {
    case FileOpStatus::Done: ++r.Done; break;
    case FileOpStatus::SameFile:
    case FileOpStatus::Skipped: ++r.Skipped; break;
    default: ++r.Failed; break;
    }
    if (o.Finished)
        o.Finished(item);
    r.Items << std::move(item);
}

// True when a rename from `from` into the folder of `to` stays on one file system.
bool sameFileSystem(const QString& from, const QString& to)
{
    struct stat a {}, b {};
    return ::lstat(QFile::encodeName(from).constData(), &a) == 0
        && ::stat(QFile::encodeName(QFileInfo(to).absolutePath()).constData(), &b) == 0 && a.st_dev == b.st_dev;
}

// Copies src over an existing dst: the copy is written completely beside dst first (with
// src's permissions and modification time), then the old dst goes to the trash and the copy
// takes its name. When the trash refuses the old file, it stays and nothing is replaced.
WriteResult copyReplacing(const QString& src, const QString& dst)
{
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly))
        return {WriteStatus::Failed, in.errorString()};
    TAtomicFile out(dst, OldFilePolicy::Trash);
    if (!out.Open())
        return out.Result();
    while (!in.atEnd()) {
        const QByteArray buf = in.read(1 << 20);
        if (buf.isEmpty() && in.error() != QFileDevice::NoError) {
            out.Fail(in.errorString());
            break;
        }
        if (out.write(buf) != buf.size())
            break;  // the atomic file holds the reason
    }
    struct stat st {};
    if (::stat(QFile::encodeName(src).constData(), &st) == 0 && out.Handle() >= 0) {
        ::fchmod(out.Handle(), st.st_mode & 07777);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out.Handle(), times);
    }
    return out.Commit();
}

// Decides where a source goes in the target folder, by the conflict policy. Returns an empty
// target with the item's status set when the file is not to be transferred; `replace` is set
// when an existing target is to be replaced (that happens only once the new file is ready).
QString placeTarget(FileOpItem& item, const QString& folder, const QSet<QString>& produced, const FileOpOptions& o,
                    bool& replace)
{
    replace = false;
    const QString name = QFileInfo(item.Source).fileName();
    QString target = folder + name;
    item.Target = target;
    if (IsSameFile(item.Source, target)) {
        item.Status = FileOpStatus::SameFile;
        item.Message = QStringLiteral("Source and target are the same file");
        return {};
    }
    // A name this call already filled never gets replaced by another source.
    if (produced.contains(name) || (existsOrLink(target) && o.OnExisting == TargetExists::KeepBoth)) {
        target = FreeFileName(folder, name, QStringList(produced.cbegin(), produced.cend()));
        item.Target = target;
        return target;
    }
    if (!existsOrLink(target))
        return target;
    if (o.OnExisting == TargetExists::Skip) {
        item.Status = FileOpStatus::Skipped;
        item.Message = QStringLiteral("Target exists");
        return {};
    }
    if (PathIsFolder(target)) {
        item.Status = FileOpStatus::Failed;
        item.Message = QStringLiteral("A folder of that name is in the way");
        return {};
    }
    replace = true;
    return target;
}

// Moves or copies a source over an existing target under the replace policy: the new file is
// complete first, then the old one goes to the trash (a target the trash refuses stays and the
// file fails), then the new one takes its name.
bool replaceTarget(const QString& source, const QString& target, bool move, QString* message)
{
    if (move && sameFileSystem(source, target)) {
        QString why;
        if (!MoveToTrash(target, nullptr, &why)) {
            *message = QStringLiteral("The existing file could not be moved to the trash: ") + why;
            return false;
        }
        int err = 0;
        if (!renameNoReplace(source, target, &err)) {
            *message = QString::fromLocal8Bit(std::strerror(err));
            return false;
        }
        return true;
    }
    const WriteResult w = copyReplacing(source, target);
    if (!w)
        *message = w.message;
    return w.ok();
}

// True when both files hold the same bytes (read back in blocks).
static bool sameContent(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    constexpr qint64 block = 1 << 20;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(block), y = fb.read(block);
        if (x != y || x.isEmpty())
            return false;
    }
    return true;
}

FileOpResult transfer(const QStringList& files, const QString& folderIn, const FileOpOptions& o, bool move)
{
    FileOpResult r;
    const QString folder = EnsureTrailingBackslash(QDir::cleanPath(folderIn));
    QSet<QString> produced;
    for (int i = 0; i < files.size(); ++i) {
        if (o.Progress && !o.Progress(i, files[i])) {
            r.Stopped = true;
            break;
        }
        FileOpItem item;
        item.Source = files[i];
        if (!PathIsFile(item.Source)) {
            item.Status = FileOpStatus::Missing;
            item.Message = QStringLiteral("No such file");
            count(r, std::move(item), o);
            continue;
        }
        bool replace = false;
        const QString target = placeTarget(item, folder, produced, o, replace);
        if (target.isEmpty()) {
            count(r, std::move(item), o);
            continue;
        }
        int err = 0;
        bool ok = false;
        const bool renamed = replace && move && sameFileSystem(item.Source, target);
        if (replace && !replaceTarget(item.Source, target, move, &item.Message)) {
            ok = false;
        } else if (replace && (renamed || !move)) {
            ok = true;
        } else if (replace) {
            ok = true;  // copied over the old target; the source is removed below
            const DeleteResult d = ShellDeleteFile(item.Source, o.TrashSource);
            if (!d.ok()) {
                ok = false;
                item.Message = QStringLiteral("Copied, but the source could not be removed: ") + d.message;
            }
        } else if (move && renameNoReplace(item.Source, target, &err)) {
            ok = true;
        } else if (move && err != EXDEV) {
            item.Message = QString::fromLocal8Bit(std::strerror(err));
        } else if (CopyFileKeepTime(item.Source, target, &item.Message)) {
            ok = true;
            if (move && !sameContent(item.Source, target)) {
                // Across file systems the source goes only once its copy reads back the same.
                ok = false;
                QFile::remove(target);
                item.Message = QStringLiteral("The copy could not be verified; the file was not moved");
            } else if (move) {
                const DeleteResult d = ShellDeleteFile(item.Source, o.TrashSource);
                if (!d.ok()) {
                    // The copy stays; the source could not be removed, so both exist.
                    ok = false;
                    item.Message = QStringLiteral("Copied, but the source could not be removed: ") + d.message;
                }
            }
        }
        if (ok || existsOrLink(target))
            produced.insert(QFileInfo(target).fileName());
        item.Status = ok ? FileOpStatus::Done : FileOpStatus::Failed;
        count(r, std::move(item), o);
    }
    return r;
}

} // namespace

bool IsSameFile(const QString& a, const QString& b)
{
    const TPathInfo ia = PathInfo(a);
    if (!ia.exists)
        return false;
    const TPathInfo ib = PathInfo(b);
    return ib.exists && ia.device == ib.device && ia.inode == ib.inode;
}

bool CopyFileKeepTime(const QString& src, const QString& dst, QString* error)
{
    auto fail = [error](const QString& m) {
        if (error)
            *error = m;
        return false;
    };
    if (existsOrLink(dst))
        return fail(QStringLiteral("Target exists"));
    QFile in;
    QString why;
    if (!OpenFileForReading(in, src, &why))
        return fail(why);
    struct stat st {};
    if (::fstat(in.handle(), &st) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    // A hidden temporary file beside the target, created by its exact name so that folders
    // whose names are not UTF-8 work too; removed unless it is renamed into place.
    const QString folder = QFileInfo(dst).absolutePath() + QLatin1Char('/');
    QString temp;
    int fd = -1;
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        temp = folder + QStringLiteral(".vistrel-copy-") + QString::number(QRandomGenerator::global()->generate(), 36);
        fd = ::open(NativePath(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (fd < 0)
        return fail(QStringLiteral("No free temporary name"));
    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(NativePath(temp).constData());
        // A full disk says so; other write errors name the system's reason.
        return fail(WriteErrorFor(dst, err).message);
    };
    QByteArray buf;
    while (!in.atEnd()) {
        buf = in.read(1 << 20);
        if (buf.isEmpty() && in.error() != QFileDevice::NoError)
            return abandon(EIO);
        qint64 done = 0;
        while (done < buf.size()) {
            const ssize_t n = ::write(fd, buf.constData() + done, size_t(buf.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return abandon(n < 0 ? errno : ENOSPC);
            done += n;
        }
    }
    ::fchmod(fd, st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(fd, times);
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int err = errno;
        ::unlink(NativePath(temp).constData());
        return fail(WriteErrorFor(dst, err).message);
    }
    int err = 0;
    if (!renameNoReplace(temp, dst, &err)) {
        ::unlink(NativePath(temp).constData());
        return fail(QString::fromLocal8Bit(std::strerror(err)));
    }
    return true;
}

QString FreeFileName(const QString& folderIn, const QString& fileName, const QStringList& taken)
{
    const QString folder = EnsureTrailingBackslash(folderIn);
    auto free = [&](const QString& n) { return !taken.contains(n) && !existsOrLink(folder + n); };
    if (free(fileName))
        return folder + fileName;
    const QFileInfo fi(fileName);
    const QString stem = fi.completeBaseName();
    const QString ext = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ext);
        if (free(candidate))
            return folder + candidate;
    }
}

WriteResult MoveIntoPlace(const QString& finished, const QString& target)
{
    const QFileInfo t(target);
    if (t.isDir() && !t.isSymLink()) {
        QFile::remove(finished);
        return {WriteStatus::Failed, QStringLiteral("Cannot write \"%1\": a folder has that name").arg(target)};
    }
    if (!sameFileSystem(finished, target)) {
        const WriteResult w = copyReplacing(finished, target);
        QFile::remove(finished);
        return w;
    }
    if (existsOrLink(target)) {
        QString why;
        if (!MoveToTrash(target, nullptr, &why)) {
            QFile::remove(finished);
            return {WriteStatus::TrashRefused,
                    QStringLiteral("Cannot replace \"%1\": it could not be moved to the trash (%2)").arg(target, why)};
        }
    }
    int err = 0;
    if (!renameNoReplace(finished, target, &err)) {
        QFile::remove(finished);
        return WriteErrorFor(target, err);
    }
    return {WriteStatus::Ok, QString()};
}

FileOpResult CopyFilesToFolder(const QStringList& files, const QString& folder, const FileOpOptions& options)
{
    return transfer(files, folder, options, false);
}

FileOpResult MoveFilesToFolder(const QStringList& files, const QString& folder, const FileOpOptions& options)
{
    return transfer(files, folder, options, true);
}

namespace {
// Deletes each file, to the trash or for good. A file the trash cannot take may be deleted
// for good when the caller's asker agrees; otherwise it stays and is marked TrashRefused.
FileOpResult deleteEach(const QStringList& files, const FileOpOptions& o, bool toTrash)
{
    FileOpResult r;
    for (int i = 0; i < files.size(); ++i) {
        if (o.Progress && !o.Progress(i, files[i])) {
            r.Stopped = true;
            break;
        }
        FileOpItem item;
        item.Source = files[i];
        DeleteResult d = ShellDeleteFile(files[i], toTrash);
        if (toTrash && d.status == DeleteStatus::NoTrash && o.AskDeleteForGood
            && o.AskDeleteForGood(QStringLiteral("[%1] cannot be moved to the trash, delete it for good?")
                                      .arg(QFileInfo(files[i]).fileName()))
                   .IsYes())
            d = ShellDeleteFile(files[i], false);
        item.Status = d.ok() ? FileOpStatus::Done
                             : d.status == DeleteStatus::NotFound ? FileOpStatus::Missing : FileOpStatus::Failed;
        item.Message = d.message;
        item.TrashRefused = d.status == DeleteStatus::NoTrash;
        count(r, std::move(item), o);
    }
    return r;
}
}  // namespace

FileOpResult TrashFiles(const QStringList& files, const FileOpOptions& o)
{
    return deleteEach(files, o, true);
}

FileOpResult DeleteFilesForGood(const QStringList& files, const FileOpOptions& o)
{
    return deleteEach(files, o, false);
}

bool PathInsideFolder(const QString& path, const QString& folderIn)
{
    if (path.isEmpty() || folderIn.isEmpty())
        return false;
    const QString p = QDir::cleanPath(path);
    const QString f = QDir::cleanPath(folderIn);
    const QString prefix = f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/');
    if (!p.startsWith(prefix) || p.length() <= prefix.length())
        return false;
    // A link to a folder outside must not carry the path out: judge the deepest existing
    // ancestor by where it really is.
    QString a = QFileInfo(p).path();
    while (a.length() > f.length() && !QFileInfo::exists(a))
        a = QFileInfo(a).path();
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cf = QFileInfo(f).canonicalFilePath();
    if (ca.isEmpty() || cf.isEmpty())
        return true;  // nothing on disk to follow yet
    return ca == cf || ca.startsWith(cf.endsWith(QLatin1Char('/')) ? cf : cf + QLatin1Char('/'));
}

QString MaskedFileName(const QString& oldPath, const QString& mask, int index, const QString& folder)
{
    QString name = StripInvalidFileChars(ExpandFileMacros(oldPath, mask, index)).trimmed();
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty())
        return {};
    const QString oldFolder = folderOf(oldPath);
    const bool hasFolderPart = name.contains(QLatin1Char('/'));
    const QString base = hasFolderPart && !folder.isEmpty() ? EnsureTrailingBackslash(folder) : oldFolder;
    QString result = QDir::isAbsolutePath(name) ? name : base + name;
    const QString last = QFileInfo(name).fileName();
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return {};
    // A name without an extension keeps the old one ("photo." has one: the bare dot).
    if (QFileInfo(name).suffix().trimmed().isEmpty() && !name.endsWith(QLatin1Char('.'))) {
        const QString ext = QFileInfo(oldPath).suffix();
        if (!ext.isEmpty())
            result += QLatin1Char('.') + ext;
    }
    result = QDir::cleanPath(result);
    if (!PathInsideFolder(result, base))
        return {};
    return result;
}

FileOpResult RenameFilesByMask(const QList<TRenameItem>& items, const QString& mask, const QString& folder,
                               const FileOpOptions& o)
{
    FileOpResult r;
    for (int i = 0; i < items.size(); ++i) {
        if (o.Progress && !o.Progress(i, items[i].Path)) {
            r.Stopped = true;
            break;
        }
        FileOpItem item;
        item.Source = items[i].Path;
        item.Target = MaskedFileName(item.Source, mask, items[i].Index, folder);
        item.Status = FileOpStatus::Failed;
        int err = 0;
        if (!existsOrLink(item.Source)) {
            item.Status = FileOpStatus::Missing;
            item.Message = QStringLiteral("No such file");
        } else if (item.Target.isEmpty()) {
            item.Message = QStringLiteral("The new name is empty or leaves the folder");
        } else if (existsOrLink(item.Target)) {
            item.Message = QStringLiteral("A file of the new name exists");
        } else if (!PathIsFolder(QFileInfo(item.Target).absolutePath())
                   && !QDir().mkpath(QFileInfo(item.Target).absolutePath())) {
            item.Message = QStringLiteral("Could not create the folder");
        } else if (!renameNoReplace(item.Source, item.Target, &err)) {
            item.Message = QString::fromLocal8Bit(std::strerror(err));
        } else {
            item.Status = FileOpStatus::Done;
        }
        count(r, std::move(item), o);
    }
    return r;
}
