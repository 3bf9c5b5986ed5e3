#pragma once
// TframeIVList: the tab that shows one image list (TIVListDocument) on three pages: a list of
// rows with the property columns, a page of thumbnail tiles, and one image with its details
// and a track bar over the whole list. Rows, tiles and the image page are views of one entry
// model (the browser's) in one order, the order the list shows; every command names entries
// by path, never by a row number a header sort may have moved.
#include <QFutureWatcher>
#include <QImage>
#include <QPointer>
#include <functional>
#include <optional>

#include "foundation/uImageProperties.h"
#include "lists/uIVListDocument.h"
#include "shell/uFramePage.h"

class QAction;
class QItemSelectionModel;
class QLabel;
class QMenu;
class QSlider;
class QSortFilterProxyModel;
class QStackedWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class TBrowserModel;
class ThumbnailGrid;
class IVistrelServices;
class TIVListPicture;

class TframeIVList : public TframePage {
    Q_OBJECT
public:
    enum Page { pgList = 0, pgThumbs = 1, pgImage = 2 };

    explicit TframeIVList(IVistrelServices& services, QWidget* parent = nullptr);
    ~TframeIVList() override;

    // Shows the list another view of it holds: file, entries in that view's order, modified
    // flag, selection and current entry.
    void TakeOver(TframeIVList& other);
    // Replaces this tab by a tab of the other view (visual <-> tabular) on the same list.
    void actFileViewTabularExecute();
    // Asks how to delete files: 0 cancel, 1 to the trash, 2 for good. A closed box or Escape
    // is Cancel.
    std::function<int(int count)> AskDeleteMode;

    // The document. Commands change it only through its own operations.
    TIVListDocument Doc;

    bool LoadFromFile(const QString& path);
    // Writes the list in the order shown, in the form the path's extension selects.
    bool SaveToFile(const QString& path);
    // An untitled list of exactly these paths (search results, send-to-new-list).
    void LoadFromList(const QStringList& list);
    // Makes the listed path current: shows it and selects its row alone.
    void SelectFile(const QString& path);
    // Shows one file on the image page (loaded in the background).
    void ShowImage(const QString& path);

    // The entries in the order shown.
    QStringList ShownOrder() const;
    int CurrentIndex() const { return m_current; }
    QString CurrentEntry() const;
    // The picture on the image page (null when none).
    QImage ShownBitmap() const;
    int CurrentPage() const;
    // Content commands. Each change to the entries sets Modified.
    void actContentAddExecute();
    void actContentAddDirectoryExecute();
    void actContentAddIVListExecute();
    void actCatInsertExecute();
    // Removes the selected entries from the list (not the files), after a question.
    void actContentDeleteExecute();
    void actContentClearExecute();
    void actContentCheckMissingExecute();
    // Appends the existing files not listed yet; the number appended.
    int AddFiles(const QStringList& paths);

    // Selection.
    void actSelectAllExecute();
    void actSelectNoneExecute();
    void actSelectInvertExecute();
    void actSelectBySearchExecute();
    void actSelectByMissingExecute();
    void actSelectionCropToExecute();
    void actSelectionFindOnDrivesExecute();
    void actSelectionReplacePathPartExecute();
    // Selects exactly these entries (list page).
    void SelectEntries(const QStringList& paths);

    // Categories: add the selection to the category used last, to a recent category, or
    // remove it from one. The recent categories are the main settings' "RecentCats".
    void actCatAddToLastUsedExecute();
    void AddSelectionToCategory(const QString& category);
    void RemoveSelectionFromCategory(const QString& category);
    QStringList RecentCategories() const;

    // Tags and clipboard.
    void actTagFilesExecute();
    void actTagUnTagExecute();
    void actTagToggleExecute();
    void actEditCopyImageExecute();
    void actEditCopyFilesExecute();
    void actEditCopyFilenameExecute();
    void actEditCopyPathExecute();

    // Operations on the listed files, through the shared file-operation service; entries
    // follow the files that moved or were renamed, and leave with the files trashed.
    // Copies or moves the selection into the folder (Send To and the two commands below).
    void SendSelectionTo(const QString& folder, bool move);
    void actFileOpCopyExecute();
    void actFileOpMoveExecute();
    void actFileOpRenameExecute();
    void actFileOpDeleteExecute();
    void actFileOpZipExecute();

    // Dialogs the commands use; tests answer them instead.
    std::function<QString(const QString& caption, const QString& prompt, const QString& def)> InputText;
    std::function<QString(const QString& mask)> EditMask;
    std::function<std::optional<std::pair<QString, bool>>()> AskSelectBy;  // term, case sensitive
    std::function<QString(const QStringList& names)> PickCategory;       // empty when cancelled
    // Roots of the mounted file systems that Find on Drives tries.
    std::function<QStringList()> MountRoots;

    // TframePage
    bool OpenDocument(const QString& path) override { return LoadFromFile(path); }
    QString GetFileName() const override { return Doc.FileName(); }
    QStringList GetSelectedFiles() const override;
    QString GetCurrentItem() const override;
    bool Modified() const override { return Doc.Modified(); }
    SaveOutcome SaveDocument() override { return actFileSaveExecute(); }
    void ClosePage() override;
    void RestoreView(int view, int position) override;
    int DesktopView() const override { return CurrentPage(); }
    int DesktopPosition() const override;
    void SetInfoPanelVisible(bool visible) override;

    // Views.
    void btnView_ListClick();
    void btnView_ThumbsClick();
    void btnView_ImageClick();

