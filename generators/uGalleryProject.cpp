/*
 * Keeps a gallery project in memory, a settings record plus a list of image rows, and moves it to
 * and from an INI file. Image lines, from a caller or a loaded file, are parsed, checked for
 * duplicates, measured and only then appended; thumbnail sizes are derived from the measured size
 * and the current settings, so they are recomputed when the thumbnail box or Prop changes. Edits
 * end in one shared step that sets the modified flag before it signals. Loading, saving and
 * starting a new project set that flag themselves. A separate set of stored defaults, kept under
 * prefixed keys, can be laid over the settings.
 */
#include "uGalleryProject.h"

#include <QDate>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <optional>

#include "foundation/uBigIni.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uTextUtils.h"

// Used for a new project and for a loaded file that has no Email key, so both start from the same
// value.
const QString kGalleryPlaceholderEmail = QStringLiteral("name@example.com");

namespace {
// These names are part of the file format: after a rename, values in existing files would no
// longer be found and would fall back to defaults. The Settings section also holds the stored
// defaults, where a key prefix sets them apart.
const QString kSettings = QStringLiteral("Settings");
const QString kContents = QStringLiteral("Contents");
const QString kStyle = QStringLiteral("Style");
const QString kCSS = QStringLiteral("CSSSettings");
const QString kBlub = QStringLiteral("Blub");

QString defaultCopyright()
{
    return QStringLiteral("Copyright ") + QString::number(QDate::currentDate().year()) + QStringLiteral(", Original Owners");
}

// Gives the name without folder and last extension: "C:\pics\sea.old.jpg" becomes "sea.old". With
// no separator both searches return -1, so the cut starts at 0 and the whole text is kept.
QString baseName(const QString& path)
{
    // Stored paths may come from Windows: both separators end a folder.
    QString name = path.mid(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 does not start an extension, so ".jpg" stays ".jpg" instead of becoming
    // empty.
    return dot > 0 ? name.left(dot) : name;
}

struct ParsedLine {
    QString file, caption;
};

// Accepts two forms: a bare path, whose caption is made from the file name, and a stored line with
// bars, whose first two fields are file and caption. "pics/sea.jpg" gives the caption "sea", while
// "pics/sea.jpg|Low tide|||||" gives "Low tide". A line without a usable image name yields
// nothing, and AddFiles skips it.
std::optional<ParsedLine> parseLine(const QString& line)
{
    ParsedLine p;
    if (!line.contains(QLatin1Char('|'))) {
        p.file = line;
        p.caption = baseName(line);
    } else {
        QStringList parts;
        SplitByChar(parts, line, QLatin1Char('|'));
        if (parts.size() < 2)
            return std::nullopt;
        p.file = parts[0];
        p.caption = parts[1];
    }
    if (p.file.isEmpty() || !IsImageFile(p.file))
        return std::nullopt;
    return p;
}

// The stored defaults of new projects, where present, over the settings.
void applyStoredDefaults(TGallerySettings& s, const TBigIniFile& ini)
{
    const auto str = [&](const char* key, const QString& def) {
        return ini.ReadString(kSettings, QLatin1String("SimpleHTMLGallery_") + QLatin1String(key), def);
    };
    s.Author = str("DefaultAuthor", s.Author);
    s.Email = str("DefaultEmail", s.Email);
    s.Copyright = str("DefaultCopyright", s.Copyright);
    s.ImageDir = str("DefaultImageDir", s.ImageDir);
    s.ThumbDir = str("DefaultThumbDir", s.ThumbDir);
    s.Link = str("DefaultLink", s.Link);
    s.TNWidth = ini.ReadInteger(kSettings, QStringLiteral("SimpleHTMLGallery_DefaultThumbWidth"), s.TNWidth);
    s.TNHeight = ini.ReadInteger(kSettings, QStringLiteral("SimpleHTMLGallery_DefaultThumbHeight"), s.TNHeight);
    s.Clamp();
}

// Folds only characters below 128, independent of the locale: "Sea.JPG" equals "sea.jpg", but "Ä"
// and "ä" stay different. The length test comes first so that one index is valid for both strings.
bool sameIgnoringAsciiCase(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        QChar x = a[i], y = b[i];
        if (x.unicode() < 128)
            x = QChar::fromLatin1(char(QChar::toUpper(x.unicode())));
        if (y.unicode() < 128)
            y = QChar::fromLatin1(char(QChar::toUpper(y.unicode())));
        if (x != y)
            return false;
    }
    return true;
}
}  // namespace

