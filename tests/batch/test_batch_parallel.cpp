// Batch runs on many workers give exactly the log and the files of a one-thread run: the same
// lines in the same order, collisions decided by list order, failures in the middle, Stop.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent>

#include "BatchFixtures.h"
#include "batch/uBatchConvertJob.h"
#include "batch/uBatchResizeJob.h"
#include "shell/uManagers.h"

using namespace BatchFixtures;

namespace {
// A noisy picture, so the encoded files differ from picture to picture and size to size.
QString writeNoise(const QString& path, int w, int h, quint32 seed)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 255) / w, rng.bounded(256), (y * 255) / h));
    img.save(path);
    return path;
}

// Every file under root (hidden ones too) with a hash of its bytes, by path relative to root.
QStringList tree(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString line = QDir(root).relativeFilePath(path);
        if (QFileInfo(path).isFile()) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            line += QLatin1Char(' ') + QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex());
        }
        out << line;
    }
    out.sort();
    return out;
}

// The log with the run's root written as "<root>" and the clock readings left out.
QStringList comparable(const QStringList& log, const QString& root)
{
    QStringList out;
    for (QString line : log) {
        if (line.contains(QStringLiteral(" @ ")) || line.startsWith(QStringLiteral("Run Time: "))
            || line.startsWith(QStringLiteral("Time Taken: ")))
            continue;
        out << line.replace(root, QStringLiteral("<root>"));
    }
    return out;
}

// Sources for a conversion into root/out: two pictures named alike in different folders (one
// output name), a file no reader takes and a missing file in the middle, an old output that
// goes to the trash, and a listed file that is its own target.
QStringList convertSources(const QString& root)
{
    QStringList files;
    for (int i = 0; i < 10; ++i)
        files << writeNoise(root + QStringLiteral("/in/p%1.png").arg(i), 40 + 13 * i, 30 + 7 * i, quint32(i));
    files.insert(3, writeNoise(root + QStringLiteral("/a/same.bmp"), 50, 20, 100));
    files.insert(5, TestUtil::writeFile(root + QStringLiteral("/in/broken.png"), "not a picture"));
    files.insert(6, root + QStringLiteral("/in/missing.png"));
    files.insert(8, writeNoise(root + QStringLiteral("/b/same.png"), 20, 50, 101));
    files << writeNoise(root + QStringLiteral("/out/self.jpg"), 16, 16, 102);
    TestUtil::writeFile(root + QStringLiteral("/out/p7.jpg"), "old output");
    return files;
}

struct Outcome {
    QStringList log;
    QStringList files;
    int done = 0;
    bool stopped = false;
};

Outcome convertRun(int threads, int stopAt)
{
    const QString root = TestUtil::freshDir(QStringLiteral("conv"));
    const QStringList files = convertSources(root);
    TBatchConvertOptions o;
    o.OutputDir = root + QStringLiteral("/out/");
    o.OutputFormat = 0;  // JPEG
    o.Overwrite = true;
    Outcome r;
    std::atomic_bool stop{false};
    TBatchConvertCallbacks cb;
    cb.Log = [&](const QString& l) { r.log << l; };
    cb.Progress = [&](int i) {
        if (i == stopAt)
            stop = true;
    };
    TOrderedRunOptions run;
    run.Threads = threads;
    const TBatchConvertResult res = RunBatchConvert({files, o}, stop, cb, run);
    r.log = comparable(r.log, root);
    r.files = tree(root + QStringLiteral("/out"));
    r.done = res.Converted * 10000 + res.Skipped * 100 + res.Failed;
    r.stopped = res.Stopped;
    return r;
}
}  // namespace

