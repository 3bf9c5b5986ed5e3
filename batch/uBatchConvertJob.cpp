/*
 * Stores conversion jobs and the remembered defaults in INI form, and runs a job. A run has two
 * halves: prepare turns one source into a staged file and a Prepared record, and commit takes
 * those records in list order to settle the final name, replace or skip, and remove the original.
 * Of the two, only commit touches the claimed names, the counts and the log, so moving such work
 * into prepare would expose it to several workers at once. RunBatchInOrder joins the halves and is
 * handed discard for staged files that are not wanted.
 */
#include "uBatchConvertJob.h"

#include "uBatchCommon.h"

#include "foundation/uBigIni.h"
#include "foundation/uFileOperations.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uListFiles.h"
#include "foundation/uOrderedRun.h"
#include "foundation/uTextUtils.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

namespace {
const QString kFiles = QStringLiteral("Files");
const QString kOptions = QStringLiteral("Options");
const QString kDefaults = QStringLiteral("BatchConvert");

QString withSlash(const QString& dir) { return BatchDirWithSlash(dir); }
}

// Covers every field of the options, so a new field must be added here or a change to it goes
// unnoticed. Folders are compared as text: "/out" and "/out/" count as different.
bool operator==(const TBatchConvertOptions& a, const TBatchConvertOptions& b)
{
    return a.Overwrite == b.Overwrite && a.DeleteOriginal == b.DeleteOriginal && a.UseSource == b.UseSource
        && a.OutputDir == b.OutputDir && a.OutputFormat == b.OutputFormat && a.CloseDialog == b.CloseDialog
        && a.CloseAction == b.CloseAction;
}

QStringList BatchConvertFormats()
{
    // The position in this list is the number stored in job files and defaults, and it must match
    // the order of exts in BatchConvertExtension. Inserting a format in the middle would change
    // the meaning of saved jobs; add new ones at the end of both.
    return {QStringLiteral("JPEG Images"), QStringLiteral("PNG Images"), QStringLiteral("AVIF Images"),
            QStringLiteral("WebP Images"), QStringLiteral("BMP Images"), QStringLiteral("GIF Images")};
}

QStringList BatchConvertCloseActions()
{
    return {QStringLiteral("No Action"), QStringLiteral("Open Output Folder in Tamrindo"),
            QStringLiteral("Open Output Folder in Explorer")};
}

QString BatchConvertExtension(int formatCode)
{
    static const char* const exts[] = {".jpg", ".png", ".avif", ".webp", ".bmp", ".gif"};
    // The code may come straight from an INI file and is not checked on reading, so -1 or 6
    // reaches this point and must not index the six entries.
    if (formatCode < 0 || formatCode >= int(std::size(exts)))
        return QStringLiteral(".png");
    return QString::fromLatin1(exts[formatCode]);
}

void ReadBatchConvertJob(const TBigIniFile& ini, QStringList& files, TBatchConvertOptions& o)
{
    files.clear();
    ini.ReadNumberedList(kFiles, files);
    // The fallback values here repeat the initialisers of TBatchConvertOptions and those in
    // ReadBatchConvertDefaults; change them together.
    o.Overwrite = ini.ReadBool(kOptions, QStringLiteral("Overwrite"), true);
    o.DeleteOriginal = ini.ReadBool(kOptions, QStringLiteral("DeleteOriginal"), false);
    o.UseSource = ini.ReadBool(kOptions, QStringLiteral("UseSource"), false);
    o.OutputDir = withSlash(ini.ReadString(kOptions, QStringLiteral("OutputDir"), QString()));
    o.OutputFormat = ini.ReadInteger(kOptions, QStringLiteral("OutputFormat"), 0);
    o.CloseDialog = ini.ReadBool(kOptions, QStringLiteral("CloseDialog"), false);
    o.CloseAction = ini.ReadInteger(kOptions, QStringLiteral("CloseAction"), 0);
}

void WriteBatchConvertJob(TBigIniFile& ini, const QStringList& files, const TBatchConvertOptions& o)
{
    ini.WriteNumberedList(kFiles, files);
    ini.WriteBool(kOptions, QStringLiteral("Overwrite"), o.Overwrite);
    ini.WriteBool(kOptions, QStringLiteral("DeleteOriginal"), o.DeleteOriginal);
    ini.WriteBool(kOptions, QStringLiteral("UseSource"), o.UseSource);
    ini.WriteString(kOptions, QStringLiteral("OutputDir"), withSlash(o.OutputDir));
    ini.WriteInteger(kOptions, QStringLiteral("OutputFormat"), o.OutputFormat);
    ini.WriteBool(kOptions, QStringLiteral("CloseDialog"), o.CloseDialog);
    ini.WriteInteger(kOptions, QStringLiteral("CloseAction"), o.CloseAction);
}

