/*
 * Builds the main window, opens paths as tabs and keeps commands, menus and saved settings in step
 * with them. Construction runs in a fixed order: actions, the widgets that show them, the saved
 * options, then the update timer. Paths from the command line, drops, menus and the address bar
 * mostly end in OpenPath, which picks a page kind, adds the tab and records the path in the recent
 * lists. A nesting busy count holds back periodic updates, later arguments and closing until the
 * running work is done. Menus are refilled from the settings file by a queued rebuild, so many
 * changes cost one refill. Closing asks about changed pages first, and only then saves settings,
 * trims lists and empties the temporary folder.
 */
#include "uMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QAbstractItemView>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QSet>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include "foundation/uAtomicWrite.h"
#include "foundation/uBigIni.h"
#include "foundation/uAsk.h"
#include "foundation/uSettings.h"
#include "foundation/uFileKinds.h"
#include "foundation/uNativePath.h"
#include "uBookmarks.h"
#include "uRawArguments.h"
#include "uFrameSettings.h"
#include "uMainActions.h"
#include "uMainIcons.h"
#include "uManagers.h"
#include "uPageKinds.h"
#include "uRecent.h"
#include "uRibbon.h"
#include "foundation/uDataStores.h"
#include "foundation/uFileUtils.h"
#include "foundation/uVersionInfo.h"
#include "uCommandRouting.h"
#include "uMenuHandlers.h"
#include "uOpenCommands.h"
#include "uShellCommands.h"
#include "uTabCommands.h"
#include "uSendToCommands.h"
#include "uToolsCommands.h"

// Set at the start of the constructor and cleared by the destructor, but only while it still
// points at the window being destroyed, so it is null before the first window and after the last.
TfrmMain* frmMain = nullptr;

namespace {
// Date and time as the status line and the log show them: the locale's short date and its
// long time without the time zone; the time is left out at midnight.
QString stampNow(bool omitMidnight)
{
    // The clock is read once, so the date and the time in one stamp cannot fall on different sides
    // of midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale loc;
    QString stamp = loc.toString(now.date(), QLocale::ShortFormat);
    if (!omitMidnight || now.time() != QTime(0, 0)) {
        // In a Qt time pattern "t" stands for the time zone. Removing it turns "HH:mm:ss t" into
        // "HH:mm:ss ", and trimming then drops the space left behind.
        QString fmt = loc.timeFormat(QLocale::LongFormat);
        fmt.remove(QLatin1Char('t'));
        stamp += QLatin1Char(' ') + loc.toString(now.time(), fmt.trimmed());
    }
    return stamp;
}

// Time a status message stays up. ShowStatus restarts the countdown, so the time runs from the
// newest message.
const int kStatusClearMs = 9000;
const int kUpdateMs = 750;
// Longest wait for the window's first expose event before the start-up documents are loaded
// without it.
const int kFormShowFallbackMs = 1000;
// Both limits apply to the log: WriteErrorLog stops at whichever is reached first. The byte limit
// also bounds how much of an existing log is read back.
const int kLogMaxLines = 2000;
const qint64 kLogMaxBytes = 512 * 1024;

// Last part of a path, with trailing slashes dropped first so that a folder keeps its name:
// "/p/cats/" gives "cats". A text without a slash comes back whole, because lastIndexOf returns -1
// and the cut then starts at 0. The root "/" gives an empty name.
QString fileNameOf(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

// Folder that holds the path, with its closing slash: both "/p/cats/a.png" and "/p/cats/b/" give
// "/p/cats/". The root gives itself, and a bare name without a slash gives an empty string, which
// callers have to expect.
QString holdingFolder(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : p.left(slash + 1);
}

QIcon themeIcon(const char* name) { return MainIcon(QString::fromLatin1(name)); }

// Tab icon: the file kind of the path; the fixed pages and generated images use code 7.
QIcon tabIcon(const QString& pagePath)
{
    if (pagePath.isEmpty() || pagePath == QLatin1String("Untitled") || pagePath.startsWith(QLatin1String("about:"), Qt::CaseInsensitive))
        return FileKindIcon(FileKind::OtherFile);
    return FileKindIcon(FileKindOf(pagePath));
}

QIcon pathIcon(const QString& entry) { return PathIcon(PathIconIndex(entry)); }

// Freedesktop icon names of the commands that have one.
const QHash<QString, const char*>& actionIcons()
{
    // Built on the first call and kept for the life of the program. createActions looks names up
    // with a null default, so a command left out of the table has no icon and needs no other
    // handling.
    static const QHash<QString, const char*> h = {
        {"actFileNew", "document-new"}, {"actFileOpen", "document-open"}, {"actFileOpenDirectory", "folder-open"},
        {"actFileSave", "document-save"}, {"actFileSaveAs", "document-save-as"}, {"actFileExport", "document-export"},
        {"actFileProperties", "document-properties"}, {"actFileNewIVList", "view-list-details"},
        {"actFileOpenIntoHexEditor", "application-octet-stream"}, {"actTabsClose", "tab-close"},
        {"actTabsCloseAll", "tab-close-other"}, {"actTabsSaveAll", "document-save-all"},
        {"actTabsSaveAllAsk", "document-save-all"}, {"actDesktopOpen", "document-open"},
        {"actDesktopSave", "document-save"}, {"actDesktopOpenLast", "document-open-recent"},
        {"actDesktopSaveLast", "document-save"}, {"actEditCopy", "edit-copy"}, {"actEditCut", "edit-cut"},
        {"actEditPaste", "edit-paste"}, {"actEditPasteAsNewImage", "edit-paste"}, {"actEditUndo", "edit-undo"},
        {"actSelectAll", "edit-select-all"}, {"actSelectNone", "edit-select-none"},
        {"actSelectInvert", "edit-select-invert"}, {"actNavBack", "go-previous"}, {"actNavNext", "go-next"},
        {"actNavFirst", "go-first"}, {"actNavLast", "go-last"}, {"actNavHome", "go-home"}, {"actNavGo", "go-jump"},
        {"actHelpContents", "help-contents"}, {"actHelpAbout", "help-about"}, {"actHelpWelcomePage", "go-home"},
        {"actApplicationSettings", "configure"}, {"actApplicationExit", "application-exit"},
        {"actViewFullscreen", "view-fullscreen"}, {"actBookmarksAdd", "bookmark-new"},
        {"actToolsBookmarkManager", "bookmarks-organize"}, {"actToolsCategoryManager", "tag"},
        {"actSendToBatchConvert", "view-refresh"}, {"actSendToBatchResize", "transform-scale"},
        {"actSendToBatchProcessing", "run-build"}, {"actGeneratorHTMLGallery", "text-html"},
        {"actWallpaperClear", "edit-clear"}, {"actSearchFindInDirectories", "edit-find"},
        {"actToolsScreenCapture", "camera-photo"}, {"actGeneratorQRCode", "view-barcode-qr"},
        {"actGeneratorBarCode", "view-barcode"}, {"actSettingsRibbon", "configure-toolbars"},
        {"actSettingsMainMenu", "show-menu"}, {"actCatAdd", "tag-new"}, {"actSendToIVList", "view-list-details"},
        {"actWallpaperAddToMuraFin", "emblem-favorite"}, {"actToolsClearHistory", "edit-clear-history"},
    };
    return h;
}

// Commands that are off while the window is busy.
const char* const kBusyCommands[] = {
    "actFileNew", "actFileOpen", "actFileOpenDirectory", "actFileSave", "actFileSaveAs", "actFileNewIVList",
    "actFileNewSlideShow", "actFileNewCollection", "actFileNewComicBook", "actFileNewComicLibrary",
    "actFileOpenSlideshow", "actFileExport", "actFileProperties", "actEditCut", "actEditCopy", "actEditPaste",
    "actEditPasteAsNewImage", "actEditCopyImage", "actEditCopyFilenames", "actEditCopyPath",
    "actEditOpenFromClipboard", "actCatAdd", "actCatAddSelected", "actCatDeleteFromMulti", "actCatAddToLastMulti",
    "actCatAddToLastUsed", "actHelpAbout", "actHelpContents", "actApplicationSettings", "actApplicationExit",
    "actTabsCloseAll", "actTabsClose", "actTabsSaveAll", "actTabsSaveAllAsk", "actViewFullscreen",
    "actToolsCategoryManager", "actSendToBatchProcessing", "actToolsTaggedFilesManager", "actSendToBatchConvert",
    "actToolsBookmarkManager", "actSendToBatchResize", "actToolsSizePresetManager", "actSendToVTORF",
    "actToolsClearHistory", "actToolsClearRecentlyClosed", "actToolsClearLastFile", "actToolsTidyLastFile",
    "actWallpaperClear", "actToolsManageDirectoryRepository", "actToolsRecentCatManager",
    "actWallpaperAddToMuraFin", "actToolsViewRepo", "actToolsScreenCapture", "actDesktopOpen", "actDesktopSave",
    "actDesktopOpenLast", "actDesktopSaveLast", "actGeneratorIconGenerator", "actGeneratorGlyphMaker",
    "actGeneratorHTMLGallery", "actGeneratorPerlin", "actGeneratorFooter", "actGeneratorStrip",
    "actGenerateFileList", "actGenerateArchive", "actGeneratorMosiac", "actGeneratorQRCode", "actGeneratorBarCode",
    "actGeneratorWatermark", "actGeneratorSphere", "actWallpaperCenter", "actWallpaperTiled",
    "actWallpaperStretched", "actWallpaperBestFit", "actWallpaperFill", "actBookmarksAdd", "actBookmarksAddCurrent",
    "actSelectAll", "actSelectNone", "actSelectInvert", "actSelectBySearch", "actSelectByMissing"};

// SetBusy switches these menus through their menu action, which greys the entry that opens the
// menu and leaves the items inside untouched. The names must match those given in createMenus; one
// that is not found is skipped.
const char* const kBusyMenus[] = {"mnuCatAddTo", "mnuPopAddToCat", "mnuCatDeleteFrom", "mnuPopDeleteFromCat",
                                  "mnuCatView", "mnuPopViewCat", "mnuMainDesktops", "mnuPopDesktops",
                                  "mnuMainWallpaper", "mnuPopWallpaper"};

// Page kinds whose frames remember the last category used from their tab.
bool keepsCategory(int kind)
{
    // The numbers are page kinds as returned by PageKind(). For the rest, GetPageCategory returns
    // an empty string and SetPageCategory does nothing, so the "Add to Last Used" command stays
    // off there.
    switch (kind) {
    case 1: case 2: case 6: case 7: case 8: case 11: case 12: case 17: case 18: case 19: case 20: return true;
    default: return false;
    }
}

// One wording for two places: the placeholder page put in the tab and the status line, so both
// name the same path.
QString unavailableMessage(const QString& path)
{
    return QStringLiteral("This document type cannot be opened yet [%1]").arg(path);
}
}

// ---------------------------------------------------------------------------------------------
// Creation

TfrmMain::TfrmMain(QWidget* parent, IHost* prompts)
    : QMainWindow(parent), Options(Settings.Options), m_prompts(prompts)
{
    // The window makes itself known as the main form and as the host before it builds anything,
    // and the destructor takes both back. The settings page is registered here too, ahead of the
    // first request to create a page of that kind.
    frmMain = this;
    SetHost(this);
    RegisterSettingsPage();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Vistrel"));
    setAcceptDrops(true);
    // Held as a replaceable callable, so the question can be answered without a dialog. CloseTab
    // and askAndSaveChangedDocuments both rely on its three answers: Cancel keeps the page open,
    // No drops its changes, Yes saves first.
    AskSaveChanges = [this](const QString& name) {
        return QMessageBox::question(this, QStringLiteral("Vistrel"), QStringLiteral("[%1] Is Modified, Save?").arg(name),
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    };

    // Program folders and files, then the options.
    // The program's own version strings, read by the About page.
    TVersionInfo::SetOwnString(QStringLiteral("Comments"),
                               QStringLiteral("Tabbed image browser, viewer and organiser"));
    TVersionInfo::SetOwnString(QStringLiteral("LegalCopyright"), QStringLiteral("Copyright \u00A9 2024, Tamrindo"));
    // The data folders are made here and nowhere else; a failure is told once, here.
    const QStringList missingFolders = SetProgramPaths(Settings, ShellFolder(QStringLiteral("AppData")),
                                                       QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    if (!missingFolders.isEmpty())
        WarnTitled(QStringLiteral("Vistrel"),
                              QStringLiteral("Unable to create the program's data folders; settings and lists "
                                             "will not be saved until they can be created:\n") +
                                  missingFolders.join(QLatin1Char('\n')));

    // The actions come first because the menus, ribbon, address bar and quick toolbar look them up
    // by name and use the result directly. The menus must also precede createTray, which hands
    // popMenu to the tray icon.
    createActions();
    createMenus();
    auto* central = new QWidget(this);
    auto* lay = new QVBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    createRibbon();
    createAddressBar();
    tbQuick = new QToolBar(QStringLiteral("Quick"), central);
    tbQuick->setObjectName(QStringLiteral("tbQuick"));
    tbQuick->setIconSize(QSize(16, 16));
    btnQMenu = new QToolButton(tbQuick);
    btnQMenu->setObjectName(QStringLiteral("btnQMenu"));
    btnQMenu->setIcon(themeIcon("application-menu"));
    btnQMenu->setToolTip(QStringLiteral("Menu"));
    // The action returned by addWidget is kept because a widget placed in a toolbar is shown and
    // hidden through that action; tmrUpdateTimer uses it to offer the button while the address bar
    // is hidden.
    m_qmenuAction = tbQuick->addWidget(btnQMenu);
    for (const char* n : {"actFileOpen", "actFileOpenDirectory", "actFileSave", "actTabsClose", "actNavBack",
                          "actNavNext", "actEditCopy", "actApplicationSettings"})
        tbQuick->addAction(Action(QString::fromLatin1(n)));

    pcMDI = new QTabWidget(central);
    pcMDI->setObjectName(QStringLiteral("pcMDI"));
    pcMDI->setDocumentMode(true);
    pcMDI->setMovable(true);
    // The tab area starts hidden and AddPage shows it with the first page. The handler connected
    // next writes to the address bar, which createAddressBar has already made by this point.
    pcMDI->setVisible(false);
    connect(pcMDI, &QTabWidget::currentChanged, this, [this] { pcMDIChange(); });
    pcMDI->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);

    lay->addWidget(spkMain);
    lay->addWidget(pnlAddressBar);
    lay->addWidget(tbQuick);
    lay->addWidget(pcMDI, 1);
    QPalette pal = central->palette();
    pal.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    pal.setColor(QPalette::WindowText, Qt::white);
    central->setPalette(pal);
    central->setAutoFillBackground(true);
    // Only the empty document area is dark; bars and tabs keep the desktop's colours.
    for (QWidget* w : {static_cast<QWidget*>(spkMain), pnlAddressBar, static_cast<QWidget*>(tbQuick),
                       static_cast<QWidget*>(pcMDI->tabBar())}) {
        // Setting the whole resolve mask marks each colour role as chosen for this widget. Without
        // it the roles would count as unset and be taken from the dark palette of the parent.
        QPalette normal = QApplication::palette();
        normal.setResolveMask(~QPalette::ResolveMask(0));
        w->setPalette(normal);
        w->setAutoFillBackground(true);
    }
    setCentralWidget(central);
    createStatusBar();
    createTray();

    // ShowStatus starts this timer, and one firing clears the message. Being single shot, it stays
    // idle until the next message.
    tmrSBarClear = new QTimer(this);
    tmrSBarClear->setSingleShot(true);
    tmrSBarClear->setInterval(kStatusClearMs);
    connect(tmrSBarClear, &QTimer::timeout, this, [this] { m_status0->clear(); });
    tmrUpdate = new QTimer(this);
    tmrUpdate->setObjectName(QStringLiteral("tmrUpdate"));
    tmrUpdate->setInterval(kUpdateMs);
    // No periodic update between showing the window and its first frame (a slow start, a cold
    // disk): the update after the first frame comes right after it, and the clipboard question
    // of an update would load the image-format plugins ahead of the frame.
    connect(tmrUpdate, &QTimer::timeout, this, [this] {
        if (!m_formShowPending)
            tmrUpdateTimer();
    });

    // The settings are read only after the bars, menus and tabs exist, since LoadSettings ends by
    // pushing the saved states into those widgets. The steps below it already use the file paths
    // it loads.
    LoadSettings();
    // Lists that must exist.
    for (const QString& f : {Options.CategoryFile, Options.TaggedFiles})
        if (!f.isEmpty() && !QFileInfo::exists(f)) {
            // The folder is made first because opening a file does not create its parent. Opening
            // with WriteOnly empties an existing file, so the test for existence above is what
            // keeps a filled list intact.
            QDir().mkpath(QFileInfo(f).absolutePath());
            QFile file(f);
            file.open(QIODevice::WriteOnly);
        }
    if (Options.PelarOptions.TidyMRUS)
        for (const char* s : {"MRU", "Desktops", "History", "RecentlyClosed"})
            TidyMRUSection(Options.ConfigFile, QString::fromLatin1(s));
    // Connects the open and tools commands that createActions marked as handled and left without a
    // connection of its own.
    InstallShellCommands(*this);
    // The Bookmarks menus follow every change saved to the bookmark file, whoever made it.
    connect(&TBookmarkEvents::Instance(), &TBookmarkEvents::changed, this, [this](const QString& file) {
        if (file == Options.BookmarkFile)
            RebuildMenus();
    });
    RebuildMenus();
    // This run happens while m_constructed is still false, so commands get their first enabled
    // state without a look at the clipboard. With the two lines swapped, the image-format plugins
    // would load before the first frame.
    tmrUpdateTimer();
    m_constructed = true;
    tmrUpdate->start();
    if (UpdateCheck)
        UpdateCheck();

    // The window is sized before it is moved, as the offset comes from its own rectangle. On a
    // screen with 1920 by 1080 free pixels at the origin, the centre (959, 539) less (511, 383)
    // puts the corner at (448, 156).
    resize(1024, 768);
    if (QScreen* scr = QGuiApplication::primaryScreen())
        move(scr->availableGeometry().center() - rect().center());
}

// The test covers the case of another window having taken over the global pointer since; its
// registration as host must then stay.
TfrmMain::~TfrmMain()
{
    if (frmMain == this) {
        frmMain = nullptr;
        SetHost(nullptr);
    }
}

// Returns null for a name that is not in the action table. Callers that pass a literal name use
// the result unchecked, so a command renamed in the table has to be renamed there as well.
QAction* TfrmMain::Action(const QString& name) const { return m_actions.value(name); }

// Works in two passes. The first makes an action for each row of the table; the second connects
// them, once it is known which names are served by explicit handlers or by other modules. What is
// left over is offered to the active page.
void TfrmMain::createActions()
{
    for (const MainActionInfo& info : MainActionTable()) {
        const QString name = QString::fromLatin1(info.Name);
        auto* a = new QAction(QString::fromUtf8(info.Caption), this);
        a->setObjectName(name);
        if (*info.Shortcut)
            a->setShortcut(QKeySequence::fromString(QString::fromLatin1(info.Shortcut)));
        if (const char* icon = actionIcons().value(name, nullptr))
            a->setIcon(themeIcon(icon));
        // The prefix alone makes a command a toggle, and the second pass sends each checkable
        // action to toggleSetting. A new command with this prefix therefore becomes a switch whose
        // state is saved.
        if (name.startsWith(QLatin1String("actSettings")))
            a->setCheckable(true);
        // Adding the action to the window itself keeps its shortcut working while the menu bar or
        // ribbon that shows it is hidden.
        addAction(a);
        m_actions.insert(name, a);
    }
    Action("actEditPasteNewLayer")->setEnabled(false);
    Action("actEditPasteNewLayer")->setVisible(false);

    // Names that already have a handler. The last branch of the connecting loop reads it, so an
    // entry must be added before that loop runs.
    QSet<QString> handled;
    auto on = [this, &handled](const char* name, auto fn) {
        // Marking and connecting are done together, so a command connected through this helper
        // cannot also be forwarded to the active page.
        handled.insert(QString::fromLatin1(name));
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, fn);
    };
    on("actApplicationExit", [this] { close(); });
    on("actTabsClose", [this] { actTabsCloseExecute(); });
    on("actHelpAbout", [this] { OpenPath(QStringLiteral("about://about")); });
    handled.insert(QStringLiteral("actHelpContents"));
    on("actHelpWelcomePage", [this] { OpenPath(QStringLiteral("about://welcome")); });
    on("actApplicationSettings", [this] { OpenPath(QStringLiteral("about://settings")); });
    // The manager commands open the settings tab at their manager's page.
    const std::pair<const char*, int> managers[] = {
        {"actToolsCategoryManager", 4}, {"actToolsRecentCatManager", 5}, {"actToolsBookmarkManager", 6},
        {"actToolsTaggedFilesManager", 7}, {"actToolsSizePresetManager", 8}, {"actToolsManageDirectoryRepository", 9}};
    for (const auto& [name, page] : managers)
        on(name, [this, page = page] { OpenSettingsPage(page); });
    // New-document, open and tools commands are served by their own modules (InstallShellCommands).
    for (const QString& name : TOpenCommands::CommandNames() + TToolsCommands::CommandNames())
        handled.insert(name);
    InstallSendToCommands(*this, handled);
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        QAction* a = it.value();
        const QString name = it.key();
        // Toggles are taken first and skip the remaining branches. Connecting to triggered rather
        // than toggled matters: triggered follows a user's click, while setChecked does not raise
        // it, so applying the saved states does not run toggleSetting and write the settings
        // again.
        if (a->isCheckable()) {
            connect(a, &QAction::triggered, this, [this, name](bool checked) { toggleSetting(name, checked); });
            continue;
        }
        // Commands whose work belongs to the active document go to its frame.
        if (IsRoutedCommand(name))
            connect(a, &QAction::triggered, this, [this, name] { RouteCommand(*this, name); });
        else if (!handled.contains(name))
            connect(a, &QAction::triggered, this, [this, name] {
                // The page is looked up when the command fires, so it is the one active at that
                // moment. With no page open, or one that does not support the command, nothing
                // happens.
                if (TframePage* p = ActivePage(); p && p->Supports(name))
                    p->Execute(name);
            });
    }
}

