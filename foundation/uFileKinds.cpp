/*
 * Sorts paths into kinds, icon codes and descriptions, chiefly by file extension, and turns the
 * codes into themed icons. The extension tables are searched in order through firstMatch, so the
 * position of a rule decides which code wins. A resulting code is then looked up in the name table
 * of the same numbering, and pickName chooses the first name the icon theme has. EnsureIconTheme
 * must have run before such a lookup, which is why pickName calls it itself.
 */
#include "uFileKinds.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QHash>

#include <initializer_list>
#include <utility>

#include "uFileUtils.h"

namespace {

// One set of extensions that share a code; a table of these is read from the front.
struct ExtRule {
    TExtensionSet exts;
    int code;
};

// Each text holds its extensions separated by spaces, with the dot, and one code for them all.
std::vector<ExtRule> rules(std::initializer_list<std::pair<const char*, int>> items)
{
    std::vector<ExtRule> r;
    for (const auto& [list, code] : items)
        r.push_back({TExtensionSet(QString::fromLatin1(list)), code});
    return r;
}

// The first rule that contains the extension wins, so a later rule with the same extension has no
// effect. A path without an extension skips the table and gets the fallback.
int firstMatch(const std::vector<ExtRule>& table, const QString& ext, int otherwise)
{
    if (!ext.isEmpty())
        for (const ExtRule& rule : table)
            if (rule.exts.Contains(ext))
                return rule.code;
    return otherwise;
}

bool isFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

const std::vector<ExtRule>& fileKindRules()
{
    // The table is built on the first call and shared afterwards; C++ makes this initialisation
    // thread-safe.
    static const std::vector<ExtRule> table = [] {
        auto t = rules({
            {" .jpeg .jpg .jif .jpe ", FileKind::Jpeg},
            {" .png ", FileKind::Png},
            {" .avif ", FileKind::Avif},
            {" .webp ", FileKind::Webp},
            {" .bmp ", FileKind::Bmp},
            {" .tiff .tif ", FileKind::Tiff},
            {" .vtdesk ", FileKind::Desktop},
            {" .vtbrj ", FileKind::BatchResizeJob},
            {" .vtbcj ", FileKind::BatchConvertJob},
            {" .vtorf ", FileKind::TextOutputSettings},
            {" .vtslideshow ", FileKind::SlideShow},
            {" .vtgallery ", FileKind::OtherFile},
            {" .cbz ", FileKind::Cbz},
            {" .cbr ", FileKind::Cbr},
            {" .cb7 ", FileKind::Cb7},
            {" .cpub ", FileKind::Cpub},
            {" .tklst ", FileKind::ReadingList},
            {" .tlib ", FileKind::ComicLibrary},
            {" .pzcollection .vtcr ", FileKind::Collection},
            {" .vthfg ", FileKind::HeaderFooter},
            {" .vtcomic ", FileKind::ComicSource},
            {" .mxfile ", FileKind::WallpaperList},
            {" .ivlist .vtlist .lst ", FileKind::ImageList},
            {" .pzcollect .icollect ", FileKind::CollectFile},
            {" .html .htm .chm ", FileKind::WebPage},
        });
        // The general image list goes in just before the last rule, behind the rules for single
        // formats. A format with its own rule, such as ".png", therefore keeps its own kind, and
        // only the remaining image extensions become OtherImage. At the front it would hide those
        // rules.
        t.insert(t.end() - 1, ExtRule{TExtensionSet(ImageExtensionList), FileKind::OtherImage});
        return t;
    }();
    return table;
}

const std::vector<ExtRule>& pathIconRules()
{
    static const std::vector<ExtRule> table = [] {
        auto t = rules({
            {" .pzcollect .icollect ", 28},
            {" .ivlist .vtlist .lst ", 30},
            {" .html .htm .chm ", 31},
            {" .vtdesk ", 42},
            {" .vtbrj ", 44},
            {" .vtorf ", 46},
            {" .vtbcj ", 49},
            {" .vtgallery ", 20},
            {" .cbz ", 80},
            {" .cbr ", 81},
            {" .cb7 ", 82},
            {" .cpub ", 83},
            {" .tklst ", 84},
            {" .tlib ", 85},
            {" .pzcollection .vtcr ", 86},
            {" .vthfg ", 112},
            {" .vtcomic ", 131},
        });
        // Here the image list goes first, because this numbering has one icon for all images:
        // whatever the list contains gives 20 before any other rule is tried.
        t.insert(t.begin(), ExtRule{TExtensionSet(ImageExtensionList), 20});
        return t;
    }();
    return table;
}

// These codes are a separate numbering from the path icons: 20 means ".cpub" here but an image
// there, so a code must stay with its own name table.
const std::vector<ExtRule>& listIconRules()
{
    static const std::vector<ExtRule> table = rules({
        {" .jpg .jpeg .jpe .jiff ", 1},
        {" .png ", 2},
        {" .webp ", 4},
        {" .avif ", 5},
        {" .tiff .tif ", 3},
        {" .cbz ", 17},
        {" .cbr ", 18},
        {" .cb7 ", 19},
        {" .cpub ", 20},
        {" .tklst ", 21},
        {" .tlib .pzcollection ", 22},
        {" .vtcomic ", 131},
    });
    return table;
}

} // namespace

