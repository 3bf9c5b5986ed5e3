/*
 * Builds texture pictures in stages that feed one another: a grey noise map, a coloured or lit
 * tile, a repeated picture, and a dialog that drives the chain and previews the result. The kinds
 * below tkStone colour each pixel from its own noise value, while the rest treat the noise as a
 * height field that is blurred and then lit. Grids, blur and slopes wrap around the tile's edges,
 * so copies laid side by side join. A stage that cannot produce an image returns a null one, which
 * the later stages pass on until the dialog turns it into a message. The list index of the dialog
 * doubles as the kind number throughout.
 */
#include "uDLGTextureGenerator.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"
#include "foundation/uColorText.h"
#include "foundation/uDialogUtil.h"
#include "uDLGSphereGenerator.h"
#include "uGeneratorPreview.h"

namespace {
const QString kDialogs = QStringLiteral("Dialogs");
constexpr double kPi = 3.141592653589793;

// Noise exponent of each kind: the smoother kinds use a larger one.
constexpr double kExponent[tkKindCount] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.6, 1.2, 1.2};

// Ties go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
// channel() below differs, because lround sends halves away from zero.
int roundEven(double v) { return int(std::nearbyint(v)); }

// Light and surface response of the relief shading; the initial values are the defaults, each
// relief kind changes a few of them.
struct TReliefLight {
    double Intensity = 500;
    // The light's strength is Intensity / (DistanceTerm + distance * DistanceFactor). With a
    // factor of 0 the distance drops out: water gets 150 / 150 = 1, stone 100 / 150 = 0.67.
    double DistanceTerm = 150;
    double DistanceFactor = 1;
    // How much the lit point's own position moves the light direction: 0 gives one direction
    // for the whole tile, which keeps the shading seamless.
    double DestinationFactor = 1;
    QRgb LightColor = qRgb(255, 255, 255);
    double SpecularFactor = 0.6;
    double SpecularIndex = 10;
    double Ambient = 0.3;
    double Diffusion = 0.9;
    // Applied where the surface faces away from the light. The cosine is negative there, so this
    // share is subtracted from the ambient part and such slopes become darker than ambient alone.
    double NegativeDiffusion = 0.1;
    // Position of the light relative to the tile's top-left pixel. Rows count downward, so
    // negative X and Y put it beyond the upper left corner, and a positive Z puts it above the
    // surface.
    double X = -100, Y = -100, Z = 100;
};

// Everything that tells one relief kind from another: its light, how far the heights are smoothed
// before lighting, the base colour and the vertical scale.
struct TRelief {
    TReliefLight Light;
    int BlurRadius = 0;
    QRgb Surface = qRgb(255, 255, 255);
    // Height given to grey level 255, in the same unit as the pixel spacing. At 30, a step of 51
    // grey levels becomes a rise of 51 / 255 * 30 = 6, so a larger altitude means steeper slopes
    // and stronger contrast.
    double Altitude = 30;
};

// Starts from the struct defaults, applies what the relief kinds share, then the values of one
// kind. Kinds without a case of their own get the snow values, so a new relief kind needs its case
// here.
TRelief reliefOf(int kind)
{
    TRelief r;
    // Both factors at 0 make strength and direction the same for every pixel. With a light that
    // depended on the position, the left and right edges would be lit differently and the repeated
    // tile would show seams.
    r.Light.DistanceFactor = 0;
    r.Light.DestinationFactor = 0;
    r.Light.NegativeDiffusion = 0.3;
    switch (kind) {
    case tkStone:
        r.Light.Intensity = 100;
        r.Light.Ambient = 0.5;
        r.Light.Z = 100;
        r.Surface = qRgb(170, 170, 170);
        r.Altitude = 30;
        break;
    case tkWater:
        r.Light.Intensity = 150;
        r.Light.LightColor = qRgb(105, 233, 240);
        r.Light.SpecularIndex = 20;
        r.Light.Ambient = 0.4;
        r.Light.Z = 80;
        r.BlurRadius = 5;
        r.Surface = qRgb(28, 139, 166);
        r.Altitude = 20;
        break;
    default:  // snow prints
        r.Light.Intensity = 100;
        r.Light.Z = 100;
        r.BlurRadius = 2;
        r.Surface = qRgb(255, 255, 255);
        r.Altitude = 30;
        break;
    }
    return r;
}

