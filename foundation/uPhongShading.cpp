/*
 * Lights single points and whole relief maps. PhongShadeHeightMap derives a normal for each pixel
 * from the neighbouring heights and hands it to PhongShadePixel, which adds up ambient, diffuse
 * and specular light. No state is kept between pixels, so they can be shaded in any order.
 */
#include "uPhongShading.h"

#include <algorithm>
#include <cmath>

namespace {
// Shader settings no caller changes.
constexpr double kDistanceFactor = 1.0;
constexpr double kDestFactor = 1.0;
constexpr double kSpecularFactor = 0.6;
constexpr double kDiffusionFactor = 0.9;
constexpr double kNegativeDiffusionFactor = 0.1;

struct Vec {
    double x, y, z;
    Vec operator+(const Vec& o) const { return {x + o.x, y + o.y, z + o.z}; }
    double dot(const Vec& o) const { return x * o.x + y * o.y + z * o.z; }
    double length() const { return std::sqrt(dot(*this)); }
    Vec normalized() const
    {
        // A zero vector, as when the light sits exactly on the point, becomes straight up instead
        // of dividing by zero.
        const double l = length();
        return l > 0 ? Vec{x / l, y / l, z / l} : Vec{0, 0, 1};
    }
};

int channel(double v) { return int(std::lround(std::clamp(v, 0.0, 255.0))); }
}

QRgb PhongShadePixel(const TPhongLight& p, int x, int y, double h, double nx, double ny, double nz, QColor surface)
{
    const Vec n = Vec{nx, ny, nz}.normalized();
    const Vec toLight{p.X - (x + 0.5), p.Y - (y + 0.5), p.Z - h * kDestFactor};
    const double dist = toLight.length();
    const Vec l = toLight.normalized();
    // The default light 100 above a point gives 500 / (150 + 100) = 2. Values above 1 are normal;
    // channel() caps the result.
    double strength = 0;
    // With no distance term and the light on the surface the denominator nears zero: held at
    // one pixel, so the light stays finite instead of flashing white.
    if (p.Intensity != 0)
        strength = p.Intensity / std::max(1.0, p.Distance + dist * kDistanceFactor);
    const double ndl = n.dot(l);
    // On the far side ndl is negative, so this term subtracts: ndl -1 at strength 2 gives d =
    // -0.2, taking white light's 0.4 ambient down to 0.2.
    const double diffuse = ndl > 0 ? ndl * kDiffusionFactor : ndl * kNegativeDiffusionFactor;
    double specular = 0;
    if (ndl > 0) {
        // Uses the half vector between the light and a viewer assumed straight above each pixel,
        // hence the fixed (0, 0, 1).
        const double nh = std::max(0.0, n.dot((l + Vec{0, 0, 1}).normalized()));
        specular = kSpecularFactor * std::pow(nh, double(p.Specular));
    }
    const QColor sc = surface.toRgb(), lc = p.LightColor.toRgb();
    const double sr = sc.red(), sg = sc.green(), sb = sc.blue();
    const double lr = lc.red(), lg = lc.green(), lb = lc.blue();
    const double d = diffuse * strength;
    const double shine = specular * strength;
    return qRgba(channel(sr * p.Ambient + sr * d * lr / 255.0 + lr * shine),
                 channel(sg * p.Ambient + sg * d * lg / 255.0 + lg * shine),
                 channel(sb * p.Ambient + sb * d * lb / 255.0 + lb * shine), 255);
}

QImage PhongShadeHeightMap(const QImage& height, double maxHeight, const TPhongLight& light, QColor surface)
{
    if (height.isNull())
        return {};
    const QImage map = height.format() == QImage::Format_Alpha8 || height.format() == QImage::Format_Grayscale8
        ? height
        : height.convertToFormat(QImage::Format_Grayscale8);
    const int w = map.width(), h = map.height();
    QImage out(w, h, QImage::Format_RGB32);
    const double scale = maxHeight / 255.0;
    // Coordinates outside the map repeat the edge pixel, so the differences below can run over the
    // border pixels too.
    const auto at = [&](int x, int y) {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return map.constScanLine(y)[x] * scale;
    };
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Central differences of the height field give the surface normal (-dh/dx, -dh/dy, 1).
            const double dx = (at(x + 1, y) - at(x - 1, y)) / 2.0;
            const double dy = (at(x, y + 1) - at(x, y - 1)) / 2.0;
            // Heights 10 on the left and 14 on the right give dx = 2 and a normal of x = -2,
            // leaning away from the rise.
            line[x] = PhongShadePixel(light, x, y, at(x, y), -dx, -dy, 1.0, surface);
        }
    }
    return out;
}
