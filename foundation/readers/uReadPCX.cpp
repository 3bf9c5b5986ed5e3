// ZSoft PCX: 1-bit monochrome, 2/4-bit and 4-plane EGA palettes, 8-bit with the 256-colour
// palette at the end of the file, and 24/32-bit images as 3 or 4 planes of 8 bits.
#include "uImageReaders.h"
#include "uReaderDetail.h"

#include <vector>

using namespace ReaderDetail;

namespace {

// bits is the depth of one pixel within one plane, and bytesPerLine covers one line of one plane,
// so a full line takes bytesPerLine * planes bytes.
struct PcxHeader {
    int version, encoding, bits, planes, width, height, bytesPerLine;
};

// Shared by the size probe and the full reader, so both accept the same headers. All 128 header
// bytes must be present, although the last field read ends at offset 68.
bool readHeader(const QByteArray& data, PcxHeader& h)
{
    ByteCursor c(data);
    if (c.u8() != 0x0A)
        return false;
    h.version = c.u8();
    h.encoding = c.u8();
    h.bits = c.u8();
    const int xmin = c.u16le(), ymin = c.u16le(), xmax = c.u16le(), ymax = c.u16le();
    c.seek(65);
    h.planes = c.u8();
    h.bytesPerLine = c.u16le();
    if (!c.ok() || data.size() < 128 || h.encoding > 1 || xmax < xmin || ymax < ymin)
        return false;
    // Both corners are inclusive: xmin 0 and xmax 639 give 640 columns. The check above has ruled
    // out negative spans, so each size is at least 1.
    h.width = xmax - xmin + 1;
    h.height = ymax - ymin + 1;
    return true;
}

}

std::optional<QSize> ProbePCXSize(const QByteArray& head)
{
    PcxHeader h;
    if (!readHeader(head, h))
        return std::nullopt;
    return QSize(h.width, h.height);
}

// Works in three steps: pick the palette, unpack everything into one plane-separated buffer, then
// gather each pixel from that buffer. Layout and size are checked before anything is allocated for
// the image.
ImageResult ReadPCX(const QByteArray& data)
{
    PcxHeader h;
    if (!readHeader(data, h))
        return decodeError("PCX", QStringLiteral("not a valid PCX header"));
    const int b = h.bits, p = h.planes;
    const bool paletted = (p == 1 && (b == 1 || b == 2 || b == 4 || b == 8)) || (b == 1 && (p == 2 || p == 3 || p == 4));
    const bool direct = b == 8 && (p == 3 || p == 4);
    if (!paletted && !direct)
        return unsupported("PCX", QStringLiteral("%1 bits x %2 planes is not a PCX layout").arg(b).arg(p));
    // Rounds up to whole bytes: 10 pixels of 1 bit need (10 + 7) / 8 = 2 bytes. The pixel loop
    // relies on this to stay within its line.
    if (h.bytesPerLine < (qint64(h.width) * b + 7) / 8)
        return decodeError("PCX", QStringLiteral("line length shorter than the image width"));
    if (!ImageLimits::sizeAllowed(h.width, h.height))
        return decodeError("PCX", QStringLiteral("image too large (%1 x %2)").arg(h.width).arg(h.height));

    // The 256-colour palette follows the image data: a 0x0C marker and 768 bytes.
    std::vector<QRgb> palette(256, qRgb(0, 0, 0));
    qint64 dataEnd = data.size();
    const auto* raw = reinterpret_cast<const uchar*>(data.constData());
    if (b == 8 && p == 1) {
        if (data.size() < 128 + 769 || raw[data.size() - 769] != 0x0C)
            return decodeError("PCX", QStringLiteral("the 256-colour palette is missing"));
        // Ending the data here keeps the decoder from reading palette bytes as pixels.
        dataEnd = data.size() - 769;
        const uchar* pal = raw + dataEnd + 1;
        for (int i = 0; i < 256; ++i)
            palette[i] = qRgb(pal[i * 3], pal[i * 3 + 1], pal[i * 3 + 2]);
    } else if (b == 1 && p == 1) {
        palette[0] = qRgb(0, 0, 0);
        palette[1] = qRgb(255, 255, 255);
    } else if (paletted) {
        // Sixteen RGB triples from the header, bytes 16 to 63. Four bits per pixel, packed or
        // spread over planes, reach index 15 at most.
        for (int i = 0; i < 16; ++i)
            palette[i] = qRgb(raw[16 + i * 3], raw[17 + i * 3], raw[18 + i * 3]);
    }

    // Decode the whole image as one byte stream of height x planes x bytesPerLine bytes: some
    // writers let runs cross line ends. A run covers at most 63 bytes in 2 bytes of data.
    const qint64 lineBytes = qint64(h.bytesPerLine) * p;
    const qint64 total = lineBytes * h.height;
    const qint64 avail = dataEnd - 128;
    // The compressed case compares against the number of 63-byte runs needed, a lower bound: 128
    // output bytes need at least 3 runs.
    if (avail < (h.encoding ? (total + 62) / 63 : total))
        return decodeError("PCX", QStringLiteral("truncated image data"));
    QByteArray plane;
    plane.resize(total);
    auto* out = reinterpret_cast<uchar*>(plane.data());
    ByteCursor c(raw, dataEnd);
    c.seek(128);
    qint64 n = 0;
    if (h.encoding == 0) {
        memcpy(out, c.take(total), size_t(total));
        n = total;
    } else {
        while (n < total && c.left() > 0) {
            int v = c.u8();
            qint64 count = 1;
            // Two set top bits mark a run: 0xC5 0x07 writes five bytes of 7. Any other byte stands
            // for itself.
            if ((v & 0xC0) == 0xC0) {
                count = v & 0x3F;
                if (c.left() == 0)
                    break;
                v = c.u8();
            }
            // Cuts a run that would pass the end of the buffer: with 2 bytes left, a run of 5
            // writes 2.
            count = std::min(count, total - n);
            memset(out + n, v, size_t(count));
            n += count;
        }
    }
    // The buffer was not cleared on resize, so a partly filled one must not reach the pixel loop.
    if (n < total)
        return decodeError("PCX", QStringLiteral("truncated image data"));

    QImage img = newImage(h.width, h.height);
    if (img.isNull())
        return decodeError("PCX", QStringLiteral("out of memory"));
    for (int y = 0; y < h.height; ++y) {
        const uchar* line = out + y * lineBytes;
        QRgb* r = row(img, y);
        for (int x = 0; x < h.width; ++x) {
            if (direct) {
                const int bpl = h.bytesPerLine;
                r[x] = qRgba(line[x], line[bpl + x], line[2 * bpl + x], p == 4 ? line[3 * bpl + x] : 255);
            } else if (p == 1) {
                // Pixels are packed from the high bits down. With b = 2 and x = 5, bitPos is 10,
                // so byte 1 is shifted right by 4 and masked with 3.
                const int bitPos = x * b;
                const int v = (line[bitPos >> 3] >> (8 - b - (bitPos & 7))) & ((1 << b) - 1);
                r[x] = palette[v];
            } else {
                // Each plane supplies one bit of the index, plane 0 the lowest: bits set in planes
                // 0 and 2 give palette entry 5.
                int v = 0;
                for (int k = 0; k < p; ++k)
                    v |= ((line[k * h.bytesPerLine + (x >> 3)] >> (7 - (x & 7))) & 1) << k;
                r[x] = palette[v];
            }
        }
    }
    return ImageResult::success(std::move(img));
}
