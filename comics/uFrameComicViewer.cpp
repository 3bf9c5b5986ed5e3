/*
 * Shows a comic page by page, fitted or zoomed, with thumbnails, an info line and a slider, and
 * can run through a reading list of comics. Opening and page turning are requests to Doc; its
 * signals come back to docOpened and docPageLoaded, which update the display. Page changes go
 * through GoToPage, which also handles both ends of the comic. FitImage turns the page size, the
 * wanted size and the fit flags into the geometry that the page panel paints. Those flags exist as
 * members, as checkable actions and as options, and must be kept in step.
 */
#include "uFrameComicViewer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtConcurrent>

#include "browse/uFrameThumbNail.h"
#include "browse/uImageViewerDoc.h"
#include "foundation/uDataStores.h"
#include "foundation/uDLGInputTXT.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uImageProperties.h"
#include "foundation/uListFiles.h"
#include "foundation/uTextUtils.h"
#include "shell/uOptions.h"
#include "shell/uPageKinds.h"
#include "shell/uServices.h"
#include "uDLGComicProperties.h"
#include "uReadingList.h"

namespace {
const QString kPad = QStringLiteral("          ");  // the tab caption's ten trailing spaces
const QString kComicFilter = QStringLiteral("Known Comic Book Files|*.cbz;*.cbr;*.cb7;*.cpub;*.zip");

QString nameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The page fitted into a box keeping its proportions (single-precision percentage, truncated).
QSize fitInto(QSize source, QSize box)
{
    return ProportionalSize(source, box);
}
} // namespace

// The page, painted at the shown size on its panel inside the page area.
class TComicPagePanel : public QWidget {
public:
    // The owner is borrowed: the panel is a descendant of that viewer in the widget tree and is
    // deleted with it.
    explicit TComicPagePanel(TframeComicViewer* owner, QWidget* parent) : QWidget(parent), m_owner(owner)
    {
        setObjectName(QStringLiteral("pnlImage"));
        // Without this the grey palette colour set below would not be painted behind the page.
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        setPalette(pal);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QImage& full = m_owner->Doc.Bitmap();
        // Until the full bitmap is there, the preview takes its place. It is stretched to the same
        // target rectangle, so the page does not jump when the full one arrives.
        const QImage& bmp = full.isNull() ? m_owner->Doc.Preview() : full;
        if (bmp.isNull())
            return;
        const QString ext = LowerFileExt(m_owner->Doc.Pages().value(m_owner->PageIndex()));
        // These formats can be transparent, so a chequerboard of 10-pixel squares is drawn under
        // them: the square at 0,0 is dark, the one at 10,0 light.
        if (ext == QLatin1String(".png") || ext == QLatin1String(".svg")) {
            for (int y = 0; y < height(); y += 10)
                for (int x = 0; x < width(); x += 10)
                    p.fillRect(x, y, 10, 10, ((x / 10 + y / 10) % 2) ? QColor(0xC0, 0xC0, 0xC0) : QColor(0x69, 0x69, 0x69));
        }
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // An ImageWidth equal to the page's own width means no zoom, and the fitted display size
        // is used. A page 1000 wide zoomed to 50 % has ImageWidth 500, so it is drawn at the
        // zoomed size.
        const QSize target = m_owner->Doc.PageSize().width() == m_owner->ImageWidth
                                 ? QSize(m_owner->DisplayWidth, m_owner->DisplayHeight)
                                 : QSize(m_owner->ImageWidth, m_owner->ImageHeight);
        p.drawImage(QRect(QPoint(0, 0), target), bmp);
    }
    void mouseDoubleClickEvent(QMouseEvent*) override { m_owner->GoToPage(m_owner->PageIndex() + 1); }

private:
    TframeComicViewer* m_owner;
};

// ---- Construction -------------------------------------------------------------------------

TframeComicViewer::TframeComicViewer(IVistrelServices& services, int kind, QWidget* parent)
    : TframePage(kind, parent), m_services(services)
{
    setObjectName(QStringLiteral("frameComicViewer"));
    // Must come before buildUi, which looks the actions up by name to fill its menus, toolbar and
    // footer.
    buildActions();
    DropShortcutsTheMainWindowBinds(m_services, m_actions.values());
    buildUi();
    // What the creator sets before the first opening.
    takeFitFlagsFromOptions();
    // Fitting to the width and fitting to the window exclude each other. If the options ask for
    // both, the width wins here.
    if (FitWidth) {
        FitToWindow = false;
        CenterInWindow = true;
    }
    syncFitActions();
    Action(QStringLiteral("actSettingsThumbs"))->setChecked(opts().Comic_ThumbView);
    pnlThumbsCont->setVisible(opts().Comic_ThumbView);
    Action(QStringLiteral("actSettingsDrawGrid"))->setChecked(opts().IV_DrawGrid);
    pnlInfo->setVisible(opts().PelarOptions.InfoPanel);

    tmrUpdate = new QTimer(this);
    tmrUpdate->setInterval(500);
    connect(tmrUpdate, &QTimer::timeout, this, &TframeComicViewer::UpdateCommandStates);
    tmrSlideShow = new QTimer(this);
    // A missing or negative interval falls back to five seconds; a zero interval would turn pages
    // as fast as events allow.
    tmrSlideShow->setInterval(opts().Comic_SSInt > 0 ? opts().Comic_SSInt : 5000);
    connect(tmrSlideShow, &QTimer::timeout, this, [this] { GoToPage(PageIndex() + 1); });
    // Starting a running single-shot timer restarts it, so a burst of extracted pages leads to one
    // refresh, 150 ms after the last of them.
    m_thumbRefresh = new QTimer(this);
    m_thumbRefresh->setSingleShot(true);
    m_thumbRefresh->setInterval(150);
    connect(m_thumbRefresh, &QTimer::timeout, this, [this] { m_thumbs->SetPageStart(m_thumbs->PageStart()); });

    connect(&Doc, &TComicDocument::opened, this, &TframeComicViewer::docOpened);
    connect(&Doc, &TComicDocument::failed, this, &TframeComicViewer::docFailed);
    connect(&Doc, &TComicDocument::pageLoaded, this, [this] { docPageLoaded(true, {}); });
    // The page size is known before the full bitmap is decoded, so the layout is made now and the
    // preview is painted into it. pageShown is therefore sent for the preview and again for the
    // loaded page.
    connect(&Doc, &TComicDocument::pagePreview, this, [this] {
        ImageWidth = Doc.PageSize().width();
        ImageHeight = Doc.PageSize().height();
        FitImage();
        emit pageShown();
    });
    connect(&Doc, &TComicDocument::pageFailed, this, [this](const QString& why) { docPageLoaded(false, why); });
    connect(&Doc, &TComicDocument::pageExtracted, this, [this](int i) {
        // Model rows and pages share their numbering. The tile receives its file path here because
        // the file may not have existed when the row was made.
        if (QStandardItem* it = m_thumbModel->item(i))
            it->setData(Doc.PageFile(i), ThumbnailGrid::PathRole);
        // A page outside the visible thumbnails needs no redraw. The page size counts as at least
        // 1, so a grid that holds no tiles yet still refreshes its first one.
        if (i >= m_thumbs->PageStart() && i < m_thumbs->PageStart() + std::max(1, m_thumbs->PageSize()))
            m_thumbRefresh->start();
        // The checksum and file size need the extracted file, so the info line is filled again
        // once the current page has one.
        if (i == PageIndex())
            fillInfo();
    });
    connect(&Doc, &TComicDocument::extractionFinished, this, [this](bool ok, const QString& why) {
        if (!ok)
            offerClose(why, QStringLiteral("Vistrel - Comic Viewer"));
    });
    UpdateCommandStates();
}

TframeComicViewer::~TframeComicViewer() = default;

// A live reference: what is assigned through it changes the program's options, and other pages
// read the same object.
recOptions& TframeComicViewer::opts() const
{
    return m_services.ProgramOptions();
}

