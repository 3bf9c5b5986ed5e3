/*
 * Shows a model's files as pages of thumbnail tiles, decoding the pictures in background jobs. The
 * page arithmetic at the top fixes which rows a page holds; the grid turns those rows into keyed
 * jobs and hands them to one loader shared by the grids. Workers decode under a memory budget and
 * post each result back to the loader's thread, where it is cached and announced by key. The grid
 * then repaints that tile, and the delegate draws picture and caption from the cache. When a page
 * is complete, the next one is requested behind it.
 */
#include "uFrameThumbNail.h"

#include <QKeyEvent>

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QMutex>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <cmath>

#include "foundation/uFileKinds.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uListFiles.h"
#include "foundation/uNativePath.h"
#include "foundation/uTextUtils.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"
#include "shell/uOptions.h"
#include "foundation/uWaitUntil.h"

using ColorText::ToQColor;

// Names of up to 19 code points pass unchanged. Longer ones become the first 8, three dots and the
// last 8, so a 20-letter name shrinks to 19 characters and the extension normally stays visible.
QString ShortenThumbCaption(const QString& name)
{
    // Count user-visible characters (code points), so a multi-byte letter is never split.
    const QList<uint> cps = name.toUcs4();
    if (cps.size() < 20)
        return name;
    const QList<uint> head = cps.mid(0, 8), tail = cps.mid(cps.size() - 8);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(head.constData()), head.size()) + QStringLiteral("...")
           + QString::fromUcs4(reinterpret_cast<const char32_t*>(tail.constData()), tail.size());
}

TThumbOptions ThumbOptionsFrom(const recOptions& o)
{
    TThumbOptions t;
    t.Width = o.IB_ThumbWidth;
    t.Height = o.IB_ThumbHeight;
    t.InfoShow = o.IB_InfoShow;
    t.InfoType = o.IB_InfoType;
    t.FontColor = o.IB_ThumbFontColor;
    t.BackColor = o.IB_ThumbBackColor;
    return t;
}

// Each tile is counted with its 5-pixel gap, the last one in a row too. A box of 800 x 600 with
// 150 x 150 tiles gives 800 / 155 = 5 columns and 600 / 155 = 3 rows, so 15 tiles a page. The same
// gap of 5 is built into ThumbTilePosition and indexAt, and the three must change together.
TThumbPage ComputeThumbPage(QSize box, QSize tile)
{
    TThumbPage p;
    // A tile without area yields the default page before anything is divided.
    if (tile.width() <= 0 || tile.height() <= 0)
        return p;
    p.Columns = qMax(0, box.width()) / (tile.width() + 5);
    p.Rows = qMax(0, box.height()) / (tile.height() + 5);
    p.PageSize = p.Columns * p.Rows;
    return p;
}

// Here i counts from the start of the page, not of the model. With 5 columns and 150 x 150 tiles,
// tile 7 is in column 2 of row 1, at (310, 155).
QPoint ThumbTilePosition(int i, const TThumbPage& page, QSize tile)
{
    if (page.Columns <= 0)
        return {};
    return {(tile.width() + 5) * (i % page.Columns), (tile.height() + 5) * (i / page.Columns)};
}

// With pageStart 30, pageSize 15 and 40 files, the number is 30 / 15 + 1 = 3 and the total 39 / 15
// + 1 = 3. An empty list reads page 1 of 0; a box too small for one tile reads 1 of 1 as long as
// there are files.
QString ThumbPageLabel(int pageStart, int pageSize, int count)
{
    const int number = (pageStart > 0 && pageSize > 0) ? pageStart / pageSize + 1 : 1;
    const int pages = count <= 0 ? 0 : pageSize > 0 ? (count - 1) / pageSize + 1 : 1;
    return QStringLiteral("Page ") + IntToStrThousands(number) + QStringLiteral(" / ") + IntToStrThousands(pages);
}

// Wraps to the first page after the last: with 40 files and 15 a page the starts run 0, 15, 30 and
// then 0, because 45 is past row 39. An empty list gives 0 too.
int NextPageStart(int pageStart, int pageSize, int count)
{
    const int next = pageStart + pageSize;
    return next > count - 1 ? 0 : next;
}

// A start below pageSize wraps to the last page, which begins at the highest multiple of pageSize
// that still has a row: for 40 files and 15 a page, (39 / 15) * 15 = 30.
int BackPageStart(int pageStart, int pageSize, int count)
{
    if (pageSize <= 0 || count <= 0)
        return 0;
    if (pageStart >= pageSize)
        return pageStart - pageSize;
    return ((count - 1) / pageSize) * pageSize;
}

// Pairs each menu text with the row its page starts at, ready for SetPageStart. For 40 files and
// 15 a page the third item covers files 31 to 40 and carries 30; qMin keeps a short last page from
// promising more files than there are.
QList<QPair<QString, int>> PageSkipItems(int pageSize, int count)
{
    QList<QPair<QString, int>> items;
    if (pageSize <= 0 || count <= 0)
        return items;
    for (int i = 0; i <= (count - 1) / pageSize; ++i)
        items.append({QStringLiteral("Page %1 - (%2/%3)").arg(i + 1).arg(i * pageSize + 1).arg(qMin((i + 1) * pageSize, count)),
                      i * pageSize});
    return items;
}