TEST(BatchParallel, ConversionOnManyWorkersLogsAndWritesAsOneThread)
{
    for (const int stopAt : {-1, 0, 7}) {
        SCOPED_TRACE(stopAt);
        const Outcome serial = convertRun(1, stopAt);
        for (const int threads : {3, 8}) {
            SCOPED_TRACE(threads);
            const Outcome parallel = convertRun(threads, stopAt);
            EXPECT_EQ(parallel.log, serial.log);
            EXPECT_EQ(parallel.files, serial.files);  // same names, same bytes, no staging left
            EXPECT_EQ(parallel.done, serial.done);
            EXPECT_EQ(parallel.stopped, stopAt >= 0);
        }
        if (stopAt < 0) {
            // The cases the list is made of really happened.
            const QString all = serial.log.join(QLatin1Char('\n'));
            EXPECT_TRUE(all.contains(QStringLiteral("<root>/out/same.jpg - Name used by another file of this run, writing [<root>/out/same (2).jpg]")));
            EXPECT_TRUE(all.contains(QStringLiteral("Error with file [<root>/in/broken.png]")));
            EXPECT_TRUE(all.contains(QStringLiteral("Error with file [<root>/in/missing.png]")));
            EXPECT_TRUE(all.contains(QStringLiteral("Existing file sent to recycle bin [<root>/out/p7.jpg]")));
            EXPECT_TRUE(all.contains(QStringLiteral("<root>/out/self.jpg - Is the source file - Skipping!")));
            EXPECT_EQ(serial.done, 12 * 10000 + 1 * 100 + 2);
        } else {
            // self.jpg and the old p7.jpg, and the five files before the stop.
            EXPECT_EQ(serial.files.filter(QStringLiteral(".jpg ")).size(), stopAt == 0 ? 2 : 7);
        }
    }
}

namespace {
Outcome resizeRun(int threads, int stopAtOperation)
{
    const QString root = TestUtil::freshDir(QStringLiteral("resize"));
    const QString ini = root + QStringLiteral("/main.ini");
    EXPECT_TRUE(AddSizePreset(ini, {QStringLiteral("Big"), 120, 90, QString()}).Ok());
    EXPECT_TRUE(AddSizePreset(ini, {QStringLiteral("Small"), 32, 24, QString()}).Ok());
    TBatchResizeJob job;
    for (int i = 0; i < 9; ++i)
        job.Files << writeNoise(root + QStringLiteral("/in/p%1.png").arg(i), 200 + 17 * i, 150 + 5 * i, quint32(i));
    // Same name in two folders: one output name per size; the first listed keeps it.
    job.Files.insert(2, writeNoise(root + QStringLiteral("/a/same.png"), 240, 180, 50));
    job.Files.insert(4, TestUtil::writeFile(root + QStringLiteral("/in/broken.png"), "not a picture"));
    job.Files.insert(5, root + QStringLiteral("/in/missing.png"));
    job.Files.insert(7, writeNoise(root + QStringLiteral("/b/same.png"), 240, 180, 51));
    job.Sizes = {{QStringLiteral("Big"), QStringLiteral("big")}, {QStringLiteral("Nope"), QString()},
                 {QStringLiteral("Small"), QString()}};
    job.Options.OutputDir = root + QStringLiteral("/out");
    job.Options.Proportional = true;
    job.Options.ResampleFilter = 2;
    TestUtil::writeFile(root + QStringLiteral("/out/p0 - 32 x 24.png"), "old output");
    Outcome r;
    std::atomic_bool stop{false};
    TBatchResizeCallbacks cb;
    cb.Log = [&](const QString& l) { r.log << l; };
    cb.SizeProgress = [&](int, int op) {
        if (op == stopAtOperation)
            stop = true;
    };
    TOrderedRunOptions run;
    run.Threads = threads;
    const TBatchResizeResult res = RunBatchResize({job, ini}, stop, cb, run);
    r.log = comparable(r.log, root);
    r.files = tree(root + QStringLiteral("/out"));
    r.done = res.Created * 10000 + res.Skipped * 100 + res.Failed;
    r.stopped = res.Stopped;
    return r;
}
}  // namespace

