// The stores behind the manager pages: size presets, recent lists and the bookmark file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "TestUtil.h"
#include "foundation/uBigIni.h"
#include "uBookmarks.h"
#include "uManagers.h"

namespace {
// Without a dir the preset has a null Dir, the case of a preset with no folder of its own.
TSizePreset preset(const QString& title, int w, int h, const QString& dir = QString())
{
    TSizePreset p;
    p.Title = title;
    p.Width = w;
    p.Height = h;
    p.Dir = dir;
    return p;
}
}  // namespace

// A title becomes both a section name in an ini file and possibly a folder name, so it has to be
// fit for both before anything is stored.
TEST(SizePresetStore, NamesThatCannotBeSectionsOrFoldersAreRefused)
{
    const QString cfg = TestUtil::freshDir() + "/Tamrindo.cfg";
    // Brackets would end or confuse a section heading, a slash or ".." would lead into another
    // folder, and a line break would split the entry in the file.
    for (const QString& bad : {QString("a[b"), QString("x]y"), QString("a/b"), QString("up..here"),
                               QString("two\nlines"), QString("cr\rhere")}) {
        // Names the title in the output if one of the checks in this round fails.
        SCOPED_TRACE(bad.toStdString());
        // Returns the problem as text, so empty means the name may be used.
        EXPECT_FALSE(StoredNameProblem(bad).isEmpty());
        // The store checks the title itself and does not rely on callers having asked
        // StoredNameProblem first.
        EXPECT_EQ(AddSizePreset(cfg, preset(bad, 10, 10)).Status, PresetStatus::Invalid);
    }
    EXPECT_TRUE(ReadSizePresetTitles(cfg).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(cfg));  // nothing was written at all
    // Spaces and digits are allowed, so the rule is not narrower than it needs to be.
    EXPECT_TRUE(StoredNameProblem("Phone 1080 x 1920").isEmpty());
}

// A preset is kept in two places: its title in the numbered list and its values in a section
// SizePreset_ plus the title. Each operation has to change both, or a title would point to nothing
// or a section would be left over.
TEST(SizePresetStore, AddSaveDeleteKeepListAndSectionsInStep)
{
    const QString cfg = TestUtil::freshDir() + "/Tamrindo.cfg";
    ASSERT_TRUE(AddSizePreset(cfg, preset("Small", 320, 200, "small")).Ok());
    ASSERT_TRUE(AddSizePreset(cfg, preset("Large", 1920, 1080)).Ok());
    // A title listed in another letter case writes nothing.
    EXPECT_EQ(AddSizePreset(cfg, preset("SMALL", 1, 1)).Status, PresetStatus::Exists);
    // Still 320 and not 1: the refused add did not touch the section of the preset that was there.
    EXPECT_EQ(ReadSizePreset(cfg, "Small").Width, 320);
    // Given as "small" and stored with a closing slash. "tiny/" below already has one.
    EXPECT_EQ(ReadSizePreset(cfg, "Small").Dir, "small/");

    // Renaming keeps the place in the list and drops the old section.
    ASSERT_TRUE(SaveSizePreset(cfg, "Small", preset("Tiny", 160, 100, "tiny/")).Ok());
    // The new title stands at the first place, where Small was, and not at the end as a delete
    // followed by an add would leave it.
    EXPECT_EQ(ReadSizePresetTitles(cfg), QStringList({"Tiny", "Large"}));
    QStringList sections;
    TBigIniFile(cfg).ReadSections(sections);
    EXPECT_FALSE(sections.contains("SizePreset_Small"));
    EXPECT_EQ(ReadSizePreset(cfg, "Tiny").Height, 100);
    // Renaming onto another preset's title is refused and changes nothing.
    EXPECT_EQ(SaveSizePreset(cfg, "Tiny", preset("large", 1, 1)).Status, PresetStatus::Exists);
    // The new title differed from "Large" in its case alone. An overwrite would show as a width of
    // 1.
    EXPECT_EQ(ReadSizePreset(cfg, "Large").Width, 1920);

    ASSERT_TRUE(DeleteSizePreset(cfg, "Tiny").Ok());
    EXPECT_EQ(ReadSizePresetTitles(cfg), QStringList({"Large"}));
    ASSERT_TRUE(ClearSizePresets(cfg).Ok());
    // The names from the earlier read are still in the list, SizePreset_Large among them, and a
    // leftover would fail the check below.
    sections.clear();
    TBigIniFile(cfg).ReadSections(sections);
    EXPECT_TRUE(ReadSizePresetTitles(cfg).isEmpty());
    // Clearing has to erase the sections as well as the list of titles.
    EXPECT_FALSE(sections.contains("SizePreset_Large"));
}

