#include "Model/EditorStyle.h"
#include "Model/NoteDocument.h"
#include "Model/NoteText.h"
#include "QuilloryCore/Syntax/SyntaxToken.h"
#include "QuilloryCore/Text/TextRange.h"
#include "Views/Detail/BlockFormatLayers.h"
#include "Views/Detail/NoteDocumentLayout.h"
#include "Views/Detail/ZoomableTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeySequence>
#include <QPaintEvent>
#include <QPlainTextDocumentLayout>
#include <QRegion>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A short line, a line of 60,000 characters wrapped into about a thousand lines, and another
// short line, in the editor; the long paragraph's rectangle is the one the layout keeps.
class NoteDocumentLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString text = QStringLiteral("prima riga\n");
        while (text.size() < 60000)
            text += QStringLiteral("parola ");
        text += QStringLiteral("\nultima riga");
        document.setPlainText(text);
        layout = new NoteDocumentLayout(&document);
        document.setDocumentLayout(layout);
        view = std::make_unique<ZoomableTextView>(&document);
        view->resize(400, 300);
        view->show();
        QApplication::processEvents();
    }

    QTextBlock longBlock() const { return document.findBlockByNumber(1); }

    // The editor reads every paragraph's rectangle, painting and placing the caret, and gets
    // what Qt's own computation gives now.
    void expectCurrentRectangles(const char *step)
    {
        view->repaint();
        (void)view->cursorRect();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            EXPECT_EQ(layout->blockBoundingRect(block), layout->QPlainTextDocumentLayout::blockBoundingRect(block))
                    << step << ", paragraph " << block.blockNumber();
        }
    }

    void moveCaret(int position)
    {
        QTextCursor cursor(&document);
        cursor.setPosition(position);
        view->setTextCursor(cursor);
    }

    QTextDocument document;
    NoteDocumentLayout *layout = nullptr;
    std::unique_ptr<ZoomableTextView> view;
};

TEST_F(NoteDocumentLayoutTest, ALongParagraphsRectangleFollowsEveryChangeOfItsLines)
{
    ASSERT_GE(longBlock().layout()->lineCount(), NoteDocumentLayout::keptLineCount);
    expectCurrentRectangles("shown");

    struct Step
    {
        const char *name;
        std::function<void()> change;
    };
    const Step steps[] = {
            {"a character typed in the long line",
             [this] {
                 moveCaret(longBlock().position() + 30000);
                 view->textCursor().insertText(QStringLiteral("x"));
             }},
            {"a long word that moves the wrapping",
             [this] { view->textCursor().insertText(QString(120, u'w')); }},
            {"the window narrower", [this] { view->resize(300, 300); }},
            {"the window wider", [this] { view->resize(640, 300); }},
            {"a larger font",
             [this] {
                 QFont font = view->font();
                 font.setPointSizeF(font.pointSizeF() + 5);
                 view->setFont(font);
             }},
            {"wrapping off", [this] { view->applyWrap(false); }},
            {"wrapping on", [this] { view->applyWrap(true); }},
            {"a wider document margin", [this] { document.setDocumentMargin(12); }},
            {"the long line split in two", [this] { view->textCursor().insertText(QStringLiteral("\n")); }},
            {"the split undone", [this] { document.undo(); }},
            {"the paragraphs after it removed",
             [this] {
                 QTextCursor cursor(&document);
                 cursor.setPosition(longBlock().position() + longBlock().length() - 1);
                 cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
                 cursor.removeSelectedText();
             }},
            {"a paragraph added after it",
             [this] {
                 QTextCursor cursor(&document);
                 cursor.movePosition(QTextCursor::End);
                 cursor.insertText(QStringLiteral("\nnuova"));
             }},
            {"the long line shortened",
             [this] {
                 QTextCursor cursor(longBlock());
                 cursor.setPosition(cursor.position() + 100, QTextCursor::KeepAnchor);
                 cursor.removeSelectedText();
             }},
    };
    for (const Step &step : steps) {
        step.change();
        QApplication::processEvents();
        expectCurrentRectangles(step.name);
    }
}

// Short lines, one long line and one less long, shown unwrapped in an editor tall enough for
// every line and narrower than both long ones. The layout keeps the width of each line it laid
// out and follows them through the edits itself; the horizontal scroll range is at every step
// the one of the same text shown afresh.
class UnwrappedWidthTest : public ::testing::Test
{
protected:
    static constexpr int longest = 6;
    static constexpr int lessLong = 10;

    void SetUp() override
    {
        QString text;
        for (int line = 0; line < 14; ++line) {
            text += line == longest ? QString(150, u'w') : line == lessLong ? QString(100, u'w')
                                                                          : QStringLiteral("riga %1").arg(line);
            text += u'\n';
        }
        document.setDocumentLayout(new NoteDocumentLayout(&document));
        document.setPlainText(text);
        view = show(document);
    }

    static std::unique_ptr<ZoomableTextView> show(QTextDocument &document)
    {
        auto view = std::make_unique<ZoomableTextView>(&document);
        view->applyWrap(false);
        view->resize(400, 500);
        view->show();
        QApplication::processEvents();
        return view;
    }

    int freshRange() const
    {
        QTextDocument fresh;
        fresh.setDocumentLayout(new NoteDocumentLayout(&fresh));
        fresh.setPlainText(document.toRawText().replace(QChar::ParagraphSeparator, u'\n'));
        return show(fresh)->horizontalScrollBar()->maximum();
    }

    QTextCursor lineEnd(int line)
    {
        QTextCursor cursor(document.findBlockByNumber(line));
        cursor.movePosition(QTextCursor::EndOfBlock);
        return cursor;
    }

    void removeBefore(QTextCursor cursor, int characters)
    {
        cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, characters);
        cursor.removeSelectedText();
    }

    QTextDocument document;
    std::unique_ptr<ZoomableTextView> view;
};

TEST_F(UnwrappedWidthTest, TheHorizontalScrollRangeFollowsTheWidestLineThroughEdits)
{
    ASSERT_GT(view->horizontalScrollBar()->maximum(), 0);
    ASSERT_EQ(view->horizontalScrollBar()->maximum(), freshRange());

    struct Step
    {
        const char *name;
        std::function<void()> change;
    };
    const Step steps[] = {
            {"typed into the longest line", [this] { lineEnd(longest).insertText(QStringLiteral("wwww")); }},
            {"the longest line shortened", [this] { removeBefore(lineEnd(longest), 20); }},
            {"the longest line shortened below the other", [this] { removeBefore(lineEnd(longest), 80); }},
            {"lines added above the now longest",
             [this] { QTextCursor(&document).insertText(QStringLiteral("nuova\nnuova\n")); }},
            {"the now longest shortened after the lines added above it",
             [this] { removeBefore(lineEnd(lessLong + 2), 60); }},
            {"the lines above removed",
             [this] {
                 QTextCursor cursor(&document);
                 cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, 2);
                 cursor.removeSelectedText();
             }},
            {"the longest line made longest again", [this] { lineEnd(longest).insertText(QString(200, u'w')); }},
            {"the longest line deleted",
             [this] {
                 QTextCursor cursor(document.findBlockByNumber(longest));
                 cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
                 cursor.removeSelectedText();
             }},
            {"the deletion undone", [this] { document.undo(); }},
            {"the longest line split in two",
             [this] {
                 QTextCursor cursor(document.findBlockByNumber(longest));
                 cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 130);
                 cursor.insertText(QStringLiteral("\n"));
             }},
            {"the split undone", [this] { document.undo(); }},
            {"wrapping on and off again",
             [this] {
                 view->applyWrap(true);
                 QApplication::processEvents();
                 view->applyWrap(false);
             }},
            {"everything replaced by short lines",
             [this] {
                 QTextCursor cursor(&document);
                 cursor.select(QTextCursor::Document);
                 cursor.insertText(QStringLiteral("uno\ndue"));
             }},
    };
    for (const Step &step : steps) {
        step.change();
        QApplication::processEvents();
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), freshRange()) << step.name;
    }
}

// A line of 4,000,000 characters (minified JSON, a log) shown unwrapped: either put into its
// document at once, or arriving a slice at a time as a long note does, into a view that holds
// the keys meanwhile. Its blocks are all alike, so that any of them is as wide as the widest.
class ArrivingLineTest : public ::testing::Test
{
protected:
    static QString line()
    {
        QString text;
        text.reserve(4'000'000);
        while (text.size() < 4'000'000)
            text += QStringLiteral("a,");
        return text;
    }

    static NoteDocument::LayoutFactory makeLayout()
    {
        return [](QTextDocument *document) { return new NoteDocumentLayout(document); };
    }

    static std::unique_ptr<ZoomableTextView> show(NoteDocument &document, bool wrap = false)
    {
        // A paint cut short by its budget is followed by another, which the count below would
        // take for one of the arriving blocks: on a loaded machine, a screenful of rows of
        // thousands of characters can take longer to lay out than the budget.
        static_cast<NoteDocumentLayout *>(document.textDocument()->documentLayout())->setViewPaintBudget(std::chrono::hours(1));
        auto view = std::make_unique<ZoomableTextView>(document.textDocument());
        view->applyWrap(wrap);
        // Scroll bars that come and go would repaint the text.
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Fewer rows than the first slice puts in.
        view->resize(500, 150);
        view->show();
        QApplication::processEvents();
        return view;
    }

    // Counts the rows laid out, with no view to show them.
    struct CountingLayout final : QPlainTextDocumentLayout {
        using QPlainTextDocumentLayout::QPlainTextDocumentLayout;
        // The first row, which any screen shows, is left out.
        mutable int laidOut = 0;
        QRectF blockBoundingRect(const QTextBlock &block) const override
        {
            laidOut += block.blockNumber() > 0 && block.layout()->lineCount() == 0;
            return QPlainTextDocumentLayout::blockBoundingRect(block);
        }
    };

