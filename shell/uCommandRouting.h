#pragma once
// Which frame handler each command reaches on each page kind: the main window's commands
// routed to the active page, and the pages' own commands run by name (TframePage::Execute).
// One table holds every row; frames make the handlers it names reachable with SetHandler. A
// page kind without a row for a command ignores it without a message. Enabling the commands
// is the main window's update pass, not this table.
#include <QString>
#include <QStringList>
#include <vector>

class TfrmMain;

struct CommandRoute {
    const char* Command;  // main-window or page action ("actEditCopy")
    int Kind;             // page kind of the active tab
    // The frame's handler ("actEditCopyFileToClipboardExecute"), or a main-window command
    // written "frmMain." + action name ("frmMain.actGeneratorHTMLGallery").
    const char* Handler;
};

const std::vector<CommandRoute>& CommandRouteTable();
// The handler of the command on that page kind; empty when the kind ignores it.
QString RoutedHandler(int kind, const QString& command);
// Every frame handler (not the main-window ones) that a page of that kind must provide.
QStringList FrameHandlersOfKind(int kind);
// Whether the handler names a main-window command rather than one of a frame.
bool IsMainWindowHandler(const QString& handler);
// Commands that go to the active page (or, for Go, Home and Properties, to the main window).
bool IsRoutedCommand(const QString& command);

// Runs a routed command: with no active tab nothing happens; otherwise the kind's row decides.
void RouteCommand(TfrmMain& w, const QString& command);
