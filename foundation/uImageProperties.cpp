/*
 * Fills a record with what can be learned about one image file: digests, dimensions, EXIF texts,
 * type and dates, each part only when its bit is set in the mask. GetImageProperties resets the
 * record, returns early when the path names no existing file, and then works through the parts in
 * turn, so a failed digest does not keep the later ones from being filled. How dimensions and EXIF
 * are read depends on the file extension.
 */
#include "uImageProperties.h"

#include "uCodecModule.h"
#include "uFileKinds.h"
#include "uFileUtils.h"
#include "uImageIO.h"
#include "uNativePath.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>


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

void readExif(const QString& fileName, FImageProperty& p)
{
    const TCodecModuleApi* codecs = CodecModule();
    if (!codecs || !codecs->ReadExif(NativePath(fileName), p))
        setNoExif(p);
}

QSize measure(const QString& fileName, const QString& ext)
{
    // Header first for every format that has one we can read; a full decode otherwise.
    if (IsImageExtension(ext) || ext == QLatin1String(".svg")) {
        // A header that gives no size falls through to the full decode; if that fails too, the
        // result is 0 x 0 and the text becomes "0 mp".
        if (auto s = GetImageDimensions(fileName))
            return *s;
    }
    const ImageResult r = LoadImageFile(fileName);
    return r.ok() ? r.image.size() : QSize(0, 0);
}

} // namespace

QString MegapixelText(int width, int height)
{
    // Multiplied in 64 bits because 65535 x 65535 does not fit an int. 2600 x 1900 gives
    // 4,940,000, which is cut to "4 mp", not rounded to 5.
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
    // Padded to two digits: 300 x 250 is 75,000 pixels, 7 hundredths, shown as "0.07 mp".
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
        // Runs after the missing texts are set, so without PropExif the comment fields read "No
        // EXIF Data" and FileName alone still says that the file is missing.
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
            // Only a failed digest sets this: without hash bits an existing file gives true even
            // if its size stays 0 x 0.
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
