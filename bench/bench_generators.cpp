// Picture generators: the sphere (re-rendered at every control change), the QR code of a
// long text, and text to and from one-bit pictures.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "generators/uASCIIArt.h"
#include "generators/uCodeGenerators.h"
#include "generators/uDLGSphereGenerator.h"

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

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
