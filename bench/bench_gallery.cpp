// HTML gallery export: 500 camera-sized JPEGs (4000 x 3000) turned into a Simple Tabular
// gallery with 150 x 150 thumbnails on all cores. "ThumbnailsOnly" writes the gallery into
// the photos' own folder with no image folder, so the copies are skipped and the figure is
// the thumbnail work alone, comparable with vipsthumbnail (bench/compare_gallery.sh).
// The photos are generated once into $VISTREL_BENCH_DIR-gallery and reused.
#include "generators/uGalleryExport.h"

#include "BenchImages.h"
#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtConcurrent>

namespace {

constexpr int kPhotos = 500;

QString photoDir() { return BenchImages::benchDir() + QStringLiteral("-gallery"); }

const QStringList& photos()
{
    static const QStringList list = [] {
        QDir().mkpath(photoDir());
        QStringList names;
        for (int i = 0; i < kPhotos; ++i)
            names << photoDir() + QStringLiteral("/photo%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        QtConcurrent::blockingMap(names, [](const QString& name) {
            if (QFileInfo(name).size() > 0)
                return;
            QImageWriter w(name + QStringLiteral(".part"), "jpeg");
            w.setQuality(90);
            if (w.write(BenchImages::makePhoto(QFileInfo(name).baseName().mid(5).toInt() + 1000)))
                QFile::rename(name + QStringLiteral(".part"), name);
        });
        return names;
    }();
    return list;
}

TGalleryExportInput input(const QString& output)
{
    TGalleryExportInput in;
    in.Settings.Output = output;
    for (const QString& f : photos())
        in.Rows << TGalleryRow{f, QFileInfo(f).baseName()};
    return in;
}

void run(benchmark::State& state, TGalleryExportInput in)
{
    std::atomic<bool> stop{false};
    for (auto _ : state) {
        const TGalleryExportResult r = RunGalleryExport(in, stop);
        if (r.status != TGalleryExportResult::Status::Finished)
            state.SkipWithError(qPrintable(r.Message));
    }
    state.SetItemsProcessed(state.iterations() * in.Rows.size());
}

void BM_GalleryExportAllCores(benchmark::State& state)
{
    QTemporaryDir out;
    run(state, input(out.path()));
}
BENCHMARK(BM_GalleryExportAllCores)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_GalleryThumbnailsOnly(benchmark::State& state)
{
    TGalleryExportInput in = input(photoDir());
    in.Settings.ImageDir.clear();
    in.Settings.ThumbDir = QStringLiteral("tb/");
    in.Settings.Index = QStringLiteral("gallery-bench.html");
    run(state, in);
}
BENCHMARK(BM_GalleryThumbnailsOnly)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return BenchMain::runCore(argc, argv); }
