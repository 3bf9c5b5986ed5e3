// The conversion run: formats and sizes of the written files, name collisions, the source
// never being overwritten, failures counted and reported, Stop.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "BatchFixtures.h"
#include "foundation/uAtomicWrite.h"
#include "foundation/uImageIO.h"

#include <cerrno>
#include <unistd.h>

using namespace BatchFixtures;

namespace {
// Callers pass the folder without its trailing slash. The other options keep their defaults, among
// them Overwrite, which is on, so tests that need other values set them on the returned copy.
TBatchConvertOptions toFolder(const QString& dir, int format)
{
    TBatchConvertOptions o;
    o.OutputDir = dir + QLatin1Char('/');
    o.OutputFormat = format;
    return o;
}

// A file that cannot be opened gives an empty array, so a missing output shows up as a failed
// signature comparison.
QByteArray head(const QString& path, int n)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}
}

// Converts the same two pictures to each format and checks the name, the leading bytes and the
// decoded size, so a file with the right extension but other contents is caught.
TEST(BatchConvertRun, WritesEachFormatWithItsSignatureAndTheSourceSize)
{
    struct Case {
        int format;
        const char* ext;  // the name that must be written
        QByteArray magic;
        // Offset of the signature in the file. For WebP it is 8, after the RIFF tag and the
        // length: 8 + 4 = 12 bytes are read and mid(8) leaves WEBP.
        int magicAt;
    };
    const Case cases[] = {
        {0, ".jpg", QByteArray("\xFF\xD8\xFF", 3), 0},
        {1, ".png", QByteArray("\x89PNG", 4), 0},
        {3, ".webp", QByteArray("WEBP"), 8},
        {4, ".bmp", QByteArray("BM"), 0},
        {5, ".png", QByteArray("\x89PNG", 4), 0},  // no GIF writer: PNG under a ".png" name
        {9, ".png", QByteArray("\x89PNG", 4), 0},  // unknown code: PNG
    };
    const QString src = TestUtil::freshDir(QStringLiteral("src"));
    // One picture is wide and the other tall, so swapped sides or mixed-up pictures change the
    // sizes checked below.
    const QStringList files = {writeImage(src + QStringLiteral("/wide.png"), 16, 6),
                               writeImage(src + QStringLiteral("/tall.jpg"), 6, 14)};
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // AVIF is tried only when an encoder is present. Its signature starts at 4 because the box
    // length takes the first four bytes.
    if (!AvifEncoderName().isEmpty())
        all.push_back({2, ".avif", QByteArray("ftypavif"), 4});
    for (const Case& c : all) {
        SCOPED_TRACE(c.format);
        // Formats 1, 5 and 9 all write wide.png and tall.png, so each format starts with a fresh
        // folder; otherwise the outputs of one would be existing targets for the next.
        const QString out = TestUtil::freshDir(QStringLiteral("out"));
        const RunLog r = run(files, toFolder(out, c.format));
        EXPECT_EQ(r.result.Converted, 2);
        EXPECT_EQ(r.result.Failed, 0);
        EXPECT_FALSE(r.result.Stopped);
        const QString wide = out + QStringLiteral("/wide") + QLatin1String(c.ext);
        const QString tall = out + QStringLiteral("/tall") + QLatin1String(c.ext);
        // Exactly two files may be there, so an extra output or one under another extension fails
        // here, and the message lists the names found.
        ASSERT_EQ(QDir(out).entryList(QDir::Files).size(), 2) << QDir(out).entryList(QDir::Files).join(',').toStdString();
        EXPECT_EQ(head(wide, c.magicAt + c.magic.size()).mid(c.magicAt), c.magic);
        const ImageResult w = LoadImageFile(wide);
        const ImageResult t = LoadImageFile(tall);
        ASSERT_TRUE(w.ok() && t.ok());
        EXPECT_EQ(w.image.size(), QSize(16, 6));
        EXPECT_EQ(t.image.size(), QSize(6, 14));
        EXPECT_TRUE(r.logged(QStringLiteral("Converted: [") + files[0] + QStringLiteral(" - To [")));
    }
}

