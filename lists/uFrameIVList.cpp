/*
 * Shows a list of image files in three stacked views: rows, thumbnails and a single picture with
 * an info panel and a slider. Entries live in Doc, syncModel copies them into Model, and the views
 * see them through Proxy, whose sorted order is the "shown order" that row numbers, stepping and
 * saving use. The row view and the thumbnails share one Selection, and m_current is the shown row
 * of the open picture. Pictures are read on a worker thread one at a time, with the newest request
 * winning. Two timers watch the list file and refresh the caption and footer. A rows-only variant
 * reuses all of this, and TakeOver moves a list between the two.
 */
#include "uFrameIVList.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

#include "browse/uBrowserModel.h"
#include "browse/uFrameThumbNail.h"
#include "browse/uFullscreen.h"
#include "foundation/uFileKinds.h"
#include "foundation/uBigIni.h"
#include "foundation/uImageIO.h"
#include "foundation/uListFiles.h"
#include "foundation/uNativePath.h"
#include "foundation/uQuickView.h"
#include "foundation/uSettings.h"
#include "foundation/uTextUtils.h"
#include "shell/uOptions.h"
#include "shell/uPageKinds.h"
#include "shell/uServices.h"

namespace {
// Caption and pattern alternate, separated by bars. The New, Open and Save As dialogs share this
// text, so a pattern added here appears in all three.
const QString kFilter = QStringLiteral("IVList Files|*.ivList|Plain Lists|*.lst|INI Lists|*.vtlist");
const QString kTitle = QStringLiteral("Vistrel");

QString fileNameOnly(const QString& path) { return QFileInfo(path).fileName(); }

// The INI form of a list (".vtlist"), the one that keeps properties beside its entries.
bool isIniList(const QString& path) { return QFileInfo(path).suffix().compare(QLatin1String("vtlist"), Qt::CaseInsensitive) == 0; }

// TColor keeps red in its lowest byte and blue in the third, the reverse of the usual RRGGBB
// reading. 0x00102030 gives red 0x30, green 0x20 and blue 0x10.
QColor rgb(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// The widths of the fifteen columns as first shown.
const int kColumnWidths[TBrowserModel::ColumnCount] = {450, 150, 125, 125, 250, 125, 150, 125,
                                                        125, 450, 150, 125, 150, 150, 150};
}

// The image page's picture: a checkerboard behind it, the picture shrunk to the view less
// 5 pixels when larger, kept at its size when smaller, centred either way.
class TIVListPicture : public QWidget {
public:
    explicit TIVListPicture(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("sbImage"));
        setMinimumSize(50, 50);
    }
    // A null image means there is nothing to show and just the backdrop is painted. The page
    // assigns this field directly, so it has to call update() itself for the change to become
    // visible.
    QImage Bitmap;
    QSize Original;  // the picture's own size (it may have been read reduced)
    // Grid draws the checkerboard behind the whole widget; when false the widget is filled with
    // Dark. PictureGrid draws a second, separate checkerboard inside the picture's own rectangle,
    // which shows through transparent pixels.
    bool Grid = true, PictureGrid = false;
    // Cell sizes in pixels for the backdrop and for the picture's own grid. checker() raises
    // values below 3, so a zero here does no harm.
    int Cell = 20, PictureCell = 10;
    QColor Dark = QColor(0x1E, 0x1E, 0x1E), Light = Qt::gray, PictureDark = Qt::gray, PictureLight = Qt::lightGray;
    // Both callbacks may be empty and are tested before use. The page fills them in, which keeps
    // this widget free of any knowledge of the list it serves.
    std::function<void(QWheelEvent*)> Wheel;
    std::function<void()> DoubleClick;

    // Where the picture is drawn.
    QRect PictureRect() const
    {
        // The empty rectangle returned for a null image is what paintEvent tests to stop after the
        // backdrop.
        if (Bitmap.isNull())
            return {};
        // With a widget of 805 x 605 the box is 800 x 600. A 1600 x 900 picture is scaled to 800 x
        // 450 and drawn at (2, 77); a 300 x 200 one keeps its size. The lower limit of 1 keeps the
        // box usable when the widget is narrower than 5 pixels.
        const QSize box(qMax(1, width() - 5), qMax(1, height() - 5));
        QSize s = Bitmap.size();
        if (s.width() > box.width() || s.height() > box.height())
            s = s.scaled(box, Qt::KeepAspectRatio);
        return QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
    }

protected:
    static void checker(QPainter& p, const QRect& r, int cell, const QColor& a, const QColor& b)
    {
        // The limit also guards the divisions below against a cell size of zero. The loops run one
        // cell past the whole ones so that a partial cell at the edge is covered: 100 pixels with
        // cells of 30 gives columns 0 to 3, the last reaching 119. The caller must therefore set a
        // clip rectangle.
        cell = qMax(3, cell);
        for (int y = 0; y <= r.height() / cell; ++y)
            for (int x = 0; x <= r.width() / cell; ++x)
                p.fillRect(r.x() + x * cell, r.y() + y * cell, cell, cell, ((x + y) % 2) ? b : a);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setClipRect(rect());
        if (Grid)
            checker(p, rect(), Cell, Dark, Light);
        else
            p.fillRect(rect(), Dark);
        const QRect r = PictureRect();
        if (r.isEmpty())
            return;
        if (PictureGrid) {
            // checker() paints beyond its rectangle, so the clip is narrowed to the picture for
            // this call and then put back. The picture is drawn last and covers the grid wherever
            // it is opaque.
            p.save();
            p.setClipRect(r);
            checker(p, r, PictureCell, PictureLight, PictureDark);
            p.restore();
        }
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(r, Bitmap);
    }
    void wheelEvent(QWheelEvent* e) override
    {
        if (Wheel)
            Wheel(e);
    }
    void mouseDoubleClickEvent(QMouseEvent*) override
    {
        if (DoubleClick)
            DoubleClick();
    }
};

// Plain image list page; the work is in the constructor below, which takes the page kind so that
// the tabular variant can pass its own.
TframeIVList::TframeIVList(IVistrelServices& services, QWidget* parent)
    : TframeIVList(PageKind::IVList, services, parent)
{
}

