/*
 * setText stores the source and calls refresh. refresh packs a Job and runs the static build,
 * either inline or through m_building, and present shows its result. present replaces the tree or
 * shows the error page, updates the header, and hands the data taken down to retire. Expanding,
 * collapsing and toggling only change m_defaultDepth or m_overrides. They then refresh without
 * reparsing, and the job carries a copy of m_parsed. m_parsePending stays set from a text change
 * until that text's parse has been presented, so later refreshes keep parsing in the meantime.
 */
#include "JSONPreview.h"

#include "Views/ThemeIcon.h"

#include "JSONTreeView.h"
#include "PreviewHeader.h"
#include "QuilloryCore/JSON/JSONFormatter.h"
#include "QuilloryCore/JSON/JSONParser.h"
#include "QuilloryCore/JSON/JSONTree.h"
#include "QuilloryCore/Support/BackgroundPool.h"
#include "Views/Shared/Theme.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTextCursor>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTextFrame>
#include <QThreadPool>
#include <QVBoxLayout>

namespace {

// A tree taken down: 86,000 rows and the values they hold took the window 20-40 ms to free.
struct Retired
{
    // Left empty when there is no parsed value to free, which is what lets retire skip small jobs.
    std::optional<Expected<JSONValue, JSONParseError>> parsed;
    JSONTreeView::Content content;
};

// Contents under 1000 rows with no parsed value are freed here, on the caller's thread. Everything
// else is moved into a shared pointer held only by the pool task, and resetting it there frees the
// data on the pool's thread.
void retire(Retired retired)
{
    if (retired.content.rows.size() < 1000 && !retired.parsed)
        return;
    auto owned = std::make_shared<Retired>(std::move(retired));
    BackgroundPool::instance()->start([owned = std::move(owned)]() mutable { owned.reset(); });
}

} // namespace

JSONPreview::JSONPreview(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("jsonPreview"));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new PreviewHeader(this);
    m_expandButton = new QPushButton(tr("Espandi tutto"), m_header);
    m_expandButton->setObjectName(QStringLiteral("jsonExpandAll"));
    connect(m_expandButton, &QPushButton::clicked, this, &JSONPreview::expandAll);
    m_collapseButton = new QPushButton(tr("Comprimi"), m_header);
    m_collapseButton->setObjectName(QStringLiteral("jsonCollapse"));
    connect(m_collapseButton, &QPushButton::clicked, this, &JSONPreview::collapseAll);
    m_formatButton = new QPushButton(tr("Formatta testo"), m_header);
    m_formatButton->setObjectName(QStringLiteral("jsonFormat"));
    connect(m_formatButton, &QPushButton::clicked, this, &JSONPreview::format);
    m_warning = new QLabel(m_header);
    m_warning->setObjectName(QStringLiteral("jsonWarning"));
    ThemeIcon::showOn(m_warning, ThemeIcon::named(QStringLiteral("dialog-warning-symbolic")), 14);
    for (QWidget *control : {static_cast<QWidget *>(m_expandButton), static_cast<QWidget *>(m_collapseButton),
                             static_cast<QWidget *>(m_formatButton), static_cast<QWidget *>(m_warning)})
        m_header->addTrailing(control);
    column->addWidget(m_header);

    m_stack = new QStackedWidget(this);
    m_tree = new JSONTreeView(m_stack);
    connect(m_tree, &JSONTreeView::toggleRequested, this, &JSONPreview::toggle);
    connect(m_tree, &JSONTreeView::copyValueRequested, this, &JSONPreview::copyValue);
    connect(m_tree, &JSONTreeView::copyPathRequested, this, &JSONPreview::copyPath);
    m_stack->addWidget(m_tree);
    m_invalid = new QWidget(m_stack);
    m_invalid->setObjectName(QStringLiteral("jsonInvalid"));
    auto *invalidRow = new QHBoxLayout(m_invalid);
    invalidRow->setContentsMargins(0, 0, 0, 0);
    invalidRow->setSpacing(0);
    m_invalidNumbers = new QTextBrowser(m_invalid);
    m_invalidNumbers->setObjectName(QStringLiteral("jsonInvalidNumbers"));
    m_invalidLines = new QTextBrowser(m_invalid);
    m_invalidLines->setObjectName(QStringLiteral("jsonInvalidLines"));
    for (QTextBrowser *part : {m_invalidNumbers, m_invalidLines}) {
        part->setFrameShape(QFrame::NoFrame);
        part->setOpenLinks(false);
        part->setLineWrapMode(QTextEdit::NoWrap);
        part->setUndoRedoEnabled(false);
        invalidRow->addWidget(part);
    }
    // The numbers' column never scrolls by itself: its bars are off and it only follows the lines'
    // vertical bar through the connection below.
    m_invalidNumbers->setFixedWidth(int(numberColumnWidth));
    m_invalidNumbers->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_invalidNumbers->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_invalidNumbers->setTextInteractionFlags(Qt::NoTextInteraction);
    // Stretch index 1 is the lines browser, which takes all the width the fixed number column
    // leaves.
    invalidRow->setStretch(1, 1);
    // The numbers follow the lines up and down.
    connect(m_invalidLines->verticalScrollBar(), &QScrollBar::valueChanged, m_invalidNumbers->verticalScrollBar(),
            &QScrollBar::setValue);
    m_stack->addWidget(m_invalid);
    column->addWidget(m_stack, 1);
}

