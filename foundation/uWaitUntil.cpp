/*
 * Runs a nested event loop in which a 5 ms timer tests done() and the deadline, skips that loop
 * when done() holds at once, and asks done() again after the last events, which may have changed
 * the answer.
 */
#include "uWaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    if (!done()) {
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done() || deadline.hasExpired())
                loop.quit();
        });
        poll.start();
        loop.exec();
    }
    QCoreApplication::processEvents();
    return done();
}
