#include "uImageIO.h"

#include "uFileKinds.h"
#include "uNativePath.h"
#include "uAtomicWrite.h"
#include "uCodecModule.h"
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
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QThread>
#include <QTransform>

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>

#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

#include <cmath>
#include <memory>
#include <mutex>


const QString WritableExtensionList = QStringLiteral(" .png .jpeg .jpg .bmp .webp .avif .ico .cur");
const QString KnownFormatsFilter = QStringLiteral(
    "Known Formats|*.png;*.jpe;*.jpeg;*.jpg;*.webp;*.svg;*.cur;*.ico;*.ani;*.avif;*.pcx;*.psd;*.xbm;*.lzp;*.tga;*.gif;"
    "*.pdn;*.ora;*.bmp;*.tif;*.tiff;*.pcx");
const QString KnownFormatsAndDocumentsFilter = QStringLiteral(
    "Known Formats|*.png;*.jpe;*.jpeg;*.jpg;*.webp;*.svg;*.cur;*.ico;*.ani;*.avif;*.pcx;*.psd;*.xbm;*.lzp;*.tga;*.gif;"
    "*.pdn;*.ora;*.bmp;*.tif;*.tiff;*.pzCollection;*.ivList;*.vtSlideShow;*.vtlist;*.vtGallery;*.cbz;*.cbr;*.cb7;"
    "*.cpub;*.tkLst;*.tlib;*.xbml;*.vthfg;*.zip;*.mxFile");
const QString WritableFormatsFilter = QStringLiteral(
    "Writable Image Formats|*.png;*.jpe;*.jpeg;*.jpg;*.webp;*.cur;*.ico;*.pcx;*.xbm;*.lzp;*.tga;*.gif;*.bmp");

void InitImageCodecs()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Qt's own cap is lower than ours; keep the two in step so that the largest image
        // any reader accepts is the same for every format.
        QImageReader::setAllocationLimit(int(ImageLimits::kMaxPixels * 4 / (1024 * 1024)));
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

// Converts in place where the pixel size allows (RGB32, premultiplied ARGB32), so a decoded
// picture is not copied once more at full size.
QImage toArgb32(QImage img)
{
    if (img.format() != QImage::Format_ARGB32)
        img.convertTo(QImage::Format_ARGB32);
    return img;
}

// The format a decoded picture is kept in: opaque pictures stay Format_RGB32 (nothing to
// carry in an alpha byte, and no second full-size buffer), the rest become Format_ARGB32
// (straight alpha). Converts in place where the pixel size allows.
QImage toWorkingFormat(QImage img)
{
    const QImage::Format f = img.format();
    if (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32)
        return img;
    img.convertTo(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return img;
}

// Pixels in B, G, R, A memory order for the encoders: RGB32 already is (its fourth byte is
// always 0xff), so only other formats are converted.
QImage toBgraBytes(const QImage& img)
{
    if (img.format() == QImage::Format_RGB32 || img.format() == QImage::Format_ARGB32)
        return img;
    return toArgb32(img);
}

// True when every pixel of an ARGB32 image is opaque.
bool allOpaque(const QImage& img)
{
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(row[x]) != 255)
                return false;
    }
    return true;
}

// What the PNG writer gets: an image without alpha, or whose alpha is opaque everywhere,
// is written as RGB (colour type 2) rather than RGBA; the opaque ARGB32 case is viewed
// as RGB32 over the same pixels, without a copy.
QImage pngSource(const QImage& image)
{
    if (image.format() == QImage::Format_ARGB32 && allOpaque(image))
        return QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(), QImage::Format_RGB32);
    return image;
}

