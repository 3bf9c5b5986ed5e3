/*
 * Reads and writes batch resize jobs and runs them, turning each listed file into one output per
 * size row. In a run, workers call prepare, which loads, resizes, encodes into a staging folder
 * and works out the output path. The calls to commit follow in list order and do the logging, the
 * renaming on a clash and the move into place. The claimed names, the counters and the log belong
 * to commit, so prepare must leave them alone. The two meet in the Prepared item, whose leftover
 * staged files go to discard.
 */
#include "uBatchResizeJob.h"

#include "uBatchCommon.h"

#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"
#include "foundation/uSizePresets.h"
#include "foundation/uFileOperations.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uListFiles.h"
#include "foundation/uMacros.h"
#include "foundation/uOrderedRun.h"
#include "foundation/uResample.h"
#include "foundation/uTextUtils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

// The extern declaration in the header gives this const external linkage. Each TBatchResizeOptions
// copies it when constructed, so none should be built during the static initialisation of another
// source file, where the order is not fixed.
const QString BatchResizeDefaultMask = QStringLiteral("#FILEPARTNOEXT# - #WIDTH# x #HEIGHT##EXTPART#");

namespace {
const QString kFiles = QStringLiteral("Files");
const QString kSizes = QStringLiteral("Sizes");
const QString kReplace = QStringLiteral("ReplacementTable");
const QString kOptions = QStringLiteral("Options");

// Rows are stored as "first|second||||"; a line with fewer than two pieces is dropped.
template <typename Row>
void readRows(const TBigIniFile& ini, const QString& section, std::vector<Row>& rows)
{
    rows.clear();
    QStringList lines;
    ini.ReadNumberedList(section, lines);
    for (const QString& line : std::as_const(lines)) {
        QStringList pieces;
        SplitByChar(pieces, line, QLatin1Char('|'));
        // The trailing bars written by rowLine only add pieces that are not read: "Large|web||||"
        // gives "Large" and "web".
        if (pieces.size() >= 2)
            rows.push_back(Row{pieces[0], pieces[1]});
    }
}

// True when a sub-folder or an output name read from a job would put the output anywhere but
// inside its folder: an absolute part, ".." climbing out, or a link inside leading elsewhere.
bool BatchPathLeavesFolder(const QString& subFolder, const QString& outName, const QString& output,
                           const QString& folder)
{
    // An absolute part has to be tested by itself, because joining hides it: "/out/" plus "/tmp/"
    // gives "/out//tmp/", which as a path lies inside "/out".
    if (QDir::isAbsolutePath(subFolder) || QDir::isAbsolutePath(outName))
        return true;
    return !PathInsideFolder(output, folder);
}

QString rowLine(const QString& a, const QString& b) { return a + QLatin1Char('|') + b + QStringLiteral("||||"); }

}

// Compares field by field, so a field added to the options must be added here too; otherwise two
// jobs that differ only in it compare as equal.
bool operator==(const TBatchResizeOptions& a, const TBatchResizeOptions& b)
{
    return a.Proportional == b.Proportional && a.FastResize == b.FastResize && a.SameAsSource == b.SameAsSource
        && a.Overwrite == b.Overwrite && a.OutputDir == b.OutputDir && a.ResampleFilter == b.ResampleFilter
        && a.Mask == b.Mask;
}
bool operator==(const TBatchResizeSize& a, const TBatchResizeSize& b)
{
    return a.Preset == b.Preset && a.SubFolder == b.SubFolder;
}
bool operator==(const TBatchResizeReplace& a, const TBatchResizeReplace& b) { return a.From == b.From && a.To == b.To; }

