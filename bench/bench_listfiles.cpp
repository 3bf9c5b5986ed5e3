// Image-list load and save on a list of 10,000 existing files, and macro expansion per file.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "uListFiles.h"
#include "uMacros.h"

namespace {
// Prepares 10,000 empty files, a path for the list file and one grey 1920 x 1080 JPEG in a
// temporary folder, then times saving and loading the list and expanding macros for the JPEG.
// fixture() builds the set on its first call, which each benchmark makes before its loop, so that
// cost is not measured. The set is shared by the benchmarks and its folder is deleted at exit.
struct Fixture {
    QTemporaryDir dir;
    QStringList files;
    QString listFile;
    QString photo;
    Fixture()
    {
        QDir(dir.path()).mkpath(QStringLiteral("pics/sub"));
        for (int i = 0; i < 10000; ++i) {
            const QString p = dir.path() + QStringLiteral("/pics/sub/img%1.jpg").arg(i);
            QFile f(p);
            // Opening for writing is enough to create the file; it closes at the end of each pass,
            // so only one is open at a time.
            f.open(QIODevice::WriteOnly);
            files << p;
        }
        listFile = dir.path() + QStringLiteral("/lists/all.ivList");
        QDir(dir.path()).mkpath(QStringLiteral("lists"));
        photo = dir.path() + QStringLiteral("/photo.jpg");
        QImage img(1920, 1080, QImage::Format_RGB32);
        img.fill(Qt::gray);
        img.save(photo);
    }
};
Fixture& fixture()
{
    static Fixture f;
    return f;
}
}

static void BM_SaveListFile10k(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveListFile(f.listFile, f.files).Ok());
}
BENCHMARK(BM_SaveListFile10k)->Unit(benchmark::kMillisecond);

static void BM_LoadListFile10k(benchmark::State& state)
{
    Fixture& f = fixture();
    // Written here, untimed, so the load benchmark also works when a filter runs it alone.
    SaveListFile(f.listFile, f.files);
    QStringList list;
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadListFile(f.listFile, list).Ok());
}
BENCHMARK(BM_LoadListFile10k)->Unit(benchmark::kMillisecond);

static void BM_ExpandFileMacrosNameOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    // Raised before each call, so the index starts at 1 and no two rounds pass the same one.
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ExpandFileMacros(f.photo, QStringLiteral("{filenamepart}-{leadhundred}{filenameext}"), ++i));
}
BENCHMARK(BM_ExpandFileMacrosNameOnly)->Unit(benchmark::kMicrosecond);

static void BM_ExpandFileMacrosWithExifAndSize(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(ExpandFileMacros(f.photo, QStringLiteral("{exifdateoriginal} {imagewidth}x{imageheight}"), 1));
}
BENCHMARK(BM_ExpandFileMacrosWithExifAndSize)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