QImage scaleTo(const QImage& img, QSize size, ImageScaleQuality quality)
{
    if (img.size() == size)
        return img;
    switch (quality) {
    case ImageScaleQuality::Fast:
        return toWorkingFormat(img.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    case ImageScaleQuality::Best:
        return toWorkingFormat(ResampleImage(img, size, rfBestQuality));
    case ImageScaleQuality::Good:
        break;
    }
    // The linear filter of the shared resampler: a tent over the covered source pixels when
    // shrinking, bilinear when enlarging.
    return toWorkingFormat(ResampleImage(img, size, rfLinear));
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
    const TCodecModuleApi* codecs = CodecModule();
    return codecs ? codecs->ExifOrientation(blob) : 1;
}

ImageResult tooLarge(QSize s)
{
    return ImageResult::failure(ImageStatus::DecodeError,
                                QStringLiteral("Larger than the decoder's limit: %1 x %2 pixels (at most %3)")
                                    .arg(s.width()).arg(s.height()).arg(ImageLimits::kMaxPixels));
}

const QString kNotAPicture = QStringLiteral("Not a picture: no image reader recognises the content");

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
    std::unique_ptr<WebPDemuxer, decltype(&WebPDemuxDelete)> demux(WebPDemux(&wd), &WebPDemuxDelete);
    if (demux) {
        frames = int(WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT));
        WebPChunkIterator chunk;
        if (o.autoOrient && WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk)) {
            orientation = exifOrientationOf(
                QByteArray(reinterpret_cast<const char*>(chunk.chunk.bytes), int(chunk.chunk.size)));
            WebPDemuxReleaseChunkIterator(&chunk);
        }
    }
    if (f.has_animation) {
        // Only the first frame is shown. It lies on a transparent canvas, so it is decoded
        // straight into the picture at its offset: one canvas-sized buffer, where the
        // animation decoder would hold two of its own besides ours.
        if (!demux)
            return ImageResult::failure(ImageStatus::DecodeError, QStringLiteral("Damaged animated WebP file"));
        const qint64 cw = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
        const qint64 ch = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
        if (!ImageLimits::sizeAllowed(cw, ch))
            return tooLarge(QSize(int(cw), int(ch)));
        WebPIterator it;
        if (!WebPDemuxGetFrame(demux.get(), 1, &it))
            return ImageResult::failure(ImageStatus::DecodeError, QStringLiteral("Damaged animated WebP file"));
        const bool inside = it.x_offset >= 0 && it.y_offset >= 0 && it.width > 0 && it.height > 0
            && qint64(it.x_offset) + it.width <= cw && qint64(it.y_offset) + it.height <= ch;
        if (inside) {
            img = QImage(int(cw), int(ch), QImage::Format_ARGB32);
            if (!img.isNull())
                img.fill(0);
        }
        bool decoded = false;
        if (!img.isNull()) {
            const qsizetype bpl = img.bytesPerLine();
            uint8_t* at = img.bits() + qsizetype(it.y_offset) * bpl + qsizetype(it.x_offset) * 4;
            const size_t room = size_t(bpl) * size_t(it.height - 1) + size_t(it.width) * 4;
            decoded = WebPDecodeBGRAInto(it.fragment.bytes, it.fragment.size, at, room, int(bpl)) != nullptr;
        }
        WebPDemuxReleaseIterator(&it);
        if (!inside)
            return ImageResult::failure(ImageStatus::DecodeError, QStringLiteral("Damaged animated WebP file"));
        if (img.isNull())
            return tooLarge(QSize(int(cw), int(ch)));
        if (!decoded)
            return ImageResult::failure(ImageStatus::DecodeError, QStringLiteral("Damaged animated WebP file"));
    } else {
        // B, G, R, A in memory on little-endian machines; an opaque picture's fourth byte is
        // 0xff, which is what Format_RGB32 holds there.
        img = QImage(f.width, f.height, f.has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (img.isNull())
            return tooLarge(QSize(f.width, f.height));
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
    const TCodecModuleApi* codecs = CodecModule();
    return codecs ? codecs->AvifLibraryPath() : CodecModuleMissingText();
}

ImageResult decodeAvif(const QByteArray& data, const ImageLoadOptions& o)
{
    const TCodecModuleApi* codecs = CodecModule();
    if (!codecs)
        return ImageResult::failure(ImageStatus::LibraryMissing, CodecModuleMissingText());
    QImage img;
    int frames = 0;
    QSize size;
    QString error;
    switch (codecs->DecodeAvif(data, o.autoOrient, img, frames, size, error)) {
    case AvifDecodeStatus::Ok:
        break;
    case AvifDecodeStatus::NoDecoder:
        return ImageResult::failure(ImageStatus::LibraryMissing, error);
    case AvifDecodeStatus::TooLarge:
        return tooLarge(size);
    case AvifDecodeStatus::OutOfMemory:
        return ImageResult::failure(ImageStatus::DecodeError, QStringLiteral("Out of memory"));
    case AvifDecodeStatus::Damaged:
        return ImageResult::failure(ImageStatus::DecodeError, QStringLiteral("Damaged AVIF file: ") + error);
    }
    if (!o.fitBox.isEmpty())
        img = scaleTo(img, fitTarget(img.size(), o.fitBox), o.quality);
    return ImageResult::success(img, frames);
}

bool looksLikeWebP(const QByteArray& head)
{
    return head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
}

bool looksLikeAvif(const QByteArray& head)
{
    return head.size() >= 12 && head.mid(4, 4) == "ftyp" && (head.mid(8, 4) == "avif" || head.mid(8, 4) == "avis");
}

// ---- SVG -------------------------------------------------------------------------------

// Largest SVG text rendered (after inflating a compressed one).
constexpr qint64 kMaxSvgText = qint64(64) << 20;

bool isSvgFormat(const QByteArray& fmt) { return fmt == "svg" || fmt == "svgz"; }

// Inflates a gzip stream, refusing output beyond `cap` bytes.
bool gunzipCapped(const QByteArray& in, QByteArray& out, qint64 cap)
{
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    char buf[65536];
    int r = Z_OK;
    while (r != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END)
            break;
        const qint64 n = qint64(sizeof buf - z.avail_out);
        if (out.size() + n > cap) {
            r = Z_MEM_ERROR;
            break;
        }
        out.append(buf, qsizetype(n));
        if (r == Z_OK && n == 0 && z.avail_in == 0)
            break;  // truncated
    }
    inflateEnd(&z);
    return r == Z_STREAM_END;
}