// Builds the whole page in code: models first, then the toolbar, the three stacked views, the
// footer, the timers and the named handlers. The order matters in places, because later steps look
// up or collect what earlier ones made.
TframeIVList::TframeIVList(int kind, IVistrelServices& services, QWidget* parent)
    : TframePage(kind, parent), m_services(services)
{
    setObjectName(QStringLiteral("frameIVList"));
    Model = new TBrowserModel(this);
    Model->SetKeepMissing(true);
    Model->SetFullPathCaptions(true);
    Proxy = new QSortFilterProxyModel(this);
    Proxy->setSourceModel(Model);
    Proxy->setSortRole(TBrowserModel::SortRole);
    Proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    // With dynamic sorting off, values that arrive in the background do not make rows jump about.
    // The price is that a sort has to be repeated by hand, which the workingChanged handler below
    // does once reading has ended.
    Proxy->setDynamicSortFilter(false);
    // One selection model on the proxy serves both the rows and the thumbnails, so a file picked
    // in one view is picked in the other. Its indexes are shown rows and must be mapped before
    // they are used on Model.
    Selection = new QItemSelectionModel(Proxy, this);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    tbIVList = new QToolBar(this);
    tbIVList->setObjectName(QStringLiteral("tbIVList"));
    tbIVList->setIconSize(QSize(16, 16));
    tbIVList->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    lay->addWidget(tbIVList);

    // File menu of the toolbar.
    auto* fileMenu = new QMenu(this);
    auto* btnFileMenu = new QToolButton(this);
    btnFileMenu->setObjectName(QStringLiteral("btnFileMenu"));
    btnFileMenu->setText(QStringLiteral("&File"));
    btnFileMenu->setIcon(QIcon::fromTheme(QStringLiteral("document-open")));
    btnFileMenu->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnFileMenu->setPopupMode(QToolButton::InstantPopup);
    btnFileMenu->setMenu(fileMenu);
    tbIVList->addWidget(btnFileMenu);
    fileMenu->addAction(act("actFileNew", QStringLiteral("&New"), QStringLiteral("document-new"), QStringLiteral("Ctrl+N"),
                            [this] { actFileNewExecute(); }));
    fileMenu->addAction(act("actFileOpen", QStringLiteral("&Open"), QStringLiteral("document-open"),
                            QStringLiteral("Ctrl+O"), [this] { actFileOpenExecute(); }));
    fileMenu->addAction(act("actFileSave", QStringLiteral("&Save"), QStringLiteral("document-save"),
                            QStringLiteral("Ctrl+S"), [this] { actFileSaveExecute(); }));
    fileMenu->addAction(act("actFileSaveAs", QStringLiteral("Save &As..."), QStringLiteral("document-save-as"),
                            QStringLiteral("F12"), [this] { actFileSaveAsExecute(); }));
    // Properties are kept only by the INI form of a list; their editor is not there yet.
    QAction* properties = act("actFileProperties", QStringLiteral("File Properties"), QStringLiteral("document-properties"),
                              QStringLiteral("F10"), [this] {
                                  if (isIniList(Doc.FileName()))
                                      m_services.Inform(QStringLiteral("WIP .vtList Properties"));
                              });
    // Starts disabled. tmrUpdateTimer finds this action by its object name and enables it while
    // the document's file has the .vtlist suffix, so renaming the action here means changing the
    // lookup there too.
    properties->setEnabled(false);
    fileMenu->addAction(properties);
    fileMenu->addAction(act("actFileRefresh", QStringLiteral("&Reload and Refresh"), QStringLiteral("view-refresh"),
                            QStringLiteral("F5"), [this] { actFileRefreshExecute(); }));
    fileMenu->addAction(act("actFileViewTabular", QStringLiteral("View in &Tablular View"),
                            QStringLiteral("view-list-text"), QString(), [this] { actFileViewTabularExecute(); }));
    fileMenu->addSeparator();
    fileMenu->addAction(act("actFileClose", QStringLiteral("&Close"), QStringLiteral("window-close"),
                            QStringLiteral("Ctrl+F4"), [this] { m_services.ClosePageTab(this); }));
    // Operations on the files.
    auto dropDown = [this](const char* name, const QString& caption, const QString& icon) {
        // Makes a toolbar button that opens its menu at once and returns the menu for filling. The
        // object name and text are more than decoration: buildContextMenu picks up toolbar buttons
        // that have a menu, a name and a text, and repeats them in the right-click menu.
        auto* menu = new QMenu(this);
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setIcon(QIcon::fromTheme(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setPopupMode(QToolButton::InstantPopup);
        b->setMenu(menu);
        tbIVList->addWidget(b);
        return menu;
    };
    QMenu* popFileOp = dropDown("btnFileOp", QStringLiteral("&Operations"), QStringLiteral("system-run"));
    popFileOp->addAction(act("actFileOpCopy", QStringLiteral("&Copy File(s)"), QStringLiteral("edit-copy"), QString(),
                             [this] { actFileOpCopyExecute(); }));
    popFileOp->addAction(act("actFileOpMove", QStringLiteral("&Move File(s)"), QStringLiteral("go-jump"), QString(),
                             [this] { actFileOpMoveExecute(); }));
    popFileOp->addAction(act("actFileOpRename", QStringLiteral("&Rename File(s)"), QStringLiteral("edit-rename"),
                             QString(), [this] { actFileOpRenameExecute(); }));
    popFileOp->addAction(act("actFileOpDelete", QStringLiteral("&Delete File(s)"), QStringLiteral("edit-delete"),
                             QString(), [this] { actFileOpDeleteExecute(); }));
    popFileOp->addAction(act("actFileOpZip", QStringLiteral("&Zip Files(s)"), QStringLiteral("package-x-generic"),
                             QString(), [this] { actFileOpZipExecute(); }));
    popFileOp->addSeparator();
    popFileOp->addAction(act("actSelectionFindOnDrives", QStringLiteral("&Find on Drives"), QStringLiteral("edit-find"),
                             QString(), [this] { actSelectionFindOnDrivesExecute(); }));
    popFileOp->addAction(act("actSelectionReplacePathPart", QStringLiteral("&Replace Path Part"),
                             QStringLiteral("edit-find-replace"), QString(),
                             [this] { actSelectionReplacePathPartExecute(); }));
    QMenu* popSelect = dropDown("btnSelect", QStringLiteral("&Select"), QStringLiteral("edit-select-all"));
    popSelect->addAction(act("actSelectAll", QStringLiteral("Select - &All"), QStringLiteral("edit-select-all"),
                             QString(), [this] { actSelectAllExecute(); }));
    popSelect->addAction(act("actSelectNone", QStringLiteral("Select - &None"), QStringLiteral("edit-select-none"),
                             QString(), [this] { actSelectNoneExecute(); }));
    popSelect->addAction(act("actSelectInvert", QStringLiteral("Select - &Invert"), QStringLiteral("edit-select-invert"),
                             QString(), [this] { actSelectInvertExecute(); }));
    popSelect->addAction(act("actSelectBySearch", QStringLiteral("Select - &By Search"), QStringLiteral("edit-find"),
                             QString(), [this] { actSelectBySearchExecute(); }));
    popSelect->addAction(act("actSelectByMissing", QStringLiteral("Select - &Missing Files"),
                             QStringLiteral("dialog-warning"), QString(), [this] { actSelectByMissingExecute(); }));
    popSelect->addAction(act("actSelectionCropTo", QStringLiteral("Select - &Crop To..."), QStringLiteral("transform-crop"),
                             QString(), [this] { actSelectionCropToExecute(); }));
    QMenu* popContent = dropDown("btnContent", QStringLiteral("&Content"), QStringLiteral("list-add"));
    popContent->addAction(act("actContentAdd", QStringLiteral("Add &File(s)"), QStringLiteral("list-add"),
                              QStringLiteral("Alt+A"), [this] { actContentAddExecute(); }));
    popContent->addAction(act("actContentAddDirectory", QStringLiteral("Add &Directory"), QStringLiteral("folder-new"),
                              QStringLiteral("Alt+D"), [this] { actContentAddDirectoryExecute(); }));
    popContent->addAction(act("actContentAddIVList", QStringLiteral("Add from &IVList"), QStringLiteral("view-list-details"),
                              QStringLiteral("Alt+I"), [this] { actContentAddIVListExecute(); }));
    popContent->addAction(act("actCatInsert", QStringLiteral("&Insert from Category"), QStringLiteral("tag"), QString(),
                              [this] { actCatInsertExecute(); }));
    popContent->addAction(act("actContentDelete", QStringLiteral("&Delete Selected"), QStringLiteral("list-remove"),
                              QStringLiteral("Ctrl+Del"), [this] { actContentDeleteExecute(); }));
    popContent->addAction(act("actContentClear", QStringLiteral("&Clear"), QStringLiteral("edit-clear"),
                              QStringLiteral("Ctrl+Alt+Del"), [this] { actContentClearExecute(); }));
    popContent->addAction(act("actContentCheckMissing", QStringLiteral("Remove &Missing Files"),
                              QStringLiteral("edit-delete"), QStringLiteral("Alt+M"),
                              [this] { actContentCheckMissingExecute(); }));
    QMenu* popCat = dropDown("btnRecentCat", QStringLiteral("Cate&gories"), QStringLiteral("tag"));
    // Rebuilt each time it opens: insert, the last used category, then the recent ones.
    connect(popCat, &QMenu::aboutToShow, this, [this, popCat] {
        // clear() deletes actions owned by this menu, such as the last-used entry made below.
        // actCatInsert belongs to the page instead, so it survives and can be looked up and added
        // again on the next opening.
        popCat->clear();
        popCat->addAction(findChild<QAction*>(QStringLiteral("actCatInsert")));
        QAction* last = popCat->addAction(QIcon::fromTheme(QStringLiteral("tag")),
                                          QStringLiteral("Add to Last Used Category"), this,
                                          [this] { actCatAddToLastUsedExecute(); });
        last->setObjectName(QStringLiteral("actCatAddToLastUsed"));
        // The entry needs a remembered category whose file still exists. When the file has gone
        // the caption below still names the category, but the entry stays grey.
        last->setEnabled(!LastCategory.isEmpty() && QFileInfo::exists(LastCategory));
        if (!LastCategory.isEmpty())
            last->setText(QStringLiteral("Add to Last Used Category [") + CategoryNameOfFile(LastCategory) + QLatin1Char(']'));
        QMenu* add = popCat->addMenu(QStringLiteral("Add to Recent Category"));
        QMenu* remove = popCat->addMenu(QStringLiteral("Remove from Category"));
        for (const QString& c : RecentCategories()) {
            const QString name = CategoryNameOfFile(c);
            // The path is captured by value because the loop variable is long gone when the user
            // clicks. The menu shows the short category name and the tool tip carries the full
            // path, which tells apart two categories with the same name.
            add->addAction(name, this, [this, c] { AddSelectionToCategory(c); })->setToolTip(c);
            remove->addAction(name, this, [this, c] { RemoveSelectionFromCategory(c); })->setToolTip(c);
        }
        add->setEnabled(!add->isEmpty());
        remove->setEnabled(!remove->isEmpty());
    });
    QMenu* popTag = dropDown("btnTag", QStringLiteral("&Tag"), QStringLiteral("tag"));
    popTag->addAction(act("actTagFiles", QStringLiteral("Tag File(s)"), QStringLiteral("tag"), QStringLiteral("Ctrl+T"),
                          [this] { actTagFilesExecute(); }));
    popTag->addAction(act("actTagUnTag", QStringLiteral("&Untag File(s)"), QStringLiteral("tag-delete"),
                          QStringLiteral("Ctrl+Shift+T"), [this] { actTagUnTagExecute(); }));
    popTag->addAction(act("actTagToggle", QStringLiteral("&Toggle Tag"), QStringLiteral("tag"), QString(),
                          [this] { actTagToggleExecute(); }));
    QMenu* popEdit = dropDown("btnEdit", QStringLiteral("&Edit"), QStringLiteral("edit-copy"));
    popEdit->addAction(act("actEditCopyImage", QStringLiteral("Copy &Image to Clipboard"), QStringLiteral("edit-copy"),
                           QString(), [this] { actEditCopyImageExecute(); }));
    popEdit->addAction(act("actEditCopyFiles", QStringLiteral("Copy &Files to Clipboard"), QStringLiteral("edit-copy"),
                           QString(), [this] { actEditCopyFilesExecute(); }));
    popEdit->addAction(act("actEditCopyFilename", QStringLiteral("Copy File&name(s) to Clipboard"),
                           QStringLiteral("edit-copy"), QString(), [this] { actEditCopyFilenameExecute(); }));
    popEdit->addAction(act("actEditCopyPath", QStringLiteral("Copy As &Path to Clipboard"), QStringLiteral("edit-copy"),
                           QString(), [this] { actEditCopyPathExecute(); }));
    tbIVList->addAction(act("actViewFullScreen", QStringLiteral("&FullScreen"), QStringLiteral("view-fullscreen"),
                            QString(), [this] { actViewFullScreenExecute(); }));

    // Pages are found by their index in this stack, so the order in which they are added must
    // match the page numbers that CurrentPage() is compared with. Inside this constructor the
    // locals pgList, pgThumbs and pgImage are widgets and hide the page numbers of the same names.
    nbBrowser = new QStackedWidget(this);
    nbBrowser->setObjectName(QStringLiteral("nbBrowser"));
    lay->addWidget(nbBrowser, 1);

    // Page 0: rows.
    auto* pgList = new QWidget;
    auto* ll = new QVBoxLayout(pgList);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(0);
    auto* hint = new QLabel(QStringLiteral("ALT+Click to quick view\nCTRL+Click, SHIFT+Click to select"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setStyleSheet(QStringLiteral("color: green; background: white;"));
    ll->addWidget(hint);
    lvListView = new QTreeView;
    lvListView->setObjectName(QStringLiteral("lvListView"));
    lvListView->setRootIsDecorated(false);
    lvListView->setUniformRowHeights(true);
    lvListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvListView->setAlternatingRowColors(false);
    lvListView->setStyleSheet(QStringLiteral("QTreeView { background: #1E1E1E; color: white; }"));
    // setModel gives the view a new selection model of its own, so the shared one has to be set
    // after it. The other way round the row view would stop sharing its selection with the
    // thumbnails.
    lvListView->setModel(Proxy);
    lvListView->setSelectionModel(Selection);
    // Rows keep the list's order until a header is clicked.
    lvListView->header()->setSortIndicator(-1, Qt::AscendingOrder);
    // Turning sorting on sorts at once by the header's current section. The section was set to -1
    // just before, so the list keeps its own order here.
    lvListView->setSortingEnabled(true);
    lvListView->header()->setSortIndicatorShown(true);
    for (int c = 0; c < TBrowserModel::ColumnCount; ++c)
        lvListView->setColumnWidth(c, kColumnWidths[c]);
    ll->addWidget(lvListView, 1);
    nbBrowser->addWidget(pgList);
    connect(lvListView->verticalScrollBar(), &QScrollBar::valueChanged, this, &TframeIVList::requestVisibleRows);
    // PartsOfColumn is non-zero for columns whose values have to be read from the files. Clicking
    // such a header sorts by what is known so far and starts reading the rest; the handler below
    // sorts again when the reading is over.
    connect(lvListView->header(), &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder) {
        // Costly columns sort by what has been read; read everything, then sort again.
        if (TBrowserModel::PartsOfColumn(column))
            Model->FillAll();
        requestVisibleRows();
    });
    // When the model goes idle, a sort by a costly column is repeated, since the first one ran on
    // incomplete values and the proxy does not re-sort by itself. Column -1 means unsorted and is
    // left alone.
    connect(Model, &TBrowserModel::workingChanged, this, [this](bool working) {
        const int column = lvListView->header()->sortIndicatorSection();
        if (!working && column >= 0 && TBrowserModel::PartsOfColumn(column))
            Proxy->sort(column, lvListView->header()->sortIndicatorOrder());
        // The footer labels are created further down in this constructor, so this one is tested
        // before use.
        if (hdrFooter[3])
            hdrFooter[3]->setText(working ? QStringLiteral("Working") : QStringLiteral("Idle"));
    });
    connect(lvListView, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        // The double click may land on any column, while the path is asked from column 0 of the
        // same row. A missing file is passed over quietly here; ShowImage would put up a warning
        // for it.
        const QString p = i.sibling(i.row(), 0).data(TBrowserModel::PathRole).toString();
        if (!p.isEmpty() && PathIsFile(p)) {
            ShowImage(p);
            btnView_ImageClick();
        }
    });
    // Mouse events of an item view arrive at its viewport, not at the view itself, so the filter
    // that handles Alt+Click has to sit there. The same goes for the wheel over the thumbnails.
    lvListView->viewport()->installEventFilter(this);

    // Page 1: thumbnails.
    auto* pgThumbs = new QWidget;
    auto* tl = new QVBoxLayout(pgThumbs);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(0);
    sbThumbs = new ThumbnailGrid;
    sbThumbs->setObjectName(QStringLiteral("sbThumbs"));
    sbThumbs->SetServices(&m_services);
    sbThumbs->SetOptions(ThumbOptionsFrom(m_services.ProgramOptions()));
    sbThumbs->setModel(Proxy);
    sbThumbs->setSelectionModel(Selection);
    tl->addWidget(sbThumbs, 1);
    auto* pnlThumb_Nav = new QWidget;
    pnlThumb_Nav->setObjectName(QStringLiteral("pnlThumb_Nav"));
    pnlThumb_Nav->setStyleSheet(QStringLiteral("background: #1E1E1E;"));
    auto* nav = new QHBoxLayout(pnlThumb_Nav);
    nav->setContentsMargins(4, 2, 4, 2);
    btnThumb_NavBack = new QToolButton;
    btnThumb_NavBack->setText(QStringLiteral("&Back"));
    btnThumb_NavNext = new QToolButton;
    btnThumb_NavNext->setText(QStringLiteral("&Next"));
    for (QToolButton* b : {btnThumb_NavBack, btnThumb_NavNext})
        b->setStyleSheet(QStringLiteral("color: white;"));
    lblPage = new QLabel(QStringLiteral("Page XX/XX"));
    lblPage->setObjectName(QStringLiteral("lblPage"));
    lblPage->setCursor(Qt::PointingHandCursor);
    lblPage->setStyleSheet(QStringLiteral("color: white; font: 16px \"Calibri\";"));
    // A label has no clicked signal. eventFilter gives this one its hover look and opens the page
    // menu when the mouse button is released.
    lblPage->installEventFilter(this);
    nav->addStretch();
    nav->addWidget(btnThumb_NavBack);
    nav->addWidget(lblPage);
    nav->addWidget(btnThumb_NavNext);
    nav->addStretch();
    tl->addWidget(pnlThumb_Nav);
    nbBrowser->addWidget(pgThumbs);
    popPageSkip = new QMenu(this);
    connect(btnThumb_NavBack, &QToolButton::clicked, this, &TframeIVList::btnThumb_NavBackClick);
    connect(btnThumb_NavNext, &QToolButton::clicked, this, &TframeIVList::btnThumb_NavNextClick);
    // Remembers where the grid now stands, so that DesktopPosition and a later rebuild of the
    // thumbnails start from the page the user last saw.
    connect(sbThumbs, &ThumbnailGrid::pageChanged, this, [this] {
        m_thumbStart = sbThumbs->PageStart();
        lblPage->setText(sbThumbs->PageLabel());
    });
    connect(sbThumbs, &ThumbnailGrid::tileActivated, this, [this](const QString& path, int) {
        ShowImage(path);
        btnView_ImageClick();
    });
    sbThumbs->viewport()->installEventFilter(this);

    // Page 2: one image.
    auto* pgImage = new QWidget;
    auto* il = new QVBoxLayout(pgImage);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(0);
    sbImage = new TIVListPicture(pgImage);
    il->addWidget(sbImage, 1);
    pnlInfo = new QWidget;
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    pnlInfo->setStyleSheet(QStringLiteral("QWidget#pnlInfo { background: #1E1E1E; } QLabel { color: white; }"));
    auto* info = new QGridLayout(pnlInfo);
    info->setContentsMargins(6, 2, 6, 2);
    // Each caption and value pair takes two grid columns, so col 2 lands in grid columns 4 and 5.
    // The stretch set on grid column 1 below gives the spare width to the first value column,
    // which holds the file name and the MD5.
    auto value = [this, info](const char* name, const QString& caption, int row, int col) {
        auto* c = new QLabel(caption);
        auto* v = new QLabel;
        v->setObjectName(QString::fromLatin1(name));
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        info->addWidget(c, row, col * 2, Qt::AlignRight);
        info->addWidget(v, row, col * 2 + 1);
        return v;
    };
    lblFilename = value("lblFilename", QStringLiteral("Filename : "), 0, 0);
    lblWidth = value("lblWidth", QStringLiteral("  Width : "), 0, 1);
    lblHeight = value("lblHeight", QStringLiteral("  Height : "), 0, 2);
    lblMD5 = value("lblMD5", QStringLiteral("MD5 : "), 1, 0);
    lblSize = value("lblSize", QStringLiteral("  Size : "), 1, 1);
    lblIndex = value("lblIndex", QStringLiteral("Index : "), 2, 0);
    lblTotal = value("lblTotal", QStringLiteral(" Of : "), 2, 1);
    lblMP = value("lblMP", QStringLiteral("MP : "), 2, 2);
    info->setColumnStretch(1, 1);
    il->addWidget(pnlInfo);
    sbPos = new QSlider(Qt::Horizontal);
    sbPos->setObjectName(QStringLiteral("sbPos"));
    sbPos->setRange(0, 0);
    il->addWidget(sbPos);
    nbBrowser->addWidget(pgImage);
    // Rolling down goes forward one entry and rolling up goes back; Ctrl makes it five, so Ctrl
    // with a roll up calls step(-5). Sideways movement and rolls with Shift or Alt do not change
    // the picture.
    sbImage->Wheel = [this](QWheelEvent* e) {
        const int dy = e->angleDelta().y();
        if (dy == 0 || (e->modifiers() & (Qt::ShiftModifier | Qt::AltModifier)))
            return;
        const bool ctrl = e->modifiers() & Qt::ControlModifier;
        step((dy < 0 ? 1 : -1) * (ctrl ? 5 : 1));
        e->accept();
    };
    sbImage->DoubleClick = [this] {
        const QString p = CurrentEntry();
        if (!p.isEmpty() && PathIsFile(p))
            m_services.OpenPath(p);
    };
    // Two cases are ignored: updateTrack moving the slider itself, which would otherwise load the
    // picture again in a circle, and a drag in progress, which would load each entry passed on the
    // way. The end of a drag is handled by sliderReleased below.
    connect(sbPos, &QSlider::valueChanged, this, [this](int v) {
        if (m_trackUpdating || sbPos->isSliderDown())
            return;
        goTo(v);
    });
    connect(sbPos, &QSlider::sliderReleased, this, [this] {
        if (!m_trackUpdating)
            goTo(sbPos->value());
    });

    // Footer.
    auto* pnlBrowser_Footer = new QWidget;
    pnlBrowser_Footer->setObjectName(QStringLiteral("pnlBrowser_Footer"));
    auto* fl = new QHBoxLayout(pnlBrowser_Footer);
    fl->setContentsMargins(2, 0, 2, 0);
    // The button takes its icon, state and click from the action. The tabular page relies on this
    // link: it finds the navigation buttons to hide by the name of their default action.
    auto footerButton = [this, fl](QAction* a) {
        auto* b = new QToolButton;
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        fl->addWidget(b);
    };
    footerButton(act("actNavTop", QStringLiteral("&Top"), QStringLiteral("go-first"), QString(),
                     [this] { actNavTopExecute(); }));
    footerButton(act("actNavBottom", QStringLiteral("&Bottom"), QStringLiteral("go-last"), QString(),
                     [this] { actNavBottomExecute(); }));
    footerButton(act("actNavBack", QStringLiteral("&Back"), QStringLiteral("go-previous"), QString(),
                     [this] { actNavBackExecute(); }));
    footerButton(act("actNavNext", QStringLiteral("&Next"), QStringLiteral("go-next"), QString(),
                     [this] { actNavNextExecute(); }));
    // These two get no footer button. act() still adds them to the page, so they can be found by
    // name like the rest.
    act("actNavBackFive", QStringLiteral("Back &5"), QString(), QString(), [this] { actNavBackFiveExecute(); });
    act("actNavNext5", QStringLiteral("Nex&t 5"), QString(), QString(), [this] { actNavNext5Execute(); });
    const QStringList captions = {QStringLiteral("Filename: <Filename>"), QStringLiteral("Total: 000,000"),
                                  QStringLiteral("Selected: 000,000"), QStringLiteral("Idle")};
    for (int i = 0; i < 4; ++i) {
        hdrFooter[i] = new QLabel(captions[i]);
        hdrFooter[i]->setObjectName(QStringLiteral("hdrFooter%1").arg(i));
        hdrFooter[i]->setContentsMargins(8, 0, 8, 0);
        fl->addWidget(hdrFooter[i], i == 0 ? 1 : 0);
    }
    auto viewButton = [fl](const char* name, const QString& caption, const QString& icon) {
        auto* b = new QToolButton;
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(caption);
        b->setIcon(QIcon::fromTheme(icon));
        b->setCheckable(true);
        // Auto-exclusive buttons under one parent behave as a radio group, so checking one
        // releases the others. showPage depends on this.
        b->setAutoExclusive(true);
        fl->addWidget(b);
        return b;
    };
    btnView_Image = viewButton("btnView_Image", QStringLiteral("Image"), QStringLiteral("image-x-generic"));
    btnView_Thumbs = viewButton("btnView_Thumbs", QStringLiteral("Thumbnails"), QStringLiteral("view-list-icons"));
    btnView_List = viewButton("btnView_List", QStringLiteral("List"), QStringLiteral("view-list-details"));
    btnView_Image->setChecked(true);
    connect(btnView_Image, &QToolButton::clicked, this, &TframeIVList::btnView_ImageClick);
    connect(btnView_Thumbs, &QToolButton::clicked, this, &TframeIVList::btnView_ThumbsClick);
    connect(btnView_List, &QToolButton::clicked, this, &TframeIVList::btnView_ListClick);
    lay->addWidget(pnlBrowser_Footer);
    // The toolbar and the footer in the desktop's colours, not the dark document backdrop.
    QPalette normal = QApplication::palette();
    // Marks every colour role as set explicitly. Without it, roles that look untouched would be
    // taken from the parent widget's palette, and the bars would pick up the dark backdrop.
    normal.setResolveMask(~QPalette::ResolveMask(0));
    for (QWidget* w : {static_cast<QWidget*>(tbIVList), pnlBrowser_Footer}) {
        w->setPalette(normal);
        w->setAutoFillBackground(true);
    }
    nbBrowser->setCurrentWidget(pgImage);

    // One watcher is used for all picture loads. Its finished signal is delivered on the GUI
    // thread, which is why pictureLoaded may touch the widgets freely.
    m_loader = new QFutureWatcher<Loaded>(this);
    connect(m_loader, &QFutureWatcher<Loaded>::finished, this, &TframeIVList::pictureLoaded);

    // Created but not started: there is no file to watch yet. Loading, saving or taking over a
    // named list starts it.
    tmrChanged = new QTimer(this);
    tmrChanged->setInterval(1500);
    connect(tmrChanged, &QTimer::timeout, this, &TframeIVList::tmrChangedTimer);
    tmrUpdate = new QTimer(this);
    tmrUpdate->setInterval(750);
    connect(tmrUpdate, &QTimer::timeout, this, &TframeIVList::tmrUpdateTimer);
    connect(Selection, &QItemSelectionModel::selectionChanged, this, [this] { updateFooter(); });
    connect(&Doc, &TIVListDocument::modifiedChanged, this, [this] { updateCaption(); });
    connect(&Doc, &TIVListDocument::fileNameChanged, this, [this] { updateCaption(); });

    const recOptions& o = m_services.ProgramOptions();
    sbImage->Grid = o.IVList_GridDisplay;
    // A cell size of zero or less in the options falls back to 20 pixels.
    sbImage->Cell = o.IVList_GridCellSize > 0 ? o.IVList_GridCellSize : 20;
    sbImage->Dark = rgb(o.IVList_GridDark);
    sbImage->Light = rgb(o.IVList_GridLight);
    SetInfoPanelVisible(o.PelarOptions.InfoPanel);

    SetHandler(QStringLiteral("actNavBackExecute"), [this] { actNavBackExecute(); });
    SetHandler(QStringLiteral("actNavNextExecute"), [this] { actNavNextExecute(); });
    SetHandler(QStringLiteral("actNavTopExecute"), [this] { actNavTopExecute(); });
    SetHandler(QStringLiteral("actNavBottomExecute"), [this] { actNavBottomExecute(); });
    SetHandler(QStringLiteral("actFileSaveExecute"), [this] { actFileSaveExecute(); });
    SetHandler(QStringLiteral("actFileSaveAsExecute"), [this] { actFileSaveAsExecute(); });
    SetHandler(QStringLiteral("actSelectAllExecute"), [this] { actSelectAllExecute(); });
    SetHandler(QStringLiteral("actSelectNoneExecute"), [this] { actSelectNoneExecute(); });
    SetHandler(QStringLiteral("actSelectInvertExecute"), [this] { actSelectInvertExecute(); });
    SetHandler(QStringLiteral("actSelectBySearchExecute"), [this] { actSelectBySearchExecute(); });
    SetHandler(QStringLiteral("actSelectByMissingExecute"), [this] { actSelectByMissingExecute(); });
    SetHandler(QStringLiteral("actEditCopyImageExecute"), [this] { actEditCopyImageExecute(); });
    SetHandler(QStringLiteral("actEditCopyFilesExecute"), [this] { actEditCopyFilesExecute(); });
    SetHandler(QStringLiteral("actEditCopyFilenameExecute"), [this] { actEditCopyFilenameExecute(); });
    SetHandler(QStringLiteral("actEditCopyPathExecute"), [this] { actEditCopyPathExecute(); });
    // Must come after the toolbar is complete, since it collects the toolbar's drop-down menus.
    // The shortcut check after it goes over all actions found under the page at that moment, so
    // actions added later need another call, as the tabular constructor makes.
    buildContextMenu();
    DropShortcutsTheMainWindowBinds(m_services, findChildren<QAction*>());
    updateCaption();
    tmrUpdate->start();
}

// Repeats the stops of ClosePage for a page that is destroyed without it, and then waits for a
// picture load still under way. The load works on its own copies of the path and box, so the wait
// is for the task to end, not for any data of the page.
TframeIVList::~TframeIVList()
{
    ++m_generation;
    sbThumbs->Stop();
    Model->Stop();
    m_loader->waitForFinished();
}

// Makes an action owned by the page and connected to run. The object name is how other code finds
// it with findChild. The shortcut works only while the focus is inside this page, so several open
// list pages can use the same keys without clashing; for that the action must also be added to the
// page, which the last step does. Empty keys mean no shortcut.
QAction* TframeIVList::act(const char* name, const QString& caption, const QString& icon, const QString& keys,
                           std::function<void()> run)
{
    auto* a = new QAction(QIcon::fromTheme(icon), caption, this);
    a->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) {
        a->setShortcut(QKeySequence(keys));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    connect(a, &QAction::triggered, this, std::move(run));
    addAction(a);
    return a;
}

// Ends the timers and the background reading when the tab closes. It does not wait for a running
// picture load; the destructor does.
void TframeIVList::ClosePage()
{
    tmrChanged->stop();
    tmrUpdate->stop();
    ++m_generation;
    sbThumbs->Stop();
    Model->Stop();
}

// ---- Document ------------------------------------------------------------------------------

void TframeIVList::syncModel()
{
    // Pushes the document's entries into the model after the list was replaced as a whole.
    // Selection and thumbnail position start afresh, and the grid is rebuilt now only if it is on
    // screen, otherwise on the next switch to it. m_current is not touched and may point past the
    // new end, so the callers in this file set it afterwards.
    ++m_generation;
    Model->SetEntries(Doc.Entries());
    m_thumbsBuilt = false;
    m_thumbStart = 0;
    Selection->clear();
    requestVisibleRows();
    if (CurrentPage() == pgThumbs) {
        sbThumbs->SetPageStart(0);
        m_thumbsBuilt = true;
    }
}

bool TframeIVList::LoadFromFile(const QString& path)
{
    // The watch stops first so that no check of the old file runs during the load or while a
    // warning is open. On failure the method returns before the model is touched and watches again
    // if the document has a file; on success it resets sort, model, widths, picture and labels in
    // that order.
    tmrChanged->stop();
    const recOptions& o = m_services.ProgramOptions();
    TListLoadOptions lo;
    lo.AutoCullOnLoad = o.IVList_AutoCullOnLoad;
    lo.AutoSort = o.IVList_AutoSort;
    m_services.SetBusy(true);
    const ListFileResult r = Doc.Load(path, lo);
    m_services.SetBusy(false);
    if (!r.Ok()) {
        m_services.Warn(r.Message.isEmpty() ? QStringLiteral("Unable to read [%1]").arg(path) : r.Message);
        if (!Doc.IsUntitled())
            tmrChanged->start();
        return false;
    }
    // Sorting the proxy by column -1 brings back the source order. A leftover sort would show the
    // new list in another order than its file, and the next save would write that order down.
    lvListView->header()->setSortIndicator(-1, Qt::AscendingOrder);
    Proxy->sort(-1);
    syncModel();
    readColumnWidths();
    m_services.SetAddressText(path);
    // The old picture and position are dropped before the first entry is opened, so an empty list,
    // or a page that does not open its first entry, shows no picture from the previous list.
    m_current = -1;
    m_shownPath.clear();
    sbImage->Bitmap = QImage();
    sbImage->update();
    if (Doc.Count() > 0 && m_selectFirstOnOpen)
        goTo(0);
    else
        updateTrack();
    updateCaption();
    updateFooter();
    tmrChanged->start();
    return true;
}

void TframeIVList::LoadFromList(const QStringList& list)
{
    // Fills the page with paths that have no file behind them. The steps follow LoadFromFile,
    // except that the watch stays off at the end, because there is nothing on disk to compare
    // with.
    tmrChanged->stop();
    Doc.LoadFromList(list);
    lvListView->header()->setSortIndicator(-1, Qt::AscendingOrder);
    Proxy->sort(-1);
    syncModel();
    readColumnWidths();
    m_services.SetAddressText(QStringLiteral("Untitled"));
    m_current = -1;
    sbImage->Bitmap = QImage();
    if (Doc.Count() > 0 && m_selectFirstOnOpen)
        goTo(0);
    // An untitled list has no file to watch.
    if (m_monitorChanges)
        m_monitorChanges->setChecked(false);
    updateCaption();
    updateFooter();
}

bool TframeIVList::SaveToFile(const QString& path)
{
    // Sorting changes the proxy alone, so the shown order is first copied into the document. A
    // list sorted by name on screen is therefore saved sorted by name. On failure the user is told
    // and false is returned, without touching the stored widths, the history or the watch.
    Doc.SetOrder(ShownOrder());
    const ListFileResult r = Doc.SaveTo(path);
    if (!r.Ok()) {
        m_services.Warn(QStringLiteral("The list could not be saved; your changes are kept:\n") + r.Message);
        return false;
    }
    writeColumnWidths();
    m_services.AddToMRU(QStringLiteral("History"), path, 500);
    updateCaption();
    // A list saved under a name is watched from now on.
    tmrChanged->start();
    return true;
}

QString TframeIVList::startFolder() const
{
    return EnsureTrailingBackslash(m_services.ProgramOptions().Dirs.LastDocumentDir);
}

bool TframeIVList::askSaveFirst()
{
    // Returns true when the caller may replace the list. An unmodified list passes without a
    // question, and any answer other than Yes (6) passes and gives up the changes. After Yes the
    // save has to succeed: a cancelled file dialog or a failed write returns false, so the changes
    // stay in the page.
    if (!Doc.Modified())
        return true;
    const QString name = Doc.IsUntitled() ? QStringLiteral("Untitled") : fileNameOnly(Doc.FileName());
    if (m_services.Ask(QStringLiteral("[%1] Is Modified, Save?").arg(name)) != 6)
        return true;
    return actFileSaveExecute() == SaveOutcome::Saved;
}

void TframeIVList::actFileNewExecute()
{
    // The list is emptied before the file name is asked for. Cancelling that dialog therefore
    // leaves an empty untitled list, while choosing a name writes the empty list at once and
    // starts the watch through SaveToFile.
    if (!askSaveFirst())
        return;
    Doc.Clear();
    syncModel();
    m_current = -1;
    updateTrack();
    tmrChanged->stop();
    const QString file = m_services.ChooseSaveFile(QStringLiteral("Create new IVList file..."), kFilter,
                                                   startFolder(), true);
    if (!file.isEmpty()) {
        m_services.ProgramOptions().Dirs.LastDocumentDir = EnsureTrailingBackslash(QFileInfo(file).absolutePath());
        SaveToFile(file);
    }
    updateCaption();
    updateFooter();
}

void TframeIVList::actFileOpenExecute()
{
    if (!askSaveFirst())
        return;
    const QString file = m_services.ChooseOpenFile(QStringLiteral("Load an IVList file..."), kFilter, startFolder());
    if (file.isEmpty())
        return;
    m_services.ProgramOptions().Dirs.LastDocumentDir = EnsureTrailingBackslash(QFileInfo(file).absolutePath());
    LoadFromFile(file);
}

SaveOutcome TframeIVList::actFileSaveExecute()
{
    // An untitled list has no name to write to, so it goes through Save As and may come back as
    // Cancelled. Callers that are about to drop the list compare with Saved, which treats
    // Cancelled and Failed alike.
    if (Doc.IsUntitled())
        return actFileSaveAsExecute();
    return SaveToFile(Doc.FileName()) ? SaveOutcome::Saved : SaveOutcome::Failed;
}

SaveOutcome TframeIVList::actFileSaveAsExecute()
{
    const QString file = m_services.ChooseSaveFile(QStringLiteral("Save to IVList file..."), kFilter, startFolder(), true);
    if (file.isEmpty())
        return SaveOutcome::Cancelled;
    // The folder is remembered before the write, so the next dialog opens there even when the save
    // fails.
    m_services.ProgramOptions().Dirs.LastDocumentDir = EnsureTrailingBackslash(QFileInfo(file).absolutePath());
    return SaveToFile(file) ? SaveOutcome::Saved : SaveOutcome::Failed;
}

void TframeIVList::actFileRefreshExecute()
{
    // Reloads from disk, which throws away unsaved edits. After Yes, anything but a successful
    // save stops the reload; after No, the edits are dropped. An untitled list has nothing to
    // reload and just switches to the row view.
    btnView_ListClick();
    if (Doc.Modified() && m_services.Ask(QStringLiteral("File is Modified, would you like to save first?")) == 6)
        if (actFileSaveExecute() != SaveOutcome::Saved)
            return;
    if (!Doc.IsUntitled())
        LoadFromFile(Doc.FileName());
}

void TframeIVList::tmrChangedTimer()
{
    // Runs every 1.5 seconds while a list file is watched. A tick during busy work, or on an
    // untitled list, leaves the timer running and tries again later.
    if (m_services.Busy() || Doc.IsUntitled())
        return;
    // The questions and warnings below keep handling events while they are open. With the timer
    // still running, further ticks would stack more questions on top, so it rests until the end of
    // this method.
    tmrChanged->stop();
    const recOptions& o = m_services.ProgramOptions();
    // The page's own switch decides if there is one; otherwise the program option does.
    if (!(m_monitorChanges ? m_monitorChanges->isChecked() : o.IVList_MonitorChanges)) {
        Doc.AcceptFileDate();
        tmrChanged->start();
        return;
    }
    switch (Doc.CheckFile()) {
    case TIVListDocument::FileState::Unchanged: break;
    case TIVListDocument::FileState::Gone:
        // Reported once; the entries stay and Save writes the file again.
        m_services.ShowStatus(QStringLiteral("List file is gone [") + Doc.FileName() + QLatin1Char(']'));
        m_services.Warn(QStringLiteral("The list file can no longer be read:\n") + Doc.FileName()
                        + QStringLiteral("\nThe entries stay here; Save writes the list again."));
        break;
    case TIVListDocument::FileState::Changed: {
        const QString name = fileNameOnly(Doc.FileName());
        // With automatic reload on, the question is not asked at all. Any answer other than Yes
        // keeps the entries as they are. The offer to switch tabs below is separate and comes
        // whether or not the list was reloaded.
        if (o.IVList_AutoReload || m_services.Ask(QStringLiteral("File is modified, reload?")) == 6) {
            LoadFromFile(Doc.FileName());
        }
        if (o.IVList_AskToSwitch && m_services.Ask(QStringLiteral("Switch to [") + name + QStringLiteral("]?")) == 6) {
            // The page is not a direct child of the tab widget, which keeps its pages in an inner
            // stack, so the parents are climbed until a tab widget turns up.
            for (QWidget* w = parentWidget(); w; w = w->parentWidget())
                if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
                    tabs->setCurrentWidget(this);
                    break;
                }
        }
        break;
    }
    }
    tmrChanged->start();
}

void TframeIVList::updateCaption()
{
    // Puts the name, icon and path on the tab. A modified list gets a star, as in "birds.ivList*".
    // An untitled one borrows the made-up name untitled.ivList to get the icon of an ordinary
    // list.
    const QString path = Doc.FileName();
    const QString name = Doc.IsUntitled() ? QStringLiteral("Untitled") : fileNameOnly(path);
    SetCaption(Doc.Modified() ? name + QStringLiteral("*") : name);
    SetTabIcon(FileKindIcon(FileKindOf(Doc.IsUntitled() ? QStringLiteral("untitled.ivList") : path)));
    SetPagePath(Doc.IsUntitled() ? QStringLiteral("Untitled") : path);
    setToolTip(QString());
}

void TframeIVList::updateFooter()
{
    hdrFooter[0]->setText(Doc.IsUntitled() ? QStringLiteral("Untitled") : fileNameOnly(Doc.FileName()));
    hdrFooter[1]->setText(QStringLiteral("Total: ") + IntToStrThousands(Doc.Count()));
    // selectedRows counts rows in which all columns are selected. Code that selects through the
    // model must therefore pass the Rows flag, as selectOnly does, or the count stays at zero.
    hdrFooter[2]->setText(QStringLiteral("Selected: ") + IntToStrThousands(Selection->selectedRows().size()));
}

void TframeIVList::tmrUpdateTimer()
{
    // Runs every 750 ms and skips busy periods. No signal for a changed number of entries is
    // connected in the constructor, so this is what keeps the total in the footer up to date after
    // edits.
    if (m_services.Busy())
        return;
    updateCaption();
    updateFooter();
    if (QAction* a = findChild<QAction*>(QStringLiteral("actFileProperties")))
        a->setEnabled(isIniList(Doc.FileName()));
}

void TframeIVList::readColumnWidths()
{
    // The present width serves as the default, so a column without a stored value stays as it is.
    // Zero or negative values are ignored, since they would make the column vanish. The section
    // name differs between the two page kinds, which lets each keep its own widths.
    TBigIniFile& ini = MainSettings();
    for (int c = 0; c < TBrowserModel::ColumnCount; ++c) {
        const int w = ini.ReadInteger(m_widthSection, QStringLiteral("Col%1").arg(c), lvListView->columnWidth(c));
        if (w > 0)
            lvListView->setColumnWidth(c, w);
    }
}

void TframeIVList::writeColumnWidths()
{
    TBigIniFile& ini = MainSettings();
    for (int c = 0; c < TBrowserModel::ColumnCount; ++c)
        ini.WriteInteger(m_widthSection, QStringLiteral("Col%1").arg(c), lvListView->columnWidth(c));
    MainSettingsChanged();
}

// ---- Entries in the order shown ---------------------------------------------------------------

int TframeIVList::entryCount() const { return Proxy->rowCount(); }

// Takes a shown row, not a position in the document. Rows out of range give an empty string, which
// callers treat as "no entry"; this is how CurrentEntry works while m_current is -1.
QString TframeIVList::entryAt(int i) const
{
    if (i < 0 || i >= Proxy->rowCount())
        return {};
    return Proxy->index(i, 0).data(TBrowserModel::PathRole).toString();
}

int TframeIVList::shownIndexOf(const QString& path) const
{
    // Goes from path to model row to shown row. An entry third in the list, model row 2, that
    // sorts to the top gives 0. A path that is not in the list gives -1.
    const int src = Model->RowOf(path);
    if (src < 0)
        return -1;
    return Proxy->mapFromSource(Model->index(src, 0)).row();
}

QStringList TframeIVList::ShownOrder() const
{
    QStringList out;
    out.reserve(Proxy->rowCount());
    for (int i = 0; i < Proxy->rowCount(); ++i)
        out << entryAt(i);
    return out;
}

QImage TframeIVList::ShownBitmap() const { return sbImage->Bitmap; }

QString TframeIVList::CurrentEntry() const { return entryAt(m_current); }

int TframeIVList::CurrentPage() const { return nbBrowser->currentIndex(); }

QStringList TframeIVList::GetSelectedFiles() const
{
    // What counts as selected depends on the view on screen: the selected rows, the selected
    // tiles, or the one open picture. The files are not checked for existence here, so missing
    // ones can be among the result.
    switch (CurrentPage()) {
    case pgList: {
        QList<int> rows;
        for (const QModelIndex& i : Selection->selectedRows())
            rows << i.row();
        // selectedRows follows the order of selecting, not the order on screen. Sorting the row
        // numbers makes file operations run from top to bottom.
        std::sort(rows.begin(), rows.end());
        QStringList out;
        for (int r : rows)
            out << entryAt(r);
        return out;
    }
    case pgThumbs: return sbThumbs->SelectedTilePaths();
    default: {
        const QString p = CurrentEntry();
        return p.isEmpty() ? QStringList() : QStringList{p};
    }
    }
}

QString TframeIVList::GetCurrentItem() const
{
    const QString p = CurrentEntry();
    return PathIsFile(p) ? p : QString();
}

void TframeIVList::selectOnly(const QString& path)
{
    // Replaces the selection by the whole row of this path and scrolls to it. As the selection
    // model is shared, the thumbnails get the same selection. An unknown path leaves the old
    // selection in place.
    const int row = shownIndexOf(path);
    if (row < 0)
        return;
    const QModelIndex i = Proxy->index(row, 0);
    Selection->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lvListView->scrollTo(i);
}

void TframeIVList::SelectFile(const QString& path)
{
    const int i = shownIndexOf(path);
    if (i < 0)
        return;
    goTo(i);
}

// ---- Views ----------------------------------------------------------------------------------

void TframeIVList::showPage(int page)
{
    nbBrowser->setCurrentIndex(page);
    // In an auto-exclusive group the checked button refuses to be unchecked. Going from List to
    // Image, the first call has no effect, and checking Image in the last call is what releases
    // List. All three calls are needed to cover every direction.
    btnView_List->setChecked(page == pgList);
    btnView_Thumbs->setChecked(page == pgThumbs);
    btnView_Image->setChecked(page == pgImage);
}

void TframeIVList::btnView_ListClick()
{
    // The page has to be switched first, because requestVisibleRows returns at once when the rows
    // are not on screen. The current entry is selected only if nothing else is, so a selection
    // made in the thumbnails is kept.
    showPage(pgList);
    const QString p = CurrentEntry();
    if (!p.isEmpty() && Selection->selectedRows().isEmpty())
        selectOnly(p);
    requestVisibleRows();
}

void TframeIVList::btnView_ThumbsClick()
{
    showPage(pgThumbs);
    // Thumbnails are built on the first visit after the list changed, not on load, so a list
    // viewed in another way costs no thumbnail work. Later visits find the grid as it was left.
    if (!m_thumbsBuilt) {
        sbThumbs->SetPageStart(m_thumbStart);
        m_thumbsBuilt = true;
    }
}

void TframeIVList::btnView_ImageClick() { showPage(pgImage); }

void TframeIVList::RestoreView(int view, int position)
{
    // position is the entry the thumbnail page starts with; negative values become 0. Clearing the
    // built flag makes btnView_ThumbsClick apply it, now or on a later visit. A view number other
    // than the rows or the thumbnails opens the image page.
    m_thumbStart = qMax(0, position);
    m_thumbsBuilt = false;
    if (view == pgList)
        btnView_ListClick();
    else if (view == pgThumbs)
        btnView_ThumbsClick();
    else
        btnView_ImageClick();
}

// Until the grid has been built its own start says nothing yet, so the stored one is returned. A
// restored position thus survives even if the thumbnails are never opened.
int TframeIVList::DesktopPosition() const { return m_thumbsBuilt ? sbThumbs->PageStart() : m_thumbStart; }

void TframeIVList::SetInfoPanelVisible(bool visible) { pnlInfo->setVisible(visible); }

void TframeIVList::requestVisibleRows()
{
    // Asks the model to read the values of the rows on screen first. It runs on scrolling,
    // sorting, loading and switching to the rows.
    if (Model->rowCount() == 0 || CurrentPage() != pgList)
        return;
    const QModelIndex top = lvListView->indexAt(QPoint(1, 1));
    const QModelIndex bottom = lvListView->indexAt(QPoint(1, lvListView->viewport()->height() - 2));
    const int first = top.isValid() ? top.row() : 0;
    // No row lies under the bottom edge when the list is shorter than the view, or before the
    // layout is done. Then up to 60 rows past the first are taken, limited to the list: with 10
    // rows and first 0, the last is row 9.
    const int last = bottom.isValid() ? bottom.row() : qMin(Proxy->rowCount() - 1, first + 60);
    // Visible rows first, then the rest behind them.
    for (int r = first; r <= last; ++r) {
        // Neighbours on screen can be far apart in the model once the list is sorted, so rows are
        // mapped and requested one at a time instead of as a range.
        const int src = Proxy->mapToSource(Proxy->index(r, 0)).row();
        Model->RequestRows(src, src);
    }
    Model->FillAll();
}

void TframeIVList::btnThumb_NavNextClick()
{
    // Without a page size, or without entries, there is no next page to work out.
    // btnThumb_NavBackClick has the same guard.
    if (sbThumbs->PageSize() <= 0 || entryCount() == 0)
        return;
    ShowThumbPage(NextPageStart(sbThumbs->PageStart(), sbThumbs->PageSize(), entryCount()));
}

void TframeIVList::btnThumb_NavBackClick()
{
    if (sbThumbs->PageSize() <= 0 || entryCount() == 0)
        return;
    ShowThumbPage(BackPageStart(sbThumbs->PageStart(), sbThumbs->PageSize(), entryCount()));
}

void TframeIVList::ShowThumbPage(int start)
{
    // Setting the built flag here as well keeps a later btnView_ThumbsClick from setting the
    // position a second time.
    m_thumbStart = start;
    sbThumbs->SetPageStart(start);
    m_thumbsBuilt = true;
}

QList<QPair<QString, int>> TframeIVList::PageMenuItems() const
{
    return PageSkipItems(sbThumbs->PageSize(), entryCount());
}

bool TframeIVList::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel turns whole thumbnail pages instead of scrolling. The event is consumed in all
    // cases, also for sideways movement, so the grid itself never sees it.
    if (watched == sbThumbs->viewport() && event->type() == QEvent::Wheel) {
        const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (dy < 0)
            btnThumb_NavNextClick();
        else if (dy > 0)
            btnThumb_NavBackClick();
        return true;
    }
    if (watched == lblPage) {
        if (event->type() == QEvent::Enter)
            lblPage->setStyleSheet(QStringLiteral("color: red; font: bold 16px \"Calibri\"; text-decoration: underline;"));
        else if (event->type() == QEvent::Leave)
            lblPage->setStyleSheet(QStringLiteral("color: white; font: 16px \"Calibri\";"));
        else if (event->type() == QEvent::MouseButtonRelease) {
            // The menu is filled anew for each click, because its entries depend on the page size
            // and the number of entries, and both can change.
            popPageSkip->clear();
            for (const auto& item : PageMenuItems()) {
                QAction* a = popPageSkip->addAction(QIcon::fromTheme(QStringLiteral("go-jump")), item.first);
                const int start = item.second;
                connect(a, &QAction::triggered, this, [this, start] { ShowThumbPage(start); });
            }
            popPageSkip->popup(lblPage->mapToGlobal(QPoint(0, lblPage->height())));
            return true;
        }
    }
    if (watched == lvListView->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        // Alt+Click opens the quick view, and the event still goes on to the view afterwards. A
        // click below the last row gives an invalid index, whose path is empty, so nothing opens.
        if (me->modifiers() & Qt::AltModifier) {
            const QModelIndex i = lvListView->indexAt(me->position().toPoint());
            const QString p = i.sibling(i.row(), 0).data(TBrowserModel::PathRole).toString();
            if (!p.isEmpty() && PathIsFile(p))
                ShowQuickView(p);
        }
    }
    return TframePage::eventFilter(watched, event);
}

