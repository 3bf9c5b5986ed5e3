#pragma once
// TfrmMain: the one main window of Vistrel. It hosts every document in a tab, opens any path
// in the right kind of tab, keeps the options and the recent lists, and offers the services
// (IVistrelServices) it hands to the frames and job windows it creates.
#include <QHash>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

#include "uDispatch.h"
#include "uFramePage.h"
#include "uOptions.h"
#include "uServices.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class TRibbon;
class TRibbonPane;

class TfrmMain : public QMainWindow, public IVistrelServices {
    Q_OBJECT
public:
    // prompts: where the window's questions and messages go (tests hand in their own
    // services); null shows the standard boxes.
    explicit TfrmMain(QWidget* parent = nullptr, IHost* prompts = nullptr);
    ~TfrmMain() override;

    // Options and the fields saved beside them.
    TMainSettings Settings;
    recOptions& Options;
    bool FirstShow = true;

    void LoadSettings();
    void SaveSettings();
    // Opens (or reloads) the settings tab at the page of that index.
    void OpenSettingsPage(int page) override;

    // Busy flag: nests; commands, drops, the close glyph and timers wait while it is set.
    void SetBusy(bool busy) override;
    bool Busy() const override { return m_busyDepth > 0; }
    // Shows "<date time> - message" on the status line for 9 seconds.
    void ShowStatus(const QString& message) override;
    QString StatusText() const;

    // Progress on the status bar's progress bar; Stop is the stopRequested signal.
    void ProgressBegin(int maximum) override;
    void ProgressStep(int value) override;
    void ProgressEnd() override;
    int ProgressValue() const override;
    QMetaObject::Connection OnStopRequested(QObject* context, std::function<void()> slot) override;
    recOptions& ProgramOptions() override { return Options; }
    // Questions and messages: through the prompts handed in, else the standard boxes.
    TAnswer Ask(const QString& question) override;
    void Warn(const QString& text) override;
    void Inform(const QString& text) override;
    void WarnTitled(const QString& title, const QString& text) override;
    void InformTitled(const QString& title, const QString& text) override;
    // File pickers: through the prompts handed in, else the standard pickers.
    QString ChooseOpenFile(const QString& title, const QString& filter, const QString& start) override;
    QStringList ChooseOpenFiles(const QString& title, const QString& filter, const QString& start) override;
    QString ChooseSaveFile(const QString& title, const QString& filter, const QString& proposed, bool confirmOverwrite,
                           const QString& defaultSuffix = QString()) override;
    QString ChooseFolder(const QString& title, const QString& start) override;
    QList<QAction*> MainWindowActions() const override;
    void SetAddressText(const QString& path) override;
    void CloseActiveTab() override { actTabsCloseExecute(); }
    void ClosePageTab(TframePage* page) override;

    QString ActivePagePath() const;
    QStringList ActivePageSelection() const override;
    QString ActivePageItem() const override;
    // names: file names each followed by a NUL character.
    void CopyFilesToClipboard(const QString& names) override;
    void OpenBitmapInNewTab(const QImage& image) override;
    void WriteErrorLog(const QString& line);
    QString GetPageCategory() const;
    void SetPageCategory(const QString& categoryFile);

    // What the shared dialogs and routines ask of the program.
    QWidget* ParentWidget() const override { return const_cast<TfrmMain*>(this); }
    QString ApplicationTitle() const override { return QStringLiteral("Vistrel"); }
    QString MainIniFile() const override { return Options.ConfigFile; }
    QString DataFolder() const override { return Options.Dirs.AppDir; }
    QString WallpaperDir() const override { return Options.Dirs.WallpaperDir; }

    // Dispatcher.
    void OpenPath(const QString& path) override;
    bool FindTabByPath(const QString& path);
    bool IsBatchDialogOpen(const QString& jobFile);
    void OpenHexEditorTab(const QString& path) override;
    void OpenFileInNewTab(int kind, int view, int position, const QString& path);

    // Recent lists and menus.
    void AddToMRU(const QString& section, const QString& item, int limit) override;
    void AddRecentCategory(const QString& category) override;
    // Rebuilds every dynamic menu; many requests in a row give one rebuild.
    void RebuildMenus() override;
    // While suspended (a desktop being restored) rebuild requests wait for the resume.
    void SuspendMenuRebuilds();
    void ResumeMenuRebuilds();
    int MenuRebuildCount() const { return m_menuRebuilds; }

