#include "AfterFirstFrame.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

void AfterFirstFrame::call(QWidget *window, std::function<void()> function)
{
    QWindow *handle = window->windowHandle();
    if (!handle)
        return;
    handle->installEventFilter(new AfterFirstFrame(std::move(function), handle));
}

AfterFirstFrame::AfterFirstFrame(std::function<void()> function, QObject *parent)
    : QObject(parent)
    , m_function(std::move(function))
{
}

bool AfterFirstFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
        watched->removeEventFilter(this);
        // The exposure's paint follows this filter. A timer, unlike a zero timeout or a queued
        // call, waits for a later turn of the event loop: those run in the turn that paints.
        QTimer::singleShot(1, watched, std::move(m_function));
        deleteLater();
    }
    return false;
}
