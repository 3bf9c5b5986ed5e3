/*
 * Runs the batch resize window, whose controls hold the job itself: SetJob fills them from a
 * TBatchResizeJob and CurrentJob reads them back. The constructor builds the controls, then the
 * job file commands that reach them through hooks, then the runner. Go takes a copy of the job and
 * passes it to RunBatchResize through the runner; callbacks bring log lines and bar steps back,
 * and finishRun stores the result and signals the end. Two timers poll the lists and fields to
 * keep the caption, buttons and footer current, and both hold back while Running() is true.
 */
#include "uDLGBatchResize.h"

#include "shell/uDLGSizePresets.h"

#include "uBatchCommon.h"
#include "uJobFileCommands.h"

#include "foundation/uAsk.h"
#include "foundation/uBigIni.h"
#include "foundation/uFileListView.h"
#include "foundation/uSettings.h"
#include "foundation/uDLGRenameMask.h"
#include "foundation/uDialogUtil.h"
#include "foundation/uFileKinds.h"
#include "foundation/uFileUtils.h"
#include "foundation/uHost.h"
#include "foundation/uImageIO.h"
#include "foundation/uJobRun.h"
#include "foundation/uListFiles.h"
#include "foundation/uQuickView.h"
#include "foundation/uRecentLists.h"
#include "foundation/uResample.h"
#include "foundation/uTextUtils.h"
#include "foundation/uWarning.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString kTitle = QStringLiteral("Tamrindo");

// The history section name and limit are the same pair that actContentSaveToIVListExecute passes
// for saved lists, so a change to one belongs in the other too.
TJobFileKind resizeJobKind()
{
    TJobFileKind k;
    k.Filter = QStringLiteral("Tamrindo Batch Resize Job|*.vtBRJ");
    k.Extension = QStringLiteral(".vtbrj");
    k.NewTitle = QStringLiteral("Create New Batch Resize Job...");
    k.OpenTitle = QStringLiteral("OPen Batch Resize Job...");
    k.SaveAsTitle = QStringLiteral("Save Batch Resize Job...");
    k.MessageTitle = kTitle;
    k.HistorySection = QStringLiteral("MRU");
    k.HistoryLimit = 250;
    k.RecentSection = QStringLiteral("BatchResizeMRU");
    k.RecentLimit = 25;
    k.RecentPruned = true;
    k.BookmarkExtension = QStringLiteral(".vtbrj");
    return k;
}

// The combo, the check for broken presets, the preset editor and the run get their ini path here,
// so a title picked in the window is looked up in the same file when the job runs.
QString presetFile() { return Host().MainIniFile(); }

// Both tables built here depend on row order: CurrentJob copies rows from top to bottom and
// btnStringMove shifts them by index. Sorting therefore stays off. In-place editing is off as
// well, because a cell edit would bypass the Save buttons, cleanEdit and touch().
QTreeWidget* reportList(QWidget* parent, const QStringList& columns)
{
    auto* l = new QTreeWidget(parent);
    l->setHeaderLabels(columns);
    l->setRootIsDecorated(false);
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    l->setSortingEnabled(false);
    l->setUniformRowHeights(true);
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return l;
}

QToolButton* toolButton(QWidget* parent, const QString& text, const QString& hint = QString())
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

// Giving the list as parent appends the new row at the end and makes the list its owner, so
// callers may ignore the returned pointer. The add buttons use it to select the row.
QTreeWidgetItem* addTextRow(QTreeWidget* list, const QString& a, const QString& b)
{
    auto* it = new QTreeWidgetItem(list);
    it->setText(0, a);
    it->setText(1, b);
    return it;
}

}

// The order of the steps matters. buildUi creates the menus and fields that the hooks and SetMenus
// need, m_jobFile must exist before EnableControls or RefreshMenus is called, and the runner comes
// last. The refresh calls made before that rely on Running() giving false while m_job is still
// null.
TfrmDLGBatchResize::TfrmDLGBatchResize(IVistrelServices& services, QWidget* parent)
    : QDialog(parent), m_services(services)
{
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setAcceptDrops(true);
    buildUi();
    TJobFileHooks hooks;
    // Reading ends in SetJob, which replaces the lists and settings as a whole. The old log goes
    // too, since it belongs to the previous job.
    hooks.Read = [this](const QString& path) {
        pcMain->setCurrentIndex(0);
        TBatchResizeJob job;
        LoadBatchResizeJob(path, job);
        SetJob(job);
        lbLog->clear();
    };
    hooks.Write = [this](const QString& path, QString* error) { return SaveBatchResizeJob(path, CurrentJob(), error); };
    hooks.Clear = [this] {
        // The replacement table and the overwrite choice carry over into the new job.
        TBatchResizeJob fresh;
        // CurrentJob reads the table from the controls, so this must come before SetJob, which
        // empties them. What is not copied into fresh takes the defaults of TBatchResizeJob.
        fresh.Replacements = CurrentJob().Replacements;
        fresh.Options.Overwrite = chkOverWrite->isChecked();
        SetJob(fresh);
        lbLog->clear();
        cboPresets->setCurrentIndex(-1);
        txtSubDirectory->clear();
    };
    // The update is called directly so that the caption and the Save command follow a change at
    // once, without waiting up to 250 ms for the next tick.
    hooks.Changed = [this] { tmrUpdateTimer(); };
    hooks.Running = [this] { return Running(); };
    // The hooks capture this, so m_jobFile must not outlive the window; holding it as a member
    // ensures that. The local hooks object has been moved from after this line and must not be
    // used again.
    m_jobFile = std::make_unique<TJobFileCommands>(m_services, this, resizeJobKind(), std::move(hooks), FileName, Modified);
    m_jobFile->SetMenus(mnuRecent, mnuBookmarks, actBookMarkAdd);
    RefreshPresets();
    pcMain->setCurrentIndex(0);
    // With false this first enables the controls and then lets tmrUpdateTimer switch off those
    // that have nothing to work on, which gives an empty new window its starting state.
    EnableControls(false);
    RefreshMenus();
    tmrUpdateTimer();
    tmrUpdateFooterTimer();

    // Created after the controls, because the lists handed over below take the pointers as they
    // are now. A new control that must be locked during a run has to be added here as well as in
    // EnableControls.
    m_job = new TJobRunner(m_services, this, this);
    m_job->AddCommands({actApplicationExit, actContentAddFiles, actContentAddDirectory, actContentAddIVList, actContentDelete,
                        actContentClear, actContentCheck, actContentSaveToIVList, actExeGo, actFileNew, actFileOpen, actFileSave,
                        actFileSaveAs, actFileSaveLog, actHelpContents, actHelpAbout});
    m_job->AddControls({mnuRecent, btnAdd, btnEdit, btnSave, btnDelete, btnClear, btnCheckPresetsExist,
                                       btnSizePresetEditor, deOutputDir, btnDirBrowse, chkSameAsSource, txtMask, btnMask,
                                       chkFastResize, cboResampleFilter, chkProportional, btnStringAdd, btnStringEdit,
                                       btnStringDelete, btnStringClear, btnStringMoveUp, btnStringMoveDown, txtFrom, txtTo});
    m_job->AddStopCommands({actExeStop});
    m_job->SetLog([this](const QString& line) { AddLog(line); });
    // The run drives this window's three bars itself; the program's bar is left alone.
    m_job->SetDrivesHostProgress(false);
}

