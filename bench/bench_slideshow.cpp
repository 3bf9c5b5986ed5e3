// Loading and saving slide shows of many images.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include "browse/uSlideShowDocument.h"

namespace {
// Times saving and loading slide shows of 1,000 and 10,000 entries. The entries are only path
// strings, 500 to a folder, so number 1234 is IMG_001234.jpg in Holiday 2. The load benchmark
// saves its file once before the loop.
TSlideShowDocument bigShow(int n)
{
    TSlideShowDocument doc;
    for (int i = 0; i < n; ++i)
        doc.Files << QStringLiteral("/home/user/Pictures/Holiday %1/IMG_%2.jpg").arg(i / 500).arg(i, 6, 10, QLatin1Char('0'));
    return doc;
}

void BM_SlideShowSave(benchmark::State& state)
{
    QTemporaryDir dir;
    const TSlideShowDocument doc = bigShow(int(state.range(0)));
    int k = 0;
    for (auto _ : state) {
        // A new file each round, so every round writes.
        const SlideShowResult r = doc.Save(dir.filePath(QStringLiteral("s%1.vtSlideShow").arg(k++)));
        benchmark::DoNotOptimize(r.Status);
    }
    // Counts entries rather than files, so the rates for both sizes can be compared.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SlideShowSave)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SlideShowLoad(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.vtSlideShow"));
    bigShow(int(state.range(0))).Save(file);
    for (auto _ : state) {
        // A new document each round, so every load starts from an empty one.
        TSlideShowDocument doc;
        doc.Load(file);
        benchmark::DoNotOptimize(doc.Files.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SlideShowLoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
