/*
 * Checks the stores kept as ini files in the program data folder (last image per folder, last page
 * per comic, recent lists) and the counting of image pages in comic archives. Each store test
 * first creates a DataHere, which points the program's paths at a fresh folder, so it has to exist
 * before the first store call and outlive the last one. The tests then call the store functions
 * and read the raw numbered lists back from disk, so both the returned values and the stored order
 * are checked. The archive test builds its own input files and needs no data folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include "TestUtil.h"
#include "uBigIni.h"
#include "uDataStores.h"

using TestUtil::freshDir;
using TestUtil::writeFile;

namespace {
// Sets the program's data paths for the length of one test. The destructor puts them back, also
// when a failed ASSERT leaves the test early, so the next test does not inherit them.
struct DataHere {
    QString dir;
    DataHere()
    {
        // The file names below are appended directly, so the slash is needed: "/t/data/" gives
        // "/t/data/Dir.Dir", while "/t/data" would give "/t/dataDir.Dir".
        dir = freshDir(QStringLiteral("data")) + QStringLiteral("/");
        TProgramDataPaths p;
        p.AppDir = dir;
        p.ConfigFile = dir + QStringLiteral("Tamrindo.cfg");
        p.DirRepositoryFile = dir + QStringLiteral("Dir.Dir");
        p.CategoriesDir = dir + QStringLiteral("Categories/");
        p.CategoryFile = dir + QStringLiteral("Categories.lst");
        SetProgramDataPaths(p);
    }
    ~DataHere() { ResetProgramDataPaths(); }
};

// Opens the file anew on each call, so the result is what the store functions wrote to disk and
// not the state of an object the test still holds.
QStringList numbered(const QString& file, const QString& section)
{
    TBigIniFile ini(file);
    QStringList l;
    ini.ReadNumberedList(section, l);
    return l;
}

// Writes an archive in the given libarchive format with the named entries; names ending
// in "/" are folders.
QString makeArchive(const QString& path, int format, const QStringList& names)
{
    // libarchive wants the format before the file is opened, and the file open before the first
    // header.
    archive* a = archive_write_new();
    archive_write_set_format(a, format);
    EXPECT_EQ(archive_write_open_filename(a, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const QString& n : names) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, n.toUtf8().constData());
        const bool folder = n.endsWith(QLatin1Char('/'));
        archive_entry_set_filetype(e, folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // The size is written with the header, so it has to match the data that follows: the four
        // bytes of "data" for a file, nothing for a folder.
        archive_entry_set_size(e, folder ? 0 : 4);
        archive_write_header(a, e);
        if (!folder)
            archive_write_data(a, "data", 4);
        archive_entry_free(e);
    }
    // Closing completes the archive; a zip gets its central directory only here, so the file can't
    // be read back earlier.
    archive_write_close(a);
    archive_write_free(a);
    return path;
}
}

// Both spellings of the folder have to reach the same section: the index holds one entry, in the
// form with the slash, and b.jpg replaces a.jpg.
TEST(DirectoryRepository, OneSectionPerFolderWhateverTheTrailingSlash)
{
    DataHere data;
    const QString folder = freshDir(QStringLiteral("photos"));
    ASSERT_TRUE(SetDirectoryLastImage(folder, folder + QStringLiteral("/a.jpg")));
    ASSERT_TRUE(SetDirectoryLastImage(folder + QStringLiteral("/"), folder + QStringLiteral("/b.jpg")));

    EXPECT_EQ(numbered(data.dir + QStringLiteral("Dir.Dir"), QStringLiteral("Index")), QStringList{folder + QStringLiteral("/")});
    TBigIniFile ini(data.dir + QStringLiteral("Dir.Dir"));
    QStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections, (QStringList{folder + QStringLiteral("/"), QStringLiteral("Index")}));
    EXPECT_EQ(GetDirectoryLastImage(folder), folder + QStringLiteral("/b.jpg"));
    // A folder that was never stored gives an empty string, not an error.
    EXPECT_EQ(GetDirectoryLastImage(QStringLiteral("/never/stored")), QString());
}

TEST(DirectoryRepository, TidyDropsDuplicatesAndVanishedFolders)
{
    DataHere data;
    const QString kept = freshDir(QStringLiteral("kept"));
    const QString gone = freshDir(QStringLiteral("gone"));
    SetDirectoryLastImage(kept, kept + QStringLiteral("/a.jpg"));
    SetDirectoryLastImage(gone, gone + QStringLiteral("/b.jpg"));
    {
        // Writes by hand an index with kept listed twice, once with and once without the slash.
        // The block ends the ini object before the store functions open the same file.
        TBigIniFile ini(data.dir + QStringLiteral("Dir.Dir"));
        ini.WriteNumberedList(QStringLiteral("Index"), {kept + QStringLiteral("/"), gone + QStringLiteral("/"), kept});
        ASSERT_TRUE(ini.UpdateFile());
    }
    QDir(gone).removeRecursively();

    ASSERT_TRUE(TidyDirectoryRepository());
    EXPECT_EQ(numbered(data.dir + QStringLiteral("Dir.Dir"), QStringLiteral("Index")), QStringList{kept + QStringLiteral("/")});
    // Tidying has to drop the vanished folder's last image along with its index entry, while kept
    // loses only its duplicate.
    EXPECT_EQ(GetDirectoryLastImage(gone), QString());
    EXPECT_EQ(GetDirectoryLastImage(kept), kept + QStringLiteral("/a.jpg"));

    ASSERT_TRUE(RemoveDirectoryFromRepository(kept + QStringLiteral("/")));
    EXPECT_TRUE(numbered(data.dir + QStringLiteral("Dir.Dir"), QStringLiteral("Index")).isEmpty());
    EXPECT_EQ(GetDirectoryLastImage(kept), QString());
}

TEST(FileRegistry, NewComicsGoFirstAndVanishedOnesAreDropped)
{
    DataHere data;
    const QString dir = freshDir(QStringLiteral("comics"));
    const QString one = writeFile(dir + QStringLiteral("/one.cbz"), "x");
    const QString two = writeFile(dir + QStringLiteral("/two.cbz"), "x");
    const QString three = writeFile(dir + QStringLiteral("/three.cbz"), "x");

    EXPECT_EQ(GetComicLastPage(one), 0);
    // The first two calls give the order two, one. The third changes the page of one from 3 to 7
    // but does not move it, so only comics new to the list go to the front.
    SetComicLastPage(one, 3);
    SetComicLastPage(two, 5);
    SetComicLastPage(one, 7);
    EXPECT_EQ(numbered(FileRegFile(), QStringLiteral("Files")), (QStringList{two, one}));
    EXPECT_EQ(GetComicLastPage(one), 7);
    EXPECT_EQ(GetComicLastPage(two), 5);

    // Storing a page for three is what drops two: its file is gone while its folder still exists.
    // Its page then reads 0, the same as for a comic never opened.
    QFile::remove(two);
    SetComicLastPage(three, 1);
    EXPECT_EQ(numbered(FileRegFile(), QStringLiteral("Files")), (QStringList{three, one}));
    EXPECT_EQ(GetComicLastPage(two), 0);
}

// A comic whose folder is away while another comic's page is stored keeps its page.
TEST(FileRegistry, ComicOnAnAbsentFolderKeepsItsPage)
{
    DataHere data;
    const QString disk = freshDir(QStringLiteral("usb"));
    const QString away = writeFile(disk + QStringLiteral("/Comics/away.cbz"), "x");
    // On Unix the backslashes are plain characters, so Qt reports "." as this path's folder. That
    // folder exists, yet the entry must not be taken for a deleted comic.
    const QString windows = QStringLiteral("D:\\Comics\\old.cbr");
    const QString here = writeFile(freshDir(QStringLiteral("cr")) + QStringLiteral("/here.cbz"), "x");
    SetComicLastPage(away, 42);
    SetComicLastPage(windows, 9);
    // Renaming the folder makes the whole parent path of away disappear, unlike the test above,
    // where only the file was removed.
    ASSERT_TRUE(QDir(disk + QStringLiteral("/Comics")).rename(disk + QStringLiteral("/Comics"), disk + QStringLiteral("/Unplugged")));

    ASSERT_TRUE(SetComicLastPage(here, 1));
    EXPECT_EQ(numbered(FileRegFile(), QStringLiteral("Files")), (QStringList{here, windows, away}));
    EXPECT_EQ(GetComicLastPage(away), 42);
    EXPECT_EQ(GetComicLastPage(windows), 9);
}

TEST(RecentLists, TidyKeepsAddressesAndExistingPaths)
{
    DataHere data;
    const QString folder = freshDir(QStringLiteral("mru"));
    const QString file = data.dir + QStringLiteral("Tamrindo.cfg");
    const QStringList entries{QStringLiteral("https://example.org/a.jpg"), QStringLiteral("about:welcome"), folder,
                              folder + QStringLiteral("/deleted.jpg")};
    {
        TBigIniFile ini(file);
        ini.WriteNumberedList(QStringLiteral("MRU"), entries);
        ASSERT_TRUE(ini.UpdateFile());
    }
    ASSERT_TRUE(TidyMRUSection(file, QStringLiteral("MRU")));
    // The first three entries stay: a web address, an "about:" address and an existing folder. The
    // fourth is dropped because no such file exists, although its folder does.
    EXPECT_EQ(numbered(file, QStringLiteral("MRU")), entries.mid(0, 3));

    // ReadSettingsList appends to the list it is given, so "first" stays in front. It is passed no
    // file name and reads the ConfigFile set by DataHere.
    QStringList read{QStringLiteral("first")};
    ReadSettingsList(QStringLiteral("MRU"), read);
    EXPECT_EQ(read, QStringList{QStringLiteral("first")} + entries.mid(0, 3));
}

TEST(ComicPages, CountsImageEntriesByFormatSignature)
{
    const QString dir = freshDir(QStringLiteral("cp"));
    QStringList names;
    for (int i = 0; i < 18; ++i)
        names << QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
    // Adds two images to the 18 numbered pages, which makes the 20 expected below. The folder
    // entry and the last three names must not count, and ".PNG" shows that case is ignored.
    names << QStringLiteral("extras/") << QStringLiteral("extras/cover.PNG") << QStringLiteral("extras/back.webp")
          << QStringLiteral("notes.txt") << QStringLiteral("comic.info") << QStringLiteral("archive.c");

    const struct {
        const char* file;
        int format;
    } kinds[] = {{"a.cbz", ARCHIVE_FORMAT_ZIP}, {"a.cb7", ARCHIVE_FORMAT_7ZIP},
                 // the signature decides, not the extension
                 {"zip-named.cbr", ARCHIVE_FORMAT_ZIP}};
    for (const auto& k : kinds) {
        const QString path = makeArchive(dir + QLatin1Char('/') + QLatin1String(k.file), k.format, names);
        QString error;
        EXPECT_EQ(CountComicPages(path, &error), 20) << k.file;
        EXPECT_TRUE(error.isEmpty());
    }

    const QString empty = writeFile(dir + QStringLiteral("/empty.cbz"), QByteArray());
    const QString text = writeFile(dir + QStringLiteral("/text.cbz"), "this is no archive\r\n");
    // A file that can be read but is no archive gives -1 with no error text. The missing file
    // below gives -1 with a text, so the text is what tells the two apart.
    for (const QString& p : {empty, text}) {
        QString error;
        EXPECT_EQ(CountComicPages(p, &error), -1) << p.toStdString();
        EXPECT_TRUE(error.isEmpty());
    }
    QString error;
    EXPECT_EQ(CountComicPages(dir + QStringLiteral("/missing.cbz"), &error), -1);
    EXPECT_FALSE(error.isEmpty());
}
