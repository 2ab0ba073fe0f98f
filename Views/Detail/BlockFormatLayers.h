#pragma once

// Paints syntax colours and find highlights into a text view as layout formats of its blocks
// (QTextLayout::setFormats, then a relayout of just the changed blocks): they are no part of
// the text, never reach the undo history and never mark a note edited. Each block keeps two
// layers of its own (syntax tokens, find matches), merged into its layout's formats whenever
// either changes.
//
// Formats stay valid across edits: an edit inside one block shifts that block's ranges behind
// it and drops those it touched; an edit across blocks drops the layers of the blocks it
// touched, until the next colouring or search paints them again.
//
// Find highlights are painted only for the blocks in and near the visible part of the view;
// the full list is kept, and scrolling paints what comes into view. Colours are resolved
// against the view's palette when painted, and again when the palette changes.
//
// A block given new colours by a colouring or a search is laid out again only when shown (see
// NoteDocumentLayout::restyle()): the view repaints when the block may be on screen. A block
// an edit restyles is laid out at once, as the edit itself lays it out.
//
// A colouring that changes the colours of many rows on screen (a quote typed into one long line
// turns every string after it inside out) gives them their new colours a few rows per turn of the
// event loop, the row of the caret and those nearest it first, each repainting only its own strip:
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
    // Find highlights are painted this many units before and after the visible text.
    static constexpr qsizetype findPaintMargin = 40000;

    explicit BlockFormatLayers(QPlainTextEdit *view);
    ~BlockFormatLayers() override;

    // Ranges given and taken are the text's (see ContinuationBlocks); kept ones are the document's.

    // Replaces the syntax colours of window's blocks by tokens (sorted, within window) and
    // removes those painted earlier outside window.
    void setSyntax(TextRange window, const QList<SyntaxToken> &tokens);
    void clearSyntax();
    // The window painted last, if any, in the document's positions.
    std::optional<TextRange> syntaxWindow() const { return m_syntaxWindow; }

    // Every match of a search, sorted and not overlapping; current (an index) is drawn stronger.
    void setFindMatches(const QList<TextRange> &matches, std::optional<qsizetype> current);
    // Moves the stronger colour to another match of the same list.
    void setCurrentFindMatch(std::optional<qsizetype> current);
    void clearFind();

    // The colours of a block's layout formats, for tests: the token kind painted at position
    // (syntax layer) and whether a find highlight covers it.
    std::optional<SyntaxTokenKind> syntaxKindAt(qsizetype position) const;
    enum class FindMark { none, match, current };
    FindMark findMarkAt(qsizetype position) const;

    // Paints the colours again from the palette in force.
    void refreshColours();
    // Paints the find highlights of the blocks that came into view.
    void visibleAreaChanged();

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
    // Changing the find layer: the blocks painted or unpainted are listed, and applyFind() merges
    // those whose highlights changed, each once.
    void paintFind(qsizetype from, qsizetype to);
    void unpaintFind(bool apply = true);
    void changeFind(const QTextBlock &block, BlockData *layers);
    void applyFind();
    // The text the view shows, or a little more, found without laying anything out.
    TextRange visibleRange() const;

    QPointer<QPlainTextEdit> m_view;
    QPointer<QTextDocument> m_document;
    std::optional<TextRange> m_syntaxWindow;
    QList<TextRange> m_findMatches;
    std::optional<qsizetype> m_currentFind;
    // The text range whose blocks carry the find layer.
    std::optional<TextRange> m_findPainted;
    QList<QTextBlock> m_findChanging;
    bool m_merging = false;
    // The text's revision when the find layer was painted: painted during the change that made
    // that revision (a search run by the edit itself), it already fits the new text.
    int m_findRevision = -1;
    // The number of blocks after the last change seen: an edit that changes it crossed blocks.
    int m_blockCount = 0;
    // Blocks on screen whose new syntax colours wait for a later turn (cursors follow the edits).
    QList<QTextCursor> m_waiting;
    // The rows merged last are painted before the next ones are merged: repaints coalesce, and
    // the view would otherwise shape them all in one paint.
    bool m_waitingForPaint = false;
};
