// The resize job: target sizes, names, collisions, failures, Stop, the job file and the
// presets it offers.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeWidget>

#include "PoolHold.h"
#include "TestServices.h"
#include "BatchFixtures.h"
#include "DialogDriver.h"
#include "batch/uBatchResizeJob.h"
#include "batch/uDLGBatchConvert.h"
#include "batch/uDLGBatchResize.h"
#include "foundation/uAsk.h"
#include "foundation/uBigIni.h"
#include "foundation/uFileListView.h"
#include "foundation/uFileUtils.h"
#include "foundation/uWaitUntil.h"
#include "foundation/uWarning.h"
#include "foundation/uHost.h"
#include "shell/uFramePage.h"
#include "shell/uManagers.h"

using namespace BatchFixtures;

namespace {
// A preset file of its own per test, in the layout the settings page writes.
QString presetFile(const std::vector<TSizePreset>& presets)
{
    const QString ini = TestUtil::freshDir(QStringLiteral("ini")) + QStringLiteral("/main.ini");
    // A non-fatal check is used because a fatal gtest assertion needs a function returning void,
    // and this one returns the path. A preset that cannot be stored fails the test but lets it run
    // on.
    for (const TSizePreset& p : presets)
        EXPECT_TRUE(AddSizePreset(ini, p).Ok());
    return ini;
}

// QImageReader gives an invalid size for a file that is absent or not a picture, so comparing with
// an expected size also proves that the output exists and can be read.
QSize sizeOf(const QString& path) { return QImageReader(path).size(); }

// Sorted by name so that a list can be compared as a whole. Sub-folders are left out, so outputs
// written into one need a check of their own.
QStringList filesIn(const QString& dir) { return QDir(dir).entryList(QDir::Files, QDir::Name); }
}

TEST(BatchResizeTarget, PresetBoxTurnedForPortraitAndFittedWhenProportional)
{
    struct Case {
        QSize source, preset;
        bool proportional;
        QSize expected;
    };
    // Fitting takes the smaller of the two ratios: 1000x500 into 800x600 has 0.8 and 1.2, so 0.8
    // gives 800x400. For 1920x1080 into 1024x768 the exact answer would be 1024x576. The expected
    // 1023x575 pins the rounding just below it, so a change to double precision or to rounding to
    // nearest fails here.
    const Case cases[] = {
        {{4000, 3000}, {800, 600}, false, {800, 600}},
        {{3000, 4000}, {800, 600}, false, {600, 800}},  // portrait: box turned
        {{3000, 4000}, {800, 600}, true, {600, 800}},
        {{1000, 500}, {800, 600}, true, {800, 400}},
        {{1920, 1080}, {1024, 768}, true, {1023, 575}},  // single-precision percentage, truncated
        {{3000, 2000}, {800, 600}, true, {799, 533}},
        {{500, 500}, {800, 600}, false, {800, 600}},     // square: never turned
        {{500, 500}, {800, 600}, true, {600, 600}},
        {{100, 50}, {800, 600}, true, {800, 400}},       // a small source is enlarged to fit
    };
    for (const Case& c : cases) {
        // Names the source and the box in a failure message, since each case fails on the same
        // line.
        SCOPED_TRACE(QStringLiteral("%1x%2 into %3x%4").arg(c.source.width()).arg(c.source.height())
                         .arg(c.preset.width()).arg(c.preset.height()).toStdString());
        EXPECT_EQ(BatchResizeTarget(c.source, c.preset, c.proportional), c.expected);
    }
}

TEST(BatchResizeRun, WritesEachModeAtTheExactSizeUnderTheDefaultMask)
{
    // The expected sizes follow from the proportional flag alone; the fast flag and the filter
    // must not change them. Proportional, 40x20 into 16x12 has ratios 0.4 and 0.6, giving 16x8.
    // The 20x40 source turns the box to 12x16 and comes out as 8x16.
    struct Case {
        bool proportional, fast;
        int filter;
        QSize wide, tall;  // outputs of a 40x20 and a 20x40 source into the 16x12 preset
    };
    const Case cases[] = {
        {false, false, 10, {16, 12}, {12, 16}},
        {true, false, 10, {16, 8}, {8, 16}},
        {false, true, 10, {16, 12}, {12, 16}},
        {true, true, 0, {16, 8}, {8, 16}},
        {true, false, 8, {16, 8}, {8, 16}},
    };
    const QString ini = presetFile({{QStringLiteral("Small"), 16, 12, QString()}});
    const QString src = TestUtil::freshDir(QStringLiteral("src"));
    TBatchResizeJob job;
    // The sources are written once and shared by the five runs, so a run that altered one would
    // show in the later cases or in the checks after the loop.
    job.Files = {writeImage(src + QStringLiteral("/wide.png"), 40, 20), writeImage(src + QStringLiteral("/tall.jpg"), 20, 40)};
    job.Sizes = {{QStringLiteral("Small"), QString()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "proportional " << c.proportional << " fast " << c.fast);
        // A new folder for each case keeps the count of two files below about this run, and no
        // output meets one left by the case before.
        const QString out = TestUtil::freshDir(QStringLiteral("out"));
        job.Options.OutputDir = out;
        job.Options.Proportional = c.proportional;
        job.Options.FastResize = c.fast;
        job.Options.ResampleFilter = c.filter;
        const ResizeLog r = runResize(job, ini);
        EXPECT_EQ(r.result.Created, 2);
        EXPECT_EQ(r.result.Failed, 0);
        // The name carries the size that was really written, not the preset's box: a fitted
        // wide.png becomes "wide - 16 x 8.png". The extension, and with it the format, follows the
        // source.
        const QString wide = out + QStringLiteral("/wide - %1 x %2.png").arg(c.wide.width()).arg(c.wide.height());
        const QString tall = out + QStringLiteral("/tall - %1 x %2.jpg").arg(c.tall.width()).arg(c.tall.height());
        EXPECT_EQ(sizeOf(wide), c.wide) << filesIn(out).join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(sizeOf(tall), c.tall);
        EXPECT_EQ(filesIn(out).size(), 2);
        // Two files times one size row.
        EXPECT_TRUE(r.logged(QStringLiteral("Total Operations: 2")));
    }
    EXPECT_TRUE(QFileInfo::exists(job.Files[0]));
    EXPECT_EQ(sizeOf(job.Files[0]), QSize(40, 20));
}

