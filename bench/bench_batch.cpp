// Batch resize and batch conversion of 200 camera-sized JPEGs (4000 x 3000), on one worker and
// on all cores. The images are generated once into $VISTREL_BENCH_DIR (default
// /tmp/vistrel-bench-thumbs, shared with bench_thumbs) so that bench/compare_batch.sh can time
// vips on the very same files.
#include "batch/uBatchConvertJob.h"
#include "batch/uBatchResizeJob.h"
#include "shell/uManagers.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtConcurrent>

namespace {

// Runs the batch resize and convert jobs over one shared photo set and reports how many files each
// handles per second. files() supplies the input list and threads() turns the benchmark argument
// into the job's worker count. Each benchmark empties its output folder while the clock is paused,
// runs the job with a stop flag that stays false, and finally compares the job's own count with
// kCount.
constexpr int kCount = 200;
const QSize kSize(4000, 3000);

QString benchDir()
{
    const QByteArray env = qgetenv("VISTREL_BENCH_DIR");
    return env.isEmpty() ? QStringLiteral("/tmp/vistrel-bench-thumbs") : QString::fromLocal8Bit(env);
}

// A photo-like picture: smooth gradients, shapes and fine grain, so the files have a
// realistic size (a few MB) and entropy.
QImage makePhoto(int seed)
{
    QImage img(kSize, QImage::Format_RGB32);
    // Each seed starts its own random sequence, seed 0 from 1 and seed 1 from 7920, so the photos
    // differ from one another.
    QRandomGenerator rng(quint32(seed) * 7919u + 1u);
    QPainter p(&img);
    QLinearGradient g(0, 0, kSize.width(), kSize.height());
    g.setColorAt(0, QColor::fromHsv(int(rng.bounded(360)), 120, 220));
    g.setColorAt(1, QColor::fromHsv(int(rng.bounded(360)), 200, 60));
    p.fillRect(img.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 60; ++i) {
        p.setBrush(QColor::fromHsv(int(rng.bounded(360)), int(rng.bounded(256)), int(rng.bounded(256)), 160));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(rng.bounded(kSize.width()), rng.bounded(kSize.height())), rng.bounded(600.0) + 20,
                      rng.bounded(600.0) + 20);
    }
    // The painter must be finished first, because the loop below writes straight into the image
    // memory.
    p.end();
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // bounded(24) yields 0 to 23, so n runs from -12 to 11. One n serves all three
            // channels, and qBound holds 250 + 11 at 255 where the byte would otherwise wrap.
            const int n = int(rng.bounded(24)) - 12;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return img;
}

const QStringList& files()
{
    // The lambda runs on the first call only; later calls return the stored list without looking
    // at the disk.
    static const QStringList list = [] {
        QDir().mkpath(benchDir());
        QStringList names;
        for (int i = 0; i < kCount; ++i)
            names << benchDir() + QStringLiteral("/photo%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        // Returns only when every name has been handled. Each photo being made takes 4000 x 3000 x
        // 4 bytes, about 48 MB, per pool thread.
        QtConcurrent::blockingMap(names, [](const QString& name) {
            if (QFileInfo(name).size() > 0)
                return;
            // The number in the name is the seed: photo007 gives 7, whichever thread picks it up.
            const int seed = QFileInfo(name).baseName().mid(5).toInt();
            // The photo gets its final name only after a complete write, so an interrupted run
            // leaves a .part file that the size test above doesn't take for a photo. The format is
            // given explicitly because the suffix no longer tells it.
            QImageWriter w(name + QStringLiteral(".part"), "jpeg");
            w.setQuality(90);
            if (w.write(makePhoto(seed)))
                QFile::rename(name + QStringLiteral(".part"), name);
        });
        return names;
    }();
    return list;
}

TOrderedRunOptions threads(const benchmark::State& state)
{
    TOrderedRunOptions o;
    o.Threads = int(state.range(0));
    return o;
}

// Resizes every photo to 1920 x 1440 with Lanczos3 into a fresh folder.
void BM_BatchResize(benchmark::State& state)
{
    TBatchResizeJob job;
    job.Files = files();
    QTemporaryDir work(QDir(benchDir()).filePath(QStringLiteral("../vistrel-bench-batch-XXXXXX")));
    const QString ini = work.filePath(QStringLiteral("main.ini"));
    // The size is stored as a preset in the temporary INI file, and the job refers to it by the
    // name Screen, so both names must match.
    AddSizePreset(ini, {QStringLiteral("Screen"), 1920, 1440, QString()});
    job.Sizes = {{QStringLiteral("Screen"), QString()}};
    job.Options.ResampleFilter = 8;  // Lanczos3
    int created = 0;
    for (auto _ : state) {
        // Deleting the previous output and making the folder again stay out of the measured time.
        state.PauseTiming();
        const QString out = work.filePath(QStringLiteral("out"));
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        job.Options.OutputDir = out;
        state.ResumeTiming();
        std::atomic_bool stop{false};
        created = RunBatchResize({job, ini}, stop, {}, threads(state)).Created;
    }
    // A run that skipped files would look fast, so it is reported as an error.
    if (created != kCount)
        state.SkipWithError("not every file was resized");
    state.SetItemsProcessed(state.iterations() * kCount);
}
// Argument: worker threads (0 = one per core).
BENCHMARK(BM_BatchResize)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Converts every photo to JPEG (decode and encode at full size) into a fresh folder.
void BM_BatchConvert(benchmark::State& state)
{
    QTemporaryDir work(QDir(benchDir()).filePath(QStringLiteral("../vistrel-bench-batch-XXXXXX")));
    TBatchConvertOptions o;
    o.OutputFormat = 0;
    int converted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString out = work.filePath(QStringLiteral("out"));
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        o.OutputDir = out + QLatin1Char('/');
        state.ResumeTiming();
        std::atomic_bool stop{false};
        converted = RunBatchConvert({files(), o}, stop, {}, threads(state)).Converted;
    }
    if (converted != kCount)
        state.SkipWithError("not every file was converted");
    state.SetItemsProcessed(state.iterations() * kCount);
}
// One pass with 0, then one with 1. Wall time is used because the work happens on worker threads,
// whose CPU time the main thread's clock doesn't count.
BENCHMARK(BM_BatchConvert)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
