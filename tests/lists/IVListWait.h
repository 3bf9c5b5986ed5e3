#pragma once
// Runs the event loop until an image-list tab has shown its picture, read the properties asked
// for and drawn the thumbnails of its page.
#include <QCoreApplication>
#include <QElapsedTimer>

#include "lists/uFrameIVList.h"

inline void WaitIdle(TframeIVList& f, int timeoutMs = 30000)
{
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (!f.IsIdle() && t.elapsed() < timeoutMs);
    QCoreApplication::processEvents();
}
