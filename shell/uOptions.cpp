/*
 * Moves the main settings between a TMainSettings record and an ini file through one static table,
 * whose rows pair a key with a function that finds its field and one that works out its default.
 * SetProgramPaths has to run first, because several defaults are simply what the record already
 * holds. LoadMainSettings then walks the table from top to bottom, so a row can build on values
 * that rows above it have just stored. SaveMainSettings visits the same rows sorted by SaveOrder
 * and skips those with 0. The few rows that need more than a plain read or write carry a Rule,
 * which both functions test.
 */
#include "uOptions.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <functional>

#include "foundation/uBigIni.h"
#include "foundation/uDataStores.h"
#include "foundation/uFileUtils.h"

namespace {


// Rules beyond "read the key into the field" that some rows carry.
enum class Rule {
    None,
    AlsoDocumentPath,  // LastDir Document also sets LastDocumentPath
    ExistingFileOrEmpty,  // external programs: dropped when the file is gone
    LastDesktop,  // read and written only while RememberLastDesktop is on
    ImageInterval,  // 0 or less -> 5000
    ComicInterval,  // 0 or less -> the image viewer's interval
};

// Joins the public description of a key to the code that reaches its field. The field address is
// untyped, so the Type in Public must match the real member: QString for Text and Folder, int for
// Integer, bool for Boolean, TColor for Colour. The compiler cannot check this, and a mismatch
// would read or write memory as the wrong type.
struct Row {
    // The part that MainOptionRows copies out; the functions and the rule stay private to this
    // unit.
    OptionRow Public;
    // Returns the address inside the record passed in, not in a fixed one, so the same table
    // serves any TMainSettings.
    std::function<void*(TMainSettings&)> Field;
    // Default in stored text form, computed from what is already set or loaded.
    std::function<QString(const TMainSettings&)> Default;
    // Rows that give only three initialisers fall back to this value and are read and written
    // without extra steps.
    Rule Special = Rule::None;
};

// Yields a field accessor; expr is a member path below TMainSettings, such as MRULimit or
// Options.Home.
#define F(expr) [](TMainSettings& s) -> void* { return &(s.expr); }
// A fixed default, written as it would be stored: "1" or "0" for a Boolean, digits for an Integer,
// a colour name or $ number for a Colour.
#define D(text) [](const TMainSettings&) { return QStringLiteral(text); }
// A default worked out when the row is loaded, not when the table is built. The expression may use
// s, which by then holds the program paths and the results of all earlier rows.
#define DV(expr) []([[maybe_unused]] const TMainSettings& s) { return expr; }
#define O(f) s.Options.f

// Gives the text form that LoadMainSettings compares with "1", so a Boolean field can act as the
// default of another row.
QString b(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }
// Does the same for colours: the text is turned back by StringToColorDef during loading.
QString c(TColor v) { return ColorText::ColorToString(v); }

// The row order is the load order and carries dependencies. The ComicViewer grid rows take their
// defaults from the ImageViewer rows, RememberLastDesktop must come before LastDesktop, and
// ImageViewer SSInt before ComicViewer ssInt. Moving a dependent row above its source would make
// it use the value from before loading. The position in the file is set separately by the fourth
// number of each row, so a new row needs a free number there, or 0 to be left out of saving.
const std::vector<Row>& rows()
{
    using T = OptionType;
    // Built on the first call and constant afterwards, so references and pointers to its rows stay
    // valid until the program ends. SaveMainSettings relies on this when it collects row pointers.
    static const std::vector<Row> table = {
        {{"Navigation", "Home", T::Text, 2}, F(Options.Home), DV(ShellFolder(QStringLiteral("My Pictures")))},
        {{"PelarOptions", "MRULimit", T::Integer, 1}, F(MRULimit), D("50")},
        {{"LastDir", "Collection", T::Folder, 8}, F(Options.Dirs.LastCollectionDir), DV(ShellFolder(QStringLiteral("Personal")))},
        {{"LastDir", "Export", T::Folder, 9}, F(Options.Dirs.LastExportDir), DV(ShellFolder(QStringLiteral("Personal")))},
        {{"LastDir", "Import", T::Folder, 10}, F(Options.Dirs.LastImportDir), DV(ShellFolder(QStringLiteral("Personal")))},
        {{"LastDir", "Document", T::Folder, 12}, F(Options.Dirs.LastDocumentDir), DV(ShellFolder(QStringLiteral("Personal"))), Rule::AlsoDocumentPath},
        {{"LastDir", "IVList", T::Folder, 11}, F(Options.Dirs.LastIVListDir), DV(ShellFolder(QStringLiteral("Personal")))},
        {{"Dirs", "DocumentDir", T::Folder, 14}, F(Options.Dirs.DocumentDir), DV(ShellFolder(QStringLiteral("My Pictures")))},
        {{"Dirs", "DownloadDir", T::Folder, 15}, F(Options.Dirs.DownloadDir), DV(s.Options.Dirs.DownloadDir)},
        {{"Dirs", "WallpaperDir", T::Folder, 13}, F(Options.Dirs.WallpaperDir), DV(s.Options.Dirs.WallpaperDir)},
        {{"Dirs", "LastDirBrowse", T::Folder, 16}, F(Options.Dirs.LastBrowseDir), DV(ShellFolder(QStringLiteral("My Pictures")))},
        {{"Dirs", "Desktop", T::Folder, 72}, F(Options.Dirs.DesktopDir), DV(s.Options.Dirs.DesktopDir)},
        {{"Dirs", "LastZipDir", T::Folder, 17}, F(Options.Dirs.LastZipDir), DV(ShellFolder(QStringLiteral("Personal")))},
        {{"Files", "CategoryFile", T::Text, 3}, F(Options.CategoryFile), DV(s.Options.CategoryFile)},
        {{"Files", "TaggedFiles", T::Text, 4}, F(Options.TaggedFiles), DV(s.Options.TaggedFiles)},
        {{"Files", "BookmarkFile", T::Text, 5}, F(Options.BookmarkFile), DV(s.Options.BookmarkFile)},
        {{"Files", "RepoFile", T::Text, 6}, F(Options.RepoFile), DV(s.Options.Dirs.AppDir + QStringLiteral("CollectionRepo.vtcr"))},
        {{"Files", "LastIVList", T::Text, 7}, F(LastIVList), D("")},
        {{"Tabs", "File", T::Integer, 18}, F(Controls.TabsFile), D("0")},
        {{"Tabs", "Tabs", T::Integer, 19}, F(Controls.TabsTabs), D("0")},
        {{"Tabs", "Desktop", T::Integer, 20}, F(Controls.TabsDesktop), D("0")},
        {{"Tabs", "Tools", T::Integer, 21}, F(Controls.TabsTools), D("0")},
        {{"Options", "MultiLine", T::Boolean, 22}, F(Controls.MultiLine), D("0")},
        {{"Options", "Ribbon", T::Boolean, 23}, F(Controls.Ribbon), D("1")},
        {{"Options", "InfoPanel", T::Boolean, 27}, F(Options.PelarOptions.InfoPanel), D("1")},
        {{"Options", "Unique", T::Boolean, 26}, F(Controls.Unique), D("1")},
        {{"Options", "InformOnUpdate", T::Boolean, 28}, F(Options.InformOnUpdate), D("0")},
        {{"ImageViewer", "FitToWindow", T::Boolean, 32}, F(Options.IV_FitToWindow), D("1")},
        {{"ImageViewer", "CenterInWindow", T::Boolean, 33}, F(Options.IV_CenterInWindow), D("1")},
        {{"ImageViewer", "DrawGrid", T::Boolean, 35}, F(Options.IV_DrawGrid), D("1")},
        {{"ImageViewer", "GridDark", T::Colour, 36}, F(Options.IV_GridDark), D("clGray")},
        {{"ImageViewer", "GridLight", T::Colour, 37}, F(Options.IV_GridLight), D("clSilver")},
        {{"ImageViewer", "CellSize", T::Integer, 38}, F(Options.IV_CellSize), D("20")},
        {{"ImageViewer", "FitWidth", T::Boolean, 39}, F(Options.IV_FitWidth), D("0")},
        {{"ImageViewer", "OneInstance", T::Boolean, 41}, F(Options.IV_OneInstance), D("0")},
        {{"LibraryViewer", "ViewFilter", T::Boolean, 31}, F(Options.Library_ViewFilter), D("1")},
        {{"ComicViewer", "FitToWindow", T::Boolean, 63}, F(Options.Comic_FitToWindow), D("1")},
        {{"ComicViewer", "CenterInWindow", T::Boolean, 64}, F(Options.Comic_CenterInWindow), D("1")},
        {{"ComicViewer", "DrawGrid", T::Boolean, 66}, F(Options.Comic_DrawGrid), DV(b(s.Options.IV_DrawGrid))},
        {{"ComicViewer", "GridDark", T::Colour, 67}, F(Options.Comic_GridDark), DV(c(s.Options.IV_GridDark))},
        {{"ComicViewer", "GridLight", T::Colour, 68}, F(Options.Comic_GridLight), DV(c(s.Options.IV_GridLight))},
        {{"ComicViewer", "CellSize", T::Integer, 69}, F(Options.Comic_CellSize), DV(QString::number(s.Options.IV_CellSize))},
        {{"ComicViewer", "FitWidth", T::Boolean, 65}, F(Options.Comic_FitWidth), D("0")},
        {{"ComicViewer", "ThumbView", T::Boolean, 71}, F(Options.Comic_ThumbView), D("1")},
        {{"PelarOptions", "OpenTabs", T::Boolean, 76}, F(Options.PelarOptions.OpenTabs), D("0")},
        {{"PelarOptions", "ClearRecentlyClosed", T::Boolean, 77}, F(Options.PelarOptions.ClearRecentlyClosed), D("1")},
        {{"PelarOptions", "ClearHistory", T::Boolean, 78}, F(Options.PelarOptions.ClearHistory), D("0")},
        {{"PelarOptions", "MinimizeToTray", T::Boolean, 79}, F(Options.PelarOptions.MinimizeToTray), D("1")},
        {{"PelarOptions", "OpenHome", T::Boolean, 80}, F(Options.PelarOptions.OpenHome), D("0")},
        {{"Options", "ShowWelcomePage", T::Boolean, 30}, F(Options.PelarOptions.ShowWelcomePage), D("1")},
        {{"PelarOptions", "DesktopAutoSave", T::Boolean, 0}, F(Options.PelarOptions.DesktopAutoSave), D("0")},
        {{"PelarOptions", "ClearMRUOnExit", T::Boolean, 82}, F(Options.PelarOptions.ClearMRUOnExit), D("0")},
        {{"PelarOptions", "RemoveAfterBrowse", T::Boolean, 81}, F(Options.PelarOptions.RemoveAfterBrowse), D("0")},
        {{"Privacy", "RememberLastDesktop", T::Boolean, 73}, F(Options.PelarOptions.RememberLastDesktop), D("1")},
        {{"Desktops", "AutoSave", T::Boolean, 74}, F(Options.PelarOptions.DesktopAutoSave), D("0")},
        {{"PelarOptions", "SevenZipLocation", T::Text, 83}, F(Options.PelarOptions.SevenZipLocation), DV(s.Options.PelarOptions.SevenZipLocation)},
        {{"PelarOptions", "TidyMRUS", T::Boolean, 84}, F(Options.PelarOptions.TidyMRUS), D("1")},
        {{"PelarOptions", "CollectMRUs", T::Boolean, 85}, F(Options.PelarOptions.CollectMRUs), D("1")},
        {{"PelarOptions", "ExternalEXEImage", T::Text, 87}, F(Options.PelarOptions.ExternalEXEImage), D(""), Rule::ExistingFileOrEmpty},
        {{"PelarOptions", "ExternalEXEHex", T::Text, 88}, F(Options.PelarOptions.ExternalEXEHex), D(""), Rule::ExistingFileOrEmpty},
        {{"PelarOptions", "ExternalEXEText", T::Text, 89}, F(Options.PelarOptions.ExternalEXEText), D(""), Rule::ExistingFileOrEmpty},
        {{"PelarOptions", "ShowAddressBar", T::Boolean, 86}, F(Options.PelarOptions.ShowAddressBar), D("1")},
        {{"ImageBrowser", "MonitorDir", T::Boolean, 42}, F(Options.IB_MonitorDir), D("0")},
        {{"ImageBrowser", "AskToReload", T::Boolean, 43}, F(Options.IB_AskToReload), D("1")},
        {{"ImageBrowser", "ReloadOnChange", T::Boolean, 44}, F(Options.IB_ReloadOnChange), D("0")},
        {{"ImageBrowser", "CenterInWindow", T::Boolean, 45}, F(Options.IB_CenterInWindow), D("1")},
        {{"ImageBrowser", "FitToWindow", T::Boolean, 46}, F(Options.IB_FitToWindow), D("1")},
        {{"ImageBrowser", "FitToWidth", T::Boolean, 47}, F(Options.IB_FitToWidth), D("0")},
        {{"ImageBrowser", "FlipOnLoad", T::Boolean, 48}, F(Options.IB_FlipOnLoad), D("0")},
        {{"ImageBrowser", "DefaultView", T::Integer, 49}, F(Options.IB_DefaultView), D("0")},
        {{"ImageBrowser", "EnableDirectoryFiles", T::Boolean, 50}, F(Options.IB_EnableDirectoryFiles), D("1")},
        {{"ImageBrowser", "KeepFolderMRU", T::Boolean, 51}, F(Options.IB_KeepFolderMRU), D("1")},
        {{"ImageBrowser", "Grid_CellSize", T::Integer, 52}, F(Options.IB_GridCellSize), D("20")},
        {{"ImageBrowser", "Grid_Display", T::Boolean, 53}, F(Options.IB_GridDisplay), D("1")},
        {{"ImageBrowser", "Grid_Dark", T::Colour, 54}, F(Options.IB_GridDark), D("$001E1E1E")},
        {{"ImageBrowser", "Grid_Light", T::Colour, 55}, F(Options.IB_GridLight), D("clGray")},
        {{"ImageBrowser", "Thumb_FontColor", T::Colour, 56}, F(Options.IB_ThumbFontColor), D("clWhite")},
        {{"ImageBrowser", "Thumb_BackColor", T::Colour, 57}, F(Options.IB_ThumbBackColor), D("$001E1E1E")},
        {{"ImageBrowser", "InfoType", T::Integer, 58}, F(Options.IB_InfoType), D("0")},
        {{"ImageBrowser", "InfoShow", T::Boolean, 59}, F(Options.IB_InfoShow), D("1")},
        {{"ImageBrowser", "Thumb_Width", T::Integer, 60}, F(Options.IB_ThumbWidth), D("150")},
        {{"ImageBrowser", "Thumb_Height", T::Integer, 61}, F(Options.IB_ThumbHeight), D("150")},
        {{"ImageBrowser", "OneInstance", T::Boolean, 62}, F(Options.IB_OneInstance), D("0")},
        {{"pzCollectionOptions", "DisplayWhileCollecting", T::Boolean, 90}, F(Options.Coll_DisplayWhileCollecting), D("1")},
        {{"pzCollectionOptions", "CollectData", T::Boolean, 91}, F(Options.Coll_CollectData), D("1")},
        {{"pzCollectionOptions", "ShowPropertiesOnNew", T::Boolean, 92}, F(Options.Coll_ShowPropertiesOnNew), D("1")},
        {{"pzCollectionOptions", "Grid_CellSize", T::Integer, 93}, F(Options.Coll_GridCellSize), D("20")},
        {{"pzCollectionOptions", "Grid_Display", T::Boolean, 94}, F(Options.Coll_GridDisplay), D("1")},
        {{"pzCollectionOptions", "Grid_Dark", T::Colour, 95}, F(Options.Coll_GridDark), D("$001E1E1E")},
        {{"pzCollectionOptions", "Grid_Light", T::Colour, 96}, F(Options.Coll_GridLight), D("clGray")},
        {{"IVListOptions", "MonitorChanges", T::Boolean, 97}, F(Options.IVList_MonitorChanges), D("1")},
        {{"IVListOptions", "AutoCullOnLoad", T::Boolean, 98}, F(Options.IVList_AutoCullOnLoad), D("0")},
        {{"IVListOptions", "AutoSort", T::Boolean, 99}, F(Options.IVList_AutoSort), D("0")},
        {{"IVListOptions", "AutoReload", T::Boolean, 100}, F(Options.IVList_AutoReload), D("0")},
        {{"IVListOptions", "AskToSwitch", T::Boolean, 101}, F(Options.IVList_AskToSwitch), D("0")},
        {{"IVListOptions", "Grid_CellSize", T::Integer, 102}, F(Options.IVList_GridCellSize), D("20")},
        {{"IVListOptions", "Grid_Display", T::Boolean, 103}, F(Options.IVList_GridDisplay), D("1")},
        {{"IVListOptions", "Grid_Dark", T::Colour, 104}, F(Options.IVList_GridDark), D("$001E1E1E")},
        {{"IVListOptions", "Grid_Light", T::Colour, 105}, F(Options.IVList_GridLight), D("clGray")},
        {{"Main", "LastDesktop", T::Text, 75}, F(DesktopFile), D(""), Rule::LastDesktop},
        {{"ImageViewer", "SSInt", T::Integer, 34}, F(Options.IV_SSInt), D("5000"), Rule::ImageInterval},
        {{"ComicViewer", "ssInt", T::Integer, 70}, F(Options.Comic_SSInt), D("5000"), Rule::ComicInterval},
        {{"Options", "MainMenu", T::Boolean, 25}, F(Controls.MainMenu), D("1")},
        {{"Options", "QuickToolbar", T::Boolean, 29}, F(Controls.QuickToolbar), D("1")},
        {{"Options", "SaveTabsOnExit", T::Boolean, 24}, F(Controls.SaveTabsOnExit), D("1")},
        {{"ImageViewer", "TabularView", T::Boolean, 40}, F(Controls.TabularView), D("1")},
    };
    return table;
}
#undef F
#undef D
#undef DV
#undef O

// Creates the folder with its parents; a folder that cannot be made is added to failed.
void ensureFolder(const QString& dir, QStringList& failed)
{
    // mkpath also succeeds when the folder already exists, so repeated starts report nothing. An
    // empty name is skipped and not counted as a failure.
    if (!dir.isEmpty() && !QDir().mkpath(dir))
        failed << dir;
}
}

