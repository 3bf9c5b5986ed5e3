#pragma once
// TframeMFile: the tab that edits one wallpaper list file (.mxFile): a table with a row per
// image, its placement style and the image's properties (filled in the background).
#include <QAtomicInteger>
#include <QFutureWatcher>
#include <QHash>
#include <QVector>
#include <memory>

#include "foundation/uImageProperties.h"
#include "foundation/uWallpaperList.h"
#include "shell/uFramePage.h"

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class IVistrelServices;

class TframeMFile : public TframePage {
    Q_OBJECT
public:
    explicit TframeMFile(IVistrelServices& services, QWidget* parent = nullptr);
    ~TframeMFile() override;

    // Reads the file into the table. Every entry of the file becomes a row, also when its
    // image is missing; lines that name no entry are reported and kept for the next save.
    bool LoadFromFile(const QString& path);
    // Writes the rows in the order shown (and the kept lines); the name changes only when the
    // file was written.
    bool SaveToFile(const QString& path);
    // Adds a row for an existing, readable image that is not listed yet (exact path).
    bool AddFile(const QString& path, int style);
    void SetModified(bool modified);
    // Untitled and empty; the modified flag and tab caption stay as they are.
    void ClearDocument();
    bool IsListed(const QString& path) const;

    static int StyleCodeFromName(const QString& name) { return WallpaperStyleCode(name); }
    static QString StyleNameFromCode(int code) { return WallpaperStyleName(code); }

    // The rows as file entries, in the order shown, with the kept lines.
    TWallpaperListContent Content() const;
    int RowStyle(int row) const;
    // Gives every selected row the style.
    void SetStyleOfSelected(int code);
    // Waits (running events) until no property job is left; false on timeout.
    bool WaitForProperties(int timeoutMs);

    // TframePage
    bool OpenDocument(const QString& path) override;
    QString GetFileName() const override { return m_fileName; }
    QStringList GetSelectedFiles() const override;
    QString GetCurrentItem() const override;
    bool Modified() const override { return m_modified; }
    SaveOutcome SaveDocument() override { return actFileSaveExecute(); }
    void ClosePage() override;

    // Commands.
    void actFileNewExecute();
    void actFileOpenExecute();
    SaveOutcome actFileSaveExecute();
    SaveOutcome actFileSaveAsExecute();
    void actContentAddExecute();
    void actContentAddDirExecute();
    void actContentAddIVListExecute();
    void actContentImportMFavExecute();
    void actContentAddCurrentWallpaperExecute();
    void actContentDeleteExecute();
    void actContentClearExecute();
    void actSelectAllExecute();
    void actSelectNoneExecute();
    void actSelectInvertExecute();
    void actSelectBySearchExecute();
    void actSelectByMissingExecute();
    void actFileToggleTagExecute();
    void tmrUpdateTimer();

    QTreeWidget* lvListView = nullptr;
    QLabel* pnlFileName = nullptr;
    QLabel* pnlTotal = nullptr;
    QLabel* pnlSelected = nullptr;
    QToolButton* btnSetWallpaper = nullptr;
    QToolButton* btnToggleTags = nullptr;
    QMenu* popContext = nullptr;
    QMenu* popSetWallpaper = nullptr;
    QTimer* tmrUpdate = nullptr;
    QAction* Action(const QString& name) const { return m_actions.value(name); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    IVistrelServices& m_services;
    struct PropertyRow {
        QString Path;
        bool Ok = false;
        FImageProperty Prop;
    };
    void createActions();
    QAction* makeAction(const char* name, const QString& caption, const QString& icon);
    QTreeWidgetItem* appendRow(const QString& path, int style);
    void setRowStyle(QTreeWidgetItem* item, int code);
    void queueProperties(const QString& path);
    void startPropertyJob();
    void applyProperties(const QVector<PropertyRow>& rows);
    void addFiles(const QStringList& files, bool setModified);
    void showPanels(bool withPrefix);
    void afterLoadOrSave(const QString& path);
    void setBusy(bool busy);
    void status(const QString& text);
    QString fileNamePart() const;
    QStringList openFiles(const QString& title, const QString& filter, const QString& start, bool multi);
    QString saveFile(const QString& title, const QString& filter, const QString& start);
    QString folder(const QString& title, const QString& start);

    QString m_fileName;
    bool m_modified = false;
    QStringList m_keptLines;
    QHash<QString, int> m_listed;  // path -> rows with it
    QHash<QString, QAction*> m_actions;
    QStringList m_pending;
    bool m_jobQueued = false;
    QFutureWatcher<QVector<PropertyRow>>* m_watcher = nullptr;
    std::shared_ptr<QAtomicInteger<int>> m_stop;
    bool m_sortAscending = false;
    int m_sortColumn = -1;
};

// Makes the wallpaper list editor (page kind 20) known to the main window; called once at
// start-up.
void RegisterWallpaperListPages();
