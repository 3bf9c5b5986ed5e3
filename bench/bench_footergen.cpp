// The header/footer stamping run: two text labels (one with a shadow, one outlined) on the 200
// camera-sized JPEGs (4000 x 3000) of $VISTREL_BENCH_DIR, written as JPEG, on one worker and
// on all cores. bench/compare_footergen.sh times ImageMagick on the very same files.
#include "batch/uFooterGenRun.h"

#include "BenchImages.h"
#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

using BenchImages::benchDir;
using BenchImages::files;
using BenchImages::kCount;

QList<TLabelRow> labels()
{
    recLabel top;
    top.Text = QStringLiteral("Holiday 2024");
    top.FontFace = QStringLiteral("DejaVu Sans");
    top.FontSize = 96;
    top.FontColor = ColorText::clWhite;
    top.Shadowed = true;
    top.OffsetX = top.OffsetY = 20;
    recLabel bottom = top;
    bottom.Text = QStringLiteral("(c) Stamper Bench");
    bottom.Position = lpBottomRight;
    bottom.Shadowed = false;
    bottom.Outlined = true;
    bottom.OffsetX = bottom.OffsetY = -20;
    return {LabelToRow(top), LabelToRow(bottom)};
}

void BM_FooterGenRun(benchmark::State& state)
{
    QTemporaryDir work(QDir(benchDir()).filePath(QStringLiteral("../vistrel-bench-stamp-XXXXXX")));
    TFooterGenRunInput in;
    in.Files = files();
    in.Labels = labels();
    in.OutputFormat = 0;
    TOrderedRunOptions o;
    o.Threads = int(state.range(0));
    int written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString out = work.filePath(QStringLiteral("out"));
        QDir(out).removeRecursively();
        in.OutputDir = out;
        state.ResumeTiming();
        std::atomic_bool stop{false};
        written = RunFooterGen(in, stop, {}, o).Written;
    }
    if (written != kCount)
        state.SkipWithError("not every file was stamped");
    state.SetItemsProcessed(state.iterations() * kCount);
}
// Argument: worker threads (0 = one per core).
BENCHMARK(BM_FooterGenRun)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Text is drawn with the platform's fonts: a GUI application, off screen.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
