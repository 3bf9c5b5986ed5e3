#pragma once
// TBigIniFile: the one INI store of both programs. It keeps the whole file in memory as an
// ordered list of sections holding their raw "key=value" lines, answers reads from memory,
// and rewrites the file only when something changed. Saves are atomic; a save takes a lock
// beside the file, re-reads the file as it stands on disk and replays this store's own
// changes onto it, so two programs sharing one file never undo each other's keys.
//
// Text encoding: files are UTF-8 without byte-order mark. Bytes that are not part of a valid
// UTF-8 sequence are read as the code units U+DC80..U+DCFF (one per byte) and written back as
// the same bytes, so a file in another encoding survives a load and save unchanged. A leading
// UTF-8 byte-order mark is skipped on load and not written back.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "uColorText.h"

// True when both lists hold the same strings in the same order (case-sensitive).
bool StringsEqual(const QStringList& a, const QStringList& b);

// A name compared and hashed ignoring letter case (simple case folding).
struct TCaseInsensitiveName {
    QString Text;
};
bool operator==(const TCaseInsensitiveName& a, const TCaseInsensitiveName& b);
size_t qHash(const TCaseInsensitiveName& key, size_t seed = 0);

// One section: its name as it stood between the brackets and its lines exactly as read or
// written. Lines of a loaded file stay as raw bytes until the section is first used.
class TIniSection {
public:
    // The name as it stood between the brackets; a loaded name is decoded on first use.
    const QString& Name() const;
    void SetName(const QString& name);

    const QStringList& Lines() const;
    // Gives the lines for editing; call KeysChanged() after changing keys of existing lines.
    QStringList& EditLines();
    void KeysChanged() { m_keyIndexValid = false; }
    int LineCount() const { return m_loaded ? int(m_lines.size()) : m_rawCount; }
    // Index of the first line whose key (text before its first "=") equals the key ignoring
    // case; -1 when none. A line without "=" never matches.
    int FindKey(QStringView key) const;
    // Notes a line appended at the end (keeps the key index current).
    void LineAppended();
    // Appends the section in file form (header, lines, one empty line; CR LF ends).
    void AppendFileForm(QByteArray& out) const;

private:
    friend class TSectionList;
    void load() const;

    size_t m_nameHash = 0;  // qHash of the name ignoring case, kept by TSectionList
    mutable QString m_name;
    mutable const char* m_rawName = nullptr;  // undecoded name bytes of a loaded file, else null
    qsizetype m_rawNameSize = 0;
    mutable QStringList m_lines;
    mutable bool m_loaded = true;
    mutable const char* m_raw = nullptr;  // raw lines of the loaded file, valid while !m_loaded
    mutable qsizetype m_rawSize = 0;
    int m_rawCount = 0;            // non-empty lines in the raw text
    bool m_rawCanonical = false;   // raw text is already "line CR LF ... CR LF" + one empty line
    mutable QHash<TCaseInsensitiveName, int> m_keyIndex;
    mutable bool m_keyIndexValid = false;
};

// Ordered sections with a case-insensitive name index. Reading decodes sections on first use,
// so a store must not be used from two threads at once.
class TSectionList {
public:
    int Count() const { return int(m_sections.size()); }
    // Position of the first section of that name ignoring case; -1 when missing.
    int IndexOf(const QString& name) const;
    // Position of the section of exactly that name (case-sensitive); -1 when missing.
    int IndexOfExact(const QString& name) const;
    TIniSection& At(int i) { return *m_sections[size_t(i)]; }
    const TIniSection& At(int i) const { return *m_sections[size_t(i)]; }
    // Appends a section (also when the name exists already) and returns its index.
    int Append(const QString& name);
    void Delete(int i);
    void Clear();
    // Drops later sections whose names equal an earlier one case-insensitively (exactly, when
    // exactNames is set). The handler (name, survivor lines, other lines) may answer false to
    // keep the other one.
    bool RemoveDuplicates(const std::function<bool(const QString&, const QStringList&, const QStringList&)>& handler = {},
                          bool exactNames = false);
    // Splits file bytes into sections appended to this list; lines before the first header,
    // empty lines and Ctrl-Z lines are dropped. Lines are decoded when first used.
    void AppendBytes(QByteArray bytes);

private:
    TIniSection* newSection(size_t nameHash);
    void rebuildIndex() const;
    // Enters section i unless an earlier section has its name.
    void indexSection(int i) const;
    std::vector<TIniSection*> m_sections;  // in file order, owned by m_pool
    std::vector<size_t> m_hashes;          // each section's name hash, in the same order
    std::deque<TIniSection> m_pool;
    std::vector<QByteArray> m_buffers;     // file contents the undecoded sections point into
    // Open-addressing table of section positions, sized a power of two. Each slot keeps the
    // low half of the name's hash, so probing rarely touches a section that does not match.
    struct Slot {
        quint32 tag = 0;
        qint32 idx = -1;  // -1: empty
    };
    mutable std::vector<Slot> m_slots;
    mutable int m_slotShift = 64;
    mutable int m_distinct = 0;
    mutable bool m_indexValid = true;
};

