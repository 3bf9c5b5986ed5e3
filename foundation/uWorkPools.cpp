#include "uWorkPools.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

TWorkPool::TWorkPool(int maxThreads)
{
    m_pool.setMaxThreadCount(std::max(1, maxThreads));
}

bool TWorkPool::Start(std::function<void()> job)
{
    QReadLocker l(&m_lock);
    if (m_closed)
        return false;
    // Once the shutdown begins, a job not started yet is skipped: its captures go with it.
    m_pool.start([dropping = m_dropping, job = std::move(job)] {
        if (!dropping->load())
            job();
    });
    return true;
}

void TWorkPool::StartOrRun(std::function<void()> job)
{
    {
        QReadLocker l(&m_lock);
        if (!m_closed) {
            m_pool.start(std::move(job));
            return;
        }
    }
    job();
}

bool TWorkPool::TryStart(std::function<void()> job)
{
    QReadLocker l(&m_lock);
    if (m_closed)
        return false;
    return m_pool.tryStart(std::move(job));  // started at once: nothing to drop
}

void TWorkPool::SetMaxThreadCount(int threads) { m_pool.setMaxThreadCount(std::max(1, threads)); }

int TWorkPool::MaxThreadCount() const { return m_pool.maxThreadCount(); }

bool TWorkPool::WaitForDone(int msecs) { return m_pool.waitForDone(msecs); }

void TWorkPool::Shutdown()
{
    {
        QWriteLocker l(&m_lock);
        m_closed = true;
        m_dropping->store(true);
    }
    m_pool.waitForDone();
}

bool TWorkPool::IsShutDown() const
{
    QReadLocker l(&m_lock);
    return m_closed;
}

TWorkPools::TWorkPools(int decodeThreads, int ioThreads, int helperThreads)
    : m_decode(decodeThreads), m_io(ioThreads), m_helper(helperThreads)
{
}

void TWorkPools::Shutdown()
{
    m_decode.Shutdown();
    m_io.Shutdown();
    m_helper.Shutdown();
}

TWorkPools& WorkPools()
{
    // The pools live to the end of the process (they are never destroyed, so no static of the
    // program's end can run before them); the shutdown empties them while everything still
    // exists. Reading and writing files gains little from more than a few threads at once.
    static TWorkPools* p = [] {
        const int cores = QThread::idealThreadCount();
        auto* pools = new TWorkPools(cores, std::clamp(cores / 2, 2, 4), cores);
        qAddPostRoutine(ShutdownWorkPools);
        return pools;
    }();
    return *p;
}

TWorkPool& DecodePool() { return WorkPools().Decode(); }

TWorkPool& IOPool() { return WorkPools().IO(); }

TWorkPool& HelperPool() { return WorkPools().Helper(); }

void ShutdownWorkPools() { WorkPools().Shutdown(); }

// ---------------------------------------------------------------------------------------------

TWorkGroup::TWorkGroup() : m_state(std::make_shared<State>()) {}

std::shared_ptr<void> TWorkGroup::Enter()
{
    struct Token {
        explicit Token(std::shared_ptr<State> s) : state(std::move(s)) {}
        Token(const Token&) = delete;
        std::shared_ptr<State> state;
        ~Token()
        {
            QMutexLocker l(&state->mutex);
            if (--state->count == 0)
                state->idle.wakeAll();
        }
    };
    {
        QMutexLocker l(&m_state->mutex);
        ++m_state->count;
    }
    return std::make_shared<Token>(m_state);
}

bool TWorkGroup::Wait(int msecs)
{
    QDeadlineTimer deadline(msecs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(msecs));
    QMutexLocker l(&m_state->mutex);
    while (m_state->count > 0)
        if (!m_state->idle.wait(&m_state->mutex, deadline))
            return m_state->count == 0;
    return true;
}

int TWorkGroup::Count() const
{
    QMutexLocker l(&m_state->mutex);
    return m_state->count;
}

// ---------------------------------------------------------------------------------------------

TWorkStrand::TWorkStrand(TWorkPool& pool) : m_pool(pool), m_state(std::make_shared<State>()) {}

void TWorkStrand::Post(std::function<void()> job)
{
    {
        QMutexLocker l(&m_state->mutex);
        m_state->jobs.push_back(std::move(job));
        if (m_state->running)
            return;  // the running drain takes it in its turn
        m_state->running = true;
    }
    // Refused once the pool is shut down: the caller drains, so the jobs still run in order.
    m_pool.StartOrRun([state = m_state] { drain(state); });
}

void TWorkStrand::drain(const std::shared_ptr<State>& state)
{
    for (;;) {
        std::function<void()> job;
        {
            QMutexLocker l(&state->mutex);
            if (state->jobs.empty()) {
                state->running = false;
                state->idle.wakeAll();
                return;
            }
            job = std::move(state->jobs.front());
            state->jobs.pop_front();
        }
        job();
    }
}

bool TWorkStrand::Wait(int msecs)
{
    QDeadlineTimer deadline(msecs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(msecs));
    QMutexLocker l(&m_state->mutex);
    while (m_state->running)
        if (!m_state->idle.wait(&m_state->mutex, deadline))
            return !m_state->running;
    return true;
}
