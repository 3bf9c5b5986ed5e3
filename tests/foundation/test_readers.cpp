// Tests of the own image readers: hand-built files of each format and, where present, the
// shared reference files of the layered formats with their expected flattened PNGs.
#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "TestUtil.h"
#include "readers/uImageReaders.h"
#include "readers/uReaderDetail.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QtEndian>

#include <archive.h>
#include <archive_entry.h>

#include <functional>
#include <vector>

namespace {

using Reader = ImageResult (*)(const QByteArray&);
using Prober = std::optional<QSize> (*)(const QByteArray&);

// Appends the low 16 bits of v with the least significant byte first, so 0x1234 becomes 34 12.
// Higher bits are dropped by the masks, and appending to the caller's array lets the builders
// below put a file together field by field.
void le16(QByteArray& b, int v) { b.append(char(v & 255)).append(char((v >> 8) & 255)); }
// Splits the value into halves and sends the low one first, which keeps the byte order
// little-endian across all four bytes.
void le32(QByteArray& b, quint32 v) { le16(b, int(v & 0xffff)); le16(b, int(v >> 16)); }
// The big-endian counterpart, used by the PSD builder. A negative v keeps its two's complement
// bits, so a layer count of -1 is stored as FF FF.
void be16(QByteArray& b, int v) { b.append(char((v >> 8) & 255)).append(char(v & 255)); }
void be32(QByteArray& b, quint32 v) { be16(b, int(v >> 16)); be16(b, int(v & 0xffff)); }

// Compares every pixel of an ARGB32 result with the expected colours, row by row.
void expectPixels(const QImage& img, int w, const std::vector<QRgb>& want, const char* what)
{
    // These assertions come before the loop because pixel() needs coordinates inside the image. An
    // ASSERT here leaves just this helper, so the calling test carries on with its next statement.
    ASSERT_EQ(img.format(), QImage::Format_ARGB32) << what;
    // The area is compared first and the width after it: a 2 x 4 result in place of 4 x 2 passes
    // the area check and is caught by the width check.
    ASSERT_EQ(img.width() * img.height(), int(want.size())) << what;
    ASSERT_EQ(img.width(), w) << what;
    // Index i runs row by row from the top left, so with w = 4 the index 5 is column 1 of row 1.
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(img.pixel(int(i) % w, int(i) / w), want[i])
            << what << " pixel " << i % w << "," << i / w << " got " << std::hex << img.pixel(int(i) % w, int(i) / w);
}

// ---- TGA ------------------------------------------------------------------------------

// A 4 x 2 image with a run of three equal pixels and one semi-transparent pixel.
const std::vector<QRgb> kTgaPixels = {
    qRgba(255, 0, 0, 255), qRgba(255, 0, 0, 255), qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 255),
    qRgba(0, 0, 255, 255), qRgba(200, 100, 50, 128), qRgba(0, 0, 0, 255), qRgba(255, 255, 0, 255)};

// One way of storing the same picture. Bit 3 of the type turns on run-length packets and the low
// three bits give the pixel kind, which is how 9, 10 and 11 pair up with 1, 2 and 3.
struct TgaCase {
    const char* name;
    int type;        // 1, 2, 3, 9, 10, 11
    int bpp;         // 8 for mapped/grey, 24 or 32 for true colour
    bool topDown;
    bool rightToLeft;
    int footerAlpha; // -1: no 2.0 footer; else the extension area's attribute type
};

// Writes the 18-byte header, a 3-byte id, the colour map if there is one, the pixels and an
// optional footer. The pixels in px are given top row first and left to right, whatever order the
// file is to use, and there must be w * h of them.
QByteArray buildTga(const TgaCase& t, const std::vector<QRgb>& px, int w, int h)
{
    // Drops the run-length bit: 9 becomes 1 (mapped), 10 becomes 2 (true colour) and 11 becomes 3
    // (grey).
    const int base = t.type & 7;
    std::vector<QRgb> palette;
    QByteArray b;
    b.append(char(3)); // id length
    b.append(char(base == 1 ? 1 : 0));
    b.append(char(t.type));
    if (base == 1) {
        // The colour map holds each distinct colour once, in order of first appearance, with alpha
        // counting as part of the colour. kTgaPixels gives six entries. Indices are written as one
        // byte, so px may have at most 256 different colours.
        for (QRgb c : px)
            if (std::find(palette.begin(), palette.end(), c) == palette.end())
                palette.push_back(c);
        // Colour map fields: first index 0, number of entries, then 32 bits per entry, so that
        // mapped images carry alpha as well.
        le16(b, 0);
        le16(b, int(palette.size()));
        b.append(char(32));
    } else {
        // Without a colour map its five header bytes still have to be there, otherwise the fields
        // after them would shift.
        b.append(QByteArray(5, 0));
    }
    // The x and y origin, two 16-bit zeros written in one go.
    le32(b, 0);
    le16(b, w);
    le16(b, h);
    b.append(char(t.bpp));
    // The descriptor byte: the low four bits give the number of alpha bits, 0x10 marks
    // right-to-left and 0x20 top-down storage. A 32-bit top-down image gets 0x28, a 24-bit
    // bottom-up one gets 0.
    b.append(char((t.bpp == 32 || (base == 1) ? 8 : 0) | (t.rightToLeft ? 0x10 : 0) | (t.topDown ? 0x20 : 0)));
    // The id text matches the length 3 in the first header byte. It sits between the header and
    // the colour map, so a reader that does not skip it is three bytes off from here on.
    b.append("abc");
    // Map entries are stored blue, green, red, alpha, the same order as 32-bit pixels.
    for (QRgb c : palette)
        b.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append(char(qAlpha(c)));
    // Pixels in file order.
    std::vector<QByteArray> stored;
    // Walks the file's own row and column order and looks up the matching source pixel. For a
    // bottom-up, right-to-left 4 x 2 image the first stored pixel is row 1, column 3, which is
    // px[7].
    for (int fy = 0; fy < h; ++fy) {
        const int y = t.topDown ? fy : h - 1 - fy;
        for (int fx = 0; fx < w; ++fx) {
            const QRgb c = px[size_t(y * w + (t.rightToLeft ? w - 1 - fx : fx))];
            QByteArray v;
            if (base == 1)
                v.append(char(std::find(palette.begin(), palette.end(), c) - palette.begin()));
            else if (base == 3)
                v.append(char(qRed(c)));
            else {
                // Grey files above keep just the red channel, which greyOf() mirrors on the
                // expected side; true colour is stored in blue, green, red order.
                v.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
                if (t.bpp == 32)
                    v.append(char(qAlpha(c)));
            }
            // Each pixel is kept as its own byte string, so the run search below compares whole
            // pixels whatever their size.
            stored.push_back(v);
        }
    }
    // Packets are formed over the whole pixel list and may cross a row end. In the top-down grey
    // case the last pixel of row 0 and the first of row 1 both store 0, so one packet covers both
    // rows.
    if (t.type & 8) {
        for (size_t i = 0; i < stored.size();) {
            size_t run = 1;
            // A packet header has seven bits for the length minus one, which limits a run to 128
            // pixels.
            while (i + run < stored.size() && run < 128 && stored[i + run] == stored[i])
                ++run;
            if (run > 1) {
                // The high bit marks a repeated pixel: three equal pixels become 0x82 followed by
                // one copy of the value.
                b.append(char(0x80 | (run - 1))).append(stored[i]);
                i += run;
            } else {
                // A pixel without an equal neighbour goes out as a raw packet of length one, with
                // header 0. Longer raw packets are not produced.
                b.append(char(0)).append(stored[i]);
                ++i;
            }
        }
    } else {
        for (const auto& v : stored)
            b.append(v);
    }
    if (t.footerAlpha >= 0) {
        // The offset is taken before the area is appended, so it points at the area's first byte,
        // counted from the start of the file.
        const quint32 ext = quint32(b.size());
        QByteArray area(495, 0);
        // The area starts with its own size, 495, as a 16-bit little-endian number, and its last
        // byte holds the attribute type that says how alpha is to be understood.
        area[0] = char(495 & 255);
        area[1] = char(495 >> 8);
        area[494] = char(t.footerAlpha);
        b.append(area);
        // The footer is 26 bytes: the extension offset, a developer area offset of 0 for none, and
        // the 18-byte signature.
        le32(b, ext);
        le32(b, 0);
        // The explicit length keeps the zero byte that ends the signature; a plain C string would
        // stop in front of it.
        b.append(QByteArray("TRUEVISION-XFILE.\0", 18));
    }
    return b;
}

