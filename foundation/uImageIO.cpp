#include "uImageIO.h"

#include "uFileKinds.h"
#include "uFileUtils.h"
#include "uResample.h"
#include "readers/uImageReaders.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <QSaveFile>
#include <QThread>
#include <QTransform>

#include <avif/avif.h>
#include <exiv2/exiv2.hpp>
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>

#include <dlfcn.h>

#include <cmath>
#include <memory>
#include <mutex>


const QString WritableExtensionList = QStringLiteral(" .png .jpeg .jpg .bmp .webp .avif .ico .cur");
const QString KnownFormatsFilter = QStringLiteral(
    "Known Formats|*.png;*.jpe;*.jpeg;*.jpg;*.webp;*.svg;*.cur;*.ico;*.ani;*.avif;*.pcx;*.psd;*.xbm;*.lzp;*.tga;*.gif;"
    "*.pdn;*.ora;*.bmp;*.tif;*.tiff;*.pcx");
const QString WritableFormatsFilter = QStringLiteral(
    "Writable Image Formats|*.png;*.jpe;*.jpeg;*.jpg;*.webp;*.cur;*.ico;*.pcx;*.xbm;*.lzp;*.tga;*.gif;*.bmp");

void InitImageCodecs()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Qt's own cap is lower than ours; keep the two in step so that the largest image
        // any reader accepts is the same for every format.
        QImageReader::setAllocationLimit(int(ImageLimits::kMaxPixels * 4 / (1024 * 1024)));
        Exiv2::XmpParser::initialize();
    });
}

bool IsImageExtension(const QString& extension)
{
    static const TExtensionSet set(ImageExtensionList);
    return set.Contains(extension.toLower());
}

bool IsWritableExtension(const QString& extension)
{
    static const TExtensionSet set(WritableExtensionList);
    return set.Contains(extension.toLower());
}

bool IsImageFile(const QString& fileName) { return IsImageExtension(LowerFileExt(fileName)); }

QSize ProportionalSize(QSize image, QSize box)
{
    const double w = image.width(), h = image.height();
    // The percentages are deliberately held in single precision: callers rely on the exact
    // (sometimes one pixel short) sizes this gives.
    const float wp = w != 0 ? float(double(box.width()) / w * 100.0) : 0.f;
    const float hp = h != 0 ? float(double(box.height()) / h * 100.0) : 0.f;
    const double p = hp < wp ? hp : wp;
    return QSize(int(std::trunc(w / 100.0 * p)), int(std::trunc(h / 100.0 * p)));
}

// ---------------------------------------------------------------------------------------
namespace {

const QString kTitle = QStringLiteral("Vistrel 2024");
const QString kUnsupportedText = QStringLiteral("This file format isn's supported to be loaded as an image!");

QMutex g_sinkMutex;
ImageMessageSink g_sink;

void report(const QString& title, const QString& text)
{
    ImageMessageSink sink;
    {
        QMutexLocker lock(&g_sinkMutex);
        sink = g_sink;
    }
    if (sink)
        sink(title, text);
    else
        qWarning().noquote() << title << ":" << text;
}

void initOnce() { InitImageCodecs(); }

QImage toArgb32(QImage img)
{
    if (img.format() != QImage::Format_ARGB32)
        img = img.convertToFormat(QImage::Format_ARGB32);
    return img;
}

QImage scaleTo(const QImage& img, QSize size, ImageScaleQuality quality)
{
    if (img.size() == size)
        return img;
    switch (quality) {
    case ImageScaleQuality::Fast:
        return toArgb32(img.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    case ImageScaleQuality::Best:
        return toArgb32(ResampleImage(img, size, rfBestQuality));
    case ImageScaleQuality::Good:
        break;
    }
    // The linear filter of the shared resampler: a tent over the covered source pixels when
    // shrinking, bilinear when enlarging.
    return toArgb32(ResampleImage(img, size, rfLinear));
}

// The target of a fitted load: never below one pixel, so that a sliver still shows.
QSize fitTarget(QSize display, QSize box)
{
    return ProportionalSize(display, box).expandedTo(QSize(1, 1));
}

// Applies an EXIF orientation (1..8): mirror or flip first, then a clockwise quarter turn.
QImage applyExifOrientation(const QImage& img, int orientation)
{
    bool mirror = false, flip = false, rotate90 = false;
    switch (orientation) {
    case 2: mirror = true; break;
    case 3: mirror = flip = true; break;
    case 4: flip = true; break;
    case 5: flip = rotate90 = true; break;
    case 6: rotate90 = true; break;
    case 7: mirror = rotate90 = true; break;
    case 8: mirror = flip = rotate90 = true; break;
    default: return img;
    }
    QImage out = (mirror || flip) ? img.mirrored(mirror, flip) : img;
    if (rotate90)
        out = out.transformed(QTransform().rotate(90));
    return out;
}

int exifOrientationOf(const QByteArray& exifBlock)
{
    QByteArray blob = exifBlock;
    if (blob.startsWith(QByteArray("Exif\0\0", 6)))
        blob.remove(0, 6);
    if (blob.size() < 8)
        return 1;
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(blob.constData()), blob.size());
        auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (it != exif.end() && it->count() > 0)
            return int(it->toLong());
    } catch (...) {
    }
    return 1;
}