// Overwrites the whole job, so one that already holds data can be passed in. The fallbacks for
// missing keys repeat the member defaults of TBatchResizeOptions (Overwrite true, filter 10, the
// default mask) and have to change together with them.
void ReadBatchResizeJob(const TBigIniFile& ini, TBatchResizeJob& job)
{
    job.Files.clear();
    ini.ReadNumberedList(kFiles, job.Files);
    readRows(ini, kSizes, job.Sizes);
    readRows(ini, kReplace, job.Replacements);
    TBatchResizeOptions& o = job.Options;
    o.Proportional = ini.ReadBool(kOptions, QStringLiteral("Proportional"), false);
    o.FastResize = ini.ReadBool(kOptions, QStringLiteral("FastResize"), false);
    o.SameAsSource = ini.ReadBool(kOptions, QStringLiteral("SameAsSource"), false);
    o.Overwrite = ini.ReadBool(kOptions, QStringLiteral("Overwrite"), true);
    o.OutputDir = ini.ReadString(kOptions, QStringLiteral("OutputDir"), QString());
    o.ResampleFilter = ini.ReadInteger(kOptions, QStringLiteral("ResampleFilter"), 10);
    o.Mask = ini.ReadString(kOptions, QStringLiteral("Mask"), BatchResizeDefaultMask);
}

// Mirrors ReadBatchResizeJob: section and key names must match on both sides, since a key written
// under another name would be read back as its default.
void WriteBatchResizeJob(TBigIniFile& ini, const TBatchResizeJob& job)
{
    ini.WriteNumberedList(kFiles, job.Files);
    QStringList lines;
    for (const TBatchResizeSize& s : job.Sizes)
        lines << rowLine(s.Preset, s.SubFolder);
    ini.WriteNumberedList(kSizes, lines);
    // The list is used again for the next section; without clearing it the size rows would be
    // written into the replacement table as well.
    lines.clear();
    for (const TBatchResizeReplace& r : job.Replacements)
        lines << rowLine(r.From, r.To);
    ini.WriteNumberedList(kReplace, lines);
    const TBatchResizeOptions& o = job.Options;
    ini.WriteBool(kOptions, QStringLiteral("Proportional"), o.Proportional);
    ini.WriteBool(kOptions, QStringLiteral("FastResize"), o.FastResize);
    ini.WriteBool(kOptions, QStringLiteral("SameAsSource"), o.SameAsSource);
    ini.WriteBool(kOptions, QStringLiteral("Overwrite"), o.Overwrite);
    ini.WriteString(kOptions, QStringLiteral("OutputDir"), o.OutputDir);
    ini.WriteInteger(kOptions, QStringLiteral("ResampleFilter"), o.ResampleFilter);
    ini.WriteString(kOptions, QStringLiteral("Mask"), o.Mask);
}

void LoadBatchResizeJob(const QString& path, TBatchResizeJob& job)
{
    const TBigIniFile ini(path);
    ReadBatchResizeJob(ini, job);
    // Entries are stored as full paths; a relative one is taken against the job's folder.
    const QString folder = QFileInfo(path).absolutePath();
    QStringList resolved;
    // Blank entries are dropped and the rest keep their order. Trimming serves only the test, so
    // spaces at the ends of an absolute path survive.
    for (const QString& f : std::as_const(job.Files))
        if (!f.trimmed().isEmpty())
            resolved << (f.startsWith(QLatin1Char('/')) ? f : ListLineToPath(folder, f));
    job.Files = resolved;
}

bool SaveBatchResizeJob(const QString& path, const TBatchResizeJob& job, QString* error)
{
    TBigIniFile ini(path);
    // Opening reads whatever is at the path already. If that fails, the save ends here, before the
    // job is written into ini or the file is updated.
    if (ini.LoadFailed()) {
        if (error)
            *error = ini.LastError();
        return false;
    }
    WriteBatchResizeJob(ini, job);
    if (!ini.UpdateFile()) {
        if (error)
            *error = ini.LastError();
        return false;
    }
    return true;
}

