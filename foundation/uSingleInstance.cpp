/*
 * Lets one process per lock file act as the primary and passes a later start's arguments to it.
 * Claim takes the lock and starts listening, or sends its arguments to the lock's holder through
 * SendTo, and tries again while neither works. In the primary, socket notifiers drive the rest:
 * onNewConnection accepts a sender, onReadable gathers its bytes until a whole Pack message is
 * there, answers, drops the connection and emits otherInstance. These steps need a running event
 * loop and share m_connections, which is keyed by descriptor.
 */
#include "uSingleInstance.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {
constexpr quint32 kMagic = 0x56495354;  // "VIST"
// Upper limit of the body length, 4 MiB; it bounds what one sender can make the primary buffer.
constexpr quint32 kMaxMessage = 4u * 1024 * 1024;

// Fills addr for a file system path. A path as long as sun_path is refused too, which keeps room
// for the closing zero: with Linux's 108 bytes the longest accepted path has 107.
bool makeAddress(const QByteArray& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    return true;
}

// Waits until fd is ready for events; false on timeout or error.
bool waitFd(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int left = int(qMax<qint64>(0, deadline.remainingTime()));
        // An expired deadline gives a wait of 0, so the descriptor is still checked once. poll
        // also returns above 0 for an error or hang-up; the caller learns of those from its next
        // socket call.
        const int n = ::poll(&p, 1, left);
        if (n > 0)
            return true;
        // A signal only interrupts the wait; the loop goes on with the time that is left.
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// Owns a descriptor for the length of a scope, so the early returns in SendTo and listen close it.
// Copying is off because two owners would close the same number twice.
class TFd {
public:
    explicit TFd(int fd) : m_fd(fd) {}
    ~TFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};
}

// One accepted sender. Buffer keeps the part of a message that has arrived so far, since one
// message may take several calls of onReadable.
struct TSingleInstance::Connection {
    int Fd = -1;
    QSocketNotifier* Notifier = nullptr;
    QByteArray Buffer;
};

TSingleInstance::TSingleInstance(const QString& name, const QString& folder, QObject* parent) : QObject(parent)
{
    QDir().mkpath(folder);
    m_socketPath = QDir(folder).filePath(name + QStringLiteral(".sock"));
    m_lock = std::make_unique<QLockFile>(QDir(folder).filePath(name + QStringLiteral(".lock")));
    m_lock->setStaleLockTime(0);  // a lock whose process is gone is stale at once
}

TSingleInstance::~TSingleInstance()
{
    // Notifiers go before their descriptors are closed, so none watches a closed number. The
    // socket file is removed while the lock is still held; after unlocking, the path could already
    // belong to the next primary.
    for (auto& [fd, c] : m_connections) {
        delete c->Notifier;
        ::close(fd);
    }
    if (m_listenFd >= 0) {
        delete m_listenNotifier;
        ::close(m_listenFd);
        ::unlink(QFile::encodeName(m_socketPath).constData());
    }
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
        // cleanPath drops a trailing slash, so it is put back: "pics/" against "/home/u" becomes
        // "/home/u/pics/".
        if (a.endsWith(QLatin1Char('/')) && !abs.endsWith(QLatin1Char('/')))
            abs += QLatin1Char('/');
        out << abs;
    }
    return out;
}

QByteArray TSingleInstance::Pack(const QStringList& args)
{
    QByteArray body;
    QDataStream ds(&body, QIODevice::WriteOnly);
    ds.setVersion(QDataStream::Qt_6_0);
    ds << kMagic << args;
    QByteArray out;
    QDataStream hdr(&out, QIODevice::WriteOnly);
    hdr << quint32(body.size());
    // The body is joined as raw bytes; streaming it as a QByteArray would add a second length. An
    // empty list gives an 8 byte body (magic and count) and a 12 byte message.
    return out + body;
}

TSingleInstance::Role TSingleInstance::Claim(const QStringList& args)
{
    // Whoever holds the lock owns the socket; a lock left by a dead process is taken over.
    const QDeadlineTimer deadline(5000);
    // The repeats cover a holder that has the lock but does not listen yet, and one that ends
    // between the two attempts. The deadline is checked only between rounds, so a slow SendTo can
    // carry the call past five seconds.
    while (!deadline.hasExpired()) {
        if (m_lock->tryLock(0))
            return listen() ? Role::Primary : Role::Failed;
        if (SendTo(m_socketPath, args, 1000))
            return Role::HandedOver;
        m_lock->removeStaleLockFile();
        QThread::msleep(50);
    }
    return Role::Failed;
}

