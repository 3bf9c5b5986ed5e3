// The image list's content, selection, tag, clipboard and file commands.
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLocale>
#include <QTime>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QTreeView>

#include "browse/uBrowserModel.h"
#include "browse/uBrowserFileOps.h"
#include "browse/uFrameThumbNail.h"
#include "foundation/uBigIni.h"
#include "foundation/uDLGCategorySelect.h"
#include "foundation/uDLGInputTXT.h"
#include "foundation/uDLGRenameMacro.h"
#include "foundation/uFileKinds.h"
#include "foundation/uSettings.h"
#include "foundation/ufrmDLGSearchBy.h"
#include "foundation/uFileOperations.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uListFiles.h"
#include "foundation/uNativePath.h"
#include "foundation/uTextUtils.h"
#include "shell/uOptions.h"
#include "shell/uPageKinds.h"
#include "shell/uServices.h"
#include "uFrameIVList.h"

namespace {
QString fileNameOnly(const QString& path) { return QFileInfo(path).fileName(); }
// Folder part of a path, ending in its separator, so that it can stand as a prefix. The path
// replacement offers it as the old part, and the zip command stores it as the last folder.
QString folderOf(const QString& path) { return AddTrailingBackslash(QFileInfo(path).absolutePath()); }

}

// ---- Shared steps ----------------------------------------------------------------------------

void TframeIVList::entriesChanged(const QString& keepCurrent)
{
    // Called after the entries in Doc have changed, to bring model, tiles, selection, track bar
    // and footer in line. The current entry and the selection are read as paths before the model
    // is refilled, because row numbers from before SetEntries need not name the same entries
    // afterwards. A caller that renamed the current entry passes the new path, since the old one
    // could not be found again.
    const QString current = keepCurrent.isEmpty() ? CurrentEntry() : keepCurrent;
    const QStringList selected = GetSelectedFiles();
    Model->SetEntries(Doc.Entries());
    // Tiles made from the old entries are stale now. They are renewed at once only while the
    // thumbnail page is showing; on another page the flag stays false to mark them as out of date.
    m_thumbsBuilt = false;
    if (CurrentPage() == pgThumbs) {
        // The page start is held inside the shorter list: with a start of 40 and 25 entries left,
        // the page begins at 24. An empty list gives 0, because the inner qMax lifts the -1.
        sbThumbs->SetPageStart(qMin(m_thumbStart, qMax(0, entryCount() - 1)));
        m_thumbsBuilt = true;
    }
    // Paths that are no longer listed are skipped there, so removed entries simply drop out of the
    // selection.
    SelectEntries(selected);
    // The index is negative when the current entry has left the list.
    m_current = shownIndexOf(current);
    // The image page needs an entry to show, so it moves to the first one when its own has gone.
    // If nothing was current before, or the list is now empty, no jump is made.
    if (m_current < 0 && entryCount() > 0 && !current.isEmpty() && CurrentPage() == pgImage)
        goTo(0);
    updateTrack();
    requestVisibleRows();
    updateFooter();
    updateCaption();
}

void TframeIVList::renameEntries(const QList<QPair<QString, QString>>& renames)
{
    // Follows the current entry through the renames before the document changes. The loop does not
    // stop at the first match, so a chain is followed too: with a to b and then b to c, a current
    // entry a ends as c.
    QString current = CurrentEntry();
    for (const auto& r : renames)
        if (r.first == current)
            current = r.second;
    // The views are rebuilt once for the whole batch, and only if the document reports a change.
    if (Doc.RenameEntries(renames))
        entriesChanged(current);
}

int TframeIVList::AddFiles(const QStringList& paths)
{
    // The add commands for files, folders, lists and categories all end here. Blank, missing and
    // folder paths are dropped without a message. The rest are normalised first, so
    // "/pics/./a.jpg" and "/pics/a.jpg" reach the document as the same text and can be recognised
    // as one entry.
    QStringList files;
    for (const QString& p : paths)
        if (!p.trimmed().isEmpty() && PathIsFile(p))
            files << QDir::cleanPath(p);
    const int added = Doc.AddEntries(files);
    if (added)
        entriesChanged();
    return added;
}