TEST(SizePresetStore, ExportAndImportMergeByTitle)
{
    const QString dir = TestUtil::freshDir();
    const QString a = dir + "/a.cfg", b = dir + "/b.cfg", file = dir + "/presets.vtSp";
    ASSERT_TRUE(AddSizePreset(a, preset("Wall", 2560, 1440, "wall")).Ok());
    ASSERT_TRUE(AddSizePreset(a, preset("Thumb", 150, 150)).Ok());
    ASSERT_TRUE(ExportSizePresets(a, file).Ok());
    // The export replaces an older file of that name.
    ASSERT_TRUE(AddSizePreset(a, preset("Icon", 64, 64)).Ok());
    ASSERT_TRUE(ExportSizePresets(a, file).Ok());
    // All three are there in their order, so the second export holds the full list of the source
    // and not just what was new.
    EXPECT_EQ(ReadSizePresetTitles(file), QStringList({"Wall", "Thumb", "Icon"}));

    // The same title in another case and with other values, so the import has to decide what wins.
    ASSERT_TRUE(AddSizePreset(b, preset("WALL", 1, 1)).Ok());
    int imported = 0;
    ASSERT_TRUE(ImportSizePresets(b, file, &imported).Ok());
    // Counts presets taken over, not titles added: WALL was updated and two are new, which makes
    // 3.
    EXPECT_EQ(imported, 3);
    // The spelling already listed stays, while the values below come from the file: the width goes
    // from 1 to 2560.
    EXPECT_EQ(ReadSizePresetTitles(b), QStringList({"WALL", "Thumb", "Icon"}));  // no title twice
    EXPECT_EQ(ReadSizePreset(b, "WALL").Width, 2560);
    EXPECT_EQ(ReadSizePreset(b, "WALL").Dir, "wall/");

    // An import file with titles that cannot be section names adds none of them.
    const QString evil = TestUtil::writeFile(dir + "/evil.vtSp",
                                             "[SizePresets]\r\nCount=2\r\n1=../x\r\n2=ok\r\n[SizePreset_ok]\r\nWidth=5\r\n");
    // A title that is refused does not make the import fail. Of the two listed here, "ok" is taken
    // and "../x" is passed over, so the count is 1.
    ASSERT_TRUE(ImportSizePresets(b, evil, &imported).Ok());
    EXPECT_EQ(imported, 1);
    EXPECT_FALSE(ReadSizePresetTitles(b).contains("../x"));
}

// The check removes entries whose file or folder is gone, and must not mistake a web or about
// address for a missing file.
TEST(RecentListStore, CheckKeepsFoldersAndAddressesAndClearEmptiesOnlyTheList)
{
    const QString dir = TestUtil::freshDir();
    const QString cfg = dir + "/Tamrindo.cfg";
    const QString file = TestUtil::writeFile(dir + "/there.jpg", "x");
    const QStringList entries{file, dir + "/gone.jpg", dir, dir + "/gone-folder/", "https://example.org/a?b=1",
                              "about://settings"};
    ASSERT_TRUE(WriteNumberedSection(cfg, "Folders", entries));
    // Of the six entries, gone.jpg and gone-folder/ are dropped. The other four keep their order.
    EXPECT_EQ(CheckRecentSection(cfg, "Folders"), 2);
    EXPECT_EQ(ReadNumberedSection(cfg, "Folders"),
              QStringList({file, dir, "https://example.org/a?b=1", "about://settings"}));

    TBigIniFile ini(cfg);
    // The section holds a setting beside its numbered entries, so clearing must not erase the
    // section as a whole.
    ini.WriteBool("Desktops", "AutoSave", true);
    ini.WriteNumberedList("Desktops", {"/d/one.vtDesk"});
    // The functions below open the file by its path, so the values have to be on disk before they
    // are called.
    ASSERT_TRUE(ini.UpdateFile());
    ASSERT_TRUE(ClearNumberedSection(cfg, "Desktops"));
    EXPECT_TRUE(ReadNumberedSection(cfg, "Desktops").isEmpty());
    // The default is false, so true can come from the stored key alone.
    EXPECT_TRUE(TBigIniFile(cfg).ReadBool("Desktops", "AutoSave", false));
}

