#pragma once
// TCollectionDocument: one open collection file. It keeps one INI store on the file for as
// long as the document is open, its properties, the list of sections (in list order) and each
// section's image paths once the section has been read. Changes that the browser makes all the
// time (the image shown, per-image properties, a section's contents) are collected in memory
// and written together when the user leaves the section, closes the document, saves or calls
// Flush, so thousands of changes give one write. Structural changes (sections added, removed,
// renamed, moved, their markers) write "[Sections]" and the section records at once, so a file
// reopened after them never shows a nameless section. Save writes the properties and options;
// it writes nothing when nothing changed.
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/uAtomicWrite.h"
#include "foundation/uCollectionFile.h"

class TBigIniFile;

// A section name after tidying: each rule "<from>|<to>" (at least two fields) replaces every
// occurrence of <from> by <to>, letter case ignored, in list order; then every backslash goes.
QString TidySectionName(const QString& text, const QStringList& rules);

enum class CollectionOpenStatus { Ok, Missing, ReadFailed };

struct CollectionOpenResult {
    CollectionOpenStatus Status = CollectionOpenStatus::Ok;
    QString Message;
    bool GuidAssigned = false;  // the file had no GUID and was given one (written at once)
    bool ok() const { return Status == CollectionOpenStatus::Ok; }
};

class TCollectionDocument : public QObject {
    Q_OBJECT
public:
    explicit TCollectionDocument(QObject* parent = nullptr);
    ~TCollectionDocument() override;

    // Opens the file. A file without a GUID gets the one the repository lists for its path, else
    // a new one, written at once. repoFile may be empty (no lookup).
    CollectionOpenResult Open(const QString& path, const QString& repoFile = QString());
    // Writes the last section and position and what is pending, then releases the file.
    WriteResult Close();
    bool IsOpen() const { return m_store != nullptr; }
    QString FileName() const { return m_fileName; }
    bool Modified() const { return m_modified; }
    void SetModified(bool modified);

    const recCollectionProperties& Properties() const { return m_props; }
    // Writes [Properties_Notes], [Properties_License] and [Properties] (today as ModifiedOn).
    WriteResult ApplyProperties(const recCollectionProperties& props);
    QStringList Notes() const;
    QStringList License() const;
    // "PanelWidth" of [Options], -1 when the file has none.
    int PanelWidth() const;
    int LastSection() const;

    // Sections in list order.
    int SectionCount() const { return int(m_sections.size()); }
    const recSectionRecord& Section(int i) const { return m_sections[size_t(i)].Record; }
    int IndexOfKey(const QString& key) const;
    // The selected section (-1 none). Selecting another one writes the section left.
    int CurrentSection() const { return m_current; }
    WriteResult SelectSection(int index);

    // A section's image paths (absolute), read from the file the first time they are asked for.
    const QStringList& Contents(int section);
    // "Count" of the section's contents as the file holds it now (-1 when missing).
    int StoredImageCount(int section) const;
    int TotalImageCount() const;
    // Replaces the section's paths; written with the section's next write.
    void SetContents(int section, const QStringList& paths);

    // Per-image properties, as pending or stored.
    recImageProperties ImageProperties(int section, const QString& path) const;
    void SetImageProperties(int section, const QString& path, const recImageProperties& p);
    void SetImageData(int section, const QString& path, int width, int height, qint64 size, const QString& md5);
    void SetLastIndex(int section, int index);

    // Structure; each writes [Sections] and the records concerned at once. Names with line
    // breaks are refused (nullopt / false).
    std::optional<int> AddSection(const QString& name, int marker = smNone);
    bool RenameSection(int section, const QString& name);
    void SetSectionMarker(int section, int marker);
    void SetSectionTags(int section, const QString& tags);
    void SetLastCollection(int section, const QString& file);
    void DeleteSection(int section);
    void MoveSection(int from, int to);

    // Sections built from folders: each item's images join the section of that name (ignoring
    // case; its images are merged, without doubles; with mergeByName off, always a new section)
    // or a new one, sorted, with the folder (when given) as
    // "AssociatedDir". One file write for the whole run. Returns the number of new sections.
    struct FolderSection {
        QString Name, Folder;
        QStringList Files;
    };
    int AddSectionsFromFolders(const QList<FolderSection>& items, bool mergeByName = true);

    recSectionProperties SectionProperties(int section) const;
    QStringList SectionNotes(int section) const;
    WriteResult ApplySectionProperties(int section, const recSectionProperties& p, const QStringList& notes,
                                       const QString& tags);

    // Writes everything pending (contents, positions, image properties) in one file write.
    WriteResult Flush();
    // Properties, options, section rows and [Sections]; nothing when not modified.
    WriteResult Save();
    // Writes the whole document to another file and continues there.
    WriteResult SaveAs(const QString& path);
    // How many times the document wrote its file (tests and benchmarks).
    int WriteCount() const { return m_writes; }

signals:
    void modifiedChanged(bool modified);
    void sectionsChanged();
    void contentsChanged(int section);
    void writeFailed(const QString& message);

private:
    struct SectionState {
        recSectionRecord Record;
        std::optional<QStringList> Contents;
        bool ContentsDirty = false;
        bool StateDirty = false;
    };
    WriteResult write();
    void writeSections();
    void writeSectionRecord(const SectionState& s);
    void writePending(SectionState& s);
    void writeAllPending();
    WriteResult flushIfNeeded();

    std::unique_ptr<TBigIniFile> m_store;
    QString m_fileName;
    recCollectionProperties m_props;
    std::vector<SectionState> m_sections;
    // Pending image properties by INI section name (lower-cased), with the section index.
    struct PendingImage {
        int Section;
        QString Path;
        recImageProperties Props;
    };
    QHash<QString, PendingImage> m_pendingImages;
    int m_current = -1;
    bool m_modified = false;
    bool m_optionsDirty = false;
    int m_writes = 0;
};
