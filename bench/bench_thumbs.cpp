// Thumbnail throughput: 200 camera-sized JPEGs (4000 x 3000) decoded to fit 150 x 150 through
// the scaled-load path, on one core and on all cores. The images are generated once into
// $VISTREL_BENCH_DIR (default /tmp/vistrel-bench-thumbs) and reused by later runs, so that
// bench/compare_thumbs.sh can time other tools on the very same files.
#include "uImageIO.h"

#include "BenchImages.h"
#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QThreadPool>
#include <QtConcurrent>

#include <atomic>

namespace {

using BenchImages::files;

const QSize kBox(150, 150);

void BM_ThumbnailOneCore(benchmark::State& state)
{
    const QStringList& list = files();
    ImageLoadOptions o;
    o.fitBox = kBox;
    int i = 0;
    for (auto _ : state) {
        ImageResult r = LoadImageFile(list[i++ % list.size()], o);
        if (!r.ok())
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(r.image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThumbnailOneCore)->Unit(benchmark::kMillisecond);

void BM_ThumbnailAllCores(benchmark::State& state)
{
    const QStringList& list = files();
    QThreadPool pool;
    pool.setMaxThreadCount(state.range(0) > 0 ? int(state.range(0)) : QThread::idealThreadCount());
    ImageLoadOptions o;
    o.fitBox = kBox;
    std::atomic<int> failures{0};
    for (auto _ : state) {
        QtConcurrent::blockingMap(&pool, list, [&](const QString& name) {
            ImageResult r = LoadImageFile(name, o);
            if (!r.ok() || r.image.size() != QSize(150, 112))
                ++failures;
        });
    }
    if (failures)
        state.SkipWithError("decode failed");
    state.SetItemsProcessed(state.iterations() * list.size());
    state.counters["threads"] = pool.maxThreadCount();
}
// Argument: worker threads (0 = one per core).
BENCHMARK(BM_ThumbnailAllCores)->Arg(0)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return BenchMain::runCore(argc, argv); }
