// Photoshop PSD/PSB: the merged image stored after the layers. Colour modes bitmap, grey,
// duotone (shown as grey), indexed, RGB and CMYK; 1, 8, 16 and 32 bits; raw or PackBits.
#include "uImageReaders.h"
#include "uReaderDetail.h"

#include <cmath>
#include <vector>

using namespace ReaderDetail;

namespace {

// The numbers are the mode field exactly as stored in the header, so they must not be renumbered.
// ReadPSD turns Multichannel, Lab and unlisted values away in the default branch of its switch.
enum PsdMode { Bitmap = 0, Grey = 1, Indexed = 2, RGB = 3, CMYK = 4, Multichannel = 7, Duotone = 8, Lab = 9 };

struct PsdHeader {
    int version, channels, depth, mode;
    qint64 width, height;
};

// Reads the fixed 26-byte header, where height comes before width. Fields are read without a check
// in between, because a short buffer gives zeros and c.ok() at the end catches it. Mode, depth and
// image size are left for the callers to judge.
bool readHeader(const QByteArray& data, PsdHeader& h)
{
    if (!data.startsWith("8BPS"))
        return false;
    ByteCursor c(data, 4);
    h.version = c.u16be();
    c.skip(6);
    h.channels = c.u16be();
    h.height = c.u32be();
    h.width = c.u32be();
    h.depth = c.u16be();
    h.mode = c.u16be();
    return c.ok() && (h.version == 1 || h.version == 2) && h.channels >= 1 && h.channels <= 56;
}

// PackBits: n in 0..127 copies n + 1 literal bytes, n in -127..-1 repeats one byte 1 - n times.
bool unpackBits(const uchar* in, qint64 inLen, uchar* out, qint64 outLen)
{
    // Input FE 07 gives n = -2 and writes 07 three times; 02 A B C copies three bytes. The value
    // -128 writes nothing. Both lengths are checked before each write, and the result is true only
    // if the row is filled exactly; input left over after that is ignored.
    qint64 i = 0, o = 0;
    while (o < outLen && i < inLen) {
        const int n = qint8(in[i++]);
        if (n >= 0) {
            const qint64 len = n + 1;
            if (i + len > inLen || o + len > outLen)
                return false;
            memcpy(out + o, in + i, size_t(len));
            i += len;
            o += len;
        } else if (n != -128) {
            const qint64 len = 1 - n;
            if (i >= inLen || o + len > outLen)
                return false;
            memset(out + o, in[i++], size_t(len));
            o += len;
        }
    }
    return o == outLen;
}

}

// Needs only the header bytes, so a short head of the file will do. The size check comes before
// the casts to int, since the stored values can use all 32 bits. A size returned here does not
// promise that ReadPSD supports the mode or depth.
std::optional<QSize> ProbePSDSize(const QByteArray& head)
{
    PsdHeader h;
    if (!readHeader(head, h) || !ImageLimits::sizeAllowed(h.width, h.height))
        return std::nullopt;
    return QSize(int(h.width), int(h.height));
}

