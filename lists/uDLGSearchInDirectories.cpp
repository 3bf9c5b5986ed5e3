/*
 * Collects a folder, a file filter and a list of criteria, runs the search on a worker thread and
 * lists the matches, which can be saved or handed to a new image list. A non-null m_progress means
 * a search is running, and nearly all the search methods branch on it. The worker gets its own
 * copy of the request and shares only the progress record, which a timer polls for new matches and
 * which carries the Stop flag back. finishSearch() ends each run, whether the future's signal or
 * WaitForSearch() calls it. Closing the dialog by any button goes through done(), which stops the
 * search and saves the settings.
 */
#include "uDLGSearchInDirectories.h"

#include "lists/uFrameIVList.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "browse/uFrameImageBrowser.h"
#include "foundation/uAsk.h"
#include "foundation/uDLGInputTXT.h"
#include "foundation/uDialogUtil.h"
#include "foundation/uFileKinds.h"
#include "foundation/uFileUtils.h"
#include "foundation/uHost.h"
#include "foundation/uListFiles.h"
#include "foundation/uTextUtils.h"
#include "foundation/uWarning.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"
#include "shell/uOpenCommands.h"
#include "uDLGSearchCriteria.h"

namespace {

const QString kSection = QStringLiteral("Dialogs");
const QString kTitle = QStringLiteral("Search In Directories");
// How many unreadable folders the report names before it only counts the rest.
constexpr int kSkippedShown = 20;

// The action is added to the owner because its shortcut works only while the focus is in a widget
// that holds the action or in a child of it. The owner is the dialog in each call here, so the
// keys work from all tabs, not just the one whose toolbar shows the button.
QAction* makeAction(QWidget* owner, const QString& text, const QKeySequence& key, const QString& icon)
{
    auto* a = new QAction(QIcon::fromTheme(icon), text, owner);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    owner->addAction(a);
    return a;
}

// Hands the new layout back through the reference, so one variable in the constructor can serve
// for filling the page.
QWidget* formPage(QTabWidget* tabs, const QString& caption, QFormLayout*& form)
{
    auto* page = new QWidget(tabs);
    form = new QFormLayout(page);
    tabs->addTab(page, caption);
    return page;
}

} // namespace

