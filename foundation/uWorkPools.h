#pragma once
// The program's worker threads: a few pools owned by one service, shut down in order at the
// end of the program before the objects their jobs use go away.
//
//  - DecodePool(): decoding pictures for display (thumbnails and the like).
//  - HelperPool(): threads a running job takes in to split its own work (the resampler). A
//    job of another pool may use it; it is shut down last.
//
// ShutdownWorkPools() refuses new work, drops what is queued and waits for what runs, pool by
// pool (decode first, helpers last). It runs by itself when the application object is
// destroyed (before Qt's own pools go); a program calls it earlier, once its windows are
// gone, so that no decode outlives the GUI. After it, Start answers false and the caller does
// the work itself or drops it.
#include <QMutex>
#include <QReadWriteLock>
#include <QThreadPool>
#include <QWaitCondition>
#include <functional>
#include <memory>

class TWorkPool {
public:
    explicit TWorkPool(int maxThreads);
    TWorkPool(const TWorkPool&) = delete;
    TWorkPool& operator=(const TWorkPool&) = delete;

    // Queues the job; false (the job is not run) once the pool is shut down.
    bool Start(std::function<void()> job);
    // Runs the job only when a thread is free at once; false otherwise or once shut down.
    bool TryStart(std::function<void()> job);
    void SetMaxThreadCount(int threads);
    int MaxThreadCount() const;
    // Blocks until no job is queued or running, at most msecs (-1: no limit); true when idle.
    bool WaitForDone(int msecs = -1);
    // Refuses new work, drops the queued jobs (their captures are released) and waits for the
    // running ones.
    void Shutdown();
    bool IsShutDown() const;
    // The threads themselves, for QtConcurrent's blocking maps (their caller takes part, so a
    // busy pool only slows them). Work started this way is not refused after the shutdown.
    QThreadPool* Threads() { return &m_pool; }

private:
    QThreadPool m_pool;
    mutable QReadWriteLock m_lock;  // Start holds it shared, Shutdown exclusive
    bool m_closed = false;
};

TWorkPool& DecodePool();
TWorkPool& HelperPool();
void ShutdownWorkPools();

// Counts the jobs one owner has handed to a shared pool, so that the owner can wait for its
// own jobs alone before it goes away. A job holds the token Enter returns (capture it in the
// job's function): it counts until the token is released, when the job has run or was
// dropped from the queue.
class TWorkGroup {
public:
    TWorkGroup();
    std::shared_ptr<void> Enter();
    // Blocks until no job of the group is left, at most msecs (-1: no limit); true when none is left.
    bool Wait(int msecs = -1);
    int Count() const;

private:
    struct State {
        QMutex mutex;
        QWaitCondition idle;
        int count = 0;
    };
    std::shared_ptr<State> m_state;
};
