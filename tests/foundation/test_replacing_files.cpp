// Writers that replace a file: image save, list files, the ZIP writer and the file operations.
// A full disk or a failed write leaves the previous file byte for byte; a link at the target
// is replaced, never written through; an old file the trash refuses stays and the write fails.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <unistd.h>

#include "TestUtil.h"
#include "foundation/uAtomicWrite.h"
#include "foundation/uFileOperations.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uListFiles.h"

namespace {
// Pixels that do not compress, so the encoded file is about as big as the picture.
QImage noise(int w, int h)
{
    // RGB32 has no transparency, so the lossless formats must give back the colours as set, and
    // the size estimate holds without an alpha channel.
    QImage img(w, h, QImage::Format_RGB32);
    // The fixed seed draws the same pixels on each run, so the encoded sizes that the disk limits
    // are measured against do not vary.
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, rng.generate() | 0xff000000u);
    return img;
}

QImage plain(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// Every file name in the folder, hidden ones (temporary files) included.
QStringList allNames(const QString& dir)
{
    // QDir leaves out dot files unless Hidden is given, and a leftover temporary file would then
    // go unseen. The list comes back sorted by name, so tests can compare it with a literal list.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Names in the user's trash, an empty list when that folder does not exist yet. The path does not
// depend on a test's own folder, so callers compare counts or look for one name instead of
// expecting an empty trash.
QStringList trashed()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files"))
        .entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Lets the first `allowed` bytes through, then reports the disk as full.
struct DiskFullAfter {
    // Installs a process-wide hook, so only one of these may be alive at a time: the destructor
    // sets the hook to null and does not bring back an earlier one. Files a test needs intact have
    // to be written before it is constructed.
    explicit DiskFullAfter(qint64 allowed)
    {
        // The budget sits behind a shared pointer, so copies of the lambda all draw on the same
        // count, and it outlives this constructor.
        auto left = std::make_shared<qint64>(allowed);
        SetAtomicWriteSyscallForTest([left](int fd, const void* data, size_t len) -> ssize_t {
            // Fails the way write(2) does, with -1 and errno set, because the writer under test
            // tells a full disk from other errors by that code.
            if (*left <= 0) {
                errno = ENOSPC;
                return -1;
            }
            // With 1000 allowed and 65536 bytes offered, the first call writes 1000 and returns a
            // short count; the next call finds nothing left and reports ENOSPC. The writer thus
            // meets a partial write before the error.
            const size_t n = std::min<size_t>(len, size_t(*left));
            *left -= qint64(n);
            return ::write(fd, data, n);  // a short write when the rest does not fit
        });
    }
    // Runs on an early return from a failed ASSERT as well, so the limit cannot leak into the next
    // test.
    ~DiskFullAfter() { SetAtomicWriteSyscallForTest(nullptr); }
};
}  // namespace

TEST(ReplacingFiles, ImageSaveOnAFullDiskFailsSaysSoAndKeepsTheOldFile)
{
    const QString dir = TestUtil::freshDir();
    const QString path = dir + QStringLiteral("/pic.png");
    ASSERT_TRUE(SaveImageFile(path, plain(40, 30, qRgb(1, 2, 3))).ok());
    const QByteArray before = TestUtil::readFile(path);
    // Counted after the first save and before any failing one, so a difference at the end can only
    // come from the failed saves.
    const int trashedBefore = int(trashed().size());
    for (const char* ext : {".png", ".jpg", ".bmp", ".webp"}) {
        SCOPED_TRACE(ext);
        const QString target = dir + QStringLiteral("/pic") + QLatin1String(ext);
        // The other three targets receive a copy of the PNG bytes under their own extension. That
        // is enough, since the old content is only compared byte for byte and never decoded.
        if (QLatin1String(ext) != QLatin1String(".png"))
            QFile::copy(path, target);
        const QByteArray old = TestUtil::readFile(target);
        // Built anew in each round, so each format starts with the full 4096 bytes. A 200 by 200
        // noise picture needs far more than that in all four formats.
        DiskFullAfter full(4096);
        const ImageSaveResult r = SaveImageFile(target, noise(200, 200));
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.writeStatus, WriteStatus::DiskFull);
        EXPECT_TRUE(r.message.startsWith(QStringLiteral("Disk full"))) << r.message.toStdString();
        EXPECT_EQ(TestUtil::readFile(target), old);
    }
    EXPECT_EQ(TestUtil::readFile(path), before);
    EXPECT_EQ(int(trashed().size()), trashedBefore) << "an old file went to the trash for a failed save";
    // A leading dot marks a temporary file here, and the failed save has to remove its own.
    for (const QString& n : allNames(dir))
        EXPECT_FALSE(n.startsWith(QLatin1Char('.'))) << "temporary file left: " << n.toStdString();
}

