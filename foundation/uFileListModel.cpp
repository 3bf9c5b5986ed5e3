/*
 * Lists files and folders as table rows, showing names, sizes and dates at once from a single stat
 * per entry and filling in dimensions, Exif data and digests later from background reads. queue()
 * works out which parts a row still lacks and hands a request to the Service; a drain job runs the
 * reader, and a queued call brings the result to apply(), which merges it into the row and signals
 * the view. Requests carry a row id and a generation, so rows may move or vanish and whole lists
 * may be replaced while reads are under way. m_entries, m_paths and the three row indexes describe
 * the same rows and have to change together. Worker threads touch only the Service, never the
 * rows.
 */
#include "uFileListModel.h"

#include <algorithm>
#include <deque>

#include <QColor>
#include <QDateTime>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QMutex>

#include "foundation/uFileKinds.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uNativePath.h"
#include "foundation/uTextUtils.h"
#include "foundation/uWaitUntil.h"
#include "foundation/uWorkPools.h"

namespace {
// Dates are kept as UTC milliseconds; the time-zone conversion happens here, for shown
// cells only, rather than for every entry of the folder when it is listed.
QString dateText(qint64 ms)
{
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime(), QLocale::ShortFormat);
}

QString joinDash(std::initializer_list<QString> parts)
{
    QStringList l(parts);
    // Empty parts are joined too: a camera make "A" without a model gives "A - ".
    return l.join(QStringLiteral(" - "));
}

// Runs parallel to ColumnTitles(): DefaultColumns() pairs the two by position up to ColumnCount,
// so a new column needs an entry at the same place in both.
constexpr FileField kDefaultFields[] = {
    FileField::Filename, FileField::Size, FileField::Width, FileField::Height, FileField::MD5,
    FileField::MegaPixels, FileField::FileType, FileField::Created, FileField::Modified, FileField::Comments,
    FileField::Camera, FileField::Artist, FileField::Copyright, FileField::GPSLongitude, FileField::GPSLatitude};
}

// ---------------------------------------------------------------------------------------------
// The property service: the model's reads wait in its own queue (visible rows first) and a few
// drain jobs on the shared pool take them one by one, so a stopped or replaced list drops its
// queue at once and never floods the pool. Results go back to the model's thread; the model
// may go away at any time (it unhooks itself, and nothing waits for the reads under way).

struct TFileListModel::Request {
    // The Service generation at queueing time; drain() skips the read and apply() ignores the
    // result once the two differ.
    int generation = 0;
    // Identifies the row by id instead of row number, since sorting, moving and removing rows
    // change the numbers while the read is under way.
    quint64 id = 0;
    QString path;
    // Prop... bits still lacking when the request was made; apply() clears the same bits from the
    // row's pending mask.
    unsigned wanted = 0;
    bool image = false;
};

// Held by shared_ptr from the model and from each drain job, so it stays alive for a read that
// outlasts the model. The mutex guards the two queues, running, receiver and reader; generation is
// atomic because drain() and apply() compare it without the lock.
struct TFileListModel::Service {
    explicit Service(TWorkPool& p) : pool(p) {}
    // Only a reference: a pool passed to the model has to outlive the model and its drain jobs.
    TWorkPool& pool;
    QMutex mutex;
    std::deque<Request> first, later;
    // Drain jobs handed to the pool and not yet finished. queue() raises it before the job starts;
    // take() lowers it when the queues are empty, abandon() when the job never ran.
    int running = 0;
    std::atomic<int> generation{0};
    TFileListModel* receiver = nullptr;  // cleared under the mutex when the model goes
    PropertyReader reader = &TFileListModel::ReadProperties;

    // Hands a result (or, with got == 0, a dropped read) back to the model's thread.
    void post(const Request& r, unsigned got, const FImageProperty& prop)
    {
        // The lock is held across invokeMethod, so the destructor, which clears receiver under the
        // same lock, cannot finish between the check and the posting. A call already posted is
        // discarded by Qt when the model is destroyed.
        QMutexLocker l(&mutex);
        if (!receiver)
            return;
        TFileListModel* model = receiver;
        QMetaObject::invokeMethod(
            model,
            [model, gen = r.generation, id = r.id, wanted = r.wanted, got, prop] { model->apply(gen, id, wanted, got, prop); },
            Qt::QueuedConnection);
    }