// The box is turned first and the fit uses the turned box. A 3000 x 4000 source with a 1920 x 1080
// preset gets a 1080 x 1920 box; with proportional on, the width is the tighter limit (1080 / 3000
// = 0.36), which gives 1080 x 1440. With it off, the box itself is the result and the picture is
// stretched to it.
QSize BatchResizeTarget(QSize source, QSize preset, bool proportional)
{
    QSize box = preset;
    if (source.height() > source.width())
        box.transpose();
    return proportional ? FitProportional(source, box) : box;
}

QString BatchResizeReplaceName(const QString& name, const std::vector<TBatchResizeReplace>& rows)
{
    QString r = name;
    // Each row works on the result of the row before it, so order matters: with "a" to "b"
    // followed by "b" to "c", the name "a1" ends as "c1". A row with an empty From has nothing to
    // search for and is passed over.
    for (const TBatchResizeReplace& row : rows)
        if (!row.From.isEmpty())
            r = ReplaceAllText(r, row.From, row.To);
    return r;
}

QStringList BatchResizePresetTitles(const QString& iniFile) { return ReadSizePresetTitles(iniFile); }

QString BatchResizePresetDir(const QString& iniFile, const QString& title)
{
    return ReadSizePreset(iniFile, title, -1, -1, title + QLatin1Char('/')).Dir;
}

