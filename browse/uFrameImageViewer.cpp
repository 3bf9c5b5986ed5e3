/*
 * Shows one picture at a time in a tab, with stepping through its folder, zoom, filters, saving
 * and copy, move or delete of the file. Doc holds the picture, the undo step and the list of
 * siblings; the frame holds only how it is shown. LoadFromFile starts a load and returns, and Doc
 * answers through signals that end in docPreview and docFinished, sometimes before the call is
 * over. Whatever changes the picture must set ZoomSize and drop m_scaled before layoutPanel,
 * because FitImage and paintPanel work from both. Edits run through stillPicture, Doc.ApplyEdit
 * and afterEdit, while file jobs run on a job thread and report back to runFileJob.
 */
#include "uFrameImageViewer.h"

#include <QKeyEvent>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMovie>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <cstdio>
#include <memory>
#include <type_traits>

#include "foundation/uWorkPools.h"
#include "foundation/uAsk.h"
#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"
#include "foundation/uColorText.h"
#include "foundation/uDLGGetValue.h"
#include "foundation/uDialogUtil.h"
#include "foundation/uDLGQSlideshow.h"
#include "foundation/uFileKinds.h"
#include "foundation/uFileOperations.h"
#include "foundation/uFileUtils.h"
#include "foundation/uHost.h"
#include "foundation/uImageProperties.h"
#include "foundation/uListFiles.h"
#include "foundation/uNativePath.h"
#include "foundation/uWarning.h"
#include "shell/uCommandRouting.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"
#include "shell/uPageKinds.h"
#include "uBrowserFileOps.h"
#include "uDLGImageResize.h"
#include "uFilterBlurNew.h"
#include "uFilterColorize.h"
#include "uFilterEmbossNew.h"
#include "uFilterGamma.h"
#include "uFilterReplaceColor.h"
#include "uFilterSharpen.h"
#include "uFilters.h"
#include "uFullscreen.h"

namespace {
const QString kModifiedQuestion = QStringLiteral("File is modified, save first?");
// The answers that Ask is compared with. A test against kYes takes every other answer as a
// refusal.
constexpr int kYes = 6, kNo = 7;


QString fileNameOnly(const QString& path) { return QFileInfo(path).fileName(); }
// Gives the folder with its closing separator, so "/pics/a.png" becomes "/pics/". The sibling
// cache is invalidated under this form of the name.
QString folderOf(const QString& path) { return AddTrailingBackslash(QFileInfo(path).absolutePath()); }


// A movie reading the file by its exact name (Qt cannot open every name itself); null when
// the file cannot be opened. The movie owns the file.
QMovie* openMovie(const QString& path, QObject* parent)
{
    // Until a movie exists nobody owns the file, so the failure path has to delete it by hand.
    auto* file = new QFile;
    if (!OpenFileForReading(*file, path)) {
        delete file;
        return nullptr;
    }
    auto* movie = new QMovie(file, QByteArray(), parent);
    // QMovie reads from its device for as long as it plays and does not take ownership of it. As a
    // child of the movie the file lives just as long and goes when stopMovie disposes of the
    // movie.
    file->setParent(movie);
    return movie;
}

// Decides whether docFinished plays the file or shows the decoded picture. A file with one frame,
// or one whose frame count the reader cannot tell (QMovie then reports 0), counts as a still.
bool animatedFile(const QString& path)
{
    const QString ext = LowerFileExt(path);
    if (ext != QLatin1String(".gif") && ext != QLatin1String(".webp"))
        return false;
    // A throwaway movie without a parent: the unique_ptr frees it on return, and the file it reads
    // goes with it.
    std::unique_ptr<QMovie> m(openMovie(path, nullptr));
    return m && m->isValid() && m->frameCount() > 1;
}

// Draws the two-colour checkerboard over the rectangle, the first cell dark.
void drawChecker(QPainter& p, const QRect& area, int cell, const QColor& dark, const QColor& light)
{
    // The tile is two cells wide and high, and the brush repeats it. With a cell of 10 it is 20 by
    // 20 pixels, dark from (0,0) and from (10,10), light in the other two quarters.
    QPixmap tile(cell * 2, cell * 2);
    tile.fill(light);
    {
        // The inner painter must have ended before the pixmap is used as a brush, hence the block.
        QPainter t(&tile);
        t.fillRect(0, 0, cell, cell, dark);
        t.fillRect(cell, cell, cell, cell, dark);
    }
    p.fillRect(area, QBrush(tile));
}

// The file work of copying (and moving) the current file into a folder, run on a job thread.
// A file of that name there is replaced only after the copy is complete, and goes to the
// trash; one the trash refuses stays and the copy fails. A move then sends the source to the
// trash; *sourceGone says whether it went.
TBrowserJob copyIntoFolderJob(const QString& source, const QString& folder, bool move, std::shared_ptr<bool> sourceGone)
{
    // The work runs on another thread after this function has returned, so everything is captured
    // by value. The flag is shared, because the caller reads it once the job has ended.
    TBrowserJob job;
    job.Work = [source, folder, move, sourceGone](const FileOpOptions& loop) {
        FileOpOptions o = loop;
        o.OnExisting = TargetExists::Replace;
        const FileOpResult r = CopyFilesToFolder({source}, folder, o);
        // The source is touched only after exactly one file was copied, so a failed or stopped
        // copy leaves it in place. The returned result speaks of the copy alone; whether the
        // source went is told only through the flag.
        if (move && r.Done == 1)
            *sourceGone = ShellDeleteFile(source, true).ok();
        return r;
    };
    return job;
}

// Deletes one file: to the trash, or for good (the second step after the trash refused it).
TBrowserJob deleteFileJob(const QString& file, bool forGood)
{
    TBrowserJob job;
    job.Work = [file, forGood](const FileOpOptions& loop) {
        return forGood ? DeleteFilesForGood({file}, loop) : TrashFiles({file}, loop);
    };
    return job;
}
}  // namespace

// Builds the filter text for the save dialog from the space-separated list of extensions: a list
// of ".png .bmp" would give "Writable Image Formats (*.png *.bmp)". Empty parts are skipped, so
// doubled spaces do no harm.
QString ViewerSaveFilter()
{
    QStringList pats;
    for (const QString& e : WritableExtensionList.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        pats << QLatin1Char('*') + e;
    return QStringLiteral("Writable Image Formats (") + pats.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// ---- Drawing surfaces ----------------------------------------------------------------------

class TViewerPanel : public QWidget {
public:
    TViewerPanel(TframeImageViewer* owner, QWidget* parent) : QWidget(parent), m_owner(owner)
    {
        setObjectName(QStringLiteral("pnlImage"));
        setCursor(Qt::CrossCursor);
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        // The exposed part goes along because paintPanel draws an enlarged picture only there.
        m_owner->paintPanel(p, e->rect());
    }
    // Goes through Execute rather than straight to the full screen, so a double click is refused
    // whenever the command is disabled, as it is for a picture without a file on disk.
    void mouseDoubleClickEvent(QMouseEvent*) override { m_owner->Execute(QStringLiteral("actViewFullscreen")); }

private:
    TframeImageViewer* m_owner;
};

// The widget that the scroll area scrolls. It paints what lies around the picture and carries the
// picture panel as its child; layoutPanel keeps it at least as large as the viewport.
class TViewerCanvas : public QWidget {
public:
    TViewerCanvas(TframeImageViewer* owner, QWidget* parent) : QWidget(parent), m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_owner->paintCanvas(p);
    }

private:
    TframeImageViewer* m_owner;
};

// ---- Construction --------------------------------------------------------------------------

TframeImageViewer::TframeImageViewer(IVistrelServices& services, QWidget* parent)
    : TframePage(PageKind::ImageViewer, parent), m_services(services)
{
    setObjectName(QStringLiteral("frameImageViewer"));
    FitToWindow = opts().IV_FitToWindow;
    CenterInWindow = opts().IV_CenterInWindow;
    // Must exist before the first UpdateCommandStates, which asks it through FileOperationRunning.
    m_fileJobs = new TBrowserJobRunner(m_services, this);
    // The actions come before the interface, because buildUi looks them up by name for its menus,
    // bars and buttons. The shortcut clean-up between the two needs the filled m_actions as well.
    buildActions();
    DropShortcutsTheMainWindowBinds(m_services, m_actions.values());
    buildUi();
    // setChecked does not emit triggered, so showing the stored options here runs none of the
    // handlers that would write them back.
    Action(QStringLiteral("actSettingsFitToWindow"))->setChecked(FitToWindow);
    Action(QStringLiteral("actSettingsCenterInWindow"))->setChecked(CenterInWindow);
    Action(QStringLiteral("actSettingsDrawGrid"))->setChecked(opts().IV_DrawGrid);
    pnlInfo->setVisible(opts().PelarOptions.InfoPanel);
    tmrUpdate = new QTimer(this);
    tmrUpdate->setInterval(750);
    connect(tmrUpdate, &QTimer::timeout, this, [this] {
        // Other open viewers skip the poll while a different page is in front. With no active page
        // at all the states are still refreshed.
        if (TframePage* active = m_services.ActivePage(); !active || active == this)
            UpdateCommandStates();
    });
    tmrUpdate->start();
    tmrSlideShow = new QTimer(this);
    tmrSlideShow->setInterval(opts().IV_SSInt > 0 ? opts().IV_SSInt : 5000);
    // A slide show step is an ordinary step to the next sibling: it starts again after the last
    // picture and asks about unsaved changes first.
    connect(tmrSlideShow, &QTimer::timeout, this, [this] { GoToSibling(Doc.SiblingIndex() + 1); });
    // Connected before any load can begin, since a picture decoded ahead answers inside Doc.Open.
    connect(&Doc, &TImageViewerDoc::previewReady, this, &TframeImageViewer::docPreview);
    connect(&Doc, &TImageViewerDoc::loaded, this, [this] { docFinished(true); });
    connect(&Doc, &TImageViewerDoc::failed, this, [this] { docFinished(false); });
    UpdateCommandStates();
}

TframeImageViewer::~TframeImageViewer()
{
    stopMovie();
    // Override cursors form one stack for the whole application. A tab closed in the middle of a
    // load never reaches docFinished, so it has to take its own cursor off here.
    if (m_waitCursor)
        QApplication::restoreOverrideCursor();
}

bool TframeImageViewer::event(QEvent* e)
{
    // Ctrl+B and Ctrl+L step back and forward even where they are bound as shortcuts elsewhere. Qt
    // first sends a ShortcutOverride; accepting it makes the key arrive as a KeyPress, and only
    // that second event moves. Moving on both would skip a picture.
    if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // Key and modifiers are compared as one value, so Ctrl+Shift+B does not match and takes
        // the normal way.
        const QKeyCombination key = k->keyCombination();
        const bool back = key == QKeyCombination(Qt::ControlModifier, Qt::Key_B);
        const bool next = key == QKeyCombination(Qt::ControlModifier, Qt::Key_L);
        if (back || next) {
            // Taking the override turns the key into a key press here instead of a shortcut.
            if (e->type() == QEvent::KeyPress) {
                if (back)
                    actIVNavBackExecute();
                else
                    actIVNavNextExecute();
            }
            e->accept();
            return true;
        }
    }
    return TframePage::event(e);
}