    struct PaintCounter : QObject {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::Paint;
            return false;
        }
    };

    // Puts the line into an empty document shown in view, turn by turn, as far as the end when
    // followToEnd, else showing its start; counts the paints of its text after the first slice's
    // until the line is in, and gives the view as many turns again after.
    static int arrive(NoteDocument &document, ZoomableTextView &view, bool followToEnd = false)
    {
        view.setHoldingKeys(true);
        QObject::connect(&document, &NoteDocument::completed, &view, [&view] { view.setHoldingKeys(false); });
        document.buildFrom(NoteText::fromDocumentText(line(), NoteDocument::LineEnding::lf));
        view.viewport()->repaint();
        PaintCounter paints;
        view.viewport()->installEventFilter(&paints);
        int turns = 0;
        for (; !document.isComplete(); ++turns) {
            if (followToEnd)
                view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
            QApplication::processEvents();
        }
        EXPECT_GT(turns, 0) << "the line arrived at once";
        view.viewport()->removeEventFilter(&paints);
        for (int i = 0; i <= turns; ++i)
            QApplication::processEvents();
        return paints.count;
    }
};

TEST_F(ArrivingLineTest, TheViewRepaintsForArrivingBlocksOnlyWhenItShowsThem)
{
    for (const bool followToEnd : {false, true}) {
        NoteDocument document(QString(), makeLayout());
        const auto view = show(document);
        EXPECT_EQ(arrive(document, *view, followToEnd) > 0, followToEnd) << "following the end: " << followToEnd;
    }
}

TEST_F(ArrivingLineTest, TheScrollRangeOfAnArrivedLineIsTheOneOfTheLinePutInAtOnce)
{
    NoteDocument whole(line(), makeLayout());
    const auto reference = show(whole);
    ASSERT_GT(reference->verticalScrollBar()->maximum(), 0);
    ASSERT_GT(reference->horizontalScrollBar()->maximum(), 0);

    NoteDocument arriving(QString(), makeLayout());
    const auto view = show(arriving);
    arrive(arriving, *view);
    // The rows at the end were sized without a layout while the line arrived; the view lays them
    // out a share of a turn at a time once it is all in, however slow the machine.
    for (int turn = 0; turn < 1000 && view->verticalScrollBar()->maximum() != reference->verticalScrollBar()->maximum();
         ++turn)
        QApplication::processEvents();
    EXPECT_EQ(view->verticalScrollBar()->maximum(), reference->verticalScrollBar()->maximum());
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), reference->horizontalScrollBar()->maximum());
    EXPECT_EQ(arriving.text(), whole.text());
}

// The last rows, which the scroll range is sized from, are the last only until the next slice:
// while the line arrives, no row below the screen is laid out, each turn beside the slice and the
// paint of the screen; they are once it is all in (see the test above). Wrapped, the first block
// fills the screen by itself, and the scroll range was sized from the last blocks of each slice,
// wrapped into tens of rows each.
TEST_F(ArrivingLineTest, WhileTheLineArrivesNoRowBelowTheScreenIsLaidOut)
{
    const struct {
        bool wrap;
        int belowTheScreen;
    } cases[] = {{false, 20}, {true, 2}};
    for (const auto &c : cases) {
        NoteDocument arriving(QString(), makeLayout());
        const auto view = show(arriving, c.wrap);
        // Read-only while the text arrives, as the editor shows it: the slices push the caret to
        // the end of the text, below the screen, and an editable view's blink lays the caret's
        // row out (once the blink falls after a slice in the same turn, as it does on a loaded
        // machine).
        view->awaitText();
        QObject::connect(&arriving, &NoteDocument::completed, view.get(), [&view] {
            view->setReadOnly(false);
            view->setHoldingKeys(false);
        });
        arriving.buildFrom(NoteText::fromDocumentText(line(), NoteDocument::LineEnding::lf));
        int mostLaidOutBelow = 0;
        // Counted while the text arrives: the turn that puts the last slice in turns the view
        // editable, and the caret's row, at the end, is laid out to show the caret.
        for (QApplication::processEvents(); !arriving.isComplete(); QApplication::processEvents()) {
            int laidOut = 0;
            for (QTextBlock block = arriving.textDocument()->findBlockByNumber(c.belowTheScreen); block.isValid();
                 block = block.next())
                laidOut += block.layout()->lineCount() > 0;
            mostLaidOutBelow = std::max(mostLaidOutBelow, laidOut);
        }
        EXPECT_EQ(mostLaidOutBelow, 0) << "wrapped: " << c.wrap;
    }
}

// Wrapped, a caret put far below the screen (where a long redo ends, a selection put back after
// the text was read again) is shown with its row at the bottom of the screen, and of the blocks
// not laid out only those then shown are: Qt went through the blocks from the screen before to
// the caret's, and up from the new screen to repaint the caret's old place, laying each out whole
// (a block of a long line of emoji, 5-18 ms).
TEST_F(ArrivingLineTest, ACaretPutFarInAWrappedLineLaysOutOnlyTheBlocksItShows)
{
    NoteDocument document(line(), makeLayout());
    const auto view = show(document, true);
    QTextDocument *text = document.textDocument();
    const QTextBlock target = text->findBlockByNumber(text->blockCount() / 2);
    // At a block's start, whose screen shows the block above, and within one, whose does not.
    for (const int position : {target.position() + 2, target.position() + target.length() / 2}) {
        SCOPED_TRACE(position);
        std::vector<bool> laidOutBefore;
        for (QTextBlock block = text->firstBlock(); block.isValid(); block = block.next())
            laidOutBefore.push_back(block.layout()->lineCount() > 0);
        QTextCursor caret(text);
        caret.setPosition(position);
        view->placeCaret(caret);
        EXPECT_TRUE(view->viewport()->rect().contains(view->cursorRect()));
        // The caret's block and those above it as far as the screen's height.
        int firstShown = caret.blockNumber();
        qreal above = caret.block().layout()->lineForTextPosition(position - caret.block().position()).naturalTextRect().bottom();
        while (above < view->viewport()->height() && firstShown > 0)
            above += text->documentLayout()->blockBoundingRect(text->findBlockByNumber(--firstShown)).height();
        for (QTextBlock block = text->firstBlock(); block.isValid(); block = block.next()) {
            const int number = block.blockNumber();
            if (!laidOutBefore[size_t(number)] && (number < firstShown || number > caret.blockNumber()))
                EXPECT_EQ(block.layout()->lineCount(), 0) << "block " << number << " of " << text->blockCount();
        }
        view->moveCursor(QTextCursor::Start);
    }
}

// A slice's cursor, set at the end of the text, looks its row up in the layout unless it is
// moved within the slice's edit: the row is then laid out for nothing, and thrown away as the
// slice goes on in it.
TEST_F(ArrivingLineTest, PuttingASliceInLaysNoRowOut)
{
    CountingLayout *layout = nullptr;
    NoteDocument arriving(QString(), [&layout](QTextDocument *document) { return layout = new CountingLayout(document); });
    ASSERT_NE(layout, nullptr);
    arriving.buildFrom(NoteText::fromDocumentText(line(), NoteDocument::LineEnding::lf));
    int turns = 0;
    for (; !arriving.isComplete(); ++turns)
        QApplication::processEvents();
    ASSERT_GT(turns, 0) << "the line arrived at once";
    EXPECT_EQ(layout->laidOut, 0);
}

// Undo and redo of a long removal replay it a step of the text document at a time, and Qt puts
// the replay's cursor where each step ends: placed outside an edit, it laid out the row it landed
// in for its column, one block of the line per step, the most of a replay's cost and none shown.
TEST_F(ArrivingLineTest, ReplayingALongRemovalLaysNoRowOut)
{
    CountingLayout *layout = nullptr;
    const QString text = line();
    NoteDocument document(text, [&layout](QTextDocument *d) { return layout = new CountingLayout(d); });
    ASSERT_NE(layout, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&document] { return document.isComplete(); }, 60000));
    QTextCursor all(document.textDocument());
    all.select(QTextCursor::Document);
    document.removeSelection(all);
    ASSERT_TRUE(QTest::qWaitFor([&document] { return !document.isPasting(); }, 60000));
    ASSERT_EQ(document.length(), 0);
    for (const bool undoing : {true, false}) {
        SCOPED_TRACE(undoing ? "undo" : "redo");
        layout->laidOut = 0;
        if (undoing)
            document.textDocument()->undo();
        else
            document.textDocument()->redo();
        ASSERT_TRUE(document.isPasting()) << "replayed at once";
        ASSERT_TRUE(QTest::qWaitFor([&document] { return !document.isPasting(); }, 60000));
        EXPECT_EQ(document.length(), undoing ? text.size() : 0);
        EXPECT_EQ(layout->laidOut, 0);
    }
}