// Builds the widgets, then the replaceable callbacks, then the connections, and reads the settings
// last, because ReadSettings() fills widgets and relies on all of them being there.
TfrmDLGSearchInDirectories::TfrmDLGSearchInDirectories(IVistrelServices& services, const QString& iniFile,
                                                       QWidget* parent)
    : QDialog(parent ? parent : services.ParentWidget()), m_services(services), m_ini(iniFile)
{
    setWindowTitle(kTitle);
    auto* lay = new QVBoxLayout(this);
    auto* header = new QLabel(QStringLiteral("  Search in Directories"), this);
    QFont hf = header->font();
    hf.setBold(true);
    hf.setPointSizeF(hf.pointSizeF() * 1.3);
    header->setFont(hf);
    lay->addWidget(header);

    pcMain = new QTabWidget(this);
    lay->addWidget(pcMain, 1);

    // General options.
    QFormLayout* form = nullptr;
    tsGeneralOptions = formPage(pcMain, QStringLiteral("General Options"), form);
    deSource = new QLineEdit(tsGeneralOptions);
    deSource->setPlaceholderText(QStringLiteral("Enter directory or use button to browse"));
    auto* browse = new QToolButton(tsGeneralOptions);
    browse->setIcon(QIcon::fromTheme(QStringLiteral("folder-open")));
    browse->setText(QStringLiteral("..."));
    auto* srcRow = new QHBoxLayout;
    srcRow->addWidget(deSource, 1);
    srcRow->addWidget(browse);
    form->addRow(QStringLiteral("Search Directory : "), srcRow);
    chkRecurse = new QCheckBox(QStringLiteral("Recursively Search Directories Under Source ? "), tsGeneralOptions);
    form->addRow(QStringLiteral("Recursively Search : "), chkRecurse);
    cboFilter = new QComboBox(tsGeneralOptions);
    cboFilter->addItems({QStringLiteral("Known Formats"), QStringLiteral("Writable Image Formats"),
                         QStringLiteral("Any File (*.*)")});
    form->addRow(QStringLiteral("Search Filter : "), cboFilter);
    txtSearchExt = new QLineEdit(tsGeneralOptions);
    // The text follows the filter choice and is what the search request takes as its extensions,
    // so the user sees the list that is used.
    txtSearchExt->setReadOnly(true);
    form->addRow(QStringLiteral("Extensions : "), txtSearchExt);

    // Criteria.
    tsCriteria = new QWidget(pcMain);
    pcMain->addTab(tsCriteria, QStringLiteral("Criteria"));
    auto* critLay = new QVBoxLayout(tsCriteria);
    auto* andForm = new QFormLayout;
    chkAND = new QCheckBox(QStringLiteral("Criteria are 'AND' together, Unchecked means 'OR' for each"), tsCriteria);
    andForm->addRow(QStringLiteral("Criteria AND : "), chkAND);
    critLay->addLayout(andForm);
    auto* critBar = new QToolBar(tsCriteria);
    critBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actCritAdd = makeAction(this, QStringLiteral("&Add"), QKeySequence(Qt::CTRL | Qt::Key_A), QStringLiteral("list-add"));
    actCritEdit = makeAction(this, QStringLiteral("&Edit"), QKeySequence(Qt::CTRL | Qt::Key_E), QStringLiteral("document-edit"));
    actCritDelete = makeAction(this, QStringLiteral("&Delete"), QKeySequence(Qt::CTRL | Qt::Key_Delete), QStringLiteral("list-remove"));
    actCritClear = makeAction(this, QStringLiteral("C&lear"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete), QStringLiteral("edit-clear"));
    actCritUp = makeAction(this, QStringLiteral("Move - &Up"), QKeySequence(Qt::CTRL | Qt::Key_Up), QStringLiteral("go-up"));
    actCritDown = makeAction(this, QStringLiteral("Move - &Down"), QKeySequence(Qt::CTRL | Qt::Key_Down), QStringLiteral("go-down"));
    for (QAction* a : {actCritAdd, actCritEdit, actCritDelete, actCritClear, actCritUp, actCritDown})
        critBar->addAction(a);
    critLay->addWidget(critBar);
    lvCriteria = new QTreeWidget(tsCriteria);
    lvCriteria->setRootIsDecorated(false);
    lvCriteria->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvCriteria->setHeaderLabels({QStringLiteral("Type"), QStringLiteral("Parameter One"), QStringLiteral("Parameter Two"),
                                 QStringLiteral("Parameter Three"), QStringLiteral("Parameter Four")});
    lvCriteria->header()->setSectionsClickable(false);
    lvCriteria->header()->setStretchLastSection(false);
    lvCriteria->setColumnWidth(0, 150);
    lvCriteria->setColumnWidth(1, 250);
    lvCriteria->setColumnWidth(2, 449);
    // A criterion row fills three columns only; the last two stay out of sight.
    lvCriteria->setColumnHidden(3, true);
    lvCriteria->setColumnHidden(4, true);
    critLay->addWidget(lvCriteria, 1);
    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(new QLabel(QStringLiteral("Presets : "), tsCriteria));
    cboPreset = new QComboBox(tsCriteria);
    presetRow->addWidget(cboPreset, 1);
    btnAddSavePreset = new QPushButton(QStringLiteral("+"), tsCriteria);
    btnDeletePreset = new QPushButton(QStringLiteral("-"), tsCriteria);
    // QPushButtons in a dialog become auto-default, and pressing Enter could trigger them.
    // Switching that off here and on the search button leaves Enter to OK.
    for (QPushButton* b : {btnAddSavePreset, btnDeletePreset}) {
        b->setAutoDefault(false);
        b->setFixedWidth(32);
        presetRow->addWidget(b);
    }
    critLay->addLayout(presetRow);

    // Output.
    tsOutput = new QWidget(pcMain);
    pcMain->addTab(tsOutput, QStringLiteral("Output"));
    auto* outLay = new QVBoxLayout(tsOutput);
    auto* outBar = new QToolBar(tsOutput);
    outBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actOutputSaveAs = makeAction(this, QStringLiteral("Save &As..."), QKeySequence(Qt::CTRL | Qt::Key_S), QStringLiteral("document-save-as"));
    actOutputClear = makeAction(this, QStringLiteral("&Clear"), QKeySequence(Qt::CTRL | Qt::Key_F5), QStringLiteral("edit-clear-list"));
    outBar->addAction(actOutputSaveAs);
    outBar->addAction(actOutputClear);
    outLay->addWidget(outBar);
    lbOutput = new QListWidget(tsOutput);
    outLay->addWidget(lbOutput, 1);

    // Progress and buttons.
    pbar = new QProgressBar(this);
    pbar->setRange(0, 0);
    pbar->setValue(0);
    pbar->setRange(0, 1);
    lay->addWidget(pbar);
    auto* buttons = new QHBoxLayout;
    btnSearch = new QPushButton(QIcon::fromTheme(QStringLiteral("edit-find")), QStringLiteral("&Search"), this);
    btnSearch->setAutoDefault(false);
    actExeSearch = makeAction(this, QStringLiteral("&Search"), QKeySequence(Qt::Key_F9), QString());
    buttons->addWidget(btnSearch);
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnOK->setDefault(true);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    lay->addLayout(buttons);

    m_poll = new QTimer(this);
    // Ten times a second: matches appear steadily without the list being touched for each single
    // file.
    m_poll->setInterval(100);

    // The questions, as the running program asks them.
    Ask = [](const QString& m) { return AskQuestion(m); };
    // Questions, warnings and sub-dialogs go through these members, so a caller can replace them
    // and drive the dialog without windows. They are called without a test for being set, apart
    // from ListSaved, which may be empty.
    Warn = [](const QString& t, const QString& m) { ShowWarning(t, m); };
    InputName = [](const QString& c, const QString& p, const QString& d) { return InputText(c, p, d); };
    // Cancelling leaves the caller's row untouched. A new criterion opens on the editor's
    // defaults; an existing one is loaded into it first.
    EditCriterion = [this](TSearchCriterion& row, bool adding) {
        TfrmDLGSearchCriteria dlg(this);
        if (!adding)
            dlg.SetCriterion(row);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        row = dlg.Criterion();
        return true;
    };
    ChooseSaveName = [this](const QString& start) {
        QString name = m_services.ChooseSaveFile(QStringLiteral("Save to IVList..."), QStringLiteral("IVList Files|*.ivList"),
                                                 start, true, QStringLiteral("ivList"));
        // Adds the extension only when there is none: "trip" becomes "trip.ivList", while
        // "trip.txt" stays as chosen.
        if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
            name += QStringLiteral(".ivList");
        return name;
    };
    ListSaved = [this](const QString& name) { m_services.AddToMRU(QStringLiteral("Recent"), name, 500); };

    connect(browse, &QToolButton::clicked, this, [this] {
        const QString dir = m_services.ChooseFolder(QStringLiteral("Select Directory to Search"), deSource->text());
        if (!dir.isEmpty())
            deSource->setText(EnsureTrailingBackslash(dir));
    });
    connect(cboFilter, &QComboBox::currentIndexChanged, this, [this] { cboFilterChange(); });
    connect(actCritAdd, &QAction::triggered, this, [this] { actCritAddExecute(); });
    connect(actCritEdit, &QAction::triggered, this, [this] { actCritEditExecute(); });
    connect(actCritDelete, &QAction::triggered, this, [this] { actCritDeleteExecute(); });
    connect(actCritClear, &QAction::triggered, this, [this] { actCritClearExecute(); });
    connect(actCritUp, &QAction::triggered, this, [this] { actCritUpExecute(); });
    connect(actCritDown, &QAction::triggered, this, [this] { actCritDownExecute(); });
    connect(lvCriteria, &QTreeWidget::itemDoubleClicked, this, [this] { actCritEditExecute(); });
    // activated fires only for a choice made by the user. With currentIndexChanged, adding,
    // removing or restoring entries in code would load a preset and wipe the rows on the Criteria
    // tab.
    connect(cboPreset, &QComboBox::activated, this, [this](int i) {
        if (i >= 0)
            LoadPreset(cboPreset->itemText(i));
    });
    connect(btnAddSavePreset, &QPushButton::clicked, this, [this] { btnAddSavePresetClick(); });
    connect(btnDeletePreset, &QPushButton::clicked, this, [this] { btnDeletePresetClick(); });
    connect(actExeSearch, &QAction::triggered, this, [this] { actExeSearchExecute(); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { actExeSearchExecute(); });
    connect(actOutputSaveAs, &QAction::triggered, this, [this] { actOutputSaveAsExecute(); });
    connect(actOutputClear, &QAction::triggered, this, [this] { actOutputClearExecute(); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_poll, &QTimer::timeout, this, [this] { pollSearch(); });
    // The watcher lives in the window's thread, so its signal arrives through the event loop and
    // finishSearch() may touch the widgets.
    connect(&m_watcher, &QFutureWatcher<TSearchResult>::finished, this, [this] { finishSearch(); });

    pcMain->setCurrentWidget(tsGeneralOptions);
    ReadSettings();
    resize(900, 560);
}

TfrmDLGSearchInDirectories::~TfrmDLGSearchInDirectories()
{
    // The job holds its own copy of the request and shares only the progress record, but
    // the watcher must not outlive a running future unnoticed.
    if (m_progress) {
        // done() normally has ended the search already; this path is for a dialog destroyed while
        // one still runs. The flag is raised first so the wait lasts only until the job notices
        // it.
        m_progress->Stop = true;
        m_watcher.waitForFinished();
    }
}

// ---- Settings and presets -----------------------------------------------------------------

void TfrmDLGSearchInDirectories::ReadSettings()
{
    deSource->setText(m_ini.ReadString(kSection, QStringLiteral("SearchInDirectory_Dir"), QString()));
    // The key is spelled the same way in WriteSettings(); changing just one of them would lose the
    // saved choice.
    chkRecurse->setChecked(m_ini.ReadBool(kSection, QStringLiteral("SearchInDirectory_Recuse"), false));
    const int filter = m_ini.ReadInteger(kSection, QStringLiteral("SearchInDirectory_Filter"), 0);
    // Keeps a stored index within the list: with three filters, 7 becomes 2 and -1 becomes 0.
    cboFilter->setCurrentIndex(qBound(0, filter, cboFilter->count() - 1));
    chkAND->setChecked(m_ini.ReadBool(kSection, QStringLiteral("SearchInDirectory_AND"), false));
    cboPreset->clear();
    cboPreset->addItems(ReadSearchPresetNames(m_ini));
    // Starts with no preset chosen, because the criteria list is not filled from one at this
    // point.
    cboPreset->setCurrentIndex(-1);
    // Called directly because restoring the index the combo box already has emits no signal, and
    // the extensions field would stay empty.
    cboFilterChange();
}

void TfrmDLGSearchInDirectories::WriteSettings()
{
    m_ini.WriteString(kSection, QStringLiteral("SearchInDirectory_Dir"), deSource->text());
    m_ini.WriteBool(kSection, QStringLiteral("SearchInDirectory_Recuse"), chkRecurse->isChecked());
    m_ini.WriteInteger(kSection, QStringLiteral("SearchInDirectory_Filter"), cboFilter->currentIndex());
    m_ini.WriteBool(kSection, QStringLiteral("SearchInDirectory_AND"), chkAND->isChecked());
    // Rewrites the preset names from the combo box, which is the working copy of that list; the
    // rows of each preset are stored separately when it is saved.
    savePresetNames();
    saveIni();
}

void TfrmDLGSearchInDirectories::savePresetNames()
{
    QStringList names;
    for (int i = 0; i < cboPreset->count(); ++i)
        names.append(cboPreset->itemText(i));
    WriteSearchPresetNames(m_ini, names);
}

void TfrmDLGSearchInDirectories::saveIni()
{
    // A failed save is only reported in the status line, so it does not keep the dialog from
    // closing.
    if (!m_ini.UpdateFile())
        m_services.ShowStatus(QStringLiteral("Could not save settings: ") + m_ini.LastError());
}

void TfrmDLGSearchInDirectories::LoadPreset(const QString& name)
{
    // Replaces the current rows without asking; a name with no stored rows leaves the list empty.
    lvCriteria->clear();
    for (const TSearchCriterion& row : ReadSearchPreset(m_ini, name))
        AddCriterionRow(row);
}

void TfrmDLGSearchInDirectories::btnAddSavePresetClick()
{
    const QString name = InputName(kTitle, QStringLiteral("Enter Preset Name: "), cboPreset->currentText());
    // Blank names and a cancelled prompt end here. Otherwise the name is used as typed, spaces
    // included.
    if (name.trimmed().isEmpty())
        return;
    // Saving under a name already listed overwrites that preset's rows and adds no second entry.
    if (cboPreset->findText(name, Qt::MatchExactly) < 0) {
        // Adding the first entry to an empty combo box makes it current, so the former index is
        // put back, -1 included.
        const int keep = cboPreset->currentIndex();
        cboPreset->addItem(name);
        cboPreset->setCurrentIndex(keep);
    }
    WriteSearchPreset(m_ini, name, Criteria());
    savePresetNames();
    saveIni();
}

void TfrmDLGSearchInDirectories::btnDeletePresetClick()
{
    const int i = cboPreset->currentIndex();
    if (i < 0)
        return;
    const QString name = cboPreset->itemText(i);
    // Anything but a clear yes keeps the preset.
    if (Ask(QStringLiteral("This will delete [") + name + QStringLiteral("]! Are you sure?")) != mrYes)
        return;
    EraseSearchPreset(m_ini, name);
    // The rows on screen stay, even though the combo box may move on to a neighbouring preset.
    cboPreset->removeItem(i);
    savePresetNames();
    saveIni();
}

void TfrmDLGSearchInDirectories::cboFilterChange()
{
    txtSearchExt->setText(SearchFilterExtensions(cboFilter->currentIndex()));
    // Moves the view to the start, since setText() leaves the cursor at the end and a long list
    // would show only its tail.
    txtSearchExt->setCursorPosition(0);
}

// ---- Criterion rows -----------------------------------------------------------------------

void TfrmDLGSearchInDirectories::setRow(QTreeWidgetItem* item, const TSearchCriterion& row)
{
    item->setText(0, row.Type);
    item->setText(1, row.Param1);
    item->setText(2, row.Param2);
    item->setIcon(0, QIcon::fromTheme(QStringLiteral("edit-find")));
}

void TfrmDLGSearchInDirectories::AddCriterionRow(const TSearchCriterion& row)
{
    // Giving the tree as parent appends the item to it at once, and the tree owns it from then on.
    auto* item = new QTreeWidgetItem(lvCriteria);
    setRow(item, row);
}

QVector<TSearchCriterion> TfrmDLGSearchInDirectories::Criteria() const
{
    // The tree's texts are the only store of the criteria, so searching, saving a preset and
    // editing all read them back from columns 0 to 2.
    QVector<TSearchCriterion> rows;
    for (int i = 0; i < lvCriteria->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lvCriteria->topLevelItem(i);
        rows.append({item->text(0), item->text(1), item->text(2)});
    }
    return rows;
}

void TfrmDLGSearchInDirectories::actCritAddExecute()
{
    TSearchCriterion row;
    if (!EditCriterion(row, true))
        return;
    // The editor gives an empty Type when no valid type is chosen; such a row is never added.
    if (row.Type.isEmpty()) {
        Warn(QStringLiteral("Search in Directories"), QStringLiteral("Cannot search by that!"));
        return;
    }
    AddCriterionRow(row);
}

void TfrmDLGSearchInDirectories::actCritEditExecute()
{
    QTreeWidgetItem* item = lvCriteria->currentItem();
    // The current item can be unselected, for example after a Ctrl+click, and then there is
    // nothing the user has visibly picked to edit.
    if (!item || !item->isSelected())
        return;
    TSearchCriterion row{item->text(0), item->text(1), item->text(2)};
    if (!EditCriterion(row, false))
        return;
    if (row.Type.isEmpty()) {
        Warn(QStringLiteral("Search in Directories"), QStringLiteral("Cannot search by that!"));
        return;
    }
    // The row is rewritten in place, so its position in the list stays the same.
    setRow(item, row);
}

void TfrmDLGSearchInDirectories::actCritDeleteExecute()
{
    const QList<QTreeWidgetItem*> selected = lvCriteria->selectedItems();
    if (selected.isEmpty())
        return;
    if (Ask(QStringLiteral("Delete [") + IntToStrThousands(selected.size()) + QStringLiteral("] items?")) == mrNo)
        return;
    // Deleting an item also takes it out of the tree. That is sound while looping because
    // selectedItems() returned a separate list of pointers.
    qDeleteAll(selected);
}

void TfrmDLGSearchInDirectories::actCritClearExecute()
{
    const int count = lvCriteria->topLevelItemCount();
    if (count == 0)
        return;
    if (Ask(QStringLiteral("Delete [") + IntToStrThousands(count) + QStringLiteral("] items?")) == mrNo)
        return;
    lvCriteria->clear();
}

void TfrmDLGSearchInDirectories::moveRow(int delta)
{
    QTreeWidgetItem* item = lvCriteria->currentItem();
    if (!item)
        return;
    const int from = lvCriteria->indexOfTopLevelItem(item);
    // The target index holds for both directions because the item is taken out before it is put
    // back. With A, B, C, moving A down takes it from 0, leaves B, C, and inserting at 1 gives B,
    // A, C.
    const int to = from + delta;
    if (to < 0 || to >= lvCriteria->topLevelItemCount())
        return;
    // In single-selection mode the moved row ends up as the only one selected, whatever was
    // selected before; the mode is put back at the end. takeTopLevelItem() does not delete the
    // item, so it can be inserted again.
    lvCriteria->setSelectionMode(QAbstractItemView::SingleSelection);
    lvCriteria->takeTopLevelItem(from);
    lvCriteria->insertTopLevelItem(to, item);
    lvCriteria->setCurrentItem(item);
    item->setSelected(true);
    lvCriteria->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void TfrmDLGSearchInDirectories::actCritUpExecute() { moveRow(-1); }
void TfrmDLGSearchInDirectories::actCritDownExecute() { moveRow(1); }

// ---- Search -------------------------------------------------------------------------------

void TfrmDLGSearchInDirectories::actExeSearchExecute()
{
    // The button and F9 serve as Stop while a search runs. The run is then ended by
    // finishSearch(), not here.
    if (m_progress) {
        StopSearch();
        return;
    }
    if (lvCriteria->topLevelItemCount() == 0) {
        Warn(kTitle, QStringLiteral("Cannot search with no criteria!"));
        return;
    }
    const QString folder = EnsureTrailingBackslash(deSource->text().trimmed());
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        Warn(kTitle, QStringLiteral("Search Dirctory Is Empty"));
        return;
    }
    // Everything that can refuse the search has been tested by now, so the former results are
    // dropped only when a new search really starts.
    lbOutput->clear();
    pcMain->setCurrentWidget(tsOutput);

    // Filled from the widgets here, in the window's thread; the worker must never read them
    // itself, and edits made during the search do not affect it.
    TSearchRequest request;
    request.Folder = folder;
    request.Extensions = txtSearchExt->text();
    request.Recurse = chkRecurse->isChecked();
    request.And = chkAND->isChecked();
    request.Criteria = Criteria();
    // Kept for the final status line, since the directory field may be edited while the search
    // runs.
    m_searchFolder = folder;
    m_progress = std::make_shared<TSearchProgress>();
    // The job keeps the progress record alive on its own, whatever happens to the window.
    std::shared_ptr<TSearchProgress> progress = m_progress;
    // The lambda captures the request and the shared pointer by value, so neither depends on this
    // function's locals or on the dialog.
    m_watcher.setFuture(QtConcurrent::run([request, progress] { return RunSearch(request, progress.get()); }));
    pbar->setRange(0, 0);  // busy until the file count is known
    btnSearch->setText(QStringLiteral("&Stop"));
    btnSearch->setIcon(QIcon::fromTheme(QStringLiteral("process-stop")));
    // The results are not complete yet, so they cannot be accepted. Cancel stays available and
    // stops the search through done().
    btnOK->setEnabled(false);
    m_poll->start();
}

void TfrmDLGSearchInDirectories::StopSearch()
{
    // Only raises the flag; the job ends when it next looks at it, and the window stays usable
    // until then.
    if (m_progress)
        m_progress->Stop = true;
}

void TfrmDLGSearchInDirectories::WaitForSearch()
{
    if (!m_progress)
        return;
    // Blocks the window's thread until the job ends, so a caller that wants a quick end sets Stop
    // first. The finished signal still comes later and finds m_progress empty.
    m_watcher.waitForFinished();
    finishSearch();
}

void TfrmDLGSearchInDirectories::pollSearch()
{
    if (!m_progress)
        return;
    const int total = m_progress->Total.load();
    // A negative total means the files have not been counted yet, and the bar keeps its busy look.
    if (total >= 0) {
        // Both range and value are shifted down by one: with 10 files the range is 0 to 9, and
        // after 4 files the bar stands at 3. qMax keeps the value from going below 0 before the
        // first file is done.
        pbar->setRange(0, qMax(0, total - 1));
        pbar->setValue(qMax(0, m_progress->Done.load() - 1));
    }
    const QStringList found = m_progress->TakeNew();
    if (!found.isEmpty()) {
        lbOutput->addItems(found);
        // Makes the newest match current, which scrolls the list along with the search.
        lbOutput->setCurrentRow(lbOutput->count() - 1);
    }
}

void TfrmDLGSearchInDirectories::finishSearch()
{
    // Two callers can reach this for one search, the watcher's signal and WaitForSearch(). The
    // first one does the work and clears m_progress; the second returns here. The second test
    // keeps a late signal from ending a search that is still running.
    if (!m_progress || !m_watcher.future().isFinished())
        return;
    // Picks up what was found since the last tick. This must come before the reset below, because
    // pollSearch() does nothing without m_progress.
    pollSearch();
    m_poll->stop();
    m_last = m_watcher.result();
    // From here on the dialog counts as idle, so a new search can start and done() no longer
    // waits.
    m_progress.reset();
    // The list holds exactly the job's matches, in the order found.
    if (Results() != m_last.Matches) {
        lbOutput->clear();
        lbOutput->addItems(m_last.Matches);
        lbOutput->setCurrentRow(lbOutput->count() - 1);
    }
    pbar->setRange(0, 1);
    // Full only for a search that ran to its end; a stopped or failed one leaves the bar empty.
    pbar->setValue(m_last.Status == SearchStatus::Done ? 1 : 0);
    btnSearch->setText(QStringLiteral("&Search"));
    btnSearch->setIcon(QIcon::fromTheme(QStringLiteral("edit-find")));
    btnOK->setEnabled(true);

    QString status = QStringLiteral("Search In Directory (") + m_searchFolder + QStringLiteral(") - [")
                     + IntToStrThousands(m_last.Matches.size()) + QStringLiteral("] - Results Found!");
    if (m_last.Status == SearchStatus::Stopped)
        status += QStringLiteral(" (stopped)");
    m_services.ShowStatus(status);
    // Sent before the warnings below, when the results and buttons are already in their final
    // state.
    emit searchFinished();

    if (m_last.Status == SearchStatus::Failed)
        Warn(kTitle, m_last.Message);
    if (!m_last.SkippedFolders.isEmpty()) {
        // With 25 skipped folders, 20 are named and the last line reads "... and 5 more", so the
        // message stays a readable size.
        QStringList shown = m_last.SkippedFolders.mid(0, kSkippedShown);
        if (m_last.SkippedFolders.size() > kSkippedShown)
            shown.append(QStringLiteral("... and %1 more").arg(m_last.SkippedFolders.size() - kSkippedShown));
        Warn(kTitle, QStringLiteral("These folders could not be read and were skipped:\n") + shown.join(QLatin1Char('\n')));
    }
}

QStringList TfrmDLGSearchInDirectories::Results() const
{
    // Reads the visible list instead of m_last, so rows removed with Clear are neither saved nor
    // opened.
    QStringList out;
    for (int i = 0; i < lbOutput->count(); ++i)
        out.append(lbOutput->item(i)->text());
    return out;
}

// ---- Output -------------------------------------------------------------------------------

void TfrmDLGSearchInDirectories::actOutputSaveAsExecute()
{
    // Taken before the file dialog opens, so a search that is still adding matches does not change
    // what gets saved.
    const QStringList list = Results();
    const QString start = EnsureTrailingBackslash(m_services.ProgramOptions().Dirs.LastIVListDir);
    const QString name = ChooseSaveName(start);
    if (name.isEmpty())
        return;
    const ListFileResult r = SaveListFile(name, list);
    if (!r.Ok()) {
        Warn(kTitle, r.Message);
        return;
    }
    // Told only after the file was written, so the recent list gets no entry for a failed save.
    if (ListSaved)
        ListSaved(name);
}

void TfrmDLGSearchInDirectories::actOutputClearExecute()
{
    if (Ask(QStringLiteral("Are you sure?")) != mrYes)
        return;
    // Empties the view only; the criteria and the stored settings are left alone.
    lbOutput->clear();
}

void TfrmDLGSearchInDirectories::done(int r)
{
    // A running search is stopped first; what it found so far stays listed.
    if (m_progress) {
        // The flag must be set before the wait, which would otherwise last for the whole search.
        m_progress->Stop = true;
        WaitForSearch();
    }
    // accept() and reject() both end in done(), so the settings are saved on Cancel as well as on
    // OK.
    WriteSettings();
    QDialog::done(r);
}

// ---- Registration -------------------------------------------------------------------------

namespace {

// Shows the matches as a new untitled image list, or in the tabular view when that is chosen.
void openResults(IVistrelServices& services, const QStringList& files)
{
    // Nothing opens for an empty result or while the program is busy.
    if (services.Busy() || files.isEmpty())
        return;
    OpenUntitledImageList(services, files);
}

} // namespace

void RegisterSearchInDirectoriesDialog()
{
    // Installs the command the rest of the program calls to open this dialog; until this function
    // has run, the command does not lead here.
    TOpenCommands::FindInDirectories = [](IVistrelServices& services, const QString& startFolder) {
        TfrmDLGSearchInDirectories dlg(services, services.MainIniFile(), services.ParentWidget());
        // A given start folder replaces the one restored from the settings, and since done() saves
        // the field, it is also the folder offered next time.
        if (!startFolder.isEmpty())
            dlg.deSource->setText(EnsureTrailingBackslash(startFolder));
        if (dlg.exec() != QDialog::Accepted)
            return;
        // The dialog is a local object that outlives exec(), so its result list can still be read
        // after it has closed.
        openResults(services, dlg.Results());
    };
}
