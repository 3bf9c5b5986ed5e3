/*
 * Carries out the send-to, category and wallpaper commands on what the active page has selected.
 * The constructor connects the window's actions to handlers, which read the selection or the
 * current item, ask for a target where one is needed, call the foundation routines and report on
 * the status line. The folder copy and the picture conversion run on worker threads while the
 * window is marked busy, and their results return to the window's thread through watchers. The
 * category dialog, the copy and the desktop calls sit in function members that can be exchanged.
 */
#include "uSendToCommands.h"

#include "foundation/uFileKinds.h"

#include "foundation/uDLGAddToCategory.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QTime>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <memory>

#include "foundation/uAtomicWrite.h"
#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"
#include "foundation/uDialogUtil.h"
#include "foundation/uFileOperations.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uListFiles.h"
#include "foundation/uProcessRunner.h"
#include "foundation/uTextUtils.h"
#include "foundation/uWorkPools.h"
#include "uFramePage.h"
#include "uMain.h"
#include "foundation/uFileKinds.h"


namespace {
const QString kTitle = QStringLiteral("Vistrel");
// Compared with what Ask returns; any other answer counts as a refusal.
constexpr int kYes = 6;
constexpr int kHistoryLimit = 500;

// Window tags of the batch windows opened by a send-to; the text-output window is the kind
// registered under 101 and carries 104 when it was opened this way.
constexpr int kBatchResize = 100;
constexpr int kOutputToText = 101;
constexpr int kBatchConvert = 102;
constexpr int kOutputToTextSendTo = 104;

// Trailing slashes are cut first, because QFileInfo finds no file name in "/pics/cats/". With the
// cut it gives "cats". The root "/" is left alone and gives an empty name.
QString nameOf(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return QFileInfo(p).fileName();
}

// Only the last suffix goes: "a.b.zip" gives "a.b". A folder name with a dot loses its end in the
// same way.
QString baseNameOf(const QString& path)
{
    return QFileInfo(nameOf(path)).completeBaseName();
}

QString thousands(qint64 n) { return IntToStrThousands(n); }

// What the folder copy reports from its worker thread, in order.
struct TCopyEvent {
    enum Kind { Starting, Finished, Ended } What = Starting;
    // Position of the file in the selection, set for Starting only; it moves the progress bar.
    int Index = 0;
    FileOpItem Item;  // Starting: Source only
    // Meaningful in Ended only, where it tells a copy that was stopped from one that ran through.
    bool Stopped = false;
};

// The category picker shown when no test answers it: the files, then every category with a
// check box.
QStringList withoutDuplicates(const QStringList& files)
{
    // Keeps the first of equal entries in the order given and drops blank ones. The comparison is
    // exact, so two spellings of one path both stay. The result may be empty.
    QStringList out;
    for (const QString& f : files)
        if (!f.trimmed().isEmpty() && !out.contains(f))
            out << f;
    return out;
}

// Writes bytes as a new file in place of `target`: the data is written first, then an
// existing file goes to the trash and the new one takes its name.
bool replaceFileWith(const QString& target, const QByteArray& bytes, QString& error)
{
    // The message is filled in on failure only; callers must go by the returned value and not by
    // the text.
    const WriteResult w = WriteFileAtomic(target, bytes, OldFilePolicy::Trash);
    if (!w)
        error = w.message;
    return w.ok();
}
}  // namespace

// These names have to match the connections made in the constructor. InstallSendToCommands reports
// them as handled, so a name listed here without a connection would be an action that does
// nothing.
const QStringList& TSendToCommands::CommandNames()
{
    static const QStringList names = {
        QStringLiteral("actSendToClipboard"),       QStringLiteral("actSendToExternalImageEditor"),
        QStringLiteral("actSendToExternalHexEditor"), QStringLiteral("actSendToIVList"),
        QStringLiteral("actSendToLast"),            QStringLiteral("actSendToFolderCopy"),
        QStringLiteral("actSendToSlideShow"),       QStringLiteral("actSendToBatchConvert"),
        QStringLiteral("actSendToBatchResize"),     QStringLiteral("actSendToVTORF"),
        QStringLiteral("actSendToBatchProcessing"), QStringLiteral("actCatAdd"),
        QStringLiteral("actCatAddSelected"),        QStringLiteral("actCatAddMulti"),
        QStringLiteral("actCatAddToLastMulti"),     QStringLiteral("actCatAddToLastUsed"),
        QStringLiteral("actCatDeleteFromMulti"),    QStringLiteral("actWallpaperCenter"),
        QStringLiteral("actWallpaperTiled"),        QStringLiteral("actWallpaperStretched"),
        QStringLiteral("actWallpaperBestFit"),      QStringLiteral("actWallpaperFill"),
        QStringLiteral("actWallpaperAddToMuraFin"), QStringLiteral("actWallpaperClear"),
        QStringLiteral("actWallpaperClearCache"),   QStringLiteral("actToolsOpenMFav")};
    return names;
}

namespace {
// A proposed name selects that file: a full path in its own folder, a bare name in dir.
QString startAt(const QString& dir, const QString& name)
{
    // Without a proposed name the dialog simply opens in the folder.
    if (name.isEmpty())
        return dir;
    return QFileInfo(name).isAbsolute() ? name : EnsureTrailingBackslash(dir) + name;
}
}  // namespace

QString TSendToCommands::chooseOpenFile(const QString& title, const QString& dir, const QString& filter,
                                        const QString& name)
{
    return m_w.ChooseOpenFile(title, filter, startAt(dir, name));
}

QString TSendToCommands::chooseSaveFile(const QString& title, const QString& dir, const QString& filter,
                                        const QString& suffix, const QString& name)
{
    // The window is given the suffix without its dot, so ".vtSlideShow" is passed on as
    // "vtSlideShow"; one written without a dot goes through unchanged.
    return m_w.ChooseSaveFile(title, filter, startAt(dir, name), true,
                              suffix.startsWith(QLatin1Char('.')) ? suffix.mid(1) : suffix);
}