// Expected pixels for grey files: the red value in all three channels, with full alpha from
// qRgb(). The half-transparent (200, 100, 50) becomes an opaque grey of 200.
std::vector<QRgb> greyOf(const std::vector<QRgb>& px)
{
    std::vector<QRgb> g;
    for (QRgb c : px)
        g.push_back(qRgb(qRed(c), qRed(c), qRed(c)));
    return g;
}
// Expected pixels where alpha is absent or declared meaningless: the colours stay and the alpha
// byte is forced to 255.
std::vector<QRgb> opaqueOf(const std::vector<QRgb>& px)
{
    std::vector<QRgb> g;
    for (QRgb c : px)
        g.push_back(c | 0xff000000u);
    return g;
}

TEST(ReadTGA, TypesOriginsAndFooters)
{
    const TgaCase cases[] = {
        {"true colour 24 bottom-up", 2, 24, false, false, -1},
        {"true colour 32 top-down", 2, 32, true, false, -1},
        {"true colour 32 right-to-left footer alpha", 2, 32, false, true, 3},
        {"true colour 32 footer says no alpha", 2, 32, true, false, 0},
        {"RLE 32 bottom-up", 10, 32, false, false, -1},
        {"RLE 24 top-down footer", 10, 24, true, false, 2},
        {"colour-mapped", 1, 8, false, false, -1},
        {"RLE colour-mapped top-down", 9, 8, true, false, -1},
        {"grey", 3, 8, false, false, -1},
        {"RLE grey footer", 11, 8, true, false, 0},
    };
    for (const auto& t : cases) {
        const QByteArray file = buildTga(t, kTgaPixels, 4, 2);
        const ImageResult r = ReadTGA(file);
        ASSERT_TRUE(r.ok()) << t.name << ": " << r.message.toStdString();
        // The expectation follows from the case. Grey is tested first because it replaces the
        // colours too; then 24-bit files and footers with attribute type 0 or 2 lose their alpha.
        // Attribute type 3, 32-bit files without a footer and mapped files keep it.
        std::vector<QRgb> want = kTgaPixels;
        if ((t.type & 7) == 3)
            want = greyOf(want);
        else if (t.bpp == 24 || t.footerAlpha == 0 || t.footerAlpha == 2)
            want = opaqueOf(want);
        expectPixels(r.image, 4, want, t.name);
        // The probe gets just the 18 header bytes, so it has to find the size without any pixel
        // data or footer.
        EXPECT_EQ(ProbeTGASize(file.left(18)), QSize(4, 2)) << t.name;
    }
}

TEST(ReadTGA, DeclaredAlphaThatIsAllZeroShowsTheColours)
{
    std::vector<QRgb> px = kTgaPixels;
    // Clears the alpha of every pixel while the header still declares eight alpha bits. Taken
    // literally the picture would be invisible, so the reader is expected to show it opaque.
    for (auto& c : px)
        c &= 0x00ffffffu;
    const QByteArray file = buildTga({"zero alpha", 2, 32, true, false, -1}, px, 4, 2);
    const ImageResult r = ReadTGA(file);
    ASSERT_TRUE(r.ok());
    expectPixels(r.image, 4, opaqueOf(kTgaPixels), "zero alpha");
}

TEST(ReadTGA, BadHeadersFailCleanly)
{
    const QByteArray good = buildTga({"x", 2, 24, false, false, -1}, kTgaPixels, 4, 2);
    // Each entry damages one header field of a good file: byte 2 is the type, bytes 12 to 15 are
    // width and height, byte 16 is the depth. Setting all four size bytes to 0xff asks for 65535 x
    // 65535.
    struct Bad {
        const char* name;
        std::function<void(QByteArray&)> edit;
    } bad[] = {
        {"zero width", [](QByteArray& b) { b[12] = 0; b[13] = 0; }},
        {"absurd size", [](QByteArray& b) { b[12] = b[13] = b[14] = b[15] = char(0xff); }},
        {"unknown type", [](QByteArray& b) { b[2] = 7; }},
        {"bad depth", [](QByteArray& b) { b[16] = 13; }},
    };
    for (const auto& c : bad) {
        // Every edit works on a fresh copy, so the damages do not add up and a failure can be
        // traced to one field.
        QByteArray b = good;
        c.edit(b);
        const ImageResult r = ReadTGA(b);
        EXPECT_EQ(r.status, ImageStatus::DecodeError) << c.name;
        // A failed read must also leave the image null, so a caller that looks at the image alone
        // does not get a half-filled picture.
        EXPECT_TRUE(r.image.isNull()) << c.name;
    }
    // A colour index beyond the colour map.
    QByteArray mapped = buildTga({"m", 1, 8, true, false, -1}, kTgaPixels, 4, 2);
    // This file is uncompressed and has no footer, so its last byte is the index of the last
    // pixel. The map has six entries, 0 to 5, which puts 60 outside it.
    mapped[mapped.size() - 1] = char(60);
    EXPECT_EQ(ReadTGA(mapped).status, ImageStatus::DecodeError);
}

