// Image list of 10,000 entries: time from opening the list file until every tile of the first
// thumbnail page shows, next to the folder browser opening the folder of the same files.
// The files (small JPEGs) are generated once into $BENCH_IVLIST_DIR (default
// /tmp/vistrel-bench-ivlist) and reused.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QtConcurrent>

#include "BenchBrowser.h"
#include "BenchMain.h"
#include "TestServices.h"
#include "browse/uFrameImageBrowser.h"
#include "browse/uFrameThumbNail.h"
#include "lists/uFrameIVList.h"
#include "shell/uOptions.h"

namespace {
// Times how long the image list and the folder browser each take to show their first page of
// thumbnails over the same pictures. ensureList runs first in both benchmarks, so either can run
// alone and still find the photos on disk. Each round then builds and shows its window, starts the
// timer, loads, and stops once BenchBrowser::WaitGrid returns. Only that span is reported, through
// manual time, so building the window does not count.
constexpr int kCount = 10000;

TTestServices& benchServices()
{
    static TTestServices services;
    return services;
}

QString benchDir()
{
    const QByteArray env = qgetenv("BENCH_IVLIST_DIR");
    // Both branches end in a slash, because callers append file names straight to the result.
    return env.isEmpty() ? QStringLiteral("/tmp/vistrel-bench-ivlist/") : QString::fromLocal8Bit(env) + QLatin1Char('/');
}

// Pads the number to five digits, so 42 gives photos/p00042.jpg. The same relative string names
// the picture on disk and its line in the list, so the two must change together.
QString photoName(int i) { return QStringLiteral("photos/p%1.jpg").arg(i, 5, 10, QLatin1Char('0')); }

// The list file beside the photos' folder, and the photos.
QString ensureList()
{
    const QString dir = benchDir();
    QDir().mkpath(dir + QStringLiteral("photos"));
    QList<int> missing;
    for (int i = 0; i < kCount; ++i)
        if (!QFile::exists(dir + photoName(i)))
            missing << i;
    if (!missing.isEmpty()) {
        fprintf(stderr, "Generating %lld pictures into %s ...\n", qlonglong(missing.size()), qPrintable(dir));
        QtConcurrent::blockingMap(missing, [&dir](int i) {
            QImage img(320, 240, QImage::Format_RGB32);
            // Seeding from the index gives picture i the same pixels whichever pool thread draws
            // it, and no generator is shared between threads.
            QRandomGenerator rng{quint32(i)};
            img.fill(QColor::fromHsv(int(rng.bounded(360)), 150, 200));
            // Noise goes on every second pixel both ways, 160 x 120 = 19,200 of them, over the
            // flat fill.
            for (int y = 0; y < img.height(); y += 2)
                for (int x = 0; x < img.width(); x += 2)
                    img.setPixel(x, y, rng.generate() | 0xFF000000u);
            img.save(dir + photoName(i), "JPEG", 85);
        });
    }
    const QString list = dir + QStringLiteral("all.ivList");
    if (!QFile::exists(list)) {
        QByteArray text;
        for (int i = 0; i < kCount; ++i)
            text += photoName(i).toUtf8() + "\r\n";
        QFile f(list);
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
    return list;
}

void BM_ListFirstThumbPage(benchmark::State& state)
{
    const QString list = ensureList();
    for (auto _ : state) {
        TThumbnailLoader::Shared().ClearCache();
        TframeIVList f(benchServices());
        f.resize(1280, 900);
        f.show();
        // Handles the events of showing the window before the clock starts, so they stay out of
        // the measured time.
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        f.LoadFromFile(list);
        f.btnView_ThumbsClick();
        QCoreApplication::processEvents();
        BenchBrowser::WaitGrid(f.sbThumbs);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        state.counters["tiles"] = f.sbThumbs->PageSize();
    }
}

void BM_BrowserFirstThumbPage(benchmark::State& state)
{
    ensureList();
    for (auto _ : state) {
        const auto browser = BenchBrowser::ShownBrowser(benchServices(), 1);
        TframeImageBrowser& f = *browser;
        QElapsedTimer t;
        t.start();
        f.LoadDirectory(benchDir() + QStringLiteral("photos/"));
        QCoreApplication::processEvents();
        BenchBrowser::WaitGrid(f.sbThumbs);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        state.counters["tiles"] = f.sbThumbs->PageSize();
    }
}
}  // namespace

BENCHMARK(BM_ListFirstThumbPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BrowserFirstThumbPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) { return BenchMain::runWidgets(argc, argv); }