    bool take(Request& r, PropertyReader& how)
    {
        // Finding both queues empty and lowering running happen under one lock. A request pushed
        // afterwards therefore sees the lower count and starts a new drain; with two separate
        // locks it could be left in the queue with nobody to take it.
        QMutexLocker l(&mutex);
        // Copied with each request, so a reader set by SetPropertyReader() applies from the next
        // request taken, and the copy can run without the lock.
        how = reader;
        std::deque<Request>& q = !first.empty() ? first : later;
        if (q.empty()) {
            --running;
            return false;
        }
        r = std::move(q.front());
        q.pop_front();
        return true;
    }

    // A drain job that never ran (the pool refused or dropped it): its queue is dropped
    // unless another drain is still at work.
    void abandon()
    {
        std::deque<Request> dropped;
        {
            QMutexLocker l(&mutex);
            // Another drain still counted in running will empty the queues, so they are left to
            // it.
            if (--running > 0)
                return;
            dropped.swap(first);
            dropped.insert(dropped.end(), later.begin(), later.end());
            later.clear();
        }
        // Posted after the lock is released, because post() locks the same non-recursive mutex.
        // With got == 0 apply() counts the request off and clears its pending bits, so the row can
        // be queued again.
        for (const Request& r : dropped)
            post(r, 0, {});
    }

    static void drain(const std::shared_ptr<Service>& s)
    {
        Request r;
        PropertyReader how;
        // The loop ends only through take() returning false, which has already lowered running for
        // this job. Leaving it any other way would keep the job counted as running and
        // WaitForIdle() waiting.
        while (s->take(r, how)) {
            FImageProperty prop;
            unsigned got = 0;
            // Once the pool shuts down nothing more is read: the rest is dropped.
            if (r.generation == s->generation.load() && !s->pool.IsShutDown()) {
                how(r.path, r.wanted, r.image, prop);
                // Names the parts asked for, not those found: a file that could not be read counts
                // as read, and its row is not queued again for them.
                got = r.wanted;
            }
            // Posted even when the read was skipped, so that a request dropped at pool shutdown is
            // still counted off in apply().
            s->post(r, got, prop);
        }
    }

    static void startDrain(const std::shared_ptr<Service>& s)
    {
        // Tells a job that ran from one that was thrown away: the pool's closure shares the
        // ticket, and when the last copy goes without ran being set, the destructor calls
        // abandon(). That may happen inside startDrain() itself, so callers must not hold the
        // mutex.
        struct Ticket {
            explicit Ticket(std::shared_ptr<Service> sv) : service(std::move(sv)) {}
            ~Ticket()
            {
                if (!ran)
                    service->abandon();
            }
            std::shared_ptr<Service> service;
            bool ran = false;
        };
        auto ticket = std::make_shared<Ticket>(s);
        s->pool.Start([ticket] {
            ticket->ran = true;
            drain(ticket->service);
        });
    }
};

// ---------------------------------------------------------------------------------------------

QStringList TFileListModel::ColumnTitles()
{
    return {QStringLiteral("Filename"), QStringLiteral("Size"), QStringLiteral("Width"), QStringLiteral("Height"),
            QStringLiteral("MD5"), QStringLiteral("Mega-Pixels"), QStringLiteral("File Type"),
            QStringLiteral("Date Created"), QStringLiteral("Date Modified"), QStringLiteral("EXIF - Comments"),
            QStringLiteral("EXIF - Camera"), QStringLiteral("EXIF - Artist"), QStringLiteral("EXIF - Copyright"),
            QStringLiteral("EXIF - GPS Longtitude"), QStringLiteral("EXIF - GPS Latitude")};
}

QList<TFileListColumn> TFileListModel::DefaultColumns()
{
    const QStringList titles = ColumnTitles();
    QList<TFileListColumn> cols;
    for (int c = 0; c < ColumnCount; ++c)
        cols.append({kDefaultFields[c], titles.at(c), {}, {}});
    return cols;
}

