/*
 * Carries out file commands in three stages: questions and dialogs through the context's
 * callbacks, file work in a lambda on a worker thread, and a report back on the thread that owns
 * the job runner. Since a command returns while its work is still going, the lambdas capture the
 * context, the outcome and the path lists by value. The runner holds a single thread pointer,
 * which both marks it as occupied and admits one job at a time; a delete may chain a second job
 * from the first one's completion. Clipboard, tag and category helpers at the end run
 * synchronously and need no runner.
 */
#include "uBrowserFileOps.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include "foundation/uBigIni.h"
#include "foundation/uHost.h"
#include "foundation/uSettings.h"
#include "foundation/uFileUtils.h"
#include "foundation/uListFiles.h"
#include "foundation/uTextUtils.h"

namespace {

const QString kTitle = QStringLiteral("Vistrel");

// A context without an Ask callback counts as No, so no confirmation is ever assumed and
// overwriting stays off.
bool yes(const TBrowserOpsContext& c, const QString& q) { return c.Ask && c.Ask(q).IsYes(); }
// This wrapper and the ones below skip a callback that is not set, so a context can be filled in
// partly and the commands need no null tests of their own.
void status(const TBrowserOpsContext& c, const QString& t)
{
    if (c.Status)
        c.Status(t);
}
void warn(const TBrowserOpsContext& c, const QString& t)
{
    if (c.Warn)
        c.Warn(kTitle, t);
}
void inform(const TBrowserOpsContext& c, const QString& t)
{
    if (c.Inform)
        c.Inform(kTitle, t);
}
void busy(const TBrowserOpsContext& c, bool on)
{
    if (c.SetBusy)
        c.SetBusy(on);
}
void recent(const TBrowserOpsContext& c, const QString& folder)
{
    if (c.AddRecentFolder)
        c.AddRecentFolder(folder);
}
// Early exits go through here as well, with Ran still false, so a caller hears back even when the
// user cancels.
void finish(const TBrowserOpDone& done, const TBrowserOpOutcome& out)
{
    if (done)
        done(out);
}
QString chooseFolder(const TBrowserOpsContext& c, const QString& title, const QString& start)
{
    // A blank answer has to stay an empty string, because callers read empty as cancelled.
    // Otherwise the path is normalised first and gets its trailing separator last, since cleanPath
    // strips one: "/a/b/../c/" is cleaned to "/a/c" before the separator goes on.
    const QString f = c.ChooseFolder ? c.ChooseFolder(title, start) : QString();
    return f.trimmed().isEmpty() ? QString() : AddTrailingBackslash(QDir::cleanPath(f));
}
// A command can start its job: a runner is there and free.
bool canRun(const TBrowserOpsContext& c) { return c.Jobs && !c.Jobs->Running(); }

// Entries that are files; folder entries (ending in "/") take no part in copies and renames.
QStringList filesOnly(const QStringList& entries)
{
    QStringList out;
    for (const QString& e : entries)
        if (!e.endsWith(QLatin1Char('/')))
            out << e;
    return out;
}

// One line per file that failed: its name and why, at most a screenful of them.
QString failureLines(const FileOpResult& r)
{
    const int shown = 20;
    QString text;
    int listed = 0;
    for (const FileOpItem& i : r.Items) {
        if (i.Status != FileOpStatus::Failed)
            continue;
        // The counter goes up for each failure, also past the limit, so that the last line can
        // tell how many were left out. With 23 failures it ends at 23: 20 are named and the text
        // closes with "... and 3 more".
        if (listed++ < shown)
            text += QStringLiteral("\n[") + QFileInfo(i.Source).fileName() + QStringLiteral("] - ")
                + (i.Message.isEmpty() ? QStringLiteral("Failed") : i.Message);
    }
    if (listed > shown)
        text += QStringLiteral("\n... and ") + QString::number(listed - shown) + QStringLiteral(" more");
    return text;
}

// Shared body of copy and move. Answering No leaves the target empty and so takes the same exit as
// a cancelled dialog or a folder that cannot be created: the finished text is shown, the callback
// runs and no job starts.
void copyOrMove(const TBrowserOpsContext& c, const QStringList& entries, bool move, const TBrowserOpDone& done)
{
    TBrowserOpOutcome out;
    const QString finished = move ? QStringLiteral("Move finished") : QStringLiteral("Copy finished");
    if (!canRun(c))
        return finish(done, out);
    // Folder entries drop out here, so the progress maximum below counts files and not selected
    // rows.
    const QStringList files = filesOnly(entries);
    QString target;
    if (yes(c, QStringLiteral("Are you sure?"))) {
        const QString start = c.LastDocumentPath ? *c.LastDocumentPath : QString();
        target = chooseFolder(c, move ? QStringLiteral("Move files to...") : QStringLiteral("Copy files to..."), start);
    }
    if (target.isEmpty() || !QDir().mkpath(target)) {
        status(c, finished);
        return finish(done, out);
    }
    out.Ran = true;
    out.Target = target;
    // Stored before the job starts, so the next folder dialog opens at this target even if the job
    // fails or is stopped later.
    if (c.LastDocumentPath)
        *c.LastDocumentPath = target;
    if (!move)
        recent(c, target);
    // Asked once for the whole batch: Yes replaces existing targets, while No makes the job skip
    // them.
    const bool overwrite = yes(c, QStringLiteral("Is it okay to overwrite any existing files in destination?"));
    if (move)
        recent(c, target);
    // Switched off again in the completion lambda; the two calls must stay paired or the window
    // remains busy.
    busy(c, true);
    TBrowserJob job;
    // The loop reports indexes counted from 0, so five files run from 0 to 4 and the maximum is 4.
    // An empty list gives -1, which the runner raises to 0.
    job.Maximum = int(files.size()) - 1;
    job.Starting = [move, target](const QString& s) {
        return (move ? QStringLiteral("Moving [") : QStringLiteral("Copying [")) + QFileInfo(s).fileName()
            + QStringLiteral("] to [") + target + QLatin1Char(']');
    };
    // The options are taken by value because the overwrite choice is added to the runner's
    // progress and stop hooks before they are passed on.
    job.Work = [files, target, move, overwrite](FileOpOptions o) {
        o.OnExisting = overwrite ? TargetExists::Replace : TargetExists::Skip;
        return move ? MoveFilesToFolder(files, target, o) : CopyFilesToFolder(files, target, o);
    };
    c.Jobs->Run(job, c, [c, out, done, move, finished](const FileOpResult& r) mutable {
        out.Result = r;
        recent(c, out.Target);
        busy(c, false);
        status(c, finished);
        if (r.Failed > 0)
            warn(c, (move ? QStringLiteral("Some files weren't moved!") : QStringLiteral("Some files weren't copied!"))
                        + failureLines(r));
        finish(done, out);
    });
}

// The question asked once for every file the trash refused.
QString deleteForGoodQuestion(const QStringList& paths)
{
    // A single refused file is asked about by name; otherwise at most 20 names are listed. For 25
    // files the question ends with "... and 5 more".
    if (paths.size() == 1)
        return QStringLiteral("[%1] cannot be moved to the trash, delete it for good?").arg(QFileInfo(paths[0]).fileName());
    QString text = QStringLiteral("[%1] files cannot be moved to the trash, delete them for good?").arg(paths.size());
    const int shown = 20;
    for (int i = 0; i < paths.size() && i < shown; ++i)
        text += QStringLiteral("\n[") + QFileInfo(paths[i]).fileName() + QLatin1Char(']');
    if (paths.size() > shown)
        text += QStringLiteral("\n... and ") + QString::number(paths.size() - shown) + QStringLiteral(" more");
    return text;
}

// The trash pass's result with the second step's items in place of the refused ones.
FileOpResult mergeDeleteSteps(const FileOpResult& trashed, const FileOpResult& forGood)
{
    // The totals are counted afresh from the merged items, as those of the trash pass still
    // include the refused files as failures. Example: 3 trashed and 2 refused, of which one is
    // then deleted and one fails, gives Done 4 and Failed 1.
    FileOpResult r;
    r.Stopped = trashed.Stopped || forGood.Stopped;
    for (FileOpItem item : trashed.Items) {
        // Items are matched by source path. One that the second step never reached, for instance
        // after a stop, finds no match and keeps its result from the trash pass.
        for (const FileOpItem& g : forGood.Items)
            if (g.Source == item.Source) {
                item = g;
                break;
            }
        switch (item.Status) {
        case FileOpStatus::Done: ++r.Done; break;
        case FileOpStatus::SameFile:
        case FileOpStatus::Skipped: ++r.Skipped; break;
        default: ++r.Failed; break;
        }
        r.Items << item;
    }
    return r;
}

} // namespace