// ---- Image page -----------------------------------------------------------------------------

void TframeIVList::step(int delta)
{
    // Moves by delta and wraps at both ends, but lands on the end entry instead of counting on.
    // With 10 entries, +5 from row 8 gives 13 and goes to row 0, not 3; -1 from row 0 goes to row
    // 9. With nothing open (-1), one step forward opens row 0.
    const int n = entryCount();
    if (n == 0)
        return;
    int i = m_current + delta;
    if (i < 0)
        i = n - 1;
    else if (i > n - 1)
        i = 0;
    goTo(i);
}

void TframeIVList::goTo(int i)
{
    // Central way to open an entry by its shown row: it sets the position, selects the row and
    // then loads the picture. A row out of range changes nothing.
    if (i < 0 || i >= entryCount())
        return;
    m_current = i;
    const QString p = entryAt(i);
    selectOnly(p);
    ShowImage(p);
}

void TframeIVList::updateTrack()
{
    // Setting the range or the value makes the slider emit valueChanged; the flag tells that
    // handler the move did not come from the user. For an empty list the range is held at 0 to 0
    // instead of ending at -1.
    m_trackUpdating = true;
    sbPos->setRange(0, qMax(0, entryCount() - 1));
    if (m_current >= 0)
        sbPos->setValue(m_current);
    m_trackUpdating = false;
    lblIndex->setText(m_current >= 0 ? IntToStrThousands(m_current) : QString());
    lblTotal->setText(IntToStrThousands(entryCount()));
}

