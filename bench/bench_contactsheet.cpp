// Contact sheets and image strips from 60 camera-sized JPEG files (3000 x 2000): the whole
// run, decoding in parallel, drawing and writing, with the decode pool limited to 1 thread or
// left at every core.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cstdlib>

#include "generators/uContactSheet.h"
#include "generators/uImageStrip.h"

namespace {
// Measures contact sheet and mosaic generation over one shared set of JPEG files kept in a
// temporary folder that lasts until the process ends. Each benchmark first sets the size of the
// shared decode pool from its argument, then builds a new job per iteration and calls Prepare
// before Run. The pool outlives the benchmark, so each one puts it back to the core count when
// done.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Only one picture is drawn and encoded; the other 59 files are byte copies under their own names,
// which makes setup quick and gives every file the same decoding cost.
const QStringList& sourceFiles()
{
    static QStringList files = [] {
        QImage img(3000, 2000, QImage::Format_RGB32);
        QPainter p(&img);
        QLinearGradient g(0, 0, 3000, 2000);
        g.setColorAt(0, Qt::darkBlue);
        g.setColorAt(1, Qt::yellow);
        p.fillRect(img.rect(), g);
        p.end();
        QStringList out;
        const QString first = workDir().path() + "/p00.jpg";
        img.save(first, "JPG", 90);
        for (int i = 0; i < 60; ++i) {
            const QString f = workDir().path() + QStringLiteral("/p%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
            // The file for i = 0 is p00.jpg, the source itself, so copying starts at p01.jpg.
            if (i)
                QFile::copy(first, f);
            out << f;
        }
        return out;
    }();
    return files;
}

// Zero or less means one thread per core, which serves both the argument 0 and the reset after a
// run.
void limitPool(int threads)
{
    GeneratorDecodePool()->setMaxThreadCount(threads > 0 ? threads : QThread::idealThreadCount());
}
}

static void BM_ContactSheets60Images(benchmark::State& state)
{
    limitPool(int(state.range(0)));
    // Fetched before the loop, so creating the pictures is not timed here.
    const QStringList files = sourceFiles();
    TContactSheetSettings s;
    s.SheetWidth = 795;
    s.FontFace = "DejaVu Sans";
    s.OutputDir = workDir().path() + "/out";
    QDir().mkpath(s.OutputDir);
    for (auto _ : state) {
        TContactSheetJob job(s, files);
        if (!job.Prepare())
            state.SkipWithError("prepare failed");
        const TContactSheetResult r = job.Run(true);
        benchmark::DoNotOptimize(r.Written.size());
    }
    limitPool(0);
}
// Wall time is used because the decoding happens on pool threads, whose CPU time is not part of
// the main thread's.
BENCHMARK(BM_ContactSheets60Images)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

static void BM_ImageStripMosaic60Images(benchmark::State& state)
{
    limitPool(int(state.range(0)));
    TStripSettings s;
    s.Type = TStripSettings::Mosiac;
    s.Adjust = false;
    s.MosiacThumbs = 10;
    s.Width = 300;
    s.Height = 200;
    for (auto _ : state) {
        TStripJob job(s, sourceFiles());
        if (!job.Prepare())
            state.SkipWithError("prepare failed");
        benchmark::DoNotOptimize(job.Run().Canvas.width());
    }
    limitPool(0);
}
BENCHMARK(BM_ImageStripMosaic60Images)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform when constructed. A value
    // already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