ImageResult tooLarge(QSize s)
{
    return ImageResult::failure(ImageStatus::DecodeError,
                                QStringLiteral("Image too large (%1 x %2)").arg(s.width()).arg(s.height()));
}

// ---- WebP ------------------------------------------------------------------------------

ImageResult decodeWebP(const QByteArray& data, const ImageLoadOptions& o)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    WebPBitstreamFeatures f;
    if (WebPGetFeatures(bytes, size_t(data.size()), &f) != VP8_STATUS_OK)
        return ImageResult::failure(ImageStatus::DecodeError, QStringLiteral("Not a readable WebP file"));
    if (!ImageLimits::sizeAllowed(f.width, f.height))
        return tooLarge(QSize(f.width, f.height));

    QImage img;
    int frames = 1;
    int orientation = 1;
    WebPData wd{bytes, size_t(data.size())};
    if (WebPDemuxer* demux = WebPDemux(&wd)) {
        frames = int(WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT));
        WebPChunkIterator chunk;
        if (o.autoOrient && WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
            orientation = exifOrientationOf(
                QByteArray(reinterpret_cast<const char*>(chunk.chunk.bytes), int(chunk.chunk.size)));
            WebPDemuxReleaseChunkIterator(&chunk);
        }
        WebPDemuxDelete(demux);
    }
    if (f.has_animation) {
        WebPAnimDecoderOptions ao;
        WebPAnimDecoderOptionsInit(&ao);
        ao.color_mode = MODE_BGRA;
        ao.use_threads = 0;
        std::unique_ptr<WebPAnimDecoder, decltype(&WebPAnimDecoderDelete)> dec(WebPAnimDecoderNew(&wd, &ao),
                                                                               &WebPAnimDecoderDelete);
        WebPAnimInfo info;
        uint8_t* buf = nullptr;
        int ts = 0;
        if (!dec || !WebPAnimDecoderGetInfo(dec.get(), &info) ||
            !ImageLimits::sizeAllowed(info.canvas_width, info.canvas_height) ||
            !WebPAnimDecoderGetNext(dec.get(), &buf, &ts))
            return ImageResult::failure(ImageStatus::DecodeError, QStringLiteral("Damaged animated WebP file"));
        img = QImage(int(info.canvas_width), int(info.canvas_height), QImage::Format_ARGB32);
        if (img.isNull())
            return tooLarge(QSize(int(info.canvas_width), int(info.canvas_height)));
        for (int y = 0; y < img.height(); ++y)
            memcpy(img.scanLine(y), buf + size_t(y) * info.canvas_width * 4, size_t(info.canvas_width) * 4);
    } else {
        img = QImage(f.width, f.height, QImage::Format_ARGB32);
        if (img.isNull())
            return tooLarge(QSize(f.width, f.height));
        // QImage::Format_ARGB32 is B, G, R, A in memory on little-endian machines.
        if (!WebPDecodeBGRAInto(bytes, size_t(data.size()), img.bits(), size_t(img.sizeInBytes()),
                                int(img.bytesPerLine())))
            return ImageResult::failure(ImageStatus::DecodeError, QStringLiteral("Damaged WebP file"));
    }
    img = applyExifOrientation(img, orientation);
    if (!o.fitBox.isEmpty())
        img = scaleTo(img, fitTarget(img.size(), o.fitBox), o.quality);
    return ImageResult::success(img, frames);
}

// ---- AVIF ------------------------------------------------------------------------------

QString avifLibraryPath()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&avifVersion), &info) && info.dli_fname)
        return QString::fromLocal8Bit(info.dli_fname);
    return QStringLiteral("libavif");
}

struct AvifDecoderDeleter {
    void operator()(avifDecoder* d) const { avifDecoderDestroy(d); }
};

