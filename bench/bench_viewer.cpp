// Image viewer speed: opening a 24-megapixel JPEG up to the first painted picture (decoded at
// the window's size) and up to the full picture, with the longest stall of the GUI thread
// meanwhile, and stepping to the next image of a folder of 20 and of 2,000 files (the cost of
// a step must not grow with the folder) and of 24 MP files decoded ahead. The djpeg tool
// (when installed) decodes the same JPEG whole and at a quarter size: the anchors.
#include "browse/uFrameImageViewer.h"
#include "browse/uImageViewerDoc.h"
#include "foundation/uImageIO.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>

#include "BenchMain.h"
#include "BenchViewer.h"

namespace {

using BenchViewer::benchServices;

QTemporaryDir& workDir()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench-viewer-XXXXXX"));
    return dir;
}

// A 6000 x 4000 photo-like JPEG: gradients, noise and edges.
const QString& bigJpeg()
{
    static const QString path = [] {
        QImage img(6000, 4000, QImage::Format_RGB32);
        QRandomGenerator rng(7);
        for (int y = 0; y < img.height(); ++y) {
            auto* p = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const int n = int(rng.bounded(20));
                const bool block = ((x / 151) + (y / 137)) % 2;
                p[x] = qRgb((x * 255 / 6000 + n) & 0xFF, (y * 255 / 4000 + (block ? 50 : 0)) & 0xFF, ((x + y) / 40 + n) & 0xFF);
            }
        }
        const QString f = workDir().path() + QStringLiteral("/big.jpg");
        img.save(f, "JPEG", 90);
        return f;
    }();
    return path;
}

// A folder of n copies of a 640 x 480 JPEG.
QString folderOf(int n)
{
    const QString dir = workDir().path() + QStringLiteral("/folder%1").arg(n);
    if (QDir(dir).exists())
        return dir;
    QDir().mkpath(dir);
    QImage img(640, 480, QImage::Format_RGB32);
    QRandomGenerator rng(3);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, int(rng.bounded(256))));
    const QString first = dir + QStringLiteral("/p00000.jpg");
    img.save(first, "JPEG", 85);
    for (int i = 1; i < n; ++i)
        QFile::copy(first, dir + QStringLiteral("/p%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
    return dir;
}

void paintOnce(TframeImageViewer& v)
{
    QImage target(v.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&target);
    v.render(&p);
}

void BM_DecodeJpeg24MP(benchmark::State& state)
{
    const QString f = bigJpeg();
    for (auto _ : state) {
        ImageResult r = LoadImageFile(f);
        benchmark::DoNotOptimize(r.image.constBits());
    }
}
BENCHMARK(BM_DecodeJpeg24MP)->Unit(benchmark::kMillisecond)->MinTime(2);

// The CPU time the calling thread has used, in nanoseconds.
qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Runs the event loop until done() holds, while a 1 ms timer measures the longest gap
// between its ticks: the longest time the GUI thread was kept from its events. On a shared
// machine that gap also holds the time the thread waited for a core; cpuStall, when given,
// receives the longest stretch of the thread's own CPU time between two ticks (the work done
// on the GUI thread without returning to the event loop).
double runUntil(const std::function<bool()>& done, double* cpuStall = nullptr)
{
    QElapsedTimer gap;
    gap.start();
    qint64 longest = 0, longestCpu = 0, cpu = threadCpuNs();
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(1);
    tick.setTimerType(Qt::PreciseTimer);
    const auto measure = [&] {
        longest = std::max(longest, gap.nsecsElapsed());
        gap.restart();
        const qint64 now = threadCpuNs();
        longestCpu = std::max(longestCpu, now - cpu);
        cpu = now;
    };
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        measure();
        if (done())
            loop.quit();
    });
    tick.start();
    if (!done())
        loop.exec();
    measure();
    if (cpuStall)
        *cpuStall = std::max(*cpuStall, double(longestCpu) / 1e6);
    return double(longest) / 1e6;
}

// Shows the viewer at 1280 x 860 and opens the file, with no neighbours decoded ahead.
void openWithoutPreloading(TframeImageViewer& v, const QString& file)
{
    v.Doc.SetPreloading(false);
    v.resize(1280, 860);
    v.show();
    v.LoadFromFile(file);
}

