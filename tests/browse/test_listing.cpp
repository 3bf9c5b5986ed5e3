#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "TestUtil.h"
#include "browse/uBrowserListing.h"

using namespace TestUtil;

TEST(BrowserListing, FoldersFirstThenListedFilesEachSortedIgnoringCase)
{
    const QString dir = freshDir(QStringLiteral("listing")) + QLatin1Char('/');
    for (const char* sub : {"Zeta", "alpha", "Sub"})
        QDir().mkpath(dir + QLatin1String(sub));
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
    EXPECT_TRUE(ListBrowserEntries(freshDir() + QStringLiteral("/gone/")).isEmpty());
    EXPECT_TRUE(ListBrowserEntries(QString()).isEmpty());
}

TEST(BrowserListing, ViewCodesAndPages)
{
    // code -> page: 0 image (0), 1 thumbnails (2), 2 list (1), anything else the image page.
    const int table[][2] = {{0, 0}, {1, 2}, {2, 1}, {7, 0}, {-1, 0}};
    for (const auto& row : table)
        EXPECT_EQ(BrowserPageForView(row[0]), row[1]) << row[0];
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(BrowserPageForView(BrowserViewForPage(page)), page);
}
