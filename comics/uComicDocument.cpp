#include "uComicDocument.h"

#include <QDateTime>
#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QFileInfo>

#include "foundation/uDataStores.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uWorkPools.h"

namespace {

// The comics' own jobs on the program's pools, so that WaitForWorkers waits for these alone.
TWorkGroup& comicJobs()
{
    static TWorkGroup* group = new TWorkGroup;
    return *group;
}

// The comic registry is written on the I/O pool one job after another, in the order the pages
// were shown, so the GUI thread never waits for the disk, a later page never loses to an
// earlier one, and a page number stored just before the program ends is still written.
TWorkStrand& registryWrites()
{
    static TWorkStrand* strand = new TWorkStrand(IOPool());
    return *strand;
}

struct ListResult {
    TArchiveListing Listing;
    int LastPage = 0;
};

} // namespace

std::shared_ptr<TComicWorkFolder> TComicWorkFolder::Create()
{
    const QString temp = GetTempFolder();
    if (temp.isEmpty())
        return {};
    // A new name each time: the clock and a counter, made with mkdir (which fails on a name that exists).
    static std::atomic_int counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral("comic-%1-%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(++counter);
        if (QDir(temp).mkdir(name))
            return std::shared_ptr<TComicWorkFolder>(new TComicWorkFolder(temp + name + QLatin1Char('/')));
    }
    return {};
}

TComicWorkFolder::~TComicWorkFolder()
{
    // DeleteFolder removes only folders inside the program's own temporary folder.
    DeleteFolder(m_path);
}

TComicDocument::TComicDocument(QObject* parent) : QObject(parent) {}

TComicDocument::~TComicDocument()
{
    Close();
    // Work still running holds this document's callbacks; let it end before the object goes.
    // Work not started yet is skipped.
    m_extraction.cancel();
    m_extraction.waitForFinished();
    for (auto* w : findChildren<QFutureWatcherBase*>()) {
        w->cancel();
        w->waitForFinished();
    }
}

bool TComicDocument::WaitForWorkers(int timeoutMs)
{
    return comicJobs().Wait(timeoutMs) && registryWrites().Wait(timeoutMs);
}

void TComicDocument::Close()
{
    ++m_generation;
    ++m_pageGeneration;
    if (m_stop)
        m_stop->store(true);
    m_stop.reset();
    if (m_folder) {
        // The folder goes on a worker: removing a big comic's pages must not hold the window.
        // It goes even when the program ends first (then on this thread).
        IOPool().StartOrRun([folder = std::move(m_folder), token = comicJobs().Enter()]() mutable { folder.reset(); });
        m_folder.reset();
    }
    m_files.clear();
    m_extractDone = false;
    m_extractPending = false;
    m_opening = false;
    m_pageLoading = false;
}

void TComicDocument::Open(const QString& path)
{
    Close();
    const int gen = m_generation;
    m_comic = path;
    m_pages.clear();
    m_rejected.clear();
    m_indexOfName.clear();
    m_bitmap = QImage();
    m_pageIndex = -1;
    m_opening = true;
    auto* w = new QFutureWatcher<ListResult>(this);
    connect(w, &QFutureWatcher<ListResult>::finished, this, [this, w, gen] {
        w->deleteLater();
        if (w->future().resultCount() == 0)
            return;  // dropped: the program ends
        const ListResult r = w->result();
        listed(gen, r.Listing, r.LastPage);
    });
    w->setFuture(DecodePool().Run([path, token = comicJobs().Enter()] {
        ListResult r;
        r.Listing = ListComicArchive(path);
        r.LastPage = GetComicLastPage(path);
        return r;
    }));
}

void TComicDocument::listed(int gen, const TArchiveListing& listing, int lastPage)
{
    if (gen != m_generation)
        return;
    m_opening = false;
    if (!listing.ok()) {
        emit failed(listing.Status, listing.Message);
        return;
    }
    m_pages = listing.Pages();
    m_rejected = listing.Rejected;
    for (int i = 0; i < m_pages.size(); ++i)
        m_indexOfName.insert(m_pages[i], i);
    m_lastPage = lastPage;
    // The extraction starts once the first page shown has been decoded (or failed), so the
    // first page does not share the disk with it.
    m_extractPending = !m_pages.isEmpty();
    emit opened();
}

