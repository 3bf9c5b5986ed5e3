/*
 * Puts a comic library in a tab: a table of its entries, a second table for filter results, a grid
 * of covers, a filter tree and a footer. Library owns the entries, and both table models hold only
 * index numbers into it, so a change of order or count needs fillModel, while a change of text
 * needs just refreshModels. Commands are named actions that turn the rows of the shown page into
 * entry keys and pass those to Library. Long scans run on other threads and come back to the GUI
 * thread through queued calls or a future watcher, while Working keeps the actions disabled.
 */
#include "uFrameLibrary.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QAbstractTableModel>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "foundation/uWorkPools.h"
#include "foundation/uDLGInputINT.h"
#include "foundation/uDLGInputTXT.h"
#include "foundation/uDLGInputTXTMRU.h"
#include "browse/uFrameThumbNail.h"
#include "foundation/uAtomicWrite.h"
#include "foundation/uBigIni.h"
#include "foundation/uDLGTagEdit.h"
#include "foundation/uFileOperations.h"
#include "foundation/uFileUtils.h"
#include "foundation/uListFiles.h"
#include "foundation/uListManager.h"
#include "foundation/uMacros.h"
#include "foundation/uSettings.h"
#include "foundation/uTextUtils.h"
#include "shell/uOpenCommands.h"
#include "shell/uOptions.h"
#include "shell/uPageKinds.h"
#include "shell/uServices.h"
#include "uDLGComicProperties.h"
#include "uDLGLibProperties.h"
#include "uDLGReadingList.h"
#include "uFrameComicViewer.h"
#include "uReadingList.h"

namespace {
// Appended to the tab caption at each place here that sets it, so the caption built by
// updateStatus and the one set after a load or a save end alike.
const QString kPad = QStringLiteral("          ");
const QString kLibraryFilter = QStringLiteral("Vistrel Library File|*.tlib");
const QString kComicFilter = QStringLiteral("Known Comic Book Files|*.cbz;*.cbr;*.cb7;*.cpub;*.zip");
// Used for two different things: the list models return an entry's key under it, and the top level
// items of the filter tree keep their group code there. Values below a group carry no data under
// this role.
constexpr int KeyRole = Qt::UserRole + 1;

// The order of this list is the order of the group nodes in the filter tree. The table is built on
// the first call and then kept, so the reference returned stays valid.
const QList<QPair<LibraryGroup, QString>>& groupCaptions()
{
    static const QList<QPair<LibraryGroup, QString>> g = {
        {LibraryGroup::Publishers, QStringLiteral("Publishers")}, {LibraryGroup::Series, QStringLiteral("Series")},
        {LibraryGroup::Authors, QStringLiteral("Authors")},       {LibraryGroup::Tags, QStringLiteral("Tags")},
        {LibraryGroup::Ratings, QStringLiteral("Ratings")},       {LibraryGroup::Universes, QStringLiteral("Universes")},
        {LibraryGroup::Characters, QStringLiteral("Characters")}};
    return g;
}
} // namespace

// The rows a list shows: the library's entries (all of them for the library list, the keys a
// filter picked for the filter results), read from the document when painted; the list keeps
// no copy of them, so an edit shows in both lists at once.
class TLibraryModel : public QAbstractTableModel {
public:
    // The library is held by reference and read again on each paint. m_rows turns a view row into
    // an index of Entries(); when entries are removed or reordered those indexes point at the
    // wrong entry until one of the Reset methods has run.
    TLibraryModel(const TComicLibrary& lib, QObject* parent) : QAbstractTableModel(parent), m_lib(lib) {}
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : LibraryColumnCount; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        // Only the view row is checked here. The index found in m_rows is used as it stands, so
        // m_rows has to be rebuilt before the next paint whenever Entries() gets shorter.
        if (!i.isValid() || i.row() >= m_rows.size())
            return {};
        const TLibraryEntry& e = m_lib.Entries()[m_rows[i.row()]];
        if (role == Qt::DisplayRole)
            return LibraryFieldText(e, i.column());
        if (role == KeyRole)
            return e.Key;
        if (role == Qt::TextAlignmentRole) {
            const auto c = LibraryColumn(i.column());
            if (c == LibraryColumn::Volume || c == LibraryColumn::ReadingOrder || c == LibraryColumn::Pages
                || c == LibraryColumn::Status || c == LibraryColumn::Rating)
                return int(Qt::AlignCenter);
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return LibraryColumnCaption(section);
        return {};
    }
    // Shows every entry in library order.
    void ResetAll()
    {
        // A model reset makes the attached view drop its selection and current row. Callers that
        // want to keep the picked rows collect their keys first and select them again afterwards,
        // as the header click does.
        beginResetModel();
        m_rows.clear();
        m_rows.reserve(m_lib.Entries().size());
        for (int i = 0; i < m_lib.Entries().size(); ++i)
            m_rows << i;
        endResetModel();
    }
    // Shows the entries of the keys, in the keys' order; keys no longer in the library are left out.
    void ResetKeys(const QStringList& keys)
    {
        beginResetModel();
        m_rows.clear();
        // The map from key to index is built once, so the cost grows with entries plus keys and
        // not with their product. With a library of A, B, C and the keys B, X, A the rows become
        // 1, 0: the order of the keys is kept and X is skipped.
        QHash<QString, int> at;
        at.reserve(m_lib.Entries().size());
        for (int i = 0; i < m_lib.Entries().size(); ++i)
            at.insert(m_lib.Entries()[i].Key, i);
        for (const QString& k : keys)
            if (const auto it = at.constFind(k); it != at.constEnd())
                m_rows << *it;
        endResetModel();
    }
    // The library list after entries were appended to the library: the new rows, without a reset.
    void AppendEntries(int first, int count)
    {
        // The count must be positive because the last row given to beginInsertRows is inclusive:
        // 10 rows shown and 3 new ones announce rows 10 to 12. Unlike a reset, this leaves the
        // selection and the scroll position of the view alone.
        if (count <= 0)
            return;
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size()) + count - 1);
        for (int i = first; i < first + count; ++i)
            m_rows << i;
        endInsertRows();
    }
    // Repaints the rows and keeps the selection. It fits only when field values changed; after a
    // move, a removal or a sort the indexes in m_rows must be rebuilt instead. An empty list has
    // no valid corner index to report, hence the test.
    void Refresh()
    {
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, LibraryColumnCount - 1));
    }
    // Gives -1 for a row outside the list, which includes the row -1 of an invalid current index.
    // Callers can therefore pass currentIndex().row() straight in and test the result for being
    // negative.
    int EntryIndex(int row) const { return row >= 0 && row < m_rows.size() ? m_rows[row] : -1; }

private:
    const TComicLibrary& m_lib;
    // Entry index for each view row, in display order. In the library list view row and entry
    // index are the same number; in the filter results they usually differ.
    QList<int> m_rows;
};

TframeLibrary::TframeLibrary(IVistrelServices& services, QWidget* parent)
    : TframePage(PageKind::ComicLibrary, parent), m_services(services)
{
    setObjectName(QStringLiteral("frameLibrary"));
    // Some questions go through these callable members, namely the note search, the rating search
    // and the category editor. The other prompts in this file call their dialog functions
    // directly, so replacing a member does not affect them.
    AskText = [](const QString& caption, const QString& prompt, const QString& def) { return TryInputText(caption, prompt, def); };
    AskNumber = [](const QString& prompt, int minimum, int maximum, int position) {
        return TryGetIntegerValue(QStringLiteral("Vistrel"), prompt, minimum, maximum, position);
    };
    ManageList = [this](const QString& caption, QStringList* list, const QString& filter) {
        return ManageListFile(m_services, caption, list, filter);
    };
    buildUi();
    // Status is polled four times a second. Selection changes, the modified mark and the progress
    // text written during a scan thus reach the footer without each command having to call
    // updateStatus.
    auto* tmr = new QTimer(this);
    tmr->setInterval(250);
    connect(tmr, &QTimer::timeout, this, &TframeLibrary::updateStatus);
    tmr->start();
    SetHandler(QStringLiteral("actFileSaveExecute"), [this] { Action("actFileSave")->trigger(); });
    SetHandler(QStringLiteral("actFileSaveAsExecute"), [this] { Action("actFileSaveAs")->trigger(); });
    SetHandler(QStringLiteral("actSelectAllExecute"), [this] { ActiveList()->selectAll(); });
    SetHandler(QStringLiteral("actSelectNoneExecute"), [this] { ActiveList()->clearSelection(); });
    SetHandler(QStringLiteral("actSelectInvertExecute"), [this] { Action("actSelectInvert")->trigger(); });
    SetHandler(QStringLiteral("actFileSendToReadingListExecute"), [this] { Action("actFileSendToReadingList")->trigger(); });
    addAction("actEditCopyFiles", "Copy &Files to Clipboard", "", [this] {
        // Each path is followed by a null character, so two files give the first path, a null, the
        // second path, a null. With nothing selected the clipboard is left as it was.
        QString names;
        for (const QString& f : GetSelectedFiles())
            names += f + QChar(0);
        if (!names.isEmpty())
            m_services.CopyFilesToClipboard(names);
    });
    addAction("actEditCopyFilenames", "Copy File&name(s) to Clipboard", "", [this] {
        QApplication::clipboard()->setText(GetSelectedFiles().join(QLatin1Char('\n')));
    });
    addAction("actEditCopyPath", "Copy as &Path to Clipboard", "", [this] {
        // One folder line is written per selected file, without removing repeats: two comics from
        // the same folder give that folder twice.
        QStringList folders;
        for (const QString& f : GetSelectedFiles())
            folders << QFileInfo(f).absolutePath();
        QApplication::clipboard()->setText(folders.join(QLatin1Char('\n')));
    });
    SetHandler(QStringLiteral("actEditCopyFilesExecute"), [this] { Action("actEditCopyFiles")->trigger(); });
    SetHandler(QStringLiteral("actEditCopyFilenamesExecute"), [this] { Action("actEditCopyFilenames")->trigger(); });
    SetHandler(QStringLiteral("actEditCopyPathExecute"), [this] { Action("actEditCopyPath")->trigger(); });
    // Has to come after buildUi and the copy actions above, because the menu looks its actions up
    // by name. Dropping the shortcuts comes last for the same kind of reason: it is given the
    // actions registered up to that point.
    buildContextMenu();
    // A key bound both here and by the main window would be ambiguous and run neither: the
    // window keeps it, as in the other tabs.
    DropShortcutsTheMainWindowBinds(m_services, m_actions.values());
}

// The flags only ask the workers to end, and nothing here waits for them. Each worker holds its
// own shared pointer to its flag, so the flag outlives the frame, and queued results test a
// QPointer to the frame before they touch it.
TframeLibrary::~TframeLibrary()
{
    if (m_stop)
        m_stop->store(true);
    if (m_coverStop)
        m_coverStop->store(true);
}

// Registers the action under its name, which is how the menus, the toolbar and the handlers find
// it again; a second action of the same name would replace the first in the map. This method hides
// QWidget::addAction, so the base method is called by its full name. A shortcut works only for
// actions added to the widget, and only while the focus is inside this tab.
QAction* TframeLibrary::addAction(const QString& name, const QString& caption, const QString& shortcut,
                                  std::function<void()> fn)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (!shortcut.isEmpty()) {
        a->setShortcut(QKeySequence::fromString(shortcut));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        QWidget::addAction(a);
    }
    connect(a, &QAction::triggered, this, [fn] { fn(); });
    m_actions.insert(name, a);
    return a;
}