void TframeIVList::ShowImage(const QString& path)
{
    // A missing file clears the picture after a warning, so the previous one is not mistaken for
    // it.
    if (!PathIsFile(path)) {
        m_services.Warn(path + QStringLiteral("\nThat File Doens't Exist!"));
        ++m_generation;
        sbImage->Bitmap = QImage();
        sbImage->update();
        return;
    }
    // A path that is not in the list can still be shown; m_current then stays where it was.
    const int idx = shownIndexOf(path);
    if (idx >= 0)
        m_current = idx;
    updateTrack();
    m_shownPath = path;
    ++m_generation;
    // The newest request is noted here before the running check. If A is loading and B and then C
    // are asked for, only C is remembered; when A finishes, pictureLoaded sees the difference and
    // loads C, and B is never read. Fast stepping therefore does not queue up loads.
    m_pendingPath = path;
    // The size is taken here because widgets may not be touched from the worker. The margin of 5
    // pixels must agree with PictureRect, or pictures would be read at one size and drawn at
    // another.
    const QSize box(qMax(1, sbImage->width() - 5), qMax(1, sbImage->height() - 5));
    if (m_loader->isRunning())
        return;  // the finished handler starts the newest request
    m_loader->setFuture(QtConcurrent::run([path, box]() {
        Loaded l;
        l.path = path;
        QElapsedTimer t;
        t.start();
        GetImageProperties(path, l.prop, PropDimensions | PropMD5 | PropType);
        ImageLoadOptions opts;
        // The properties give the full size. For a view box of 800 x 600, a 4000 x 3000 picture is
        // read reduced, while the labels still show 4000 x 3000 from these properties. If the size
        // could not be read it is 0 x 0 and no reduction is asked for.
        const QSize own(int(l.prop.Width), int(l.prop.Height));
        // A picture larger than the view is read at the view's size (JPEG: reduced decode).
        if (own.width() > box.width() || own.height() > box.height())
            opts.fitBox = box;
        const ImageResult r = LoadImageFile(path, opts);
        l.ok = r.ok();
        l.image = r.image;
        l.ms = t.elapsed();
        return l;
    }));
}

