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

#include "QuilloryCore/Syntax/SyntaxToken.h"
#include "QuilloryCore/Text/TextRange.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTextBlock>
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
    void merge(const QTextBlock &block, Relayout relayout = Relayout::whenShown);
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
};
