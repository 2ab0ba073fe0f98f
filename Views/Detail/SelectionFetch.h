#pragma once

// One paste of a selection another program owns on X11 (the clipboard, or the primary selection
// for a middle click): its text fetched on a thread of its own with a display connection of its
// own. Qt fetches it on the main thread and waits there for every piece: pasting 32 MiB copied in
// another program held the window 1.4-1.6 s, a quarter of it decoding UTF-8, and an owner that
// never answers held it for Qt's 5 s per request.
//
// The owner is asked for its targets, then for the text in the first of UTF8_STRING,
// text/plain;charset=utf-8, STRING and TEXT it offers, in one piece or many (ICCCM's INCR); the
// bytes are decoded as Qt decodes them (UTF-8 without a leading byte-order mark, Latin-1 for
// STRING and TEXT, a trailing NUL dropped) and handed back to the main thread. What to do with the
// text, and with the keys typed meanwhile, is the caller's business. Selections this program
// owns are not fetched here: Qt hands them over in-process.

#include <QClipboard>
#include <QObject>
#include <chrono>
#include <memory>
#include <optional>

class QMimeData;

class SelectionFetch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectionFetch)

public:
    // The selection whose contents source is, when another program owns it on X11; none for
    // any other source, and for what this program owns.
    static std::optional<QClipboard::Mode> foreignSelection(const QMimeData *source);

    // Starts fetching mode's text.
    SelectionFetch(QClipboard::Mode mode, QObject *parent);
    // Gives the fetch up at once, whatever the owner is doing; fetched() is not emitted.
    ~SelectionFetch() override;

    // How long the owner may take over each answer before the fetch gives up (5 s, as Qt waits).
    static void setTimeoutForTesting(std::chrono::milliseconds timeout);

Q_SIGNALS:
    // Emitted once on the main thread: the text, empty when none came (no text offered, the
    // owner gone or silent too long).
    void fetched(const QString &text);

private:
    struct Thread;

    std::unique_ptr<Thread> m_thread;
};
