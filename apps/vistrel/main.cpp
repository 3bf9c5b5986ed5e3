// Program block of Vistrel.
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
#include "lists/uFrameMFile.h"
#include "shell/uApplication.h"
#include "shell/uProgram.h"

int main(int argc, char** argv)
{
    TVistrelApplication app(argc, argv);
    // Document kinds built by the libraries above the shell.
    RegisterBrowsePages();
    RegisterViewerPages();
    RegisterSlideShowPages();
    RegisterScreenCaptureDialog();
    RegisterWallpaperListPages();
    RegisterHexEditorPages();
    RegisterSearchInDirectoriesDialog();
    RegisterBatchJobs();
    RegisterOutputToText();
    RegisterGeneratorCommands();
    RegisterContactSheetGenerator();
    RegisterImageStripGenerator();
    return RunVistrel(app);
}
