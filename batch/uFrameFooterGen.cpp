/*
 * Builds the header/footer stamper's tab and connects its lists, fields and commands to a
 * TFooterGenProject. Edits go to the project first; its signals then refill the widgets, so the
 * lists are a view and a row number is also the index in the project. The run and the preview work
 * on copies of the project's data inside one TJobRunner, and hand log lines, progress and pictures
 * back through the job. The page numbers 0 Labels, 1 Files, 2 Preview and 3 Log are shared by the
 * selector tree, the page stack and the commands that depend on the page shown.
 */
#include "uFrameFooterGen.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/uAtomicWrite.h"
#include "foundation/uDLGInputTXT.h"
#include "foundation/uFileKinds.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uJobRun.h"
#include "foundation/uListFiles.h"
#include "foundation/uQuickView.h"
#include "foundation/uTextUtils.h"
#include "shell/uOptions.h"
#include "shell/uPageKinds.h"
#include "shell/uServices.h"
#include "uDLGLabelEditor.h"
#include "uFooterGenRun.h"

namespace {
const QString kTitle = QStringLiteral("Header/Footer Generator");
const QString kProjectFilter = QStringLiteral("Vistrel Header/Footer Files|*.vthfg");
const QString kListFilter = QStringLiteral("IVList Files|*.ivList");

// Date and time in the user's locale. The time is left out when it is exactly midnight, to the
// millisecond.
QString logStamp()
{
    const QLocale loc;
    const QDateTime now = QDateTime::currentDateTime();
    QString text = loc.toString(now.date(), QLocale::ShortFormat);
    if (now.time() != QTime(0, 0))
        text += QLatin1Char(' ') + loc.toString(now.time(), QLocale::LongFormat);
    return text;
}

// Sorting is left off on purpose of the callers: they use the row number as the index into the
// project's labels or files, and a sorted view would make them act on the wrong entry.
QTreeWidget* reportList(QWidget* parent, const char* name, const QStringList& columns)
{
    auto* l = new QTreeWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setRootIsDecorated(false);
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l->setHeaderLabels(columns);
    l->setUniformRowHeights(true);
    return l;
}
}

// The Preview page: the preview picture fitted (never enlarged) and centred over the viewer's
// checkerboard, or over dark grey when the viewer draws no grid.
class TFooterGenPreviewPanel : public QWidget {
public:
    TFooterGenPreviewPanel(IVistrelServices& services, QWidget* parent) : QWidget(parent), m_services(services)
    {
        setObjectName(QStringLiteral("pnlDisplay"));
        setMinimumSize(200, 150);
    }
    // update() only schedules a repaint, so several pictures set in quick succession may be
    // painted once, with the last.
    void SetImage(const QImage& image)
    {
        m_image = image;
        update();
    }
    // The rectangle the picture is drawn into (empty without a picture).
    QRect ImageRect() const
    {
        if (m_image.isNull() || m_image.width() == 0 || m_image.height() == 0)
            return {};
        // A side that does not fit is measured against the panel less 5 pixels, and the smaller
        // percentage wins. A 1600 x 900 picture in an 805 x 600 panel gives 800/1600 = 50 % and
        // 595/900 = 66 %, so it is drawn 800 x 450.
        const int iw = m_image.width(), ih = m_image.height();
        const int bw = width() < iw ? width() - 5 : iw;
        const int bh = height() < ih ? height() - 5 : ih;
        const float p = std::min(float(bw) / iw * 100.f, float(bh) / ih * 100.f);
        const int dw = int(iw * p / 100.f), dh = int(ih * p / 100.f);
        // nearbyint rounds halves to the even number in the default mode: in an 805 pixel panel an
        // 800 pixel picture has 2.5 to spare on the left and starts at 2. The lower bound of 0
        // keeps the start inside the panel.
        const int left = std::max(0, int(std::nearbyint(width() * 0.5 - dw * 0.5)));
        const int top = std::max(0, int(std::nearbyint(height() * 0.5 - dh * 0.5)));
        return QRect(left, top, dw, dh);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const recOptions& o = m_services.ProgramOptions();
        const QRect r = ImageRect();
        if (!o.IV_DrawGrid) {
            p.fillRect(rect(), QColor(0x1E, 0x1E, 0x1E));
        } else {
            // A cell of at least 1 is needed because checker steps by it; with 0 its loops would
            // never end.
            const int cell = std::max(1, o.IV_CellSize);
            checker(p, rect(), cell, o);
            // The area under the picture gets a finer grid, so transparent parts stand out from
            // the surroundings. A cell of 16 gives 8; a cell of 5 would give 2, which is below 3,
            // so 10 is used instead.
            int half = cell / 2;
            if (o.IV_CellSize == 0 || half < 3)
                half = 10;
            if (!r.isEmpty())
                checker(p, r, half, o);
        }
        if (!r.isEmpty()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(r, m_image);
        }
    }

private:
    // Cells at the right and bottom edges are cut to the area: 50 pixels with a cell of 16 end in
    // a strip of 2. Row plus column decides the colour, starting light at the area's own corner,
    // not at the panel's.
    static void checker(QPainter& p, const QRect& area, int cell, const recOptions& o)
    {
        const QColor light = ColorText::ToQColor(o.IV_GridLight), dark = ColorText::ToQColor(o.IV_GridDark);
        for (int y = 0, row = 0; y < area.height(); y += cell, ++row)
            for (int x = 0, col = 0; x < area.width(); x += cell, ++col)
                p.fillRect(QRect(area.x() + x, area.y() + y, std::min(cell, area.width() - x), std::min(cell, area.height() - y)),
                           (row + col) % 2 ? dark : light);
    }
    IVistrelServices& m_services;
    QImage m_image;
};

