#include "uSingleInstance.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace {
constexpr quint32 kMagic = 0x56495354;  // "VIST"

QByteArray pack(const QStringList& args)
{
    QByteArray body;
    QDataStream ds(&body, QIODevice::WriteOnly);
    ds.setVersion(QDataStream::Qt_6_0);
    ds << kMagic << args;
    QByteArray out;
    QDataStream hdr(&out, QIODevice::WriteOnly);
    hdr << quint32(body.size());
    return out + body;
}
}

TSingleInstance::TSingleInstance(const QString& name, const QString& folder, QObject* parent) : QObject(parent)
{
    QDir().mkpath(folder);
    m_socketPath = QDir(folder).filePath(name + QStringLiteral(".sock"));
    m_lock = std::make_unique<QLockFile>(QDir(folder).filePath(name + QStringLiteral(".lock")));
    m_lock->setStaleLockTime(0);  // a lock whose process is gone is stale at once
}

TSingleInstance::~TSingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
}

QStringList TSingleInstance::AbsoluteArguments(const QStringList& args, const QString& baseFolder)
{
    QStringList out;
    const QDir base(baseFolder);
    for (const QString& a : args) {
        const int colon = a.indexOf(QLatin1Char(':'));
        const int slash = a.indexOf(QLatin1Char('/'));
        const bool hasScheme = colon > 0 && (slash < 0 || colon < slash);
        if (a.isEmpty() || hasScheme || QDir::isAbsolutePath(a)) {
            out << a;
            continue;
        }
        QString abs = QDir::cleanPath(base.absoluteFilePath(a));
        if (a.endsWith(QLatin1Char('/')) && !abs.endsWith(QLatin1Char('/')))
            abs += QLatin1Char('/');
        out << abs;
    }
    return out;
}

TSingleInstance::Role TSingleInstance::Claim(const QStringList& args)
{
    // Whoever holds the lock owns the socket; a lock left by a dead process is taken over.
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (m_lock->tryLock(0))
            return listen() ? Role::Primary : Role::Failed;
        if (sendToRunning(args, 1000))
            return Role::HandedOver;
        m_lock->removeStaleLockFile();
        QThread::msleep(50);
    }
    return Role::Failed;
}

bool TSingleInstance::sendToRunning(const QStringList& args, int timeoutMs)
{
    QLocalSocket sock;
    sock.connectToServer(m_socketPath);
    if (!sock.waitForConnected(timeoutMs))
        return false;
    sock.write(pack(args));
    if (!sock.waitForBytesWritten(timeoutMs))
        return false;
    // The running window answers once it has taken the arguments.
    if (!sock.waitForReadyRead(timeoutMs * 5))
        return false;
    return sock.readAll().startsWith("OK");
}

bool TSingleInstance::listen()
{
    // A socket file left by a crashed instance would make listen() fail.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, &TSingleInstance::onNewConnection);
    return true;
}

void TSingleInstance::onNewConnection()
{
    while (QLocalSocket* sock = m_server->nextPendingConnection()) {
        connect(sock, &QLocalSocket::disconnected, sock, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        connect(sock, &QLocalSocket::readyRead, this, [this, sock, buffer] {
            buffer->append(sock->readAll());
            if (buffer->size() < 4)
                return;
            QDataStream hdr(*buffer);
            quint32 len = 0;
            hdr >> len;
            if (len > 4u * 1024 * 1024) {  // not one of ours
                sock->abort();
                return;
            }
            if (quint32(buffer->size()) < 4 + len)
                return;
            QDataStream ds(buffer->mid(4, int(len)));
            ds.setVersion(QDataStream::Qt_6_0);
            quint32 magic = 0;
            QStringList args;
            ds >> magic >> args;
            if (magic != kMagic || ds.status() != QDataStream::Ok) {
                sock->abort();
                return;
            }
            sock->write("OK");
            sock->flush();
            emit otherInstance(args);
        });
    }
}