int FileKindOf(const QString& path)
{
    // The folder test comes first, so a folder named "set.cbz" is a Folder and not a comic.
    if (isFolder(path))
        return FileKind::Folder;
    return firstMatch(fileKindRules(), LowerFileExt(path), FileKind::OtherFile);
}

// The extension is tried first, then the address scheme, then the disk. An https address ending in
// ".html" therefore gives 31 and not 25, and a folder named "set.cbz" gives 80, unlike in
// FileKindOf.
int PathIconIndex(const QString& path)
{
    // -1 can stand for no match because every code in the table is positive.
    const int byExt = firstMatch(pathIconRules(), LowerFileExt(path), -1);
    if (byExt >= 0)
        return byExt;
    const QString scheme = GetURLScheme(path).toLower();
    if (scheme == QLatin1String("http:") || scheme == QLatin1String("https:"))
        return 25;
    if (scheme == QLatin1String("ftp:"))
        return 33;
    if (scheme == QLatin1String("about:"))
        return 32;
    // The disk is asked only when neither the extension nor the scheme has settled the matter.
    if (isFolder(path))
        return 8;
    return -1;
}

// There is no folder test here: a folder without a listed extension gets 0 like an unknown file,
// and 0 has its own entry in listIconNames.
int ListIconIndex(const QString& path)
{
    return firstMatch(listIconRules(), LowerFileExt(path), 0);
}

QString FileTypeDescription(const QString& path)
{
    // Built once, on first use. The keys are lower-case and include the dot, because they are
    // compared with the result of LowerFileExt; a key in another form would not be found.
    static const QHash<QString, QString> texts = [] {
        QHash<QString, QString> h;
        // Enters the same text under each of several extensions.
        auto add = [&h](std::initializer_list<const char*> exts, const char* text) {
            for (const char* e : exts)
                h.insert(QString::fromLatin1(e), QString::fromLatin1(text));
        };
        add({".cbz"}, "Zip Based - Comic Book");
        add({".cbr"}, "Rar Based - Comic Book");
        add({".cb7"}, "7Zip Based - Comic Book");
        add({".cpub"}, "ZIP and ePub Based - Comic Book");
        add({".jpg", ".jpeg", ".jpe"}, "Joint Photographic Endeavors Group Format - Image");
        add({".png"}, "Portable Network Graphic - Image");
        add({".bmp"}, "Windows Bitmap - Image");
        add({".gif"}, "Graphics Interchange Format - Image");
        add({".avif"}, "AV1 Image File Format - Image");
        add({".webp"}, "Web Picture Format - Image");
        add({".tga"}, "Truevision Graphics Adapter Format - Image");
        add({".tiff", ".tif"}, "Tagged Image File Format - Image");
        add({".pcx"}, "Picture Exchange Format - Image");
        add({".pdn"}, "Paint Dot Net Format - Image");
        add({".ora"}, "Open Raser Format - Image");
        add({".svg"}, "Scalable Vector Graphics Format - Image");
        add({".cur"}, "Windows Cursor Format - Image");
        add({".ani"}, "Windows Animated Cursor Format - Image");
        add({".ico"}, "Windows Icon Format - Image");
        add({".psd"}, "Photoshop Document Format - Image");
        add({".xbm"}, "X Bitmap Format - Image");
        add({".lzp"}, "LazPaint Format - Image");
        add({".vtslideshow"}, "Vistrel - Slideshow");
        add({".vtcomic"}, "Vistrel - Comic Generator Source");
        add({".vtbcj"}, "Vistrel - Batch Convertor Settings File");
        add({".vtbrj"}, "Vistrel - Batch Resize Settings File");
        add({".vtorf"}, "Vistrel - Text Output Settings File");
        add({".pzcollection"}, "Vistrel - Arvo Collection File");
        add({".ivlist"}, "Vistrel - IV List File");
        add({".vthfg"}, "Vistrel - Header/Footer Settings File");
        return h;
    }();
    // Only the extension counts, so a folder or a missing file is described just as an ordinary
    // file of that name would be.
    return texts.value(LowerFileExt(path), QStringLiteral("Unknown Format"));
}

