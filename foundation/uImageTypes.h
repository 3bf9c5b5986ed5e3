#pragma once
// Result types shared by every image reader and writer. Decoding never shows a dialog and is
// safe to call from worker threads: a reader returns the image or a status with a message.
#include <QImage>
#include <QString>

enum class ImageStatus {
    Ok,
    Missing,          // the file does not exist
    Unsupported,      // no reader or writer for this extension or content
    LibraryMissing,   // the codec library is not available
    DecodeError,      // the file is damaged, truncated, empty or exceeds the size limits
    Unreadable,       // the file exists but cannot be opened or read (permissions, I/O)
    WriteError        // the output could not be written
};

struct ImageResult {
    QImage image;                  // null unless status is Ok
    ImageStatus status = ImageStatus::Unsupported;
    QString message;               // human-readable reason when status is not Ok
    int pageCount = 1;             // pages or frames in the file, where known

    bool ok() const { return status == ImageStatus::Ok && !image.isNull(); }
    static ImageResult failure(ImageStatus s, const QString& msg)
    {
        ImageResult r;
        r.status = s;
        r.message = msg;
        return r;
    }
    static ImageResult success(QImage img, int pages = 1)
    {
        ImageResult r;
        r.image = std::move(img);
        r.status = ImageStatus::Ok;
        r.pageCount = pages;
        return r;
    }
};

namespace ImageLimits {
// Largest image any reader will allocate: 2^28 pixels (16384 x 16384) at 4 bytes each = 1 GiB.
constexpr qint64 kMaxPixels = qint64(1) << 28;
constexpr int kMaxSide = 65535;
// Largest uncompressed member read from an archive-based image format (ORA).
constexpr qint64 kMaxArchiveMember = qint64(512) << 20;
// Largest XML text (an ORA stack, an SVG document, inflated) a reader parses.
constexpr qint64 kMaxXmlText = qint64(8) << 20;
inline bool sizeAllowed(qint64 w, qint64 h)
{
    return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels;
}
}
