#pragma once
// Loading and saving image files. The core routines are thread-safe, never show a dialog and
// return a result; the thin wrappers at the end report through the message sink as the
// viewer, quick view and other GUI callers expect.
#include "uImageTypes.h"
#include "uAtomicWrite.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

#include "uFileKinds.h"  // ImageExtensionList

// Extensions match as whole extensions, ".tif" standing for ".tiff" (uFileUtils.h).
// The extensions SaveImageFile writes as they are; any other name is written as ".png".
extern const QString WritableExtensionList;
extern const QString KnownFormatsFilter;
// The known image formats with the program's own document kinds (lists, shows, comics...).
extern const QString KnownFormatsAndDocumentsFilter;
extern const QString WritableFormatsFilter;

// Sets the shared decoder limits and metadata reader up once; every entry point here calls
// it, and it is safe from any thread.
void InitImageCodecs();

// extension: lower-cased with its dot, as LowerFileExt gives it.
bool IsImageExtension(const QString& extension);
bool IsWritableExtension(const QString& extension);
// True when the file's extension is in ImageExtensionList.
bool IsImageFile(const QString& fileName);

// Fits an image size into a box keeping the aspect ratio, enlarging as well as reducing.
// The percentage is held in single precision and the result truncated, so a pixel may be
// lost: (1920, 1080) into (256, 256) gives (255, 143). A zero side gives (0, 0).
QSize ProportionalSize(QSize image, QSize box);
inline QSize FitProportional(QSize image, QSize box) { return ProportionalSize(image, box); }

enum class ImageScaleQuality {
    Fast,   // nearest-neighbour stretch
    Good,   // the shared resampler's linear filter: thumbnails
    Best    // the shared resampler's best filter
};

struct ImageLoadOptions {
    int page = 0;                 // page of a multi-page TIFF (other formats: first image)
    QSize fitBox;                 // when valid: the result is ProportionalSize(image, fitBox)
    ImageScaleQuality quality = ImageScaleQuality::Good;
    bool autoOrient = true;       // apply the EXIF / container orientation
};

// Reads one still image (first frame, or the given TIFF page): opaque pictures as
// Format_RGB32, the rest as Format_ARGB32 (straight alpha). JPEG files
// decode at a reduced DCT size when a fitBox is given, which is the thumbnail fast path.
ImageResult LoadImageFile(const QString& fileName, const ImageLoadOptions& options = {});
// Decodes an in-memory file; the extension (".png", ".tga", ...) picks the reader.
ImageResult LoadImageData(const QByteArray& data, const QString& extension,
                          const ImageLoadOptions& options = {});

// Width and height from the file header, chosen by content, without decoding the pixels
// (our own formats and AVIF/WebP by their headers). Sides are swapped for images whose
// orientation turns them. std::nullopt when no reader recognises the file.
std::optional<QSize> GetImageDimensions(const QString& fileName);
// Bytes the decoded picture of the file will take when loaded with this fit box (JPEG files
// decode at a reduced size, SVG renders at the box size), from the header alone; -1 when
// the header gives no size.
qint64 EstimateDecodeBytes(const QString& fileName, QSize fitBox = {});
// Number of pages (TIFF) or frames (GIF, WebP); 1 for single images, 0 when unreadable.
int ImagePageCount(const QString& fileName);

struct ImageSaveOptions {
    bool replaceExisting = true;  // false: an existing target is an error and stays untouched
    bool trashReplaced = true;    // move a replaced file to the trash rather than dropping it
    int jpegQuality = -1;         // -1: the writer's default
};

struct ImageSaveResult {
    ImageStatus status = ImageStatus::WriteError;
    QString message;
    QString writtenName;          // the name actually written (".gif" becomes ".png")
    WriteStatus writeStatus = WriteStatus::Failed;  // how the file write itself ended
    bool ok() const { return status == ImageStatus::Ok; }
};

// Writes the image in the format its extension names (PNG for unlisted extensions, under a
// ".png" name) through the atomic writer: the file appears complete or not at all, a full
// disk is named in the message, a link at the target is replaced rather than written
// through, and with trashReplaced the old file goes to the trash only after the new one is
// written (a file the trash refuses stays, and the save fails).
ImageSaveResult SaveImageFile(const QString& fileName, const QImage& image,
                              const ImageSaveOptions& options = {});
// The name SaveImageFile writes for a requested name.
QString ImageOutputName(const QString& fileName);

// Encoders shared with SaveImageFile, usable for in-memory output.
QByteArray EncodeWebP(const QImage& image, float quality = 100.f, QString* error = nullptr);
QByteArray EncodeAvif(const QImage& image, int quality = 30, QString* error = nullptr);
QByteArray EncodeCur(const QImage& image, QPoint hotspot = {}, QString* error = nullptr);

// Names of the AV1 codecs libavif offers here (empty when none).
QString AvifDecoderName();
QString AvifEncoderName();

// --- GUI-side wrappers -----------------------------------------------------------------

// Receives user-facing messages (title, text). The default writes them with qWarning; the
// application installs one that shows a warning dialog. Pass nullptr to restore the default.
using ImageMessageSink = std::function<void(const QString& title, const QString& text)>;
void SetImageMessageSink(ImageMessageSink sink);

// Loads into the caller's bitmap. A missing file leaves it unchanged without a message; an
// unlisted extension reports "This file format isn's supported to be loaded as an image!";
// a missing AV1 decoder reports its name and "Missing!". Any failure other than a missing
// file leaves a null bitmap, never the previous picture.
ImageStatus LoadImageFile(const QString& fileName, QImage& bitmap);
// Loads and fits the image into maxWidth x maxHeight (ProportionalSize, so small images are
// enlarged). A missing file leaves the target untouched; any other failure leaves it null.
ImageStatus LoadImageScaled(const QString& fileName, QImage& target, int maxWidth, int maxHeight,
                            bool fast);