void TComicDocument::startExtraction()
{
    m_folder = TComicWorkFolder::Create();
    if (!m_folder) {
        m_extractDone = true;
        emit extractionFinished(false, QStringLiteral("Unable to create a work folder for [%1].").arg(m_comic));
        return;
    }
    m_stop = std::make_shared<std::atomic_bool>(false);
    const int gen = m_generation;
    const QString comic = m_comic;
    const auto folder = m_folder;
    const auto stop = m_stop;
    auto* w = new QFutureWatcher<TArchiveResult>(this);
    connect(w, &QFutureWatcher<TArchiveResult>::finished, this, [this, w, gen] {
        w->deleteLater();
        if (w->future().resultCount() == 0)
            return;  // dropped: the program ends
        const TArchiveResult r = w->result();
        if (gen != m_generation || r.Status == ArchiveStatus::Stopped)
            return;
        m_extractDone = true;
        emit extractionFinished(r.ok(), r.Message);
    });
    m_extraction = DecodePool().Run([this, comic, folder, stop, gen, token = comicJobs().Enter()] {
        TExtractOptions o;
        o.Stop = stop.get();
        o.Extracted = [this, gen](const QString& name, const QString& file) {
            QMetaObject::invokeMethod(this, [this, gen, name, file] {
                if (gen != m_generation)
                    return;
                const int i = m_indexOfName.value(name, -1);
                if (i < 0)
                    return;
                m_files.insert(i, file);
                emit pageExtracted(i);
            }, Qt::QueuedConnection);
        };
        return ExtractComicArchive(comic, folder->Path(), o);
    });
    w->setFuture(m_extraction);
}

QStringList TComicDocument::ExtractedFiles() const
{
    QStringList out;
    for (int i = 0; i < m_pages.size(); ++i)
        if (m_files.contains(i))
            out << m_files.value(i);
    return out;
}

void TComicDocument::LoadPage(int index, QSize previewBox)
{
    if (index < 0 || index >= m_pages.size())
        return;
    m_pageIndex = index;
    // The page counts as read before it is loaded, whether or not it loads.
    const QString registered = m_comic;
    registryWrites().Post([registered, index] { SetComicLastPage(registered, index); });
    const int gen = ++m_pageGeneration;
    m_pageLoading = true;
    m_bitmap = QImage();
    m_preview = QImage();
    m_previewFull = QSize();
    const QString file = m_files.value(index);
    const QString comic = m_comic, name = m_pages[index];
    auto* w = new QFutureWatcher<ImageResult>(this);
    connect(w, &QFutureWatcher<ImageResult>::finished, this, [this, w, gen] {
        w->deleteLater();
        if (w->future().resultCount() == 0)
            return;  // dropped: the program ends
        const ImageResult r = w->result();
        if (gen != m_pageGeneration)
            return;
        m_pageLoading = false;
        m_preview = QImage();
        m_previewFull = QSize();
        if (m_extractPending) {
            m_extractPending = false;
            startExtraction();
        }
        if (r.ok()) {
            m_bitmap = r.image;
            emit pageLoaded();
        } else {
            m_bitmap = QImage();
            emit pageFailed(r.message);
        }
    });
    const auto postPreview = [this, gen](const QImage& preview, QSize full) {
        QMetaObject::invokeMethod(this, [this, gen, preview, full] {
            if (gen != m_pageGeneration || !m_pageLoading)
                return;
            m_preview = preview;
            m_previewFull = full;
            emit pagePreview();
        }, Qt::QueuedConnection);
    };
    w->setFuture(DecodePool().Run([file, comic, name, previewBox, postPreview, token = comicJobs().Enter()] {
        QByteArray bytes;
        if (!file.isEmpty() && QFileInfo(file).isFile()) {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                return ImageResult::failure(ImageStatus::Unreadable, f.errorString());
            bytes = f.readAll();
        } else {
            const TEntryData d = ReadArchiveEntry(comic, name);
            if (!d.ok())
                return ImageResult::failure(ImageStatus::Unreadable, d.Message);
            bytes = d.Data;
        }
        const QString ext = LowerFileExt(name);
        const bool jpeg = ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg") || ext == QLatin1String(".jpe");
        if (jpeg && previewBox.isValid()) {
            QBuffer buf(&bytes);
            QImageReader header(&buf);
            QSize full = header.size();
            if (full.width() > 2 * previewBox.width() || full.height() > 2 * previewBox.height()) {
                ImageLoadOptions o;
                o.fitBox = previewBox;
                o.quality = ImageScaleQuality::Fast;
                const ImageResult preview = LoadImageData(bytes, ext, o);
                if (preview.ok()) {
                    // The orientation may turn the page: the full size follows the preview's shape.
                    if ((preview.image.width() > preview.image.height()) != (full.width() > full.height()))
                        full.transpose();
                    postPreview(preview.image, full);
                }
            }
        }
        return LoadImageData(bytes, ext);
    }));
}

void TComicDocument::MirrorPage(bool horizontal, bool vertical)
{
    if (!m_bitmap.isNull())
        m_bitmap = m_bitmap.mirrored(horizontal, vertical);
}

void TComicDocument::RotatePage(int degrees)
{
    if (!m_bitmap.isNull())
        m_bitmap = m_bitmap.transformed(QTransform().rotate(degrees));
}