JSONPreview::~JSONPreview()
{
    // The work under way is cancelled before the data it might replace is taken down.
    m_building.cancel();
    // The exchange moves the parse out and leaves a placeholder. replaceContent({}) hands back the
    // tree's rows. Because parsed is always set here, this data always goes to the pool.
    retire({std::exchange(m_parsed, Parsed(JSONValue())), m_tree->replaceContent({})});
}

void JSONPreview::setText(const QString &text)
{
    // m_hasText lets the very first text through even when it is empty, which would otherwise
    // equal the default m_source and be skipped.
    if (m_hasText && text == m_source)
        return;
    m_hasText = true;
    m_source = text;
    refresh(true);
}

JSONPreview::Built JSONPreview::build(const Job &job)
{
    Built built;
    // When the job carries an earlier parse it is used as is. Otherwise the text is parsed into
    // built.parsed and the pointer refers there.
    const Parsed *parsed = job.parsed ? &*job.parsed : nullptr;
    if (!parsed) {
        built.parsed = JSONParser::parse(job.text);
        parsed = &*built.parsed;
        // The indented copy itself is only written when the user asks for it.
        built.canFormat = *parsed && !JSONFormatter::isPrettyPrinted(job.text, **parsed, indent);
    }
    // An invalid parse leaves the content empty, and present shows the error page instead of the
    // tree.
    if (*parsed) {
        const auto isExpanded = [&job](const QString &path, int depth) {
            const auto found = job.overrides.constFind(path);
            // A user's choice for a path wins. Otherwise, with the default depth of 2, rows at
            // depths 0 and 1 open and deeper rows stay closed.
            return found != job.overrides.cend() ? *found : depth < job.defaultDepth;
        };
        built.content = JSONTreeView::prepared(JSONTree::rows(**parsed, isExpanded));
    }
    return built;
}

void JSONPreview::refresh(bool reparse)
{
    // The flag is sticky: a toggle that supersedes a pending reparse must still parse the new
    // text.
    m_parsePending = m_parsePending || reparse;
    // The job holds copies of the text or parse and of the expansion state, so the worker never
    // touches the widget's members.
    Job job{m_parsePending ? m_source : QString(), m_parsePending ? std::nullopt : std::optional<Parsed>(m_parsed),
            m_overrides, m_defaultDepth};
    // The size test uses the characters of m_source. Cancelling first keeps an older background
    // result from arriving later and replacing this one.
    if (m_source.size() <= immediateLimit) {
        m_building.cancel();
        present(build(job));
        return;
    }
    // Starting cancels the work under way; a parse it had still to show is part of this one.
    m_building.start(
            [job = std::move(job)](const BackgroundWork::Token &token) {
                Built built = build(job);
                // A superseded tree is freed here rather than where its result is dropped.
                if (token.isCancelled())
                    return Built();
                return built;
            },
            [this](Built built) { present(std::move(built)); });
}

