#pragma once

// Keeps the keys typed into the application's windows while what they are meant for is still to
// come (the note another program's clipboard becomes, which appears once its text has arrived),
// and plays them through their windows, in order, once it has: they reach whatever has the focus
// then, as if typed now. Shortcuts are not kept: the windowing system offers them to the menus
// before any window sees the key.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <deque>
#include <memory>

class QEvent;

class WindowInputHold final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowInputHold)

public:
    explicit WindowInputHold(QObject *parent = nullptr);
    ~WindowInputHold() override;

    // Letting go plays what was kept from the next turn on, once whatever let go has moved the
    // focus. A hold that is never let go ends by itself after giveUpAfter: the keys go where the
    // focus is rather than nowhere.
    void setHolding(bool hold);
    bool isHolding() const { return m_holding; }
    static constexpr std::chrono::seconds giveUpAfter{10};

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void play();

    struct Held {
        QPointer<QWindow> window;
        std::unique_ptr<QEvent> event;
    };
    std::deque<Held> m_held;
    bool m_holding = false;
    QTimer m_giveUp;
};