TBrowserJobRunner::TBrowserJobRunner(IHost& host, QObject* parent) : QObject(parent), m_host(host)
{
    // The host's Stop takes the same route as RequestStop, so both only raise a flag that the job
    // reads between files.
    m_host.OnStopRequested(this, [this] { RequestStop(); });
}

TBrowserJobRunner::~TBrowserJobRunner()
{
    if (!m_thread)
        return;
    // The flag must be raised before waiting, or the wait would last for the rest of the batch.
    // The worker has to be over before the thread object is deleted.
    m_stop->store(true);
    m_thread->wait();
    delete m_thread;
}

void TBrowserJobRunner::RequestStop()
{
    // The flag exists from the first job onwards. Raising it between jobs has no effect on the
    // next one, which gets a flag of its own.
    if (m_stop)
        m_stop->store(true);
}

// Wraps the job's callbacks in loop hooks, starts the thread and returns at once. Progress and
// completion both arrive as queued calls on this object, so its thread needs a running event loop.
bool TBrowserJobRunner::Run(const TBrowserJob& job, const TBrowserOpsContext& reportTo,
                            std::function<void(const FileOpResult&)> then)
{
    // The pointer stays set until the completion handler has run, not merely until the work is
    // over, so a new job cannot slip in ahead of the previous one's report.
    if (m_thread || !job.Work)
        return false;
    // A fresh flag for each job. The hook below holds its own reference to it, so an earlier stop
    // request cannot end this job.
    m_stop = std::make_shared<std::atomic<bool>>(false);
    const int maximum = std::max(0, job.Maximum);
    const auto progress = reportTo.Progress;
    const auto showStatus = reportTo.Status;
    m_host.ProgressBegin(maximum);
    if (progress)
        progress(0, maximum);
    // Reports from the job's thread are delivered here in the order they were made; none is
    // delivered once this object is gone.
    auto report = [this, progress, showStatus, maximum](int position, const QString& text) {
        QMetaObject::invokeMethod(
            this,
            [this, progress, showStatus, maximum, position, text] {
                // A negative position marks a text-only report, which leaves the progress bar
                // where it is. An empty text does the reverse: the bar moves and the status stays.
                if (position >= 0) {
                    m_host.ProgressStep(position);
                    if (progress)
                        progress(position, maximum);
                }
                if (!text.isEmpty() && showStatus)
                    showStatus(text);
            },
            Qt::QueuedConnection);
    };
    FileOpOptions loop;
    // Called on the worker before each file. Returning false is what ends the loop, and the file
    // about to start is then not reported.
    loop.Progress = [stop = m_stop, report, starting = job.Starting](int index, const QString& source) {
        if (stop->load())
            return false;
        report(index, starting ? starting(source) : QString());
        return true;
    };
    if (job.Finished)
        loop.Finished = [report, finished = job.Finished](const FileOpItem& item) {
            // The text is built on the worker; only its display is queued to this object's thread.
            const QString text = finished(item);
            if (!text.isEmpty())
                report(-1, text);
        };
    // Shared between the worker, which fills it, and the completion handler, which reads it after
    // the thread has finished. That order makes a lock unnecessary.
    auto result = std::make_shared<FileOpResult>();
    m_thread = QThread::create([work = job.Work, loop, result] { *result = work(loop); });
    // The signal is emitted from the worker, so with this object as context the handler is queued
    // behind the progress reports already posted to it. That is why the result comes after the
    // last of them.
    connect(m_thread, &QThread::finished, this, [this, result, then = std::move(then)] {
        m_thread->deleteLater();
        // Cleared before the callback runs, because the callback may start another job. The second
        // step of a delete depends on this order.
        m_thread = nullptr;
        m_host.ProgressEnd();
        if (then)
            then(*result);
    });
    m_thread->start();
    return true;
}

