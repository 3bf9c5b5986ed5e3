// The stamping run: list order with parallel work, sources never overwritten, failed writes,
// refused folders, unreadable sources and Stop.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>

#include "TestUtil.h"
#include "batch/uFooterGenProject.h"
#include "batch/uFooterGenRun.h"

namespace {
// Red comes from a generator seeded by the caller, so one seed and size give the same pixels on
// each run, while green and blue are plain gradients. The random channel keeps a compressed file
// from shrinking to almost nothing. The path is returned so a call can stand directly in a file
// list.
QString noise(const QString& path, int w, int h, quint32 seed)
{
    // QImage::save does not create folders, so the parent has to exist first; callers pass paths
    // such as /src/f0.png in a folder not made before.
    QDir().mkpath(QFileInfo(path).path());
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(rng.bounded(256), (x * 255) / w, (y * 255) / h));
    img.save(path);
    return path;
}

// The second label starts as a copy of the first, so it keeps font, size and shadow and differs in
// text, position and outline. A run thus stamps two places with two styles.
QList<TLabelRow> twoLabels()
{
    recLabel a;
    a.Text = QStringLiteral("Top");
    a.FontFace = QStringLiteral("DejaVu Sans");
    a.FontSize = 12;
    a.Shadowed = true;
    recLabel b = a;
    b.Text = QStringLiteral("Bottom");
    b.Position = lpBottomRight;
    b.Outlined = true;
    return {LabelToRow(a), LabelToRow(b)};
}

// Gathers what one run reported through its callbacks together with what it returned, so a test
// can compare the two.
struct StampRun {
    TFooterGenRunResult result;
    QStringList log;
    int previews = 0;
    // Looks for the text inside single lines, so a part spanning two log lines is not found.
    bool has(const QString& part) const
    {
        for (const QString& l : log)
            if (l.contains(part))
                return true;
        return false;
    }
};

// Runs the stamping to its end on the calling thread. The callbacks write to locals by reference
// and take no lock, so they have to come one at a time and not after RunFooterGen returns. The
// default stopAt of -1 matches no list index, so such a run is not stopped.
StampRun run(const TFooterGenRunInput& in, int threads = 0, int stopAt = -1)
{
    StampRun r;
    std::atomic_bool stop{false};
    TFooterGenCallbacks cb;
    cb.Log = [&](const QString& l) { r.log << l; };
    cb.Progress = [&](int i) {
        // Raising the flag from the progress call ties the stop to a place in the list instead of
        // to elapsed time, which keeps the result the same on fast and slow machines.
        if (i == stopAt)
            stop = true;
    };
    cb.Preview = [&](const QImage&) { ++r.previews; };
    TOrderedRunOptions o;
    o.Threads = threads;
    r.result = RunFooterGen(in, stop, cb, o);
    return r;
}

// The elapsed time differs from run to run, so its line has to go before two logs are compared.
// The log is taken by value, which leaves the caller's copy whole.
QStringList withoutClock(QStringList log)
{
    log.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("Process took")); });
    return log;
}

// Folders and hidden entries are listed too, so a leftover staging folder raises the count. The
// iterator promises no order, hence the sort.
QStringList filesIn(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}
}

