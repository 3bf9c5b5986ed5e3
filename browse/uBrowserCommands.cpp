/*
 * Carries out the browser's commands on the entries that an IBrowserView reports as selected or
 * current. A triggered action or a menu item reaches a handler, which reads the view, builds a
 * fresh TBrowserOpsContext with context() and hands both to a file operation; the operation's
 * outcome comes back through a callback that updates the view. The public Context member is the
 * template for those contexts, and whatever it leaves unset is filled in from the options, the
 * view and the services. Menus of recent folders and categories are filled again each time they
 * open.
 */
#include "uBrowserCommands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMenu>
#include <QDir>
#include <algorithm>

#include "foundation/uAsk.h"
#include "foundation/uBigIni.h"
#include "foundation/uDLGRenameMacro.h"
#include "foundation/uDialogUtil.h"
#include "foundation/uFileUtils.h"
#include "foundation/uListFiles.h"
#include "foundation/uListManager.h"
#include "foundation/uRecentLists.h"
#include "foundation/uHost.h"
#include "foundation/uWarning.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"
#include "uFolderPanel.h"

namespace {

const QString kTitle = QStringLiteral("Vistrel");

} // namespace

TBrowserCommands::TBrowserCommands(IVistrelServices& services, IBrowserView* view, QWidget* owner)
    : QObject(owner)
    , m_services(services)
    , m_view(view)
    , m_owner(owner)
    , m_jobs(new TBrowserJobRunner(services, this))
{
    // Comes first: Lookup() and the connections below both search this table.
    Actions = CreateBrowserActions(owner);
    // Production answers; tests replace them.
    Context.Ask = DefaultAsker();
    Context.ChooseFolder = [this](const QString& title, const QString& start) {
        return m_services.ChooseFolder(title, start);
    };
    // The services want the extension without its dot, so ".zip" is passed as "zip". The empty
    // string and the swapped order of title, filter and extension follow ChooseSaveFile's own
    // signature.
    Context.ChooseSaveFile = [this](const QString& title, const QString& ext, const QString& filter) {
        return m_services.ChooseSaveFile(title, filter, QString(), true, QString(ext).remove(QLatin1Char('.')));
    };
    Context.EditMask = [](const QString& mask) { return ShowRenameMacroEditor(QString(), mask); };
    Context.Status = [this](const QString& s) { m_services.ShowStatus(s); };
    Context.Warn = [](const QString& t, const QString& m) { ShowWarning(t, m); };
    Context.Inform = [](const QString& t, const QString& m) { ShowInformation(t, m); };

    const TActionLookup a = Lookup();
    popSelection = new QMenu(owner);
    FillSelectionMenu(popSelection, a);
    popFileOperations = new QMenu(owner);
    FillFileOperationsMenu(popFileOperations, a);
    popFileOpDrop = new QMenu(owner);
    FillFileOpDropMenu(popFileOpDrop, a);
    popTools = new QMenu(owner);
    FillToolsMenu(popTools, a);
    popCatMenu = new QMenu(owner);
    CatMenus = FillCatMenu(popCatMenu, a);
    popAddToCategory = new QMenu(owner);
    popBrowserContext = new QMenu(owner);
    FillBrowserContextMenu(popBrowserContext, a);
    popContext = new QMenu(owner);
    ContextMenus = FillContextMenu(popContext, a);
    // The lists are read as a menu opens, so folders and categories added since the last time
    // appear. Both category menus share one handler: opening either refills both.
    connect(popContext, &QMenu::aboutToShow, this, &TBrowserCommands::popContextPopup);
    connect(popCatMenu, &QMenu::aboutToShow, this, &TBrowserCommands::popCategoryPopup);
    connect(popAddToCategory, &QMenu::aboutToShow, this, &TBrowserCommands::popCategoryPopup);

    // Ties an action to its handler by name. A name that is not in the table is skipped silently,
    // so a misspelt one shows only as a command that does nothing.
    auto on = [this](const char* name, void (TBrowserCommands::*fn)()) {
        if (QAction* act = Actions.value(QString::fromLatin1(name)))
            connect(act, &QAction::triggered, this, fn);
    };
    on("actFileCopyTo", &TBrowserCommands::actFileCopyToExecute);
    on("actFileMoveTo", &TBrowserCommands::actFileMoveToExecute);
    on("actFileDelete", &TBrowserCommands::actFileDeleteExecute);
    on("actFileRename", &TBrowserCommands::actFileRenameExecute);
    on("actFileOpZip", &TBrowserCommands::actFileOpZipExecute);
    on("actSendToFolder", &TBrowserCommands::actSendToFolderExecute);
    on("actSendToFolderMove", &TBrowserCommands::actSendToFolderMoveExecute);
    on("actFileViewInViewer", &TBrowserCommands::actFileViewInViewerExecute);
    on("mnuViewAll", &TBrowserCommands::mnuViewAllClick);
    on("actEditCopy", &TBrowserCommands::actEditCopyExecute);
    on("actEditCopyFilename", &TBrowserCommands::actEditCopyFilenameExecute);
    on("actEditCopyFileToClipboard", &TBrowserCommands::actEditCopyFileToClipboardExecute);
    on("actEditCopyPath", &TBrowserCommands::actEditCopyPathExecute);
    on("actTagTagFiles", &TBrowserCommands::actTagTagFilesExecute);
    on("actFolderAddToList", &TBrowserCommands::actFolderAddToListExecute);
    on("actFolderDeleteFromList", &TBrowserCommands::actFolderDeleteFromListExecute);
    on("actFolderManager", &TBrowserCommands::actFolderManagerExecute);
    on("actFolderOpenContaining", &TBrowserCommands::actFolderOpenContainingExecute);
    on("actFileOpenInExporer", &TBrowserCommands::actFileOpenInExporerExecute);
    on("actIBFileOpenDirectory", &TBrowserCommands::actIBFileOpenDirectoryExecute);
    // This action and the category manager below only forward to an action of the main program. It
    // is looked up at each trigger, not here, so it may be registered after this object is built,
    // and nothing happens while it is absent.
    connect(Actions.value(QStringLiteral("actBookmarksAddDir")), &QAction::triggered, this, [this] {
        if (QAction* add = m_services.Action(QStringLiteral("actBookmarksAddCurrent")))
                add->trigger();
    });
    connect(Actions.value(QStringLiteral("mnuCategoryManager")), &QAction::triggered, this, [this] {
        if (QAction* m = m_services.Action(QStringLiteral("actToolsCategoryManager")))
                m->trigger();
    });
}

