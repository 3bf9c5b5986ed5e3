/*
 * Computes new pictures and leaves the source image untouched. The filters written out here start
 * from an ARGB32 copy made by argb and write into it, or into a second picture where neighbouring
 * pixels must still be read unchanged; several spread their rows over threads with forRows. Flips
 * and quarter turns avoid the full copy and go through movePixels. Gamma, Colorize, Sepia and
 * Resize leave the actual pixel work to the foundation routines.
 */
#include "uFilters.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "foundation/uBitmapOps.h"
#include "foundation/uImageIO.h"
#include "foundation/uResample.h"

namespace Filters {
namespace {

// Gives a buffer shared with no other QImage, in the one format whose pixels can be read and
// written as QRgb words. Being unshared matters for Greyscale, which calls scanLine from several
// threads: a shared image would detach there.
QImage argb(const QImage& src)
{
    if (src.isNull())
        return {};
    return src.format() == QImage::Format_ARGB32 ? src.copy() : src.convertToFormat(QImage::Format_ARGB32);
}

// Rounds to nearest before limiting: 127.5 gives 128, -3 gives 0 and 300 gives 255.
inline int clamp255(double v) { return std::clamp(int(std::lround(v)), 0, 255); }

// Runs fn(y) for every row, spread over the global thread pool for large images.
template <class Fn>
void forRows(int height, qint64 pixels, Fn fn)
{
    // The pixels argument is an estimate of the work, not a loop bound; below 262144 the rows run
    // on the calling thread. fn must be free to run in any row order and must not write what
    // another row writes.
    if (pixels < 512 * 512) {
        for (int y = 0; y < height; ++y)
            fn(y);
        return;
    }
    std::vector<int> rows(height);
    std::iota(rows.begin(), rows.end(), 0);
    // blockingMap returns only after the last row, so capturing fn and the callers' locals by
    // reference holds.
    QtConcurrent::blockingMap(rows, [&fn](int y) { fn(y); });
}

// The weights add up to 1, so greys keep their value; pure red gives 0.299 * 255 = 76.245, hence
// 76.
inline int luma(QRgb p) { return clamp255(0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p)); }

// Turns an sRGB component into linear light from 0 to 1. The straight segment covers the darkest
// values, up to 10 of 255; from 11 on the power curve applies.
inline double toLinear(int c)
{
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
// Inverse of toLinear, returning a component from 0 to 255; the clamp keeps std::pow away from
// negative input.
inline int fromLinear(double v)
{
    v = std::clamp(v, 0.0, 1.0);
    return clamp255(255.0 * (v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055));
}

// Pixel at (x, y) with the coordinates held inside the image.
inline QRgb clampedPixel(const QImage& img, int x, int y)
{
    x = std::clamp(x, 0, img.width() - 1);
    y = std::clamp(y, 0, img.height() - 1);
    return reinterpret_cast<const QRgb*>(img.constScanLine(y))[x];
}

}  // namespace

namespace {

enum class Move { FlipH, FlipV, Left, Right };

// Moves every pixel into one new ARGB32 picture, the only full-size buffer made: RGB32 holds
// 0xffRRGGBB, the very words ARGB32 holds, so both are read in place; any other format is
// converted a band of rows at a time. Bands run in parallel and write disjoint pixels.
QImage movePixels(const QImage& src, Move m)
{
    if (src.isNull())
        return {};
    const int w = src.width(), h = src.height();
    // Quarter turns exchange width and height in the result.
    const bool quarter = m == Move::Left || m == Move::Right;
    QImage out(quarter ? h : w, quarter ? w : h, QImage::Format_ARGB32);
    if (out.isNull())
        return {};
    const bool direct = src.format() == QImage::Format_ARGB32 || src.format() == QImage::Format_RGB32;
    const uchar* const srcBits = src.constBits();
    const qsizetype srcBpl = src.bytesPerLine();
    // bits() is called once here, before the threads start; the rows then work on plain pointers
    // and no QImage call can detach the buffer.
    uchar* const outBits = out.bits();
    const qsizetype outBpl = out.bytesPerLine();
    auto outRow = [outBits, outBpl](int y) { return reinterpret_cast<QRgb*>(outBits + y * outBpl); };
    constexpr int band = 64;
    // Here fn receives a band number instead of a row: 130 rows give (130 + 63) / 64 = 3 bands of
    // 64, 64 and 2 rows. The work estimate is still the whole picture's pixel count.
    forRows((h + band - 1) / band, qint64(w) * h, [&](int b) {
        const int y0 = b * band, n = std::min(band, h - y0);
        const uchar* base = srcBits + y0 * srcBpl;
        qsizetype bpl = srcBpl;
        QImage converted;
        if (!direct) {
            // Wraps the band's rows without copying them, so src has to outlive it. The wrapper
            // knows nothing of the palette, which is why the colour table is handed over before
            // the conversion.
            QImage part(base, w, n, srcBpl, src.format());
            if (src.colorCount() > 0)
                part.setColorTable(src.colorTable());
            // converted is declared outside this block because base points into it until the band
            // is finished.
            converted = part.convertToFormat(QImage::Format_ARGB32);
            base = converted.constBits();
            bpl = converted.bytesPerLine();
        }
        auto row = [base, bpl](int i) { return reinterpret_cast<const QRgb*>(base + i * bpl); };
        switch (m) {
        case Move::FlipH:
            for (int i = 0; i < n; ++i)
                std::reverse_copy(row(i), row(i) + w, outRow(y0 + i));
            break;
        case Move::FlipV:
            for (int i = 0; i < n; ++i)
                std::copy_n(row(i), w, outRow(h - 1 - y0 - i));
            break;
        case Move::Right:  // source (x, y) goes to (h - 1 - y, x)
            for (int x = 0; x < w; ++x) {
                // Points at the leftmost output column of this band; the rows fill it from right
                // to left. With h = 100, y0 = 64 and n = 36 it is column 0, and source row 64 goes
                // to column 35, which is 100 - 1 - 64.
                QRgb* d = outRow(x) + (h - y0 - n);
                for (int i = 0; i < n; ++i)
                    d[n - 1 - i] = row(i)[x];
            }
            break;
        case Move::Left:  // source (x, y) goes to (y, w - 1 - x)
            for (int x = 0; x < w; ++x) {
                // The band's rows fill output columns y0 to y0 + n - 1, so bands never share a
                // column.
                QRgb* d = outRow(w - 1 - x) + y0;
                for (int i = 0; i < n; ++i)
                    d[i] = row(i)[x];
            }
            break;
        }
    });
    return out;
}

}  // namespace

QImage FlipHorizontal(const QImage& src) { return movePixels(src, Move::FlipH); }
QImage FlipVertical(const QImage& src) { return movePixels(src, Move::FlipV); }
QImage RotateLeft90(const QImage& src) { return movePixels(src, Move::Left); }
QImage RotateRight90(const QImage& src) { return movePixels(src, Move::Right); }

QImage Greyscale(const QImage& src)
{
    QImage out = argb(src);
    forRows(out.height(), qint64(out.width()) * out.height(), [&](int y) {
        auto* p = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const int l = luma(p[x]);
            p[x] = qRgba(l, l, l, qAlpha(p[x]));
        }
    });
    return out;
}