TEST(BatchResizeRun, NamesBySubFolderReplacementTableAndMask)
{
    const QString ini = presetFile({{QStringLiteral("A"), 8, 6, QString()}, {QStringLiteral("B"), 4, 3, QString()}});
    const QString src = TestUtil::freshDir(QStringLiteral("src"));
    const QString out = TestUtil::freshDir(QStringLiteral("out"));
    TBatchResizeJob job;
    job.Files = {writeImage(src + QStringLiteral("/img_001.jpg"), 20, 10)};
    // A sub-folder made of blanks counts as none, so the B output lands directly in the output
    // folder while A goes into big.
    job.Sizes = {{QStringLiteral("A"), QStringLiteral("big")}, {QStringLiteral("B"), QStringLiteral("   ")}};
    // The pairs run in order, each on the result of the one before, and ignore letter case. Here
    // img_001 becomes Photo_001 by the first and then P-001 by the second, so swapping the two
    // pairs would give another name.
    job.Replacements = {{QStringLiteral("IMG"), QStringLiteral("Photo")}, {QStringLiteral("photo_"), QStringLiteral("P-")}};
    job.Options.OutputDir = out;
    // Placeholders are matched in any letter case, and the @ comes out as a # in the name. With a
    // width of 8 the mask yields #P-001_8.jpg.
    job.Options.Mask = QStringLiteral("@#FilePartNoExt#_#width##EXTPART#");
    const ResizeLog r = runResize(job, ini);
    EXPECT_EQ(r.result.Created, 2);
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/big/#P-001_8.jpg"))) << r.log.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/#P-001_4.jpg")));
    EXPECT_TRUE(r.logged(QStringLiteral("Running Replacement Table - [2] items.")));

    // A blank mask is the default one; an empty output folder means the source's folder.
    job.Options.Mask = QStringLiteral("  ");
    job.Options.OutputDir.clear();
    job.Replacements.clear();
    job.Sizes = {{QStringLiteral("B"), QString()}};
    const ResizeLog d = runResize(job, ini);
    EXPECT_TRUE(d.logged(QStringLiteral("File Mask: ") + BatchResizeDefaultMask));
    // The size in the name also shows that fitting is off by default: 20x10 fitted into 4x3 would
    // be 4x2.
    EXPECT_TRUE(QFileInfo::exists(src + QStringLiteral("/img_001 - 4 x 3.jpg")));
}

TEST(BatchResizeRun, NeverWritesOverASourceOrAnEarlierOutput)
{
    const QString ini = presetFile({{QStringLiteral("A"), 8, 6, QString()}, {QStringLiteral("B"), 4, 3, QString()}});
    const QString src = TestUtil::freshDir(QStringLiteral("src"));
    TBatchResizeJob job;
    // One landscape and one portrait source, so each output can be traced to its source by its
    // size: preset A gives 8x6 for a.png and 6x8 for b.png.
    job.Files = {writeImage(src + QStringLiteral("/a.png"), 20, 10), writeImage(src + QStringLiteral("/b.png"), 10, 20)};
    job.Sizes = {{QStringLiteral("A"), QString()}, {QStringLiteral("B"), QString()}};
    job.Options.SameAsSource = true;
    job.Options.Mask = QStringLiteral("#FILEPART#");  // every output named as its source
    // Taken before the run so that a source or an earlier output moved to the trash would show up
    // as a difference afterwards.
    const QStringList trashedBefore = trashedNames();
    const ResizeLog r = runResize(job, ini);
    EXPECT_EQ(r.result.Created, 4);
    EXPECT_EQ(sizeOf(job.Files[0]), QSize(20, 10));
    EXPECT_EQ(sizeOf(job.Files[1]), QSize(10, 20));
    // The first size finds a.png taken by the source and moves on to (2). The second finds both
    // names taken and gets (3). Numbering starts again for b.png because its names are still free.
    EXPECT_EQ(sizeOf(src + QStringLiteral("/a (2).png")), QSize(8, 6));
    EXPECT_EQ(sizeOf(src + QStringLiteral("/a (3).png")), QSize(4, 3));
    EXPECT_EQ(sizeOf(src + QStringLiteral("/b (2).png")), QSize(6, 8));
    EXPECT_EQ(sizeOf(src + QStringLiteral("/b (3).png")), QSize(3, 4));
    EXPECT_EQ(trashedNames(), trashedBefore);
    EXPECT_TRUE(r.logged(QStringLiteral("a.png - Is a source or an output of this run, writing [")));

    // Two sources whose replaced names meet on one output name: both results are kept.
    const QString out = TestUtil::freshDir(QStringLiteral("out"));
    job.Options.SameAsSource = false;
    job.Options.OutputDir = out;
    // The mask leaves out the source name, so both files ask for same.png. Neither is a source in
    // this folder, so it is the record of this run's own outputs that must send the second one to
    // (2).
    job.Options.Mask = QStringLiteral("same#EXTPART#");
    job.Sizes = {{QStringLiteral("A"), QString()}};
    const ResizeLog t = runResize(job, ini);
    EXPECT_EQ(t.result.Created, 2);
    EXPECT_EQ(sizeOf(out + QStringLiteral("/same.png")), QSize(8, 6));
    EXPECT_EQ(sizeOf(out + QStringLiteral("/same (2).png")), QSize(6, 8));
}

