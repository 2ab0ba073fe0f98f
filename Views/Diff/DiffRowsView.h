#pragma once

// The scrolling list of a comparison: one entry per display item, drawn as a side-by-side row,
// as unified lines, or as the bar of a folded run of unchanged lines, which opens on a click.
// Only the entries on screen are drawn; their heights come from each side's column count (see
// ComparedTexts) and the width, so a comparison of a million rows scrolls like a small one. Text
// wraps at any character, as a fixed-width font lets the height be known without laying it out.
// Which entries exist (folding, opened runs) is the comparison view's business.

#include "QuilloryCore/Diff/DiffDisplayItem.h"

#include <QAbstractScrollArea>
#include <QTextLayout>
#include <memory>
#include <optional>
#include <vector>

class ComparedTexts;
class QVariantAnimation;

class DiffRowsView final : public QAbstractScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiffRowsView)

public:
    enum class Mode : quint8 {
        sideBySide,
        unified,
    };

    explicit DiffRowsView(QWidget *parent = nullptr);
    ~DiffRowsView() override;

    // The comparison and the entries to show of it; keeps the scroll position where it can.
    void setContent(std::shared_ptr<const ComparedTexts> texts, QList<DiffDisplayItem::Entry> entries);
    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    // The editor's text size, in logical pixels, which every size of the rows follows.
    void setBaseSize(double baseSize);
    // Whether a jump scrolls with a short animation (tests turn it off).
    void setAnimated(bool animated) { m_animated = animated; }

    const QList<DiffDisplayItem::Entry> &entries() const { return m_entries; }
    // Where an entry is drawn, in viewport coordinates.
    QRect entryRect(qsizetype index) const;
    // The entry under a viewport point; absent in the padding or below the last entry.
    std::optional<qsizetype> entryAt(QPoint point) const;
    // The index of the entry that shows the row, absent when the row is folded away.
    std::optional<qsizetype> entryOfRow(qsizetype row) const;
    // Scrolls so that the row's entry sits in the vertical centre.
    void scrollToRow(qsizetype row);
    // Wrapped lines of text laid out by all paints so far: what a scroll costs.
    qsizetype wrappedLinesLaidOut() const { return m_wrappedLinesLaidOut; }

Q_SIGNALS:
    // The folded run starting at this row was clicked open.
    void expandRequested(qsizetype firstRow);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Metrics;
    struct LaidOutLine;
    enum class Tone : quint8;

    void relayout();
    int entryHeight(const DiffDisplayItem::Entry &entry, const Metrics &metrics) const;
    void paintEntry(QPainter &painter, const DiffDisplayItem::Entry &entry, const QRect &rect) const;
    void paintLine(QPainter &painter, const QRect &rect, std::initializer_list<std::optional<qsizetype>> numbers,
                   Tone tone, const std::optional<DiffSide> &side) const;
    void paintCollapsed(QPainter &painter, const QRect &rect, qsizetype count) const;
    LaidOutLine &laidOutLine(const QString &text, const QList<QTextLayout::FormatRange> &formats, qreal width) const;

    std::shared_ptr<const ComparedTexts> m_texts;
    QList<DiffDisplayItem::Entry> m_entries;
    // Top of each entry in content coordinates, and the end of the last one.
    std::vector<qint64> m_tops;
    Mode m_mode = Mode::sideBySide;
    double m_baseSize = 13;
    bool m_animated = true;
    std::unique_ptr<Metrics> m_metrics;
    // Long lines laid out by earlier paints, the last used first: a scroll lays out only the
    // wrapped lines it brings on screen instead of the whole line down to the screen's bottom.
    mutable std::vector<std::unique_ptr<LaidOutLine>> m_laidOut;
    mutable qsizetype m_wrappedLinesLaidOut = 0;
    QVariantAnimation *m_scrollAnimation = nullptr;
};
