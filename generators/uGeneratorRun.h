#pragma once
// Long generator work runs off the GUI thread; meanwhile a progress window with a Stop
// button and the main window's progress bar show how far it is.
#include <QString>

#include <atomic>
#include <functional>

class QWidget;

struct TGeneratorProgress {
    std::atomic<int> Done{0};
    std::atomic<int> Total{0};
    std::atomic<bool> Stop{false};
};

// Runs work on a worker thread and returns when it has ended. Stop only sets the flag that
// the work tests between items; the window cannot be closed otherwise.
void RunGeneratorWork(QWidget* parent, const QString& label, TGeneratorProgress& progress,
                      const std::function<void()>& work);