// Maps any index, however far outside, into 0..n-1. The % operator keeps the sign of its left
// operand, so -7 with n = 5 first gives -2 and needs the addition to become 3.
inline int wrap(int i, int n)
{
    i %= n;
    return i < 0 ? i + n : i;
}

// One box-filter pass along rows (step 1) or columns (step t) of a t x t cyclic field.
void boxPass(std::vector<float>& f, int t, int radius, bool rows)
{
    // Each row or column is copied out and its averages are gathered apart, so values already
    // averaged never enter the sums that still need the originals.
    std::vector<float> line(t), out(t);
    const float scale = 1.f / float(2 * radius + 1);
    for (int j = 0; j < t; ++j) {
        for (int i = 0; i < t; ++i)
            line[i] = rows ? f[size_t(j) * t + i] : f[size_t(i) * t + j];
        // Running total of the window, kept in double because it is updated by adding and
        // subtracting along the whole line and float rounding would build up faster.
        double sum = 0;
        // The first window is centred on index 0 and reaches back over the edge. A radius larger
        // than the tile also works, as wrap() then simply counts some cells more than once.
        for (int k = -radius; k <= radius; ++k)
            sum += line[wrap(k, t)];
        for (int i = 0; i < t; ++i) {
            out[i] = float(sum) * scale;
            // Moves the window one cell on without summing it again. With radius 2 at i = 0 the
            // window is -2..2; cell 3 enters and cell -2, that is t - 2, leaves, which makes it
            // 1..5 minus the end cells, centred on 1.
            sum += line[wrap(i + radius + 1, t)] - line[wrap(i - radius, t)];
        }
        for (int i = 0; i < t; ++i)
            (rows ? f[size_t(j) * t + i] : f[size_t(i) * t + j]) = out[i];
    }
}

// A soft blur of the cyclic field: two box passes each way approach a round kernel, and the
// field wraps around, so the blurred tile still joins its neighbours.
void blurCyclic(std::vector<float>& f, int t, int radius)
{
    // Stone has radius 0 and keeps its noise sharp.
    if (radius < 1)
        return;
    // Two passes of radius r reach 2r cells each way with weights falling off linearly: water's
    // radius 5 draws on cells up to 10 away.
    for (int pass = 0; pass < 2; ++pass) {
        boxPass(f, t, radius, true);
        boxPass(f, t, radius, false);
    }
}

// Clamping comes before rounding, so strong highlights stay at 255 and negative light stays at 0
// instead of spilling into a neighbouring channel when the colour is packed.
int channel(double v) { return int(std::lround(std::clamp(v, 0.0, 255.0))); }

