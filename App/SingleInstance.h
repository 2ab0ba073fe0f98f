#pragma once

// Keeps the application to one instance per user. The first instance listens on a Unix socket
// in the user's runtime folder (private to the user), accepts only connections of its own user,
// and answers a later launch's request to show its window with a short reply. A later launch
// waits a bounded time for that reply: an instance that is stopped or too busy to answer is
// told apart from one that took the request, and the launch never blocks. A socket left behind
// by an instance that ended badly is replaced.
//
// Plain POSIX sockets under a socket notifier: the application links no network module.

#include <QObject>
#include <QString>
#include <chrono>

#include <sys/types.h>

class QDeadlineTimer;
class QSocketNotifier;

class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    // How long a launch waits for the running instance's reply.
    static constexpr std::chrono::milliseconds defaultReplyTimeout{2000};

    // What a launch found.
    enum class HandOff {
        // Nobody holds the socket: this instance listens now (or, where it cannot, runs alone).
        runAlone,
        // The running instance took the request to show its window: this process exits.
        handedOff,
        // An instance holds the socket but did not reply in time (stopped, or busy).
        notAnswering,
    };

    // socketPath empty: the standard path for this user.
    explicit SingleInstance(const QString &socketPath = {},
                            std::chrono::milliseconds replyTimeout = defaultReplyTimeout, QObject *parent = nullptr);
    // Stops listening and removes the socket.
    ~SingleInstance() override;
    // The same, now: for a process that ends without running its destructors.
    void stopListening();

    // Asks an instance already running to show its window, waiting at most the reply timeout
    // in all; when nobody holds the socket, starts listening.
    HandOff handOffToRunningInstance();
    QString socketPath() const { return m_socketPath; }
    bool isListening() const { return m_listenFd >= 0; }

    // The socket in the user's runtime folder; empty when there is no such folder.
    static QString standardSocketPath();

Q_SIGNALS:
    // A later launch asked for the main window.
    void showRequested();

private:
    enum class Contact { handedOff, nobody, leftover, notAnswering };
    Contact contactRunningInstance(const QDeadlineTimer &deadline) const;
    bool listen();
    void acceptConnections();
    void readRequest(int fd, QSocketNotifier *notifier, QByteArray &buffer);

    QString m_socketPath;
    std::chrono::milliseconds m_replyTimeout;
    int m_listenFd = -1;
    QSocketNotifier *m_listenNotifier = nullptr;
    // The socket file this instance made: on the way out it removes that file only, never a
    // newer instance's socket that took the name while this one was shutting down.
    dev_t m_socketDevice = 0;
    ino_t m_socketInode = 0;
};
