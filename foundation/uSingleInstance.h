#pragma once
// One running instance of a program per user: the first start listens on a Unix-domain socket
// guarded by a lock file; a later start hands its arguments over and ends.
//
// The wire: the sender writes a big-endian quint32 length, then that many bytes of a QDataStream
// (version Qt 6.0) holding the quint32 0x56495354 and the QStringList of arguments; the running
// instance answers "OK" once it has taken them. Written with plain socket calls so that no
// network library is loaded at start.
#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <map>
#include <memory>

class QSocketNotifier;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // name: the channel's identifier; folder: where the socket and lock live (per user).
    TSingleInstance(const QString& name, const QString& folder, QObject* parent = nullptr);
    ~TSingleInstance() override;

    enum class Role { Primary, HandedOver, Failed };
    // Becomes the primary instance, or sends args to the running one (Role::HandedOver).
    Role Claim(const QStringList& args);
    QString SocketPath() const { return m_socketPath; }

    // Arguments made absolute against a base folder; addresses with a scheme stay as they are.
    static QStringList AbsoluteArguments(const QStringList& args, const QString& baseFolder);

    // The message a sender writes for args.
    static QByteArray Pack(const QStringList& args);
    // Sends args to the instance listening on socketPath and waits for its answer.
    static bool SendTo(const QString& socketPath, const QStringList& args, int timeoutMs);

signals:
    void otherInstance(const QStringList& args);

private:
    struct Connection;
    bool listen();
    void onNewConnection();
    void onReadable(int fd);
    void drop(int fd);

    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    int m_listenFd = -1;
    QSocketNotifier* m_listenNotifier = nullptr;
    std::map<int, std::unique_ptr<Connection>> m_connections;
};
