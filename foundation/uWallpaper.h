#pragma once
// The desktop wallpaper and colour of the current user.
//
// Two halves: a record of what was set (Desktop.cfg in the data folder, sections "Desktop"
// and "Colors"), which both programs read the same way on any desktop; and a backend that
// applies the record to the desktop in use (GNOME, Cinnamon, MATE, KDE Plasma, XFCE, Sway,
// else feh). With no backend the record is still written and the caller is told the
// desktop was not changed. GUI thread only.
#include <QString>
#include <QStringList>

#include "uColorText.h"

class IProcessRunner;

// Placement codes (WallpaperStyle).
namespace WallpaperStyle {
enum : int { Center = 0, Tile = 1, Stretch = 2, BestFit = 6, Fill = 10 };
}

enum class DesktopBackend { Auto, None, Gnome, Cinnamon, Mate, Kde, Xfce, Sway, Feh };
QString DesktopBackendName(DesktopBackend backend);
// The backend of a name as DesktopBackendName gives it (any letter case); Auto for an empty
// or unknown name.
DesktopBackend DesktopBackendOfName(const QString& name);

// GSettings as the layer needs it; the real one reads and writes in-process through GIO.
class IDesktopSettings {
public:
    virtual ~IDesktopSettings() = default;
    virtual bool HasSchema(const QString& schema) = 0;
    virtual bool HasKey(const QString& schema, const QString& key) = 0;
    // Empty when the schema or key is missing.
    virtual QString GetString(const QString& schema, const QString& key) = 0;
    // False when the schema or key is missing or the value is refused (an unknown choice).
    virtual bool SetString(const QString& schema, const QString& key, const QString& value) = 0;
    // Waits until written values have reached the settings store.
    virtual void Sync() = 0;
};
// The GIO settings of this process (one cached settings object per schema), from the module
// libvistrel_desktop loaded on the first call; without the module, no schema is installed.
IDesktopSettings& GioDesktopSettings();

struct TDesktopModuleApi {
    int Size = sizeof(TDesktopModuleApi);
    // The module's one settings object, made on the first call.
    IDesktopSettings* (*GioSettings)();
};

struct TDesktopLayerOptions {
    QString RecordFile;                               // empty: Desktop.cfg in the host's data folder
    DesktopBackend ForcedBackend = DesktopBackend::Auto;
    IProcessRunner* Runner = nullptr;                 // null: ProcessRunner()
    IDesktopSettings* Settings = nullptr;             // null: GioDesktopSettings()
};
void SetDesktopLayerOptions(const TDesktopLayerOptions& options);
TDesktopLayerOptions DesktopLayerOptions();
QString DesktopRecordFile();

enum class DesktopApplyStatus {
    Applied,     // the desktop took it
    NotApplied,  // no desktop we know how to change: recorded only
    Failed       // the desktop tool refused or could not be run
};
struct TDesktopApplyResult {
    DesktopApplyStatus status = DesktopApplyStatus::NotApplied;
    DesktopBackend backend = DesktopBackend::None;
    QString message;  // why it was not applied, or why it was not recorded
    bool recordSaved = true;  // false: the record could not be written (see message)
    bool applied() const { return status == DesktopApplyStatus::Applied; }
};
// The status-line text for a result that was not applied or not recorded; empty when both
// were done.
QString DesktopApplyMessage(const TDesktopApplyResult& result);

// The backend for an XDG_CURRENT_DESKTOP text (entries separated by ":"), checking that its
// settings schema or tool is present; feh when nothing matches and feh is installed.
DesktopBackend DetectDesktopBackend(const QString& currentDesktop, IProcessRunner& runner,
                                    IDesktopSettings& settings);
// The backend the layer uses now: the one forced by the layer options, else the one named by
// the environment variable VISTREL_WALLPAPER_BACKEND ("gnome", "kde", "feh", "none", ...),
// else the one detected from XDG_CURRENT_DESKTOP.
DesktopBackend CurrentDesktopBackend();

// Records TileWallpaper ("1" for style 1, else "0"), WallpaperStyle and Wallpaper, then
// applies them. An empty file name clears the wallpaper.
TDesktopApplyResult SetWallpaper(const QString& fileName, int style);
// The recorded wallpaper; empty when none.
QString GetWallpaper();
// The recorded style; Fill when none.
int GetWallpaperStyle();
// "r g b" in decimal.
QString RGBText(TColor color);
TDesktopApplyResult SetDesktopColor(TColor color);
// The recorded colour; black when missing or malformed.
TColor GetDesktopColor();
// Applies the whole record again.
TDesktopApplyResult RefreshDesktop();

// The wallpaper the desktop shows now, read without starting a process (GSettings through
// GIO, KDE's configuration file); for desktops that cannot be asked, the record. Cheap
// enough for several reads a second.
QString ReadDesktopWallpaper();

// JSON string literal of a text (quotes included), safe inside a script.
QString JsonQuoted(const QString& text);