TEST(ReplacingFiles, ImageSaveOnANearlyFullFileSystem)
{
    // Here the file system itself runs out of space, without the write hook, so the error may
    // surface at another step than in the test above.
    TestUtil::SmallDisk disk(400 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    const QString path = disk.path() + QStringLiteral("/pic.png");
    ASSERT_TRUE(SaveImageFile(path, noise(60, 60)).ok());
    const QByteArray before = TestUtil::readFile(path);
    // Only after the first save, which needs about 11 KB for 60 by 60 noise pixels at three bytes
    // each. The second picture needs about 120 KB and cannot fit into the 8 KB left.
    disk.leaveFree(8 * 1024);
    const ImageSaveResult r = SaveImageFile(path, noise(200, 200));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.message.contains(QLatin1String("Disk full"))) << r.message.toStdString();
    EXPECT_EQ(TestUtil::readFile(path), before);
    EXPECT_EQ(LoadImageFile(path).image.size(), QSize(60, 60));
}

TEST(ReplacingFiles, ImageSaveReplacesALinkAtTheTargetAndNeverWritesThroughIt)
{
    struct Case {
        const char* name;
        bool targetExists;
        bool targetIsFolder;
    };
    const Case cases[] = {{"link to a file", true, false}, {"dangling link", false, false}, {"link to a folder", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString root = TestUtil::freshDir();
        const QString outside = root + QStringLiteral("/outside/victim.png");
        QDir().mkpath(root + QStringLiteral("/outside"));
        QDir().mkpath(root + QStringLiteral("/dst"));
        // The folder case has both flags set, so it must be tested first. In the dangling case
        // neither branch runs and the link points at nothing.
        if (c.targetIsFolder)
            QDir().mkpath(outside);
        else if (c.targetExists)
            TestUtil::writeFile(outside, "victim bytes");
        const QString link = root + QStringLiteral("/dst/a.png");
        ASSERT_TRUE(QFile::link(outside, link));

        const ImageSaveResult r = SaveImageFile(link, plain(9, 7, qRgb(200, 10, 10)));
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
        // isFile() follows links and would also be true for a link to a file, so isSymLink() is
        // needed to show that the link itself is gone.
        const QFileInfo written(link);
        EXPECT_FALSE(written.isSymLink());
        EXPECT_TRUE(written.isFile());
        EXPECT_EQ(LoadImageFile(link).image.size(), QSize(9, 7));
        // What the link pointed at must be as it was: still a folder, the same bytes, or still
        // absent. The last case catches a save that creates the missing file through the link.
        if (c.targetIsFolder)
            EXPECT_TRUE(QFileInfo(outside).isDir());
        else if (c.targetExists)
            EXPECT_EQ(TestUtil::readFile(outside), QByteArray("victim bytes"));
        else
            EXPECT_FALSE(QFileInfo::exists(outside));

        // With replacing refused, a link counts as an existing file too.
        ASSERT_TRUE(QFile::remove(link) && QFile::link(outside, link));
        ImageSaveOptions keep;
        // The dangling link is the telling case: an existence check that follows links calls it
        // absent, so the refusal must come from looking at the link itself.
        keep.replaceExisting = false;
        EXPECT_FALSE(SaveImageFile(link, plain(3, 3, qRgb(0, 0, 0)), keep).ok());
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
}

// Former policies dropped an old file for good where the trash refused it (image save, the
// viewer's copy helper, exports); now the old file stays and the operation fails.
TEST(ReplacingFiles, AnOldFileTheTrashRefusesStaysAndTheReplaceFails)
{
    const QString dir = TestUtil::freshDir();
    const QString image = dir + QStringLiteral("/pic.png");
    ASSERT_TRUE(SaveImageFile(image, plain(5, 5, qRgb(9, 9, 9))).ok());
    const QByteArray imageBefore = TestUtil::readFile(image);
    const QString copyTarget = TestUtil::writeFile(dir + QStringLiteral("/into/doc.txt"), "old copy");
    const QString source = TestUtil::writeFile(dir + QStringLiteral("/doc.txt"), "new copy");
    const QString moveSource = TestUtil::writeFile(dir + QStringLiteral("/m/doc.txt"), "moved");
    const QString placed = TestUtil::writeFile(dir + QStringLiteral("/export.ivList"), "old export");
    const QString finished = TestUtil::writeFile(dir + QStringLiteral("/export.ivList.part"), "new export");

    // Stays in force to the end of the test, so all the old files and sources are prepared above
    // it.
    TestUtil::TrashRefuses refuse;
    const ImageSaveResult saved = SaveImageFile(image, plain(8, 8, qRgb(1, 1, 1)));
    EXPECT_FALSE(saved.ok());
    EXPECT_EQ(saved.writeStatus, WriteStatus::TrashRefused);
    EXPECT_EQ(TestUtil::readFile(image), imageBefore);

    FileOpOptions o;
    o.OnExisting = TargetExists::Replace;
    // Copy and move aim at the same into/doc.txt. The copy must leave the old file there, or the
    // move would not meet an existing target.
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move);
        const FileOpResult r = move ? MoveFilesToFolder({moveSource}, dir + QStringLiteral("/into"), o)
                                    : CopyFilesToFolder({source}, dir + QStringLiteral("/into"), o);
        EXPECT_EQ(r.Failed, 1);
        EXPECT_EQ(TestUtil::readFile(copyTarget), QByteArray("old copy"));
    }
    // A failed move must not cost the user the source either.
    EXPECT_TRUE(QFileInfo::exists(moveSource));

    // The old export stays, but the finished .part file is removed on refusal, so a caller cannot
    // retry with the same file.
    const WriteResult w = MoveIntoPlace(finished, placed);
    EXPECT_EQ(w.status, WriteStatus::TrashRefused);
    EXPECT_EQ(TestUtil::readFile(placed), QByteArray("old export"));
    EXPECT_FALSE(QFileInfo::exists(finished));
    EXPECT_EQ(allNames(dir + QStringLiteral("/into")), QStringList({QStringLiteral("doc.txt")}));
}

