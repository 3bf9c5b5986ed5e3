/*
 * Keeps a collection file open as an INI store plus a list of section states and writes edits back
 * to it. Open loads the section records, while image paths are read from the store when Contents
 * first asks for them. Some edits go to the store and the file at once; others wait in dirty flags
 * and in m_pendingImages until writePending moves them into the store. The private write() then
 * updates the file if the store has changed. Sections are addressed by index, so a method that
 * reorders or removes them must also adjust m_current and the pending images.
 */
#include "uCollectionDocument.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include "foundation/uBigIni.h"
#include "foundation/uFileUtils.h"
#include "foundation/uTextUtils.h"
#include "uCollectionRepository.h"

namespace K = CollectionKeys;

namespace {
WriteResult okResult() { return {WriteStatus::Ok, {}}; }

// Builds the lookup key from the section key and the path, lowered so that two spellings of a path
// that differ in case share one pending entry.
QString pendingKey(const QString& key, const QString& path)
{
    return ImagePropertiesSection(key, path).toLower();
}

// A name is stored as one INI value on one line, so a line break in it would split the entry.
bool nameAllowed(const QString& name) { return !name.contains(QLatin1Char('\n')) && !name.contains(QLatin1Char('\r')); }
}  // namespace

TCollectionDocument::TCollectionDocument(QObject* parent) : QObject(parent) {}

TCollectionDocument::~TCollectionDocument() = default;

// Replaces the open document only after the new file has been read, so a missing or unreadable
// file leaves the current one untouched. On success the pending edits of the previous document are
// discarded, not written; call Close or Flush first to keep them.
CollectionOpenResult TCollectionDocument::Open(const QString& path, const QString& repoFile)
{
    CollectionOpenResult r;
    if (!QFileInfo(path).isFile()) {
        r.Status = CollectionOpenStatus::Missing;
        r.Message = QLatin1Char('[') + path + QStringLiteral("] - Doesn't exist!");
        return r;
    }
    auto store = std::make_unique<TBigIniFile>(path);
    if (store->LoadFailed()) {
        r.Status = CollectionOpenStatus::ReadFailed;
        r.Message = store->LastError();
        return r;
    }
    m_store = std::move(store);
    m_fileName = path;
    m_sections.clear();
    m_pendingImages.clear();
    m_current = -1;
    m_optionsDirty = false;
    ReadCollectionProperties(*m_store, m_props);
    // Notes and License read from m_store, so they can be fetched only now that it holds the new
    // file.
    m_props.Notes = Notes();
    m_props.License = License();
    // A collection without an identifier first takes the one the repository file knows for this
    // path, and gets a new one just when there is none. It is written immediately so the next open
    // finds the same value; if that write fails, the signal reports it and opening goes on.
    if (m_props.GUID.trimmed().isEmpty()) {
        QString guid = repoFile.isEmpty() ? QString() : LookupCollectionGUID(repoFile, path);
        if (guid.trimmed().isEmpty())
            guid = NewGUIDString();
        m_props.GUID = guid;
        m_store->WriteString(K::Properties, QStringLiteral("GUID"), guid);
        r.GuidAssigned = true;
        const WriteResult w = write();
        if (!w.ok())
            emit writeFailed(w.message);
    }
    const QStringList keys = CollectionSectionKeys(*m_store);
    m_sections.reserve(size_t(keys.size()));
    // The contents start as nullopt, which means not read yet, unlike an empty list, which means
    // no images.
    for (const QString& key : keys)
        m_sections.push_back({ReadSectionRecord(*m_store, key), std::nullopt, false, false});
    // Comes after the identifier was assigned, so that assignment alone does not mark the document
    // as modified.
    SetModified(false);
    emit sectionsChanged();
    return r;
}

// Writes what is pending and then drops all state, even when the write failed. No writeFailed
// signal is sent here, so the returned result is the one place where the caller learns of a
// failure.
WriteResult TCollectionDocument::Close()
{
    if (!m_store)
        return okResult();
    if (m_current >= 0)
        m_store->WriteInteger(K::Options, QStringLiteral("LastSection"), m_current);
    writeAllPending();
    const WriteResult w = write();
    m_store.reset();
    m_sections.clear();
    m_pendingImages.clear();
    m_current = -1;
    SetModified(false);
    return w;
}