void TframeLibrary::buildUi()
{
    // Several actions below keep a reference to these options and use it whenever they are
    // triggered, so the options object has to live as long as the frame does.
    recOptions& o = m_services.ProgramOptions();
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* tb = new QToolBar(this);
    tb->setObjectName(QStringLiteral("tbLibrary"));
    tb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tb->setPalette(QApplication::palette());
    tb->setAutoFillBackground(true);
    lay->addWidget(tb);

    addAction("actFileOpen", "&Open", "", [this, &o] {
        const QString path = m_services.ChooseOpenFile(QStringLiteral("Load Library File..."), kLibraryFilter,
                                                       AddTrailingBackslash(o.Dirs.LastDocumentDir));
        if (path.isEmpty())
            return;
        o.Dirs.LastDocumentDir = AddTrailingBackslash(QFileInfo(path).absolutePath());
        LoadFromFile(path);
    });
    addAction("actFileSave", "&Save", "", [this] {
        if (!Library.FileName().isEmpty())
            SaveToFile(Library.FileName());
        else
            Action("actFileSaveAs")->trigger();
    });
    addAction("actFileSaveAs", "Save &As...", "", [this, &o] {
        const QString path = m_services.ChooseSaveFile(QStringLiteral("Save Library As..."),
                                                       QStringLiteral("Vistrel Library File|*.tLib"),
                                                       AddTrailingBackslash(o.Dirs.LastDocumentDir), true);
        if (path.isEmpty())
            return;
        o.Dirs.LastDocumentDir = AddTrailingBackslash(QFileInfo(path).absolutePath());
        // Taken before SaveToFile runs. Saving over the library's own file needs no copy, and a
        // failed copy ends the command here, before the library is written under the new path.
        const QString old = Library.FileName();
        // The whole old file comes along (entries, properties, long texts), then the header
        // and the order are written over it.
        if (!old.isEmpty() && old != path && QFileInfo(old).isFile()) {
            const WriteResult r = WriteFileAtomic(path, [&] {
                QFile f(old);
                f.open(QIODevice::ReadOnly);
                return f.readAll();
            }());
            if (!r) {
                m_services.Warn(r.message);
                return;
            }
        }
        SaveToFile(path);
    });
    addAction("actFileProperties", "File Pr&operties", "Ctrl+F8", [this] {
        ShowLibraryProperties(m_services, Library.FileName(), Library.Entries().size());
    });
    addAction("actLibraryAdd", "&Add", "", [this] {
        const QString f = m_services.ChooseOpenFile(QStringLiteral("Add Comic to Library..."), kComicFilter, LastImportDir);
        if (f.isEmpty())
            return;
        LastImportDir = AddTrailingBackslash(QFileInfo(f).absolutePath());
        AddFiles({f});
    });
    addAction("actLibraryAddMulti", "Add &Multiple Files", "", [this] {
        const QStringList fs = m_services.ChooseOpenFiles(QStringLiteral("Add Comic to Library..."), kComicFilter, LastImportDir);
        if (fs.isEmpty())
            return;
        LastImportDir = AddTrailingBackslash(QFileInfo(fs.first()).absolutePath());
        AddFiles(fs);
    });
    addAction("actLibraryAddDir", "Add &Directory", "", [this] {
        const QString dir = m_services.ChooseFolder(QStringLiteral("Add File(s) from Directory..."), LastImportDir);
        if (dir.isEmpty())
            return;
        // Throughout this code 6 is the answer that lets the action go ahead; any other answer
        // from Ask counts as a refusal. Here a refusal still adds the folder, only without its
        // subfolders.
        const bool recurse = m_services.Ask(QStringLiteral("Recursively search the directory path?")) == 6;
        LastImportDir = AddTrailingBackslash(dir);
        QStringList files;
        FindFiles(dir, files, QStringLiteral(" .cbz .cbr .cb7 .cpub .zip "), recurse);
        // Sorting gives the new entries a path order that does not depend on the order in which
        // the folder was read, since AddFiles appends them as they come.
        files.sort();
        AddFiles(files);
    });
    addAction("actLibraryCheck", "Check for &Missing and Delete", "", [this] { CheckMissing(); });
    // Fetching entry data from the net is not built: the command says so and does nothing else.
    addAction("actLibraryScrape", "Scrape Net for Data", "", [this] {
        ShowPage(0);
        m_services.Inform(QStringLiteral("WIP"));
    });
    addAction("actLibraryCheckMD5", "Check MD&5", "", [this] { CheckMD5(); });
    addAction("actLibraryDelete", "&Delete", "Ctrl+Del", [this] {
        // SelectedKeys reads the page that is shown, so the library list has to be brought up
        // first. Deleting from the filter results works because picking a row there also picks its
        // twin in the library list.
        ShowPage(0);
        const QStringList keys = SelectedKeys();
        if (keys.isEmpty())
            return;
        if (m_services.Ask(QStringLiteral("Okay to remove [") + IntToStrThousands(keys.size())
                           + QStringLiteral("] entries from the library?")) == 6)
            RemoveSelectedEntries();
    });
    addAction("actLibraryIProp", "Item &Properties", "", [this] {
        // The command works on the current row, not on the whole selection. entryRow gives -1 when
        // there is no current row.
        const int row = entryRow(ActiveList()->currentIndex().row());
        if (row < 0)
            return;
        // A copy and not a reference, because ReloadEntry changes the stored entry while its key
        // is still in use here.
        const TLibraryEntry e = Library.Entries()[row];
        if (ShowComicProperties(m_services, Library.FileName(), e.Key, e.Filename, e.Pages, false)) {
            // The entry's fields as the dialog wrote them; an unsaved row order stays.
            Library.ReloadEntry(e.Key);
            refreshModels();
            BuildFilterTree();
            IsModified = true;
        }
    });
    addAction("actSortMoveUp", "Move &Up", "Ctrl+Alt+Up", [this] {
        ShowPage(0);
        // In the library list the view row equals the entry index, since the model is filled in
        // library order, so r serves for both. With r = 3 the entry moves to index 2, the model is
        // rebuilt, which loses the selection, and row 2 is selected again.
        const int r = lvLibrary->currentIndex().row();
        if (r > 0) {
            Library.Move(r, r - 1);
            fillModel();
            lvLibrary->selectRow(r - 1);
        }
        IsModified = true;
    });
    addAction("actSortMoveDown", "Move &Down", "Ctrl+Alt+Down", [this] {
        ShowPage(0);
        const int r = lvLibrary->currentIndex().row();
        if (r >= 0 && r < Library.Entries().size() - 1) {
            Library.Move(r, r + 1);
            fillModel();
            lvLibrary->selectRow(r + 1);
        }
        IsModified = true;
    });
    // Sets the flag that the running scan or hash check shares. The action is enabled only while a
    // command runs, because setWorking treats it in the opposite way to all the others.
    addAction("actLibraryStop", "&Stop Action", "Ctrl+Esc", [this] {
        if (m_stop)
            m_stop->store(true);
    });
    auto* filterView = addAction("actSettingsFilter", "&Toggle Filter View", "", [this, &o] {
        o.Library_ViewFilter = Action("actSettingsFilter")->isChecked();
        tvFilter->setVisible(o.Library_ViewFilter);
        applyFilterWidth();
    });
    filterView->setCheckable(true);
    addAction("actFileSendToReadingList", "Send File(s) to &Reading List", "", [this] {
        const QString path = m_services.ChooseSaveFile(QStringLiteral("Save File(s) to Reading List..."),
                                                       QStringLiteral("Vistrel Reading List|*.tkLst"),
                                                       AddTrailingBackslash(m_services.ProgramOptions().Dirs.LastDocumentDir), true);
        if (path.isEmpty())
            return;
        SendToReadingList(path);
        if (m_services.Ask(QStringLiteral("Open the reading list in the editor?")) == 6)
            ShowReadingListEditor(m_services, QString(), path);
    });
    addAction("actFileOpCopy", "&Copy File(s) To...", "", [this] {
        CopySelectedTo(m_services.ChooseFolder(QStringLiteral("Copy File(s) To..."), LastImportDir));
    });
    addAction("actFileOpMove", "&Move File(s) To...", "", [this] {
        MoveSelectedTo(m_services.ChooseFolder(QStringLiteral("Move File(s) To..."), LastImportDir));
    });
    addAction("actFileOpDelete", "&Delete File(s)", "", [this] { TrashSelected(); });
    addAction("actFileOpRename", "&Rename File(s)", "", [this] {
        const std::optional<QString> mask = TryInputText(QStringLiteral("Vistrel"), QStringLiteral("Enter Masked Filename:"),
                                                         QStringLiteral("{path}{filename}{ext}"));
        if (mask)
            RenameSelected(*mask);
    });
    addAction("actBatchTitle", "&Title (With Mask)", "Ctrl+Alt+T", [this] {
        const int row = entryRow(ActiveList()->currentIndex().row());
        if (row < 0)
            return;
        const std::optional<QString> mask = TryInputText(QStringLiteral("Vistrel"), QStringLiteral("Set Selected Title To (Masked) :"),
                                                         Library.Entries()[row].Title);
        if (mask)
            SetMaskedTitles(*mask);
    });
    // The prompt is captured as a bare pointer and read when the action fires, so it must be a
    // string literal or something else that lives as long. The default text is the current row's
    // value in the searched column. A cancelled prompt becomes an empty term, which leaves nothing
    // selected.
    const auto selectBy = [this](const char* name, const char* caption, LibraryColumn column, const char* prompt) {
        addAction(name, caption, "", [this, column, prompt] {
            const int row = entryRow(ActiveList()->currentIndex().row());
            const QString def = row >= 0 ? LibraryFieldText(Library.Entries()[row], int(column)) : QString();
            const std::optional<QString> term = TryInputText(QStringLiteral("Vistrel"), QString::fromLatin1(prompt), def);
            SelectBy(column, term.value_or(QString()));
        });
    };
    selectBy("actSelectByFilename", "Select - &By Filename", LibraryColumn::Filename, "Enter Filename Part to Search:");
    selectBy("actSelectByTitle", "By Title", LibraryColumn::Title, "Enter Title Part to Search:");
    selectBy("actSelectByAuthor", "By &Author", LibraryColumn::Author, "Enter Filename Part to Search:");
    selectBy("actSelectBySeries", "By S&eries", LibraryColumn::Series, "Enter Series Part to Search:");
    selectBy("actSelectByPublisher", "By &Publisher", LibraryColumn::Publisher, "Enter Publisher Part to Search:");
    selectBy("actSelectBySummary", "By S&ummary", LibraryColumn::Summary, "Enter Filename Part to Search:");
    addAction("actSelectByNote", "By Not&e", "", [this] {
        ActiveList()->clearSelection();
        if (m_services.Ask(QStringLiteral("This selection process works directly with the file and can be slow.\nContinue?")) != 6)
            return;
        // Clearing the selection does not move the current row, so the row that supplies the
        // default text is still known here.
        const int row = entryRow(ActiveList()->currentIndex().row());
        const std::optional<QString> term = AskText(QStringLiteral("Vistrel"), QStringLiteral("Enter Note Part to Search:"),
                                                    row >= 0 ? Library.Entries()[row].Summary : QString());
        SelectByNote(term.value_or(QString()));
    });
    addAction("actSelectByRating", "By &Rating", "", [this] {
        ActiveList()->clearSelection();
        const int row = entryRow(ActiveList()->currentIndex().row());
        const std::optional<int> v = AskNumber(QStringLiteral("Enter Rating to Match: "), 0, 100,
                                               row >= 0 ? Library.Entries()[row].Rating : 0);
        // A cancelled question becomes -1, which lies outside the range offered, and
        // SelectByRating takes it to mean that nothing is to be picked.
        SelectByRating(v.value_or(-1));
    });
    addAction("actSelectByStatusInverted", "By Status - In&verted", "", [this] {
        QStringList keys;
        for (int r = 0; r < activeModel()->rowCount(); ++r) {
            const TLibraryEntry& e = Library.Entries()[entryRow(r)];
            // Letter case is ignored. An entry with an empty status is not unread by this test, so
            // it is picked here and not by actSelectByStatus; between them the two commands cover
            // every row shown.
            if (e.Status.toLower() != QLatin1String("unread"))
                keys << e.Key;
        }
        SelectKeys(keys);
    });
    addAction("actLibraryClear", "C&lear Library", "", [this] {
        if (m_services.Ask(QStringLiteral("This will clear [") + IntToStrThousands(Library.Entries().size())
                           + QStringLiteral("] items, are you sure?")) == 6)
            ClearLibrary();
    });
    addAction("actFileNew", "&New Library", "", [this] { NewLibrary(); });
    // The two view actions are checkable but form no exclusive group. ShowIconView sets both check
    // marks itself, which also restores the mark when the view already shown is clicked again.
    auto* table = addAction("actViewTable", "&Table View", "", [this] { ShowIconView(false); });
    table->setCheckable(true);
    table->setChecked(true);
    auto* icons = addAction("actViewIcon", "&Icon View", "", [this] { ShowIconView(true); });
    icons->setCheckable(true);
    addAction("actSelectInvert", "Select - &Invert", "", [this] {
        // Toggle together with Rows flips each whole row, so the result still consists of complete
        // rows, as selectedRows expects.
        QItemSelectionModel* sel = ActiveList()->selectionModel();
        for (int r = 0; r < activeModel()->rowCount(); ++r)
            sel->select(activeModel()->index(r, 0), QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    });
    addAction("actSelectByStatus", "By Stat&us", "", [this] {
        QStringList keys;
        for (int r = 0; r < activeModel()->rowCount(); ++r) {
            const TLibraryEntry& e = Library.Entries()[entryRow(r)];
            if (e.Status.toLower() == QLatin1String("unread"))
                keys << e.Key;
        }
        SelectKeys(keys);
    });

    // One menu object serves both the Edit button and the context menu; m_batchMenu keeps it for
    // buildContextMenu. Most of its entries are not registered in m_actions, so setWorking does
    // not disable them one by one.
    QMenu* batch = new QMenu(QStringLiteral("&Batch Set..."), this);
    m_batchMenu = batch;
    batch->addAction(Action("actBatchTitle"));
    batch->addAction(QStringLiteral("&Author"), this, [this] { batchAsk(LibraryColumn::Author, QStringLiteral("Set Selected Author To : "), QStringLiteral("Author_MRU")); });
    batch->addAction(QStringLiteral("&Publisher"), this, [this] { batchAsk(LibraryColumn::Publisher, QStringLiteral("Set Selected Publisher To : "), QStringLiteral("Publisher_MRU")); });
    batch->addAction(QStringLiteral("&Series"), this, [this] { batchAsk(LibraryColumn::Series, QStringLiteral("Set Selected Series To : "), QStringLiteral("Series_MRU")); });
    batch->addAction(QStringLiteral("&Universe"), this, [this] { batchAsk(LibraryColumn::Universe, QStringLiteral("Set Selected Universe To : "), QStringLiteral("Universe_MRU")); });
    batch->addAction(QStringLiteral("Main C&haracter"), this, [this] { batchAsk(LibraryColumn::MainCharacter, QStringLiteral("Set Selected Main Character To : "), QStringLiteral("Character_MRU")); });
    batch->addAction(QStringLiteral("&Tags"), this, [this] {
        const int row = entryRow(ActiveList()->currentIndex().row());
        if (row < 0)
            return;
        // The tags of the current row are the starting text, but the result goes to all selected
        // rows. An empty result is taken as no change.
        const QString tags = EditTags(Library.Entries()[row].Tags);
        if (!tags.isEmpty())
            BatchSet(LibraryColumn::Tags, tags);
    });
    // The number entered is only the start; BatchSet gives each further row the next number, in
    // the order the rows are shown.
    batch->addAction(QStringLiteral("&Volume Number (Consecutive)"), this, [this] {
        const std::optional<int> n = InputNumber(QStringLiteral("Vistrel"), QStringLiteral("Enter Starting Number:"), QStringLiteral("1"));
        if (n)
            BatchSet(LibraryColumn::Volume, QString::number(*n));
    });
    batch->addAction(QStringLiteral("&Reading Order (Consecutive)"), this, [this] {
        const std::optional<int> n = InputNumber(QStringLiteral("Vistrel"), QStringLiteral("Enter Starting Reading Number:"), QStringLiteral("1"));
        if (n)
            BatchSet(LibraryColumn::ReadingOrder, QString::number(*n));
    });
    batch->addAction(QStringLiteral("&Rating"), this, [this] {
        const int v = GetIntegerValue(QStringLiteral("Vistrel"), QStringLiteral("Set Selected Rating To:"), 0, 10, 0);
        if (v >= 0)
            BatchSet(LibraryColumn::Rating, QString::number(v));
    });

    const auto drop = [tb](const QString& text, const QList<QAction*>& actions, QMenu* sub = nullptr) {
        auto* menu = new QMenu(tb);
        menu->addActions(actions);
        if (sub)
            menu->addMenu(sub);
        auto* b = new QToolButton(tb);
        b->setText(text);
        b->setMenu(menu);
        b->setPopupMode(QToolButton::InstantPopup);
        tb->addWidget(b);
    };
    drop(QStringLiteral("File"), {Action("actFileNew"), Action("actFileOpen"), Action("actFileSave"), Action("actFileSaveAs"),
                                  Action("actFileSendToReadingList"), Action("actFileProperties")});
    drop(QStringLiteral("Add"), {Action("actLibraryAdd"), Action("actLibraryAddMulti"), Action("actLibraryAddDir")});
    drop(QStringLiteral("Edit"), {Action("actLibraryIProp")}, batch);
    drop(QStringLiteral("Select"), {Action("actSelectInvert"), Action("actSelectByFilename"), Action("actSelectByTitle"),
                                    Action("actSelectByAuthor"), Action("actSelectBySeries"), Action("actSelectByPublisher"),
                                    Action("actSelectBySummary"), Action("actSelectByNote"), Action("actSelectByStatus"),
                                    Action("actSelectByStatusInverted"), Action("actSelectByRating")});
    drop(QStringLiteral("File Operations"), {Action("actFileOpCopy"), Action("actFileOpMove"), Action("actFileOpDelete"),
                                             Action("actFileOpRename")});
    {
        auto* cat = new QMenu(tb);
        QMenu* add = cat->addMenu(QStringLiteral("&Add file(s) to Category"));
        QMenu* del = cat->addMenu(QStringLiteral("&Delete file(s) from Category"));
        QMenu* manage = cat->addMenu(QStringLiteral("Manage &Category"));
        // The three submenus are filled when the menu is about to open, so category names added
        // since the last time appear without the frame being rebuilt.
        connect(cat, &QMenu::aboutToShow, this, [this, add, del, manage] { fillCategoryMenus(add, del, manage); });
        auto* b = new QToolButton(tb);
        b->setText(QStringLiteral("Category"));
        b->setMenu(cat);
        b->setPopupMode(QToolButton::InstantPopup);
        tb->addWidget(b);
    }
    tb->addActions({Action("actFileSave"), Action("actLibraryDelete"), Action("actLibraryCheck"),
                    Action("actLibraryCheckMD5"), Action("actLibraryClear"), Action("actLibraryIProp"),
                    Action("actLibraryScrape"), Action("actSortMoveUp"),
                    Action("actSortMoveDown"), Action("actLibraryStop"), Action("actSettingsFilter"),
                    Action("actViewTable"), Action("actViewIcon")});

    auto* split = new QSplitter(this);
    split->setObjectName(QStringLiteral("splFilter"));
    m_split = split;
    tvFilter = new QTreeWidget(split);
    tvFilter->setObjectName(QStringLiteral("tvFilter"));
    tvFilter->setHeaderHidden(true);
    // treeDoubleClick opens the group itself. The built-in expansion would act on the same double
    // click and could close the node again.
    tvFilter->setExpandsOnDoubleClick(false);
    tvFilter->setStyleSheet(QStringLiteral("QTreeWidget { background: #1E1E1E; color: white; }"));
    tvFilter->setFont(QFont(QStringLiteral("Calibri"), 10));
    tvFilter->setToolTip(QStringLiteral("Click to show contents\r\nDouble click to filter to selection"));
    connect(tvFilter, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it) { treeClick(it); });
    connect(tvFilter, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* it) { treeDoubleClick(it); });
    m_views = new QStackedWidget(split);
    m_model = new TLibraryModel(Library, this);
    m_filterModel = new TLibraryModel(Library, this);
    const auto makeList = [this](const QString& name, TLibraryModel* model) {
        auto* v = new QTableView(m_views);
        v->setObjectName(name);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setAlternatingRowColors(true);
        v->verticalHeader()->hide();
        v->setStyleSheet(QStringLiteral("QTableView { background: #1E1E1E; alternate-background-color: #808080; color: white; }"));
        v->setModel(model);
        // Both columns stay in the model and are only hidden. Other code gets the key through
        // KeyRole, so it does not depend on what the view shows. viewState records a hidden column
        // with width 1, and LoadFromFile skips these two when it restores widths.
        v->setColumnHidden(int(LibraryColumn::GUID), true);
        v->setColumnHidden(int(LibraryColumn::Filename), true);
        for (int c = 0; c < LibraryColumnCount; ++c)
            v->setColumnWidth(c, LibraryColumnWidth(c));
        connect(v, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { OpenEntry(i.row()); });
        m_views->addWidget(v);
        return v;
    };
    lvLibrary = makeList(QStringLiteral("lvLibrary"), m_model);
    lvFilter = makeList(QStringLiteral("lvFilter"), m_filterModel);
    // A header click sorts by that column's text (a second click the other way; the header
    // has turned its indicator before it reports the click). The picked rows stay picked.
    for (QTableView* list : {lvLibrary, lvFilter}) {
        list->horizontalHeader()->setSortIndicatorShown(true);
        // Section -1 shows no sort mark at first, as the list starts in the library's own order,
        // not in the order of a column.
        list->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    }
    connect(lvLibrary->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
        // The keys are collected first because the sort renumbers the rows and fillModel resets
        // the selection. The new order belongs to the library, so the library counts as modified,
        // unlike a sort of the filter results.
        const QStringList picked = selectedKeysOf(lvLibrary);
        Library.SortBy(c, lvLibrary->horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder);
        fillModel();
        SelectKeys(picked);
        IsModified = true;
    });
    // The filter results sort among themselves; the library's order is not touched.
    connect(lvFilter->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
        const QStringList picked = selectedKeysOf(lvFilter);
        const bool ascending = lvFilter->horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder;
        // Values are compared as text, ignoring case, so in ascending order volume 10 comes before
        // volume 2.
        QCollator coll;
        coll.setCaseSensitivity(Qt::CaseInsensitive);
        // Each row's text is fetched once, before sorting, and not again in every comparison. The
        // stable sort leaves rows with equal text in their earlier order in both directions, so
        // sorting by title and then by series keeps the titles ordered within each series.
        QList<QPair<QString, QString>> rows;
        for (int r = 0; r < m_filterModel->rowCount(); ++r) {
            const TLibraryEntry& e = Library.Entries()[m_filterModel->EntryIndex(r)];
            rows.append({LibraryFieldText(e, c), e.Key});
        }
        std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
            const int k = coll.compare(a.first, b.first);
            return ascending ? k < 0 : k > 0;
        });
        // The sorted order is written back to m_filterKeys, because fillModel rebuilds the results
        // from that list and would otherwise bring the old order back.
        m_filterKeys.clear();
        for (const auto& r : rows)
            m_filterKeys << r.second;
        m_filterModel->ResetKeys(m_filterKeys);
        SelectKeys(picked);
    });
    // A row picked in the filter results picks the same entry in the library list, so the
    // commands that act on the library list's selection see it too.
    connect(lvFilter->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection&) {
                // Only the rows newly added to the selection arrive here. Select adds to what the
                // library list already has, so twins picked earlier stay picked.
                QSet<QString> keys;
                for (const QItemSelectionRange& range : selected)
                    for (int r = range.top(); r <= range.bottom(); ++r)
                        keys.insert(m_filterModel->index(r, 0).data(KeyRole).toString());
                if (keys.isEmpty())
                    return;
                // Each range runs from the first to the last column, because selectedRows reports
                // only rows that are selected in full. The twins are collected and then selected
                // in one call, which gives one change signal.
                QItemSelection twins;
                for (int r = 0; r < m_model->rowCount(); ++r)
                    if (keys.contains(m_model->index(r, 0).data(KeyRole).toString()))
                        twins.select(m_model->index(r, 0), m_model->index(r, LibraryColumnCount - 1));
                lvLibrary->selectionModel()->select(twins, QItemSelectionModel::Select);
            });
    m_icons = new ThumbnailGrid(m_views);
    m_icons->setObjectName(QStringLiteral("lvIcons"));
    m_icons->SetServices(&m_services);
    m_icons->SetOptions(ThumbOptionsFrom(o));
    m_iconModel = new QStandardItemModel(this);
    m_icons->setModel(m_iconModel);
    // fillIcons adds the tiles in the order of the active model, so the tile's row number can be
    // used as the view row.
    connect(m_icons, &ThumbnailGrid::tileActivated, this, [this](const QString&, int row) { OpenEntry(row); });
    m_views->addWidget(m_icons);
    m_views->setCurrentWidget(lvLibrary);
    // Covers arrive one after another. Each visible one starts this timer anew, so the grid is
    // drawn again once, 150 ms after the last of a burst. Setting the page start to its present
    // value reloads the same page.
    m_iconRefresh = new QTimer(this);
    m_iconRefresh->setSingleShot(true);
    m_iconRefresh->setInterval(150);
    connect(m_iconRefresh, &QTimer::timeout, this, [this] { m_icons->SetPageStart(m_icons->PageStart()); });
    split->addWidget(tvFilter);
    split->addWidget(m_views);
    split->setStretchFactor(1, 1);
    tvFilter->setMinimumWidth(200);
    lay->addWidget(split, 1);
    tvFilter->setVisible(o.Library_ViewFilter);
    applyFilterWidth();
    connect(split, &QSplitter::splitterMoved, this, [this] {
        // The width is remembered only while the tree is visible and has some width, so hiding the
        // panel does not overwrite the width it should return to.
        if (const int w = m_split->sizes().value(0); w > 0 && tvFilter->isVisible())
            m_filterWidth = w;
    });
    // setChecked does not emit triggered, so the handler that writes the option and shows or hides
    // the tree is not run by this line.
    filterView->setChecked(o.Library_ViewFilter);
    Action("actLibraryStop")->setEnabled(false);

    auto* status = new QWidget(this);
    auto* sl = new QHBoxLayout(status);
    sl->setContentsMargins(4, 2, 4, 2);
    // A label has no click signal of its own, so each footer label is watched by the frame's
    // eventFilter, which turns a mouse release on it into a panel number.
    const auto panel = [this, status, sl](const QString& name, const QString& text, int stretch) {
        auto* l = new QLabel(text, status);
        l->setObjectName(name);
        l->installEventFilter(this);
        sl->addWidget(l, stretch);
        return l;
    };
    m_count = panel(QStringLiteral("pnlCount"), QString(), 0);
    m_selected = panel(QStringLiteral("pnlSelected"), QString(), 0);
    m_file = panel(QStringLiteral("pnlFile"), QString(), 1);
    m_status = panel(QStringLiteral("pnlStatus"), QStringLiteral("Status: Idle"), 0);
    lay->addWidget(status);
}

