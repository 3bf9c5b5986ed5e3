/*
 * Turns a comic project into an ini file and back, and builds the archive from it. Loading fills
 * defaults and cleans the page list, and saving writes the same sections back. The build checks
 * the request and the pages first, then hands the archive writer a list of source files paired
 * with numbered page names, plus a properties entry made by the same code that saves the project.
 * Nothing is shared between calls: state lives in the project and result structures, and a caller
 * on another thread follows a build through the atomics of TComicBuildProgress.
 */
#include "uComicBookMakerDoc.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "comics/uComicArchive.h"
#include "foundation/uBigIni.h"
#include "foundation/uFileUtils.h"

namespace {
// Loading and saving share these section names, so changing one makes the values in existing
// project files unreachable.
const QString kHeader = QStringLiteral("Header");
const QString kProps = QStringLiteral("Properties");
const QString kDescription = QStringLiteral("Properties_Description");
const QString kFiles = QStringLiteral("Files");

// Serves both the project file and the archive's "properties.ini", so a key added here reaches
// both. The header and the page list are left to SaveComicProject, which keeps the page paths out
// of the archive's ini.
void writeProperties(TBigIniFile& ini, const TComicBookProject& p)
{
    ini.WriteString(kProps, QStringLiteral("Title"), p.Title);
    ini.WriteString(kProps, QStringLiteral("Author"), p.Author);
    ini.WriteString(kProps, QStringLiteral("Publisher"), p.Publisher);
    ini.WriteString(kProps, QStringLiteral("Copyright"), p.Copyright);
    ini.WriteString(kProps, QStringLiteral("Summary"), p.Summary);
    ini.WriteInteger(kProps, QStringLiteral("Volume"), p.Volume);
    ini.WriteInteger(kProps, QStringLiteral("ReadingOrder"), p.ReadingOrder);
    ini.WriteString(kProps, QStringLiteral("Series"), p.Series);
    ini.WriteString(kProps, QStringLiteral("Universe"), p.Universe);
    ini.WriteString(kProps, QStringLiteral("MainCharacter"), p.MainCharacter);
    ini.WriteString(kProps, QStringLiteral("Rating"), p.Rating);
    ini.WriteString(kProps, QStringLiteral("Tags"), p.Tags.toUpper());
    ini.WriteNumberedList(kDescription, p.Description);
}

}  // namespace

// The position in this list is the project's Type number, so the order must match
// ComicBookExtension and the type tests in BuildComicArchive.
QStringList ComicBookTypeNames()
{
    return {QStringLiteral("CBZ - Zipped Comic Book"), QStringLiteral("CB7 - 7Z'd Comic Book"),
            QStringLiteral("cPUB - Zipped cPUB Format Comic Book")};
}

// A type other than 1 or 2, even one out of range, falls back to ".cbz".
QString ComicBookExtension(int type)
{
    return type == 1 ? QStringLiteral(".cb7") : type == 2 ? QStringLiteral(".cPUB") : QStringLiteral(".cbz");
}

QString ComicBookOutputName(const QString& nameIn, int type)
{
    const QString name = nameIn.trimmed();
    if (name.isEmpty())
        return {};
    const int slash = name.lastIndexOf(QLatin1Char('/')), dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension is replaced: "out/saga.v2.cbz" with type 1 becomes
    // "out/saga.v2.cb7". The dot must lie beyond the first character of the file name, so a dot in
    // a folder name or a leading one, as in "out/.saga", is kept and the extension is appended.
    return (dot > slash + 1 ? name.left(dot) : name) + ComicBookExtension(type);
}