void CopyFilesTo(const TBrowserOpsContext& c, const QStringList& files, TBrowserOpDone done)
{
    copyOrMove(c, files, false, done);
}

void MoveFilesTo(const TBrowserOpsContext& c, const QStringList& files, TBrowserOpDone done)
{
    copyOrMove(c, files, true, done);
}

// Runs up to two jobs, the trash pass and then a permanent delete of what the trash refused. Both
// paths end in the same report lambda, which clears the busy state and calls the caller's callback
// once.
void DeleteFiles(const TBrowserOpsContext& c, const QStringList& files, TBrowserOpDone done)
{
    TBrowserOpOutcome out;
    if (files.isEmpty() || !canRun(c) || !yes(c, QStringLiteral("Are you sure?")))
        return finish(done, out);
    out.Ran = true;
    busy(c, true);
    // A folder entry is trashed under its own name, not as "name/".
    QStringList paths;
    // This list stays parallel to the incoming one, index by index, so that the report can map
    // results back. The length test keeps a bare "/" from becoming an empty path.
    for (const QString& f : files)
        paths << (f.endsWith(QLatin1Char('/')) && f.size() > 1 ? f.chopped(1) : f);
    TBrowserJob job;
    job.Maximum = int(files.size()) - 1;
    job.Finished = [](const FileOpItem& item) {
        return item.Status == FileOpStatus::Done ? QStringLiteral("Recycled [") + item.Source + QStringLiteral("]...")
                                                 : QString();
    };
    // The report, once both steps are over: a warning for each file still there.
    auto report = [c, out, done, files, paths](const FileOpResult& r) mutable {
        out.Result = r;
        for (FileOpItem& i : out.Result.Items) {  // the entries as the caller named them
            // The warning is built before the source is changed back, because the file name of
            // "name/" would be empty. The lookup after it needs each item to carry its path
            // exactly as it was given to the job.
            if (i.Status != FileOpStatus::Done)
                warn(c, QLatin1Char('[') + QFileInfo(i.Source).fileName() + QStringLiteral("] - Not Recyled!"));
            i.Source = files[paths.indexOf(i.Source)];
        }
        busy(c, false);
        finish(done, out);
    };
    TBrowserJob trash = job;
    trash.Work = [paths](const FileOpOptions& o) { return TrashFiles(paths, o); };
    c.Jobs->Run(trash, c, [c, job, report](const FileOpResult& trashed) mutable {
        QStringList refused;
        for (const FileOpItem& i : trashed.Items)
            if (i.TrashRefused)
                refused << i.Source;
        // No second step when nothing was refused, when the user stopped the pass or when the
        // answer is No; the refused files are then reported as not removed.
        if (refused.isEmpty() || trashed.Stopped || !yes(c, deleteForGoodQuestion(refused)))
            return report(trashed);
        TBrowserJob second = job;
        second.Maximum = int(refused.size()) - 1;
        second.Work = [refused](const FileOpOptions& o) { return DeleteFilesForGood(refused, o); };
        // The runner can turn the second job down if another one took it in the meantime. The
        // trash result is then reported alone, so the busy state still ends and the callback still
        // runs.
        if (!c.Jobs->Run(second, c, [trashed, report](const FileOpResult& gone) mutable {
                report(mergeDeleteSteps(trashed, gone));
            }))
            report(trashed);
    });
}