// ---- Loader ---------------------------------------------------------------------------

struct TThumbnailLoader::WantedSet {
    // Guards the counts, which the loader changes while workers read them. A key's number is how
    // many owners want it, so one grid turning its page does not cancel a picture that another
    // grid still shows.
    QMutex mutex;
    QHash<QString, int> wanted;
    bool isWanted(const QString& key)
    {
        QMutexLocker l(&mutex);
        // value() reads without inserting, so asking about an unwanted key leaves no zero entry
        // behind.
        return wanted.value(key) > 0;
    }
};

// Blocks the calling worker until its claim fits. Each Acquire needs a Release of the same amount,
// or the budget shrinks for good.
void TMemoryBudget::Acquire(qint64 bytes)
{
    QMutexLocker l(&m_mutex);
    // The test for m_used > 0 lets a claim larger than the whole budget through once nothing else
    // is held. A 2 GiB picture under a 1 GiB budget thus decodes alone instead of waiting forever.
    while (m_used > 0 && m_used + bytes > m_capacity)
        m_freed.wait(&m_mutex);
    m_used += bytes;
    m_peak = std::max(m_peak, m_used);
}

void TMemoryBudget::Release(qint64 bytes)
{
    QMutexLocker l(&m_mutex);
    m_used -= bytes;
    // Waiters hold claims of different sizes, so all are woken and each tests again whether it now
    // fits.
    m_freed.wakeAll();
}

void TMemoryBudget::SetCapacity(qint64 bytes)
{
    QMutexLocker l(&m_mutex);
    m_capacity = bytes;
    // A larger capacity may admit workers that are already waiting, and no Release need come to
    // wake them.
    m_freed.wakeAll();
}

qint64 TMemoryBudget::Peak() const
{
    QMutexLocker l(&m_mutex);
    return m_peak;
}

void TMemoryBudget::ResetPeak()
{
    QMutexLocker l(&m_mutex);
    // Measuring restarts from what is held now, not from zero, since running decodes still count.
    m_peak = m_used;
}

namespace {
// Decoded pictures held at once by the thumbnail workers.
constexpr qint64 kThumbDecodeBudget = qint64(1) << 30;
// Claimed for a file whose header gives no size.
constexpr qint64 kUnknownDecodeBytes = qint64(16) << 20;
}

// Created at the first call and parented to the application object, which must therefore exist by
// then and which deletes the loader at its end.
TThumbnailLoader& TThumbnailLoader::Shared()
{
    static TThumbnailLoader* loader = new TThumbnailLoader(qApp);
    return *loader;
}

TThumbnailLoader::TThumbnailLoader(QObject* parent)
    : QObject(parent), m_shared(std::make_shared<WantedSet>()),
      m_budget(std::make_shared<TMemoryBudget>(kThumbDecodeBudget))
{
    // Costs are bytes, so this keeps up to 192 MiB of finished thumbnails; beyond that the cache
    // drops those used least recently.
    m_cache.setMaxCost(192ll << 20);
}

TThumbnailLoader::~TThumbnailLoader()
{
    {
        // The lock must be released before the wait below, because a queued job takes the same
        // mutex to find out whether it is wanted.
        QMutexLocker l(&m_shared->mutex);
        m_shared->wanted.clear();
    }
    // Queued jobs skip what nobody wants; the running ones finish before the loader goes.
    m_jobs.Wait();
}

// Builds the cache key from everything that shapes the result. Size and modification time are part
// of it, so an edited file gets a new key and is decoded afresh. A path that is not a file gives
// an empty key, which Request and the grid skip.
QString TThumbnailLoader::KeyFor(const QString& path, QSize box, int infoType)
{
    const TPathInfo fi = PathInfo(path);
    if (!fi.isFile)
        return {};
    // Caption types without a digest all count as 0, so switching between them reuses the cached
    // thumbnail.
    const int digest = (infoType >= 1 && infoType <= 3) ? infoType : 0;
    return path + QChar(0x1f) + QString::number(fi.size) + QChar(0x1f)
           + QString::number(fi.modified.toMSecsSinceEpoch()) + QChar(0x1f) + QString::number(box.width())
           + QLatin1Char('x') + QString::number(box.height()) + QChar(0x1f) + QString::number(digest);
}

