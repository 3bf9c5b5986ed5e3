#include "uFileOperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "uAsk.h"
#include "uAtomicWrite.h"
#include "uFileUtils.h"
#include "uMacros.h"
#include "uTextUtils.h"

TAsker DefaultAsker()
{
    return [](const QString& q) { return AskQuestion(q); };
}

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
    const QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}

QString folderOf(const QString& path)
{
    return EnsureTrailingBackslash(QFileInfo(path).absolutePath());
}

// Renames without ever replacing an existing file. Across file systems it fails with EXDEV.
bool renameNoReplace(const QString& from, const QString& to, int* err)
{
    const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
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

// Decides where a source goes in the target folder, by the conflict policy. Returns an empty
// target with the item's status set when the file is not to be transferred.
QString placeTarget(FileOpItem& item, const QString& folder, const QSet<QString>& produced, const FileOpOptions& o)
{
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
    if (QFileInfo(target).isDir()) {
        item.Status = FileOpStatus::Failed;
        item.Message = QStringLiteral("A folder of that name is in the way");
        return {};
    }
    const DeleteResult d = ShellDeleteFile(target, true);
    if (!d.ok()) {
        item.Status = FileOpStatus::Failed;
        item.Message = d.message;
        return {};
    }
    return target;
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
        if (!QFileInfo(item.Source).isFile()) {
            item.Status = FileOpStatus::Missing;
            item.Message = QStringLiteral("No such file");
            count(r, std::move(item), o);
            continue;
        }
        const QString target = placeTarget(item, folder, produced, o);
        if (target.isEmpty()) {
            count(r, std::move(item), o);
            continue;
        }
        int err = 0;
        bool ok = false;
        if (move && renameNoReplace(item.Source, target, &err)) {
            ok = true;
        } else if (move && err != EXDEV) {
            item.Message = QString::fromLocal8Bit(std::strerror(err));
        } else if (CopyFileKeepTime(item.Source, target, &item.Message)) {
            ok = true;
            if (move) {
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
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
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
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.errorString());
    QTemporaryFile out(QFileInfo(dst).absolutePath() + QStringLiteral("/.vistrel-copy-XXXXXX"));
    if (!out.open())
        return fail(out.errorString());
    // A failed write names its reason from the system error (a full disk says so); the
    // buffered file's own text for it can be "Unknown error".
    auto writeFailed = [&] {
        const int e = errno;
        return fail(e ? WriteErrorFor(dst, e).message : out.errorString());
    };
    QByteArray buf;
    while (!in.atEnd()) {
        buf = in.read(1 << 20);
        if (buf.isEmpty() && in.error() != QFileDevice::NoError)
            return fail(in.errorString());
        errno = 0;
        if (out.write(buf) != buf.size())
            return writeFailed();
    }
    errno = 0;
    if (!out.flush())
        return writeFailed();
    out.setPermissions(in.permissions());
    struct stat st {};
    if (::stat(QFile::encodeName(src).constData(), &st) == 0) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out.handle(), times);
    }
    int err = 0;
    if (!renameNoReplace(out.fileName(), dst, &err))
        return fail(QString::fromLocal8Bit(std::strerror(err)));
    out.setAutoRemove(false);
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

FileOpResult CopyFilesToFolder(const QStringList& files, const QString& folder, const FileOpOptions& options)
{
    return transfer(files, folder, options, false);
}

FileOpResult MoveFilesToFolder(const QStringList& files, const QString& folder, const FileOpOptions& options)
{
    return transfer(files, folder, options, true);
}

FileOpResult TrashFiles(const QStringList& files, const FileOpOptions& o)
{
    FileOpResult r;
    for (int i = 0; i < files.size(); ++i) {
        if (o.Progress && !o.Progress(i, files[i])) {
            r.Stopped = true;
            break;
        }
        FileOpItem item;
        item.Source = files[i];
        DeleteResult d = ShellDeleteFile(files[i], true);
        if (d.status == DeleteStatus::NoTrash && o.AskDeleteForGood
            && AnsweredYes(o.AskDeleteForGood(QStringLiteral("[%1] cannot be moved to the trash, delete it for good?")
                                                  .arg(QFileInfo(files[i]).fileName()))))
            d = ShellDeleteFile(files[i], false);
        item.Status = d.ok() ? FileOpStatus::Done
                             : d.status == DeleteStatus::NotFound ? FileOpStatus::Missing : FileOpStatus::Failed;
        item.Message = d.message;
        count(r, std::move(item), o);
    }
    return r;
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
        } else if (!QDir().mkpath(QFileInfo(item.Target).absolutePath())) {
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
