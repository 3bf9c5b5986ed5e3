#include <QApplication>

#include "changer/uChangerProgram.h"

#include <cstdio>

#include "foundation/uHost.h"
#include "foundation/uSettings.h"

// Program block of Murl: the tray program that changes the desktop wallpaper.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // One store of the main settings for the whole run; saved shortly after changes and here
    // at exit, when it goes out of scope before the application object.
    TSettingsService settings;
    settings.SetSaveFailedHandler([](const QString& error) {
        std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("Could not save settings: ") + error));
        Host().ShowStatus(QStringLiteral("Could not save settings: ") + error);
    });
    InstallMainSettings(&settings);
    return murl::RunMurl(app);
}
