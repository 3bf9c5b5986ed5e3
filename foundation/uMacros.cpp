/*
 * Replaces the tokens in file-name masks and free text with values such as dates, indexes,
 * checksums, image sizes and folder names. Each Expand function fills a Bindings object with one
 * lambda per token and then calls expand() with the matching token table. The lambdas run only
 * when their token is met, and they draw on a FileFacts object that reads the file on demand and
 * keeps the result. A table row and its bind() call belong together, because a token that is in
 * the table but not bound trips an assertion. Inserted values are not scanned again.
 */
#include "uMacros.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStorageInfo>

#include <functional>
#include <optional>

#include "uFileUtils.h"
#include "uImageProperties.h"
#include "uTextUtils.h"

namespace {

// ---- Token tables -------------------------------------------------------------------------

const TMacroToken kRenameTokens[] = {
    {"#Day#", "#DAY# - The current day (With Leading Zero)", 0},
    {"#Month#", "#MONTH# - The current month Number (With Leading Zero)", 0},
    {"#Year#", "#YEAR# - The current year", 0},
    {"#hour#", "#HOUR# - The current hour (With Leading Zero)", 0},
    {"#Minute#", "#MINUTE#- The current minute (With Leading Zero)", 0},
    {"#Second#", "#SECOND# - The current second (With Leading Zero)", 0},
    {"#FilePart#", "#FILEPART# - The Filename part with extension", 1},
    {"#FilePartNoExt#", "#FILEPARTNOEXT# - The filename part minus extension", 1},
    {"#PathPart#", "#PATHPART# - The path of the filename", 1},
    {"#ExtPart#", "#EXTPART# - The file extension", 1},
    {"#DrivePart#", "#DRIVEPART# - The files drive", 1},
    {"#PathCurrent#", "#PATHCURRENT# - Just the name of the current directory with no other path details", 1},
    {"#PathParent#", "#PARTPARENT# - The Parent of the current files path", 1},
    {"#Index#", "#INDEX# - The file index position in file list", 2},
    {"#IndexComma#", "#INDEXCOMMA# - The file index position with comma's", 2},
    {"#MD5#", "#MD5# - The file's MD5 checksum", 3},
    {"#SHA1#", "#SHA1# - The files SHA1 checksum", 3},
    {"#CRC32#", "#CRC32# - The files CRC32 checksum", 3},
    {"#Size#", "#SIZE# - The file size in bytes", 4},
    {"#SizeComma#", "#SIZECOMMA# - The file size in bytes with comma's", 4},
    {"#Width#", "#WIDTH# - The image width", 5},
    {"#WidthComma#", "#WIDTHCOMMA# - The image width with comma's", 5},
    {"#Height#", "#HEIGHT# - The image height", 5},
    {"#HeightComma#", "#HEIGHTCOMMA# - The image height with comma's", 5},
};

// Each row needs a bind() with the same spelling, apart from case, in ExpandFileMacros. The Help
// texts are empty because RenameMaskHelpLines() reads only the rename table.
const TMacroToken kFileTokens[] = {
    {"{filename}", "", 0}, {"{filenamepart}", "", 0}, {"{filenamepath}", "", 0}, {"{filenameext}", "", 0},
    {"{filenamedrive}", "", 0},
    {"{CRC32}", "", 1}, {"{MD5}", "", 1}, {"{SHA1}", "", 1},
    {"{leadzero}", "", 2}, {"{leadhundred}", "", 2}, {"{index}", "", 2}, {"{commaindex}", "", 2},
    {"{modified}", "", 3}, {"{timestamp}", "", 3}, {"{created}", "", 3}, {"{exifdateoriginal}", "", 3},
    {"{exifdatedigital}", "", 3}, {"{exifdatemodified}", "", 3},
    {"{imagewidth}", "", 4}, {"{imageheight}", "", 4}, {"{commaimagewidth}", "", 4}, {"{commaimageheight}", "", 4},
    {"{filesize}", "", 4}, {"{commafilesize}", "", 4}, {"{formatfilesize}", "", 4},
    {"{exifcomment}", "", 5}, {"{exifcopyright}", "", 5}, {"{exifartist}", "", 5}, {"{exifcameramake}", "", 5},
    {"{exifcameramodel}", "", 5},
};

const TMacroToken kContactSheetTokens[] = {
    {"{page}", "", 0}, {"{pageleadzero}", "", 0}, {"{pageleadhundred}", "", 0},
    {"{pagetotal}", "", 0}, {"{pagetotalleadzero}", "", 0}, {"{pagetotalleadhundred}", "", 0},
};

const TMacroToken kComicTokens[] = {
    {"{filename}", "", 0}, {"{path}", "", 0}, {"{fileext}", "", 0}, {"{ext}", "", 0}, {"{drive}", "", 0},
    {"{pathname}", "", 0}, {"{pathparent}", "", 0}, {"{parent}", "", 0}, {"{pathparentname}", "", 0},
    {"{parentname}", "", 0},
    {"{pages}", "", 1}, {"{pagescomma}", "", 1}, {"{volume}", "", 1}, {"{volumecomma}", "", 1}, {"{series}", "", 1},
    {"{crc32}", "", 2}, {"{md5}", "", 2}, {"{sha1}", "", 2}, {"{format}", "", 2},
};

// Group 0 has a meaning in code here: ExpandTextMacros binds every row of that group to
// textMacroFolder(). A new group 0 token therefore needs an entry there or a later bind() of its
// own, or it expands to nothing.
const TMacroToken kTextTokens[] = {
    {"{windir}", "", 0}, {"{tempdir}", "", 0}, {"{tempfile}", "", 0},
    {"{appdata}", "", 0}, {"{desktop}", "", 0}, {"{personal}", "", 0}, {"{startup}", "", 0}, {"{fonts}", "", 0},
    {"{history}", "", 0}, {"{recent}", "", 0}, {"{startmenu}", "", 0}, {"{favorites}", "", 0}, {"{cache}", "", 0},
    {"{cookies}", "", 0}, {"{mymusic}", "", 0}, {"{mypictures}", "", 0}, {"{myvideo}", "", 0},
    {"{programs}", "", 0}, {"{sendto}", "", 0}, {"{templates}", "", 0},
    {"{sysdrive}", "", 0}, {"{sd}", "", 0},
    {"{user}", "", 1}, {"{computer}", "", 1},
    {"{stamp}", "", 2}, {"{datetime}", "", 2}, {"{time}", "", 2}, {"{date}", "", 2}, {"{day}", "", 2},
    {"{month}", "", 2}, {"{year}", "", 2}, {"{daymonthyear}", "", 2}, {"{yearmonthday}", "", 2},
    {"{hour}", "", 2}, {"{minute}", "", 2}, {"{second}", "", 2}, {"{hourmin}", "", 2}, {"{hourminute}", "", 2},
    {"{dayofweek}", "", 2},
    {"{comma}", "", 3}, {"{semicolon}", "", 3}, {"{at}", "", 3}, {"{perc}", "", 3}, {"{HASH}", "", 3},
};

// ---- The one-pass expander ------------------------------------------------------------------

// Token (lower case) -> value, computed the first time the token is met.
class Bindings {
public:
    // The key is stored in lower case to match the look-up in expand(). Binding the same token
    // twice keeps the later lambda, which ExpandTextMacros relies on for "{tempfile}".
    void bind(const char* token, std::function<QString()> value) { m_values.insert(QString::fromLatin1(token).toLower(), {std::move(value), {}}); }

