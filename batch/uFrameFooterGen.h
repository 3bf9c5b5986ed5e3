#pragma once
// TframeFooterGen: the header/footer stamper tab. It shows a TFooterGenProject (labels, files,
// output folder and format) on four pages (Labels, Files, Preview, Log), edits it through its
// commands and the label editors, and runs the preview and the stamping run as jobs on worker
// threads whose log lines, progress and pictures arrive here in order.
#include <QImage>
#include <atomic>
#include <memory>

#include "shell/uFramePage.h"
#include "uFooterGenProject.h"

class QAction;
class QComboBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolBar;
class QTreeWidget;
class IVistrelServices;
class TFooterGenPreviewPanel;
class TfrmDLGImageLabel;
class TfrmDLGLabelEditor;
class TJobRunner;
struct TFooterGenRunResult;

class TframeFooterGen : public TframePage {
    Q_OBJECT
public:
    explicit TframeFooterGen(IVistrelServices& services, QWidget* parent = nullptr);
    ~TframeFooterGen() override;

    TFooterGenProject& Project() { return m_project; }

    // The operations the main window calls.
    void NewFile();
    bool LoadFromFile(const QString& path);
    bool SaveToFile(const QString& path);
    bool AddFile(const QString& path);
    QString GetFileName() const override { return m_project.FileName(); }
    QStringList GetSelectedFiles() const override;
    QString GetCurrentItem() const override;
    bool OpenDocument(const QString& path) override;
    bool Modified() const override { return m_project.Modified(); }
    SaveOutcome SaveDocument() override;
    void ClosePage() override;

    // Appends a line "date time : message" to the log.
    void Log(const QString& message);
    // True from the start of a run until its last line is logged.
    bool Running() const;
    // Waits for the running preview or run and delivers what it sent (tests).
    void WaitForWork();
    // The picture the preview page shows (last stamped).
    QImage PreviewBitmap() const { return m_preview; }
    // Runs the update timer's test once.
    void tmrUpdateTimer();

    // Commands.
    void actFileNewExecute();
    void actFileOpenExecute();
    SaveOutcome actFileSaveExecute();
    SaveOutcome actFileSaveAsExecute();
    void actExeExecuteExecute();
    void actExeStopExecute();
    void actLabelsAddTextExecute();
    void actLabelAddImageExecute();
    void actLabelsEditExecute();
    void actLabelsDeleteExecute();
    void actLabelsClearExecute();
    void actLabelsMoveUpExecute();
    void actLabelsMoveDownExecute();
    void actFilesAddExecute();
    void actFilesAddDirectoryExecute();
    void actFilesEditExecute();
    void actFilesDeleteExecute();
    void actFilesClearExecute();
    void actFilesCheckMissingExecute();
    void actFilesImportExecute();
    void actFilesExportExecute();
    void actLogClearExecute();
    void actLogSaveAsExecute();
    void actPreviewPreviewExecute();
    void actSelectAllExecute();
    void actSelectNoneExecute();
    void actSelectInvertExecute();
    void actSelectByMissingExecute();
    void actSelectBySearchExecute();
    // Shows a page (0 Labels, 1 Files, 2 Preview, 3 Log) as a click on its tree node does.
    void ShowPage(int page);
    // A click on a page's tree node: shows it; the Preview page also runs the preview.
    void tvSelectorClick(int page);

    // How the label editors are run (tests replace it); the dialog's result, 1 for OK.
    std::function<int(QDialog&)> ExecDialog;
    // Asks for a search term (tests replace it).
    std::function<QString()> AskSearchTerm;

    QToolBar* tbMain;
    QTreeWidget* tvSelector;
    QStackedWidget* nbSelector;
    QTreeWidget* lvLabels;
    QTreeWidget* lvFiles;
    QLineEdit* deOutput;
    QComboBox* cboFormat;
    QListWidget* lbLog;
    TFooterGenPreviewPanel* pnlDisplay;
    QPushButton* btnPreview;
    QProgressBar* pbar;
    QPushButton* btnExecute;
    QPushButton* btnStop;
    QTimer* tmrUpdate;
    QAction *actFileNew, *actFileOpen, *actFileSave, *actFileSaveAs, *actExeExecute, *actExeStop, *actLabelsAddText,
        *actLabelAddImage, *actLabelsEdit, *actLabelsDelete, *actLabelsClear, *actLabelsMoveUp, *actLabelsMoveDown,
        *actFilesAdd, *actFilesAddDirectory, *actFilesEdit, *actFilesDelete, *actFilesClear, *actFilesCheckMissing,
        *actFilesImport, *actFilesExport, *actLogClear, *actLogSaveAs, *actPreviewPreview, *actSelectAll, *actSelectNone,
        *actSelectInvert, *actSelectByMissing, *actSelectBySearch;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildUi();
    void fillLabels();
    void fillFiles();
    void fillFileRow(int index);
    void fillSettings();
    void updateSheet();
    QList<int> selectedRows(QTreeWidget* list) const;
    void selectRow(QTreeWidget* list, int row);
    // Adds the files (the program busy meanwhile) and marks the project modified.
    void addFiles(const QStringList& files);
    void runFinished(const TFooterGenRunResult& r);
    void showPreview(const QImage& img);
    QString documentFolder() const;
    void rememberDocumentFolder(const QString& file);
    QTreeWidget* activeList() const;

    IVistrelServices& m_services;
    TFooterGenProject m_project;
    QImage m_preview;
    TJobRunner* m_job = nullptr;
    bool m_filling = false;
};

// Makes the stamper's page kind and the main window's command that opens a new project
// available.
void RegisterFooterGenPages();