// ---- Load and save ------------------------------------------------------------------------

bool TframeLibrary::LoadFromFile(const QString& path)
{
    // Returns to the library list before the entries change. A failed load stops after the
    // warning, so the page path, the caption and the recent files list are left as they were.
    ShowPage(0);
    setWorking(true, QStringLiteral("Loading File List (Please Wait)..."));
    const bool ok = Library.Load(path);
    setWorking(false);
    if (!ok) {
        m_services.Warn(Library.LastError());
        return false;
    }
    m_services.AddToMRU(QStringLiteral("MRU"), path, 25);
    const TLibraryViewState& v = Library.View();
    LastImportDir = AddTrailingBackslash(v.LastImportDir.isEmpty() ? m_services.ProgramOptions().Dirs.LastImportDir
                                                                   : v.LastImportDir);
    // These keys came from the library shown before. They are cleared ahead of fillModel, so the
    // filter results come up empty.
    m_filterKeys.clear();
    fillModel();
    // The loop ends at the shorter of the column count and the saved list, so a file with fewer
    // widths leaves the remaining columns alone. Both lists get the same widths, at least 20 each:
    // a saved 5 becomes 20.
    for (int c = 0; c < LibraryColumnCount && c < v.ColumnWidths.size(); ++c)
        if (c != int(LibraryColumn::GUID) && c != int(LibraryColumn::Filename))
            for (QTableView* list : {lvLibrary, lvFilter})
                list->setColumnWidth(c, std::max(v.ColumnWidths[c], 20));
    if (v.FilterWidth > 0)
        m_filterWidth = std::max(v.FilterWidth, tvFilter->minimumWidth());
    // What the library file says about the filter panel comes first, and the program option is
    // used only when the file says nothing. The option itself is not changed by a load.
    const bool filterShown = v.FilterVisible.value_or(m_services.ProgramOptions().Library_ViewFilter);
    tvFilter->setVisible(filterShown);
    Action("actSettingsFilter")->setChecked(filterShown);
    applyFilterWidth();
    // A saved key that is no longer in the library gives -1, and the first row is selected
    // instead, if there is one.
    const int sel = Library.IndexOfKey(v.Selected);
    if (sel >= 0)
        lvLibrary->selectRow(sel);
    else if (m_model->rowCount() > 0)
        lvLibrary->selectRow(0);
    BuildFilterTree();
    TComicLibrary::SaveFieldMRUs(m_services.MainIniFile(), Library.FilterGroups());
    IsModified = false;
    SetPagePath(path);
    SetCaption(QFileInfo(path).fileName() + kPad);
    updateStatus();
    return true;
}

