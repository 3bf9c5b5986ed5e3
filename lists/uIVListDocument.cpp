/*
 * Keeps an ordered list of unique image paths beside a hash from path to position, and moves it
 * between memory and one of three file forms. Loading, adopting and the bulk edits replace the
 * entries through setEntries or rebuild the hash afterwards, because each lookup by path trusts
 * the stored position. The setters signal real changes only, and the entries are in place before
 * changed() tells the views. The file date recorded at each load, adoption or save is what
 * CheckFile later compares with the disk.
 */
#include "uIVListDocument.h"

#include <QFileInfo>
#include <QSet>

#include "foundation/uAtomicWrite.h"
#include "foundation/uNativePath.h"
#include "foundation/uTextUtils.h"

namespace {

// Entries whose file was deleted from a folder that is present go; entries whose folder is
// absent (a disk that is not mounted, a Windows drive) stay, shown as missing.
QStringList dropDeleted(const QStringList& paths)
{
    QStringList out;
    out.reserve(paths.size());
    // Remembers the folder test, so a thousand missing files of one folder cost one test of that
    // folder.
    QHash<QString, bool> folderPresent;
    for (const QString& p : paths) {
        if (p.isEmpty())
            continue;
        if (PathExists(p)) {
            out << p;
            continue;
        }
        // Only the direct parent counts: with "/pics/trip" itself deleted, "/pics/trip/a.jpg" is
        // kept as missing although "/pics" is still there.
        const QString folder = QFileInfo(p).absolutePath();
        auto it = folderPresent.find(folder);
        if (it == folderPresent.end())
            it = folderPresent.insert(folder, PathIsFolder(folder));
        if (!*it)
            out << p;
    }
    return out;
}

// Lines of an INI list expanded against the list's folder, as an image list's lines are.
QStringList expand(const QString& folder, const QStringList& lines)
{
    QStringList out;
    out.reserve(lines.size());
    for (const QString& l : lines) {
        const QString p = ListLineToPath(folder, l.trimmed());
        if (!p.isEmpty())
            out << p;
    }
    return out;
}

// Each path, the last one too, ends in CR LF; an empty list gives an empty file. Written is set
// only once the write succeeded.
ListFileResult writePlain(const QString& fileName, const QStringList& paths)
{
    QByteArray bytes;
    for (const QString& p : paths) {
        AppendUtf8Lossless(bytes, p);
        bytes += "\r\n";
    }
    ListFileResult r;
    r.FileName = fileName;
    const WriteResult w = WriteFileAtomic(fileName, bytes);
    if (!w) {
        r.Status = ListFileStatus::WriteFailed;
        r.Message = w.message;
        return r;
    }
    r.Written = int(paths.size());
    return r;
}

} // namespace

// Only the text after the last dot decides: "a.LST" is Plain, while "a.lst.bak" and a name without
// extension are IVList.
IVListForm ListFormOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("lst"))
        return IVListForm::Plain;
    if (suffix == QLatin1String("vtlist"))
        return IVListForm::Ini;
    return IVListForm::IVList;
}

TIVListDocument::TIVListDocument(QObject* parent) : QObject(parent) {}

// Gives an invalid date for an untitled list or an absent file. It reads m_fileName, so callers
// set the name first.
QDateTime TIVListDocument::fileDate() const
{
    if (IsUntitled())
        return {};
    const TPathInfo fi = PathInfo(m_fileName);
    return fi.exists ? fi.modified : QDateTime();
}

void TIVListDocument::setFileName(const QString& path)
{
    if (path == m_fileName)
        return;
    m_fileName = path;
    emit fileNameChanged();
}

