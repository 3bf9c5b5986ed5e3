/*
 * Runs one piece of work at a time on its own thread and keeps the window in step with it.
 * startWork disables the commands, takes the busy flag and starts the thread; the work reports
 * through TJobContext, which posts queued calls to the runner. The thread's finished signal is
 * queued behind those calls, so workEnded restores the window and runs the finish step last.
 * Stopping is cooperative: Stop raises a shared atomic flag that the work has to poll. The
 * runner's own methods belong to the GUI thread.
 */
#include "uJobRun.h"

#include <QAction>
#include <QCoreApplication>
#include <QProgressBar>
#include <QProgressDialog>
#include <QThread>
#include <QWidget>

#include "uHost.h"
#include "uTextUtils.h"

// Raised once per run in startWork and lowered once, either in workEnded or in the destructor.
std::atomic<int> TJobRunner::s_running{0};

namespace {
// Disables each command; what each was before.
template <typename T>
QList<bool> disableAll(const QList<QPointer<T>>& commands)
{
    QList<bool> was;
    for (const QPointer<T>& c : commands) {
        // A command that is already gone still gets an entry, so that both lists keep the same
        // indexes for restoreAll.
        was << (c && c->isEnabled());
        if (c)
            c->setEnabled(false);
    }
    return was;
}

template <typename T>
void restoreAll(const QList<QPointer<T>>& commands, const QList<bool>& was)
{
    // A command added during the run has no saved state; value() then falls back to true and it
    // ends up enabled.
    for (int i = 0; i < commands.size(); ++i)
        if (commands[i])
            commands[i]->setEnabled(was.value(i, true));
}

template <typename T>
void enableAll(const QList<QPointer<T>>& commands, bool on)
{
    for (const QPointer<T>& c : commands)
        if (c)
            c->setEnabled(on);
}
}  // namespace

// ---- Context ----------------------------------------------------------------------------

void TJobContext::Log(const QString& line) const
{
    // The lambda takes the runner pointer and a copy of the line, not this context, which may be
    // gone when the queued call runs.
    TJobRunner* r = m_runner;
    QMetaObject::invokeMethod(r, [r, line] { r->logLine(line); }, Qt::QueuedConnection);
}

void TJobContext::Range(int maximum) const
{
    TJobRunner* r = m_runner;
    QMetaObject::invokeMethod(r, [r, maximum] { r->ShowRange(maximum); }, Qt::QueuedConnection);
}

void TJobContext::Progress(int value) const
{
    TJobRunner* r = m_runner;
    QMetaObject::invokeMethod(r, [r, value] { r->ShowValue(value); }, Qt::QueuedConnection);
}

void TJobContext::Notify(std::function<void()> onGui) const
{
    QMetaObject::invokeMethod(m_runner, std::move(onGui), Qt::QueuedConnection);
}

// ---- Summary ----------------------------------------------------------------------------

QString TJobSummary::CountsText() const
{
    QString text = Title + QStringLiteral(": [") + IntToStrThousands(Done) + QStringLiteral("] ") + Unit + QStringLiteral(" done");
    if (Failed > 0)
        text += QStringLiteral(", [") + IntToStrThousands(Failed) + QStringLiteral("] failed");
    if (Skipped > 0)
        text += QStringLiteral(", [") + IntToStrThousands(Skipped) + QStringLiteral("] skipped");
    return text;
}

void ReportJobSummary(IHost& host, const TJobSummary& s)
{
    QString text = s.CountsText();
    if (s.Stopped)
        text += QStringLiteral(" - stopped");
    // A failure of the whole run takes precedence over single failed items: the status line gives
    // the reason, and the counts appear in the warning only.
    if (!s.Error.isEmpty()) {
        host.ShowStatus(s.Title + QStringLiteral(": ") + s.Error);
        host.Warn(s.Title + QStringLiteral(" failed: ") + s.Error + QStringLiteral("\n\n") + text);
        return;
    }
    if (s.Failed > 0) {
        // With Failed = 3 and FailedText "pages not read" the line is "Title: [3] pages not read,
        // see the log".
        host.ShowStatus(s.FailedText.isEmpty() ? text + QStringLiteral(" - see the log")
                                               : s.Title + QStringLiteral(": [") + IntToStrThousands(s.Failed)
                                                     + QStringLiteral("] ") + s.FailedText + QStringLiteral(", see the log"));
        host.Warn(text + QStringLiteral(".\nSee the log for each failure."));
        return;
    }
    host.ShowStatus(text);
}

