// Truevision TGA: colour-mapped, true-colour and grey images, raw or run-length encoded,
// either origin, with or without the 2.0 footer and extension area.
#include "uImageReaders.h"
#include "uReaderDetail.h"

#include <vector>

using namespace ReaderDetail;

namespace {

struct TgaHeader {
    int idLength, cmapType, type, cmapFirst, cmapLength, cmapDepth, width, height, bpp, descriptor;
};

// The format has no signature at the start, so the header is accepted on whether its fields make
// sense together. It takes 18 bytes, which is where ReadTGA goes on reading.
bool readHeader(const QByteArray& data, TgaHeader& h)
{
    ByteCursor c(data);
    h.idLength = c.u8();
    h.cmapType = c.u8();
    h.type = c.u8();
    h.cmapFirst = c.u16le();
    h.cmapLength = c.u16le();
    h.cmapDepth = c.u8();
    c.skip(4); // origin on screen, unused
    h.width = c.u16le();
    h.height = c.u16le();
    h.bpp = c.u8();
    h.descriptor = c.u8();
    if (!c.ok() || h.cmapType > 1)
        return false;
    // Bit 3 of the type marks run-length encoding, so 10 is the encoded form of type 2 and both
    // share the rules for base 2.
    const int base = h.type & ~8;
    if (h.type != 1 && h.type != 2 && h.type != 3 && h.type != 9 && h.type != 10 && h.type != 11)
        return false;
    if (base == 1 && (h.cmapType != 1 || (h.bpp != 8 && h.bpp != 16)))
        return false;
    if (base == 2 && h.bpp != 15 && h.bpp != 16 && h.bpp != 24 && h.bpp != 32)
        return false;
    if (base == 3 && h.bpp != 8 && h.bpp != 16)
        return false;
    return true;
}

// Widens 5 bits to 8 by repeating the top bits, so that 31 becomes 255 rather than 248, and 16
// becomes 132. Bit 15 is either fully opaque or fully transparent.
QRgb from16(quint32 v, bool useAlpha)
{
    const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
    const int a = useAlpha ? ((v & 0x8000) ? 255 : 0) : 255;
    return qRgba(r << 3 | r >> 2, g << 3 | g >> 2, b << 3 | b >> 2, a);
}

// Converts one stored pixel value (little-endian, bytes bytes) to a colour.
QRgb toColour(const uchar* p, int bits, bool grey, bool useAlpha)
{
    // A 16-bit grey pixel is one grey byte followed by one alpha byte, not a 16-bit grey value.
    if (grey)
        return bits == 16 ? qRgba(p[0], p[0], p[0], useAlpha ? p[1] : 255) : qRgb(p[0], p[0], p[0]);
    switch (bits) {
    case 15:
    // The top bit counts as alpha only at 16 bits; 15-bit pixels are always opaque.
    case 16: return from16(quint32(p[0]) | quint32(p[1]) << 8, bits == 16 && useAlpha);
    case 24: return qRgb(p[2], p[1], p[0]);
    default: return qRgba(p[2], p[1], p[0], useAlpha ? p[3] : 255);
    }
}

// Attribute type from the 2.0 extension area: 0 no alpha, 1/2 undefined, 3 alpha, 4 premultiplied;
// -1 when the file has no extension area.
int extensionAlphaType(const QByteArray& data)
{
    // The footer is the last 26 bytes: two 4-byte offsets, then the 18-byte signature, whose
    // closing zero byte is part of the comparison.
    if (data.size() < 18 + 26 || !data.endsWith(QByteArrayLiteral("TRUEVISION-XFILE.\0")))
        return -1;
    ByteCursor f(data, data.size() - 26);
    const qint64 ext = f.u32le();
    // The area must lie wholly between the 18-byte header and the footer. The attribute type is
    // its last byte, at offset 494 of 495.
    if (ext == 0 || ext < 18 || ext + 495 > data.size() - 26)
        return -1;
    ByteCursor e(data, ext);
    if (e.u16le() < 495)
        return -1;
    e.seek(ext + 494);
    return e.u8();
}

}

// Looks at the header only, so a size can be returned for a file whose pixels later turn out to be
// truncated.
std::optional<QSize> ProbeTGASize(const QByteArray& head)
{
    TgaHeader h;
    if (!readHeader(head, h) || h.width == 0 || h.height == 0)
        return std::nullopt;
    return QSize(h.width, h.height);
}

