/*
 * Runs the batch convert dialog: a file list, an options page and a log, with a job file behind
 * them and a conversion that works away from the controls. Loading, saving and clearing go through
 * the job file commands, which call back into the dialog by hooks. Go copies the list and the
 * options into an input, the job runner works on that copy, and finishRun takes the result. The
 * controls must exist before the job commands and the runner are set up, and closing goes through
 * closeEvent, which can refuse during a run. The end registers the convert and resize dialogs
 * under their tags.
 */
#include "uDLGBatchConvert.h"

#include "uBatchCommon.h"
#include "uJobFileCommands.h"
#include "uDLGBatchResize.h"

#include "foundation/uAsk.h"
#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"
#include "foundation/uDialogUtil.h"
#include "foundation/uFileKinds.h"
#include "foundation/uFileListView.h"
#include "foundation/uFileUtils.h"
#include "foundation/uHost.h"
#include "foundation/uImageIO.h"
#include "foundation/uJobRun.h"
#include "foundation/uListFiles.h"
#include "foundation/uQuickView.h"
#include "foundation/uTextUtils.h"
#include "foundation/uWarning.h"
#include "shell/uFramePage.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The convert tag serves twice, as the dialog's "batchTag" property and as its registration key.
// The two tags must differ, since each stands for one kind of job dialog.
constexpr int kBatchConvertTag = 102;
constexpr int kBatchResizeTag = 100;
const QString kTitle = QStringLiteral("Tamrindo");

TJobFileKind convertJobKind()
{
    TJobFileKind k;
    // The job extension stands in the filter, in Extension and in BookmarkExtension; the three
    // have to change together.
    k.Filter = QStringLiteral("Tamrindo Batch Convert Job|*.vtbcj");
    k.Extension = QStringLiteral(".vtbcj");
    k.NewTitle = QStringLiteral("Create New Batch Convert Job...");
    k.OpenTitle = QStringLiteral("Open Batch Convert Job...");
    k.SaveAsTitle = QStringLiteral("Save Batch Convert Job As...");
    k.MessageTitle = kTitle;
    k.HistorySection = QStringLiteral("History");
    k.HistoryLimit = 150;
    k.RecentSection = QStringLiteral("BatchConvertMRU");
    k.RecentLimit = 50;
    k.RecentNeedsFile = true;
    k.BookmarkExtension = QStringLiteral(".vtbcj");
    k.RebuildsMainMenus = true;
    k.NewNamesFirst = true;
    return k;
}

}

