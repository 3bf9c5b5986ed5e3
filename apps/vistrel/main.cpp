// Program block of Vistrel.
#include "shell/uApplication.h"
#include "shell/uProgram.h"

int main(int argc, char** argv)
{
    TVistrelApplication app(argc, argv);
    return RunVistrel(app);
}