void TframeIVList::pictureLoaded()
{
    // Runs on the GUI thread when a load ends. The result is used only if its path is still the
    // wanted one; otherwise it is dropped and the newer request started. An unreadable picture
    // gets a warning image, so the view is not left with the previous one.
    const Loaded l = m_loader->result();
    if (l.path != m_pendingPath) {
        // Another entry was asked for meanwhile: load that one now.
        const QString next = m_pendingPath;
        m_pendingPath.clear();
        ShowImage(next);
        return;
    }
    ShownProperties = l.prop;
    if (l.ok && !l.image.isNull()) {
        sbImage->Bitmap = l.image;
    } else {
        // The warning picture where the image could not be read.
        QImage warn(185, 185, QImage::Format_ARGB32);
        warn.fill(Qt::transparent);
        QPainter p(&warn);
        QIcon::fromTheme(QStringLiteral("dialog-warning")).paint(&p, warn.rect());
        // The painter has to let go of the image before it is handed to the view.
        p.end();
        sbImage->Bitmap = warn;
    }
    const QString ext = QFileInfo(l.path).suffix().toLower();
    const recOptions& o = m_services.ProgramOptions();
    sbImage->PictureGrid = o.IV_DrawGrid && (ext == QLatin1String("png") || ext == QLatin1String("svg"));
    // The cell is half the configured size, with 10 as the fallback when that would be under 3: 16
    // gives 8, while 5 gives 2 and so becomes 10.
    sbImage->PictureCell = (o.IV_CellSize == 0 || o.IV_CellSize / 2 < 3) ? 10 : o.IV_CellSize / 2;
    sbImage->PictureLight = rgb(o.IV_GridLight);
    sbImage->PictureDark = rgb(o.IV_GridDark);
    sbImage->Original = QSize(int(l.prop.Width), int(l.prop.Height));
    sbImage->update();
    if (l.prop.Width > 0) {
        lblFilename->setText(fileNameOnly(l.path));
        lblWidth->setText(IntToStrThousands(l.prop.Width));
        lblHeight->setText(IntToStrThousands(l.prop.Height));
        lblMD5->setText(l.prop.MD5);
        lblSize->setText(FormatByteSize(quint64(l.prop.FileSize)));
        lblMP->setText(MegapixelText(int(l.prop.Width), int(l.prop.Height)));
    }
    updateTrack();
    // The status line is shared with other tabs, so a page in the background does not write its
    // loading time there.
    if (isVisible())
        m_services.ShowStatus(fileNameOnly(l.path) + QStringLiteral(" - Loaded in (") + FormatMilliseconds(quint32(l.ms))
                              + QLatin1Char(')'));
    // Cleared last, because IsIdle takes an empty pending path as the sign that the picture is in
    // place.
    m_pendingPath.clear();
}