QStringList GalleryTypeCaptions()
{
    return {QStringLiteral("Simple Tabular Gallery"), QStringLiteral("Shadowed List Gallery"),
            QStringLiteral("List View Tabular Gallery"), QStringLiteral("Framed Gallery - (Not supported in HTML 5)")};
}

// Brings numbers into the range the program works with: a TNWidth of 5 becomes 25, and 9000
// becomes 512. An unknown Type falls back to 0 rather than to the nearest bound, because it picks
// one of the four captions and is not a quantity.
void TGallerySettings::Clamp()
{
    TNWidth = std::clamp(TNWidth, 25, 512);
    TNHeight = std::clamp(TNHeight, 25, 512);
    Rows = std::clamp(Rows, 1, 10);
    Cellspacing = std::clamp(Cellspacing, 0, 100);
    Cellpadding = std::clamp(Cellpadding, 0, 100);
    Border = std::clamp(Border, 0, 100);
    if (Type < 0 || Type > 3)
        Type = 0;
}

TGalleryProject::TGalleryProject(QObject* parent) : QObject(parent) {}

// Signals only on a real change. NewFile and LoadFromFile therefore set the field to the opposite
// value first when listeners must hear the state in any case.
void TGalleryProject::SetModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

// The common end of an edit. The flag is set before the signals, so a listener that asks for the
// modified state already gets the new one; rowsChanged is sent only when the list or its shown
// sizes may differ.
void TGalleryProject::touch(bool rows)
{
    SetModified(true);
    if (rows)
        emit rowsChanged();
    emit changed();
}

// Without stored defaults the project starts unmodified with the built-in values. The old rows and
// file name are dropped before any signal goes out.
void TGalleryProject::NewFile(const TBigIniFile* defaults, const QString& lastExportDir)
{
    TGallerySettings s;
    s.Author = GetLoginUserName();
    s.Copyright = defaultCopyright();
    s.Link = QStringLiteral("http://");
    s.Email = kGalleryPlaceholderEmail;
    s.Output = EnsureTrailingBackslash(lastExportDir);
    // Taken before the stored defaults are laid over, as the reference for the comparison below.
    const TGallerySettings builtIn = s;
    if (defaults)
        applyStoredDefaults(s, *defaults);
    m_settings = s;
    m_rows.clear();
    m_fileName.clear();
    // A stored default that differs from the built-in value marks the new project changed.
    const bool differs = !(s == builtIn);
    m_modified = !differs;  // forces the signal below
    SetModified(differs);
    emit rowsChanged();
    emit changed();
}

