#pragma once
// The base of every document frame hosted in a tab of the main window, and the registry
// through which the libraries that build the frames make their kinds known at start-up.
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

// Started: the save goes on after the call returns (see TframePage::StartSaveForClose).
enum class SaveOutcome { Saved, Failed, Cancelled, Started };

class TframePage : public QWidget {
    Q_OBJECT
public:
    explicit TframePage(int kind, QWidget* parent = nullptr);

    int PageKind() const { return m_kind; }
    // The document's path or address; "Untitled" or empty for untitled documents.
    QString PagePath() const { return m_pagePath; }
    void SetPagePath(const QString& path);
    // Tab caption without padding; the host draws the close glyph beside it.
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    QIcon TabIcon() const { return m_icon; }
    void SetTabIcon(const QIcon& icon);

    // Opens the document. False when it could not be opened (the frame reports why).
    virtual bool OpenDocument(const QString& path);
    // Puts a generated picture into the frame as an unsaved document (image viewers only).
    virtual bool OpenBitmap(const QImage& image);
    // Restores the view and first thumbnail position stored in a saved desktop.
    virtual void RestoreView(int view, int position);
    // What a saved desktop stores of the page: its view (-1 for kinds that keep none) and the
    // first item of its thumbnail page (0 for kinds that keep no view).
    virtual int DesktopView() const { return -1; }
    virtual int DesktopPosition() const { return 0; }
    // Shows or hides the image information panel (kinds that have one).
    virtual void SetInfoPanelVisible(bool) {}

    // The three questions the main window asks about the active page.
    virtual QString GetFileName() const { return m_pagePath; }
    virtual QStringList GetSelectedFiles() const { return {}; }
    virtual QString GetCurrentItem() const { return {}; }

    virtual bool Modified() const { return false; }
    // Saves the document (asking for a name when untitled).
    virtual SaveOutcome SaveDocument() { return SaveOutcome::Saved; }
    // Saves the document so that its tab can close. As SaveDocument, or Started when the save
    // goes on without the caller waiting: saveForCloseEnded follows once it has ended (a page
    // whose save failed has said why and keeps its changes).
    virtual SaveOutcome StartSaveForClose() { return SaveDocument(); }
    // Last step before the tab is freed: stop timers, release files.
    virtual void ClosePage() {}

    // Commands routed from the main window's menus and ribbon by name ("actFileSave"...).
    // The routing table names the handler each command reaches on this page's kind; a page
    // supports the command when it provides that handler (SetHandler).
    virtual bool Supports(const QString& command) const;
    virtual bool Execute(const QString& command);
    bool HasHandler(const QString& handler) const { return m_handlers.contains(handler); }
    QStringList Handlers() const { return m_handlers.keys(); }

    // Category file last used from this tab (empty when none).
    QString LastCategory;

signals:
    void captionChanged();
    // A save begun by StartSaveForClose has ended.
    void saveForCloseEnded(bool saved);
    // The page now shows another path or address (the window's address bar follows it).
    void pagePathChanged();

protected:
    // Makes one of the frame's handlers, named as in the routing table, reachable.
    void SetHandler(const QString& handler, std::function<void()> run);

private:
    QHash<QString, std::function<void()>> m_handlers;
    int m_kind;
    QString m_pagePath, m_caption;
    QIcon m_icon;
};

// Saves the page for closing its tab. When its save goes on (Started), closeLater runs once it
// has saved, and never when it failed. The other outcomes are SaveDocument's.
SaveOutcome SaveForClose(TframePage* page, std::function<void()> closeLater);

class IVistrelServices;

// Frames are created with the services of the window that will host them.
using PageCreator = std::function<TframePage*(IVistrelServices& services)>;
// Later libraries call this at start-up for each kind they build.
void RegisterPageKind(int kind, PageCreator creator);
bool IsPageKindRegistered(int kind);
// A new frame of the kind, or nullptr when no library provides it.
TframePage* CreatePage(int kind, IVistrelServices& services);

// Work a library does for each main window once its commands exist (connecting its own
// commands to the window's actions). Registering a name again replaces its hook.
using WindowHook = std::function<void(IVistrelServices& services)>;
void RegisterWindowHook(const QString& name, WindowHook hook);
void RunWindowHooks(IVistrelServices& services);

// Batch job windows (resize, convert, text output) opened for a job file. The window carries
// its tag and its job file in the dynamic properties "batchTag" and "jobFile".
using JobDialogCreator = std::function<QWidget*(IVistrelServices& services, QWidget* parent, const QString& jobFile)>;
void RegisterJobDialog(int tag, JobDialogCreator creator);
QWidget* CreateJobDialog(int tag, IVistrelServices& services, QWidget* parent, const QString& jobFile);

// A stand-in page for document kinds whose frames are not part of this build.
class TframeUnavailable : public TframePage {
    Q_OBJECT
public:
    TframeUnavailable(int kind, const QString& message, QWidget* parent = nullptr);
};