TEST(BatchConvertRun, FrameOfTheLogForAnEmptyList)
{
    const QString out = TestUtil::freshDir();
    const RunLog r = run({}, toFolder(out, 1));
    // The checks below index the log from both ends, so a shorter log has to end the test here.
    ASSERT_GE(r.log.size(), 10);
    EXPECT_EQ(r.log.first(), QString(37, QLatin1Char('-')));
    EXPECT_EQ(r.log[2], QStringLiteral("Converting: [0] files."));
    EXPECT_EQ(r.log[3], QStringLiteral("Output Type: PNG Images"));
    EXPECT_EQ(r.log[4], QStringLiteral("Output To: ") + out + QLatin1Char('/'));
    // The closing block is counted from the end because file lines would come before it: in a log
    // of ten lines this is index 6.
    EXPECT_TRUE(r.log[r.log.size() - 4].startsWith(QStringLiteral("Run completed @ ")));
    EXPECT_TRUE(r.log.last() == QString(37, QLatin1Char('-')));
}

// Both sources map to x.png. The first listed keeps the name and the second gets x (2).png; the
// sizes, 8 x 8 and 4 x 2, tell which picture went where.
TEST(BatchConvertRun, SameNameSourcesAreAllKeptUnderFreeNames)
{
    const QString root = TestUtil::freshDir();
    const QString a = writeImage(root + QStringLiteral("/a/x.png"), 8, 8);
    const QString b = writeImage(root + QStringLiteral("/b/x.jpg"), 4, 2);
    const QString out = root + QStringLiteral("/out");
    QDir().mkpath(out);
    // Overwrite is on by default, so an output of this same run could be mistaken for an old file
    // and sent to the trash. An unchanged count shows that it was not.
    const int trashedBefore = int(trashedNames().size());
    const RunLog r = run({a, b}, toFolder(out, 1));
    EXPECT_EQ(r.result.Converted, 2);
    ASSERT_TRUE(QFileInfo::exists(out + QStringLiteral("/x.png")));
    ASSERT_TRUE(QFileInfo::exists(out + QStringLiteral("/x (2).png")));
    EXPECT_EQ(LoadImageFile(out + QStringLiteral("/x.png")).image.size(), QSize(8, 8));
    EXPECT_EQ(LoadImageFile(out + QStringLiteral("/x (2).png")).image.size(), QSize(4, 2));
    EXPECT_EQ(trashedNames().size(), trashedBefore) << "the first output was replaced";
}

TEST(BatchConvertRun, BesideTheSourcesNoListedFileIsOverwritten)
{
    // x.jpg would become x.png, which is itself a listed source; x.png would become itself.
    const QString dir = TestUtil::freshDir();
    const QString jpg = writeImage(dir + QStringLiteral("/x.jpg"), 5, 3);
    const QString png = writeImage(dir + QStringLiteral("/x.png"), 7, 7);
    // The bytes are compared, not just the picture, because a re-encoded PNG could look the same
    // and still have replaced the source.
    const QByteArray pngBytes = TestUtil::readFile(png);
    TBatchConvertOptions o;
    o.UseSource = true;
    o.OutputFormat = 1;
    // Both options that remove files are on, so only the rule that protects listed sources keeps
    // x.png in place.
    o.Overwrite = true;
    o.DeleteOriginal = true;
    const RunLog r = run({jpg, png}, o);
    EXPECT_EQ(TestUtil::readFile(png), pngBytes);
    EXPECT_EQ(r.result.Converted, 1);
    EXPECT_EQ(r.result.Skipped, 1);
    EXPECT_TRUE(r.logged(dir + QStringLiteral("/x.png - Is the source file - Skipping!")));
    EXPECT_EQ(LoadImageFile(dir + QStringLiteral("/x (2).png")).image.size(), QSize(5, 3));
    // The converted source went to the trash, not away; the skipped one stayed.
    EXPECT_FALSE(QFileInfo::exists(jpg));
    EXPECT_TRUE(trashedNames().contains(QStringLiteral("x.jpg")));
}