// The order matters: buildUi makes the widgets that the project's signals fill and the actions,
// button and progress bar that the job runner is given afterwards. The settings and the caption
// are filled by hand once, as the project has not signalled anything yet.
TframeFooterGen::TframeFooterGen(IVistrelServices& services, QWidget* parent)
    : TframePage(PageKind::FooterGen, parent), m_services(services)
{
    setObjectName(QStringLiteral("frameFooterGen"));
    // Dialogs and the search question go through replaceable functions, so a caller can answer
    // them without showing a window.
    ExecDialog = [this](QDialog& d) { return m_services.ExecDialog(d); };
    AskSearchTerm = [] { return InputText(kTitle, QStringLiteral("Enter Search Term : "), QString()); };
    buildUi();
    connect(&m_project, &TFooterGenProject::labelsChanged, this, &TframeFooterGen::fillLabels);
    connect(&m_project, &TFooterGenProject::filesChanged, this, &TframeFooterGen::fillFiles);
    connect(&m_project, &TFooterGenProject::fileUpdated, this, &TframeFooterGen::fillFileRow);
    connect(&m_project, &TFooterGenProject::settingsChanged, this, &TframeFooterGen::fillSettings);
    connect(&m_project, &TFooterGenProject::fileNameChanged, this, &TframeFooterGen::updateSheet);
    SetHandler(QStringLiteral("actFileSaveExecute"), [this] { actFileSaveExecute(); });
    SetHandler(QStringLiteral("actFileSaveAsExecute"), [this] { actFileSaveAsExecute(); });
    SetHandler(QStringLiteral("actSelectAllExecute"), [this] { actSelectAllExecute(); });
    SetHandler(QStringLiteral("actSelectNoneExecute"), [this] { actSelectNoneExecute(); });
    SetHandler(QStringLiteral("actSelectInvertExecute"), [this] { actSelectInvertExecute(); });
    SetHandler(QStringLiteral("actSelectByMissingExecute"), [this] { actSelectByMissingExecute(); });
    SetHandler(QStringLiteral("actSelectBySearchExecute"), [this] { actSelectBySearchExecute(); });
    fillSettings();
    updateSheet();

    // The run and the preview are jobs of this tab, one at a time.
    m_job = new TJobRunner(m_services, this, this);
    m_job->AddCommands({actExeExecute, actPreviewPreview});
    m_job->AddControls({btnPreview});
    m_job->AddStopCommands({actExeStop});
    m_job->SetLog([this](const QString& line) { Log(line); });
    m_job->SetProgressBar(pbar);
    m_job->SetDrivesHostProgress(false);
    m_job->SetBusyEndsAtStop(true);
}

TframeFooterGen::~TframeFooterGen()
{
    // Stops the work and waits for it before the controls go.
    delete m_job;
}

// The null test is needed during construction: buildUi calls tmrUpdateTimer, which asks this
// before the constructor has made the job runner.
bool TframeFooterGen::Running() const
{
    return m_job && m_job->Running();
}

void TframeFooterGen::ClosePage()
{
    // The file in hand is finished (or dropped) before the tab goes; no output is left half made.
    m_job->Stop();
    // Stop has to come first; waiting alone would sit through the rest of the run. The timer is
    // stopped last so that no further tick touches the page.
    m_job->Wait();
    tmrUpdate->stop();
}

