#pragma once
// Thumbnail tiles: the reusable paged grid (ThumbnailGrid) that the folder browser, image
// lists, collections and the comic viewer show their entries in, the tile painter, and the
// shared thumbnail loader (a worker pool decoding through the scaled-load path, with an
// in-memory cache keyed by path, file size, modification time and tile size).
//
// A host gives the grid a model whose column 0 answers ThumbnailGrid::PathRole with the
// entry's full path (folders end in "/") and, optionally, the selection model it shares with
// its other views. The grid shows one page of rows; a tile is selected when its row is.
// Click or Ctrl+click toggles a tile, Alt+click copies "path\nMD5", Shift+click tags the file,
// a middle click opens it through the main window, a double click is the host's business
// (tileActivated).
#include <QAbstractItemView>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QSet>
#include <QStyledItemDelegate>
#include <QWaitCondition>
#include <memory>

#include "foundation/uColorText.h"
#include "foundation/uWorkPools.h"

struct recOptions;
class QTimer;

// Display name of a tile: names of 20 characters or more become their first 8 characters,
// "..." and their last 8 (characters, never a cut through a multi-byte letter).
QString ShortenThumbCaption(const QString& name);

// The six tile settings hosts copy from the options.
struct TThumbOptions {
    int Width = 150, Height = 150;
    bool InfoShow = true;
    int InfoType = 0;  // 0 name and size, 1 with MD5, 2 with CRC-32, 3 with SHA-1
    TColor FontColor = 0xFFFFFF, BackColor = 0x1E1E1E;
};
TThumbOptions ThumbOptionsFrom(const recOptions& o);

// Page arithmetic of a grid of tiles with a 5-pixel gap.
struct TThumbPage {
    int Columns = 0, Rows = 0, PageSize = 0;
};
TThumbPage ComputeThumbPage(QSize box, QSize tile);
// Top-left of the tile at position i of the page.
QPoint ThumbTilePosition(int i, const TThumbPage& page, QSize tile);
// "Page n / m".
QString ThumbPageLabel(int pageStart, int pageSize, int count);
// Start of the following page, back to 0 after the last.
int NextPageStart(int pageStart, int pageSize, int count);
// Start of the previous page; from the first page, the start of the last page.
int BackPageStart(int pageStart, int pageSize, int count);
// Captions of the page-skip menu: "Page i - (first/last)" (entries counted from 1), with each page's start.
QList<QPair<QString, int>> PageSkipItems(int pageSize, int count);

// Admits work by the memory it will take: a claim waits while the claims admitted so far
// and it would together exceed the capacity. A claim larger than the capacity is admitted
// when nothing else runs, so it runs alone. Thread-safe.
class TMemoryBudget {
public:
    explicit TMemoryBudget(qint64 capacity) : m_capacity(capacity) {}
    void Acquire(qint64 bytes);
    void Release(qint64 bytes);
    void SetCapacity(qint64 bytes);
    qint64 Peak() const;       // the most admitted at one time
    void ResetPeak();

private:
    mutable QMutex m_mutex;
    QWaitCondition m_freed;
    qint64 m_capacity;
    qint64 m_used = 0;
    qint64 m_peak = 0;
};

// One decoded thumbnail.
struct TThumb {
    QImage Image;      // fitted into the tile's picture box; null when the file could not be read or is a document
    QSize Original;    // the picture's own size, when known
    QString Digest;    // MD5, CRC-32 or SHA-1 when the caption kind asks for one
    bool Failed = false;
};

// Cache of thumbnails, decoded on the program's decode pool. GUI thread API.
class TThumbnailLoader : public QObject {
    Q_OBJECT
public:
    static TThumbnailLoader& Shared();
    explicit TThumbnailLoader(QObject* parent = nullptr);
    ~TThumbnailLoader() override;

    struct Job {
        QString Path, Key;
    };
    // Cache key of a file at a picture box and caption kind; empty when the file is gone.
    static QString KeyFor(const QString& path, QSize box, int infoType);
    const TThumb* Find(const QString& key) const { return m_cache.object(key); }
    // Replaces what the owner wants decoded; queued jobs nobody wants any more are skipped.
    void Request(const void* owner, const QList<Job>& jobs, QSize box, int infoType);
    void Cancel(const void* owner) { Request(owner, {}, {}, 0); }
    bool IsWanted(const QString& key) const;
    int InFlight() const { return int(m_inFlight.size()); }
    void SetCacheLimit(qint64 bytes) { m_cache.setMaxCost(bytes); }
    void ClearCache() { m_cache.clear(); }
    // Blocks until every job ran and its result was handed over (tests and benchmarks).
    void WaitForIdle();