// Stretches the channels to the full 0 to 255 range in two passes: the first finds the lowest and
// highest values, the second maps the pixels through tables. Alpha is kept.
QImage Normalize(const QImage& src, bool eachChannel)
{
    QImage out = argb(src);
    if (out.isNull())
        return out;
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (int y = 0; y < out.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(out.constScanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // The hidden colour of a fully transparent pixel must not widen the range.
            if (qAlpha(p[x]) == 0)
                continue;
            const int c[3] = {qRed(p[x]), qGreen(p[x]), qBlue(p[x])};
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], c[i]);
                hi[i] = std::max(hi[i], c[i]);
            }
        }
    }
    // One common range scales the three channels alike, whereas separate ranges can shift the
    // colour balance.
    if (!eachChannel) {
        const int l = *std::min_element(lo, lo + 3), h = *std::max_element(hi, hi + 3);
        std::fill(lo, lo + 3, l);
        std::fill(hi, hi + 3, h);
    }
    int map[3][256];
    // With a range of 50 to 200, the value 125 becomes 75 * 255 / 150 = 127.5, stored as 128. A
    // channel with a single value, or a picture without visible pixels, keeps its values, which
    // also avoids dividing by zero.
    for (int i = 0; i < 3; ++i)
        for (int v = 0; v < 256; ++v)
            map[i][v] = hi[i] > lo[i] ? clamp255((v - lo[i]) * 255.0 / (hi[i] - lo[i])) : v;
    for (int y = 0; y < out.height(); ++y) {
        auto* p = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            p[x] = qRgba(map[0][qRed(p[x])], map[1][qGreen(p[x])], map[2][qBlue(p[x])], qAlpha(p[x]));
    }
    return out;
}

