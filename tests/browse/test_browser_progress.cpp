/*
 * Fills a stand-alone browser frame's list view from a folder of six small images and checks that
 * the work flag and progress bar are at rest once the model is idle.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>

#include "BrowseFixtures.h"
#include "TestServices.h"
#include "TestUtil.h"
#include "browse/uBrowserModel.h"
#include "browse/uFrameImageBrowser.h"
#include "foundation/uHost.h"

using namespace TestUtil;

// Once the property columns are filled the frame is idle and its progress bar back at rest.
TEST(BrowserProgress, EndsAtRestWhenTheColumnsAreFilled)
{
    QDir().mkpath(Host().DataFolder());
    const QString dir = freshDir(QStringLiteral("progress")) + QLatin1Char('/');
    for (int i = 0; i < 6; ++i)
        BrowseFixtures::writeImage(dir + QStringLiteral("p%1.jpg").arg(i), BrowseFixtures::colourOf(i), 64, 48);
    TframeImageBrowser f(SharedTestServices());
    f.resize(1000, 700);
    f.show();
    f.LoadDirectory(dir);
    f.btnView_ListClick();
    f.Model->WaitForIdle();
    // Row 5 is the last of the six and its image is 64 wide, so this shows the fill got to the
    // end.
    EXPECT_EQ(f.Model->index(5, TBrowserModel::colWidth).data().toString(), QStringLiteral("64"));
    EXPECT_FALSE(f.Working);
    EXPECT_EQ(f.pbar->value(), 0);
    f.CloseBrowser();
}
