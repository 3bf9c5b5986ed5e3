#pragma once
// The program's worker threads: a few pools owned by one service, shut down in order at the
// end of the program before the objects their jobs use go away.
//
//  - DecodePool(): decoding pictures for display (thumbnails, the viewer and what it decodes
//    ahead, comic pages, covers).
//  - IOPool(): reading, hashing and writing files. Work that must not be lost (a registry
//    written, a temporary folder removed) is started with StartOrRun or on a TWorkStrand.
//  - HelperPool(): threads a running job takes in to split its own work (the resampler). A
//    job of another pool may use it; it is shut down last.
//
// ShutdownWorkPools() empties the pools in order: decode, I/O, helpers. A pool being shut down
// refuses new work, drops the jobs queued with Start (nobody misses a decode or a hash once
// the program ends), still runs the queued must-finish jobs, and waits for the running ones;
// a must-finish job a decode hands to the I/O pool as it ends is still done. It runs by itself
// when the application object is destroyed (before Qt's own pools go); a program calls it
// earlier, once its windows are gone, so that no decode outlives the GUI. After it, Start
// answers false and the caller does the work itself or drops it.
#include <QFuture>
#include <QMutex>
#include <QPromise>
#include <QReadWriteLock>
#include <QThreadPool>
#include <QWaitCondition>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <type_traits>

class TWorkPool {
public:
    explicit TWorkPool(int maxThreads);
    TWorkPool(const TWorkPool&) = delete;
    TWorkPool& operator=(const TWorkPool&) = delete;

    // Queues the job; false (the job is not run) once the pool is shut down.
    bool Start(std::function<void()> job);
    // Queues work that must be done whatever happens: the shutdown still runs it, and once the
    // pool is shut down it runs at once on the calling thread.
    void StartOrRun(std::function<void()> job);
    // Runs the job only when a thread is free at once; false otherwise or once shut down.
    bool TryStart(std::function<void()> job);
    // The job's result through a future. A job the pool refuses or drops ends its future
    // finished and cancelled, without a result (check resultCount() before result()). A job
    // not yet started when its future is cancelled is skipped.
    template <typename Fn>
    auto Run(Fn fn) -> QFuture<std::invoke_result_t<Fn&>>;
    // The same for a job reporting through the promise (several results, cancellation).
    template <typename T, typename Fn>
    QFuture<T> RunWithPromise(Fn fn);
    void SetMaxThreadCount(int threads);
    int MaxThreadCount() const;
    // Blocks until no job is queued or running, at most msecs (-1: no limit); true when idle.
    bool WaitForDone(int msecs = -1);
    // Refuses new work, drops the queued jobs of Start (their captures are released), runs the
    // queued must-finish ones and waits for the running ones.
    void Shutdown();
    bool IsShutDown() const;
    // The threads themselves, for QtConcurrent's blocking maps (their caller takes part, so a
    // busy pool only slows them). Work started this way is not refused after the shutdown.
    QThreadPool* Threads() { return &m_pool; }

private:
    QThreadPool m_pool;
    std::shared_ptr<std::atomic<bool>> m_dropping = std::make_shared<std::atomic<bool>>(false);
    mutable QReadWriteLock m_lock;  // Start holds it shared, Shutdown exclusive
    bool m_closed = false;
};

// The program's pools, in the order of their shutdown. The program has one (below); tests make
// their own to shut down.
class TWorkPools {
public:
    TWorkPools(int decodeThreads, int ioThreads, int helperThreads);
    TWorkPool& Decode() { return m_decode; }
    TWorkPool& IO() { return m_io; }
    TWorkPool& Helper() { return m_helper; }
    // Decode first (its last jobs may hand work to the I/O pool or take helpers in), then the
    // I/O work to its end, the helpers last.
    void Shutdown();

private:
    TWorkPool m_decode, m_io, m_helper;
};

TWorkPools& WorkPools();
TWorkPool& DecodePool();
TWorkPool& IOPool();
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

// Runs its jobs one after another in the order they were posted, on the threads of a pool (the
// I/O pool), as must-finish work: a later write never loses to an earlier one, the caller never
// waits for the disk, and nothing posted is lost at the shutdown (once the pool is shut down, a
// job runs on the caller's thread).
class TWorkStrand {
public:
    explicit TWorkStrand(TWorkPool& pool);
    void Post(std::function<void()> job);
    // Blocks until every job posted so far has run, at most msecs (-1: no limit).
    bool Wait(int msecs = -1);

private:
    struct State {
        QMutex mutex;
        QWaitCondition idle;
        std::deque<std::function<void()>> jobs;
        bool running = false;
    };
    static void drain(const std::shared_ptr<State>& state);
    TWorkPool& m_pool;
    std::shared_ptr<State> m_state;
};

// ---------------------------------------------------------------------------------------------

template <typename T, typename Fn>
QFuture<T> TWorkPool::RunWithPromise(Fn fn)
{
    // The promise lives in the job: when the job is refused or dropped, the last copy goes and
    // the promise's end cancels and finishes the future, so nobody waits on it for ever.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    Start([promise, fn = std::move(fn)]() mutable {
        if (!promise->isCanceled())
            fn(*promise);
        promise->finish();
    });
    return future;
}

template <typename Fn>
auto TWorkPool::Run(Fn fn) -> QFuture<std::invoke_result_t<Fn&>>
{
    using R = std::invoke_result_t<Fn&>;
    return RunWithPromise<R>([fn = std::move(fn)](QPromise<R>& promise) mutable {
        if constexpr (std::is_void_v<R>)
            fn();
        else
            promise.addResult(fn());
    });
}
