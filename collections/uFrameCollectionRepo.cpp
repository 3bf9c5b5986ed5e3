/*
 * Shows a collection repository file as a sortable table and runs the commands that open, select,
 * add, tidy and delete its entries. The file on disk is the master copy: commands that change it
 * go through repository functions and then call LoadFromFile, which rebuilds both m_entries and
 * the rows. Sorting moves rows but not m_entries, so each row carries its entry's index, and the
 * selection searches work with those indexes. FileName has to be set by a load before tidying,
 * deleting or adding, because these write to that path.
 */
#include "uFrameCollectionRepo.h"

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "collections/uQuickCollectionContents.h"
#include "foundation/uBigIni.h"
#include "foundation/uCollectionFile.h"
#include "foundation/uDLGInputTXT.h"
#include "foundation/uFileKinds.h"
#include "foundation/uFileUtils.h"
#include "foundation/uTextUtils.h"
#include "shell/uOptions.h"
#include "shell/uPageKinds.h"
#include "shell/uServices.h"

namespace {
const QString kTitle = QStringLiteral("Collection Repository");
// The folder search in actContentAddDirExecute tests the same extension by itself, so a change
// here has to be made there too.
const QString kCollFilter = QStringLiteral("arvoPelar Collections|*.pzCollection");

// These values index the tree's columns, so their order must match the header labels, the widths
// and the string list built for each row in LoadFromFile.
enum Column { cID, cFilename, cTagCloud, cTitle, cAuthor, cNSFW };
}  // namespace

TframeCollectionRepo::TframeCollectionRepo(IVistrelServices& services, QWidget* parent)
    : TframePage(PageKind::CollectionRepo, parent), m_services(services)
{
    setObjectName(QStringLiteral("frameCollectionRepo"));
    // The tab's bars and lists keep the desktop's colours; the image panel paints its own.
    QPalette normal = QApplication::palette();
    // Marks every palette role as set explicitly on this widget, so colours set on a parent do not
    // flow into the page by inheritance.
    normal.setResolveMask(~QPalette::ResolveMask(0));
    setPalette(normal);
    setAutoFillBackground(true);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    tbRepo = new QToolBar(this);
    tbRepo->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    lay->addWidget(tbRepo);
    lvRepo = new QTreeWidget(this);
    lvRepo->setObjectName(QStringLiteral("lvRepo"));
    lvRepo->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Filename"), QStringLiteral("Tag Cloud"),
                             QStringLiteral("Title"), QStringLiteral("Author"), QStringLiteral("NSFW")});
    // One width for each column, in the order of the Column enum; a new column needs an entry here
    // and a higher loop limit.
    const int widths[] = {300, 350, 374, 250, 250, 396};
    for (int i = 0; i < 6; ++i)
        lvRepo->setColumnWidth(i, widths[i]);
    lvRepo->setRootIsDecorated(false);
    lvRepo->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvRepo->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With editing off, a double click is free to open the row's collection through openRow.
    lvRepo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvRepo->setSortingEnabled(true);
    lvRepo->sortByColumn(cID, Qt::AscendingOrder);
    // The tree's context menu is built from the actions added to it, so each action that make
    // creates appears there in order of creation.
    lvRepo->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Mouse events of an item view arrive at its viewport, not at the view itself, so the filter
    // has to sit there for eventFilter to see the clicks.
    lvRepo->viewport()->installEventFilter(this);
    lay->addWidget(lvRepo, 1);

    // Wires one command in two ways. Triggering the action from the menu or toolbar does nothing
    // while the services are busy; the handler registered by name calls the method directly. The
    // name must be the method's name without its ending: "actFileTidy" registers
    // "actFileTidyExecute".
    auto make = [this](const char* name, const QString& caption, const char* icon, void (TframeCollectionRepo::*fn)()) {
        auto* a = new QAction(QIcon::fromTheme(QString::fromLatin1(icon)), caption, this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, fn] {
            if (!m_services.Busy())
                (this->*fn)();
        });
        lvRepo->addAction(a);
        SetHandler(QString::fromLatin1(name) + QStringLiteral("Execute"), [this, fn] { (this->*fn)(); });
        return a;
    };
    using F = TframeCollectionRepo;
    actFileOpen = make("actFileOpen", QStringLiteral("&Open"), "document-open", &F::actFileOpenExecute);
    actFileOpenSelected = make("actFileOpenSelected", QStringLiteral("Open &Selected"), "document-open-folder", &F::actFileOpenSelectedExecute);
    actFileTidy = make("actFileTidy", QStringLiteral("&Tidy Repository"), "edit-clear", &F::actFileTidyExecute);
    actSelectAll = make("actSelectAll", QStringLiteral("Select - &All"), "edit-select-all", &F::actSelectAllExecute);
    actSelectNone = make("actSelectNone", QStringLiteral("Select - &None"), "edit-select-none", &F::actSelectNoneExecute);
    actSelectInvert = make("actSelectInvert", QStringLiteral("Select - &Invert"), "edit-select-invert", &F::actSelectInvertExecute);
    actSelectByTag = make("actSelectByTag", QStringLiteral("Select - Search By &Tag"), "edit-find", &F::actSelectByTagExecute);
    actSelectByMissing = make("actSelectByMissing", QStringLiteral("Select - By &Missing Files"), "dialog-warning", &F::actSelectByMissingExecute);
    actSelectDelete = make("actSelectDelete", QStringLiteral("&Delete Selected Entries"), "edit-delete", &F::actSelectDeleteExecute);
    actContentAdd = make("actContentAdd", QStringLiteral("&Add To Repository"), "list-add", &F::actContentAddExecute);
    actContentAddDir = make("actContentAddDir", QStringLiteral("Add &Directory of Collections to Repository"), "folder-new", &F::actContentAddDirExecute);
    // The toolbar gets only part of the commands; select all, none and invert stay in the context
    // menu.
    for (QAction* a : {actFileOpen, actFileOpenSelected, actFileTidy, actContentAdd, actContentAddDir, actSelectByTag,
                       actSelectByMissing, actSelectDelete})
        tbRepo->addAction(a);
    connect(lvRepo, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { openRow(item); });
}