// The order matters: buildUi makes the menus, actions and controls that the steps after it use.
// Stored defaults are loaded first, so a job file opened later through LoadFromFile replaces them.
// The runner comes last, which is why chkUseSourceDirChange, reached from here earlier, tests
// m_job before using it.
TfrmDLGBatchConvert::TfrmDLGBatchConvert(IVistrelServices& services, QWidget* parent)
    : QDialog(parent), m_services(services)
{
    setProperty("batchTag", kBatchConvertTag);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    buildUi();
    TJobFileHooks hooks;
    // Replaces the whole content of the dialog: the list is emptied before the files of the job
    // are added, and the options follow at the end.
    hooks.Read = [this](const QString& path) {
        pcMain->setCurrentIndex(0);
        lvFiles->Clear();
        QStringList files;
        TBatchConvertOptions o;
        LoadBatchConvertJob(path, files, o);
        for (const QString& f : std::as_const(files))
            AddFile(f);
        SetOptions(o);
    };
    hooks.Write = [this](const QString& path, QString* error) {
        return SaveBatchConvertJob(path, FileList(), CurrentOptions(), error);
    };
    // Goes back to the built-in defaults of TBatchConvertOptions, not to the ones stored in the
    // main INI file.
    hooks.Clear = [this] {
        lvFiles->Clear();
        SetOptions(TBatchConvertOptions{});
        lbLog->clear();
        pbProgress->setValue(0);
    };
    hooks.Changed = [this] { tmrUpdateTimer(); };
    m_jobFile = std::make_unique<TJobFileCommands>(m_services, this, convertJobKind(), std::move(hooks), FileName, Modified);
    m_jobFile->SetMenus(mnuRecent, mnuBookmarks, actBookmarksAdd);
    TBatchConvertOptions o;
    TSettingsFile iniStore(m_services.MainIniFile());
    const TBigIniFile& ini = iniStore.Ini();
    ReadBatchConvertDefaults(ini, o);
    SetOptions(o);
    pcMain->setCurrentIndex(0);
    // The argument means "running", so false puts the controls into their idle state.
    EnableControls(false);
    RefreshMenus();
    tmrUpdateTimer();

    m_job = new TJobRunner(m_services, this, this);
    // These are the same commands and controls that EnableControls switches; one added to either
    // place belongs in the other too. Saving the log and the help commands are in neither, so they
    // stay usable during a run.
    m_job->AddCommands({actApplicationClose, actBookmarksAdd, actContentAddFiles, actContentAddDirectory, actContentAddIVList,
                        actContentDelete, actContentClear, actContentCheck, actContentSaveToIVList, actEXEGo, actFileNew,
                        actFileOpen, actFileSave, actFileSaveAs});
    m_job->AddControls({btnGo, chkOverwrite, chkDeleteOriginal, chkUseSourceDir, cboOutputFormat, chkCloseDialog,
                                       cboCloseAction, deOutputDir, btnDirBrowse, btnDirMRU});
    m_job->AddStopCommands({actEXEStop}, {btnStop});
    m_job->SetLog([this](const QString& line) { AddLog(line); });
    m_job->SetProgressBar(pbProgress);
}

// Qt deletes child objects only in the QObject base destructor, when the members of this class are
// already gone. The explicit delete ends the run while they still exist.
TfrmDLGBatchConvert::~TfrmDLGBatchConvert()
{
    // Stops the run and waits for it before the controls go.
    delete m_job;
}

// Usable only once the constructor is through, because m_job is used without a test.
bool TfrmDLGBatchConvert::Running() const
{
    return m_job->Running();
}