TComicProjectLoad LoadComicProject(const QString& fileName)
{
    TComicProjectLoad r;
    if (!QFileInfo(fileName).isFile()) {
        r.Message = QStringLiteral("[") + fileName + QStringLiteral("] - Doesn't Exist!");
        return r;
    }
    TBigIniFile ini(fileName);
    if (ini.LoadFailed()) {
        r.Message = ini.LastError();
        return r;
    }
    TComicBookProject& p = r.Project;
    p.Type = ini.ReadInteger(kHeader, QStringLiteral("Type"), 0);
    p.Filename = ini.ReadString(kHeader, QStringLiteral("Filename"), QString());
    const QString user = GetLoginUserName();
    // Needs Filename read first, since the default title is its base name: "C:\out\Saga 1.cbz"
    // gives "Saga 1". The slashes are turned because outside Windows "\" does not separate
    // folders.
    p.Title = ini.ReadString(kProps, QStringLiteral("Title"), QFileInfo(QString(p.Filename).replace(QLatin1Char('\\'), QLatin1Char('/'))).completeBaseName());
    p.Author = ini.ReadString(kProps, QStringLiteral("Author"), user);
    p.Publisher = ini.ReadString(kProps, QStringLiteral("Publisher"), QString());
    p.Copyright = ini.ReadString(kProps, QStringLiteral("Copyright"),
                                 QStringLiteral("Copyright %1, %2").arg(QDate::currentDate().year()).arg(user));
    p.Summary = ini.ReadString(kProps, QStringLiteral("Summary"), QString());
    p.Volume = ini.ReadInteger(kProps, QStringLiteral("Volume"), 0);
    p.ReadingOrder = ini.ReadInteger(kProps, QStringLiteral("ReadingOrder"), 0);
    p.Series = ini.ReadString(kProps, QStringLiteral("Series"), QString());
    p.Universe = ini.ReadString(kProps, QStringLiteral("Universe"), QString());
    p.MainCharacter = ini.ReadString(kProps, QStringLiteral("MainCharacter"), QString());
    p.Rating = ini.ReadString(kProps, QStringLiteral("Rating"), QString());
    p.Tags = ini.ReadString(kProps, QStringLiteral("Tags"), QString()).toUpper();
    ini.ReadNumberedList(kDescription, p.Description);
    QStringList files;
    ini.ReadNumberedList(kFiles, files);
    // Relative pages hang on the project's own folder, not the current directory: in
    // "/books/saga/x.vtComic" the entry "..\art\p1.png" becomes "/books/art/p1.png".
    const QDir base = QFileInfo(fileName).absoluteDir();
    QSet<QString> seen;
    for (QString f : std::as_const(files)) {
        f.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (f.trimmed().isEmpty())
            continue;
        const QString path = QDir::isAbsolutePath(f) ? QDir::cleanPath(f) : QDir::cleanPath(base.absoluteFilePath(f));
        // Tested before the duplicate check, so a missing page listed twice appears twice in
        // Skipped. Missing pages do not fail the load.
        if (!QFileInfo(path).isFile()) {
            r.Skipped << path;
            continue;
        }
        // Compared on the cleaned full path, ignoring case, so different spellings of one path
        // count once and the first keeps its place in the reading order.
        if (seen.contains(path.toUpper()))
            continue;
        seen.insert(path.toUpper());
        p.Files << path;
    }
    r.ok = true;
    return r;
}

WriteResult SaveComicProject(const QString& fileName, const TComicBookProject& p)
{
    // The existing file is read first, which is how unknown keys survive. If that read fails,
    // saving stops here rather than replacing content that could not be read.
    TBigIniFile ini(fileName);
    if (ini.LoadFailed())
        return {WriteStatus::Failed, ini.LastError()};
    ini.WriteInteger(kHeader, QStringLiteral("Type"), p.Type);
    ini.WriteString(kHeader, QStringLiteral("Filename"), p.Filename);
    writeProperties(ini, p);
    ini.WriteNumberedList(kFiles, p.Files);
    if (!ini.UpdateFile())
        return {QFileInfo(fileName).absoluteDir().exists() ? WriteStatus::Failed : WriteStatus::Failed, ini.LastError()};
    return {WriteStatus::Ok, {}};
}

QByteArray ComicPropertiesIni(const TComicBookProject& p)
{
    // Given no file name, this ini is only filled in memory and turned into bytes.
    TBigIniFile ini;
    writeProperties(ini, p);
    return ini.ToBytes();
}

QString ComicPageName(int index, int count, const QString& source)
{
    // Equal widths make sorting by name follow the reading order: index 7 of 12 pages from
    // "scan.JPG" gives "007.JPG", while index 7 of 1000 gives "0007.JPG". A source without a dot
    // gets the number alone.
    const int width = qMax(3, int(QString::number(qMax(count, 1)).size()));
    const QString name = QFileInfo(source).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return QStringLiteral("%1").arg(index, width, 10, QLatin1Char('0')) + (dot >= 0 ? name.mid(dot) : QString());
}