void TfrmMain::toggleSetting(const QString& name, bool on)
{
    // Applies one switch at once and normally saves it. Names without a branch below, such as
    // actSettingsUnique, still reach the save, where readControlStates takes their new value from
    // the check mark.
    recPelarOptions& p = Options.PelarOptions;
    bool saveNow = true;
    if (name == QLatin1String("actSettingsRibbon"))
        spkMain->setVisible(on);
    else if (name == QLatin1String("actSettingsMainMenu"))
        mnuMain->setVisible(on);
    else if (name == QLatin1String("actSettingsQuick")) {
        tbQuick->setVisible(on);
        // The quick toolbar, the info panel and the history option are not written at this point.
        // They keep their new state in memory and reach the file with the next SaveSettings, at
        // the latest when the window closes.
        saveNow = false;
    } else if (name == QLatin1String("actSettingsMultiLine")) {
        m_multiLine = on;
        pcMDI->tabBar()->setUsesScrollButtons(!on);
        pcMDI->tabBar()->setExpanding(false);
    } else if (name == QLatin1String("actSettingsInfoPanel")) {
        p.InfoPanel = on;
        // Pages that are already open are told directly; the option just set holds the value from
        // here on.
        for (int i = 0; i < pcMDI->count(); ++i)
            if (TframePage* page = Page(i))
                page->SetInfoPanelVisible(on);
        saveNow = false;
    } else if (name == QLatin1String("actSettingsOpenTabs") || name == QLatin1String("actSettingsOpenHome")) {
        // Opening the last tabs and opening the home folder at start exclude each other.
        const bool tabs = name == QLatin1String("actSettingsOpenTabs");
        (tabs ? p.OpenTabs : p.OpenHome) = on;
        // Turning one on turns the other off, but turning one off leaves the other alone, so both
        // may be off. With OpenHome on, checking actSettingsOpenTabs gives OpenTabs true and
        // OpenHome false, and the two check marks are then set to match.
        if (on)
            (tabs ? p.OpenHome : p.OpenTabs) = false;
        Action("actSettingsOpenTabs")->setChecked(p.OpenTabs);
        Action("actSettingsOpenHome")->setChecked(p.OpenHome);
    } else if (name == QLatin1String("actSettingsDesktopAutoSave"))
        p.DesktopAutoSave = on;
    else if (name == QLatin1String("actSettingsRemoveAfterBrowse"))
        p.RemoveAfterBrowse = on;
    else if (name == QLatin1String("actSettingsMinimizeToTray"))
        p.MinimizeToTray = on;
    else if (name == QLatin1String("actSettingsClearRecentlyClosed"))
        p.ClearRecentlyClosed = on;
    else if (name == QLatin1String("actSettingsClearHistory")) {
        p.ClearHistory = on;
        saveNow = false;
    } else if (name == QLatin1String("actSettingsDrawGrid"))
        Options.IV_DrawGrid = on;
    else if (name == QLatin1String("actSettingsDisplayWhileCollecting"))
        Options.Coll_DisplayWhileCollecting = on;
    else if (name == QLatin1String("actSettingsCollectData"))
        Options.Coll_CollectData = on;
    if (saveNow)
        SaveSettings();
}

