/*
 * Covers bookmarks from storage to use. The store tests write awkward titles and contents to a
 * file and read them back, and the helper tests check proposed titles and how a target is
 * classified. The command tests run on a real main window whose add dialog and browser call are
 * replaced by recorders. There an added bookmark is looked up in the file, and a chosen one has to
 * open a tab, reach the browser recorder or produce a message.
 */
#include <QComboBox>
#include <QDir>

#include "ShellFixture.h"
#include "uBookmarks.h"
#include "uMenuHandlers.h"
#include "uPageKinds.h"

TEST(BookmarkStore, RoundTripKeepsOddTitlesApart)
{
    const QString file = TestUtil::freshDir("bm") + "/Bookmarks.vtbf";
    TBookmarkFileStore store(file);
    const QString key = store.AddFolder("Default").Key;
    ASSERT_FALSE(key.isEmpty());
    const QString other = store.AddFolder("Web").Key;
    // The stored member is the title as it reads back, which differs from the given one only where
    // line breaks were replaced.
    struct Mark {
        QString title, stored, contents;
    };
    // Each line break becomes one space, with \r\n counting as a single break, so "[Evil]" never
    // starts a line where it could pass for a section header.
    const Mark marks[] = {
        {"plain", "plain", "/p/a.jpg"},
        {"a]b", "a]b", "/p/b.jpg"},
        {"ends]", "ends]", "/p/c.jpg"},
        {"[Folders]", "[Folders]", "/p/d.jpg"},
        {"two\nlines\r\n[Evil]", "two lines [Evil]", "/p/e.jpg"},
        {"x=1;y", "x=1;y", "/p/f.jpg"},
        {"ünï cødé", "ünï cødé", "https://example.org/page.html?q=1"},
    };
    for (const Mark& m : marks)
        EXPECT_TRUE(store.AddBookmark(key, m.title, m.contents).Ok()) << m.title.toStdString();
    // A title is there once per folder, letter case ignored; another folder takes it again.
    EXPECT_TRUE(BookmarkExists(file, key, "PLAIN"));
    EXPECT_EQ(store.AddBookmark(key, "PLAIN", "/p/z.jpg").Status, BookmarkStatus::Exists);
    EXPECT_TRUE(store.AddBookmark(other, "plain", "/p/z.jpg").Ok());
    // A blank title or an empty file name also answers true, so a true result does not prove that
    // a bookmark is stored.
    EXPECT_TRUE(BookmarkExists(file, key, ""));
    EXPECT_TRUE(BookmarkExists("", key, "new"));
    EXPECT_FALSE(BookmarkExists(file, key, "new"));
    // Contents are one line of the file: a line break is refused, not cut.
    EXPECT_EQ(store.AddBookmark(key, "broken", "/p/a.jpg\n[Folders]").Status, BookmarkStatus::Invalid);

    const QList<TBookmarkFolder> folders = store.Folders();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0].Title, "Default");
    const QList<TBookmarkEntry> read = store.Bookmarks(key);
    ASSERT_EQ(read.size(), int(std::size(marks)));
    for (int i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].Title, marks[i].stored);
        EXPECT_EQ(read[i].Contents, marks[i].contents);
    }
    EXPECT_EQ(store.Bookmarks(other).size(), 1);
    // No odd title made a section of its own.
    QStringList sections;
    TBigIniFile(file).ReadSections(sections);
    // That is 3 + 7 + 1 = 11: the folder list and the two folders, the seven marks, and "plain" in
    // the second folder. The refused additions leave no section behind.
    EXPECT_EQ(sections.size(), 3 + int(std::size(marks)) + 1);
    EXPECT_FALSE(sections.contains("Evil", Qt::CaseInsensitive));
}

