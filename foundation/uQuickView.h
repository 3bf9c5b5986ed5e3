#pragma once
// The quick view: a small borderless preview of an image at the mouse pointer. It closes by
// itself after 2500 ms, or at a click, a key or when the pointer leaves the picture, unless
// its context menu or one of its commands is running. It frees itself on closing.
#include <QImage>
#include <QWidget>

class QAction;
class QMenu;
class QTimer;

class TfrmQuickView : public QWidget {
    Q_OBJECT
public:
    static constexpr int DesignSize = 256;
    explicit TfrmQuickView(QWidget* parent = nullptr);

    // Loads the file, sizes and places the window at the pointer, shows it and starts the timer.
    void ShowFile(const QString& fileName);
    QString FileName() const { return m_fileName; }
    bool Busy() const { return m_busy; }
    // The picture's size on screen.
    QSize FittedSize() const { return m_fitted; }

    QWidget* pnlImage;
    QTimer* tmrClose;
    QMenu* popMenu;
    QAction* mnuOpenThisFile;
    QAction* mnuOpenThisFolder;
    QAction* mnuSetAsWallpaper;

    void mnuOpenThisFileClick();
    void mnuOpenThisFolderClick();
    void mnuSetAsWallpaperClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void layoutImage();
    void closeUnlessBusy();
    void openMenu(const QPoint& globalPos);
    void closeAfterCommand();

    QString m_fileName;
    QImage m_image;
    QSize m_loaded;
    QSize m_fitted;
    bool m_busy = false;
    bool m_inMenu = false;
    bool m_closeAfterMenu = false;
};

// Shows the preview without waiting; the window belongs to no other window and frees itself.
TfrmQuickView* ShowQuickView(const QString& fileName);
