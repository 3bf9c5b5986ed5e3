/*
 * Keeps the wallpaper, its style and the desktop colour in an INI record and passes them to the
 * running desktop through settings schemas or command-line tools. The setters write the record
 * first, read it back into a TApply, put the requested value over it and call apply(), which picks
 * the function for CurrentDesktopBackend(). Results tell a missing prerequisite (NotApplied) from
 * an error (Failed), and a record that could not be saved makes the whole call a failure. The
 * options and the detected backend are plain globals without a lock, so calls from several threads
 * must not overlap.
 */
#include "uWallpaper.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <QColor>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>

#include "uBigIni.h"
#include "uProgramModule.h"
#include "uHost.h"
#include "uProcessRunner.h"
#include "uTextUtils.h"

namespace {

const QString kDesktopSection = QStringLiteral("Desktop");
const QString kColorsSection = QStringLiteral("Colors");
const QString kWallpaperKey = QStringLiteral("Wallpaper");
const QString kStyleKey = QStringLiteral("WallpaperStyle");
const QString kTileKey = QStringLiteral("TileWallpaper");
const QString kBackgroundKey = QStringLiteral("Background");

const QString kGnomeSchema = QStringLiteral("org.gnome.desktop.background");
const QString kCinnamonSchema = QStringLiteral("org.cinnamon.desktop.background");
const QString kMateSchema = QStringLiteral("org.mate.background");

// Stands in for the GIO settings when the desktop module is missing: no schema is installed.
class TNoDesktopSettings : public IDesktopSettings {
public:
    bool HasSchema(const QString&) override { return false; }
    bool HasKey(const QString&, const QString&) override { return false; }
    QString GetString(const QString&, const QString&) override { return {}; }
    bool SetString(const QString&, const QString&, const QString&) override { return false; }
    void Sync() override {}
};

// ---- Layer state ----------------------------------------------------------------------

TDesktopLayerOptions g_options;
// The detected backend for the desktop text it was detected from.
std::optional<std::pair<QString, DesktopBackend>> g_detected;

IProcessRunner& runner()
{
    return g_options.Runner ? *g_options.Runner : ProcessRunner();
}

IDesktopSettings& settings()
{
    // The desktop module is loaded only when the options bring no settings object of their own.
    return g_options.Settings ? *g_options.Settings : GioDesktopSettings();
}

struct TRecord {
    // These defaults are what readRecord() returns when there is no record file: no picture, the
    // Fill style and black.
    QString wallpaper;
    int style = WallpaperStyle::Fill;
    TColor color = 0;
};

TColor parseColorText(const QString& text)
{
    QStringList parts;
    SplitByChar(parts, text, QLatin1Char(' '));
    // At least three parts are needed and further ones are ignored. "58 110 165" gives red 58,
    // green 110 and blue 165; an empty text, as from a record without a colour, gives black.
    if (parts.size() <= 2)
        return 0;
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        rgb[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return 0;  // a malformed record reads as black rather than failing the caller
    }
    return ColorText::RGBToColor(rgb[0], rgb[1], rgb[2]);
}

TRecord readRecord()
{
    TRecord r;
    const QString file = DesktopRecordFile();
    if (!QFileInfo::exists(file))
        return r;
    TBigIniFile ini(file);
    r.wallpaper = ini.ReadString(kDesktopSection, kWallpaperKey, QString());
    r.style = ini.ReadInteger(kDesktopSection, kStyleKey, WallpaperStyle::Fill);
    r.color = parseColorText(ini.ReadString(kColorsSection, kBackgroundKey, QString()));
    return r;
}

TDesktopApplyResult recordFailure(const QString& message)
{
    TDesktopApplyResult r;
    r.status = DesktopApplyStatus::Failed;
    r.backend = DesktopBackend::None;
    r.message = message;
    return r;
}

// An apply whose record could not be written: reported as a failure whether or not the
// desktop took it, with both reasons when it did not.
TDesktopApplyResult notRecorded(const TDesktopApplyResult& applied, const QString& why)
{
    TDesktopApplyResult r = recordFailure(applied.applied() || applied.message.isEmpty()
                                              ? why
                                              : why + QStringLiteral("; not applied either: ") + applied.message);
    // Makes DesktopApplyMessage() show the message by itself instead of claiming that the
    // wallpaper was recorded.
    r.recordSaved = false;
    return r;
}

bool writeRecord(const std::function<void(TBigIniFile&)>& write, QString* error)
{
    const QString file = DesktopRecordFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    // The existing record is loaded before write() changes its own keys, so setting the colour
    // keeps the wallpaper entries and the other way round. *error is set only when false is
    // returned.
    TBigIniFile ini(file);
    write(ini);
    if (!ini.UpdateFile()) {
        *error = ini.LastError();
        return false;
    }
    return true;
}

QString hexColor(TColor c)
{
    const QColor q = ColorText::ToQColor(c);
    return q.name(QColor::HexRgb);
}

QString fileUri(const QString& path)
{
    return path.isEmpty() ? QString() : QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
}

QString uriToPath(const QString& uri)
{
    if (uri.isEmpty())
        return {};
    const QUrl url(uri);
    // Text that is not a file address, such as a plain "/a/b.png" without a scheme, comes back
    // unchanged.
    return url.isLocalFile() ? url.toLocalFile() : uri;
}

QString absolutePath(const QString& path)
{
    // Empty means "no picture" and has to stay empty, because the backends test for it. Other
    // names are made absolute since the desktop's processes do not share this program's current
    // directory.
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

// ---- Backends -------------------------------------------------------------------------
// Each applies the wallpaper part (path, style) and/or the colour part of the record.

struct TApply {
    // The flags choose the parts to send to the GSettings desktops, KDE and Xfce. The record must
    // be complete whatever the flags say, because applySway() and applyFeh() ignore them and draw
    // picture and colour together.
    bool wallpaper = false;
    bool color = false;
    TRecord record;
};

TDesktopApplyResult done(DesktopBackend b)
{
    TDesktopApplyResult r;
    r.status = DesktopApplyStatus::Applied;
    r.backend = b;
    return r;
}

TDesktopApplyResult failed(DesktopBackend b, const QString& message)
{
    TDesktopApplyResult r;
    r.status = DesktopApplyStatus::Failed;
    r.backend = b;
    r.message = message;
    return r;
}

// For a missing prerequisite: a schema, a tool or a supported desktop. failed() is for errors met
// while applying.
TDesktopApplyResult notApplied(DesktopBackend b, const QString& message)
{
    TDesktopApplyResult r;
    r.status = DesktopApplyStatus::NotApplied;
    r.backend = b;
    r.message = message;
    return r;
}

QString processError(const QString& program, const TProcessResult& p)
{
    // Meant for results whose ok() is false. The order matters: the exit error and its output mean
    // something only for a process that started and finished.
    if (!p.started)
        return program + QStringLiteral(" could not be started");
    if (!p.finished)
        return program + QStringLiteral(" did not finish");
    const QString err = QString::fromLocal8Bit(p.standardError).trimmed();
    return program + QStringLiteral(" failed") + (err.isEmpty() ? QString() : QStringLiteral(": ") + err);
}

QString gnomeOption(int style)
{
    // "wallpaper" is the schema's word for tiling. The default branch takes the remaining styles
    // and also unknown numbers read from the record, so a strange value still gives a usable
    // option.
    switch (style) {
    case WallpaperStyle::Center: return QStringLiteral("centered");
    case WallpaperStyle::Tile: return QStringLiteral("wallpaper");
    case WallpaperStyle::Stretch: return QStringLiteral("stretched");
    case WallpaperStyle::Fill: return QStringLiteral("zoom");
    default: return QStringLiteral("scaled");
    }
}

TDesktopApplyResult applyGSettings(DesktopBackend b, const TApply& a)
{
    IDesktopSettings& s = settings();
    const QString schema = b == DesktopBackend::Gnome ? kGnomeSchema
        : b == DesktopBackend::Cinnamon               ? kCinnamonSchema
                                                      : kMateSchema;
    if (!s.HasSchema(schema))
        return notApplied(b, QStringLiteral("the settings schema %1 is not installed").arg(schema));
    // The results are gathered with &=, which does not short-circuit: after one refused value the
    // others are still written, and Sync() still runs.
    bool ok = true;
    if (a.wallpaper) {
        const QString path = absolutePath(a.record.wallpaper);
        ok &= s.SetString(schema, QStringLiteral("picture-options"),
                          path.isEmpty() ? QStringLiteral("none") : gnomeOption(a.record.style));
        // MATE's schema holds a plain path, while GNOME's and Cinnamon's hold a file address. With
        // an empty path "none" was written above, so the desktop shows just its colour.
        if (b == DesktopBackend::Mate) {
            ok &= s.SetString(schema, QStringLiteral("picture-filename"), path);
        } else {
            const QString uri = fileUri(path);
            ok &= s.SetString(schema, QStringLiteral("picture-uri"), uri);
            // Not every version of the schema has the dark variant, and GIO treats writing an
            // unknown key as a programming error, so the key is looked up first. Without this
            // write a dark desktop style would keep its old picture.
            if (s.HasKey(schema, QStringLiteral("picture-uri-dark")))
                ok &= s.SetString(schema, QStringLiteral("picture-uri-dark"), uri);
        }
    }
    if (a.color)
        ok &= s.SetString(schema, QStringLiteral("primary-color"), hexColor(a.record.color));
    s.Sync();
    return ok ? done(b) : failed(b, QStringLiteral("the desktop settings refused the value"));
}

int kdeFillMode(int style)
{
    // Plasma's image wallpaper uses the fill modes of its image item.
    switch (style) {
    case WallpaperStyle::Center: return 6;   // pad
    case WallpaperStyle::Tile: return 3;     // tile
    case WallpaperStyle::Stretch: return 0;  // stretch
    case WallpaperStyle::Fill: return 2;     // crop to fill
    default: return 1;                       // fit keeping the aspect ratio
    }
}

TDesktopApplyResult applyKde(const TApply& a)
{
    // Script statements that run once for each desktop, inside the loop built below. JsonQuoted()
    // turns each text into a complete string literal, so a quote or backslash in it cannot end the
    // literal early.
    QString body;
    if (a.wallpaper) {
        body += QStringLiteral("d.writeConfig(\"Image\", %1);d.writeConfig(\"FillMode\", %2);")
                    .arg(JsonQuoted(fileUri(absolutePath(a.record.wallpaper))))
                    .arg(kdeFillMode(a.record.style));
    }
    if (a.color) {
        const QColor c = ColorText::ToQColor(a.record.color);
        // The configuration stores a colour as decimal "red,green,blue"; pure red is written as
        // "255,0,0".
        body += QStringLiteral("d.writeConfig(\"Color\", %1);")
                    .arg(JsonQuoted(QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue())));
    }
    // The plugin and the configuration group have to be set before the body, because writeConfig()
    // writes into the current group. The image plugin is selected for a colour change too, since
    // the Color entry is written into that plugin's group.
    const QString script = QStringLiteral(
                               "var ds = desktops();for (var i = 0; i < ds.length; i++) {var d = ds[i];"
                               "d.wallpaperPlugin = \"org.kde.image\";"
                               "d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];")
        + body + QStringLiteral("}");
    IProcessRunner& r = runner();
    // The first tool found decides the result; when it fails, the next one is not tried.
    // DetectDesktopBackend() looks for the same programs, so a name added here belongs there as
    // well.
    for (const char* name : {"qdbus6", "qdbus", "qdbus-qt6", "qdbus-qt5"}) {
        const QString program = QString::fromLatin1(name);
        if (r.FindProgram(program).isEmpty())
            continue;
        const TProcessResult p = r.Run(program, {QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
                                                 QStringLiteral("org.kde.PlasmaShell.evaluateScript"), script});
        return p.ok() ? done(DesktopBackend::Kde) : failed(DesktopBackend::Kde, processError(program, p));
    }
    const QString program = QStringLiteral("dbus-send");
    if (r.FindProgram(program).isEmpty())
        return notApplied(DesktopBackend::Kde, QStringLiteral("no D-Bus tool (qdbus or dbus-send) found"));
    // A plain "string:" argument is taken whole; only container types are split at commas.
    const TProcessResult p =
        r.Run(program, {QStringLiteral("--session"), QStringLiteral("--type=method_call"), QStringLiteral("--print-reply"),
                        QStringLiteral("--dest=org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
                        QStringLiteral("org.kde.PlasmaShell.evaluateScript"), QStringLiteral("string:") + script});
    return p.ok() ? done(DesktopBackend::Kde) : failed(DesktopBackend::Kde, processError(program, p));
}

int xfceImageStyle(int style)
{
    switch (style) {
    case WallpaperStyle::Center: return 1;
    case WallpaperStyle::Tile: return 2;
    case WallpaperStyle::Stretch: return 3;
    case WallpaperStyle::Fill: return 5;
    default: return 4;  // scaled
    }
}

TDesktopApplyResult applyXfce(const TApply& a)
{
    IProcessRunner& r = runner();
    const QString program = QStringLiteral("xfconf-query");
    const QStringList channel{QStringLiteral("-c"), QStringLiteral("xfce4-desktop")};
    // Lists the channel's properties, one per line. A missing xfconf-query also ends here, as a
    // process that did not start.
    const TProcessResult list = r.Run(program, channel + QStringList{QStringLiteral("-l")});
    if (!list.ok())
        return failed(DesktopBackend::Xfce, processError(program, list));
    // Every monitor and workspace keeps its own backdrop; each "last-image" names one.
    QStringList bases;
    for (const QString& line : QString::fromUtf8(list.standardOutput).split(QLatin1Char('\n'))) {
        const QString prop = line.trimmed();
        // "/backdrop/screen0/monitor0/workspace0/last-image" leaves the base
        // "/backdrop/screen0/monitor0/workspace0", to which the property names are appended below.
        if (prop.endsWith(QStringLiteral("/last-image")))
            bases << prop.left(prop.size() - int(qstrlen("/last-image")));
    }
    // With no backdrop stored yet, a default one is written so that the request does not end
    // without any effect.
    if (bases.isEmpty())
        bases << QStringLiteral("/backdrop/screen0/monitor0/workspace0");
    auto set = [&](const QString& prop, const QStringList& typedValues) {
        // "-n" creates the property when it does not exist, and creating needs the type, so the
        // callers pass "-t" with each value.
        return r.Run(program, channel + QStringList{QStringLiteral("-p"), prop, QStringLiteral("-n")} + typedValues);
    };
    const QString path = absolutePath(a.record.wallpaper);
    for (const QString& base : bases) {
        // The commands run as they are added. All writes for one backdrop are therefore tried
        // before a failure is looked at, but a failure leaves the following backdrops untouched,
        // while earlier ones keep their new values.
        std::vector<TProcessResult> runs;
        if (a.wallpaper) {
            if (!path.isEmpty())
                runs.push_back(set(base + QStringLiteral("/last-image"),
                                   {QStringLiteral("-t"), QStringLiteral("string"), QStringLiteral("-s"), path}));
            // Style 0 means no picture. For an empty path only the style is changed and last-image
            // keeps its old value.
            runs.push_back(set(base + QStringLiteral("/image-style"),
                               {QStringLiteral("-t"), QStringLiteral("int"), QStringLiteral("-s"),
                                QString::number(path.isEmpty() ? 0 : xfceImageStyle(a.record.style))}));
        }
        if (a.color) {
            const QColor c = ColorText::ToQColor(a.record.color);
            QStringList rgba;
            // The colour is an array of four doubles from 0 to 1, the last being full opacity:
            // pure red gives 1.000000, 0.000000, 0.000000, 1.000000. QString::number() writes a
            // decimal point in every locale, as the tool expects.
            for (double part : {double(c.redF()), double(c.greenF()), double(c.blueF()), 1.0})
                rgba << QStringLiteral("-t") << QStringLiteral("double") << QStringLiteral("-s")
                     << QString::number(part, 'f', 6);
            // Colour style 0 is one solid colour, which takes rgba1 alone; a gradient would also
            // use a second colour.
            runs.push_back(set(base + QStringLiteral("/color-style"),
                               {QStringLiteral("-t"), QStringLiteral("int"), QStringLiteral("-s"), QStringLiteral("0")}));
            runs.push_back(set(base + QStringLiteral("/rgba1"), rgba));
        }
        for (const TProcessResult& p : runs)
            if (!p.ok())
                return failed(DesktopBackend::Xfce, processError(program, p));
    }
    return done(DesktopBackend::Xfce);
}

// True when sway can take the path as one word: its command parser splits at blanks and
// quotes, and the background path is expanded like a shell word.
bool swaySafe(const QString& path)
{
    // Letters and digits of any script pass, but a blank or quote does not: "/home/a/my cat.jpg"
    // is refused and "/home/a/cat.jpg" is accepted. The test sees UTF-16 units, so characters
    // stored as surrogate pairs are refused too, and swayPath() then uses a link.
    for (QChar c : path)
        if (!c.isLetterOrNumber() && !QStringLiteral("/._-+,@%=").contains(c))
            return false;
    return !path.isEmpty();
}

// A path sway can take: the file itself, or a link to it with a plain name beside the record.
std::optional<QString> swayPath(const QString& path)
{
    if (swaySafe(path))
        return path;
    // For "/x/My Photo.JPG" the link is "swaybg-wallpaper.jpg" in the record's folder. The path
    // has to be absolute, as applySway() makes it, because a relative link target would be looked
    // up from that folder.
    const QString link = QFileInfo(DesktopRecordFile()).absolutePath() + QStringLiteral("/swaybg-wallpaper")
        + (QFileInfo(path).suffix().isEmpty() ? QString() : QStringLiteral(".") + QFileInfo(path).suffix().toLower());
    // The record's folder is part of the link's path and can itself hold a blank; then no usable
    // name is left.
    if (!swaySafe(link))
        return std::nullopt;
    const QString tmp = link + QStringLiteral(".new");
    // A leftover from an interrupted call has to go first, because QFile::link() does not replace
    // an existing name.
    QFile::remove(tmp);
    if (!QFile::link(path, tmp))
        return std::nullopt;
    // rename(2) replaces the old link in one step.
    if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(link).constData()) != 0) {
        QFile::remove(tmp);
        return std::nullopt;
    }
    return link;
}