// The rows on screen, left without a layout (as by new colours), are painted in the wait in which a
// slice of the line went in, a slice that took longer than the paint's budget: the paint lays
// out one row only, and a second paint of the view in the same wait none. They come in the
// waits after, and the screen is whole again.
TEST_F(ArrivingLineTest, APaintInTheWaitOfASliceCountsTheSliceAgainstItsBudget)
{
    NoteDocument arriving(QString(), makeLayout());
    const auto view = show(arriving);
    view->awaitText();
    arriving.buildFrom(NoteText::fromDocumentText(line(), NoteDocument::LineEnding::lf));
    view->viewport()->repaint();
    QList<int> shown;
    for (const auto &[number, area] : view->shownBlockAreas())
        shown.append(number);
    ASSERT_GT(shown.size(), 3);
    ASSERT_EQ(shown.front(), 0);
    auto *layout = static_cast<NoteDocumentLayout *>(arriving.textDocument()->documentLayout());
    layout->setViewPaintBudget(std::chrono::milliseconds(50));
    // A wait ends: what follows is a wait of its own.
    QApplication::processEvents();
    ASSERT_FALSE(arriving.isComplete());
    // The first row stays laid out: rows are as high as it.
    for (const int number : shown.sliced(1))
        arriving.textDocument()->findBlockByNumber(number).layout()->clearLayout();
    const auto laidOut = [&] {
        return std::ranges::count_if(shown, [&](int number) {
            return arriving.textDocument()->findBlockByNumber(number).layout()->lineCount() > 0;
        });
    };
    // The rest of the line goes in as one slice, slowed past the budget.
    bool slowed = false;
    QObject::connect(arriving.textDocument(), &QTextDocument::contentsChange, view.get(), [&slowed] {
        if (!std::exchange(slowed, true))
            QThread::msleep(60);
    });
    arriving.complete();
    ASSERT_TRUE(slowed);
    view->viewport()->repaint();
    EXPECT_EQ(laidOut(), 2) << "the paint after the slice";
    view->viewport()->repaint();
    EXPECT_EQ(laidOut(), 2) << "the view's second paint in the same wait";
    for (int turn = 0; turn < 100 && laidOut() < shown.size(); ++turn)
        QApplication::processEvents();
    EXPECT_EQ(laidOut(), shown.size());
}
// Two hundred short rows in an unwrapped view on screen, painted once.
struct ShownRows
{
    QTextDocument document;
    std::unique_ptr<ZoomableTextView> view;

    // Each row padded with spaces to at least rowLength characters.
    explicit ShownRows(int rowLength = 0)
    {
        QStringList lines;
        for (int i = 0; i < 200; ++i)
            lines << QStringLiteral("riga %1 con qualche parola").arg(i).leftJustified(rowLength);
        document.setPlainText(lines.join(u'\n'));
        document.setDocumentLayout(new NoteDocumentLayout(&document));
        view = std::make_unique<ZoomableTextView>(&document);
        view->applyWrap(false);
        view->resize(400, 300);
        view->show();
        QApplication::processEvents();
    }
    bool isLaidOut(int number) const { return document.findBlockByNumber(number).layout()->lineCount() > 0; }
    TextRange matchIn(int number) const { return {document.findBlockByNumber(number).position(), 4}; }
};

// The area a widget repaints while it is watched.
struct PaintedArea final : QObject {
    QRegion region;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

// Find highlights given to rows are on screen: a row shown is repainted with its highlight, and a
// row below the screen, whose layout waits until it is shown, has its highlight once scrolled to.
TEST(NoteDocumentLayoutPaintTest, HighlightsGivenToRowsShowOnScreenAndOnceScrolledTo)
{
    ShownRows rows;
    QTextDocument &document = rows.document;
    ZoomableTextView &view = *rows.view;

    PaintedArea painted;
    view.viewport()->installEventFilter(&painted);
    // Pixels of the current match's strong marker.
    const auto markedPixels = [&view] {
        const QImage image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int marked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                marked += colour.red() >= 245 && colour.green() >= 200 && colour.green() <= 228 && colour.blue() <= 40;
            }
        }
        return marked;
    };
    ASSERT_EQ(markedPixels(), 0);

    const QTextBlock shown = document.findBlockByNumber(1);
    painted.region = QRegion();
    view.findHighlights()->setMatches({TextRange{shown.position(), 4}}, 0);
    QApplication::processEvents();
    QTextCursor atShown(&document);
    atShown.setPosition(shown.position());
    EXPECT_TRUE(painted.region.intersects(view.cursorRect(atShown)));
    EXPECT_GT(markedPixels(), 0);

    const QTextBlock below = document.findBlockByNumber(150);
    view.findHighlights()->setMatches({TextRange{below.position(), 4}}, 0);
    QApplication::processEvents();
    EXPECT_EQ(markedPixels(), 0);
    view.verticalScrollBar()->setValue(148);
    QApplication::processEvents();
    EXPECT_GT(markedPixels(), 0);

    // The user's own selection is drawn above the highlight.
    QTextCursor over(&document);
    over.setPosition(below.position());
    over.setPosition(below.position() + 4, QTextCursor::KeepAnchor);
    view.setTextCursor(over);
    QApplication::processEvents();
    EXPECT_EQ(markedPixels(), 0);
}

// Until the next search replaces them, highlights move with the text edited before them, and a
// match the edit touched is no longer highlighted.
TEST(NoteDocumentLayoutPaintTest, HighlightsFollowEditsUntilTheNextSearch)
{
    ShownRows rows;
    QTextDocument &document = rows.document;
    FindHighlights &highlights = *rows.view->findHighlights();
    const TextRange first = rows.matchIn(1);
    const TextRange second = rows.matchIn(3);
    highlights.setMatches({first, second}, 1);

    QTextCursor cursor(&document);
    cursor.setPosition(int(first.location));
    cursor.insertText(QStringLiteral("xy\nz"));
    EXPECT_EQ(highlights.markAt(first.location), FindHighlights::Mark::none);
    EXPECT_EQ(highlights.markAt(first.location + 5), FindHighlights::Mark::match);
    EXPECT_EQ(highlights.markAt(second.location + 4), FindHighlights::Mark::current);

    cursor.setPosition(int(second.location + 4 + 2));
    cursor.deleteChar();
    EXPECT_EQ(highlights.markAt(second.location + 4), FindHighlights::Mark::none);
    EXPECT_EQ(highlights.markAt(first.location + 5), FindHighlights::Mark::match);
}

// Every edit leaves a cursor of the blocks it took away in the block where it happened: the view
// keeps one block's cursor, not each of them, so that paints between many steps of an edit (a long
// undo) do not gather a screenful more each, all moved by Qt on every step after. While such an
// edit goes on (the view holding keys), short rows keep no shapes and need no cursor: a screenful
// of them over short lines took a third of the undo of a removal of 32 MiB.
TEST(NoteDocumentLayoutPaintTest, RowsKeepingShapesStayAsFewAsTheRowsShownThroughEdits)
{
    const struct {
        const char *name;
        int rowLength;
        bool holdingKeys;
        bool keepShapes;
    } cases[] = {{"short rows", 0, false, true},
                 {"short rows during a long step", 0, true, false},
                 {"rows of 400 characters during a long step", 400, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ShownRows rows(c.rowLength);
        ZoomableTextView &view = *rows.view;
        view.setHoldingKeys(c.holdingKeys);
        const int shown = view.viewport()->height() / view.fontMetrics().lineSpacing() + 2;
        for (int step = 0; step < 30; ++step) {
            QTextCursor shownRows(&rows.document);
            shownRows.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, shown);
            shownRows.removeSelectedText();
            view.viewport()->repaint();
        }
        QApplication::processEvents();
        if (c.keepShapes)
            EXPECT_GT(view.rowsKeepingShapes(), 0);
        else
            EXPECT_EQ(view.rowsKeepingShapes(), 0);
        EXPECT_LE(view.rowsKeepingShapes(), shown);
    }
}

// While the text changes by many steps in a turn (a long paste, removal or undo), the views hear
// of the document's size once, after the turn, and at once when that ends: each time a view sizes
// its scroll range it lays out the last screenful of blocks, which each such step replaced. The
// range is then the one of the same text shown afresh.
TEST(NoteDocumentLayoutSizingTest, ViewsHearOfTheSizeOnceATurnWhileTheTextChangesByManySteps)
{
    const auto lines = [](int from, int count) {
        QString text;
        for (int i = from; i < from + count; ++i)
            text += QStringLiteral("riga %1 con qualche parola\n").arg(i);
        return text;
    };
    struct Shown {
        QTextDocument document;
        NoteDocumentLayout *layout = nullptr;
        std::unique_ptr<ZoomableTextView> view;

        explicit Shown(const QString &text)
        {
            layout = new NoteDocumentLayout(&document);
            document.setDocumentLayout(layout);
            document.setPlainText(text);
            view = std::make_unique<ZoomableTextView>(&document);
            view->resize(400, 300);
            view->show();
            QApplication::processEvents();
        }
    };
    struct Steps {
        const char *name;
        std::function<void(QTextDocument &)> step;
    };
    const Steps table[] = {
            {"lines removed from the end",
             [](QTextDocument &document) {
                 QTextCursor cursor(&document);
                 cursor.movePosition(QTextCursor::End);
                 cursor.movePosition(QTextCursor::PreviousBlock, QTextCursor::KeepAnchor, 10);
                 cursor.removeSelectedText();
             }},
            {"lines added at the end",
             [&lines](QTextDocument &document) {
                 QTextCursor cursor(&document);
                 cursor.movePosition(QTextCursor::End);
                 cursor.insertText(lines(document.blockCount(), 10));
             }},
            {"lines removed from the middle",
             [](QTextDocument &document) {
                 QTextCursor cursor(document.findBlockByNumber(document.blockCount() / 2));
                 cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, 10);
                 cursor.removeSelectedText();
             }},
    };
    for (const Steps &steps : table) {
        SCOPED_TRACE(steps.name);
        Shown shown(lines(0, 1000));
        QSignalSpy sized(shown.layout, &QAbstractTextDocumentLayout::documentSizeChanged);
        shown.layout->setSizingOncePerTurn(true);
        for (int i = 0; i < 20; ++i)
            steps.step(shown.document);
        EXPECT_EQ(sized.count(), 0);
        EXPECT_TRUE(QTest::qWaitFor([&sized] { return sized.count() > 0; }, 5000));

        const qsizetype told = sized.count();
        steps.step(shown.document);
        shown.layout->setSizingOncePerTurn(false);
        EXPECT_EQ(sized.count(), told + 1);

        const Shown fresh(shown.document.toRawText().replace(QChar::ParagraphSeparator, u'\n'));
        EXPECT_EQ(shown.view->verticalScrollBar()->maximum(), fresh.view->verticalScrollBar()->maximum());
    }
}

