#pragma once
// The settings service: one in-memory store of the main settings file (Tamrindo.cfg) per
// program. Reads are answered from memory; changes are saved after a short quiet spell and at
// exit, always through the store's locked, merging save, so the other program's keys in the
// same file survive. Before the store is handed out, the file is checked (inode, size,
// modification time): when another program rewrote it, its contents are taken in first
// (pending changes of ours are merged onto the file as it stands, then memory follows it).
//
// The store is for the GUI thread. Work on other threads opens its own store through
// TSettingsFile, which falls back to a private store there.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QTimer;
class TBigIniFile;

class TSettingsService : public QObject {
public:
    // fileName: the settings file; empty follows Host().MainIniFile(). debounceMs < 0 saves at
    // once on every Changed() (used where nothing may wait for an event loop).
    explicit TSettingsService(const QString& fileName = QString(), int debounceMs = 500, QObject* parent = nullptr);
    ~TSettingsService() override;  // saves pending changes

    // The store, brought up to date with the file on disk first.
    TBigIniFile& Store();
    // The file the store belongs to.
    QString FileName() const;
    // Notes that the store was changed: a save follows after the debounce.
    void Changed();
    // Saves pending changes now. False when the save failed: the changes stay in memory, a
    // later save retries them, and LastError() says why.
    bool SaveNow();
    bool HasPendingChanges() const;
    QString LastError() const;
    // True while the last save attempt failed and its changes wait in memory.
    bool LastSaveFailed() const { return m_failed; }
    // Number of times the file was written (diagnostics and tests).
    int WriteCount() const { return m_writes; }
    // Called with the error text when a save that no caller waits for (debounced, exit) fails.
    void SetSaveFailedHandler(std::function<void(const QString&)> handler) { m_onSaveFailed = std::move(handler); }

private:
    struct FileStamp {
        bool exists = false;
        quint64 dev = 0, ino = 0;
        qint64 size = 0, mtimeNs = 0, ctimeNs = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp stampOf(const QString& file);
    QString currentFileName() const;
    void syncWithDisk();
    bool save(bool reportFailure);

    QString m_fixedName;
    int m_debounceMs;
    std::unique_ptr<TBigIniFile> m_ini;
    FileStamp m_stamp;
    QTimer* m_timer = nullptr;
    int m_writes = 0;
    bool m_failed = false;
    std::function<void(const QString&)> m_onSaveFailed;
};

// Installs the program's service (not owned; null restores the built-in one, which follows
// Host().MainIniFile() and is saved when the application object goes away).
void InstallMainSettings(TSettingsService* service);
TSettingsService& MainSettingsService();
// Shorthands for the installed service.
TBigIniFile& MainSettings();
void MainSettingsChanged();

// The settings stored in the file at `path`: the shared main store when `path` is the main
// settings file and the caller is on the GUI thread, otherwise a store of its own read from
// the file. Lets routines that take a settings file path serve both cases. Changes not saved
// by the caller are saved when it goes (own store) or scheduled (shared store).
class TSettingsFile {
public:
    explicit TSettingsFile(const QString& path);
    ~TSettingsFile();
    TSettingsFile(const TSettingsFile&) = delete;
    TSettingsFile& operator=(const TSettingsFile&) = delete;

    TBigIniFile& Ini() { return *m_ini; }
    bool IsShared() const { return m_own == nullptr; }
    // Own store: saves now. Shared store: schedules the debounced save and answers false only
    // when an earlier save of it failed and its changes are still waiting.
    bool Save();
    // Saves now in both cases; false with LastError() when the file could not be written.
    bool SaveNow();
    QString LastError() const;

private:
    std::unique_ptr<TBigIniFile> m_own;
    TBigIniFile* m_ini = nullptr;
};
