// LazPaint documents. The editor stores the composited image beside the layers, so a viewer
// decodes that flat record only: a run-length record (current files) or a deflate record
// (current files with that encoding and the old headerless layout).
#include "uImageReaders.h"
#include "uReaderDetail.h"

#include <zlib.h>

#include <vector>

using namespace ReaderDetail;

namespace {

// Decodes one byte stream of the editor's run-length codec, producing at most `cap` values.
// Returns false for invalid opcodes and for streams that produce more than `cap`.
bool rleDecode(const uchar* p, qint64 n, std::vector<uchar>& out, qint64 cap)
{
    // An operand cut short by the end of the input ends decoding with true, keeping what was
    // produced. readStream then refuses a short pixel stream and zero-fills a short palette table.
    qint64 i = 0;
    int lastWord = 0, lastByte = 0;
    // Start value for delta runs; only the 0xC3..0xDF opcodes and the deltas themselves change it,
    // so literals and repeats leave it alone.
    int lastDump = 0x80;
    auto put = [&](int v, qint64 count) {
        if (qint64(out.size()) + count > cap)
            return false;
        out.insert(out.end(), size_t(count), uchar(v));
        return true;
    };
    auto deltas = [&](qint64 count) {
        // Two deltas share a byte, high nibble first, each biased by 8 for a range of -8..7. From
        // 0x80, the byte 0x9A gives 0x81 and then 0x83. With an odd count the last low nibble is
        // ignored.
        const qint64 bytes = (count + 1) / 2;
        if (i + bytes > n)
            return false;
        if (qint64(out.size()) + count > cap)
            return false;
        for (qint64 k = 0; k < count; ++k) {
            const int d = (k & 1) ? (p[i + k / 2] & 15) : (p[i + k / 2] >> 4);
            lastDump = (lastDump + d - 8) & 255;
            out.push_back(uchar(lastDump));
        }
        i += bytes;
        return true;
    };
    while (i < n) {
        const int op = p[i++];
        const qint64 left = n - i;
        if (op == 0x00) {
            if (left < 3)
                return true;
            // The 16-bit repeat count is stored high byte first, and is remembered so that 0x80
            // can repeat another value as often without storing the count again. 0xC0 does the
            // same with the count from 0x40.
            lastWord = p[i] << 8 | p[i + 1];
            if (!put(p[i + 2], lastWord))
                return false;
            i += 3;
        } else if (op == 0x80 || op == 0xC0) {
            if (left < 1)
                return true;
            if (!put(p[i++], op == 0x80 ? lastWord : lastByte))
                return false;
        } else if (op == 0x40) {
            if (left < 2)
                return true;
            // Counts below 64 fit in the opcode itself, so the stored byte starts at 64 and
            // reaches 319.
            lastByte = p[i] + 64;
            if (!put(p[i + 1], lastByte))
                return false;
            i += 2;
        } else if (op < 0x40) {
            if (left < 1)
                return true;
            if (!put(p[i++], op))
                return false;
        } else if (op < 0x60) {
            // Opcodes 0x41..0x5F carry 1 to 31 groups of five bytes: a byte with four 2-bit
            // counts, lowest bits first, then four values. A counts byte of 0xE4 repeats the
            // values 1, 2, 3 and 4 times.
            for (int g = 0; g < op - 0x40; ++g) {
                if (n - i < 5)
                    return true;
                const int counts = p[i];
                for (int k = 0; k < 4; ++k)
                    if (!put(p[i + 1 + k], ((counts >> (2 * k)) & 3) + 1))
                        return false;
                i += 5;
            }
        } else if (op < 0x70) {
            // 0x60..0x6F stand for 1 to 16 zeros and 0x70..0x7F for 1 to 16 bytes of 0xFF, with no
            // operand.
            if (!put(0, op - 0x5F))
                return false;
        } else if (op < 0x80) {
            if (!put(0xFF, op - 0x6F))
                return false;
        } else if (op < 0xC0) {
            // Literal bytes: 0x82..0xBF copy 2 to 63 of them, while 0x81 takes its count, 64 to
            // 319, from the next byte.
            qint64 count = op - 0x80;
            if (op == 0x81) {
                if (left < 1)
                    return true;
                count = p[i++] + 64;
            }
            if (n - i < count)
                return true;
            if (qint64(out.size()) + count > cap)
                return false;
            out.insert(out.end(), p + i, p + i + count);
            i += count;
        } else if (op >= 0xC3 && op <= 0xDF) {
            if (left < 1)
                return true;
            // Stores a fresh start value and follows it with 2 to 30 deltas. The 0xE2..0xFE
            // opcodes below continue from the last delta value instead.
            lastDump = p[i++];
            if (!put(lastDump, 1) || !deltas(op - 0xC1))
                return false;
        } else if (op >= 0xE2 && op <= 0xFE) {
            if (!deltas(op - 0xE0))
                return false;
        } else if (op == 0xE0) {
            return true;
        } else if (op != 0xFF) {
            // 0xFF falls past this test and is skipped as a no-op.
            return false; // 0xC1, 0xC2, 0xE1
        }
    }
    return true;
}

// Reads one length-prefixed stream and decodes it. A pixel stream must give exactly `count`
// values: a shorter one is damaged, and padding it would let a few bytes claim any image size.
// Palette tables may be shorter; their missing entries are 0.
bool readStream(ByteCursor& c, std::vector<uchar>& out, qint64 count, bool exact = true)
{
    // The cursor moves past the whole stored length even if the decoder stops early at 0xE0, so
    // the next stream is found at the right place.
    const qint64 len = c.u32le();
    const uchar* p = c.take(len);
    if (!p)
        return false;
    out.clear();
    if (!rleDecode(p, len, out, count) || (exact && qint64(out.size()) != count))
        return false;
    out.resize(size_t(count), 0);
    return true;
}

// Reads the streams in file order: alpha, red, green, blue, then palette indexes. Streams that the
// flags mark as shared or absent are not in the file, so testing a flag wrongly would shift every
// later read.
ImageResult decodeRleRecord(ByteCursor& c)
{
    const qint64 w = c.u32le(), h = c.u32le();
    const qint64 captionLen = c.u32le();
    c.skip(captionLen);
    const int flags = c.u8();
    if (!c.ok())
        return decodeError("LZP", QStringLiteral("truncated image record"));
    if (flags & ~31)
        return decodeError("LZP", QStringLiteral("unknown channel flags %1").arg(flags));
    // Must come before the multiplication below: both sides come from the file as 32-bit values,
    // and the product sizes the buffers.
    if (!ImageLimits::sizeAllowed(w, h))
        return decodeError("LZP", QStringLiteral("bad image size (%1 x %2)").arg(w).arg(h));
    const qint64 pixels = w * h;

    std::vector<uchar> alpha;
    qint64 opaque = pixels;
    if (!(flags & 8)) {
        if (!readStream(c, alpha, pixels))
            return decodeError("LZP", QStringLiteral("damaged alpha channel"));
        // Colour is stored only for pixels whose alpha is not 0, so this count is the exact length
        // of the colour or index streams. When it is 0, no colour stream is read at all.
        opaque = pixels - std::count(alpha.begin(), alpha.end(), uchar(0));
    }
    const bool greenIsRed = flags & 1, blueIsRed = flags & 2, blueIsGreen = (flags & 4) && !blueIsRed;
    const bool paletted = flags & 16;
    std::vector<uchar> red, green, blue, index;
    if (opaque > 0) {
        // With a palette, the colour streams are tables of up to 256 entries and the index stream
        // holds one byte per visible pixel.
        const qint64 n = paletted ? 256 : opaque;
        bool ok = readStream(c, red, n, !paletted);
        if (ok && !greenIsRed)
            ok = readStream(c, green, n, !paletted);
        if (ok && !blueIsRed && !blueIsGreen)
            ok = readStream(c, blue, n, !paletted);
        if (ok && paletted)
            ok = readStream(c, index, opaque);
        if (!ok)
            return decodeError("LZP", QStringLiteral("damaged colour channel"));
    }
    // Shared channels are aliases, not copies. Blue may follow green, which may itself be red, so
    // G has to be settled before B.
    const auto& G = greenIsRed ? red : green;
    const auto& B = blueIsRed ? red : blueIsGreen ? G : blue;

    QImage img = newImage(w, h);
    if (img.isNull())
        return decodeError("LZP", QStringLiteral("out of memory"));
    // k counts visible pixels only and must not advance on transparent ones, or the colours after
    // them would shift. It stays below the stream length because both follow the same alpha test.
    size_t k = 0;
    for (qint64 y = 0; y < h; ++y) {
        QRgb* r = row(img, int(y));
        for (qint64 x = 0; x < w; ++x) {
            const int a = alpha.empty() ? 255 : alpha[size_t(y * w + x)];
            if (a == 0)
                continue;
            // readStream pads the palette tables to 256 entries, so a one-byte index always falls
            // inside them.
            const size_t j = paletted ? index[k] : k;
            r[x] = qRgba(red[j], G[j], B[j], a);
            ++k;
        }
    }
    return ImageResult::success(std::move(img));
}

// Inflates exactly `want` bytes from a raw deflate stream that is already positioned.
bool inflateExact(z_stream& z, uchar* out, qint64 want, bool finish)
{
    z.next_out = out;
    z.avail_out = uInt(want);
    while (z.avail_out > 0) {
        const int r = inflate(&z, Z_NO_FLUSH);
        // The end of the stream is accepted only when the buffer is full and the caller expected
        // no further data.
        if (r == Z_STREAM_END)
            return z.avail_out == 0 && finish;
        // Running out of input also lands here, as Z_BUF_ERROR, so a truncated chunk fails instead
        // of looping.
        if (r != Z_OK)
            return false;
    }
    if (!finish)
        return true;
    // Nothing may follow the data but the end of the stream.
    uchar extra;
    // One spare byte of room makes surplus data visible: if inflate writes to it, avail_out drops
    // to 0 and the check fails.
    z.next_out = &extra;
    z.avail_out = 1;
    return inflate(&z, Z_FINISH) == Z_STREAM_END && z.avail_out == 1;
}

// Gathers the compressed chunks first, then inflates them one after another into the stored
// region, a rectangle whose right and bottom edges are exclusive.
ImageResult decodeDeflateRecord(ByteCursor& c)
{
    const qint64 w = c.i32le(), h = c.i32le();
    const qint64 captionLen = c.i32le();
    if (!c.ok() || captionLen < 0 || !c.skip(captionLen))
        return decodeError("LZP", QStringLiteral("truncated image record"));
    if (!ImageLimits::sizeAllowed(w, h))
        return decodeError("LZP", QStringLiteral("bad image size (%1 x %2)").arg(w).arg(h));
    const qint64 left = c.i32le(), top = c.i32le(), right = c.i32le(), bottom = c.i32le();
    const qint64 lineOrder = c.i32le(), parts = c.i32le();
    if (!c.ok())
        return decodeError("LZP", QStringLiteral("truncated image record"));
    if (left < 0 || top < 0 || left > right || top > bottom || right > w || bottom > h)
        return decodeError("LZP", QStringLiteral("stored region outside the image"));
    if (lineOrder != 0 && lineOrder != 1)
        return decodeError("LZP", QStringLiteral("bad line order"));
    // Each part needs at least its 4-byte length, which bounds the count before the loop relies on
    // it.
    if (parts < 0 || parts * 4 > c.left())
        return decodeError("LZP", QStringLiteral("bad part count"));

    std::vector<std::pair<const uchar*, qint64>> chunks;
    qint64 packed = 0;
    for (qint64 i = 0; i < parts; ++i) {
        const qint64 len = c.i32le();
        const uchar* p = len >= 0 ? c.take(len) : nullptr;
        if (!p)
            return decodeError("LZP", QStringLiteral("truncated image data"));
        chunks.emplace_back(p, len);
        packed += len;
    }
    const qint64 rw = right - left, rh = bottom - top;
    const qint64 need = rw * rh * 4;
    // Compares the claimed region with what the packed bytes could expand to, before the picture
    // is allocated.
    if (need > packed * kMaxDeflateRatio)
        return decodeError("LZP", QStringLiteral("truncated image data"));

    // The stored rows are B, G, R, A: the memory order of Format_ARGB32. They are inflated
    // straight into the picture, packed at the region's first row, then moved into place, so
    // the file never costs a second full-size buffer.
    QImage img = newImage(w, h);
    if (img.isNull())
        return decodeError("LZP", QStringLiteral("out of memory"));
    const qint64 bpl = img.bytesPerLine();
    uchar* base = img.bits() + top * bpl;
    qint64 got = 0;
    for (const auto& [p, len] : chunks) {
        // Each chunk is a separate raw deflate stream, hence the negative window bits. Its first
        // four inflated bytes give the number of pixel bytes that follow, low byte first.
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return decodeError("LZP", QStringLiteral("out of memory"));
        z.next_in = const_cast<Bytef*>(p);
        z.avail_in = uInt(len);
        uchar countBytes[4];
        bool ok = inflateExact(z, countBytes, 4, false);
        const qint64 n = ok ? qint64(qint32(countBytes[0] | countBytes[1] << 8 | countBytes[2] << 16 | quint32(countBytes[3]) << 24)) : -1;
        // The count is held to what the region still lacks. As a packed row is never longer than a
        // picture row, writes stay inside the region's rows. A count with its top bit set turns
        // negative and is refused.
        ok = ok && n >= 0 && n <= need - got && inflateExact(z, base + got, n, true);
        // Runs before the result is tested, so the zlib state is released on failure too.
        inflateEnd(&z);
        if (!ok)
            return decodeError("LZP", QStringLiteral("damaged compressed data"));
        got += n;
    }
    if (got != need)
        return decodeError("LZP", QStringLiteral("image data too short"));

    // Last row first: each row's place lies at or after where it was packed, and clearing the
    // margins of a row never reaches the packed rows before it.
    for (qint64 k = rh - 1; k >= 0; --k) {
        uchar* line = base + k * bpl;
        if (rw * 4 != bpl || left != 0) {
            // Example with a 40-byte row, left 2 and right 6: row 1 moves from byte 16 to byte 48,
            // row 0 from 0 to 8. The latter ranges overlap, hence memmove, and the margins are
            // cleared only after the move.
            memmove(line + left * 4, base + k * rw * 4, size_t(rw * 4));
            memset(line, 0, size_t(left * 4));
            memset(line + right * 4, 0, size_t(bpl - right * 4));
        }
    }
    // Order 1 stores the bottom row first. The rows are swapped in pairs within the region, with
    // one row of scratch memory.
    if (lineOrder == 1) {
        std::vector<uchar> tmp(static_cast<size_t>(bpl));
        for (qint64 a = 0, b = rh - 1; a < b; ++a, --b) {
            memcpy(tmp.data(), base + a * bpl, size_t(bpl));
            memcpy(base + a * bpl, base + b * bpl, size_t(bpl));
            memcpy(base + b * bpl, tmp.data(), size_t(bpl));
        }
    }
    // Drops colour left under fully transparent pixels, so they all become plain 0.
    for (qint64 y = top; y < bottom; ++y) {
        QRgb* r = row(img, int(y));
        for (qint64 x = left; x < right; ++x)
            if (qAlpha(r[x]) == 0)
                r[x] = 0;
    }
    return ImageResult::success(std::move(img));
}

// The old layout has no signature, so this tests for two little-endian sizes from 1 to 65535. A
// 640 x 480 file starts 80 02 00 00 E0 01 00 00 and passes.
bool looksLegacy(const QByteArray& d)
{
    if (d.size() < 8)
        return false;
    const auto* p = reinterpret_cast<const uchar*>(d.constData());
    return (p[0] || p[1]) && !p[2] && !p[3] && (p[4] || p[5]) && !p[6] && !p[7];
}

}

