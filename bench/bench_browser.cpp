// Folder browser on a folder of 2,000 photo-sized JPEGs (4000 x 3000): time until the first
// page of thumbnails is shown, time until the thumbnails of the whole folder are built
// (paging through the grid, and asking the loader for all of them at once), and peak memory.
// The folder is generated once into $BENCH_BROWSER_DIR (default /tmp/vistrel-bench-browser)
// and reused; bench/compare_browser.sh runs vipsthumbnail over the same files.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QtConcurrent>

#include "browse/uBrowserListing.h"
#include "browse/uBrowserModel.h"
#include "browse/uFrameImageBrowser.h"
#include "browse/uFrameThumbNail.h"
#include "foundation/uImageIO.h"
#include "shell/uOptions.h"
#include "BenchBrowser.h"
#include "TestServices.h"

namespace {
TTestServices& benchServices()
{
    static TTestServices services;
    return services;
}
}  // namespace

namespace {
constexpr int kCount = 2000;

QString benchDir()
{
    const QByteArray env = qgetenv("BENCH_BROWSER_DIR");
    return env.isEmpty() ? QStringLiteral("/tmp/vistrel-bench-browser/") : QString::fromLocal8Bit(env) + QLatin1Char('/');
}

// A picture with smooth light, shapes and sensor-like noise, so it compresses like a photo.
void writePhoto(const QString& path, int seed)
{
    QImage img(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator rng{quint32(seed)};
    const int hue = int(rng.bounded(360));
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, 3000);
    sky.setColorAt(0, QColor::fromHsv(hue, 120, 240));
    sky.setColorAt(1, QColor::fromHsv((hue + 60) % 360, 200, 90));
    p.fillRect(img.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
        p.setBrush(QColor::fromHsv(int(rng.bounded(360)), 160, int(rng.bounded(256)), 200));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(int(rng.bounded(4000)), int(rng.bounded(3000))), int(rng.bounded(600)),
                      int(rng.bounded(400)));
    }
    p.end();
    for (int y = 0; y < img.height(); ++y) {
        auto* px = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int n = int(rng.bounded(16)) - 8;
            const QRgb c = px[x];
            px[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    img.save(path, "JPEG", 88);
}

void ensureFolder()
{
    const QString dir = benchDir();
    QDir().mkpath(dir);
    QList<int> missing;
    for (int i = 0; i < kCount; ++i)
        if (!QFile::exists(dir + QStringLiteral("photo%1.jpg").arg(i, 4, 10, QLatin1Char('0'))))
            missing << i;
    if (missing.isEmpty())
        return;
    fprintf(stderr, "Generating %lld photos into %s ...\n", qlonglong(missing.size()), qPrintable(dir));
    QtConcurrent::blockingMap(missing, [&dir](int i) {
        writePhoto(dir + QStringLiteral("photo%1.jpg").arg(i, 4, 10, QLatin1Char('0')), i);
    });
}

double peakMemoryMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Opening the folder in the thumbnail view until every tile of the first page shows.
void BM_FirstPageShown(benchmark::State& state)
{
    for (auto _ : state) {
        const auto browser = BenchBrowser::ShownBrowser(benchServices(), 1);
        TframeImageBrowser& f = *browser;
        QElapsedTimer t;
        t.start();
        f.LoadDirectory(benchDir());
        BenchBrowser::WaitGrid(f.sbThumbs);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        state.counters["tiles"] = f.sbThumbs->PageRows().size();
        f.CloseBrowser();
    }
    state.counters["peak_MB"] = peakMemoryMB();
}

// Paging through the whole folder in the grid: each page is waited for before the next.
void BM_WholeFolderByPages(benchmark::State& state)
{
    for (auto _ : state) {
        const auto browser = BenchBrowser::ShownBrowser(benchServices(), 1);
        TframeImageBrowser& f = *browser;
        QElapsedTimer t;
        t.start();
        f.LoadDirectory(benchDir());
        int shown = 0;
        do {
            BenchBrowser::WaitGrid(f.sbThumbs);
            shown += int(f.sbThumbs->PageRows().size());
            f.btnThumb_NavNextClick();
        } while (f.PageStart != 0);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        state.counters["thumbs"] = shown;
        state.counters["thumbs_per_s"] = shown / (t.nsecsElapsed() / 1e9);
        f.CloseBrowser();
    }
    state.counters["peak_MB"] = peakMemoryMB();
}

// Every thumbnail of the folder asked of the loader at once: its throughput.
void BM_WholeFolderAllAtOnce(benchmark::State& state)
{
    const QStringList files = ListBrowserEntries(benchDir());
    const QSize box(145, 145 - 2 * 17 - 5);
    for (auto _ : state) {
        TThumbnailLoader::Shared().ClearCache();
        QList<TThumbnailLoader::Job> jobs;
        for (const QString& f : files)
            jobs.append({f, TThumbnailLoader::KeyFor(f, box, 0)});
        QElapsedTimer t;
        t.start();
        static int owner;
        TThumbnailLoader::Shared().Request(&owner, jobs, box, 0);
        TThumbnailLoader::Shared().WaitForIdle();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        state.counters["thumbs_per_s"] = files.size() / (t.nsecsElapsed() / 1e9);
        TThumbnailLoader::Shared().Cancel(&owner);
    }
    state.counters["peak_MB"] = peakMemoryMB();
}

// A folder of 10,000 small photos (one 640 x 480 JPEG copied), for the cost of opening a
// very large folder, where listing and the model, not decoding, dominate.
QString bigFolder()
{
    const QString dir = QDir::tempPath() + QStringLiteral("/vistrel-bench-10k/");
    QDir().mkpath(dir);
    const QString first = dir + QStringLiteral("small00000.jpg");
    if (!QFile::exists(first)) {
        QImage img(640, 480, QImage::Format_RGB32);
        img.fill(QColor(90, 140, 200));
        img.save(first, "JPEG", 88);
    }
    for (int i = 1; i < 10000; ++i) {
        const QString name = dir + QStringLiteral("small%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        if (!QFile::exists(name))
            QFile::copy(first, name);
    }
    return dir;
}

// Opening the 10,000-file folder: until LoadDirectory returns with the rows listed (list
// view: what then shows is the cheap columns), and until the first page of thumbnails shows.
void BM_Open10kFolder(benchmark::State& state)
{
    const QString dir = bigFolder();
    const bool thumbs = state.range(0) == 1;
    for (auto _ : state) {
        const auto browser = BenchBrowser::ShownBrowser(benchServices(), thumbs ? 1 : 2);
        TframeImageBrowser& f = *browser;
        QElapsedTimer t;
        t.start();
        f.LoadDirectory(dir);
        if (thumbs)
            BenchBrowser::WaitGrid(f.sbThumbs);
        else
            QCoreApplication::processEvents();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        state.counters["rows"] = f.Model->rowCount();
        f.CloseBrowser();
    }
}
}

// Listing the folder and filling the model's cheap columns.
void BM_ListFolder(benchmark::State& state)
{
    for (auto _ : state) {
        TBrowserModel model;
        model.SetEntries(ListBrowserEntries(benchDir()));
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond);

// One thumbnail on one thread, and its two parts: the scaled decode and the header read.
void BM_DecodeOne(benchmark::State& state)
{
    const QString f = benchDir() + QStringLiteral("photo0001.jpg");
    const int part = int(state.range(0));
    for (auto _ : state) {
        if (part == 0) {
            benchmark::DoNotOptimize(TThumbnailLoader::Decode(f, {145, 104}, 0));
        } else if (part == 1) {
            ImageLoadOptions o;
            o.fitBox = {145, 104};
            benchmark::DoNotOptimize(LoadImageFile(f, o));
        } else {
            benchmark::DoNotOptimize(GetImageDimensions(f));
        }
    }
}
BENCHMARK(BM_DecodeOne)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOne)->Arg(0)->Threads(16)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Open10kFolder)->Arg(2)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstPageShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeFolderByPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WholeFolderAllAtOnce)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ensureFolder();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
