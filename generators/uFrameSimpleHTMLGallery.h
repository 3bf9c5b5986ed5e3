#pragma once
// TframeSimpleHTMLGallery: the gallery tab (page kind 16). It shows one gallery project on
// seven pages (general settings, introduction, thumbnails, contents, gallery settings, style
// sheet, log), sends every edit to the project document and runs the export job of the
// chosen layout off the GUI thread, showing its log and progress and offering Stop.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "shell/uFramePage.h"
#include "uGalleryExport.h"
#include "uGalleryProject.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QStackedWidget;
class QToolBar;
class QTreeWidget;
class ISourceEditor;
class IVistrelServices;
class TJobRunner;

class TframeSimpleHTMLGallery : public TframePage {
    Q_OBJECT
public:
    explicit TframeSimpleHTMLGallery(IVistrelServices& services, QWidget* parent = nullptr);
    ~TframeSimpleHTMLGallery() override;

    TGalleryProject& Document() { return *m_doc; }

    // An untitled project with the stored defaults.
    void NewFile();
    // Loads a project; warns and changes nothing when it cannot.
    bool LoadFromFile(const QString& path);
    // Saves the project; warns and keeps the changes when it cannot.
    bool SaveToFile(const QString& path);
    bool actFileSaveExecute();
    bool actFileSaveAsExecute();
    void actFileOpenExecute();
    // Starts the export of the chosen layout (no-op while one runs or when not allowed).
    void actExeExecuteExecute();
    void actExeStopExecute();
    bool Running() const;

    void actContentAddExecute();
    void actContentsAddDirExecute();
    void actContentsDeleteExecute();
    void actContentsClearExecute();
    void actContentsEditExecute();
    void actContentsEditCaptionExecute();
    void actContentsMoveExecute(int delta);
    void actContentsImportIVListExecute();
    void actContentsExportToIVListExecute();

    void actSelectAllExecute();
    void actSelectNoneExecute();
    void actSelectInvertExecute();
    void actSelectByMissingExecute();
    void actSelectBySearchExecute();
    void actEditCopyExecute();
    void actEditCutExecute();
    void actEditPasteExecute();

    // Shows the page with that number (0 general ... 6 log).
    void ShowPage(int page);
    int CurrentPage() const;
    // One log line with the date and time before it; an empty message adds an empty line.
    void AddLog(const QString& message);

    bool OpenDocument(const QString& path) override { return LoadFromFile(path); }
    bool Modified() const override;
    SaveOutcome SaveDocument() override;
    QString GetFileName() const override;
    QStringList GetSelectedFiles() const override;
    QString GetCurrentItem() const override;
    void ClosePage() override;

    // Opens a file, folder or address with the desktop's handler (tests replace it).
    std::function<void(const QString&)> OpenExternal;
    // Asks for a line of text; nullopt when cancelled (tests replace it).
    std::function<std::optional<QString>(const QString& caption, const QString& prompt, const QString& def)> AskText;

    QToolBar* tbHTML;
    QTreeWidget* tvSelector;
    QStackedWidget* nbSelector;
    QLineEdit *txtIndex, *deOutput, *txtImageDir, *txtTitle, *txtSubTitle, *txtAuthor, *txtLink, *txtEMail, *txtCopyright,
        *txtThumbDir;
    QSpinBox *seTNWidth, *seTNHeight, *seRows, *seCellSpacing, *seCellPadding, *seBorder;
    QCheckBox *chkGenerateThumbs, *chkProp;
    QComboBox* cboType;
    QLineEdit *txtTableClassName, *txtTRClassName, *txtTDClassName, *txtPClassname, *txtH1Classname, *txtH2Classname,
        *txtH3Classname;
    QTreeWidget* lvFiles;
    ISourceEditor *memStyle, *synBlurb;
    QListWidget* lbLog;
    QAction *actFileNew, *actFileOpen, *actFileSave, *actFileSaveAs, *actExeExecute, *actExeStop;

signals:
    // An export run ended (its result is in LastResult()).
    void exportFinished();

public:
    const TGalleryExportResult& LastResult() const { return m_lastResult; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPages();
    void pullSettings(bool rows = true);  // document -> controls
    void pushSettings();   // controls -> document
    void fillContents();
    void updateSheet();
    void updateCommands();
    QList<int> selectedRows() const;
    QString startDir(const QString& field) const;
    void addFilesWithBusy(const QStringList& files);
    void finishRun(const TGalleryExportResult& result);
    ISourceEditor* currentEditor() const;

    IVistrelServices& m_services;
    TGalleryProject* m_doc;
    bool m_pulling = false, m_pushing = false;
    bool m_closing = false;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
    TJobRunner* m_job = nullptr;
    TGalleryExportResult m_lastResult;
};

// Makes the gallery page kind available and connects the main window's new-gallery command.
void RegisterGalleryPages();