// Members and child widgets are destroyed after this body has run, so the lists, the log and
// m_jobFile still exist while the runner is being deleted.
TfrmDLGBatchResize::~TfrmDLGBatchResize()
{
    // Stops the run and waits for it before the controls go.
    delete m_job;
}

// The null test makes the window count as idle during construction, when refresh code already asks
// for the state before the runner exists.
bool TfrmDLGBatchResize::Running() const
{
    return m_job && m_job->Running();
}

// The order of the addTab calls is part of the logic: Files is tab 0, Sizes 1, the replacement
// table 2, Settings 3 and Log 4. The constructor and the Read hook open tab 0 and actExeGoExecute
// opens tab 4 by number, so moving a tab means changing those too.
void TfrmDLGBatchResize::buildUi()
{
    resize(800, 560);
    auto* root = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    root->setMenuBar(menuBar);

    // Adding the action to the dialog itself makes its shortcut work without a menu or toolbar
    // entry. actContentSaveToIVList depends on this, since buildUi puts it in no menu and is
    // content with Shift+Ctrl+I.
    auto act = [this](const QString& text, const QString& key, void (TfrmDLGBatchResize::*slot)()) {
        auto* a = new QAction(text, this);
        if (!key.isEmpty())
            a->setShortcut(QKeySequence(key));
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        return a;
    };
    actExeGo = act(QStringLiteral("&Go"), QStringLiteral("F9"), &TfrmDLGBatchResize::actExeGoExecute);
    actExeStop = act(QStringLiteral("&Stop"), QStringLiteral("Ctrl+F9"), &TfrmDLGBatchResize::actExeStopExecute);
    actFileNew = act(QStringLiteral("&New"), QStringLiteral("Ctrl+N"), &TfrmDLGBatchResize::actFileNewExecute);
    actFileOpen = act(QStringLiteral("&Open"), QStringLiteral("Ctrl+O"), &TfrmDLGBatchResize::actFileOpenExecute);
    actFileSave = act(QStringLiteral("&Save"), QStringLiteral("Ctrl+S"), &TfrmDLGBatchResize::actFileSaveExecute);
    actFileSaveAs = act(QStringLiteral("Save &As..."), QStringLiteral("F12"), &TfrmDLGBatchResize::actFileSaveAsExecute);
    actContentAddFiles = act(QStringLiteral("Add &File(s)"), QStringLiteral("Ctrl+A"), &TfrmDLGBatchResize::actContentAddFilesExecute);
    actContentAddDirectory = act(QStringLiteral("Add &Directory"), QStringLiteral("Ctrl+Alt+A"), &TfrmDLGBatchResize::actContentAddDirectoryExecute);
    actContentAddIVList = act(QStringLiteral("Add from &IVList"), QStringLiteral("Shift+Ctrl+A"), &TfrmDLGBatchResize::actContentAddIVListExecute);
    actContentDelete = act(QStringLiteral("&Delete Selected"), QStringLiteral("Ctrl+Del"), &TfrmDLGBatchResize::actContentDeleteExecute);
    actContentClear = act(QStringLiteral("&Clear Files"), QStringLiteral("Ctrl+Alt+Del"), &TfrmDLGBatchResize::actContentClearExecute);
    actContentCheck = act(QStringLiteral("&Check for Missing"), QStringLiteral("Ctrl+M"), &TfrmDLGBatchResize::actContentCheckExecute);
    actContentSaveToIVList = act(QStringLiteral("Save File L&ist to IVList"), QStringLiteral("Shift+Ctrl+I"), &TfrmDLGBatchResize::actContentSaveToIVListExecute);
    actFileSaveLog = act(QStringLiteral("Save &Log"), QStringLiteral("Ctrl+L"), &TfrmDLGBatchResize::actFileSaveLogExecute);
    actHelpContents = act(QStringLiteral("&Contents"), QStringLiteral("F1"), &TfrmDLGBatchResize::actHelpContentsExecute);
    actHelpAbout = new QAction(QStringLiteral("&About"), this);
    actHelpAbout->setShortcut(QKeySequence(QStringLiteral("Ctrl+F1")));
    connect(actHelpAbout, &QAction::triggered, this, [this] { m_services.OpenPath(QStringLiteral("about://about")); });
    addAction(actHelpAbout);
    // Exit goes through reject(), which calls close(), so it meets the same run check and save
    // question in closeEvent as the window's own close button.
    actApplicationExit = act(QStringLiteral("&Exit"), QStringLiteral("Ctrl+F4"), &TfrmDLGBatchResize::reject);
    actBookMarkAdd = act(QStringLiteral("&Add Current File"), QString(), &TfrmDLGBatchResize::actBookMarkAddExecute);
    actExeStop->setEnabled(false);

    QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
    file->addActions({actFileNew, actFileOpen});
    mnuRecent = file->addMenu(QStringLiteral("&Recent"));
    file->addActions({actFileSave, actFileSaveAs, actFileSaveLog});
    file->addSeparator();
    file->addAction(actApplicationExit);
    QMenu* exe = menuBar->addMenu(QStringLiteral("E&xecution"));
    exe->addActions({actExeGo, actExeStop});
    QMenu* content = menuBar->addMenu(QStringLiteral("&Content"));
    content->addActions({actContentAddFiles, actContentAddDirectory, actContentAddIVList});
    content->addSeparator();
    content->addActions({actContentDelete, actContentClear, actContentCheck});
    mnuBookmarks = menuBar->addMenu(QStringLiteral("&Bookmarks"));
    QMenu* help = menuBar->addMenu(QStringLiteral("&Help"));
    help->addActions({actHelpContents, actHelpAbout});

    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addAction(actFileNew);
    tools->addAction(actFileOpen);
    // A second view of the recent files, hung on the arrow of the Open button. MenuButtonPopup
    // keeps the main part of the button as plain Open.
    popRecent = new QMenu(this);
    if (auto* openButton = qobject_cast<QToolButton*>(tools->widgetForAction(actFileOpen))) {
        openButton->setMenu(popRecent);
        openButton->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // The menu is filled on opening, so it shows what mnuRecent holds at that moment. The recent
    // entries are the same QAction objects, not copies, and so behave alike in both places.
    // QMenu::clear deletes actions the menu owns, here the old separator, while the borrowed ones
    // survive.
    connect(popRecent, &QMenu::aboutToShow, this, [this] {
        popRecent->clear();
        popRecent->addAction(actFileOpen);
        const QList<QAction*> recent = mnuRecent->actions();
        if (!recent.isEmpty())
            popRecent->addSeparator();
        popRecent->addActions(recent);
    });
    tools->addAction(actFileSave);
    tools->addSeparator();
    tools->addActions({actExeGo, actExeStop});
    tools->addSeparator();
    tools->addActions({actContentAddFiles, actContentAddDirectory, actContentDelete, actContentClear});
    root->addWidget(tools);

    pcMain = new QTabWidget(this);
    root->addWidget(pcMain, 1);

    // Files.
    auto* filesPage = new QWidget(this);
    auto* filesLay = new QVBoxLayout(filesPage);
    filesLay->addWidget(new QLabel(QStringLiteral("Using the largest possible files is wise, resizing down is better quality.\n"
                                                  "If the output file is not a writable format it defaults to PNG."),
                                   filesPage));
    lvFiles = new TFileListView(BatchFileColumns(), filesPage);
    lvFiles->header()->resizeSection(0, 260);
    lvFiles->header()->resizeSection(1, 180);
    lvFiles->header()->resizeSection(2, 80);
    // A plain click just selects. With Alt held, the clicked file opens in the quick view,
    // provided it still exists on disk, because the list can hold paths whose files have gone
    // since they were added.
    connect(lvFiles, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (!(QApplication::keyboardModifiers() & Qt::AltModifier) || !index.isValid())
            return;
        const QString f = lvFiles->Model()->PathAt(index.row());
        if (QFileInfo::exists(f))
            ShowQuickView(f);
    });
    filesLay->addWidget(lvFiles, 1);
    pcMain->addTab(filesPage, QStringLiteral("&Files"));

    // Sizes.
    auto* sizesPage = new QWidget(this);
    auto* sizesLay = new QVBoxLayout(sizesPage);
    auto* sizesForm = new QFormLayout;
    auto* presetRow = new QHBoxLayout;
    cboPresets = new QComboBox(sizesPage);
    cboPresets->setMinimumWidth(200);
    btnSizePresetEditor = toolButton(sizesPage, QStringLiteral("..."), QStringLiteral("Click to manage size presets"));
    presetRow->addWidget(cboPresets, 1);
    presetRow->addWidget(btnSizePresetEditor);
    sizesForm->addRow(QStringLiteral("Size Preset : "), presetRow);
    txtSubDirectory = new QLineEdit(sizesPage);
    txtSubDirectory->setPlaceholderText(QStringLiteral("Enter Subdirectory for preset, leave blank for none"));
    txtSubDirectory->setToolTip(txtSubDirectory->placeholderText());
    sizesForm->addRow(QStringLiteral("Sub-Directory : "), txtSubDirectory);
    sizesLay->addLayout(sizesForm);
    auto* sizeButtons = new QHBoxLayout;
    btnAdd = toolButton(sizesPage, QStringLiteral("Add"));
    btnEdit = toolButton(sizesPage, QStringLiteral("Edit"));
    btnSave = toolButton(sizesPage, QStringLiteral("Save"));
    btnDelete = toolButton(sizesPage, QStringLiteral("Delete"));
    btnClear = toolButton(sizesPage, QStringLiteral("Clear"));
    btnCheckPresetsExist = toolButton(sizesPage, QStringLiteral("Check Presets"));
    for (QToolButton* b : {btnAdd, btnEdit, btnSave, btnDelete, btnClear, btnCheckPresetsExist})
        sizeButtons->addWidget(b);
    sizeButtons->addStretch(1);
    sizesLay->addLayout(sizeButtons);
    lvSizes = reportList(sizesPage, {QStringLiteral("Preset"), QStringLiteral("Sub-Directory")});
    lvSizes->header()->resizeSection(0, 240);
    sizesLay->addWidget(lvSizes, 1);
    pcMain->addTab(sizesPage, QStringLiteral("&Sizes"));
    // The activated signal comes from a choice by the user and not from setCurrentIndex.
    // RefreshPresets and btnEditClick set the index in code and count on this, since
    // cboPresetsChange would otherwise replace the sub-directory text with the preset's own.
    connect(cboPresets, &QComboBox::activated, this, &TfrmDLGBatchResize::cboPresetsChange);
    connect(btnSizePresetEditor, &QToolButton::clicked, this, &TfrmDLGBatchResize::btnSizePresetEditorClick);
    connect(btnAdd, &QToolButton::clicked, this, &TfrmDLGBatchResize::btnAddClick);
    connect(btnEdit, &QToolButton::clicked, this, &TfrmDLGBatchResize::btnEditClick);
    // The double click has already made the row current, so btnEditClick finds it through
    // currentItem and needs none of the signal's arguments.
    connect(lvSizes, &QTreeWidget::itemDoubleClicked, this, &TfrmDLGBatchResize::btnEditClick);
    connect(btnSave, &QToolButton::clicked, this, &TfrmDLGBatchResize::btnSaveClick);
    connect(btnDelete, &QToolButton::clicked, this, &TfrmDLGBatchResize::btnDeleteClick);
    connect(btnClear, &QToolButton::clicked, this, &TfrmDLGBatchResize::btnClearClick);
    connect(btnCheckPresetsExist, &QToolButton::clicked, this, &TfrmDLGBatchResize::btnCheckPresetsExistClick);

    // Replacement table.
    auto* replacePage = new QWidget(this);
    auto* replaceLay = new QVBoxLayout(replacePage);
    replaceLay->addWidget(new QLabel(QStringLiteral("Act's on the source filename, in order top to bottom.\n"
                                                    "Used with the filename mask."),
                                     replacePage));
    auto* fromRow = new QHBoxLayout;
    txtFrom = new QLineEdit(replacePage);
    txtFrom->setPlaceholderText(QStringLiteral("Enter text to replace..."));
    txtTo = new QLineEdit(replacePage);
    txtTo->setPlaceholderText(QStringLiteral("Enter text to replace with..."));
    fromRow->addWidget(new QLabel(QStringLiteral("String Replacement : "), replacePage));
    fromRow->addWidget(txtFrom, 1);
    fromRow->addWidget(txtTo, 1);
    replaceLay->addLayout(fromRow);
    auto* stringButtons = new QHBoxLayout;
    btnStringAdd = toolButton(replacePage, QStringLiteral("Add"));
    btnStringEdit = toolButton(replacePage, QStringLiteral("Edit"));
    btnStringSave = toolButton(replacePage, QStringLiteral("Save"));
    btnStringDelete = toolButton(replacePage, QStringLiteral("Delete"));
    btnStringClear = toolButton(replacePage, QStringLiteral("Clear"));
    btnStringMoveUp = toolButton(replacePage, QStringLiteral("Move Up"));
    btnStringMoveDown = toolButton(replacePage, QStringLiteral("Move Down"));
    for (QToolButton* b : {btnStringAdd, btnStringEdit, btnStringSave, btnStringDelete, btnStringClear, btnStringMoveUp,
                           btnStringMoveDown})
        stringButtons->addWidget(b);
    stringButtons->addStretch(1);
    replaceLay->addLayout(stringButtons);
    lvString = reportList(replacePage, {QStringLiteral("Replace String"), QStringLiteral("With String")});
    lvString->header()->resizeSection(0, 240);
    replaceLay->addWidget(lvString, 1);
    pcMain->addTab(replacePage, QStringLiteral("Replacement Table"));
    connect(txtFrom, &QLineEdit::textChanged, this, [this] { cleanEdit(txtFrom); });
    connect(txtTo, &QLineEdit::textChanged, this, [this] { cleanEdit(txtTo); });
    connect(btnStringAdd, &QToolButton::clicked, this, &TfrmDLGBatchResize::btnStringAddClick);
    connect(btnStringEdit, &QToolButton::clicked, this, &TfrmDLGBatchResize::btnStringEditClick);
    connect(lvString, &QTreeWidget::itemDoubleClicked, this, &TfrmDLGBatchResize::btnStringEditClick);
    connect(btnStringSave, &QToolButton::clicked, this, &TfrmDLGBatchResize::btnStringSaveClick);
    // selectedItems returns a separate list, so deleting the rows does not disturb the loop, and a
    // QTreeWidgetItem takes itself out of its tree when deleted. With nothing selected askDelete
    // gives false and touch() is not reached.
    connect(btnStringDelete, &QToolButton::clicked, this, [this] {
        const QList<QTreeWidgetItem*> sel = lvString->selectedItems();
        if (askDelete(int(sel.size()))) {
            qDeleteAll(sel);
            touch();
        }
    });
    connect(btnStringClear, &QToolButton::clicked, this, [this] {
        if (askDelete(lvString->topLevelItemCount())) {
            lvString->clear();
            touch();
        }
    });
    connect(btnStringMoveUp, &QToolButton::clicked, this, [this] { btnStringMove(-1); });
    connect(btnStringMoveDown, &QToolButton::clicked, this, [this] { btnStringMove(1); });

    // Settings.
    auto* settingsPage = new QWidget(this);
    auto* form = new QFormLayout(settingsPage);
    auto* dirRow = new QHBoxLayout;
    deOutputDir = new QLineEdit(settingsPage);
    deOutputDir->setToolTip(QStringLiteral("Enter or Select directory to output to"));
    btnDirBrowse = toolButton(settingsPage, QStringLiteral("..."), QStringLiteral("Browse"));
    dirRow->addWidget(deOutputDir, 1);
    dirRow->addWidget(btnDirBrowse);
    form->addRow(QStringLiteral("Output Directory : "), dirRow);
    chkSameAsSource = new QCheckBox(QStringLiteral("Use Source as Output for Each File ? "), settingsPage);
    form->addRow(QStringLiteral("Source As Root : "), chkSameAsSource);
    auto* maskRow = new QHBoxLayout;
    txtMask = new QLineEdit(BatchResizeDefaultMask, settingsPage);
    btnMask = toolButton(settingsPage, QStringLiteral("..."), QStringLiteral("Edit the output mask"));
    maskRow->addWidget(txtMask, 1);
    maskRow->addWidget(btnMask);
    form->addRow(QStringLiteral("Output Mask : "), maskRow);
    cboResampleFilter = new QComboBox(settingsPage);
    cboResampleFilter->addItems(ResampleFilterCaptions());
    // Index 10 is also what CurrentJob reports when nothing is chosen and what SetJob uses for a
    // value out of range. The three places have to agree.
    cboResampleFilter->setCurrentIndex(10);
    form->addRow(QStringLiteral("Resample Filter : "), cboResampleFilter);
    chkFastResize = new QCheckBox(QStringLiteral("Use fast, simple resize (Not great quality) ? "), settingsPage);
    form->addRow(QStringLiteral("Simple Resize : "), chkFastResize);
    chkProportional = new QCheckBox(QStringLiteral("Proportionally Resize ?"), settingsPage);
    form->addRow(QStringLiteral("Proportional : "), chkProportional);
    chkOverWrite = new QCheckBox(QStringLiteral("Overwrite existing files at destination ? "), settingsPage);
    chkOverWrite->setChecked(true);
    form->addRow(QStringLiteral("Overwrite : "), chkOverWrite);
    pcMain->addTab(settingsPage, QStringLiteral("Se&ttings"));
    connect(btnDirBrowse, &QToolButton::clicked, this, [this] {
        const QString d = m_services.ChooseFolder(QStringLiteral("Output Directory : "), deOutputDir->text());
        // An empty answer leaves the present folder as it is.
        if (!d.isEmpty())
            deOutputDir->setText(EnsureTrailingBackslash(d));
    });
    connect(btnMask, &QToolButton::clicked, this, &TfrmDLGBatchResize::txtMaskButtonClick);
    // These signals are connected after the starting values above were set, so setting up the page
    // does not count as an edit. Later on SetJob fills the same fields, and m_loading keeps that
    // from reaching touch().
    for (QLineEdit* e : {deOutputDir, txtMask})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!m_loading)
                touch();
        });
    for (QCheckBox* c : {chkSameAsSource, chkFastResize, chkProportional, chkOverWrite})
        connect(c, &QCheckBox::toggled, this, [this] {
            if (!m_loading)
                touch();
        });
    connect(cboResampleFilter, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            touch();
    });

    // Log.
    auto* logPage = new QWidget(this);
    auto* logLay = new QVBoxLayout(logPage);
    lbLog = new QListWidget(logPage);
    logLay->addWidget(lbLog, 1);
    // The range of 0 to 100 is a placeholder for an idle window; actExeGoExecute sets the real
    // ranges from the size of the job.
    auto bar = [logPage, logLay](const QString& caption) {
        auto* row = new QHBoxLayout;
        auto* p = new QProgressBar(logPage);
        p->setRange(0, 100);
        p->setValue(0);
        p->setTextVisible(false);
        row->addWidget(new QLabel(caption, logPage));
        row->addWidget(p, 1);
        logLay->addLayout(row);
        return p;
    };
    pbarFile = bar(QStringLiteral("Files : "));
    pbarSize = bar(QStringLiteral("Sizes : "));
    pbarOver = bar(QStringLiteral("Overall : "));
    pcMain->addTab(logPage, QStringLiteral("&Log"));

    auto* footer = new QHBoxLayout;
    // The loop variable is a reference to the pointer, so the new labels are stored in hdrFooter
    // itself. tmrUpdateFooterTimer addresses them by index: 0 files, 1 resize actions, 2
    // replacements, 3 status.
    for (QLabel*& l : hdrFooter) {
        l = new QLabel(this);
        l->setFrameShape(QFrame::StyledPanel);
        footer->addWidget(l, 1);
    }
    root->addLayout(footer);

    // The button states depend on selections, texts and counts in several controls, so they are
    // polled four times a second instead of being tied to a signal from each source. The footer is
    // less urgent and follows once a second.
    tmrUpdate = new QTimer(this);
    tmrUpdate->setInterval(250);
    connect(tmrUpdate, &QTimer::timeout, this, &TfrmDLGBatchResize::tmrUpdateTimer);
    tmrUpdate->start();
    tmrUpdateFooter = new QTimer(this);
    tmrUpdateFooter->setInterval(1000);
    connect(tmrUpdateFooter, &QTimer::timeout, this, &TfrmDLGBatchResize::tmrUpdateFooterTimer);
    tmrUpdateFooter->start();
}