    // Commands.
    void actFileNewExecute();
    void actFileOpenExecute();
    SaveOutcome actFileSaveExecute();
    SaveOutcome actFileSaveAsExecute();
    void actFileRefreshExecute();
    void actNavBackExecute() { step(-1); }
    void actNavNextExecute() { step(1); }
    void actNavBackFiveExecute() { step(-5); }
    void actNavNext5Execute() { step(5); }
    void actNavTopExecute() { goTo(0); }
    void actNavBottomExecute() { goTo(entryCount() - 1); }
    void actViewFullScreenExecute();
    void btnThumb_NavNextClick();
    void btnThumb_NavBackClick();
    // The page menu: caption and start of each page.
    QList<QPair<QString, int>> PageMenuItems() const;
    void ShowThumbPage(int start);

    // The change watch (tmrChanged's tick).
    void tmrChangedTimer();
    // Caption, command state and footer (tmrUpdate's tick).
    void tmrUpdateTimer();

    // True when the image page's picture, the properties asked for and the thumbnails of the
    // page are all in.
    bool IsIdle() const;

    TBrowserModel* Model = nullptr;
    QSortFilterProxyModel* Proxy = nullptr;
    QItemSelectionModel* Selection = nullptr;
    QStackedWidget* nbBrowser = nullptr;
    QTreeView* lvListView = nullptr;
    ThumbnailGrid* sbThumbs = nullptr;
    TIVListPicture* sbImage = nullptr;
    QSlider* sbPos = nullptr;
    QWidget* pnlInfo = nullptr;
    QLabel *lblFilename, *lblWidth, *lblHeight, *lblMD5, *lblSize, *lblIndex, *lblTotal, *lblMP, *lblPage;
    QLabel* hdrFooter[4] = {};
    QToolButton *btnView_Image, *btnView_Thumbs, *btnView_List, *btnThumb_NavBack, *btnThumb_NavNext;
    QToolBar* tbIVList = nullptr;
    QMenu* popPageSkip = nullptr;
    QMenu* popContext = nullptr;
    QTimer *tmrChanged, *tmrUpdate;
    FImageProperty ShownProperties;

protected:
    TframeIVList(int kind, IVistrelServices& services, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // "IVLV" for the visual list, "IVLT" for the tabular one.
    QString m_widthSection = QStringLiteral("IVLV");
    // Opening shows the first entry (visual list); the table opens with nothing selected.
    bool m_selectFirstOnOpen = true;
    // The tab's own switch for the change watch; without one the program option decides.
    QAction* m_monitorChanges = nullptr;
    IVistrelServices& services() { return m_services; }

private:
    QAction* act(const char* name, const QString& caption, const QString& icon, const QString& keys,
                 std::function<void()> run);
    int entryCount() const;
    QString entryAt(int shownIndex) const;
    int shownIndexOf(const QString& path) const;
    void step(int delta);
    void goTo(int shownIndex);
    void selectOnly(const QString& path);
    void syncModel();
    void showPage(int page);
    void updateCaption();
    void buildContextMenu();
    void updateFooter();
    void requestVisibleRows();
    void readColumnWidths();
    void writeColumnWidths();
    bool askSaveFirst();
    void pictureLoaded();
    void entriesChanged(const QString& keepCurrent = QString());
    QStringList selectedOrAll(const QString& question);
    void renameEntries(const QList<QPair<QString, QString>>& renames);
    void updateTrack();
    QString startFolder() const;

    friend class TframeListTabular;
    IVistrelServices& m_services;
    int m_current = -1;
    bool m_trackUpdating = false;
    bool m_thumbsBuilt = false;
    int m_thumbStart = 0;
    QString m_shownPath;
    struct Loaded {
        QString path;
        QImage image;
        FImageProperty prop;
        bool ok = false;
        qint64 ms = 0;
    };
    QFutureWatcher<Loaded>* m_loader = nullptr;
    int m_generation = 0;
    QString m_pendingPath;
};

// The tabular view of an image list (page kind 12): the rows alone, on the same document and
// entry model.
class TframeListTabular : public TframeIVList {
    Q_OBJECT
public:
    explicit TframeListTabular(IVistrelServices& services, QWidget* parent = nullptr);
    // Opens the visual view of this list in place of this tab.
    void actContentViewWithVisualExecute() { actFileViewTabularExecute(); }
    // The row the user is on: the current row when it is selected, else the first selected
    // one; empty without a selection or when the file is gone. (The table has no image page,
    // so the shown entry of the visual view means nothing here.)
    QString GetCurrentItem() const override;

    // The recent-folder drop-downs, filled afresh each time they open: the command that asks
    // for a folder, a separator, then one entry per recent folder copying or moving the
    // selection there.
    void popCopyToPopup();
    void popMoveToPopup();
    // Brings the context menu's folder sub-menus and its last-category entry up to date.
    void popContextPopup();
    // "Add to &Last [name]", enabled while the last used category file exists.
    void UpdateLastCategoryAction();

    QMenu *popFile = nullptr, *popAdd = nullptr, *popCopyTo = nullptr, *popMoveTo = nullptr, *popSelect = nullptr,
          *popSettings = nullptr, *mnuCopyToContext = nullptr, *mnuMoveToContext = nullptr;
    QAction* actCatAddToLastUsed = nullptr;
    QAction* actSettingsMonitorChanges = nullptr;

private:
    void buildToolBar();
    void buildTabularContextMenu();
    void fillFolderMenu(QMenu* menu, QAction* command, int separators, bool move);
};

// Opens an untitled image-list tab (the tabular view while the window's tabular setting is
// on) holding the paths (nothing while the window is busy or
// the list is empty).
void OpenUntitledImageList(IVistrelServices& services, const QStringList& paths);

// Registers kinds 2 and 12 with the page factory and hands untitled lists to it.
void RegisterImageListPages();