// Walks the sections in file order: header, colour mode data, image resources, layer information,
// merged image. Each section's length must be consumed in full, even when its content is unused,
// because the next one is found only by skipping it. The pixels are stored as planes, one whole
// channel after another.
ImageResult ReadPSD(const QByteArray& data)
{
    PsdHeader h;
    if (!readHeader(data, h))
        return decodeError("PSD", QStringLiteral("not a valid PSD header"));
    if (h.width == 0 || h.height == 0)
        return decodeError("PSD", QStringLiteral("zero image size"));
    if (!ImageLimits::sizeAllowed(h.width, h.height))
        return decodeError("PSD", QStringLiteral("image too large (%1 x %2)").arg(h.width).arg(h.height));

    int colourChannels = 0;
    switch (h.mode) {
    case Bitmap:
        if (h.depth != 1)
            return decodeError("PSD", QStringLiteral("bitmap mode needs 1 bit per pixel"));
        colourChannels = 1;
        break;
    case Grey:
    case Duotone:
    case Indexed: colourChannels = 1; break;
    case RGB: colourChannels = 3; break;
    case CMYK: colourChannels = 4; break;
    default:
        return unsupported("PSD", QStringLiteral("colour mode %1 (multichannel or Lab) is not supported").arg(h.mode));
    }
    // After this check depth 1 occurs only in bitmap mode, so the last branch of the sample
    // conversion in decodeChannel can take 32 bits for granted.
    if (h.mode != Bitmap && h.depth != 8 && h.depth != 16 && h.depth != 32)
        return decodeError("PSD", QStringLiteral("bad bit depth %1").arg(h.depth));
    if (h.mode == Indexed && h.depth != 8)
        return decodeError("PSD", QStringLiteral("indexed images must be 8 bits"));
    if (h.channels < colourChannels)
        return decodeError("PSD", QStringLiteral("too few channels for the colour mode"));

    ByteCursor c(data, 26);
    // Colour mode data: the palette of indexed images (256 red, 256 green, 256 blue).
    const qint64 modeLen = c.u32be();
    // Taken for every mode, which also moves past the data of modes that do not use it, such as
    // duotone.
    const uchar* modeData = c.take(modeLen);
    if (!modeData)
        return decodeError("PSD", QStringLiteral("truncated colour mode data"));
    std::vector<QRgb> palette;
    if (h.mode == Indexed) {
        if (modeLen < 768)
            return decodeError("PSD", QStringLiteral("indexed image without a 256-colour palette"));
        palette.resize(256);
        for (int i = 0; i < 256; ++i)
            palette[i] = qRgb(modeData[i], modeData[256 + i], modeData[512 + i]);
    }

    // Image resources: only the transparent index of indexed images matters here.
    const qint64 resLen = c.u32be();
    const qint64 resStart = c.pos();
    if (!c.skip(resLen))
        return decodeError("PSD", QStringLiteral("truncated image resources"));
    int transparentIndex = -1;
    {
        // A separate cursor limited to the resource section keeps a bad block length from running
        // into the layer data. Its positions count from resStart. A malformed block just ends the
        // search and the image is still read.
        ByteCursor r(reinterpret_cast<const uchar*>(data.constData()) + resStart, resLen);
        while (r.left() >= 12) {
            if (r.u32be() != 0x3842494D) // "8BIM"
                break;
            const int id = r.u16be();
            const int nameLen = r.u8();
            // The name and its length byte together take an even number of bytes: a name of 4
            // skips 4 + 1, a name of 3 skips only 3, and an empty name skips 1.
            r.skip(nameLen + ((nameLen + 1) & 1));
            const qint64 size = r.u32be();
            const qint64 start = r.pos();
            if (!r.ok() || size > r.left())
                break;
            if (id == 1047 && size >= 2 && h.mode == Indexed) {
                transparentIndex = r.u16be();
            }
            // Seeking from start makes it irrelevant how much of the block was read. Odd sizes
            // carry a padding byte, so a size of 3 moves on by 4.
            r.seek(start + size + (size & 1));
            if (!r.ok())
                break;
        }
    }

    // Layer and mask information: a negative layer count says the first extra channel of the
    // merged image is its transparency.
    const bool psb = h.version == 2;
    // The 64-bit length is capped at the file size so that it cannot turn negative in qint64. A
    // capped value is still larger than what is left, so the skip below refuses it.
    const qint64 lmLen = psb ? qint64(std::min<quint64>(c.u64be(), quint64(data.size()))) : c.u32be();
    const qint64 lmStart = c.pos();
    if (!c.skip(lmLen))
        return decodeError("PSD", QStringLiteral("truncated layer information"));
    // Without layer information there is no count to consult, so an extra channel is taken as
    // transparency. The same holds below when the layer info is too short to contain a count.
    bool mergedAlpha = lmLen == 0;
    if (lmLen > 0) {
        ByteCursor l(data, lmStart);
        const qint64 layerInfoLen = psb ? qint64(l.u64be()) : l.u32be();
        const qint16 layerCount = qint16(l.u16be());
        if (l.ok() && layerInfoLen >= 2)
            mergedAlpha = layerCount < 0;
        else
            mergedAlpha = true;
    }
    // An RGB file with 5 channels and a layer count of -2 uses 4 of them: three colours and the
    // first extra as alpha. Further channels are never decoded.
    const bool hasAlpha = h.mode != Bitmap && h.mode != Indexed && mergedAlpha && h.channels > colourChannels;
    const int used = colourChannels + (hasAlpha ? 1 : 0);

    const int compression = c.u16be();
    if (!c.ok())
        return decodeError("PSD", QStringLiteral("truncated image data"));
    if (compression == 2 || compression == 3)
        return unsupported("PSD", QStringLiteral("deflate-compressed merged image"));
    if (compression > 1)
        return decodeError("PSD", QStringLiteral("unknown compression %1").arg(compression));

    // Bitmap rows are padded to whole bytes: 10 pixels take 2 bytes at 1 bit, and 20 bytes at 16
    // bits.
    const qint64 rowBytes = h.depth == 1 ? (h.width + 7) / 8 : h.width * (h.depth / 8);
    const qint64 rows = h.height;
    // Where each used row of each used channel starts, and its stored length.
    std::vector<qint64> rowStart(size_t(used * rows)), rowLen(size_t(used * rows));
    if (compression == 0) {
        // This single check covers every raw row, so decodeChannel can read them without testing
        // bounds.
        if (c.left() < used * rowBytes * rows)
            return decodeError("PSD", QStringLiteral("truncated image data"));
        for (qint64 i = 0; i < used * rows; ++i) {
            rowStart[i] = c.pos() + i * rowBytes;
            rowLen[i] = rowBytes;
        }
    } else {
        const int countSize = psb ? 4 : 2;
        // The table lists the rows of all stored channels, used or not, and the pixel data starts
        // after the whole of it. Only the leading entries are read, as the used channels come
        // first.
        const qint64 tableBytes = qint64(h.channels) * rows * countSize;
        if (c.left() < tableBytes)
            return decodeError("PSD", QStringLiteral("truncated row length table"));
        ByteCursor t(data, c.pos());
        qint64 pos = c.pos() + tableBytes;
        for (qint64 i = 0; i < used * rows; ++i) {
            const qint64 len = psb ? t.u32be() : t.u16be();
            // A PackBits run of 2 bytes gives at most 128: shorter rows are damaged.
            if (len * 64 < rowBytes)
                return decodeError("PSD", QStringLiteral("row shorter than its width"));
            rowStart[i] = pos;
            rowLen[i] = len;
            pos += len;
        }
        // Lengths are unsigned, so pos only grows and testing the final value covers every row
        // before it.
        if (pos > data.size())
            return decodeError("PSD", QStringLiteral("truncated image data"));
    }

    QImage img = newImage(h.width, h.height);
    if (img.isNull())
        return decodeError("PSD", QStringLiteral("out of memory"));
    std::vector<uchar> rowBuf(static_cast<size_t>(rowBytes));
    std::vector<uchar> row8(static_cast<size_t>(h.width));
    const auto* raw = reinterpret_cast<const uchar*>(data.constData());

    // Channel k goes into byte slot 2 - k (blue, green, red) for colour data, 3 for alpha;
    // CMYK keeps K in the alpha slot until the conversion pass.
    auto decodeChannel = [&](int ch, int shift) -> bool {
        for (qint64 y = 0; y < rows; ++y) {
            // Must match the order in which rowStart was filled: all rows of channel 0, then all
            // rows of channel 1, and so on.
            const qint64 i = ch * rows + y;
            const uchar* src = raw + rowStart[i];
            if (compression == 1) {
                if (!unpackBits(src, rowLen[i], rowBuf.data(), rowBytes))
                    return false;
                src = rowBuf.data();
            }
            for (qint64 x = 0; x < h.width; ++x) {
                uchar v;
                if (h.depth == 1)
                    v = (src[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255;
                else if (h.depth == 8)
                    v = src[x];
                else if (h.depth == 16)
                    v = uchar((quint32(src[2 * x] << 8 | src[2 * x + 1]) * 255 + 32767) / 65535);
                else {
                    const quint32 bits = quint32(src[4 * x]) << 24 | quint32(src[4 * x + 1]) << 16
                        | quint32(src[4 * x + 2]) << 8 | src[4 * x + 3];
                    float f;
                    memcpy(&f, &bits, 4);
                    // NaN passes through clamp unchanged and has no usable integer value, so it is
                    // mapped to 0 first. A sample of 0.5 gives 128, and values above 1 give 255.
                    v = std::isnan(f) ? 0 : uchar(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f));
                }
                row8[size_t(x)] = v;
            }
            QRgb* r = row(img, int(y));
            // Clears only the target byte before setting it, so channels decoded earlier survive
            // and an alpha of 255 can be replaced.
            for (qint64 x = 0; x < h.width; ++x)
                r[x] = (r[x] & ~(0xffu << shift)) | quint32(row8[size_t(x)]) << shift;
        }
        return true;
    };

    bool ok = true;
    if (colourChannels == 1) {
        // The single channel is parked in the low byte, then the loop below expands it to a full
        // pixel. Palette colours are opaque, and the transparent index becomes 0.
        ok = decodeChannel(0, 0);
        for (qint64 y = 0; ok && y < rows; ++y) {
            QRgb* r = row(img, int(y));
            for (qint64 x = 0; x < h.width; ++x) {
                const int v = r[x] & 0xff;
                if (h.mode == Indexed)
                    r[x] = v == transparentIndex ? 0 : palette[size_t(v)];
                else
                    r[x] = qRgb(v, v, v);
            }
        }
    } else {
        for (int ch = 0; ok && ch < colourChannels; ++ch)
            ok = decodeChannel(ch, ch < 3 ? 16 - 8 * ch : 24);
        for (qint64 y = 0; ok && y < rows; ++y) {
            QRgb* r = row(img, int(y));
            for (qint64 x = 0; x < h.width; ++x) {
                if (h.mode == CMYK) {
                    // Stored ink values are inverted: 255 means no ink.
                    const int k = qAlpha(r[x]);
                    // With stored cyan 200 and black 128, red is 200 * 128 / 255 = 100. qRgb also
                    // sets alpha to 255, which clears K out of that slot.
                    r[x] = qRgb(qRed(r[x]) * k / 255, qGreen(r[x]) * k / 255, qBlue(r[x]) * k / 255);
                } else {
                    r[x] |= 0xff000000u;
                }
            }
        }
    }
    // Alpha has to come last: the passes above force it to 255, and for CMYK the slot was holding
    // K until then.
    if (ok && hasAlpha)
        ok = decodeChannel(colourChannels, 24);
    if (!ok)
        return decodeError("PSD", QStringLiteral("damaged run-length data"));
    return ImageResult::success(std::move(img));
}