bool TframeIVList::IsIdle() const
{
    // The pending path covers the moment when the worker has finished but pictureLoaded has not
    // run yet; the running flag alone would report idle too early.
    return !m_loader->isRunning() && m_pendingPath.isEmpty() && !Model->IsWorking() && !sbThumbs->IsBuilding();
}

void TframeIVList::actViewFullScreenExecute()
{
    QStringList files = GetSelectedFiles();
    // On the image page the selection is at most one file, so the question always comes there. Any
    // answer but Yes keeps the short list, and with no files at all the full screen window is not
    // opened.
    if (files.size() <= 1
        && m_services.Ask(QStringLiteral("Only one, or less, files selected, would you like to view all files instead?")) == 6)
        files = ShownOrder();
    TfrmFullscreen fs(this, m_services.ProgramOptions().IV_SSInt);
    fs.ShowFileList(files);
    if (!files.isEmpty())
        m_services.ExecDialog(fs);
}

// ---- Context menu ----------------------------------------------------------------------------

void TframeIVList::buildContextMenu()
{
    // Builds one right-click menu for all three views. It reuses the toolbar's own menu objects,
    // so entries added to or rebuilt in a drop-down show up here as well.
    popContext = new QMenu(this);
    popContext->setObjectName(QStringLiteral("popContext"));
    // The drop-downs of the tool bar (not the tool bar's own overflow button).
    for (QToolButton* b : tbIVList->findChildren<QToolButton*>())
        if (b->menu() && !b->objectName().isEmpty() && !b->objectName().startsWith(QLatin1String("qt_"))
            && !b->text().isEmpty())
            popContext->addMenu(b->menu())->setText(b->text());
    QMenu* sendTo = popContext->addMenu(QStringLiteral("&Send To"));
    QMenu* copyTo = sendTo->addMenu(QStringLiteral("Folder (&Copy)"));
    QMenu* moveTo = sendTo->addMenu(QStringLiteral("Folder (&Move)"));
    // The recent folders, read each time the menu opens.
    connect(sendTo, &QMenu::aboutToShow, this, [this, copyTo, moveTo] {
        // Filled on opening so that it follows the stored folder list. Each folder appears twice,
        // with false for copying and true for moving, and a submenu without folders is greyed out.
        copyTo->clear();
        moveTo->clear();
        QStringList folders;
        MainSettings().ReadNumberedList(QStringLiteral("Folders"), folders);
        for (const QString& d : folders) {
            copyTo->addAction(QIcon::fromTheme(QStringLiteral("folder")), d, this, [this, d] { SendSelectionTo(d, false); });
            moveTo->addAction(QIcon::fromTheme(QStringLiteral("folder")), d, this, [this, d] { SendSelectionTo(d, true); });
        }
        copyTo->setEnabled(!copyTo->isEmpty());
        moveTo->setEnabled(!moveTo->isEmpty());
    });
    for (QWidget* w : {static_cast<QWidget*>(lvListView), static_cast<QWidget*>(sbThumbs),
                       static_cast<QWidget*>(sbImage)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& pos) { popContext->popup(w->mapToGlobal(pos)); });
    }
}