// ---- PCX ------------------------------------------------------------------------------

QByteArray pcxRle(const QByteArray& raw)
{
    QByteArray out;
    for (int i = 0; i < raw.size();) {
        int run = 1;
        // Six bits are left for the count, so a run ends at 63.
        while (i + run < raw.size() && run < 63 && raw[i + run] == raw[i])
            ++run;
        const uchar v = uchar(raw[i]);
        // A single byte of 0xC0 or more would be taken for a count, so it is written as a run of
        // one: C5 becomes C1 C5. Four bytes of 07 become C4 07, and a lone 07 stays as it is.
        if (run > 1 || v >= 0xC0)
            out.append(char(0xC0 | run)).append(char(v));
        else
            out.append(char(v));
        i += run;
    }
    return out;
}

// Builds the fixed 128-byte header. The bits are per pixel and plane, and bpl is the number of
// bytes one plane takes in one line, padding included.
QByteArray pcxHeader(int bits, int planes, int w, int h, int bpl, const QByteArray& egaPalette = {})
{
    QByteArray b(128, 0);
    // The format's signature byte, then version 5 and encoding 1, which stands for run-length
    // data.
    b[0] = 0x0A;
    b[1] = 5;
    b[2] = 1;
    b[3] = char(bits);
    // The header holds the last column and row, not the size, and the first ones stay 0. A width
    // of 5 is therefore stored as 4.
    b[8] = char((w - 1) & 255);
    b[9] = char((w - 1) >> 8);
    b[10] = char((h - 1) & 255);
    b[11] = char((h - 1) >> 8);
    // Replaces as many bytes as it inserts, so the header stays 128 bytes long; with the empty
    // default nothing changes.
    b.replace(16, egaPalette.size(), egaPalette);
    b[65] = char(planes);
    b[66] = char(bpl & 255);
    b[67] = char(bpl >> 8);
    return b;
}

// 5 x 2 image: a run of four equal pixels, and index values above 0xC0 that need escaping.
QByteArray buildPcx8()
{
    // Six bytes per line for five pixels: the last byte of each line is padding that must not show
    // up as a pixel.
    QByteArray b = pcxHeader(8, 1, 5, 2, 6);
    // The lengths are given explicitly because the data contains zero bytes, at which a plain
    // string literal would end.
    const QByteArray raw = QByteArray("\x07\x07\x07\x07\xC5\x00", 6) + QByteArray("\x01\x02\xFF\x01\x02\x00", 6);
    b.append(pcxRle(raw));
    // The marker byte in front of the 256-colour palette. With 768 palette bytes behind it, it is
    // the 769th byte from the end of the file.
    b.append(char(0x0C));
    for (int i = 0; i < 256; ++i)
        b.append(char(i)).append(char(255 - i)).append(char(i / 2));
    return b;
}
// The colour that buildPcx8() writes for palette index i; both formulas have to change together.
QRgb pcxPal(int i) { return qRgb(i, 255 - i, i / 2); }

QByteArray buildPcx24()
{
    // Three planes with four bytes each per line, of which three are pixels, so one line of the
    // image takes twelve bytes.
    QByteArray b = pcxHeader(8, 3, 3, 2, 4);
    QByteArray raw;
    // Line 0: red plane, green plane, blue plane.
    raw += QByteArray("\xFF\x00\x10\x00", 4) + QByteArray("\x00\xFF\x20\x00", 4) + QByteArray("\x00\x00\x30\x00", 4);
    raw += QByteArray("\x01\x01\x01\x00", 4) + QByteArray("\x02\x02\x02\x00", 4) + QByteArray("\xFE\xFE\xFE\x00", 4);
    b.append(pcxRle(raw));
    return b;
}

TEST(ReadPCX, EightBitPaletteAndTwentyFourBitPlanes)
{
    const QByteArray p8 = buildPcx8();
    ImageResult r = ReadPCX(p8);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    expectPixels(r.image, 5, {pcxPal(7), pcxPal(7), pcxPal(7), pcxPal(7), pcxPal(0xC5),
                              pcxPal(1), pcxPal(2), pcxPal(0xFF), pcxPal(1), pcxPal(2)}, "pcx8");
    // The 128 header bytes are enough for the size; the palette at the end of the file plays no
    // part in it.
    EXPECT_EQ(ProbePCXSize(p8.left(128)), QSize(5, 2));

    const QByteArray p24 = buildPcx24();
    r = ReadPCX(p24);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    expectPixels(r.image, 3, {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0x10, 0x20, 0x30),
                              qRgb(1, 2, 0xFE), qRgb(1, 2, 0xFE), qRgb(1, 2, 0xFE)}, "pcx24");
    EXPECT_EQ(ProbePCXSize(p24.left(128)), QSize(3, 2));
}

TEST(ReadPCX, SixteenColourPlanesUseTheHeaderPalette)
{
    // Sixteen colours of three bytes fill the 48 palette bytes in the header. The three channels
    // follow different formulas, so a swapped channel or a wrong index shows up.
    QByteArray ega;
    for (int i = 0; i < 16; ++i)
        ega.append(char(i * 16)).append(char(i)).append(char(255 - i));
    QByteArray b = pcxHeader(1, 4, 8, 1, 2, ega);
    // Pixel x gets colour index x (plane k holds bit k) for x < 8.
    QByteArray raw;
    // Builds one bit plane per round with the leftmost pixel in the highest bit. Pixel 5 is binary
    // 101 and so sets its bit in planes 0 and 2. The plane bytes come out as 0x55, 0x33, 0x0F and
    // 0.
    for (int k = 0; k < 4; ++k) {
        int bits = 0;
        for (int x = 0; x < 8; ++x)
            if ((x >> k) & 1)
                bits |= 0x80 >> x;
        // Eight pixels fit one byte; the second one pads the plane to the two bytes per line
        // announced in the header.
        raw.append(char(bits)).append(char(0));
    }
    b.append(pcxRle(raw));
    const ImageResult r = ReadPCX(b);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    std::vector<QRgb> want;
    for (int x = 0; x < 8; ++x)
        want.push_back(qRgb(x * 16, x, 255 - x));
    expectPixels(r.image, 8, want, "ega");
}

TEST(ReadPCX, MissingPaletteAndBadHeadersFailCleanly)
{
    QByteArray noPalette = buildPcx8();
    // Overwrites the palette marker, which lies 769 bytes before the end. An 8-bit single-plane
    // image has no colours without it.
    noPalette[noPalette.size() - 769] = 0x0B;
    EXPECT_EQ(ReadPCX(noPalette).status, ImageStatus::DecodeError);
    QByteArray shortLine = buildPcx8();
    shortLine[66] = 2; // fewer bytes per line than the width needs
    EXPECT_EQ(ReadPCX(shortLine).status, ImageStatus::DecodeError);
    QByteArray huge = buildPcx24();
    // With the first column and row at 0, a last column and row of 65535 declare a 65536 x 65536
    // image.
    huge[8] = huge[9] = huge[10] = huge[11] = char(0xff);
    EXPECT_EQ(ReadPCX(huge).status, ImageStatus::DecodeError);
}

