/*
 * Translates between the INI text of a collection file and the records the program works with.
 * Readers supply a default for a missing key and clamp most numbers with a fixed range; writers
 * flatten free text to one line and change only the INI object they are given, so saving is left
 * to the caller. A section key ties the parts together: it names the section itself, and with a
 * suffix its contents list and the section of each image. Image functions check that combined name
 * before using it, because a file name can hold characters a section header cannot.
 */
#include "uCollectionFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QtDebug>

#include "uBigIni.h"
#include "uFileUtils.h"
#include "uTextUtils.h"

namespace K = CollectionKeys;

namespace {
const QString kCount = QStringLiteral("Count");

// The locale's short date form with the year widened to four digits.
QString shortFormat()
{
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    // The whole run of y is replaced, so "d.M.yy" becomes "d.M.yyyy" and a form that already has
    // four digits stays the same.
    static const QRegularExpression years(QStringLiteral("y+"));
    f.replace(years, QStringLiteral("yyyy"));
    return f;
}

QString trimmedOr(const QString& value, const QString& def) { return value.trimmed().isEmpty() ? def : value; }
}  // namespace

QString CollectionDateText(const QDate& date)
{
    // An invalid date is written as today's date, so an unset field does not end up as an empty
    // text.
    return QLocale().toString(date.isValid() ? date : QDate::currentDate(), shortFormat());
}

QDate ParseCollectionDate(const QString& text, const QDate& def)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return def;
    QDate d = QLocale().toDate(t, shortFormat());
    if (d.isValid())
        return d;
    d = QLocale().toDate(t, QLocale::ShortFormat);
    if (d.isValid() && d.year() < 100)
        d = d.addYears(2000);
    if (d.isValid())
        return d;
    // The order decides ambiguous dates that the locale forms did not match: "5/3/2024" is taken
    // as 5 March, while "12/25/2024" fails the first pattern, having no month 25, and is read by
    // the second as 25 December.
    for (const char* f : {"d/M/yyyy", "M/d/yyyy", "yyyy-MM-dd", "d.M.yyyy", "d-M-yyyy", "yyyy/M/d"}) {
        d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    return def;
}

void ReadCollectionProperties(const TBigIniFile& ini, recCollectionProperties& p)
{
    const QString user = GetLoginUserName();
    p.Title = ini.ReadString(K::Properties, QStringLiteral("Title"), QString());
    p.Author = ini.ReadString(K::Properties, QStringLiteral("Author"), user);
    p.EMail = ini.ReadString(K::Properties, QStringLiteral("EMail"), user + QStringLiteral("@<Your Server>.com"));
    p.Website = ini.ReadString(K::Properties, QStringLiteral("Website"), QStringLiteral("http://"));
    p.Copyright = ini.ReadString(K::Properties, QStringLiteral("Copyright"), QStringLiteral("Copyright © 202X, Original Owners"));
    p.Tags = ini.ReadString(K::Properties, QStringLiteral("Tags"), QString());
    const QDate fixed(1990, 1, 1);
    // A missing or unreadable creation date counts as today; the other two fall back to the fixed
    // 1 January 1990, which does not change from one reading to the next.
    p.CreatedOn = ParseCollectionDate(ini.ReadString(K::Properties, QStringLiteral("CreatedOn"), QString()), QDate::currentDate());
    p.ModifiedOn = ParseCollectionDate(ini.ReadString(K::Properties, QStringLiteral("ModifiedOn"), QString()), fixed);
    p.PublishedOn = ParseCollectionDate(ini.ReadString(K::Properties, QStringLiteral("PublishedOn"), QString()), fixed);
    p.NSFW = ini.ReadBool(K::Properties, QStringLiteral("NSFW"), false);
    p.GUID = ini.ReadString(K::Properties, QStringLiteral("GUID"), QString());
}

// The ModifiedOn in the record is ignored: today goes into the file and the record keeps its old
// value. Notes and License are not written here either.
void WriteCollectionProperties(TBigIniFile& ini, const recCollectionProperties& p, const QDate& today)
{
    ini.WriteString(K::Properties, QStringLiteral("GUID"), p.GUID);
    ini.WriteString(K::Properties, QStringLiteral("Title"), FlattenToOneLine(p.Title));
    ini.WriteString(K::Properties, QStringLiteral("Author"), FlattenToOneLine(p.Author));
    ini.WriteString(K::Properties, QStringLiteral("EMail"), FlattenToOneLine(p.EMail));
    ini.WriteString(K::Properties, QStringLiteral("Website"), FlattenToOneLine(p.Website));
    ini.WriteString(K::Properties, QStringLiteral("Copyright"), FlattenToOneLine(p.Copyright));
    ini.WriteString(K::Properties, QStringLiteral("Tags"), FlattenToOneLine(p.Tags));
    ini.WriteString(K::Properties, QStringLiteral("CreatedOn"), CollectionDateText(p.CreatedOn));
    ini.WriteString(K::Properties, QStringLiteral("ModifiedOn"), CollectionDateText(today));
    ini.WriteString(K::Properties, QStringLiteral("PublishedOn"), CollectionDateText(p.PublishedOn));
    ini.WriteBool(K::Properties, QStringLiteral("NSFW"), p.NSFW);
}

