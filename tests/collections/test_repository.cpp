// The collection repository: registration, tidying, tag clouds and look-ups, and its tab.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QTreeWidget>

#include "TestServices.h"
#include "TestUtil.h"
#include "collections/uCollectionRepository.h"
#include "collections/uFrameCollectionRepo.h"
#include "foundation/uBigIni.h"
#include "foundation/uTextUtils.h"
#include "shell/uPageKinds.h"

using TestUtil::freshDir;
using TestUtil::readFile;
using TestUtil::writeFile;

namespace {
// Writes a small collection file with CR LF lines and returns its path. The title takes the four
// GUID characters after the opening brace, so g1 gives "T 1111". With no section tags the file has
// no section block at all.
QString collection(const QString& path, const QString& guid, const QByteArray& tags = "", const QByteArray& sectionTags = "")
{
    QByteArray t = "[Properties]\r\nGUID=" + guid.toUtf8() + "\r\nTitle=T " + guid.toUtf8().mid(1, 4)
        + "\r\nAuthor=ann\r\nNSFW=1\r\nTags=" + tags + "\r\n\r\n";
    if (!sectionTags.isEmpty())
        t += "[Sections]\r\nCount=1\r\n1={K}\r\n\r\n[{K}]\r\nName=S\r\nTags=" + sectionTags + "\r\n\r\n";
    return writeFile(path, t);
}

// Opens the repository anew on each call, so the list shows what was saved and not what another
// object holds in memory.
QStringList listed(const QString& repo)
{
    QStringList l;
    TBigIniFile(repo).ReadNumberedList("Repository", l);
    return l;
}

const QString g1 = "{11111111-0000-4000-8000-000000000001}";
const QString g2 = "{22222222-0000-4000-8000-000000000002}";
const QString g3 = "{33333333-0000-4000-8000-000000000003}";
}  // namespace

TEST(CollectionRepository, RegistrationPutsNewEntriesFirstAndRefreshesKnownOnes)
{
    const QString dir = freshDir("repo");
    const QString repo = dir + "/CollectionRepo.vtcr";
    const QString a = collection(dir + "/a.pzCollection", g1, " cats, Dogs ", "Dogs,birds");
    const QString b = collection(dir + "/b.pzCollection", g2);
    ASSERT_TRUE(RegisterCollection(repo, a, g1).ok());
    ASSERT_TRUE(RegisterCollection(repo, b, g2).ok());
    EXPECT_EQ(listed(repo), (QStringList{g2, g1}));
    ASSERT_TRUE(RegisterCollection(repo, a, g1.toLower()).ok());  // GUIDs compare ignoring case
    EXPECT_EQ(listed(repo), (QStringList{g2, g1}));
    const QList<TRepoEntry> e = ReadCollectionRepository(repo);
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[1].Filename, a);
    // The file's own tags come first and the section's after them, trimmed and upper-cased. DOGS
    // stands in both and is kept twice.
    EXPECT_EQ(e[1].TagCloud, "CATS,DOGS,DOGS,BIRDS");
    EXPECT_EQ(e[1].Title, "T 1111");
    EXPECT_TRUE(e[1].NSFW);
    EXPECT_EQ(e[0].TagCloud, "");
    // The look-up goes from file name to GUID and ignores the case of the path. An unknown path
    // gives an empty string.
    EXPECT_EQ(LookupCollectionGUID(repo, a.toUpper()), g1);
    EXPECT_EQ(LookupCollectionGUID(repo, dir + "/elsewhere.pzCollection"), "");
    // The result holds row indexes into e, and the row is given once even though its cloud has
    // DOGS twice. A blank tag matches no row instead of every row.
    EXPECT_EQ(RowsWithTag(e, "  dogs "), QList<int>{1});
    EXPECT_EQ(RowsWithTag(e, "   "), QList<int>{});
}

