/*
 * Keeps an INI file that lists known collections: the numbered list "Repository" holds GUIDs in
 * order, and each GUID names a section with that collection's file name, tags, title, author and
 * NSFW flag. Functions that change it read the list, alter the list and the sections together,
 * write the list back and only then call saveStore, so the two stay in step. Lookup and reading
 * leave the file alone and give an empty result when it does not exist. Entries whose collection
 * has vanished are dropped on registering and tidying, not on reading.
 */
#include "uCollectionRepository.h"

#include <QDir>
#include <QFileInfo>

#include "foundation/uBigIni.h"
#include "foundation/uCollectionFile.h"
#include "foundation/uTextUtils.h"

namespace {
const QString kRepository = QStringLiteral("Repository");

WriteResult saveStore(TBigIniFile& ini)
{
    if (ini.UpdateFile())
        return {WriteStatus::Ok, {}};
    return {WriteStatus::Failed, ini.LastError()};
}

int indexOfGuid(const QStringList& list, const QString& guid)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].compare(guid, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void tidy(TBigIniFile& ini, QStringList& list)
{
    // Runs backwards, so removing an entry does not shift the ones still to be checked.
    for (int i = list.size() - 1; i >= 0; --i) {
        const QString file = ini.ReadString(list[i], QStringLiteral("Filename"), QString()).trimmed();
        if (RepositoryEntryGone(file)) {
            ini.EraseSection(list[i]);
            list.removeAt(i);
        }
    }
}

// Ends every piece with a comma, so calls can be chained: "cats, Dogs" adds "CATS,DOGS,".
// BuildTagCloud cuts the last comma.
void appendTags(QString& cloud, const QString& tags)
{
    QStringList pieces;
    SplitByChar(pieces, tags, QLatin1Char(','));
    for (const QString& p : pieces)
        cloud += p.trimmed().toUpper() + QLatin1Char(',');
}
}  // namespace

bool RepositoryEntryGone(const QString& filename)
{
    const QString f = filename.trimmed();
    if (f.isEmpty() || !f.startsWith(QLatin1Char('/')))
        return false;  // no name, or a Windows path: nothing here can tell
    const QFileInfo info(f);
    if (info.exists())
        return false;
    // A missing file counts as gone only when its folder is still there. With /media/usb/a.ini on
    // an unmounted drive whose folder is absent too, the entry is kept.
    return QDir(info.absolutePath()).exists();
}

QString BuildTagCloud(const QString& collectionFile)
{
    TBigIniFile coll(QFileInfo(collectionFile).isFile() ? collectionFile : QString());
    QString cloud;
    appendTags(cloud, coll.ReadString(CollectionKeys::Properties, QStringLiteral("Tags"), QString()));
    for (const QString& key : CollectionSectionKeys(coll))
        appendTags(cloud, coll.ReadString(key, QStringLiteral("Tags"), QString()));
    if (cloud.endsWith(QLatin1Char(',')))
        cloud.chop(1);
    return cloud;
}

