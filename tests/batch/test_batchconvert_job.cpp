// The job file and the remembered defaults, and the window: its list rules, its job file
// through the main window's registry, and a run started from it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include "DialogDriver.h"
#include "PoolHold.h"
#include "TestServices.h"
#include "BatchFixtures.h"
#include "batch/uDLGBatchConvert.h"
#include "foundation/uAsk.h"
#include "foundation/uBigIni.h"
#include "foundation/uFileListView.h"
#include "foundation/uTextUtils.h"
#include "foundation/uWarning.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uHost.h"
#include "shell/uFramePage.h"

using namespace BatchFixtures;

// Saves over a job file that already holds a key of its own, so the save has to merge into the
// file instead of rewriting it, and then loads the result back for comparison.
TEST(BatchConvertJobFile, RoundTripsFilesAndOptionsAndKeepsForeignKeys)
{
    const QString dir = TestUtil::freshDir();
    const QString job = TestUtil::writeFile(dir + QStringLiteral("/j.vtbcj"), "[Options]\r\nNote=mine\r\n\r\n");
    // The order is not alphabetical, one folder name has a space, and b.png and B.png differ only
    // in case. A save or load that sorted the list or folded case would fail the comparison below.
    const QStringList files = {dir + QStringLiteral("/b.png"), dir + QStringLiteral("/A b/a.jpg"), dir + QStringLiteral("/B.png")};
    TBatchConvertOptions o;
    o.Overwrite = false;
    o.DeleteOriginal = true;
    o.UseSource = true;
    // The folder already ends in a slash because loading adds a missing one; without it the loaded
    // options would differ from these.
    o.OutputDir = dir + QStringLiteral("/out/");
    o.OutputFormat = 3;
    o.CloseDialog = true;
    o.CloseAction = 2;
    ASSERT_TRUE(SaveBatchConvertJob(job, files, o));

    QStringList backFiles;
    TBatchConvertOptions back;
    LoadBatchConvertJob(job, backFiles, back);
    EXPECT_EQ(backFiles, files);
    EXPECT_TRUE(back == o);
    const TBigIniFile ini(job);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Options"), QStringLiteral("Note"), QString()), QStringLiteral("mine"));
    // In a job file the key is UseSource; the remembered defaults store the same option as
    // UseSourceDir.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Options"), QStringLiteral("UseSource"), QString()), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Files"), QStringLiteral("Count"), QString()), QStringLiteral("3"));
}

TEST(BatchConvertJobFile, MissingKeysAndFilesGiveTheDefaultsAndTheFolderGetsItsSlash)
{
    const QString dir = TestUtil::freshDir();
    // The list and the format start with leftover values, so loading a file that does not exist
    // must reset both and not just leave them alone.
    QStringList files{QStringLiteral("stale")};
    TBatchConvertOptions o;
    o.OutputFormat = 4;
    LoadBatchConvertJob(dir + QStringLiteral("/none.vtbcj"), files, o);
    EXPECT_TRUE(files.isEmpty());
    EXPECT_TRUE(o == TBatchConvertOptions{});

    // Count says 3 but entry 2 is blank, so two paths come back. The relative sub/x.png is
    // resolved against the folder of the job file, while /abs/y.png stays as it is. The format zz
    // is not a number and falls back to 0, and the absent Overwrite key reads as true.
    const QString job = TestUtil::writeFile(dir + QStringLiteral("/j.vtbcj"), "[Files]\r\nCount=3\r\n1=sub/x.png\r\n2=\r\n3=/abs/y.png\r\n\r\n"
                                                                  "[Options]\r\nOutputDir=/srv/pics\r\nOutputFormat=zz\r\n");
    LoadBatchConvertJob(job, files, o);
    EXPECT_EQ(files, QStringList({dir + QStringLiteral("/sub/x.png"), QStringLiteral("/abs/y.png")}));
    EXPECT_EQ(o.OutputDir, QStringLiteral("/srv/pics/"));
    EXPECT_EQ(o.OutputFormat, 0);
    EXPECT_TRUE(o.Overwrite);
}