// A reference the renderer may follow: a part of the same document or data carried inline.
bool isInlineReference(QStringView value)
{
    const QStringView v = value.trimmed();
    return v.startsWith(QLatin1Char('#')) || v.startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
}

// Rewrites an SVG document so that rendering it reads nothing but the document: every link
// attribute ("href" in any namespace) that points outside it is dropped, as are the document
// type (its entities) and processing instructions. Elements and other attributes stay as
// they are, so what the document draws by itself is unchanged.
bool selfContainedSvg(const QByteArray& in, QByteArray& out, QString& error)
{
    QXmlStreamReader r(in);
    // The renderer reads names as written (prefix included); so does this filter.
    r.setNamespaceProcessing(false);
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QXmlStreamWriter w(&buf);
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartDocument:
            w.writeStartDocument();
            break;
        case QXmlStreamReader::EndDocument:
            w.writeEndDocument();
            break;
        case QXmlStreamReader::StartElement: {
            w.writeStartElement(r.qualifiedName().toString());
            for (const QXmlStreamNamespaceDeclaration& ns : r.namespaceDeclarations())
                w.writeAttribute(ns.prefix().isEmpty() ? QStringLiteral("xmlns")
                                                       : QStringLiteral("xmlns:") + ns.prefix().toString(),
                                 ns.namespaceUri().toString());
            for (const QXmlStreamAttribute& a : r.attributes()) {
                const QStringView name = a.qualifiedName();
                const QStringView local = name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
                if (local.compare(QLatin1String("href"), Qt::CaseInsensitive) == 0 && !isInlineReference(a.value()))
                    continue;
                w.writeAttribute(name.toString(), a.value().toString());
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            w.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (r.isCDATA())
                w.writeCDATA(r.text().toString());
            else
                w.writeCharacters(r.text().toString());
            break;
        case QXmlStreamReader::Comment:
            w.writeComment(r.text().toString());
            break;
        default:  // document type, entity references, processing instructions
            break;
        }
        if (out.size() > kMaxSvgText) {
            error = QStringLiteral("The SVG document is too large");
            return false;
        }
    }
    if (r.hasError()) {
        error = QStringLiteral("Damaged SVG file: ") + r.errorString();
        return false;
    }
    return true;
}

