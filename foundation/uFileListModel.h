#pragma once
// The one model behind every list of files: one row per entry, the columns its user chooses.
// Cheap columns (name, folder, size, type, dates) are known at once; dimensions, megapixels,
// MD5 and EXIF are read by a background property service on the shared I/O pool, visible rows
// first, and only for the columns that are shown. Results for rows no longer listed, or for a
// list that was replaced or stopped meanwhile, are dropped. Once the pool is shut down nothing
// more is read.
#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/uImageProperties.h"

class TWorkPool;

// One listed entry with what a single stat of it gave (links followed).
struct TFileEntry {
    QString path;             // full path; folders end in "/"
    QString name;             // the file or folder name alone
    bool folder = false;
    qint64 size = 0;          // 0 for folders
    qint64 modifiedMs = 0;    // milliseconds since the epoch (UTC)
    qint64 createdMs = 0;     // birth time where the file system keeps it, else modifiedMs
    bool missing = false;     // listed but not there now
};

// What a column shows.
enum class FileField {
    Filename,  // the name, or the full path with SetFullPathCaptions
    Size, Width, Height, MD5, MegaPixels, FileType, Created, Modified,
    Comments, Camera, Artist, Copyright, GPSLongitude, GPSLatitude,
    Folder,    // the folder of the file, ending in "/"
    FullPath,  // the full path whatever SetFullPathCaptions says
    Tag,       // the row's tag text, set by the list's owner (a wallpaper style)
};

struct TFileListColumn {
    FileField field = FileField::Filename;
    QString caption;
    Qt::Alignment alignment = {};        // of the cells; empty: the view's default
    Qt::Alignment headerAlignment = {};  // of the caption; empty: the view's default
};

class TFileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Roles {
        PathRole = Qt::UserRole + 1,
        IsFolderRole,
        SortRole,     // the cell's value for sorting: sizes, dimensions and dates as numbers
        MissingRole,  // the entry's file is not there (lists that keep such entries)
        TagRole,      // the row's tag code
    };
    // The columns of the default set (the folder browser's fifteen), by their index.
    enum Column {
        colFilename, colSize, colWidth, colHeight, colMD5, colMegaPixels, colFileType, colCreated, colModified,
        colComments, colCamera, colArtist, colCopyright, colGPSLongitude, colGPSLatitude, ColumnCount
    };
    static QStringList ColumnTitles();
    static QList<TFileListColumn> DefaultColumns();
    // The property parts (ImagePropertyParts) a column of the default set needs; 0 for cheap ones.
    static unsigned PartsOfColumn(int column);
    static unsigned PartsOfField(FileField field);

    // Properties are read on the given pool (the program's I/O pool when none is given).
    explicit TFileListModel(QObject* parent = nullptr, TWorkPool* pool = nullptr);
    ~TFileListModel() override;

    // Replaces the column set (every column shown); pending work is dropped.
    void SetColumns(const QList<TFileListColumn>& columns);
    const QList<TFileListColumn>& Columns() const { return m_columns; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

    // Replaces every row; entries that vanished meanwhile are skipped, unless KeepMissing is
    // set, which keeps them as missing rows. Pending work is dropped.
    void SetEntries(const QStringList& paths);
    void SetKeepMissing(bool keep) { m_keepMissing = keep; }
    // Missing rows are drawn in red (the default), in the given colour, or like the others.
    void SetMarkMissing(bool mark) { m_markMissing = mark; }
    void SetMissingColor(const QColor& color);
    // The column field that says "File is Missing" on a missing row (the file type's).
    void SetMissingTextField(FileField field) { m_missingTextField = field; }
    // The row's tag: a code its owner keeps with the row, the text its Tag column shows, and
    // that column's tool tip.
    void SetRowTag(int row, int code, const QString& text, const QString& toolTip = {});
    int RowTag(int row) const;
    // The Filename field shows the full path instead of the file name.
    void SetFullPathCaptions(bool full) { m_fullPathCaptions = full; }
    // Every row added is queued for its costly columns at once (lists short enough to read
    // whole), rather than when a view asks for it.
    void SetReadAll(bool all) { m_readAll = all; }
    bool IsMissingRow(int row) const;
    // Replaces every row with a listing whose stat is already known (no second stat).
    void SetEntries(std::vector<TFileEntry> entries);
    // Adds rows at the end (stat'ed here); the rows listed keep what was read for them.
    void AppendEntries(const QStringList& paths);
    // Removes the rows of these paths (entries that left the folder); the other rows keep what
    // was read for them. Pending work is dropped; ask for rows again afterwards.
    void RemoveEntries(const QStringList& paths);
    // Removes the rows at these indices (any order); work for the other rows goes on.
    void RemoveRows(QList<int> rows);
    // Moves one row; false when either index is out of range.
    bool MoveRow(int from, int to);
    // Removes every row; pending work is dropped.
    void Clear();
    // Reorders the rows by a column's text (equal texts keep their order); views keep their
    // selection.
    void SortRows(int column, Qt::SortOrder order);
    // Reorders the rows by their paths, compared exactly (equal paths keep their order).
    void SortByPath(Qt::SortOrder order);
    // Removes the rows whose file is not there (one stat each); returns how many went.
    int RemoveMissingRows();
    const QStringList& Paths() const { return m_paths; }
    QString PathAt(int row) const;
    bool IsFolderRow(int row) const;
    // Row of the path compared exactly; -1 when none.
    int RowOf(const QString& path) const;
    // Row of the path ignoring letter case; -1 when none.
    int RowOfCaseless(const QString& path) const;
    // The properties read so far for the row (null for a bad row).
    const FImageProperty* Properties(int row) const;
    // The property parts already read for the row.
    unsigned PartsRead(int row) const;

    // Columns the views show; workers read only what these need.
    void SetShownColumns(const QList<bool>& shown);
    unsigned NeededParts() const { return m_needed; }

    // Asks for the rows' costly columns ahead of everything else queued.
    void RequestRows(int first, int last);
    // Queues every row not yet read, behind the visible ones.
    void FillAll();
    // Drops every queued read; running ones finish but their results are not applied.
    void Stop();
    bool IsWorking() const { return m_outstanding > 0; }
    // Replaces what a worker does to read a file's properties (the parts asked for; image:
    // the file is a picture). Tests use it to hold a read half-way.
    using PropertyReader = std::function<void(const QString& path, unsigned parts, bool image, FImageProperty& prop)>;
    void SetPropertyReader(PropertyReader reader);
    static void ReadProperties(const QString& path, unsigned parts, bool image, FImageProperty& prop);
    // Blocks until the workers are idle and their results are applied (tests and benchmarks).
    void WaitForIdle();

signals:
    void workingChanged(bool working);
    void progress(int done, int total);

private:
    struct Entry {
        quint64 id = 0;
        QString path, caption;
        bool folder = false, image = false, missing = false;
        qint64 size = 0;
        qint64 createdMs = 0, modifiedMs = 0;  // UTC; turned into local time only when shown
        QString typeText;
        unsigned have = 0, pending = 0;
        FImageProperty prop;
        int tag = 0;
        QString tagText, tagTip;
    };
    struct Service;
    struct Request;
    void queue(int row, bool first);
    void reorder(const std::vector<QString>& keys, Qt::SortOrder order);
    void apply(int generation, quint64 id, unsigned wanted, unsigned parts, const FImageProperty& prop);
    void setOutstanding(int n);
    // Drops the queued reads and the results still on their way, without signalling.
    void dropPending();
    void rebuildIndex();
    void addEntry(TFileEntry&& entry);
    static TFileEntry statEntry(const QString& path, bool keepMissing);
    QString cell(const Entry& e, FileField field) const;
    QVariant sortValue(const Entry& e, FileField field) const;
    FileField fieldOf(int column) const;

    QList<TFileListColumn> m_columns;
    std::vector<Entry> m_entries;
    QStringList m_paths;
    QHash<QString, int> m_rowOf;
    QHash<QString, int> m_rowOfLower;
    QHash<quint64, int> m_rowOfId;
    quint64 m_nextId = 1;
    unsigned m_needed = 0;
    FileField m_missingTextField = FileField::FileType;
    QColor m_missingColor = QColor(0xE0, 0x60, 0x60);
    bool m_keepMissing = false, m_markMissing = true, m_fullPathCaptions = false, m_readAll = false;
    int m_outstanding = 0, m_done = 0, m_queuedTotal = 0;
    std::shared_ptr<Service> m_service;
};
