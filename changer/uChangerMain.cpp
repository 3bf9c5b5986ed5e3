/*
 * Runs a wallpaper changer from the notification area. A timer tick, a tray click, a menu command
 * or a start argument leads to one of the ChangeFrom methods, which reads its source, picks an
 * entry and passes it to ApplyWallpaper, where the image is converted if needed and set on the
 * desktop. Settings are reloaded before a timed change and saved after most changes, so memory and
 * the config file must be kept in step. A second, fast timer compares the desktop with what was
 * last applied and reacts to outside changes. Flags keep changes, questions and warnings from
 * running into each other.
 */
#include "uChangerMain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <chrono>
#include <utility>
#include <cstdio>

#include "foundation/uAsk.h"
#include "foundation/uFileUtils.h"
#include "foundation/uRecentLists.h"
#include "foundation/uTextUtils.h"
#include "foundation/uWallpaper.h"
#include "uDLGAbout.h"
#include "uDLGFavEditor.h"
#include "uDLGSettings.h"

namespace murl {

namespace {

const QString kTitle = QStringLiteral("Murafin");
// Used for entries that bring no style of their own; only lines of a wallpaper list carry one.
constexpr int kBestFit = 6;
// How many entries one change tries before it gives up on a source of unusable entries.
constexpr int kMaxAttempts = 20;

// The host of Murl: no main window to parent dialogs, the shared folder, its own cache.
class TChangerHost : public IHost {
public:
    // Keeps plain pointers and deletes neither. The window owns this host, and the prompts object
    // may be null.
    TChangerHost(TfrmMain* main, IHost* prompts) : m_main(main), m_prompts(prompts) {}
    QWidget* ParentWidget() const override { return nullptr; }
    QString ApplicationTitle() const override { return kTitle; }
    QString MainIniFile() const override { return m_main->ConfigFile; }
    QString DataFolder() const override { return m_main->SharedFolder; }
    QString WallpaperDir() const override { return m_main->WallpaperCacheDir; }
    void OpenPath(const QString& path) override { m_main->OpenPath(path); }
    // Status texts become tray notices, so they are dropped while notifications are turned off.
    void ShowStatus(const QString& text) override { m_main->ShowTrayNotice(text); }
    QString ChooseOpenFile(const QString& title, const QString& filter, const QString& start) override
    {
        // The base class is named explicitly in the fallback; a plain call would be virtual and
        // come back here without end. The other choosers do the same.
        return m_prompts ? m_prompts->ChooseOpenFile(title, filter, start) : IHost::ChooseOpenFile(title, filter, start);
    }
    QStringList ChooseOpenFiles(const QString& title, const QString& filter, const QString& start) override
    {
        return m_prompts ? m_prompts->ChooseOpenFiles(title, filter, start) : IHost::ChooseOpenFiles(title, filter, start);
    }
    QString ChooseSaveFile(const QString& title, const QString& filter, const QString& proposed, bool confirmOverwrite,
                           const QString& defaultSuffix = QString()) override
    {
        return m_prompts ? m_prompts->ChooseSaveFile(title, filter, proposed, confirmOverwrite, defaultSuffix)
                         : IHost::ChooseSaveFile(title, filter, proposed, confirmOverwrite, defaultSuffix);
    }
    QString ChooseFolder(const QString& title, const QString& start) override
    {
        return m_prompts ? m_prompts->ChooseFolder(title, start) : IHost::ChooseFolder(title, start);
    }

private:
    TfrmMain* m_main;
    IHost* m_prompts;
};

QIcon themeIcon(const char* name)
{
    return QIcon::fromTheme(QString::fromLatin1(name));
}

}  // namespace

TfrmMain::TfrmMain(const TChangerOptions& options, QWidget* parent) : QWidget(parent)
{
    setWindowTitle(kTitle);
    Random.seed(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    // Questions go through a replaceable function, which the favourites editor is given too.
    Ask = [](const QString& q) { return AskQuestion(q); };

    QString appData = options.AppDataFolder;
    if (appData.isEmpty())
        appData = GetShellFolder(QStringLiteral("AppData"));
    // cleanPath strips a trailing slash and the next call puts one back, so the names appended
    // below join without a missing or doubled separator.
    SharedFolder = EnsureTrailingBackslash(QDir::cleanPath(appData)) + QStringLiteral("Tamrindo/");
    QDir().mkpath(SharedFolder);
    FavFile = SharedFolder + QStringLiteral("Fav.ivList");
    ConfigFile = SharedFolder + QStringLiteral("Tamrindo.cfg");
    WallpaperCacheDir = SharedFolder + QStringLiteral("Wallpapers/");
    QDir().mkpath(WallpaperCacheDir);

    // The host reads the window's folders at each call and copies none, so later changes to those
    // members show through it.
    m_host = std::make_unique<TChangerHost>(this, options.Prompts);
    SetHost(m_host.get());

    tmrChange = new QTimer(this);
    // Holds until LoadSettings brings a positive interval.
    tmrChange->setInterval(DefaultChangeInterval);
    connect(tmrChange, &QTimer::timeout, this, &TfrmMain::tmrChangeTimer);
    tmrCurrent = new QTimer(this);
    // The watch polls four times a second, so an outside change is noticed within about 250 ms.
    tmrCurrent->setInterval(250);
    connect(tmrCurrent, &QTimer::timeout, this, &TfrmMain::tmrCurrentTimer);

    // Must come before LoadSettings, which ends by setting the caption and icon of the toggle
    // action. Both timers have to exist by then for the same reason.
    buildMenu();
    TrayHint = QStringLiteral("Murafin - Click to Change Wallpaper");
    if (options.CreateTray) {
        sysTray = new QSystemTrayIcon(themeIcon("preferences-desktop-wallpaper"), this);
        sysTray->setToolTip(TrayHint);
        sysTray->setContextMenu(popMurL);
        // A left click changes the wallpaper at once and a middle click switches the timer; the
        // right click is left to the context menu.
        connect(sysTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::Trigger)
                tmrChangeTimer();
            else if (r == QSystemTrayIcon::MiddleClick)
                actToggleEnabledExecute();
        });
        sysTray->show();
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            std::fprintf(stderr, "Murl: no notification area found; running on without a tray icon, which "
                                 "shows once a notification area starts. Start Murl again to change the "
                                 "wallpaper now.\n");
    }

