#include "MarkdownPreview.h"

#include "MarkdownLinks.h"
#include "MarkdownParser.h"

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
    m_anchors = MarkdownDocument::build(document(), m_blocks, m_baseSize, palette());
    updateMargins();
    m_rebuilding = false;
}

void MarkdownPreview::followLink(const QUrl &url)
{
    const MarkdownLinks::Target target = MarkdownLinks::target(url);
    if (const auto *anchor = std::get_if<MarkdownLinks::Anchor>(&target)) {
        const auto found = m_anchors.constFind(anchor->slug);
        if (found == m_anchors.cend())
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
