// One-pass file digests on a 100 MB file, against the system's sha1sum and md5sum on the
// same (cached) file. Compare the "AllThree" time with "Sha1sumTool".
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "uFileUtils.h"

namespace {

// Compares in-process digests with external command-line tools on one generated file, written on
// first use and removed with its temporary folder at exit. Small wrappers choose the digests or
// the tool, and two shared runners do the looping and report bytes per second, so all results can
// be read side by side.
const QString& testFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.path() + QStringLiteral("/hash-100mb.bin");
        QFile f(p);
        if (f.open(QIODevice::WriteOnly)) {
            QByteArray block(1 << 20, Qt::Uninitialized);
            // The fixed seed gives the same content on every run, and keeping the generator
            // outside the loop makes the blocks differ. Each block is 1,048,576 bytes, or 262,144
            // random words, and 100 of them make 104,857,600 bytes.
            QRandomGenerator gen(42);
            for (int i = 0; i < 100; ++i) {
                gen.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
                f.write(block);
            }
        }
        return p;
    }();
    return path;
}

void runDigests(benchmark::State& state, bool md5, bool sha1, bool crc)
{
    const QString path = testFile();
    for (auto _ : state) {
        auto d = ComputeFileDigests(path, md5, sha1, crc);
        if (!d)
            state.SkipWithError("file not readable");
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}

// The time includes starting the process and collecting its output as well as the hashing. The
// wait has no time limit, and a tool that cannot start or exits with an error marks the benchmark
// as skipped.
void runTool(benchmark::State& state, const char* tool)
{
    const QString path = testFile();
    for (auto _ : state) {
        QProcess p;
        p.start(QString::fromLatin1(tool), {path});
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            state.SkipWithError("tool failed");
        benchmark::DoNotOptimize(p.readAllStandardOutput());
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}

void AllThree(benchmark::State& s) { runDigests(s, true, true, true); }
void Md5Only(benchmark::State& s) { runDigests(s, true, false, false); }
void Sha1Only(benchmark::State& s) { runDigests(s, false, true, false); }
void Crc32Only(benchmark::State& s) { runDigests(s, false, false, true); }
void Sha1sumTool(benchmark::State& s) { runTool(s, "sha1sum"); }
void Md5sumTool(benchmark::State& s) { runTool(s, "md5sum"); }

} // namespace

// Wall time matters here because a child process's work does not show in this process's CPU time;
// the digests below use it too, so that the figures compare.
BENCHMARK(Sha1sumTool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Md5sumTool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AllThree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Md5Only)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Sha1Only)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Crc32Only)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