    LoadSettings();
    tmrCurrent->start();
}

TfrmMain::~TfrmMain()
{
    // Clears the global host just when it is still this one. m_host is destroyed after this body,
    // and the global would otherwise point to a dead object.
    if (&Host() == m_host.get())
        SetHost(nullptr);
}

void TfrmMain::buildMenu()
{
    popMurL = new QMenu(this);
    // The window is the parent of each action, so actions live as long as it does, whichever menu
    // shows them.
    auto make = [this](const QString& caption, const char* icon, void (TfrmMain::*slot)()) {
        auto* a = new QAction(themeIcon(icon), caption, this);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    actToggleEnabled = make(QStringLiteral("&Disable Wallpaper Changer Timer"), "media-playback-pause",
                            &TfrmMain::actToggleEnabledExecute);
    actToggleFav = make(QStringLiteral("Toggle &Favorite"), "emblem-favorite", &TfrmMain::actToggleFavExecute);
    actChange = make(QStringLiteral("&Change Wallpaper"), "view-refresh", &TfrmMain::actChangeExecute);
    actClear = make(QStringLiteral("C&lear Wallpaper"), "edit-clear", &TfrmMain::actClearExecute);
    actFavMan = make(QStringLiteral("Favourite &Manager"), "bookmarks-organize", &TfrmMain::actFavManExecute);
    actToolsClearCache = make(QStringLiteral("Clear Cac&he"), "edit-delete", &TfrmMain::actToolsClearCacheExecute);
    actSettings = make(QStringLiteral("&Settings"), "configure", &TfrmMain::actSettingsExecute);
    actAbout = make(QStringLiteral("&About"), "help-about", &TfrmMain::actAboutExecute);
    actExit = make(QStringLiteral("E&xit"), "application-exit", &TfrmMain::actExitExecute);

    popMurL->addAction(actToggleEnabled);
    popMurL->addSeparator();
    popMurL->addAction(actToggleFav);
    popMurL->addSeparator();
    popMurL->addAction(actChange);
    popMurL->addAction(actClear);
    popMurL->addSeparator();
    QMenu* tools = popMurL->addMenu(themeIcon("applications-utilities"), QStringLiteral("&Tools"));
    tools->addAction(actFavMan);
    tools->addAction(actToolsClearCache);
    popMurL->addSeparator();
    popMurL->addAction(actSettings);
    popMurL->addSeparator();
    popMurL->addAction(actAbout);
    popMurL->addSeparator();
    popMurL->addAction(actExit);
}

// ---- Settings ------------------------------------------------------------------------------

void TfrmMain::LoadSettings()
{
    // Replaces the whole settings part of this object, so a setting changed in memory and not
    // saved is lost at the next timed change.
    static_cast<recChangerSettings&>(*this) = LoadChangerSettings(ConfigFile);
    syncTimer();
}

void TfrmMain::SaveSettings()
{
    // Taken at every save rather than just at exit, so a run that ends abruptly still leaves a
    // wallpaper for the next start.
    LastOnExit = GetCurrentWallpaper();
    QString error;
    if (!SaveChangerSettings(ConfigFile, *this, &error))
        ShowTrayWarning(error);
}

void TfrmMain::syncTimer()
{
    // An interval of 0 or less would fire without pause: timed changes then stay off.
    const bool run = Enabled && Interval > 0;
    // Setting the interval of a running QTimer restarts it. Settings are reloaded often, so an
    // unchanged value is left alone and the running period isn't cut off.
    if (Interval > 0 && tmrChange->interval() != Interval)
        tmrChange->setInterval(Interval);
    // Start and stop are called just on a real switch, since start() on an active timer would also
    // begin its period anew.
    if (run && !tmrChange->isActive())
        tmrChange->start();
    else if (!run && tmrChange->isActive())
        tmrChange->stop();
    updateToggleCaption();
}

void TfrmMain::updateToggleCaption()
{
    // The text names what a click will do, not the present state: Disable while enabled, Enable
    // while disabled.
    if (Enabled) {
        actToggleEnabled->setIcon(themeIcon("media-playback-pause"));
        actToggleEnabled->setText(QStringLiteral("&Disable Wallpaper Changer Timer"));
    } else {
        actToggleEnabled->setIcon(themeIcon("media-playback-start"));
        actToggleEnabled->setText(QStringLiteral("&Enable Wallpaper Changer Timer"));
    }
}

// ---- Messages ------------------------------------------------------------------------------

void TfrmMain::balloon(const QString& text, bool warning)
{
    // A warning raised during a change waits for the change's own notice, which would
    // otherwise take its place in the tray.
    if (warning && m_inChange) {
        m_deferredWarnings << text;
        return;
    }
    // A hook, when set, receives the text in addition to the tray. Standard error is the last
    // resort, for warnings without either outlet; plain notices are dropped there.
    if (OnBalloon)
        OnBalloon(text, warning);
    if (sysTray && QSystemTrayIcon::isSystemTrayAvailable())
        sysTray->showMessage(kTitle, text, warning ? QSystemTrayIcon::Warning : QSystemTrayIcon::NoIcon, 1500);
    else if (warning && !OnBalloon)
        std::fprintf(stderr, "Murl: %s\n", qPrintable(text));
}

void TfrmMain::ShowTrayNotice(const QString& text)
{
    // The user's switch silences notices alone; warnings go through ShowTrayWarning and don't ask
    // it.
    if (DoNotifiers)
        balloon(text, false);
}

void TfrmMain::ShowTrayWarning(const QString& text)
{
    balloon(text, true);
}

// ---- Start and arguments -------------------------------------------------------------------

void TfrmMain::Start(const QStringList& args)
{
    // Favourites are loaded first because the report after a change chooses the favourite icon by
    // them.
    if (QFileInfo::exists(FavFile))
        LoadFavouritesFile(FavFile, FavList);
    if (args.isEmpty()) {
        // A start without arguments restores the wallpaper noted at the last save and turns to the
        // source when none was noted.
        if (!LastOnExit.isEmpty())
            ApplyWallpaper(LastOnExit, kBestFit);
        else
            ChangeFromSource();
    } else {
        // Just the first argument counts here, while arguments handed over by another instance are
        // all processed.
        HandleArgument(args.first());
    }
    updateToggleCaption();
}

void TfrmMain::HandleArgument(const QString& arg)
{
    const QString ext = LowerFileExt(arg);
    // The extension is compared in lower case, so Holiday.IVLIST is accepted as well.
    if (ext == QLatin1String(".ivlist") && QFileInfo(arg).isFile()) {
        Type = ContentType::ImageList;
        Filename = arg;
        LastIDX = -1;
        Enabled = true;
        syncTimer();
        // Has to precede the change below, which reloads the settings from the file and would
        // otherwise bring back the old list and type.
        SaveSettings();
        tmrChangeTimer();
    } else if (ext == QLatin1String(".mxfile")) {
        MFilename = arg;
        Type = ContentType::WallpaperList;
        ChangeFromWallpaperList();
    }
}

void TfrmMain::sysUniqueOtherInstance(const QStringList& args)
{
    // Starting the program again without arguments acts like a click on the tray icon.
    if (args.isEmpty()) {
        tmrChangeTimer();
        return;
    }
    for (const QString& a : args)
        HandleArgument(a);
}

void TfrmMain::OpenPath(const QString& path)
{
    const QFileInfo fi(path);
    if (fi.isDir()) {
        Type = ContentType::Folder;
        Directory = EnsureTrailingBackslash(path);
        // Positions of the former source mean nothing in the new folder, so the choice starts from
        // 0.
        LastIDX = 0;
        ChangeFromFolder();
    } else if (fi.isFile()) {
        // Opening a file leaves the source type as it is; timed changes go on from their own
        // source.
        SingleFile = path;
        // The position follows the file: its entry in the current list, or none, so the hint,
        // the favourite command and the watch do not speak of another entry.
        if (ApplyWallpaper(path, kBestFit) == ApplyOutcome::Applied && Type != ContentType::WallpaperList)
            LastIDX = int(ContentList.indexOf(path));
    }
}

// ---- The change ----------------------------------------------------------------------------

void TfrmMain::tmrChangeTimer()
{
    // Refuses a second change while one is running, such as a tray click that arrives while an
    // event loop runs inside a change.
    if (m_changing || m_inChange)
        return;
    m_inChange = true;
    // Both outcome flags start clean, so the report speaks of this change and not of an earlier
    // apply.
    m_appliedInChange = m_unusableInChange = false;
    // Picks up settings saved to the file since the last change, and adjusts the timer to them.
    LoadSettings();
    ChangeFromSource();
    reportChange();
    // Must be cleared before the warnings are sent, or balloon() would put them back in the
    // waiting list.
    m_inChange = false;
    // Takes the list and leaves it empty in one step, so a warning raised during the loop can't
    // alter what is being iterated.
    const QStringList warnings = std::exchange(m_deferredWarnings, {});
    for (const QString& w : warnings)
        ShowTrayWarning(w);
}

void TfrmMain::reportChange()
{
    // One success, or a removal of the wallpaper, is enough to suppress this warning even when
    // earlier entries failed.
    if (m_unusableInChange && !m_appliedInChange) {
        // Every entry tried was missing or no image: nothing was set, so none is named.
        ShowTrayWarning(QStringLiteral("No usable wallpaper found!\nThe entries tried are missing or not images."));
        return;
    }
    const QString entry = CurrentEntry();
    if (entry.isEmpty())
        return;
    // The position is counted from 0, so the first of 12 entries reads 0/12.
    const QString idx = IntToStrThousands(LastIDX);
    const QString count = IntToStrThousands(CurrentCount());
    const QString name = ShortenPath(entry, 50);
    ShowTrayNotice(QStringLiteral("Wallpaper Set to: \nIndex: ") + idx + QLatin1Char('/') + count + QLatin1Char('\n')
                   + QStringLiteral("Filename: ") + name);
    // The hint is updated even when notices are off, so the tray icon still tells what is shown.
    TrayHint = QStringLiteral("R.Click for menu\nL.Click to Change\nIndex: ") + idx + QLatin1Char('/') + count
        + QStringLiteral("\nFilename: ") + name;
    if (sysTray)
        sysTray->setToolTip(TrayHint);
    updateFavIcon(entry);
}

void TfrmMain::updateFavIcon(const QString& entry)
{
    actToggleFav->setIcon(themeIcon(FavList.contains(entry) ? "emblem-favorite" : "bookmark-new"));
}

void TfrmMain::ChangeFromSource()
{
    if (m_changing)
        return;
    // Besides stopping nested changes, this flag halts the watch, which could otherwise judge a
    // half-finished change as an outside one.
    m_changing = true;
    switch (Type) {
    case ContentType::Collection: ChangeFromCollection(); break;
    case ContentType::Folder: ChangeFromFolder(); break;
    case ContentType::WallpaperList: ChangeFromWallpaperList(); break;
    case ContentType::SingleFile: ChangeToSingleFile(); break;
    default: ChangeFromImageList(); break;
    }
    m_changing = false;
}

void TfrmMain::applyFromList(int count, int style, const std::function<ApplyOutcome(int)>& apply)
{
    // A short list is tried at most as often as it has entries: 3 entries give 3 attempts, 500
    // give 20.
    const int attempts = std::min(count, kMaxAttempts);
    for (int i = 0; i < attempts; ++i) {
        const int idx = ChooseIndex(style, count, LastIDX, Random);
        if (idx < 0)
            return;
        // Stored before the attempt, so the next choice moves on from a bad entry and a successful
        // one is already the current position.
        LastIDX = idx;
        // Removal ends the loop just as a success does; only an unusable entry leads to another
        // try.
        if (apply(idx) != ApplyOutcome::Unusable)
            return;
    }
}

void TfrmMain::ChangeFromImageList()
{
    ContentList.clear();
    // Tells an empty list from a failed load, so a file that couldn't be read isn't also reported
    // as empty.
    bool loaded = false;
    if (QFileInfo(Filename).isFile()) {
        loaded = LoadChangerList(ConfigFile, Filename, ContentList);
        if (!loaded)
            ShowTrayWarning(QStringLiteral("There was an error loading the file for use!\n\rPlease check settings!"));
    } else {
        ShowTrayWarning(QStringLiteral("That filename [") + Filename + QStringLiteral("], doesn't exist!"));
    }
    if (!ContentList.isEmpty() && !Filename.isEmpty()) {
        if (ContentList.size() == 1) {
            // One entry: shown once, not again at every change.
            if (LastIDX != 0) {
                LastIDX = 0;
                ApplyWallpaper(ContentList.first(), kBestFit);
            }
        } else {
            // The list's own Style goes through unchanged here, whereas folders and wallpaper
            // lists reduce it to 0 or 1.
            applyFromList(int(ContentList.size()), Style,
                          [this](int i) { return ApplyWallpaper(ContentList.at(i), kBestFit); });
        }
    } else if (loaded) {
        ShowTrayWarning(QStringLiteral("IV List is empty!"));
    }
    SaveSettings();
}

void TfrmMain::ChangeFromCollection()
{
    if (Collection.isEmpty() || !QFileInfo(Collection).isFile()) {
        ShowTrayWarning(QStringLiteral("Collection filename is empty, or doesn't exist!"));
        return;
    }
    const QStringList keys = ReadCollectionSectionKeys(Collection);
    // Without random sections the section last used stays selected.
    if (RandomSection)
        LastSection = ChooseRandomIndex(int(keys.size()), LastSection, Random);
    // The section number may no longer fit a collection that has changed or has no sections, so it
    // is checked before use.
    if (LastSection >= 0 && LastSection < keys.size()) {
        ContentList = ReadCollectionSection(Collection, keys.at(LastSection));
        applyFromList(int(ContentList.size()), Style, [this](int i) {
            const QString entry = ContentList.at(i);
            const ApplyOutcome r = ApplyWallpaper(entry, kBestFit);
            // ApplyWallpaper records the file it showed, which may be a converted copy; this adds
            // the entry it came from.
            if (r == ApplyOutcome::Applied)
                AddToMRUListPruned(ConfigFile, QStringLiteral("Wallpapers"), entry, 25);
            return r;
        });
    }
    SaveSettings();
}

void TfrmMain::ChangeFromFolder()
{
    if (Directory.isEmpty() || !QFileInfo(EnsureTrailingBackslash(Directory)).isDir()) {
        ShowTrayWarning(QStringLiteral("Directory is empty or doesn't exist!"));
        return;
    }
    // The folder is read again at each change, so added and deleted images are taken into account.
    ContentList = FolderWallpapers(Directory);
    if (ContentList.isEmpty()) {
        ShowTrayWarning(Directory + QLatin1Char('\n') + QStringLiteral("Is devoid of images to use for wallpaper!"));
        return;
    }
    // Folders use two of the orders: 0 stays 0 and any other style, 3 for instance, becomes 1.
    applyFromList(int(ContentList.size()), Style == 0 ? 0 : 1, [this](int i) {
        const QString entry = ContentList.at(i);
        const ApplyOutcome r = ApplyWallpaper(entry, kBestFit);
        if (r == ApplyOutcome::Applied)
            AddToMRUListPruned(ConfigFile, QStringLiteral("Wallpapers"), entry, 25);
        return r;
    });
    SaveSettings();
}

void TfrmMain::ChangeFromWallpaperList()
{
    if (MFilename.trimmed().isEmpty() || !QFileInfo(MFilename).isFile())
        return;
    const QStringList lines = ReadWallpaperListLines(MFilename);
    const QString folder = QFileInfo(MFilename).absolutePath();
    // Lines are not put into ContentList, so the count, entry and style are kept in members of
    // their own for the report and the watch.
    m_listCount = int(lines.size());
    if (lines.isEmpty()) {
        m_listEntry.clear();
        // A list without lines removes the wallpaper, where an empty image list merely warns.
        ApplyWallpaper(QString(), kBestFit);
    } else {
        applyFromList(int(lines.size()), Style == 0 ? 0 : 1, [&](int i) {
            const auto entry = ParseWallpaperListLine(lines.at(i), folder);
            // A line that can't be parsed is passed over, and m_listEntry keeps its earlier value.
            if (!entry)
                return ApplyOutcome::Unusable;
            const bool exists = !entry->Path.isEmpty() && QFileInfo(entry->Path).isFile();
            // A parsed line whose file doesn't exist gives an empty path. That removes the
            // wallpaper and ends the search, unlike an image list, where a missing file is
            // skipped.
            m_listEntry = exists ? entry->Path : QString();
            m_listStyle = entry->Style;
            return ApplyWallpaper(m_listEntry, entry->Style);
        });
    }
    SaveSettings();
}

void TfrmMain::ChangeToSingleFile()
{
    const QString current = GetCurrentWallpaper();
    // A converted file is shown under its cached name, so the desktop has to be compared with
    // that. Comparing with SingleFile would differ at every tick and set the same image again.
    const QString shown = (m_appliedEntry == SingleFile && !SingleFile.isEmpty()) ? m_appliedShown : SingleFile;
    if (current != shown)
        ApplyWallpaper(SingleFile, kBestFit);
}

// ---- Applying and watching -----------------------------------------------------------------

ApplyOutcome TfrmMain::ApplyWallpaper(const QString& fileName, int style)
{
    // Wraps the real work to note the outcome for reportChange(). Removed counts on the applied
    // side, since the desktop did what was asked.
    const ApplyOutcome outcome = applyWallpaper(fileName, style);
    (outcome == ApplyOutcome::Unusable ? m_unusableInChange : m_appliedInChange) = true;
    return outcome;
}

ApplyOutcome TfrmMain::applyWallpaper(const QString& fileName, int style)
{
    QString shown;
    // A blank name means removal. The applied names are cleared, so a later check doesn't take the
    // old image for the present one.
    if (fileName.trimmed().isEmpty()) {
        m_appliedEntry.clear();
        m_appliedShown.clear();
        warnIfNotRecorded(SetWallpaper(QString(), style));
        m_appliedRead = GetCurrentWallpaper();
        return ApplyOutcome::Removed;
    }
    // Unusable files leave before any applied field changes, so the watch goes on comparing with
    // what is really shown.
    if (!QFileInfo(fileName).isFile())
        return ApplyOutcome::Unusable;
    // Conversion is tested first; a file that neither needs it nor can be shown as it is counts as
    // unusable.
    if (WallpaperNeedsConversion(fileName)) {
        const TCacheResult cached = ConvertToWallpaperCache(fileName, WallpaperCacheDir);
        if (!cached.Ok) {
            ShowTrayWarning(cached.Message);
            return ApplyOutcome::Unusable;
        }
        shown = cached.Target;
    } else if (WallpaperShownDirectly(fileName)) {
        shown = fileName;
    } else {
        return ApplyOutcome::Unusable;
    }
    m_appliedEntry = fileName;
    m_appliedShown = shown;
    const TDesktopApplyResult r = SetWallpaper(shown, style);
    // What the desktop reads back right after this change is the changer's own, also when
    // the record could not be saved and the read still gives the older wallpaper.
    m_appliedRead = GetCurrentWallpaper();
    // An unsaved record is reported each time and takes precedence over the message about a
    // desktop that didn't change.
    if (!r.recordSaved) {
        warnIfNotRecorded(r);
    } else if (!r.applied() && !m_notAppliedSaid) {
        // Said once a run: without a desktop to change, every change would say it again.
        m_notAppliedSaid = true;
        ShowTrayWarning(DesktopApplyMessage(r));
    }
    AddToMRUListPruned(ConfigFile, QStringLiteral("Wallpapers"), shown, 25);
    // Applied means that the entry was usable. It is returned even if the desktop didn't take the
    // image, so the caller doesn't run through the rest of the list.
    return ApplyOutcome::Applied;
}

void TfrmMain::warnIfNotRecorded(const TDesktopApplyResult& r)
{
    if (!r.recordSaved)
        ShowTrayWarning(DesktopApplyMessage(r));
}

QString TfrmMain::GetCurrentWallpaper() const
{
    return ReadDesktopWallpaper();
}

QString TfrmMain::CurrentEntry() const
{
    if (Type == ContentType::WallpaperList)
        return m_listEntry;
    // LastIDX may be -1 or lie beyond a list that isn't loaded yet or became shorter; both give no
    // entry.
    if (LastIDX >= 0 && LastIDX < ContentList.size())
        return ContentList.at(LastIDX);
    return QString();
}

int TfrmMain::CurrentCount() const
{
    return Type == ContentType::WallpaperList ? m_listCount : int(ContentList.size());
}

void TfrmMain::tmrCurrentTimer()
{
    // The question below runs an event loop in which this timer keeps firing; m_asking stops a new
    // question from opening every 250 ms.
    if (!Monitor || m_changing || m_asking)
        return;
    const QString current = GetCurrentWallpaper();
    const QString entry = CurrentEntry();
    if (current.isEmpty() || entry.isEmpty())
        return;
    // The changer's own wallpaper is never an outside change: the entry itself, its cached
    // copy, or whatever it applied last (a file opened directly, the wallpaper of the last run),
    // as the desktop read it back then.
    if (current == entry || (!m_appliedShown.isEmpty() && current == m_appliedShown) || current == m_appliedRead) {
        // Forgetting the outside wallpaper here means that the same one is dealt with again if it
        // returns later.
        m_outsideSeen.clear();
        return;
    }
    // Each outside change is dealt with once, however long it stays.
    if (current == m_outsideSeen)
        return;
    m_outsideSeen = current;
    // Outside wallpapers enter the history whatever the reaction; with neither reaction below
    // chosen, this is all that happens.
    AddToMRUListPruned(ConfigFile, QStringLiteral("Wallpapers"), current, 25);
    // A list entry goes back with the style of its line, not with the general one.
    const int style = Type == ContentType::WallpaperList ? m_listStyle : kBestFit;
    if (MonitorStyle == MonitorReaction::ChangeBack) {
        ApplyWallpaper(entry, style);
    } else if (MonitorStyle == MonitorReaction::Ask) {
        m_asking = true;
        const TAnswer answer = Ask(QStringLiteral("Wallpaper has been changed externally!\nChange Back?"));
        m_asking = false;
        // A change may have run while the question was open; only the entry asked about goes back.
        if (answer.IsYes() && CurrentEntry() == entry)
            ApplyWallpaper(entry, style);
    }
}

// ---- Commands ------------------------------------------------------------------------------

void TfrmMain::actChangeExecute()
{
    tmrChangeTimer();
}

void TfrmMain::actToggleEnabledExecute()
{
    Enabled = !Enabled;
    syncTimer();
    // Saved before anything is applied, so the next timed change doesn't reload the old switch
    // position.
    SaveSettings();
    if (Enabled) {
        ShowTrayNotice(QStringLiteral("Wallpaper Timer is Enabled!"));
        // Enabling shows the current entry at once instead of waiting a full interval. With no
        // position yet it takes the first entry, if a list is loaded.
        if (LastIDX >= 0 && LastIDX < ContentList.size()) {
            ApplyWallpaper(ContentList.at(LastIDX), kBestFit);
        } else if (LastIDX == -1) {
            LastIDX = 0;
            if (!ContentList.isEmpty())
                ApplyWallpaper(ContentList.first(), kBestFit);
        }
    } else {
        ShowTrayNotice(QStringLiteral("Wallpaper Timer is Disbled!"));
        // Switching the timer off also removes the wallpaper.
        ApplyWallpaper(QString(), kBestFit);
    }
}

void TfrmMain::actClearExecute()
{
    if (Ask(QStringLiteral("Clear current wallpaper?")).IsYes())
        ApplyWallpaper(QString(), kBestFit);
    // Asked whatever the first answer was, but just while the timer runs, so the toggle can only
    // switch it off. A yes removes the wallpaper too, because disabling does.
    if (tmrChange->isActive() && Ask(QStringLiteral("Also disable the Wallpaper Changer Timer?")).IsYes())
        actToggleEnabledExecute();
}

void TfrmMain::actToggleFavExecute()
{
    // Reloaded first, so favourites written to the file since the last read are not overwritten by
    // the save below.
    LoadFavouritesFile(FavFile, FavList);
    const QString entry = CurrentEntry();
    if (entry.isEmpty())
        return;
    const QString name = ShortenPath(entry, 50);
    if (!FavList.contains(entry)) {
        FavList << entry;
        SaveFavouritesFile(FavFile, FavList);
        ShowTrayNotice(name + QLatin1Char('\n') + QStringLiteral("Added to Favorites!"));
    } else {
        // Takes out repeats of the path as well; with one left behind, the entry would still count
        // as a favourite.
        FavList.removeAll(entry);
        ShowTrayNotice(name + QLatin1Char('\n') + QStringLiteral("Removed from Favorites!"));
        SaveFavouritesFile(FavFile, FavList);
    }
    updateFavIcon(entry);
}

void TfrmMain::actFavManExecute()
{
    TfrmDLGFavorites dlg(*m_host, FavFile, &FavList);
    dlg.Ask = Ask;  // the editor's questions are the program's
    dlg.OnAbout = [this] { actAboutExecute(); };
    dlg.LoadList();
    // The file is written just when the dialog is accepted.
    if (dlg.exec() == QDialog::Accepted)
        dlg.SaveList();
}

void TfrmMain::actToolsClearCacheExecute()
{
    const QStringList files = WallpaperCacheFiles(WallpaperCacheDir);
    const QString total = IntToStrThousands(files.size());
    if (Ask(QStringLiteral("This will delete [") + total
            + QStringLiteral("] files from the cache, this is shared with Vistrel.") + QLatin1Char('\n')
            + QStringLiteral("Is it okay to continue?")).IsNo())
        return;
    const QString current = GetCurrentWallpaper();
    int deleted = 0;
    for (const QString& f : files)
        if (f != current && ShellDeleteFile(f, true, false).ok())
            ++deleted;
    // Sent as a warning so that the result appears even with notices turned off.
    ShowTrayWarning(QStringLiteral("Wallpaper Cache Cleared - [") + IntToStrThousands(deleted) + QLatin1Char(']')
                    + QLatin1Char('\n') + QStringLiteral("Files Deleted Of [") + total
                    + QStringLiteral("] Files Total."));
}

namespace {
// Gives the path behind the present source type, which the settings command compares before and
// after the dialog.
QString sourceText(const recChangerSettings& s, const QString& singleFile)
{
    switch (s.Type) {
    case ContentType::ImageList: return s.Filename;
    case ContentType::Collection: return s.Collection;
    case ContentType::Folder: return s.Directory;
    case ContentType::WallpaperList: return s.MFilename;
    case ContentType::SingleFile: return singleFile;
    default: return QString();
    }
}
}  // namespace

void TfrmMain::actSettingsExecute()
{
    TfrmDLGSettings dlg(*m_host, SharedFolder, FavFile);
    dlg.FillFrom(*this);
    // Must be read before StoreTo overwrites the settings, or there would be nothing to compare
    // with.
    const QString before = sourceText(*this, SingleFile);
    if (dlg.exec() != QDialog::Accepted)
        return;
    dlg.StoreTo(*this);
    syncTimer();
    SaveSettings();
    // A new interval or style alone leaves the wallpaper in place; a different source path is
    // shown straight away.
    if (sourceText(*this, SingleFile) != before) {
        ChangeFromSource();
        reportChange();
    }
}

void TfrmMain::actAboutExecute()
{
    TfrmDLGAbout dlg(ConfigFile);
    dlg.exec();
}

void TfrmMain::actExitExecute()
{
    FormClose();
    QApplication::quit();
}

void TfrmMain::FormClose()
{
    // Lets the closing steps run once, however often closing is requested.
    if (m_closed)
        return;
    m_closed = true;
    // Both timers stop first, so neither a timed change nor the watch can set a wallpaper while
    // the program closes.
    tmrChange->stop();
    tmrCurrent->stop();
    // Has to come before the wallpaper is cleared, because saving notes the current one for the
    // next start; after clearing, that note would be lost.
    SaveSettings();
    AddToMRUListPruned(ConfigFile, QStringLiteral("mxMRU"), Filename, 50);
    if (ClearOnExit)
        SetWallpaper(QString(), kBestFit);
    if (sysTray)
        sysTray->hide();
}

}  // namespace murl
