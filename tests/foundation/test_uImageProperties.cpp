/*
 * Checks the record that GetImageProperties and GetImagePropertiesNoExif fill for files on disk,
 * along with the megapixel texts shown for a picture size. The file tests build their input in a
 * fresh folder, read it into an FImageProperty and compare fields. Where tags matter, the picture
 * is saved first and its metadata edited afterwards, so sizes and hashes have to be taken after
 * that edit. A replaced message sink is shared state and has to be put back by the test that set
 * it.
 */
#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "TestUtil.h"
#include "uImageIO.h"
#include "uImageProperties.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFileInfo>
#include <QImageWriter>

using namespace ImageFixtures;

namespace {
const QString kNoExif = QStringLiteral("No EXIF Data");

// Hands back the name the save reports, not the path asked for, so callers read the file that was
// really written. A failed save is recorded with EXPECT, which does not stop the calling test.
QString save(const QImage& img, const QString& path)
{
    const ImageSaveResult r = SaveImageFile(path, img);
    EXPECT_TRUE(r.ok()) << r.message.toStdString();
    return r.writtenName;
}

// CameraModel is left out on purpose: without metadata it is expected empty, while these nine hold
// the placeholder. Three comparisons below build a list of 9 placeholders, so adding a field here
// means changing that number there too.
QStringList metadataTexts(const FImageProperty& p)
{
    return {p.Comment, p.CameraMake, p.Artist, p.GPSLongitude, p.GPSLatitude,
            p.Copyright, p.ImageDescription, p.UserComment, p.LightSource};
}
} // namespace

TEST(ImageProperties, MegapixelText)
{
    // The count is cut, not rounded: 1920 x 1080 is 2,073,600 pixels and gives 2, 640 x 480 is
    // 307,200 and gives 0.
    EXPECT_EQ(MegapixelText(1920, 1080), QStringLiteral("2 mp"));
    EXPECT_EQ(MegapixelText(640, 480), QStringLiteral("0 mp"));
    EXPECT_EQ(MegapixelText(1000, 1000), QStringLiteral("1 mp"));
    // 65535 x 65535 is 4,294,836,225, beyond a signed 32-bit int, so the product needs a wider
    // type. Rounding would give 4295 here.
    EXPECT_EQ(MegapixelText(65535, 65535), QStringLiteral("4294 mp"));  // no 32-bit overflow
}