TEST(BatchParallel, ResizeOnManyWorkersLogsAndWritesAsOneThread)
{
    for (const int stopAt : {-1, 1, 14}) {
        SCOPED_TRACE(stopAt);
        const Outcome serial = resizeRun(1, stopAt);
        for (const int threads : {3, 8}) {
            SCOPED_TRACE(threads);
            const Outcome parallel = resizeRun(threads, stopAt);
            EXPECT_EQ(parallel.log, serial.log);
            EXPECT_EQ(parallel.files, serial.files);
            EXPECT_EQ(parallel.done, serial.done);
            EXPECT_EQ(parallel.stopped, stopAt >= 0);
        }
        if (stopAt < 0) {
            const QString all = serial.log.join(QLatin1Char('\n'));
            EXPECT_TRUE(all.contains(QStringLiteral("same - 120 x 90.png - Is a source or an output of this run, writing [<root>/out/big/same - 120 x 90 (2).png]")));
            EXPECT_TRUE(all.contains(QStringLiteral("Error Loading [<root>/in/broken.png]")));
            EXPECT_TRUE(all.contains(QStringLiteral("File Not Found - Skipped - [<root>/in/missing.png]")));
            EXPECT_TRUE(all.contains(QStringLiteral("[Nope] - Skipping, Corrupt Preset!")));
            EXPECT_TRUE(all.contains(QStringLiteral("p0 - 32 x 24.png - Existed - Automatically removed to Recycle Bin.")));
            // 11 readable files x 2 good sizes; the broken one fails 3 times, the missing one 3,
            // and every file fails the broken preset once.
            EXPECT_EQ(serial.done, 22 * 10000 + (3 + 3 + 11));
        } else {
            // The old output (replaced by the first file's own), and two outputs of each of the
            // four files before the stop.
            EXPECT_EQ(serial.files.filter(QStringLiteral(".png ")).size(), stopAt == 1 ? 1 : 8);
        }
    }
}

TEST(BatchParallel, ResizeStartedFromABusyGlobalPoolFinishes)
{
    // Every global pool thread is held, as when other work fills the pool; the run itself is
    // started from a pool thread too. Its workers and the resampler must not wait for a free
    // global thread.
    // The semaphores outlive this test: a held thread may still be inside acquire() after it.
    QThreadPool* pool = QThreadPool::globalInstance();
    const auto release = std::make_shared<QSemaphore>();
    const auto holding = std::make_shared<QSemaphore>();
    const int held = pool->maxThreadCount() - 1;
    for (int i = 0; i < held; ++i)
        pool->start([release, holding] {
            holding->release();
            release->acquire();
        });
    holding->acquire(held);

    const QString root = TestUtil::freshDir(QStringLiteral("busy"));
    const QString ini = root + QStringLiteral("/main.ini");
    ASSERT_TRUE(AddSizePreset(ini, {QStringLiteral("Half"), 600, 450, QString()}).Ok());
    TBatchResizeJob job;
    for (int i = 0; i < 4; ++i)
        job.Files << writeNoise(root + QStringLiteral("/in/p%1.png").arg(i), 1200, 900, quint32(i));
    job.Sizes = {{QStringLiteral("Half"), QString()}};
    job.Options.OutputDir = root + QStringLiteral("/out");
    QDir().mkpath(job.Options.OutputDir);
    std::atomic_bool stop{false};
    TOrderedRunOptions run;
    run.Threads = 4;
    QFuture<TBatchResizeResult> f = QtConcurrent::run(pool, [&] { return RunBatchResize({job, ini}, stop, {}, run); });
    QDeadlineTimer deadline(120 * 1000);
    while (!f.isFinished() && !deadline.hasExpired())
        QThread::msleep(20);
    const bool finished = f.isFinished();
    release->release(held);
    f.waitForFinished();
    EXPECT_TRUE(finished) << "the run waited on the busy global pool";
    EXPECT_EQ(f.result().Created, 4);
}