// Makes one command reachable in two ways: as an action for menus, buttons and keys, and as a
// handler called name + "Execute" for Execute. Both run the same function. An empty icon or
// shortcut is left out.
QAction* TframeImageViewer::addAction(const QString& name, const QString& caption, const QString& icon,
                                      std::function<void()> fn, const QString& shortcut)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (!icon.isEmpty())
        a->setIcon(QIcon::fromTheme(icon));
    if (!shortcut.isEmpty()) {
        a->setShortcut(QKeySequence::fromString(shortcut));
        // Limits the key to the time when the focus is inside this frame. Such a shortcut works
        // only once the action belongs to the widget, which the next line sees to; the class name
        // is needed there because this method hides the one of QWidget.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        QWidget::addAction(a);
    }
    // The connection keeps a copy of fn, so fn can still be moved into the handler table below.
    // Moving it first would leave the action with an empty function.
    connect(a, &QAction::triggered, this, [fn] { fn(); });
    m_actions.insert(name, a);
    // Run by name through the routing table's row for this command.
    SetHandler(name + QStringLiteral("Execute"), std::move(fn));
    return a;
}

void TframeImageViewer::buildActions()
{
    // Turns a plain filter function into a command that passes it to applyFilter when triggered.
    auto filter = [this](auto f) { return [this, f] { applyFilter(f); }; };
    // A filter with a dialog of its own: shown on a fresh dialog each time.
    auto filterDialog = [this](auto dialogType) {
        return [this] {
            // The argument carries nothing but the type. The dialog lives on the stack for one
            // run, and by its end runFilterDialog has stored the settings and handed the result to
            // Doc.
            typename decltype(dialogType)::type d;
            runFilterDialog(d);
        };
    };
    addAction("actIVNavBack", "&Back", "go-previous", [this] { actIVNavBackExecute(); }, "PgUp");
    addAction("actIVNavNext", "&Next", "go-next", [this] { actIVNavNextExecute(); }, "PgDown");
    addAction("actIVNavTop", "&First", "go-first", [this] { actIVNavTopExecute(); }, "Home");
    addAction("actIVNavBottom", "&Last", "go-last", [this] { actIVNavBottomExecute(); }, "End");
    addAction("actPagedBack", "Page &Back", "go-previous-view", [this] { btnPagedBackClick(); }, "Ctrl+Shift+Left");
    addAction("actPagedNext", "Page &Next", "go-next-view", [this] { btnPagedNextClick(); }, "Ctrl+Shift+Right");
    addAction("actIVZoomIn", "Zoom &In", "zoom-in", [this] { actIVZoomInExecute(); });
    addAction("actIVZoomOut", "Zoom &Out", "zoom-out", [this] { actIVZoomOutExecute(); });
    // The menu is created later, in buildUi. The lambda reads the member only when triggered, so
    // the order of construction does not matter here.
    addAction("actIVZoomNormal", "&100%", "zoom-original", [this] { popZoomOptions->popup(QCursor::pos()); });
    addAction("actViewFullscreen", "&Full Screen", "view-fullscreen", [this] {
        if (Doc.FileName().isEmpty())
            return;
        ShowFullscreenFile(Doc.FileName(), window(), opts().IV_SSInt);
    });
    auto* fit = addAction("actSettingsFitToWindow", "&Fit to Window", "zoom-fit-best", [this] {
        // By the time triggered arrives the check mark has already flipped, so isChecked is the
        // new value. It is written to the shared options too, from which the next viewer starts.
        FitToWindow = Action("actSettingsFitToWindow")->isChecked();
        opts().IV_FitToWindow = FitToWindow;
        layoutPanel();
    });
    fit->setCheckable(true);
    auto* center = addAction("actSettingsCenterInWindow", "&Center in Window", "format-justify-center", [this] {
        CenterInWindow = Action("actSettingsCenterInWindow")->isChecked();
        opts().IV_CenterInWindow = CenterInWindow;
        layoutPanel();
    });
    center->setCheckable(true);
    auto* grid = addAction("actSettingsDrawGrid", "&Draw Grid", "view-grid", [this] {
        opts().IV_DrawGrid = Action("actSettingsDrawGrid")->isChecked();
        m_canvas->update();
        pnlImage->update();
    });
    grid->setCheckable(true);
    addAction("actSettingsSetupGrid", "&Setup Grid...", "configure", [this] {
        m_services.OpenPath(QStringLiteral("about://settings"));
    });
    addAction("actSlideShowPlayToggle", "&Play / Pause", "media-playback-start", [this] { toggleSlideShow(); });
    addAction("actIVSlideShowPlay", "&Play", "media-playback-start", [this] { tmrSlideShow->start(); });
    addAction("actIVSlideShowPause", "P&ause", "media-playback-pause", [this] { tmrSlideShow->stop(); });
    addAction("actIVSlideShowSetup", "&Interval...", "preferences-system-time", [this] { actIVSlideShowSetupExecute(); });

    addAction("actIVUndo", "&Undo", "edit-undo", [this] { actIVUndoExecute(); });
    addAction("actIVFlipHoriz", "Flip &Horizontal", "object-flip-horizontal", filter(&Filters::FlipHorizontal));
    addAction("actIVFlipVert", "Flip &Vertical", "object-flip-vertical", filter(&Filters::FlipVertical));
    addAction("actIVRotateLeft90", "Rotate &Left 90 Degrees", "object-rotate-left", filter(&Filters::RotateLeft90));
    addAction("actIVRotateRight", "Rotate &Right 90 Degrees", "object-rotate-right", filter(&Filters::RotateRight90));
    addAction("actIFGreyscale", "&Greyscale", "", filter(&Filters::Greyscale));
    addAction("actFGreyScale", "&Gray Scale", "", filter(&Filters::Greyscale));
    addAction("actIFNormalize", "&Normalize", "", [this] {
        // Tested before the question, so nothing is asked without a picture. applyFilter tests
        // again, which changes nothing, as a running movie has already become a still here.
        if (!stillPicture())
            return;
        const bool each = TryAskBoolean(QStringLiteral("Normalize"), QStringLiteral("Each Channel?")).value_or(false);
        applyFilter([each](const QImage& i) { return Filters::Normalize(i, each); });
    });
    addAction("actIFPixilate", "&Pixilate", "", [this] {
        if (!stillPicture())
            return;
        const auto size = TryAskScrollBarValue(QStringLiteral("Sharpen"), 255);
        if (!size || *size < 1)
            return;  // cancelled: nothing changes
        const bool resample = m_services.Ask(QStringLiteral("Use Resample Filter (Slower) ?")) == kYes;
        const int n = *size;
        applyFilter([n, resample](const QImage& i) { return Filters::Pixelate(i, n, resample); });
    });
    addAction("actIFContour", "Contour", "", [this] {
        if (!stillPicture())
            return;
        const bool gamma = TryAskBoolean(QStringLiteral("Contour"), QStringLiteral("Gamma Correction")).value_or(false);
        applyFilter([gamma](const QImage& i) { return Filters::Contour(i, gamma); });
    });
    addAction("actIFSphere", "S&phere", "", filter(&Filters::Sphere));
    addAction("actFilterSepia", "&Sepia Effect", "", filter(&Filters::Sepia));
    addAction("actIFEmboss", "&Emboss", "", filterDialog(std::type_identity<TfrmFilterEmbossNew>{}));
    addAction("actIFBlurMotion", "Blur &Motion", "", filterDialog(std::type_identity<TfrmFilterRadialBlur>{}));
    addAction("actFilterGamma", "&Gamma Correction", "", filterDialog(std::type_identity<TfrmFilterGamma>{}));
    addAction("actIFColorize", "&Colorize", "", filterDialog(std::type_identity<TfrmFilterColorize>{}));
    addAction("actIFColorReplace", "Rep&lace Color", "", filterDialog(std::type_identity<TfrmFilterReplaceColor>{}));
    addAction("actIFSharpen", "&Sharpen", "", filterDialog(std::type_identity<TfrmFilterSharpen>{}));
    addAction("actIFBlurRadial", "Blur &Radial", "", [] {});  // listed with the filters; does nothing
    addAction("actIVToolsResize", "&Resize Image", "transform-scale", [this] { actIVToolsResizeExecute(); });
    addAction("actIVCopy", "&Copy", "edit-copy", [this] { actIVCopyExecute(); });
    addAction("actIVCut", "Cu&t", "edit-cut", [] {});
    addAction("actIVPaste", "&Paste", "edit-paste", [this] { actIVPasteExecute(); });
    addAction("actIVOpen", "&Open...", "document-open", [this] { actIVOpenExecute(); });
    addAction("actIVSave", "&Save", "document-save", [this] { actIVSaveExecute(); });
    addAction("actIVSaveAs", "Save &As...", "document-save-as", [this] { actIVSaveAsExecute(); });
    // New image in the viewer is not built yet: the command stays disabled and says so if run.
    addAction("actIVNew", "&New", "document-new", [this] {
        m_services.InformTitled(QStringLiteral("Vistrel"), QStringLiteral("WIP"));
    })->setEnabled(false);
    addAction("actFileOpCopy", "&Copy Current File", "edit-copy", [this] { copyOrMoveCurrent(false); });
    addAction("actFileOpMove", "&Move Current File", "go-jump", [this] { copyOrMoveCurrent(true); });
    addAction("actFileOpDelete", "&Delete Current File", "edit-delete", [this] { actFileOpDeleteExecute(); });
    addAction("actTagToggle", "&Toggle Tag", "bookmark-new", [this] { actTagToggleExecute(); }, "Ctrl+T");
    addAction("actTagsClear", "C&lear Tag List", "edit-clear", [this] {
        if (m_services.Ask(QStringLiteral("This will clear the tag list, are you sure?")) == kNo)
            return;
        // Clearing leaves an empty list file in place. The message appears only when the write
        // succeeded.
        if (WriteFileAtomic(opts().TaggedFiles, QByteArray()).ok())
            m_services.ShowStatus(QStringLiteral("Tag List Has Been Cleared!"));
    }, "Ctrl+Shift+Alt+T");
    addAction("actToolsTagManager", "Tag &Manager", "document-edit", [this] {
        if (m_services.Ask(QStringLiteral("This will open a seperate editor, okay to continue?")) == kYes)
            m_services.OpenPath(opts().TaggedFiles);
    }, "Ctrl+Shift+T");
    addAction("actCatManager", "Category &Manager", "", [this] {
        // This command belongs to the main window. When it offers no such action, nothing happens.
        if (QAction* a = m_services.Action(QStringLiteral("actToolsCategoryManager")))
                a->trigger();
    });
    addAction("actFileHexEdit", "View in &Hex Editor", "document-properties", [this] { actFileHexEditExecute(); }, "Ctrl+H");
    addAction("actFileImageEditor", "View in &Image Editor", "image-x-generic", [] {}, "Ctrl+I");  // does nothing
    addAction("actToolsDirBrowser", "Go To Directory &Browser", "folder-open", [this] {
        if (!Doc.FileName().trimmed().isEmpty() && PathIsFile(Doc.FileName()))
            m_services.OpenPath(folderOf(Doc.FileName()));
    });
}