void TfrmDLGBatchConvert::buildUi()
{
    resize(760, 520);
    auto* root = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    root->setMenuBar(menuBar);

    // Makes an action, connects it to a member slot and adds it to the dialog as well, so its
    // shortcut works in this window without depending on a menu or toolbar.
    auto act = [this](const QString& text, const QKeySequence& key, void (TfrmDLGBatchConvert::*slot)()) {
        auto* a = new QAction(text, this);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        return a;
    };
    actContentAddFiles = act(QStringLiteral("&Add"), QKeySequence(QStringLiteral("Alt+A")), &TfrmDLGBatchConvert::actContentAddFilesExecute);
    actContentAddDirectory = act(QStringLiteral("Add &Directory"), QKeySequence(QStringLiteral("Alt+D")), &TfrmDLGBatchConvert::actContentAddDirectoryExecute);
    actContentAddIVList = act(QStringLiteral("Add from &IVList"), QKeySequence(QStringLiteral("Alt+I")), &TfrmDLGBatchConvert::actContentAddIVListExecute);
    actContentDelete = act(QStringLiteral("&Delete"), QKeySequence(QStringLiteral("Ctrl+Del")), &TfrmDLGBatchConvert::actContentDeleteExecute);
    actContentClear = act(QStringLiteral("&Clear"), QKeySequence(QStringLiteral("Ctrl+Alt+D")), &TfrmDLGBatchConvert::actContentClearExecute);
    actContentCheck = act(QStringLiteral("&Check for Missing"), QKeySequence(QStringLiteral("Ctrl+Alt+M")), &TfrmDLGBatchConvert::actContentCheckExecute);
    actContentSaveToIVList = act(QStringLiteral("Save to I&VList"), QKeySequence(QStringLiteral("Ctrl+Alt+I")), &TfrmDLGBatchConvert::actContentSaveToIVListExecute);
    actFileNew = act(QStringLiteral("&New"), QKeySequence(QStringLiteral("Ctrl+N")), &TfrmDLGBatchConvert::actFileNewExecute);
    actFileOpen = act(QStringLiteral("&Open"), QKeySequence(QStringLiteral("Ctrl+O")), &TfrmDLGBatchConvert::actFileOpenExecute);
    actFileSave = act(QStringLiteral("&Save"), QKeySequence(QStringLiteral("Ctrl+S")), &TfrmDLGBatchConvert::actFileSaveExecute);
    actFileSaveAs = act(QStringLiteral("Save &As..."), QKeySequence(QStringLiteral("F12")), &TfrmDLGBatchConvert::actFileSaveAsExecute);
    actFileSaveLog = act(QStringLiteral("Save &Log"), QKeySequence(QStringLiteral("Ctrl+Alt+S")), &TfrmDLGBatchConvert::actFileSaveLogExecute);
    actApplicationClose = act(QStringLiteral("&Close"), QKeySequence(QStringLiteral("Ctrl+F4")), &TfrmDLGBatchConvert::reject);
    actEXEGo = act(QStringLiteral("&Go"), QKeySequence(QStringLiteral("F9")), &TfrmDLGBatchConvert::actEXEGoExecute);
    actEXEStop = act(QStringLiteral("&Stop"), QKeySequence(QStringLiteral("Ctrl+F9")), &TfrmDLGBatchConvert::actEXEStopExecute);
    actHelpContents = act(QStringLiteral("&Batch Convert Help"), QKeySequence(QStringLiteral("F1")), &TfrmDLGBatchConvert::actHelpContentsExecute);
    // Built by hand because its handler is a lambda, while the helper above takes only member
    // functions.
    actHelpAbout = new QAction(QStringLiteral("&About"), this);
    actHelpAbout->setShortcut(QKeySequence(QStringLiteral("Ctrl+F1")));
    connect(actHelpAbout, &QAction::triggered, this, [this] { m_services.OpenPath(QStringLiteral("about://about")); });
    addAction(actHelpAbout);
    actBookmarksAdd = act(QStringLiteral("&Add Current File"), QKeySequence(QStringLiteral("Ctrl+B")), &TfrmDLGBatchConvert::actBookmarksAddExecute);

    QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
    file->addActions({actFileNew, actFileOpen});
    // Left empty here. This menu and the bookmarks menu are handed to the job file commands by
    // SetMenus, and RefreshMenus goes through the same object.
    mnuRecent = file->addMenu(QStringLiteral("&Recent"));
    file->addSeparator();
    file->addActions({actFileSave, actFileSaveAs, actFileSaveLog});
    file->addSeparator();
    file->addAction(actApplicationClose);
    QMenu* content = menuBar->addMenu(QStringLiteral("&Content"));
    content->addActions({actContentAddFiles, actContentAddDirectory, actContentAddIVList});
    content->addSeparator();
    content->addActions({actContentDelete, actContentClear, actContentCheck});
    content->addSeparator();
    content->addAction(actContentSaveToIVList);
    QMenu* exe = menuBar->addMenu(QStringLiteral("&Execution"));
    exe->addActions({actEXEGo, actEXEStop});
    mnuBookmarks = menuBar->addMenu(QStringLiteral("&Bookmarks"));
    QMenu* help = menuBar->addMenu(QStringLiteral("&Help"));
    help->addActions({actHelpContents, actHelpAbout});

    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addActions({actFileNew, actFileOpen, actFileSave});
    tools->addSeparator();
    tools->addActions({actContentAddFiles, actContentAddDirectory, actContentAddIVList, actContentDelete, actContentClear});
    root->addWidget(tools);

    // The order of the addTab calls fixes the page numbers: Files is 0, Options 1 and Log 2. The
    // Read hook, the constructor and the Go command use these numbers directly.
    pcMain = new QTabWidget(this);
    root->addWidget(pcMain, 1);

    lvFiles = new TFileListView(BatchFileColumns(), this);
    lvFiles->header()->resizeSection(0, 260);
    lvFiles->header()->resizeSection(1, 180);
    lvFiles->header()->resizeSection(2, 80);
    // Only a click with Alt held opens the quick view; a plain click just selects. An entry whose
    // file is gone from disk is ignored.
    connect(lvFiles, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (!(QApplication::keyboardModifiers() & Qt::AltModifier) || !index.isValid())
            return;
        const QString f = lvFiles->Model()->PathAt(index.row());
        if (QFileInfo::exists(f))
            ShowQuickView(f);
    });
    pcMain->addTab(lvFiles, QStringLiteral("Files"));

    auto* options = new QWidget(this);
    auto* form = new QFormLayout(options);
    chkOverwrite = new QCheckBox(QStringLiteral("Automatically Overwrite ?"), options);
    chkDeleteOriginal = new QCheckBox(QStringLiteral("Delete Original ? "), options);
    chkUseSourceDir = new QCheckBox(QStringLiteral("Use Source Directory ?"), options);
    form->addRow(chkOverwrite);
    form->addRow(chkDeleteOriginal);
    form->addRow(chkUseSourceDir);
    cboOutputFormat = new QComboBox(options);
    // The position in this list is the value kept in OutputFormat, so reordering the formats would
    // change the meaning of stored jobs.
    cboOutputFormat->addItems(BatchConvertFormats());
    form->addRow(QStringLiteral("Output Format : "), cboOutputFormat);
    auto* dirRow = new QHBoxLayout;
    deOutputDir = new QLineEdit(options);
    btnDirBrowse = new QToolButton(options);
    btnDirBrowse->setIcon(QIcon::fromTheme(QStringLiteral("folder-open")));
    btnDirBrowse->setToolTip(QStringLiteral("Browse"));
    btnDirMRU = new QToolButton(options);
    btnDirMRU->setText(QStringLiteral("..."));
    dirRow->addWidget(deOutputDir, 1);
    dirRow->addWidget(btnDirBrowse);
    dirRow->addWidget(btnDirMRU);
    form->addRow(QStringLiteral("Output To : "), dirRow);
    popDirs = new QMenu(this);
    connect(btnDirBrowse, &QToolButton::clicked, this, [this] {
        const QString d = m_services.ChooseFolder(QStringLiteral("Output To : "), deOutputDir->text());
        // An empty answer means no folder was chosen, and the text already in the field stays.
        if (!d.isEmpty())
            deOutputDir->setText(EnsureTrailingBackslash(d));
    });
    connect(btnDirMRU, &QToolButton::clicked, this, [this] {
        // The menu is filled again at each click, so folders that were added or removed meanwhile
        // are taken into account.
        popDirsPopup();
        popDirs->popup(QCursor::pos());
    });
    auto* after = new QGroupBox(QStringLiteral("After Completion"), options);
    auto* afterForm = new QFormLayout(after);
    chkCloseDialog = new QCheckBox(QStringLiteral("Close Dialog ?"), after);
    cboCloseAction = new QComboBox(after);
    // Positions count here too: finishRun acts on 1 and 2, and any other choice opens nothing.
    cboCloseAction->addItems(BatchConvertCloseActions());
    afterForm->addRow(chkCloseDialog);
    afterForm->addRow(QStringLiteral("Action : "), cboCloseAction);
    form->addRow(after);
    connect(chkUseSourceDir, &QCheckBox::toggled, this, &TfrmDLGBatchConvert::chkUseSourceDirChange);
    pcMain->addTab(options, QStringLiteral("Options"));

    lbLog = new QListWidget(this);
    pcMain->addTab(lbLog, QStringLiteral("Log"));

    auto* bottom = new QHBoxLayout;
    pbProgress = new QProgressBar(this);
    pbProgress->setTextVisible(false);
    btnGo = new QPushButton(QStringLiteral("&Go"), this);
    btnStop = new QPushButton(QStringLiteral("&Stop"), this);
    // Push buttons in a QDialog are auto-default, so without this Enter in the output folder field
    // could press Go and start a run.
    btnGo->setAutoDefault(false);
    btnStop->setAutoDefault(false);
    // The buttons trigger the actions instead of calling the slots, so shortcut, menu and button
    // share one path, and a disabled action blocks them all.
    connect(btnGo, &QPushButton::clicked, actEXEGo, &QAction::trigger);
    connect(btnStop, &QPushButton::clicked, actEXEStop, &QAction::trigger);
    bottom->addWidget(pbProgress, 1);
    bottom->addWidget(btnGo);
    bottom->addWidget(btnStop);
    root->addLayout(bottom);

    // Checks the caption four times a second, so a change to FileName or Modified shows up without
    // each place that sets them having to refresh the title.
    tmrUpdate = new QTimer(this);
    tmrUpdate->setInterval(250);
    connect(tmrUpdate, &QTimer::timeout, this, &TfrmDLGBatchConvert::tmrUpdateTimer);
    tmrUpdate->start();
}

