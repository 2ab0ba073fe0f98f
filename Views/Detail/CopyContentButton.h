#pragma once

// The toolbar button that copies the note's content: it runs its action and shows a checkmark
// for 1.2 s after each press. Every press starts its own wait, and each wait clears the
// checkmark when it ends, so a second press does not prolong the first one's mark.

#include <QToolButton>
#include <functional>

class Platform;

class CopyContentButton final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CopyContentButton)

public:
    static constexpr std::chrono::milliseconds checkmarkDuration{1200};

    CopyContentButton(Platform &platform, std::function<void()> action, QWidget *parent = nullptr);
    ~CopyContentButton() override;

    bool didCopy() const { return m_didCopy; }

private:
    void press();
    void setDidCopy(bool didCopy);

    Platform &m_platform;
    const std::function<void()> m_action;
    bool m_didCopy = false;
};
