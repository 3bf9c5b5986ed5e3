#pragma once
// The comic library file (".tlib"): an INI document of comic archive entries with their
// descriptive fields, the library's header and the view state of its tab. TComicLibrary holds
// the entries in list order; every command that changes entries writes the file once
// (never once per entry), and a save writes the header and the entry order.
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

class TBigIniFile;

struct TLibraryEntry {
    QString Key;  // the entry's GUID, its section name
    QString Title, Author = QStringLiteral("Unknown"), Summary;
    int Volume = 0, ReadingOrder = 0;
    QString Series = QStringLiteral("Unknown"), Universe, MainCharacter, Publisher = QStringLiteral("Unknown");
    int Pages = -1;
    QString Status = QStringLiteral("Unread");
    int Rating = 0;
    QString Tags, MD5, Filename;
    QString Characters;  // comma-separated, read for the filter tree
};

// The sixteen list columns, Title first.
enum class LibraryColumn {
    Title, Author, Summary, Volume, ReadingOrder, Series, Universe, MainCharacter, Publisher, Pages, Status,
    Rating, Tags, MD5, GUID, Filename
};
constexpr int LibraryColumnCount = 16;
QString LibraryColumnCaption(int column);
QString LibraryColumnKey(int column);  // the entry key the column shows
int LibraryColumnWidth(int column);    // the default width
QString LibraryFieldText(const TLibraryEntry& e, int column);

// What a save keeps of the tab.
struct TLibraryViewState {
    QList<int> ColumnWidths;  // sixteen
    QString Selected;         // key of the selected entry
    int FilterWidth = 258;               // 0 after a load: the file holds no usable width
    std::optional<bool> FilterVisible;   // none after a load: the file does not say
    QString LastImportDir;
};

// A scanned comic, ready to become an entry.
struct TLibraryScan {
    QString Path;
    int Pages = -1;
    QString MD5;
};
// Page count and MD5 of a comic file (any thread).
TLibraryScan ScanLibraryComic(const QString& path);
// Scans the files on all cores, in list order; stops early when *stop is set (the scanned
// ones are returned). progress(done) on the calling thread of the job.
// scanned(scan) is called with each scan in list order, on the same thread as progress.
QList<TLibraryScan> ScanLibraryComics(const QStringList& files, const std::atomic_bool* stop,
                                      const std::function<void(int done)>& progress = {},
                                      const std::function<void(const TLibraryScan&)>& scanned = {});

// Writes the comic's first page into the folder as "<name><page extension>" (name may hold a
// sub-folder; a cover there already is kept) and returns its path; empty when the comic has
// no readable page.
QString ExtractComicCover(const QString& comic, const QString& folder, const QString& name);

// The current local date and time as the library stores it (short date, long time).
QString LibraryDateTimeText();

// Filter tree groups (codes as the tree keeps them).
enum class LibraryGroup { Publishers = 1000, Series = 2000, Authors = 3000, Tags = 4000, Ratings = 5000,
                          Universes = 6000, Characters = 7000 };

class TComicLibrary {
public:
    const QString& FileName() const { return m_fileName; }
    const QList<TLibraryEntry>& Entries() const { return m_entries; }
    const TLibraryViewState& View() const { return m_view; }
    QString LastError() const { return m_error; }
    int IndexOfKey(const QString& key) const;
    int IndexOfFile(const QString& path) const;  // exact path

    // Reads the file (a missing file is an empty library); a header without a GUID gets one,
    // written at once. False when the file exists but cannot be read or the GUID not written.
    bool Load(const QString& path);
    // Writes the header and the entry order (creating the file with its creation keys when
    // it does not exist) and makes the path the library's file.
    bool Save(const QString& path, const TLibraryViewState& view);

    // New entries for the scanned files not yet listed (exact path), in the list at once but
    // not yet on disk; returns how many. The next Save or WritePendingEntries writes them, all
    // in one go; when that write fails they leave the list again.
    int AppendScanned(const QList<TLibraryScan>& scans, const QString& defaultAuthor = QStringLiteral("Unknown"));
    bool WritePendingEntries();
    int PendingCount() const { return int(m_pending.size()); }
    // AppendScanned and WritePendingEntries; returns how many were written. They are listed
    // in [Content] by the next save.
    int AddEntries(const QList<TLibraryScan>& scans, const QString& defaultAuthor = QStringLiteral("Unknown"));
    // Sets one field of the entries (value i for key i, or values[0] for all) and writes the
    // file once. column: Title, Author, Publisher, Series, Universe, MainCharacter, Tags,
    // Volume, ReadingOrder or Rating.
    bool SetField(const QStringList& keys, LibraryColumn column, const QStringList& values);
    bool MarkRead(const QString& key);
    // Reads one entry's fields from the file again (after another writer changed them); the
    // list's order and the other entries stay as they are.
    bool ReloadEntry(const QString& key);
    // Changes the files entries name (after moving or renaming them); one write.
    bool SetFilenames(const QList<QPair<QString, QString>>& keyAndPath);
    // Removes the entries and their sections (the long texts too); one write.
    bool RemoveEntries(const QStringList& keys);
    void Move(int from, int to);
    void SortBy(int column, bool ascending);

    // Keys of entries whose file is missing, and (any thread, slow) whose MD5 changed.
    QStringList MissingKeys() const;
    static QStringList ChangedMD5Keys(const QList<TLibraryEntry>& entries, const std::atomic_bool* stop = nullptr);

    // The filter tree's groups: each group's distinct values (first spelling met, compared
    // ignoring case), sorted; Ratings "0" to "10".
    QMap<LibraryGroup, QStringList> FilterGroups() const;
    // The keys of the entries a filter-tree value selects.
    QStringList Filter(LibraryGroup group, const QString& value) const;
    // Adds the groups' values to the suggestion lists of the main settings file (they only grow).
    static bool SaveFieldMRUs(const QString& mainIniFile, const QMap<LibraryGroup, QStringList>& groups);

private:
    void writePending(TBigIniFile& ini) const;
    void settlePending(bool written);
    QString m_fileName, m_error;
    QSet<QString> m_pending;  // keys of entries not written yet
    QList<TLibraryEntry> m_entries;
    TLibraryViewState m_view;
};