void TframeFooterGen::buildUi()
{
    // A full resolve mask marks every colour as set explicitly, so the page shows the
    // application's palette and does not inherit colours from the widget it is placed in.
    QPalette normal = QApplication::palette();
    normal.setResolveMask(~QPalette::ResolveMask(0));
    setPalette(normal);
    setAutoFillBackground(true);

    // Fills the action member passed by reference and connects it to its command. The tooltip is
    // the caption without the mnemonic mark and the dots: "Save &As..." gives "Save As".
    auto act = [this](QAction*& a, const char* name, const QString& caption, const char* icon, std::function<void()> run) {
        a = new QAction(QIcon::fromTheme(QString::fromLatin1(icon)), caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(QString(caption).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
        connect(a, &QAction::triggered, this, std::move(run));
    };
    act(actFileNew, "actFileNew", QStringLiteral("&New"), "document-new", [this] { actFileNewExecute(); });
    act(actFileOpen, "actFileOpen", QStringLiteral("&Open"), "document-open", [this] { actFileOpenExecute(); });
    act(actFileSave, "actFileSave", QStringLiteral("&Save"), "document-save", [this] { actFileSaveExecute(); });
    act(actFileSaveAs, "actFileSaveAs", QStringLiteral("Save &As..."), "document-save-as", [this] { actFileSaveAsExecute(); });
    act(actExeExecute, "actExeExecute", QStringLiteral("&Execute"), "media-playback-start", [this] { actExeExecuteExecute(); });
    act(actExeStop, "actExeStop", QStringLiteral("&Stop"), "media-playback-stop", [this] { actExeStopExecute(); });
    act(actLabelsAddText, "actLabelsAddText", QStringLiteral("Add &Text Label"), "insert-text", [this] { actLabelsAddTextExecute(); });
    act(actLabelAddImage, "actLabelAddImage", QStringLiteral("Add &Image Label"), "insert-image", [this] { actLabelAddImageExecute(); });
    act(actLabelsEdit, "actLabelsEdit", QStringLiteral("&Edit"), "document-edit", [this] { actLabelsEditExecute(); });
    act(actLabelsDelete, "actLabelsDelete", QStringLiteral("&Delete"), "edit-delete", [this] { actLabelsDeleteExecute(); });
    act(actLabelsClear, "actLabelsClear", QStringLiteral("&Clear"), "edit-clear", [this] { actLabelsClearExecute(); });
    act(actLabelsMoveUp, "actLabelsMoveUp", QStringLiteral("Move - &Up"), "go-up", [this] { actLabelsMoveUpExecute(); });
    act(actLabelsMoveDown, "actLabelsMoveDown", QStringLiteral("Move - &Down"), "go-down", [this] { actLabelsMoveDownExecute(); });
    act(actFilesAdd, "actFilesAdd", QStringLiteral("&Add File(s)"), "list-add", [this] { actFilesAddExecute(); });
    act(actFilesAddDirectory, "actFilesAddDirectory", QStringLiteral("Add &Directory"), "folder-new", [this] { actFilesAddDirectoryExecute(); });
    act(actFilesEdit, "actFilesEdit", QStringLiteral("&Edit File"), "document-edit", [this] { actFilesEditExecute(); });
    act(actFilesDelete, "actFilesDelete", QStringLiteral("&Delete"), "edit-delete", [this] { actFilesDeleteExecute(); });
    act(actFilesClear, "actFilesClear", QStringLiteral("&Clear"), "edit-clear", [this] { actFilesClearExecute(); });
    act(actFilesCheckMissing, "actFilesCheckMissing", QStringLiteral("Check and Remove &Missing Files"), "edit-find",
        [this] { actFilesCheckMissingExecute(); });
    act(actFilesImport, "actFilesImport", QStringLiteral("&Import IVList"), "document-import", [this] { actFilesImportExecute(); });
    act(actFilesExport, "actFilesExport", QStringLiteral("E&xport to IVList"), "document-export", [this] { actFilesExportExecute(); });
    act(actLogClear, "actLogClear", QStringLiteral("&Clear"), "edit-clear", [this] { actLogClearExecute(); });
    act(actLogSaveAs, "actLogSaveAs", QStringLiteral("Save &Log As..."), "document-save-as", [this] { actLogSaveAsExecute(); });
    act(actPreviewPreview, "actPreviewPreview", QStringLiteral("&Preview"), "document-preview", [this] { actPreviewPreviewExecute(); });
    act(actSelectAll, "actSelectAll", QStringLiteral("Select - &All"), "edit-select-all", [this] { actSelectAllExecute(); });
    act(actSelectNone, "actSelectNone", QStringLiteral("Select - &None"), "edit-select-none", [this] { actSelectNoneExecute(); });
    act(actSelectInvert, "actSelectInvert", QStringLiteral("Select - &Invert"), "edit-select-invert", [this] { actSelectInvertExecute(); });
    act(actSelectByMissing, "actSelectByMissing", QStringLiteral("Select - By &Missing"), "dialog-warning",
        [this] { actSelectByMissingExecute(); });
    act(actSelectBySearch, "actSelectBySearch", QStringLiteral("Select - &By Search"), "edit-find", [this] { actSelectBySearchExecute(); });
    actExeStop->setEnabled(false);

    tbMain = new QToolBar(this);
    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setIconSize(QSize(16, 16));
    tbMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbMain->addActions({actFileNew, actFileOpen, actFileSave, actFileSaveAs});
    tbMain->addSeparator();
    tbMain->addActions({actExeExecute, actExeStop});
    tbMain->addSeparator();
    tbMain->addActions({actSelectAll, actSelectNone, actSelectInvert, actSelectByMissing, actSelectBySearch});

    tvSelector = new QTreeWidget(this);
    tvSelector->setObjectName(QStringLiteral("tvSelector"));
    tvSelector->setHeaderHidden(true);
    tvSelector->setRootIsDecorated(false);
    tvSelector->setMinimumWidth(100);
    const char* const nodes[][2] = {{"Labels", "format-text-bold"}, {"Files", "folder-images"}, {"Preview", "document-preview"},
                                    {"Log", "text-x-log"}};
    // The order of these nodes has to match the order of the page() calls below, because a node's
    // index is used directly as the page index. The icon loop also counts on there being four.
    for (const auto& n : nodes)
        new QTreeWidgetItem(tvSelector, {QString::fromLatin1(n[0])});
    for (int i = 0; i < 4; ++i)
        tvSelector->topLevelItem(i)->setIcon(0, QIcon::fromTheme(QString::fromLatin1(nodes[i][1])));
    nbSelector = new QStackedWidget(this);
    nbSelector->setObjectName(QStringLiteral("nbSelector"));

    // Appends a page to the stack with a title and an optional toolbar, and returns its layout for
    // the caller to fill. The page's index is simply the order of the calls.
    const auto page = [this](const QString& title, QToolBar* bar) {
        auto* w = new QWidget(nbSelector);
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(4, 4, 4, 4);
        auto* t = new QLabel(title, w);
        QFont f = t->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.3);
        t->setFont(f);
        l->addWidget(t);
        if (bar)
            l->addWidget(bar);
        nbSelector->addWidget(w);
        return l;
    };
    const auto pageBar = [this](const QList<QAction*>& actions) {
        auto* b = new QToolBar(this);
        b->setIconSize(QSize(16, 16));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->addActions(actions);
        return b;
    };

    // Labels.
    auto* labelBar = pageBar({});
    auto* addMenu = new QMenu(this);
    addMenu->addActions({actLabelsAddText, actLabelAddImage});
    auto* addButton = new QToolButton(labelBar);
    addButton->setObjectName(QStringLiteral("btnAddLabel"));
    addButton->setText(QStringLiteral("&Add Text Label"));
    addButton->setIcon(actLabelsAddText->icon());
    addButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addButton->setPopupMode(QToolButton::MenuButtonPopup);
    addButton->setMenu(addMenu);
    connect(addButton, &QToolButton::clicked, this, [this] { actLabelsAddTextExecute(); });
    labelBar->addWidget(addButton);
    labelBar->addActions({actLabelsEdit, actLabelsDelete, actLabelsClear, actLabelsMoveUp, actLabelsMoveDown});
    auto* labelsLayout = page(QStringLiteral("Labels"), labelBar);
    lvLabels = reportList(this, "lvLabels",
                          {QStringLiteral("Position"), QStringLiteral("Text"), QStringLiteral("Font Face"), QStringLiteral("Font Size"),
                           QStringLiteral("Font Color"), QStringLiteral("Shadow"), QStringLiteral("Emboss"), QStringLiteral("Outline"),
                           QStringLiteral("Options"), QStringLiteral("Type")});
    // The Type column is still filled by fillLabels but not shown.
    lvLabels->setColumnHidden(9, true);
    lvLabels->setColumnWidth(0, 140);
    lvLabels->setColumnWidth(1, 240);
    // With this policy the list's own actions make up its context menu, so the menu and the
    // toolbar share the same enabled state.
    lvLabels->setContextMenuPolicy(Qt::ActionsContextMenu);
    lvLabels->addActions({actLabelsAddText, actLabelAddImage, actLabelsEdit, actLabelsDelete, actLabelsClear, actLabelsMoveUp,
                          actLabelsMoveDown});
    connect(lvLabels, &QTreeWidget::itemDoubleClicked, this, [this] { actLabelsEditExecute(); });
    labelsLayout->addWidget(lvLabels, 1);

    // Files.
    auto* filesLayout = page(QStringLiteral("Files"),
                             pageBar({actFilesAdd, actFilesAddDirectory, actFilesEdit, actFilesDelete, actFilesClear,
                                      actFilesCheckMissing, actFilesImport, actFilesExport}));
    auto* outRow = new QHBoxLayout;
    outRow->addWidget(new QLabel(QStringLiteral("Output Dirctory : "), this));
    deOutput = new QLineEdit(this);
    deOutput->setObjectName(QStringLiteral("deOutput"));
    deOutput->setToolTip(QStringLiteral("Enter directory or use button to browse"));
    outRow->addWidget(deOutput, 1);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("btnOutputBrowse"));
    // A cancelled choice comes back empty and leaves the field alone. Otherwise setText fires
    // textChanged, and that is what stores the folder in the project.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString dir = m_services.ChooseFolder(QStringLiteral("Select Output Directory..."), deOutput->text());
        if (!dir.isEmpty())
            deOutput->setText(EnsureTrailingBackslash(dir));
    });
    outRow->addWidget(browse);
    outRow->addWidget(new QLabel(QStringLiteral("Output Format : "), this));
    cboFormat = new QComboBox(this);
    cboFormat->setObjectName(QStringLiteral("cboFormat"));
    cboFormat->addItems({QStringLiteral("JPEG Image"), QStringLiteral("PNG Image"), QStringLiteral("BMP Image")});
    outRow->addWidget(cboFormat);
    filesLayout->addLayout(outRow);
    // m_filling is set while fillSettings writes to the controls; without the test, showing a
    // project's settings would count as the user changing them.
    connect(deOutput, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_filling)
            m_project.SetOutputDir(t);
    });
    // The index is stored as the format code, so the order of the entries has to stay that of
    // FooterGenFormat: 0 JPEG, 1 PNG, 2 BMP.
    connect(cboFormat, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_filling)
            m_project.SetOutputFormat(i);
    });
    lvFiles = reportList(this, "lvFiles",
                         {QStringLiteral("Filename"), QStringLiteral("Width (px)"), QStringLiteral("Height (px)"), QStringLiteral("Size"),
                          QStringLiteral("MD5"), QStringLiteral("MP")});
    lvFiles->setColumnWidth(0, 380);
    connect(lvFiles, &QTreeWidget::itemDoubleClicked, this, [this] { actFilesEditExecute(); });
    // Mouse presses in an item view arrive at its viewport, so a filter on the list itself would
    // not see them.
    lvFiles->viewport()->installEventFilter(this);
    filesLayout->addWidget(lvFiles, 1);

    // Preview.
    auto* previewLayout = page(QStringLiteral("Preview"), nullptr);
    btnPreview = new QPushButton(QStringLiteral("&Preview"), this);
    btnPreview->setObjectName(QStringLiteral("btnPreview"));
    connect(btnPreview, &QPushButton::clicked, this, [this] { actPreviewPreviewExecute(); });
    previewLayout->addWidget(btnPreview, 0, Qt::AlignLeft);
    pnlDisplay = new TFooterGenPreviewPanel(m_services, this);
    previewLayout->addWidget(pnlDisplay, 1);

    // Log.
    auto* logLayout = page(QStringLiteral("Processing Log"), pageBar({actLogClear, actLogSaveAs}));
    lbLog = new QListWidget(this);
    lbLog->setObjectName(QStringLiteral("lbLog"));
    lbLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lbLog->addItem(QStringLiteral("Waiting..."));
    logLayout->addWidget(lbLog, 1);

    auto* split = new QSplitter(this);
    split->addWidget(tvSelector);
    split->addWidget(nbSelector);
    split->setStretchFactor(1, 1);
    split->setSizes({150, 1200});

    pbar = new QProgressBar(this);
    pbar->setObjectName(QStringLiteral("pbar"));
    pbar->setValue(0);
    btnExecute = new QPushButton(actExeExecute->icon(), QStringLiteral("&Execute"), this);
    btnExecute->setObjectName(QStringLiteral("btnExecute"));
    btnStop = new QPushButton(actExeStop->icon(), QStringLiteral("&Stop"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    // The buttons trigger the actions instead of calling the commands, so a disabled action does
    // nothing here either. The changed handlers copy the enabled state whenever an action is
    // switched.
    connect(btnExecute, &QPushButton::clicked, actExeExecute, &QAction::trigger);
    connect(btnStop, &QPushButton::clicked, actExeStop, &QAction::trigger);
    connect(actExeExecute, &QAction::changed, this, [this] { btnExecute->setEnabled(actExeExecute->isEnabled()); });
    connect(actExeStop, &QAction::changed, this, [this] { btnStop->setEnabled(actExeStop->isEnabled()); });
    // Set by hand: the Stop action was disabled before the changed handler was connected, so no
    // signal brings the button into line.
    btnStop->setEnabled(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(pbar, 1);
    bottom->addWidget(btnExecute);
    bottom->addWidget(btnStop);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(tbMain);
    lay->addWidget(split, 1);
    lay->addLayout(bottom);

    // itemClicked comes from the user's mouse only. ShowPage can therefore move the tree's current
    // item without starting a preview as tvSelectorClick does.
    connect(tvSelector, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { tvSelectorClick(tvSelector->indexOfTopLevelItem(item)); });
    tvSelector->setCurrentItem(tvSelector->topLevelItem(0));
    nbSelector->setCurrentIndex(0);

    // Execute depends on the text field, the format box, both lists and the job, so its state is
    // polled four times a second instead of being updated from each of them. The direct call sets
    // it right before the first tick.
    tmrUpdate = new QTimer(this);
    tmrUpdate->setInterval(250);
    connect(tmrUpdate, &QTimer::timeout, this, &TframeFooterGen::tmrUpdateTimer);
    tmrUpdate->start();
    tmrUpdateTimer();
}

// ---- Document ---------------------------------------------------------------------------

void TframeFooterGen::updateSheet()
{
    const QString file = m_project.FileName();
    if (file.isEmpty()) {
        SetCaption(QStringLiteral("Untitled -*"));
        SetPagePath(QString());
    } else {
        SetCaption(QFileInfo(file).fileName());
        SetPagePath(file);
    }
    // An untitled project has no path to derive an icon from, so a made-up name with the project
    // extension stands in for it.
    SetTabIcon(FileKindIcon(FileKindOf(file.isEmpty() ? QStringLiteral("untitled.vthfg") : file)));
}

// Rebuilds the list from the project and selects the same row numbers again, since clear() drops
// the selection. Numbers past the new end are ignored: with rows 3 and 4 of five deleted, three
// rows remain and none is selected. As rows are matched by number and not by label, a command that
// moves a label has to select it afterwards.
void TframeFooterGen::fillLabels()
{
    const QList<int> keep = selectedRows(lvLabels);
    lvLabels->clear();
    for (const TLabelRow& row : m_project.LabelRows()) {
        // The caption and nine sub-items make the ten columns. value() gives an empty text for a
        // sub-item the row does not have, where indexing would be out of range.
        QStringList cols{row.Caption};
        for (int i = 0; i < 9; ++i)
            cols << row.SubItems.value(i);
        auto* item = new QTreeWidgetItem(lvLabels, cols);
        item->setIcon(0, QIcon::fromTheme(row.Icon == 1 ? QStringLiteral("image-x-generic") : QStringLiteral("text-x-generic")));
    }
    for (int r : keep)
        if (r < lvLabels->topLevelItemCount())
            lvLabels->topLevelItem(r)->setSelected(true);
}

// Rebuilds every row and, unlike fillLabels, does not bring the selection back; a command that
// wants a row selected afterwards calls selectRow itself.
void TframeFooterGen::fillFiles()
{
    lvFiles->clear();
    for (int i = 0; i < m_project.FileCount(); ++i) {
        auto* item = new QTreeWidgetItem(lvFiles);
        item->setIcon(0, FileKindIcon(FileKindOf(m_project.File(i).Path)));
        item->setText(0, m_project.File(i).Path);
        fillFileRow(i);
    }
}

// Refreshes one row, both during a rebuild and when the properties of a file arrive later. Until
// they do, the five property columns show dots. An index without a row is ignored.
void TframeFooterGen::fillFileRow(int index)
{
    QTreeWidgetItem* item = lvFiles->topLevelItem(index);
    if (!item)
        return;
    const TFooterGenFile& f = m_project.File(index);
    item->setText(0, f.Path);
    if (!f.PropsReady) {
        for (int c = 1; c < 6; ++c)
            item->setText(c, QStringLiteral("..."));
        return;
    }
    item->setText(1, IntToStrThousands(f.Width));
    item->setText(2, IntToStrThousands(f.Height));
    item->setText(3, FormatByteSize(quint64(f.Size)));
    item->setText(4, f.MD5);
    item->setText(5, f.MegaPixels);
}

void TframeFooterGen::fillSettings()
{
    m_filling = true;
    // The text is set only when it differs. While the user types, the project already holds the
    // same text, and setting it again would throw the cursor to the end.
    if (deOutput->text() != m_project.OutputDir())
        deOutput->setText(m_project.OutputDir());
    // A format code outside 0 to 2 selects nothing (-1), and tmrUpdateTimer then keeps Execute
    // disabled until a format is chosen.
    cboFormat->setCurrentIndex(m_project.OutputFormat() >= 0 && m_project.OutputFormat() <= 2 ? m_project.OutputFormat() : -1);
    m_filling = false;
}

// The preview picture belongs to the page and not to the project, so it is cleared separately.
void TframeFooterGen::NewFile()
{
    ShowPage(0);
    m_project.NewFile();
    m_preview = QImage();
    pnlDisplay->SetImage(m_preview);
    updateSheet();
}

// Load adds the project's files to those already listed, so a caller that wants a replacement has
// to empty the project first. The last export folder is handed over for projects that name no
// output folder. The recent lists are updated only after a successful read.
bool TframeFooterGen::LoadFromFile(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        m_services.Warn(QStringLiteral("[") + path + QStringLiteral("] doesn't exist!"));
        return false;
    }
    ShowPage(0);
    const TFooterGenResult r = m_project.Load(path, m_services.ProgramOptions().Dirs.LastExportDir);
    if (!r.ok()) {
        m_services.Warn(QStringLiteral("Unable to read [") + path + QStringLiteral("] - ") + r.message);
        return false;
    }
    m_services.AddToMRU(QStringLiteral("History"), path, 50);
    m_services.AddToMRU(QStringLiteral("MRU"), path, 50);
    updateSheet();
    m_services.ShowStatus(QFileInfo(path).fileName() + QStringLiteral(" - Loaded"));
    return true;
}

bool TframeFooterGen::OpenDocument(const QString& path) { return LoadFromFile(path); }

// The caption and the recent lists change only once the project is written; on failure the page
// still shows the old name.
bool TframeFooterGen::SaveToFile(const QString& path)
{
    const TFooterGenResult r = m_project.Save(path);
    if (!r.ok()) {
        m_services.Warn(QStringLiteral("Unable to save [") + path + QStringLiteral("] - ") + r.message);
        return false;
    }
    m_services.AddToMRU(QStringLiteral("History"), path, 50);
    m_services.AddToMRU(QStringLiteral("MRU"), path, 50);
    updateSheet();
    m_services.ShowStatus(QFileInfo(path).fileName() + QStringLiteral(" - Saved"));
    return true;
}

bool TframeFooterGen::AddFile(const QString& path) { return m_project.AddFile(path); }

SaveOutcome TframeFooterGen::SaveDocument() { return actFileSaveExecute(); }

// Returns the paths in list order, whatever order the rows were selected in.
QStringList TframeFooterGen::GetSelectedFiles() const
{
    QStringList out;
    for (int r : selectedRows(lvFiles))
        out << m_project.File(r).Path;
    return out;
}

QString TframeFooterGen::GetCurrentItem() const
{
    // The first selected row, as the list's selected item is.
    const QList<int> rows = selectedRows(lvFiles);
    return rows.isEmpty() ? QString() : m_project.File(rows.first()).Path;
}

// An empty setting is passed on as it is, without a trailing separator being asked for.
QString TframeFooterGen::documentFolder() const
{
    const QString d = m_services.ProgramOptions().Dirs.LastDocumentDir;
    return d.isEmpty() ? d : EnsureTrailingBackslash(d);
}

void TframeFooterGen::rememberDocumentFolder(const QString& file)
{
    m_services.ProgramOptions().Dirs.LastDocumentDir = EnsureTrailingBackslash(QFileInfo(file).absolutePath());
}

// Only the answer 6 goes ahead; any other reply keeps the project. This holds for every Ask on
// this page.
void TframeFooterGen::actFileNewExecute()
{
    if (m_services.Ask(QStringLiteral("Okay to clear current file [") + QFileInfo(m_project.FileName()).fileName()
                       + QStringLiteral("]?"))
        != 6)
        return;
    NewFile();
}

// Asks only when there are changes to lose. The project is emptied after the file has been chosen,
// so cancelling the dialog leaves everything as it was.
void TframeFooterGen::actFileOpenExecute()
{
    if (m_project.Modified()
        && m_services.Ask(QStringLiteral("Okay to discard the changes of [")
                          + (m_project.FileName().isEmpty() ? QStringLiteral("Untitled") : QFileInfo(m_project.FileName()).fileName())
                          + QStringLiteral("]?"))
            != 6)
        return;
    const QString file = m_services.ChooseOpenFile(QStringLiteral("Open Header/Footer Settings File..."), kProjectFilter, documentFolder());
    if (file.isEmpty())
        return;
    rememberDocumentFolder(file);
    // A project opened replaces the one shown, its files included.
    m_project.NewFile();
    LoadFromFile(file);
}

// A project without a name goes on to Save As. The outcome tells a cancelled dialog from a failed
// write, which a caller about to close the page needs to keep apart.
SaveOutcome TframeFooterGen::actFileSaveExecute()
{
    if (m_project.FileName().trimmed().isEmpty())
        return actFileSaveAsExecute();
    return SaveToFile(m_project.FileName()) ? SaveOutcome::Saved : SaveOutcome::Failed;
}

SaveOutcome TframeFooterGen::actFileSaveAsExecute()
{
    QString file = m_services.ChooseSaveFile(QStringLiteral("Save Header/Footer Settings File..."), kProjectFilter,
                                             m_project.FileName().isEmpty() ? documentFolder() : m_project.FileName(), true);
    if (file.isEmpty())
        return SaveOutcome::Cancelled;
    // The extension is added only when none was typed: "footer" becomes "footer.vthfg",
    // "footer.txt" stays.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".vthfg");
    rememberDocumentFolder(file);
    return SaveToFile(file) ? SaveOutcome::Saved : SaveOutcome::Failed;
}

// ---- Labels ---------------------------------------------------------------------------

void TframeFooterGen::actLabelsAddTextExecute()
{
    TfrmDLGLabelEditor dlg(window(), m_services.MainIniFile());
    if (ExecDialog(dlg) != QDialog::Accepted)
        return;
    m_project.AddLabel(dlg.Label());
}

void TframeFooterGen::actLabelAddImageExecute()
{
    TfrmDLGImageLabel dlg(m_services, window(), m_services.MainIniFile(), documentFolder());
    const int r = ExecDialog(dlg);
    // The folder is remembered even when the dialog is cancelled, so the next one opens where the
    // user last browsed.
    if (!dlg.ChosenFolder().isEmpty())
        m_services.ProgramOptions().Dirs.LastDocumentDir = dlg.ChosenFolder();
    if (r != QDialog::Accepted)
        return;
    m_project.AddLabel(dlg.Label());
}

void TframeFooterGen::actLabelsEditExecute()
{
    const QList<int> rows = selectedRows(lvLabels);
    if (rows.isEmpty())
        return;
    // With several rows selected, the one with the focus is edited if it is part of the selection,
    // otherwise the topmost selected row. The current item alone is not enough, as it can be an
    // unselected row.
    const int index = lvLabels->currentItem() && lvLabels->currentItem()->isSelected()
        ? lvLabels->indexOfTopLevelItem(lvLabels->currentItem())
        : rows.first();
    const auto label = ListItemToLabel(m_project.LabelRow(index), 0);
    if (!label) {
        m_services.Warn(QStringLiteral("Unable to translate label for editing!"));
        return;
    }
    // The label's kind decides which editor opens; a label of neither kind is left unchanged.
    if (label->Kind == int(LabelKind::Text)) {
        TfrmDLGLabelEditor dlg(window(), m_services.MainIniFile());
        dlg.SetLabel(*label);
        if (ExecDialog(dlg) == QDialog::Accepted)
            m_project.SetLabel(index, dlg.Label());
    } else if (label->Kind == int(LabelKind::Image)) {
        TfrmDLGImageLabel dlg(m_services, window(), m_services.MainIniFile(), documentFolder());
        dlg.SetLabel(*label);
        if (ExecDialog(dlg) == QDialog::Accepted) {
            // Starts from the stored label and takes over only the five values listed here, so the
            // other fields of an image label keep what the project had instead of the dialog's
            // values.
            recLabel l = *label;
            const recLabel e = dlg.Label();
            l.Position = e.Position;
            l.Text = e.Text;
            l.OffsetX = e.OffsetX;
            l.OffsetY = e.OffsetY;
            l.Opacity = e.Opacity;
            m_project.SetLabel(index, l);
        }
    }
    // Narrows a multiple selection to the row that was edited, after the list has been rebuilt.
    selectRow(lvLabels, index);
}

void TframeFooterGen::actLabelsDeleteExecute()
{
    const QList<int> rows = selectedRows(lvLabels);
    if (rows.isEmpty())
        return;
    if (m_services.Ask(QStringLiteral("Is it okay to delete [") + IntToStrThousands(rows.size()) + QStringLiteral("] entries?")) != 6)
        return;
    // The selected indexes are passed together in one call: removing rows one at a time from here
    // would shift the later numbers.
    m_project.RemoveLabels(rows);
}

void TframeFooterGen::actLabelsClearExecute()
{
    if (m_services.Ask(QStringLiteral("Is it okay to clear [") + IntToStrThousands(m_project.LabelCount()) + QStringLiteral("] entries?"))
        == 6)
        m_project.ClearLabels();
    m_project.SetModified(true);
}

void TframeFooterGen::actLabelsMoveUpExecute()
{
    const QList<int> rows = selectedRows(lvLabels);
    if (rows.isEmpty())
        return;
    // Only the topmost selected label moves. MoveLabel runs first and has the list refilled, which
    // leaves the old row number selected; selecting the returned index makes the selection follow
    // the label, so repeated presses keep moving the same one.
    selectRow(lvLabels, m_project.MoveLabel(rows.first(), -1));
}

void TframeFooterGen::actLabelsMoveDownExecute()
{
    const QList<int> rows = selectedRows(lvLabels);
    if (rows.isEmpty())
        return;
    // The mirror of moving up: it also takes the topmost selected row, not the lowest.
    selectRow(lvLabels, m_project.MoveLabel(rows.first(), +1));
}

// ---- Files ------------------------------------------------------------------------------

void TframeFooterGen::actFilesAddExecute()
{
    // The dialog's filter is wider than what the stamper may take, so the choice still passes
    // through AddFile, which applies its own extension test.
    const QStringList files = m_services.ChooseOpenFiles(QStringLiteral("Add File(s)..."), KnownFormatsFilter, documentFolder());
    if (files.isEmpty())
        return;
    addFiles(files);
}

void TframeFooterGen::actFilesAddDirectoryExecute()
{
    const QString dir = m_services.ChooseFolder(QStringLiteral("Add Directory to File List..."), documentFolder());
    if (dir.isEmpty())
        return;
    // An answer other than 6 does not cancel the command; it searches the chosen folder alone.
    const bool recurse = m_services.Ask(QStringLiteral("Recursively search directories?")) == 6;
    QStringList found;
    FindFiles(dir, found, FooterGenExtensions, recurse);
    addFiles(found);
}

// Changes the path of the topmost selected row in place, so its position in the list stays.
void TframeFooterGen::actFilesEditExecute()
{
    const QList<int> rows = selectedRows(lvFiles);
    if (rows.isEmpty())
        return;
    const int index = rows.first();
    const QString old = m_project.File(index).Path;
    const QString file = m_services.ChooseOpenFile(QStringLiteral("Edit File..."), KnownFormatsFilter, old);
    if (file.isEmpty())
        return;
    m_project.SetFilePath(index, file);
    m_services.ProgramOptions().Dirs.LastIVListDir = EnsureTrailingBackslash(QFileInfo(file).absolutePath());
    // Selecting the row again is needed because fillFiles builds new items and the old selection
    // is gone with them.
    selectRow(lvFiles, index);
}

void TframeFooterGen::actFilesDeleteExecute()
{
    const QList<int> rows = selectedRows(lvFiles);
    if (rows.isEmpty())
        return;
    if (m_services.Ask(QStringLiteral("Is it okay to delete [") + IntToStrThousands(rows.size()) + QStringLiteral("] entries?")) != 6)
        return;
    // All rows go in one call, for the indexes are only valid against the list as it stands now.
    m_project.RemoveFiles(rows);
}

void TframeFooterGen::actFilesClearExecute()
{
    if (m_services.Ask(QStringLiteral("Is it okay to clear out [") + IntToStrThousands(m_project.FileCount())
                       + QStringLiteral("] entries?"))
        == 6)
        m_project.ClearFiles();
    m_project.SetModified(true);
}

void TframeFooterGen::actFilesCheckMissingExecute()
{
    if (m_services.Ask(QStringLiteral("This will possibly remove multiple entries, okay to continue?")) != 6)
        return;
    // Rows are removed only while the Files page is shown.
    if (nbSelector->currentIndex() != 1)
        return;
    const int removed = m_project.RemoveMissingFiles();
    if (removed > 0)
        m_services.Inform(QStringLiteral("[") + IntToStrThousands(removed) + QStringLiteral("] - Entries removed!"));
}

void TframeFooterGen::actFilesImportExecute()
{
    const QString list = m_services.ChooseOpenFile(QStringLiteral("Add File(s) from IVList..."), kListFilter,
                                                   m_services.ProgramOptions().Dirs.LastIVListDir);
    if (list.isEmpty())
        return;
    m_services.ProgramOptions().Dirs.LastIVListDir = EnsureTrailingBackslash(QFileInfo(list).absolutePath());
    // The entries are only collected here. Each one still goes through AddFile, so paths with
    // another extension or listed already are left out.
    QStringList entries;
    LoadListFile(list, entries);
    addFiles(entries);
}

// The common end of adding by dialog, by folder and from a list. AddFile's answer is not looked
// at, so entries it turns down are passed over without a message.
void TframeFooterGen::addFiles(const QStringList& files)
{
    m_services.SetBusy(true);
    for (const QString& f : files)
        AddFile(f);
    m_services.SetBusy(false);
    m_project.SetModified(true);
}

void TframeFooterGen::actFilesExportExecute()
{
    QString list = m_services.ChooseSaveFile(QStringLiteral("Save File(s) to IVList..."), kListFilter,
                                             m_services.ProgramOptions().Dirs.LastIVListDir, true);
    if (list.isEmpty())
        return;
    if (QFileInfo(list).suffix().isEmpty())
        list += QStringLiteral(".ivList");
    m_services.ProgramOptions().Dirs.LastIVListDir = EnsureTrailingBackslash(QFileInfo(list).absolutePath());
    // With one row or none selected the user may export the whole list instead. Any answer other
    // than 6 exports the selection as it is, even if it is empty.
    if (selectedRows(lvFiles).size() <= 1
        && m_services.Ask(QStringLiteral("Only one, or less, files selected, select all files?")) == 6)
        lvFiles->selectAll();
    const ListFileResult r = SaveListFile(list, GetSelectedFiles());
    if (!r.Ok())
        m_services.Warn(QStringLiteral("Unable to save [") + list + QStringLiteral("] - ") + r.Message);
    m_project.SetModified(true);
}

// ---- Selection ----------------------------------------------------------------------------

QList<int> TframeFooterGen::selectedRows(QTreeWidget* list) const
{
    // Walks the rows from the top, so the result is ascending and first() is the topmost row. The
    // other commands rely on that, while the widget's own selectedItems() promises no such order.
    QList<int> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            rows << i;
    return rows;
}

// A row outside the list leaves nothing selected.
void TframeFooterGen::selectRow(QTreeWidget* list, int row)
{
    list->clearSelection();
    if (QTreeWidgetItem* item = list->topLevelItem(row)) {
        list->setCurrentItem(item);
        item->setSelected(true);
    }
}

// Gives null on the Preview and Log pages, which makes the select commands do nothing there.
QTreeWidget* TframeFooterGen::activeList() const
{
    switch (nbSelector->currentIndex()) {
    case 0: return lvLabels;
    case 1: return lvFiles;
    default: return nullptr;
    }
}

void TframeFooterGen::actSelectAllExecute()
{
    if (QTreeWidget* l = activeList()) {
        l->selectAll();
        l->setFocus();
    }
}

void TframeFooterGen::actSelectNoneExecute()
{
    if (QTreeWidget* l = activeList()) {
        l->clearSelection();
        l->setFocus();
    }
}

void TframeFooterGen::actSelectInvertExecute()
{
    if (QTreeWidget* l = activeList()) {
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            l->topLevelItem(i)->setSelected(!l->topLevelItem(i)->isSelected());
        l->setFocus();
    }
}

// Sets every row one way or the other, so the earlier selection is replaced. In the label list
// only rows with icon 1 can be missing, their text column being a file path; a text label names no
// file and is always deselected.
void TframeFooterGen::actSelectByMissingExecute()
{
    QTreeWidget* l = activeList();
    if (!l)
        return;
    for (int i = 0; i < l->topLevelItemCount(); ++i) {
        bool missing = false;
        if (l == lvLabels) {
            const TLabelRow& row = m_project.LabelRow(i);
            missing = row.Icon == 1 && !QFileInfo::exists(row.TextColumn());
        } else {
            missing = !QFileInfo::exists(m_project.File(i).Path);
        }
        l->topLevelItem(i)->setSelected(missing);
    }
    l->setFocus();
}

void TframeFooterGen::actSelectBySearchExecute()
{
    QTreeWidget* l = activeList();
    if (!l)
        return;
    // An empty or blank term returns before clearSelection, so cancelling the question keeps the
    // selection. Otherwise the matches replace it.
    const QString term = AskSearchTerm().trimmed();
    if (term.isEmpty())
        return;
    l->clearSelection();
    for (int i = 0; i < l->topLevelItemCount(); ++i) {
        // Labels are matched by their text column and files by their whole path, so a folder name
        // finds every file below it.
        const QString text = l == lvLabels ? m_project.LabelRow(i).TextColumn() : m_project.File(i).Path;
        if (text.contains(term, Qt::CaseInsensitive))
            l->topLevelItem(i)->setSelected(true);
    }
    l->setFocus();
}

// Shows a page, brings the tree into line and gives the page's main control the focus. Numbers
// outside 0 to 3 are ignored.
void TframeFooterGen::ShowPage(int page)
{
    if (page < 0 || page > 3)
        return;
    nbSelector->setCurrentIndex(page);
    if (tvSelector->currentItem() != tvSelector->topLevelItem(page))
        tvSelector->setCurrentItem(tvSelector->topLevelItem(page));
    switch (page) {
    case 0: lvLabels->setFocus(); break;
    case 1: lvFiles->setFocus(); break;
    case 2:
        btnPreview->setFocus();
        break;
    default: lbLog->setFocus(); break;
    }
}

void TframeFooterGen::tvSelectorClick(int page)
{
    ShowPage(page);
    // Choosing the Preview page stamps a listed file at once.
    if (page == 2 && m_project.FileCount() > 0 && m_project.LabelCount() > 0 && !Running())
        actPreviewPreviewExecute();
}

bool TframeFooterGen::eventFilter(QObject* o, QEvent* e)
{
    // With Alt or Ctrl held, a left press opens the first selected file: Alt in the quick view,
    // Ctrl through the program's own opening. Alt wins when both are down. The event is always
    // passed on, so the list still handles the press as a selection.
    if (o == lvFiles->viewport() && e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton && (me->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
            const QString file = GetCurrentItem();
            if (!file.isEmpty() && QFileInfo::exists(file)) {
                if (me->modifiers() & Qt::AltModifier)
                    ShowQuickView(file);
                else
                    m_services.OpenPath(file);
            }
        }
    }
    return TframePage::eventFilter(o, e);
}

// ---- Log, preview and run ----------------------------------------------------------------

void TframeFooterGen::Log(const QString& message)
{
    // Touches the list widget directly, so it has to be called on the interface thread; the
    // workers' lines come here through the job runner.
    lbLog->addItem(logStamp() + QStringLiteral(" : ") + message);
    // Making the last line current scrolls it into view, so the log follows the run. The focus is
    // taken only when the Log page is already shown, so a message does not pull it from another
    // page.
    lbLog->setCurrentRow(lbLog->count() - 1);
    if (nbSelector->currentIndex() == 3)
        lbLog->setFocus();
}

void TframeFooterGen::actLogClearExecute()
{
    if (m_services.Ask(QStringLiteral("Is it okay to clear the log?")) == 6)
        lbLog->clear();
}

void TframeFooterGen::actLogSaveAsExecute()
{
    // A reference, so the assignment below changes the program's setting itself. The same folder
    // is offered as the output folder when Execute finds none.
    QString& lastExport = m_services.ProgramOptions().Dirs.LastExportDir;
    QString file = m_services.ChooseSaveFile(QStringLiteral("Save log to file..."), QStringLiteral("Log Files|*.txt;*.log"),
                                             lastExport.isEmpty() ? lastExport : EnsureTrailingBackslash(lastExport), true);
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".log");
    lastExport = EnsureTrailingBackslash(QFileInfo(file).absolutePath());
    // The log is written as UTF-8 with CR LF after each line, the last one included.
    QByteArray text;
    for (int i = 0; i < lbLog->count(); ++i)
        text += lbLog->item(i)->text().toUtf8() + "\r\n";
    if (const WriteResult w = WriteFileAtomic(file, text); !w)
        m_services.Warn(QStringLiteral("Could not save [") + file + QStringLiteral("] - ") + w.message);
}

