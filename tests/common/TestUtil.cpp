/*
 * Gives the test programs a private place on disk and ways to make that place misbehave. The test
 * home must be set through setTestHome first, because freshDir builds each folder under it,
 * including the mount point of SmallDisk and the data folder of TrashRefuses. Those two classes
 * change something outside themselves in the constructor and undo it in the destructor, so each
 * must stay in scope while its effect is needed.
 */
#include "TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <sys/mount.h>
#include <sys/statvfs.h>

namespace {
QString g_home;
std::atomic<int> g_counter{0};
}

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include "foundation/uJobRun.h"

namespace TestUtil {
bool waitForJobs(int ms)
{
    QDeadlineTimer deadline(ms);
    while (TJobRunner::RunningJobs() > 0) {
        if (deadline.hasExpired())
            return false;
        // Without WaitForMoreEvents this call returns at once when nothing is pending, so the
        // sleep below keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    // One last pass delivers events posted while the final job was ending.
    QCoreApplication::processEvents();
    return true;
}

void setTestHome(const QString& path) { g_home = path; }
QString testHome() { return g_home; }

QString freshDir(const QString& hint)
{
    // The counter is shared by all hints and only grows, so two calls with "t" might give t1 and
    // t2.
    const QString dir = g_home + QStringLiteral("/work/") + hint + QString::number(++g_counter);
    QDir().mkpath(dir);
    return dir;
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString fixturesDir()
{
    // VISTREL_FIXTURES names the shared reference files of a checkout that does not sit next
    // to them (a clone elsewhere); the build's default is the folder beside the source tree.
    const QString env = qEnvironmentVariable("VISTREL_FIXTURES");
    if (!env.isEmpty() && QFileInfo(env).isDir())
        return QDir(env).canonicalPath();
#ifdef VISTREL_FIXTURES_DIR
    const QString d = QStringLiteral(VISTREL_FIXTURES_DIR);
    if (QFileInfo(d).isDir())
        return QDir(d).canonicalPath();
#endif
    return {};
}
}

namespace TestUtil {
SmallDisk::SmallDisk(qint64 sizeBytes)
{
    m_path = freshDir(QStringLiteral("smalldisk"));
    const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0777";
    m_ok = ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", 0, options.constData()) == 0;
}

SmallDisk::~SmallDisk()
{
    if (m_ok)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
}

qint64 SmallDisk::freeBytes() const
{
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(m_path).constData(), &st) != 0)
        return -1;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

void SmallDisk::leaveFree(qint64 bytes)
{
    const qint64 avail = freeBytes();
    if (avail <= bytes)
        return;
    QFile f(m_path + QStringLiteral("/.filler"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    // With 200 KiB available and 50 KiB asked for, 150 KiB are written.
    f.write(QByteArray(int(avail - bytes), 'x'));
    f.close();
}
}

namespace TestUtil {
TrashRefuses::TrashRefuses() : m_saved(qgetenv("XDG_DATA_HOME"))
{
    const QString dir = freshDir(QStringLiteral("notrash"));
    writeFile(dir + QStringLiteral("/Trash"), "not a folder");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir));
}

TrashRefuses::~TrashRefuses() { qputenv("XDG_DATA_HOME", m_saved); }
}