QAction* TframeComicViewer::addAction(const QString& name, const QString& caption, const QString& icon,
                                      std::function<void()> fn, const QString& shortcut)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (!icon.isEmpty())
        a->setIcon(QIcon::fromTheme(icon));
    if (!shortcut.isEmpty()) {
        a->setShortcut(QKeySequence::fromString(shortcut));
        // Limits the shortcut to focus inside this page, so that two open viewers do not compete
        // for the same key.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        QWidget::addAction(a);
    }
    connect(a, &QAction::triggered, this, [fn] { fn(); });
    m_actions.insert(name, a);
    return a;
}

// Creates the commands under the names by which the menus, UpdateCommandStates and the fit code
// find them later. Some handlers use widgets that buildUi makes afterwards, which is fine because
// they run when triggered.
void TframeComicViewer::buildActions()
{
    addAction("actIVNavTop", "&Top", "go-top", [this] { actIVNavTopExecute(); }, "Up");
    addAction("actIVNavBack", "&Back", "go-previous", [this] { actIVNavBackExecute(); }, "Left");
    addAction("actIVNavNext", "&Next", "go-next", [this] { actIVNavNextExecute(); }, "Right");
    addAction("actIVNavBottom", "&Bottom", "go-bottom", [this] { actIVNavBottomExecute(); }, "Down");
    addAction("actIVZoomIn", "Zoom &In", "zoom-in", [this] { actIVZoomInExecute(); });
    addAction("actIVZoomOut", "Zoom &Out", "zoom-out", [this] { actIVZoomOutExecute(); });
    addAction("actIVZoomNormal", "Zoom &1:1", "zoom-original", [this] {
        popZoomOptions->popup(QCursor::pos());
    });
    auto* fit = addAction("actSettingsFitToWindow", "&Fit to Window", "zoom-fit-best", [this] {
        // A checkable action has already switched when triggered is sent, so isChecked() gives the
        // new state.
        FitToWindow = Action("actSettingsFitToWindow")->isChecked();
        opts().Comic_FitToWindow = FitToWindow;
        if (FitToWindow) {
            // Switching this on turns width fitting off in all three places: member, action and
            // option. An option left on would bring it back at the next page load.
            FitWidth = false;
            Action("actSettingsFitWidth")->setChecked(false);
            opts().Comic_FitWidth = false;
        }
        FitImage();
    });
    fit->setCheckable(true);
    auto* centre = addAction("actSettingsCenterInWindow", "&Center in Window", "align-horizontal-center", [this] {
        CenterInWindow = Action("actSettingsCenterInWindow")->isChecked();
        opts().Comic_CenterInWindow = CenterInWindow;
        FitImage();
    });
    centre->setCheckable(true);
    auto* width = addAction("actSettingsFitWidth", "Fit to Width", "zoom-fit-width", [this] {
        const bool on = Action("actSettingsFitWidth")->isChecked();
        opts().Comic_FitWidth = on;
        if (on) {
            Action("actSettingsFitToWindow")->setChecked(false);
            FitToWindow = false;
            CenterInWindow = true;
            Action("actSettingsCenterInWindow")->setChecked(true);
        }
        // FitImage picks its box by this flag, so it has to be set before the call.
        FitWidth = on;
        FitImage();
    });
    width->setCheckable(true);
    auto* flip = addAction("actSettingsFlip", "Flip Image On &Load", "object-flip-horizontal", [this] {
        m_flipOnLoad = Action("actSettingsFlip")->isChecked();
        // Mirroring changes the loaded bitmap itself, so switching it off means loading the page
        // again. Switching it on mirrors the current page at once, and docPageLoaded does so for
        // later ones.
        if (!m_flipOnLoad) {
            GoToPage(PageIndex());
        } else {
            Doc.MirrorPage(true, false);
            FitImage();
        }
    });
    flip->setCheckable(true);
    auto* thumbs = addAction("actSettingsThumbs", "Toggle &Thumbs View", "view-preview", [this] {
        const bool on = Action("actSettingsThumbs")->isChecked();
        pnlThumbsCont->setVisible(on);
        opts().Comic_ThumbView = on;
        pnlImage->update();
    });
    thumbs->setCheckable(true);
    auto* grid = addAction("actSettingsDrawGrid", "Draw Background &Grid", "", [this] {
        // The option decides and the tick is set from it, so the two agree even if they differed
        // before the click.
        opts().IV_DrawGrid = !opts().IV_DrawGrid;
        Action("actSettingsDrawGrid")->setChecked(opts().IV_DrawGrid);
        sbImage->viewport()->update();
    });
    grid->setCheckable(true);
    addAction("actIVSettings", "&Settings", "configure", [this] { m_services.OpenSettingsPage(0); });
    // Wraps a bitmap operation: it is skipped without a loaded page, and the size is read again
    // afterwards. A page of 800 by 1200 turned by 90 degrees becomes 1200 by 800, and FitImage
    // needs those numbers. A zoomed size is replaced by the bitmap's own.
    const auto transform = [this](std::function<void()> f) {
        return [this, f] {
            if (Doc.Bitmap().isNull())
                return;
            f();
            ImageWidth = Doc.Bitmap().width();
            ImageHeight = Doc.Bitmap().height();
            FitImage();
        };
    };
    addAction("actIVFlipHoriz", "Flip &Horizontal", "object-flip-horizontal", transform([this] { Doc.MirrorPage(true, false); }));
    addAction("actIVFlipVert", "Flip &Vertical", "object-flip-vertical", transform([this] { Doc.MirrorPage(false, true); }));
    addAction("actIVRotateLeft90", "Rotate &Left 90 Degrees", "object-rotate-left", transform([this] { Doc.RotatePage(-90); }));
    addAction("actIVRotateRight", "Rotate &Right 90 Degrees", "object-rotate-right", transform([this] { Doc.RotatePage(90); }));
    addAction("actIVSlideShowPlay", "Slideshow &Play", "media-playback-start", [this] { tmrSlideShow->start(); });
    addAction("actIVSlideShowPause", "Slideshow P&ause", "media-playback-pause", [this] { tmrSlideShow->stop(); });
    addAction("actIVSlideShowSetup", "Slideshow &Setup", "configure", [this] {
        const std::optional<int> v = InputNumber(QStringLiteral("Vistrel"), QStringLiteral("Enter Slideshow Interval in ms : "),
                                                 QString::number(tmrSlideShow->interval()));
        if (!v)
            return;
        // Zero and negative entries become 5000; 3000 is taken as it is. A cancelled input was
        // returned above and leaves the interval alone.
        const int ms = *v < 1 ? 5000 : *v;
        tmrSlideShow->setInterval(ms);
        opts().IV_SSInt = ms;
    });
    addAction("actViewFullscreen", "View &Fullscreen", "view-fullscreen", [this] {
        QAction* main = m_services.Action(QStringLiteral("actViewFullscreen"));
        if (main)
            main->trigger();
        // The main window's action is triggered first and its state read afterwards, so the bars
        // follow what the window did. Without that action they stay visible.
        const bool full = main && main->isChecked();
        tbImageViewer->setVisible(!full);
        pnlImageViewer_Footer->setVisible(!full);
    }, "F11");
    addAction("actEditCopyImage", "&Copy Image to Clipboard", "edit-copy", [this] { actEditCopyImageExecute(); });
    addAction("actEditCopyFiles", "Copy &Files to Clipboard", "edit-copy", [this] { actEditCopyFilesExecute(); });
    addAction("actEditCopyFilename", "Copy File&name to Clipboard", "edit-copy", [this] { actEditCopyFilenameExecute(); });
    addAction("actFileOpen", "&Open Comic Book", "document-open", [this] { actFileOpenExecute(); }, "Ctrl+O");
    addAction("actFileProperties", "&Properties", "document-properties", [this] { actFilePropertiesExecute(); }, "F10");
    addAction("actFileOpenReadingList", "Open &Reading List", "document-open",
              [this] { actFileOpenReadingListExecute(); }, "Shift+Ctrl+O");
    addAction("actFileReadingListResetPos", "&Reset All Positions", "edit-undo",
              [this] { actFileReadingListResetPosExecute(); }, "Ctrl+Alt+R");

    // The main window's routed commands reach these handlers.
    SetHandler(QStringLiteral("actIVNavBackExecute"), [this] { actIVNavBackExecute(); });
    SetHandler(QStringLiteral("actIVNavNextExecute"), [this] { actIVNavNextExecute(); });
    SetHandler(QStringLiteral("actIVNavTopExecute"), [this] { actIVNavTopExecute(); });
    SetHandler(QStringLiteral("actIVNavBottomExecute"), [this] { actIVNavBottomExecute(); });
    SetHandler(QStringLiteral("actEditCopyImageExecute"), [this] { actEditCopyImageExecute(); });
    SetHandler(QStringLiteral("actEditCopyFilesExecute"), [this] { actEditCopyFilesExecute(); });
    SetHandler(QStringLiteral("actEditCopyFilenameExecute"), [this] { actEditCopyFilenameExecute(); });
}