void TframeImageViewer::buildUi()
{
    // Dark page; the bars stay light so that the theme's dark icons remain readable.
    setStyleSheet(QStringLiteral("#frameImageViewer { background: #1E1E1E; } #pnlInfo QLabel { color: white; }"
                                 " #tbImageViewer, #pnlImageViewer_Footer, #pnlPaged { background: #E4E4E4; }"));
    setAutoFillBackground(true);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    popZoomOptions = new QMenu(this);
    for (int level = ViewerZoom::MinLevel; level <= ViewerZoom::MaxLevel; ++level) {
        QAction* a = popZoomOptions->addAction(ViewerZoom::Caption(level));
        a->setObjectName(QStringLiteral("mnuZoom") + QString::number(level));
        a->setCheckable(true);
        // The level stored with each entry is what mnuZoomItemClick and docFinished compare to set
        // the check marks.
        a->setData(level);
        connect(a, &QAction::triggered, this, [this, level] { mnuZoomItemClick(level); });
    }
    // Finds the entry by its position, with level n at place n - 1. This holds only while the
    // levels begin at 1.
    popZoomOptions->setDefaultAction(popZoomOptions->actions().at(ViewerZoom::NormalLevel - 1));

    // The menus, toolbar and footer share the same action objects, so one setEnabled in
    // UpdateCommandStates greys a command in all these places.
    auto* popFilters = new QMenu(QStringLiteral("&Filters"), this);
    QMenu* rot = popFilters->addMenu(QStringLiteral("&Rotate"));
    rot->addActions({Action("actIVRotateLeft90"), Action("actIVRotateRight")});
    QMenu* flip = popFilters->addMenu(QStringLiteral("F&lip"));
    flip->addActions({Action("actIVFlipHoriz"), Action("actIVFlipVert")});
    for (const char* n : {"actIFGreyscale", "actFGreyScale", "actIFNormalize", "actIFPixilate", "actIFContour",
                          "actIFSphere", "actFilterSepia", "actIFEmboss", "actIFBlurMotion", "actFilterGamma",
                          "actIFColorize", "actIFColorReplace", "actIFSharpen", "actIFBlurRadial"})
        popFilters->addAction(Action(n));

    auto* popFileOps = new QMenu(this);
    popFileOps->addActions({Action("actFileOpCopy"), Action("actFileOpMove"), Action("actFileOpDelete")});
    auto* popSlideShow = new QMenu(this);
    popSlideShow->addActions({Action("actIVSlideShowPlay"), Action("actIVSlideShowPause"), Action("actIVSlideShowSetup")});

    tbImageViewer = new QToolBar(this);
    tbImageViewer->setObjectName(QStringLiteral("tbImageViewer"));
    tbImageViewer->setIconSize(QSize(32, 32));
    auto dropper = [this](const QString& text, const QString& icon, QMenu* menu) {
        auto* b = new QToolButton(tbImageViewer);
        b->setText(text);
        b->setIcon(QIcon::fromTheme(icon));
        b->setMenu(menu);
        b->setPopupMode(QToolButton::InstantPopup);
        tbImageViewer->addWidget(b);
    };
    dropper(QStringLiteral("File"), QStringLiteral("document-multiple"), popFileOps);
    dropper(QStringLiteral("Slide Show"), QStringLiteral("view-presentation"), popSlideShow);
    dropper(QStringLiteral("Filters"), QStringLiteral("color-management"), popFilters);
    dropper(QStringLiteral("Zoom"), QStringLiteral("zoom"), popZoomOptions);
    tbImageViewer->addSeparator();
    tbImageViewer->addActions({Action("actToolsDirBrowser"), Action("actFileHexEdit"), Action("actIVSave"),
                               Action("actIVSaveAs")});
    tbImageViewer->addSeparator();
    tbImageViewer->addActions({Action("actIVFlipHoriz"), Action("actIVFlipVert"), Action("actIVRotateLeft90"),
                               Action("actIVRotateRight"), Action("actIVToolsResize")});
    tbImageViewer->addSeparator();
    tbImageViewer->addActions({Action("actIVZoomIn"), Action("actIVZoomOut"), Action("actViewFullscreen")});
    lay->addWidget(tbImageViewer);

    pnlPaged = new QWidget(this);
    pnlPaged->setObjectName(QStringLiteral("pnlPaged"));
    auto* paged = new QHBoxLayout(pnlPaged);
    btnPagedBack = new QPushButton(QStringLiteral(" &Back"), pnlPaged);
    btnPagedBack->setToolTip(QStringLiteral("Page Back (CTRL+Shift+Left)"));
    lblPaged = new QLabel(pnlPaged);
    lblPaged->setAlignment(Qt::AlignCenter);
    btnPagedNext = new QPushButton(QStringLiteral("&Next "), pnlPaged);
    btnPagedNext->setToolTip(QStringLiteral("Page Next (CTRL+Shift+Right)"));
    paged->addWidget(btnPagedBack);
    paged->addWidget(lblPaged, 1);
    paged->addWidget(btnPagedNext);
    connect(btnPagedBack, &QPushButton::clicked, this, [this] { btnPagedBackClick(); });
    connect(btnPagedNext, &QPushButton::clicked, this, [this] { btnPagedNextClick(); });
    pnlPaged->hide();
    lay->addWidget(pnlPaged);

    sbImage = new QScrollArea(this);
    sbImage->setObjectName(QStringLiteral("sbImage"));
    sbImage->setFrameShape(QFrame::NoFrame);
    // The scroll area must leave the size of its widget alone, because layoutPanel decides it. A
    // resizable widget would be stretched to the viewport and the computed size would be lost.
    sbImage->setWidgetResizable(false);
    m_canvas = new TViewerCanvas(this, sbImage);
    pnlImage = new TViewerPanel(this, m_canvas);
    pnlImage->hide();
    sbImage->setWidget(m_canvas);
    // Both the viewport and the area are watched: the wheel has to be caught before it scrolls,
    // and a resize of the viewport has to lay the picture out again.
    sbImage->viewport()->installEventFilter(this);
    sbImage->installEventFilter(this);
    sbImage->setContextMenuPolicy(Qt::CustomContextMenu);
    popContext = new QMenu(this);
    popContext->addMenu(popFilters);
    popContext->addSeparator();
    popContext->addActions({Action("actIVUndo"), Action("actIVCopy"), Action("actIVPaste"), Action("actIVSave"),
                            Action("actIVSaveAs"), Action("actIVOpen")});
    popContext->addSeparator();
    mnuFolder = popContext->addMenu(QStringLiteral("Folder (&Copy)"));
    mnuFolderMove = popContext->addMenu(QStringLiteral("Folder (&Move)"));
    popContext->addActions({Action("actFileOpCopy"), Action("actFileOpMove"), Action("actFileOpDelete")});
    popContext->addSeparator();
    popContext->addActions({Action("actTagToggle"), Action("actToolsDirBrowser"), Action("actFileHexEdit")});
    popContext->addSeparator();
    popContext->addAction(QStringLiteral("&Close"), this, [this] {
        m_services.CloseActiveTab();
    });
    // The folder submenus are filled anew at each opening, as sendToFolder and other pages can
    // have changed the stored list since.
    connect(sbImage, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        fillContextFolders();
        popContext->popup(sbImage->mapToGlobal(pos));
    });
    lay->addWidget(sbImage, 1);

    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("pnlImageViewer_Footer"));
    auto* fl = new QHBoxLayout(footer);
    fl->setContentsMargins(4, 2, 4, 2);
    auto button = [footer, fl](QAction* a) {
        auto* b = new QToolButton(footer);
        b->setDefaultAction(a);
        fl->addWidget(b);
        return b;
    };
    button(Action("actIVNavTop"));
    button(Action("actIVNavBack"));
    button(Action("actSlideShowPlayToggle"));
    button(Action("actIVNavNext"));
    button(Action("actIVNavBottom"));
    sbPos = new QSlider(Qt::Horizontal, footer);
    sbPos->setObjectName(QStringLiteral("sbPos"));
    sbPos->setPageStep(5);
    sbPos->setRange(0, 0);
    fl->addWidget(sbPos, 1);
    // While the handle is dragged no picture is loaded; the one under the handle at release is.
    // Without the flag, each position passed on the way would start a load.
    connect(sbPos, &QSlider::sliderPressed, this, [this] { TrackUpdating = true; });
    connect(sbPos, &QSlider::sliderReleased, this, [this] {
        TrackUpdating = false;
        if (sbPos->value() != Doc.SiblingIndex())
            GoToSibling(sbPos->value());
    });
    // Serves moves without a drag, such as keys and clicks beside the handle, which load at once.
    // Code that sets the slider itself raises TrackUpdating first, and the comparison with the
    // current index stops a reload of the picture on show.
    connect(sbPos, &QSlider::valueChanged, this, [this](int v) {
        if (!TrackUpdating && !sbPos->isSliderDown() && v != Doc.SiblingIndex())
            GoToSibling(v);
    });
    popAddToCategory = new QMenu(this);
    connect(popAddToCategory, &QMenu::aboutToShow, this, [this] { fillCategoryMenu(); });
    auto* btnAddToCat = new QToolButton(footer);
    btnAddToCat->setIcon(QIcon::fromTheme(QStringLiteral("tag")));
    btnAddToCat->setToolTip(QStringLiteral("Add Current Image to Category"));
    btnAddToCat->setMenu(popAddToCategory);
    btnAddToCat->setPopupMode(QToolButton::InstantPopup);
    fl->addWidget(btnAddToCat);
    button(Action("actTagToggle"));
    button(Action("actIVZoomIn"));
    button(Action("actIVZoomNormal"));
    button(Action("actIVZoomOut"));
    auto* popSettings = new QMenu(this);
    popSettings->addActions({Action("actSettingsFitToWindow"), Action("actSettingsCenterInWindow"),
                             Action("actSettingsDrawGrid"), Action("actSettingsSetupGrid")});
    auto* btnSettings = new QToolButton(footer);
    btnSettings->setIcon(QIcon::fromTheme(QStringLiteral("configure")));
    btnSettings->setMenu(popSettings);
    btnSettings->setPopupMode(QToolButton::InstantPopup);
    fl->addWidget(btnSettings);
    lay->addWidget(footer);

    pnlInfo = new QWidget(this);
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    auto* il = new QHBoxLayout(pnlInfo);
    il->setContentsMargins(6, 2, 6, 2);
    // Each value label is filed in m_info under its name. fillInfo, showPageIndex and afterEdit
    // look labels up by these names and use the result without a null test, so a name changed here
    // must change there too.
    for (auto [caption, name] : {std::pair{"Filename : ", "lblFilename"}, {"  Width : ", "lblWidth"},
                                 {"  Height : ", "lblHeight"}, {"MP : ", "lblMP"}, {"MD5 : ", "lblMD5"},
                                 {"  Size : ", "lblSize"}, {"Index : ", "lblIndex"}, {" Of : ", "lblTotal"}}) {
        il->addWidget(new QLabel(QString::fromLatin1(caption), pnlInfo));
        auto* v = new QLabel(pnlInfo);
        v->setObjectName(QString::fromLatin1(name));
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        il->addWidget(v);
        m_info.insert(QString::fromLatin1(name), v);
    }
    il->addStretch();
    lay->addWidget(pnlInfo);
}

