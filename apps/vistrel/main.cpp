#include "batch/uDLGBatchConvert.h"
#include "batch/uDLGOutputToText.h"
#include "browse/uDLGScreenCapture.h"
#include "browse/uFrameImageBrowser.h"
#include "browse/uFrameImageViewer.h"
#include "browse/uFrameSlideShowEditor.h"
#include "generators/uContactSheet.h"
#include "generators/uFrameHex.h"
#include "generators/uGeneratorCommands.h"
#include "generators/uImageStrip.h"
#include "lists/uDLGSearchInDirectories.h"
#include "lists/uFrameIVList.h"
#include "lists/uFrameMFile.h"
#include "shell/uApplication.h"
#include "shell/uProgram.h"

#include <cstdio>

#include "foundation/uHost.h"
#include "foundation/uSettings.h"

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
    RegisterBrowsePages();
    RegisterViewerPages();
    RegisterSlideShowPages();
    RegisterScreenCaptureDialog();
    RegisterWallpaperListPages();
    RegisterImageListPages();
    RegisterHexEditorPages();
    RegisterSearchInDirectoriesDialog();
    RegisterBatchJobs();
    RegisterOutputToText();
    RegisterGeneratorCommands();
    RegisterContactSheetGenerator();
    RegisterImageStripGenerator();
    return RunVistrel(app);
}