QStringList TframeIVList::selectedOrAll(const QString& question)
{
    // With no file or just one selected, asks whether the whole list is meant; 6 is the Yes answer
    // of Ask. On any other answer the selection is returned as it is, so callers must cope with an
    // empty list as well as a single file.
    QStringList files = GetSelectedFiles();
    if (files.size() <= 1 && m_services.Ask(question) == 6)
        files = ShownOrder();
    return files;
}

void TframeIVList::SelectEntries(const QStringList& paths)
{
    // The rows are gathered first and applied in one step. Selecting them one at a time with
    // ClearAndSelect would leave just the last. Only column 0 is named, as the Rows flag widens it
    // to the whole row. Unlisted paths are passed over, and an empty list clears the selection.
    QItemSelection sel;
    for (const QString& p : paths) {
        const int r = shownIndexOf(p);
        if (r >= 0)
            sel.select(Proxy->index(r, 0), Proxy->index(r, 0));
    }
    Selection->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// ---- Content -----------------------------------------------------------------------------

void TframeIVList::actContentAddExecute()
{
    // Additions are made from the list page, so the view changes even if the dialog is then
    // cancelled.
    btnView_ListClick();
    const QStringList files = m_services.ChooseOpenFiles(QStringLiteral("Add files to List..."), KnownFormatsFilter,
                                                         EnsureTrailingBackslash(m_services.ProgramOptions().Dirs.LastDocumentDir));
    AddFiles(files);
}

void TframeIVList::actContentAddDirectoryExecute()
{
    btnView_ListClick();
    const QString dir = m_services.ChooseFolder(QStringLiteral("Add files to IVList..."),
                                                EnsureTrailingBackslash(m_services.ProgramOptions().Dirs.LastDocumentDir));
    if (dir.isEmpty())
        return;
    // Asked only once a folder has been chosen. Any answer but Yes leaves recursion off.
    const bool recurse = m_services.Ask(QStringLiteral("Recursively search directory?")) == 6;
    QStringList found;
    FindFiles(dir, found, ImageExtensionList, recurse);
    AddFiles(found);
}

void TframeIVList::actContentAddIVListExecute()
{
    btnView_ListClick();
    const QString file = m_services.ChooseOpenFile(QStringLiteral("Add files from IVList to This List..."),
                                                   QStringLiteral("Image Lists|*.ivList;*.lst;*.vtlist"),
                                                   EnsureTrailingBackslash(m_services.ProgramOptions().Dirs.LastDocumentDir));
    if (file.isEmpty())
        return;
    // Read in the form its extension names, so every list form contributes its entries.
    TIVListDocument other;
    // The other list is read into a document of its own, so a failed read leaves this one as it
    // was. Only its entries are carried over, and AddFiles still drops those whose files do not
    // exist.
    const ListFileResult r = other.Load(file);
    if (!r.Ok()) {
        m_services.Warn(r.Message);
        return;
    }
    AddFiles(other.Entries());
}

void TframeIVList::actCatInsertExecute()
{
    // The PickCategory hook, when set, replaces the dialog. Both return an empty name for a
    // cancelled choice, which ends the command before any file is looked up.
    const QStringList names = ReadValidCategoryNames(m_services.ProgramOptions().CategoryFile);
    const QString name = PickCategory ? PickCategory(names) : PickCategoryName(m_services, names, QStringLiteral("Select Category..."));
    if (name.isEmpty())
        return;
    // Turning the name into a file name can fail by itself, so that is tested before the file's
    // existence; each case has its own message.
    const ListFileResult f = CategoryFileName(name, m_services.ProgramOptions().Dirs.CategoriesDir);
    if (!f.Ok()) {
        m_services.Warn(f.Message);
        return;
    }
    if (!PathExists(f.FileName)) {
        m_services.Warn(QLatin1Char('[') + f.FileName + QStringLiteral("] - Doesn't Exist!"));
        return;
    }
    // The category's entries are stored relative to the categories folder; the list reader
    // resolves them.
    QStringList entries;
    const ListFileResult r = LoadListFile(f.FileName, entries);
    if (!r.Ok()) {
        m_services.Warn(r.Message);
        return;
    }
    // Goes through the same filter as the other additions, so category entries whose files are
    // gone do not enter the list.
    AddFiles(entries);
    m_services.ShowStatus(QLatin1Char('[') + fileNameOnly(f.FileName) + QStringLiteral("] - Imported into [")
                          + (Doc.IsUntitled() ? QStringLiteral("Untitled") : fileNameOnly(Doc.FileName()))
                          + QStringLiteral("]!"));
}

void TframeIVList::actContentDeleteExecute()
{
    // Read before the switch to the list page, so that the question counts, and the removal takes,
    // what was selected on the page where the command was given.
    const QStringList gone = GetSelectedFiles();
    if (CurrentPage() == pgImage)
        btnView_ListClick();
    if (m_services.Ask(QStringLiteral("Are you certain you wish to delete [") + IntToStrThousands(gone.size())
                       + QStringLiteral("] items?"))
        != 6)
        return;
    if (Doc.RemoveEntries(gone) == 0)
        return;
    // Drops the selection together with the view's current row, so the refresh does not carry over
    // a selection made of removed rows.
    Selection->clear();
    entriesChanged();
    m_services.ShowStatus(QStringLiteral("Removed [") + IntToStrThousands(gone.size()) + QStringLiteral("] from the list"));
}

void TframeIVList::actContentClearExecute()
{
    btnView_ListClick();
    if (m_services.Ask(QStringLiteral("Are you certain you wish to delete [") + IntToStrThousands(Doc.Count())
                       + QStringLiteral("] items?"))
        != 6)
        return;
    // Removes all entries through the same document operation as a partial removal. A list that
    // was already empty causes no refresh.
    if (Doc.RemoveEntries(Doc.Entries()))
        entriesChanged();
}

void TframeIVList::actContentCheckMissingExecute()
{
    // Checks the whole list, whatever is selected. A file on a drive that is not mounted counts as
    // missing too, which is why the question comes first.
    if (m_services.Ask(QStringLiteral("Are you sure, this could remove items?")) != 6)
        return;
    btnView_ListClick();
    // The missing paths are collected first and removed together, so the loop never walks a list
    // that is being changed and the views are rebuilt once.
    QStringList missing;
    for (const QString& p : Doc.Entries())
        if (!PathExists(p))
            missing << p;
    if (missing.isEmpty()) {
        m_services.ShowStatus(QStringLiteral("No Files Missing!"));
        return;
    }
    Doc.RemoveEntries(missing);
    entriesChanged();
    m_services.ShowStatus(IntToStrThousands(missing.size()) + QStringLiteral(" - Missing Files Removed!"));
}

// ---- Selection ---------------------------------------------------------------------------

void TframeIVList::actSelectAllExecute()
{
    if (CurrentPage() == pgImage)
        return;
    SelectEntries(ShownOrder());
}

// Unlike clear(), which the delete commands use, this keeps the view's current row and drops only
// the selection.
void TframeIVList::actSelectNoneExecute() { Selection->clearSelection(); }

void TframeIVList::actSelectInvertExecute()
{
    // The range below needs a first and a last row; with no entries the last one would be row -1.
    if (CurrentPage() == pgImage || entryCount() == 0)
        return;
    const QItemSelection all(Proxy->index(0, 0), Proxy->index(entryCount() - 1, 0));
    // Toggle flips each row in the range: of rows 0 to 4 with 1 and 3 selected, rows 0, 2 and 4
    // are selected afterwards.
    Selection->select(all, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

void TframeIVList::actSelectBySearchExecute()
{
    btnView_ListClick();
    std::optional<std::pair<QString, bool>> choice;
    // The member hook hides the dialog function of the same name, so the dialog must be called
    // with a leading "::". Its result is turned into the hook's pair form, and both ways share the
    // code below.
    if (AskSelectBy) {
        choice = AskSelectBy();
    } else if (const auto c = ::AskSelectBy()) {
        choice = std::make_pair(c->SearchTerm, c->CaseSensitive);
    }
    // Trimming serves only to recognise a blank term; the search uses the term with its spaces.
    if (!choice || choice->first.trimmed().isEmpty())
        return;
    const Qt::CaseSensitivity cs = choice->second ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QStringList hits;
    // The whole path is searched, folders included, so "cat" also finds "/cats/dog.jpg". If
    // nothing matches, the empty hit list clears the selection.
    for (const QString& p : ShownOrder())
        if (p.contains(choice->first, cs))
            hits << p;
    SelectEntries(hits);
}

void TframeIVList::actSelectByMissingExecute()
{
    btnView_ListClick();
    // Uses the same test as the check for missing files but only marks the entries, so they can
    // then be searched for on the drives or have their path part replaced.
    QStringList missing;
    for (const QString& p : ShownOrder())
        if (!PathExists(p))
            missing << p;
    SelectEntries(missing);
    m_services.ShowStatus(QLatin1Char('[') + IntToStrThousands(missing.size()) + QStringLiteral("] Selected."));
    lvListView->setFocus();
}

void TframeIVList::actSelectionCropToExecute()
{
    // Taken before the page changes, so the entries kept are those selected where the command was
    // given.
    const QStringList keep = GetSelectedFiles();
    btnView_ListClick();
    if (m_services.Ask(QStringLiteral("Crop to [") + IntToStrThousands(keep.size()) + QStringLiteral("] - Items?")) != 6)
        return;
    QStringList gone;
    // A set makes each lookup quick on long lists. What is removed is the complement: with 5
    // entries and 2 selected, 3 go.
    const QSet<QString> kept(keep.begin(), keep.end());
    for (const QString& p : Doc.Entries())
        if (!kept.contains(p))
            gone << p;
    if (Doc.RemoveEntries(gone)) {
        // The old thumbnail start was a position in the longer list, so the tiles begin at the top
        // again.
        m_thumbStart = 0;
        entriesChanged();
    }
}

void TframeIVList::actSelectionFindOnDrivesExecute()
{
    const QStringList selected = GetSelectedFiles();
    if (selected.isEmpty())
        return;
    QStringList roots;
    if (MountRoots) {
        roots = MountRoots();
    } else {
        // Volumes that are not ready, such as a drive without a medium, are left out because they
        // cannot be searched.
        for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
            if (v.isValid() && v.isReady())
                roots << AddTrailingBackslash(v.rootPath());
    }
    QList<QPair<QString, QString>> found;
    for (const QString& p : selected) {
        // Entries whose file is still in place are not searched for and keep their path, even if a
        // copy exists on another drive.
        if (PathExists(p))
            continue;
        const QString there = FindOnDrives(p, roots, [this](const QString& s) { m_services.ShowStatus(s); });
        if (!there.isEmpty())
            found << qMakePair(p, there);
    }
    // All finds are applied together, so the list is refreshed once. Entries that were not found
    // stay unchanged.
    renameEntries(found);
}

void TframeIVList::actSelectionReplacePathPartExecute()
{
    const QStringList selected = GetSelectedFiles();
    if (selected.isEmpty())
        return;
    // Asks through the hook when one is set, else through the dialog, which needs "::" because the
    // member has the same name. The answer is trimmed, so blanks alone count as no answer and end
    // the command.
    auto ask = [this](const QString& prompt, const QString& def) {
        return (InputText ? InputText(QStringLiteral("IVList Viewer"), prompt, def)
                          : ::InputText(QStringLiteral("IVList Viewer"), prompt, def))
            .trimmed();
    };
    const QString oldPart = ask(QStringLiteral("Enter Old Path To Replace : "), folderOf(selected.first()));
    if (oldPart.isEmpty())
        return;
    const QString newPart = ask(QStringLiteral("Enter New Path To Replace With : "), oldPart);
    if (newPart.isEmpty())
        return;
    // Only the leading part of a path is replaced; the same text further in stays.
    QList<QPair<QString, QString>> renames;
    // The match is case sensitive and purely textual. Old "/old/pics/" with new "/new/" turns
    // "/old/pics/2020/a.jpg" into "/new/2020/a.jpg". Both parts must end alike: with new "/new",
    // the result would be "/new2020/a.jpg". Entries without the prefix are left alone, and no file
    // is moved here.
    for (const QString& p : selected)
        if (p.startsWith(oldPart))
            renames << qMakePair(p, QDir::cleanPath(newPart + p.mid(oldPart.size())));
    m_thumbStart = 0;
    renameEntries(renames);
}

// ---- Categories ----------------------------------------------------------------------------

QStringList TframeIVList::RecentCategories() const
{
    // Read from the settings on each call, so the names follow what other views have stored
    // meanwhile.
    QStringList names;
    MainSettings().ReadNumberedList(QStringLiteral("RecentCats"), names);
    return names;
}

void TframeIVList::AddSelectionToCategory(const QString& category)
{
    // The argument may be a category name or a full file name, as LastCategory holds one. It is
    // reduced to the name and then resolved in the present categories folder.
    const ListFileResult f = CategoryFileName(CategoryNameOfFile(category), m_services.ProgramOptions().Dirs.CategoriesDir);
    if (!f.Ok() || !PathExists(f.FileName)) {
        m_services.Warn(QLatin1Char('[') + category + QStringLiteral("] - File Missing For This Category!"));
        return;
    }
    // Without a selection, the current item is added instead. Removal from a category has no such
    // fallback.
    QStringList files = GetSelectedFiles();
    if (files.isEmpty() && !GetCurrentItem().isEmpty())
        files << GetCurrentItem();
    const ListFileResult r = AddFilesToCategory(f.FileName, files);
    if (!r.Ok()) {
        m_services.Warn(r.Message);
        return;
    }
    // The category becomes the last used one, and a recent one, only after the files were added; a
    // failed write leaves both as they were.
    LastCategory = f.FileName;
    m_services.AddRecentCategory(f.FileName);
    m_services.ShowStatus(QStringLiteral("Added [") + IntToStrThousands(r.Added) + QStringLiteral("] to (")
                          + CategoryNameOfFile(f.FileName) + QStringLiteral(") at ")
                          + QLocale().toString(QTime::currentTime(), QLocale::LongFormat));
}

void TframeIVList::RemoveSelectionFromCategory(const QString& category)
{
    // Resolved as for adding, but a category without a file ends the command without a message.
    const ListFileResult f = CategoryFileName(CategoryNameOfFile(category), m_services.ProgramOptions().Dirs.CategoriesDir);
    if (!f.Ok() || !PathExists(f.FileName))
        return;
    // Here the category is recorded as last used before the removal is tried, so it stays recorded
    // even if that fails.
    LastCategory = f.FileName;
    m_services.AddRecentCategory(f.FileName);
    const ListFileResult r = RemoveFilesFromCategory(f.FileName, GetSelectedFiles());
    if (!r.Ok())
        m_services.Warn(r.Message);
}

void TframeIVList::actCatAddToLastUsedExecute()
{
    // Nothing has been used yet, so there is no name to show between the brackets.
    if (LastCategory.trimmed().isEmpty()) {
        m_services.Warn(QStringLiteral("[] - File Missing For This Category!"));
        return;
    }
    AddSelectionToCategory(LastCategory);
}

// ---- Tags and clipboard ------------------------------------------------------------------

void TframeIVList::actTagFilesExecute()
{
    // The tag commands work on the tag list's file by its path, not through Doc. If this tab held
    // the same list, its entries would no longer agree with the file, so the command is refused.
    // The names are compared without regard to case.
    const QString tagged = m_services.ProgramOptions().TaggedFiles;
    if (Doc.FileName().toLower() == tagged.toLower()) {
        m_services.Warn(QStringLiteral("Cannot tag files when editing the Tagged Files list!"));
        return;
    }
    const QStringList files = GetSelectedFiles();
    for (const QString& f : files)
        AddToListFile(tagged, f);
    // The number is that of the files selected, including those that were tagged before.
    m_services.ShowStatus(QStringLiteral("Tagged [") + IntToStrThousands(files.size()) + QStringLiteral("] files."));
}

void TframeIVList::actTagUnTagExecute()
{
    // The same guard as for tagging, since removal also goes directly to the file.
    const QString tagged = m_services.ProgramOptions().TaggedFiles;
    if (Doc.FileName().toLower() == tagged.toLower()) {
        m_services.Warn(QStringLiteral("Cannot tag files when editing the Tagged Files list!"));
        return;
    }
    const QStringList files = GetSelectedFiles();
    for (const QString& f : files)
        RemoveFromListFile(tagged, f);
    m_services.ShowStatus(QStringLiteral("Untagged [") + IntToStrThousands(files.size()) + QStringLiteral("] files."));
}

void TframeIVList::actTagToggleExecute()
{
    const QString tagged = m_services.ProgramOptions().TaggedFiles;
    if (Doc.FileName().toLower() == tagged.toLower()) {
        m_services.Warn(QStringLiteral("Cannot Tag Files When Editing The \"Tagged Files\" List!"));
        return;
    }
    // Each file is switched by its own state, so a mixed selection is not made uniform: of 5 files
    // with 3 tagged, 2 become tagged and 3 untagged.
    int added = 0, removed = 0;
    for (const QString& f : GetSelectedFiles()) {
        QString ignored;
        if (ToggleTag(tagged, f, &ignored))
            ++added;
        else
            ++removed;
    }
    m_services.ShowStatus(QStringLiteral("Tagged [") + IntToStrThousands(added) + QStringLiteral("] - Untagged - [")
                          + IntToStrThousands(removed) + QStringLiteral("] files."));
}

void TframeIVList::actEditCopyImageExecute()
{
    // Copies the picture the image page holds, not the selected files; without a picture the
    // clipboard keeps its content.
    if (ShownBitmap().isNull()) {
        m_services.Warn(QStringLiteral("Nothing to Copy to Clipboard!"));
        return;
    }
    QGuiApplication::clipboard()->setImage(ShownBitmap());
    const QString p = CurrentEntry();
    m_services.ShowStatus(p.isEmpty() ? QStringLiteral("Image Copied To Clipboard")
                                      : QLatin1Char('[') + fileNameOnly(p) + QStringLiteral("] Image Copied To Clipboard"));
}

void TframeIVList::actEditCopyFilesExecute()
{
    const QStringList files = GetSelectedFiles();
    if (files.isEmpty())
        return;
    m_services.CopyFilesToClipboard(FileListClipboardText(files));
}

void TframeIVList::actEditCopyFilenameExecute()
{
    // The text is the path of each selected entry as listed, one per line, not the bare file name.
    const QStringList files = GetSelectedFiles();
    if (!files.isEmpty())
        QGuiApplication::clipboard()->setText(files.join(QLatin1Char('\n')));
}

void TframeIVList::actEditCopyPathExecute()
{
    // Gives the folder of the current entry; the selection plays no part.
    const QString p = CurrentEntry();
    if (!p.isEmpty())
        QGuiApplication::clipboard()->setText(folderOf(p));
}

// ---- File operations -----------------------------------------------------------------------

namespace {
// One line per file that failed or was missing. Skipped files are not listed, because leaving them
// was the user's choice.
QString failuresText(const FileOpResult& r)
{
    QStringList lines;
    for (const FileOpItem& i : r.Items)
        if (i.Status == FileOpStatus::Failed || i.Status == FileOpStatus::Missing)
            lines << i.Source + QStringLiteral(" - ") + i.Message;
    return lines.join(QLatin1Char('\n'));
}
}

void TframeIVList::actFileOpCopyExecute()
{
    // The dialog opens at the folder used last for copying or moving, which SendSelectionTo
    // updates. The add commands start from a different setting.
    const QString dir = m_services.ChooseFolder(QStringLiteral("Copy files to..."),
                                                m_services.ProgramOptions().Dirs.LastDocumentPath);
    if (!dir.isEmpty())
        SendSelectionTo(dir, false);
}

void TframeIVList::actFileOpMoveExecute()
{
    const QString dir = m_services.ChooseFolder(QStringLiteral("Move files to..."),
                                                m_services.ProgramOptions().Dirs.LastDocumentPath);
    if (!dir.isEmpty())
        SendSelectionTo(dir, true);
}

void TframeIVList::SendSelectionTo(const QString& dir, bool move)
{
    const QString d = AddTrailingBackslash(QDir::cleanPath(dir));
    // The folder is created if needed. The result is not read, because the folder test that
    // follows decides, and it also catches a path that names a file.
    QDir().mkpath(d);
    if (!PathIsFolder(d))
        return;
    // The target is remembered before the selection is looked at, so it joins the recent folders
    // even if there is nothing to send.
    m_services.ProgramOptions().Dirs.LastDocumentPath = d;
    m_services.AddToMRU(QStringLiteral("Folders"), d, 150);
    const QStringList files = GetSelectedFiles();
    if (files.isEmpty())
        return;
    FileOpOptions o;
    // Never silently: an existing file is replaced (to the trash first) only on Yes.
    o.OnExisting = m_services.Ask(QStringLiteral("Overwrite any existing files in output?")) == 6 ? TargetExists::Replace
                                                                                                 : TargetExists::Skip;
    const FileOpResult r = move ? MoveFilesToFolder(files, d, o) : CopyFilesToFolder(files, d, o);
    if (move) {
        QList<QPair<QString, QString>> moved;
        // Only files that really moved get a new path in the list; skipped and failed ones keep
        // the old. After a copy the entries still name the originals, so nothing is renamed.
        for (const FileOpItem& i : r.Items)
            if (i.Status == FileOpStatus::Done)
                moved << qMakePair(i.Source, i.Target);
        renameEntries(moved);
    }
    m_services.ShowStatus(IntToStrThousands(r.Done) + (move ? QStringLiteral(" Moved to [") : QStringLiteral(" Copied to ["))
                          + d + QLatin1Char(']'));
    // Skipped files also bring up this message. With 10 files, 7 done, 2 skipped and 1 failed, it
    // gives those counts and then the reason for the one failure; without failures the reasons are
    // left out.
    if (r.Done < files.size())
        m_services.Warn((move ? QStringLiteral("Some files weren't moved!\nFiles To Move: ")
                              : QStringLiteral("Some files weren't copied!\nFiles To Copy: "))
                        + IntToStrThousands(files.size()) + (move ? QStringLiteral("\nFiles Moved: ") : QStringLiteral("\nFiles Copied: "))
                        + IntToStrThousands(r.Done) + QStringLiteral("\nFile Skipped: ") + IntToStrThousands(r.Skipped)
                        + (r.Failed ? QStringLiteral("\n") + failuresText(r) : QString()));
}

void TframeIVList::actFileOpRenameExecute()
{
    if (m_services.Ask(QStringLiteral("Are you sure, there is no undo for this action?")) != 6)
        return;
    btnView_ListClick();
    TBigIniFile& ini = MainSettings();
    const QString previous = ini.ReadString(QStringLiteral("Dialogs"), QStringLiteral("ReplaceMask"), QString());
    const QString mask = (EditMask ? EditMask(previous) : ShowRenameMacroEditor(QString(), previous)).trimmed();
    if (mask.isEmpty())
        return;
    // Stored before any file is renamed, so the template is offered again next time even if the
    // job fails.
    ini.WriteString(QStringLiteral("Dialogs"), QStringLiteral("ReplaceMask"), mask);
    MainSettingsChanged();
    const QStringList files = selectedOrAll(QStringLiteral("Only one, or less, file(s) selected, operate on all?"));
    // The order is taken once, before the first rename. Each file passes its zero-based place in
    // the whole list, not in the selection: the third and seventh entries pass 2 and 6.
    const QStringList order = ShownOrder();
    m_services.SetBusy(true);
    QList<QPair<QString, QString>> renamed;
    int failed = 0;
    QStringList reasons;
    for (const QString& p : files) {
        // Each file is renamed inside its own folder: a name the template makes cannot leave it.
        const FileOpResult r = RenameFilesByMask({{p, int(order.indexOf(p))}}, mask, folderOf(p));
        for (const FileOpItem& i : r.Items) {
            // Whatever is not done counts as failed here, skipped files included, and brings its
            // own reason.
            if (i.Status == FileOpStatus::Done)
                renamed << qMakePair(i.Source, i.Target);
            else {
                ++failed;
                reasons << i.Source + QStringLiteral(" - ") + i.Message;
            }
        }
    }
    // The busy state ends before the views are refreshed and the closing message appears.
    m_services.SetBusy(false);
    // The files already have their new names on disk, so the entries must follow, or they would
    // point to nothing.
    renameEntries(renamed);
    m_services.Inform(QStringLiteral("Rename Job Complete!\n[") + IntToStrThousands(renamed.size())
                      + QStringLiteral("] - Files Renamed.\n[") + IntToStrThousands(failed) + QStringLiteral("] - Files Failed.\n[")
                      + IntToStrThousands(files.size()) + QStringLiteral("] - Files Total.")
                      + (reasons.isEmpty() ? QString() : QStringLiteral("\n") + reasons.join(QLatin1Char('\n'))));
}

void TframeIVList::actFileOpDeleteExecute()
{
    const QStringList files = GetSelectedFiles();
    if (files.isEmpty())
        return;
    FileOpResult r;
    // The tabular view lets the user choose between the trash and permanent deletion. The visual
    // view asks a plain question and uses the trash. Both fill the same result, so the steps after
    // the branch serve either.
    if (PageKind() == PageKind::ListTabular) {
        // Trash, delete for good, or Cancel; Escape and the close box are Cancel.
        int mode = 0;
        if (AskDeleteMode) {
            mode = AskDeleteMode(int(files.size()));
        } else {
            QMessageBox box(QMessageBox::Question, QStringLiteral("Vistrel"),
                            QStringLiteral("Delete [") + IntToStrThousands(files.size()) + QStringLiteral("] file(s)?"),
                            QMessageBox::NoButton, m_services.ParentWidget());
            QPushButton* trash = box.addButton(QStringLiteral("Move to &Trash"), QMessageBox::AcceptRole);
            QPushButton* forGood = box.addButton(QStringLiteral("Delete &Permanently"), QMessageBox::DestructiveRole);
            QPushButton* cancel = box.addButton(QMessageBox::Cancel);
            // Cancel is the default as well, so pressing Enter at once deletes nothing.
            box.setDefaultButton(cancel);
            box.setEscapeButton(cancel);
            m_services.ExecDialog(box);
            // Anything but the two delete buttons gives 0, the value for cancel.
            mode = box.clickedButton() == trash ? 1 : box.clickedButton() == forGood ? 2 : 0;
        }
        if (mode == 0)
            return;
        if (mode == 1) {
            r = TrashFiles(files);
        } else {
            // Builds by hand the kind of result TrashFiles returns. Files are taken one by one, so
            // a failure is noted with its message and the rest still go.
            for (const QString& f : files) {
                FileOpItem item;
                item.Source = f;
                const DeleteResult d = ShellDeleteFile(f, false);
                item.Status = d.ok() ? FileOpStatus::Done : FileOpStatus::Failed;
                item.Message = d.message;
                (d.ok() ? r.Done : r.Failed) += 1;
                r.Items << item;
            }
        }
    } else {
        if (m_services.Ask(QStringLiteral("Are you sure, this will delete items?")) != 6)
            return;
        FileOpOptions o;
        // A file the trash refuses is deleted for good only after its own question.
        o.AskDeleteForGood = [this](const QString& q) { return m_services.Ask(q); };
        r = TrashFiles(files, o);
    }
    // Only entries whose files were reported as deleted leave the list, so a file that could not
    // be deleted can be tried again.
    const QStringList gone = r.DoneSources();
    if (Doc.RemoveEntries(gone)) {
        Selection->clear();
        entriesChanged();
    }
    for (const QString& g : gone)
        m_services.ShowStatus(fileNameOnly(g) + QStringLiteral(" - Deleted!"));
    if (r.Failed)
        m_services.Warn(QStringLiteral("Some files were not deleted; their entries stay:\n") + failuresText(r));
}

void TframeIVList::actFileOpZipExecute()
{
    QStringList files = GetSelectedFiles();
    if (files.isEmpty())
        return;
    recDirOptions& dirs = m_services.ProgramOptions().Dirs;
    // Only the last extension is cut off: a list called "summer.2020.ivlist" proposes "Zipped
    // summer.2020 IV List.zip".
    const QString base = Doc.IsUntitled() ? QStringLiteral("Untitled") : QFileInfo(Doc.FileName()).completeBaseName();
    const QString archive = m_services.ChooseSaveFile(QStringLiteral("Compress Selected Files to Zip File..."),
                                                      QStringLiteral("ZIP Files|*.zip"),
                                                      EnsureTrailingBackslash(dirs.LastZipDir) + QStringLiteral("Zipped ") + base
                                                          + QStringLiteral(" IV List.zip"),
                                                      true);
    if (archive.isEmpty())
        return;
    // dirs refers to the program options themselves, so this keeps the folder for the next
    // archive, whether or not this one succeeds.
    dirs.LastZipDir = folderOf(archive);
    // An empty selection has already ended the command, so this question comes up for exactly one
    // file.
    if (files.size() <= 1
        && m_services.Ask(QStringLiteral("One file or less are selected, would you like to operate on all files?")) == 6)
        files = ShownOrder();
    // Entries are named by their file names, made unique; an older archive is replaced only
    // once the new one is complete.
    const ZipResult z = ZipFiles(archive, files);
    // Worked out from the files asked for: 12 files with 11 added gives 1 failed. An archive can
    // therefore be reported as created although some files are not in it.
    const int failed = int(files.size()) - z.added;
    if (z.ok)
        m_services.Inform(QStringLiteral("Zip file created at [") + archive + QStringLiteral("].\n[")
                          + IntToStrThousands(z.added) + QStringLiteral("] - Files Added.\n[") + IntToStrThousands(failed)
                          + QStringLiteral("] - Files Failed.\n[") + IntToStrThousands(files.size())
                          + QStringLiteral("] - Files Total."));
    else
        m_services.Warn(QStringLiteral("Zip NOT file created at [") + archive + QStringLiteral("].\n") + z.message);
}