// Runs on a worker thread and touches no member of the loader. Type 1 asks for MD5, 2 for CRC-32
// and 3 for SHA-1; the same choice picks the argument that is set and the field that is read back.
TThumb TThumbnailLoader::Decode(const QString& path, QSize box, int infoType)
{
    TThumb t;
    if (!IsImageFile(path)) {
        // A document shows its icon; only its digest is read, for captions that show one.
        if (infoType >= 1 && infoType <= 3) {
            if (const auto d = ComputeFileDigests(path, infoType == 1, infoType == 3, infoType == 2))
                t.Digest = infoType == 1 ? d->md5 : infoType == 2 ? d->crc32 : d->sha1;
        }
        return t;
    }
    // The caption shows the full picture size, which the decoded image no longer has once it is
    // fitted to the box. The decoded size serves only when the header gave none.
    if (const auto dims = GetImageDimensions(path))
        t.Original = *dims;
    ImageLoadOptions o;
    o.fitBox = box;
    o.quality = ImageScaleQuality::Good;
    ImageResult r = LoadImageFile(path, o);
    // A picture box without area counts as a failure too, since there is nothing to draw into.
    if (!r.ok() || box.isEmpty()) {
        t.Failed = true;
    } else {
        if (!t.Original.isValid())
            t.Original = r.image.size();
        // Transparent parts show over a checkerboard, as the tile has always shown them.
        QImage out(r.image.size(), QImage::Format_RGB32);
        QPainter p(&out);
        const int cell = 8;
        // Cells are white where the column and row numbers add up to an even number: the cell at
        // (0, 0) is white, the one at (8, 0) grey. Drawing the picture on top leaves an opaque
        // image that can be painted directly.
        for (int y = 0; y < out.height(); y += cell)
            for (int x = 0; x < out.width(); x += cell)
                p.fillRect(x, y, cell, cell, ((x / cell + y / cell) % 2) ? QColor(0xc0, 0xc0, 0xc0) : Qt::white);
        p.drawImage(0, 0, r.image);
        p.end();
        t.Image = std::move(out);
    }
    if (infoType >= 1 && infoType <= 3) {
        if (const auto d = ComputeFileDigests(path, infoType == 1, infoType == 3, infoType == 2))
            t.Digest = infoType == 1 ? d->md5 : infoType == 2 ? d->crc32 : d->sha1;
    }
    return t;
}

bool TThumbnailLoader::IsWanted(const QString& key) const { return m_shared->isWanted(key); }

// Replaces whatever this owner wanted before, so each call must name everything the owner still
// needs. Keys found in the cache raise no signal; the caller has to look for them itself.
void TThumbnailLoader::Request(const void* owner, const QList<Job>& jobs, QSize box, int infoType)
{
    QSet<QString> now;
    for (const Job& j : jobs)
        if (!j.Key.isEmpty())
            now.insert(j.Key);
    {
        // Dropping the old keys and adding the new ones happens under one lock. Otherwise a worker
        // could look in between and skip a key that is in both sets.
        QMutexLocker l(&m_shared->mutex);
        for (const QString& k : m_wantedBy.value(owner))
            if (--m_shared->wanted[k] <= 0)
                m_shared->wanted.remove(k);
        for (const QString& k : now)
            ++m_shared->wanted[k];
    }
    if (now.isEmpty())
        m_wantedBy.remove(owner);
    else
        m_wantedBy.insert(owner, now);
    // A key that is already in flight is not queued twice, which also covers two jobs with the
    // same key in one call.
    for (const Job& j : jobs)
        if (!j.Key.isEmpty() && !m_cache.contains(j.Key) && !m_inFlight.contains(j.Key))
            submit(j.Path, j.Key, box, infoType);
}

void TThumbnailLoader::submit(const QString& path, const QString& key, QSize box, int infoType)
{
    // m_inFlight and m_cache have no lock: workers never touch them, and results come back through
    // a queued call on the loader's thread.
    m_inFlight.insert(key);
    auto shared = m_shared;
    auto budget = m_budget;
    const bool queued = DecodePool().Start([this, shared, budget, path, key, box, infoType, token = m_jobs.Enter()] {
        // Asked when the job starts, not when it is queued, so jobs for pages that were quickly
        // turned past end here without reading the file.
        const bool run = shared->isWanted(key);
        TThumb t;
        if (run) {
            // Documents claim nothing, as they are only hashed. A negative estimate means the size
            // is unknown and is replaced by a fixed claim.
            qint64 cost = IsImageFile(path) ? EstimateDecodeBytes(path, box) : 0;
            if (cost < 0)
                cost = kUnknownDecodeBytes;
            budget->Acquire(cost);
            t = Decode(path, box, infoType);
            budget->Release(cost);
        }
        // Posted even when the job was skipped, because finished() has to take the key out of
        // m_inFlight before it can be requested again.
        QMetaObject::invokeMethod(
            this, [this, key, path, box, infoType, run, t] { finished(key, path, box, infoType, run, t); },
            Qt::QueuedConnection);
    });
    if (!queued)  // the program is ending
        m_inFlight.remove(key);
}

void TThumbnailLoader::finished(const QString& key, const QString& path, QSize box, int infoType, bool ran,
                                const TThumb& t)
{
    // Must come first: submit() below enters the key again, and removing it afterwards would lose
    // track of the new job.
    m_inFlight.remove(key);
    if (ran) {
        // The cache owns the new TThumb. The extra 256 bytes give failed pictures and digest-only
        // entries, which have no image, a cost of their own. Failures are cached as well, so a
        // broken file is not decoded again at each repaint.
        m_cache.insert(key, new TThumb(t), qMax<qint64>(1, t.Image.sizeInBytes() + 256));
        emit ready(key);
    } else if (IsWanted(key) && !m_cache.contains(key)) {
        // Skipped while nobody wanted it, wanted again since.
        submit(path, key, box, infoType);
    }
}

