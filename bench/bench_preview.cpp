// The picture preview's work on the GUI thread for a 4000 x 3000 JPEG shown in a 1200 x 800
// view: the header read and the reduced-size decode that stay there, against the same plus
// the properties and hashes that now run on a worker; `djpeg -scale 1/8` of the same file
// in the same run as the anchor. The file is written once into $BENCH_PREVIEW_DIR
// (default /tmp/vistrel-bench-preview).
#include "BenchMain.h"
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>

#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uImageProperties.h"

#include <cstdlib>

namespace {
QString photo()
{
    const QByteArray env = qgetenv("BENCH_PREVIEW_DIR");
    const QString dir = env.isEmpty() ? QStringLiteral("/tmp/vistrel-bench-preview") : QString::fromLocal8Bit(env);
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/photo.jpg");
    if (!QFile::exists(path)) {
        QImage img(4000, 3000, QImage::Format_RGB32);
        QPainter p(&img);
        QLinearGradient g(0, 0, 4000, 3000);
        g.setColorAt(0, Qt::darkBlue);
        g.setColorAt(1, Qt::yellow);
        p.fillRect(img.rect(), g);
        for (int i = 0; i < 200; ++i)
            p.fillRect((i * 7919) % 4000, (i * 104729) % 3000, 150, 90, QColor::fromHsv(i % 360, 200, 200));
        p.end();
        img.save(path, "JPEG", 90);
    }
    return path;
}

double djpegMs(const QString& path)
{
    const QByteArray cmd = "djpeg -scale 1/8 " + QFile::encodeName(path) + " > /dev/null";
    QElapsedTimer t;
    t.start();
    if (std::system(cmd.constData()) != 0)
        return 0;
    return double(t.nsecsElapsed()) / 1e6;
}

void preview(benchmark::State& state)
{
    const bool withProperties = state.range(0) != 0;
    const QString path = photo();
    double own = 0, anchor = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(GetImageDimensions(path));
        ImageLoadOptions o;
        o.fitBox = QSize(1200, 800);
        benchmark::DoNotOptimize(LoadImageFile(path, o).image.width());
        if (withProperties) {
            FImageProperty p;
            GetImageProperties(path, p, PropAll & ~PropHashes);
            benchmark::DoNotOptimize(ComputeFileDigests(path, true, true, true));
        }
        own += double(t.nsecsElapsed()) / 1e6;
        anchor += djpegMs(path);
    }
    state.counters["own_ms"] = own / double(state.iterations());
    state.counters["djpeg_ms"] = anchor / double(state.iterations());
    state.counters["ratio"] = anchor > 0 ? own / anchor : 0;
}
} // namespace

// 0: what stays on the GUI thread now; 1: what ran there before (with properties and hashes).
BENCHMARK(preview)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

int main(int argc, char** argv) { return BenchMain::runCore(argc, argv); }
