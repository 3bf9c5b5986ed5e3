#pragma once
// The one model behind the folder browser's list view and thumbnail grid: one row per entry
// of the folder, fifteen property columns. Cheap columns (name, size, type, dates) are known
// at once; dimensions, megapixels, MD5 and EXIF fill in from worker threads, visible rows
// first, and only for the columns that are shown. Results for entries no longer listed are
// dropped.
#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <vector>

#include "browse/uBrowserListing.h"
#include "foundation/uImageProperties.h"

class TBrowserModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Roles {
        PathRole = Qt::UserRole + 1,
        IsFolderRole,
        SortRole,     // the cell's value for sorting: sizes, dimensions and dates as numbers
        MissingRole,  // the entry's file is not there (image lists keep such entries)
    };
    enum Column {
        colFilename, colSize, colWidth, colHeight, colMD5, colMegaPixels, colFileType, colCreated, colModified,
        colComments, colCamera, colArtist, colCopyright, colGPSLongitude, colGPSLatitude, ColumnCount
    };
    static QStringList ColumnTitles();
    // The property parts (ImagePropertyParts) a column needs from the workers; 0 for cheap ones.
    static unsigned PartsOfColumn(int column);

    explicit TBrowserModel(QObject* parent = nullptr);
    ~TBrowserModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

    // Replaces every row; entries that vanished meanwhile are skipped, unless KeepMissing is
    // set (image lists), which keeps them as missing rows. Pending work is dropped.
    void SetEntries(const QStringList& paths);
    void SetKeepMissing(bool keep) { m_keepMissing = keep; }
    // Column 0 shows the full path instead of the file name (image lists).
    void SetFullPathCaptions(bool full) { m_fullPathCaptions = full; }
    bool IsMissingRow(int row) const;
    // Replaces every row with a folder listing whose stat is already known (no second stat).
    void SetEntries(std::vector<TBrowserEntry> entries);
    // Removes the rows of these paths (entries that left the folder); the other rows keep what
    // was read for them. Pending work is dropped; ask for rows again afterwards.
    void RemoveEntries(const QStringList& paths);
    const QStringList& Paths() const { return m_paths; }
    QString PathAt(int row) const;
    bool IsFolderRow(int row) const;
    // Row of the path compared exactly; -1 when none.
    int RowOf(const QString& path) const;
    // Row of the path ignoring letter case; -1 when none.
    int RowOfCaseless(const QString& path) const;
    // The properties read so far for the row (null for a bad row).
    const FImageProperty* Properties(int row) const;

    // Columns the views show; workers read only what these need.
    void SetShownColumns(const QList<bool>& shown);
    unsigned NeededParts() const { return m_needed; }

    // Asks for the rows' costly columns ahead of everything else queued.
    void RequestRows(int first, int last);
    // Queues every row not yet read, behind the visible ones.
    void FillAll();
    // Drops every queued job; running ones finish but their results are not applied.
    void Stop();
    bool IsWorking() const { return m_outstanding > 0; }
    // Blocks until the workers are idle and their results are applied (tests and benchmarks).
    void WaitForIdle();

signals:
    void workingChanged(bool working);
    void progress(int done, int total);

private:
    struct Entry {
        QString path, caption;
        bool folder = false, image = false, missing = false;
        qint64 size = 0;
        qint64 createdMs = 0, modifiedMs = 0;  // UTC; turned into local time only when shown
        QString typeText;
        unsigned have = 0, pending = 0;
        FImageProperty prop;
    };
    void queue(int row, int priority);
    void apply(int generation, int row, const QString& path, unsigned parts, const FImageProperty& prop);
    void setOutstanding(int n);
    void rebuildIndex();
    void addEntry(TBrowserEntry&& entry);
    QString cell(const Entry& e, int column) const;
    QVariant sortValue(const Entry& e, int column) const;

    std::vector<Entry> m_entries;
    QStringList m_paths;
    QHash<QString, int> m_rowOf;
    QHash<QString, int> m_rowOfLower;
    unsigned m_needed = 0;
    bool m_keepMissing = false, m_fullPathCaptions = false;
    int m_outstanding = 0, m_done = 0, m_queuedTotal = 0;
    std::shared_ptr<std::atomic<int>> m_generation;
    QThreadPool m_pool;
};