// A resize of the editor, and a scroll bar coming or going, change the width of its text area.
// Unwrapped, every block laid out stays laid out across it (its rows do not depend on the width);
// wrapped, the lines are wrapped again. Either way the scroll ranges and the caret's rectangle are
// then those of the same text shown afresh at the new size, in a line of left-to-right text wider
// than the view and in one of right-to-left text.
TEST(NoteDocumentLayoutWidthTest, AResizeKeepsUnwrappedLayoutsAndShowsWhatAFreshLayoutShows)
{
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("riga %1").arg(i);
    constexpr int wide = 3;
    constexpr int rightToLeft = 5;
    lines[wide] = QString(300, u'w') + QStringLiteral(" fine");
    lines[rightToLeft] = QStringLiteral("שלום עולם ").repeated(12);
    const QString text = lines.join(u'\n');

    struct Shown {
        QTextDocument document;
        std::unique_ptr<ZoomableTextView> view;

        Shown(const QString &text, bool wrap, QSize size)
        {
            document.setDocumentLayout(new NoteDocumentLayout(&document));
            document.setPlainText(text);
            view = std::make_unique<ZoomableTextView>(&document);
            view->applyWrap(wrap);
            view->resize(size);
            view->show();
            QApplication::processEvents();
        }
        // The caret's rectangle with the view scrolled to the top left.
        QRect caretAt(int line, int column)
        {
            QTextCursor cursor(document.findBlockByNumber(line));
            cursor.setPosition(cursor.position() + column);
            view->setTextCursor(cursor);
            view->horizontalScrollBar()->setValue(0);
            view->verticalScrollBar()->setValue(0);
            QApplication::processEvents();
            return view->cursorRect();
        }
    };

    struct Case {
        bool wrap;
        QSize from;
        QSize to;
    };
    const Case cases[] = {
            {false, {600, 400}, {420, 300}},
            {false, {420, 300}, {900, 400}},
            // Tall enough for every line: the vertical scroll bar goes, and the text area widens.
            {false, {600, 300}, {600, 1200}},
            {true, {600, 400}, {420, 300}},
            {true, {420, 300}, {900, 400}},
    };
    for (const Case &c : cases) {
        const auto name = [&c] {
            return QStringLiteral("wrap %1, %2x%3 to %4x%5")
                    .arg(c.wrap)
                    .arg(c.from.width())
                    .arg(c.from.height())
                    .arg(c.to.width())
                    .arg(c.to.height())
                    .toStdString();
        };
        Shown shown(text, c.wrap, c.from);
        // Lines below the screen laid out too, as the caret's moves and the scroll range lay them out.
        shown.caretAt(rightToLeft, 7);
        std::vector<int> laidOut;
        for (QTextBlock block = shown.document.begin(); block.isValid(); block = block.next()) {
            if (block.layout()->lineCount() > 0)
                laidOut.push_back(block.blockNumber());
        }
        ASSERT_FALSE(laidOut.empty());
        const int viewportWidth = shown.view->viewport()->width();

        // Checked as the view starts its first paint after the resize, which lays out what it shows.
        struct FirstPaint final : QObject {
            std::function<void()> check;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint && check)
                    std::exchange(check, nullptr)();
                return false;
            }
        } firstPaint;
        firstPaint.check = [&] {
            for (const int number : c.wrap ? std::vector<int>() : laidOut) {
                EXPECT_GT(shown.document.findBlockByNumber(number).layout()->lineCount(), 0)
                        << name() << ", line " << number;
            }
        };
        shown.view->viewport()->installEventFilter(&firstPaint);
        shown.view->resize(c.to);
        QApplication::processEvents();
        shown.view->viewport()->removeEventFilter(&firstPaint);
        EXPECT_FALSE(firstPaint.check) << name();
        ASSERT_NE(shown.view->viewport()->width(), viewportWidth) << name();

        Shown fresh(text, c.wrap, c.to);
        for (const auto &[line, column] : {std::pair{wide, 305}, std::pair{rightToLeft, 7}, std::pair{20, 2}})
            EXPECT_EQ(shown.caretAt(line, column), fresh.caretAt(line, column)) << name() << ", line " << line;
        EXPECT_EQ(shown.view->horizontalScrollBar()->maximum(), fresh.view->horizontalScrollBar()->maximum()) << name();
        EXPECT_EQ(shown.view->verticalScrollBar()->maximum(), fresh.view->verticalScrollBar()->maximum()) << name();
        EXPECT_EQ(shown.document.findBlockByNumber(wide).lineCount(), fresh.document.findBlockByNumber(wide).lineCount())
                << name();
    }
}

// Shown, and resized at once (a scroll bar appearing), a view over a long unwrapped text built
// before it was shown sizes its scroll range without laying out the rows at the text's end: each
// may take milliseconds to shape, and a screenful of them held the window. They are laid out in
// the turns after, and the range ends where a view shown after they were all laid out has it.
TEST(NoteDocumentLayoutWidthTest, ShowingAndResizingLayNoRowOutAtTheTextsEnd)
{
    QStringList rows;
    for (int i = 0; i < 80; ++i)
        rows << QStringLiteral("riga %1, ").arg(i).repeated(100);
    const QString text = rows.join(u'\n');
    ASSERT_GE(text.size(), NoteDocumentLayout::rowsSizedFrom);
    struct Shown {
        NoteDocument document{QString(), [](QTextDocument *text) { return new NoteDocumentLayout(text); }};
        std::unique_ptr<ZoomableTextView> view;
        explicit Shown(const QString &text)
        {
            document.buildFrom(NoteText::fromDocumentText(text, NoteDocument::LineEnding::lf));
            while (!document.isComplete())
                QApplication::processEvents();
            view = std::make_unique<ZoomableTextView>(document.textDocument());
            view->applyWrap(false);
            view->resize(500, 300);
        }
        bool lastRowLaidOut() const { return document.textDocument()->lastBlock().layout()->lineCount() > 0; }
        void settle()
        {
            for (int turn = 0; turn < 50; ++turn)
                QApplication::processEvents();
        }
    };
    Shown shown(text);
    ASSERT_FALSE(shown.lastRowLaidOut());
    shown.view->show();
    EXPECT_FALSE(shown.lastRowLaidOut());
    shown.view->resize(420, 300);
    EXPECT_FALSE(shown.lastRowLaidOut());
    shown.settle();
    EXPECT_TRUE(shown.lastRowLaidOut());

    Shown fresh(text);
    fresh.view->resize(420, 300);
    QTextDocument *document = fresh.document.textDocument();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        document->documentLayout()->blockBoundingRect(block);
    fresh.view->show();
    fresh.settle();
    EXPECT_EQ(shown.view->verticalScrollBar()->maximum(), fresh.view->verticalScrollBar()->maximum());
    EXPECT_EQ(shown.view->horizontalScrollBar()->maximum(), fresh.view->horizontalScrollBar()->maximum());
}

// Rows of an unwrapped view with a find highlight each. Highlights are drawn over the rows as
// they are: a new search, another current match or no matches at all lay no row out again (on a
// long line each row is thousands of characters shaped anew), and lay out no row not shown.
TEST(NoteDocumentLayoutPaintTest, ChangingHighlightsLaysNoRowOutAgain)
{
    ShownRows rows;
    QTextDocument &document = rows.document;
    ZoomableTextView &view = *rows.view;
    const auto matchIn = [&rows](int number) { return rows.matchIn(number); };
    // A row laid out again gets its first line anew, where the layout puts it: one moved a
    // quarter of a pixel down shows that it kept its layout.
    const auto firstLine = [&document](int number) { return document.findBlockByNumber(number).layout()->lineAt(0); };
    std::vector<QPointF> moved;
    for (int number = 0; number < 4; ++number) {
        ASSERT_TRUE(rows.isLaidOut(number));
        QTextLine line = firstLine(number);
        moved.push_back(line.position() + QPointF(0, 0.25));
        line.setPosition(moved.back());
    }
    const auto keptLayouts = [&] {
        for (int number = 0; number < 4; ++number) {
            if (firstLine(number).position() != moved[number])
                return false;
        }
        return true;
    };
    // A row on screen newly coloured waits for the paint to be laid out.
    const QTextBlock coloured = document.findBlockByNumber(5);
    view.layers()->setSyntax({coloured.position(), coloured.length() - 1},
                             {SyntaxToken{SyntaxTokenKind::keyword, {coloured.position(), 4}}});
    ASSERT_FALSE(rows.isLaidOut(5));

    const QList<TextRange> matches{matchIn(1), matchIn(2), matchIn(3), matchIn(150)};
    view.findHighlights()->setMatches(matches, 0);
    EXPECT_FALSE(rows.isLaidOut(5));
    EXPECT_EQ(view.findHighlights()->markAt(matches[1].location), FindHighlights::Mark::match);
    QApplication::processEvents();
    EXPECT_TRUE(keptLayouts());
    EXPECT_FALSE(rows.isLaidOut(150));

    view.findHighlights()->setCurrent(2);
    EXPECT_EQ(view.findHighlights()->markAt(matches[0].location), FindHighlights::Mark::match);
    EXPECT_EQ(view.findHighlights()->markAt(matches[2].location), FindHighlights::Mark::current);
    QApplication::processEvents();
    view.findHighlights()->setMatches({matchIn(2)}, std::nullopt);
    QApplication::processEvents();
    view.findHighlights()->clear();
    QApplication::processEvents();
    EXPECT_TRUE(keptLayouts());
    EXPECT_FALSE(rows.isLaidOut(150));
    EXPECT_EQ(view.findHighlights()->markAt(matches[2].location), FindHighlights::Mark::none);
}

