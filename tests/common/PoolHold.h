#pragma once
// Keeps every thread of a worker pool busy until released, so a test can see that work it
// started has not been done on its own thread meanwhile.
#include <QSemaphore>
#include <memory>

#include "foundation/uWorkPools.h"

class TPoolHold {
public:
    explicit TPoolHold(TWorkPool& pool) : m_state(std::make_shared<State>()), m_threads(pool.MaxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i)
            pool.Start([s = m_state] {
                s->started.release();
                s->go.acquire();
            });
        m_held = m_state->started.tryAcquire(m_threads, 10000);
    }
    ~TPoolHold() { Release(); }
    // True when every thread of the pool was taken.
    bool Held() const { return m_held; }
    void Release()
    {
        if (!m_released)
            m_state->go.release(m_threads);
        m_released = true;
    }

private:
    struct State {
        QSemaphore started, go;
    };
    std::shared_ptr<State> m_state;
    int m_threads;
    bool m_held = false, m_released = false;
};