void TfrmMain::createMenus()
{
    // Builds the fixed part of the menus and enters each menu in m_menus under its object name.
    // Those left empty here, such as mnuRecent and mnuTabList, are filled by doRebuildMenus, which
    // uses the looked-up pointers without a null test; their names must stay the same in both
    // places.
    mnuMain = menuBar();
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    // A null parent puts the menu on the menu bar, otherwise it becomes a submenu. The name
    // doubles as the key in m_menus, and a second menu with the same name would replace the first
    // there.
    auto menu = [this](QMenu* parent, const QString& name, const QString& title) {
        QMenu* m = parent ? parent->addMenu(title) : mnuMain->addMenu(title);
        m->setObjectName(name);
        m_menus.insert(name, m);
        return m;
    };
    auto add = [this](QMenu* m, std::initializer_list<const char*> names) {
        for (const char* n : names) {
            // An empty string in the list stands for a separator. A name with no action is passed
            // over, so the menu simply lacks that line.
            if (!*n)
                m->addSeparator();
            else if (QAction* a = Action(QString::fromLatin1(n)))
                m->addAction(a);
        }
    };
    QMenu* file = menu(nullptr, "mnuFile", "&File");
    QMenu* fnew = menu(file, "mnuFileNew", "&New");
    add(fnew, {"actFileNew", "actFileNewIVList", "actFileNewSlideShow", "actFileNewCollection", "actFileNewComicBook",
               "actFileNewComicLibrary", "actLibraryNew", "actFileNewMFile"});
    add(file, {"actFileOpen", "actFileOpenDirectory", "actFileOpenSlideshow", "actFileOpenIntoHexEditor", ""});
    menu(file, "mnuRecent", "&Recent");
    menu(file, "mnuRecentIV", "Recent &IVLists");
    add(file, {"", "actFileSave", "actFileSaveAs", "actFileExport", "actFileProperties", "", "actApplicationSettings",
               "", "actApplicationExit"});
    QMenu* edit = menu(nullptr, "mnuEdit", "&Edit");
    add(edit, {"actEditUndo", "", "actEditCut", "actEditCopy", "actEditPaste", "actEditPasteAsNewImage",
               "actEditPasteNewLayer", "actEditOpenFromClipboard", "", "actEditCopyImage", "actEditCopyFiles",
               "actEditCopyFilenames", "actEditCopyPath", "", "actSelectAll", "actSelectNone", "actSelectInvert",
               "actSelectBySearch", "actSelectByMissing", "", "actSearchFindInDirectories", "actSearchInList"});
    QMenu* go = menu(nullptr, "mnuGo", "&Go");
    add(go, {"actNavBack", "actNavNext", "actNavFirst", "actNavLast", "", "actNavHome", "actNavGo", ""});
    QMenu* hist = menu(go, "mnuHistory", "&History");
    add(hist, {"actToolsClearHistory"});
    QMenu* tabs = menu(nullptr, "mnuTabs", "&Tabs");
    add(tabs, {"actTabsClose", "actTabsCloseAll", "actTabsCloseButBrowser", "actTabsCloseLeft", "actTabsCloseRight",
               "actTabsCloseOtherTabs", "", "actTabsSaveAll", "actTabsSaveAllAsk", ""});
    menu(tabs, "mnuTabList", "Tab &List");
    menu(tabs, "mnuRecentlyClosed", "Recently &Closed");
    add(tabs, {"actToolsClearRecentlyClosed"});
    QMenu* send = menu(nullptr, "mnuSendTo", "&Send To");
    add(send, {"actSendToLast", "actSendToIVList", "actSendToClipboard", "actSendToFolderCopy", "actSendToSlideShow",
               "", "actSendToBatchConvert", "actSendToBatchResize", "actSendToBatchProcessing", "actSendToVTORF", "",
               "actSendToExternalImageEditor", "actSendToExternalHexEditor", ""});
    QMenu* cats = menu(send, "mnuCategories", "&Categories");
    add(cats, {"actCatAdd", "actCatAddSelected", "actCatAddMulti", "actCatAddToLastMulti", "actCatAddToLastUsed",
               "actCatDeleteFromMulti", ""});
    menu(cats, "mnuCatAddTo", "Add &To");
    menu(cats, "mnuCatDeleteFrom", "&Delete From");
    menu(cats, "mnuCatView", "&View");
    menu(cats, "mnuAddToRecent", "Add to &Recent");
    QMenu* wall = menu(send, "mnuMainWallpaper", "&Wallpaper");
    add(wall, {"actWallpaperCenter", "actWallpaperTiled", "actWallpaperStretched", "actWallpaperBestFit",
               "actWallpaperFill", "", "actWallpaperAddToMuraFin", "actWallpaperClear", "actWallpaperClearCache"});
    QMenu* tools = menu(nullptr, "mnuTools", "T&ools");
    add(tools, {"actToolsCategoryManager", "actToolsRecentCatManager", "actToolsBookmarkManager",
                "actToolsTaggedFilesManager", "actToolsSizePresetManager", "actToolsManageDirectoryRepository",
                "actToolsViewRepo", "", "actToolsScreenSnapshot", "actToolsScreenCapture", "actToolsTagEditor",
                "actToolsOpenMFav", "", "actToolsClearLastFile", "actToolsTidyLastFile"});
    QMenu* gen = menu(nullptr, "mnuGenerators", "&Generators");
    add(gen, {"actGeneratorHTMLGallery", "actGeneratorFooter", "actGenerateContactSheet", "actGeneratorStrip", "actGeneratorMosiac",
              "actGeneratorPagedImage", "actGeneratorWatermark", "actGeneratorSphere", "actGeneratorPerlin",
              "actGeneratorIconGenerator", "actGeneratorGlyphMaker", "actGeneratorQRCode", "actGeneratorBarCode", "",
              "actGenerateFileList", "actGenerateArchive"});
    QMenu* desk = menu(nullptr, "mnuDesktop", "&Desktop");
    add(desk, {"actDesktopOpen", "actDesktopSave", "actDesktopOpenLast", "actDesktopSaveLast",
               "actDesktopClearFilename", ""});
    menu(desk, "mnuMainDesktops", "&Desktops");
    menu(nullptr, "mnuBookmarks", "&Bookmarks");
    QMenu* view = menu(nullptr, "mnuView", "&View");
    add(view, {"actViewFullscreen", "", "actSettingsMainMenu", "actSettingsRibbon", "actSettingsQuick",
               "actSettingsMultiLine", "actSettingsInfoPanel", "actSettingsTabularView", "", "actSettingsUnique",
               "actSettingsOpenTabs", "actSettingsOpenHome", "actSettingsSaveOnExit", "actSettingsDesktopAutoSave",
               "actSettingsMinimizeToTray", "actSettingsClearRecentlyClosed", "actSettingsClearHistory",
               "actSettingsRemoveAfterBrowse", "actSettingsDrawGrid", "actSettingsDisplayWhileCollecting",
               "actSettingsCollectData"});
    QMenu* help = menu(nullptr, "mnuHelp", "&Help");
    add(help, {"actHelpContents", "actHelpWelcomePage", "", "actHelpAbout"});

    // The quick menu and the tray icon's menu carry the pop-up twins of the dynamic menus.
    popMenu = new QMenu(this);
    popMenu->setObjectName(QStringLiteral("popMenu"));
    add(popMenu, {"actFileOpen", "actFileOpenDirectory", ""});
    menu(popMenu, "mnuFileRecent", "&Recent");
    menu(popMenu, "mnuRecentIVPop", "Recent &IVLists");
    menu(popMenu, "mnuHistoryPop", "&History");
    add(m_menus.value("mnuHistoryPop"), {"actToolsClearHistory"});
    menu(popMenu, "mnuPopTabList", "Tab &List");
    menu(popMenu, "mnuClosed", "Recently &Closed");
    QMenu* popCats = menu(popMenu, "mnuPopCategories", "&Categories");
    menu(popCats, "mnuPopAddToCat", "Add &To");
    menu(popCats, "mnuPopDeleteFromCat", "&Delete From");
    menu(popCats, "mnuPopViewCat", "&View");
    menu(popCats, "mnuPopAddToRecent", "Add to &Recent");
    menu(popMenu, "mnuPopDesktops", "&Desktops");
    menu(popMenu, "mnuBookPop", "&Bookmarks");
    QMenu* popWall = menu(popMenu, "mnuPopWallpaper", "&Wallpaper");
    add(popWall, {"actWallpaperCenter", "actWallpaperTiled", "actWallpaperStretched", "actWallpaperBestFit",
                  "actWallpaperFill"});
    add(popMenu, {"", "actApplicationSettings", "actHelpAbout", "", "actApplicationExit"});
    // The tray's menu brings the lists up to date when it opens.
    connect(popMenu, &QMenu::aboutToShow, this, [this] { doRebuildMenus(); });
}

void TfrmMain::createRibbon()
{
    spkMain = new TRibbon(this);
    spkMain->setObjectName(QStringLiteral("spkMain"));
    // Makes one pane, adds its main and extra commands and enters it in m_panes. Extras are the
    // buttons shown while the pane's tag is 1; a pane without "more" has no control here that
    // changes the tag.
    auto pane = [this](QWidget* tab, const char* name, const char* title, bool more,
                       std::initializer_list<const char*> main, std::initializer_list<const char*> extras = {}) {
        TRibbonPane* p = spkMain->addPane(tab, QString::fromLatin1(name), QString::fromLatin1(title), more);
        for (const char* n : main)
            p->addAction(Action(QString::fromLatin1(n)));
        for (const char* n : extras)
            p->addAction(Action(QString::fromLatin1(n)), true);
        m_panes.insert(QString::fromLatin1(name), p);
        if (more)
            connect(p, &TRibbonPane::moreOptionsClicked, this, [this, p] {
                // The tag flips between 0 (extras hidden) and 1 (extras shown). Calling the update
                // directly makes the buttons follow the click at once instead of at the next timer
                // tick; while the window is busy that call returns early and a later tick does it.
                p->SetTag(p->Tag() == 1 ? 0 : 1);
                tmrUpdateTimer();
            });
        return p;
    };
    // Only the first page is built now; the others when they are first shown.
    spkMain->addTab(QStringLiteral("Home"), [pane](QWidget* home) {
        // The four panes whose tag is saved, pnlFile, pnlTabs, pnlDesktop and pnlTools, are all on
        // this first page. They must be built before LoadSettings: a pane on a page not yet shown
        // is missing from m_panes, so its saved tag would not be applied and would be read back as
        // 0.
        pane(home, "pnlFile", "File", true, {"actFileNew", "actFileOpen", "actFileOpenDirectory", "actFileSave"},
             {"actFileSaveAs", "actFileExport", "actFileProperties"});
        pane(home, "pnlTabs", "Tabs", true, {"actTabsClose"}, {"actTabsCloseAll", "actTabsSaveAll"});
        pane(home, "pnlDesktop", "Desktop", true, {"actDesktopOpen", "actDesktopSave"},
             {"actDesktopOpenLast", "actDesktopSaveLast"});
        pane(home, "pnlTools", "Tools", true, {"actToolsCategoryManager", "actToolsBookmarkManager"},
             {"actSendToBatchConvert", "actSendToBatchProcessing", "actSendToBatchResize"});
        pane(home, "pnlSettings", "Application", false, {"actApplicationSettings", "actHelpContents"});
    });
    spkMain->addTab(QStringLiteral("Edit"), [pane](QWidget* edit) {
        // The helper is captured by value, since this builder can run long after createRibbon has
        // returned and its local variables are gone.
        pane(edit, "pnlClipboard", "Clipboard", false, {"actEditCut", "actEditCopy", "actEditPaste", "actEditCopyFiles"});
        pane(edit, "pnlSelect", "Select", false, {"actSelectAll", "actSelectNone", "actSelectInvert"});
        pane(edit, "pnlSearch", "Search", false, {"actSearchFindInDirectories"});
    });
    spkMain->addTab(QStringLiteral("Navigate"), [pane](QWidget* go) {
        pane(go, "pnlNavigate", "Navigate", false, {"actNavFirst", "actNavBack", "actNavNext", "actNavLast", "actNavHome"});
        pane(go, "pnlBookmarks", "Bookmarks", false, {"actBookmarksAdd", "actBookmarksAddCurrent"});
    });
    spkMain->addTab(QStringLiteral("Send To"), [pane](QWidget* send) {
        pane(send, "pnlSendTo", "Send To", false, {"actSendToIVList", "actSendToClipboard", "actSendToSlideShow"});
        pane(send, "pnlCategories", "Categories", false, {"actCatAdd", "actCatAddSelected"});
        pane(send, "pnlWallpaper", "Wallpaper", false, {"actWallpaperBestFit", "actWallpaperAddToMuraFin"});
    });
    spkMain->addTab(QStringLiteral("Generators"), [pane](QWidget* gen) {
        pane(gen, "pnlGenerators", "Generators", false,
             {"actGeneratorHTMLGallery", "actGeneratorFooter", "actGeneratorStrip", "actGeneratorMosiac",
              "actGeneratorQRCode"});
    });
    spkMain->addTab(QStringLiteral("View"), [pane](QWidget* view) {
        pane(view, "pnlView", "View", false,
             {"actViewFullscreen", "actSettingsMainMenu", "actSettingsRibbon", "actSettingsQuick",
              "actSettingsMultiLine"});
    });
}

void TfrmMain::createAddressBar()
{
    // Builds the navigation buttons, the editable address list and the drop-down for opening
    // files. The list's entries come from the History section through doRebuildMenus, and opening
    // goes through OpenPath or the actNavGo command.
    pnlAddressBar = new QWidget(this);
    pnlAddressBar->setObjectName(QStringLiteral("pnlAddressBar"));
    auto* lay = new QHBoxLayout(pnlAddressBar);
    lay->setContentsMargins(4, 2, 4, 2);
    auto* back = new QToolButton(pnlAddressBar);
    back->setDefaultAction(Action("actNavBack"));
    back->setAutoRaise(true);
    auto* next = new QToolButton(pnlAddressBar);
    next->setDefaultAction(Action("actNavNext"));
    next->setAutoRaise(true);
    auto* homeBtn = new QToolButton(pnlAddressBar);
    homeBtn->setDefaultAction(Action("actNavHome"));
    homeBtn->setAutoRaise(true);
    txtAddress = new QComboBox(pnlAddressBar);
    txtAddress->setObjectName(QStringLiteral("txtAddress"));
    txtAddress->setEditable(true);
    // Typed text is not added to the list by the combo box itself; entries arrive through the
    // recorded history, so the drop-down and the saved list stay the same.
    txtAddress->setInsertPolicy(QComboBox::NoInsert);
    txtAddress->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    txtAddress->lineEdit()->installEventFilter(this);
    // Completion from History offers the matching entries in a list under the bar; what was
    // typed stays as typed until the user picks an entry. The completer is the line edit's own,
    // so picking an entry only fills the bar: Enter or Go opens it.
    txtAddress->setCompleter(nullptr);
    // The completer works on the combo box's own model, so refilling the list in doRebuildMenus
    // also renews the suggestions.
    auto* completer = new QCompleter(txtAddress->model(), txtAddress->lineEdit());
    completer->setObjectName(QStringLiteral("txtAddressCompleter"));
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setCaseSensitivity(Qt::CaseSensitive);
    completer->setFilterMode(Qt::MatchStartsWith);
    txtAddress->lineEdit()->setCompleter(completer);
    // Keys typed while the list is open reach it before the bar: Enter is taken there too.
    completer->popup()->installEventFilter(this);
    // Picking an entry from the drop-down list opens it; Enter is handled by the key filter.
    connect(txtAddress, &QComboBox::activated, this, [this](int index) {
        // A pick made while the window is busy is ignored instead of starting a second open on top
        // of the running one.
        if (index >= 0 && !Busy())
            OpenPath(txtAddress->itemText(index));
    });
    auto* go = new QToolButton(pnlAddressBar);
    go->setDefaultAction(Action("actNavGo"));
    go->setAutoRaise(true);
    auto* btnAddOpen = new QToolButton(pnlAddressBar);
    btnAddOpen->setObjectName(QStringLiteral("btnAddOpen"));
    btnAddOpen->setIcon(themeIcon("document-open"));
    btnAddOpen->setPopupMode(QToolButton::InstantPopup);
    btnAddOpen->setAutoRaise(true);
    popOpen = new QMenu(btnAddOpen);
    popOpen->setObjectName(QStringLiteral("popOpen"));
    btnAddOpen->setMenu(popOpen);
    connect(popOpen, &QMenu::aboutToShow, this, [this] {
        // The menu is filled anew at each opening. QMenu::clear deletes only actions the menu
        // owns, so the recent entries go, while the shared commands, owned by the window, survive
        // and can be added again.
        popOpen->clear();
        for (const char* n : {"actFileOpen", "actFileOpenDirectory", "actFileOpenSlideshow", "actFileOpenIntoHexEditor"})
            popOpen->addAction(Action(QString::fromLatin1(n)));
        popOpen->addSeparator();
        popOpen->addAction(Action("actEditOpenFromClipboard"));
        popOpen->addSeparator();
        // Both sections are tidied in the file before the store below is opened, because a store
        // opened earlier would still hold the untidied lists.
        TidyMRUSection(Options.ConfigFile, QStringLiteral("History"));
        TidyMRUSection(Options.ConfigFile, QStringLiteral("MRU"));
        TSettingsFile iniStore(Options.ConfigFile);
        TBigIniFile& ini = iniStore.Ini();
        QStringList hist, mru;
        ini.ReadNumberedList(QStringLiteral("History"), hist);
        ini.ReadNumberedList(QStringLiteral("MRU"), mru);
        // History comes first, and recent files are added only if not already there. With 25
        // history entries and 10 recent files of which 4 repeat, the joined list has 31 entries
        // and the menu shows the first 30.
        for (const QString& m : mru)
            if (!hist.contains(m))
                hist << m;
        fillRecentMenu(popOpen, hist.mid(0, 30));
    });
    lay->addWidget(back);
    lay->addWidget(next);
    lay->addWidget(homeBtn);
    lay->addWidget(txtAddress, 1);
    lay->addWidget(go);
    lay->addWidget(btnAddOpen);
}

