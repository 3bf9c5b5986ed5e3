/*
 * Runs one browser tab: it lists a folder, shows it as a single picture, a list or a thumbnail
 * grid, and moves through its entries. LoadDirectory is where a folder comes in: it fills Model,
 * copies the paths to Files and hands the current entry to ShowPreview. A row number means the
 * same entry in Model, Files, Selection and sbPos, so Files is read again from Model whenever the
 * entries change. CurrentIndex is that row, or -1 for none. Busy stops navigation and selection
 * handling while a load runs; Working covers the model, the thumbnail grid and the file commands.
 * Hashes arrive later from a worker and are dropped when another preview has taken over.
 */
#include "uFrameImageBrowser.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QPointer>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "foundation/uWorkPools.h"
#include "foundation/uAsk.h"
#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"
#include "foundation/uDLGTagEdit.h"
#include "foundation/uDataStores.h"
#include "foundation/uFileKinds.h"
#include "foundation/uFileUtils.h"
#include "foundation/uHost.h"
#include "foundation/uImageIO.h"
#include "foundation/uListFiles.h"
#include "foundation/uQuickView.h"
#include "foundation/uNativePath.h"
#include "foundation/uTextUtils.h"
#include "foundation/uWarning.h"
#include "foundation/ufrmDLGSearchBy.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"
#include "shell/uOptions.h"
#include "shell/uPageKinds.h"
#include "uBrowserListing.h"
#include "uBrowserModel.h"
#include "uFolderPanel.h"
#include "uFolderMonitor.h"
#include "uFrameThumbNail.h"
#include "uQuickList.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

using ColorText::ToQColor;

