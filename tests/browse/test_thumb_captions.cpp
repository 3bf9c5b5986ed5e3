/*
 * Fills a folder with a sub-folder, a document and a picture, then lists it in a new model and
 * grid for each digest kind. Captions are compared only after the shared loader is idle, because
 * the digest lines depend on its work.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "BrowseFixtures.h"
#include "TestUtil.h"
#include "browse/uBrowserListing.h"
#include "browse/uBrowserModel.h"
#include "browse/uFrameThumbNail.h"

using namespace TestUtil;

// Captions that show a digest show it for documents as well as for pictures; folders show
// "Directory" for the MD5 kind.
TEST(ThumbnailGrid, DigestCaptionsCoverDocuments)
{
    const QString dir = freshDir(QStringLiteral("digests")) + QLatin1Char('/');
    QDir().mkpath(dir + QStringLiteral("Sub"));
    writeFile(dir + QStringLiteral("notes.ivList"), "abc");
    BrowseFixtures::writeImage(dir + QStringLiteral("pic.png"), Qt::red, 40, 20);

    // The expected values are the MD5, CRC-32 and SHA-1 of "abc"; the CRC is written as '#' and
    // eight upper-case hex digits.
    struct Case {
        int infoType;
        const char* document;  // digest line of "abc"
    } cases[] = {{1, "900150983cd24fb0d6963f7d28e17f72"},
                 {2, "#352441C2"},
                 {3, "a9993e364706816aba3e25717850c26c9cd0d89d"}};
    for (const Case& c : cases) {
        TBrowserModel model;
        ThumbnailGrid grid;
        grid.setModel(&model);
        TThumbOptions o;
        o.InfoType = c.infoType;
        grid.SetOptions(o);
        grid.resize(700, 400);
        grid.show();
        QApplication::processEvents();
        model.SetEntries(ListBrowserEntries(dir));
        grid.SetPageStart(0);
        TThumbnailLoader::Shared().WaitForIdle();
        // The folder sorts first, so the document is row 1 and the picture row 2.
        ASSERT_EQ(grid.PathAt(1), dir + QStringLiteral("notes.ivList"));
        EXPECT_EQ(grid.CaptionOf(1), QStringLiteral("notes.ivList\n(150/150)\n") + QString::fromLatin1(c.document))
            << c.infoType;
        EXPECT_EQ(grid.CaptionOf(0), c.infoType == 1 ? QStringLiteral("Sub\n(150/150)\nDirectory")
                                                     : QStringLiteral("Sub\n(150/150)"));
        const QStringList picture = grid.CaptionOf(2).split(QLatin1Char('\n'));
        ASSERT_EQ(picture.size(), 3) << grid.CaptionOf(2).toStdString();
        EXPECT_EQ(picture[1], QStringLiteral("(40/20)"));
        // The picture's bytes depend on the encoder, so only the digest's length is checked: 32, 1
        // + 8 = 9, or 40 characters.
        EXPECT_EQ(picture[2].size(), c.infoType == 1 ? 32 : c.infoType == 2 ? 9 : 40);
        EXPECT_FALSE(grid.IsBuilding());
    }
}