// Lights the relief of the height field (grey levels 0..255 scaled to the altitude) into the
// tile. Slopes are taken across the tile's edges from the opposite side.
void shadeRelief(const std::vector<float>& height, int t, const TRelief& r, QImage& tile)
{
    const TReliefLight& s = r.Light;
    const double scale = r.Altitude / 255.0;
    const double sr = qRed(r.Surface), sg = qGreen(r.Surface), sb = qBlue(r.Surface);
    const double lr = qRed(s.LightColor) / 255.0, lg = qGreen(s.LightColor) / 255.0, lb = qBlue(s.LightColor) / 255.0;
    const double lightR = qRed(s.LightColor), lightG = qGreen(s.LightColor), lightB = qBlue(s.LightColor);
    // Height at any coordinate, scaled to the altitude. Column -1 reads column t - 1, which is
    // what lets the slopes at the border match the neighbouring copy.
    auto H = [&](int x, int y) { return double(height[size_t(wrap(y, t)) * t + wrap(x, t)]) * scale; };
    for (int y = 0; y < t; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(tile.scanLine(y));
        for (int x = 0; x < t; ++x) {
            const double h = H(x, y);
            // Central differences: the two neighbours are two pixels apart, hence the half. The
            // surface normal is (-gx, -gy, 1) brought to unit length.
            const double gx = (H(x + 1, y) - H(x - 1, y)) * 0.5;
            const double gy = (H(x, y + 1) - H(x, y - 1)) * 0.5;
            const double nl = std::sqrt(gx * gx + gy * gy + 1.0);
            const double nx = -gx / nl, ny = -gy / nl, nz = 1.0 / nl;
            const double lx = s.X - x * s.DestinationFactor, ly = s.Y - y * s.DestinationFactor,
                         lz = s.Z - h * s.DestinationFactor;
            const double dist = std::sqrt(lx * lx + ly * ly + lz * lz);
            // A light exactly at the lit point has no direction; straight up is used then, which
            // avoids dividing by zero.
            const double ux = dist > 0 ? lx / dist : 0, uy = dist > 0 ? ly / dist : 0, uz = dist > 0 ? lz / dist : 1;
            const double strength = s.Intensity / std::max(1e-6, s.DistanceTerm + dist * s.DistanceFactor);
            const double ndl = nx * ux + ny * uy + nz * uz;
            // For a flat stone pixel the light vector (-100, -100, 100) gives ndl = 0.577, so
            // diffuse is 0.577 * 0.9 * 0.667 = 0.346.
            const double diffuse = (ndl > 0 ? ndl * s.Diffusion : ndl * s.NegativeDiffusion) * strength;
            double shine = 0;
            if (ndl > 0) {
                // Highlight toward a viewer straight above the tile.
                const double hx = ux, hy = uy, hz = uz + 1.0;
                // Cannot be zero with the lights of reliefOf(): Z is positive and the direction
                // constant, so uz is above 0 and the halfway vector is longer than 1.
                const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
                const double nh = std::max(0.0, (nx * hx + ny * hy + nz * hz) / hl);
                shine = s.SpecularFactor * std::pow(nh, s.SpecularIndex) * strength;
            }
            // Ambient and diffuse light take the surface colour, the highlight only the light's
            // colour. The flat stone pixel adds up to 170 * 0.5 + 170 * 0.346 + 255 * 0.122, about
            // 175.
            line[x] = qRgba(channel(sr * s.Ambient + sr * diffuse * lr + lightR * shine),
                            channel(sg * s.Ambient + sg * diffuse * lg + lightG * shine),
                            channel(sb * s.Ambient + sb * diffuse * lb + lightB * shine), 255);
        }
    }
}
}

QString TextureSizeProblem(int w, int h, int t)
{
    // The lower bounds come first, and each later test may rely on positive numbers. The first
    // failing rule supplies the message, so only one problem is reported at a time.
    if (w < 1 || h < 1 || t < 1)
        return QStringLiteral("Width, height and texture size must be at least 1 pixel.");
    if (w > kTextureMaxSide || h > kTextureMaxSide)
        return QStringLiteral("Width and height can be at most %1 pixels.").arg(kTextureMaxSide);
    // Both sides can be within their limit and the area still too large: 16384 x 4096 is exactly
    // the maximum and passes, 16384 x 4097 is refused.
    if (qint64(w) * h > kTextureMaxPixels)
        return QStringLiteral("A %1 x %2 picture is too large: at most %3 pixels (8192 x 8192) can be generated.")
            .arg(w)
            .arg(h)
            .arg(kTextureMaxPixels);
    if (t > kTextureMaxTile)
        return QStringLiteral("The texture size can be at most %1 pixels.").arg(kTextureMaxTile);
    return {};
}

