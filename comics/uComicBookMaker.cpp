/*
 * Edits a comic book project in a form, stores it as a .vtComic file and builds the archive from
 * it. The widgets are the working copy: Project() gathers them for saving and generating, and
 * SetProject() fills them after a load. Image properties and the archive build run on worker
 * threads and return to the GUI thread through future watchers and a queued log signal. m_loading
 * mutes change tracking while code fills the widgets, and m_modified puts the star in the caption.
 * A build shares one TComicBuildProgress with the page, for its progress and for the stop request,
 * and ends in onFinished().
 */
#include "uComicBookMaker.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "foundation/uAtomicWrite.h"
#include "foundation/uDLGInputTXT.h"
#include "foundation/uFileKinds.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uImageProperties.h"
#include "foundation/uListFiles.h"
#include "foundation/uQuickView.h"
#include "foundation/uTextUtils.h"
#include "shell/uOpenCommands.h"
#include "shell/uOptions.h"
#include "shell/uPageKinds.h"
#include "shell/uServices.h"

namespace {
const QString kTitle = QStringLiteral("Comic Book Maker");
const QString kSourceFilter = QStringLiteral("Vistrel Comic Book Source|*.vtComic");

// The values are column positions in lvFiles, so their order has to follow the header labels set
// in the constructor. ColFile must stay 0, because AddFile() creates a row from a one-element list
// that fills the first column.
enum Column { ColFile, ColWidth, ColHeight, ColSize, ColMD5, ColMP };

QString folderOf(const QString& file) { return AddTrailingBackslash(QFileInfo(file).absolutePath()); }

// What one worker read brings back for one image. The path travels with the result because rows
// can be moved, renamed or deleted while the read is running, so a row is found again by its name
// and not by a pointer. With Ok false the row's other columns stay as they are.
struct PageProps {
    QString Path;
    FImageProperty Prop;
    bool Ok = false;
};
}  // namespace

Q_DECLARE_METATYPE(TComicBuildResult)

