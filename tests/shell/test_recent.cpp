/*
 * Checks the list functions behind the recent entries: putting an item on top of a recently-used
 * list, doing the same for a category name, and shortening a caption. The functions get their
 * input as arguments and return a new value, so no window or settings file is involved.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "uRecent.h"

TEST(ShellRecentLists, AddToMRUTable)
{
    const QSet<QString> existing = {"/a.jpg", "/b.jpg", "/c.jpg", "/Pics/X.png", "/d/"};
    // Takes the place of the disk, so the table decides what exists. The match is case-sensitive:
    // "/pics/x.PNG" itself counts as missing, and that case passes because the stored
    // "/Pics/X.png" is kept instead.
    auto exists = [&](const QString& p) { return existing.contains(p); };
    struct Case {
        const char* name;
        QStringList before;
        QString item;
        int limit;
        QStringList after;
    };
    const Case cases[] = {
        {"new item goes on top", {"/a.jpg", "/b.jpg"}, "/c.jpg", 10, {"/c.jpg", "/a.jpg", "/b.jpg"}},
        {"listed item moves up", {"/a.jpg", "/b.jpg", "/c.jpg"}, "/c.jpg", 10, {"/c.jpg", "/a.jpg", "/b.jpg"}},
        {"other letter case keeps stored spelling", {"/a.jpg", "/Pics/X.png"}, "/pics/x.PNG", 10, {"/Pics/X.png", "/a.jpg"}},
        {"limit cuts from the end", {"/a.jpg", "/b.jpg", "/c.jpg"}, "/d/", 2, {"/d/", "/a.jpg"}},
        {"vanished local files are dropped", {"/gone.jpg", "/a.jpg"}, "/b.jpg", 10, {"/b.jpg", "/a.jpg"}},
        {"addresses survive pruning", {"about://welcome", "http://x/y", "file:///gone"}, "/a.jpg", 10,
         {"/a.jpg", "about://welcome", "http://x/y", "file:///gone"}},
        {"a new vanished item is dropped at once", {"/a.jpg"}, "/gone.jpg", 10, {"/a.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MRUListAdd(c.before, c.item, c.limit, exists), c.after);
    }
}

TEST(ShellRecentLists, RecentCategoryNamesAndCaptions)
{
    EXPECT_EQ(RecentCategoryAdd({"Cats", "Dogs"}, "/x/Categories/dogs.ivList"), (QStringList{"Dogs", "Cats"}));
    EXPECT_EQ(RecentCategoryAdd({"Cats"}, "Birds"), (QStringList{"Birds", "Cats"}));
    // The ending ".ivList" is cut but the dot in "St. Louis" is no extension, with or without a
    // folder in front; "Fav.lst" below keeps its foreign ending.
    EXPECT_EQ(RecentCategoryAdd({"Cats"}, "/x/Categories/St. Louis.ivList"), (QStringList{"St. Louis", "Cats"}));
    EXPECT_EQ(RecentCategoryAdd({"Cats"}, "St. Louis"), (QStringList{"St. Louis", "Cats"}));
    EXPECT_EQ(RecentCategoryAdd({"Cats"}, "/x/Categories/Fav.lst"), (QStringList{"Fav.lst", "Cats"}));
    EXPECT_EQ(RecentCaption("about://welcome"), "about://welcome");
    const QString longPath = "/home/user/Pictures/holidays/2023/summer/beach/IMG_0001.jpg";
    EXPECT_EQ(RecentCaption(longPath), "/home/user/Pict.../beach/IMG_0001.jpg");
    EXPECT_EQ(RecentCaption("/short.jpg"), "/short.jpg");
}