// Stacks the toolbar, page area, info line, thumbnails, footer and progress bar from top to
// bottom; the order of the addWidget calls on lay is the order on screen.
void TframeComicViewer::buildUi()
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::WindowText, Qt::white);
    setPalette(dark);
    setAutoFillBackground(true);

    popZoomOptions = new QMenu(this);
    popZoomOptions->setObjectName(QStringLiteral("popZoomOptions"));
    for (int level = ViewerZoom::MinLevel; level <= ViewerZoom::MaxLevel; ++level) {
        QAction* a = popZoomOptions->addAction(ViewerZoom::Caption(level));
        a->setCheckable(true);
        // The level travels with the entry, and the ticks are later set by comparing this number
        // with the current level.
        a->setData(level);
        connect(a, &QAction::triggered, this, [this, level] { mnuZoomItemClick(level); });
    }
    popSettings = new QMenu(this);
    popSettings->addActions({Action("actSettingsCenterInWindow"), Action("actSettingsFitToWindow"),
                             Action("actSettingsFitWidth"), Action("actSettingsFlip"), Action("actSettingsThumbs")});
    popSlideShow = new QMenu(this);
    popSlideShow->addActions({Action("actIVSlideShowSetup"), Action("actIVSlideShowPlay"), Action("actIVSlideShowPause")});
    popCategory = new QMenu(QStringLiteral("Categories"), this);
    popCategory->setObjectName(QStringLiteral("popCategory"));
    connect(popCategory, &QMenu::aboutToShow, this, &TframeComicViewer::fillCategoryMenu);
    popReadingList = new QMenu(this);
    popReadingList->addActions({Action("actFileOpenReadingList"), Action("actFileReadingListResetPos")});
    popContent = popReadingList->addMenu(QStringLiteral("&Content"));
    // The submenu is filled when its parent opens, not when it opens itself. It is disabled while
    // empty, and a disabled submenu could not be opened to fill itself.
    connect(popReadingList, &QMenu::aboutToShow, this, [this] { fillContentMenu(popContent); });

    tbImageViewer = new QToolBar(this);
    tbImageViewer->setObjectName(QStringLiteral("tbImageViewer"));
    tbImageViewer->setIconSize(QSize(22, 22));
    // The toolbar keeps the window's light colours: the theme's icons are drawn for them.
    tbImageViewer->setPalette(QApplication::palette());
    tbImageViewer->setAutoFillBackground(true);
    tbImageViewer->addActions({Action("actFileOpen"), Action("actFileProperties")});
    auto dropButton = [this](const QString& text, const QString& icon, QMenu* menu) {
        auto* b = new QToolButton(tbImageViewer);
        b->setText(text);
        b->setIcon(QIcon::fromTheme(icon));
        b->setMenu(menu);
        b->setPopupMode(QToolButton::InstantPopup);
        tbImageViewer->addWidget(b);
        return b;
    };
    dropButton(QStringLiteral("Reading List"), QStringLiteral("view-list-details"), popReadingList);
    tbImageViewer->addSeparator();
    tbImageViewer->addActions({Action("actIVNavTop"), Action("actIVNavBack"), Action("actIVNavNext"),
                               Action("actIVNavBottom")});
    tbImageViewer->addSeparator();
    tbImageViewer->addActions({Action("actIVZoomIn"), Action("actIVZoomOut"), Action("actIVZoomNormal"),
                               Action("actViewFullscreen")});
    dropButton(QStringLiteral("Slide Show"), QStringLiteral("media-playback-start"), popSlideShow);
    dropButton(QStringLiteral("Category"), QStringLiteral("folder-bookmark"), popCategory);
    dropButton(QStringLiteral("&Settings"), QStringLiteral("configure"), popSettings);
    lay->addWidget(tbImageViewer);

    sbImage = new QScrollArea(this);
    sbImage->setObjectName(QStringLiteral("sbImage"));
    // FitImage sizes the canvas and places the page on it, so the scroll area must neither stretch
    // nor align its content in its own way.
    sbImage->setWidgetResizable(false);
    sbImage->setFrameShape(QFrame::NoFrame);
    sbImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("sbImageCanvas"));
    pnlImage = new TComicPagePanel(this, canvas);
    // The scroll area takes ownership of the canvas, which was made without a parent, and with it
    // of the page panel.
    sbImage->setWidget(canvas);
    // The filter sits on all four widgets because wheel events go to the one under the pointer,
    // while key presses arrive at the scroll area.
    sbImage->viewport()->installEventFilter(this);
    sbImage->installEventFilter(this);
    canvas->installEventFilter(this);
    pnlImage->installEventFilter(this);
    lay->addWidget(sbImage, 1);

    popContext = new QMenu(this);
    popContext->addActions({Action("actIVZoomIn"), Action("actIVZoomOut"), Action("actViewFullscreen")});
    QMenu* edit = popContext->addMenu(QStringLiteral("&Edit"));
    edit->addActions({Action("actEditCopyImage"), Action("actEditCopyFiles"), Action("actEditCopyFilename")});
    popContext->addAction(Action("actFileOpenReadingList"));
    QMenu* content = popContext->addMenu(QStringLiteral("&Content"));
    connect(popContext, &QMenu::aboutToShow, this, [this, content] { fillContentMenu(content); });
    popContext->addActions({Action("actFileOpen"), Action("actFileProperties")});
    popContext->addMenu(QStringLiteral("&Navigation"))->addActions({Action("actIVNavTop"), Action("actIVNavBack"),
                                                                    Action("actIVNavNext"), Action("actIVNavBottom")});
    popContext->addMenu(QStringLiteral("&Slide Show"))->addActions({Action("actIVSlideShowPlay"),
                                                                    Action("actIVSlideShowPause"),
                                                                    Action("actIVSlideShowSetup")});
    popContext->addMenu(QStringLiteral("&Rotate"))->addActions({Action("actIVRotateLeft90"), Action("actIVRotateRight")});
    popContext->addMenu(QStringLiteral("&Flip"))->addActions({Action("actIVFlipVert"), Action("actIVFlipHoriz")});
    QMenu* settings = popContext->addMenu(QStringLiteral("&Settings"));
    settings->addAction(Action("actIVSettings"));
    // The same action objects serve both menus, so their ticks cannot differ.
    settings->addActions(popSettings->actions());
    sbImage->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sbImage, &QWidget::customContextMenuRequested, this, [this] { popContext->popup(QCursor::pos()); });

    pnlInfo = new QWidget(this);
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    auto* info = new QHBoxLayout(pnlInfo);
    info->setContentsMargins(4, 2, 4, 2);
    // The second name of each pair is the key into m_info. fillInfo uses the looked-up labels
    // without a null check, so the names there must match these.
    const QList<QPair<QString, QString>> labels = {
        {"Filename : ", "lblFilename"}, {"  Width : ", "lblWidth"}, {"  Height : ", "lblHeight"},
        {"Index : ", "lblIndex"},       {" Of : ", "lblOf"},         {"MP : ", "lblMP"},
        {"MD5 : ", "lblMD5"},           {"  Size : ", "lblSize"}};
    for (const auto& [caption, name] : labels) {
        info->addWidget(new QLabel(caption, pnlInfo));
        auto* v = new QLabel(pnlInfo);
        v->setObjectName(name);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        info->addWidget(v);
        m_info.insert(name, v);
    }
    info->addStretch(1);
    lay->addWidget(pnlInfo);

    pnlThumbsCont = new QWidget(this);
    pnlThumbsCont->setObjectName(QStringLiteral("pnlThumbsCont"));
    auto* tl = new QVBoxLayout(pnlThumbsCont);
    tl->setContentsMargins(2, 2, 2, 2);
    m_thumbs = new ThumbnailGrid(pnlThumbsCont);
    m_thumbs->setObjectName(QStringLiteral("sbThumbs"));
    m_thumbs->SetServices(&m_services);
    m_thumbs->SetOptions(ThumbOptionsFrom(opts()));
    m_thumbModel = new QStandardItemModel(this);
    m_thumbs->setModel(m_thumbModel);
    m_thumbs->viewport()->installEventFilter(this);
    // Rows are added in page order, so the activated row is the page index.
    connect(m_thumbs, &ThumbnailGrid::tileActivated, this, [this](const QString&, int row) { GoToPage(row); });
    connect(m_thumbs, &ThumbnailGrid::pageChanged, this, [this] {
        m_thumbStart = m_thumbs->PageStart();
        lblPage->setText(ThumbLabel());
    });
    tl->addWidget(m_thumbs, 1);
    auto* nav = new QHBoxLayout;
    btnThumb_NavBack = new QPushButton(QStringLiteral("  &Back"), pnlThumbsCont);
    btnThumb_NavBack->setObjectName(QStringLiteral("btnThumb_NavBack"));
    btnThumb_NavNext = new QPushButton(QStringLiteral("&Next  "), pnlThumbsCont);
    btnThumb_NavNext->setObjectName(QStringLiteral("btnThumb_NavNext"));
    lblPage = new QLabel(QStringLiteral("Page (1 / 1)"), pnlThumbsCont);
    lblPage->setObjectName(QStringLiteral("lblPage"));
    popPageSkip = new QMenu(this);
    // Built anew at each opening, since the number of tiles per page may have changed. With 25
    // pages and 10 tiles there are (25 - 1) / 10 + 1 = 3 entries, starting at 0, 10 and 20.
    connect(popPageSkip, &QMenu::aboutToShow, this, [this] {
        popPageSkip->clear();
        const int per = m_thumbs->PageSize(), count = PageCount();
        if (per <= 0 || count <= 0)
            return;
        for (int i = 0; i <= (count - 1) / per; ++i) {
            const QString caption = QStringLiteral("Page ") + IntToStrThousands(i + 1) + QStringLiteral(" - (")
                                    + QString::number(i * per + 1) + QLatin1Char('/') + QString::number(i * per + per + 1)
                                    + QLatin1Char(')');
            connect(popPageSkip->addAction(caption), &QAction::triggered, this, [this, i, per] { showThumbPage(i * per); });
        }
    });
    lblPage->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lblPage, &QWidget::customContextMenuRequested, this, [this] { popPageSkip->popup(QCursor::pos()); });
    lblPage->installEventFilter(this);
    connect(btnThumb_NavNext, &QPushButton::clicked, this, [this] {
        const int per = std::max(1, m_thumbs->PageSize());
        int start = m_thumbs->PageStart() + per;
        // Wraps to the beginning after the last group: with 25 pages and 10 tiles the starts run
        // 0, 10, 20 and then 0 again.
        if (start >= PageCount())
            start = 0;
        showThumbPage(start);
    });
    connect(btnThumb_NavBack, &QPushButton::clicked, this, [this] {
        const int per = std::max(1, m_thumbs->PageSize());
        int start = m_thumbs->PageStart() - per;
        if (start < 0)
            start = std::max(0, PageCount() - 1 - per);
        showThumbPage(start);
    });
    nav->addWidget(btnThumb_NavBack);
    nav->addStretch(1);
    nav->addWidget(lblPage);
    nav->addStretch(1);
    nav->addWidget(btnThumb_NavNext);
    tl->addLayout(nav);
    // Leaves 50 pixels beside the thumbnail height for the margins and buttons, and at least 225
    // in total: a height of 200 gives 250, one of 150 gives 225.
    pnlThumbsCont->setMinimumHeight(std::max(225, m_thumbs->Options().Height + 50));
    lay->addWidget(pnlThumbsCont);

    pnlImageViewer_Footer = new QWidget(this);
    pnlImageViewer_Footer->setObjectName(QStringLiteral("pnlImageViewer_Footer"));
    auto* fl = new QHBoxLayout(pnlImageViewer_Footer);
    fl->setContentsMargins(2, 2, 2, 2);
    auto footerButton = [this, fl](QAction* a) {
        auto* b = new QToolButton(pnlImageViewer_Footer);
        // As default action it gives the button its icon and enabled state, so the footer follows
        // UpdateCommandStates without code of its own.
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        fl->addWidget(b);
    };
    for (const char* n : {"actIVFlipHoriz", "actIVFlipVert", "actIVRotateLeft90", "actIVRotateRight", "actIVZoomIn",
                          "actIVZoomOut", "actIVNavTop", "actIVNavBack"})
        footerButton(Action(n));
    sbPos = new QSlider(Qt::Horizontal, pnlImageViewer_Footer);
    sbPos->setObjectName(QStringLiteral("sbPos"));
    sbPos->setPageStep(5);
    sbPos->setRange(0, 0);
    connect(sbPos, &QSlider::valueChanged, this, [this](int v) {
        // The guard is up while the handle is dragged and while code moves the slider. Without it
        // a drag would load the pages passed on the way, and setTrack would start a second load.
        if (!m_trackGuard)
            GoToPage(v);
    });
    connect(sbPos, &QSlider::sliderPressed, this, [this] { m_trackGuard = true; });
    connect(sbPos, &QSlider::sliderReleased, this, [this] {
        // The guard has to drop here, and the page is loaded once, for the place where the handle
        // was let go.
        m_trackGuard = false;
        GoToPage(sbPos->value());
    });
    fl->addWidget(sbPos, 1);
    for (const char* n : {"actIVNavNext", "actIVNavBottom"})
        footerButton(Action(n));
    lay->addWidget(pnlImageViewer_Footer);

    pbar = new QProgressBar(this);
    pbar->setObjectName(QStringLiteral("pbar"));
    pbar->setMaximumHeight(12);
    pbar->setTextVisible(false);
    // Shows the position within a reading list, so it stays hidden until OpenReadingList shows it.
    pbar->hide();
    lay->addWidget(pbar);
}

