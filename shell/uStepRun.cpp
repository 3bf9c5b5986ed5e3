#include "uStepRun.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "foundation/uHost.h"

TStepRun* TStepRun::Start(IHost& host, QObject* context, int count, std::function<void(int)> step,
                          std::function<void(bool)> done)
{
    return new TStepRun(host, context, count, std::move(step), std::move(done));
}

TStepRun::TStepRun(IHost& host, QObject* context, int count, std::function<void(int)> step,
                   std::function<void(bool)> done)
    : QObject(context), m_host(host), m_count(std::max(0, count)), m_step(std::move(step)), m_done(std::move(done))
{
    m_host.SetBusy(true);
    // A range of at least one: an empty range would leave the bar running as "busy" after the end.
    m_host.ProgressBegin(std::max(1, m_count - 1));
    m_host.OnStopRequested(this, [this] { Stop(); });
    QTimer::singleShot(0, this, &TStepRun::next);
}

// The context goes with the host (the commands of a window go with the window): a run cut
// short that way leaves the host alone, as it may be half destroyed by then.
TStepRun::~TStepRun() = default;

void TStepRun::Stop()
{
    m_stop = true;
}

void TStepRun::next()
{
    if (m_stop || m_index >= m_count) {
        finish(m_stop && m_index < m_count);
        return;
    }
    const int i = m_index++;
    m_host.ProgressStep(i);
    const QPointer<TStepRun> alive(this);
    m_step(i);
    if (alive)  // a step may close what the run belongs to
        QTimer::singleShot(0, this, &TStepRun::next);
}

void TStepRun::finish(bool stopped)
{
    m_running = false;
    m_host.ProgressEnd();
    m_host.SetBusy(false);
    if (m_done)
        m_done(stopped);
    emit finished(stopped);
    deleteLater();
}
