/*
 * Builds a fixed-height row in small type over a hairline. On the left is a summary label; on the
 * right is a layout that takes controls added later. The local SummaryLabel keeps the full text
 * apart from what it shows. It elides that text again whenever it is resized and re-tints itself
 * when its palette changes. summary() and setSummary cast m_summary back to SummaryLabel, which
 * holds because the constructor makes it one.
 */
#include "PreviewHeader.h"

#include "Views/Shared/Hairline.h"
#include "Views/Shared/Theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Elides its plain text to the width it gets instead of widening the bar.
class SummaryLabel final : public QLabel
{
public:
    using QLabel::QLabel;

    // The tooltip keeps the full summary readable even when elision cuts the label's text.
    void setFullText(const QString &text)
    {
        m_fullText = text;
        setToolTip(text);
        updateElision();
    }
    QString fullText() const { return m_fullText; }
    // A zero minimum width lets the row squeeze the label instead of the label widening the bar.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        // setPalette below sends another PaletteChange to this label; the flag stops that nested
        // event from tinting again in a loop.
        if (event->type() == QEvent::PaletteChange && !m_recolouring) {
            m_recolouring = true;
            QPalette tinted = palette();
            // Resolved against the parent's palette, so the secondary colour follows a theme or
            // palette change of the header.
            tinted.setColor(QPalette::WindowText, Theme::secondaryText().resolved(parentWidget()->palette()));
            setPalette(tinted);
            m_recolouring = false;
        }
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        updateElision();
    }

private:
    void updateElision()
    {
        // Newlines become spaces so a multi-line summary stays on one line: "a\nb" is shown as "a
        // b".
        QString line = m_fullText;
        line.replace(u'\n', u' ');
        // The elision width is kept at one pixel or more, even while the label is not yet laid out
        // and its width is 0.
        setText(fontMetrics().elidedText(line, Qt::ElideRight, std::max(width(), 1)));
    }

    QString m_fullText;
    bool m_recolouring = false;
};

} // namespace

PreviewHeader::PreviewHeader(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("previewHeader"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *rowWidget = new QWidget(this);
    rowWidget->setFixedHeight(rowHeight);
    rowWidget->setFont(Theme::font(fontSize));
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);

    auto *summary = new SummaryLabel(rowWidget);
    summary->setObjectName(QStringLiteral("previewSummary"));
    summary->setTextFormat(Qt::PlainText);
    QPalette tinted = summary->palette();
    // This tint covers the label's first palette; later palette changes are handled by
    // SummaryLabel::changeEvent.
    tinted.setColor(QPalette::WindowText, Theme::secondaryText().resolved(palette()));
    summary->setPalette(tinted);
    // The Ignored horizontal policy and stretch 1 give the summary whatever width the trailing
    // controls leave.
    summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_summary = summary;
    row->addWidget(summary, 1);

    m_trailing = new QHBoxLayout;
    m_trailing->setSpacing(12);
    row->addLayout(m_trailing);

    column->addWidget(rowWidget);
    column->addWidget(new Hairline(Qt::Horizontal, this));
}

PreviewHeader::~PreviewHeader() = default;

QString PreviewHeader::summary() const
{
    return static_cast<SummaryLabel *>(m_summary)->fullText();
}

void PreviewHeader::setSummary(const QString &summary)
{
    static_cast<SummaryLabel *>(m_summary)->setFullText(summary);
}

void PreviewHeader::addTrailing(QWidget *widget)
{
    // Each control takes the header's small font, whatever font it had before.
    widget->setFont(Theme::font(fontSize));
    if (auto *push = qobject_cast<QPushButton *>(widget))
        push->setFlat(true);
    if (auto *tool = qobject_cast<QToolButton *>(widget))
        tool->setAutoRaise(true);
    m_trailing->addWidget(widget);
}