void TThumbnailLoader::WaitForIdle()
{
    // Both conditions count: a job may be done while its queued finished() call, which clears
    // m_inFlight, has yet to be delivered.
    WaitUntil([this] { return m_inFlight.isEmpty() && m_jobs.Count() == 0; }, -1);
}

// ---- Grid -----------------------------------------------------------------------------

namespace {
bool isFolderPath(const QString& p) { return p.endsWith(QLatin1Char('/')); }

// True when the visible pixels of an icon are dark on average.
bool isDarkIcon(const QImage& icon)
{
    const QImage img = icon.convertToFormat(QImage::Format_ARGB32);
    qint64 luma = 0, weight = 0;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int a = qAlpha(line[x]);
            // Weighting by alpha keeps transparent pixels, which are stored as black in many
            // icons, from making a light icon look dark. An icon with no visible pixel has weight
            // 0 and is not called dark.
            luma += qint64(qGray(line[x])) * a;
            weight += a;
        }
    }
    return weight > 0 && luma / weight < 96;
}

QPixmap iconPixmap(const QString& path, QSize box)
{
    // Icons depend only on the file kind and the box, so one scaled pixmap serves all files of a
    // kind. Kind 3 in a 145 x 115 box has the key "3/145x115".
    static QHash<QString, QPixmap> cache;
    const int kind = isFolderPath(path) ? int(FileKind::Folder) : FileKindOf(path);
    const QString key = QString::number(kind) + QLatin1Char('/') + QString::number(box.width()) + QLatin1Char('x')
                        + QString::number(box.height());
    auto it = cache.find(key);
    if (it == cache.end()) {
        QIcon icon = FileKindIcon(kind);
        if (icon.isNull())
            icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
        const QPixmap base = icon.pixmap(150, 150);
        const QSize fit = ProportionalSize(QSize(150, 150), box);
        QPixmap pm = base.isNull() ? QPixmap() : base.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (!pm.isNull() && isDarkIcon(pm.toImage())) {
            // Dark line icons vanish on the dark tile: they are drawn on a light plate.
            QPixmap plate(pm.size());
            plate.fill(Qt::transparent);
            QPainter p(&plate);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xd8, 0xd8, 0xd8));
            p.drawRoundedRect(QRectF(plate.rect()), 10, 10);
            // The icon takes 80 percent of the plate and is centred: on a 100 x 100 plate it is 80
            // x 80 with a margin of 10 on each side.
            const QSize inner = pm.size() * 0.8;
            p.drawPixmap(QRect(QPoint((pm.width() - inner.width()) / 2, (pm.height() - inner.height()) / 2), inner), pm);
            p.end();
            pm = plate;
        }
        it = cache.insert(key, pm);
    }
    return *it;
}
}

ThumbnailGrid::ThumbnailGrid(QWidget* parent) : QAbstractItemView(parent)
{
    setItemDelegate(new TThumbnailDelegate(this));
    setSelectionMode(QAbstractItemView::MultiSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // The view pages instead of scrolling, so tile positions are plain viewport coordinates and
    // need no scroll offset.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(NoEditTriggers);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    m_resizeTimer = new QTimer(this);
    m_resizeTimer->setSingleShot(true);
    // A resize restarts the timer, so the layout follows 150 ms after the last step of a drag and
    // not at each one.
    m_resizeTimer->setInterval(150);
    connect(m_resizeTimer, &QTimer::timeout, this, &ThumbnailGrid::relayout);
    connect(&TThumbnailLoader::Shared(), &TThumbnailLoader::ready, this, &ThumbnailGrid::onReady);
    SetOptions(m_options);
}

ThumbnailGrid::~ThumbnailGrid() { TThumbnailLoader::Shared().Cancel(this); }

void ThumbnailGrid::SetOptions(const TThumbOptions& options)
{
    m_options = options;
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, ToQColor(options.BackColor));
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(true);
    relayout();
}

void ThumbnailGrid::setModel(QAbstractItemModel* model)
{
    // Cuts the old model off first, so its later resets and row changes no longer reload a page
    // that shows another model.
    if (this->model())
        disconnect(this->model(), nullptr, this, nullptr);
    QAbstractItemView::setModel(model);
    if (model) {
        // After a reset the old page start means nothing, so paging begins again at row 0.
        // Inserted or removed rows keep the start and only reload the page.
        connect(model, &QAbstractItemModel::modelReset, this, [this] { SetPageStart(0); });
        connect(model, &QAbstractItemModel::rowsInserted, this, &ThumbnailGrid::requestPage);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ThumbnailGrid::requestPage);
    }
    requestPage();
}

