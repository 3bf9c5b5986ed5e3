// Comic viewer speed: opening a 500-page CBZ of camera-sized JPEGs up to the first page shown
// and up to the first row of page thumbnails, next to extracting the whole archive with
// bsdtar (libarchive-tools; a benchmark tool only). The archive is built once from the
// shared bench photos, stored uncompressed as comic archives of JPEG pages usually are.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>

#include "BenchImages.h"
#include "BenchMain.h"
#include "BenchViewer.h"
#include "browse/uFrameThumbNail.h"
#include "comics/uComicArchive.h"
#include "comics/uFrameComicViewer.h"
#include "foundation/uImageIO.h"
#include "shell/uPageKinds.h"

namespace {

// Times the comic viewer's opening path against a plain archive extraction, with all three
// benchmarks reading the one file that comicPath builds on first use. The viewer benchmark starts
// asynchronous work and pumps the event loop through spin until a signal or a filled thumbnail row
// shows that a stage is reached. The parts benchmark makes the list, read and decode calls
// directly, one after another. Each benchmark reports its own measured span through
// SetIterationTime, so building viewers, clearing caches and removing folders stay out of the
// result.
constexpr int kPages = 500;

// The static initialiser runs once per process, and the file stays in the bench folder for later
// runs. Reuse is decided by a non-zero size alone, so a changed kPages takes effect only after the
// old archive is deleted.
QString comicPath()
{
    static const QString path = [] {
        const QString p = BenchImages::benchDir() + QStringLiteral("/comic500.cbz");
        if (QFileInfo(p).size() > 0)
            return p;
        const QStringList& photos = BenchImages::files();
        archive* a = archive_write_new();
        archive_write_set_format_zip(a);
        archive_write_set_option(a, "zip", "compression", "store");
        archive_write_open_filename(a, QFile::encodeName(p + ".part").constData());
        for (int i = 0; i < kPages; ++i) {
            // Photos repeat when there are fewer than kPages: with 200 of them, i = 200 wraps
            // round to photos[0]. The list must not be empty.
            QFile f(photos[i % photos.size()]);
            f.open(QIODevice::ReadOnly);
            const QByteArray data = f.readAll();
            archive_entry* e = archive_entry_new();
            // Padding to three digits keeps name order equal to page order: i = 0 gives page001
            // and i = 499 gives page500.
            archive_entry_set_pathname(e, QStringLiteral("Comic/page%1.jpg").arg(i + 1, 3, 10, QLatin1Char('0')).toUtf8().constData());
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            // The header goes out before the data, so the size has to be known here.
            archive_entry_set_size(e, data.size());
            archive_write_header(a, e);
            archive_write_data(a, data.constData(), size_t(data.size()));
            archive_entry_free(e);
        }
        archive_write_close(a);
        archive_write_free(a);
        // The final name appears only after the archive is closed, so an interrupted build is not
        // mistaken for a finished one.
        QFile::rename(p + ".part", p);
        return p;
    }();
    return path;
}

// Polls the condition between short rounds of event handling, so queued signals and paints are
// delivered while waiting. Returns false once the timeout passes; a condition that already holds
// returns true without handling any events.
bool spin(const std::function<bool()>& done, int timeoutMs = 120000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// From opening the comic to the first page painted, and on to the first thumbnail row.
void BM_ComicOpenToFirstPage(benchmark::State& state)
{
    const QString comic = comicPath();
    double firstRow = 0;
    for (auto _ : state) {
        TThumbnailLoader::Shared().ClearCache();
        auto* v = new TframeComicViewer(BenchViewer::benchServices(), PageKind::ComicArchive);
        v->resize(1400, 1000);
        v->show();
        bool shown = false;
        // Connected before OpenComic, so the signal cannot be missed.
        QObject::connect(v, &TframeComicViewer::pageShown, [&shown] { shown = true; });
        QElapsedTimer t;
        double openedAt = 0, previewAt = 0;
        QObject::connect(&v->Doc, &TComicDocument::opened, [&] { openedAt = t.nsecsElapsed() / 1e6; });
        QObject::connect(&v->Doc, &TComicDocument::pagePreview, [&] { previewAt = t.nsecsElapsed() / 1e6; });
        t.start();
        v->OpenComic(comic);
        if (!spin([&] { return shown; })) {
            state.SkipWithError("no first page");
            break;
        }
        // The reported time ends here; the thumbnail wait below goes only into its own counter.
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        state.counters["listed_ms"] = openedAt;
        state.counters["preview_ms"] = previewAt;
        ThumbnailGrid* grid = v->Thumbs();
        // At least one tile is awaited even if the layout reports no columns yet.
        const int columns = std::max(1, grid->PageLayout().Columns);
        spin([&] {
            for (int i = 0; i < columns; ++i)
                if (!grid->ThumbOf(i) || grid->ThumbOf(i)->Image.isNull())
                    return false;
            return true;
        });
        // The clock has run since OpenComic, so this figure includes the time to the first page.
        firstRow += t.nsecsElapsed() / 1e6;
        v->ClosePage();
        delete v;
        TComicDocument::WaitForWorkers();
    }
    // The average is over the iterations, while listed_ms and preview_ms hold the last one's
    // values. The lower bound of 1 avoids dividing by zero.
    state.counters["first_thumb_row_ms"] = firstRow / std::max<int64_t>(1, state.iterations());
}
BENCHMARK(BM_ComicOpenToFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The parts of the first page: listing the archive, reading the page's entry, decoding it.
void BM_ComicFirstPageParts(benchmark::State& state)
{
    const QString comic = comicPath();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const TArchiveListing l = ListComicArchive(comic);
        const double list = t.nsecsElapsed() / 1e6;
        const TEntryData d = ReadArchiveEntry(comic, l.Pages().value(0));
        const double read = t.nsecsElapsed() / 1e6 - list;
        const ImageResult img = LoadImageData(d.Data, QStringLiteral(".jpg"));
        // The clock is never restarted, so earlier parts are subtracted: readings of 40, 55 and
        // 175 ms give 40 to list, 15 to read and 120 to decode.
        const double decode = t.nsecsElapsed() / 1e6 - list - read;
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        state.counters["list_ms"] = list;
        state.counters["read_ms"] = read;
        state.counters["decode_ms"] = decode;
        benchmark::DoNotOptimize(img.image.width());
    }
}
BENCHMARK(BM_ComicFirstPageParts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The anchor: bsdtar extracting the whole archive.
void BM_BsdtarExtractAll(benchmark::State& state)
{
    const QString comic = comicPath();
    const QString bsdtar = QStandardPaths::findExecutable(QStringLiteral("bsdtar"));
    if (bsdtar.isEmpty()) {
        state.SkipWithError("bsdtar is not installed (libarchive-tools)");
        return;
    }
    for (auto _ : state) {
        // A new folder for each iteration means nothing is overwritten; it is made before the
        // clock starts and removed after the time is taken.
        QTemporaryDir out(QDir::tempPath() + QStringLiteral("/bench-comics-XXXXXX"));
        QElapsedTimer t;
        t.start();
        QProcess::execute(bsdtar, {QStringLiteral("-xf"), comic, QStringLiteral("-C"), out.path()});
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_BsdtarExtractAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return BenchMain::runWidgets(argc, argv);
}
