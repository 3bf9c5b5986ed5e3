// Comic library speed: adding a folder of 2,000 small generated comics (page count and MD5
// of each) up to the rows shown, and opening a library of 20,000 entries up to the tab
// usable (rows listed). Aim: the tab usable within a second in both.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>

#include "BenchMain.h"
#include "BenchViewer.h"
#include "comics/uComicLibrary.h"
#include "comics/uFrameLibrary.h"
#include "foundation/uTextUtils.h"

namespace {

// Times a library panel adding 2,000 comics and opening a library of 20,000 entries, and the
// library class alone loading that same file. The test data is built on first use inside function
// statics, before any timer starts, and later calls get the stored paths. All of it lives in one
// temporary folder, which is removed at program exit. The panel benchmarks run the event loop
// inside the timed span and report the visible rows; the last one has no window and splits its
// time between Load and FilterGroups.
QString benchRoot()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench-library-XXXXXX"));
    return dir.path();
}

// 2,000 comics of four small stored pages each, in 20 series folders.
QStringList comicFolder()
{
    static const QStringList files = [] {
        QStringList out;
        // Pages are 20 KiB of filler, not real JPEG data. Four to a comic, over 2,000 comics, come
        // to about 156 MiB on disk.
        const QByteArray page(20 * 1024, 'x');
        for (int i = 0; i < 2000; ++i) {
            // Comics are dealt out in turn, 100 to a series: number 45 becomes
            // Series5/issue0045.cbz.
            const QString folder = benchRoot() + QStringLiteral("/comics/Pub/Series%1").arg(i % 20);
            QDir().mkpath(folder);
            const QString path = folder + QStringLiteral("/issue%1.cbz").arg(i, 4, 10, QLatin1Char('0'));
            archive* a = archive_write_new();
            archive_write_set_format_zip(a);
            // Without this the repeated filler byte would compress to almost nothing, and each
            // file would be far smaller than its 80 KiB of pages.
            archive_write_set_option(a, "zip", "compression", "store");
            archive_write_open_filename(a, QFile::encodeName(path).constData());
            for (int p = 0; p < 4; ++p) {
                archive_entry* e = archive_entry_new();
                archive_entry_set_pathname(e, QStringLiteral("p%1.jpg").arg(p).toUtf8().constData());
                archive_entry_set_filetype(e, AE_IFREG);
                archive_entry_set_perm(e, 0644);
                archive_entry_set_size(e, page.size());
                // The header is written from the entry, so name, type and size must be set before
                // this call, and the data can only follow it.
                archive_write_header(a, e);
                archive_write_data(a, page.constData(), size_t(page.size()));
                archive_entry_free(e);
            }
            // Closing writes the zip's central directory, so the file is not a complete archive
            // until then.
            archive_write_close(a);
            archive_write_free(a);
            out << path;
        }
        return out;
    }();
    return files;
}

// Runs the event loop until done() holds, so signals and queued calls still reach the GUI thread
// while the caller waits. Returns false after timeoutMs, five minutes by default; the limit is
// checked between passes, so one long event handler can overrun it.
bool spin(const std::function<bool()>& done, int timeoutMs = 300000)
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

