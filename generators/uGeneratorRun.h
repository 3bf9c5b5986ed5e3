#pragma once
// Long generator work runs off the GUI thread; meanwhile a progress window with a Stop
// button and the main window's progress bar show how far it is.
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>

class IHost;

// Largest sheet or generated canvas accepted, in pixels (8192 x 8192, 256 MiB at 4 bytes).
constexpr qint64 kGeneratorMaxPixels = qint64(8192) * 8192;

class QThreadPool;

struct TGeneratorProgress {
    std::atomic<int> Done{0};
    std::atomic<int> Total{0};
    std::atomic<bool> Stop{false};
};

// Starts work on a thread of its own and returns at once. While it runs the host is busy, a
// progress window with the label and a Stop button (Stop sets progress.Stop, which the work
// tests between items) and the host's progress bar follow progress; finish runs on the GUI
// thread once the work has ended. Work and finish share what they capture; nothing of the
// caller's stack may be captured by reference.
void StartGeneratorJob(IHost& host, const QString& label, std::function<void(TGeneratorProgress&)> work,
                       std::function<void()> finish);

// The pool the generators decode pictures on: the program's decode pool (foundation/uWorkPools.h),
// one thread per core. The shared resampler splits large pictures over the separate helper pool
// and never waits for a thread it does not get, so decodes filling this pool cannot stall it.
QThreadPool* GeneratorDecodePool();