    // Walks the mask once from left to right and writes to a separate string, so a file name that
    // happens to contain "{md5}" is inserted literally. With index 7, "a#index#" gives "a7": the
    // "a" is copied, then the 7 characters of the token are replaced and i jumps from 1 to 8.
    QString expand(const QString& mask, std::span<const TMacroToken> table)
    {
        QString out;
        out.reserve(mask.size());
        const qsizetype n = mask.size();
        for (qsizetype i = 0; i < n;) {
            const QChar c = mask[i];
            const TMacroToken* best = nullptr;
            qsizetype bestLen = 0;
            if (c == QLatin1Char('#') || c == QLatin1Char('{')) {
                for (const TMacroToken& t : table) {
                    const QLatin1String tok(t.Token);
                    // The longest matching row wins, whatever the table order. In the present
                    // tables each token ends with its own closing sign, so no token is the start
                    // of another; the length test matters once such a token is added.
                    if (tok.size() > bestLen && QStringView(mask).mid(i).startsWith(tok, Qt::CaseInsensitive)) {
                        best = &t;
                        bestLen = tok.size();
                    }
                }
            }
            // A sign that starts no known token is ordinary text. Only that one character is
            // copied, so the next one can still open a token: "##Index#" with index 7 becomes
            // "#7".
            if (!best) {
                out += c;
                ++i;
                continue;
            }
            // The key comes from the table's spelling, not the mask's, and is lowered the same way
            // as in bind().
            out += value(QString::fromLatin1(best->Token).toLower());
            i += bestLen;
        }
        return out;
    }

private:
    // The optional tells "not computed yet" from "computed and empty", so a look-up that yields an
    // empty string is not repeated. A token used twice in one mask gets the same value both times.
    struct Slot {
        std::function<QString()> make;
        std::optional<QString> cached;
    };
    QString value(const QString& key)
    {
        auto it = m_values.find(key);
        // A missing binding is a programming error: it stops a debug build here, while a release
        // build goes on with an empty value.
        Q_ASSERT(it != m_values.end());
        if (it == m_values.end())
            return QString();
        if (!it->cached)
            it->cached = it->make();
        return *it->cached;
    }
    QHash<QString, Slot> m_values;
};

// ---- Text helpers ---------------------------------------------------------------------------

QString twoDigits(int v)
{
    // Pads only 0 to 9: 7 gives "07", 12 gives "12". Larger values pass unchanged, which is why
    // the year tokens can use it too (2025 stays "2025"), and negative values are written plainly.
    return (v >= 0 && v <= 9) ? QLatin1Char('0') + QString::number(v) : QString::number(v);
}

QString padded(int v, int width)
{
    // The width is a minimum: with width 3, 7 gives "007" and 1234 stays "1234". Negative numbers
    // skip the padding, since zero filling can put zeros before the minus sign.
    return v >= 0 ? QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')) : QString::number(v);
}

// A value that goes into a name as one component.
QString asNameComponent(QString s)
{
    // Without separators the value cannot add a folder level to the resulting path. They go first
    // because their removal can leave a bare dot name: "../" becomes "..", which then turns into
    // "__". Dots in other names are kept.
    s.remove(QLatin1Char('/'));
    s.remove(QLatin1Char('\\'));
    if (s == QLatin1String(".") || s == QLatin1String(".."))
        s.replace(QLatin1Char('.'), QLatin1Char('_'));
    return s;
}

// The long time format without the time zone, which does not belong in names.
QString longTimeFormat(const QLocale& locale)
{
    // In a Qt time format an unquoted "t" stands for the time zone, while text between single
    // quotes is literal and must keep its letters. The quotes themselves are copied so the result
    // is still a valid format. For "HH:mm:ss t" the final trim removes the space left behind,
    // giving "HH:mm:ss".
    const QString f = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (QChar c : f) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    return out.trimmed();
}

QString localeDate(const QDate& d, const QLocale& l) { return l.toString(d, QLocale::ShortFormat); }
QString localeTime(const QTime& t, const QLocale& l) { return l.toString(t, longTimeFormat(l)); }
QString localeDateTime(const QDateTime& dt, const QLocale& l)
{
    // The locale decides the order and the separators, so the text may hold "/" or ":". Callers
    // that build names clean it afterwards.
    return localeDate(dt.date(), l) + QLatin1Char(' ') + localeTime(dt.time(), l);
}

QDateTime nowOf(const TMacroEnvironment& env)
{
    // A valid Now lets the caller fix the moment, for repeatable results or one time for a whole
    // batch. The expanders call this once and reuse the value, so the clock tokens of one mask
    // agree with each other.
    return env.Now.isValid() ? env.Now : QDateTime::currentDateTime();
}

// The mount point holding the path, ending in "/"; empty when it cannot be found.
QString driveOf(const QString& path)
{
    const QStorageInfo info(path);
    return info.isValid() ? AddTrailingBackslash(info.rootPath()) : QString();
}

QString parentFolderOf(const QString& folder)
{
    // "/data/pics/" gives "/data/". cdUp() fails at the root and when the parent does not exist;
    // the folder itself is then returned, so the result is not empty.
    QDir d(folder);
    if (!d.cdUp())
        return AddTrailingBackslash(folder);
    return AddTrailingBackslash(d.absolutePath());
}

// ---- Facts about one file -------------------------------------------------------------------

// What the expanders know of one file. Each look-up runs at most once and only when the mask
// names a token that needs it: digests in one pass over the file, dimensions and EXIF
// through the image properties.
class FileFacts {
public:
    // Notes in advance what the mask may need, so that one read can serve all of its tokens. These
    // are plain substring tests: "width" also covers "{commaimagewidth}", and a literal "md5"
    // outside a token sets its flag too, though nothing is read until a token asks. The mask must
    // be the one expanded later, or a needed part may not be requested.
    FileFacts(const QString& path, const QString& mask) : m_path(path), m_info(path)
    {
        const QString lower = mask.toLower();
        m_wantMd5 = lower.contains(QLatin1String("md5"));
        m_wantSha1 = lower.contains(QLatin1String("sha1"));
        m_wantCrc = lower.contains(QLatin1String("crc32"));
        if (lower.contains(QLatin1String("width")) || lower.contains(QLatin1String("height")))
            m_parts |= PropDimensions;
        if (lower.contains(QLatin1String("{exif")))
            m_parts |= PropExif;
    }
    // A folder does not count as existing here; the path must lead to a file.
    bool exists() const { return m_info.isFile(); }
    const QFileInfo& info() const { return m_info; }
    qint64 size() const { return exists() ? m_info.size() : 0; }
    qint64 width() { return properties().Width; }
    qint64 height() { return properties().Height; }
    // The object is created before the existence test, so a missing or unreadable file is tried
    // once and later calls return the same object. Dimensions and EXIF are requested together
    // through m_parts.
    const FImageProperty& properties()
    {
        if (!m_props) {
            m_props.emplace();
            if (exists())
                GetImageProperties(m_path, *m_props, m_parts);
        }
        return *m_props;
    }
    // The first of the three digest getters to run triggers the read for all digests the mask
    // wants; the others reuse it. Each gives an empty string when no digests could be obtained.
    QString md5() { return digests() ? digests()->md5 : QString(); }
    QString sha1() { return digests() ? digests()->sha1 : QString(); }
    QString crc32Text() { return digests() ? digests()->crc32 : QString(); }

private:
    // A separate flag is needed because an empty m_digests can also mean that the read failed or
    // the file is missing. Testing the optional alone would retry for every checksum token.
    const std::optional<FileDigests>& digests()
    {
        if (!m_digestsRead) {
            m_digestsRead = true;
            if (exists())
                m_digests = ComputeFileDigests(m_path, m_wantMd5, m_wantSha1, m_wantCrc);
        }
        return m_digests;
    }
    QString m_path;
    QFileInfo m_info;
    bool m_wantMd5 = false, m_wantSha1 = false, m_wantCrc = false;
    // Bit set of PropDimensions and PropExif, filled by the constructor and passed on by
    // properties().
    unsigned m_parts = 0;
    std::optional<FImageProperty> m_props;
    bool m_digestsRead = false;
    std::optional<FileDigests> m_digests;
};

QString suffixWithDot(const QString& path)
{
    // Takes only the last suffix: "a.tar.gz" gives ".gz", which matches completeBaseName() giving
    // "a.tar", so the two tokens together rebuild the name. A name without a suffix gives an empty
    // string rather than a lone dot.
    const QString s = QFileInfo(path).suffix();
    return s.isEmpty() ? QString() : QLatin1Char('.') + s;
}

} // namespace