// ---- Loading -------------------------------------------------------------------------------

void TframeImageViewer::stopMovie()
{
    if (!m_movie)
        return;
    m_movie->stop();
    // Deletion waits for the event loop, so a movie that is just delivering a signal is not pulled
    // away under it. The member is cleared at once, and from then on painting uses the still
    // picture.
    m_movie->deleteLater();
    m_movie = nullptr;
}

bool TframeImageViewer::OpenDocument(const QString& path)
{
    // The unsaved picture is asked about before anything changes: a refusal returns false with the
    // old picture still in place.
    if (Doc.Modified() && !confirmDiscard())
        return false;
    // The picture decodes on a worker: true means the load started (or a picture decoded
    // ahead was shown); a file that fails says so on the status line when the decode ends.
    m_hostOpen = true;
    // The flag set above must be in place before this call, since docFinished reads and clears it
    // and may run inside. For the same reason a failure can already be known on the next line; one
    // that comes later does not alter the result returned here.
    LoadFromFile(path);
    return Doc.State() != ViewerLoadState::Failed;
}

// Shows a picture that has no file, such as one handed over from elsewhere. A null image is
// rejected before anything is touched. The picture is marked as modified from the start, because
// it exists nowhere on disk and SaveDocument must offer to keep it.
bool TframeImageViewer::OpenBitmap(const QImage& image)
{
    if (image.isNull())
        return false;
    stopMovie();
    Doc.SetUntitled(image);
    ZoomSize = Doc.Bitmap().size();
    Zoom = 0;
    pnlPaged->hide();
    sbPos->setRange(0, 0);
    layoutPanel();
    SetModified(true);
    fillInfo();
    UpdateCommandStates();
    return true;
}

// Starts a load and returns while it may still be running; docFinished does the rest. It does not
// ask about unsaved changes, so a caller must have settled them with confirmDiscard or by clearing
// the modified flag.
void TframeImageViewer::LoadFromFile(const QString& path)
{
    m_loadClock.start();
    // A second load can start before the first has ended. The flag keeps it to one pushed cursor,
    // matching the single restore in docFinished.
    if (!m_waitCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_waitCursor = true;
    }
    TrackUpdating = false;
    m_services.SetAddressText(path);
    m_services.AddToMRU(QStringLiteral("MRU"), path, 500);
    m_services.RebuildMenus();
    SetTimerIntervalKeepingWait(tmrSlideShow, opts().IV_SSInt > 0 ? opts().IV_SSInt : 5000);
    LastStatus = QStringLiteral("Loading [") + fileNameOnly(path) + QStringLiteral("]...");
    m_services.ShowStatus(LastStatus);
    m_services.AddToMRU(QStringLiteral("History"), path, 500);
    // The movie and the scaled copy belong to the previous picture and must be gone before the new
    // one can answer.
    stopMovie();
    m_scaled = QImage();
    // The document decodes on a worker and answers with loaded() or failed(), handled below;
    // a picture decoded ahead answers before Open returns.
    Doc.Open(path, sbImage->viewport()->size());
}

// Shows the quick picture that comes before the full decode. ZoomSize has to take its size, or
// FitImage would read the difference as a zoom. The full picture sets ZoomSize again in
// docFinished.
void TframeImageViewer::docPreview()
{
    ZoomSize = Doc.Preview().size();
    m_scaled = QImage();
    layoutPanel();
}

// The common end of each load, good or bad: it puts view, caption, cursor, slider, labels and
// commands in step with Doc. It can run inside LoadFromFile, so it must not count on anything done
// after Doc.Open returns.
void TframeImageViewer::docFinished(bool loaded)
{
    const QString path = Doc.FileName();
    // The movie is only for display and plays beside the decoded picture in Doc. If it cannot be
    // opened the member stays null and the still picture is shown.
    if (loaded && animatedFile(path) && (m_movie = openMovie(path, this))) {
        // Frames are decoded as they come and not kept, so a long animation does not fill the
        // memory.
        m_movie->setCacheMode(QMovie::CacheNone);
        connect(m_movie, &QMovie::frameChanged, pnlImage, [this] { pnlImage->update(); });
        m_movie->start();
    }
    // Equal to the picture's own size, this tells FitImage that no zoom is in force.
    ZoomSize = loaded ? Doc.Bitmap().size() : QSize(0, 0);
    Zoom = ViewerZoom::NormalLevel;
    m_scaled = QImage();
    updatePageBar();
    layoutPanel();
    SetModified(false);
    if (m_waitCursor) {
        QApplication::restoreOverrideCursor();
        m_waitCursor = false;
    }
    if (loaded)
        LastStatus = QStringLiteral("Loaded [") + fileNameOnly(path) + QStringLiteral("] in ")
            + FormatMilliseconds(quint32(m_loadClock.elapsed()));
    else
        LastStatus = QStringLiteral("Unable to load [") + path + QStringLiteral("]!")
            + (Doc.LoadError().isEmpty() ? QString() : QStringLiteral(" - ") + Doc.LoadError());
    m_services.ShowStatus(LastStatus);
    if (m_hostOpen && loaded) {
        // The main window said so when it opened the file; the load ended only now.
        m_services.ShowStatus(QStringLiteral("Loaded - [") + fileNameOnly(path) + QLatin1Char(']'));
    }
    m_hostOpen = false;
    for (QAction* a : popZoomOptions->actions())
        a->setChecked(a->data().toInt() == ViewerZoom::NormalLevel);
    // Setting the slider emits valueChanged, which would load a picture. The flag holds that back
    // until range and value agree with Doc.
    TrackUpdating = true;
    // Positions count from 0, so 12 files give a range of 0 to 11. An empty list gives 0 to 0, and
    // the index -1 is shown as 0.
    sbPos->setRange(0, std::max(0, int(Doc.Siblings().size()) - 1));
    sbPos->setValue(std::max(0, Doc.SiblingIndex()));
    TrackUpdating = false;
    fillInfo();
    // The icon shows what a click would do: remove for a file that is in the tag list, add for one
    // that is not. Without a list file set up no lookup is made.
    Action("actTagToggle")->setIcon(QIcon::fromTheme(
        !opts().TaggedFiles.isEmpty() && ListFileContains(opts().TaggedFiles, Doc.FileName()) ? "bookmark-remove" : "bookmark-new"));
    UpdateCommandStates();
}

// Gives the full picture, or the preview until there is one. It must stay a reference: paintPanel
// compares its address with that of Doc.Bitmap() to tell the two apart.
const QImage& TframeImageViewer::shownPicture() const
{
    return Doc.Bitmap().isNull() ? Doc.Preview() : Doc.Bitmap();
}

