#include "NoteDocumentLayout.h"

#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

NoteDocumentLayout::NoteDocumentLayout(QTextDocument *document)
    : QPlainTextDocumentLayout(document)
{
}

NoteDocumentLayout::~NoteDocumentLayout() = default;

QRectF NoteDocumentLayout::blockBoundingRect(const QTextBlock &block) const
{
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
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
}

NoteDocumentLayout::Source NoteDocumentLayout::sourceOf(const QTextBlock &block) const
{
    const QTextLayout *layout = block.layout();
    const int lines = layout->lineCount();
    return {layout, lines, document()->documentMargin(), !block.next().isValid(),
            layout->lineAt(0).rect(), layout->lineAt(lines - 1).rect()};
}