// Waiting for the job blocks the event loop, so whatever was posted to the project meanwhile is
// delivered by hand. Events posted to other objects are not covered by this call.
void TframeFooterGen::WaitForWork()
{
    m_job->Wait();
    QCoreApplication::sendPostedEvents(&m_project);
}

void TframeFooterGen::showPreview(const QImage& img)
{
    m_preview = img;
    pnlDisplay->SetImage(img);
}

void TframeFooterGen::actPreviewPreviewExecute()
{
    // This test also guards the random choice below: bounded(n) gives 0 to n - 1 and needs n above
    // 0.
    if (m_project.FileCount() == 0) {
        m_services.Warn(QStringLiteral("Cannot act without files to act on!"));
        return;
    }
    if (Running())
        return;
    ShowPage(2);
    const QString file = m_project.File(int(QRandomGenerator::global()->bounded(m_project.FileCount()))).Path;
    // The job gets its own copies of the path and the label rows, so the project may be edited
    // while the preview is being stamped.
    const QList<TLabelRow> labels = m_project.LabelRows();
    // The notification may run after the tab has gone, so it holds a guarded pointer and tests it
    // at that moment.
    QPointer<TframeFooterGen> self(this);
    m_job->StartVoid(
        [file, labels, self](const TJobContext& job) {
            // A picture is shown after each label, so the preview builds up step by step. The
            // returned picture is not needed, being the same as the last one shown.
            FooterGenPreviewFile(
                file, labels, [&job](const QString& l) { job.Log(l); },
                [&job, self](const QImage& img) {
                    job.Notify([self, img] {
                        if (self)
                            self->showPreview(img);
                    });
                });
        },
        {});
}