void TframeImageViewer::fillInfo()
{
    const QString path = Doc.FileName();
    auto set = [this](const char* n, const QString& t) { m_info.value(QString::fromLatin1(n))->setText(t); };
    set("lblFilename", path.isEmpty() ? QStringLiteral("Untitled") : DisplayFileName(fileNameOnly(path)));
    set("lblWidth", IntToStrThousands(Doc.Bitmap().width()));
    set("lblHeight", IntToStrThousands(Doc.Bitmap().height()));
    set("lblMP", MegapixelText(Doc.Bitmap().width(), Doc.Bitmap().height()));
    set("lblIndex", QString::number(Doc.SiblingIndex()));
    set("lblTotal", QString::number(Doc.Siblings().size()));
    set("lblMD5", QString());
    // A picture without a file has neither a size on disk nor a digest, so both labels stay empty.
    if (path.isEmpty()) {
        set("lblSize", QString());
        return;
    }
    set("lblSize", FormatByteSize(quint64(std::max<qint64>(0, FileSizeOf(path)))));
    // The digest reads the whole file: it comes from a worker, and only for the file still shown.
    const int generation = ++m_infoGeneration;
    // Each call raises the generation, and a digest counts only if its number is still the latest.
    // When file A starts as 1 and file B as 2, A's late answer finds 2 and is dropped. The path is
    // copied into the worker, as Doc may have moved on by then.
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, generation] {
        if (generation == m_infoGeneration && watcher->future().resultCount() > 0)
            m_info.value(QStringLiteral("lblMD5"))->setText(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(IOPool().Run([path] { return FileMD5(path); }));
}

// Reads a label by name. The page caption is not in m_info and is answered separately; an unknown
// name gives an empty text.
QString TframeImageViewer::InfoText(const QString& label) const
{
    const QLabel* l = m_info.value(label);
    return l ? l->text() : (label == QLatin1String("lblPaged") ? lblPaged->text() : QString());
}

void TframeImageViewer::updatePageBar()
{
    const bool paged = Doc.IsPaged();
    pnlPaged->setVisible(paged);
    lblPaged->setText(paged ? Doc.PageCaption() : QString());
}

// Has to run after fillInfo, which writes the plain numbers into the same two labels. For the
// fourth of 12 files, at the first of its 5 pages, they read "3 [0]" and "11 [4]".
void TframeImageViewer::showPageIndex()
{
    // After a page move the position pair also names the page, both counted from 0:
    // "index [page]" of "last index [last page]".
    m_info.value(QStringLiteral("lblIndex"))->setText(QStringLiteral("%1 [%2]").arg(Doc.SiblingIndex()).arg(Doc.PageIndex()));
    m_info.value(QStringLiteral("lblTotal"))
        ->setText(QStringLiteral("%1 [%2]").arg(int(Doc.Siblings().size()) - 1).arg(Doc.PageCount() - 1));
}

QString TframeImageViewer::PagedCaption() const { return lblPaged->text(); }

void TframeImageViewer::btnPagedNextClick()
{
    if (!Doc.IsPaged() || Doc.Bitmap().isNull())
        return;
    // Forward goes round: in a file of 5 pages, page 4 is followed by page 0. Back does not go
    // round and stops at page 0.
    const int next = Doc.PageIndex() + 1 >= Doc.PageCount() ? 0 : Doc.PageIndex() + 1;
    // The order matters. A file with a single page leaves before any question is asked, and the
    // question comes before ShowPage because that replaces the edited picture. If the page cannot
    // be shown, the view stays as it was.
    if (next == Doc.PageIndex() || !confirmDiscard() || !Doc.ShowPage(next))
        return;
    // Pages of one file can differ in size, so the zoom size and the scaled copy must not carry
    // over.
    ZoomSize = Doc.Bitmap().size();
    m_scaled = QImage();
    updatePageBar();
    layoutPanel();
    fillInfo();
    showPageIndex();
    SetModified(false);
}

void TframeImageViewer::btnPagedBackClick()
{
    // Tested before confirmDiscard, so at the first page the user is not asked about changes for a
    // step that cannot happen.
    if (!Doc.IsPaged() || Doc.Bitmap().isNull() || Doc.PageIndex() <= 0)
        return;
    if (!confirmDiscard() || !Doc.ShowPage(Doc.PageIndex() - 1))
        return;
    ZoomSize = Doc.Bitmap().size();
    m_scaled = QImage();
    updatePageBar();
    layoutPanel();
    fillInfo();
    showPageIndex();
    SetModified(false);
}

void TframeImageViewer::SetModified(bool modified)
{
    Doc.SetModified(modified);
    const QString name = Doc.FileName().isEmpty() ? QStringLiteral("Untitled") : fileNameOnly(Doc.FileName());
    SetPagePath(Doc.FileName().isEmpty() ? QStringLiteral("Untitled") : Doc.FileName());
    SetTabIcon(FileKindIcon(FileKindOf(Doc.FileName())));
    SetCaption(modified ? name + QStringLiteral(" - *") : name);
}

QString TframeImageViewer::GetCurrentItem() const { return currentFile(); }

// The entry at the current place in the sibling list, empty when the index points outside it. The
// file commands work on this and not on Doc.FileName(), so they are disabled for a picture that
// has no place in a folder.
QString TframeImageViewer::currentFile() const
{
    return Doc.SiblingIndex() >= 0 && Doc.SiblingIndex() < Doc.Siblings().size() ? Doc.Siblings().at(Doc.SiblingIndex()) : QString();
}

// ---- Navigation ----------------------------------------------------------------------------

bool TframeImageViewer::confirmDiscard()
{
    // True tells the caller that it may replace the picture. Any answer but Yes clears only the
    // mark and leaves the pixels, so the same changes are not asked about twice.
    if (!Doc.Modified())
        return true;
    if (m_services.Ask(kModifiedQuestion) != kYes) {
        Doc.SetModified(false);  // No: the changes are dropped
        return true;
    }
    // Saving can turn into Save As, which the user may cancel, and it returns nothing. The
    // modified mark is therefore the only sign of whether it worked.
    actIVSaveExecute();
    return !Doc.Modified();  // a cancelled or failed save keeps the image on screen
}

void TframeImageViewer::GoToSibling(int index)
{
    if (Doc.Siblings().isEmpty())
        return;
    // Callers pass indexes beyond both ends, such as -1 from the first picture or the count from
    // the last. They are wrapped into the list here, which needs at least one entry, hence the
    // test above.
    index = WrapSiblingIndex(index, int(Doc.Siblings().size()));
    if (!confirmDiscard())
        return;
    LoadFromFile(Doc.Siblings().at(index));
}

void TframeImageViewer::actIVNavBackExecute() { GoToSibling(Doc.SiblingIndex() - 1); }
void TframeImageViewer::actIVNavNextExecute() { GoToSibling(Doc.SiblingIndex() + 1); }
void TframeImageViewer::actIVNavTopExecute() { GoToSibling(0); }
void TframeImageViewer::actIVNavBottomExecute() { GoToSibling(int(Doc.Siblings().size()) - 1); }

void TframeImageViewer::toggleSlideShow()
{
    if (tmrSlideShow->isActive())
        tmrSlideShow->stop();
    else
        tmrSlideShow->start();
    Action("actSlideShowPlayToggle")->setIcon(QIcon::fromTheme(tmrSlideShow->isActive() ? "media-playback-pause"
                                                                                        : "media-playback-start"));
}

void TframeImageViewer::actIVSlideShowSetupExecute()
{
    // The dialog works in seconds, the timer and the option in milliseconds: an interval of 5000
    // is offered as 5, and an answer of 8 is kept as 8000. Zero or less falls back to 5000.
    const int answer = AskSlideShowInterval(tmrSlideShow->interval() / 1000);
    const int ms = answer <= 0 ? 5000 : answer * 1000;
    SetTimerIntervalKeepingWait(tmrSlideShow, ms);
    opts().IV_SSInt = ms;
}

// ---- Zoom and layout -----------------------------------------------------------------------

void TframeImageViewer::mnuZoomItemClick(int level)
{
    if ((Doc.FileName().isEmpty() && Doc.SiblingIndex() == -1 && Doc.Bitmap().isNull()) || Doc.Bitmap().isNull()
        || Doc.Bitmap().width() == 0)
        return;
    Zoom = std::clamp(level, ViewerZoom::MinLevel, ViewerZoom::MaxLevel);
    for (QAction* a : popZoomOptions->actions())
        a->setChecked(a->data().toInt() == Zoom);
    if (Zoom != ViewerZoom::NormalLevel) {
        // Only the first step away from 100% records centring and fitting, as 2 for on and 1 for
        // off, with -1 for nothing recorded. Going through several levels thus still returns to
        // the settings the user had at the start.
        if (SavedCenter == -1) {
            SavedCenter = CenterInWindow ? 2 : 1;
            SavedFit = FitToWindow ? 2 : 1;
        }
        FitToWindow = Zoom != 5;
        CenterInWindow = FitToWindow;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ZoomSize = ProportionalSize(Doc.Bitmap().size(), ViewerZoom::TargetSize(Doc.Bitmap().size(), Zoom));
        QApplication::restoreOverrideCursor();
    } else {
        ZoomSize = Doc.Bitmap().size();
        // Back at the normal level the recorded settings return and the record is emptied, ready
        // for the next zoom. The actions are set too, since FitImage reads the settings from them.
        if (SavedCenter != -1) {
            CenterInWindow = SavedCenter == 2;
            FitToWindow = SavedFit == 2;
            SavedCenter = SavedFit = -1;
        }
        Action("actSettingsFitToWindow")->setChecked(FitToWindow);
        Action("actSettingsCenterInWindow")->setChecked(CenterInWindow);
    }
    const QSize box = sbImage->viewport()->size();
    // Centring is kept only if the zoomed picture leaves 10 pixels free both ways. In a viewport
    // of 800 by 600 a picture of 790 by 500 is centred, one of 791 by 500 is not.
    CenterInWindow = box.width() - 10 >= ZoomSize.width() && box.height() - 10 >= ZoomSize.height();
    Action("actSettingsFitToWindow")->setChecked(FitToWindow);
    Action("actSettingsCenterInWindow")->setChecked(CenterInWindow);
    m_scaled = QImage();
    layoutPanel();
}

void TframeImageViewer::actIVZoomInExecute() { mnuZoomItemClick(std::min(Zoom + 1, ViewerZoom::MaxLevel)); }
void TframeImageViewer::actIVZoomOutExecute() { mnuZoomItemClick(std::max(Zoom - 1, ViewerZoom::MinLevel)); }

// Computes FitSize and ImageOffset for layoutPanel and moves nothing itself. It also brings
// FitToWindow and CenterInWindow into line with their actions, so the members can differ from the
// options while a picture is enlarged.
void TframeImageViewer::FitImage()
{
    const QImage& bmp = shownPicture();
    if (bmp.isNull() || bmp.width() == 0 || bmp.height() == 0)
        return;
    const QSize view = sbImage->viewport()->size();
    QSize image = bmp.size();
    // Each side is taken on its own: the viewport less 10 where the picture is larger, else the
    // picture's own length. A picture of 1000 by 500 in a viewport of 800 by 600 gets a box of 790
    // by 500, into which it is then fitted in proportion.
    QSize box(view.width() < image.width() ? view.width() - 10 : image.width(),
              view.height() < image.height() ? view.height() - 10 : image.height());
    // A zoom is recognised only by the width of ZoomSize differing from that of the picture. A new
    // picture shown with an old ZoomSize would therefore be drawn at the wrong size.
    const bool zoomed = bmp.width() != ZoomSize.width();
    if (zoomed)
        image = box = ZoomSize;
    FitSize = ProportionalSize(image, box);
    if (!FitToWindow)
        FitSize = image;
    // Half the free space goes on each side, never less than 0: a picture 790 wide in a viewport
    // 800 wide starts at 5. A picture larger than the view starts at the corner, so that scrolling
    // reaches all of it.
    if (CenterInWindow && FitToWindow)
        ImageOffset = QPoint(std::max(0, int(std::lround(view.width() * 0.5 - FitSize.width() * 0.5))),
                             std::max(0, int(std::lround(view.height() * 0.5 - FitSize.height() * 0.5))));
    else {
        ImageOffset = QPoint(0, 0);
        CenterInWindow = false;
    }
    if (zoomed)
        FitSize = ZoomSize;
    // A picture drawn larger than its own pixels turns both settings off. Otherwise the check
    // marks decide, which also takes back the false that the branch above may have put into
    // CenterInWindow.
    if (bmp.width() < FitSize.width() || bmp.height() < FitSize.height()) {
        FitToWindow = CenterInWindow = false;
    } else {
        FitToWindow = Action("actSettingsFitToWindow")->isChecked();
        CenterInWindow = Action("actSettingsCenterInWindow")->isChecked();
    }
    // setChecked does not emit triggered, so the stored options keep what the user chose.
    Action("actSettingsFitToWindow")->setChecked(FitToWindow);
    Action("actSettingsCenterInWindow")->setChecked(CenterInWindow);
}

void TframeImageViewer::layoutPanel()
{
    const QSize view = sbImage->viewport()->size();
    // Without a picture the canvas shrinks back to the viewport, which removes the scroll bars and
    // leaves paintCanvas the visible area for its text.
    if (shownPicture().isNull()) {
        pnlImage->hide();
        pnlImage->resize(0, 0);
        m_canvas->resize(view);
        m_canvas->update();
        return;
    }
    FitImage();
    pnlImage->setGeometry(QRect(ImageOffset, FitSize));
    pnlImage->show();
    // At least the viewport, and more where the picture reaches beyond it; the excess is what
    // brings scroll bars. In a viewport of 800 by 600, a picture of 1600 by 500 placed at the
    // corner gives a canvas of 1600 by 600.
    m_canvas->resize(std::max(view.width(), ImageOffset.x() + FitSize.width()),
                     std::max(view.height(), ImageOffset.y() + FitSize.height()));
    m_canvas->update();
    pnlImage->update();
}

bool TframeImageViewer::eventFilter(QObject* o, QEvent* e)
{
    if (o == sbImage->viewport() || o == sbImage) {
        // The new layout waits for the event loop, so the scroll area first finishes its own
        // resize. Resizing the canvas in the middle of it can switch scroll bars on or off and
        // bring on the next resize.
        if (e->type() == QEvent::Resize && o == sbImage->viewport())
            QTimer::singleShot(0, this, [this] { layoutPanel(); });
        if (e->type() == QEvent::Wheel) {
            auto* w = static_cast<QWheelEvent*>(e);
            // With Alt held, Qt can report the turn of the wheel on the horizontal axis, so that
            // value is used when the vertical one is 0.
            const int delta = w->angleDelta().y() != 0 ? w->angleDelta().y() : w->angleDelta().x();
            sbImageWheel(delta, w->modifiers());
            // Swallows the event: the wheel zooms or steps here and must not scroll the area as
            // well.
            return true;
        }
    }
    return TframePage::eventFilter(o, e);
}

// Shift steps by one picture, Ctrl by five, and Alt or no key zooms. The first match wins, so
// Shift with Ctrl steps by one. Turning down goes back or zooms in: with Ctrl at index 7 it leads
// to index 2.
void TframeImageViewer::sbImageWheel(int delta, Qt::KeyboardModifiers mods)
{
    if (delta == 0)
        return;
    const bool down = delta < 0;
    if (mods & Qt::ShiftModifier)
        down ? actIVNavBackExecute() : actIVNavNextExecute();
    else if (mods & Qt::AltModifier)
        down ? actIVZoomInExecute() : actIVZoomOutExecute();
    else if (mods & Qt::ControlModifier)
        GoToSibling(Doc.SiblingIndex() + (down ? -5 : 5));
    else
        down ? actIVZoomInExecute() : actIVZoomOutExecute();
}

void TframeImageViewer::paintCanvas(QPainter& p)
{
    const recOptions& o = opts();
    const QRect area = p.window();
    if (!o.IV_DrawGrid) {
        p.fillRect(area, QColor(0x1E, 0x1E, 0x1E));
        return;
    }
    // A cell size below 1 would give an empty tile, so 10 is used instead.
    const int cell = o.IV_CellSize < 1 ? 10 : o.IV_CellSize;
    drawChecker(p, area, cell, ColorText::ToQColor(o.IV_GridDark), ColorText::ToQColor(o.IV_GridLight));
    // The status bar clears after a while; the view keeps saying why it is empty.
    const QString failure = FailureText();
    if (!failure.isEmpty()) {
        // The text is measured with wrapping, 40 pixels in from each side, and the box then grows
        // by 16 and 12 pixels as a margin. Its dark fill keeps the white text readable on the
        // checkerboard.
        const QRect box = p.fontMetrics()
                              .boundingRect(area.adjusted(40, 0, -40, 0), Qt::AlignCenter | Qt::TextWordWrap, failure)
                              .adjusted(-16, -12, 16, 12);
        p.fillRect(box, QColor(0x1E, 0x1E, 0x1E));
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, failure);
    }
}

