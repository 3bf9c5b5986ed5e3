#include "uGeneratorRun.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>
#include <QtConcurrent>

#include "shell/uMain.h"

void RunGeneratorWork(QWidget* parent, const QString& label, TGeneratorProgress& progress,
                      const std::function<void()>& work)
{
    QProgressDialog dlg(label, QStringLiteral("&Stop"), 0, 1, parent);
    dlg.setWindowTitle(QStringLiteral("Vistrel"));
    dlg.setWindowModality(Qt::WindowModal);
    dlg.setAutoClose(false);
    dlg.setAutoReset(false);
    dlg.setMinimumDuration(300);
    QProgressBar* bar = frmMain ? frmMain->pbar : nullptr;
    QObject::connect(&dlg, &QProgressDialog::canceled, [&] {
        progress.Stop = true;
        dlg.setLabelText(QStringLiteral("Stopping..."));
    });

    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const int total = qMax(1, progress.Total.load()), done = qMin(progress.Done.load(), total);
        dlg.setMaximum(total);
        dlg.setValue(done);
        if (bar) {
            bar->setMaximum(total);
            bar->setValue(done);
        }
    });
    poll.start();
    watcher.setFuture(QtConcurrent::run(work));
    if (!watcher.isFinished())
        loop.exec();
    poll.stop();
    dlg.close();
    if (bar)
        bar->setValue(0);
}