// Two dialogs come before the job: the confirmation and the mask editor, which is prefilled with
// the last mask used. Cancelling either one leaves Ran false and the stored mask unchanged.
void RenameFiles(const TBrowserOpsContext& c, const QStringList& rows, const QList<int>& selectedIn,
                 TBrowserOpDone done)
{
    TBrowserOpOutcome out;
    if (!canRun(c) || !yes(c, QStringLiteral("Are you sure, there is no undo for this action?")))
        return finish(done, out);
    QString mask;
    {
        TSettingsFile iniStore(c.MainIniFile);
        TBigIniFile& ini = iniStore.Ini();
        mask = ini.ReadString(QStringLiteral("Dialogs"), QStringLiteral("ReplaceMask"), QString());
    }
    // Without an editor callback the mask becomes empty and the command ends here, so a stored
    // mask is never applied unseen.
    mask = c.EditMask ? c.EditMask(mask) : QString();
    if (mask.trimmed().isEmpty())
        return finish(done, out);
    {
        TSettingsFile iniStore(c.MainIniFile);
        TBigIniFile& ini = iniStore.Ini();
        ini.WriteString(QStringLiteral("Dialogs"), QStringLiteral("ReplaceMask"), mask);
        iniStore.Save();
    }
    QList<int> selected = selectedIn;
    // Answering No keeps the selection as it is. With nothing selected the job then runs over an
    // empty list and reports zero files.
    if (selected.size() <= 1 && yes(c, QStringLiteral("Only one, or less, file(s) selected, operate on all?"))) {
        out.AllRows = true;
        selected.clear();
        for (int i = 0; i < rows.size(); ++i)
            selected << i;
    }
    out.Ran = true;
    out.Target = c.Folder;
    QList<TRenameItem> items;
    // Row numbers outside the list and folder entries are dropped. The original row number travels
    // with each path, so gaps in the selection remain visible to the rename routine.
    for (int i : selected)
        if (i >= 0 && i < rows.size() && !rows[i].endsWith(QLatin1Char('/')))
            items.append({rows[i], i});
    busy(c, true);
    TBrowserJob job;
    job.Maximum = int(rows.size());
    job.Work = [items, mask, folder = c.Folder](const FileOpOptions& o) {
        return RenameFilesByMask(items, mask, folder, o);
    };
    // Counts the chosen rows before folders and invalid rows are dropped, so these show up as
    // failed. Five rows with one folder and three successful renames are reported as 3 renamed, 2
    // failed, 5 in total.
    const int total = int(selected.size());
    c.Jobs->Run(job, c, [c, out, done, total](const FileOpResult& r) mutable {
        out.Result = r;
        busy(c, false);
        const int failed = total - r.Done;
        inform(c, QStringLiteral("Rename Job Complete!\n[") + IntToStrThousands(r.Done)
                      + QStringLiteral("] - Files Renamed.\n[") + IntToStrThousands(failed)
                      + QStringLiteral("] - Files Failed.\n[") + IntToStrThousands(total)
                      + QStringLiteral("] - Files Total."));
        finish(done, out);
    });
}

