// Program block of Vistrel.
#include "browse/uFrameImageBrowser.h"
#include "shell/uApplication.h"
#include "shell/uProgram.h"

int main(int argc, char** argv)
{
    TVistrelApplication app(argc, argv);
    RegisterBrowsePages();
    return RunVistrel(app);
}