// Pictures under a megapixel get hundredths; from one megapixel up, and without a picture, the
// text is the whole-number one.
TEST(ImageProperties, MegapixelTextFine)
{
    // The rows sit on the edges. 999 x 1000 is 0.999 and must be cut to 0.99, not rounded up to
    // 1.00. 100 x 100 is exactly 0.01, while 99 x 100 is 9,900 pixels and falls to the "less than"
    // text. A zero side counts as no picture, so it gives "0 mp" and not "< 0.01 mp".
    const struct {
        int w, h;
        const char* text;
    } cases[] = {
        {640, 480, "0.30 mp"},  {999, 1000, "0.99 mp"},  {100, 100, "0.01 mp"},   {99, 100, "< 0.01 mp"},
        {1, 1, "< 0.01 mp"},    {1000, 1000, "1 mp"},     {1920, 1080, "2 mp"},    {65535, 65535, "4294 mp"},
        {0, 0, "0 mp"},         {0, 480, "0 mp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MegapixelTextFine(c.w, c.h).toStdString(), c.text) << c.w << " x " << c.h;
}

TEST(ImageProperties, JpegWithCameraData)
{
    const QString dir = TestUtil::freshDir(QStringLiteral("props"));
    const QString jpg = save(quadrants(64, 48), dir + QStringLiteral("/cam.jpg"));
    editExif(jpg, [](Exiv2::ExifData& exif, Exiv2::Image& image) {
        exif["Exif.Image.Make"] = "Acme";
        exif["Exif.Image.Model"] = "Snap 3";
        exif["Exif.Image.Artist"] = "   ";  // blank: stored empty
        exif["Exif.Image.ImageDescription"] = "A test";
        // The charset prefix tells Exiv2 how to encode the comment; the property is expected to
        // hold only the text after it.
        exif["Exif.Photo.UserComment"] = "charset=Ascii hello there";
        exif["Exif.Photo.LightSource"] = uint16_t(1);
        exif["Exif.Photo.DateTimeOriginal"] = "2021:03:04 05:06:07";
        exif["Exif.Photo.DateTimeDigitized"] = "not a date";
        // Degrees, minutes and seconds as three fractions. No longitude is written, so that field
        // must end up empty while the latitude is filled.
        exif["Exif.GPSInfo.GPSLatitude"] = "51/1 30/1 0/1";
        exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
        // Orientation 6 means a quarter turn, so the 64 x 48 pixels saved above must be reported
        // as 48 x 64.
        exif["Exif.Image.Orientation"] = uint16_t(6);
        image.setComment("file comment");
    });

    FImageProperty p;
    ASSERT_TRUE(GetImageProperties(jpg, p));
    EXPECT_EQ(p.FileName, jpg);
    EXPECT_EQ(p.FileSize, QFileInfo(jpg).size());
    // Both hashes are compared with ones taken over the whole file as it is now, tags included, in
    // lower-case hex.
    EXPECT_EQ(p.MD5, QString::fromLatin1(QCryptographicHash::hash(TestUtil::readFile(jpg), QCryptographicHash::Md5).toHex()));
    EXPECT_EQ(p.SHA1, QString::fromLatin1(QCryptographicHash::hash(TestUtil::readFile(jpg), QCryptographicHash::Sha1).toHex()));
    // A '#' followed by eight characters, enough for 32 bits in hex.
    EXPECT_EQ(p.CRC32.size(), 9);
    EXPECT_TRUE(p.CRC32.startsWith(QLatin1Char('#')));
    EXPECT_FALSE(p.TypeDescription.isEmpty());
    EXPECT_EQ(p.Width, 48);  // turned by its orientation
    EXPECT_EQ(p.Height, 64);
    EXPECT_EQ(p.MegaPixels, QStringLiteral("0 mp"));
    EXPECT_EQ(p.CameraMake, QStringLiteral("Acme"));
    EXPECT_EQ(p.CameraModel, QStringLiteral("Snap 3"));
    EXPECT_EQ(p.Artist, QString());
    EXPECT_EQ(p.Copyright, QString());  // the default text does not survive real EXIF data
    EXPECT_EQ(p.ImageDescription, QStringLiteral("A test"));
    EXPECT_EQ(p.UserComment, QStringLiteral("hello there"));
    EXPECT_EQ(p.Comment, QStringLiteral("file comment"));
    EXPECT_EQ(p.LightSource, QStringLiteral("Daylight"));
    EXPECT_TRUE(p.GPSLatitude.startsWith(QStringLiteral("51deg 30'"))) << p.GPSLatitude.toStdString();
    EXPECT_TRUE(p.GPSLatitude.endsWith(QStringLiteral(" North"))) << p.GPSLatitude.toStdString();
    EXPECT_EQ(p.GPSLongitude, QString());
    EXPECT_EQ(p.ExifDateTimeOriginal, QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)));
    EXPECT_FALSE(p.ExifDateTimeDigitized.isValid());  // a bad date leaves only its own field empty
    EXPECT_FALSE(p.ExifDateTime.isValid());
    EXPECT_TRUE(p.Modified.isValid());
    EXPECT_TRUE(p.Created.isValid());

    // Without metadata the same file gives the placeholder texts.
    FImageProperty n;
    ASSERT_TRUE(GetImagePropertiesNoExif(jpg, n));
    EXPECT_EQ(metadataTexts(n), QStringList(9, kNoExif));
    EXPECT_EQ(n.CameraModel, QString());
    // Still the turned width: leaving out the metadata texts does not switch off the orientation.
    EXPECT_EQ(n.Width, 48);
}

