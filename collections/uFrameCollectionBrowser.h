#pragma once
// TframeCollectionBrowser: the tab (kind 11) showing a collection document. On the left the
// sections; on the right the images of the selected section on three pages (one image with
// its properties, a page of thumbnails, a list of files with their details). The section's
// images are one model (the browser's entry model) shared by the thumbnail grid and the list
// through one selection model, so the two can never disagree; the document holds the paths.
#include <QImage>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

#include "collections/uCollectionDocument.h"
#include "foundation/uImageIO.h"
#include "shell/uFramePage.h"

class IVistrelServices;
class QAction;
class QComboBox;
class QItemSelectionModel;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSlider;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class QTreeWidget;
class TBrowserModel;
class ThumbnailGrid;
class TCollectionImagePanel;

class TframeCollectionBrowser : public TframePage {
    Q_OBJECT
public:
    explicit TframeCollectionBrowser(IVistrelServices& services, QWidget* parent = nullptr);
    ~TframeCollectionBrowser() override;

    // Opening, saving and closing.
    bool LoadFromFile(const QString& path);
    bool OpenDocument(const QString& path) override { return LoadFromFile(path); }
    SaveOutcome SaveDocument() override;
    bool Modified() const override { return Doc->Modified(); }
    void ClosePage() override { CloseCollection(); }
    void CloseCollection();
    QString GetFileName() const override { return FileName; }
    QStringList GetSelectedFiles() const override;
    QString GetCurrentItem() const override;
    void RestoreView(int view, int position) override;
    int DesktopView() const override;
    int DesktopPosition() const override;

    TCollectionDocument& Document() { return *Doc; }
    int SelectedSection() const { return Doc->CurrentSection(); }
    // Opens the section (storing the one left); asks before showing a section marked NSFW.
    void SelectSection(int index);
    int CurrentIndex() const { return m_currentIndex; }
    const QStringList& Contents() const { return m_contents; }
    void ShowImage(const QString& path);
    // Pages: 0 image, 1 thumbnails, 2 list.
    void ShowPage(int page);
    int Page() const;

    // Navigation: ±1, ±5 with wrap, first and last.
    void Navigate(int step);
    void actNavTopExecute();
    void actNavLastExecute();

    // Section commands.
    void actSectionAddExecute();
    void AddFilesToSection(const QStringList& files);
    void actSectionAddFilesExecute();
    void actSectionAddDirExecute();
    void actSectionDeleteExecute();
    void actSectionRenameExecute();
    void actSectionMoveUpExecute();
    void actSectionMoveDownExecute();
    void ToggleMarker(int marker);
    void actSectionPropertiesExecute();
    void actSectionAddDirTopExecute();
    void actSectionAddFromIVListExecute();
    // Appends the existing files of a picked category not yet in the section (contents and
    // rows together).
    void actSectionAddFromCategoryExecute();
    void actSectionAddTagsToSectionExecute();
    void actSectionSaveToIVListExecute();
    void actSectionSaveToZipExecute();
    // Adds the selection to a category by name (the add-to-category menu).
    void AddSelectionToCategory(const QString& category);
    void actSectionDeleteFilesExecute();
    void actSectionCheckForMissingExecute();
    void actToolsMXCollectionExecute();
    void actFilePropertiesExecute();
    // Image file operations on the selected rows.
    void actFileActionCopyToExecute();
    void actFileActionMoveToExecute();
    void actFileActionDeleteExecute();
    // Renames the selected rows' files by a mask (asked with AskMask); all rows when at most
    // one is selected and the user agrees. The section keeps the new paths.
    void actFileActionRenameExecute();
    std::function<QString(const QString& mask)> AskMask;
    // Replaces a leading part of the section's paths (asked with AskText).
    void actSelectionReplacePathPartExecute();
    // Each selected row whose file is missing takes the same path on another mounted disk that
    // holds it (the disk part of the path swapped, nothing else); contents and rows together.
    void actSelectionFindOnDrivesExecute();
    // Roots of the mounted disks that Find on Drives tries; tests replace it.
    std::function<QStringList()> MountRoots;
    // Slide show: steps to the next image of the section on every tick of tmrSlideShow.
    void actSlideShowPlayExecute();
    void actSlideShowPauseExecute();
    void actSlideshowPlayPauseExecute();
    // Asks the interval in seconds (AskInterval, -1 for Cancel); it becomes the program's option.
    void actSlideShowSetupExecute();
    std::function<int(int seconds)> AskInterval;
    bool SlideShowRunning() const;
    // A section name as typed or taken from a folder, after the "Tidy_Replace" rules of the
    // program's settings ("<from>|<to>" lines, applied in order), without backslashes.
    QString TidySectionName(const QString& text) const;
    // Decodes an image for the image page (off the GUI thread); tests replace it to watch.
    std::function<ImageResult(const QString& path, const ImageLoadOptions& options)> LoadImage;
    void actViewFullScreenExecute();
    // Document commands, exports and reports.
    void actFileNewExecute();
    void actFileOpenExecute();
    SaveOutcome actFileSaveAsExecute();
    void actFileExportToCSVExecute();
    void actFileCatToCollectionExecute();
    void actFileShareableZipExecute();
    void actReportsCollectionContentsExecute();
    void actReportsIntegrityExecute();
    void actSectionContentsCSVExecute();
    void actSectionMissingWrongExecute();
    // Long work: runs `work` on a worker thread with the window busy and Stop offered, then
    // `done` on the GUI thread. Tests may wait for it with WaitForJob.
    void RunJob(std::function<void(std::atomic_bool& stop)> work, std::function<void()> done);
    void WaitForJob();
    bool JobRunning() const { return m_jobRunning; }
    // Opening a report or export: the system's program on Yes; else the viewer (HTML).
    std::function<void(const QString& file)> OpenExternally;
    // One-line text questions (section names); tests replace it. Empty means cancelled.
    std::function<QString(const QString& caption, const QString& prompt, const QString& def)> AskText;

