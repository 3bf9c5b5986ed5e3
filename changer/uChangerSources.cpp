/*
 * Gives the wallpaper changer its entries: it picks an index, reads lists, collections and
 * folders, and converts images into a folder of PNG copies. Nothing is remembered between calls,
 * so the caller passes in the last index, the generator and the paths. The two list loaders read
 * into a local list and assign the caller's list only on success. An image travels from the
 * extension tests through CachedWallpaperName to ConvertToWallpaperCache.
 */
#include "uChangerSources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "foundation/uBigIni.h"
#include "foundation/uCollectionFile.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uListFiles.h"
#include "foundation/uRecentLists.h"
#include "foundation/uTextUtils.h"
#include "foundation/uFileKinds.h"

namespace murl {

const QString FolderWallpaperExtensions = WallpaperReadyExtensions;
// ".ani" is a cursor format that no desktop shows, so it is converted like the others.
const QString ConvertedWallpaperExtensions = WallpaperConvertExtensions + QStringLiteral(".ani ");

int ChooseRandomIndex(int count, int lastIdx, ChangerRandom& rng)
{
    if (count <= 0)
        return -1;
    // Both bounds are inclusive, hence count - 1; the test above keeps the range from running
    // backwards.
    std::uniform_int_distribution<int> dist(0, count - 1);
    int idx = dist(rng);
    // The draw limit ends the loop for a single entry: with count 1 and lastIdx 0 each draw is 0,
    // and 0 is returned.
    for (int draws = 1; idx == lastIdx && draws < 1000; ++draws)
        idx = dist(rng);
    return idx;
}

int ChooseIndex(int style, int count, int lastIdx, ChangerRandom& rng)
{
    if (count <= 0)
        return -1;
    if (style == 0)
        return ChooseRandomIndex(count, lastIdx, rng);
    const int next = lastIdx + 1;
    // With count 5, lastIdx 4 gives next 5, past the last index 4, so the order restarts at 0;
    // lastIdx -1 gives 0 directly.
    return (next < 0 || next > count - 1) ? 0 : next;
}

bool LoadChangerList(const QString& configFile, const QString& file, QStringList& list)
{
    AddToMRUListPruned(configFile, QStringLiteral("mxMRU"), file, 50);
    QStringList lines;
    if (!LoadListFile(file, lines).Ok())
        return false;
    list = lines;
    return true;
}

QStringList ReadCollectionSectionKeys(const QString& collectionFile)
{
    if (!QFileInfo(collectionFile).isFile())
        return {};
    return CollectionSectionKeys(TBigIniFile(collectionFile));
}

QStringList ReadCollectionSectionNames(const QString& collectionFile, const QStringList& keys)
{
    QStringList names;
    TBigIniFile ini(QFileInfo(collectionFile).isFile() ? collectionFile : QString());
    // One name is added per key, so names[i] belongs to keys[i].
    for (const QString& key : keys)
        names << CollectionSectionName(ini, key);
    return names;
}

QStringList ReadCollectionSection(const QString& collectionFile, const QString& key)
{
    if (key.isEmpty() || !QFileInfo(collectionFile).isFile())
        return {};
    return ReadCollectionContents(TBigIniFile(collectionFile), collectionFile, key);
}

QStringList FolderWallpapers(const QString& folder)
{
    QStringList files;
    FindFiles(folder, files, FolderWallpaperExtensions, false);
    return files;
}

bool WallpaperNeedsConversion(const QString& file)
{
    return ExtensionInList(LowerFileExt(file), ConvertedWallpaperExtensions);
}

bool WallpaperShownDirectly(const QString& file)
{
    // The conversion test comes first, so an extension found in both lists counts as needing
    // conversion.
    return !WallpaperNeedsConversion(file) && ExtensionInList(LowerFileExt(file), ImageExtensionList);
}

QString CachedWallpaperName(const QString& cacheFolder, const QString& file)
{
    // Only the last suffix is replaced: "lake.v2.tif" becomes "lake.v2.png".
    return EnsureTrailingBackslash(cacheFolder) + QFileInfo(file).completeBaseName() + QStringLiteral(".png");
}

TCacheResult ConvertToWallpaperCache(const QString& file, const QString& cacheFolder)
{
    TCacheResult r;
    QDir().mkpath(cacheFolder);
    // Target is filled in before anything can fail, so only Ok tells whether the PNG was written.
    r.Target = CachedWallpaperName(cacheFolder, file);
    const ImageResult img = LoadImageFile(file);
    if (!img.ok()) {
        r.Message = img.message.isEmpty() ? QStringLiteral("Unable to load [%1]").arg(file) : img.message;
        return r;
    }
    // The cache holds derived copies only: an older copy is replaced, not sent to the trash.
    ImageSaveOptions options;
    options.trashReplaced = false;
    const ImageSaveResult saved = SaveImageFile(r.Target, img.image, options);
    r.Ok = saved.ok();
    if (!r.Ok)
        r.Message = saved.message;
    return r;
}

QStringList WallpaperCacheFiles(const QString& cacheFolder)
{
    // Creates the folder when it is absent, so a first run lists an existing, empty folder.
    QDir().mkpath(cacheFolder);
    QStringList files;
    FindFiles(cacheFolder, files, QStringLiteral("*.*"), false);
    return files;
}

bool LoadFavouritesFile(const QString& file, QStringList& list)
{
    TListLoadOptions options;
    options.AutoCullOnLoad = true;
    QStringList loaded;
    if (!LoadListFile(file, loaded, options).Ok())
        return false;
    list = loaded;
    return true;
}

bool SaveFavouritesFile(const QString& file, const QStringList& list)
{
    return SaveListFile(file, list).Ok();
}

}  // namespace murl