// The panel takes the width and the lists the rest; the lists alone stretch, so the panel keeps
// it when the tab is laid out or resized later.
void TframeLibrary::applyFilterWidth()
{
    // With a splitter 1000 wide, a handle of 5 and a panel of 200 the sizes are 200 and 795. The
    // lower bound of 1 keeps the second size positive while the splitter is still narrower than
    // the panel.
    m_split->setSizes({m_filterWidth, std::max(m_split->width() - m_filterWidth - m_split->handleWidth(), 1)});
}

// Collects what is saved beside the entries so that LoadFromFile can restore the tab. The widths
// and the selected entry come from the library list, not from the filter results.
TLibraryViewState TframeLibrary::viewState() const
{
    TLibraryViewState v;
    for (int c = 0; c < LibraryColumnCount; ++c)
        v.ColumnWidths << (lvLibrary->isColumnHidden(c) ? 1 : lvLibrary->columnWidth(c));
    const int row = m_model->EntryIndex(lvLibrary->currentIndex().row());
    v.Selected = row >= 0 ? Library.Entries()[row].Key : QString();
    v.FilterWidth = m_filterWidth;
    // Asks whether the tree would be visible if the frame were. A plain isVisible would be false
    // while the tab is in the background and would record the panel as hidden.
    v.FilterVisible = tvFilter->isVisibleTo(this);
    v.LastImportDir = LastImportDir;
    return v;
}

bool TframeLibrary::SaveToFile(const QString& path)
{
    ShowPage(0);
    // Read before the save, since the save deals with the pending entries. If it fails, this
    // number tells whether entries were dropped and the list must be rebuilt to match the library.
    const int pending = Library.PendingCount();
    setWorking(true);
    const bool ok = Library.Save(path, viewState());
    setWorking(false);
    if (!ok) {
        if (pending)
            fillModel();  // the entries that did not reach the file left the library
        m_services.Warn(Library.LastError());
        return false;
    }
    m_services.AddToMRU(QStringLiteral("MRU"), path, 25);
    TComicLibrary::SaveFieldMRUs(m_services.MainIniFile(), Library.FilterGroups());
    IsModified = false;
    SetPagePath(path);
    SetCaption(QFileInfo(path).fileName() + kPad);
    return true;
}

SaveOutcome TframeLibrary::SaveDocument()
{
    return SaveToFile(Library.FileName()) ? SaveOutcome::Saved : SaveOutcome::Failed;
}

// Asks the cover worker, the thumbnail loader and the running command to stop, without waiting for
// them. Covers that arrive later are ignored through their stop flag.
void TframeLibrary::ClosePage()
{
    if (m_coverStop)
        m_coverStop->store(true);
    TThumbnailLoader::Shared().Cancel(m_icons);
    if (m_stop)
        m_stop->store(true);
}

// ---- List ---------------------------------------------------------------------------------

void TframeLibrary::fillModel()
{
    // For changes in the number or order of entries. Both lists are reset, so their selections are
    // lost, and filter keys that are gone from the library drop out of view. Icons are rebuilt
    // only when shown, because that extracts the covers again.
    m_model->ResetAll();
    m_filterModel->ResetKeys(m_filterKeys);
    if (m_iconMode)
        fillIcons();
}

// The lighter counterpart of fillModel, for edits that change fields but neither the order nor the
// number of entries: selection and scroll position survive.
void TframeLibrary::refreshModels()
{
    m_model->Refresh();
    m_filterModel->Refresh();
}

