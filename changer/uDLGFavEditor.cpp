/*
 * Edits the favourites as rows of a file list view. The rows are the working copy: adding,
 * importing, replacing, deleting and clearing change only them, while the file and the caller's
 * list are brought into line by SaveList. LoadList goes the other way, emptying both and filling
 * them from the file, and has to be called to show anything, since the constructor loads nothing.
 * The menus, the toolbar and the context menu share one set of actions, each of which runs one
 * method.
 */
#include "uDLGFavEditor.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/uAsk.h"
#include "foundation/uFileKinds.h"
#include "foundation/uFileListView.h"
#include "foundation/uFileUtils.h"
#include "foundation/uHost.h"
#include "foundation/uImageIO.h"
#include "foundation/uImageProperties.h"
#include "foundation/uListFiles.h"
#include "foundation/uQuickView.h"
#include "foundation/uTextUtils.h"
#include "foundation/uWarning.h"

namespace murl {

namespace {
// One width per column, in the order of TFileListModel::DefaultColumns; a change to the columns
// there needs the same change here.
const int kColumnWidths[] = {450, 150, 125, 125, 250, 125, 150, 125, 125, 450, 150, 125, 150, 150, 150};
}  // namespace

// The dialog keeps the favList pointer and does not own the list. It must not be null and must
// outlive the dialog, because LoadList and SaveList write through it.
TfrmDLGFavorites::TfrmDLGFavorites(IHost& host, const QString& favFile, QStringList* favList, QWidget* parent)
    : QDialog(parent), m_host(host), m_favFile(favFile), m_favList(favList)
{
    // The questions in this dialog go through this member, so assigning another function replaces
    // the message box, for example with a fixed answer.
    Ask = [](const QString& q) { return AskQuestion(q); };
    setWindowTitle(QStringLiteral("Murafin :: Favorite Editor"));
    auto* root = new QVBoxLayout(this);
    auto* menus = new QMenuBar(this);
    root->setMenuBar(menus);
    auto* header = new QLabel(QStringLiteral("  Murafin :: Favorites Editor"), this);
    QFont hf = header->font();
    hf.setBold(true);
    hf.setPointSizeF(hf.pointSizeF() * 1.3);
    header->setFont(hf);
    root->addWidget(header);
    auto* toolbar = new QToolBar(this);
    root->addWidget(toolbar);

    // The browser's fifteen columns, the full path first; sizes and dates at once, the rest
    // from the model's background reads.
    lvListView = new TFileListView(TFileListModel::DefaultColumns(), this);
    lvListView->Model()->SetFullPathCaptions(true);
    for (int i = 0; i < int(std::size(kColumnWidths)); ++i)
        lvListView->setColumnWidth(i, kColumnWidths[i]);
    lvListView->header()->setSectionsClickable(true);
    lvListView->header()->setSortIndicatorShown(true);
    lvListView->header()->setSortIndicator(0, Qt::AscendingOrder);
    connect(lvListView->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Must run before m_sortColumn changes, as it compares the clicked column with the
        // previous one. From column 2 ascending, a click on 2 gives descending, another gives
        // ascending again, and a click on 5 gives ascending.
        m_sortOrder = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        m_sortColumn = column;
        lvListView->header()->setSortIndicator(column, m_sortOrder);
        resort();
    });
    // With this policy the context menu is made of the view's own actions, which are added further
    // down.
    lvListView->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Mouse events of an item view arrive at its viewport, so a filter on the view itself would
    // miss the clicks.
    lvListView->viewport()->installEventFilter(this);
    root->addWidget(lvListView, 1);
    root->addWidget(new QLabel(QStringLiteral("ALT+Click to quick view\r\nCTRL+Click, SHIFT+Click to select"), this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    root->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    QAction* add = addAction(QStringLiteral("&Add"), QKeySequence(Qt::CTRL | Qt::Key_A), "list-add", [this] { actContentAddExecute(); });
    QAction* addDir = addAction(QStringLiteral("Add &Directory"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), "folder-new",
                                [this] { actContentAddDirExecute(); });
    QAction* edit = addAction(QStringLiteral("&Edit"), QKeySequence(Qt::CTRL | Qt::Key_E), "document-edit", [this] { actContentEditExecute(); });
    QAction* imp = addAction(QStringLiteral("&Import"), QKeySequence(Qt::CTRL | Qt::Key_O), "document-import",
                             [this] { actContentImportExecute(); });
    QAction* exp = addAction(QStringLiteral("E&xport"), QKeySequence(Qt::Key_F12), "document-export", [this] { actContentExportExecute(); });
    QAction* del = addAction(QStringLiteral("&Delete"), QKeySequence(Qt::CTRL | Qt::Key_Delete), "list-remove",
                             [this] { actContentDeleteExecute(); });
    QAction* clear = addAction(QStringLiteral("C&lear"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete), "edit-clear-all",
                               [this] { actContentClearExecute(); });
    QAction* check = addAction(QStringLiteral("&Check"), QKeySequence(Qt::ALT | Qt::Key_C), "edit-find", [this] {
        // The method only selects and counts; the message is shown here, so code that calls the
        // method directly gets no message box.
        const int n = actContentCheckExecute();
        if (n > 0)
            ShowInformation(windowTitle(), IntToStrThousands(n) + QStringLiteral(" - Items Selected That Are Missing!"));
    });
    QAction* reload = addAction(QStringLiteral("&Reload"), QKeySequence(Qt::Key_F5), "view-refresh", [this] { LoadList(); });
    QAction* save = addAction(QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), "document-save", [this] { SaveList(); });
    QAction* close = addAction(QStringLiteral("Save and C&lose"), QKeySequence(Qt::CTRL | Qt::Key_F4), "document-save-as",
                               [this] { accept(); });
    QAction* about = addAction(QStringLiteral("&About"), QKeySequence(Qt::CTRL | Qt::Key_F1), "help-about", [this] {
        if (OnAbout)
            OnAbout();
    });

    QMenu* file = menus->addMenu(QStringLiteral("&File"));
    file->addActions({reload, save});
    file->addSeparator();
    file->addAction(close);
    QMenu* content = menus->addMenu(QStringLiteral("&Content"));
    content->addActions({add, addDir});
    content->addSeparator();
    content->addAction(edit);
    content->addSeparator();
    content->addActions({del, check});
    content->addSeparator();
    content->addAction(clear);
    menus->addMenu(QStringLiteral("&Import/Export"))->addActions({imp, exp});
    menus->addMenu(QStringLiteral("&Help"))->addAction(about);

    // Makes a new separator each time, because a widget holds an action only once: adding the same
    // one again would move it instead of showing a second line.
    auto sep = [this] {
        auto* s = new QAction(this);
        s->setSeparator(true);
        return s;
    };
    lvListView->addActions({add, addDir, sep(), edit, sep(), del, clear, sep(), check, sep(), imp, exp});
    toolbar->addActions({reload, save, close});
    toolbar->addSeparator();
    toolbar->addActions({add, addDir, edit, del, check, clear});
    toolbar->addSeparator();
    toolbar->addActions({imp, exp, about});

    connect(lvListView, &QTreeView::doubleClicked, this, [this] { actContentEditExecute(); });
    // Rows whose properties arrive move to their place when sorted by such a column.
    connect(lvListView->Model(), &TFileListModel::workingChanged, this, [this](bool working) {
        // Sorts once when the background reads have ended, and only if the sorted column depends
        // on them; columns known at once are already in order.
        if (!working && TFileListModel::PartsOfColumn(m_sortColumn))
            resort();
    });
    resize(900, 560);
}

QAction* TfrmDLGFavorites::addAction(const QString& caption, const QKeySequence& key, const char* icon,
                                     const std::function<void()>& run)
{
    auto* a = new QAction(QIcon::fromTheme(QString::fromLatin1(icon)), caption, this);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut works only while focus is inside a widget that holds the action, so the action
    // is added to the dialog itself. The call is qualified because this method's name hides
    // QWidget's own.
    QWidget::addAction(a);
    connect(a, &QAction::triggered, this, run);
    return a;
}

bool TfrmDLGFavorites::eventFilter(QObject* watched, QEvent* event)
{
    // Waits for the release, so the selection test below sees what the press has done to the
    // selection.
    if (watched == lvListView->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && (me->modifiers() & Qt::AltModifier)) {
            const QModelIndex index = lvListView->indexAt(me->position().toPoint());
            const QString path = lvListView->Model()->PathAt(index.row());
            if (index.isValid() && lvListView->selectionModel()->isRowSelected(index.row(), {}) && IsImageFile(path))
                ShowQuickView(path);
        }
    }
    // The event is not consumed, so the view still handles the Alt+click as a normal one.
    return QDialog::eventFilter(watched, event);
}

