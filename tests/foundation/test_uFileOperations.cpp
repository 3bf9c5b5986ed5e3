/*
 * Runs copying, moving, trashing and renaming by mask on real files in fresh folders. Each test
 * compares the reported result with what is on disk afterwards: the sources, the target folder
 * and, where a file could have been replaced, the trash. The trash is one folder for all tests, so
 * those that look into it use file name stems of their own. The mask tests cover both the computed
 * name and the rename built on it, including names that would leave the folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

#include "TestUtil.h"
#include "foundation/uFileOperations.h"

using TestUtil::freshDir;
using TestUtil::readFile;
using TestUtil::writeFile;

namespace {

// Contents of every file in the trash of the test's XDG_DATA_HOME whose name starts with stem.
QList<QByteArray> trashed(const QString& stem)
{
    // Matches by the start of the name, since a trash may add to a name that is already taken.
    // Returning the contents lets a test tell which version was thrown away. A trash folder that
    // does not exist yet gives an empty list.
    QList<QByteArray> out;
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files";
    QDirIterator it(trash, QDir::Files);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().startsWith(stem))
            out << readFile(it.filePath());
    }
    return out;
}

// Makes a new QFileInfo on each call, so no cached time is returned.
QDateTime mtime(const QString& p) { return QFileInfo(p).lastModified(); }

} // namespace

TEST(FileOperations, CopyOrMoveOntoItselfKeepsTheSource)
{
    struct Case {
        const char* name;
        bool move;
        TargetExists policy;
    } cases[] = {
        {"copy-skip", false, TargetExists::Skip},       {"copy-replace", false, TargetExists::Replace},
        {"copy-both", false, TargetExists::KeepBoth},   {"move-skip", true, TargetExists::Skip},
        {"move-replace", true, TargetExists::Replace},  {"move-both", true, TargetExists::KeepBoth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps the file count below at exactly one.
        const QString dir = freshDir();
        const QString stem = QStringLiteral("self-%1").arg(c.name);
        const QString src = writeFile(dir + "/" + stem + ".jpg", "original");
        FileOpOptions o;
        o.OnExisting = c.policy;
        // The same folder written another way ("x/../x/") must count as the same file too.
        const QString sameFolder = dir + "/../" + QFileInfo(dir).fileName() + "//";
        const FileOpResult r = c.move ? MoveFilesToFolder({src}, sameFolder, o) : CopyFilesToFolder({src}, sameFolder, o);
        ASSERT_EQ(r.Items.size(), 1);
        // No policy may act here. Replace would otherwise send the only copy to the trash, and
        // KeepBoth would make a second file.
        EXPECT_EQ(r.Items[0].Status, FileOpStatus::SameFile);
        EXPECT_EQ(r.Done, 0);
        EXPECT_EQ(readFile(src), "original");
        // Hidden files are counted too, so a leftover temporary file would show up as well as a
        // numbered copy.
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 1);
        EXPECT_TRUE(trashed(stem).isEmpty());
    }
}

TEST(FileOperations, CopyKeepsTimeAndReplacesOnlyThroughTheTrash)
{
    const QString from = freshDir(), to = freshDir();
    const QString a = writeFile(from + "/keeptime-a.png", "new a");
    const QString b = writeFile(from + "/keeptime-b.png", "new b");
    QFile(a).setPermissions(QFile::ReadOwner);  // a read-only source still gets its time copied
    // 400 days back, so a copy that merely got the current time can't pass the check below.
    const QDateTime old = QDateTime::currentDateTime().addDays(-400);
    for (const QString& p : {a, b}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(old, QFileDevice::FileModificationTime);
    }
    writeFile(to + "/keeptime-b.png", "old b");

    // The options are left at their defaults, which skip an existing target: a is copied, b is
    // skipped, and the old b stays in place.
    FileOpOptions skip;
    FileOpResult r = CopyFilesToFolder({a, b}, to, skip);
    EXPECT_EQ(r.Done, 1);
    EXPECT_EQ(r.Skipped, 1);
    EXPECT_EQ(readFile(to + "/keeptime-a.png"), "new a");
    // Compared in whole seconds, because file systems differ in how finely they store times.
    EXPECT_EQ(mtime(to + "/keeptime-a.png").toSecsSinceEpoch(), old.toSecsSinceEpoch());
    EXPECT_EQ(readFile(to + "/keeptime-b.png"), "old b");

    FileOpOptions replace;
    replace.OnExisting = TargetExists::Replace;
    r = CopyFilesToFolder({b}, to, replace);
    EXPECT_EQ(r.Done, 1);
    EXPECT_EQ(readFile(to + "/keeptime-b.png"), "new b");
    // The replaced file has to be in the trash with its old contents, and the source of a copy has
    // to remain.
    EXPECT_EQ(trashed("keeptime-b"), QList<QByteArray>{"old b"});
    EXPECT_EQ(readFile(b), "new b");
    // No temporary file is left behind in the target folder.
    EXPECT_EQ(QDir(to).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(FileOperations, SameNamedSourcesFromTwoFoldersAreBothKept)
{
    // The policy applies to files that were in the target before the call. A file placed by the
    // same call is never skipped over or replaced, so under each policy the second one becomes
    // "twin0 (2).jpg" or the like.
    for (TargetExists policy : {TargetExists::Skip, TargetExists::Replace, TargetExists::KeepBoth}) {
        SCOPED_TRACE(int(policy));
        const QString one = freshDir(), two = freshDir(), to = freshDir();
        const QString stem = QStringLiteral("twin%1").arg(int(policy));
        const QString a = writeFile(one + "/" + stem + ".jpg", "from one");
        const QString b = writeFile(two + "/" + stem + ".jpg", "from two");
        FileOpOptions o;
        o.OnExisting = policy;
        const FileOpResult r = MoveFilesToFolder({a, b}, to, o);
        EXPECT_EQ(r.Done, 2);
        EXPECT_EQ(readFile(to + "/" + stem + ".jpg"), "from one");
        EXPECT_EQ(readFile(to + "/" + stem + " (2).jpg"), "from two");
        EXPECT_FALSE(QFileInfo::exists(a));
        EXPECT_FALSE(QFileInfo::exists(b));
        // Under Replace, a trashed file here would be the one just moved from the first folder.
        EXPECT_TRUE(trashed(stem).isEmpty());
    }
}

TEST(FileOperations, MoveRenamesAndReportsEachOutcome)
{
    const QString from = freshDir(), to = freshDir() + "/made/later";
    const QString a = writeFile(from + "/mv-a.gif", "a");
    QDir().mkpath(to);
    QStringList seen;
    FileOpOptions o;
    // Progress is asked before each file with its position, and false ends the run: 0 and 1 go
    // ahead, 2 stops.
    o.Progress = [&](int i, const QString&) { return i < 2; };  // stops before the third
    o.Finished = [&](const FileOpItem& item) { seen << QFileInfo(item.Source).fileName(); };
    const FileOpResult r = MoveFilesToFolder({a, from + "/missing.gif", a}, to, o);
    EXPECT_TRUE(r.Stopped);
    // Finished is called for the missing file too, but not for the third entry, which was never
    // started.
    EXPECT_EQ(seen, (QStringList{"mv-a.gif", "missing.gif"}));
    EXPECT_EQ(r.Items[1].Status, FileOpStatus::Missing);
    // Only sources that were really moved are listed, so a caller can use this to update its own
    // list.
    EXPECT_EQ(r.DoneSources(), QStringList{a});
    EXPECT_EQ(readFile(to + "/mv-a.gif"), "a");
}

TEST(FileOperations, TrashSendsOnlyTheGivenFiles)
{
    const QString dir = freshDir();
    const QString keep = writeFile(dir + "/trash-keep.png", "keep");
    const QString gone = writeFile(dir + "/trash-gone.png", "gone");
    // The missing file gets its own status and doesn't keep the other from being trashed; Items
    // keeps the order of the sources.
    const FileOpResult r = TrashFiles({gone, dir + "/trash-none.png"});
    EXPECT_EQ(r.Done, 1);
    EXPECT_EQ(r.Items[1].Status, FileOpStatus::Missing);
    EXPECT_TRUE(QFileInfo::exists(keep));
    EXPECT_FALSE(QFileInfo::exists(gone));
    EXPECT_EQ(trashed("trash-gone"), QList<QByteArray>{"gone"});
}

TEST(FileOperations, MaskedNamesStayInsideTheFolder)
{
    const QString dir = freshDir("mask");
    const QString outside = freshDir("outside");
    const QString file = writeFile(dir + "/photo.jpg", "x");
    // The link lies inside dir but leads out of it. "escape/through-link" looks harmless as text,
    // so it is refused only if links are resolved.
    ASSERT_EQ(::symlink(outside.toLocal8Bit().constData(), (dir + "/escape").toLocal8Bit().constData()), 0);
    // A mask without an extension takes that of the source, so "new" gives "new.jpg", while
    // "new.png" keeps its own. Outer blanks are removed and a backslash separates folders. An
    // absolute path is accepted as long as it ends up inside dir, as with
    // "{filenamepath}abs-inside".
    struct Case {
        QString mask, expected;  // expected relative to dir; empty = refused
    } cases[] = {
        {"new", "new.jpg"},
        {"new.png", "new.png"},
        {"sub/deeper/{filenamepart}", "sub/deeper/photo.jpg"},
        {"{filenamepath}abs-inside", "abs-inside.jpg"},
        {"sub\\back", "sub/back.jpg"},
        {"  {filenamepart}-{index}  ", "photo-7.jpg"},
        {"../up", ""},
        {"sub/../../up", ""},
        {"{filenamepath}../up", ""},
        {outside + "/abs", ""},
        {"escape/through-link", ""},
        {"..", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask.toStdString());
        // The index 7 is what turns "{filenamepart}-{index}" into "photo-7.jpg". A refused mask
        // gives an empty string.
        const QString got = MaskedFileName(file, c.mask, 7, dir);
        EXPECT_EQ(got, c.expected.isEmpty() ? QString() : QDir::cleanPath(dir + "/" + c.expected));
    }
}

TEST(FileOperations, RenameByMaskNeverOverwritesAndNeverLeaves)
{
    const QString parent = freshDir("rn");
    // The working folder lies one level down, so a file that escaped with "../" would land in
    // parent, where the test can count it.
    const QString dir = parent + "/in";
    const QString a = writeFile(dir + "/a.jpg", "a");
    const QString b = writeFile(dir + "/b.jpg", "b");
    const QString taken = writeFile(dir + "/x-1.jpg", "taken");

    // "x-{index}" gives x-0 for a and x-1 for b; x-1 exists, so b fails and keeps its name.
    FileOpResult r = RenameFilesByMask({{a, 0}, {b, 1}}, "x-{index}", dir);
    EXPECT_EQ(r.Done, 1);
    EXPECT_EQ(r.Failed, 1);
    EXPECT_EQ(readFile(dir + "/x-0.jpg"), "a");
    EXPECT_EQ(readFile(b), "b");
    EXPECT_EQ(readFile(taken), "taken");

    r = RenameFilesByMask({{b, 0}}, "../escaped", dir);
    EXPECT_EQ(r.Failed, 1);
    EXPECT_TRUE(QFileInfo::exists(b));
    // Only files are counted, so the folder "in" itself does not matter.
    EXPECT_EQ(QDir(parent).entryList(QDir::Files).size(), 0);

    // The folder "made" does not exist yet; the rename has to create it. A subfolder is allowed
    // because it stays inside dir.
    r = RenameFilesByMask({{b, 0}}, "made/{filenamepart}", dir);
    EXPECT_EQ(r.Done, 1);
    EXPECT_EQ(readFile(dir + "/made/b.jpg"), "b");
}
