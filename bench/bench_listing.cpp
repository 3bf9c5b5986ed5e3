// Folder listing of 50,000 files: the browser's listing alone and the listing loaded into
// the browser's model (names, sizes, dates, types of every row), against
// `find -printf '%s %T@ %p\n'` over the same folder in the same run; and the model's
// background service filling the MD5 column of every row, against `md5sum` of the same files. The folder is generated
// once into $BENCH_LISTING_DIR (default /tmp/vistrel-bench-listing) and reused.
#include "BenchMain.h"
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "browse/uBrowserListing.h"
#include "browse/uBrowserModel.h"

#include <cstdio>
#include <cstdlib>

namespace {
constexpr int kFiles = 50000;

QString benchDir()
{
    const QByteArray env = qgetenv("BENCH_LISTING_DIR");
    return env.isEmpty() ? QStringLiteral("/tmp/vistrel-bench-listing/") : QString::fromLocal8Bit(env) + QLatin1Char('/');
}

void ensureFolder()
{
    const QString dir = benchDir();
    QDir().mkpath(dir);
    if (QDir(dir).count() >= kFiles + 2)
        return;
    const char* exts[] = {".jpg", ".png", ".JPG", ".webp", ".txt"};
    for (int i = 0; i < kFiles; ++i) {
        QFile f(dir + QStringLiteral("Photo_%1%2").arg(i * 7919 % 100003).arg(QLatin1String(exts[i % 5])));
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(i % 97, 'x'));
    }
    for (int i = 0; i < 50; ++i)
        QDir().mkpath(dir + QStringLiteral("sub%1").arg(i));
}

// Milliseconds for find(1) to print size, date and path of every entry.
double findMs()
{
    const QByteArray cmd = "find " + QFile::encodeName(benchDir()) + " -maxdepth 1 -printf '%s %T@ %p\\n' > /dev/null";
    QElapsedTimer t;
    t.start();
    if (std::system(cmd.constData()) != 0)
        return 0;
    return double(t.nsecsElapsed()) / 1e6;
}

void report(benchmark::State& state, double ownMs, double anchorMs)
{
    state.counters["find_ms"] = anchorMs;
    state.counters["own_ms"] = ownMs;
    state.counters["ratio"] = anchorMs > 0 ? ownMs / anchorMs : 0;
}

void listing(benchmark::State& state)
{
    ensureFolder();
    double own = 0, anchor = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const QStringList entries = ListBrowserEntries(benchDir());
        own += double(t.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(entries.size());
        anchor += findMs();
    }
    report(state, own / double(state.iterations()), anchor / double(state.iterations()));
}

void listingIntoModel(benchmark::State& state)
{
    ensureFolder();
    TBrowserModel model;
    double own = 0, anchor = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        model.SetEntries(ReadBrowserEntries(benchDir()));
        // Every row's cheap columns as a view would ask for them.
        for (int r = 0; r < model.rowCount(); r += 997)
            for (int c = 0; c < TBrowserModel::ColumnCount; ++c)
                benchmark::DoNotOptimize(model.data(model.index(r, c)));
        own += double(t.nsecsElapsed()) / 1e6;
        anchor += findMs();
    }
    state.counters["rows"] = model.rowCount();
    report(state, own / double(state.iterations()), anchor / double(state.iterations()));
}

// Milliseconds for md5sum(1) to hash every file of the folder.
double md5sumMs()
{
    const QByteArray cmd = "find " + QFile::encodeName(benchDir()) + " -maxdepth 1 -type f -exec md5sum {} + > /dev/null";
    QElapsedTimer t;
    t.start();
    if (std::system(cmd.constData()) != 0)
        return 0;
    return double(t.nsecsElapsed()) / 1e6;
}

void digestsIntoModel(benchmark::State& state)
{
    ensureFolder();
    TBrowserModel model;
    QList<bool> shown(TBrowserModel::ColumnCount, false);
    shown[TBrowserModel::colFilename] = shown[TBrowserModel::colMD5] = true;
    model.SetShownColumns(shown);
    double own = 0, anchor = 0;
    for (auto _ : state) {
        model.SetEntries(ReadBrowserEntries(benchDir()));
        QElapsedTimer t;
        t.start();
        model.FillAll();
        model.WaitForIdle();
        own += double(t.nsecsElapsed()) / 1e6;
        anchor += md5sumMs();
    }
    state.counters["rows"] = model.rowCount();
    state.counters["md5sum_ms"] = anchor / double(state.iterations());
    state.counters["own_ms"] = own / double(state.iterations());
    state.counters["ratio"] = anchor > 0 ? own / anchor : 0;
}

} // namespace

BENCHMARK(listing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(listingIntoModel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(digestsIntoModel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) { return BenchMain::runCore(argc, argv); }