TEST(FooterGenRun, ParallelRunLogsAndWritesInListOrder)
{
    const QString dir = TestUtil::freshDir();
    TFooterGenRunInput in;
    // Each picture has its own size, which ties an output to its source: f3 is 60 + 3 * 7 = 81
    // wide and 40 + 3 * 3 = 49 high, as checked at the end.
    for (int i = 0; i < 14; ++i)
        in.Files << noise(dir + QStringLiteral("/src/f%1.png").arg(i), 60 + i * 7, 40 + i * 3, quint32(i));
    // With the unreadable file inserted later at 9, this one stays at index 5. The list then has
    // 16 entries, 14 good and 2 failing in the middle of the parallel work.
    in.Files.insert(5, dir + "/src/missing.png");
    TestUtil::writeFile(dir + "/src/broken.jpg", "not a picture");
    in.Files.insert(9, dir + "/src/broken.jpg");
    in.Labels = twoLabels();
    in.OutputFormat = fgJPEG;

    // Each run gets its own folder; otherwise the second would find the first one's outputs and
    // log that it replaces them.
    in.OutputDir = dir + "/serial";
    const StampRun serial = run(in, 1);
    in.OutputDir = dir + "/parallel";
    const StampRun parallel = run(in, 6);

    QStringList s = withoutClock(serial.log), p = withoutClock(parallel.log);
    // Log lines name the output folder, so both folders become the same marker before the
    // comparison.
    for (QString& l : s)
        l.replace(dir + "/serial", QStringLiteral("<out>"));
    for (QString& l : p)
        l.replace(dir + "/parallel", QStringLiteral("<out>"));
    EXPECT_EQ(s, p);
    // Processing lines follow the list.
    QStringList processed;
    // The prefix is 12 characters long and 4 more follow the path, so size - 16 leaves the bare
    // path.
    for (const QString& l : p)
        if (l.startsWith(QStringLiteral("Processing [")))
            processed << l.mid(12, l.size() - 16);
    EXPECT_EQ(processed, in.Files);
    EXPECT_TRUE(parallel.has(QStringLiteral("missing.png] - File not found!")));
    EXPECT_TRUE(parallel.has(QStringLiteral("broken.jpg] - Unabled to load file!")));
    // A failure is never reported as a complete run.
    EXPECT_FALSE(parallel.has(QStringLiteral("Process complete!")));
    EXPECT_TRUE(parallel.log.at(parallel.log.size() - 2).startsWith(QStringLiteral("Process finished with errors! [2]")));
    EXPECT_EQ(parallel.result.Written, 14);
    EXPECT_EQ(parallel.result.Failed, 2);
    // A preview comes for each picture written, none for the two failures.
    EXPECT_EQ(parallel.previews, 14);
    EXPECT_EQ(filesIn(dir + "/parallel").size(), 14);  // no staging folder left behind
    EXPECT_TRUE(QImage(dir + "/parallel/f3.jpg").size() == QSize(81, 49));
}

TEST(FooterGenRun, OutputFolderBesideTheSourcesNeverOverwritesThem)
{
    const QString dir = TestUtil::freshDir();
    const QString a = noise(dir + "/a.png", 50, 30, 1);
    const QString b = noise(dir + "/sub/a.png", 50, 30, 2);
    const QByteArray original = TestUtil::readFile(a);
    TFooterGenRunInput in;
    // Both sources would be written as a.png in the same folder, and that name is the first source
    // itself. The first therefore gets "a (2).png" and the second, finding that taken by this run,
    // "a (3).png".
    in.Files = {a, b};
    in.Labels = twoLabels();
    in.OutputFormat = fgPNG;
    in.OutputDir = dir;
    const StampRun r = run(in);
    EXPECT_EQ(TestUtil::readFile(a), original);
    EXPECT_TRUE(r.has(QStringLiteral("a.png - Is a source or an output of this run, writing [") + dir + "/a (2).png]"));
    // The second source of the same name does not replace the first one's output either.
    EXPECT_TRUE(r.has(QStringLiteral("writing [") + dir + "/a (3).png]"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/a (2).png"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/a (3).png"));
    EXPECT_EQ(r.log.at(r.log.size() - 2), QStringLiteral("Process complete!"));

    // A run again replaces its earlier outputs, which go to the trash only once written.
    in.Files = {b};
    in.OutputDir = dir + "/out";
    // Only the file this leaves in /out matters; the next run has to meet it.
    run(in);
    const StampRun again = run(in);
    EXPECT_TRUE(again.has(QStringLiteral("Recycled existing file [a.png]!")));
}