// Parses the document (compressed or not) with outside references removed.
bool loadSvg(const QByteArray& data, QSvgRenderer& renderer, QString& error)
{
    QByteArray text;
    if (data.startsWith("\x1f\x8b")) {
        if (!gunzipCapped(data, text, kMaxSvgText)) {
            error = QStringLiteral("Damaged or oversized compressed SVG file");
            return false;
        }
    } else {
        text = data;
    }
    QByteArray clean;
    if (!selfContainedSvg(text, clean, error))
        return false;
    text.clear();
    if (!renderer.load(clean)) {
        error = QStringLiteral("Not a readable SVG document");
        return false;
    }
    return true;
}

bool svgDefaultSize(const QByteArray& data, QSize& size)
{
    QSvgRenderer renderer;
    QString error;
    if (!loadSvg(data, renderer, error))
        return false;
    size = renderer.defaultSize();
    return !size.isEmpty();
}

// Renders an SVG document at its own size, or fitted into the box, straight into the
// result's pixels. References outside the document are not followed.
ImageResult decodeSvg(const QByteArray& data, const ImageLoadOptions& o)
{
    QSvgRenderer renderer;
    QString error;
    if (!loadSvg(data, renderer, error))
        return ImageResult::failure(ImageStatus::DecodeError, error);
    const QSize own = renderer.defaultSize();
    if (own.isEmpty())
        return ImageResult::failure(ImageStatus::DecodeError, QStringLiteral("The SVG document has no size"));
    if (!ImageLimits::sizeAllowed(own.width(), own.height()))
        return tooLarge(own);
    const QSize size = o.fitBox.isEmpty() ? own : fitTarget(own, o.fitBox);
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull())
        return tooLarge(size);
    img.fill(0);
    {
        QPainter p(&img);
        renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    return ImageResult::success(toArgb32(std::move(img)));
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
        return ImageResult::failure(ImageStatus::Unsupported, kNotAPicture);
    // SVG goes through decodeSvg, which keeps the renderer inside the document.
    if (isSvgFormat(fmt))
        return ImageResult::failure(ImageStatus::Unsupported, QStringLiteral("SVG content under another name"));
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
        best = toArgb32(std::move(best));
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
    // Some handlers (GIF) keep the frame they returned; dropping the handler lets the
    // conversion below work in place instead of on a full-size copy.
    reader.setDevice(nullptr);
    img = toWorkingFormat(std::move(img));
    if (!o.fitBox.isEmpty()) {
        if (!target.isValid())
            target = fitTarget(img.size(), o.fitBox);
        img = scaleTo(img, target, o.quality);
    }
    return ImageResult::success(img, pages);
}

