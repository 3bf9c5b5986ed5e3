#pragma once
// TfrmSlideShow: plays a slide-show file in its own window, full screen or in a window of the
// stored size, with a caption, timed advance and keyboard and wheel navigation.
#include <QDialog>
#include <QImage>
#include <memory>

#include "uSlideSequencer.h"
#include "uSlideShowDocument.h"

class QLabel;
class QTimer;
class QAction;

class TSlidePanel;

class TfrmSlideShow : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSlideShow(QWidget* parent = nullptr);
    ~TfrmSlideShow() override;

    // Reads the show and shows its first image. False when there is nothing to play (no
    // readable images); the window is then not to be shown.
    bool LoadFromFile(const QString& showFile);
    // Goes to a position (wrapping) and shows it; closes the window when nothing can be shown.
    void ShowSlide(int index);
    // Loads one image into the window; false when it is missing or unreadable.
    bool ShowImage(const QString& path);

    QString CurrentFile() const { return m_currentFile; }
    int Index() const { return m_seq.Index(); }
    const TSlideShowDocument& Document() const { return m_doc; }
    // True once the show ended by itself (empty or too many failures).
    bool Finished() const { return m_finished; }

    QLabel* lblCaption = nullptr;
    TSlidePanel* pnlImage = nullptr;
    QTimer* tmrHide = nullptr;
    QTimer* tmrSlideShow = nullptr;
    QAction* actNavBack = nullptr;
    QAction* actNavNext = nullptr;
    QAction* actFileClose = nullptr;

    void actNavBackExecute();
    void actNavNextExecute();
    void tmrSlideShowTimer();
    void tmrHideTimer();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void finish();

    TSlideShowDocument m_doc;
    TSlideSequencer m_seq;
    QString m_showFile;
    QString m_currentFile;
    int m_interval = 1000;
    bool m_ready = true;
    bool m_finished = false;
};

// Creates the player, loads the show and runs it modally. False when the show had nothing to
// play (the reason goes to the status line).
bool RunSlideShow(QWidget* parent, const QString& showFile);
