#pragma once

// A capsule button that names one agent tool in the send panel: white on the accent colour
// while it is the chosen tool, the text colour on a faint fill with a hairline outline
// otherwise. Choosing is the owner's business (clicked()).

#include <QAbstractButton>

class AgentChip final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentChip)

public:
    AgentChip(const QString &name, bool isSelected, QWidget *parent = nullptr);
    ~AgentChip() override;

    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_isSelected = false;
};
