/*
 * Stamps labels onto pictures and writes the results to one output folder, or does the same in
 * memory for a single file as a preview. RunFooterGen settles the folder, translates the label
 * rows once and hands three steps to RunBatchInOrder: prepare loads, stamps and stages a picture,
 * commit gives the staged file its final name, and discard removes a staged file. While files are
 * processed, counting, name claims and logging happen in commit, so they follow list order
 * whichever worker ends first. Every way out of the run goes through finish, which resets the
 * progress and logs the outcome.
 */
#include "uFooterGenRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "foundation/uFileOperations.h"
#include "foundation/uImageIO.h"
#include "foundation/uTextUtils.h"
#include "uBatchNames.h"
#include "uFooterGenProject.h"
#include "uLabelRender.h"

namespace {
constexpr int kPreviewSide = 1024;

// Both sides are held to the limit with the proportions kept: 4000 x 3000 becomes 1024 x 768. A
// smaller picture is returned as it is, sharing its pixels.
QImage previewCopy(const QImage& picture)
{
    if (picture.width() <= kPreviewSide && picture.height() <= kPreviewSide)
        return picture;
    return picture.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QString addingLine(const QString& text, const QString& file)
{
    return QStringLiteral("Adding Label [") + text + QStringLiteral("] to [") + QFileInfo(file).fileName() + QStringLiteral("]");
}
}

QString FooterGenOutputFolder(const QString& outputDir, const QString& projectFolder, QString* why)
{
    QString dir = outputDir.trimmed();
    if (dir.isEmpty()) {
        if (why)
            *why = QStringLiteral("Must have an output directory");
        return {};
    }
    if (QDir::isAbsolutePath(dir))
        return BatchDirWithSlash(QDir::cleanPath(dir));
    // Backslashes must become slashes before the path is joined and cleaned, or cleanPath would
    // not resolve a "..\" on systems where "\" is an ordinary character.
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (projectFolder.isEmpty()) {
        if (why)
            *why = QStringLiteral("Refused output directory [") + outputDir
                + QStringLiteral("] - a relative folder needs a saved project to be taken from");
        return {};
    }
    // Cleaning resolves the ".." parts before the test: "../out" under /p/job becomes /p/out and
    // is refused, while "." becomes /p/job itself, which the first comparison lets through.
    const QString full = QDir::cleanPath(projectFolder + QLatin1Char('/') + dir);
    if (full != QDir::cleanPath(projectFolder) && !PathInsideFolder(full, projectFolder)) {
        if (why)
            *why = QStringLiteral("Refused output directory [") + outputDir
                + QStringLiteral("] - leads outside the project's folder [") + projectFolder + QStringLiteral("]");
        return {};
    }
    return BatchDirWithSlash(full);
}

TFooterGenRunResult RunFooterGen(TFooterGenRunInput in, const std::atomic_bool& stop, const TFooterGenCallbacks& cb,
                                 const TOrderedRunOptions& runOptions)
{
    const auto log = [&](const QString& line) {
        if (cb.Log)
            cb.Log(line);
    };
    QElapsedTimer timer;
    timer.start();
    TFooterGenRunResult result;
    const int files = int(in.Files.size());
    log(QStringLiteral("Starting Process [") + IntToStrThousands(files) + QStringLiteral("] files to process..."));

    // A stop outranks failures in the closing line; the counts still reach the caller in result.
    const auto finish = [&] {
        if (cb.Progress)
            cb.Progress(0);
        if (result.Stopped)
            log(QStringLiteral("Process aborted!"));
        else if (result.Failed > 0)
            log(QStringLiteral("Process finished with errors! [") + IntToStrThousands(result.Failed)
                + QStringLiteral("] file(s) failed."));
        else
            log(QStringLiteral("Process complete!"));
        log(QStringLiteral("Process took [") + FormatMilliseconds(quint32(timer.elapsed())) + QStringLiteral("]."));
        return result;
    };

    QString why;
    const QString folder = FooterGenOutputFolder(in.OutputDir, in.ProjectFolder, &why);
    // The empty folder is tested first, so mkpath never sees it. Without a folder no file can be
    // written, so the whole list counts as failed.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        log(folder.isEmpty() ? why : QStringLiteral("Unable to create output directory [") + folder + QStringLiteral("]!"));
        result.Failed = files;
        return finish();
    }