// Page 1 is the filter results and page 0 the library. This gives a table in icon view as well, so
// commands there still work on the selection of the table behind the icons.
QTableView* TframeLibrary::ActiveList() const
{
    return m_page == 1 ? lvFilter : lvLibrary;
}

TLibraryModel* TframeLibrary::activeModel() const
{
    return m_page == 1 ? m_filterModel : m_model;
}

// Any number except 1 means the library list. Both pages share one icon grid, so in icon view a
// change of page must refill it; new results on the same page need a separate fillIcons call,
// which showInFilterList makes.
void TframeLibrary::ShowPage(int page)
{
    const bool changed = page != m_page;
    m_page = page == 1 ? 1 : 0;
    if (m_iconMode) {
        m_views->setCurrentWidget(m_icons);
        if (changed)
            fillIcons();
    } else {
        m_views->setCurrentWidget(ActiveList());
    }
}

void TframeLibrary::ShowIconView(bool icons)
{
    Action("actViewTable")->setChecked(!icons);
    Action("actViewIcon")->setChecked(icons);
    m_iconMode = icons;
    m_views->setCurrentWidget(icons ? static_cast<QWidget*>(m_icons) : ActiveList());
    // Turning the icons on starts the cover extraction, and going back to the table ends it, as
    // nobody would see further covers.
    if (icons)
        fillIcons();
    else if (m_coverStop)
        m_coverStop->store(true);
}

void TframeLibrary::fillIcons()
{
    // The earlier run has to be stopped before the tiles are cleared. Its results carry only a row
    // number, which would point at a different comic in the new grid.
    if (m_coverStop)
        m_coverStop->store(true);
    m_iconModel->clear();
    QStringList comics, names;
    for (int r = 0; r < activeModel()->rowCount(); ++r) {
        const TLibraryEntry& e = Library.Entries()[entryRow(r)];
        auto* it = new QStandardItem(e.Title);
        // The path stays empty until the cover has been extracted, so the tile exists at once and
        // the worker only has to fill it in.
        it->setData(QString(), ThumbnailGrid::PathRole);
        m_iconModel->appendRow(it);
        // comics, names and the tiles grow together, so index i means the same entry in all three.
        // For the key {AB12} and the file Foo.cbz the cover name is AB12/Foo, which keeps two
        // comics of the same name apart.
        comics << e.Filename;
        // One folder per entry, the cover named after the comic: the tile's caption is the file name.
        names << QString(e.Key).remove(QLatin1Char('{')).remove(QLatin1Char('}')) + QLatin1Char('/')
                     + QFileInfo(e.Filename).completeBaseName();
    }
    m_icons->SetPageStart(0);
    const QString folder = GetTempFolder() + QStringLiteral("covers");
    QDir().mkpath(folder);
    m_coverStop = std::make_shared<std::atomic_bool>(false);
    // The run gets its own pointer to its flag. When fillIcons is called again it puts a new flag
    // in m_coverStop, while the old run still sees the one that was set to stop it.
    const auto stop = m_coverStop;
    QPointer<TframeLibrary> self(this);
    // The worker receives copies of the lists and does not touch Library or the widgets. It passes
    // the guarded frame pointer along, and that pointer is looked at only in the queued call on
    // the GUI thread.
    DecodePool().Start([comics, names, folder, stop, self] {
        for (int i = 0; i < comics.size() && !stop->load(); ++i) {
            const QString cover = ExtractComicCover(comics[i], folder, names[i]);
            if (cover.isEmpty())
                continue;
            // Queued on the application object, which is there whether or not the frame has been
            // closed. The stop flag is tested again on arrival, since the grid may have been
            // refilled after the call was queued.
            QMetaObject::invokeMethod(qApp, [self, stop, i, cover] {
                if (!self || stop->load() || i >= self->m_iconModel->rowCount())
                    return;
                self->m_iconModel->item(i)->setData(cover, ThumbnailGrid::PathRole);
                // Only a tile on the page being shown needs a redraw. With a page start of 20 and
                // a page size of 10 these are the tiles 20 to 29. The size counts as at least 1,
                // so the first tile is still served when it is 0.
                const int start = self->m_icons->PageStart();
                if (i >= start && i < start + std::max(1, self->m_icons->PageSize()))
                    self->m_iconRefresh->start();
            }, Qt::QueuedConnection);
        }
    });
}

int TframeLibrary::entryRow(int viewRow) const
{
    return activeModel()->EntryIndex(viewRow);
}

int TframeLibrary::VisibleRows() const
{
    return activeModel()->rowCount();
}

QStringList TframeLibrary::SelectedKeys() const
{
    return selectedKeysOf(ActiveList());
}

// Files selected on the page that is shown, in row order. A key that is not found gives index -1,
// for which value returns an empty entry instead of reading outside the list. GetSelectedFiles
// differs in that it reads the library list on either page.
QStringList TframeLibrary::selectedFiles() const
{
    QStringList files;
    for (const QString& k : SelectedKeys())
        files << Library.Entries().value(Library.IndexOfKey(k)).Filename;
    return files;
}

QStringList TframeLibrary::selectedKeysOf(const QTableView* list) const
{
    QStringList keys;
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    // The selection model does not promise an order for its rows. Sorting them makes the keys
    // follow the screen, and consecutive numbering in BatchSet depends on that.
    QList<int> sorted;
    for (const QModelIndex& i : rows)
        sorted << i.row();
    std::sort(sorted.begin(), sorted.end());
    for (int r : sorted)
        keys << list->model()->index(r, 0).data(KeyRole).toString();
    return keys;
}

// Replaces the selection on the shown page; keys that are not listed there have no effect. The
// ranges cover all columns so that selectedRows will count the rows, and one select call avoids a
// change signal for each row.
void TframeLibrary::SelectKeys(const QStringList& keys)
{
    QTableView* list = ActiveList();
    TLibraryModel* model = activeModel();
    list->clearSelection();
    const QSet<QString> wanted(keys.begin(), keys.end());
    QItemSelection selection;
    for (int r = 0; r < model->rowCount(); ++r)
        if (wanted.contains(model->index(r, 0).data(KeyRole).toString()))
            selection.select(model->index(r, 0), model->index(r, LibraryColumnCount - 1));
    list->selectionModel()->select(selection, QItemSelectionModel::Select);
}

// The main window's questions are about the library list, whichever page is shown.
QStringList TframeLibrary::GetSelectedFiles() const
{
    QStringList files;
    for (const QString& k : selectedKeysOf(lvLibrary))
        files << Library.Entries().value(Library.IndexOfKey(k)).Filename;
    return files;
}

QString TframeLibrary::GetCurrentItem() const
{
    const int row = m_model->EntryIndex(lvLibrary->currentIndex().row());
    if (row < 0)
        return {};
    const QString f = Library.Entries()[row].Filename;
    // A path is returned only when the file exists at this moment; a blank name or a missing file
    // gives an empty result.
    return f.trimmed().isEmpty() || !QFileInfo(f).isFile() ? QString() : f;
}

// ---- Filter tree --------------------------------------------------------------------------

void TframeLibrary::BuildFilterTree()
{
    // The tree is built anew, so opened groups close and the current item is lost. Commands call
    // this after changes that can add or remove values, while mere counts go through
    // updateTreeCounts.
    tvFilter->clear();
    auto* all = new QTreeWidgetItem(tvFilter, {QStringLiteral("<All>")});
    // These two codes share the role with the group numbers of the nodes below, and
    // treeDoubleClick tells them apart by value, so they must not equal any LibraryGroup number.
    all->setData(0, KeyRole, int(TreeAll));
    auto* filtered = new QTreeWidgetItem(tvFilter, {QStringLiteral("<Filtered>")});
    filtered->setData(0, KeyRole, int(TreeFiltered));
    const auto groups = Library.FilterGroups();
    for (const auto& [group, caption] : groupCaptions()) {
        const QStringList values = groups.value(group);
        const QString text = group == LibraryGroup::Ratings
                                 ? caption
                                 : caption + QStringLiteral(" (") + IntToStrThousands(values.size()) + QLatin1Char(')');
        auto* node = new QTreeWidgetItem(tvFilter, {text});
        node->setData(0, KeyRole, int(group));
        // The item text is the bare value, since treeDoubleClick passes that text to the filter. A
        // count or other decoration added here would become part of the search value.
        for (const QString& v : values)
            new QTreeWidgetItem(node, {v});
    }
    updateTreeCounts();
}

// Runs from the status timer too, so it only rewrites two captions and leaves the nodes, and which
// of them are open, untouched.
void TframeLibrary::updateTreeCounts()
{
    for (int i = 0; i < tvFilter->topLevelItemCount(); ++i) {
        QTreeWidgetItem* it = tvFilter->topLevelItem(i);
        const int code = it->data(0, KeyRole).toInt();
        if (code == TreeAll)
            it->setText(0, QStringLiteral("<All> [") + IntToStrThousands(m_model->rowCount()) + QLatin1Char(']'));
        else if (code == TreeFiltered)
            it->setText(0, QStringLiteral("<Filtered> [") + IntToStrThousands(m_filterModel->rowCount()) + QLatin1Char(']'));
    }
}

// A click on a group opens that group alone.
void TframeLibrary::treeClick(QTreeWidgetItem* it)
{
    if (!it || it->parent())
        return;
    for (int i = 0; i < tvFilter->topLevelItemCount(); ++i)
        tvFilter->topLevelItem(i)->setExpanded(false);
    it->setExpanded(true);
}

// A double click on a value filters by it; on "<All>" or "<Filtered>" it shows that list.
void TframeLibrary::treeDoubleClick(QTreeWidgetItem* it)
{
    if (!it || Working)
        return;
    if (!it->parent()) {
        const int code = it->data(0, KeyRole).toInt();
        if (code == TreeAll || code == TreeFiltered) {
            ShowPage(code == TreeAll ? 0 : 1);
            ActiveList()->scrollTo(ActiveList()->currentIndex(), QAbstractItemView::EnsureVisible);
        } else {
            treeClick(it);
        }
        return;
    }
    it->parent()->setExpanded(true);
    // The group comes from the parent's code and the value from the item's own text. The tree has
    // only these two levels.
    ApplyFilter(LibraryGroup(it->parent()->data(0, KeyRole).toInt()), it->text(0));
}

void TframeLibrary::ApplyFilter(LibraryGroup group, const QString& value)
{
    // When nothing matches, the previous results stay in m_filterKeys and can still be opened from
    // the tree; only the page goes back to the library list.
    const QStringList keys = Library.Filter(group, value);
    if (keys.isEmpty()) {
        m_services.Warn(QStringLiteral("Your filter returned no results"));
        ShowPage(0);
        return;
    }
    showInFilterList(keys);
}

void TframeLibrary::showInFilterList(const QStringList& keys)
{
    m_filterKeys = keys;
    m_filterModel->ResetKeys(m_filterKeys);
    // ShowPage refills the icons itself when the page changes. Remembering whether the results
    // were already shown makes the refill happen once in both cases.
    const bool wasShown = m_page == 1;
    ShowPage(1);
    if (m_iconMode && wasShown)
        fillIcons();  // the icons were of the previous results
    updateTreeCounts();
}

void TframeLibrary::ShowAll()
{
    ShowPage(0);
}

