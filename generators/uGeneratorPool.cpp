#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include "uGeneratorRun.h"

QThreadPool* GeneratorDecodePool()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(QThread::idealThreadCount());
    }
    return pool;
}
