#include "uGeneratorRun.h"

#include <QTimer>
#include <QWidget>

#include <memory>

#include "foundation/uHost.h"
#include "foundation/uJobRun.h"

void StartGeneratorJob(IHost& host, const QString& label, std::function<void(TGeneratorProgress&)> work,
                       std::function<void()> finish)
{
    // Owned by the main window, which stops and waits for the work when it goes first.
    auto* runner = new TJobRunner(host, host.ParentWidget(), host.ParentWidget());
    runner->SetProgressWindow(label);
    auto progress = std::make_shared<TGeneratorProgress>();
    QObject::connect(runner, &TJobRunner::stopRequested, runner, [progress] { progress->Stop = true; });
    // The work counts in shared counters; the bars follow them on a timer. The total grows
    // while the work finds its items, so the range is taken on each tick.
    auto* poll = new QTimer(runner);
    poll->setInterval(100);
    QObject::connect(poll, &QTimer::timeout, runner,
                     [runner, progress] { runner->ShowProgress(progress->Done.load(), qMax(1, progress->Total.load())); });
    QObject::connect(runner, &TJobRunner::finished, runner, &QObject::deleteLater);
    poll->start();
    runner->StartVoid([work = std::move(work), progress](const TJobContext&) { work(*progress); },
                      [finish = std::move(finish), poll] {
                          poll->stop();
                          if (finish)
                              finish();
                      });
}