// The spans point into the constant tables of this file, so they stay valid for the whole run and
// callers need not copy them.
std::span<const TMacroToken> RenameMaskTokens() { return kRenameTokens; }
std::span<const TMacroToken> FileMacroTokens() { return kFileTokens; }
std::span<const TMacroToken> ComicMacroTokens() { return kComicTokens; }
std::span<const TMacroToken> TextMacroTokens() { return kTextTokens; }
std::span<const TMacroToken> ContactSheetPageTokens() { return kContactSheetTokens; }

QStringList RenameMaskHelpLines()
{
    QStringList lines;
    // Starting with the first row's group avoids an empty line at the top. An empty line is added
    // at each change of group, so rows of one group must stay adjacent: the 24 rows in six groups
    // give 29 lines.
    int group = kRenameTokens[0].Group;
    for (const TMacroToken& t : kRenameTokens) {
        if (t.Group != group)
            lines.append(QString());
        group = t.Group;
        lines.append(QString::fromLatin1(t.Help));
    }
    return lines;
}

// File facts, folder and extension come from filePath, but the name tokens come from fileName,
// which the caller passes separately. For "/pics/cat.JPG", name "cat.JPG" and index 4,
// "#FilePartNoExt#_#Index##ExtPart#" gives "cat_4.JPG". For a missing file the name, drive and
// checksum tokens are empty and the size is 0, while date, index and extension still expand.
QString ExpandRenameMask(const QString& mask, const QString& filePath, const QString& fileName, int index,
    const TMacroEnvironment& env)
{
    FileFacts facts(filePath, mask);
    const bool exists = facts.exists();
    const QDateTime now = nowOf(env);
    // A missing file has no folder of its own; the current folder stands in.
    const QString folder = exists ? AddTrailingBackslash(facts.info().absolutePath()) : AddTrailingBackslash(QDir::currentPath());
    // Many lambdas hold references to locals such as facts and folder. That works because b is
    // expanded before this function returns; a Bindings object must not outlive them.
    Bindings b;
    b.bind("#Index#", [=] { return QString::number(index); });
    b.bind("#IndexComma#", [=] { return IntToStrThousands(index); });
    b.bind("#hour#", [=] { return twoDigits(now.time().hour()); });
    b.bind("#Minute#", [=] { return twoDigits(now.time().minute()); });
    b.bind("#Second#", [=] { return twoDigits(now.time().second()); });
    b.bind("#Day#", [=] { return twoDigits(now.date().day()); });
    b.bind("#Month#", [=] { return twoDigits(now.date().month()); });
    b.bind("#Year#", [=] { return twoDigits(now.date().year()); });
    b.bind("#MD5#", [&] { return facts.md5(); });
    b.bind("#SHA1#", [&] { return facts.sha1(); });
    b.bind("#CRC32#", [&] { return facts.crc32Text(); });
    b.bind("#Size#", [&] { return QString::number(facts.size()); });
    b.bind("#SizeComma#", [&] { return IntToStrThousands(facts.size()); });
    b.bind("#Width#", [&] { return QString::number(facts.width()); });
    b.bind("#WidthComma#", [&] { return IntToStrThousands(facts.width()); });
    b.bind("#Height#", [&] { return QString::number(facts.height()); });
    b.bind("#HeightComma#", [&] { return IntToStrThousands(facts.height()); });
    b.bind("#FilePart#", [&] { return exists ? asNameComponent(fileName) : QString(); });
    b.bind("#FilePartNoExt#", [&] { return exists ? asNameComponent(QFileInfo(fileName).completeBaseName()) : QString(); });
    // Path, drive and parent tokens keep their separators on purpose, since they stand for whole
    // paths. The tokens that stand for a single name go through asNameComponent().
    b.bind("#PathPart#", [&] { return folder; });
    b.bind("#DrivePart#", [&] { return exists ? driveOf(filePath) : QString(); });
    b.bind("#PathCurrent#", [&] { return asNameComponent(QDir(folder).dirName()); });
    b.bind("#PathParent#", [&] { return parentFolderOf(folder); });
    b.bind("#ExtPart#", [&] { return asNameComponent(suffixWithDot(filePath)); });
    return b.expand(mask, kRenameTokens);
}