TframeComicBookMaker::TframeComicBookMaker(IVistrelServices& services, QWidget* parent)
    : TframePage(PageKind::ComicBookMaker, parent), m_services(services)
{
    // The run-time registration lets generationFinished carry its result through a queued
    // connection, which has to copy the argument by its metatype.
    qRegisterMetaType<TComicBuildResult>();
    setObjectName(QStringLiteral("frameComicBookMaker"));
    // The desktop's colours, not the dark backdrop of the main window's empty document area.
    QPalette normal = QApplication::palette();
    // Sets the full resolve mask, which marks each colour role as chosen here. Without it Qt would
    // treat the roles as unset and take them from the parent's palette again when the page is put
    // into the main window.
    normal.setResolveMask(~QPalette::ResolveMask(0));
    setPalette(normal);
    setAutoFillBackground(true);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* tb = new QToolBar(this);
    tb->setObjectName(QStringLiteral("tbMain"));
    tb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    root->addWidget(tb);
    // Makes an action and also adds it to the page itself. With the widget-and-children context
    // the shortcut then works wherever the focus is inside this page, and two open pages that both
    // use F9 do not make the key ambiguous. A null key leaves the action without a shortcut.
    auto act = [this](const char* name, const QString& caption, const char* icon, std::function<void()> fn,
                      const char* key = nullptr) {
        auto* a = new QAction(QIcon::fromTheme(QString::fromLatin1(icon)), caption, this);
        a->setObjectName(QString::fromLatin1(name));
        if (key)
            a->setShortcut(QKeySequence(QString::fromLatin1(key)));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [fn = std::move(fn)] { fn(); });
        return a;
    };
    QAction* aNew = act("actFileNew", QStringLiteral("&New"), "document-new", [this] { actFileNewExecute(); });
    QAction* aOpen = act("actFileOpen", QStringLiteral("&Open"), "document-open", [this] { actFileOpenExecute(); });
    QAction* aSave = act("actFileSave", QStringLiteral("&Save"), "document-save", [this] { actFileSaveExecute(); });
    QAction* aSaveAs = act("actFileSaveAs", QStringLiteral("Save &As..."), "document-save-as", [this] { actFileSaveAsExecute(); });
    actExeGenerate = act("actExeGenerate", QStringLiteral("&Generate"), "system-run", [this] { actExeGenerateExecute(); }, "F9");
    actExeStop = act("actExeStop", QStringLiteral("&Stop"), "process-stop", [this] { actExeStopExecute(); }, "Esc");
    actExeStop->setEnabled(false);
    QAction* aAll = act("actSelectAll", QStringLiteral("Select - &All"), "edit-select-all", [this] { actSelectAllExecute(); });
    QAction* aNone = act("actSelectNone", QStringLiteral("Select - &None"), "edit-select-none", [this] { actSelectNoneExecute(); });
    QAction* aInvert = act("actSelectInvert", QStringLiteral("Select - &Invert"), "edit-select-invert", [this] { actSelectInvertExecute(); });
    QAction* aSearch = act("actSelectBySearch", QStringLiteral("Select - &By Search"), "edit-find", [this] { actSelectBySearchExecute(); });
    QAction* aMissing = act("actSelectByMissing", QStringLiteral("Select - By &Missing"), "dialog-warning", [this] { actSelectByMissingExecute(); });
    for (QAction* a : {aNew, aOpen, aSave, aSaveAs})
        tb->addAction(a);
    tb->addSeparator();
    tb->addAction(actExeGenerate);
    tb->addAction(actExeStop);
    tb->addSeparator();
    for (QAction* a : {aAll, aNone, aInvert, aSearch, aMissing})
        tb->addAction(a);

    auto* split = new QSplitter(Qt::Horizontal, this);
    root->addWidget(split, 1);
    tvSelector = new QTreeWidget(split);
    tvSelector->setObjectName(QStringLiteral("tvSelector"));
    tvSelector->setHeaderHidden(true);
    tvSelector->setRootIsDecorated(false);
    // The order of these rows is the order in which page() is called below: 0 Basic, 1 Advanced, 2
    // Contents, 3 Log. showPage() uses one index for both the tree and the stack, so a new section
    // needs a row, a page and a wider range check there.
    for (const char* n : {"Basic", "Advanced", "Contents", "Log"})
        new QTreeWidgetItem(tvSelector, {QString::fromLatin1(n)});
    tvSelector->setMinimumWidth(120);
    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    nbSelector = new QStackedWidget(right);
    nbSelector->setObjectName(QStringLiteral("nbSelector"));
    rightLayout->addWidget(nbSelector, 1);
    // Appends an empty page with a heading to the stack and returns its layout for the caller to
    // fill. The position in the stack comes from the call order.
    auto page = [this](const char* name, const QString& heading) {
        auto* w = new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        auto* l = new QVBoxLayout(w);
        auto* h = new QLabel(heading, w);
        h->setStyleSheet(QStringLiteral("QLabel { background: white; color: black; font-weight: bold; padding: 6px; }"));
        l->addWidget(h);
        nbSelector->addWidget(w);
        return l;
    };
    // textChanged also fires for setText() from code, so filling a field would count as an edit.
    // That is why NewFile() and SetProject() raise m_loading around their work.
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        connect(e, &QLineEdit::textChanged, this, &TframeComicBookMaker::setModified);
        return e;
    };
    // Free text is accepted, but NoInsert keeps what was typed and confirmed with Enter from being
    // added to the drop-down list.
    const auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        connect(c, &QComboBox::currentTextChanged, this, &TframeComicBookMaker::setModified);
        return c;
    };
    const auto spin = [this](const char* name) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QString::fromLatin1(name));
        // setValue() clamps to this range, so a loaded project with a volume of -3 shows 0 and
        // would be saved as 0.
        s->setRange(0, 1000000);
        connect(s, &QSpinBox::valueChanged, this, &TframeComicBookMaker::setModified);
        return s;
    };

    // Basic.
    QVBoxLayout* basics = page("pgBasics", QStringLiteral("Basic Properties"));
    auto* typeBox = new QGroupBox(QStringLiteral("File Type and Name"));
    auto* typeForm = new QFormLayout(typeBox);
    cboType = new QComboBox(typeBox);
    cboType->setObjectName(QStringLiteral("cboType"));
    cboType->addItems(ComicBookTypeNames());
    typeForm->addRow(QStringLiteral("Output File Type : "), cboType);
    feFilename = edit("feFilename");
    feFilename->setPlaceholderText(QStringLiteral("Enter or select filename, extension may be changed to fit output type"));
    auto* browse = new QToolButton(typeBox);
    browse->setText(QStringLiteral("..."));
    // The index is -1 when the combo has no current entry; qMax turns that into type 0. The chosen
    // name goes through ComicBookOutputName(), so the field can differ from what was picked in the
    // dialog.
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString f = m_services.ChooseSaveFile(QStringLiteral("Select Filename (Extension may be changed)"),
                                                    m_outputFilter, feFilename->text(), true);
        if (!f.isEmpty())
            feFilename->setText(ComicBookOutputName(f, qMax(0, cboType->currentIndex())));
    });
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(feFilename, 1);
    fileRow->addWidget(browse);
    typeForm->addRow(QStringLiteral("Filename : "), fileRow);
    basics->addWidget(typeBox);
    basics->addStretch();
    // activated fires for a choice made by the user and not for setCurrentIndex(). Resetting the
    // type in NewFile(), SetProject() or cboTypeChange() itself therefore does not run the handler
    // again.
    connect(cboType, qOverload<int>(&QComboBox::activated), this, [this] { cboTypeChange(); });

    // Advanced.
    QVBoxLayout* adv = page("pgAdvanced", QStringLiteral("Advanced Properties"));
    auto* own = new QGroupBox(QStringLiteral("Ownerships Properties"));
    auto* ownForm = new QFormLayout(own);
    txtTitle = edit("txtTitle");
    txtAuthor = edit("txtAuthor");
    txtPublisher = edit("txtPublisher");
    txtCopyright = edit("txtCopyright");
    ownForm->addRow(QStringLiteral("Title : "), txtTitle);
    ownForm->addRow(QStringLiteral("Author : "), txtAuthor);
    ownForm->addRow(QStringLiteral("Publisher : "), txtPublisher);
    ownForm->addRow(QStringLiteral("Copyright : "), txtCopyright);
    adv->addWidget(own);
    auto* specifics = new QGroupBox(QStringLiteral("Specifics"));
    auto* specForm = new QFormLayout(specifics);
    txtSummary = edit("txtSummary");
    seVolume = spin("seVolume");
    seReadingOrder = spin("seReadingOrder");
    cboSeries = combo("cboSeries");
    cboUniverse = combo("cboUniverse");
    cboMainCharacter = combo("cboMainCharacter");
    cboRating = combo("cboRating");
    // The rating has no row in the form, but Project() and SetProject() still read and write this
    // combo. A rating in a loaded project thus survives the next save although it is not shown.
    cboRating->setVisible(false);
    cboRating->setEnabled(false);
    txtTags = edit("txtTags");
    // textEdited is not emitted by setText(), so the handler does not call itself. setText() moves
    // the cursor to the end, so the position is put back: typing b after the A of "AC" gives
    // "AbC", which becomes "ABC" with the cursor still at 2.
    connect(txtTags, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper()) {
            const int pos = txtTags->cursorPosition();
            txtTags->setText(t.toUpper());
            txtTags->setCursorPosition(pos);
        }
    });
    specForm->addRow(QStringLiteral("Short Summary : "), txtSummary);
    specForm->addRow(QStringLiteral("Volume : "), seVolume);
    specForm->addRow(QStringLiteral("Reading Order : "), seReadingOrder);
    specForm->addRow(QStringLiteral("Series : "), cboSeries);
    specForm->addRow(QStringLiteral("Universe : "), cboUniverse);
    specForm->addRow(QStringLiteral("Main Character : "), cboMainCharacter);
    specForm->addRow(QStringLiteral("Tags : "), txtTags);
    adv->addWidget(specifics);
    auto* descBox = new QGroupBox(QStringLiteral("Description"));
    auto* descLayout = new QFormLayout(descBox);
    memDescription = new QPlainTextEdit(descBox);
    memDescription->setObjectName(QStringLiteral("memDescription"));
    connect(memDescription, &QPlainTextEdit::textChanged, this, &TframeComicBookMaker::setModified);
    descLayout->addRow(QStringLiteral("Description : "), memDescription);
    adv->addWidget(descBox, 1);

    // Contents.
    QVBoxLayout* contents = page("pgContents", QStringLiteral("Contents"));
    auto* ctb = new QToolBar(this);
    ctb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QList<QAction*> contentActions;
    contentActions << act("actContentAdd", QStringLiteral("&Add"), "list-add", [this] { actContentAddExecute(); })
                   << act("actContentEdit", QStringLiteral("&Edit"), "document-edit", [this] { actContentEditExecute(); })
                   << act("actContentDelete", QStringLiteral("&Delete"), "list-remove", [this] { actContentDeleteExecute(); })
                   << act("actContentClear", QStringLiteral("&Clear"), "edit-clear", [this] { actContentClearExecute(); })
                   << act("actContentImport", QStringLiteral("&Import"), "document-import", [this] { actContentImportExecute(); })
                   << act("actContentExport", QStringLiteral("E&xport"), "document-export", [this] { actContentExportExecute(); })
                   << act("actContentCheck", QStringLiteral("Chec&k"), "dialog-ok", [this] { actContentCheckExecute(); }, "Ctrl+Alt+Shift+K")
                   << act("actContentMoveUp", QStringLiteral("Move - &Up"), "go-up", [this] { actContentMoveUpExecute(); }, "Ctrl+Alt+Up")
                   << act("actContentMoveDown", QStringLiteral("Move - &Down"), "go-down", [this] { actContentMoveDownExecute(); }, "Ctrl+Alt+Down");
    for (QAction* a : contentActions)
        ctb->addAction(a);
    contents->addWidget(ctb);
    lvFiles = new QTreeWidget(this);
    lvFiles->setObjectName(QStringLiteral("lvFiles"));
    lvFiles->setHeaderLabels({QStringLiteral("Filename"), QStringLiteral("Width"), QStringLiteral("Height"),
                              QStringLiteral("Size"), QStringLiteral("MD5"), QStringLiteral("Mega-Pixels")});
    lvFiles->setRootIsDecorated(false);
    lvFiles->setUniformRowHeights(true);
    lvFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Five widths for six columns: the last section of a tree header stretches over the remaining
    // space by default. The loop's 5 has to match the length of the array.
    const int widths[] = {350, 75, 75, 125, 150};
    for (int i = 0; i < 5; ++i)
        lvFiles->setColumnWidth(i, widths[i]);
    // The context menu is made from the widget's own actions, so the toolbar and the menu share
    // the same objects and their enabled state.
    lvFiles->setContextMenuPolicy(Qt::ActionsContextMenu);
    lvFiles->addActions(contentActions);
    contents->addWidget(lvFiles, 1);
    connect(lvFiles, &QTreeWidget::itemDoubleClicked, this, [this] { actContentEditExecute(); });
    // Mouse events of an item view are delivered to its viewport, so a filter on lvFiles itself
    // would not see the clicks.
    lvFiles->viewport()->installEventFilter(this);
    // A header click sorts the pages once by that column's text (again: the other way); pages
    // added later go to the end, as they always do.
    lvFiles->header()->setSectionsClickable(true);
    lvFiles->header()->setSortIndicatorShown(true);
    // Section -1 shows no sort arrow at the start. Automatic sorting is left off on purpose of the
    // order: with setSortingEnabled() the tree would re-sort rows as they are inserted and undo
    // the Move commands.
    lvFiles->header()->setSortIndicator(-1, Qt::AscendingOrder);
    // The header has turned its indicator to the clicked column (flipped on a second click)
    // before it reports the click.
    connect(lvFiles->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // The comparison is on text, so in ascending order a width of 1200 comes before 800. The
        // row order is what Project() stores as the page order, which is why a sort counts as a
        // change.
        lvFiles->sortItems(column, lvFiles->header()->sortIndicatorOrder());
        setModified();
    });

    // Log.
    QVBoxLayout* logPage = page("pgLogAndGeneration", QStringLiteral("Logging and Generation"));
    auto* ltb = new QToolBar(this);
    ltb->addAction(act("actLogSaveAs", QStringLiteral("Save &As..."), "document-save-as", [this] { actLogSaveAsExecute(); }));
    ltb->addAction(act("actLogClear", QStringLiteral("&Clear"), "edit-clear", [this] { actLogClearExecute(); }));
    logPage->addWidget(ltb);
    lbLog = new QListWidget(this);
    lbLog->setObjectName(QStringLiteral("lbLog"));
    logPage->addWidget(lbLog, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    // These buttons sit below the stack and stay visible on each of the four pages. They take
    // their enabled state from the same actions as the toolbar, so enabling the action is enough
    // for both.
    for (QAction* a : {actExeGenerate, actExeStop}) {
        auto* b = new QToolButton(right);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        bottom->addWidget(b);
    }
    rightLayout->addLayout(bottom);
    split->setStretchFactor(1, 1);
    split->setSizes({140, 900});
    connect(tvSelector, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* it) { showPage(tvSelector->indexOfTopLevelItem(it)); });
    // logLine is emitted on the build's worker thread while AddToLog() touches a list widget, so
    // the call has to be posted to the GUI thread.
    connect(this, &TframeComicBookMaker::logLine, this, &TframeComicBookMaker::AddToLog, Qt::QueuedConnection);

    SetHandler(QStringLiteral("actFileSaveExecute"), [this] { actFileSaveExecute(); });
    SetHandler(QStringLiteral("actFileSaveAsExecute"), [this] { actFileSaveAsExecute(); });
    SetHandler(QStringLiteral("actSelectAllExecute"), [this] { actSelectAllExecute(); });
    SetHandler(QStringLiteral("actSelectNoneExecute"), [this] { actSelectNoneExecute(); });
    SetHandler(QStringLiteral("actSelectInvertExecute"), [this] { actSelectInvertExecute(); });
    SetHandler(QStringLiteral("actSelectBySearchExecute"), [this] { actSelectBySearchExecute(); });
    SetHandler(QStringLiteral("actSelectByMissingExecute"), [this] { actSelectByMissingExecute(); });
    // Has to come after the last act() call, because it is given the page's list of actions as it
    // stands at this moment.
    DropShortcutsTheMainWindowBinds(m_services, actions());

    // The question is held in a replaceable function, so the search can be driven without a
    // dialog. An empty answer means that nothing is to be searched.
    SelectSearchTerm = [] { return InputText(kTitle, QStringLiteral("Enter Search Term : "), QString()); };
    tmrTimer = new QTimer(this);
    tmrTimer->setInterval(250);
    // Polling replaces notifications here: the caption star, the Generate button and the progress
    // bar catch up within a quarter of a second. The worker just updates the shared Done value and
    // does not touch a widget. Generate needs a non-blank output name and no build in progress.
    connect(tmrTimer, &QTimer::timeout, this, [this] {
        refreshSheet();
        actExeGenerate->setEnabled(!m_running && !feFilename->text().trimmed().isEmpty());
        if (m_running && m_progress)
            m_services.ProgressStep(m_progress->Done);
    });
    tmrTimer->start();
    // Sets the starting state through the same path as the New command. It writes to widgets from
    // the four pages, so it has to stay after their creation.
    NewFile();
}

