#pragma once
// The services of Vistrel's shell that the frames, dialogs and job windows of the libraries
// above it use: the host services of the foundation plus the options and what only the main
// window offers (its tabs, its commands and menus, the address bar). The main window
// implements it and hands it to every frame it creates and every job window it opens; tests
// give their own.
#include <QList>

#include "foundation/uHost.h"

class QAction;
class QImage;
class QKeySequence;
class TframePage;
struct recOptions;

class IVistrelServices : public IHost {
public:
    // The program's options (edited in place; saved with the settings).
    virtual recOptions& ProgramOptions() = 0;

    // Tabs.
    virtual TframePage* ActivePage() const = 0;
    // The active page's selected files and its current item (empty without a page).
    virtual QStringList ActivePageSelection() const = 0;
    virtual QString ActivePageItem() const = 0;
    // Appends a tab for the page (taking it) and makes it active.
    virtual void AddPage(TframePage* page, const QString& pagePath, const QString& caption) = 0;
    // Closes the tab showing page, asking about unsaved changes as closing a tab does.
    virtual void ClosePageTab(TframePage* page) = 0;
    // Closes the active tab (the Close Tab command).
    virtual void CloseActiveTab() = 0;
    virtual void OpenHexEditorTab(const QString& path) = 0;
    virtual void OpenBitmapInNewTab(const QImage& image) = 0;
    // Opens (or reloads) the settings tab at the page of that index.
    virtual void OpenSettingsPage(int page) = 0;

    // The main window's command of that name, or null.
    virtual QAction* Action(const QString& name) const = 0;
    // Every command of the main window, with or without a key.
    virtual QList<QAction*> MainWindowActions() const = 0;
    // Rebuilds every dynamic menu; many requests in a row give one rebuild.
    virtual void RebuildMenus() = 0;
    // Shows the path in the address bar without opening it.
    virtual void SetAddressText(const QString& path) = 0;
    // names: file names each followed by a NUL character.
    virtual void CopyFilesToClipboard(const QString& names) = 0;
};

// A key bound both by a frame and by the main window would be ambiguous and do nothing; the
// frame's actions given lose such keys (their menu items stay), the main window's binding wins.
void DropShortcutsTheMainWindowBinds(IVistrelServices& services, const QList<QAction*>& frameActions);