TEST(BatchConvertRun, ExistingTargetIsTrashedOrKeptByTheOverwriteOption)
{
    const QString src = writeImage(TestUtil::freshDir() + QStringLiteral("/pic.bmp"), 6, 6);
    // The same old file meets both settings: with the option off its bytes stay and the row counts
    // as skipped, with it on the old file must turn up in the trash and not just vanish.
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite);
        const QString out = TestUtil::freshDir();
        const QString old = TestUtil::writeFile(out + QStringLiteral("/pic.png"), "old bytes");
        TBatchConvertOptions o = toFolder(out, 1);
        o.Overwrite = overwrite;
        const RunLog r = run({src}, o);
        if (overwrite) {
            EXPECT_EQ(r.result.Converted, 1);
            EXPECT_EQ(LoadImageFile(old).image.size(), QSize(6, 6));
            EXPECT_TRUE(r.logged(QStringLiteral("Existing file sent to recycle bin [") + old + QStringLiteral("]")));
            EXPECT_TRUE(trashedNames().contains(QStringLiteral("pic.png")));
        } else {
            EXPECT_EQ(r.result.Skipped, 1);
            EXPECT_EQ(TestUtil::readFile(old), QByteArray("old bytes"));
            EXPECT_TRUE(r.logged(old + QStringLiteral(" - Exists - Skipping Due to Options!")));
        }
    }
}

TEST(BatchConvertRun, FailuresAreCountedReportedAndTheRestContinue)
{
    const QString dir = TestUtil::freshDir();
    const QString good1 = writeImage(dir + QStringLiteral("/one.png"), 4, 4);
    // The 18 bytes are the 8-byte PNG signature and 10 bytes of text, so the file looks like a PNG
    // at its start and fails only when it is decoded.
    const QString corrupt = TestUtil::writeFile(dir + QStringLiteral("/broken.png"), QByteArray("\x89PNG\r\n\x1a\nnot really", 18));
    const QString missing = dir + QStringLiteral("/gone.png");
    // A 255-byte name is fine for the source; its ".webp" output name is one byte too long.
    const QString longName = writeImage(dir + QLatin1Char('/') + QString(251, QLatin1Char('w')) + QStringLiteral(".jpg"), 4, 4);
    const QString blocked = writeImage(dir + QStringLiteral("/blocked.png"), 4, 4);
    const QString good2 = writeImage(dir + QStringLiteral("/two.png"), 4, 4);
    const QString out = dir + QStringLiteral("/out");
    QDir().mkpath(out + QStringLiteral("/blocked.webp"));  // a folder where the output should go
    TBatchConvertOptions o = toFolder(out, 3);
    // With this on, a row wrongly taken as converted would also lose its source, which the checks
    // at the end would show.
    o.DeleteOriginal = true;
    // The bad rows stand between two good ones, so converting the last file shows that the run
    // went on. Expected are 2 converted (one, two), 3 failed (corrupt, missing, too long a name)
    // and 1 skipped (blocked by a folder).
    const RunLog r = run({good1, corrupt, missing, longName, blocked, good2}, o);
    EXPECT_EQ(r.result.Converted, 2);
    EXPECT_EQ(r.result.Failed, 3);
    EXPECT_EQ(r.result.Skipped, 1);
    EXPECT_TRUE(r.logged(QStringLiteral("Error with file [") + corrupt + QStringLiteral("]")));
    EXPECT_TRUE(r.logged(QStringLiteral("Error with file [") + missing + QStringLiteral("]")));
    // This source reads well and fails on writing, so the log names the output path; for the two
    // unreadable sources it names the source.
    EXPECT_TRUE(r.logged(QStringLiteral("Error with file [") + out + QLatin1Char('/') + QString(251, QLatin1Char('w'))
                         + QStringLiteral(".webp]")));
    EXPECT_TRUE(r.logged(out + QStringLiteral("/blocked.webp - Exists - Skipping Due to Options!")));
    EXPECT_TRUE(r.logged(QStringLiteral("Converted: [2] Skipped: [1] Failed: [3]")));
    EXPECT_FALSE(r.logged(QStringLiteral("Converted: [") + corrupt));
    EXPECT_FALSE(r.logged(QStringLiteral("Converted: [") + longName));
    // Rows that were not converted keep their sources even with "delete original" on.
    EXPECT_TRUE(QFileInfo::exists(corrupt));
    EXPECT_TRUE(QFileInfo::exists(longName));
    EXPECT_TRUE(QFileInfo::exists(blocked));
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/blocked.webp")).isDir());
    // This source is gone, which shows that deleting originals was really active and that the
    // sources above were kept on purpose.
    EXPECT_FALSE(QFileInfo::exists(good1));
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/two.webp")));
    // Hidden files are listed too, so a temporary file left by a failed write would show up. The
    // folder blocked.webp is not counted, as only files are asked for.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("one.webp"), QStringLiteral("two.webp")}));
}