void TfrmMain::createStatusBar()
{
    QStatusBar* sbar = statusBar();
    sbar->setObjectName(QStringLiteral("sbar"));
    m_status0 = new QLabel(sbar);
    m_status0->setObjectName(QStringLiteral("sbarPanel0"));
    // Panel 0, which takes the free width, carries the messages; the version and the progress bar
    // are permanent widgets, which temporary status bar messages do not cover.
    m_status1 = new QLabel(QStringLiteral("Vistrel ") + QCoreApplication::applicationVersion(), sbar);
    m_status1->setObjectName(QStringLiteral("sbarPanel1"));
    pbar = new QProgressBar(sbar);
    pbar->setObjectName(QStringLiteral("pbar"));
    pbar->setMaximumWidth(200);
    pbar->setTextVisible(false);
    pbar->setValue(0);
    sbar->addWidget(m_status0, 1);
    sbar->addPermanentWidget(m_status1);
    sbar->addPermanentWidget(pbar);
}

void TfrmMain::createTray()
{
    // Without a system tray sysTray stays null. ShowTrayIcon, changeEvent and finishClose test for
    // that, and new code that uses the icon has to do the same.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    sysTray = new QSystemTrayIcon(windowIcon().isNull() ? themeIcon("image-x-generic") : windowIcon(), this);
    sysTray->setToolTip(QStringLiteral("Vistrel (R.Click for Menu, DBL.Click to Restore)"));
    sysTray->setContextMenu(popMenu);
    connect(sysTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // Other kinds of activation are ignored here; the context menu set above is opened by the
        // tray icon itself.
        if (r != QSystemTrayIcon::DoubleClick)
            return;
        showMaximized();
        raise();
        activateWindow();
    });
    sysTray->show();
}

// ---------------------------------------------------------------------------------------------
// Settings

void TfrmMain::LoadSettings()
{
    TSettingsFile iniStore(Options.ConfigFile);
    TBigIniFile& ini = iniStore.Ini();
    // An empty GUID marks a first run. The new value is written and saved straight after the
    // message, and that stored value is what keeps the message from coming back at the next start.
    if (ini.ReadString(QStringLiteral("Properties"), QStringLiteral("GUID"), QString()).trimmed().isEmpty()) {
        InformTitled(QStringLiteral("Vistrel"),
                                   QStringLiteral("First Run!\nThis message only displays once per user!\n"
                                                  "Please consider supporting Vistrel Development!\n"
                                                  "See the Help Menu for links to ways to support us, or view Help\\About\n\r"
                                                  "Default configuration will now be loaded!"));
        ini.WriteString(QStringLiteral("Properties"), QStringLiteral("GUID"), NewGUIDString());
        iniStore.Save();
    }
    // Reads from the same store object, so on a first run it already sees the GUID just written.
    // The widgets are set only after the whole set of options is in memory.
    LoadMainSettings(Settings, ini);
    applyControlStates();
}

void TfrmMain::applyControlStates()
{
    // Pushes the loaded options into the widgets; readControlStates is the way back. Setting a
    // check mark by code does not raise triggered, so toggleSetting does not run: visibility has
    // to be set here explicitly, next to the check marks, and a new switch needs an entry in the
    // table below.
    const recControlStates& c = Settings.Controls;
    const recPelarOptions& p = Options.PelarOptions;
    const std::pair<const char*, int> panes[] = {
        {"pnlFile", c.TabsFile}, {"pnlTabs", c.TabsTabs}, {"pnlDesktop", c.TabsDesktop}, {"pnlTools", c.TabsTools}};
    // Only panes already built are found. The new tag does not move any buttons yet; the next
    // tmrUpdateTimer shows or hides the extras.
    for (const auto& [name, tag] : panes)
        if (TRibbonPane* pane = m_panes.value(QString::fromLatin1(name)))
            pane->SetTag(tag);
    m_multiLine = c.MultiLine;
    pcMDI->tabBar()->setUsesScrollButtons(!c.MultiLine);
    spkMain->setVisible(c.Ribbon);
    mnuMain->setVisible(c.MainMenu);
    tbQuick->setVisible(c.QuickToolbar);
    pnlAddressBar->setVisible(p.ShowAddressBar);
    const std::pair<const char*, bool> checks[] = {
        {"actSettingsInfoPanel", p.InfoPanel}, {"actSettingsUnique", c.Unique}, {"actSettingsMainMenu", c.MainMenu},
        {"actSettingsQuick", c.QuickToolbar}, {"actSettingsSaveOnExit", c.SaveTabsOnExit},
        {"actSettingsTabularView", c.TabularView}, {"actSettingsRibbon", c.Ribbon}, {"actSettingsMultiLine", c.MultiLine},
        {"actSettingsDisplayWhileCollecting", Options.Coll_DisplayWhileCollecting},
        {"actSettingsDesktopAutoSave", p.DesktopAutoSave}, {"actSettingsCollectData", Options.Coll_CollectData},
        {"actSettingsOpenTabs", p.OpenTabs}, {"actSettingsClearRecentlyClosed", p.ClearRecentlyClosed},
        {"actSettingsClearHistory", p.ClearHistory}, {"actSettingsDrawGrid", Options.IV_DrawGrid},
        {"actSettingsMinimizeToTray", p.MinimizeToTray}, {"actSettingsOpenHome", p.OpenHome},
        {"actSettingsRemoveAfterBrowse", p.RemoveAfterBrowse}};
    for (const auto& [name, on] : checks)
        if (QAction* a = Action(QString::fromLatin1(name)))
            a->setChecked(on);
}

void TfrmMain::readControlStates()
{
    // Collects the state held by the controls into the settings just before they are written.
    // Check marks are read rather than the visibility of the bars, because full screen hides the
    // menu and the ribbon for a while and that must not be saved as the user's choice.
    recControlStates& c = Settings.Controls;
    auto tag = [this](const char* n) {
        TRibbonPane* p = m_panes.value(QString::fromLatin1(n));
        // A pane that has not been built counts as collapsed, tag 0.
        return p ? p->Tag() : 0;
    };
    c.TabsFile = tag("pnlFile");
    c.TabsTabs = tag("pnlTabs");
    c.TabsDesktop = tag("pnlDesktop");
    c.TabsTools = tag("pnlTools");
    c.MultiLine = m_multiLine;
    c.Ribbon = Action("actSettingsRibbon")->isChecked();
    c.Unique = Action("actSettingsUnique")->isChecked();
    c.MainMenu = Action("actSettingsMainMenu")->isChecked();
    c.QuickToolbar = Action("actSettingsQuick")->isChecked();
    c.SaveTabsOnExit = Action("actSettingsSaveOnExit")->isChecked();
    c.TabularView = Action("actSettingsTabularView")->isChecked();
    Options.PelarOptions.InfoPanel = Action("actSettingsInfoPanel")->isChecked();
}

void TfrmMain::SaveSettings()
{
    // The controls are read first so that the file receives what the user sees now. The store is
    // opened anew for each save, and a failed write is told in the status line while the values
    // stay in memory.
    readControlStates();
    TSettingsFile iniStore(Options.ConfigFile);
    TBigIniFile& ini = iniStore.Ini();
    SaveMainSettings(Settings, ini);
    if (!iniStore.Save())
        ShowStatus(QStringLiteral("Could not save settings: ") + ini.LastError());
}

void TfrmMain::OpenSettingsPage(int page)
{
    // OpenPath either switches to the settings tab or creates it, and the cast then makes sure the
    // active page really is that tab. A placeholder page gives null, and the page number is
    // dropped.
    OpenPath(QStringLiteral("about://settings"));
    if (auto* settings = qobject_cast<TframeSettings*>(ActivePage()))
        settings->ShowPage(page);
}

// ---------------------------------------------------------------------------------------------
// Services

void TfrmMain::SetBusy(bool busy)
{
    // Calls nest, and only the step from free to busy or back has any effect. For a drop of two
    // files the depth goes 1, 2, 1, 2, 1, 0, so the window switches once each way and does not
    // flicker between the files. The lower bound of 0 keeps an extra release from unbalancing
    // later calls.
    const bool was = Busy();
    m_busyDepth = busy ? m_busyDepth + 1 : std::max(0, m_busyDepth - 1);
    const bool now = Busy();
    if (was == now)
        return;
    // The lists are switched as a group. After a release, tmrUpdateTimer narrows the commands it
    // knows down to what the active page allows.
    for (const char* n : kBusyCommands)
        if (QAction* a = Action(QString::fromLatin1(n)))
            a->setEnabled(!now);
    for (const char* n : kBusyMenus)
        if (QMenu* m = m_menus.value(QString::fromLatin1(n)))
            m->menuAction()->setEnabled(!now);
    pnlAddressBar->setEnabled(!now);
    if (now) {
        // Qt keeps override cursors on a stack, so each set needs one restore. The early return
        // above guarantees that pairing, however deeply the busy calls nest.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return;
    }
    QApplication::restoreOverrideCursor();
    pbar->setValue(0);
    // Work that waited for the window to be free.
    QTimer::singleShot(0, this, [this] {
        // The work is posted, not run here, so the caller that released the window finishes first.
        // If something made the window busy again in between, this turn gives up and the next
        // release posts a new one.
        if (Busy())
            return;
        // A waiting close comes before waiting arguments, since opening further documents would
        // only delay it.
        if (m_closeWhenIdle) {
            close();
            return;
        }
        // The list is emptied before routing. Opening an argument makes the window busy and free
        // again, which posts this same step once more; taking the entries out first keeps them
        // from being routed twice.
        const QStringList pending = std::exchange(m_pendingArgs, {});
        for (const QString& a : pending)
            routeArgument(a);
    });
}

void TfrmMain::ShowStatus(const QString& message)
{
    if (!m_status0)  // asked for before the status bar exists
        return;
    // Stopping and restarting gives this message its full nine seconds, whatever was left for the
    // one before. The signal below passes the message as it came in, without the time stamp and
    // the escaping.
    tmrSBarClear->stop();
    // One line whatever the message holds: names with line breaks or stray bytes are shown escaped.
    m_status0->setText(stampNow(true) + QStringLiteral(" - ") + DisplayFileName(message));
    tmrSBarClear->start(kStatusClearMs);
    emit statusShown(message);
}

QString TfrmMain::StatusText() const { return m_status0->text(); }

QString TfrmMain::ActivePagePath() const
{
    TframePage* p = ActivePage();
    if (!p)
        return {};
    // The settings page is named by its fixed address and the About page counts as having no path.
    // Commands that need a real file, such as the external hex editor, are enabled from this text.
    switch (p->PageKind()) {
    case PageKind::About: return {};
    case PageKind::Reserved5:
    case PageKind::Settings: return QStringLiteral("about://settings");
    default: return p->GetFileName();
    }
}

QStringList TfrmMain::ActivePageSelection() const
{
    TframePage* p = ActivePage();
    if (!p)
        return {};
    // Kinds without a file selection give an empty list, and a viewer gives its one file if it has
    // a name. tmrUpdateTimer turns the batch, archive and file list commands on from whether this
    // list is empty.
    switch (p->PageKind()) {
    case PageKind::Help:
    case PageKind::ComicArchive:
    case PageKind::Reserved5:
    case PageKind::Settings:
    case PageKind::About: return {};
    case PageKind::ImageViewer: {
        const QString f = p->GetFileName();
        return f.isEmpty() ? QStringList() : QStringList{f};
    }
    default: return p->GetSelectedFiles();
    }
}

QString TfrmMain::ActivePageItem() const
{
    TframePage* p = ActivePage();
    if (!p)
        return {};
    // Same special cases as ActivePagePath, but other pages answer with their current item, which
    // can differ from the document when the page shows a list.
    switch (p->PageKind()) {
    case PageKind::About: return {};
    case PageKind::Reserved5:
    case PageKind::Settings: return QStringLiteral("about://settings");
    default: return p->GetCurrentItem();
    }
}

void TfrmMain::CopyFilesToClipboard(const QString& names)
{
    QList<QUrl> urls;
    QStringList paths;
    // The names arrive in one string parted by null characters, which a file name cannot contain,
    // so line breaks and spaces in names survive. Empty parts are skipped.
    for (const QString& n : names.split(QChar(0), Qt::SkipEmptyParts)) {
        paths << n;
        urls << QUrl::fromLocalFile(n);
    }
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    QByteArray gnome("copy");
    for (const QUrl& u : urls)
        gnome += '\n' + u.toEncoded();
    mime->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    mime->setText(paths.join(QLatin1Char('\n')));
    // The clipboard takes ownership of the data object, so it must not be deleted or changed after
    // this call.
    QGuiApplication::clipboard()->setMimeData(mime);
}

