// Program block of Vistrel.
#include "browse/uFrameImageViewer.h"
#include "shell/uApplication.h"
#include "shell/uProgram.h"

int main(int argc, char** argv)
{
    TVistrelApplication app(argc, argv);
    RegisterViewerPages();
    return RunVistrel(app);
}
