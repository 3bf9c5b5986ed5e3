// Shutting a worker pool down: running work finishes, queued work is dropped (releasing what
// its jobs hold, so an owner waiting for its own jobs is not left waiting), new work is refused.
#include <gtest/gtest.h>

#include <QThread>

#include "foundation/uWorkPools.h"

#include <atomic>
#include <thread>

TEST(WorkPools, ShutdownWaitsForRunningWorkDropsQueuedWorkAndRefusesNewWork)
{
    TWorkPool pool(1);
    TWorkGroup group;
    std::atomic<bool> started = false, release = false, finished = false;
    std::atomic<int> queuedRan = 0;
    ASSERT_TRUE(pool.Start([&, token = group.Enter()] {
        started = true;
        while (!release)
            QThread::msleep(1);
        QThread::msleep(20);
        finished = true;
    }));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(pool.Start([&, token = group.Enter()] { ++queuedRan; }));
    while (!started)
        QThread::msleep(1);
    EXPECT_EQ(group.Count(), 4);
    EXPECT_FALSE(group.Wait(10));

    std::thread releaser([&] {
        QThread::msleep(30);
        release = true;
    });
    pool.Shutdown();
    releaser.join();
    EXPECT_TRUE(finished.load()) << "the shutdown returned before the running job ended";
    EXPECT_EQ(queuedRan.load(), 0) << "queued work ran after the shutdown began";
    EXPECT_TRUE(group.Wait(1000)) << "dropped jobs still count for their owner";
    EXPECT_EQ(group.Count(), 0);

    EXPECT_TRUE(pool.IsShutDown());
    EXPECT_FALSE(pool.Start([&] { ++queuedRan; }));
    EXPECT_FALSE(pool.TryStart([&] { ++queuedRan; }));
    QThread::msleep(20);
    EXPECT_EQ(queuedRan.load(), 0);
}
