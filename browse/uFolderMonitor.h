#pragma once
// Watches one folder for changes of its entries. The file system's change notices are
// debounced into one signal; where no notice can be had (a network mount, or no watch could
// be set) the folder is polled every 10 seconds instead.
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;

class TFolderMonitor : public QObject {
    Q_OBJECT
public:
    explicit TFolderMonitor(QObject* parent = nullptr);
    ~TFolderMonitor() override;
    // Starts watching the folder (an empty folder stops the watch).
    void Watch(const QString& folder);
    void Stop() { Watch(QString()); }
    QString Folder() const { return m_folder; }
    bool Polling() const;
    void SetDebounce(int ms);
    void SetPollInterval(int ms);

signals:
    // The folder may have changed; the receiver compares what it shows with the disk.
    void changed();

private:
    bool startWatch(const QString& folder);
    void stopWatch();

    int m_fd = -1;  // the inotify instance of the watch
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_debounce = nullptr;
    QTimer* m_poll = nullptr;
    QString m_folder;
};

// True for file systems whose changes made elsewhere raise no notice here.
bool IsNetworkFileSystem(const QString& folder);