TframeComicBookMaker::~TframeComicBookMaker()
{
    // The build's lambda holds this page's pointer and emits its signal, so the worker must have
    // ended before the members go. A second call after an earlier close does no harm: it sets the
    // flag again, finds no running build and stops a stopped timer.
    ClosePage();
}

void TframeComicBookMaker::ClosePage()
{
    // A build still running is stopped and waited for: it writes into its own temporary file,
    // which it removes.
    if (m_progress)
        m_progress->Stop = true;
    // Stop is set before this wait, otherwise the GUI thread could block for the length of the
    // whole build. The log signal must stay queued: a connection that blocks the worker until the
    // GUI thread has handled the line would deadlock here.
    if (m_build && m_build->isRunning())
        m_build->waitForFinished();
    if (tmrTimer)
        tmrTimer->stop();
}

void TframeComicBookMaker::setModified()
{
    // Widget signals fired by NewFile() and SetProject() arrive here too; the flag tells them from
    // the user's edits.
    if (!m_loading)
        m_modified = true;
}

void TframeComicBookMaker::showPage(int index)
{
    // The index comes from indexOfTopLevelItem(), which gives -1 for an item it does not find.
    // Setting the current item below does not emit itemClicked, so the tree and the stack cannot
    // call each other in a loop.
    if (index < 0 || index > 3)
        return;
    nbSelector->setCurrentIndex(index);
    tvSelector->setCurrentItem(tvSelector->topLevelItem(index));
}