class TBigIniFile {
public:
    explicit TBigIniFile(const QString& fileName = QString());
    virtual ~TBigIniFile();
    TBigIniFile(const TBigIniFile&) = delete;
    TBigIniFile& operator=(const TBigIniFile&) = delete;

    void SetFileName(const QString& fileName);
    QString FileName() const { return m_fileName; }
    bool HasChanged() const { return m_hasChanged; }
    void Clear();

    virtual QString ReadString(const QString& section, const QString& key, const QString& def) const;
    virtual void WriteString(const QString& section, const QString& key, const QString& value);
    virtual int ReadInteger(const QString& section, const QString& key, int def) const;
    virtual void WriteInteger(const QString& section, const QString& key, int value);
    virtual bool ReadBool(const QString& section, const QString& key, bool def) const;
    virtual void WriteBool(const QString& section, const QString& key, bool value);
    virtual void ReadSection(const QString& section, QStringList& keys) const;
    virtual void ReadSections(QStringList& names) const;
    virtual void ReadSectionValues(const QString& section, QStringList& lines) const;
    virtual void EraseSection(const QString& section);
    virtual void DeleteKey(const QString& section, const QString& key);
    virtual void ReadAllLines(QStringList& lines) const;
    // Saves when something changed. False (with LastError) when the file could not be written;
    // memory and HasChanged are then kept.
    virtual bool UpdateFile();
    // Reads a file into the store. False (with LastError) when it exists but cannot be read.
    virtual bool AppendFromFile(const QString& fileName);
    virtual TColor ReadColor(const QString& section, const QString& key, TColor def) const;
    virtual void WriteColor(const QString& section, const QString& key, TColor value);

    void ReadNumberedList(const QString& section, QStringList& list, const QString& def = QString()) const;
    void WriteNumberedList(const QString& section, const QStringList& list);

    // Reads file-form bytes into the store, as AppendFromFile does with a file's contents.
    void AppendFromBytes(const QByteArray& bytes);
    bool SectionExists(const QString& section) const { return indexOfSection(section) >= 0; }
    bool ValueExists(const QString& section, const QString& key) const;
    // True when the file named at construction or SetFileName exists but could not be read.
    bool LoadFailed() const { return m_loadFailed; }
    QString LastError() const { return m_lastError; }

    // Load options; all off by default and in every store the system creates.
    bool SkipCommentLines = false;
    bool SkipLinesWithoutValue = false;
    bool TrimAroundEquals = false;
    bool StripValueQuotes = false;
    bool TrimLineEnds = false;
    // Section names compared exactly (case-sensitive): "A" and "a" are two sections. Set it
    // before the file is loaded (construct without a name, set, then SetFileName).
    bool ExactSectionNames = false;
    int TextBufferSize = 524287;
    std::function<bool(const QString&, const QStringList&, const QStringList&)> OnDuplicateSection;

    // Serialises the store in file form (CR LF line ends, UTF-8, no byte-order mark).
    QByteArray ToBytes() const;

private:
    enum class OpKind { Write, Delete, Erase, List };
    struct Op {
        OpKind kind;
        QString section, key, value;
        QStringList list;
    };
    TIniSection* findSection(const QString& section, bool create);
    const TIniSection* findSection(const QString& section) const;
    int indexOfSection(const QString& section) const;
    bool applyWrite(const QString& section, const QString& key, const QString& value);
    bool applyDelete(const QString& section, const QString& key);
    bool applyErase(const QString& section);
    bool applyList(const QString& section, const QStringList& list);
    void parseInto(QByteArray bytes);
    bool writeBytes(const QByteArray& bytes);
    bool anyLoadOption() const;

    QString m_fileName;
    bool m_hasChanged = false;
    bool m_loadFailed = false;
    TSectionList m_sections;
    mutable int m_currentSection = 0;
    QString m_lastError;
    // Changes since the last load or save, replayed onto the file as it is on disk at save time.
    std::vector<Op> m_journal;
    // False when memory holds content that cannot be expressed as replayable changes
    // (another file appended, the store cleared): the save then writes memory as it is.
    bool m_journalComplete = true;
};
