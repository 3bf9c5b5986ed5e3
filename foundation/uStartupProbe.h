#pragma once
// Start-up measurement shared by the program and its start-up benchmark: once the watched
// window's first frame is painted, prints the monotonic clock and the shared objects loaded so
// far, then ends the program. Header only, so the benchmark's bare Qt window links nothing more.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <ctime>
#include <link.h>

class TStartupProbe : public QObject {
public:
    explicit TStartupProbe(QWidget& window) : m_window(window) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // The window paints its exposed area while the expose event is handled; whatever is
        // posted from here runs once that frame is done.
        if (e->type() == QEvent::Expose && !m_done && watched == m_window.windowHandle()
            && m_window.windowHandle()->isExposed()) {
            m_done = true;
            QTimer::singleShot(0, this, [] { report(); });
        }
        return false;
    }

    static long long MonotonicNs()
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
    }

private:
    static void report()
    {
        std::printf("shown %lld\n", MonotonicNs());
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void*) {
                if (info->dlpi_name && *info->dlpi_name)
                    std::printf("object %s\n", info->dlpi_name);
                return 0;
            },
            nullptr);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }
    QWidget& m_window;
    bool m_done = false;
};
