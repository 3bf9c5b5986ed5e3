/*
 * Plays a slide show file in a dialog: a caption label above a panel that paints the current
 * picture. LoadFromFile must run before the dialog is executed, as it applies the show's options,
 * builds the sequencer and shows the first picture. After that the timer, the shortcuts and the
 * wheel all ask for an index through ShowSlide; the sequencer calls back ShowImage until a picture
 * loads, and finish ends the show when none does.
 */
#include "uSlideShow.h"

#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "foundation/uHost.h"
#include "foundation/uImageIO.h"

// The client area below the caption: paints the current image, fitted and centred as the
// show's options say, on the show's background colour.
class TSlidePanel : public QWidget {
public:
    // The attribute tells Qt not to clear the widget before painting, so paintEvent has to cover
    // the whole rectangle itself.
    explicit TSlidePanel(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

    void SetImage(QImage image)
    {
        // Converted once here because QPainter draws this format fastest, which spares a
        // conversion on each paint.
        m_image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The cached copy must go with the old picture: paintEvent compares only sizes, so a new
        // image with the same fitted size would otherwise be drawn as the old one.
        m_scaled = QImage();
        update();
    }
    const QImage& Image() const { return m_image; }
    QRect ImageRect() const { return SlideImageRect(m_image.size(), size(), Centre, Fit); }

    QColor Background = Qt::black;
    bool Centre = true;
    bool Fit = true;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Background);
        if (m_image.isNull())
            return;
        const QRect r = ImageRect();
        if (r.size() == m_image.size()) {
            p.drawImage(r.topLeft(), m_image);
            return;
        }
        // Scaled once per size, not on every paint.
        if (m_scaled.size() != r.size())
            m_scaled = m_image.scaled(r.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        p.drawImage(r.topLeft(), m_scaled);
    }

private:
    QImage m_image;
    QImage m_scaled;
};

