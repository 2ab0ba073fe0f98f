#include "NoteDocumentLayout.h"

#include <QElapsedTimer>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

NoteDocumentLayout::NoteDocumentLayout(QTextDocument *document)
    : QPlainTextDocumentLayout(document)
    , m_blockCount(document->blockCount())
{
}

NoteDocumentLayout::~NoteDocumentLayout() = default;

QRectF NoteDocumentLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (m_rowHeight && block.isValid() && block.isVisible() && block.layout()->lineCount() == 0) {
        // As Qt sizes a block of one row: the document's margin on its right, and below the last.
        const qreal margin = document()->documentMargin();
        return QRectF(0, 0, margin, *m_rowHeight + (block.next().isValid() ? 0 : margin));
    }
    if (m_changing || !block.isValid() || !block.isVisible() || block.layout()->lineCount() < keptLineCount)
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    const Source source = sourceOf(block);
    if (m_kept && m_kept->source == source)
        return m_kept->rect;
    const QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(block);
    m_kept = Kept{source, rect};
    return rect;
}

void NoteDocumentLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    m_kept.reset();
    const QScopedValueRollback changing(m_changing, true);
    const QTextDocument *document = this->document();
    const int blocksBefore = std::exchange(m_blockCount, document->blockCount());
    const bool appended = charsRemoved == 0 && m_blockCount > blocksBefore
            && from + charsAdded >= document->characterCount() - 1;
    if (!appended) {
        QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
        return;
    }
    // Qt tells the views of the new size and asks them to repaint whole; only the first is let
    // through, and the views repaint for the new blocks themselves.
    {
        const QSignalBlocker quiet(this);
        QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    }
    const QTextBlock first = document->findBlock(from);
    if (document->defaultTextOption().wrapMode() == QTextOption::NoWrap) {
        const QScopedValueRollback sizing(m_rowHeight, std::optional<qreal>(rowHeight()));
        Q_EMIT documentSizeChanged(documentSize());
    } else {
        Q_EMIT documentSizeChanged(documentSize());
    }
    Q_EMIT blocksAppended(first.blockNumber());
}

bool NoteDocumentLayout::layOutRows(const QTextBlock &top, qreal height, std::chrono::milliseconds budget)
{
    QElapsedTimer clock;
    clock.start();
    // Lays out the blocks from block on, downward or upward, as far as height reaches; false when
    // the budget ran out first.
    const auto layOut = [this, &clock, budget](QTextBlock block, qreal height, bool upward) {
        for (qreal covered = 0; block.isValid() && covered <= height; block = upward ? block.previous() : block.next()) {
            if (block.layout()->lineCount() == 0) {
                if (clock.elapsed() >= budget.count())
                    return false;
                ensureBlockLayout(block);
            }
            covered += QPlainTextDocumentLayout::blockBoundingRect(block).height();
        }
        return true;
    };
    {
        // Each block laid out may be the widest yet, and the views then size their scroll range
        // again, laying out every block of the last screenful at once.
        const QScopedValueRollback sizing(m_rowHeight, std::optional<qreal>(rowHeight()));
        // A view finds a block's place by going through the rows from the first it shows, as far
        // as two screens below it: moving the caret to the end of a long line went through them.
        if (!layOut(document()->lastBlock(), height, true) || !layOut(top, 3 * height, false))
            return false;
    }
    Q_EMIT documentSizeChanged(documentSize());
    return true;
}

qreal NoteDocumentLayout::rowHeight() const
{
    // An unwrapped block is one row, as high as any other; the first is laid out once shown.
    const QTextBlock first = document()->firstBlock();
    const QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(first);
    return first.next().isValid() ? rect.height() : rect.height() - document()->documentMargin();
}

NoteDocumentLayout::Source NoteDocumentLayout::sourceOf(const QTextBlock &block) const
{
    const QTextLayout *layout = block.layout();
    const int lines = layout->lineCount();
    return {layout, lines, document()->documentMargin(), !block.next().isValid(),
            layout->lineAt(0).rect(), layout->lineAt(lines - 1).rect()};
}