void TframeFooterGen::actExeExecuteExecute()
{
    if (Running())
        return;
    if (m_project.FileCount() == 0) {
        m_services.Warn(QStringLiteral("Cannot act without file(s)!"));
        return;
    }
    // The last export folder is put into the empty field, but the run does not start with it: the
    // user sees the folder first and has to execute again.
    if (deOutput->text().trimmed().isEmpty()) {
        m_services.Warn(QStringLiteral("Must have an output directory\rCannot save to original filenames, this is a safety feature!"));
        const QString last = m_services.ProgramOptions().Dirs.LastExportDir;
        deOutput->setText(last.isEmpty() ? last : EnsureTrailingBackslash(last));
        return;
    }
    ShowPage(3);
    // The upper end is the last file's index: five files give 4.
    m_job->ShowRange(std::max(0, m_project.FileCount() - 1));

    // Everything the run needs is copied here on the interface thread. The workers never read the
    // project, and edits made during the run do not affect it.
    TFooterGenRunInput in;
    in.Files = m_project.FilePaths();
    in.Labels = m_project.LabelRows();
    in.OutputFormat = m_project.OutputFormat();
    in.OutputDir = m_project.OutputDir();
    // Left empty for an untitled project, in which case the run refuses a relative output folder
    // because there is nothing to take it from.
    if (!m_project.FileName().isEmpty())
        in.ProjectFolder = QFileInfo(m_project.FileName()).absolutePath();
    QPointer<TframeFooterGen> self(this);
    m_job->Start<TFooterGenRunResult>(
        [in, self](const TJobContext& job) {
            TFooterGenCallbacks cb;
            cb.Log = [&job](const QString& l) { job.Log(l); };
            cb.Progress = [&job](int i) { job.Progress(i); };
            // Called for each picture written, so the Preview page follows the run even while
            // another page is shown.
            cb.Preview = [&job, self](const QImage& img) {
                job.Notify([self, img] {
                    if (self)
                        self->showPreview(img);
                });
            };
            return RunFooterGen(in, job.StopFlag(), cb);
        },
        [this](TFooterGenRunResult& r) { runFinished(r); });
}