// Tells which costly parts a column needs. 0 means that the listing itself supplies the value, as
// with name, size, dates and type, so showing such a column starts no read.
unsigned TFileListModel::PartsOfField(FileField field)
{
    switch (field) {
    case FileField::Width:
    case FileField::Height:
    case FileField::MegaPixels: return PropDimensions;
    case FileField::MD5: return PropMD5;
    case FileField::Comments:
    case FileField::Camera:
    case FileField::Artist:
    case FileField::Copyright:
    case FileField::GPSLongitude:
    case FileField::GPSLatitude: return PropExif;
    default: return 0;
    }
}

// Answers for the default column layout, not for columns set through SetColumns(); a column out of
// range needs nothing.
unsigned TFileListModel::PartsOfColumn(int column)
{
    return column >= 0 && column < ColumnCount ? PartsOfField(kDefaultFields[column]) : 0;
}

TFileListModel::TFileListModel(QObject* parent, TWorkPool* pool)
    : QAbstractTableModel(parent), m_service(std::make_shared<Service>(pool ? *pool : IOPool()))
{
    m_service->receiver = this;
    SetColumns(DefaultColumns());
}

TFileListModel::~TFileListModel()
{
    // Reads under way finish on their own; their results find nobody and are dropped.
    QMutexLocker l(&m_service->mutex);
    // Cleared under the mutex, so a worker in post() either finishes posting first or finds no
    // receiver. The higher generation makes drains skip a request they have already taken.
    m_service->receiver = nullptr;
    ++m_service->generation;
    m_service->first.clear();
    m_service->later.clear();
}

void TFileListModel::SetColumns(const QList<TFileListColumn>& columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
    // Every new column counts as shown until SetShownColumns() is called again, so a narrower
    // choice has to be set after the columns.
    SetShownColumns(QList<bool>(columns.size(), true));
}

FileField TFileListModel::fieldOf(int column) const
{
    // An unknown column falls back to the file name, so callers need no check of their own.
    return column >= 0 && column < m_columns.size() ? m_columns[column].field : FileField::Filename;
}

int TFileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int TFileListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant TFileListModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[section].caption;
    if (role == Qt::TextAlignmentRole && m_columns[section].headerAlignment)
        return QVariant::fromValue(m_columns[section].headerAlignment);
    return {};
}

QString TFileListModel::cell(const Entry& e, FileField field) const
{
    // These four fields are answered before the missing and folder cases, so they show for every
    // kind of row.
    switch (field) {
    case FileField::Filename: return e.caption;
    case FileField::FullPath: return DisplayFileName(e.path);
    case FileField::Folder: return DisplayFileName(EnsureTrailingBackslash(QFileInfo(e.path).path()));
    case FileField::Tag: return e.tagText;
    default: break;
    }
    // A missing row has one cell of text besides those above: the column chosen by
    // m_missingTextField shows "File is Missing", the others stay blank.
    if (e.missing)
        return field == m_missingTextField ? e.typeText : QString();
    if (e.folder) {
        switch (field) {
        case FileField::Size:
        case FileField::MD5:
        case FileField::FileType: return QStringLiteral("Directory");
        case FileField::Width:
        case FileField::Height: return QStringLiteral("0px");
        case FileField::MegaPixels: return QStringLiteral("0 mp");
        case FileField::Created: return dateText(e.createdMs);
        case FileField::Modified: return dateText(e.modifiedMs);
        default: return {};
        }
    }
    const FImageProperty& p = e.prop;
    // Tells a part not read yet, shown as an empty cell, from a value that was read. Files that
    // are no images show fixed zeros at once, since queue() never asks for their dimensions.
    const bool dims = e.have & PropDimensions, md5 = e.have & PropMD5, exif = e.have & PropExif;
    switch (field) {
    case FileField::Size: return FormatByteSize(quint64(e.size));
    case FileField::Width:
        if (!e.image)
            return QStringLiteral("0,000");
        return dims ? IntToStrThousands(p.Width) : QString();
    case FileField::Height:
        if (!e.image)
            return QStringLiteral("0,000");
        return dims ? IntToStrThousands(p.Height) : QString();
    case FileField::MD5: return md5 ? p.MD5 : QString();
    case FileField::MegaPixels:
        if (!e.image)
            return QStringLiteral("0 mp");
        return dims ? p.MegaPixels : QString();
    case FileField::FileType: return e.typeText;
    case FileField::Created: return dateText(e.createdMs);
    case FileField::Modified: return dateText(e.modifiedMs);
    default: break;
    }
    if (!e.image || !exif)
        return {};
    switch (field) {
    case FileField::Comments: return joinDash({p.Comment, p.UserComment, p.ImageDescription});
    case FileField::Camera: return joinDash({p.CameraMake, p.CameraModel});
    case FileField::Artist: return p.Artist;
    case FileField::Copyright: return p.Copyright;
    case FileField::GPSLongitude: return p.GPSLongitude;
    case FileField::GPSLatitude: return p.GPSLatitude;
    default: return {};
    }
}