// Empties the view and the caller's list first, so unsaved changes are dropped and a missing file
// leaves both empty. AddFavouriteRow may refuse entries: of ten in the file with two images gone,
// m_favList can hold ten while the view shows eight.
void TfrmDLGFavorites::LoadList()
{
    lvListView->Clear();
    m_favList->clear();
    if (QFileInfo::exists(m_favFile))
        LoadListFile(m_favFile, *m_favList);
    for (const QString& p : *m_favList)
        AddFavouriteRow(p);
}

QStringList TfrmDLGFavorites::RowPaths() const { return lvListView->Files(); }

void TfrmDLGFavorites::resort() { lvListView->SortOnce(m_sortColumn, m_sortOrder); }

void TfrmDLGFavorites::SaveList()
{
    SaveListFile(m_favFile, RowPaths());
    m_favList->clear();
    // Reads the file back instead of copying the rows, so the caller's list holds what the next
    // load would give.
    LoadListFile(m_favFile, *m_favList);
}

bool TfrmDLGFavorites::IsListed(const QString& path) const { return lvListView->IsListed(path); }

// Accepts a path only if it is an existing file, is not yet listed and is an image; false means
// that nothing changed. The view is sorted after each added row, so row numbers taken before a
// call may no longer fit.
bool TfrmDLGFavorites::AddFavouriteRow(const QString& path)
{
    if (!QFileInfo(path).isFile() || IsListed(path) || !IsImageFile(path))
        return false;
    lvListView->AddFile(path);
    resort();
    return true;
}

