// Stand-in until the full-screen viewer lands: opens the chosen file through the main window.
#include "uFullscreen.h"

#include "shell/uMain.h"

void ShowFullScreen(const QStringList& files, int index)
{
    if (frmMain && index >= 0 && index < files.size())
        frmMain->OpenPath(files.at(index));
}
