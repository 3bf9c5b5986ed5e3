// File names that are not UTF-8 (and names with line breaks), made with raw system calls,
// followed through listing, reading, copying, moving and the trash.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <cerrno>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "RawNames.h"
#include "TestUtil.h"
#include "foundation/uFileOperations.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uImageProperties.h"
#include "foundation/uNativePath.h"

namespace {

using namespace RawNames;

// A name in Latin-1 ("café"), as old cameras and archives write it: not valid UTF-8.
const QByteArray kLatin1Name("caf\xE9.png");

// The tests below rely on the 12 by 8 size and on the single colour.
QByteArray pngBytes(QRgb colour = 0xff3366cc) { return RawNames::pngOf(colour, 12, 8); }

// Reads through system calls, so the bytes of the path reach the kernel without any conversion by
// Qt. A file that cannot be opened gives the same empty result as an empty file.
QByteArray rawRead(const QByteArray& path)
{
    QByteArray out;
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return out;
    char buf[4096];
    ssize_t n;
    // read may return fewer bytes than asked for, so only n bytes are added each time, until 0 at
    // the end or a negative error stops the loop.
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, n);
    ::close(fd);
    return out;
}

// Folders made by the running test, filled by dirBytes and emptied in TearDown.
QList<QByteArray> g_made;

// The result ends in a slash, so tests can append a raw name directly.
QByteArray dirBytes(const QString& hint)
{
    g_made << QFile::encodeName(TestUtil::freshDir(hint)) + '/';
    return g_made.last();
}

class NativeNames : public ::testing::Test {
protected:
    void TearDown() override
    {
        // std::exchange empties the list as it hands it over, so the next test starts with none.
        // The trees are removed by raw bytes because their names may not be valid UTF-8.
        for (const QByteArray& d : std::exchange(g_made, {}))
            rawRemoveTree(d);
        // The trash lies outside the folders in g_made and is cleared by name, or a leftover could
        // collide with the next run. When nothing was trashed, the unlink calls fail and their
        // result is ignored.
        const QByteArray trash = QFile::encodeName(qEnvironmentVariable("XDG_DATA_HOME")) + "/Trash/";
        ::unlink((trash + "files/" + kLatin1Name).constData());
        ::unlink((trash + "info/" + kLatin1Name + ".trashinfo").constData());
    }
};

}  // namespace

TEST_F(NativeNames, BytesSurviveTheRoundTrip)
{
    // Besides plain and valid UTF-8 names there are stray bytes, a three-byte sequence cut after
    // two (E2 82), a line break, and ED B2 80, which spells the lone surrogate U+DC80 that UTF-8
    // forbids.
    const QList<QByteArray> names{
        QByteArray("plain.jpg"), QByteArray("caf\xC3\xA9.jpg"), kLatin1Name, QByteArray("\xFF\xFE\x80.png"),
        QByteArray("half\xE2\x82.gif"), QByteArray("two\nlines.jpg"), QByteArray("\xED\xB2\x80surrogate.png")};
    for (const QByteArray& n : names) {
        const QString s = PathFromNative(n);
        EXPECT_EQ(NativePath(s), n) << n.toHex().constData();
        EXPECT_FALSE(s.contains(QChar(0xFFFD))) << n.toHex().constData();
    }
}

TEST_F(NativeNames, DisplayNameIsOneLineWithOddBytesMarked)
{
    // An invalid byte becomes visible text, so E9 shows as \xE9. Line feed, NEL and the Unicode
    // line separator share one sign, which means a display name cannot be turned back into a path.
    const struct {
        QByteArray raw;
        QString shown;
    } cases[] = {
        {"photo.jpg", QStringLiteral("photo.jpg")},
        {"caf\xC3\xA9.jpg", QStringLiteral("caf\u00E9.jpg")},
        {"caf\xE9.png", QStringLiteral("caf\\xE9.png")},
        {"two\nlines.jpg", QStringLiteral("two\u23CElines.jpg")},
        {"cr\rtab\t.jpg", QStringLiteral("cr\u240Dtab\u2409.jpg")},
        {"del\x7F.jpg", QStringLiteral("del\u2421.jpg")},
        {"nel\xC2\x85ls\xE2\x80\xA8.jpg", QStringLiteral("nel\u23CEls\u23CE.jpg")},
        {"/dir\xFF/x.png", QStringLiteral("/dir\\xFF/x.png")},
    };
    for (const auto& c : cases) {
        const QString shown = DisplayFileName(PathFromNative(c.raw));
        EXPECT_EQ(shown, c.shown) << c.raw.toHex().constData();
        EXPECT_FALSE(shown.contains(QLatin1Char('\n')));
    }
}

TEST_F(NativeNames, ListingFindsEveryFileAndFolder)
{
    const QByteArray dir = dirBytes("listing");
    const QList<QByteArray> files{"a.png", kLatin1Name, "line\nbreak.png", "b\xFF.jpg", "ok.jpg", "x.gif", "y.bmp"};
    for (const QByteArray& f : files)
        rawWrite(dir + f, pngBytes());
    ASSERT_EQ(::mkdir((dir + "sub\xE9").constData(), 0755), 0);
    rawWrite(dir + "sub\xE9/inner.png", pngBytes());

    QStringList found;
    // With false the search stays in this folder, so inner.png must not turn up in the result.
    FindFiles(PathFromNative(dir), found, ImageExtensionList, false);
    QList<QByteArray> foundBytes;
    for (const QString& f : found)
        foundBytes << NativePath(f);
    // Both lists are sorted because the order of the listing is not part of the check.
    std::sort(foundBytes.begin(), foundBytes.end());
    QList<QByteArray> expected;
    for (const QByteArray& f : files)
        expected << dir + f;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(foundBytes, expected);

    QStringList subs;
    ListSubFolders(PathFromNative(dir), subs);
    ASSERT_EQ(subs.size(), 1);
    EXPECT_EQ(NativePath(subs.first()), dir + "sub\xE9/");
    QStringList deep;
    FindFiles(PathFromNative(dir), deep, ImageExtensionList, true);
    // The subfolder path already ends in a slash, and joining it with a name as ordinary strings
    // must still match the listed path.
    EXPECT_TRUE(deep.contains(subs.first() + QStringLiteral("inner.png")));
}