// ---- PSD ------------------------------------------------------------------------------

QByteArray packBits(const QByteArray& row)
{
    QByteArray out;
    for (int i = 0; i < row.size();) {
        int run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 2) {
            // The header for a run is 1 minus its length, so three equal bytes store -2 (0xFE) and
            // the longest run of 128 stores -127. The value -128 is not produced.
            out.append(char(1 - run)).append(row[i]);
            i += run;
        } else {
            int lit = 1;
            // Extends the literal stretch until two equal neighbours begin, which the next round
            // then packs as a run. The limit is 128 because the header stores the length minus
            // one.
            while (i + lit < row.size() && lit < 128 && !(i + lit + 1 < row.size() && row[i + lit] == row[i + lit + 1]))
                ++lit;
            out.append(char(lit - 1)).append(row.mid(i, lit));
            i += lit;
        }
    }
    return out;
}

// Describes one file for buildPsd(). The tests fill it by position, so the order of the fields
// matters.
struct PsdLayout {
    int mode, depth, width, height;
    std::vector<QByteArray> planes; // one per channel: height rows of row bytes
    bool rle;
    int layerCount;                 // 0: no layer section at all
    QByteArray modeData;
};

// Writes the sections in their fixed order: header, colour mode data, image resources, layers,
// then the flattened image. At least one plane is needed, since the row length is taken from the
// first one, and each plane's size must be a multiple of the height.
QByteArray buildPsd(const PsdLayout& s)
{
    QByteArray b("8BPS");
    be16(b, 1);
    b.append(QByteArray(6, 0));
    be16(b, int(s.planes.size()));
    // Height comes before width in this header.
    be32(b, quint32(s.height));
    be32(b, quint32(s.width));
    be16(b, s.depth);
    be16(b, s.mode);
    // The mode data carries its length in front, so an empty array still writes four zero bytes.
    be32(b, quint32(s.modeData.size()));
    b.append(s.modeData);
    be32(b, 0); // no image resources
    if (s.layerCount == 0) {
        be32(b, 0);
    } else {
        // The section is eight bytes long: a 4-byte length for the layer information, the 2-byte
        // count it covers, and two zero bytes. No layer records follow. A negative count tells
        // readers that the first extra channel is the transparency of the flattened image.
        be32(b, 8);
        be32(b, 2);
        be16(b, s.layerCount);
        be16(b, 0);
    }
    be16(b, s.rle ? 1 : 0);
    // Derived from the data, so it fits every depth: six bytes for three 16-bit samples, one byte
    // for three 1-bit pixels.
    const int rowBytes = s.planes[0].size() / s.height;
    if (!s.rle) {
        for (const auto& p : s.planes)
            b.append(p);
        return b;
    }
    // The packed lengths of all rows of all channels come first as one table and the row data
    // follows, so both are collected separately and joined at the end.
    QByteArray counts, data;
    for (const auto& p : s.planes)
        for (int y = 0; y < s.height; ++y) {
            const QByteArray packed = packBits(p.mid(y * rowBytes, rowBytes));
            be16(counts, packed.size());
            data.append(packed);
        }
    return b + counts + data;
}

TEST(ReadPSD, ColourModesDepthsAndCompression)
{
    // One array per channel, each with six samples for a 3 x 2 image. The first row tells the
    // channels apart, the second is a constant run for the packer.
    const QByteArray r("\xFF\x00\x00\x10\x10\x10", 6), g("\x00\xFF\x00\x20\x20\x20", 6),
        bl("\x00\x00\xFF\x30\x30\x30", 6), a("\xFF\x80\x00\xFF\xFF\xFF", 6);
    const std::vector<QRgb> rgb = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                                   qRgb(16, 32, 48), qRgb(16, 32, 48), qRgb(16, 32, 48)};
    std::vector<QRgb> rgba = rgb;
    rgba[1] = qRgba(0, 255, 0, 0x80);
    rgba[2] = qRgba(0, 0, 255, 0);

    QByteArray grey16;
    // Each value is a multiple of 257, for example 32896 = 128 * 257. Taking the high byte and
    // scaling by 65535 / 255 therefore give the same 8-bit result, and the test does not depend on
    // rounding.
    for (int v : {0, 65535, 32896, 257, 514, 771})
        be16(grey16, v);
    // The palette is stored by channel: 256 reds, then 256 greens, then 256 blues. A reader
    // expecting triplets would get the wrong colours.
    QByteArray palette(768, 0);
    for (int i = 0; i < 256; ++i) {
        palette[i] = char(i);
        palette[256 + i] = char(i / 2);
        palette[512 + i] = char(255 - i);
    }
    // CMYK stores inverted inks: 255 = none. Pure cyan, 50 % black, white.
    const QByteArray c("\x00\xFF\xFF\xFF\xFF\xFF", 6), m("\xFF\xFF\xFF\xFF\xFF\xFF", 6), yy("\xFF\xFF\xFF\xFF\xFF\xFF", 6),
        k("\xFF\x80\xFF\xFF\xFF\xFF", 6);

    // The four-channel RGB cases differ in the layer count: -1 and no layer section make the
    // fourth channel alpha, while 2 makes it an extra channel to be ignored. In the bitmap case a
    // set bit is black: 0xA0 starts with 1, 0, 1 and gives black, white, black.
    struct Case {
        const char* name;
        PsdLayout layout;
        std::vector<QRgb> want;
    } cases[] = {
        {"RGB raw with merged alpha", {3, 8, 3, 2, {r, g, bl, a}, false, -1, {}}, rgba},
        {"RGB PackBits", {3, 8, 3, 2, {r, g, bl}, true, 0, {}}, rgb},
        {"RGB PackBits, extra channel is not transparency", {3, 8, 3, 2, {r, g, bl, a}, true, 2, {}}, rgb},
        {"RGBA PackBits without layers", {3, 8, 3, 2, {r, g, bl, a}, true, 0, {}}, rgba},
        {"grey 16-bit", {1, 16, 3, 2, {grey16}, false, 0, {}},
         {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(128, 128, 128), qRgb(1, 1, 1), qRgb(2, 2, 2), qRgb(3, 3, 3)}},
        {"indexed", {2, 8, 3, 2, {QByteArray("\x00\x01\x02\x80\xFE\xFF", 6)}, true, 0, palette},
         {qRgb(0, 0, 255), qRgb(1, 0, 254), qRgb(2, 1, 253), qRgb(128, 64, 127), qRgb(254, 127, 1), qRgb(255, 127, 0)}},
        {"CMYK", {4, 8, 3, 2, {c, m, yy, k}, true, 0, {}},
         {qRgb(0, 255, 255), qRgb(128, 128, 128), qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(255, 255, 255)}},
        {"bitmap", {0, 1, 3, 2, {QByteArray("\xA0\x40", 2)}, false, 0, {}},
         {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 255, 255)}},
    };
    for (const auto& t : cases) {
        const QByteArray file = buildPsd(t.layout);
        const ImageResult res = ReadPSD(file);
        ASSERT_TRUE(res.ok()) << t.name << ": " << res.message.toStdString();
        expectPixels(res.image, 3, t.want, t.name);
        // The size is complete within the 26-byte header for every colour mode.
        EXPECT_EQ(ProbePSDSize(file.left(26)), QSize(3, 2)) << t.name;
    }
}

