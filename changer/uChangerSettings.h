#pragma once
// The wallpaper changer's stored settings: its section of the shared main INI file.
#include <QString>

namespace murl {

// Where the entries of a change come from (ChangerContentType).
namespace ContentType {
enum : int { ImageList = 0, Collection = 1, Folder = 2, WallpaperList = 3, SingleFile = 4 };
}
// Order of choice.
namespace ChangeStyle {
enum : int { Random = 0, Sequential = 1 };
}
// Reaction to an outside wallpaper change.
namespace MonitorReaction {
enum : int { Nothing = 0, ChangeBack = 1, Ask = 2 };
}

inline constexpr int DefaultChangeInterval = 300000;

// ChangerSettings, in the order they are read and written.
struct recChangerSettings {
    QString Filename;
    int Interval = DefaultChangeInterval;  // ms
    bool Enabled = true;
    int LastIDX = -1;
    int Style = ChangeStyle::Random;
    int LastSection = -1;
    int CurrentSection = -1;
    QString Collection;
    QString Directory;
    int Type = ContentType::ImageList;
    bool DoNotifiers = true;
    bool ClearOnExit = true;
    bool RandomSection = false;
    bool Monitor = true;
    int MonitorStyle = MonitorReaction::ChangeBack;
    QString MFilename;
    QString LastOnExit;

    bool operator==(const recChangerSettings&) const = default;
};

// Missing keys, or a missing or unreadable file, give the defaults above.
recChangerSettings LoadChangerSettings(const QString& configFile);
// Writes every key and saves the file (the other sections of the file stay as they are on
// disk). False with the reason in *error when the file could not be written.
bool SaveChangerSettings(const QString& configFile, const recChangerSettings& settings,
                         QString* error = nullptr);

}  // namespace murl
