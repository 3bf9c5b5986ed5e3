#pragma once
// The options record of Vistrel and its place in the main settings file Tamrindo.cfg.
// One table of (section, key, type, default, field) drives both loading and saving.
#include <QString>
#include <QStringList>

#include "foundation/uColorText.h"

class TBigIniFile;

struct recDirOptions {
    QString AppDir, CategoriesDir, WallpaperDir, DownloadDir, DocumentDir, DesktopDir, TemplateDir, HelpDir;
    QString LastDocumentDir, LastExportDir, LastImportDir, LastCollectionDir, LastDocumentPath, LastIVListDir,
        LastBrowseDir, LastZipDir;
};

struct recPelarOptions {
    bool OpenTabs = false, ClearRecentlyClosed = true, ClearHistory = false, MinimizeToTray = true,
         DesktopAutoSave = false, RemoveAfterBrowse = false, InfoPanel = true, OpenHome = false,
         ClearMRUOnExit = false, TidyMRUS = true, CollectMRUs = true, ShowWelcomePage = true,
         ShowAddressBar = true, RememberLastDesktop = true;
    QString FavouritesFile, ChangerConfigFile, SevenZipLocation, ExternalEXEImage, ExternalEXEHex, ExternalEXEText;
};

struct recOptions {
    QString ConfigFile, BookmarkFile, DirRepositoryFile, CategoryFile, TaggedFiles;
    recDirOptions Dirs;
    recPelarOptions PelarOptions;
    QString Home;
    bool IV_FitToWindow = true, IV_CenterInWindow = true, IV_FitWidth = false, IV_DrawGrid = true;
    int IV_CellSize = 20;
    TColor IV_GridLight = 0xC0C0C0, IV_GridDark = 0x808080;
    int IV_SSInt = 5000;  // milliseconds, always above 0
    bool IV_OneInstance = false;
    bool Comic_FitToWindow = true, Comic_CenterInWindow = true, Comic_FitWidth = false, Comic_DrawGrid = true;
    int Comic_CellSize = 20;
    TColor Comic_GridLight = 0xC0C0C0, Comic_GridDark = 0x808080;
    int Comic_SSInt = 5000;
    bool Comic_ThumbView = true;
    bool Library_ViewFilter = true;
    bool Coll_DisplayWhileCollecting = true, Coll_CollectData = true, Coll_ShowPropertiesOnNew = true;
    TColor Coll_GridLight = 0x808080, Coll_GridDark = 0x1E1E1E;
    int Coll_GridCellSize = 20;
    bool Coll_GridDisplay = true;
    bool InformOnUpdate = false;
    bool IVList_MonitorChanges = true, IVList_AutoSort = false, IVList_AutoCullOnLoad = false,
         IVList_AutoReload = false, IVList_AskToSwitch = false;
    TColor IVList_GridLight = 0x808080, IVList_GridDark = 0x1E1E1E;
    int IVList_GridCellSize = 20;
    bool IVList_GridDisplay = true;
    QString RepoFile;
    bool IB_FitToWindow = true, IB_CenterInWindow = true, IB_FitToWidth = false, IB_FlipOnLoad = false,
         IB_KeepFolderMRU = true;
    int IB_DefaultView = 0;
    bool IB_OneInstance = false, IB_EnableDirectoryFiles = true, IB_MonitorDir = false, IB_ReloadOnChange = false,
         IB_AskToReload = true;
    int IB_ThumbWidth = 150, IB_ThumbHeight = 150;
    bool IB_InfoShow = true;
    int IB_InfoType = 0;
    TColor IB_ThumbFontColor = 0xFFFFFF, IB_ThumbBackColor = 0x1E1E1E;
    TColor IB_GridLight = 0x808080, IB_GridDark = 0x1E1E1E;
    int IB_GridCellSize = 20;
    bool IB_GridDisplay = true;
};

// Options that live in controls of the main window; kept here while loading and saving.
struct recControlStates {
    int TabsFile = 0, TabsTabs = 0, TabsDesktop = 0, TabsTools = 0;  // ribbon pane tags
    bool MultiLine = false, Ribbon = true, Unique = true, MainMenu = true, QuickToolbar = true,
         SaveTabsOnExit = true, TabularView = true;
};

// Everything the main window loads from and saves to its own sections of Tamrindo.cfg.
struct TMainSettings {
    recOptions Options;
    QString LastIVList;
    int MRULimit = 50;
    QString DesktopFile;
    bool DesktopActive = false;
    recControlStates Controls;
};

enum class OptionType { Text, Folder, Integer, Boolean, Colour };

struct OptionRow {
    const char* Section;
    const char* Key;
    OptionType Type;
    int SaveOrder;  // position in the save sequence; 0 = never saved
};

// The user's folder of that shell name ("AppData", "Personal", "My Pictures", "Downloads"),
// ending in "/"; empty when the desktop has no such folder.
QString ShellFolder(const QString& name);

// The table in load order.
const std::vector<OptionRow>& MainOptionRows();

// Fills the program folders and files that exist before loading (the defaults of several keys).
// appData is the user's application-data folder and programDir the program's own folder,
// both with a trailing "/". Creates the folders that must exist and returns those that could
// not be created.
QStringList SetProgramPaths(TMainSettings& s, const QString& appData, const QString& programDir);

// Reads every key of the table. The caller has already set the program paths.
void LoadMainSettings(TMainSettings& s, const TBigIniFile& ini);
// Writes every saved key; other sections and keys stay as they are.
void SaveMainSettings(const TMainSettings& s, TBigIniFile& ini);
