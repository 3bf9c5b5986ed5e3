/*
 * Edits a list of file or folder paths in a dialog and copies or moves the listed files on disk.
 * The rows of the list widget are the working data: entries are loaded into them, each tool
 * changes them in place, and they are read back into the caller's list only on OK. Moves are the
 * exception, since they change the disk at once and so write the new names to the caller's list
 * too. Transfers run on a worker thread, while a flag shared with the closing code keeps the
 * dialog open until their results have been applied.
 */
#include "uListManager.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QIcon>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "uAsk.h"
#include "uFileUtils.h"
#include "uListFiles.h"
#include "uTextUtils.h"
#include "uDialogUtil.h"
#include "uHost.h"
#include "uWaitUntil.h"
#include "uWarning.h"

namespace {
QString freeTargetName(const QString& folder, const QString& fileName)
{
    QString target = EnsureTrailingBackslash(folder) + fileName;
    // exists() follows links and is false for a link whose target is gone, so the link itself is
    // tested as well; otherwise its name would count as free.
    if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink())
        return target;
    const QFileInfo fi(fileName);
    const QString stem = fi.completeBaseName();
    const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    for (int n = 2;; ++n) {
        target = EnsureTrailingBackslash(folder) + QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix);
        if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink())
            return target;
    }
}
}

// Returns the path the file ended up at, which may carry a number, or an empty string when the
// source is no regular file, the folder is empty or the copy fails. It touches no widget, so
// transferSelected can call it from its worker.
QString TransferFileNoOverwrite(const QString& src, const QString& folder, bool move)
{
    const QFileInfo si(src);
    if (!si.isFile() || folder.isEmpty())
        return QString();
    const QString target = freeTargetName(folder, si.fileName());
    if (move && QFile::rename(src, target))  // same filesystem: one step, times kept
        return target;
    // QFile::copy refuses an existing target, so a name taken since freeTargetName looked makes
    // the transfer fail rather than overwrite that file.
    if (!QFile::copy(src, target))
        return QString();
    QFile out(target);
    // File times can only be set on an open file. ReadWrite keeps the contents, where WriteOnly
    // alone would truncate the new copy.
    if (out.open(QIODevice::ReadWrite)) {
        out.setFileTime(si.lastModified(), QFileDevice::FileModificationTime);
        out.setFileTime(si.lastRead(), QFileDevice::FileAccessTime);
    }
    // The source goes last, after the copy has succeeded, so a failed copy leaves it in place.
    if (move)
        QFile::remove(src);
    return target;
}

