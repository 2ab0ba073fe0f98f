/*
 * Checks that a note of one very long line, which the editor holds as several blocks of bounded
 * length, behaves as that single line to the user and on disk. The first fixture opens a digit
 * string three chunks long. Its tests compare keys, the clipboard, pastes, typing and
 * find-and-replace against the plain string, then save. The second fixture puts a cut editor
 * beside a plain QPlainTextEdit holding the same line uncut. After every key or click, both must
 * end with the same text, anchor and caret.
 */
#include "ContinuationBlocks.h"
#include "FakePlatform.h"
#include "FindFixture.h"
#include "Model/NoteDocument.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBlock>

// Editing a note of one long line, held as blocks of a bounded length: keys, the clipboard,
// undo and find act on the line as the user sees it, and the file gets exactly the text.

namespace {

// The cases below place the caret exactly on the first cut, at position chunk.
constexpr qsizetype chunk = ContinuationBlocks::chunkLength;

// Digits in order, no space or comma: the line is cut at every chunk, and any stretch tells
// where it came from.
QByteArray digits(qsizetype length)
{
    QByteArray text;
    text.reserve(length);
    for (qsizetype i = 0; i < length; ++i)
        text += char('0' + i % 10);
    return text;
}

} // namespace

class LongLineEditingTest : public FindFixture
{
protected:
    void SetUp() override
    {
        FindFixture::SetUp();
        // Three chunks of digits give at least two cuts, which the assertion checks as more than
        // two blocks.
        line = QString::fromLatin1(digits(3 * chunk));
        // The file name gives the note its title, Riga, which saved() looks up.
        open(QStringLiteral("Riga.json"), line.toLatin1());
        ASSERT_GT(textView()->document()->blockCount(), 2);
    }

    // The caret at a text position, in the block that starts there when it is a cut.
    void caretAt(qsizetype position) { selectRange(position, 0); }