TEST(ReadPSD, BadFilesFailCleanly)
{
    const QByteArray r("\xFF\x00\x00\x10\x10\x10", 6);
    const QByteArray rgb = buildPsd({3, 8, 3, 2, {r, r, r}, true, 0, {}});
    QByteArray huge = rgb;
    huge[14] = huge[15] = huge[18] = huge[19] = char(0x7f); // width and height over 2^30
    EXPECT_EQ(ReadPSD(huge).status, ImageStatus::DecodeError);
    // Indexed without a palette.
    EXPECT_EQ(ReadPSD(buildPsd({2, 8, 3, 2, {r}, false, 0, {}})).status, ImageStatus::DecodeError);
    // Lab is recognised but not decoded.
    EXPECT_EQ(ReadPSD(buildPsd({9, 8, 3, 2, {r, r, r}, false, 0, {}})).status, ImageStatus::Unsupported);
    // Row lengths that overrun the file.
    QByteArray longRows = rgb;
    const int countsAt = 26 + 4 + 4 + 4 + 2; // header, three empty sections, compression
    // Changes the high byte of the first row length. That row packs to 4 bytes, so 0x0004 turns
    // into 0x7F04, which is 32516 bytes and far more than the file has.
    longRows[countsAt] = char(0x7f);
    EXPECT_EQ(ReadPSD(longRows).status, ImageStatus::DecodeError);
}

// ---- ANI ------------------------------------------------------------------------------

QByteArray icoBytes(const QImage& img)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, "ico");
    EXPECT_TRUE(w.write(img));
    return out;
}

// Wraps data in a RIFF chunk: a 4-character id, the length, the data. An odd body gets a zero byte
// so that the next chunk starts at an even offset, but the stored length does not count that byte.
QByteArray chunk(const char* id, const QByteArray& body)
{
    QByteArray b(id, 4);
    le32(b, quint32(body.size()));
    b.append(body);
    if (body.size() & 1)
        b.append(char(0));
    return b;
}

// Builds an animated cursor with a header chunk and a list of frames. The step count is passed
// separately because an animation may show its frames more than once.
QByteArray buildAni(const QList<QByteArray>& frames, int steps)
{
    QByteArray anih;
    // The header gives its own size first: nine 32-bit fields make 36 bytes.
    le32(anih, 36);
    le32(anih, quint32(frames.size()));
    le32(anih, quint32(steps));
    for (int i = 0; i < 5; ++i)
        le32(anih, 0);
    le32(anih, 1); // frames are icons
    // A LIST chunk starts with its type, which belongs to the body and is counted in its length.
    QByteArray fram("fram");
    for (const auto& f : frames)
        fram += chunk("icon", f);
    QByteArray body = QByteArray("ACON") + chunk("anih", anih) + chunk("LIST", fram);
    QByteArray b("RIFF");
    // The outer length covers everything after this field, starting with the form type ACON.
    le32(b, quint32(body.size()));
    return b + body;
}

// A filled square whose top left pixel is fully transparent, so a test can tell whether
// transparency survives the way through the icon format.
QImage testIcon(int size, QRgb fill)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(fill);
    img.setPixel(0, 0, qRgba(0, 0, 0, 0));
    return img;
}

TEST(ReadANI, FirstFrameOfIconAndCursorFrames)
{
    const QByteArray first = icoBytes(testIcon(32, qRgba(10, 200, 30, 255)));
    // The second frame differs in size and colour, so decoding it instead of the first would fail
    // the checks below.
    const QByteArray second = icoBytes(testIcon(16, qRgba(200, 0, 0, 255)));
    const QByteArray ani = buildAni({first, second}, 5);
    ImageResult r = ReadANI(ani);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.image.size(), QSize(32, 32));
    EXPECT_EQ(r.image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(r.image.pixel(5, 5), qRgba(10, 200, 30, 255));
    EXPECT_EQ(qAlpha(r.image.pixel(0, 0)), 0);
    // Two frames but five steps: the page count follows the steps in the header, not the number of
    // stored frames.
    EXPECT_EQ(r.pageCount, 5);
    // The first frame starts at byte 76 and its icon directory with one entry takes 22 bytes, so
    // 200 bytes reach past the directory that gives the size.
    EXPECT_EQ(ProbeANISize(ani.left(200)), QSize(32, 32));

    QByteArray cur = first;
    // Byte 2 of the directory is its type, 1 for icons and 2 for cursors. The picture data is
    // unchanged, so the same colours are expected.
    cur[2] = 2; // a cursor directory
    r = ReadANI(buildAni({cur}, 1));
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.image.pixel(31, 31), qRgba(10, 200, 30, 255));
}

TEST(ReadANI, BadFramesFailCleanly)
{
    QByteArray frame = icoBytes(testIcon(16, qRgba(1, 2, 3, 255)));
    QByteArray pastEnd = frame;
    pastEnd[18] = char(0x70); // image offset far beyond the frame
    EXPECT_EQ(ReadANI(buildAni({pastEnd}, 1)).status, ImageStatus::DecodeError);
    // Here the list holds nothing but its type while the header still announces one step; the next
    // case has a frame whose content is no icon.
    EXPECT_EQ(ReadANI(buildAni({}, 1)).status, ImageStatus::DecodeError);
    EXPECT_EQ(ReadANI(buildAni({QByteArray("garbage!")}, 1)).status, ImageStatus::DecodeError);
}

// ---- ORA ------------------------------------------------------------------------------

using ImageFixtures::pngOf;