    // Labels are read once; a row that cannot be read is reported once and left out.
    QList<recLabel> labels;
    for (int k = 0; k < in.Labels.size(); ++k) {
        if (const auto l = ListItemToLabel(in.Labels[k]))
            labels << *l;
        else
            log(QStringLiteral("Unable to translate label [") + QString::number(k + 1) + QStringLiteral("] - skipped!"));
    }
    const QString ext = FooterGenFormatExtension(in.OutputFormat);
    // It starts out knowing the listed sources, so a source lying in the output folder is already
    // taken before the first write.
    TBatchClaimedNames claimed(in.Files);
    TStagingFolders staging(QStringLiteral(".stamp-XXXXXX"));

    struct Prepared {
        bool found = false;
        QStringList lines;  // written before the output line
        bool ready = false;
        QString failure;
        QString temp;
        QString output;
        QImage preview;
    };
    // Runs on worker threads, several at once, so it only reads the input, labels and folder, and
    // keeps its messages in p.lines for commit to log in turn. A return before ready is set marks
    // a failure; found tells a missing file from the others.
    const auto prepare = [&](int i) {
        Prepared p;
        const QString source = in.Files.at(i);
        const QFileInfo sfi(source);
        p.found = sfi.isFile();
        if (!p.found)
            return p;
        ImageResult loaded = LoadImageFile(source);
        if (!loaded.ok()) {
            p.failure = QStringLiteral("[") + source + QStringLiteral("] - Unabled to load file! ") + loaded.message;
            return p;
        }
        // Taken, not shared: drawing on a shared picture would copy all of it first.
        QImage picture = std::move(loaded.image);
        // as_const keeps the loop from detaching the list, which the workers share.
        for (const recLabel& l : std::as_const(labels)) {
            p.lines << addingLine(l.Text, source);
            const QString note = RenderLabel(picture, l);
            if (!note.isEmpty())
                p.lines << note;
        }
        // Only the last extension is replaced: "trip.day1.jpg" saved as PNG becomes
        // "trip.day1.png".
        p.output = folder + sfi.completeBaseName() + ext;
        // The name part of a listed path can only name a file in the output folder; anything
        // else is refused rather than written.
        if (sfi.completeBaseName().isEmpty() || !PathInsideFolder(p.output, folder)) {
            p.failure = QStringLiteral("Refused [") + p.output + QStringLiteral("] - leads outside the output folder [") + folder
                + QStringLiteral("]");
            return p;
        }
        // The list index names the staged file, so two sources of the same name do not collide
        // there.
        const TStagedImage staged = StageImage(staging, folder, QString::number(i) + ext, picture);
        if (!staged.ok()) {
            p.failure = staged.NoFolder ? QStringLiteral("Could not create a temporary folder - ") + staged.Error
                                        : QStringLiteral("Failed to write [") + p.output + QStringLiteral("] - ") + staged.Error;
            return p;
        }
        p.temp = staged.Path;
        p.ready = true;
        if (cb.Preview)
            p.preview = previewCopy(picture);
        return p;
    };
    const auto discard = [](Prepared& p) {
        if (!p.temp.isEmpty())
            QFile::remove(p.temp);
    };
    // Handles one prepared file in list order. It returns true on failures too, which lets the run
    // go on to the next file.
    const auto commit = [&](int i, Prepared& p) {
        const QString source = in.Files.at(i);
        log(QStringLiteral("Processing [") + source + QStringLiteral("]..."));
        if (!p.found) {
            log(QStringLiteral("[") + source + QStringLiteral("] - File not found!"));
            ++result.Failed;
            return true;
        }
        for (const QString& line : std::as_const(p.lines))
            log(line);
        if (!p.ready) {
            if (!p.output.isEmpty())
                log(QStringLiteral("Outputing to [") + p.output + QStringLiteral("]."));
            log(p.failure);
            ++result.Failed;
            return true;
        }
        QString output = p.output;
        log(QStringLiteral("Outputing to [") + output + QStringLiteral("]."));
        // With a/p.jpg and b/p.bmp both saved as PNG, the first claims p.png and the second gets
        // the name FreeName finds.
        if (claimed.IsClaimed(output)) {
            const QString renamed = claimed.FreeName(output);
            log(QFileInfo(output).fileName() + QStringLiteral(" - Is a source or an output of this run, writing [") + renamed
                + QStringLiteral("]"));
            output = renamed;
        }
        // isSymLink is asked as well because exists() follows links and is false for one whose
        // target is gone. For the same reason a link to a folder is not taken for a folder in the
        // way.
        const QFileInfo ofi(output);
        const bool existed = ofi.exists() || ofi.isSymLink();
        // Emptying p.temp makes commit the owner of the staged file, so each path below has to
        // remove it and discard would find nothing to do.
        const QString temp = std::exchange(p.temp, QString());
        if (ofi.isDir() && !ofi.isSymLink()) {
            log(QStringLiteral("Failed to write [") + output + QStringLiteral("] - a folder is in the way"));
            QFile::remove(temp);
            ++result.Failed;
            return true;
        }
        const WriteResult placed = MoveIntoPlace(temp, output);
        QFile::remove(temp);
        if (placed.ok()) {
            if (existed)
                log(QStringLiteral("Recycled existing file [") + ofi.fileName() + QStringLiteral("]!"));
            // Claimed only after success: a failed write leaves the name free for a later file.
            claimed.Claim(output);
            ++result.Written;
            if (cb.Preview && !p.preview.isNull())
                cb.Preview(p.preview);
        } else {
            if (placed.status == WriteStatus::TrashRefused)
                log(ofi.fileName() + QStringLiteral(" - Existed - Failed to Recycle! ") + placed.message);
            log(QStringLiteral("Failed to write [") + output + QStringLiteral("] - ") + placed.message);
            ++result.Failed;
        }
        return true;
    };
    result.Stopped = RunBatchInOrder<Prepared>(files, runOptions, stop, cb.Progress, prepare, commit, discard);
    return finish();
}