// Two lines hold the name and the picture size, a third the digest. PictureBox and the delegate
// both reserve their space from this number, so it must match the most lines CaptionOf builds.
int ThumbnailGrid::captionLines() const
{
    if (!m_options.InfoShow)
        return 0;
    return (m_options.InfoType >= 1 && m_options.InfoType <= 3) ? 3 : 2;
}

// With 150 x 150 tiles, two caption lines and a font height of 15, the picture gets 145 x 115; a
// digest line cuts that to 145 x 100. The box is part of the cache key, so another font height or
// caption setting means new thumbnails.
QSize ThumbnailGrid::PictureBox() const
{
    const int capH = captionLines() * fontMetrics().height();
    return {qMax(0, m_options.Width - 5), qMax(0, m_options.Height - capH - 5)};
}

void ThumbnailGrid::relayout()
{
    const TThumbPage before = m_page;
    m_page = ComputeThumbPage(viewport()->size(), QSize(m_options.Width, m_options.Height));
    // A resize leaves the tile size alone, so when columns and rows stay the same the page holds
    // the same rows and its keys remain valid; a repaint is enough.
    if (before.Columns != m_page.Columns || before.Rows != m_page.Rows || m_keys.isEmpty())
        requestPage();
    viewport()->update();
}

void ThumbnailGrid::SetPageStart(int start)
{
    m_pageStart = qMax(0, start);
    m_page = ComputeThumbPage(viewport()->size(), QSize(m_options.Width, m_options.Height));
    requestPage();
}

QString ThumbnailGrid::PageLabel() const
{
    return ThumbPageLabel(m_pageStart, m_page.PageSize, model() ? model()->rowCount() : 0);
}

void ThumbnailGrid::NextPage()
{
    if (m_page.PageSize <= 0 || !model())
        return;
    SetPageStart(NextPageStart(m_pageStart, m_page.PageSize, model()->rowCount()));
}

void ThumbnailGrid::BackPage()
{
    if (m_page.PageSize <= 0 || !model())
        return;
    SetPageStart(BackPageStart(m_pageStart, m_page.PageSize, model()->rowCount()));
}

QList<int> ThumbnailGrid::PageRows() const
{
    QList<int> rows;
    const int count = model() ? model()->rowCount() : 0;
    for (int r = m_pageStart; r < count && r < m_pageStart + m_page.PageSize; ++r)
        rows << r;
    return rows;
}

QString ThumbnailGrid::PathAt(int row) const
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return {};
    return model()->index(row, 0).data(PathRole).toString();
}

// Rebuilds the row and key tables for the current page and counts the tiles still to come. It runs
// after page turns, model changes and layout changes, so it has to be cheap when everything is
// cached.
void ThumbnailGrid::requestPage()
{
    // Taken before the count is reset, so that buildingChanged goes out only when the state really
    // changes.
    const bool wasBuilding = IsBuilding();
    m_keys.clear();
    m_rowOfKey.clear();
    m_waiting = 0;
    if (!isVisible()) {
        // A hidden grid decodes nothing; it asks for its page when it is shown.
        m_requestWhenShown = true;
        TThumbnailLoader::Shared().Cancel(this);
        emit pageChanged();
        if (wasBuilding)
            emit buildingChanged(false);
        return;
    }
    m_requestWhenShown = false;
    const QSize box = PictureBox();
    TThumbnailLoader& loader = TThumbnailLoader::Shared();
    m_pageJobs = jobsFor(PageRows(), box);
    for (const TThumbnailLoader::Job& j : std::as_const(m_pageJobs)) {
        const int row = rowOfPath(j.Path);
        m_keys.insert(row, j.Key);
        m_rowOfKey.insert(j.Key, row);
        // Only tiles with a job that is not in the cache are waited for; folders and documents
        // without a digest never hold up the page.
        if (!loader.Find(j.Key))
            ++m_waiting;
    }
    loader.Request(this, m_pageJobs, box, m_options.InfoType);
    viewport()->update();
    emit pageChanged();
    if (wasBuilding != IsBuilding())
        emit buildingChanged(IsBuilding());
    // With the whole page cached no ready signal will come, so prefetching has to start from here.
    if (!IsBuilding())
        prefetchNext();
}

int ThumbnailGrid::rowOfPath(const QString& path) const
{
    for (int row : PageRows())
        if (PathAt(row) == path)
            return row;
    return -1;
}

void ThumbnailGrid::onReady(const QString& key)
{
    // The loader announces each key to all grids, and prefetched keys are not in this table
    // either, so most strangers end here without a repaint.
    const auto it = m_rowOfKey.constFind(key);
    if (it == m_rowOfKey.constEnd())
        return;  // not a tile of this page (any more)
    viewport()->update(visualRect(model()->index(*it, 0)));
    if (m_waiting > 0 && --m_waiting == 0) {
        emit buildingChanged(false);
        prefetchNext();
    }
}