bool looksLikeJpeg(const uchar* data, qint64 size)
{
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

// JPEG decoded by libjpeg straight into the image rows, oriented and fitted as the options
// ask. nullopt leaves the file to Qt's reader: colour spaces the direct path does not take
// (CMYK) and damaged files, whose messages come from Qt's reader as for other formats.
std::optional<ImageResult> readJpegDirect(const uchar* data, qint64 size, const ImageLoadOptions& o)
{
    if (o.page > 0 || !looksLikeJpeg(data, size))
        return std::nullopt;
    QSize target;
    int orientation = 1;
    ImageResult r = ReadJPEG(
        data, size,
        [&](QSize stored, int orient) {
            if (o.fitBox.isEmpty())
                return QSize();
            const bool turned = o.autoOrient && orient >= 5;
            target = fitTarget(turned ? stored.transposed() : stored, o.fitBox);
            return turned ? target.transposed() : target;
        },
        &orientation);
    if (!r.ok())
        return std::nullopt;
    if (o.autoOrient && orientation != 1)
        r.image = applyExifOrientation(r.image, orientation);
    if (!o.fitBox.isEmpty())
        r.image = scaleTo(r.image, target.isValid() ? target : fitTarget(r.image.size(), o.fitBox), o.quality);
    return r;
}

ImageResult readDataWithQt(const QByteArray& data, const QByteArray& format, const ImageLoadOptions& o)
{
    QBuffer buf;
    buf.setData(data);
    buf.open(QIODevice::ReadOnly);
    if (isSvgFormat(QImageReader::imageFormat(&buf)))
        return decodeSvg(data, o);
    buf.seek(0);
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
            own.image = toArgb32(std::move(own.image));
            if (!o.fitBox.isEmpty())
                own.image = scaleTo(own.image, fitTarget(own.image.size(), o.fitBox), o.quality);
            return own;
        }
        // A misnamed file of another format still loads by its content.
        ImageResult byContent = readDataWithQt(data, {}, o);
        return byContent.ok() ? byContent : own;
    }
    if (ext == QLatin1String(".svg"))
        return decodeSvg(data, o);
    if (auto jpeg = readJpegDirect(reinterpret_cast<const uchar*>(data.constData()), data.size(), o))
        return *jpeg;
    return readDataWithQt(data, qtFormatForExtension(ext), o);
}

// Files bigger than any image we accept plus generous container overhead are refused
// before reading them into memory.
constexpr qint64 kMaxFileBytes = ImageLimits::kMaxPixels * 4 + (qint64(64) << 20);

