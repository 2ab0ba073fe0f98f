#pragma once

// The plain-text layout of a note's document (QPlainTextDocumentLayout, which the editor
// needs), remembering the bounding rectangle of a long paragraph. Qt computes that rectangle by
// going through every line of the paragraph, and the editor asks for it twice on every blink of
// the caret and on every paint: on a wrapped line of a few megabytes, tens of thousands of lines
// every half second while the window sits idle. The rectangle is kept until the document's
// layout changes; laying the lines out stays Qt's.

#include <QPlainTextDocumentLayout>
#include <QRectF>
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

    struct Kept {
        Source source;
        QRectF rect;
    };
    mutable std::optional<Kept> m_kept;
    // Qt compares a changed paragraph's rectangles before and after laying it out again.
    bool m_changing = false;
};