// Runs entirely on the calling thread. Done and Stop are not reset here, so each build needs a
// fresh progress object; progress and the log function may both be empty. The extension of
// Filename is not compared with Type, which alone picks the format.
TComicBuildResult BuildComicArchive(const TComicBookProject& p, TComicBuildProgress* progress,
                                    const std::function<void(const QString&)>& logIn)
{
    const auto log = [&logIn](const QString& line) {
        if (logIn)
            logIn(line);
    };
    TComicBuildResult r;
    const QString output = p.Filename.trimmed();
    const int count = int(p.Files.size());
    if (progress)
        progress->Total = count;
    log(QStringLiteral("Started Generation"));
    // The common exit for builds that write no archive: it logs the message and returns the result
    // gathered so far, including FailedPages.
    const auto notWritten = [&](TComicBuildResult::Status status, const QString& message) {
        r.status = status;
        r.Message = message;
        log(message);
        return r;
    };
    if (output.isEmpty())
        return notWritten(TComicBuildResult::Status::NotWritten, QStringLiteral("No output file is named."));
    if (p.Type != 0 && p.Type != 1)
        return notWritten(TComicBuildResult::Status::NotWritten,
                          QStringLiteral("This format is not currently implemented! No archive was written."));

    // Every page must be readable before anything is written, so that a bad page never
    // leaves a partial book; each one that is not is logged.
    for (int i = 0; i < count; ++i) {
        QFile f(p.Files[i]);
        if (!QFileInfo(p.Files[i]).isFile() || !f.open(QIODevice::ReadOnly)) {
            // The loop goes on after a bad page, so one run reports them all. The log counts pages
            // from 1, while the stored names count from 0: page 1 here is "000" in the archive.
            ++r.FailedPages;
            log(QStringLiteral("Cannot read page %1 [%2] - %3")
                    .arg(i + 1)
                    .arg(p.Files[i], QFileInfo(p.Files[i]).exists() ? f.errorString() : QStringLiteral("the file is missing")));
        }
    }
    if (r.FailedPages)
        return notWritten(TComicBuildResult::Status::Failed,
                          QStringLiteral("%1 of %2 page(s) could not be read; the archive was not written.")
                              .arg(r.FailedPages)
                              .arg(count));

    log(p.Type == 0 ? QStringLiteral("ZIP Compression Starting") : QStringLiteral("7Z Compression Starting"));
    QList<QPair<QString, QString>> entries;
    // Entries keep the order of p.Files, because the progress callback below uses one index for
    // both lists.
    entries.reserve(count);
    for (int i = 0; i < count; ++i)
        entries.append({p.Files[i], ComicPageName(i, count, p.Files[i])});
    TArchiveWriteOptions options;
    options.Store = true;  // pictures do not shrink by packing them again
    options.TrashOld = true;
    options.Leading = {{QStringLiteral("properties.ini"), ComicPropertiesIni(p)}};
    log(QStringLiteral("Generated Properties File"));
    options.Stop = progress ? &progress->Stop : nullptr;
    options.Progress = [&](int done) {
        // The writer reports how many pages are done, so the first call brings 1 and means index
        // 0.
        const int i = done - 1;
        r.Pages = done;
        log(QStringLiteral("Stored Page [") + QFileInfo(p.Files[i]).fileName() + QStringLiteral("] as [") + entries[i].second
            + QStringLiteral("]"));
        if (progress)
            ++progress->Done;
    };
    const TArchiveResult written = WriteComicArchive(output, p.Type == 0 ? ComicArchiveFormat::Zip : ComicArchiveFormat::SevenZip,
                                                     entries, options);
    if (written.Status == ArchiveStatus::Stopped) {
        // The callback may already have counted pages, but no archive holds them, so the count
        // goes back to zero. Stopping is handled before the general failure so that it keeps its
        // own status.
        r.Pages = 0;
        return notWritten(TComicBuildResult::Status::Stopped,
                          QStringLiteral("Generation was stopped before completion! No archive was written."));
    }
    if (!written.ok()) {
        r.Pages = 0;
        // A full disk is kept apart from other write errors, so the caller can tell them apart
        // without reading the message.
        r.Write = written.Status == ArchiveStatus::NoSpace ? WriteStatus::DiskFull : WriteStatus::Failed;
        return notWritten(TComicBuildResult::Status::Failed, QStringLiteral("The archive could not be written - ") + written.Message);
    }
    log(p.Type == 0 ? QStringLiteral("ZIP Compression Finished") : QStringLiteral("7Z Compression Finished"));
    log(QStringLiteral("Finished Generation!"));
    return r;
}