// The current project is replaced only after the file has been read, so a missing or unreadable
// file leaves it untouched. Keys that are absent get values derived from the file: "Trip.ini"
// without a Title is called "Trip Gallery", and without an Output it points to its own folder.
GalleryFileResult TGalleryProject::LoadFromFile(const QString& path)
{
    GalleryFileResult r;
    if (!QFileInfo(path).isFile()) {
        r.status = GalleryFileResult::Status::Missing;
        r.message = QStringLiteral("That file doesn't exist!");
        return r;
    }
    TBigIniFile ini(path);
    if (ini.LoadFailed()) {
        r.status = GalleryFileResult::Status::ReadError;
        r.message = ini.LastError();
        return r;
    }
    const QString name = baseName(path);
    TGallerySettings s;
    const auto str = [&](const QString& section, const char* key, const QString& def) {
        return ini.ReadString(section, QLatin1String(key), def);
    };
    s.Title = str(kSettings, "Title", name + QStringLiteral(" Gallery"));
    s.SubTitle = str(kSettings, "SubTitle", QStringLiteral("Gallery of ") + name);
    s.Author = str(kSettings, "Author", GetLoginUserName());
    s.Copyright = str(kSettings, "Copyright", defaultCopyright());
    s.Link = str(kSettings, "Link", QStringLiteral("http://"));
    s.Index = str(kSettings, "Index", QStringLiteral("index.html"));
    s.Email = str(kSettings, "Email", kGalleryPlaceholderEmail);
    s.Output = str(kSettings, "Output", EnsureTrailingBackslash(QFileInfo(path).absolutePath()));
    s.ImageDir = str(kSettings, "ImageDir", QStringLiteral("img/"));
    s.Type = ini.ReadInteger(kSettings, QStringLiteral("Type"), 0);
    s.TNWidth = ini.ReadInteger(kSettings, QStringLiteral("TNWidth"), 150);
    s.TNHeight = ini.ReadInteger(kSettings, QStringLiteral("TNHeight"), 150);
    s.GenerateThumbs = ini.ReadBool(kSettings, QStringLiteral("GenerateThumbs"), true);
    s.Prop = ini.ReadBool(kSettings, QStringLiteral("Prop"), true);
    s.ThumbDir = str(kSettings, "ThumbDir", QStringLiteral("img/tb/"));
    s.TableClass = str(kCSS, "TableClass", {});
    s.TRClass = str(kCSS, "TRClass", {});
    s.TDClass = str(kCSS, "TDClass", {});
    s.PClass = str(kCSS, "PClass", {});
    s.H1Class = str(kCSS, "H1Class", {});
    s.H2Class = str(kCSS, "H2Class", {});
    s.H3Class = str(kCSS, "H3Class", {});
    ini.ReadNumberedList(kBlub, s.Blub);
    ini.ReadNumberedList(kStyle, s.Style);
    s.Rows = ini.ReadInteger(kSettings, QStringLiteral("Rows"), 5);
    s.Cellspacing = ini.ReadInteger(kSettings, QStringLiteral("Cellspacing"), 0);
    s.Cellpadding = ini.ReadInteger(kSettings, QStringLiteral("Cellpadding"), 0);
    s.Border = ini.ReadInteger(kSettings, QStringLiteral("Border"), 0);
    // Must come before the rows are added, since their thumbnail sizes are computed from these
    // values.
    s.Clamp();
    QStringList contents;
    ini.ReadNumberedList(kContents, contents);

    // The settings are in place and the old list is empty before AddFiles runs: it sizes rows from
    // m_settings and would skip files that were still listed.
    m_settings = s;
    m_rows.clear();
    AddFiles(contents);  // the rows' sizes follow the box and Prop just read
    m_fileName = path;
    // AddFiles has marked the project modified if it added rows. Setting the flag by hand makes
    // the next call signal the unmodified state even when nothing was listed.
    m_modified = true;
    SetModified(false);
    // AddFiles signals nothing for an empty list, and otherwise signals before the file name is
    // set. These signals tell listeners about the finished state in both cases.
    emit rowsChanged();
    emit changed();
    return r;
}

// Only file and caption are stored; the five fields after them stay empty. Sizes are measured
// again on loading, so they follow the image files and not the project file. parseLine reads this
// form back.
QString TGalleryProject::ContentsLine(const TGalleryRow& row)
{
    return row.File + QLatin1Char('|') + row.Caption + QStringLiteral("|||||");
}

GalleryFileResult TGalleryProject::SaveToFile(const QString& path)
{
    GalleryFileResult r;
    // An existing file is updated: keys and sections this writer does not know stay.
    TBigIniFile ini(path);
    // Stops before writing: saving over a file that could not be read would lose the keys and
    // sections it holds.
    if (ini.LoadFailed()) {
        r.status = GalleryFileResult::Status::ReadError;
        r.message = ini.LastError();
        return r;
    }
    const TGallerySettings& s = m_settings;
    const auto str = [&](const QString& section, const char* key, const QString& value) {
        ini.WriteString(section, QLatin1String(key), value);
    };
    str(kSettings, "Title", s.Title);
    str(kSettings, "SubTitle", s.SubTitle);
    str(kSettings, "Author", s.Author);
    str(kSettings, "Copyright", s.Copyright);
    str(kSettings, "Link", s.Link);
    str(kSettings, "Index", s.Index);
    str(kSettings, "Output", EnsureTrailingBackslash(s.Output));
    str(kSettings, "ImageDir", s.ImageDir);
    ini.WriteInteger(kSettings, QStringLiteral("TNWidth"), s.TNWidth);
    ini.WriteInteger(kSettings, QStringLiteral("TNHeight"), s.TNHeight);
    ini.WriteBool(kSettings, QStringLiteral("GenerateThumbs"), s.GenerateThumbs);
    ini.WriteBool(kSettings, QStringLiteral("Prop"), s.Prop);
    str(kSettings, "ThumbDir", s.ThumbDir);
    str(kSettings, "Email", s.Email);
    QStringList contents;
    for (const TGalleryRow& row : m_rows)
        contents << ContentsLine(row);
    ini.WriteNumberedList(kContents, contents);
    ini.WriteNumberedList(kStyle, s.Style);
    ini.WriteInteger(kSettings, QStringLiteral("Rows"), s.Rows);
    ini.WriteInteger(kSettings, QStringLiteral("Cellspacing"), s.Cellspacing);
    ini.WriteInteger(kSettings, QStringLiteral("Cellpadding"), s.Cellpadding);
    ini.WriteInteger(kSettings, QStringLiteral("Border"), s.Border);
    str(kCSS, "TableClass", s.TableClass);
    str(kCSS, "TRClass", s.TRClass);
    str(kCSS, "TDClass", s.TDClass);
    str(kCSS, "PClass", s.PClass);
    str(kCSS, "H1Class", s.H1Class);
    str(kCSS, "H2Class", s.H2Class);
    str(kCSS, "H3Class", s.H3Class);
    ini.WriteInteger(kSettings, QStringLiteral("Type"), s.Type);
    ini.WriteNumberedList(kBlub, s.Blub);

    // On failure the file name and the modified flag keep their values, so the project still
    // counts as unsaved.
    const WriteResult written = WriteFileAtomic(path, ini.ToBytes());
    if (!written.ok()) {
        r.status = GalleryFileResult::Status::WriteError;
        r.write = written.status;
        r.message = written.message;
        return r;
    }
    m_fileName = path;
    SetModified(false);
    emit changed();
    return r;
}