TEST(BatchConvertRun, MissingOutputFolderFailsEveryFileWithoutWriting)
{
    const QString dir = TestUtil::freshDir();
    const QString src = writeImage(dir + QStringLiteral("/a.png"), 4, 4);
    // writeFile returns the path of the file, so this names a folder below a plain file, which
    // cannot exist.
    const QString underFile = TestUtil::writeFile(dir + QStringLiteral("/plain"), "x") + QStringLiteral("/sub");
    for (const QString& outDir : {QString(), underFile}) {
        SCOPED_TRACE(outDir.toStdString());
        TBatchConvertOptions o;
        o.OutputDir = outDir;
        const RunLog r = run({src}, o);
        // A missing folder counts as a failure of the row, not as a skip, and the run does not
        // create the folder.
        EXPECT_EQ(r.result.Failed, 1);
        EXPECT_EQ(r.result.Converted, 0);
        EXPECT_TRUE(r.logged(QStringLiteral("Output folder does not exist")));
    }
    // Neither a picture beside the source nor one in some fallback place in this folder may
    // appear.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList({QStringLiteral("a.png"), QStringLiteral("plain")}));
}

TEST(BatchConvertRun, StopEndsBetweenFilesAndLeavesOnlyWholeFiles)
{
    const QString dir = TestUtil::freshDir();
    QStringList files;
    for (int i = 0; i < 4; ++i)
        files << writeImage(dir + QStringLiteral("/f%1.png").arg(i), 30, 20);
    const QString out = TestUtil::freshDir();
    // The last argument is the point at which the stop is raised: the files at positions 0 and 1
    // are converted, those at 2 and 3 are not.
    const RunLog r = run(files, toFolder(out, 4), 2);
    EXPECT_TRUE(r.result.Stopped);
    EXPECT_EQ(r.result.Converted, 2);
    EXPECT_TRUE(r.logged(QStringLiteral("Run stopped by user @ ")));
    EXPECT_FALSE(r.logged(QStringLiteral("Run completed @ ")));
    // Hidden files are included so that a half-written temporary file would be seen as well.
    const QStringList written = QDir(out).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(written, QStringList({QStringLiteral("f0.bmp"), QStringLiteral("f1.bmp")}));
    for (const QString& w : written)
        EXPECT_EQ(LoadImageFile(out + QLatin1Char('/') + w).image.size(), QSize(30, 20));
}

