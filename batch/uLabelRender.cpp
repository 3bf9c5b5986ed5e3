/*
 * Stamps one label onto a picture. RenderLabel makes sure the picture has a 32-bit format, then
 * passes it to renderText or renderImage by label kind, and both find their spot through
 * LabelPlacement. Text is drawn once as glyphs to get a coverage mask; shadow, outline and relief
 * all derive from that mask and are blended pixel by pixel on a layer that is painted onto the
 * picture at the end. No state is kept between calls.
 */
#include "uLabelRender.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "foundation/uBitmapOps.h"
#include "foundation/uImageIO.h"
#include "foundation/uPhongShading.h"
#include "foundation/uTextUtils.h"

namespace {
// These sizes also feed the layer margins in renderText, so the margins follow when an effect is
// resized.
constexpr int kShadowRadius = 5;
constexpr int kShadowOffset = 5;
constexpr int kOutlineWidth = 3;

// A one-channel buffer of coverage values 0..255 (float while blurring).
struct Mask {
    int w = 0, h = 0;
    std::vector<float> v;
    Mask(int w_, int h_) : w(w_), h(h_), v(size_t(w_) * size_t(h_), 0.f) {}
    // Reading outside the buffer gives 0, which lets dilation and the shadow shift look past the
    // edges. The writing operator below has no such check.
    float at(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0.f : v[size_t(y) * w + x]; }
    float& operator()(int x, int y) { return v[size_t(y) * w + x]; }
};

// One box-blur pass of the given radius along rows (horizontal) or columns.
void boxPass(Mask& m, int radius, bool horizontal)
{
    const int n = horizontal ? m.w : m.h;
    const int lines = horizontal ? m.h : m.w;
    // The pass writes its result back into the mask, so each line is copied first; otherwise later
    // sums would take in values already blurred.
    std::vector<float> src(static_cast<size_t>(n));
    const float scale = 1.f / float(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        for (int i = 0; i < n; ++i)
            src[size_t(i)] = horizontal ? m(i, l) : m(l, i);
        float sum = 0;
        // Positions outside the line count as 0 while the divisor stays 2 * radius + 1, so
        // coverage fades towards the edges.
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < n) ? src[size_t(i)] : 0.f;
        for (int i = 0; i < n; ++i) {
            (horizontal ? m(i, l) : m(l, i)) = sum * scale;
            // The sum slides along instead of being added up anew, so the cost per pixel does not
            // grow with the radius. With radius 2, going from i = 3 to 4 drops src[1] and adds
            // src[6].
            const int out = i - radius, in = i + radius + 1;
            if (out >= 0)
                sum -= src[size_t(out)];
            if (in < n)
                sum += src[size_t(in)];
        }
    }
}

// A fast approximation of a Gaussian blur: three box passes each way.
Mask blurred(const Mask& m, int radius)
{
    Mask r = m;
    // Radius 5 gives boxes of radius 2, so three passes spread coverage by up to 6 pixels; the
    // minimum of 1 keeps small radii from doing nothing.
    const int box = std::max(1, radius / 2);
    for (int k = 0; k < 3; ++k) {
        boxPass(r, box, true);
        boxPass(r, box, false);
    }
    return r;
}

// Grows the coverage by radius pixels (the largest value within a disc).
Mask dilated(const Mask& m, int radius)
{
    Mask r(m.w, m.h);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            float best = 0;
            // The search ends after a row that found full coverage, as nothing can be larger.
            // Adding radius to the squared limit rounds the disc: for radius 3 the limit is 12, so
            // offset (3, 1) with 10 counts and (3, 2) with 13 does not.
            for (int dy = -radius; dy <= radius && best < 255.f; ++dy)
                for (int dx = -radius; dx <= radius; ++dx)
                    if (dx * dx + dy * dy <= radius * radius + radius)
                        best = std::max(best, m.at(x + dx, y + dy));
            r(x, y) = best;
        }
    return r;
}

// A straight colour as premultiplication factors 0..1.
struct Rgb {
    float r, g, b;
    explicit Rgb(const QColor& c) : r(float(c.redF())), g(float(c.greenF())), b(float(c.blueF())) {}
    explicit Rgb(QRgb c) : r(qRed(c) / 255.f), g(qGreen(c) / 255.f), b(qBlue(c) / 255.f) {}
};

