/*
 * Holds the picture a viewer shows and loads it without blocking: Open takes a neighbour decoded
 * ahead, waits for one still being decoded, or starts a new decode on the pool. All three end in
 * takeDecoded, which leaves the Loading state, starts decoding the next and previous file and then
 * emits the outcome. Workers get copies of their inputs and never touch the document; results come
 * back through future watchers. The folder list behind the stepping comes from TSiblingCache,
 * which rescans a folder only after it was marked stale. Edits replace the picture and keep one
 * undo step.
 */
#include "uImageViewerDoc.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QPromise>

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/uFileUtils.h"
#include "foundation/uWorkPools.h"

namespace ViewerZoom {
namespace {
struct Step {
    const char* caption;
    double factor;
};
// Indexed by level - 1, so level 4 is "&100%"; the table needs one entry for each level up to
// MaxLevel.
constexpr Step kSteps[] = {{"25%", 0.25}, {"50%", 0.5}, {"75%", 0.75}, {"&100%", 1.0},
                           {"200%", 2.0}, {"300%", 3.0}, {"400%", 4.0}};
int clampLevel(int level) { return std::clamp(level, MinLevel, MaxLevel); }
}

QString Caption(int level) { return QString::fromLatin1(kSteps[clampLevel(level) - 1].caption); }
double Factor(int level) { return kSteps[clampLevel(level) - 1].factor; }

QSize TargetSize(QSize image, int level)
{
    // At 50% a side of 101 gives 50.5 and becomes 50, while 103 gives 51.5 and becomes 52.
    const double f = Factor(level);
    // nearbyint rounds halves to even under the default rounding mode.
    return {int(std::nearbyint(image.width() * f)), int(std::nearbyint(image.height() * f))};
}
}  // namespace ViewerZoom

// ---- Folder lists ------------------------------------------------------------------------

namespace {
constexpr int kMaxCachedFolders = 16;

// Gives the spellings of a folder one key: "/pics", "/pics/" and "/pics/x/.." all become "/pics/".
// The watcher's paths pass through here too, so they find the same entry.
QString folderKey(const QString& folder)
{
    QString f = QDir::cleanPath(folder);
    return f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/');
}
}

bool SiblingLess(const QString& a, const QString& b)
{
    // Names that differ only in case are ordered by the exact comparison, so two different names
    // never count as equal and the binary search in FindSibling lands on the right one.
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

int FindSibling(const QStringList& sorted, const QString& path)
{
    // The list must be sorted by SiblingLess. The match is exact: looking for "a.png" in a list
    // that holds only "A.png" gives -1.
    const auto it = std::lower_bound(sorted.cbegin(), sorted.cend(), path, SiblingLess);
    return it != sorted.cend() && *it == path ? int(it - sorted.cbegin()) : -1;
}

int WrapSiblingIndex(int index, int count)
{
    if (count <= 0)
        return -1;
    // An index past either end goes to the opposite end, not to a remainder: with 5 files, -1
    // gives 4, and both 5 and 9 give 0.
    if (index < 0)
        return count - 1;
    if (index > count - 1)
        return 0;
    return index;
}

TSiblingCache::TSiblingCache() : m_watcher(new QFileSystemWatcher(this))
{
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& dir) { Invalidate(dir); });
}

TSiblingCache& TSiblingCache::Instance()
{
    // Created on first use and never deleted, so no destructor runs while the program shuts down.
    static TSiblingCache* cache = new TSiblingCache;
    return *cache;
}

QStringList TSiblingCache::Siblings(const QString& folder)
{
    const QString key = folderKey(folder);
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        if (m_entries.size() >= kMaxCachedFolders) {
            // Forget the folder used longest ago.
            auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                           [](const Entry& a, const Entry& b) { return a.used < b.used; });
            m_watcher->removePath(oldest.key());
            m_entries.erase(oldest);
        }
        // A new entry starts stale, so the scan below fills it. The watch is set before that scan,
        // so a file added while it runs still marks the entry stale afterwards.
        it = m_entries.insert(key, Entry{{}, true, 0});
        if (QFileInfo(key).isDir())
            m_watcher->addPath(key);
    }
    // A counter of uses, not a time: the entry with the lowest value is the one evicted.
    it->used = ++m_clock;
    if (it->stale) {
        QStringList files;
        FindFiles(key, files, ImageExtensionList, false);
        std::sort(files.begin(), files.end(), SiblingLess);
        it->files = files;
        it->stale = false;
        ++m_scans;
    }
    return it->files;
}

