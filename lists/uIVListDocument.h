#pragma once
// TIVListDocument: one image list, an ordered set of full paths kept in a list file. It reads
// and writes the three list forms (chosen by the file's extension), keeps the modified flag
// and the file's date for the change watch. The frames that show it (visual and tabular list)
// hold no copy of the paths: they show the entries through the browser's entry model and send
// every change here, by path.
//
// Forms by lower-cased extension:
//   ".lst"     plain list: one full path a line.
//   ".vtlist"  INI list: the numbered list of section "Files"; the file's other sections stay.
//   anything else, ".ivlist" first of all: image list, paths relative to the list's folder.
// On load, ".lst" and ".vtlist" drop entries whose file was deleted from a folder that is
// present; entries on a disk that is not mounted (their folder absent) are kept as missing,
// and every writer keeps them.
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>

#include "foundation/uListFiles.h"

enum class IVListForm { IVList, Plain, Ini };
IVListForm ListFormOf(const QString& path);

class TIVListDocument : public QObject {
    Q_OBJECT
public:
    explicit TIVListDocument(QObject* parent = nullptr);

    // Opens the file. On failure the document is left as it was and failed() is emitted.
    ListFileResult Load(const QString& path, const TListLoadOptions& options = {});
    // An untitled list holding the given paths as they are (no existence test).
    void LoadFromList(const QStringList& paths);
    // An empty untitled list.
    void Clear();
    // Takes over another view's state of a list: its file (empty when untitled), its entries
    // in the order shown and its modified flag. The file is not read.
    void Adopt(const QString& fileName, const QStringList& entries, bool modified);
    // Writes the entries atomically in the form the path's extension selects. On success the
    // document is that file, unmodified; on failure nothing changes (Modified stays).
    ListFileResult SaveTo(const QString& path);

    QString FileName() const { return m_fileName; }
    bool IsUntitled() const { return m_fileName.trimmed().isEmpty(); }
    const QStringList& Entries() const { return m_entries; }
    int Count() const { return int(m_entries.size()); }
    int IndexOf(const QString& path) const { return m_index.value(path, -1); }
    bool Contains(const QString& path) const { return m_index.contains(path); }

    bool Modified() const { return m_modified; }
    void SetModified(bool modified);

    // Appends the paths not listed yet (empty ones skipped); the number appended. Sets
    // Modified when any was.
    int AddEntries(const QStringList& paths);
    // Removes the entries naming these paths; the number removed. Sets Modified when any was.
    int RemoveEntries(const QStringList& paths);
    // Gives entries new paths (files moved or renamed, paths repaired), each keeping its
    // place; a new path already listed elsewhere merges into that entry. The number changed.
    // Sets Modified when any was.
    int RenameEntries(const QList<QPair<QString, QString>>& renames);
    // Puts the entries in this order (the same paths, e.g. as a header sort shows them);
    // paths not listed are ignored, listed ones not named keep their place after the others.
    void SetOrder(const QStringList& order);

    // The change watch. Changed: the file's date differs from the one recorded (the new date
    // is recorded). Gone: the file can no longer be read; returned once, until it reappears.
    enum class FileState { Unchanged, Changed, Gone };
    FileState CheckFile();
    // Records the file's present date as seen (the user declined a reload).
    void AcceptFileDate();

signals:
    void loaded();
    void failed(const QString& message);
    // The entries changed (added, removed, reordered, replaced).
    void changed();
    void modifiedChanged(bool modified);
    void fileNameChanged();

private:
    void setEntries(QStringList entries);
    void rebuildIndex();
    void setFileName(const QString& path);
    QDateTime fileDate() const;

    QString m_fileName;
    QStringList m_entries;
    QHash<QString, int> m_index;
    bool m_modified = false;
    QDateTime m_fileDate;
    bool m_gone = false;
};
