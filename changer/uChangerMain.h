#pragma once
// TfrmMain of Murl: a window that is never shown. It owns the tray icon and its menu, the
// change timer and the wallpaper watch, the changer's state and settings, and runs every
// change. Everything happens in the GUI thread; a change never starts inside another.
#include <QIcon>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

#include "foundation/uHost.h"
#include "foundation/uWallpaper.h"
#include "uChangerSettings.h"
#include "uChangerSources.h"
#include "foundation/uAnswer.h"

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace murl {

// What a start-up may change (tests point the data folder elsewhere and go without a tray).
struct TChangerOptions {
    QString AppDataFolder;   // the user's application-data folder; empty: the standard one
    bool CreateTray = true;
    // Where the program's file pickers go (tests hand in their own host); null: the standard
    // pickers. Not owned.
    IHost* Prompts = nullptr;
};

enum class ApplyOutcome {
    Applied,   // handed to the desktop layer
    Removed,   // an empty name: the wallpaper was removed
    Unusable   // not an image the changer can show; the caller picks another entry
};

class TfrmMain : public QWidget, public recChangerSettings {
    Q_OBJECT
public:
    explicit TfrmMain(const TChangerOptions& options = {}, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The program's services handed to its dialogs (their file pickers).
    IHost& Services() const { return *m_host; }

    // Start-up after creation: favourites, then the first argument or the last wallpaper or
    // the current source.
    void Start(const QStringList& args);

    // Paths.
    QString SharedFolder;      // <AppData>/Tamrindo/
    QString ConfigFile;        // Tamrindo.cfg there
    QString FavFile;           // Fav.ivList there
    QString WallpaperCacheDir; // Tamrindo/Wallpapers/
    QString SingleFile;        // content type 4; never stored
    QStringList FavList;
    QStringList ContentList;
    ChangerRandom Random;

    // Hooks: every balloon goes through OnBalloon too (tests, and sessions without a tray);
    // Ask answers the questions (default: the question box).
    std::function<void(const QString& text, bool warning)> OnBalloon;
    std::function<TAnswer(const QString& question)> Ask;

    void LoadSettings();
    void SaveSettings();
    void ShowTrayNotice(const QString& text);
    void ShowTrayWarning(const QString& text);
    void OpenPath(const QString& path);
    // A passed argument: an image list or a wallpaper list; anything else is ignored.
    void HandleArgument(const QString& arg);

    // The change (timer, tray click, command, second start).
    void tmrChangeTimer();
    void ChangeFromSource();
    void ChangeFromImageList();
    void ChangeFromCollection();
    void ChangeFromFolder();
    void ChangeFromWallpaperList();
    void ChangeToSingleFile();

    ApplyOutcome ApplyWallpaper(const QString& fileName, int style);
    // The wallpaper the desktop shows now (the layer's cheap read).
    QString GetCurrentWallpaper() const;
    // The entry of the current source last applied, its position and the source's size;
    // empty when there is none.
    QString CurrentEntry() const;
    int CurrentCount() const;
    // The wallpaper watch (every 250 ms).
    void tmrCurrentTimer();

    // Commands.
    void sysUniqueOtherInstance(const QStringList& args);
    void actChangeExecute();
    void actClearExecute();
    void actToggleEnabledExecute();
    void actToggleFavExecute();
    void actFavManExecute();
    void actToolsClearCacheExecute();
    void actSettingsExecute();
    void actAboutExecute();
    void actExitExecute();
    // Saves, records the list, clears the wallpaper when asked; runs once.
    void FormClose();

    QTimer* tmrChange = nullptr;
    QTimer* tmrCurrent = nullptr;
    QSystemTrayIcon* sysTray = nullptr;
    QMenu* popMurL = nullptr;
    QAction* actToggleEnabled = nullptr;
    QAction* actToggleFav = nullptr;
    QAction* actChange = nullptr;
    QAction* actClear = nullptr;
    QAction* actFavMan = nullptr;
    QAction* actToolsClearCache = nullptr;
    QAction* actSettings = nullptr;
    QAction* actAbout = nullptr;
    QAction* actExit = nullptr;
    QString TrayHint;  // the tray icon's tool tip

private:
    void buildMenu();
    // Brings the timer in line with Interval and Enabled without restarting an unchanged wait.
    void syncTimer();
    void updateToggleCaption();
    void updateFavIcon(const QString& entry);
    void reportChange();
    // Chooses entries of a list of count entries until one is applied (bounded retries).
    // apply(index) returns the outcome for that entry.
    void applyFromList(int count, int style, const std::function<ApplyOutcome(int)>& apply);
    void balloon(const QString& text, bool warning);
    ApplyOutcome applyWallpaper(const QString& fileName, int style);
    // A wallpaper set but not recorded is said every time: the watch and the next start
    // depend on that record.
    void warnIfNotRecorded(const TDesktopApplyResult& r);

    std::unique_ptr<IHost> m_host;
    bool m_changing = false;
    bool m_closed = false;
    bool m_asking = false;
    bool m_notAppliedSaid = false;
    // The last image handed to the desktop: the entry and the file shown for it (its cached
    // copy when converted), so the watch knows its own wallpaper.
    QString m_appliedEntry, m_appliedShown;
    // What the desktop read gave right after the last apply.
    QString m_appliedRead;
    // The change under way: its warnings wait for its notice; whether it applied anything
    // and whether it met unusable entries.
    bool m_inChange = false;
    bool m_appliedInChange = false;
    bool m_unusableInChange = false;
    QStringList m_deferredWarnings;
    // The entry of the wallpaper-list source, which keeps its lines apart from ContentList.
    QString m_listEntry;
    int m_listStyle = 6;
    int m_listCount = 0;
    // The outside wallpaper the watch has dealt with already.
    QString m_outsideSeen;
};

}  // namespace murl