// ---- Opening ------------------------------------------------------------------------------

bool TframeComicViewer::OpenDocument(const QString& path)
{
    if (PageKind() == PageKind::ReadingList)
        return OpenReadingList(path);
    OpenComic(path);
    return true;
}

void TframeComicViewer::OpenComic(const QString& path)
{
    takeFitFlagsFromOptions();
    syncFitActions();
    // Stopped while there is no finished document; docOpened starts it again once there are pages.
    tmrUpdate->stop();
    m_services.AddToMRU(QStringLiteral("MRU"), path, 150);
    m_services.SetAddressText(path);
    m_thumbModel->clear();
    sbPos->setRange(0, 0);
    // Clears the wanted size of the previous comic, which must not be taken for a zoom of the next
    // one.
    ImageWidth = ImageHeight = 0;
    Doc.Open(path);
    updateCaption();
    status(QStringLiteral("Opening [") + nameOf(path) + QStringLiteral("]..."));
}

void TframeComicViewer::docOpened()
{
    // The count covers all skipped entries, but at most three names are listed to keep the line
    // short.
    if (!Doc.RejectedEntries().isEmpty())
        status(QStringLiteral("Skipped %1 unsafe entries of [%2]: %3")
                   .arg(Doc.RejectedEntries().size())
                   .arg(nameOf(Doc.ComicFile()), Doc.RejectedEntries().mid(0, 3).join(QStringLiteral(", "))));
    if (Doc.PageCount() == 0) {
        offerClose(QStringLiteral("Empty or Corrupt File!"), QStringLiteral("Vistrel"));
        UpdateCommandStates();
        return;
    }
    refreshThumbModel();
    int start = Doc.StoredLastPage();
    // A stored position can lie outside a comic that has changed since: position 30 in a comic of
    // 20 pages starts at page 0.
    if (start < 0 || start >= Doc.PageCount())
        start = 0;
    // Changing the range can move the slider's value, which would otherwise start a page load of
    // its own.
    m_trackGuard = true;
    sbPos->setRange(0, Doc.PageCount() - 1);
    m_trackGuard = false;
    updateCaption();
    tmrUpdate->start();
    Doc.LoadPage(start, sbImage->viewport()->size());
    m_loadStart = QDateTime::currentMSecsSinceEpoch();
    status(QStringLiteral("Loading [") + nameOf(Doc.Pages().value(start)) + QStringLiteral("]..."));
    showThumbPage(0);
    UpdateCommandStates();
}

