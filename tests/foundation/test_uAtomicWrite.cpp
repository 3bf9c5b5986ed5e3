/*
 * Drives WriteFileAtomic through failing writes, permission bits, symbolic links and a nearly full
 * disk, and checks that the target ends up with either the complete new bytes or the untouched old
 * ones. Failures come from a replaced write function or from a small mounted disk. The last test
 * goes through TBigIniFile, to show that the same failure reaches the caller of a settings save.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "TestUtil.h"
#include "uAtomicWrite.h"
#include "uBigIni.h"

namespace {
QStringList namesIn(const QString& folder)
{
    // Hidden and System are asked for so that a leftover with a leading dot or a broken link shows
    // up too.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Restores the real write() when a test ends, whatever it asserted.
struct WriteHook {
    explicit WriteHook(TWriteSyscall fn) { SetAtomicWriteSyscallForTest(std::move(fn)); }
    ~WriteHook() { SetAtomicWriteSyscallForTest(nullptr); }
};
}

TEST(AtomicWrite, InjectedFailuresKeepTheOldFileAndNameTheReason)
{
    // The first call writes only part of the buffer (as a write near the end of a disk does);
    // the next one fails as the kernel then says.
    struct Case {
        const char* what;
        int errnoValue;
        WriteStatus status;
        const char* words;
    } cases[] = {
        {"disk full", ENOSPC, WriteStatus::DiskFull, "Disk full"},
        {"quota", EDQUOT, WriteStatus::DiskFull, "Disk full"},
        {"i/o error", EIO, WriteStatus::Failed, "Cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = TestUtil::freshDir();
        const QString path = TestUtil::writeFile(dir + QStringLiteral("/a.cfg"), "old contents\r\n");
        int calls = 0;
        // The lambda refers to calls and c, which are declared before the hook and therefore
        // outlive it. If the 100000 bytes arrive in one call, 50000 of them reach the file before
        // the second call fails.
        WriteHook hook([&](int fd, const void* data, size_t len) -> ssize_t {
            if (++calls == 1)
                return ::write(fd, data, len / 2);
            errno = c.errnoValue;
            return -1;
        });
        const WriteResult r = WriteFileAtomic(path, QByteArray(100000, 'n'));
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.message.contains(QLatin1String(c.words))) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(path));
        EXPECT_EQ(TestUtil::readFile(path), QByteArray("old contents\r\n"));
        // Listing the whole folder finds a leftover under whatever name it was given.
        EXPECT_EQ(namesIn(dir), QStringList{QStringLiteral("a.cfg")}) << "temporary file left";
    }
}

TEST(AtomicWrite, KeepsPermissionsOfTheReplacedFile)
{
    const QString path = TestUtil::writeFile(TestUtil::freshDir() + QStringLiteral("/a.txt"), "1");
    // With the common umask of 022 a new file would get 0644, so 0640 survives only if the mode is
    // carried over from the old file.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomic(path, "22").ok());
    EXPECT_EQ(TestUtil::readFile(path), QByteArray("22"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // st_mode also holds the file type, so only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(AtomicWrite, LinksAtTheTargetAreReplacedNeverWrittenThrough)
{
    struct Case {
        const char* what;
        bool targetExists;
        bool targetIsFolder;
        OldFilePolicy policy;
    } cases[] = {
        {"link to a file", true, false, OldFilePolicy::Replace},
        {"link to a file, old file trashed", true, false, OldFilePolicy::Trash},
        {"dangling link", false, false, OldFilePolicy::Replace},
        {"dangling link, old file trashed", false, false, OldFilePolicy::Trash},
        {"link to a folder", true, true, OldFilePolicy::Replace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString outside = TestUtil::freshDir(QStringLiteral("outside"));
        const QString dst = TestUtil::freshDir(QStringLiteral("dst"));
        const QString victim = outside + QStringLiteral("/victim");
        if (c.targetExists && c.targetIsFolder)
            QDir().mkpath(victim);
        else if (c.targetExists)
            TestUtil::writeFile(victim, "victim");
        const QString link = dst + QStringLiteral("/a.png");
        // A symbolic link can be made without its target, which is what the dangling cases depend
        // on.
        ASSERT_TRUE(QFile::link(victim, link));

        const WriteResult r = WriteFileAtomic(link, "new", c.policy);
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
        const QFileInfo written(link);
        // Both checks are needed: isFile follows links, so it would also accept a link to a
        // regular file.
        EXPECT_FALSE(written.isSymLink());
        EXPECT_TRUE(written.isFile());
        EXPECT_EQ(TestUtil::readFile(link), QByteArray("new"));
        if (c.targetExists && !c.targetIsFolder)
            EXPECT_EQ(TestUtil::readFile(victim), QByteArray("victim"));
        // Opening a dangling link for writing would create its target, so the target must still be
        // absent.
        if (!c.targetExists)
            EXPECT_FALSE(QFileInfo::exists(victim));
        if (c.targetIsFolder)
            EXPECT_TRUE(QFileInfo(victim).isDir());
    }
}

TEST(AtomicWrite, SettingsSaveOnANearlyFullDiskFailsAndKeepsTheFile)
{
    // Declared first so that the disk is still mounted when the stores below are destroyed.
    TestUtil::SmallDisk disk(200 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    const QString path = disk.path() + QStringLiteral("/Tamrindo.cfg");
    {
        TBigIniFile ini(path);
        for (int s = 0; s < 40; ++s)
            for (int k = 0; k < 8; ++k)
                ini.WriteString(QStringLiteral("Section%1").arg(s), QStringLiteral("Key%1").arg(k),
                                QStringLiteral("a value of some length %1").arg(k));
        ASSERT_TRUE(ini.UpdateFile()) << ini.LastError().toStdString();
    }
    const QByteArray before = TestUtil::readFile(path);
    // The old file must be larger than the space left, or the rewrite would fit. The loops give
    // 320 lines of 31 bytes plus 590 bytes of headers and blank lines, 10510 in all, against 8192
    // free.
    ASSERT_GT(before.size(), 8 * 1024);
    disk.leaveFree(8 * 1024);

    TBigIniFile ini(path);
    ini.WriteString(QStringLiteral("Section0"), QStringLiteral("Key0"), QStringLiteral("changed"));
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_TRUE(ini.LastError().contains(QLatin1String("Disk full"))) << ini.LastError().toStdString();
    // The change stays pending after the failure, so a later save can still write it.
    EXPECT_TRUE(ini.HasChanged());
    EXPECT_EQ(TestUtil::readFile(path), before);
}
