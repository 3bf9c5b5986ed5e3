/*
 * Runs the browser's file commands on real files in fresh folders and checks both the disk and
 * what the user would have been told. Recorder supplies the context the commands work with: its
 * callbacks take replies from fields the test sets beforehand and log the texts they receive. A
 * test fills in those replies, passes a starting lambda to run(), and looks at the outcome only
 * after the command has called back. trashedNames and zipEntries then look at the results from
 * outside, in the trash folder and in the written archive. The number 6 stands for Yes and 7 for
 * No wherever answers are queued.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>
#include <archive.h>
#include <archive_entry.h>

#include <optional>

#include "DialogDriver.h"
#include "TestServices.h"
#include "TestUtil.h"
#include "browse/uBrowserFileOps.h"
#include "foundation/uAsk.h"
#include "foundation/uBigIni.h"
#include "foundation/uFileUtils.h"
#include "foundation/uWaitUntil.h"

using TestUtil::freshDir;
using TestUtil::readFile;
using TestUtil::writeFile;

namespace {

// Lists the bare names at the top level of the user's trash; a trash folder that does not exist
// gives an empty list. Only names are compared, so a test needs file names distinctive enough not
// to match something trashed earlier.
QStringList trashedNames()
{
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files";
    QStringList out;
    QDirIterator it(trash, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext())
        out << QFileInfo(it.next()).fileName();
    return out;
}

// A context whose questions, dialogs and messages are answered and recorded by the test.
struct Recorder {
    TTestServices services;
    // Built from services, so it must stay declared after it; it is then also destroyed first.
    TBrowserJobRunner jobs{services};
    TBrowserOpsContext c;
    QStringList questions, warnings, informations, statuses, recent;
    QList<int> answers;  // consumed in order; 7 when exhausted
    QString chosenFolder, saveFile, mask;
    QString lastDocumentPath;

    // The callbacks capture this, and the context holds pointers to two members, so a Recorder
    // must stay where it was built and must not be copied or moved.
    explicit Recorder(const QString& folder)
    {
        c.Folder = AddTrailingBackslash(folder);
        // Settings that a command stores end up here; the rename test reads its mask back from
        // this file.
        c.MainIniFile = freshDir("ini") + "/Tamrindo.cfg";
        // A question is logged before it is answered, and one the test did not foresee gets No, so
        // nothing waits for a user.
        c.Ask = [this](const QString& q) {
            questions << q;
            return answers.isEmpty() ? 7 : answers.takeFirst();
        };
        // The replies are read when the callback runs, not when it is set up, so a test can change
        // chosenFolder, saveFile or mask between two commands.
        c.ChooseFolder = [this](const QString&, const QString&) { return chosenFolder; };
        c.ChooseSaveFile = [this](const QString&, const QString&, const QString&) { return saveFile; };
        c.EditMask = [this](const QString&) { return mask; };
        c.Status = [this](const QString& s) { statuses << s; };
        c.Warn = [this](const QString&, const QString& t) { warnings << t; };
        c.Inform = [this](const QString&, const QString& t) { informations << t; };
        c.AddRecentFolder = [this](const QString& f) { recent << f; };
        c.LastDocumentPath = &lastDocumentPath;
        c.Jobs = &jobs;
    }

    // Runs a command to its end (its job runs on a thread of its own) and gives its outcome.
    TBrowserOpOutcome run(const std::function<void(TBrowserOpDone)>& start)
    {
        std::optional<TBrowserOpOutcome> out;
        start([&out](const TBrowserOpOutcome& o) { out = o; });
        EXPECT_TRUE(WaitUntil([&] { return out.has_value(); }, 60000));
        // After a timeout the expectation above has already failed; a default outcome lets the
        // test go on without reading an empty optional.
        return out.value_or(TBrowserOpOutcome{});
    }
};

// Walks the entry headers without extracting any data. A file that is missing or is not a zip
// gives an empty list, so callers should also look for names they expect, not only for unwanted
// ones.
QStringList zipEntries(const QString& archivePath)
{
    QStringList names;
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    // libarchive takes the path as bytes here, hence the conversion to the encoding used for local
    // file names.
    if (archive_read_open_filename(a, QFile::encodeName(archivePath).constData(), 10240) == ARCHIVE_OK) {
        archive_entry* e = nullptr;
        while (archive_read_next_header(a, &e) == ARCHIVE_OK)
            names << QString::fromUtf8(archive_entry_pathname_utf8(e));
    }
    // Needed after a failed open as well; it also releases the entry that e points to.
    archive_read_free(a);
    return names;
}

} // namespace

// Source and target are the same file here. Even with every question answered Yes, an overwrite
// must not clear away the target first, because that would destroy the source.
TEST(BrowserFileOps, CopyAndMoveIntoTheBrowsedFolderKeepTheSource)
{
    for (bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        const QString dir = freshDir();
        // The flag becomes a digit, giving same-0.jpg for the copy and same-1.jpg for the move, so
        // the trash check of one pass cannot match the file of the other.
        const QString src = writeFile(dir + QStringLiteral("/same-%1.jpg").arg(move), "keep me");
        Recorder r(dir);
        r.chosenFolder = dir;
        r.answers = {6, 6};  // sure, and overwrite
        const TBrowserOpOutcome out = r.run([&](TBrowserOpDone d) { move ? MoveFilesTo(r.c, {src}, d) : CopyFilesTo(r.c, {src}, d); });
        EXPECT_TRUE(out.Ran);
        // The command counts as run although no file was processed: Ran tells that it got past the
        // questions, Done how many files were handled.
        EXPECT_EQ(out.Result.Done, 0);
        EXPECT_EQ(readFile(src), "keep me");
        EXPECT_FALSE(trashedNames().contains(QFileInfo(src).fileName()));
        // The path starts empty, so this shows that the chosen folder is remembered even when
        // nothing was copied or moved.
        EXPECT_EQ(r.lastDocumentPath, AddTrailingBackslash(dir));
        EXPECT_EQ(r.statuses.last(), move ? "Move finished" : "Copy finished");
    }
}

TEST(BrowserFileOps, QuestionsClosedWithoutAnAnswerChangeNothing)
{
    const QString dir = freshDir();
    const QString a = writeFile(dir + "/closed-a.png", "a");
    Recorder r(dir);
    // Folder and mask are both supplied, so a missing choice cannot be what stops the move or the
    // rename below; only the refused question can.
    r.chosenFolder = freshDir();
    r.mask = "renamed";

    // The real question box closed with its close box answers No.
    WhenModal<TfrmAsk>([](TfrmAsk* dlg) { dlg->close(); });
    // Swaps the recording callback for the real question box, which the handler registered above
    // closes as soon as it appears.
    r.c.Ask = DefaultAsker();
    EXPECT_FALSE(r.run([&](TBrowserOpDone d) { DeleteFiles(r.c, {a}, d); }).Ran);
    EXPECT_TRUE(QFileInfo::exists(a));

    r.c.Ask = [](const QString&) { return 2; };  // any answer other than Yes
    EXPECT_FALSE(r.run([&](TBrowserOpDone d) { DeleteFiles(r.c, {a}, d); }).Ran);
    EXPECT_FALSE(r.run([&](TBrowserOpDone d) { MoveFilesTo(r.c, {a}, d); }).Ran);
    EXPECT_FALSE(r.run([&](TBrowserOpDone d) { RenameFiles(r.c, {a}, {0}, d); }).Ran);
    EXPECT_EQ(readFile(a), "a");
    // Checked in addition to the source, since a move that copied first and asked later would
    // leave a file here.
    EXPECT_TRUE(QDir(r.chosenFolder).isEmpty());
    EXPECT_FALSE(trashedNames().contains("closed-a.png"));
}

TEST(BrowserFileOps, DeleteAfterMoveTrashesOnlyTheSelectedFile)
{
    const QString dir = freshDir(), other = freshDir();
    const QString a = writeFile(dir + "/dam-a.jpg", "a");
    const QString b = writeFile(dir + "/dam-b.jpg", "b");
    const QString c = writeFile(dir + "/dam-c.jpg", "c");
    Recorder r(dir);
    r.chosenFolder = other;
    // Yes to the move, No to overwriting. No file of that name exists in the target, so the No
    // holds nothing back.
    r.answers = {6, 7};
    const TBrowserOpOutcome moved = r.run([&](TBrowserOpDone d) { MoveFilesTo(r.c, {a}, d); });
    ASSERT_EQ(moved.Result.DoneSources(), QStringList{a});

    // Assigning a new list drops any answer the move left unused, which would otherwise be taken
    // by the next question.
    r.answers = {6};
    const TBrowserOpOutcome deleted = r.run([&](TBrowserOpDone d) { DeleteFiles(r.c, {c}, d); });
    EXPECT_EQ(deleted.Result.DoneSources(), QStringList{c});
    EXPECT_TRUE(trashedNames().contains("dam-c.jpg"));
    // A moved file leaves the folder too, but it must not pass through the trash on its way.
    EXPECT_FALSE(trashedNames().contains("dam-a.jpg"));
    EXPECT_EQ(readFile(other + "/dam-a.jpg"), "a");
    EXPECT_EQ(readFile(b), "b");
    // The status carries the full path, while the warning checked at the end has only the file
    // name in brackets.
    EXPECT_TRUE(r.statuses.contains("Recycled [" + c + "]..."));

    // A file that has gone meanwhile is reported, not counted as deleted.
    r.answers = {6};
    EXPECT_EQ(r.run([&](TBrowserOpDone d) { DeleteFiles(r.c, {a}, d); }).Result.Done, 0);
    EXPECT_EQ(r.warnings.last(), "[dam-a.jpg] - Not Recyled!");
}

TEST(BrowserFileOps, RenameByMaskStaysInsideTheFolder)
{
    const QString parent = freshDir();
    const QString dir = parent + "/browsed";
    const QString a = writeFile(dir + "/rn-a.jpg", "a");
    const QString b = writeFile(dir + "/rn-b.jpg", "b");
    Recorder r(dir);
    // Put together with the browsed folder, this mask would place the file in parent, one level
    // too high.
    r.mask = "../{filenamepart}";
    r.answers = {6, 7};  // sure; not all rows
    // The list {0} holds the selected rows. As the second answer declines all rows, only the first
    // of the two files is tried.
    TBrowserOpOutcome out = r.run([&](TBrowserOpDone d) { RenameFiles(r.c, {a, b}, {0}, d); });
    EXPECT_TRUE(out.Ran);
    EXPECT_FALSE(out.AllRows);
    EXPECT_TRUE(QFileInfo::exists(a));
    // Counts files only, so the browsed folder itself does not disturb the result; a file that got
    // out would make it 1.
    EXPECT_EQ(QDir(parent).entryList(QDir::Files).size(), 0);
    // The total covers the rows that were tried, not the files passed in: 0 renamed plus 1 failed
    // gives 1, and rn-b.jpg is not in it.
    EXPECT_EQ(r.informations.last(),
              "Rename Job Complete!\n[0] - Files Renamed.\n[1] - Files Failed.\n[1] - Files Total.");
    // The mask is stored even though the rename it was used for failed.
    EXPECT_EQ(TBigIniFile(r.c.MainIniFile).ReadString("Dialogs", "ReplaceMask", ""), "../{filenamepart}");

    // On all rows, into a sub-folder of the browsed folder, keeping the extension.
    r.mask = "sorted/{index}";
    r.answers = {6, 6};
    out = r.run([&](TBrowserOpDone d) { RenameFiles(r.c, {a, b}, {}, d); });
    EXPECT_TRUE(out.AllRows);
    EXPECT_EQ(out.Result.Done, 2);
    // The index starts at 0 and follows the order of the list, so rn-a.jpg becomes 0.jpg and
    // rn-b.jpg 1.jpg. The sorted folder did not exist before.
    EXPECT_EQ(readFile(dir + "/sorted/0.jpg"), "a");
    EXPECT_EQ(readFile(dir + "/sorted/1.jpg"), "b");
}

TEST(BrowserFileOps, ZipEntriesAreRelativeToTheFolder)
{
    const QString parent = freshDir();
    const QString dir = parent + "/pics";
    const QString a = writeFile(dir + "/z-a.png", "a");
    const QString sub = writeFile(dir + "/sub/z-b.png", "b");
    const QString outside = writeFile(parent + "/z-out.png", "o");
    Recorder r(dir);
    r.saveFile = parent + "/out.zip";
    // The outside file is passed twice: once plainly, and once as a path that begins with the
    // browsed folder but leaves it through "..". Comparing only the start of the path would take
    // the second for a file inside and name it "../z-out.png".
    r.run([&](TBrowserOpDone d) { ZipFilesTo(r.c, {a, sub, dir + "/../z-out.png", outside}, d); });
    const QStringList names = zipEntries(r.saveFile);
    EXPECT_TRUE(names.contains("z-a.png"));
    EXPECT_TRUE(names.contains("sub/z-b.png"));
    // Says nothing on how the outside files are stored, only that no entry name climbs out of the
    // folder or is absolute.
    for (const QString& n : names) {
        EXPECT_FALSE(n.contains("..")) << n.toStdString();
        EXPECT_FALSE(n.startsWith('/')) << n.toStdString();
    }
    EXPECT_EQ(r.informations.last(), "Zip file: " + r.saveFile + "\nCreated Successfully!");

    // Declining to overwrite leaves the old archive and says it was not created.
    const QByteArray before = readFile(r.saveFile);
    // The archive exists by now, so this No goes to the overwrite question; comparing the bytes
    // shows that the old file was not even rewritten.
    r.answers = {7};
    r.run([&](TBrowserOpDone d) { ZipFilesTo(r.c, {a}, d); });
    EXPECT_EQ(readFile(r.saveFile), before);
    EXPECT_EQ(r.warnings.last(), "Zip file: " + r.saveFile + "\nNot Created Successfully!");
}

TEST(BrowserFileOps, SendToRecentFolderCountsSkippedFiles)
{
    const QString dir = freshDir(), to = freshDir();
    const QString a = writeFile(dir + "/st-a.jpg", "a");
    const QString b = writeFile(dir + "/st-b.jpg", "new b");
    // Takes the place of the second file, so one of the two can be moved and the other depends on
    // the answer.
    writeFile(to + "/st-b.jpg", "old b");
    Recorder r(dir);
    r.answers = {7};  // do not overwrite
    const TBrowserOpOutcome out = r.run([&](TBrowserOpDone d) { SendFilesTo(r.c, {a, b}, SendTo::RecentMove, to, d); });
    EXPECT_EQ(out.Result.Done, 1);
    EXPECT_EQ(readFile(to + "/st-b.jpg"), "old b");
    EXPECT_EQ(readFile(b), "new b");
    // The target is added to the recent folders once, with its trailing separator, although one
    // file was skipped.
    EXPECT_EQ(r.recent, QStringList{AddTrailingBackslash(to)});
    // The figures come from the result: 2 files given, 1 done, so 2 - 1 = 1 skipped. The counting
    // lines say "Copied" for a move as well.
    EXPECT_EQ(r.warnings.last(),
              "Some files weren't moved!\nFiles To Copy: 2\nFiles Copied: 1\nFile Skipped: 1");

    // A recent folder that has gone does nothing at all.
    EXPECT_FALSE(r.run([&](TBrowserOpDone d) { SendFilesTo(r.c, {a}, SendTo::RecentCopy, to + "/gone", d); }).Ran);
}

TEST(BrowserFileOps, ClipboardTextsAndTagToggle)
{
    // The separator stands between the names only; none follows the last.
    EXPECT_EQ(FileNamesClipboardText({"/p/a.jpg", "/p/b.jpg"}), "/p/a.jpg\n\r/p/b.jpg");
    // Here a zero character ends each name, the last one included. The expected text is joined
    // from pieces because a plain literal would be cut at the first zero.
    EXPECT_EQ(FileListClipboardText({"/p/a.jpg", "/p/b.jpg"}), QString("/p/a.jpg") + QChar(0) + "/p/b.jpg" + QChar(0));

    const QString dir = freshDir();
    const QString file = writeFile(dir + "/tag.jpg", "t");
    const QString list = dir + "/TaggedFiles.lst";
    QString status;
    // The return value is the new state: true once the file is tagged, false when a second call on
    // the same list takes the tag off.
    EXPECT_TRUE(ToggleTag(list, file, &status));
    EXPECT_EQ(status, "Tagged - " + file);
    EXPECT_FALSE(ToggleTag(list, file, &status));
    EXPECT_EQ(status, "Untagged - " + file);
}

// A copy or move that could not write a file names it and the reason, not only "finished".
TEST(BrowserFileOps, FailedCopiesAndMovesNameTheFilesAndWhy)
{
    for (bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        const QString dir = freshDir();
        const QString ok = writeFile(dir + "/ok.jpg", "fine");
        const QString blocked = writeFile(dir + "/blocked.jpg", "blocked");
        const QString target = freshDir();
        ASSERT_TRUE(QDir().mkpath(target + "/blocked.jpg"));  // a folder of that name is in the way
        Recorder r(dir);
        r.chosenFolder = target;
        // Overwriting is agreed to, and still a folder must not be replaced by a file.
        r.answers = {6, 6};
        const TBrowserOpOutcome out = r.run([&](TBrowserOpDone d) { move ? MoveFilesTo(r.c, {ok, blocked}, d) : CopyFilesTo(r.c, {ok, blocked}, d); });
        EXPECT_EQ(out.Result.Done, 1);
        // The closing status is the same as after a full success; the warning is what tells the
        // user about the failure.
        EXPECT_EQ(r.statuses.last(), move ? "Move finished" : "Copy finished");
        // Heading and failed files come in a single message. The assert also guards the reads of
        // element 0 below.
        ASSERT_EQ(r.warnings.size(), 1);
        EXPECT_TRUE(r.warnings[0].startsWith(move ? "Some files weren't moved!" : "Some files weren't copied!"));
        EXPECT_TRUE(r.warnings[0].contains("[blocked.jpg] - A folder of that name is in the way")) << r.warnings[0].toStdString();
        EXPECT_FALSE(r.warnings[0].contains("ok.jpg"));
    }

    TestUtil::SmallDisk disk;
    // Filling a disk needs a small file system; where there is none the test ends here, after the
    // checks above have run.
    if (!disk.ok())
        GTEST_SKIP() << "no small file system to fill";
    const QString dir = freshDir();
    const QString big = writeFile(dir + "/big.png", QByteArray(64 * 1024, 'x'));
    // Leaves 8 KiB for a file of 64 KiB, so the copy has to fail part of the way through.
    disk.leaveFree(8 * 1024);
    Recorder r(dir);
    r.chosenFolder = disk.path();
    r.answers = {6, 6};
    const TBrowserOpOutcome out = r.run([&](TBrowserOpDone d) { CopyFilesTo(r.c, {big}, d); });
    EXPECT_EQ(out.Result.Failed, 1);
    ASSERT_EQ(r.warnings.size(), 1);
    EXPECT_TRUE(r.warnings[0].contains("[big.png] - ")) << r.warnings[0].toStdString();
    // The reason may be worded in different ways, so either of two typical words is accepted.
    EXPECT_TRUE(r.warnings[0].contains("space", Qt::CaseInsensitive) || r.warnings[0].contains("full", Qt::CaseInsensitive))
        << r.warnings[0].toStdString();
    // The part written before the disk filled up must not stay behind looking like a finished
    // copy.
    EXPECT_FALSE(QFileInfo::exists(disk.path() + "/big.png"));
}