// Applies the container's rotation (anti-clockwise quarter turns) and then its mirror.
QImage applyAvifTransforms(QImage img, const avifImage* im)
{
    if (im->transformFlags & AVIF_TRANSFORM_IROT) {
        const int angle = im->irot.angle & 3;
        if (angle)
            img = img.transformed(QTransform().rotate(-90.0 * angle));
    }
    if (im->transformFlags & AVIF_TRANSFORM_IMIR)
        img = img.mirrored(im->imir.mode == 1, im->imir.mode == 0);
    return img;
}

ImageResult decodeAvif(const QByteArray& data, const ImageLoadOptions& o)
{
    if (!avifCodecName(AVIF_CODEC_CHOICE_AUTO, AVIF_CODEC_FLAG_CAN_DECODE))
        return ImageResult::failure(ImageStatus::LibraryMissing,
                                    avifLibraryPath() + QStringLiteral(" has no AV1 decoder"));
    std::unique_ptr<avifDecoder, AvifDecoderDeleter> dec(avifDecoderCreate());
    if (!dec)
        return ImageResult::failure(ImageStatus::DecodeError, QStringLiteral("Out of memory"));
    dec->imageSizeLimit = uint32_t(std::min<qint64>(ImageLimits::kMaxPixels, AVIF_DEFAULT_IMAGE_SIZE_LIMIT));
    dec->imageCountLimit = 1;
    dec->ignoreXMP = AVIF_TRUE;
    dec->strictFlags = AVIF_STRICT_DISABLED;
    avifResult r = avifDecoderSetIOMemory(dec.get(), reinterpret_cast<const uint8_t*>(data.constData()),
                                          size_t(data.size()));
    if (r == AVIF_RESULT_OK)
        r = avifDecoderParse(dec.get());
    if (r == AVIF_RESULT_OK && !ImageLimits::sizeAllowed(dec->image->width, dec->image->height))
        return tooLarge(QSize(int(dec->image->width), int(dec->image->height)));
    if (r == AVIF_RESULT_OK)
        r = avifDecoderNextImage(dec.get());
    if (r != AVIF_RESULT_OK)
        return ImageResult::failure(ImageStatus::DecodeError,
                                    QStringLiteral("Damaged AVIF file: ") + QString::fromUtf8(avifResultToString(r)));
    avifImage* im = dec->image;
    QImage img(int(im->width), int(im->height), QImage::Format_ARGB32);
    if (img.isNull())
        return tooLarge(QSize(int(im->width), int(im->height)));
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, im);
    rgb.format = AVIF_RGB_FORMAT_BGRA;
    rgb.depth = 8;
    rgb.pixels = img.bits();
    rgb.rowBytes = uint32_t(img.bytesPerLine());
    r = avifImageYUVToRGB(im, &rgb);
    if (r != AVIF_RESULT_OK)
        return ImageResult::failure(ImageStatus::DecodeError,
                                    QStringLiteral("Damaged AVIF file: ") + QString::fromUtf8(avifResultToString(r)));
    if (o.autoOrient)
        img = applyAvifTransforms(img, im);
    if (!o.fitBox.isEmpty())
        img = scaleTo(img, fitTarget(img.size(), o.fitBox), o.quality);
    return ImageResult::success(img, int(dec->imageCount));
}

bool looksLikeWebP(const QByteArray& head)
{
    return head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
}

bool looksLikeAvif(const QByteArray& head)
{
    return head.size() >= 12 && head.mid(4, 4) == "ftyp" && (head.mid(8, 4) == "avif" || head.mid(8, 4) == "avis");
}

// ---- Qt readers ------------------------------------------------------------------------

// The largest DCT reduction (1/8, 1/4, 1/2) that still decodes at least the target size.
QSize jpegReducedSize(QSize stored, QSize target)
{
    for (int d : {8, 4, 2}) {
        const QSize s((stored.width() + d - 1) / d, (stored.height() + d - 1) / d);
        if (s.width() >= target.width() && s.height() >= target.height())
            return s;
    }
    return stored;
}