// The panel numbers are the positions in eventFilter's array: 0 count, 1 selected, 2 file, 3
// status. A click on the count shows the library, one on the selected panel lists the library's
// selected rows as filter results, and one on the file name saves a modified library.
void TframeLibrary::FooterPanelClick(int panel)
{
    // The status panel stops the running command; the others wait until nothing runs.
    if (panel == 3) {
        if (m_stop)
            m_stop->store(true);
        return;
    }
    if (Working)
        return;
    if (panel == 0) {
        ShowPage(0);
    } else if (panel == 1) {
        const QStringList keys = selectedKeysOf(lvLibrary);
        if (!keys.isEmpty())
            showInFilterList(keys);
    } else if (panel == 2 && IsModified) {
        Action("actFileSave")->trigger();
    }
    updateStatus();
}

bool TframeLibrary::eventFilter(QObject* watched, QEvent* event)
{
    // The cast to a mouse event holds only because the type is tested first. The order of the
    // array defines the panel numbers, so it must match FooterPanelClick. A click that hit a panel
    // is consumed.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QLabel* panels[] = {m_count, m_selected, m_file, m_status};
        for (int i = 0; i < 4; ++i)
            if (watched == panels[i]) {
                FooterPanelClick(i);
                return true;
            }
    }
    return TframePage::eventFilter(watched, event);
}

// ---- Commands -----------------------------------------------------------------------------

void TframeLibrary::setWorking(bool on, const QString& text)
{
    // Calls are not counted: a second call with the same state does nothing, its text included,
    // and the first false ends the busy state. A command must therefore not expect an outer busy
    // state to survive a call to SaveToFile, which switches it off at its end.
    if (on == Working)
        return;
    Working = on;
    StatusText = on ? (text.isEmpty() ? QStringLiteral("Busy") : text) : QStringLiteral("Idle");
    // Switching off enables every registered action except stop, without remembering earlier
    // states. An action that some other rule had disabled would come back enabled.
    for (QAction* a : m_actions)
        if (a->objectName() != QLatin1String("actLibraryStop"))
            a->setEnabled(!on);
    Action("actLibraryStop")->setEnabled(on);
    lvLibrary->setEnabled(!on);
    lvFilter->setEnabled(!on);
    tvFilter->setEnabled(!on);
    m_services.SetBusy(on);
    updateStatus();
}

void TframeLibrary::updateStatus()
{
    m_count->setText(QStringLiteral("Count : ") + IntToStrThousands(activeModel()->rowCount()));
    m_selected->setText(QStringLiteral("Selected: ") + IntToStrThousands(ActiveList()->selectionModel()->selectedRows().size()));
    m_file->setText(QStringLiteral("Filename: ") + QFileInfo(Library.FileName()).fileName()
                    + (IsModified ? QStringLiteral(" - Modified") : QString()));
    m_status->setText(QStringLiteral("Status: ") + (Working ? StatusText : QStringLiteral("Idle")));
    // The tree captions are left alone while this frame or the rest of the program is busy. The
    // tab caption is set only when the library has a file, so a frame without one keeps the
    // caption it was given.
    if (!Working && !m_services.Busy())
        updateTreeCounts();
    if (!Working && !Library.FileName().isEmpty())
        SetCaption(QFileInfo(Library.FileName()).fileName() + (IsModified ? QStringLiteral(" *") : QString()) + kPad);
}

namespace {
// Scans are handed to the list in batches: every so many files, or sooner when scanning is
// slow, so the first rows show quickly and a large folder does not flood the event queue.
constexpr int kAddBatch = 64;
constexpr int kAddBatchMs = 200;
// Bookkeeping of one add run, shared by the finished handler and the queued batches. It is held by
// shared pointer because a queued batch can arrive after the handler has ended; the scanning
// thread just passes the pointer on.
struct TAddRun {
    int Delivered = 0;  // scans the list has taken (GUI thread only)
    // Set once the finished handler has taken the remaining scans. Batches that arrive after that
    // are ignored, as their comics are already in the list.
    bool Done = false;
};
} // namespace

void TframeLibrary::takeScans(const QList<TLibraryScan>& scans)
{
    // The size before appending is the index of the first new entry. The library reports how many
    // entries it really added, and only those rows are announced. Indexes held by the filter
    // results stay right, because new entries go to the end.
    const int first = int(Library.Entries().size());
    const int added = Library.AppendScanned(scans);
    if (added <= 0)
        return;
    m_model->AppendEntries(first, added);
    lvLibrary->scrollToBottom();
}

void TframeLibrary::AddFiles(const QStringList& files)
{
    if (Working)
        return;
    ShowPage(0);
    if (files.isEmpty()) {
        // Nothing to add still ends like every add: saved, the tree rebuilt.
        IsModified = true;
        SaveToFile(Library.FileName());
        BuildFilterTree();
        return;
    }
    setWorking(true, QStringLiteral("Scanning and Adding ..."));
    // Every run gets a fresh flag, so a stop request left over from an earlier command cannot end
    // this one.
    m_stop = std::make_shared<std::atomic_bool>(false);
    m_services.ProgressBegin(int(files.size()));
    auto run = std::make_shared<TAddRun>();
    auto* w = new QFutureWatcher<QList<TLibraryScan>>(this);
    // Connected before the future is set, so that even a very short run is not missed. The handler
    // runs on the GUI thread and is dropped if the frame is gone.
    connect(w, &QFutureWatcher<QList<TLibraryScan>>::finished, this, [this, w, run] {
        const QList<TLibraryScan> scans = w->result();
        w->deleteLater();
        // Whatever no batch brought yet (the last part of the run) comes from the result.
        if (run->Delivered < scans.size())
            takeScans(scans.mid(run->Delivered));
        run->Done = true;
        // Read before the save, which writes the pending entries. The busy state is also ended
        // first, because SaveToFile switches it on and off for itself.
        const int added = Library.PendingCount();
        m_services.ProgressEnd();
        setWorking(false);
        IsModified = true;
        // One write: the new entries, the order and the header.
        const bool saved = SaveToFile(Library.FileName());
        BuildFilterTree();
        // takeScans adds rows to the table only, so the icon grid is brought up to date once at
        // the end.
        if (m_iconMode)
            fillIcons();
        if (saved)
            m_services.ShowStatus(QStringLiteral("Added [%1] comics to [%2]").arg(added).arg(QFileInfo(Library.FileName()).fileName()));
        emit workFinished();
    });
    const auto stop = m_stop;
    QPointer<TframeLibrary> self(this);
    // The thread works on copies of the file list and the shared pointers. It leaves the frame
    // alone and sends everything for the GUI thread through post.
    w->setFuture(QtConcurrent::run([files, stop, self, run] {
        QList<TLibraryScan> batch;
        int batchStart = 0, scanned = 0;
        const int count = int(files.size());
        QElapsedTimer since;
        since.start();
        // The progress goes with the batches: one queued call per batch, not one per file.
        const auto post = [&] {
            // The batch and its start are copied into the call at this moment, so clearing them
            // right afterwards does not affect what was sent.
            QMetaObject::invokeMethod(qApp, [self, run, batch, batchStart, scanned, count] {
                if (!self || run->Done)
                    return;
                self->m_services.ProgressStep(scanned);
                self->StatusText = QStringLiteral("Scanning: [") + IntToStrThousands(count) + QStringLiteral(" / ")
                                   + IntToStrThousands(scanned) + QLatin1Char(']');
                // A batch is taken only when it begins exactly where the list ends: one starting
                // at 64 needs 64 delivered scans. After a gap the batch is left out, and the
                // finished handler fetches those scans from the full result.
                if (batchStart != run->Delivered)
                    return;
                self->takeScans(batch);
                run->Delivered += int(batch.size());
            }, Qt::QueuedConnection);
            batchStart = scanned;
            batch.clear();
            since.restart();
        };
        // The full list is returned as well as the batches. For 150 quickly scanned files two
        // batches of 64 are posted and the last 22 come from the result. This needs the result in
        // the same order as the callbacks, and the callbacks one at a time, as batch has no lock.
        return ScanLibraryComics(files, stop.get(), {}, [&](const TLibraryScan& s) {
            batch << s;
            ++scanned;
            if (batch.size() >= kAddBatch || since.elapsed() >= kAddBatchMs)
                post();
        });
    }));
}

void TframeLibrary::BatchSet(LibraryColumn column, const QString& value)
{
    const QStringList keys = SelectedKeys();
    if (keys.isEmpty())
        return;
    QStringList values;
    if (column == LibraryColumn::Volume || column == LibraryColumn::ReadingOrder) {
        // Rows are numbered upwards from the entered value, but from 1 at the lowest. Three rows
        // with the value 5 get start 4 and so 5, 6, 7; with 0 or text that is no number start is 0
        // and they get 1, 2, 3.
        const int start = std::max(value.toInt() - 1, 0);
        for (int i = 0; i < keys.size(); ++i)
            values << QString::number(start + 1 + i);
    } else {
        // One value stands for all keys in this case, while numbered columns and masked titles
        // pass one value per key.
        values << value;
    }
    setWorking(true, QStringLiteral("Writing: ["));
    const bool ok = Library.SetField(keys, column, values);
    setWorking(false);
    if (!ok) {
        m_services.Warn(Library.LastError());
        return;
    }
    // The order has not changed, so a repaint is enough and the selection stays for the next batch
    // command. The tree is rebuilt because the edit may have added or removed a group value.
    refreshModels();
    IsModified = true;
    BuildFilterTree();
}

void TframeLibrary::batchAsk(LibraryColumn column, const QString& prompt, const QString& mruSection)
{
    const int row = entryRow(ActiveList()->currentIndex().row());
    if (row < 0)
        return;
    QStringList suggestions;
    {
        // The inner block closes the settings file before the prompt opens, so it is not held
        // while the dialog waits for an answer.
        TSettingsFile settings(m_services.MainIniFile());
        settings.Ini().ReadNumberedList(mruSection, suggestions);
    }
    const std::optional<QString> v = TryGetTextWithMRU(suggestions, QStringLiteral("Vistrel"), prompt,
                                                       LibraryFieldText(Library.Entries()[row], int(column)));
    // The prompt starts with the current row's value but the answer goes to every selected row.
    // Cancelling and an empty answer both leave the entries alone.
    if (v && !v->isEmpty())
        BatchSet(column, *v);
}

void TframeLibrary::OpenEntry(int viewRow)
{
    const int row = entryRow(viewRow);
    if (row < 0)
        return;
    // Copied, because MarkRead changes the library while the key and the file name are still
    // needed below. A comic whose file is missing is neither marked nor opened.
    const TLibraryEntry e = Library.Entries()[row];
    if (!QFileInfo(e.Filename).isFile())
        return;
    if (Library.MarkRead(e.Key))
        refreshModels();
    auto* viewer = new TframeComicViewer(m_services, PageKind::ComicArchive);
    // The viewer is told its library and entry before it opens the comic, so they are in place for
    // whatever it does with the file. It joins the window as a page first and loads afterwards.
    viewer->LibraryFile = Library.FileName();
    viewer->EntryKey = e.Key;
    m_services.AddPage(viewer, e.Filename, QFileInfo(e.Filename).fileName());
    viewer->OpenComic(e.Filename);
}