// The slash is added on writing: /tmp/x is already stored as /tmp/x/ before anything is read back.
TEST(BatchConvertJobFile, DefaultsUseTheirOwnSectionAndKeyNames)
{
    TBigIniFile ini;
    TBatchConvertOptions o;
    o.UseSource = true;
    o.OutputDir = QStringLiteral("/tmp/x");
    WriteBatchConvertDefaults(ini, o);
    EXPECT_EQ(ini.ReadString(QStringLiteral("BatchConvert"), QStringLiteral("UseSourceDir"), QString()), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("BatchConvert"), QStringLiteral("OutputDir"), QString()), QStringLiteral("/tmp/x/"));
    TBatchConvertOptions back;
    ReadBatchConvertDefaults(ini, back);
    // Writing the defaults leaves the caller's options unchanged, so the slash is added here by
    // hand before the two are compared.
    o.OutputDir += QLatin1Char('/');
    EXPECT_TRUE(back == o);
}

TEST(BatchConvertWindow, ListKeepsOneRowPerExactPathInOrder)
{
    TfrmDLGBatchConvert w(SharedTestServices());
    const QString dir = TestUtil::freshDir();
    const QString a = writeImage(dir + QStringLiteral("/a.png"), 4, 4);
    // Every I/O thread is held: the size shows at once, the digest only once a worker reads it.
    TPoolHold hold(IOPool());
    // If a worker were free, the digest could arrive before the empty cell is checked, and that
    // check would depend on timing.
    ASSERT_TRUE(hold.Held());
    w.AddFile(a);
    w.AddFile(a);
    w.AddFile(dir + QStringLiteral("/A.png"));  // other letter case: another file here
    w.AddFile(dir + QStringLiteral("/missing.png"));
    EXPECT_EQ(w.FileList(), QStringList({a, dir + QStringLiteral("/A.png"), dir + QStringLiteral("/missing.png")}));
    const QStringList header = {w.lvFiles->model()->headerData(0, Qt::Horizontal).toString(),
                                w.lvFiles->model()->headerData(1, Qt::Horizontal).toString(),
                                w.lvFiles->model()->headerData(2, Qt::Horizontal).toString(),
                                w.lvFiles->model()->headerData(3, Qt::Horizontal).toString()};
    EXPECT_EQ(header, QStringList({"Path", "Filename", "Size", "MD5"}));
    EXPECT_EQ(w.lvFiles->Cell(0, 0), dir + QLatin1Char('/'));
    EXPECT_EQ(w.lvFiles->Cell(0, 1), QStringLiteral("a.png"));
    EXPECT_EQ(w.lvFiles->Cell(0, 2), FormatByteSize(quint64(QFileInfo(a).size())));
    EXPECT_EQ(w.lvFiles->Cell(0, 3), QString()) << "the digest was taken on the GUI thread";
    // Adding files from code does not mark the job as changed; the Check command below, which
    // drops rows, does.
    EXPECT_FALSE(w.Modified);
    // The digest column fills in once read; a missing file keeps it empty.
    hold.Release();
    ASSERT_TRUE(w.lvFiles->WaitForProperties(10000));
    EXPECT_EQ(w.lvFiles->Cell(0, 3), FileMD5(a));
    EXPECT_EQ(w.lvFiles->Cell(2, 3), QString());
    EXPECT_EQ(w.lvFiles->Cell(2, 2), QString());

    // Check drops the missing row; Delete the selected ones (after a Yes).
    WhenModal<TfrmAsk>([](TfrmAsk* d) { d->BitBtn1->click(); });
    // Both answers are set up before the command is triggered, since trigger() does not return
    // while a modal dialog is open. The accept is queued, so it runs from the event loop of the
    // warning.
    WhenModal<TfrmDLGWarning>([](TfrmDLGWarning* d) { QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection); });
    w.actContentCheck->trigger();
    EXPECT_EQ(w.FileList(), QStringList({a}));
    EXPECT_TRUE(w.Modified);
    // Check has just removed this row because the file does not exist. Adding it again gives two
    // rows, so Delete can be seen to take only the selected one.
    w.AddFile(dir + QStringLiteral("/A.png"));
    w.lvFiles->SetRowSelected(0, true);
    WhenModal<TfrmAsk>([](TfrmAsk* d) { d->BitBtn1->click(); });
    w.actContentDelete->trigger();
    EXPECT_EQ(w.FileList(), QStringList({dir + QStringLiteral("/A.png")}));
    WhenModal<TfrmAsk>([](TfrmAsk* d) { d->BitBtn1->click(); });
    w.actContentClear->trigger();
    EXPECT_TRUE(w.FileList().isEmpty());
}