// Signals just real changes of the flag, so callers may set it freely. The flag is separate from
// the dirty flags: pending contents or image properties can exist while it is false.
void TCollectionDocument::SetModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

QStringList TCollectionDocument::Notes() const
{
    QStringList l;
    if (m_store)
        m_store->ReadNumberedList(K::PropertiesNotes, l);
    return l;
}

QStringList TCollectionDocument::License() const
{
    QStringList l;
    if (m_store)
        m_store->ReadNumberedList(K::PropertiesLicense, l);
    return l;
}

int TCollectionDocument::PanelWidth() const
{
    return m_store ? m_store->ReadInteger(K::Options, QStringLiteral("PanelWidth"), -1) : -1;
}

// Returns the value held in the store, not m_current; the two differ after SelectSection until the
// pending options are written.
int TCollectionDocument::LastSection() const
{
    return m_store ? m_store->ReadInteger(K::Options, QStringLiteral("LastSection"), -1) : -1;
}

// Writes the properties to the file at once, without using the modified flag. Notes and license
// lines are flattened because each one becomes one numbered entry, and an embedded line break
// would damage the list.
WriteResult TCollectionDocument::ApplyProperties(const recCollectionProperties& props)
{
    if (!m_store)
        return okResult();
    QStringList notes, license;
    for (const QString& l : props.Notes)
        notes << FlattenToOneLine(l);
    for (const QString& l : props.License)
        license << FlattenToOneLine(l);
    m_store->WriteNumberedList(K::PropertiesNotes, notes);
    m_store->WriteNumberedList(K::PropertiesLicense, license);
    m_props = props;
    WriteCollectionProperties(*m_store, m_props);
    m_props.ModifiedOn = QDate::currentDate();
    return write();
}