// Source-over of a straight colour with coverage a (0..1) onto a premultiplied pixel.
inline void over(float dst[4], const Rgb& c, float a)
{
    if (a <= 0)
        return;
    // The pixel already holds colour times alpha, so it is only scaled by what the new colour
    // leaves uncovered. Coverage 0.5 over alpha 0.5 gives 0.5 + 0.25 = 0.75.
    const float k = 1.f - a;
    dst[0] = c.r * a + dst[0] * k;
    dst[1] = c.g * a + dst[1] * k;
    dst[2] = c.b * a + dst[2] * k;
    dst[3] = a + dst[3] * k;
}

// Adding 0.5 rounds to the nearest value: 0.5 becomes 128.
inline int byte(float v) { return int(v * 255.f + 0.5f); }

void renderText(QImage& picture, const recLabel& label)
{
    const QString text = StripLineBreaks(label.Text);
    if (text.isEmpty() || label.FontSize <= 0)
        return;
    QFont font(label.FontFace);
    font.setPixelSize(label.FontSize);
    font.setBold(label.Bold);
    font.setItalic(label.Italic);
    font.setUnderline(label.Underlined);
    font.setStyleStrategy(QFont::PreferAntialias);
    const QFontMetrics fm(font);
    const int tw = fm.horizontalAdvance(text);
    const int th = fm.height();
    const QPoint at = LabelPlacement(label.Position, picture.size(), QSize(tw, th), label.OffsetX, label.OffsetY);

    // Everything is drawn on a layer covering the text and its effects, then laid onto the
    // picture once. Its mask is the text's coverage.
    const int before = kOutlineWidth + 2;
    // The shadow falls to the lower right, so those sides get 3 + 5 + 10 + 2 = 20 pixels and the
    // upper left only 5.
    const int after = kOutlineWidth + kShadowOffset + 2 * kShadowRadius + 2;
    QRect area(at.x() - before, at.y() - before, tw + before + after, th + before + after);
    // Clipping to the picture's surroundings keeps long text or large offsets from allocating a
    // huge layer. The extra border keeps glyph parts just off the picture in the mask, because
    // their shadow or outline can still reach into it.
    area = area.intersected(picture.rect().adjusted(-before - kShadowOffset, -before - kShadowOffset, before, before));
    if (area.isEmpty())
        return;
    QImage glyphs(area.size(), QImage::Format_ARGB32_Premultiplied);
    glyphs.fill(Qt::transparent);
    {
        QPainter p(&glyphs);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(font);
        // Only the alpha of these glyphs is read, so the pen just has to be opaque; the real
        // colours come in when the layer is blended.
        p.setPen(Qt::white);
        // drawText expects the baseline, hence the ascent added to the top edge, and the layer has
        // its own origin, hence the area's corner taken off.
        p.drawText(QPoint(at.x() - area.x(), at.y() - area.y() + fm.ascent()), text);
    }
    const int w = area.width(), h = area.height();
    Mask mask(w, h);
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(glyphs.constScanLine(y));
        for (int x = 0; x < w; ++x)
            mask(x, y) = float(qAlpha(line[x]));
    }

    std::optional<Mask> shadow, outline;
    if (label.Shadowed) {
        Mask shifted(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                shifted(x, y) = mask.at(x - kShadowOffset, y - kShadowOffset);
        shadow = blurred(shifted, kShadowRadius);
    }
    if (label.Outlined)
        outline = dilated(mask, kOutlineWidth);
    QImage relief;
    const QColor fontColor = ColorText::ToQColor(label.FontColor);
    if (label.Embossed) {
        // The glyphs as a relief: their softened coverage is the height, lit from the upper left.
        const Mask height = blurred(mask, 2);
        QImage map(w, h, QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y) {
            uchar* line = map.scanLine(y);
            for (int x = 0; x < w; ++x)
                line[x] = uchar(std::clamp(height.at(x, y), 0.f, 255.f));
        }
        // The light's place scales with the layer: 200 x 40 pixels put it at (-100, -40, 200).
        TPhongLight light;
        light.X = -w / 2.0;
        light.Y = -h;
        light.Z = std::max(w, h) / 2.0 + 100;
        light.Ambient = 0.5;
        // The second argument grows with the font but never drops below 2: size 40 gives 5, size
        // 10 gives 2.
        relief = PhongShadeHeightMap(map, std::max(2, label.FontSize / 8), light, fontColor);
    }
    const Rgb shadowColor(ColorText::ToQColor(label.ShadowColor));
    const Rgb outlineColor(ColorText::ToQColor(label.OutlineColor));
    const Rgb textColor(fontColor);
    const float textAlpha = float(label.Opacity & 0xFF) / 255.f;

    QImage layer(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(layer.scanLine(y));
        const QRgb* shade = relief.isNull() ? nullptr : reinterpret_cast<const QRgb*>(relief.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // Colours pile up from the bottom: shadow, then outline, then text. Changing the order
            // would let the shadow cover the glyphs.
            float px[4] = {0, 0, 0, 0};
            const float m = mask.at(x, y) / 255.f;
            if (shadow)
                over(px, shadowColor, std::min(1.f, shadow->at(x, y) / 255.f));
            // The dilated mask covers the glyphs as well, so it is cut back by their coverage;
            // otherwise the outline colour would show through translucent text. An edge pixel with
            // m = 0.25 keeps at most 0.75 of the outline.
            if (outline)
                over(px, outlineColor, std::min(1.f, outline->at(x, y) / 255.f) * (1.f - m));
            if (m > 0 && textAlpha > 0)
                over(px, shade ? Rgb(shade[x]) : textColor, m * textAlpha);
            // The values are already premultiplied, as the layer's format expects, so they are
            // packed without dividing by alpha.
            line[x] = qRgba(byte(px[0]), byte(px[1]), byte(px[2]), byte(px[3]));
        }
    }
    QPainter p(&picture);
    p.drawImage(area.topLeft(), layer);
}

