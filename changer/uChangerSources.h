#pragma once
// The content behind a change and the files the changer keeps: choosing an entry, reading
// image lists, collection sections, folders and wallpaper list lines, the cache of converted
// wallpapers and the favourites file. Paths read from a list are resolved against that list's
// own folder; nothing here changes the working folder. No routine here shows anything.
#include <QString>
#include <QStringList>

#include "foundation/uWallpaperList.h"

#include <optional>
#include <random>

namespace murl {

using ChangerRandom = std::mt19937;

// Random order: a uniform draw in 0..count-1, drawn again while it equals lastIdx (at most
// 1000 draws; the last draw is taken). -1 when count is 0.
int ChooseRandomIndex(int count, int lastIdx, ChangerRandom& rng);
// Random (style 0) or sequential (any other style): lastIdx + 1, wrapping to 0 past the end
// (and starting at 0 from a position before the start). -1 when count is 0.
int ChooseIndex(int style, int count, int lastIdx, ChangerRandom& rng);

// Reads an image list into the list (absolute paths, nothing dropped or sorted) and puts the
// list first in the "mxMRU" list of the config file. False when the file could not be read;
// the list is then left as it was.
bool LoadChangerList(const QString& configFile, const QString& file, QStringList& list);

// Wallpaper list lines: ParseWallpaperListLine and ReadWallpaperListLines (foundation).

// Collection files: the section keys of "Sections", a section's display name and its images
// (relative entries taken from the collection's folder). Unreadable files give empty results.
QStringList ReadCollectionSectionKeys(const QString& collectionFile);
QStringList ReadCollectionSectionNames(const QString& collectionFile, const QStringList& keys);
QStringList ReadCollectionSection(const QString& collectionFile, const QString& key);

// The extensions a folder source takes.
extern const QString FolderWallpaperExtensions;
// Every such file directly in the folder, in the order the file system lists them.
QStringList FolderWallpapers(const QString& folder);

// Image kinds the desktop cannot show, which are converted to PNG in the cache first.
extern const QString ConvertedWallpaperExtensions;
bool WallpaperNeedsConversion(const QString& file);
// The desktop shows these as they are.
bool WallpaperShownDirectly(const QString& file);
// The cached copy of an image: its file name with ".png", in the cache folder.
QString CachedWallpaperName(const QString& cacheFolder, const QString& file);

struct TCacheResult {
    bool Ok = false;
    QString Target;   // the cached PNG
    QString Message;  // why it failed
};
// Loads the image and writes its cached PNG (replacing an older copy of that name).
TCacheResult ConvertToWallpaperCache(const QString& file, const QString& cacheFolder);
// Every file directly in the cache folder.
QStringList WallpaperCacheFiles(const QString& cacheFolder);

// Favourites: an image list whose missing files are dropped on load and on save.
// Load: false when the file is missing or unreadable (the list is then unchanged).
bool LoadFavouritesFile(const QString& file, QStringList& list);
// Saves a copy of the list (missing files dropped, paths relative); the list is unchanged.
bool SaveFavouritesFile(const QString& file, const QStringList& list);

}  // namespace murl
