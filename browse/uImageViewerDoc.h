#pragma once
// The image viewer's document without its widgets: the picture with its one-level undo, the
// file and its pages, the sorted images of its folder, and the zoom steps. The viewer tab and
// the full-screen viewer drive it; tests use it without a window.
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include "foundation/uImageIO.h"

class QFileSystemWatcher;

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

class TImageViewerDoc {
public:
    QImage Bitmap;
    QImage UndoBitmap;
    QString FileName;          // empty for an image without a file
    bool Modified = false;
    QStringList Siblings;      // the folder's images, sorted; empty without a file
    int SiblingIndex = -1;
    int PageIndex = 0;         // page of a multi-page file
    int PageCount = 1;
    QString LoadError;         // why the last load failed; empty after a good one

    // Shows the file: empties the undo copy, loads the first page and refreshes the folder
    // list. A file that cannot be loaded leaves an empty picture (never the previous one)
    // and false; the file name and folder list are still taken.
    bool Load(const QString& path);
    // Loads a page of a multi-page file (0-based); false leaves the picture as it was.
    bool ShowPage(int page);
    bool IsPaged() const;      // a ".tif" or ".tiff" file
    QString PageCaption() const;  // "Page (i / n)"
    // An image handed over without a file: unsaved and modified.
    void SetUntitled(const QImage& image);
    void RefreshSiblings();

    // Editing: a picture from a file that loaded.
    bool CanEdit() const { return !Bitmap.isNull() && !FileName.isEmpty(); }
    bool CanSave() const { return Modified && CanEdit(); }
    bool CanUndo() const { return !UndoBitmap.isNull() && UndoBitmap.width() > 0 && UndoBitmap.height() > 0; }
    void PushUndo();
    // Takes the undo copy, then the result as the picture, and marks the document modified.
    void ApplyEdit(const QImage& result);
    bool Undo();
    // Writes the picture; on success the document's file becomes the file written.
    ImageSaveResult SaveTo(const QString& path);
};
