#pragma once
// The host interface: what the shared dialogs and routines of the foundation need of the
// program that runs them. Vistrel and Murl each install their own at start-up; until then
// (and in tests) a default host answers with no parent window, the title "Vistrel" and the
// main INI file in the user's data folder.
#include <QString>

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