QString ExpandFileMacros(const QString& filePath, const QString& mask, int index, const TMacroEnvironment& env)
{
    FileFacts facts(filePath, mask);
    // Unlike ExpandRenameMask, a missing file leaves the whole mask as it is, including tokens
    // that need no file, such as "{index}".
    if (!facts.exists())
        return mask;
    const QLocale locale = env.Locale;
    const QDateTime now = nowOf(env);
    // Where the locale writes "24/03/2025 14:05:09", this gives "24032025 140509". The space
    // stays, as do other separators a locale may use, such as dots.
    auto compactDateTime = [locale](const QDateTime& dt) {
        QString s = localeDateTime(dt, locale);
        s.remove(QLatin1Char('/'));
        s.remove(QLatin1Char(':'));
        return s;
    };
    // The validity test matters: without it a photo with no such date would yield the single space
    // that joins date and time.
    auto exifDateText = [locale](const QDateTime& dt) {
        return dt.isValid() ? asNameComponent(StripInvalidFileChars(localeDateTime(dt, locale))) : QString();
    };
    // EXIF text is free text stored in the image, so it may hold separators or other characters
    // that do not fit in a name.
    auto exifText = [](const QString& s) { return asNameComponent(StripInvalidFileChars(s)); };
    const QFileInfo& fi = facts.info();
    Bindings b;
    // This is the full path. The comic macro of the same name gives only the base name without
    // folder or extension.
    b.bind("{filename}", [&] { return filePath; });
    b.bind("{filenamepart}", [&] { return asNameComponent(fi.completeBaseName()); });
    b.bind("{filenamepath}", [&] { return AddTrailingBackslash(fi.absolutePath()); });
    b.bind("{filenameext}", [&] { return asNameComponent(suffixWithDot(filePath)); });
    b.bind("{filenamedrive}", [&] { return driveOf(filePath); });
    b.bind("{CRC32}", [&] { return facts.crc32Text(); });
    b.bind("{MD5}", [&] { return facts.md5(); });
    b.bind("{SHA1}", [&] { return facts.sha1(); });
    // Index 7 gives "07" here and "007" for "{leadhundred}".
    b.bind("{leadzero}", [=] { return padded(index, 2); });
    b.bind("{leadhundred}", [=] { return padded(index, 3); });
    b.bind("{index}", [=] { return IntToStrThousands(index); });
    b.bind("{commaindex}", [=] { return IntToStrThousands(index); });
    b.bind("{modified}", [&] { return compactDateTime(fi.lastModified()); });
    b.bind("{timestamp}", [&] { return compactDateTime(now); });
    // Not every file system records a creation time; the modification time then takes its place.
    b.bind("{created}", [&] {
        const QDateTime born = fi.birthTime();
        return compactDateTime(born.isValid() ? born : fi.lastModified());
    });
    b.bind("{exifdateoriginal}", [&] { return exifDateText(facts.properties().ExifDateTimeOriginal); });
    b.bind("{exifdatedigital}", [&] { return exifDateText(facts.properties().ExifDateTimeDigitized); });
    b.bind("{exifdatemodified}", [&] { return exifDateText(facts.properties().ExifDateTime); });
    b.bind("{imagewidth}", [&] { return QString::number(facts.width()); });
    b.bind("{imageheight}", [&] { return QString::number(facts.height()); });
    b.bind("{commaimagewidth}", [&] { return IntToStrThousands(facts.width()); });
    b.bind("{commaimageheight}", [&] { return IntToStrThousands(facts.height()); });
    b.bind("{filesize}", [&] { return QString::number(facts.size()); });
    b.bind("{commafilesize}", [&] { return IntToStrThousands(facts.size()); });
    b.bind("{formatfilesize}", [&] { return FormatByteSize(quint64(facts.size())); });
    b.bind("{exifcomment}", [&] { return exifText(facts.properties().Comment); });
    b.bind("{exifcopyright}", [&] { return exifText(facts.properties().Copyright); });
    b.bind("{exifartist}", [&] { return exifText(facts.properties().Artist); });
    b.bind("{exifcameramake}", [&] { return exifText(facts.properties().CameraMake); });
    b.bind("{exifcameramodel}", [&] { return exifText(facts.properties().CameraModel); });
    return b.expand(mask, kFileTokens);
}