// A window may show a list that has changed on disk since. Edits therefore name the entry and not
// its position, and are applied to the list as read at that moment.
TEST(RecentListStore, EditsApplyToTheListAsStoredNow)
{
    const QString cfg = TestUtil::freshDir() + "/Tamrindo.cfg";
    ASSERT_TRUE(WriteNumberedSection(cfg, "MRU", {"/b", "/a"}));
    const QStringList shown = ReadNumberedSection(cfg, "MRU");
    // Another window adds an entry after the list was shown.
    ASSERT_TRUE(WriteNumberedSection(cfg, "MRU", {"/new", "/b", "/a"}));
    // Traced through: /new, /b, /a loses /a, then /b becomes /c in its place. /C is skipped
    // because it equals /c apart from case, and /d goes to the end. Going by position would have
    // removed /b, which now stands where /a was shown.
    ASSERT_TRUE(RemoveFromNumberedSection(cfg, "MRU", {shown.last()}));
    ASSERT_TRUE(ReplaceInNumberedSection(cfg, "MRU", "/b", "/c"));
    ASSERT_TRUE(AppendToNumberedSection(cfg, "MRU", {"/C", "/d"}));
    EXPECT_EQ(ReadNumberedSection(cfg, "MRU"), QStringList({"/new", "/c", "/d"}));
}

TEST(BookmarkStore, FoldersAndBookmarksFollowTheFileFormat)
{
    const QString file = TestUtil::freshDir() + "/Bookmarks.vtbf";
    TBookmarkFileStore store(file);
    // Spaces around the title are dropped before it is stored and compared, as the stored Title
    // below shows.
    const BookmarkResult holiday = store.AddFolder("  Holiday ");
    ASSERT_TRUE(holiday.Ok());
    // The key is made by the store and serves as the folder's section name, so the title can
    // change without touching it.
    EXPECT_TRUE(holiday.Key.startsWith('{') && holiday.Key.endsWith('}'));
    EXPECT_EQ(store.AddFolder("HOLIDAY").Status, BookmarkStatus::Exists);
    for (const QString& bad : {QString("a/b"), QString("[x]"), QString("new\nline")})
        EXPECT_EQ(store.AddFolder(bad).Status, BookmarkStatus::Invalid) << bad.toStdString();
    ASSERT_TRUE(store.AddFolder("Work").Ok());

    const QString k = holiday.Key;
    ASSERT_TRUE(store.AddBookmark(k, "Beach", "/p/beach.jpg").Ok());
    ASSERT_TRUE(store.AddBookmark(k, "Site", "https://example.org").Ok());
    // Titles are compared without regard to case, and a different target does not make a second
    // "beach" acceptable.
    EXPECT_EQ(store.AddBookmark(k, "beach", "/p/other.jpg").Status, BookmarkStatus::Exists);
    // Blank is a status of its own, apart from Invalid, and a title of spaces counts as blank.
    EXPECT_EQ(store.AddBookmark(k, "  ", "/p/x.jpg").Status, BookmarkStatus::Blank);

    // The folder's section is named by its key and holds the title. Each bookmark has a section
    // named key, underscore, title, which is why a rename has to move it.
    TBigIniFile ini(file);
    EXPECT_EQ(ini.ReadString(k, "Title", ""), "Holiday");
    EXPECT_EQ(ini.ReadString(k + "_Beach", "Contents", ""), "/p/beach.jpg");

    // Renaming erases the old section; the new title keeps the place in the list.
    ASSERT_TRUE(store.EditBookmark(k, "Beach", "Shore", "/p/shore.jpg").Ok());
    QStringList sections;
    TBigIniFile(file).ReadSections(sections);
    EXPECT_FALSE(sections.contains(k + "_Beach"));
    ASSERT_EQ(store.Bookmarks(k).size(), 2);
    EXPECT_EQ(store.Bookmarks(k)[0].Title, "Shore");
    EXPECT_EQ(store.Bookmarks(k)[0].Contents, "/p/shore.jpg");

    // A negative step moves towards the start: Shore, Site becomes Site, Shore.
    ASSERT_TRUE(store.MoveBookmark(k, "Site", -1).Ok());
    EXPECT_EQ(store.Bookmarks(k)[0].Title, "Site");
    // A positive step moves towards the end, so Holiday now comes after Work. The checks with
    // last() below rely on this.
    ASSERT_TRUE(store.MoveFolder(k, 1).Ok());
    EXPECT_EQ(store.Folders().last().Key, k);

    // Clearing removes the bookmarks and keeps the folder itself, now with a count of 0.
    ASSERT_TRUE(store.ClearFolder(k).Ok());
    EXPECT_TRUE(store.Bookmarks(k).isEmpty());
    EXPECT_EQ(store.Folders().last().Count, 0);
    ASSERT_TRUE(store.DeleteFolder(k).Ok());
    // The earlier read had the folder's section in it, so the list is emptied before looking for
    // it again.
    sections.clear();
    TBigIniFile(file).ReadSections(sections);
    EXPECT_FALSE(sections.contains(k));
    // Just Work is left: deleting one folder does not touch the other.
    EXPECT_EQ(store.Folders().size(), 1);
}

