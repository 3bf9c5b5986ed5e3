/*
 * Drives TBrowserCommands without a browser frame: FakeView supplies the entries and the
 * selection, the Context callbacks answer questions and collect messages, and the files are real
 * ones in fresh folders. Tests set the selection, trigger an action or call a handler, and then
 * look at the disk, the clipboard, the view or the collected texts. File commands finish on
 * another thread, so their results are read after JobRunning has turned false. A move or delete
 * changes the entries and selection in FakeView, and a later command in the same test starts from
 * there.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <QWidget>

#include "TestServices.h"
#include "TestUtil.h"
#include "browse/uBrowserCommands.h"
#include "foundation/uAnswer.h"
#include "foundation/uDataStores.h"
#include "foundation/uFileUtils.h"
#include "foundation/uListFiles.h"
#include "foundation/uWaitUntil.h"
#include "shell/uCommandRouting.h"
#include "shell/uOptions.h"
#include "shell/uPageKinds.h"

using TestUtil::freshDir;
using TestUtil::readFile;
using TestUtil::writeFile;

namespace {

// A browser with a plain list of entries and a set of selected rows.
struct FakeView : IBrowserView {
    QString folder;
    QStringList entries;
    // Row numbers into entries, which SelectedEntries uses as they are, so a test must keep them
    // in range.
    QList<int> selected;
    int current = 0;
    QStringList lastCategory;

    QString BrowsedFolder() const override { return folder; }
    QStringList Entries() const override { return entries; }
    QStringList SelectedEntries() const override
    {
        QStringList out;
        for (int r : selected)
            out << entries[r];
        return out;
    }
    QList<int> SelectedRows() const override { return selected; }
    int CurrentRow() const override { return current; }
    void SelectAllRows() override
    {
        selected.clear();
        for (int i = 0; i < entries.size(); ++i)
            selected << i;
    }
    void ShowListView() override {}
    // Removes by path, so the order of gone does not matter. The old row numbers are cleared
    // because they would name other files once entries has shrunk; then the new current row alone
    // is selected, or nothing when newCurrent is negative.
    void DropEntries(const QStringList& gone, int newCurrent) override
    {
        for (const QString& g : gone)
            entries.removeAll(g);
        selected.clear();
        current = newCurrent;
        if (current >= 0)
            selected << current;
    }
    void Reload() override {}
    void LoadFolder(const QString& f) override { folder = f; }
    QImage PreviewImage() const override { return {}; }
    void SetWorking(bool) override {}
    void SetProgress(int, int) override {}
    void SetTagShown(bool) override {}
    void SetLastUsedCategory(const QString& c) override { lastCategory << c; }
};

// Runs a command to its end: a file command's job runs on a thread of its own.
void runToEnd(TBrowserCommands& cmd, const char* action)
{
    // Triggering returns while the job may still run. A job that outlasts the minute is recorded
    // as a failure, but the calling test goes on.
    cmd.Action(QString::fromLatin1(action))->trigger();
    EXPECT_TRUE(WaitUntil([&] { return !cmd.JobRunning(); }, 60000));
}

// Looks by file name alone, so a test must use names that no other test puts in the trash.
bool inTrash(const QString& name)
{
    return QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files/"
                             + name);
}

} // namespace

TEST(BrowserCommands, DeleteAfterMoveTrashesTheEntryTheUserSelected)
{
    const QString dir = freshDir(), other = freshDir();
    FakeView v;
    v.folder = dir + "/";
    // Each file holds its own name as content, so a moved file can be recognised by what is in it.
    for (const char* n : {"cmd-a.jpg", "cmd-b.jpg", "cmd-c.jpg", "cmd-d.jpg"})
        v.entries << writeFile(dir + "/" + n, n);
    QWidget owner;
    recOptions options;
    options.ConfigFile = freshDir() + "/Tamrindo.cfg";
    TBrowserCommands cmd(SharedTestServices(), &v, &owner);
    cmd.OptionsOverride = &options;
    QList<int> answers;
    // Answers are used up in order, 6 to agree and 7 to refuse; an empty queue refuses.
    cmd.Context.Ask = [&](const QString&) { return answers.isEmpty() ? 7 : answers.takeFirst(); };
    cmd.Context.ChooseFolder = [&](const QString&, const QString&) { return other; };
    QStringList warnings;
    cmd.Context.Warn = [&](const QString&, const QString& t) { warnings << t; };

    // Move b: rows and entries now differ from the folder as first listed.
    v.selected = {1};
    v.current = 1;
    answers = {6, 7};
    runToEnd(cmd, "actFileMoveTo");
    EXPECT_EQ(readFile(other + "/cmd-b.jpg"), "cmd-b.jpg");
    ASSERT_EQ(v.entries.size(), 3);

    // The user selects d (now row 2); delete must trash d, not whatever sat at that row before.
    v.selected = {2};
    v.current = 2;
    answers = {6};
    runToEnd(cmd, "actFileDelete");
    EXPECT_TRUE(inTrash("cmd-d.jpg"));
    // Before the move row 2 was cmd-c.jpg; with b gone the rows are a, c, d. A command working
    // from the old list would trash c.
    EXPECT_FALSE(inTrash("cmd-c.jpg"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/cmd-c.jpg"));
    // The deleted row 2 was the last of three, so the current row falls back to 1, the new last
    // entry.
    EXPECT_EQ(v.current, 1);

    // A closed question deletes nothing.
    v.selected = {0};
    answers = {};
    runToEnd(cmd, "actFileDelete");
    EXPECT_TRUE(QFileInfo::exists(dir + "/cmd-a.jpg"));

    // The last entries going leave the browser empty with the message.
    v.selected = {0, 1};
    answers = {6};
    runToEnd(cmd, "actFileDelete");
    EXPECT_TRUE(v.entries.isEmpty());
    EXPECT_EQ(warnings.last(), "There are no more images left in this directory!");
}

TEST(BrowserCommands, RoutedClipboardCommandsAndCategories)
{
    for (const char* c : {"actEditCopy", "actEditCopyImage", "actEditCopyFiles", "actEditCopyFilenames",
                          "actEditCopyPath"})
        EXPECT_FALSE(RoutedHandler(PageKind::ImageBrowser, c).isEmpty()) << c;
    // An empty handler name means that the browser page does not take the command.
    EXPECT_TRUE(RoutedHandler(PageKind::ImageBrowser, "actEditPaste").isEmpty());
    EXPECT_TRUE(RoutedHandler(PageKind::ImageBrowser, "actSelectByMissing").isEmpty());

    const QString dir = freshDir();
    FakeView v;
    v.folder = dir + "/";
    v.entries = {writeFile(dir + "/p1.jpg", "1"), writeFile(dir + "/p2.jpg", "2")};
    v.selected = {0, 1};
    v.current = 1;
    QWidget owner;
    recOptions options;
    options.ConfigFile = freshDir() + "/Tamrindo.cfg";
    TBrowserCommands cmd(SharedTestServices(), &v, &owner);
    cmd.OptionsOverride = &options;

    cmd.actEditCopyFilenameExecute();
    // Names are joined by a line feed and then a carriage return, in that order, with nothing
    // after the last one.
    EXPECT_EQ(QApplication::clipboard()->text(), v.entries[0] + "\n\r" + v.entries[1]);
    cmd.actEditCopyPathExecute();
    EXPECT_EQ(QApplication::clipboard()->text(), dir + "/");
    QString warned;
    cmd.Context.Warn = [&](const QString& t, const QString& m) { warned = t + ": " + m; };
    // FakeView's preview image is null, and the two selected files do not count as something to
    // copy here.
    cmd.actEditCopyExecute();
    EXPECT_EQ(warned, "ImageViewer: Nothing to Copy to Clipboard!");

    // Adding an empty selection to a category still makes it the last used one.
    v.selected = {};
    cmd.mnuAddToCatItemClick("Cats", "/cats/Cats.ivList");
    EXPECT_EQ(v.lastCategory, QStringList{"/cats/Cats.ivList"});
}

// The browser's category menus find a category whose name holds a dot, as the category
// manager made it, for adding and for deleting.
TEST(BrowserCommands, CategoryMenusFindNamesHoldingADot)
{
    const QString data = freshDir("catdata");
    TProgramDataPaths paths = DefaultProgramDataPaths();
    paths.AppDir = data + "/";
    paths.CategoriesDir = data + "/Categories/";
    // These paths hold for the whole process, so they are reset at the end; otherwise later tests
    // would work in this test's folder.
    SetProgramDataPaths(paths);
    recOptions options;
    options.ConfigFile = data + "/Tamrindo.cfg";
    options.CategoryFile = data + "/Categories.lst";
    options.Dirs.CategoriesDir = paths.CategoriesDir;
    ASSERT_TRUE(AddCategory(options.CategoryFile, "St. Louis").Ok());
    // The extension follows the whole name. Cutting "St. Louis" at its dot would leave "St" and
    // lead to St.ivList, a file that AddCategory did not make.
    const QString cat = paths.CategoriesDir + "St. Louis.ivList";

    const QString dir = freshDir();
    FakeView v;
    v.folder = dir + "/";
    v.entries = {writeFile(dir + "/p1.jpg", "1"), writeFile(dir + "/p2.jpg", "2")};
    v.selected = {0, 1};
    QWidget owner;
    TBrowserCommands cmd(SharedTestServices(), &v, &owner);
    cmd.OptionsOverride = &options;
    QStringList warnings;
    cmd.Context.Warn = [&](const QString& t, const QString& m) { warnings << t + ": " + m; };
    // The popup handler has to run before the actions are read, as it brings the menu up to date.
    // The menu pointer is taken before that call, so the handler must refill the same QMenu and
    // not replace it. A failed ASSERT in here leaves only the lambda, not the test.
    auto click = [&](QMenu* menu) {
        cmd.popCategoryPopup();
        ASSERT_NE(menu, nullptr);
        ASSERT_FALSE(menu->actions().isEmpty());
        ASSERT_EQ(menu->actions()[0]->text(), "St. Louis");
        menu->actions()[0]->trigger();
    };

    click(cmd.CatMenus.Add);
    QStringList listed;
    ASSERT_TRUE(LoadListFile(cat, listed).Ok());
    EXPECT_EQ(listed, v.entries);
    EXPECT_EQ(v.lastCategory.value(0), cat);

    v.selected = {0};
    click(cmd.CatMenus.Delete);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(" | ").toStdString();
    ASSERT_TRUE(LoadListFile(cat, listed).Ok());
    // Taking p1 off the category leaves the browsed entries alone, so entries[1] is still p2.
    EXPECT_EQ(listed, QStringList{v.entries[1]});
    ResetProgramDataPaths();
}

// Stop (the services' Stop, as the main window gives it) ends a copy before its next file: what
// reached the folder is whole, nothing half-written is left, and the command reports as usual.
TEST(BrowserCommands, StopMidCopyLeavesWholeFilesOnly)
{
    const QString dir = freshDir("stopsrc"), target = freshDir("stopdst");
    FakeView v;
    v.folder = dir + "/";
    // A big first file keeps the job busy while the Stop arrives.
    QByteArray big(24 * 1024 * 1024, '\0');
    // Marks the start of each 4096-byte block with its number, which wraps after 256 blocks. A
    // block written to the wrong place therefore shows in the comparison, unless it is off by a
    // multiple of 1 MiB.
    for (int i = 0; i < big.size(); i += 4096)
        big[i] = char(i / 4096);
    v.entries << writeFile(dir + "/a-big.bin", big);
    for (int i = 0; i < 30; ++i)
        v.entries << writeFile(dir + QStringLiteral("/small-%1.jpg").arg(i, 2, 10, QLatin1Char('0')), QByteArray(1000, char('a' + i % 26)));
    v.SelectAllRows();
    QWidget owner;
    recOptions options;
    options.ConfigFile = freshDir() + "/Tamrindo.cfg";
    // Services of the test's own, so that the Stop and the progress and busy counts are not shared
    // with other tests.
    TTestServices services;
    TBrowserCommands cmd(services, &v, &owner);
    cmd.OptionsOverride = &options;
    cmd.Context.Ask = [](const QString&) { return TAnswer(TAnswer::Yes); };
    cmd.Context.ChooseFolder = [&](const QString&, const QString&) { return target; };
    QStringList statuses, warnings;
    cmd.Context.Status = [&](const QString& s) {
        statuses << s;
        if (s.startsWith("Copying ["))
            services.RequestStop();
    };
    cmd.Context.Warn = [&](const QString&, const QString& t) { warnings << t; };

    cmd.Action("actFileCopyTo")->trigger();
    EXPECT_TRUE(cmd.JobRunning()) << "the copy runs as a job, the command returns at once";
    ASSERT_TRUE(WaitUntil([&] { return !cmd.JobRunning(); }, 60000));

    // Hidden files are listed too, since a leftover temporary file with a leading dot would
    // otherwise go unnoticed.
    const QStringList copied = QDir(target).entryList(QDir::Files | QDir::Hidden);
    EXPECT_FALSE(copied.isEmpty());
    EXPECT_LT(copied.size(), 31) << "the stop ended the job early";
    for (const QString& name : copied) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(name.startsWith(".")) << "no half-written temporary file is left";
        EXPECT_EQ(readFile(target + "/" + name), readFile(dir + "/" + name));
    }
    EXPECT_EQ(statuses.last(), "Copy finished");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(" | ").toStdString();
    // Progress and busy went through the services and were given back.
    EXPECT_EQ(services.ProgressCalls.value(0), "begin 30");
    EXPECT_EQ(services.ProgressCalls.last(), "end");
    // A depth of 0 would also hold if busy had never been set; MostBusy shows that it was.
    EXPECT_EQ(services.BusyDepth, 0);
    EXPECT_GE(services.MostBusy, 1);
}

// Files the trash refuses are asked about once, after the trash pass, and are deleted for good
// only on Yes; the answer No keeps them and says which were not recycled.
TEST(BrowserCommands, RefusedTrashAsksOnceBeforeDeletingForGood)
{
    for (const bool agree : {false, true}) {
        SCOPED_TRACE(agree ? "Yes" : "No");
        const QString dir = freshDir("refused");
        FakeView v;
        v.folder = dir + "/";
        for (const char* n : {"r-a.jpg", "r-b.jpg", "r-c.jpg"})
            v.entries << writeFile(dir + "/" + n, n);
        v.selected = {0, 2};
        v.current = 0;
        QWidget owner;
        recOptions options;
        options.ConfigFile = freshDir() + "/Tamrindo.cfg";
        TTestServices services;
        TBrowserCommands cmd(services, &v, &owner);
        cmd.OptionsOverride = &options;
        QStringList questions, warnings;
        // Both flags start at their passing values and change only when a second question comes,
        // so the check of the exact questions below is what proves that it was asked.
        bool askedDuringJob = false, filesThereWhenAsked = true;
        cmd.Context.Ask = [&](const QString& q) {
            questions << q;
            if (questions.size() > 1) {
                askedDuringJob = askedDuringJob || cmd.JobRunning();
                filesThereWhenAsked = QFileInfo::exists(dir + "/r-a.jpg") && QFileInfo::exists(dir + "/r-c.jpg");
            }
            // The question is already stored, so size 1 means the first one, "Are you sure?",
            // which gets Yes in both passes. Only the second answer follows agree.
            return questions.size() == 1 || agree ? TAnswer(TAnswer::Yes) : TAnswer(TAnswer::No);
        };
        cmd.Context.Warn = [&](const QString&, const QString& t) { warnings << t; };
        {
            // The refusal is tied to this object's scope, so the command must run to its end
            // inside the block.
            TestUtil::TrashRefuses refuses;
            runToEnd(cmd, "actFileDelete");
        }
        EXPECT_EQ(questions, (QStringList{"Are you sure?",
                                          "[2] files cannot be moved to the trash, delete them for good?\n[r-a.jpg]\n[r-c.jpg]"}));
        EXPECT_FALSE(askedDuringJob);
        EXPECT_TRUE(filesThereWhenAsked) << "nothing is deleted for good before the answer";
        EXPECT_EQ(QFileInfo::exists(dir + "/r-a.jpg"), !agree);
        EXPECT_EQ(QFileInfo::exists(dir + "/r-c.jpg"), !agree);
        EXPECT_TRUE(QFileInfo::exists(dir + "/r-b.jpg"));
        if (agree) {
            EXPECT_EQ(v.entries, QStringList{dir + "/r-b.jpg"});
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join(" | ").toStdString();
        } else {
            // On No the refused files stay listed as well as on disk, with one warning for each in
            // row order.
            EXPECT_EQ(v.entries.size(), 3);
            EXPECT_EQ(warnings, (QStringList{"[r-a.jpg] - Not Recyled!", "[r-c.jpg] - Not Recyled!"}));
        }
        EXPECT_EQ(services.BusyDepth, 0);
    }
}
