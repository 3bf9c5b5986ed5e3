#include "uBrowserFileOps.h"

#include <QDir>
#include <QFileInfo>

#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"
#include "foundation/uFileUtils.h"
#include "foundation/uListFiles.h"
#include "foundation/uTextUtils.h"

namespace {

const QString kTitle = QStringLiteral("Vistrel");

bool yes(const TBrowserOpsContext& c, const QString& q) { return c.Ask && c.Ask(q).IsYes(); }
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
QString chooseFolder(const TBrowserOpsContext& c, const QString& title, const QString& start)
{
    const QString f = c.ChooseFolder ? c.ChooseFolder(title, start) : QString();
    return f.trimmed().isEmpty() ? QString() : AddTrailingBackslash(QDir::cleanPath(f));
}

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
        if (listed++ < shown)
            text += QStringLiteral("\n[") + QFileInfo(i.Source).fileName() + QStringLiteral("] - ")
                + (i.Message.isEmpty() ? QStringLiteral("Failed") : i.Message);
    }
    if (listed > shown)
        text += QStringLiteral("\n... and ") + QString::number(listed - shown) + QStringLiteral(" more");
    return text;
}

FileOpOptions loopOptions(const TBrowserOpsContext& c, int maximum,
                          const std::function<QString(const QString& source)>& statusText = {})
{
    FileOpOptions o;
    o.Progress = [&c, maximum, statusText](int i, const QString& source) {
        if (statusText)
            status(c, statusText(source));
        return !c.Progress || c.Progress(i, maximum);
    };
    return o;
}

TBrowserOpOutcome copyOrMove(const TBrowserOpsContext& c, const QStringList& entries, bool move)
{
    TBrowserOpOutcome out;
    const QStringList files = filesOnly(entries);
    if (yes(c, QStringLiteral("Are you sure?"))) {
        const QString start = c.LastDocumentPath ? *c.LastDocumentPath : QString();
        const QString target = chooseFolder(c, move ? QStringLiteral("Move files to...") : QStringLiteral("Copy files to..."), start);
        if (!target.isEmpty() && QDir().mkpath(target)) {
            out.Ran = true;
            out.Target = target;
            if (c.LastDocumentPath)
                *c.LastDocumentPath = target;
            if (!move)
                recent(c, target);
            const bool overwrite = yes(c, QStringLiteral("Is it okay to overwrite any existing files in destination?"));
            if (move)
                recent(c, target);
            busy(c, true);
            FileOpOptions o = loopOptions(c, files.size() - 1, [&](const QString& s) {
                return (move ? QStringLiteral("Moving [") : QStringLiteral("Copying [")) + QFileInfo(s).fileName()
                    + QStringLiteral("] to [") + target + QLatin1Char(']');
            });
            o.OnExisting = overwrite ? TargetExists::Replace : TargetExists::Skip;
            out.Result = move ? MoveFilesToFolder(files, target, o) : CopyFilesToFolder(files, target, o);
            recent(c, target);
        }
    }
    busy(c, false);
    status(c, move ? QStringLiteral("Move finished") : QStringLiteral("Copy finished"));
    if (out.Result.Failed > 0)
        warn(c, (move ? QStringLiteral("Some files weren't moved!") : QStringLiteral("Some files weren't copied!"))
                    + failureLines(out.Result));
    return out;
}

} // namespace

TBrowserOpOutcome CopyFilesTo(const TBrowserOpsContext& c, const QStringList& files)
{
    return copyOrMove(c, files, false);
}

TBrowserOpOutcome MoveFilesTo(const TBrowserOpsContext& c, const QStringList& files)
{
    return copyOrMove(c, files, true);
}

TBrowserOpOutcome DeleteFiles(const TBrowserOpsContext& c, const QStringList& files)
{
    TBrowserOpOutcome out;
    if (files.isEmpty() || !yes(c, QStringLiteral("Are you sure?")))
        return out;
    out.Ran = true;
    busy(c, true);
    FileOpOptions o = loopOptions(c, files.size() - 1);
    o.AskDeleteForGood = c.Ask;
    o.Finished = [&c](const FileOpItem& item) {
        if (item.Status == FileOpStatus::Done)
            status(c, QStringLiteral("Recycled [") + item.Source + QStringLiteral("]..."));
        else
            warn(c, QLatin1Char('[') + QFileInfo(item.Source).fileName() + QStringLiteral("] - Not Recyled!"));
    };
    // A folder entry is trashed under its own name, not as "name/".
    QStringList paths;
    for (const QString& f : files)
        paths << (f.endsWith(QLatin1Char('/')) && f.size() > 1 ? f.chopped(1) : f);
    out.Result = TrashFiles(paths, o);
    for (FileOpItem& i : out.Result.Items)  // report the entries as the caller named them
        i.Source = files[paths.indexOf(i.Source)];
    busy(c, false);
    return out;
}