// A key typed into a coloured row moves the row's colours with it, which restyles the whole
// block as part of the edit. Only that row is laid out again and repainted: the rows after it keep
// their lines, and the rest of the view is not painted again (each row of a long line is thousands
// of characters to shape).
TEST(NoteDocumentLayoutPaintTest, AKeyInAColouredRowLaysOutAndRepaintsOnlyThatRow)
{
    ShownRows rows;
    QTextDocument &document = rows.document;
    ZoomableTextView &view = *rows.view;
    QList<SyntaxToken> tokens;
    for (int number = 0; number < 20; ++number)
        tokens.append(SyntaxToken{SyntaxTokenKind::keyword, rows.matchIn(number)});
    view.layers()->setSyntax({0, document.findBlockByNumber(20).position()}, tokens);
    QApplication::processEvents();
    ASSERT_TRUE(rows.isLaidOut(5) && rows.isLaidOut(6) && rows.isLaidOut(7));

    const QTextBlock typed = document.findBlockByNumber(5);
    QTextCursor cursor(typed);
    cursor.setPosition(typed.position() + 2);
    view.setTextCursor(cursor);
    QApplication::processEvents();
    PaintedArea painted;
    view.viewport()->installEventFilter(&painted);
    QTest::keyClicks(&view, QStringLiteral("x"));
    EXPECT_TRUE(rows.isLaidOut(6));
    EXPECT_TRUE(rows.isLaidOut(7));
    QApplication::processEvents();
    EXPECT_EQ(view.layers()->syntaxKindAt(typed.position() + 4), SyntaxTokenKind::keyword);
    // A row's strip of the view, found from where the caret would stand at its start.
    const auto rowStrip = [&view, &document](int number) {
        const QRect caret = view.cursorRect(QTextCursor(document.findBlockByNumber(number)));
        return QRect(0, caret.top(), view.viewport()->width(), caret.height());
    };
    EXPECT_TRUE(painted.region.intersects(rowStrip(5)));
    const QRect rowBelow = rowStrip(8);
    EXPECT_FALSE(painted.region.intersects(rowBelow));
}

// Rows of thousands of characters, unwrapped, all given new colours at once (a quote typed into a
// long line turns every string after it inside out): the caret's row and those nearest it take
// theirs at once, the other rows on screen keep their lines and take theirs a few per turn, and
// the rows below the screen take theirs at once, to be laid out when shown.
TEST(NoteDocumentLayoutPaintTest, NewColoursOfManyRowsOnScreenComeAFewRowsPerTurn)
{
    QTextDocument document;
    document.setDocumentLayout(new NoteDocumentLayout(&document));
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("parola ").repeated(700);
    document.setPlainText(lines.join(u'\n'));
    ZoomableTextView view(&document);
    view.applyWrap(false);
    view.resize(400, 300);
    view.show();
    view.setTextCursor(QTextCursor(document.findBlockByNumber(3)));
    QApplication::processEvents();
    const auto row = [&document](int number) { return document.findBlockByNumber(number); };
    const auto coloured = [&row](int number) { return !row(number).layout()->formats().isEmpty(); };
    const auto laidOut = [&row](int number) { return row(number).layout()->lineCount() > 0; };
    // A paint lays out rows for a share of a turn: the screen may take a few.
    for (int turn = 0; turn < 50 && !(laidOut(0) && laidOut(8)); ++turn)
        QApplication::processEvents();
    ASSERT_TRUE(laidOut(0) && laidOut(8));

    QList<SyntaxToken> tokens;
    for (int number = 0; number < 60; ++number)
        tokens.append(SyntaxToken{SyntaxTokenKind::keyword, {row(number).position(), 6}});
    view.layers()->setSyntax({0, document.characterCount() - 1}, tokens);
    EXPECT_TRUE(coloured(3) && coloured(2) && coloured(4));
    EXPECT_FALSE(coloured(0));
    EXPECT_FALSE(coloured(8));
    EXPECT_TRUE(laidOut(0) && laidOut(8));
    EXPECT_TRUE(coloured(50));
    EXPECT_FALSE(laidOut(50));

    const auto allColoured = [&coloured] {
        for (int number = 0; number < 60; ++number) {
            if (!coloured(number))
                return false;
        }
        return true;
    };
    for (int turn = 0; turn < 50 && !allColoured(); ++turn)
        QApplication::processEvents();
    for (int number = 0; number < 60; ++number) {
        EXPECT_TRUE(coloured(number)) << "row " << number;
        EXPECT_EQ(view.layers()->syntaxKindAt(row(number).position() + 2), SyntaxTokenKind::keyword) << "row " << number;
    }
}

} // namespace

// The paints a widget gets while it is watched.
struct PaintCount final : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