    // Clipboard.
    void actEditCopyImageExecute();
    void actEditCopyFilesExecute();
    void actEditCopyFileNameToClipboardExecute();
    void actEditCopyPathExecute();

    // Rows of the list/thumbnail pages selected now (row indexes, ascending).
    QList<int> SelectedRows() const;
    void SelectRows(const QList<int>& rows);

    QTreeWidget* lvCollection;
    QLabel *lblSections, *lblImageCount;
    QToolBar* tbCollection;
    QStackedWidget* nbBrowser;
    QTabWidget* tcPreview;
    TCollectionImagePanel* pnlImage;
    QLabel* lblInfo;
    QLineEdit *txtCaption, *txtWidth, *txtHeight, *txtMD5, *txtTags;
    QSlider* tbRating;
    QComboBox* cboColorTag;
    QPlainTextEdit* memDescription;
    QSlider* sbPos;
    ThumbnailGrid* sbThumbs;
    QLabel* lblPage;
    QTreeView* lvListView;
    QLabel* hdrFooter[3];
    TBrowserModel* Model;
    QItemSelectionModel* Selection;
    QAction *actNavBack, *actNavNext, *actNavBackFive, *actNavNext5, *actNavTop, *actNavLast;

signals:
    void imageShown(const QString& path);

private:
    QAction* makeAction(const char* name, const QString& caption, const char* icon, std::function<void()> run,
                        bool routed = true);
    void buildSectionRows();
    void setSectionRow(int i);
    void updateCounts();
    void setContents(const QStringList& paths);
    void readFileProperties();
    void writeFileProperties();
    void clearImage();
    void updateCaption();
    void tmrUpdateTimer();
    void syncListToContents();
    QStringList selectedPaths() const;
    bool confirmSection(int index);
    void applyRemovedRows(const QList<int>& rows);
    void copyOrMoveSelection(bool move);
    static QStringList tidyRules();
    void requestDecode();
    void startDecode();
    void syncPlayPause();
    void slideShowStep();

    IVistrelServices& m_services;
    TCollectionDocument* Doc;
    QString FileName;
    QStringList m_contents;
    int m_currentIndex = -1;
    bool m_sectionConfirmed = false;
    bool m_loadingProps = false;
    int m_restorePosition = -1;
    quint64 m_loadGeneration = 0;
    QTimer* tmrUpdate;
    // Steps closer together than this rest only restart it; the image then decoded is the
    // one the selection rests on, so fast stepping never decodes every image on the way.
    QTimer* tmrDelayedLoad;
    QTimer* tmrSlideShow;
    QString m_pendingPath;      // the image asked for last
    quint64 m_decodedGen = 0;   // the generation whose decode was started last
    bool m_decodeBusy = false;  // a decode runs
    QMenu* m_menu = nullptr;
    void sectionReport(bool measure, bool html);
    bool m_jobRunning = false;
    std::shared_ptr<std::atomic_bool> m_stop;  // where makeAction puts new actions; null: the toolbar
};

// Writes a new collection file (a fresh GUID, the file name as title, the login user as author,
// today as creation date).
WriteResult CreateCollectionFile(const QString& path);
void RegisterCollectionBrowserPages();
