/*
 * A panel that edits an ordered list of file paths. The list view holds the only copy of the
 * paths; this class adds the commands, their questions, the remembered folders and the changed
 * signal. One set of actions feeds the toolbar, the pop-up menu and the buttons, so a key and a
 * click run the same method. Adding files, adding a folder and importing all end in AddFiles,
 * which skips listed paths and signals only when a row was added.
 */
#include "uGeneratorFileList.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/uDialogUtil.h"
#include "foundation/uFileKinds.h"
#include "foundation/uFileListView.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uListFiles.h"
#include "foundation/uTextUtils.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"

namespace {
const QString kListFilter = QStringLiteral("IVList Files (*.ivList)");

// absolutePath drops the file name: "/a/b/c.png" becomes "/a/b" before the separator is added.
QString folderOf(const QString& file) { return AddTrailingBackslash(QFileInfo(file).absolutePath()); }

}

TGeneratorFileList::TGeneratorFileList(IVistrelServices& services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("GeneratorFileList"));
    // One column of full paths; nothing costly is shown, so nothing is read in the background.
    lvFiles = new TFileListView({{FileField::FullPath, QStringLiteral("Filename"), {}}}, this);
    lvFiles->setObjectName(QStringLiteral("lvFiles"));
    lvFiles->header()->setStretchLastSection(true);
    lvFiles->header()->setSectionsClickable(true);
    // A hidden indicator stands for "not sorted"; the click handler below reads it as its state.
    lvFiles->header()->setSortIndicatorShown(false);
    // A header click sorts the rows once; rows added or moved later keep their place.
    connect(lvFiles->header(), &QHeaderView::sectionClicked, this, [this] {
        // The first click sorts ascending, the next descending, then in turn. After a move has
        // hidden the indicator, the next click starts with ascending again.
        const Qt::SortOrder order = lvFiles->header()->isSortIndicatorShown()
                                            && lvFiles->header()->sortIndicatorOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        lvFiles->header()->setSortIndicatorShown(true);
        lvFiles->header()->setSortIndicator(0, order);
        lvFiles->SortOnce(0, order);
        emit changed();
    });

    // Creates one action, stores it in the member passed by reference and connects it to its
    // method.
    auto make = [this](QAction*& a, const char* name, const char* caption, const char* keys, const char* icon,
                       void (TGeneratorFileList::*fn)()) {
        a = new QAction(QIcon::fromTheme(QString::fromLatin1(icon)), QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(QKeySequence::fromString(QString::fromLatin1(keys)));
        // Keys such as Ctrl+A then work only while the focus is in this panel, and stay free for
        // the rest of the dialog.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The shortcut is bound to the widgets an action was added to; without this call it would
        // not cover the whole panel.
        addAction(a);
        connect(a, &QAction::triggered, this, fn);
    };
    make(actFileAdd, "actFileAdd", "&Add", "Ctrl+A", "list-add", &TGeneratorFileList::actFileAddExecute);
    make(actFileAddDir, "actFileAddDir", "Add &Dir", "Ctrl+Shift+A", "folder-new", &TGeneratorFileList::actFileAddDirExecute);
    make(actFileDelete, "actFileDelete", "D&elete", "Ctrl+Del", "list-remove", &TGeneratorFileList::actFileDeleteExecute);
    make(actFileClear, "actFileClear", "&Clear", "Ctrl+Shift+Del", "edit-clear", &TGeneratorFileList::actFileClearExecute);
    make(actFileMoveUp, "actFileMoveUp", "Move - &Up", "Ctrl+Up", "go-up", &TGeneratorFileList::actFileMoveUpExecute);
    make(actFileMoveDown, "actFileMoveDown", "Move - Do&wn", "Ctrl+Down", "go-down", &TGeneratorFileList::actFileMoveDownExecute);
    make(actFileImport, "actFileImport", "Import &IVList", "Ctrl+I", "document-import", &TGeneratorFileList::actFileImportExecute);
    make(actFileExport, "actFileExport", "E&xport IVList", "Ctrl+E", "document-export", &TGeneratorFileList::actFileExportExecute);
    // This order is the one shown in the toolbar, the menu and the button column.
    const QList<QAction*> all = {actFileAdd,    actFileAddDir,   actFileDelete, actFileClear,
                                 actFileMoveUp, actFileMoveDown, actFileImport, actFileExport};

    auto* tb = new QToolBar(this);
    tb->setObjectName(QStringLiteral("tbFiles"));
    tb->setIconSize(QSize(16, 16));
    tb->addActions(all);
    auto* pop = new QMenu(this);
    pop->addActions(all);
    // Makes Qt emit the signal used below. For a scrolling view its position is in viewport
    // coordinates, hence the mapping through the viewport.
    lvFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvFiles, &QWidget::customContextMenuRequested, this,
            [this, pop](const QPoint& p) { pop->popup(lvFiles->viewport()->mapToGlobal(p)); });

    auto* buttons = new QVBoxLayout;
    for (QAction* a : all) {
        auto* b = new QPushButton(a->icon(), a->text(), this);
        // Swaps the "act" prefix for "btn": "actFileAdd" gives "btnFileAdd".
        b->setObjectName(QStringLiteral("btn") + a->objectName().mid(3));
        // The button copied the icon and text above, so a later change to the action's caption
        // does not reach it, while a click still goes through the action.
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        buttons->addWidget(b);
    }
    // Takes up the spare height, keeping the buttons together at the top.
    buttons->addStretch();
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(lvFiles, 1);
    row->addLayout(buttons);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(tb);
    col->addLayout(row, 1);
}