ImageResult ReadTGA(const QByteArray& data)
{
    TgaHeader h;
    if (!readHeader(data, h))
        return decodeError("TGA", QStringLiteral("not a valid TGA header"));
    if (h.width == 0 || h.height == 0)
        return decodeError("TGA", QStringLiteral("zero image size"));
    const int base = h.type & ~8;
    const bool rle = h.type & 8;
    const bool grey = base == 3;
    const int bytesPP = (h.bpp + 7) / 8;

    // Alpha: the extension area decides when present, else the descriptor's alpha bit count.
    const int attr = extensionAlphaType(data);
    // An extension type of 0, 1 or 2 switches alpha off even when the descriptor declares alpha
    // bits.
    bool useAlpha = attr >= 0 ? (attr == 3 || attr == 4) : (h.descriptor & 15) != 0;
    const bool premultiplied = attr == 4;

    ByteCursor c(data, 18);
    c.skip(h.idLength);

    // Colour map, stored even when the image type does not use it.
    std::vector<QRgb> palette;
    if (h.cmapType == 1) {
        const int entryBits = h.cmapDepth;
        if (entryBits != 15 && entryBits != 16 && entryBits != 24 && entryBits != 32)
            return decodeError("TGA", QStringLiteral("bad colour map depth %1").arg(entryBits));
        const int eb = (entryBits + 7) / 8;
        // Taking the map also moves the cursor to the pixel data, so it must happen for
        // true-colour and grey images too.
        const uchar* map = c.take(qint64(h.cmapLength) * eb);
        if (!map)
            return decodeError("TGA", QStringLiteral("truncated colour map"));
        if (base == 1) {
            if (h.cmapLength == 0)
                return decodeError("TGA", QStringLiteral("empty colour map"));
            palette.resize(h.cmapLength);
            const bool mapAlpha = entryBits == 32 ? useAlpha : (entryBits == 16 && useAlpha);
            for (int i = 0; i < h.cmapLength; ++i)
                palette[i] = toColour(map + i * eb, entryBits, false, mapAlpha);
        }
    }
    if (!c.ok())
        return decodeError("TGA", QStringLiteral("truncated header"));

    // Refuse before allocating when the data cannot hold the pixels: a raw image needs every
    // byte, a run-length packet covers at most 128 pixels.
    const qint64 pixels = qint64(h.width) * h.height;
    // For 1000 pixels of 24 bits, a raw image needs 3000 bytes, while an encoded one needs at
    // least 8 packets of 4 bytes, so 32.
    const qint64 minBytes = rle ? (pixels + 127) / 128 * (1 + bytesPP) : pixels * bytesPP;
    if (c.left() < minBytes)
        return decodeError("TGA", QStringLiteral("truncated image data"));
    QImage img = newImage(h.width, h.height);
    if (img.isNull())
        return decodeError("TGA", QStringLiteral("image too large (%1 x %2)").arg(h.width).arg(h.height));

    const bool rightToLeft = h.descriptor & 0x10;
    const bool topDown = h.descriptor & 0x20;
    bool badIndex = false;
    bool anyAlpha = false;
    auto convert = [&](const uchar* p) -> QRgb {
        if (base == 1) {
            // The palette holds only the stored entries, the first of which has index cmapFirst.
            // With cmapFirst 16, a stored 20 picks palette[4]. An index outside sets badIndex and
            // decoding goes on; the failure is reported after the loop.
            const int idx = (bytesPP == 1 ? p[0] : (p[0] | p[1] << 8)) - h.cmapFirst;
            if (idx < 0 || idx >= int(palette.size())) {
                badIndex = true;
                return 0;
            }
            return palette[idx];
        }
        return toColour(p, h.bpp, grey, useAlpha);
    };

    qint64 n = 0;
    auto put = [&](QRgb v) {
        // n counts pixels in file order, and the position is derived from it, so a packet may
        // cross the end of a row. In a bottom-up image 100 rows high, pixel 0 lands in row 99.
        const int y = int(n / h.width), x = int(n % h.width);
        const int ty = topDown ? y : h.height - 1 - y;
        const int tx = rightToLeft ? h.width - 1 - x : x;
        row(img, ty)[tx] = v;
        if (qAlpha(v) != 0)
            anyAlpha = true;
        ++n;
    };
    while (n < pixels) {
        if (rle) {
            const int hdr = c.u8();
            const int count = (hdr & 127) + 1;
            if (hdr & 128) {
                const uchar* p = c.take(bytesPP);
                if (!p)
                    break;
                const QRgb v = convert(p);
                // A run reaching beyond the last pixel is cut off here, which keeps put inside the
                // image.
                for (int i = 0; i < count && n < pixels; ++i)
                    put(v);
            } else {
                for (int i = 0; i < count && n < pixels; ++i) {
                    const uchar* p = c.take(bytesPP);
                    if (!p)
                        break;
                    put(convert(p));
                }
            }
            // The break inside the literal loop leaves only that loop. The failed take has also
            // made the cursor fail, so this test ends the outer one, and n stays below pixels.
            if (!c.ok())
                break;
        } else {
            put(convert(c.take(bytesPP))); // length checked above
        }
    }
    if (n < pixels)
        return decodeError("TGA", QStringLiteral("truncated image data"));
    if (badIndex)
        return decodeError("TGA", QStringLiteral("colour index outside the colour map"));

    // Applies only when alpha was inferred from the descriptor. With an extension area the
    // declared type is believed, and a fully transparent image stays so.
    if (useAlpha && !anyAlpha && attr < 0) {
        // Many writers declare alpha bits but leave the channel at zero: show the colours.
        for (int y = 0; y < h.height; ++y) {
            QRgb* r = row(img, y);
            for (int x = 0; x < h.width; ++x)
                r[x] |= 0xff000000u;
        }
    } else if (premultiplied) {
        // First relabels the pixels as premultiplied without changing them, then converts, which
        // divides the colours by alpha: 64 at alpha 128 becomes about 128. Converting alone would
        // leave the colours too dark.
        img.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        img.convertTo(QImage::Format_ARGB32);
    }
    return ImageResult::success(std::move(img));
}
