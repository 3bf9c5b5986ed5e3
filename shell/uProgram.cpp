/*
 * Runs the program from its raw arguments to the end of the event loop. The arguments are made
 * absolute, then, with the Unique option on, offered to an instance that already runs; if it takes
 * them, this process ends without a window. Otherwise the main window is built, connected to the
 * instance channel and the application's exception hook, given its arguments and shown.
 */
#include "uProgram.h"
#include "uFileKinds.h"
#include "uImageIO.h"
#include "uWarning.h"

#include <QApplication>
#include <QThread>

#include <QDir>
#include <QIcon>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"
#include "foundation/uStartupProbe.h"
#include "uApplication.h"
#include "uMain.h"
#include "uMainStyle.h"
#include "foundation/uDataStores.h"
#include "foundation/uFileUtils.h"
#include "uRawArguments.h"
#include "uSingleInstance.h"

namespace {
// The single-instance switch is needed before the window exists, so it is read on its own.
bool uniqueInstanceOn()
{
    const QString cfg = ShellFolder(QStringLiteral("AppData")) + QStringLiteral("Tamrindo/Tamrindo.cfg");
    TSettingsFile iniStore(cfg);
    TBigIniFile& ini = iniStore.Ini();
    return ini.ReadBool(QStringLiteral("Options"), QStringLiteral("Unique"), true);
}

// The runtime folder is used as it is; the shared cache folder, taken when there is none, gets a
// subfolder.
QString channelFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Tamrindo");
    return dir;
}
}

int RunVistrel(TVistrelApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("Vistrel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vistrel"));
    QApplication::setOrganizationName(QStringLiteral("Tamrindo"));
    QApplication::setApplicationVersion(QStringLiteral(VISTREL_VERSION_TEXT));
    EnsureIconTheme();
    QApplication::setStyle(new TMainStyle);
    InstallImageWarningDialogs();

    const QStringList args = TSingleInstance::AbsoluteArguments(app.RawArguments(), CurrentFolder());
    // Declared before main and so destroyed after it: the channel outlives the window that
    // receives its signals.
    std::unique_ptr<TSingleInstance> single;
    if (uniqueInstanceOn()) {
        single = std::make_unique<TSingleInstance>(QStringLiteral("Vistrel-09102023"), channelFolder());
        switch (single->Claim(args)) {
        case TSingleInstance::Role::HandedOver:
            return 0;
        case TSingleInstance::Role::Failed:
            std::fprintf(stderr, "Vistrel: the single-instance channel is not available; starting on its own.\n");
            // A null pointer from here on means no channel; the connection further down is then
            // skipped.
            single.reset();
            break;
        case TSingleInstance::Role::Primary:
            break;
        }
    }

    TfrmMain main;
    app.OnException = [&main](const QString& message, const QString& cls) { main.HandleException(message, cls); };
    if (single)
        // Queued: the paths are opened once the channel's read handler has returned, so pages that
        // let events run while they load (the settings page) cannot free the socket under it.
        QObject::connect(single.get(), &TSingleInstance::otherInstance, &main, &TfrmMain::sysUniqueOtherInstance,
                         Qt::QueuedConnection);
    main.SetStartArguments(args);
    std::unique_ptr<TStartupProbe> probe;
    if (qEnvironmentVariableIsSet("VISTREL_STARTUP_PROBE")) {
        probe = std::make_unique<TStartupProbe>(main);
        app.installEventFilter(probe.get());
    }
    main.showMaximized();
    // Closing the window, instead of quitting the loop, takes the usual close path. A value that
    // is not a number reads as 0 and closes as soon as the loop runs.
    if (qEnvironmentVariableIsSet("VISTREL_QUIT_AFTER_MS"))
        QTimer::singleShot(qEnvironmentVariableIntValue("VISTREL_QUIT_AFTER_MS"), &main, &QWidget::close);
    const int rc = app.exec();
    // The hook refers to main, a local that is gone after the return, while app belongs to the
    // caller.
    app.OnException = nullptr;
    return rc;
}