bool TSingleInstance::SendTo(const QString& socketPath, const QStringList& args, int timeoutMs)
{
    sockaddr_un addr;
    if (!makeAddress(QFile::encodeName(socketPath), addr))
        return false;
    TFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0)
        return false;
    QDeadlineTimer deadline(timeoutMs);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EINPROGRESS || !waitFd(fd.get(), POLLOUT, deadline))
            return false;
        // Writability only says that the connect has ended; SO_ERROR tells whether it succeeded.
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
            return false;
    }
    const QByteArray message = Pack(args);
    qsizetype sent = 0;
    while (sent < message.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return; without it SIGPIPE would end the
        // process. send may take only part of the message, hence the running offset.
        const ssize_t n = ::send(fd.get(), message.constData() + sent, size_t(message.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFd(fd.get(), POLLOUT, deadline))
                return false;
        } else {
            return false;
        }
    }
    // The running window answers once it has taken the arguments.
    deadline = QDeadlineTimer(qint64(timeoutMs) * 5);
    QByteArray answer;
    while (answer.size() < 2) {
        char buf[16];
        const ssize_t n = ::recv(fd.get(), buf, sizeof buf, 0);
        if (n > 0) {
            answer.append(buf, n);
        } else if (n == 0) {
            break;
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitFd(fd.get(), POLLIN, deadline))
                return false;
        } else {
            return false;
        }
    }
    // A peer that closes without answering leaves this empty or short, which counts as not handed
    // over.
    return answer.startsWith("OK");
}

bool TSingleInstance::listen()
{
    const QByteArray path = QFile::encodeName(m_socketPath);
    sockaddr_un addr;
    if (!makeAddress(path, addr))
        return false;
    TFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0)
        return false;
    // The socket is bound inside a private folder, made the owner's alone, then moved to its
    // name: nobody else can connect in between. A socket file left by a crashed instance is
    // replaced by the move.
    const QByteArray folder = QFile::encodeName(QFileInfo(m_socketPath).absolutePath());
    QByteArray tmpl = folder + "/.chXXXXXX";
    if (!::mkdtemp(tmpl.data()))
        return false;
    const QByteArray staging = tmpl + "/s";
    sockaddr_un stagingAddr;
    // The chain stops at the first failure. The rename comes last, so the public name appears only
    // once the socket accepts connections. After success the unlink finds nothing, and the rmdir
    // removes the empty folder.
    bool ok = makeAddress(staging, stagingAddr)
        && ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&stagingAddr), sizeof stagingAddr) == 0
        && ::chmod(staging.constData(), S_IRUSR | S_IWUSR) == 0 && ::listen(fd.get(), 50) == 0
        && ::rename(staging.constData(), path.constData()) == 0;
    ::unlink(staging.constData());
    ::rmdir(tmpl.constData());
    if (!ok)
        return false;
    // Ownership passes to the object only now; the destructor takes m_listenFd >= 0 as the sign
    // that there is a socket file to remove.
    m_listenFd = fd.release();
    m_listenNotifier = new QSocketNotifier(m_listenFd, QSocketNotifier::Read, this);
    connect(m_listenNotifier, &QSocketNotifier::activated, this, &TSingleInstance::onNewConnection);
    return true;
}

void TSingleInstance::onNewConnection()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;  // EAGAIN: all taken; anything else: the notifier calls again
        }
        auto c = std::make_unique<Connection>();
        c->Fd = fd;
        c->Notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        // The lambda holds the number, not the Connection, and onReadable looks it up again, so a
        // call for a dropped entry does nothing.
        connect(c->Notifier, &QSocketNotifier::activated, this, [this, fd] { onReadable(fd); });
        m_connections.emplace(fd, std::move(c));
    }
}

// Ends one connection. The notifier is switched off before the close because the system may give
// the same number to the next accepted sender. References into the entry are invalid afterwards.
void TSingleInstance::drop(int fd)
{
    auto it = m_connections.find(fd);
    if (it == m_connections.end())
        return;
    // Called from the notifier's own signal: it goes once that has returned.
    it->second->Notifier->setEnabled(false);
    it->second->Notifier->deleteLater();
    ::close(fd);
    m_connections.erase(it);
}

void TSingleInstance::onReadable(int fd)
{
    auto it = m_connections.find(fd);
    if (it == m_connections.end())
        return;
    QByteArray& buffer = it->second->Buffer;
    for (;;) {
        char chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            buffer.append(chunk, n);
            // Past this size the buffer holds either a whole message or one with too large a
            // length, and the checks below settle both.
            if (quint32(buffer.size()) > kMaxMessage + 4)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        return drop(fd);  // closed by the sender before a whole message, or an error
    }
    if (buffer.size() < 4)
        return;
    QDataStream hdr(buffer);
    quint32 len = 0;
    hdr >> len;
    if (len > kMaxMessage)  // not one of ours
        return drop(fd);
    // The sum cannot overflow because len was limited just above. An incomplete message stays in
    // Buffer until the next activation.
    if (quint32(buffer.size()) < 4 + len)
        return;
    QDataStream ds(buffer.mid(4, int(len)));
    ds.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    QStringList args;
    ds >> magic >> args;
    if (magic != kMagic || ds.status() != QDataStream::Ok)
        return drop(fd);
    ::send(fd, "OK", 2, MSG_NOSIGNAL);
    drop(fd);
    // Emitted last: the sender has its answer without waiting for the slots, and args is a local
    // copy that outlives the connection.
    emit otherInstance(args);
}