void TIVListDocument::SetModified(bool modified)
{
    if (modified == m_modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

// Needed after entries are removed or reordered, since positions shift. It relies on the entries
// being unique: of two equal paths the hash would hold just the later position.
void TIVListDocument::rebuildIndex()
{
    m_index.clear();
    m_index.reserve(m_entries.size());
    for (int i = 0; i < int(m_entries.size()); ++i)
        m_index.insert(m_entries.at(i), i);
}

void TIVListDocument::setEntries(QStringList entries)
{
    // One entry per path: a list naming a file twice shows it once.
    QStringList unique;
    unique.reserve(entries.size());
    QHash<QString, int> seen;
    seen.reserve(entries.size());
    for (QString& e : entries) {
        if (e.isEmpty() || seen.contains(e))
            continue;
        // The size before the append is the entry's position, so seen can become the index as it
        // is: a, b, a, c gives a=0, b=1, c=2. The insert must come before the move below, which
        // empties e.
        seen.insert(e, int(unique.size()));
        unique << std::move(e);
    }
    m_entries = std::move(unique);
    m_index = std::move(seen);
}

ListFileResult TIVListDocument::Load(const QString& path, const TListLoadOptions& options)
{
    ListFileResult r;
    r.FileName = path;
    // The file is read into a local list, so a failed load returns below without having touched
    // the document.
    QStringList paths;
    const QString folder = QFileInfo(path).absolutePath();
    switch (ListFormOf(path)) {
    case IVListForm::IVList:
        r = LoadListFile(path, paths, options);
        break;
    case IVListForm::Plain:
        // The same lines as an image list (relative lines are read against the list's folder).
        r = LoadListFile(path, paths);
        if (r.Ok())
            paths = dropDeleted(paths);
        break;
    case IVListForm::Ini:
        // ReadFilesSection hands no result to r here, so a file that exists but cannot be read is
        // turned into a failure beforehand.
        if (PathExists(path) && !QFileInfo(path).isReadable()) {
            r.Status = ListFileStatus::ReadFailed;
            r.Message = QStringLiteral("Unable to read [%1]").arg(path);
            break;
        }
        ReadFilesSection(path, paths);
        paths = dropDeleted(expand(folder, paths));
        break;
    }
    if (!r.Ok()) {
        emit failed(r.Message);
        return r;
    }
    setEntries(std::move(paths));
    setFileName(path);
    m_fileDate = fileDate();
    m_gone = false;
    SetModified(false);
    emit changed();
    emit loaded();
    return r;
}

void TIVListDocument::LoadFromList(const QStringList& paths)
{
    setEntries(paths);
    setFileName(QString());
    m_fileDate = {};
    m_gone = false;
    SetModified(false);
    emit changed();
    emit loaded();
}

void TIVListDocument::Clear() { LoadFromList({}); }

// The date is taken at this moment, so CheckFile reports only changes made to the file after the
// takeover.
void TIVListDocument::Adopt(const QString& fileName, const QStringList& entries, bool modified)
{
    setEntries(entries);
    setFileName(fileName);
    m_fileDate = fileDate();
    m_gone = false;
    SetModified(modified);
    emit changed();
    emit loaded();
}

// Failure is told by the result alone; failed() is not emitted as in Load. Recording the new date
// keeps the document's own write from showing up as Changed.
ListFileResult TIVListDocument::SaveTo(const QString& path)
{
    ListFileResult r;
    switch (ListFormOf(path)) {
    case IVListForm::IVList: r = SaveListFile(path, m_entries); break;
    case IVListForm::Plain: r = writePlain(path, m_entries); break;
    case IVListForm::Ini: r = WriteFilesSection(path, m_entries); break;
    }
    if (!r.Ok())
        return r;
    setFileName(path);
    m_fileDate = fileDate();
    m_gone = false;
    SetModified(false);
    return r;
}

int TIVListDocument::AddEntries(const QStringList& paths)
{
    int added = 0;
    for (const QString& p : paths) {
        if (p.trimmed().isEmpty() || m_index.contains(p))
            continue;
        // Indexed at once, so a path given twice in the same call is added once.
        m_index.insert(p, int(m_entries.size()));
        m_entries << p;
        ++added;
    }
    if (added) {
        SetModified(true);
        emit changed();
    }
    return added;
}

int TIVListDocument::RemoveEntries(const QStringList& paths)
{
    // A set, so a path named twice is counted once in the result.
    QSet<QString> gone;
    for (const QString& p : paths)
        if (m_index.contains(p))
            gone.insert(p);
    if (gone.isEmpty())
        return 0;
    QStringList kept;
    kept.reserve(m_entries.size() - gone.size());
    for (const QString& e : std::as_const(m_entries))
        if (!gone.contains(e))
            kept << e;
    m_entries = std::move(kept);
    rebuildIndex();
    SetModified(true);
    emit changed();
    return int(gone.size());
}

int TIVListDocument::RenameEntries(const QList<QPair<QString, QString>>& renames)
{
    int count = 0;
    for (const auto& r : renames) {
        // The index is left alone during the loop, so each old path is looked up as it stood
        // before the call. That lets a swap work: with a, b the renames a to b and b to a give b,
        // a.
        const int i = m_index.value(r.first, -1);
        if (i < 0 || r.first == r.second || r.second.isEmpty())
            continue;
        m_entries[i] = r.second;
        ++count;
    }
    if (!count)
        return 0;
    // Drops duplicates the renames made and rebuilds the index; the earlier place survives. The
    // argument is a copy, so passing the member itself is fine.
    setEntries(m_entries);
    SetModified(true);
    emit changed();
    return count;
}

// With entries a, b, c, d the order c, x, a, c gives c, a, b, d. The modified flag is left as it
// is, and an order that changes nothing emits nothing.
void TIVListDocument::SetOrder(const QStringList& order)
{
    QStringList next;
    next.reserve(m_entries.size());
    QSet<QString> placed;
    for (const QString& p : order)
        if (m_index.contains(p) && !placed.contains(p)) {
            placed.insert(p);
            next << p;
        }
    for (const QString& e : std::as_const(m_entries))
        if (!placed.contains(e))
            next << e;
    if (next == m_entries)
        return;
    m_entries = std::move(next);
    rebuildIndex();
    emit changed();
}

TIVListDocument::FileState TIVListDocument::CheckFile()
{
    if (IsUntitled())
        return FileState::Unchanged;
    const TPathInfo fi = PathInfo(m_fileName);
    if (!fi.exists || !fi.isFile) {
        if (m_gone)
            return FileState::Unchanged;
        m_gone = true;
        return FileState::Gone;
    }
    if (m_gone) {
        // Back again (restored, or written anew): that is a change.
        m_gone = false;
        m_fileDate = fi.modified;
        return FileState::Changed;
    }
    // Any difference counts, also an older date, as when a backup is copied back. Storing the new
    // date makes each change reported once.
    if (fi.modified != m_fileDate) {
        m_fileDate = fi.modified;
        return FileState::Changed;
    }
    return FileState::Unchanged;
}

void TIVListDocument::AcceptFileDate()
{
    m_fileDate = fileDate();
}