void TframeLibrary::RemoveSelectedEntries()
{
    ShowPage(0);
    const QStringList keys = SelectedKeys();
    if (keys.isEmpty())
        return;
    if (!Library.RemoveEntries(keys)) {
        m_services.Warn(Library.LastError());
        return;
    }
    // The removed keys are also taken out of the kept filter results. fillModel would skip them
    // anyway, but the list would go on carrying dead keys.
    m_filterKeys.removeIf([&](const QString& k) { return keys.contains(k); });
    fillModel();
    IsModified = true;
    BuildFilterTree();
}

// Removes nothing, despite the command's caption: entries whose file is missing are selected in
// the library list, and deleting them is a separate command for the user.
void TframeLibrary::CheckMissing()
{
    ShowPage(0);
    const QStringList keys = Library.MissingKeys();
    SelectKeys(keys);
    if (!keys.isEmpty())
        m_services.Warn(QStringLiteral("Missing Files: [") + IntToStrThousands(keys.size()) + QStringLiteral("]\n")
                        + QStringLiteral("Any missing files have been selected for you!"));
}

void TframeLibrary::CheckMD5()
{
    if (Working)
        return;
    // 101 entries start without a question, 102 ask first.
    if (Library.Entries().size() > 101
        && m_services.Ask(QStringLiteral("On large libraries this action can take a while, okay to continue?")) != 6)
        return;
    ShowPage(0);
    setWorking(true, QStringLiteral("Hashing: ["));
    m_stop = std::make_shared<std::atomic_bool>(false);
    auto* w = new QFutureWatcher<QStringList>(this);
    connect(w, &QFutureWatcher<QStringList>::finished, this, [this, w] {
        const QStringList keys = w->result();
        w->deleteLater();
        setWorking(false);
        SelectKeys(keys);
        if (!keys.isEmpty())
            m_services.Warn(QStringLiteral("Changed MD5 Files: [") + IntToStrThousands(keys.size()) + QStringLiteral("]\n")
                            + QStringLiteral("Any changed MD5 hashes have been selected for you!"));
        emit workFinished();
    });
    // The worker hashes a snapshot of the entries taken now, so it does not read the library while
    // the GUI thread may change it. The keys it returns are then looked up in the list as it
    // stands at that time.
    const QList<TLibraryEntry> entries = Library.Entries();
    const auto stop = m_stop;
    w->setFuture(QtConcurrent::run([entries, stop] { return TComicLibrary::ChangedMD5Keys(entries, stop.get()); }));
}

void TframeLibrary::SendToReadingList(const QString& listPath)
{
    TReadingList list;
    // Takes the selection of the shown page in row order, so sorting the filter results first
    // decides the reading order. Index 0 starts the list at its first comic.
    list.Files = selectedFiles();
    list.Index = 0;
    list.Library = Library.FileName();
    QString error;
    if (!list.SaveNew(listPath, &error))
        m_services.Warn(error);
}

namespace {
// The skipped and failed parts appear only when they are not zero: three files done and one
// skipped read "Copied [3] file(s), skipped [1]".
QString fileOpSummary(const QString& verb, const FileOpResult& r)
{
    QString text = QStringLiteral("%1 [%2] file(s)").arg(verb).arg(r.Done);
    if (r.Skipped)
        text += QStringLiteral(", skipped [%1]").arg(r.Skipped);
    if (r.Failed)
        text += QStringLiteral(", failed [%1]").arg(r.Failed);
    return text;
}
QString failures(const FileOpResult& r)
{
    QStringList lines;
    for (const FileOpItem& it : r.Items)
        if (it.Status == FileOpStatus::Failed)
            lines << it.Source + QStringLiteral(": ") + it.Message;
    return lines.join(QLatin1Char('\n'));
}
} // namespace

void TframeLibrary::CopySelectedTo(const QString& folder)
{
    const QStringList files = selectedFiles();
    // An empty folder is what a cancelled folder dialog leaves, so it ends the command quietly.
    // After a copy the entries still point to the original files.
    if (files.isEmpty() || folder.isEmpty())
        return;
    FileOpOptions o;
    o.OnExisting = TargetExists::Skip;
    const FileOpResult r = CopyFilesToFolder(files, folder, o);
    m_services.ShowStatus(fileOpSummary(QStringLiteral("Copied"), r));
    if (r.Failed)
        m_services.Warn(failures(r));
}

void TframeLibrary::MoveSelectedTo(const QString& folder)
{
    const QStringList keys = SelectedKeys();
    QStringList files;
    for (const QString& k : keys)
        files << Library.Entries()[Library.IndexOfKey(k)].Filename;
    if (files.isEmpty() || folder.isEmpty())
        return;
    FileOpOptions o;
    o.OnExisting = TargetExists::Skip;
    const FileOpResult r = MoveFilesToFolder(files, folder, o);
    QList<QPair<QString, QString>> moved;
    // The results are matched to the keys by position, so the file list must be built from the
    // keys in the same order. Only files really moved get their new path; a skipped or failed one
    // keeps the old path in the library.
    for (int i = 0; i < r.Items.size() && i < keys.size(); ++i)
        if (r.Items[i].Status == FileOpStatus::Done)
            moved.append({keys[i], r.Items[i].Target});
    if (!Library.SetFilenames(moved))
        m_services.Warn(Library.LastError());
    refreshModels();
    m_services.ShowStatus(fileOpSummary(QStringLiteral("Moved"), r));
    if (r.Failed)
        m_services.Warn(failures(r));
}

void TframeLibrary::TrashSelected()
{
    const QStringList keys = SelectedKeys();
    QStringList files;
    for (const QString& k : keys)
        files << Library.Entries()[Library.IndexOfKey(k)].Filename;
    if (files.isEmpty())
        return;
    if (m_services.Ask(QStringLiteral("Okay to send [") + IntToStrThousands(files.size())
                       + QStringLiteral("] file(s) to the trash?")) != 6)
        return;
    FileOpOptions o;
    o.AskDeleteForGood = [this](const QString& q) { return m_services.Ask(q); };
    const FileOpResult r = TrashFiles(files, o);
    QStringList gone;
    // As with moving, item i belongs to key i. An entry leaves the library only when its file is
    // reported done, so a file that could not be removed keeps its entry.
    for (int i = 0; i < r.Items.size() && i < keys.size(); ++i)
        if (r.Items[i].Status == FileOpStatus::Done)
            gone << keys[i];
    if (!gone.isEmpty() && Library.RemoveEntries(gone)) {
        fillModel();
        IsModified = true;
        BuildFilterTree();
    }
    m_services.ShowStatus(fileOpSummary(QStringLiteral("Trashed"), r));
    if (r.Failed)
        m_services.Warn(failures(r));
}

void TframeLibrary::RenameSelected(const QString& mask)
{
    if (mask.isEmpty())
        return;
    const QStringList keys = SelectedKeys();
    QList<QPair<QString, QString>> renamed;
    int failed = 0;
    QStringList reasons;
    for (const QString& k : keys) {
        // The reference stays valid because the library is not changed inside the loop. New names
        // are gathered and handed over in one call after it.
        const TLibraryEntry& e = Library.Entries()[Library.IndexOfKey(k)];
        QString name = StripInvalidFileChars(ExpandComicMacros(e.Filename, mask, e.Series, e.Pages, e.Volume));
        // A mask without a folder part keeps the comic where it is: new.cbz for /c/old.cbz becomes
        // /c/new.cbz. With a slash the result is used as a path.
        if (!name.contains(QLatin1Char('/')))
            name = QFileInfo(e.Filename).absolutePath() + QLatin1Char('/') + name;
        name = QDir::cleanPath(name);
        // An unchanged name is passed over and counts neither as renamed nor as failed. This has
        // to come before the next test, which would otherwise find the file itself and report its
        // name as taken.
        if (name == QDir::cleanPath(e.Filename))
            continue;
        // Existing files are not replaced. This also covers two selected comics whose mask gives
        // the same name: the first is renamed and the second then finds the name taken.
        if (QFileInfo::exists(name)) {
            ++failed;
            reasons << name + QStringLiteral(": the name is taken");
            continue;
        }
        // The mask may lead into folders that do not exist yet, so they are created before the
        // rename.
        QDir().mkpath(QFileInfo(name).absolutePath());
        QString error;
        bool ok = QFile::rename(e.Filename, name);
        // When a rename fails, the file is copied with its time and the original removed. If the
        // original cannot be removed, the copy is deleted and the comma expression gives false, so
        // the comic does not end up in two places and is counted as failed.
        if (!ok && CopyFileKeepTime(e.Filename, name, &error))
            ok = QFile::remove(e.Filename) || (QFile::remove(name), false);
        if (ok)
            renamed.append({k, name});
        else {
            ++failed;
            reasons << e.Filename + QStringLiteral(": ") + (error.isEmpty() ? QStringLiteral("cannot be renamed") : error);
        }
    }
    if (!Library.SetFilenames(renamed))
        m_services.Warn(Library.LastError());
    refreshModels();
    m_services.ShowStatus(QStringLiteral("Renamed [%1] file(s), failed [%2]").arg(renamed.size()).arg(failed));
    if (failed)
        m_services.Warn(reasons.join(QLatin1Char('\n')));
}

void TframeLibrary::SetMaskedTitles(const QString& mask)
{
    const QStringList keys = SelectedKeys();
    if (mask.isEmpty() || keys.isEmpty())
        return;
    QStringList titles;
    // The general macros are expanded once for all rows and the comic macros then for each entry,
    // so every title gets the same general part. titles and keys match by position.
    const QString text = ExpandTextMacros(mask);
    for (const QString& k : keys) {
        const TLibraryEntry& e = Library.Entries()[Library.IndexOfKey(k)];
        titles << ExpandComicMacros(e.Filename, text, e.Series, e.Pages, e.Volume);
    }
    if (!Library.SetField(keys, LibraryColumn::Title, titles))
        m_services.Warn(Library.LastError());
    refreshModels();
    IsModified = true;
    BuildFilterTree();
}

namespace {
// The category Heroes in the folder cats gives cats/Heroes.lst. Without a categories folder the
// bare file name is used.
QString libraryCategoryFile(const recOptions& o, const QString& name)
{
    const QString dir = o.Dirs.CategoriesDir.isEmpty() ? QString() : AddTrailingBackslash(o.Dirs.CategoriesDir);
    return dir + name + QStringLiteral(".lst");
}
QStringList readLines(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Splitting at the line feed and trimming removes the carriage return that the writers below
    // put at each line end. Blank lines are dropped, and a file that cannot be opened gives an
    // empty list, so a new category starts from nothing.
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString& l : lines)
        l = l.trimmed();
    lines.removeAll(QString());
    return lines;
}
} // namespace