    // Decodes one thumbnail (any thread).
    static TThumb Decode(const QString& path, QSize box, int infoType);
    // Decodes run while the pictures they will hold fit this many bytes (by their headers),
    // whatever the number of threads.
    TMemoryBudget& DecodeBudget() { return *m_budget; }

signals:
    void ready(const QString& key);

private:
    void submit(const QString& path, const QString& key, QSize box, int infoType);
    void finished(const QString& key, const QString& path, QSize box, int infoType, bool ran, const TThumb& t);

    QCache<QString, TThumb> m_cache;
    QHash<const void*, QSet<QString>> m_wantedBy;
    QSet<QString> m_inFlight;
    struct WantedSet;
    std::shared_ptr<WantedSet> m_shared;  // wanted keys, read by the workers
    std::shared_ptr<TMemoryBudget> m_budget;
    TWorkGroup m_jobs;  // this loader's jobs on the decode pool
};

// Paints one tile: picture centred in its box, caption under it.
class TThumbnailDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class IVistrelServices;

class ThumbnailGrid : public QAbstractItemView {
    Q_OBJECT
public:
    static constexpr int PathRole = Qt::UserRole + 1;

    explicit ThumbnailGrid(QWidget* parent = nullptr);
    // The services the grid's click commands (tag, open) use; without them those do nothing.
    void SetServices(IVistrelServices* services) { m_services = services; }
    ~ThumbnailGrid() override;

    void SetOptions(const TThumbOptions& options);
    const TThumbOptions& Options() const { return m_options; }

    // Shows the page that starts at the row (a negative start is 0) and loads its thumbnails.
    void SetPageStart(int start);
    int PageStart() const { return m_pageStart; }
    int PageSize() const { return m_page.PageSize; }
    TThumbPage PageLayout() const { return m_page; }
    QString PageLabel() const;
    void NextPage();
    void BackPage();
    // Stops loading the page's thumbnails; tiles without one stay empty.
    void Stop();
    // True while tiles of the page wait for their thumbnail.
    bool IsBuilding() const { return m_waiting > 0; }

    QString PathAt(int row) const;
    // Rows of the page in tile order.
    QList<int> PageRows() const;
    // Selected paths of the page, in tile order.
    QStringList SelectedTilePaths() const;
    // The picture box of a tile (tile size less the caption and a 5-pixel margin).
    QSize PictureBox() const;
    // Thumbnail shown for the row; null when none yet.
    const TThumb* ThumbOf(int row) const;
    QString CaptionOf(int row) const;
    QString HintOf(int row) const;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex&, ScrollHint = EnsureVisible) override {}
    QModelIndex indexAt(const QPoint& point) const override;
    void setModel(QAbstractItemModel* model) override;

signals:
    void pageChanged();
    void buildingChanged(bool building);
    void tileActivated(const QString& path, int row);

protected:
    // Page Down / Page Up move a page of tiles on and back, Home and End to the first and the
    // last entry, as in the list view; the page that holds the new current entry is shown.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    // Those keys select the new current entry alone, as the list does; clicks still toggle.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override { return 0; }
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    IVistrelServices* m_services = nullptr;
    friend class TThumbnailDelegate;
    void relayout();
    void requestPage();
    void onReady(const QString& key);
    QList<TThumbnailLoader::Job> jobsFor(const QList<int>& rows, QSize box);
    void prefetchNext();
    int rowOfPath(const QString& path) const;
    QList<TThumbnailLoader::Job> m_pageJobs;
    bool m_requestWhenShown = false;
    int captionLines() const;

    TThumbOptions m_options;
    TThumbPage m_page;
    int m_pageStart = 0;
    int m_waiting = 0;
    QHash<int, QString> m_keys;  // page row -> cache key
    QHash<QString, int> m_rowOfKey;
    QTimer* m_resizeTimer = nullptr;
};