QImage MakeNoiseMap(int size, double exponent, quint32 seed)
{
    if (size < 1)
        return {};
    const int t = size;
    std::vector<float> acc(size_t(t) * t, 0.f);
    // The sequence of mt19937 is fixed by the C++ standard, and its bits are turned into numbers
    // by hand below instead of by a standard distribution, whose results may differ between
    // libraries. Changing the number or order of draws changes every map of a given seed.
    std::mt19937 rng(seed);
    std::vector<int> i0(t), i1(t);
    std::vector<float> f(t);
    // A tile of 150 gets layers of 2, 4, 8, 16, 32 and 64 cells. The lower bound of 2 gives tiles
    // of 1 to 3 pixels one layer too.
    for (int n = 2; n <= std::max(2, t / 2); n *= 2) {
        const float weight = float(std::pow(double(n), -exponent));
        std::vector<float> grid(size_t(n) * n);
        // The top 24 bits, divided by 2^23 and shifted down, give values from -1 up to but not
        // including 1, which float holds exactly.
        for (float& g : grid)
            g = float(rng() >> 8) / float(1 << 23) - 1.f;
        // Grid cell and cosine-eased position inside it of each column (and row); the cell
        // after the last is the first, so the layer wraps around.
        for (int x = 0; x < t; ++x) {
            // For t = 150, n = 4 and x = 140, u is 3.73: the pixel lies between cells 3 and 0, and
            // its eased weight is 0.83. The tables serve rows as well because the tile is square.
            const double u = double(x) * n / t;
            const int c = int(u);
            i0[x] = c % n;
            i1[x] = (c + 1) % n;
            f[x] = float((1.0 - std::cos((u - c) * kPi)) * 0.5);
        }
        for (int y = 0; y < t; ++y) {
            const float* r0 = &grid[size_t(i0[y]) * n];
            const float* r1 = &grid[size_t(i1[y]) * n];
            const float fy = f[y];
            float* out = &acc[size_t(y) * t];
            for (int x = 0; x < t; ++x) {
                // Blends along x on the grid rows above and below the pixel, then between the two
                // results along y.
                const float a = r0[i0[x]] + (r0[i1[x]] - r0[i0[x]]) * f[x];
                const float b = r1[i0[x]] + (r1[i1[x]] - r1[i0[x]]) * f[x];
                out[x] += (a + (b - a) * fy) * weight;
            }
        }
    }
    const auto [lo, hi] = std::minmax_element(acc.begin(), acc.end());
    // The sum has no fixed bounds, so its real extremes are stretched to 0..255. A map with no
    // spread, such as a single pixel, would divide by zero and becomes mid grey 128 instead.
    const float low = *lo, range = *hi - *lo;
    QImage map(t, t, QImage::Format_ARGB32);
    if (map.isNull())
        return {};
    for (int y = 0; y < t; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(map.scanLine(y));
        const float* in = &acc[size_t(y) * t];
        for (int x = 0; x < t; ++x) {
            const int v = range > 1e-12f ? int(std::lround((in[x] - low) / range * 255.f)) : 128;
            line[x] = qRgb(v, v, v);
        }
    }
    return map;
}

QRgb MixColor(QRgb a, QRgb b, int k)
{
    // The clamp keeps both weights from going negative. At k = 256 the result is exactly b, at k =
    // 0 exactly a; in between the shift rounds down, so 0 and 255 at k = 128 give 127.
    k = std::clamp(k, 0, 256);
    auto mix = [k](int ca, int cb) { return ((ca * (256 - k) + cb * k) >> 8) & 0xFF; };
    return qRgba(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)),
                 mix(qAlpha(a), qAlpha(b)));
}

// Returns the colour of a single pixel without looking at its neighbours, so the caller may
// recolour an image in place. Only tkWoodVertical uses x and t, and only tkColored uses c1 and c2.
QRgb TexturePixel(int kind, int v, int x, int t, QRgb c1, QRgb c2)
{
    static const QRgb woodLight0 = qRgb(247, 188, 120), woodLight1 = qRgb(255, 218, 170);
    static const QRgb woodDark0 = qRgb(157, 97, 60), woodDark1 = qRgb(202, 145, 112);
    switch (kind) {
    case tkColored:
        // The alpha bits are forced on so that the tile stays opaque whatever alpha the chosen
        // colours carry.
        return MixColor(c1 | 0xFF000000u, c2 | 0xFF000000u, v);
    case tkCamo:
        if (v < 64)
            return qRgb(31, 33, 46);
        if (v < 128)
            return qRgb(89, 71, 57);
        if (v < 192)
            return qRgb(80, 106, 67);
        return qRgb(161, 157, 121);
    case tkShiny: {
        // The sine repeats every 64 noise levels, so the map's range runs through four bands: v =
        // 16 gives k = 256, v = 48 gives k = 0.
        const int k = roundEven((std::sin(v * kPi * 0.03125) + 1.0) * 0.5 * 256.0);
        return MixColor(qRgb(181, 157, 105), qRgb(228, 227, 180), k);
    }
    case tkWoodVertical: {
        // Rings across the tile's width (eight to a tile, one slow swell), bent by the noise.
        const float s = float(double(x * 2) * kPi / t * 8 + v * kPi * 0.03125);
        // Across the full width s grows by 16 pi, eight whole periods here and one whole period
        // for g below, so the last column leads into the first. The square root shifts the balance
        // to the second colour of each pair: a sine of 0 gives k = 181 instead of 128.
        const int k = roundEven(std::sqrt((std::sin(double(s)) + 1.0) * 0.5) * 256.0);
        const int g = roundEven(std::sin(double(s) * 0.125) * 128.0 + 128.0);
        return MixColor(MixColor(woodLight0, woodLight1, k), MixColor(woodDark0, woodDark1, k), g);
    }
    case tkWoodGeneral: {
        // Rings follow the noise alone, one for every 32 levels, and the noise value itself then
        // moves the result from the light pair to the dark pair.
        const int k = roundEven(std::sqrt((std::sin(v * kPi * 0.0625) + 1.0) * 0.5) * 256.0);
        return MixColor(MixColor(woodLight0, woodLight1, k), MixColor(woodDark0, woodDark1, k), v);
    }
    default:
        return qRgb(v, v, v);
    }
}

