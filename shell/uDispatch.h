#pragma once
// The decision half of the path dispatcher: given a path, what the file system says about it
// and a few options, which kind of page or window opens it. Pure; the main window acts on it.
#include <QString>
#include <functional>

enum class DispatchAction {
    AlreadyOpen,  // a tab shows the path already: switch to it, record nothing
    Stop,  // a file that must exist does not (or a help page is missing): nothing at all
    RecordOnly,  // nothing opens, but the path is recorded
    AboutPage,
    SettingsPage,
    HelpPage,  // Target = the page file
    JobDialog,  // JobTag = 100 resize, 101 text output, 102 convert
    LoadDesktop,
    OpenTab,  // Kind, Target = file or folder to load
    HexEditor,  // unknown type: hex editor, not recorded
};

struct DispatchDecision {
    DispatchAction Action = DispatchAction::Stop;
    int Kind = 0;
    int JobTag = 0;
    QString Target;
    bool Record = false;
    // Reuse the first tab of this kind when one exists (the one-instance options).
    bool ReuseKind = false;
    // The folder holding the path when it exists (becomes the last document folder).
    QString DocumentDir;
};

struct DispatchInput {
    QString Path;
    bool AlreadyOpen = false;  // a tab whose path equals Path exists
    QString HelpDir;  // with a trailing "/"
    bool TabularView = true;
    bool IV_OneInstance = false;
    bool IB_OneInstance = false;
};

struct PathProbe {
    std::function<bool(const QString&)> IsFile;
    std::function<bool(const QString&)> IsDir;
    static PathProbe Disk();
};

DispatchDecision DecideOpenPath(const DispatchInput& in, const PathProbe& probe);

// Extensions the viewer opens as images.
extern const char* const kImageExtensionList;