void TframeComicViewer::docFailed(ArchiveStatus st, const QString& reason)
{
    UpdateCommandStates();
    // There is nothing to decide about a format that cannot be opened, so the tab closes after the
    // warning. Other failures let the user choose.
    if (st == ArchiveStatus::Unsupported) {
        m_services.Warn(QStringLiteral("Unsupported"));
        closeOwnTab();
        return;
    }
    offerClose(reason, QStringLiteral("Vistrel - Comic Viewer"));
}

void TframeComicViewer::offerClose(const QString& warning, const QString& title)
{
    // Failures can still arrive while the tab is on its way out; they must not bring up further
    // questions.
    if (m_closing)
        return;
    Q_UNUSED(title);
    m_services.Warn(warning);
    if (m_services.Ask(QStringLiteral("Close Tab?")) == 6)
        closeOwnTab();
}

void TframeComicViewer::closeOwnTab()
{
    if (m_closing)
        return;
    // Makes a second request do nothing, so the closing is scheduled once. The viewer is the
    // timer's context, so the call is dropped if the viewer is gone before it runs.
    m_closing = true;
    tmrSlideShow->stop();
    tmrUpdate->stop();
    // Closed once the current event is done, never from inside the handler that asked.
    QTimer::singleShot(0, this, [this] { m_services.ClosePageTab(this); });
}

void TframeComicViewer::refreshThumbModel()
{
    m_thumbModel->clear();
    // One row per page, in page order; tile activation and pageExtracted rely on this numbering.
    for (int i = 0; i < Doc.PageCount(); ++i) {
        auto* it = new QStandardItem(nameOf(Doc.Pages()[i]));
        it->setData(Doc.PageFile(i), ThumbnailGrid::PathRole);
        m_thumbModel->appendRow(it);
    }
}

void TframeComicViewer::showThumbPage(int start)
{
    m_thumbStart = start;
    m_thumbs->SetPageStart(start);
    lblPage->setText(ThumbLabel());
}

// The total is rounded up through (count - 1) / per + 1: with 10 tiles, 25 pages give 3 and 20
// pages give 2. Starting at tile 10 makes the current one 2. Without a usable tile count the label
// reads 1 of 1.
QString TframeComicViewer::ThumbLabel() const
{
    const int per = m_thumbs->PageSize();
    const int count = PageCount();
    const int current = (per <= 0 || m_thumbs->PageStart() == 0) ? 1 : m_thumbs->PageStart() / per + 1;
    const int total = per <= 0 ? 1 : (std::max(count, 1) - 1) / per + 1;
    return QStringLiteral("Page (") + IntToStrThousands(current) + QStringLiteral(" / ") + IntToStrThousands(total)
           + QLatin1Char(')');
}

// ---- Pages --------------------------------------------------------------------------------

void TframeComicViewer::GoToPage(int index)
{
    const int count = PageCount();
    if (index < 0)
        index = count - 1;
    if (index >= count) {
        if (!ReadingListFile.isEmpty()) {
            advanceReadingList();
            return;
        }
        index = 0;
    }
    // Catches the comic without pages, where the wrapped index is still out of range.
    if (index < 0 || index >= count)
        return;
    m_loadStart = QDateTime::currentMSecsSinceEpoch();
    setTrack(index);
    status(QStringLiteral("Loading [") + nameOf(Doc.Pages()[index]) + QStringLiteral("]..."));
    Doc.LoadPage(index, sbImage->viewport()->size());
}

// Moves the slider without loading a page. The range is set first because a value above the old
// maximum would be cut.
void TframeComicViewer::setTrack(int value)
{
    m_trackGuard = true;
    sbPos->setRange(0, std::max(0, PageCount() - 1));
    sbPos->setValue(value);
    m_trackGuard = false;
}

void TframeComicViewer::docPageLoaded(bool ok, const QString& reason)
{
    // Zooming changes the flags for the current page, so they are taken from the options again for
    // the next one. The zoom level below starts over for the same reason.
    takeFitFlagsFromOptions();
    syncFitActions();
    if (ok) {
        // Mirrored before the size is read and the page laid out, so the first full painting is
        // already the flipped one.
        if (m_flipOnLoad)
            Doc.MirrorPage(true, false);
        ImageWidth = Doc.Bitmap().width();
        ImageHeight = Doc.Bitmap().height();
    } else {
        ImageWidth = ImageHeight = 0;
    }
    ZoomLevel = ViewerZoom::NormalLevel;
    for (QAction* a : popZoomOptions->actions())
        a->setChecked(a->data().toInt() == ViewerZoom::NormalLevel);
    FitImage();
    const QString page = Doc.Pages().value(PageIndex());
    if (ok) {
        status(QStringLiteral("Loaded [") + nameOf(page) + QStringLiteral("] in ")
               + FormatMilliseconds(quint32(QDateTime::currentMSecsSinceEpoch() - m_loadStart)));
    } else {
        // Names the extracted file if there is one; otherwise the place inside the comic, as in
        // "book.cbz/03.jpg".
        const QString where = Doc.PageFile(PageIndex()).isEmpty() ? Doc.ComicFile() + QLatin1Char('/') + page
                                                                  : Doc.PageFile(PageIndex());
        status(QStringLiteral("Unable to load [") + where + QStringLiteral("]!") +
               (reason.isEmpty() ? QString() : QStringLiteral(" ") + reason));
    }
    setTrack(PageIndex());
    fillInfo();
    sbImage->verticalScrollBar()->setValue(0);
    // The new page must be scrolled to its end and receive its own extra wheel step before the
    // wheel turns it.
    WheelArmed = false;
    UpdateCommandStates();
    emit pageShown();
}

