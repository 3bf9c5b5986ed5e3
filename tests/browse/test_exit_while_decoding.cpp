// The program ends while the shared thumbnail loader, or a viewer decoding the pictures around
// the one it shows, still decodes large pictures: the decodes split their scaling over helper
// threads, and the end of the program must stop and wait for all of that before the threads'
// pools and the loader go away. The end of a program cannot be run twice in one process, so the
// test starts this test program again as a child that starts the decodes and returns at once,
// and checks that every child ends cleanly.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QThread>

#include "TestUtil.h"
#include "ViewerWait.h"
#include "browse/uFrameThumbNail.h"
#include "browse/uImageViewerDoc.h"
#include "foundation/uWorkPools.h"

namespace {
constexpr char kProbeDir[] = "VISTREL_EXIT_PROBE_DIR";
constexpr char kProbeDelay[] = "VISTREL_EXIT_PROBE_DELAY_MS";
constexpr char kViewerProbeDir[] = "VISTREL_EXIT_VIEWER_PROBE_DIR";

QStringList bigPictures(const QString& dir)
{
    QStringList paths;
    for (const QString& name : QDir(dir).entryList({QStringLiteral("*.png"), QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        paths.append(dir + QLatin1Char('/') + name);
    return paths;
}

void writeBigPictures(const QString& dir, int count, QSize size, const char* format = "png")
{
    QDir().mkpath(dir);
    for (int i = 0; i < count; ++i) {
        const QString path = dir + QStringLiteral("/big%1.").arg(i, 2, 10, QLatin1Char('0')) + QLatin1String(format);
        if (QImage(path).size() == size)
            continue;
        QImage img(size, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                line[x] = qRgb((x + i * 16) & 0xff, (y * 3) & 0xff, (x ^ y) & 0xff);
        }
        ASSERT_TRUE(img.save(path, format, 90));
    }
}

// Starts this test program again as a child running one probe, runs after runs with the probe
// ending the program at different points; every child must end cleanly.
void expectCleanExits(const char* dirVariable, const QString& dir, const char* probe, int runs)
{
    int failures = 0;
    QStringList failed;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(dirVariable), dir);
        // Ends at different points of the decodes: before, during and between pictures.
        env.insert(QString::fromLatin1(kProbeDelay), QString::number((run % 4) * 60));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QLatin1String(probe)});
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(child.waitForFinished(60000)) << "run " << run << " does not end";
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            ++failures;
            failed.append(QStringLiteral("run %1: %2 %3\n%4")
                              .arg(run)
                              .arg(child.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed")
                                                                             : QStringLiteral("exit code"))
                              .arg(child.exitCode())
                              .arg(QString::fromLocal8Bit(child.readAll().right(600))));
        }
    }
    EXPECT_EQ(failures, 0) << failed.join(QLatin1Char('\n')).toStdString();
}
}

// The child's part: asks for the thumbnails of the large pictures and ends the program while
// they decode. Skipped unless the parent test started it.
TEST(ExitWhileDecoding, ChildProbe)
{
    if (!qEnvironmentVariableIsSet(kProbeDir))
        GTEST_SKIP() << "runs as a child of EndsCleanlyWhileThumbnailsDecode";
    const QString dir = qEnvironmentVariable(kProbeDir);
    const QSize box(150, 150);
    QList<TThumbnailLoader::Job> jobs;
    for (const QString& p : bigPictures(dir))
        jobs.append({p, TThumbnailLoader::KeyFor(p, box, 0)});
    ASSERT_FALSE(jobs.isEmpty());
    static int owner;
    TThumbnailLoader::Shared().Request(&owner, jobs, box, 0);
    QThread::msleep(qEnvironmentVariableIntValue(kProbeDelay));
    EXPECT_GT(TThumbnailLoader::Shared().InFlight(), 0) << "the program ends while decodes are under way";
}

TEST(ExitWhileDecoding, EndsCleanlyWhileThumbnailsDecode)
{
    const QString dir = TestUtil::testHome() + QStringLiteral("/exit-probe");
    // Large enough that each picture is decoded whole and scaled down on several threads.
    writeBigPictures(dir, 16, QSize(2400, 1800));
    expectCleanExits(kProbeDir, dir, "ExitWhileDecoding.ChildProbe", 12);
}

// The child's part for the viewer: shows the first picture of a folder, which starts the
// decodes of its neighbours, and ends the program while they run (the viewer's window and
// document already gone, as when the main window closes).
TEST(ExitWhileDecoding, ViewerChildProbe)
{
    if (!qEnvironmentVariableIsSet(kViewerProbeDir))
        GTEST_SKIP() << "runs as a child of EndsCleanlyWhileTheViewerDecodesAhead";
    const QStringList pictures = bigPictures(qEnvironmentVariable(kViewerProbeDir));
    ASSERT_GE(pictures.size(), 3);
    auto* doc = new TImageViewerDoc;
    doc->Open(pictures.first());
    ASSERT_TRUE(WaitForLoaded(*doc));
    ASSERT_EQ(doc->State(), ViewerLoadState::Loaded);
    EXPECT_FALSE(TImageViewerDoc::WaitForDecoders(0)) << "the program ends while the neighbours decode";
    QThread::msleep(qEnvironmentVariableIntValue(kProbeDelay));
    delete doc;
    // What the program does once its windows are gone: after it no decode may still run.
    ShutdownWorkPools();
    EXPECT_TRUE(TImageViewerDoc::WaitForDecoders(0)) << "a viewer decode outlives the pools' shutdown";
}

TEST(ExitWhileDecoding, EndsCleanlyWhileTheViewerDecodesAhead)
{
    const QString dir = TestUtil::testHome() + QStringLiteral("/exit-probe-viewer");
    // Camera pictures: their decoder is a plug-in, whose loader is one of the things the end of
    // the program takes away.
    writeBigPictures(dir, 4, QSize(6000, 4000), "jpg");
    expectCleanExits(kViewerProbeDir, dir, "ExitWhileDecoding.ViewerChildProbe", 8);
}