bool TframeCollectionRepo::OpenDocument(const QString& path)
{
    LoadFromFile(path);
    return true;
}

void TframeCollectionRepo::LoadFromFile(const QString& path)
{
    FileName = path;
    SetPagePath(path);
    SetCaption(QFileInfo(path).fileName());
    // Sorting is off while rows are added, since a sorted tree would reorder itself as items come
    // in. Turning it on again below sorts once, by the column and direction the user had chosen.
    lvRepo->setSortingEnabled(false);
    lvRepo->clear();
    m_entries = ReadCollectionRepository(path);
    for (int i = 0; i < m_entries.size(); ++i) {
        const TRepoEntry& e = m_entries[i];
        auto* item = new QTreeWidgetItem(lvRepo, QStringList{e.GUID, e.Filename, e.TagCloud, e.Title, e.Author,
                                                             e.NSFW ? QStringLiteral("Not Safe For Work") : QStringLiteral("Safe For Work")});
        item->setTextAlignment(cNSFW, Qt::AlignCenter);
        item->setIcon(cID, FileKindIcon(FileKindOf(e.Filename)));
        // Ties the row to its place in m_entries, which stays valid however the tree is sorted.
        // selectRows reads it back.
        item->setData(cID, Qt::UserRole, i);
    }
    lvRepo->setSortingEnabled(true);
    Modified_ = false;
}

// Walks the rows from top to bottom, so the paths come in the order shown on screen, which follows
// the current sort.
QStringList TframeCollectionRepo::GetSelectedFiles() const
{
    QStringList files;
    for (int r = 0; r < lvRepo->topLevelItemCount(); ++r)
        if (lvRepo->topLevelItem(r)->isSelected())
            files << lvRepo->topLevelItem(r)->text(cFilename);
    return files;
}

// Goes by the selection, not by the row with the focus; with nothing selected the result is an
// empty string.
QString TframeCollectionRepo::GetCurrentItem() const
{
    const auto sel = lvRepo->selectedItems();
    return sel.isEmpty() ? QString() : sel.first()->text(cFilename);
}

void TframeCollectionRepo::actFileOpenExecute()
{
    recDirOptions& dirs = m_services.ProgramOptions().Dirs;
    const QString f = m_services.ChooseOpenFile(QStringLiteral("Open Collection Repository..."),
                                                QStringLiteral("Collection Repository Files|*.vtcr"),
                                                EnsureTrailingBackslash(dirs.LastCollectionDir));
    if (f.isEmpty())
        return;
    dirs.LastCollectionDir = EnsureTrailingBackslash(QFileInfo(f).absolutePath());
    LoadFromFile(f);
}