QList<TThumbnailLoader::Job> ThumbnailGrid::jobsFor(const QList<int>& rows, QSize box)
{
    QList<TThumbnailLoader::Job> jobs;
    for (int row : rows) {
        const QString path = PathAt(row);
        if (isFolderPath(path))
            continue;
        // Documents are read only for the digest of their caption.
        if (!IsImageFile(path) && !(m_options.InfoType >= 1 && m_options.InfoType <= 3))
            continue;
        const QString key = TThumbnailLoader::KeyFor(path, box, m_options.InfoType);
        // A missing file has no key and gets no job. Its tile shows just the name and the page
        // does not wait for it.
        if (!key.isEmpty())
            jobs.append({path, key});
    }
    return jobs;
}

void ThumbnailGrid::prefetchNext()
{
    // Once the page is complete, the following page decodes behind it, so paging on is quick.
    const int count = model() ? model()->rowCount() : 0;
    QList<int> next;
    // With start 15, page size 15 and 40 files this takes rows 30 to 39. On the last page there is
    // nothing to fetch; the wrap to the first page is not followed.
    for (int r = m_pageStart + m_page.PageSize; r < count && r < m_pageStart + 2 * m_page.PageSize; ++r)
        next << r;
    if (next.isEmpty())
        return;
    const QSize box = PictureBox();
    // The visible page's jobs are passed again because Request replaces the wanted set; the next
    // page alone would withdraw them.
    TThumbnailLoader::Shared().Request(this, m_pageJobs + jobsFor(next, box), box, m_options.InfoType);
}

void ThumbnailGrid::Stop()
{
    TThumbnailLoader::Shared().Cancel(this);
    // Results that still arrive find no row and are ignored. m_keys stays, so thumbnails already
    // in the cache go on being drawn.
    m_rowOfKey.clear();
    const bool was = IsBuilding();
    m_waiting = 0;
    if (was)
        emit buildingChanged(false);
}

// Null means no job or no result yet. The thumbnail belongs to the loader's cache, which may drop
// it when another is added, so use the pointer at once and do not store it.
const TThumb* ThumbnailGrid::ThumbOf(int row) const
{
    const auto it = m_keys.constFind(row);
    return it == m_keys.constEnd() ? nullptr : TThumbnailLoader::Shared().Find(*it);
}

QString ThumbnailGrid::CaptionOf(int row) const
{
    const QString path = PathAt(row);
    if (path.isEmpty())
        return {};
    const QString name = DisplayFileName(isFolderPath(path) ? LastFolderName(path) : QFileInfo(path).fileName());
    QString text = ShortenThumbCaption(name);
    const bool digest = m_options.InfoType >= 1 && m_options.InfoType <= 3;
    if (isFolderPath(path) || !IsImageFile(path)) {
        // Folders and documents have no picture size; they give the nominal 150 x 150 at which
        // their icon is fetched.
        text += QStringLiteral("\n(150/150)");
        if (digest && isFolderPath(path) && m_options.InfoType == 1)
            text += QStringLiteral("\nDirectory");
        else if (const TThumb* t = digest && !isFolderPath(path) ? ThumbOf(row) : nullptr)
            text += QLatin1Char('\n') + t->Digest;
        return text;
    }
    const TThumb* t = ThumbOf(row);
    // Until the decode is done only the name is shown. The size line appears with the repaint that
    // onReady triggers.
    if (!t)
        return text;
    if (t->Failed || t->Image.isNull())
        return DisplayFileName(QFileInfo(path).fileName()) + QStringLiteral("\nError Loading!");
    text += QStringLiteral("\n(") + IntToStrThousands(t->Original.width()) + QLatin1Char('/')
            + IntToStrThousands(t->Original.height()) + QLatin1Char(')');
    if (digest)
        text += QLatin1Char('\n') + t->Digest;
    return text;
}

QString ThumbnailGrid::HintOf(int row) const
{
    const QString path = PathAt(row);
    if (path.isEmpty())
        return {};
    const bool folder = isFolderPath(path);
    const QString name = DisplayFileName(folder ? path : QFileInfo(path).fileName());
    const qint64 size = folder ? 0 : qMax<qint64>(0, FileSizeOf(path));
    // Asked for when the hint opens, whatever digest the caption is set to show, so it does not
    // depend on the thumbnail being ready.
    const QString md5 = folder ? QStringLiteral("Directory") : FileMD5(path);
    QSize dims;
    if (folder || !IsImageFile(path))
        dims = QSize(150, 150);
    else if (const TThumb* t = ThumbOf(row); t && !t->Failed)
        dims = t->Original;
    QStringList lines{name, QStringLiteral("File Size: ") + FormatByteSize(quint64(size)), QStringLiteral("MD5: ") + md5};
    if (dims.isValid())
        lines << QStringLiteral("(") + IntToStrThousands(dims.width()) + QStringLiteral(" x ")
                     + IntToStrThousands(dims.height()) + QStringLiteral(" px) - CTRL.Cl to Select");
    else
        lines << QStringLiteral("CTRL.Cl to Select");
    lines << QStringLiteral("DBL.Cl to Open");
    return lines.join(QLatin1Char('\n'));
}

// Looks only at the rows of the current page; rows selected on other pages stay selected in the
// model but are not returned.
QStringList ThumbnailGrid::SelectedTilePaths() const
{
    QStringList out;
    if (!selectionModel())
        return out;
    for (int row : PageRows())
        if (selectionModel()->isRowSelected(row, QModelIndex()))
            out << PathAt(row);
    return out;
}