// Works on a copy so that SetSettings can compare old with new. Changing m_settings directly would
// make the two equal, and neither the thumbnail sizes nor the listeners would be updated.
void TGalleryProject::ApplyStoredDefaults(const TBigIniFile& ini)
{
    TGallerySettings s = m_settings;
    applyStoredDefaults(s, ini);
    SetSettings(s);
}

// The counterpart of applyStoredDefaults: keys and prefix must match there, or a stored default is
// not found again. It only fills ini and writes no file itself.
void TGalleryProject::WriteDefaults(TBigIniFile& ini) const
{
    const TGallerySettings& s = m_settings;
    const auto str = [&](const char* key, const QString& value) {
        ini.WriteString(kSettings, QLatin1String("SimpleHTMLGallery_") + QLatin1String(key), value);
    };
    str("DefaultAuthor", s.Author);
    str("DefaultEmail", s.Email);
    str("DefaultCopyright", s.Copyright);
    str("DefaultImageDir", s.ImageDir);
    str("DefaultThumbDir", s.ThumbDir);
    str("DefaultLink", s.Link);
    ini.WriteInteger(kSettings, QStringLiteral("SimpleHTMLGallery_DefaultThumbWidth"), s.TNWidth);
    ini.WriteInteger(kSettings, QStringLiteral("SimpleHTMLGallery_DefaultThumbHeight"), s.TNHeight);
}

void TGalleryProject::SetSettings(const TGallerySettings& settings)
{
    if (settings == m_settings)
        return;
    // Compared before the assignment below overwrites the old values. Only these three settings
    // affect the rows' thumbnail sizes; a new title, for example, leaves the rows alone and sends
    // no rowsChanged.
    const bool box = settings.TNWidth != m_settings.TNWidth || settings.TNHeight != m_settings.TNHeight
        || settings.Prop != m_settings.Prop;
    m_settings = settings;
    if (box)
        RefreshThumbSizes();
    touch(box);
}

// With Prop the image is fitted into the box; without it the result is the box itself, whatever
// the image size, such as 150 by 150.
QSize TGalleryProject::ListThumbSize(QSize image, const TGallerySettings& s)
{
    const QSize box(s.TNWidth, s.TNHeight);
    return s.Prop ? FitProportional(image, box) : box;
}

void TGalleryProject::setRowSizes(TGalleryRow& row, QSize size) const
{
    row.Width = size.width();
    row.Height = size.height();
    const QSize t = ListThumbSize(size, m_settings);
    row.ThumbWidth = t.width();
    row.ThumbHeight = t.height();
}

bool TGalleryProject::IsListed(const QString& path) const
{
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [&](const TGalleryRow& r) { return sameIgnoringAsciiCase(r.File, path); });
}

// True only when the line was added; a duplicate or a line that is not an image gives false.
bool TGalleryProject::AddFile(const QString& line) { return AddFiles({line}) == 1; }

