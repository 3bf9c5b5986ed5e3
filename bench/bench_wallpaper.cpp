// Reading the desktop's current wallpaper, as the wallpaper changer's watch does four times a
// second: through GSettings in this process, from our own record, and (for comparison) by
// starting the gsettings tool, which the watch must never do.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>

#include "uWallpaper.h"

namespace {

// One temporary folder shared by the benchmarks, made at the first call and deleted with its
// contents when the process ends.
QTemporaryDir& dataDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Has to run before any wallpaper call of a benchmark: it pins the backend and puts the record
// file in the temporary folder, so the user's own record is not touched.
void useBackend(DesktopBackend backend)
{
    TDesktopLayerOptions o;
    o.RecordFile = dataDir().path() + QStringLiteral("/Desktop.cfg");
    o.ForcedBackend = backend;
    SetDesktopLayerOptions(o);
}

void BM_ReadWallpaperGSettings(benchmark::State& state)
{
    useBackend(DesktopBackend::Gnome);
    if (!GioDesktopSettings().HasSchema(QStringLiteral("org.gnome.desktop.background"))) {
        state.SkipWithError("org.gnome.desktop.background is not installed");
        return;
    }
    // Set once before the loop, so the loop times reads alone.
    SetWallpaper(QStringLiteral("/usr/share/backgrounds/some picture.jpg"), WallpaperStyle::Fill);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadDesktopWallpaper());
}
BENCHMARK(BM_ReadWallpaperGSettings);

void BM_ReadWallpaperRecord(benchmark::State& state)
{
    useBackend(DesktopBackend::None);
    SetWallpaper(QStringLiteral("/usr/share/backgrounds/some picture.jpg"), WallpaperStyle::Fill);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadDesktopWallpaper());
}
BENCHMARK(BM_ReadWallpaperRecord);

void BM_ReadWallpaperGSettingsTool(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("gsettings"), {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"),
                                              QStringLiteral("picture-uri")});
        // False both when the tool cannot be started and when it takes longer than 5 seconds;
        // either way the benchmark ends here.
        if (!p.waitForFinished(5000)) {
            state.SkipWithError("gsettings did not run");
            return;
        }
        benchmark::DoNotOptimize(p.readAllStandardOutput());
    }
}
BENCHMARK(BM_ReadWallpaperGSettingsTool)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the first use of GSettings, as GIO picks its backend once per process. With
    // the memory backend, values written stay in this process and the real desktop keeps its
    // wallpaper.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
