/*
 * Searches a folder for images that satisfy criterion rows, and stores such rows as named presets
 * in an INI file. RunSearch first collects the candidate files with a Walker, then works out which
 * properties the rows need, reads them for each image and tests the rows one by one. Matches go
 * both into the result and, when a progress object is given, to the window through a locked list,
 * while atomics carry the stop request and the counts. A row's type is recognised by its position
 * in SearchCriterionTypes throughout.
 */
#include "uSearchInDirectories.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <dirent.h>
#include <sys/stat.h>

#include "foundation/uBigIni.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uTextUtils.h"

namespace {

// The order must stay that of SearchCriterionTypes, because typeIndex returns a position in that
// list which the switches compare with these values.
enum CritType { CtFilename, CtFileExt, CtFileSize, CtWidth, CtHeight, CtModified, CtCreated, CtMegapixel };

// The text must match exactly, case included: "File Size" gives 2, CtFileSize, while the editor's
// "Filesize" gives -1 and ends in the default branches.
int typeIndex(const QString& type) { return SearchCriterionTypes().indexOf(type); }

// The file's value compared with the row's whole number by the row's comparison.
bool compareNumber(qint64 value, const TSearchCriterion& row, QString* error)
{
    bool ok = false;
    // Only a whole number passes, with blanks around it allowed: " 1920 " is 1920, but "1.5" and
    // an empty text set the error.
    const qint64 wanted = row.Param1.trimmed().toLongLong(&ok);
    if (!ok) {
        if (error)
            *error = QStringLiteral("\"%1\" is an invalid integer").arg(row.Param1);
        return false;
    }
    // An unknown comparison is no error; the row then simply matches nothing.
    const QString how = row.Param2.trimmed();
    if (how.compare(QLatin1String("Equal To"), Qt::CaseInsensitive) == 0)
        return value == wanted;
    if (how.compare(QLatin1String("Less Than"), Qt::CaseInsensitive) == 0)
        return value < wanted;
    if (how.compare(QLatin1String("Greater Than"), Qt::CaseInsensitive) == 0)
        return value > wanted;
    return false;
}

// The file's date falls on the row's day. A row whose date cannot be read sets error, so a
// search never quietly matches nothing because of it.
bool sameDay(const QDateTime& when, const QString& param, QString* error)
{
    const QDate wanted = SearchDateFromText(param);
    if (!wanted.isValid()) {
        if (error)
            *error = QStringLiteral("\"%1\" is not a date (use year-month-day, e.g. 2026-12-17)").arg(param);
        return false;
    }
    // The day is judged in local time: 23:30 UTC on the 16th falls on the 17th in a zone one hour
    // ahead. A file without a valid date does not match.
    return when.isValid() && when.toLocalTime().date() == wanted;
}

// Inode numbers are unique within one device only, so both are needed to tell folders apart.
struct FolderId {
    quint64 dev, ino;
    bool operator==(const FolderId&) const = default;
};
size_t qHash(const FolderId& id, size_t seed = 0) { return ::qHash(id.dev, seed) ^ ::qHash(id.ino, seed); }

// files and skipped refer to the caller's lists, which must outlive the walk. One seen set serves
// the whole recursion.
struct Walker {
    TExtensionSet exts;
    bool recurse;
    QStringList& files;
    QStringList& skipped;
    const std::atomic_bool* stop;
    QSet<FolderId> seen;

    // Relaxed order is enough, since the flag announces no other data. A null stop means the walk
    // cannot be stopped.
    bool stopped() const { return stop && stop->load(std::memory_order_relaxed); }