TRenameOutcome RenameFiles(const TBrowserOpsContext& c, const QStringList& rows, const QList<int>& selectedIn)
{
    TRenameOutcome out;
    if (!yes(c, QStringLiteral("Are you sure, there is no undo for this action?")))
        return out;
    QString mask;
    {
        TSettingsFile iniStore(c.MainIniFile);
        TBigIniFile& ini = iniStore.Ini();
        mask = ini.ReadString(QStringLiteral("Dialogs"), QStringLiteral("ReplaceMask"), QString());
    }
    mask = c.EditMask ? c.EditMask(mask) : QString();
    if (mask.trimmed().isEmpty())
        return out;
    {
        TSettingsFile iniStore(c.MainIniFile);
        TBigIniFile& ini = iniStore.Ini();
        ini.WriteString(QStringLiteral("Dialogs"), QStringLiteral("ReplaceMask"), mask);
        iniStore.Save();
    }
    QList<int> selected = selectedIn;
    if (selected.size() <= 1 && yes(c, QStringLiteral("Only one, or less, file(s) selected, operate on all?"))) {
        out.AllRows = true;
        selected.clear();
        for (int i = 0; i < rows.size(); ++i)
            selected << i;
    }
    out.Ran = true;
    out.Target = c.Folder;
    QList<TRenameItem> items;
    for (int i : selected)
        if (i >= 0 && i < rows.size() && !rows[i].endsWith(QLatin1Char('/')))
            items.append({rows[i], i});
    busy(c, true);
    out.Result = RenameFilesByMask(items, mask, c.Folder, loopOptions(c, rows.size()));
    busy(c, false);
    const int total = selected.size();
    const int failed = total - out.Result.Done;
    inform(c, QStringLiteral("Rename Job Complete!\n[") + IntToStrThousands(out.Result.Done)
                  + QStringLiteral("] - Files Renamed.\n[") + IntToStrThousands(failed)
                  + QStringLiteral("] - Files Failed.\n[") + IntToStrThousands(total) + QStringLiteral("] - Files Total."));
    return out;
}

TBrowserOpOutcome ZipFilesTo(const TBrowserOpsContext& c, const QStringList& files)
{
    TBrowserOpOutcome out;
    const QString archive = c.ChooseSaveFile
        ? c.ChooseSaveFile(QStringLiteral("Zip selected file(s)..."), QStringLiteral(".zip"),
                           QStringLiteral("Zip Archive Files|*.zip"))
        : QString();
    if (archive.trimmed().isEmpty())
        return out;
    out.Target = archive;
    const bool allowed = !QFileInfo::exists(archive) || yes(c, QStringLiteral("That file exist's, okay to overwrite?"));
    const QString n = QString::number(files.size());
    busy(c, true);
    status(c, QStringLiteral("Zipping files...[") + n + QStringLiteral("] to [") + archive + QLatin1Char(']'));
    ZipResult zip;
    if (allowed) {
        out.Ran = true;
        zip = ZipFilesRelative(archive, c.Folder, files);
    }
    busy(c, false);
    status(c, QStringLiteral("Zipped files...[") + n + QStringLiteral("] to [") + archive + QLatin1Char(']'));
    // Success only when this call wrote the archive, not when an older one is still there.
    if (allowed && zip.ok && QFileInfo::exists(archive))
        inform(c, QStringLiteral("Zip file: ") + archive + QStringLiteral("\nCreated Successfully!"));
    else
        warn(c, QStringLiteral("Zip file: ") + archive + QStringLiteral("\nNot Created Successfully!"));
    return out;
}

TBrowserOpOutcome SendFilesTo(const TBrowserOpsContext& c, const QStringList& entries, SendTo kind,
                              const QString& recentFolder)
{
    TBrowserOpOutcome out;
    const bool move = kind == SendTo::ChosenMove || kind == SendTo::RecentMove;
    const bool chosen = kind == SendTo::ChosenCopy || kind == SendTo::ChosenMove;
    QString target;
    if (chosen)
        target = chooseFolder(c, move ? QStringLiteral("Move files to...") : QStringLiteral("Copy files to..."),
                              c.LastBrowseDir);
    else if (!recentFolder.trimmed().isEmpty() && QFileInfo(AddTrailingBackslash(recentFolder)).isDir())
        target = AddTrailingBackslash(QDir::cleanPath(recentFolder));
    if (target.isEmpty())
        return out;
    out.Ran = true;
    out.Target = target;
    const bool overwrite = yes(c, QStringLiteral("Overwrite any existing files in output?"));
    recent(c, target);
    const QStringList files = filesOnly(entries);
    FileOpOptions o = loopOptions(c, entries.size() - 1);
    o.OnExisting = overwrite ? TargetExists::Replace : TargetExists::Skip;
    // The chosen-folder move removes its sources for good, the recent-folder move to the trash.
    o.TrashSource = kind == SendTo::RecentMove;
    out.Result = move ? MoveFilesToFolder(files, target, o) : CopyFilesToFolder(files, target, o);
    const int count = entries.size();
    if (out.Result.Done != count) {
        const QString done = QString::number(out.Result.Done), skipped = QString::number(out.Result.Skipped);
        const QString skippedLabel = chosen ? QStringLiteral("Files Skipped: ") : QStringLiteral("File Skipped: ");
        QString text;
        if (!move)
            text = QStringLiteral("Some files weren't copied!\nFiles To Copy: ") + QString::number(count)
                + QStringLiteral("\nFiles Copied: ") + done;
        else if (chosen)
            text = QStringLiteral("Some files weren't moved!\nFiles To Move: ") + QString::number(count)
                + QStringLiteral("\nFiles Moved: ") + done;
        else
            text = QStringLiteral("Some files weren't moved!\nFiles To Copy: ") + QString::number(count)
                + QStringLiteral("\nFiles Copied: ") + done;
        warn(c, text + QLatin1Char('\n') + skippedLabel + skipped + failureLines(out.Result));
    }
    return out;
}

QString FileNamesClipboardText(const QStringList& files)
{
    return files.join(QStringLiteral("\n\r"));
}

QString FileListClipboardText(const QStringList& files)
{
    QString out;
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
    if (added)
        *added = 0;
    if (files.isEmpty())
        return QStringLiteral("Nothing added to (") + caption + QLatin1Char(')');
    const ListFileResult r = AddFilesToCategory(categoryFile, files);
    if (!r.Ok())
        return r.Message;
    if (added)
        *added = r.Added;
    return QStringLiteral("Added [") + QString::number(r.Added) + QStringLiteral("] to (") + caption + QLatin1Char(')');
}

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