// ---- Lists --------------------------------------------------------------------------------

bool TfrmDLGBatchResize::IsListed(const QString& path) const { return lvFiles->IsListed(path); }

QStringList TfrmDLGBatchResize::FileList() const { return lvFiles->Files(); }

void TfrmDLGBatchResize::AddFile(const QString& path)
{
    // Size and digest are read by the list's background service.
    lvFiles->AddFile(path);
}

// A count of zero or less gives false without a question, so callers can pass a selection size
// straight in and simply stop on false. That also covers shortcuts pressed with nothing selected.
bool TfrmDLGBatchResize::askDelete(int n)
{
    if (n <= 0)
        return false;
    return AskQuestion(QStringLiteral("Are you sure you want to delete [") + IntToStrThousands(n) + QStringLiteral("] items?")).IsYes();
}

// Touches widgets, so it must run on the GUI thread. Making the new line current scrolls the log
// to it, and the status display gets the same text with its time.
void TfrmDLGBatchResize::AddLog(const QString& text)
{
    const QString line = QLocale().toString(QTime::currentTime(), QLocale::LongFormat) + QStringLiteral(" -:- ") + text;
    lbLog->addItem(line);
    lbLog->setCurrentRow(lbLog->count() - 1);
    m_services.ShowStatus(line);
}