// A long line unwrapped, moved through by Page Down, then given new colours on screen and just
// below it, in a view whose paints have no time at all to lay rows out (a machine so loaded that
// each paint's budget is spent before its first row): each paint still lays rows out, the
// repainting of the text and of the marks of its cut rows ends, and the view shows what a view
// laying its screen out at once shows.
TEST(NoteDocumentLayoutPaintTest, PaintsLeftNoTimeStillEndAndShowEveryRow)
{
    // The caret stays lit: its blink goes by the clock, and the two views below take different
    // times to get to their pictures.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    const auto restore = qScopeGuard([flashTime] { QApplication::setCursorFlashTime(flashTime); });
    QString text;
    while (text.size() < 400'000)
        text += QStringLiteral("{\"id\":7,\"nome\":\"voce\",\"attiva\":true},");
    const auto shownAfterPageDowns = [&text](std::chrono::milliseconds budget, int *paintsAtTheEnd) {
        NoteDocument document(text, [](QTextDocument *document) { return new NoteDocumentLayout(document); });
        static_cast<NoteDocumentLayout *>(document.textDocument()->documentLayout())->setViewPaintBudget(budget);
        ZoomableTextView view(document.textDocument());
        view.applyWrap(false);
        view.resize(500, 300);
        view.show();
        QApplication::processEvents();
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(&view, Qt::Key_PageDown);
        QApplication::processEvents();
        // New colours for the rows shown and the one below them: their layouts are left for the
        // paints to make again.
        auto *layout = static_cast<NoteDocumentLayout *>(document.textDocument()->documentLayout());
        // Unwrapped, the scroll bar counts rows: its value is the first row shown.
        QTextBlock block = document.textDocument()->findBlockByNumber(view.verticalScrollBar()->value());
        for (int row = 0; row < 30 && block.isValid(); ++row, block = block.next())
            layout->restyle(block);
        for (QWidget *widget : view.findChildren<QWidget *>())
            widget->update();
        // A screenful is a few dozen rows: a row a paint lays them out in as many turns.
        for (int turn = 0; turn < 300; ++turn)
            QApplication::processEvents();
        PaintCount paints;
        qApp->installEventFilter(&paints);
        for (int turn = 0; turn < 50; ++turn)
            QApplication::processEvents();
        qApp->removeEventFilter(&paints);
        *paintsAtTheEnd = paints.count;
        return view.grab().toImage();
    };
    int ampleTimePaints = 0;
    int noTimePaints = 0;
    const QImage laidOutAtOnce = shownAfterPageDowns(std::chrono::hours(1), &ampleTimePaints);
    const QImage laidOutRowByRow = shownAfterPageDowns(std::chrono::milliseconds(0), &noTimePaints);
    EXPECT_EQ(ampleTimePaints, 0);
    EXPECT_EQ(noTimePaints, 0) << "the view still repaints, 300 turns after the moves";
    EXPECT_TRUE(laidOutRowByRow == laidOutAtOnce);
}

// A long line unwrapped, on screen, whose rows on screen lose their layouts (new colours, a zoom).
struct UnwrappedLongLine
{
    NoteDocument document{[] {
                              QString text;
                              while (text.size() < 1'000'000)
                                  text += QStringLiteral("{\"id\":7,\"nome\":\"voce\",\"attiva\":true},");
                              return text;
                          }(),
                          [](QTextDocument *document) { return new NoteDocumentLayout(document); }};
    NoteDocumentLayout *layout = static_cast<NoteDocumentLayout *>(document.textDocument()->documentLayout());
    ZoomableTextView view{document.textDocument()};

    UnwrappedLongLine()
    {
        // The view's own paints lay out the whole screen whatever the machine's load: a paint cut
        // short by the clock leaves the next paint to finish, which the tests' own paints would meet.
        layout->setViewPaintBudget(std::chrono::hours(1));
        view.applyWrap(false);
        view.resize(500, 300);
        view.show();
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(&view, Qt::Key_PageDown);
        for (int turn = 0; turn < 50; ++turn)
            QApplication::processEvents();
    }
    // Unwrapped, the scroll bar counts rows: its value is the first row shown.
    QTextBlock firstShown() const { return document.textDocument()->findBlockByNumber(view.verticalScrollBar()->value()); }
    // The first row whose top is below the view's text.
    QTextBlock belowTheScreen() const
    {
        const auto shownAreas = view.shownBlockAreas();
        return shownAreas.isEmpty() ? QTextBlock() : document.textDocument()->findBlockByNumber(shownAreas.last().first + 1);
    }
};

// A paint given no time, or preempted past its budget before its first row, lays that row out
// all the same, and leaves the next to the next paint. A paint of what lies beside the rows (the
// marks of cut rows) lays none out: the view's paint in the same turn lays out its own.
TEST(NoteDocumentLayoutPaintTest, APaintLeftNoTimeLaysOutOneRow)
{
    const struct {
        const char *name;
        std::chrono::milliseconds budget;
        int firstRowLines;
    } cases[] = {{"no time", std::chrono::milliseconds(0), 1}, {"no rows", NoteDocumentLayout::noRowsLaidOut, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UnwrappedLongLine shown;
        const QTextBlock first = shown.firstShown();
        first.layout()->clearLayout();
        first.next().layout()->clearLayout();
        {
            const NoteDocumentLayout::Painting painting(*shown.layout, c.budget);
            shown.layout->blockBoundingRect(first);
            shown.layout->blockBoundingRect(first.next());
            EXPECT_TRUE(painting.cutShort());
        }
        EXPECT_EQ(first.layout()->lineCount(), c.firstRowLines);
        EXPECT_EQ(first.next().layout()->lineCount(), 0);
    }
}

// The paint of the marks beside the rows, given no time, lays no row out right after a view's
// paint was cut short (the view's next paint lays the rest out), and one row the time after.
TEST(NoteDocumentLayoutPaintTest, TheMarksLayNoRowOutRightAfterAViewsPaintCutShort)
{
    UnwrappedLongLine shown;
    const QTextBlock first = shown.firstShown();
    const QTextBlock second = first.next();
    first.layout()->clearLayout();
    second.layout()->clearLayout();
    {
        const NoteDocumentLayout::Painting view(*shown.layout, std::chrono::milliseconds(1));
        shown.layout->blockBoundingRect(first);
        // Past the budget whatever the row cost.
        QThread::msleep(2);
        shown.layout->blockBoundingRect(second);
        EXPECT_TRUE(view.cutShort());
    }
    ASSERT_EQ(first.layout()->lineCount(), 1);
    for (const int rows : {0, 1}) {
        const NoteDocumentLayout::Painting marks(*shown.layout, std::chrono::milliseconds(0));
        shown.layout->blockBoundingRect(second);
        EXPECT_EQ(second.layout()->lineCount(), rows);
        EXPECT_EQ(marks.cutShort(), rows == 0);
    }
}

// The caret's blink, which finds the caret on screen, lays out no row above it that the paints
// have not laid out yet (here no paint comes at all).
TEST(NoteDocumentLayoutPaintTest, TheCaretsBlinkLaysOutNoRowAboveTheCaret)
{
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(40);
    const auto restore = qScopeGuard([flashTime] { QApplication::setCursorFlashTime(flashTime); });
    UnwrappedLongLine shown;
    const QTextBlock first = shown.firstShown();
    QTextCursor caret(first);
    for (int row = 0; row < 8; ++row)
        caret.movePosition(QTextCursor::NextBlock);
    shown.view.setTextCursor(caret);
    shown.view.activateWindow();
    shown.view.setFocus();
    QApplication::processEvents();
    shown.view.viewport()->setUpdatesEnabled(false);
    for (QTextBlock block = first; block != caret.block(); block = block.next())
        block.layout()->clearLayout();
    QTest::qWait(300);
    for (QTextBlock block = first; block != caret.block(); block = block.next())
        EXPECT_EQ(block.layout()->lineCount(), 0) << "row " << block.blockNumber();
}

// The row just below the screen, left without a layout, is no row of the screen's: the marks of
// cut rows beside the text are painted once, not again every turn for it.
TEST(NoteDocumentLayoutPaintTest, TheCutMarksLeaveTheRowBelowTheScreenAlone)
{
    UnwrappedLongLine shown;
    const QTextBlock below = shown.belowTheScreen();
    ASSERT_TRUE(below.isValid());
    ASSERT_GT(shown.view.shownBlockAreas().size(), 5) << "the screen is laid out";
    below.layout()->clearLayout();
    PaintCount paints;
    for (QWidget *widget : shown.view.findChildren<QWidget *>()) {
        if (widget->parentWidget() == &shown.view && widget != shown.view.viewport() && widget->isVisible()) {
            widget->installEventFilter(&paints);
            widget->update();
        }
    }
    for (int turn = 0; turn < 20; ++turn)
        QApplication::processEvents();
    EXPECT_GT(paints.count, 0);
    EXPECT_LE(paints.count, 4) << "the marks paint again every turn";
    EXPECT_EQ(below.layout()->lineCount(), 0) << "the marks laid out a row no one sees";
}

// Rows of tab-separated fields, unwrapped in a long text, in a view showing them.
QString tabRows(int count)
{
    QString text;
    for (int row = 0; row < count; ++row)
        text += QStringLiteral("c%1\tdescrizione del campo\t").arg(row).repeated(60) + u'\n';
    text.chop(1);
    return text;
}

// A text shown unwrapped in a view on screen.
struct UnwrappedEditor {
    QTextDocument document;
    NoteDocumentLayout *layout = nullptr;
    std::unique_ptr<ZoomableTextView> view;
    explicit UnwrappedEditor(const QString &text, bool wrap = false, QSize size = QSize(500, 300))
    {
        document.setPlainText(text);
        layout = new NoteDocumentLayout(&document);
        document.setDocumentLayout(layout);
        // Settled, the view has laid out its screen whatever the machine's load.
        layout->setViewPaintBudget(std::chrono::hours(1));
        view = std::make_unique<ZoomableTextView>(&document);
        view->applyWrap(wrap);
        view->resize(size);
        view->show();
        QApplication::processEvents();
    }
    int laidOut() const
    {
        int count = 0;
        for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next())
            count += block.layout()->lineCount() > 0;
        return count;
    }
    void settle() const
    {
        for (int turn = 0; turn < 20; ++turn)
            QApplication::processEvents();
    }
    // The caret, the selection and the scroll positions are where other's are.
    void expectPlacedAs(const UnwrappedEditor &other) const
    {
        EXPECT_EQ(view->textCursor().position(), other.view->textCursor().position());
        EXPECT_EQ(view->textCursor().anchor(), other.view->textCursor().anchor());
        EXPECT_EQ(view->verticalScrollBar()->value(), other.view->verticalScrollBar()->value());
        EXPECT_EQ(view->horizontalScrollBar()->value(), other.view->horizontalScrollBar()->value());
        EXPECT_EQ(view->cursorRect(), other.view->cursorRect());
    }
};

// Ctrl+End, Ctrl+Home, Page Down and Page Up over unwrapped rows of a long text lay out only the
// caret's row during the key, and the rows on screen by the paints after; the caret and the
// scroll positions end where Qt puts them with every row laid out first.
TEST(NoteDocumentLayoutPaintTest, JumpsOverRowsLayOutOnlyTheCaretsRowDuringTheKey)
{
    const QString text = tabRows(80);
    UnwrappedEditor jumping(text);
    UnwrappedEditor laidOutFirst(text);
    for (QTextBlock block = laidOutFirst.document.firstBlock(); block.isValid(); block = block.next())
        laidOutFirst.layout->blockBoundingRect(block);
    // Keys pressed one after the other, faster than the paints in between lay the rows shown out;
    // the page keys with the caret halfway down the view.
    const struct {
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
        int presses;
    } keys[] = {{Qt::ControlModifier, Qt::Key_End, 1},     {Qt::ControlModifier, Qt::Key_Home, 1},
                {Qt::NoModifier, Qt::Key_Down, 8},         {Qt::NoModifier, Qt::Key_PageDown, 3},     {Qt::ShiftModifier, Qt::Key_PageDown, 2},
                {Qt::NoModifier, Qt::Key_PageUp, 2},       {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_End, 1}};
    for (const auto &key : keys) {
        SCOPED_TRACE(QKeySequence(key.modifiers | key.key).toString().toStdString());
        const int before = jumping.laidOut();
        for (int press = 0; press < key.presses; ++press)
            QTest::keyClick(jumping.view.get(), key.key, key.modifiers);
        EXPECT_LE(jumping.laidOut(), before + key.presses);
        for (int press = 0; press < key.presses; ++press)
            QTest::keyClick(laidOutFirst.view.get(), key.key, key.modifiers);
        jumping.settle();
        laidOutFirst.settle();
        jumping.expectPlacedAs(laidOutFirst);
    }
}

// Keys that move the caret far over unwrapped rows of a long text (a page, all the text
// selected) lay out during the key only the caret's row and those beside it, not the screens of
// rows Qt goes through to find where the caret stands, and neither does the caret's blink, which
// goes through them too: a row away from the caret is sized as the one row it is. The caret and
// the scroll positions end where Qt puts them with every row laid out first.
TEST(NoteDocumentLayoutPaintTest, KeysMovingTheCaretFarLayOutOnlyTheRowsAroundIt)
{
    // Rows as wide as each other, many more than the view lays out ahead once shown.
    QString text;
    for (int row = 0; row < 400; ++row)
        text += QStringLiteral("{\"id\":%1,\"nome\":\"voce\"},").arg(row, 4, 10, QChar(u'0')).repeated(80) + u'\n';
    text.chop(1);
    UnwrappedEditor moving(text);
    // A row far from the caret is sized as one row without a layout, unless a point is looked up.
    const QTextBlock far = moving.document.findBlockByNumber(300);
    ASSERT_EQ(far.layout()->lineCount(), 0);
    EXPECT_EQ(moving.layout->blockBoundingRect(far).height(),
              moving.layout->blockBoundingRect(moving.document.firstBlock()).height());
    EXPECT_EQ(far.layout()->lineCount(), 0);
    {
        const NoteDocumentLayout::LookingUpPoint lookingUp(*moving.layout);
        moving.layout->blockBoundingRect(far);
    }
    EXPECT_EQ(far.layout()->lineCount(), 1);

    UnwrappedEditor laidOutFirst(text);
    for (QTextBlock block = laidOutFirst.document.firstBlock(); block.isValid(); block = block.next())
        laidOutFirst.layout->blockBoundingRect(block);
    const struct {
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
    } keys[] = {{Qt::NoModifier, Qt::Key_PageDown}, {Qt::NoModifier, Qt::Key_PageDown},
                {Qt::ShiftModifier, Qt::Key_PageDown}, {Qt::NoModifier, Qt::Key_Down},
                {Qt::NoModifier, Qt::Key_PageUp},      {Qt::NoModifier, Qt::Key_Up},
                {Qt::ControlModifier, Qt::Key_A}};
    for (const auto &key : keys) {
        SCOPED_TRACE(QKeySequence(key.modifiers | key.key).toString().toStdString());
        const int before = moving.laidOut();
        QTest::keyClick(moving.view.get(), key.key, key.modifiers);
        moving.view->cursorRect();
        EXPECT_LE(moving.laidOut(), before + 3);
        QTest::keyClick(laidOutFirst.view.get(), key.key, key.modifiers);
        moving.settle();
        laidOutFirst.settle();
        moving.expectPlacedAs(laidOutFirst);
    }
}

// A paste, undo, redo and a selection put back (as after the text was read again from disk) put
// the caret where it is known only once done. Qt then goes through a screenful of rows above it
// to show it, and laid each out whole: unwrapped rows of thousands of characters held the window
// for a tenth of a second. Only the caret's row is laid out during the step, and the caret is
// shown where it ends.
TEST(NoteDocumentLayoutPaintTest, StepsThatPutTheCaretFarAwayLayOutOnlyItsRowDuringTheStep)
{
    const QString text = tabRows(80);
    UnwrappedEditor editor(text);
    ZoomableTextView &view = *editor.view;
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    editor.settle();
    const QString pasted = u'\n' + tabRows(40);
    const auto toStart = [&] {
        QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
        editor.settle();
    };
    const struct {
        const char *name;
        std::function<void()> before;
        std::function<void()> step;
        qsizetype caret;
    } steps[] = {
        {"paste at the end", [] {}, [&] {
             QApplication::clipboard()->setText(pasted);
             view.paste();
         }, text.size() + pasted.size()},
        {"undo", toStart, [&] { QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier); }, text.size()},
        {"redo", toStart, [&] { QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); },
         text.size() + pasted.size()},
        {"selection put back", toStart, [&] { view.selectClamped(TextRange{text.size() + pasted.size() - 300, 5}); },
         text.size() + pasted.size() - 295},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.before();
        const int before = editor.laidOut();
        step.step();
        EXPECT_LE(editor.laidOut(), before + 1);
        const QRect caretDuringStep = view.cursorRect();
        editor.settle();
        EXPECT_EQ(view.textCursor().position(), step.caret);
        EXPECT_TRUE(view.viewport()->rect().contains(view.cursorRect())) << "the caret is off screen";
        EXPECT_EQ(view.cursorRect(), caretDuringStep);
    }
    EXPECT_EQ(editor.document.toPlainText(), text + pasted);
}