// Runs four times a second from the timer, so the caption and the path are compared first and set
// when they differ. A changed project saved as book.vtComic shows "book.vtComic *", and one
// without a file shows "Untitled".
void TframeComicBookMaker::refreshSheet()
{
    const QString name = FileName.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(FileName).fileName();
    const QString caption = name + (m_modified ? QStringLiteral(" *") : QString());
    if (Caption() != caption)
        SetCaption(caption);
    if (PagePath() != FileName)
        SetPagePath(FileName);
    setToolTip(FileName);
}

// Empties the page and makes it an unnamed, unmodified project without asking. FileName is cleared
// as well, so a caller that loads a file has to set the name after this call.
void TframeComicBookMaker::NewFile()
{
    m_loading = true;
    // Image reads still running belong to the old list. Their finished handlers compare this
    // number with the one they started under and drop their results.
    ++m_propertyGeneration;
    cboType->setCurrentIndex(0);
    for (QLineEdit* e : {feFilename, txtTitle, txtAuthor, txtPublisher, txtCopyright, txtSummary, txtTags})
        e->clear();
    for (QComboBox* c : {cboSeries, cboUniverse, cboMainCharacter, cboRating})
        c->setCurrentText(QString());
    seVolume->setValue(0);
    seReadingOrder->setValue(0);
    memDescription->clear();
    lbLog->clear();
    lvFiles->clear();
    FileName.clear();
    m_loading = false;
    m_modified = false;
    showPage(0);
    SetTabIcon(FileKindIcon(FileKindOf(QStringLiteral("untitled.vtComic"))));
    refreshSheet();
}

// Takes a snapshot by value, with the pages in row order. Names and text are copied as typed,
// apart from the tags, which are put in upper case again because the typing handler does not see
// text set by code.
TComicBookProject TframeComicBookMaker::Project() const
{
    TComicBookProject p;
    p.Type = cboType->currentIndex();
    p.Filename = feFilename->text();
    p.Title = txtTitle->text();
    p.Author = txtAuthor->text();
    p.Publisher = txtPublisher->text();
    p.Copyright = txtCopyright->text();
    p.Summary = txtSummary->text();
    p.Volume = seVolume->value();
    p.ReadingOrder = seReadingOrder->value();
    p.Series = cboSeries->currentText();
    p.Universe = cboUniverse->currentText();
    p.MainCharacter = cboMainCharacter->currentText();
    p.Rating = cboRating->currentText();
    p.Tags = txtTags->text().toUpper();
    const QString desc = memDescription->toPlainText();
    // Splitting an empty string would give a list with one empty line, so the empty case is
    // handled apart. "a\n\nb" gives three lines, the middle one empty.
    p.Description = desc.isEmpty() ? QStringList() : desc.split(QLatin1Char('\n'));
    for (int i = 0; i < lvFiles->topLevelItemCount(); ++i)
        p.Files << lvFiles->topLevelItem(i)->text(ColFile);
    return p;
}