void TSiblingCache::Invalidate(const QString& folder)
{
    const auto it = m_entries.find(folderKey(folder));
    if (it != m_entries.end())
        it->stale = true;
}

// ---- Document ----------------------------------------------------------------------------

qint64 FileStamp(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return -1;
    // Good for equality checks only: a size of 65,536 bytes or more reaches into the time's bits,
    // so neither part can be read back.
    return (fi.lastModified().toMSecsSinceEpoch() << 16) ^ fi.size();
}

namespace {
bool pagedFile(const QString& path)
{
    const QString ext = LowerFileExt(path);
    return ext == QLatin1String(".tif") || ext == QLatin1String(".tiff");
}

bool jpegFile(const QString& path)
{
    const QString ext = LowerFileExt(path);
    return ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg") || ext == QLatin1String(".jpe");
}

// The whole picture; runs on a worker.
TImageViewerDoc::Decoded decodeFull(const QString& path)
{
    TImageViewerDoc::Decoded d;
    d.path = path;
    // Taken before the decode: if the file changes meanwhile, the stamp is the older one and
    // Open's comparison turns the result down.
    d.stamp = FileStamp(path);
    const ImageResult r = LoadImageFile(path);
    if (!r.ok()) {
        // The error must never be empty here, because takeDecoded reads an empty one as success.
        d.error = r.message.isEmpty() ? QStringLiteral("The picture could not be decoded") : r.message;
        return d;
    }
    d.image = r.image;
    d.fullSize = r.image.size();
    d.pageCount = std::max(1, r.pageCount);
    if (pagedFile(path) && d.pageCount <= 1)
        d.pageCount = std::max(1, ImagePageCount(path));
    return d;
}

// A quick reduction into the view's box of a picture much larger than the view, made on the
// worker that decoded it; null when the picture is not that large.
QImage standInFor(const QImage& image, QSize box)
{
    if (image.isNull() || !box.isValid() || box.isEmpty()
        || (image.width() < 2 * box.width() && image.height() < 2 * box.height()))
        return {};
    return image.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation);
}

// A JPEG at least twice the view's size each way is first decoded at a reduced DCT size and
// fitted into the view; smaller files and other formats go straight to the full decode.
void decodeWithPreview(QPromise<TImageViewerDoc::Decoded>& promise, const QString& path, QSize box)
{
    bool previewSent = false;
    if (box.isValid() && !box.isEmpty() && jpegFile(path)) {
        const std::optional<QSize> full = GetImageDimensions(path);
        // Either side at twice the box qualifies. The size comes from GetImageDimensions because
        // the reduced image no longer tells it, and takeDecoded needs the full size along with the
        // preview.
        if (full && (full->width() >= 2 * box.width() || full->height() >= 2 * box.height())) {
            ImageLoadOptions o;
            o.fitBox = box;
            o.quality = ImageScaleQuality::Good;
            const ImageResult r = LoadImageFile(path, o);
            if (r.ok()) {
                TImageViewerDoc::Decoded d;
                d.path = path;
                d.preview = true;
                d.image = r.image;
                d.fullSize = *full;
                promise.addResult(d);
                previewSent = true;
            }
        }
    }
    // The last point where a cancelled load can stop early; once begun, the full decode runs to
    // its end.
    if (promise.isCanceled())
        return;
    TImageViewerDoc::Decoded full = decodeFull(path);
    if (!previewSent)
        full.standIn = standInFor(full.image, box);
    promise.addResult(full);
}

// Frees a large picture on a worker: handing tens of megabytes back to the system holds the
// thread that does it for several milliseconds, too long for the GUI thread. A small picture,
// or any once the pools are shut down, is freed at once.
void releaseLater(QImage&& image)
{
    constexpr qsizetype kLarge = 4 << 20;
    // The job does nothing but own the image, so the worker drops this reference when it destroys
    // the job; the pixels go only with their last reference. An image below the limit is not moved
    // from and goes with the caller's own object.
    if (image.sizeInBytes() >= kLarge)
        DecodePool().Start([img = std::move(image)] {});
}

