/*
 * Table model of the browsed files: rows come from a folder listing or a list of paths, and the
 * costly columns are filled in later by a thread pool. SetEntries replaces the rows,
 * SetShownColumns decides which properties are worth reading, and RequestRows or FillAll queue the
 * ones still lacking. Workers read into a record of their own and post it back, so entries change
 * only on the model's thread. A shared generation counter ties each job to the state that queued
 * it; raising it makes apply refuse results that arrive late.
 */
#include "uBrowserModel.h"

#include <algorithm>

#include <QColor>
#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QThread>

#include "foundation/uFileKinds.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uNativePath.h"
#include "foundation/uTextUtils.h"
#include "foundation/uWaitUntil.h"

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
    return l.join(QStringLiteral(" - "));
}
}

QStringList TBrowserModel::ColumnTitles()
{
    return {QStringLiteral("Filename"), QStringLiteral("Size"), QStringLiteral("Width"), QStringLiteral("Height"),
            QStringLiteral("MD5"), QStringLiteral("Mega-Pixels"), QStringLiteral("File Type"),
            QStringLiteral("Date Created"), QStringLiteral("Date Modified"), QStringLiteral("EXIF - Comments"),
            QStringLiteral("EXIF - Camera"), QStringLiteral("EXIF - Artist"), QStringLiteral("EXIF - Copyright"),
            QStringLiteral("EXIF - GPS Longtitude"), QStringLiteral("EXIF - GPS Latitude")};
}

// Columns filled by the same read share a part, so showing width, height and mega-pixels together
// costs no more than one of them. Zero marks columns that need no property read, such as name,
// size and dates.
unsigned TBrowserModel::PartsOfColumn(int column)
{
    switch (column) {
    case colWidth:
    case colHeight:
    case colMegaPixels: return PropDimensions;
    case colMD5: return PropMD5;
    case colComments:
    case colCamera:
    case colArtist:
    case colCopyright:
    case colGPSLongitude:
    case colGPSLatitude: return PropExif;
    default: return 0;
    }
}

TBrowserModel::TBrowserModel(QObject* parent)
    : QAbstractTableModel(parent), m_generation(std::make_shared<std::atomic<int>>(0))
{
    // Property reading is mostly waiting on the disk; leave cores to the thumbnail decoders.
    m_pool.setMaxThreadCount(qMax(2, QThread::idealThreadCount() / 2));
    QList<bool> all(ColumnCount, true);
    SetShownColumns(all);
}

TBrowserModel::~TBrowserModel()
{
    // The order matters: raising the generation lets jobs that are just starting skip their
    // reading, clear drops those not started, and the wait keeps the model alive until running
    // jobs have finished using it.
    ++*m_generation;
    m_pool.clear();
    m_pool.waitForDone();
}

int TBrowserModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent gets zero; otherwise views could take each cell
    // for a branch.
    return parent.isValid() ? 0 : int(m_entries.size());
}

int TBrowserModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TBrowserModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return ColumnTitles().at(section);
    return {};
}

QString TBrowserModel::cell(const Entry& e, int column) const
{
    if (column == colFilename)
        return e.caption;
    // Missing files are handled first, since their size and dates were never read and would show
    // as made-up values.
    if (e.missing)
        return column == colFileType ? e.typeText : QString();
    if (e.folder) {
        switch (column) {
        case colSize:
        case colMD5:
        case colFileType: return QStringLiteral("Directory");
        case colWidth:
        case colHeight: return QStringLiteral("0px");
        case colMegaPixels: return QStringLiteral("0 mp");
        case colCreated: return dateText(e.createdMs);
        case colModified: return dateText(e.modifiedMs);
        default: return {};
        }
    }
    const FImageProperty& p = e.prop;
    // An image shows an empty cell until its part has arrived. Other files get a fixed zero text
    // at once, because queue does not request dimensions for them.
    const bool dims = e.have & PropDimensions, md5 = e.have & PropMD5, exif = e.have & PropExif;
    switch (column) {
    case colSize: return FormatByteSize(quint64(e.size));
    case colWidth:
        if (!e.image)
            return QStringLiteral("0,000");
        return dims ? IntToStrThousands(p.Width) : QString();
    case colHeight:
        if (!e.image)
            return QStringLiteral("0,000");
        return dims ? IntToStrThousands(p.Height) : QString();
    case colMD5: return md5 ? p.MD5 : QString();
    case colMegaPixels:
        if (!e.image)
            return QStringLiteral("0 mp");
        return dims ? p.MegaPixels : QString();
    case colFileType: return e.typeText;
    case colCreated: return dateText(e.createdMs);
    case colModified: return dateText(e.modifiedMs);
    default: break;
    }
    if (!e.image || !exif)
        return {};
    switch (column) {
    case colComments: return joinDash({p.Comment, p.UserComment, p.ImageDescription});
    case colCamera: return joinDash({p.CameraMake, p.CameraModel});
    case colArtist: return p.Artist;
    case colCopyright: return p.Copyright;
    case colGPSLongitude: return p.GPSLongitude;
    case colGPSLatitude: return p.GPSLatitude;
    default: return {};
    }
}

