#pragma once
// Waiting for a viewer document: opening a file decodes on a worker, so a test that looks at
// the picture right after opening it waits here for the document's answer.
#include <QEventLoop>
#include <QTimer>

#include "browse/uImageViewerDoc.h"

// True once the document has loaded or failed (at once when it is not loading); false when
// it is still loading after timeoutMs.
inline bool WaitForLoaded(TImageViewerDoc& doc, int timeoutMs = 20000)
{
    if (!doc.IsLoading())
        return true;
    QEventLoop loop;
    QObject::connect(&doc, &TImageViewerDoc::loaded, &loop, &QEventLoop::quit);
    QObject::connect(&doc, &TImageViewerDoc::failed, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return !doc.IsLoading();
}
