// Program block of Vistrel: sets up the application and shows the main window.
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vistrel"));
    QApplication::setOrganizationName(QStringLiteral("Tamrindo"));
    QApplication::setApplicationVersion(QStringLiteral(VISTREL_VERSION_TEXT));
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));

    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Vistrel"));
    w.setCentralWidget(new QLabel(QStringLiteral("Vistrel")));
    w.resize(1024, 700);
    w.show();
    if (qEnvironmentVariableIsSet("VISTREL_QUIT_AFTER_MS"))
        QTimer::singleShot(qEnvironmentVariableIntValue("VISTREL_QUIT_AFTER_MS"), &app, &QApplication::quit);
    return app.exec();
}
