#pragma once
// Image files built by the tests themselves: a four-quadrant test picture and hand-made
// GIF and TIFF files for the cases Qt cannot write (animation, several pages).
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <exiv2/exiv2.hpp>
#include <zlib.h>

#include <utility>

namespace ImageFixtures {

// The picture as the bytes of a PNG file.
inline QByteArray pngOf(const QImage& img)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "png");
    return b;
}

// Top-left opaque red, top-right half-transparent green, bottom-left opaque blue,
// bottom-right fully transparent.
inline QImage quadrants(int w = 64, int h = 48)
{
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            QRgb c;
            if (y < h / 2)
                c = x < w / 2 ? qRgba(255, 0, 0, 255) : qRgba(0, 255, 0, 128);
            else
                c = x < w / 2 ? qRgba(0, 0, 255, 255) : qRgba(0, 0, 0, 0);
            img.setPixel(x, y, c);
        }
    return img;
}

// A PNG that declares w x h pixels and carries no pixel data: its header alone tells a
// reader how large the picture would be.
inline QByteArray pngHeaderOnly(quint32 w, quint32 h)
{
    auto be32 = [](QByteArray& b, quint32 v) {
        for (int i = 3; i >= 0; --i)
            b.append(char((v >> (8 * i)) & 0xff));
    };
    auto chunk = [&](QByteArray& png, const char* type, const QByteArray& body) {
        be32(png, quint32(body.size()));
        const QByteArray t = QByteArray(type, 4) + body;
        png += t;
        be32(png, quint32(crc32(0, reinterpret_cast<const Bytef*>(t.constData()), uInt(t.size()))));
    };
    QByteArray png("\x89PNG\r\n\x1a\n", 8), ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    ihdr.append("\x08\x02\x00\x00\x00", 5);
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));  // an empty zlib stream
    chunk(png, "IEND", {});
    return png;
}

inline void putLE16(QByteArray& b, int v)
{
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}
inline void putLE32(QByteArray& b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}

// A GIF with one frame per entry of frameColors, each frame a solid colour (palette of four).
inline QByteArray gif(int w, int h, const QList<QRgb>& frameColors)
{
    QByteArray b("GIF89a");
    putLE16(b, w);
    putLE16(b, h);
    b.append(char(0x81)).append(char(0)).append(char(0));  // 4-entry global palette
    for (int i = 0; i < 4; ++i) {
        const QRgb c = i < frameColors.size() ? frameColors[i] : qRgb(0, 0, 0);
        b.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    }
    for (int f = 0; f < frameColors.size(); ++f) {
        b.append("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);  // 100 ms, no transparency
        b.append(char(0x2C));
        putLE16(b, 0);
        putLE16(b, 0);
        putLE16(b, w);
        putLE16(b, h);
        b.append(char(0));
        b.append(char(2));  // LZW minimum code size
        // Codes of 3 bits, a clear code before every two pixels keeps the code size fixed.
        QByteArray data;
        quint32 acc = 0;
        int bits = 0;
        auto put = [&](int code) {
            acc |= quint32(code) << bits;
            bits += 3;
            while (bits >= 8) {
                data.append(char(acc & 0xff));
                acc >>= 8;
                bits -= 8;
            }
        };
        for (int p = 0; p < w * h; ++p) {
            if (p % 2 == 0)
                put(4);
            put(f & 3);
        }
        put(5);
        if (bits > 0)
            data.append(char(acc & 0xff));
        for (int at = 0; at < data.size(); at += 255) {
            const QByteArray part = data.mid(at, 255);
            b.append(char(part.size())).append(part);
        }
        b.append(char(0));
    }
    b.append(char(0x3B));
    return b;
}

// An uncompressed RGB TIFF with one solid-colour page per entry of pageColors.
inline QByteArray tiff(int w, int h, const QList<QRgb>& pageColors)
{
    QByteArray b("II*\0", 4);
    putLE32(b, 0);  // patched below
    int prevNextOffsetAt = 4;
    for (const QRgb c : pageColors) {
        const int bpsAt = int(b.size());
        putLE16(b, 8);
        putLE16(b, 8);
        putLE16(b, 8);
        const int dataAt = int(b.size());
        for (int i = 0; i < w * h; ++i)
            b.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
        if (b.size() % 2)
            b.append(char(0));
        const int ifdAt = int(b.size());
        const quint32 v = quint32(ifdAt);
        for (int i = 0; i < 4; ++i)
            b[prevNextOffsetAt + i] = char((v >> (8 * i)) & 0xff);
        const QList<std::pair<int, std::pair<int, quint32>>> entries = {
            {256, {4, quint32(w)}}, {257, {4, quint32(h)}}, {258, {3, quint32(bpsAt)}}, {259, {3, 1}},
            {262, {3, 2}},          {273, {4, quint32(dataAt)}}, {277, {3, 3}},      {278, {4, quint32(h)}},
            {279, {4, quint32(w * h * 3)}}};
        putLE16(b, int(entries.size()));
        for (const auto& e : entries) {
            putLE16(b, e.first);
            putLE16(b, e.second.first);
            putLE32(b, e.first == 258 ? 3 : 1);
            if (e.second.first == 3 && e.first != 258) {
                putLE16(b, int(e.second.second));
                putLE16(b, 0);
            } else
                putLE32(b, e.second.second);
        }
        prevNextOffsetAt = int(b.size());
        putLE32(b, 0);
    }
    return b;
}

// Sets EXIF tags of an existing file (JPEG, PNG, TIFF, WebP) with exiv2.
template <typename Fn>
inline void editExif(const QString& path, Fn&& fn)
{
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    fn(exif, *image);
    image->setExifData(exif);
    image->writeMetadata();
}

} // namespace ImageFixtures
