#include "uImageViewerDoc.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <algorithm>
#include <cmath>

#include "foundation/uFileUtils.h"

namespace ViewerZoom {
namespace {
struct Step {
    const char* caption;
    double factor;
};
constexpr Step kSteps[] = {{"25%", 0.25}, {"50%", 0.5}, {"75%", 0.75}, {"&100%", 1.0},
                           {"200%", 2.0}, {"300%", 3.0}, {"400%", 4.0}};
int clampLevel(int level) { return std::clamp(level, MinLevel, MaxLevel); }
}

QString Caption(int level) { return QString::fromLatin1(kSteps[clampLevel(level) - 1].caption); }
double Factor(int level) { return kSteps[clampLevel(level) - 1].factor; }

QSize TargetSize(QSize image, int level)
{
    const double f = Factor(level);
    // nearbyint rounds halves to even under the default rounding mode.
    return {int(std::nearbyint(image.width() * f)), int(std::nearbyint(image.height() * f))};
}
}  // namespace ViewerZoom

// ---- Folder lists ------------------------------------------------------------------------

namespace {
constexpr int kMaxCachedFolders = 16;

QString folderKey(const QString& folder)
{
    QString f = QDir::cleanPath(folder);
    return f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/');
}
}

bool SiblingLess(const QString& a, const QString& b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

int FindSibling(const QStringList& sorted, const QString& path)
{
    const auto it = std::lower_bound(sorted.cbegin(), sorted.cend(), path, SiblingLess);
    return it != sorted.cend() && *it == path ? int(it - sorted.cbegin()) : -1;
}

int WrapSiblingIndex(int index, int count)
{
    if (count <= 0)
        return -1;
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
        it = m_entries.insert(key, Entry{{}, true, 0});
        if (QFileInfo(key).isDir())
            m_watcher->addPath(key);
    }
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

bool TImageViewerDoc::IsPaged() const
{
    const QString ext = LowerFileExt(FileName);
    return ext == QLatin1String(".tif") || ext == QLatin1String(".tiff");
}

QString TImageViewerDoc::PageCaption() const
{
    return QStringLiteral("Page (%1 / %2)").arg(IntToStrThousands(PageIndex + 1), IntToStrThousands(PageCount));
}

bool TImageViewerDoc::Load(const QString& path)
{
    UndoBitmap = QImage();
    FileName = path;
    Modified = false;
    PageIndex = 0;
    PageCount = 1;
    const ImageResult r = LoadImageFile(path);
    if (r.ok()) {
        Bitmap = r.image;
        PageCount = std::max(1, r.pageCount);
        LoadError.clear();
    } else {
        Bitmap = QImage();
        LoadError = r.message.isEmpty() ? QStringLiteral("The picture could not be decoded") : r.message;
    }
    if (r.ok() && IsPaged() && PageCount <= 1)
        PageCount = std::max(1, ImagePageCount(path));
    RefreshSiblings();
    return r.ok();
}

bool TImageViewerDoc::ShowPage(int page)
{
    if (FileName.isEmpty() || page < 0 || page >= PageCount)
        return false;
    ImageLoadOptions o;
    o.page = page;
    const ImageResult r = LoadImageFile(FileName, o);
    if (!r.ok())
        return false;
    Bitmap = r.image;
    PageIndex = page;
    return true;
}

void TImageViewerDoc::SetUntitled(const QImage& image)
{
    Bitmap = image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
    UndoBitmap = QImage();
    FileName.clear();
    Siblings.clear();
    SiblingIndex = -1;
    PageIndex = 0;
    PageCount = 1;
    LoadError.clear();
    Modified = true;
}

void TImageViewerDoc::RefreshSiblings()
{
    if (FileName.isEmpty()) {
        Siblings.clear();
        SiblingIndex = -1;
        return;
    }
    Siblings = TSiblingCache::Instance().Siblings(QFileInfo(FileName).absolutePath());
    SiblingIndex = FindSibling(Siblings, FileName);
}

// The undo step shares the picture's pixels: an edit replaces Bitmap with its result, and one
// that changes pixels in place detaches first, so the step keeps the old pixels either way.
void TImageViewerDoc::PushUndo() { UndoBitmap = Bitmap; }

void TImageViewerDoc::ApplyEdit(const QImage& result)
{
    PushUndo();
    Bitmap = result;
    Modified = true;
}

bool TImageViewerDoc::Undo()
{
    if (!CanUndo())
        return false;
    Bitmap = UndoBitmap;
    Modified = true;
    return true;
}

ImageSaveResult TImageViewerDoc::SaveTo(const QString& path)
{
    ImageSaveOptions o;
    o.replaceExisting = true;
    o.trashReplaced = true;
    ImageSaveResult r = SaveImageFile(path, Bitmap, o);
    if (!r.ok())
        return r;
    FileName = r.writtenName.isEmpty() ? ImageOutputName(path) : r.writtenName;
    Modified = false;
    TSiblingCache::Instance().Invalidate(QFileInfo(FileName).absolutePath());
    RefreshSiblings();
    return r;
}