TEST(CollectionRepository, TidyDropsDeletedFilesButKeepsUnmountedDisksAndBlankNames)
{
    const QString dir = freshDir("repo");
    const QString repo = dir + "/CollectionRepo.vtcr";
    const QString a = collection(dir + "/a.pzCollection", g1);
    const QString gone = collection(dir + "/gone.pzCollection", g2);
    // No such folder is expected under /media, so the disk counts as unmounted and the missing
    // file is no proof of deletion.
    const QString unmounted = "/media/no-such-disk-here/c.pzCollection";
    ASSERT_TRUE(RegisterCollection(repo, a, g1).ok());
    ASSERT_TRUE(RegisterCollection(repo, gone, g2).ok());
    {
        // These entries go straight into the ini. UpdateFile has to run before the tidy, which is
        // given just the repository's path.
        TBigIniFile ini(repo);
        QStringList l;
        ini.ReadNumberedList("Repository", l);
        l << g3 << "{44444444-0000-4000-8000-000000000004}" << "{55555555-0000-4000-8000-000000000005}";
        ini.WriteNumberedList("Repository", l);
        ini.WriteString(g3, "Filename", unmounted);
        ini.WriteString("{44444444-0000-4000-8000-000000000004}", "Filename", "");
        ini.WriteString("{55555555-0000-4000-8000-000000000005}", "Filename", "E:\\coll\\w.pzCollection");
        ASSERT_TRUE(ini.UpdateFile());
    }
    // Deleted after it was registered, with its folder still present: that is what sets this entry
    // apart from the unmounted one.
    QFile::remove(gone);
    EXPECT_TRUE(RepositoryEntryGone(gone));
    EXPECT_FALSE(RepositoryEntryGone(unmounted));
    ASSERT_TRUE(TidyCollectionRepository(repo).ok());
    // Before the tidy the list was g2, g1, g3 and the two long GUIDs. Just g2 drops out and the
    // others keep their order, the blank name and the drive-letter path included.
    EXPECT_EQ(listed(repo), (QStringList{g1, g3, "{44444444-0000-4000-8000-000000000004}", "{55555555-0000-4000-8000-000000000005}"}));
    EXPECT_FALSE(TBigIniFile(repo).SectionExists(g2));
}

// Opens the repository tab on three registered files, so the list on disk starts as g3, g2, g1.
// page and frame point to the same object: page serves the general calls, frame the widgets. The
// page kinds are registered before CreatePage is asked for one.
class RepoFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = freshDir("repoframe");
        repo = dir + "/CollectionRepo.vtcr";
        a = collection(dir + "/a.pzCollection", g1, "sea");
        b = collection(dir + "/b.pzCollection", g2, "wildcats");
        c = collection(dir + "/c.pzCollection", g3);
        for (const auto& [f, g] : {std::pair{a, g1}, {b, g2}, {c, g3}})
            ASSERT_TRUE(RegisterCollection(repo, f, g).ok());
        RegisterCollectionRepoPages();
        page = CreatePage(PageKind::CollectionRepo, services);
        ASSERT_NE(page, nullptr);
        services.AddPage(page, repo, "CollectionRepo.vtcr");
        ASSERT_TRUE(page->OpenDocument(repo));
        frame = qobject_cast<TframeCollectionRepo*>(page);
        ASSERT_NE(frame, nullptr);
    }
    // Column 1 holds the full path. A file without a row gives null, and the tests use the result
    // unchecked, so pass listed files.
    QTreeWidgetItem* rowOf(const QString& file)
    {
        for (int r = 0; r < frame->lvRepo->topLevelItemCount(); ++r)
            if (frame->lvRepo->topLevelItem(r)->text(1) == file)
                return frame->lvRepo->topLevelItem(r);
        return nullptr;
    }
    TTestServices services;
    QString dir, repo, a, b, c;
    TframePage* page = nullptr;
    TframeCollectionRepo* frame = nullptr;
};

