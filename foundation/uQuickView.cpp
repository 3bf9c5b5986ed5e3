/*
 * Shows one image in a frameless window and paints it through an event filter on the inner panel.
 * The timer, clicks, keys and the pointer leaving all go through closeUnlessBusy, which m_busy
 * holds back while the menu or a command runs. The window owns its menu and is freed on closing,
 * so a command chosen there only notes the wish to close, and openMenu carries it out after the
 * menu's loop has ended.
 */
#include "uQuickView.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

#include "uDLGWallpaper.h"
#include "uHost.h"
#include "uImageIO.h"

namespace {
const QColor kBackground(0x1E, 0x1E, 0x1E);

// Marks the view busy for the life of one command, restoring the previous state after.
class BusyScope {
public:
    // Keeping the old value lets scopes nest: the end of an inner one does not clear a flag that
    // was set before it began.
    explicit BusyScope(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~BusyScope() { m_flag = m_old; }

private:
    bool& m_flag;
    bool m_old;
};
}

TfrmQuickView::TfrmQuickView(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmQuickView"));
    setWindowTitle(QStringLiteral("Quick View"));
    // Closing frees the view, so a pointer returned by ShowQuickView must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    setPalette(pal);
    resize(DesignSize, DesignSize);

    pnlImage = new QWidget(this);
    pnlImage->setObjectName(QStringLiteral("pnlImage"));
    pnlImage->setAutoFillBackground(true);
    pnlImage->setPalette(pal);
    pnlImage->setMouseTracking(true);
    pnlImage->setContextMenuPolicy(Qt::NoContextMenu);
    pnlImage->installEventFilter(this);

    tmrClose = new QTimer(this);
    // The timer repeats: when a tick finds the view busy, the next one 2500 ms later tries again.
    tmrClose->setInterval(2500);
    connect(tmrClose, &QTimer::timeout, this, &TfrmQuickView::closeUnlessBusy);

    popMenu = new QMenu(this);
    mnuOpenThisFile = popMenu->addAction(QIcon::fromTheme(QStringLiteral("document-open")),
                                         QStringLiteral("&Open This File In Viewer"));
    mnuOpenThisFile->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    mnuOpenThisFolder = popMenu->addAction(QIcon::fromTheme(QStringLiteral("folder-open")),
                                           QStringLiteral("Open this &Directory In Browser"));
    mnuOpenThisFolder->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    popMenu->addSeparator();
    mnuSetAsWallpaper = popMenu->addAction(QIcon::fromTheme(QStringLiteral("preferences-desktop-wallpaper")),
                                           QStringLiteral("Set as &Wallpaper"));
    mnuSetAsWallpaper->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
    connect(mnuOpenThisFile, &QAction::triggered, this, &TfrmQuickView::mnuOpenThisFileClick);
    connect(mnuOpenThisFolder, &QAction::triggered, this, &TfrmQuickView::mnuOpenThisFolderClick);
    connect(mnuSetAsWallpaper, &QAction::triggered, this, &TfrmQuickView::mnuSetAsWallpaperClick);
    connect(popMenu, &QMenu::aboutToShow, this, [this] { m_busy = true; });
    connect(popMenu, &QMenu::aboutToHide, this, [this] { m_busy = false; });
}

void TfrmQuickView::ShowFile(const QString& fileName)
{
    m_busy = false;
    // Started again only at the end, so the time counts from when the picture is shown and not
    // from when loading begins.
    tmrClose->stop();
    m_fileName = fileName;
    m_image = QImage();
    LoadImageScaled(fileName, m_image, DesignSize, DesignSize, true);
    m_loaded = m_image.size();
    pnlImage->setToolTip(fileName + QStringLiteral("\nClick to close"));
    // This first call is needed for m_fitted, which becomes the window's size below.
    layoutImage();
    move(QCursor::pos() - QPoint(DesignSize / 2, DesignSize / 2));
    resize(m_fitted);
    layoutImage();  // centred again in the window's final size, as painting does
    show();
    raise();
    activateWindow();
    setFocus();
    tmrClose->start();
}

// Works out the picture's size and centres the panel in the window. A side longer than 256 is
// limited to 246, so a loaded 300 x 200 image gets a box of 246 x 200, while an empty image gives
// 0 x 0. With a window 256 wide and a picture 101 wide, x is 77.5 rounded to 78; a picture larger
// than the window starts at 0.
void TfrmQuickView::layoutImage()
{
    const QSize form(DesignSize, DesignSize);
    QSize box = m_loaded;
    if (m_loaded.width() > form.width())
        box.setWidth(form.width() - 10);
    if (m_loaded.height() > form.height())
        box.setHeight(form.height() - 10);
    m_fitted = m_loaded.isEmpty() ? QSize(0, 0) : ProportionalSize(m_loaded, box);
    const int x = std::max(0, int(std::lround((width() - m_fitted.width()) / 2.0)));
    const int y = std::max(0, int(std::lround((height() - m_fitted.height()) / 2.0)));
    pnlImage->setGeometry(x, y, m_fitted.width(), m_fitted.height());
}

void TfrmQuickView::closeUnlessBusy()
{
    if (!m_busy)
        close();
}

void TfrmQuickView::openMenu(const QPoint& globalPos)
{
    m_busy = true;
    m_inMenu = true;
    // exec runs an event loop of its own in which timer ticks and leave events still arrive, so
    // both flags must be set before it.
    popMenu->exec(globalPos);
    m_inMenu = false;
    m_busy = false;
    // Set by closeAfterCommand when a command ran while exec was active.
    if (m_closeAfterMenu)
        close();
}

void TfrmQuickView::closeAfterCommand()
{
    // A command chosen from the menu runs inside the menu's own event loop; the window (which
    // owns the menu) may only go once that loop has ended.
    if (m_inMenu)
        m_closeAfterMenu = true;
    else
        close();
}

bool TfrmQuickView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != pnlImage)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint: {
        // The window may have changed size since the last layout. Setting an unchanged geometry
        // causes no new paint, so this does not repeat itself.
        layoutImage();
        QPainter p(pnlImage);
        p.fillRect(pnlImage->rect(), kBackground);
        if (!m_image.isNull()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRect(QPoint(0, 0), m_fitted), m_image);
        }
        // True keeps the panel's own paint handling from running after this one.
        return true;
    }
    case QEvent::Leave:
        // Opening the menu can itself make the pointer leave the panel; the busy flag keeps the
        // view open then.
        closeUnlessBusy();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(event);
        // Only a single right press opens the menu; a right double-click closes the view like the
        // other buttons.
        if (me->button() == Qt::RightButton && event->type() == QEvent::MouseButtonPress)
            openMenu(me->globalPosition().toPoint());
        else
            closeUnlessBusy();
        return true;
    }
    default:
        return false;
    }
}

void TfrmQuickView::keyPressEvent(QKeyEvent*)
{
    closeUnlessBusy();
}

void TfrmQuickView::mnuOpenThisFileClick()
{
    {
        // The block ends the scope before closeAfterCommand, so the flag is written back while the
        // view still exists.
        BusyScope busy(m_busy);
        Host().OpenPath(m_fileName);
    }
    closeAfterCommand();
}

void TfrmQuickView::mnuOpenThisFolderClick()
{
    {
        BusyScope busy(m_busy);
        // For /a/b.png this is /a/. When the folder is gone nothing is opened, but the view still
        // closes.
        const QString folder = QFileInfo(m_fileName).absolutePath() + QLatin1Char('/');
        if (QFileInfo(folder).isDir())
            Host().OpenPath(folder);
    }
    closeAfterCommand();
}

void TfrmQuickView::mnuSetAsWallpaperClick()
{
    // Unlike the two open commands, this one does not ask to close; the view stays until the next
    // closing event that finds it not busy.
    BusyScope busy(m_busy);
    ShowWallpaperDialog(Host(), m_fileName);
}

TfrmQuickView* ShowQuickView(const QString& fileName)
{
    auto* view = new TfrmQuickView;
    view->ShowFile(fileName);
    return view;
}
