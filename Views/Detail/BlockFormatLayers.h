#pragma once

// Paints syntax colours into a text view as layout formats of its blocks (QTextLayout::setFormats,
// then a relayout of just the changed blocks): they are no part of the text, never reach the undo
// history and never mark a note edited. Each block keeps its syntax tokens, set as its layout's
// formats whenever they change. Find highlights are no formats: they are drawn while the view
// paints (see FindHighlights), so that a search shapes no row again.
//
// Formats stay valid across edits: an edit inside one block shifts that block's ranges behind
// it and drops those it touched; an edit across blocks drops the layers of the blocks it
// touched, until the next colouring paints them again.
//
// Colours are resolved against the view's palette when painted, and again when the palette
// changes.
//
// A block given new colours by a colouring is laid out again only when shown (see
// NoteDocumentLayout::restyle()): the view repaints when the block may be on screen. A block
// an edit restyles is laid out at once, as the edit itself lays it out.
//
// A colouring that changes the colours of many rows on screen (a quote typed into one long line
// turns every string after it inside out) gives them their new colours a few rows per paint, the
// row of the caret and those nearest it first, each repainting only its own strip:
// shaping a screenful of rows of thousands of characters at once held the window for as long as
// 100 ms. The colours of the rows still waiting are in the layer already.

#include "QuilloryCore/Syntax/SyntaxToken.h"
#include "QuilloryCore/Text/TextRange.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTextBlock>
#include <QTextCursor>
#include <optional>

class QPlainTextEdit;
class QTextDocument;

class BlockFormatLayers final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BlockFormatLayers)

public:
    explicit BlockFormatLayers(QPlainTextEdit *view);
    ~BlockFormatLayers() override;

    // Ranges given and taken are the text's (see ContinuationBlocks); kept ones are the document's.

    // Replaces the syntax colours of window's blocks by tokens (sorted, within window) and
    // removes those painted earlier outside window.
    void setSyntax(TextRange window, const QList<SyntaxToken> &tokens);
    void clearSyntax();
    // The window painted last, if any, in the document's positions.
    std::optional<TextRange> syntaxWindow() const { return m_syntaxWindow; }

    // The colours of a block's layout formats, for tests: the token kind painted at position.
    std::optional<SyntaxTokenKind> syntaxKindAt(qsizetype position) const;

    // Paints the colours again from the palette in force.
    void refreshColours();

private:
    struct BlockData;
    void contentsChange(int position, int charsRemoved, int charsAdded);
    BlockData *data(const QTextBlock &block, bool create) const;
    // Sets the block's layers as its layout's formats; the block is laid out again at once
    // (after an edit in it) or when shown.
    enum class Relayout { now, whenShown };
    // area: the block's strip of the view, repainted instead of the whole view.
    void merge(const QTextBlock &block, Relayout relayout = Relayout::whenShown, std::optional<QRect> area = {});
    // Merges the syntax layers of blocks on screen whose colours changed, as many as fit in a turn,
    // those nearest the caret first; the others wait for the next turns (see mergeWaiting()).
    void mergeShown(QList<QTextBlock> blocks);
    void mergeWaiting();
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Whether the view may show some of the block, judged without laying anything out.
    bool mayBeShown(const QTextBlock &block) const;
    // The rows the view has room for, at most.
    int shownRows() const;

    QPointer<QPlainTextEdit> m_view;
    QPointer<QTextDocument> m_document;
    std::optional<TextRange> m_syntaxWindow;
    bool m_merging = false;
    // The number of blocks after the last change seen: an edit that changes it crossed blocks.
    int m_blockCount = 0;
    // Blocks on screen whose new syntax colours wait for a later turn (cursors follow the edits).
    QList<QTextCursor> m_waiting;
    // The rows merged last are painted before the next ones are merged: repaints coalesce, and
    // the view would otherwise shape them all in one paint.
    bool m_waitingForPaint = false;
};