void ZipFilesTo(const TBrowserOpsContext& c, const QStringList& files, TBrowserOpDone done)
{
    TBrowserOpOutcome out;
    if (!canRun(c))
        return finish(done, out);
    const QString archive = c.ChooseSaveFile
        ? c.ChooseSaveFile(QStringLiteral("Zip selected file(s)..."), QStringLiteral(".zip"),
                           QStringLiteral("Zip Archive Files|*.zip"))
        : QString();
    if (archive.trimmed().isEmpty())
        return finish(done, out);
    out.Target = archive;
    // Refusing to overwrite does not leave at once: the command still goes through the report,
    // which then warns that the archive was not created, and Ran stays false.
    const bool allowed = !QFileInfo::exists(archive) || yes(c, QStringLiteral("That file exist's, okay to overwrite?"));
    const QString n = QString::number(files.size());
    busy(c, true);
    status(c, QStringLiteral("Zipping files...[") + n + QStringLiteral("] to [") + archive + QLatin1Char(']'));
    // Success only when this command wrote the archive, not when an older one is still there.
    auto report = [c, out, done, archive, n, allowed](const FileOpResult& r) mutable {
        out.Result = r;
        busy(c, false);
        status(c, QStringLiteral("Zipped files...[") + n + QStringLiteral("] to [") + archive + QLatin1Char(']'));
        if (allowed && r.Done > 0 && QFileInfo::exists(archive))
            inform(c, QStringLiteral("Zip file: ") + archive + QStringLiteral("\nCreated Successfully!"));
        else
            warn(c, QStringLiteral("Zip file: ") + archive + QStringLiteral("\nNot Created Successfully!"));
        finish(done, out);
    };
    if (!allowed)
        return report({});
    out.Ran = true;
    TBrowserJob job;
    // The archive counts as one item however many files go into it, so the result is either one
    // done or one failed. Entry names are made relative to the browsed folder captured here.
    job.Work = [archive, folder = c.Folder, files](const FileOpOptions&) {
        const ZipResult zip = ZipFilesRelative(archive, folder, files);
        FileOpResult r;
        FileOpItem item;
        item.Source = archive;
        item.Target = archive;
        item.Status = zip.ok ? FileOpStatus::Done : FileOpStatus::Failed;
        item.Message = zip.message;
        (zip.ok ? r.Done : r.Failed) = 1;
        r.Items << item;
        return r;
    };
    c.Jobs->Run(job, c, report);
}

