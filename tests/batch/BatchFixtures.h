#pragma once
// Small generated images and a log-collecting run for the batch tests.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QStringList>

#include "TestUtil.h"
#include "batch/uBatchConvertJob.h"
#include "batch/uBatchResizeJob.h"

namespace BatchFixtures {
// A two-colour image (left half red, right half blue) saved by its extension.
inline QString writeImage(const QString& path, int w, int h)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::red);
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x)
            img.setPixel(x, y, qRgb(0, 0, 255));
    img.save(path);
    return path;
}

// What a batch run returned, with the lines it logged.
template <class Result>
struct LoggedRun {
    Result result;
    QStringList log;
    bool logged(const QString& part) const
    {
        for (const QString& l : log)
            if (l.contains(part))
                return true;
        return false;
    }
};
using RunLog = LoggedRun<TBatchConvertResult>;
using ResizeLog = LoggedRun<TBatchResizeResult>;

inline RunLog run(const QStringList& files, const TBatchConvertOptions& options, int stopAt = -1,
                  const TOrderedRunOptions& runOptions = {})
{
    RunLog r;
    std::atomic_bool stop{false};
    TBatchConvertCallbacks cb;
    cb.Log = [&](const QString& l) { r.log << l; };
    cb.Progress = [&](int i) {
        if (i == stopAt)
            stop = true;
    };
    r.result = RunBatchConvert({files, options}, stop, cb, runOptions);
    return r;
}

// A batch resize run with its log collected; Stop is set once the given operation is reported.
inline ResizeLog runResize(const TBatchResizeJob& job, const QString& ini, int stopAtOperation = -1,
                           const TOrderedRunOptions& runOptions = {})
{
    ResizeLog r;
    std::atomic_bool stop{false};
    TBatchResizeCallbacks cb;
    cb.Log = [&](const QString& l) { r.log << l; };
    cb.SizeProgress = [&](int, int op) {
        if (op == stopAtOperation)
            stop = true;
    };
    r.result = RunBatchResize({job, ini}, stop, cb, runOptions);
    return r;
}

inline QStringList trashedNames()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files");
    return QDir(dir).entryList(QDir::Files);
}
}