// Overwrites the fields but appends to the page list, so LoadFromFile() calls NewFile() first.
// AddFile() skips names that are not files on disk and names already listed, so the list can be
// shorter than p.Files. m_loading is a plain flag and not a counter: calling NewFile() in the
// middle would switch change tracking back on.
void TframeComicBookMaker::SetProject(const TComicBookProject& p)
{
    m_loading = true;
    // Types 0 to 2 are kept; a project that says 3 or -1 falls back to 0.
    cboType->setCurrentIndex(p.Type >= 0 && p.Type < 3 ? p.Type : 0);
    feFilename->setText(p.Filename);
    txtTitle->setText(p.Title);
    txtAuthor->setText(p.Author);
    txtPublisher->setText(p.Publisher);
    txtCopyright->setText(p.Copyright);
    txtSummary->setText(p.Summary);
    seVolume->setValue(p.Volume);
    seReadingOrder->setValue(p.ReadingOrder);
    cboSeries->setCurrentText(p.Series);
    cboUniverse->setCurrentText(p.Universe);
    cboMainCharacter->setCurrentText(p.MainCharacter);
    cboRating->setCurrentText(p.Rating);
    txtTags->setText(p.Tags.toUpper());
    memDescription->setPlainText(p.Description.join(QLatin1Char('\n')));
    for (const QString& f : p.Files)
        AddFile(f);
    m_loading = false;
}

bool TframeComicBookMaker::OpenDocument(const QString& path) { return LoadFromFile(path); }

// The project is read completely before the page is cleared, so a failed load leaves the open
// project, its name and its modified mark as they were. After that the order matters: NewFile()
// wipes FileName, and SetProject() needs an empty list.
bool TframeComicBookMaker::LoadFromFile(const QString& path)
{
    const TComicProjectLoad r = LoadComicProject(path);
    if (!r.ok) {
        m_services.Warn(kTitle + QStringLiteral(": ") + r.Message);
        return false;
    }
    NewFile();
    FileName = path;
    m_services.AddToMRU(QStringLiteral("MRU"), path, 50);
    m_services.AddToMRU(QStringLiteral("History"), path, 50);
    SetProject(r.Project);
    m_modified = false;
    SetTabIcon(FileKindIcon(FileKindOf(path)));
    refreshSheet();
    return true;
}

// The page takes over the new name and drops its modified mark after the write has succeeded. On
// failure it stays bound to the old file and still counts as changed, so nothing is lost by trying
// again.
bool TframeComicBookMaker::SaveToFile(const QString& path)
{
    const WriteResult w = SaveComicProject(path, Project());
    if (!w) {
        m_services.Warn(kTitle + QStringLiteral(": the project could not be saved.\n") + w.message);
        return false;
    }
    FileName = path;
    m_services.AddToMRU(QStringLiteral("MRU"), path, 50);
    m_services.AddToMRU(QStringLiteral("History"), path, 50);
    m_modified = false;
    SetTabIcon(FileKindIcon(FileKindOf(path)));
    refreshSheet();
    return true;
}

// Keeps a closed file dialog apart from a failed write, which the bool of actFileSaveExecute()
// cannot do: both give false there.
SaveOutcome TframeComicBookMaker::SaveDocument()
{
    if (FileName.trimmed().isEmpty()) {
        const QString f = m_services.ChooseSaveFile(QStringLiteral("Save Comic Book Source..."), kSourceFilter,
                                                    m_services.ProgramOptions().Dirs.LastDocumentDir, true);
        if (f.isEmpty())
            return SaveOutcome::Cancelled;
        return SaveToFile(f) ? SaveOutcome::Saved : SaveOutcome::Failed;
    }
    return SaveToFile(FileName) ? SaveOutcome::Saved : SaveOutcome::Failed;
}

// Ignores case, so "/c/P01.jpg" and "/c/p01.JPG" count as the same page. The texts are compared as
// they stand, so two spellings of one path through a link or ".." are different entries.
bool TframeComicBookMaker::IsListed(const QString& path) const
{
    const QString up = path.toUpper();
    for (int i = 0; i < lvFiles->topLevelItemCount(); ++i)
        if (lvFiles->topLevelItem(i)->text(ColFile).toUpper() == up)
            return true;
    return false;
}

// Silently skips folders, missing files and names already listed. It does not mark the project as
// changed; the commands that call it do that, while SetProject() must not. Each added page starts
// its own background read, and the row is usable before the read ends.
void TframeComicBookMaker::AddFile(const QString& path)
{
    if (!QFileInfo(path).isFile() || IsListed(path))
        return;
    auto* it = new QTreeWidgetItem(lvFiles, {path});
    it->setIcon(ColFile, FileKindIcon(FileKindOf(path)));
    // The image properties are read off the GUI thread and filled in when they arrive.
    QList<QTreeWidgetItem*> rows{it};
    fillProperties(rows);
}

// The row pointers are used just to collect the names before this method returns, so a row may be
// deleted while the reads run. The worker function captures nothing of the page, which is why
// ClosePage() does not wait for it. The watcher is a child of the page and deletes itself when it
// has finished.
void TframeComicBookMaker::fillProperties(const QList<QTreeWidgetItem*>& rows)
{
    QStringList paths;
    for (QTreeWidgetItem* r : rows)
        paths << r->text(ColFile);
    const int generation = m_propertyGeneration;
    auto* watcher = new QFutureWatcher<PageProps>(this);
    connect(watcher, &QFutureWatcher<PageProps>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // A read started under generation 4 that ends after NewFile() has moved to 5 belongs to a
        // list that is gone, even if the new list holds a file of the same name.
        if (generation != m_propertyGeneration)
            return;
        for (const PageProps& p : watcher->future().results()) {
            if (!p.Ok)
                continue;
            for (int i = 0; i < lvFiles->topLevelItemCount(); ++i) {
                QTreeWidgetItem* it = lvFiles->topLevelItem(i);
                // A row takes the values if it still has the name that was read and shows no width
                // yet. A row renamed by Edit in the meantime no longer matches, and a filled row
                // is not written twice.
                if (it->text(ColFile) != p.Path || !it->text(ColWidth).isEmpty())
                    continue;
                it->setText(ColWidth, IntToStrThousands(p.Prop.Width));
                it->setText(ColHeight, IntToStrThousands(p.Prop.Height));
                it->setText(ColSize, FormatByteSize(quint64(p.Prop.FileSize)));
                it->setText(ColMD5, p.Prop.MD5);
                it->setText(ColMP, MegapixelTextFine(int(p.Prop.Width), int(p.Prop.Height)));
            }
        }
    });
    watcher->setFuture(QtConcurrent::mapped(paths, [](const QString& path) {
        PageProps p;
        p.Path = path;
        p.Ok = GetImageProperties(path, p.Prop, PropDimensions | PropMD5);
        return p;
    }));
}