// The browser's own actions win over the program's actions of the same name. The returned function
// holds this object's pointer, so it must not be called after the object is gone.
TActionLookup TBrowserCommands::Lookup() const
{
    return [this](const QString& name) -> QAction* {
        if (QAction* a = Actions.value(name))
            return a;
        return m_services.Action(name);
    };
}

// Returns a reference, so a handler that changes a field, such as the last document folder,
// changes the override when one is set and the program's options otherwise.
recOptions& TBrowserCommands::opts() const
{
    return OptionsOverride ? *OptionsOverride : m_services.ProgramOptions();
}

// Works on a copy of Context and fills only the fields left empty, so a replaced answer survives
// while folder and options are read anew for each command. Folder and Jobs are the exceptions:
// they are overwritten every time.
TBrowserOpsContext TBrowserCommands::context() const
{
    TBrowserOpsContext c = Context;
    recOptions& o = opts();
    c.Folder = m_view->BrowsedFolder();
    // First choice is the file named in Context, then the options' ConfigFile, then the host's
    // main ini.
    if (c.MainIniFile.isEmpty())
        c.MainIniFile = o.ConfigFile.isEmpty() ? Host().MainIniFile() : o.ConfigFile;
    // A pointer into the live options, not a copy: what an operation writes through it is kept for
    // the next command.
    if (!c.LastDocumentPath)
        c.LastDocumentPath = &o.Dirs.LastDocumentPath;
    if (c.LastBrowseDir.isEmpty())
        c.LastBrowseDir = o.Dirs.LastBrowseDir;
    IBrowserView* v = m_view;
    // Captures the view and services pointers rather than this object or the local context, which
    // is gone once this function returns.
    if (!c.SetBusy)
        c.SetBusy = [v, s = &m_services](bool on) {
            s->SetBusy(on);
            v->SetWorking(on);
        };
    if (!c.Progress)
        c.Progress = [v](int position, int maximum) { v->SetProgress(position, maximum); };
    c.Jobs = m_jobs;
    if (!c.AddRecentFolder)
        c.AddRecentFolder = [s = &m_services](const QString& folder) {
            s->AddToMRU(QStringLiteral("Folders"), folder, 150);
        };
    return c;
}

