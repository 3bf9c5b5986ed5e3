#pragma once
// List manager: edits a list of files or folders before the caller stores it. Copying or
// moving the listed files never overwrites a file: a name already taken in the target folder
// gets a free numbered name, so both files survive.
#include <QDialog>
#include <QStringList>
#include <functional>

class IHost;
class QListWidget;
class QProgressBar;
class QToolBar;
class QToolButton;

class TfrmDLGListManager : public QDialog {
    Q_OBJECT
public:
    enum Mode { FileList = 1, FolderList = 2 };
    // host: the program's services (the default file pickers).
    TfrmDLGListManager(IHost& host, Mode mode, const QString& filter, QWidget* parent = nullptr);

    void SetEntries(const QStringList& entries);
    QStringList Entries() const;
    // The list the caller passed; moved files are renamed in it at once, so a later Cancel
    // never leaves it naming files that are gone.
    void SetCallerList(QStringList* list) { m_callerList = list; }
    // Copying or moving to a folder runs as a job; the dialog stays open until it ends.
    bool TransferRunning() const { return m_transferRunning; }
    // Waits (running events, for tests) until no transfer runs; false on timeout.
    bool WaitForTransfer(int timeoutMs);
    void done(int r) override;

    // The filter of the add dialogs: the caller's filter followed by "All files".
    QString AddFilter() const;

    QToolBar* ToolBar1;
    QToolButton* ToolButton1;   // add
    QToolButton* ToolButton3;   // edit
    QToolButton* ToolButton5;   // delete
    QToolButton* ToolButton7;   // clear
    QToolButton* ToolButton9;   // sort
    QToolButton* ToolButton11;  // up
    QToolButton* ToolButton12;  // down
    QToolButton* btnCheck;
    QToolButton* btnAddFromDirs;
    QToolButton* btnSaveToivList;
    QToolButton* btnDeleteDuplicates;
    QToolButton* btnCopyToDirectory;
    QToolButton* btnMoveToDirectory;
    QListWidget* lbList;
    QProgressBar* pbar;

public slots:
    void AddEntry();
    void EditEntry();
    void DeleteEntries();
    void ClearList();
    void SortList();
    void MoveUp();
    void MoveDown();
    void CheckMissing();
    void RemoveDuplicates();
    void AddFromDirectory();
    void SaveToIvList();
    void CopyToDirectory();
    void MoveToDirectory();
    // Adds dropped paths: files in file mode, their containing folders in folder mode.
    void AddDropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    bool contains(const QString& entry) const;
    void appendEntry(const QString& entry);
    void transferSelected(bool move, const QString& folder);
    void startProgress(int max);
    void stepProgress();
    void endProgress();

    IHost& m_host;
    Mode m_mode;
    QString m_filter;
    QStringList* m_callerList = nullptr;
    bool m_transferRunning = false;
};

// Copies src into folder under its own name, or a free numbered name when that is taken;
// keeps the file times. With move the source is removed after a successful copy (or renamed
// in one step). Returns the new path, empty on failure (the source is then untouched).
QString TransferFileNoOverwrite(const QString& src, const QString& folder, bool move);

// Edits a list of files; on OK the list is replaced by the edited entries. Returns true on OK.
bool ManageListFile(IHost& host, const QString& caption, QStringList* list, const QString& filter);
// Edits a list of folders (each with a trailing "/"); on OK the list is replaced.
bool ManageFolderList(IHost& host, const QString& caption, QStringList* list);
