#include "MarkdownPreview.h"

#include "MarkdownLinks.h"
#include "MarkdownParser.h"
#include "Views/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>

MarkdownPreview::MarkdownPreview(QWidget *parent)
    : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("markdownPreview"));
    setFrameShape(QFrame::NoFrame);
    // Links are followed here, never by the browser itself.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(this, &QTextBrowser::anchorClicked, this, &MarkdownPreview::followLink);
    m_writeTimer = new QTimer(this);
    m_writeTimer->setSingleShot(true);
    m_writeTimer->setInterval(0);
    connect(m_writeTimer, &QTimer::timeout, this, &MarkdownPreview::writeMore);
    updateMargins();
}

MarkdownPreview::~MarkdownPreview() = default;

void MarkdownPreview::setText(const QString &text)
{
    if (m_hasText && text == m_text)
        return;
    m_text = text;
    m_hasText = true;
    m_blocks = MarkdownParser::parse(text);
    ++m_parseCount;
    rebuild();
}

void MarkdownPreview::setBaseSize(double baseSize)
{
    if (baseSize == m_baseSize)
        return;
    m_baseSize = baseSize;
    if (m_hasText)
        rebuild();
}

void MarkdownPreview::rebuild()
{
    m_rebuilding = true;
    // The text layout draws rulers (the lines under headings and between sections) in the
    // palette's dark colour, which a dark palette makes as dark as the page.
    QPalette colours = palette();
    colours.setColor(QPalette::Dark, Theme::separator().resolved(colours));
    setPalette(colours);
    // A page is written into a document of its own before it is shown: written into the shown
    // one, every piece would be laid out as it comes.
    auto *page = new QTextDocument(this);
    m_writer = std::make_unique<MarkdownDocument::Writer>(page, m_blocks, m_baseSize, palette());
    m_writer->write(firstPiece);
    // The previous page is this editor's child, so the editor deletes it.
    setDocument(page);
    updateMargins();
    m_rebuilding = false;
    if (m_writer->isDone())
        m_writeTimer->stop();
    else
        m_writeTimer->start();
}

void MarkdownPreview::writeMore()
{
    if (m_writer && !m_writer->write(laterPiece))
        m_writeTimer->start();
}

void MarkdownPreview::completePage()
{
    m_writeTimer->stop();
    if (m_writer)
        m_writer->write(m_blocks.size());
}

bool MarkdownPreview::isPageComplete() const
{
    return !m_writer || m_writer->isDone();
}

const MarkdownDocument::Anchors &MarkdownPreview::anchors() const
{
    static const MarkdownDocument::Anchors none;
    return m_writer ? m_writer->anchors() : none;
}

void MarkdownPreview::followLink(const QUrl &url)
{
    const MarkdownLinks::Target target = MarkdownLinks::target(url);
    if (const auto *anchor = std::get_if<MarkdownLinks::Anchor>(&target)) {
        // A heading further down than the page has been written so far is written first.
        if (m_writer) {
            if (const std::optional<qsizetype> index = m_writer->headingIndex(anchor->slug);
                index && *index >= m_writer->written())
                m_writer->write(*index + 1 - m_writer->written());
        }
        const auto found = anchors().constFind(anchor->slug);
        if (found == anchors().cend())
            return;
        const QTextBlock block = document()->findBlockByNumber(*found);
        const QRectF rect = document()->documentLayout()->blockBoundingRect(block);
        verticalScrollBar()->setValue(int(rect.top()));
        return;
    }
    if (onOpenLink)
        onOpenLink(url);
}

void MarkdownPreview::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    updateMargins();
}

void MarkdownPreview::changeEvent(QEvent *event)
{
    QTextBrowser::changeEvent(event);
    // Colours are written into the page: a new appearance needs a new page.
    if (event->type() == QEvent::PaletteChange && m_hasText && !m_rebuilding)
        rebuild();
}

void MarkdownPreview::updateMargins()
{
    // The column is at most maxColumnWidth wide and centred in what is left.
    const int width = viewport()->width();
    const double side = std::max<double>(horizontalPadding, (width - maxColumnWidth) / 2.0);
    QTextFrame *root = document()->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    if (format.leftMargin() == side && format.topMargin() == verticalPadding)
        return;
    format.setLeftMargin(side);
    format.setRightMargin(side);
    format.setTopMargin(verticalPadding);
    format.setBottomMargin(verticalPadding);
    root->setFrameFormat(format);
}