// A view sizing its scroll range of its own accord (a scroll bar showing up after an undo or a
// paste changes its height) lays out no row during the resize: it goes through the last screenful
// of rows, and laid out each whole. Once the rows are laid out, after the resize, the scroll
// range is the one of a view whose rows were all laid out first.
TEST(NoteDocumentLayoutPaintTest, AResizeLaysOutNoRowAndEndsWithTheScrollRangeOfRowsLaidOut)
{
    const QString text = tabRows(80);
    UnwrappedEditor resized(text);
    UnwrappedEditor laidOutFirst(text);
    for (QTextBlock block = resized.document.firstBlock(); block.isValid(); block = block.next())
        block.layout()->clearLayout();
    for (QTextBlock block = laidOutFirst.document.firstBlock(); block.isValid(); block = block.next())
        laidOutFirst.layout->blockBoundingRect(block);
    for (const QSize size : {QSize(500, 260), QSize(480, 320)}) {
        SCOPED_TRACE(size.width());
        const int before = resized.laidOut();
        resized.view->resize(size);
        // The first row gives the height of every row.
        EXPECT_LE(resized.laidOut(), before + 1);
        laidOutFirst.view->resize(size);
        resized.settle();
        laidOutFirst.settle();
        EXPECT_EQ(resized.view->verticalScrollBar()->maximum(), laidOutFirst.view->verticalScrollBar()->maximum());
        EXPECT_EQ(resized.view->horizontalScrollBar()->maximum(), laidOutFirst.view->horizontalScrollBar()->maximum());
    }
}

// Qt throws every layout away twice while switching wrapping on or off, going through every block
// of the document (over 840,000 short lines, a third of a second or more), and after each repaints
// the view and scrolls to the caret, laying out every row on screen whole each time. The switch
// goes through the blocks laid out only, during it only the caret's block (and, wrapped, those
// shown above it) is laid out, and once settled the view shows what a view given that wrap from
// the start shows, with the caret on screen.
TEST(NoteDocumentLayoutPaintTest, SwitchingWrappingLaysOutOnlyTheCaretsRowsDuringTheSwitch)
{
    // Long rows around the caret, and short ones after them far beyond the screen.
    const QString text = tabRows(80) + QStringLiteral("\nriga breve").repeated(3000);
    UnwrappedEditor editor(text);
    QTextCursor caret(editor.document.findBlockByNumber(40));
    caret.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, caret.block().length() / 2);
    editor.view->setTextCursor(caret);
    editor.settle();
    for (const bool wrap : {true, false, true}) {
        SCOPED_TRACE(wrap ? "wrapping on" : "wrapping off");
        const int laidOut = editor.laidOut();
        // A block no view has laid out keeps the rows it is counted as: a pass over every block,
        // as Qt's, would count it as one row again.
        QTextBlock untouched = editor.document.findBlockByNumber(1500);
        while (untouched.isValid() && untouched.layout()->lineCount() > 0)
            untouched = untouched.next();
        ASSERT_TRUE(untouched.isValid());
        untouched.setLineCount(2);
        editor.view->applyWrap(wrap);
        EXPECT_EQ(untouched.lineCount(), 2);
        untouched.setLineCount(1);
        EXPECT_LE(editor.layout->lastPassLength(), laidOut);
        EXPECT_EQ(editor.view->lineWrapMode() != QPlainTextEdit::NoWrap, wrap);
        const int caretBlock = editor.view->textCursor().blockNumber();
        int firstShown = caretBlock;
        if (wrap) {
            const QTextBlock block = editor.view->textCursor().block();
            qreal above = block.layout()->lineForTextPosition(editor.view->textCursor().positionInBlock()).naturalTextRect().bottom();
            while (above < editor.view->viewport()->height() && firstShown > 0)
                above += editor.layout->blockBoundingRect(editor.document.findBlockByNumber(--firstShown)).height();
        }
        for (QTextBlock block = editor.document.firstBlock(); block.isValid(); block = block.next()) {
            // Unwrapped, the first row gives every row its height.
            const bool givesHeight = !wrap && block.blockNumber() == 0;
            if (!givesHeight && (block.blockNumber() < firstShown || block.blockNumber() > caretBlock))
                EXPECT_EQ(block.layout()->lineCount(), 0) << "block " << block.blockNumber();
        }
        editor.settle();
        EXPECT_TRUE(editor.view->viewport()->rect().contains(editor.view->cursorRect()));

        UnwrappedEditor fresh(text, wrap);
        QTextCursor freshCaret(&fresh.document);
        freshCaret.setPosition(editor.view->textCursor().position());
        fresh.view->setTextCursor(freshCaret);
        fresh.settle();
        // Wrapped, the scroll range counts blocks not laid out as one row, and each view laid out
        // others; unwrapped, every block is one row.
        if (!wrap)
            EXPECT_EQ(editor.view->verticalScrollBar()->maximum(), fresh.view->verticalScrollBar()->maximum());
        EXPECT_EQ(editor.view->horizontalScrollBar()->maximum(), fresh.view->horizontalScrollBar()->maximum());
        EXPECT_EQ(editor.view->horizontalScrollBarPolicy(), fresh.view->horizontalScrollBarPolicy());
        // The rows laid out in both: those about the caret, and the first.
        for (const int number : {0, 39, 40, 41}) {
            const QTextBlock block = editor.document.findBlockByNumber(number);
            const QTextBlock freshBlock = fresh.document.findBlockByNumber(number);
            EXPECT_EQ(editor.layout->blockBoundingRect(block), fresh.layout->blockBoundingRect(freshBlock)) << "block " << number;
        }
        const QTextLine row = editor.view->textCursor().block().layout()->lineForTextPosition(editor.view->textCursor().positionInBlock());
        const QTextLine freshRow = fresh.view->textCursor().block().layout()->lineForTextPosition(fresh.view->textCursor().positionInBlock());
        EXPECT_EQ(row.lineNumber(), freshRow.lineNumber());
        EXPECT_EQ(row.cursorToX(editor.view->textCursor().positionInBlock()), freshRow.cursorToX(fresh.view->textCursor().positionInBlock()));
    }
}

