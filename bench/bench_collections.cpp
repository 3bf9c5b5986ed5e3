// A collection of 10,000 sections and 200,000 images: opening it, reading sections spread
// over the file, and changing one image's rating then saving; each against reading the same
// file's bytes.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "BenchMain.h"
#include "collections/uCollectionDocument.h"
#include "foundation/uAtomicWrite.h"

namespace {
// Generates one large collection file and measures document operations on it beside plain file
// access. All benchmarks share the file that collectionFile() builds on first use. The raw read
// and raw write set the floor, while the others go through TCollectionDocument to open, look up or
// save.
constexpr int kSections = 10000;
constexpr int kImagesPerSection = 20;

const QString& collectionFile()
{
    // Declared before path because the lambda below needs the folder; it is removed when the
    // program exits.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.path() + QStringLiteral("/big.pzCollection");
        QByteArray t;
        // The finished text comes to roughly 34 million bytes, so this reservation avoids repeated
        // regrowth and copying.
        t.reserve(40'000'000);
        t += "[Properties]\r\nGUID={00000000-0000-4000-8000-000000000000}\r\nTitle=Big\r\n\r\n";
        t += "[Sections]\r\nCount=" + QByteArray::number(kSections) + "\r\n";
        // Keys count from 1 but section names from 0: the first line is 1={S0}, the last
        // 10000={S9999}.
        for (int s = 0; s < kSections; ++s)
            t += QByteArray::number(s + 1) + "={S" + QByteArray::number(s) + "}\r\n";
        t += "\r\n";
        for (int s = 0; s < kSections; ++s) {
            const QByteArray key = "{S" + QByteArray::number(s) + "}";
            t += "[" + key + "]\r\nName=Section " + QByteArray::number(s) + "\r\nImageIndex=0\r\nLastIndex=-1\r\n\r\n";
            t += "[" + key + "_Contents]\r\nCount=" + QByteArray::number(kImagesPerSection) + "\r\n";
            for (int i = 0; i < kImagesPerSection; ++i)
                t += QByteArray::number(i + 1) + "=/home/user/Pictures/set" + QByteArray::number(s) + "/img" + QByteArray::number(i) + ".jpg\r\n";
            t += "\r\n";
            // Properties sit in a section named after the section key and the bare file name,
            // without its folder: image 7 of section 5 is [{S5}_img7.jpg].
            for (int i = 0; i < kImagesPerSection; ++i)
                t += "[" + key + "_img" + QByteArray::number(i) + ".jpg]\r\nCaption=img" + QByteArray::number(i)
                    + "\r\nRating=3\r\nWidth=1920\r\nHeight=1080\r\nColorTag=-1\r\nMD5=0123456789abcdef0123456789abcdef\r\n\r\n";
        }
        QFile f(p);
        // A short write counts as a failure too, since a truncated file would distort every
        // benchmark.
        if (!f.open(QIODevice::WriteOnly) || f.write(t) != t.size())
            qFatal("cannot write the benchmark file");
        return p;
    }();
    return path;
}

void BM_RawRead(benchmark::State& state)
{
    for (auto _ : state) {
        QFile f(collectionFile());
        f.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(f.readAll());
    }
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);

// The floor of any save: the same bytes written through the atomic writer (synced).
void BM_RawAtomicWrite(benchmark::State& state)
{
    // The bytes are read before the loop and written to a separate copy, so only writing is timed
    // and the shared collection stays untouched.
    QFile f(collectionFile());
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    const QString copy = collectionFile() + QStringLiteral(".copy");
    for (auto _ : state)
        if (!WriteFileAtomic(copy, bytes).ok())
            state.SkipWithError("write failed");
}
BENCHMARK(BM_RawAtomicWrite)->Unit(benchmark::kMillisecond);

void BM_OpenCollection(benchmark::State& state)
{
    for (auto _ : state) {
        TCollectionDocument doc;
        // The section count is checked as well, so a partial parse can't pass for a fast open.
        if (!doc.Open(collectionFile()).ok() || doc.SectionCount() != kSections)
            state.SkipWithError("open failed");
    }
}
BENCHMARK(BM_OpenCollection)->Unit(benchmark::kMillisecond);

void BM_ReadSpreadSections(benchmark::State& state)
{
    TCollectionDocument doc;
    doc.Open(collectionFile());
    for (auto _ : state) {
        // Steps of 97 visit sections 0, 97, 194 up to 9991, 104 in all, spread over the whole
        // file. value(5) takes the sixth image of each.
        for (int s = 0; s < kSections; s += 97)
            benchmark::DoNotOptimize(doc.ImageProperties(s, doc.Contents(s).value(5)));
    }
}
BENCHMARK(BM_ReadSpreadSections)->Unit(benchmark::kMillisecond);

void BM_ChangeOneRatingAndSave(benchmark::State& state)
{
    TCollectionDocument doc;
    doc.Open(collectionFile());
    int n = 0;
    for (auto _ : state) {
        const int s = 5000;
        const QString img = doc.Contents(s).value(7);
        recImageProperties p = doc.ImageProperties(s, img);
        // The rating runs 1, 2 up to 9, then 0, so it differs from the previous one at every save.
        // The other properties are read first and handed back unchanged.
        p.Rating = (++n) % 10;
        doc.SetImageProperties(s, img, p);
        if (!doc.Save().ok())
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_ChangeOneRatingAndSave)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return BenchMain::runCore(argc, argv); }
