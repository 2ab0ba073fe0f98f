/*
 * A scroll area that paints JSON rows itself in a monospaced font. Every code point is assumed to
 * take one advance width. prepared is static, so it can turn rows into label and value texts with
 * their code-point counts away from the view. replaceContent installs such content and returns the
 * old content to its caller. relayout wraps each value to the width left after its indent and
 * label, and stores cumulative row bottoms. rowAt binary-searches those bottoms for clicks and for
 * the first row to paint. Clicks on containers and the two copy actions are reported as signals
 * carrying the row index.
 */
#include "JSONTreeView.h"

#include "CodePoints.h"
#include "QuilloryCore/JSON/JSONFormatter.h"
#include "Views/Shared/Theme.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The UTF-16 offset of the code point number `index` at or after `from`.
qsizetype advanceCodePoints(QStringView text, qsizetype from, qsizetype count)
{
    // Stepping one unit and then over a following low surrogate treats a surrogate pair as one
    // code point. The result never passes text.size().
    qsizetype position = from;
    while (count > 0 && position < text.size()) {
        ++position;
        if (position < text.size() && text[position].isLowSurrogate())
            ++position;
        --count;
    }
    return position;
}

ThemeColor valueColour(const JSONValue &value)
{
    // Objects and arrays fall to the default and take the tertiary colour.
    switch (value.type()) {
    case JSONValue::Type::string:
        return Theme::jsonString();
    case JSONValue::Type::number:
        return Theme::jsonNumber();
    case JSONValue::Type::boolean:
        return Theme::jsonLiteral();
    case JSONValue::Type::null:
        return Theme::secondaryText();
    default:
        return Theme::tertiaryText();
    }
}

} // namespace

JSONTreeView::JSONTreeView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("jsonTree"));
    setFrameShape(QFrame::NoFrame);
    viewport()->setBackgroundRole(QPalette::Base);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setBaseSize(13);
}

JSONTreeView::~JSONTreeView() = default;

QString JSONTreeView::valueText(const JSONValue &value)
{
    switch (value.type()) {
    case JSONValue::Type::object:
        // Containers show their child count, for example "{ 3 }" for an object of three members,
        // or "{ }" when empty.
        return value.childCount() == 0 ? QStringLiteral("{ }") : QStringLiteral("{ %1 }").arg(value.childCount());
    case JSONValue::Type::array:
        return value.childCount() == 0 ? QStringLiteral("[ ]") : QStringLiteral("[ %1 ]").arg(value.childCount());
    case JSONValue::Type::string:
        return JSONFormatter::quoted(value.text());
    case JSONValue::Type::number:
        return value.text();
    case JSONValue::Type::boolean:
        return value.boolValue() ? QStringLiteral("true") : QStringLiteral("false");
    case JSONValue::Type::null:
        return QStringLiteral("null");
    }
    return {};
}

QString JSONTreeView::labelText(const JSONTreeRow::Label &label)
{
    switch (label.kind) {
    case JSONTreeRow::Label::Kind::key:
        // Every non-empty label ends in ": ", which paintEvent relies on to split off the name.
        return label.key + QStringLiteral(": ");
    case JSONTreeRow::Label::Kind::index:
        return QString::number(label.index) + QStringLiteral(": ");
    case JSONTreeRow::Label::Kind::root:
        break;
    }
    return {};
}

JSONTreeView::Content JSONTreeView::prepared(QList<JSONTreeRow> rows)
{
    Content content;
    content.rows = std::move(rows);
    content.lines.reserve(std::size_t(content.rows.size()));
    for (const JSONTreeRow &row : std::as_const(content.rows)) {
        Line line;
        line.label = labelText(row.label);
        line.value = valueText(row.value);
        // A line break or tab in a key would break the line arithmetic; it shows as a space.
        for (QChar &c : line.label) {
            if (c < u' ')
                c = u' ';
        }
        // The counts are taken after the replacement, and relayout and painting measure widths
        // from them.
        line.labelChars = CodePoints::count(line.label);
        line.valueChars = CodePoints::count(line.value);
        content.lines.push_back(std::move(line));
    }
    return content;
}