// The decodes of every viewer document, on the program's decode pool (dropped, not waited
// for, when the program ends).
TWorkGroup& viewerDecodes()
{
    static TWorkGroup* group = new TWorkGroup;
    return *group;
}
}  // namespace

TImageViewerDoc::TImageViewerDoc(QObject* parent) : QObject(parent) {}

// Covers the decodes of all viewer documents, as each holds a token of the one group, but not the
// picture releases, which take none.
bool TImageViewerDoc::WaitForDecoders(int timeoutMs) { return viewerDecodes().Wait(timeoutMs); }

TImageViewerDoc::~TImageViewerDoc()
{
    // Running decodes finish on their own; their watchers die with this object, so no result
    // reaches it.
    if (m_current)
        m_current->cancel();
    releaseLater(std::move(m_bitmap));
    releaseLater(std::move(m_undo));
    for (Ahead& a : m_ahead)
        releaseLater(std::move(a.image));
}

bool TImageViewerDoc::IsPaged() const { return pagedFile(m_fileName); }

QString TImageViewerDoc::PageCaption() const
{
    return QStringLiteral("Page (%1 / %2)").arg(IntToStrThousands(m_pageIndex + 1), IntToStrThousands(m_pageCount));
}

QStringList TImageViewerDoc::neighbours() const
{
    QStringList want;
    const int n = int(m_siblings.size());
    if (!m_preloading || n < 2 || m_siblingIndex < 0)
        return want;
    // Next file first, then the previous, wrapping at the ends: at index 4 of 5 these are 0 and 3.
    // With two files both steps reach the same one, which is listed once.
    for (const int step : {1, -1}) {
        const QString& p = m_siblings.at((m_siblingIndex + step + n) % n);
        if (p != m_fileName && !want.contains(p))
            want << p;
    }
    return want;
}

void TImageViewerDoc::pruneAhead()
{
    const QStringList want = neighbours();
    for (auto it = m_ahead.begin(); it != m_ahead.end();) {
        // The current file is spared because Open prunes after setting the new name and before
        // looking that name up here.
        if (want.contains(it.key()) || it.key() == m_fileName) {
            ++it;
            continue;
        }
        releaseLater(std::move(it->image));
        it = m_ahead.erase(it);
    }
}

// When the picture was decoded ahead, takeDecoded runs inside this call, so loaded() can be
// emitted before Open returns; connect to the signals first.
void TImageViewerDoc::Open(const QString& requested, QSize previewBox)
{
    // A copy: the caller's name may live in the sibling list that RefreshSiblings replaces.
    const QString path = requested;
    // The picture being left is a neighbour of the next one when stepping: keep it decoded.
    const bool keepOld = m_preloading && m_state == ViewerLoadState::Loaded && !m_modified && m_pageIndex == 0
        && !m_bitmap.isNull() && !m_fileName.isEmpty() && m_fileName != path;
    // Limited to an unedited first page because Open presents an entry of m_ahead as page 0 of the
    // file. It must precede the reset of m_bitmap below.
    if (keepOld)
        m_ahead.insert(m_fileName, Ahead{m_bitmap, StandIn(), m_pageCount, FileStamp(m_fileName)});
    // Remembered for the decodes ahead; the decode started by this call uses previewBox itself, so
    // without a valid box it sends no preview.
    if (previewBox.isValid())
        m_viewBox = previewBox;

    const int generation = ++m_generation;
    if (m_current) {
        m_current->cancel();
        m_current = nullptr;
    }
    releaseLater(std::exchange(m_undo, QImage()));
    m_fileName = path;
    m_pageIndex = 0;
    m_pageCount = 1;
    m_loadError.clear();
    releaseLater(std::exchange(m_bitmap, QImage()));
    m_preview = QImage();
    m_previewFullSize = QSize();
    m_state = ViewerLoadState::Loading;
    SetModified(false);
    // Must follow the new file name and precede pruneAhead, which works out the neighbours from
    // the refreshed list and index.
    RefreshSiblings();
    pruneAhead();

    const auto ahead = m_ahead.find(path);
    if (ahead != m_ahead.end()) {
        Decoded d;
        d.path = path;
        d.image = ahead->image;
        d.standIn = ahead->standIn;
        d.pageCount = ahead->pageCount;
        d.stamp = ahead->stamp;
        m_ahead.erase(ahead);
        // On a mismatch the outdated entry is already erased, and the file is decoded afresh
        // below.
        if (d.stamp == FileStamp(path)) {
            takeDecoded(d);
            return;
        }
    }
    if (m_aheadBusy.contains(path))
        return;  // decoding ahead already: that result completes this load

    auto* watcher = new QFutureWatcher<Decoded>(this);
    m_current = watcher;
    // Runs once for each result, so up to twice: preview, then full picture. The captured
    // generation discards results of a load that a later Open or SetUntitled replaced.
    connect(watcher, &QFutureWatcherBase::resultReadyAt, this, [this, watcher, generation](int i) {
        if (generation == m_generation)
            takeDecoded(watcher->resultAt(i));
    });
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        // A newer Open may have put its own watcher here already, which must stay.
        if (m_current == watcher)
            m_current = nullptr;
        watcher->deleteLater();
    });
    watcher->setFuture(DecodePool().RunWithPromise<Decoded>(
        [path, previewBox, token = viewerDecodes().Enter()](QPromise<Decoded>& promise) {
            decodeWithPreview(promise, path, previewBox);
        }));
}

