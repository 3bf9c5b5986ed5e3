// The batch convert window run with stand-in services and no main window: what it reports to
// the program (status line, progress bar, busy flag, Stop) is seen through those services.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QSignalSpy>

#include "TestServices.h"
#include "TestUtil.h"
#include "batch/uBatchConvertJob.h"
#include "batch/uDLGBatchConvert.h"
#include "batch/uDLGOutputToText.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {
QString writePng(const QString& path)
{
    QImage img(6, 4, QImage::Format_RGB32);
    img.fill(Qt::blue);
    img.save(path);
    return path;
}
}  // namespace

TEST(JobWindowServices, ARunShowsProgressBusyAndFailuresThroughTheServices)
{
    const QString dir = TestUtil::freshDir();
    const QString a = writePng(dir + "/a.png"), b = writePng(dir + "/b.png");
    const QString bad = TestUtil::writeFile(dir + "/bad.jpg", "nope");
    QDir().mkpath(dir + "/out");
    TBatchConvertOptions o;
    o.OutputDir = dir + "/out/";
    o.OutputFormat = 4;
    const QString job = dir + "/j.vtbcj";
    ASSERT_TRUE(SaveBatchConvertJob(job, {a, b, bad}, o));

    TTestServices services;
    TfrmDLGBatchConvert w(services);
    w.LoadFromFile(job);
    QSignalSpy done(&w, &TfrmDLGBatchConvert::runFinished);
    w.actEXEGoExecute();
    EXPECT_TRUE(services.Busy());
    ASSERT_TRUE(done.wait(10000));

    // The bar spans the rows (0..2), starts at 0 and is back at 0 at the end.
    ASSERT_FALSE(services.ProgressCalls.isEmpty());
    EXPECT_EQ(services.ProgressCalls.first(), "begin 2");
    EXPECT_EQ(services.ProgressCalls.last(), "end");
    EXPECT_EQ(services.ProgressMax, 2);
    EXPECT_EQ(services.ProgressValue(), 0);
    EXPECT_EQ(services.BusyChanges, (QList<bool>{true, false}));
    EXPECT_FALSE(services.Busy());
    EXPECT_EQ(services.StatusLines,
              QStringList{"Batch Convert: [1] files could not be converted, see the log"});
}

TEST(JobWindowServices, StopFromTheProgramEndsARun)
{
    const QString dir = TestUtil::freshDir();
    QStringList files;
    for (int i = 0; i < 150; ++i)
        files << writePng(dir + QStringLiteral("/p%1.png").arg(i));
    QDir().mkpath(dir + "/out");
    TBatchConvertOptions o;
    o.OutputDir = dir + "/out/";
    o.OutputFormat = 4;
    const QString job = dir + "/j.vtbcj";
    ASSERT_TRUE(SaveBatchConvertJob(job, files, o));

    TTestServices services;
    TfrmDLGBatchConvert w(services);
    w.LoadFromFile(job);
    QSignalSpy done(&w, &TfrmDLGBatchConvert::runFinished);
    w.actEXEGoExecute();
    services.RequestStop();  // as the main window does when it is closed during a run
    ASSERT_TRUE(done.wait(10000));
    EXPECT_LT(w.LastResult().Converted, files.size());
    EXPECT_FALSE(services.Busy());
}