// ---- Job ----------------------------------------------------------------------------------

TBatchResizeJob TfrmDLGBatchResize::CurrentJob() const
{
    // The result is a snapshot that no longer depends on the controls, which is why
    // actExeGoExecute can pass it to the run. Text still standing in the edit fields of the Sizes
    // and replacement pages is not part of the job until Add or Save has put it into a row.
    TBatchResizeJob job;
    job.Files = FileList();
    for (int i = 0; i < lvSizes->topLevelItemCount(); ++i)
        job.Sizes.push_back({lvSizes->topLevelItem(i)->text(0), lvSizes->topLevelItem(i)->text(1)});
    for (int i = 0; i < lvString->topLevelItemCount(); ++i)
        job.Replacements.push_back({lvString->topLevelItem(i)->text(0), lvString->topLevelItem(i)->text(1)});
    TBatchResizeOptions& o = job.Options;
    o.Proportional = chkProportional->isChecked();
    o.FastResize = chkFastResize->isChecked();
    o.SameAsSource = chkSameAsSource->isChecked();
    o.Overwrite = chkOverWrite->isChecked();
    o.OutputDir = deOutputDir->text();
    // A combo with no choice reports -1, which is stored as 10 so that the job carries a usable
    // index.
    o.ResampleFilter = cboResampleFilter->currentIndex() < 0 ? 10 : cboResampleFilter->currentIndex();
    o.Mask = txtMask->text();
    return job;
}

