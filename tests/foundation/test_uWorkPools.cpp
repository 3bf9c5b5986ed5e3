// Shutting a worker pool down: running work finishes, queued work is dropped (releasing what
// its jobs hold, so an owner waiting for its own jobs is not left waiting), new work is refused.
#include <gtest/gtest.h>

#include <QThread>

#include "foundation/uWorkPools.h"

#include <atomic>
#include <numeric>
#include <vector>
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

// The program's pools shut down in order: work still queued is dropped, must-finish work (also
// what the last running decode hands to the I/O pool) all runs, a strand's in its order, the
// helpers serve a running decode to its end; after the shutdown must-finish work runs on the
// caller's thread instead of being lost.
TEST(WorkPools, ServiceShutdownDropsDecodesFinishesIOAndKeepsHelpersToTheEnd)
{
    TWorkPools pools(1, 1, 2);
    TWorkStrand strand(pools.IO());
    std::atomic<bool> decodeStarted = false, release = false, helperRan = false, handedOver = false;
    std::atomic<int> decodesDropped = 0, queuedDecodesRan = 0, ioRan = 0, queuedHashesRan = 0;
    QMutex orderMutex;
    std::vector<int> order;

    ASSERT_TRUE(pools.Decode().Start([&] {
        decodeStarted = true;
        while (!release)
            QThread::msleep(1);
        // A running decode still gets its helpers and can hand its result to the I/O pool.
        TWorkGroup helpers;
        EXPECT_TRUE(pools.Helper().Start([&, t = helpers.Enter()] {
            QThread::msleep(20);
            helperRan = true;
        }));
        helpers.Wait();
        pools.IO().StartOrRun([&] {
            QThread::msleep(10);
            handedOver = true;
        });
    }));
    struct Dropped {
        explicit Dropped(std::atomic<int>* c) : count(c) {}
        std::atomic<int>* count;
        ~Dropped() { ++*count; }
    };
    for (int i = 0; i < 3; ++i) {
        auto marker = std::make_shared<Dropped>(&decodesDropped);
        ASSERT_TRUE(pools.Decode().Start([&, marker] { ++queuedDecodesRan; }));
    }
    QFuture<int> droppedFuture = pools.Decode().Run([] { return 7; });
    // I/O: one slow job in front, then droppable work (hashes), must-finish work and strand jobs.
    ASSERT_TRUE(pools.IO().Start([&] {
        while (!pools.IO().IsShutDown())
            QThread::msleep(1);
        QThread::msleep(20);
        ++ioRan;
    }));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(pools.IO().Start([&] { ++queuedHashesRan; }));
        pools.IO().StartOrRun([&] { ++ioRan; });
    }
    for (int i = 0; i < 20; ++i)
        strand.Post([&, i] {
            QMutexLocker l(&orderMutex);
            order.push_back(i);
        });
    while (!decodeStarted)
        QThread::msleep(1);

    std::thread releaser([&] {
        QThread::msleep(30);
        release = true;
    });
    pools.Shutdown();
    releaser.join();

    EXPECT_TRUE(helperRan.load()) << "the helpers went before the decode that used them";
    EXPECT_TRUE(handedOver.load()) << "work a finishing decode handed to the I/O pool was lost";
    EXPECT_EQ(queuedDecodesRan.load(), 0) << "queued decodes ran after the shutdown began";
    EXPECT_EQ(decodesDropped.load(), 3) << "the dropped decodes' captures were not released";
    EXPECT_TRUE(droppedFuture.isFinished()) << "a dropped job's future never ends";
    EXPECT_TRUE(droppedFuture.isCanceled());
    EXPECT_EQ(droppedFuture.resultCount(), 0);
    EXPECT_EQ(ioRan.load(), 4) << "must-finish I/O work was dropped at the shutdown";
    EXPECT_EQ(queuedHashesRan.load(), 0) << "queued droppable I/O work ran after the shutdown began";
    std::vector<int> expected(20);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected) << "strand jobs lost or out of order";

    // After the shutdown: decode work refused, must-finish work done on the caller's thread.
    EXPECT_FALSE(pools.Decode().Start([&] { ++queuedDecodesRan; }));
    const QFuture<int> refused = pools.Decode().Run([] { return 1; });
    EXPECT_TRUE(refused.isFinished() && refused.isCanceled());
    const auto caller = std::this_thread::get_id();
    std::thread::id ranOn;
    pools.IO().StartOrRun([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, caller);
    strand.Post([&] { order.push_back(20); });
    EXPECT_TRUE(strand.Wait(0));
    EXPECT_EQ(order.size(), 21u);
}

// A future of a running job carries its results; cancelling a queued job skips it.
TEST(WorkPools, RunHandsResultsBackAndSkipsCancelledJobs)
{
    TWorkPool pool(1);
    std::atomic<bool> release = false, skippedRan = false;
    QFuture<QString> first = pool.Run([&] {
        while (!release)
            QThread::msleep(1);
        return QStringLiteral("done");
    });
    QFuture<void> skipped = pool.Run([&] { skippedRan = true; });
    QFuture<int> several = pool.RunWithPromise<int>([](QPromise<int>& p) {
        p.addResult(1);
        p.addResult(2);
    });
    skipped.cancel();
    release = true;
    first.waitForFinished();
    several.waitForFinished();
    skipped.waitForFinished();
    EXPECT_EQ(first.result(), QStringLiteral("done"));
    EXPECT_EQ(several.results(), QList<int>({1, 2}));
    EXPECT_FALSE(skippedRan.load());
}
