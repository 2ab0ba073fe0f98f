#include "WindowInputHold.h"

#include "Views/Detail/ZoomableTextView.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

WindowInputHold::WindowInputHold(QObject *parent)
    : QObject(parent)
{
    m_giveUp.setSingleShot(true);
    m_giveUp.setInterval(giveUpAfter);
    connect(&m_giveUp, &QTimer::timeout, this, [this] { setHolding(false); });
}

WindowInputHold::~WindowInputHold()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

void WindowInputHold::setHolding(bool hold)
{
    if (hold == m_holding)
        return;
    m_holding = hold;
    if (hold) {
        QCoreApplication::instance()->installEventFilter(this);
        m_giveUp.start();
        return;
    }
    m_giveUp.stop();
    // Keys that come before the play go behind those kept.
    if (m_held.empty())
        QCoreApplication::instance()->removeEventFilter(this);
    else
        QTimer::singleShot(0, this, &WindowInputHold::play);
}

bool WindowInputHold::eventFilter(QObject *watched, QEvent *event)
{
    // Keys from the windowing system reach the window before its focus widget; the ones played
    // back are not spontaneous, and a hold started again meanwhile keeps them behind the others.
    const QEvent::Type type = event->type();
    if ((m_holding || !m_held.empty()) && watched->isWindowType() && event->spontaneous()
        && (type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
        m_held.push_back({static_cast<QWindow *>(watched), std::unique_ptr<QEvent>(event->clone())});
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void WindowInputHold::play()
{
    while (!m_holding && !m_held.empty()) {
        const Held held = std::move(m_held.front());
        m_held.pop_front();
        if (held.window)
            ZoomableTextView::playThroughWindow(held.window, held.event.get());
    }
    if (!m_holding)
        QCoreApplication::instance()->removeEventFilter(this);
}
