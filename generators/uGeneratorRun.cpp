#include "uGeneratorRun.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>

#include <memory>

#include "foundation/uHost.h"

void RunGeneratorWork(IHost& host, QWidget* parent, const QString& label, TGeneratorProgress& progress,
                      const std::function<void()>& work)
{
    QProgressDialog dlg(label, QStringLiteral("&Stop"), 0, 1, parent);
    dlg.setWindowTitle(QStringLiteral("Vistrel"));
    dlg.setWindowModality(Qt::WindowModal);
    dlg.setAutoClose(false);
    dlg.setAutoReset(false);
    dlg.setMinimumDuration(300);
    QObject::connect(&dlg, &QProgressDialog::canceled, [&] {
        progress.Stop = true;
        dlg.setLabelText(QStringLiteral("Stopping..."));
    });

    QEventLoop loop;
    // A thread of its own: the work waits on the decode pool and must not hold one of its threads.
    std::unique_ptr<QThread> worker(QThread::create(work));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const int total = qMax(1, progress.Total.load()), done = qMin(progress.Done.load(), total);
        dlg.setMaximum(total);
        dlg.setValue(done);
        // The total grows while the work finds its items, so the range is set on each poll.
        host.ProgressBegin(total);
        host.ProgressStep(done);
    });
    poll.start();
    worker->start();
    loop.exec();
    worker->wait();
    poll.stop();
    dlg.close();
    host.ProgressEnd();
}