namespace {
const QString kTitle = QStringLiteral("Vistrel");

// True when opening the file fails for want of permission.
bool readDenied(const QString& path)
{
    // O_NONBLOCK keeps the open from waiting on a named pipe that has no writer, and O_CLOEXEC
    // keeps the descriptor out of child processes. The file is opened just to learn the outcome
    // and is closed at once.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    // errno has to be read straight after the failed open, before another call can change it.
    // Other failures, such as a missing file, give false, so ShowPreview treats them as not being
    // a matter of permission.
    return errno == EACCES || errno == EPERM;
}

// What the browser shows for a folder it may not list.
QString unreadableFolderText(const QString& folder, const QString& why)
{
    return QStringLiteral("Unable to read [") + folder + QStringLiteral("]! (") + why + QLatin1Char(')');
}

QString fileNameOf(const QString& path)
{
    // QFileInfo gives an empty file name for a path that ends in "/", so folder entries, which
    // carry that slash in the listing, take their name from LastFolderName instead.
    return path.endsWith(QLatin1Char('/')) ? LastFolderName(path) : QFileInfo(path).fileName();
}

bool isFolderEntry(const QString& path) { return PathIsFolder(AddTrailingBackslash(path)); }

QImage iconImage(const QString& path)
{
    // The trailing slash alone marks a folder here; the disk is not asked. Callers must therefore
    // add it first, as ShowPreview does with AddTrailingBackslash.
    const int kind = path.endsWith(QLatin1Char('/')) ? int(FileKind::Folder) : FileKindOf(path);
    QIcon icon = FileKindIcon(kind);
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
    QImage img(150, 150, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    icon.paint(&p, img.rect());
    return img;
}

QImage warningImage()
{
    QImage img(185, 185, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    QIcon::fromTheme(QStringLiteral("dialog-warning")).paint(&p, img.rect());
    return img;
}

void paintChecker(QPainter& p, const QRect& r, int cell, const QColor& dark, const QColor& light)
{
    // A cell below 1 would divide by zero in the loops below, so nothing is painted.
    if (cell < 1)
        return;
    p.save();
    p.setClipRect(r);
    // The loops run to the quotient inclusive so that a partly visible last row and column are
    // covered too; the clip cuts off what sticks out. For a width of 100 and a cell of 30, columns
    // 0 to 3 reach 120 and the clip ends them at 100.
    for (int row = 0; row <= r.height() / cell; ++row)
        for (int col = 0; col <= r.width() / cell; ++col)
            p.fillRect(r.left() + col * cell, r.top() + row * cell, cell, cell, (row + col) % 2 == 0 ? dark : light);
    p.restore();
}
}

QRect FitPreviewRect(QSize picture, QSize view)
{
    // An empty picture or view gives an empty rectangle, which contains no point, so a
    // double-click test against it fails.
    if (picture.isEmpty() || view.isEmpty())
        return {};
    // The box starts at the picture's own size and is reduced just on the sides where the view is
    // smaller, so a small picture is not enlarged. A 2000 x 1000 picture in an 800 x 600 view
    // gives a box of 790 x 590. The 10 pixels leave a margin, and the view's minimum of 100 x 100
    // keeps the box positive.
    QSize box = picture;
    if (view.width() < picture.width())
        box.setWidth(view.width() - 10);
    if (view.height() < picture.height())
        box.setHeight(view.height() - 10);
    const QSize fitted = ProportionalSize(picture, box);
    // Centres the fitted picture in the view: a fitted width of 790 in a view of 800 gives 400 -
    // 395 = 5 pixels on the left. A negative result is raised to 0.
    const int left = qMax(0, int(std::lround(view.width() * 0.5 - fitted.width() * 0.5)));
    const int top = qMax(0, int(std::lround(view.height() * 0.5 - fitted.height() * 0.5)));
    return QRect(QPoint(left, top), fitted);
}

// The single-image view: paints the surrounding grid, the picture and its checkerboard.
class TPreviewArea : public QWidget {
public:
    explicit TPreviewArea(TframeImageBrowser* owner) : QWidget(owner), m_owner(owner)
    {
        setCursor(Qt::PointingHandCursor);
        setMinimumSize(100, 100);
    }
    // Painting and the double-click test both use this rectangle, so the area that reacts to the
    // mouse is the one where the picture is drawn. It is worked out afresh from the current bitmap
    // and widget size.
    QRect PictureRect() const { return FitPreviewRect(m_owner->PreviewBitmap.size(), size()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const recOptions* o = &m_owner->Services().ProgramOptions();
        const QColor back(0x1E, 0x1E, 0x1E);
        if (o && o->IB_GridDisplay && o->IB_GridCellSize >= 1)
            paintChecker(p, rect(), o->IB_GridCellSize, ToQColor(o->IB_GridDark), ToQColor(o->IB_GridLight));
        else
            p.fillRect(rect(), back);
        const QImage& bmp = m_owner->PreviewBitmap;
        // Without a picture the view stops after its background, which is what clearPreview relies
        // on to blank it.
        if (bmp.isNull() || bmp.width() <= 0 || bmp.height() <= 0)
            return;
        const QRect r = PictureRect();
        // The extension decides whether the picture may have transparent parts. With no valid
        // current entry it counts as a .jpg.
        QString ext = QStringLiteral(".jpg");
        if (m_owner->CurrentIndex >= 0 && m_owner->CurrentIndex < m_owner->Files.size())
            ext = LowerFileExt(m_owner->Files.at(m_owner->CurrentIndex));
        const bool transparentKind = !ext.isEmpty() && ExtensionInList(ext, TransparentImageExtensions);
        const bool grid = o ? o->IV_DrawGrid : true;
        if (grid && transparentKind) {
            // The option is halved by integer division, and results of 2 or less are replaced by
            // 10. A setting of 20 gives 10, 6 gives 3, and 5 gives 2 and so becomes 10.
            int cell = (o ? o->IV_CellSize : 20) / 2;
            if (o && o->IV_CellSize == 0)
                cell = 10;
            if (cell <= 2)
                cell = 10;
            paintChecker(p, r, cell, ToQColor(o ? o->IV_GridDark : 0x808080), ToQColor(o ? o->IV_GridLight : 0xC0C0C0));
        } else if (!grid) {
            // With the grid switched off the area behind the picture still has to be filled, or
            // the surrounding checkerboard would show through transparent pixels. Grey is used for
            // kinds that can be transparent, the dark background for the rest.
            p.fillRect(r, transparentKind ? QColor(0x80, 0x80, 0x80) : back);
        }
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(r, bmp);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && PictureRect().contains(e->position().toPoint()))
            m_owner->pnlImageDblClick();
    }
    void wheelEvent(QWheelEvent* e) override
    {
        const auto mods = e->modifiers();
        const bool down = e->angleDelta().y() < 0;
        if (mods & Qt::ControlModifier)
            down ? m_owner->actNavNext5Execute() : m_owner->actNavBackFiveExecute();
        else if (!(mods & (Qt::ShiftModifier | Qt::AltModifier)))
            down ? m_owner->actNavNextExecute() : m_owner->actNavBackExecute();
        else
            return;
        e->accept();
    }
    void resizeEvent(QResizeEvent*) override { update(); }

private:
    TframeImageBrowser* m_owner;
};

namespace {
// Wheel over the thumbnail grid pages through the folder.
class WheelPager : public QObject {
public:
    WheelPager(TframeImageBrowser* owner) : QObject(owner), m_owner(owner) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Wheel events are consumed by returning true further down, so the grid does not scroll by
        // itself and the wheel turns whole pages. The two page handlers check Busy and an empty
        // list themselves.
        if (e->type() != QEvent::Wheel)
            return false;
        static_cast<QWheelEvent*>(e)->angleDelta().y() < 0 ? m_owner->btnThumb_NavNextClick()
                                                            : m_owner->btnThumb_NavBackClick();
        return true;
    }
    TframeImageBrowser* m_owner;
};
}

TframeImageBrowser::TframeImageBrowser(IVistrelServices& services, QWidget* parent)
    : TframePage(PageKind::ImageBrowser, parent), m_services(services)
{
    setObjectName(QStringLiteral("frameImageBrowser"));
    // The tab's bars, lists and panels keep the desktop's colours; the preview and the
    // thumbnail grid paint their own dark backgrounds.
    QPalette normal = QApplication::palette();
    // Setting each bit of the resolve mask marks the whole palette as set explicitly, so Qt does
    // not merge the parent's colours into it.
    normal.setResolveMask(~QPalette::ResolveMask(0));
    setPalette(normal);
    setAutoFillBackground(true);
    // These three are replaceable callbacks with the dialogs as defaults. The commands and the
    // frame look them up at the time of the call, so a replacement set after construction takes
    // effect for both.
    Ask = [](const QString& q) { return AskQuestion(q); };
    Warn = [](const QString& t, const QString& m) { ShowWarning(t, m); };
    Inform = [](const QString& t, const QString& m) { ShowInformation(t, m); };
    // Model, Selection and Monitor must exist before buildUi, which gives the first two to the
    // list and the grid. The connections to sbThumbs further down have to wait until buildUi has
    // created it.
    Model = new TBrowserModel(this);
    Selection = new QItemSelectionModel(Model, this);
    Monitor = new TFolderMonitor(this);
    connect(Monitor, &TFolderMonitor::changed, this, &TframeImageBrowser::tmrMonitorTimer);
    buildUi();
    // In the list and thumbnail views the current entry follows the first selected row, so the
    // commands on "the current entry" (tag, copy path) act on what the user picked there.
    connect(Selection, &QItemSelectionModel::selectionChanged, this, [this] {
        // ShowPreview selects its row while Busy is set, so that selection does not come back in
        // here. On the image page the preview decides the current entry, not the selection.
        if (Busy || CurrentPage() == BrowserPage::Image)
            return;
        // The ranges of a selection come in no promised order, so the smallest top row is searched
        // for. With ranges 8-9 and 2-4 selected, the current entry becomes row 2.
        int first = -1;
        for (const QItemSelectionRange& r : Selection->selection())
            if (first < 0 || r.top() < first)
                first = r.top();
        if (first < 0 || first >= Files.size() || first == CurrentIndex)
            return;
        // Moves the current entry without loading its picture; btnView_ImageClick catches up by
        // comparing the entry with m_previewPath. Pending property edits are written first.
        WriteFileProperties();
        CurrentIndex = first;
        // The flag tells the slider's valueChanged handler that the program moved it. Without it,
        // setValue would call navigateTo and load a picture for a mere selection.
        m_updatingPosition = true;
        sbPos->setValue(first);
        m_updatingPosition = false;
    });
    connect(Model, &TBrowserModel::workingChanged, this, &TframeImageBrowser::updateWorking);
    connect(sbThumbs, &ThumbnailGrid::buildingChanged, this, &TframeImageBrowser::updateWorking);
    connect(sbThumbs, &ThumbnailGrid::buildingChanged, this, [this](bool building) {
        if (!building)
            thumbsDone();
    });
    connect(Model, &TBrowserModel::progress, this, [this](int done, int total) {
        // A range of 0 to 0 makes QProgressBar show its endless busy animation, so the maximum is
        // kept at 1 or more.
        pbar->setMaximum(qMax(1, total));
        pbar->setValue(done);
    });
    // Polls about three times a second to keep the footer, the view buttons and the tag button in
    // step, so code that changes the selection or the rows need not update them itself.
    tmrUpdate = new QTimer(this);
    tmrUpdate->setInterval(350);
    connect(tmrUpdate, &QTimer::timeout, this, &TframeImageBrowser::tmrUpdateTimer);
    tmrUpdate->start();
    SetTabIcon(FileKindIcon(FileKind::Folder));
    // The handlers the routing table names for this page kind.
    SetHandler(QStringLiteral("actNavBackExecute"), [this] { actNavBackExecute(); });
    SetHandler(QStringLiteral("actNavNextExecute"), [this] { actNavNextExecute(); });
    SetHandler(QStringLiteral("actNavTopExecute"), [this] { actNavTopExecute(); });
    SetHandler(QStringLiteral("actNavLastExecute"), [this] { actNavLastExecute(); });
    SetHandler(QStringLiteral("actSelectAllExecute"), [this] { actSelectAllExecute(); });
    SetHandler(QStringLiteral("actSelectNoneExecute"), [this] { actSelectNoneExecute(); });
    SetHandler(QStringLiteral("actSelectInvertExecute"), [this] { actSelectInvertExecute(); });
    SetHandler(QStringLiteral("actSelectFilenameExecute"), [this] { actSelectFilenameExecute(); });
    SetHandler(QStringLiteral("actViewFullscreenExecute"), [this] { actViewFullscreenExecute(); });
    SetHandler(QStringLiteral("btnRefreshClick"), [this] { btnRefreshClick(); });
    SetHandler(QStringLiteral("actEditCopyFileToClipboardExecute"), [this] { Commands->actEditCopyFileToClipboardExecute(); });
    SetHandler(QStringLiteral("actEditCopyExecute"), [this] { Commands->actEditCopyExecute(); });
    SetHandler(QStringLiteral("actEditCopyFilenameExecute"), [this] { Commands->actEditCopyFilenameExecute(); });
    SetHandler(QStringLiteral("actEditCopyPathExecute"), [this] { Commands->actEditCopyPathExecute(); });
}

TframeImageBrowser::~TframeImageBrowser() = default;

recOptions& TframeImageBrowser::opts() const
{
    // Returns the program's own options object, not a copy: the writes to LastBrowseDir and
    // IB_DefaultView in this class change it for other users of the same object.
    return m_services.ProgramOptions();
}

void TframeImageBrowser::buildCommands()
{
    Commands = new TBrowserCommands(m_services, this, this);
    // The commands must work on the options object this frame uses, so that both see the same
    // settings.
    Commands->OptionsOverride = &opts();
    // The commands ask and report through the frame, so one answer serves both.
    Commands->Context.Ask = [this](const QString& q) { return Ask ? Ask(q) : TAnswer(TAnswer::No); };
    // The test for an empty callback happens on each call, so Warn may be cleared or replaced
    // later without touching the commands.
    Commands->Context.Warn = [this](const QString& t, const QString& m) {
        if (Warn)
            Warn(t, m);
    };
    Commands->Context.Inform = [this](const QString& t, const QString& m) {
        if (Inform)
            Inform(t, m);
    };
    // The frame's own handlers behind the shared actions.
    auto on = [this](const char* name, void (TframeImageBrowser::*fn)()) {
        // A name without an action is skipped, so the frame still works when the command set lacks
        // one of them.
        if (QAction* a = Commands->Action(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, fn);
    };
    on("actFileRefresh", &TframeImageBrowser::btnRefreshClick);
    on("actViewFullscreen", &TframeImageBrowser::actViewFullscreenExecute);
    on("actSelectAll", &TframeImageBrowser::actSelectAllExecute);
    on("actSelectNone", &TframeImageBrowser::actSelectNoneExecute);
    on("actSelectInvert", &TframeImageBrowser::actSelectInvertExecute);
    on("actSelectFilename", &TframeImageBrowser::actSelectFilenameExecute);
    on("actSelectImages", &TframeImageBrowser::actSelectImagesExecute);
    on("actSelectNotImages", &TframeImageBrowser::actSelectNotImagesExecute);
    on("actSelectDocuments", &TframeImageBrowser::actSelectDocumentsExecute);
    on("actFolderGoParent", &TframeImageBrowser::actFolderGoParentExecute);
    on("actFilterClear", &TframeImageBrowser::actFilterClearExecute);
    on("actNavTop", &TframeImageBrowser::actNavTopExecute);
    on("actNavBack", &TframeImageBrowser::actNavBackExecute);
    on("actNavNext", &TframeImageBrowser::actNavNextExecute);
    on("actNavLast", &TframeImageBrowser::actNavLastExecute);
    if (QAction* a = Commands->Action(QStringLiteral("actViewPreviewPanel")))
        connect(a, &QAction::toggled, this, &TframeImageBrowser::actViewPreviewPanelExecute);
    // Comes last because it goes through the finished set of actions. Qt treats one key bound to
    // two active shortcuts as ambiguous and then triggers neither.
    dropMainWindowShortcutClashes();
}

void TframeImageBrowser::dropMainWindowShortcutClashes()
{
    // The main window's Fullscreen reaches this frame anyway.
    DropShortcutsTheMainWindowBinds(m_services, Commands->Actions.values());
}

void TframeImageBrowser::buildUi()
{
    // The commands come first because the toolbars, the context menus and the folder panel below
    // take their actions and menus from them.
    buildCommands();
    const TActionLookup act = Commands->Lookup();
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    tbBrowser = new QToolBar(this);
    tbBrowser->setObjectName(QStringLiteral("tbBrowser"));
    tbBrowser->setIconSize(QSize(16, 16));
    tbBrowser->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnStop = FillTopToolbar(tbBrowser, act,
                             {Commands->popSelection, Commands->popCatMenu, Commands->popFileOperations,
                              Commands->popFileOpDrop, Commands->popTools});
    root->addWidget(tbBrowser);
    auto* split = new QSplitter(Qt::Horizontal, this);
    root->addWidget(split, 1);

    // Folder panel.
    FolderPanel = new TFolderPanel(Commands->Lookup(), split);
    FolderPanel->popBrowserContext = Commands->popBrowserContext;
    // The panel asks for the history and the folder through callbacks, so it gets the values at
    // the moment it needs them and holds no copy that could go stale.
    FolderPanel->History = [this] { return FolderHistory; };
    FolderPanel->CurrentFolder = [this] { return Folder; };
    FolderPanel->Warn = [this](const QString& t, const QString& m) { Warn(t, m); };
    connect(FolderPanel, &TFolderPanel::folderChosen, this, &TframeImageBrowser::tvBrowserClick);
    connect(FolderPanel, &TFolderPanel::treeSelectionChanged, this, [this] { PageStart = 0; });
    // The filter tree belongs to the panel, but what a node means is decided here: BuildFilterTree
    // stores the codes that filterTreeActivated reads back.
    connect(FolderPanel, &TFolderPanel::filterActivated, this,
            [this] { filterTreeActivated(FolderPanel->tvFilter->currentItem()); });

    // Views.
    auto* right = new QWidget(split);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    nbBrowser = new QStackedWidget(right);
    rl->addWidget(nbBrowser, 1);

    // Page 0: single image.
    auto* pgImage = new QWidget;
    auto* il = new QVBoxLayout(pgImage);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(0);
    tbPreview = new QToolBar(pgImage);
    tbPreview->setObjectName(QStringLiteral("tbPreview"));
    tbPreview->setIconSize(QSize(16, 16));
    FillPreviewToolbar(tbPreview, act, Commands->popCatMenu);
    il->addWidget(tbPreview);
    auto* imgSplit = new QSplitter(Qt::Horizontal, pgImage);
    pnlImageContainer = new TPreviewArea(this);
    pnlImageContainer->setObjectName(QStringLiteral("pnlImageContainer"));
    imgSplit->addWidget(pnlImageContainer);
    auto* side = new QWidget;
    // Kept in a member so that actViewPreviewPanelExecute can hide the whole side panel and leave
    // its width to the picture.
    pnlPreviewSide = side;
    auto* sl = new QVBoxLayout(side);
    sl->setContentsMargins(2, 0, 2, 0);
    tcPreview = new QTabBar(side);
    tcPreview->addTab(QStringLiteral("Preview"));
    tcPreview->addTab(QStringLiteral("Properties"));
    sl->addWidget(tcPreview);
    nbPreview = new QStackedWidget(side);
    sl->addWidget(nbPreview, 1);
    auto* info = new QWidget;
    auto* inf = new QFormLayout(info);
    lblFilename = new QLabel(QStringLiteral("No Images Found!"));
    lblFilename->setWordWrap(true);
    lblWidth = new QLabel;
    lblHeight = new QLabel;
    lblSize = new QLabel;
    lblMD5 = new QLabel;
    lblMD5->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblIndex = new QLabel;
    lblTotal = new QLabel;
    lblMP = new QLabel;
    inf->addRow(lblFilename);
    inf->addRow(QStringLiteral("Width:"), lblWidth);
    inf->addRow(QStringLiteral("Height:"), lblHeight);
    inf->addRow(QStringLiteral("Size:"), lblSize);
    inf->addRow(QStringLiteral("MD5:"), lblMD5);
    inf->addRow(QStringLiteral("Index:"), lblIndex);
    inf->addRow(QStringLiteral("Of:"), lblTotal);
    inf->addRow(QStringLiteral("Mega-Pixels:"), lblMP);
    nbPreview->addWidget(info);
    auto* props = new QWidget;
    auto* pf = new QFormLayout(props);
    txtCaption = new QLineEdit;
    sbRating = new QSlider(Qt::Horizontal);
    // The slider limits the rating to 0 to 10, the same span for which BuildFilterTree makes its
    // rating nodes.
    sbRating->setRange(0, 10);
    stRating = new QLabel(QStringLiteral("Rating (0) : "));
    memDescription = new QPlainTextEdit;
    txtTags = new QLineEdit;
    auto* btnTagBuilder = new QToolButton;
    btnTagBuilder->setText(QStringLiteral("..."));
    auto* tagRow = new QHBoxLayout;
    tagRow->addWidget(txtTags, 1);
    tagRow->addWidget(btnTagBuilder);
    txtWidth = new QLineEdit;
    txtWidth->setReadOnly(true);
    txtHeight = new QLineEdit;
    txtHeight->setReadOnly(true);
    cboColorTag = new QComboBox;
    cboColorTag->addItems(ColorTagNames());
    // Index -1 means that no colour tag is chosen; pageProperties hands the index on unchanged.
    cboColorTag->setCurrentIndex(-1);
    txtMD5 = new QLineEdit;
    auto* btnMD5 = new QToolButton;
    btnMD5->setText(QStringLiteral("MD5"));
    auto* md5Row = new QHBoxLayout;
    md5Row->addWidget(txtMD5, 1);
    md5Row->addWidget(btnMD5);
    pf->addRow(QStringLiteral("Caption:"), txtCaption);
    pf->addRow(stRating, sbRating);
    pf->addRow(QStringLiteral("Description:"), memDescription);
    pf->addRow(QStringLiteral("Tags:"), tagRow);
    pf->addRow(QStringLiteral("Width:"), txtWidth);
    pf->addRow(QStringLiteral("Height:"), txtHeight);
    pf->addRow(QStringLiteral("Colour Tag:"), cboColorTag);
    pf->addRow(QStringLiteral("MD5:"), md5Row);
    nbPreview->addWidget(props);
    imgSplit->addWidget(side);
    imgSplit->setStretchFactor(0, 1);
    imgSplit->setSizes({800, 260});
    il->addWidget(imgSplit, 1);
    // Navigation bar: Top, Back, Next, Last, the category drop-down and the position bar.
    auto* nav = new QHBoxLayout;
    nav->setContentsMargins(2, 2, 2, 2);
    for (const char* name : {"actNavTop", "actNavBack", "actNavNext", "actNavLast"}) {
        auto* b = new QToolButton;
        b->setDefaultAction(act(QString::fromLatin1(name)));
        b->setAutoRaise(true);
        nav->addWidget(b);
    }
    btnAddToCatSmall = new QToolButton;
    btnAddToCatSmall->setIcon(QIcon::fromTheme(QStringLiteral("view-list-details")));
    btnAddToCatSmall->setToolTip(QStringLiteral("Add file(s) to a Category"));
    btnAddToCatSmall->setAutoRaise(true);
    nav->addWidget(btnAddToCatSmall);
    connect(btnAddToCatSmall, &QToolButton::clicked, this, [this] { Commands->popAddToCategory->popup(QCursor::pos()); });
    sbPos = new QSlider(Qt::Horizontal);
    sbPos->setRange(0, 0);
    nav->addWidget(sbPos, 1);
    il->addLayout(nav);
    nbBrowser->addWidget(pgImage);

    connect(tcPreview, &QTabBar::currentChanged, nbPreview, &QStackedWidget::setCurrentIndex);
    connect(sbRating, &QSlider::valueChanged, this,
            [this](int v) { stRating->setText(QStringLiteral("Rating (%1) : ").arg(v)); });
    connect(btnTagBuilder, &QToolButton::clicked, this, [this] { txtTags->setText(EditTags(txtTags->text())); });
    connect(btnMD5, &QToolButton::clicked, this, [this] {
        // Hashes the file of the first selected row and puts the result in the field. Nothing is
        // stored here; WriteFileProperties picks it up with the other fields.
        const QModelIndexList rows = Selection->selectedRows();
        if (!rows.isEmpty())
            txtMD5->setText(FileMD5(Model->PathAt(rows.first().row())));
    });
    connect(sbPos, &QSlider::valueChanged, this, [this](int v) {
        // While the handle is dragged the value changes many times, so loading waits for
        // sliderReleased below. Keys and clicks on the groove navigate at once, and values the
        // program set itself are ignored through m_updatingPosition.
        if (!m_updatingPosition && !sbPos->isSliderDown() && v >= 0 && v < Files.size() && v != CurrentIndex)
            navigateTo(v);
    });
    connect(sbPos, &QSlider::sliderReleased, this, [this] {
        // The drag's intermediate values were ignored above, so the final one is acted on here.
        // Dropping the handle where it started changes nothing.
        const int v = sbPos->value();
        if (v >= 0 && v < Files.size() && v != CurrentIndex)
            navigateTo(v);
    });

    // Page 1: list.
    auto* pgList = new QWidget;
    auto* ll = new QVBoxLayout(pgList);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(0);
    tbList = new QToolBar(pgList);
    tbList->setObjectName(QStringLiteral("tbList"));
    tbList->setIconSize(QSize(16, 16));
    const TListStyleButtons style = FillListToolbar(tbList, act, Commands->popCatMenu);
    ll->addWidget(tbList);
    lvListView = new QTreeView;
    lvListView->setRootIsDecorated(false);
    lvListView->setUniformRowHeights(true);
    lvListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvListView->setSortingEnabled(false);
    lvListView->setModel(Model);
    // The list and the grid share this selection model, so switching views keeps the selected
    // rows. It has to follow setModel, because Qt requires the selection model to belong to the
    // view's model.
    lvListView->setSelectionModel(Selection);
    lvListView->header()->setSectionsClickable(false);
    lvListView->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    lvListView->setColumnWidth(0, 300);
    lvListView->setIconSize(QSize(16, 16));
    ll->addWidget(lvListView, 1);
    nbBrowser->addWidget(pgList);
    // Report rows or large icons.
    connect(style.Report, &QToolButton::clicked, this, [this] {
        lvListView->setIconSize(QSize(16, 16));
        lvListView->setUniformRowHeights(true);
    });
    connect(style.Icons, &QToolButton::clicked, this, [this] {
        lvListView->setIconSize(QSize(48, 48));
        lvListView->setUniformRowHeights(true);
    });
    connect(lvListView, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) { OpenEntry(i.row()); });
    connect(lvListView->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TframeImageBrowser::requestVisibleRows);
    connect(lvListView->header(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu;
        const QStringList titles = TBrowserModel::ColumnTitles();
        // Starts at column 1, so the menu does not offer to hide the first column, the one
        // SelectByFilename reads its text from.
        for (int c = 1; c < titles.size(); ++c) {
            QAction* a = menu.addAction(titles[c]);
            a->setCheckable(true);
            a->setChecked(!lvListView->isColumnHidden(c));
            connect(a, &QAction::toggled, this, [this, c](bool on) {
                lvListView->setColumnHidden(c, !on);
                // The model is told the full set of shown columns, then the visible rows are
                // requested again, since a column that has just appeared may still need its
                // values.
                QList<bool> shown;
                for (int k = 0; k < TBrowserModel::ColumnCount; ++k)
                    shown << !lvListView->isColumnHidden(k);
                Model->SetShownColumns(shown);
                requestVisibleRows();
            });
        }
        menu.exec(lvListView->header()->mapToGlobal(pos));
    });
    lvListView->viewport()->installEventFilter(this);

    // Page 2: thumbnails.
    auto* pgThumbs = new QWidget;
    auto* tl = new QVBoxLayout(pgThumbs);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(0);
    auto* pageBar = new QHBoxLayout;
    pageBar->setContentsMargins(0, 0, 4, 0);
    tbThumbs = new QToolBar(pgThumbs);
    tbThumbs->setObjectName(QStringLiteral("tbThumbs"));
    tbThumbs->setIconSize(QSize(16, 16));
    FillThumbToolbar(tbThumbs, act, Commands->popCatMenu);
    pageBar->addWidget(tbThumbs, 1);
    btnThumb_NavBack = new QToolButton;
    btnThumb_NavBack->setIcon(QIcon::fromTheme(QStringLiteral("go-previous")));
    btnThumb_NavNext = new QToolButton;
    btnThumb_NavNext->setIcon(QIcon::fromTheme(QStringLiteral("go-next")));
    lblPage = new QLabel(QStringLiteral("Page 1 / 0"));
    lblPage->setCursor(Qt::PointingHandCursor);
    lblPage->installEventFilter(this);
    pageBar->addWidget(btnThumb_NavBack);
    pageBar->addWidget(lblPage);
    pageBar->addWidget(btnThumb_NavNext);
    tl->addLayout(pageBar);
    sbThumbs = new ThumbnailGrid;
    sbThumbs->SetServices(&m_services);
    sbThumbs->setModel(Model);
    sbThumbs->setSelectionModel(Selection);
    tl->addWidget(sbThumbs, 1);
    nbBrowser->addWidget(pgThumbs);
    // The pager sits on the viewport because that is the widget of a scroll area that receives the
    // wheel events. It is a child of the frame and is deleted with it.
    sbThumbs->viewport()->installEventFilter(new WheelPager(this));
    connect(btnThumb_NavBack, &QToolButton::clicked, this, &TframeImageBrowser::btnThumb_NavBackClick);
    connect(btnThumb_NavNext, &QToolButton::clicked, this, &TframeImageBrowser::btnThumb_NavNextClick);
    connect(sbThumbs, &ThumbnailGrid::pageChanged, this, [this] {
        // The grid may settle on another start than the one asked for, so PageStart and the label
        // follow what it reports.
        PageStart = sbThumbs->PageStart();
        lblPage->setText(sbThumbs->PageLabel());
    });
    connect(sbThumbs, &ThumbnailGrid::tileActivated, this, [this](const QString&, int row) { OpenEntry(row); });

    // Footer.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(4, 0, 4, 2);
    for (int i = 0; i < 3; ++i) {
        hdrFooter[i] = new QLabel;
        footer->addWidget(hdrFooter[i], i == 0 ? 1 : 0);
    }
    hdrFooter[2]->setText(QStringLiteral("Idle"));
    pbar = new QProgressBar;
    pbar->setMaximumWidth(160);
    pbar->setTextVisible(false);
    footer->addWidget(pbar);
    auto tool = [&](const char* icon, const char* tip) {
        auto* b = new QToolButton;
        b->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
        b->setToolTip(QString::fromLatin1(tip));
        b->setAutoRaise(true);
        footer->addWidget(b);
        return b;
    };
    btnCatAdd = tool("list-add", "Add file(s) to a Category");
    btnTagFile = tool("bookmark-new", "Toggle Tag");
    btnTagFile->setCheckable(true);
    btnView_Image = tool("view-preview", "Image View");
    btnView_List = tool("view-list-details", "List View");
    btnView_Thumbs = tool("view-list-icons", "Thumbnail View");
    for (QToolButton* b : {btnView_Image, btnView_List, btnView_Thumbs})
        b->setCheckable(true);
    btnView_Image->setChecked(true);
    rl->addLayout(footer);
    for (QLabel* h : hdrFooter) {
        h->setCursor(Qt::PointingHandCursor);
        h->installEventFilter(this);
    }
    hdrFooter[0]->setToolTip(QStringLiteral("Folder commands"));
    hdrFooter[1]->setToolTip(QStringLiteral("Selection"));
    hdrFooter[2]->setToolTip(QStringLiteral("Click to stop"));
    connect(btnStop, &QToolButton::clicked, this, &TframeImageBrowser::btnStopClick);
    connect(btnView_Image, &QToolButton::clicked, this, &TframeImageBrowser::btnView_ImageClick);
    connect(btnView_List, &QToolButton::clicked, this, &TframeImageBrowser::btnView_ListClick);
    connect(btnView_Thumbs, &QToolButton::clicked, this, &TframeImageBrowser::btnView_ThumbsClick);
    connect(btnCatAdd, &QToolButton::clicked, this, [this] { Commands->popAddToCategory->popup(QCursor::pos()); });
    // The tag button toggles the tag of the current entry; its state is the command's answer.
    connect(btnTagFile, &QToolButton::clicked, this, [this] {
        // Qt has already flipped the checkable button when clicked arrives, so this flips it back
        // before the command runs. An untagged entry goes from off to on and back to off, and
        // SetTagShown can then set the real state.
        btnTagFile->setChecked(!btnTagFile->isChecked());
        Commands->actTagTagFilesExecute();
    });

    // The context menu of the preview, the list and the thumbnail page.
    auto contextMenuOn = [this](QWidget* w, QWidget* mapFrom) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, mapFrom](const QPoint& p) { Commands->popContext->popup(mapFrom->mapToGlobal(p)); });
    };
    contextMenuOn(pnlImageContainer, pnlImageContainer);
    // Scroll areas report the menu position in viewport coordinates, so the list and the grid are
    // mapped from their viewports; the plain preview widget maps from itself.
    contextMenuOn(lvListView, lvListView->viewport());
    contextMenuOn(sbThumbs, sbThumbs->viewport());

    split->addWidget(FolderPanel);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 1000});
    sbThumbs->SetOptions(ThumbOptionsFrom(opts()));
}