// Returns how many rows were added. Lines that cannot be parsed or are already listed are skipped
// silently, and if none remain nothing is changed or signalled.
int TGalleryProject::AddFiles(const QStringList& lines)
{
    QVector<TGalleryRow> fresh;
    for (const QString& line : lines) {
        const std::optional<ParsedLine> p = parseLine(line);
        // A new line is checked against the list and against the lines accepted earlier in this
        // call, since those join m_rows only at the end. Given "a.jpg" and "A.JPG" together, the
        // first one wins.
        if (!p || IsListed(p->file)
            || std::any_of(fresh.begin(), fresh.end(),
                           [&](const TGalleryRow& r) { return sameIgnoringAsciiCase(r.File, p->file); }))
            continue;
        TGalleryRow row;
        row.File = p->file;
        row.Caption = p->caption;
        fresh << row;
    }
    if (fresh.isEmpty())
        return 0;
    // Only the file headers are read, a few files at a time.
    const QList<QSize> sizes = QtConcurrent::blockingMapped(fresh, [](const TGalleryRow& r) {
        // An image whose size cannot be read is still listed, with 0 by 0.
        return GetImageDimensions(r.File).value_or(QSize(0, 0));
    });
    for (qsizetype i = 0; i < fresh.size(); ++i)
        setRowSizes(fresh[i], sizes[i]);
    m_rows += fresh;
    touch(true);
    return int(fresh.size());
}

// Points an existing row to another or changed file and measures it again; the caption stays. An
// invalid index or a path that is not an image changes nothing.
bool TGalleryProject::RefreshRow(int row, const QString& path)
{
    if (row < 0 || row >= m_rows.size() || !IsImageFile(path))
        return false;
    m_rows[row].File = path;
    setRowSizes(m_rows[row], GetImageDimensions(path).value_or(QSize(0, 0)));
    touch(true);
    return true;
}

// Uses the image sizes already held in the rows, so no file is opened. It sends no signal;
// SetSettings does that afterwards.
void TGalleryProject::RefreshThumbSizes()
{
    for (TGalleryRow& r : m_rows) {
        const QSize t = ListThumbSize(QSize(r.Width, r.Height), m_settings);
        r.ThumbWidth = t.width();
        r.ThumbHeight = t.height();
    }
}

void TGalleryProject::SetCaption(int row, const QString& caption)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].Caption = caption;
    touch(true);
}

// Takes the indexes in any order. They are sorted and made unique, then removed from the highest
// down, so a removal does not shift the ones still to come: {3, 1, 3} becomes {1, 3}, and row 3
// goes before row 1. Without the unique step a repeated index would remove the row that moved into
// its place.
void TGalleryProject::DeleteRows(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (*it >= 0 && *it < m_rows.size())
            m_rows.remove(*it);
    touch(true);
}

void TGalleryProject::ClearRows()
{
    m_rows.clear();
    touch(true);
}

// Exchanges two rows: row 2 with delta -1 trades places with row 1. With a larger delta the rows
// in between stay where they are. A target outside the list is refused, so the first row cannot
// move up.
bool TGalleryProject::MoveRow(int row, int delta)
{
    const int to = row + delta;
    if (row < 0 || row >= m_rows.size() || to < 0 || to >= m_rows.size() || delta == 0)
        return false;
    std::swap(m_rows[row], m_rows[to]);
    touch(true);
    return true;
}

void TGalleryProject::SortRows(int column, bool ascending)
{
    // Columns 1 to 4 are the sizes and 5 the caption; any other number sorts by file.
    const auto text = [column](const TGalleryRow& r) {
        switch (column) {
        case 1: return IntToStrThousands(r.Width);
        case 2: return IntToStrThousands(r.Height);
        case 3: return IntToStrThousands(r.ThumbWidth);
        case 4: return IntToStrThousands(r.ThumbHeight);
        case 5: return r.Caption;
        default: return r.File;
        }
    };
    const QVector<TGalleryRow> before = m_rows;
    // Descending order turns the comparison round instead of reversing the result, so rows with
    // equal text keep their previous order in both directions.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const TGalleryRow& a, const TGalleryRow& b) {
        const int c = QString::localeAwareCompare(text(a), text(b));
        return ascending ? c < 0 : c > 0;
    });
    // Sorting a list that is already in order leaves the project unmodified.
    if (m_rows != before)
        touch(true);
}
