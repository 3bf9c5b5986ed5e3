/*
 * Sends small generated pictures through the image loader and saver and compares sizes, pixel
 * formats, colours and status values. A picture reaches the disk through SaveImageFile or Qt's own
 * writer and comes back through LoadImageFile, with a colour tolerance where the format loses
 * detail. Files that no writer would produce, such as a header claiming a huge size or a two-entry
 * icon, are put together byte by byte. Later tests compare JPEG decoding with Qt's reader and
 * check that orientation, fitting and header dimensions agree with each other. The message sink is
 * state outside the tests, so the one test that sets it also clears it.
 */
#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "TestUtil.h"
#include "uImageIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <webp/mux.h>
#include <zlib.h>

#include <cstdlib>

using namespace ImageFixtures;

namespace {

// Writes with Qt alone, so that a reading test does not depend on SaveImageFile. The format is
// given apart from the name, which also allows a PNG called .jpg. A failed write is recorded, but
// the path is returned all the same, because a fatal gtest check cannot be used in a function that
// returns a value.
QString saveQt(const QImage& img, const QString& path, const char* format)
{
    QImageWriter w(path, format);
    EXPECT_TRUE(w.write(img)) << path.toStdString() << ": " << w.errorString().toStdString();
    return path;
}

// Compares channel by channel, so an error in one channel cannot be hidden by the others. Without
// withAlpha the alpha values may differ freely.
bool near(QRgb a, QRgb b, int tol, bool withAlpha)
{
    auto d = [](int x, int y) { return std::abs(x - y); };
    return d(qRed(a), qRed(b)) <= tol && d(qGreen(a), qGreen(b)) <= tol && d(qBlue(a), qBlue(b)) <= tol &&
           (!withAlpha || d(qAlpha(a), qAlpha(b)) <= tol);
}

// Turns a pixel into readable numbers for failure messages, in the order red, green, blue, alpha.
std::string rgbaText(QRgb c)
{
    return QStringLiteral("(%1,%2,%3,%4)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).arg(qAlpha(c)).toStdString();
}

// Checks the centres of the four quadrants of ImageFixtures::quadrants.
void expectQuadrants(const QImage& img, int tol, bool alpha)
{
    // Leaves this helper before pixel() is called on a null image. The calling test carries on,
    // since a fatal check returns only from the function it stands in.
    ASSERT_FALSE(img.isNull());
    const int w = img.width(), h = img.height();
    // The quadrant centres are as far as possible from the colour edges, where scaling and lossy
    // compression mix neighbouring colours.
    const QRgb tl = img.pixel(w / 4, h / 4), bl = img.pixel(w / 4, 3 * h / 4);
    EXPECT_TRUE(near(tl, qRgba(255, 0, 0, 255), tol, true)) << rgbaText(tl);
    EXPECT_TRUE(near(bl, qRgba(0, 0, 255, 255), tol, true)) << rgbaText(bl);
    // The right half is half or fully transparent. Once a format drops alpha, its colours depend
    // on how that was resolved, so just the left half is compared then.
    if (alpha) {
        const QRgb tr = img.pixel(3 * w / 4, h / 4), br = img.pixel(3 * w / 4, 3 * h / 4);
        EXPECT_TRUE(near(tr, qRgba(0, 255, 0, 128), tol, true)) << rgbaText(tr);
        // Checks alpha alone: the colour stored under a fully transparent pixel is not visible and
        // may change.
        EXPECT_LE(qAlpha(br), tol) << rgbaText(br);
    }
}

} // namespace

// Pins the exact integers, because FitProportional and the fitted loads in later tests depend on
// the same rounding.
TEST(ImageIO, ProportionalSizeKeepsItsArithmetic)
{
    struct Case { QSize image, box, expected; };
    // Some results stop one pixel short of the box: 1920 x 1080 in 256 x 256 gives 255 x 143,
    // while 800 x 600 in 150 x 150 reaches 150 x 112. Small images are enlarged, as 50 x 50 to 100
    // x 100, and a zero side gives 0 x 0.
    const Case cases[] = {
        {{400, 200}, {100, 100}, {100, 50}},  {{50, 50}, {200, 100}, {100, 100}},
        {{0, 200}, {100, 100}, {0, 0}},       {{200, 0}, {100, 100}, {0, 0}},
        {{1920, 1080}, {256, 256}, {255, 143}}, {{255, 255}, {255, 255}, {254, 254}},
        {{1920, 1080}, {1024, 768}, {1023, 575}}, {{800, 600}, {150, 150}, {150, 112}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProportionalSize(c.image, c.box), c.expected) << c.image.width() << "x" << c.image.height();
        EXPECT_EQ(FitProportional(c.image, c.box), c.expected);
    }
}

TEST(ImageIO, ExtensionRulesAndOutputNames)
{
    // None of these files exists, so the answer has to come from the name alone.
    for (const char* name : {"photo.JPG", "scan.tif", "x.tga", "y.ora", "/d.x/z.PNG"})
        EXPECT_TRUE(IsImageFile(QString::fromLatin1(name))) << name;
    // Whole extensions only: a leading part of a listed one is no image.
    for (const char* name : {"notes.txt", "noext", "/dir.png/noext", "a.svg", "b.tiff2", "a.jp", "c.t", "x.c", "x."})
        EXPECT_FALSE(IsImageFile(QString::fromLatin1(name))) << name;

    // A writable extension keeps its spelling, upper case included. Any other is replaced from the
    // last dot on, so t.tar.pcx becomes t.tar.png, and a name without one gets .png appended. The
    // dot in /a.b/noext belongs to the folder and must not be cut at.
    const std::pair<const char*, const char*> names[] = {
        {"out.gif", "out.png"}, {"x.tiff", "x.png"}, {"x.svg", "x.png"},  {"/a.b/noext", "/a.b/noext.png"},
        {"x.JPG", "x.JPG"},     {"y.webp", "y.webp"}, {"c.cur", "c.cur"}, {"t.tar.pcx", "t.tar.png"},
        {"x.jpe", "x.png"},     {"x.jp", "x.png"},
    };
    for (const auto& [in, out] : names)
        EXPECT_EQ(ImageOutputName(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;

    // Checks just the title and the first patterns, so formats may be added further back without
    // touching this test.
    EXPECT_TRUE(KnownFormatsFilter.startsWith(QStringLiteral("Known Formats|*.png;")));
    EXPECT_TRUE(WritableFormatsFilter.startsWith(QStringLiteral("Writable Image Formats|*.png;*.jpe;")));
}

TEST(ImageIO, EveryWritableExtensionRoundTrips)
{
    struct Case { const char* ext; int tol; bool alpha; };
    // Zero marks formats that must return the exact colours. JPEG, WebP and AVIF get room for
    // compression loss, and JPEG has no alpha to check.
    const Case cases[] = {
        {".png", 0, true}, {".bmp", 0, true},  {".jpg", 12, false}, {".jpeg", 12, false},
        {".webp", 6, true}, {".avif", 24, true}, {".ico", 0, true},  {".cur", 0, true},
    };
    const QString dir = TestUtil::freshDir(QStringLiteral("rt"));
    const QImage src = quadrants();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        const QString path = dir + QStringLiteral("/img") + QString::fromLatin1(c.ext);
        const ImageSaveResult s = SaveImageFile(path, src);
        ASSERT_TRUE(s.ok()) << s.message.toStdString();
        // The extension is writable in every row, so the name must come back unchanged; other
        // extensions are redirected to .png in a later test.
        EXPECT_EQ(s.writtenName, path);
        const ImageResult r = LoadImageFile(path);
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
        EXPECT_EQ(r.image.size(), src.size());
        // The test picture has transparent parts, so formats with alpha load as ARGB32, and JPEG
        // as RGB32.
        EXPECT_EQ(r.image.format(), c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        expectQuadrants(r.image, c.tol, c.alpha);
    }
    // A cursor file says so in its header; Qt's icon writer alone would write an icon.
    const QByteArray cur = TestUtil::readFile(dir + QStringLiteral("/img.cur"));
    // Two reserved zero bytes are followed by the type as a little-endian number: 2 for a cursor,
    // 1 for an icon. The explicit length keeps the zero bytes, which would otherwise end the
    // string.
    EXPECT_EQ(cur.left(4), QByteArray("\0\0\2\0", 4));
}

// The colour type byte of a PNG file's header chunk: 2 is RGB, 6 is RGBA.
int pngColourType(const QString& path)
{
    const QByteArray b = TestUtil::readFile(path);
    // Byte 25 follows the 8-byte signature, 4 bytes of chunk length, 4 of chunk type, 8 of width
    // and height and 1 of bit depth. A short file or one without the PNG signature gives -1, which
    // matches no expected type.
    return b.size() > 25 && b.startsWith("\x89PNG") ? quint8(b[25]) : -1;
}

TEST(ImageIO, OpaquePicturesStayRgb32AndAreWrittenWithoutAlpha)
{
    const QString dir = TestUtil::freshDir(QStringLiteral("opaque"));
    QImage opaque(64, 48, QImage::Format_RGB32);
    opaque.fill(qRgb(20, 140, 220));
    // Has an alpha channel in which all pixels are opaque. It must be saved as plain RGB, so the
    // saver has to go by the pixels and not by the format.
    QImage opaqueArgb = opaque.convertToFormat(QImage::Format_ARGB32);
    QImage translucent = opaqueArgb;
    // A single translucent pixel is enough to keep the alpha channel, and a check that samples
    // just part of the image could miss it.
    translucent.setPixel(3, 4, qRgba(1, 2, 3, 100));

    struct Case { const char* name; QImage source; const char* via; QImage::Format loaded; int colourType; };
    const Case cases[] = {
        {"rgb32 via png", opaque, ".png", QImage::Format_RGB32, 2},
        {"rgb32 via jpeg", opaque, ".jpg", QImage::Format_RGB32, 2},
        {"rgb32 via webp", opaque, ".webp", QImage::Format_RGB32, 2},
        {"opaque argb32 via png", opaqueArgb, ".png", QImage::Format_RGB32, 2},
        {"translucent via png", translucent, ".png", QImage::Format_ARGB32, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString first = dir + QStringLiteral("/first") + QString::fromLatin1(c.via);
        ASSERT_TRUE(SaveImageFile(first, c.source).ok());
        const ImageResult r = LoadImageFile(first);
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
        EXPECT_EQ(r.image.format(), c.loaded);
        // A fitted (thumbnail) load keeps the same format.
        ImageLoadOptions fit;
        // Shrinks 64 x 48 to fit 16 x 16. The format has to stay the same whatever the scaling
        // does to the one translucent pixel.
        fit.fitBox = QSize(16, 16);
        EXPECT_EQ(LoadImageFile(first, fit).image.format(), c.loaded);
        // Saved again as PNG: RGB when there is no alpha, RGBA otherwise.
        const QString second = dir + QStringLiteral("/second.png");
        ASSERT_TRUE(SaveImageFile(second, r.image).ok());
        EXPECT_EQ(pngColourType(second), c.colourType);
        const QImage back = LoadImageFile(second).image;
        // Compared with the loaded image and not with the source, because JPEG or WebP may already
        // have changed the colours. The PNG step itself must lose nothing, and (3, 4) is the
        // translucent pixel.
        EXPECT_EQ(back.pixel(3, 4), r.image.pixel(3, 4));
        EXPECT_EQ(back.pixel(40, 30), r.image.pixel(40, 30));
    }
}

TEST(ImageIO, UnlistedExtensionsAreWrittenAsPng)
{
    const QString dir = TestUtil::freshDir(QStringLiteral("gif"));
    // GIF can be read but not written, so the picture goes to out.png. Callers have to use
    // writtenName afterwards, as nothing exists under the name they gave.
    const ImageSaveResult s = SaveImageFile(dir + QStringLiteral("/out.gif"), quadrants());
    ASSERT_TRUE(s.ok()) << s.message.toStdString();
    EXPECT_EQ(s.writtenName, dir + QStringLiteral("/out.png"));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/out.gif")));
    EXPECT_TRUE(TestUtil::readFile(s.writtenName).startsWith("\x89PNG"));
}

TEST(ImageIO, SaveFailuresAreReportedAndLeaveNothingBehind)
{
    const QString dir = TestUtil::freshDir(QStringLiteral("fail"));
    // Tests may run as root, which can write anywhere: a parent that is a regular file
    // fails for everyone.
    const QString blocker = TestUtil::writeFile(dir + QStringLiteral("/file"), "x");
    const ImageSaveResult s = SaveImageFile(blocker + QStringLiteral("/out.png"), quadrants());
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.status, ImageStatus::WriteError);
    EXPECT_FALSE(s.message.isEmpty());

    // A blank name and a null image are both turned down before a file appears.
    EXPECT_FALSE(SaveImageFile(QStringLiteral("   "), quadrants()).ok());
    EXPECT_FALSE(SaveImageFile(dir + QStringLiteral("/empty.png"), QImage()).ok());
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/empty.png")));

    // The blocking file is the only one left, so none of the failed saves left a partial file in
    // the folder.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("file")});
}

TEST(ImageIO, SaveReplacesAtomicallyAndOnlyWhenAllowed)
{
    const QString dir = TestUtil::freshDir(QStringLiteral("replace"));
    const QString path = dir + QStringLiteral("/a.png");
    // The sides 10, 20 and 30 used in this test tell which save is the one on disk.
    ASSERT_TRUE(SaveImageFile(path, quadrants(10, 10)).ok());
    const QByteArray first = TestUtil::readFile(path);

    ImageSaveOptions keep;
    // With replacing switched off, an existing file is reported as a write error and its bytes
    // stay as they were.
    keep.replaceExisting = false;
    EXPECT_EQ(SaveImageFile(path, quadrants(20, 20), keep).status, ImageStatus::WriteError);
    EXPECT_EQ(TestUtil::readFile(path), first);

    ImageSaveOptions noTrash;
    // Replacing has to work with and without the trash step; the save after this one uses the
    // defaults.
    noTrash.trashReplaced = false;
    ASSERT_TRUE(SaveImageFile(path, quadrants(20, 20), noTrash).ok());
    EXPECT_EQ(LoadImageFile(path).image.size(), QSize(20, 20));
    ASSERT_TRUE(SaveImageFile(path, quadrants(30, 30)).ok());
    EXPECT_EQ(LoadImageFile(path).image.size(), QSize(30, 30));
    // No temporary file is left beside the target.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.png")});
}

TEST(ImageIO, ReadsQtFormatsGifFramesAndTiffPages)
{
    const QString dir = TestUtil::freshDir(QStringLiteral("fmt"));
    const QImage src = quadrants();

    const QString gifPath = TestUtil::writeFile(dir + QStringLiteral("/anim.gif"),
                                                gif(6, 4, {qRgb(255, 0, 0), qRgb(0, 0, 255)}));
    ImageResult g = LoadImageFile(gifPath);
    ASSERT_TRUE(g.ok()) << g.message.toStdString();
    EXPECT_EQ(g.image.size(), QSize(6, 4));
    // The bottom right corner shows that the first frame was decoded to its end. Blue would mean
    // that a later frame was taken.
    EXPECT_EQ(g.image.pixel(5, 3), qRgb(255, 0, 0));  // the first frame
    EXPECT_EQ(g.pageCount, 2);

    const QString tifPath = TestUtil::writeFile(dir + QStringLiteral("/pages.TIF"),
                                                tiff(5, 3, {qRgb(10, 20, 30), qRgb(200, 100, 50)}));
    // The page count can be had without decoding a page, and the full load below must report the
    // same number. The upper-case extension must not matter.
    EXPECT_EQ(ImagePageCount(tifPath), 2);
    ImageResult t0 = LoadImageFile(tifPath);
    ASSERT_TRUE(t0.ok()) << t0.message.toStdString();
    EXPECT_EQ(t0.pageCount, 2);
    EXPECT_EQ(t0.image.pixel(4, 2), qRgb(10, 20, 30));
    ImageLoadOptions second;
    second.page = 1;
    ImageResult t1 = LoadImageFile(tifPath, second);
    ASSERT_TRUE(t1.ok()) << t1.message.toStdString();
    EXPECT_EQ(t1.image.pixel(0, 0), qRgb(200, 100, 50));
    // Pages count from zero, so 2 is past the end of a two-page file. The answer is an error, not
    // the last page again.
    second.page = 2;
    EXPECT_EQ(LoadImageFile(tifPath, second).status, ImageStatus::DecodeError);

    // XBM holds one bit per pixel, so the colours cannot survive and just the size is compared.
    const QString xbm = saveQt(src.convertToFormat(QImage::Format_Mono), dir + QStringLiteral("/m.xbm"), "xbm");
    ImageResult x = LoadImageFile(xbm);
    ASSERT_TRUE(x.ok()) << x.message.toStdString();
    EXPECT_EQ(x.image.size(), src.size());

    // The rectangle covers the left half only. The right half must stay transparent instead of
    // being filled with a background colour.
    const QString svg = TestUtil::writeFile(
        dir + QStringLiteral("/v.svg"),
        "<svg xmlns='http://www.w3.org/2000/svg' width='30' height='20'>"
        "<rect x='0' y='0' width='15' height='20' fill='#ff0000'/></svg>");
    ImageResult v = LoadImageFile(svg);
    ASSERT_TRUE(v.ok()) << v.message.toStdString();
    EXPECT_EQ(v.image.size(), QSize(30, 20));
    EXPECT_EQ(v.image.pixel(3, 10), qRgba(255, 0, 0, 255));
    EXPECT_EQ(qAlpha(v.image.pixel(25, 10)), 0);

    // A PNG named .jpg still loads: the content decides when the name is wrong.
    const QString misnamed = saveQt(src, dir + QStringLiteral("/really-png.jpg"), "png");
    ImageResult m = LoadImageFile(misnamed);
    ASSERT_TRUE(m.ok()) << m.message.toStdString();
    expectQuadrants(m.image, 0, true);

    // An icon with several sizes shows its largest.
    QImage small = quadrants(16, 16), large = quadrants(48, 48);
    QByteArray ico;
    {
        // A single-entry file is a 6-byte header, one 16-byte directory entry and then the image
        // data, which therefore starts at byte 22.
        const QByteArray a = EncodeCur(small), b = EncodeCur(large);
        ASSERT_GT(a.size(), 22);
        ASSERT_GT(b.size(), 22);
        // Join the two single-entry files into one two-entry icon.
        const QByteArray imgA = a.mid(22), imgB = b.mid(22);
        // The new header gives type 1, an icon, and a count of 2, both as little-endian 16-bit
        // numbers.
        ico.append("\0\0\1\0\2\0", 6);
        // The entries are taken over whole. Their size fields stay right because the image data is
        // copied unchanged; the offsets alone need new values.
        QByteArray ea = a.mid(6, 16), eb = b.mid(6, 16);
        // The offset fills the last four bytes of an entry, 12 to 15, lowest byte first.
        auto setOffset = [](QByteArray& e, quint32 off) {
            for (int i = 0; i < 4; ++i)
                e[12 + i] = char((off >> (8 * i)) & 0xff);
        };
        // The header and two entries take 6 + 32 = 38 bytes, so the first image starts there and
        // the second directly after it.
        setOffset(ea, 6 + 32);
        setOffset(eb, quint32(6 + 32 + imgA.size()));
        ico.append(ea).append(eb).append(imgA).append(imgB);
    }
    const QString icoPath = TestUtil::writeFile(dir + QStringLiteral("/two.ico"), ico);
    ImageResult i = LoadImageFile(icoPath);
    ASSERT_TRUE(i.ok()) << i.message.toStdString();
    // The large image is the second entry, so a loader that took the first would return 16 x 16.
    EXPECT_EQ(i.image.size(), QSize(48, 48));
    EXPECT_EQ(i.pageCount, 2);
}

TEST(ImageIO, MissingUnsupportedAndDamagedFiles)
{
    const QString dir = TestUtil::freshDir(QStringLiteral("bad"));
    QStringList messages;
    // The sink holds a reference to the local message list, so it must be cleared before the test
    // returns. No fatal check stands in between that could leave early.
    SetImageMessageSink([&](const QString& title, const QString& text) { messages << title + QLatin1Char('|') + text; });

    const QImage previous = quadrants(7, 7);
    QImage bitmap = previous;
    // A missing file leaves the caller's picture as it was and sends no message.
    EXPECT_EQ(LoadImageFile(dir + QStringLiteral("/missing.png"), bitmap), ImageStatus::Missing);
    EXPECT_EQ(bitmap, previous);
    EXPECT_TRUE(messages.isEmpty());

    const QString txt = TestUtil::writeFile(dir + QStringLiteral("/notes.txt"), "hello");
    // Here the file exists but its type is not accepted: the picture is cleared and one message is
    // sent.
    EXPECT_EQ(LoadImageFile(txt, bitmap), ImageStatus::Unsupported);
    EXPECT_TRUE(bitmap.isNull());
    EXPECT_EQ(messages, QStringList{QStringLiteral(
                            "Vistrel 2024|This file format isn's supported to be loaded as an image!")});

    // A file that is no picture never leaves the previous picture under the new name.
    bitmap = previous;
    // The name promises a PNG, but the content matches no known format. The status is therefore
    // Unsupported and not DecodeError.
    const QString junk = TestUtil::writeFile(dir + QStringLiteral("/junk.png"), QByteArray(300, 'z'));
    EXPECT_EQ(LoadImageFile(junk, bitmap), ImageStatus::Unsupported);
    EXPECT_TRUE(bitmap.isNull());

    // A header claiming a huge image is refused before any pixel memory is taken.
    auto be32 = [](QByteArray& b, quint32 v) {
        // PNG numbers are stored with the highest byte first, so the shift runs from 24 down to 0.
        for (int s = 24; s >= 0; s -= 8)
            b.append(char((v >> s) & 0xff));
    };
    // At four bytes per pixel, 70000 x 70000 would need 19.6 GB. The five bytes after the sides
    // are bit depth 8, colour type 6 for RGBA, and three zeros for compression, filter and
    // interlace.
    QByteArray ihdr("IHDR");
    be32(ihdr, 70000);
    be32(ihdr, 70000);
    ihdr.append("\x08\x06\0\0\0", 5);
    // The 8-byte signature is followed by the length of the header chunk: 4 + 4 + 5 = 13, or 0x0d.
    // The chunk type is not counted in it.
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\x0d", 12);
    png.append(ihdr);
    // The CRC covers chunk type and data but not the length. It has to be right, or the file would
    // be rejected for its checksum before the size is looked at.
    be32(png, quint32(crc32(0, reinterpret_cast<const Bytef*>(ihdr.constData()), uInt(ihdr.size()))));
    png.append(QByteArray("\0\0\0\0IDAT\x35\xaf\x06\x1e", 12));  // empty IDAT with its CRC
    ImageResult huge = LoadImageFile(TestUtil::writeFile(dir + QStringLiteral("/huge.png"), png));
    EXPECT_EQ(huge.status, ImageStatus::DecodeError);
    // The status alone would also fit a file that lacks pixel data; the text shows that the size
    // was the reason.
    EXPECT_TRUE(huge.message.contains(QStringLiteral("Larger than the decoder's limit"))) << huge.message.toStdString();
    EXPECT_TRUE(huge.image.isNull());
    // Must stay the last step that concerns messages: afterwards the list captured by the sink
    // goes out of scope.
    SetImageMessageSink(nullptr);
}

TEST(ImageIO, TruncatedFilesFailCleanly)
{
    const QString dir = TestUtil::freshDir(QStringLiteral("trunc"));
    const QImage src = quadrants(64, 48);
    QStringList files;
    // These formats can be written by the saver itself. GIF, TIFF and XBM are added below from
    // fixtures or Qt's writer.
    for (const char* ext : {".png", ".jpg", ".bmp", ".webp", ".avif", ".ico", ".cur"}) {
        const ImageSaveResult s = SaveImageFile(dir + QStringLiteral("/full") + QString::fromLatin1(ext), src);
        ASSERT_TRUE(s.ok()) << ext << s.message.toStdString();
        files << s.writtenName;
    }
    files << TestUtil::writeFile(dir + QStringLiteral("/full.gif"), gif(64, 48, {qRgb(1, 2, 3)}));
    files << TestUtil::writeFile(dir + QStringLiteral("/full.tiff"), tiff(64, 48, {qRgb(1, 2, 3)}));
    files << saveQt(src.convertToFormat(QImage::Format_Mono), dir + QStringLiteral("/full.xbm"), "xbm");

    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray bytes = TestUtil::readFile(path);
        const QString ext = QFileInfo(path).suffix();
        // Only the first bytes: nothing to decode, must fail.
        const QString head = TestUtil::writeFile(dir + QStringLiteral("/head.") + ext, bytes.left(12));
        ImageResult h = LoadImageFile(head);
        EXPECT_FALSE(h.ok());
        // A failed load carries no image, so a caller cannot show a partial one by mistake.
        EXPECT_TRUE(h.image.isNull());
        EXPECT_NE(h.status, ImageStatus::Ok);
        // Cut in the middle of the pixel data: either an error, or (for decoders that show
        // what arrived, as JPEG does) an image of the full size.
        const QString half = TestUtil::writeFile(dir + QStringLiteral("/half.") + ext, bytes.left(bytes.size() / 2));
        // If half the data is accepted, the image must still have its full size; a decoder may not
        // return just the rows that arrived.
        ImageResult r = LoadImageFile(half);
        if (r.ok())
            EXPECT_EQ(r.image.size(), src.size());
        else
            EXPECT_TRUE(r.image.isNull());
    }
}

TEST(ImageIO, ExifOrientationIsApplied)
{
    const QString dir = TestUtil::freshDir(QStringLiteral("exif"));
    // 40 x 20: left half red, right half blue. Orientation 6 turns it clockwise, so the red
    // half ends up on top.
    QImage src(40, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            src.setPixel(x, y, x < 20 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    const QString jpg = saveQt(src, dir + QStringLiteral("/turned.jpg"), "jpeg");
    // Changes the tag only. The stored pixels stay 40 x 20, and turning them is up to the loader.
    editExif(jpg, [](Exiv2::ExifData& exif, Exiv2::Image&) { exif["Exif.Image.Orientation"] = uint16_t(6); });

    ImageResult r = LoadImageFile(jpg);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    ASSERT_EQ(r.image.size(), QSize(20, 40));
    // The wide tolerance allows for JPEG compression, and the sample points lie well away from the
    // edge between red and blue.
    EXPECT_TRUE(near(r.image.pixel(10, 5), qRgb(255, 0, 0), 40, false)) << rgbaText(r.image.pixel(10, 5));
    EXPECT_TRUE(near(r.image.pixel(10, 35), qRgb(0, 0, 255), 40, false)) << rgbaText(r.image.pixel(10, 35));
    // The size read from the header is the displayed one, so it has to agree with what a full load
    // returns.
    EXPECT_EQ(GetImageDimensions(jpg), QSize(20, 40));

    ImageLoadOptions raw;
    // Without orientation the stored 40 x 20 comes back, which proves that the turn happens on
    // loading and is not in the file's pixels.
    raw.autoOrient = false;
    EXPECT_EQ(LoadImageFile(jpg, raw).image.size(), QSize(40, 20));

    // WebP carries its EXIF block in a chunk of its own.
    QByteArray exifBlob;
    {
        // The block is built in memory and copied to exifBlob, because the encoder's buffer ends
        // with this scope while the bytes are needed below.
        Exiv2::ExifData exif;
        exif["Exif.Image.Orientation"] = uint16_t(8);
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
        exifBlob = QByteArray(reinterpret_cast<const char*>(blob.data()), int(blob.size()));
    }
    const QByteArray webp = EncodeWebP(src.convertToFormat(QImage::Format_ARGB32));
    // WebPData just points at the bytes and owns nothing, so webp has to outlive its use here.
    WebPData in{reinterpret_cast<const uint8_t*>(webp.constData()), size_t(webp.size())};
    // The last argument 1 makes the muxer take its own copy of the data; the chunk below is handed
    // over in the same way.
    WebPMux* mux = WebPMuxCreate(&in, 1);
    ASSERT_NE(mux, nullptr);
    WebPData ex{reinterpret_cast<const uint8_t*>(exifBlob.constData()), size_t(exifBlob.size())};
    ASSERT_EQ(WebPMuxSetChunk(mux, "EXIF", &ex, 1), WEBP_MUX_OK);
    WebPData outData;
    // The library allocates the assembled file. It is copied into a QByteArray and written first,
    // and then released with WebPDataClear.
    ASSERT_EQ(WebPMuxAssemble(mux, &outData), WEBP_MUX_OK);
    const QString webpPath = TestUtil::writeFile(
        dir + QStringLiteral("/turned.webp"), QByteArray(reinterpret_cast<const char*>(outData.bytes), int(outData.size)));
    WebPDataClear(&outData);
    WebPMuxDelete(mux);
    ImageResult w = LoadImageFile(webpPath);
    ASSERT_TRUE(w.ok()) << w.message.toStdString();
    ASSERT_EQ(w.image.size(), QSize(20, 40));
    // Orientation 8 turns anticlockwise: the red half goes to the bottom.
    EXPECT_TRUE(near(w.image.pixel(10, 35), qRgb(255, 0, 0), 20, false)) << rgbaText(w.image.pixel(10, 35));
    EXPECT_EQ(GetImageDimensions(webpPath), QSize(20, 40));
}

TEST(ImageIO, ScaledLoadingFitsTheBox)
{
    const QString dir = TestUtil::freshDir(QStringLiteral("scaled"));
    const QImage src = quadrants(800, 600);
    // Alpha is dropped before Qt writes the file, as JPEG cannot store it. The PNG keeps it, so
    // both kinds go through the scaler.
    const QString jpg = saveQt(src.convertToFormat(QImage::Format_RGB32), dir + QStringLiteral("/big.jpg"), "jpeg");
    const QString png = saveQt(src, dir + QStringLiteral("/big.png"), "png");

    // The quality may change how pixels are blended but not the size: 800 x 600 in 150 x 150 is
    // 150 x 112 for all three.
    for (ImageScaleQuality q : {ImageScaleQuality::Fast, ImageScaleQuality::Good, ImageScaleQuality::Best}) {
        ImageLoadOptions o;
        o.fitBox = QSize(150, 150);
        o.quality = q;
        ImageResult j = LoadImageFile(jpg, o);
        ASSERT_TRUE(j.ok()) << j.message.toStdString();
        EXPECT_EQ(j.image.size(), QSize(150, 112));
        // The JPEG needs a wider tolerance than the PNG because compression loss adds to that of
        // scaling, and it has no alpha to compare.
        expectQuadrants(j.image, 16, false);
        ImageResult p = LoadImageFile(png, o);
        ASSERT_TRUE(p.ok());
        EXPECT_EQ(p.image.size(), QSize(150, 112));
        expectQuadrants(p.image, 2, true);
    }

    // A turned JPEG fits by its displayed size.
    editExif(jpg, [](Exiv2::ExifData& exif, Exiv2::Image&) { exif["Exif.Image.Orientation"] = uint16_t(6); });
    ImageLoadOptions o;
    o.fitBox = QSize(150, 150);
    // Orientation 6 makes the picture count as 600 x 800, so it fits as 112 x 150. Fitting before
    // the turn would use the wrong side as the limit.
    EXPECT_EQ(LoadImageFile(jpg, o).image.size(), QSize(112, 150));

    // The GUI wrapper enlarges small images too and leaves the target alone for a missing file.
    QImage target = quadrants(3, 3);
    // The caller's image is passed in and must still be 3 x 3 after a missing file.
    EXPECT_EQ(LoadImageScaled(dir + QStringLiteral("/none.png"), target, 10, 10, true), ImageStatus::Missing);
    EXPECT_EQ(target.size(), QSize(3, 3));
    const QString small = saveQt(quadrants(40, 20), dir + QStringLiteral("/small.png"), "png");
    // 40 x 20 grows until its width fills the box, which gives 100 x 50. The old 3 x 3 content is
    // replaced.
    EXPECT_EQ(LoadImageScaled(small, target, 100, 100, false), ImageStatus::Ok);
    EXPECT_EQ(target.size(), QSize(100, 50));
}

TEST(ImageIO, DimensionsFromHeaders)
{
    const QString dir = TestUtil::freshDir(QStringLiteral("dims"));
    // The sides are odd and differ, so swapped values or rounding to an even or padded size would
    // be noticed.
    const QImage src = quadrants(33, 17);
    for (const char* ext : {".png", ".jpg", ".bmp", ".webp", ".avif", ".ico"}) {
        const ImageSaveResult s = SaveImageFile(dir + QStringLiteral("/d") + QString::fromLatin1(ext), src);
        ASSERT_TRUE(s.ok()) << ext;
        EXPECT_EQ(GetImageDimensions(s.writtenName), QSize(33, 17)) << ext;
    }
    EXPECT_EQ(GetImageDimensions(TestUtil::writeFile(dir + QStringLiteral("/g.gif"), gif(9, 4, {qRgb(0, 0, 0)}))),
              QSize(9, 4));
    // No value means that no size is known; text and a missing file give the same answer.
    EXPECT_FALSE(GetImageDimensions(TestUtil::writeFile(dir + QStringLiteral("/t.txt"), "text")).has_value());
    EXPECT_FALSE(GetImageDimensions(dir + QStringLiteral("/missing.png")).has_value());
    // A header that a reader accepts but that gives a side of zero names no image.
    EXPECT_FALSE(GetImageDimensions(TestUtil::writeFile(dir + QStringLiteral("/z.tga"), QByteArray("\0\0\0\xff\xfd\0", 6)))
                     .has_value());
}

TEST(ImageIO, OwnReadersAreWiredByExtension)
{
    const QString dir = TestUtil::freshDir(QStringLiteral("own"));
    // Uncompressed 32-bit TGA, 3 x 2, top-left origin: first row red, second row
    // half-transparent blue.
    QByteArray tga(18, '\0');
    // Byte 2 is the image type, 2 for uncompressed true colour. Bytes 12 and 14 are the low bytes
    // of width and height, and byte 16 is the number of bits per pixel.
    tga[2] = 2;
    tga[12] = 3;
    tga[14] = 2;
    tga[16] = 32;
    // 0x20 puts the origin at the top left and 0x08 announces eight alpha bits. Without the first
    // the rows would count from the bottom and the colours below would trade places.
    tga[17] = 0x28;
    // Pixels are stored as blue, green, red, alpha, so 00 00 ff ff is opaque red and ff 00 00 80
    // is blue with alpha 128.
    for (int i = 0; i < 3; ++i)
        tga.append("\x00\x00\xff\xff", 4);
    for (int i = 0; i < 3; ++i)
        tga.append("\xff\x00\x00\x80", 4);
    const QString path = TestUtil::writeFile(dir + QStringLiteral("/t.tga"), tga);
    EXPECT_EQ(GetImageDimensions(path), QSize(3, 2));
    ImageResult r = LoadImageFile(path);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.image.pixel(2, 0), qRgba(255, 0, 0, 255));
    EXPECT_EQ(r.image.pixel(0, 1), qRgba(0, 0, 255, 128));
    ImageLoadOptions o;
    o.fitBox = QSize(30, 30);
    // Fitting enlarges as well: 3 x 2 in 30 x 30 becomes 30 x 20.
    EXPECT_EQ(LoadImageFile(path, o).image.size(), QSize(30, 20));

    // 18 header bytes and 6 of the 24 pixel bytes remain, which is one and a half pixels. This
    // must be an error and not an image with blank rows.
    const QString cut = TestUtil::writeFile(dir + QStringLiteral("/cut.tga"), tga.left(24));
    ImageResult c = LoadImageFile(cut);
    EXPECT_FALSE(c.ok());
    EXPECT_TRUE(c.image.isNull());
}

// JPEG decodes through libjpeg into the image rows; Qt's reader of the same file, with the
// same orientation and reduction, is the reference, pixel for pixel.
TEST(ImageIO, JpegDecodesAsQtsReaderDoes)
{
    const QString dir = TestUtil::freshDir(QStringLiteral("jpegdirect"));
    // Neither side is a multiple of 8, so the last JPEG blocks are only partly used, and a mistake
    // in row length or padding would show.
    QImage colour(203, 97, QImage::Format_RGB32);
    // The colours change in both directions and differ by channel, so a shifted row, a swapped
    // channel or a wrong mirroring cannot go unnoticed.
    for (int y = 0; y < colour.height(); ++y)
        for (int x = 0; x < colour.width(); ++x)
            colour.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 5 + x) & 0xFF, (x ^ y) & 0xFF));
    struct Case {
        const char* name;
        QImage::Format format;
        int orientation;  // 0: no EXIF block
        Exiv2::ByteOrder order;
        QSize fitBox;
    };
    // The rows cover mirroring, turning and both at once, with EXIF numbers in either byte order.
    // The last two add a box that is much smaller than the picture.
    const Case cases[] = {
        {"plain", QImage::Format_RGB32, 0, Exiv2::littleEndian, {}},
        {"grey", QImage::Format_Grayscale8, 0, Exiv2::littleEndian, {}},
        {"mirrored", QImage::Format_RGB32, 2, Exiv2::littleEndian, {}},
        {"upside-down", QImage::Format_RGB32, 3, Exiv2::bigEndian, {}},
        {"transposed", QImage::Format_RGB32, 5, Exiv2::littleEndian, {}},
        {"clockwise", QImage::Format_RGB32, 6, Exiv2::bigEndian, {}},
        {"anticlockwise", QImage::Format_RGB32, 8, Exiv2::littleEndian, {}},
        {"quarter", QImage::Format_RGB32, 0, Exiv2::littleEndian, QSize(50, 50)},
        {"turned eighth", QImage::Format_RGB32, 6, Exiv2::littleEndian, QSize(13, 26)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + QStringLiteral("/") + QString::fromLatin1(c.name) + QStringLiteral(".jpg");
        // Converting to Grayscale8 first makes Qt write a JPEG with a single component, which is
        // decoded differently from colour.
        saveQt(colour.convertToFormat(c.format), path, "jpeg");
        // Zero leaves the file without an orientation tag, which has to be read as upright.
        if (c.orientation)
            editExif(path, [&](Exiv2::ExifData& exif, Exiv2::Image& image) {
                exif["Exif.Image.Orientation"] = uint16_t(c.orientation);
                image.setByteOrder(c.order);
            });
        QImageReader reader(path);
        // Qt ignores the orientation tag by default, so the reference has to switch it on to match
        // the loader.
        reader.setAutoTransform(true);
        if (c.fitBox.isValid())
            reader.setScaledSize(QSize((colour.width() + 3) / 4, (colour.height() + 3) / 4));
        // Brought to the loader's format, since a grey JPEG may come from Qt as a greyscale image
        // and would then differ in format alone.
        const QImage expected = reader.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(expected.isNull());

        ImageLoadOptions o;
        o.fitBox = c.fitBox;
        o.quality = ImageScaleQuality::Fast;
        const ImageResult fromFile = LoadImageFile(path, o);
        // Data in memory has no file name, so the extension is passed along. Both ways in have to
        // give the same result.
        const ImageResult fromData = LoadImageData(TestUtil::readFile(path), QStringLiteral(".jpg"), o);
        for (const ImageResult* r : {&fromFile, &fromData}) {
            ASSERT_TRUE(r->ok()) << r->message.toStdString();
            EXPECT_EQ(r->image.format(), QImage::Format_RGB32);
            if (c.fitBox.isValid()) {
                // Reduced in the decoder to the DCT size that covers the box, then fitted.
                const QSize full = c.orientation >= 5 ? colour.size().transposed() : colour.size();
                EXPECT_EQ(r->image.size(), ProportionalSize(full, c.fitBox));
            } else {
                EXPECT_EQ(r->image, expected);
            }
        }
    }
}