TEST_F(NativeNames, SuchFilesCanBeStatedReadAndDecoded)
{
    const QByteArray dir = dirBytes("read");
    const QByteArray png = pngBytes(0xff20a040);
    rawWrite(dir + kLatin1Name, png);
    const QString path = PathFromNative(dir + kLatin1Name);

    const TPathInfo info = PathInfo(path);
    EXPECT_TRUE(info.isFile);
    EXPECT_EQ(info.size, png.size());
    EXPECT_EQ(FileSizeOf(path), png.size());
    EXPECT_EQ(FileMD5(path).size(), 32);

    QFile f;
    ASSERT_TRUE(OpenFileForReading(f, path));
    EXPECT_EQ(f.readAll(), png);

    const ImageResult r = LoadImageFile(path);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.image.size(), QSize(12, 8));
    // PNG is lossless, so the pixel must match exactly, including the opaque alpha in the top
    // byte.
    EXPECT_EQ(r.image.pixel(3, 3), 0xff20a040u);
    ASSERT_TRUE(GetImageDimensions(path).has_value());
    EXPECT_EQ(*GetImageDimensions(path), QSize(12, 8));

    FImageProperty p;
    EXPECT_TRUE(GetImageProperties(path, p));
    EXPECT_EQ(p.Width, 12);
    EXPECT_EQ(p.FileSize, png.size());
    EXPECT_FALSE(p.MD5.isEmpty());
}

TEST_F(NativeNames, CopyMoveAndTrashKeepTheExactName)
{
    const QByteArray png = pngBytes();
    const QByteArray oddDir = "odd\xE9/";
    enum class Op { Copy, Move, MoveToOddFolder, Trash };
    for (Op op : {Op::Copy, Op::Move, Op::MoveToOddFolder, Op::Trash}) {
        // A failure prints the number of the operation, from 0 for Copy to 3 for Trash.
        SCOPED_TRACE(int(op));
        const QByteArray src = dirBytes("ops");
        QByteArray dst = dirBytes("ops-target");
        // In this case the target folder's name is invalid UTF-8 too, not just the file's.
        if (op == Op::MoveToOddFolder) {
            ASSERT_EQ(::mkdir((dst + oddDir).constData(), 0755), 0);
            dst += oddDir;
        }
        rawWrite(src + kLatin1Name, png);
        const QString file = PathFromNative(src + kLatin1Name);
        FileOpResult r;
        switch (op) {
        case Op::Copy: r = CopyFilesToFolder({file}, PathFromNative(dst)); break;
        case Op::Move:
        case Op::MoveToOddFolder: r = MoveFilesToFolder({file}, PathFromNative(dst)); break;
        case Op::Trash: r = TrashFiles({file}); break;
        }
        // Stops here on failure, since first() further down needs an item. value(0) can build the
        // message even from an empty list.
        ASSERT_EQ(r.Done, 1) << r.Items.value(0).Message.toStdString();
        // Only a copy may leave the source file in place.
        EXPECT_EQ(rawExists(src + kLatin1Name), op == Op::Copy);
        if (op == Op::Trash) {
            // The trash keeps the name's bytes, and its record holds them percent-encoded.
            const QByteArray trash = QFile::encodeName(qEnvironmentVariable("XDG_DATA_HOME")) + "/Trash/";
            EXPECT_EQ(rawRead(trash + "files/" + kLatin1Name), png);
            const QByteArray info = rawRead(trash + "info/" + kLatin1Name + ".trashinfo");
            // The byte E9 must appear as %E9, and the line break right after it shows that the
            // recorded path ends there.
            EXPECT_TRUE(info.contains("/caf%E9.png\n")) << info.constData();
        } else {
            EXPECT_EQ(rawRead(dst + kLatin1Name), png);
            EXPECT_EQ(NativePath(r.Items.first().Target), dst + kLatin1Name);
        }
    }
}

TEST_F(NativeNames, DeletingForGoodReachesTheFile)
{
    const QByteArray dir = dirBytes("delete");
    rawWrite(dir + kLatin1Name, pngBytes());
    // The folder stays empty, so the test covers removing a folder itself and not its contents.
    ASSERT_EQ(::mkdir((dir + "empty\xE9").constData(), 0755), 0);
    EXPECT_TRUE(ShellDeleteFile(PathFromNative(dir + kLatin1Name), false).ok());
    EXPECT_TRUE(ShellDeleteFile(PathFromNative(dir + "empty\xE9"), false).ok());
    // Checks the disk by raw name, so the result does not rest on ShellDeleteFile's own report.
    EXPECT_FALSE(rawExists(dir + kLatin1Name));
    EXPECT_FALSE(rawExists(dir + "empty\xE9"));
}