// ---- List ---------------------------------------------------------------------------------

bool TfrmDLGBatchConvert::IsListed(const QString& path) const
{
    return lvFiles->IsListed(path);
}

// Appends to what the caller's list already holds and does not clear it; FileList returns a list
// with nothing else in it.
void TfrmDLGBatchConvert::GetFileList(QStringList& list) const
{
    list << lvFiles->Files();
}

QStringList TfrmDLGBatchConvert::FileList() const
{
    return lvFiles->Files();
}

void TfrmDLGBatchConvert::AddFile(const QString& path)
{
    // Size and digest are read by the list's background service.
    lvFiles->AddFile(path);
}

void TfrmDLGBatchConvert::AddLog(const QString& text)
{
    lbLog->addItem(text);
    // Making the last row current also scrolls it into view, so the log follows the run.
    lbLog->setCurrentRow(lbLog->count() - 1);
}

// ---- Options ------------------------------------------------------------------------------

TBatchConvertOptions TfrmDLGBatchConvert::CurrentOptions() const
{
    TBatchConvertOptions o;
    o.Overwrite = chkOverwrite->isChecked();
    o.DeleteOriginal = chkDeleteOriginal->isChecked();
    o.UseSource = chkUseSourceDir->isChecked();
    const QString dir = deOutputDir->text().trimmed();
    // Surrounding spaces are dropped and a blank field stays empty; it must not become a lone
    // slash, which would name the root folder.
    o.OutputDir = dir.isEmpty() ? QString() : EnsureTrailingBackslash(dir);
    // The index is -1 when nothing is selected and is passed on like that.
    o.OutputFormat = cboOutputFormat->currentIndex();
    o.CloseDialog = chkCloseDialog->isChecked();
    o.CloseAction = cboCloseAction->currentIndex();
    return o;
}