// The paths are copied before anything opens, so the loop does not depend on the tree's selection.
// Missing files still count as progress steps, which keeps the total equal to the number of
// selected rows.
void TframeCollectionRepo::actFileOpenSelectedExecute()
{
    // Opens the selected rows' collections; missing files are skipped.
    const QStringList files = GetSelectedFiles();
    m_services.SetBusy(true);
    m_services.ProgressBegin(files.size());
    int n = 0;
    for (const QString& f : files) {
        m_services.ProgressStep(++n);
        if (QFileInfo(f).isFile())
            m_services.OpenPath(f);
    }
    m_services.ProgressEnd();
    m_services.SetBusy(false);
}

void TframeCollectionRepo::actFileTidyExecute()
{
    const WriteResult w = TidyCollectionRepository(FileName);
    if (!w.ok())
        m_services.Warn(w.message);
    // Reloads after a failure as well, so the table shows what the file really holds.
    LoadFromFile(FileName);
}

// Replaces the selection. The rows given are indexes into m_entries, not positions on screen: if
// entry 1 sorts to the top, selectRows({1}) selects the top row. An empty list just clears the
// selection.
void TframeCollectionRepo::selectRows(const QList<int>& rows)
{
    lvRepo->clearSelection();
    for (int r = 0; r < lvRepo->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = lvRepo->topLevelItem(r);
        if (rows.contains(item->data(cID, Qt::UserRole).toInt()))
            item->setSelected(true);
    }
}

void TframeCollectionRepo::actSelectAllExecute() { lvRepo->selectAll(); }

void TframeCollectionRepo::actSelectNoneExecute() { lvRepo->clearSelection(); }

void TframeCollectionRepo::actSelectInvertExecute()
{
    for (int r = 0; r < lvRepo->topLevelItemCount(); ++r)
        lvRepo->topLevelItem(r)->setSelected(!lvRepo->topLevelItem(r)->isSelected());
}

void TframeCollectionRepo::actSelectByTagExecute()
{
    // The tag is trimmed and put in upper case before the search. A blank answer leaves the
    // present selection alone, while a search without hits clears it through selectRows.
    const QString tag = InputText(kTitle, QStringLiteral("Enter Tag To Search : "), QString()).trimmed().toUpper();
    if (tag.isEmpty())
        return;
    selectRows(RowsWithTag(m_entries, tag));
}

void TframeCollectionRepo::actSelectByMissingExecute()
{
    QList<int> rows;
    // Gathers indexes into m_entries, as selectRows expects. A path that names a folder counts as
    // missing too, because only an existing file passes isFile.
    for (int i = 0; i < m_entries.size(); ++i)
        if (!QFileInfo(m_entries[i].Filename).isFile())
            rows << i;
    selectRows(rows);
}

void TframeCollectionRepo::actSelectDeleteExecute()
{
    // Entries are handed over by GUID instead of by row, so the sort order on screen has no
    // bearing on which ones are deleted.
    QStringList guids;
    for (int r = 0; r < lvRepo->topLevelItemCount(); ++r)
        if (lvRepo->topLevelItem(r)->isSelected())
            guids << lvRepo->topLevelItem(r)->text(cID);
    // Only the answer 6 goes ahead; any other leaves the repository as it is.
    if (m_services.Ask(QStringLiteral("Are you sure this will delete [%1] entries?").arg(IntToStrThousands(guids.size()))) != 6)
        return;
    if (guids.isEmpty())
        return;
    const WriteResult w = DeleteRepositoryEntries(FileName, guids);
    if (!w.ok())
        m_services.Warn(w.message);
    LoadFromFile(FileName);
}