// What every job window shares, seen through the real windows: the commands a run disables
// come back as they were (a command that was off stays off), a run with failures ends with a
// warning that gives the counts, and a close during a run waits for the run and leaves only
// whole output files.
namespace {
QStringList manyPngs(const QString& dir, int n)
{
    QStringList files;
    for (int i = 0; i < n; ++i)
        files << writePng(dir + QStringLiteral("/p%1.png").arg(i));
    return files;
}

// A job converting files to PNG into dir/out (made); its path.
QString pngJob(const QString& dir, const QStringList& files, bool useSource = false)
{
    QDir().mkpath(dir + "/out");
    TBatchConvertOptions o;
    o.OutputDir = dir + "/out/";
    o.OutputFormat = 4;
    o.UseSource = useSource;
    const QString job = dir + "/j.vtbcj";
    EXPECT_TRUE(SaveBatchConvertJob(job, files, o));
    return job;
}

// Files left in dir (hidden ones included) that are not whole images.
QStringList brokenOrStaged(const QString& dir)
{
    QStringList bad;
    for (const QFileInfo& fi : QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        if (fi.isDir() || QImage(fi.filePath()).isNull())
            bad << fi.fileName();
    return bad;
}
}  // namespace

TEST(JobWindowBase, StopSetsTheCommandsBackAsTheyWereBeforeTheRun)
{
    const QString dir = TestUtil::freshDir();
    // Written beside the sources: the output folder's controls are off before the run.
    const QString job = pngJob(dir, manyPngs(dir, 120), true);

    TTestServices services;
    TfrmDLGBatchConvert w(services);
    w.LoadFromFile(job);
    ASSERT_FALSE(w.deOutputDir->isEnabled());
    ASSERT_FALSE(w.actEXEStop->isEnabled());
    QSignalSpy done(&w, &TfrmDLGBatchConvert::runFinished);
    w.actEXEGoExecute();
    ASSERT_TRUE(w.Running());
    for (QAction* a : {w.actEXEGo, w.actFileOpen, w.actContentAddFiles, w.actApplicationClose})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_FALSE(w.chkOverwrite->isEnabled());
    EXPECT_FALSE(w.btnGo->isEnabled());
    EXPECT_TRUE(w.actEXEStop->isEnabled());
    EXPECT_TRUE(w.btnStop->isEnabled());

    w.actEXEStop->trigger();
    EXPECT_FALSE(w.btnStop->isEnabled());  // pressed once
    ASSERT_TRUE(done.wait(10000));
    EXPECT_TRUE(w.LastResult().Stopped);
    for (QAction* a : {w.actEXEGo, w.actFileOpen, w.actContentAddFiles, w.actApplicationClose})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(w.chkOverwrite->isEnabled());
    EXPECT_TRUE(w.btnGo->isEnabled());
    EXPECT_FALSE(w.deOutputDir->isEnabled());
    EXPECT_FALSE(w.actEXEStop->isEnabled());
    EXPECT_FALSE(w.btnStop->isEnabled());
    EXPECT_FALSE(services.Busy());

    // The text-output window gets the same: its inputs are off while it writes.
    TfrmDLGOutputToText t(services);
    for (const QString& f : manyPngs(TestUtil::freshDir(), 60))
        t.AddFile(f);
    t.SetReport({{}, {QStringLiteral("#FilePart# #MD5#")}, {}, true});
    t.feFilename->setText(dir + "/report.txt");
    QSignalSpy written(&t, &TfrmDLGOutputToText::runFinished);
    t.actGoExecute();
    ASSERT_TRUE(t.Running());
    EXPECT_FALSE(t.feFilename->isEnabled());
    EXPECT_FALSE(t.btnGo->isEnabled());
    EXPECT_TRUE(t.btnStop->isEnabled());
    ASSERT_TRUE(written.wait(10000));
    EXPECT_TRUE(t.feFilename->isEnabled());
    EXPECT_TRUE(t.btnGo->isEnabled());
    EXPECT_FALSE(t.btnStop->isEnabled());
}

TEST(JobWindowBase, ARunWithFailuresEndsWithAWarningGivingTheCounts)
{
    const QString dir = TestUtil::freshDir();
    const QString a = writePng(dir + "/a.png"), b = writePng(dir + "/b.png");
    const QString bad = TestUtil::writeFile(dir + "/bad.jpg", "nope");

    TTestServices services;
    TfrmDLGBatchConvert w(services);
    w.LoadFromFile(pngJob(dir, {a, bad, b}));
    QSignalSpy done(&w, &TfrmDLGBatchConvert::runFinished);
    w.actEXEGoExecute();
    ASSERT_TRUE(done.wait(10000));
    ASSERT_EQ(services.Warnings.size(), 1);
    EXPECT_TRUE(services.Warnings[0].startsWith("Batch Convert: [2] files done, [1] failed")) << services.Warnings[0].toStdString();

    // A clean run says nothing more than its log.
    w.LoadFromFile(pngJob(dir, {a, b}));
    w.chkOverwrite->setChecked(true);
    services.Warnings.clear();
    services.StatusLines.clear();
    w.actEXEGoExecute();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_TRUE(services.Warnings.isEmpty()) << services.Warnings.join("\n").toStdString();
    EXPECT_EQ(w.LastResult().Converted, 2);
}

TEST(JobWindowBase, ClosingDuringARunWaitsForItAndLeavesOnlyWholeFiles)
{
    const QString dir = TestUtil::freshDir();
    TTestServices services;
    TfrmDLGBatchConvert w(services);
    w.LoadFromFile(pngJob(dir, manyPngs(dir, 150)));
    w.show();
    QSignalSpy done(&w, &TfrmDLGBatchConvert::runFinished);
    QSignalSpy closed(&w, &QDialog::finished);
    w.actEXEGoExecute();
    EXPECT_FALSE(w.close());  // refused while the run goes on; the run is asked to stop
    EXPECT_TRUE(w.isVisible());
    ASSERT_TRUE(done.wait(10000));
    if (closed.isEmpty())
        ASSERT_TRUE(closed.wait(5000));
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.LastResult().Stopped);
    EXPECT_LT(w.LastResult().Converted, 150);
    EXPECT_EQ(QDir(dir + "/out").entryList(QDir::Files).size(), w.LastResult().Converted);
    EXPECT_EQ(brokenOrStaged(dir + "/out"), QStringList());
    EXPECT_FALSE(services.Busy());
}
