#pragma once
// One running instance of a program per user: the first start listens on a local socket
// guarded by a lock file; a later start hands its arguments over and ends.
#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <memory>

class QLocalServer;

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

signals:
    void otherInstance(const QStringList& args);

private:
    bool sendToRunning(const QStringList& args, int timeoutMs);
    bool listen();
    void onNewConnection();

    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
