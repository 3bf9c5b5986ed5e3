#include "uFolderMonitor.h"

#include <QFileSystemWatcher>
#include <QStorageInfo>
#include <QTimer>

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

void TFolderMonitor::SetDebounce(int ms) { m_debounce->setInterval(ms); }
void TFolderMonitor::SetPollInterval(int ms) { m_poll->setInterval(ms); }
bool TFolderMonitor::Polling() const { return m_poll->isActive(); }

void TFolderMonitor::Watch(const QString& folder)
{
    delete m_watcher;
    m_watcher = nullptr;
    m_debounce->stop();
    m_poll->stop();
    m_folder = folder;
    if (folder.isEmpty())
        return;
    if (!IsNetworkFileSystem(folder)) {
        m_watcher = new QFileSystemWatcher(this);
        if (m_watcher->addPath(folder)) {
            connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_debounce, qOverload<>(&QTimer::start));
            return;
        }
        delete m_watcher;
        m_watcher = nullptr;
    }
    m_poll->start();
}

bool IsNetworkFileSystem(const QString& folder)
{
    const QStorageInfo si(folder);
    if (!si.isValid())
        return false;
    const QByteArray t = si.fileSystemType().toLower();
    static const QList<QByteArray> remote = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "9p",
                                             "afs", "ncpfs", "fuse.rclone", "davfs", "fuse.davfs2"};
    return remote.contains(t);
}