void TfrmDLGFavorites::actContentAddExecute()
{
    const QStringList files = m_host.ChooseOpenFiles(QStringLiteral("Add Existing Files"),
        QString(KnownFormatsFilter).replace(QLatin1Char('|'), QStringLiteral(" (")).replace(QLatin1Char(';'), QLatin1Char(' '))
            + QLatin1Char(')'), QString());
    for (const QString& f : files)
        AddFavouriteRow(f);
}

void TfrmDLGFavorites::actContentAddDirExecute()
{
    const QString dir = m_host.ChooseFolder(QStringLiteral("Add from Directory..."), QString());
    if (dir.isEmpty())
        return;
    // Any answer other than yes searches the chosen folder alone.
    const bool recurse = Ask(QStringLiteral("Recursively Search Directory?")).IsYes();
    QStringList files;
    FindFiles(dir, files, ImageExtensionList, recurse);
    for (const QString& f : files)
        AddFavouriteRow(f);
}

void TfrmDLGFavorites::actContentEditExecute()
{
    const int row = lvListView->CurrentRow();
    // A row can stay current after its selection is cleared, as actContentCheckExecute does, so
    // both are tested.
    if (row < 0 || !lvListView->selectionModel()->isRowSelected(row, {}))
        return;
    const QString f = m_host.ChooseOpenFile(QStringLiteral("Add Existing Files"), QString(), lvListView->Model()->PathAt(row));
    // Choosing a file that is already listed, including the row's own, changes nothing. Both tests
    // come before the removal, so the old row is lost only when a new one takes its place.
    if (f.isEmpty() || IsListed(f))
        return;
    // The row is listed again for the new file, so that its properties are the new file's.
    lvListView->RemoveRows({row});
    lvListView->AddFile(f);
    resort();
}

void TfrmDLGFavorites::actContentImportExecute()
{
    const QString f = m_host.ChooseOpenFile(QStringLiteral("Import IVList File..."), QStringLiteral("IVList Files (*.ivList)"),
                                            QString());
    if (f.isEmpty())
        return;
    QStringList list;
    LoadListFile(f, list);
    // The import adds to the present rows and does not replace them; entries already listed or
    // missing on disk are skipped by AddFavouriteRow.
    for (const QString& p : list)
        AddFavouriteRow(p);
}

void TfrmDLGFavorites::ExportTo(const QString& file)
{
    QStringList list;
    // The question is asked only when the file exists. Merging keeps the file's entries first and
    // in their order, then appends the rows it lacks: a file with a, b and rows b, c gives a, b,
    // c. Any other answer writes the rows alone.
    if (QFileInfo::exists(file) && Ask(QStringLiteral("Merge Into Existing File?")).IsYes()) {
        LoadListFile(file, list);
        for (const QString& p : RowPaths())
            if (!list.contains(p))
                list << p;
    } else {
        list = RowPaths();
    }
    const ListFileResult r = SaveListFile(file, list);
    if (!r.Ok())
        ShowWarning(windowTitle(), r.Message);
}

void TfrmDLGFavorites::actContentExportExecute()
{
    // The merge question below asks about an existing file.
    const QString file = m_host.ChooseSaveFile(QStringLiteral("Export to IVList File..."),
                                               QStringLiteral("IVList Files (*.ivList)"), QString(), false,
                                               QStringLiteral("ivList"));
    if (!file.isEmpty())
        ExportTo(file);
}

void TfrmDLGFavorites::actContentDeleteExecute()
{
    // The rows are taken before the question, so the number shown is the number of rows removed.
    const QList<int> selected = lvListView->SelectedRows();
    if (selected.isEmpty())
        return;
    if (Ask(QStringLiteral("This will delete [") + IntToStrThousands(selected.size())
            + QStringLiteral("] items, is it okay to continue?")).IsNo())
        return;
    lvListView->RemoveRows(selected);
}

void TfrmDLGFavorites::actContentClearExecute()
{
    // The question gives the number of all rows, not just the selected ones. Until SaveList runs,
    // Reload brings the saved entries back.
    if (Ask(QStringLiteral("This will clear the favorites list [") + IntToStrThousands(lvListView->Count())
            + QStringLiteral("] items, is it okay to continue?")).IsNo())
        return;
    lvListView->Clear();
}

int TfrmDLGFavorites::actContentCheckExecute()
{
    // Clears the selection first, so that afterwards it holds exactly the missing files; the count
    // then matches it, and Delete can remove them in one step.
    lvListView->clearSelection();
    int n = 0;
    for (int i = 0; i < lvListView->Count(); ++i) {
        if (!QFileInfo::exists(lvListView->Model()->PathAt(i))) {
            lvListView->SetRowSelected(i, true);
            ++n;
        }
    }
    lvListView->setFocus();
    return n;
}

}  // namespace murl
