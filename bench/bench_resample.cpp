// Resampler speed: a 4000 x 3000 photo-sized image to 1920 x 1440.
// Set BENCH_RESAMPLE_SOURCE=<file.png> to also write the generated source image, so the same
// picture can be timed with other tools (see bench/compare_resample.sh).
#include "uResample.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QRandomGenerator>

namespace {

// Times ResampleImage reducing one synthetic 4000 x 3000 picture with different filters and pixel
// formats. The picture is drawn once from a fixed seed, so every run scales the same pixels, and
// it is kept in an RGB32 and an ARGB32 form; a format other than RGB32 gets the ARGB32 one.
// resample fetches it before its loop, so drawing is not timed.
const QImage& sourceImage(QImage::Format format)
{
    static const QImage base = [] {
        // Smooth gradients with fine noise and hard edges: neither flat nor pure noise.
        QImage img(4000, 3000, QImage::Format_ARGB32);
        QRandomGenerator rng(12345);
        for (int y = 0; y < img.height(); ++y) {
            auto* p = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const int n = int(rng.bounded(24));
                // A checkerboard of 97 x 89 cells: (0,0) is off, (97,0) is on, (97,89) is off
                // again.
                const bool block = ((x / 97) + (y / 89)) % 2;
                // The mask wraps values past 255, which adds more hard edges: at x = 3999 red is
                // 254 + n, so n = 5 gives 3. Alpha is 255 in the on cells and runs from 160 to 255
                // in the others.
                p[x] = qRgba((x * 255 / 4000 + n) & 0xFF, (y * 255 / 3000 + (block ? 60 : 0)) & 0xFF,
                             ((x + y) / 28 + n) & 0xFF, block ? 255 : 160 + (x % 96));
            }
        }
        if (const QByteArray out = qgetenv("BENCH_RESAMPLE_SOURCE"); !out.isEmpty())
            img.convertToFormat(QImage::Format_RGB32).save(QString::fromLocal8Bit(out));
        return img;
    }();
    static const QImage rgb = base.convertToFormat(QImage::Format_RGB32);
    static const QImage argb = base;
    return format == QImage::Format_RGB32 ? rgb : argb;
}

void resample(benchmark::State& state, QImage::Format format, ResampleFilter filter, bool fast)
{
    const QImage& src = sourceImage(format);
    for (auto _ : state) {
        QImage out = ResampleImage(src, 1920, 1440, filter, fast);
        benchmark::DoNotOptimize(out.constBits());
    }
    // Items are source pixels, 12 million a round, not output pixels.
    state.SetItemsProcessed(state.iterations() * qint64(src.width()) * src.height());
}

} // namespace

BENCHMARK_CAPTURE(resample, lanczos3_rgb32, QImage::Format_RGB32, rfLanczos3, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(resample, lanczos3_argb32, QImage::Format_ARGB32, rfLanczos3, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(resample, box_rgb32, QImage::Format_RGB32, rfBox, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(resample, best_rgb32, QImage::Format_RGB32, rfBestQuality, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(resample, fast_rgb32, QImage::Format_RGB32, rfBox, true)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