// Takes out of the view just the sources that were really handled; those that failed stay listed.
// When none was handled, the current row is left alone too, but the progress bar is reset in every
// case.
void TBrowserCommands::dropDone(const FileOpResult& r, int newCurrent)
{
    const QStringList gone = r.DoneSources();
    if (!gone.isEmpty())
        m_view->DropEntries(gone, newCurrent);
    m_view->SetProgress(0, 0);
}

void TBrowserCommands::actFileCopyToExecute()
{
    CopyFilesTo(context(), m_view->SelectedEntries(), [this](const TBrowserOpOutcome&) { m_view->SetProgress(0, 0); });
}

void TBrowserCommands::actFileMoveToExecute()
{
    // Read before the operation starts and captured by value, so the callback works from the row
    // as it was when the command was given. Row 5 makes row 4 current afterwards; row 0, or -1 for
    // none, gives 0.
    const int current = m_view->CurrentRow();
    MoveFilesTo(context(), m_view->SelectedEntries(),
                [this, current](const TBrowserOpOutcome& out) { dropDone(out.Result, std::max(0, current - 1)); });
}

void TBrowserCommands::actFileDeleteExecute()
{
    QStringList files = m_view->SelectedEntries();
    const int current = m_view->CurrentRow();
    const QStringList entries = m_view->Entries();
    // With nothing selected, the current entry is deleted, or the first one when the current row
    // is out of range.
    if (files.isEmpty() && !entries.isEmpty())
        files << entries.value(current >= 0 && current < entries.size() ? current : 0);
    // Counted before the deletion, because the callback works out from it how many entries remain.
    const int count = int(entries.size());
    DeleteFiles(context(), files, [this, current, count](const TBrowserOpOutcome& out) {
        if (!out.Ran)
            return;
        const int left = count - out.Result.Done;
        // The new row must exist in the shortened list. With 10 entries, row 9 current and 3
        // deleted, 7 are left and row 8 is clamped to 6. An emptied list gets -1, no current row.
        dropDone(out.Result, left > 0 ? std::clamp(current - 1, 0, left - 1) : -1);
        // Shown only when this deletion emptied the list, not when nothing was deleted.
        if (left <= 0 && out.Result.Done > 0 && Context.Warn)
            Context.Warn(kTitle, QStringLiteral("There are no more images left in this directory!"));
    });
}

void TBrowserCommands::actFileRenameExecute()
{
    m_view->ShowListView();
    // Passes all entries plus the selected row numbers, unlike the other operations, which get the
    // selected entries themselves. The list is read again only if at least one file was renamed,
    // since its names are then out of date.
    RenameFiles(context(), m_view->Entries(), m_view->SelectedRows(), [this](const TBrowserOpOutcome& out) {
        if (out.AllRows)
            m_view->SelectAllRows();
        m_view->SetProgress(0, 0);
        if (out.Result.Done > 0)
            m_view->Reload();
    });
}

void TBrowserCommands::actFileOpZipExecute()
{
    ZipFilesTo(context(), m_view->SelectedEntries());
}

void TBrowserCommands::actSendToFolderExecute()
{
    // The folder is left empty for the Chosen kinds; the recent-folder handlers below pass the one
    // from their menu item.
    SendFilesTo(context(), m_view->SelectedEntries(), SendTo::ChosenCopy, {},
                [this](const TBrowserOpOutcome&) { m_view->SetProgress(0, 0); });
}

void TBrowserCommands::actSendToFolderMoveExecute()
{
    SendFilesTo(context(), m_view->SelectedEntries(), SendTo::ChosenMove, {}, [this](const TBrowserOpOutcome& out) {
        m_view->SetProgress(0, 0);
        // Reads the whole folder again instead of dropping single entries, and does so whenever
        // the operation ran, even if some files failed.
        if (out.Ran)
            m_view->Reload();
    });
}

void TBrowserCommands::mnuFolderCopyClick(const QString& folder)
{
    SendFilesTo(context(), m_view->SelectedEntries(), SendTo::RecentCopy, folder,
                [this](const TBrowserOpOutcome&) { m_view->SetProgress(0, 0); });
}

void TBrowserCommands::mnuFolderMoveItemClick(const QString& folder)
{
    SendFilesTo(context(), m_view->SelectedEntries(), SendTo::RecentMove, folder, [this](const TBrowserOpOutcome& out) {
        m_view->SetProgress(0, 0);
        if (out.Ran)
            m_view->Reload();
    });
}