TEST(BookmarkStore, ProposedTitlesAndTargets)
{
    const QString dir = TestUtil::freshDir("bmt");
    QDir().mkpath(dir + "/Holiday");
    const QString img = TestUtil::writeFile(dir + "/Holiday/beach.day.jpg", "x");
    // Only the last suffix is cut, so "beach.day.jpg" keeps "beach.day".
    EXPECT_EQ(ProposedBookmarkTitle(img), "beach.day[Holiday]");
    EXPECT_EQ(ProposedBookmarkTitle(dir + "/Holiday/"), "Holiday[Holiday]");
    // The query is dropped before the name is taken, and the last path folder stands in the
    // brackets.
    EXPECT_EQ(ProposedBookmarkTitle("http://example.org/docs/guide.html?x=1"), "guide[docs]");
    EXPECT_EQ(ProposedCurrentItemTitle(img, dir + "/Holiday/"), "beach.day - [Holiday]");
    // Outer spaces are trimmed, and with no folder given it is taken from the path.
    EXPECT_EQ(ProposedCurrentItemTitle(" " + img + " ", ""), "beach.day - [Holiday]");

    EXPECT_EQ(BookmarkTargetOf(img), BookmarkTarget::OpenPath);
    EXPECT_EQ(BookmarkTargetOf(dir), BookmarkTarget::OpenPath);
    EXPECT_EQ(BookmarkTargetOf("https://example.org/x"), BookmarkTarget::OpenInBrowser);
    EXPECT_EQ(BookmarkTargetOf("HTTP://example.org/x"), BookmarkTarget::OpenInBrowser);
    for (const char* missing : {"/p/gone.jpg", "file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/",
                                "about://settings", "http://", ""})
        EXPECT_EQ(BookmarkTargetOf(missing), BookmarkTarget::Missing) << missing;
}

namespace {
class BookmarkCommands : public ShellTest {
protected:
    void SetUp() override
    {
        // The base class creates the window, so it has to run before anything is looked up in it.
        ShellTest::SetUp();
        cmds = w->findChild<TBookmarkCommands*>();
        // A fatal failure here ends SetUp before the pointer is used.
        ASSERT_NE(cmds, nullptr);
        w->Options.BookmarkFile = TestUtil::freshDir("bmc") + "/Bookmarks.vtbf";
        key = TBookmarkFileStore(w->Options.BookmarkFile).AddFolder("Default").Key;
        // Plays a user who picks the Default folder and accepts the proposed texts unchanged,
        // noting what was proposed.
        cmds->ShowBookmarkAdd = [this](QString& k, const QString& caption, QString& title, QString& contents) {
            Shown << caption + "|" + title + "|" + contents;
            k = key;
            return true;
        };
        cmds->OpenInBrowser = [this](const QString& url) { Browsed << url; };
    }
    // Found as a child of the window and destroyed with it, so it must not be used after the
    // window is reset.
    TBookmarkCommands* cmds = nullptr;
    QString key;
    QStringList Shown, Browsed;
};
}

TEST_F(BookmarkCommands, AddTakesTheActivePageOnceAndNeedsAnAddress)
{
    const QString dir = TestUtil::freshDir("bmadd");
    const QString img = TestUtil::writeFile(dir + "/Trip/sea.png", "x");
    addPage(PageKind::ImageViewer, img);
    // An empty address stops the command before the dialog, even though a page is open.
    w->SetAddressText("");
    cmds->actBookmarksAddExecute();
    EXPECT_TRUE(Shown.isEmpty());
    w->SetAddressText(img);
    cmds->actBookmarksAddExecute();
    // The repeated command proposes the same title for the same folder, so the store must still
    // hold one bookmark.
    cmds->actBookmarksAddExecute();
    EXPECT_EQ(Shown.value(0), "Add Bookmark|sea[Trip]|" + img);
    const auto marks = TBookmarkFileStore(w->Options.BookmarkFile).Bookmarks(key);
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks[0].Contents, img);
}

TEST_F(BookmarkCommands, ChosenBookmarksOpenBrowseOrWarn)
{
    const QString img = TestUtil::writeFile(TestUtil::freshDir("bmo") + "/x.png", "x");
    // Opening an image now creates a recording page, so no real viewer is needed.
    RegisterPageKind(PageKind::ImageViewer, [](IVistrelServices&) { return new RecordingPage(PageKind::ImageViewer); });
    mnuBookMarkItemClick(*w, img);
    ASSERT_EQ(w->TabCount(), 1);
    EXPECT_EQ(iniList("History").value(0), img);

    mnuBookMarkItemClick(*w, "https://example.org/gallery");
    EXPECT_EQ(Browsed, QStringList{"https://example.org/gallery"});
    EXPECT_TRUE(Messages.isEmpty());

    mnuBookMarkItemClick(*w, "/no/such/file.png");
    mnuBookMarkItemClick(*w, "file:///etc/passwd");
    // One message for each refused target. The file: address is treated like a missing file, so
    // the browser count and the tab count below stay at one.
    EXPECT_EQ(Messages, QStringList(2, "Vistrel|That bookmark file no longer exists!"));
    EXPECT_EQ(Browsed.size(), 1);
    EXPECT_EQ(w->TabCount(), 1);
}
