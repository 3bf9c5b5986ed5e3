// Program block of Murl: the tray program that changes the desktop wallpaper.
#include <QApplication>
#include <QIcon>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Murl"));
    QApplication::setOrganizationName(QStringLiteral("Tamrindo"));
    QApplication::setQuitOnLastWindowClosed(false);
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));

    QSystemTrayIcon tray(QIcon::fromTheme(QStringLiteral("preferences-desktop-wallpaper")));
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray.show();
    else
        std::fprintf(stderr, "Murl: no notification area found; running without a tray icon.\n");
    if (qEnvironmentVariableIsSet("VISTREL_QUIT_AFTER_MS"))
        QTimer::singleShot(qEnvironmentVariableIntValue("VISTREL_QUIT_AFTER_MS"), &app, &QApplication::quit);
    return app.exec();
}
