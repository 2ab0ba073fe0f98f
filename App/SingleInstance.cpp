#include "SingleInstance.h"

#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QByteArray showRequest = QByteArrayLiteral("show\n");
// Anything longer is not ours.
constexpr qsizetype requestLimit = 64;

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

} // namespace

SingleInstance::SingleInstance(const QString &socketPath, QObject *parent)
    : QObject(parent)
    , m_socketPath(socketPath.isEmpty() ? standardSocketPath() : socketPath)
{
}

SingleInstance::~SingleInstance()
{
    if (m_listenFd < 0)
        return;
    ::close(m_listenFd);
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

bool SingleInstance::handOffToRunningInstance()
{
    Contact contact = contactRunningInstance();
    if (contact == Contact::handedOff)
        return true;
    if (contact == Contact::leftover) {
        // Only a socket is removed; anything else under that name is not ours to delete.
        struct stat info = {};
        if (::lstat(QFile::encodeName(m_socketPath).constData(), &info) == 0 && S_ISSOCK(info.st_mode))
            ::unlink(QFile::encodeName(m_socketPath).constData());
    }
    if (listen())
        return false;
    // Another launch may have started listening just now.
    return contactRunningInstance() == Contact::handedOff;
}

SingleInstance::Contact SingleInstance::contactRunningInstance() const
{
    sockaddr_un address;
    if (!makeAddress(m_socketPath, address))
        return Contact::nobody;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Contact::nobody;
    Contact contact = Contact::nobody;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        const bool sent = ::send(fd, showRequest.constData(), size_t(showRequest.size()), MSG_NOSIGNAL)
                == showRequest.size();
        contact = sent ? Contact::handedOff : Contact::nobody;
    } else if (errno == ECONNREFUSED) {
        contact = Contact::leftover;
    }
    ::close(fd);
    return contact;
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
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SingleInstance::acceptConnections);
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
    ::close(fd);
    if (buffer == showRequest)
        Q_EMIT showRequested();
}