// Replaces the whole content of the window, and lists are emptied before they are filled, so
// nothing of the former job is mixed in. The preset combo and the entry fields are not part of a
// job and stay as they are; the Clear hook resets the combo and the sub-directory itself.
void TfrmDLGBatchResize::SetJob(const TBatchResizeJob& job)
{
    // Setting the boxes, the texts and the filter below fires their change signals. Without this
    // flag the handlers from buildUi would call touch() for a job that has just been loaded.
    m_loading = true;
    lvFiles->Clear();
    for (const QString& f : job.Files)
        AddFile(f);
    lvSizes->clear();
    for (const TBatchResizeSize& s : job.Sizes)
        addTextRow(lvSizes, s.Preset, s.SubFolder);
    lvString->clear();
    for (const TBatchResizeReplace& r : job.Replacements)
        addTextRow(lvString, r.From, r.To);
    const TBatchResizeOptions& o = job.Options;
    chkProportional->setChecked(o.Proportional);
    chkFastResize->setChecked(o.FastResize);
    chkSameAsSource->setChecked(o.SameAsSource);
    chkOverWrite->setChecked(o.Overwrite);
    deOutputDir->setText(o.OutputDir);
    // Values from 0 to 10 are kept. Others, such as -1 or 11 from a job file, become 10, so the
    // combo does not end up without a choice.
    cboResampleFilter->setCurrentIndex(o.ResampleFilter >= 0 && o.ResampleFilter <= 10 ? o.ResampleFilter : 10);
    txtMask->setText(o.Mask);
    m_loading = false;
}

void TfrmDLGBatchResize::LoadFromFile(const QString& path)
{
    m_jobFile->Load(path);
}

bool TfrmDLGBatchResize::SaveToFile(const QString& path)
{
    return m_jobFile->SaveTo(path);
}

// Rebuilding the combo loses its choice, so the title is noted first and looked up again
// afterwards. The row number would not do, because presets may have been added or removed in
// between.
void TfrmDLGBatchResize::RefreshPresets()
{
    const QString current = cboPresets->currentText();
    const bool hadChoice = cboPresets->currentIndex() >= 0;
    cboPresets->clear();
    cboPresets->addItems(BatchResizePresetTitles(presetFile()));
    // Filling an empty combo selects its first entry by itself, so the index is set back to -1
    // when there was no choice before. MatchFixedString ignores case, and a title that has gone
    // gives -1 as well, which turns Add off until a preset is picked.
    cboPresets->setCurrentIndex(hadChoice ? cboPresets->findText(current, Qt::MatchFixedString) : -1);
}

void TfrmDLGBatchResize::RefreshMenus()
{
    m_jobFile->RefreshMenus();
}

// ---- State --------------------------------------------------------------------------------

void TfrmDLGBatchResize::EnableControls(bool running)
{
    // Works in two passes when idle: first the listed controls are switched on as a block, then
    // the rules in tmrUpdateTimer turn off those without a purpose. Save, for example, is enabled
    // here and disabled again a moment later if nothing is modified.
    const bool idle = !running;
    for (QAction* a : {actApplicationExit, actContentAddFiles, actContentAddDirectory, actContentAddIVList,
                       actContentDelete, actContentClear, actContentCheck, actContentSaveToIVList, actExeGo, actFileNew,
                       actFileOpen, actFileSave, actFileSaveAs, actFileSaveLog, actHelpContents, actHelpAbout})
        a->setEnabled(idle);
    for (QWidget* w : std::initializer_list<QWidget*>{
             btnAdd, btnEdit, btnSave, btnDelete, btnClear, btnCheckPresetsExist, btnSizePresetEditor, deOutputDir,
             btnDirBrowse, chkSameAsSource, txtMask, btnMask, chkFastResize, cboResampleFilter, chkProportional,
             btnStringAdd, btnStringEdit, btnStringDelete, btnStringClear, btnStringMoveUp, btnStringMoveDown, txtFrom, txtTo})
        w->setEnabled(idle);
    actExeStop->setEnabled(running);
    if (running)
        mnuRecent->setEnabled(false);
    else {
        // This must follow the enabling loops. In the opposite order the loops would switch on
        // Delete or Save again for an empty list or an unmodified job.
        RefreshMenus();
        tmrUpdateTimer();
    }
}

