// Program block of Vistrel.
#include "browse/uDLGScreenCapture.h"
#include "browse/uFrameImageBrowser.h"
#include "browse/uFrameImageViewer.h"
#include "browse/uFrameSlideShowEditor.h"
#include "generators/uContactSheet.h"
#include "generators/uImageStrip.h"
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
    RegisterContactSheetGenerator();
    RegisterImageStripGenerator();
    return RunVistrel(app);
}