// Gives a text only if a file was opened, an error is recorded and neither a full picture nor a
// movie is there to show.
QString TframeImageViewer::FailureText() const
{
    if (Doc.FileName().isEmpty() || Doc.LoadError().isEmpty() || !Doc.Bitmap().isNull() || m_movie)
        return {};
    return QStringLiteral("Unable to load [") + Doc.FileName() + QStringLiteral("]!\n") + Doc.LoadError();
}

// Takes the cheapest way that fits: the movie frame, the picture at its own size, the exposed part
// of an enlarged or very large one, the finished scaled copy, and last a quick drawing while a
// worker prepares that copy.
void TframeImageViewer::paintPanel(QPainter& p, const QRect& exposed)
{
    const QRect area(QPoint(0, 0), pnlImage->size());
    const recOptions& o = opts();
    const QString ext = LowerFileExt(Doc.FileName());
    // Spaces around the extension make it match a whole entry of the list and not a part of one. A
    // picture without a file has no extension and gets the checkerboard too.
    if (ext.isEmpty() || TransparentImageExtensions.contains(QLatin1Char(' ') + ext + QLatin1Char(' '))) {
        // The cells behind the picture are half as large as those of the canvas: 16 gives 8, and
        // an unset size gives 10. Results below 3 become 10, so a size of 5 (5 / 2 = 2) is drawn
        // with 10.
        int cell = (o.IV_CellSize <= 0 ? 20 : o.IV_CellSize) / 2;
        if (cell < 3)
            cell = 10;
        drawChecker(p, area, cell, ColorText::ToQColor(o.IV_GridDark), ColorText::ToQColor(o.IV_GridLight));
    } else {
        p.fillRect(area, QColor(0x69, 0x69, 0x69));
    }
    if (m_movie) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(area, m_movie->currentImage());
        return;
    }
    const QImage& shown = shownPicture();
    if (shown.isNull())
        return;
    if (area.size() == shown.size()) {
        p.drawImage(0, 0, shown);
        return;
    }
    const QSize picture = shown.size();
    // A scaled copy larger than a big screen would cost a good share of the picture's memory
    // again (three quarters of a huge picture is most of it): such sizes are drawn like an
    // enlarged picture.
    constexpr qint64 kMaxScaledPixels = 3840LL * 2160;
    // The limit is 8,294,400 pixels. A panel of 4000 by 3000 has 12,000,000 and is drawn straight
    // from the picture even when that is larger. The product is taken in 64 bits, as two large
    // sides can overflow an int.
    if (area.width() > picture.width() || area.height() > picture.height()
        || qint64(area.width()) * area.height() > kMaxScaledPixels) {
        // Enlarged: only the exposed part is drawn, scaled straight from the picture. An
        // enlarged copy of a large picture would take many times its memory.
        const QRect part = (exposed.isEmpty() ? area : exposed) & area;
        if (part.isEmpty())
            return;
        // Panel pixels are turned into picture pixels. A picture 1000 wide on a panel 2000 wide
        // gives 0.5, so the exposed columns from 200 to 300 are read from 100 to 150.
        const double sx = double(picture.width()) / area.width(), sy = double(picture.height()) / area.height();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(part), shown, QRectF(part.x() * sx, part.y() * sy, part.width() * sx, part.height() * sy));
        return;
    }
    // The picture is scaled smoothly once per size, on a worker; until that copy is ready the
    // painter draws a quick nearest-pixel version, so the first picture appears at once.
    const qint64 key = shown.cacheKey();
    // Size and key must both match. An edit such as a greyscale keeps the size but gives the image
    // a new cache key, and the size alone would bring the old pixels back.
    if (m_scaled.size() == area.size() && m_scaledKey == key) {
        p.drawImage(0, 0, m_scaled);
        return;
    }
    // Sampling a large picture, even without smoothing, keeps the GUI thread for many
    // milliseconds: the document's stand-in at about this size is drawn instead when there is one.
    const QImage standIn = &shown == &Doc.Bitmap() ? Doc.StandIn() : QImage();
    p.drawImage(area, standIn.isNull() ? shown : standIn);
    // A copy for this picture and size is already being made. Without this test each repaint
    // during the wait would start another one.
    if (m_pendingKey == key && m_pendingSize == area.size())
        return;
    m_pendingKey = key;
    m_pendingSize = area.size();
    auto* watcher = new QFutureWatcher<QImage>(this);
    // Connected before the future is set, so a result that is ready at once is not missed. Key and
    // size are captured as they were asked for, because the panel may have changed by the time the
    // answer comes.
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, key, size = area.size()] {
        watcher->deleteLater();
        // Cleared only if no newer request has taken the place. Otherwise the newer one would lose
        // its mark and be started a second time.
        if (m_pendingKey == key && m_pendingSize == size)
            m_pendingKey = 0;
        if (shownPicture().cacheKey() != key || pnlImage->size() != size || watcher->future().resultCount() == 0)
            return;  // the picture or its size changed meanwhile
        m_scaled = watcher->result();
        m_scaledKey = key;
        // The repaint finds the finished copy and ends at the cached branch above.
        pnlImage->update();
    });
    // Drawn through a painter: the scaled copy is the only new buffer (scaling the image itself
    // would first convert a whole copy of the picture).
    watcher->setFuture(DecodePool().Run([img = shown, size = area.size()] {
        // Runs on a worker, where painting on a QImage is allowed and on a QPixmap in general is
        // not. The captured image shares its pixels with the picture; an edit meanwhile works on
        // data of its own and does not disturb the scaling.
        QImage out(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds random memory, which would show through the transparent parts of a
        // picture.
        out.fill(Qt::transparent);
        QPainter sp(&out);
        sp.setRenderHint(QPainter::SmoothPixmapTransform);
        sp.drawImage(QRect(QPoint(0, 0), size), img);
        return out;
    }));
}

// ---- Commands and their states -------------------------------------------------------------

bool TframeImageViewer::Execute(const QString& command)
{
    // Every handler of this page is named after its action ("actIVCopyExecute": "actIVCopy").
    const QString handler = RoutedHandler(PageKind(), command);
    if (!HasHandler(handler))
        return false;
    // The timer refreshes the states only every 750 ms, so they are brought up to date before the
    // action is tested.
    UpdateCommandStates();
    // "actIVCopyExecute" loses its last 7 letters and gives the action "actIVCopy". A disabled
    // action refuses the command, and a handler without an action of that name runs untested.
    if (QAction* a = m_actions.value(handler.chopped(int(qstrlen("Execute")))); a && !a->isEnabled())
        return false;
    return TframePage::Execute(command);
}

// Works the states out from Doc, the timers and the job runner alone, so it can be called at any
// time and as often as needed.
void TframeImageViewer::UpdateCommandStates()
{
    auto en = [this](const char* n, bool on) { Action(QString::fromLatin1(n))->setEnabled(on); };
    const int count = int(Doc.Siblings().size());
    const bool list = count > 0;
    en("actIVNavBack", list);
    en("actIVNavNext", list);
    en("actIVNavTop", list);
    en("actIVNavBottom", list);
    const bool paged = Doc.IsPaged() && !Doc.Bitmap().isNull();
    for (const char* n : {"actPagedBack", "actPagedNext"})
        en(n, paged);
    btnPagedBack->setEnabled(paged);
    btnPagedNext->setEnabled(paged);
    en("actFileHexEdit", !Doc.FileName().isEmpty());
    en("actIVUndo", Doc.CanUndo());
    if (list) {
        en("actIVSlideShowPause", tmrSlideShow->isActive());
        en("actIVSlideShowPlay", !tmrSlideShow->isActive());
        en("actIVSlideShowSetup", true);
        en("actSlideShowPlayToggle", true);
    }
    // A picture that failed to load can be neither edited nor saved.
    const bool editable = !Doc.Bitmap().isNull();
    for (const char* n : {"actIVFlipHoriz", "actIVFlipVert", "actIVRotateLeft90", "actIVRotateRight", "actIFGreyscale",
                          "actFGreyScale", "actIFNormalize", "actIFPixilate", "actIFContour", "actIFSphere",
                          "actFilterSepia", "actIFEmboss", "actIFBlurMotion", "actFilterGamma", "actIFColorize",
                          "actIFColorReplace", "actIFSharpen", "actIVToolsResize", "actIVCopy"})
        en(n, editable);
    // Save needs a change to write, while Save As is open to any decoded picture.
    en("actIVSave", Doc.Modified() && editable);
    en("actIVSaveAs", editable);
    const bool current = !currentFile().isEmpty();
    // One file operation at a time; the picture can be stepped through meanwhile.
    for (const char* n : {"actFileOpCopy", "actFileOpMove", "actFileOpDelete"})
        en(n, current && !FileOperationRunning());
    en("actTagToggle", current);
    en("actViewFullscreen", !Doc.FileName().isEmpty() && PathIsFile(Doc.FileName()));
}

void TframeImageViewer::ClosePage()
{
    // The frame can outlive this call for a while; with the timers stopped it loads and polls
    // nothing in that time.
    tmrSlideShow->stop();
    tmrUpdate->stop();
    stopMovie();
}

// ---- Editing -------------------------------------------------------------------------------