bool TframeImageBrowser::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        // Footer panels: folder commands, selection, stop.
        if (o == hdrFooter[0]) {
            Commands->popBrowserContext->popup(QCursor::pos());
            return true;
        }
        if (o == hdrFooter[1]) {
            Commands->popSelection->popup(QCursor::pos());
            return true;
        }
        if (o == hdrFooter[2]) {
            if (Working && !m_stopRequested)
                btnStopClick();
            return true;
        }
    }
    if (o == lblPage) {
        if (e->type() == QEvent::MouseButtonRelease && !Busy && !Files.isEmpty()) {
            QMenu menu;
            for (const auto& [caption, start] : PageSkipItems(sbThumbs->PageSize(), Model->rowCount())) {
                // Copied into a plain variable because a lambda could not capture a structured
                // binding before C++20.
                const int s = start;
                connect(menu.addAction(caption), &QAction::triggered, this, [this, s] {
                    PageStart = s;
                    BuildThumbs();
                });
            }
            menu.exec(QCursor::pos());
            return true;
        }
        if (e->type() == QEvent::Enter)
            lblPage->setStyleSheet(QStringLiteral("color: red; font-weight: bold; text-decoration: underline;"));
        else if (e->type() == QEvent::Leave)
            lblPage->setStyleSheet(QString());
    } else if (o == lvListView->viewport()) {
        if (e->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(e);
            // Alt with a left click opens a quick look at the entry, and just for a row that is
            // selected. The kind is chosen by extension, with the two list kinds tested before
            // pictures.
            if (me->button() == Qt::LeftButton && (me->modifiers() & Qt::AltModifier)) {
                const QModelIndex i = lvListView->indexAt(me->position().toPoint());
                if (i.isValid() && Selection->isRowSelected(i.row(), {})) {
                    const QString path = Model->PathAt(i.row());
                    if (!PathIsFile(path))
                        ;  // folders and vanished files: nothing to show
                    else if (LowerFileExt(path) == QLatin1String(".ivlist"))
                        ShowQuickList(path);
                    else if (LowerFileExt(path) == QLatin1String(".pzcollection"))
                        RequestQuickCollection(path);
                    else if (IsImageFile(path))
                        ShowQuickView(path);
                }
            }
        } else if (e->type() == QEvent::Resize || e->type() == QEvent::Show) {
            // Runs after the pending events, when the view has its new layout. requestVisibleRows
            // asks the view which rows lie at its top and bottom edge and would otherwise get the
            // old answer.
            QTimer::singleShot(0, this, &TframeImageBrowser::requestVisibleRows);
        }
    }
    return TframePage::eventFilter(o, e);
}