int LevelSnow(int v)
{
    // Squeezes 0..255 into 45..97: 255 becomes 175 / 10 + 80 = 97 and 0 becomes 50 - 5 = 45. Order
    // is kept, so high noise never ends up below low noise, leaving mostly flat ground with soft
    // slopes between two levels.
    if (v > 80)
        v = (v - 80) / 10 + 80;
    if (v < 50)
        v = 50 - (50 - v) / 10;
    return v;
}

QImage ColourTile(int kind, const QImage& map, QRgb c1, QRgb c2)
{
    if (map.isNull() || map.width() != map.height() || kind < 0 || kind >= tkKindCount)
        return {};
    const int t = map.width();
    QImage tile = map.convertToFormat(QImage::Format_ARGB32);
    // Relies on the enum order: everything before tkStone is coloured pixel by pixel, everything
    // from tkStone on is lit as relief.
    if (kind < tkStone) {
        for (int y = 0; y < t; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(tile.scanLine(y));
            for (int x = 0; x < t; ++x)
                line[x] = TexturePixel(kind, qRed(line[x]), x, t, c1, c2);
        }
        return tile;
    }
    const TRelief relief = reliefOf(kind);
    // Heights are copied out of the image before shading, because shadeRelief() overwrites the
    // tile while it still needs the heights of neighbouring pixels.
    std::vector<float> height(size_t(t) * t);
    for (int y = 0; y < t; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(tile.constScanLine(y));
        for (int x = 0; x < t; ++x) {
            const int v = qRed(line[x]);
            height[size_t(y) * t + x] = float(kind == tkSnowPrints ? LevelSnow(v) : v);
        }
    }
    blurCyclic(height, t, relief.BlurRadius);
    shadeRelief(height, t, relief, tile);
    return tile;
}

double TextureExponent(int kind) { return kind >= 0 && kind < tkKindCount ? kExponent[kind] : 1.0; }

QImage MakeTextureTile(int kind, int t, QRgb c1, QRgb c2, quint32 seed)
{
    if (t < 1 || kind < 0 || kind >= tkKindCount)
        return {};
    // A null map from a failed allocation is passed on as it is; ColourTile() answers it with a
    // null tile.
    return ColourTile(kind, MakeNoiseMap(t, kExponent[kind], seed), c1, c2);
}

QImage RepeatTile(const QImage& tile, int w, int h)
{
    if (tile.isNull() || w < 1 || h < 1)
        return {};
    const QImage src = tile.convertToFormat(QImage::Format_ARGB32);
    QImage out(w, h, QImage::Format_ARGB32);
    if (out.isNull())
        return {};
    const int t = src.width(), th = src.height();
    for (int y = 0; y < h; ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y % th));
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        // Copies whole tile rows and cuts the last one: for a width of 1024 and a tile of 150, six
        // full copies fill 900 pixels and the seventh copies 124.
        for (int x = 0; x < w; x += t)
            std::memcpy(line + x, in, size_t(std::min(t, w - x)) * sizeof(QRgb));
    }
    return out;
}

