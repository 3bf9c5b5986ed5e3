#pragma once
// The properties of one image file: size, dimensions, digests, EXIF texts and dates.
// Thread-safe and silent, so list views can fill it on worker threads.
#include <QDateTime>
#include <QString>

struct FImageProperty {
    QString FileName;            // the path, or "File is Missing"
    qint64 Width = 0;            // pixels as displayed (EXIF orientation applied); 0 if unknown
    qint64 Height = 0;
    QString MD5;                 // lower-case hex
    QString SHA1;                // lower-case hex
    QString CRC32;               // "#" and 8 upper-case hex digits
    qint64 FileSize = 0;
    QString MegaPixels = QStringLiteral("0 mp");  // MegapixelText(Width, Height)
    QString Comment;
    QString CameraMake;
    QString CameraModel;
    QString Artist;
    QString GPSLongitude;        // coordinate, a blank, reference
    QString GPSLatitude;
    QString Copyright;
    QString UserComment;
    QString ImageDescription;
    QString LightSource;
    QString TypeDescription;
    // An invalid date-time stands for "no date" (the zero date).
    QDateTime Created;
    QDateTime Modified;
    QDateTime ExifDateTimeOriginal;
    QDateTime ExifDateTimeDigitized;
    QDateTime ExifDateTime;
};

// Which parts to fill; callers filling many rows ask only for what they show.
enum ImagePropertyParts : unsigned {
    PropDimensions = 1u << 0,
    PropMD5 = 1u << 1,
    PropSHA1 = 1u << 2,
    PropCRC32 = 1u << 3,
    PropHashes = PropMD5 | PropSHA1 | PropCRC32,
    PropExif = 1u << 4,
    PropDates = 1u << 5,
    PropType = 1u << 6,
    PropAll = 0x7fu,
};

// Resets and fills the record. Parts not asked for keep their reset values, and without
// PropExif the metadata texts read "No EXIF Data". Returns false when the file is missing
// (the record then holds the "File is Missing" texts) or could not be read.
bool GetImageProperties(const QString& fileName, FImageProperty& prop, unsigned parts = PropAll);
// Everything but the metadata, as the thumbnail tile uses it.
bool GetImagePropertiesNoExif(const QString& fileName, FImageProperty& prop);

// width x height in whole megapixels, truncated: "2 mp" for 1920 x 1080, "0 mp" for 640 x 480.
QString MegapixelText(int width, int height);
// The same text with hundredths (truncated) below one megapixel, where the whole number
// would read "0 mp" for a real picture: "0.30 mp" for 640 x 480, "< 0.01 mp" under 10,000
// pixels; from one megapixel up, and for no picture at all, exactly MegapixelText. For lists
// of pages, which are often small; MegapixelText stays the whole-number form that searches
// and stored texts compare against.
QString MegapixelTextFine(int width, int height);