// File names are case-sensitive here: two spellings are two files.
bool TGeneratorFileList::IsListed(const QString& path) const { return lvFiles->IsListed(path); }

void TGeneratorFileList::AddFile(const QString& path)
{
    // A path that is listed already is refused by the view, and no change is signalled.
    if (lvFiles->AddFile(path))
        emit changed();
}

void TGeneratorFileList::AddFiles(const QStringList& paths)
{
    // One insertion for all new paths (the list signals one change).
    if (lvFiles->AddFiles(paths) > 0)
        emit changed();
}

QStringList TGeneratorFileList::Files() const { return lvFiles->Files(); }

int TGeneratorFileList::Count() const { return lvFiles->Count(); }

void TGeneratorFileList::actFileAddExecute()
{
    // A reference into the program options: assigning to it below changes the folder the next file
    // question starts in.
    QString& last = m_services.ProgramOptions().Dirs.LastDocumentDir;
    const QStringList files = m_services.ChooseOpenFiles(QStringLiteral("Add File(s)..."), KnownFormatsFilter,
                                                         AddTrailingBackslash(last));
    // A cancelled question gives no files and leaves the remembered folder alone.
    if (!files.isEmpty())
        last = folderOf(files.last());
    AddFiles(files);
}

void TGeneratorFileList::actFileAddDirExecute()
{
    QString& last = m_services.ProgramOptions().Dirs.LastDocumentDir;
    const QString dir = m_services.ChooseFolder(QStringLiteral("Add Directory..."), last);
    if (dir.isEmpty())
        return;
    last = AddTrailingBackslash(dir);
    // Only the answer 6 turns recursion on; any other answer still searches, without it.
    const bool recurse = m_services.Ask(QStringLiteral("Recursively Search Directory?")) == 6;
    QStringList found;
    FindFiles(last, found, ImageExtensionList, recurse);
    AddFiles(found);
}

void TGeneratorFileList::actFileDeleteExecute()
{
    const QList<int> sel = lvFiles->SelectedRows();
    if (sel.isEmpty())
        return;
    // Only the answer 7 stops the removal. The test differs from the one for recursion, where 6 is
    // the answer that counts.
    if (m_services.Ask(QStringLiteral("This will remove [") + IntToStrThousands(sel.size())
                          + QStringLiteral("] entries, okay to continue?")) == 7)
        return;
    lvFiles->RemoveRows(sel);
    emit changed();
}

void TGeneratorFileList::actFileClearExecute()
{
    if (Count() == 0)
        return;
    if (m_services.Ask(QStringLiteral("This will remove [") + IntToStrThousands(Count())
                          + QStringLiteral("] entries, okay to continue?")) == 7)
        return;
    lvFiles->Clear();
    emit changed();
}

// Moves a single row even when several are selected: the current row if it is part of the
// selection, else the first selected one.
void TGeneratorFileList::moveSelected(int delta)
{
    const QList<int> sel = lvFiles->SelectedRows();
    int from = lvFiles->CurrentRow();
    // value gives -1 for an empty selection, which ends the method below.
    if (from < 0 || !sel.contains(from))
        from = sel.value(0, -1);
    if (from < 0)
        return;
    const int to = from + delta;
    // Rows at the ends stay put: with 5 rows, moving row 4 down gives 5, which is outside 0 to 4.
    if (to < 0 || to >= Count())
        return;
    // The rows no longer follow the sort order, so the arrow must not claim it.
    lvFiles->header()->setSortIndicatorShown(false);
    lvFiles->MoveRow(from, to);
    emit changed();
}

void TGeneratorFileList::actFileMoveUpExecute() { moveSelected(-1); }
void TGeneratorFileList::actFileMoveDownExecute() { moveSelected(1); }

void TGeneratorFileList::actFileImportExecute()
{
    QString& last = m_services.ProgramOptions().Dirs.LastIVListDir;
    const QString file = m_services.ChooseOpenFile(QStringLiteral("Import IVList..."), kListFilter, last);
    if (file.isEmpty())
        return;
    // Remembered before the file is read, so the folder is kept even when loading fails.
    last = folderOf(file);
    QStringList paths;
    const ListFileResult r = LoadListFile(file, paths);
    // On failure the list stays as it was, because the paths are collected apart and added only
    // afterwards.
    if (!r.Ok()) {
        m_services.WarnTitled(QStringLiteral("Vistrel"), r.Message);
        return;
    }
    AddFiles(paths);
}

void TGeneratorFileList::actFileExportExecute()
{
    QString& last = m_services.ProgramOptions().Dirs.LastIVListDir;
    QString file = m_services.ChooseSaveFile(QStringLiteral("Export to IVList..."), kListFilter, last, true,
                                             QStringLiteral("ivList"));
    if (file.isEmpty())
        return;
    // "pics" becomes "pics.ivList", while a name with any suffix, such as "pics.txt", is kept.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".ivList");
    last = folderOf(file);
    QStringList paths;
    paths = lvFiles->SelectedFiles();
    const ListFileResult r = SaveListFile(file, paths);
    if (!r.Ok())
        m_services.WarnTitled(QStringLiteral("Vistrel"), r.Message);
}
