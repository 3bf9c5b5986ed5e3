// Program block of Vistrel.
#include "browse/uFrameImageViewer.h"
#include "browse/uFrameSlideShowEditor.h"
#include "shell/uApplication.h"
#include "shell/uProgram.h"

int main(int argc, char** argv)
{
    TVistrelApplication app(argc, argv);
    // Document kinds built by the libraries above the shell.
    RegisterViewerPages();
    RegisterSlideShowPages();
    return RunVistrel(app);
}
