/*
 * Keeps a small ini file in an image folder that lists its images, remembers the last used
 * category and holds one section of properties per image, named after the file. Each public call
 * that needs the file opens its own TDirectoryStore, so nothing is cached between calls, and the
 * ones that change it finish with UpdateFile. Reading, writing, tag collection and filtering go
 * through TSectionResolver to find the section of an image, so they agree on how names that differ
 * in case are matched.
 */
#include "uDirectoryFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <optional>

#include "foundation/uBigIni.h"
#include "foundation/uFileKinds.h"
#include "foundation/uFileUtils.h"
#include "foundation/uTextUtils.h"
#include "uBrowserListing.h"

namespace {
const QString kFiles = QStringLiteral("Files");
const QString kBrowsing = QStringLiteral("Browsing");
const QString kLastUsed = QStringLiteral("LastUsedCategory");

const QString kDescription = QStringLiteral("Description");
// Set beside a description this program stored escaped, holding the same stored text. A
// description another program wrote (or rewrote) is read as it stands, backslashes and all.
const QString kEscapedDescription = QStringLiteral("EscapedDescription");

QString fileOf(const QString& folder) { return AddTrailingBackslash(folder) + DirectoryFileName; }

// The folder's file with section names compared exactly: "A.png" and "a.png" are two files
// and keep two records.
class TDirectoryStore : public TBigIniFile {
public:
    explicit TDirectoryStore(const QString& file)
    {
        // Set before the file name is given, so that exact comparison is already in force when the
        // base class takes on the file.
        ExactSectionNames = true;
        SetFileName(file);
    }
};

// Finds the section of a file: the one named exactly like it, else one whose name differs
// only in case and names no file of the folder (a record written where names ignore case).
class TSectionResolver {
public:
    // Holds a reference to the ini object, which must outlive the resolver. Both lookup tables are
    // built on first need and then kept, so a resolver should not be reused after sections or
    // files have changed.
    TSectionResolver(const TBigIniFile& ini, const QString& dir) : m_ini(ini), m_dir(dir) {}
    // The section to read for the file; empty when there is none.
    QString Find(const QString& name)
    {
        if (m_ini.SectionExists(name))
            return name;
        if (!m_byFolded) {
            m_byFolded.emplace();
            QStringList names;
            m_ini.ReadSections(names);
            // Groups section names by their folded form: "IMG.PNG" and "Img.png" both land under
            // "img.png".
            for (const QString& n : std::as_const(names))
                (*m_byFolded)[n.toCaseFolded()] << n;
        }
        const QStringList candidates = m_byFolded->value(name.toCaseFolded());
        if (candidates.isEmpty())
            return QString();
        if (!m_present) {
            // Hidden and system files count as present too, so their records are not handed to
            // another file.
            const QStringList entries = QDir(m_dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
            m_present = QSet<QString>(entries.begin(), entries.end());
        }
        // When "a.png" is looked up and only "A.png" has a section, that section is returned if
        // the folder has no file "A.png"; if it has one, the record belongs to that file and the
        // result is empty.
        for (const QString& c : candidates)
            if (!m_present->contains(c))
                return c;
        return QString();
    }

private:
    const TBigIniFile& m_ini;
    QString m_dir;
    std::optional<QHash<QString, QStringList>> m_byFolded;
    std::optional<QSet<QString>> m_present;
};

// The file name of a listed path; lists written elsewhere may use "\\" between folders.
QString nameOf(const QString& path)
{
    // With no separator both searches give -1, so the whole text is the name; a path that ends in
    // a separator gives an empty name.
    const int cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}
}

// The position of a name is its ColorTag number, 0 for White to 5 for Yellow, which is the range
// ReadFileProperties accepts beside -1 for none.
QStringList ColorTagNames()
{
    return {QStringLiteral("White"), QStringLiteral("Black"), QStringLiteral("Red"),
            QStringLiteral("Green"), QStringLiteral("Blue"),  QStringLiteral("Yellow")};
}

QString EscapeLineBreaks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Backslashes are doubled so that a backslash followed by n in the user's text cannot be
        // mistaken for an escaped line break when it is read back.
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

QString UnescapeLineBreaks(const QString& stored)
{
    QString out;
    out.reserve(stored.size());
    for (int i = 0; i < stored.size(); ++i) {
        const QChar c = stored[i];
        // Only the three pairs EscapeLineBreaks produces are decoded. A backslash before another
        // character, or at the very end, is kept as it is.
        if (c == QLatin1Char('\\') && i + 1 < stored.size()) {
            const QChar n = stored[i + 1];
            if (n == QLatin1Char('n') || n == QLatin1Char('r') || n == QLatin1Char('\\')) {
                out += n == QLatin1Char('n') ? QChar('\n') : n == QLatin1Char('r') ? QChar('\r') : QChar('\\');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

bool IsExcludedDirectoryFolder(const QString& folder)
{
    const QString f = AddTrailingBackslash(folder);
    const QString personal = GetShellFolder(QStringLiteral("Personal"));
    const QStringList excluded{GetShellFolder(QStringLiteral("My Pictures")), personal,
                               personal + QStringLiteral("Screenshots/"), GetShellFolder(QStringLiteral("Desktop"))};
    for (const QString& e : excluded)
        if (e != QLatin1String("/") && AddTrailingBackslash(e) == f)
            return true;
    return false;
}

// Brings the stored image list in line with the folder and drops records of listed files that are
// gone. An excluded folder is reported as Skipped before its existence is checked; a folder that
// does not exist is reported as Missing. In both cases the caller's category comes back unchanged.
TDirectoryRefresh UpdateDirectoryFile(const QString& folder, const QString& lastUsedCategory)
{
    TDirectoryRefresh r;
    r.LastUsedCategory = lastUsedCategory;
    const QString dir = AddTrailingBackslash(folder);
    if (IsExcludedDirectoryFolder(dir)) {
        r.Skipped = true;
        return r;
    }
    if (!QFileInfo(dir).isDir()) {
        r.Missing = true;
        return r;
    }
    TDirectoryStore ini(fileOf(dir));
    QStringList listed;
    ini.ReadNumberedList(kFiles, listed);
    // A section belongs to a file of this folder by name: after the folder was renamed or
    // moved its listed paths point elsewhere, but the files and their records are still here.
    for (int i = listed.size() - 1; i >= 0; --i) {
        const QString name = nameOf(listed[i]);
        if (!name.isEmpty() && !QFileInfo(dir + name).isFile())
            ini.EraseSection(name);
    }
    QStringList now;
    FindFiles(dir, now, ImageExtensionList, false);
    SortCaseInsensitive(now);
    // The new list is sorted first, so the order in which files were found causes no rewrite. Full
    // paths are compared, so a moved folder gets its list written anew.
    if (now != listed)
        ini.WriteNumberedList(kFiles, now);
    // A category recorded in the folder wins; the argument is only the fallback and is not stored
    // here.
    r.LastUsedCategory = ini.ReadString(kBrowsing, kLastUsed, lastUsedCategory);
    // Asked before UpdateFile, so it tells whether there were changes to save, not how the save
    // went.
    r.Written = ini.HasChanged();
    ini.UpdateFile();
    return r;
}

// Returns default properties when the name is empty, the folder has no directory file or no
// section fits. It does not create the file.
TFileProperties ReadFileProperties(const QString& folder, const QString& fileName)
{
    TFileProperties p;
    const QString file = fileOf(folder);
    if (fileName.isEmpty() || !QFileInfo(file).isFile())
        return p;
    TDirectoryStore ini(file);
    const QString s = TSectionResolver(ini, AddTrailingBackslash(folder)).Find(fileName);
    if (s.isEmpty())
        return p;
    p.Caption = ini.ReadString(s, QStringLiteral("Caption"), QString());
    p.Rating = qBound(0, ini.ReadInteger(s, QStringLiteral("Rating"), 0), 10);
    p.Description = ini.ReadString(s, kDescription, QString());
    // Decodes only while the marker equals the description. If another program has since replaced
    // the text with C:\new, the two differ and its backslash and n stay two characters.
    if (ini.ValueExists(s, kEscapedDescription) && ini.ReadString(s, kEscapedDescription, QString()) == p.Description)
        p.Description = UnescapeLineBreaks(p.Description);
    p.Tags = ini.ReadString(s, QStringLiteral("Tags"), QString());
    p.Width = ini.ReadInteger(s, QStringLiteral("Width"), -1);
    p.Height = ini.ReadInteger(s, QStringLiteral("Height"), -1);
    p.ColorTag = ini.ReadInteger(s, QStringLiteral("ColorTag"), -1);
    // A number outside the known colors is treated as no tag, so the result can be used as an
    // index into ColorTagNames once -1 is ruled out.
    if (p.ColorTag < -1 || p.ColorTag > 5)
        p.ColorTag = -1;
    p.MD5 = ini.ReadString(s, QStringLiteral("MD5"), QString()).trimmed();
    return p;
}

// Stores the complete set of properties, so a caller that changes one field should start from what
// ReadFileProperties returned. Gives false for an empty name or a missing folder, otherwise the
// result of UpdateFile.
bool WriteFileProperties(const QString& folder, const QString& fileName, const TFileProperties& p)
{
    if (fileName.isEmpty() || !QFileInfo(AddTrailingBackslash(folder)).isDir())
        return false;
    TDirectoryStore ini(fileOf(folder));
    const QString s = fileName;
    // A record of this file under a name that differs in case moves to the exact name.
    const QString old = TSectionResolver(ini, AddTrailingBackslash(folder)).Find(fileName);
    if (!old.isEmpty() && old != s)
        ini.EraseSection(old);
    ini.WriteString(s, QStringLiteral("Caption"), StripLineBreaks(p.Caption));
    ini.WriteInteger(s, QStringLiteral("Rating"), p.Rating);
    // One-line text is stored as it stands, as other programs write it; text with line breaks
    // is stored escaped and marked so.
    if (p.Description.contains(QLatin1Char('\n')) || p.Description.contains(QLatin1Char('\r'))) {
        const QString stored = EscapeLineBreaks(p.Description);
        ini.WriteString(s, kDescription, stored);
        ini.WriteString(s, kEscapedDescription, stored);
    } else {
        ini.WriteString(s, kDescription, p.Description);
        // A marker left behind could match by chance: after "a", a break and "b" were stored as
        // a\nb, typing those four characters literally would be read back as a line break.
        ini.DeleteKey(s, kEscapedDescription);
    }
    ini.WriteString(s, QStringLiteral("Tags"), StripLineBreaks(p.Tags));
    ini.WriteInteger(s, QStringLiteral("Width"), p.Width);
    ini.WriteInteger(s, QStringLiteral("Height"), p.Height);
    ini.WriteInteger(s, QStringLiteral("ColorTag"), p.ColorTag);
    ini.WriteString(s, QStringLiteral("MD5"), p.MD5.trimmed());
    return ini.UpdateFile();
}

void SaveDirectoryFile(const QString& folder, const QString& lastUsedCategory)
{
    const QString dir = AddTrailingBackslash(folder);
    if (dir.isEmpty() || IsExcludedDirectoryFolder(dir) || !QFileInfo(dir).isDir())
        return;
    const QString file = fileOf(dir);
    // Avoids creating a file just to record an empty category. Where the file exists, an empty
    // category goes on and replaces the stored one.
    if (!QFileInfo(file).isFile() && lastUsedCategory.isEmpty())
        return;
    TDirectoryStore ini(file);
    if (ini.ReadString(kBrowsing, kLastUsed, QString()) != lastUsedCategory)
        ini.WriteString(kBrowsing, kLastUsed, lastUsedCategory);
    ini.UpdateFile();
}

// Gathers the distinct tags of the given files in order of first appearance. Case is ignored and
// the first spelling is kept: "Beach, sea" followed by "SEA" gives Beach and sea.
QStringList CollectFolderTags(const QString& folder, const QStringList& files)
{
    QStringList tags;
    const QString file = fileOf(folder);
    if (files.isEmpty() || !QFileInfo(file).isFile())
        return tags;
    TDirectoryStore ini(file);
    // One resolver serves the whole loop, so sections and folder are listed at most once however
    // many files are passed.
    TSectionResolver sections(ini, AddTrailingBackslash(folder));
    for (const QString& f : files) {
        const QString s = sections.Find(nameOf(f));
        const QString value = s.isEmpty() ? QString() : ini.ReadString(s, QStringLiteral("Tags"), QString());
        if (value.isEmpty())
            continue;
        QStringList pieces;
        SplitByChar(pieces, value, QLatin1Char(','));
        for (const QString& piece : pieces) {
            const QString t = piece.trimmed();
            if (!t.isEmpty() && !tags.contains(t, Qt::CaseInsensitive))
                tags << t;
        }
    }
    return tags;
}

// Returns the matching entries of files as they were passed in and in the same order; code serves
// the color and rating filters, tag the tag filter.
QStringList FilterFolderFiles(const QString& folder, const QStringList& files, FilterKind kind, int code,
                              const QString& tag)
{
    QStringList out;
    const QString file = fileOf(folder);
    if (!QFileInfo(file).isFile())
        return out;
    TDirectoryStore ini(file);
    TSectionResolver sections(ini, AddTrailingBackslash(folder));
    for (const QString& f : files) {
        if (f.endsWith(QLatin1Char('/')))
            continue;
        const QString s = sections.Find(nameOf(f));
        // A file without a record never matches, not even rating 0, while a record that merely
        // lacks the Rating key counts as 0.
        if (s.isEmpty())
            continue;
        bool hit = false;
        switch (kind) {
        case FilterKind::ColorTag: hit = ini.ReadInteger(s, QStringLiteral("ColorTag"), -1) == code; break;
        case FilterKind::Rating: hit = ini.ReadInteger(s, QStringLiteral("Rating"), 0) == code; break;
        case FilterKind::Tag:
            // Searches the whole Tags text, so "sea" also finds a file tagged "Seaside".
            hit = ini.ReadString(s, QStringLiteral("Tags"), QString()).contains(tag, Qt::CaseInsensitive);
            break;
        }
        if (hit)
            out << f;
    }
    return out;
}
