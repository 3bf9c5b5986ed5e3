#pragma once
// TframeMFile: the tab that edits one wallpaper list file (.mxFile): a table with a row per
// image, its placement style and the image's properties (read in the background by the
// file-list model).
#include <QHash>

#include "foundation/uWallpaperList.h"
#include "shell/uFramePage.h"

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;
class TFileListView;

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

    TFileListView* lvListView = nullptr;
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
    void createActions();
    QAction* makeAction(const char* name, const QString& caption, const QString& icon);
    void appendRow(const QString& path, int style);
    void setRowStyle(int row, int code);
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
    QHash<QString, QAction*> m_actions;
    bool m_sortAscending = false;
    int m_sortColumn = -1;
};

// Makes the wallpaper list editor (page kind 20) known to the main window; called once at
// start-up.
void RegisterWallpaperListPages();