// Address-bar open of the 24 MP JPEG in a 1280 x 860 viewer: the time until a picture is
// painted (the first picture, decoded at the window's size) and the longest stall of the GUI
// thread meanwhile.
void BM_OpenToFirstPicture24MP(benchmark::State& state)
{
    const QString f = bigJpeg();
    double stall = 0;
    for (auto _ : state) {
        TframeImageViewer v(benchServices());
        openWithoutPreloading(v, f);
        stall = std::max(stall, runUntil([&] { return !v.Doc.Preview().isNull() || !v.Doc.IsLoading(); }));
        paintOnce(v);
        state.PauseTiming();
        runUntil([&] { return !v.Doc.IsLoading(); });
        TImageViewerDoc::WaitForDecoders();
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = stall;
}
BENCHMARK(BM_OpenToFirstPicture24MP)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

// The same open up to the full-resolution picture painted, and the next turns of the event
// loop. stall_ms: the longest gap between the loop's turns from the open on (the new viewer
// shown, the first picture, the full one); arrival_ms: the same from the first picture on, while
// the full one arrives; the _cpu_ms figures: the longest work of the GUI thread itself between
// two turns (without the waits for a core of a busy machine).
void BM_OpenToFullPicture24MP(benchmark::State& state)
{
    const QString f = bigJpeg();
    double stall = 0, cpuStall = 0, arrival = 0, arrivalCpu = 0;
    for (auto _ : state) {
        TframeImageViewer v(benchServices());
        openWithoutPreloading(v, f);
        stall = std::max(stall, runUntil([&] { return !v.Doc.Preview().isNull() || !v.Doc.IsLoading(); }, &cpuStall));
        const double toFull = runUntil([&] { return !v.Doc.IsLoading(); }, &arrivalCpu);
        paintOnce(v);
        // The turns of the event loop right after the arrival (the paint of the full picture,
        // the smooth copy handed over) are the GUI thread's work of the arrival too.
        state.PauseTiming();
        QElapsedTimer settle;
        settle.start();
        const double after = runUntil([&] { return settle.elapsed() >= 150; }, &arrivalCpu);
        state.ResumeTiming();
        arrival = std::max({arrival, toFull, after});
    }
    state.counters["stall_ms"] = std::max(stall, arrival);
    state.counters["stall_cpu_ms"] = std::max(cpuStall, arrivalCpu);
    state.counters["arrival_ms"] = arrival;
    state.counters["arrival_cpu_ms"] = arrivalCpu;
}
BENCHMARK(BM_OpenToFullPicture24MP)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

// Stepping to the next image of a folder whose neighbours were decoded ahead (the decodes
// ahead are waited for outside the timing, as a user looking at a picture gives them time).
void BM_StepNext(benchmark::State& state)
{
    const QString dir = folderOf(int(state.range(0)));
    TframeImageViewer v(benchServices());
    v.resize(1280, 860);
    v.show();
    v.LoadFromFile(dir + QStringLiteral("/p00000.jpg"));
    runUntil([&] { return !v.Doc.IsLoading(); });
    paintOnce(v);
    for (auto _ : state) {
        state.PauseTiming();
        TImageViewerDoc::WaitForDecoders();
        QCoreApplication::sendPostedEvents();
        state.ResumeTiming();
        v.actIVNavNextExecute();
        runUntil([&] { return !v.Doc.IsLoading(); });
        paintOnce(v);
    }
    state.counters["files"] = double(v.Doc.Siblings().size());
}
BENCHMARK(BM_StepNext)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

// Stepping through a folder of 24 MP JPEGs, next image decoded ahead.
void BM_StepNextPreloaded24MP(benchmark::State& state)
{
    const QString dir = workDir().path() + QStringLiteral("/big3");
    if (!QDir(dir).exists()) {
        QDir().mkpath(dir);
        for (int i = 0; i < 3; ++i)
            QFile::copy(bigJpeg(), dir + QStringLiteral("/b%1.jpg").arg(i));
    }
    TframeImageViewer v(benchServices());
    v.resize(1280, 860);
    v.show();
    v.LoadFromFile(dir + QStringLiteral("/b0.jpg"));
    runUntil([&] { return !v.Doc.IsLoading(); });
    double stall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TImageViewerDoc::WaitForDecoders();
        QCoreApplication::sendPostedEvents();
        state.ResumeTiming();
        v.actIVNavNextExecute();
        stall = std::max(stall, runUntil([&] { return !v.Doc.IsLoading(); }));
        paintOnce(v);
    }
    state.counters["stall_ms"] = stall;
}
BENCHMARK(BM_StepNextPreloaded24MP)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

void runDjpeg(benchmark::State& state, const QStringList& extra)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("djpeg"));
    if (tool.isEmpty()) {
        state.SkipWithError("djpeg not installed (apt-get install libjpeg-turbo-progs)");
        return;
    }
    const QString f = bigJpeg();
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(tool, extra + QStringList{QStringLiteral("-outfile"), QStringLiteral("/dev/null"), f});
        p.waitForFinished(-1);
    }
}

// djpeg at a quarter size: the anchor of the first picture.
void BM_DjpegScale4_24MP(benchmark::State& state) { runDjpeg(state, {QStringLiteral("-scale"), QStringLiteral("1/4")}); }
BENCHMARK(BM_DjpegScale4_24MP)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

void BM_Djpeg24MP(benchmark::State& state) { runDjpeg(state, {}); }
BENCHMARK(BM_Djpeg24MP)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return BenchMain::runWidgets(argc, argv); }