TfrmDLGPerlin::TfrmDLGPerlin(QWidget* parent, const QString& iniFile) : QDialog(parent), m_iniFile(iniFile)
{
    setObjectName(QStringLiteral("frmDLGPerlin"));
    setWindowTitle(QStringLiteral("Texture Generator"));
    resize(1024, 768);
    setStyleSheet(QStringLiteral("TfrmDLGPerlin { background-color: #1E1E1E; } "
                                 "QLabel { color: white; }"));
    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto* top = new QVBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    // Builds one captioned row and gives the control to it, so controls created without a parent
    // become owned by the dialog. The row is returned because disabling it disables caption and
    // control together.
    auto addRow = [&](const char* caption, QWidget* control, const char* rowName = nullptr) {
        auto* row = new QWidget(pnlTop);
        if (rowName)
            row->setObjectName(QString::fromLatin1(rowName));
        auto* l = new QLabel(QString::fromLatin1(caption), row);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setFixedWidth(202);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(l);
        control->setParent(row);
        h->addWidget(control, 1);
        top->addWidget(row);
        return row;
    };
    auto spin = [](const char* name, int value) {
        auto* s = new QSpinBox;
        s->setObjectName(QString::fromLatin1(name));
        // Wide open: sizes out of reach are refused with a message when generating.
        s->setRange(-999999, 999999);
        s->setValue(value);
        return s;
    };
    cboType = new QComboBox;
    cboType->setObjectName(QStringLiteral("cboType"));
    // The order must match TTextureKind, since the index is used directly as the kind and is also
    // what the settings store.
    cboType->addItems({QStringLiteral("Basic"), QStringLiteral("Colored"), QStringLiteral("Camo"),
                       QStringLiteral("Shiny"), QStringLiteral("Wood (Vertical)"), QStringLiteral("Wood (General)"),
                       QStringLiteral("Stone"), QStringLiteral("Water"), QStringLiteral("Snow Prints")});
    seWidth = spin("seWidth", 1024);
    seHeight = spin("seHeight", 768);
    seTexture = spin("seTexture", 150);
    cb01 = new TColorButton;
    cb01->setObjectName(QStringLiteral("cb01"));
    cb01->SetColor(Qt::yellow);
    cb02 = new TColorButton;
    cb02->setObjectName(QStringLiteral("cb02"));
    cb02->SetColor(QColor(0, 128, 0));
    addRow("Type : ", cboType);
    addRow("Width : ", seWidth);
    addRow("Height : ", seHeight);
    addRow("Texture Size : ", seTexture);
    pnlColor01 = addRow("Color 01 : ", cb01, "pnlColor01");
    pnlColor02 = addRow("Color 02 : ", cb02, "pnlColor02");
    btnGenerate = new QPushButton(QStringLiteral("&Generate"), pnlTop);
    btnGenerate->setObjectName(QStringLiteral("btnGenerate"));
    top->addWidget(btnGenerate);

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    lblMessage->hide();
    pnlImage = new TGeneratorPreview(this);
    pnlImage->setObjectName(QStringLiteral("pnlImage"));
    auto* root = new QVBoxLayout(this);
    root->addWidget(pnlTop);
    root->addWidget(lblMessage);
    root->addWidget(pnlImage, 1);
    root->addWidget(MakeOkCancelPanel(this));

    // Settings are loaded before the closing cboTypeChange() call, so the first texture already
    // uses them. Setting the index from code does not emit activated, hence that explicit call.
    loadSettings();
    // A pick in the list, even of the kind already shown, makes a new texture; sizes and
    // colours wait for Generate.
    connect(cboType, &QComboBox::activated, this, &TfrmDLGPerlin::cboTypeChange);
    connect(btnGenerate, &QPushButton::clicked, this, &TfrmDLGPerlin::btnGenerateClick);
    cboTypeChange();
}

