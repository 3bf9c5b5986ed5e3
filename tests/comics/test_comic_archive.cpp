/*
 * Checks how comic archives are recognised, listed, extracted, read and written, using real zip
 * and 7z files made in fresh folders. Hand-made archives feed the reading side, since they can
 * hold climbing names and links, while archives from WriteComicArchive are read back through the
 * same listing and reading calls. The rules for page order and entry names are pure functions and
 * are checked from tables without a file. Failures are judged by their status and, where files are
 * written, by what is left on disk.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>

#include "ComicFixtures.h"
#include "TestUtil.h"
#include "comics/uComicArchive.h"

namespace {
// Lists what lies below the folder as sorted relative paths, with "@" after a link, so one
// comparison shows a stray file, folder or link. The Hidden and System filters bring in dot files
// and broken links, which Qt would otherwise leave out.
QStringList filesUnder(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out << QDir(folder).relativeFilePath(it.filePath()) + (it.fileInfo().isSymLink() ? "@" : "");
    }
    out.sort();
    return out;
}
} // namespace

TEST(ComicArchive, DetectsArchivesByTheirFirstBytes)
{
    const QString dir = TestUtil::freshDir("detect");
    ASSERT_TRUE(MakeArchive(dir + "/a.cbr", ARCHIVE_FORMAT_ZIP, Pages(1)));  // a zip whatever its name
    ASSERT_TRUE(MakeArchive(dir + "/b.cbz", ARCHIVE_FORMAT_7ZIP, Pages(1)));
    // The two RAR samples pass their length because the signature holds a zero byte, where a plain
    // C string would end: 7 signature bytes + 4 of "junk" = 11, and 8 + 4 = 12. A file that is
    // empty or missing gives None like any non-archive.
    struct Case {
        QString path;
        ComicArchiveFormat expected;
    } cases[] = {
        {dir + "/a.cbr", ComicArchiveFormat::Zip},
        {dir + "/b.cbz", ComicArchiveFormat::SevenZip},
        {TestUtil::writeFile(dir + "/rar4.cbr", QByteArray("Rar!\x1A\x07\x00junk", 11)), ComicArchiveFormat::Rar},
        {TestUtil::writeFile(dir + "/rar5.cbr", QByteArray("Rar!\x1A\x07\x01\x00junk", 12)), ComicArchiveFormat::Rar5},
        {TestUtil::writeFile(dir + "/empty.cbz", {}), ComicArchiveFormat::None},
        {TestUtil::writeFile(dir + "/text.cbz", "just some text\n"), ComicArchiveFormat::None},
        {dir + "/missing.cbz", ComicArchiveFormat::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectComicArchive(c.path), c.expected) << c.path.toStdString();
}

// The reading order the comic registry's stored page numbers depend on: full path ignoring
// case, so "p10" comes before "p2", every page of Ch1 before Ch2, and no metadata entry.
TEST(ComicArchive, PagesInTheStoredReadingOrder)
{
    // In the first case "p10" comes before "p2" because "1" sorts before "2", x.tif counts as a
    // page and notes.txt does not. In the third, a.png precedes B.PNG as case is ignored, and the
    // "._" names are dropped in subfolders as well.
    struct Case {
        QStringList names, expected;
    } cases[] = {
        {{"Ch2/a.jpg", "notes.txt", "x.tif", "Ch1/p2.jpg", "Ch1/p10.jpg"},
         {"Ch1/p10.jpg", "Ch1/p2.jpg", "Ch2/a.jpg", "x.tif"}},
        {{"9.jpg", "10.jpg", "1.jpg"}, {"1.jpg", "10.jpg", "9.jpg"}},
        {{"B.PNG", "a.png", "__MACOSX/a.png", "._a.png", "sub/._b.jpg", "ComicInfo.xml"}, {"a.png", "B.PNG"}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComicPageOrder(c.names), c.expected) << c.names.join(',').toStdString();
}

TEST(ComicArchive, EntryNamesThatLeaveTheFolderAreRefused)
{
    // An empty result means refused. Harmless oddities are tidied instead: "a/./b.jpg" and
    // "a//b.jpg" lose the extra part and a backslash becomes "/". That change must come before the
    // check for "..", or "..\x.jpg" would pass as a plain name. A drive letter is refused even
    // without a slash after it, and so is a control character.
    struct Case {
        QString raw, safe;
    } cases[] = {
        {"page.jpg", "page.jpg"},        {"a/./b.jpg", "a/b.jpg"},     {"a\\b.jpg", "a/b.jpg"},
        {"../x.jpg", ""},                {"a/../../x.jpg", ""},        {"/etc/passwd", ""},
        {"C:/Windows/x.jpg", ""},        {"c:x.jpg", ""},              {"..\\x.jpg", ""},
        {"", ""},                        {"a//b.jpg", "a/b.jpg"},      {QString("a\x01.jpg"), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SafeEntryName(c.raw), c.safe) << c.raw.toStdString();
}

// Unsafe entries (climbing names, absolute names, links) are listed as rejected, and the
// extraction writes only the safe files, inside the work folder, and creates no link, for
// zip and 7z alike.
TEST(ComicArchive, ExtractionStaysInsideTheWorkFolder)
{
    for (int format : {ARCHIVE_FORMAT_ZIP, ARCHIVE_FORMAT_7ZIP}) {
        const QString dir = TestUtil::freshDir("extract");
        const QString archive = dir + "/evil.cbz";
        // One climbing name is a text file and the other a picture, so neither dropping non-pages
        // nor checking names can hide a lapse in the other. The folder, the link and the __MACOSX
        // entry test what is skipped for its kind.
        QList<TTestEntry> entries = {
            {"p1.png", PngBytes(5, 5, qRgb(1, 2, 3))},
            {"../evil.txt", "climbs out"},
            {"../x.jpg", "climbs out"},
            {"/tmp/absolute-comic-entry.jpg", "absolute"},
            {"link.jpg", {}, TTestEntry::Symlink, "/etc/passwd"},
            {"sub", {}, TTestEntry::Dir},
            {"sub/p2.png", PngBytes(6, 6, qRgb(4, 5, 6))},
            {"__MACOSX/._p1.png", "fork"},
        };
        ASSERT_TRUE(MakeArchive(archive, format, entries));
        const TArchiveListing l = ListComicArchive(archive);
        ASSERT_TRUE(l.ok()) << l.Message.toStdString();
        // Two pages are left of the eight entries; the rejected picture names must not be counted
        // as pages.
        EXPECT_EQ(l.Pages(), (QStringList{"p1.png", "sub/p2.png"}));
        EXPECT_TRUE(l.Rejected.contains("../evil.txt"));
        EXPECT_TRUE(l.Rejected.contains("link.jpg"));

        const QString work = dir + "/work";
        ASSERT_TRUE(QDir().mkpath(work));
        QStringList seen;
        TExtractOptions o;
        // The callback is expected once for each file written, in archive order, and not for the
        // folder or a refused entry.
        o.Extracted = [&](const QString& name, const QString&) { seen << name; };
        const TArchiveResult r = ExtractComicArchive(archive, work, o);
        EXPECT_TRUE(r.ok()) << r.Message.toStdString();
        // "sub" is here as the folder of p2.png. A created link would show up as "link.jpg@".
        EXPECT_EQ(filesUnder(work), (QStringList{"p1.png", "sub", "sub/p2.png"})) << format;
        EXPECT_EQ(seen, (QStringList{"p1.png", "sub/p2.png"}));
        // dir is the parent of the work folder, which is where a "../" name would land.
        EXPECT_FALSE(QFileInfo::exists(dir + "/evil.txt"));
        EXPECT_FALSE(QFileInfo::exists(dir + "/x.jpg"));
        EXPECT_FALSE(QFileInfo::exists("/tmp/absolute-comic-entry.jpg"));
    }
}

// Broken archives give a status and a reason; none is taken for a comic without pages.
TEST(ComicArchive, BrokenArchivesAreReportedWithAReason)
{
    const QString dir = TestUtil::freshDir("broken");
    ASSERT_TRUE(MakeArchive(dir + "/empty.cbz", ARCHIVE_FORMAT_ZIP, {}));
    ASSERT_TRUE(MakeArchive(dir + "/whole.cbz", ARCHIVE_FORMAT_ZIP, Pages(6, 200, 200)));
    QByteArray bytes = TestUtil::readFile(dir + "/whole.cbz");
    // A zip keeps its central directory at the end, so half the file has lost it, though the first
    // pages are still there.
    TestUtil::writeFile(dir + "/truncated.cbz", bytes.left(bytes.size() / 2));
    ASSERT_TRUE(MakeArchive(dir + "/whole.cb7", ARCHIVE_FORMAT_7ZIP, Pages(6, 200, 200)));
    bytes = TestUtil::readFile(dir + "/whole.cb7");
    // A 7z archive also keeps its header at the end, so losing 40 bytes is enough to make it
    // unreadable.
    TestUtil::writeFile(dir + "/truncated.cb7", bytes.left(bytes.size() - 40));
    TestUtil::writeFile(dir + "/text.cbz", "not an archive");

    // An archive without entries is Ok with 0 pages, which a caller must be able to tell from a
    // damaged one. The truncated files report no partial page list, and a text file is Unsupported
    // while an absent one is NotFound.
    struct Case {
        QString file;
        ArchiveStatus status;
        int pages;
    } cases[] = {
        {"empty.cbz", ArchiveStatus::Ok, 0},
        {"truncated.cbz", ArchiveStatus::Corrupt, 0},
        {"truncated.cb7", ArchiveStatus::Corrupt, 0},
        {"text.cbz", ArchiveStatus::Unsupported, 0},
        {"missing.cbz", ArchiveStatus::NotFound, 0},
        {"whole.cbz", ArchiveStatus::Ok, 6},
    };
    for (const Case& c : cases) {
        const TArchiveListing l = ListComicArchive(dir + "/" + c.file);
        EXPECT_EQ(l.Status, c.status) << c.file.toStdString() << ": " << l.Message.toStdString();
        EXPECT_EQ(l.Pages().size(), c.pages) << c.file.toStdString();
        if (!l.ok())
            EXPECT_FALSE(l.Message.isEmpty());
        if (c.status == ArchiveStatus::Corrupt)
            EXPECT_TRUE(l.Message.contains(c.file)) << l.Message.toStdString();
    }
}

TEST(ComicArchive, OneEntryReadIntoMemory)
{
    const QString dir = TestUtil::freshDir("entry");
    const QList<TTestEntry> pages = Pages(3);
    for (int format : {ARCHIVE_FORMAT_ZIP, ARCHIVE_FORMAT_7ZIP}) {
        // The format number in the name keeps the two archives apart in the shared folder.
        const QString archive = dir + QString("/c%1.cbz").arg(format);
        ASSERT_TRUE(MakeArchive(archive, format, pages));
        const TEntryData d = ReadArchiveEntry(archive, "p02.png");
        ASSERT_TRUE(d.ok()) << d.Message.toStdString();
        EXPECT_EQ(d.Data, pages[1].Data);
        EXPECT_EQ(ReadArchiveEntry(archive, "p09.png").Status, ArchiveStatus::NotFoundEntry);
        // The third argument is a size limit in bytes. The picture is longer than 10 bytes, so the
        // read fails as a whole and does not return a shortened page.
        EXPECT_EQ(ReadArchiveEntry(archive, "p02.png", 10).Status, ArchiveStatus::TooLarge);
        // The climbing name must not be cut down to p02.png, which does exist.
        EXPECT_EQ(ReadArchiveEntry(archive, "../p02.png").Status, ArchiveStatus::NotFoundEntry);
    }
}

TEST(ComicArchive, WrittenCbzAndCb7ReadBackInOrder)
{
    const QString dir = TestUtil::freshDir("write");
    // Each pair is the source file on disk and then the name inside the archive. The two differ
    // here, src2.png becoming Ch1/3.png, so a mix-up would show.
    QList<QPair<QString, QString>> entries;
    for (int i = 0; i < 4; ++i) {
        const QString f = TestUtil::writeFile(dir + QString("/src%1.png").arg(i), PngBytes(8, 8, qRgb(i, i, i)));
        entries.append({f, QString("Ch1/%1.png").arg(i + 1)});
    }
    for (auto [format, name] : {std::pair{ComicArchiveFormat::Zip, "out.cbz"}, {ComicArchiveFormat::SevenZip, "out.cb7"}}) {
        const QString out = dir + "/" + name;
        int progress = 0;
        // The callback keeps just the last value, which must reach the number of entries.
        const TArchiveResult r = WriteComicArchive(out, format, entries, nullptr, [&](int d) { progress = d; });
        ASSERT_TRUE(r.ok()) << r.Message.toStdString();
        EXPECT_EQ(progress, 4);
        EXPECT_EQ(DetectComicArchive(out), format);
        const TArchiveListing l = ListComicArchive(out);
        EXPECT_EQ(l.Pages(), (QStringList{"Ch1/1.png", "Ch1/2.png", "Ch1/3.png", "Ch1/4.png"}));
        EXPECT_EQ(ReadArchiveEntry(out, "Ch1/3.png").Data, TestUtil::readFile(entries[2].first));
    }
    // An entry name that climbs is refused, and nothing is left behind.
    const TArchiveResult bad = WriteComicArchive(dir + "/bad.cbz", ComicArchiveFormat::Zip, {{entries[0].first, "../x.png"}});
    EXPECT_FALSE(bad.ok());
    EXPECT_FALSE(QFileInfo::exists(dir + "/bad.cbz"));
}

// On a nearly full disk the extraction is refused from the declared sizes before anything is
// written, and a written archive that does not fit leaves the old file as it was.
TEST(ComicArchive, NearlyFullDisk)
{
    // The small disk holds only the targets. The sources and big.cbz go to the ordinary test
    // folder, or making them would fill the disk first.
    TestUtil::SmallDisk disk(400 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    const QString dir = TestUtil::freshDir("full");
    // Noise pages do not compress: about 3 x 120 KB.
    QList<TTestEntry> pages;
    QList<QPair<QString, QString>> sources;
    for (int i = 0; i < 3; ++i) {
        QByteArray noise(120 * 1024, 0);
        // A fixed seed for each page gives the same noise on every run.
        QRandomGenerator rng(quint32(i + 1));
        for (char& c : noise)
            c = char(rng.generate());
        pages.append({QString("p%1.jpg").arg(i), noise});
        sources.append({TestUtil::writeFile(dir + QString("/n%1.jpg").arg(i), noise), QString("p%1.jpg").arg(i)});
    }
    ASSERT_TRUE(MakeArchive(dir + "/big.cbz", ARCHIVE_FORMAT_ZIP, pages));
    const QString work = disk.path() + "/work";
    ASSERT_TRUE(QDir().mkpath(work));
    disk.leaveFree(200 * 1024);
    // The pages declare 3 x 120 = 360 KB and 200 KB are free. The empty work folder afterwards
    // shows that the refusal came before the first page, which would have fitted alone.
    const TArchiveResult r = ExtractComicArchive(dir + "/big.cbz", work);
    EXPECT_EQ(r.Status, ArchiveStatus::NoSpace) << r.Message.toStdString();
    EXPECT_TRUE(QDir(work).isEmpty());

    const QString out = disk.path() + "/old.cbz";
    TestUtil::writeFile(out, "old contents");
    // The noise cannot be packed into the space left, so this write has to fail. The old file
    // keeps its contents, so it must not be opened for overwriting before the new archive is
    // complete.
    const TArchiveResult w = WriteComicArchive(out, ComicArchiveFormat::Zip, sources);
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(w.Status, ArchiveStatus::NoSpace) << w.Message.toStdString();
    EXPECT_EQ(TestUtil::readFile(out), QByteArray("old contents"));
}

// Pages stored as they are (no second compression) after in-memory entries written first.
TEST(ComicArchive, WriteStoresFilesAndPutsMemoryEntriesFirst)
{
    const QString dir = TestUtil::freshDir("store");
    const QByteArray page(200 * 1024, 'a');  // packs to almost nothing when compressed
    const QList<QPair<QString, QString>> entries{{TestUtil::writeFile(dir + "/p.jpg", page), "001.jpg"}};
    // 26 bytes repeated 100 times: 2,600 bytes.
    const QByteArray props = QByteArray("[Properties]\r\nTitle=Book\r\n").repeated(100);
    for (auto [format, name] : {std::pair{ComicArchiveFormat::Zip, "s.cbz"}, {ComicArchiveFormat::SevenZip, "s.cb7"}}) {
        SCOPED_TRACE(name);
        const QString out = dir + "/" + name;
        TArchiveWriteOptions options;
        options.Store = true;
        options.Leading = {{"properties.ini", props}};
        int progress = 0;
        options.Progress = [&](int d) { progress = d; };
        const TArchiveResult r = WriteComicArchive(out, format, entries, options);
        ASSERT_TRUE(r.ok()) << r.Message.toStdString();
        EXPECT_EQ(progress, 1);  // file entries only
        const TArchiveListing l = ListComicArchive(out);
        ASSERT_EQ(l.Files.size(), 2);
        EXPECT_EQ(l.Files[0].Name, "properties.ini");
        EXPECT_EQ(l.Files[1].Name, "001.jpg");
        EXPECT_EQ(ReadArchiveEntry(out, "properties.ini").Data, props);
        EXPECT_EQ(ReadArchiveEntry(out, "001.jpg").Data, page);
        // The page is 204,800 bytes, so a stored archive cannot be smaller, while the packed one
        // below must stay under 20,480.
        EXPECT_GE(QFileInfo(out).size(), page.size());  // stored, not packed
        // Without Store the same page is compressed.
        const QString packed = dir + "/packed-" + name;
        ASSERT_TRUE(WriteComicArchive(packed, format, entries).ok());
        EXPECT_LT(QFileInfo(packed).size(), page.size() / 10);
    }
    // An unsafe in-memory entry name is refused and leaves nothing.
    TArchiveWriteOptions bad;
    // Leading entries follow the same name rule as the file entries.
    bad.Leading = {{"../evil.ini", "x"}};
    EXPECT_FALSE(WriteComicArchive(dir + "/bad.cbz", ComicArchiveFormat::Zip, entries, bad).ok());
    EXPECT_FALSE(QFileInfo::exists(dir + "/bad.cbz"));
}