    // folder ends in "/".
    bool walk(const QString& folder)
    {
        const QByteArray native = QFile::encodeName(folder);
        struct stat st {};
        // A folder that cannot be examined is noted and counts as walked; false is kept for a
        // stop, so one bad folder does not end the search.
        if (::stat(native.constData(), &st) != 0) {
            skipped.append(folder);
            return true;
        }
        if (seen.contains({quint64(st.st_dev), quint64(st.st_ino)}))
            return true;
        // Marked before its contents are read, so a folder that turns up again further down, for
        // example through a bind mount, is turned away.
        seen.insert({quint64(st.st_dev), quint64(st.st_ino)});
        DIR* dir = ::opendir(native.constData());
        if (!dir) {
            skipped.append(folder);
            return true;
        }
        QStringList subFolders;
        while (dirent* e = ::readdir(dir)) {
            // Leaves the loop instead of returning, so that the folder is still closed below.
            if (stopped())
                break;
            const char* n = e->d_name;
            // Skips just "." and ".."; hidden names such as ".cache" or "..a" are searched like
            // others.
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                continue;
            const QString name = QFile::decodeName(n);
            const QString path = folder + name;
            bool isDir = e->d_type == DT_DIR;
            bool isLink = e->d_type == DT_LNK;
            // Some file systems do not tell the type in the entry. lstat is used here because stat
            // would follow a link and hide that it is one.
            if (e->d_type == DT_UNKNOWN) {
                struct stat ls {};
                if (::lstat(QFile::encodeName(path).constData(), &ls) != 0)
                    continue;
                isDir = S_ISDIR(ls.st_mode);
                isLink = S_ISLNK(ls.st_mode);
            }
            if (isLink) {
                // A link is listed when it leads to a file; a link to a folder is not entered.
                struct stat ts {};
                // A link whose target is gone fails here too and is left out. One that leads to a
                // file goes on to the extension test under its own name, not the target's.
                if (::stat(QFile::encodeName(path).constData(), &ts) != 0 || S_ISDIR(ts.st_mode))
                    continue;
            }
            if (isDir) {
                if (recurse)
                    subFolders.append(path + QLatin1Char('/'));
                continue;
            }
            // Blanks around the name are ignored for the test only: "a.jpg " counts as "a.jpg",
            // but the path listed keeps the real name.
            if (exts.ContainsFile(name.trimmed()))
                files.append(path);
        }
        ::closedir(dir);
        // Sub-folders are searched after the folder's own files, so the walk holds one open
        // folder at a time however deep the tree is.
        for (const QString& sub : subFolders) {
            if (stopped())
                return false;
            // The result can be ignored, because a stop inside the sub-folder is seen by the next
            // stopped() test.
            walk(sub);
        }
        return !stopped();
    }
};

} // namespace

// These texts are also what presets store, so changing one makes the rows already saved with it
// unknown.
const QStringList& SearchCriterionTypes()
{
    static const QStringList types{QStringLiteral("Filename"),      QStringLiteral("File Ext"),
                                   QStringLiteral("File Size"),     QStringLiteral("Image Width"),
                                   QStringLiteral("Image Height"),  QStringLiteral("Date Modified"),
                                   QStringLiteral("Date Created"),  QStringLiteral("Megapixel")};
    return types;
}

// Must run parallel to SearchCriterionTypes, position by position. These names are not accepted as
// a row's Type.
const QStringList& SearchCriterionEditorTypes()
{
    static const QStringList types{QStringLiteral("Filename"),      QStringLiteral("File Extension"),
                                   QStringLiteral("Filesize"),      QStringLiteral("Image Width"),
                                   QStringLiteral("Image Height"),  QStringLiteral("Date Modified"),
                                   QStringLiteral("Date Created"),  QStringLiteral("MP (Megapixel)")};
    return types;
}

// compareNumber spells out the same three texts, so the two must change together.
const QStringList& SearchComparisons()
{
    static const QStringList c{QStringLiteral("Equal To"), QStringLiteral("Less Than"),
                               QStringLiteral("Greater Than")};
    return c;
}

QString SearchFilterExtensions(int filterIndex)
{
    switch (filterIndex) {
    case 0:
        return KnownFormatsFilter;
    case 1:
        return WritableExtensionList;
    default:
        return QStringLiteral("*.*");
    }
}