// Fills square blocks with one colour each, either the block's average or its centre pixel. A size
// below 1 returns the picture unchanged, since the block loops could not advance.
QImage Pixelate(const QImage& src, int size, bool resample)
{
    QImage out = argb(src);
    if (out.isNull() || size < 1)
        return out;
    const QImage in = out.copy();
    for (int by = 0; by < out.height(); by += size) {
        // Blocks at the right and bottom edges are cut to fit: a width of 10 with size 4 gives 4,
        // 4 and 2.
        const int bh = std::min(size, out.height() - by);
        for (int bx = 0; bx < out.width(); bx += size) {
            const int bw = std::min(size, out.width() - bx);
            QRgb fill;
            if (resample) {
                double r = 0, g = 0, b = 0, a = 0;
                for (int y = by; y < by + bh; ++y) {
                    const auto* p = reinterpret_cast<const QRgb*>(in.constScanLine(y));
                    for (int x = bx; x < bx + bw; ++x) {
                        const int al = qAlpha(p[x]);
                        // Colours are weighted by alpha so transparent pixels add no tint. One
                        // opaque red and one fully transparent pixel average to full red with
                        // alpha 127.5, stored as 128.
                        r += qRed(p[x]) * al;
                        g += qGreen(p[x]) * al;
                        b += qBlue(p[x]) * al;
                        a += al;
                    }
                }
                const double n = double(bw) * bh;
                fill = a > 0 ? qRgba(clamp255(r / a), clamp255(g / a), clamp255(b / a), clamp255(a / n)) : qRgba(0, 0, 0, 0);
            } else {
                fill = clampedPixel(in, bx + bw / 2, by + bh / 2);
            }
            for (int y = by; y < by + bh; ++y) {
                auto* p = reinterpret_cast<QRgb*>(out.scanLine(y));
                std::fill(p + bx, p + bx + bw, fill);
            }
        }
    }
    return out;
}

// Draws edges dark on white: brightness is computed for the whole picture first, then each pixel's
// slope across its eight neighbours sets how dark it gets. With gammaCorrection both the
// brightness and the output go through linear light.
QImage Contour(const QImage& src, bool gammaCorrection)
{
    const QImage in = argb(src);
    if (in.isNull())
        return in;
    const int w = in.width(), h = in.height();
    std::vector<double> lum(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        for (int x = 0; x < w; ++x)
            lum[size_t(y) * w + x] = gammaCorrection
                ? 0.2126 * toLinear(qRed(p[x])) + 0.7152 * toLinear(qGreen(p[x])) + 0.0722 * toLinear(qBlue(p[x]))
                : luma(p[x]) / 255.0;
    }
    // Coordinates outside the picture take the nearest border value, so the border itself causes
    // no edge.
    auto at = [&](int x, int y) { return lum[size_t(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)]; };
    QImage out(w, h, QImage::Format_ARGB32);
    forRows(h, qint64(w) * h, [&](int y) {
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        const auto* p = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const double gx = at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1) - at(x - 1, y - 1) - 2 * at(x - 1, y)
                - at(x - 1, y + 1);
            const double gy = at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1) - at(x - 1, y - 1) - 2 * at(x, y - 1)
                - at(x + 1, y - 1);
            // A straight step from black to white gives a slope of 1 + 2 + 1 = 4, so dividing by 4
            // makes it a full edge, drawn black. Steeper sums are cut to 1.
            const double edge = std::min(1.0, std::sqrt(gx * gx + gy * gy) / 4.0);
            const int v = gammaCorrection ? fromLinear(1.0 - edge) : clamp255(255.0 * (1.0 - edge));
            o[x] = qRgba(v, v, v, qAlpha(p[x]));
        }
    });
    return out;
}

