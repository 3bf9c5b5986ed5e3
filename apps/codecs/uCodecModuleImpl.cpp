// The codec module: AVIF through libavif, Exif through exiv2. Loaded by foundation/uCodecModule
// on first use; everything here is reached through the table VistrelCodecModule returns.
#include "foundation/uCodecModule.h"
#include "foundation/uImageProperties.h"
#include "foundation/uImageTypes.h"

#include <QDateTime>
#include <QTransform>

#include <avif/avif.h>
#include <exiv2/exiv2.hpp>

#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

namespace {

void initExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] { Exiv2::XmpParser::initialize(); });
}

// ---- AVIF ------------------------------------------------------------------------------

QString avifLibraryPath()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&avifVersion), &info) && info.dli_fname)
        return QString::fromLocal8Bit(info.dli_fname);
    return QStringLiteral("libavif");
}

QString codecName(bool encoder)
{
    const char* n = avifCodecName(AVIF_CODEC_CHOICE_AUTO, encoder ? AVIF_CODEC_FLAG_CAN_ENCODE : AVIF_CODEC_FLAG_CAN_DECODE);
    return n ? QString::fromLatin1(n) : QString();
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

AvifDecodeStatus decodeAvif(const QByteArray& data, bool autoOrient, QImage& image, int& frames,
                            QSize& size, QString& error)
{
    if (!avifCodecName(AVIF_CODEC_CHOICE_AUTO, AVIF_CODEC_FLAG_CAN_DECODE)) {
        error = avifLibraryPath() + QStringLiteral(" has no AV1 decoder");
        return AvifDecodeStatus::NoDecoder;
    }
    std::unique_ptr<avifDecoder, AvifDecoderDeleter> dec(avifDecoderCreate());
    if (!dec)
        return AvifDecodeStatus::OutOfMemory;
    dec->imageSizeLimit = uint32_t(std::min<qint64>(ImageLimits::kMaxPixels, AVIF_DEFAULT_IMAGE_SIZE_LIMIT));
    dec->imageCountLimit = 1;
    dec->ignoreXMP = AVIF_TRUE;
    dec->strictFlags = AVIF_STRICT_DISABLED;
    avifResult r = avifDecoderSetIOMemory(dec.get(), reinterpret_cast<const uint8_t*>(data.constData()),
                                          size_t(data.size()));
    if (r == AVIF_RESULT_OK)
        r = avifDecoderParse(dec.get());
    if (r == AVIF_RESULT_OK && !ImageLimits::sizeAllowed(dec->image->width, dec->image->height)) {
        size = QSize(int(dec->image->width), int(dec->image->height));
        return AvifDecodeStatus::TooLarge;
    }
    if (r == AVIF_RESULT_OK)
        r = avifDecoderNextImage(dec.get());
    if (r != AVIF_RESULT_OK) {
        error = QString::fromUtf8(avifResultToString(r));
        return AvifDecodeStatus::Damaged;
    }
    avifImage* im = dec->image;
    // Without an alpha plane the decoder fills the fourth byte with 0xff: a valid RGB32 image.
    QImage img(int(im->width), int(im->height), im->alphaPlane ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (img.isNull()) {
        size = QSize(int(im->width), int(im->height));
        return AvifDecodeStatus::TooLarge;
    }
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, im);
    rgb.format = AVIF_RGB_FORMAT_BGRA;
    rgb.depth = 8;
    rgb.pixels = img.bits();
    rgb.rowBytes = uint32_t(img.bytesPerLine());
    r = avifImageYUVToRGB(im, &rgb);
    if (r != AVIF_RESULT_OK) {
        error = QString::fromUtf8(avifResultToString(r));
        return AvifDecodeStatus::Damaged;
    }
    image = autoOrient ? applyAvifTransforms(img, im) : img;
    frames = int(dec->imageCount);
    return AvifDecodeStatus::Ok;
}

bool avifSize(const QByteArray& data, QSize& size)
{
    std::unique_ptr<avifDecoder, AvifDecoderDeleter> dec(avifDecoderCreate());
    if (!dec || avifDecoderSetIOMemory(dec.get(), reinterpret_cast<const uint8_t*>(data.constData()),
                                       size_t(data.size())) != AVIF_RESULT_OK)
        return false;
    dec->strictFlags = AVIF_STRICT_DISABLED;
    if (avifDecoderParse(dec.get()) != AVIF_RESULT_OK)
        return false;
    size = QSize(int(dec->image->width), int(dec->image->height));
    if ((dec->image->transformFlags & AVIF_TRANSFORM_IROT) && (dec->image->irot.angle & 1))
        size.transpose();
    return true;
}

QByteArray encodeAvif(const QImage& img, int quality, int threads, QString& error)
{
    auto fail = [&](const QString& m) {
        error = m;
        return QByteArray();
    };
    if (!avifCodecName(AVIF_CODEC_CHOICE_AUTO, AVIF_CODEC_FLAG_CAN_ENCODE))
        return fail(avifLibraryPath() + QStringLiteral(" has no AV1 encoder"));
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
    rgb.ignoreAlpha = !img.hasAlphaChannel() ? AVIF_TRUE : AVIF_FALSE;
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
    enc->maxThreads = std::max(1, threads);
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

// ---- Exif ------------------------------------------------------------------------------

int exifOrientation(const QByteArray& blob)
{
    initExiv2();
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

// A value whose text is blank is stored empty; anything else as the reader renders it.
QString keepUnlessBlank(const std::string& s)
{
    const QString q = QString::fromStdString(s);
    return q.trimmed().isEmpty() ? QString() : q;
}

QString tagText(const Exiv2::ExifData& exif, const char* key)
{
    auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end())
        return {};
    if (const auto* comment = dynamic_cast<const Exiv2::CommentValue*>(&it->value()))
        return keepUnlessBlank(comment->comment());  // without its "charset=" prefix
    return keepUnlessBlank(it->print(&exif));
}

QString gpsText(const Exiv2::ExifData& exif, const char* coordinate, const char* reference)
{
    const QString c = tagText(exif, coordinate);
    return c.isEmpty() ? QString() : c + QLatin1Char(' ') + tagText(exif, reference);
}

QDateTime exifDate(const Exiv2::ExifData& exif, const char* key)
{
    try {
        auto it = exif.findKey(Exiv2::ExifKey(key));
        if (it == exif.end())
            return {};
        const QString text = QString::fromStdString(it->toString()).trimmed();
        QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
        return dt.isValid() ? dt : QDateTime();
    } catch (...) {
        return {};
    }
}

// Returns false when the file has no readable Exif data; p keeps what was read before a
// damaged block stopped the reading (the caller marks the texts as missing then).
bool readExif(const QByteArray& nativePath, FImageProperty& p)
{
    initExiv2();
    std::unique_ptr<Exiv2::Image> image;
    try {
        image.reset(Exiv2::ImageFactory::open(nativePath.toStdString()).release());
        if (image)
            image->readMetadata();
    } catch (...) {
        // An unreadable block counts as no metadata.
    }
    if (!image || image->exifData().empty())
        return false;
    try {
        const Exiv2::ExifData& exif = image->exifData();
        p.Comment = QString::fromStdString(image->comment());
        p.CameraMake = tagText(exif, "Exif.Image.Make");
        p.CameraModel = tagText(exif, "Exif.Image.Model");
        p.Artist = tagText(exif, "Exif.Image.Artist");
        p.GPSLongitude = gpsText(exif, "Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSLongitudeRef");
        p.GPSLatitude = gpsText(exif, "Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef");
        p.Copyright = tagText(exif, "Exif.Image.Copyright");
        p.ImageDescription = tagText(exif, "Exif.Image.ImageDescription");
        p.UserComment = tagText(exif, "Exif.Photo.UserComment");
        p.LightSource = tagText(exif, "Exif.Photo.LightSource");
    } catch (...) {
        p.CameraModel.clear();
        return false;
    }
    p.ExifDateTimeOriginal = exifDate(image->exifData(), "Exif.Photo.DateTimeOriginal");
    p.ExifDateTimeDigitized = exifDate(image->exifData(), "Exif.Photo.DateTimeDigitized");
    p.ExifDateTime = exifDate(image->exifData(), "Exif.Image.DateTime");
    return true;
}

const TCodecModuleApi kApi = [] {
    TCodecModuleApi api;
    api.AvifLibraryPath = &avifLibraryPath;
    api.AvifCodecName = &codecName;
    api.DecodeAvif = &decodeAvif;
    api.AvifSize = &avifSize;
    api.EncodeAvif = &encodeAvif;
    api.ExifOrientation = &exifOrientation;
    api.ReadExif = &readExif;
    return api;
}();

} // namespace

extern "C" Q_DECL_EXPORT const TCodecModuleApi* VistrelCodecModule() { return &kApi; }