// Registers each existing file under the GUID stored in it, first giving one to a collection that
// has none. A failure is noted and the loop goes on, so one bad file does not stop the batch; the
// messages are shown together once the busy state has ended.
void TframeCollectionRepo::AddCollections(const QStringList& files)
{
    recDirOptions& dirs = m_services.ProgramOptions().Dirs;
    m_services.SetBusy(true);
    m_services.ProgressBegin(files.size());
    int n = 0;
    QStringList failures;
    for (const QString& f : files) {
        m_services.ProgressStep(++n);
        // Set for each file in turn, so the folder of the last one in the list is what the next
        // file dialog starts from.
        dirs.LastCollectionDir = EnsureTrailingBackslash(QFileInfo(f).absolutePath());
        if (!QFileInfo(f).isFile())
            continue;
        // The inner block ends the life of the collection file object before RegisterCollection
        // runs on the same path.
        QString guid;
        {
            TBigIniFile coll(f);
            guid = coll.ReadString(CollectionKeys::Properties, QStringLiteral("GUID"), QString());
            // A GUID of blanks only counts as none. The new one has to be saved in the collection
            // before it is registered, or the repository would hold an identity the file lacks; if
            // saving fails, the file is left out.
            if (guid.trimmed().isEmpty()) {
                guid = NewGUIDString();
                coll.WriteString(CollectionKeys::Properties, QStringLiteral("GUID"), guid);
                if (!coll.UpdateFile()) {
                    failures << coll.LastError();
                    continue;
                }
            }
        }
        const WriteResult w = RegisterCollection(FileName, f, guid);
        if (!w.ok())
            failures << w.message;
    }
    LoadFromFile(FileName);
    m_services.ProgressEnd();
    m_services.SetBusy(false);
    if (!failures.isEmpty())
        m_services.Warn(failures.join(QLatin1Char('\n')));
}

void TframeCollectionRepo::actContentAddExecute()
{
    const QStringList files = m_services.ChooseOpenFiles(QStringLiteral("Add Collections to Repository..."), kCollFilter,
                                                         EnsureTrailingBackslash(m_services.ProgramOptions().Dirs.LastCollectionDir));
    if (!files.isEmpty())
        AddCollections(files);
}

void TframeCollectionRepo::actContentAddDirExecute()
{
    recDirOptions& dirs = m_services.ProgramOptions().Dirs;
    const QString dir = m_services.ChooseFolder(QStringLiteral("Add Collections from Directory to Repository..."),
                                                EnsureTrailingBackslash(dirs.LastCollectionDir));
    if (dir.isEmpty())
        return;
    const QString folder = EnsureTrailingBackslash(dir);
    // Remembered as soon as the folder is chosen, even if the search then finds nothing.
    dirs.LastCollectionDir = folder;
    const bool recursive = m_services.Ask(QStringLiteral("Search [%1] recursively?").arg(folder)) == 6;
    QStringList files;
    // Hidden files are included. Subfolders are entered only when the question was answered with
    // 6.
    QDirIterator it(folder, QDir::Files | QDir::Hidden,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString f = it.next();
        // Case is ignored, so "Trip.pzCollection" and "TRIP.PZCOLLECTION" both match.
        if (f.endsWith(QLatin1String(".pzcollection"), Qt::CaseInsensitive))
            files << f;
    }
    // The iterator promises no particular order; sorting makes the order of registration
    // repeatable.
    files.sort();
    AddCollections(files);
}

// Unlike Open Selected, which passes over missing files in silence, a double click on a missing
// file brings a warning with its path.
void TframeCollectionRepo::openRow(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const QString f = item->text(cFilename);
    if (QFileInfo(f).isFile())
        m_services.OpenPath(f);
    else
        m_services.Warn(QLatin1Char('[') + f + QStringLiteral("] - Doesn't exist!"));
}

// Releasing the left button with Alt held over a selected row whose file exists shows its quick
// view. The event is then passed on to the base class, so the click keeps its normal effect in the
// tree.
bool TframeCollectionRepo::eventFilter(QObject* o, QEvent* e)
{
    if (o == lvRepo->viewport() && e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton && (me->modifiers() & Qt::AltModifier)) {
            QTreeWidgetItem* item = lvRepo->itemAt(me->position().toPoint());
            if (item && item->isSelected() && QFileInfo(item->text(cFilename)).isFile())
                ShowQuickCollection(item->text(cFilename));
        }
    }
    return TframePage::eventFilter(o, e);
}

// Ties the page kind to a function that creates the page, so it has to run before a repository tab
// of this kind can be made.
void RegisterCollectionRepoPages()
{
    RegisterPageKind(PageKind::CollectionRepo, [](IVistrelServices& s) { return new TframeCollectionRepo(s); });
    RegisterQuickCollection();
}