QString SearchDateText(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

QDate SearchDateFromText(const QString& text)
{
    const QString t = text.trimmed();
    // The \2 asks for the same separator twice; "2026-12/17" therefore falls through to the
    // locale's short form.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,4})([-./])(\\d{1,2})\\2(\\d{1,4})$"));
    const QRegularExpressionMatch m = form.match(t);
    if (!m.hasMatch())
        return QLocale().toDate(t, QLocale::ShortFormat);
    const QString sep = m.captured(2);
    const QString first = m.captured(1), last = m.captured(4);
    const int a = first.toInt(), b = m.captured(3).toInt(), c = last.toInt();
    // Two-digit years are this century's, as the short forms that write them mean.
    const auto year = [](const QString& digits, int value) { return digits.size() <= 2 ? 2000 + value : value; };
    if (first.size() == 4)  // year first: "2026-12-17", "2026/12/17", "2026.12.17"
        return last.size() <= 2 ? QDate(a, b, c) : QDate();
    if (last.size() == 3)
        return {};
    // A year of one or two digits comes last here, never first: "26-12-17" is 26 December 2017,
    // not 2026.
    const int y = year(last, c);
    if (sep == QLatin1String("."))  // "17.12.2026"
        return QDate(y, b, a);
    // "12/17/2026" or "17/12/2026": the locale's order of day and month decides; when that
    // gives no date, the other order is tried ("17/12/2026" under a month-first locale).
    const QString shortForm = QLocale().dateFormat(QLocale::ShortFormat);
    const qsizetype d = shortForm.indexOf(QLatin1Char('d')), mo = shortForm.indexOf(QLatin1Char('M'));
    // "04/05/26" is 4 May 2026 when the day comes first and April 5 otherwise. A short form that
    // lacks either letter counts as month first.
    const bool dayFirst = d >= 0 && mo >= 0 && d < mo;
    const QDate preferred = dayFirst ? QDate(y, b, a) : QDate(y, a, b);
    return preferred.isValid() ? preferred : (dayFirst ? QDate(y, a, b) : QDate(y, b, a));
}

// The parts are combined as bits, so several rows on width and height still ask for the dimensions
// once. Rows on name, extension or size add nothing.
unsigned SearchPropertyParts(const QVector<TSearchCriterion>& rows)
{
    unsigned parts = 0;
    for (const TSearchCriterion& row : rows) {
        switch (typeIndex(row.Type)) {
        case CtWidth:
        case CtHeight:
        case CtMegapixel:
            parts |= PropDimensions;
            break;
        case CtModified:
        case CtCreated:
            parts |= PropDates;
            break;
        default:
            break;
        }
    }
    return parts;
}

// error is written when a row cannot be read but never cleared, so pass an empty string to tell
// the two kinds of false apart.
bool SearchCriterionMatches(const TSearchCriterion& row, const QString& path, const FImageProperty& prop,
                            QString* error)
{
    switch (typeIndex(row.Type)) {
    case CtFilename:
        // The whole path is searched, folders included: "cat" also matches "/pics/cats/a.jpg". An
        // empty text is refused first, as every path contains it.
        return !row.Param1.isEmpty() && path.contains(row.Param1, Qt::CaseInsensitive);
    case CtFileExt: {
        const QString ext = LowerFileExt(path);
        // Part of the extension is enough: "jp" matches both jpg and jpeg files.
        return !row.Param1.isEmpty() && !ext.isEmpty() && ext.contains(row.Param1, Qt::CaseInsensitive);
    }
    case CtFileSize:
        return compareNumber(prop.FileSize, row, error);
    case CtWidth:
        return compareNumber(prop.Width, row, error);
    case CtHeight:
        return compareNumber(prop.Height, row, error);
    case CtModified:
        return sameDay(prop.Modified, row.Param1, error);
    case CtCreated:
        return sameDay(prop.Created, row.Param1, error);
    case CtMegapixel:
        // Compared as text, not as a number: "12" matches exactly "12 mp" and not "12.0 mp".
        // Param2 plays no part.
        return !row.Param1.trimmed().isEmpty() && row.Param1.trimmed() + QStringLiteral(" mp") == prop.MegaPixels;
    default:
        return false;
    }
}

QStringList TSearchProgress::TakeNew()
{
    std::lock_guard<std::mutex> g(m_lock);
    QStringList out;
    // Swapping under the lock hands out each path once and leaves the list empty for the job to
    // fill further.
    out.swap(m_new);
    return out;
}

void TSearchProgress::Add(const QString& path)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_new.append(path);
}

bool CollectSearchFiles(const QString& folder, const QString& extensions, bool recurse, QStringList& files,
                        QStringList& skipped, const std::atomic_bool* stop)
{
    if (folder.isEmpty())
        return true;
    // The values follow the order of Walker's members; the last one is the empty seen set.
    Walker w{TExtensionSet(extensions), recurse, files, skipped, stop, {}};
    // walk joins folder and name without a separator, so the start folder needs its ending slash.
    return w.walk(EnsureTrailingBackslash(folder));
}