QRect ThumbnailGrid::visualRect(const QModelIndex& index) const
{
    // A row outside the current page has an empty rectangle, which is also how isIndexHidden
    // recognises it.
    if (!index.isValid() || index.row() < m_pageStart || index.row() >= m_pageStart + m_page.PageSize)
        return {};
    const QSize tile(m_options.Width, m_options.Height);
    return QRect(ThumbTilePosition(index.row() - m_pageStart, m_page, tile), tile);
}

QModelIndex ThumbnailGrid::indexAt(const QPoint& point) const
{
    if (!model() || m_page.Columns <= 0)
        return {};
    const int col = point.x() / (m_options.Width + 5), row = point.y() / (m_options.Height + 5);
    if (col >= m_page.Columns || row >= m_page.Rows || point.x() < 0 || point.y() < 0)
        return {};
    // The gap belongs to no tile: with 150-pixel tiles x = 152 falls in column 0 but past its edge
    // and hits nothing, while x = 155 is the first pixel of column 1.
    if (point.x() - col * (m_options.Width + 5) >= m_options.Width
        || point.y() - row * (m_options.Height + 5) >= m_options.Height)
        return {};
    const int r = m_pageStart + row * m_page.Columns + col;
    return r < model()->rowCount() ? model()->index(r, 0) : QModelIndex();
}

QModelIndex ThumbnailGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int count = model() ? model()->rowCount() : 0;
    const int size = m_page.PageSize;
    if (count <= 0 || size <= 0)
        return currentIndex();
    const int current = currentIndex().isValid() ? currentIndex().row() : m_pageStart;
    int row;
    switch (action) {
    case MovePageDown: row = qMin(count - 1, current + size); break;
    case MovePageUp: row = qMax(0, current - size); break;
    case MoveHome: row = 0; break;
    case MoveEnd: row = count - 1; break;
    // Arrow keys leave the current tile where it is; only the page keys, Home and End move it.
    default: return currentIndex();
    }
    // Turns to the page that holds the target row, aligned to whole pages: row 37 with 15 a page
    // gives start 30.
    if (row < m_pageStart || row >= m_pageStart + size)
        SetPageStart((row / size) * size);
    return model()->index(row, 0);
}

QItemSelectionModel::SelectionFlags ThumbnailGrid::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    // The keys that moveCursor handles select just the tile they land on, instead of adding to the
    // multiple selection.
    if (event && event->type() == QEvent::KeyPress) {
        switch (static_cast<const QKeyEvent*>(event)->key()) {
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
        case Qt::Key_Home:
        case Qt::Key_End: return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
        default: break;
        }
    }
    return QAbstractItemView::selectionCommand(index, event);
}

bool ThumbnailGrid::isIndexHidden(const QModelIndex& index) const { return visualRect(index).isEmpty(); }

void ThumbnailGrid::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags)
{
    QItemSelection sel;
    // Only tiles of the current page have a place on screen, so a rectangle cannot reach rows on
    // other pages.
    for (int row : PageRows()) {
        const QModelIndex i = model()->index(row, 0);
        if (visualRect(i).intersects(rect))
            sel.select(i, i);
    }
    selectionModel()->select(sel, flags | QItemSelectionModel::Rows);
}

QRegion ThumbnailGrid::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion r;
    for (const QModelIndex& i : selection.indexes())
        r += visualRect(i);
    return r;
}

void ThumbnailGrid::paintEvent(QPaintEvent* e)
{
    QPainter p(viewport());
    if (!model())
        return;
    for (int row : PageRows()) {
        const QModelIndex i = model()->index(row, 0);
        QStyleOptionViewItem opt;
        initViewItemOption(&opt);
        opt.rect = visualRect(i);
        if (!opt.rect.intersects(e->rect()))
            continue;
        // The delegate learns of the selection only from this flag, which it turns into highlight
        // colours or a frame.
        if (selectionModel() && selectionModel()->isRowSelected(row, QModelIndex()))
            opt.state |= QStyle::State_Selected;
        itemDelegate()->paint(&p, opt, i);
    }
}

void ThumbnailGrid::showEvent(QShowEvent* e)
{
    QAbstractItemView::showEvent(e);
    if (m_requestWhenShown) {
        // The viewport may have changed size while the grid was hidden, so the page is measured
        // again before its rows are requested.
        m_page = ComputeThumbPage(viewport()->size(), QSize(m_options.Width, m_options.Height));
        requestPage();
    }
}

void ThumbnailGrid::resizeEvent(QResizeEvent* e)
{
    QAbstractItemView::resizeEvent(e);
    m_resizeTimer->start();
}