QString swayMode(int style)
{
    switch (style) {
    case WallpaperStyle::Center: return QStringLiteral("center");
    case WallpaperStyle::Tile: return QStringLiteral("tile");
    case WallpaperStyle::Stretch: return QStringLiteral("stretch");
    case WallpaperStyle::Fill: return QStringLiteral("fill");
    default: return QStringLiteral("fit");
    }
}

TDesktopApplyResult applySway(const TApply& a)
{
    const QString program = QStringLiteral("swaymsg");
    // The "*" addresses all outputs. It reaches sway unexpanded, since the runner gets a list of
    // arguments and sway does its own matching.
    QStringList args{QStringLiteral("output"), QStringLiteral("*"), QStringLiteral("bg")};
    const QString path = absolutePath(a.record.wallpaper);
    if (path.isEmpty()) {
        args << hexColor(a.record.color) << QStringLiteral("solid_color");
    } else {
        const std::optional<QString> p = swayPath(path);
        if (!p)
            return failed(DesktopBackend::Sway, QStringLiteral("the file name cannot be passed to sway"));
        // The colour goes along with the picture as the fallback for areas the picture does not
        // cover, for example in the "fit" and "center" modes.
        args << *p << swayMode(a.record.style) << hexColor(a.record.color);
    }
    const TProcessResult r = runner().Run(program, args);
    return r.ok() ? done(DesktopBackend::Sway) : failed(DesktopBackend::Sway, processError(program, r));
}

