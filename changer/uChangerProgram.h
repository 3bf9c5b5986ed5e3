#pragma once
// The program block of Murl: one instance per user, the tray window, the message loop.
class QApplication;

namespace murl {
// Runs Murl; returns the exit code. A second start hands its arguments (none: change now)
// to the running one and returns 0 at once.
int RunMurl(QApplication& app);
}
