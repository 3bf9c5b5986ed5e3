#include "uBitmapOps.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Applies fn to every pixel of a straight-alpha copy of the source.
template <typename F>
QImage mapPixels(const QImage& source, F fn)
{
    if (source.isNull())
        return {};
    // Shares the source's pixels until scanLine() detaches, so the source stays untouched.
    QImage img = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* p = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            p[x] = fn(p[x]);
    }
    return img;
}

// Rounding to the nearest integer with halves to even (the default floating-point mode).
inline int roundEven(double v) { return int(std::nearbyint(v)); }

// 8-bit sRGB-encoded value -> 16-bit linear light.
const std::array<quint16, 256>& gammaExpansion()
{
    static const std::array<quint16, 256> table = [] {
        std::array<quint16, 256> t{};
        for (int c = 0; c < 256; ++c) {
            const double v = c / 255.0;
            const double lin = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            t[c] = quint16(roundEven(lin * 65535.0));
        }
        return t;
    }();
    return table;
}

// 16-bit linear light -> 8-bit sRGB-encoded value.
const std::array<quint8, 65536>& gammaCompression()
{
    static const std::array<quint8, 65536> table = [] {
        std::array<quint8, 65536> t{};
        for (int c = 0; c < 65536; ++c) {
            const double lin = c / 65535.0;
            const double v = lin <= 0.0031308 ? lin * 12.92 : 1.055 * std::pow(lin, 1.0 / 2.4) - 0.055;
            t[c] = quint8(std::clamp(roundEven(v * 255.0), 0, 255));
        }
        return t;
    }();
    return table;
}

} // namespace

void TrimTransparentEdges(QImage& bitmap)
{
    if (bitmap.isNull() || !bitmap.hasAlphaChannel())
        return;   // every pixel is opaque: nothing to cut
    if (bitmap.format() != QImage::Format_ARGB32)
        bitmap.convertTo(QImage::Format_ARGB32);
    const int w = bitmap.width(), h = bitmap.height();
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y) {
        auto* p = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (qAlpha(p[x]) < 162) {
                p[x] &= 0x00FFFFFFu;
            } else {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right >= left && bottom >= top && (right - left + 1 != w || bottom - top + 1 != h))
        bitmap = bitmap.copy(left, top, right - left + 1, bottom - top + 1);
}

QImage ColorizeBitmap(const QImage& source, const QColor& color, bool useLuma)
{
    const QColor c = color.toRgb();
    const float cr = float(c.red()), cg = float(c.green()), cb = float(c.blue());
    return mapPixels(source, [=](QRgb p) {
        float r = float(qRed(p)), g = float(qGreen(p)), b = float(qBlue(p));
        if (useLuma)
            r = g = b = float(roundEven(0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p)));
        return qRgba(roundEven((r + cr) * 0.5f), roundEven((g + cg) * 0.5f), roundEven((b + cb) * 0.5f),
                     qAlpha(p));
    });
}

QImage ApplyOpacity(const QImage& source, quint8 alpha)
{
    return mapPixels(source, [=](QRgb p) {
        return qAlpha(p) > 0 ? (p & 0x00FFFFFFu) | (QRgb(alpha) << 24) : p;
    });
}

QImage ApplyGamma(const QImage& source, double gamma)
{
    if (std::isnan(gamma))
        return mapPixels(source, [](QRgb p) { return p; });
    // Each 8-bit channel widens to 16 bits (c * 257), is corrected there and narrows back by
    // its high byte; the result depends on c alone, so one table covers the image.
    std::array<quint8, 256> lut{};
    for (int c = 0; c < 256; ++c) {
        // A gamma of 0 or below sends values to infinity; they are held at the channel's top.
        const double v = std::pow((c * 257) / 65535.0, gamma) * 65535.0;
        const int v16 = roundEven(std::clamp(v, 0.0, 65535.0));
        lut[c] = quint8(v16 >> 8);
    }
    return mapPixels(source, [&lut](QRgb p) {
        return qRgba(lut[qRed(p)], lut[qGreen(p)], lut[qBlue(p)], qAlpha(p));
    });
}

QRgb SepiaPixel(QRgb pixel)
{
    const auto& expand = gammaExpansion();
    const auto& compress = gammaCompression();
    const double r = expand[qRed(pixel)], g = expand[qGreen(pixel)], b = expand[qBlue(pixel)];
    const auto toByte = [&compress](double v) {
        const float f = float(v);
        return compress[roundEven(std::clamp(f, 0.0f, 65535.0f))];
    };
    return qRgba(toByte(0.393 * r + 0.769 * g + 0.189 * b), toByte(0.349 * r + 0.686 * g + 0.168 * b),
                 toByte(0.272 * r + 0.534 * g + 0.131 * b), qAlpha(pixel));
}

QImage SepiaBitmap(const QImage& source)
{
    return mapPixels(source, SepiaPixel);
}