// The window is the parent and so owns this object, which makes the m_w reference valid as long as
// the handlers can run. The function members are filled before the actions are connected, so no
// command can meet an empty one.
TSendToCommands::TSendToCommands(TfrmMain& w) : QObject(&w), m_w(w)
{
    setObjectName(QStringLiteral("SendToCommands"));
    // The category dialog of the foundation, on the program's category files.
    PickCategories = [this](const TCategoryPick& pick) {
        // Read each time the dialog opens, so categories used since the window was built are in
        // the list.
        QStringList recent;
        MainSettings().ReadNumberedList(QStringLiteral("RecentCats"), recent);
        TCategoryDialogRequest r;
        r.Mode = pick.Mode;
        r.Title = pick.Title;
        r.Files = pick.Files;
        r.Checked = pick.Checked;
        r.Recent = recent;
        r.CategoryFile = m_w.Options.CategoryFile;
        r.CategoriesDir = m_w.Options.Dirs.CategoriesDir;
        r.Section = pick.Section;
        r.LastDocumentDir = m_w.Options.Dirs.LastDocumentDir;
        std::optional<TCategoryDialogResult> chosen = RunCategoryDialog(m_w, r, DialogParent());
        // A cancelled dialog, or one that reports no folder, leaves the remembered folder as it
        // was.
        if (chosen && !chosen->LastDocumentDir.isEmpty())
            m_w.Options.Dirs.LastDocumentDir = chosen->LastDocumentDir;
        return chosen;
    };
    CopyFiles = [](const QStringList& files, const QString& folder, const FileOpOptions& options) {
        return CopyFilesToFolder(files, folder, options);
    };
    ApplyWallpaper = [](const QString& file, int style) { return SetWallpaper(file, style); };
    CurrentWallpaper = [] { return GetWallpaper(); };

    // Looks the action up by name and connects it. An action the window does not have is skipped
    // without a message, so a misspelt name shows only as a command that does nothing.
    auto on = [this](const char* name, auto fn) {
        if (QAction* a = m_w.Action(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, fn);
    };
    on("actSendToIVList", [this] { actSendToIVListExecute(); });
    on("actSendToLast", [this] { actSendToLastExecute(); });
    on("actSendToClipboard", [this] { actSendToClipboardExecute(); });
    on("actSendToExternalImageEditor", [this] { actSendToExternalImageEditorExecute(); });
    on("actSendToExternalHexEditor", [this] { actSendToExternalHexEditorExecute(); });
    on("actSendToFolderCopy", [this] { actSendToFolderCopyExecute(); });
    on("actSendToSlideShow", [this] { actSendToSlideShowExecute(); });
    on("actSendToBatchConvert", [this] { actSendToBatchConvertExecute(); });
    on("actSendToBatchResize", [this] { actSendToBatchResizeExecute(); });
    on("actSendToVTORF", [this] { actSendToVTORFExecute(); });
    on("actSendToBatchProcessing", [this] { actSendToBatchProcessingExecute(); });
    on("actCatAdd", [this] { actCatAddExecute(); });
    on("actCatAddMulti", [this] { actCatAddMultiExecute(); });
    on("actCatAddSelected", [this] { actCatAddSelectedExecute(); });
    on("actCatAddToLastMulti", [this] { actCatAddToLastMultiExecute(); });
    on("actCatAddToLastUsed", [this] { actCatAddToLastUsedExecute(); });
    on("actCatDeleteFromMulti", [this] { actCatDeleteFromMultiExecute(); });
    on("actWallpaperCenter", [this] { actWallpaperCenterExecute(WallpaperStyle::Center); });
    on("actWallpaperTiled", [this] { actWallpaperCenterExecute(WallpaperStyle::Tile); });
    on("actWallpaperStretched", [this] { actWallpaperCenterExecute(WallpaperStyle::Stretch); });
    on("actWallpaperBestFit", [this] { actWallpaperCenterExecute(WallpaperStyle::BestFit); });
    on("actWallpaperFill", [this] { actWallpaperCenterExecute(WallpaperStyle::Fill); });
    on("actWallpaperAddToMuraFin", [this] { actWallpaperAddToMuraFinExecute(); });
    on("actToolsOpenMFav", [this] { actToolsOpenMFavExecute(); });
    on("actWallpaperClear", [this] { actWallpaperClearExecute(); });
    on("actWallpaperClearCache", [this] { actWallpaperClearCacheExecute(); });
}

void InstallSendToCommands(TfrmMain& w, QSet<QString>& handled)
{
    for (const QString& n : TSendToCommands::CommandNames())
        handled.insert(n);
    // No pointer is kept: the new object is a child of the window and is deleted with it.
    new TSendToCommands(w);
}

// ---------------------------------------------------------------------------------------------
// Image lists

void TSendToCommands::SendToImageList(const QString& listFile)
{
    // Merges the active page's selection into a list file and writes the whole list back. A file
    // that does not exist yet starts as an empty list, while one that cannot be read ends the
    // command. The file is written only if something new was found.
    const QString listName = QFileInfo(listFile).fileName();
    // Only a list file is read and written back as a list: any other file (a picture, an
    // archive typed into the file box) would be rewritten as lines of text and lost.
    if (FileKindOf(listFile) != int(FileKind::ImageList)) {
        m_w.ShowStatus(QStringLiteral("Not an image list [") + listName + QStringLiteral("] - nothing added"));
        return;
    }
    QStringList entries;
    if (QFileInfo::exists(listFile)) {
        const ListFileResult loaded = LoadListFile(listFile, entries);
        if (!loaded.Ok()) {
            // Saving now would replace the list with the selection alone.
            m_w.ShowStatus(QStringLiteral("Could not read [") + listName + QStringLiteral("] - ") + loaded.Message);
            return;
        }
    }
    // The set answers whether a path is listed, while entries keeps the order. With a and b listed
    // and b, c, c selected, c alone is appended and added becomes 1. Inserting into the set inside
    // the loop is what stops the second c.
    QSet<QString> listed(entries.begin(), entries.end());
    int added = 0;
    for (const QString& p : m_w.ActivePageSelection()) {
        if (!listed.contains(p)) {
            listed.insert(p);
            entries << p;
            ++added;
        }
    }
    if (added == 0) {
        m_w.ShowStatus(QStringLiteral("Nothing Added to List [") + listName + QLatin1Char(']'));
        return;
    }
    const ListFileResult saved = SaveListFile(listFile, entries);
    if (!saved.Ok()) {
        m_w.ShowStatus(QStringLiteral("Could not save [") + listName + QStringLiteral("] - ") + saved.Message);
        return;
    }
    m_w.ShowStatus(QStringLiteral("Added [") + thousands(added) + QStringLiteral("] to [") + listName
                   + QLatin1Char(']'));
    // Reached only after a successful save, so the history does not gain a list that could not be
    // written.
    m_w.AddToMRU(QStringLiteral("History"), listFile, kHistoryLimit);
}

void TSendToCommands::actSendToIVListExecute()
{
    const QString file = chooseOpenFile(QStringLiteral("Send to IVList..."),
                                        EnsureTrailingBackslash(m_w.Options.Dirs.LastIVListDir),
                                        QStringLiteral("IVList Files|*.ivList"), m_w.Settings.LastIVList);
    // The list must already be on disk: this command extends a list and does not start one.
    // Cancelling gives an empty name and ends here as well.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    // Remembered before anything is added, so the send-to-last command offers this list even when
    // the selection held nothing new.
    m_w.Settings.LastIVList = file;
    m_w.tmrUpdateTimer();  // the send-to-last caption names the new list at once
    m_w.Options.Dirs.LastIVListDir = EnsureTrailingBackslash(QFileInfo(file).absolutePath());
    SendToImageList(file);
}

void TSendToCommands::actSendToLastExecute()
{
    // Ends quietly when no list is remembered or the remembered file has since gone. The path is
    // checked on each call because the file can disappear between two uses.
    const QString file = m_w.Settings.LastIVList.trimmed();
    if (!file.isEmpty() && QFileInfo(file).isFile())
        SendToImageList(file);
}

// ---------------------------------------------------------------------------------------------
// Clipboard and external editors

void TSendToCommands::actSendToClipboardExecute()
{
    const QStringList selection = m_w.ActivePageSelection();
    if (selection.isEmpty()) {
        m_w.ShowStatus(QStringLiteral("Nothing to send to clipboard!"));
        return;
    }
    // A selection made up of blank entries only is dropped here, without a message and with the
    // clipboard untouched.
    if (selection.join(QString()).trimmed().isEmpty())
        return;
    // Each path is followed by a NUL character, the last one too: two paths become first, NUL,
    // second, NUL. A file name can contain a line break but not a NUL, so the paths can be told
    // apart again.
    QString joined;
    for (const QString& p : selection)
        joined += p + QChar(0);
    m_w.CopyFilesToClipboard(joined);
    m_w.ShowStatus(QStringLiteral("Sent [") + thousands(selection.size())
                   + QStringLiteral("] - To The Clipboard to be Pasted in Explorer etc."));
}

// Shared by the image and hex editor commands, which check both files before calling. Making the
// path absolute frees it from the editor's working folder, and as it then starts with a slash, a
// name beginning with a dash cannot be read as an option.
void TSendToCommands::runEditor(const QString& file, const QString& editor)
{
    // The path is one argument of its own: nothing in it can change what runs.
    const TProcessResult r = ProcessRunner().Run(editor, {QFileInfo(file).absoluteFilePath()}, -1);
    if (r.ok())
        m_w.ShowStatus(QStringLiteral("Sent [") + QFileInfo(file).fileName() + QStringLiteral("] to [")
                       + QFileInfo(editor).fileName() + QLatin1Char(']'));
    else
        m_w.ShowStatus(QStringLiteral("Failed to Send to External Editor"));
}

void TSendToCommands::actSendToExternalImageEditorExecute()
{
    const QString file = m_w.ActivePageItem().trimmed();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    // Files without an image extension are left out by name alone; their content is not looked at.
    // Like the other checks here, this one ends the command without a message.
    const QString ext = LowerFileExt(file).trimmed();
    if (ext.isEmpty() || !IsImageExtension(ext))
        return;
    const QString editor = m_w.Options.PelarOptions.ExternalEXEImage.trimmed();
    if (editor.isEmpty() || !QFileInfo(editor).isFile())
        return;
    runEditor(file, editor);
}

void TSendToCommands::actSendToExternalHexEditorExecute()
{
    // With no current item the page's own document is used. Unlike the image editor command, this
    // one accepts a file of any kind.
    QString file = m_w.ActivePageItem().trimmed();
    if (file.isEmpty())
        file = m_w.ActivePagePath().trimmed();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    const QString editor = m_w.Options.PelarOptions.ExternalEXEHex.trimmed();
    if (editor.isEmpty() || !QFileInfo(editor).isFile())
        return;
    runEditor(file, editor);
}

// ---------------------------------------------------------------------------------------------
// Folder and slide show

void TSendToCommands::actSendToFolderCopyExecute()
{
    // The questions are asked first, in the window's thread. After that a worker runs the copy and
    // sends events, and the report function below turns them into progress, status lines, counts
    // and the closing message. This method returns while the copy is still running, so whatever
    // the callbacks use is captured by value.
    const QString chosen = m_w.ChooseFolder(QStringLiteral("Send to Folder (Copy)..."),
                                            EnsureTrailingBackslash(m_w.Options.Dirs.LastDocumentDir));
    if (chosen.trimmed().isEmpty())
        return;
    // Anything but Yes leaves existing files in place. It does not cancel the command: the other
    // files are still copied.
    const bool overwrite = m_w.Ask(QStringLiteral("Overwrite Existing Files?")) == kYes;
    const QString target = EnsureTrailingBackslash(chosen);
    m_w.Options.Dirs.LastDocumentDir = target;
    const QStringList selection = m_w.ActivePageSelection();
    if (selection.isEmpty())
        return;
    const QString total = thousands(selection.size());
    // The copy runs on a worker thread; its reports come back here in order. The window is
    // busy until the copy has ended, and its Stop ends the copy after the file in hand.
    struct Counts {
        int copied = 0, failed = 0, skipped = 0;
    };
    // Held by shared pointer because the callbacks live longer than this call and have to see the
    // same numbers. Only report changes them, and it runs in this object's thread, so they need no
    // lock.
    auto n = std::make_shared<Counts>();
    // Gives total, copied and failed in that order: 5 files with 2 copied and 1 failed read " -
    // (5/2/1)". Skipped files appear only in the closing text.
    auto counts = [n, total] {
        return QStringLiteral(" - (") + total + QLatin1Char('/') + thousands(n->copied) + QLatin1Char('/')
            + thousands(n->failed) + QLatin1Char(')');
    };
    // Set from the window's side and read by the worker, hence atomic. It is shared so that it
    // stays valid for whichever side finishes last.
    auto stop = std::make_shared<std::atomic_bool>(false);
    auto* watcher = new QFutureWatcher<TCopyEvent>(this);
    // Undone when the Ended event arrives. Any new way out of this method after this line must
    // release the window itself.
    m_w.SetBusy(true);
    // A range of at least one: an empty range would leave the bar running as "busy" after the end.
    m_w.ProgressBegin(std::max<int>(1, int(selection.size()) - 1));
    m_w.OnStopRequested(watcher, [stop] { *stop = true; });
    auto report = [this, n, counts, target, total](const TCopyEvent& e) {
        // This event carries only the source, so the target shown is put together from the folder
        // and the file name. Later events bring the target the copy reports.
        if (e.What == TCopyEvent::Starting) {
            m_w.ProgressStep(e.Index);
            m_w.ShowStatus(QStringLiteral("Copying [") + e.Item.Source + QStringLiteral("] to [") + target
                           + QFileInfo(e.Item.Source).fileName() + QLatin1Char(']') + counts());
            return;
        }
        if (e.What == TCopyEvent::Finished) {
            const FileOpItem& item = e.Item;
            switch (item.Status) {
            case FileOpStatus::Done:
                ++n->copied;
                m_w.ShowStatus(QStringLiteral("Copied [") + item.Source + QStringLiteral("] to [") + item.Target
                               + QLatin1Char(']') + counts());
                break;
            case FileOpStatus::SameFile:
            case FileOpStatus::Skipped:
                // Both outcomes count as skipped, not as failures: nothing went wrong, the file
                // was just left alone. The status tells which of the two reasons is shown.
                ++n->skipped;
                m_w.ShowStatus(QStringLiteral("Skipped [") + item.Source + QStringLiteral("] - ")
                               + (item.Status == FileOpStatus::SameFile ? QStringLiteral("it is the target itself")
                                                                        : QStringLiteral("the target exists"))
                               + counts());
                break;
            default:
                ++n->failed;
                m_w.ShowStatus(QStringLiteral("Failed to Copy [") + item.Source + QLatin1Char(']') + counts()
                               + (item.Message.isEmpty() ? QString() : QStringLiteral(" - ") + item.Message));
                break;
            }
            return;
        }
        // Only Ended gets this far. The progress bar and the busy state are cleared before the
        // outcome is shown, so the window is not still marked busy while the message is up.
        m_w.ProgressEnd();
        m_w.SetBusy(false);
        QString text = QLatin1Char('[') + thousands(n->copied) + QStringLiteral("] - Worked\n[") + thousands(n->failed)
            + QStringLiteral("] - Failed\n");
        // The skipped line appears only if there is something to tell. After a stop the three
        // counts can add up to less than the total, since the remaining files were not tried.
        if (n->skipped > 0)
            text += QLatin1Char('[') + thousands(n->skipped) + QStringLiteral("] - Skipped\n");
        text += QLatin1Char('[') + total + QStringLiteral("] - Files Total.");
        if (e.Stopped) {
            // Stopped (the window is closing): the outcome goes to the status line, not a box.
            m_w.ShowStatus(QStringLiteral("Send to Folder (Copy) stopped - ") + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
            return;
        }
        m_w.InformTitled(QStringLiteral("Send to Folder (Copy)"), text);
    };
    // Both connections are made before setFuture, so no early result is missed. The signal gives a
    // half-open range: begin 3 and end 5 means results 3 and 4. With this object as context,
    // report runs in its thread and is no longer called once the object is gone.
    connect(watcher, &QFutureWatcherBase::resultsReadyAt, this, [watcher, report](int begin, int end) {
        for (int i = begin; i < end; ++i)
            report(watcher->resultAt(i));
    });
    // The watcher has no other owner besides its parent, so it removes itself when the copy is
    // done; without this each copy would leave one behind until the window goes.
    connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
    // Answering No never destroys a file of the same name: that source is skipped.
    const TargetExists onExisting = overwrite ? TargetExists::Replace : TargetExists::Skip;
    // The worker gets copies of the copy function, the paths and the stop flag, and does not touch
    // the window or this object. Everything meant for the window has to travel through the
    // promise.
    watcher->setFuture(QtConcurrent::run([copy = CopyFiles, selection, target, onExisting, stop](QPromise<TCopyEvent>& promise) {
        FileOpOptions o;
        o.OnExisting = onExisting;
        o.Progress = [&promise, stop](int index, const QString& source) {
            // Asked before each file. Returning false is how the copy is told to stop, and no
            // Starting event is sent for the file that will not be copied.
            if (*stop)
                return false;
            TCopyEvent e;
            e.Index = index;
            e.Item.Source = source;
            promise.addResult(e);
            return true;
        };
        o.Finished = [&promise](const FileOpItem& item) {
            TCopyEvent e;
            e.What = TCopyEvent::Finished;
            e.Item = item;
            promise.addResult(e);
        };
        const FileOpResult r = copy(selection, target, o);
        // Sent after all other events, also when the copy was stopped. The window stays busy until
        // this one arrives, so it must not be left out on any path.
        TCopyEvent end;
        end.What = TCopyEvent::Ended;
        end.Stopped = r.Stopped;
        promise.addResult(end);
    }));
}

void TSendToCommands::actSendToSlideShowExecute()
{
    // The page's document gives the proposed name: "/comics/cats.zip" proposes "cats.vtSlideShow".
    // A page without a path proposes nothing, and the dialog just opens in the last folder.
    const QString pagePath = m_w.ActivePagePath();
    const QString proposed = pagePath.trimmed().isEmpty()
        ? QString()
        : baseNameOf(pagePath) + QStringLiteral(".vtSlideShow");
    const QString file = chooseSaveFile(QStringLiteral("Create slide show from directory..."),
                                        EnsureTrailingBackslash(m_w.Options.Dirs.LastDocumentDir),
                                        QStringLiteral("Tamrindo Slide Show|*.vtSlideShow"),
                                        QStringLiteral(".vtSlideShow"), proposed);
    if (file.trimmed().isEmpty())
        return;
    // The folder is remembered as soon as a file is chosen, even if the empty selection below then
    // ends the command.
    m_w.Options.Dirs.LastDocumentDir = EnsureTrailingBackslash(QFileInfo(file).absolutePath());
    const QStringList selection = m_w.ActivePageSelection();
    // For a page without a path this fixed text takes the place of the source name, both in the
    // title and in the blurb.
    const QString source = pagePath.trimmed().isEmpty() ? QStringLiteral("Created From Send To SlideShow") : pagePath;
    if (selection.isEmpty()) {
        m_w.ShowStatus(QStringLiteral("Nothing to create slideshow with!"));
        return;
    }
    const QString user = GetLoginUserName();
    const QLocale loc;
    // Built in memory with no file behind it. The finished bytes are written in one go, so a
    // half-filled slide show does not reach the disk.
    TBigIniFile ini;
    ini.WriteString(QStringLiteral("About"), QStringLiteral("Title"), baseNameOf(source));
    ini.WriteString(QStringLiteral("About"), QStringLiteral("Author"), user);
    ini.WriteNumberedList(QStringLiteral("Files"), selection);
    ini.WriteNumberedList(QStringLiteral("AboutBlurb"),
                          {QStringLiteral("Created From : [") + nameOf(source) + QStringLiteral("] - Send To Command"),
                           QStringLiteral("Created Date : ") + loc.toString(QDate::currentDate(), QLocale::ShortFormat),
                           QStringLiteral("Created Time : ") + loc.toString(QTime::currentTime(), QLocale::LongFormat),
                           QStringLiteral("Created By :  ") + user, QStringLiteral("Generator : Tamrindo")});
    QString error;
    // On failure the command ends before the history is touched, and the reason goes to the status
    // line.
    if (!replaceFileWith(file, ini.ToBytes(), error)) {
        m_w.ShowStatus(QStringLiteral("Could not create slideshow [") + QFileInfo(file).fileName()
                       + QStringLiteral("] - ") + error);
        return;
    }
    m_w.AddToMRU(QStringLiteral("History"), file, kHistoryLimit);
    m_w.ShowStatus(QStringLiteral("Create Slideshow [") + QFileInfo(file).fileName() + QStringLiteral("] - [")
                   + thousands(selection.size()) + QStringLiteral("] files added. (Added to history)"));
}

// ---------------------------------------------------------------------------------------------
// Batch windows

void TSendToCommands::sendToJobWindow(int kind, int windowTag, bool modal)
{
    // kind chooses the window to create, while windowTag is only a property on it that tells how
    // it was opened. The two are equal for convert and resize; the text window is created as 101
    // and tagged 104.
    QWidget* dlg = CreateJobDialog(kind, m_w, &m_w, QString());
    if (!dlg) {
        m_w.ShowStatus(QStringLiteral("The batch tools are not part of this build"));
        return;
    }
    // Set before the first file is handed over, so the window can already read it while files are
    // being added.
    dlg->setProperty("batchTag", windowTag);
    // Called by name because only a plain QWidget is known here. The window needs an invokable
    // AddFile taking a QString; if the name or the type does not match, the code still compiles
    // and the file is not handed over. In the same thread the call is direct, so the files are in
    // before the window opens.
    for (const QString& p : m_w.ActivePageSelection())
        QMetaObject::invokeMethod(dlg, "AddFile", Q_ARG(QString, p));
    auto* d = qobject_cast<QDialog*>(dlg);
    if (modal && d) {
        d->exec();
        return;
    }
    // Nothing here keeps the pointer, so the window frees itself when closed. A window that is not
    // a QDialog also comes this way, even when a modal one was asked for.
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
}

void TSendToCommands::actSendToBatchConvertExecute() { sendToJobWindow(kBatchConvert, kBatchConvert, true); }
void TSendToCommands::actSendToBatchResizeExecute() { sendToJobWindow(kBatchResize, kBatchResize, false); }
void TSendToCommands::actSendToVTORFExecute() { sendToJobWindow(kOutputToText, kOutputToTextSendTo, true); }
void TSendToCommands::actSendToBatchProcessingExecute() { m_w.InformTitled(kTitle, QStringLiteral("WIP")); }

// ---------------------------------------------------------------------------------------------
// Categories

QStringList TSendToCommands::selectionOrItem() const
{
    // The whole selection wins; the current item is used only when nothing is selected. A blank
    // item is not added, so callers can get an empty list.
    QStringList files = m_w.ActivePageSelection();
    if (files.isEmpty()) {
        const QString item = m_w.ActivePageItem();
        if (!item.trimmed().isEmpty())
            files << item;
    }
    return files;
}

QStringList TSendToCommands::checkedCategories(const QString& section) const
{
    // Through the settings service, so checks stored a moment ago and not yet on disk count.
    QStringList names;
    TSettingsFile(m_w.Options.ConfigFile).Ini().ReadNumberedList(section, names);
    return names;
}

void TSendToCommands::storeCheckedCategories(const QString& section, const QStringList& names)
{
    TSettingsFile iniStore(m_w.Options.ConfigFile);
    TBigIniFile& ini = iniStore.Ini();
    ini.WriteNumberedList(section, names);
    if (!iniStore.Save())
        m_w.ShowStatus(QStringLiteral("Could not save settings: ") + ini.LastError());
}

void TSendToCommands::ShowAddFileToCategories(const QString& file, const QString& section)
{
    // The section is the settings key under which the ticked categories are kept. The same key is
    // used for reading them here and for storing them below; a blank one is replaced by the
    // default for this mode.
    const QString sec = section.trimmed().isEmpty() ? DefaultCategorySection(CategoryDialogMode::AddFile) : section;
    TCategoryPick pick{QStringLiteral("Add File to Category"), {file}, ReadCategoryNames(m_w.Options.CategoryFile),
                       checkedCategories(sec), CategoryDialogMode::AddFile, sec};
    // No value means the dialog was cancelled. The command then ends with both the categories and
    // the remembered checks unchanged.
    const std::optional<TCategoryDialogResult> chosen = PickCategories(pick);
    if (!chosen)
        return;
    // The file row may have been changed in the dialog.
    const QString target = chosen->Files.value(0);
    QStringList summary, problems;
    for (const QString& name : chosen->Checked) {
        // A name that cannot be turned into a file name is noted as a problem and the loop goes
        // on. A category whose file does not exist is passed over without a note, so this command
        // does not create category files.
        const ListFileResult f = CategoryFileName(name);
        if (!f.Ok()) {
            problems << f.Message;
            continue;
        }
        if (!QFileInfo::exists(f.FileName))
            continue;
        // The summary shows per category whether the file was really added: "Cats[1],Dogs[0]"
        // means Cats gained it and Dogs did not.
        const ListFileResult r = AddToCategory(name, target);
        if (!r.Ok())
            problems << r.Message;
        else
            summary << name + (r.Added > 0 ? QStringLiteral("[1]") : QStringLiteral("[0]"));
    }
    // What is stored is the dialog's Remembered list, which is separate from the categories ticked
    // for this run. It is stored even if some categories had problems.
    storeCheckedCategories(sec, chosen->Remembered);
    QString text = QLatin1Char('[') + QFileInfo(target).fileName() + QStringLiteral("] - Added to [")
        + ShortenText(summary.join(QLatin1Char(',')), 100) + QStringLiteral("] - Categories.");
    if (!problems.isEmpty())
        text += QStringLiteral(" - ") + problems.join(QStringLiteral(" "));
    m_w.ShowStatus(text);
}

void TSendToCommands::addFilesToCategories(const QStringList& names, const QStringList& files)
{
    // Each category is handled on its own, so one that fails does not keep the files from the
    // others. The successes and the error texts are collected separately and joined into one
    // status line at the end.
    QStringList summary, problems;
    for (const QString& name : names) {
        const ListFileResult r = AddFilesToCategory(name, files);
        if (!r.Ok())
            problems << r.Message;
        else
            summary << name + QLatin1Char('[') + thousands(r.Added) + QLatin1Char(']');
    }
    // The first number is how many files were offered, the ones in the list how many each category
    // gained: 3 files can read "[3] - Added to [Cats[3],Dogs[1]] - Categories." Only the category
    // list is shortened; the problems are appended in full.
    QString text = QLatin1Char('[') + thousands(files.size()) + QStringLiteral("] - Added to [")
        + ShortenText(summary.join(QLatin1Char(',')), 100) + QStringLiteral("] - Categories.");
    if (!problems.isEmpty())
        text += QStringLiteral(" - ") + problems.join(QStringLiteral(" "));
    m_w.ShowStatus(text);
}

void TSendToCommands::ShowAddFilesToCategories(const QStringList& files, const QString& section)
{
    const QString sec = section.trimmed().isEmpty() ? DefaultCategorySection(CategoryDialogMode::AddFiles) : section;
    // Duplicates are removed here for the dialog and once more from its answer, because the user
    // can add or edit rows in between.
    TCategoryPick pick{QStringLiteral("Add File(s) to Category"), withoutDuplicates(files),
                       ReadCategoryNames(m_w.Options.CategoryFile), checkedCategories(sec),
                       CategoryDialogMode::AddFiles, sec};
    const std::optional<TCategoryDialogResult> chosen = PickCategories(pick);
    if (!chosen)
        return;
    // The files as the user left them in the dialog (added, edited, removed).
    addFilesToCategories(chosen->Checked, withoutDuplicates(chosen->Files));
    // Comes after the summary, so if the settings cannot be saved, that message is the one left on
    // the status line.
    storeCheckedCategories(sec, chosen->Remembered);
}

void TSendToCommands::ShowAddFilesToLastCategory(const QStringList& files, const QString& section)
{
    const QString sec = section.trimmed().isEmpty() ? DefaultCategorySection(CategoryDialogMode::AddToLast) : section;
    // The remembered checks that still name a category.
    const QStringList names = ReadCategoryNames(m_w.Options.CategoryFile);
    // Categories may have been renamed or deleted since the checks were stored. With "cats" and
    // "Old" remembered and only "Cats" existing, "cats" stays in its stored spelling and "Old" is
    // dropped.
    QStringList checked;
    for (const QString& n : checkedCategories(sec))
        if (names.contains(n, Qt::CaseInsensitive))
            checked << n;
    // With at least one remembered category left, the files go in without a dialog and the stored
    // checks stay as they are.
    if (!checked.isEmpty()) {
        addFilesToCategories(checked, withoutDuplicates(files));
        return;
    }
    // Nothing remembered: the user chooses, as for adding to checked categories.
    TCategoryPick pick{QStringLiteral("Add File(s) to Last Category"), withoutDuplicates(files), names, {},
                       CategoryDialogMode::AddToLast, sec};
    const std::optional<TCategoryDialogResult> chosen = PickCategories(pick);
    if (!chosen)
        return;
    addFilesToCategories(chosen->Checked, withoutDuplicates(chosen->Files));
    // This is what lets a later call do without the dialog, provided the names stored here still
    // exist then.
    storeCheckedCategories(sec, chosen->Remembered);
}

void TSendToCommands::ShowDeleteFilesFromCategories(const QStringList& files, const QString& section)
{
    const QString sec = section.trimmed().isEmpty() ? DefaultCategorySection(CategoryDialogMode::DeleteFiles) : section;
    TCategoryPick pick{QStringLiteral("Delete File(s) from Categories"), withoutDuplicates(files),
                       ReadCategoryNames(m_w.Options.CategoryFile), checkedCategories(sec),
                       CategoryDialogMode::DeleteFiles, sec};
    const std::optional<TCategoryDialogResult> chosen = PickCategories(pick);
    if (!chosen)
        return;
    // The number in the status text is the count of these files, not of the entries removed. Two
    // files taken from Cats and one of them also from Dogs read "[2] - Deleted From
    // [Cats,Cats,Dogs] - Categories."
    const QStringList unique = withoutDuplicates(chosen->Files);
    QStringList summary, problems;
    for (const QString& name : chosen->Checked) {
        const ListFileResult r = RemoveFilesFromCategory(name, unique);
        if (r.Ok()) {
            for (int i = 0; i < r.Removed; ++i)  // the name once per file taken out
                summary << name;
        } else if (r.Status != ListFileStatus::Missing) {  // a category without its file is skipped
            problems << r.Message;
        }
    }
    storeCheckedCategories(sec, chosen->Remembered);
    QString text = QLatin1Char('[') + thousands(unique.size()) + QStringLiteral("] - Deleted From [")
        + ShortenText(summary.join(QLatin1Char(',')), 100) + QStringLiteral("] - Categories.");
    if (!problems.isEmpty())
        text += QStringLiteral(" - ") + problems.join(QStringLiteral(" "));
    m_w.ShowStatus(text);
}

void TSendToCommands::actCatAddExecute()
{
    if (!m_w.ActivePage())
        return;
    // Works on the current item only and ignores the rest of the selection. The item must be a
    // file on disk; a folder or a deleted file ends in the status message.
    const QString item = m_w.ActivePageItem();
    if (item.trimmed().isEmpty() || !QFileInfo(item).isFile()) {
        m_w.ShowStatus(QStringLiteral("File Missing or Empty...[\"") + item + QStringLiteral("\"]"));
        return;
    }
    ShowAddFileToCategories(item, QStringLiteral("Dialogs_AddCurrentToCategory"));
}

void TSendToCommands::actCatAddMultiExecute()
{
    if (!m_w.ActivePage())
        return;
    // Falls back to the page's own document, whereas the commands using selectionOrItem fall back
    // to the current item. The list may still be empty when the dialog opens.
    QStringList files = m_w.ActivePageSelection();
    if (files.isEmpty() && !m_w.ActivePagePath().trimmed().isEmpty())
        files << m_w.ActivePagePath();
    ShowAddFilesToCategories(files, QStringLiteral("Dialogs_AddMultiToCategory"));
}

void TSendToCommands::actCatAddSelectedExecute()
{
    // Each category command passes a section name of its own, so the boxes ticked for one do not
    // change those offered by another.
    if (m_w.ActivePage())
        ShowAddFilesToCategories(selectionOrItem(), QStringLiteral("Dialogs_AddSelectedToCategory"));
}

void TSendToCommands::actCatAddToLastMultiExecute()
{
    if (m_w.ActivePage())
        ShowAddFilesToLastCategory(selectionOrItem(), QStringLiteral("Dialogs_AddToLastMultiCategory"));
}

void TSendToCommands::actCatDeleteFromMultiExecute()
{
    if (m_w.ActivePage())
        ShowDeleteFilesFromCategories(selectionOrItem(), QStringLiteral("Dialogs_DeleteFromCategory"));
}

void TSendToCommands::actCatAddToLastUsedExecute()
{
    if (!m_w.ActivePage())
        return;
    QString c = m_w.GetPageCategory().trimmed();
    if (c.isEmpty()) {
        m_w.ShowStatus(QStringLiteral("No Category to Add To!"));
        return;
    }
    // A page may name its category without a folder, so the name is resolved against the
    // categories folder. If that fails, c keeps the page's text and the warning below shows it.
    const ListFileResult resolved = CategoryFileName(c, m_w.Options.Dirs.CategoriesDir);
    if (resolved.Ok())
        c = resolved.FileName;
    if (resolved.Ok() && QFileInfo(c).isFile()) {
        // Only an existing category file is extended, and it moves up in the recent list only when
        // adding succeeded.
        const ListFileResult r = AddFilesToCategory(c, selectionOrItem());
        if (r.Ok()) {
            m_w.AddRecentCategory(c);
            m_w.ShowStatus(QStringLiteral("Added [") + thousands(r.Added) + QStringLiteral("] to (")
                           + CategoryNameOfFile(c) + QLatin1Char(')'));
        } else {
            m_w.ShowStatus(r.Message);
        }
    } else {
        m_w.WarnTitled(kTitle, QLatin1Char('[') + c + QStringLiteral("] - File Missing For This Category!"));
    }
    // Runs after success and failure alike, so the menus are rebuilt with any new recent category.
    // Only the early returns above skip it.
    m_w.RebuildMenus();
}

// ---------------------------------------------------------------------------------------------
// Wallpaper

void TSendToCommands::actWallpaperCenterExecute(int style)
{
    // One handler serves the five style actions; style is only passed on to setWallpaper. The file
    // is checked first, then its extension decides whether it is set directly or by way of a PNG
    // copy made on a worker.
    const QString file = m_w.ActivePageItem();
    const QString ext = LowerFileExt(file);
    const QString name = QFileInfo(file).fileName();
    if (file.trimmed().isEmpty() || !QFileInfo(file).isFile() || ext.trimmed().isEmpty()) {
        m_w.ShowStatus(QLatin1Char('[') + name + QStringLiteral("] - Not Set as Wallpaper! - File Doesn't Exist!"));
        return;
    }
    if (!IsImageExtension(ext)) {
        m_w.ShowStatus(QLatin1Char('[') + name + QStringLiteral("] - Not Set as Wallpaper! - Not an Image File!"));
        return;
    }
    // Extensions outside the conversion list are set at once, in this call. The others continue
    // below, and there the method returns before the wallpaper has changed.
    if (!ExtensionInList(ext, WallpaperConvertExtensions)) {
        setWallpaper(file, style);
        return;
    }
    // The desktop may not read this format: a PNG copy in the wallpaper folder is set instead.
    // Decoding and writing it run on a worker; the window is busy meanwhile.
    const QString target = EnsureTrailingBackslash(m_w.Options.Dirs.WallpaperDir) + QFileInfo(file).completeBaseName()
        + QStringLiteral(".png");
    auto* watcher = new QFutureWatcher<bool>(this);
    m_w.SetBusy(true);
    // Connected before the future is set, so the end cannot be missed. The watcher is only marked
    // for deletion at the top, which keeps its result readable in the lines after. The busy state
    // is cleared on success and failure alike.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, target, style] {
        watcher->deleteLater();
        m_w.SetBusy(false);
        // The worker's success alone is not enough: the copy must also be found on disk before the
        // desktop is pointed at it.
        if (!watcher->result() || !QFileInfo(target).isFile()) {
            m_w.ShowStatus(QLatin1Char('[') + QFileInfo(target).fileName()
                           + QStringLiteral("] - Not Set as Wallpaper! - Unable to Convert File!"));
            return;
        }
        setWallpaper(target, style);
    });
    // Runs in the decode pool and not in the global one QtConcurrent uses by default. The worker
    // holds only the two paths; the window is dealt with in the finished handler.
    watcher->setFuture(QtConcurrent::run(DecodePool().Threads(), [file, target] {
        const ImageResult loaded = LoadImageFile(file);
        if (!loaded.ok())
            return false;
        // Creates the cache folder with its parents when it is not there yet. The result is not
        // looked at, as a folder that cannot be made shows up as a failed save.
        QDir().mkpath(QFileInfo(target).absolutePath());
        // The copy takes its name from the source alone, so pictures named cat in two folders both
        // become cat.png. The earlier copy has to give way, and it goes to the trash.
        ImageSaveOptions o;
        o.replaceExisting = true;
        o.trashReplaced = true;
        return SaveImageFile(target, loaded.image, o).ok();
    }));
}