// The input is taken by value because job, o and the lambdas refer into it for the whole run. The
// stop flag and the callbacks are references and must outlive the call.
TBatchResizeResult RunBatchResize(TBatchResizeInput input, const std::atomic_bool& stop,
                                  const TBatchResizeCallbacks& cb, const TOrderedRunOptions& runOptions)
{
    const auto log = [&](const QString& line) {
        if (cb.Log)
            cb.Log(line);
    };
    const QString rule(55, QLatin1Char('-'));
    const TBatchResizeJob& job = input.Job;
    const TBatchResizeOptions& o = job.Options;
    const QString mask = o.Mask.trimmed().isEmpty() ? BatchResizeDefaultMask : o.Mask;
    const QStringList captions = ResampleFilterCaptions();
    // Codes 0 to 9 pass through and anything else becomes 10, so both -1 and 42 end as 10.
    const int filterCode = o.ResampleFilter >= 0 && o.ResampleFilter <= 9 ? o.ResampleFilter : 10;
    const ResampleFilter filter = ResampleFilterFromCode(filterCode);
    // A folder text of nothing but spaces counts as empty, which later sends the outputs to each
    // source's own folder.
    const QString outputDir = BatchDirWithSlash(o.OutputDir.trimmed().isEmpty() ? QString() : o.OutputDir);

    log(QStringLiteral("Job Start @ ") + BatchNowText());
    log(rule);
    log(QStringLiteral("File Mask: ") + mask);
    log(o.FastResize ? QStringLiteral("Resample Type : Simple") : QStringLiteral("Resample Type: Fine"));
    log(o.ResampleFilter >= 0 && o.ResampleFilter < captions.size()
            ? QStringLiteral("Resample Filter: ") + captions[o.ResampleFilter]
            : QStringLiteral("Resample Filter: Default - Best"));
    log(o.Overwrite ? QStringLiteral("Overwrite: True") : QStringLiteral("Overwrite: False"));
    log(o.SameAsSource ? QStringLiteral("Output Options: Same As Source") : QStringLiteral("Output Options: ") + outputDir);
    log(o.Proportional ? QStringLiteral("Proportional Resize: True") : QStringLiteral("Proportional Resize: False"));
    log(rule);

    QElapsedTimer timer;
    timer.start();
    TBatchResizeResult result;
    // Starts with the sources claimed. Only commit asks and extends this set, so a worker never
    // sees it while it changes.
    TBatchClaimedNames claimed(job.Files);
    const int files = int(job.Files.size());
    const int sizes = int(job.Sizes.size());
    int operations = 0;

    // Workers read each file once, resize it to every size row and encode each result into a
    // staging folder inside its output folder (so it is later moved into place by a rename).
    // What depends on the files written before (sub-folders, free names, the trash, the move,
    // the log) happens here, in list order.
    enum class Outcome { Failed, Ready };
    struct SizeOut {
        QStringList lines;  // log lines written before the output is placed
        // Failed is the starting value, so each early exit in prepare leaves a failed row without
        // setting anything; only the last step turns it to Ready.
        Outcome outcome = Outcome::Failed;
        QString temp;       // the finished file
        QString output;     // where it goes
    };
    struct Prepared {
        bool found = false;
        QString loadLine;
        std::vector<SizeOut> sizes;  // fewer than the rows when a stop came in between
    };
    TStagingFolders staging(QStringLiteral(".resize-XXXXXX"));
    // Runs on a worker, possibly for several files at once. It may read the job, but whatever it
    // finds out goes into the returned item, log lines included, because writing them here would
    // mix the lines of different files.
    const auto prepare = [&](int i) {
        Prepared p;
        const QString source = job.Files[i];
        const QFileInfo sfi(source);
        const QString name =
            job.Replacements.empty() ? sfi.fileName() : BatchResizeReplaceName(sfi.fileName(), job.Replacements);
        p.found = sfi.isFile();
        if (!p.found)
            return p;
        // Stays null when loading fails. The size loop still runs then, so each size row gets its
        // own line and counts as failed.
        QImage image;
        const ImageResult loaded = LoadImageFile(source);
        if (loaded.ok()) {
            image = loaded.image;
            p.loadLine = QStringLiteral("Loaded [") + sfi.fileName() + QStringLiteral("] - [") + QString::number(image.width())
                + QStringLiteral(" x ") + QString::number(image.height()) + QStringLiteral("] - For Resizing");
        } else {
            p.loadLine = QStringLiteral("Error Loading [") + source + QStringLiteral("]! ") + loaded.message;
        }
        const QString baseFolder =
            o.SameAsSource || outputDir.isEmpty() ? BatchDirWithSlash(sfi.absolutePath()) : outputDir;

        // Presets are read afresh for each file, so edits made during a long run take effect.
        const TBigIniFile presets(input.PresetFile);
        for (int k = 0; k < sizes; ++k) {
            // A stop leaves p.sizes shorter than the job's size list; commit takes the missing
            // rows as the sign of a stopped run.
            if (stop.load())
                break;
            // The reference holds only until the next emplace_back, which may move the vector's
            // storage, so it must not be kept beyond this pass of the loop.
            SizeOut& out = p.sizes.emplace_back();
            const TBatchResizeSize& row = job.Sizes[k];
            const TSizePreset preset = SizePresetOf(presets, row.Preset, -1, -1, QString());
            const int w = preset.Width;
            const int h = preset.Height;
            // The -1 passed above as width and height lies below 1, so a preset left with those
            // values is skipped here as well.
            if (w < 1 || h < 1) {
                out.lines << QStringLiteral("[") + row.Preset + QStringLiteral("] - Skipping, Corrupt Preset!");
                continue;
            }
            if (image.isNull() || image.width() == 0 || image.height() == 0) {
                out.lines << QStringLiteral("Source Image is Empty - Skipped - [") + source + QStringLiteral("]");
                continue;
            }
            const QSize target = BatchResizeTarget(image.size(), QSize(w, h), o.Proportional);
            const QImage resized = ResampleImage(image, target, filter, o.FastResize);
            if (resized.isNull()) {
                out.lines << QStringLiteral("Error While Resizing [") + source + QStringLiteral("]");
                continue;
            }
            out.lines << QStringLiteral("Resized To [") + IntToStrThousands(resized.width()) + QStringLiteral(" x ")
                    + IntToStrThousands(resized.height()) + QStringLiteral("]");

            // The writer picks the format by extension and names a source it cannot write
            // ".png"; the name it used is the one the mask sees and the one moved into place.
            const TStagedImage staged = StageImage(
                staging, baseFolder, QString::number(i) + QLatin1Char('-') + QString::number(k) + QLatin1Char('/') + sfi.fileName(),
                resized);
            if (staged.NoFolder) {
                out.lines << QStringLiteral("Could not create a temporary folder - ") + staged.Error;
                continue;
            }
            if (!staged.ok()) {
                out.lines << QStringLiteral("Error While Saving [") + staged.Requested + QStringLiteral("] ") + staged.Error;
                continue;
            }
            const QString temp = staged.Path;

            QString folder = baseFolder;
            const QString subFolder = SlashesToBackslashes(row.SubFolder);
            if (!row.SubFolder.trimmed().isEmpty())
                folder += BatchDirWithSlash(subFolder);
            QString outName = ExpandRenameMask(mask, temp, name, i);
            // Has to follow the expansion, because "#" marks the fields of a mask: changed
            // earlier, "@WIDTH@" would become a field. In the expanded name "@1" simply ends as
            // "#1".
            outName.replace(QLatin1Char('@'), QLatin1Char('#'));
            outName = StripInvalidFileChars(outName);
            QString output = folder + outName;
            // A mask without an extension takes the one the writer used, so "photo" staged as a
            // .png file becomes "photo.png".
            if (QFileInfo(outName).suffix().isEmpty())
                output += QLatin1Char('.') + QFileInfo(temp).suffix();

            // The sub-folder and the mask come from the job file: together they may only name
            // a place inside the output folder (no "..", no absolute part, no link leading out).
            if (BatchPathLeavesFolder(subFolder, outName, output, baseFolder)) {
                out.lines << QStringLiteral("Refused [") + output + QStringLiteral("] - leads outside the output folder [")
                        + baseFolder + QStringLiteral("]");
                // out.temp is not set yet, so neither commit nor discard knows of this file; it
                // has to be removed here.
                QFile::remove(temp);
                continue;
            }
            out.output = QDir::cleanPath(output);  // "a/../b" names b, whether or not a exists
            // The path is handed over only together with Ready. From here on commit or discard has
            // to remove the staged file.
            out.temp = temp;
            out.outcome = Outcome::Ready;
        }
        return p;
    };
    // Rows that failed in prepare and rows that commit has already taken have an empty temp, so
    // only files still waiting are removed.
    const auto discard = [](Prepared& p) {
        for (const SizeOut& s : p.sizes)
            if (!s.temp.isEmpty())
                QFile::remove(s.temp);
    };
    const auto commit = [&](int i, Prepared& p) {
        const QString source = job.Files[i];
        if (!job.Replacements.empty())
            log(QStringLiteral("Running Replacement Table - [") + IntToStrThousands(qint64(job.Replacements.size()))
                + QStringLiteral("] items."));
        if (!p.found) {
            log(QStringLiteral("File Not Found - Skipped - [") + source + QStringLiteral("]"));
            // A missing file fails once per size row, so with three sizes it adds 3 to Failed.
            // Returning true lets the run go on with the next file.
            result.Failed += sizes;
            return true;
        }
        log(p.loadLine);
        for (int k = 0; k < sizes; ++k) {
            // Counted before the stop test, so the number passed to SizeProgress includes the
            // resize about to be placed.
            ++operations;
            if (cb.SizeProgress)
                cb.SizeProgress(k, operations);
            // The second test also keeps the index below within bounds when prepare broke off
            // early.
            if (stop.load() || k >= int(p.sizes.size())) {
                // The file's closing rule is written as after its last resize.
                result.Stopped = true;
                log(rule);
                return false;
            }
            SizeOut& s = p.sizes[size_t(k)];
            // Logged for failed rows too, since these lines hold the reason for the failure.
            for (const QString& line : std::as_const(s.lines))
                log(line);
            if (s.outcome == Outcome::Failed) {
                ++result.Failed;
                continue;
            }
            // Takes the path out of the item, so a later discard of the same item, after a stop at
            // the next size, does not touch this file again. From here each way out has to remove
            // temp itself.
            const QString temp = std::exchange(s.temp, QString());
            QString output = s.output;
            if (!QDir().mkpath(QFileInfo(output).absolutePath())) {
                log(QStringLiteral("Failed To Create - [") + output + QStringLiteral("] - folder could not be made"));
                ++result.Failed;
                QFile::remove(temp);
                continue;
            }
            // Two sources can lead to one name, for example a/photo.jpg and b/photo.jpg under a
            // mask that uses only the file name. The first takes it and claims it; the second is
            // caught here and gets a free name. The checks below then look at the new name.
            if (claimed.IsClaimed(output)) {
                const QString renamed = claimed.FreeName(output);
                log(QFileInfo(output).fileName() + QStringLiteral(" - Is a source or an output of this run, writing [")
                    + renamed + QStringLiteral("]"));
                output = renamed;
            }
            // A link at the output name (even one leading nowhere) counts as an existing file;
            // it is replaced, never written through.
            const QFileInfo ofi(output);
            // exists() follows a link and is false when its target is gone, hence the extra
            // isSymLink() test. The answer is kept because after the move the path holds the new
            // file.
            const bool existed = ofi.exists() || ofi.isSymLink();
            if (ofi.isDir() && !ofi.isSymLink()) {
                log(QStringLiteral("Failed To Create - [") + output + QStringLiteral("] - a folder is in the way"));
                ++result.Failed;
            } else if (existed && !o.Overwrite) {
                log(QStringLiteral("Skipping [") + ofi.fileName() + QStringLiteral("] - Due to options"));
                ++result.Skipped;
            } else {
                // The finished file takes the output's place; an existing output goes to the
                // trash only then, and one the trash refuses stays.
                const WriteResult placed = MoveIntoPlace(temp, output);
                if (existed && placed.ok())
                    log(ofi.fileName() + QStringLiteral(" - Existed - Automatically removed to Recycle Bin."));
                if (placed.status == WriteStatus::TrashRefused)
                    log(ofi.fileName() + QStringLiteral(" - Existed - Failed to Recycle! ") + placed.message);
                if (placed) {
                    // Claimed only after a successful move, so a failed output does not block its
                    // name for later items.
                    claimed.Claim(output);
                    log(QStringLiteral("Created File - [") + output + QStringLiteral("]"));
                    ++result.Created;
                } else {
                    log(QStringLiteral("Failed To Create - [") + output + QStringLiteral("] ") + placed.message);
                    ++result.Failed;
                }
            }
            // Clears the staged file after a skip, a folder in the way or a failed move. After a
            // successful move nothing is left at this path and the call has no effect.
            QFile::remove(temp);
        }
        log(rule);
        return true;
    };
    // prepare runs on the workers, commit in list order, and discard gets the items that were not
    // committed. The return value replaces what commit stored in Stopped and so also covers a stop
    // between two files.
    result.Stopped = RunBatchInOrder<Prepared>(files, runOptions, stop, cb.FileProgress, prepare, commit, discard);

    const qint64 elapsed = timer.elapsed();
    if (result.Stopped) {
        log(QStringLiteral("Job Terminated @ ") + BatchNowText());
    } else {
        log(QStringLiteral("Job Completed @ ") + BatchNowText());
        log(QStringLiteral("Files Processed: ") + IntToStrThousands(files));
        log(QStringLiteral("Sizes Processed: ") + IntToStrThousands(sizes));
        // Worked out from the list lengths, not from the running counter: 12 files and 3 sizes
        // give 36.
        log(QStringLiteral("Total Operations: ") + IntToStrThousands(qint64(files) * sizes));
    }
    log(QStringLiteral("Created: [") + IntToStrThousands(result.Created) + QStringLiteral("] Skipped: [")
        + IntToStrThousands(result.Skipped) + QStringLiteral("] Failed: [") + IntToStrThousands(result.Failed)
        + QStringLiteral("]"));
    log(QStringLiteral("Time Taken: ") + FormatMilliseconds(quint32(elapsed)));
    log(rule);
    return result;
}