bool TframeImageViewer::stillPicture()
{
    // Makes sure that an edit has a fixed picture to work on, and returns false when there is
    // none.
    if (m_movie) {
        // Edits act on the frame on screen; the animation stops for good.
        const QImage frame = m_movie->currentImage();
        stopMovie();
        // A null frame is not taken over, so the picture that Doc decoded from the file stays the
        // one to edit.
        if (!frame.isNull())
            Doc.TakeStill(frame);
        ZoomSize = Doc.Bitmap().size();
    }
    return !Doc.Bitmap().isNull();
}

// The common end of each edit, undo and paste. It refreshes only the size labels, since the file
// on disk and with it the byte size and digest are unchanged. The zoom returns to 100%, because
// the edit may have changed the picture's shape, as a rotation does.
void TframeImageViewer::afterEdit(const QString& status)
{
    ZoomSize = Doc.Bitmap().size();
    Zoom = ViewerZoom::NormalLevel;
    m_scaled = QImage();
    m_info.value(QStringLiteral("lblWidth"))->setText(IntToStrThousands(Doc.Bitmap().width()));
    m_info.value(QStringLiteral("lblHeight"))->setText(IntToStrThousands(Doc.Bitmap().height()));
    m_info.value(QStringLiteral("lblMP"))->setText(MegapixelText(Doc.Bitmap().width(), Doc.Bitmap().height()));
    layoutPanel();
    SetModified(true);
    UpdateCommandStates();
    if (!status.isEmpty()) {
        LastStatus = status;
        m_services.ShowStatus(status);
    }
}

// Runs a function over the picture and makes its result the new one. The function must not change
// its input, which is still the picture on show; a null result means that nothing is applied.
void TframeImageViewer::applyFilter(const std::function<QImage(const QImage&)>& fn)
{
    if (!stillPicture())
        return;
    Doc.ReleaseUndo();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QImage result = fn(Doc.Bitmap());
    QApplication::restoreOverrideCursor();
    if (result.isNull()) {
        // The earlier undo step was given up before the filter ran, so the Undo command has to be
        // refreshed even when no result came.
        UpdateCommandStates();
        return;
    }
    Doc.ApplyEdit(std::move(result));
    afterEdit();
}

void TframeImageViewer::runFilterDialog(TfrmFilterDialog& dlg)
{
    if (!stillPicture())
        return;
    dlg.SetSource(Doc.Bitmap());
    dlg.LoadSettings();
    if (m_services.ExecDialog(dlg) != 1)
        return;  // Cancel: no undo step, no modified mark
    // Settings are stored only after the dialog was accepted, so trying values and cancelling
    // leaves the stored ones alone.
    dlg.StoreSettings();
    Doc.ApplyEdit(dlg.ResultBitmap);
    afterEdit();
}

void TframeImageViewer::actIVUndoExecute()
{
    if (!Doc.Undo())
        return;
    // Going back counts as an edit as well: the picture is laid out again and marked as modified.
    afterEdit();
}

void TframeImageViewer::actIVToolsResizeExecute()
{
    if (!stillPicture())
        return;
    TfrmDLGImageResize d;
    // Stays set while the fields are filled from code and is cleared before the user can type.
    d.UpdatingValues = true;
    d.seWidth->setValue(Doc.Bitmap().width());
    d.seHeight->setValue(Doc.Bitmap().height());
    d.StartWidth = Doc.Bitmap().width();
    d.StartHeight = Doc.Bitmap().height();
    const QString section = QStringLiteral("Dialogs");
    {
        // The block closes the settings file before the dialog opens. It is opened again for
        // writing afterwards, so it is not held for as long as the user thinks.
        TSettingsFile iniStore(m_services.MainIniFile());
        TBigIniFile& ini = iniStore.Ini();
        d.chkProportional->setChecked(ini.ReadBool(section, QStringLiteral("ImageResize_Proportional"), false));
        d.sePercent->setValue(ini.ReadInteger(section, QStringLiteral("ImageResize_Percent"), 100));
        d.cboResampleFilter->setCurrentIndex(
            ini.ReadInteger(section, QStringLiteral("ImageResize_ResampleFilter"), d.cboResampleFilter->currentIndex()));
        d.cboType->setCurrentIndex(ini.ReadInteger(section, QStringLiteral("ImageResize_Type"), 0));
        d.cboTypeChange();
    }
    d.UpdatingValues = false;
    if (m_services.ExecDialog(d) != 1)
        return;
    {
        TSettingsFile iniStore(m_services.MainIniFile());
        TBigIniFile& ini = iniStore.Ini();
        ini.WriteBool(section, QStringLiteral("ImageResize_Proportional"), d.chkProportional->isChecked());
        ini.WriteInteger(section, QStringLiteral("ImageResize_Percent"), d.sePercent->value());
        ini.WriteInteger(section, QStringLiteral("ImageResize_ResampleFilter"), d.cboResampleFilter->currentIndex());
        ini.WriteInteger(section, QStringLiteral("ImageResize_Type"), d.cboType->currentIndex());
        iniStore.Save();
    }
    Filters::ResizeRequest req;
    // Only index 1 selects the second way of sizing; any other index, also -1 for no selection,
    // becomes 0.
    req.type = d.cboType->currentIndex() == 1 ? 1 : 0;
    req.width = d.seWidth->value();
    req.height = d.seHeight->value();
    req.proportional = d.chkProportional->isChecked();
    req.percent = d.sePercent->value();
    const QSize target = Filters::ResizeTargetSize(Doc.Bitmap().size(), req);
    Doc.ReleaseUndo();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QImage result = Filters::Resize(Doc.Bitmap(), target, d.cboResampleFilter->currentIndex());
    QApplication::restoreOverrideCursor();
    if (result.isNull()) {
        LastStatus = QStringLiteral("Unable to resize to (") + QString::number(target.width()) + QStringLiteral("px / ")
            + QString::number(target.height()) + QStringLiteral("px)");
        m_services.ShowStatus(LastStatus);
        UpdateCommandStates();
        return;
    }
    // The text must be made before the next step, since result is moved into Doc there and has no
    // size afterwards.
    const QString status = QStringLiteral("Image Resized to (") + IntToStrThousands(result.width())
        + QStringLiteral("px / ") + IntToStrThousands(result.height()) + QStringLiteral("px)");
    Doc.ApplyEdit(std::move(result));
    afterEdit(status);
}

// ---- Clipboard -----------------------------------------------------------------------------

void TframeImageViewer::actIVCopyExecute()
{
    // A playing animation is stopped, and the frame on screen is what gets copied.
    if (m_movie)
        stillPicture();
    if (Doc.Bitmap().isNull()) {
        ShowWarning(QStringLiteral("ImageViewer"), QStringLiteral("Nothing to Copy to Clipboard!"));
        return;
    }
    QGuiApplication::clipboard()->setImage(Doc.Bitmap());
    LastStatus = QStringLiteral("[") + fileNameOnly(Doc.FileName()) + QStringLiteral("] Image Copied To Clipboard");
    m_services.ShowStatus(LastStatus);
}

void TframeImageViewer::actIVPasteExecute()
{
    // The clipboard owns the data and may offer none. The image is taken out and tested for null
    // before the current picture is touched.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasImage())
        return;
    const QImage picture = qvariant_cast<QImage>(mime->imageData());
    if (picture.isNull())
        return;
    // The movie goes without handing over its frame, as the pasted picture takes its place.
    stopMovie();
    // A pasted picture differs from the file: it is an edit that can be undone and saved.
    Doc.ApplyEdit(picture.convertToFormat(QImage::Format_ARGB32));
    afterEdit(QStringLiteral("[") + fileNameOnly(Doc.FileName()) + QStringLiteral("] Image Pasted From Clipboard."));
}

// ---- Open and save -------------------------------------------------------------------------

void TframeImageViewer::actIVOpenExecute()
{
    const QString start = AddTrailingBackslash(opts().Dirs.LastDocumentDir);
    const QString title = QStringLiteral("Load File into Image Viewer");
    const QString path = m_services.ChooseOpenFile(title, KnownFormatsFilter, start);
    // The file is chosen first and the unsaved picture asked about after, so cancelling the choice
    // leaves the changes and their mark alone.
    if (path.isEmpty() || !confirmDiscard())
        return;
    opts().Dirs.LastDocumentDir = folderOf(path);
    LoadFromFile(path);
}

// Save and Save As both end here. On failure the modified mark stays set, which confirmDiscard and
// SaveDocument read as not saved.
bool TframeImageViewer::SaveToFile(const QString& path)
{
    // The result is not needed, because the next test covers it. The call turns a playing movie
    // into the frame that is to be saved.
    stillPicture();
    if (Doc.Bitmap().isNull())
        return false;
    const ImageSaveResult r = Doc.SaveTo(path);
    if (!r.ok()) {
        LastStatus = QStringLiteral("Unable to save [") + path + QStringLiteral("] - ") + r.message;
        m_services.ShowStatus(LastStatus);
        ShowWarning(QStringLiteral("Image Viewer"), LastStatus);
        return false;
    }
    SetModified(false);
    LastStatus = QStringLiteral("Saved [") + Doc.FileName() + QLatin1Char(']');
    m_services.ShowStatus(LastStatus);
    m_services.AddToMRU(QStringLiteral("History"), Doc.FileName(), 500);
    // Name, place and list are read from Doc again after the save, as the file may have a new
    // name. The flag stops the slider from loading a picture while it is set.
    TrackUpdating = true;
    sbPos->setRange(0, std::max(0, int(Doc.Siblings().size()) - 1));
    sbPos->setValue(std::max(0, Doc.SiblingIndex()));
    TrackUpdating = false;
    fillInfo();
    UpdateCommandStates();
    return true;
}

void TframeImageViewer::actIVSaveAsExecute()
{
    if (!stillPicture())
        return;
    QString proposed;
    if (!Doc.FileName().isEmpty())
        proposed = Doc.FileName();
    else
        proposed = AddTrailingBackslash(opts().Dirs.LastDocumentDir) + QStringLiteral("Untitled.png");
    // A source the writer cannot write is offered under a name it can.
    proposed = ImageOutputName(proposed);
    const QString chosen = m_services.ChooseSaveFile(QStringLiteral("Save Viewer Image To..."), ViewerSaveFilter(), proposed, false);
    if (chosen.isEmpty())
        return;
    QString target = chosen;
    // A name typed without an extension gets one: "holiday" becomes "holiday.png".
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".png");
    // Applied a second time, because the user is free to type an extension that cannot be written.
    target = ImageOutputName(target);
    // Asked only once the final name is known, since that can differ from the one chosen in the
    // dialog.
    if (QFileInfo::exists(target)
        && m_services.Ask(QStringLiteral("File Exists - [") + fileNameOnly(target) + QStringLiteral("] - Overwrite?")) != kYes)
        return;
    opts().Dirs.LastDocumentDir = folderOf(target);
    SaveToFile(target);
}

void TframeImageViewer::actIVSaveExecute()
{
    // Writes to the file itself only if it has a name, its extension can be written and
    // ImageOutputName leaves the name unchanged. In any other case the user picks a name through
    // Save As.
    if (Doc.FileName().isEmpty() || !IsWritableExtension(LowerFileExt(Doc.FileName()))
        || ImageOutputName(Doc.FileName()) != Doc.FileName()) {
        actIVSaveAsExecute();
        return;
    }
    SaveToFile(Doc.FileName());
}

