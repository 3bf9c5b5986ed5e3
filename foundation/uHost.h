#pragma once
// The host interface: the services the frames, dialogs and routines of every subsystem need
// of the program that runs them (paths, status line, progress with Stop, busy flag, opening a
// path, recent lists and the questions asked of the user). Frames and dialogs receive it from
// whoever creates them; Vistrel's main window and Murl's adapter implement it, and tests give
// their own. Until a program installs one (and in tests) a default host answers with no
// parent window, the title "Vistrel" and the main INI file in the user's data folder.
//
// Only the path lookups, OpenPath and ShowStatus must be provided; the other services have
// quiet defaults (no progress shown, never busy, nothing recorded) and the prompts default to
// the standard dialogs over ParentWidget().
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "uAnswer.h"

class QDialog;
class QObject;
class QWidget;

class IHost {
public:
    virtual ~IHost() = default;
    // Parent window for modal dialogs; null centres them on the screen.
    virtual QWidget* ParentWidget() const = 0;
    // The program's title, used where a dialog has no caption of its own.
    virtual QString ApplicationTitle() const = 0;
    // Full path of the shared main INI file (Tamrindo.cfg).
    virtual QString MainIniFile() const = 0;
    // The data folder holding the main INI file, with a trailing "/".
    virtual QString DataFolder() const = 0;
    // Folder for converted wallpapers, with a trailing "/"; empty when the host keeps none.
    virtual QString WallpaperDir() const = 0;
    // Opens a file or folder in the program (the quick view's open commands).
    virtual void OpenPath(const QString& path) = 0;
    // Shows a short message on the status line.
    virtual void ShowStatus(const QString& text) = 0;

    // Progress of long work on the shared progress bar: Begin sets the range 0..maximum and
    // shows 0, Step shows a value, End returns the bar to 0.
    virtual void ProgressBegin(int maximum);
    virtual void ProgressStep(int value);
    virtual void ProgressEnd();
    // The value the bar shows now (0 when there is no bar).
    virtual int ProgressValue() const;
    // Calls slot (in context's thread, until context is destroyed) when the user asks long
    // work to stop, e.g. by closing the window while it runs. Returns the connection, or an
    // invalid one when the host offers no Stop.
    virtual QMetaObject::Connection OnStopRequested(QObject* context, std::function<void()> slot);

    // Busy flag: nests; the program holds commands, drops and timers while it is set.
    virtual void SetBusy(bool busy);
    virtual bool Busy() const;

    // Recent lists: adds item at the top of the named list (at most limit entries), and
    // records a category file as the one last used.
    virtual void AddToMRU(const QString& section, const QString& item, int limit);
    virtual void AddRecentCategory(const QString& category);

    // Questions: Yes, or No (also a dismissed question).
    virtual TAnswer Ask(const QString& question);
    // A failure the user must see (one OK button, the program's title as caption).
    virtual void Warn(const QString& text);
    // An outcome the user should read (one OK button).
    virtual void Inform(const QString& text);
    // The same two under a caption of their own (a tool's or a manager's name). The boxes
    // stay on top and raise themselves, as they often follow long work.
    virtual void WarnTitled(const QString& title, const QString& text);
    virtual void InformTitled(const QString& title, const QString& text);
    // File pickers: an empty answer means cancelled. Filters are written "Name|*.a;*.b|..."
    // (or already in Qt's form). A start that names a file selects that file in its folder.
    // The save picker asks about overwriting an existing file only when confirmOverwrite is
    // set; otherwise the caller asks once it knows the name it writes. A default suffix
    // (without the dot) is added by the picker to a name typed without any suffix.
    virtual QString ChooseOpenFile(const QString& title, const QString& filter, const QString& start);
    virtual QStringList ChooseOpenFiles(const QString& title, const QString& filter, const QString& start);
    virtual QString ChooseSaveFile(const QString& title, const QString& filter, const QString& proposed,
                                   bool confirmOverwrite, const QString& defaultSuffix = QString());
    virtual QString ChooseFolder(const QString& title, const QString& start);
    // Runs a modal dialog and returns its result (1 accepted).
    virtual int ExecDialog(QDialog& dialog);
};

// The default host: no window, no status line, paths under the user's data folder.
class TDefaultHost : public IHost {
public:
    QWidget* ParentWidget() const override { return nullptr; }
    QString ApplicationTitle() const override;
    QString MainIniFile() const override;
    QString DataFolder() const override;
    QString WallpaperDir() const override;
    void OpenPath(const QString& path) override;
    void ShowStatus(const QString& text) override;
};

// Installs the host (not owned; it must outlive its use). Null restores the default host.
void SetHost(IHost* host);
// The current host; never null.
IHost& Host();