void JSONTreeView::setRows(QList<JSONTreeRow> rows)
{
    // The previous content is dropped here, on the caller's thread.
    [[maybe_unused]] const Content previous = replaceContent(prepared(std::move(rows)));
}

JSONTreeView::Content JSONTreeView::replaceContent(Content content)
{
    // Rows and lines must pair one to one, since layout and painting index both by row.
    Q_ASSERT(std::size_t(content.rows.size()) == content.lines.size());
    Content previous{std::exchange(m_rows, std::move(content.rows)), std::exchange(m_lines, std::move(content.lines))};
    relayout();
    return previous;
}

void JSONTreeView::setBaseSize(double baseSize)
{
    m_baseSize = baseSize;
    m_font = Theme::monospacedFont(baseSize * 0.95);
    const QFontMetricsF metrics(m_font);
    // The floor of 1 keeps the divisions in charactersPerLine and wrapping finite.
    m_advance = std::max(1.0, metrics.horizontalAdvance(QLatin1Char('M')));
    // Rounding up gives each wrapped line a whole number of pixels.
    m_lineHeight = std::ceil(metrics.lineSpacing());
    relayout();
}

qsizetype JSONTreeView::charactersPerLine(int row) const
{
    // For example, with 400 px available, a start of 100 px and an advance of 8 px, 37 characters
    // fit.
    const double available = viewport()->width() - 2 * horizontalPadding;
    const Line &line = m_lines[std::size_t(row)];
    const double start = m_rows.at(row).depth * indentWidth + disclosureWidth + line.labelChars * m_advance;
    // At least one character per line, so a viewport too narrow for the label still makes
    // progress.
    return std::max<qsizetype>(1, qsizetype((available - start) / m_advance));
}

void JSONTreeView::relayout()
{
    m_bottoms.resize(m_lines.size());
    double bottom = 0;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const qsizetype perLine = charactersPerLine(int(i));
        // The division rounds up: 90 characters at 40 per line take 3 lines, and an empty value
        // still takes 1.
        const qsizetype lines = std::max<qsizetype>(1, (m_lines[i].valueChars + perLine - 1) / perLine);
        bottom += double(lines) * m_lineHeight + 2 * rowPadding;
        m_bottoms[i] = bottom;
    }
    // Vertical padding is added above and below the rows, and the scroll range is whatever exceeds
    // the viewport's height.
    const int total = int(std::ceil(bottom)) + 2 * verticalPadding;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(int(m_lineHeight));
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
    viewport()->update();
}

double JSONTreeView::rowTop(int row) const
{
    // Row tops are in content coordinates, without verticalPadding: row 0 starts at 0 and each
    // later row starts at the previous row's bottom.
    return row <= 0 ? 0 : m_bottoms[std::size_t(row - 1)];
}

double JSONTreeView::rowHeight(int row) const
{
    return m_bottoms[std::size_t(row)] - rowTop(row);
}

int JSONTreeView::rowAt(int y) const
{
    // The viewport y is turned into content y by adding the scroll value and removing the top
    // padding.
    const double content = y + verticalScrollBar()->value() - verticalPadding;
    if (content < 0)
        return -1;
    // upper_bound finds the first row whose bottom lies below the point, so a y exactly on a
    // bottom belongs to the next row. Past the last row the result is -1.
    const auto found = std::upper_bound(m_bottoms.begin(), m_bottoms.end(), content);
    return found == m_bottoms.end() ? -1 : int(found - m_bottoms.begin());
}