void TSendToCommands::setWallpaper(const QString& target, int style)
{
    // Both ways of setting a wallpaper end here, so the file is checked once more just before use,
    // whether it is the user's own picture or the converted copy.
    if (!QFileInfo(target).isFile()) {
        m_w.ShowStatus(QLatin1Char('[') + QFileInfo(target).fileName()
                       + QStringLiteral("] - Not Set as Wallpaper! - Unable to Convert File!"));
        return;
    }
    const QString targetName = QFileInfo(target).fileName();
    const TDesktopApplyResult r = ApplyWallpaper(target, style);
    if (r.applied())
        m_w.ShowStatus(QLatin1Char('[') + targetName + QStringLiteral("] - Set as Wallpaper."));
    else
        m_w.ShowStatus(QLatin1Char('[') + targetName + QStringLiteral("] - Not Set as Wallpaper! - ")
                       + DesktopApplyMessage(r));
}

void TSendToCommands::actWallpaperAddToMuraFinExecute()
{
    if (!m_w.ActivePage())
        return;
    const QString file = m_w.ActivePageItem();
    if (file.isEmpty())
        return;
    const QString name = QFileInfo(file).fileName();
    if (!IsImageFile(file)) {
        m_w.WarnTitled(kTitle, QLatin1Char('[') + name + QStringLiteral("] is not an image file!"));
        return;
    }
    if (!QFileInfo(file).isFile())
        return;
    const QString favFile = m_w.Options.PelarOptions.FavouritesFile;
    // Starts empty and stays so when there is no favourites file yet; the save below then creates
    // it.
    QStringList favs;
    if (QFileInfo::exists(favFile)) {
        const ListFileResult loaded = LoadListFile(favFile, favs);
        if (!loaded.Ok()) {
            // Saving now would lose the favourites that could not be read.
            m_w.ShowStatus(name + QStringLiteral(" - Not Added to Murafin Favorites List (") + loaded.Message
                           + QLatin1Char(')'));
            return;
        }
    }
    // Absolute paths are both stored and compared, so a relative spelling of a listed file is not
    // added twice. The comparison is by exact text.
    const QString abs = QFileInfo(file).absoluteFilePath();
    if (favs.contains(abs)) {
        m_w.ShowStatus(name + QStringLiteral(" - Not Added to Murafin Favorites List (Already Exists)"));
        return;
    }
    favs << abs;
    // The folder is not created here: its absence is taken as a sign that the other program is not
    // set up, and nothing is written.
    if (!QFileInfo(QFileInfo(favFile).absolutePath()).isDir()) {
        m_w.WarnTitled(kTitle, name + QStringLiteral(" - Not Added to Murafin Favorites List (Configuration Path "
                                                           "Doesn't Exist, is Murafin Installed?)"));
        return;
    }
    const ListFileResult saved = SaveListFile(favFile, favs);
    if (saved.Ok())
        m_w.ShowStatus(name + QStringLiteral(" - Added to Murafin Favorites List"));
    else
        m_w.ShowStatus(name + QStringLiteral(" - Not Added to Murafin Favorites List (") + saved.Message
                       + QLatin1Char(')'));
}