void TBrowserCommands::popContextPopup()
{
    QStringList folders;
    TBigIniFile(context().MainIniFile).ReadNumberedList(QStringLiteral("Folders"), folders);
    // The item's hint, not its caption, is what reaches the handlers as the folder.
    FillRecentFolderMenu(ContextMenus.FolderCopy, folders,
                         [this](const QString&, const QString& hint) { mnuFolderCopyClick(hint); });
    FillRecentFolderMenu(ContextMenus.FolderMove, folders,
                         [this](const QString&, const QString& hint) { mnuFolderMoveItemClick(hint); });
}

void TBrowserCommands::actFileViewInViewerExecute()
{
    const QStringList sel = m_view->SelectedEntries();
    // Opens the first selected entry only; a folder, or a file that has vanished, is ignored.
    if (!sel.isEmpty() && QFileInfo(sel.first()).isFile())
        m_services.OpenPath(sel.first());
}

void TBrowserCommands::mnuViewAllClick()
{
    const QStringList sel = m_view->SelectedEntries();
    // The number asked about is that of all selected entries, folders included, although only
    // files are opened: 10 selected with 2 folders asks about 10 and opens 8. Without an Ask
    // function everything opens unasked.
    if (Context.Ask && Context.Ask(QStringLiteral("This will open [") + QString::number(sel.size())
                                   + QStringLiteral("] items, are you sure?")).IsNo())
        return;
    for (const QString& f : sel) {
        if (!QFileInfo(f).isFile())
            continue;
        m_services.OpenPath(f);
    }
}

void TBrowserCommands::actEditCopyExecute()
{
    // Copies the picture held by the preview, not the file. When there is none, the clipboard
    // keeps its contents.
    const QImage img = m_view->PreviewImage();
    if (img.isNull()) {
        if (Context.Warn)
            Context.Warn(QStringLiteral("ImageViewer"), QStringLiteral("Nothing to Copy to Clipboard!"));
        return;
    }
    QApplication::clipboard()->setImage(img);
    const QStringList entries = m_view->Entries();
    const int cur = m_view->CurrentRow();
    // The file name is shown only if the current row is valid; the image is copied either way.
    m_services.ShowStatus(cur >= 0 && cur < entries.size()
               ? QLatin1Char('[') + QFileInfo(entries[cur]).fileName() + QStringLiteral("] Image Copied To Clipboard")
               : QStringLiteral("Image Copied To Clipboard"));
}

void TBrowserCommands::actEditCopyFilenameExecute()
{
    QApplication::clipboard()->setText(FileNamesClipboardText(m_view->SelectedEntries()));
}

void TBrowserCommands::actEditCopyFileToClipboardExecute()
{
    m_services.CopyFilesToClipboard(FileListClipboardText(m_view->SelectedEntries()));
}

void TBrowserCommands::actEditCopyPathExecute()
{
    const QStringList entries = m_view->Entries();
    const int cur = m_view->CurrentRow();
    // Follows the current row, not the selection, and yields the folder that holds the entry.
    if (cur >= 0 && cur < entries.size())
        QApplication::clipboard()->setText(AddTrailingBackslash(QFileInfo(entries[cur]).absolutePath()));
}

void TBrowserCommands::actTagTagFilesExecute()
{
    const QStringList entries = m_view->Entries();
    const int cur = m_view->CurrentRow();
    // Needs a current entry and a tag file set in the options; otherwise the command does nothing.
    if (cur < 0 || cur >= entries.size() || opts().TaggedFiles.isEmpty())
        return;
    QString text;
    // The return value is the entry's new state, which the view shows at once; the text filled in
    // by the same call goes to the status line.
    m_view->SetTagShown(ToggleTag(opts().TaggedFiles, entries[cur], &text));
    m_services.ShowStatus(text);
}

void TBrowserCommands::popCategoryPopup()
{
    const recOptions& o = opts();
    // A missing category file counts as an empty list, so the menus are still rebuilt and old
    // names do not linger.
    const QStringList names = QFileInfo::exists(o.CategoryFile) ? ReadCategoryNames(o.CategoryFile) : QStringList();
    auto add = [this](const QString& c, const QString& h) { mnuAddToCatItemClick(c, h); };
    FillCategorySubmenus(CatMenus, names, o.Dirs.CategoriesDir, add,
                         [this](const QString& c, const QString& h) { mnuCatDeleteItemClick(c, h); },
                         [this](const QString& c, const QString& h) { mnuCatManageItemClick(c, h); });
    FillAddToCategoryMenu(popAddToCategory, names, o.Dirs.CategoriesDir, add, Lookup());
}

