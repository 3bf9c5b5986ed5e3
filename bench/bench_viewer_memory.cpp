// Image viewer memory on a huge picture: a 12,000 x 9,000 PNG opened, zoomed in twice, rotated,
// flipped (an edit on an edit), zoomed out and undone, with the panel painted after each step.
// Reports the process's peak resident memory above the idle process, against the decoded
// picture's bytes (aim: at most three times). Run on its own: the peak is that of the whole
// process.
#include "ViewerWait.h"
#include "browse/uFrameImageViewer.h"
#include "browse/uImageViewerDoc.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>
#include "BenchMain.h"
#include "BenchViewer.h"

namespace {

using BenchViewer::benchServices;

qint64 statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Starts a new peak from the current resident size.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void paint(TframeImageViewer& v)
{
    QCoreApplication::processEvents();
    (void)v.grab();
}

void BM_HugePictureZoomAndRotate(benchmark::State& state)
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench-viewer-mem-XXXXXX"));
    const QString file = dir.path() + QStringLiteral("/huge.png");
    {
        QImage img(12000, 9000, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto* p = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                p[x] = qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF);
        }
        img.save(file, "PNG", 90);
    }
    double peakMb = 0, decodedMb = 0;
    for (auto _ : state) {
        TframeImageViewer v(benchServices());
        v.resize(1280, 860);
        v.show();
        paint(v);
        const qint64 idle = statusKb("VmRSS:");
        resetPeak();
        v.LoadFromFile(file);
        WaitForLoaded(v.Doc);
        paint(v);
        if (std::getenv("BENCH_STEPS"))
            fprintf(stderr, "load: peak %lld MB, now %lld MB, format %d\n", (statusKb("VmHWM:") - idle) / 1024,
                    (statusKb("VmRSS:") - idle) / 1024, int(v.Doc.Bitmap().format()));
        decodedMb = double(v.Doc.Bitmap().sizeInBytes()) / (1 << 20);
        for (const char* step : {"actIVZoomIn", "actIVZoomIn", "actIVRotateRight", "actIVFlipHoriz", "actIVZoomOut", "actIVZoomOut",
                                 "actIVZoomOut", "actIVUndo", "actIVZoomIn"}) {
            v.Execute(QString::fromLatin1(step));
            paint(v);
            if (std::getenv("BENCH_STEPS"))
                fprintf(stderr, "%s: peak %lld MB, now %lld MB\n", step, (statusKb("VmHWM:") - idle) / 1024,
                        (statusKb("VmRSS:") - idle) / 1024);
        }
        QThreadPool::globalInstance()->waitForDone();
        if (std::getenv("BENCH_STEPS"))
            fprintf(stderr, "waited: peak %lld MB, now %lld MB\n", (statusKb("VmHWM:") - idle) / 1024,
                    (statusKb("VmRSS:") - idle) / 1024);
        paint(v);
        if (std::getenv("BENCH_STEPS"))
            fprintf(stderr, "painted: peak %lld MB, now %lld MB\n", (statusKb("VmHWM:") - idle) / 1024,
                    (statusKb("VmRSS:") - idle) / 1024);
        peakMb = double(statusKb("VmHWM:") - idle) / 1024;
    }
    state.counters["decoded_MB"] = decodedMb;
    state.counters["peak_above_idle_MB"] = peakMb;
    state.counters["peak_per_picture"] = decodedMb > 0 ? peakMb / decodedMb : 0;
}
BENCHMARK(BM_HugePictureZoomAndRotate)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return BenchMain::runWidgets(argc, argv); }