TEST(BatchResizeRun, ExistingOutputsGoToTheTrashOrAreKeptByTheOptions)
{
    const QString ini = presetFile({{QStringLiteral("A"), 8, 6, QString()}});
    const QString src = TestUtil::freshDir(QStringLiteral("src"));
    const QString out = TestUtil::freshDir(QStringLiteral("out"));
    TBatchResizeJob job;
    job.Files = {writeImage(src + QStringLiteral("/a.png"), 20, 10)};
    job.Sizes = {{QStringLiteral("A"), QString()}};
    job.Options.OutputDir = out;
    job.Options.Mask = QStringLiteral("kept#EXTPART#");
    // The content is deliberately not a picture: reading back "older" proves the file was not
    // touched, and reading a picture size later proves it was replaced.
    const QString existing = TestUtil::writeFile(out + QStringLiteral("/kept.png"), "older");

    job.Options.Overwrite = false;
    const ResizeLog off = runResize(job, ini);
    // An output left out because of the options counts as skipped, not as failed, and nothing is
    // created for it.
    EXPECT_EQ(off.result.Skipped, 1);
    EXPECT_EQ(off.result.Created, 0);
    EXPECT_EQ(TestUtil::readFile(existing), QByteArray("older"));
    EXPECT_TRUE(off.logged(QStringLiteral("Skipping [kept.png] - Due to options")));

    job.Options.Overwrite = true;
    // Taken after the first run, so the growth by one checked below belongs to the overwriting
    // run.
    const QStringList before = trashedNames();
    const ResizeLog on = runResize(job, ini);
    EXPECT_EQ(on.result.Created, 1);
    // A file left from before the run gives up its name, unlike an output of the same run, which
    // makes the newcomer take a numbered one.
    EXPECT_EQ(sizeOf(existing), QSize(8, 6));
    EXPECT_EQ(trashedNames().size(), before.size() + 1);
    EXPECT_TRUE(on.logged(QStringLiteral("kept.png - Existed - Automatically removed to Recycle Bin.")));
}

