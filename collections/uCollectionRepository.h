#pragma once
// The collection repository ("CollectionRepo.vtcr"): one INI file per user listing every
// collection the program has met, under the collection's GUID. [Repository] is the numbered
// list of GUIDs, newest first; [<GUID>] holds GUID, Filename, TagCloud, Title, Author, NSFW.
#include <QList>
#include <QString>
#include <QStringList>

#include "foundation/uAtomicWrite.h"

struct TRepoEntry {
    QString GUID, Filename, TagCloud, Title, Author;
    bool NSFW = false;
};

// Adds or refreshes the collection's entry (a new GUID goes to the top) and tidies.
WriteResult RegisterCollection(const QString& repoFile, const QString& collectionFile, const QString& guid);
// Drops entries whose collection file is gone (see RepositoryEntryGone).
WriteResult TidyCollectionRepository(const QString& repoFile);
// An entry's file counts as gone only when its folder is there and the file is not: a file on
// a disk that is not mounted, or one written as a Windows path, keeps its entry. Entries with
// an empty file name never count as gone.
bool RepositoryEntryGone(const QString& filename);
// The upper-cased, trimmed tags of the collection and then of each section, comma-separated.
QString BuildTagCloud(const QString& collectionFile);
// The GUID of the first entry whose Filename equals the path ignoring case; empty when none.
QString LookupCollectionGUID(const QString& repoFile, const QString& collectionFile);
// Every entry in [Repository] order.
QList<TRepoEntry> ReadCollectionRepository(const QString& repoFile);
// Removes the entries of these GUIDs; the collection files are not touched.
WriteResult DeleteRepositoryEntries(const QString& repoFile, const QStringList& guids);
// The rows whose tag cloud contains the tag (trimmed, upper-cased); none for an empty tag.
QList<int> RowsWithTag(const QList<TRepoEntry>& entries, const QString& tag);