QString renderImage(QImage& picture, const recLabel& label)
{
    const QString file = label.Text;
    // This check and the load come before any painting, so a failure returns its message with
    // nothing drawn.
    if (!QFileInfo(file).isFile())
        return file + QStringLiteral(" - Doesn't Exist!");
    const ImageResult loaded = LoadImageFile(file);
    if (!loaded.ok())
        return file + QStringLiteral(" - Unable to load! ") + loaded.message;
    QImage stamp = loaded.image;
    // The conversion gives images without an alpha channel one to carry the opacity. Values below
    // 0 are treated as 0.
    if (label.Opacity < 255)
        stamp = ApplyOpacity(stamp.convertToFormat(QImage::Format_ARGB32), quint8(std::clamp(label.Opacity, 0, 255)));
    const QPoint at = LabelPlacement(label.Position, picture.size(), stamp.size(), label.OffsetX, label.OffsetY);
    QPainter p(&picture);
    p.drawImage(at, stamp);
    return {};
}
}

QPoint LabelPlacement(int position, QSize picture, QSize label, int offsetX, int offsetY)
{
    const int W = picture.width(), H = picture.height(), w = label.width(), h = label.height();
    // Top left is the starting point, so an unlisted position also ends up there. Offsets are
    // added with their sign, not mirrored: a label 100 wide on a picture 800 wide sits at x = 700
    // on the right, and an offset of -10 moves it inwards to 690.
    int x = 0, y = 0;
    switch (position) {
    case lpTopCenter: x = W / 2 - w / 2; break;
    case lpTopRight: x = W - w; break;
    case lpBottomLeft: y = H - h; break;
    case lpBottomCenter: x = W / 2 - w / 2; y = H - h; break;
    case lpBottomRight: x = W - w; y = H - h; break;
    default: break;
    }
    return QPoint(x + offsetX, y + offsetY);
}

QString RenderLabel(QImage& picture, const recLabel& label)
{
    if (picture.isNull())
        return {};
    // QPainter cannot paint on every format, indexed images for one, so the caller's picture
    // itself is converted, with alpha kept where it has any.
    if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32
        && picture.format() != QImage::Format_ARGB32_Premultiplied)
        picture = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (label.Kind == int(LabelKind::Text)) {
        renderText(picture, label);
        return {};
    }
    if (label.Kind == int(LabelKind::Image))
        return renderImage(picture, label);
    return {};
}
