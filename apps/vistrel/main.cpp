#include "batch/uDLGBatchConvert.h"
#include "batch/uDLGOutputToText.h"
#include "batch/uFrameFooterGen.h"
#include "browse/uDLGScreenCapture.h"
#include "collections/uFrameCollectionBrowser.h"
#include "collections/uFrameCollectionRepo.h"
#include "browse/uFrameImageBrowser.h"
#include "browse/uFrameImageViewer.h"
#include "browse/uFrameSlideShowEditor.h"
#include "comics/uComicBookMaker.h"
#include "comics/uFrameComicViewer.h"
#include "comics/uFrameLibrary.h"
#include "generators/uContactSheet.h"
#include "generators/uFrameHex.h"
#include "generators/uFrameSimpleHTMLGallery.h"
#include "generators/uGeneratorCommands.h"
#include "generators/uDLGGeneratorBitmapFont.h"
#include "generators/uImageStrip.h"
#include "lists/uDLGSearchInDirectories.h"
#include "lists/uFrameIVList.h"
#include "lists/uFrameMFile.h"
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
    RegisterBrowsePages();
    RegisterViewerPages();
    RegisterSlideShowPages();
    RegisterComicPages();
    RegisterLibraryPages();
    RegisterScreenCaptureDialog();
    RegisterWallpaperListPages();
    RegisterCollectionRepoPages();
    RegisterCollectionBrowserPages();
    RegisterImageListPages();
    RegisterHexEditorPages();
    RegisterGalleryPages();
    RegisterSearchInDirectoriesDialog();
    RegisterBatchJobs();
    RegisterOutputToText();
    RegisterFooterGenPages();
    RegisterGeneratorCommands();
    RegisterGlyphIconFontGenerators();
    RegisterContactSheetGenerator();
    RegisterImageStripGenerator();
    RegisterComicBookMakerPages();
    const int rc = RunVistrel(app);
    // The windows are gone: stop the worker pools before the settings and the application go.
    ShutdownWorkPools();
    return rc;
}