TEST(ReplacingFiles, CopyOverAnExistingFileTrashesTheOldOneOnlyOnceTheCopyIsWritten)
{
    const QString dir = TestUtil::freshDir();
    const QString target = TestUtil::writeFile(dir + QStringLiteral("/into/big.bin"), "old contents");
    const QString source = TestUtil::writeFile(dir + QStringLiteral("/big.bin"), QByteArray(64 * 1024, 'n'));
    FileOpOptions o;
    o.OnExisting = TargetExists::Replace;
    {
        // The block ends the limit before the second copy, which has to succeed. The 64 KB source
        // exceeds the 1000 bytes by far.
        DiskFullAfter full(1000);
        const FileOpResult r = CopyFilesToFolder({source}, dir + QStringLiteral("/into"), o);
        EXPECT_EQ(r.Failed, 1);
        // Stops the test here if the list is empty, since the next line indexes it.
        ASSERT_EQ(r.Items.size(), 1);
        EXPECT_TRUE(r.Items[0].Message.contains(QLatin1String("Disk full"))) << r.Items[0].Message.toStdString();
    }
    EXPECT_EQ(TestUtil::readFile(target), QByteArray("old contents"));
    EXPECT_EQ(allNames(dir + QStringLiteral("/into")), QStringList({QStringLiteral("big.bin")}));

    // A copy carries the source's modification time, not the time of copying.
    const QDateTime stamp = QFileInfo(source).lastModified();
    const FileOpResult r = CopyFilesToFolder({source}, dir + QStringLiteral("/into"), o);
    EXPECT_EQ(r.Done, 1);
    EXPECT_EQ(TestUtil::readFile(target), QByteArray(64 * 1024, 'n'));
    EXPECT_EQ(QFileInfo(target).lastModified(), stamp);
    EXPECT_TRUE(trashed().contains(QStringLiteral("big.bin")));
}