// ---- Runner -----------------------------------------------------------------------------

TJobRunner::TJobRunner(IHost& host, QWidget* window, QObject* parent)
    : QObject(parent), m_host(host), m_window(window)
{
    // The program asks running work to stop when it is being closed.
    m_host.OnStopRequested(this, [this] { Stop(); });
}

TJobRunner::~TJobRunner()
{
    if (!m_thread)
        return;
    // Only while the window or the program goes away: the host may be going too, so it is not
    // called any more.
    m_stop->store(true);
    // The work holds a raw pointer to this runner and writes m_workError, so the thread must have
    // ended before any member goes. Work that does not poll the flag holds up the destructor until
    // it returns.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    delete m_progressWindow;
    --s_running;
}

void TJobRunner::SetProgressBar(QProgressBar* bar)
{
    m_bar = bar;
}

void TJobRunner::AddCommands(const QList<QAction*>& actions)
{
    for (QAction* a : actions)
        m_actions << a;
}

void TJobRunner::AddControls(const QList<QWidget*>& widgets)
{
    for (QWidget* w : widgets)
        m_widgets << w;
}

void TJobRunner::AddStopCommands(const QList<QAction*>& actions, const QList<QWidget*>& widgets)
{
    for (QAction* a : actions) {
        m_stopActions << a;
        // Commands may be registered in the middle of a run, so they start in the state that fits
        // now. Unlike AddCommands, this dereferences the pointers, so none may be null.
        a->setEnabled(Running());
    }
    for (QWidget* w : widgets) {
        m_stopWidgets << w;
        w->setEnabled(Running());
    }
}

bool TJobRunner::startWork(std::function<void(const TJobContext&)> work, std::function<void()> finish)
{
    // m_thread marks a run until workEnded clears it. That happens before the finish step, so a
    // finish step can start the next job.
    if (m_thread)
        return false;
    ++s_running;
    // A fresh flag for each run, so that an earlier stop request does not reach the new work.
    m_stop = std::make_shared<std::atomic_bool>(false);
    m_finish = std::move(finish);
    m_closeWhenDone = false;
    m_range = 0;

    m_savedActions = disableAll(m_actions);
    m_savedWidgets = disableAll(m_widgets);
    setStopCommands(true);
    if (m_bar)
        m_bar->setValue(0);
    if (m_holdsBusy) {
        m_host.SetBusy(true);
        // Remembered separately from m_holdsBusy, so that the flag is given back exactly when this
        // run took it, even if the setting changes meanwhile.
        m_busyHeld = true;
    }
    if (!m_windowLabel.isEmpty()) {
        m_progressWindow = new QProgressDialog(m_windowLabel, QStringLiteral("&Stop"), 0, 1, m_window);
        m_progressWindow->setWindowTitle(m_host.ApplicationTitle());
        // Not modal: a modal progress window pumps events on every step. The busy flag and the
        // disabled commands keep the program from starting the work again meanwhile.
        m_progressWindow->setWindowModality(Qt::NonModal);
        // With auto close and auto reset on, reaching the maximum would hide the window although
        // the work may still be running.
        m_progressWindow->setAutoClose(false);
        m_progressWindow->setAutoReset(false);
        m_progressWindow->setMinimumDuration(300);
        connect(m_progressWindow, &QProgressDialog::canceled, this, &TJobRunner::Stop);
    }

    TJobContext context;
    context.m_runner = this;
    context.m_stop = m_stop;
    m_workError.clear();
    QString* error = &m_workError;  // read only after the thread has ended
    m_thread = QThread::create([work = std::move(work), context, error] {
        // An exception must not leave the thread's function, so it becomes a text that WorkError()
        // returns after the run.
        try {
            work(context);
        } catch (const std::exception& e) {
            *error = QString::fromLocal8Bit(e.what());
        } catch (...) {
            *error = QStringLiteral("unknown failure");
        }
    });
    // Queued behind every line and step the work sent before it ended.
    connect(m_thread, &QThread::finished, this, &TJobRunner::workEnded, Qt::QueuedConnection);
    // Emitted before the thread starts, so listeners see Running() as true and no report can come
    // ahead of them.
    emit started();
    m_thread->start();
    return true;
}

