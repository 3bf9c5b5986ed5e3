// The tests' stand-in services, shared by the image viewer benchmarks for their viewer frames.
#pragma once

#include "TestServices.h"

namespace BenchViewer {

inline TTestServices& benchServices()
{
    static TTestServices services;
    return services;
}

}  // namespace BenchViewer
