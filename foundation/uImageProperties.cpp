#include "uImageProperties.h"

#include "uFileKinds.h"
#include "uFileUtils.h"
#include "uImageIO.h"
#include "uNativePath.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <exiv2/exiv2.hpp>

#include <cmath>

namespace {

const QString kNoExif = QStringLiteral("No EXIF Data");
const QString kMissing = QStringLiteral("File is Missing");

void setNoExif(FImageProperty& p)
{
    for (QString* s : {&p.Comment, &p.CameraMake, &p.Artist, &p.GPSLongitude, &p.GPSLatitude, &p.Copyright,
                       &p.ImageDescription, &p.UserComment, &p.LightSource})
        *s = kNoExif;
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

void readExif(const QString& fileName, FImageProperty& p)
{
    InitImageCodecs();
    std::unique_ptr<Exiv2::Image> image;
    try {
        image.reset(Exiv2::ImageFactory::open(NativePath(fileName).toStdString()).release());
        if (image)
            image->readMetadata();
    } catch (...) {
        // An unreadable block counts as no metadata.
    }
    if (!image || image->exifData().empty()) {
        setNoExif(p);
        return;
    }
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
        setNoExif(p);
        return;
    }
    p.ExifDateTimeOriginal = exifDate(image->exifData(), "Exif.Photo.DateTimeOriginal");
    p.ExifDateTimeDigitized = exifDate(image->exifData(), "Exif.Photo.DateTimeDigitized");
    p.ExifDateTime = exifDate(image->exifData(), "Exif.Image.DateTime");
}

QSize measure(const QString& fileName, const QString& ext)
{
    // Header first for every format that has one we can read; a full decode otherwise.
    if (IsImageExtension(ext) || ext == QLatin1String(".svg")) {
        if (auto s = GetImageDimensions(fileName))
            return *s;
    }
    const ImageResult r = LoadImageFile(fileName);
    return r.ok() ? r.image.size() : QSize(0, 0);
}

} // namespace

QString MegapixelText(int width, int height)
{
    const float product = float(qint64(width) * qint64(height));
    return QString::number(qint64(std::trunc(double(product) / 1000000.0))) + QStringLiteral(" mp");
}

QString MegapixelTextFine(int width, int height)
{
    const qint64 pixels = qint64(width) * qint64(height);
    if (width <= 0 || height <= 0 || pixels >= 1000000)
        return MegapixelText(width, height);
    const qint64 hundredths = pixels / 10000;
    if (hundredths == 0)
        return QStringLiteral("< 0.01 mp");
    return QStringLiteral("0.%1 mp").arg(hundredths, 2, 10, QLatin1Char('0'));
}

bool GetImageProperties(const QString& fileName, FImageProperty& prop, unsigned parts)
{
    prop = FImageProperty();
    prop.Copyright = QStringLiteral("Copyright ") + QString::number(QDate::currentDate().year()) +
                     QStringLiteral(", Original Owners");

    const TPathInfo fi = PathInfo(fileName);
    if (fileName.isEmpty() || !fi.exists || fi.isDir) {
        prop.FileName = kMissing;
        prop.Comment = prop.UserComment = prop.ImageDescription = kMissing;
        prop.Created = prop.Modified = QDateTime(QDate(1990, 1, 1), QTime(0, 0));
        if (!(parts & PropExif))
            setNoExif(prop);
        return false;
    }
    prop.FileName = fileName;
    prop.FileSize = fi.size;

    bool readable = true;
    if (parts & PropHashes) {
        if (auto d = ComputeFileDigests(fileName, parts & PropMD5, parts & PropSHA1, parts & PropCRC32)) {
            prop.MD5 = d->md5;
            prop.SHA1 = d->sha1;
            prop.CRC32 = d->crc32;
        } else {
            readable = false;
        }
    }

    const QString ext = LowerFileExt(fileName);
    if (parts & PropDimensions) {
        const QSize s = measure(fileName, ext);
        prop.Width = s.width();
        prop.Height = s.height();
        prop.MegaPixels = MegapixelText(int(prop.Width), int(prop.Height));
    }

    if (!(parts & PropExif))
        setNoExif(prop);
    else if (ExtensionInList(ext, ExifImageExtensions))
        readExif(fileName, prop);
    else
        setNoExif(prop);

    if (parts & PropType)
        prop.TypeDescription = FileTypeDescription(fileName);
    if (parts & PropDates) {
        prop.Created = FileCreationDate(fileName);
        prop.Modified = FileModifiedDate(fileName);
    }
    return readable;
}

bool GetImagePropertiesNoExif(const QString& fileName, FImageProperty& prop)
{
    return GetImageProperties(fileName, prop, PropAll & ~PropExif);
}
