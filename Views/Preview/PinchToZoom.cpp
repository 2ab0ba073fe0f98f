#include "PinchToZoom.h"

#include "Model/AppSettings.h"
#include "Views/Detail/EditorZoom.h"

#include <QChildEvent>
#include <QNativeGestureEvent>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <cmath>

std::optional<PinchToZoom::Step> PinchToZoom::step(double magnification, double applied, double fontSize)
{
    const double moved = magnification - applied;
    if (std::abs(moved) < stepThreshold)
        return std::nullopt;
    return Step{EditorZoom::steppedSize(fontSize, moved > 0 ? 1 : -1), magnification};
}

PinchToZoom *PinchToZoom::install(QWidget *view, AppSettings *settings)
{
    return new PinchToZoom(view, settings);
}

PinchToZoom::PinchToZoom(QWidget *view, AppSettings *settings)
    : QObject(view)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("pinchToZoom"));
    watch(view);
}

void PinchToZoom::watch(QObject *object)
{
    if (!object->isWidgetType())
        return;
    object->installEventFilter(this);
    for (QObject *child : object->children())
        watch(child);
}

bool PinchToZoom::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded: {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        watch(child);
        // A widget still being built installs its own filters after this one (a scroll area on
        // its viewport), and the last installed is asked first: watching again once it is
        // built puts this filter in front.
        QTimer::singleShot(0, this, [this, child = QPointer<QObject>(child)] {
            if (child)
                watch(child);
        });
        break;
    }
    case QEvent::NativeGesture: {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            pinch(gesture->value());
            // Unaccepted, the application would hand the event on to every parent.
            gesture->accept();
            return true;
        }
        if (gesture->gestureType() == Qt::BeginNativeGesture || gesture->gestureType() == Qt::EndNativeGesture)
            endGesture();
        break;
    }
    case QEvent::Wheel: {
        auto *wheelEvent = static_cast<QWheelEvent *>(event);
        if (wheelEvent->modifiers() & Qt::ControlModifier) {
            wheel(wheelEvent->angleDelta().y());
            wheelEvent->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void PinchToZoom::pinch(double delta)
{
    m_magnification += delta;
    if (!m_settings)
        return;
    if (const std::optional<Step> next = step(m_magnification, m_applied, m_settings->fontSize())) {
        m_applied = next->applied;
        m_settings->setFontSize(next->fontSize);
    }
}

void PinchToZoom::endGesture()
{
    m_magnification = 1;
    m_applied = 1;
}

void PinchToZoom::wheel(int angleDelta)
{
    // A notch is one step; a smooth-scrolling wheel's smaller deltas add up to one.
    m_pendingWheel += angleDelta;
    while (std::abs(m_pendingWheel) >= wheelNotch) {
        const int direction = m_pendingWheel > 0 ? 1 : -1;
        m_pendingWheel -= direction * wheelNotch;
        if (m_settings)
            m_settings->setFontSize(EditorZoom::steppedSize(m_settings->fontSize(), direction));
    }
}
