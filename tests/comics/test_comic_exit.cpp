// The program ends right after a comic's pages were turned: the page numbers still being
// written to the comic registry are written before the program is gone, the last one last.
// The end of a program cannot be run twice in one process, so the test starts this test
// program again as a child that turns the pages and returns at once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>

#include "ComicFixtures.h"
#include "TestUtil.h"
#include "comics/uComicDocument.h"
#include "foundation/uDataStores.h"

namespace {
constexpr char kComic[] = "VISTREL_COMIC_EXIT_COMIC";
constexpr char kData[] = "VISTREL_COMIC_EXIT_DATA";
constexpr int kPages = 24;

void useDataFolder(const QString& folder)
{
    TProgramDataPaths p = DefaultProgramDataPaths();
    p.AppDir = folder + QLatin1Char('/');
    SetProgramDataPaths(p);
}
}

// The child's part: opens the comic, turns every page at once and ends the program.
TEST(ComicExit, ChildProbe)
{
    if (!qEnvironmentVariableIsSet(kComic))
        GTEST_SKIP() << "runs as a child of PagesTurnedJustBeforeTheEndAreStillRecorded";
    useDataFolder(qEnvironmentVariable(kData));
    auto* doc = new TComicDocument;
    QSignalSpy opened(doc, &TComicDocument::opened);
    doc->Open(qEnvironmentVariable(kComic));
    ASSERT_TRUE(opened.wait(20000));
    ASSERT_EQ(doc->Pages().size(), kPages);
    for (int page = 0; page < kPages; ++page)
        doc->LoadPage(page);
    delete doc;
}

TEST(ComicExit, PagesTurnedJustBeforeTheEndAreStillRecorded)
{
    QList<TTestEntry> pages;
    for (int i = 0; i < kPages; ++i)
        pages.append({QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')), PngBytes(20, 30, qRgb(i, 0, 0))});
    for (int run = 0; run < 3; ++run) {
        const QString data = TestUtil::freshDir(QStringLiteral("exitdata"));
        const QString comic = TestUtil::freshDir(QStringLiteral("exitcomic")) + QStringLiteral("/turned.cbz");
        ASSERT_TRUE(MakeArchive(comic, ARCHIVE_FORMAT_ZIP, pages));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kComic), comic);
        env.insert(QString::fromLatin1(kData), data);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ComicExit.ChildProbe")});
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(child.waitForFinished(60000)) << "the child does not end";
        ASSERT_TRUE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
            << child.readAll().right(800).toStdString();
        useDataFolder(data);
        EXPECT_EQ(GetComicLastPage(comic), kPages - 1) << "run " << run << ": page numbers were lost at the end";
    }
}