QVariant TBrowserModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_entries.size()))
        return {};
    const Entry& e = m_entries[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: return cell(e, index.column());
    case PathRole: return e.path;
    case IsFolderRole: return e.folder;
    case MissingRole: return e.missing;
    case SortRole: return sortValue(e, index.column());
    case Qt::ForegroundRole:
        if (e.missing)
            return QColor(0xE0, 0x60, 0x60);
        return {};
    case Qt::DecorationRole:
        if (index.column() == colFilename) {
            // One icon per file kind is kept for the rest of the run and shared by all models, so
            // a theme lookup is not repeated for each row painted. Being unguarded, the cache
            // relies on calls from a single thread.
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

void TBrowserModel::SetEntries(const QStringList& paths)
{
    std::vector<TBrowserEntry> entries;
    entries.reserve(size_t(paths.size()));
    for (const QString& path : paths) {
        const TPathInfo fi = PathInfo(path);  // one stat per entry, by the name's exact bytes
        if (!fi.exists) {
            // Paths that do not exist become rows only when m_keepMissing is set; an empty path is
            // dropped in either case.
            if (!m_keepMissing || path.isEmpty())
                continue;
            TBrowserEntry e;
            e.path = path;
            e.name = QFileInfo(path).fileName();
            e.missing = true;
            entries.push_back(std::move(e));
            continue;
        }
        TBrowserEntry e;
        e.folder = fi.isDir;
        // Folder paths end in a separator here as they do in ReadBrowserEntries, because the path
        // is the key that RowOf looks up.
        e.path = e.folder ? AddTrailingBackslash(path) : path;
        e.name = QFileInfo(path).fileName();
        e.size = e.folder ? 0 : fi.size;
        e.modifiedMs = fi.modified.toMSecsSinceEpoch();
        e.createdMs = fi.created.toMSecsSinceEpoch();
        entries.push_back(std::move(e));
    }
    SetEntries(std::move(entries));
}

void TBrowserModel::SetEntries(std::vector<TBrowserEntry> entries)
{
    // Raised before the rows change: a row number from the old list may also exist in the new one,
    // and apply must not accept a result meant for the old.
    ++*m_generation;
    m_pool.clear();
    beginResetModel();
    m_entries.clear();
    m_paths.clear();
    m_rowOf.clear();
    m_rowOfLower.clear();
    m_entries.reserve(entries.size());
    m_paths.reserve(qsizetype(entries.size()));
    m_rowOf.reserve(qsizetype(entries.size()));
    m_rowOfLower.reserve(qsizetype(entries.size()));
    for (TBrowserEntry& e : entries)
        addEntry(std::move(e));
    endResetModel();
    // Counting restarts with the new rows. The outstanding count is cleared after the reset has
    // ended, so a listener to workingChanged already sees the new entries.
    m_done = 0;
    m_queuedTotal = 0;
    setOutstanding(0);
}

// Sends no row signals of its own, so it may be called only between beginResetModel and
// endResetModel.
void TBrowserModel::addEntry(TBrowserEntry&& in)
{
    Entry e;
    e.folder = in.folder;
    e.path = std::move(in.path);
    // Folders are captioned with their full path, files with the bare name unless
    // m_fullPathCaptions is set.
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
    // Taken before the entry is appended, so it equals the new entry's index. If a path occurs
    // twice, or two differ only by case in the lower-case index, the later row wins.
    const int row = int(m_entries.size());
    m_rowOf.insert(e.path, row);
    m_rowOfLower.insert(e.path.toLower(), row);
    m_paths << e.path;
    m_entries.push_back(std::move(e));
}

void TBrowserModel::RemoveEntries(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // Queued jobs carry row numbers that are about to shift, so all work is dropped first. Parts
    // not yet read have to be requested again afterwards.
    Stop();
    QList<int> rows;
    for (const QString& p : paths) {
        const int r = RowOf(p);
        if (r >= 0 && !rows.contains(r))
            rows << r;
    }
    std::sort(rows.begin(), rows.end());
    // From the last run of rows to the first, so earlier row numbers stay valid.
    for (int i = int(rows.size()) - 1; i >= 0;) {
        // Neighbouring rows go in one step: for rows 2, 3, 4 and 7 the first pass removes 7 and
        // the second removes 2 to 4.
        int first = i;
        while (first > 0 && rows[first - 1] == rows[first] - 1)
            --first;
        beginRemoveRows({}, rows[first], rows[i]);
        m_entries.erase(m_entries.begin() + rows[first], m_entries.begin() + rows[i] + 1);
        m_paths.remove(rows[first], rows[i] - rows[first] + 1);
        // Rebuilt before endRemoveRows, because listeners to that signal may call RowOf at once
        // and need the new numbers.
        rebuildIndex();
        endRemoveRows();
        i = first - 1;
    }
}

void TBrowserModel::rebuildIndex()
{
    m_rowOf.clear();
    m_rowOfLower.clear();
    for (int r = 0; r < int(m_entries.size()); ++r) {
        m_rowOf.insert(m_entries[size_t(r)].path, r);
        m_rowOfLower.insert(m_entries[size_t(r)].path.toLower(), r);
    }
}

QString TBrowserModel::PathAt(int row) const
{
    return row >= 0 && row < int(m_entries.size()) ? m_entries[size_t(row)].path : QString();
}

bool TBrowserModel::IsMissingRow(int row) const
{
    return row >= 0 && row < int(m_entries.size()) && m_entries[size_t(row)].missing;
}

// Returns numbers where the cell shows formatted text, so 9 sorts before 10. A value that is
// absent or not read yet counts as -1 and sorts below zero; the remaining columns sort by their
// shown text.
QVariant TBrowserModel::sortValue(const Entry& e, int column) const
{
    const bool dims = e.have & PropDimensions;
    switch (column) {
    case colSize: return e.missing || e.folder ? qint64(-1) : e.size;
    case colWidth: return dims ? qint64(e.prop.Width) : qint64(-1);
    case colHeight: return dims ? qint64(e.prop.Height) : qint64(-1);
    case colMegaPixels: return dims ? double(e.prop.Width) * double(e.prop.Height) : -1.0;
    case colCreated: return e.missing ? qint64(-1) : e.createdMs;
    case colModified: return e.missing ? qint64(-1) : e.modifiedMs;
    default: return cell(e, column);
    }
}

bool TBrowserModel::IsFolderRow(int row) const
{
    return row >= 0 && row < int(m_entries.size()) && m_entries[size_t(row)].folder;
}

int TBrowserModel::RowOf(const QString& path) const { return m_rowOf.value(path, -1); }

int TBrowserModel::RowOfCaseless(const QString& path) const { return m_rowOfLower.value(path.toLower(), -1); }

// The pointer leads into the entry vector, so it must not be kept across SetEntries or
// RemoveEntries. Parts that have not been read yet still hold their initial values.
const FImageProperty* TBrowserModel::Properties(int row) const
{
    return row >= 0 && row < int(m_entries.size()) ? &m_entries[size_t(row)].prop : nullptr;
}

// Columns beyond the end of the list count as hidden. Nothing is queued here; the new set takes
// effect with the next RequestRows or FillAll.
void TBrowserModel::SetShownColumns(const QList<bool>& shown)
{
    unsigned parts = 0;
    for (int c = 0; c < ColumnCount && c < shown.size(); ++c)
        if (shown[c])
            parts |= PartsOfColumn(c);
    m_needed = parts;
}

void TBrowserModel::queue(int row, int priority)
{
    Entry& e = m_entries[size_t(row)];
    if (e.folder || e.missing)
        return;
    // Other files show only their MD5 among the costly columns.
    const unsigned wanted = (e.image ? m_needed : (m_needed & PropMD5)) & ~(e.have | e.pending);
    if (!wanted)
        return;
    // Marked before the job starts, so asking for the same row again while it runs does not queue
    // the same read twice.
    e.pending |= wanted;
    ++m_queuedTotal;
    setOutstanding(m_outstanding + 1);
    // The job gets copies of all it needs, since the entries may be moved or replaced while it
    // runs and must not be read from a worker thread.
    const auto gen = m_generation;
    const int myGen = gen->load();
    const QString path = e.path;
    const bool image = e.image;
    m_pool.start(
        [this, gen, myGen, row, path, wanted, image] {
            FImageProperty prop;
            // A job whose generation has passed skips the slow reading but still posts its empty
            // result, which apply then refuses.
            if (gen->load() == myGen) {
                if (image)
                    GetImageProperties(path, prop, (wanted & ~PropHashes) | PropType);
                // Digests in one pass over the file.
                if (wanted & PropHashes) {
                    if (const auto d = ComputeFileDigests(path, wanted & PropMD5, wanted & PropSHA1, wanted & PropCRC32)) {
                        prop.MD5 = d->md5;
                        prop.SHA1 = d->sha1;
                        prop.CRC32 = d->crc32;
                    }
                }
            }
            // The queued call carries the result to the model's thread, so apply needs no lock.
            QMetaObject::invokeMethod(
                this, [this, myGen, row, path, wanted, prop] { apply(myGen, row, path, wanted, prop); },
                Qt::QueuedConnection);
        },
        priority);
}

void TBrowserModel::apply(int generation, int row, const QString& path, unsigned parts, const FImageProperty& prop)
{
    if (generation != m_generation->load())
        return;  // the job was counted off when its generation was dropped
    // Progress first: the end of the work then leaves the progress bar back at rest.
    ++m_done;
    emit progress(m_done, m_queuedTotal);
    setOutstanding(m_outstanding - 1);
    // The row must still hold the file the job was started for; the path settles that even if the
    // number is in range.
    if (row >= int(m_entries.size()) || m_entries[size_t(row)].path != path)
        return;
    Entry& e = m_entries[size_t(row)];
    e.pending &= ~parts;
    // Set whatever the read produced, so a file that yields nothing is not queued again each time
    // its row is requested.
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
        // The whole record is replaced here, but this job may have read only the EXIF part. MD5
        // and dimensions are therefore carried over, whether they came from an earlier job or from
        // the steps above.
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
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1), {Qt::DisplayRole});
}

