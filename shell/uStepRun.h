#pragma once
// Work that must happen on the GUI thread item by item (opening tabs, one per path) without
// holding the GUI for the whole list: one step per turn of the event loop, in list order, so
// that painting and input go on in between. The host shows the progress and is busy while the
// run lasts; its Stop ends the run before the next step.
#include <QObject>
#include <functional>

class IHost;

class TStepRun : public QObject {
    Q_OBJECT
public:
    // Starts a run of count steps: step(0) .. step(count - 1), the first on the next turn of
    // the event loop; done(stopped) follows the last step or the stop. The run belongs to
    // context, which must not outlive the host; it ends silently (done not called, the host
    // not touched) when context goes first. The next step is
    // queued only once the step before has returned, so a step that shows a modal window is
    // never entered twice.
    static TStepRun* Start(IHost& host, QObject* context, int count, std::function<void(int index)> step,
                           std::function<void(bool stopped)> done = {});

    // Ends the run before its next step (done(true) follows on the next turn).
    void Stop();
    bool Running() const { return m_running; }

signals:
    void finished(bool stopped);

private:
    TStepRun(IHost& host, QObject* context, int count, std::function<void(int)> step, std::function<void(bool)> done);
    ~TStepRun() override;
    void next();
    void finish(bool stopped);

    IHost& m_host;
    int m_count = 0;
    int m_index = 0;
    bool m_stop = false;
    bool m_running = true;
    std::function<void(int)> m_step;
    std::function<void(bool)> m_done;
};