void TSendToCommands::actToolsOpenMFavExecute()
{
    const QString file = GetShellFolder(QStringLiteral("AppData")) + QStringLiteral("Tamrindo/Fav.ivList");
    if (QFileInfo(file).isFile())
        m_w.OpenPath(file);
    else
        m_w.WarnTitled(kTitle, QStringLiteral("Murraffin Favorites File Doesn't Exist or is Empty!"));
}

void TSendToCommands::actWallpaperClearExecute()
{
    if (m_w.Ask(QStringLiteral("Are you sure?")) != kYes)
        return;
    // Goes through the same function member as setting a picture, with an empty path. Only a
    // failure is reported; after a success the status line keeps its text.
    const TDesktopApplyResult r = ApplyWallpaper(QString(), WallpaperStyle::Fill);
    if (!r.applied())
        m_w.ShowStatus(DesktopApplyMessage(r));
}

void TSendToCommands::actWallpaperClearCacheExecute()
{
    const QString folder = EnsureTrailingBackslash(m_w.Options.Dirs.WallpaperDir);
    // Collected before the question, so the number the user agrees to is that of the files gone
    // through below. Files that arrive while the question is open are left alone.
    QStringList files;
    FindFiles(folder, files, QStringLiteral("*.*"), false);
    if (m_w.Ask(QStringLiteral("This will delete [") + thousands(files.size())
                          + QStringLiteral("] files from the cache, this is shared with Murafin.\nIs it okay to continue?"))
        != kYes)
        return;
    // Asked for only after the answer, so a wallpaper changed while the question was open is still
    // the one that is kept.
    const QString current = CurrentWallpaper();
    int deleted = 0;
    for (const QString& f : files) {
        // The wallpaper shown now stays, however its path is spelt.
        if (!current.isEmpty() && (f == current || IsSameFile(f, current)))
            continue;
        // Only real deletions are counted. With 10 files of which one is the current wallpaper, a
        // full success reads 9 deleted of 10 in total, so a difference is not by itself a failure.
        if (ShellDeleteFile(f, true).ok())
            ++deleted;
    }
    m_w.ShowStatus(QStringLiteral("Wallpaper Cache Cleared - [") + thousands(deleted) + QStringLiteral("] Files Deleted Of [")
                   + thousands(files.size()) + QStringLiteral("] Files Total."));
}