// There is no existence test, so the path tokens are worked out from the path even when the
// archive is missing; the checksums are then empty. The environment is unnamed because no token of
// this table depends on time or locale.
QString ExpandComicMacros(const QString& archivePath, const QString& mask, const QString& series, int pageCount,
    int volume, const TMacroEnvironment&)
{
    FileFacts facts(archivePath, mask);
    const QFileInfo& fi = facts.info();
    const QString folder = AddTrailingBackslash(fi.absolutePath());
    // For "/comics/Robots/01.cbz" the folder is "/comics/Robots/" and the parent "/comics/", so
    // "{pathname}" gives "Robots" and "{parentname}" gives "comics".
    const QString parent = parentFolderOf(folder);
    // Lowered once for both uses: "{ext}" gives ".cbz" for "01.CBZ", and the comparisons in
    // "{format}" need only one spelling.
    const QString ext = suffixWithDot(archivePath).toLower();
    Bindings b;
    b.bind("{filename}", [&] { return asNameComponent(fi.completeBaseName()); });
    b.bind("{path}", [&] { return folder; });
    b.bind("{fileext}", [&] { return asNameComponent(ext); });
    b.bind("{ext}", [&] { return asNameComponent(ext); });
    b.bind("{drive}", [&] { return driveOf(archivePath); });
    b.bind("{pathname}", [&] { return asNameComponent(QDir(folder).dirName()); });
    b.bind("{pathparent}", [&] { return parent; });
    b.bind("{parent}", [&] { return parent; });
    b.bind("{pathparentname}", [&] { return asNameComponent(QDir(parent).dirName()); });
    b.bind("{parentname}", [&] { return asNameComponent(QDir(parent).dirName()); });
    b.bind("{pages}", [=] { return QString::number(pageCount); });
    b.bind("{pagescomma}", [=] { return IntToStrThousands(pageCount); });
    b.bind("{volume}", [=] { return QString::number(volume); });
    b.bind("{volumecomma}", [=] { return IntToStrThousands(volume); });
    b.bind("{series}", [&] { return asNameComponent(series); });
    b.bind("{crc32}", [&] { return facts.crc32Text(); });
    b.bind("{md5}", [&] { return facts.md5(); });
    b.bind("{sha1}", [&] { return facts.sha1(); });
    // Judged by the extension alone; the archive is not opened.
    b.bind("{format}", [&] {
        if (ext == QLatin1String(".cbz"))
            return QStringLiteral("Comic Book - Zip");
        if (ext == QLatin1String(".cbr"))
            return QStringLiteral("Comic Book - Rar");
        if (ext == QLatin1String(".cb7"))
            return QStringLiteral("Comic Book - 7Zip");
        if (ext == QLatin1String(".cpub"))
            return QStringLiteral("Comic Book  - eBook");
        return QStringLiteral("Comic Book - Unknown Format");
    });
    return b.expand(mask, kComicTokens);
}