QVariant TFileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_entries.size()) || index.column() >= m_columns.size())
        return {};
    // Negative rows and columns are already excluded by isValid().
    const Entry& e = m_entries[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: return cell(e, fieldOf(index.column()));
    case PathRole: return e.path;
    case IsFolderRole: return e.folder;
    case MissingRole: return e.missing;
    case TagRole: return e.tag;
    case Qt::ToolTipRole:
        if (fieldOf(index.column()) == FileField::Tag && !e.tagTip.isEmpty())
            return e.tagTip;
        return {};
    // Gives numbers where the column has them, so that a sorting proxy can compare sizes and dates
    // by value instead of by their shown text.
    case SortRole: return sortValue(e, fieldOf(index.column()));
    case Qt::TextAlignmentRole:
        if (const Qt::Alignment a = m_columns[index.column()].alignment)
            return QVariant::fromValue(a);
        return {};
    // Missing rows are coloured only once SetMissingColor() has been called; until then the view
    // uses its own text colour.
    case Qt::ForegroundRole:
        if (e.missing && m_markMissing)
            return m_missingColor;
        return {};
    case Qt::DecorationRole:
        if (index.column() == 0) {
            // One icon per file kind, shared by all models and filled without a lock, which holds
            // because data() and FileKindIcon() belong to the GUI thread.
            static QHash<int, QIcon> icons;
            const int kind = e.folder ? int(FileKind::Folder) : FileKindOf(e.path);
            auto it = icons.find(kind);
            if (it == icons.end())
                it = icons.insert(kind, FileKindIcon(kind));
            return *it;
        }
        return {};
    default: return {};
    }
}

// An empty path in the result means "skip this entry"; the callers test for that. With keepMissing
// a path that is not on disk still gives a row, marked missing and without size or dates.
TFileEntry TFileListModel::statEntry(const QString& path, bool keepMissing)
{
    TFileEntry e;
    const TPathInfo fi = PathInfo(path);  // one stat per entry, by the name's exact bytes
    if (!fi.exists) {
        if (!keepMissing || path.isEmpty())
            return e;  // an empty path: skipped
        e.path = path;
        e.name = QFileInfo(path).fileName();
        e.missing = true;
        return e;
    }
    e.folder = fi.isDir;
    // The folder form made here is the one stored and indexed, so RowOf() finds a folder only by
    // its path in this form.
    e.path = e.folder ? AddTrailingBackslash(path) : path;
    e.name = QFileInfo(path).fileName();
    e.size = e.folder ? 0 : fi.size;
    e.modifiedMs = fi.modified.toMSecsSinceEpoch();
    e.createdMs = fi.created.toMSecsSinceEpoch();
    return e;
}

void TFileListModel::SetEntries(const QStringList& paths)
{
    std::vector<TFileEntry> entries;
    entries.reserve(size_t(paths.size()));
    for (const QString& path : paths) {
        TFileEntry e = statEntry(path, m_keepMissing);
        if (!e.path.isEmpty())
            entries.push_back(std::move(e));
    }
    SetEntries(std::move(entries));
}

void TFileListModel::SetEntries(std::vector<TFileEntry> entries)
{
    // The end of the old work is signalled once the new rows are in.
    dropPending();
    beginResetModel();
    m_entries.clear();
    m_paths.clear();
    m_rowOf.clear();
    m_rowOfLower.clear();
    m_rowOfId.clear();
    m_entries.reserve(entries.size());
    m_paths.reserve(qsizetype(entries.size()));
    m_rowOf.reserve(qsizetype(entries.size()));
    m_rowOfLower.reserve(qsizetype(entries.size()));
    m_rowOfId.reserve(qsizetype(entries.size()));
    for (TFileEntry& e : entries)
        addEntry(std::move(e));
    endResetModel();
    m_done = 0;
    m_queuedTotal = 0;
    // Has to come before FillAll(), which counts the new requests up from zero. A listener sees
    // workingChanged(false) here if old work was open, then true again if new reads are queued.
    setOutstanding(0);
    if (m_readAll)
        FillAll();
}