void TfrmDLGBatchConvert::SetOptions(const TBatchConvertOptions& o)
{
    chkOverwrite->setChecked(o.Overwrite);
    chkDeleteOriginal->setChecked(o.DeleteOriginal);
    chkUseSourceDir->setChecked(o.UseSource);
    deOutputDir->setText(o.OutputDir);
    // Valid positions run from 0 to count() - 1. A stored value outside them, such as one equal to
    // count(), clears the selection, and CurrentOptions then returns -1 in its place.
    cboOutputFormat->setCurrentIndex(o.OutputFormat >= 0 && o.OutputFormat < cboOutputFormat->count() ? o.OutputFormat : -1);
    chkCloseDialog->setChecked(o.CloseDialog);
    cboCloseAction->setCurrentIndex(o.CloseAction >= 0 && o.CloseAction < cboCloseAction->count() ? o.CloseAction : -1);
    // toggled is sent only when the check mark changes, so the call is needed to bring the folder
    // controls in line when the value was already the same.
    chkUseSourceDirChange();
}

void TfrmDLGBatchConvert::chkUseSourceDirChange()
{
    // The folder controls are on only when outputs do not go beside the sources and no run is
    // going on. The m_job test covers calls made from the constructor before the runner exists.
    const bool on = !chkUseSourceDir->isChecked() && !(m_job && m_job->Running());
    deOutputDir->setEnabled(on);
    btnDirBrowse->setEnabled(on);
    btnDirMRU->setEnabled(on);
}

