#pragma once

// The narrow strip at the right of a comparison that marks every change of the whole comparison,
// folded or not, and scrolls the list to the change nearest a click. The marks are drawn in one
// pass over the changed rows into an image kept until the comparison, the height or the colours
// change. A ruler with no height draws nothing and ignores clicks.

#include <QImage>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class ComparedTexts;

class OverviewRuler final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OverviewRuler)

public:
    static constexpr int width = 12;

    explicit OverviewRuler(QWidget *parent = nullptr);
    ~OverviewRuler() override;

    void setContent(std::shared_ptr<const ComparedTexts> texts, qreal lineHeight);

    // The distance between two rows' marks: the height shared out over the rows, at most a line.
    // 0 without rows or without height.
    static qreal step(qsizetype rowCount, qreal height, qreal lineHeight);
    // The changed row nearest the row under y (the earlier of two equally near ones); absent
    // without changes or without height.
    static std::optional<qsizetype> rowAt(qreal y, const std::vector<qsizetype> &changedRows, qsizetype rowCount,
                                          qreal height, qreal lineHeight);

Q_SIGNALS:
    // Scroll the list to this row.
    void jump(qsizetype row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    std::shared_ptr<const ComparedTexts> m_texts;
    qreal m_lineHeight = 18;
    QImage m_marks;
};
