#pragma once
// The running job of a window (the batch windows, the stamper, the generators): one place that
// starts the work on a thread of its own with its inputs taken by value, carries its log lines
// and progress back to the window in the order they were sent, offers Stop, disables the
// window's commands while the work runs and sets them back afterwards, holds the program's busy
// flag, refuses to let the window close under the work (it stops the work and closes the window
// once the work has ended) and ends with a finish step on the GUI thread.
//
// The work never touches a widget: it reports through the TJobContext it is given.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class IHost;
class QAction;
class QProgressBar;
class QProgressDialog;
class QThread;
class QTimer;
class QWidget;
class TJobRunner;

// What the work of a job sees. Safe to use from the work's thread; what it reports reaches the
// window in the order it was sent, and all of it before the finish step.
class TJobContext {
public:
    bool StopRequested() const { return m_stop->load(); }
    const std::atomic_bool& StopFlag() const { return *m_stop; }
    // A line for the window's log.
    void Log(const QString& line) const;
    // The progress bars' range (0..maximum) and value.
    void Range(int maximum) const;
    void Progress(int value) const;
    // Runs onGui on the GUI thread, in order with the lines and steps (for a window's own
    // displays, such as a second progress bar).
    void Notify(std::function<void()> onGui) const;

private:
    friend class TJobRunner;
    // Outlives the work: the runner waits for its thread before it goes.
    TJobRunner* m_runner = nullptr;
    std::shared_ptr<std::atomic_bool> m_stop;
};

// How a run ended, for its final message. A run with failures, or one that failed as a whole,
// never ends with a success message.
struct TJobSummary {
    TJobSummary() = default;
    TJobSummary(QString title, int done, int failed, int skipped, bool stopped, QString failedText = {})
        : Title(std::move(title)), Done(done), Failed(failed), Skipped(skipped), Stopped(stopped),
          FailedText(std::move(failedText))
    {
    }

    QString Title;      // what ran; heads the messages ("Batch Convert")
    int Done = 0;       // items finished
    int Failed = 0;     // items that failed
    int Skipped = 0;    // items left alone on purpose
    bool Stopped = false;
    QString Error;      // why the run failed as a whole (nothing was made)
    QString Unit = QStringLiteral("files");
    // The status line of a run with failures: "Title: [n] " + FailedText + ", see the log"
    // (when empty, the counts followed by " - see the log").
    QString FailedText;

    bool Succeeded() const { return Failed == 0 && Error.isEmpty(); }
    // "Title: [2] files done, [1] failed, [3] skipped" (zero counts left out after the first).
    QString CountsText() const;
};

// Shows the outcome: a status line; a warning with the counts when anything failed (or the run
// failed as a whole); a stopped run says so.
void ReportJobSummary(IHost& host, const TJobSummary& summary);

class TJobRunner : public QObject {
    Q_OBJECT
public:
    // window: the window the job belongs to (parent of the progress window, closed after a run
    // when a close was asked for during it); may be null.
    TJobRunner(IHost& host, QWidget* window, QObject* parent = nullptr);
    // Stops the work and waits for it; no finish step runs then, and the host is not called
    // (it may be going away itself).
    ~TJobRunner() override;

    // Commands and controls disabled while a job runs; each is set back to what it was before.
    void AddCommands(const QList<QAction*>& actions);
    void AddControls(const QList<QWidget*>& widgets);
    // Stop commands: enabled only while a job runs and Stop has not been pressed.
    void AddStopCommands(const QList<QAction*>& actions, const QList<QWidget*>& widgets = {});
    // Where log lines go (in order, on the GUI thread).
    void SetLog(std::function<void(const QString&)> addLog) { m_log = std::move(addLog); }
    // A progress bar of the window that follows the job (back at 0 afterwards).
    void SetProgressBar(QProgressBar* bar);
    // Whether the run holds the program's busy flag and drives its progress bar (both on).
    void SetHoldsBusy(bool on) { m_holdsBusy = on; }
    void SetDrivesHostProgress(bool on) { m_hostProgress = on; }
    // Stop gives the busy flag back at once instead of when the work has ended (the window's
    // own commands stay disabled until then).
    void SetBusyEndsAtStop(bool on) { m_busyEndsAtStop = on; }
    // Shows a progress window with the label and a Stop button while the job runs (for jobs
    // whose window has no bar of its own); it appears only when the work takes a moment.
    void SetProgressWindow(const QString& label) { m_windowLabel = label; }

    bool Running() const { return m_thread != nullptr; }
    // A close was asked for during the run: the window closes after the finish step.
    bool CloseAsked() const { return m_closeWhenDone; }
    // Why the last job's work ended by throwing; empty when it returned.
    QString WorkError() const { return m_workError; }
    // Runs work(context) on a thread of its own; finish(result) runs on the GUI thread after the
    // last log line and progress step arrived, with the commands already set back. Work that
    // throws ends the job too: finish then gets a default result and WorkError() says why.
    // False (and nothing started) while a job runs.
    template <typename R>
    bool Start(std::function<R(const TJobContext&)> work, std::function<void(R&)> finish)
    {
        auto result = std::make_shared<std::optional<R>>();
        return startWork([work = std::move(work), result](const TJobContext& c) { result->emplace(work(c)); },
                         [finish = std::move(finish), result] {
                             if (!*result)
                                 result->emplace();
                             if (finish)
                                 finish(**result);
                         });
    }
    bool StartVoid(std::function<void(const TJobContext&)> work, std::function<void()> finish)
    {
        return startWork(std::move(work), std::move(finish));
    }
    // Asks the work to stop at its next check.
    void Stop();
    // Waits for the work to end, then delivers what it sent and runs the finish step at once
    // (a tab being closed waits so; tests too).
    void Wait();
    // For a window's close: true when no job runs. Otherwise the job is asked to stop and the
    // window is closed once it has ended (after the finish step); false then.
    bool MayClose();

    // Shows the range 0..maximum, a value, or done of total (for work that counts in shared
    // counters) on the bars.
    void ShowRange(int maximum);
    void ShowValue(int value);
    void ShowProgress(int done, int total);

    // Jobs of all runners started and not yet finished (tests wait for them).
    static int RunningJobs();

signals:
    void started();
    // Stop was pressed (or the program asked for it) while the job runs.
    void stopRequested();
    // After the finish step.
    void finished();

private:
    friend class TJobContext;
    bool startWork(std::function<void(const TJobContext&)> work, std::function<void()> finish);
    void workEnded();
    void logLine(const QString& line);
    void releaseBusy();
    void setStopCommands(bool on);

    IHost& m_host;
    QPointer<QWidget> m_window;
    QList<QPointer<QAction>> m_actions;
    QList<QPointer<QWidget>> m_widgets;
    QList<QPointer<QAction>> m_stopActions;
    QList<QPointer<QWidget>> m_stopWidgets;
    QList<bool> m_savedActions, m_savedWidgets;
    std::function<void(const QString&)> m_log;
    QPointer<QProgressBar> m_bar;
    bool m_holdsBusy = true;
    bool m_hostProgress = true;
    bool m_busyEndsAtStop = false;
    bool m_busyHeld = false;
    QString m_windowLabel;
    QProgressDialog* m_progressWindow = nullptr;
    int m_range = 0;

    QThread* m_thread = nullptr;
    std::shared_ptr<std::atomic_bool> m_stop;
    std::function<void()> m_finish;
    bool m_closeWhenDone = false;
    QString m_workError;
    static std::atomic<int> s_running;
};
