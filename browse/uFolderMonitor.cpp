#include "uFolderMonitor.h"

#include <QFile>
#include <QSocketNotifier>
#include <QStorageInfo>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

#include "foundation/uNativePath.h"

TFolderMonitor::TFolderMonitor(QObject* parent) : QObject(parent)
{
    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(500);
    connect(m_debounce, &QTimer::timeout, this, &TFolderMonitor::changed);
    m_poll = new QTimer(this);
    m_poll->setInterval(10000);
    connect(m_poll, &QTimer::timeout, this, &TFolderMonitor::changed);
}

TFolderMonitor::~TFolderMonitor() { stopWatch(); }

void TFolderMonitor::SetDebounce(int ms) { m_debounce->setInterval(ms); }
void TFolderMonitor::SetPollInterval(int ms) { m_poll->setInterval(ms); }
bool TFolderMonitor::Polling() const { return m_poll->isActive(); }

void TFolderMonitor::stopWatch()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

// The watch is set by the folder's exact bytes (Qt's watcher re-encodes the name and cannot
// watch a folder whose name is not UTF-8); the notices are those of a folder's entries.
bool TFolderMonitor::startWatch(const QString& folder)
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return false;
    constexpr uint32_t kEntryEvents = IN_ATTRIB | IN_MOVE | IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;
    if (::inotify_add_watch(m_fd, NativePath(folder).constData(), kEntryEvents | IN_ONLYDIR) < 0) {
        stopWatch();
        return false;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        alignas(inotify_event) char buf[4096];
        while (::read(m_fd, buf, sizeof buf) > 0) {
        }
        m_debounce->start();
    });
    return true;
}

void TFolderMonitor::Watch(const QString& folder)
{
    stopWatch();
    m_debounce->stop();
    m_poll->stop();
    m_folder = folder;
    if (folder.isEmpty())
        return;
    if (!IsNetworkFileSystem(folder) && startWatch(folder))
        return;
    m_poll->start();
}

bool IsNetworkFileSystem(const QString& folder)
{
    // Qt finds the mount by a name it re-encodes: the nearest folder above whose name it
    // keeps stands in for a folder whose name is not UTF-8 (both are on the same mount or
    // the deeper one is a mount of its own, which a name Qt cannot encode rarely is).
    QString probe = folder;
    while (!probe.isEmpty() && QFile::encodeName(probe) != NativePath(probe))
        probe = probe.left(probe.lastIndexOf(QLatin1Char('/')));
    const QStorageInfo si(probe.isEmpty() ? QStringLiteral("/") : probe);
    if (!si.isValid())
        return false;
    const QByteArray t = si.fileSystemType().toLower();
    static const QList<QByteArray> remote = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "9p",
                                             "afs", "ncpfs", "fuse.rclone", "davfs", "fuse.davfs2"};
    return remote.contains(t);
}