// Derives the caption and button states afresh from the present content, so it can be called at
// any moment and as often as needed. It leaves early during a run; otherwise the next tick would
// enable buttons that the run has locked.
void TfrmDLGBatchResize::tmrUpdateTimer()
{
    if (Running())
        return;
    QString caption = QStringLiteral("Batch Resize [")
                      + (FileName.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(FileName).fileName()) + QStringLiteral("]");
    if (Modified)
        caption += QStringLiteral(" - Modified");
    // The title is set when it differs, since this runs four times a second and the text is mostly
    // the same.
    if (windowTitle() != caption)
        setWindowTitle(caption);
    const bool files = lvFiles->Count() > 0;
    actContentDelete->setEnabled(!lvFiles->SelectedRows().isEmpty());
    actContentCheck->setEnabled(files);
    actContentClear->setEnabled(files);
    actFileSave->setEnabled(Modified);
    const bool preset = cboPresets->currentIndex() >= 0;
    // Edit and Save work on one row and need exactly one selected, while Delete accepts several.
    // With three rows selected Delete is enabled and the other two are not.
    const int sizeSel = int(lvSizes->selectedItems().size());
    btnAdd->setEnabled(preset);
    btnSave->setEnabled(sizeSel == 1);
    btnEdit->setEnabled(sizeSel == 1);
    btnDelete->setEnabled(sizeSel > 0);
    btnClear->setEnabled(lvSizes->topLevelItemCount() > 0);
    btnCheckPresetsExist->setEnabled(lvSizes->topLevelItemCount() > 0);
    // Some settings rule others out: using the source folder locks the output folder and its
    // browse button, and the fast resize locks the filter choice. The locked fields keep their
    // values and CurrentJob still stores them.
    const bool own = !chkSameAsSource->isChecked();
    deOutputDir->setEnabled(own);
    btnDirBrowse->setEnabled(own);
    cboResampleFilter->setEnabled(!chkFastResize->isChecked());
    // Blank text counts as nothing to replace, but an empty replacement is allowed, because txtTo
    // is not tested. That is how a piece of the file name can be dropped.
    const bool from = !txtFrom->text().trimmed().isEmpty();
    btnStringAdd->setEnabled(from);
    btnStringSave->setEnabled(from && lvString->currentItem());
    const bool stringSel = !lvString->selectedItems().isEmpty();
    btnStringDelete->setEnabled(stringSel);
    btnStringMoveUp->setEnabled(stringSel);
    btnStringMoveDown->setEnabled(stringSel);
    btnStringClear->setEnabled(lvString->topLevelItemCount() > 0);
}

// The status is written before the early return, so it can show Working during a run while the
// three counts keep the values from before it.
void TfrmDLGBatchResize::tmrUpdateFooterTimer()
{
    hdrFooter[3]->setText(Running() ? QStringLiteral("Status : Working") : QStringLiteral("Status : Idle"));
    if (Running())
        return;
    hdrFooter[0]->setText(QStringLiteral("Files : ") + IntToStrThousands(lvFiles->Count()));
    hdrFooter[1]->setText(QStringLiteral("Resize Actions : ") + IntToStrThousands(lvSizes->topLevelItemCount()));
    hdrFooter[2]->setText(QStringLiteral("Replacement Table : ") + IntToStrThousands(lvString->topLevelItemCount()));
}

// ActivationChange arrives on losing the focus as well as on gaining it, hence the isActiveWindow
// test. RefreshPresets restores the choice by title, so coming back to the window does not disturb
// a half-finished entry.
void TfrmDLGBatchResize::changeEvent(QEvent* e)
{
    // Presets may have been edited on the settings page while this window was in the back.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !Running())
        RefreshPresets();
    QDialog::changeEvent(e);
}