// ---- Page interface -------------------------------------------------------------------

bool TframeImageBrowser::OpenDocument(const QString& path)
{
    LoadDirectory(path);
    // LoadDirectory sets m_folderError when the folder gave no entries and a reason could be
    // found. A folder that is simply empty leaves it blank and counts as opened.
    return m_folderError.isEmpty();
}

void TframeImageBrowser::RestoreView(int view, int position)
{
    // Must come after the folder is loaded, because LoadDirectory puts PageStart back to 0. It is
    // set before BuildThumbs so that the grid is built once, at the restored page.
    PageStart = qMax(0, position);
    // A view code outside the three pages (a line that kept none) leaves the default view.
    if (view >= BrowserPage::Image && view <= BrowserPage::Thumbs)
        showPage(view);
    if (CurrentPage() == BrowserPage::Thumbs)
        BuildThumbs();
}

QString TframeImageBrowser::GetCurrentItem() const
{
    return CurrentIndex >= 0 && CurrentIndex < Files.size() ? Files.at(CurrentIndex) : QString();
}

QStringList TframeImageBrowser::GetSelectedFiles() const
{
    // What counts as selected depends on the view: the selected rows in list order, the grid's
    // selected tiles, or on the image page the current entry alone. The result is empty when
    // nothing applies.
    switch (CurrentPage()) {
    case BrowserPage::List: {
        QStringList out;
        for (int r = 0; r < Model->rowCount(); ++r)
            if (Selection->isRowSelected(r, {}))
                out << Model->PathAt(r);
        return out;
    }
    case BrowserPage::Thumbs: return sbThumbs->SelectedTilePaths();
    default: {
        const QString item = GetCurrentItem();
        return item.isEmpty() ? QStringList() : QStringList{item};
    }
    }
}

// ---- Loading --------------------------------------------------------------------------