TSearchResult RunSearch(TSearchRequest request, TSearchProgress* progress)
{
    TSearchResult result;
    const std::atomic_bool* stop = progress ? &progress->Stop : nullptr;
    auto stopped = [&] { return stop && stop->load(); };

    QStringList files;
    if (!CollectSearchFiles(request.Folder, request.Extensions, request.Recurse, files, result.SkippedFolders, stop)
        || stopped()) {
        result.Status = SearchStatus::Stopped;
        return result;
    }
    // Set only after the complete walk; a search stopped before that leaves Total at -1.
    if (progress)
        progress->Total = int(files.size());

    const unsigned parts = SearchPropertyParts(request.Criteria);
    for (const QString& file : files) {
        if (stopped()) {
            result.Status = SearchStatus::Stopped;
            return result;
        }
        // Files that are no images count too, so Done reaches Total at the end of a full run.
        ++result.Examined;
        if (IsImageFile(file)) {
            FImageProperty prop;
            GetImageProperties(file, prop, parts);
            // With And a file is accepted until a row fails; otherwise it is refused until a row
            // hits. Either way the first deciding row ends the loop, and later rows are not
            // evaluated for that file.
            bool matched = request.And;
            for (const TSearchCriterion& row : request.Criteria) {
                // Fresh for each row, so a non-empty text can only come from this one.
                QString error;
                const bool hit = SearchCriterionMatches(row, file, prop, &error);
                // An unreadable row would fail for the other files as well, so the whole search
                // ends here. Matches found earlier stay in the result.
                if (!error.isEmpty()) {
                    result.Status = SearchStatus::Failed;
                    result.Message = error;
                    return result;
                }
                if (request.And && !hit) {
                    matched = false;
                    break;
                }
                if (!request.And && hit) {
                    matched = true;
                    break;
                }
            }
            // Without rows the loop leaves matched at its start value, true for And, so an empty
            // list of criteria is refused here.
            if (matched && !request.Criteria.isEmpty()) {
                result.Matches.append(file);
                if (progress)
                    progress->Add(file);
            }
        }
        if (progress)
            progress->Done = result.Examined;
    }
    return result;
}

QStringList ReadSearchPresetNames(const TBigIniFile& ini)
{
    QStringList names;
    ini.ReadNumberedList(QStringLiteral("SearchPresets"), names);
    return names;
}

// Stores the names only; the rows of each preset live in a section of their own and are written by
// WriteSearchPreset.
void WriteSearchPresetNames(TBigIniFile& ini, const QStringList& names)
{
    ini.WriteNumberedList(QStringLiteral("SearchPresets"), names);
}

QVector<TSearchCriterion> ReadSearchPreset(const TBigIniFile& ini, const QString& name)
{
    QStringList lines;
    ini.ReadNumberedList(QStringLiteral("SearchPreset_") + name, lines);
    QVector<TSearchCriterion> rows;
    QStringList pieces;
    for (const QString& line : lines) {
        pieces.clear();
        SplitByChar(pieces, line, QLatin1Char('|'));
        // The first three pieces are the row; whatever follows, such as the empty ones from the
        // closing bars, is ignored.
        if (pieces.size() <= 2)
            continue;
        TSearchCriterion row{pieces[0], pieces[1], pieces[2]};
        // Dates from older or Windows-made presets come in a short form: kept as the stored
        // year-month-day from here on. One that cannot be read stays as it is and is reported
        // when the search uses it.
        const int type = typeIndex(row.Type);
        if (type == CtModified || type == CtCreated) {
            const QDate date = SearchDateFromText(row.Param1);
            if (date.isValid())
                row.Param1 = SearchDateText(date);
        }
        rows.append(row);
    }
    return rows;
}

// A row is stored as "File Size|1000|Greater Than|||||". The preset's name is not entered in the
// list of names; that takes WriteSearchPresetNames.
void WriteSearchPreset(TBigIniFile& ini, const QString& name, const QVector<TSearchCriterion>& rows)
{
    QStringList lines;
    for (const TSearchCriterion& row : rows)
        lines.append(row.Type + QLatin1Char('|') + row.Param1 + QLatin1Char('|') + row.Param2
                     + QStringLiteral("|||||"));
    ini.WriteNumberedList(QStringLiteral("SearchPreset_") + name, lines);
}

// Removes the rows only; the name stays listed until the names are written without it.
void EraseSearchPreset(TBigIniFile& ini, const QString& name)
{
    ini.EraseSection(QStringLiteral("SearchPreset_") + name);
}