WriteResult RegisterCollection(const QString& repoFile, const QString& collectionFile, const QString& guid)
{
    // The GUID becomes a section name below, so one that cannot be stored is refused before the
    // repository is touched.
    if (guid.trimmed().isEmpty() || !IsStorableSectionName(guid))
        return {WriteStatus::Failed, QStringLiteral("No GUID to register [") + collectionFile + QLatin1Char(']')};
    TBigIniFile ini(repoFile);
    QStringList list;
    ini.ReadNumberedList(kRepository, list);
    // A new collection goes to the front; a known one, whatever its letter case, keeps its place
    // and has its details refreshed.
    if (indexOfGuid(list, guid) < 0)
        list.insert(0, guid);
    ini.WriteString(guid, QStringLiteral("GUID"), guid);
    ini.WriteString(guid, QStringLiteral("Filename"), collectionFile);
    ini.WriteString(guid, QStringLiteral("TagCloud"), BuildTagCloud(collectionFile));
    {
        TBigIniFile coll(QFileInfo(collectionFile).isFile() ? collectionFile : QString());
        ini.WriteString(guid, QStringLiteral("Title"), FlattenToOneLine(coll.ReadString(CollectionKeys::Properties, QStringLiteral("Title"), QString())));
        ini.WriteString(guid, QStringLiteral("Author"), FlattenToOneLine(coll.ReadString(CollectionKeys::Properties, QStringLiteral("Author"), QString())));
        ini.WriteBool(guid, QStringLiteral("NSFW"), coll.ReadBool(CollectionKeys::Properties, QStringLiteral("NSFW"), false));
    }
    // Must follow the writes above, because it reads "Filename" back. The entry just registered is
    // checked as well, and is dropped again if its file is missing from an existing folder.
    tidy(ini, list);
    ini.WriteNumberedList(kRepository, list);
    return saveStore(ini);
}

WriteResult TidyCollectionRepository(const QString& repoFile)
{
    TBigIniFile ini(repoFile);
    QStringList list;
    ini.ReadNumberedList(kRepository, list);
    tidy(ini, list);
    ini.WriteNumberedList(kRepository, list);
    return saveStore(ini);
}

QString LookupCollectionGUID(const QString& repoFile, const QString& collectionFile)
{
    if (!QFileInfo(repoFile).isFile())
        return QString();
    TBigIniFile ini(repoFile);
    QStringList list;
    ini.ReadNumberedList(kRepository, list);
    // Whole paths are compared without regard to letter case, and the first match in list order
    // wins.
    const QString want = collectionFile.toUpper();
    for (const QString& g : list) {
        const QString guid = ini.ReadString(g, QStringLiteral("GUID"), QString());
        if (guid.trimmed().isEmpty())
            continue;
        if (ini.ReadString(g, QStringLiteral("Filename"), QString()).toUpper() == want)
            return guid;
    }
    return QString();
}

QList<TRepoEntry> ReadCollectionRepository(const QString& repoFile)
{
    QList<TRepoEntry> out;
    if (!QFileInfo(repoFile).isFile())
        return out;
    TBigIniFile ini(repoFile);
    QStringList list;
    ini.ReadNumberedList(kRepository, list);
    for (const QString& g : list) {
        TRepoEntry e;
        // Taken from the list, which is also the section name, and not from the "GUID" value that
        // LookupCollectionGUID returns.
        e.GUID = g;
        e.Filename = ini.ReadString(g, QStringLiteral("Filename"), QString());
        e.TagCloud = ini.ReadString(g, QStringLiteral("TagCloud"), QString());
        e.Title = ini.ReadString(g, QStringLiteral("Title"), QString());
        e.Author = ini.ReadString(g, QStringLiteral("Author"), QString());
        e.NSFW = ini.ReadBool(g, QStringLiteral("NSFW"), false);
        out << e;
    }
    return out;
}

WriteResult DeleteRepositoryEntries(const QString& repoFile, const QStringList& guids)
{
    TBigIniFile ini(repoFile);
    QStringList list;
    ini.ReadNumberedList(kRepository, list);
    for (const QString& g : guids) {
        // Searched afresh for each GUID, since earlier removals shift the positions; unknown GUIDs
        // are skipped.
        const int i = indexOfGuid(list, g);
        if (i < 0)
            continue;
        ini.EraseSection(list[i]);
        list.removeAt(i);
    }
    ini.WriteNumberedList(kRepository, list);
    return saveStore(ini);
}

QList<int> RowsWithTag(const QList<TRepoEntry>& entries, const QString& tag)
{
    QList<int> rows;
    const QString t = tag.trimmed().toUpper();
    // Every string contains the empty one, so a blank tag would otherwise select all rows.
    if (t.isEmpty())
        return rows;
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].TagCloud.toUpper().contains(t))
            rows << i;
    return rows;
}
