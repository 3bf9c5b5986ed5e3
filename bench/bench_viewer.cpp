// Image viewer speed: opening a 24-megapixel JPEG up to the first painted picture, and
// stepping to the next image of a folder of 20 and of 2,000 files (the cost of a step must not
// grow with the folder). BM_Djpeg decodes the same JPEG with the djpeg tool (when installed),
// the practical limit for a full decode.
#include "browse/uFrameImageViewer.h"
#include "browse/uImageViewerDoc.h"
#include "foundation/uImageIO.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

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

void BM_OpenToFirstPaint24MP(benchmark::State& state)
{
    const QString f = bigJpeg();
    for (auto _ : state) {
        TframeImageViewer v;
        v.resize(1280, 860);
        v.LoadFromFile(f);
        paintOnce(v);
    }
}
BENCHMARK(BM_OpenToFirstPaint24MP)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_StepNext(benchmark::State& state)
{
    const QString dir = folderOf(int(state.range(0)));
    TframeImageViewer v;
    v.resize(1280, 860);
    v.LoadFromFile(dir + QStringLiteral("/p00000.jpg"));
    paintOnce(v);
    for (auto _ : state) {
        v.actIVNavNextExecute();
        paintOnce(v);
    }
    state.counters["files"] = double(v.Doc.Siblings().size());
}
BENCHMARK(BM_StepNext)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_Djpeg24MP(benchmark::State& state)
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
        p.start(tool, {QStringLiteral("-outfile"), QStringLiteral("/dev/null"), f});
        p.waitForFinished(-1);
    }
}
BENCHMARK(BM_Djpeg24MP)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
