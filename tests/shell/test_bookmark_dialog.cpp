/*
 * Drives the dialog that files a bookmark in a folder, without a user at the screen. Most tests
 * construct the dialog on a fresh bookmark file, call its button and timer handlers directly, and
 * then read the store or the ini files to see what was really written. The two Show functions run
 * the dialog themselves, so there a callback in the test services plays the user and returns the
 * dialog result. The bookmark file holds the folders, while the config file remembers the last
 * chosen folder between dialogs.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "TestServices.h"
#include "TestUtil.h"
#include "foundation/uBigIni.h"
#include "uBookmarks.h"
#include "uManagers.h"
#include "uDLGBookmarkAdd.h"

namespace {
struct BookmarkDialog : ::testing::Test {
    void SetUp() override
    {
        // Neither file exists yet, so a test that adds no folder sees the dialog's behaviour on an
        // empty store.
        const QString dir = TestUtil::freshDir("bmdlg");
        s.Options.BookmarkFile = dir + "/Bookmarks.vtbf";
        s.Options.ConfigFile = dir + "/Tamrindo.cfg";
        // The services name the config file in two places; both must point to the fresh folder.
        s.IniFile = s.Options.ConfigFile;
    }
    QStringList folderTitles(const TfrmDLGBookmarkAdd& d) const
    {
        QStringList out;
        for (int i = 0; i < d.lvFolders->topLevelItemCount(); ++i)
            out << d.lvFolders->topLevelItem(i)->text(0);
        return out;
    }
    TTestServices s;
};
}  // namespace

TEST_F(BookmarkDialog, OpeningAnEmptyFileMakesDefaultAndPicksTheLastFolder)
{
    {
        TfrmDLGBookmarkAdd d(s);
        EXPECT_EQ(folderTitles(d), QStringList{"Default"});
        EXPECT_EQ(d.SelectedTitle(), "Default");
    }
    // Read after the dialog is gone, this shows that the default folder was written to disk and
    // not just listed on screen.
    TBigIniFile ini(s.Options.BookmarkFile);
    QStringList keys;
    ini.ReadNumberedList("Folders", keys);
    ASSERT_EQ(keys.size(), 1);
    // "Folders" lists keys, and each key names a section that holds the folder's title.
    EXPECT_EQ(ini.ReadString(keys[0], "Title", ""), "Default");

    TBookmarkFileStore(s.Options.BookmarkFile).AddFolder("Web");
    TBigIniFile cfg(s.Options.ConfigFile);
    // The stored title is matched without regard to letter case, so "WEB" selects Web.
    cfg.WriteString("Dialogs", "AddBookMark_LastFolder", "WEB");
    cfg.UpdateFile();
    {
        TfrmDLGBookmarkAdd d(s);
        EXPECT_EQ(d.SelectedTitle(), "Web");
    }
    // A remembered folder that is no longer there must not leave the dialog without a selection.
    cfg.WriteString("Dialogs", "AddBookMark_LastFolder", "Gone");
    cfg.UpdateFile();
    TfrmDLGBookmarkAdd d(s);
    EXPECT_EQ(d.SelectedTitle(), "Default");
    // Closing stores the selected folder's title.
    d.SelectFolderByTitle("web");
    d.reject();
    // The stored text is the folder's own title "Web", not the "web" used to find it, and
    // cancelling stores it too.
    EXPECT_EQ(TBigIniFile(s.Options.ConfigFile).ReadString("Dialogs", "AddBookMark_LastFolder", ""), "Web");
}

TEST_F(BookmarkDialog, FoldersAreAddedAndDeletedThroughTheStore)
{
    TBookmarkFileStore store(s.Options.BookmarkFile);
    const QString key = store.AddFolder("Trips").Key;
    store.AddBookmark(key, "Sea", "/p/sea.jpg");
    store.AddBookmark(key, "Hill", "/p/hill.jpg");
    int announced = 0;
    // Serves as the context of the connection. It is destroyed before the counter, which ends the
    // connection while the captured reference is still valid.
    QObject listener;
    QObject::connect(&TBookmarkEvents::Instance(), &TBookmarkEvents::changed, &listener, [&] { ++announced; });

    TfrmDLGBookmarkAdd d(s);
    QString answer;
    // The answer is captured by reference, so one dialog can be given a different name in each
    // round.
    d.AskText = [&](const QString&, const QString&, const QString&) { return answer; };
    // Three warnings are taken from StoredNameProblem itself, so the test checks that the dialog
    // passes the text on, not its wording. The blank name raises no warning and adds no folder
    // either, as the final list shows.
    struct Case {
        QString name;
        QString warning;  // empty: added
    } cases[] = {
        {"tRIPS", "That folder already exists!"},
        {"a/b", StoredNameProblem("a/b")},
        {"[x", StoredNameProblem("[x")},
        {"up..", StoredNameProblem("up..")},
        {"  ", ""},
        {"Family", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Warnings pile up in the services, so each round needs an empty list for an exact
        // comparison.
        s.Warnings.clear();
        answer = c.name;
        d.btnFolder_AddClick();
        if (c.warning.isEmpty())
            EXPECT_TRUE(s.Warnings.isEmpty());
        else
            EXPECT_EQ(s.Warnings, QStringList{c.warning});
    }
    EXPECT_EQ(folderTitles(d), (QStringList{"Trips", "Family"}));
    EXPECT_EQ(d.SelectedTitle(), "Family");
    ASSERT_EQ(store.Folders().size(), 2);
    EXPECT_EQ(store.Folders()[1].Title, "Family");
    EXPECT_GE(announced, 1);

    // Deleting asks; No keeps the folder, agreement erases it with its bookmarks.
    d.SelectFolderByTitle("Trips");
    s.AskAnswer = [](const QString&) { return 7; };
    d.btnFolders_DeleteClick();
    EXPECT_EQ(store.Folders().size(), 2);
    s.AskAnswer = [](const QString&) { return 6; };
    d.btnFolders_DeleteClick();
    EXPECT_TRUE(s.Questions.last().contains("bookmark folder contents of [Trips]!"));
    EXPECT_EQ(folderTitles(d), QStringList{"Family"});
    EXPECT_EQ(d.SelectedTitle(), "Family");
    TBigIniFile ini(s.Options.BookmarkFile);
    // A bookmark has its own section, named by the folder key, an underscore and the title. All of
    // them have to go with the folder, or they would remain without an owner.
    EXPECT_FALSE(ini.SectionExists(key));
    EXPECT_FALSE(ini.SectionExists(key + "_Sea"));
    EXPECT_FALSE(ini.SectionExists(key + "_Hill"));
}

TEST_F(BookmarkDialog, ContentColourAndOkState)
{
    const QString dir = TestUtil::freshDir("bmc");
    const QString file = TestUtil::writeFile(dir + "/a.jpg", "x");
    EXPECT_EQ(BookmarkContentColor("https://example.org"), QColor(Qt::black));
    EXPECT_EQ(BookmarkContentColor("see file:thing"), QColor(Qt::black));
    EXPECT_EQ(BookmarkContentColor(dir), QColor(0, 128, 0));
    EXPECT_EQ(BookmarkContentColor(file), QColor(0, 128, 0));
    EXPECT_EQ(BookmarkContentColor(dir + "/missing.jpg"), QColor(Qt::red));

    TfrmDLGBookmarkAdd d(s);
    d.txtTitle->setText("t");
    d.txtContent->setText("  ");
    // The timer's handler is called directly, so the test does not depend on the event loop.
    d.tmrUpdateTimer();
    EXPECT_FALSE(d.btnOK->isEnabled());
    d.txtContent->setText(file);
    d.tmrUpdateTimer();
    EXPECT_TRUE(d.btnOK->isEnabled());
    EXPECT_EQ(d.txtContent->palette().color(QPalette::Text), QColor(0, 128, 0));
    // Title and contents are still good here, so the missing folder alone must disable OK.
    d.lvFolders->clearSelection();
    d.tmrUpdateTimer();
    EXPECT_FALSE(d.btnOK->isEnabled());
}

TEST_F(BookmarkDialog, ShowAddAndEditReturnWhatTheUserChose)
{
    TBookmarkFileStore store(s.Options.BookmarkFile);
    store.AddFolder("Default");
    const QString web = store.AddFolder("Web").Key;
    QString seenTitle;
    bool folderListUsable = true;
    // The cast is unchecked: it holds only as long as the called function really runs this dialog
    // class.
    s.ExecAnswer = [&](QDialog& dlg) {
        auto& d = static_cast<TfrmDLGBookmarkAdd&>(dlg);
        seenTitle = d.txtTitle->text();
        folderListUsable = d.lvFolders->isEnabled();
        d.SelectFolderByTitle("web");
        d.txtTitle->setText(seenTitle + "!");
        return int(QDialog::Accepted);
    };
    QString key, title, contents = "/Photos/2021/a.jpg";
    ASSERT_TRUE(ShowBookmarkAdd(s, key, "Add Bookmark", title, contents));
    EXPECT_EQ(seenTitle, "2021");  // a blank title proposes the folder holding the file
    EXPECT_EQ(key, web);
    EXPECT_EQ(title, "2021!");
    EXPECT_EQ(contents, "/Photos/2021/a.jpg");
    EXPECT_TRUE(folderListUsable);

    // Editing keeps the bookmark's folder: it is preselected and cannot be changed.
    s.ExecAnswer = [&](QDialog& dlg) {
        auto& d = static_cast<TfrmDLGBookmarkAdd&>(dlg);
        folderListUsable = d.lvFolders->isEnabled();
        seenTitle = d.SelectedTitle();
        return int(QDialog::Accepted);
    };
    // Emptied so that the key found afterwards must come from the edit call and not from the add
    // before it.
    key.clear();
    title = "Old";
    contents = "/p/x.jpg";
    ASSERT_TRUE(ShowBookmarkEdit(s, key, "Bookmark Edit", title, contents, "WEB"));
    EXPECT_FALSE(folderListUsable);
    EXPECT_EQ(seenTitle, "Web");
    EXPECT_EQ(key, web);

    // Cancel gives three empty texts.
    s.ExecAnswer = [](QDialog&) { return int(QDialog::Rejected); };
    // All three texts still hold values from the edit, so finding them empty shows that cancelling
    // cleared them.
    EXPECT_FALSE(ShowBookmarkAdd(s, key, "Add Bookmark", title, contents));
    EXPECT_TRUE(key.isEmpty() && title.isEmpty() && contents.isEmpty());
}

TEST_F(BookmarkDialog, ContentsTheStoreRefusesKeepTheDialogOpen)
{
    TfrmDLGBookmarkAdd d(s);
    d.txtTitle->setText("t");
    d.txtContent->setText(QString("/p/a.jpg") + QChar('\n') + "[Folders]");
    // The dialog must be visible before accept; otherwise the later check could not tell a refused
    // accept from a closed dialog.
    d.show();
    d.accept();
    // Built from what the line edit actually holds, since the widget may alter the text it is
    // given.
    const QString expected = TBookmarkFileStore::CheckBookmark("t", d.txtContent->text()).Message;
    if (!d.txtContent->text().contains('\n'))
        GTEST_SKIP() << "the line edit dropped the line break";
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(s.Warnings, QStringList{expected});
}