bool readWholeFile(const QString& fileName, QByteArray& out, QString& error)
{
    QFile f;
    if (!OpenFileForReading(f, fileName, &error))
        return false;
    if (f.size() > kMaxFileBytes) {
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
    const TPathInfo fi = PathInfo(fileName);
    if (fileName.isEmpty() || !fi.exists || fi.isDir) {
        // A file behind a folder that may not be searched is out of reach, not missing.
        struct stat st;
        if (!fileName.isEmpty() && !fi.isDir && ::stat(NativePath(fileName).constData(), &st) != 0 && errno == EACCES)
            return ImageResult::failure(ImageStatus::Unreadable, QString::fromLocal8Bit(strerror(EACCES)));
        return ImageResult::failure(ImageStatus::Missing, QStringLiteral("File is Missing: ") + fileName);
    }
    const QString ext = LowerFileExt(fileName);
    if (!IsImageExtension(ext) && ext != QLatin1String(".svg"))
        return ImageResult::failure(ImageStatus::Unsupported, kUnsupportedText);

    QFile file;
    {
        QString error;
        if (!OpenFileForReading(file, fileName, &error))
            return ImageResult::failure(ImageStatus::Unreadable, error);
    }
    if (file.size() == 0)
        return ImageResult::failure(ImageStatus::DecodeError, QStringLiteral("The file is empty"));
    const QByteArray head = file.peek(16);
    const bool streamWithQt = ext != QLatin1String(".webp") && ext != QLatin1String(".avif") && !isOwnFormat(ext)
        && ext != QLatin1String(".svg") && !looksLikeWebP(head) && !looksLikeAvif(head);
    if (streamWithQt && looksLikeJpeg(reinterpret_cast<const uchar*>(head.constData()), head.size())
        && options.page == 0) {
        // JPEG decodes from the mapped file into the image rows.
        if (const uchar* mapped = file.map(0, file.size())) {
            std::optional<ImageResult> jpeg = readJpegDirect(mapped, file.size(), options);
            file.unmap(const_cast<uchar*>(mapped));
            if (jpeg)
                return *jpeg;
        }
    }
    if (streamWithQt) {
        // Qt formats decode straight from the file, which keeps large JPEGs out of memory.
        QImageReader reader(&file, qtFormatForExtension(ext));
        ImageResult r = readWithQt(reader, options);
        if (r.ok())
            return r;
        file.seek(0);
        const QByteArray content = QImageReader::imageFormat(&file);
        file.seek(0);
        if (content.isEmpty())
            return ImageResult::failure(ImageStatus::Unsupported, kNotAPicture);
        if (!isSvgFormat(content)) {
            QImageReader byContent(&file);
            byContent.setDecideFormatFromContent(true);
            ImageResult second = readWithQt(byContent, options);
            return second.ok() ? second : r;
        }
        // SVG text under another name: rendered by decodeSvg below.
    }
    const qint64 size = file.size();
    file.close();
    if (size > kMaxFileBytes)
        return ImageResult::failure(ImageStatus::DecodeError, QStringLiteral("The file is too large"));
    QByteArray data;
    QString error;
    if (!readWholeFile(fileName, data, error))
        return ImageResult::failure(ImageStatus::Unreadable, error);
    return decodeByExtension(data, ext, options);
}

std::optional<QSize> GetImageDimensions(const QString& fileName)
{
    initOnce();
    QFile file;
    if (!OpenFileForReading(file, fileName))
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
        const TCodecModuleApi* codecs = CodecModule();
        QSize s;
        if (!codecs || !codecs->AvifSize(data, s))
            return std::nullopt;
        return s;
    }
    if (isSvgFormat(QImageReader::imageFormat(&file))) {
        file.seek(0);
        if (file.size() > kMaxSvgText)
            return std::nullopt;
        QSize s;
        if (!svgDefaultSize(file.readAll(), s))
            return std::nullopt;
        return s;
    }
    file.seek(0);
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    QSize s = reader.size();
    if (s.isEmpty())  // a header with a side of zero names no image
        return std::nullopt;
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        s.transpose();
    return s;
}

qint64 EstimateDecodeBytes(const QString& fileName, QSize fitBox)
{
    const std::optional<QSize> dims = GetImageDimensions(fileName);
    if (!dims || dims->isEmpty())
        return -1;
    QSize decoded = *dims;
    if (!fitBox.isEmpty()) {
        const QString ext = LowerFileExt(fileName);
        const QSize target = fitTarget(decoded, fitBox);
        if (ext == QLatin1String(".svg"))
            decoded = target;
        else if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg") || ext == QLatin1String(".jpe"))
            decoded = jpegReducedSize(decoded, target);
    }
    return qint64(decoded.width()) * decoded.height() * 4;
}

int ImagePageCount(const QString& fileName)
{
    initOnce();
    const QString ext = LowerFileExt(fileName);
    if (ext == QLatin1String(".webp") || ext == QLatin1String(".avif") || isOwnFormat(ext)) {
        ImageResult r = LoadImageFile(fileName);
        return r.ok() ? r.pageCount : 0;
    }
    QFile file;
    if (!OpenFileForReading(file, fileName))
        return 0;
    QImageReader reader(&file, qtFormatForExtension(ext));
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return 0;
    return std::max(1, reader.imageCount());
}

// ---- Writing ---------------------------------------------------------------------------

QString AvifDecoderName()
{
    const TCodecModuleApi* codecs = CodecModule();
    return codecs ? codecs->AvifCodecName(false) : QString();
}

QString AvifEncoderName()
{
    const TCodecModuleApi* codecs = CodecModule();
    return codecs ? codecs->AvifCodecName(true) : QString();
}