// Takes the size from the file header, at byte 16, whereas ReadLZP uses the size inside the flat
// record.
std::optional<QSize> ProbeLZPSize(const QByteArray& head)
{
    ByteCursor c(head);
    qint64 w = 0, h = 0;
    if (head.startsWith("LazPaint")) {
        c.seek(16);
        w = c.u32le();
        h = c.u32le();
    } else if (looksLegacy(head)) {
        w = c.u32le();
        h = c.u32le();
    }
    if (!c.ok() || !ImageLimits::sizeAllowed(w, h))
        return std::nullopt;
    return QSize(int(w), int(h));
}

ImageResult ReadLZP(const QByteArray& data)
{
    if (!data.startsWith("LazPaint")) {
        if (!looksLegacy(data))
            return decodeError("LZP", QStringLiteral("not a LazPaint image"));
        ByteCursor c(data);
        return decodeDeflateRecord(c);
    }
    // The fields read from here end at byte 48, which is why a smaller headerSize is refused
    // below.
    ByteCursor c(data, 8);
    const quint32 zero1 = c.u32le();
    const qint64 headerSize = c.u32le();
    c.skip(12); // width, height, layer count: the flat record carries its own size
    const qint64 previewOffset = c.u32le();
    const quint32 zero2 = c.u32le();
    const quint32 mode = c.u32le();
    c.skip(4);
    const qint64 layersOffset = c.u32le();
    if (!c.ok() || zero1 != 0 || zero2 != 0 || headerSize < 48)
        return decodeError("LZP", QStringLiteral("bad header"));
    if (previewOffset < headerSize || previewOffset >= data.size())
        return decodeError("LZP", QStringLiteral("flat image outside the file"));
    // Zero is accepted as no layer offset; otherwise the layers must start after the flat record
    // does.
    if (layersOffset != 0 && (layersOffset <= previewOffset || layersOffset >= data.size()))
        return decodeError("LZP", QStringLiteral("layers outside the file"));
    ByteCursor r(data, previewOffset);
    // Only the low byte selects the encoding; the higher bits are ignored.
    switch (mode & 0xFF) {
    case 1: return decodeDeflateRecord(r);
    case 2: return decodeRleRecord(r);
    default: return decodeError("LZP", QStringLiteral("unknown encoding %1").arg(mode & 0xFF));
    }
}