void JSONPreview::present(Built built)
{
    Retired retired;
    // Only a job that parsed changes m_parsed, the format flag and the parse count; a job that
    // only rebuilt rows leaves them alone.
    if (built.parsed) {
        // The previous text's parse goes out with retired, so it is freed off the window's thread
        // when it is large.
        retired.parsed = std::exchange(m_parsed, std::move(*built.parsed));
        m_canFormat = built.canFormat;
        m_parsePending = false;
        ++m_parseCount;
    }
    // For an invalid text the tree keeps its old rows and is only hidden behind the error page.
    if (m_parsed) {
        retired.content = m_tree->replaceContent(std::move(built.content));
        m_stack->setCurrentWidget(m_tree);
    } else {
        showInvalid();
    }
    updateHeader();
    // Retiring happens after the new content is on show, so the old rows are released only once
    // they are no longer displayed.
    retire(std::move(retired));
    Q_EMIT contentShown();
}

void JSONPreview::setBaseSize(double baseSize)
{
    if (baseSize == m_baseSize)
        return;
    m_baseSize = baseSize;
    m_tree->setBaseSize(baseSize);
    // The error page bakes the font size into its documents, so it is redrawn only when it shows
    // the current text's fault.
    if (m_hasText && !m_parsed && !m_parsePending)
        showInvalid();
}

QString JSONPreview::summary() const
{
    if (!m_parsed)
        return tr("JSON non valido — %1").arg(m_parsed.error().description());
    const JSONValue &value = *m_parsed;
    if (value.isObject())
        return tr("Oggetto · %1 chiavi").arg(value.childCount());
    if (value.isArray())
        return tr("Array · %1 elementi").arg(value.childCount());
    return tr("Valore singolo");
}

const QList<JSONTreeRow> &JSONPreview::rows() const
{
    return m_tree->rows();
}

void JSONPreview::updateHeader()
{
    m_header->setSummary(summary());
    const bool valid = isValid();
    m_expandButton->setVisible(valid);
    m_collapseButton->setVisible(valid);
    m_formatButton->setVisible(valid);
    m_formatButton->setEnabled(canFormat());
    m_warning->setVisible(!valid);
}

void JSONPreview::expandAll()
{
    m_overrides.clear();
    // Every depth is less than the maximum int, so every row opens by default.
    m_defaultDepth = std::numeric_limits<int>::max();
    // For an invalid text with no parse pending there is no tree to rebuild, so only the state is
    // reset.
    if (m_parsed || m_parsePending)
        refresh(false);
}

void JSONPreview::collapseAll()
{
    m_overrides.clear();
    // With a default depth of 1, only rows at depth 0 are open by default.
    m_defaultDepth = 1;
    if (m_parsed || m_parsePending)
        refresh(false);
}

void JSONPreview::format()
{
    // While a newer text is parsed, the parse at hand is of a text the note no longer holds.
    if (canFormat() && !m_parsePending)
        Q_EMIT formatRequested(JSONFormatter::prettyPrinted(*m_parsed, indent));
}

void JSONPreview::toggle(int row)
{
    const QList<JSONTreeRow> &current = rows();
    // Out-of-range rows and scalar rows are ignored: only containers open or close.
    if (row < 0 || row >= current.size() || !current.at(row).value.isContainer())
        return;
    // The override inverts the row's shown state and is keyed by its id, so it outranks the
    // default depth and also applies to a new text with the same paths.
    m_overrides.insert(current.at(row).id, !current.at(row).isExpanded);
    refresh(false);
}

void JSONPreview::copyValue(int row)
{
    const QList<JSONTreeRow> &current = rows();
    if (row < 0 || row >= current.size())
        return;
    const JSONValue &value = current.at(row).value;
    // Containers copy in indented form and strings copy as their raw text without quotes. Numbers,
    // booleans and null copy in minified form.
    if (value.isContainer())
        Q_EMIT copyRequested(JSONFormatter::prettyPrinted(value, indent));
    else if (value.isString())
        Q_EMIT copyRequested(value.text());
    else
        Q_EMIT copyRequested(JSONFormatter::minified(value));
}