TfrmSlideShow::TfrmSlideShow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSlideShow"));
    setWindowTitle(QStringLiteral("Slide Show"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setFont(QFont(QStringLiteral("Calibri")));

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lblCaption = new QLabel(this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setAlignment(Qt::AlignCenter);
    lblCaption->setWordWrap(true);
    lblCaption->setAutoFillBackground(true);
    lay->addWidget(lblCaption);
    pnlImage = new TSlidePanel(this);
    pnlImage->setObjectName(QStringLiteral("pnlImage"));
    lay->addWidget(pnlImage, 1);

    tmrHide = new QTimer(this);
    tmrHide->setInterval(3500);
    connect(tmrHide, &QTimer::timeout, this, &TfrmSlideShow::tmrHideTimer);
    tmrSlideShow = new QTimer(this);
    connect(tmrSlideShow, &QTimer::timeout, this, &TfrmSlideShow::tmrSlideShowTimer);

    // Adding the action to the dialog itself makes its shortcuts work without a menu or button.
    // They are handled before keyPressEvent sees the key.
    auto makeAction = [this](const char* name, const QString& text, QList<QKeySequence> keys) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcuts(keys);
        addAction(a);
        return a;
    };
    actNavBack = makeAction("actNavBack", QStringLiteral("&Back"), {Qt::Key_Left, Qt::Key_PageUp});
    actNavNext = makeAction("actNavNext", QStringLiteral("&Next"), {Qt::Key_Right, Qt::Key_PageDown});
    actFileClose = makeAction("actFileClose", QStringLiteral("&Close"), {QKeySequence(Qt::ALT | Qt::Key_F4)});
    connect(actNavBack, &QAction::triggered, this, &TfrmSlideShow::actNavBackExecute);
    connect(actNavNext, &QAction::triggered, this, &TfrmSlideShow::actNavNextExecute);
    connect(actFileClose, &QAction::triggered, this, &QDialog::reject);
}

TfrmSlideShow::~TfrmSlideShow() = default;

bool TfrmSlideShow::LoadFromFile(const QString& showFile)
{
    m_showFile = showFile;
    m_ready = true;
    m_finished = false;
    m_doc.Load(showFile);
    const recSlideShowOptions& o = m_doc.Options;

    QScreen* scr = parentWidget() ? parentWidget()->screen() : screen();
    if (o.Fullscreen) {
        // Changing a window flag hides a visible window, which does no harm here as the dialog is
        // set up before it is shown.
        setWindowFlag(Qt::FramelessWindowHint, true);
        // The whole screen also where no window manager acts on the full-screen state.
        if (scr)
            setGeometry(scr->geometry());
        setWindowState(Qt::WindowFullScreen);
    } else {
        setWindowFlag(Qt::FramelessWindowHint, false);
        setWindowState(Qt::WindowNoState);
        resize(qMax(160, o.FormWidth), qMax(120, o.FormHeight));
        if (scr)
            move(scr->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }

    const QColor bg = ColorText::ToQColor(o.BgColor);
    const QColor fg = ColorText::ToQColor(o.FGColor);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, bg);
    pal.setColor(QPalette::WindowText, fg);
    setPalette(pal);
    QFont f(o.FontFace);
    // Qt rejects point sizes of 0 or less, so 1 is the smallest used.
    f.setPointSize(qMax(1, o.FontSize));
    setFont(f);
    QPalette lp = lblCaption->palette();
    lp.setColor(QPalette::Window, Qt::black);
    lp.setColor(QPalette::WindowText, fg);
    lblCaption->setPalette(lp);
    lblCaption->setFont(f);
    // The height is fixed so that an emptied caption keeps its space. Otherwise the panel would
    // change size when the text is hidden, and the picture would move and be scaled again.
    lblCaption->setFixedHeight(qMax(o.FontSize + 5, QFontMetrics(f).height() + 2));
    pnlImage->Background = bg;
    pnlImage->Centre = o.CenterInWindow;
    pnlImage->Fit = o.ResizeToFit;

    // An interval below 1 ms means no timed advance (the stored value is left as it is).
    m_interval = o.Interval;
    // A Qt timer with interval 0 fires on every pass of the event loop, hence at least 1. The raw
    // value in m_interval still decides whether the timer is started.
    tmrSlideShow->setInterval(qMax(1, m_interval));
    // Only this window's title changes; the program keeps its own name.
    setWindowTitle(m_doc.About.Title.isEmpty() ? QFileInfo(showFile).completeBaseName() : m_doc.About.Title);

    // Entries whose file is gone are dropped before the show starts.
    QStringList files = m_doc.Files;
    // Going from the end keeps the indexes still to be visited valid after a removal.
    for (int i = files.size() - 1; i >= 0; --i)
        if (!QFileInfo(files.at(i)).isFile())
            files.removeAt(i);
    m_seq = TSlideSequencer(files, o.Random);
    // The first picture is loaded before the window is visible, so on failure finish only stops
    // the timers and the false result tells the caller not to run the dialog.
    if (m_seq.Start([this](const QString& p) { return ShowImage(p); }) == TSlideSequencer::Outcome::Close) {
        finish();
        return false;
    }
    if (o.Automatic && m_interval >= 1)
        tmrSlideShow->start();
    return true;
}

void TfrmSlideShow::ShowSlide(int index)
{
    if (m_seq.ShowSlide(index, [this](const QString& p) { return ShowImage(p); }) == TSlideSequencer::Outcome::Close)
        finish();
}

bool TfrmSlideShow::ShowImage(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    // While this is false a tick of the slide timer is ignored, so it cannot start a second load
    // inside this one.
    m_ready = false;
    ImageResult r = LoadImageFile(path);
    m_ready = true;
    // An unreadable image is skipped like a missing one; the previous picture never stays
    // on screen under another name.
    if (!r.ok())
        return false;
    pnlImage->SetImage(std::move(r.image));
    m_currentFile = path;
    if (m_doc.Options.ShowCaptions) {
        lblCaption->setText(path);
        // Starting a running timer restarts it, so each caption gets its full 3.5 seconds even
        // when slides change faster.
        tmrHide->start();
    }
    return true;
}

void TfrmSlideShow::finish()
{
    // Set before anything else because tmrSlideShowTimer reads it after ShowSlide returns and
    // would otherwise start the timer again.
    m_finished = true;
    tmrSlideShow->stop();
    tmrHide->stop();
    if (isVisible())
        reject();
}

void TfrmSlideShow::tmrSlideShowTimer()
{
    if (!m_ready)
        return;
    // Stopped during the load and started afterwards, so the wait counts from when the picture is
    // ready: with an interval of 3000 ms and a load of 800 ms, the next change comes about 3800 ms
    // after this tick.
    tmrSlideShow->stop();
    ShowSlide(m_seq.Index() + 1);
    if (m_finished || m_interval < 1)
        return;
    // Setting an unchanged interval would restart the wait for nothing.
    if (tmrSlideShow->interval() != m_interval)
        tmrSlideShow->setInterval(m_interval);
    tmrSlideShow->start();
}

void TfrmSlideShow::tmrHideTimer()
{
    lblCaption->clear();
    tmrHide->stop();
}

void TfrmSlideShow::actNavBackExecute()
{
    if (m_doc.Options.AllowKeys)
        ShowSlide(m_seq.Index() - 1);
}

void TfrmSlideShow::actNavNextExecute()
{
    if (m_doc.Options.AllowKeys)
        ShowSlide(m_seq.Index() + 1);
}

void TfrmSlideShow::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        // Escape is accepted even when the options forbid closing, or when Ctrl is held, so it
        // goes no further.
        if (!(e->modifiers() & Qt::ControlModifier) && m_doc.Options.EscapeCloses)
            reject();
        e->accept();
        return;
    }
    // Calls QWidget rather than QDialog, whose own handler would close the dialog on Escape and
    // press a default button on Enter.
    QWidget::keyPressEvent(e);
}

void TfrmSlideShow::wheelEvent(QWheelEvent* e)
{
    if (!m_doc.Options.AllowMouse) {
        e->ignore();
        return;
    }
    const int dy = e->angleDelta().y();
    // One event moves one slide however large its delta, so -120 and -240 both go one forward. A
    // purely horizontal scroll has a delta of 0 here and moves nothing.
    if (dy < 0)
        ShowSlide(m_seq.Index() + 1);
    else if (dy > 0)
        ShowSlide(m_seq.Index() - 1);
    e->accept();
}

bool RunSlideShow(QWidget* parent, const QString& showFile)
{
    TfrmSlideShow player(parent);
    if (!player.LoadFromFile(showFile)) {
        Host().ShowStatus(QStringLiteral("Nothing to show in slide show [") + showFile + QStringLiteral("]"));
        return false;
    }
    // Blocks until the player closes, so true means that the show ran, not that it reached its
    // last picture.
    player.exec();
    return true;
}