TEST(FooterGenRun, OutputFolderLeavingTheProjectIsRefused)
{
    const QString dir = TestUtil::freshDir();
    const QString project = dir + "/project";
    QDir().mkpath(project);
    TFooterGenRunInput in;
    in.Files = {noise(project + "/a.png", 20, 20, 3)};
    in.Labels = twoLabels();
    in.ProjectFolder = project;
    // All three lead to the same place beside the project. The last one enters a subfolder first,
    // so looking only at the start of the path would let it through.
    for (const QString& bad : {QStringLiteral("../escape/"), QStringLiteral("..\\escape\\"), QStringLiteral("in/../../escape")}) {
        SCOPED_TRACE(bad.toStdString());
        in.OutputDir = bad;
        const StampRun r = run(in);
        EXPECT_TRUE(r.has(QStringLiteral("leads outside the project's folder")));
        EXPECT_FALSE(QFileInfo::exists(dir + "/escape"));
        EXPECT_EQ(r.result.Written, 0);
        EXPECT_FALSE(r.has(QStringLiteral("Process complete!")));
    }
    // A relative folder inside the project is taken from the project's folder.
    in.OutputDir = QStringLiteral("stamped\\");
    const StampRun ok = run(in);
    EXPECT_TRUE(QFileInfo::exists(project + "/stamped/a.png"));
    EXPECT_EQ(ok.result.Written, 1);
    // Untitled projects have no folder to take a relative one from.
    in.ProjectFolder.clear();
    // The relative folder is still set here, so only the missing project folder makes the run
    // write nothing.
    EXPECT_EQ(run(in).result.Written, 0);
}

TEST(FooterGenRun, FailedWriteOnAFullDiskIsLoggedAsAFailure)
{
    TestUtil::SmallDisk disk(400 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << "cannot mount a small disk here";
    const QString dir = TestUtil::freshDir();
    TFooterGenRunInput in;
    in.Files = {noise(dir + "/big.png", 400, 300, 7), noise(dir + "/small.png", 8, 8, 8)};
    in.Labels = twoLabels();
    in.OutputFormat = fgBMP;  // 480 kB for the first picture, a few hundred bytes for the second
    in.OutputDir = disk.path() + "/out";
    QDir().mkpath(in.OutputDir);
    TestUtil::writeFile(in.OutputDir + "/big.bmp", "the earlier output");
    // The space is cut only after the earlier output is in place. 64 KiB cannot hold the 480 kB
    // picture but easily holds the 8 x 8 one, so one write fails and the next succeeds.
    disk.leaveFree(64 * 1024);
    const StampRun r = run(in);
    EXPECT_TRUE(r.has(QStringLiteral("Failed to write [") + in.OutputDir + "/big.bmp]"));
    // The reason comes from the system and its wording varies, so either word will do.
    EXPECT_TRUE(r.has(QStringLiteral("space")) || r.has(QStringLiteral("full")));
    EXPECT_EQ(r.result.Failed, 1);
    EXPECT_EQ(r.result.Written, 1);
    EXPECT_FALSE(r.has(QStringLiteral("Process complete!")));
    // The earlier output was not touched, and nothing half-written is left.
    EXPECT_EQ(TestUtil::readFile(in.OutputDir + "/big.bmp"), QByteArray("the earlier output"));
    EXPECT_EQ(filesIn(in.OutputDir), (QStringList{"big.bmp", "small.bmp"}));
}

TEST(FooterGenRun, StopEndsTheRunBeforeTheNextFile)
{
    const QString dir = TestUtil::freshDir();
    TFooterGenRunInput in;
    for (int i = 0; i < 10; ++i)
        in.Files << noise(dir + QStringLiteral("/s%1.png").arg(i), 30, 30, quint32(i));
    in.Labels = twoLabels();
    in.OutputDir = dir + "/out";
    // Four workers may already be busy with later files when index 3 raises the flag, yet only the
    // three before it may be written.
    const StampRun r = run(in, 4, 3);
    EXPECT_TRUE(r.result.Stopped);
    EXPECT_EQ(r.result.Written, 3);
    EXPECT_EQ(r.log.at(r.log.size() - 2), QStringLiteral("Process aborted!"));
    EXPECT_EQ(filesIn(dir + "/out"), (QStringList{"s0.png", "s1.png", "s2.png"}));
    // A new run after a stop runs through.
    EXPECT_EQ(run(in, 4).result.Written, 10);
}