// Serves four cases from two flags, move or copy and chosen or recent folder. A chosen folder
// comes from the dialog; a recent one must still exist, otherwise the command ends without a
// message.
void SendFilesTo(const TBrowserOpsContext& c, const QStringList& entries, SendTo kind, const QString& recentFolder,
                 TBrowserOpDone done)
{
    TBrowserOpOutcome out;
    if (!canRun(c))
        return finish(done, out);
    const bool move = kind == SendTo::ChosenMove || kind == SendTo::RecentMove;
    const bool chosen = kind == SendTo::ChosenCopy || kind == SendTo::ChosenMove;
    QString target;
    if (chosen)
        target = chooseFolder(c, move ? QStringLiteral("Move files to...") : QStringLiteral("Copy files to..."),
                              c.LastBrowseDir);
    else if (!recentFolder.trimmed().isEmpty() && QFileInfo(AddTrailingBackslash(recentFolder)).isDir())
        target = AddTrailingBackslash(QDir::cleanPath(recentFolder));
    if (target.isEmpty())
        return finish(done, out);
    out.Ran = true;
    out.Target = target;
    const bool overwrite = yes(c, QStringLiteral("Overwrite any existing files in output?"));
    recent(c, target);
    const QStringList files = filesOnly(entries);
    TBrowserJob job;
    // Both this maximum and the count below use the full selection, folders included, although the
    // job gets files alone.
    job.Maximum = int(entries.size()) - 1;
    // The chosen-folder move removes its sources for good, the recent-folder move to the trash.
    const bool trashSource = kind == SendTo::RecentMove;
    job.Work = [files, target, move, overwrite, trashSource](FileOpOptions o) {
        o.OnExisting = overwrite ? TargetExists::Replace : TargetExists::Skip;
        o.TrashSource = trashSource;
        return move ? MoveFilesToFolder(files, target, o) : CopyFilesToFolder(files, target, o);
    };
    const int count = int(entries.size());
    c.Jobs->Run(job, c, [c, out, done, count, move, chosen](const FileOpResult& r) mutable {
        out.Result = r;
        // Anything short of the full selection brings up the warning, skipped files and folder
        // entries included. Three files and one folder, with all three files copied, give 3
        // against 4 and so a warning.
        if (r.Done != count) {
            const QString doneText = QString::number(r.Done), skipped = QString::number(r.Skipped);
            const QString skippedLabel = chosen ? QStringLiteral("Files Skipped: ") : QStringLiteral("File Skipped: ");
            QString text;
            if (!move)
                text = QStringLiteral("Some files weren't copied!\nFiles To Copy: ") + QString::number(count)
                    + QStringLiteral("\nFiles Copied: ") + doneText;
            else if (chosen)
                text = QStringLiteral("Some files weren't moved!\nFiles To Move: ") + QString::number(count)
                    + QStringLiteral("\nFiles Moved: ") + doneText;
            else
                text = QStringLiteral("Some files weren't moved!\nFiles To Copy: ") + QString::number(count)
                    + QStringLiteral("\nFiles Copied: ") + doneText;
            warn(c, text + QLatin1Char('\n') + skippedLabel + skipped + failureLines(r));
        }
        finish(done, out);
    });
}

