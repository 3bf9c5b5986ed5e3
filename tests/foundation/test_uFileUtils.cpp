/*
 * Runs the file helpers on real files in fresh folders and checks both the returned values and
 * what is left on disk. Expected results come from independent sources where there is one: Qt's
 * hashes and zlib's CRC judge the digests, and libarchive reads back the archives. The tests share
 * no variables, so they can run in any order, and those that need files build their own tree
 * first. The delete tests plant symbolic links to files that must survive, because a followed link
 * would show up as lost content. Mount kinds and disk prefixes are judged from strings alone, so
 * those tables need no such disks on the machine.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include "TestUtil.h"
#include "uFileUtils.h"

using TestUtil::freshDir;
using TestUtil::writeFile;

namespace {

// Takes a copy, so the caller's list keeps its order. Folder listings come in no fixed order, and
// sorting both sides leaves just the content to compare.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// Gives the same bytes for the same size and seed, so a failing digest can be reproduced. The
// generator fills whole 32-bit words and a loop fills the zero to three bytes that remain.
QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    // The buffer starts uninitialised, so this fill and the loop below must together cover all n
    // bytes. For n = 1048577 the generator writes 262144 words, which is 1048576 bytes, and the
    // loop writes the last one.
    gen.fillRange(reinterpret_cast<quint32*>(b.data()), n / 4);
    // Starts at n rounded down to a multiple of four. For n = 3 that is 0, so the data is simply
    // the bytes 0, 1, 2.
    for (qsizetype i = n / 4 * 4; i < n; ++i)
        b[i] = char(i);
    return b;
}

// The digits are lower case, and the digests are compared as text, so lower case is part of what
// the digest helpers must return.
QString hexOf(const QByteArray& data, QCryptographicHash::Algorithm alg)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, alg).toHex());
}

// crc32_z takes a size_t length, so the size is not cut to 32 bits. The start value 0 is zlib's
// initial CRC, and empty data gives 0.
quint32 zlibCrc(const QByteArray& data)
{
    return quint32(crc32_z(0L, reinterpret_cast<const Bytef*>(data.constData()), size_t(data.size())));
}

// Entry names of a ZIP archive, read back with libarchive.
QStringList zipEntries(const QString& path, QHash<QString, QByteArray>* contents = nullptr)
{
    QStringList names;
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    // A file that cannot be opened yields a one-element marker list, which differs from an empty
    // archive and from the names the tests expect. The reader has to be freed on this path too.
    if (archive_read_open_filename(a, QFile::encodeName(path).constData(), 10240) != ARCHIVE_OK) {
        archive_read_free(a);
        return {QStringLiteral("<unreadable>")};
    }
    archive_entry* e = nullptr;
    // Any result other than ARCHIVE_OK ends the loop, be it the end of the archive or an error. A
    // damaged archive therefore shows up as a list that is too short.
    while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
        const QString name = QString::fromUtf8(archive_entry_pathname_utf8(e));
        names.append(name);
        QByteArray data;
        char buf[4096];
        la_ssize_t n;
        // Zero means the end of the entry and a negative value an error; both stop the copying.
        while ((n = archive_read_data(a, buf, sizeof buf)) > 0)
            data.append(buf, n);
        // A repeated name replaces the earlier content here but stays twice in the returned list,
        // so duplicates have to be looked for in the list.
        if (contents)
            contents->insert(name, data);
    }
    archive_read_free(a);
    return names;
}

// Puts each name through the prepared set and through the plain list lookup, which must agree.
TEST(FileUtils, ExtensionMatchingIsWholeExtension)
{
    // The list holds .tiff without .tif, yet t.tif is expected to match. The separate check
    // further down covers the opposite direction.
    const QString images = QStringLiteral(" .jpg .jpeg .jpe .png .tiff .gif ");
    struct Case {
        const char* name;
        bool match;
    };
    // b.jp and p.pn are leading parts of listed extensions, which a plain substring search would
    // accept. In dir.d/file the dot belongs to the folder, so the file counts as having no
    // extension.
    const Case cases[] = {
        {"a.JPG", true}, {"b.jp", false}, {"c.jpeg", true}, {"x.c", false}, {"x.", false},
        {"noext", false}, {"t.tif", true}, {"t.TIFF", true}, {"p.pn", false}, {"dir.d/file", false},
        {".png", true},
    };
    const TExtensionSet set(images);
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(set.ContainsFile(name), c.match) << c.name;
        EXPECT_EQ(ExtensionInList(LowerFileExt(name), images), c.match) << c.name;
    }
    // ".tif" in a list also admits ".tiff"; "*.*" admits all; a dialog filter works as a list.
    EXPECT_TRUE(ExtensionInList(QStringLiteral(".tiff"), QStringLiteral(" .tif ")));
    // A name without any extension is the hard case for the wildcard: there is nothing to look up,
    // yet it has to be admitted.
    EXPECT_TRUE(TExtensionSet(QStringLiteral("*.*")).ContainsFile(QStringLiteral("noext")));
    const TExtensionSet filter(QStringLiteral("Known Formats|*.png;*.jpe;*.svg"));
    EXPECT_TRUE(filter.Contains(QStringLiteral(".svg")));
    EXPECT_FALSE(filter.Contains(QStringLiteral(".sv")));
    // A dot before the last slash does not start an extension.
    EXPECT_EQ(LowerFileExt(QStringLiteral("/a.b/c")), QString());
    // Counting starts at the last dot, so .TAR.GZ gives .gz, and the result is lower case.
    EXPECT_EQ(LowerFileExt(QStringLiteral("/a/c.TAR.GZ")), QStringLiteral(".gz"));
}

TEST(FileUtils, FindFilesAndSubFolders)
{
    const QString root = freshDir();
    writeFile(root + "/a.JPG", "1");
    writeFile(root + "/b.jp", "1");
    writeFile(root + "/c.jpeg", "1");
    writeFile(root + "/noext", "1");
    writeFile(root + "/sub/d.png", "1");
    writeFile(root + "/sub/deeper/e.png", "1");
    writeFile(root + "/.hidden/f.png", "1");
    // A link back up would loop forever if it were followed.
    ASSERT_EQ(::symlink(root.toLocal8Bit().constData(), (root + "/sub/loop").toLocal8Bit().constData()), 0);
    // The link has its own extension and is expected back under its own path, not under that of
    // a.JPG.
    ASSERT_EQ(::symlink((root + "/a.JPG").toLocal8Bit().constData(), (root + "/link.png").toLocal8Bit().constData()), 0);

    QStringList found;
    // b.jp and c.jpeg stay out: .jpg in a filter admits neither its leading part nor the longer
    // spelling.
    EXPECT_TRUE(FindFiles(root, found, QStringLiteral(" .jpg .png "), false));
    EXPECT_EQ(sorted(found), (QStringList{root + "/a.JPG", root + "/link.png"}));

    found.clear();
    // The root now ends in a slash and the results must still have single slashes. The picture in
    // .hidden is left out, and nothing is reported from below sub/loop.
    EXPECT_TRUE(FindFiles(root + "/", found, QStringLiteral(" .jpg .png "), true));
    EXPECT_EQ(sorted(found), sorted({root + "/a.JPG", root + "/link.png", root + "/sub/d.png",
                                     root + "/sub/deeper/e.png"}));

    found.clear();
    FindFiles(root, found, QStringLiteral("*.*"), false);
    // The five are a.JPG, b.jp, c.jpeg, noext and link.png. Files in sub and in the hidden folder
    // do not count without recursion.
    EXPECT_EQ(found.size(), 5);

    QStringList folders;
    EXPECT_TRUE(ListSubFolders(root, folders, QString(), true));
    // Folder paths carry a trailing slash. The link to a folder is listed itself, but nothing
    // below it is, and the hidden folder is missing from the list.
    EXPECT_EQ(sorted(folders), sorted({root + "/sub/", root + "/sub/deeper/", root + "/sub/loop/"}));
    // Depth first: each folder is followed at once by its own sub-folders.
    const int sub = int(folders.indexOf(root + "/sub/"));
    // Stops the test if sub is absent, since indexOf would give -1 and the slice below would then
    // start at 0.
    ASSERT_GE(sub, 0);
    // sub has two children, deeper and loop, whose order is not fixed. Looking at the two places
    // after sub accepts either order but no folder from elsewhere.
    EXPECT_TRUE(folders.mid(sub + 1, 2).contains(root + "/sub/deeper/"));

    QStringList none;
    // A missing root counts as a search that succeeded and found nothing, so callers cannot use
    // the result to test for the folder.
    EXPECT_TRUE(FindFiles(root + "/missing", none, QStringLiteral("*.*"), true));
    EXPECT_TRUE(none.isEmpty());
}

TEST(FileUtils, OnePassDigestsMatchReferenceValues)
{
    const QString dir = freshDir();
    // Sizes around the block edges and one large enough for the threaded path.
    for (qsizetype size : {qsizetype(0), qsizetype(3), qsizetype(1 << 20), qsizetype((1 << 20) + 1),
                           qsizetype(9 * (1 << 20) + 123)}) {
        SCOPED_TRACE(size);
        // The seed depends on the size, so the files do not merely repeat each other's beginning.
        const QByteArray data = randomBytes(size, quint32(size) + 1);
        const QString path = writeFile(dir + QStringLiteral("/f%1.bin").arg(size), data);
        // The three flags choose MD5, SHA-1 and CRC-32 in that order. Size 0 must give a value
        // too: an empty file has digests, unlike a missing one.
        const auto all = ComputeFileDigests(path, true, true, true);
        ASSERT_TRUE(all.has_value());
        EXPECT_EQ(all->md5, hexOf(data, QCryptographicHash::Md5));
        EXPECT_EQ(all->sha1, hexOf(data, QCryptographicHash::Sha1));
        EXPECT_EQ(all->crc32Value, zlibCrc(data));
        EXPECT_EQ(all->crc32, CRC32Text(zlibCrc(data)));
        // Each alone gives the same and leaves the others empty.
        const auto md5Only = ComputeFileDigests(path, true, false, false);
        ASSERT_TRUE(md5Only.has_value());
        EXPECT_EQ(md5Only->md5, all->md5);
        // A digest that was not asked for is an empty string, so the caller has to remember what
        // it requested.
        EXPECT_TRUE(md5Only->sha1.isEmpty());
        EXPECT_TRUE(md5Only->crc32.isEmpty());
        EXPECT_EQ(FileSHA1(path), all->sha1);
        EXPECT_EQ(FileCRC32(path), all->crc32Value);
    }
    // Known values of a fixed text (as md5sum, sha1sum and the zlib CRC-32 give them).
    const QString abc = writeFile(dir + "/abc.txt", "abc");
    EXPECT_EQ(FileMD5(abc), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(FileSHA1(abc), QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
    EXPECT_EQ(FileCRC32(abc), 0x352441C2u);
    EXPECT_EQ(CRC32Text(0x352441C2u), QStringLiteral("#352441C2"));
    // The text is padded to eight upper-case digits: 0x1A becomes #0000001A.
    EXPECT_EQ(CRC32Text(0x1Au), QStringLiteral("#0000001A"));
}

TEST(FileUtils, MissingAndUnreadableFiles)
{
    const QString dir = freshDir();
    const QString missing = dir + "/missing.jpg";
    EXPECT_FALSE(ComputeFileDigests(missing, true, true, true).has_value());
    // The text helpers report failure as an empty string. The CRC helper needs an optional
    // instead, since 0 is a valid CRC, namely that of an empty file.
    EXPECT_TRUE(FileMD5(missing).isEmpty());
    EXPECT_TRUE(FileSHA1(missing).isEmpty());
    EXPECT_FALSE(FileCRC32(missing).has_value());
    EXPECT_FALSE(FileCRC32(dir).has_value()); // a folder is no file
    // A pipe is refused at once instead of blocking the caller.
    const QString fifo = dir + "/pipe.jpg";
    // Opening a pipe for reading normally waits for a writer. None exists here, so a helper that
    // simply opened it would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    EXPECT_FALSE(ComputeFileDigests(fifo, true, true, true).has_value());
    // Size 0 belongs to an empty file, so -1 stands for a missing path and for a folder.
    EXPECT_EQ(FileSizeOf(missing), -1);
    EXPECT_EQ(FileSizeOf(dir), -1);
    EXPECT_FALSE(IsFileLocked(missing));
    // A missing file gets the current time as its modified date, while its creation date is
    // invalid. The second taken off leaves room for coarse clocks.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    EXPECT_GE(FileModifiedDate(missing), before);
    EXPECT_FALSE(FileCreationDate(missing).isValid());

    // Root may read files whatever their permission bits say, so the locked case cannot be set up
    // for that user.
    if (geteuid() != 0) {
        const QString secret = writeFile(dir + "/secret.bin", "x");
        QFile::setPermissions(secret, QFileDevice::Permissions());
        EXPECT_TRUE(IsFileLocked(secret));
        EXPECT_TRUE(FileMD5(secret).isEmpty());
        EXPECT_FALSE(FileCRC32(secret).has_value());
    }
}

// A file that can be read but not written must count as usable, and reading its digest must leave
// its modified date alone.
TEST(FileUtils, ReadOnlyFileIsNotLocked)
{
    const QString path = writeFile(freshDir() + "/ro.jpg", "read only");
    const QDateTime stamp = QDateTime::currentDateTime().addDays(-3);
    {
        // The time can be set only through an open file, and with write access, so this comes
        // before the permissions are removed. The block closes the file in between.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    EXPECT_FALSE(IsFileLocked(path));
    EXPECT_EQ(FileMD5(path), hexOf("read only", QCryptographicHash::Md5));
    // Compared in whole seconds, because a file system may keep less precision than the
    // milliseconds of QDateTime.
    EXPECT_EQ(FileModifiedDate(path).toSecsSinceEpoch(), stamp.toSecsSinceEpoch());
    EXPECT_TRUE(FileCreationDate(path).isValid());
    EXPECT_EQ(FileSizeOf(path), 9);
}

TEST(FileUtils, TrashDeleteGoesToXdgTrash)
{
    const QString path = writeFile(freshDir() + "/to-trash.png", "bye");
    const DeleteResult r = ShellDeleteFile(path, true);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
    bool inTrash = false;
    // The trash may rename an item when its name is taken and may hold items of earlier runs. The
    // search therefore looks for part of the name together with the content.
    QDirIterator it(trash + "/files", QDir::Files);
    while (it.hasNext())
        inTrash |= it.next().contains(QStringLiteral("to-trash")) && TestUtil::readFile(it.filePath()) == "bye";
    EXPECT_TRUE(inTrash);
    EXPECT_TRUE(QFileInfo::exists(trash + "/info"));

    // The path is gone after the first call, so a second delete reports NotFound rather than
    // success.
    EXPECT_EQ(ShellDeleteFile(path, true).status, DeleteStatus::NotFound);
}

TEST(FileUtils, PermanentDeleteRemovesLinksNotTargets)
{
    const QString dir = freshDir();
    const QString target = writeFile(dir + "/keep.jpg", "keep");
    const QString link = dir + "/link.jpg";
    ASSERT_EQ(::symlink(target.toLocal8Bit().constData(), link.toLocal8Bit().constData()), 0);
    EXPECT_TRUE(ShellDeleteFile(link, false).ok());
    // Asks about the link itself; exists() follows links and would answer for the target.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target));

    writeFile(dir + "/full/x", "x");
    // Even a permanent delete refuses a folder that has content. An empty folder is accepted
    // below, so the content decides and not the kind of entry.
    EXPECT_EQ(ShellDeleteFile(dir + "/full", false).status, DeleteStatus::Refused);
    EXPECT_TRUE(QFileInfo::exists(dir + "/full/x"));
    QDir().mkpath(dir + "/empty");
    EXPECT_TRUE(ShellDeleteFile(dir + "/empty", false).ok());
    EXPECT_TRUE(ShellDeleteFile(target, false).ok());
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST(FileUtils, DeleteFolderOnlyInsideOwnTempAndCache)
{
    // The trailing slash asserted below matters, because the test appends names straight to this
    // path.
    const QString temp = GetTempFolder();
    ASSERT_FALSE(temp.isEmpty());
    ASSERT_TRUE(temp.endsWith('/'));

    // A folder elsewhere, with a file that a followed link would reach.
    const QString outside = freshDir(QStringLiteral("outside"));
    writeFile(outside + "/precious.jpg", "precious");

    const QString work = temp + "Vistrel/123/";
    writeFile(work + "a/b.txt", "b");
    writeFile(work + ".hidden", "h");
    // One link to a folder and one to a file lie inside the tree to be deleted. Deleting must
    // remove the links without touching what they point to.
    ASSERT_EQ(::symlink(outside.toLocal8Bit().constData(), (work + "a/link").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink((outside + "/precious.jpg").toLocal8Bit().constData(), (work + "file-link").toLocal8Bit().constData()), 0);

    // The link's own path is inside the temp folder but its target is not, so comparing path text
    // alone would accept it.
    const QString linkToOutside = temp + "escape";
    ASSERT_EQ(::symlink(outside.toLocal8Bit().constData(), linkToOutside.toLocal8Bit().constData()), 0);

    // Covers blank names, the root, the home folder, the temp folder itself, a path whose two
    // dot-dot steps climb above it, the link with and without a trailing slash, and a folder that
    // does not exist.
    const QString refused[] = {QString(), QStringLiteral("  "), QStringLiteral("/"), QDir::homePath(),
                               QDir::homePath() + "/", outside, temp, temp + "Vistrel/../..", linkToOutside,
                               linkToOutside + "/", temp + "missing"};
    for (const QString& f : refused) {
        EXPECT_FALSE(DeleteFolder(f)) << f.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(outside + "/precious.jpg"));
    EXPECT_TRUE(QFileInfo::exists(temp));

    // The folder goes with its nested and hidden files and both links. The next lines prove that
    // the content behind the links is still there.
    EXPECT_TRUE(DeleteFolder(work));
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_EQ(TestUtil::readFile(outside + "/precious.jpg"), QByteArray("precious"));

    // The cache folder is the second place where deleting is allowed.
    const QString cached = GetCacheFolder() + "Wallpapers/";
    writeFile(cached + "w.png", "w");
    EXPECT_TRUE(DeleteFolder(cached));
    EXPECT_FALSE(QFileInfo::exists(cached));
}

TEST(FileUtils, ZipEntriesNeverEscape)
{
    const QString dir = freshDir();
    const QString base = dir + "/base";
    writeFile(base + "/properties.ini", "p");
    writeFile(base + "/pages/001.png", "one");
    const QString outsideFile = writeFile(dir + "/other/secret.txt", "outside");
    const QString archive = dir + "/out.zip";
    // An archive already exists under the output name, so the call has to replace it, and its old
    // content must not appear among the entries.
    writeFile(archive, "old archive");

    // Of six inputs three are stored. The missing file is skipped, the dot-dot spelling is the
    // same page again, and the archive does not take in itself.
    const QStringList files{base + "/properties.ini", base + "/pages/001.png", base + "/missing.png",
                            outsideFile, base + "/../base/pages/001.png", archive};
    const ZipResult r = ZipFilesRelative(archive, base + "/", files);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.added, 3);  // the page listed twice is stored once
    QHash<QString, QByteArray> contents;
    const QStringList names = zipEntries(archive, &contents);
    // Entries keep the order of the input. A file inside the base keeps its folders; one outside
    // it is stored under its bare name.
    EXPECT_EQ(names, (QStringList{"properties.ini", "pages/001.png", "secret.txt"}));
    for (const QString& n : names) {
        EXPECT_FALSE(n.startsWith('/')) << n.toStdString();
        EXPECT_FALSE(n.split('/').contains(QStringLiteral(".."))) << n.toStdString();
    }
    EXPECT_EQ(contents.value("secret.txt"), QByteArray("outside"));
    EXPECT_EQ(contents.value("pages/001.png"), QByteArray("one"));

    // ZipFiles keeps bare names only.
    const ZipResult flat = ZipFiles(dir + "/flat.zip", {base + "/pages/001.png", dir + "/nothing"});
    // The list names a file that does not exist, and the call still succeeds with the rest.
    ASSERT_TRUE(flat.ok);
    EXPECT_EQ(zipEntries(dir + "/flat.zip"), QStringList{"001.png"});

    // An archive that cannot be written reports failure and leaves nothing behind.
    const ZipResult bad = ZipFiles(dir + "/no/such/folder/x.zip", files);
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad.message.isEmpty());
}

// Files of one name from different folders, names holding "\" or control characters, and one
// file listed twice (also through a link): every file is kept once, under a unique safe name.
TEST(FileUtils, ZipEntryNamesAreUniqueAndSafe)
{
    const QString dir = freshDir();
    const QString one = writeFile(dir + "/one/a.jpg", "one");
    const QString two = writeFile(dir + "/two/a.jpg", "two");
    const QString upper = writeFile(dir + "/three/A.JPG", "three");
    // On Linux a backslash is an ordinary character in a file name, but an unpacking program may
    // take it for a folder separator. The entry is therefore stored as .._.._x.
    const QString climber = writeFile(dir + "/one/..\\..\\x", "climber");
    const QString control = writeFile(dir + "/one/tab\there.txt", "control");
    const QString noExt = writeFile(dir + "/two/README", "r1");
    const QString noExt2 = writeFile(dir + "/three/README", "r2");
    ASSERT_TRUE(QFile::link(one, dir + "/link.jpg"));

    // Ten inputs name seven files: the first one comes four times, as itself twice, through the
    // link and through a dot-dot path.
    const QStringList files{one, two, one, dir + "/link.jpg", upper, climber, control, noExt, noExt2, dir + "/one/../one/a.jpg"};
    const struct {
        const char* label;
        bool relative;
    } modes[] = {{"ZipFiles", false}, {"ZipFilesRelative outside base", true}};
    // None of the files lies under the base folder of the second mode, so both modes must produce
    // the same bare names.
    for (const auto& m : modes) {
        SCOPED_TRACE(m.label);
        const QString archive = dir + "/" + m.label + ".zip";
        const ZipResult r = m.relative ? ZipFilesRelative(archive, dir + "/elsewhere", files) : ZipFiles(archive, files);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(r.added, 7);
        QHash<QString, QByteArray> contents;
        const QStringList names = zipEntries(archive, &contents);
        // Names count as equal regardless of case, so A.JPG is the third a.jpg and becomes A
        // (3).JPG with its own spelling kept. The number goes before the extension, or at the end
        // when there is none.
        EXPECT_EQ(names, (QStringList{"a.jpg", "a (2).jpg", "A (3).JPG", ".._.._x", "tab_here.txt", "README", "README (2)"}));
        const QByteArray expected[] = {"one", "two", "three", "climber", "control", "r1", "r2"};
        // Bounded by both lengths, so a wrong number of entries is reported above without reading
        // past either list.
        for (int i = 0; i < names.size() && i < 7; ++i)
            EXPECT_EQ(contents.value(names[i]), expected[i]) << names[i].toStdString();
    }

    // Relative names keep their folders and are made unique inside them.
    const QString rel = dir + "/rel.zip";
    // Differs from a.jpg in the same folder by case alone, which needs a file system that tells
    // the two apart.
    const QString upperA = writeFile(dir + "/one/A.jpg", "upper");
    ASSERT_TRUE(ZipFilesRelative(rel, dir, {one, upperA, climber, upperA}).ok);
    EXPECT_EQ(zipEntries(rel), (QStringList{"one/a.jpg", "one/A (2).jpg", "one/.._.._x"}));
}

TEST(FileUtils, UrlEncodeAndCopyTrim)
{
    // The flag chooses between + and %20 for a space. The accented letter is encoded as its two
    // UTF-8 bytes, C3 and A9.
    EXPECT_EQ(UrlEncode(QStringLiteral("a é&b"), true), QStringLiteral("a+%C3%A9%26b"));
    EXPECT_EQ(UrlEncode(QStringLiteral("a é&b"), false), QStringLiteral("a%20%C3%A9%26b"));
    // The five characters taken hold cd with blanks on both sides, whether position 3 is counted
    // from zero or from one, so this does not pin the base.
    EXPECT_EQ(CopyTrim(QStringLiteral("ab  cd  ef"), 3, 5), QStringLiteral("cd"));
    EXPECT_EQ(AddTrailingBackslash(QStringLiteral("/photos")), QStringLiteral("/photos/"));
    // An empty path stays empty; adding the slash would turn it into the root folder.
    EXPECT_EQ(AddTrailingBackslash(QString()), QString());
    EXPECT_EQ(ExtractScheme(QStringLiteral("https://x")), QStringLiteral("https:"));
}

TEST(FileUtils, SystemQueries)
{
    EXPECT_FALSE(GetLoginUserName().isEmpty());
    EXPECT_FALSE(GetComputerNameText().isEmpty());
    const QString appData = GetShellFolder(QStringLiteral("AppData"));
    EXPECT_EQ(appData, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/");
    EXPECT_EQ(GetShellFolder(QStringLiteral("my pictures")),
              QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + "/");
    // An unknown folder name gives the root rather than an empty string, so callers cannot detect
    // it with isEmpty().
    EXPECT_EQ(GetShellFolder(QStringLiteral("NoSuchFolder")), QStringLiteral("/"));

    QStringList drives;
    ListDrives(drives);
    EXPECT_TRUE(drives.contains(QStringLiteral("/")));
    for (const QString& d : drives)
        EXPECT_TRUE(d.endsWith('/')) << d.toStdString();
    QStringList typed;
    ListDrivesWithTypes(typed);
    // Both listings must cover the same drives, the second with the kind appended to the path.
    ASSERT_EQ(typed.size(), drives.size());
    EXPECT_TRUE(typed.contains(QStringLiteral("/ - Fixed Drive")));
}

TEST(FileUtils, MountKindsComeFromTheFileSystemType)
{
    // The file system type alone does not decide: tmpfs is a RAM disk at /tmp but is not listed at
    // /run/user/1000 or /dev/shm. Likewise vfat and exfat count as removable here through mount
    // points under /media and /run/media.
    const struct {
        const char* path;
        const char* fs;
        const char* device;
        const char* kind;  // "" = not listed
    } cases[] = {
        {"/", "overlay", "overlay", " - Fixed Drive"},
        {"/home", "ext4", "/dev/sda2", " - Fixed Drive"},
        {"/mnt/share", "cifs", "//server/pics", " - Network Drive"},
        {"/mnt/nas", "nfs4", "nas:/export", " - Network Drive"},
        {"/media/me/DVD", "iso9660", "/dev/sr0", " - CD-ROM Drive"},
        {"/tmp", "tmpfs", "tmpfs", " - RAM Disk"},
        {"/media/me/stick", "vfat", "/dev/sdb1", " - Floppy Drive"},
        {"/run/media/me/stick", "exfat", "/dev/sdc1", " - Floppy Drive"},
        {"/run/user/1000", "tmpfs", "tmpfs", ""},
        {"/dev/shm", "tmpfs", "tmpfs", ""},
        {"/proc", "proc", "proc", ""},
        {"/snap/core/1", "squashfs", "/dev/loop0", ""},
        {"/sys/fs/cgroup", "cgroup2", "cgroup2", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DriveKindOfMount(c.path, c.fs, c.device), QString::fromLatin1(c.kind)) << c.path;
}

// Find on Drives swaps only the part of a path that names its disk, for each root in turn.
TEST(FileUtils, FindOnDrivesSwapsTheDiskPartOnly)
{
    // Below /media the disk name may come directly or after a user name, and both forms must be
    // recognised. In /media/a.png the only part after /media is the file, so no disk is named.
    const struct {
        const char* path;
        const char* part;  // "" = names no disk
    } parts[] = {
        {"/media/me/OLD/Pics/a.png", "/media/me/OLD/"},
        {"/media/OLD/a.png", "/media/OLD/"},
        {"/run/media/me/OLD/Pics/a.png", "/run/media/me/OLD/"},
        {"/mnt/OLD/Pics/a.png", "/mnt/OLD/"},
        {"D:/Pics/a.png", "D:/"},
        {"/home/me/Pics/a.png", ""},
        {"/media/a.png", ""},
        {"relative/a.png", ""},
    };
    for (const auto& c : parts)
        EXPECT_EQ(DrivePartOf(c.path), QString::fromLatin1(c.part)) << c.path;

    const QString dir = freshDir("findondrives");
    // The disk's own name occurs again further in: only the leading part is swapped.
    const QString there = writeFile(dir + "/NEW/Pics/mnt/OLD/a.png", "x");
    QStringList heard;
    // One root ends in a slash and the other does not, and neither the joined path nor the
    // messages may depend on that. EMPTY is never created, so it simply gives no hit.
    const QStringList roots{dir + "/EMPTY/", dir + "/NEW"};
    // The leading /mnt/OLD/ is cut off and Pics/mnt/OLD/a.png is joined to each root. Replacing
    // every occurrence would lose the inner mnt/OLD and miss the file.
    EXPECT_EQ(FindOnDrives("/mnt/OLD/Pics/mnt/OLD/a.png", roots, [&](const QString& s) { heard << s; }), there);
    EXPECT_EQ(heard, (QStringList{"Checking [" + dir + "/EMPTY/]...", "Checking [" + dir + "/NEW]...",
                                  "Found On [" + dir + "/NEW]..."}));
    // The callback is optional, and an empty string means that no root holds the file.
    EXPECT_EQ(FindOnDrives("/mnt/OLD/Pics/none.png", roots), QString());
    EXPECT_EQ(FindOnDrives("/home/me/Pics/mnt/OLD/a.png", roots), QString());  // no disk part
}

} // namespace
