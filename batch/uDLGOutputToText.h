#pragma once
// The "Output to Text Report" window: a file list, an output file name, and the report
// definition (header, per-file mask, footer, trim) with its .vtorf file and .ofDot templates.
// Go writes the report on a worker thread with progress; Stop ends it without writing.
#include "uOutputToText.h"

#include <QDialog>

#include <atomic>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolBar;
class TJobRunner;
class QTabWidget;
class QToolButton;

class IVistrelServices;

class TfrmDLGOutputToText : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGOutputToText(IVistrelServices& services, QWidget* parent = nullptr);
    ~TfrmDLGOutputToText() override;

    QString FileName;       // the definition file as last loaded or saved; empty = untitled
    bool Modified = false;  // set when a template is chosen

    void LoadFromFile(const QString& path);
    bool SaveToFile(const QString& path);
    TOutputReport CurrentReport() const;
    void SetReport(const TOutputReport& report);
    QStringList FileList() const;
    // The folder that holds the templates, with a trailing separator.
    QString TemplateFolder() const;
    void RefreshTemplates();
    bool Running() const;
    TOutputToTextResult LastResult() const { return m_lastResult; }

    QTabWidget* pcOptions;
    QComboBox* cboTemplates;
    QLineEdit* feFilename;
    QToolButton* btnBrowse;
    QPlainTextEdit *memMacros, *memHeader, *memMask, *memFooter;
    QCheckBox* chkTrim;
    QListWidget* lbFiles;
    QPushButton *btnGo, *btnStop;
    QProgressBar* pBar;

public slots:
    void AddFile(const QString& path);
    void actGoExecute();
    void actStopExecute();

signals:
    // Emitted when a run has ended (written, stopped or failed) and the window is idle again.
    void runFinished();

protected:
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;

private:
    IVistrelServices& m_services;
    void buildUi();
    void finishRun(const TOutputToTextResult& r, const QString& outFile);
    void cboTemplatesChange(int index);
    void feFilenameBrowse();
    void actNewExecute();
    void actOpenExecute();
    void actSaveExecute();
    void actSaveAsExecute();
    void actSaveAsTemplateExecute();
    void actAddFilesExecute();
    void actAddFolderExecute();
    void actAddListExecute();
    void actDeleteExecute();
    void actClearExecute();
    void actRemoveMissingExecute();
    void actSaveListExecute();
    void loadMemo(QPlainTextEdit* memo, const QString& title);
    void saveMemo(QPlainTextEdit* memo, const QString& title);
    QString askSaveName();
    void askSaveOnClose();
    void bindFile(const QString& path);

    QString m_acceptedOutput;  // an existing output name the user agreed to replace
    QToolBar* m_fileBar = nullptr;
    QToolBar* m_filesBar = nullptr;
    TJobRunner* m_job = nullptr;
    TOutputToTextResult m_lastResult;
};

// Makes the text-output window available to the main window's send-to command, its
// dispatcher and its command line; called once at start-up.
void RegisterOutputToText();
