/*
 * Checks how lists of picture paths are written to disk, read back and changed: image lists and
 * categories, whose lines may be relative to the list's folder, plain lists that hold full paths,
 * and the [Files] section of an ini file. Tests build a small folder tree, call the list
 * functions, and often compare the raw bytes of the file as well as the loaded paths, since line
 * endings and odd encodings are part of the format. Category tests need a live CategoriesHere,
 * which redirects the shared program paths and restores them when it is destroyed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include "TestUtil.h"
#include "uBigIni.h"
#include "uDataStores.h"
#include "uListFiles.h"
#include "uTextUtils.h"

using TestUtil::freshDir;
using TestUtil::readFile;
using TestUtil::writeFile;

namespace {
// Writes one byte and hands the path back, so a test can create a file and name it in one
// expression. Callers pass paths in folders they have not made, relying on writeFile to create
// them.
QString touch(const QString& path)
{
    return writeFile(path, "x");
}

// Creates a file whose name is the given bytes (not necessarily UTF-8) inside a folder.
void touchRaw(const QString& folder, const QByteArray& name)
{
    // Only the folder goes through encodeName. The name is joined as raw bytes and given to
    // open(), because a lone byte such as \xE9 is not valid UTF-8 and might not survive a trip
    // through QString.
    const QByteArray full = QFile::encodeName(folder) + '/' + name;
    const int fd = ::open(full.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // ASSERT_GE leaves only this helper, not the calling test, and it needs the function to return
    // void.
    ASSERT_GE(fd, 0) << full.constData();
    ::close(fd);
}

// Points the category routines at a fresh data folder for one test.
struct CategoriesHere {
    // Has no trailing slash, unlike the AppDir and CategoriesDir values derived from it.
    QString dir;
    CategoriesHere()
    {
        dir = freshDir(QStringLiteral("data"));
        // Starts from the defaults so that the paths not set below keep usable values.
        TProgramDataPaths p = DefaultProgramDataPaths();
        p.AppDir = dir + QStringLiteral("/");
        p.CategoriesDir = dir + QStringLiteral("/Categories/");
        p.CategoryFile = dir + QStringLiteral("/Categories.lst");
        SetProgramDataPaths(p);
    }
    // Runs as well when a failed ASSERT leaves the test early, so the next test does not inherit
    // this folder.
    ~CategoriesHere() { ResetProgramDataPaths(); }
    // Plain joining with no checks, which lets a test build a path that climbs out with "..".
    QString file(const QString& name) const { return dir + QStringLiteral("/Categories/") + name; }
};
}

// A path on the list's own filesystem is stored relative to the list's folder, going up with ".."
// where needed. A path on another filesystem, or one whose device cannot be told, is stored in
// full, and a Windows path is stored as it stands.
TEST(ListFiles, StoredFormPerLocation)
{
    const QString root = freshDir(QStringLiteral("lf"));
    const QString list = root + QStringLiteral("/list");
    const QString same = touch(list + QStringLiteral("/a.jpg"));
    const QString sub = touch(list + QStringLiteral("/sub/s.jpg"));
    const QString sibling = touch(root + QStringLiteral("/other/b.jpg"));
    const QString far = touch(root + QStringLiteral("/far/c.jpg"));
    const QString unmounted = root + QStringLiteral("/gone/d.jpg");
    // Everything under "far" lies on another filesystem.
    const DeviceProbe probe = [&](const QString& p) -> std::optional<quint64> {
        if (!QFileInfo::exists(p))
            return std::nullopt;
        return p.startsWith(root + QStringLiteral("/far")) ? 2 : 1;
    };
    const struct {
        QString path, stored;
    } cases[] = {
        {same, QStringLiteral("a.jpg")},
        {sub, QStringLiteral("sub/s.jpg")},
        {sibling, QStringLiteral("../other/b.jpg")},
        {far, far},
        {unmounted, unmounted},
        {QStringLiteral("D:\\Photos\\w.jpg"), QStringLiteral("D:\\Photos\\w.jpg")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(ListPathToLine(list, c.path, probe), c.stored);
        // The way back is skipped for the Windows path: loading turns its backslashes into forward
        // slashes, so it would not equal the input.
        if (!c.stored.contains(QLatin1Char('\\')))
            EXPECT_EQ(ListLineToPath(list, c.stored), c.path);
    }
}

TEST(ListFiles, SaveAndLoadRoundTripKeepsWorkingFolderAndCallersList)
{
    const QString root = freshDir(QStringLiteral("lf"));
    const QString listFile = root + QStringLiteral("/list/my.ivList");
    const QString a = touch(root + QStringLiteral("/list/a.jpg"));
    const QString b = touch(root + QStringLiteral("/other/b.jpg"));
    const QString deleted = root + QStringLiteral("/list/deleted.jpg");  // folder present, file gone
    const QString offline = root + QStringLiteral("/usbdisk/Photos/c.jpg");  // folder not present
    // Two kinds of absent file. "deleted" has its folder present, so the file is really gone and
    // its line is dropped. "offline" has no folder, as with an unplugged disk, and must be kept.
    // That leaves 3 of the 4 entries.
    const QStringList entries{a, deleted, b, offline};
    const QStringList callers = entries;
    const QString cwd = QDir::currentPath();

    const ListFileResult saved = SaveListFile(listFile, callers);
    ASSERT_TRUE(saved.Ok());
    EXPECT_EQ(saved.Written, 3);
    EXPECT_EQ(callers, entries);
    // Each line ends in CRLF, the last one too. The two files that exist are stored relative to
    // the list's folder, the offline one in full.
    EXPECT_EQ(readFile(listFile), ("a.jpg\r\n../other/b.jpg\r\n" + offline + "\r\n").toUtf8());

    // A successful load replaces what the caller's list held, so "stale" must not show up in the
    // result.
    QStringList loaded{QStringLiteral("stale")};
    ASSERT_TRUE(LoadListFile(listFile, loaded).Ok());
    EXPECT_EQ(loaded, (QStringList{a, b, offline}));
    // Relative lines have to be resolved without leaving the process in another working folder.
    EXPECT_EQ(QDir::currentPath(), cwd);
}

TEST(ListFiles, LoadsListsWrittenOnWindows)
{
    const QString root = freshDir(QStringLiteral("lf"));
    // Mixes backslash paths, a drive path, a blank line and a line ended by LF alone. The blank
    // line must give no entry, so four paths come out. None of the files exists, yet a plain load
    // returns them all.
    const QString listFile = writeFile(root + QStringLiteral("/l/w.ivList"),
        "sub\\a.jpg\r\n..\\other\\b.jpg\r\nD:\\Photos\\c.jpg\r\n\r\n/abs/d.jpg\n");
    QStringList loaded;
    ASSERT_TRUE(LoadListFile(listFile, loaded).Ok());
    EXPECT_EQ(loaded, (QStringList{root + QStringLiteral("/l/sub/a.jpg"), root + QStringLiteral("/other/b.jpg"),
                          QStringLiteral("D:/Photos/c.jpg"), QStringLiteral("/abs/d.jpg")}));
}

TEST(ListFiles, LoadOptionsCullAndSortAndMissingFileIsAnError)
{
    const QString root = freshDir(QStringLiteral("lf"));
    touch(root + QStringLiteral("/B.jpg"));
    touch(root + QStringLiteral("/a.jpg"));
    const QString listFile = writeFile(root + QStringLiteral("/x.ivList"), "B.jpg\r\nmissing.jpg\r\na.jpg\r\n");
    QStringList plain, culled;
    ASSERT_TRUE(LoadListFile(listFile, plain).Ok());
    EXPECT_EQ(plain.size(), 3);
    // The first option drops entries whose file is missing, the second sorts. The order ignores
    // letter case: by byte value 'B' would come before 'a'.
    ASSERT_TRUE(LoadListFile(listFile, culled, TListLoadOptions{true, true}).Ok());
    EXPECT_EQ(culled, (QStringList{root + QStringLiteral("/a.jpg"), root + QStringLiteral("/B.jpg")}));

    QStringList none{QStringLiteral("kept")};
    // On failure the caller's list stays as it was, whereas a successful load overwrites it.
    EXPECT_EQ(LoadListFile(root + QStringLiteral("/nope.ivList"), none).Status, ListFileStatus::Missing);
    EXPECT_EQ(none, QStringList{QStringLiteral("kept")});
}

TEST(Categories, NameResolutionAndRefusedNames)
{
    CategoriesHere cats;
    // A known list extension is kept in whatever case it is written, as with "Notes.VTLIST". Any
    // other dot belongs to the name, so "Trip.2020" becomes "Trip.2020.ivList" rather than losing
    // its ending. A full path is accepted when it lies in the categories folder.
    const struct {
        QString name, file;
    } accepted[] = {
        {QStringLiteral("Landscapes"), cats.file(QStringLiteral("Landscapes.ivList"))},
        {QStringLiteral("Fav.lst"), cats.file(QStringLiteral("Fav.lst"))},
        {QStringLiteral("Trip.2020"), cats.file(QStringLiteral("Trip.2020.ivList"))},
        {QStringLiteral("St. Louis"), cats.file(QStringLiteral("St. Louis.ivList"))},
        {QStringLiteral("Notes.VTLIST"), cats.file(QStringLiteral("Notes.VTLIST"))},
        {cats.file(QStringLiteral("Cars.ivList")), cats.file(QStringLiteral("Cars.ivList"))},
    };
    for (const auto& c : accepted) {
        const ListFileResult r = CategoryFileName(c.name);
        EXPECT_TRUE(r.Ok()) << c.name.toStdString();
        EXPECT_EQ(r.FileName, c.file);
        // The name shown for the file resolves to the same file again.
        EXPECT_EQ(CategoryFileName(CategoryNameOfFile(r.FileName)).FileName, c.file) << c.name.toStdString();
    }
    EXPECT_EQ(CategoryNameOfFile(cats.file(QStringLiteral("St. Louis.ivList"))), QStringLiteral("St. Louis"));
    // Another categories folder given by the caller.
    EXPECT_EQ(CategoryFileName(QStringLiteral("St. Louis"), QStringLiteral("/elsewhere/cats/")).FileName,
        QStringLiteral("/elsewhere/cats/St. Louis.ivList"));
    // Refused are names with either kind of slash, names with "..", blank names, full paths
    // outside the categories folder, and a path that starts inside it but climbs out.
    for (const QString& bad : {QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral(".."), QStringLiteral("x..y"),
             QStringLiteral("  "), QStringLiteral("/etc/passwd"), cats.file(QStringLiteral("../escape.ivList"))}) {
        // The picture exists, so the refusal can only come from the category name.
        const ListFileResult r = AddToCategory(bad, touch(freshDir() + QStringLiteral("/p.jpg")));
        EXPECT_EQ(r.Status, ListFileStatus::InvalidName) << bad.toStdString();
        EXPECT_FALSE(r.Message.isEmpty());
    }
    // The last bad name would have resolved to this place, one level above the categories folder.
    EXPECT_FALSE(QFileInfo::exists(cats.dir + QStringLiteral("/escape.ivList")));

    // An existing list is found whatever the letter case of its extension in the request.
    touch(cats.file(QStringLiteral("Birds.ivList")));
    // The returned name has the spelling found on disk, not the one requested, so a case-sensitive
    // filesystem does not end up with a second list.
    EXPECT_EQ(CategoryFileName(cats.file(QStringLiteral("Birds.ivlist"))).FileName, cats.file(QStringLiteral("Birds.ivList")));
}

TEST(Categories, AddTwiceGivesOneRelativeEntryAndRemoveKeepsOthers)
{
    CategoriesHere cats;
    const QString pics = freshDir(QStringLiteral("pics"));
    const QString a = touch(pics + QStringLiteral("/a.jpg"));
    const QString b = touch(pics + QStringLiteral("/b.jpg"));

    EXPECT_EQ(AddToCategory(QStringLiteral("Landscapes"), a).Added, 1);
    EXPECT_EQ(AddToCategory(QStringLiteral("Landscapes"), a).Added, 0);
    // A missing file is not an error here; it just adds nothing.
    EXPECT_EQ(AddToCategory(QStringLiteral("Landscapes"), pics + QStringLiteral("/missing.jpg")).Added, 0);
    // b is new, the second b repeats it and a is already listed, so one entry is added.
    const ListFileResult many = AddFilesToCategory(QStringLiteral("Landscapes"), {b, b, a});
    EXPECT_EQ(many.Added, 1);

    const QString file = cats.file(QStringLiteral("Landscapes.ivList"));
    // Works out the expected prefix from the categories folder, because lines are relative to the
    // place of the list file, not to the data folder or the working folder.
    const QString rel = QDir(cats.dir + QStringLiteral("/Categories")).relativeFilePath(pics);
    EXPECT_EQ(readFile(file), (rel + "/a.jpg\r\n" + rel + "/b.jpg\r\n").toUtf8());

    ASSERT_TRUE(RemoveFromCategory(QStringLiteral("Landscapes"), a).Ok());
    EXPECT_EQ(readFile(file), (rel + "/b.jpg\r\n").toUtf8());
    // Nothing changes for a category that does not exist.
    EXPECT_TRUE(RemoveFromCategory(QStringLiteral("Nowhere"), b).Ok());
    EXPECT_FALSE(QFileInfo::exists(cats.file(QStringLiteral("Nowhere.ivList"))));
}

TEST(Categories, AddCategoryNeverReplacesAnExistingList)
{
    CategoriesHere cats;
    const QString names = cats.dir + QStringLiteral("/Categories.lst");
    // The list file exists but its name is not yet in the names file. Adding the category must
    // then record the name and leave the list's bytes alone.
    writeFile(cats.file(QStringLiteral("Old.ivList")), "../x.jpg\r\n");

    EXPECT_TRUE(AddCategory(names, QStringLiteral("Old")).Ok());
    EXPECT_EQ(readFile(cats.file(QStringLiteral("Old.ivList"))), QByteArray("../x.jpg\r\n"));
    EXPECT_TRUE(AddCategory(names, QStringLiteral("New")).Ok());
    EXPECT_TRUE(QFileInfo::exists(cats.file(QStringLiteral("New.ivList"))));

    // Names are compared without regard to letter case, so "new" clashes with "New". The message
    // quotes the spelling that was asked for.
    const ListFileResult dup = AddCategory(names, QStringLiteral("new"));
    EXPECT_EQ(dup.Status, ListFileStatus::AlreadyExists);
    EXPECT_EQ(dup.Message, QStringLiteral("[new] - Already Exists!"));
    EXPECT_EQ(AddCategory(names, QStringLiteral("../Evil")).Status, ListFileStatus::InvalidName);
    // Names stay in the order they were added, and neither the duplicate nor the refused one was
    // recorded.
    EXPECT_EQ(ReadCategoryNames(names), (QStringList{QStringLiteral("Old"), QStringLiteral("New")}));
}

TEST(PlainLists, AddRemoveContains)
{
    const QString root = freshDir(QStringLiteral("pl"));
    const QString list = root + QStringLiteral("/TaggedFiles.lst");
    const QString a = touch(root + QStringLiteral("/a.jpg"));

    EXPECT_EQ(AddToListFile(list, a).Added, 1);
    EXPECT_EQ(AddToListFile(list, a).Added, 0);
    EXPECT_EQ(AddToListFile(list, root + QStringLiteral("/missing.jpg")).Added, 0);
    // The picture lies right beside the list, yet the line holds its full path: plain lists do not
    // shorten paths the way image lists do.
    EXPECT_EQ(readFile(list), (a + "\r\n").toUtf8());
    EXPECT_TRUE(ListFileContains(list, a));
    // A list file that does not exist counts as holding nothing.
    EXPECT_FALSE(ListFileContains(root + QStringLiteral("/none.lst"), a));
    ASSERT_TRUE(RemoveFromListFile(list, a).Ok());
    EXPECT_FALSE(ListFileContains(list, a));
}

TEST(IniLists, ReadAppendsAndWriteKeepsOtherSections)
{
    const QString file = writeFile(freshDir(QStringLiteral("il")) + QStringLiteral("/l.vtlist"),
        "[Other]\r\nKey=1\r\n\r\n[Files]\r\nCount=1\r\n1=/p/a.jpg\r\n\r\n");
    QStringList list{QStringLiteral("/first.jpg")};
    // Adds to the caller's list instead of replacing it, unlike LoadListFile, so callers who want
    // only the section must pass an empty list.
    ReadFilesSection(file, list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("/first.jpg"), QStringLiteral("/p/a.jpg")}));

    // The section is rewritten as a whole: afterwards it holds only the new path and the old
    // /p/a.jpg is gone, while [Other] survives.
    ASSERT_TRUE(WriteFilesSection(file, {QStringLiteral("/q/b.jpg")}).Ok());
    TBigIniFile ini(file);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Other"), QStringLiteral("Key"), QString()), QStringLiteral("1"));
    QStringList again;
    ReadFilesSection(file, again);
    EXPECT_EQ(again, QStringList{QStringLiteral("/q/b.jpg")});

    QStringList untouched;
    ReadFilesSection(file + QStringLiteral(".missing"), untouched);
    EXPECT_TRUE(untouched.isEmpty());
}

// Lists holding a line in a Windows code page beside UTF-8 lines: every line keeps its bytes.
TEST(ListFiles, MixedEncodingLinesKeepTheirBytes)
{
    const QString root = freshDir(QStringLiteral("enc"));
    const QString folder = root + QStringLiteral("/l");
    // Needed first, because open() in touchRaw creates the file but not its folder.
    QDir().mkpath(folder);
    // The literal is split because a hex escape runs on for as long as hex digits follow: the 'b'
    // and 'e' of "ber" would be read as part of \xBC.
    touchRaw(folder, "\xC3\xBC" "ber.jpg");  // UTF-8 "über.jpg"
    touchRaw(folder, "caf\xE9.jpg");          // Latin-1 "café.jpg"
    touchRaw(folder, "plain.jpg");
    // Five lines: a UTF-8 name, a Latin-1 name, a Windows path in a code page, a path on an absent
    // disk and a plain ASCII name. The first, second and last match files created above.
    const QByteArray stored = QByteArray("\xC3\xBC" "ber.jpg\r\n")
        + "caf\xE9.jpg\r\n"
        + "C:\\Bilder\\Gr\xFC\xDF" "e.jpg\r\n"
        + "/offline/disk/\xE9t\xE9.jpg\r\n"
        + "plain.jpg\r\n";

    // Image list: load + save writes the same bytes.
    const QString ivList = writeFile(folder + QStringLiteral("/mixed.ivList"), stored);
    QStringList loaded;
    ASSERT_TRUE(LoadListFile(ivList, loaded).Ok());
    ASSERT_EQ(loaded.size(), 5);
    EXPECT_EQ(loaded[0], folder + QStringLiteral("/\u00FCber.jpg"));
    // Saving drops no line, since three files exist and the folders of the other two are absent.
    // The drive path must come out with its backslashes again and the stray bytes must be
    // unchanged.
    ASSERT_TRUE(SaveListFile(ivList, loaded).Ok());
    EXPECT_EQ(readFile(ivList), stored);
    QStringList culled;
    // Culling goes by the file itself, so the Windows and offline entries that a save keeps are
    // dropped here.
    ASSERT_TRUE(LoadListFile(ivList, culled, TListLoadOptions{true, false}).Ok());
    EXPECT_EQ(culled.size(), 3) << "the existing Latin-1 named file counts as present";

    // Plain list: adding and removing an entry leaves the other lines' bytes.
    const QString extra = touch(root + QStringLiteral("/n\u00E4he.jpg"));
    const QString plain = writeFile(root + QStringLiteral("/Tagged.lst"), stored);
    ASSERT_TRUE(AddToListFile(plain, extra).Ok());
    // The new entry is appended as a full path in UTF-8 after the untouched old lines.
    EXPECT_EQ(readFile(plain), stored + extra.toUtf8() + "\r\n");
    ASSERT_TRUE(RemoveFromListFile(plain, extra).Ok());
    EXPECT_EQ(readFile(plain), stored);
    // An entry that is not UTF-8 is found and removed as the bytes it names.
    const QString latin = DecodeUtf8Lossless(QFile::encodeName(folder) + "/caf\xE9.jpg");
    // The list already has a bare "caf\xE9.jpg" line, but plain lists compare full paths, so that
    // line does not match.
    EXPECT_FALSE(ListFileContains(plain, latin));
    writeFile(plain, stored + QFile::encodeName(folder) + "/caf\xE9.jpg\r\n");
    EXPECT_TRUE(ListFileContains(plain, latin));
    ASSERT_TRUE(RemoveFromListFile(plain, latin).Ok());
    EXPECT_EQ(readFile(plain), stored);
}

TEST(Categories, RemoveKeepsOtherLinesBytes)
{
    CategoriesHere cats;
    const QString pics = freshDir(QStringLiteral("pics"));
    const QString a = touch(pics + QStringLiteral("/a.jpg"));
    const QByteArray others = QByteArray("C:\\Bilder\\Gr\xFC\xDF" "e.jpg\r\n") + "/offline/\xC3\xA9t\xC3\xA9.jpg\r\n"
        + "/offline/caf\xE9.jpg\r\n";
    // The entry for a is written here as a full path, not in the relative form AddToCategory gives
    // it; removal must recognise it all the same.
    const QString file = writeFile(cats.file(QStringLiteral("Mixed.ivList")), others + QFile::encodeName(a) + "\r\n");
    ASSERT_TRUE(RemoveFromCategory(QStringLiteral("Mixed"), a).Ok());
    EXPECT_EQ(readFile(file), others);
    EXPECT_EQ(AddToCategory(QStringLiteral("Mixed"), a).Added, 1);
    // Only the leading bytes are compared, because the entry just added is stored in its relative
    // form after them.
    EXPECT_EQ(readFile(file).left(others.size()), others);
}

TEST(Categories, RemoveFilesCountsWhatItTookOutAndNeedsTheFile)
{
    CategoriesHere cats;
    const QString pics = freshDir(QStringLiteral("pics"));
    const QString a = touch(pics + QStringLiteral("/a.jpg"));
    const QString b = touch(pics + QStringLiteral("/b.jpg"));
    const QString gone = pics + QStringLiteral("/gone.jpg");
    // Adding in bulk counts the missing file too, giving 3, whereas AddToCategory with a single
    // missing file adds nothing.
    ASSERT_EQ(AddFilesToCategory(QStringLiteral("St. Louis"), {a, gone, b}).Added, 3);
    const QString file = cats.file(QStringLiteral("St. Louis.ivList"));
    const QByteArray before = readFile(file);

    // A missing file named by the category is removed too; a path not listed counts nothing.
    const ListFileResult r = RemoveFilesFromCategory(QStringLiteral("St. Louis"), {gone, a, pics + QStringLiteral("/x.jpg")});
    ASSERT_TRUE(r.Ok()) << r.Message.toStdString();
    // gone and a were listed and count; x.jpg was not and does not.
    EXPECT_EQ(r.Removed, 2);
    QStringList left;
    ASSERT_TRUE(LoadListFile(file, left).Ok());
    EXPECT_EQ(left, QStringList{b});

    const QByteArray after = readFile(file);
    // Removing a again finds nothing: the count is 0 and the file's bytes must stay the same.
    EXPECT_EQ(RemoveFilesFromCategory(QStringLiteral("St. Louis"), {a}).Removed, 0);
    EXPECT_EQ(readFile(file), after);
    // Makes sure the first removal really changed the file, so the comparison above is not between
    // two untouched copies.
    EXPECT_NE(before, after);
    // Here an unknown category is reported as Missing, while RemoveFromCategory answers Ok for the
    // same case. Neither call may create the list file.
    EXPECT_EQ(RemoveFilesFromCategory(QStringLiteral("Nowhere"), {b}).Status, ListFileStatus::Missing);
    EXPECT_FALSE(QFileInfo::exists(cats.file(QStringLiteral("Nowhere.ivList"))));
}
