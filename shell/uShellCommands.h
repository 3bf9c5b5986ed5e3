#pragma once
// Puts the shell's command modules in place on the main window: desktops, tab commands,
// bookmarks, the update check, the help and about pages, and the help and view commands.
class TfrmMain;

void InstallShellCommands(TfrmMain& w);
// Full screen on and off (the window's own; a page with its own full-screen view keeps it).
void actViewFullscreenExecute(TfrmMain& w);
void actHelpContentsExecute(TfrmMain& w);