void TfrmMain::OpenBitmapInNewTab(const QImage& image)
{
    SetBusy(true);
    TframePage* page = CreatePage(PageKind::ImageViewer, *this);
    // The page is tried with the image before it becomes a tab, so a failure leaves nothing
    // behind. CreatePage may return null, and deleting null is harmless. This early exit has to
    // release the busy state itself.
    if (!page || !page->OpenBitmap(image)) {
        delete page;
        ShowStatus(QStringLiteral("Generated images cannot be shown yet"));
        SetBusy(false);
        return;
    }
    // "Untitled" as a path marks a page without a file: CloseTab leaves it out of the recently
    // closed list and tabIcon gives it the general icon.
    AddPage(page, QStringLiteral("Untitled"), QStringLiteral("Untitled - *"));
    if (Ask(QStringLiteral("Would you like to save now?")).IsYes()
        && page->SaveDocument() == SaveOutcome::Saved) {
        // After a successful save the page is opened again from the file, so that it stands for
        // the saved document and no longer for the generated image. A page that still has no
        // proper name is left as it is.
        const QString saved = page->GetFileName();
        if (!saved.isEmpty() && saved != QLatin1String("Untitled"))
            page->OpenDocument(saved);
    }
    SetBusy(false);
}

void TfrmMain::WriteErrorLog(const QString& line)
{
    const QString path = Options.Dirs.AppDir + QStringLiteral("Vistrel.log");
    QStringList lines;
    {
        QFile f(path);
        // The newest lines stand at the top of the log, so reading the first 512 KB gets the ones
        // worth keeping even if the file has grown far beyond that. The inner block closes the
        // file before it is replaced.
        if (f.open(QIODevice::ReadOnly | QIODevice::Text))
            lines = QString::fromUtf8(f.read(kLogMaxBytes)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    lines.prepend(stampNow(false) + QStringLiteral(" - ") + line);
    // The log keeps its newest lines only.
    qint64 bytes = 0;
    // Counts how many lines fit, starting with the newest. A log of 2000 lines plus the new one
    // makes 2001, so the oldest is dropped. If the new line alone is over the byte limit the count
    // is 0, and the bound of 1 below still lets it be written.
    int keep = 0;
    while (keep < lines.size() && keep < kLogMaxLines && bytes + lines[keep].size() + 1 <= kLogMaxBytes)
        bytes += lines[keep++].toUtf8().size() + 1;
    lines = lines.mid(0, std::max(1, keep));
    // A log that cannot be written (full disk) keeps its previous lines.
    WriteFileAtomic(path, lines.join(QLatin1Char('\n')).toUtf8() + '\n');
}

void TfrmMain::ProgressBegin(int maximum)
{
    // The maximum is set before the value is reset, for a new run of steps. With a maximum of 0
    // the lower and upper bounds are equal, which a QProgressBar shows as moving without a
    // percentage.
    pbar->setMaximum(maximum);
    pbar->setValue(0);
}

void TfrmMain::ProgressStep(int value)
{
    pbar->setValue(value);
}

void TfrmMain::ProgressEnd()
{
    pbar->setValue(0);
}

int TfrmMain::ProgressValue() const
{
    return pbar->value();
}

QMetaObject::Connection TfrmMain::OnStopRequested(QObject* context, std::function<void()> slot)
{
    // The connection is tied to the context object, so Qt drops it when that object is destroyed.
    // closeEvent raises the signal when the user insists on closing a busy window; running work
    // should connect here and stop when called.
    return connect(this, &TfrmMain::stopRequested, context, std::move(slot));
}

TAnswer TfrmMain::Ask(const QString& question)
{
    // When prompts were given to the constructor they answer in place of dialogs. Questions,
    // messages and file pickers all follow this pattern, so new prompts should take the same
    // route.
    return m_prompts ? m_prompts->Ask(question) : AskQuestion(question);
}

void TfrmMain::Warn(const QString& text)
{
    WarnTitled(ApplicationTitle(), text);
}

void TfrmMain::Inform(const QString& text)
{
    InformTitled(ApplicationTitle(), text);
}

void TfrmMain::WarnTitled(const QString& title, const QString& text)
{
    if (m_prompts)
        m_prompts->WarnTitled(title, text);
    else
        IVistrelServices::WarnTitled(title, text);
}

void TfrmMain::InformTitled(const QString& title, const QString& text)
{
    if (m_prompts)
        m_prompts->InformTitled(title, text);
    else
        IVistrelServices::InformTitled(title, text);
}

QString TfrmMain::ChooseOpenFile(const QString& title, const QString& filter, const QString& start)
{
    return m_prompts ? m_prompts->ChooseOpenFile(title, filter, start)
                     : IVistrelServices::ChooseOpenFile(title, filter, start);
}

QStringList TfrmMain::ChooseOpenFiles(const QString& title, const QString& filter, const QString& start)
{
    return m_prompts ? m_prompts->ChooseOpenFiles(title, filter, start)
                     : IVistrelServices::ChooseOpenFiles(title, filter, start);
}

QString TfrmMain::ChooseSaveFile(const QString& title, const QString& filter, const QString& proposed,
                                 bool confirmOverwrite, const QString& defaultSuffix)
{
    return m_prompts ? m_prompts->ChooseSaveFile(title, filter, proposed, confirmOverwrite, defaultSuffix)
                     : IVistrelServices::ChooseSaveFile(title, filter, proposed, confirmOverwrite, defaultSuffix);
}

QString TfrmMain::ChooseFolder(const QString& title, const QString& start)
{
    return m_prompts ? m_prompts->ChooseFolder(title, start) : IVistrelServices::ChooseFolder(title, start);
}

QList<QAction*> TfrmMain::MainWindowActions() const
{
    // The search goes through the children at every depth, so actions that belong to menus, bars
    // and widgets inside the window are included along with those from the table.
    return findChildren<QAction*>();
}

void TfrmMain::SetAddressText(const QString& path)
{
    // The test allows a call made before the address bar has been created.
    if (txtAddress)
        txtAddress->setEditText(path);
}

QString TfrmMain::AddressText() const { return txtAddress->currentText(); }

QStringList TfrmMain::AddressEntries() const
{
    QStringList entries;
    for (int i = 0; i < txtAddress->count(); ++i)
        entries << txtAddress->itemText(i);
    return entries;
}

void TfrmMain::SetAddressBarVisible(bool visible) { pnlAddressBar->setVisible(visible); }

void TfrmMain::SetFullScreenBars(bool fullScreen)
{
    mnuMain->setVisible(!fullScreen);
    // When full screen ends, the ribbon returns only if its check mark says so, since hiding it
    // has wiped out what its own visibility could tell.
    spkMain->setVisible(!fullScreen && Action(QStringLiteral("actSettingsRibbon"))->isChecked());
}

void TfrmMain::ShowTrayIcon()
{
    if (sysTray)
        sysTray->show();
}

int TfrmMain::ActiveTabIndex() const { return pcMDI->currentIndex(); }
int TfrmMain::TabIndexOf(const TframePage* page) const { return pcMDI->indexOf(const_cast<TframePage*>(page)); }
void TfrmMain::SetActiveTab(int index) { pcMDI->setCurrentIndex(index); }
void TfrmMain::SetActivePage(TframePage* page) { pcMDI->setCurrentWidget(page); }
// Taking a tab out does not delete its page in Qt; whoever calls this still has to close and
// delete it, as CloseTab does.
void TfrmMain::RemoveTab(int index) { pcMDI->removeTab(index); }
void TfrmMain::SetTabAreaVisible(bool visible) { pcMDI->setVisible(visible); }

void TfrmMain::ClosePageTab(TframePage* page)
{
    // The page is looked up by its address in memory and is not touched otherwise, so a late call
    // for a page that has already gone does nothing. It is used after a save that went on in the
    // background, when tabs may have been moved or closed in the meantime.
    for (int i = 0; i < TabCount(); ++i)
        if (Page(i) == page) {
            CloseTab(i);
            return;
        }
}

QString TfrmMain::GetPageCategory() const
{
    TframePage* p = ActivePage();
    // The category belongs to the tab, not to the window, so switching tabs changes what "Add to
    // Last Used" offers.
    return p && keepsCategory(p->PageKind()) ? p->LastCategory : QString();
}

void TfrmMain::SetPageCategory(const QString& categoryFile)
{
    if (TframePage* p = ActivePage(); p && keepsCategory(p->PageKind()))
        p->LastCategory = categoryFile;
}

void TfrmMain::HandleException(const QString& message, const QString& className)
{
    // The log gets the message together with the class name, while the status line gets the
    // message alone.
    WriteErrorLog(QStringLiteral("An Error Has Occured! - Message: ") + message + QStringLiteral(" - Error String: ")
                  + className + QStringLiteral(": ") + message);
    ShowStatus(QStringLiteral("An Error Has Occured! - Message: ") + message);
}

// ---------------------------------------------------------------------------------------------
// Tabs

int TfrmMain::TabCount() const { return pcMDI->count(); }
// Gives null for an index out of range and for a widget that is not a page, which is why the loops
// over the tabs test the result.
TframePage* TfrmMain::Page(int index) const { return qobject_cast<TframePage*>(pcMDI->widget(index)); }
TframePage* TfrmMain::ActivePage() const { return qobject_cast<TframePage*>(pcMDI->currentWidget()); }
int TfrmMain::ActivePageKind() const
{
    // With no tab open the kind is 0, and tmrUpdateTimer uses the same value.
    TframePage* p = ActivePage();
    return p ? p->PageKind() : 0;
}

void TfrmMain::AddPage(TframePage* page, const QString& pagePath, const QString& caption)
{
    // Path and caption are set before the tab is added, because adding it can make it current at
    // once, and pcMDIChange then reads the path for the address bar. An icon the page already has
    // is kept.
    page->SetPagePath(pagePath);
    page->SetCaption(caption);
    if (page->TabIcon().isNull())
        page->SetTabIcon(tabIcon(pagePath));
    const int index = pcMDI->addTab(page, page->TabIcon(), page->Caption());
    pcMDI->setTabToolTip(index, QString());
    connect(page, &TframePage::captionChanged, this, [this, page] {
        // The index is looked up at the time of the signal, as tabs can be dragged and closed; a
        // number remembered from creation could name another tab. A page already taken out gives
        // -1 and is skipped.
        const int i = pcMDI->indexOf(page);
        if (i >= 0) {
            pcMDI->setTabText(i, page->Caption());
            pcMDI->setTabIcon(i, page->TabIcon());
        }
    });
    // The address bar shows the path of the page shown, wherever the page moves to; what the
    // user is typing there is left alone.
    connect(page, &TframePage::pagePathChanged, this, [this, page] {
        if (page == ActivePage() && !(txtAddress->lineEdit()->hasFocus() && txtAddress->lineEdit()->isModified()))
            txtAddress->setEditText(page->PagePath());
    });
    // Switching to the new tab runs pcMDIChange. For the very first tab the switch has already
    // happened while adding it, so the close button is updated explicitly below as well.
    pcMDI->setVisible(true);
    pcMDI->setCurrentIndex(index);
    updateCloseGlyph();
}

void TfrmMain::updateCloseGlyph()
{
    // Only the active tab carries the close glyph.
    QTabBar* bar = pcMDI->tabBar();
    for (int i = 0; i < bar->count(); ++i) {
        QWidget* old = bar->tabButton(i, QTabBar::RightSide);
        if (i != bar->currentIndex()) {
            if (old) {
                bar->setTabButton(i, QTabBar::RightSide, nullptr);
                // Replacing a tab button does not delete the old one, so it has to be disposed of
                // here. Deletion is deferred because the button may still be handling the click
                // that led to this change.
                old->deleteLater();
            }
            continue;
        }
        // The active tab's existing button is kept, which makes it cheap to call this after each
        // change of the tabs.
        if (old)
            continue;
        auto* glyph = new QToolButton(bar);
        glyph->setObjectName(QStringLiteral("tabCloseGlyph"));
        glyph->setAutoRaise(true);
        glyph->setIcon(themeIcon("tab-close"));
        glyph->setIconSize(QSize(16, 16));
        glyph->setFixedSize(18, 18);
        glyph->setToolTip(QStringLiteral("Close"));
        // The button exists only on the current tab, so closing the current tab is the right
        // action without storing an index.
        connect(glyph, &QToolButton::clicked, this, [this] {
            if (!Busy())
                actTabsCloseExecute();
        });
        bar->setTabButton(i, QTabBar::RightSide, glyph);
    }
}

void TfrmMain::pcMDIChange()
{
    // Runs whenever another tab becomes current. When the last tab has gone there is no page, and
    // the address bar keeps its text. The menus are rebuilt because the tab list greys the current
    // tab.
    updateCloseGlyph();
    RebuildMenus();
    if (TframePage* p = ActivePage())
        txtAddress->setEditText(p->PagePath());
    updateCategoryCommand();
}

void TfrmMain::updateCategoryCommand()
{
    QAction* a = Action("actCatAddToLastUsed");
    const QString c = GetPageCategory();
    // Only the base name goes into the caption: "/c/Summer.2020.ivlist" shows as "Summer.2020",
    // since completeBaseName cuts at the last dot. Without a category the command shows
    // "<Unknown>" and is off.
    if (!c.trimmed().isEmpty()) {
        a->setText(QStringLiteral("Add to &Last Used [") + QFileInfo(c).completeBaseName() + QStringLiteral("] Category"));
        a->setEnabled(true);
    } else {
        a->setText(QStringLiteral("Add to &Last Used [<Unknown>] Category"));
        a->setEnabled(false);
    }
}

void TfrmMain::actTabsCloseExecute()
{
    if (Busy() || !ActivePage())
        return;
    // If a tab command object has been installed as a child of the window it does the closing;
    // otherwise the current tab is closed directly.
    if (auto* tabs = findChild<TTabCommands*>())
        tabs->actTabsCloseExecute();
    else
        CloseTab(pcMDI->currentIndex());
}

bool TfrmMain::CloseTab(int index)
{
    // Returns false when the tab stays open, and true when it has gone or was not there to begin
    // with. A false after "Yes" can also mean that a save is still running, with the tab closing
    // later through ClosePageTab.
    TframePage* page = Page(index);
    if (!page)
        return true;
    if (page->Modified()) {
        const auto answer = AskSaveChanges(page->Caption());
        if (answer == QMessageBox::Cancel)
            return false;
        // A save that goes on closes the tab once it has saved (and never when it failed).
        if (answer == QMessageBox::Yes && SaveForClose(page, [this, page] { ClosePageTab(page); }) != SaveOutcome::Saved)
            return false;
    }
    SetBusy(true);
    // The path is taken while the page is still whole. Pages without a real path are not offered
    // for reopening, and at most 25 closed ones are kept.
    const QString path = page->PagePath();
    if (!path.trimmed().isEmpty() && path != QLatin1String("Untitled"))
        AddToMRU(QStringLiteral("RecentlyClosed"), path, 25);
    // The page closes its document first, then leaves the tab bar. It is deleted later because the
    // command to close may have come from the page itself, whose code is then still running.
    page->ClosePage();
    pcMDI->removeTab(index);
    page->deleteLater();
    if (pcMDI->count() == 0)
        pcMDI->setVisible(false);
    updateCloseGlyph();
    SetBusy(false);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Dispatcher

bool TfrmMain::FindTabByPath(const QString& path)
{
    // Compares the text exactly, so two spellings of one file count as two documents. A match also
    // makes that tab current: this is a search with an effect, and callers depend on it.
    for (int i = 0; i < pcMDI->count(); ++i)
        if (TframePage* p = Page(i); p && p->PagePath() == path) {
            pcMDI->setCurrentIndex(i);
            return true;
        }
    return false;
}

bool TfrmMain::IsBatchDialogOpen(const QString& jobFile)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Job dialogs are recognised by two dynamic properties, the tag and the job file. A window
        // without them yields 0 and is passed over. File names are compared without regard to
        // case, and a match is brought to the front.
        const int tag = w->property("batchTag").toInt();
        if ((tag == 100 || tag == 101 || tag == 102)
            && w->property("jobFile").toString().toLower() == jobFile.toLower()) {
            w->raise();
            w->activateWindow();
            return true;
        }
    }
    return false;
}

TframePage* TfrmMain::openPageOfKind(int kind, const QString& pagePath, const QString& caption, bool& available)
{
    // Does not return null: a kind that cannot be created gets a placeholder page in the tab, and
    // "available" tells the caller which of the two it got. Callers check it before loading the
    // document and to choose the status message.
    TframePage* page = CreatePage(kind, *this);
    available = page != nullptr;
    if (!page)
        page = new TframeUnavailable(kind, unavailableMessage(pagePath));
    AddPage(page, pagePath, caption);
    return page;
}

void TfrmMain::OpenHexEditorTab(const QString& path)
{
    // A folder is refused as well as a missing path, since only a regular file has bytes to show.
    if (!QFileInfo(path).isFile()) {
        WarnTitled(QStringLiteral("Vistrel"), QStringLiteral("File Doesn't Exist!\n") + path);
        return;
    }
    bool available = false;
    TframePage* page = openPageOfKind(PageKind::HexEditor, path, fileNameOf(path), available);
    if (available)
        page->OpenDocument(path);
    else
        ShowStatus(unavailableMessage(path));
}

void TfrmMain::record(const QString& path, bool opened)
{
    // A document that failed to open is still entered in the lists, but "Loaded" is not shown, so
    // the message the page gave about the failure stays in view. The limit of 500 is lowered by
    // AddToMRU to the user's own limit.
    if (opened)
        ShowStatus(QStringLiteral("Loaded - [") + fileNameOf(path) + QLatin1Char(']'));
    AddToMRU(QStringLiteral("MRU"), path, 500);
    AddToMRU(QStringLiteral("History"), path, 500);
    txtAddress->setEditText(path);
    RebuildMenus();
}

void TfrmMain::OpenPath(const QString& path)
{
    SetBusy(true);
    // Releases the busy state on every way out of this method, including the early returns and an
    // exception.
    struct Clear {
        TfrmMain* w;
        ~Clear() { w->SetBusy(false); }
    } clear{this};

    DispatchInput in;
    in.Path = path;
    // The search has already switched to the tab if it was found, so the early exit below only has
    // to report it.
    in.AlreadyOpen = FindTabByPath(path);
    in.HelpDir = Options.Dirs.HelpDir;
    in.TabularView = Action("actSettingsTabularView")->isChecked();
    in.IV_OneInstance = Options.IV_OneInstance;
    in.IB_OneInstance = Options.IB_OneInstance;
    if (in.AlreadyOpen) {
        ShowStatus(QStringLiteral("That file is already open, switched to the containing tab!"));
        return;
    }
    ShowStatus(QStringLiteral("Loading...[") + fileNameOf(path) + QStringLiteral("]..."));
    // The decision is made apart from the work: it gets plain values and a way to look at the
    // disk, and returns the action, the page kind and the target for the switch below.
    const DispatchDecision d = DecideOpenPath(in, PathProbe::Disk());
    if (!d.DocumentDir.isEmpty())
        Options.Dirs.LastDocumentDir = d.DocumentDir;

    QString unavailable;
    bool opened = true;  // false when the page could not open the path; it says why itself
    // Makes the first tab of the given kind current and returns it, or null if there is none.
    // About and settings use it to stay at one tab; the reuse case uses it to load into an
    // existing page.
    auto activateKind = [this](int kind) {
        for (int i = 0; i < pcMDI->count(); ++i)
            if (Page(i)->PageKind() == kind) {
                pcMDI->setCurrentIndex(i);
                return Page(i);
            }
        return static_cast<TframePage*>(nullptr);
    };
    bool available = true;
    switch (d.Action) {
    case DispatchAction::AlreadyOpen:
    case DispatchAction::Stop:
        return;
    case DispatchAction::RecordOnly:
        break;
    case DispatchAction::AboutPage:
        if (!activateKind(PageKind::About))
            openPageOfKind(PageKind::About, path, QStringLiteral("About Vistrel"), available)->OpenDocument(path);
        break;
    case DispatchAction::SettingsPage:
        // An open settings tab is only brought forward and is not loaded again, so its controls
        // stay as they are. OpenSettingsPage reloads them through ShowPage.
        if (!activateKind(PageKind::Settings))
            openPageOfKind(PageKind::Settings, QStringLiteral("about://settings"), QStringLiteral("Settings"), available)
                ->OpenDocument(QStringLiteral("about://settings"));
        break;
    case DispatchAction::HelpPage: {
        TframePage* p = openPageOfKind(PageKind::Help, path, fileNameOf(path), available);
        if (available)
            p->OpenDocument(d.Target);
        break;
    }
    case DispatchAction::JobDialog:
        // A job file whose dialog is already open counts as opened: the dialog is raised and the
        // path still goes into the recent lists.
        if (!IsBatchDialogOpen(path)) {
            if (QWidget* dlg = CreateJobDialog(d.JobTag, *this, this, path)) {
                // The dialog is not modal and nothing here keeps a pointer to it, so it deletes
                // itself when closed.
                dlg->setAttribute(Qt::WA_DeleteOnClose);
                dlg->show();
            } else {
                available = false;
            }
        }
        break;
    case DispatchAction::LoadDesktop:
        if (DesktopLoader)
            DesktopLoader(path);
        else
            available = false;
        break;
    case DispatchAction::OpenTab: {
        // A reused page loads the new target in place, so no tab is added. If no page of the kind
        // is open yet, the code goes on and creates one.
        TframePage* reuse = d.ReuseKind ? activateKind(d.Kind) : nullptr;
        if (reuse) {
            opened = reuse->OpenDocument(d.Target);
            break;
        }
        // Viewer and browser tabs are named after the folder; their frames rename them on load.
        const QString caption = d.Kind == PageKind::ImageBrowser ? fileNameOf(d.Target)
                                : d.Kind == PageKind::ImageViewer ? fileNameOf(holdingFolder(path))
                                                                  : fileNameOf(path);
        // For "/p/cats/a.png" a viewer tab is first called "cats" and most other kinds "a.png".
        // The tab is found again by the full path, whereas the page is asked to load the
        // decision's target, which may differ from it.
        TframePage* p = openPageOfKind(d.Kind, path, caption, available);
        if (available)
            opened = p->OpenDocument(d.Target);
        break;
    }
    case DispatchAction::HexEditor:
        ShowStatus(QStringLiteral("Unknown File Type [") + path + QStringLiteral("] - Loading into Hex Editor..."));
        OpenHexEditorTab(path);
        // Leaves without the record step below, so OpenPath adds nothing to the recent lists for a
        // file shown in the hex editor.
        return;
    }
    // The order matters for the status line. An unavailable page leaves "opened" at true, so
    // recording it shows "Loaded", and the message after it then replaces that.
    record(path, opened);
    if (!available)
        ShowStatus(unavailableMessage(path));
}

void TfrmMain::OpenFileInNewTab(int kind, int view, int position, const QString& path)
{
    const QFileInfo fi(path);
    // A path that no longer exists is skipped without a message.
    if (!fi.isFile() && !fi.isDir())
        return;
    if (kind == PageKind::Reserved3)
        return;
    static const QList<int> creatable = {1, 2, 4, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 19, 20};
    // Kinds outside this list are left to OpenPath, which finds the right kind from the path
    // itself. If the document is already open, the search has made its tab current and the method
    // goes on to record it.
    if (!creatable.contains(kind) && !FindTabByPath(path)) {
        OpenPath(path);
        return;
    }
    if (kind == PageKind::WallpaperList && !fi.isFile())
        return;
    SetBusy(true);
    pcMDI->setVisible(true);
    bool opened = true;
    if (!FindTabByPath(path)) {
        QString target = path;
        QString caption = fileNameOf(path);
        if (kind == PageKind::ImageBrowser) {
            // A browser works on a folder, so a file is replaced by the folder that holds it:
            // "/p/cats/a.png" gives the target "/p/cats/" and the caption "cats". The tab keeps
            // the original path for later searches.
            target = fi.isDir() ? EnsureTrailingBackslash(path) : holdingFolder(path);
            caption = fileNameOf(target);
        } else if (kind == PageKind::ImageViewer) {
            caption = fileNameOf(holdingFolder(path));
        }
        bool available = false;
        TframePage* p = openPageOfKind(kind, path, caption, available);
        if (available) {
            opened = p->OpenDocument(target);
            // View and position are handed over after the document has been opened, as they refer
            // to what has just been loaded.
            p->RestoreView(view, position);
        }
    }
    if (opened)
        ShowStatus(QStringLiteral("Loaded - [") + fileNameOf(path) + QLatin1Char(']'));
    AddToMRU(QStringLiteral("MRU"), path, 500);
    AddToMRU(QStringLiteral("History"), path, 500);
    txtAddress->setEditText(path);
    if (opened)
        ShowStatus(QStringLiteral("Opened File [") + path + QLatin1Char(']'));
    RebuildMenus();
    SetBusy(false);
}

// ---------------------------------------------------------------------------------------------
// Recent lists and dynamic menus

void TfrmMain::AddToMRU(const QString& section, const QString& item, int limit)
{
    // Blank names and sections are ignored, and so is everything while the user has switched off
    // the collecting of recent lists.
    if (item.trimmed().isEmpty() || section.trimmed().isEmpty() || !Options.PelarOptions.CollectMRUs)
        return;
    TSettingsFile iniStore(Options.ConfigFile);
    TBigIniFile& ini = iniStore.Ini();
    QStringList list;
    ini.ReadNumberedList(section, list);
    // The smaller limit wins: 500 asked for with a user limit of 100 gives 100, while the 25 for
    // closed tabs stays 25. The function passed in tells whether a path exists as a file or
    // folder.
    const QStringList out = MRUListAdd(list, item, std::min(limit, Settings.MRULimit), [](const QString& p) {
        return QFileInfo::exists(p) || QFileInfo(EnsureTrailingBackslash(p)).isDir();
    });
    // Opening the same document again often leaves the list as it was, and the file is then not
    // rewritten.
    if (out != list) {
        ini.WriteNumberedList(section, out);
        if (!iniStore.Save())
            ShowStatus(QStringLiteral("Could not save settings: ") + ini.LastError());
    }
    RebuildMenus();
}

void TfrmMain::AddRecentCategory(const QString& category)
{
    // The section is read from disk, changed and written back in one go. No rebuild is requested,
    // so the menus show the new category at the next one.
    TSettingsFile iniStore(Options.ConfigFile);
    TBigIniFile& ini = iniStore.Ini();
    QStringList list;
    ini.ReadNumberedList(QStringLiteral("RecentCats"), list);
    ini.WriteNumberedList(QStringLiteral("RecentCats"), RecentCategoryAdd(list, category));
    iniStore.Save();
}

void TfrmMain::RebuildMenus()
{
    // While rebuilds are suspended a request is only remembered, and ResumeMenuRebuilds makes good
    // on it.
    if (m_menuSuspend > 0) {
        m_menuRebuildPending = true;
        return;
    }
    if (m_menuRebuildQueued)
        return;
    // Requests made before the posted step runs are merged. record, for example, asks three times,
    // twice through AddToMRU and once itself, and the menus are filled once. Posting also keeps a
    // menu from being cleared while one of its own items is still being handled.
    m_menuRebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_menuRebuildQueued = false;
        // Suspension may have begun after this step was posted, so it is tested again before the
        // work.
        if (m_menuSuspend > 0) {
            m_menuRebuildPending = true;
            return;
        }
        doRebuildMenus();
    });
}

