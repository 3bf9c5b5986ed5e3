#include "uGeneratorFileList.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/uDialogUtil.h"
#include "foundation/uFileKinds.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uListFiles.h"
#include "foundation/uTextUtils.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"

namespace {
const QString kListFilter = QStringLiteral("IVList Files (*.ivList)");

QString folderOf(const QString& file) { return AddTrailingBackslash(QFileInfo(file).absolutePath()); }

}

TGeneratorFileList::TGeneratorFileList(IVistrelServices& services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("GeneratorFileList"));
    lvFiles = new QTreeWidget(this);
    lvFiles->setObjectName(QStringLiteral("lvFiles"));
    lvFiles->setHeaderLabels({QStringLiteral("Filename")});
    lvFiles->setRootIsDecorated(false);
    lvFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFiles->setUniformRowHeights(true);
    lvFiles->header()->setStretchLastSection(true);
    lvFiles->header()->setSectionsClickable(true);
    lvFiles->header()->setSortIndicatorShown(false);
    // A header click sorts the rows once; rows added or moved later keep their place.
    connect(lvFiles->header(), &QHeaderView::sectionClicked, this, [this] {
        const Qt::SortOrder order = lvFiles->header()->isSortIndicatorShown()
                                            && lvFiles->header()->sortIndicatorOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        lvFiles->header()->setSortIndicatorShown(true);
        lvFiles->header()->setSortIndicator(0, order);
        lvFiles->sortItems(0, order);
        emit changed();
    });

    auto make = [this](QAction*& a, const char* name, const char* caption, const char* keys, const char* icon,
                       void (TGeneratorFileList::*fn)()) {
        a = new QAction(QIcon::fromTheme(QString::fromLatin1(icon)), QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(QKeySequence::fromString(QString::fromLatin1(keys)));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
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
    const QList<QAction*> all = {actFileAdd,    actFileAddDir,   actFileDelete, actFileClear,
                                 actFileMoveUp, actFileMoveDown, actFileImport, actFileExport};

    auto* tb = new QToolBar(this);
    tb->setObjectName(QStringLiteral("tbFiles"));
    tb->setIconSize(QSize(16, 16));
    tb->addActions(all);
    auto* pop = new QMenu(this);
    pop->addActions(all);
    lvFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvFiles, &QWidget::customContextMenuRequested, this,
            [this, pop](const QPoint& p) { pop->popup(lvFiles->viewport()->mapToGlobal(p)); });

    auto* buttons = new QVBoxLayout;
    for (QAction* a : all) {
        auto* b = new QPushButton(a->icon(), a->text(), this);
        b->setObjectName(QStringLiteral("btn") + a->objectName().mid(3));
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        buttons->addWidget(b);
    }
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

bool TGeneratorFileList::IsListed(const QString& path) const
{
    // File names are case-sensitive here: two spellings are two files.
    for (int i = 0; i < lvFiles->topLevelItemCount(); ++i)
        if (lvFiles->topLevelItem(i)->text(0) == path)
            return true;
    return false;
}

void TGeneratorFileList::AddFile(const QString& path)
{
    if (path.isEmpty() || IsListed(path))
        return;
    auto* item = new QTreeWidgetItem(lvFiles, {path});
    item->setIcon(0, FileKindIcon(FileKindOf(path)));
    emit changed();
}

void TGeneratorFileList::AddFiles(const QStringList& paths)
{
    // One pass with a set of the listed paths and one insertion, so thousands of paths are
    // added at once instead of one row (and one look through the list) at a time.
    QSet<QString> listed;
    for (int i = 0; i < lvFiles->topLevelItemCount(); ++i)
        listed.insert(lvFiles->topLevelItem(i)->text(0));
    QList<QTreeWidgetItem*> rows;
    for (const QString& path : paths) {
        if (path.isEmpty() || listed.contains(path))
            continue;
        listed.insert(path);
        auto* item = new QTreeWidgetItem(QStringList{path});
        item->setIcon(0, FileKindIcon(FileKindOf(path)));
        rows << item;
    }
    if (rows.isEmpty())
        return;
    lvFiles->addTopLevelItems(rows);
    emit changed();
}

QStringList TGeneratorFileList::Files() const
{
    QStringList out;
    for (int i = 0; i < lvFiles->topLevelItemCount(); ++i)
        out << lvFiles->topLevelItem(i)->text(0);
    return out;
}

int TGeneratorFileList::Count() const { return lvFiles->topLevelItemCount(); }

void TGeneratorFileList::actFileAddExecute()
{
    QString& last = m_services.ProgramOptions().Dirs.LastDocumentDir;
    const QStringList files = m_services.ChooseOpenFiles(QStringLiteral("Add File(s)..."), KnownFormatsFilter,
                                                         AddTrailingBackslash(last));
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
    const bool recurse = m_services.Ask(QStringLiteral("Recursively Search Directory?")) == 6;
    QStringList found;
    FindFiles(last, found, ImageExtensionList, recurse);
    AddFiles(found);
}

void TGeneratorFileList::actFileDeleteExecute()
{
    const QList<QTreeWidgetItem*> sel = lvFiles->selectedItems();
    if (sel.isEmpty())
        return;
    if (m_services.Ask(QStringLiteral("This will remove [") + IntToStrThousands(sel.size())
                          + QStringLiteral("] entries, okay to continue?")) == 7)
        return;
    qDeleteAll(sel);
    emit changed();
}

void TGeneratorFileList::actFileClearExecute()
{
    if (Count() == 0)
        return;
    if (m_services.Ask(QStringLiteral("This will remove [") + IntToStrThousands(Count())
                          + QStringLiteral("] entries, okay to continue?")) == 7)
        return;
    lvFiles->clear();
    emit changed();
}

void TGeneratorFileList::moveSelected(int delta)
{
    QTreeWidgetItem* item = lvFiles->currentItem();
    if (!item || !item->isSelected())
        item = lvFiles->selectedItems().value(0);
    if (!item)
        return;
    const int from = lvFiles->indexOfTopLevelItem(item);
    const int to = from + delta;
    if (to < 0 || to >= Count())
        return;
    lvFiles->header()->setSortIndicatorShown(false);
    lvFiles->takeTopLevelItem(from);
    lvFiles->insertTopLevelItem(to, item);
    lvFiles->clearSelection();
    lvFiles->setCurrentItem(item);
    item->setSelected(true);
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
    last = folderOf(file);
    QStringList paths;
    const ListFileResult r = LoadListFile(file, paths);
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
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".ivList");
    last = folderOf(file);
    QStringList paths;
    for (int i = 0; i < Count(); ++i) {
        if (lvFiles->topLevelItem(i)->isSelected())
            paths << lvFiles->topLevelItem(i)->text(0);
    }
    const ListFileResult r = SaveListFile(file, paths);
    if (!r.Ok())
        m_services.WarnTitled(QStringLiteral("Vistrel"), r.Message);
}
