/*
 * Pins down how a path is turned into a file kind, a path icon code and a list icon code, and
 * checks that these codes lead to a theme icon. The three lookups may disagree about one path, so
 * each table row holds a separate expected value for each. The extension or the address scheme
 * decides the table rows, while the folder test creates real folders, because an existing folder
 * can change the answer. The last test compares the named extension sets with the one list they
 * have to be drawn from.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "TestUtil.h"
#include "uFileKinds.h"
#include "uFileUtils.h"
#include "uImageIO.h"

namespace {

// One path with the codes expected from the three lookups. A name that matches nothing, such as
// "noextension", gives 7, -1 and 0.
struct KindCase {
    const char* path;
    int fileKind;
    int pathIcon;
    int listIcon;
};

TEST(FileKinds, ByExtension)
{
    const KindCase cases[] = {
        {"/p/PHOTO.JPG", 0, 20, 1},
        {"x.jif", 0, -1, 0},          // in the JPEG kinds, not an image of the common list
        {"x.jiff", 7, -1, 1},         // only the list icons know ".jiff"
        {"x.jp", 7, -1, 0},           // a leading part of ".jpg" is no match
        {"x.", 7, -1, 0},             // a bare dot is no extension of any list
        {"x.c", 7, -1, 0},            // ".c" is neither ".cbz" nor an image
        {"x.x", 7, -1, 0},
        {"x.gif", 5, 20, 0},
        {"x.png", 1, 20, 2},
        {"x.avif", 2, 20, 5},
        {"x.webp", 3, 20, 4},
        {"x.bmp", 4, 20, 0},
        {"x.tif", 6, 20, 3},          // ".tif" stands beside ".tiff"
        {"x.TIFF", 6, 20, 3},
        {"x.pdn", 5, 20, 0},
        {"x.svg", 7, -1, 0},
        {"list.LST", 15, 30, 0},
        {"a.ivList", 15, 30, 0},
        {"a.vtlist", 15, 30, 0},
        {"page.htm", 14, 31, 0},
        {"help.chm", 14, 31, 0},
        {"notes.txt", 7, -1, 0},
        {"noextension", 7, -1, 0},
        {"d.vtDesk", 9, 42, 0},
        {"j.vtbrj", 10, 44, 0},
        {"j.vtbcj", 11, 49, 0},
        {"o.vtorf", 12, 46, 0},
        {"s.vtSlideShow", 13, -1, 0},
        {"g.vtGallery", 7, 20, 0},
        {"c.cbz", 17, 80, 17},
        {"c.cbr", 18, 81, 18},
        {"c.cb7", 19, 82, 19},
        {"c.cpub", 20, 83, 20},
        {"r.tkLst", 21, 84, 21},
        {"l.tlib", 22, 85, 22},
        {"c.pzCollection", 23, 86, 22},
        {"r.vtcr", 23, 86, 0},
        {"h.vthfg", 24, 112, 0},
        {"s.vtComic", 25, 131, 131},
        {"w.mxFile", 26, -1, 0},
        {"x.pzcollect", 16, 28, 0},
        {"x.icollect", 16, 28, 0},
        {"http://example.com/dir/", 7, 25, 0},
        {"https://example.com/a.png", 1, 20, 2},
        {"ftp://example.com/pub", 7, 33, 0},
        {"about:welcome", 7, 32, 0},
    };
    // The path is added to each message so that a failure names its row; EXPECT lets the remaining
    // rows run.
    for (const auto& c : cases) {
        const QString p = QString::fromLatin1(c.path);
        EXPECT_EQ(FileKindOf(p), c.fileKind) << c.path;
        EXPECT_EQ(PathIconIndex(p), c.pathIcon) << c.path;
        EXPECT_EQ(ListIconIndex(p), c.listIcon) << c.path;
    }
}

TEST(FileKinds, ExistingFolderWins)
{
    const QString dir = TestUtil::freshDir();
    // By extension alone these names would be kinds 1 and 13, so a result of 8 can only come from
    // looking at the disk.
    QDir().mkpath(dir + "/holiday.png");
    QDir().mkpath(dir + "/show.vtSlideShow");
    EXPECT_EQ(FileKindOf(dir + "/holiday.png"), 8);
    EXPECT_EQ(FileKindOf(dir + "/holiday.png/"), 8);
    EXPECT_EQ(FileKindOf(dir + "/missing.png"), 1);
    EXPECT_EQ(FileKindOf(dir), 8);
    // The menu icon tests extensions first; a folder counts only after them.
    EXPECT_EQ(PathIconIndex(dir + "/holiday.png"), 20);
    // ".vtSlideShow" has no path icon of its own, so the folder check gets its turn and gives 8.
    // Without the folder the result stays -1.
    EXPECT_EQ(PathIconIndex(dir + "/show.vtSlideShow"), 8);
    EXPECT_EQ(PathIconIndex(dir + "/missing.vtSlideShow"), -1);
    // The list icon goes by the extension here even though the path is a folder.
    EXPECT_EQ(ListIconIndex(dir + "/holiday.png"), 2);
}

TEST(FileKinds, TypeDescriptions)
{
    // The descriptions follow extension rules of their own: ".svg" has a text although its file
    // kind is the fallback 7, and ".vtlist" has none although its kind is 15. The texts are
    // compared character by character.
    const std::pair<const char*, const char*> cases[] = {
        {"a.CBZ", "Zip Based - Comic Book"},
        {"a.cpub", "ZIP and ePub Based - Comic Book"},
        {"a.jpe", "Joint Photographic Endeavors Group Format - Image"},
        {"a.tif", "Tagged Image File Format - Image"},
        {"a.ora", "Open Raser Format - Image"},
        {"a.svg", "Scalable Vector Graphics Format - Image"},
        {"a.vtbcj", "Vistrel - Batch Convertor Settings File"},
        {"a.ivList", "Vistrel - IV List File"},
        {"a.vtlist", "Unknown Format"},
        {"a.jp", "Unknown Format"},
        {"noext", "Unknown Format"},
    };
    for (const auto& [path, text] : cases)
        EXPECT_EQ(FileTypeDescription(QString::fromLatin1(path)), QString::fromLatin1(text)) << path;
}

TEST(FileKinds, ImageListMatchesWholeExtensions)
{
    const TExtensionSet images(ImageExtensionList);
    for (const char* ext : {".jpg", ".jpeg", ".jpe", ".png", ".gif", ".tiff", ".tif", ".ora", ".lzp"})
        EXPECT_TRUE(images.Contains(QString::fromLatin1(ext))) << ext;
    // A plain substring search in the list would accept ".jp" inside ".jpg" and ".or" inside
    // ".ora". ".tiffx" covers the opposite case, a name longer than a listed one.
    for (const char* ext : {".jp", ".j", ".", ".c", ".or", ".svg", ".tiffx"})
        EXPECT_FALSE(images.Contains(QString::fromLatin1(ext))) << ext;
}

TEST(FileKinds, EveryCodeHasAThemeIcon)
{
    // File kinds run from 0 to 26 without a gap, so a new kind needs this upper bound raised.
    for (int kind = 0; kind <= 26; ++kind) {
        EXPECT_FALSE(FileKindIconName(kind).isEmpty()) << kind;
        EXPECT_FALSE(FileKindIcon(kind).isNull()) << kind << " " << FileKindIconName(kind).toStdString();
    }
    // These are the path icon codes from the table above plus 8 for folders, and the next loop
    // holds its list icon codes. Both are kept by hand, so a code new to the table has to be added
    // here too.
    for (int code : {8, 20, 25, 28, 30, 31, 32, 33, 42, 44, 46, 49, 80, 81, 82, 83, 84, 85, 86, 112, 131})
        EXPECT_FALSE(PathIcon(code).isNull()) << code << " " << PathIconName(code).toStdString();
    for (int code : {0, 1, 2, 3, 4, 5, 17, 18, 19, 20, 21, 22, 131})
        EXPECT_FALSE(ListIcon(code).isNull()) << code << " " << ListIconName(code).toStdString();
    // -1 means no icon, so an empty result is right here.
    EXPECT_TRUE(PathIcon(-1).isNull());
    EXPECT_TRUE(PathIconName(-1).isEmpty());
}

} // namespace

// Every named extension set is drawn from the one list of image extensions.
TEST(ImageExtensions, EverySetIsPartOfTheOneList)
{
    const QStringList all = AllImageExtensions.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const struct {
        const char* name;
        const QString& set;
    } sets[] = {
        {"loadable", ImageExtensionList},         {"transparent", TransparentImageExtensions},
        {"exif", ExifImageExtensions},            {"wallpaper ready", WallpaperReadyExtensions},
        {"wallpaper convert", WallpaperConvertExtensions}, {"writable", WritableExtensionList},
    };
    for (const auto& s : sets) {
        const QStringList exts = s.set.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // An empty set would pass the loop below without a single check, so it is ruled out first.
        EXPECT_FALSE(exts.isEmpty()) << s.name;
        for (const QString& e : exts)
            EXPECT_TRUE(all.contains(e)) << s.name << ": " << e.toStdString();
    }
    // The sets that differ on purpose keep their own members.
    EXPECT_FALSE(ExtensionInList(".gif", WallpaperReadyExtensions));
    // ".gif" is in the convert set but not in the ready set; merging the two would break one of
    // these checks.
    EXPECT_TRUE(ExtensionInList(".gif", WallpaperConvertExtensions));
    EXPECT_FALSE(ExtensionInList(".jpg", TransparentImageExtensions));
    EXPECT_TRUE(ExtensionInList(".tif", ExifImageExtensions));
}
