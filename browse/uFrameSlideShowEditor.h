#pragma once
// TframeSlideShowEditor: the tab that edits one slide-show file: its images (with size and
// MD5, the digests filled in the background) and the options of the player. The show itself
// is a TSlideShowEditorDoc; the tab shows it and sends it the commands.
#include "shell/uFramePage.h"
#include "uSlideShowEditorDoc.h"

class TFileListView;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QSpinBox;
class QStackedWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class IVistrelServices;

class TframeSlideShowEditor : public TframePage {
    Q_OBJECT
public:
    explicit TframeSlideShowEditor(IVistrelServices& services, QWidget* parent = nullptr);
    ~TframeSlideShowEditor() override;

    TSlideShowEditorDoc& Document() { return m_doc; }

    // Appends the file's images to the rows already listed and takes its options.
    bool LoadFromFile(const QString& path);
    // Writes the options and the rows (each path once); false when the file could not be written.
    bool SaveToFile(const QString& path);
    // Adds a row unless a row has exactly that path; its MD5 follows in the background.
    bool AddFile(const QString& path);
    void SetModified(bool modified);

    // The options and about fields as the controls hold them, with the rows as entries.
    TSlideShowDocument ToDocument() const;
    QStringList RowPaths() const;
    // Waits (running events, for tests) until no digest job is left; false on timeout.
    bool WaitForDigests(int timeoutMs);

    // TframePage
    bool OpenDocument(const QString& path) override;
    QString GetFileName() const override { return m_doc.FileName(); }
    QStringList GetSelectedFiles() const override;
    QString GetCurrentItem() const override;
    bool Modified() const override { return m_doc.Modified(); }
    SaveOutcome SaveDocument() override;
    void ClosePage() override;

    // Commands.
    void actFileNewExecute();
    void actFileOpenExecute();
    SaveOutcome actFileSaveExecute();
    SaveOutcome actFileSaveAsExecute();
    void actSlideShowPlayExecute();
    void actToolsMakeEXEExecute();
    void actContentsAddFilesExecute();
    void actContentsAddIVListExecute();
    void actContentsAddDirectoryExecute();
    void actContentsSaveToIVListExecute();
    void actContentsDeleteExecute();
    void actContentsClearExecute();
    void actContentsMoveUpExecute();
    void actContentsMoveDownExecute();
    void actContentsSortExecute();
    void actContentsCheckExecute();
    void actSelectAllExecute();
    void actSelectNoneExecute();
    void actSelectInvertExecute();
    void actSelectBySearchExecute();
    void actSelectByMissingExecute();
    void tmrUpdateTimer();

    // Controls.
    QTreeWidget* tvSelector = nullptr;
    QStackedWidget* nbSelector = nullptr;
    TFileListView* lvListView = nullptr;
    QLabel* lblTotal = nullptr;
    QLabel* lblSelected = nullptr;
    QCheckBox* chkFullscreen = nullptr;
    QSpinBox* seWidth = nullptr;
    QSpinBox* seHeight = nullptr;
    QToolButton* cbBackground = nullptr;
    QToolButton* cbForeground = nullptr;
    QLineEdit* txtFont = nullptr;
    QSpinBox* seFontSize = nullptr;
    QCheckBox* chkAutomatic = nullptr;
    QSpinBox* seInterval = nullptr;
    QListWidget* lbOptions = nullptr;
    QCheckBox* chkCreateSCR = nullptr;
    QLineEdit* feEXEFilename = nullptr;
    QLineEdit* txtTitle = nullptr;
    QLineEdit* txtAuthor = nullptr;
    QLineEdit* txtWebsite = nullptr;
    QLineEdit* txtEMail = nullptr;
    QLineEdit* txtCopyright = nullptr;
    QPlainTextEdit* memBlurb = nullptr;
    QMenu* popContents = nullptr;
    QMenu* popSelection = nullptr;
    QTimer* tmrUpdate = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    IVistrelServices& m_services;
    TSlideShowEditorDoc m_doc;
    void buildContentsPage(QWidget* page);
    void buildOptionsPage(QWidget* page);
    void createActions();
    QAction* makeAction(const char* name, const QString& caption, const char* key);
    void setOptions(const TSlideShowDocument& doc);
    void setColorButton(QToolButton* button, TColor colour);
    void pickColor(QToolButton* button, const QString& caption);
    void showContents();
    // The list view follows the document's rows.
    QList<int> selectedRows() const;
    void updateCaption();
    // The controls' values handed to the document.
    void changed();
    void setBusy(bool busy);
    // Asks whether unsaved changes go first; false when the user's save did not happen.
    bool offerSave();

    bool m_loading = false;
    bool m_sortAscending = false;
    QHash<QString, QAction*> m_actions;
};

// Makes the slide-show editor (page kind 7) and the new / open-and-run slide-show commands of
// the main window known; called once at start-up.
void RegisterSlideShowPages();
// The main window's "new slide show" and "open and run slide show" commands.
void actFileNewSlideShowExecute(IVistrelServices& services);
void actFileOpenSlideshowExecute(IVistrelServices& services);