// The outcome is read from the modified mark, so a failed save is reported as cancelled too. Both
// mean that the changes are still only in memory.
SaveOutcome TframeImageViewer::SaveDocument()
{
    if (!Doc.Modified())
        return SaveOutcome::Saved;
    actIVSaveExecute();
    return Doc.Modified() ? SaveOutcome::Cancelled : SaveOutcome::Saved;
}

// ---- The current file ----------------------------------------------------------------------

bool TframeImageViewer::FileOperationRunning() const
{
    return m_fileJobs->Running();
}

// Runs one job and calls then with its result, except after a stop. The callback may start a
// second job, as deleting for good does; fileOperationFinished is therefore held back until
// nothing runs, and comes once for the whole chain.
void TframeImageViewer::runFileJob(const TBrowserJob& job, std::function<void(const FileOpResult&)> then)
{
    // Progress goes to the program's bar; this frame shows only the outcome.
    const bool started = m_fileJobs->Run(job, TBrowserOpsContext{}, [this, then = std::move(then)](const FileOpResult& r) {
        if (!r.Stopped)
            then(r);
        UpdateCommandStates();
        if (!m_fileJobs->Running())  // no second step was started
            emit fileOperationFinished();
    });
    // Greys the file commands at once and not only at the next tick of the timer.
    if (started)
        UpdateCommandStates();
}

void TframeImageViewer::copyOrMoveCurrent(bool move)
{
    const QString file = currentFile();
    if (file.isEmpty() || FileOperationRunning())
        return;
    const QString title = QStringLiteral("Copy Current File...");
    const QString start = opts().Dirs.LastDocumentPath;
    const QString folder = m_services.ChooseFolder(title, start);
    if (folder.isEmpty())
        return;
    const QString dir = AddTrailingBackslash(folder);
    opts().Dirs.LastDocumentPath = dir;
    // Written on the job thread and read in the callback after the job has ended. The file name is
    // captured as well, because the user may be looking at another picture by then.
    auto sourceGone = std::make_shared<bool>(false);
    runFileJob(copyIntoFolderJob(file, dir, move, sourceGone), [this, file, dir, move, sourceGone](const FileOpResult& r) {
        const bool copied = r.Done == 1;
        // The folder has lost a file, so its cached listing no longer holds.
        if (move && copied)
            TSiblingCache::Instance().Invalidate(folderOf(file));
        // A source the trash would not take is still there: the file was copied, not moved.
        const char* verb = !copied ? (move ? "Failed to Move: " : "Failed to Copy: ")
                                   : (move && *sourceGone ? "Moved: " : "Copied: ");
        LastStatus = QString::fromLatin1(verb) + fileNameOnly(file) + QStringLiteral(" to [") + dir + QLatin1Char(']');
        m_services.ShowStatus(LastStatus);
    });
}

void TframeImageViewer::actFileOpDeleteExecute()
{
    const QString file = currentFile();
    if (file.isEmpty() || FileOperationRunning())
        return;
    if (m_services.Ask(QStringLiteral("This will delete [") + fileNameOnly(file) + QStringLiteral("] - Are you sure?")) == kNo)
        return;
    runFileJob(deleteFileJob(file, false), [this, file](const FileOpResult& r) {
        // value(0) gives a default item when the result lists none, where at(0) would fail.
        // Deleting for good needs a second, separate Yes.
        if (r.Items.value(0).TrashRefused
            && m_services.Ask(QStringLiteral("The trash cannot take [") + fileNameOnly(file) + QStringLiteral("] - delete it for good?")) == kYes) {
            runFileJob(deleteFileJob(file, true), [this, file](const FileOpResult& gone) { deleteFinished(file, gone.Done == 1); });
            // The second job reports the end itself; going on would report the deletion twice.
            return;
        }
        deleteFinished(file, r.Done == 1);
    });
}

void TframeImageViewer::deleteFinished(const QString& file, bool deleted)
{
    if (!deleted) {
        LastStatus = QStringLiteral("Failed to Delete: ") + fileNameOnly(file);
        m_services.ShowStatus(LastStatus);
        return;
    }
    LastStatus = QStringLiteral("Deleted: ") + fileNameOnly(file);
    m_services.ShowStatus(LastStatus);
    // Must come before the list is read again, or the cached listing would bring the deleted name
    // back.
    TSiblingCache::Instance().Invalidate(folderOf(file));
    if (currentFile() != file) {
        // The user went on to another picture meanwhile: it stays; the list loses the file.
        Doc.RefreshSiblings();
        return;
    }
    // The entry that moves up into the freed place is loaded. Changes to the deleted picture are
    // dropped first, since LoadFromFile does not ask about them. With a negative result nothing is
    // loaded.
    if (Doc.RemoveCurrentSibling() >= 0) {
        Doc.SetModified(false);
        LoadFromFile(Doc.Siblings().at(Doc.SiblingIndex()));
    }
}

void TframeImageViewer::fillContextFolders()
{
    QStringList folders;
    {
        TSettingsFile iniStore(m_services.MainIniFile());
        TBigIniFile& ini = iniStore.Ini();
        ini.ReadNumberedList(QStringLiteral("Folders"), folders);
    }
    // One list serves both menus, the first for copying and the second for moving. A menu with no
    // folders is greyed rather than shown empty.
    for (auto [menu, move] : {std::pair{mnuFolder, false}, std::pair{mnuFolderMove, true}}) {
        menu->clear();
        for (const QString& f : folders) {
            QAction* a = menu->addAction(QIcon::fromTheme(QStringLiteral("folder")), f);
            a->setToolTip(f);
            // A structured binding is copied into the lambda under its own name here. Each entry
            // keeps its own folder and direction, while the file is looked up only at the click.
            connect(a, &QAction::triggered, this, [this, f, move = move] { sendToFolder(f, move); });
        }
        menu->menuAction()->setEnabled(!folders.isEmpty());
    }
}

void TframeImageViewer::sendToFolder(const QString& folderText, bool move)
{
    const QString file = currentFile();
    const QString folder = AddTrailingBackslash(folderText);
    // The stored folder may have been removed since the list was written, so it is tested at the
    // time of use.
    if (file.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const bool overwrite = m_services.Ask(QStringLiteral("Overwrite any existing files in output?")) == kYes;
    // A chosen folder moves into the recent list even if the copy is then left out because the
    // target exists.
    m_services.AddToMRU(QStringLiteral("Folders"), folder, 150);
    const QString target = folder + fileNameOnly(file);
    if (PathInfo(target, false).exists && !overwrite)
        return;  // left alone, as asked
    if (FileOperationRunning())
        return;
    auto sourceGone = std::make_shared<bool>(false);
    runFileJob(copyIntoFolderJob(file, folder, move, sourceGone), [this, file, folder, target, sourceGone](const FileOpResult& r) {
        if (r.Done != 1)
            return;
        // Only a completed move sets this flag, so a plain copy, or a move whose source stayed, is
        // reported as copied.
        if (*sourceGone) {
            TSiblingCache::Instance().Invalidate(folderOf(file));
            // The list entry is pointed at the new place of the file, so stepping goes on from the
            // same position. If the user has gone to another picture the list entry is not
            // touched, because it would be the wrong one.
            if (currentFile() == file)
                Doc.ReplaceCurrentSibling(target);
            LastStatus = QStringLiteral("Moved: ");
        } else {
            LastStatus = QStringLiteral("Copied: ");
        }
        LastStatus += fileNameOnly(file) + QStringLiteral(" to [") + folder + QLatin1Char(']');
        m_services.ShowStatus(LastStatus);
    });
}

void TframeImageViewer::fillCategoryMenu()
{
    // QMenu::clear deletes only actions that the menu owns. The ones borrowed from the main window
    // below survive and are added again.
    popAddToCategory->clear();
    for (const char* n : {"actCatAddMulti", "actCatAddToLastMulti"})
        if (QAction* a = m_services.Action(QString::fromLatin1(n)))
            popAddToCategory->addAction(a);
    popAddToCategory->addSeparator();
    if (QAction* a = m_services.Action(QStringLiteral("actCatAddToLastUsed")))
        popAddToCategory->addAction(a);
    const QStringList names = opts().CategoryFile.isEmpty() ? QStringList() : ReadCategoryNames(opts().CategoryFile);
    bool first = true;
    for (const QString& raw : names) {
        const QString name = raw.trimmed();
        if (name.isEmpty())
            continue;
        // The separator is added with the first usable name, so a list of nothing but blank lines
        // leaves none behind.
        if (first)
            popAddToCategory->addSeparator();
        first = false;
        QAction* a = popAddToCategory->addAction(QIcon::fromTheme(QStringLiteral("tag")), name);
        connect(a, &QAction::triggered, this, [this, name] {
            // Looked up at the click and not when the menu was filled, so it is the picture on
            // show at that moment.
            const QString file = currentFile();
            if (file.isEmpty())
                return;
            const ListFileResult r = AddToCategory(name, file);
            if (!r.Ok()) {
                LastStatus = r.Message;
            } else {
                LastCategory = r.FileName;
                LastStatus = QStringLiteral("Added [") + fileNameOnly(file) + QStringLiteral("] to (") + name + QLatin1Char(')');
            }
            m_services.ShowStatus(LastStatus);
        });
    }
}

void TframeImageViewer::actTagToggleExecute()
{
    const QString file = currentFile();
    const QString list = opts().TaggedFiles;
    if (file.isEmpty() || list.isEmpty())
        return;
    // The list file itself is the record of what is tagged. Its state is read before the change,
    // so the icon set below is the opposite one: a file that was tagged now offers to be added.
    const bool tagged = ListFileContains(list, file);
    if (tagged)
        RemoveFromListFile(list, file);
    else
        AddToListFile(list, file);
    Action("actTagToggle")->setIcon(QIcon::fromTheme(tagged ? "bookmark-new" : "bookmark-remove"));
}

void TframeImageViewer::actFileHexEditExecute()
{
    if (!confirmDiscard() || Doc.FileName().isEmpty())
        return;
    // Read after confirmDiscard, because saving under another name can change it.
    const QString file = Doc.FileName();
    m_services.OpenHexEditorTab(file);
    // The tab closes once this command has returned: closing frees this frame.
    QPointer<TframeImageViewer> self(this);
    // The tab may be closed in another way before the timer fires. The guarded pointer then turns
    // null, and the services are reached through a pointer of their own rather than through the
    // frame.
    IVistrelServices* services = &m_services;
    QTimer::singleShot(0, this, [self, services] {
        if (self)
            services->ClosePageTab(self);
    });
}

// Returns the program's own options and not a copy, so what a viewer writes here is seen by the
// other pages.
recOptions& TframeImageViewer::opts() const { return m_services.ProgramOptions(); }

// Adds the viewer to the page factory under its kind. It has to be called before a page of that
// kind is requested. The frame is created without a parent, so the one who asks for it has to
// place it.
void RegisterViewerPages()
{
    RegisterPageKind(PageKind::ImageViewer, [](IVistrelServices& s) { return new TframeImageViewer(s); });
}
