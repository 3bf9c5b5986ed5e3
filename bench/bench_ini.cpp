// INI store on a generated 5 MB file of 20,000 sections: load, random lookups, one change and
// save, each set against reading the same file's bytes.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "uBigIni.h"

namespace {
constexpr int kSections = 20000;
constexpr int kKeys = 5;

const QString& iniFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.path() + QStringLiteral("/big.cfg");
        QByteArray text;
        text.reserve(5'400'000);
        for (int s = 0; s < kSections; ++s) {
            text += "[Section " + QByteArray::number(s) + "]\r\n";
            for (int k = 0; k < kKeys; ++k)
                text += "Key" + QByteArray::number(k) + "=/home/user/Pictures/Holiday " + QByteArray::number(s)
                    + "/image_" + QByteArray::number(k) + ".jpg\r\n";
            text += "\r\n";
        }
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            qFatal("cannot write the benchmark file");
        return p;
    }();
    return path;
}

void BM_RawRead(benchmark::State& state)
{
    const QString path = iniFile();
    for (auto _ : state) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot open");
        const QByteArray bytes = f.readAll();
        benchmark::DoNotOptimize(bytes.constData());
        state.SetBytesProcessed(state.bytes_processed() + bytes.size());
    }
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);

void BM_IniLoad(benchmark::State& state)
{
    const QString path = iniFile();
    for (auto _ : state) {
        TBigIniFile ini(path);
        benchmark::DoNotOptimize(&ini);
    }
    state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_IniLoad)->Unit(benchmark::kMillisecond);

// 100,000 lookups of random keys in random sections of a freshly loaded store (the first
// touch of a section decodes it, so that cost is included).
void BM_IniRandomReadString(benchmark::State& state)
{
    const QString path = iniFile();
    QList<QString> sections, keys;
    QRandomGenerator rng(42);
    for (int i = 0; i < 100000; ++i) {
        sections.append(QStringLiteral("section %1").arg(rng.bounded(kSections)));
        keys.append(QStringLiteral("KEY%1").arg(rng.bounded(kKeys + 1)));  // one in nine is missing
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto ini = std::make_unique<TBigIniFile>(path);
        state.ResumeTiming();
        qsizetype total = 0;
        for (int i = 0; i < 100000; ++i)
            total += ini->ReadString(sections[i], keys[i], QString()).size();
        benchmark::DoNotOptimize(total);
        state.PauseTiming();
        ini.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_IniRandomReadString)->Unit(benchmark::kMillisecond);

// Load, change one key, save (lock, re-read, replay, atomic write).
void BM_IniChangeOneKeyAndSave(benchmark::State& state)
{
    const QString path = iniFile();
    int n = 0;
    for (auto _ : state) {
        TBigIniFile ini(path);
        ini.WriteString(QStringLiteral("Section 10000"), QStringLiteral("Key3"), QString::number(++n));
        if (!ini.UpdateFile())
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_IniChangeOneKeyAndSave)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
