#pragma once
// TBigIniFile: the one INI store of both programs. It keeps the whole file in memory as an
// ordered list of sections holding their raw "key=value" lines, answers reads from memory,
// and rewrites the file only when something changed. Saves are atomic; a save takes a lock
// beside the file, re-reads the file as it stands on disk and replays this store's own
// changes onto it, so two programs sharing one file never undo each other's keys.
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "uColorText.h"

// True when both lists hold the same strings in the same order (case-sensitive).
bool StringsEqual(const QStringList& a, const QStringList& b);

struct TIniSection {
    QString Name;
    QStringList Lines;
    // Case-folded key -> index of the first line carrying that key; rebuilt lazily.
    mutable QHash<QString, int> KeyIndex;
    mutable bool KeyIndexValid = false;
    int FindKey(const QString& key) const;
    void InvalidateKeys() { KeyIndexValid = false; }
};

// Ordered sections with a case-insensitive name index.
class TSectionList {
public:
    int Count() const { return int(m_sections.size()); }
    int IndexOf(const QString& name) const;
    TIniSection& At(int i) { return *m_sections[size_t(i)]; }
    const TIniSection& At(int i) const { return *m_sections[size_t(i)]; }
    // Appends a section (also when the name exists already) and returns its index.
    int Append(const QString& name);
    void Delete(int i);
    void Clear();
    // Drops later sections whose names equal an earlier one case-insensitively.
    // The handler (name, survivor lines, other lines) may answer false to keep the other one.
    bool RemoveDuplicates(const std::function<bool(const QString&, const QStringList&, const QStringList&)>& handler = {});

private:
    void rebuildIndex() const;
    std::vector<std::unique_ptr<TIniSection>> m_sections;
    mutable QHash<QString, int> m_index;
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

    bool SectionExists(const QString& section) const { return m_sections.IndexOf(section) >= 0; }
    bool ValueExists(const QString& section, const QString& key) const;
    QString LastError() const { return m_lastError; }

    // Load options; all off by default and in every store the system creates.
    bool SkipCommentLines = false;
    bool SkipLinesWithoutValue = false;
    bool TrimAroundEquals = false;
    bool StripValueQuotes = false;
    bool TrimLineEnds = false;
    int TextBufferSize = 524287;
    std::function<bool(const QString&, const QStringList&, const QStringList&)> OnDuplicateSection;

    // Serialises the store in file form (CR LF line ends, UTF-8, no byte-order mark).
    QByteArray ToBytes() const;

private:
    enum class OpKind { Write, Delete, Erase };
    struct Op {
        OpKind kind;
        QString section, key, value;
    };
    TIniSection* findSection(const QString& section, bool create);
    const TIniSection* findSection(const QString& section) const;
    void applyWrite(const QString& section, const QString& key, const QString& value);
    void applyDelete(const QString& section, const QString& key);
    void applyErase(const QString& section);
    void record(OpKind kind, const QString& section, const QString& key = QString(), const QString& value = QString());
    bool parseInto(const QByteArray& bytes);
    bool writeBytes(const QByteArray& bytes);

    QString m_fileName;
    bool m_hasChanged = false;
    TSectionList m_sections;
    mutable int m_currentSection = 0;
    QString m_lastError;
    // Changes since the last load or save, replayed onto the file as it is on disk at save time.
    std::vector<Op> m_journal;
    // False when memory holds content that cannot be expressed as replayable changes
    // (another file appended, duplicates dropped): the save then writes memory as it is.
    bool m_journalComplete = true;
};
