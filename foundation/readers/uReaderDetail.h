#pragma once
// Internal helpers shared by the image readers in this folder: a bounds-checked byte cursor,
// error results and a limit-checked image allocation.
#include "uImageTypes.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstring>
#include <functional>

namespace ReaderDetail {

// Reads fixed-size fields from a byte range. A read past the end returns 0 and makes ok()
// false for good, so a parser may read a whole header and check ok() once.
class ByteCursor {
public:
    explicit ByteCursor(const QByteArray& d, qint64 pos = 0)
        : p_(reinterpret_cast<const uchar*>(d.constData())), n_(d.size()), pos_(pos)
    {
        if (pos < 0 || pos > n_)
            fail();
    }
    ByteCursor(const uchar* p, qint64 n) : p_(p), n_(n) {}

    bool ok() const { return ok_; }
    qint64 pos() const { return pos_; }
    qint64 size() const { return n_; }
    qint64 left() const { return ok_ ? n_ - pos_ : 0; }
    const uchar* data() const { return p_; }

    bool seek(qint64 p)
    {
        if (p < 0 || p > n_)
            return fail();
        pos_ = p;
        return ok_;
    }
    bool skip(qint64 n) { return n < 0 || n > left() ? fail() : (pos_ += n, ok_); }
    // Pointer to the next n bytes (and moves past them), or nullptr when they are not there.
    const uchar* take(qint64 n)
    {
        if (!ok_ || n < 0 || n > n_ - pos_) {
            fail();
            return nullptr;
        }
        const uchar* r = p_ + pos_;
        pos_ += n;
        return r;
    }

    quint8 u8() { const uchar* b = take(1); return b ? b[0] : 0; }
    quint16 u16le() { const uchar* b = take(2); return b ? quint16(b[0] | b[1] << 8) : 0; }
    quint16 u16be() { const uchar* b = take(2); return b ? quint16(b[1] | b[0] << 8) : 0; }
    quint32 u32le()
    {
        const uchar* b = take(4);
        return b ? quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24 : 0;
    }
    quint32 u32be()
    {
        const uchar* b = take(4);
        return b ? quint32(b[3]) | quint32(b[2]) << 8 | quint32(b[1]) << 16 | quint32(b[0]) << 24 : 0;
    }
    qint32 i32le() { return qint32(u32le()); }
    quint64 u64le() { quint64 lo = u32le(); return lo | quint64(u32le()) << 32; }
    quint64 u64be() { quint64 hi = u32be(); return hi << 32 | u32be(); }
    qint64 i64le() { return qint64(u64le()); }

private:
    bool fail()
    {
        ok_ = false;
        return false;
    }
    const uchar* p_ = nullptr;
    qint64 n_ = 0;
    qint64 pos_ = 0;
    bool ok_ = true;
};

inline ImageResult decodeError(const char* fmt, const QString& what)
{
    return ImageResult::failure(ImageStatus::DecodeError, QLatin1String(fmt) + QStringLiteral(": ") + what);
}
inline ImageResult unsupported(const char* fmt, const QString& what)
{
    return ImageResult::failure(ImageStatus::Unsupported, QLatin1String(fmt) + QStringLiteral(": ") + what);
}

// A transparent Format_ARGB32 image, or a null image when the size is outside ImageLimits
// or the memory is not there.
inline QImage newImage(qint64 w, qint64 h)
{
    if (!ImageLimits::sizeAllowed(w, h))
        return {};
    QImage img(int(w), int(h), QImage::Format_ARGB32);
    if (!img.isNull())
        img.fill(0);
    return img;
}

inline QRgb* row(QImage& img, int y) { return reinterpret_cast<QRgb*>(img.scanLine(y)); }

// Deflate cannot expand data by more than about 1032:1; a stream claiming more output than
// this per input byte is damaged, which lets readers refuse before allocating.
constexpr qint64 kMaxDeflateRatio = 1040;

// Flattens a Paint.NET document with each layer's visibility chosen by `visible` (layer
// index from the bottom, visibility as saved); an empty function keeps the saved state.
ImageResult readPdnLayers(const QByteArray& data, const std::function<bool(int, bool)>& visible);

}