bool TframeLibrary::AddSelectedToCategory(const QString& name)
{
    const QString file = libraryCategoryFile(m_services.ProgramOptions(), name);
    QStringList lines = readLines(file);
    // Adding can only make the list longer, so an equal size means that every file was already
    // there; nothing is written then and the call counts as a success. Paths are compared exactly,
    // letter case included.
    const int before = lines.size();
    for (const QString& f : selectedFiles())
        if (!lines.contains(f))
            lines << f;
    if (lines.size() == before)
        return true;
    const WriteResult r = WriteFileAtomic(file, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    if (!r)
        m_services.Warn(r.message);
    return r.ok();
}

bool TframeLibrary::RemoveSelectedFromCategory(const QString& name)
{
    const QString file = libraryCategoryFile(m_services.ProgramOptions(), name);
    // Without a category file there is nothing to take out, which counts as a success. Below,
    // every occurrence of a path is removed, and the file is rewritten only when the list became
    // shorter.
    if (!QFileInfo(file).isFile())
        return true;
    QStringList lines = readLines(file);
    const int before = lines.size();
    for (const QString& f : selectedFiles())
        lines.removeAll(f);
    if (lines.size() == before)
        return true;
    const WriteResult r = WriteFileAtomic(file, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    if (!r)
        m_services.Warn(r.message);
    return r.ok();
}

void TframeLibrary::SelectBy(LibraryColumn column, const QString& term)
{
    ActiveList()->clearSelection();
    // Every text contains the empty text, so without this test an empty or cancelled prompt would
    // select the whole list.
    if (term.isEmpty())
        return;
    QStringList keys;
    for (int r = 0; r < activeModel()->rowCount(); ++r) {
        const TLibraryEntry& e = Library.Entries()[entryRow(r)];
        const QString value = LibraryFieldText(e, int(column));
        // Ratings must match in full, as a search for 1 would otherwise find 10 as well. All other
        // columns match on any part of the text, whatever its letter case.
        const bool match = column == LibraryColumn::Rating ? value == term : value.contains(term, Qt::CaseInsensitive);
        if (match)
            keys << e.Key;
    }
    SelectKeys(keys);
}

// The category submenus list the category names each time their menu opens; names that
// would leave the categories folder are not offered.
void TframeLibrary::fillCategoryMenus(QMenu* add, QMenu* del, QMenu* manage)
{
    // Called each time either category menu opens. The old names are cleared first, or they would
    // pile up with every opening, and a submenu left without names is disabled.
    add->clear();
    del->clear();
    manage->clear();
    for (const QString& name : ReadValidCategoryNames(m_services.ProgramOptions().CategoryFile)) {
        add->addAction(name, this, [this, name] { AddSelectedToCategory(name); });
        del->addAction(name, this, [this, name] { RemoveSelectedFromCategory(name); });
        manage->addAction(name, this, [this, name] { ManageCategory(name); });
    }
    add->setEnabled(!add->isEmpty());
    del->setEnabled(!del->isEmpty());
    manage->setEnabled(!manage->isEmpty());
}

void TframeLibrary::buildContextMenu()
{
    m_context = new QMenu(this);
    m_context->setObjectName(QStringLiteral("popContext"));
    m_context->addAction(Action("actFileOpen"));
    QMenu* edit = m_context->addMenu(QStringLiteral("&Edit"));
    edit->addActions({Action("actEditCopyFilenames"), Action("actEditCopyFiles"), Action("actEditCopyPath")});
    m_context->addActions({Action("actLibraryAddMulti"), Action("actLibraryAddDir"), Action("actLibraryIProp"),
                           Action("actLibraryCheckMD5"), Action("actLibraryClear"), Action("actFileSendToReadingList")});
    m_context->addSeparator();
    QMenu* add = m_context->addMenu(QStringLiteral("Add to &Category"));
    QMenu* del = m_context->addMenu(QStringLiteral("Delete from Ca&tegory"));
    QMenu* manage = m_context->addMenu(QStringLiteral("&Manage Category"));
    connect(m_context, &QMenu::aboutToShow, this, [this, add, del, manage] { fillCategoryMenus(add, del, manage); });
    m_context->addSeparator();
    // The same menu object as under the Edit button, so a change to it shows in both places.
    if (m_batchMenu)
        m_context->addMenu(m_batchMenu);
    QMenu* by = m_context->addMenu(QStringLiteral("Select &By"));
    by->addActions({Action("actSelectByFilename"), Action("actSelectByTitle"), Action("actSelectByAuthor"),
                    Action("actSelectBySeries"), Action("actSelectByPublisher"), Action("actSelectBySummary"),
                    Action("actSelectByNote"), Action("actSelectByStatus"), Action("actSelectByStatusInverted"),
                    Action("actSelectByRating")});
    m_context->addAction(QStringLiteral("Select - &All"), this, [this] { ActiveList()->selectAll(); });
    m_context->addAction(QStringLiteral("Select - &None"), this, [this] { ActiveList()->clearSelection(); });
    m_context->addAction(Action("actSelectInvert"));
    QMenu* ops = m_context->addMenu(QStringLiteral("File &Operations"));
    ops->addActions({Action("actFileOpCopy"), Action("actFileOpMove"), Action("actFileOpDelete"), Action("actFileOpRename")});
    QMenu* view = m_context->addMenu(QStringLiteral("&View"));
    view->addActions({Action("actViewTable"), Action("actViewIcon")});
    for (QTableView* list : {lvLibrary, lvFilter}) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& p) {
            // Entries such as select all, select none and the category names are not among the
            // registered actions that setWorking disables, so the menu as a whole is held back
            // while a command runs. The position comes in viewport coordinates and is mapped from
            // there.
            if (!Working)
                m_context->popup(list->viewport()->mapToGlobal(p));
        });
    }
}

void TframeLibrary::SelectByNote(const QString& term)
{
    ActiveList()->clearSelection();
    if (term.isEmpty() || Working)
        return;
    setWorking(true, QStringLiteral("Selecting: "));
    // Notes are read from the saved file, from a section named after the entry's key with _Notes
    // behind it, and not from the entries in memory.
    TBigIniFile ini(Library.FileName());  // one read of the file for every row
    QStringList keys;
    for (int r = 0; r < activeModel()->rowCount(); ++r) {
        const TLibraryEntry& e = Library.Entries()[entryRow(r)];
        QStringList notes;
        ini.ReadNumberedList(e.Key + QStringLiteral("_Notes"), notes);
        // Joining with a line feed keeps the lines apart: the notes ab and cd do not match a
        // search for bc.
        if (notes.join(QLatin1Char('\n')).contains(term, Qt::CaseInsensitive))
            keys << e.Key;
    }
    setWorking(false);
    SelectKeys(keys);
}

void TframeLibrary::SelectByRating(int rating)
{
    ActiveList()->clearSelection();
    // Below zero means that the question was cancelled. Since 0 is an ordinary rating, it cannot
    // serve as that mark.
    if (rating < 0)
        return;
    QStringList keys;
    for (int r = 0; r < activeModel()->rowCount(); ++r) {
        const TLibraryEntry& e = Library.Entries()[entryRow(r)];
        if (e.Rating == rating)
            keys << e.Key;
    }
    SelectKeys(keys);
}

void TframeLibrary::ClearLibrary()
{
    if (Working)
        return;
    ShowPage(0);
    // The keys are collected first, so the removal does not work on a list that is being walked
    // through.
    QStringList keys;
    for (const TLibraryEntry& e : Library.Entries())
        keys << e.Key;
    setWorking(true, QStringLiteral("Clearing ..."));
    const bool ok = Library.RemoveEntries(keys);
    setWorking(false);
    if (!ok) {
        m_services.Warn(Library.LastError());
        return;
    }
    // The filter results empty themselves here, since their keys are no longer found. In contrast
    // to removing selected entries, clearing is written to the file at once.
    fillModel();
    IsModified = true;
    SaveToFile(Library.FileName());
    BuildFilterTree();
}

bool TframeLibrary::ManageCategory(const QString& name)
{
    // The name becomes part of a file name, so it is checked before any path is built from it.
    const ListFileResult valid = ValidateCategoryName(name);
    if (!valid.Ok()) {
        m_services.Warn(valid.Message);
        return false;
    }
    const QString file = libraryCategoryFile(m_services.ProgramOptions(), name);
    QStringList lines = readLines(file);
    // Leaving the editor without accepting returns true: nothing had to be written, so nothing
    // failed. An accepted empty list writes an empty file, and the category itself remains.
    if (!ManageList(QStringLiteral("Edit Category: [") + QFileInfo(file).completeBaseName() + QLatin1Char(']'), &lines,
                    QStringLiteral("Known Comic Book Files|*.cbz;*.cbr;*.cb7;*.cpub;*.zip")))
        return true;
    const WriteResult r = WriteFileAtomic(file, lines.isEmpty() ? QByteArray()
                                                                : (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    if (!r)
        m_services.Warn(r.message);
    return r.ok();
}

void TframeLibrary::NewLibrary()
{
    if (Working)
        return;
    // Any other answer goes on without saving; there is no answer that cancels here. The file
    // dialog that follows can still be cancelled.
    if (IsModified && m_services.Ask(QStringLiteral("File is modified, would you like to save first?")) == 6)
        Action("actFileSave")->trigger();
    recOptions& o = m_services.ProgramOptions();
    QString path = m_services.ChooseSaveFile(QStringLiteral("Create New Library As..."), kLibraryFilter,
                                             AddTrailingBackslash(o.Dirs.LastDocumentDir), true);
    if (path.isEmpty())
        return;  // the library shown stays as it was
    // The ending is added before the test for an existing file, so that the test looks at the name
    // that will really be written.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".tlib");
    o.Dirs.LastDocumentDir = AddTrailingBackslash(QFileInfo(path).absolutePath());
    // A file chosen over an existing one (the dialog asked) goes to the trash first, so the
    // new library starts without the old one's entries.
    if (QFileInfo::exists(path)) {
        // If the old file cannot be moved away the command ends before anything is written, and
        // the library shown stays open.
        const FileOpResult trashed = TrashFiles({path});
        if (trashed.Done != 1) {
            m_services.Warn(trashed.Items.value(0).Message.isEmpty() ? QStringLiteral("[") + path + QStringLiteral("] - cannot be replaced!")
                                                                     : trashed.Items.value(0).Message);
            return;
        }
    }
    // The new file is written from a separate empty library, so the one on screen stays intact if
    // writing fails and is replaced only by the load at the end. Column widths and panel settings
    // carry over; the selected key is cleared because it names an entry of the old library.
    TComicLibrary fresh;
    TLibraryViewState view = viewState();
    view.Selected.clear();
    if (!fresh.Save(path, view)) {
        m_services.Warn(fresh.LastError());
        return;
    }
    LoadFromFile(path);
}

// Connects this page with the rest of the program: a factory makes a library frame for its page
// kind, and a window hook installs the command that creates a library. The command keeps a
// reference to the services, which must therefore outlive it.
void RegisterLibraryPages()
{
    RegisterPageKind(PageKind::ComicLibrary, [](IVistrelServices& s) { return new TframeLibrary(s); });
    RegisterWindowHook(QStringLiteral("comicLibrary"), [](IVistrelServices& s) {
        TOpenCommands::NewComicLibrary = [&s] {
            recOptions& o = s.ProgramOptions();
            const QString path = s.ChooseSaveFile(QStringLiteral("Create new Comic Book Library..."),
                                                  QStringLiteral("Comic Book Library Files|*.tLib"),
                                                  AddTrailingBackslash(o.Dirs.LastDocumentDir), true);
            if (path.isEmpty())
                return;
            const QString target = QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".tLib") : path;
            auto* page = new TframeLibrary(s);
            s.AddPage(page, target, QFileInfo(target).fileName());
            // Saving the still empty library creates the file, and loading it then takes the same
            // path as opening any library, which sets the caption, the tree and the view state.
            if (page->SaveToFile(target))
                page->LoadFromFile(target);
            s.AddToMRU(QStringLiteral("MRU"), target, 500);
            s.AddToMRU(QStringLiteral("History"), target, 500);
        };
    });
}