TEST(BookmarkStore, ImportingTheOldListTitlesByNameAndSkipsWhatIsThere)
{
    const QString dir = TestUtil::freshDir();
    const QString cfg = dir + "/Tamrindo.cfg";
    TBigIniFile main(cfg);
    // Three forms of entry: a path with slashes, one with backslashes and a web address with a
    // query. The title is the part after the last separator, and the query is cut off, so the last
    // gives page.html.
    main.WriteNumberedList("Bookmarks", {"/pics/cat.jpg", "C:\\old\\dog.png", "https://example.org/gallery/page.html?x=1"});
    ASSERT_TRUE(main.UpdateFile());
    TBookmarkFileStore store(dir + "/Bookmarks.vtbf");
    const QString k = store.AddFolder("Imported").Key;
    int added = 0, failed = 0;
    ASSERT_TRUE(store.ImportLegacy(k, cfg, &added, &failed).Ok());
    EXPECT_EQ(added, 3);
    EXPECT_EQ(failed, 0);
    QStringList titles;
    for (const TBookmarkEntry& e : store.Bookmarks(k))
        titles << e.Title;
    EXPECT_EQ(titles, QStringList({"cat.jpg", "dog.png", "page.html"}));
    ASSERT_TRUE(store.ImportLegacy(k, cfg, &added, &failed).Ok());
    // Both counters start afresh in each call. The titles exist by now, so all three count as
    // failed while the call itself still returns Ok.
    EXPECT_EQ(added, 0);
    EXPECT_EQ(failed, 3);
}

TEST(SizePresetStore, ExportKeepsAnOlderFileTheTrashRefusesOrAFullDiskCannotReplace)
{
    const QString dir = TestUtil::freshDir();
    const QString cfg = dir + "/a.cfg";
    ASSERT_TRUE(AddSizePreset(cfg, preset("Wall", 2560, 1440)).Ok());
    const QString file = TestUtil::writeFile(dir + "/presets.vtSp", "an older export");
    {
        // The refusal lasts as long as this object, so it ends with the block and does not affect
        // the second half.
        TestUtil::TrashRefuses refuse;
        const PresetResult r = ExportSizePresets(cfg, file);
        EXPECT_FALSE(r.Ok());
    }
    EXPECT_EQ(TestUtil::readFile(file), QByteArray("an older export"));
    // Nothing new may remain beside the old file, not even a hidden temporary one.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({"a.cfg", "presets.vtSp"}));

    // Mounting needs rights that a machine may not give. The test is then skipped from here on,
    // after the trash case has already run.
    TestUtil::SmallDisk disk(200 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    {   // Enough presets that their export does not fit in what is left.
        TBigIniFile ini(cfg);
        QStringList titles;
        for (int i = 0; i < 300; ++i) {
            titles << QString("A rather long preset title %1").arg(i);
            // Builds the two parts of a preset by hand, the section here and the list of titles
            // below, so one UpdateFile writes all 300. At around 100 bytes each they come to some
            // 30 KB, against the 8 KB left free.
            ini.WriteInteger("SizePreset_" + titles.last(), "Width", i + 1);
            ini.WriteInteger("SizePreset_" + titles.last(), "Height", i + 1);
        }
        ini.WriteNumberedList("SizePresets", titles);
        ASSERT_TRUE(ini.UpdateFile());
    }
    // Makes sure the presets are really there; a short export could fit and the failure would not
    // be tested.
    ASSERT_EQ(ReadSizePresetTitles(cfg).size(), 300);
    const QString small = TestUtil::writeFile(disk.path() + "/presets.vtSp", "kept");
    // Comes after the older file is written, so that its content is on the disk before the space
    // runs out.
    disk.leaveFree(8 * 1024);
    const PresetResult r = ExportSizePresets(cfg, small);
    EXPECT_FALSE(r.Ok());
    // The old content can survive a full disk if the new file is complete before it takes the old
    // one's place.
    EXPECT_EQ(TestUtil::readFile(small), QByteArray("kept"));
}
