/*
 * Checks slide-show playback in three layers. The stepping logic runs against a fake shower that
 * only records paths, so order, wrapping, skipping and the stop after too many failures are tested
 * without images. The placement of an image in its area is a table of sizes and expected
 * rectangles. The player itself then loads show files and images written to a fresh folder, and
 * its timer and key handlers are called directly, so no test waits for a timer to fire.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QTimer>

#include "TestUtil.h"
#include "foundation/uBigIni.h"
#include "uSlideSequencer.h"
#include "uSlideShow.h"

using TestUtil::freshDir;
using TestUtil::writeFile;

namespace {
// A shower that succeeds for the listed paths and records every attempt.
struct FakeShower {
    QSet<QString> good;
    QStringList tried;
    TSlideSequencer::Shower fn()
    {
        // The function keeps a pointer to this object and looks at the good set on each call. The
        // object must outlive the function, and a test can make an image fail later by changing
        // the set.
        return [this](const QString& p) {
            tried << p;
            return good.contains(p);
        };
    }
};

QString makeImage(const QString& path, QSize size, QColor colour)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage img(size, QImage::Format_ARGB32);
    img.fill(colour);
    img.save(path);
    return path;
}

QString writeShow(const QString& path, const QStringList& files, const QByteArray& options = {})
{
    TBigIniFile ini(path);
    // The options land directly below the section header, so callers pass whole key=value lines,
    // each with its line end. With none, the section stays empty.
    ini.AppendFromBytes("[Options]\r\n" + options);
    ini.WriteNumberedList("Files", files);
    ini.UpdateFile();
    return path;
}
}

TEST(SlideSequencer, WrapsAtBothEnds)
{
    FakeShower s;
    s.good = {"a", "b", "c"};
    TSlideSequencer seq({"a", "b", "c"});
    ASSERT_EQ(seq.Start(s.fn()), TSlideSequencer::Outcome::Shown);
    EXPECT_EQ(seq.Index(), 0);
    // One before the first slide is the last, index 2; below, one past the last, 3, comes back to
    // 0.
    seq.ShowSlide(-1, s.fn());
    EXPECT_EQ(seq.Index(), 2);
    seq.ShowSlide(3, s.fn());
    EXPECT_EQ(seq.Index(), 0);
    EXPECT_EQ(s.tried, (QStringList{"a", "c", "a"}));
}

TEST(SlideSequencer, SkipsFailedImagesAndResetsTheRun)
{
    FakeShower s;
    s.good = {"a", "d"};
    TSlideSequencer seq({"a", "b", "c", "d"});
    seq.Start(s.fn());
    // b and c fail, so the step carries on to d at index 3. The success there sets the count of
    // two failures back to 0.
    ASSERT_EQ(seq.ShowSlide(1, s.fn()), TSlideSequencer::Outcome::Shown);
    EXPECT_EQ(seq.Index(), 3);
    EXPECT_EQ(seq.Failures(), 0);
    EXPECT_EQ(s.tried, (QStringList{"a", "b", "c", "d"}));
}

TEST(SlideSequencer, ClosesAfterARunOfFailuresAsLongAsTheList)
{
    struct Case {
        QStringList files;
        QSet<QString> good;
        int expectedTries;
    } cases[] = {
        {{"a"}, {}, 1},
        {{"a", "b"}, {}, 2},
        {{"a", "b", "c"}, {}, 3},
    };
    for (const Case& c : cases) {
        FakeShower s;
        s.good = c.good;
        TSlideSequencer seq(c.files);
        EXPECT_EQ(seq.Start(s.fn()), TSlideSequencer::Outcome::Close);
        // Each image is tried once before the show gives up: the limit is the length of the list,
        // neither one less nor one more.
        EXPECT_EQ(s.tried.size(), c.expectedTries);
    }
    // A two-image show whose current image disappears still tries the other one.
    FakeShower s;
    s.good = {"a", "b"};
    TSlideSequencer seq({"a", "b"});
    seq.Start(s.fn());
    // b now fails. One failure is below the limit of two, so the sequencer wraps round to a and
    // shows it again.
    s.good = {"a"};
    EXPECT_EQ(seq.ShowSlide(1, s.fn()), TSlideSequencer::Outcome::Shown);
    EXPECT_EQ(seq.Index(), 0);
    // An empty list has nothing to try and closes at once.
    EXPECT_EQ(TSlideSequencer().Start(s.fn()), TSlideSequencer::Outcome::Close);
}

TEST(SlideSequencer, RandomOrderUsesEveryPositionAndMayRepeat)
{
    FakeShower s;
    s.good = {"a", "b", "c"};
    // Scripted positions replace the random source. The repeated 2 shows the same slide twice in a
    // row, which is allowed.
    QList<int> picks{2, 2, 0, 1};
    TSlideSequencer seq({"a", "b", "c"}, true, [&picks](int bound) {
        // The bound is the full list length, so the current slide can be drawn again.
        EXPECT_EQ(bound, 3);
        return picks.takeFirst();
    });
    seq.Start(s.fn());
    seq.ShowSlide(seq.Index() + 1, s.fn());
    seq.ShowSlide(seq.Index() + 1, s.fn());
    // The requested index does not matter in random order: from index 0, a step back would wrap to
    // c, but the pick of 1 shows b.
    seq.ShowSlide(seq.Index() - 1, s.fn());
    EXPECT_EQ(s.tried, (QStringList{"c", "c", "a", "b"}));
}

TEST(SlideImageRect, FitsLargeImagesCentresAndLeavesSmallOnes)
{
    // Centring 100x50 in 400x300 gives x = (400 - 100) / 2 = 150 and y = (300 - 50) / 2 = 125. The
    // fitted 2000x1000 image becomes 400x200 in an area 405 wide, and its offsets 2.5 and 52.5
    // round up to 3 and 53. Without fitting, an image larger than the area starts at 0, 0 instead
    // of a negative offset.
    struct Case {
        QSize image, area;
        bool centre, fit;
        QRect expected;
    } cases[] = {
        {{100, 50}, {400, 300}, true, true, {150, 125, 100, 50}},
        {{100, 50}, {400, 300}, false, true, {0, 0, 100, 50}},
        {{100, 50}, {400, 300}, true, false, {150, 125, 100, 50}},
        {{2000, 1000}, {405, 305}, true, true, {3, 53, 400, 200}},
        {{2000, 1000}, {405, 305}, true, false, {0, 0, 2000, 1000}},
        {{}, {400, 300}, true, true, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SlideImageRect(c.image, c.area, c.centre, c.fit), c.expected) << c.image.width() << "x" << c.area.width();
}

TEST(SlideShowPlayer, DropsMissingAndUnreadableImagesAndPlaysRelativeEntries)
{
    const QString dir = freshDir();
    makeImage(dir + "/pics/one.png", {40, 30}, Qt::red);
    makeImage(dir + "/pics/two.png", {40, 30}, Qt::blue);
    writeFile(dir + "/pics/broken.png", "not a png");
    const QString show = writeShow(dir + "/s.vtSlideShow", {"pics/missing.png", "pics/one.png", "pics/broken.png", "pics/two.png"},
                                   "Fullscreen=0\r\nFormWidth=500\r\nFormHeight=400\r\nAutomatic=0\r\n");
    // Set to a known value so that the last check can show that the player leaves the
    // application's name alone.
    QGuiApplication::setApplicationDisplayName("Vistrel");
    TfrmSlideShow player;
    ASSERT_TRUE(player.LoadFromFile(show));
    // The first entry does not exist, so the show opens on the second, given as a full path.
    EXPECT_EQ(player.CurrentFile(), dir + "/pics/one.png");
    EXPECT_EQ(player.lblCaption->text(), dir + "/pics/one.png");
    EXPECT_EQ(player.size(), QSize(500, 400));
    EXPECT_FALSE(player.windowState() & Qt::WindowFullScreen);
    EXPECT_EQ(player.windowTitle(), "s");
    // Automatic=0 in the show keeps the timer off.
    EXPECT_FALSE(player.tmrSlideShow->isActive());
    player.actNavNextExecute();  // past the unreadable image
    EXPECT_EQ(player.CurrentFile(), dir + "/pics/two.png");
    player.actNavNextExecute();  // wraps
    EXPECT_EQ(player.CurrentFile(), dir + "/pics/one.png");
    // Calls the handler directly, which clears the caption.
    player.tmrHideTimer();
    EXPECT_TRUE(player.lblCaption->text().isEmpty());
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Vistrel");
}

TEST(SlideShowPlayer, NothingToPlayAndTheFailureLimit)
{
    const QString dir = freshDir();
    writeFile(dir + "/bad1.png", "x");
    writeFile(dir + "/bad2.png", "y");
    {
        TfrmSlideShow player;
        EXPECT_FALSE(player.LoadFromFile(dir + "/none.vtSlideShow"));
        EXPECT_TRUE(player.Finished());
    }
    {
        TfrmSlideShow player;
        // Two files that are no images and one that is missing leave nothing to show, so loading
        // itself fails and the player is finished.
        EXPECT_FALSE(player.LoadFromFile(writeShow(dir + "/bad.vtSlideShow", {"bad1.png", "bad2.png", "gone.png"})));
        EXPECT_TRUE(player.Finished());
    }
    // Images that disappear while the show runs: it ends once every one has failed.
    const QString a = makeImage(dir + "/a.png", {10, 10}, Qt::red);
    const QString b = makeImage(dir + "/b.png", {10, 10}, Qt::red);
    TfrmSlideShow player;
    ASSERT_TRUE(player.LoadFromFile(writeShow(dir + "/ok.vtSlideShow", {a, b})));
    // This show was written without options, so the running timer comes from the defaults.
    EXPECT_TRUE(player.tmrSlideShow->isActive());
    QFile::remove(b);
    // The tick moves from a to b, which is gone, and wraps back to a. One failure out of two
    // images does not end the show.
    player.tmrSlideShowTimer();
    EXPECT_EQ(player.CurrentFile(), a);
    EXPECT_FALSE(player.Finished());
    QFile::remove(a);
    // Now a is gone as well, so this tick fails on both images, which ends the show and stops the
    // timer.
    player.tmrSlideShowTimer();
    EXPECT_TRUE(player.Finished());
    EXPECT_FALSE(player.tmrSlideShow->isActive());
}

// An interval below 1 ms turns the timed advance off; the keys still move through the show
// and the stored value is not rewritten.
TEST(SlideShowPlayer, IntervalBelowOneMeansNoTimedAdvance)
{
    const QString dir = freshDir();
    const QString a = makeImage(dir + "/a.png", {10, 10}, Qt::red);
    const QString b = makeImage(dir + "/b.png", {10, 10}, Qt::blue);
    for (const char* interval : {"0", "-5"}) {
        SCOPED_TRACE(interval);
        const QString show = writeShow(dir + "/zero.vtSlideShow", {a, b},
                                       QByteArray("Fullscreen=0\r\nAutomatic=1\r\nInterval=") + interval + "\r\n");
        const QByteArray before = TestUtil::readFile(show);
        TfrmSlideShow player;
        ASSERT_TRUE(player.LoadFromFile(show));
        EXPECT_FALSE(player.tmrSlideShow->isActive());
        player.tmrSlideShowTimer();  // a stray tick advances once and does not start the timer
        EXPECT_FALSE(player.tmrSlideShow->isActive());
        player.actNavNextExecute();
        // The show starts on a, the stray tick moves to b, and the key wraps back to a.
        EXPECT_EQ(player.CurrentFile(), a);
        EXPECT_EQ(TestUtil::readFile(show), before);
    }
    TfrmSlideShow player;
    // 1 is the smallest interval that starts the timer, and it is used as it stands, not raised to
    // some minimum.
    ASSERT_TRUE(player.LoadFromFile(writeShow(dir + "/one.vtSlideShow", {a, b}, "Fullscreen=0\r\nAutomatic=1\r\nInterval=1\r\n")));
    EXPECT_TRUE(player.tmrSlideShow->isActive());
    EXPECT_EQ(player.tmrSlideShow->interval(), 1);
}