QString ShellFolder(const QString& name)
{
    // A lone "/" is taken to mean that there is no such folder. Turning it into an empty string
    // lets callers test with isEmpty, and keeps the file system root from becoming a default
    // folder.
    const QString f = GetShellFolder(name);
    return f == QLatin1String("/") ? QString() : f;
}

const std::vector<OptionRow>& MainOptionRows()
{
    // Filled once from the private table in the same order, so index i here describes the same key
    // as row i there. The copied Section and Key pointers refer to string literals and remain
    // valid.
    static const std::vector<OptionRow> pub = [] {
        std::vector<OptionRow> r;
        for (const Row& row : rows())
            r.push_back(row.Public);
        return r;
    }();
    return pub;
}

// Works by string joining from the two base folders and goes on after a failure: a path stays set
// even if its folder could not be made. When the application folder itself cannot be created, its
// subfolders fail too, so the result can hold up to six entries.
QStringList SetProgramPaths(TMainSettings& s, const QString& appData, const QString& programDir)
{
    QStringList failed;
    recOptions& o = s.Options;
    recDirOptions& d = o.Dirs;
    // Must be set before the lines below, which append to it. With appData "/data/" it becomes
    // "/data/Tamrindo/", and the desktop folder then becomes "/data/Tamrindo/Desktops/".
    d.AppDir = EnsureTrailingBackslash(appData) + QStringLiteral("Tamrindo/");
    ensureFolder(d.AppDir, failed);
    d.DesktopDir = d.AppDir + QStringLiteral("Desktops/");
    ensureFolder(d.DesktopDir, failed);
    d.CategoriesDir = d.AppDir + QStringLiteral("Categories/");
    ensureFolder(d.CategoriesDir, failed);
    d.HelpDir = EnsureTrailingBackslash(programDir) + QStringLiteral("Help/");
    d.WallpaperDir = d.AppDir + QStringLiteral("Wallpapers/");
    ensureFolder(d.WallpaperDir, failed);
    // From here on files are only named, not created. RepoFile, CategoryFile, TaggedFiles and
    // BookmarkFile also have table rows, so a stored key replaces them during loading.
    o.RepoFile = d.AppDir + QStringLiteral("CollectionRepo.vtcr");
    o.CategoryFile = d.AppDir + QStringLiteral("Categories.lst");
    o.TaggedFiles = d.AppDir + QStringLiteral("TaggedFiles.lst");
    // This name and ConfigFile have no row in the table, so loading leaves them as set here. The
    // same holds for FavouritesFile and ChangerConfigFile below.
    o.DirRepositoryFile = d.AppDir + QStringLiteral("Dir.Dir");
    o.ConfigFile = d.AppDir + QStringLiteral("Tamrindo.cfg");
    o.BookmarkFile = d.AppDir + QStringLiteral("Bookmarks.vtbf");
    o.PelarOptions.FavouritesFile = d.AppDir + QStringLiteral("Fav.ivList");
    o.PelarOptions.ChangerConfigFile = d.AppDir + QStringLiteral("Vistrel.cfg");
    const QString downloads = ShellFolder(QStringLiteral("Downloads"));
    // The user's own download folder is taken as it is and not created. Only the fallback inside
    // the application folder is made here, since nothing else would have made it on a first start.
    if (!downloads.isEmpty()) {
        d.DownloadDir = downloads;
    } else {
        d.DownloadDir = d.AppDir + QStringLiteral("Downloads/");
        ensureFolder(d.DownloadDir, failed);
    }
    d.DocumentDir = ShellFolder(QStringLiteral("Personal"));
    d.TemplateDir = d.AppDir + QStringLiteral("Templates/");
    ensureFolder(d.TemplateDir, failed);
    // The program folder may be read-only; the help folder is not created there.
    o.PelarOptions.SevenZipLocation = EnsureTrailingBackslash(programDir) + QStringLiteral("7z.dll");
    return failed;
}