void LoadBatchConvertJob(const QString& path, QStringList& files, TBatchConvertOptions& options)
{
    const TBigIniFile ini(path);
    ReadBatchConvertJob(ini, files, options);
    // Entries are stored as full paths; a relative one is taken against the job's folder,
    // never against the process's working folder.
    const QString folder = QFileInfo(path).absolutePath();
    QStringList resolved;
    // An entry of spaces alone is dropped, but a kept entry is passed on untrimmed, since spaces
    // can belong to a file name.
    for (const QString& f : std::as_const(files))
        if (!f.trimmed().isEmpty())
            resolved << (f.startsWith(QLatin1Char('/')) ? f : ListLineToPath(folder, f));
    files = resolved;
}

bool SaveBatchConvertJob(const QString& path, const QStringList& files, const TBatchConvertOptions& options,
                         QString* error)
{
    TBigIniFile ini(path);
    // The store is loaded from the existing file so that keys the job does not use survive the
    // update. Writing after a failed load could lose them, so the save ends here with the file
    // untouched.
    if (ini.LoadFailed()) {
        if (error)
            *error = ini.LastError();
        return false;
    }
    WriteBatchConvertJob(ini, files, options);
    if (!ini.UpdateFile()) {
        if (error)
            *error = ini.LastError();
        return false;
    }
    return true;
}

void ReadBatchConvertDefaults(const TBigIniFile& ini, TBatchConvertOptions& o)
{
    o.CloseDialog = ini.ReadBool(kDefaults, QStringLiteral("CloseDialog"), false);
    o.DeleteOriginal = ini.ReadBool(kDefaults, QStringLiteral("DeleteOriginal"), false);
    o.Overwrite = ini.ReadBool(kDefaults, QStringLiteral("Overwrite"), true);
    // The key is "UseSourceDir" in the defaults but "UseSource" in a job file. Making them alike
    // would lose the setting in files already saved.
    o.UseSource = ini.ReadBool(kDefaults, QStringLiteral("UseSourceDir"), false);
    o.OutputDir = withSlash(ini.ReadString(kDefaults, QStringLiteral("OutputDir"), QString()));
    o.OutputFormat = ini.ReadInteger(kDefaults, QStringLiteral("OutputFormat"), 0);
    o.CloseAction = ini.ReadInteger(kDefaults, QStringLiteral("CloseAction"), 0);
}

void WriteBatchConvertDefaults(TBigIniFile& ini, const TBatchConvertOptions& o)
{
    ini.WriteBool(kDefaults, QStringLiteral("CloseDialog"), o.CloseDialog);
    ini.WriteBool(kDefaults, QStringLiteral("DeleteOriginal"), o.DeleteOriginal);
    ini.WriteBool(kDefaults, QStringLiteral("Overwrite"), o.Overwrite);
    ini.WriteBool(kDefaults, QStringLiteral("UseSourceDir"), o.UseSource);
    ini.WriteString(kDefaults, QStringLiteral("OutputDir"), withSlash(o.OutputDir));
    ini.WriteInteger(kDefaults, QStringLiteral("OutputFormat"), o.OutputFormat);
    ini.WriteInteger(kDefaults, QStringLiteral("CloseAction"), o.CloseAction);
}