QString fehOption(int style)
{
    switch (style) {
    case WallpaperStyle::Center: return QStringLiteral("--bg-center");
    case WallpaperStyle::Tile: return QStringLiteral("--bg-tile");
    case WallpaperStyle::Stretch: return QStringLiteral("--bg-scale");
    case WallpaperStyle::Fill: return QStringLiteral("--bg-fill");
    default: return QStringLiteral("--bg-max");
    }
}

TDesktopApplyResult applyFeh(const TApply& a)
{
    IProcessRunner& r = runner();
    const QString path = absolutePath(a.record.wallpaper);
    if (path.isEmpty()) {
        // feh only draws pictures; a plain colour needs xsetroot.
        const QString program = QStringLiteral("xsetroot");
        if (r.FindProgram(program).isEmpty())
            return notApplied(DesktopBackend::Feh, QStringLiteral("feh cannot show a plain colour and xsetroot is missing"));
        const TProcessResult p = r.Run(program, {QStringLiteral("-solid"), hexColor(a.record.color)});
        return p.ok() ? done(DesktopBackend::Feh) : failed(DesktopBackend::Feh, processError(program, p));
    }
    const QString program = QStringLiteral("feh");
    // The colour fills the area around a picture that does not cover the screen. The absolute path
    // starts with a slash, so feh cannot take a file name beginning with "-" for an option.
    const TProcessResult p =
        r.Run(program, {fehOption(a.record.style), QStringLiteral("--image-bg"), hexColor(a.record.color), path});
    return p.ok() ? done(DesktopBackend::Feh) : failed(DesktopBackend::Feh, processError(program, p));
}

