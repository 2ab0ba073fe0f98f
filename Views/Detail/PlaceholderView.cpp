/*
 * Shows a centred column of a large serif title, a word-wrapped detail line and a row of
 * monospaced hint labels over the palette's base colour. setContent sets both texts on every call
 * but rebuilds the hint labels only when the list differs from the one it last built. The hint row
 * is hidden whenever that list is empty. title(), detail() and hints() read back what was last
 * set.
 */
#include "PlaceholderView.h"

#include "Views/Shared/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

PlaceholderView::PlaceholderView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("placeholderView"));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(10);
    // This stretch and the one added last share the spare height equally, which keeps the labels
    // vertically centred.
    column->addStretch(1);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("placeholderTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont = Theme::font(26, QFont::Light);
    titleFont.setFamilies({QStringLiteral("serif")});
    m_title->setFont(titleFont);
    m_title->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_title);

    // A load error is text from outside: shown as plain text.
    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("placeholderDetail"));
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setAlignment(Qt::AlignCenter);
    m_detail->setWordWrap(true);
    m_detail->setFont(Theme::font(12));
    m_detail->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_detail);

    m_hintRow = new QWidget(this);
    m_hintLayout = new QHBoxLayout(m_hintRow);
    m_hintLayout->setContentsMargins(0, 6, 0, 0);
    m_hintLayout->setSpacing(14);
    // Stays hidden until setContent gets a non-empty list, so an empty row adds no spacing under
    // the detail line.
    m_hintRow->setVisible(false);
    column->addWidget(m_hintRow, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

PlaceholderView::~PlaceholderView() = default;

void PlaceholderView::setContent(const QString &title, const QString &detail, const QStringList &hints)
{
    m_title->setText(title);
    m_detail->setText(detail);
    // m_hints starts empty, so an empty first list returns here and the row stays hidden.
    if (hints == m_hints)
        return;
    m_hints = hints;
    // takeAt(0) returns null once the layout is empty; deleting a layout item leaves its widget
    // alive, so the label is deleted separately.
    while (QLayoutItem *child = m_hintLayout->takeAt(0)) {
        delete child->widget();
        delete child;
    }
    for (const QString &hint : hints) {
        auto *label = new QLabel(hint, m_hintRow);
        label->setTextFormat(Qt::PlainText);
        label->setFont(Theme::monospacedFont(11));
        label->setForegroundRole(QPalette::PlaceholderText);
        m_hintLayout->addWidget(label);
    }
    m_hintRow->setVisible(!hints.isEmpty());
}

QString PlaceholderView::title() const
{
    return m_title->text();
}

QString PlaceholderView::detail() const
{
    return m_detail->text();
}
