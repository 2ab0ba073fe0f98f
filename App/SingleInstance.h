#pragma once

// Keeps the application to one instance per user. The first instance listens on a Unix socket
// in the user's runtime folder (private to the user) and accepts only connections of its own
// user; a later launch connects, asks it to show its window and exits. A socket left behind by
// an instance that ended badly is replaced.
//
// Plain POSIX sockets under a socket notifier: the application links no network module.

#include <QObject>
#include <QString>

#include <sys/types.h>

class QSocketNotifier;

class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    // socketPath empty: the standard path for this user.
    explicit SingleInstance(const QString &socketPath = {}, QObject *parent = nullptr);
    // Stops listening and removes the socket.
    ~SingleInstance() override;

    // When another instance answers on the socket, asks it to show its window and returns
    // true: this process should exit. Otherwise starts listening and returns false (also when
    // listening is impossible: the application then simply runs alone).
    bool handOffToRunningInstance();
    QString socketPath() const { return m_socketPath; }
    bool isListening() const { return m_listenFd >= 0; }

    // The socket in the user's runtime folder; empty when there is no such folder.
    static QString standardSocketPath();

Q_SIGNALS:
    // A later launch asked for the main window.
    void showRequested();

private:
    enum class Contact { handedOff, nobody, leftover };
    Contact contactRunningInstance() const;
    bool listen();
    void acceptConnections();
    void readRequest(int fd, QSocketNotifier *notifier, QByteArray &buffer);

    QString m_socketPath;
    int m_listenFd = -1;
    // The socket file this instance made: on the way out it removes that file only, never a
    // newer instance's socket that took the name while this one was shutting down.
    dev_t m_socketDevice = 0;
    ino_t m_socketInode = 0;
};
