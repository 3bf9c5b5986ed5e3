// The browser's first page of thumbnails against its anchor, in the same run: opening the
// folder of camera JPEGs shared with the thumbnail and batch benchmarks (4000 x 3000, in
// $VISTREL_BENCH_DIR) in the thumbnail view until every tile of the first page shows, against
// `djpeg -scale 1/8` of the files of that page, one process per core. The aim: within 1.1x.
// Each iteration starts from cold thumbnails and from the files in the page cache (both sides
// read them once before).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cstdlib>

#include "BenchBrowser.h"
#include "BenchImages.h"
#include "BenchMain.h"
#include "BenchViewer.h"
#include "browse/uFrameImageBrowser.h"
#include "browse/uFrameThumbNail.h"
#include "shell/uOptions.h"

namespace {

// djpeg -scale 1/8 of the files, as many at once as there are cores; milliseconds.
double djpegPage(const QStringList& files)
{
    QStringList quoted;
    for (const QString& f : files)
        quoted << QLatin1Char('\'') + f + QLatin1Char('\'');
    const QByteArray cmd = "printf '%s\\n' " + QFile::encodeName(quoted.join(QLatin1Char(' ')))
        + " | xargs -P" + QByteArray::number(QThread::idealThreadCount())
        + " -I{} sh -c 'djpeg -scale 1/8 \"$1\" > /dev/null' _ {}";
    QElapsedTimer t;
    t.start();
    if (std::system(cmd.constData()) != 0)
        return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

void BM_FirstPageVsDjpeg(benchmark::State& state)
{
    if (std::system("command -v djpeg > /dev/null") != 0) {
        state.SkipWithError("djpeg not installed (apt-get install libjpeg-turbo-progs)");
        return;
    }
    const QStringList& files = BenchImages::files();
    const QString dir = BenchImages::benchDir() + QLatin1Char('/');
    for (const QString& f : files) {  // into the page cache
        QFile in(f);
        if (in.open(QIODevice::ReadOnly))
            benchmark::DoNotOptimize(in.readAll().size());
    }
    double own = 0, anchor = 0;
    int tiles = 0;
    for (auto _ : state) {
        const auto browser = BenchBrowser::ShownBrowser(BenchViewer::benchServices(), 1);
        TframeImageBrowser& f = *browser;
        QElapsedTimer t;
        t.start();
        f.LoadDirectory(dir);
        BenchBrowser::WaitGrid(f.sbThumbs);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        tiles = int(f.sbThumbs->PageRows().size());
        f.CloseBrowser();
        // The files of the page: the first ones of the folder in name order.
        const double djpeg = djpegPage(files.mid(0, tiles));
        state.SetIterationTime(ms / 1000);
        own += ms;
        anchor += djpeg;
    }
    state.counters["tiles"] = tiles;
    state.counters["own_ms"] = own / double(state.iterations());
    state.counters["djpeg_ms"] = anchor / double(state.iterations());
    state.counters["ratio"] = anchor > 0 ? own / anchor : 0;
}
BENCHMARK(BM_FirstPageVsDjpeg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return BenchMain::runWidgets(argc, argv); }