namespace {
// Lets the first `allowed` bytes of every later file write through, then reports a full disk.
struct DiskFullAfter {
    // Replaces the write call used by atomic writes for as long as this object lives.
    explicit DiskFullAfter(qint64 allowed)
    {
        SetAtomicWriteSyscallForTest([allowed](int fd, const void* data, size_t len) -> ssize_t {
            // The position comes from the descriptor itself, so nothing is counted between calls
            // and each newly written file starts again at 0.
            const off_t at = ::lseek(fd, 0, SEEK_CUR);
            if (at >= allowed) {
                // Follows the convention of write(): -1 with the reason in errno, from which the
                // Disk full text in the log can be derived.
                errno = ENOSPC;
                return -1;
            }
            // The write that crosses the limit is cut short, as on a real disk. With 4096 allowed
            // and blocks of 3000, the first is written whole, the second at 3000 gets 1096 bytes,
            // and the third at 4096 fails.
            return ::write(fd, data, std::min<size_t>(len, size_t(allowed - at)));
        });
    }
    // The replacement would outlive this object and make the writes of later tests fail, so it is
    // taken out here, also when a test returns early.
    ~DiskFullAfter() { SetAtomicWriteSyscallForTest(nullptr); }
};
}  // namespace

TEST(BatchConvertRun, AFailedWriteIsLoggedAndKeepsTheOldTargetAndTheSource)
{
    const QString dir = TestUtil::freshDir();
    // The varied pixels keep the PNG from compressing below the 4096 bytes let through; a plain
    // picture might fit and the write would then succeed.
    QImage big(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            big.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
    const QString src = dir + QStringLiteral("/big.bmp");
    ASSERT_TRUE(big.save(src));
    const QByteArray srcBytes = TestUtil::readFile(src);
    const QString out = dir + QStringLiteral("/out");
    const QString old = TestUtil::writeFile(out + QStringLiteral("/big.png"), "the previous conversion");
    TBatchConvertOptions o = toFolder(out, 1);
    o.Overwrite = true;
    o.DeleteOriginal = true;
    const int trashedBefore = int(trashedNames().size());
    RunLog r;
    {
        // The inner block ends the simulated full disk right after the run, so the second half of
        // the test meets only the real file system.
        DiskFullAfter full(4096);
        r = run({src}, o);
    }
    EXPECT_EQ(r.result.Converted, 0);
    EXPECT_EQ(r.result.Failed, 1);
    EXPECT_TRUE(r.logged(QStringLiteral("Error with file [") + old + QStringLiteral("]! Disk full")));
    EXPECT_FALSE(r.logged(QStringLiteral("Converted: [") + src));
    // The old target may go to the trash only once the new file is completely written. Trashing it
    // first would leave neither file after a failed write.
    EXPECT_FALSE(r.logged(QStringLiteral("recycle bin")));
    EXPECT_EQ(TestUtil::readFile(old), QByteArray("the previous conversion"));
    EXPECT_EQ(TestUtil::readFile(src), srcBytes);
    EXPECT_EQ(int(trashedNames().size()), trashedBefore);
    // Only the old file is left, so the partly written one was removed after the failure.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("big.png")}));

    // The same on a file system that really is nearly full.
    TestUtil::SmallDisk disk(300 * 1024);
    // The checks above have already run by now; only the part that needs the mounted disk is
    // skipped.
    if (!disk.ok())
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    // The old target is written before the disk is filled, while there is still room for it.
    const QString smallOld = TestUtil::writeFile(disk.path() + QStringLiteral("/big.png"), "kept");
    disk.leaveFree(8 * 1024);
    const RunLog s = run({src}, toFolder(disk.path(), 1));
    EXPECT_EQ(s.result.Failed, 1);
    EXPECT_TRUE(s.logged(QStringLiteral("Disk full")));
    EXPECT_EQ(TestUtil::readFile(smallOld), QByteArray("kept"));
    EXPECT_TRUE(QFileInfo::exists(src));
}

TEST(BatchConvertRun, ALinkAtTheTargetCountsAsExistingAndIsReplacedNeverWrittenThrough)
{
    struct Case {
        const char* name;
        bool targetExists;
        bool targetIsFolder;
    };
    // The dangling link is the tricky case: an existence check that follows links reports nothing
    // there, yet the name is taken.
    const Case cases[] = {{"link to a file", true, false}, {"dangling link", false, false}, {"link to a folder", true, true}};
    const QString src = writeImage(TestUtil::freshDir() + QStringLiteral("/a.bmp"), 6, 4);
    for (const Case& c : cases)
        for (const bool overwrite : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (overwrite ? " overwrite" : " keep"));
            const QString root = TestUtil::freshDir();
            // The link points out of the output folder, so a write that followed it would change
            // or create something the run has no business with.
            const QString outside = root + QStringLiteral("/outside/ghost.jpg");
            QDir().mkpath(root + QStringLiteral("/outside"));
            QDir().mkpath(root + QStringLiteral("/out"));
            if (c.targetIsFolder)
                QDir().mkpath(outside);
            else if (c.targetExists)
                TestUtil::writeFile(outside, "not yours");
            const QString link = root + QStringLiteral("/out/a.jpg");
            ASSERT_TRUE(QFile::link(outside, link));
            TBatchConvertOptions o = toFolder(root + QStringLiteral("/out"), 0);
            o.Overwrite = overwrite;
            const RunLog r = run({src}, o);
            if (overwrite) {
                EXPECT_EQ(r.result.Converted, 1);
                // The link itself went to the trash and a regular file took its name; a link still
                // here would mean that the picture was written through it.
                EXPECT_FALSE(QFileInfo(link).isSymLink());
                EXPECT_EQ(LoadImageFile(link).image.size(), QSize(6, 4));
                EXPECT_TRUE(r.logged(QStringLiteral("Existing file sent to recycle bin [") + link + QStringLiteral("]")));
            } else {
                EXPECT_EQ(r.result.Skipped, 1);
                // Looks at the link and not at what it points to, so it also holds for the
                // dangling one.
                EXPECT_TRUE(QFileInfo(link).isSymLink());
                EXPECT_TRUE(r.logged(link + QStringLiteral(" - Exists - Skipping Due to Options!")));
            }
            // Checked for both settings: a folder stays a folder, a file keeps its bytes, and
            // behind the dangling link nothing was created.
            if (c.targetIsFolder)
                EXPECT_TRUE(QFileInfo(outside).isDir());
            else if (c.targetExists)
                EXPECT_EQ(TestUtil::readFile(outside), QByteArray("not yours"));
            else
                EXPECT_FALSE(QFileInfo::exists(outside));
        }
}