// Called on loading and again when the current page's file is extracted. The names and dimensions
// are set at once, while the checksum and size follow from a background task.
void TframeComicViewer::fillInfo()
{
    const int i = PageIndex();
    const QString page = Doc.Pages().value(i);
    m_info.value("lblFilename")->setText(nameOf(page));
    m_info.value("lblWidth")->setText(IntToStrThousands(Doc.Bitmap().width()));
    m_info.value("lblHeight")->setText(IntToStrThousands(Doc.Bitmap().height()));
    m_info.value("lblIndex")->setText(IntToStrThousands(i));
    m_info.value("lblOf")->setText(IntToStrThousands(PageCount()));
    m_info.value("lblMP")->setText(MegapixelText(Doc.Bitmap().width(), Doc.Bitmap().height()));
    const QString file = Doc.PageFile(i);
    // Without a file there is nothing to hash yet. The remembered path keeps a repeated call for
    // the same page from hashing it again.
    if (file.isEmpty() || m_infoMd5Page == file)
        return;
    m_infoMd5Page = file;
    m_info.value("lblMD5")->clear();
    // Hashing stays off the GUI thread.
    auto* w = new QFutureWatcher<QPair<QString, qint64>>(this);
    connect(w, &QFutureWatcher<QPair<QString, qint64>>::finished, this, [this, w, file] {
        const auto r = w->result();
        w->deleteLater();
        // The reader may have turned the page while the hash was computed; a late result must not
        // appear beside another page.
        if (Doc.PageFile(PageIndex()) != file)
            return;
        m_info.value("lblMD5")->setText(r.first);
        // A negative size is raised to 0 first, since -1 turned into an unsigned number would read
        // as an enormous file.
        m_info.value("lblSize")->setText(FormatByteSize(quint64(std::max<qint64>(r.second, 0))));
    });
    // The task captures the path by value and not the viewer, so it can finish after the viewer
    // has been deleted.
    w->setFuture(QtConcurrent::run([file] { return qMakePair(FileMD5(file), FileSizeOf(file)); }));
}

// An unknown label name gives an empty string.
QString TframeComicViewer::InfoText(const QString& label) const
{
    const QLabel* l = m_info.value(label);
    return l ? l->text() : QString();
}

void TframeComicViewer::CloseComic()
{
    tmrSlideShow->stop();
    Doc.Close();
}

void TframeComicViewer::ClosePage()
{
    // Set before anything is stopped, so that a failure reported while the document closes does
    // not ask about a tab already closing. CloseComic alone leaves it unset, and the viewer stays
    // usable.
    m_closing = true;
    tmrUpdate->stop();
    tmrSlideShow->stop();
    TThumbnailLoader::Shared().Cancel(m_thumbs);
    CloseComic();
}

// ---- Layout and zoom ----------------------------------------------------------------------

void TframeComicViewer::takeFitFlagsFromOptions()
{
    FitToWindow = opts().Comic_FitToWindow;
    CenterInWindow = opts().Comic_CenterInWindow;
    FitWidth = opts().Comic_FitWidth;
}

// The handlers hang on triggered, which setChecked does not send, so setting the ticks here
// neither runs them nor writes the options.
void TframeComicViewer::syncFitActions()
{
    Action("actSettingsFitToWindow")->setChecked(FitToWindow);
    Action("actSettingsCenterInWindow")->setChecked(CenterInWindow);
    Action("actSettingsFitWidth")->setChecked(FitWidth);
}

// Works with three sizes: the viewport (AW, AH), the page itself (BW, BH) and the wanted size
// ImageWidth by ImageHeight, which differs from the page when zoomed. Callers that change a fit
// flag must update its action first, because the flags are read back from the actions near the
// end.
void TframeComicViewer::FitImage()
{
    const int AW = sbImage->viewport()->width(), AH = sbImage->viewport()->height();
    const int BW = Doc.PageSize().width(), BH = Doc.PageSize().height();
    QWidget* canvas = sbImage->widget();
    if (BW > 0 && BH > 0) {
        QSize source(BW, BH), box;
        if (FitWidth) {
            source = QSize(ImageWidth, ImageHeight);
            // The box is as high as the image, so the page shrinks to the width but is not
            // enlarged. With a viewport 805 wide, a page of 1000 by 1500 becomes about 800 by
            // 1200.
            box = QSize(AW - 5, ImageHeight);
        } else {
            // A side longer than the viewport is limited to the viewport less 5 pixels. A page of
            // 1000 by 1500 in a viewport of 805 by 605 gets the box 800 by 600 and is shown at
            // about 400 by 600.
            box = QSize(AW < BW ? AW - 5 : BW, AH < BH ? AH - 5 : BH);
            if (BW != ImageWidth)
                source = box = QSize(ImageWidth, ImageHeight);
        }
        const QSize display = fitInto(source, box);
        const QSize shown = (FitWidth || FitToWindow) ? display : source;
        DisplayWidth = shown.width();
        DisplayHeight = shown.height();
        // A zoomed size beats the fitted one, even while a fit flag is on.
        if (BW != ImageWidth) {
            DisplayWidth = ImageWidth;
            DisplayHeight = ImageHeight;
        }
        PageOffset = QPoint(0, 0);
        // Half the free space goes before the page: 800 minus 400 gives an offset of 200. A page
        // wider than the viewport would give a negative offset and hide its left edge, hence the
        // 0.
        if ((CenterInWindow && FitToWindow) || FitWidth)
            PageOffset = QPoint(std::max(0, qRound(AW * 0.5 - DisplayWidth * 0.5)),
                                std::max(0, qRound(AH * 0.5 - DisplayHeight * 0.5)));
        // A page shown larger than its own size is no longer fitted. Clearing FitToWindow also
        // makes the wheel scroll the enlarged page instead of turning it.
        if (BW < DisplayWidth || BH < DisplayHeight) {
            FitToWindow = CenterInWindow = FitWidth = false;
        } else {
            FitToWindow = Action("actSettingsFitToWindow")->isChecked();
            CenterInWindow = Action("actSettingsCenterInWindow")->isChecked();
            FitWidth = Action("actSettingsFitWidth")->isChecked();
        }
        pnlImage->setGeometry(QRect(PageOffset, QSize(DisplayWidth, DisplayHeight)));
        // The canvas fills at least the viewport and grows with the page, which is what makes the
        // scroll bars appear.
        canvas->resize(std::max(AW, PageOffset.x() + DisplayWidth), std::max(AH, PageOffset.y() + DisplayHeight));
    } else {
        // Without a page the panel shrinks to nothing and the canvas fits the viewport, so no old
        // picture or scroll range remains.
        pnlImage->setGeometry(0, 0, 0, 0);
        canvas->resize(AW, AH);
    }
    syncFitActions();
    pnlImage->show();
    pnlImage->update();
}

void TframeComicViewer::mnuZoomItemClick(int level)
{
    if (Doc.Bitmap().isNull() || (PageIndex() < 0))
        return;
    ZoomLevel = level;
    for (QAction* a : popZoomOptions->actions())
        a->setChecked(a->data().toInt() == level);
    const QSize bmp = Doc.Bitmap().size();
    const auto save = [this] {
        // The saved flags have three states: -1 for nothing saved, 1 for off and 2 for on.
        SavedCenter = CenterInWindow ? 2 : 1;
        SavedFit = FitToWindow ? 2 : 1;
    };
    if (level == ViewerZoom::NormalLevel) {
        // Back at normal size, the flags saved before zooming are restored, and the store is
        // emptied for the next zoom.
        if (SavedCenter != -1) {
            CenterInWindow = SavedCenter == 2;
            FitToWindow = SavedFit == 2;
            SavedCenter = SavedFit = -1;
        }
        ImageWidth = bmp.width();
        ImageHeight = bmp.height();
    } else {
        if (level == 1 ? SavedCenter != -1 : SavedCenter == -1)
            save();
        const bool on = level != 5;
        CenterInWindow = FitToWindow = on;
        // The shared zoom steps: 25 %, 50 %, 75 %, 200 %, 300 %, 400 % of the page.
        const QSize z = ViewerZoom::TargetSize(bmp, level);
        // This is what marks the page as zoomed: at 50 % a page 1000 wide gets ImageWidth 500, and
        // FitImage and the page panel notice the difference from the page's own width.
        ImageWidth = z.width();
        ImageHeight = z.height();
    }
    // The order matters: FitImage reads the flags back from the actions, and stale ticks would
    // undo what was set above.
    syncFitActions();
    FitImage();
}

void TframeComicViewer::actIVZoomInExecute()
{
    mnuZoomItemClick(std::min(ZoomLevel + 1, ViewerZoom::MaxLevel));
    // Cleared after the click because FitImage, called within it, may read the flag from its
    // action again. The option is untouched, so the next page load can bring width fitting back.
    FitWidth = false;
}

