#include "uRegisterKinds.h"
#include "shell/uApplication.h"
#include "shell/uProgram.h"

#include <cstdio>

#include "foundation/uHost.h"
#include "foundation/uSettings.h"
#include "foundation/uWorkPools.h"

// Program block of Vistrel.
int main(int argc, char** argv)
{
    TVistrelApplication app(argc, argv);
    // One store of the main settings for the whole run; saved shortly after changes and here
    // at exit, when it goes out of scope before the application object.
    TSettingsService settings;
    settings.SetSaveFailedHandler([](const QString& error) {
        std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("Could not save settings: ") + error));
        Host().ShowStatus(QStringLiteral("Could not save settings: ") + error);
    });
    InstallMainSettings(&settings);
    // Document kinds built by the libraries above the shell.
    RegisterVistrelKinds();
    const int rc = RunVistrel(app);
    // The windows are gone: stop the worker pools before the settings and the application go.
    ShutdownWorkPools();
    return rc;
}