// Writes the members in the given order to an archive on disk and returns the file's bytes. The
// folder comes from TestUtil::freshDir().
QByteArray buildZip(const QList<QPair<QString, QByteArray>>& members)
{
    const QString path = TestUtil::freshDir(QStringLiteral("ora")) + QStringLiteral("/t.zip");
    archive* a = archive_write_new();
    // The format has to be chosen before the archive is opened.
    archive_write_set_format_zip(a);
    archive_write_open_filename(a, path.toUtf8().constData());
    for (const auto& [name, bytes] : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.toUtf8().constData());
        // The size must be known before the header is written, because the library accepts no more
        // data for an entry than its header declares.
        archive_entry_set_size(e, bytes.size());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_write_header(a, e);
        archive_write_data(a, bytes.constData(), size_t(bytes.size()));
        archive_entry_free(e);
    }
    // Closing writes the central directory and finishes the file, so it has to happen before the
    // file is read back.
    archive_write_close(a);
    archive_write_free(a);
    return TestUtil::readFile(path);
}

QImage solid(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

// 8 x 6 canvas: an opaque blue background, a hidden red layer over everything, and a green
// 2 x 2 layer at (5, 3) at half opacity.
QByteArray buildOra(bool withStack = true)
{
    const QByteArray stack =
        "<?xml version='1.0' encoding='UTF-8'?>\n"
        "<image version=\"0.0.3\" w=\"8\" h=\"6\"><stack>"
        "<layer name=\"green\" src=\"data/green.png\" x=\"5\" y=\"3\" opacity=\"0.5\" visibility=\"visible\"/>"
        "<layer name=\"red\" src=\"data/red.png\" x=\"0\" y=\"0\" visibility=\"hidden\"/>"
        "<layer name=\"bg\" src=\"data/bg.png\" x=\"0\" y=\"0\"/>"
        "</stack></image>";
    // The merged image gets a colour that compositing the layers cannot give, so a test can tell
    // which of the two sources the reader used. Without the stack, the layer pictures stay in the
    // archive but nothing refers to them.
    QList<QPair<QString, QByteArray>> m = {{QStringLiteral("mimetype"), "image/openraster"}};
    if (withStack)
        m.append({QStringLiteral("stack.xml"), stack});
    m.append({QStringLiteral("data/green.png"), pngOf(solid(2, 2, qRgb(0, 255, 0)))});
    m.append({QStringLiteral("data/red.png"), pngOf(solid(8, 6, qRgb(255, 0, 0)))});
    m.append({QStringLiteral("data/bg.png"), pngOf(solid(8, 6, qRgb(0, 0, 255)))});
    m.append({QStringLiteral("mergedimage.png"), pngOf(solid(8, 6, qRgba(9, 9, 9, 99)))});
    return buildZip(m);
}

TEST(ReadORA, CompositesVisibleLayersWithOffsetsAndOpacity)
{
    const QByteArray ora = buildOra();
    const ImageResult r = ReadORA(ora);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.image.size(), QSize(8, 6));
    EXPECT_EQ(r.image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(r.image.pixel(0, 0), qRgb(0, 0, 255));  // red layer hidden
    EXPECT_EQ(r.image.pixel(4, 3), qRgb(0, 0, 255));  // left of the offset layer
    // Green at half strength over blue gives 127.5 in both channels, and the tolerance of 1 allows
    // either rounding. The background is opaque, so the result is too.
    const QRgb mixed = r.image.pixel(5, 3);
    EXPECT_NEAR(qGreen(mixed), 128, 1);
    EXPECT_NEAR(qBlue(mixed), 127, 1);
    EXPECT_EQ(qAlpha(mixed), 255);
    // The layer covers columns 5 and 6 and rows 3 and 4; this is its last pixel, and (7, 5) below
    // lies just outside.
    EXPECT_EQ(r.image.pixel(6, 4), mixed);
    EXPECT_EQ(r.image.pixel(7, 5), qRgb(0, 0, 255));  // past the 2 x 2 layer
    EXPECT_EQ(ProbeORASize(ora), QSize(8, 6));
}

TEST(ReadORA, TranslucentNestedStackIsCompositedAsOneGroup)
{
    // A half-opaque group at (1, 1) holding red over blue: the group shows red at half
    // strength over the white background, with no blue showing through.
    const QByteArray stack =
        "<image w=\"4\" h=\"4\"><stack>"
        "<stack x=\"1\" y=\"1\" opacity=\"0.5\">"
        "<layer src=\"r.png\"/><layer src=\"b.png\"/>"
        "</stack>"
        "<layer src=\"w.png\"/>"
        "</stack></image>";
    const ImageResult r = ReadORA(buildZip({{QStringLiteral("stack.xml"), stack},
                                            {QStringLiteral("r.png"), pngOf(solid(2, 2, qRgb(255, 0, 0)))},
                                            {QStringLiteral("b.png"), pngOf(solid(2, 2, qRgb(0, 0, 255)))},
                                            {QStringLiteral("w.png"), pngOf(solid(4, 4, qRgb(255, 255, 255)))}}));
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(r.image.pixel(3, 3), qRgb(255, 255, 255));
    // The group covers (1, 1) to (2, 2). Applying the opacity to each layer instead of to the
    // finished group would leave red at about 191 and green at about 64, so the exact 255 for red
    // shows that the group is blended once.
    const QRgb mixed = r.image.pixel(2, 2);
    EXPECT_EQ(qRed(mixed), 255);
    EXPECT_NEAR(qGreen(mixed), 128, 1);
    EXPECT_NEAR(qBlue(mixed), 128, 1);
    EXPECT_EQ(r.image.pixel(1, 1), mixed);
}

TEST(ReadORA, WithoutStackUsesMergedImage)
{
    const ImageResult r = ReadORA(buildOra(false));
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    // The merged image comes back with its own alpha of 99, neither made opaque nor laid over a
    // background.
    EXPECT_EQ(r.image.pixel(3, 3), qRgba(9, 9, 9, 99));
}

TEST(ReadORA, MissingLayerWithoutMergedImageFails)
{
    const QByteArray stack = "<image w=\"4\" h=\"4\"><stack><layer src=\"data/none.png\"/></stack></image>";
    // The archive has neither the named layer nor a merged image to fall back on, so there is
    // nothing to show.
    const ImageResult r = ReadORA(buildZip({{QStringLiteral("stack.xml"), stack}}));
    EXPECT_EQ(r.status, ImageStatus::DecodeError);
    // The stack is empty, so no missing layer is involved; the canvas alone asks for
    // 10,000,000,000 pixels.
    const QByteArray absurd = "<image w=\"100000\" h=\"100000\"><stack/></image>";
    EXPECT_EQ(ReadORA(buildZip({{QStringLiteral("stack.xml"), absurd}})).status, ImageStatus::DecodeError);
}

// ---- PDN and LZP reference files ------------------------------------------------------

// The reference files; a checkout in a worktree folder finds them one level further up.
QString fixturesRoot()
{
    // The configured folder wins. If neither place exists the result is an empty string, which the
    // tests take as the sign to skip.
    const QString dir = TestUtil::fixturesDir();
    if (!dir.isEmpty())
        return dir;
    const QString alt = QStringLiteral(VISTREL_SOURCE_DIR "/../../shared/fixtures");
    return QFileInfo(alt).isDir() ? QDir(alt).canonicalPath() : QString();
}

// Joins a relative path to the reference folder, or returns an empty string when there is no such
// folder. Whether the file itself exists is left to the caller.
QString fixture(const QString& rel)
{
    const QString dir = fixturesRoot();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + rel;
}

// Largest difference of any channel; colourOnly ignores alpha (for RGB references).
int maxDifference(const QImage& a, const QImage& b, bool colourOnly = false)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // Two fully transparent pixels look the same whatever colour they hold, so they count
            // as equal. If just one of them is transparent, the alpha difference is still
            // measured.
            if (qAlpha(p) == 0 && qAlpha(q) == 0 && !colourOnly)
                continue;
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), colourOnly ? 0 : std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

