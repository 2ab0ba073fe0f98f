/*
 * Uses a self-pipe: the constructor creates a non-blocking pipe and installs one handler for the
 * watched signals, the handler writes each signal's number as one byte, and readPipe drains the
 * pipe in the event loop, emitting signalReceived per byte. The destructor restores the default
 * handlers before closing the pipe, so no handler can write to a closed descriptor.
 */
#include "UnixSignalWatcher.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array watchedSignals{SIGTERM, SIGINT, SIGHUP};

// A signal handler can reach only process-wide state: the pipe's two ends.
int signalPipe[2] = {-1, -1};

void writeSignalNumber(int signalNumber)
{
    // write may change errno; restoring it leaves the interrupted code's errno as it was.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Non-blocking: when the pipe is full the signal is dropped; a quit is already pending.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

UnixSignalWatcher::UnixSignalWatcher(QObject *parent)
    : QObject(parent)
{
    Q_ASSERT(signalPipe[0] == -1);
    // On failure both ends stay -1 and no handler is installed, so the destructor returns at once.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignalWatcher::readPipe);

    struct sigaction action = {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : watchedSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

UnixSignalWatcher::~UnixSignalWatcher()
{
    if (signalPipe[0] == -1)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : watchedSignals)
        ::sigaction(signalNumber, &action, nullptr);
    delete m_notifier;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void UnixSignalWatcher::readPipe()
{
    unsigned char byte = 0;
    // The read end is non-blocking, so the loop stops once the pipe is empty; several queued
    // signals are all emitted in one activation.
    while (::read(signalPipe[0], &byte, 1) == 1)
        Q_EMIT signalReceived(byte);
}
