#pragma once
// Long generator work runs off the GUI thread; meanwhile a progress window with a Stop
// button and the main window's progress bar show how far it is.
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>

class IHost;

// Largest sheet or generated canvas accepted, in pixels (8192 x 8192, 256 MiB at 4 bytes).
constexpr qint64 kGeneratorMaxPixels = qint64(8192) * 8192;

class QThreadPool;
class QWidget;

struct TGeneratorProgress {
    std::atomic<int> Done{0};
    std::atomic<int> Total{0};
    std::atomic<bool> Stop{false};
};

// Runs work on a worker thread and returns when it has ended; the host's progress bar follows
// it. Stop only sets the flag that the work tests between items; the window cannot be closed
// otherwise.
void RunGeneratorWork(IHost& host, QWidget* parent, const QString& label, TGeneratorProgress& progress,
                      const std::function<void()>& work);

// The pool the generators decode pictures on: the program's decode pool (foundation/uWorkPools.h),
// one thread per core. The shared resampler splits large pictures over the separate helper pool
// and never waits for a thread it does not get, so decodes filling this pool cannot stall it.
QThreadPool* GeneratorDecodePool();