TfrmDLGListManager::TfrmDLGListManager(IHost& host, Mode mode, const QString& filter, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_host(host)
    , m_mode(mode)
    , m_filter(filter)
{
    setWindowTitle(QStringLiteral("List Manager"));
    resize(724, 550);
    setAcceptDrops(true);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setIconSize(QSize(22, 22));
    // Creates a button, adds it to the bar and connects it to a slot of the dialog. Buttons appear
    // in the order of these calls.
    auto tool = [this](const char* icon, const QString& hint, void (TfrmDLGListManager::*slot)()) {
        auto* b = new QToolButton(ToolBar1);
        b->setIcon(QIcon::fromTheme(QLatin1String(icon)));
        b->setToolTip(hint);
        b->setText(hint);
        ToolBar1->addWidget(b);
        connect(b, &QToolButton::clicked, this, slot);
        return b;
    };
    ToolButton1 = tool("list-add", QStringLiteral("Add Entry"), &TfrmDLGListManager::AddEntry);
    ToolButton3 = tool("document-edit", QStringLiteral("Edit Entry"), &TfrmDLGListManager::EditEntry);
    ToolButton5 = tool("list-remove", QStringLiteral("Delete Entry(s)"), &TfrmDLGListManager::DeleteEntries);
    ToolButton7 = tool("edit-clear-all", QStringLiteral("Clear List"), &TfrmDLGListManager::ClearList);
    ToolBar1->addSeparator();
    ToolButton9 = tool("view-sort-ascending", QStringLiteral("Sort List"), &TfrmDLGListManager::SortList);
    ToolButton11 = tool("go-up", QStringLiteral("Move Entry Up"), &TfrmDLGListManager::MoveUp);
    ToolButton12 = tool("go-down", QStringLiteral("Move Entry Down"), &TfrmDLGListManager::MoveDown);
    ToolBar1->addSeparator();
    btnCheck = tool("edit-find", QStringLiteral("Check for missing and remove"), &TfrmDLGListManager::CheckMissing);
    btnAddFromDirs = tool("folder-add", QStringLiteral("Add from Directory (Optionally Recursive)"),
                          &TfrmDLGListManager::AddFromDirectory);
    btnSaveToivList = tool("document-save-as", QStringLiteral("Save to ivList File"), &TfrmDLGListManager::SaveToIvList);
    btnDeleteDuplicates = tool("edit-copy", QStringLiteral("Remove Duplicate Entries"),
                               &TfrmDLGListManager::RemoveDuplicates);
    btnCopyToDirectory = tool("edit-copy", QStringLiteral("Copy files to directory"),
                              &TfrmDLGListManager::CopyToDirectory);
    btnMoveToDirectory = tool("go-next", QStringLiteral("Move files to directory"), &TfrmDLGListManager::MoveToDirectory);
    btnDeleteDuplicates->setIcon(QIcon::fromTheme(QStringLiteral("edit-delete")));

    lbList = new QListWidget(this);
    lbList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbList->setUniformItemSizes(true);
    lbList->setAlternatingRowColors(true);
    lbList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lbList->setIconSize(QSize(16, 16));
    lbList->setStyleSheet(QStringLiteral("QListWidget { alternate-background-color: #F6F6F6; }"
                                         "QListWidget::item { height: 22px; }"));
    connect(lbList, &QListWidget::itemDoubleClicked, this, &TfrmDLGListManager::EditEntry);

    pbar = new QProgressBar(this);
    pbar->hide();

    const bool files = mode == FileList;
    // These four work on files, so they are disabled for a folder list. Enabling the whole bar
    // again in endProgress leaves them disabled, because Qt remembers a child's own setting.
    for (QToolButton* b : {btnAddFromDirs, btnSaveToivList, btnCopyToDirectory, btnMoveToDirectory}) {
        b->setVisible(files);
        b->setEnabled(files);
    }

    auto* root = new QVBoxLayout(this);
    root->addWidget(ToolBar1);
    root->addWidget(lbList, 1);
    root->addWidget(pbar);
    root->addWidget(MakeOkCancelPanel(this));
}

// Builds the filter for the file choosers. The list's own filter comes first, followed by the
// entry for all files, which stands alone when there is no own filter.
QString TfrmDLGListManager::AddFilter() const
{
    const QString own = FilterToQt(m_filter);
    const QString all = QStringLiteral("All files (*)");
    return own.isEmpty() ? all : own + QStringLiteral(";;") + all;
}

// Replaces all rows, so the selection and the current row are lost. Duplicates are taken over as
// they are.
void TfrmDLGListManager::SetEntries(const QStringList& entries)
{
    lbList->clear();
    for (const QString& e : entries)
        appendEntry(e);
}

QStringList TfrmDLGListManager::Entries() const
{
    QStringList out;
    for (int i = 0; i < lbList->count(); ++i)
        out << lbList->item(i)->text();
    return out;
}

// Scans every row, so adding many files to a long list costs rows times files.
bool TfrmDLGListManager::contains(const QString& entry) const
{
    // Linux file names differ by letter case, so entries compare exactly.
    for (int i = 0; i < lbList->count(); ++i)
        if (lbList->item(i)->text() == entry)
            return true;
    return false;
}

// Does not test for duplicates; callers that want unique entries ask contains first. The icons are
// looked up once, on the first call, and shared by all rows.
void TfrmDLGListManager::appendEntry(const QString& entry)
{
    static const QIcon fileIcon = QIcon::fromTheme(QStringLiteral("image-x-generic"));
    static const QIcon folderIcon = QIcon::fromTheme(QStringLiteral("folder"));
    lbList->addItem(new QListWidgetItem(m_mode == FileList ? fileIcon : folderIcon, entry));
}

// Must be paired with endProgress, or the tool bar stays disabled.
void TfrmDLGListManager::startProgress(int max)
{
    // A range of 0 to 0 would turn the bar into a busy indicator, so an empty job gets a maximum
    // of 1.
    pbar->setRange(0, qMax(1, max));
    pbar->setValue(0);
    pbar->show();
    ToolBar1->setEnabled(false);
}

void TfrmDLGListManager::stepProgress()
{
    pbar->setValue(pbar->value() + 1);
}

void TfrmDLGListManager::endProgress()
{
    pbar->hide();
    ToolBar1->setEnabled(true);
}

// A cancelled chooser gives an empty selection or path, and nothing is added. Folders are stored
// with a trailing separator, the form EditEntry and AddDropped also use.
void TfrmDLGListManager::AddEntry()
{
    if (m_mode == FileList) {
        const QStringList chosen = m_host.ChooseOpenFiles(QStringLiteral("Add Entry..."), AddFilter(), QString());
        startProgress(int(chosen.size()));
        for (const QString& f : chosen) {
            if (!contains(f))
                appendEntry(f);
            stepProgress();
        }
        endProgress();
    } else {
        const QString dir = m_host.ChooseFolder(QStringLiteral("Add Entry..."), QString());
        if (!dir.isEmpty())
            appendEntry(EnsureTrailingBackslash(dir));
    }
}

// Also runs on a double click. The current row can be unselected, for instance after a Ctrl click,
// and is then left alone.
void TfrmDLGListManager::EditEntry()
{
    QListWidgetItem* item = lbList->currentItem();
    if (!item || !item->isSelected())
        return;
    if (m_mode == FileList) {
        const QString f = m_host.ChooseOpenFile(QStringLiteral("Edit Entry..."), AddFilter(), item->text());
        if (!f.isEmpty())
            item->setText(f);
    } else {
        const QString d = m_host.ChooseFolder(QStringLiteral("Edit Entry..."), item->text());
        if (!d.isEmpty())
            item->setText(EnsureTrailingBackslash(d));
    }
}

void TfrmDLGListManager::DeleteEntries()
{
    const auto selected = lbList->selectedItems();
    if (selected.isEmpty())
        return;
    if (AskQuestion(QStringLiteral("Are you sure you want to delete these %1 items?").arg(selected.size())).IsNo())
        return;
    startProgress(lbList->count());
    // Goes from the last row to the first, because taking a row out shifts the ones below it. With
    // rows 1 and 2 selected, removing 2 first leaves row 1 where it was.
    for (int i = lbList->count() - 1; i >= 0; --i) {
        // takeItem hands ownership of the item to the caller, so it has to be deleted here.
        if (lbList->item(i)->isSelected())
            delete lbList->takeItem(i);
        stepProgress();
    }
    endProgress();
}

void TfrmDLGListManager::ClearList()
{
    if (AskQuestion(QStringLiteral("Are you sure you want to clear %1 items?").arg(lbList->count())).IsYes())
        lbList->clear();
}

void TfrmDLGListManager::SortList()
{
    if (AskQuestion(QStringLiteral("Sort list?")).IsNo())
        return;
    QStringList e = Entries();
    // Entries equal but for letter case keep their order: "b", "A", "B" becomes "A", "b", "B".
    std::stable_sort(e.begin(), e.end(),
                     [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    SetEntries(e);
}

// Moves the current row, whatever else is selected. The test also covers -1, which means there is
// no current row.
void TfrmDLGListManager::MoveUp()
{
    const int i = lbList->currentRow();
    if (i <= 0)
        return;
    QListWidgetItem* item = lbList->takeItem(i);
    lbList->insertItem(i - 1, item);
    lbList->setCurrentRow(i - 1);
}

void TfrmDLGListManager::MoveDown()
{
    const int i = lbList->currentRow();
    if (i < 0 || i >= lbList->count() - 1)
        return;
    QListWidgetItem* item = lbList->takeItem(i);
    // The index counts after the removal. In a list of three with row 1 current, two rows remain
    // and inserting at 2 puts the item at the end.
    lbList->insertItem(i + 1, item);
    lbList->setCurrentRow(i + 1);
}

// Removes rows without asking first; the files and folders themselves are not touched. A folder
// list demands a real directory, so a path that now names a file is dropped too.
void TfrmDLGListManager::CheckMissing()
{
    startProgress(lbList->count());
    for (int i = lbList->count() - 1; i >= 0; --i) {
        const QFileInfo fi(lbList->item(i)->text());
        const bool keep = m_mode == FileList ? fi.exists() : fi.isDir();
        if (!keep)
            delete lbList->takeItem(i);
        stepProgress();
    }
    endProgress();
}

// Keeps the first of equal entries and the order of the rest: a, b, a becomes a, b with one
// dropped. Comparison is exact, as in contains, and the rows change only after a yes.
void TfrmDLGListManager::RemoveDuplicates()
{
    QStringList kept;
    int dropped = 0;
    for (const QString& e : Entries()) {
        if (kept.contains(e))
            ++dropped;
        else
            kept << e;
    }
    if (dropped == 0) {
        ShowInformation(m_host.ApplicationTitle(), QStringLiteral("No duplicates to remove!"));
        return;
    }
    if (AskQuestion(QStringLiteral("Okay to remove [%1] items?").arg(IntToStrThousands(dropped))).IsYes())
        SetEntries(kept);
}

void TfrmDLGListManager::AddFromDirectory()
{
    const QString dir = m_host.ChooseFolder(QStringLiteral("Add from Directory"), QString());
    if (dir.isEmpty())
        return;
    const bool recursive = AskQuestion(QStringLiteral("Would you like to search recursively?")).IsYes();
    QStringList found;
    // With no filter of its own, the list takes the pattern "*.*".
    FindFiles(dir, found, m_filter.trimmed().isEmpty() ? QStringLiteral("*.*") : m_filter, recursive);
    startProgress(int(found.size()));
    for (const QString& f : found) {
        if (!contains(f))
            appendEntry(f);
        stepProgress();
    }
    endProgress();
}

// Writes the rows to an image list and leaves the dialog's own rows unchanged. If the file exists,
// yes merges the rows into it, while no replaces its contents.
void TfrmDLGListManager::SaveToIvList()
{
    QString file = m_host.ChooseSaveFile(QStringLiteral("Save to ivList"), QStringLiteral("ivList File (*.ivList)"),
                                         QString(), true, QStringLiteral("ivList"));
    if (file.isEmpty())
        return;
    // The extension is added before the existence test, so the merge question concerns the file
    // that will be written.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".ivList");
    QStringList entries = Entries();
    if (QFileInfo::exists(file) && AskQuestion(QStringLiteral("File exist's, would you like to merge?")).IsYes()) {
        QStringList merged;
        TListLoadOptions options;
        options.AutoCullOnLoad = true;  // entries whose files are gone are dropped
        const ListFileResult loaded = LoadListFile(file, merged, options);
        if (!loaded.Ok()) {
            // Never replace a list that could not be read: its entries would be lost.
            ShowWarning(m_host.ApplicationTitle(), loaded.Message);
            return;
        }
        // Old entries stay in front and new ones follow: a, b in the file and b, c in the dialog
        // give a, b, c. Loaded entries are absolute paths, so they can be compared with the rows
        // as text.
        for (const QString& e : entries)
            if (!merged.contains(e))
                merged << e;
        entries = merged;
    }
    const ListFileResult saved = SaveListFile(file, entries);
    if (!saved.Ok())
        ShowWarning(m_host.ApplicationTitle(), saved.Message);
}

// Starts the transfer of the selected rows and returns at once; the finished handler does the
// rest. Only a move changes rows, as a copy leaves the listed files where they are.
void TfrmDLGListManager::transferSelected(bool move, const QString& folder)
{
    QList<QListWidgetItem*> items;
    for (int i = 0; i < lbList->count(); ++i)
        if (lbList->item(i)->isSelected())
            items << lbList->item(i);
    // cleanPath removes a trailing separator, so "/pics/" becomes "/pics" and can match
    // absolutePath() in the worker.
    const QString target = QDir::cleanPath(folder);
    QStringList sources;
    for (QListWidgetItem* item : items)
        sources << item->text();
    // The files are copied on a worker; the rows and the caller's list take the new names
    // when it is done. The tool bar stays disabled meanwhile and the dialog cannot close.
    startProgress(int(sources.size()));
    m_transferRunning = true;
    auto* watcher = new QFutureWatcher<QStringList>(this);
    // The watcher lives in the dialog's thread, so its signals arrive there and may touch widgets,
    // which the worker must not do.
    connect(watcher, &QFutureWatcherBase::progressValueChanged, pbar, &QProgressBar::setValue);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, sources, move] {
        // result() may only be called when a result exists; without one the list is empty and no
        // row changes.
        const QStringList results = watcher->future().resultCount() > 0 ? watcher->result() : QStringList();
        for (int i = 0; move && i < results.size(); ++i) {
            const QString& src = sources[i];
            // Results match sources by index. An empty one means the file was not moved, so its
            // row keeps the old path.
            const QString& moved = results[i];
            if (moved.isEmpty())
                continue;
            // Every row with the old path is renamed, not just the selected one. If the same file
            // was selected twice, the first result renames both rows and the second is empty, the
            // source being gone by then.
            for (int row = 0; row < lbList->count(); ++row)
                if (lbList->item(row)->text() == src)
                    lbList->item(row)->setText(moved);
            // The caller's list is updated even if the dialog is cancelled later, because the
            // files have already moved.
            if (m_callerList)
                for (QString& e : *m_callerList)
                    if (e == src)
                        e = moved;
        }
        watcher->deleteLater();
        m_transferRunning = false;
        endProgress();
    });
    // Set only after the signals are connected, so a quick finish is not missed. The lambda
    // captures copies and never the dialog.
    watcher->setFuture(QtConcurrent::run([sources, target, move](QPromise<QStringList>& promise) {
        promise.setProgressRange(0, int(sources.size()));
        QStringList out;
        for (int i = 0; i < sources.size(); ++i) {
            const QString& src = sources[i];
            // A file moved into its own folder stays where it is.
            if (move && QFileInfo(src).absolutePath() == target)
                out << QString();
            else
                out << TransferFileNoOverwrite(src, target, move);
            promise.setProgressValue(i + 1);
        }
        promise.addResult(out);
    }));
}

// The flag is cleared in the finished handler, which needs this thread's events to be processed.
bool TfrmDLGListManager::WaitForTransfer(int timeoutMs)
{
    return WaitUntil([this] { return !m_transferRunning; }, timeoutMs);
}

// OK, Cancel and the window's close button all end up here in QDialog, so returning early keeps
// the dialog open for each of them.
void TfrmDLGListManager::done(int r)
{
    // The rows and the caller's list are brought up to date when the transfer ends.
    if (m_transferRunning)
        return;
    QDialog::done(r);
}

void TfrmDLGListManager::CopyToDirectory()
{
    if (lbList->selectedItems().isEmpty())
        return;
    const QString dir = m_host.ChooseFolder(QStringLiteral("Copy files to directory"), QString());
    if (!dir.isEmpty())
        transferSelected(false, dir);
}

// Asks before the folder is chosen; a no or a cancelled chooser leaves the files alone.
void TfrmDLGListManager::MoveToDirectory()
{
    if (lbList->selectedItems().isEmpty())
        return;
    if (AskQuestion(QStringLiteral("Are you sure, this will move the files?")).IsNo())
        return;
    const QString dir = m_host.ChooseFolder(QStringLiteral("Move files to directory"), QString());
    if (!dir.isEmpty())
        transferSelected(true, dir);
}

// In a folder list a dropped file stands for the folder holding it: "/pics/a.jpg" adds "/pics/".
// Several files from one folder add it once.
void TfrmDLGListManager::AddDropped(const QStringList& paths)
{
    for (const QString& p : paths) {
        const QString entry = m_mode == FileList ? p : EnsureTrailingBackslash(QFileInfo(QDir::cleanPath(p)).absolutePath());
        if (!entry.isEmpty() && !contains(entry))
            appendEntry(entry);
    }
}

void TfrmDLGListManager::dragEnterEvent(QDragEnterEvent* e)
{
    // Without this acceptance Qt would not deliver the drop to dropEvent.
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void TfrmDLGListManager::dropEvent(QDropEvent* e)
{
    QStringList paths;
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile())
            paths << u.toLocalFile();
    AddDropped(paths);
    e->acceptProposedAction();
}

namespace {
// Returns true only when OK was pressed and the list was replaced. A null list returns false
// before any dialog is shown.
bool runManager(IHost& host, TfrmDLGListManager::Mode mode, const QString& caption, QStringList* list,
                const QString& filter)
{
    if (!list)
        return false;
    TfrmDLGListManager dlg(host, mode, filter, host.ParentWidget());
    dlg.setWindowTitle(caption);
    dlg.SetEntries(*list);
    // The dialog keeps this pointer for moves. It stays valid because exec cannot return while a
    // transfer is running.
    dlg.SetCallerList(list);
    if (dlg.exec() != mrOK)
        return false;
    *list = dlg.Entries();
    return true;
}
}

bool ManageListFile(IHost& host, const QString& caption, QStringList* list, const QString& filter)
{
    return runManager(host, TfrmDLGListManager::FileList, caption, list, filter);
}

// Folders are picked with a folder chooser, so no file filter is needed.
bool ManageFolderList(IHost& host, const QString& caption, QStringList* list)
{
    return runManager(host, TfrmDLGListManager::FolderList, caption, list, QString());
}