    QString saved()
    {
        // The note is saved through the store and read back, so each check sees the bytes on disk,
        // not only the view.
        store->save(note(QStringLiteral("Riga")));
        QFile file(path(QStringLiteral("Riga.json")));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

    QString line;
};

TEST_F(LongLineEditingTest, KeysAtACutActOnTheCharactersBesideIt)
{
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString expected;
        qsizetype caret;
    };
    // The caret sits on the first cut. Backspace removes the character at chunk - 1 and Delete the
    // one at chunk. Return puts a newline at the cut and leaves the caret after it. The arrows
    // step one character across the cut without changing the text.
    const Case cases[] = {
            {"backspace", Qt::Key_Backspace, Qt::NoModifier, QString(line).remove(chunk - 1, 1), chunk - 1},
            {"delete", Qt::Key_Delete, Qt::NoModifier, QString(line).remove(chunk, 1), chunk},
            {"return", Qt::Key_Return, Qt::NoModifier, QString(line).insert(chunk, u'\n'), chunk + 1},
            {"right", Qt::Key_Right, Qt::NoModifier, line, chunk + 1},
            {"left", Qt::Key_Left, Qt::NoModifier, line, chunk - 1},
    };
    for (const Case &c : cases) {
        // Resetting to position 0 first makes each case start from the same caret, whatever the
        // previous case left.
        textView()->selectClamped({0, 0});
        caretAt(chunk);
        QTest::keyClick(textView(), Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(textView()->text(), c.expected) << c.name;
        EXPECT_EQ(selection(), (TextRange{c.caret, 0})) << c.name;
        // saved() writes the file, so the disk shows the edit before it is undone.
        EXPECT_EQ(saved(), c.expected) << c.name;
        // Undoing everything brings back line. ASSERT stops the loop if it does not, since later
        // cases would start from the wrong text.
        while (textView()->document()->isUndoAvailable())
            textView()->undo();
        ASSERT_EQ(textView()->text(), line) << c.name;
    }
}

TEST_F(LongLineEditingTest, ASelectionOverCutsIsCopiedAndPastedBackAsTheText)
{
    // The selection starts 5 before the first cut and is chunk + 10 long, so it crosses the first
    // cut and ends 5 past the second.
    selectRange(chunk - 5, chunk + 10);
    textView()->copy();
    // The clipboard holds the plain characters, with no line break at either cut.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), line.mid(chunk - 5, chunk + 10));
    textView()->cut();
    EXPECT_EQ(textView()->text(), QString(line).remove(chunk - 5, chunk + 10));
    // After the cut, the caret sits at chunk - 5, so the paste puts the text back where it was.
    textView()->paste();
    EXPECT_EQ(textView()->text(), line);
    textView()->paste();
    // The second paste goes in at the caret the first one left, 2 * chunk + 5, so the copied text
    // appears twice in a row.
    EXPECT_EQ(saved(), QString(line).insert(2 * chunk + 5, line.mid(chunk - 5, chunk + 10)));
}

TEST_F(LongLineEditingTest, AHugePasteIsCutIntoBlocksAndUndoneInOneStep)
{
    // Five million digits then a real line break: the paste is cut into many bounded blocks, and
    // the newline stays a line of its own.
    const QString pasted = QString::fromLatin1(digits(5'000'000)) + QStringLiteral("\nfine");
    QGuiApplication::clipboard()->setText(pasted);
    caretAt(10);
    textView()->paste();
    const QString expected = QString(line).insert(10, pasted);
    EXPECT_EQ(textView()->text(), expected);
    // length() counts the block separator, hence the minus one against longestBlock.
    for (QTextBlock block = textView()->document()->begin(); block.isValid(); block = block.next())
        ASSERT_LE(block.length() - 1, ContinuationBlocks::longestBlock);
    // One undo removes the whole paste, and one redo puts it back.
    textView()->undo();
    EXPECT_EQ(textView()->text(), line);
    textView()->redo();
    EXPECT_EQ(saved(), expected);
}

TEST_F(LongLineEditingTest, TypingGrowsABlockThatIsCutAgainAndUndoneWithTheKeys)
{
    caretAt(chunk + 5);
    // longestBlock characters typed into a block that already holds a chunk would pass the limit,
    // so the block is cut again as keys arrive.
    const QString typed(ContinuationBlocks::longestBlock, u'k');
    QTest::keyClicks(textView(), typed);
    EXPECT_EQ(textView()->text(), QString(line).insert(chunk + 5, typed));
    EXPECT_LE(textView()->textCursor().block().length() - 1, ContinuationBlocks::longestBlock);
    // Undoing until nothing is left also undoes the new cuts and gives back exactly the original
    // line.
    while (textView()->document()->isUndoAvailable())
        textView()->undo();
    EXPECT_EQ(textView()->text(), line);
}

TEST_F(LongLineEditingTest, FindAndReplaceAllMatchAcrossCuts)
{
    // "9012" runs over each cut: the text has it there, the blocks do not.
    find->show(true);
    find->setQuery(QStringLiteral("90123"));
    const qsizetype matches = find->matchCount();
    // Every '9' followed by 0123 starts a match, whether or not a cut falls inside it.
    EXPECT_EQ(matches, 3 * chunk / 10);
    // A match over the first cut is painted on both sides of it.
    const qsizetype over = chunk - (chunk % 10) - 1;
    ASSERT_EQ(line.mid(over, 5), QStringLiteral("90123"));
    // Stepping on until the selection starts at over makes that match the current one.
    find->step(1);
    while (selection().location != over)
        find->step(1);
    // Its first character, over, and its last, over + 4, are both checked; they lie on each side
    // of the cut when the match crosses one.
    EXPECT_EQ(textView()->layers()->findMarkAt(over), BlockFormatLayers::FindMark::current);
    EXPECT_EQ(textView()->layers()->findMarkAt(over + 4), BlockFormatLayers::FindMark::current);
    // The current match reads as one line, with no break where the cut falls.
    EXPECT_EQ(find->selectedSingleLineText(), QStringLiteral("90123"));

    find->setReplacement(QStringLiteral("-"));
    // replaceAll must give what QString::replace gives on the uncut line, which is what replaced
    // holds.
    find->replaceAll();
    QString replaced = line;
    replaced.replace(QStringLiteral("90123"), QStringLiteral("-"));
    EXPECT_EQ(textView()->text(), replaced);
    EXPECT_EQ(saved(), replaced);
    // One undo reverts every replacement together.
    textView()->undo();
    EXPECT_EQ(textView()->text(), line);
}

namespace {

// A line of words and commas, then a run of 5,000 letters with no space: one cut falls after a
// space, one inside the run. The editor holds it cut, unwrapped; beside it a plain-text edit
// holds the same line uncut, and says what each key and click should do.
class UncutLineOracleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        line = repeatedWords();
        // NoteDocument builds its QTextDocument with the fake platform's plain-text layout and
        // cuts the line into blocks.
        document = std::make_unique<NoteDocument>(line, layout);
        cutView = std::make_unique<ZoomableTextView>(document->textDocument());
        // At least three blocks means at least two cuts, which the class comment places after a
        // space and inside the run.
        ASSERT_GE(document->textDocument()->blockCount(), 3);
        uncutView.setPlainText(line);
        // Both views get the same size and no wrapping, so a line-wise key or a click at a
        // position means the same in each.
        for (QPlainTextEdit *view : {static_cast<QPlainTextEdit *>(cutView.get()), &uncutView}) {
            view->setLineWrapMode(QPlainTextEdit::NoWrap);
            view->resize(600, 300);
            view->show();
        }
        cutView->applyWrap(false);
        // Processing events lets both views lay out before any cursor rectangle is read.
        QApplication::processEvents();
    }

