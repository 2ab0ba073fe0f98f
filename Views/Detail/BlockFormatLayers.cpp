#include "BlockFormatLayers.h"

#include "NoteDocumentLayout.h"
#include "Model/ContinuationBlocks.h"
#include "QuilloryCore/Syntax/SyntaxTokenKind.h"
#include "Views/Shared/Theme.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <array>

namespace {

struct SyntaxSpan
{
    int start = 0;
    int length = 0;
    SyntaxTokenKind kind = SyntaxTokenKind::keyword;
    bool operator==(const SyntaxSpan &) const = default;
};

// Moves a block's spans past an edit at offset that removed `removed` units and added
// `added`: spans before it stay, spans after it move, a span the edit typed into grows, a span
// it removed from goes.
template<typename Span>
bool shiftSpans(QList<Span> &spans, int offset, int removed, int added)
{
    bool changed = false;
    for (qsizetype i = 0; i < spans.size();) {
        Span &span = spans[i];
        const int end = span.start + span.length;
        if (end <= offset) {
            ++i;
            continue;
        }
        changed = true;
        if (span.start >= offset + removed) {
            span.start += added - removed;
        } else if (removed == 0 && span.start < offset) {
            span.length += added;
        } else {
            spans.removeAt(i);
            continue;
        }
        ++i;
    }
    return changed;
}

} // namespace

struct BlockFormatLayers::BlockData final : public QTextBlockUserData
{
    QList<SyntaxSpan> syntax;
};

BlockFormatLayers::BlockFormatLayers(QPlainTextEdit *view)
    : QObject(view)
    , m_view(view)
    , m_document(view->document())
{
    m_blockCount = m_document->blockCount();
    connect(m_document, &QTextDocument::contentsChange, this, &BlockFormatLayers::contentsChange);
}

BlockFormatLayers::~BlockFormatLayers() = default;

BlockFormatLayers::BlockData *BlockFormatLayers::data(const QTextBlock &block, bool create) const
{
    auto *data = static_cast<BlockData *>(block.userData());
    if (!data && create) {
        data = new BlockData;
        QTextBlock(block).setUserData(data);
    }
    return data;
}

void BlockFormatLayers::merge(const QTextBlock &block, Relayout relayout)
{
    QTextLayout *layout = block.layout();
    if (!layout || !m_view)
        return;
    QList<QTextLayout::FormatRange> formats;
    if (const BlockData *layers = data(block, false)) {
        // One format per colour, shared by every range of it: a format made for each range was
        // most of the cost of painting a search's highlights over the coloured rows around the view.
        const QPalette palette = m_view->palette();
        std::array<std::optional<QTextCharFormat>, SyntaxTokenKinds::count> syntaxFormats;
        formats.reserve(layers->syntax.size());
        for (const SyntaxSpan &span : layers->syntax) {
            std::optional<QTextCharFormat> &format = syntaxFormats[std::size_t(span.kind)];
            if (!format) {
                format.emplace();
                format->setForeground(Theme::syntaxColor(span.kind).resolved(palette));
            }
            formats.append({span.start, span.length, *format});
        }
    }
    if (formats.isEmpty() && layout->formats().isEmpty())
        return;
    layout->setFormats(formats);
    // No edit, no signal of a changed text.
    const QScopedValueRollback merging(m_merging, true);
    auto *noteLayout = qobject_cast<NoteDocumentLayout *>(m_document->documentLayout());
    if (relayout == Relayout::now || !noteLayout) {
        // Lays the block out again with its new formats, and repaints it.
        m_document->markContentsDirty(block.position(), block.length());
        return;
    }
    noteLayout->restyle(block);
    // Repaints coalesce into one, which lays out and shapes what it draws, once.
    if (mayBeShown(block))
        m_view->viewport()->update();
}

int BlockFormatLayers::shownRows() const
{
    // The vertical scroll bar counts the view's rows, and its value is the top one; each row is at
    // least a line of the document's font high, and the view may show part of one more.
    const int lineSpacing = std::max(1, QFontMetrics(m_document->defaultFont()).lineSpacing());
    return m_view->viewport()->height() / lineSpacing + 2;
}

bool BlockFormatLayers::mayBeShown(const QTextBlock &block) const
{
    const QWidget *viewport = m_view->viewport();
    if (!viewport->isVisible())
        return false;
    const int top = m_view->verticalScrollBar()->value();
    const int first = block.firstLineNumber();
    return first + std::max(block.lineCount(), 1) > top - 1 && first <= top + shownRows();
}

