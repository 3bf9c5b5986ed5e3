#pragma once
// TframeSlideShowEditor: the tab that edits one slide-show file: its images (with size and
// MD5, the digests filled in the background) and the options of the player.
#include <QAtomicInteger>
#include <QHash>
#include <QThreadPool>
#include <memory>

#include "shell/uFramePage.h"
#include "uSlideShowDocument.h"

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

    // The show file; empty while untitled.
    QString FileName;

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
    // Waits (running events) until no digest job is left; false on timeout.
    bool WaitForDigests(int timeoutMs);

    // TframePage
    bool OpenDocument(const QString& path) override;
    QString GetFileName() const override { return FileName; }
    QStringList GetSelectedFiles() const override;
    QString GetCurrentItem() const override;
    bool Modified() const override { return m_modified; }
    SaveOutcome SaveDocument() override;
    void ClosePage() override;
    bool Supports(const QString& command) const override;
    bool Execute(const QString& command) override;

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
    QTreeWidget* lvListView = nullptr;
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
    struct DigestRecord {
        QString Path;
        QString Md5;
    };
    void buildContentsPage(QWidget* page);
    void buildOptionsPage(QWidget* page);
    void createActions();
    QAction* makeAction(const char* name, const QString& caption, const char* key);
    void setOptions(const TSlideShowDocument& doc);
    void setColorButton(QToolButton* button, TColor colour);
    void pickColor(QToolButton* button, const QString& caption);
    void showContents();
    void removeItem(QTreeWidgetItem* item);
    void queueDigest(const QString& path);
    void startDigestJobs();
    void applyDigests(const QVector<DigestRecord>& records);
    void changed();
    void setBusy(bool busy);
    // Asks whether unsaved changes go first; false when the user's save did not happen.
    bool offerSave();

    bool m_modified = false;
    bool m_loading = false;
    bool m_sortAscending = false;
    QHash<QString, QTreeWidgetItem*> m_rows;
    QHash<QString, QAction*> m_actions;
    QStringList m_pendingDigests;
    bool m_digestsQueued = false;
    int m_digestJobs = 0;
    std::shared_ptr<QAtomicInteger<int>> m_stop;
    QThreadPool m_pool;
};

// Makes the slide-show editor (page kind 7) and the new / open-and-run slide-show commands of
// the main window known; called once at start-up.
void RegisterSlideShowPages();
// The main window's "new slide show" and "open and run slide show" commands.
void actFileNewSlideShowExecute(IVistrelServices& services);
void actFileOpenSlideshowExecute(IVistrelServices& services);
