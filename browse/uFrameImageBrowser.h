#pragma once
// TframeImageBrowser: the folder browser tab (page kind 6). It shows one folder in three
// views over one model: the single-image preview with its properties page, the list view
// with fifteen property columns and the paged thumbnail grid. List rows and tiles share one
// selection model, so the views never disagree about what is selected; the file commands
// (TBrowserCommands) act on that selection.
#include <QElapsedTimer>
#include <QImage>
#include <QStringList>
#include <functional>

#include "foundation/uImageProperties.h"
#include "shell/uFramePage.h"
#include "uBrowserCommands.h"
#include "uDirectoryFile.h"
#include "foundation/uAnswer.h"

class QComboBox;
class QItemSelectionModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QSlider;
class QStackedWidget;
class QTabBar;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class TBrowserModel;
class TFolderPanel;
class TFolderMonitor;
class ThumbnailGrid;
class TPreviewArea;
struct recOptions;

// Where a picture of the given size is drawn in a view: shrunk to the view less 10 pixels
// when larger, else at its own size; centred.
QRect FitPreviewRect(QSize picture, QSize view);

class IVistrelServices;

class TframeImageBrowser : public TframePage, public IBrowserView {
    Q_OBJECT
public:
    explicit TframeImageBrowser(IVistrelServices& services, QWidget* parent = nullptr);
    IVistrelServices& Services() const { return m_services; }
    ~TframeImageBrowser() override;

    // Page interface of the main window.
    bool OpenDocument(const QString& path) override;
    // A saved desktop keeps the view (0 single image, 1 list, 2 thumbnails: the page index of
    // nbBrowser) and the first entry of the thumbnail page shown.
    void RestoreView(int view, int position) override;
    int DesktopView() const override { return CurrentPage(); }
    int DesktopPosition() const override { return PageStart; }
    QString GetFileName() const override { return Folder; }
    QStringList GetSelectedFiles() const override;
    QString GetCurrentItem() const override;
    void ClosePage() override { CloseBrowser(); }

    // Loads the folder of the path (a folder path ends in "/"; a file path loads its folder).
    void LoadDirectory(const QString& path);
    // Shows the given entries instead of the folder's (a filter of the folder).
    void LoadFromList(const QStringList& list);
    void CloseBrowser();
    // Shows one entry in the single-image view and makes it current.
    void ShowPreview(const QString& path);
    void SyncFolderControls(const QString& path);
    void LoadFolderList();
    void BuildFilterTree();
    // Shows the thumbnail page that starts at PageStart.
    void BuildThumbs();

    // Views.
    void btnView_ImageClick();
    void btnView_ListClick();
    void btnView_ThumbsClick();
    int CurrentPage() const;
    // Navigation in the single-image view.
    void actNavTopExecute();
    void actNavBackExecute();
    void actNavNextExecute();
    void actNavLastExecute();
    void actNavBackFiveExecute();
    void actNavNext5Execute();
    // Thumbnail paging.
    void btnThumb_NavBackClick();
    void btnThumb_NavNextClick();
    // Selection.
    void actSelectAllExecute();
    void actSelectNoneExecute();
    void actSelectInvertExecute();
    void actSelectImagesExecute();
    void actSelectNotImagesExecute();
    void actSelectDocumentsExecute();
    void actSelectFilenameExecute();
    void SelectByFilename(const QString& term, bool caseSensitive);
    // Opens an entry as a double click does: a folder loads here, an image shows in the
    // single-image view, anything else goes to the main window.
    void OpenEntry(int row);
    void pnlImageDblClick();
    void btnRefreshClick();
    void btnStopClick();
    void actViewFullscreenExecute();
    // Folder panel.
    // Loads the folder chosen in the panel (tree, drive, special folder, history, recent list).
    void tvBrowserClick(const QString& folder);
    void actFolderGoParentExecute();
    void actFilterClearExecute();
    void actViewPreviewPanelExecute(bool shown);

    // The view the file commands work through: entries in row order, the one selection.
    QString BrowsedFolder() const override { return Folder; }
    QStringList Entries() const override { return Files; }
    // The entries the user selected: the current entry in the single-image view, the selected
    // rows in the list view, the selected tiles of the page in the thumbnail view.
    QStringList SelectedEntries() const override { return GetSelectedFiles(); }
    QList<int> SelectedRows() const override;
    int CurrentRow() const override { return CurrentIndex; }
    void SelectAllRows() override;
    void ShowListView() override;
    void DropEntries(const QStringList& gone, int newCurrent) override;
    void Reload() override { btnRefreshClick(); }
    void LoadFolder(const QString& folder) override { tvBrowserClick(folder); }
    QImage PreviewImage() const override { return PreviewBitmap; }
    // A file command runs (Stop button enabled, footer "Working...") or has ended.
    void SetWorking(bool working) override;
    void SetProgress(int position, int maximum) override;
    void SetTagShown(bool tagged) override;
    void SetLastUsedCategory(const QString& categoryFile) override;
    // Compares the folder with the entries shown and reloads as the options say.
    void tmrMonitorTimer();
    // Writes the properties page back for the current entry when the user changed it.
    void WriteFileProperties();
    // The options in force (the main window's, or defaults without one).
    recOptions& Options() const { return opts(); }