void TBrowserCommands::mnuAddToCatItemClick(const QString& caption, const QString& hint)
{
    const QString file = CategoryFileOfHint(opts().Dirs.CategoriesDir, hint);
    // Remembered even when nothing is selected, whereas the recent list below takes the category
    // only if there were entries to add.
    m_view->SetLastUsedCategory(file);
    const QStringList sel = m_view->SelectedEntries();
    const QString text = AddSelectionToCategory(file, caption, sel);
    if (!sel.isEmpty())
        m_services.AddRecentCategory(file);
    m_services.ShowStatus(text);
}

void TBrowserCommands::mnuCatDeleteItemClick(const QString& caption, const QString& hint)
{
    const QString file = CategoryFileOfHint(opts().Dirs.CategoriesDir, hint);
    m_view->SetLastUsedCategory(file);
    bool missing = false;
    const QString text = RemoveSelectionFromCategory(file, caption, m_view->SelectedEntries(), &missing);
    // The flag is set by the removal itself; the warning then replaces the status text.
    if (missing) {
        if (Context.Warn)
            Context.Warn(kTitle, QStringLiteral("That Category is missing or empty!"));
        return;
    }
    m_services.ShowStatus(text);
}

void TBrowserCommands::mnuCatManageItemClick(const QString&, const QString& hint)
{
    const QString file = CategoryFileOfHint(opts().Dirs.CategoriesDir, hint);
    QStringList lines;
    if (QFileInfo::exists(file))
        LoadListFile(file, lines);
    else if (Context.Warn)
        Context.Warn(QStringLiteral("Tamrindo :: Category File"), QFileInfo(file).fileName() + QStringLiteral("\n\rMissing!"));
    m_services.OpenPath(file);
    // Tested again after the opening, so a file created in the meantime is not overwritten. For a
    // missing category the lines are still empty at this point.
    if (!QFileInfo::exists(file))  // a missing category is created empty
        SaveListFile(file, lines);
}

void TBrowserCommands::actFolderAddToListExecute()
{
    const QString folder = m_view->BrowsedFolder();
    if (folder.isEmpty())
        return;
    // Goes through context(), which guarantees that the function is set and still lets a
    // replacement in Context take over.
    context().AddRecentFolder(AddTrailingBackslash(folder));
}

void TBrowserCommands::actFolderDeleteFromListExecute()
{
    // Removes the selected entries from the list, not the folder being browsed. The menus are
    // rebuilt afterwards, so that they read the shortened list.
    RemoveFromFolderList(context().MainIniFile, m_view->SelectedEntries());
    m_services.RebuildMenus();
}

void TBrowserCommands::actFolderManagerExecute()
{
    const QString ini = context().MainIniFile;
    QStringList list;
    TBigIniFile(ini).ReadNumberedList(QStringLiteral("Folders"), list);
    // The list is edited in place and written back below whatever the outcome; an unchanged list
    // is simply saved again.
    ManageFolderList(m_services, QStringLiteral("Manage Folders"), &list);
    TBigIniFile out(ini);
    out.WriteNumberedList(QStringLiteral("Folders"), list);
    out.UpdateFile();
}

void TBrowserCommands::actFolderOpenContainingExecute()
{
    const QString folder = m_view->BrowsedFolder();
    if (!folder.isEmpty())
        OpenInFileManager(AddTrailingBackslash(folder));
}

void TBrowserCommands::actFileOpenInExporerExecute()
{
    const QString folder = m_view->BrowsedFolder();
    // Differs from the command above in that the folder must still exist on disk.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        OpenInFileManager(AddTrailingBackslash(folder));
}

void TBrowserCommands::actIBFileOpenDirectoryExecute()
{
    recOptions& o = opts();
    const QString chosen = Context.ChooseFolder ? Context.ChooseFolder(QStringLiteral("Browse to directory..."),
                                                                       o.Dirs.LastDocumentDir)
                                                : QString();
    if (chosen.trimmed().isEmpty())
        return;
    const QString folder = AddTrailingBackslash(QDir::cleanPath(chosen));
    // Remembers the parent, so the next choice starts among the sibling folders: choosing
    // /data/pics/ stores /data. cleanPath is needed first, because with the trailing slash
    // absolutePath() would return /data/pics itself.
    o.Dirs.LastDocumentDir = AddTrailingBackslash(QFileInfo(QDir::cleanPath(chosen)).absolutePath());
    m_view->LoadFolder(folder);
}
