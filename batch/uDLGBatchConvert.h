#pragma once
// The batch conversion window: a list of image files, one output format and folder, a log,
// Go and Stop, and the job file (.vtbcj) with its recent and bookmark menus. The run itself
// is RunBatchConvert on a worker thread; the window shows its log lines and progress.
#include "uBatchConvertJob.h"

#include <QDialog>
#include <QHash>

#include <atomic>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;

class IVistrelServices;
class TJobFileCommands;
class TFileListView;
class TJobRunner;

class TfrmDLGBatchConvert : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGBatchConvert(IVistrelServices& services, QWidget* parent = nullptr);
    ~TfrmDLGBatchConvert() override;

    QString FileName;
    bool Modified = false;

    bool IsListed(const QString& path) const;
    void GetFileList(QStringList& list) const;
    QStringList FileList() const;
    void AddLog(const QString& text);
    void LoadFromFile(const QString& path);
    bool SaveToFile(const QString& path);
    void EnableControls(bool running);
    void RefreshMenus();

    TBatchConvertOptions CurrentOptions() const;
    void SetOptions(const TBatchConvertOptions& o);
    bool Running() const;
    // The outcome of the last finished run.
    TBatchConvertResult LastResult() const { return m_lastResult; }

    // Controls.
    QTabWidget* pcMain;
    TFileListView* lvFiles;
    QListWidget* lbLog;
    QCheckBox *chkOverwrite, *chkDeleteOriginal, *chkUseSourceDir, *chkCloseDialog;
    QComboBox *cboOutputFormat, *cboCloseAction;
    QLineEdit* deOutputDir;
    QToolButton* btnDirBrowse;
    QToolButton* btnDirMRU;
    QMenu* popDirs;
    QMenu *mnuRecent, *mnuBookmarks;
    QPushButton *btnGo, *btnStop;
    QProgressBar* pbProgress;
    QTimer* tmrUpdate;

    QAction *actContentAddFiles, *actContentAddDirectory, *actContentAddIVList, *actContentDelete,
        *actContentClear, *actContentCheck, *actContentSaveToIVList;
    QAction *actFileNew, *actFileOpen, *actFileSave, *actFileSaveAs, *actFileSaveLog, *actApplicationClose;
    QAction *actEXEGo, *actEXEStop, *actHelpContents, *actHelpAbout, *actBookmarksAdd;

public slots:
    void AddFile(const QString& path);
    void actEXEGoExecute();
    void actEXEStopExecute();
    void reject() override;

signals:
    // Emitted when a run has ended and the window is idle again.
    void runFinished();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    IVistrelServices& m_services;
    void buildUi();
    void chkUseSourceDirChange();
    void popDirsPopup();
    void tmrUpdateTimer();
    void finishRun(const TBatchConvertResult& r);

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
    void actBookmarksAddExecute();

    TJobRunner* m_job = nullptr;
    std::unique_ptr<TJobFileCommands> m_jobFile;
    TBatchConvertResult m_lastResult;
};

// Makes the batch windows available to the main window's send-to commands, its dispatcher
// and its command line; called once at start-up.
void RegisterBatchJobs();
