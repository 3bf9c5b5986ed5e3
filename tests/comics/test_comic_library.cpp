/*
 * Tests the comic library against real files in fresh folders: each test writes or saves a
 * library, changes it through the library object, then reads the file again with a separate ini
 * reader or a second library object. That second look is what separates a change in memory from
 * one that reached the disk. Adding, editing and removing entries write the file themselves, so
 * the tests first give the library its path through Save or Load. A hook on the write call counts
 * whole-file writes, and a small mounted disk makes one fail.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <unistd.h>

#include "ComicFixtures.h"
#include "TestUtil.h"
#include "comics/uComicLibrary.h"
#include "foundation/uAtomicWrite.h"
#include "foundation/uBigIni.h"

namespace {
// Opens the file anew on each call, so the list shows what is on disk at that moment. Keys come
// back in file order, and a section that does not exist gives an empty list.
QStringList sectionKeys(const QString& file, const QString& section)
{
    TBigIniFile ini(file);
    QStringList keys;
    ini.ReadSection(section, keys);
    return keys;
}

// Counts the whole-file writes of library files (each starts with its first section).
struct WriteCounter {
    int writes = 0;
    WriteCounter()
    {
        // The hook captures this, so it must not outlive the counter. It still passes the data to
        // the real write, so the library file is written as usual while being counted.
        SetAtomicWriteSyscallForTest([this](int fd, const void* data, size_t len) {
            // The length is tested first because memcmp would read past a buffer shorter than
            // eight bytes. A file written in several pieces counts once, since just its first
            // piece starts with the header.
            if (len >= 8 && memcmp(data, "[Header]", 8) == 0)
                ++writes;
            return ::write(fd, data, len);
        });
    }
    // Takes the hook out again; otherwise later writes would call a lambda whose counter is gone.
    ~WriteCounter() { SetAtomicWriteSyscallForTest(nullptr); }
};
} // namespace

// A new library is a header with its creation keys, one line of notes and an empty content
// list; a second save keeps the creation keys and rewrites the rest.
TEST(ComicLibraryFile, NewLibraryAndSecondSave)
{
    const QString path = TestUtil::freshDir("newlib") + "/My Comics.tlib";
    TComicLibrary lib;
    TLibraryViewState view;
    view.LastImportDir = "/comics/";
    ASSERT_TRUE(lib.Save(path, view)) << lib.LastError().toStdString();
    QStringList expected = {"GUID", "Title", "Author", "CreatedDate", "CreatedBy", "CreatedOn", "OriginalFilename"};
    for (int c = 0; c < 16; ++c)
        expected << QString("Col%1").arg(c);
    expected << "Selected" << "FilterWidth" << "FilterVisible" << "LastImportDir" << "ModifiedDate" << "ModifiedBy";
    // The lists are compared element by element, so the order of the header keys is part of the
    // check, with Col0 to Col15 between the creation keys and the view state.
    EXPECT_EQ(sectionKeys(path, "Header"), expected);
    TBigIniFile ini(path);
    // No title was given, so it comes from the file name: "My Comics.tlib" becomes "My Comics".
    EXPECT_EQ(ini.ReadString("Header", "Title", ""), "My Comics");
    EXPECT_EQ(ini.ReadString("Header", "OriginalFilename", ""), path);
    EXPECT_EQ(ini.ReadInteger("Notes", "Count", -1), 1);
    EXPECT_TRUE(ini.ReadString("Notes", "1", "").startsWith("Created:\t"));
    EXPECT_EQ(ini.ReadInteger("Content", "Count", -1), 0);
    const QString guid = ini.ReadString("Header", "GUID", "");
    const QString created = ini.ReadString("Header", "CreatedDate", "");

    // A fresh object does the second save, so the GUID and creation date it keeps can come only
    // from the file, not from memory left by the first save.
    TComicLibrary again;
    ASSERT_TRUE(again.Load(path));
    EXPECT_EQ(again.View().LastImportDir, "/comics/");
    view.Selected = "none";
    ASSERT_TRUE(again.Save(path, view));
    TBigIniFile after(path);
    EXPECT_EQ(after.ReadString("Header", "GUID", ""), guid);
    EXPECT_EQ(after.ReadString("Header", "CreatedDate", ""), created);
    EXPECT_EQ(after.ReadString("Header", "Selected", ""), "none");
    EXPECT_EQ(after.ReadInteger("Notes", "Count", -1), 1);
}

// A library as the Windows program lays it out (CRLF lines, backslash paths, long texts in
// their own sections, keys in any letter case) loads every field and survives a save: the
// entry sections and long texts stay as they were, the content follows the rows.
TEST(ComicLibraryFile, WindowsLibraryRoundTrips)
{
    const QString dir = TestUtil::freshDir("winlib");
    const QByteArray text =
        "[Header]\r\nTitle=Old\r\nCol0=300\r\nSelected={B}\r\n\r\n"
        "[Content]\r\nCount=3\r\n1={A}\r\n2={B}\r\n3={GONE}\r\n\r\n"
        "[{A}]\r\nTitle=First Issue\r\nauthor=Jo Writer\r\nSummary=A start\r\nVolume=3\r\nReadingOrder=7\r\n"
        "Series=Night\r\nUniverse=616\r\nMainCharacter=Bo\r\nPublisher=Pub\r\nPages=24\r\nStatus=Read\r\nRating=8\r\n"
        "Tags=RED,BLUE\r\nMD5=abc\r\nGUID={A}\r\nFilename=D:\\Comics\\Night\\001.cbz\r\nCharacters=Bo, Cy\r\n"
        "Web=http://x\r\nManga=2\r\n\r\n"
        "[{A}_Summary]\r\nCount=2\r\n1=line one\r\n2=line two\r\n\r\n"
        "[{A}_Review]\r\nCount=1\r\n1=good\r\n\r\n"
        "[{B}]\r\nFilename=/comics/b.cbz\r\n\r\n";
    const QString path = TestUtil::writeFile(dir + "/lib.tlib", text);
    TComicLibrary lib;
    ASSERT_TRUE(lib.Load(path));
    ASSERT_EQ(lib.Entries().size(), 2);  // the key without a section is skipped
    // Taken as a copy because the move and save below reorder the entries; the copy is the
    // reference for the reloaded row at the end.
    const TLibraryEntry a = lib.Entries()[0];
    EXPECT_EQ(a.Title, "First Issue");
    EXPECT_EQ(a.Author, "Jo Writer");
    EXPECT_EQ(a.Volume, 3);
    EXPECT_EQ(a.ReadingOrder, 7);
    EXPECT_EQ(a.Universe, "616");
    EXPECT_EQ(a.Pages, 24);
    EXPECT_EQ(a.Rating, 8);
    EXPECT_EQ(a.Filename, "D:\\Comics\\Night\\001.cbz");
    EXPECT_EQ(a.Characters, "Bo, Cy");
    // An entry holding only its file name loads with the defaults.
    const TLibraryEntry b = lib.Entries()[1];
    // The list is indexed by column. The last two values are the entry's key, taken from the
    // section name as {B} has no GUID line, and its path.
    const QStringList defaults = {"", "Unknown", "", "0", "0", "Unknown", "", "", "Unknown", "-1", "Unread", "0", "", "",
                                  "{B}", "/comics/b.cbz"};
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(LibraryFieldText(b, c), defaults[c]) << c;
    EXPECT_EQ(lib.View().ColumnWidths[0], 300);
    EXPECT_EQ(lib.View().Selected, "{B}");
    // The missing GUID was written at once.
    EXPECT_FALSE(TBigIniFile(path).ReadString("Header", "GUID", "").isEmpty());

    // Puts {B} ahead of {A}, so the saved content must list {B}, {A}. {GONE} was skipped on
    // loading and so drops out of the list.
    lib.Move(1, 0);
    ASSERT_TRUE(lib.Save(path, lib.View()));
    TBigIniFile ini(path);
    QStringList content;
    ini.ReadNumberedList("Content", content);
    EXPECT_EQ(content, (QStringList{"{B}", "{A}"}));
    QStringList summary;
    ini.ReadNumberedList("{A}_Summary", summary);
    EXPECT_EQ(summary, (QStringList{"line one", "line two"}));
    // Web and Manga are not among the sixteen columns compared below, so their survival shows that
    // a save leaves such keys in the entry's section alone.
    EXPECT_EQ(ini.ReadString("{A}", "Web", ""), "http://x");
    EXPECT_EQ(ini.ReadInteger("{A}", "Manga", 0), 2);
    TComicLibrary back;
    ASSERT_TRUE(back.Load(path));
    // After the move {A} is row 1, so each of its columns is compared there with the copy taken
    // before.
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(LibraryFieldText(back.Entries()[1], c), LibraryFieldText(a, c)) << c;
}

// Adding scans a comic's pages and MD5 and derives series and publisher from its folders; a
// second add of the same path adds nothing; an unreadable archive is marked.
TEST(ComicLibraryFile, AddingEntries)
{
    const QString dir = TestUtil::freshDir("addlib");
    QDir().mkpath(dir + "/Pub/Series");
    ASSERT_TRUE(MakeArchive(dir + "/Pub/Series/one.cbz", ARCHIVE_FORMAT_ZIP, Pages(3)));
    TestUtil::writeFile(dir + "/Pub/Series/bad.cbz", "not an archive");
    TComicLibrary lib;
    ASSERT_TRUE(lib.Save(dir + "/lib.tlib", {}));
    std::atomic_bool stop{false};
    int progress = 0;
    // The callback overwrites progress instead of adding to it, so the 2 expected below is the
    // last value reported for two paths. The stop flag stays false, which lets the scan run to its
    // end.
    const QList<TLibraryScan> scans = ScanLibraryComics({dir + "/Pub/Series/one.cbz", dir + "/Pub/Series/bad.cbz"},
                                                        &stop, [&](int d) { progress = d; });
    EXPECT_EQ(progress, 2);
    EXPECT_EQ(lib.AddEntries(scans), 2);
    EXPECT_EQ(lib.AddEntries(scans), 0);
    ASSERT_EQ(lib.Entries().size(), 2);
    const TLibraryEntry& one = lib.Entries()[0];
    EXPECT_EQ(one.Title, "one");
    // For ".../Pub/Series/one.cbz" the parent folder gives the series and the folder above it the
    // publisher.
    EXPECT_EQ(one.Series, "Series");
    EXPECT_EQ(one.Publisher, "Pub");
    EXPECT_EQ(one.Pages, 3);
    EXPECT_EQ(one.MD5.size(), 32);
    // The unreadable file still becomes an entry; a page count of -1 and the summary text mark it.
    EXPECT_EQ(lib.Entries()[1].Pages, -1);
    EXPECT_EQ(lib.Entries()[1].Summary, "Potentially emptry or corrupted file!");
    // There is no Save after AddEntries, so finding the entry's section here shows that adding
    // wrote the library file itself.
    TBigIniFile ini(dir + "/lib.tlib");
    EXPECT_EQ(ini.ReadString(one.Key, "GUID", ""), one.Key);
    EXPECT_EQ(ini.ReadString(one.Key, "Filename", ""), dir + "/Pub/Series/one.cbz");
}

// A batch edit of 1,000 entries writes the library file once.
TEST(ComicLibraryFile, BatchEditWritesOnce)
{
    const QString dir = TestUtil::freshDir("batchlib");
    QList<TLibraryScan> scans;
    // The scans are built by hand to avoid reading 1,000 archives. They share the MD5 "m" and are
    // all added, so equal checksums do not make two entries duplicates.
    for (int i = 0; i < 1000; ++i)
        scans << TLibraryScan{TestUtil::writeFile(dir + QString("/c/%1.cbz").arg(i), "x"), 1, "m"};
    TComicLibrary lib;
    ASSERT_TRUE(lib.Save(dir + "/lib.tlib", {}));
    ASSERT_EQ(lib.AddEntries(scans), 1000);
    ASSERT_TRUE(lib.Save(dir + "/lib.tlib", {}));
    QStringList keys;
    for (const TLibraryEntry& e : lib.Entries())
        keys << e.Key;
    // Installed after the setup saves, so the count starts at zero for the edits.
    WriteCounter counter;
    ASSERT_TRUE(lib.SetField(keys, LibraryColumn::Author, {"Ann"}));
    EXPECT_EQ(counter.writes, 1);
    QStringList numbers;
    for (int i = 0; i < 1000; ++i)
        numbers << QString::number(i + 1);
    // A single value, as with the author above, goes to each key; a list as long as the keys is
    // matched by position, so entry 999 gets volume "1000".
    ASSERT_TRUE(lib.SetField(keys, LibraryColumn::Volume, numbers));
    EXPECT_EQ(counter.writes, 2);
    TComicLibrary back;
    ASSERT_TRUE(back.Load(dir + "/lib.tlib"));
    EXPECT_EQ(back.Entries()[999].Author, "Ann");
    EXPECT_EQ(back.Entries()[999].Volume, 1000);
}

// The checks find a missing file and a changed one; removing entries drops their sections.
TEST(ComicLibraryFile, ChecksAndRemoval)
{
    const QString dir = TestUtil::freshDir("checklib");
    const QString a = TestUtil::writeFile(dir + "/a.cbz", "aaa"), b = TestUtil::writeFile(dir + "/b.cbz", "bbb"),
                  c = TestUtil::writeFile(dir + "/c.cbz", "ccc");
    TComicLibrary lib;
    ASSERT_TRUE(lib.Save(dir + "/lib.tlib", {}));
    ASSERT_EQ(lib.AddEntries({ScanLibraryComic(a), ScanLibraryComic(b), ScanLibraryComic(c)}), 3);
    QFile::remove(b);
    TestUtil::writeFile(c, "changed");
    // The keys are fetched while the three entries are still in the order they were added: index 1
    // is b, now deleted, and index 2 is c, whose content has changed.
    const QString kb = lib.Entries()[1].Key, kc = lib.Entries()[2].Key;
    EXPECT_EQ(lib.MissingKeys(), QStringList{kb});
    // The deleted b counts as changed as well as missing, while the untouched a is in neither
    // result.
    EXPECT_EQ(TComicLibrary::ChangedMD5Keys(lib.Entries()), (QStringList{kb, kc}));
    ASSERT_TRUE(lib.RemoveEntries({kb}));
    EXPECT_EQ(lib.Entries().size(), 2);
    EXPECT_TRUE(sectionKeys(dir + "/lib.tlib", kb).isEmpty());
}

// The filter tree's groups: distinct values (first spelling), tags split, no blank universe,
// ratings always 0 to 10; filters match exactly, tags and characters by substring.
TEST(ComicLibraryFile, FilterGroups)
{
    const QString dir = TestUtil::freshDir("grouplib");
    const QString path = TestUtil::writeFile(dir + "/lib.tlib",
        "[Content]\r\nCount=3\r\n1=a\r\n2=b\r\n3=c\r\n\r\n"
        "[a]\r\nFilename=/x/a.cbz\r\nPublisher=Marvel\r\nTags=RED, BLUEISH\r\nUniverse=616\r\nCharacters=Bo,Cy\r\nRating=3\r\n\r\n"
        "[b]\r\nFilename=/x/b.cbz\r\nPublisher=marvel\r\nTags=BLUE\r\nUniverse= \r\nMainCharacter=Dee\r\n\r\n"
        "[c]\r\nFilename=/x/c.cbz\r\nPublisher=\r\nAuthor=\r\n\r\n");
    TComicLibrary lib;
    ASSERT_TRUE(lib.Load(path));
    const auto g = lib.FilterGroups();
    // "Marvel" and "marvel" merge under the first spelling, and the empty publisher of c stays as
    // a value of its own, sorted first.
    EXPECT_EQ(g[LibraryGroup::Publishers], (QStringList{"", "Marvel"}));
    EXPECT_EQ(g[LibraryGroup::Tags], (QStringList{"BLUE", "BLUEISH", "RED"}));
    EXPECT_EQ(g[LibraryGroup::Universes], QStringList{"616"});
    EXPECT_EQ(g[LibraryGroup::Characters], (QStringList{"Bo", "Cy"}));
    EXPECT_EQ(g[LibraryGroup::Ratings].size(), 11);
    // An absent key and an empty one differ: a and b have no Author line and give "Unknown", while
    // c has an empty one and gives "".
    EXPECT_EQ(g[LibraryGroup::Authors], (QStringList{"", "Unknown"}));
    struct Case {
        LibraryGroup group;
        QString value;
        QStringList keys;
    } cases[] = {
        {LibraryGroup::Publishers, "Marvel", {"a"}}, {LibraryGroup::Tags, "BLUE", {"a", "b"}},
        {LibraryGroup::Characters, "Dee", {"b"}},    {LibraryGroup::Characters, "cy", {"a"}},
        {LibraryGroup::Ratings, "0", {"b", "c"}},    {LibraryGroup::Universes, "616", {"a"}},
    };
    // "BLUE" also finds a through its tag BLUEISH, "cy" finds Cy in another letter case, and "Dee"
    // finds b although she is a main character and not in the Characters group. Rating "0" matches
    // b and c, which have no rating line.
    for (const Case& c : cases)
        EXPECT_EQ(lib.Filter(c.group, c.value), c.keys) << c.value.toStdString();

    const QString mainIni = TestUtil::writeFile(dir + "/main.cfg", "[Publisher_MRU]\r\nCount=1\r\n1=DC\r\n\r\n");
    ASSERT_TRUE(TComicLibrary::SaveFieldMRUs(mainIni, g));
    QStringList pubs;
    TBigIniFile(mainIni).ReadNumberedList("Publisher_MRU", pubs);
    // Values already in the list stay in front and the group's values follow in their order, the
    // empty one included.
    EXPECT_EQ(pubs, (QStringList{"DC", "", "Marvel"}));
}

// Saving on a nearly full disk fails with the reason and leaves the old library file whole.
TEST(ComicLibraryFile, SaveOnANearlyFullDisk)
{
    TestUtil::SmallDisk disk(300 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    const QString path = disk.path() + "/lib.tlib";
    TComicLibrary lib;
    ASSERT_TRUE(lib.Save(path, {}));
    const QByteArray before = TestUtil::readFile(path);
    QList<TLibraryScan> scans;
    const QString dir = TestUtil::freshDir("fulllib");
    for (int i = 0; i < 400; ++i)
        scans << TLibraryScan{TestUtil::writeFile(dir + QString("/a long comic file name %1.cbz").arg(i), "x"), 1, "m"};
    // Space is taken away only now, so the first save had room. The file names alone need over
    // 11,000 bytes (400 times at least 28 characters), more than the 8,192 left.
    disk.leaveFree(8 * 1024);
    EXPECT_EQ(lib.AddEntries(scans), 0);
    EXPECT_TRUE(lib.LastError().contains("Disk full")) << lib.LastError().toStdString();
    // The failed add must also leave nothing in memory, or the object would hold entries that its
    // file does not.
    EXPECT_TRUE(lib.Entries().isEmpty());
    EXPECT_EQ(TestUtil::readFile(path), before);
}
