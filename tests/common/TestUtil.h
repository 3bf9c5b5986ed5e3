#pragma once
// Small helpers shared by the test programs.
#include <QByteArray>
#include <QString>

namespace TestUtil {
void setTestHome(const QString& path);
// Runs the event loop until no window's job runs any more and its finish step has run; false
// when that takes longer than ms.
bool waitForJobs(int ms = 30000);
// The throw-away home folder of this test run.
QString testHome();
// A fresh, empty folder inside the test home; each call gives a new one.
QString freshDir(const QString& hint = QStringLiteral("t"));
// Writes bytes to a file (creating folders); returns the path.
QString writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
// Folder of the shared reference fixtures, or empty when they are not present.
QString fixturesDir();

// A small tmpfs of its own, for writers tested on a nearly full disk. Mounting needs the
// right to mount (root in the test's sandbox); ok() is false where it is not given, and the
// test then skips. Unmounted when it goes out of scope.
class SmallDisk {
public:
    explicit SmallDisk(qint64 sizeBytes = 200 * 1024);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool ok() const { return m_ok; }
    // The mount point, without a trailing "/".
    QString path() const { return m_path; }
    // Fills the disk with a filler file until about `bytes` are left free.
    void leaveFree(qint64 bytes);
    qint64 freeBytes() const;

private:
    QString m_path;
    bool m_ok = false;
};

// While it lives, the trash of files beside the test home refuses every file: the data
// folder is pointed at a fresh folder whose "Trash" is a plain file.
class TrashRefuses {
public:
    TrashRefuses();
    ~TrashRefuses();
    TrashRefuses(const TrashRefuses&) = delete;
    TrashRefuses& operator=(const TrashRefuses&) = delete;

private:
    QByteArray m_saved;
};
}