void TframeComicBookMaker::AddToLog(const QString& text)
{
    const QLocale l;
    const QDateTime now = QDateTime::currentDateTime();
    lbLog->addItem(l.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') + l.toString(now.time(), QLocale::LongFormat)
                   + QStringLiteral(" - ") + text);
    // Making the newest line current also scrolls it into view, so the log follows the build.
    lbLog->setCurrentRow(lbLog->count() - 1);
}

QStringList TframeComicBookMaker::LogLines() const
{
    QStringList out;
    for (int i = 0; i < lbLog->count(); ++i)
        out << lbLog->item(i)->text();
    return out;
}

// Walks the rows from top to bottom instead of using selectedItems(), whose order is not tied to
// the row order. An exported list therefore keeps the page order.
QStringList TframeComicBookMaker::GetSelectedFiles() const
{
    QStringList out;
    for (int i = 0; i < lvFiles->topLevelItemCount(); ++i)
        if (lvFiles->topLevelItem(i)->isSelected())
            out << lvFiles->topLevelItem(i)->text(ColFile);
    return out;
}

// Gives the first selected row, not the row that has the keyboard focus; empty when nothing is
// selected.
QString TframeComicBookMaker::GetCurrentItem() const
{
    const auto sel = lvFiles->selectedItems();
    return sel.isEmpty() ? QString() : sel.first()->text(ColFile);
}

// ---------------------------------------------------------------------------------------------
// Commands

void TframeComicBookMaker::actFileNewExecute()
{
    // Goes on when the answer is 6 and leaves the page untouched otherwise. Once the page is
    // cleared, cancelling the save dialog that follows leaves an empty, unnamed project.
    if (m_services.Ask(QStringLiteral("This will clear the current file, are you sure?")) != 6)
        return;
    NewFile();
    actFileSaveAsExecute();
}

void TframeComicBookMaker::actFileOpenExecute()
{
    recDirOptions& dirs = m_services.ProgramOptions().Dirs;
    const QString f = m_services.ChooseOpenFile(QStringLiteral("Open Comic Book Source..."),
                                                QStringLiteral("Vistrel Comic Book Source|*.vtcomic"), dirs.LastDocumentDir);
    if (f.isEmpty())
        return;
    dirs.LastDocumentDir = folderOf(f);
    LoadFromFile(f);
}

bool TframeComicBookMaker::actFileSaveExecute()
{
    if (!FileName.trimmed().isEmpty())
        return SaveToFile(FileName);
    return actFileSaveAsExecute();
}

// Returns false both for a closed dialog and for a failed write. The extension is added when the
// name has none: "book" becomes "book.vtComic", while "book.v2" already has the suffix "v2" and
// stays.
bool TframeComicBookMaker::actFileSaveAsExecute()
{
    recDirOptions& dirs = m_services.ProgramOptions().Dirs;
    QString f = m_services.ChooseSaveFile(QStringLiteral("Save Comic Book Source..."), kSourceFilter, dirs.LastDocumentDir, true);
    if (f.isEmpty())
        return false;
    if (QFileInfo(f).suffix().isEmpty())
        f += QStringLiteral(".vtComic");
    dirs.LastDocumentDir = folderOf(f);
    return SaveToFile(f);
}

void TframeComicBookMaker::actContentAddExecute()
{
    recDirOptions& dirs = m_services.ProgramOptions().Dirs;
    const QStringList files = m_services.ChooseOpenFiles(QStringLiteral("Add Image(s)..."), KnownFormatsFilter, dirs.LastDocumentDir);
    if (files.isEmpty())
        return;
    for (const QString& f : files)
        AddFile(f);
    setModified();
}

// Alt + left click on a page row shows that page in the quick view.
bool TframeComicBookMaker::eventFilter(QObject* watched, QEvent* event)
{
    // Reacts to the release because by then the press has made the clicked row the current one.
    // The event is passed on below in either case, so the tree's own selection keeps working.
    if (lvFiles && watched == lvFiles->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && (me->modifiers() & Qt::AltModifier)) {
            QTreeWidgetItem* it = lvFiles->currentItem();
            if (it && it->isSelected() && QFileInfo(it->text(ColFile)).isFile())
                ShowQuickView(it->text(ColFile));
        }
    }
    return TframePage::eventFilter(watched, event);
}

void TframeComicBookMaker::actContentEditExecute()
{
    // Works on the current row, which a double click has just set; the rest of a multiple
    // selection is not changed.
    QTreeWidgetItem* it = lvFiles->currentItem();
    if (!it)
        return;
    const QString f = m_services.ChooseOpenFile(QStringLiteral("Edit Image Filename..."), KnownFormatsFilter, it->text(ColFile));
    if (f.isEmpty())
        return;
    // The other columns keep what they showed.
    it->setText(ColFile, f);
    setModified();
}