TEST(ImageProperties, FilesWithoutMetadata)
{
    const QString dir = TestUtil::freshDir(QStringLiteral("plain"));
    const QString png = save(quadrants(1920, 1080), dir + QStringLiteral("/wide.png"));
    const QString webp = save(quadrants(30, 20), dir + QStringLiteral("/w.webp"));
    const QString bmp = save(quadrants(31, 21), dir + QStringLiteral("/b.bmp"));
    const QString gifPath = TestUtil::writeFile(dir + QStringLiteral("/g.gif"), gif(9, 4, {qRgb(1, 2, 3)}));
    const std::pair<QString, QSize> files[] = {
        {png, {1920, 1080}}, {webp, {30, 20}}, {bmp, {31, 21}}, {gifPath, {9, 4}}};
    for (const auto& [path, size] : files) {
        SCOPED_TRACE(path.toStdString());
        FImageProperty p;
        ASSERT_TRUE(GetImageProperties(path, p));
        EXPECT_EQ(QSize(int(p.Width), int(p.Height)), size);
        // With no metadata at all, the nine texts hold the placeholder. In the JPEG test, where
        // some tags exist, the absent ones are empty instead.
        EXPECT_EQ(metadataTexts(p), QStringList(9, kNoExif));
        EXPECT_EQ(p.CameraModel, QString());
        EXPECT_FALSE(p.ExifDateTimeOriginal.isValid());
    }
    FImageProperty wide;
    GetImageProperties(png, wide);
    EXPECT_EQ(wide.MegaPixels, QStringLiteral("2 mp"));

    // Asking for a subset leaves the rest at its reset values.
    FImageProperty dimsOnly;
    // The mask limits the work to the dimensions, so hashes and file dates must stay as a fresh
    // record has them.
    GetImageProperties(png, dimsOnly, PropDimensions);
    EXPECT_EQ(dimsOnly.Width, 1920);
    EXPECT_EQ(dimsOnly.MD5, QString());
    EXPECT_EQ(dimsOnly.CRC32, QString());
    EXPECT_FALSE(dimsOnly.Modified.isValid());

    // A file that is no image: no dimensions, and no dialog from a property read.
    QStringList messages;
    // The sink keeps a reference to the local list, so it has to be reset before this test ends;
    // otherwise a later message would write to a list that is gone.
    SetImageMessageSink([&](const QString&, const QString& t) { messages << t; });
    FImageProperty txt;
    GetImageProperties(TestUtil::writeFile(dir + QStringLiteral("/notes.txt"), "hello"), txt);
    SetImageMessageSink(nullptr);
    EXPECT_EQ(txt.Width, 0);
    EXPECT_EQ(txt.Height, 0);
    EXPECT_EQ(txt.MegaPixels, QStringLiteral("0 mp"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST(ImageProperties, MissingFile)
{
    // The folder is created and only the file is absent.
    const QString path = TestUtil::freshDir(QStringLiteral("missing")) + QStringLiteral("/gone.jpg");
    // Built from today's year, because the expected text changes with the calendar.
    const QString copyright =
        QStringLiteral("Copyright ") + QString::number(QDate::currentDate().year()) + QStringLiteral(", Original Owners");
    const QDateTime y1990(QDate(1990, 1, 1), QTime(0, 0));

    EXPECT_EQ(FImageProperty().MegaPixels, QStringLiteral("0 mp"));  // a record not filled yet
    FImageProperty p;
    p.Width = 99;  // stale values from an earlier file are cleared
    // A false result still comes with a filled record: some texts say the file is missing, others
    // are emptied, and both dates get a fixed 1990 value.
    EXPECT_FALSE(GetImageProperties(path, p));
    EXPECT_EQ(p.FileName, QStringLiteral("File is Missing"));
    EXPECT_EQ(p.Comment, QStringLiteral("File is Missing"));
    EXPECT_EQ(p.UserComment, QStringLiteral("File is Missing"));
    EXPECT_EQ(p.ImageDescription, QStringLiteral("File is Missing"));
    EXPECT_EQ(p.Copyright, copyright);
    EXPECT_EQ(p.CameraMake, QString());
    EXPECT_EQ(p.Width, 0);
    EXPECT_EQ(p.FileSize, 0);
    EXPECT_EQ(p.MegaPixels, QStringLiteral("0 mp"));
    EXPECT_EQ(p.Created, y1990);
    EXPECT_EQ(p.Modified, y1990);

    FImageProperty n;
    EXPECT_FALSE(GetImagePropertiesNoExif(path, n));
    EXPECT_EQ(n.FileName, QStringLiteral("File is Missing"));
    EXPECT_EQ(metadataTexts(n), QStringList(9, kNoExif));
    EXPECT_EQ(n.Modified, y1990);
}