int TCollectionDocument::IndexOfKey(const QString& key) const
{
    for (size_t i = 0; i < m_sections.size(); ++i)
        if (m_sections[i].Record.Key.compare(key, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Changes the current section after writing the pending edits of the one being left. Index -1
// selects none, and an index out of range or equal to the current one does nothing and returns Ok.
// A failed write is returned, but the selection still changes.
WriteResult TCollectionDocument::SelectSection(int index)
{
    if (index < -1 || index >= SectionCount() || index == m_current)
        return okResult();
    WriteResult w = okResult();
    if (m_current >= 0 && m_store) {
        writePending(m_sections[size_t(m_current)]);
        w = write();
    }
    m_current = index;
    // The new index reaches the store later, through writeAllPending or Close, so moving between
    // sections does not cause a write for the selection alone.
    m_optionsDirty = true;
    return w;
}

// Reads the paths on first use and keeps them. The returned reference points into the section
// state, so it must not be held across SetContents or any call that adds, moves or deletes
// sections. An unread section needs an open store.
const QStringList& TCollectionDocument::Contents(int section)
{
    SectionState& s = m_sections[size_t(section)];
    if (!s.Contents)
        s.Contents = ReadCollectionContents(*m_store, m_fileName, s.Record.Key);
    return *s.Contents;
}

// Answers without reading the image list: the size of a loaded list, which includes unsaved
// changes, or else the Count entry in the store. The result is -1 when that entry is missing.
int TCollectionDocument::StoredImageCount(int section) const
{
    const SectionState& s = m_sections[size_t(section)];
    if (s.Contents)
        return int(s.Contents->size());
    return m_store ? m_store->ReadInteger(s.Record.Key + K::ContentsSuffix, QStringLiteral("Count"), -1) : -1;
}

int TCollectionDocument::TotalImageCount() const
{
    int total = 0;
    // Unknown counts of -1 are taken as 0, so sections with 12, -1 and 5 images give 17.
    for (int i = 0; i < SectionCount(); ++i)
        total += qMax(0, StoredImageCount(i));
    return total;
}

// Keeps the list in memory and marks it for the next flush. An equal list is ignored, which avoids
// a needless write and signal; a section not read yet has nothing to compare with and is marked in
// any case.
void TCollectionDocument::SetContents(int section, const QStringList& paths)
{
    SectionState& s = m_sections[size_t(section)];
    if (s.Contents && *s.Contents == paths)
        return;
    s.Contents = paths;
    s.ContentsDirty = true;
    emit contentsChanged(section);
}

recImageProperties TCollectionDocument::ImageProperties(int section, const QString& path) const
{
    const QString key = m_sections[size_t(section)].Record.Key;
    // Pending values win over the store, so a reader sees an edit before it has been written.
    const auto it = m_pendingImages.constFind(pendingKey(key, path));
    if (it != m_pendingImages.cend())
        return it->Props;
    return ReadImageProperties(*m_store, key, path);
}

// Holds the edit until the section is left or everything is flushed; a second edit of the same
// image replaces the first. The entry remembers the section by index, which DeleteSection and
// MoveSection have to keep correct.
void TCollectionDocument::SetImageProperties(int section, const QString& path, const recImageProperties& p)
{
    const QString key = m_sections[size_t(section)].Record.Key;
    m_pendingImages.insert(pendingKey(key, path), {section, path, p});
}

// Goes straight into the store, bypassing the pending edits, but does not touch the file; the next
// write() carries it along.
void TCollectionDocument::SetImageData(int section, const QString& path, int width, int height, qint64 size,
                                       const QString& md5)
{
    WriteImageData(*m_store, m_sections[size_t(section)].Record.Key, path, width, height, size, md5);
}

void TCollectionDocument::SetLastIndex(int section, int index)
{
    SectionState& s = m_sections[size_t(section)];
    if (s.Record.LastIndex == index)
        return;
    s.Record.LastIndex = index;
    s.StateDirty = true;
    m_optionsDirty = true;
}

// Creates a section at the end and returns its index, or nullopt without an open store or with a
// line break in the name. The marker is clamped to 0 to 3, so 7 becomes 3 and -2 becomes 0. If
// writing fails the section stays in memory and writeFailed is sent.
std::optional<int> TCollectionDocument::AddSection(const QString& name, int marker)
{
    if (!m_store || !nameAllowed(name))
        return std::nullopt;
    SectionState s;
    s.Record.Key = NewGUIDString();
    s.Record.Name = name;
    s.Record.ImageIndex = qBound(0, marker, 3);
    // An empty list instead of nullopt, so Contents does not look in the store for a section that
    // has no list there.
    s.Contents = QStringList();
    m_store->WriteString(s.Record.Key, QStringLiteral("Name"), name);
    m_store->WriteInteger(s.Record.Key, QStringLiteral("LastIndex"), -1);
    m_store->WriteInteger(s.Record.Key, QStringLiteral("ImageIndex"), s.Record.ImageIndex);
    m_store->WriteInteger(s.Record.Key, QStringLiteral("StateIndex"), -1);
    m_sections.push_back(std::move(s));
    writeSections();
    const WriteResult w = write();
    if (!w.ok())
        emit writeFailed(w.message);
    SetModified(true);
    emit sectionsChanged();
    return SectionCount() - 1;
}

// Changes the name entry but not the key, so the contents, notes and image properties stored under
// that key stay attached.
bool TCollectionDocument::RenameSection(int section, const QString& name)
{
    if (!nameAllowed(name))
        return false;
    SectionState& s = m_sections[size_t(section)];
    s.Record.Name = name;
    m_store->WriteString(s.Record.Key, QStringLiteral("Name"), name);
    write();
    SetModified(true);
    emit sectionsChanged();
    return true;
}

void TCollectionDocument::SetSectionMarker(int section, int marker)
{
    SectionState& s = m_sections[size_t(section)];
    s.Record.ImageIndex = qBound(0, marker, 3);
    m_store->WriteInteger(s.Record.Key, QStringLiteral("ImageIndex"), s.Record.ImageIndex);
    write();
    SetModified(true);
    emit sectionsChanged();
}

void TCollectionDocument::SetSectionTags(int section, const QString& tags)
{
    SectionState& s = m_sections[size_t(section)];
    // Tags are kept as one upper-case line. They are written with the section state on the next
    // flush, unlike the name and the marker, which are written at once.
    s.Record.Tags = FlattenToOneLine(tags).toUpper();
    s.StateDirty = true;
    SetModified(true);
}

void TCollectionDocument::SetLastCollection(int section, const QString& file)
{
    SectionState& s = m_sections[size_t(section)];
    s.Record.LastCollection = file;
    m_store->WriteString(s.Record.Key, QStringLiteral("LastCollection"), file);
    write();
}

// Removes a section, whose index must be valid, along with its stored data. Pending images come
// first: those of this section are dropped, and those of later sections move down by one. Deleting
// section 1 with entries for 1 and 3 removes the first and turns the second into 2.
void TCollectionDocument::DeleteSection(int section)
{
    const QString key = m_sections[size_t(section)].Record.Key;
    for (auto it = m_pendingImages.begin(); it != m_pendingImages.end();) {
        if (it->Section == section)
            it = m_pendingImages.erase(it);
        else {
            if (it->Section > section)
                --it->Section;
            ++it;
        }
    }
    // The section's own INI sections go; per-image sections of its images go too.
    const QStringList images = Contents(section);
    for (const QString& p : images)
        m_store->EraseSection(ImagePropertiesSection(key, p));
    m_store->EraseSection(key);
    m_store->EraseSection(key + K::ContentsSuffix);
    m_store->EraseSection(key + K::NotesSuffix);
    m_sections.erase(m_sections.begin() + section);
    // The current section follows its data: with 3 selected, deleting 1 makes it 2, and deleting 3
    // itself leaves none selected.
    if (m_current == section)
        m_current = -1;
    else if (m_current > section)
        --m_current;
    writeSections();
    write();
    SetModified(true);
    emit sectionsChanged();
}

void TCollectionDocument::MoveSection(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= SectionCount() || to >= SectionCount())
        return;
    SectionState s = std::move(m_sections[size_t(from)]);
    m_sections.erase(m_sections.begin() + from);
    // The target is the final position, counted after the removal, so no correction is needed when
    // moving down the list.
    m_sections.insert(m_sections.begin() + to, std::move(s));
    // Maps an old index to its new one. Moving 1 to 3 gives 1 to 3, 2 to 1 and 3 to 2; moving 3 to
    // 1 gives 3 to 1, 1 to 2 and 2 to 3. Indexes outside that span stay the same.
    auto remap = [from, to](int i) {
        if (i == from)
            return to;
        if (from < to && i > from && i <= to)
            return i - 1;
        if (to < from && i >= to && i < from)
            return i + 1;
        return i;
    };
    for (auto& p : m_pendingImages)
        p.Section = remap(p.Section);
    if (m_current >= 0)
        m_current = remap(m_current);
    writeSections();
    write();
    SetModified(true);
    emit sectionsChanged();
}

// Adds the files of each item to a new section or, with mergeByName, to the first one whose name
// matches regardless of case. Sections added earlier in the same call can match too. Items without
// a usable name are skipped, and the result counts new sections, not merged ones.
int TCollectionDocument::AddSectionsFromFolders(const QList<FolderSection>& items, bool mergeByName)
{
    if (!m_store)
        return 0;
    int added = 0;
    for (const FolderSection& item : items) {
        const QString name = FlattenToOneLine(item.Name).trimmed();
        if (name.isEmpty())
            continue;
        int index = -1;
        for (int i = 0; mergeByName && i < SectionCount(); ++i)
            if (m_sections[size_t(i)].Record.Name.compare(name, Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
        if (index < 0) {
            SectionState s;
            s.Record.Key = NewGUIDString();
            s.Record.Name = name;
            s.Contents = QStringList();
            m_store->WriteString(s.Record.Key, QStringLiteral("Name"), name);
            m_store->WriteInteger(s.Record.Key, QStringLiteral("ImageIndex"), 0);
            m_store->WriteInteger(s.Record.Key, QStringLiteral("StateIndex"), -1);
            m_sections.push_back(std::move(s));
            index = SectionCount() - 1;
            ++added;
        }
        // Taken after the push_back above, which may move the vector's elements and would leave an
        // earlier reference dangling.
        SectionState& s = m_sections[size_t(index)];
        QStringList list = Contents(index);
        QSet<QString> known;
        for (const QString& p : list)
            known.insert(p.toLower());
        // Adds a file only if its lower-cased path is not known yet. With /a/X.jpg listed,
        // /a/x.JPG is skipped, and so are repeats within the item itself.
        for (const QString& f : item.Files)
            if (!known.contains(f.toLower())) {
                list << f;
                known.insert(f.toLower());
            }
        std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        s.Contents = list;
        s.ContentsDirty = true;
        // Sorting can put another image at the old position, so the section restarts at its first
        // one.
        s.Record.LastIndex = 0;
        s.StateDirty = true;
        if (!item.Folder.isEmpty())
            m_store->WriteString(s.Record.Key, QStringLiteral("AssociatedDir"), EnsureTrailingBackslash(item.Folder));
    }
    writeSections();
    for (SectionState& s : m_sections)
        writePending(s);
    const WriteResult w = write();
    if (!w.ok())
        emit writeFailed(w.message);
    if (!items.isEmpty())
        SetModified(true);
    emit sectionsChanged();
    return added;
}

recSectionProperties TCollectionDocument::SectionProperties(int section) const
{
    return ReadSectionProperties(*m_store, m_sections[size_t(section)].Record.Key, m_props);
}

QStringList TCollectionDocument::SectionNotes(int section) const
{
    QStringList l;
    m_store->ReadNumberedList(m_sections[size_t(section)].Record.Key + K::NotesSuffix, l);
    return l;
}

// Stores properties, notes and tags together and writes the file at once. The tags are also
// updated in the record, so a later Save does not put the old ones back. Failure is reported
// through the result alone.
WriteResult TCollectionDocument::ApplySectionProperties(int section, const recSectionProperties& p, const QStringList& notes,
                                                        const QString& tags)
{
    SectionState& s = m_sections[size_t(section)];
    WriteSectionProperties(*m_store, s.Record.Key, p);
    QStringList flat;
    for (const QString& l : notes)
        flat << FlattenToOneLine(l);
    m_store->WriteNumberedList(s.Record.Key + K::NotesSuffix, flat);
    s.Record.Tags = FlattenToOneLine(tags).toUpper();
    m_store->WriteString(s.Record.Key, QStringLiteral("Tags"), s.Record.Tags);
    return write();
}

// The order of this list is the order in which Open creates the sections, so it has to be
// rewritten whenever m_sections gains, loses or moves an element.
void TCollectionDocument::writeSections()
{
    QStringList keys;
    keys.reserve(SectionCount());
    for (const SectionState& s : m_sections)
        keys << s.Record.Key;
    m_store->WriteNumberedList(K::Sections, keys);
}

void TCollectionDocument::writeSectionRecord(const SectionState& s)
{
    m_store->WriteString(s.Record.Key, QStringLiteral("Name"), s.Record.Name);
    m_store->WriteInteger(s.Record.Key, QStringLiteral("ImageIndex"), s.Record.ImageIndex);
    m_store->WriteInteger(s.Record.Key, QStringLiteral("StateIndex"), s.Record.StateIndex);
    m_store->WriteString(s.Record.Key, QStringLiteral("Tags"), s.Record.Tags.toUpper());
}

// Moves one section's waiting edits into the store and clears their marks; the caller then calls
// write() to reach the file. The index is worked out from the address of s, so s must be the
// element inside m_sections and not a copy.
void TCollectionDocument::writePending(SectionState& s)
{
    const int index = int(&s - m_sections.data());
    for (auto it = m_pendingImages.begin(); it != m_pendingImages.end();) {
        if (it->Section == index) {
            WriteImageProperties(*m_store, s.Record.Key, it->Path, it->Props);
            it = m_pendingImages.erase(it);
        } else {
            ++it;
        }
    }
    if (s.ContentsDirty && s.Contents) {
        m_store->WriteNumberedList(s.Record.Key + K::ContentsSuffix, *s.Contents);
        s.ContentsDirty = false;
    }
    if (s.StateDirty) {
        WriteSectionState(*m_store, s.Record);
        s.StateDirty = false;
    }
}

// The last section is written only when one is selected, so deselecting keeps the previously
// stored index.
void TCollectionDocument::writeAllPending()
{
    for (SectionState& s : m_sections)
        writePending(s);
    if (m_optionsDirty && m_current >= 0) {
        m_store->WriteInteger(K::Options, QStringLiteral("LastSection"), m_current);
        m_optionsDirty = false;
    }
}

// Updates the file just when the store differs from it, so callers may call it after each step.
// m_writes counts attempts, including failed ones.
WriteResult TCollectionDocument::write()
{
    if (!m_store || !m_store->HasChanged())
        return okResult();
    ++m_writes;
    if (m_store->UpdateFile())
        return okResult();
    return {WriteStatus::Failed, m_store->LastError()};
}

// Brings pending edits to the file but leaves the modified flag alone; Save is what clears it.
WriteResult TCollectionDocument::Flush()
{
    if (!m_store)
        return okResult();
    writeAllPending();
    const WriteResult w = write();
    if (!w.ok())
        emit writeFailed(w.message);
    return w;
}

WriteResult TCollectionDocument::Save()
{
    if (!m_store)
        return okResult();
    // Without the flag, just the pending edits are written. With it, the collection properties,
    // each section record and the section order are put into the store again first. A failed write
    // keeps the flag set, so the next Save repeats all of it.
    if (m_modified) {
        WriteCollectionProperties(*m_store, m_props);
        m_props.ModifiedOn = QDate::currentDate();
        for (const SectionState& s : m_sections)
            writeSectionRecord(s);
        writeSections();
    }
    writeAllPending();
    const WriteResult w = write();
    if (w.ok())
        SetModified(false);
    else
        emit writeFailed(w.message);
    return w;
}

// Writes the complete collection to another path and continues there. All contents are loaded
// first, while the store and m_fileName still refer to the old file. If writing fails, the
// document stays on the old path and the error is returned without a signal.
WriteResult TCollectionDocument::SaveAs(const QString& path)
{
    if (!m_store)
        return okResult();
    for (int i = 0; i < SectionCount(); ++i)
        Contents(i);  // every section's paths, so the new file lists them in full
    for (SectionState& s : m_sections)
        s.ContentsDirty = true;
    WriteCollectionProperties(*m_store, m_props);
    for (const SectionState& s : m_sections)
        writeSectionRecord(s);
    writeSections();
    writeAllPending();
    const QByteArray bytes = m_store->ToBytes();
    const WriteResult w = WriteFileAtomic(path, bytes);
    if (!w.ok())
        return w;
    ++m_writes;
    // Continue on the new file, with a store read from what was written.
    auto store = std::make_unique<TBigIniFile>(path);
    m_store = std::move(store);
    m_fileName = path;
    for (SectionState& s : m_sections)
        s.ContentsDirty = false;
    SetModified(false);
    return w;
}

// Applies each rule of the form old|new to the result of the rule before, so their order matters.
// Rules with fewer than two fields are skipped and further fields are ignored. Backslashes are
// removed last, including any that a rule put in: a_b\c with the rule _|- becomes a-bc.
QString TidySectionName(const QString& text, const QStringList& rules)
{
    QString name = text;
    for (const QString& rule : rules) {
        QStringList fields;
        SplitByChar(fields, rule, QLatin1Char('|'));
        if (fields.size() >= 2)
            name = ReplaceAllText(name, fields[0], fields[1]);
    }
    return name.remove(QLatin1Char('\\'));
}
