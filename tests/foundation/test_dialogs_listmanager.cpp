/*
 * Tests the list manager dialog and the file transfer under it with real files in fresh folders.
 * Folder and file choices come from a shared fake host whose answers are queued beforehand, and
 * yes/no questions are met by a handler registered just before the action that asks. The checks
 * then compare the entries, the files on disk and the caller's list. Because the host outlives a
 * single test, leftover answers and recorded calls have to be cleared where they would matter.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include "DialogDriver.h"
#include "TestPickerHost.h"
#include "TestUtil.h"
#include "uAsk.h"
#include "uDialogUtil.h"
#include "uHost.h"
#include "uListManager.h"

namespace {
// The dialogs' pickers; each test queues the answers it needs.
TPickerHost& testHost()
{
    // Built at first use and kept for the whole run, so its Answers and Calls carry over from one
    // test to the next.
    static TPickerHost host;
    return host;
}
void press(QDialog* d, QDialogButtonBox::StandardButton which)
{
    // Only a direct child is taken; a recursive search could find the button box of another dialog
    // parented to this one.
    d->findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly)->button(which)->click();
}
// Prepares the reply to the next question, so it must be called before the action that asks. Any
// value other than mrYes closes the question by its close box instead of pressing a button.
void answer(int result)
{
    WhenModal<TfrmAsk>([result](TfrmAsk* a) {
        if (result == mrYes)
            a->BitBtn1->click();
        else
            a->close();
    });
}
}

TEST(ListManager, MovingSameNamedFilesLosesNothingAndCallerSeesNewPaths)
{
    const QString root = TestUtil::freshDir(QStringLiteral("move"));
    const QString a = TestUtil::writeFile(root + QStringLiteral("/a/x.jpg"), "first");
    const QString b = TestUtil::writeFile(root + QStringLiteral("/b/x.jpg"), "second");
    const QString other = TestUtil::writeFile(root + QStringLiteral("/b/y.jpg"), "unselected");
    const QString target = root + QStringLiteral("/t");
    TestUtil::writeFile(target + QStringLiteral("/x.jpg"), "already there");

    QStringList list{a, b, other};
    WhenModal<TfrmDLGListManager>([&](TfrmDLGListManager* d) {
        // The outer list holds one entry for each picker call, the inner one the paths chosen in
        // it.
        testHost().Answers = {{target}};
        d->lbList->item(0)->setSelected(true);
        d->lbList->item(1)->setSelected(true);
        answer(mrYes);
        d->MoveToDirectory();
        // The dialog cannot close while the files are on their way.
        EXPECT_TRUE(d->TransferRunning());
        press(d, QDialogButtonBox::Cancel);
        EXPECT_TRUE(d->isVisible());
        // Waits for the move, at most 10000 ms; the rows carry the new paths once it is done.
        EXPECT_TRUE(d->WaitForTransfer(10000));
        // The target already holds x.jpg, so the first file takes the next free name, "x (2).jpg",
        // and the second then gets "x (3).jpg".
        EXPECT_EQ(d->lbList->item(0)->text(), target + "/x (2).jpg");
        press(d, QDialogButtonBox::Cancel);
    });
    // The false result only reports the cancel; the paths in the list are updated all the same,
    // since the old ones no longer exist.
    EXPECT_FALSE(ManageListFile(testHost(), QStringLiteral("Category"), &list, QStringLiteral("Known|*.jpg")));

    // Every file survives with its own bytes; the sources are gone.
    QDir t(target);
    QStringList names = t.entryList(QDir::Files, QDir::Name);
    // A blank sorts before a dot, which puts the numbered names ahead of "x.jpg".
    EXPECT_EQ(names, (QStringList{"x (2).jpg", "x (3).jpg", "x.jpg"}));
    EXPECT_EQ(TestUtil::readFile(target + QStringLiteral("/x.jpg")), QByteArray("already there"));
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_FALSE(QFileInfo::exists(b));
    // The caller's list names the files where they are now, although the dialog was cancelled.
    EXPECT_EQ(list, (QStringList{target + "/x (2).jpg", target + "/x (3).jpg", other}));
    EXPECT_EQ(TestUtil::readFile(list[0]), QByteArray("first"));
    EXPECT_EQ(TestUtil::readFile(list[1]), QByteArray("second"));
}

TEST(ListManager, ClosingTheMoveQuestionMovesNothing)
{
    const QString root = TestUtil::freshDir(QStringLiteral("nomove"));
    const QString a = TestUtil::writeFile(root + QStringLiteral("/a/x.jpg"), "x");
    QStringList list{a};
    WhenModal<TfrmDLGListManager>([&](TfrmDLGListManager* d) {
        testHost().Calls.clear();
        // An answer is queued although none should be used; the empty Calls then shows that the
        // refusal came before the folder picker.
        testHost().Answers = {{root}};
        d->lbList->item(0)->setSelected(true);
        answer(mrNo);  // close box
        d->MoveToDirectory();
        EXPECT_TRUE(testHost().Calls.isEmpty());  // no folder asked for
        // The unused answer would otherwise be handed to the next picker opened on the shared
        // host.
        testHost().Answers.clear();
        press(d, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(ManageListFile(testHost(), QString(), &list, QString()));
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_EQ(list, QStringList{a});
}

TEST(ListManager, CopyKeepsTargetAndFileTimes)
{
    const QString root = TestUtil::freshDir(QStringLiteral("copy"));
    const QString a = TestUtil::writeFile(root + QStringLiteral("/a/x.jpg"), "new");
    // Thirty days back cannot be mistaken for the moment of copying.
    const QDateTime old = QDateTime::currentDateTime().addDays(-30);
    {
        // The block closes the file before it is copied.
        QFile f(a);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    TestUtil::writeFile(root + QStringLiteral("/t/x.jpg"), "old");
    const QString copied = TransferFileNoOverwrite(a, root + QStringLiteral("/t"), false);
    EXPECT_EQ(copied, root + QStringLiteral("/t/x (2).jpg"));
    EXPECT_EQ(TestUtil::readFile(root + QStringLiteral("/t/x.jpg")), QByteArray("old"));
    EXPECT_EQ(TestUtil::readFile(copied), QByteArray("new"));
    EXPECT_TRUE(QFileInfo::exists(a));
    // Compared in whole seconds, because file systems differ in how finely they keep times.
    EXPECT_EQ(QFileInfo(copied).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    // A missing source is reported by an empty path.
    EXPECT_TRUE(TransferFileNoOverwrite(root + QStringLiteral("/missing.jpg"), root, true).isEmpty());
}

TEST(ListManager, ListEditing)
{
    const QString root = TestUtil::freshDir(QStringLiteral("edit"));
    const QString f1 = TestUtil::writeFile(root + QStringLiteral("/p/one.png"), "1");
    const QString gone = root + QStringLiteral("/p/gone.png");
    TfrmDLGListManager d(testHost(), TfrmDLGListManager::FileList, QStringLiteral("Known Formats|*.png;*.jpg"));
    // The filter "Known Formats|*.png;*.jpg" is rewritten in Qt's form: the patterns go into
    // brackets, parted by blanks, and an entry for all files is added.
    EXPECT_EQ(d.AddFilter(), QStringLiteral("Known Formats (*.png *.jpg);;All files (*)"));
    EXPECT_FALSE(d.btnCopyToDirectory->isHidden());

    // Check keeps existing files and folders, drops the rest.
    d.SetEntries({f1, gone, root + QStringLiteral("/p/"), f1});
    d.CheckMissing();
    EXPECT_EQ(d.Entries(), (QStringList{f1, root + "/p/", f1}));
    // Duplicates: the first stays.
    answer(mrYes);
    d.RemoveDuplicates();
    EXPECT_EQ(d.Entries(), (QStringList{f1, root + "/p/"}));

    // Add from a folder takes the filter's extensions only, and nothing twice.
    TestUtil::writeFile(root + QStringLiteral("/p/sub/two.jpg"), "2");
    TestUtil::writeFile(root + QStringLiteral("/p/notes.txt"), "t");
    testHost().Answers = {{root + QStringLiteral("/p")}};
    answer(mrYes);
    d.AddFromDirectory();
    // Of the files under p, one.png is already listed and notes.txt does not match the filter, so
    // only two.jpg from the subfolder is added.
    EXPECT_EQ(d.Entries(), (QStringList{f1, root + "/p/", root + "/p/sub/two.jpg"}));

    TfrmDLGListManager folders(testHost(), TfrmDLGListManager::FolderList, QString());
    EXPECT_TRUE(folders.btnCopyToDirectory->isHidden());
    folders.AddDropped({root + QStringLiteral("/p/sub"), root + QStringLiteral("/p/one.png")});
    // Both dropped paths lie in p, and together they give the single entry for that folder.
    EXPECT_EQ(folders.Entries(), (QStringList{root + "/p/"}));
}

TEST(ListManager, SaveToImageListMergesAndDropsMissing)
{
    const QString root = TestUtil::freshDir(QStringLiteral("save"));
    const QString kept = TestUtil::writeFile(root + QStringLiteral("/img/kept.png"), "k");
    const QString added = TestUtil::writeFile(root + QStringLiteral("/img/added.png"), "a");
    const QString list = TestUtil::writeFile(root + QStringLiteral("/my.ivList"), "img/kept.png\r\nimg/gone.png\r\n");
    TfrmDLGListManager d(testHost(), TfrmDLGListManager::FileList, QString());
    d.SetEntries({kept, added});
    testHost().Answers = {{list}};
    answer(mrYes);
    d.SaveToIvList();
    // The stored paths are relative to the list file's folder: kept.png appears once though both
    // sides had it, gone.png is dropped because no such file exists, and added.png follows. Lines
    // keep their CR LF ends.
    EXPECT_EQ(TestUtil::readFile(list), QByteArray("img/kept.png\r\nimg/added.png\r\n"));
}
