// Start-up time: from process start to the main window's first painted frame, for Vistrel and
// for a bare Qt window program built the same way (this program run with --bare-window). The
// two are run in turn, so both see the same machine load; the medians and their ratio are
// reported, with the shared objects each had loaded when its first frame was done.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "foundation/uStartupProbe.h"

namespace {
int bareWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setCentralWidget(new QLabel(QStringLiteral("bare")));
    TStartupProbe probe(w);
    app.installEventFilter(&probe);
    w.showMaximized();
    return app.exec();
}

QString g_self;
QTemporaryDir* g_home = nullptr;

struct Run {
    double Seconds = -1;
    int Objects = 0;
    int ImagePlugins = 0;
};

// Runs the program once: the time from spawning it to its "shown" line and what it had loaded.
Run runOnce(const QString& program, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = g_home->path();
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_RUNTIME_DIR", home);
    env.insert("VISTREL_STARTUP_PROBE", "1");
    if (!env.contains("QT_QPA_PLATFORM") && !env.contains("DISPLAY"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    const long long start = TStartupProbe::MonotonicNs();
    p.start(program, args);
    p.waitForFinished(30000);
    Run r;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (line.startsWith("shown "))
            r.Seconds = double(line.mid(6).trimmed().toLongLong() - start) / 1e9;
        else if (line.startsWith("object ")) {
            ++r.Objects;
            if (line.contains("/imageformats/"))
                ++r.ImagePlugins;
        }
    }
    return r;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Vistrel and the bare window in turn; the iteration time is Vistrel's.
void BM_StartupAgainstBareWindow(benchmark::State& state)
{
    // VISTREL_BENCH_PROGRAM: another build of the program to compare, e.g. the one before a change.
    const QString vistrel = qEnvironmentVariableIsSet("VISTREL_BENCH_PROGRAM")
                                ? qEnvironmentVariable("VISTREL_BENCH_PROGRAM")
                                : QCoreApplication::applicationDirPath() + "/../bin/Vistrel";
    std::vector<double> bare, main;
    Run lastBare, lastMain;
    for (auto _ : state) {
        lastBare = runOnce(g_self, {"--bare-window"});
        lastMain = runOnce(vistrel, {});
        if (lastBare.Seconds < 0 || lastMain.Seconds < 0) {
            state.SkipWithError("a program did not report its first frame");
            return;
        }
        bare.push_back(lastBare.Seconds);
        main.push_back(lastMain.Seconds);
        state.SetIterationTime(lastMain.Seconds);
    }
    const double b = median(bare), m = median(main);
    state.counters["bare_ms"] = b * 1000;
    state.counters["vistrel_ms"] = m * 1000;
    state.counters["ratio"] = b > 0 ? m / b : 0;
    state.counters["bare_objects"] = lastBare.Objects;
    state.counters["vistrel_objects"] = lastMain.Objects;
    state.counters["vistrel_image_plugins"] = lastMain.ImagePlugins;
}
BENCHMARK(BM_StartupAgainstBareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
}

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--bare-window")
        return bareWindow(argc, argv);
    QCoreApplication app(argc, argv);
    g_self = QCoreApplication::applicationFilePath();
    QTemporaryDir home;
    g_home = &home;
    // A settings file that is past its first run, so no notice waits for a click.
    QDir().mkpath(home.path() + "/.local/share/Tamrindo");
    QFile cfg(home.path() + "/.local/share/Tamrindo/Tamrindo.cfg");
    if (cfg.open(QIODevice::WriteOnly))
        cfg.write("[Properties]\r\nGUID={BENCH}\r\n");
    cfg.close();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