    // State.
    QString Folder;
    QStringList Files;
    int CurrentIndex = -1;
    int PageStart = 0;
    bool Busy = false;
    bool Working = false;
    bool ThumbsBuilt = false;
    bool KeepView = false;
    QString DirectoryFile;
    QString LastUsedCategory;
    QStringList FolderHistory;
    QImage PreviewBitmap;
    int PreviewWidth = 0, PreviewHeight = 0;
    FImageProperty CurrentProperties;

    // Views and controls.
    TBrowserModel* Model;
    QItemSelectionModel* Selection;
    QStackedWidget* nbBrowser;
    QTreeView* lvListView;
    ThumbnailGrid* sbThumbs;
    TPreviewArea* pnlImageContainer;
    QLabel *lblFilename, *lblWidth, *lblHeight, *lblSize, *lblMD5, *lblIndex, *lblTotal, *lblMP;
    QSlider* sbPos;
    QLabel* lblPage;
    QToolButton *btnThumb_NavBack, *btnThumb_NavNext;
    QToolButton *btnView_Image, *btnView_List, *btnView_Thumbs;
    QToolButton *btnStop, *btnTagFile, *btnCatAdd, *btnAddToCatSmall;
    QLabel* hdrFooter[3];
    QProgressBar* pbar;
    // The file, clipboard, category and folder-list commands with their actions and menus.
    TBrowserCommands* Commands;
    // The left-hand panel: mounts, special folders, tree, recent folders, filter page.
    TFolderPanel* FolderPanel;
    // Top toolbar and the toolbars of the list, thumbnail and single-image pages.
    QToolBar *tbBrowser, *tbList, *tbThumbs, *tbPreview;
    QWidget* pnlPreviewSide;
    QTabBar* tcPreview;
    QStackedWidget* nbPreview;
    QLineEdit *txtCaption, *txtTags, *txtWidth, *txtHeight, *txtMD5;
    QSlider* sbRating;
    QLabel* stRating;
    QPlainTextEdit* memDescription;
    QComboBox* cboColorTag;
    QTimer* tmrUpdate;
    TFolderMonitor* Monitor;

    // Questions and messages go through these, also those of the file commands (tests
    // answer them).
    std::function<TAnswer(const QString&)> Ask;
    std::function<void(const QString&, const QString&)> Warn;
    std::function<void(const QString&, const QString&)> Inform;

signals:
    void folderLoaded();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    IVistrelServices& m_services;
    recOptions& opts() const;
    void buildUi();
    void showPage(int page);
    void storeDefaultView(int page);
    void navigateTo(int index);
    void selectOnlyRow(int row);
    void readFileProperties(const QString& path);
    TFileProperties pageProperties() const;
    void clearPreview();
    void tmrUpdateTimer();
    void requestVisibleRows();
    void updateWorking();
    void showWorking(bool working);
    void buildCommands();
    void dropMainWindowShortcutClashes();
    void selectRowsWhere(const std::function<bool(int)>& pick);
    void filterTreeActivated(class QTreeWidgetItem* item);
    void updateTagButton(const QString& path);
    // The page's thumbnails are all drawn: says how long the page took.
    void thumbsDone();
    // The entries changed: the shown view and the position slider follow them.
    void refreshEntryViews();

    TFileProperties m_shownProps;
    QString m_shownPropsFile;
    QElapsedTimer m_thumbClock;
    bool m_monitorPending = false;
    // The folder's entries as the last load listed them, before any filter narrowed Files;
    // the change monitor compares the disk with this.
    QStringList m_folderListing;
    bool m_updatingPosition = false;
    bool m_opWorking = false;
    bool m_stopRequested = false;
    QString m_tagCheckedPath;
    QString m_previewPath;  // the entry the single-image view shows
    int m_previewGeneration = 0;  // bumped per preview: property results of older ones are dropped
    void startPreviewProperties(const QString& path);
    void applyPreviewProperties(int generation, const QString& path, const FImageProperty& props);
    QString m_folderError;  // why the shown folder could not be listed; empty when it could
};

// Makes the folder browser known to the main window's page factory.
void RegisterBrowsePages();
