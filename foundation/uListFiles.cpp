/*
 * Keeps lists of image paths in text files, one entry per line, and the categories built on them:
 * a file of category names plus one list file per category. Loading splits the bytes into lines
 * and resolves them against the list's folder; saving turns paths back into lines, relative where
 * the file system allows it, and rewrites the whole file. The editing functions read, change and
 * write back in one call, and stop when an existing file cannot be read. Nothing is cached between
 * calls. The last two functions keep the same kind of list in an INI section instead.
 */
#include "uListFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <sys/stat.h>

#include <algorithm>

#include "uAtomicWrite.h"
#include "uBigIni.h"
#include "uDataStores.h"
#include "uFileUtils.h"
#include "uTextUtils.h"

namespace {

ListFileResult failure(ListFileStatus status, const QString& message, const QString& fileName = QString())
{
    ListFileResult r;
    r.Status = status;
    r.Message = message;
    r.FileName = fileName;
    return r;
}

// A drive-letter or UNC path written on Windows: absolute, but not resolvable here.
QString absoluteClean(const QString& path)
{
    // Purely textual: "/a/b/../c.jpg" becomes "/a/c.jpg" without the file having to exist or links
    // being followed. A relative path is taken from the current folder, not from the list's
    // folder.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The lines of a text file without their line ends; empty lines are skipped. Each line is
// decoded on its own with the lossless codec: a line that is not valid UTF-8 (written in a
// Windows code page, or naming a file whose name is not UTF-8) keeps its bytes as
// U+DC80..U+DCFF, so writing it back gives the same bytes, and the other lines stay UTF-8.
std::optional<QStringList> readLines(const QString& fileName, QString* error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Unable to read [%1]: %2").arg(fileName, f.errorString());
        return std::nullopt;
    }
    QByteArray bytes = f.readAll();
    // Without this the byte order mark would become part of the first path or name.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringList lines;
    const char* data = bytes.constData();
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    // Runs one step past the last byte so that a last line without a line end is taken too; i == n
    // is tested first, so that step reads no data. For "a\r\nb" the "\r" at 1 ends "a", the "\n"
    // is skipped and start becomes 3; at i = 4 "b" is added.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i == n || data[i] == '\n' || data[i] == '\r') {
            if (i > start)
                lines.append(DecodeUtf8Lossless(data + start, i - start));
            if (i + 1 < n && data[i] == '\r' && data[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    return lines;
}

ListFileResult writeLines(const QString& fileName, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        AppendUtf8Lossless(bytes, line);
        // Each line gets a Windows line end, the last one included, whatever ends the file had
        // when it was read.
        bytes += "\r\n";
    }
    const WriteResult w = WriteFileAtomic(fileName, bytes);
    if (!w)
        return failure(ListFileStatus::WriteFailed, QStringLiteral("Unable to write [%1]: %2").arg(fileName, w.message), fileName);
    ListFileResult ok;
    ok.FileName = fileName;
    ok.Written = int(lines.size());
    return ok;
}

// The stored lines of a list file, or none when it does not exist; a file that exists but
// cannot be read is an error, so that no caller writes over it.
std::optional<QStringList> readExisting(const QString& fileName, ListFileResult& result)
{
    if (!QFileInfo::exists(fileName))
        return QStringList();
    QString error;
    auto lines = readLines(fileName, &error);
    if (!lines)
        result = failure(ListFileStatus::ReadFailed, error, fileName);
    return lines;
}

bool isListExtension(const QString& suffix)
{
    const QString s = suffix.toLower();
    return s == QLatin1String("ivlist") || s == QLatin1String("lst") || s == QLatin1String("vtlist");
}

// The category's image list, looked up ignoring letter case when no file of exactly that
// name exists (callers spell the extension ".ivlist" as well as ".ivList").
QString existingSpelling(const QString& fileName)
{
    // The exact spelling wins. Otherwise "Cats.ivlist" finds an existing "Cats.ivList", and with
    // no match the asked-for spelling is returned, which a new file then gets.
    if (QFileInfo::exists(fileName))
        return fileName;
    const QFileInfo fi(fileName);
    const QDir dir = fi.absoluteDir();
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& n : names)
        if (n.compare(fi.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(n);
    return fileName;
}

// Whether something exists at the path; names that are not UTF-8 are reached through the
// lossless codec, as the list lines hold them.
bool pathExists(const QString& path)
{
    struct stat st {};
    // stat follows links, so a link whose target is gone counts as not existing.
    return !path.isEmpty() && ::stat(EncodeUtf8Lossless(path).constData(), &st) == 0;
}

bool isRegularFile(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(EncodeUtf8Lossless(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QStringList toPaths(const QString& folder, const QStringList& lines)
{
    QStringList out;
    out.reserve(lines.size());
    for (const QString& l : lines)
        out.append(ListLineToPath(folder, l));
    return out;
}

// Turns paths into stored lines for one list folder; the folder is examined once.
class LineMaker {
public:
    LineMaker(const QString& listFolder, const DeviceProbe& probe)
        : m_folder(QDir::cleanPath(listFolder)), m_dir(m_folder), m_probe(probe ? probe : DeviceProbe(FileSystemDevice)),
          m_folderDev(m_probe(m_folder)), m_prefix(m_folder.endsWith(QLatin1Char('/')) ? m_folder : m_folder + QLatin1Char('/'))
    {
    }
    // The stored line, or nullopt for a file deleted from a folder that is present
    // (only when dropDeleted is set).
    std::optional<QString> line(const QString& path, bool dropDeleted) const
    {
        // An empty entry is dropped when saving a list and otherwise stays an empty line.
        if (path.isEmpty())
            return dropDeleted ? std::nullopt : std::optional<QString>(path);
        // Tested before any look at the disk, so such entries are kept even when deleted files are
        // to be dropped.
        if (IsForeignAbsolutePath(path)) {
            // Stored as Windows wrote it, with "\" separators.
            QString windows = path;
            windows.replace(QLatin1Char('/'), QLatin1Char('\\'));
            return windows;
        }
        // A relative path is meant relative to the list's folder, as in the file itself, not to
        // the current folder.
        const QString abs = path.startsWith(QLatin1Char('/')) ? QDir::cleanPath(path) : ListLineToPath(m_folder, path);
        const auto fileDev = m_probe(abs);
        if (!fileDev) {
            // The file is gone but its folder is there: it was deleted. If the folder is missing
            // too, the drive may just not be mounted, so the entry is kept with its full path.
            if (dropDeleted && QFileInfo(abs).absoluteDir().exists())
                return std::nullopt;
            return abs;
        }
        // Across file systems a relative line would break as soon as one of them is mounted
        // elsewhere, so the full path is stored.
        if (!m_folderDev || *fileDev != *m_folderDev)
            return abs;
        // The prefix ends in "/", so for the folder "/data/lists" the file
        // "/data/lists/pics/a.jpg" becomes "pics/a.jpg", while "/data/lists2/a.jpg" does not match
        // and goes on to become "../lists2/a.jpg".
        if (abs.size() > m_prefix.size() && abs.startsWith(m_prefix))
            return abs.mid(m_prefix.size());
        return m_dir.relativeFilePath(abs);
    }

private:
    // The order of these members matters: they are initialized as declared, and the folder's
    // device needs both the folder and the probe.
    QString m_folder;
    QDir m_dir;
    DeviceProbe m_probe;
    std::optional<quint64> m_folderDev;
    QString m_prefix;
};

QStringList toLines(const QString& folder, const QStringList& paths, bool dropDeleted)
{
    // An empty probe makes LineMaker use FileSystemDevice.
    const LineMaker maker(folder, {});
    QStringList out;
    out.reserve(paths.size());
    for (const QString& p : paths)
        if (auto l = maker.line(p, dropDeleted))
            out.append(*l);
    return out;
}

} // namespace

std::optional<quint64> FileSystemDevice(const QString& path)
{
    struct stat st {};
    if (::stat(EncodeUtf8Lossless(path).constData(), &st) != 0)
        return std::nullopt;
    return quint64(st.st_dev);
}

QString ListPathToLine(const QString& listFolder, const QString& path, const DeviceProbe& probe)
{
    // The result can be dereferenced because line() returns nullopt only when dropDeleted is set.
    return *LineMaker(listFolder, probe).line(path, false);
}

ListFileResult LoadListFile(const QString& fileName, QStringList& list, const TListLoadOptions& options)
{
    // On this and the read failure below the caller's list stays as it was; it is assigned only at
    // the end.
    if (!QFileInfo::exists(fileName))
        return failure(ListFileStatus::Missing, QStringLiteral("List file not found [%1]").arg(fileName), fileName);
    QString error;
    const auto lines = readLines(fileName, &error);
    if (!lines)
        return failure(ListFileStatus::ReadFailed, error, fileName);
    const QString folder = QFileInfo(fileName).absolutePath();
    QStringList paths = toPaths(folder, *lines);
    // This also drops entries on a drive that is not mounted at the moment, which saving would
    // keep. Saving a culled list makes their loss permanent.
    if (options.AutoCullOnLoad)
        paths.erase(std::remove_if(paths.begin(), paths.end(), [](const QString& p) { return !pathExists(p); }), paths.end());
    // Stable, so paths that differ only in letter case keep their order from the file.
    if (options.AutoSort)
        std::stable_sort(paths.begin(), paths.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    list = paths;
    ListFileResult ok;
    ok.FileName = fileName;
    return ok;
}

ListFileResult SaveListFile(const QString& fileName, const QStringList& list)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    // Files deleted from a folder that still exists are left out, so Written can be smaller than
    // the size of the list.
    return writeLines(fileName, toLines(folder, list, true));
}

ListFileResult ValidateCategoryName(const QString& name)
{
    if (name.trimmed().isEmpty())
        return failure(ListFileStatus::InvalidName, QStringLiteral("A category needs a name!"));
    // A name becomes both a file name and one line of the names file: a separator would lead to
    // another folder, a line break would split it into two names. ".." is refused anywhere, so
    // "a..b" is not valid either.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String(".."))
        || name == QLatin1String(".") || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')))
        return failure(ListFileStatus::InvalidName,
            QStringLiteral("[%1] - Category names cannot hold \"/\", \"\\\" or \"..\"!").arg(name));
    return {};
}

ListFileResult CategoryFileName(const QString& category, const QString& categoriesDir)
{
    const QString dir = QDir::cleanPath(categoriesDir.isEmpty() ? ProgramDataPaths().CategoriesDir : categoriesDir);
    QString file;
    if (category.startsWith(QLatin1Char('/'))) {
        // Cleaned before the folder is compared, so with the folder "/data/cats" the path
        // "/data/cats/../x.ivList" becomes "/data/x.ivList" and is refused. Files in subfolders
        // are refused as well.
        const QFileInfo fi(QDir::cleanPath(category));
        if (fi.absolutePath() != dir || ValidateCategoryName(fi.fileName()).Status != ListFileStatus::Ok)
            return failure(ListFileStatus::InvalidName,
                QStringLiteral("[%1] - A category must lie in the categories folder!").arg(category));
        file = fi.absoluteFilePath();
    } else {
        ListFileResult v = ValidateCategoryName(category);
        if (!v.Ok())
            return v;
        file = AddTrailingBackslash(dir) + category;
        // Only the known list extensions count as one: "Cats.lst" stays, while "Cats" and
        // "Trip.v2" become "Cats.ivList" and "Trip.v2.ivList".
        if (!isListExtension(QFileInfo(category).suffix()))
            file += QStringLiteral(".ivList");
    }
    ListFileResult r;
    // Only the name is worked out here; the file need not exist.
    r.FileName = existingSpelling(file);
    return r;
}

QString CategoryNameOfFile(const QString& categoryFileOrName)
{
    QString name = categoryFileOrName;
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        name = name.mid(slash + 1);
    // ".ivList" has 7 characters, so a name made up of nothing else is kept instead of becoming
    // empty. Other extensions, such as ".lst", stay part of the name.
    if (name.endsWith(QLatin1String(".ivList"), Qt::CaseInsensitive) && name.size() > 7)
        name.chop(7);
    return name;
}

ListFileResult AddToCategory(const QString& category, const QString& file)
{
    ListFileResult r = CategoryFileName(category);
    if (!r.Ok())
        return r;
    // A folder or a missing file is passed over without an error; the result just names the
    // category file.
    if (!isRegularFile(file))
        return r;
    return AddFilesToCategory(category, QStringList{file});
}

ListFileResult AddFilesToCategory(const QString& category, const QStringList& files)
{
    ListFileResult r = CategoryFileName(category);
    if (!r.Ok())
        return r;
    const QString catFile = r.FileName;
    const QString folder = QFileInfo(catFile).absolutePath();
    const auto lines = readExisting(catFile, r);
    if (!lines)
        return r;
    // The stored lines are written back as they stand; only the new entries are turned into
    // lines, so lines written elsewhere (Windows paths, other encodings) keep their bytes.
    QStringList entries = toPaths(folder, *lines);
    QStringList added;
    for (const QString& f : files) {
        if (f.isEmpty())
            continue;
        const QString abs = absoluteClean(f);
        // Compared as full paths, so a file stored with a relative line is recognized. Accepted
        // files join entries at once, which also catches a file given twice in the same call.
        if (entries.contains(abs))
            continue;
        entries.append(abs);
        added.append(abs);
    }
    QDir().mkpath(folder);
    // New entries are not checked for existence here, unlike in AddToCategory. The file is written
    // even when nothing was added, which creates a missing category file.
    ListFileResult w = writeLines(catFile, *lines + toLines(folder, added, false));
    w.Added = w.Ok() ? int(added.size()) : 0;
    return w;
}

ListFileResult RemoveFromCategory(const QString& category, const QString& file)
{
    ListFileResult r = CategoryFileName(category);
    // The file must still exist to be taken out here; for files already deleted use
    // RemoveFilesFromCategory, which has no such check.
    if (!r.Ok() || !QFileInfo::exists(r.FileName) || !pathExists(file))
        return r;
    const QString catFile = r.FileName;
    const auto lines = readExisting(catFile, r);
    if (!lines)
        return r;
    const QString folder = QFileInfo(catFile).absolutePath();
    const QString abs = absoluteClean(file);
    QStringList kept = *lines;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        // Only the first matching line goes, and the others are written back unchanged.
        if (ListLineToPath(folder, kept[i]) == abs) {
            kept.removeAt(i);
            ListFileResult w = writeLines(catFile, kept);
            w.Removed = w.Ok() ? 1 : 0;
            return w;
        }
    }
    return r;
}

ListFileResult RemoveFilesFromCategory(const QString& category, const QStringList& files)
{
    ListFileResult r = CategoryFileName(category);
    if (!r.Ok())
        return r;
    const QString catFile = r.FileName;
    // A missing category file is an error here, while RemoveFromCategory returns quietly.
    if (!QFileInfo(catFile).isFile())
        return failure(ListFileStatus::Missing, QStringLiteral("Category file not found [%1]").arg(catFile), catFile);
    const auto lines = readExisting(catFile, r);
    if (!lines)
        return r;
    const QString folder = QFileInfo(catFile).absolutePath();
    QStringList kept = *lines;
    // Holds the full path of each line in kept at the same index, so each removal has to be made
    // in both lists.
    QStringList named = toPaths(folder, kept);
    int removed = 0;
    for (const QString& f : files) {
        if (f.isEmpty())
            continue;
        const qsizetype i = named.indexOf(absoluteClean(f));
        if (i < 0)
            continue;
        kept.removeAt(i);
        named.removeAt(i);
        ++removed;
    }
    // Nothing matched, so the file is not rewritten.
    if (removed == 0)
        return r;
    ListFileResult w = writeLines(catFile, kept);
    w.Removed = w.Ok() ? removed : 0;
    return w;
}

QStringList ReadCategoryNames(const QString& categoryFile)
{
    // A file that cannot be read gives the same empty list as an empty one, so the result is no
    // basis for writing the file back; AddCategory uses readExisting for that reason.
    return readLines(categoryFile, nullptr).value_or(QStringList());
}

QStringList ReadValidCategoryNames(const QString& categoryFile, QStringList* refused)
{
    QStringList names;
    for (const QString& line : ReadCategoryNames(categoryFile)) {
        if (ValidateCategoryName(line).Ok())
            names << line;
        else if (refused)
            *refused << line;
    }
    return names;
}

ListFileResult WriteCategoryNames(const QString& categoryFile, const QStringList& names)
{
    return writeLines(categoryFile, names);
}

ListFileResult AddCategory(const QString& categoryFile, const QString& name)
{
    ListFileResult v = ValidateCategoryName(name);
    if (!v.Ok())
        return v;
    ListFileResult r;
    const auto names = readExisting(categoryFile, r);
    if (!names)
        return r;
    // Letter case is ignored because existingSpelling ignores it too: "cats" and "Cats" would end
    // up sharing one list file.
    for (const QString& n : *names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return failure(ListFileStatus::AlreadyExists, QStringLiteral("[%1] - Already Exists!").arg(name), categoryFile);
    // Resolved before anything is written, so a name that gives no usable file does not get into
    // the names file.
    ListFileResult listFile = CategoryFileName(name);
    if (!listFile.Ok())
        return listFile;
    ListFileResult w = writeLines(categoryFile, *names + QStringList{name});
    if (!w.Ok())
        return w;
    QDir().mkpath(QFileInfo(listFile.FileName).absolutePath());
    // The check after a failed open accepts a file that another process created in between.
    QFile f(listFile.FileName);
    // NewOnly: a category file left by an earlier category of that name keeps its entries.
    if (!f.exists() && !f.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !f.exists())
        return failure(ListFileStatus::WriteFailed,
            QStringLiteral("Unable to create [%1]: %2").arg(listFile.FileName, f.errorString()), listFile.FileName);
    // The result names the category's list file, not the names file.
    listFile.Added = 1;
    return listFile;
}

ListFileResult AddToListFile(const QString& fileName, const QString& path)
{
    ListFileResult r;
    r.FileName = fileName;
    if (!pathExists(path))
        return r;
    auto lines = readExisting(fileName, r);
    if (!lines)
        return r;
    // Lines are compared and stored here as the caller wrote them, without resolving or making
    // them relative. The same file spelled another way therefore counts as a new entry.
    if (lines->contains(path))
        return r;
    lines->append(path);
    ListFileResult w = writeLines(fileName, *lines);
    w.Added = w.Ok() ? 1 : 0;
    return w;
}

ListFileResult RemoveFromListFile(const QString& fileName, const QString& path)
{
    ListFileResult r;
    r.FileName = fileName;
    if (!pathExists(path) || !QFileInfo::exists(fileName))
        return r;
    auto lines = readExisting(fileName, r);
    if (!lines)
        return r;
    // Matches the exact text of a line and removes the first such line only.
    const qsizetype i = lines->indexOf(path);
    if (i < 0)
        return r;
    lines->removeAt(i);
    return writeLines(fileName, *lines);
}

bool ListFileContains(const QString& fileName, const QString& path)
{
    if (!QFileInfo::exists(fileName))
        return false;
    // Also an exact text match: a relative line is not found by its full path. An unreadable file
    // counts as not containing it.
    return readLines(fileName, nullptr).value_or(QStringList()).contains(path);
}

void ReadFilesSection(const QString& fileName, QStringList& list)
{
    // Without the file the caller's list is left untouched, not emptied.
    if (!QFileInfo::exists(fileName))
        return;
    TBigIniFile ini(fileName);
    ini.ReadNumberedList(QStringLiteral("Files"), list);
}

ListFileResult WriteFilesSection(const QString& fileName, const QStringList& list)
{
    TBigIniFile ini(fileName);
    ini.WriteNumberedList(QStringLiteral("Files"), list);
    // Success is judged by this call alone; its failure carries the INI object's own message.
    if (!ini.UpdateFile())
        return failure(ListFileStatus::WriteFailed, ini.LastError(), fileName);
    ListFileResult ok;
    ok.FileName = fileName;
    return ok;
}