QString FileNamesClipboardText(const QStringList& files)
{
    // The separator stands between paths only: one path comes out unchanged and an empty list
    // gives an empty text.
    return files.join(QStringLiteral("\n\r"));
}

QString FileListClipboardText(const QStringList& files)
{
    QString out;
    // The terminator follows the last path too. QString stores its length, so the embedded NULs do
    // not cut the text short, but it must not be passed on as a plain C string.
    for (const QString& f : files)
        out += f + QChar(0);
    return out;
}

bool ToggleTag(const QString& taggedFilesList, const QString& path, QString* statusText)
{
    if (ListFileContains(taggedFilesList, path)) {
        RemoveFromListFile(taggedFilesList, path);
        if (statusText)
            *statusText = QStringLiteral("Untagged - ") + path;
        return false;
    }
    AddToListFile(taggedFilesList, path);
    if (statusText)
        *statusText = QStringLiteral("Tagged - ") + path;
    // The list is read again after adding, so true means that the path is really found there and
    // not just that adding was tried.
    return ListFileContains(taggedFilesList, path);
}

QString CategoryFileOfHint(const QString& categoriesDir, const QString& hint)
{
    const ListFileResult r = CategoryFileName(hint, categoriesDir);
    // A refused name is passed on as it is, so the category routine called next reports why.
    return r.Ok() ? r.FileName : hint;
}

QString AddSelectionToCategory(const QString& categoryFile, const QString& caption, const QStringList& files, int* added)
{
    // Zeroed first, so the early returns below leave a defined count. The pointer may be null.
    if (added)
        *added = 0;
    if (files.isEmpty())
        return QStringLiteral("Nothing added to (") + caption + QLatin1Char(')');
    const ListFileResult r = AddFilesToCategory(categoryFile, files);
    if (!r.Ok())
        return r.Message;
    if (added)
        *added = r.Added;
    // The number comes from the list routine's result and not from the size of the selection, so
    // the two can differ.
    return QStringLiteral("Added [") + QString::number(r.Added) + QStringLiteral("] to (") + caption + QLatin1Char(')');
}

// Unlike the optional count when adding, the missing flag is written without a test, so the caller
// must pass a valid pointer.
QString RemoveSelectionFromCategory(const QString& categoryFile, const QString& caption, const QStringList& files,
                                    bool* missing)
{
    *missing = !QFileInfo(categoryFile).isFile();
    if (*missing)
        return {};
    for (const QString& f : files)
        RemoveFromCategory(categoryFile, f);
    // The closing brace is the command's own text.
    return QStringLiteral("Deleted [") + QString::number(files.size()) + QStringLiteral("] from (") + caption
        + QLatin1Char('}');
}