// Label rows are translated one by one here, so an unreadable row is logged between the others and
// skipped. With no readable label, each is not called at all.
QImage FooterGenPreviewFile(const QString& file, const QList<TLabelRow>& labels, const std::function<void(const QString&)>& log,
                            const std::function<void(const QImage&)>& each)
{
    log(QStringLiteral("Preview Render [") + file + QStringLiteral("]"));
    log(QStringLiteral("Processing [") + file + QStringLiteral("]..."));
    if (!QFileInfo(file).isFile()) {
        log(QStringLiteral("[") + file + QStringLiteral("] - File not found!"));
        return {};
    }
    ImageResult loaded = LoadImageFile(file);
    if (!loaded.ok()) {
        log(QStringLiteral("[") + file + QStringLiteral("] - Unabled to load file! ") + loaded.message);
        return {};
    }
    QImage picture = std::move(loaded.image);
    for (int k = 0; k < labels.size(); ++k) {
        const auto l = ListItemToLabel(labels[k]);
        if (!l) {
            log(QStringLiteral("Unable to translate label [") + QString::number(k + 1) + QStringLiteral("] - skipped!"));
            continue;
        }
        log(addingLine(l->Text, file));
        const QString note = RenderLabel(picture, *l);
        if (!note.isEmpty())
            log(note);
        // A receiver that keeps the picture shares its pixels until the next label is drawn, when
        // QImage makes a separate copy; the kept picture therefore stays at its stage.
        if (each)
            each(picture);
    }
    return picture;
}
