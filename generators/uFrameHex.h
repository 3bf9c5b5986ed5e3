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

// The file pickers and message boxes the tab asks through; tests replace them.
struct THexPrompts {
    // A file name, or empty for Cancel.
    static inline std::function<QString(const QString& title, const QString& filter, const QString& start)> OpenFile;
    static inline std::function<QString(const QString& title, const QString& filter, const QString& start)> SaveFile;
    // The find and replace outcome messages (caption "Vistrel", one OK button).
    static inline std::function<void(const QString& text)> Message;
    // A load or save that failed.
    static inline std::function<void(const QString& text)> Warning;
    // Runs the find or replace dialog; returns its result.
    static inline std::function<int(QDialog& dialog)> Exec;
};

class TframeHexEdit : public TframePage {
    Q_OBJECT
public:
    explicit TframeHexEdit(QWidget* parent = nullptr);

    // Path of the file shown; empty until a file is loaded or saved.
    QString FileName;
    THexSearchData SearchData;
    // The command of the last find or replace; -1 before the first.
    int LastSearchCommand = -1;
    QString FindTextShort, ReplaceTextShort;

    // Shows the file. A missing path changes nothing; a file that cannot be read is reported
    // and the tab keeps what it showed. True when the file is shown.
    bool LoadFromFile(const QString& path);
    // Writes the bytes to the path. On failure the edits, the file name and the modified flag
    // stay as they were and the failure is reported. True when saved.
    bool SaveToFile(const QString& path);
    void SearchReplace(THexEditor::Command command);
    void ReportSearchError();

    void actFileOpenExecute();
    bool actFileSaveExecute();
    bool actFileSaveAsExecute();
    void actFindSearchAgainExecute();

    bool OpenDocument(const QString& path) override;
    bool Modified() const override { return m_modified; }
    SaveOutcome SaveDocument() override;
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
    void hexEditChange();
    void updateSheet();
    void setStatus(const QString& what, const QString& path);
    void warn(const QString& text);
    bool m_modified = false;
};

// Makes the hex editor page kind available to the main window.
void RegisterHexEditorPages();