void TframeComicBookMaker::actLogSaveAsExecute()
{
    recDirOptions& dirs = m_services.ProgramOptions().Dirs;
    QString f = m_services.ChooseSaveFile(QStringLiteral("Save Log File..."), QStringLiteral("Log Files|*.log;*.txt"),
                                          dirs.LastExportDir, true);
    if (f.isEmpty())
        return;
    if (QFileInfo(f).suffix().isEmpty())
        f += QStringLiteral(".log");
    dirs.LastExportDir = folderOf(f);
    // The lines are joined with CR LF and the last one is closed as well: a and b give
    // "a\r\nb\r\n". An empty log gives a file with a single line break.
    const WriteResult w = WriteFileAtomic(f, (LogLines().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    if (!w) {
        m_services.Warn(w.message);
        return;
    }
    m_services.ShowStatus(QStringLiteral("Saved Log to [") + f + QStringLiteral("]!"));
}

void TframeComicBookMaker::actContentDeleteExecute()
{
    const auto sel = lvFiles->selectedItems();
    if (sel.isEmpty())
        return;
    if (m_services.Ask(QStringLiteral("Okay to delete [") + IntToStrThousands(sel.size()) + QStringLiteral("] entries?")) == 7)
        return;
    // sel is a separate list of pointers, so it stays intact while each deleted item takes itself
    // out of the tree.
    qDeleteAll(sel);
    setModified();
}

void TframeComicBookMaker::actContentClearExecute()
{
    if (m_services.Ask(QStringLiteral("Okay to clear [") + QString::number(lvFiles->topLevelItemCount())
                       + QStringLiteral("] entries?"))
        == 7)
        return;
    lvFiles->clear();
    setModified();
}

void TframeComicBookMaker::actContentImportExecute()
{
    recDirOptions& dirs = m_services.ProgramOptions().Dirs;
    const QString f = m_services.ChooseOpenFile(QStringLiteral("Import IVList..."), QStringLiteral("IVList Files|*.ivList"),
                                                dirs.LastIVListDir);
    if (f.isEmpty())
        return;
    QStringList list;
    // Nothing is added unless the whole list could be read. After that the names go through
    // AddFile(), so missing files and duplicates are left out without a message.
    const ListFileResult r = LoadListFile(f, list);
    if (r.Status != ListFileStatus::Ok) {
        m_services.Warn(r.Message);
        return;
    }
    for (const QString& p : std::as_const(list))
        AddFile(p);
    m_services.ShowStatus(QStringLiteral("Imported From [") + f + QStringLiteral("]!"));
    setModified();
}

void TframeComicBookMaker::actContentExportExecute()
{
    recDirOptions& dirs = m_services.ProgramOptions().Dirs;
    QString f = m_services.ChooseSaveFile(QStringLiteral("Export to IVList..."), QStringLiteral("IVList Files|*.ivList"),
                                          dirs.LastIVListDir, true);
    if (f.isEmpty())
        return;
    if (QFileInfo(f).suffix().isEmpty())
        f += QStringLiteral(".ivList");
    // Writes the selected rows, not the whole list; with no selection the list passed on is empty.
    const ListFileResult r = SaveListFile(f, GetSelectedFiles());
    if (r.Status != ListFileStatus::Ok) {
        m_services.Warn(r.Message);
        return;
    }
    m_services.ShowStatus(QStringLiteral("Exported to [") + f + QStringLiteral("]!"));
}

void TframeComicBookMaker::actContentCheckExecute()
{
    if (m_services.Ask(QStringLiteral("Okay to delete potentially multiple entries?")) == 7)
        return;
    // Counts down so that removing a row does not shift the ones still to be checked. With rows 1
    // and 2 of four missing, row 2 goes first and row 1 is still row 1. takeTopLevelItem() hands
    // over ownership, so the item has to be deleted here.
    for (int i = lvFiles->topLevelItemCount() - 1; i >= 0; --i)
        if (!QFileInfo::exists(lvFiles->topLevelItem(i)->text(ColFile)))
            delete lvFiles->takeTopLevelItem(i);
    setModified();
}

// Takes the item out and puts the same object back, so its columns and icon are kept. With no
// current row i is -1 and in the top row it is 0, and both end here. The row is selected again
// afterwards, so pressing the shortcut repeatedly keeps moving the same page.
void TframeComicBookMaker::actContentMoveUpExecute()
{
    QTreeWidgetItem* it = lvFiles->currentItem();
    const int i = it ? lvFiles->indexOfTopLevelItem(it) : -1;
    if (i <= 0)
        return;
    lvFiles->takeTopLevelItem(i);
    lvFiles->insertTopLevelItem(i - 1, it);
    lvFiles->clearSelection();
    lvFiles->setCurrentItem(it);
    it->setSelected(true);
    setModified();
}

void TframeComicBookMaker::actContentMoveDownExecute()
{
    QTreeWidgetItem* it = lvFiles->currentItem();
    const int i = it ? lvFiles->indexOfTopLevelItem(it) : -1;
    if (i < 0 || i + 1 >= lvFiles->topLevelItemCount())
        return;
    lvFiles->takeTopLevelItem(i);
    // Taking the item out moves the rows below up by one, so i + 1 is the place after its former
    // neighbour. Moving A in A, B, C leaves B, C, and inserting at 1 gives B, A, C.
    lvFiles->insertTopLevelItem(i + 1, it);
    lvFiles->clearSelection();
    lvFiles->setCurrentItem(it);
    it->setSelected(true);
    setModified();
}

void TframeComicBookMaker::actSelectAllExecute() { lvFiles->selectAll(); }
void TframeComicBookMaker::actSelectNoneExecute() { lvFiles->clearSelection(); }
void TframeComicBookMaker::actSelectInvertExecute()
{
    for (int i = 0; i < lvFiles->topLevelItemCount(); ++i)
        lvFiles->topLevelItem(i)->setSelected(!lvFiles->topLevelItem(i)->isSelected());
}

void TframeComicBookMaker::actSelectBySearchExecute()
{
    QString term;
    if (SelectSearchTerm)
        term = SelectSearchTerm();
    term = term.trimmed();
    if (term.isEmpty())
        return;
    // The old selection is cleared after the term is known, so a cancelled or blank search leaves
    // it alone. The match ignores case and covers the full path, so a folder name selects the
    // pages in that folder.
    lvFiles->clearSelection();
    const QString up = term.toUpper();
    for (int i = 0; i < lvFiles->topLevelItemCount(); ++i)
        if (lvFiles->topLevelItem(i)->text(ColFile).toUpper().contains(up))
            lvFiles->topLevelItem(i)->setSelected(true);
}

// Uses the same existence test as the Check command, so it shows beforehand which rows Check would
// remove.
void TframeComicBookMaker::actSelectByMissingExecute()
{
    lvFiles->clearSelection();
    for (int i = 0; i < lvFiles->topLevelItemCount(); ++i)
        if (!QFileInfo::exists(lvFiles->topLevelItem(i)->text(ColFile)))
            lvFiles->topLevelItem(i)->setSelected(true);
}

void TframeComicBookMaker::actLogClearExecute()
{
    if (m_services.Ask(QStringLiteral("This will clear the log, are you sure?")) == 6)
        lbLog->clear();
}

void TframeComicBookMaker::cboTypeChange()
{
    const int type = cboType->currentIndex();
    if (type < 0)
        return;
    // Indexed by the combo's position, so the order and the number of entries have to follow
    // ComicBookTypeNames().
    static const char* const filters[] = {"CBZ Comic Books|*.cbz", "CB7 Comic Books|*.cb7", "cPub Comic Books|*.cPUB"};
    m_outputFilter = QString::fromLatin1(filters[type]);
    if (!feFilename->text().trimmed().isEmpty())
        feFilename->setText(ComicBookOutputName(feFilename->text(), type));
    if (type == 2) {
        m_services.Warn(kTitle + QStringLiteral(": This format is not currently implemented!"));
        cboType->setCurrentIndex(0);
    }
    // The type combo is not connected to setModified(), so a choice made by the user is marked
    // here.
    m_modified = true;
}

// Starts one build from a copy of the project, so edits made while it runs do not reach the
// worker. The buttons are switched at once instead of waiting for the next timer tick, and
// m_running turns away a second start.
void TframeComicBookMaker::actExeGenerateExecute()
{
    if (m_running)
        return;
    showPage(3);
    lbLog->clear();
    TComicBookProject p = Project();
    p.Filename = p.Filename.trimmed();
    // A new object for each run, so a Stop or a Done value left from the last build does not
    // affect this one.
    m_progress = std::make_shared<TComicBuildProgress>();
    m_running = true;
    actExeGenerate->setEnabled(false);
    actExeStop->setEnabled(true);
    m_services.SetBusy(true);
    // Ten pages give a maximum of 9, and an empty list gives 0 instead of -1.
    m_services.ProgressBegin(qMax(0, int(p.Files.size()) - 1));
    // The watcher is created and connected once and then reused. Connecting it again for each run
    // would call onFinished() several times for one build. The connection is made before
    // setFuture(), so even a very short build is reported.
    if (!m_build) {
        m_build = new QFutureWatcher<TComicBuildResult>(this);
        connect(m_build, &QFutureWatcher<TComicBuildResult>::finished, this,
                [this] { onFinished(m_build->result()); });
    }
    auto progress = m_progress;
    // Lines reach the log through a queued signal, so they arrive in order before finished.
    m_build->setFuture(QtConcurrent::run([this, p, progress] {
        // The raw pointer stays valid because the lambda holds its own shared_ptr to the progress
        // object. The page pointer has no such protection, so ClosePage() waits for the build.
        return BuildComicArchive(p, progress.get(), [this](const QString& line) { emit logLine(line); });
    }));
}

// Just raises the flag. The page still counts as running until the worker has returned and
// onFinished() has reset the buttons.
void TframeComicBookMaker::actExeStopExecute()
{
    if (m_progress)
        m_progress->Stop = true;
}

// Runs on the GUI thread for each outcome. The running state, the buttons and the busy mark are
// reset first, because the questions and messages below can keep the user waiting while the timer
// goes on.
void TframeComicBookMaker::onFinished(const TComicBuildResult& r)
{
    // The log lines were queued before the end and have been shown already.
    m_running = false;
    actExeStop->setEnabled(false);
    actExeGenerate->setEnabled(!feFilename->text().trimmed().isEmpty());
    m_services.ProgressEnd();
    m_services.SetBusy(false);
    const QString output = feFilename->text().trimmed();
    emit generationFinished(r);
    if (r.status == TComicBuildResult::Status::Ok) {
        if (m_services.Ask(QStringLiteral("Generation Complete, View File?")) == 6)
            m_services.OpenPath(output);
        else if (OpenFolderOutside)
            OpenFolderOutside(folderOf(output));
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(folderOf(output)));
        return;
    }
    // A stop was the user's own request, so it gets a status line and not the warning that other
    // failures get.
    if (r.status == TComicBuildResult::Status::Stopped) {
        m_services.ShowStatus(QStringLiteral("Generation was stopped; no archive was written"));
        return;
    }
    m_services.Warn(kTitle + QStringLiteral(": File not generated, please see log for details!\n") + r.Message);
}

// ---------------------------------------------------------------------------------------------
// Registration

namespace {
// Creates a project from what is open at the moment: the selected files become the pages, and the
// active page's path gives the title and the output name. The project is written, the page is
// added to the window, and the file is then loaded, so the page shows what the file holds and
// starts unmodified.
void newComicBook(IVistrelServices& w)
{
    recDirOptions& dirs = w.ProgramOptions().Dirs;
    QString f = w.ChooseSaveFile(QStringLiteral("Save Comic Book Source..."), kSourceFilter, dirs.LastDocumentDir, true);
    if (f.isEmpty())
        return;
    if (QFileInfo(f).suffix().isEmpty())
        f += QStringLiteral(".vtComic");
    dirs.LastDocumentDir = folderOf(f);
    // The selection and the path are read before the new page is added, while the page the user
    // came from is still the active one.
    const QStringList selection = w.ActivePageSelection();
    const QString pagePath = w.ActivePage() ? w.ActivePage()->GetFileName() : QString();
    auto* frame = new TframeComicBookMaker(w);
    for (const QString& s : selection)
        frame->AddFile(s);
    QString base = pagePath;
    // QFileInfo finds no file name in a path that ends with a slash. "/c/Noir/" is cut to
    // "/c/Noir" and gives the title "Noir"; a lone "/" is kept.
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    frame->txtTitle->setText(QFileInfo(base).completeBaseName());
    // Without a path the field stays blank, and the timer then keeps Generate disabled until a
    // name is entered.
    frame->feFilename->setText(base.isEmpty() ? QString() : ComicBookOutputName(base, 0));
    frame->txtAuthor->setText(GetLoginUserName());
    frame->FileName = f;
    frame->SaveToFile(f);
    w.AddPage(frame, f, QFileInfo(f).fileName());
    frame->LoadFromFile(f);
}
}  // namespace

// Connects this page to the program: a factory for the page kind, and a window hook that installs
// the New Comic Book command. The command keeps a reference to the services object, so that object
// has to outlive it.
void RegisterComicBookMakerPages()
{
    RegisterPageKind(PageKind::ComicBookMaker, [](IVistrelServices& s) { return new TframeComicBookMaker(s); });
    RegisterWindowHook(QStringLiteral("ComicBookMaker"), [](IVistrelServices& s) {
        TOpenCommands::NewComicBook = [&s] { newComicBook(s); };
    });
}