void TfrmDLGPerlin::loadSettings()
{
    using namespace ColorText;
    TSettingsFile iniStore(m_iniFile);
    TBigIniFile& ini = iniStore.Ini();
    const int type = ini.ReadInteger(kDialogs, QStringLiteral("Perlin_Type"), 0);
    // -1 is "nothing selected"; any other index outside the list keeps the first kind.
    if (type >= -1 && type < tkKindCount)
        cboType->setCurrentIndex(type);
    seWidth->setValue(ini.ReadInteger(kDialogs, QStringLiteral("Perlin_Width"), 1024));
    seHeight->setValue(ini.ReadInteger(kDialogs, QStringLiteral("Perlin_Height"), 768));
    seTexture->setValue(ini.ReadInteger(kDialogs, QStringLiteral("Perlin_TextureSize"), 150));
    cb01->SetColor(ToQColor(StringToColorDef(
        ini.ReadString(kDialogs, QStringLiteral("Perlin_Color01"), QStringLiteral("clYellow")), RGBToColor(255, 255, 0))));
    cb02->SetColor(ToQColor(StringToColorDef(
        ini.ReadString(kDialogs, QStringLiteral("Perlin_Color02"), QStringLiteral("clGreen")), RGBToColor(0, 128, 0))));
}

void TfrmDLGPerlin::saveSettings()
{
    using namespace ColorText;
    TSettingsFile iniStore(m_iniFile);
    TBigIniFile& ini = iniStore.Ini();
    // The index may be -1, which loadSettings() accepts again. Sizes are stored as entered, even
    // those that generating refuses.
    ini.WriteInteger(kDialogs, QStringLiteral("Perlin_Type"), cboType->currentIndex());
    ini.WriteInteger(kDialogs, QStringLiteral("Perlin_Width"), seWidth->value());
    ini.WriteInteger(kDialogs, QStringLiteral("Perlin_Height"), seHeight->value());
    ini.WriteInteger(kDialogs, QStringLiteral("Perlin_TextureSize"), seTexture->value());
    ini.WriteString(kDialogs, QStringLiteral("Perlin_Color01"), ColorToString(FromQColor(cb01->Color())));
    ini.WriteString(kDialogs, QStringLiteral("Perlin_Color02"), ColorToString(FromQColor(cb02->Color())));
    iniStore.Save();
}

void TfrmDLGPerlin::done(int r)
{
    // Stored before the base class runs, so code reacting to the dialog's finished signal already
    // finds the new settings.
    saveSettings();
    QDialog::done(r);
}

void TfrmDLGPerlin::cboTypeChange()
{
    const int kind = cboType->currentIndex();
    if (kind < 0)
        return;
    // Only tkColored reads the two colours; for other kinds the rows are greyed out but keep their
    // values.
    pnlColor01->setEnabled(kind == tkColored);
    pnlColor02->setEnabled(kind == tkColored);
    btnGenerateClick();
}

void TfrmDLGPerlin::btnGenerateClick()
{
    const int kind = cboType->currentIndex();
    if (kind < 0)
        return;
    const int w = seWidth->value(), h = seHeight->value(), t = seTexture->value();
    QString problem = TextureSizeProblem(w, h, t);
    if (problem.isEmpty()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // A fresh seed on each call, so pressing Generate again with the same settings gives
        // another texture.
        const QImage tile = MakeTextureTile(kind, t, cb01->Color().rgb(), cb02->Color().rgb(),
                                            QRandomGenerator::global()->generate());
        m_bitmap = RepeatTile(tile, w, h);
        QApplication::restoreOverrideCursor();
        // Sizes and kind were checked before, so a null picture here means an image could not be
        // allocated in one of the stages.
        if (m_bitmap.isNull())
            problem = QStringLiteral("There is not enough memory for a %1 x %2 picture.").arg(w).arg(h);
    }
    if (!problem.isEmpty()) {
        // Nothing stale stays behind: OK then opens nothing.
        m_bitmap = QImage();
        lblMessage->setText(QStringLiteral("The texture was not generated. ") + problem);
        lblMessage->show();
        pnlImage->SetImage(QImage());
        return;
    }
    lblMessage->hide();
    // The preview never needs more pixels than a screen has; a larger output is handed to it
    // already reduced, so repaints stay quick.
    const QSize bound = screen() ? screen()->size() : QSize(1920, 1080);
    // m_bitmap keeps its full size for the caller; only the preview's copy shrinks. A 4096 x 4096
    // picture on a 1920 x 1080 screen is handed over as 1080 x 1080.
    if (m_bitmap.width() > bound.width() || m_bitmap.height() > bound.height())
        pnlImage->SetImage(m_bitmap.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        pnlImage->SetImage(m_bitmap);
}