// ---- Hand-over between the two views ------------------------------------------------------

void TframeIVList::TakeOver(TframeIVList& other)
{
    // Takes the list over from another page, unsaved changes included. Entries come in the order
    // the other page shows, so a sort made there becomes this list's own order and the sort
    // indicator here can be reset.
    tmrChanged->stop();
    const QStringList selected = other.GetSelectedFiles();
    const QString current = other.CurrentEntry();
    Doc.Adopt(other.Doc.FileName(), other.ShownOrder(), other.Doc.Modified());
    lvListView->header()->setSortIndicator(-1, Qt::AscendingOrder);
    Proxy->sort(-1);
    syncModel();
    readColumnWidths();
    m_services.SetAddressText(Doc.IsUntitled() ? QStringLiteral("Untitled") : Doc.FileName());
    // Must follow syncModel: the path is looked up in the new model. The selection is restored
    // after it too, because syncModel clears it.
    m_current = shownIndexOf(current);
    if (!current.isEmpty() && CurrentPage() == pgImage)
        ShowImage(current);
    updateTrack();
    SelectEntries(selected);
    if (!current.isEmpty())
        lvListView->scrollTo(Proxy->index(qMax(0, m_current), 0));
    updateCaption();
    updateFooter();
    if (!Doc.IsUntitled())
        tmrChanged->start();
}