void BlockFormatLayers::contentsChange(int position, int charsRemoved, int charsAdded)
{
    if (m_merging || !m_document)
        return;
    const QTextBlock first = m_document->findBlock(position);
    const QTextBlock last = m_document->findBlock(position + charsAdded);
    // A change that kept the number of blocks and lies inside one block: shift that block.
    if (first == last && first.isValid() && m_document->blockCount() == m_blockCount) {
        if (BlockData *layers = data(first, false)) {
            const int offset = position - first.position();
            if (shiftSpans(layers->syntax, offset, charsRemoved, charsAdded))
                merge(first, Relayout::now);
        }
    } else {
        for (QTextBlock block = first; block.isValid(); block = block.next()) {
            if (BlockData *layers = data(block, false)) {
                layers->syntax.clear();
                merge(block, Relayout::now);
            }
            if (block == last)
                break;
        }
    }
    m_blockCount = m_document->blockCount();
    // Painted ranges outside the edit move with the text.
    const int delta = charsAdded - charsRemoved;
    if (m_syntaxWindow) {
        if (position < m_syntaxWindow->location)
            m_syntaxWindow->location = std::max<qsizetype>(0, m_syntaxWindow->location + delta);
        else if (position <= m_syntaxWindow->end())
            m_syntaxWindow->length = std::max<qsizetype>(0, m_syntaxWindow->length + delta);
    }
}

void BlockFormatLayers::setSyntax(TextRange textWindow, const QList<SyntaxToken> &textTokens)
{
    if (!m_document)
        return;
    // Painted by the document's blocks, which count the cuts of long lines.
    ContinuationBlocks &cuts = ContinuationBlocks::of(m_document);
    const TextRange window = cuts.toDocument(textWindow);
    QList<SyntaxToken> tokens = textTokens;
    if (cuts.hasContinuations()) {
        for (SyntaxToken &token : tokens)
            token.range = cuts.toDocument(token.range);
    }
    m_blockCount = m_document->blockCount();
    // Blocks painted before and outside the new window lose their colours.
    if (m_syntaxWindow) {
        const qsizetype oldEnd = std::min<qsizetype>(m_syntaxWindow->end(), m_document->characterCount());
        for (QTextBlock block = m_document->findBlock(int(m_syntaxWindow->location));
             block.isValid() && block.position() < oldEnd; block = block.next()) {
            const bool inside = block.position() >= window.location
                                && block.position() + block.length() - 1 <= window.end();
            if (inside)
                continue;
            if (BlockData *layers = data(block, false); layers && !layers->syntax.isEmpty()) {
                layers->syntax.clear();
                merge(block);
            }
        }
    }
    m_syntaxWindow = window;

    qsizetype t = 0;
    const qsizetype count = tokens.size();
    for (QTextBlock block = m_document->findBlock(int(window.location));
         block.isValid() && block.position() < window.end(); block = block.next()) {
        const qsizetype blockStart = block.position();
        const qsizetype blockEnd = blockStart + block.length() - 1;
        while (t < count && tokens.at(t).range.end() <= blockStart)
            ++t;
        QList<SyntaxSpan> spans;
        for (qsizetype k = t; k < count && tokens.at(k).range.location < blockEnd; ++k) {
            const qsizetype start = std::max(tokens.at(k).range.location, blockStart);
            const qsizetype end = std::min(tokens.at(k).range.end(), blockEnd);
            if (end > start)
                spans.append({int(start - blockStart), int(end - start), tokens.at(k).kind});
        }
        BlockData *layers = data(block, !spans.isEmpty());
        if (!layers || layers->syntax == spans)
            continue;
        layers->syntax = std::move(spans);
        merge(block);
    }
}

void BlockFormatLayers::clearSyntax()
{
    if (!m_document)
        return;
    m_syntaxWindow.reset();
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        if (BlockData *layers = data(block, false); layers && !layers->syntax.isEmpty()) {
            layers->syntax.clear();
            merge(block);
        }
    }
}

void BlockFormatLayers::refreshColours()
{
    if (!m_document)
        return;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        if (data(block, false))
            merge(block);
    }
}

std::optional<SyntaxTokenKind> BlockFormatLayers::syntaxKindAt(qsizetype textPosition) const
{
    const qsizetype position = m_document ? ContinuationBlocks::of(m_document).toDocument(textPosition) : 0;
    const QTextBlock block = m_document ? m_document->findBlock(int(position)) : QTextBlock();
    const BlockData *layers = block.isValid() ? data(block, false) : nullptr;
    if (!layers)
        return std::nullopt;
    const qsizetype offset = position - block.position();
    for (const SyntaxSpan &span : layers->syntax) {
        if (offset >= span.start && offset < span.start + span.length)
            return span.kind;
    }
    return std::nullopt;
}
