/*
 * Shows one picture at a time, centred on a black full-screen dialog. The B and N keys, the wheel
 * and the slide timer all go through StepTo, which wraps the index and calls ShowFile; that
 * decodes on the calling thread, drops the scaled copy and asks for a repaint, and paintEvent
 * scales again when needed. The free functions at the end run the dialog modally, and the slide
 * timer is started only for a form that was given a list.
 */
#include "uFullscreen.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

#include "foundation/uImageIO.h"
#include "foundation/uDialogUtil.h"
#include "uImageViewerDoc.h"

void SetTimerIntervalKeepingWait(QTimer* timer, int msec)
{
    // QTimer::setInterval begins the wait of a running timer anew even for an equal value, hence
    // the comparison.
    if (timer->interval() != msec)
        timer->setInterval(msec);
}

void StartTimerKeepingWait(QTimer* timer)
{
    if (!timer->isActive())
        timer->start();
}

QRect FullscreenImageRect(QSize image, QSize form, int margin)
{
    if (image.isEmpty())
        return {};
    QSize s = image;
    // The margin counts only once the picture has to shrink: on a 1920 x 1080 form a 1918 x 1000
    // picture keeps its size, while a 4000 x 3000 one is fitted into 1915 x 1075. The lower bound
    // of 1 keeps the box from going empty on a tiny form.
    if (image.width() > form.width() || image.height() > form.height())
        s = ProportionalSize(image, QSize(std::max(1, form.width() - margin), std::max(1, form.height() - margin)));
    const int left = std::max(0, int(std::lround(form.width() * 0.5 - s.width() * 0.5)));
    const int top = std::max(0, int(std::lround(form.height() * 0.5 - s.height() * 0.5)));
    return {QPoint(left, top), s};
}

TfrmFullscreen::TfrmFullscreen(QWidget* parent, int slideIntervalMs)
    : QDialog(parent), m_slideInterval(slideIntervalMs > 0 ? slideIntervalMs : 5000)
{
    setWindowTitle(QStringLiteral("Full Screen"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowState(Qt::WindowFullScreen);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    lblCaption = new QLabel(this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setStyleSheet(QStringLiteral("background: black; color: white; font-family: Calibri; font-size: 16px;"));
    lblCaption->setWordWrap(true);
    lblCaption->setGeometry(0, 0, 1000, 20);
    lblCaption->hide();
    tmrHide = new QTimer(this);
    tmrHide->setInterval(3500);
    // A QTimer repeats by default, so it is stopped here; the next ShowFile then finds it at rest
    // and starts a full wait.
    connect(tmrHide, &QTimer::timeout, this, [this] {
        lblCaption->hide();
        tmrHide->stop();
    });
    tmrSlideShow = new QTimer(this);
    connect(tmrSlideShow, &QTimer::timeout, this, [this] { StepTo(m_index + 1); });
}

void TfrmFullscreen::ShowFile(const QString& path)
{
    m_current = path;
    SetTimerIntervalKeepingWait(tmrSlideShow, slideInterval());
    const ImageResult r = LoadImageFile(path);
    m_bitmap = r.ok() ? r.image : QImage();
    // Has to go with the old picture: paintEvent compares sizes only and would draw the former
    // picture again when both take the same size on screen.
    m_scaled = QImage();
    // A path missing from its folder's list gives index -1, which can still step: N goes to 0, the
    // first file, and B to -2, which wraps to the last.
    if (!m_listGiven) {
        m_files = TSiblingCache::Instance().Siblings(QFileInfo(path).absolutePath());
        m_index = FindSibling(m_files, path);
    }
    lblCaption->setText(path);
    lblCaption->setGeometry(0, 0, std::max(1000, width()), 20);
    lblCaption->show();
    lblCaption->raise();
    SetTimerIntervalKeepingWait(tmrHide, 3500);
    StartTimerKeepingWait(tmrHide);
    update();
}

void TfrmFullscreen::ShowFileList(const QStringList& list)
{
    m_files = list;
    m_index = 0;
    m_listGiven = true;
    if (m_files.isEmpty()) {
        // Closing before the modal loop runs: the caller's exec() must end at once too.
        QTimer::singleShot(0, this, &QDialog::reject);
        reject();
        return;
    }
    ShowFile(m_files.first());
    SetTimerIntervalKeepingWait(tmrSlideShow, slideInterval());
    StartTimerKeepingWait(tmrSlideShow);
}

void TfrmFullscreen::StepTo(int index)
{
    SetTimerIntervalKeepingWait(tmrSlideShow, slideInterval());
    m_index = WrapSiblingIndex(index, int(m_files.size()));
    if (m_index >= 0)
        ShowFile(m_files.at(m_index));
}

void TfrmFullscreen::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_B: StepTo(m_index - 1); return;
    case Qt::Key_N: StepTo(m_index + 1); return;
    case Qt::Key_Escape:
        if (!(e->modifiers() & Qt::ControlModifier))
            reject();
        return;
    default: QDialog::keyPressEvent(e);
    }
}

void TfrmFullscreen::wheelEvent(QWheelEvent* e)
{
    // A sideways scroll counts when there is no vertical one. Each event moves one picture,
    // however large its delta.
    const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
    if (delta < 0)
        StepTo(m_index + 1);
    else if (delta > 0)
        StepTo(m_index - 1);
    e->accept();
}

void TfrmFullscreen::mouseDoubleClickEvent(QMouseEvent*) { reject(); }

void TfrmFullscreen::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    lblCaption->setGeometry(0, 0, std::max(1000, width()), 20);
    update();
}

void TfrmFullscreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (m_bitmap.isNull())
        return;
    const QRect r = FullscreenImageRect(m_bitmap.size(), size());
    if (m_scaledFor != r.size() || m_scaled.isNull()) {
        m_scaled = r.size() == m_bitmap.size() ? m_bitmap
                                              : m_bitmap.scaled(r.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_scaledFor = r.size();
    }
    p.drawImage(r.topLeft(), m_scaled);
}

void ShowFullscreenFile(const QString& path, QWidget* parent, int slideIntervalMs)
{
    TfrmFullscreen f(parent, slideIntervalMs);
    f.ShowFile(path);
    f.exec();
}

void ShowFullscreenList(const QStringList& files, QWidget* parent, int slideIntervalMs)
{
    TfrmFullscreen f(parent, slideIntervalMs);
    f.ShowFileList(files);
    if (!files.isEmpty())
        f.exec();
}

void ShowFullScreen(const QStringList& files, int index, int slideIntervalMs)
{
    if (files.isEmpty())
        return;
    TfrmFullscreen f(DialogParent(), slideIntervalMs);
    f.ShowFileList(files);
    // ShowFileList has already shown file 0, so only a later one needs a step; an index outside
    // the list stays at the first file instead of wrapping.
    if (index > 0 && index < files.size())
        f.StepTo(index);
    f.exec();
}