// Suspensions nest, so each one needs its own call to ResumeMenuRebuilds; otherwise the menus stop
// following changes.
void TfrmMain::SuspendMenuRebuilds() { ++m_menuSuspend; }

void TfrmMain::ResumeMenuRebuilds()
{
    // Only the last resume asks for a rebuild, and only if one was requested meanwhile. An extra
    // call at 0 has no effect.
    if (m_menuSuspend > 0 && --m_menuSuspend == 0 && m_menuRebuildPending) {
        m_menuRebuildPending = false;
        RebuildMenus();
    }
}

void TfrmMain::fillRecentMenu(QMenu* menu, const QStringList& entries)
{
    // Adds to the menu without clearing it, so callers can put fixed commands above. The path is
    // copied into the handler, as the caption may be shortened or altered and cannot be used to
    // find the file again.
    for (const QString& e : entries) {
        QAction* a = menu->addAction(pathIcon(e), RecentCaption(e));
        a->setData(e);
        connect(a, &QAction::triggered, this, [this, e] { mnuRecentItemClick(*this, e); });
    }
}

void TfrmMain::fillBookmarkMenu(QMenu* menu)
{
    menu->clear();
    menu->addAction(Action("actBookmarksAdd"));
    menu->addAction(Action("actBookmarksAddCurrent"));
    menu->addSeparator();
    menu->addAction(Action("actToolsBookmarkManager"));
    const TBookmarkFileStore store(Options.BookmarkFile);
    const QList<TBookmarkFolder> folders = store.Folders();
    // Without folders the menu ends after the fixed commands, with no loose separator below them.
    if (folders.isEmpty())
        return;
    menu->addSeparator();
    for (const TBookmarkFolder& f : folders) {
        QMenu* sub = menu->addMenu(themeIcon("folder-bookmark"), f.Title);
        for (const TBookmarkEntry& e : store.Bookmarks(f.Key)) {
            // An entry without a title would be a blank line, so it is left out. A folder left
            // with no visible entries keeps its place but is greyed.
            if (e.Title.isEmpty())
                continue;
            const QString contents = e.Contents;
            QAction* a = sub->addAction(pathIcon(contents), e.Title);
            a->setData(contents);
            connect(a, &QAction::triggered, this, [this, contents] { mnuBookMarkItemClick(*this, contents); });
        }
        sub->setEnabled(!sub->isEmpty());
    }
}