void JSONPreview::copyPath(int row)
{
    const QList<JSONTreeRow> &current = rows();
    if (row < 0 || row >= current.size())
        return;
    // A repeated key's member index belongs to the row's identity, not to its path.
    static const QRegularExpression repeatSuffix(QStringLiteral("#\\d+$"));
    // For example, an id ending in "#2" is copied without that suffix; ids with no trailing
    // "#digits" are copied whole.
    Q_EMIT copyRequested(QString(current.at(row).id).remove(repeatSuffix));
}

QList<JSONPreview::ContextLine> JSONPreview::contextLines(const QString &source, qsizetype errorLine)
{
    QList<ContextLine> lines;
    const qsizetype first = std::max<qsizetype>(1, errorLine - contextRadius);
    const qsizetype last = errorLine + contextRadius;
    qsizetype number = 1;
    qsizetype start = 0;
    while (number <= last) {
        // Lines split at '\n' only, so a CRLF text keeps its '\r', which showInvalid strips.
        const qsizetype end = source.indexOf(u'\n', start);
        if (number >= first)
            lines.append({number, source.sliced(start, (end < 0 ? source.size() : end) - start)});
        if (end < 0)
            break;
        start = end + 1;
        ++number;
    }
    return lines;
}

void JSONPreview::showInvalid()
{
    // Precondition: m_parsed holds an error. Every caller checks that before calling.
    const JSONParseError &error = m_parsed.error();
    const QList<ContextLine> lines = contextLines(m_source, error.line);
    const QPalette colours = palette();
    QTextCharFormat numberFormat;
    numberFormat.setFont(Theme::monospacedFont(m_baseSize * 0.95), QTextCharFormat::FontPropertiesAll);
    numberFormat.setForeground(Theme::tertiaryText().resolved(colours));
    QTextCharFormat textFormat = numberFormat;
    textFormat.setForeground(colours.color(QPalette::Text));
    const QColor highlight = Theme::accentDot().withOpacity(0.12).resolved(colours);
    // Both documents get the same block margins and one block per context line, so each number
    // sits level with its line.
    for (QTextBrowser *part : {m_invalidNumbers, m_invalidLines}) {
        QTextDocument *document = part->document();
        document->clear();
        QTextFrameFormat root = document->rootFrame()->frameFormat();
        root.setMargin(16);
        // The numbers' column: 36 px right-aligned, 12 px before the lines.
        if (part == m_invalidNumbers)
            root.setRightMargin(12);
        else
            root.setLeftMargin(0);
        document->rootFrame()->setFrameFormat(root);
        QTextCursor cursor(document);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const ContextLine &line = lines.at(i);
            QTextBlockFormat block;
            block.setTopMargin(1.5);
            block.setBottomMargin(1.5);
            block.setNonBreakableLines(true);
            // The faulty line is tinted in both columns, so the band spans the numbers and the
            // text.
            if (line.number == error.line)
                block.setBackground(highlight);
            if (part == m_invalidNumbers)
                block.setAlignment(Qt::AlignRight);
            // A cleared document already holds one empty block, so the first line reuses it
            // instead of inserting another.
            if (i == 0)
                cursor.setBlockFormat(block);
            else
                cursor.insertBlock(block);
            if (part == m_invalidNumbers) {
                cursor.insertText(QString::number(line.number), numberFormat);
                continue;
            }
            // Text of the note, inserted as text: control characters and all.
            QString shown = line.text;
            if (shown.endsWith(u'\r'))
                shown.chop(1);
            // An empty line becomes a space, so its block still gets a line of height and can show
            // the highlight.
            if (shown.isEmpty())
                shown = QStringLiteral(" ");
            // These separators would start new visual lines inside one block and push the text out
            // of step with its numbers.
            shown.replace(QChar::ParagraphSeparator, u' ').replace(QChar::LineSeparator, u' ');
            // At most 4000 UTF-16 units of a line are shown.
            cursor.insertText(shown.left(4000), textFormat);
        }
    }
    m_stack->setCurrentWidget(m_invalid);
}

void JSONPreview::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The documents hold resolved colours, so a palette change needs a rebuild of the error page.
    if (event->type() == QEvent::PaletteChange && m_hasText && !m_parsed && !m_parsePending && m_invalid)
        showInvalid();
}
