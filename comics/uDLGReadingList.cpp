/*
 * Edits an ordered list of comic paths in a dialog and stores it, with the index of the comic
 * being read, through TReadingList. The constructor creates the commands before the widgets they
 * act on, which works because the commands touch those widgets when triggered. Changes to the rows
 * end in changed(), which marks the list as modified; a successful load or save clears the mark. A
 * timer turns this state into the window title, and done() checks it before closing. Loads and
 * saves also update the "MRU" list in the main settings file, from which the Recent menu is
 * rebuilt.
 */
#include "uDLGReadingList.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/uBigIni.h"
#include "foundation/uDataStores.h"
#include "foundation/uFileUtils.h"
#include "foundation/uRecentLists.h"
#include "foundation/uSettings.h"
#include "foundation/uTextUtils.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"
#include "uReadingList.h"

namespace {
const QString kListFilter = QStringLiteral("Tovak Reading List|*.tkLst");
const QString kComicFilter = QStringLiteral("Known Comic Book Files|*.cbz;*.cbr;*.cb7;*.cpub;*.zip");

// Compares the text as it stands, ignoring case but resolving nothing: "C:/A.cbz" matches
// "c:/a.cbz", while a relative and an absolute path to one comic count as two entries.
bool listed(const QStringList& rows, const QString& path)
{
    for (const QString& r : rows)
        if (r.compare(path, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
} // namespace

TfrmDLGReadingList::TfrmDLGReadingList(IVistrelServices& services, QWidget* parent)
    : QDialog(parent), m_services(services)
{
    setObjectName(QStringLiteral("frmDLGReadingList"));
    resize(700, 480);
    auto* lay = new QVBoxLayout(this);
    auto* bar = new QMenuBar(this);
    lay->setMenuBar(bar);
    auto* tb = new QToolBar(this);
    lay->addWidget(tb);

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    QMenu* content = bar->addMenu(QStringLiteral("&Content"));
    QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    // Read once and captured by value in the commands below, so their file dialogs keep starting
    // in this folder even if the option changes while the editor is open.
    const QString lastDir = AddTrailingBackslash(m_services.ProgramOptions().Dirs.LastDocumentDir);

    file->addAction(addAction("actFileNew", "&New", "Ctrl+N", [this, lastDir] {
        const QString path = m_services.ChooseSaveFile(QStringLiteral("Create New Reading List As..."), kListFilter,
                                                       lastDir, true);
        if (path.isEmpty())
            return;
        // The extension is added just when the name has none: "weekly" becomes "weekly.tkLst",
        // while "weekly.txt" is kept as typed.
        const QString target = QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".tkLst") : path;
        lbFiles->clear();
        sbIndex->setValue(0);
        TReadingList fresh;
        QString error;
        if (!fresh.SaveNew(target, &error)) {
            m_services.Warn(error);
            return;
        }
        ListFileName = target;
        // Goes over the file just created with the now empty rows and index 0. This also puts it
        // in the recent list and clears the modified mark.
        SaveToFile(target);
        RefreshRecent();
    }));
    file->addAction(addAction("actFileOpen", "&Open", "Ctrl+O", [this, lastDir] {
        const QString path = m_services.ChooseOpenFile(QStringLiteral("Load Reading List..."), kListFilter, lastDir);
        if (!path.isEmpty())
            LoadFromFile(path);
    }));
    file->addAction(addAction("actFileSave", "&Save", "Ctrl+S", [this] {
        // An untitled list has no target yet, so the command hands over to Save As, which asks for
        // one.
        if (ListFileName.isEmpty())
            Action("actFileSaveAs")->trigger();
        else
            SaveToFile(ListFileName);
    }));
    file->addAction(addAction("actFileSaveAs", "Save &As...", "F12", [this, lastDir] {
        const QString path = m_services.ChooseSaveFile(QStringLiteral("Save Reading List As..."), kListFilter, lastDir, true);
        if (!path.isEmpty())
            SaveToFile(QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".tkLst") : path);
    }));
    mnuRecent = file->addMenu(QStringLiteral("&Recent"));
    file->addSeparator();
    file->addAction(addAction("actApplicationExit", "&Exit", "Alt+F4", [this] { close(); }));

    QMenu* add = content->addMenu(QStringLiteral("&Add"));
    add->addAction(addAction("actContentAdd", "&Add", "Alt+A", [this, lastDir] {
        const QString path = m_services.ChooseOpenFile(QStringLiteral("Add Comic to Reading List..."), kComicFilter, lastDir);
        if (!path.isEmpty())
            append(path);
    }));
    add->addAction(addAction("actContentAddMulti", "Add &Multiple", "Shift+Alt+A", [this, lastDir] {
        for (const QString& p : m_services.ChooseOpenFiles(QStringLiteral("Add Comic to Reading List..."), kComicFilter, lastDir))
            append(p);
    }));
    add->addAction(addAction("actContentAddDir", "Add &Directory", "Alt+D", [this, lastDir] {
        const QString dir = m_services.ChooseFolder(QStringLiteral("Add Comics from Directory..."), lastDir);
        if (dir.isEmpty())
            return;
        // Throughout this dialog 6 is the answer that goes ahead. Here a different answer does not
        // cancel; it limits the search to the chosen folder itself.
        const bool recurse = m_services.Ask(QStringLiteral("Recursively Search Directory?")) == 6;
        QStringList found;
        FindFiles(dir, found, QStringLiteral(" .cbz .cbr .cb7 .cpub .zip "), recurse);
        for (const QString& p : found)
            append(p);
    }));
    content->addAction(addAction("actContentEdit", "&Edit", "Alt+E", [this] {
        QListWidgetItem* it = lbFiles->currentItem();
        if (!it)
            return;
        const QString path = m_services.ChooseOpenFile(QStringLiteral("Add Comic to Reading List..."), kComicFilter, it->text());
        if (path.isEmpty())
            return;
        // Replaces the text of the current row in place, so the comic keeps its position in the
        // reading order.
        it->setText(path);
        changed();
    }));
    content->addAction(addAction("actContentDel", "De&lete", "Ctrl+Delete", [this] {
        const QList<QListWidgetItem*> sel = lbFiles->selectedItems();
        if (sel.isEmpty())
            return;
        if (m_services.Ask(QStringLiteral("Okay to delete [") + IntToStrThousands(sel.size()) + QStringLiteral("] items?")) != 6)
            return;
        // Deleting a QListWidgetItem also takes it out of its list. The selection was copied
        // beforehand, so the loop does not walk a list that shrinks under it.
        qDeleteAll(sel);
        changed();
    }));
    const auto move = [this](int step) {
        const int row = lbFiles->currentRow();
        const int to = row + step;
        if (row < 0 || to < 0 || to >= lbFiles->count())
            return;
        // takeItem hands the row over before the insertion, so the target counts in the shortened
        // list. With A B C D E, moving C (row 2) down leaves A B D E, and inserting at 3 gives A B
        // D C E.
        lbFiles->insertItem(to, lbFiles->takeItem(row));
        lbFiles->clearSelection();
        lbFiles->setCurrentRow(to);
        changed();
    };
    content->addAction(addAction("actContentMoveUp", "Move &Up", "Ctrl+Up", [move] { move(-1); }));
    content->addAction(addAction("actContentMoveDown", "Move Do&wn", "Ctrl+Down", [move] { move(1); }));
    content->addAction(addAction("actContentSort", "&Sort", "Ctrl+Alt+S", [this] {
        if (m_services.Ask(QStringLiteral("Okay to sort files, this changes the reading order?")) != 6)
            return;
        // Sorts by the whole row text, so folders weigh before file names and digits compare as
        // characters: "Issue 10" comes before "Issue 2".
        lbFiles->sortItems();
        changed();
    }));
    tools->addAction(addAction("actToolsResetAllPositions", "&Reset all Positions", "Ctrl+Alt+P", [this] {
        if (m_services.Ask(QStringLiteral("Are you sure, this will reset reading positions of all the comics in the reading list?")) == 6)
            ResetPositions();
    }));
    tools->addAction(addAction("actToolBookmarkAdd", "&Add to Bookmarks", "Ctrl+F", [this] {
        if (!ListFileName.isEmpty())
            AddToMRUList(m_services.MainIniFile(), QStringLiteral("Bookmarks"), ListFileName, 5000);
    }));
    tools->addAction(addAction("actToolsBookmarkDel", "&Remove from Bookmarks", "Ctrl+Alt+F", [this] {
        if (ListFileName.isEmpty())
            return;
        TSettingsFile settings(m_services.MainIniFile());
        QStringList marks;
        settings.Ini().ReadNumberedList(QStringLiteral("Bookmarks"), marks);
        // Drops each entry that matches this file, so duplicates differing in case go too. The
        // settings file itself changes at Save() below.
        marks.removeIf([this](const QString& m) { return m.compare(ListFileName, Qt::CaseInsensitive) == 0; });
        settings.Ini().WriteNumberedList(QStringLiteral("Bookmarks"), marks);
        if (!settings.Save())
            m_services.Warn(settings.LastError());
    }));
    help->addAction(addAction("actHelpAbout", "&About", "Ctrl+F1", [this] {
        if (QAction* about = m_services.Action(QStringLiteral("actHelpAbout")))
            about->trigger();
    }));
    // The toolbar shares the menu's action objects. Action() looks them up by name and gives null
    // for an unknown one, so these names must match those registered above.
    tb->addActions({Action("actFileNew"), Action("actFileOpen"), Action("actFileSave"), Action("actContentAdd"),
                    Action("actContentAddMulti"), Action("actContentAddDir"), Action("actContentDel"),
                    Action("actContentMoveUp"), Action("actContentMoveDown")});

    m_tabs = new QTabWidget(this);
    lbFiles = new QListWidget(m_tabs);
    lbFiles->setObjectName(QStringLiteral("lbFiles"));
    lbFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbFiles->setAlternatingRowColors(true);
    lbFiles->setStyleSheet(QStringLiteral("QListWidget { background: #696969; alternate-background-color: #A4A4A4; color: white; }"
                                          "QListWidget::item { height: 22px; padding-left: 8px; }"));
    m_tabs->addTab(lbFiles, QStringLiteral("Files"));
    auto* options = new QWidget(m_tabs);
    auto* ol = new QVBoxLayout(options);
    stIndex = new QLabel(QStringLiteral("Index (0) : "), options);
    sbIndex = new QScrollBar(Qt::Horizontal, options);
    sbIndex->setObjectName(QStringLiteral("sbIndex"));
    // An empty list still needs a valid range. From here on the maximum follows the row count, in
    // changed(), in LoadFromFile() and on the timer.
    sbIndex->setRange(0, 0);
    lblFilename = new QLabel(QStringLiteral("Filename: "), options);
    lblFilename->setObjectName(QStringLiteral("lblFilename"));
    ol->addWidget(stIndex);
    ol->addWidget(sbIndex);
    ol->addWidget(lblFilename);
    ol->addStretch(1);
    m_tabs->addTab(options, QStringLiteral("&Options"));
    lay->addWidget(m_tabs, 1);
    connect(sbIndex, &QScrollBar::valueChanged, this, &TfrmDLGReadingList::indexChanged);

    tmrUpdate = new QTimer(this);
    tmrUpdate->setInterval(250);
    connect(tmrUpdate, &QTimer::timeout, this, &TfrmDLGReadingList::tmrUpdateTimer);
    tmrUpdate->start();
    RefreshRecent();
    // Called once by hand so that the title is right before the timer first fires.
    tmrUpdateTimer();
}

// The dialog owns the action; m_actions just keeps a pointer for lookup by name. The base class's
// addAction must be named in full because this method hides it, and it is what ties the shortcut
// to the dialog.
QAction* TfrmDLGReadingList::addAction(const QString& name, const QString& caption, const QString& shortcut,
                                       std::function<void()> fn)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (!shortcut.isEmpty())
        a->setShortcut(QKeySequence::fromString(shortcut));
    connect(a, &QAction::triggered, this, [fn] { fn(); });
    QWidget::addAction(a);
    m_actions.insert(name, a);
    return a;
}

