#pragma once

// Tells when the user has stopped typing for a moment, so that a window that takes the
// keyboard (an alert) opens only then: keys typed for the editor never answer it, and no
// keystroke is lost to it. Watches every key press of the application; knows nothing of what
// the callback opens.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

class TypingPause final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TypingPause)

public:
    explicit TypingPause(std::chrono::milliseconds pause, QObject *parent = nullptr);
    ~TypingPause() override;

    // Runs callback once no key has been pressed for the pause: at once when none was pressed
    // lately, else when the typing stops. A later call replaces a callback still waiting.
    void whenPaused(std::function<void()> callback);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void check();

    std::chrono::milliseconds m_pause;
    QElapsedTimer m_sinceKey;
    QTimer m_timer;
    std::function<void()> m_callback;
};