void TframeFooterGen::runFinished(const TFooterGenRunResult& r)
{
    // Updates Execute at once instead of at the next tick. A summary is reported only when a file
    // failed; a run without failures, stopped or not, ends with its log lines alone.
    tmrUpdateTimer();
    if (r.Failed > 0)
        ReportJobSummary(m_services, TJobSummary(QStringLiteral("Header/Footer"), r.Written, r.Failed, 0, r.Stopped));
}

void TframeFooterGen::actExeStopExecute()
{
    // Only asks the job to stop and does not wait, so the interface stays responsive while the
    // file in hand is dealt with.
    m_job->Stop();
}

void TframeFooterGen::tmrUpdateTimer()
{
    // All conditions for a run are tested together here. A text of blanks counts as no output
    // folder, and the job runner's own state keeps a second run from being started.
    actExeExecute->setEnabled(!deOutput->text().trimmed().isEmpty() && m_project.FileCount() > 0 && m_project.LabelCount() > 0
                              && cboFormat->currentIndex() >= 0 && !Running());
}

void RegisterFooterGenPages()
{
    // A page made by this route starts as an empty project; NewFile also sets the caption and the
    // first page before the tab is shown.
    RegisterPageKind(PageKind::FooterGen, [](IVistrelServices& s) {
        auto* f = new TframeFooterGen(s);
        f->NewFile();
        return f;
    });
    // The main window's command that starts a project from the active tab's selection.
    RegisterWindowHook(QStringLiteral("FooterGen"), [](IVistrelServices& services) {
        // The handler runs long after this hook has returned, so it keeps the address of the
        // services; they have to outlive the action. The action is also the context of the
        // connection, which therefore ends with it.
        IVistrelServices* s = &services;
        if (QAction* a = services.Action(QStringLiteral("actGeneratorFooter")))
            QObject::connect(a, &QAction::triggered, a, [s] {
                if (s->Busy())
                    return;
                // Read before the new page is added, because from then on the active page may be
                // the new, empty one.
                const QStringList selection = s->ActivePageSelection();
                auto* f = new TframeFooterGen(*s);
                f->NewFile();
                // The selection can come from any kind of page, so AddFile decides which of its
                // entries are pictures to list.
                for (const QString& path : selection)
                    f->AddFile(path);
                s->AddPage(f, QString(), QStringLiteral("Untitled"));
                // Asked for once the tab is in place. Cancelling leaves the new project open and
                // untitled.
                f->actFileSaveAsExecute();
            });
    });
}