void TframeImageBrowser::LoadDirectory(const QString& path)
{
    QElapsedTimer ticks;
    ticks.start();
    // Edits on the properties page belong to the folder being left.
    WriteFileProperties();
    Busy = true;
    PageStart = 0;
    // Uses the folder being left, so it must come before Folder gets its new value. A refresh
    // loads the same folder again and goes through this step too.
    if (opts().PelarOptions.RemoveAfterBrowse && !Folder.isEmpty())
        RemoveDirectoryFromRepository(Folder);
    if (!KeepView)
        showPage(BrowserPageForView(opts().IB_DefaultView));
    tcPreview->setCurrentIndex(0);
    m_services.SetBusy(true);
    // Both loops work on the old rows and have to end before SetEntries replaces them.
    Model->Stop();
    sbThumbs->Stop();
    clearPreview();
    lblFilename->setText(QStringLiteral("No Images Found!"));

    // DirectoryFile is filled at the end of a load, so it is empty the first time and this is
    // skipped. Folder still names the old folder here.
    if (!DirectoryFile.isEmpty() && opts().IB_EnableDirectoryFiles)
        SaveDirectoryFile(Folder, LastUsedCategory);

    const QFileInfo fi(path);  // names only: the disk is asked by the name's exact bytes
    // A path to a file loads the folder that holds it: "/pics/a.jpg" and "/pics" both give
    // "/pics/". Which file was named is not kept; the current entry is chosen further down.
    const QString d = PathIsFolder(path) ? AddTrailingBackslash(fi.absoluteFilePath())
                                         : AddTrailingBackslash(fi.absolutePath());
    // btnRefreshClick passes Folder itself, so path may be a reference to this very member. Read
    // path before this assignment, as above, and use d after it.
    Folder = d;
    FolderHistory.prepend(d);
    if (opts().IB_KeepFolderMRU)
        m_services.AddToMRU(QStringLiteral("Folders"), d, 150);
    m_services.RebuildMenus();
    m_services.ShowStatus(QStringLiteral("Loading [") + Folder + QStringLiteral("]..."));
    ThumbsBuilt = false;
    SyncFolderControls(d);

    Model->SetEntries(ReadBrowserEntries(d));
    // Read back from the model so that both have the same entries in the same order.
    // m_folderListing is a second copy that filters leave alone; the monitor compares the disk
    // with it.
    Files = Model->Paths();
    m_folderListing = Files;
    m_folderError.clear();
    // With KeepView set the grid is not built yet, because PageStart is still 0. RestoreView sets
    // the start and then builds it.
    if (CurrentPage() == BrowserPage::Thumbs && !KeepView)
        BuildThumbs();

    CurrentIndex = -1;
    if (!Files.isEmpty()) {
        QString last;
        if (opts().IB_EnableDirectoryFiles)
            last = GetDirectoryLastImage(Folder);
        const int i = last.isEmpty() ? -1 : Files.indexOf(last);
        // The remembered picture is used if it is still listed and still a file on disk; otherwise
        // the first entry becomes current. With ten entries and a remembered one at row 6 that has
        // since been deleted, the result is 0.
        CurrentIndex = (i >= 0 && PathIsFile(last)) ? i : 0;
        // Select and preview the current entry; opening it stays the user's choice.
        ShowPreview(Files.at(CurrentIndex));
        // ShowPreview clears Busy when it finishes, but the load is not over, so the flag is set
        // again.
        Busy = true;
    } else {
        clearPreview();
        const QString why = FolderReadError(d);
        lblFilename->setText(why.isEmpty() ? QStringLiteral("No Images Found!") : unreadableFolderText(d, why));
        m_folderError = why;
        // Nothing is current: the labels must not go on describing the folder left behind.
        for (QLabel* l : {lblWidth, lblHeight, lblSize, lblMD5, lblMP})
            l->clear();
        lblIndex->setText(QStringLiteral("0"));
        lblTotal->setText(QStringLiteral("0"));
    }
    if (CurrentPage() == BrowserPage::List) {
        requestVisibleRows();
        Model->FillAll();
    }

    SetCaption(LastFolderName(d));
    SetPagePath(Folder);
    SetTabIcon(FileKindIcon(FileKind::Folder));
    // Set at the end, once the folder is in place. A non-empty value tells the next load and
    // CloseBrowser that there is a folder whose data may need saving.
    DirectoryFile = Folder + DirectoryFileName;
    if (!Files.isEmpty() && opts().IB_EnableDirectoryFiles) {
        const TDirectoryRefresh r = UpdateDirectoryFile(Folder, LastUsedCategory);
        if (r.Missing)
            Warn(kTitle, QStringLiteral("That Directory Doesn't Exist!"));
        LastUsedCategory = r.LastUsedCategory;
    }
    LoadFolderList();
    // Needs the new Folder and the complete Files, from which the tag nodes are collected.
    BuildFilterTree();
    Busy = false;
    m_services.SetBusy(false);
    // setRange can shift the slider's value by itself, so both calls are covered by the flag;
    // otherwise either could start a navigation.
    m_updatingPosition = true;
    sbPos->setRange(0, qMax(0, int(Files.size()) - 1));
    sbPos->setValue(qMax(0, CurrentIndex));
    m_updatingPosition = false;
    tmrUpdateTimer();
    updateTagButton(Folder);
    m_services.ShowStatus(!m_folderError.isEmpty() ? unreadableFolderText(Folder, m_folderError)
                                                   : QStringLiteral("Loaded [") + Folder + QStringLiteral("] in ")
                                                         + FormatMilliseconds(quint32(ticks.elapsed())));
    // Watching starts after the listing has been taken, so a notice can be checked against an
    // m_folderListing that belongs to the same folder.
    if (opts().IB_MonitorDir)
        Monitor->Watch(Folder);
    else
        Monitor->Stop();
    updateWorking();
    emit folderLoaded();
}

void TframeImageBrowser::LoadFromList(const QStringList& list)
{
    WriteFileProperties();
    Model->Stop();
    sbThumbs->Stop();
    Model->SetEntries(list);
    Files = Model->Paths();
    ThumbsBuilt = false;
    PageStart = 0;
    // Keeps the current row inside the new list. With row 7 current and three entries left it
    // becomes 2; with none current it becomes 0; an empty list gives -1. Folder and
    // m_folderListing are left as they are.
    CurrentIndex = Files.isEmpty() ? -1 : qMin(qMax(0, CurrentIndex), int(Files.size()) - 1);
    refreshEntryViews();
}

void TframeImageBrowser::refreshEntryViews()
{
    // Just the visible view is brought up to date. The grid is rebuilt on the next visit if it is
    // hidden, since callers clear ThumbsBuilt.
    if (CurrentPage() == BrowserPage::Thumbs)
        BuildThumbs();
    else if (CurrentPage() == BrowserPage::List) {
        requestVisibleRows();
        Model->FillAll();
    }
    m_updatingPosition = true;
    sbPos->setRange(0, qMax(0, int(Files.size()) - 1));
    m_updatingPosition = false;
}

// Saves what the tab still holds before its loops stop: property edits, the folder's data and the
// view now shown, which becomes the default for the next tab. Each step is skipped when there is
// no folder or its option is off, except for the view, which is stored regardless.
void TframeImageBrowser::CloseBrowser()
{
    if (!Folder.trimmed().isEmpty() && opts().PelarOptions.RemoveAfterBrowse)
        RemoveDirectoryFromRepository(Folder);
    WriteFileProperties();
    if (!DirectoryFile.trimmed().isEmpty() && opts().IB_EnableDirectoryFiles)
        SaveDirectoryFile(Folder, LastUsedCategory);
    storeDefaultView(CurrentPage());
    Monitor->Stop();
    Model->Stop();
    sbThumbs->Stop();
}

void TframeImageBrowser::SyncFolderControls(const QString& path)
{
    if (!path.trimmed().isEmpty() && PathIsFolder(path)) {
        FolderPanel->SyncFolderControls(path);
        // A path that is blank or no longer a folder is not remembered, so LastBrowseDir keeps its
        // former value.
        opts().Dirs.LastBrowseDir = AddTrailingBackslash(path);
    }
    LoadFolderList();
}

void TframeImageBrowser::LoadFolderList()
{
    // An explicit ConfigFile in the options wins over the main INI file. storeDefaultView makes
    // the same choice, so reading and writing stay in one file.
    const QString cfg = opts().ConfigFile.isEmpty() ? m_services.MainIniFile() : opts().ConfigFile;
    QStringList folders;
    TBigIniFile(cfg).ReadNumberedList(QStringLiteral("Folders"), folders);
    FolderPanel->LoadFolderList(folders);
}

void TframeImageBrowser::tvBrowserClick(const QString& folder)
{
    if (folder.trimmed().isEmpty())
        return;
    // A running row or tile loop belongs to the folder being left.
    Model->Stop();
    sbThumbs->Stop();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ThumbsBuilt = false;
    LoadDirectory(AddTrailingBackslash(folder));
    PageStart = 0;
    pnlImageContainer->update();
    QApplication::restoreOverrideCursor();
}

void TframeImageBrowser::actFolderGoParentExecute()
{
    // GoParent moves the tree's selection first, so TreePath then gives the parent. At the root it
    // returns false and nothing is loaded.
    if (FolderPanel->GoParent())
        tvBrowserClick(FolderPanel->TreePath());
}

void TframeImageBrowser::actFilterClearExecute()
{
    if (Folder.isEmpty())
        return;
    // Without a callback the answer is No. Loading the folder again brings back its full list, so
    // that is how a filter is removed.
    const TAnswer answer = Ask ? Ask(QStringLiteral("Clear the filter and reload the directory?")) : TAnswer::No;
    if (answer.IsYes())
        btnRefreshClick();
}

void TframeImageBrowser::actViewPreviewPanelExecute(bool shown) { pnlPreviewSide->setVisible(shown); }

