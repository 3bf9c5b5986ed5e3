#pragma once
// TframeImageViewer: the document frame of page kind 1, one image file per tab. It shows the
// picture fitted, centred or zoomed on a checkerboard, plays animated GIF and WebP files,
// pages through multi-page TIFF files, steps through the images of the file's folder and
// edits, saves and files the image.
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <functional>

#include "shell/uFramePage.h"
#include "uImageViewerDoc.h"

class QAction;
class QLabel;
class QMenu;
class QMovie;
class QPushButton;
class QScrollArea;
class QSlider;
class QTimer;
class QToolBar;
class QToolButton;
class TBrowserJobRunner;
class TViewerCanvas;
class TViewerPanel;
class TfrmFilterDialog;

class IVistrelServices;
struct FileOpResult;
struct TBrowserJob;
struct recOptions;

// The Save As filter: only the formats the image writer writes.
QString ViewerSaveFilter();

class TframeImageViewer : public TframePage {
    Q_OBJECT
public:
    // The viewer's questions, file pickers and dialogs go through services.
    explicit TframeImageViewer(IVistrelServices& services, QWidget* parent = nullptr);
    ~TframeImageViewer() override;

    TImageViewerDoc Doc;

    // Zoom and fitting state.
    int Zoom = 0;
    QSize ZoomSize, FitSize;
    QPoint ImageOffset;
    bool FitToWindow = true, CenterInWindow = true;
    int SavedFit = -1, SavedCenter = -1;
    bool TrackUpdating = false;

    void LoadFromFile(const QString& path);
    QString GetCurrentItem() const override;
    void SetModified(bool modified);
    void FitImage();
    void GoToSibling(int index);
    // Zoom step of the zoom menu (level 1 to 7).
    void mnuZoomItemClick(int level);
    void UpdateCommandStates();
    bool SaveToFile(const QString& path);

    // Command handlers (also reachable through Execute by these names).
    void actIVNavBackExecute();
    void actIVNavNextExecute();
    void actIVNavTopExecute();
    void actIVNavBottomExecute();
    void actIVZoomInExecute();
    void actIVZoomOutExecute();
    void btnPagedBackClick();
    void btnPagedNextClick();
    void actIVUndoExecute();
    void actIVCopyExecute();
    void actIVPasteExecute();
    void actIVSaveExecute();
    void actIVSaveAsExecute();
    void actIVOpenExecute();
    void actIVToolsResizeExecute();
    void actFileOpDeleteExecute();
    void actTagToggleExecute();

    // TframePage.
    bool OpenDocument(const QString& path) override;
    bool OpenBitmap(const QImage& image) override;
    QString GetFileName() const override { return Doc.FileName(); }
    bool Modified() const override { return Doc.Modified(); }
    SaveOutcome SaveDocument() override;
    void ClosePage() override;
    // A command runs only while its action is enabled, as from the menus.
    bool Execute(const QString& command) override;

    QAction* Action(const QString& name) const { return m_actions.value(name); }
    bool IsAnimating() const { return m_movie != nullptr; }
    QString PagedCaption() const;
    QTimer* SlideShowTimer() const { return tmrSlideShow; }
    // The label texts of the information panel by control name ("lblWidth"...).
    QString InfoText(const QString& label) const;
    // The last status-line message of this frame.
    QString LastStatus;
    // A copy, move or delete of the current file is at work on its job thread.
    bool FileOperationRunning() const;
    // What the view shows in place of a picture its file could not give ("Unable to load
    // [path]!" and the reason); empty while a picture is shown.
    QString FailureText() const;

signals:
    // A copy, move or delete of the current file has ended and its outcome is shown.
    void fileOperationFinished();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    // The viewer's second keys for Back (Ctrl+B) and Next (Ctrl+L) win over the main
    // window's commands of those keys while the focus is inside the viewer.
    bool event(QEvent* e) override;

private:
    IVistrelServices& m_services;
    recOptions& opts() const;
    friend class TViewerPanel;
    friend class TViewerCanvas;
    void buildUi();
    void buildActions();
    QAction* addAction(const QString& name, const QString& caption, const QString& icon, std::function<void()> fn,
                       const QString& shortcut = {});
    // Paints the picture panel; exposed is the part to repaint.
    void paintPanel(class QPainter& p, const QRect& exposed);
    void paintCanvas(class QPainter& p);
    void layoutPanel();
    void stopMovie();
    void docPreview();
    void docFinished(bool loaded);
    // The picture to draw: the document's, or its first picture while the full one decodes.
    const QImage& shownPicture() const;
    bool stillPicture();  // stops an animation and takes the frame shown as the picture
    void afterEdit(const QString& status = {});
    void applyFilter(const std::function<QImage(const QImage&)>& fn);
    void runFilterDialog(TfrmFilterDialog& dlg);
    bool confirmDiscard();
    void fillInfo();
    void updatePageBar();
    void showPageIndex();
    void sbImageWheel(int delta, Qt::KeyboardModifiers mods);
    // Runs file work for the current file off the GUI thread; then commits on the GUI thread.
    void runFileJob(const TBrowserJob& job, std::function<void(const FileOpResult&)> then);
    void copyOrMoveCurrent(bool move);
    void deleteFinished(const QString& file, bool deleted);
    void sendToFolder(const QString& folder, bool move);
    void fillContextFolders();
    void fillCategoryMenu();
    void actFileHexEditExecute();
    void actIVSlideShowSetupExecute();
    void toggleSlideShow();
    QString currentFile() const;

    TBrowserJobRunner* m_fileJobs = nullptr;
    QHash<QString, QAction*> m_actions;
    QToolBar* tbImageViewer = nullptr;
    QScrollArea* sbImage = nullptr;
    TViewerCanvas* m_canvas = nullptr;
    TViewerPanel* pnlImage = nullptr;
    QWidget* pnlInfo = nullptr;
    QHash<QString, QLabel*> m_info;
    QWidget* pnlPaged = nullptr;
    QPushButton* btnPagedBack = nullptr;
    QPushButton* btnPagedNext = nullptr;
    QLabel* lblPaged = nullptr;
    QSlider* sbPos = nullptr;
    QMenu* popZoomOptions = nullptr;
    QMenu* popContext = nullptr;
    QMenu* mnuFolder = nullptr;
    QMenu* mnuFolderMove = nullptr;
    QMenu* popAddToCategory = nullptr;
    QTimer* tmrUpdate = nullptr;
    QTimer* tmrSlideShow = nullptr;
    QMovie* m_movie = nullptr;
    QImage m_scaled;          // the picture at the panel's size, made once per size
    qint64 m_scaledKey = 0;
    qint64 m_pendingKey = 0;  // the smooth copy being made
    QSize m_pendingSize;
    int m_infoGeneration = 0;
    QElapsedTimer m_loadClock;
    bool m_waitCursor = false;
    bool m_hostOpen = false;  // the load was asked for by the main window's open
};

// Makes kind 1 known to the main window's page factory; called once at start-up.
void RegisterViewerPages();