TEST(BatchResizeRun, RefusesSubFoldersAndMasksLeadingOutOfTheOutputFolder)
{
    const QString ini = presetFile({{QStringLiteral("A"), 8, 6, QString()}});
    {
        // A preset imported with a folder that climbs out, as a Windows-made file stores it.
        TBigIniFile f(ini);
        // Width and Height are valid here, so the preset itself is usable and the folder is the
        // sole ground for refusing it.
        f.WriteInteger(QStringLiteral("SizePreset_Up"), QStringLiteral("Width"), 8);
        f.WriteInteger(QStringLiteral("SizePreset_Up"), QStringLiteral("Height"), 6);
        f.WriteString(QStringLiteral("SizePreset_Up"), QStringLiteral("Dir"), QStringLiteral("..\\..\\x\\"));
        ASSERT_TRUE(f.UpdateFile());
    }
    const QString root = TestUtil::freshDir(QStringLiteral("root"));
    // The output folder lies two levels below root so that ../../x resolves to root/x, which is
    // the outside folder.
    const QString out = root + QStringLiteral("/o/d");
    const QString outside = root + QStringLiteral("/x");
    QDir().mkpath(out);
    // The outside folder really exists; otherwise a failed write could pass for a refusal.
    QDir().mkpath(outside);
    // A path through this link looks as if it stays below the output folder. It is caught only if
    // links are resolved before the folders are compared.
    ASSERT_TRUE(QFile::link(outside, out + QStringLiteral("/link")));
    // The default mask applied to a.png at 8x6, used by the cases that set no mask.
    const QString defaultName = QStringLiteral("/a - 8 x 6.png");

    struct Case {
        const char* what;
        QString preset, subFolder, mask;
        QString escaped;  // where the output would land without the check
    };
    // The cases reach the outside folder by the row's sub-folder, by a preset's stored folder, by
    // the mask and through a link, with relative and absolute paths. The preset case also needs
    // backslashes to count as separators, or the climb would not be recognised.
    const Case cases[] = {
        {"sub-folder", QStringLiteral("A"), QStringLiteral("../../x"), QString(), outside + defaultName},
        {"preset folder", QStringLiteral("Up"), BatchResizePresetDir(ini, QStringLiteral("Up")), QString(),
         outside + defaultName},
        {"mask with ../", QStringLiteral("A"), QString(), QStringLiteral("../../x/#FILEPART#"),
         outside + QStringLiteral("/a.png")},
        {"absolute mask", QStringLiteral("A"), QString(), outside + QStringLiteral("/abs#EXTPART#"),
         outside + QStringLiteral("/abs.png")},
        {"absolute sub-folder", QStringLiteral("A"), outside, QString(), outside + defaultName},
        {"link leading out", QStringLiteral("A"), QStringLiteral("link"), QString(), outside + defaultName},
    };
    const QString src = TestUtil::freshDir(QStringLiteral("src"));
    const QString source = writeImage(src + QStringLiteral("/a.png"), 20, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file waits at the exact place where the output would land, so overwriting it, trashing
        // it or writing beside it under a numbered name would each be noticed.
        const QString existing = TestUtil::writeFile(c.escaped, "keep");
        TBatchResizeJob job;
        job.Files = {source};
        job.Sizes = {{c.preset, c.subFolder}};
        job.Options.OutputDir = out;
        // With overwriting allowed, the waiting file cannot be what holds the job back, so the
        // refusal has to come from the folder check.
        job.Options.Overwrite = true;
        if (!c.mask.isEmpty())
            job.Options.Mask = c.mask;
        const QStringList trashedBefore = trashedNames();
        const ResizeLog r = runResize(job, ini);
        EXPECT_EQ(r.result.Created, 0) << r.log.join('\n').toStdString();
        // A refused output counts as a failure and is not redirected to some other place.
        EXPECT_EQ(r.result.Failed, 1);
        EXPECT_TRUE(r.logged(QStringLiteral("] - leads outside the output folder [")));
        EXPECT_EQ(TestUtil::readFile(existing), QByteArray("keep"));
        EXPECT_EQ(trashedNames(), trashedBefore);
        EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList{QFileInfo(existing).fileName()});
        // The next case expects a single file in the outside folder, so this one has to go first.
        QFile::remove(existing);
    }

    // Folders below the output folder, named by the row or by the mask, are still written.
    TBatchResizeJob job;
    job.Files = {source};
    // The rule is about where the path ends, not about the dots in it: in/../small resolves to
    // small, which is inside.
    job.Sizes = {{QStringLiteral("A"), QStringLiteral("in/../small")}};
    job.Options.OutputDir = out;
    job.Options.Mask = QStringLiteral("#FILEPARTNOEXT#/#WIDTH##EXTPART#");
    const ResizeLog ok = runResize(job, ini);
    EXPECT_EQ(ok.result.Created, 1) << ok.log.join('\n').toStdString();
    // The row gives small, the mask adds a folder named after the source, and 8 is the width. The
    // test made neither folder, so the job has to create both.
    EXPECT_EQ(sizeOf(out + QStringLiteral("/small/a/8.png")), QSize(8, 6));
}

TEST(BatchResizeRun, FailuresAreCountedAndReported)
{
    const QString ini = presetFile({{QStringLiteral("A"), 8, 6, QString()}});
    {   // A preset without its height is broken.
        TBigIniFile f(ini);
        f.WriteInteger(QStringLiteral("SizePreset_Half"), QStringLiteral("Width"), 5);
        ASSERT_TRUE(f.UpdateFile());
    }
    const QString src = TestUtil::freshDir(QStringLiteral("src"));
    const QString out = TestUtil::freshDir(QStringLiteral("out"));
    // A plain file stands where the folder file would be needed, so file/sub cannot be created
    // below it.
    const QString blocker = TestUtil::writeFile(out + QStringLiteral("/file"), "x");
    TBatchResizeJob job;
    // One good picture, one file that is not a picture and one path where nothing exists, so that
    // each kind of failure is met in a single run that must carry on past it.
    job.Files = {writeImage(src + QStringLiteral("/good.png"), 20, 10), TestUtil::writeFile(src + QStringLiteral("/bad.png"), "no image"),
                 src + QStringLiteral("/gone.png")};
    job.Sizes = {{QStringLiteral("A"), QString()}, {QStringLiteral("Half"), QString()}, {QStringLiteral("Gone"), QString()},
                 {QStringLiteral("A"), QStringLiteral("file/sub")}};  // a folder that cannot be made
    job.Options.OutputDir = out;
    const ResizeLog r = runResize(job, ini);
    EXPECT_EQ(r.result.Created, 1);
    // good: two broken presets and the blocked folder; bad: four empty-source rows; gone: four.
    EXPECT_EQ(r.result.Failed, 3 + 4 + 4);
    EXPECT_TRUE(r.logged(QStringLiteral("[Half] - Skipping, Corrupt Preset!")));
    EXPECT_TRUE(r.logged(QStringLiteral("[Gone] - Skipping, Corrupt Preset!")));
    EXPECT_TRUE(r.logged(QStringLiteral("Error Loading [") + job.Files[1]));
    EXPECT_TRUE(r.logged(QStringLiteral("Source Image is Empty - Skipped - [") + job.Files[1]));
    EXPECT_TRUE(r.logged(QStringLiteral("File Not Found - Skipped - [") + job.Files[2]));
    EXPECT_TRUE(r.logged(QStringLiteral("Failed To Create - [")));
    EXPECT_TRUE(r.logged(QStringLiteral("Failed: [11]")));
    EXPECT_EQ(TestUtil::readFile(blocker), QByteArray("x"));
}