QList<int> TframeImageBrowser::SelectedRows() const
{
    QList<int> rows;
    // The selection is given as paths, which are turned back into rows. A path the model no longer
    // holds yields a negative row and is left out. The grid's tile order need not be row order,
    // hence the sort.
    for (const QString& p : GetSelectedFiles())
        if (const int r = Model->RowOf(p); r >= 0)
            rows << r;
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Takes the rows of the whole folder in whatever view is shown, whereas actSelectAllExecute limits
// itself to the current entry or the current thumbnail page.
void TframeImageBrowser::SelectAllRows() { selectRowsWhere([](int) { return true; }); }

void TframeImageBrowser::ShowListView()
{
    showPage(BrowserPage::List);
    requestVisibleRows();
    Model->FillAll();
}

void TframeImageBrowser::DropEntries(const QStringList& gone, int newCurrent)
{
    if (gone.isEmpty())
        return;
    // Edits on the properties page of an entry that is gone have nowhere to go.
    if (gone.contains(m_shownPropsFile))
        m_shownPropsFile.clear();
    else
        WriteFileProperties();
    // Model, Files and m_folderListing must lose the same paths. If m_folderListing kept them, the
    // next notice from the monitor would find a difference and reload, or ask to.
    Model->RemoveEntries(gone);
    Files = Model->Paths();
    for (const QString& g : gone)
        m_folderListing.removeAll(g);
    ThumbsBuilt = false;
    refreshEntryViews();
    // newCurrent counts in the shortened list. If the last of five entries goes and 4 is passed,
    // four remain and 4 is out of range, so nothing is current and the preview is cleared.
    if (newCurrent >= 0 && newCurrent < Files.size()) {
        ShowPreview(Files.at(newCurrent));
    } else {
        CurrentIndex = -1;
        Selection->clearSelection();
        clearPreview();
        lblFilename->setText(QStringLiteral("No Images Found!"));
    }
    tmrUpdateTimer();
}

void TframeImageBrowser::SetProgress(int position, int maximum)
{
    pbar->setMaximum(qMax(1, maximum));
    pbar->setValue(qBound(0, position, qMax(1, maximum)));
}

void TframeImageBrowser::SetTagShown(bool tagged)
{
    // Records which path the button now describes, so that updateTagButton does not look it up
    // again on the next timer tick.
    m_tagCheckedPath = GetCurrentItem();
    btnTagFile->setChecked(tagged);
    btnTagFile->setIcon(QIcon::fromTheme(tagged ? QStringLiteral("bookmark") : QStringLiteral("bookmark-new")));
}

void TframeImageBrowser::SetLastUsedCategory(const QString& categoryFile)
{
    LastUsedCategory = categoryFile;
    LastCategory = categoryFile;
}

void TframeImageBrowser::BuildFilterTree()
{
    QTreeWidget* tvFilter = FolderPanel->tvFilter;
    for (int t = 0; t < tvFilter->topLevelItemCount(); ++t) {
        QTreeWidgetItem* node = tvFilter->topLevelItem(t);
        // takeChildren hands the items over to the caller, so they have to be deleted here.
        qDeleteAll(node->takeChildren());
        // The code of a top-level node selects what goes under it: 1000 colour tags, 2000 ratings,
        // 3000 tags. A child holds its colour index or its rating from 0 to 10. Tag children share
        // the code 4000 and are told apart by their text.
        const int code = node->data(0, Qt::UserRole).toInt();
        auto add = [node](const QString& text, int c) {
            auto* child = new QTreeWidgetItem(node, QStringList{text});
            child->setData(0, Qt::UserRole, c);
        };
        if (code == 1000) {
            const QStringList names = ColorTagNames();
            for (int c = 0; c < names.size(); ++c)
                add(names[c], c);
        } else if (code == 2000) {
            for (int r = 0; r <= 10; ++r)
                add(QStringLiteral("Rating - [%1]").arg(r), r);
        } else if (code == 3000) {
            for (const QString& tag : CollectFolderTags(Folder, Files))
                add(tag, 4000);
        }
    }
}

void TframeImageBrowser::filterTreeActivated(QTreeWidgetItem* item)
{
    // Top-level nodes have no parent and merely group the others, so activating one does nothing.
    if (!item || !item->parent() || Folder.isEmpty())
        return;
    const int parentCode = item->parent()->data(0, Qt::UserRole).toInt();
    const int code = item->data(0, Qt::UserRole).toInt();
    // The folder is listed afresh rather than taking Files, so a second filter replaces the first
    // instead of narrowing it further.
    const QStringList all = ListBrowserEntries(Folder);
    QStringList hits;
    if (parentCode == 1000)
        hits = FilterFolderFiles(Folder, all, FilterKind::ColorTag, code, {});
    else if (parentCode == 2000)
        hits = FilterFolderFiles(Folder, all, FilterKind::Rating, code, {});
    else
        hits = FilterFolderFiles(Folder, all, FilterKind::Tag, 0, item->text(0));
    LoadFromList(hits);
}

// ---- Preview --------------------------------------------------------------------------

void TframeImageBrowser::clearPreview()
{
    // With the path cleared, applyPreviewProperties finds no match and drops results that are
    // still on their way for the old picture.
    m_previewPath.clear();
    PreviewBitmap = QImage();
    PreviewWidth = PreviewHeight = 0;
    pnlImageContainer->update();
}

void TframeImageBrowser::ShowPreview(const QString& path)
{
    QElapsedTimer ticks;
    ticks.start();
    Busy = true;
    m_services.SetBusy(true);
    // Each way out of this method must call finish, or Busy would stay set and block navigation,
    // opening entries and the monitor's reload.
    auto finish = [this] {
        m_services.SetBusy(false);
        Busy = false;
        pnlImageContainer->update();
    };
    const QFileInfo fi(path);
    const bool isFile = PathIsFile(path);
    // A file that may not be read is not in use: the load below reports it with its reason.
    if (isFile && IsFileLocked(path) && !readDenied(path)) {
        Warn(kTitle, path + QStringLiteral("\nFile is in use, cannot open at this time!"));
        finish();
        return;
    }
    // The folder test comes first because a folder may have a name like "trip.jpg", which would
    // pass for a picture by its extension.
    const bool image = !isFolderEntry(path) && IsImageFile(path);
    QString failure;  // why the picture could not be shown
    if (!image) {
        // Folders and other files show an icon of 150 x 150. Its width is not 0, so it is not
        // taken for a failed load further down.
        PreviewBitmap = iconImage(isFolderEntry(path) ? AddTrailingBackslash(path) : path);
        PreviewWidth = PreviewBitmap.width();
        PreviewHeight = PreviewBitmap.height();
    } else {
        if (!isFile) {
            Warn(kTitle, path + QStringLiteral("\nThat File Doens't Exist!"));
            clearPreview();
            finish();
            return;
        }
        // The picture's size comes from its header here; the full properties and the hashes
        // are read on a worker once the picture shows.
        CurrentProperties = FImageProperty();
        CurrentProperties.FileName = path;
        CurrentProperties.FileSize = FileSizeOf(path);
        // Without a readable header the size is -1 x -1, which is what a default QSize holds. No
        // view is smaller than that, so the JPEG test below then leaves fitBox empty and the
        // picture is decoded in full.
        const QSize stored = GetImageDimensions(path).value_or(QSize());
        CurrentProperties.Width = stored.width();
        CurrentProperties.Height = stored.height();
        ImageLoadOptions o;
        const QSize view = pnlImageContainer->size();
        const QString ext = LowerFileExt(path);
        const bool jpeg = ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg") || ext == QLatin1String(".jpe");
        if (jpeg && (view.width() < CurrentProperties.Width || view.height() < CurrentProperties.Height))
            o.fitBox = view;  // decoded at reduced size: the view cannot show more
        ImageResult r = LoadImageFile(path, o);
        // After a full decode the bitmap's size is the true one and replaces the header's. After a
        // reduced decode it is not: a 4000 x 3000 JPEG decoded for an 800 x 600 view must still be
        // reported as 4000 x 3000.
        if (r.ok() && o.fitBox.isEmpty()) {
            CurrentProperties.Width = r.image.width();
            CurrentProperties.Height = r.image.height();
        }
        if (r.ok()) {
            PreviewBitmap = r.image;
            PreviewWidth = PreviewBitmap.width();
            PreviewHeight = PreviewBitmap.height();
        } else {
            PreviewBitmap = warningImage();
            // A width of 0 marks the failure, since PreviewBitmap holds a warning icon and is not
            // null. The status text, the file label and the start of the worker depend on it.
            PreviewWidth = PreviewHeight = 0;
            failure = r.message.isEmpty() ? QStringLiteral("The picture could not be decoded") : r.message;
        }
    }
    // Folder rows carry a trailing slash in Files, so it is added before the search. A path that
    // is not listed gives -1, and then no row is selected.
    const int row = Files.indexOf(image ? path : (isFolderEntry(path) ? AddTrailingBackslash(path) : path));
    CurrentIndex = row;
    // Must follow the lines above: it shows CurrentIndex and CurrentProperties in the labels. It
    // also writes the plain file name, which is why the failure text is set after it.
    readFileProperties(path);
    const QString failedText = DisplayFileName(fi.fileName()) + QStringLiteral(" - [Failed To Load!]")
        + (failure.isEmpty() ? QString() : QStringLiteral(" (") + failure + QLatin1Char(')'));
    if (image && PreviewWidth == 0)
        lblFilename->setText(failedText);
    if (row >= 0)
        selectOnlyRow(row);
    // LoadDirectory reads this back through GetDirectoryLastImage to return to the same picture on
    // the next visit.
    if (image)
        SetDirectoryLastImage(Folder, path);
    m_services.ShowStatus(image && PreviewWidth == 0
                                ? failedText
                                : fileNameOf(path) + QStringLiteral(" - Loaded in (")
                                      + FormatMilliseconds(quint32(ticks.elapsed())) + QLatin1Char(')'));
    m_updatingPosition = true;
    sbPos->setValue(qMax(0, CurrentIndex));
    m_updatingPosition = false;
    m_previewPath = path;
    // The number goes up before the worker starts, since the worker takes it along. If the same
    // file is shown twice, the first run carries the older number and its result is dropped.
    ++m_previewGeneration;
    if (image && PreviewWidth != 0)
        startPreviewProperties(path);
    finish();
}

void TframeImageBrowser::startPreviewProperties(const QString& path)
{
    QPointer<TframeImageBrowser> self(this);
    const int generation = m_previewGeneration;
    // The worker touches no member of the frame: it has its own copies and fills a local record.
    // The frame may be closed meanwhile, so self is tested in the queued call, which runs in the
    // application's thread, where the frame lives.
    IOPool().Start([self, generation, path] {
        FImageProperty props;
        GetImageProperties(path, props, PropAll & ~PropHashes);
        // The hashes were left out of the request above and are computed separately. If that fails
        // they stay empty and the other properties are still delivered.
        if (const auto d = ComputeFileDigests(path, true, true, true)) {
            props.MD5 = d->md5;
            props.SHA1 = d->sha1;
            props.CRC32 = d->crc32;
        }
        QMetaObject::invokeMethod(qApp, [self, generation, path, props] {
            if (self)
                self->applyPreviewProperties(generation, path, props);
        }, Qt::QueuedConnection);
    });
}

void TframeImageBrowser::applyPreviewProperties(int generation, const QString& path, const FImageProperty& props)
{
    // A preview of another file (or the same file shown again) has taken over: drop these.
    if (generation != m_previewGeneration || path != m_previewPath)
        return;
    CurrentProperties = props;
    lblWidth->setText(IntToStrThousands(props.Width));
    lblHeight->setText(IntToStrThousands(props.Height));
    lblSize->setText(FormatByteSize(quint64(props.FileSize)));
    lblMD5->setText(props.MD5);
    lblMP->setText(MegapixelText(int(props.Width), int(props.Height)));
    // The labels above are filled for each picture. The fields below belong to the properties
    // page, which may not be showing this file, for instance when directory files are switched
    // off.
    if (m_shownPropsFile != path)
        return;
    const TFileProperties stored = ReadFileProperties(Folder, QFileInfo(path).fileName());
    // An empty stored MD5 means there is nothing to compare with, so no message is given.
    if (!stored.MD5.isEmpty() && stored.MD5 != props.MD5)
        m_services.ShowStatus(QStringLiteral("File: [") + QFileInfo(path).fileName()
                            + QStringLiteral("] - MD5 has changed since last updated!  You may wish to update your properties."));
    txtWidth->setText(IntToStrThousands(props.Width));
    txtHeight->setText(IntToStrThousands(props.Height));
    txtMD5->setText(props.MD5);
    // What arrived from the file is not a change of the user's.
    m_shownProps.Width = props.Width;
    m_shownProps.Height = props.Height;
    m_shownProps.MD5 = props.MD5;
}

void TframeImageBrowser::readFileProperties(const QString& path)
{
    const bool image = !isFolderEntry(path) && IsImageFile(path);
    lblFilename->setText(DisplayFileName(fileNameOf(path)));
    if (image) {
        lblWidth->setText(IntToStrThousands(CurrentProperties.Width));
        lblHeight->setText(IntToStrThousands(CurrentProperties.Height));
        lblSize->setText(FormatByteSize(quint64(CurrentProperties.FileSize)));
        lblMD5->setText(CurrentProperties.MD5);
        lblMP->setText(MegapixelText(int(CurrentProperties.Width), int(CurrentProperties.Height)));
    }
    lblIndex->setText(IntToStrThousands(CurrentIndex + 1));
    lblTotal->setText(IntToStrThousands(Files.size()));
    // Cleared first, so that leaving early just below means no file is open for editing and
    // WriteFileProperties has nothing to write.
    m_shownPropsFile.clear();
    if (!opts().IB_EnableDirectoryFiles || path.isEmpty() || !image)
        return;
    const QString name = QFileInfo(path).fileName();
    const TFileProperties p = ReadFileProperties(Folder, name);
    // A file without a caption shows its name in brackets, such as "[a.jpg]". The text is in the
    // field before the snapshot is taken, so it does not count as an edit by itself.
    txtCaption->setText(p.Caption.isEmpty() ? QLatin1Char('[') + name + QLatin1Char(']') : p.Caption);
    sbRating->setValue(p.Rating);
    memDescription->setPlainText(p.Description);
    txtTags->setText(p.Tags);
    txtWidth->setText(IntToStrThousands(CurrentProperties.Width));
    txtHeight->setText(IntToStrThousands(CurrentProperties.Height));
    cboColorTag->setCurrentIndex(p.ColorTag);
    // The MD5 check waits for the hash (applyPreviewProperties) when it is still being read.
    if (!p.MD5.isEmpty() && !CurrentProperties.MD5.isEmpty() && p.MD5 != CurrentProperties.MD5)
        m_services.ShowStatus(QStringLiteral("File: [") + name
                            + QStringLiteral("] - MD5 has changed since last updated!  You may wish to update your properties."));
    txtMD5->setText(CurrentProperties.MD5);
    // The snapshot is read from the controls after they are filled, not taken from p, because a
    // control may alter a value. A stored rating of 12 shows as 10; with 10 in the snapshot as
    // well, no change is seen and nothing is written.
    m_shownProps = pageProperties();
    m_shownPropsFile = path;
}

TFileProperties TframeImageBrowser::pageProperties() const
{
    TFileProperties p;
    p.Caption = txtCaption->text();
    p.Rating = sbRating->value();
    p.Description = memDescription->toPlainText();
    p.Tags = txtTags->text();
    p.ColorTag = cboColorTag->currentIndex();
    // Without a picture the size is given as -1 rather than the numbers left in CurrentProperties.
    p.Width = PreviewBitmap.isNull() ? -1 : CurrentProperties.Width;
    p.Height = PreviewBitmap.isNull() ? -1 : CurrentProperties.Height;
    p.MD5 = txtMD5->text().trimmed();
    return p;
}

void TframeImageBrowser::WriteFileProperties()
{
    // Only what the user changed is written, so browsing alone never creates a file.
    if (m_shownPropsFile.isEmpty() || !opts().IB_EnableDirectoryFiles)
        return;
    const TFileProperties now = pageProperties();
    // The folder and the name come from the file whose properties are shown, not from Folder or
    // CurrentIndex, so the call is still right after those have moved on. The leading "::" picks
    // the free function; inside the class the plain name means this method.
    if (!now.SameUserData(m_shownProps))
        ::WriteFileProperties(QFileInfo(m_shownPropsFile).absolutePath(), QFileInfo(m_shownPropsFile).fileName(), now);
    // The written state becomes the new basis for comparison, so calling this several times in a
    // row writes an edit once.
    m_shownProps = now;
}

// ---- Views ----------------------------------------------------------------------------

int TframeImageBrowser::CurrentPage() const { return nbBrowser->currentIndex(); }

void TframeImageBrowser::showPage(int page)
{
    // Just switches the page and the buttons. Callers have to fill the view themselves, with
    // BuildThumbs for the grid or requestVisibleRows and FillAll for the list.
    nbBrowser->setCurrentIndex(page);
    btnView_Image->setChecked(page == BrowserPage::Image);
    btnView_List->setChecked(page == BrowserPage::List);
    btnView_Thumbs->setChecked(page == BrowserPage::Thumbs);
}

void TframeImageBrowser::storeDefaultView(int page)
{
    const int code = BrowserViewForPage(page);
    // The option is changed in memory and on disk, so the next folder loaded in this session
    // without KeepView opens in the same view.
    opts().IB_DefaultView = code;
    const QString cfg = opts().ConfigFile.isEmpty() ? m_services.MainIniFile() : opts().ConfigFile;
    TSettingsFile iniStore(cfg);
    TBigIniFile& ini = iniStore.Ini();
    ini.WriteInteger(QStringLiteral("ImageBrowser"), QStringLiteral("DefaultView"), code);
    iniStore.Save();
}

void TframeImageBrowser::btnView_ImageClick()
{
    showPage(BrowserPage::Image);
    storeDefaultView(BrowserPage::Image);
    // The current entry may have moved while another view was shown.
    if (CurrentIndex >= 0 && CurrentIndex < Files.size() && Files.at(CurrentIndex) != m_previewPath)
        ShowPreview(Files.at(CurrentIndex));
    pnlImageContainer->update();
    pnlImageContainer->setFocus();
}

void TframeImageBrowser::btnView_ListClick()
{
    showPage(BrowserPage::List);
    storeDefaultView(BrowserPage::List);
    lvListView->setFocus();
    if (CurrentIndex >= 0)
        lvListView->scrollTo(Model->index(CurrentIndex, 0));
    // Follows the scrolling, so the rows now in sight are asked for first; FillAll then takes care
    // of the rest of the folder.
    requestVisibleRows();
    Model->FillAll();
}

void TframeImageBrowser::btnView_ThumbsClick()
{
    showPage(BrowserPage::Thumbs);
    storeDefaultView(BrowserPage::Thumbs);
    // ThumbsBuilt is cleared whenever the entries change, so coming back to an unchanged page
    // keeps its finished tiles.
    if (!ThumbsBuilt)
        BuildThumbs();
    sbThumbs->setFocus();
}

void TframeImageBrowser::BuildThumbs()
{
    sbThumbs->SetOptions(ThumbOptionsFrom(opts()));
    sbThumbs->SetPageStart(PageStart);
    // The grid may correct the start it was given, so the value is read back before paging
    // continues from it.
    PageStart = sbThumbs->PageStart();
    lblPage->setText(sbThumbs->PageLabel());
    ThumbsBuilt = true;
    if (!Files.isEmpty())
        m_services.ShowStatus(QStringLiteral("Generating Thumbs for [") + Folder + QStringLiteral("] ..."));
    m_thumbClock.start();
    updateWorking();
    // If nothing had to be built, the grid is idle already and no signal will announce the end, so
    // the end is handled here.
    if (!sbThumbs->IsBuilding())
        thumbsDone();
}

void TframeImageBrowser::thumbsDone()
{
    if (ThumbsBuilt && !Files.isEmpty() && m_thumbClock.isValid())
        m_services.ShowStatus(QStringLiteral("Generated Thumbs for [") + Folder + QStringLiteral("] in ") +
                            FormatMilliseconds(quint32(m_thumbClock.elapsed())));
    // An invalid clock marks the build as reported, so a second call for the same build shows no
    // message.
    m_thumbClock.invalidate();
}

void TframeImageBrowser::btnThumb_NavNextClick()
{
    if (Busy || sbThumbs->PageSize() <= 0 || Files.isEmpty())
        return;
    // Pages by the model's row count and the grid's current page size, so a grid that has been
    // resized pages by its new size.
    PageStart = NextPageStart(PageStart, sbThumbs->PageSize(), Model->rowCount());
    BuildThumbs();
}

void TframeImageBrowser::btnThumb_NavBackClick()
{
    if (Busy || sbThumbs->PageSize() <= 0 || Files.isEmpty())
        return;
    PageStart = BackPageStart(PageStart, sbThumbs->PageSize(), Model->rowCount());
    BuildThumbs();
}

void TframeImageBrowser::requestVisibleRows()
{
    if (CurrentPage() != BrowserPage::List || Model->rowCount() == 0)
        return;
    const QModelIndex top = lvListView->indexAt(QPoint(1, 1));
    const QModelIndex bottom = lvListView->indexAt(QPoint(1, lvListView->viewport()->height() - 2));
    const int first = top.isValid() ? top.row() : 0;
    // No row lies at the bottom edge when the list is shorter than the view. Then up to 60 rows
    // past the first are taken: 25 rows from row 0 give a last row of 24, and 500 rows give 60.
    const int last = bottom.isValid() ? bottom.row() : qMin(Model->rowCount() - 1, first + 60);
    Model->RequestRows(first, last);
}

// ---- Navigation -----------------------------------------------------------------------

void TframeImageBrowser::selectOnlyRow(int row)
{
    if (row < 0 || row >= Model->rowCount())
        return;
    const QModelIndex i = Model->index(row, 0);
    Selection->select(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Moves the keyboard position to the row too. NoUpdate leaves the selection made just above
    // untouched.
    Selection->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    if (CurrentPage() == BrowserPage::List)
        lvListView->scrollTo(i);
}

void TframeImageBrowser::navigateTo(int index)
{
    // Busy also turns away keys, wheel steps and slider moves that arrive while a picture is
    // loading. The index is checked here, so callers may pass a computed value that is out of
    // range.
    if (Busy || Files.isEmpty() || index < 0 || index >= Files.size())
        return;
    WriteFileProperties();
    CurrentIndex = index;
    lblFilename->setText(QStringLiteral("Loading... [") + DisplayFileName(fileNameOf(Files.at(index))) + QLatin1Char(']'));
    ShowPreview(Files.at(index));
    // ShowPreview returns early for a file in use, before it selects anything, so the row is
    // selected here as well and the highlight follows CurrentIndex.
    selectOnlyRow(index);
}

void TframeImageBrowser::actNavTopExecute() { navigateTo(0); }
void TframeImageBrowser::actNavLastExecute() { navigateTo(int(Files.size()) - 1); }

void TframeImageBrowser::actNavBackExecute()
{
    if (Files.isEmpty())
        return;
    // Wraps from the first entry to the last. With nothing current, CurrentIndex is -1 and the
    // last entry is taken too.
    navigateTo(CurrentIndex - 1 < 0 ? int(Files.size()) - 1 : CurrentIndex - 1);
}

void TframeImageBrowser::actNavNextExecute()
{
    if (Files.isEmpty())
        return;
    // Wraps from the last entry to the first. With nothing current, -1 + 1 gives the first entry.
    navigateTo(CurrentIndex + 1 >= Files.size() ? 0 : CurrentIndex + 1);
}

void TframeImageBrowser::actNavBackFiveExecute()
{
    if (Files.isEmpty())
        return;
    const int i = CurrentIndex - 5;
    // A step past the start goes to the last entry and does not carry the remainder over: with ten
    // entries, going back from row 3 gives -2 and so row 9.
    navigateTo(i < 0 ? int(Files.size()) - 1 : i);
}

void TframeImageBrowser::actNavNext5Execute()
{
    if (Files.isEmpty())
        return;
    const int i = CurrentIndex + 5;
    // A step past the end goes to the first entry: with ten entries, row 7 gives 12 and so row 0,
    // while row 4 gives exactly 9.
    navigateTo(i > Files.size() - 1 ? 0 : i);
}

void TframeImageBrowser::OpenEntry(int row)
{
    if (Busy || row < 0 || row >= Files.size())
        return;
    // A copy, not a reference into Files, because LoadDirectory replaces Files while the path is
    // still in use.
    const QString path = Files.at(row);
    WriteFileProperties();
    if (!IsImageFile(path) || path.endsWith(QLatin1Char('/'))) {
        if (isFolderEntry(path))
            LoadDirectory(AddTrailingBackslash(path));
        else
            m_services.OpenPath(path);
        return;
    }
    // A picture deleted since it was listed is ignored without a message, and the current entry
    // stays where it was.
    if (!PathIsFile(path))
        return;
    CurrentIndex = row;
    ShowPreview(path);
    // Switches to the image page after the preview has loaded. It also makes that page the default
    // view, as a click on the button would.
    btnView_ImageClick();
}

void TframeImageBrowser::pnlImageDblClick()
{
    const QString item = GetCurrentItem();
    if (item.isEmpty())
        return;
    if (PathIsFile(item)) {
        m_services.OpenPath(item);
    } else if (isFolderEntry(item)) {
        LoadDirectory(AddTrailingBackslash(item));
    }
}

void TframeImageBrowser::btnRefreshClick()
{
    if (Folder.isEmpty())
        return;
    PageStart = 0;
    LoadDirectory(Folder);
}

void TframeImageBrowser::btnStopClick()
{
    // A file command is asked to stop and ends by itself later, so Working may stay true after
    // this. The model and the grid are stopped directly.
    if (m_opWorking) {
        m_stopRequested = true;
        Commands->StopJob();  // the file command ends after the file in hand
    }
    Model->Stop();
    sbThumbs->Stop();
    updateWorking();
}

void TframeImageBrowser::actViewFullscreenExecute()
{
    if (QWidget* w = window()) {
        if (w->isFullScreen())
            w->showMaximized();
        else
            w->showFullScreen();
    }
    if (CurrentPage() == BrowserPage::Thumbs) {
        ThumbsBuilt = false;
        // The window changes its size through the event loop after this method has returned, so
        // the grid is rebuilt a little later, when its new size is known. ThumbsBuilt is cleared
        // so that the old tiles do not count as current.
        QTimer::singleShot(200, this, &TframeImageBrowser::BuildThumbs);
    }
}

// ---- Selection ------------------------------------------------------------------------

void TframeImageBrowser::selectRowsWhere(const std::function<bool(int)>& pick)
{
    // Runs of picked rows become one range each, which keeps large folders quick.
    QItemSelection sel;
    const int n = Model->rowCount();
    for (int r = 0; r < n;) {
        // With rows 2, 3, 4 and 8 picked out of ten, the loop adds the ranges 2-4 and 8-8. After a
        // run it goes on at end + 1, so each row is tested in order and none lands in two ranges.
        if (!pick(r)) {
            ++r;
            continue;
        }
        int end = r;
        while (end + 1 < n && pick(end + 1))
            ++end;
        sel.select(Model->index(r, 0), Model->index(end, 0));
        r = end + 1;
    }
    // Replaces the former selection. If no row was picked, sel is empty and the selection ends up
    // cleared.
    Selection->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TframeImageBrowser::actSelectAllExecute()
{
    switch (CurrentPage()) {
    case BrowserPage::Image: selectRowsWhere([this](int r) { return r == CurrentIndex; }); break;
    case BrowserPage::List: selectRowsWhere([](int) { return true; }); break;
    default: {
        // In the thumbnail view "all" means the rows of the page shown, not the whole folder.
        const QList<int> rows = sbThumbs->PageRows();
        selectRowsWhere([&rows](int r) { return rows.contains(r); });
    }
    }
}

void TframeImageBrowser::actSelectNoneExecute() { Selection->clearSelection(); }

void TframeImageBrowser::actSelectInvertExecute()
{
    QItemSelection all;
    if (Model->rowCount() > 0)
        all.select(Model->index(0, 0), Model->index(Model->rowCount() - 1, 0));
    // Toggling one range over the whole folder turns selected rows off and the others on. In an
    // empty folder the range stays empty and nothing happens.
    Selection->select(all, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

void TframeImageBrowser::actSelectImagesExecute()
{
    selectRowsWhere([this](int r) { return !Model->IsFolderRow(r) && IsImageFile(Model->PathAt(r)); });
}

void TframeImageBrowser::actSelectNotImagesExecute()
{
    // The exact opposite of actSelectImagesExecute, so folders are included here.
    selectRowsWhere([this](int r) { return Model->IsFolderRow(r) || !IsImageFile(Model->PathAt(r)); });
}

void TframeImageBrowser::actSelectDocumentsExecute()
{
    selectRowsWhere([this](int r) {
        // Folders are ruled out first, since a folder name may end in a document's extension.
        return !Model->IsFolderRow(r) && ExtensionInList(LowerFileExt(Model->PathAt(r)), BrowserDocumentList);
    });
}

void TframeImageBrowser::actSelectFilenameExecute()
{
    if (const auto choice = AskSelectBy())
        SelectByFilename(choice->SearchTerm, choice->CaseSensitive);
}

void TframeImageBrowser::SelectByFilename(const QString& term, bool caseSensitive)
{
    selectRowsWhere([&](int r) {
        // Compares with the text shown in the first column, not with the path, so folder names
        // higher up do not match. An empty term is contained in each text and selects the whole
        // list.
        const QString caption = Model->index(r, 0).data().toString();
        return caption.contains(term, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    });
    const QModelIndexList rows = Selection->selectedRows();
    if (!rows.isEmpty() && CurrentPage() == BrowserPage::Image) {
        CurrentIndex = rows.first().row();
        ShowPreview(Files.at(CurrentIndex));
        // ShowPreview reduces the selection to its own row, so the matches are selected a second
        // time.
        selectRowsWhere([&](int r) {
            return Model->index(r, 0).data().toString().contains(term, caseSensitive ? Qt::CaseSensitive
                                                                                      : Qt::CaseInsensitive);
        });
    }
}

// ---- Status and monitor ---------------------------------------------------------------

void TframeImageBrowser::updateWorking()
{
    // Three sources can be busy at once, so the indicator goes to idle when the last of them ends.
    // Callers report a change here rather than calling showWorking themselves.
    showWorking(m_opWorking || Model->IsWorking() || sbThumbs->IsBuilding());
}

void TframeImageBrowser::SetWorking(bool working)
{
    m_opWorking = working;
    // A new command starts without the stop request left by an earlier one.
    if (working)
        m_stopRequested = false;
    updateWorking();
}

void TframeImageBrowser::showWorking(bool working)
{
    const bool was = Working;
    Working = working;
    btnStop->setEnabled(working);
    hdrFooter[2]->setText(working ? QStringLiteral("Working...") : QStringLiteral("Idle"));
    // Acts on the change from working to idle, not on repeated idle reports. A folder change
    // noticed during the work is looked at now, from the event loop, so the reload does not start
    // inside the code that is just finishing.
    if (was && !working) {
        pbar->setValue(0);
        if (m_monitorPending)
            QTimer::singleShot(0, this, &TframeImageBrowser::tmrMonitorTimer);
    }
}

void TframeImageBrowser::tmrUpdateTimer()
{
    // A tab in the background skips the update; it catches up on its first tick after becoming
    // active.
    if (TframePage* active = m_services.ActivePage(); active && active != this)
        return;
    const int page = CurrentPage();
    btnView_Image->setChecked(page == BrowserPage::Image);
    btnView_List->setChecked(page == BrowserPage::List);
    btnView_Thumbs->setChecked(page == BrowserPage::Thumbs);
    hdrFooter[0]->setText(DisplayFileName(Folder));
    const int rows = Model->rowCount();
    const QModelIndexList selectedRows = Selection->selectedRows();
    const int selected = int(selectedRows.size());
    if (!selectedRows.isEmpty())
        updateTagButton(Model->PathAt(selectedRows.first().row()));
    // The three numbers are the selected rows, the current position counted from 1 and the total.
    // Three rows selected with row 11 current out of 40 gives " [3/12/40]"; with nothing current
    // the middle number is 0.
    hdrFooter[1]->setText(rows ? QStringLiteral(" [") + IntToStrThousands(selected) + QLatin1Char('/')
                                     + IntToStrThousands(CurrentIndex + 1) + QLatin1Char('/')
                                     + IntToStrThousands(rows) + QLatin1Char(']')
                               : QStringLiteral(" [0/0/0]"));
    if (Files.isEmpty())
        lblFilename->setText(m_folderError.isEmpty() ? QStringLiteral("No Images Found!")
                                                     : unreadableFolderText(Folder, m_folderError));
    const bool dirFiles = opts().IB_EnableDirectoryFiles;
    tcPreview->setVisible(dirFiles);
    tcPreview->setEnabled(dirFiles);
    // With directory files switched off the tab bar is hidden, so the user could not leave the
    // properties page; the first page is forced.
    if (!dirFiles)
        nbPreview->setCurrentIndex(0);
}

void TframeImageBrowser::tmrMonitorTimer()
{
    if (Folder.isEmpty())
        return;
    if (Busy || Working || m_services.Busy()) {
        // Never reload under running work; look again once it is done.
        m_monitorPending = true;
        QTimer::singleShot(1000, this, [this] {
            // If work is still running after the second, nothing is done here, because showWorking
            // starts the check when it ends. If just Busy is left, the call comes back to this
            // branch and waits another second.
            if (m_monitorPending && !Working)
                tmrMonitorTimer();
        });
        return;
    }
    m_monitorPending = false;
    // A filter narrows Files, not the folder: compare with what the folder held when loaded.
    if (ListBrowserEntries(Folder) == m_folderListing || !opts().IB_ReloadOnChange)
        return;
    if (opts().IB_AskToReload) {
        if (Ask(QStringLiteral("Directory Contents Have Changed, Okay to Reload?")).IsYes())
            btnRefreshClick();
    } else {
        btnRefreshClick();
    }
}

void TframeImageBrowser::updateTagButton(const QString& path)
{
    // The timer calls this about three times a second, so the tag list is searched just when the
    // path differs from the last one. A tag changed for the same path is therefore not noticed
    // here and has to be reported through SetTagShown.
    if (path == m_tagCheckedPath)
        return;
    m_tagCheckedPath = path;
    const QString list = opts().TaggedFiles;
    const bool tagged = !path.isEmpty() && !list.isEmpty() && ListFileContains(list, path);
    btnTagFile->setChecked(tagged);
    btnTagFile->setIcon(QIcon::fromTheme(tagged ? QStringLiteral("bookmark") : QStringLiteral("bookmark-new")));
}

void RegisterBrowsePages()
{
    // The page keeps a reference to the services, so they must outlive it. It is created without a
    // parent, which leaves its ownership to the caller of the factory.
    RegisterPageKind(PageKind::ImageBrowser, [](IVistrelServices& s) { return new TframeImageBrowser(s); });
}