TDesktopApplyResult apply(const TApply& a)
{
    const DesktopBackend b = CurrentDesktopBackend();
    switch (b) {
    case DesktopBackend::Gnome:
    case DesktopBackend::Cinnamon:
    case DesktopBackend::Mate: return applyGSettings(b, a);
    case DesktopBackend::Kde: return applyKde(a);
    case DesktopBackend::Xfce: return applyXfce(a);
    case DesktopBackend::Sway: return applySway(a);
    case DesktopBackend::Feh: return applyFeh(a);
    default: return notApplied(DesktopBackend::None, QStringLiteral("no supported desktop found"));
    }
}

// ---- Reading KDE's wallpaper from its configuration file -------------------------------

struct TKdeCache {
    // File name, time of change and size together identify the state of the file that was read;
    // the wallpaper is the answer found in that state.
    QString file;
    QDateTime modified;
    qint64 size = -1;
    QString wallpaper;
};

QString readKdeWallpaper()
{
    static TKdeCache cache;
    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc");
    const QFileInfo fi(file);
    if (!fi.exists())
        return {};
    if (cache.file == file && cache.modified == fi.lastModified() && cache.size == fi.size())
        return cache.wallpaper;
    // The key is stored with an empty answer before the search, so a file without a matching entry
    // is not searched again until it changes.
    cache = TKdeCache{file, fi.lastModified(), fi.size(), QString()};
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inGroup = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Matches the heading's end, because the numbers of the containment stand before it,
            // as in "[Containments][1][Wallpaper][org.kde.image][General]". Each heading sets the
            // flag anew, so an Image entry of another group is not taken. With several desktops
            // the first match in the file wins.
            inGroup = line.endsWith(QStringLiteral("[Wallpaper][org.kde.image][General]"));
        } else if (inGroup && line.startsWith(QStringLiteral("Image="))) {
            cache.wallpaper = uriToPath(line.mid(6));
            break;
        }
    }
    return cache.wallpaper;
}

}  // namespace