TEST(ReadPDN, FlattensLikeTheReferenceImages)
{
    if (fixture(QStringLiteral("pdn")).isEmpty() || !QFileInfo::exists(fixture(QStringLiteral("pdn"))))
        GTEST_SKIP() << "reference files not present";
    // Pairs a layered file with the picture expected for one choice of layers, which lets a single
    // file serve many blend modes.
    struct Case {
        const char* file;
        const char* expected;
        int onlyLayer; // -2: as saved; -1: background only; n: background plus layer n
        bool colourOnly;
    } cases[] = {
        {"Untitled2.pdn", "flattenNormalTest.png", -2, false},
        {"Untitled2.pdn", "flattenNormalTest2.png", -1, false},
        {"Untitled3.pdn", "flattenOpacityTest.png", -2, false},
        {"oldPDN3510.pdn", "oldPDN3510.png", -2, true},
        {"FlattenBlendTest.pdn", "FlattenXORTest.png", -2, false},
        {"FlattenBlendTest.pdn", "flattenMultiplyTest.png", 1, false},
        {"FlattenBlendTest.pdn", "FlattenAdditiveTest.png", 2, false},
        {"FlattenBlendTest.pdn", "FlattenColorBurnTest.png", 3, false},
        {"FlattenBlendTest.pdn", "FlattenColorDodgeTest.png", 4, false},
        {"FlattenBlendTest.pdn", "FlattenReflectTest.png", 5, false},
        {"FlattenBlendTest.pdn", "FlattenGlowTest.png", 6, false},
        {"FlattenBlendTest.pdn", "FlattenOverlayTest.png", 7, false},
        {"FlattenBlendTest.pdn", "FlattenDifferenceTest.png", 8, false},
        {"FlattenBlendTest.pdn", "FlattenNegationTest.png", 9, false},
        {"FlattenBlendTest.pdn", "FlattenLightenTest.png", 10, false},
        {"FlattenBlendTest.pdn", "FlattenDarkenTest.png", 11, false},
        {"FlattenBlendTest.pdn", "FlattenScreenTest.png", 12, false},
    };
    for (const auto& c : cases) {
        const QByteArray data = TestUtil::readFile(fixture(QStringLiteral("pdn/") + QLatin1String(c.file)));
        const QImage want = QImage(fixture(QStringLiteral("pdn/") + QLatin1String(c.expected))).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(want.isNull()) << c.expected;
        // A local copy for the lambda below to capture by value.
        const int only = c.onlyLayer;
        // The second path selects layers by index and ignores the flag passed along with it. With
        // -1 no index matches the second condition, so layer 0 is left alone; with 5 it is layers
        // 0 and 5.
        const ImageResult r = only == -2 ? ReadPDN(data)
                                         : ReaderDetail::readPdnLayers(data, [only](int i, bool) { return i == 0 || i == only; });
        ASSERT_TRUE(r.ok()) << c.file << ": " << r.message.toStdString();
        ASSERT_EQ(r.image.size(), want.size()) << c.expected;
        EXPECT_EQ(r.image.format(), QImage::Format_ARGB32);
        // One step of difference per channel is allowed for rounding in the blend formulas.
        EXPECT_LE(maxDifference(r.image, want, c.colourOnly), 1) << c.expected;
    }
    const QByteArray plain = TestUtil::readFile(fixture(QStringLiteral("pdn/Untitled.pdn")));
    // The start of the file, 512 bytes, must be enough to learn the size.
    EXPECT_EQ(ProbePDNSize(plain.left(512)), QSize(800, 600));
    const ImageResult single = ReadPDN(plain);
    ASSERT_TRUE(single.ok());
    EXPECT_EQ(single.image.size(), QSize(800, 600));
}

TEST(ReadPDN, TranslucentLayerOverNothingKeepsItsColour)
{
    const QString dir = fixture(QStringLiteral("pdn"));
    if (dir.isEmpty() || !QFileInfo::exists(dir))
        GTEST_SKIP() << "reference files not present";
    const QByteArray data = TestUtil::readFile(dir + QStringLiteral("/Untitled3.pdn"));
    // The green layer alone (opacity 161) over a transparent canvas: straight alpha 161 with
    // the full green, not green darkened by the opacity.
    const ImageResult only = ReaderDetail::readPdnLayers(data, [](int i, bool) { return i == 1; });
    ASSERT_TRUE(only.ok()) << only.message.toStdString();
    const QImage want = QImage(dir + QStringLiteral("/layerVisibleTest2.png")).convertToFormat(QImage::Format_ARGB32);
    // No tolerance here: a single layer over an empty canvas needs no blending, so its pixels must
    // come through exactly.
    EXPECT_EQ(maxDifference(only.image, want), 0);
    // Choosing no layer is not an error: the result is a canvas whose pixels are 0, transparent
    // black.
    const ImageResult none = ReaderDetail::readPdnLayers(data, [](int, bool) { return false; });
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none.image.pixel(400, 300), 0u);
}