// ---- Icons --------------------------------------------------------------------------------

namespace {

using NameTable = QHash<int, QStringList>;

// Each code lists freedesktop names from the most fitting to a generic one.
const NameTable& fileKindNames()
{
    // A kind without an entry here ends up with an empty name and a null icon, so a new FileKind
    // needs a line in this table too.
    static const NameTable t = {
        {FileKind::Jpeg, {"image-jpeg", "image-x-generic"}},
        {FileKind::Png, {"image-png", "image-x-generic"}},
        {FileKind::Avif, {"image-avif", "image-x-generic"}},
        {FileKind::Webp, {"image-webp", "image-x-generic"}},
        {FileKind::Bmp, {"image-bmp", "image-x-generic"}},
        {FileKind::OtherImage, {"image-x-generic"}},
        {FileKind::Tiff, {"image-tiff", "image-x-generic"}},
        {FileKind::OtherFile, {"unknown", "text-x-generic"}},
        {FileKind::Folder, {"folder"}},
        {FileKind::Desktop, {"user-desktop", "preferences-desktop"}},
        {FileKind::BatchResizeJob, {"transform-scale", "image-x-generic"}},
        {FileKind::BatchConvertJob, {"document-export", "image-x-generic"}},
        {FileKind::TextOutputSettings, {"text-x-generic"}},
        {FileKind::SlideShow, {"view-presentation", "x-office-presentation"}},
        {FileKind::WebPage, {"text-html"}},
        {FileKind::ImageList, {"view-list-icons", "text-x-generic"}},
        {FileKind::CollectFile, {"folder-favorites", "folder"}},
        {FileKind::Cbz, {"application-vnd.comicbook+zip", "application-zip", "folder-comic"}},
        {FileKind::Cbr, {"application-vnd.comicbook-rar", "application-vnd.rar", "folder-comic"}},
        {FileKind::Cb7, {"application-x-cb7", "application-x-7z-compressed", "folder-comic"}},
        {FileKind::Cpub, {"application-epub+zip", "folder-comic"}},
        {FileKind::ReadingList, {"view-list-text", "text-x-generic"}},
        {FileKind::ComicLibrary, {"folder-library", "folder"}},
        {FileKind::Collection, {"folder-pictures", "folder"}},
        {FileKind::HeaderFooter, {"insert-text", "text-x-generic"}},
        {FileKind::ComicSource, {"folder-comic", "document-new"}},
        {FileKind::WallpaperList, {"preferences-desktop-wallpaper", "image-x-generic"}},
    };
    return t;
}

const NameTable& pathIconNames()
{
    // The keys are the codes in pathIconRules plus 8, 25, 32 and 33, which PathIconIndex returns
    // itself. Its -1 is left out on purpose of the lookup: it yields an empty name.
    static const NameTable t = {
        {8, {"folder"}},
        {20, {"image-x-generic"}},
        {25, {"internet-services", "text-html"}},
        {28, {"folder-favorites", "folder"}},
        {30, {"view-list-icons", "text-x-generic"}},
        {31, {"text-html"}},
        {32, {"help-about"}},
        {33, {"folder-remote", "network-server"}},
        {42, {"user-desktop", "preferences-desktop"}},
        {44, {"transform-scale", "image-x-generic"}},
        {46, {"text-x-generic"}},
        {49, {"document-export", "image-x-generic"}},
        {80, {"application-vnd.comicbook+zip", "application-zip", "folder-comic"}},
        {81, {"application-vnd.comicbook-rar", "application-vnd.rar", "folder-comic"}},
        {82, {"application-x-cb7", "application-x-7z-compressed", "folder-comic"}},
        {83, {"application-epub+zip", "folder-comic"}},
        {84, {"view-list-text", "text-x-generic"}},
        {85, {"folder-library", "folder"}},
        {86, {"folder-pictures", "folder"}},
        {112, {"insert-text", "text-x-generic"}},
        {131, {"folder-comic", "document-new"}},
    };
    return t;
}

const NameTable& listIconNames()
{
    // Covers the codes of listIconRules and the fallback 0 of ListIconIndex; the two tables have
    // to be changed together.
    static const NameTable t = {
        {0, {"unknown", "text-x-generic"}},
        {1, {"image-jpeg", "image-x-generic"}},
        {2, {"image-png", "image-x-generic"}},
        {3, {"image-tiff", "image-x-generic"}},
        {4, {"image-webp", "image-x-generic"}},
        {5, {"image-avif", "image-x-generic"}},
        {17, {"application-vnd.comicbook+zip", "application-zip", "folder-comic"}},
        {18, {"application-vnd.comicbook-rar", "application-vnd.rar", "folder-comic"}},
        {19, {"application-x-cb7", "application-x-7z-compressed", "folder-comic"}},
        {20, {"application-epub+zip", "folder-comic"}},
        {21, {"view-list-text", "text-x-generic"}},
        {22, {"folder-library", "folder"}},
        {131, {"folder-comic", "document-new"}},
    };
    return t;
}

// Returns the first name the theme has. For a ".cbz" code in a theme without the comic book icon
// but with "application-zip", that second name is the result.
QString pickName(const NameTable& table, int code)
{
    const auto it = table.constFind(code);
    if (it == table.constEnd())
        return QString();
    // The search paths and the theme must be settled before hasThemeIcon is asked, or names that
    // are installed could be passed over.
    EnsureIconTheme();
    for (const QString& name : *it)
        if (QIcon::hasThemeIcon(name))
            return name;
    // With none of the names in the theme, the most generic one is returned, so a known code still
    // has a name. This needs every list in the tables to hold at least one entry.
    return it->last();
}

QIcon iconFor(const NameTable& table, int code)
{
    const QString name = pickName(table, code);
    // An unknown code gives a null icon; a known one may give a null icon too when the theme lacks
    // even the last name.
    return name.isEmpty() ? QIcon() : QIcon::fromTheme(name);
}

} // namespace

