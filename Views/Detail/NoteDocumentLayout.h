#pragma once

// The plain-text layout of a note's document (QPlainTextDocumentLayout, which the editor
// needs), remembering the bounding rectangle of a long paragraph. Qt computes that rectangle by
// going through every line of the paragraph, and the editor asks for it twice on every blink of
// the caret and on every paint: on a wrapped line of a few megabytes, tens of thousands of lines
// every half second while the window sits idle. The rectangle is kept until the document's
// layout changes; laying the lines out stays Qt's.
//
// It also keeps a long text arriving a slice at a time (see NoteDocument::buildFrom()) from
// costing each slice the layout of every row on screen and at the end: for blocks added after the
// end Qt repaints every view whole, and the view lays out the last screenful of blocks to size its
// scroll range, which with lines unwrapped means shaping rows of thousands of characters that no
// one sees. Here the views hear which blocks were added (blocksAppended()) and repaint only when
// those reach their screen, and unwrapped blocks not laid out are sized as one row each, which
// every unwrapped block is, while the views size their scroll range for them.

#include <QPlainTextDocumentLayout>
#include <QRectF>
#include <chrono>
#include <optional>

class QTextLayout;

class NoteDocumentLayout final : public QPlainTextDocumentLayout
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteDocumentLayout)

public:
    explicit NoteDocumentLayout(QTextDocument *document);
    ~NoteDocumentLayout() override;

    QRectF blockBoundingRect(const QTextBlock &block) const override;

    // Paragraphs of at least this many lines have their rectangle kept: going through fewer
    // takes a few microseconds at most.
    static constexpr int keptLineCount = 256;

    // With lines unwrapped, lays out the blocks that views read the heights of without showing
    // them: those up to height from the end, which a view sizes its scroll range from, and those
    // up to three times height from top (the first shown), which it goes through to find where a
    // block below the screen is. Stops when budget is spent; true, with the views told to size
    // their scroll range again, when they are all laid out. For a text that arrived a slice at a
    // time, whose blocks were sized as rows without a layout meanwhile.
    bool layOutRows(const QTextBlock &top, qreal height, std::chrono::milliseconds budget);

Q_SIGNALS:
    // Blocks were added after the end of the text, from the block numbered first on, in one
    // change that removed nothing. The views are not told to repaint for them: each repaints when
    // they reach its screen.
    void blocksAppended(int first);

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    // What a kept rectangle was computed from: lines laid out again for another text, font or
    // margin differ in one of these, and for another width in their width (a line's rect() is
    // as wide as the width it was laid out for).
    struct Source {
        const QTextLayout *layout = nullptr;
        int lineCount = 0;
        qreal margin = 0;
        bool isLastBlock = false;
        QRectF firstLine;
        QRectF lastLine;

        bool operator==(const Source &) const = default;
    };
    Source sourceOf(const QTextBlock &block) const;
    // The height of one unwrapped row.
    qreal rowHeight() const;

    struct Kept {
        Source source;
        QRectF rect;
    };
    mutable std::optional<Kept> m_kept;
    // Qt compares a changed paragraph's rectangles before and after laying it out again.
    bool m_changing = false;
    // The number of blocks when the layout last heard of a change.
    int m_blockCount = 0;
    // While the views size their scroll range for appended unwrapped blocks: the height of a row.
    std::optional<qreal> m_rowHeight;
};
