/*
 * Turns a list of file paths into comma-separated text and writes it to disk. The options decide
 * which columns appear; the header and the line builder test the same flags in the same order,
 * which keeps titles above their values. Lines are built by workers and appended in list order by
 * a collecting step, which also counts progress and watches for a stop. The file is written once,
 * after all lines are complete, so a stopped run leaves the disk as it was.
 */
#include "uFileListCsv.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include "foundation/uBigIni.h"
#include "foundation/uFileUtils.h"
#include "foundation/uOrderedRun.h"
#include "foundation/uTextUtils.h"

namespace {
const QString kSection = QStringLiteral("MakeFileListDialog");
}

void TFileListOptions::Read(const TBigIniFile& ini, const QString& defaultDir)
{
    // Binds file and section so that each line below names just a key and its default. The keys
    // must stay the same as in Write(), and the defaults agree with the member initialisers in the
    // struct.
    const auto b = [&ini](const char* k, bool def) { return ini.ReadBool(kSection, QString::fromLatin1(k), def); };
    Header = b("Header", true);
    IncludeFilename = b("IncludeFilename", true);
    IncludeFilenamePath = b("IncludeFilenamePath", false);
    SwitchPath = b("SwitchPath", false);
    IncludeSize = b("IncludeSize", true);
    SizeBytes = b("SizeBytes", false);
    IncludeFileType = b("IncludeFileType", true);
    IncludeCreated = b("IncludeCreated", true);
    IncludeModified = b("IncludeModified", true);
    IncludeMD5 = b("IncludeMD5", true);
    IncludeSHA1 = b("IncludeSHA1", false);
    IncludeCRC32 = b("IncludeCRC32", false);
    CopyToClipboard = b("CopyToClipboard", false);
    InitialDir = ini.ReadString(kSection, QStringLiteral("InitialDir"), defaultDir);
}

void TFileListOptions::Write(TBigIniFile& ini) const
{
    const auto b = [&ini](const char* k, bool v) { ini.WriteBool(kSection, QString::fromLatin1(k), v); };
    b("Header", Header);
    b("IncludeFilename", IncludeFilename);
    b("IncludeFilenamePath", IncludeFilenamePath);
    b("SwitchPath", SwitchPath);
    b("IncludeSize", IncludeSize);
    b("SizeBytes", SizeBytes);
    b("IncludeFileType", IncludeFileType);
    b("IncludeCreated", IncludeCreated);
    b("IncludeModified", IncludeModified);
    b("IncludeMD5", IncludeMD5);
    b("IncludeSHA1", IncludeSHA1);
    b("IncludeCRC32", IncludeCRC32);
    b("CopyToClipboard", CopyToClipboard);
    ini.WriteString(kSection, QStringLiteral("InitialDir"), InitialDir);
}

bool TFileListOptions::AnyOutput() const
{
    // SizeBytes and CopyToClipboard are left out: one only changes how a size is written, the
    // other adds nothing to the text.
    return Header || IncludeFilename || IncludeFilenamePath || SwitchPath || IncludeSize || IncludeFileType
           || IncludeCreated || IncludeModified || IncludeMD5 || IncludeSHA1 || IncludeCRC32;
}