// ---- Public ---------------------------------------------------------------------------

IDesktopSettings& GioDesktopSettings()
{
    // GIO (with GObject and their libraries) comes from the desktop module on first use.
    static IDesktopSettings* s = [] {
        if (const TDesktopModuleApi* api =
                LoadProgramModuleTable<TDesktopModuleApi>(QStringLiteral("vistrel_desktop"), "VistrelDesktopModule"))
            return api->GioSettings();
        std::fprintf(stderr, "%s\n",
                     qPrintable(ProgramModuleMissingText(QStringLiteral("desktop"), QStringLiteral("vistrel_desktop"))
                                + QStringLiteral("; desktop settings cannot be read or changed.")));
        // Not deleted, because the returned reference has to stay valid until the program ends.
        // The message above appears once, as the static is initialised once. With this object the
        // detection passes over the GSettings desktops and applyGSettings() reports NotApplied.
        return static_cast<IDesktopSettings*>(new TNoDesktopSettings);
    }();
    return *s;
}

QString DesktopBackendName(DesktopBackend backend)
{
    // DesktopBackendOfName() compares its lower-cased input with these names, so they must stay in
    // lower case, and a changed name changes what VISTREL_WALLPAPER_BACKEND accepts.
    switch (backend) {
    case DesktopBackend::Auto: return QStringLiteral("auto");
    case DesktopBackend::None: return QStringLiteral("none");
    case DesktopBackend::Gnome: return QStringLiteral("gnome");
    case DesktopBackend::Cinnamon: return QStringLiteral("cinnamon");
    case DesktopBackend::Mate: return QStringLiteral("mate");
    case DesktopBackend::Kde: return QStringLiteral("kde");
    case DesktopBackend::Xfce: return QStringLiteral("xfce");
    case DesktopBackend::Sway: return QStringLiteral("sway");
    case DesktopBackend::Feh: return QStringLiteral("feh");
    }
    return {};
}

