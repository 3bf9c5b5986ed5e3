#pragma once
// The help page (page kind 4): local HTML pages in a tab. Links lead to further local pages,
// to web addresses (handed to the desktop) and, on the program's own help pages only, to
// "ACTION://NAME" links that run main-window commands, which makes the welcome page a start menu.
#include <QTextBrowser>

#include "uFramePage.h"

class QMenu;

class THelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit THelpBrowser(QWidget* parent = nullptr) : QTextBrowser(parent) {}
    // Folder against which the shown page's images and style sheets are found.
    QString BaseFolder;
    QVariant loadResource(int type, const QUrl& name) override;
};

class TframeHelpViewer : public TframePage {
    Q_OBJECT
public:
    explicit TframeHelpViewer(IVistrelServices& services, QWidget* parent = nullptr);

    bool OpenDocument(const QString& path) override { OpenHelpPage(path); return true; }
    void OpenHelpPage(const QString& path);
    void LoadHelpHTML(const QString& path);
    // A link chosen on the page.
    void htmWelcomeHotClick(const QUrl& link);
    // The absolute file a page or link name stands for.
    QString ResolveName(const QString& name) const;
    // True when the shown page lies in the program's help folder.
    bool ShowsOwnHelpPage() const;
    QString LoadedFile() const { return m_loadedFile; }

    // The main-window command an "ACTION:" host runs; empty for hosts that are not commands.
    static QString ActionForHost(const QString& host);

    THelpBrowser* htmWelcome = nullptr;
    QMenu* popMRU = nullptr;

private:
    IVistrelServices& m_services;  // its messages go here
    void popMRUPopup();
    QString helpDir() const;
    QString m_loadedFile;
};

// Makes the help and about pages known to the main window.
void RegisterShellPages();