// Accepting here is what lets Qt deliver the drop at all. During a run the drag is refused, and
// dropEvent tests again because a run can begin while the mouse is still on its way.
void TfrmDLGBatchResize::dragEnterEvent(QDragEnterEvent* e)
{
    if (!Running() && e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void TfrmDLGBatchResize::dropEvent(QDropEvent* e)
{
    if (Running())
        return;
    // A drop can mix local files with web addresses; the latter have no file path for the list and
    // are passed over.
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile())
            AddFile(u.toLocalFile());
    e->acceptProposedAction();
}

// ---- Sizes and replacements ---------------------------------------------------------------

void TfrmDLGBatchResize::btnAddClick()
{
    if (cboPresets->currentIndex() < 0)
        return;
    // The new row becomes both selected and current. Both are needed, because tmrUpdateTimer
    // enables Edit and Save by the selection while their handlers work on currentItem.
    lvSizes->clearSelection();
    QTreeWidgetItem* it = addTextRow(lvSizes, cboPresets->currentText(), txtSubDirectory->text());
    it->setSelected(true);
    lvSizes->setCurrentItem(it);
    // Clearing the choice makes the next entry start from nothing and disables Add, so a second
    // click cannot add the same row again.
    cboPresets->setCurrentIndex(-1);
    txtSubDirectory->clear();
    touch();
}

// Copies the current row into the entry fields; the row itself stays unchanged until btnSaveClick
// writes the fields back to whichever row is current then.
void TfrmDLGBatchResize::btnEditClick()
{
    QTreeWidgetItem* it = lvSizes->currentItem();
    if (!it)
        return;
    // If the row's preset no longer exists, findText gives -1 and the combo goes blank.
    // btnSaveClick then refuses to write until a valid preset has been picked.
    cboPresets->setCurrentIndex(cboPresets->findText(it->text(0), Qt::MatchFixedString));
    txtSubDirectory->setText(it->text(1));
    touch();
}

void TfrmDLGBatchResize::btnSaveClick()
{
    QTreeWidgetItem* it = lvSizes->currentItem();
    if (!it || cboPresets->currentIndex() < 0)
        return;
    it->setText(0, cboPresets->currentText());
    it->setText(1, txtSubDirectory->text());
    touch();
}

// The rows are deleted through the returned list of pointers, so none of them may be used
// afterwards. The tree drops them by itself.
void TfrmDLGBatchResize::btnDeleteClick()
{
    const QList<QTreeWidgetItem*> sel = lvSizes->selectedItems();
    if (!askDelete(int(sel.size())))
        return;
    qDeleteAll(sel);
    touch();
}

void TfrmDLGBatchResize::btnClearClick()
{
    if (!askDelete(lvSizes->topLevelItemCount()))
        return;
    lvSizes->clear();
    touch();
}

// Proposes the sub-directory stored with the chosen preset and replaces what was typed before. It
// can be changed again before Add or Save, and then applies to that row alone.
void TfrmDLGBatchResize::cboPresetsChange()
{
    if (cboPresets->currentIndex() < 0)
        return;
    txtSubDirectory->setText(BatchResizePresetDir(presetFile(), cboPresets->currentText()));
}

// A size row holds the preset's title and not its dimensions, so renaming or removing a preset
// leaves rows whose title matches nothing. Both sides are lowered before comparing, so "Web Small"
// in a row still matches "web small" in the ini file.
int TfrmDLGBatchResize::selectBrokenPresets()
{
    QStringList titles = BatchResizePresetTitles(presetFile());
    for (QString& t : titles)
        t = t.toLower();
    for (int i = 0; i < lvSizes->topLevelItemCount(); ++i) {
        QTreeWidgetItem* it = lvSizes->topLevelItem(i);
        if (!titles.contains(it->text(0).toLower()))
            it->setSelected(true);
    }
    return int(lvSizes->selectedItems().size());
}

// The combo is refreshed along with the check, so a replacement for a broken row can be picked
// from the current titles. The focus moves to the list because the rows found are selected there,
// ready for Delete or for Edit one at a time.
void TfrmDLGBatchResize::btnCheckPresetsExistClick()
{
    RefreshPresets();
    const int n = selectBrokenPresets();
    if (n > 0)
        ShowWarning(kTitle, QStringLiteral("Selected [") + IntToStrThousands(n) + QStringLiteral("] broken size preset links."));
    lvSizes->setFocus();
}

// The editor works on the same ini file, so the combo is rebuilt when it returns. Rows already in
// the list are not renamed with their presets; Check Presets finds those.
void TfrmDLGBatchResize::btnSizePresetEditorClick()
{
    ShowSizePresetEditor(this, presetFile());
    RefreshPresets();
}

void TfrmDLGBatchResize::btnStringAddClick()
{
    // Trimming serves the test alone. Three blanks are refused, but " _" is stored with its
    // leading space, since spaces matter in a text to be replaced.
    if (txtFrom->text().trimmed().isEmpty())
        return;
    lvString->clearSelection();
    QTreeWidgetItem* it = addTextRow(lvString, txtFrom->text(), txtTo->text());
    it->setSelected(true);
    lvString->setCurrentItem(it);
    txtFrom->clear();
    txtTo->clear();
    touch();
}

// Just fills the two fields and does not call touch(), as the table has not changed yet.
// btnStringSaveClick is the step that does.
void TfrmDLGBatchResize::btnStringEditClick()
{
    if (QTreeWidgetItem* it = lvString->currentItem()) {
        txtFrom->setText(it->text(0));
        txtTo->setText(it->text(1));
    }
}

// Writes to the row that is current now, which need not be the one that was loaded by Edit if
// another has been clicked since. Emptying the fields afterwards disables Add and Save until there
// is new text.
void TfrmDLGBatchResize::btnStringSaveClick()
{
    QTreeWidgetItem* it = lvString->currentItem();
    if (!it)
        return;
    it->setText(0, txtFrom->text());
    it->setText(1, txtTo->text());
    txtFrom->clear();
    txtTo->clear();
    touch();
}

// Row order is meaningful here, as the replacements act from top to bottom. With rows a>b and b>c,
// the name "a" becomes "c"; with the two swapped it becomes "b".
void TfrmDLGBatchResize::btnStringMove(int delta)
{
    QTreeWidgetItem* it = lvString->currentItem();
    touch();
    if (!it)
        return;
    const int from = lvString->indexOfTopLevelItem(it);
    const int to = from + delta;
    // The first row cannot go up nor the last one down. This is checked before the row is taken
    // out, because a row that has been taken and not put back would be lost.
    if (to < 0 || to >= lvString->topLevelItemCount())
        return;
    // Taking the row out hands its ownership to this code until the insert gives it back. The
    // target index holds in both directions: of three rows, row 1 moved by 1 leaves two behind and
    // goes in at 2, the end.
    lvString->takeTopLevelItem(from);
    lvString->insertTopLevelItem(to, it);
    // Removal loses the selection, so it is restored on the moved row. Without that, repeated
    // clicks on Move Up or Move Down would not carry the same row further.
    lvString->clearSelection();
    it->setSelected(true);
    lvString->setCurrentItem(it);
}

// Runs on each change of the field, so pasted text is cleaned as well as typed text.
void TfrmDLGBatchResize::cleanEdit(QLineEdit* edit)
{
    // Replacement texts become part of file names: no folder separators or drive colons.
    QString t = StripInvalidFileChars(edit->text());
    t.remove(QLatin1Char('\\'));
    t.remove(QLatin1Char('/'));
    t.remove(QLatin1Char(':'));
    // setText fires textChanged and brings the code back here, so it is called when something was
    // removed and not otherwise; the repeat finds clean text and ends. The test also keeps the
    // cursor in place during normal typing, since setText moves it to the end.
    if (t != edit->text())
        edit->setText(t);
}

// The output folder comes from the Settings page or the source file, so the path placeholder has
// no place in this mask. It is taken out in whatever case it is written: "#PathPart#x" becomes
// "x".
void TfrmDLGBatchResize::txtMaskButtonClick()
{
    QString mask = GetRenameMask(txtMask->text());
    if (mask.contains(QStringLiteral("#pathpart#"), Qt::CaseInsensitive)) {
        mask.remove(QStringLiteral("#pathpart#"), Qt::CaseInsensitive);
        ShowWarning(kTitle, QStringLiteral("#PATHPART# in not allowed this instance.\nRemoved from mask!"));
        touch();
    }
    // An unchanged mask fires no textChanged, so closing the mask editor without a change does not
    // reach touch() through this line.
    txtMask->setText(mask);
}

// ---- Run ----------------------------------------------------------------------------------

void TfrmDLGBatchResize::actExeGoExecute()
{
    if (Running())
        return;
    // The job is copied before the run begins. Later changes in the window, or a widget being in
    // use, therefore have no effect on the work in hand.
    const TBatchResizeJob job = CurrentJob();
    const int files = int(job.Files.size());
    const int sizes = int(job.Sizes.size());
    pcMain->setCurrentIndex(4);
    lbLog->clear();
    // The file and size bars take positions counted from 0, the overall bar a count of resizes.
    // With 3 files and 4 sizes the ranges end at 2, 3 and 12. For an empty job qMax keeps the
    // first two from ending at -1 and the last from ending at 0.
    pbarFile->setRange(0, qMax(0, files - 1));
    pbarSize->setRange(0, qMax(0, sizes - 1));
    pbarOver->setRange(0, qMax(1, files * sizes));
    for (QProgressBar* p : {pbarFile, pbarSize, pbarOver})
        p->setValue(0);
    // The path is fetched here, on the GUI thread, and captured by value, so the worker need not
    // ask the host for it.
    const QString ini = presetFile();
    m_job->Start<TBatchResizeResult>(
        [this, job, ini](const TJobContext& run) {
            // The bars are this window's; their steps run on the GUI thread in order with the log.
            QPointer<TfrmDLGBatchResize> self(this);
            // The outer callbacks hold run by reference and are valid just for the length of the
            // RunBatchResize call below. The steps given to Notify capture self and the numbers by
            // value instead, because they can be executed after the callback has returned.
            TBatchResizeCallbacks cb;
            cb.Log = [&run](const QString& line) { run.Log(line); };
            cb.FileProgress = [&run, self](int i) {
                run.Notify([self, i] {
                    if (self)
                        self->pbarFile->setValue(i);
                });
            };
            cb.SizeProgress = [&run, self](int k, int op) {
                run.Notify([self, k, op] {
                    if (self) {
                        self->pbarSize->setValue(k);
                        self->pbarOver->setValue(op);
                    }
                });
            };
            // The stop flag is handed down so that the resize loop itself can react to Stop. The
            // returned result goes to the second function passed to Start, which calls finishRun.
            return RunBatchResize({job, ini}, run.StopFlag(), cb);
        },
        [this](TBatchResizeResult& r) { finishRun(r); });
    // Shows the Working status now instead of at the next one-second tick.
    tmrUpdateFooterTimer();
}

void TfrmDLGBatchResize::actExeStopExecute()
{
    // Bars, menus and footer are not reset here; finishRun does that, in the same way for a
    // stopped run as for a completed one.
    m_job->Stop();
}

// The result is stored first and the signal sent last, so a listener to runFinished finds the new
// result in place and the window already refreshed.
void TfrmDLGBatchResize::finishRun(const TBatchResizeResult& r)
{
    m_lastResult = r;
    for (QProgressBar* p : {pbarFile, pbarSize, pbarOver})
        p->setValue(0);
    RefreshMenus();
    // Both timer functions skip most of their work while Running() is true, so the refresh depends
    // on the runner already counting the run as over when it calls this.
    tmrUpdateTimer();
    tmrUpdateFooterTimer();
    // A summary is reported when at least one resize failed. A run with nothing but created or
    // skipped files, or one that was stopped without failures, ends with its log alone.
    if (r.Failed > 0) {
        TJobSummary summary(QStringLiteral("Batch Resize"), r.Created, r.Failed, r.Skipped, r.Stopped, QStringLiteral("resizes failed"));
        summary.Unit = QStringLiteral("resizes");
        ReportJobSummary(m_services, summary);
    }
    emit runFinished();
}

// ---- Commands -----------------------------------------------------------------------------

void TfrmDLGBatchResize::actContentAddFilesExecute()
{
    const QStringList files = m_services.ChooseOpenFiles(QStringLiteral("Add files to job..."), KnownFormatsFilter,
                                                         BatchStartFolder(m_services));
    for (const QString& f : files)
        AddFile(f);
    // The folder is remembered from the first file, and first() must not be called on an empty
    // list, which is what a cancelled selection would give.
    if (!files.isEmpty())
        BatchRememberFolder(m_services, files.first());
    touch();
}

void TfrmDLGBatchResize::actContentAddDirectoryExecute()
{
    const QStringList found = BatchAskFolderFiles(m_services, this, QStringLiteral("Add files to from directory to job..."),
                                                  QStringLiteral("Recursively search directory?"));
    for (const QString& f : found)
        AddFile(f);
    touch();
}

void TfrmDLGBatchResize::actContentAddIVListExecute()
{
    const QStringList list = BatchAskListFiles(m_services, this, QStringLiteral("Add files from IVList to job..."),
                                               QStringLiteral("IVList Files|*.ivlist;*.vtlist;*.lst"));
    for (const QString& f : list)
        AddFile(f);
    touch();
}

void TfrmDLGBatchResize::actContentDeleteExecute()
{
    // The selection is read once, so the number in the question and the rows removed are the same.
    const QList<int> sel = lvFiles->SelectedRows();
    if (!askDelete(int(sel.size())))
        return;
    lvFiles->RemoveRows(sel);
    touch();
}

void TfrmDLGBatchResize::actContentClearExecute()
{
    if (!askDelete(lvFiles->Count()))
        return;
    lvFiles->Clear();
    touch();
}

// Missing files are taken out of the list, not merely marked, hence the question beforehand.
// touch() follows just when something was removed, so a check that finds nothing leaves the job as
// it was.
void TfrmDLGBatchResize::actContentCheckExecute()
{
    if (AskQuestion(QStringLiteral("Are you sure, this can remove items?")).IsNo())
        return;
    const int removed = lvFiles->RemoveMissing();
    if (removed > 0) {
        ShowWarning(kTitle, QString::number(removed) + QStringLiteral(" - Items Removed From List!"));
        touch();
    }
}

void TfrmDLGBatchResize::actContentSaveToIVListExecute()
{
    const QString file = BatchAskSaveName(m_services, this, QStringLiteral("Save file list to IVList..."),
                                          QStringLiteral("IVList Files|*.ivList"), QStringLiteral(".ivList"));
    if (file.isEmpty())
        return;
    // The list file enters the history when saving has succeeded, so a failed save does not leave
    // an entry for a file that may not exist.
    const ListFileResult r = SaveListFile(file, FileList());
    if (!r.Ok())
        ShowWarning(kTitle, r.Message);
    else
        AddToMRUList(m_services.MainIniFile(), QStringLiteral("MRU"), file, 250);
}

void TfrmDLGBatchResize::actFileNewExecute()
{
    // A run is told to stop before the lists are replaced. The run works on its own copy of the
    // job, so emptying the controls does not take its files away.
    m_job->Stop();
    m_jobFile->New();
}

void TfrmDLGBatchResize::actFileOpenExecute() { m_jobFile->Open(); }

void TfrmDLGBatchResize::actFileSaveExecute() { m_jobFile->Save(); }

void TfrmDLGBatchResize::actFileSaveAsExecute() { m_jobFile->SaveAs(); }

void TfrmDLGBatchResize::actFileSaveLogExecute() { BatchSaveLog(m_services, this, lbLog, kTitle); }

void TfrmDLGBatchResize::actHelpContentsExecute()
{
    BatchOpenHelp(m_services, QStringLiteral("batchresize.html"), kTitle, QStringLiteral("Batch Resize Help File Missing, Check Installation!"));
}

void TfrmDLGBatchResize::actBookMarkAddExecute() { m_jobFile->AddBookmark(); }

// ---- Closing ------------------------------------------------------------------------------

void TfrmDLGBatchResize::reject() { close(); }

// Exit, Esc and the close button all arrive here, since reject() is overridden to call close().
// The base closeEvent is not called, because it would call reject() and so start another close.
void TfrmDLGBatchResize::closeEvent(QCloseEvent* e)
{
    // While a run goes on it is stopped; it finishes the resize in hand, then the window closes.
    const bool afterRun = m_job->CloseAsked();
    if (!m_job->MayClose()) {
        e->ignore();
        return;
    }
    // The question is left out when the close was asked for during a run, so the delayed closing
    // goes through without waiting for an answer.
    if (Modified && !afterRun && AskQuestion(QStringLiteral("File is modified, save first?")).IsYes())
        actFileSaveExecute();
    m_jobFile->RememberClosed();
    e->accept();
    // Sets the dialog's result, sends its finished signal and ends exec() if that is in use. It
    // calls done() directly, as reject() would lead back into close().
    QDialog::done(QDialog::Rejected);
}