// A zoom step gives the view a new font and the tab width that goes with it, for each of which Qt
// goes through every block of the document clearing its layout: a table of 200,000 rows spent
// most of the step's turn there. The document is gone through once, and the rows show what a
// view given that style from the start shows, wrapped or not.
TEST(NoteDocumentLayoutPaintTest, ANewStyleGoesThroughTheBlocksOnceAndShowsWhatItWouldFromTheStart)
{
    // The caret stays lit: its blink goes by the clock, and a loaded machine can put a blink
    // between the two views' pictures.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    const auto restore = qScopeGuard([flashTime] { QApplication::setCursorFlashTime(flashTime); });
    const EditorStyle before{13, EditorFontStyle::monospaced};
    const EditorStyle after{16, EditorFontStyle::monospaced};
    for (const bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "wrapped" : "unwrapped");
        UnwrappedEditor zoomed(tabRows(80));
        UnwrappedEditor fresh(tabRows(80));
        zoomed.view->applyStyle(before);
        fresh.view->applyStyle(after);
        for (UnwrappedEditor *editor : {&zoomed, &fresh}) {
            editor->view->applyWrap(wrap);
            QTextCursor caret(editor->document.findBlockByNumber(1));
            caret.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 40);
            editor->view->setTextCursor(caret);
            editor->settle();
        }
        const QSignalSpy passes(zoomed.layout, &QAbstractTextDocumentLayout::update);
        zoomed.view->applyStyle(after);
        EXPECT_EQ(passes.count(), 1);
        zoomed.settle();
        // Each row as tall and as wide as a fresh one, the caret at the same place in its row.
        for (int number = 0; number < 3; ++number) {
            const QTextBlock block = zoomed.document.findBlockByNumber(number);
            EXPECT_EQ(zoomed.layout->blockBoundingRect(block), fresh.layout->blockBoundingRect(fresh.document.findBlockByNumber(number)))
                    << "block " << number;
        }
        const auto caretInRow = [](const UnwrappedEditor &editor) {
            const QTextCursor caret = editor.view->textCursor();
            const QTextLine row = caret.block().layout()->lineForTextPosition(caret.positionInBlock());
            return QPointF(row.cursorToX(caret.positionInBlock()), row.y());
        };
        EXPECT_EQ(caretInRow(zoomed), caretInRow(fresh));
        // Wrapped, the line number Qt keeps at the top is elsewhere in the text once rewrapped.
        if (!wrap) {
            EXPECT_EQ(zoomed.view->cursorRect(), fresh.view->cursorRect());
            EXPECT_EQ(zoomed.view->viewport()->grab().toImage(), fresh.view->viewport()->grab().toImage());
        }
    }
}

// A new width (the window resized or maximised, the splitter beside the editor dragged, a scroll
// bar coming or going) had Qt go through every block of the document, giving each a layout to
// clear: over 840,000 short lines, more than half a second each time. Only the blocks laid out
// are gone through, and the view shows what a view given that width from the start shows: the
// same rows, scroll range and caret, wrapped or not; a caret deep in the text stays on screen.
TEST(NoteDocumentLayoutPaintTest, ANewWidthGoesThroughTheBlocksLaidOutOnlyAndShowsWhatItWouldFromTheStart)
{
    QString text;
    for (int line = 0; line < 20000; ++line)
        text += QStringLiteral("riga %1: alcune parole che vanno a capo quando la vista si fa stretta\n").arg(line);
    text += QStringLiteral("fine");
    // Narrower, wider, a splitter dragged a step at a time, maximised, and back.
    const int widths[] = {300, 640, 620, 600, 580, 1200, 500};
    for (const bool wrap : {true, false}) {
        SCOPED_TRACE(wrap ? "wrapped" : "unwrapped");
        UnwrappedEditor near(text, wrap);
        UnwrappedEditor deep(text, wrap);
        QTextCursor caret(near.document.findBlockByNumber(1));
        caret.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 30);
        near.view->setTextCursor(caret);
        deep.view->setTextCursor(QTextCursor(deep.document.findBlockByNumber(12000)));
        deep.view->centerCursor();
        near.settle();
        deep.settle();
        for (const int width : widths) {
            SCOPED_TRACE(width);
            const int laidOut = near.laidOut();
            near.view->resize(width, 300);
            EXPECT_LE(near.layout->lastPassLength(), laidOut);
            EXPECT_LT(laidOut, 1000);
            deep.view->resize(width, 300);
            near.settle();
            deep.settle();
            EXPECT_TRUE(deep.view->viewport()->rect().contains(deep.view->cursorRect()));

            UnwrappedEditor fresh(text, wrap, QSize(width, 300));
            QTextCursor freshCaret(&fresh.document);
            freshCaret.setPosition(near.view->textCursor().position());
            fresh.view->setTextCursor(freshCaret);
            fresh.settle();
            EXPECT_EQ(near.view->verticalScrollBar()->maximum(), fresh.view->verticalScrollBar()->maximum());
            EXPECT_EQ(near.view->horizontalScrollBar()->maximum(), fresh.view->horizontalScrollBar()->maximum());
            EXPECT_EQ(near.view->cursorRect(), fresh.view->cursorRect());
            // The rows on screen, from the first.
            for (int number = 0; number < 12; ++number) {
                const QRectF resized = near.layout->blockBoundingRect(near.document.findBlockByNumber(number));
                const QRectF fromTheStart = fresh.layout->blockBoundingRect(fresh.document.findBlockByNumber(number));
                // Unwrapped, a row kept from the width before is as wide as that; it shows the same.
                if (wrap)
                    EXPECT_EQ(resized, fromTheStart) << "block " << number;
                else
                    EXPECT_EQ(resized.height(), fromTheStart.height()) << "block " << number;
            }
            // The rows drawn; the caret's place is compared above, and its blink is the clock's.
            near.view->setCursorWidth(0);
            fresh.view->setCursorWidth(0);
            EXPECT_EQ(near.view->viewport()->grab().toImage(), fresh.view->viewport()->grab().toImage());
            near.view->setCursorWidth(1);
        }
    }
}

// Qt finds the direction of a row not given one by looking for its first character that has a
// direction, on every lookup of a place in the row: a row of brackets and digits has none and was
// gone through whole each time. A row with nothing written right to left is told that it goes
// left to right; every place in it stays where Qt puts it when finding that out itself, and rows
// with right-to-left text, typed (input method text) or not, and empty ones (which follow the
// input method's direction) are left to Qt.
TEST(NoteDocumentLayoutDirectionTest, RowsWithNothingRightToLeftAreToldTheyGoLeftToRight)
{
    const struct {
        QString text;
        QString typing;
        Qt::LayoutDirection direction;
    } cases[] = {
        {QStringLiteral("[[[[[1]]]]],{}\t42"), {}, Qt::LeftToRight},
        {QStringLiteral("parole e 123"), {}, Qt::LeftToRight},
        {QStringLiteral("[[[1]]]"), QStringLiteral("שלום"), Qt::LayoutDirectionAuto},
        {QStringLiteral("שלום [1] abc"), {}, Qt::LayoutDirectionAuto},
        {QStringLiteral("123 مرحبا"), {}, Qt::LayoutDirectionAuto},
        {QString(), {}, Qt::LayoutDirectionAuto},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " / " + c.typing.toStdString());
        QTextDocument document;
        document.setPlainText(c.text);
        auto *layout = new NoteDocumentLayout(&document);
        document.setDocumentLayout(layout);
        const QTextBlock block = document.firstBlock();
        if (!c.typing.isEmpty())
            block.layout()->setPreeditArea(1, c.typing);
        layout->blockBoundingRect(block);
        const QTextLayout *row = block.layout();
        ASSERT_EQ(row->lineCount(), 1);
        EXPECT_EQ(row->textOption().textDirection(), c.direction);

        QTextLayout found(block.text(), document.defaultFont());
        found.setTextOption(document.defaultTextOption());
        if (!c.typing.isEmpty())
            found.setPreeditArea(1, c.typing);
        found.beginLayout();
        QTextLine line = found.createLine();
        line.setLineWidth(row->lineAt(0).width());
        line.setPosition(row->lineAt(0).position());
        found.endLayout();
        for (int position = 0; position <= block.length() - 1; ++position)
            EXPECT_EQ(row->lineAt(0).cursorToX(position), line.cursorToX(position)) << "at " << position;
        EXPECT_EQ(row->lineAt(0).naturalTextWidth(), line.naturalTextWidth());
    }
}

// A line of hundreds of blocks: a triple click on a row selects the whole line, whose end is
// hundreds of rows below. The click lays out the rows on screen and, unwrapped, those beside the
// caret: not the rows above the line's end that Qt passes through to see whether the caret is
// shown, nor, wrapped, the blocks of thousands of characters there, tens of rows each.
TEST(NoteDocumentLayoutPaintTest, ATripleClickOnALongLineLaysOutNoScreenOfRowsAtItsEnd)
{
    QString line;
    for (int i = 0; line.size() < 600'000; ++i)
        line += QStringLiteral("{\"id\":%1,\"nome\":\"voce numero %1\",\"attiva\":true},").arg(i);
    for (const bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "wrapped" : "unwrapped");
        NoteDocument note(line, [](QTextDocument *document) { return new NoteDocumentLayout(document); });
        ZoomableTextView view(note.textDocument());
        view.applyWrap(wrap);
        view.resize(500, 300);
        view.show();
        QApplication::processEvents();
        QTextDocument *document = note.textDocument();
        ASSERT_GT(document->blockCount(), 100);
        const auto laidOutFrom = [document](int first) {
            int count = 0;
            for (QTextBlock block = document->findBlockByNumber(first); block.isValid(); block = block.next())
                count += block.layout()->lineCount() > 0;
            return count;
        };
        const int onScreen = 40;
        const int before = laidOutFrom(onScreen);
        const QPoint at(200, 3 * view.fontMetrics().lineSpacing());
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(view.textCursor().selectionStart(), 0);
        EXPECT_EQ(view.textCursor().selectionEnd(), document->characterCount() - 1);
        EXPECT_LE(laidOutFrom(onScreen) - before, wrap ? 0 : 3);
    }
}
