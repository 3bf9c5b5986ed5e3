// Picture generators: the sphere (re-rendered at every control change), the QR code of a
// long text, text to and from one-bit pictures, and textures.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "generators/uASCIIArt.h"
#include "generators/uCodeGenerators.h"
#include "generators/uDLGSphereGenerator.h"
#include "generators/uDLGTextureGenerator.h"

static void BM_RenderSphere(benchmark::State& state)
{
    TSphereParams p;
    p.Size = int(state.range(0));
    p.LightIntensity = 500;
    p.LightDistance = 150;
    p.Specular = 10;
    p.LightPosZ = 300;
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderSphere(p));
    state.SetItemsProcessed(state.iterations() * p.Size * p.Size);
}
BENCHMARK(BM_RenderSphere)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

static void BM_QRCodeLongText(benchmark::State& state)
{
    const QString text(1200, QLatin1Char('x'));
    for (auto _ : state)
        benchmark::DoNotOptimize(MakeQRCode(text));
}
BENCHMARK(BM_QRCodeLongText)->Unit(benchmark::kMillisecond);

static void BM_AsciiRoundTrip(benchmark::State& state)
{
    QStringList lines;
    for (int y = 0; y < 256; ++y)
        lines << QString(256, y % 3 ? QLatin1Char('#') : QLatin1Char(' '));
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageToAscii(AsciiToImage(lines)));
}
BENCHMARK(BM_AsciiRoundTrip)->Unit(benchmark::kMillisecond);

// One press of Generate for a 1024 x 1024 output made of a single 1024 px tile, per kind
// (0 basic, 1 coloured, 4 vertical wood, 6 stone, 7 water, 8 snow prints).
static void BM_Texture1024(benchmark::State& state)
{
    const int kind = int(state.range(0));
    quint32 seed = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            RepeatTile(MakeTextureTile(kind, 1024, qRgb(255, 255, 0), qRgb(0, 128, 0), seed++), 1024, 1024));
    state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}
BENCHMARK(BM_Texture1024)->Arg(0)->Arg(1)->Arg(4)->Arg(6)->Arg(7)->Arg(8)->Unit(benchmark::kMillisecond);

// The largest output the dialog accepts, from the default 150 px tile.
static void BM_TextureLargestOutput(benchmark::State& state)
{
    const QImage tile = MakeTextureTile(tkBasic, 150, qRgb(255, 255, 0), qRgb(0, 128, 0), 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(RepeatTile(tile, 8192, 8192));
}
BENCHMARK(BM_TextureLargestOutput)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
