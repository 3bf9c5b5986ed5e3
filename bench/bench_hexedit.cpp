// The hex editor's byte document: opening a large file and showing its first screen (should
// not depend on the file's size), scanning for a missing pattern, and saving after scattered
// edits.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "generators/uHexDocument.h"

namespace {
// Exercises the hex document on two kinds of generated file: sparse ones, where only the size
// matters, and random ones, where every byte is really read or written. Files are named after
// their size and created once in a shared temporary folder, so benchmarks asking for the same size
// reuse them.
QTemporaryDir& dir()
{
    static QTemporaryDir d;
    return d;
}

// A sparse file of the given size (reads as zeros) with a little data at the start.
QString sparseFile(qint64 size)
{
    // Growing the file with resize writes no data, so on a file system with sparse files even the
    // 8 GiB case takes little disk space.
    const QString p = dir().path() + QStringLiteral("/sparse-%1.bin").arg(size);
    if (!QFile::exists(p)) {
        QFile f(p);
        if (f.open(QIODevice::WriteOnly)) {
            f.write("header");
            f.resize(size);
        }
    }
    return p;
}

QString randomFile(qint64 megabytes)
{
    const QString p = dir().path() + QStringLiteral("/random-%1.bin").arg(megabytes);
    if (!QFile::exists(p)) {
        QFile f(p);
        if (f.open(QIODevice::WriteOnly)) {
            QByteArray block(1 << 20, Qt::Uninitialized);
            QRandomGenerator gen(7);
            for (qint64 i = 0; i < megabytes; ++i) {
                gen.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
                f.write(block);
            }
        }
    }
    return p;
}

void BM_OpenAndFirstScreen(benchmark::State& state)
{
    // The argument is in MiB: 8192 << 20 is 8,589,934,592 bytes, which needs the 64-bit type.
    const QString path = sparseFile(state.range(0) << 20);
    for (auto _ : state) {
        THexDocument doc;
        doc.Load(path);
        // A screen is 50 rows of 16 bytes, 800 in all, read at both ends so that reaching the tail
        // is measured too.
        benchmark::DoNotOptimize(doc.Read(0, 50 * 16));
        benchmark::DoNotOptimize(doc.Read(doc.Size() - 50 * 16, 50 * 16));
    }
    state.SetLabel("MiB file");
}
BENCHMARK(BM_OpenAndFirstScreen)->Arg(16)->Arg(1024)->Arg(8192)->Unit(benchmark::kMicrosecond);

void BM_FindMissing(benchmark::State& state)
{
    const QString path = randomFile(64);
    THexDocument doc;
    doc.Load(path);
    const bool matchCase = state.range(0) != 0;
    // The pattern is expected to be absent, so each search covers the whole document. Its bytes
    // have no letter case, so both modes look for the same thing.
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.Find("\x01\x02\x03\x04\x05\x06\x07\x08", 0, 0, doc.Size(), false, matchCase));
    state.SetBytesProcessed(state.iterations() * doc.Size());
    state.SetLabel(matchCase ? "match case" : "ignore case");
}
BENCHMARK(BM_FindMissing)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_SaveAfterEdits(benchmark::State& state)
{
    const QString src = randomFile(64);
    // A separate target keeps the random file unchanged for the other users of it.
    const QString out = dir().path() + QStringLiteral("/saved.bin");
    THexDocument doc;
    for (auto _ : state) {
        state.PauseTiming();
        doc.Load(src);
        // Seeding inside the loop repeats the same 1000 offsets in every iteration. The file's
        // 67,108,864 bytes fit the int that bounded takes.
        QRandomGenerator gen(3);
        for (int i = 0; i < 1000; ++i)
            doc.Replace(gen.bounded(int(doc.Size())), 1, "x");
        state.ResumeTiming();
        doc.SaveTo(out);
    }
    state.SetBytesProcessed(state.iterations() * (qint64(64) << 20));
}
BENCHMARK(BM_SaveAfterEdits)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