// Each of these functions ties a code to its own table, and the icon functions below use the same
// tables, so a name and an icon asked for the same code agree.
QString FileKindIconName(int fileKind) { return pickName(fileKindNames(), fileKind); }
QString PathIconName(int pathIconIndex) { return pickName(pathIconNames(), pathIconIndex); }
QString ListIconName(int listIconIndex) { return pickName(listIconNames(), listIconIndex); }

QIcon FileKindIcon(int fileKind) { return iconFor(fileKindNames(), fileKind); }
QIcon PathIcon(int pathIconIndex) { return iconFor(pathIconNames(), pathIconIndex); }
QIcon ListIcon(int listIconIndex) { return iconFor(listIconNames(), listIconIndex); }

namespace {
// Set at most once, during the set-up in EnsureIconTheme.
bool g_themeChosenByProgram = false;
}

bool IconThemeChosenByProgram()
{
    // Without the set-up having run, the flag would still read false whatever theme was about to
    // be chosen.
    EnsureIconTheme();
    return g_themeChosenByProgram;
}

void EnsureIconTheme()
{
    // The static variable makes the set-up run once, on the first call. Later calls do nothing, so
    // a theme set by other code afterwards is left alone.
    static const bool done = [] {
        // Some platform plugins (offscreen, minimal) search only the built-in resources.
        QStringList paths = QIcon::themeSearchPaths();
        // Gathers the "icons" folders of all generic data locations, with the one in the home
        // folder tried ahead of them and the system-wide one last.
        QStringList wanted = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                       QStringLiteral("icons"), QStandardPaths::LocateDirectory);
        wanted.prepend(QDir::homePath() + QStringLiteral("/.icons"));
        wanted.append(QStringLiteral("/usr/share/icons"));
        // Paths already known keep their place at the front, and new ones are added behind them.
        // Duplicates and folders that do not exist are skipped.
        for (const QString& p : wanted)
            if (!paths.contains(p) && QFileInfo(p).isDir())
                paths.append(p);
        QIcon::setThemeSearchPaths(paths);
        // "hicolor" is the bare base theme of the freedesktop standard, so it is treated like no
        // choice at all; any other fallback already set is kept.
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("breeze"));
        // Only a main theme that is absent or "hicolor" is replaced, and only that sets the flag;
        // a change of the fallback theme alone does not count as the program's choice.
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
            QIcon::setThemeName(QStringLiteral("breeze"));
            g_themeChosenByProgram = true;
        }
        return true;
    }();
    Q_UNUSED(done);
}