    static QString repeatedWords()
    {
        QString text;
        // Whole "alfa beta, " units are added until the text reaches 4400, so it may end a little
        // past that, always after a space.
        while (text.size() < 4400)
            text += QStringLiteral("alfa beta, ");
        return text + QString(5000, u'x') + QStringLiteral(" fine, fine");
    }

    // The text positions where the line is cut.
    QList<qsizetype> cuts() const
    {
        QList<qsizetype> at;
        ContinuationBlocks &map = ContinuationBlocks::of(document->textDocument());
        // Each block from the second on starts at a cut, and toText turns its document position
        // into a position in the line.
        for (QTextBlock block = document->textDocument()->begin().next(); block.isValid(); block = block.next())
            at.append(map.toText(block.position()));
        return at;
    }

    void place(qsizetype position)
    {
        // The uncut view's document is the line itself, so its cursor takes the text position
        // unchanged.
        cutView->selectClamped({position, 0});
        QTextCursor cursor = uncutView.textCursor();
        cursor.setPosition(int(position));
        uncutView.setTextCursor(cursor);
    }

    // Text, anchor and caret, as text positions.
    struct Outcome {
        QString text;
        qsizetype anchor;
        qsizetype caret;
        // Defaulted equality compares text, anchor and caret together. PrintTo gives only the
        // text's length, so a failure does not print thousands of characters.
        bool operator==(const Outcome &) const = default;
        friend void PrintTo(const Outcome &outcome, std::ostream *out)
        {
            *out << outcome.text.size() << " units, anchor " << outcome.anchor << ", caret " << outcome.caret;
        }
    };
    Outcome cutOutcome() const
    {
        ContinuationBlocks &map = cutView->cuts();
        // Anchor and caret are mapped from document positions to text positions so they compare
        // with the uncut view's.
        return {cutView->text(), map.toText(cutView->textCursor().anchor()), map.toText(cutView->textCursor().position())};
    }
    Outcome uncutOutcome() const
    {
        return {uncutView.toPlainText(), uncutView.textCursor().anchor(), uncutView.textCursor().position()};
    }
    // Undoing all of the cut view's edits and resetting the uncut view's text put both back to
    // line before the next try.
    void restore()
    {
        while (cutView->document()->isUndoAvailable())
            cutView->undo();
        uncutView.setPlainText(line);
    }

