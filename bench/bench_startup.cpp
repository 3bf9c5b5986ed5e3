// Start-up time: from process start to the main window shown, for Vistrel and for a bare Qt
// window program built the same way (this program run with --bare-window).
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
#include <cstdio>
#include <ctime>

namespace {
long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

int bareWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setCentralWidget(new QLabel(QStringLiteral("bare")));
    w.showMaximized();
    QTimer::singleShot(0, &w, [] {
        std::printf("shown %lld\n", monotonicNs());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return app.exec();
}

QString g_self;
QTemporaryDir* g_home = nullptr;

// Runs the program once; the time from spawning it to its "shown" line, in seconds.
double timeToShown(const QString& program, const QStringList& args)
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
    const long long start = monotonicNs();
    p.start(program, args);
    p.waitForFinished(30000);
    const QByteArray out = p.readAllStandardOutput();
    const int at = out.indexOf("shown ");
    if (at < 0)
        return -1;
    const long long shown = out.mid(at + 6).trimmed().toLongLong();
    return double(shown - start) / 1e9;
}

void run(benchmark::State& state, const QString& program, const QStringList& args)
{
    for (auto _ : state) {
        const double s = timeToShown(program, args);
        if (s < 0) {
            state.SkipWithError("the program did not report its window");
            return;
        }
        state.SetIterationTime(s);
    }
}

void BM_BareQtWindow(benchmark::State& state) { run(state, g_self, {"--bare-window"}); }
void BM_VistrelMainWindow(benchmark::State& state)
{
    run(state, QCoreApplication::applicationDirPath() + "/../bin/Vistrel", {});
}
BENCHMARK(BM_BareQtWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_VistrelMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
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