QStringList TfrmDLGReadingList::Rows() const
{
    QStringList rows;
    for (int i = 0; i < lbFiles->count(); ++i)
        rows << lbFiles->item(i)->text();
    return rows;
}

// A path already listed is skipped before changed() is called, so adding it again does not mark
// the list as modified.
void TfrmDLGReadingList::append(const QString& path)
{
    m_tabs->setCurrentIndex(0);
    if (listed(Rows(), path))
        return;
    lbFiles->addItem(path);
    changed();
}

void TfrmDLGReadingList::changed()
{
    // The index is a row number, so five rows give a maximum of 4, and an empty list gives 0
    // instead of -1. Lowering the maximum pulls a larger slider value down with it.
    sbIndex->setMaximum(std::max(0, lbFiles->count() - 1));
    ListModified = true;
}

void TfrmDLGReadingList::indexChanged()
{
    const int i = sbIndex->value();
    stIndex->setText(QStringLiteral("Index (") + QString::number(i) + QStringLiteral(") : "));
    // The slider rests at 0 for an empty list, where there is no row 0 to name, hence the second
    // text.
    lblFilename->setText(i < lbFiles->count() ? QStringLiteral("Filename: ") + QFileInfo(lbFiles->item(i)->text()).fileName()
                                              : QStringLiteral("Filename: Out of Range!"));
}