// The range is clipped to the rows that exist: -5 to 200 in a list of 50 becomes 0 to 49, and an
// empty list queues nothing. Priority 10 puts these rows ahead of FillAll's 0, but parts already
// pending keep the priority they were queued with.
void TBrowserModel::RequestRows(int first, int last)
{
    first = qMax(0, first);
    last = qMin(last, int(m_entries.size()) - 1);
    for (int r = first; r <= last; ++r)
        queue(r, 10);
}

void TBrowserModel::FillAll()
{
    for (int r = 0; r < int(m_entries.size()); ++r)
        queue(r, 0);
}

// Jobs already running are not interrupted; their results are refused when they arrive. Parts
// already read are kept, and clearing the pending marks allows the others to be requested again.
void TBrowserModel::Stop()
{
    ++*m_generation;
    m_pool.clear();
    for (Entry& e : m_entries)
        e.pending = 0;
    setOutstanding(0);
}

void TBrowserModel::WaitForIdle()
{
    // Both tests are needed: after Stop the outstanding count is zero at once while a worker may
    // still be reading, and a finished worker's result may still be waiting for apply.
    WaitUntil([this] { return m_outstanding == 0 && m_pool.activeThreadCount() == 0; }, -1);
}

// Signals only the change between idle and busy: going from 2 to 1 is silent, going from 1 to 0
// reports false.
void TBrowserModel::setOutstanding(int n)
{
    const bool was = m_outstanding > 0;
    m_outstanding = qMax(0, n);
    if (was != (m_outstanding > 0))
        emit workingChanged(m_outstanding > 0);
}
