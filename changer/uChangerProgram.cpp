/*
 * Decides whether this process becomes the running wallpaper changer, then runs it until the
 * message loop ends. The arguments are made absolute and offered to the instance channel first; a
 * handover returns before any window exists. Otherwise the window is built, later starts and the
 * quit notice are connected to it, and only then does it start. Termination signals pass through a
 * socket pair into the message loop, so they leave by the same aboutToQuit path as an ordinary
 * quit.
 */
#include "uChangerProgram.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QStandardPaths>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

#include "foundation/uFileKinds.h"
#include "foundation/uSingleInstance.h"
#include "foundation/uWarning.h"
#include "foundation/uVersionInfo.h"
#include "uChangerMain.h"

namespace murl {

namespace {
QString channelFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime directory, the channel falls back to a subfolder of the user's cache.
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Tamrindo");
    return dir;
}
// The end of the session (or a kill) arrives as a signal: it ends the program through the
// message loop, so the settings are saved and the wallpaper cleared as on Exit.
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    // A signal can interrupt any code, so the handler only calls write, which is
    // async-signal-safe; the Qt work waits for the notifier at the other end.
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[0], &c, 1);
}

void quitOnSignals(QObject* owner)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char c = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[1], &c, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    // Installed last, once the pair and its notifier exist. If socketpair failed, the signals keep
    // their previous handling and do not pass through FormClose.
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}
}  // namespace

int RunMurl(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("Murl"));
    // No display name: the dialogs carry their full captions, which the window system would
    // otherwise get with the program name appended.
    QApplication::setOrganizationName(QStringLiteral("Tamrindo"));
    QApplication::setApplicationVersion(QStringLiteral(VISTREL_VERSION_TEXT));
    // The main window is never shown, so closing a dialog would otherwise count as closing the
    // last window and end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    EnsureIconTheme();
    InstallImageWarningDialogs();
    TVersionInfo::SetOwnString(QStringLiteral("FileDescription"), QStringLiteral("Murafin Wallpaper Changer"));

    const QStringList args = TSingleInstance::AbsoluteArguments(app.arguments().mid(1), QDir::currentPath());
    auto single = std::make_unique<TSingleInstance>(QStringLiteral("Murl-98863"), channelFolder());
    switch (single->Claim(args)) {
    case TSingleInstance::Role::HandedOver:
        return 0;
    case TSingleInstance::Role::Failed:
        std::fprintf(stderr, "Murl: the single-instance channel is not available; starting on its own.\n");
        // The null pointer makes the connection below be skipped.
        single.reset();
        break;
    case TSingleInstance::Role::Primary:
        break;
    }

    TfrmMain main;
    if (single)
        QObject::connect(single.get(), &TSingleInstance::otherInstance, &main, &TfrmMain::sysUniqueOtherInstance);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &main, &TfrmMain::FormClose);
    quitOnSignals(&main);
    main.Start(args);
    // A value that is not a number reads as 0, which quits as soon as the loop runs.
    if (qEnvironmentVariableIsSet("VISTREL_QUIT_AFTER_MS"))
        QTimer::singleShot(qEnvironmentVariableIntValue("VISTREL_QUIT_AFTER_MS"), &app, &QApplication::quit);
    return app.exec();
}

}  // namespace murl