namespace {
// The user folder a folder token stands for, ending in "/". Folders Linux desktops do not
// have (History, Recent, Favorites, Cookies, SendTo) are the home folder.
QString textMacroFolder(const QString& token)
{
    // Built on the first call and kept. The keys must be lower case because the token is lowered
    // before the look-up; the values are the names passed to GetShellFolder().
    static const QHash<QString, QString> kShellNames = {
        {QStringLiteral("{appdata}"), QStringLiteral("AppData")}, {QStringLiteral("{desktop}"), QStringLiteral("Desktop")},
        {QStringLiteral("{personal}"), QStringLiteral("Personal")}, {QStringLiteral("{startup}"), QStringLiteral("Startup")},
        {QStringLiteral("{fonts}"), QStringLiteral("Fonts")}, {QStringLiteral("{history}"), QStringLiteral("History")},
        {QStringLiteral("{recent}"), QStringLiteral("Recent")}, {QStringLiteral("{startmenu}"), QStringLiteral("Start Menu")},
        {QStringLiteral("{favorites}"), QStringLiteral("Favorites")}, {QStringLiteral("{cache}"), QStringLiteral("Cache")},
        {QStringLiteral("{cookies}"), QStringLiteral("Cookies")}, {QStringLiteral("{mymusic}"), QStringLiteral("My Music")},
        {QStringLiteral("{mypictures}"), QStringLiteral("My Pictures")}, {QStringLiteral("{myvideo}"), QStringLiteral("My Video")},
        {QStringLiteral("{programs}"), QStringLiteral("Programs")}, {QStringLiteral("{sendto}"), QStringLiteral("SendTo")},
        {QStringLiteral("{templates}"), QStringLiteral("Templates")},
    };
    const QString t = token.toLower();
    if (t == QLatin1String("{windir}") || t == QLatin1String("{sysdrive}") || t == QLatin1String("{sd}"))
        return GetWindowsFolder();
    if (t == QLatin1String("{tempdir}"))
        return GetTempFolder();
    // An unlisted token gives an empty string. That includes "{tempfile}", whose binding is
    // replaced before any expansion.
    const auto it = kShellNames.find(t);
    if (it == kShellNames.end())
        return QString();
    const QString folder = GetShellFolder(*it);
    // A bare "/" is taken as "no such folder", so that the token does not point at the root of the
    // file system.
    return folder == QLatin1String("/") ? AddTrailingBackslash(QDir::homePath()) : folder;
}
} // namespace