void TJobRunner::Stop()
{
    if (!m_thread)
        return;
    m_stop->store(true);
    setStopCommands(false);
    if (m_progressWindow)
        m_progressWindow->setLabelText(QStringLiteral("Stopping..."));
    if (m_busyEndsAtStop)
        releaseBusy();
    emit stopRequested();
}

void TJobRunner::Wait()
{
    if (!m_thread)
        return;
    m_thread->wait();
    // Everything the work sent, and the note that it ended, is queued for this object.
    QCoreApplication::sendPostedEvents(this);
    // Does the work only if the queued finished signal has not already done it during the delivery
    // above.
    workEnded();
}

bool TJobRunner::MayClose()
{
    if (!m_thread)
        return true;
    m_closeWhenDone = true;
    Stop();
    return false;
}

void TJobRunner::workEnded()
{
    // Both the finished signal and Wait lead here; a null thread means that the run has been wound
    // up and its finish step taken.
    if (!m_thread)
        return;
    // The finished signal is sent shortly before the thread has really ended, and a QThread must
    // not be deleted while it runs.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    delete m_progressWindow;
    m_progressWindow = nullptr;

    // Restored before the finish step, so that states the finish step sets itself are not
    // overwritten.
    restoreAll(m_actions, m_savedActions);
    restoreAll(m_widgets, m_savedWidgets);
    setStopCommands(false);
    if (m_bar)
        m_bar->setValue(0);
    releaseBusy();
    if (m_hostProgress)
        m_host.ProgressEnd();

    // The finish step may delete this runner, for instance along with its window. Whatever is
    // needed afterwards is therefore copied to locals, and members are touched only while self is
    // set.
    QPointer<TJobRunner> self(this);
    const bool close = m_closeWhenDone;
    QPointer<QWidget> window = m_window;
    // Moved out first, because a finish step that starts another job assigns m_finish while it is
    // itself still running.
    std::function<void()> finish = std::move(m_finish);
    m_finish = nullptr;
    // Lowered before the finish step: if that deletes the runner, the destructor finds no thread
    // and does not count down again.
    --s_running;
    if (finish)
        finish();
    if (self) {
        m_closeWhenDone = false;
        emit finished();
    }
    if (close && window)
        window->close();
}

void TJobRunner::setStopCommands(bool on)
{
    enableAll(m_stopActions, on);
    enableAll(m_stopWidgets, on);
}

void TJobRunner::releaseBusy()
{
    if (!m_busyHeld)
        return;
    // Cleared before the host is called, so a second call, such as workEnded after Stop, does not
    // release the flag twice.
    m_busyHeld = false;
    m_host.SetBusy(false);
}

void TJobRunner::logLine(const QString& line)
{
    if (m_log)
        m_log(line);
}

void TJobRunner::ShowRange(int maximum)
{
    m_range = maximum;
    // A QProgressBar with the range 0..0 shows a moving busy indicator, which suits a total that
    // is not known; the progress window keeps a maximum of at least 1 instead.
    if (m_bar)
        m_bar->setRange(0, qMax(0, maximum));
    if (m_progressWindow)
        m_progressWindow->setMaximum(qMax(1, maximum));
    if (m_hostProgress)
        m_host.ProgressBegin(maximum);
}

void TJobRunner::ShowValue(int value)
{
    if (m_bar)
        m_bar->setValue(value);
    if (m_progressWindow)
        m_progressWindow->setValue(qMin(value, m_progressWindow->maximum()));
    if (m_hostProgress)
        m_host.ProgressStep(value);
}

void TJobRunner::ShowProgress(int done, int total)
{
    // The range is set again only when the total changes. With a total of 10, done = 4 sets 0..10
    // and then 4, done = 5 only moves the value, and done = 12 is shown as 10.
    if (total != m_range)
        ShowRange(total);
    ShowValue(qMin(done, total));
}

int TJobRunner::RunningJobs()
{
    return s_running.load();
}