TEST(ReadLZP, FlatImageMatchesTheReferenceImages)
{
    const QString dir = fixture(QStringLiteral("lzp"));
    if (dir.isEmpty() || !QFileInfo::exists(dir))
        GTEST_SKIP() << "reference files not present";
    for (const char* name : {"256x256", "biplane48", "editobj48", "toolcurve", "erase_lighten", "addtopalette", "removefrompalette"}) {
        const QByteArray data = TestUtil::readFile(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".lzp"));
        const QImage want = QImage(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")).convertToFormat(QImage::Format_ARGB32);
        const ImageResult r = ReadLZP(data);
        ASSERT_TRUE(r.ok()) << name << ": " << r.message.toStdString();
        ASSERT_EQ(r.image.size(), want.size()) << name;
        // The flat image is stored as it is to be shown, so an exact match is required.
        EXPECT_EQ(maxDifference(r.image, want), 0) << name;
        EXPECT_EQ(ProbeLZPSize(data.left(64)), want.size()) << name;
    }
    // Files without a reference PNG: sizes, and the old headerless layout with its stored
    // region and bottom-up rows.
    for (const char* name : {"curvemode", "text32", "erase_base", "dupliquer"}) {
        const ImageResult r = ReadLZP(TestUtil::readFile(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".lzp")));
        ASSERT_TRUE(r.ok()) << name << ": " << r.message.toStdString();
        EXPECT_FALSE(r.image.size().isEmpty()) << name;
    }
    const QByteArray legacy = TestUtil::readFile(dir + QStringLiteral("/mini-maxi.lzp"));
    const ImageResult r = ReadLZP(legacy);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.image.size(), QSize(16, 16));
    EXPECT_EQ(ProbeLZPSize(legacy.left(16)), QSize(16, 16));
    EXPECT_EQ(qAlpha(r.image.pixel(0, 0)), 0);   // outside the stored region
    EXPECT_EQ(qAlpha(r.image.pixel(15, 15)), 0);
    // Counts the visible pixels inside the one-pixel border. The corner checks above would also
    // pass for an empty image; this one makes sure that something was drawn.
    int opaqueInside = 0;
    for (int y = 1; y < 15; ++y)
        for (int x = 1; x < 15; ++x)
            opaqueInside += qAlpha(r.image.pixel(x, y)) > 0;
    EXPECT_GT(opaqueInside, 0);
}

// Where the flat image record of a LazPaint file ends: the layer stack after it is not needed.
qsizetype lzpFlatEnd(const QString& path)
{
    const QByteArray d = TestUtil::readFile(path);
    ReaderDetail::ByteCursor c(d);
    // Files with the signature store the end of the record at byte 44. The older layout has no
    // such field, so its parts have to be walked through.
    if (d.startsWith("LazPaint")) {
        c.seek(44);
        return c.u32le();
    }
    c.seek(8);
    // The length is read before the skip starts, so the 20 further bytes are counted from the end
    // of the length field plus the caption.
    c.skip(c.u32le() + 20); // caption, stored region, line order
    // The number of parts is read once, on entry to the loop. Each part starts with its own
    // length, so the cursor ends right behind the last one.
    for (quint32 parts = c.u32le(), i = 0; i < parts; ++i)
        c.skip(c.u32le());
    return c.pos();
}

// ---- Every format: truncated and cut files fail cleanly ------------------------------

TEST(ReadersAll, TruncatedFilesFailCleanly)
{
    // One complete file with the reader it belongs to. The test first proves that the whole file
    // decodes and then cuts it at several places.
    struct Sample {
        const char* name;
        Reader read;
        QByteArray data;
        qsizetype needed = -1; // bytes the image depends on, when data follows that may be cut freely
    };
    std::vector<Sample> samples = {
        {"tga raw", ReadTGA, buildTga({"t", 2, 32, false, false, -1}, kTgaPixels, 4, 2)},
        {"tga rle", ReadTGA, buildTga({"t", 10, 24, true, false, -1}, kTgaPixels, 4, 2)},
        // The extension area and footer after the pixels are optional.
        {"tga mapped rle", ReadTGA, buildTga({"t", 9, 8, false, true, 3}, kTgaPixels, 4, 2),
         buildTga({"t", 9, 8, false, true, 3}, kTgaPixels, 4, 2).size() - 495 - 26},
        {"pcx8", ReadPCX, buildPcx8()},
        {"pcx24", ReadPCX, buildPcx24()},
        {"psd raw", ReadPSD, buildPsd({3, 8, 3, 2, {QByteArray(6, 1), QByteArray(6, 2), QByteArray(6, 3)}, false, 0, {}})},
        {"psd rle", ReadPSD, buildPsd({3, 8, 3, 2, {QByteArray(6, 1), QByteArray(6, 2), QByteArray(6, 3)}, true, 0, {}})},
        {"ani", ReadANI, buildAni({icoBytes(testIcon(16, qRgb(1, 2, 3)))}, 1)},
        // The members are read even when the central directory at the end is damaged.
        {"ora", ReadORA, buildOra(), buildOra().indexOf("PK\x01\x02")},
    };
    const QString dir = fixturesRoot();
    // The built-in samples are tested in any case; the reference files join in when they are
    // present. The LazPaint ones get an explicit end of the needed part from lzpFlatEnd().
    if (!dir.isEmpty()) {
        for (const char* f : {"pdn/Untitled3.pdn", "pdn/oldPDN3510.pdn"})
            if (QFileInfo::exists(dir + QLatin1Char('/') + QLatin1String(f)))
                samples.push_back({f, ReadPDN, TestUtil::readFile(dir + QLatin1Char('/') + QLatin1String(f))});
        for (const char* f : {"lzp/256x256.lzp", "lzp/mini-maxi.lzp", "lzp/addtopalette.lzp"})
            if (QFileInfo::exists(dir + QLatin1Char('/') + QLatin1String(f)))
                samples.push_back({f, ReadLZP, TestUtil::readFile(dir + QLatin1Char('/') + QLatin1String(f)), lzpFlatEnd(dir + QLatin1Char('/') + QLatin1String(f))});
    }
    // VISTREL_FUZZ_SEEDS names a folder that receives these samples as fuzzer seeds.
    const QString seeds = qEnvironmentVariable("VISTREL_FUZZ_SEEDS");
    for (const auto& s : samples) {
        // If the whole file did not decode, the failures of its cut versions would prove nothing.
        ASSERT_TRUE(s.read(s.data).ok()) << s.name << " must decode whole";
        // Slashes and spaces in the sample name become underscores, so "pdn/Untitled3.pdn" is
        // written as pdn_Untitled3.pdn directly in the seed folder.
        if (!seeds.isEmpty())
            TestUtil::writeFile(seeds + QLatin1Char('/') + QString::fromLatin1(s.name).replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char(' '), QLatin1Char('_')), s.data);
        // Without an explicit value every byte of the file counts as needed.
        const qsizetype needed = s.needed >= 0 ? s.needed : s.data.size();
        // The cuts are an empty file, a stub of five bytes, a third, a half, and one byte too few.
        // For "tga raw" with 53 bytes that is 0, 5, 17, 26 and 52: inside the header, among the
        // pixels, and just before the last byte.
        for (qsizetype cut : {qsizetype(0), qsizetype(5), needed / 3, needed / 2, needed - 1}) {
            const ImageResult r = s.read(s.data.left(cut));
            EXPECT_FALSE(r.ok()) << s.name << " cut at " << cut;
            // A cut file must be reported as a decode error, not as an unsupported format, with no
            // image and with a message for the user.
            EXPECT_EQ(r.status, ImageStatus::DecodeError) << s.name << " cut at " << cut << ": " << r.message.toStdString();
            EXPECT_TRUE(r.image.isNull()) << s.name;
            EXPECT_FALSE(r.message.isEmpty()) << s.name;
        }
    }
}

}
