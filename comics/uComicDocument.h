#pragma once
// The comic viewer's document without its widgets: the open archive, its pages in reading
// order, the shown page and its picture, and the archive's extraction into a private work
// folder. Opening lists the archive on a worker; the shown page is decoded on a worker
// straight from the archive until its file has been extracted, so the first page shows
// before the whole archive is out. Every Open starts a new generation and results of an
// older one are dropped.
#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

#include "uComicArchive.h"

// A folder of its own under the program's temporary folder. It is deleted when the last
// holder lets go, and only when it still lies inside the program's temporary folder.
class TComicWorkFolder {
public:
    // Null when the folder cannot be made.
    static std::shared_ptr<TComicWorkFolder> Create();
    ~TComicWorkFolder();
    const QString& Path() const { return m_path; }  // ends in "/"

private:
    explicit TComicWorkFolder(const QString& path) : m_path(path) {}
    QString m_path;
};

class TComicDocument : public QObject {
    Q_OBJECT
public:
    explicit TComicDocument(QObject* parent = nullptr);
    ~TComicDocument() override;

    // Starts opening the archive; ends in opened() or failed(). The previous comic is closed.
    void Open(const QString& path);
    // Stops the extraction and lets the work folder go (it is removed once no work holds it).
    void Close();

    const QString& ComicFile() const { return m_comic; }
    const QStringList& Pages() const { return m_pages; }  // page entry names, reading order
    int PageCount() const { return int(m_pages.size()); }
    int PageIndex() const { return m_pageIndex; }
    // The page's extracted file; empty until it has been extracted.
    QString PageFile(int index) const { return m_files.value(index); }
    QStringList ExtractedFiles() const;  // in page order
    QString WorkFolder() const { return m_folder ? m_folder->Path() : QString(); }
    bool ExtractionDone() const { return m_extractDone; }
    int StoredLastPage() const { return m_lastPage; }  // the comic registry's page at opening
    const QStringList& RejectedEntries() const { return m_rejected; }
    bool IsOpening() const { return m_opening; }
    bool IsLoadingPage() const { return m_pageLoading; }

    // Shows the page (0-based; out of range does nothing): records it as the comic's last
    // page and decodes it on a worker; ends in pageLoaded() or pageFailed(). A JPEG page much
    // larger than previewBox (when valid) first arrives decoded at about that size
    // (pagePreview), so a big page shows at once.
    void LoadPage(int index, QSize previewBox = {});
    const QImage& Bitmap() const { return m_bitmap; }  // the full page; null while loading
    const QImage& Preview() const { return m_preview; }  // the page at about the view's size while the full one decodes
    // The page's full size: of the bitmap, or of the page being decoded once its preview came.
    QSize PageSize() const { return m_bitmap.isNull() ? m_previewFull : m_bitmap.size(); }
    // The shown page transformed in place (the page file is not changed).
    void MirrorPage(bool horizontal, bool vertical);
    void RotatePage(int degrees);
    int Generation() const { return m_generation; }

    // Waits until no work of any comic document runs (tests, benchmarks); results arrive with
    // the next turn of the event loop.
    static bool WaitForWorkers(int timeoutMs = 30000);

signals:
    void opened();                                         // Pages() known
    void failed(ArchiveStatus status, const QString& reason);  // the archive could not be opened
    void pagePreview();
    void pageLoaded();
    void pageFailed(const QString& reason);
    void pageExtracted(int index);
    // The extraction ended; a failure names its reason (the shown pages stay readable).
    void extractionFinished(bool ok, const QString& reason);

private:
    void listed(int generation, const TArchiveListing& listing, int lastPage);
    void startExtraction();

    QString m_comic;
    QStringList m_pages, m_rejected;
    QHash<QString, int> m_indexOfName;
    QHash<int, QString> m_files;
    std::shared_ptr<TComicWorkFolder> m_folder;
    std::shared_ptr<std::atomic_bool> m_stop;
    QFuture<TArchiveResult> m_extraction;
    QImage m_bitmap, m_preview;
    QSize m_previewFull;
    int m_pageIndex = -1;
    int m_lastPage = 0;
    int m_generation = 0;
    int m_pageGeneration = 0;
    bool m_opening = false, m_pageLoading = false, m_extractDone = false, m_extractPending = false;
};
