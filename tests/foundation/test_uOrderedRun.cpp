// The ordered runner: commits in list order whatever order workers finish in, keeps no more
// items in flight than allowed, and on a stop hands every uncommitted result to discard.
#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <mutex>
#include <set>

#include "foundation/uOrderedRun.h"

TEST(OrderedRun, CommitsInOrderWithinTheWindowAndDiscardsWhatAStopLeaves)
{
    struct Case {
        int threads, window, stopAt;
    };
    const Case cases[] = {{1, 0, -1}, {4, 0, -1}, {8, 3, -1}, {4, 0, 10}, {6, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, window " << c.window << ", stop at " << c.stopAt);
        constexpr int count = 40;
        TOrderedRunOptions o;
        o.Threads = c.threads;
        o.MaxInFlight = c.window;
        const int window = c.window > 0 ? c.window : c.threads * 2;
        std::atomic<int> committedUpTo{-1};
        std::atomic<int> worstAhead{0};
        std::mutex lock;
        std::set<int> prepared, discarded;
        std::vector<int> committed;
        const bool stopped = RunInOrder<int>(
            count, o,
            [&](int i) {
                // Later items finish first, so order can only come from the runner.
                QThread::usleep(unsigned((count - i) % 7) * 300);
                const int ahead = i - committedUpTo.load();
                for (int w = worstAhead.load(); ahead > w && !worstAhead.compare_exchange_weak(w, ahead);) {
                }
                std::lock_guard<std::mutex> g(lock);
                prepared.insert(i);
                return i * 10;
            },
            [&](int i, int& r) {
                EXPECT_EQ(r, i * 10);
                if (i == c.stopAt)
                    return false;
                committed.push_back(i);
                committedUpTo = i;
                return true;
            },
            [&](int& r) {
                std::lock_guard<std::mutex> g(lock);
                discarded.insert(r / 10);
            });
        EXPECT_EQ(stopped, c.stopAt >= 0);
        const int end = c.stopAt >= 0 ? c.stopAt : count;
        ASSERT_EQ(int(committed.size()), end);
        for (int i = 0; i < end; ++i)
            EXPECT_EQ(committed[size_t(i)], i);
        if (c.threads > 1)
            EXPECT_LE(worstAhead.load(), window);
        // Every prepared result is either committed or discarded (the stopping one included).
        std::set<int> accounted(committed.begin(), committed.end());
        accounted.insert(discarded.begin(), discarded.end());
        EXPECT_EQ(accounted, prepared);
        if (c.stopAt >= 0)
            EXPECT_LE(int(prepared.size()), c.stopAt + 1 + window);
    }
}