DesktopBackend DesktopBackendOfName(const QString& name)
{
    const QString n = name.trimmed().toLower();
    // Auto is left out, since an empty text, "auto" and an unknown name all end in the Auto
    // returned below, which callers read as "no choice made". A new backend has to be added to
    // this list to be selectable by name.
    for (DesktopBackend b : {DesktopBackend::None, DesktopBackend::Gnome, DesktopBackend::Cinnamon, DesktopBackend::Mate,
                             DesktopBackend::Kde, DesktopBackend::Xfce, DesktopBackend::Sway, DesktopBackend::Feh})
        if (n == DesktopBackendName(b))
            return b;
    return DesktopBackend::Auto;
}

void SetDesktopLayerOptions(const TDesktopLayerOptions& options)
{
    g_options = options;
    // The old answer may have come from another runner or settings object, so the next
    // CurrentDesktopBackend() detects again.
    g_detected.reset();
}

TDesktopLayerOptions DesktopLayerOptions()
{
    return g_options;
}

QString DesktopRecordFile()
{
    if (!g_options.RecordFile.isEmpty())
        return g_options.RecordFile;
    return EnsureTrailingBackslash(Host().DataFolder()) + QStringLiteral("Desktop.cfg");
}

QString DesktopApplyMessage(const TDesktopApplyResult& result)
{
    if (!result.recordSaved)
        return result.message.left(1).toUpper() + result.message.mid(1);
    if (result.applied())
        return {};
    return QStringLiteral("Wallpaper recorded but not applied: ") + result.message;
}