// Overwrites the fields that have a row and leaves the others alone. Rows whose default is their
// own field, such as WallpaperDir or SevenZipLocation, keep the present value when the key is
// absent, which is how the paths from SetProgramPaths survive a first start with an empty file.
void LoadMainSettings(TMainSettings& s, const TBigIniFile& ini)
{
    for (const Row& row : rows()) {
        const QString sec = QString::fromLatin1(row.Public.Section);
        const QString key = QString::fromLatin1(row.Public.Key);
        // Has to be computed inside the loop, after the earlier rows were stored. If ImageViewer
        // CellSize was read as 32 and ComicViewer CellSize is absent, the default text here is
        // "32" and the comic grid gets 32 as well.
        const QString defText = row.Default(s);
        void* field = row.Field(s);
        // Tested before the type switch, because the read there would bring back a desktop name
        // that the user chose not to keep.
        if (row.Special == Rule::LastDesktop) {
            // Reset on every load, whether or not a desktop name is remembered; loading a name
            // does not by itself make a desktop active.
            s.DesktopActive = false;
            // RememberLastDesktop already has its loaded value here, since its row stands higher
            // in the table. When it is off, the name is emptied and the stored key is not looked
            // at.
            if (!s.Options.PelarOptions.RememberLastDesktop) {
                s.DesktopFile.clear();
                continue;
            }
        }
        switch (row.Public.Type) {
        case OptionType::Text:
            *static_cast<QString*>(field) = ini.ReadString(sec, key, defText);
            break;
        // Stored folders may lack the final separator, for instance after editing by hand. Adding
        // it here lets other code append a file name directly.
        case OptionType::Folder:
            *static_cast<QString*>(field) = EnsureTrailingBackslash(ini.ReadString(sec, key, defText));
            break;
        // toInt gives 0 for text that is not a number, so an Integer row needs a default made of
        // plain digits.
        case OptionType::Integer:
            *static_cast<int*>(field) = ini.ReadInteger(sec, key, defText.toInt());
            break;
        // Any default text other than "1" counts as false, including "true".
        case OptionType::Boolean:
            *static_cast<bool*>(field) = ini.ReadBool(sec, key, defText == QLatin1String("1"));
            break;
        // The 0 is used only if the default text itself cannot be read as a colour.
        case OptionType::Colour:
            *static_cast<TColor*>(field) = ini.ReadColor(sec, key, ColorText::StringToColorDef(defText, 0));
            break;
        }
        // Runs after the field has been stored, so these rules correct or copy the value just
        // read.
        switch (row.Special) {
        // LastDocumentPath has no key of its own; it starts each session equal to the last
        // document folder.
        case Rule::AlsoDocumentPath:
            s.Options.Dirs.LastDocumentPath = EnsureTrailingBackslash(s.Options.Dirs.LastDocumentDir);
            break;
        // isFile is false for a missing path, a folder and an empty name, so each of these ends as
        // an empty string. The next save then writes the empty value over the stored path.
        case Rule::ExistingFileOrEmpty: {
            QString& p = *static_cast<QString*>(field);
            if (!QFileInfo(p).isFile())
                p.clear();
            break;
        }
        // Keeps the interval above 0: a stored 0 or -200 becomes 5000, while 1 is kept.
        case Rule::ImageInterval:
            if (s.Options.IV_SSInt <= 0)
                s.Options.IV_SSInt = 5000;
            break;
        // Needs the image interval to be corrected already, which the row order ensures. With an
        // image interval of 3000, a stored comic value of 0 becomes 3000; an absent key gives 5000
        // from the row's default and does not borrow.
        case Rule::ComicInterval:
            if (s.Options.Comic_SSInt <= 0)
                s.Options.Comic_SSInt = s.Options.IV_SSInt;
            break;
        default:
            break;
        }
    }
}

