// The wallpaper changer's two recurring costs: one tick of the outside-change watch (four a
// second, all day) and one change from an image list of N entries (list read, wallpaper set,
// recent lists and settings written).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "changer/uChangerMain.h"
#include "foundation/uBigIni.h"
#include "foundation/uWallpaper.h"

namespace {

// Builds a complete wallpaper changer inside a temporary folder and times its timer handlers by
// calling them directly, with no event loop running. Setup writes the picture, the image list and
// the settings file first and constructs the changer last, so that everything is on disk by then.
// The folder is declared before the changer and therefore outlives it when a Setup is destroyed.
struct Setup {
    QTemporaryDir dir;
    QString pic;
    std::unique_ptr<murl::TfrmMain> main;

    explicit Setup(int entries)
    {
        // Set before the changer exists: no desktop backend is used, and the record file lands in
        // the temporary folder.
        TDesktopLayerOptions o;
        o.RecordFile = dir.path() + QStringLiteral("/Desktop.cfg");
        o.ForcedBackend = DesktopBackend::None;
        SetDesktopLayerOptions(o);
        pic = dir.path() + QStringLiteral("/a.jpg");
        QImage img(16, 16, QImage::Format_RGB32);
        img.fill(Qt::blue);
        img.save(pic);
        const QString list = dir.path() + QStringLiteral("/l.ivList");
        QFile f(list);
        f.open(QIODevice::WriteOnly);
        // Every entry names the same small picture, so a longer list adds list reading but no
        // larger image. 10,000 entries of 7 bytes make 70,000 bytes.
        for (int i = 0; i < entries; ++i)
            f.write("a.jpg\r\n");
        f.close();
        QDir().mkpath(dir.path() + QStringLiteral("/Tamrindo"));
        TBigIniFile ini(dir.path() + QStringLiteral("/Tamrindo/Tamrindo.cfg"));
        ini.WriteString(QStringLiteral("Murafin"), QStringLiteral("Filename"), list);
        ini.WriteString(QStringLiteral("Murafin"), QStringLiteral("Style"), QStringLiteral("1"));
        ini.UpdateFile();
        murl::TChangerOptions opt;
        opt.AppDataFolder = dir.path();
        opt.CreateTray = false;
        main = std::make_unique<murl::TfrmMain>(opt);
        main->OnBalloon = [](const QString&, bool) {};
    }
};

void BM_WatchTick(benchmark::State& state)
{
    Setup s(2);
    // One change is made before timing starts, so the ticks run after a wallpaper has been set.
    s.main->tmrChangeTimer();
    for (auto _ : state)
        s.main->tmrCurrentTimer();
}
BENCHMARK(BM_WatchTick);

void BM_ChangeFromImageList(benchmark::State& state)
{
    Setup s(int(state.range(0)));
    for (auto _ : state)
        s.main->tmrChangeTimer();
    state.SetItemsProcessed(state.iterations());
}
// Comparing 10 with 10,000 entries shows how much of a change depends on the list length.
BENCHMARK(BM_ChangeFromImageList)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    const QByteArray root = home.path().toLocal8Bit();
    // The environment is redirected before QApplication is constructed, so paths derived from
    // these variables point into the temporary folder.
    setenv("HOME", root.constData(), 1);
    setenv("XDG_DATA_HOME", root.constData(), 1);
    setenv("XDG_RUNTIME_DIR", root.constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
