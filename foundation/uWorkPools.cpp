#include "uWorkPools.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

TWorkPool::TWorkPool(int maxThreads) { m_pool.setMaxThreadCount(std::max(1, maxThreads)); }

bool TWorkPool::Start(std::function<void()> job)
{
    QReadLocker l(&m_lock);
    if (m_closed)
        return false;
    m_pool.start(std::move(job));
    return true;
}

bool TWorkPool::TryStart(std::function<void()> job)
{
    QReadLocker l(&m_lock);
    if (m_closed)
        return false;
    return m_pool.tryStart(std::move(job));
}

void TWorkPool::SetMaxThreadCount(int threads) { m_pool.setMaxThreadCount(std::max(1, threads)); }

int TWorkPool::MaxThreadCount() const { return m_pool.maxThreadCount(); }

bool TWorkPool::WaitForDone(int msecs) { return m_pool.waitForDone(msecs); }

void TWorkPool::Shutdown()
{
    {
        QWriteLocker l(&m_lock);
        m_closed = true;
    }
    m_pool.clear();
    m_pool.waitForDone();
}

bool TWorkPool::IsShutDown() const
{
    QReadLocker l(&m_lock);
    return m_closed;
}

namespace {
// The pools live to the end of the process (they are never destroyed, so no static of the
// program's end can run before them); the shutdown empties them while everything still exists.
struct TWorkPools {
    TWorkPool decode{QThread::idealThreadCount()};
    TWorkPool helper{QThread::idealThreadCount()};
    TWorkPools() { qAddPostRoutine(ShutdownWorkPools); }
};

TWorkPools& pools()
{
    static TWorkPools* p = new TWorkPools;
    return *p;
}
}

TWorkPool& DecodePool() { return pools().decode; }

TWorkPool& HelperPool() { return pools().helper; }

void ShutdownWorkPools()
{
    // Decodes take helpers in: the helpers stay until the decodes are done.
    pools().decode.Shutdown();
    pools().helper.Shutdown();
}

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