void TImageViewerDoc::takeDecoded(const Decoded& d)
{
    // Accepts a result only while this very file is loading, so anything late or for another file
    // is dropped.
    if (m_state != ViewerLoadState::Loading || d.path != m_fileName)
        return;
    // A preview leaves the state at Loading, so the full picture that follows is still accepted.
    if (d.preview) {
        m_preview = d.image;
        m_previewFullSize = d.fullSize;
        emit previewReady();
        return;
    }
    // The first picture of the file stays as the full one's stand-in.
    const QImage first = std::exchange(m_preview, QImage());
    m_previewFullSize = QSize();
    if (d.error.isEmpty()) {
        m_bitmap = d.image;
        m_standIn = !d.standIn.isNull() ? d.standIn : first;
        m_standInOf = m_bitmap.cacheKey();
        m_pageCount = std::max(1, d.pageCount);
        m_state = ViewerLoadState::Loaded;
        // Neighbours are queued only now, so they do not compete with the picture the user waits
        // for. A failed load queues them too, so stepping past a bad file stays quick.
        preloadNeighbours();
        emit loaded();
    } else {
        m_loadError = d.error;
        m_state = ViewerLoadState::Failed;
        preloadNeighbours();
        emit failed(d.error);
    }
}

void TImageViewerDoc::preloadNeighbours()
{
    pruneAhead();
    for (const QString& p : neighbours()) {
        if (m_ahead.contains(p) || m_aheadBusy.contains(p))
            continue;
        // Marks the file as under way, so that neither a second preload nor Open starts another
        // decode of it.
        m_aheadBusy.insert(p, m_generation);
        auto* watcher = new QFutureWatcher<Decoded>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, p] {
            watcher->deleteLater();
            m_aheadBusy.remove(p);
            if (watcher->future().resultCount() == 0)
                return;  // dropped: the program ends
            const Decoded d = watcher->result();
            // For the current file errors are passed on as well, so the load ends in failed(). A
            // neighbour's error is dropped, and opening that file later tries again.
            if (p == m_fileName && m_state == ViewerLoadState::Loading) {
                takeDecoded(d);  // the user stepped onto it while it was decoding
            } else if (d.error.isEmpty() && neighbours().contains(p)) {
                m_ahead.insert(p, Ahead{d.image, d.standIn, d.pageCount, d.stamp});
            }
        });
        watcher->setFuture(DecodePool().Run([p, box = m_viewBox, token = viewerDecodes().Enter()] {
            Decoded d = decodeFull(p);
            d.standIn = standInFor(d.image, box);
            return d;
        }));
    }
}

void TImageViewerDoc::SetPreloading(bool on)
{
    m_preloading = on;
    // Preloads still running are not cancelled, but neighbours() is now empty, so their results
    // are dropped unless the user has opened that very file.
    if (!on)
        m_ahead.clear();
}

bool TImageViewerDoc::ShowPage(int page)
{
    if (m_fileName.isEmpty() || page < 0 || page >= m_pageCount || m_state == ViewerLoadState::Loading)
        return false;
    ImageLoadOptions o;
    o.page = page;
    // Decodes on the calling thread. A failure returns before anything changes, so the present
    // page stays.
    const ImageResult r = LoadImageFile(m_fileName, o);
    if (!r.ok())
        return false;
    m_bitmap = r.image;
    m_pageIndex = page;
    // The undo picture belongs to the page being left; kept, it would come back under the new page
    // number.
    m_undo = QImage();
    SetModified(false);
    emit changed();
    return true;
}

