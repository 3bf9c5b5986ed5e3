#pragma once
// Page kind codes: which kind of document a tab hosts. Saved desktops store these numbers,
// so they never change.
namespace PageKind {
enum : int {
    ImageViewer = 1,
    IVList = 2,
    Reserved3 = 3,  // answered like Collection; nothing creates it
    Help = 4,
    Reserved5 = 5,  // answered like Settings; nothing creates it
    ImageBrowser = 6,
    SlideShowEditor = 7,
    ComicArchive = 8,
    ReadingList = 9,
    ComicLibrary = 10,
    Collection = 11,
    ListTabular = 12,
    Settings = 13,
    About = 14,
    CollectionRepo = 15,
    HTMLGallery = 16,
    FooterGen = 17,
    ComicBookMaker = 18,
    HexEditor = 19,
    WallpaperList = 20,
};
}
