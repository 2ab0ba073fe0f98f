/*
 * Holds one callback and runs it once the time since the last key press, taken by an
 * application-wide event filter, reaches the pause. Until then, a single-shot timer waits out the
 * rest and checks again.
 */
#include "TypingPause.h"

#include <QCoreApplication>
#include <QEvent>

TypingPause::TypingPause(std::chrono::milliseconds pause, QObject *parent)
    : QObject(parent)
    , m_pause(pause)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TypingPause::check);
    QCoreApplication::instance()->installEventFilter(this);
}

TypingPause::~TypingPause() = default;

void TypingPause::whenPaused(std::function<void()> callback)
{
    m_callback = std::move(callback);
    check();
}

bool TypingPause::eventFilter(QObject *watched, QEvent *event)
{
    // One key press reaches the filter once per widget it travels through; the time is all
    // that matters here.
    if (event->type() == QEvent::KeyPress)
        m_sinceKey.start();
    return QObject::eventFilter(watched, event);
}

void TypingPause::check()
{
    if (!m_callback)
        return;
    // An invalid timer means no key has come since construction, so the callback runs at once.
    if (m_sinceKey.isValid()) {
        const auto since = std::chrono::milliseconds(m_sinceKey.elapsed());
        if (since < m_pause) {
            // With a 500 ms pause and 200 ms elapsed, the timer waits 300 ms; a key pressed
            // meanwhile restarts the wait at the next check.
            m_timer.start(m_pause - since);
            return;
        }
    }
    // The callback is moved out before it runs, so it may call whenPaused again.
    std::function<void()> callback = std::move(m_callback);
    m_callback = nullptr;
    callback();
}