ImageResult readWithQt(QImageReader& reader, const ImageLoadOptions& o)
{
    reader.setAutoTransform(o.autoOrient);
    const QByteArray fmt = reader.format();
    if (fmt.isEmpty())
        return ImageResult::failure(ImageStatus::Unsupported, QStringLiteral("Unknown image format"));
    // Count first: Qt's TIFF handler miscounts once the header has been read for the size.
    int pages = 1;
    if (fmt == "tiff" || fmt == "gif" || fmt == "ico" || fmt == "cur")
        pages = std::max(1, reader.imageCount());
    const QSize stored = reader.size();
    if (stored.isValid() && !ImageLimits::sizeAllowed(stored.width(), stored.height()))
        return tooLarge(stored);

    if (fmt == "ico" || fmt == "cur") {
        // An icon holds several sizes: show the largest.
        QImage best;
        for (int i = 0; i < pages; ++i) {
            if (i > 0 && !reader.jumpToImage(i))
                break;
            QImage frame = reader.read();
            if (!frame.isNull() && qint64(frame.width()) * frame.height() > qint64(best.width()) * best.height())
                best = frame;
        }
        if (best.isNull())
            return ImageResult::failure(ImageStatus::DecodeError, reader.errorString());
        best = toArgb32(best);
        if (!o.fitBox.isEmpty())
            best = scaleTo(best, fitTarget(best.size(), o.fitBox), o.quality);
        return ImageResult::success(best, pages);
    }

    if (o.page > 0 && (o.page >= pages || !reader.jumpToImage(o.page)))
        return ImageResult::failure(ImageStatus::DecodeError, QStringLiteral("The file has no page %1").arg(o.page + 1));

    QSize target;
    if (!o.fitBox.isEmpty() && stored.isValid()) {
        const bool turned = o.autoOrient && (reader.transformation() & QImageIOHandler::TransformationRotate90);
        const QSize display = turned ? stored.transposed() : stored;
        target = fitTarget(display, o.fitBox);
        const QSize storedTarget = turned ? target.transposed() : target;
        if (fmt == "jpeg")
            reader.setScaledSize(jpegReducedSize(stored, storedTarget));
        else if (fmt == "svg" || fmt == "svgz")
            reader.setScaledSize(storedTarget);
    }
    QImage img = reader.read();
    if (img.isNull())
        return ImageResult::failure(ImageStatus::DecodeError, reader.errorString());
    img = toArgb32(img);
    if (!o.fitBox.isEmpty()) {
        if (!target.isValid())
            target = fitTarget(img.size(), o.fitBox);
        img = scaleTo(img, target, o.quality);
    }
    return ImageResult::success(img, pages);
}

ImageResult readDataWithQt(const QByteArray& data, const QByteArray& format, const ImageLoadOptions& o)
{
    QBuffer buf;
    buf.setData(data);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, format);
    ImageResult r = readWithQt(reader, o);
    if (!r.ok() && !format.isEmpty()) {
        // Misnamed files: let the content decide.
        buf.seek(0);
        QImageReader byContent(&buf);
        byContent.setDecideFormatFromContent(true);
        ImageResult second = readWithQt(byContent, o);
        if (second.ok())
            return second;
    }
    return r;
}

std::optional<QSize> probeOwnFormat(const QString& ext, const QByteArray& head)
{
    if (ext == QLatin1String(".tga")) return ProbeTGASize(head);
    if (ext == QLatin1String(".pcx")) return ProbePCXSize(head);
    if (ext == QLatin1String(".psd")) return ProbePSDSize(head);
    if (ext == QLatin1String(".ani")) return ProbeANISize(head);
    if (ext == QLatin1String(".ora")) return ProbeORASize(head);
    if (ext == QLatin1String(".pdn")) return ProbePDNSize(head);
    if (ext == QLatin1String(".lzp")) return ProbeLZPSize(head);
    return std::nullopt;
}

ImageResult readOwnFormat(const QString& ext, const QByteArray& data)
{
    if (ext == QLatin1String(".tga")) return ReadTGA(data);
    if (ext == QLatin1String(".pcx")) return ReadPCX(data);
    if (ext == QLatin1String(".psd")) return ReadPSD(data);
    if (ext == QLatin1String(".ani")) return ReadANI(data);
    if (ext == QLatin1String(".ora")) return ReadORA(data);
    if (ext == QLatin1String(".pdn")) return ReadPDN(data);
    if (ext == QLatin1String(".lzp")) return ReadLZP(data);
    return ImageResult::failure(ImageStatus::Unsupported, QStringLiteral("No reader for ") + ext);
}

bool isOwnFormat(const QString& ext)
{
    static const QStringList own = {QStringLiteral(".tga"), QStringLiteral(".pcx"), QStringLiteral(".psd"),
                                    QStringLiteral(".ani"), QStringLiteral(".ora"), QStringLiteral(".pdn"),
                                    QStringLiteral(".lzp")};
    return own.contains(ext);
}

QByteArray qtFormatForExtension(const QString& ext)
{
    if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg") || ext == QLatin1String(".jpe"))
        return "jpeg";
    if (ext == QLatin1String(".tif") || ext == QLatin1String(".tiff"))
        return "tiff";
    if (ext == QLatin1String(".svg"))
        return "svg";
    static const QList<QByteArray> known = QImageReader::supportedImageFormats();
    if (ext.size() > 1 && known.contains(ext.mid(1).toLatin1()))
        return ext.mid(1).toLatin1();
    return {};  // leading parts such as ".jp": decided by content
}