void TFileListModel::AppendEntries(const QStringList& paths)
{
    std::vector<TFileEntry> entries;
    for (const QString& path : paths) {
        TFileEntry e = statEntry(path, m_keepMissing);
        if (!e.path.isEmpty())
            entries.push_back(std::move(e));
    }
    // beginInsertRows() needs at least one row: its last row would otherwise lie before the first.
    if (entries.empty())
        return;
    const int first = int(m_entries.size());
    // Both ends are inclusive: with 5 rows present and 2 to add, the range is 5 to 6. The
    // generation stays the same, so reads under way for the earlier rows still count.
    beginInsertRows({}, first, first + int(entries.size()) - 1);
    for (TFileEntry& e : entries)
        addEntry(std::move(e));
    endInsertRows();
    if (m_readAll)
        for (int r = first; r < int(m_entries.size()); ++r)
            queue(r, false);
}

void TFileListModel::Clear() { SetEntries(std::vector<TFileEntry>{}); }

void TFileListModel::addEntry(TFileEntry&& in)
{
    Entry e;
    // Ids are not reused when rows go or the list is replaced, so a late result cannot land on a
    // different file.
    e.id = m_nextId++;
    e.folder = in.folder;
    e.path = std::move(in.path);
    // Reads e.path because in.path has just been moved from.
    e.caption = DisplayFileName(e.folder || m_fullPathCaptions ? e.path : in.name);
    e.missing = in.missing;
    e.image = !e.folder && !e.missing && IsImageFile(in.name);
    e.size = in.size;
    e.createdMs = in.createdMs;
    e.modifiedMs = in.modifiedMs;
    e.typeText = e.folder ? QStringLiteral("Directory")
                 : e.missing ? QStringLiteral("File is Missing")
                             : FileTypeDescription(in.name);
    e.prop.FileSize = e.size;
    const int row = int(m_entries.size());
    // A path listed twice keeps both rows, but the index holds the later one, since insert()
    // replaces the value. The same goes for two paths that differ only in case in m_rowOfLower.
    m_rowOf.insert(e.path, row);
    m_rowOfLower.insert(e.path.toLower(), row);
    m_rowOfId.insert(e.id, row);
    m_paths << e.path;
    m_entries.push_back(std::move(e));
}

void TFileListModel::RemoveEntries(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // Drops the reads of the whole list, not only those of the removed rows; what has been read
    // already is kept.
    Stop();
    QList<int> rows;
    for (const QString& p : paths)
        rows << RowOf(p);
    RemoveRows(rows);
}

void TFileListModel::RemoveRows(QList<int> rows)
{
    rows.removeIf([this](int r) { return r < 0 || r >= int(m_entries.size()); });
    std::sort(rows.begin(), rows.end());
    // Duplicates have to go, or the run search below would see a gap of 0 between equal rows and
    // remove the same row number twice.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // From the last run of rows to the first, so earlier row numbers stay valid. Reads under
    // way for removed rows find no row when they come back and are dropped.
    for (int i = int(rows.size()) - 1; i >= 0;) {
        // For rows 2, 3, 7 the first pass removes 7 to 7, the second finds 3 following 2 and
        // removes 2 to 3 in one step.
        int first = i;
        while (first > 0 && rows[first - 1] == rows[first] - 1)
            --first;
        beginRemoveRows({}, rows[first], rows[i]);
        m_entries.erase(m_entries.begin() + rows[first], m_entries.begin() + rows[i] + 1);
        m_paths.remove(rows[first], rows[i] - rows[first] + 1);
        // Done before endRemoveRows(), so that slots answering rowsRemoved already get the right
        // rows from RowOf().
        rebuildIndex();
        endRemoveRows();
        i = first - 1;
    }
}

