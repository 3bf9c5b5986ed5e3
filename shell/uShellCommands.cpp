/*
 * Builds the shell's command objects on the main window and connects the help and full-screen
 * commands to the functions here. Page registration runs first and the window hooks last, once the
 * modules exist and both commands are connected. A page that supports full screen itself keeps
 * that command.
 */
#include "uShellCommands.h"

#include <QAction>
#include <QFileInfo>
#include <QMenuBar>

#include "uBookmarks.h"
#include "uDesktops.h"
#include "uFrameHelpViewer.h"
#include "uMain.h"
#include "uOpenCommands.h"
#include "uRibbon.h"
#include "uTabCommands.h"
#include "uToolsCommands.h"
#include "uUpdateChecker.h"

void actViewFullscreenExecute(TfrmMain& w)
{
    if (TframePage* p = w.ActivePage(); p && p->Supports(QStringLiteral("actViewFullscreen")))
        return;  // the page shows its own full-screen view
    QAction* a = w.Action(QStringLiteral("actViewFullscreen"));
    // The window's state decides, not the check mark, which a click has already flipped;
    // setChecked emits toggled but not triggered, so this function is not entered again.
    const bool on = !w.isFullScreen();
    a->setChecked(on);
    if (on) {
        w.SetFullScreenBars(true);
        w.showFullScreen();
    } else {
        w.showMaximized();
        // Leaving full screen always brings the menu back.
        w.SetFullScreenBars(false);
        w.Action(QStringLiteral("actSettingsMainMenu"))->setChecked(true);
    }
}

void actHelpContentsExecute(TfrmMain& w)
{
    const QString page = w.Options.Dirs.HelpDir + QStringLiteral("index.html");
    if (QFileInfo(page).isFile())
        w.OpenPath(page);
    else
        w.WarnTitled(QStringLiteral("Vistrel"), QStringLiteral("Help file missing, please check install!"));
}

void InstallShellCommands(TfrmMain& w)
{
    RegisterShellPages();
    new TTabCommands(w);
    new TDesktops(w);
    new TBookmarkCommands(w);
    new TUpdateCheck(w);
    new TOpenCommands(w);
    new TToolsCommands(w);
    // Passing w as context drops the connection with the window, so the captured reference cannot
    // outlive it.
    if (QAction* a = w.Action(QStringLiteral("actHelpContents")))
        QObject::connect(a, &QAction::triggered, &w, [&w] { actHelpContentsExecute(w); });
    if (QAction* a = w.Action(QStringLiteral("actViewFullscreen"))) {
        a->setCheckable(true);
        QObject::connect(a, &QAction::triggered, &w, [&w] { actViewFullscreenExecute(w); });
    }
    RunWindowHooks(w);
}
