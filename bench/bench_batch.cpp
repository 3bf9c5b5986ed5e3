// Batch resize and batch conversion of 200 camera-sized JPEGs (4000 x 3000), on one worker and
// on all cores. The images are generated once into $VISTREL_BENCH_DIR (default
// /tmp/vistrel-bench-thumbs, shared with bench_thumbs) so that bench/compare_batch.sh can time
// vips on the very same files.
#include "batch/uBatchConvertJob.h"
#include "batch/uBatchResizeJob.h"
#include "shell/uManagers.h"

#include "BenchImages.h"
#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtConcurrent>

namespace {

using BenchImages::benchDir;
using BenchImages::files;
using BenchImages::kCount;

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
    AddSizePreset(ini, {QStringLiteral("Screen"), 1920, 1440, QString()});
    job.Sizes = {{QStringLiteral("Screen"), QString()}};
    job.Options.ResampleFilter = 8;  // Lanczos3
    int created = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString out = work.filePath(QStringLiteral("out"));
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        job.Options.OutputDir = out;
        state.ResumeTiming();
        std::atomic_bool stop{false};
        created = RunBatchResize({job, ini}, stop, {}, threads(state)).Created;
    }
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
BENCHMARK(BM_BatchConvert)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return BenchMain::runCore(argc, argv); }