QImage Sphere(const QImage& src)
{
    const QImage in = argb(src);
    if (in.isNull())
        return in;
    const int w = in.width(), h = in.height();
    const double cx = w / 2.0, cy = h / 2.0;
    QImage out(w, h, QImage::Format_ARGB32);
    forRows(h, qint64(w) * h, [&](int y) {
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Measured from pixel centres and divided by half the width and height, so a picture
            // that is not square yields an ellipse touching its borders.
            const double nx = (x + 0.5 - cx) / cx, ny = (y + 0.5 - cy) / cy;
            const double r = std::sqrt(nx * nx + ny * ny);
            // The corners outside the outline become fully transparent.
            if (r >= 1.0) {
                o[x] = qRgba(0, 0, 0, 0);
                continue;
            }
            // A point at distance r on the sphere's outline shows the source at asin(r) / (pi/2).
            const double k = r > 0 ? std::asin(r) / (M_PI / 2) / r : 1.0;
            // At r = 0.5, asin(0.5) / (pi / 2) is 1/3, so the pixel shows the source a third of
            // the way out and the middle looks magnified.
            o[x] = clampedPixel(in, int(cx + nx * k * cx), int(cy + ny * k * cy));
        }
    });
    return out;
}

QImage Emboss(const QImage& src, double angleDegrees, int strength, bool transparent, bool preserveHue)
{
    const QImage in = argb(src);
    if (in.isNull())
        return in;
    const int w = in.width(), h = in.height();
    const double a = angleDegrees * M_PI / 180.0;
    // The sine is negated because y grows downwards in the image. At angle 0 the left neighbour is
    // read as lit and the right one as shaded.
    const double dx = std::cos(a), dy = -std::sin(a);
    // A strength of 64 leaves the difference as it is, 128 doubles it and 0 gives flat mid-grey.
    const double gain = std::clamp(strength, 0, 255) / 64.0;
    QImage out(w, h, QImage::Format_ARGB32);
    forRows(h, qint64(w) * h, [&](int y) {
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        const auto* p = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // Brightness difference between the lit side and the shaded side of the pixel.
            const int lit = luma(clampedPixel(in, int(std::lround(x - dx)), int(std::lround(y - dy))));
            const int shade = luma(clampedPixel(in, int(std::lround(x + dx)), int(std::lround(y + dy))));
            const double d = (lit - shade) * gain;
            int alpha = qAlpha(p[x]);
            // Flat areas fade out completely, and a difference of 128 or more keeps the pixel's
            // own alpha, which is the upper limit.
            if (transparent)
                alpha = std::min(alpha, clamp255(std::abs(d) * 2));
            if (preserveHue) {
                // Only the lightness is replaced by the relief; hue and saturation stay. The
                // colour object carries no alpha here, so alpha is added again below.
                QColor c = QColor::fromRgb(p[x]).toHsl();
                c.setHsl(c.hslHue(), c.hslSaturation(), std::clamp(128 + int(d), 0, 255));
                o[x] = qRgba(c.red(), c.green(), c.blue(), alpha);
            } else {
                // Mid-grey means no slope: lit 140, shade 100 and a gain of 2 give 128 + 80 = 208.
                const int v = clamp255(128 + d);
                o[x] = qRgba(v, v, v, alpha);
            }
        }
    });
    return out;
}

// Averages samples along a line through each pixel. The offsets are the same for the whole
// picture, so they are worked out once before the rows start.
QImage MotionBlur(const QImage& src, double distance, double angleDegrees, bool oriented)
{
    QImage in = argb(src);
    if (in.isNull() || distance < 1)
        return in;
    const double a = angleDegrees * M_PI / 180.0;
    const double ux = std::cos(a), uy = -std::sin(a);
    // About one sample per pixel of distance plus the end point; a distance of 4 gives 5. At least
    // two samples keep the divisor n - 1 below from being zero.
    const int n = std::max(2, int(std::lround(distance)) + 1);
    std::vector<QPoint> offsets;
    for (int i = 0; i < n; ++i) {
        // With distance 4, t runs from -2 to 2, centred on the pixel; oriented, it runs from 0 to
        // -4, so the smear extends one way only, towards the angle.
        const double t = oriented ? -distance * i / (n - 1) : distance * (double(i) / (n - 1) - 0.5);
        // Rounding may give the same offset twice, as on slanted lines. Repeats stay in the list
        // and count in the average, matching the division by n.
        offsets.emplace_back(int(std::lround(t * ux)), int(std::lround(t * uy)));
    }
    const int w = in.width(), h = in.height();
    QImage out(w, h, QImage::Format_ARGB32);
    // The estimate grows with the sample count, so long blurs use threads on smaller pictures: 256
    // x 256 with 32 samples already reaches the limit.
    forRows(h, qint64(w) * h * n / 8, [&](int y) {
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            double r = 0, g = 0, b = 0, al = 0;
            for (const QPoint& d : offsets) {
                const QRgb q = clampedPixel(in, x + d.x(), y + d.y());
                const int qa = qAlpha(q);
                r += qRed(q) * qa;
                g += qGreen(q) * qa;
                b += qBlue(q) * qa;
                al += qa;
            }
            // The colour is divided by the summed alpha and the alpha by the sample count; samples
            // that are all transparent would otherwise divide by zero.
            o[x] = al > 0 ? qRgba(clamp255(r / al), clamp255(g / al), clamp255(b / al), clamp255(al / n)) : qRgba(0, 0, 0, 0);
        }
    });
    return out;
}