bool TFileListModel::MoveRow(int from, int to)
{
    const int n = int(m_entries.size());
    if (from < 0 || from >= n || to < 0 || to >= n)
        return false;
    if (from == to)
        return true;
    // Qt wants the row before which the moved row is inserted, counted before the move: moving row
    // 1 down to 3 passes 4, moving row 3 up to 1 passes 1.
    if (!beginMoveRows({}, from, from, {}, to > from ? to + 1 : to))
        return false;
    if (from < to) {
        // Moving row 1 to 3 in a b c d rotates b c d to c d b, giving a c d b; the branch below
        // turns the same list into a d b c for a move from 3 to 1.
        std::rotate(m_entries.begin() + from, m_entries.begin() + from + 1, m_entries.begin() + to + 1);
        m_paths.move(from, to);
    } else {
        std::rotate(m_entries.begin() + to, m_entries.begin() + from, m_entries.begin() + from + 1);
        m_paths.move(from, to);
    }
    rebuildIndex();
    endMoveRows();
    return true;
}

// Sorts by the text the cells show, not by the values of SortRole. Parts not read yet are empty
// text and come first in ascending order. The order is made once; results arriving later do not
// move rows.
void TFileListModel::SortRows(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_columns.size())
        return;
    const FileField field = m_columns[column].field;
    std::vector<QString> keys;
    keys.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        keys.push_back(cell(e, field));
    reorder(keys, order);
}

void TFileListModel::SortByPath(Qt::SortOrder order)
{
    std::vector<QString> keys(m_paths.cbegin(), m_paths.cend());
    reorder(keys, order);
}

// Expects one key per row, in the present row order. Keys compare by character code, so "B" comes
// before "a".
void TFileListModel::reorder(const std::vector<QString>& keys, Qt::SortOrder order)
{
    std::vector<int> perm(m_entries.size());
    for (int i = 0; i < int(perm.size()); ++i)
        perm[size_t(i)] = i;
    // Descending order swaps the operands instead of reversing the result, so rows with equal keys
    // keep their order both ways.
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
        return order == Qt::AscendingOrder ? keys[size_t(a)] < keys[size_t(b)] : keys[size_t(b)] < keys[size_t(a)];
    });
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(perm.size());
    std::vector<Entry> sorted;
    sorted.reserve(m_entries.size());
    for (int i = 0; i < int(perm.size()); ++i) {
        // The inverse of perm, from old row to new: keys c, a, b give perm 1, 2, 0 and newRowOf 2,
        // 0, 1. Persistent indexes know their old row and need this direction.
        newRowOf[size_t(perm[size_t(i)])] = i;
        sorted.push_back(std::move(m_entries[size_t(perm[size_t(i)])]));
    }
    m_entries = std::move(sorted);
    m_paths.clear();
    for (const Entry& e : m_entries)
        m_paths << e.path;
    rebuildIndex();
    QModelIndexList from = persistentIndexList(), to;
    for (const QModelIndex& i : from)
        to << index(newRowOf[size_t(i.row())], i.column());
    // Carries selection and current item along with their rows; it has to happen before
    // layoutChanged, when views read their indexes again.
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int TFileListModel::RemoveMissingRows()
{
    QList<int> gone;
    // Asks the disk again instead of using the missing flag, which only tells how things stood
    // when the row was made.
    for (int r = 0; r < int(m_entries.size()); ++r)
        if (!PathInfo(m_entries[size_t(r)].path).exists)
            gone << r;
    RemoveRows(gone);
    return int(gone.size());
}

// Needed after any change of row numbers. Ids stay with their entries, so reads under way find
// their rows again.
void TFileListModel::rebuildIndex()
{
    m_rowOf.clear();
    m_rowOfLower.clear();
    m_rowOfId.clear();
    for (int r = 0; r < int(m_entries.size()); ++r) {
        const Entry& e = m_entries[size_t(r)];
        m_rowOf.insert(e.path, r);
        m_rowOfLower.insert(e.path.toLower(), r);
        m_rowOfId.insert(e.id, r);
    }
}

void TFileListModel::SetMissingColor(const QColor& color)
{
    m_markMissing = true;
    m_missingColor = color;
}

