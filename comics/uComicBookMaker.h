#pragma once
// The comic book maker tab: a comic source project (".vtComic") edited in its controls, its
// pages listed in reading order, and the build of the CBZ or CB7 archive with a log. The
// build runs on a worker thread; the tab's log, progress and Stop follow it.
#include <QFutureWatcher>
#include <QStringList>

#include <functional>
#include <memory>

#include "shell/uFramePage.h"
#include "uComicBookMakerDoc.h"

class QAction;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QStackedWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class IVistrelServices;

class TframeComicBookMaker : public TframePage {
    Q_OBJECT
public:
    explicit TframeComicBookMaker(IVistrelServices& services, QWidget* parent = nullptr);
    ~TframeComicBookMaker() override;

    QString FileName;

    void NewFile();
    // False (with the warning shown) when the file is missing or unreadable.
    bool LoadFromFile(const QString& path);
    bool SaveToFile(const QString& path);
    // Adds a page row unless the file is missing or listed (paths compared ignoring case).
    void AddFile(const QString& path);
    bool IsListed(const QString& path) const;
    void AddToLog(const QString& text);
    // The project as the controls hold it.
    TComicBookProject Project() const;
    void SetProject(const TComicBookProject& p);
    bool IsGenerating() const { return m_running; }
    QStringList LogLines() const;

    void actFileNewExecute();
    void actFileOpenExecute();
    bool actFileSaveExecute();
    bool actFileSaveAsExecute();
    void actContentAddExecute();
    void actContentEditExecute();
    void actContentDeleteExecute();
    void actContentClearExecute();
    void actContentImportExecute();
    void actContentExportExecute();
    void actContentCheckExecute();
    void actContentMoveUpExecute();
    void actContentMoveDownExecute();
    void actSelectAllExecute();
    void actSelectNoneExecute();
    void actSelectInvertExecute();
    void actSelectBySearchExecute();
    void actSelectByMissingExecute();
    // Starts the build; it ends in generationFinished.
    void actExeGenerateExecute();
    void actExeStopExecute();
    void actLogSaveAsExecute();
    void actLogClearExecute();
    void cboTypeChange();

    bool OpenDocument(const QString& path) override;
    bool Modified() const override { return m_modified; }
    SaveOutcome SaveDocument() override;
    QString GetFileName() const override { return FileName; }
    QStringList GetSelectedFiles() const override;
    QString GetCurrentItem() const override;
    void ClosePage() override;

    QTreeWidget* tvSelector = nullptr;
    QStackedWidget* nbSelector = nullptr;
    QComboBox* cboType = nullptr;
    QLineEdit* feFilename = nullptr;
    QLineEdit *txtTitle = nullptr, *txtAuthor = nullptr, *txtPublisher = nullptr, *txtCopyright = nullptr,
              *txtSummary = nullptr, *txtTags = nullptr;
    QSpinBox *seVolume = nullptr, *seReadingOrder = nullptr;
    QComboBox *cboSeries = nullptr, *cboUniverse = nullptr, *cboMainCharacter = nullptr, *cboRating = nullptr;
    QPlainTextEdit* memDescription = nullptr;
    QTreeWidget* lvFiles = nullptr;
    QListWidget* lbLog = nullptr;
    // The search term of Select by Search (a text question); tests replace it.
    std::function<QString()> SelectSearchTerm;
    // Opens a folder with the desktop's file manager; tests replace it.
    static inline std::function<void(const QString& folder)> OpenFolderOutside;
    QAction* actExeGenerate = nullptr;
    QAction* actExeStop = nullptr;
    QTimer* tmrTimer = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void generationFinished(const TComicBuildResult& result);
    void logLine(const QString& line);

private:
    void setModified();
    void refreshSheet();
    void showPage(int index);
    void fillProperties(const QList<QTreeWidgetItem*>& rows);
    void onFinished(const TComicBuildResult& result);
    IVistrelServices& m_services;
    bool m_modified = false;
    bool m_loading = false;
    bool m_running = false;
    QString m_outputFilter = QStringLiteral("CBZ Comic Books|*.cbz");
    std::shared_ptr<TComicBuildProgress> m_progress;
    QFutureWatcher<TComicBuildResult>* m_build = nullptr;
    int m_propertyGeneration = 0;
};

// Registers page kind 18 and the new-comic-book command.
void RegisterComicBookMakerPages();
