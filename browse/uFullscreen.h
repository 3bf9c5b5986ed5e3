#pragma once
// TfrmFullscreen: one image at a time on a borderless black full-screen form. From the image
// viewer it steps through the images of the shown file's folder by hand; given a list (image
// lists, collections) it plays the list as a slide show.
#include <QDialog>
#include <QImage>
#include <QStringList>

class QLabel;
class QTimer;

// Timer changes that keep a running wait: an unchanged interval or an already running timer
// is left alone; only a change of interval or a start from rest begins a new wait.
void SetTimerIntervalKeepingWait(QTimer* timer, int msec);
void StartTimerKeepingWait(QTimer* timer);

// Where an image of the given size is drawn on a form: larger images are shrunk
// proportionally into the form less margin pixels, smaller ones keep their size; the result
// is centred (offsets rounded to the closest integer, never negative).
QRect FullscreenImageRect(QSize image, QSize form, int margin = 5);

class TfrmFullscreen : public QDialog {
    Q_OBJECT
public:
    // slideIntervalMs: time each picture of a slide show stays (the viewer's option); 0 or
    // less means 5 seconds.
    explicit TfrmFullscreen(QWidget* parent = nullptr, int slideIntervalMs = 5000);

    // Shows one file; unless a list was given, the list becomes the images of its folder.
    void ShowFile(const QString& path);
    // Takes a copy of the list, shows its first file and starts the slide show; an empty
    // list closes the form.
    void ShowFileList(const QStringList& list);
    // Steps to an index (wrapping) and shows that file.
    void StepTo(int index);

    QStringList Files() const { return m_files; }
    int Index() const { return m_index; }
    QString CurrentFile() const { return m_current; }
    const QImage& Bitmap() const { return m_bitmap; }
    QLabel* lblCaption;
    QTimer* tmrHide;
    QTimer* tmrSlideShow;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QStringList m_files;
    int m_index = -1;
    bool m_listGiven = false;
    QString m_current;
    QImage m_bitmap;
    QImage m_scaled;
    QSize m_scaledFor;
    int m_slideInterval = 5000;
    int slideInterval() const { return m_slideInterval; }
};

// Shows the file full screen, stepping through its folder; returns when the form closes.
void ShowFullscreenFile(const QString& path, QWidget* parent = nullptr, int slideIntervalMs = 5000);
// Plays the list full screen as a slide show; returns when the form closes.
void ShowFullscreenList(const QStringList& files, QWidget* parent = nullptr, int slideIntervalMs = 5000);
// Full-screen hand-over: shows the files one at a time on a borderless full-screen window,
// starting at index, and plays them as a slide show. Returns when the window closes.
void ShowFullScreen(const QStringList& files, int index, int slideIntervalMs = 5000);