TEST(BatchResizeRun, StopEndsBetweenResizesWithCompleteFilesOnly)
{
    const QString ini = presetFile({{QStringLiteral("A"), 8, 6, QString()}, {QStringLiteral("B"), 4, 3, QString()}});
    const QString src = TestUtil::freshDir(QStringLiteral("src"));
    const QString out = TestUtil::freshDir(QStringLiteral("out"));
    TBatchResizeJob job;
    job.Files = {writeImage(src + QStringLiteral("/a.png"), 20, 10), writeImage(src + QStringLiteral("/b.png"), 20, 10)};
    job.Sizes = {{QStringLiteral("A"), QString()}, {QStringLiteral("B"), QString()}};
    job.Options.OutputDir = out;
    // The rows of one file are finished before the next file starts, so the first resize is a.png
    // with A and the second a.png with B. The stop takes effect before the second writes anything,
    // and b.png is not reached.
    const ResizeLog r = runResize(job, ini, 2);  // stop set as the second resize starts
    EXPECT_TRUE(r.result.Stopped);
    EXPECT_EQ(r.result.Created, 1);
    // The exact listing also rules out a partial or temporary file left behind by the stop.
    EXPECT_EQ(filesIn(out), QStringList{QStringLiteral("a - 8 x 6.png")});
    EXPECT_EQ(sizeOf(out + QStringLiteral("/a - 8 x 6.png")), QSize(8, 6));
    EXPECT_TRUE(r.logged(QStringLiteral("Job Terminated @ ")));
    // A stopped run ends with its own closing line and leaves out the count of files processed.
    EXPECT_FALSE(r.logged(QStringLiteral("Files Processed: ")));
    int terminated = 0;
    while (terminated < r.log.size() && !r.log[terminated].startsWith(QStringLiteral("Job Terminated @ ")))
        ++terminated;
    // Guards the index below: at 0 there would be no line before it. If the closing line is
    // missing, the search ends at the size of the log and the next check reads the last line
    // instead.
    ASSERT_GT(terminated, 0);
    EXPECT_EQ(r.log[terminated - 1], QString(55, QLatin1Char('-')));

    // Nothing to do: the header and the end lines only.
    job.Sizes.clear();
    const ResizeLog empty = runResize(job, ini);
    EXPECT_TRUE(empty.logged(QStringLiteral("Total Operations: 0")));
    // The one file is the output of the stopped run; the empty run adds nothing.
    EXPECT_EQ(filesIn(out).size(), 1);
}

TEST(BatchResizeJobFile, RoundTripsAndDropsRowsWithoutASecondPiece)
{
    const QString dir = TestUtil::freshDir();
    // The file exists beforehand with a key the job does not know. Saving must update the file and
    // keep such keys, not write it anew.
    const QString path = TestUtil::writeFile(dir + QStringLiteral("/j.vtbrj"), "[Options]\r\nNote=mine\r\n\r\n");
    TBatchResizeJob job;
    // The order is not alphabetical, one path has a space and a capital, and neither file exists.
    // Loading must give back the paths as they are, without sorting, folding or testing them.
    job.Files = {dir + QStringLiteral("/b.png"), dir + QStringLiteral("/A b/a.jpg")};
    job.Sizes = {{QStringLiteral("Web"), QStringLiteral("web/")}, {QStringLiteral("Thumb"), QString()}};
    // A pair with an empty second text is a valid entry and must survive the round trip.
    job.Replacements = {{QStringLiteral("IMG"), QStringLiteral("Photo")}, {QStringLiteral("x"), QString()}};
    job.Options.Proportional = true;
    job.Options.FastResize = true;
    job.Options.SameAsSource = true;
    job.Options.Overwrite = false;
    job.Options.OutputDir = QStringLiteral("/tmp/typed");  // kept as typed
    job.Options.ResampleFilter = 4;
    job.Options.Mask = QStringLiteral("#FILEPART#_#INDEX#");
    ASSERT_TRUE(SaveBatchResizeJob(path, job));

    TBatchResizeJob back;
    LoadBatchResizeJob(path, back);
    EXPECT_EQ(back.Files, job.Files);
    EXPECT_EQ(back.Sizes, job.Sizes);
    EXPECT_EQ(back.Replacements, job.Replacements);
    EXPECT_EQ(back.Options, job.Options);
    const TBigIniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Options"), QStringLiteral("Note"), QString()), QStringLiteral("mine"));
    // Entries are numbered from 1. The extra bars matter: they keep an empty sub-folder as a real
    // second piece, so the row is not dropped on loading.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Sizes"), QStringLiteral("2"), QString()), QStringLiteral("Thumb|||||"));

    // NoBar has no second piece, and the lone bar at the end of Trailing| does not make one, so
    // both rows are dropped. Pieces after the second are ignored, which leaves Ok with sub.
    const QString odd = TestUtil::writeFile(dir + QStringLiteral("/odd.vtbrj"),
        "[Sizes]\r\nCount=3\r\n1=NoBar\r\n2=Trailing|\r\n3=Ok|sub|x\r\n");
    // The job still holds the values loaded above, so this also checks that loading replaces the
    // old content. Without an Options section the options go back to their defaults.
    LoadBatchResizeJob(odd, back);
    ASSERT_EQ(back.Sizes.size(), 1u);
    EXPECT_EQ(back.Sizes[0], (TBatchResizeSize{QStringLiteral("Ok"), QStringLiteral("sub")}));
    EXPECT_EQ(back.Options, TBatchResizeOptions{});

    // A missing file gives an empty job with default options, not the job loaded before.
    LoadBatchResizeJob(dir + QStringLiteral("/missing.vtbrj"), back);
    EXPECT_TRUE(back.Files.isEmpty());
    EXPECT_EQ(back.Options, TBatchResizeOptions{});
}