TEST(ReplacingFiles, ListFileSaveOnAFullDiskFailsSaysSoAndKeepsTheOldFile)
{
    const QString dir = TestUtil::freshDir();
    const QString path = dir + QStringLiteral("/pics.ivList");
    // Entries on a disk that is not mounted are kept as they are.
    const QString away = QStringLiteral("/media/an absent disk/");
    QStringList entries;
    for (int i = 0; i < 200; ++i)
        entries << away + QStringLiteral("picture number %1.jpg").arg(i);
    // Saves half of the entries, so the old file differs from what the failing save would write.
    ASSERT_TRUE(SaveListFile(path, entries.mid(0, 100)).Ok());
    const QByteArray before = TestUtil::readFile(path);
    {
        // The 200 entries come to more than 8000 characters, about four times the limit.
        DiskFullAfter full(2048);
        const ListFileResult r = SaveListFile(path, entries);
        EXPECT_FALSE(r.Ok());
        EXPECT_TRUE(r.Message.contains(QLatin1String("Disk full"))) << r.Message.toStdString();
    }
    EXPECT_EQ(TestUtil::readFile(path), before);

    TestUtil::SmallDisk disk(200 * 1024);
    // The checks with the simulated full disk have already run at this point; only the part on a
    // real small disk is skipped.
    if (!disk.ok())
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    const QString small = disk.path() + QStringLiteral("/pics.ivList");
    ASSERT_TRUE(SaveListFile(small, entries.mid(0, 10)).Ok());
    const QByteArray smallBefore = TestUtil::readFile(small);
    QStringList many;
    for (int i = 0; i < 2000; ++i)
        many << away + QStringLiteral("a rather long picture name number %1.jpg").arg(i);
    // Each of the 2000 entries has over 60 characters, more than 120 KB together against 8 KB
    // free.
    disk.leaveFree(8 * 1024);
    const ListFileResult r = SaveListFile(small, many);
    EXPECT_FALSE(r.Ok());
    EXPECT_TRUE(r.Message.contains(QLatin1String("Disk full"))) << r.Message.toStdString();
    EXPECT_EQ(TestUtil::readFile(small), smallBefore);
}

TEST(ReplacingFiles, ZipOnAFullDiskFailsSaysSoAndKeepsTheOldArchive)
{
    const QString dir = TestUtil::freshDir();
    const QString a = TestUtil::writeFile(dir + QStringLiteral("/a.txt"), "first");
    const QString archive = dir + QStringLiteral("/out.zip");
    ASSERT_TRUE(ZipFiles(archive, {a}).ok);
    const QByteArray before = TestUtil::readFile(archive);
    // Random bytes do not deflate, so the archive stays near 300 KB and passes the 8192-byte
    // limit. Zeros would shrink to a few hundred bytes and the write would succeed.
    QByteArray big(300 * 1024, '\0');
    for (char& c : big)
        c = char(QRandomGenerator::global()->generate());
    const QString b = TestUtil::writeFile(dir + QStringLiteral("/b.bin"), big);
    {
        DiskFullAfter full(8192);
        const ZipResult z = ZipFiles(archive, {a, b});
        EXPECT_FALSE(z.ok);
        EXPECT_TRUE(z.message.contains(QLatin1String("Disk full"))) << z.message.toStdString();
    }
    EXPECT_EQ(TestUtil::readFile(archive), before);
    // The exact list also proves that no temporary archive is left beside the old one.
    EXPECT_EQ(allNames(dir), QStringList({QStringLiteral("a.txt"), QStringLiteral("b.bin"), QStringLiteral("out.zip")}));
}