    // Where a text position is on screen, in a view's viewport.
    QPoint pointAt(QPlainTextEdit &view, qsizetype position)
    {
        QTextCursor cursor = view.textCursor();
        // Only the cut view's position is mapped into its document, where positions past a cut
        // differ from text positions.
        cursor.setPosition(int(&view == cutView.get() ? cutView->cuts().toDocument(position) : position));
        view.setTextCursor(cursor);
        // Scrolling the caret into view keeps the returned point inside the viewport, where a
        // click can reach it.
        view.ensureCursorVisible();
        return view.cursorRect().center();
    }

    FakePlatform platform;
    NoteDocument::LayoutFactory layout = [this](QTextDocument *d) { return platform.makePlainTextLayout(d); };
    QString line;
    std::unique_ptr<NoteDocument> document;
    std::unique_ptr<ZoomableTextView> cutView;
    QPlainTextEdit uncutView;
};

} // namespace

TEST_F(UncutLineOracleTest, KeysMoveSelectAndDeleteByWordsAndLinesAsInTheLineUncut)
{
    const QKeySequence::StandardKey keys[] = {
            QKeySequence::MoveToNextWord,    QKeySequence::MoveToPreviousWord, QKeySequence::SelectNextWord,
            QKeySequence::SelectPreviousWord, QKeySequence::DeleteEndOfWord,   QKeySequence::DeleteStartOfWord,
            QKeySequence::MoveToStartOfLine, QKeySequence::MoveToEndOfLine,    QKeySequence::SelectStartOfLine,
            QKeySequence::SelectEndOfLine,   QKeySequence::DeleteEndOfLine,    QKeySequence::DeleteCompleteLine,
    };
    // The positions tried are the start, 7 (inside "beta"), the end, and one before, at and after
    // every cut.
    QList<qsizetype> positions{0, 7, line.size()};
    for (const qsizetype cut : cuts())
        positions << cut - 1 << cut << cut + 1;
    for (const QKeySequence::StandardKey key : keys) {
        // Keys the platform binds to nothing (Ctrl+K outside X11) are not tried.
        const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
        if (bindings.isEmpty())
            continue;
        // Only the first key of the first binding is pressed, the same in both views.
        const QKeyCombination combination = bindings.first()[0];
        for (const qsizetype position : positions) {
            place(position);
            QTest::keyClick(cutView.get(), combination.key(), combination.keyboardModifiers());
            QTest::keyClick(&uncutView, combination.key(), combination.keyboardModifiers());
            // Each outcome is compared after the same key from the same place, and restore()
            // resets both views for the next try.
            EXPECT_EQ(cutOutcome(), uncutOutcome()) << bindings.first().toString().toStdString() << " at " << position;
            restore();
        }
    }
}

TEST_F(UncutLineOracleTest, DoubleAndTripleClicksSelectTheWordAndTheLineAsInTheLineUncut)
{
    for (const qsizetype cut : cuts()) {
        // Two characters either side of each cut, so the word or line under the click reaches
        // across the cut.
        for (const qsizetype position : {cut - 2, cut + 2}) {
            for (const bool triple : {false, true}) {
                for (QPlainTextEdit *view : {static_cast<QPlainTextEdit *>(cutView.get()), &uncutView}) {
                    const QPoint at = pointAt(*view, position);
                    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
                    // A click right after the double click at the same point counts as the third
                    // click of a triple click, which selects the line.
                    if (triple)
                        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
                }
                // The views are compared only once both have had the same clicks.
                EXPECT_EQ(cutOutcome(), uncutOutcome()) << (triple ? "triple" : "double") << " click at " << position;
            }
        }
    }
}