DesktopBackend DetectDesktopBackend(const QString& currentDesktop, IProcessRunner& runner, IDesktopSettings& settings)
{
    auto has = [&](const char* program) { return !runner.FindProgram(QString::fromLatin1(program)).isEmpty(); };
    // The entries are tried from left to right, and one whose schema or tool is missing gives way
    // to the next. "ubuntu:GNOME" ends at "ubuntu" when the GNOME schema is installed. The names
    // are checked before the schemas because a schema can be installed while another desktop is
    // running.
    for (const QString& raw : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString name = raw.trimmed().toLower();
        if (name == QLatin1String("gnome") || name == QLatin1String("gnome-classic") || name == QLatin1String("gnome-flashback")
            || name == QLatin1String("ubuntu") || name == QLatin1String("unity") || name == QLatin1String("budgie")
            || name == QLatin1String("budgie-desktop")) {
            if (settings.HasSchema(kGnomeSchema))
                return DesktopBackend::Gnome;
        } else if (name == QLatin1String("x-cinnamon") || name == QLatin1String("cinnamon")) {
            if (settings.HasSchema(kCinnamonSchema))
                return DesktopBackend::Cinnamon;
        } else if (name == QLatin1String("mate")) {
            if (settings.HasSchema(kMateSchema))
                return DesktopBackend::Mate;
        } else if (name == QLatin1String("kde")) {
            if (has("qdbus6") || has("qdbus") || has("qdbus-qt6") || has("qdbus-qt5") || has("dbus-send"))
                return DesktopBackend::Kde;
        } else if (name == QLatin1String("xfce")) {
            if (has("xfconf-query"))
                return DesktopBackend::Xfce;
        } else if (name == QLatin1String("sway")) {
            if (has("swaymsg"))
                return DesktopBackend::Sway;
        }
    }
    // The last resort for window managers without a wallpaper setting known here, and for an empty
    // desktop text.
    return has("feh") ? DesktopBackend::Feh : DesktopBackend::None;
}

DesktopBackend CurrentDesktopBackend()
{
    // A backend forced by the options comes first, then the environment variable, then detection.
    // "none" in the variable is a real choice and switches applying off.
    if (g_options.ForcedBackend != DesktopBackend::Auto)
        return g_options.ForcedBackend;
    const DesktopBackend named = DesktopBackendOfName(qEnvironmentVariable("VISTREL_WALLPAPER_BACKEND"));
    if (named != DesktopBackend::Auto)
        return named;
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    // Detection searches for programs and schemas, so its result is kept for as long as the
    // desktop text stays the same, even a result of None. A tool installed later is noticed only
    // after the text changes or SetDesktopLayerOptions() is called.
    if (!g_detected || g_detected->first != desktop)
        g_detected = std::make_pair(desktop, DetectDesktopBackend(desktop, runner(), settings()));
    return g_detected->second;
}

