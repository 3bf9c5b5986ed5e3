/*
 * Reads and writes reading lists through TBigIniFile and turns their stored entries into full
 * paths. Entries stay in memory as stored, and the list's own path is not kept, so the caller
 * passes it again to resolve or save. Two of the writers change keys in the existing document,
 * while SaveNew starts from an emptied one.
 */
#include "uReadingList.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include "foundation/uBigIni.h"
#include "foundation/uFileUtils.h"
#include "foundation/uTextUtils.h"

bool TReadingList::Load(const QString& path)
{
    // Tested before any member is touched, so a failed load leaves the previous list intact.
    if (!QFileInfo(path).isFile())
        return false;
    TBigIniFile ini(path);
    Files.clear();
    ini.ReadNumberedList(QStringLiteral("Files"), Files);
    Index = ini.ReadInteger(QStringLiteral("Header"), QStringLiteral("Index"), 0);
    GUID = ini.ReadString(QStringLiteral("Header"), QStringLiteral("GUID"), QString());
    CreatedOn = ini.ReadString(QStringLiteral("Header"), QStringLiteral("CreatedOn"), QString());
    CreatedBy = ini.ReadString(QStringLiteral("Header"), QStringLiteral("CreatedBy"), QString());
    Library = ini.ReadString(QStringLiteral("Header"), QStringLiteral("Library"), QString());
    return true;
}

// Blank and rejected entries are skipped, so the result can be shorter than Files and positions
// may shift: "a.cbz", "", "b.cbz" puts b.cbz at 1, not 2.
QStringList TReadingList::ResolvedFiles(const QString& listPath, QStringList* rejected) const
{
    const QDir base = QFileInfo(listPath).absoluteDir();
    QStringList out;
    for (const QString& entry : Files) {
        QString e = entry.trimmed();
        if (e.isEmpty())
            continue;
        // Catches drive paths such as "C:\a.cbz" where the platform does not count them as
        // absolute; they would otherwise be joined to the list's folder.
        const bool windowsAbsolute = e.size() > 2 && e[1] == QLatin1Char(':') && e[0].isLetter();
        if (QDir::isAbsolutePath(e) || windowsAbsolute) {
            out << QDir::cleanPath(e);
            continue;
        }
        e.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString full = QDir::cleanPath(base.absoluteFilePath(e));
        // Needs the cleaned path, with ".." already folded. For a list in /c/lists, "x/../a.cbz"
        // passes as /c/lists/a.cbz and "..\a.cbz" fails as /c/a.cbz. The added slash keeps a
        // sibling like /c/lists2 from matching.
        if (!full.startsWith(base.absolutePath() + QLatin1Char('/'))) {
            if (rejected)
                *rejected << entry;
            continue;
        }
        out << full;
    }
    return out;
}

bool TReadingList::Save(const QString& path, QString* error) const
{
    TBigIniFile ini(path);
    ini.WriteNumberedList(QStringLiteral("Files"), Files);
    ini.WriteInteger(QStringLiteral("Header"), QStringLiteral("Index"), Index);
    const bool ok = ini.UpdateFile();
    if (!ok && error)
        *error = ini.LastError();
    return ok;
}

bool TReadingList::SaveNew(const QString& path, QString* error)
{
    // GUID and CreatedOn are replaced in this object too, and stay so even if the write fails.
    GUID = NewGUIDString();
    CreatedOn = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    if (CreatedBy.isEmpty())
        CreatedBy = GetLoginUserName();
    {
        // The old file's contents are dropped; the file is replaced only once the new one is written.
        TBigIniFile ini(path);
        ini.Clear();
        ini.WriteString(QStringLiteral("Header"), QStringLiteral("GUID"), GUID);
        ini.WriteString(QStringLiteral("Header"), QStringLiteral("CreatedOn"), CreatedOn);
        ini.WriteString(QStringLiteral("Header"), QStringLiteral("CreatedBy"), CreatedBy);
        ini.WriteString(QStringLiteral("Header"), QStringLiteral("Library"), Library);
        ini.WriteNumberedList(QStringLiteral("Files"), Files);
        ini.WriteInteger(QStringLiteral("Header"), QStringLiteral("Index"), Index);
        if (!ini.UpdateFile()) {
            if (error)
                *error = ini.LastError();
            return false;
        }
    }
    return true;
}

bool SaveReadingListIndex(const QString& path, int index)
{
    // Stops an index update from creating a list that has a header but no entries.
    if (!QFileInfo(path).isFile())
        return false;
    TBigIniFile ini(path);
    ini.WriteInteger(QStringLiteral("Header"), QStringLiteral("Index"), index);
    return ini.UpdateFile();
}