TEST(BatchResizePresets, OffersThePresetsTheSettingsPageStores)
{
    const QString ini = presetFile({{QStringLiteral("Web"), 800, 600, QStringLiteral("web")},
                                    {QStringLiteral("Thumb"), 160, 120, QString()}});
    // The titles come in the order they were stored, not sorted.
    EXPECT_EQ(BatchResizePresetTitles(ini), (QStringList{QStringLiteral("Web"), QStringLiteral("Thumb")}));
    // The folder is stored as web and handed out with a closing slash.
    EXPECT_EQ(BatchResizePresetDir(ini, QStringLiteral("Web")), QStringLiteral("web/"));
    // A stored but empty folder stays empty, which is different from the absent key tested next.
    EXPECT_EQ(BatchResizePresetDir(ini, QStringLiteral("Thumb")), QString());
    // A section without a Dir key: the title stands in.
    TBigIniFile f(ini);
    f.WriteInteger(QStringLiteral("SizePreset_Bare"), QStringLiteral("Width"), 10);
    // The lookup is given the path and not this object, so the new key has to be on disk first.
    ASSERT_TRUE(f.UpdateFile());
    EXPECT_EQ(BatchResizePresetDir(ini, QStringLiteral("Bare")), QStringLiteral("Bare/"));
    // Preset sections are found in any letter case.
    TBatchResizeJob job;
    const QString src = TestUtil::freshDir(QStringLiteral("src"));
    job.Files = {writeImage(src + QStringLiteral("/a.png"), 20, 10)};
    job.Sizes = {{QStringLiteral("THUMB"), QString()}};
    job.Options.OutputDir = TestUtil::freshDir(QStringLiteral("out"));
    EXPECT_EQ(runResize(job, ini).result.Created, 1);
}