// Leaves the record unchanged: values that need adjusting are changed in local copies before they
// are written.
void SaveMainSettings(const TMainSettings& settings, TBigIniFile& ini)
{
    // Field accessors hand out non-const pointers; saving only reads through them.
    TMainSettings& s = const_cast<TMainSettings&>(settings);
    // Holds pointers, not copies, so sorting does not move rows or their functions and the load
    // order of the table stays intact.
    std::vector<const Row*> order;
    for (const Row& row : rows())
        if (row.Public.SaveOrder > 0)
            order.push_back(&row);
    // std::sort does not keep equal elements in their old order, so the sequence is fixed only
    // while the non-zero numbers are distinct, as they are now. MRULimit, with 1, is written
    // before Home, with 2, although Home is loaded first.
    std::sort(order.begin(), order.end(),
              [](const Row* a, const Row* b) { return a->Public.SaveOrder < b->Public.SaveOrder; });
    for (const Row* row : order) {
        const QString sec = QString::fromLatin1(row->Public.Section);
        const QString key = QString::fromLatin1(row->Public.Key);
        void* field = row->Field(s);
        switch (row->Public.Type) {
        case OptionType::Text: {
            QString v = *static_cast<QString*>(field);
            // An empty value is written instead of skipping the key, because skipping would leave
            // an earlier desktop name in the file after remembering was switched off.
            if (row->Special == Rule::LastDesktop && !s.Options.PelarOptions.RememberLastDesktop)
                v.clear();
            ini.WriteString(sec, key, v);
            break;
        }
        // The separator is added again because a folder field may have been changed since loading.
        case OptionType::Folder:
            ini.WriteString(sec, key, EnsureTrailingBackslash(*static_cast<QString*>(field)));
            break;
        case OptionType::Integer: {
            int v = *static_cast<int*>(field);
            // Repeats the check made on loading, since the field can be set to 0 or less in
            // between; the file then receives 5000 while the record keeps its value.
            if (row->Special == Rule::ImageInterval && v <= 0)
                v = 5000;
            ini.WriteInteger(sec, key, v);
            break;
        }
        case OptionType::Boolean:
            ini.WriteBool(sec, key, *static_cast<bool*>(field));
            break;
        case OptionType::Colour:
            ini.WriteColor(sec, key, *static_cast<TColor*>(field));
            break;
        }
    }
}
