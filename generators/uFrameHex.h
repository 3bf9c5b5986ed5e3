#pragma once
// TframeHexEdit: the hex editor tab. It shows one file of any kind as bytes, edits them in
// place, and saves them only when asked, through the tab's own tool bar or the main window's
// save-all and close questions.
#include <QDialog>
#include <functional>

#include "shell/uFramePage.h"
#include "uHexEditor.h"

class QAction;
class QLabel;
class QStatusBar;
class QToolBar;

class IVistrelServices;
class TJobRunner;

class TframeHexEdit : public TframePage {
    Q_OBJECT
public:
    // The tab's file questions, messages and find dialogs go through services.
    explicit TframeHexEdit(IVistrelServices& services, QWidget* parent = nullptr);

    // Path of the file shown; empty until a file is loaded or saved.
    QString FileName;
    THexSearchData SearchData;
    // The command of the last find or replace; -1 before the first.
    int LastSearchCommand = -1;
    QString FindTextShort, ReplaceTextShort;

    // Shows the file. A missing path changes nothing; a file that cannot be read is reported
    // and the tab keeps what it showed. True when the file is shown.
    bool LoadFromFile(const QString& path);
    // Writes the bytes to the path and waits for it. On failure the edits, the file name and
    // the modified flag stay as they were and the failure is reported. True when saved.
    bool SaveToFile(const QString& path);
    void SearchReplace(THexEditor::Command command);
    void ReportSearchError();

    void actFileOpenExecute();
    // Start the save and return (true when it started); its end shows on the tab.
    bool actFileSaveExecute();
    bool actFileSaveAsExecute();
    // A save is being written.
    bool Saving() const;
    void actFindSearchAgainExecute();

    bool OpenDocument(const QString& path) override;
    bool Modified() const override { return m_modified; }
    // The main window's save-all: saves and waits for the outcome.
    SaveOutcome SaveDocument() override;
    // Closing the tab with Save: the save is started and the call returns (Started); the
    // outcome follows as saveForCloseEnded. Saved at once when there is nothing to write.
    SaveOutcome StartSaveForClose() override;
    void ClosePage() override;
    QString GetFileName() const override { return FileName; }
    QString GetCurrentItem() const override { return FileName; }
    QStringList GetSelectedFiles() const override { return {FileName}; }
    // The text of the first status panel.
    QString StatusText() const;

    QToolBar* tbHex;
    THexEditor* hexEdit;
    QStatusBar* sbar;
    QLabel* sbarPanel0;
    QLabel* sbarPanel1;
    QAction *actFileOpen, *actFileSave, *actFileSaveAs, *actEditCut, *actEditCopy, *actEditPaste, *actEditUndo,
        *actEditRedo, *actFindSearch, *actFindReplace, *actFindSearchAgain;

private:
    IVistrelServices& m_services;
    QString startFolder() const;
    void hexEditChange();
    void updateSheet();
    void setStatus(const QString& what, const QString& path);
    void warn(const QString& text);
    // The file the main window's save writes: the tab's own, or one the user names. Empty when
    // there is nothing to write (nothing = Saved) or the user cancelled (nothing = Cancelled).
    QString saveTarget(SaveOutcome& nothing);
    bool startSave(const QString& path);
    void saveFinished(const QString& path, HexResult r);
    bool m_modified = false;
    bool m_lastSaveOk = false;
    bool m_closeWhenSaved = false;  // the running save was started for closing the tab
    TJobRunner* m_job = nullptr;
};

// Makes the hex editor page kind available to the main window.
void RegisterHexEditorPages();