TEST(BatchResizeWindow, OffersStoredPresetsAndRunsTheJobItOpened)
{
    // The job kinds have to be registered before a dialog can be created by its number below.
    RegisterBatchJobs();
    const QString mainIni = Host().MainIniFile();
    QDir().mkpath(QFileInfo(mainIni).path());
    // This ini belongs to the host and not to the test, so presets left in it are cleared first;
    // the offered list is compared exactly further down.
    ASSERT_TRUE(ClearSizePresets(mainIni).Ok());
    ASSERT_TRUE(AddSizePreset(mainIni, {QStringLiteral("Web"), 8, 6, QStringLiteral("web")}).Ok());
    ASSERT_TRUE(AddSizePreset(mainIni, {QStringLiteral("Thumb"), 4, 3, QString()}).Ok());

    const QString dir = TestUtil::freshDir();
    TBatchResizeJob job;
    job.Files = {writeImage(dir + QStringLiteral("/a.png"), 20, 10)};
    // Gone names no stored preset. It loads as a normal row and becomes the one failure of the
    // run.
    job.Sizes = {{QStringLiteral("Web"), QStringLiteral("w")}, {QStringLiteral("Gone"), QString()}};
    job.Replacements = {{QStringLiteral("a"), QStringLiteral("b")}};
    job.Options.OutputDir = dir + QStringLiteral("/out");
    job.Options.ResampleFilter = 3;
    const QString path = dir + QStringLiteral("/j.vtbrj");
    ASSERT_TRUE(SaveBatchResizeJob(path, job));

    QWidget* created = CreateJobDialog(100, SharedTestServices(), nullptr, path);
    ASSERT_NE(created, nullptr);
    // A QPointer turns null when the window is destroyed, which the end of the test relies on.
    QPointer<TfrmDLGBatchResize> w = qobject_cast<TfrmDLGBatchResize*>(created);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->property("batchTag").toInt(), 100);
    EXPECT_EQ(w->FileName, path);
    // Filling the window from the file must not count as an edit.
    EXPECT_FALSE(w->Modified);
    EXPECT_EQ(w->CurrentJob().Sizes, job.Sizes);
    EXPECT_EQ(w->CurrentJob().Options, job.Options);
    w->show();
    QStringList offered;
    for (int i = 0; i < w->cboPresets->count(); ++i)
        offered << w->cboPresets->itemText(i);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Web"), QStringLiteral("Thumb")}));

    // Choosing a preset proposes its stored sub-folder; Add makes a row of it.
    w->cboPresets->setCurrentIndex(0);
    // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
    // user, so the test emits it.
    emit w->cboPresets->activated(0);
    EXPECT_EQ(w->txtSubDirectory->text(), QStringLiteral("web/"));
    // The button is enabled from the event loop and not at once, and a click on a disabled button
    // does nothing. The deadline keeps a failure from hanging the test.
    QDeadlineTimer enabled(5000);
    while (!w->btnAdd->isEnabled() && !enabled.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    w->btnAdd->click();
    // The two rows of the opened job and the one just added.
    ASSERT_EQ(w->lvSizes->topLevelItemCount(), 3);
    EXPECT_EQ(w->lvSizes->topLevelItem(2)->text(1), QStringLiteral("web/"));
    EXPECT_TRUE(w->Modified);
    // Replacement texts lose folder separators and colons as they are typed.
    w->txtFrom->setText(QStringLiteral("a\\b/c:d"));
    EXPECT_EQ(w->txtFrom->text(), QStringLiteral("abcd"));

    // The spy is connected before the run starts so that the signal cannot be missed.
    QSignalSpy done(w.data(), &TfrmDLGBatchResize::runFinished);
    w->actExeGoExecute();
    // Checked before events run again: the command must be disabled at once, or a second run could
    // be started over the first.
    EXPECT_FALSE(w->actExeGo->isEnabled());
    ASSERT_TRUE(done.wait(10000));
    EXPECT_TRUE(w->actExeGo->isEnabled());
    // One file times three rows: w and web each give a picture, and Gone fails. The replacement of
    // a by b explains the output names below.
    EXPECT_EQ(w->LastResult().Created, 2);
    EXPECT_EQ(w->LastResult().Failed, 1);
    EXPECT_EQ(sizeOf(dir + QStringLiteral("/out/w/b - 8 x 6.png")), QSize(8, 6));
    EXPECT_EQ(sizeOf(dir + QStringLiteral("/out/web/b - 8 x 6.png")), QSize(8, 6));
    ASSERT_GT(w->lbLog->count(), 0);
    EXPECT_TRUE(w->lbLog->item(0)->text().contains(QStringLiteral(" -:- Job Start @ ")));
    EXPECT_TRUE(w->lbLog->item(w->lbLog->count() - 1)->text().endsWith(QString(55, QLatin1Char('-'))));

    const QString path2 = dir + QStringLiteral("/k.vtbrj");
    ASSERT_TRUE(w->SaveToFile(path2));
    EXPECT_FALSE(w->Modified);
    TBatchResizeJob back;
    LoadBatchResizeJob(path2, back);
    EXPECT_EQ(back.Sizes.size(), 3u);
    EXPECT_EQ(back.Replacements, job.Replacements);
    w->close();
    // The window goes away through the event loop after closing, so events are run until the
    // pointer turns null or five seconds have passed.
    QDeadlineTimer deadline(5000);
    while (w && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(w.isNull());
}

TEST(BatchResizeRun, OutputsReplaceLinksAndKeepWhatTheTrashRefusesOrAFullDiskCannotReplace)
{
    const QString ini = presetFile({{QStringLiteral("A"), 8, 6, QString()}});
    const QString src = TestUtil::freshDir(QStringLiteral("src"));
    TBatchResizeJob job;
    job.Files = {writeImage(src + QStringLiteral("/a.png"), 20, 10)};
    job.Sizes = {{QStringLiteral("A"), QString()}};
    job.Options.Mask = QStringLiteral("kept#EXTPART#");
    job.Options.Overwrite = true;

    // A dangling link at the output name is replaced by the picture, never written through.
    const QString root = TestUtil::freshDir();
    const QString out = root + QStringLiteral("/out");
    QDir().mkpath(out);
    // The folder of the target does not exist either, so the link leads nowhere. A plain existence
    // test follows links and would report the output name as free.
    const QString ghost = root + QStringLiteral("/outside/ghost.png");
    ASSERT_TRUE(QFile::link(ghost, out + QStringLiteral("/kept.png")));
    job.Options.OutputDir = out;
    const ResizeLog linked = runResize(job, ini);
    EXPECT_EQ(linked.result.Created, 1);
    // isSymLink looks at the entry itself and not at its target, so this shows that the name now
    // holds a real file.
    EXPECT_FALSE(QFileInfo(out + QStringLiteral("/kept.png")).isSymLink());
    EXPECT_EQ(sizeOf(out + QStringLiteral("/kept.png")), QSize(8, 6));
    EXPECT_FALSE(QFileInfo::exists(ghost));

    // An output the trash refuses stays as it was.
    const QString old = TestUtil::writeFile(out + QStringLiteral("/kept.png"), "older");
    {
        // The refusal is meant for this block alone; the disk test below runs outside it.
        TestUtil::TrashRefuses refuse;
        const ResizeLog refused = runResize(job, ini);
        // When the older file cannot be moved to the trash the output fails. Overwriting it
        // directly would lose what the trash was to keep.
        EXPECT_EQ(refused.result.Failed, 1);
        EXPECT_TRUE(refused.logged(QStringLiteral("kept.png - Existed - Failed to Recycle!")));
        EXPECT_EQ(TestUtil::readFile(old), QByteArray("older"));
    }

    // On a nearly full disk the output fails and the older one stays.
    TestUtil::SmallDisk disk(300 * 1024);
    // Mounting depends on the rights and the system the test runs under. The link and trash checks
    // above have already been made by then.
    if (!disk.ok())
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    job.Sizes = {{QStringLiteral("B"), QString()}};
    const QString big = presetFile({{QStringLiteral("B"), 400, 200, QString()}});
    // The picture must not compress well, or the PNG might fit into the space left. The source
    // already has the preset's size of 400x200, so the pattern is not smoothed away by scaling.
    QImage noisy(400, 200, QImage::Format_RGB32);
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x)
            noisy.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
    ASSERT_TRUE(noisy.save(job.Files[0]));
    job.Options.OutputDir = disk.path();
    const QString smallOld = TestUtil::writeFile(disk.path() + QStringLiteral("/kept.png"), "older");
    // The disk is filled after the older file is in place, leaving 8 KiB for an output that needs
    // more.
    disk.leaveFree(8 * 1024);
    const ResizeLog full = runResize(job, big);
    EXPECT_EQ(full.result.Failed, 1);
    EXPECT_EQ(full.result.Created, 0);
    EXPECT_TRUE(full.logged(QStringLiteral("Disk full")));
    // The older output may be given up only once its replacement is complete, so a write that
    // breaks off must leave it as it was.
    EXPECT_EQ(TestUtil::readFile(smallOld), QByteArray("older"));
}

