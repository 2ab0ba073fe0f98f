#pragma once

// One running agent session in the send panel's list, as a button: a green dot, the session's
// name, its command line and a paper plane that lights up under the pointer. Clicking pastes
// into it (the owner's clicked()); a disabled row ignores clicks.

#include "QuilloryCore/Tarq/TarqAgent.h"

#include <QAbstractButton>

class AgentRow final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentRow)

public:
    static constexpr int rowHeight = 30;

    explicit AgentRow(const TarqAgent &agent, QWidget *parent = nullptr);
    ~AgentRow() override;

    const TarqAgent &agent() const { return m_agent; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    const TarqAgent m_agent;
    bool m_isHovered = false;
};
