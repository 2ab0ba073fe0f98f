#include "CSVPreview.h"

#include "CSVTableModel.h"
#include "CodePoints.h"
#include "PreviewHeader.h"
#include "QuilloryCore/CSV/CSVParser.h"
#include "Views/Shared/Theme.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace {

int digits(qsizetype number)
{
    int count = 1;
    while (number >= 10) {
        number /= 10;
        ++count;
    }
    return count;
}

locale_t cLocale()
{
    // The application runs in the user's locale (Qt sets it), where strtod would read "3,5" as
    // 3 and stop; the test is the C locale's.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// A header of fixed extent across the table: Qt's size hint measures the text of up to 200
// sections, anew after each change of font, for an extent the fixed size overrides anyway.
class FixedHeader final : public QHeaderView
{
public:
    using QHeaderView::QHeaderView;
    QSize sizeHint() const override { return {minimumWidth(), minimumHeight()}; }
};

} // namespace

CSVPreview::CSVPreview(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("csvPreview"));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new PreviewHeader(this);
    m_headerToggle = new QCheckBox(tr("Prima riga come intestazione"), m_header);
    m_headerToggle->setObjectName(QStringLiteral("firstRowIsHeader"));
    m_headerToggle->setChecked(m_firstRowIsHeader);
    connect(m_headerToggle, &QCheckBox::toggled, this, &CSVPreview::setFirstRowIsHeader);
    m_header->addTrailing(m_headerToggle);
    column->addWidget(m_header);

    m_stack = new QStackedWidget(this);
    m_empty = new QLabel(tr("Nessun dato"), m_stack);
    m_empty->setObjectName(QStringLiteral("csvEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(Theme::font(12));
    m_stack->addWidget(m_empty);

    m_model = new CSVTableModel(this);
    m_view = new QTableView(m_stack);
    m_view->setObjectName(QStringLiteral("csvTable"));
    m_view->setHorizontalHeader(new FixedHeader(Qt::Horizontal, m_view));
    m_view->setVerticalHeader(new FixedHeader(Qt::Vertical, m_view));
    m_view->setModel(m_model);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setWordWrap(false);
    m_view->setTextElideMode(Qt::ElideRight);
    m_view->setCornerButtonEnabled(false);
    m_view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Fixed heights and widths: the view never asks a cell for its size.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->verticalHeader()->setHighlightSections(false);
    m_view->horizontalHeader()->setSectionsClickable(false);
    m_view->verticalHeader()->setSectionsClickable(false);
    m_stack->addWidget(m_view);
    column->addWidget(m_stack, 1);

    changeEvent(nullptr);
    analyse();
}

CSVPreview::~CSVPreview() = default;

void CSVPreview::setText(const QString &text)
{
    if (m_hasText && text == m_text)
        return;
    m_text = text;
    m_hasText = true;
    m_parsing.cancel();
    if (text.size() <= immediateParseLimit) {
        showTable(CSVParser::parse(text), false);
        return;
    }
    // The parse allocates a string per cell: a note of 980 KB (28,000 rows of four cells) held
    // the window about 50 ms for it alone.
    if (m_table.rows.isEmpty()) {
        qsizetype cut = text.lastIndexOf(u'\n', firstPartLength);
        if (cut <= 0)
            cut = firstPartLength;
        showTable(CSVParser::parse(QStringView(text).first(cut), CSVParser::detectDelimiter(text)), true);
    }
    m_parsing.start([text](const BackgroundWork::Token &) { return CSVParser::parse(text); },
                    [this](CSVTable table) { showTable(std::move(table), false); });
}

void CSVPreview::showTable(CSVTable table, bool partial)
{
    m_table = std::move(table);
    m_isPartial = partial;
    analyse();
}

void CSVPreview::setBaseSize(double baseSize)
{
    if (baseSize == m_baseSize)
        return;
    m_baseSize = baseSize;
    applyLayout();
}

void CSVPreview::setFirstRowIsHeader(bool on)
{
    if (on == m_firstRowIsHeader)
        return;
    m_firstRowIsHeader = on;
    m_headerToggle->setChecked(on);
    m_model->setFirstRowIsHeader(on);
    m_view->horizontalHeader()->setVisible(on);
    updateSummary();
}

double CSVPreview::columnWidth(qsizetype characters, double baseSize)
{
    return std::clamp(double(characters) * baseSize * 0.62 + 20, 56.0, 360.0);
}

bool CSVPreview::isNumber(QStringView cell)
{
    if (cell.isEmpty())
        return false;
    QByteArray text = cell.toUtf8();
    // strtod reads leading white space and stops at a NUL; neither counts as a number here.
    if (std::isspace(static_cast<unsigned char>(text.front())) || text.contains('\0'))
        return false;
    text.replace(',', '.');
    char *end = nullptr;
    strtod_l(text.constData(), &end, cLocale());
    return end == text.constData() + text.size();
}

QList<double> CSVPreview::columnWidths() const
{
    QList<double> widths;
    widths.reserve(m_longestCells.size());
    for (const qsizetype characters : m_longestCells)
        widths.append(columnWidth(characters, m_baseSize));
    return widths;
}

QString CSVPreview::summary() const
{
    const qsizetype rows = std::max<qsizetype>(m_table.rows.size() - (m_firstRowIsHeader ? 1 : 0), 0);
    const QString delimiter =
            m_table.delimiter == U'\t' ? tr("tab") : QString::fromUcs4(&m_table.delimiter, 1);
    return tr("%1 righe · %2 colonne · separatore «%3»").arg(rows).arg(m_table.columnCount()).arg(delimiter);
}

void CSVPreview::analyse()
{
    const qsizetype columns = m_table.columnCount();
    const qsizetype sample = std::min(m_table.rows.size(), sampleRows);
    m_longestCells = QList<qsizetype>(columns, 0);
    QList<bool> numeric(columns, true);
    QList<bool> seen(columns, false);
    for (qsizetype r = 0; r < sample; ++r) {
        const QStringList &row = m_table.rows.at(r);
        for (qsizetype c = 0; c < row.size(); ++c) {
            const QString &cell = row.at(c);
            m_longestCells[c] = std::max(m_longestCells[c], CodePoints::count(cell));
            // The first row is a likely header whatever the toggle says.
            if (r == 0 || cell.isEmpty() || !numeric[c])
                continue;
            seen[c] = true;
            numeric[c] = isNumber(cell);
        }
    }
    m_numericColumns.clear();
    for (qsizetype c = 0; c < columns; ++c) {
        if (seen[c] && numeric[c])
            m_numericColumns.insert(c);
    }
    m_model->setTable(m_table, m_numericColumns, m_firstRowIsHeader);
    m_view->horizontalHeader()->setVisible(m_firstRowIsHeader);
    m_stack->setCurrentWidget(m_table.rows.isEmpty() ? static_cast<QWidget *>(m_empty) : m_view);
    applyLayout();
    updateSummary();
}

void CSVPreview::applyLayout()
{
    const QFont cellFont = Theme::font(m_baseSize * 0.95);
    m_view->setFont(cellFont);
    m_view->verticalHeader()->setFont(cellFont);
    m_view->horizontalHeader()->setFont(Theme::font(m_baseSize * 0.95, QFont::DemiBold));
    const int rowHeight = int(std::lround(m_baseSize * 1.9));
    QHeaderView *rows = m_view->verticalHeader();
    rows->setMinimumSectionSize(1);
    if (rows->defaultSectionSize() != rowHeight) {
        // Every row has the default height, and Qt tells the view of each one's new height
        // on its own, a signal and a queued row apiece: a fifth of a zoom step for 28,000
        // rows. The view takes the new heights at once instead.
        const QSignalBlocker quiet(rows);
        rows->setDefaultSectionSize(rowHeight);
    }
    m_view->horizontalHeader()->setFixedHeight(rowHeight);
    m_view->verticalHeader()->setFixedWidth(
            int(std::lround(m_baseSize * digits(m_table.rows.size()) * 0.62 + 12 + 8)));
    QHeaderView *columns = m_view->horizontalHeader();
    columns->setMinimumSectionSize(1);
    // Most columns of a wide table share the smallest width: one default, the rest one by one.
    columns->setDefaultSectionSize(int(std::lround(columnWidth(0, m_baseSize))));
    const QList<double> widths = columnWidths();
    // A header that paints finds each resized section's place anew, across all the sections
    // before it: a row of 10,000 cells would take a hundred million steps.
    columns->setUpdatesEnabled(false);
    for (qsizetype c = 0; c < widths.size(); ++c) {
        const int width = int(std::lround(widths.at(c)));
        if (columns->sectionSize(int(c)) != width)
            columns->resizeSection(int(c), width);
    }
    columns->setUpdatesEnabled(true);
    m_view->doItemsLayout();
    rows->viewport()->update();
}

void CSVPreview::updateSummary()
{
    m_header->setSummary(m_isPartial ? QString() : summary());
}

void CSVPreview::changeEvent(QEvent *event)
{
    if (event)
        QWidget::changeEvent(event);
    // The palette changes once before the controls exist.
    if ((event && event->type() != QEvent::PaletteChange) || !m_view)
        return;
    const QPalette base = palette();
    QPalette quiet = m_empty->palette();
    quiet.setColor(QPalette::WindowText, Theme::tertiaryText().resolved(base));
    m_empty->setPalette(quiet);
    QPalette numbers = m_view->verticalHeader()->palette();
    numbers.setColor(QPalette::ButtonText, Theme::tertiaryText().resolved(base));
    m_view->verticalHeader()->setPalette(numbers);
}