TEST(BatchConvertWindow, OpensAJobThroughTheRegistryAndRunsIt)
{
    // The registration comes before CreateJobDialog, which finds the window kind by its number,
    // 102.
    RegisterBatchJobs();
    const QString dir = TestUtil::freshDir();
    const QString a = writeImage(dir + QStringLiteral("/a.png"), 9, 5);
    const QString bad = TestUtil::writeFile(dir + QStringLiteral("/bad.jpg"), "nope");
    const QString out = dir + QStringLiteral("/out/");
    // The folder has to exist before the run, as a missing output folder makes every file fail.
    QDir().mkpath(out);
    TBatchConvertOptions o;
    o.OutputDir = out;
    o.OutputFormat = 4;
    const QString job = dir + QStringLiteral("/j.vtbcj");
    ASSERT_TRUE(SaveBatchConvertJob(job, {a, bad}, o));

    // The window frees itself after it is closed, so it is held by a QPointer, which turns null at
    // that moment and lets the end of the test see it.
    QPointer<TfrmDLGBatchConvert> w = qobject_cast<TfrmDLGBatchConvert*>(CreateJobDialog(102, SharedTestServices(), nullptr, job));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->property("batchTag").toInt(), 102);
    EXPECT_EQ(w->FileName, job);
    EXPECT_EQ(w->FileList(), QStringList({a, bad}));
    EXPECT_EQ(w->cboOutputFormat->currentIndex(), 4);
    // The folder box is enabled exactly when the source folder option is off: the two states must
    // differ.
    EXPECT_FALSE(w->deOutputDir->isEnabled() == w->chkUseSourceDir->isChecked());

    QSignalSpy done(w, &TfrmDLGBatchConvert::runFinished);
    w->actEXEGoExecute();
    // The start returns while the run is still going, and the button stays disabled until the end.
    // The wait below spins the event loop for at most ten seconds.
    EXPECT_FALSE(w->btnGo->isEnabled());
    ASSERT_TRUE(done.wait(10000));
    EXPECT_TRUE(w->btnGo->isEnabled());
    EXPECT_EQ(w->LastResult().Converted, 1);
    EXPECT_EQ(w->LastResult().Failed, 1);
    EXPECT_EQ(LoadImageFile(out + QStringLiteral("a.bmp")).image.size(), QSize(9, 5));
    QStringList lines;
    for (int i = 0; i < w->lbLog->count(); ++i)
        lines << w->lbLog->item(i)->text();
    EXPECT_TRUE(lines.filter(QStringLiteral("Error with file [") + bad).size() == 1);
    EXPECT_EQ(lines.last(), QString(37, QLatin1Char('-')));

    // Save As under a new name moves the window's job file and the name the main window finds.
    const QString job2 = dir + QStringLiteral("/k.vtbcj");
    ASSERT_TRUE(w->SaveToFile(job2));
    EXPECT_EQ(w->property("jobFile").toString(), job2);
    QStringList files;
    TBatchConvertOptions back;
    LoadBatchConvertJob(job2, files, back);
    EXPECT_EQ(files, QStringList({a, bad}));
    // The options went from the first job file into the controls and from there into the second
    // file, so an option that the window failed to show or collect would differ here.
    EXPECT_TRUE(back == o);

    // Closing during a run waits for the run to end, then closes.
    w->show();
    QSignalSpy again(w, &TfrmDLGBatchConvert::runFinished);
    w->actEXEGoExecute();
    // The close request is remembered, not refused: the window stays visible for now and goes away
    // after runFinished, with no second close().
    w->close();
    EXPECT_TRUE(w->isVisible());
    ASSERT_TRUE(again.wait(10000));
    // Closed, and freed once the event loop runs.
    QDeadlineTimer deadline(5000);
    // The loop ends as soon as the pointer turns null; the deadline keeps a window that is not
    // freed from hanging the test.
    while (w && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(w.isNull());
}
