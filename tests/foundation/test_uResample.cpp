#include "uResample.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QThread>

#include "foundation/uWorkPools.h"

#include <atomic>
#include <cmath>
#include <functional>

namespace {

const ResampleFilter kAllFilters[] = {rfBox,      rfLinear,   rfHalfCosine, rfCosine,
                                      rfBicubic,  rfMitchell, rfSpline,     rfLanczos2,
                                      rfLanczos3, rfLanczos4, rfBestQuality};

QImage filled(int w, int h, QRgb c, QImage::Format f = QImage::Format_ARGB32)
{
    QImage img(w, h, f);
    img.fill(c);
    return img;
}

int maxChannelDiff(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

// Plain double-precision separable convolution in premultiplied space: pixel centres at
// i + 0.5, the kernel widened by the reduction factor, weights over the pixels inside the
// image normalised to one, each pass clamped to the channel range, colour at most alpha.
// Returns premultiplied channels (B, G, R, A order per pixel) as doubles.
std::vector<double> referenceResample(const QImage& straight, int dw, int dh,
                                      const std::function<double(double)>& kernel, double support)
{
    const int sw = straight.width(), sh = straight.height();
    std::vector<double> src(size_t(sw) * sh * 4);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            const QRgb p = straight.pixel(x, y);
            const double a = qAlpha(p) / 255.0;
            double* d = &src[(size_t(y) * sw + x) * 4];
            d[0] = qBlue(p) * a, d[1] = qGreen(p) * a, d[2] = qRed(p) * a, d[3] = qAlpha(p);
        }
    auto pass = [&](const std::vector<double>& in, int n, int m, int count, bool alongX) {
        // in: lines of n samples (count lines) -> lines of m samples.
        std::vector<double> out(size_t(m) * count * 4);
        const double scale = double(n) / m, stretch = std::max(1.0, scale);
        for (int line = 0; line < count; ++line)
            for (int i = 0; i < m; ++i) {
                const double c = (i + 0.5) * scale - 0.5;
                double acc[4] = {0, 0, 0, 0}, sum = 0;
                for (int j = std::max(0, int(std::floor(c - support * stretch)));
                     j <= std::min(n - 1, int(std::ceil(c + support * stretch))); ++j) {
                    const double w = kernel((j - c) / stretch);
                    sum += w;
                    const double* s = alongX ? &in[(size_t(line) * n + j) * 4] : &in[(size_t(j) * count + line) * 4];
                    for (int ch = 0; ch < 4; ++ch)
                        acc[ch] += w * s[ch];
                }
                double* d = alongX ? &out[(size_t(line) * m + i) * 4] : &out[(size_t(i) * count + line) * 4];
                for (int ch = 0; ch < 4; ++ch)
                    d[ch] = std::clamp(acc[ch] / sum, 0.0, 255.0);
            }
        return out;
    };
    std::vector<double> out = pass(pass(src, sw, dw, sh, true), sh, dh, dw, false);
    for (size_t i = 0; i < out.size(); i += 4)
        for (int ch = 0; ch < 3; ++ch)
            out[i + ch] = std::min(out[i + ch], out[i + 3]);
    return out;
}

} // namespace

TEST(Resample, FilterCaptionsAndCodes)
{
    EXPECT_EQ(ResampleFilterCaptions(),
              QStringList({"Box", "Linear", "Hal fCosine", "Cosine", "Bicubic", "Mitchell", "Spline", "Lanczos2",
                           "Lanczos3", "Lanczos4", "Best Quality"}));
    EXPECT_EQ(ResampleFilterFromCode(0), rfBox);
    EXPECT_EQ(ResampleFilterFromCode(9), rfLanczos4);
    EXPECT_EQ(ResampleFilterFromCode(10), rfBestQuality);
    EXPECT_EQ(ResampleFilterFromCode(-1), rfBestQuality);
    EXPECT_EQ(ResampleFilterFromCode(42), rfBestQuality);
}

