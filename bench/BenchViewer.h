// What the image viewer benchmarks share: the tests' stand-in services for the viewer frames,
// and a main() that runs without a display unless one is asked for.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>

#include "TestServices.h"

namespace BenchViewer {

inline TTestServices& benchServices()
{
    static TTestServices services;
    return services;
}

inline int runBenchmarks(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace BenchViewer