void TframeComicViewer::actIVZoomOutExecute()
{
    mnuZoomItemClick(std::max(ZoomLevel - 1, ViewerZoom::MinLevel));
    FitWidth = false;
}

void TframeComicViewer::resizeEvent(QResizeEvent* e)
{
    TframePage::resizeEvent(e);
    FitImage();
}

// ---- Input --------------------------------------------------------------------------------

bool TframeComicViewer::eventFilter(QObject* o, QEvent* e)
{
    // The page area would scroll with the arrow keys; they page the comic instead.
    if (o == sbImage && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->modifiers() == Qt::NoModifier
            && (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Up || k->key() == Qt::Key_Down))
            return event(e);
    }
    if (e->type() == QEvent::Wheel) {
        auto* w = static_cast<QWheelEvent*>(e);
        if (o == m_thumbs->viewport()) {
            // Uses the buttons so that the wheel wraps as they do; true keeps the grid from
            // scrolling as well.
            if (w->angleDelta().y() < 0)
                btnThumb_NavNext->click();
            else
                btnThumb_NavBack->click();
            return true;
        }
        if (o == sbImage->viewport() || o == sbImage->widget() || o == pnlImage)
            return wheelOnPage(w);
    }
    // The viewport can change without the viewer being resized, for example when a panel is shown.
    // The layout is put off until the event is done because it resizes the canvas, which can
    // change the viewport again.
    if (o == sbImage->viewport() && e->type() == QEvent::Resize)
        QTimer::singleShot(0, this, [this] { FitImage(); });
    if (o == lblPage && e->type() == QEvent::MouseButtonRelease) {
        popPageSkip->popup(QCursor::pos());
        return true;
    }
    return TframePage::eventFilter(o, e);
}

bool TframeComicViewer::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        static const QHash<int, const char*> keys = {{Qt::Key_Left, "actIVNavBack"}, {Qt::Key_Right, "actIVNavNext"},
                                                     {Qt::Key_Up, "actIVNavTop"}, {Qt::Key_Down, "actIVNavBottom"}};
        // Just the plain arrow keys are taken; with a modifier they pass on, and shortcuts such as
        // Ctrl+O work as usual.
        if (k->modifiers() == Qt::NoModifier && keys.contains(k->key())) {
            // Taking the override turns the key into a key press here instead of a shortcut.
            if (e->type() == QEvent::KeyPress) {
                switch (k->key()) {
                case Qt::Key_Left: actIVNavBackExecute(); break;
                case Qt::Key_Right: actIVNavNextExecute(); break;
                case Qt::Key_Up: actIVNavTopExecute(); break;
                default: actIVNavBottomExecute(); break;
                }
            }
            e->accept();
            return true;
        }
    }
    return TframePage::event(e);
}

// Returns true when the wheel step was used and false to let the page area scroll. Shift is tested
// before Alt and Alt before Ctrl, so with several keys held the first of these decides.
bool TframeComicViewer::wheelOnPage(QWheelEvent* e)
{
    const bool down = e->angleDelta().y() < 0;
    const Qt::KeyboardModifiers m = e->modifiers();
    QScrollBar* v = sbImage->verticalScrollBar();
    if (m & Qt::ShiftModifier) {
        GoToPage(PageIndex() + (down ? 1 : -1));
        return true;
    }
    if (m & Qt::AltModifier) {
        down ? actIVZoomInExecute() : actIVZoomOutExecute();
        return true;
    }
    if (m & Qt::ControlModifier) {
        // GoToPage deals with overshooting: five back from page 2 asks for -3 and lands on the
        // last page.
        GoToPage(PageIndex() + (down ? 5 : -5));
        return true;
    }
    // A page fitted to the window has nothing to scroll, so a wheel step turns it directly.
    if (FitToWindow) {
        GoToPage(PageIndex() + (down ? 1 : -1));
        return true;
    }
    if (down) {
        if (v->value() < v->maximum())
            return false;
        // The first step at the bottom edge just arms the turn, and the next one makes it. This
        // keeps a reader who scrolls to the end from being carried over to the next page at once.
        if (!WheelArmed) {
            WheelArmed = true;
            return true;
        }
        GoToPage(PageIndex() + 1);
        return true;
    }
    if (v->value() > v->minimum())
        return false;
    // Upwards there is no arming. On the first page a single comic wraps to its last page, while a
    // reading list goes back to the comic before; at the start of the list nothing happens.
    if (PageIndex() > 0) {
        GoToPage(PageIndex() - 1);
    } else if (ReadingListFile.isEmpty()) {
        GoToPage(-1);
    } else if (ListIndex > 0) {
        // Going back this way does not store the index, so the list file keeps pointing at the
        // later comic.
        openListComic(ListIndex - 1, false);
    }
    return true;
}

// ---- Reading lists ------------------------------------------------------------------------

bool TframeComicViewer::OpenReadingList(const QString& path)
{
    TReadingList list;
    // A list that cannot be loaded returns before anything is changed, so what was open stays
    // open.
    if (!list.Load(path))
        return false;
    ReadingListFile = path;
    m_services.AddToMRU(QStringLiteral("MRU"), path, 150);
    QStringList rejected;
    ListComics = list.ResolvedFiles(path, &rejected);
    if (!rejected.isEmpty())
        status(QStringLiteral("Skipped entries that leave the list's folder: ") + rejected.join(QStringLiteral(", ")));
    ListIndex = list.Index;
    pbar->show();
    // Covers an empty list as well as an index beyond its end: neither offers a comic to show.
    if (ListIndex < 0 || ListIndex >= ListComics.size()) {
        m_services.Warn(QStringLiteral("Unable to load file, closing tab!"));
        closeOwnTab();
        return false;
    }
    OpenComic(ListComics[ListIndex]);
    pbar->setRange(0, std::max(0, int(ListComics.size()) - 1));
    pbar->setValue(ListIndex);
    updateCaption();
    return true;
}

// Moves to a comic of the list; an index outside it is ignored. writeIndex decides whether the
// position is also stored in the list file, to be picked up at the next opening.
void TframeComicViewer::openListComic(int index, bool writeIndex)
{
    if (index < 0 || index >= ListComics.size())
        return;
    ListIndex = index;
    pbar->setRange(0, std::max(0, int(ListComics.size()) - 1));
    pbar->setValue(ListIndex);
    if (writeIndex)
        SaveReadingListIndex(ReadingListFile, ListIndex);
    OpenComic(ListComics[ListIndex]);
}

void TframeComicViewer::advanceReadingList()
{
    if (ListIndex + 1 < ListComics.size()) {
        openListComic(ListIndex + 1, true);
        return;
    }
    // At the end the reader may start over, close the tab or, by declining both, stay on the last
    // page.
    if (m_services.Ask(QStringLiteral("You've reached the end of the reading list, start again?")) == 6) {
        tmrSlideShow->stop();
        // The reset has to come before the first comic is opened, because docOpened reads the
        // stored position to choose the starting page.
        if (m_services.Ask(QStringLiteral("Reset all comic reading positions?")) == 6)
            ResetReadingPositions();
        openListComic(0, true);
        return;
    }
    if (m_services.Ask(QStringLiteral("Would you like to close this tab?")) == 6)
        closeOwnTab();
}

void TframeComicViewer::ResetReadingPositions()
{
    // Writes page 0 for the listed comics; the page now on screen is not moved.
    for (const QString& c : ListComics)
        SetComicLastPage(c, 0);
}

