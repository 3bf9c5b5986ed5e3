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

// The pool the generators decode pictures on, one thread per core. It is kept apart from the
// global pool because the shared resampler splits large pictures over the global pool and
// waits for the pieces: if the decoding filled the global pool, every thread would wait.
QThreadPool* GeneratorDecodePool();