void TfrmDLGBatchConvert::EnableControls(bool running)
{
    const bool idle = !running;
    for (QAction* a : {actApplicationClose, actBookmarksAdd, actContentAddFiles, actContentAddDirectory,
                       actContentAddIVList, actContentDelete, actContentClear, actContentCheck,
                       actContentSaveToIVList, actEXEGo, actFileNew, actFileOpen, actFileSave, actFileSaveAs})
        a->setEnabled(idle);
    btnGo->setEnabled(idle);
    for (QWidget* w : std::initializer_list<QWidget*>{chkOverwrite, chkDeleteOriginal, chkUseSourceDir, cboOutputFormat,
                                                      chkCloseDialog, cboCloseAction})
        w->setEnabled(idle);
    actEXEStop->setEnabled(running);
    btnStop->setEnabled(running);
    // When idle, the folder controls still depend on the source directory option, so that method
    // decides. When busy they are switched off directly, because the check for missing files also
    // uses this state while no run is active, and chkUseSourceDirChange would then switch them on.
    if (idle)
        chkUseSourceDirChange();
    else {
        deOutputDir->setEnabled(false);
        btnDirBrowse->setEnabled(false);
        btnDirMRU->setEnabled(false);
    }
}

void TfrmDLGBatchConvert::tmrUpdateTimer()
{
    QString caption = QStringLiteral("Batch Convert [") + (FileName.isEmpty() ? QStringLiteral("Untitled") : FileName)
                      + QStringLiteral("]");
    if (Modified)
        caption += QStringLiteral(" - Modified");
    // Compared first because the timer comes here every 250 ms; an unchanged title is not set
    // again.
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

// ---- Job file -----------------------------------------------------------------------------

void TfrmDLGBatchConvert::LoadFromFile(const QString& path)
{
    // The job file commands do the work and reach the controls through the Read hook set in the
    // constructor.
    m_jobFile->Load(path);
}

bool TfrmDLGBatchConvert::SaveToFile(const QString& path)
{
    return m_jobFile->SaveTo(path);
}

void TfrmDLGBatchConvert::RefreshMenus()
{
    m_jobFile->RefreshMenus();
}

// Rebuilds the menu from the "MRU" list of the main INI file. The menu shows a shortened path,
// while the action keeps the full one and puts that into the output field.
void TfrmDLGBatchConvert::popDirsPopup()
{
    TSettingsFile iniStore(m_services.MainIniFile());
    const TBigIniFile& ini = iniStore.Ini();
    QStringList mru;
    ini.ReadNumberedList(QStringLiteral("MRU"), mru);
    // Also deletes the old entries, which belong to the menu, and their connections with them.
    popDirs->clear();
    for (const QString& e : std::as_const(mru)) {
        // Empty entries and folders that no longer exist are left out of the menu but stay in the
        // stored list.
        if (e.isEmpty() || !QFileInfo(EnsureTrailingBackslash(e)).isDir())
            continue;
        const QString dir = EnsureTrailingBackslash(e);
        QAction* a = popDirs->addAction(ShortenPath(dir, 50));
        // dir is captured by value, because the loop variable is gone by the time the entry is
        // clicked.
        connect(a, &QAction::triggered, this, [this, dir] { deOutputDir->setText(dir); });
    }
}

// ---- Run ----------------------------------------------------------------------------------

void TfrmDLGBatchConvert::actEXEGoExecute()
{
    if (m_job->Running())
        return;
    pcMain->setCurrentIndex(2);
    // Progress is reported as a file index, so the range ends at the last index: ten files give 9.
    // An empty list gives 0 where the subtraction would give -1.
    m_job->ShowRange(qMax(0, lvFiles->Count() - 1));
    // A copy of the list and the options. The job works on it alone and must not read the
    // controls, which belong to the GUI thread.
    const TBatchConvertInput input{FileList(), CurrentOptions()};
    m_job->Start<TBatchConvertResult>(
        [input](const TJobContext& job) {
            TBatchConvertCallbacks cb;
            // Both callbacks hold job by reference. That is sound because RunBatchConvert returns,
            // and cb ends, before this function gives job back.
            cb.Log = [&job](const QString& line) { job.Log(line); };
            cb.Progress = [&job](int i) { job.Progress(i); };
            return RunBatchConvert(input, job.StopFlag(), cb);
        },
        [this](TBatchConvertResult& r) { finishRun(r); });
}

void TfrmDLGBatchConvert::actEXEStopExecute()
{
    m_job->Stop();
}

void TfrmDLGBatchConvert::finishRun(const TBatchConvertResult& r)
{
    // Stored before runFinished is sent, so whatever the signal sets off already finds the new
    // result.
    m_lastResult = r;
    // A clean run says nothing beyond its log; failures are never reported as success.
    if (r.Failed > 0)
        ReportJobSummary(m_services, TJobSummary(QStringLiteral("Batch Convert"), r.Converted, r.Failed, r.Skipped, r.Stopped,
                                                 QStringLiteral("files could not be converted")));
    emit runFinished();
    // A close asked for during the run closes the window now, without the close action.
    if (m_job->CloseAsked())
        return;
    const TBatchConvertOptions o = CurrentOptions();
    if (o.CloseDialog) {
        // May be empty when outputs go beside their sources. There is no single folder to show
        // then, so both actions are passed over and the dialog just closes.
        const QString dir = o.OutputDir;
        // Action 1 opens the folder through the application's services, action 2 hands it to the
        // desktop's own handler.
        if (o.CloseAction == 1 && !dir.isEmpty())
            m_services.OpenPath(dir);
        else if (o.CloseAction == 2 && !dir.isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
        close();
    }
}

// ---- Commands -----------------------------------------------------------------------------

void TfrmDLGBatchConvert::actContentAddFilesExecute()
{
    const QStringList files = m_services.ChooseOpenFiles(QStringLiteral("Select files to add to batch convert..."),
                                                         KnownFormatsFilter, BatchStartFolder(m_services));
    for (const QString& f : files)
        AddFile(f);
    // first() needs a list with at least one entry, so an empty choice leaves the remembered
    // folder as it was.
    if (!files.isEmpty())
        BatchRememberFolder(m_services, files.first());
}

void TfrmDLGBatchConvert::actContentAddDirectoryExecute()
{
    for (const QString& f : BatchAskFolderFiles(m_services, this, QStringLiteral("Add files from directory to batch convert..."),
                                                QStringLiteral("Recursively search the directory?")))
        AddFile(f);
}

void TfrmDLGBatchConvert::actContentAddIVListExecute()
{
    for (const QString& f : BatchAskListFiles(m_services, this, QStringLiteral("Add from .IVList to batch convert..."),
                                              QStringLiteral("IVList Files|*.IVList")))
        AddFile(f);
}

void TfrmDLGBatchConvert::actContentDeleteExecute()
{
    const QList<int> sel = lvFiles->SelectedRows();
    if (sel.isEmpty())
        return;
    if (AskQuestion(QStringLiteral("Is it okay to delete these [") + IntToStrThousands(sel.size()) + QStringLiteral("] files?")).IsNo())
        return;
    // The rows go in one call because removing one shifts those below it: with rows 2 and 5
    // selected, taking out 2 first would turn 5 into 4.
    lvFiles->RemoveRows(sel);
}

void TfrmDLGBatchConvert::actContentClearExecute()
{
    if (AskQuestion(QStringLiteral("Is it okay to clear the file list of [") + IntToStrThousands(lvFiles->Count())
                    + QStringLiteral("] items?")).IsNo())
        return;
    lvFiles->Clear();
}

void TfrmDLGBatchConvert::actContentCheckExecute()
{
    if (AskQuestion(QStringLiteral("Are you sure, this can remove items?")).IsNo())
        return;
    // Used here as a busy state although no run is active: Go and the list commands stay off until
    // the check is done, and the second call restores them.
    EnableControls(true);
    const int removed = lvFiles->RemoveMissing();
    EnableControls(false);
    if (removed > 0) {
        ShowWarning(kTitle, QString::number(removed) + QStringLiteral(" - Items Removed From List!"));
        // Set only when entries really went, so a check that finds everything in place leaves the
        // job unmodified.
        Modified = true;
    }
}

void TfrmDLGBatchConvert::actContentSaveToIVListExecute()
{
    const QString file = BatchAskSaveName(m_services, this, QStringLiteral("Save file list to .IVList..."),
                                          QStringLiteral("IVList Files|*.ivList"), QStringLiteral(".IVList"));
    // No name means the save was called off. After a real save only a failure is reported.
    if (file.isEmpty())
        return;
    const ListFileResult r = SaveListFile(file, FileList());
    if (!r.Ok())
        ShowWarning(kTitle, r.Message);
}

void TfrmDLGBatchConvert::actFileNewExecute()
{
    m_job->Stop();
    m_jobFile->New();
}

void TfrmDLGBatchConvert::actFileOpenExecute() { m_jobFile->Open(); }

void TfrmDLGBatchConvert::actFileSaveExecute() { m_jobFile->Save(); }

void TfrmDLGBatchConvert::actFileSaveAsExecute() { m_jobFile->SaveAs(); }

void TfrmDLGBatchConvert::actFileSaveLogExecute() { BatchSaveLog(m_services, this, lbLog, kTitle); }

void TfrmDLGBatchConvert::actHelpContentsExecute()
{
    BatchOpenHelp(m_services, QStringLiteral("batchconvert.html"), kTitle, QStringLiteral("Batch Convert Help is missing, check installation!"));
}

void TfrmDLGBatchConvert::actBookmarksAddExecute() { m_jobFile->AddBookmark(); }

// ---- Closing ------------------------------------------------------------------------------

void TfrmDLGBatchConvert::reject()
{
    close();
}

void TfrmDLGBatchConvert::closeEvent(QCloseEvent* e)
{
    // While a run goes on it is stopped; it finishes its current file, then the window closes.
    if (!m_job->MayClose()) {
        e->ignore();
        return;
    }
    // The current options become the defaults that the next convert dialog reads in its
    // constructor. This comes after the test above, so a refused close stores nothing.
    TSettingsFile iniStore(m_services.MainIniFile());
    TBigIniFile& ini = iniStore.Ini();
    WriteBatchConvertDefaults(ini, CurrentOptions());
    iniStore.Save();
    m_jobFile->RememberClosed();
    e->accept();
    // Ends a modal exec() and sets the result code. The base method is called because reject() is
    // overridden here and would lead back into close().
    QDialog::done(QDialog::Rejected);
}

// ---- Registration -------------------------------------------------------------------------

void RegisterBatchJobs()
{
    RegisterJobDialog(kBatchConvertTag, [](IVistrelServices& services, QWidget* parent, const QString& jobFile) -> QWidget* {
        // The dialog is returned without being shown here. Since it deletes itself on closing, the
        // caller must not use the pointer after that.
        auto* dlg = new TfrmDLGBatchConvert(services, parent);
        dlg->setWindowFlag(Qt::Window);
        // Closed windows go away, also when shown modally, so a hidden one is never taken
        // for the open window of its job file.
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        // Without a job file the dialog keeps the stored defaults that its constructor loaded.
        if (!jobFile.isEmpty())
            dlg->LoadFromFile(jobFile);
        return dlg;
    });
    // Follows the same steps as the convert factory; a change to window flags or lifetime usually
    // belongs in both.
    RegisterJobDialog(kBatchResizeTag, [](IVistrelServices& services, QWidget* parent, const QString& jobFile) -> QWidget* {
        auto* dlg = new TfrmDLGBatchResize(services, parent);
        dlg->setWindowFlag(Qt::Window);
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        if (!jobFile.isEmpty())
            dlg->LoadFromFile(jobFile);
        return dlg;
    });
}
