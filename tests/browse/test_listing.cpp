/*
 * Checks how a folder becomes the browser's rows: which entries are listed, in which order, and
 * with what size and dates. ListBrowserEntries gives paths alone, while ReadBrowserEntries gives
 * the same rows with their file data already read. The tests hold the two against each other and
 * against a separate look at the path, then fill a model from both and compare the cells. The
 * mapping between view codes and pages is covered as well.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include "TestUtil.h"
#include "browse/uBrowserListing.h"
#include "browse/uBrowserModel.h"
#include "foundation/uNativePath.h"

#include <sys/stat.h>
#include <ctime>

using namespace TestUtil;

TEST(BrowserListing, FoldersFirstThenListedFilesEachSortedIgnoringCase)
{
    const QString dir = freshDir(QStringLiteral("listing")) + QLatin1Char('/');
    for (const char* sub : {"Zeta", "alpha", "Sub"})
        QDir().mkpath(dir + QLatin1String(sub));
    // The two .txt and .c files and the name without an extension must not be listed. Mixed case
    // in names and extensions shows that neither sorting nor the choice of files depends on it.
    for (const char* f : {"b.PNG", "a.png", "y.tif", "x.c", "x.txt", "list.ivList", "comic.cbz", "Work.vtbrj",
                          "noext", "c.JPEG"})
        writeFile(dir + QLatin1String(f), "x");

    const QStringList got = ListBrowserEntries(dir);
    const QStringList want{dir + "alpha/", dir + "Sub/", dir + "Zeta/", dir + "a.png", dir + "b.PNG",
                           dir + "c.JPEG", dir + "comic.cbz", dir + "list.ivList", dir + "Work.vtbrj", dir + "y.tif"};
    EXPECT_EQ(got, want);
    // A file path and a folder without its trailing slash list the same folder.
    EXPECT_EQ(ListBrowserEntries(dir.chopped(1)), want);
}

TEST(BrowserListing, MissingFolderListsNothing)
{
    // A folder that is not there and an empty path both give an empty list rather than an error.
    EXPECT_TRUE(ListBrowserEntries(freshDir() + QStringLiteral("/gone/")).isEmpty());
    EXPECT_TRUE(ListBrowserEntries(QString()).isEmpty());
}

TEST(BrowserListing, ViewCodesAndPages)
{
    // code -> page: 0 image (0), 1 thumbnails (2), 2 list (1), anything else the image page.
    const int table[][2] = {{0, 0}, {1, 2}, {2, 1}, {7, 0}, {-1, 0}};
    for (const auto& row : table)
        EXPECT_EQ(BrowserPageForView(row[0]), row[1]) << row[0];
    // Going from page to view code and back must return the same page, so the two functions have
    // to change together.
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(BrowserPageForView(BrowserViewForPage(page)), page);
}

TEST(BrowserListing, OnePassKeepsTheOrderLinksAndStatOfTheFiles)
{
    const QString dir = freshDir(QStringLiteral("onepass")) + QLatin1Char('/');
    const char* names[] = {"_x.png", "Éclair.png", "éclair.PNG", "a10.jpg", "A2.jpg", "a2.jpg", "Z.gif",
                           "zz.bmp", "b c.png", "ß.png", "SS.png", "1.png", "~t.png"};
    int n = 0;
    // Sizes grow from 1 to 13 bytes, so data taken from the wrong file shows up as a wrong size.
    for (const char* f : names)
        writeFile(dir + QString::fromUtf8(f), QByteArray(++n, 'x'));
    QDir().mkpath(dir + QStringLiteral("real"));
    // A link to a folder is listed among the folders, with a trailing slash, and a link to an
    // image among the files.
    QFile::link(dir + QStringLiteral("real"), dir + QStringLiteral("Linked"));
    QFile::link(dir + QStringLiteral("zz.bmp"), dir + QStringLiteral("link.bmp"));
    // The dangling link, the hidden file and the pipe have image names but are missing from the
    // expected list below: the extension alone does not get an entry listed.
    QFile::link(dir + QStringLiteral("gone.png"), dir + QStringLiteral("dangling.png"));
    writeFile(dir + QStringLiteral(".hidden.png"), "x");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + QStringLiteral("pipe.png")).constData(), 0600), 0);

    QStringList folders{dir + "real/", dir + "Linked/"}, files;
    for (const char* f : names)
        files << dir + QString::fromUtf8(f);
    files << dir + "link.bmp";
    // The expected order comes from the shared sort helper, so names that differ in case or
    // accents are held to its rule and not to one written out here.
    SortCaseInsensitive(folders);
    SortCaseInsensitive(files);

    const std::vector<TBrowserEntry> got = ReadBrowserEntries(dir);
    ASSERT_EQ(ListBrowserEntries(dir), folders + files);
    ASSERT_EQ(got.size(), size_t(folders.size() + files.size()));
    for (const TBrowserEntry& e : got) {
        SCOPED_TRACE(e.path.toStdString());
        const TPathInfo fi = PathInfo(e.path);
        EXPECT_EQ(e.folder, fi.isDir);
        // Folders report size 0, whatever the file system says about them.
        EXPECT_EQ(e.size, e.folder ? 0 : fi.size);
        EXPECT_EQ(e.modifiedMs, fi.modified.toMSecsSinceEpoch());
        EXPECT_EQ(e.createdMs, fi.created.toMSecsSinceEpoch());
        // A folder's path ends in a slash but its name does not, so the slash is added before
        // comparing.
        EXPECT_EQ(e.name + (e.folder ? QStringLiteral("/") : QString()), e.path.mid(dir.size()));
    }
}

TEST(BrowserListing, ModelFromTheListingShowsWhatAStatOfEachPathShows)
{
    // Dates show in local time: a zone away from UTC makes a missed conversion visible.
    const QByteArray oldTz = qgetenv("TZ");
    // Kolkata is 5 hours 30 minutes ahead of UTC. The C library takes up the changed variable
    // through tzset, which is also why it is called again after restoring.
    qputenv("TZ", "Asia/Kolkata");
    ::tzset();
    const QString dir = freshDir(QStringLiteral("model")) + QLatin1Char('/');
    QDir().mkpath(dir + QStringLiteral("Sub"));
    for (const char* f : {"b.png", "A.jpg", "list.ivlist", "comic.cbz"})
        writeFile(dir + QLatin1String(f), "data");

    // One model gets entries that carry their file data, the other gets bare paths; every cell
    // must come out the same.
    TBrowserModel fromListing, fromPaths;
    fromListing.SetEntries(ReadBrowserEntries(dir));
    fromPaths.SetEntries(ListBrowserEntries(dir));
    // One folder and four files.
    ASSERT_EQ(fromListing.rowCount(), 5);
    EXPECT_EQ(fromListing.Paths(), fromPaths.Paths());
    for (int r = 0; r < fromListing.rowCount(); ++r)
        for (int c = 0; c < TBrowserModel::ColumnCount; ++c)
            EXPECT_EQ(fromListing.data(fromListing.index(r, c)), fromPaths.data(fromPaths.index(r, c))) << r << "," << c;
    const int row = fromListing.RowOf(dir + QStringLiteral("b.png"));
    EXPECT_EQ(fromListing.data(fromListing.index(row, TBrowserModel::colModified)).toString(),
              QLocale().toString(QFileInfo(dir + QStringLiteral("b.png")).lastModified(), QLocale::ShortFormat));
    // A null value means the variable was not set, which differs from set but empty, so it is
    // removed again rather than written back.
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    ::tzset();
}