void JSONTreeView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setFont(m_font);
    const QPalette &colours = palette();
    const double offset = verticalPadding - verticalScrollBar()->value();
    const QFontMetricsF metrics(m_font);
    const double ascent = metrics.ascent();
    const QColor tertiary = Theme::tertiaryText().resolved(colours);
    const QColor secondary = Theme::secondaryText().resolved(colours);
    const QColor text = colours.color(QPalette::Text);
    const int height = viewport()->height();

    // Painting starts at the row under the viewport's top, or at row 0 while the top padding is in
    // view, and stops at the first row below the viewport.
    for (int row = std::max(0, rowAt(0)); row >= 0 && row < m_rows.size(); ++row) {
        const double top = offset + rowTop(row);
        if (top > height)
            break;
        const JSONTreeRow &tree = m_rows.at(row);
        const Line &line = m_lines[std::size_t(row)];
        double x = horizontalPadding + tree.depth * indentWidth;
        const double baseline = top + rowPadding + ascent;

        if (tree.value.isContainer()) {
            // A small chevron, pointing down when open.
            const double size = m_baseSize * 0.3;
            // The chevron is centred 5 px into the disclosure area, halfway down the row's first
            // line.
            const QPointF centre(x + 5, top + rowPadding + m_lineHeight / 2);
            QPainterPath chevron;
            if (tree.isExpanded) {
                chevron.moveTo(centre + QPointF(-size, -size / 2));
                chevron.lineTo(centre + QPointF(0, size / 2));
                chevron.lineTo(centre + QPointF(size, -size / 2));
            } else {
                chevron.moveTo(centre + QPointF(-size / 2, -size));
                chevron.lineTo(centre + QPointF(size / 2, 0));
                chevron.lineTo(centre + QPointF(-size / 2, size));
            }
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(tertiary, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPath(chevron);
            painter.restore();
        }
        x += disclosureWidth;

        if (!line.label.isEmpty()) {
            // The name and its ": " are drawn separately, so an index can take the secondary
            // colour while the separator stays tertiary.
            const qsizetype colon = line.label.size() - 2;
            const QString name = line.label.first(colon);
            painter.setPen(tree.label.kind == JSONTreeRow::Label::Kind::index ? secondary : text);
            painter.drawText(QPointF(x, baseline), name);
            painter.setPen(tertiary);
            painter.drawText(QPointF(x + double(CodePoints::count(name)) * m_advance, baseline), QStringLiteral(": "));
            x += double(line.labelChars) * m_advance;
        }

        // Only the wrapped lines in view are drawn: a long string may fill many screens.
        painter.setPen(valueColour(tree.value).resolved(colours));
        const qsizetype perLine = charactersPerLine(row);
        const qsizetype lines = std::max<qsizetype>(1, (line.valueChars + perLine - 1) / perLine);
        qsizetype firstLine = 0;
        if (top + rowPadding < 0)
            firstLine = std::min(lines - 1, qsizetype(-(top + rowPadding) / m_lineHeight));
        // Walking by code points keeps a surrogate pair from being split between two wrapped
        // lines.
        qsizetype position = advanceCodePoints(line.value, 0, firstLine * perLine);
        for (qsizetype index = firstLine; index < lines; ++index) {
            const double lineBaseline = baseline + double(index) * m_lineHeight;
            if (lineBaseline - ascent > height)
                break;
            const qsizetype end = advanceCodePoints(line.value, position, perLine);
            painter.drawText(QPointF(x, lineBaseline), line.value.sliced(position, end - position));
            position = end;
        }
    }
}

void JSONTreeView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void JSONTreeView::mousePressEvent(QMouseEvent *event)
{
    // Only the left button toggles; other buttons go to the base class.
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const int row = rowAt(int(event->position().y()));
    // A left click anywhere on a container row asks to toggle it. The event is accepted even off a
    // row or on a scalar.
    if (row >= 0 && m_rows.at(row).value.isContainer())
        Q_EMIT toggleRequested(row);
    event->accept();
}

void JSONTreeView::contextMenuEvent(QContextMenuEvent *event)
{
    const int row = rowAt(event->pos().y());
    // Outside any row no menu is shown.
    if (row < 0)
        return;
    QMenu menu(this);
    // The row is captured when the menu opens. The menu runs modally, so the index is reported
    // before any other input can change the rows.
    menu.addAction(tr("Copia valore"), this, [this, row] {
        Q_EMIT copyValueRequested(row);
    });
    menu.addAction(tr("Copia percorso"), this, [this, row] {
        Q_EMIT copyPathRequested(row);
    });
    menu.exec(event->globalPos());
}

void JSONTreeView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        viewport()->update();
}