// Pushes each pixel away from the mean of its 3 x 3 neighbourhood, itself included. An amount of 0
// returns the plain copy.
QImage Sharpen(const QImage& src, double amount)
{
    const QImage in = argb(src);
    if (in.isNull() || amount == 0)
        return in;
    const int w = in.width(), h = in.height();
    QImage out(w, h, QImage::Format_ARGB32);
    forRows(h, qint64(w) * h, [&](int y) {
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            double s[3] = {0, 0, 0};
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) {
                    // Border pixels are repeated outwards, so the sum holds nine samples
                    // everywhere and the division by 9 stays right.
                    const QRgb q = clampedPixel(in, x + i, y + j);
                    s[0] += qRed(q);
                    s[1] += qGreen(q);
                    s[2] += qBlue(q);
                }
            const QRgb c = clampedPixel(in, x, y);
            const int v[3] = {qRed(c), qGreen(c), qBlue(c)};
            int r[3];
            // With a value of 120, a mean of 100 and an amount of 1.5 the outcome is 120 + 1.5 *
            // 20 = 150. Flat areas do not change.
            for (int k = 0; k < 3; ++k)
                r[k] = clamp255(v[k] + amount * (v[k] - s[k] / 9.0));
            o[x] = qRgba(r[0], r[1], r[2], qAlpha(c));
        }
    });
    return out;
}

QImage Gamma(const QImage& src, double gamma)
{
    // 0 stands for no correction and is answered here, without reaching ApplyGamma.
    if (gamma == 0)
        return argb(src);
    return ApplyGamma(src, gamma);
}

QImage ReplaceColor(const QImage& src, const QColor& from, const QColor& to)
{
    QImage out = argb(src);
    // The comparison covers the whole pixel word including alpha 255, so only fully opaque pixels
    // of exactly this colour match; a half-transparent one or a neighbouring shade stays.
    const QRgb f = qRgba(from.red(), from.green(), from.blue(), 255);
    const QRgb t = qRgba(to.red(), to.green(), to.blue(), 255);
    for (int y = 0; y < out.height(); ++y) {
        auto* p = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (p[x] == f)
                p[x] = t;
    }
    return out;
}

QImage Colorize(const QImage& src, const QColor& color) { return ColorizeBitmap(src, color, false); }
QImage Sepia(const QImage& src) { return SepiaBitmap(src); }

QSize ResizeTargetSize(QSize image, const ResizeRequest& r)
{
    // Percentages are cut to whole pixels: 333 wide at 50 percent gives 166. The 64-bit product
    // avoids overflow on wide pictures. A very small picture can come out as 0, which Resize
    // answers with a null image.
    if (r.type == 1)
        return {int(qint64(image.width()) * r.percent / 100), int(qint64(image.height()) * r.percent / 100)};
    const QSize box(r.width, r.height);
    return r.proportional ? ProportionalSize(image, box) : box;
}

QImage Resize(const QImage& src, QSize target, int filterCode)
{
    if (src.isNull() || target.width() < 1 || target.height() < 1)
        return {};
    QImage out = ResampleImage(argb(src), target, ResampleFilterFromCode(filterCode));
    // Guarantees ARGB32 for the caller whichever format the resampler returned.
    return out.format() == QImage::Format_ARGB32 ? out : out.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace Filters
