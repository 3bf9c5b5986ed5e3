/*
 * Checks the fullscreen image form: where an image lands inside it, how keys step through a list,
 * and when the slide show timer starts a new wait. The tests drive the form directly and read its
 * state back. A single file brings in the images of its folder and leaves the timer off, while a
 * given list is kept as it is and starts the timer.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTimer>

#include "TestUtil.h"
#include "browse/uFullscreen.h"

namespace {
// Widths run from 10 to 14, so the width of a bitmap alone tells which file it came from.
QStringList fiveImages()
{
    const QString dir = TestUtil::freshDir("full");
    QStringList files;
    for (int i = 0; i < 5; ++i) {
        QImage img(10 + i, 10, QImage::Format_ARGB32);
        img.fill(qRgba(i * 40, 0, 0, 255));
        files << dir + QStringLiteral("/p%1.png").arg(i);
        img.save(files.last());
    }
    return files;
}
}  // namespace

TEST(FullscreenFit, SmallImagesKeepTheirSizeLargeOnesShrinkAllCentred)
{
    // Centred: (1280 - 100) / 2 = 590 and (900 - 50) / 2 = 425.
    EXPECT_EQ(FullscreenImageRect(QSize(100, 50), QSize(1280, 900)), QRect(590, 425, 100, 50));
    // The limit is 1275 by 895 and the width binds: 900 * 1275 / 2560 gives 448. Left is 5 / 2
    // rounded up to 3, top is (900 - 448) / 2 = 226.
    EXPECT_EQ(FullscreenImageRect(QSize(2560, 900), QSize(1280, 900)), QRect(3, 226, 1275, 448))
        << "shrunk into the form less 5 pixels";
    EXPECT_TRUE(FullscreenImageRect(QSize(), QSize(1280, 900)).isEmpty());
}

TEST(Fullscreen, KeysStepThroughTheFolderAndWrap)
{
    const QStringList files = fiveImages();
    TfrmFullscreen f;
    f.ShowFile(files[2]);
    EXPECT_EQ(f.Files(), files);
    EXPECT_EQ(f.Index(), 2);
    EXPECT_FALSE(f.tmrSlideShow->isActive()) << "a single file is stepped by hand only";
    QStringList shown;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(&f, Qt::Key_N);
        shown << f.CurrentFile();
    }
    EXPECT_EQ(shown, (QStringList{files[3], files[4], files[0], files[1], files[2]}));
    // Five steps through five files end where they began, at index 2, whose image is 12 pixels
    // wide.
    EXPECT_EQ(f.Bitmap().width(), 12);
    f.StepTo(0);
    QTest::keyClick(&f, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(f.CurrentFile(), files[4]) << "B from the first shows the last";
    EXPECT_TRUE(f.lblCaption->isVisibleTo(&f));
    EXPECT_EQ(f.lblCaption->text(), files[4]);
}

TEST(Fullscreen, EscapeClosesButNotWithCtrl)
{
    TfrmFullscreen f;
    f.show();
    QTest::keyClick(&f, Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_TRUE(f.isVisible());
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
}

TEST(Fullscreen, GivenListPlaysAsSlideShowAndHandSteppingKeepsTheWait)
{
    const QStringList files = fiveImages().mid(0, 3);
    TfrmFullscreen f;
    f.tmrSlideShow->setTimerType(Qt::PreciseTimer);  // remainingTime is exact only for precise timers
    f.ShowFileList(files);
    EXPECT_EQ(f.CurrentFile(), files[0]);
    EXPECT_TRUE(f.tmrSlideShow->isActive());
    EXPECT_EQ(f.tmrSlideShow->interval(), 5000);
    QTest::qWait(60);
    QTest::keyClick(&f, Qt::Key_N);
    EXPECT_EQ(f.CurrentFile(), files[1]);
    EXPECT_EQ(f.Files(), files) << "a given list is kept, not replaced by the folder";
    // After the 60 ms pause about 4940 ms remain; a restarted timer would show nearly 5000.
    EXPECT_LT(f.tmrSlideShow->remainingTime(), 4970) << "stepping did not restart the timer's wait";
    // One past the last of three files wraps to the first.
    f.StepTo(3);
    EXPECT_EQ(f.CurrentFile(), files[0]);
}

TEST(Fullscreen, TimerHelpersRestartOnlyOnChange)
{
    QTimer t;
    t.setTimerType(Qt::PreciseTimer);
    t.setInterval(10000);
    t.start();
    QTest::qWait(60);
    SetTimerIntervalKeepingWait(&t, 10000);
    StartTimerKeepingWait(&t);
    // Setting the same interval and starting a running timer must both leave the wait alone, so
    // about 9940 ms remain.
    EXPECT_LT(t.remainingTime(), 9970);
    SetTimerIntervalKeepingWait(&t, 20000);
    EXPECT_GT(t.remainingTime(), 10000) << "a new interval starts a new wait";
}

TEST(Fullscreen, EmptyListClosesAtOnce)
{
    ShowFullscreenList({});  // returns instead of waiting in a modal loop
    TfrmFullscreen f;
    f.ShowFileList({});
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_TRUE(f.CurrentFile().isEmpty());
}