ImageResult decodeByExtension(const QByteArray& data, const QString& ext, const ImageLoadOptions& o)
{
    if (data.isEmpty())
        return ImageResult::failure(ImageStatus::DecodeError, QStringLiteral("The file is empty"));
    const QByteArray head = data.left(16);
    if (ext == QLatin1String(".webp") || looksLikeWebP(head))
        return decodeWebP(data, o);
    if (ext == QLatin1String(".avif") || looksLikeAvif(head))
        return decodeAvif(data, o);
    if (isOwnFormat(ext)) {
        ImageResult own = readOwnFormat(ext, data);
        if (own.ok()) {
            own.image = toArgb32(own.image);
            if (!o.fitBox.isEmpty())
                own.image = scaleTo(own.image, fitTarget(own.image.size(), o.fitBox), o.quality);
            return own;
        }
        // A misnamed file of another format still loads by its content.
        ImageResult byContent = readDataWithQt(data, {}, o);
        return byContent.ok() ? byContent : own;
    }
    return readDataWithQt(data, qtFormatForExtension(ext), o);
}

bool readWholeFile(const QString& fileName, QByteArray& out, QString& error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return false;
    }
    // Files bigger than any image we accept plus generous container overhead are refused
    // before reading them into memory.
    if (f.size() > ImageLimits::kMaxPixels * 4 + (qint64(64) << 20)) {
        error = QStringLiteral("The file is too large");
        return false;
    }
    out = f.readAll();
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------

ImageResult LoadImageData(const QByteArray& data, const QString& extension, const ImageLoadOptions& options)
{
    initOnce();
    return decodeByExtension(data, extension.toLower(), options);
}

ImageResult LoadImageFile(const QString& fileName, const ImageLoadOptions& options)
{
    initOnce();
    const QFileInfo fi(fileName);
    if (fileName.isEmpty() || !fi.exists() || fi.isDir())
        return ImageResult::failure(ImageStatus::Missing, QStringLiteral("File is Missing: ") + fileName);
    const QString ext = LowerFileExt(fileName);
    if (!IsImageExtension(ext) && ext != QLatin1String(".svg"))
        return ImageResult::failure(ImageStatus::Unsupported, kUnsupportedText);

    const bool streamWithQt = ext != QLatin1String(".webp") && ext != QLatin1String(".avif") && !isOwnFormat(ext);
    if (streamWithQt) {
        // Qt formats decode straight from the file, which keeps large JPEGs out of memory.
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return ImageResult::failure(ImageStatus::DecodeError, file.errorString());
        if (file.size() == 0)
            return ImageResult::failure(ImageStatus::DecodeError, QStringLiteral("The file is empty"));
        const QByteArray head = file.peek(16);
        if (!looksLikeWebP(head) && !looksLikeAvif(head)) {
            QImageReader reader(&file, qtFormatForExtension(ext));
            ImageResult r = readWithQt(reader, options);
            if (r.ok())
                return r;
            file.seek(0);
            QImageReader byContent(&file);
            byContent.setDecideFormatFromContent(true);
            ImageResult second = readWithQt(byContent, options);
            return second.ok() ? second : r;
        }
    }
    QByteArray data;
    QString error;
    if (!readWholeFile(fileName, data, error))
        return ImageResult::failure(ImageStatus::DecodeError, error);
    return decodeByExtension(data, ext, options);
}

std::optional<QSize> GetImageDimensions(const QString& fileName)
{
    initOnce();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.peek(64 * 1024);
    const QString ext = LowerFileExt(fileName);
    if (isOwnFormat(ext)) {
        if (auto s = probeOwnFormat(ext, head))
            return s;
    }
    if (looksLikeWebP(head)) {
        const QByteArray data = file.readAll();
        int w = 0, h = 0;
        if (!WebPGetInfo(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), &w, &h))
            return std::nullopt;
        WebPData wd{reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())};
        if (WebPDemuxer* demux = WebPDemux(&wd)) {
            WebPChunkIterator chunk;
            if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
                const int o = exifOrientationOf(
                    QByteArray(reinterpret_cast<const char*>(chunk.chunk.bytes), int(chunk.chunk.size)));
                if (o >= 5)
                    std::swap(w, h);
                WebPDemuxReleaseChunkIterator(&chunk);
            }
            WebPDemuxDelete(demux);
        }
        return QSize(w, h);
    }
    if (looksLikeAvif(head)) {
        const QByteArray data = file.readAll();
        std::unique_ptr<avifDecoder, AvifDecoderDeleter> dec(avifDecoderCreate());
        if (!dec || avifDecoderSetIOMemory(dec.get(), reinterpret_cast<const uint8_t*>(data.constData()),
                                           size_t(data.size())) != AVIF_RESULT_OK)
            return std::nullopt;
        dec->strictFlags = AVIF_STRICT_DISABLED;
        if (avifDecoderParse(dec.get()) != AVIF_RESULT_OK)
            return std::nullopt;
        QSize s(int(dec->image->width), int(dec->image->height));
        if ((dec->image->transformFlags & AVIF_TRANSFORM_IROT) && (dec->image->irot.angle & 1))
            s.transpose();
        return s;
    }
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    QSize s = reader.size();
    if (s.isEmpty())  // a header with a side of zero names no image
        return std::nullopt;
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        s.transpose();
    return s;
}

