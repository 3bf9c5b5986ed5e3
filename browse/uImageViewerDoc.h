#pragma once
// The image viewer's document without its widgets: the picture with its one-level undo, the
// file and its pages, the sorted images of its folder, and the zoom steps. The viewer tab and
// the full-screen viewer drive it; tests use it without a window.
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QtGlobal>
#include <QStringList>

#include "foundation/uImageIO.h"

class QFileSystemWatcher;
class QFutureWatcherBase;

// Zoom steps 1 to 7; 4 is 100 %.
namespace ViewerZoom {
constexpr int MinLevel = 1, NormalLevel = 4, MaxLevel = 7;
QString Caption(int level);  // "25%", "50%", "75%", "&100%", "200%", "300%", "400%"
double Factor(int level);    // 0.25, 0.5, 0.75, 1, 2, 3, 4
// The image size times the step's factor, each side rounded to the closest integer (halves
// to even).
QSize TargetSize(QSize image, int level);
}

// Sorted image files of folders, kept per folder and rescanned only after the folder changed
// (a file system watcher marks it), so stepping through a folder never lists it again.
class TSiblingCache : public QObject {
    Q_OBJECT
public:
    static TSiblingCache& Instance();
    // The image files directly in the folder, sorted by name ignoring case.
    QStringList Siblings(const QString& folder);
    // Forces a rescan on the next use (after the program itself changed the folder).
    void Invalidate(const QString& folder);
    // Number of folder scans made so far.
    int Scans() const { return m_scans; }

private:
    TSiblingCache();
    struct Entry {
        QStringList files;
        bool stale = false;
        quint64 used = 0;
    };
    QHash<QString, Entry> m_entries;
    QFileSystemWatcher* m_watcher;
    quint64 m_clock = 0;
    int m_scans = 0;
};

// The order of sibling lists: by name ignoring case, then by exact name.
bool SiblingLess(const QString& a, const QString& b);
// Position of the path in a list sorted by SiblingLess; -1 when absent.
int FindSibling(const QStringList& sorted, const QString& path);
// An index below 0 becomes the last one, one past the end the first one.
int WrapSiblingIndex(int index, int count);

enum class ViewerLoadState { Empty, Loading, Loaded, Failed };

// The viewer's document. It owns the picture and everything about it; views read it through
// the accessors and follow its signals. Files decode on worker threads: Open returns at once,
// a JPEG much larger than the view first arrives decoded at about the view's size (previewReady)
// and then at full size (loaded). Every Open starts a new generation, and a result of an
// older generation is dropped, so a slow file never replaces the one the user moved on to.
// The images before and after the current one in the folder are decoded ahead (at most those
// two are kept), so stepping through a folder shows a decoded picture at once.
class TImageViewerDoc : public QObject {
    Q_OBJECT
public:
    explicit TImageViewerDoc(QObject* parent = nullptr);
    ~TImageViewerDoc() override;

    const QImage& Bitmap() const { return m_bitmap; }
    // The picture at about the view's size while the full one decodes; null otherwise.
    const QImage& Preview() const { return m_preview; }
    // The full picture at about the view's size, made on a worker (the first picture of the
    // file, or a quick reduction of a picture decoded ahead): what a view draws while its own
    // smooth copy of a large Bitmap() is made, so that the GUI thread never samples the whole
    // picture. Null when there is none for the current Bitmap() (it goes with any change).
    QImage StandIn() const { return m_standInOf == m_bitmap.cacheKey() && !m_bitmap.isNull() ? m_standIn : QImage(); }
    // The full picture's size once known (from the preview's file header or the picture).
    QSize PictureSize() const { return m_bitmap.isNull() ? m_previewFullSize : m_bitmap.size(); }
    const QImage& UndoBitmap() const { return m_undo; }
    const QString& FileName() const { return m_fileName; }  // empty for an image without a file
    bool Modified() const { return m_modified; }
    const QStringList& Siblings() const { return m_siblings; }  // the folder's images, sorted
    int SiblingIndex() const { return m_siblingIndex; }
    int PageIndex() const { return m_pageIndex; }  // page of a multi-page file
    int PageCount() const { return m_pageCount; }
    const QString& LoadError() const { return m_loadError; }  // why the last load failed
    ViewerLoadState State() const { return m_state; }
    bool IsLoading() const { return m_state == ViewerLoadState::Loading; }
    int Generation() const { return m_generation; }

