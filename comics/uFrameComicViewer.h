#pragma once
// TframeComicViewer: the document frame of page kinds 8 (a comic archive) and 9 (a reading
// list). It shows the pages of a TComicDocument one at a time with fit, zoom, flip and
// rotate, a page track bar, a slide show and a strip of page thumbnails, and reads a
// reading list comic after comic.
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "shell/uFramePage.h"
#include "uComicDocument.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QStandardItemModel;
class QTimer;
class QToolBar;
class ThumbnailGrid;
class TComicPagePanel;
class IVistrelServices;
struct recOptions;

class TframeComicViewer : public TframePage {
    Q_OBJECT
public:
    // kind: PageKind::ComicArchive or PageKind::ReadingList.
    TframeComicViewer(IVistrelServices& services, int kind, QWidget* parent = nullptr);
    ~TframeComicViewer() override;

    TComicDocument Doc;

    // Display state.
    bool FitToWindow = true, CenterInWindow = true, FitWidth = false;
    int ZoomLevel = 4;
    int SavedCenter = 0, SavedFit = 0;  // -1 nothing saved, 1 off, 2 on
    int ImageWidth = 0, ImageHeight = 0;
    int DisplayWidth = 0, DisplayHeight = 0;
    QPoint PageOffset;
    bool WheelArmed = false;

    // Reading list state.
    QString ReadingListFile;
    QStringList ListComics;
    int ListIndex = 0;
    // The comic library the comic was opened from and its entry (properties command).
    QString LibraryFile, EntryKey;

    void OpenComic(const QString& path);
    bool OpenReadingList(const QString& path);
    // Moves to a page position with the wrap rules (and the reading list's advance).
    void GoToPage(int index);
    int PageIndex() const { return Doc.PageIndex(); }
    int PageCount() const { return Doc.PageCount(); }
    void CloseComic();
    void FitImage();
    void mnuZoomItemClick(int level);
    void ResetReadingPositions();

    // Command handlers.
    void actIVNavTopExecute() { GoToPage(0); }
    void actIVNavBackExecute() { GoToPage(PageIndex() - 1); }
    void actIVNavNextExecute() { GoToPage(PageIndex() + 1); }
    void actIVNavBottomExecute() { GoToPage(PageCount() - 1); }
    void actIVZoomInExecute();
    void actIVZoomOutExecute();
    void actEditCopyImageExecute();
    void actEditCopyFilesExecute();
    void actEditCopyFilenameExecute();
    void actFileOpenExecute();
    void actFileOpenReadingListExecute();
    void actFileReadingListResetPosExecute();
    void actFilePropertiesExecute();
    void UpdateCommandStates();

    // TframePage.
    bool OpenDocument(const QString& path) override;
    QString GetFileName() const override;
    QStringList GetSelectedFiles() const override;
    QString GetCurrentItem() const override { return Doc.ComicFile(); }
    void ClosePage() override;
    void SetInfoPanelVisible(bool visible) override;

    QAction* Action(const QString& name) const { return m_actions.value(name); }
    QTimer* SlideShowTimer() const { return tmrSlideShow; }
    ThumbnailGrid* Thumbs() const { return m_thumbs; }
    QString InfoText(const QString& label) const;
    QString ThumbLabel() const;
    QString LastStatus;
    // Called when the document finished what it was doing (tests wait on it).
    bool IsIdle() const { return !Doc.IsOpening() && !Doc.IsLoadingPage(); }

signals:
    void pageShown();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    // The arrow keys page the comic while the focus is inside the viewer, in reading-list
    // tabs too (which the main window's navigation commands do not reach).
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class TComicPagePanel;
    recOptions& opts() const;
    void buildActions();
    void buildUi();
    QAction* addAction(const QString& name, const QString& caption, const QString& icon, std::function<void()> fn,
                       const QString& shortcut = {});
    void status(const QString& text);
    void takeFitFlagsFromOptions();
    void syncFitActions();
    void docOpened();
    void docFailed(ArchiveStatus st, const QString& reason);
    void docPageLoaded(bool ok, const QString& reason);
    void offerClose(const QString& warning, const QString& title);
    void closeOwnTab();
    void advanceReadingList();
    void openListComic(int index, bool writeIndex);
    void refreshThumbModel();
    void showThumbPage(int start);
    void fillInfo();
    void fillCategoryMenu();
    void fillContentMenu(QMenu* menu);
    bool wheelOnPage(QWheelEvent* e);
    void setTrack(int value);
    void updateCaption();

    IVistrelServices& m_services;
    QHash<QString, QAction*> m_actions;
    QToolBar* tbImageViewer = nullptr;
    QScrollArea* sbImage = nullptr;
    TComicPagePanel* pnlImage = nullptr;
    QWidget* pnlInfo = nullptr;
    QHash<QString, QLabel*> m_info;
    QWidget* pnlThumbsCont = nullptr;
    ThumbnailGrid* m_thumbs = nullptr;
    QStandardItemModel* m_thumbModel = nullptr;
    QLabel* lblPage = nullptr;
    QPushButton *btnThumb_NavBack = nullptr, *btnThumb_NavNext = nullptr;
    QWidget* pnlImageViewer_Footer = nullptr;
    QSlider* sbPos = nullptr;
    QProgressBar* pbar = nullptr;
    QMenu *popZoomOptions = nullptr, *popSettings = nullptr, *popSlideShow = nullptr, *popCategory = nullptr,
          *popReadingList = nullptr, *popContent = nullptr, *popContext = nullptr, *popPageSkip = nullptr;
    QTimer* tmrUpdate = nullptr;
    QTimer* tmrSlideShow = nullptr;
    QTimer* m_thumbRefresh = nullptr;
    bool m_trackGuard = false;
    bool m_closing = false;
    bool m_flipOnLoad = false;
    qint64 m_loadStart = 0;
    int m_thumbStart = 0;
    QString m_infoMd5Page;
};

void RegisterComicPages();