void TImageViewerDoc::SetUntitled(const QImage& image)
{
    ++m_generation;  // a load still running is no longer wanted
    if (m_current) {
        m_current->cancel();
        m_current = nullptr;
    }
    m_bitmap = image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
    m_preview = QImage();
    m_previewFullSize = QSize();
    m_undo = QImage();
    // With no name, a preload that finishes later cannot match the current file, and
    // RefreshSiblings gives an empty list.
    m_fileName.clear();
    m_siblings.clear();
    m_siblingIndex = -1;
    m_pageIndex = 0;
    m_pageCount = 1;
    m_loadError.clear();
    m_ahead.clear();
    m_state = ViewerLoadState::Loaded;
    SetModified(true);
    emit changed();
}

void TImageViewerDoc::RefreshSiblings()
{
    if (m_fileName.isEmpty()) {
        m_siblings.clear();
        m_siblingIndex = -1;
        return;
    }
    m_siblings = TSiblingCache::Instance().Siblings(QFileInfo(m_fileName).absolutePath());
    // Gives -1 when the file is not in the list; neighbours() is then empty and nothing is
    // preloaded.
    m_siblingIndex = FindSibling(m_siblings, m_fileName);
}

int TImageViewerDoc::RemoveCurrentSibling()
{
    const int at = m_siblingIndex;
    if (at < 0 || at >= m_siblings.size())
        return m_siblingIndex;
    m_ahead.remove(m_siblings.at(at));
    m_siblings.removeAt(at);
    // Points before the gap, so a step forward reaches the file that followed: removing b from a,
    // b, c leaves index 0, and index 1 is c. Removing the first file leaves 0, or -1 once the list
    // is empty.
    m_siblingIndex = at - 1;
    if (m_siblingIndex < 0 && !m_siblings.isEmpty())
        m_siblingIndex = 0;
    return m_siblingIndex;
}

void TImageViewerDoc::ReplaceCurrentSibling(const QString& path)
{
    // Changes this document's copy only and does not sort again; the next RefreshSiblings replaces
    // the list.
    if (m_siblingIndex >= 0 && m_siblingIndex < m_siblings.size())
        m_siblings[m_siblingIndex] = path;
}

void TImageViewerDoc::SetModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

void TImageViewerDoc::TakeStill(const QImage& image)
{
    if (image.isNull())
        return;
    // Unlike ApplyEdit, this leaves the modified flag as it is and keeps no undo step.
    m_bitmap = image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
    m_undo = QImage();
    emit changed();
}

// The undo step takes the picture's pixels over: the edit's result becomes the picture, so no
// full-size copy is made here.
void TImageViewerDoc::ApplyEdit(QImage result)
{
    // There is a single undo step: the previous one is released as the current picture moves into
    // its place.
    releaseLater(std::exchange(m_undo, std::move(m_bitmap)));
    m_bitmap = std::move(result);
    SetModified(true);
    emit changed();
}

void TImageViewerDoc::ReleaseUndo() { m_undo = QImage(); }

bool TImageViewerDoc::Undo()
{
    if (!CanUndo())
        return false;
    // The undo picture is kept while the edited one is dropped, so a second Undo shows the same
    // picture and there is no redo.
    m_bitmap = m_undo;
    SetModified(true);
    emit changed();
    return true;
}

ImageSaveResult TImageViewerDoc::SaveTo(const QString& path)
{
    ImageSaveOptions o;
    o.replaceExisting = true;
    o.trashReplaced = true;
    ImageSaveResult r = SaveImageFile(path, m_bitmap, o);
    // After a failed save the name, the modified flag and the list stay as they were.
    if (!r.ok())
        return r;
    m_fileName = r.writtenName.isEmpty() ? ImageOutputName(path) : r.writtenName;
    m_ahead.remove(m_fileName);
    SetModified(false);
    // Must come before RefreshSiblings: the watcher's own notice arrives only through the event
    // loop, and until then the cached list would lack a newly written file.
    TSiblingCache::Instance().Invalidate(QFileInfo(m_fileName).absolutePath());
    RefreshSiblings();
    return r;
}