void TFileListModel::SetRowTag(int row, int code, const QString& text, const QString& toolTip)
{
    if (row < 0 || row >= int(m_entries.size()))
        return;
    Entry& e = m_entries[size_t(row)];
    e.tag = code;
    e.tagText = text;
    e.tagTip = toolTip;
    // Signals the whole row, since the tag column can stand anywhere or not be there at all.
    emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

int TFileListModel::RowTag(int row) const
{
    return row >= 0 && row < int(m_entries.size()) ? m_entries[size_t(row)].tag : -1;
}

QString TFileListModel::PathAt(int row) const
{
    return row >= 0 && row < int(m_entries.size()) ? m_entries[size_t(row)].path : QString();
}

bool TFileListModel::IsMissingRow(int row) const
{
    return row >= 0 && row < int(m_entries.size()) && m_entries[size_t(row)].missing;
}

QVariant TFileListModel::sortValue(const Entry& e, FileField field) const
{
    // Values not known yet sort as -1, below every real size; megapixels compare by the exact
    // pixel count, so 4000 x 3000 gives 12000000 whatever the shown text rounds to.
    const bool dims = e.have & PropDimensions;
    switch (field) {
    case FileField::Size: return e.missing || e.folder ? qint64(-1) : e.size;
    case FileField::Width: return dims ? qint64(e.prop.Width) : qint64(-1);
    case FileField::Height: return dims ? qint64(e.prop.Height) : qint64(-1);
    case FileField::MegaPixels: return dims ? double(e.prop.Width) * double(e.prop.Height) : -1.0;
    case FileField::Created: return e.missing ? qint64(-1) : e.createdMs;
    case FileField::Modified: return e.missing ? qint64(-1) : e.modifiedMs;
    default: return cell(e, field);
    }
}

bool TFileListModel::IsFolderRow(int row) const
{
    return row >= 0 && row < int(m_entries.size()) && m_entries[size_t(row)].folder;
}

int TFileListModel::RowOf(const QString& path) const { return m_rowOf.value(path, -1); }

int TFileListModel::RowOfCaseless(const QString& path) const { return m_rowOfLower.value(path.toLower(), -1); }

// Points into m_entries, so it is valid only until rows are added, removed, moved or sorted.
// PartsRead() tells which of its fields have been filled.
const FImageProperty* TFileListModel::Properties(int row) const
{
    return row >= 0 && row < int(m_entries.size()) ? &m_entries[size_t(row)].prop : nullptr;
}

unsigned TFileListModel::PartsRead(int row) const
{
    return row >= 0 && row < int(m_entries.size()) ? m_entries[size_t(row)].have : 0;
}

void TFileListModel::SetShownColumns(const QList<bool>& shown)
{
    unsigned parts = 0;
    // Columns beyond the end of the shorter list count as hidden.
    for (int c = 0; c < m_columns.size() && c < shown.size(); ++c)
        if (shown[c])
            parts |= PartsOfField(m_columns[c].field);
    m_needed = parts;
    if (m_readAll)
        FillAll();
}

void TFileListModel::queue(int row, bool first)
{
    Entry& e = m_entries[size_t(row)];
    if (e.folder || e.missing)
        return;
    // Other files show only their MD5 among the costly columns.
    const unsigned wanted = (e.image ? m_needed : (m_needed & PropMD5)) & ~(e.have | e.pending);
    if (!wanted || m_service->pool.IsShutDown())
        return;
    e.pending |= wanted;
    ++m_queuedTotal;
    setOutstanding(m_outstanding + 1);
    Request r{m_service->generation.load(), e.id, e.path, wanted, e.image};
    bool start = false;
    {
        QMutexLocker l(&m_service->mutex);
        (first ? m_service->first : m_service->later).push_back(std::move(r));
        // Each drain works until the queues are empty, so more drains than pool threads would gain
        // nothing. The count rises under the lock, but the job starts after it is released, as
        // abandon() may run at once.
        if (m_service->running < m_service->pool.MaxThreadCount()) {
            ++m_service->running;
            start = true;
        }
    }
    if (start)
        Service::startDrain(m_service);
}

// Runs on the model's thread through the queued call from post(), so it needs no lock for the
// rows.
void TFileListModel::apply(int generation, quint64 id, unsigned wanted, unsigned parts, const FImageProperty& prop)
{
    if (generation != m_service->generation.load())
        return;  // the read was counted off when its generation was dropped
    // Progress first: the end of the work then leaves the progress bar back at rest.
    ++m_done;
    emit progress(m_done, m_queuedTotal);
    setOutstanding(m_outstanding - 1);
    const int row = m_rowOfId.value(id, -1);
    if (row < 0)
        return;  // the row went meanwhile
    Entry& e = m_entries[size_t(row)];
    // A dropped read (nothing got) leaves the row unread, so that it may be asked for again.
    e.pending &= ~wanted;
    if (!parts)
        return;
    e.have |= parts;
    if (parts & PropDimensions) {
        e.prop.Width = prop.Width;
        e.prop.Height = prop.Height;
        e.prop.MegaPixels = prop.MegaPixels;
    }
    if (parts & PropMD5)
        e.prop.MD5 = prop.MD5;
    if (parts & PropSHA1)
        e.prop.SHA1 = prop.SHA1;
    if (parts & PropCRC32)
        e.prop.CRC32 = prop.CRC32;
    if (parts & PropExif) {
        // The Exif case copies the whole property block, so MD5 and dimensions, which may come
        // from an earlier or the same read, are set aside and put back. The file size comes from
        // the listing.
        const QString keepMd5 = e.prop.MD5;
        const qint64 w = e.prop.Width, h = e.prop.Height;
        const QString mp = e.prop.MegaPixels;
        e.prop = prop;
        e.prop.MD5 = keepMd5;
        e.prop.Width = w;
        e.prop.Height = h;
        e.prop.MegaPixels = mp;
        e.prop.FileSize = e.size;
    }
    emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1), {Qt::DisplayRole});
}

