#pragma once
// The batch resize window: image files, the size presets to make of each (with a sub-folder
// each), a replacement table for the output names, the output settings, a log with three
// progress bars, Go and Stop, and the job file (.vtbrj) with its recent and bookmark menus.
// The run itself is RunBatchResize on a worker thread; the window shows its log and progress.
#include "uBatchResizeJob.h"

#include <QDialog>
#include <QHash>

#include <atomic>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QHeaderView;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TFileListView;

class IVistrelServices;
class TJobFileCommands;
class TJobRunner;

class TfrmDLGBatchResize : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGBatchResize(IVistrelServices& services, QWidget* parent = nullptr);
    ~TfrmDLGBatchResize() override;

    QString FileName;
    bool Modified = false;

    bool IsListed(const QString& path) const;
    QStringList FileList() const;
    void AddLog(const QString& text);
    void LoadFromFile(const QString& path);
    bool SaveToFile(const QString& path);
    void EnableControls(bool running);
    void RefreshMenus();
    // Refills the preset box from the main INI file, keeping the chosen preset when it is left.
    void RefreshPresets();

    TBatchResizeJob CurrentJob() const;
    void SetJob(const TBatchResizeJob& job);
    bool Running() const;
    TBatchResizeResult LastResult() const { return m_lastResult; }

    // Controls.
    QTabWidget* pcMain;
    TFileListView* lvFiles;
    QTreeWidget *lvSizes, *lvString;
    QListWidget* lbLog;
    QLineEdit *deOutputDir, *txtMask, *txtSubDirectory, *txtFrom, *txtTo;
    QToolButton *btnDirBrowse, *btnMask;
    QCheckBox *chkSameAsSource, *chkFastResize, *chkProportional, *chkOverWrite;
    QComboBox *cboResampleFilter, *cboPresets;
    QToolButton *btnSizePresetEditor, *btnAdd, *btnDelete, *btnEdit, *btnSave, *btnClear, *btnCheckPresetsExist;
    QToolButton *btnStringAdd, *btnStringEdit, *btnStringSave, *btnStringDelete, *btnStringClear, *btnStringMoveUp,
        *btnStringMoveDown;
    QProgressBar *pbarFile, *pbarSize, *pbarOver;
    QLabel* hdrFooter[4];
    QMenu *mnuRecent, *mnuBookmarks, *popRecent;
    QTimer *tmrUpdate, *tmrUpdateFooter;

    QAction *actContentAddFiles, *actContentAddDirectory, *actContentAddIVList, *actContentDelete,
        *actContentClear, *actContentCheck, *actContentSaveToIVList;
    QAction *actFileNew, *actFileOpen, *actFileSave, *actFileSaveAs, *actFileSaveLog, *actApplicationExit;
    QAction *actExeGo, *actExeStop, *actHelpContents, *actHelpAbout, *actBookMarkAdd;

public slots:
    void AddFile(const QString& path);
    void actExeGoExecute();
    void actExeStopExecute();
    void reject() override;

signals:
    // Emitted when a run has ended and the window is idle again.
    void runFinished();

protected:
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    IVistrelServices& m_services;
    void buildUi();
    void tmrUpdateTimer();
    void tmrUpdateFooterTimer();
    void finishRun(const TBatchResizeResult& r);
    void touch() { Modified = true; }
    bool askDelete(int n);
    int selectBrokenPresets();

    void btnAddClick();
    void btnEditClick();
    void btnSaveClick();
    void btnDeleteClick();
    void btnClearClick();
    void btnCheckPresetsExistClick();
    void btnSizePresetEditorClick();
    void cboPresetsChange();
    void btnStringAddClick();
    void btnStringEditClick();
    void btnStringSaveClick();
    void btnStringMove(int delta);
    void cleanEdit(QLineEdit* edit);
    void txtMaskButtonClick();

    void actContentAddFilesExecute();
    void actContentAddDirectoryExecute();
    void actContentAddIVListExecute();
    void actContentDeleteExecute();
    void actContentClearExecute();
    void actContentCheckExecute();
    void actContentSaveToIVListExecute();
    void actFileNewExecute();
    void actFileOpenExecute();
    void actFileSaveExecute();
    void actFileSaveAsExecute();
    void actFileSaveLogExecute();
    void actHelpContentsExecute();
    void actBookMarkAddExecute();

    TJobRunner* m_job = nullptr;
    std::unique_ptr<TJobFileCommands> m_jobFile;
    bool m_loading = false;  // filling controls from a job: no Modified
    TBatchResizeResult m_lastResult;
};
