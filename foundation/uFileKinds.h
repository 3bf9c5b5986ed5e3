#pragma once
// File kinds, icon codes and type descriptions by extension. Extensions match as whole
// extensions (see uFileUtils.h); only FileKindOf and PathIconIndex look at the disk, to
// recognise an existing folder.
#include <QIcon>
#include <QString>

// Image extensions: one list of every extension an image may have, and the named sets the
// programs take from it where they differ on purpose. Each is a list text " .a .b " for
// ExtensionInList / FindFiles (uFileUtils.h); each set holds only extensions of the list.
inline const QString AllImageExtensions = QStringLiteral(
    " .jpg .jpeg .jpe .png .webp .avif .gif .lzp .ico .pcx .psd .xbm .tga .ani .cur .pdn .ora .bmp .tiff .tif .svg ");
// Loadable images, for folder scans and image tests (browser, dispatcher, batch scans).
inline const QString ImageExtensionList = QStringLiteral(
    " .jpg .jpeg .jpe .png .webp .avif .gif .lzp .ico .pcx .psd .xbm .tga .ani .cur .pdn .ora .bmp .tiff .tga .pcx ");
// Formats that can carry transparency: shown over the chequered grid.
inline const QString TransparentImageExtensions = QStringLiteral(" .gif .png .svg .tga .avif .pdn .ora .bmp .tif .tiff ");
// Formats whose Exif block is read for the properties.
inline const QString ExifImageExtensions = QStringLiteral(" .jpg .jpeg .jpe .tiff .tif .png .webp ");
// Images a desktop takes as wallpaper as they are (the changer's folder sources).
inline const QString WallpaperReadyExtensions = QStringLiteral(".jpg .jpeg .bmp .png .webp .avif .jpe ");
// Images converted to a picture the desktop can show before they become the wallpaper.
inline const QString WallpaperConvertExtensions = QStringLiteral(
    " .webp .svg .avif .pdn .ora .psd .ora .pdn .tif .gif .ico .cur .xbm .lzp .tga .pcx .tiff ");

// FileKind codes: also the image number of the tab icons.
namespace FileKind {
enum : int {
    Jpeg = 0, Png = 1, Avif = 2, Webp = 3, Bmp = 4, OtherImage = 5, Tiff = 6, OtherFile = 7,
    Folder = 8, Desktop = 9, BatchResizeJob = 10, BatchConvertJob = 11, TextOutputSettings = 12,
    SlideShow = 13, WebPage = 14, ImageList = 15, CollectFile = 16, Cbz = 17, Cbr = 18, Cb7 = 19,
    Cpub = 20, ReadingList = 21, ComicLibrary = 22, Collection = 23, HeaderFooter = 24,
    ComicSource = 25, WallpaperList = 26,
};
}

int FileKindOf(const QString& path);
// Icon code of a path or address in the recent-path menus; -1 for none.
int PathIconIndex(const QString& path);
// Icon code of a file in list views; 0 for none. Never looks at the disk.
int ListIconIndex(const QString& path);
// Type text shown among an image's properties; "Unknown Format" for others.
QString FileTypeDescription(const QString& path);

// Icons from the freedesktop icon theme (breeze as the fallback theme) for each code above;
// a null icon for a code without one (PathIcon(-1)). GUI thread only.
QIcon FileKindIcon(int fileKind);
QIcon PathIcon(int pathIconIndex);
QIcon ListIcon(int listIconIndex);
// Freedesktop icon name behind each code; empty for a code without one.
QString FileKindIconName(int fileKind);
QString PathIconName(int pathIconIndex);
QString ListIconName(int listIconIndex);

// Makes the freedesktop icon folders searchable and breeze the theme when the platform
// gives none; safe to call more than once. Both programs call it at start-up.
void EnsureIconTheme();
// Whether EnsureIconTheme chose the theme (the platform gave none): the icons are then drawn
// by Qt's own theme loader, not by an icon engine of the desktop's platform plugin.
bool IconThemeChosenByProgram();