int ImagePageCount(const QString& fileName)
{
    initOnce();
    const QString ext = LowerFileExt(fileName);
    if (ext == QLatin1String(".webp") || ext == QLatin1String(".avif") || isOwnFormat(ext)) {
        ImageResult r = LoadImageFile(fileName);
        return r.ok() ? r.pageCount : 0;
    }
    QImageReader reader(fileName);
    if (!reader.canRead())
        return 0;
    return std::max(1, reader.imageCount());
}

// ---- Writing ---------------------------------------------------------------------------

QString AvifDecoderName()
{
    const char* n = avifCodecName(AVIF_CODEC_CHOICE_AUTO, AVIF_CODEC_FLAG_CAN_DECODE);
    return n ? QString::fromLatin1(n) : QString();
}

QString AvifEncoderName()
{
    const char* n = avifCodecName(AVIF_CODEC_CHOICE_AUTO, AVIF_CODEC_FLAG_CAN_ENCODE);
    return n ? QString::fromLatin1(n) : QString();
}

QByteArray EncodeWebP(const QImage& image, float quality, QString* error)
{
    const QImage img = toArgb32(image);
    if (img.width() > WEBP_MAX_DIMENSION || img.height() > WEBP_MAX_DIMENSION) {
        if (error)
            *error = QStringLiteral("WebP images are limited to %1 pixels a side").arg(WEBP_MAX_DIMENSION);
        return {};
    }
    uint8_t* out = nullptr;
    const size_t n = WebPEncodeBGRA(img.constBits(), img.width(), img.height(), int(img.bytesPerLine()), quality, &out);
    QByteArray bytes;
    if (n > 0 && out)
        bytes = QByteArray(reinterpret_cast<const char*>(out), qsizetype(n));
    else if (error)
        *error = QStringLiteral("WebP encoding failed");
    WebPFree(out);
    return bytes;
}

QByteArray EncodeAvif(const QImage& image, int quality, QString* error)
{
    auto fail = [&](const QString& m) {
        if (error)
            *error = m;
        return QByteArray();
    };
    if (!avifCodecName(AVIF_CODEC_CHOICE_AUTO, AVIF_CODEC_FLAG_CAN_ENCODE))
        return fail(avifLibraryPath() + QStringLiteral(" has no AV1 encoder"));
    const QImage img = toArgb32(image);
    std::unique_ptr<avifImage, decltype(&avifImageDestroy)> im(
        avifImageCreate(uint32_t(img.width()), uint32_t(img.height()), 8, AVIF_PIXEL_FORMAT_YUV420), &avifImageDestroy);
    if (!im)
        return fail(QStringLiteral("Out of memory"));
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, im.get());
    rgb.format = AVIF_RGB_FORMAT_BGRA;
    rgb.depth = 8;
    rgb.pixels = const_cast<uint8_t*>(img.constBits());
    rgb.rowBytes = uint32_t(img.bytesPerLine());
    avifResult r = avifImageRGBToYUV(im.get(), &rgb);
    if (r != AVIF_RESULT_OK)
        return fail(QString::fromUtf8(avifResultToString(r)));
    std::unique_ptr<avifEncoder, decltype(&avifEncoderDestroy)> enc(avifEncoderCreate(), &avifEncoderDestroy);
    if (!enc)
        return fail(QStringLiteral("Out of memory"));
    // The encoder here takes quantizers (0 best .. 63 worst); a quality q on the 0..100
    // scale maps to ((100 - q) * 63 + 50) / 100, for colour and alpha alike.
    const int q = std::clamp(quality, 0, 100);
    const int quantizer = ((100 - q) * 63 + 50) / 100;
    enc->minQuantizer = enc->maxQuantizer = quantizer;
    enc->minQuantizerAlpha = enc->maxQuantizerAlpha = quantizer;
    enc->speed = AVIF_SPEED_DEFAULT;
    enc->maxThreads = std::clamp(QThread::idealThreadCount(), 1, 8);
    avifRWData out = AVIF_DATA_EMPTY;
    r = avifEncoderWrite(enc.get(), im.get(), &out);
    if (r != AVIF_RESULT_OK) {
        avifRWDataFree(&out);
        return fail(QString::fromUtf8(avifResultToString(r)));
    }
    QByteArray bytes(reinterpret_cast<const char*>(out.data), qsizetype(out.size));
    avifRWDataFree(&out);
    return bytes;
}