bool TfrmDLGReadingList::LoadFromFile(const QString& path)
{
    TReadingList l;
    if (!l.Load(path))
        return false;
    ListFileName = path;
    m_tabs->setCurrentIndex(0);
    AddToMRUList(m_services.MainIniFile(), QStringLiteral("MRU"), path, 250);
    lbFiles->clear();
    lbFiles->addItems(l.Files);
    // The range has to grow before the value is set. After a three-row list the maximum is 2, and
    // a stored index of 7 would be cut to 2.
    sbIndex->setMaximum(std::max(0, lbFiles->count() - 1));
    sbIndex->setValue(l.Index);
    // setValue sends no signal when the number stays the same, yet the comic behind it has
    // changed, so the labels are refreshed directly.
    indexChanged();
    ListModified = false;
    RefreshRecent();
    return true;
}

bool TfrmDLGReadingList::SaveToFile(const QString& path)
{
    TReadingList l;
    l.Load(path);  // other keys and the header stay as they are
    l.Files = Rows();
    l.Index = sbIndex->value();
    QString error;
    // The name, the modified mark and the recent list are updated after a successful write; a
    // failed one leaves the editor's state as it was.
    if (!l.Save(path, &error)) {
        m_services.Warn(error);
        return false;
    }
    ListFileName = path;
    AddToMRUList(m_services.MainIniFile(), QStringLiteral("MRU"), path, 250);
    indexChanged();
    ListModified = false;
    RefreshRecent();
    return true;
}