QByteArray EncodeWebP(const QImage& image, float quality, QString* error)
{
    const QImage img = toBgraBytes(image);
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
    const TCodecModuleApi* codecs = CodecModule();
    if (!codecs)
        return fail(CodecModuleMissingText());
    QString message;
    const QByteArray bytes =
        codecs->EncodeAvif(toBgraBytes(image), quality, std::clamp(QThread::idealThreadCount(), 1, 8), message);
    if (bytes.isEmpty())
        return fail(message);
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

namespace {

// Passes an encoder's bytes to the file. Once a write has failed (the reason is in the file's
// Result()), the rest is dropped but taken as written: an encoder that sees a write fail
// leaves through its error path, and Qt's PNG writer loses its row buffer there.
class TDrainAfterFailure : public QIODevice {
public:
    explicit TDrainAfterFailure(TAtomicFile& out) : m_out(out) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        if (!m_failed && m_out.write(data, len) != len)
            m_failed = true;
        return len;
    }

private:
    TAtomicFile& m_out;
    bool m_failed = false;
};

}  // namespace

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

    if (ext != QLatin1String(".png") && ext != QLatin1String(".jpg") && ext != QLatin1String(".jpeg")
        && ext != QLatin1String(".bmp") && ext != QLatin1String(".ico") && ext != QLatin1String(".cur")
        && ext != QLatin1String(".webp") && ext != QLatin1String(".avif"))
        return fail(ImageStatus::Unsupported, QStringLiteral("No image writer for ") + ext + QStringLiteral(" files"));
    const QFileInfo target(outName);
    // A link at the target counts as an existing file (it is replaced, never written through).
    const bool present = target.exists() || target.isSymLink();
    if (present && !options.replaceExisting)
        return fail(ImageStatus::WriteError, QStringLiteral("The file already exists: ") + outName);
    if (target.isDir() && !target.isSymLink())
        return fail(ImageStatus::WriteError, QStringLiteral("A folder has that name: ") + outName);

    // The picture is encoded straight into a temporary file beside the target; the old file
    // goes (to the trash when asked) only once the new one is completely on disk.
    TAtomicFile out(outName, options.trashReplaced ? OldFilePolicy::Trash : OldFilePolicy::Replace);
    auto failWrite = [&](const WriteResult& w) {
        res.writeStatus = w.status;
        return fail(ImageStatus::WriteError, w.message);
    };
    if (!out.Open())
        return failWrite(out.Result());

    QString error;
    QByteArray bytes;
    bool streamed = false;
    auto streamWithQt = [&](const QImage& img, const char* format, int quality) {
        streamed = true;
        TDrainAfterFailure sink(out);
        QImageWriter writer(&sink, format);
        if (quality >= 0)
            writer.setQuality(quality);
        if (!writer.write(img))  // a failed write to the file has already given its reason
            out.Fail(writer.errorString().isEmpty() ? QStringLiteral("Encoding failed") : writer.errorString());
    };
    if (ext == QLatin1String(".png"))
        streamWithQt(pngSource(image), "png", -1);
    else if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg"))
        streamWithQt(image.convertToFormat(QImage::Format_RGB32), "jpeg", options.jpegQuality);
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
        if (bytes.isEmpty() && AvifEncoderName().isEmpty())
            return fail(ImageStatus::LibraryMissing, error);
    }
    if (!streamed) {
        if (bytes.isEmpty())
            return fail(ImageStatus::WriteError, error.isEmpty() ? QStringLiteral("Encoding failed") : error);
        if (out.write(bytes) != bytes.size())
            out.Fail(QStringLiteral("Cannot write \"%1\"").arg(outName));
    }
    const WriteResult written = out.Commit();
    if (!written)
        return failWrite(written);
    res.writeStatus = WriteStatus::Ok;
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
        if (PathExists(fileName))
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