void TfrmMain::doRebuildMenus()
{
    // Fills the dynamic menus and the address list from what is stored on disk now. Changes should
    // go through RebuildMenus, which merges requests; only the pop-up menu calls this directly,
    // because it is about to be shown.
    ++m_menuRebuilds;
    // Tidying works on the file, so it has to come before the store below reads it, or stale
    // entries would still be shown.
    TidyMRUSection(Options.ConfigFile, QStringLiteral("MRU"));
    TSettingsFile iniStore(Options.ConfigFile);
    TBigIniFile& ini = iniStore.Ini();
    auto list = [&ini](const char* section) {
        QStringList l;
        ini.ReadNumberedList(QString::fromLatin1(section), l);
        return l;
    };
    auto m = [this](const char* name) { return m_menus.value(QString::fromLatin1(name)); };
    // Fills a menu and its pop-up twin from the same list and greys both when the list is empty.
    // The menus must exist, as the pointers are not tested.
    auto refill = [&](std::initializer_list<const char*> names, const QStringList& entries) {
        for (const char* n : names) {
            QMenu* menu = m(n);
            menu->clear();
            fillRecentMenu(menu, entries);
            menu->menuAction()->setEnabled(!entries.isEmpty());
        }
    };
    const QStringList mru = list("MRU"), closed = list("RecentlyClosed"), history = list("History"),
                      desktops = list("Desktops");
    refill({"mnuRecent", "mnuFileRecent"}, mru);
    refill({"mnuRecentlyClosed", "mnuClosed"}, closed);
    for (const char* n : {"mnuTabList", "mnuPopTabList"}) {
        QMenu* menu = m(n);
        menu->clear();
        for (int i = 0; i < pcMDI->count(); ++i) {
            QAction* a = menu->addAction(pcMDI->tabText(i));
            // The current tab is listed but cannot be chosen. An item remembers the tab's index,
            // so the list has to be rebuilt after tabs are added or removed.
            a->setEnabled(i != pcMDI->currentIndex());
            connect(a, &QAction::triggered, this, [this, i] { mnuTabListItemClick(*this, i); });
        }
        menu->menuAction()->setEnabled(!menu->isEmpty());
    }
    for (const char* n : {"mnuHistory", "mnuHistoryPop"}) {
        QMenu* menu = m(n);
        menu->clear();
        // Clearing also takes the fixed command out, so it has to be put back first. The action
        // itself survives because the window owns it.
        menu->addAction(Action("actToolsClearHistory"));
        if (!history.isEmpty())
            menu->addSeparator();
        fillRecentMenu(menu, history);
    }
    for (const char* n : {"mnuMainDesktops", "mnuPopDesktops"}) {
        QMenu* menu = m(n);
        menu->clear();
        for (const QString& d : desktops) {
            QAction* a = menu->addAction(themeIcon("user-desktop"), fileNameOf(d));
            a->setData(d);
            connect(a, &QAction::triggered, this, [this, d] { mnuBookMarkItemClick(*this, d); });
        }
        menu->menuAction()->setEnabled(!desktops.isEmpty());
    }
    // Category menus keep their items while the category name file is missing.
    if (QFileInfo::exists(Options.CategoryFile)) {
        // One category per line, trimmed, with blank lines skipped. The text mode of the file and
        // the trimming together deal with carriage returns.
        QStringList names;
        QFile f(Options.CategoryFile);
        if (f.open(QIODevice::ReadOnly | QIODevice::Text))
            for (const QString& l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
                if (!l.trimmed().isEmpty())
                    names << l.trimmed();
        const QStringList recentCats = list("RecentCats");
        const bool tabOpen = pcMDI->count() > 0;
        for (const char* n : {"mnuCatAddTo", "mnuCatDeleteFrom", "mnuCatView", "mnuPopAddToCat", "mnuPopDeleteFromCat",
                              "mnuPopViewCat", "mnuAddToRecent", "mnuPopAddToRecent"}) {
            QMenu* menu = m(n);
            menu->clear();
            // The menu's name decides both its source and its action. Names with "Recent" list the
            // recent categories; "Delete" and "View" select their own handlers; the rest, the
            // recent ones included, add to the category.
            const bool recent = QByteArray(n).contains("Recent");
            const QByteArray kind(n);
            for (const QString& c : recent ? recentCats : names) {
                QAction* a = menu->addAction(themeIcon("tag"), c);
                a->setData(c);
                if (kind.contains("Delete"))
                    connect(a, &QAction::triggered, this, [this, c] { mnuCatDeleteFromItemClick(*this, c, c); });
                else if (kind.contains("View"))
                    connect(a, &QAction::triggered, this, [this, c] { mnuCatViewItemClick(*this, c); });
                else
                    connect(a, &QAction::triggered, this, [this, c] { mnuCatAddToItemClick(*this, c, c); });
            }
            // Categories act on the documents of a tab, so with no tab open the menus are greyed
            // even when they have items.
            menu->menuAction()->setEnabled(!menu->isEmpty() && tabOpen);
        }
    }
    fillBookmarkMenu(m("mnuBookmarks"));
    fillBookmarkMenu(m("mnuBookPop"));
    // Image lists are picked out of both sections, history first, and a path found in both appears
    // once.
    QStringList lists;
    for (const QStringList* src : {&history, &mru})
        for (const QString& e : *src)
            if (LowerFileExt(e) == QLatin1String(".ivlist") && !lists.contains(e))
                lists << e;
    for (const char* n : {"mnuRecentIV", "mnuRecentIVPop"}) {
        QMenu* menu = m(n);
        menu->clear();
        for (const QString& l : lists) {
            QAction* a = menu->addAction(themeIcon("view-list-details"), fileNameOf(l));
            a->setData(l);
            connect(a, &QAction::triggered, this, [this, l] { mnuRecentIVItemClick(*this, l); });
        }
        menu->menuAction()->setEnabled(!lists.isEmpty());
    }
    // Clearing and refilling a combo box replaces its edit text, so what the user had typed is
    // saved and put back. Signals are blocked meanwhile, as these changes are not a choice of the
    // user.
    const QString typed = txtAddress->currentText();
    txtAddress->blockSignals(true);
    txtAddress->clear();
    txtAddress->addItems(history);
    txtAddress->setEditText(typed);
    txtAddress->blockSignals(false);
}

// ---------------------------------------------------------------------------------------------
// Command enabling

void TfrmMain::tmrUpdateTimer()
{
    // Sets the enabled state of the commands from the tabs, the active page, the options and the
    // clipboard. It runs on a timer, and directly where waiting for the next tick would show.
    // While the window is busy it only refuses drops and returns, leaving the commands as SetBusy
    // set them.
    setAcceptDrops(!Busy());
    if (Busy())
        return;
    const int n = pcMDI->count();
    TframePage* page = ActivePage();
    const int k = page ? page->PageKind() : 0;
    auto en = [this](const char* name, bool on) {
        if (QAction* a = Action(QString::fromLatin1(name)))
            a->setEnabled(on);
    };
    pcMDI->setVisible(n > 0);
    // isHidden tells whether the bar was hidden on purpose. isVisible would be false for each
    // child until the window is shown, and the first run takes place during construction.
    m_qmenuAction->setVisible(pnlAddressBar->isHidden());  // the toolbar owns its widgets' visibility
    btnQMenu->setMenu(popMenu);
    btnQMenu->setPopupMode(QToolButton::InstantPopup);
    // The caption names the list that items would go to. Without one the command keeps a
    // placeholder name and is off.
    if (!Settings.LastIVList.trimmed().isEmpty()) {
        en("actSendToLast", true);
        Action("actSendToLast")->setText(QStringLiteral("Send to &Last [") + fileNameOf(Settings.LastIVList) + QLatin1Char(']'));
    } else {
        en("actSendToLast", false);
        Action("actSendToLast")->setText(QStringLiteral("Send to &Last [<Untitled>]"));
    }
    for (const char* a : {"actNavBack", "actNavNext", "actNavFirst", "actNavLast"})
        en(a, n > 0);
    // Asking the desktop's clipboard whether it holds a picture makes Qt load every image-format
    // plugin, so the window's construction leaves it to the first update after the first frame;
    // nothing that shows the paste commands can be on screen before then.
    bool picture = false;
    if (m_constructed) {
        const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
        picture = clip && clip->hasImage();
        en("actEditPasteAsNewImage", picture);
    }
    en("actEditPaste", picture);
    for (const char* a : {"actCatAdd", "actCatAddSelected", "actCatDeleteFromMulti", "actCatAddToLastMulti"})
        en(a, page != nullptr);
    for (const char* menu : {"mnuCatAddTo", "mnuCatDeleteFrom", "mnuCatView", "mnuPopAddToCat", "mnuPopDeleteFromCat",
                             "mnuPopViewCat"})
        if (QMenu* m = m_menus.value(QString::fromLatin1(menu)))
            m->menuAction()->setEnabled(page != nullptr);
    for (const char* a : {"actGeneratorMosiac", "actGeneratorPerlin", "actGeneratorIconGenerator", "actGeneratorGlyphMaker"})
        en(a, true);
    QMenu* sendTo = m_menus.value(QStringLiteral("mnuSendTo"));
    // With no tab open, the commands that act on a document go off together with the Send To menu.
    // Otherwise the page kind and its selection decide, and commands set further down override
    // what is set here.
    if (n == 0) {
        for (const char* a : {"actFileExport", "actFileProperties", "actFileSave", "actFileSaveAs", "actEditCopyFiles",
                              "actEditCopyImage", "actEditCopyPath", "actEditCopyFilenames", "actEditCut", "actEditCopy",
                              "actEditPaste", "actGeneratorHTMLGallery", "actGenerateFileList", "actGenerateArchive",
                              "actSendToBatchConvert", "actSendToBatchResize", "actSendToExternalImageEditor",
                              "actSendToExternalHexEditor", "actSendToVTORF", "actCatAddToLastUsed"})
            en(a, false);
        sendTo->menuAction()->setEnabled(false);
    } else if (page) {
        en("actEditCut", k == PageKind::ImageViewer);
        en("actEditCopy", k == PageKind::ImageViewer || k == PageKind::ImageBrowser);
        en("actEditPaste", k == PageKind::ImageViewer);
        for (const char* a : {"actEditCopyFilenames", "actEditCopyPath", "actEditCopyImage", "actEditCopyFiles",
                              "actFileSave", "actFileSaveAs", "actFileProperties", "actFileExport",
                              "actGeneratorHTMLGallery", "actGeneratorFooter", "actGeneratorStrip"})
            en(a, true);
        // The selection is fetched once and shared by the batch, archive and file list commands,
        // which have nothing to work on without it.
        const bool any = !ActivePageSelection().isEmpty();
        for (const char* a : {"actGeneratorGlyphMaker", "actGeneratorPagedImage", "actGenerateFileList",
                              "actGenerateArchive", "actSendToBatchConvert", "actSendToBatchResize", "actSendToVTORF"})
            en(a, any);
        // Both external editors need a program that exists as a file and something to hand to it:
        // the image editor takes the page's current item, the hex editor the path of the page.
        en("actSendToExternalImageEditor",
           QFileInfo(Options.PelarOptions.ExternalEXEImage).isFile() && !ActivePageItem().trimmed().isEmpty());
        en("actSendToExternalHexEditor",
           QFileInfo(Options.PelarOptions.ExternalEXEHex).isFile() && !ActivePagePath().trimmed().isEmpty());
        sendTo->menuAction()->setEnabled(true);
        updateCategoryCommand();
    }
    for (const char* a : {"actSelectAll", "actSelectNone", "actSelectInvert", "actSelectBySearch", "actSelectByMissing",
                          "actFileSave", "actFileSaveAs", "actFileExport", "actFileProperties", "actTabsClose",
                          "actTabsCloseAll", "actTabsSaveAll", "actTabsSaveAllAsk"})
        en(a, n > 0);
    en("actNavHome", !Options.Home.trimmed().isEmpty());
    en("actNavGo", !txtAddress->currentText().trimmed().isEmpty());
    // List, collection and browser pages qualify by kind alone. A viewer also needs the folder of
    // the favourites file to exist; the file itself may still be missing.
    en("actWallpaperAddToMuraFin",
       page && n > 0
           && (k == PageKind::IVList || k == PageKind::Collection || k == PageKind::ImageBrowser
               || (k == PageKind::ImageViewer && QFileInfo(holdingFolder(Options.PelarOptions.FavouritesFile)).isDir())));
    Action("actSettingsMultiLine")->setChecked(m_multiLine);
    const QString desk = Settings.DesktopFile;
    if (!desk.isEmpty()) {
        Action("actDesktopOpenLast")->setText(QStringLiteral("Open [") + fileNameOf(desk) + QLatin1Char(']'));
        en("actDesktopOpenLast", true);
        Action("actDesktopSaveLast")->setText(QStringLiteral("Save [") + fileNameOf(desk) + QLatin1Char(']'));
        // Saving to the last desktop needs one that is active, whereas opening it only needs its
        // file name. When no name is stored, the active flag is cleared too, so it cannot outlive
        // the name.
        en("actDesktopSaveLast", Settings.DesktopActive);
        en("actDesktopClearFilename", !desk.trimmed().isEmpty());
    } else {
        Action("actDesktopOpenLast")->setText(QStringLiteral("Open <Untitled>"));
        Action("actDesktopSaveLast")->setText(QStringLiteral("Save <Untitled>"));
        for (const char* a : {"actDesktopOpenLast", "actDesktopSaveLast", "actDesktopClearFilename"})
            en(a, false);
        Settings.DesktopActive = false;
    }
    en("actViewFullscreen", n > 0);
    // Extras follow the pane's tag. Panes on a ribbon page that was first shown after the last
    // tick get their state here as well.
    for (auto it = m_panes.cbegin(); it != m_panes.cend(); ++it)
        for (QToolButton* b : it.value()->ExtraButtons())
            b->setVisible(it.value()->Tag() == 1);
}

// ---------------------------------------------------------------------------------------------
// Window events

bool TfrmMain::eventFilter(QObject* o, QEvent* e)
{
    // The first expose starts the loading of the start-up documents. The event is passed on so
    // that the window still paints; the posted step then runs after that frame.
    if (m_formShowPending && e->type() == QEvent::Expose && o == windowHandle() && windowHandle()->isExposed()) {
        QTimer::singleShot(0, this, [this] { runFormShow(); });
        return false;
    }
    QCompleter* completer = txtAddress->lineEdit()->completer();
    // Both the line edit and the suggestion list are watched, since an open list receives the keys
    // first.
    const bool inBar = o == txtAddress->lineEdit() || (completer && o == completer->popup());
    const QEvent::Type t = e->type();
    if (inBar && (t == QEvent::ShortcutOverride || t == QEvent::KeyPress || t == QEvent::KeyRelease)) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter on the number pad carries the keypad modifier. Masking it makes both Enter
            // keys act alike, and the bar then answers to plain Enter and to Ctrl+Alt+Enter.
            const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
            const bool go = mods == Qt::NoModifier || mods == (Qt::ControlModifier | Qt::AltModifier);
            // Qt asks with this event before it runs a shortcut. Accepting it makes the key arrive
            // as an ordinary key press, which the next branch handles.
            if (t == QEvent::ShortcutOverride) {
                // Enter here belongs to the bar, not to a command bound elsewhere.
                if (go)
                    e->accept();
                return false;
            }
            // The list is closed first so that it does not stay open over the page being loaded.
            // While the window is busy the key is taken but nothing is opened.
            if (t == QEvent::KeyPress && go) {
                if (completer)
                    completer->popup()->hide();
                if (!Busy())
                    actNavGoExecute();
            }
            return true;  // the combo box must not act on Enter itself
        }
    }
    return QMainWindow::eventFilter(o, e);
}