    // Tabs.
    int TabCount() const;
    TframePage* Page(int index) const;
    TframePage* ActivePage() const override;
    int ActivePageKind() const;
    int ActiveTabIndex() const;
    int TabIndexOf(const TframePage* page) const;
    void SetActiveTab(int index);
    void SetActivePage(TframePage* page);
    // Takes the tab out of the window; the page itself is the caller's to delete.
    void RemoveTab(int index);
    // The tab area is hidden while no document is open.
    void SetTabAreaVisible(bool visible);
    // Appends a tab for the page and makes it active.
    void AddPage(TframePage* page, const QString& pagePath, const QString& caption) override;
    void actTabsCloseExecute();
    // Closes one tab; false when the user kept it (cancelled or the save failed).
    bool CloseTab(int index);

    // Start-up and second start.
    void SetStartArguments(const QStringList& args) { m_startArgs = args; }
    void sysUniqueOtherInstance(const QStringList& args);
    void tmrUpdateTimer();
    QAction* Action(const QString& name) const override;

    // Question asked for each changed document at close; answers Yes, No or Cancel.
    std::function<QMessageBox::StandardButton(const QString& documentName)> AskSaveChanges;
    // Set by later libraries: loading and saving desktops, the update check.
    std::function<void(const QString&)> DesktopLoader;
    std::function<void(const QString&)> DesktopSaver;
    std::function<void()> UpdateCheck;
    // Shows an error that reached the event loop: logged, and shown on the status line.
    void HandleException(const QString& message, const QString& className);

    // The address bar: the text it shows and the entries of its drop-down list.
    QString AddressText() const;
    QStringList AddressEntries() const;
    void SetAddressBarVisible(bool visible);
    // Full screen hides the menu and the ribbon; leaving it brings the menu back and the ribbon
    // as its setting says.
    void SetFullScreenBars(bool fullScreen);
    // Shows the tray icon, when the desktop has a tray.
    void ShowTrayIcon();

signals:
    // Long work should stop: the user closes the window while it runs.
    void stopRequested();
    // A message went to the status line (without its time stamp).
    void statusShown(const QString& message);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    IHost* m_prompts = nullptr;
    void createActions();
    void createMenus();
    void createRibbon();
    void createAddressBar();
    void createStatusBar();
    void createTray();
    void applyControlStates();
    void readControlStates();
    void formShow();
    // Runs formShow once, after the first frame (or the fallback timer).
    void runFormShow();
    void routeArgument(const QString& arg);
    void doRebuildMenus();
    void fillRecentMenu(QMenu* menu, const QStringList& entries);
    void fillBookmarkMenu(QMenu* menu);
    // Records an opened path (recent lists, address bar); "Loaded" is shown only when the
    // page could open it, so a page's own failure text stays on the status bar.
    void record(const QString& path, bool opened = true);
    void updateCloseGlyph();
    void pcMDIChange();
    void updateCategoryCommand();
    void finishClose();
    void actNavGoExecute();
    void toggleSetting(const QString& name, bool on);
    TframePage* openPageOfKind(int kind, const QString& pagePath, const QString& caption, bool& available);
    // Asks about each changed page and saves those answered Yes; false when the window must
    // stay for now (Cancel, a failed save, or a save that goes on: the window closes itself
    // once it has saved).
    bool askAndSaveChangedDocuments();

    QTabWidget* pcMDI = nullptr;
    QComboBox* txtAddress = nullptr;
    QProgressBar* pbar = nullptr;
    QSystemTrayIcon* sysTray = nullptr;
    TRibbon* spkMain = nullptr;
    QWidget* pnlAddressBar = nullptr;
    QToolBar* tbQuick = nullptr;
    QMenuBar* mnuMain = nullptr;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QMenu*> m_menus;
    QHash<QString, TRibbonPane*> m_panes;
    QLabel* m_status0 = nullptr;
    QLabel* m_status1 = nullptr;
    QTimer* tmrSBarClear = nullptr;
    QTimer* tmrUpdate = nullptr;
    QToolButton* btnQMenu = nullptr;
    QAction* m_qmenuAction = nullptr;
    QMenu* popMenu = nullptr;
    QMenu* popOpen = nullptr;
    int m_busyDepth = 0;
    int m_menuRebuilds = 0;
    int m_menuSuspend = 0;
    bool m_menuRebuildQueued = false;
    bool m_menuRebuildPending = false;
    bool m_closeWhenIdle = false;
    bool m_closing = false;
    // Closing the program: pages whose changes the user chose to drop (not asked again when the
    // close resumes after a save), and whether this close is such a resumption.
    QList<QPointer<TframePage>> m_exitDropsChanges;
    bool m_exitResumes = false;
    bool m_multiLine = false;
    bool m_formShowPending = false;
    bool m_constructed = false;  // the constructor's own command update is done
    QStringList m_startArgs;
    QStringList m_pendingArgs;  // second-start paths that arrived while busy
};

// The one main window, through which every module reaches it.
extern TfrmMain* frmMain;