TBatchConvertResult RunBatchConvert(TBatchConvertInput input, const std::atomic_bool& stop,
                                    const TBatchConvertCallbacks& cb, const TOrderedRunOptions& runOptions)
{
    const auto log = [&](const QString& line) {
        if (cb.Log)
            cb.Log(line);
    };
    const QString rule(37, QLatin1Char('-'));
    const TBatchConvertOptions& o = input.Options;
    const QStringList formats = BatchConvertFormats();
    const QString ext = BatchConvertExtension(o.OutputFormat);
    const QString outDir = withSlash(o.OutputDir);

    log(rule);
    log(QStringLiteral("Starting run @ ") + BatchNowText());
    log(QStringLiteral("Converting: [") + IntToStrThousands(input.Files.size()) + QStringLiteral("] files."));
    log(o.OutputFormat >= 0 && o.OutputFormat < formats.size()
            ? QStringLiteral("Output Type: ") + formats[o.OutputFormat]
            : QStringLiteral("Output Type: Default PNG Image"));
    log(o.UseSource ? QStringLiteral("Output To: Source Directory") : QStringLiteral("Output To: ") + outDir);
    log(rule);

    QElapsedTimer timer;
    timer.start();
    TBatchConvertResult result;

    // Every listed source and every file this run has written: no target may land on one.
    TBatchClaimedNames claimed(input.Files);

    // The folder matters only when targets don't go beside their sources. Without it no file is
    // processed and all count as failed: five files give Failed 5, and the closing summary is
    // still logged.
    const bool outDirOk = o.UseSource || (!outDir.isEmpty() && QFileInfo(outDir).isDir());
    if (!outDirOk) {
        log(QStringLiteral("Output folder does not exist [") + outDir + QStringLiteral("]!"));
        result.Failed = int(input.Files.size());
    }

    // Workers read, decode and encode each file into a staging file beside its target; the
    // steps that depend on what the run wrote before (free names, the trash, the move into
    // place, the log) are taken here in list order.
    struct Prepared {
        bool isSource = false;  // the target is the source itself
        QString target;         // the name asked for, before any free-name change
        bool loaded = false;
        QString loadError;
        QString staged;         // the finished file, empty when the encoding failed
        QString stageError;     // why, with the staging name standing for the target
        WriteStatus stageStatus = WriteStatus::Ok;
    };
    TStagingFolders staging(QStringLiteral(".convert-XXXXXX"));
    const auto prepare = [&](int i) {
        Prepared p;
        const QString source = input.Files.at(i);
        const QFileInfo sfi(source);
        const QString folder = o.UseSource ? withSlash(sfi.absolutePath()) : outDir;
        // completeBaseName drops just the last suffix, so "trip.day1.png" asks for "trip.day1.jpg"
        // and not "trip.jpg".
        p.target = ImageOutputName(folder + sfi.completeBaseName() + ext);
        // Comparing path keys catches equal names; IsSameFile also catches a target that reaches
        // the source by another path. The test comes before decoding, so loaded stays false and
        // commit must look at isSource first, or the row would be reported as a load error.
        if (BatchPathKey(p.target) == BatchPathKey(source) || IsSameFile(p.target, source)) {
            p.isSource = true;
            return p;
        }
        const ImageResult image = LoadImageFile(source);
        p.loaded = image.ok();
        p.loadError = image.message;
        if (!p.loaded)
            return p;
        // The index keeps staging names apart. "/a/x.png" and "/b/x.png" both ask for the same
        // target in one output folder, yet as files 0 and 1 they are staged under names starting
        // "0." and "1.".
        const TStagedImage staged =
            StageImage(staging, folder, QString::number(i) + QLatin1Char('.') + QFileInfo(p.target).suffix(), image.image);
        if (staged.ok()) {
            p.staged = staged.Path;
        } else if (staged.NoFolder) {
            p.stageError = QStringLiteral("No room for a temporary file - ") + staged.Error;
            p.stageStatus = staged.Status;
        } else {
            p.stageError = staged.Error;
            // Commit may still change the target's name, so the message can't name it yet. The
            // staging path is swapped for a control character that is very unlikely in a message,
            // and commit puts the final target there.
            p.stageError.replace(staged.Requested, QStringLiteral("\x01"));
            p.stageStatus = staged.Status;
        }
        return p;
    };
    // A record without a staged file needs no cleaning up. Commit also calls this when it skips an
    // existing target, because the finished file is no longer wanted then.
    const auto discard = [](Prepared& p) {
        if (!p.staged.isEmpty())
            QFile::remove(p.staged);
    };
    const auto commit = [&](int i, Prepared& p) {
        const QString source = input.Files.at(i);
        QString target = p.target;
        if (p.isSource) {
            log(target + QStringLiteral(" - Is the source file - Skipping!"));
            ++result.Skipped;
            return true;
        }
        // The name may belong to a listed source or to an earlier output. With a.png and a.bmp
        // going to JPEG in one folder, the first takes a.jpg and the second gets a free name. This
        // precedes the load test, so the renaming is logged even for a source that failed to load.
        if (claimed.IsClaimed(target)) {
            const QString renamed = claimed.FreeName(target);
            log(target + QStringLiteral(" - Name used by another file of this run, writing [") + renamed
                + QStringLiteral("]"));
            target = renamed;
        }
        if (!p.loaded) {
            log(QStringLiteral("Error with file [") + source + QStringLiteral("]! ") + p.loadError);
            ++result.Failed;
            return true;
        }
        log(QStringLiteral("Loaded: [") + source + QStringLiteral("] For Conversion"));

        // A link at the target (even one leading nowhere) counts as an existing file. With
        // Overwrite on, the finished file takes its place and the old file (or the link) goes
        // to the trash; when the trash refuses it, the old file stays and the row is skipped.
        const QFileInfo tfi(target);
        // exists() follows links and is false for a dangling one, hence the separate link test.
        // The value is taken now because after the move the target exists in either case.
        const bool existed = tfi.isSymLink() || tfi.exists();
        // A real folder at the target is never replaced, even with Overwrite on. A link to a
        // folder is handled as a link and can be.
        if (existed && (!o.Overwrite || (tfi.isDir() && !tfi.isSymLink()))) {
            log(target + QStringLiteral(" - Exists - Skipping Due to Options!"));
            ++result.Skipped;
            discard(p);
            return true;
        }
        // Starts out as the failure from prepare, now with the real target in its text, and is
        // overwritten when there is a staged file to move. If encoding failed, no move is tried
        // and an existing target stays as it was.
        WriteResult placed{p.stageStatus, QString(p.stageError).replace(QStringLiteral("\x01"), target)};
        if (!p.staged.isEmpty()) {
            // The new file takes over the old one's permissions before it appears under the target
            // name. For a link they would be those of the file it points to, so they are not
            // copied.
            if (existed && !tfi.isSymLink())
                QFile::setPermissions(p.staged, tfi.permissions());
            placed = MoveIntoPlace(p.staged, target);
        }
        if (placed.status == WriteStatus::TrashRefused) {
            log(target + QStringLiteral(" - Exists - Skipping Due to Options! ") + placed.message);
            ++result.Skipped;
            return true;
        }
        if (!placed.ok()) {
            log(QStringLiteral("Error with file [") + target + QStringLiteral("]! ") + placed.message);
            ++result.Failed;
            return true;
        }
        if (existed)
            log(QStringLiteral("Existing file sent to recycle bin [") + target + QStringLiteral("]"));
        // Claimed only once the file is in place, so a row that failed or was skipped does not
        // take the name from a later one.
        claimed.Claim(target);
        log(QStringLiteral("Converted: [") + source + QStringLiteral(" - To [") + ext + QStringLiteral("]"));
        ++result.Converted;

        // Comes last, when the output is known to be in place. A refusal is logged only; the row
        // still counts as converted.
        if (o.DeleteOriginal) {
            const DeleteResult d = ShellDeleteFile(source, true, false);
            if (d.ok())
                log(QStringLiteral("Original file sent to recycle bin [") + source + QStringLiteral("]"));
            else
                log(QStringLiteral("Original file kept, recycle bin refused it [") + source + QStringLiteral("] ")
                    + d.message);
        }
        return true;
    };
    if (outDirOk)
        result.Stopped = RunBatchInOrder<Prepared>(int(input.Files.size()), runOptions, stop, cb.Progress, prepare, commit, discard);
    // Each path through commit adds exactly one to one of the three counts, so a sum below the
    // list's size means rows were left out. With ten files and a stop after four, 4 < 10 marks the
    // run as stopped; a stop that arrives after the tenth leaves it completed.
    if (outDirOk && !result.Stopped && stop.load() && result.Converted + result.Skipped + result.Failed < input.Files.size())
        result.Stopped = true;

    log(rule);
    log((result.Stopped ? QStringLiteral("Run stopped by user @ ") : QStringLiteral("Run completed @ ")) + BatchNowText());
    log(QStringLiteral("Run Time: ") + FormatMilliseconds(quint32(timer.elapsed())));
    log(QStringLiteral("Converted: [") + IntToStrThousands(result.Converted) + QStringLiteral("] Skipped: [")
        + IntToStrThousands(result.Skipped) + QStringLiteral("] Failed: [") + IntToStrThousands(result.Failed)
        + QStringLiteral("]"));
    log(rule);
    return result;
}