QString ExpandTextMacros(const QString& text, const TMacroEnvironment& env)
{
    // Date and time are split from one reading of the clock. Two readings around midnight could
    // pair the old day with the new time.
    const QDateTime now = nowOf(env);
    const QLocale locale = env.Locale;
    const QDate d = now.date();
    const QTime t = now.time();
    Bindings b;
    // This loop has to run before the "{tempfile}" binding below, which is in group 0 as well and
    // must replace the one made here.
    for (const TMacroToken& tok : kTextTokens)
        if (tok.Group == 0)
            b.bind(tok.Token, [tok] { return textMacroFolder(QString::fromLatin1(tok.Token)); });
    b.bind("{tempfile}", [&] {
        // A TickCount of 0 or more is used as given; a negative one selects the monotonic clock in
        // milliseconds. Only a path is built, no file is created, and because values are cached,
        // two "{tempfile}" tokens in one text name the same path.
        const qint64 ticks = env.TickCount >= 0 ? env.TickCount : QDeadlineTimer::current().deadline();
        return GetTempFolder() + QString::number(ticks) + QStringLiteral(".tmp");
    });
    b.bind("{user}", [] { return asNameComponent(GetLoginUserName()); });
    b.bind("{computer}", [] { return asNameComponent(GetComputerNameText()); });
    b.bind("{stamp}", [&] {
        // A form of "{datetime}" without path separators or colons: "24/03/2025 14:05:09" becomes
        // "24-03-2025 14-05-09".
        QString s = localeDateTime(now, locale);
        for (QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
            s.replace(c, QLatin1Char('-'));
        return s;
    });
    // This and the next two tokens keep the locale's own separators, so they may contain "/" or
    // ":".
    b.bind("{datetime}", [&] { return localeDateTime(now, locale); });
    b.bind("{time}", [&] { return localeTime(t, locale); });
    b.bind("{date}", [&] { return localeDate(d, locale); });
    b.bind("{day}", [=] { return twoDigits(d.day()); });
    b.bind("{month}", [=] { return twoDigits(d.month()); });
    b.bind("{year}", [=] { return twoDigits(d.year()); });
    // 5 March 2025 gives "05032025" here and "20250305" for "{yearmonthday}", whose order also
    // sorts by date.
    b.bind("{daymonthyear}", [=] { return twoDigits(d.day()) + twoDigits(d.month()) + twoDigits(d.year()); });
    b.bind("{yearmonthday}", [=] { return twoDigits(d.year()) + twoDigits(d.month()) + twoDigits(d.day()); });
    b.bind("{hour}", [=] { return twoDigits(t.hour()); });
    b.bind("{minute}", [=] { return twoDigits(t.minute()); });
    b.bind("{second}", [=] { return twoDigits(t.second()); });
    b.bind("{hourmin}", [=] { return twoDigits(t.hour()) + twoDigits(t.minute()); });
    b.bind("{hourminute}", [=] { return twoDigits(t.hour()) + twoDigits(t.minute()); });
    // QDate and QLocale both number the days from 1 for Monday to 7 for Sunday, so no shift is
    // needed.
    b.bind("{dayofweek}", [&] { return locale.dayName(d.dayOfWeek(), QLocale::LongFormat); });
    // These tokens let a text contain the signs without typing them. As output is not scanned
    // again, the "#" from "{HASH}" stays a plain character.
    b.bind("{comma}", [] { return QStringLiteral(","); });
    b.bind("{semicolon}", [] { return QStringLiteral(";"); });
    b.bind("{at}", [] { return QStringLiteral("@"); });
    b.bind("{perc}", [] { return QStringLiteral("%"); });
    b.bind("{HASH}", [] { return QStringLiteral("#"); });
    return b.expand(text, kTextTokens);
}