TEST(BatchResizeWindow, OpenAndAddDirectoryDialogsCarryTheirOwnTitles)
{
    // An instance of its own, so that the recorded pickers come from this window alone.
    TTestServices services;  // pickers answered Cancel
    auto* w = new TfrmDLGBatchResize(services);
    w->show();
    const std::pair<QAction*, QString> cases[] = {
        {w->actFileOpen, QStringLiteral("open: OPen Batch Resize Job...")},
        {w->actContentAddDirectory, QStringLiteral("folder: Add files to from directory to job...")},
    };
    for (const auto& [action, title] : cases) {
        // Emptied before each command so that the comparison shows exactly one picker, opened by
        // this action.
        services.Pickers.clear();
        action->trigger();
        EXPECT_EQ(services.Pickers, QStringList{title});
    }
    w->Modified = false;
    // Deleted by hand so that the window is gone before the services it was built with leave
    // scope.
    delete w;
}

// The window's file list: one row per exact path in order, the size at once and the digest
// from a worker, and its Check, Delete and Clear commands.
TEST(BatchResizeWindow, FileListReadsDigestsInTheBackgroundAndKeepsItsCommands)
{
    TfrmDLGBatchResize w(SharedTestServices());
    const QString dir = TestUtil::freshDir();
    const QString a = writeImage(dir + QStringLiteral("/a.png"), 6, 4);
    const QString b = writeImage(dir + QStringLiteral("/b.png"), 3, 3);
    // Occupying the pool keeps the digest workers from running, so the empty digest cell checked
    // below is certain and not a matter of timing.
    TPoolHold hold(IOPool());
    ASSERT_TRUE(hold.Held());
    w.AddFile(a);
    w.AddFile(dir + QStringLiteral("/gone.png"));
    w.AddFile(b);
    w.AddFile(a);
    // Adding a.png again changes nothing and leaves it at its first position. The missing file
    // still gets a row, which the Check command needs later.
    EXPECT_EQ(w.FileList(), QStringList({a, dir + QStringLiteral("/gone.png"), b}));
    EXPECT_EQ(w.lvFiles->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("MD5"));
    EXPECT_EQ(w.lvFiles->Cell(2, 0), dir + QLatin1Char('/'));
    EXPECT_EQ(w.lvFiles->Cell(2, 1), QStringLiteral("b.png"));
    // The size is there while the pool is still held, so it does not wait for a worker.
    EXPECT_FALSE(w.lvFiles->Cell(2, 2).isEmpty());
    EXPECT_TRUE(w.lvFiles->Cell(0, 3).isEmpty()) << "the digest was taken on the GUI thread";
    // Has to come before the wait, which could not finish while the workers are held back.
    hold.Release();
    ASSERT_TRUE(w.lvFiles->WaitForProperties(10000));
    EXPECT_EQ(w.lvFiles->Cell(0, 3), FileMD5(a));
    EXPECT_EQ(w.lvFiles->Cell(2, 3), FileMD5(b));

    // The answers are set up before the command is triggered, because a modal dialog does not
    // return from trigger until it is closed. The warning is accepted through a queued call, so it
    // closes after the handler has returned.
    WhenModal<TfrmAsk>([](TfrmAsk* d) { d->BitBtn1->click(); });
    WhenModal<TfrmDLGWarning>([](TfrmDLGWarning* d) { QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection); });
    // The command becomes enabled through the event loop, and triggering a disabled action does
    // nothing.
    ASSERT_TRUE(WaitUntil([&] { return w.actContentCheck->isEnabled(); }, 5000));
    w.actContentCheck->trigger();
    EXPECT_EQ(w.FileList(), QStringList({a, b}));
    // Check has removed the missing file, so row 1 is now b.png.
    w.lvFiles->SetRowSelected(1, true);
    ASSERT_TRUE(WaitUntil([&] { return w.actContentDelete->isEnabled(); }, 5000));
    WhenModal<TfrmAsk>([](TfrmAsk* d) { d->BitBtn1->click(); });
    w.actContentDelete->trigger();
    EXPECT_EQ(w.FileList(), QStringList({a}));
    EXPECT_EQ(w.lvFiles->Cell(0, 3), FileMD5(a)) << "a row kept lost what was read for it";
    WhenModal<TfrmAsk>([](TfrmAsk* d) { d->BitBtn1->click(); });
    w.actContentClear->trigger();
    EXPECT_TRUE(w.FileList().isEmpty());
}
