#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QByteArray showRequest = QByteArrayLiteral("show\n");
// The running instance's answer once it has taken the request.
const QByteArray showReply = QByteArrayLiteral("ok\n");
// Anything longer is not ours.
constexpr qsizetype requestLimit = 64;
// Between two tries to connect while the instance's queue of connections is full.
constexpr int connectRetryMilliseconds = 20;

// The address for path; false when the path does not fit a socket address.
bool makeAddress(const QString &path, sockaddr_un &address)
{
    const QByteArray encoded = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    return true;
}

// Closes a descriptor on every way out.
struct Descriptor
{
    explicit Descriptor(int descriptor)
        : fd(descriptor)
    {
    }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Q_DISABLE_COPY_MOVE(Descriptor)
    const int fd;
};

int remainingMilliseconds(const QDeadlineTimer &deadline)
{
    return int(std::clamp<qint64>(deadline.remainingTime(), 0, std::numeric_limits<int>::max()));
}

enum class Reply { taken, silent, closed };

// Sends the request on a connected socket and waits for the reply until the deadline.
Reply converse(int fd, const QDeadlineTimer &deadline)
{
    // Into an empty socket buffer: a short request is sent whole at once or not at all.
    const ssize_t sent = ::send(fd, showRequest.constData(), size_t(showRequest.size()), MSG_NOSIGNAL);
    if (sent < 0 && errno != EAGAIN)
        return Reply::closed;
    if (sent != showRequest.size())
        return Reply::silent;
    QByteArray reply;
    for (;;) {
        pollfd readable = {fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, remainingMilliseconds(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return Reply::silent;
        char chunk[requestLimit];
        const ssize_t received = ::recv(fd, chunk, sizeof chunk, 0);
        if (received < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (received <= 0)
            return Reply::closed;
        reply.append(chunk, received);
        if (reply.contains('\n') || reply.size() > requestLimit)
            return reply == showReply ? Reply::taken : Reply::silent;
    }
}

} // namespace

SingleInstance::SingleInstance(const QString &socketPath, std::chrono::milliseconds replyTimeout, QObject *parent)
    : QObject(parent)
    , m_socketPath(socketPath.isEmpty() ? standardSocketPath() : socketPath)
    , m_replyTimeout(replyTimeout)
{
}

SingleInstance::~SingleInstance()
{
    stopListening();
}

void SingleInstance::stopListening()
{
    if (m_listenFd < 0)
        return;
    delete std::exchange(m_listenNotifier, nullptr);
    ::close(std::exchange(m_listenFd, -1));
    const QByteArray path = QFile::encodeName(m_socketPath);
    struct stat info = {};
    if (::lstat(path.constData(), &info) == 0 && info.st_dev == m_socketDevice && info.st_ino == m_socketInode)
        ::unlink(path.constData());
}

QString SingleInstance::standardSocketPath()
{
    // XDG_RUNTIME_DIR, or Qt's private fallback folder (made with mode 0700): never a name in
    // the shared /tmp that another user could take first.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a private folder there is no safe place: the application runs alone.
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/quillory.socket");
}

SingleInstance::HandOff SingleInstance::handOffToRunningInstance()
{
    const QDeadlineTimer deadline(m_replyTimeout);
    Contact contact = contactRunningInstance(deadline);
    if (contact == Contact::handedOff)
        return HandOff::handedOff;
    if (contact == Contact::notAnswering)
        return HandOff::notAnswering;
    if (contact == Contact::leftover) {
        // Only a socket is removed; anything else under that name is not ours to delete.
        struct stat info = {};
        if (::lstat(QFile::encodeName(m_socketPath).constData(), &info) == 0 && S_ISSOCK(info.st_mode))
            ::unlink(QFile::encodeName(m_socketPath).constData());
    }
    if (listen())
        return HandOff::runAlone;
    // Another launch may have started listening just now.
    switch (contactRunningInstance(deadline)) {
    case Contact::handedOff:
        return HandOff::handedOff;
    case Contact::notAnswering:
        return HandOff::notAnswering;
    case Contact::nobody:
    case Contact::leftover:
        break;
    }
    return HandOff::runAlone;
}

SingleInstance::Contact SingleInstance::contactRunningInstance(const QDeadlineTimer &deadline) const
{
    sockaddr_un address;
    if (!makeAddress(m_socketPath, address))
        return Contact::nobody;
    // An instance that ends while it is asked closes the connection without a reply and leaves
    // the name free: one more try finds out.
    bool closedBefore = false;
    for (;;) {
        // Not blocking: a full queue of connections (an instance that has stopped taking them)
        // must not hold this launch.
        const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (socket.fd < 0)
            return Contact::nobody;
        if (::connect(socket.fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            if (errno == ECONNREFUSED)
                return Contact::leftover;
            if (errno != EAGAIN && errno != EINTR)
                return Contact::nobody;
            if (deadline.hasExpired())
                return Contact::notAnswering;
            ::poll(nullptr, 0, std::min(connectRetryMilliseconds, remainingMilliseconds(deadline)));
            continue;
        }
        switch (converse(socket.fd, deadline)) {
        case Reply::taken:
            return Contact::handedOff;
        case Reply::silent:
            return Contact::notAnswering;
        case Reply::closed:
            if (closedBefore)
                return Contact::notAnswering;
            closedBefore = true;
            break;
        }
    }
}

bool SingleInstance::listen()
{
    sockaddr_un address;
    if (!makeAddress(m_socketPath, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // Owner only, whatever the folder's mode.
    const mode_t previousMask = ::umask(0077);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::umask(previousMask);
    if (!bound || ::listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    struct stat info = {};
    if (::lstat(address.sun_path, &info) == 0) {
        m_socketDevice = info.st_dev;
        m_socketInode = info.st_ino;
    }
    m_listenNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_listenNotifier, &QSocketNotifier::activated, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        ucred peer = {};
        socklen_t length = sizeof peer;
        // Only this user's own launches may command the window.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid()) {
            ::close(fd);
            continue;
        }
        auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        auto buffer = std::make_shared<QByteArray>();
        connect(notifier, &QSocketNotifier::activated, this,
                [this, fd, notifier, buffer] { readRequest(fd, notifier, *buffer); });
    }
}

void SingleInstance::readRequest(int fd, QSocketNotifier *notifier, QByteArray &buffer)
{
    char chunk[requestLimit];
    const ssize_t received = ::recv(fd, chunk, sizeof chunk, 0);
    if (received < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (received > 0)
        buffer.append(chunk, received);
    const bool complete = buffer.contains('\n');
    if (!complete && received > 0 && buffer.size() <= requestLimit)
        return;
    notifier->setEnabled(false);
    notifier->deleteLater();
    const bool shown = buffer == showRequest;
    // The launch waits for this before it ends: the reply tells it that the request was taken.
    if (shown)
        ::send(fd, showReply.constData(), size_t(showReply.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
    if (shown)
        Q_EMIT showRequested();
}
