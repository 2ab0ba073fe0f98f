#pragma once

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread, so that a request to end
// the process takes the application's own quit path (which saves every note first). The signal
// handler only writes the signal's number into a pipe; a socket notifier reads it in the event
// loop, where anything may be done.

#include <QObject>

class QSocketNotifier;

class UnixSignalWatcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnixSignalWatcher)

public:
    // Installs the handlers. One watcher per process.
    explicit UnixSignalWatcher(QObject *parent = nullptr);
    // Restores the default handlers.
    ~UnixSignalWatcher() override;

Q_SIGNALS:
    void signalReceived(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};