void TfrmDLGReadingList::RefreshRecent()
{
    mnuRecent->clear();
    TSettingsFile settings(m_services.MainIniFile());
    QStringList mru;
    settings.Ini().ReadNumberedList(QStringLiteral("MRU"), mru);
    for (const QString& e : mru) {
        // The recent list is shared with other kinds of document, such as comics, so other
        // extensions are left out here.
        if (LowerFileExt(e) != QLatin1String(".tklst"))
            continue;
        connect(mnuRecent->addAction(QFileInfo(e).fileName()), &QAction::triggered, this, [this, e] {
            if (QFileInfo::exists(e))
                LoadFromFile(e);
        });
    }
    mnuRecent->setEnabled(!mnuRecent->isEmpty());
}

void TfrmDLGReadingList::ResetPositions()
{
    m_tabs->setCurrentIndex(0);
    // Needs a list that has a file. The positions reset are those of the rows now shown, including
    // ones not yet saved.
    if (ListFileName.isEmpty())
        return;
    for (const QString& r : Rows())
        SetComicLastPage(r, 0);
}

// Polls instead of being called after each edit, so code that sets ListModified or ListFileName
// need not touch the title. A change shows within about 250 ms.
void TfrmDLGReadingList::tmrUpdateTimer()
{
    sbIndex->setMaximum(std::max(0, lbFiles->count() - 1));
    QString caption = QStringLiteral("Tovak :: Reading List Editor :: ")
                      + (ListFileName.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(ListFileName).fileName());
    if (ListModified)
        caption += QStringLiteral(" - Modified");
    setWindowTitle(caption);
}

// Escape, the window's close button and Exit reach this through QDialog's reject, so the question
// is asked in one place. Saving reuses the Save command, which asks for a name if there is none.
void TfrmDLGReadingList::done(int r)
{
    if (ListModified && m_services.Ask(QStringLiteral("File is modified, save first?")) == 6)
        Action("actFileSave")->trigger();
    QDialog::done(r);
}

void ShowReadingListEditor(IVistrelServices& services, const QString& caption, const QString& listPath)
{
    // The dialog lives on the stack for the length of ExecDialog. If the list cannot be loaded,
    // the editor opens empty and untitled.
    TfrmDLGReadingList d(services, services.ParentWidget());
    if (!listPath.isEmpty())
        d.LoadFromFile(listPath);
    if (!caption.isEmpty())
        d.setWindowTitle(caption);
    services.ExecDialog(d);
}
