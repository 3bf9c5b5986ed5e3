#pragma once
// TframeLibrary: the document frame of a comic library (page kind 10). It lists the library's
// entries, groups them in a filter tree, adds comics (scanned in the background), checks the
// listed files, edits fields of many entries at once and opens an entry in a comic viewer.
// The library file itself is TComicLibrary's business.
#include <QHash>
#include <atomic>
#include <functional>
#include <optional>
#include <memory>

#include "shell/uFramePage.h"
#include "uComicLibrary.h"

class QAction;
class QLabel;
class QMenu;
class TLibraryModel;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class QSplitter;
class QStackedWidget;
class QStandardItemModel;
class QTimer;
class ThumbnailGrid;
class IVistrelServices;

class TframeLibrary : public TframePage {
    Q_OBJECT
public:
    explicit TframeLibrary(IVistrelServices& services, QWidget* parent = nullptr);
    ~TframeLibrary() override;

    TComicLibrary Library;
    bool IsModified = false;
    bool Working = false;
    QString StatusText = QStringLiteral("Idle");
    QString LastImportDir;

    bool LoadFromFile(const QString& path);
    bool SaveToFile(const QString& path);
    void BuildFilterTree();
    // Copies the entries of a filter-tree value into the filter results and shows them
    // (page 1); no match warns and shows the library list again.
    void ApplyFilter(LibraryGroup group, const QString& value);
    // Page 0: the library list; page 1: the filter results.
    void ShowPage(int page);
    int ShownPage() const { return m_page; }
    void ShowAll();  // page 0
    // The list of the shown page; the commands that work on "the selection" use its rows.
    QTableView* ActiveList() const;
    QStringList SelectedKeys() const;  // of the shown list, in row order
    void SelectKeys(const QStringList& keys);  // in the shown list
    // A click on a status-bar panel: 0 count (library list), 1 selection (the library
    // list's selected rows become the filter results), 2 file (save when modified), 3 status
    // (stops the running command; the only one that works while a command runs).
    void FooterPanelClick(int panel);
    // Adds the files (scanned on workers). Rows appear in batches while the scan runs; the
    // new entries and the library's order reach the file in one save at the end.
    void AddFiles(const QStringList& files);
    // Batch edit of one field of the selected entries (value for all, or consecutive numbers
    // from it for Volume and ReadingOrder).
    void BatchSet(LibraryColumn column, const QString& value);
    void OpenEntry(int row);
    void RemoveSelectedEntries();
    void CheckMissing();
    void CheckMD5();
    void SendToReadingList(const QString& listPath);
    // File operations on the selected entries' comics through the shared file-operation
    // service; moved files are written back into their entries, trashed ones leave the library.
    void CopySelectedTo(const QString& folder);
    void MoveSelectedTo(const QString& folder);
    void TrashSelected();
    // Renames the selected comics by the mask (comic macros; a mask without a folder keeps
    // each file's folder); a name taken already is a failure, never a replacement.
    void RenameSelected(const QString& mask);
    // Masked title of the selected entries (text and comic macros per entry).
    void SetMaskedTitles(const QString& mask);
    // The library's own category files: "<categories folder>/<name>.lst", one path a line.
    bool AddSelectedToCategory(const QString& name);
    bool RemoveSelectedFromCategory(const QString& name);
    // Selects the shown rows whose column holds the term (ignoring case).
    void SelectBy(LibraryColumn column, const QString& term);
    // Selects the shown rows whose entry notes (read from the file) hold the term.
    void SelectByNote(const QString& term);
    // Selects the shown rows rated exactly so; -1 selects nothing.
    void SelectByRating(int rating);
    // Takes every entry out of the library (the comic files stay) and saves it.
    void ClearLibrary();
    // Edits a library category file in the list manager and writes it back.
    bool ManageCategory(const QString& name);
    // The frame's own New: a new, empty library file replaces this one in the tab; Cancel
    // leaves the library as it was.
    void NewLibrary();

    // Questions the commands ask; tests replace them. No value means cancelled.
    std::function<std::optional<QString>(const QString& caption, const QString& prompt, const QString& def)> AskText;
    std::function<std::optional<int>(const QString& prompt, int minimum, int maximum, int position)> AskNumber;
    std::function<bool(const QString& caption, QStringList* list, const QString& filter)> ManageList;
    int VisibleRows() const;
    QTableView* List() const { return lvLibrary; }
    QTableView* FilterList() const { return lvFilter; }
    // The icon view: a tile per shown entry with its cover (the comic's first page, taken
    // out on a worker and decoded on the thumbnail threads).
    void ShowIconView(bool icons);
    ThumbnailGrid* Icons() const { return m_icons; }
    QTreeWidget* Tree() const { return tvFilter; }
    QAction* Action(const QString& name) const { return m_actions.value(name); }

    // TframePage.
    bool OpenDocument(const QString& path) override { return LoadFromFile(path); }
    QString GetFileName() const override { return Library.FileName(); }
    QStringList GetSelectedFiles() const override;
    QString GetCurrentItem() const override;
    bool Modified() const override { return IsModified; }
    SaveOutcome SaveDocument() override;
    void ClosePage() override;

signals:
    void workFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum { TreeAll = -1000, TreeFiltered = -2000 };  // codes of the two list nodes of the tree
    TLibraryModel* activeModel() const;
    QStringList selectedKeysOf(const QTableView* list) const;
    QStringList selectedFiles() const;  // of the shown list
    void refreshModels();
    void updateTreeCounts();
    void treeClick(QTreeWidgetItem* it);
    void treeDoubleClick(QTreeWidgetItem* it);
    void showInFilterList(const QStringList& keys);
    void takeScans(const QList<TLibraryScan>& scans);
    QAction* addAction(const QString& name, const QString& caption, const QString& shortcut, std::function<void()> fn);
    void buildUi();
    void fillModel();
    void setWorking(bool on, const QString& text = {});
    void updateStatus();
    TLibraryViewState viewState() const;
    int entryRow(int viewRow) const;  // the entry behind a shown row
    void batchAsk(LibraryColumn column, const QString& prompt, const QString& mruSection);

    IVistrelServices& m_services;
    QHash<QString, QAction*> m_actions;
    QTableView* lvLibrary = nullptr;
    QTableView* lvFilter = nullptr;
    TLibraryModel* m_model = nullptr;
    TLibraryModel* m_filterModel = nullptr;
    int m_page = 0;
    bool m_iconMode = false;
    QTreeWidget* tvFilter = nullptr;
    QSplitter* m_split = nullptr;
    // The filter panel's width as the library file or the user's drag set it; a save writes
    // this, whatever the panel measures while the tab is off screen or squeezed.
    int m_filterWidth = 258;
    void applyFilterWidth();
    QLabel *m_count = nullptr, *m_selected = nullptr, *m_file = nullptr, *m_status = nullptr;
    QStringList m_filterKeys;  // the entries of the filter results, in their order
    std::shared_ptr<std::atomic_bool> m_stop, m_coverStop;
    QStackedWidget* m_views = nullptr;
    ThumbnailGrid* m_icons = nullptr;
    QStandardItemModel* m_iconModel = nullptr;
    QTimer* m_iconRefresh = nullptr;
    void fillIcons();
    void fillCategoryMenus(QMenu* add, QMenu* del, QMenu* manage);
    void buildContextMenu();
    QMenu* m_context = nullptr;
    QMenu* m_batchMenu = nullptr;
};

void RegisterLibraryPages();