TEST_F(RepoFrameTest, OpenSelectedOpensOnlyTheSelectedRows)
{
    EXPECT_EQ(frame->lvRepo->topLevelItemCount(), 3);
    rowOf(a)->setSelected(true);
    rowOf(c)->setSelected(true);
    frame->actFileOpenSelected->trigger();
    EXPECT_EQ(services.OpenedPaths.size(), 2);
    EXPECT_TRUE(services.OpenedPaths.contains(a));
    EXPECT_TRUE(services.OpenedPaths.contains(c));
    EXPECT_EQ(services.BusyDepth, 0);
    EXPECT_EQ(page->GetSelectedFiles().size(), 2);
}

TEST_F(RepoFrameTest, SelectionCommandsThroughTheRoutingTable)
{
    // The file goes after the tab has loaded, so its row stays while the file is missing.
    QFile::remove(b);
    ASSERT_TRUE(page->Execute("actSelectByMissing"));
    EXPECT_EQ(page->GetSelectedFiles(), QStringList{b});
    ASSERT_TRUE(page->Execute("actSelectInvert"));
    EXPECT_EQ(page->GetSelectedFiles().size(), 2);
    ASSERT_TRUE(page->Execute("actSelectNone"));
    EXPECT_TRUE(page->GetSelectedFiles().isEmpty());
    EXPECT_EQ(page->GetCurrentItem(), "");
}

TEST_F(RepoFrameTest, DeleteAsksWithTheCountAndRemovesOnlyOnYes)
{
    frame->actSelectDeleteExecute();  // nothing selected, the answer is No
    EXPECT_EQ(services.Questions.value(0), "Are you sure this will delete [0] entries?");
    EXPECT_EQ(listed(repo).size(), 3);
    rowOf(b)->setSelected(true);
    services.AskAnswer = [](const QString&) { return 6; };
    frame->actSelectDeleteExecute();
    EXPECT_EQ(services.Questions.value(1), "Are you sure this will delete [1] entries?");
    EXPECT_EQ(listed(repo), (QStringList{g3, g1}));
    EXPECT_TRUE(QFile::exists(b));  // the collection file is not touched
    EXPECT_EQ(frame->lvRepo->topLevelItemCount(), 2);
}

TEST_F(RepoFrameTest, AddingAFileWithoutGuidWritesOneAndRegistersIt)
{
    const QString d = writeFile(dir + "/sub/d.pzCollection", "[Properties]\r\nTitle=Dee\r\n\r\n");
    // The second path does not exist and must be skipped: the rows go from 3 to 4, not 5.
    services.OpenFilesAnswer = [&](const QString&, const QString&, const QString&) { return QStringList{d, dir + "/missing.pzCollection"}; };
    frame->actContentAddExecute();
    const QString guid = TBigIniFile(d).ReadString("Properties", "GUID", "");
    // 36 characters of GUID text and the two braces.
    EXPECT_EQ(guid.size(), 38);
    EXPECT_EQ(listed(repo).value(0), guid);
    EXPECT_EQ(frame->lvRepo->topLevelItemCount(), 4);
    EXPECT_EQ(services.Options.Dirs.LastCollectionDir, dir + "/");
    EXPECT_EQ(services.BusyDepth, 0);
}

TEST(QuickText, TruncateWithEllipsis)
{
    const QString fifty(50, QLatin1Char('x'));
    // The limit counts the kept text and not the dots: 40 + 3 = 43. Text of exactly 40 is left
    // alone, and a limit of 0 means no limit.
    EXPECT_EQ(TruncateWithEllipsis(fifty, 40).size(), 43);
    EXPECT_EQ(TruncateWithEllipsis(fifty.left(40), 40), fifty.left(40));
    EXPECT_EQ(TruncateWithEllipsis(fifty, 0), fifty);
    // A character outside the basic plane is never cut in half.
    const QString emoji = QString::fromUtf8("ab\xF0\x9F\x98\x80" "cd");
    // The emoji takes two QChars, at positions 2 and 3. A cut at 3 would split the pair, so it
    // moves back to 2.
    EXPECT_EQ(TruncateWithEllipsis(emoji, 3), "ab...");
}