void TfrmMain::actNavGoExecute() { RouteCommand(*this, QStringLiteral("actNavGo")); }

void TfrmMain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Later shows, such as coming back from the tray, stop here, so the start-up documents are
    // loaded once.
    if (!FirstShow)
        return;
    FirstShow = false;
    // The start-up documents (the welcome page, the last tabs, the command line) load once the
    // window's first frame is painted: the frame is painted while its expose event is handled,
    // so the loading is posted from there. A window that is not exposed soon (started
    // minimised) loads them all the same.
    m_formShowPending = true;
    if (QWindow* handle = windowHandle())
        handle->installEventFilter(this);
    QTimer::singleShot(kFormShowFallbackMs, this, [this] { runFormShow(); });
}

void TfrmMain::runFormShow()
{
    // Both the expose event and the fallback timer lead here, and the first to arrive clears the
    // flag. The later one finds it cleared and returns, so the documents cannot be opened twice.
    if (!m_formShowPending)
        return;
    m_formShowPending = false;
    if (QWindow* handle = windowHandle())
        handle->removeEventFilter(this);
    // With the flag already cleared, the timer updates are active again; the direct update that
    // follows includes the first look at the clipboard.
    formShow();
    tmrUpdateTimer();
}

void TfrmMain::formShow()
{
    const recPelarOptions& p = Options.PelarOptions;
    // Paths given at start take the place of the start-up options. Among those, the previous tabs
    // come before the home folder, and that before the welcome page; with OpenTabs on and no saved
    // file, nothing else is opened instead.
    if (m_startArgs.isEmpty()) {
        if (p.OpenTabs) {
            ShowStatus(QStringLiteral("Opening Previous Tabs"));
            const QString prev = Options.Dirs.AppDir + QStringLiteral("Previous.vtDesk");
            if (QFileInfo::exists(prev) && DesktopLoader)
                DesktopLoader(prev);
        } else if (p.OpenHome) {
            // With no home folder set, the user's pictures folder is opened.
            OpenPath(!Options.Home.trimmed().isEmpty() ? Options.Home
                                                       : ShellFolder(QStringLiteral("My Pictures")));
        } else if (p.ShowWelcomePage) {
            OpenPath(QStringLiteral("about://welcome"));
        }
    } else {
        // The outer busy state keeps the window from becoming free between two documents, which
        // would otherwise start waiting work in the middle of the list.
        SetBusy(true);
        for (const QString& a : std::as_const(m_startArgs))
            routeArgument(a);
        SetBusy(false);
    }
    RebuildMenus();
}

void TfrmMain::routeArgument(const QString& arg)
{
    // The three job types go straight to their dialog, with the same tags that IsBatchDialogOpen
    // looks for: ".vtbcj" is 102, ".vtbrj" 100 and ".vtorf" 101. Anything else has tag 0 and takes
    // the normal way through OpenPath.
    const QString ext = LowerFileExt(arg);
    const int tag = ext == QLatin1String(".vtbcj") ? 102 : ext == QLatin1String(".vtbrj") ? 100 : ext == QLatin1String(".vtorf") ? 101 : 0;
    if (!tag) {
        OpenPath(arg);
        return;
    }
    if (QWidget* dlg = CreateJobDialog(tag, *this, this, arg)) {
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        dlg->show();
    } else {
        ShowStatus(unavailableMessage(arg));
    }
}

void TfrmMain::sysUniqueOtherInstance(const QStringList& args)
{
    // A window hidden in the tray or minimised has to be shown before raising it has an effect.
    if (isMinimized() || isHidden())
        showMaximized();
    raise();
    activateWindow();
    if (Busy()) {
        // Arguments that arrive during other work are queued. SetBusy routes them once the window
        // is free, in the order in which they came.
        m_pendingArgs += args;
        return;
    }
    for (const QString& a : args)
        routeArgument(a);
}

void TfrmMain::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange)
        return;
    // Hiding is only safe when a tray icon exists to bring the window back.
    if (isMinimized() && Options.PelarOptions.MinimizeToTray && sysTray && sysTray->isVisible())
        QTimer::singleShot(0, this, &QWidget::hide);
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* e)
{
    // Only drags that carry addresses are accepted; while the window is busy they are refused even
    // if the timer has not yet switched drops off.
    if (!Busy() && e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* e)
{
    if (Busy())
        return;
    // The paths are copied out before anything is opened, because the data belongs to the event
    // and opening documents can take long. One busy state spans the whole drop.
    const QStringList paths = DroppedPaths(*e->mimeData());
    e->acceptProposedAction();
    SetBusy(true);
    for (const QString& p : paths)
        OpenPath(p);
    SetBusy(false);
}

bool TfrmMain::askAndSaveChangedDocuments()
{
    // Returns true when no changed page stands in the way of closing. A page is made current
    // before its question, so the user sees what the question is about.
    for (int i = 0; i < pcMDI->count(); ++i) {
        TframePage* p = Page(i);
        // Pages already answered with No are skipped. This matters when the close is resumed after
        // a running save, as the walk starts again at the first tab.
        if (!p || !p->Modified() || m_exitDropsChanges.contains(p))
            continue;
        pcMDI->setCurrentIndex(i);
        const auto answer = AskSaveChanges(p->Caption());
        if (answer == QMessageBox::Cancel)
            return false;
        if (answer == QMessageBox::No) {
            // The changes are not dropped here, only the answer is noted, because a later Cancel
            // can still keep the window open.
            m_exitDropsChanges << p;
            continue;
        }
        // A save that goes on is not waited for: the close resumes once it has saved.
        const SaveOutcome saved = SaveForClose(p, [this] {
            // Suppose the first page was answered No and the second needs a longer save. When that
            // save ends, this flag makes closeEvent keep the noted answers, so the first page is
            // not asked about again and the close goes on after the second.
            m_exitResumes = true;
            close();
        });
        if (saved == SaveOutcome::Started) {
            ShowStatus(QStringLiteral("Closing ... waiting for the running work to stop..."));
            return false;
        }
        // Any other outcome means the document is not on disk, so the window stays open instead of
        // losing it.
        if (saved != SaveOutcome::Saved) {
            ShowStatus(QStringLiteral("Could not save [") + p->Caption() + QStringLiteral("], closing stopped"));
            return false;
        }
    }
    return true;
}

void TfrmMain::closeEvent(QCloseEvent* e)
{
    // Once the closing work has begun, a further close event is accepted at once, so that
    // finishClose does not run a second time.
    if (m_closing) {
        e->accept();
        return;
    }
    // A busy window does not close under the running work. If the user insists, the wish is noted
    // and the work is asked to stop; the release in SetBusy then calls close again, which comes
    // back here with the window free.
    if (Busy()) {
        e->ignore();
        if (Ask(QStringLiteral("Application is busy, actually close?")).IsNo())
            return;
        // The window closes once the running work has stopped.
        m_closeWhenIdle = true;
        ShowStatus(QStringLiteral("Closing ... waiting for the running work to stop..."));
        emit stopRequested();
        return;
    }
    m_closeWhenIdle = false;
    // A close the user asks for asks about every changed page again.
    if (!std::exchange(m_exitResumes, false))
        m_exitDropsChanges.clear();
    if (!askAndSaveChangedDocuments()) {
        e->ignore();
        return;
    }
    // Set before the closing work, so that a close event arriving during it takes the short way
    // out above.
    m_closing = true;
    finishClose();
    e->accept();
}

void TfrmMain::finishClose()
{
    // The periodic update must not touch pages and settings that are being taken down.
    tmrUpdate->stop();
    ShowStatus(QStringLiteral("Closing ... Saving Settings..."));
    // Settings are saved before the second store is opened, so that store starts from the values
    // just written and its own saves do not bring back older ones.
    SaveSettings();
    const recPelarOptions& p = Options.PelarOptions;
    TSettingsFile iniStore(Options.ConfigFile);
    TBigIniFile& ini = iniStore.Ini();
    // Each call saves straight away, because the tidying below works on the file and must find the
    // sections already gone.
    auto erase = [&ini, &iniStore](std::initializer_list<const char*> sections) {
        for (const char* s : sections)
            ini.EraseSection(QString::fromLatin1(s));
        iniStore.Save();
    };
    if (p.ClearRecentlyClosed)
        erase({"RecentlyClosed"});
    if (p.ClearMRUOnExit)
        erase({"MRU", "Recent"});
    if (p.ClearHistory)
        erase({"History"});
    if (p.TidyMRUS) {
        ShowStatus(QStringLiteral("Closing ... Cleaning MRU's..."));
        for (const char* s : {"MRU", "Desktops", "History", "RecentlyClosed"})
            TidyMRUSection(Options.ConfigFile, QString::fromLatin1(s));
    }
    if (p.ClearMRUOnExit)
        ClearAllRecentLists(Options.ConfigFile);
    const QString prev = Options.Dirs.AppDir + QStringLiteral("Previous.vtDesk");
    // The open tabs are saved while the pages are still whole, before they are closed further
    // down. With the option off, a file from an earlier run is removed so that it cannot be opened
    // by mistake later.
    if (p.OpenTabs) {
        ShowStatus(QStringLiteral("Saving Desktop..."));
        if (DesktopSaver)
            DesktopSaver(prev);
    } else if (QFileInfo::exists(prev)) {
        QFile::remove(prev);
    }
    ShowStatus(QStringLiteral("Tidying Directory Repository..."));
    TidyDirectoryRepository();
    ShowStatus(QStringLiteral("Removing Temporary Files..."));
    // The pages let go of their files first; the run's private temporary folder is then
    // emptied (the folder itself goes when the program ends).
    for (int i = pcMDI->count() - 1; i >= 0; --i)
        if (TframePage* page = Page(i))
            page->ClosePage();
    const QString temp = GetTempFolder();
    // An empty path given to QDir means the current directory, so without this test the loop would
    // delete the files there.
    if (!temp.isEmpty())
        for (const QFileInfo& fi : QDir(temp).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            // A link to a folder is removed as a link. Following it with removeRecursively would
            // delete the contents of the folder it points to, outside the temporary one.
            if (fi.isDir() && !fi.isSymLink())
                QDir(fi.absoluteFilePath()).removeRecursively();
            else
                QFile::remove(fi.absoluteFilePath());
        }
    ShowStatus(QStringLiteral("Closing...Finishing Up"));
    // The icon is taken away explicitly so that it does not stay in the tray while the program is
    // still ending.
    if (sysTray)
        sysTray->hide();
}

void DropShortcutsTheMainWindowBinds(IVistrelServices& services, const QList<QAction*>& frameActions)
{
    // Two actions bound to one key in the same window are ambiguous to Qt, which then triggers
    // neither. This gathers the window's keys and leaves out those limited to a single widget or
    // its children.
    QList<QKeySequence> mainKeys;
    for (QAction* a : services.MainWindowActions())
        if (a->shortcutContext() != Qt::WidgetWithChildrenShortcut && a->shortcutContext() != Qt::WidgetShortcut)
            mainKeys << a->shortcuts();
    // Every key of an action counts, its second keys too.
    for (QAction* a : frameActions) {
        // Only the clashing keys are dropped. A frame action with Ctrl+C and Ctrl+Insert keeps
        // Ctrl+Insert if the window binds Ctrl+C, and one that loses all its keys can still be
        // used from menus.
        QList<QKeySequence> kept;
        for (const QKeySequence& k : a->shortcuts())
            if (!k.isEmpty() && !mainKeys.contains(k))
                kept << k;
        // Actions without a clash are not touched, which avoids needless change signals.
        if (kept.size() != a->shortcuts().size())
            a->setShortcuts(kept);
    }
}
