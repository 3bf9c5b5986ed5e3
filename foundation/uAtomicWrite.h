#pragma once
// The one way this system writes a file it keeps: every settings, document, list, image and
// batch output goes through here.
// - The new content goes to a temporary file in the target's folder, written unbuffered with
//   every short or failed write caught (a full disk is reported as such), then synced.
// - Only then does the old file move aside (to the trash when the caller's policy asks for
//   it) and the temporary file take its name. A failure at any step removes the temporary
//   file and leaves the old file exactly as it was.
// - A symbolic link at the target is never written through: the new file replaces the link
//   itself (the link goes to the trash when the policy trashes old files), so a link cannot
//   steer a save to a file elsewhere.
// - A new file gets the permissions of the file it replaces, else the usual ones (0666 less
//   the umask).
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>
#include <sys/types.h>

enum class WriteStatus {
    Ok,
    DiskFull,  // no space left (or the quota is used up) on the target's file system
    Denied,    // no permission to write in the target's folder
    TrashRefused,  // the old file could not go to the trash (OldFilePolicy::Trash); it stays
    Failed,    // anything else; the message says what
};

struct WriteResult {
    WriteStatus status = WriteStatus::Failed;
    QString message;  // empty when Ok; otherwise names the file and the reason
    bool ok() const { return status == WriteStatus::Ok; }
    explicit operator bool() const { return ok(); }
};

enum class OldFilePolicy {
    Replace,  // the old file (or link) is replaced in one rename
    Trash,    // the old file (or link) goes to the trash first; if the trash refuses it, the
              // write fails and the old file stays
};

// An atomic file that is written like any QIODevice (an encoder can stream into it) and only
// takes the target's name on Commit(). Destroying it without Commit() discards the
// temporary file.
class TAtomicFile : public QIODevice {
public:
    explicit TAtomicFile(const QString& path, OldFilePolicy policy = OldFilePolicy::Replace);
    ~TAtomicFile() override;
    // Creates the temporary file; false (with Result() set) when it cannot.
    bool Open();
    // The descriptor of the temporary file, for libraries that write to a descriptor; a
    // failure they report must be passed to Fail().
    int Handle() const { return m_fd; }
    // Marks the write as failed (errnoValue, when not 0, picks the status and reason).
    void Fail(const QString& reason, int errnoValue = 0);
    // Syncs, closes and moves the new file into place. Ok only when every byte is on disk
    // under the target name.
    WriteResult Commit();
    // Removes the temporary file; the target is untouched.
    void Discard();
    const WriteResult& Result() const { return m_result; }
    const QString& TargetPath() const { return m_path; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override;

private:
    QString m_path;
    QString m_temp;
    OldFilePolicy m_policy;
    int m_fd = -1;
    bool m_failed = false;
    WriteResult m_result;
};

// Writes bytes to path atomically as described above.
WriteResult WriteFileAtomic(const QString& path, const QByteArray& bytes,
                            OldFilePolicy policy = OldFilePolicy::Replace);

// The status and reason for a system error number (ENOSPC and EDQUOT give DiskFull).
WriteResult WriteErrorFor(const QString& path, int errnoValue);

// For tests: replaces the system write() of every atomic file (nullptr restores it), so a
// short write or a full disk can be injected.
using TWriteSyscall = std::function<ssize_t(int fd, const void* data, size_t len)>;
void SetAtomicWriteSyscallForTest(TWriteSyscall fn);