QStringList CollectionSectionKeys(const TBigIniFile& ini)
{
    QStringList keys;
    ini.ReadNumberedList(K::Sections, keys);
    return keys;
}

QString CollectionSectionName(const TBigIniFile& ini, const QString& key)
{
    return ini.ReadString(key, QStringLiteral("Name"), QString());
}

// Sorts an entry into one of three kinds: absolute Linux path, Windows drive or network path, or a
// path relative to the collection's folder. The Windows test must come before the relative case,
// or "C:\Pics\a.jpg" would be joined to the folder.
QString CollectionEntryToPath(const QString& collectionFolder, const QString& entry)
{
    const QString e = entry.trimmed();
    if (e.isEmpty())
        return QString();
    if (e.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(e);
    // A Windows drive or network path stays as written, with "/" separators.
    if ((e.size() >= 3 && e[0].isLetter() && e[1] == QLatin1Char(':') && (e[2] == QLatin1Char('\\') || e[2] == QLatin1Char('/')))
        || e.startsWith(QLatin1String("\\\\"))) {
        QString p = e;
        p.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return p;
    }
    const QString base = EnsureTrailingBackslash(collectionFolder);
    if (e.contains(QLatin1Char('\\'))) {
        // A Linux name may hold a backslash; otherwise it separates folders as on Windows.
        const QString literal = QDir::cleanPath(base + e);
        // The disk decides. In folder /data, the entry "sub\a.jpg" means a file of exactly that
        // name if one exists, otherwise /data/sub/a.jpg. The result can therefore change when
        // files are added or removed.
        if (QFileInfo::exists(literal))
            return literal;
        QString converted = e;
        converted.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return QDir::cleanPath(base + converted);
    }
    return QDir::cleanPath(base + e);
}

QStringList ReadCollectionContents(const TBigIniFile& ini, const QString& collectionFile, const QString& key)
{
    QStringList entries;
    // Without a key the section name below would be the bare "_Contents".
    if (key.isEmpty())
        return entries;
    ini.ReadNumberedList(key + K::ContentsSuffix, entries);
    const QString folder = QFileInfo(collectionFile).absolutePath();
    // Entries are converted in place, so their order and number stay the same; a blank one becomes
    // an empty string and is not removed.
    for (QString& e : entries)
        e = CollectionEntryToPath(folder, e);
    return entries;
}

int CountCollectionImages(const TBigIniFile& ini, const QString& fileName)
{
    // The name is only tested for being empty; the figures come from the INI object, which may
    // hold changes not yet saved.
    if (fileName.isEmpty())
        return 0;
    int total = 0;
    // The stored counts are added without reading the lists. A negative count adds nothing: 10, -1
    // and 5 give 15. A key listed twice is counted twice.
    for (const QString& key : CollectionSectionKeys(ini))
        total += qMax(0, ini.ReadInteger(key + K::ContentsSuffix, kCount, 0));
    return total;
}

int SectionImageCount(const QString& fileName, const QString& key)
{
    if (!QFileInfo(fileName).isFile())
        return -1;
    TBigIniFile ini(fileName);
    // -1 stands for a missing "Count" as well as a missing file, which keeps both apart from a
    // section with 0 images.
    return ini.ReadInteger(key + K::ContentsSuffix, kCount, -1);
}

recSectionRecord ReadSectionRecord(const TBigIniFile& ini, const QString& key)
{
    recSectionRecord s;
    s.Key = key;
    s.Name = ini.ReadString(key, QStringLiteral("Name"), QString());
    // Clamped to the SectionMarker values, so a stored 7 is read as 3 and a negative number as 0.
    s.ImageIndex = qBound(0, ini.ReadInteger(key, QStringLiteral("ImageIndex"), 0), 3);
    s.StateIndex = ini.ReadInteger(key, QStringLiteral("StateIndex"), -1);
    s.Tags = ini.ReadString(key, QStringLiteral("Tags"), QString());
    s.LastIndex = ini.ReadInteger(key, QStringLiteral("LastIndex"), -1);
    s.LastCollection = ini.ReadString(key, QStringLiteral("LastCollection"), QString());
    return s;
}

// Name is not among the keys written, so a changed s.Name is not stored by this call. ImageIndex
// goes out unclamped; ReadSectionRecord limits it on the next read.
void WriteSectionState(TBigIniFile& ini, const recSectionRecord& s)
{
    ini.WriteInteger(s.Key, QStringLiteral("LastIndex"), s.LastIndex);
    ini.WriteInteger(s.Key, QStringLiteral("ImageIndex"), s.ImageIndex);
    ini.WriteInteger(s.Key, QStringLiteral("StateIndex"), s.StateIndex);
    ini.WriteString(s.Key, QStringLiteral("LastCollection"), s.LastCollection);
    ini.WriteString(s.Key, QStringLiteral("Tags"), FlattenToOneLine(s.Tags).toUpper());
}

recSectionProperties ReadSectionProperties(const TBigIniFile& ini, const QString& key, const recCollectionProperties& coll)
{
    recSectionProperties p;
    p.Author = ini.ReadString(key, QStringLiteral("Author"), coll.Author);
    p.Summary = ini.ReadString(key, QStringLiteral("Summary"), QString());
    p.Category = ini.ReadString(key, QStringLiteral("Category"), QString());
    p.SubCategory = ini.ReadString(key, QStringLiteral("SubCategory"), QString());
    p.Rating = qBound(0, ini.ReadInteger(key, QStringLiteral("Rating"), 0), 10);
    p.Featured = ini.ReadString(key, QStringLiteral("Featured"), QString());
    p.URL = ini.ReadString(key, QStringLiteral("URL"), QStringLiteral("http://"));
    p.Email = ini.ReadString(key, QStringLiteral("Email"), QStringLiteral("<Your Name>@<Your Server>.com"));
    p.Desc = ini.ReadString(key, QStringLiteral("Desc"), QString());
    p.Bio = ini.ReadString(key, QStringLiteral("Bio"), QString());
    p.AssociatedDir = ini.ReadString(key, QStringLiteral("AssociatedDir"), QString());
    p.Copyright = ini.ReadString(key, QStringLiteral("Copyright"), coll.Copyright);
    return p;
}

void WriteSectionProperties(TBigIniFile& ini, const QString& key, const recSectionProperties& p)
{
    ini.WriteString(key, QStringLiteral("Author"), FlattenToOneLine(p.Author));
    ini.WriteString(key, QStringLiteral("Summary"), FlattenToOneLine(p.Summary));
    ini.WriteString(key, QStringLiteral("Category"), FlattenToOneLine(p.Category));
    ini.WriteString(key, QStringLiteral("SubCategory"), FlattenToOneLine(p.SubCategory));
    // The same 0..10 range applies on reading, so a rating of 12 is stored as 10.
    ini.WriteInteger(key, QStringLiteral("Rating"), qBound(0, p.Rating, 10));
    ini.WriteString(key, QStringLiteral("Featured"), FlattenToOneLine(p.Featured));
    ini.WriteString(key, QStringLiteral("URL"), FlattenToOneLine(p.URL));
    ini.WriteString(key, QStringLiteral("Email"), FlattenToOneLine(p.Email));
    ini.WriteString(key, QStringLiteral("Desc"), FlattenToOneLine(p.Desc));
    ini.WriteString(key, QStringLiteral("Bio"), FlattenToOneLine(p.Bio));
    // A blank folder is stored as empty text, without a separator being added that would make it
    // look like a path.
    const QString dir = p.AssociatedDir.trimmed().isEmpty() ? QString() : EnsureTrailingBackslash(FlattenToOneLine(p.AssociatedDir));
    ini.WriteString(key, QStringLiteral("AssociatedDir"), dir);
    ini.WriteString(key, QStringLiteral("Copyright"), FlattenToOneLine(p.Copyright));
}

QString ImagePropertiesSection(const QString& key, const QString& imagePath)
{
    // Both separators count, so "/pics/a.jpg" and "C:\pics\a.jpg" with key S1 both give
    // "S1_a.jpg". With no separator the index is -1 and mid(0) takes the whole text. Images of the
    // same file name in different folders of one section share one set of properties.
    const int slash = qMax(imagePath.lastIndexOf(QLatin1Char('/')), imagePath.lastIndexOf(QLatin1Char('\\')));
    return key + QLatin1Char('_') + imagePath.mid(slash + 1);
}

recImageProperties ReadImageProperties(const TBigIniFile& ini, const QString& key, const QString& imagePath)
{
    recImageProperties p;
    const QString sec = ImagePropertiesSection(key, imagePath);
    // Only the last extension is dropped: "trip.day1.jpg" gives the caption "trip.day1".
    const QString base = QFileInfo(imagePath).completeBaseName();
    // WriteImageProperties stores nothing under such a name, so there is nothing to look up and
    // the record keeps its defaults apart from the caption.
    if (!IsStorableSectionName(sec)) {
        p.Caption = base;
        return p;
    }
    p.Caption = ini.ReadString(sec, QStringLiteral("Caption"), base);
    p.Rating = qBound(0, ini.ReadInteger(sec, QStringLiteral("Rating"), 0), 10);
    // A negative size becomes 0, which callers take as not stored.
    p.Width = qMax(0, ini.ReadInteger(sec, QStringLiteral("Width"), 0));
    p.Height = qMax(0, ini.ReadInteger(sec, QStringLiteral("Height"), 0));
    p.ColorTag = qBound(-1, ini.ReadInteger(sec, QStringLiteral("ColorTag"), -1), 5);
    p.MD5 = ini.ReadString(sec, QStringLiteral("MD5"), QString()).trimmed();
    p.Description = ini.ReadString(sec, QStringLiteral("Description"), QString());
    p.Tags = ini.ReadString(sec, QStringLiteral("Tags"), QString());
    return p;
}

void WriteImageProperties(TBigIniFile& ini, const QString& key, const QString& imagePath, const recImageProperties& p)
{
    const QString sec = ImagePropertiesSection(key, imagePath);
    if (!IsStorableSectionName(sec)) {
        qWarning().noquote() << "Image properties not stored: the file name cannot name an INI section:" << imagePath;
        return;
    }
    ini.WriteString(sec, QStringLiteral("Caption"), FlattenToOneLine(p.Caption));
    ini.WriteInteger(sec, QStringLiteral("Rating"), qBound(0, p.Rating, 10));
    ini.WriteInteger(sec, QStringLiteral("Width"), p.Width);
    ini.WriteInteger(sec, QStringLiteral("Height"), p.Height);
    ini.WriteInteger(sec, QStringLiteral("ColorTag"), qBound(-1, p.ColorTag, 5));
    ini.WriteString(sec, QStringLiteral("MD5"), p.MD5.trimmed());
    // Flattening comes before the cut, so a run of line breaks uses up one of the 2048 characters.
    ini.WriteString(sec, QStringLiteral("Description"), FlattenToOneLine(p.Description).left(2048));
    // Tags are stored in upper case, so a record with lower-case tags does not compare equal to
    // the one read back.
    ini.WriteString(sec, QStringLiteral("Tags"), FlattenToOneLine(p.Tags).toUpper());
}

// Touches only these four keys, so a caption, rating or tags already stored for the image stay.
// Size has no field in recImageProperties, and ReadImageProperties does not return it.
void WriteImageData(TBigIniFile& ini, const QString& key, const QString& imagePath, int width, int height, qint64 size,
                    const QString& md5)
{
    const QString sec = ImagePropertiesSection(key, imagePath);
    if (!IsStorableSectionName(sec)) {
        qWarning().noquote() << "Image data not stored: the file name cannot name an INI section:" << imagePath;
        return;
    }
    ini.WriteInteger(sec, QStringLiteral("Width"), width);
    ini.WriteInteger(sec, QStringLiteral("Height"), height);
    // Written as text to keep the full 64-bit value; 3000000000 bytes, for example, is beyond a
    // 32-bit int.
    ini.WriteString(sec, QStringLiteral("Size"), QString::number(size));
    ini.WriteString(sec, QStringLiteral("MD5"), md5);
}

bool IsStorableSectionName(const QString& name)
{
    // A "]" would close the section header early and a line break would split it over two lines.
    for (QChar c : name)
        if (c == QLatin1Char(']') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return false;
    // An empty name is refused as well.
    return !name.isEmpty();
}

QString FlattenToOneLine(const QString& text)
{
    // Text without line breaks, the usual case, is returned as it is and skips the regular
    // expression.
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    // The whole run is matched, so "a\r\n\r\nb" becomes "a b" with a single space. Breaks at
    // either end also leave a space, as nothing is trimmed.
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    QString t = text;
    t.replace(breaks, QStringLiteral(" "));
    return t;
}
