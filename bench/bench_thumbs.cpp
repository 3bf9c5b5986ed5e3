// Thumbnail throughput: 200 camera-sized JPEGs (4000 x 3000) decoded to fit 150 x 150 through
// the scaled-load path, on one core and on all cores. The images are generated once into
// $VISTREL_BENCH_DIR (default /tmp/vistrel-bench-thumbs) and reused by later runs, so that
// bench/compare_thumbs.sh can time other tools on the very same files.
#include "uImageIO.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QtConcurrent>

#include <atomic>

namespace {

constexpr int kCount = 200;
const QSize kSize(4000, 3000);
const QSize kBox(150, 150);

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
    p.end();
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int n = int(rng.bounded(24)) - 12;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return img;
}

const QStringList& files()
{
    static const QStringList list = [] {
        QDir().mkpath(benchDir());
        QStringList names;
        for (int i = 0; i < kCount; ++i)
            names << benchDir() + QStringLiteral("/photo%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        QtConcurrent::blockingMap(names, [](const QString& name) {
            if (QFileInfo(name).size() > 0)
                return;
            const int seed = QFileInfo(name).baseName().mid(5).toInt();
            QImageWriter w(name + QStringLiteral(".part"), "jpeg");
            w.setQuality(90);
            if (w.write(makePhoto(seed)))
                QFile::rename(name + QStringLiteral(".part"), name);
        });
        return names;
    }();
    return list;
}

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

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