namespace {
QByteArray encodeWithQt(const QImage& image, const QByteArray& format, int quality, QString* error)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image)) {
        if (error)
            *error = writer.errorString();
        return {};
    }
    return bytes;
}

void appendLE(QByteArray& b, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}

// Qt's BMP writer drops alpha (24 bits). Images with an alpha channel are written as 32-bit
// BMPs with a version-4 header whose bit fields include the alpha mask.
QByteArray encodeBmpWithAlpha(const QImage& image)
{
    const QImage img = toArgb32(image);
    const quint32 w = quint32(img.width()), h = quint32(img.height());
    const quint64 pixelBytes = quint64(w) * h * 4;
    if (pixelBytes > 0x7fff0000ull)
        return {};
    QByteArray b;
    b.reserve(int(14 + 108 + pixelBytes));
    b.append("BM");
    appendLE(b, quint32(14 + 108 + pixelBytes), 4);
    appendLE(b, 0, 4);
    appendLE(b, 14 + 108, 4);
    appendLE(b, 108, 4);        // header size: version 4
    appendLE(b, w, 4);
    appendLE(b, h, 4);          // positive: rows bottom-up
    appendLE(b, 1, 2);
    appendLE(b, 32, 2);
    appendLE(b, 3, 4);          // bit fields
    appendLE(b, quint32(pixelBytes), 4);
    appendLE(b, 2835, 4);       // 72 dpi
    appendLE(b, 2835, 4);
    appendLE(b, 0, 4);
    appendLE(b, 0, 4);
    appendLE(b, 0x00ff0000u, 4);
    appendLE(b, 0x0000ff00u, 4);
    appendLE(b, 0x000000ffu, 4);
    appendLE(b, 0xff000000u, 4);
    appendLE(b, 0x73524742u, 4);  // sRGB
    b.append(QByteArray(48, '\0'));  // end points and gamma, unused for sRGB
    for (int y = int(h) - 1; y >= 0; --y)
        b.append(reinterpret_cast<const char*>(img.constScanLine(y)), int(w) * 4);
    return b;
}

void putLE16(QByteArray& b, int at, quint16 v)
{
    b[at] = char(v & 0xff);
    b[at + 1] = char(v >> 8);
}
} // namespace

QByteArray EncodeCur(const QImage& image, QPoint hotspot, QString* error)
{
    QImage img = toArgb32(image);
    // Directory entries hold one byte per side (0 meaning 256).
    if (img.width() > 256 || img.height() > 256)
        img = scaleTo(img, ProportionalSize(img.size(), QSize(256, 256)).expandedTo(QSize(1, 1)),
                      ImageScaleQuality::Best);
    // A cursor file is an icon file with type 2 whose entries carry the hotspot where an
    // icon has its planes and bit count.
    QByteArray bytes = encodeWithQt(img, "ico", -1, error);
    if (bytes.size() < 22)
        return {};
    putLE16(bytes, 2, 2);
    const int count = quint8(bytes[4]) | (quint8(bytes[5]) << 8);
    for (int i = 0; i < count && 6 + 16 * (i + 1) <= bytes.size(); ++i) {
        putLE16(bytes, 6 + 16 * i + 4, quint16(std::clamp(hotspot.x(), 0, img.width() - 1)));
        putLE16(bytes, 6 + 16 * i + 6, quint16(std::clamp(hotspot.y(), 0, img.height() - 1)));
    }
    return bytes;
}

QString ImageOutputName(const QString& fileName)
{
    const QString ext = LowerFileExt(fileName);
    if (IsWritableExtension(ext))
        return fileName;
    return fileName.left(fileName.size() - ext.size()) + QStringLiteral(".png");
}