QString CsvField(const QString& text)
{
    // The emptiness test must precede front() and back(), which are not allowed on an empty
    // string. Empty text therefore stays unquoted.
    const bool quote = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"'))
                       || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))
                       || (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    if (!quote)
        return text;
    QString t = text;
    // Inner quotes are doubled before the outer pair is added; the other order would double the
    // outer ones too. The text a"b becomes "a""b".
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QString FileListHeader(const TFileListOptions& o)
{
    // The order of these tests is the column order and has to match FileListLine(); a column added
    // or moved in one place needs the same change in the other.
    QStringList names;
    if (o.IncludeFilename)
        names << QStringLiteral("Filename");
    if (o.IncludeSize)
        names << QStringLiteral("File Size");
    if (o.IncludeFileType)
        names << QStringLiteral("File Type");
    if (o.IncludeCreated)
        names << QStringLiteral("Created Date");
    if (o.IncludeModified)
        names << QStringLiteral("Modified Date");
    if (o.IncludeMD5)
        names << QStringLiteral("MD5");
    if (o.IncludeSHA1)
        names << QStringLiteral("SHA1");
    if (o.IncludeCRC32)
        names << QStringLiteral("CRC32");
    for (QString& n : names)
        n = QLatin1Char('"') + n + QLatin1Char('"');
    return names.join(QLatin1Char(','));
}

QString FileListDateText(const QDateTime& when)
{
    // An invalid date gives an empty text, so the column is still present and later fields do not
    // shift.
    if (!when.isValid())
        return {};
    const QLocale locale;
    QString text = locale.toString(when.date(), QLocale::ShortFormat);
    if (when.time() != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(when.time(), QLocale::LongFormat);
    return text;
}

QString FileListLine(const QString& path, const TFileListOptions& o)
{
    QStringList fields;
    if (o.IncludeFilename) {
        QString name = o.IncludeFilenamePath ? path : QFileInfo(path).fileName();
        if (o.SwitchPath)
            name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        fields << name;
    }
    if (o.IncludeSize) {
        const qint64 size = FileSizeOf(path);
        // The size is signed, and a negative one converted to quint64 would turn into an enormous
        // number; it is raised to 0 first. With SizeBytes the number is written as returned.
        fields << (o.SizeBytes ? QString::number(size) : FormatByteSize(quint64(qMax<qint64>(0, size))));
    }
    if (o.IncludeFileType)
        fields << LowerFileExt(path);
    if (o.IncludeCreated)
        fields << FileListDateText(FileCreationDate(path));
    if (o.IncludeModified)
        fields << (QFileInfo::exists(path) ? FileListDateText(FileModifiedDate(path)) : QString());
    if (o.IncludeMD5 || o.IncludeSHA1 || o.IncludeCRC32) {
        // One call covers all ticked digests. When it yields no result, each ticked digest still
        // adds an empty field, so the line keeps its number of columns.
        const auto d = ComputeFileDigests(path, o.IncludeMD5, o.IncludeSHA1, o.IncludeCRC32);
        if (o.IncludeMD5)
            fields << (d ? d->md5 : QString());
        if (o.IncludeSHA1)
            fields << (d ? d->sha1 : QString());
        if (o.IncludeCRC32)
            fields << (d ? d->crc32 : QString());
    }
    // Quoting is applied last and to every field, since not only names can hold commas: a locale's
    // date format may as well.
    for (QString& f : fields)
        f = CsvField(f);
    return fields.join(QLatin1Char(','));
}

TFileListResult WriteFileList(const QString& fileName, const QStringList& files, const TFileListOptions& o,
                              TGeneratorProgress* progress)
{
    TFileListResult r;
    QString text;
    if (o.Header)
        text += FileListHeader(o) + QStringLiteral("\r\n");
    // Set before any line is built, so a reader of the progress has the total to hold Done
    // against. Done is only counted up here, never reset.
    if (progress)
        progress->Total = int(files.size());
    // The first function builds a line and skips the file work once Stop is set; the second
    // receives the lines in order. It tests Stop again before appending, so the empty string of a
    // skipped file does not enter the text as a blank line.
    const bool stopped = RunInOrder<QString>(
        int(files.size()), {},
        [&](int i) { return progress && progress->Stop ? QString() : FileListLine(files[i], o); },
        [&](int, QString& line) {
            if (progress && progress->Stop)
                return false;
            text += line + QStringLiteral("\r\n");
            ++r.Files;
            if (progress)
                ++progress->Done;
            return true;
        });
    if (stopped) {
        // Returns ahead of the write. Text stays empty, while Files tells how many lines had been
        // collected.
        r.status = TFileListResult::Status::Stopped;
        r.Message = QStringLiteral("Stopped.");
        return r;
    }
    // Filled before writing, so the caller has the complete list even when the write fails.
    r.Text = text;
    const WriteResult w = WriteFileAtomic(fileName, text.toUtf8(), OldFilePolicy::Trash);
    if (!w) {
        r.status = TFileListResult::Status::WriteError;
        r.Write = w.status;
        r.Message = w.message;
    }
    return r;
}