TDesktopApplyResult SetWallpaper(const QString& fileName, int style)
{
    // A line break would split the record's line and leave a wrong value behind.
    if (fileName.contains(QLatin1Char('\n')) || fileName.contains(QLatin1Char('\r')))
        return recordFailure(QStringLiteral("a file name with a line break cannot be set as wallpaper"));
    QString error;
    const bool recorded = writeRecord(
        [&](TBigIniFile& ini) {
            // The tile entry only accompanies the style; readRecord() goes by the style number
            // alone.
            ini.WriteString(kDesktopSection, kTileKey, style == WallpaperStyle::Tile ? QStringLiteral("1") : QStringLiteral("0"));
            ini.WriteString(kDesktopSection, kStyleKey, QString::number(style));
            ini.WriteString(kDesktopSection, kWallpaperKey, fileName);
        },
        &error);
    TApply a;
    a.wallpaper = true;
    // Read back for the stored colour, which sway and feh draw with the picture. The requested
    // path and style are then put over whatever the file holds.
    a.record = readRecord();
    // The desktop gets what was asked for even when the record could not be saved.
    a.record.wallpaper = fileName;
    a.record.style = style;
    TDesktopApplyResult r = apply(a);
    if (!recorded)
        return notRecorded(r, QStringLiteral("the wallpaper record could not be saved: ") + error);
    return r;
}

QString GetWallpaper()
{
    return readRecord().wallpaper;
}

int GetWallpaperStyle()
{
    return readRecord().style;
}

QString RGBText(TColor color)
{
    const int v = int(color);
    // TColor keeps red in the lowest byte: 0xA56E3A gives 0x3A, 0x6E and 0xA5, so the text is "58
    // 110 165". parseColorText() reads this form back.
    return QStringLiteral("%1 %2 %3").arg(v & 0xFF).arg((v >> 8) & 0xFF).arg((v >> 16) & 0xFF);
}

TDesktopApplyResult SetDesktopColor(TColor color)
{
    QString error;
    const bool recorded = writeRecord(
        [&](TBigIniFile& ini) { ini.WriteString(kColorsSection, kBackgroundKey, RGBText(color)); }, &error);
    TApply a;
    // The wallpaper flag stays false here, so the GSettings desktops, KDE and Xfce keep the
    // picture they show, even one that was chosen outside this program.
    a.color = true;
    a.record = readRecord();
    a.record.color = color;
    const DesktopBackend b = CurrentDesktopBackend();
    // sway and feh draw the colour together with the picture.
    if (b == DesktopBackend::Sway || b == DesktopBackend::Feh)
        a.wallpaper = true;
    TDesktopApplyResult r = apply(a);
    if (!recorded)
        return notRecorded(r, QStringLiteral("the colour record could not be saved: ") + error);
    return r;
}

TColor GetDesktopColor()
{
    return readRecord().color;
}

TDesktopApplyResult RefreshDesktop()
{
    TApply a;
    a.wallpaper = true;
    a.color = true;
    // Sends the stored values again without writing the record. When no record file exists the
    // defaults are sent, which removes the picture and sets black.
    a.record = readRecord();
    return apply(a);
}

QString ReadDesktopWallpaper()
{
    // The desktop's own setting is asked where it can be read, because the user may have changed
    // it elsewhere. For the GSettings desktops an empty answer is returned as it is; KDE falls
    // back to the record, and the remaining backends use the record alone.
    switch (CurrentDesktopBackend()) {
    case DesktopBackend::Gnome:
        return uriToPath(settings().GetString(kGnomeSchema, QStringLiteral("picture-uri")));
    case DesktopBackend::Cinnamon:
        return uriToPath(settings().GetString(kCinnamonSchema, QStringLiteral("picture-uri")));
    case DesktopBackend::Mate:
        return settings().GetString(kMateSchema, QStringLiteral("picture-filename"));
    case DesktopBackend::Kde: {
        const QString w = readKdeWallpaper();
        return w.isEmpty() ? GetWallpaper() : w;
    }
    default:
        return GetWallpaper();
    }
}

QString JsonQuoted(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"': out += QStringLiteral("\\\""); break;
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\b': out += QStringLiteral("\\b"); break;
        case u'\f': out += QStringLiteral("\\f"); break;
        default:
            // Control characters and the two characters that end a line in script source.
            if (u < 0x20 || u == 0x7F || u == 0x2028 || u == 0x2029)
                out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}
