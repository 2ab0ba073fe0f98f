/*
 * Draws each changed row of a comparison as a short coloured mark on a narrow strip, and turns a
 * left click into a jump to the nearest changed row. step() gives the vertical room per row and is
 * shared by painting and by rowAt(), so a click maps onto the same rows as the marks drawn there.
 * The marks are drawn once into a cached image at device resolution. setContent() and palette
 * changes discard that image, and a change of size or pixel ratio makes the next paint rebuild it.
 */
#include "OverviewRuler.h"
#include "Views/Shared/AccessibleHelp.h"

#include "ComparedTexts.h"
#include "Views/Shared/Theme.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

OverviewRuler::OverviewRuler(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("overviewRuler"));
    setFixedWidth(width);
    AccessibleHelp::set(this, tr("Mappa delle modifiche: fai clic per saltare"));
    setCursor(Qt::PointingHandCursor);
}

OverviewRuler::~OverviewRuler() = default;

void OverviewRuler::setContent(std::shared_ptr<const ComparedTexts> texts, qreal lineHeight)
{
    m_texts = std::move(texts);
    m_lineHeight = lineHeight;
    // Dropping the cached image makes the next paint draw the marks again from the new texts.
    m_marks = QImage();
    update();
}

qreal OverviewRuler::step(qsizetype rowCount, qreal height, qreal lineHeight)
{
    if (rowCount <= 0 || height <= 0)
        return 0;
    // Each row gets the height divided by the row count, but never more than one line height. With
    // 16 px lines in a 400 px strip, 50 rows give 8 px each, while 10 rows give 16 px, not 40, and
    // fill only the top of the strip.
    return std::min(height / qreal(rowCount), lineHeight);
}

std::optional<qsizetype> OverviewRuler::rowAt(qreal y, const std::vector<qsizetype> &changedRows, qsizetype rowCount,
                                              qreal height, qreal lineHeight)
{
    // A collapsed window has no height to divide by.
    const qreal rowStep = step(rowCount, height, lineHeight);
    if (rowStep <= 0 || changedRows.empty())
        return std::nullopt;
    // Truncating y by the step gives the clicked row. lower_bound then finds the first changed row
    // at or after it, which requires changedRows to be in ascending order.
    const auto target = qsizetype(std::trunc(y / rowStep));
    const auto after = std::lower_bound(changedRows.cbegin(), changedRows.cend(), target);
    // Before the first change or past the last one, the nearest end is chosen.
    if (after == changedRows.cbegin())
        return *after;
    if (after == changedRows.cend())
        return changedRows.back();
    const qsizetype below = *after;
    const qsizetype above = *(after - 1);
    // Between two changes the nearer one wins, and the earlier one wins a tie: a target of 10
    // between 7 and 13 gives 7.
    return target - above <= below - target ? above : below;
}

void OverviewRuler::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), Theme::subtleFill().resolved(palette()));
    if (!m_texts || height() <= 0)
        return;
    const qreal ratio = devicePixelRatioF();
    // The image is sized in device pixels, rounded up. Any difference from the cached size, such
    // as a new height or pixel ratio, rebuilds it.
    const QSize pixels(int(std::ceil(width * ratio)), int(std::ceil(height() * ratio)));
    if (m_marks.size() != pixels) {
        m_marks = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_marks.setDevicePixelRatio(ratio);
        m_marks.fill(Qt::transparent);
        const QList<DiffRow> &rows = m_texts->result().rows();
        const qreal rowStep = step(rows.size(), height(), m_lineHeight);
        if (rowStep > 0) {
            QPainter marks(&m_marks);
            marks.setRenderHint(QPainter::Antialiasing);
            marks.setPen(Qt::NoPen);
            const QColor changed = Theme::accentDot().resolved(palette());
            const QColor removed = Theme::diffRemoved().resolved(palette());
            const QColor added = Theme::diffAdded().resolved(palette());
            // Marks are kept between 2 and 4 px tall, whatever the step.
            const qreal markHeight = std::min(std::max(rowStep, qreal(2)), qreal(4));
            // Many changes share one device pixel on a long comparison: one mark per pixel and
            // kind is enough.
            qint64 lastPixel = -1;
            DiffRow::Kind lastKind = DiffRow::Kind::unchanged;
            for (qsizetype id : m_texts->changedRows()) {
                const DiffRow::Kind kind = rows[id].kind();
                // Each mark is centred in its row's step: with a step of 8 and a mark of 4, row 3
                // starts at 2 + 24 = 26.
                const qreal y = (rowStep - markHeight) * 0.5 + rowStep * qreal(id);
                const auto pixel = qint64(y * ratio);
                // A mark that repeats the previous device pixel and kind is skipped. A different
                // kind on the same pixel is still drawn.
                if (pixel == lastPixel && kind == lastKind)
                    continue;
                lastPixel = pixel;
                lastKind = kind;
                marks.setBrush(kind == DiffRow::Kind::changed ? changed
                               : kind == DiffRow::Kind::removed ? removed
                                                                 : added);
                marks.drawRoundedRect(QRectF(3, y, width - 6, markHeight), 1, 1);
            }
        }
    }
    painter.drawImage(QPointF(0, 0), m_marks);
}

void OverviewRuler::mousePressEvent(QMouseEvent *event)
{
    // Only the left button counts, and clicks do nothing until a comparison is set.
    if (event->button() != Qt::LeftButton || !m_texts)
        return;
    const std::optional<qsizetype> row = rowAt(event->position().y(), m_texts->changedRows(),
                                               m_texts->result().rows().size(), height(), m_lineHeight);
    if (row)
        Q_EMIT jump(*row);
}

void OverviewRuler::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // The mark colours come from the palette, so a palette change discards the cached image.
        m_marks = QImage();
        update();
    }
}