void TframeIVList::actFileViewTabularExecute()
{
    // After Yes, a save that was cancelled or failed leaves everything as it is. After any other
    // answer the switch goes on and the unsaved changes travel with the list.
    if (Doc.Modified() && m_services.Ask(QStringLiteral("File is modified, save first?")) == 6)
        if (actFileSaveExecute() != SaveOutcome::Saved)
            return;
    // The same command works in both directions: a tabular page opens an ordinary one and the
    // other way round. The new page joins the tabs first and is filled by TakeOver afterwards.
    TframeIVList* next = PageKind() == PageKind::ListTabular ? new TframeIVList(m_services)
                                                             : static_cast<TframeIVList*>(new TframeListTabular(m_services));
    const QString path = Doc.IsUntitled() ? QStringLiteral("Untitled") : Doc.FileName();
    m_services.AddPage(next, path, Doc.IsUntitled() ? QStringLiteral("Untitled") : fileNameOnly(path));
    next->TakeOver(*this);
    if (next->PageKind() == PageKind::IVList)
        next->btnView_ListClick();
    // The new tab holds the list now, unsaved changes included; this one closes without asking.
    Doc.SetModified(false);
    tmrChanged->stop();
    m_services.ClosePageTab(this);
}

// ---- Registration ---------------------------------------------------------------------------

TframeListTabular::TframeListTabular(IVistrelServices& services, QWidget* parent)
    : TframeIVList(PageKind::ListTabular, services, parent)
{
    // The base constructor has already built the complete page, so this one only takes away and
    // replaces. The buttons are hidden, not deleted, because showPage and other base code still
    // use them.
    setObjectName(QStringLiteral("frameListTabular"));
    // Has to be set before readColumnWidths at the end, which reads from this section. The base
    // class has not read any widths during its construction.
    m_widthSection = QStringLiteral("IVLT");
    // Rows only: no thumbnails, no image page, no stepping through pictures.
    for (const char* name : {"btnView_Image", "btnView_Thumbs", "btnView_List"})
        if (auto* b = findChild<QToolButton*>(QString::fromLatin1(name)))
            b->hide();
    for (QToolButton* b : findChildren<QToolButton*>())
        if (b->defaultAction() && b->defaultAction()->objectName().startsWith(QLatin1String("actNav")))
            b->hide();
    // Opening a list here must not load its first picture, as there is no image page to show it
    // on.
    m_selectFirstOnOpen = false;
    buildToolBar();
    buildTabularContextMenu();
    // Called a second time, since the base constructor's call ran before the toolbar and menu of
    // this page were set up.
    DropShortcutsTheMainWindowBinds(services, findChildren<QAction*>());
    lvListView->setToolTip(QStringLiteral("Ctrl, Shift Click to Select Multiple Files.\nClick to Select Single File.\n"
                                          "Double Click to open file in Image Viewer.\nAlt L.Click for Quick Preview."));
    btnView_ListClick();
    readColumnWidths();
}

QString TframeListTabular::GetCurrentItem() const
{
    QString path;
    // The current row can be unselected, for instance after Ctrl+Click has taken it out of the
    // selection. Then the topmost selected file is used instead. The result is empty when that
    // file does not exist.
    const QModelIndex current = Selection->currentIndex();
    if (current.isValid() && Selection->isRowSelected(current.row(), current.parent()))
        path = entryAt(current.row());
    else if (const QStringList selected = GetSelectedFiles(); !selected.isEmpty())
        path = selected.first();
    return PathIsFile(path) ? path : QString();
}

void OpenUntitledImageList(IVistrelServices& services, const QStringList& paths)
{
    // Does nothing while the program is busy or when there are no paths, so no empty tab appears.
    // If the settings action cannot be found, the ordinary page is used.
    if (services.Busy() || paths.isEmpty())
        return;
    const QAction* tabular = services.Action(QStringLiteral("actSettingsTabularView"));
    TframeIVList* page = tabular && tabular->isChecked() ? new TframeListTabular(services) : new TframeIVList(services);
    services.AddPage(page, QStringLiteral("Untitled"), QStringLiteral("Untitled"));
    page->LoadFromList(paths);
}

void RegisterImageListPages()
{
    // Gives each page kind a factory, so code that knows just the kind can create the right page.
    RegisterPageKind(PageKind::IVList, [](IVistrelServices& s) { return new TframeIVList(s); });
    RegisterPageKind(PageKind::ListTabular, [](IVistrelServices& s) { return new TframeListTabular(s); });
}