// For the rows in view: they go into the queue that take() empties first. The range is clamped, so
// an empty list or a last row of -1 queues nothing.
void TFileListModel::RequestRows(int first, int last)
{
    first = qMax(0, first);
    last = qMin(last, int(m_entries.size()) - 1);
    for (int r = first; r <= last; ++r)
        queue(r, true);
}

void TFileListModel::FillAll()
{
    for (int r = 0; r < int(m_entries.size()); ++r)
        queue(r, false);
}

void TFileListModel::dropPending()
{
    {
        QMutexLocker l(&m_service->mutex);
        ++m_service->generation;
        m_service->first.clear();
        m_service->later.clear();
    }
    // Without this, queue() would take the dropped parts as still on their way and never ask for
    // them again.
    for (Entry& e : m_entries)
        e.pending = 0;
}

// A read already running goes on to its end, but its result is ignored. Parts read so far stay,
// and the rows may be queued again.
void TFileListModel::Stop()
{
    dropPending();
    setOutstanding(0);
}

// Runs on worker threads and uses only its arguments. A request for digests alone skips the image
// read, and files that are no images get digests only.
void TFileListModel::ReadProperties(const QString& path, unsigned parts, bool image, FImageProperty& prop)
{
    if (image && (parts & ~PropHashes))
        GetImageProperties(path, prop, (parts & ~PropHashes) | PropType);
    // Digests in one pass over the file.
    if (parts & PropHashes) {
        if (const auto d = ComputeFileDigests(path, parts & PropMD5, parts & PropSHA1, parts & PropCRC32)) {
            prop.MD5 = d->md5;
            prop.SHA1 = d->sha1;
            prop.CRC32 = d->crc32;
        }
    }
}

void TFileListModel::SetPropertyReader(PropertyReader reader)
{
    QMutexLocker l(&m_service->mutex);
    m_service->reader = reader ? std::move(reader) : PropertyReader(&TFileListModel::ReadProperties);
}

void TFileListModel::WaitForIdle()
{
    WaitUntil(
        [this] {
            QMutexLocker l(&m_service->mutex);
            // Both conditions matter: after Stop() nothing is outstanding while a drain may still
            // be inside the reader, and after the last drain ends its result may still wait for
            // the event loop to deliver apply().
            return m_outstanding == 0 && m_service->running == 0;
        },
        -1);
}

// Signals only the change between idle and busy: 0 to 1 emits true, 1 to 2 nothing, 1 to 0 false.
void TFileListModel::setOutstanding(int n)
{
    const bool was = m_outstanding > 0;
    m_outstanding = qMax(0, n);
    if (was != (m_outstanding > 0))
        emit workingChanged(m_outstanding > 0);
}
