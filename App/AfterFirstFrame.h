#pragma once

// Calls a function once a window's first frame is on screen: after the paint of its first
// exposure, in a later turn of the event loop. Work that the first frame does not need, such as
// bringing the window forward at launch, then neither delays that frame nor lengthens its turn:
// done together, the activation's focus handling and repaint held the event loop about 30 ms.
// Called never when the window is never exposed.

#include <QObject>

#include <functional>

class QWidget;

class AfterFirstFrame final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AfterFirstFrame)

public:
    // Call after the window's show(), before the event loop handles its exposure.
    static void call(QWidget *window, std::function<void()> function);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AfterFirstFrame(std::function<void()> function, QObject *parent);

    std::function<void()> m_function;
};