TEST(Resample, ConstantColourStaysForEveryFilterAndSize)
{
    struct Case { int sw, sh, dw, dh; };
    const Case sizes[] = {{40, 30, 13, 11}, {7, 5, 33, 21}, {100, 3, 9, 40}, {1, 9, 6, 2}, {17, 1, 4, 4}, {1, 1, 5, 3}};
    const QRgb opaque = qRgba(200, 120, 30, 255);
    const QRgb translucent = qRgba(200, 120, 30, 128);
    for (ResampleFilter f : kAllFilters) {
        for (const Case& c : sizes) {
            for (bool fast : {false, true}) {
                SCOPED_TRACE(testing::Message() << "filter " << int(f) << " " << c.sw << "x" << c.sh << " -> " << c.dw
                                                << "x" << c.dh << (fast ? " fast" : ""));
                const QImage a = ResampleImage(filled(c.sw, c.sh, opaque), c.dw, c.dh, f, fast);
                const QImage b = ResampleImage(filled(c.sw, c.sh, translucent), c.dw, c.dh, f, fast);
                ASSERT_EQ(a.size(), QSize(c.dw, c.dh));
                ASSERT_EQ(b.size(), QSize(c.dw, c.dh));
                for (int y = 0; y < c.dh; ++y)
                    for (int x = 0; x < c.dw; ++x) {
                        ASSERT_EQ(a.pixel(x, y), opaque) << x << "," << y;
                        // Alpha exact; colour within the rounding of 8-bit premultiplication.
                        ASSERT_EQ(qAlpha(b.pixel(x, y)), 128);
                        ASSERT_LE(maxChannelDiff(b.pixel(x, y), translucent), 1) << x << "," << y;
                    }
            }
        }
    }
}

TEST(Resample, TransparentNeighboursNeverTintAnEdge)
{
    // Opaque red on the left; on the right fully transparent pixels whose hidden colour is
    // green. Neither black fringes nor green may appear in any visible output pixel.
    QImage src(32, 20, QImage::Format_ARGB32);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            src.setPixel(x, y, x < 13 ? qRgba(255, 0, 0, 255) : qRgba(0, 255, 0, 0));
    for (ResampleFilter f : kAllFilters) {
        for (QSize size : {QSize(11, 7), QSize(77, 45)}) {
            SCOPED_TRACE(testing::Message() << "filter " << int(f) << " to " << size.width());
            const QImage out = ResampleImage(src, size, f);
            ASSERT_EQ(out.format(), QImage::Format_ARGB32);
            int partial = 0;
            for (int y = 0; y < out.height(); ++y)
                for (int x = 0; x < out.width(); ++x) {
                    const QRgb p = out.pixel(x, y);
                    if (qAlpha(p) == 0)
                        continue;
                    partial += qAlpha(p) < 255;
                    ASSERT_GE(qRed(p), 250) << x << "," << y << " alpha " << qAlpha(p);
                    ASSERT_LE(qGreen(p), 2) << x << "," << y;
                    ASSERT_LE(qBlue(p), 2) << x << "," << y;
                }
            if (f != rfBox)
                EXPECT_GT(partial, 0);   // the edge really was blended
        }
    }
}

TEST(Resample, CheckerboardDownscaleAverages)
{
    QImage src(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            src.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    for (ResampleFilter f : kAllFilters) {
        SCOPED_TRACE(int(f));
        const QImage out = ResampleImage(src, 32, 24, f);
        ASSERT_EQ(out.format(), QImage::Format_RGB32);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                const QRgb p = out.pixel(x, y);
                // Wide filters cut at the border renormalise over an uneven share of the
                // pattern there; inside, every filter averages to mid grey.
                const bool border = x < 3 || y < 3 || x >= out.width() - 3 || y >= out.height() - 3;
                ASSERT_NEAR(qRed(p), 127.5, border ? 6.0 : 1.0) << x << "," << y;
                ASSERT_EQ(qRed(p), qGreen(p));
                ASSERT_EQ(qRed(p), qBlue(p));
            }
    }
}

