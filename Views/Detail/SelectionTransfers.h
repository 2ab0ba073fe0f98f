#pragma once

// Hands a long selection (SelectionMimeData) to another program that pastes it on X11, on a
// thread of its own with a display connection of its own. Qt answers such a paste on the main
// thread: it converts the text to Latin-1 there for the targets STRING and TEXT, and writes the
// bytes to the X server in requests of up to 16 MiB, each waiting for the server to take them.
// Pasting 32 MiB beyond ASCII in another program held the window 0.2-2 s on a loaded machine.
//
// Requests for a selection this program owns with a SelectionMimeData, for its text targets
// (UTF8_STRING, text/plain, STRING, TEXT), are taken from Qt's event stream and answered here, as
// Qt would answer them, byte for byte: UTF-8, or Latin-1 with '?' for what Latin-1 lacks, and
// large ones in pieces (ICCCM's INCR). Any other request (the list of targets, MULTIPLE, other
// selections) is left to Qt. Nothing is taken outside X11.
//
// Made on first use on the main thread; it goes before the clipboard does as the application
// ends, leaving transfers still running unfinished, as Qt's own are.

#include <QAbstractNativeEventFilter>
#include <QtGlobal>
#include <atomic>
#include <memory>

class SelectionTransfers final : public QAbstractNativeEventFilter
{
public:
    ~SelectionTransfers() override;
    Q_DISABLE_COPY_MOVE(SelectionTransfers)

    // Starts serving, once, when the program runs on X11.
    static void ensureStarted();
    // How many requests were taken from Qt, by any instance (for tests).
    static quint64 requestsTaken();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Thread;

    explicit SelectionTransfers(std::unique_ptr<Thread> thread);

    std::unique_ptr<Thread> m_thread;
};