void TframeComicViewer::fillContentMenu(QMenu* menu)
{
    menu->clear();
    menu->setEnabled(false);
    if (ReadingListFile.isEmpty())
        return;
    for (int i = 0; i < ListComics.size(); ++i) {
        QAction* a = menu->addAction(nameOf(ListComics[i]));
        a->setCheckable(true);
        a->setChecked(i == ListIndex);
        // The comic being read is ticked and cannot be chosen, which would just open it again.
        a->setEnabled(i != ListIndex);
        connect(a, &QAction::triggered, this, [this, i] {
            // The entry holds an index, not a path. If the list has become shorter since, value()
            // gives an empty path, which does not exist, and nothing is opened.
            if (QFileInfo::exists(ListComics.value(i)))
                openListComic(i, true);
        });
    }
    menu->setEnabled(!menu->isEmpty());
}

void TframeComicViewer::actFileOpenReadingListExecute()
{
    const QString file = m_services.ChooseOpenFile(QStringLiteral("Load Reading List..."),
                                                   QStringLiteral("Vistrel Reading List|*.tkLst"),
                                                   AddTrailingBackslash(opts().Dirs.LastDocumentDir));
    if (file.isEmpty())
        return;
    // Remembered in the options, so the next file dialog here starts in the same folder.
    opts().Dirs.LastDocumentDir = AddTrailingBackslash(QFileInfo(file).absolutePath());
    // This works from a page that began with a single comic too: once ReadingListFile is set,
    // GoToPage and the caption treat the page as a reading list.
    OpenReadingList(file);
}

void TframeComicViewer::actFileReadingListResetPosExecute()
{
    if (m_services.Ask(QStringLiteral("This will reset all the reading positions in the contained comics, are you sure?")) == 6
        && !ReadingListFile.isEmpty())
        ResetReadingPositions();
}

void TframeComicViewer::actFileOpenExecute()
{
    const QString file = m_services.ChooseOpenFile(QStringLiteral("Open Comic Book for Viewing..."), kComicFilter,
                                                   AddTrailingBackslash(opts().Dirs.LastDocumentDir));
    if (file.isEmpty())
        return;
    // Leaves the reading list before opening; otherwise the caption would still name the list, and
    // the last page would lead on to its next comic.
    ReadingListFile.clear();
    ListComics.clear();
    ListIndex = 0;
    pbar->hide();
    opts().Dirs.LastDocumentDir = AddTrailingBackslash(QFileInfo(file).absolutePath());
    OpenComic(file);
}

void TframeComicViewer::actFilePropertiesExecute()
{
    // Without a library there is no entry to edit; UpdateCommandStates disables the command in the
    // same case.
    if (LibraryFile.isEmpty())
        return;
    ShowComicProperties(m_services, LibraryFile, EntryKey, Doc.ComicFile(), PageCount(), true);
}

// ---- Clipboard and categories -------------------------------------------------------------

void TframeComicViewer::actEditCopyImageExecute()
{
    if (Doc.Bitmap().isNull()) {
        m_services.Warn(QStringLiteral("Nothing to Copy to Clipboard!"));
        return;
    }
    // The bitmap is copied as it is now, with flips and rotations but without the zoom, which
    // affects just the painting.
    QApplication::clipboard()->setImage(Doc.Bitmap());
    status(QLatin1Char('[') + nameOf(Doc.ComicFile()) + QStringLiteral("] Image Copied To Clipboard"));
}

void TframeComicViewer::actEditCopyFilesExecute()
{
    QString names;
    // Each path is followed by a null character, so two files give "a", null, "b", null. With no
    // extracted files the text is empty and the clipboard keeps its content.
    for (const QString& f : Doc.ExtractedFiles())
        names += f + QChar(0);
    if (!names.isEmpty())
        m_services.CopyFilesToClipboard(names);
}

void TframeComicViewer::actEditCopyFilenameExecute()
{
    // This is the path of the extracted page, not of the comic, so there is nothing to copy until
    // that page has been extracted.
    const QString file = Doc.PageFile(PageIndex());
    if (PageIndex() >= 0 && !file.isEmpty())
        QApplication::clipboard()->setText(file);
}

void TframeComicViewer::fillCategoryMenu()
{
    // Read from the category file at each opening, so categories added elsewhere appear. The comic
    // is looked up on the click, so the entry applies to the one open at that moment.
    popCategory->clear();
    for (const QString& name : ReadCategoryNames(opts().CategoryFile)) {
        QAction* a = popCategory->addAction(name);
        connect(a, &QAction::triggered, this, [this, name] {
            if (Doc.ComicFile().isEmpty())
                return;
            const ListFileResult r = AddToCategory(name, Doc.ComicFile());
            if (!r.Ok())
                status(r.Message);
            LastCategory = name;
            m_services.AddRecentCategory(name);
        });
    }
}

// ---- Commands and captions ----------------------------------------------------------------

void TframeComicViewer::status(const QString& text)
{
    LastStatus = text;
    m_services.ShowStatus(text);
}

void TframeComicViewer::updateCaption()
{
    // The reading list comes before the comic, so the tab keeps its name and path while the comics
    // change.
    if (!ReadingListFile.isEmpty()) {
        SetCaption(nameOf(ReadingListFile) + kPad);
        SetPagePath(ReadingListFile);
        setToolTip(ReadingListFile);
    } else if (!Doc.ComicFile().isEmpty()) {
        SetCaption(nameOf(Doc.ComicFile()) + kPad);
        SetPagePath(Doc.ComicFile());
    } else {
        SetCaption(QStringLiteral("Untitled Comic") + kPad);
    }
}

// Here the page kind decides, whereas the caption goes by ReadingListFile alone.
QString TframeComicViewer::GetFileName() const
{
    return PageKind() == PageKind::ReadingList && !ReadingListFile.isEmpty() ? ReadingListFile : Doc.ComicFile();
}

// The comics of the reading list; empty when a single comic is open.
QStringList TframeComicViewer::GetSelectedFiles() const
{
    return ListComics;
}

void TframeComicViewer::SetInfoPanelVisible(bool visible)
{
    pnlInfo->setVisible(visible);
}

// Runs twice a second while a comic is open and after events that change the state. A viewer in
// the background returns at once; with no active page reported, it carries on.
void TframeComicViewer::UpdateCommandStates()
{
    if (TframePage* active = m_services.ActivePage(); active && active != this)
        return;
    QAction* full = m_services.Action(QStringLiteral("actViewFullscreen"));
    // Checked here too because full screen can be switched from outside this page.
    tbImageViewer->setVisible(!(full && full->isChecked()));
    const int count = PageCount();
    const bool opened = !Doc.ComicFile().isEmpty();
    const auto en = [this](const char* n, bool on) {
        if (QAction* a = Action(n))
            a->setEnabled(on);
    };
    // The buttons stop at the first and last page, although GoToPage itself would wrap.
    en("actIVNavBack", opened && PageIndex() > 0);
    en("actIVNavTop", opened && count > 0);
    en("actIVNavBottom", opened && count > 0);
    en("actIVNavNext", opened && PageIndex() < count - 1);
    en("actFileProperties", !LibraryFile.isEmpty());
    en("actFileReadingListResetPos", !ReadingListFile.isEmpty());
    en("actIVSlideShowPause", tmrSlideShow->isActive() && count > 0);
    en("actIVSlideShowPlay", !tmrSlideShow->isActive() && count > 0);
    en("actIVSlideShowSetup", count > 0);
    // Flipping and rotating need the full bitmap, so they stay off while just the preview is
    // shown.
    const bool page = !Doc.Bitmap().isNull();
    for (const char* n : {"actIVFlipHoriz", "actIVFlipVert", "actIVRotateLeft90", "actIVRotateRight"})
        en(n, page);
    updateCaption();
}

// One class serves both kinds. The kind given to the constructor makes OpenDocument treat its path
// as a comic or as a reading list.
void RegisterComicPages()
{
    RegisterPageKind(PageKind::ComicArchive,
                     [](IVistrelServices& s) { return new TframeComicViewer(s, PageKind::ComicArchive); });
    RegisterPageKind(PageKind::ReadingList,
                     [](IVistrelServices& s) { return new TframeComicViewer(s, PageKind::ReadingList); });
}