TEST(Resample, SameSizeIsIdentityAndFastPicksSourcePixels)
{
    QImage src(5, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            src.setPixel(x, y, qRgba(x * 50, y * 60, (x * y * 13) % 256, 255 - x * 30));
    for (ResampleFilter f : kAllFilters) {
        const QImage out = ResampleImage(src, 5, 4, f);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_LE(maxChannelDiff(out.pixel(x, y), src.pixel(x, y)), 1) << int(f) << " " << x << "," << y;
    }
    // Nearest pixel: straight alpha copied bit for bit, no premultiplication loss.
    const QImage down = ResampleImage(src, 2, 2, rfBox, true);
    EXPECT_EQ(down.pixel(0, 0), src.pixel(1, 1));
    EXPECT_EQ(down.pixel(1, 1), src.pixel(3, 3));
    const QImage up = ResampleImage(src, 10, 8, rfBox, true);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(up.pixel(x, y), src.pixel(x / 2, y / 2));
}

TEST(Resample, SizesFormatsAndInvalidRequests)
{
    const QImage src = filled(101, 75, qRgba(1, 2, 3, 255));
    EXPECT_EQ(ResampleImage(src, 50, 37).size(), QSize(50, 37));
    EXPECT_EQ(ResampleImage(src, 1, 300).size(), QSize(1, 300));
    EXPECT_EQ(ResampleImage(src, 400, 1).size(), QSize(400, 1));
    for (QSize bad : {QSize(0, 10), QSize(10, 0), QSize(-5, 10), QSize(10, -1)}) {
        EXPECT_TRUE(ResampleImage(src, bad).isNull());
        EXPECT_TRUE(ResampleImage(src, bad, rfBox, true).isNull());
    }
    EXPECT_TRUE(ResampleImage(QImage(), 10, 10).isNull());

    struct Fmt { QImage::Format in, out; };
    const Fmt formats[] = {{QImage::Format_ARGB32, QImage::Format_ARGB32},
                           {QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32_Premultiplied},
                           {QImage::Format_RGB32, QImage::Format_RGB32},
                           {QImage::Format_RGB888, QImage::Format_RGB32},
                           {QImage::Format_Grayscale8, QImage::Format_RGB32},
                           {QImage::Format_RGBA8888, QImage::Format_ARGB32}};
    for (const Fmt& f : formats) {
        const QImage in = src.convertToFormat(f.in);
        EXPECT_EQ(ResampleImage(in, 20, 20).format(), f.out) << int(f.in);
        EXPECT_EQ(ResampleImage(in, 20, 20, rfBox, true).format(), f.out) << int(f.in);
    }
}

TEST(Resample, LargeImagesSplitOverThreadsKeepRowsAndColumnsAligned)
{
    // Big enough to run on several threads; a band written to the wrong place would break
    // the equality of rows (or columns) that the source has.
    QImage rows(1200, 900, QImage::Format_ARGB32);
    QImage cols(900, 1200, QImage::Format_ARGB32);
    for (int y = 0; y < 900; ++y)
        for (int x = 0; x < 1200; ++x) {
            const QRgb p = qRgba((x * 7) % 256, x % 256, (x / 5) % 256, 128 + x % 128);
            rows.setPixel(x, y, p);
            cols.setPixel(y, x, p);
        }
    for (ResampleFilter f : {rfLanczos3, rfBox}) {
        for (bool fast : {false, true}) {
            for (QSize size : {QSize(517, 389), QSize(2000, 1500)}) {
                const QImage r = ResampleImage(rows, size, f, fast);
                for (int y = 1; y < r.height(); ++y)
                    ASSERT_EQ(0, memcmp(r.constScanLine(0), r.constScanLine(y), r.width() * 4)) << y;
                const QImage c = ResampleImage(cols, size.transposed(), f, fast);
                for (int y = 0; y < c.height(); ++y)
                    for (int x = 1; x < c.width(); ++x)
                        ASSERT_EQ(c.pixel(x, y), c.pixel(0, y)) << x << "," << y;
                // The transposed results agree as well.
                for (int i = 0; i < r.width(); i += 37)
                    ASSERT_EQ(r.pixel(i, 0), c.pixel(0, i)) << i;
            }
        }
    }
}

TEST(Resample, LargeReductionsStillAverage)
{
    // Thousands of tiny weights per output pixel: their fixed-point rounding must not skew
    // the mean. Left half black, right half white.
    QImage src(30000, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < src.width(); ++x)
            src.setPixel(x, y, x < 15000 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    for (ResampleFilter f : {rfBox, rfLinear, rfMitchell, rfLanczos3}) {
        const QImage one = ResampleImage(src, 1, 1, f);
        EXPECT_NEAR(qRed(one.pixel(0, 0)), 127.5, 1.0) << int(f);
    }
    const QImage three = ResampleImage(src, 3, 1, rfBox);
    EXPECT_EQ(three.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_NEAR(qRed(three.pixel(1, 0)), 127.5, 1.0);
    EXPECT_EQ(three.pixel(2, 0), qRgb(255, 255, 255));
}

TEST(Resample, MatchesPlainConvolution)
{
    // Random translucent pixels, odd sizes (vector tails), reductions and enlargements.
    QImage src(37, 23, QImage::Format_ARGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            src.setPixel(x, y, rng.generate() | (y % 3 == 0 ? 0xFF000000u : 0u));
    const auto sinc = [](double x) { return x == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x); };
    struct Case { ResampleFilter filter; std::function<double(double)> kernel; double support; };
    const Case cases[] = {
        {rfBox, [](double x) { return std::fabs(x) < 0.5 ? 1.0 : std::fabs(x) == 0.5 ? 0.5 : 0.0; }, 0.5},
        {rfLinear, [](double x) { return std::max(0.0, 1.0 - std::fabs(x)); }, 1.0},
        {rfLanczos3, [&](double x) { return std::fabs(x) < 3 ? sinc(x) * sinc(x / 3) : 0.0; }, 3.0},
    };
    for (const Case& c : cases) {
        for (QSize size : {QSize(19, 31), QSize(53, 11), QSize(6, 5), QSize(101, 70)}) {
            SCOPED_TRACE(testing::Message() << "filter " << int(c.filter) << " to " << size.width() << "x" << size.height());
            const QImage out = ResampleImage(src, size, c.filter);
            const std::vector<double> ref = referenceResample(src, size.width(), size.height(), c.kernel, c.support);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    const QRgb p = qPremultiply(out.pixel(x, y));
                    const double* r = &ref[(size_t(y) * size.width() + x) * 4];
                    ASSERT_NEAR(qBlue(p), r[0], 2.0) << x << "," << y;
                    ASSERT_NEAR(qGreen(p), r[1], 2.0) << x << "," << y;
                    ASSERT_NEAR(qRed(p), r[2], 2.0) << x << "," << y;
                    ASSERT_NEAR(qAlpha(p), r[3], 1.0) << x << "," << y;
                }
        }
    }
}

// Resizing from inside jobs that fill the whole helper pool must finish: the splitting of the
// work may not wait for pool threads that the callers themselves occupy.
TEST(Resample, CallsFromEveryPoolThreadAtOnceFinish)
{
    TWorkPool& pool = HelperPool();
    const int savedMax = pool.MaxThreadCount();
    pool.SetMaxThreadCount(2);
    QImage src(1600, 1200, QImage::Format_RGB32);
    src.fill(qRgb(40, 80, 120));
    std::atomic<int> finished = 0;
    std::atomic<bool> allRight = true;
    std::atomic<int> inside = 0;
    for (int i = 0; i < 2; ++i)
        pool.Start([&] {
            // Both pool threads are taken before either resizes.
            ++inside;
            while (inside.load() < 2)
                QThread::yieldCurrentThread();
            const QImage out = ResampleImage(src, 800, 600, rfLanczos3);
            if (out.size() != QSize(800, 600) || out.pixel(400, 300) != qRgb(40, 80, 120))
                allRight = false;
            ++finished;
        });
    const bool done = pool.WaitForDone(60000);
    pool.SetMaxThreadCount(savedMax);
    ASSERT_TRUE(done) << "resizing inside a full pool never finished";
    EXPECT_EQ(finished.load(), 2);
    EXPECT_TRUE(allRight.load());
}