    // Starts showing the file: empties the undo copy, takes the file name and the folder list
    // at once and decodes on a worker. previewBox, when valid, is the view's size for the first
    // picture. Ends in loaded() or failed(); a failed file leaves an empty picture (never the
    // previous one). A picture decoded ahead is taken at once (loaded() before Open returns).
    void Open(const QString& path, QSize previewBox = {});
    // Loads a page of a multi-page file (0-based); false leaves the picture as it was.
    bool ShowPage(int page);
    bool IsPaged() const;      // a ".tif" or ".tiff" file
    QString PageCaption() const;  // "Page (i / n)"
    // An image handed over without a file: unsaved and modified.
    void SetUntitled(const QImage& image);
    void RefreshSiblings();
    // The current file left the folder (deleted or moved): drops it from the list and makes
    // the one before it current (the first when it was the first). Returns the new index.
    int RemoveCurrentSibling();
    // The current file was renamed within the folder list.
    void ReplaceCurrentSibling(const QString& path);
    // Turns the decoded ahead images off (and frees them); on by default.
    void SetPreloading(bool on);
    int PreloadedCount() const { return int(m_ahead.size()); }
    // Waits until no decode of any viewer document runs (tests and benchmarks); the results
    // arrive with the next turn of the event loop.
    static bool WaitForDecoders(int timeoutMs = 30000);

    void SetModified(bool modified);
    // Takes a still picture in place of an animation; the undo copy is emptied.
    void TakeStill(const QImage& image);

    // Editing: a picture from a file that loaded.
    bool CanEdit() const { return !m_bitmap.isNull() && !m_fileName.isEmpty(); }
    bool CanSave() const { return m_modified && CanEdit(); }
    bool CanUndo() const { return !m_undo.isNull() && m_undo.width() > 0 && m_undo.height() > 0; }
    // Takes the undo copy, then the result as the picture, and marks the document modified.
    void ApplyEdit(QImage result);
    // Frees the undo copy before an edit computes its result (the edit replaces the copy), so
    // a huge picture never has its picture, the old undo copy and the result at once.
    void ReleaseUndo();
    bool Undo();
    // Writes the picture; on success the document's file becomes the file written.
    ImageSaveResult SaveTo(const QString& path);

signals:
    void previewReady();  // Preview() holds the first picture of the file being loaded
    void loaded();        // the full picture of FileName() is in Bitmap()
    void failed(const QString& reason);  // FileName() could not be loaded; LoadError() says why
    void changed();       // the picture changed (edit, undo, page, still frame)
    void modifiedChanged(bool modified);

public:
    // What a worker hands back; public for the worker functions in the source file.
    struct Decoded {
        QString path;
        bool preview = false;
        QImage image;
        QImage standIn;  // of a full picture decoded ahead: at about the view's size, or null
        QSize fullSize;
        int pageCount = 1;
        QString error;  // empty when the image decoded
        qint64 stamp = 0;  // file size and time, to notice a file changed after decoding ahead
    };

private:
    void takeDecoded(const Decoded& d);
    void preloadNeighbours();
    QStringList neighbours() const;  // the paths before and after the current one
    void pruneAhead();               // frees decoded pictures that are no longer neighbours

    QImage m_bitmap, m_preview, m_undo;
    QImage m_standIn;
    qint64 m_standInOf = 0;  // cache key of the bitmap the stand-in shows
    QSize m_viewBox;         // the view's size given to the last Open
    QSize m_previewFullSize;
    QString m_fileName;
    bool m_modified = false;
    QStringList m_siblings;
    int m_siblingIndex = -1;
    int m_pageIndex = 0;
    int m_pageCount = 1;
    QString m_loadError;
    ViewerLoadState m_state = ViewerLoadState::Empty;
    int m_generation = 0;
    bool m_preloading = true;
    struct Ahead {
        QImage image;
        QImage standIn;
        int pageCount = 1;
        qint64 stamp = 0;
    };
    QHash<QString, Ahead> m_ahead;     // decoded neighbours, at most two
    QHash<QString, int> m_aheadBusy;   // neighbours being decoded, by the generation that asked
    QFutureWatcherBase* m_current = nullptr;  // the decode of the file being opened
};

// A stamp of the file's size and modification time.
qint64 FileStamp(const QString& path);