TEST(BatchConvertRun, AnOldTargetTheTrashRefusesStaysAndTheRowIsSkipped)
{
    const QString src = writeImage(TestUtil::freshDir() + QStringLiteral("/pic.bmp"), 6, 6);
    const QString out = TestUtil::freshDir();
    const QString old = TestUtil::writeFile(out + QStringLiteral("/pic.png"), "old bytes");
    TBatchConvertOptions o = toFolder(out, 1);
    o.Overwrite = true;
    o.DeleteOriginal = true;
    // The trash refuses files while this object lives, so it has to be in place before the run
    // starts.
    TestUtil::TrashRefuses refuse;
    const RunLog r = run({src}, o);
    // Overwriting is allowed here, but an old file that cannot be moved to the trash is not
    // deleted instead: the row is skipped with the same message as when the option is off.
    EXPECT_EQ(r.result.Skipped, 1);
    EXPECT_EQ(r.result.Converted, 0);
    EXPECT_TRUE(r.logged(old + QStringLiteral(" - Exists - Skipping Due to Options!")));
    EXPECT_EQ(TestUtil::readFile(old), QByteArray("old bytes"));
    // Originals are deleted only for converted rows, so the source of this skipped row stays.
    EXPECT_TRUE(QFileInfo::exists(src));
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("pic.png")}));
}
