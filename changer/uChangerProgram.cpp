#include "uChangerProgram.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "foundation/uSingleInstance.h"
#include "foundation/uVersionInfo.h"
#include "uChangerMain.h"

namespace murl {

namespace {
QString channelFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Tamrindo");
    return dir;
}
}  // namespace

int RunMurl(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("Murl"));
    QApplication::setApplicationDisplayName(QStringLiteral("Murafin"));
    QApplication::setOrganizationName(QStringLiteral("Tamrindo"));
    QApplication::setApplicationVersion(QStringLiteral(VISTREL_VERSION_TEXT));
    QApplication::setQuitOnLastWindowClosed(false);
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));
    TVersionInfo::SetOwnString(QStringLiteral("FileDescription"), QStringLiteral("Murafin Wallpaper Changer"));

    const QStringList args = TSingleInstance::AbsoluteArguments(app.arguments().mid(1), QDir::currentPath());
    auto single = std::make_unique<TSingleInstance>(QStringLiteral("Murl-98863"), channelFolder());
    switch (single->Claim(args)) {
    case TSingleInstance::Role::HandedOver:
        return 0;
    case TSingleInstance::Role::Failed:
        std::fprintf(stderr, "Murl: the single-instance channel is not available; starting on its own.\n");
        single.reset();
        break;
    case TSingleInstance::Role::Primary:
        break;
    }

    TfrmMain main;
    if (single)
        QObject::connect(single.get(), &TSingleInstance::otherInstance, &main, &TfrmMain::sysUniqueOtherInstance);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &main, &TfrmMain::FormClose);
    main.Start(args);
    if (qEnvironmentVariableIsSet("VISTREL_QUIT_AFTER_MS"))
        QTimer::singleShot(qEnvironmentVariableIntValue("VISTREL_QUIT_AFTER_MS"), &app, &QApplication::quit);
    return app.exec();
}

}  // namespace murl
