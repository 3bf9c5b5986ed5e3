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
