#pragma once
// Reading lists (".tkLst"): an INI document naming comic archives in reading order and the
// position of the comic being read. Writers update the file in place, so keys they do not
// touch survive, and every write is atomic.
#include <QString>
#include <QStringList>

struct TReadingList {
    QStringList Files;   // as stored ("Files" numbered list)
    int Index = 0;       // "Header" "Index"
    QString GUID, CreatedOn, CreatedBy, Library;

    // False when the file does not exist.
    bool Load(const QString& path);
    // The entries as full paths: relative entries ("/" or "\" separated) resolve against the
    // list's folder. A relative entry that climbs out of that folder is dropped and named in
    // *rejected.
    QStringList ResolvedFiles(const QString& listPath, QStringList* rejected = nullptr) const;
    // Writes "Files" and "Header" "Index"; other keys stay. False (with *error) on failure.
    bool Save(const QString& path, QString* error = nullptr) const;
    // A new list file: the header (GUID, creation time, user, library), then Files and Index.
    bool SaveNew(const QString& path, QString* error = nullptr);
};

// Writes only "Header" "Index" of an existing list.
bool SaveReadingListIndex(const QString& path, int index);