// Handles the press itself without calling the base class, which would apply its own selection
// rules on top. A press in a gap changes nothing.
void ThumbnailGrid::mousePressEvent(QMouseEvent* e)
{
    const QModelIndex i = indexAt(e->position().toPoint());
    if (!i.isValid())
        return;
    const QString path = PathAt(i.row());
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (e->button() == Qt::LeftButton) {
        // Ctrl wins over Alt, and Alt over Shift, when several are held. A plain click toggles
        // just like Ctrl, so tiles collect without a modifier.
        if (mods & Qt::ControlModifier || mods == Qt::NoModifier) {
            selectionModel()->select(i, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
            // NoUpdate moves only the current tile; any other flag could undo the toggle just
            // made.
            selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
        } else if (mods & Qt::AltModifier) {
            const QString md5 = isFolderPath(path) ? QStringLiteral("Directory") : FileMD5(path);
            QApplication::clipboard()->setText(path + QLatin1Char('\n') + md5);
        } else if (mods & Qt::ShiftModifier) {
            if (m_services) {
                AddToListFile(m_services->ProgramOptions().TaggedFiles, path);
                m_services->ShowStatus(path + QStringLiteral(" - Tagged"));
            }
        }
    } else if (e->button() == Qt::MiddleButton && mods == Qt::NoModifier) {
        if (m_services)
            m_services->OpenPath(path);
    } else if (e->button() == Qt::RightButton && !selectionModel()->isRowSelected(i.row(), QModelIndex())) {
        // The context menu's commands then act on the tile under the mouse, as in the list.
        selectionModel()->select(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    }
}

void ThumbnailGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QModelIndex i = indexAt(e->position().toPoint());
    if (i.isValid())
        emit tileActivated(PathAt(i.row()), i.row());
}

bool ThumbnailGrid::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(e);
        const QModelIndex i = indexAt(he->pos());
        // Passing the tile's rectangle makes the hint go away when the mouse leaves that tile, so
        // the next one gets its own text.
        if (i.isValid())
            QToolTip::showText(he->globalPos(), HintOf(i.row()), viewport(), visualRect(i));
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractItemView::viewportEvent(e);
}

void ThumbnailGrid::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    viewport()->update();
}

// ---- Tile painter ---------------------------------------------------------------------

QSize TThumbnailDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    if (const auto* g = qobject_cast<const ThumbnailGrid*>(option.widget))
        return {g->Options().Width, g->Options().Height};
    return {150, 150};
}

void TThumbnailDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* g = qobject_cast<const ThumbnailGrid*>(option.widget);
    if (!g)
        return;
    const TThumbOptions& o = g->Options();
    const QRect tile = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    p->save();
    p->fillRect(tile, ToQColor(o.BackColor));
    const QString path = g->PathAt(index.row());
    // Must be worked out as in PictureBox, or the decoded picture would not fit the area left
    // above the caption.
    const int capH = g->captionLines() * g->fontMetrics().height();
    const QRect area(tile.left(), tile.top(), tile.width(), tile.height() - capH);

    // Centres the picture in the area: one 100 wide in an area of 150 starts at x = 25. Where less
    // than one pixel would be left at the edge, it starts 5 pixels in instead.
    auto place = [&](QSize s) {
        int x = int(std::lrint(area.width() / 2.0f - s.width() / 2.0f));
        int y = int(std::lrint(area.height() / 2.0f - s.height() / 2.0f));
        if (x < 1)
            x = 5;
        if (y < 1)
            y = 5;
        return QRect(area.topLeft() + QPoint(x, y), s);
    };
    auto drawWarning = [&] {
        const QRect r = area.adjusted(5, 5, -5, -5);
        if (r.width() > 0 && r.height() > 0)
            QIcon::fromTheme(QStringLiteral("dialog-warning")).paint(p, r);
    };

    if (isFolderPath(path) || !IsImageFile(path)) {
        const QPixmap pm = iconPixmap(path, g->PictureBox());
        if (!pm.isNull())
            p->drawPixmap(place(pm.size()), pm);
    } else if (const TThumb* t = g->ThumbOf(index.row())) {
        if (t->Failed || t->Image.isNull())
            drawWarning();
        else
            p->drawImage(place(t->Image.size()), t->Image);
    }

    if (capH > 0) {
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: a tile 150 high at
        // y = 0 with a caption of 30 gives 149 - 30 + 1 = 120.
        const QRect cap(tile.left(), tile.bottom() - capH + 1, tile.width(), capH);
        p->fillRect(cap, selected ? option.palette.color(QPalette::Highlight) : ToQColor(o.BackColor));
        p->setPen(selected ? option.palette.color(QPalette::HighlightedText) : ToQColor(o.FontColor));
        p->setFont(g->font());
        // Text is clipped by neither wrap nor alignment alone, so the caption relies on
        // captionLines having reserved enough height.
        p->drawText(cap, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, g->CaptionOf(index.row()));
    } else if (selected) {
        p->setPen(QPen(option.palette.color(QPalette::Highlight), 3));
        // Without a caption a frame marks the selection. On a 150-pixel tile the outline runs from
        // 1 to 148, so the 3-pixel pen covers exactly 0 to 149 and stays inside the tile.
        p->drawRect(tile.adjusted(1, 1, -2, -2));
    }
    p->restore();
}