void BM_LibraryAddFolderOf2000(benchmark::State& state)
{
    const QStringList files = comicFolder();
    int n = 0;
    for (auto _ : state) {
        // A new library file each round (add0.tlib, add1.tlib), so the comics are not already
        // listed from the round before.
        const QString lib = benchRoot() + QStringLiteral("/add%1.tlib").arg(n++);
        auto* f = new TframeLibrary(BenchViewer::benchServices());
        f->resize(1200, 800);
        f->show();
        f->SaveToFile(lib);
        f->LoadFromFile(lib);
        bool done = false;
        // Connected before AddFiles, so the finish signal cannot be missed.
        QObject::connect(f, &TframeLibrary::workFinished, [&done] { done = true; });
        QElapsedTimer t;
        t.start();
        // When the first added rows show in the list (the scan hands them over in batches).
        qint64 firstRowsMs = -1;
        QObject::connect(f->List()->model(), &QAbstractItemModel::rowsInserted, [&] {
            // Only the first insertion is kept; the value stays -1 if no rows are ever inserted.
            if (firstRowsMs < 0)
                firstRowsMs = t.elapsed();
        });
        f->AddFiles(files);
        spin([&] { return done; });
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        state.counters["rows"] = f->VisibleRows();
        state.counters["first_rows_ms"] = double(firstRowsMs);
        // Deleted inside the round, while done still exists, because the workFinished lambda holds
        // it by reference.
        delete f;
    }
}
BENCHMARK(BM_LibraryAddFolderOf2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

QString bigLibrary()
{
    static const QString path = [] {
        const QString p = benchRoot() + QStringLiteral("/big.tlib");
        QByteArray text = "[Header]\r\nGUID={LIB}\r\n\r\n[Content]\r\nCount=20000\r\n";
        // The index and the entry sections grow side by side in one loop and are joined at the
        // end, index first. Index numbers start at 1 while keys start at 0, so the first line is
        // 1={0-0000-0000}.
        QByteArray sections;
        for (int i = 0; i < 20000; ++i) {
            const QByteArray key = "{" + QByteArray::number(i) + "-0000-0000}";
            text += QByteArray::number(i + 1) + "=" + key + "\r\n";
            // The remainders make entries share authors, series and publishers, so there are
            // groups to collect. Entry 750 gets Author 150, Volume 0, Series 50, Pub 30 and Rating
            // 2.
            sections += "[" + key + "]\r\nTitle=Issue " + QByteArray::number(i) + "\r\nAuthor=Author " +
                        QByteArray::number(i % 300) + "\r\nSummary=\r\nVolume=" + QByteArray::number(i % 50) +
                        "\r\nReadingOrder=0\r\nSeries=Series " + QByteArray::number(i % 700) +
                        "\r\nUniverse=\r\nMainCharacter=\r\nPublisher=Pub " + QByteArray::number(i % 40) +
                        "\r\nPages=24\r\nStatus=Unread\r\nRating=" + QByteArray::number(i % 11) +
                        "\r\nTags=RED,BLUE\r\nMD5=0123456789abcdef0123456789abcdef\r\nGUID=" + key +
                        "\r\nFilename=/comics/Series " + QByteArray::number(i % 700) + "/issue" + QByteArray::number(i) +
                        ".cbz\r\nCharacters=Bo,Cy\r\n\r\n";
        }
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(text + "\r\n" + sections);
        return p;
    }();
    return path;
}

void BM_LibraryOpen20000(benchmark::State& state)
{
    const QString path = bigLibrary();
    for (auto _ : state) {
        auto* f = new TframeLibrary(BenchViewer::benchServices());
        f->resize(1200, 800);
        f->show();
        QElapsedTimer t;
        t.start();
        f->LoadFromFile(path);
        // Inside the timed span, so layout and painting queued by the load count as part of
        // opening.
        QCoreApplication::processEvents();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        state.counters["rows"] = f->VisibleRows();
        delete f;
    }
}
BENCHMARK(BM_LibraryOpen20000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace


namespace {
void BM_LibraryFileLoad20000(benchmark::State& state)
{
    const QString path = bigLibrary();
    for (auto _ : state) {
        TComicLibrary lib;
        QElapsedTimer t;
        t.start();
        lib.Load(path);
        // Read before FilterGroups runs, so the difference is the grouping alone: 120 ms here and
        // 150 ms after it give groups_ms = 30. The counters are overwritten each round and show
        // the last one.
        const double load = t.nsecsElapsed() / 1e6;
        const auto groups = lib.FilterGroups();
        state.counters["groups_ms"] = t.nsecsElapsed() / 1e6 - load;
        state.counters["load_ms"] = load;
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_LibraryFileLoad20000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

int main(int argc, char** argv)
{
    return BenchMain::runWidgets(argc, argv);
}
