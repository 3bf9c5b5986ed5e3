/*
 * Lends the generators the threads of the program's shared decode pool.
 */
#include "foundation/uWorkPools.h"

#include "uGeneratorRun.h"

QThreadPool* GeneratorDecodePool() { return DecodePool().Threads(); }