ImageSaveResult SaveImageFile(const QString& fileName, const QImage& image, const ImageSaveOptions& options)
{
    initOnce();
    ImageSaveResult res;
    auto fail = [&](ImageStatus s, const QString& m) {
        res.status = s;
        res.message = m;
        return res;
    };
    if (fileName.trimmed().isEmpty())
        return fail(ImageStatus::WriteError, QStringLiteral("No file name given"));
    if (image.isNull())
        return fail(ImageStatus::WriteError, QStringLiteral("There is no image to save"));
    const QString outName = ImageOutputName(fileName);
    res.writtenName = outName;
    const QString ext = LowerFileExt(outName);

    QString error;
    QByteArray bytes;
    if (ext == QLatin1String(".png"))
        bytes = encodeWithQt(image, "png", -1, &error);
    else if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg"))
        bytes = encodeWithQt(image.convertToFormat(QImage::Format_RGB32), "jpeg", options.jpegQuality, &error);
    else if (ext == QLatin1String(".bmp"))
        bytes = image.hasAlphaChannel() ? encodeBmpWithAlpha(image) : encodeWithQt(image, "bmp", -1, &error);
    else if (ext == QLatin1String(".ico"))
        bytes = encodeWithQt(image.width() > 256 || image.height() > 256
                                 ? scaleTo(toArgb32(image), ProportionalSize(image.size(), QSize(256, 256)).expandedTo(QSize(1, 1)),
                                           ImageScaleQuality::Best)
                                 : image,
                             "ico", -1, &error);
    else if (ext == QLatin1String(".cur"))
        bytes = EncodeCur(image, {}, &error);
    else if (ext == QLatin1String(".webp"))
        bytes = EncodeWebP(image, 100.f, &error);
    else if (ext == QLatin1String(".avif")) {
        bytes = EncodeAvif(image, 30, &error);
        if (bytes.isEmpty() && !avifCodecName(AVIF_CODEC_CHOICE_AUTO, AVIF_CODEC_FLAG_CAN_ENCODE))
            return fail(ImageStatus::LibraryMissing, error);
    } else
        return fail(ImageStatus::Unsupported, QStringLiteral("No image writer for ") + ext + QStringLiteral(" files"));
    if (bytes.isEmpty())
        return fail(ImageStatus::WriteError, error.isEmpty() ? QStringLiteral("Encoding failed") : error);

    const QFileInfo target(outName);
    if (target.exists() && !options.replaceExisting)
        return fail(ImageStatus::WriteError, QStringLiteral("The file already exists: ") + outName);
    if (target.isDir())
        return fail(ImageStatus::WriteError, QStringLiteral("A folder has that name: ") + outName);

    QSaveFile out(outName);
    if (!out.open(QIODevice::WriteOnly))
        return fail(ImageStatus::WriteError, out.errorString());
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return fail(ImageStatus::WriteError, out.errorString());
    }
    if (target.exists() && options.trashReplaced)
        MoveToTrash(outName);  // best effort: without a trash the rename replaces it
    if (!out.commit())
        return fail(ImageStatus::WriteError, out.errorString());
    res.status = ImageStatus::Ok;
    return res;
}

// ---- GUI-side wrappers -----------------------------------------------------------------

void SetImageMessageSink(ImageMessageSink sink)
{
    QMutexLocker lock(&g_sinkMutex);
    g_sink = std::move(sink);
}

ImageStatus LoadImageFile(const QString& fileName, QImage& bitmap)
{
    ImageResult r = LoadImageFile(fileName, ImageLoadOptions{});
    switch (r.status) {
    case ImageStatus::Missing:
        return r.status;  // silently, the bitmap as it was
    case ImageStatus::Ok:
        bitmap = r.image;
        return r.status;
    case ImageStatus::Unsupported:
        if (r.message == kUnsupportedText)
            report(kTitle, kUnsupportedText);
        break;
    case ImageStatus::LibraryMissing:
        if (LowerFileExt(fileName) == QLatin1String(".avif"))
            report(QString(), avifLibraryPath() + QStringLiteral("\n\r") + QStringLiteral("Missing!"));
        break;
    default:
        break;
    }
    bitmap = QImage();
    return r.status;
}

ImageStatus LoadImageScaled(const QString& fileName, QImage& target, int maxWidth, int maxHeight, bool fast)
{
    ImageLoadOptions o;
    o.fitBox = QSize(maxWidth, maxHeight);
    o.quality = fast ? ImageScaleQuality::Fast : ImageScaleQuality::Best;
    if (o.fitBox.isEmpty()) {
        // A zero box fits nothing: an empty picture, as the fitting rule gives.
        if (QFileInfo::exists(fileName))
            target = QImage();
        return ImageStatus::Ok;
    }
    ImageResult r = LoadImageFile(fileName, o);
    if (r.status == ImageStatus::Missing)
        return r.status;
    if (r.status == ImageStatus::Unsupported && r.message == kUnsupportedText)
        report(kTitle, kUnsupportedText);
    target = r.ok() ? r.image : QImage();
    return r.status;
}
