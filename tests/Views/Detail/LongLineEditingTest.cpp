#include "Model/ContinuationBlocks.h"
#include "Model/NoteDocument.h"
#include "QuilloryCore/Support/BackgroundPool.h"
#include "Views/Detail/SelectionMimeData.h"
#include "tests/Views/Detail/Find/FindFixture.h"
#include "tests/support/FakePlatform.h"

#include <QClipboard>
#include <functional>
#include <optional>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>

// Editing a note of one long line, held as blocks of a bounded length: keys, the clipboard,
// undo and find act on the line as the user sees it, and the file gets exactly the text.

namespace {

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
        line = QString::fromLatin1(digits(3 * chunk));
        open(QStringLiteral("Riga.json"), line.toLatin1());
        ASSERT_GT(textView()->document()->blockCount(), 2);
    }

    // The caret at a text position, in the block that starts there when it is a cut.
    void caretAt(qsizetype position) { selectRange(position, 0); }

    // Pastes the clipboard, and waits for a long paste to be all in.
    void pasteWhole()
    {
        textView()->paste();
        const NoteDocument *document = note(name)->builtDocument();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !document->isPasting() && !textView()->isHoldingKeys(); }, 60000));
    }

    QString saved()
    {
        store->save(note(name));
        QFile file(path(name + QStringLiteral(".json")));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

    QString name = QStringLiteral("Riga");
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
    const Case cases[] = {
            {"backspace", Qt::Key_Backspace, Qt::NoModifier, QString(line).remove(chunk - 1, 1), chunk - 1},
            {"delete", Qt::Key_Delete, Qt::NoModifier, QString(line).remove(chunk, 1), chunk},
            {"return", Qt::Key_Return, Qt::NoModifier, QString(line).insert(chunk, u'\n'), chunk + 1},
            {"right", Qt::Key_Right, Qt::NoModifier, line, chunk + 1},
            {"left", Qt::Key_Left, Qt::NoModifier, line, chunk - 1},
    };
    for (const Case &c : cases) {
        textView()->selectClamped({0, 0});
        caretAt(chunk);
        QTest::keyClick(textView(), Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(textView()->text(), c.expected) << c.name;
        EXPECT_EQ(selection(), (TextRange{c.caret, 0})) << c.name;
        EXPECT_EQ(saved(), c.expected) << c.name;
        while (textView()->document()->isUndoAvailable())
            textView()->undo();
        ASSERT_EQ(textView()->text(), line) << c.name;
    }
}

TEST_F(LongLineEditingTest, ASelectionOverCutsIsCopiedAndPastedBackAsTheText)
{
    selectRange(chunk - 5, chunk + 10);
    textView()->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), line.mid(chunk - 5, chunk + 10));
    textView()->cut();
    EXPECT_EQ(textView()->text(), QString(line).remove(chunk - 5, chunk + 10));
    pasteWhole();
    EXPECT_EQ(textView()->text(), line);
    pasteWhole();
    EXPECT_EQ(saved(), QString(line).insert(2 * chunk + 5, line.mid(chunk - 5, chunk + 10)));
}

TEST_F(LongLineEditingTest, AHugePasteIsCutIntoBlocksAndUndoneInOneStep)
{
    const QString pasted = QString::fromLatin1(digits(5'000'000)) + QStringLiteral("\nfine");
    QGuiApplication::clipboard()->setText(pasted);
    caretAt(10);
    pasteWhole();
    const QString expected = QString(line).insert(10, pasted);
    // The save takes the pasted text as it was pasted: reading it back out of the document held
    // the window for seconds.
    const quint64 read = ContinuationBlocks::unitsRead();
    EXPECT_EQ(saved(), expected);
    EXPECT_LT(ContinuationBlocks::unitsRead() - read, quint64(pasted.size() / 100));
    EXPECT_EQ(textView()->text(), expected);
    for (QTextBlock block = textView()->document()->begin(); block.isValid(); block = block.next())
        ASSERT_LE(block.length() - 1, ContinuationBlocks::longestBlock);
    textView()->undo();
    EXPECT_EQ(textView()->text(), line);
    textView()->redo();
    EXPECT_EQ(saved(), expected);
}

// A long selection is copied as a snapshot of the note's text: selecting and copying it read no
// text out of the document, and what is pasted is the selection as it was when copied, whatever
// was typed since, the cuts of its long lines none of its characters.
class LongSelectionCopyTest : public LongLineEditingTest
{
protected:
    void SetUp() override
    {
        FindFixture::SetUp();
        name = QStringLiteral("Lunga");
        // Digits, and a line with a letter beyond ASCII, which UTF-8 writes in two bytes.
        original = QString::fromLatin1(digits(150'000)) + QStringLiteral("\nriga \u00e8\n")
                + QString::fromLatin1(digits(40'000));
        open(name + QStringLiteral(".json"), original.toUtf8());
    }

    QString original;
};

TEST_F(LongSelectionCopyTest, ItIsPutTogetherOnlyWhenPastedAsItWasWhenCopied)
{
    struct Case {
        const char *name;
        // Typed before the copy, at a position; none when empty.
        qsizetype typedAt;
        QString typed;
        // Whole: select all.
        std::optional<TextRange> selected;
        bool deferred;
    };
    const Case cases[] = {
            {"all", 0, {}, std::nullopt, true},
            {"over cuts and a line end", 0, {}, TextRange{chunk - 5, 150'000}, true},
            {"over an edit made before", 10, QStringLiteral("abc"), TextRange{5, 100'000}, true},
            {"after an edit made before", 10, QStringLiteral("abc"), TextRange{100'000, 80'000}, true},
            {"short, read at once", 0, {}, TextRange{chunk - 5, 10}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.typed.isEmpty()) {
            caretAt(c.typedAt);
            QTest::keyClicks(textView(), c.typed);
        }
        const QString before = text();
        const TextRange range = c.selected.value_or(TextRange{0, before.size()});
        const QString expected = before.mid(range.location, range.length);
        if (c.selected)
            selectRange(range.location, range.length);
        else
            textView()->selectAll();
        const quint64 wholeReads = ContinuationBlocks::wholeReads();
        const quint64 putTogether = SelectionMimeData::textsPutTogether();
        textView()->copy();
        EXPECT_EQ(ContinuationBlocks::wholeReads(), wholeReads);
        EXPECT_EQ(SelectionMimeData::textsPutTogether(), putTogether);
        EXPECT_EQ(qobject_cast<const SelectionMimeData *>(QGuiApplication::clipboard()->mimeData()) != nullptr,
                  c.deferred);

        // Typed into the selection after the copy: the copy keeps what was selected.
        caretAt(range.location + 1);
        QTest::keyClicks(textView(), QStringLiteral("zz"));
        const QString edited = text();
        // As another program asks for it, and as this one does.
        EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")), expected.toUtf8());
        EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);

        caretAt(edited.size());
        pasteWhole();
        EXPECT_EQ(text(), edited + expected);
        EXPECT_EQ(saved(), edited + expected);
        while (textView()->document()->isUndoAvailable())
            textView()->undo();
        ASSERT_EQ(text(), original);
    }
}

// Another program's paste asks for UTF-8 bytes: those of a selection beyond ASCII are made on a
// worker right after the selection, and handed over without reading the text on the main thread
// once made; a paste before they are made waits for them. Either way they are the selection as it
// was, whether this program's main thread asks for them or the thread that answers other
// programs; and a selection replaced before they are made leaves nobody waiting for them.
TEST_F(LongSelectionCopyTest, ItsBytesBeyondAsciiAreMadeOffTheMainThread)
{
    // Over the letter beyond ASCII, and a pair of surrogates where the worker cuts its pieces.
    QGuiApplication::clipboard()->setText(QStringLiteral("\U0001F600").repeated(600'000));
    caretAt(1);
    pasteWhole();
    const QString before = text();
    const TextRange range{0, before.size()};
    const QByteArray expected = before.toUtf8();
    for (const bool madeFirst : {true, false}) {
        SCOPED_TRACE(madeFirst ? "made before the paste" : "pasted at once");
        textView()->selectAll();
        textView()->copy();
        caretAt(range.location + 1);
        QTest::keyClicks(textView(), QStringLiteral("zz"));
        if (madeFirst)
            BackgroundPool::instance()->waitForDone();
        const quint64 putTogether = SelectionMimeData::textsPutTogether();
        const auto *copied = qobject_cast<const SelectionMimeData *>(QGuiApplication::clipboard()->mimeData());
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(copied->utf8()->wait(), expected);
        EXPECT_EQ(copied->data(QStringLiteral("text/plain")), expected);
        EXPECT_EQ(SelectionMimeData::textsPutTogether(), putTogether);
        textView()->undo();
        ASSERT_EQ(text(), before);
    }

    textView()->selectAll();
    textView()->copy();
    const std::shared_ptr<const PreparedBytes> replaced =
            qobject_cast<const SelectionMimeData *>(QGuiApplication::clipboard()->mimeData())->utf8();
    QGuiApplication::clipboard()->setText(QStringLiteral("altro"));
    const std::optional<QByteArray> bytes = replaced->wait();
    if (bytes) {
        EXPECT_EQ(*bytes, expected);
    }
}

// Keys that only move or select change no text, wherever the caret stands: next to a cut too,
// the note goes on knowing its text from the last save and the stretches edited since, so that
// selecting all with the keys, copying and the next save read no whole text out of the document.
TEST_F(LongSelectionCopyTest, KeysThatOnlyMoveOrSelectAtACutLeaveTheTextKnown)
{
    const struct {
        const char *name;
        QKeySequence key;
        // The caret on the cut's near side: the end of the block before it.
        bool blockEnd;
    } keys[] = {
            {"page down", QKeySequence(Qt::Key_PageDown), false},
            {"right", QKeySequence(Qt::Key_Right), true},
            {"shift+end", QKeySequence(Qt::ShiftModifier | Qt::Key_End), false},
            {"select all", QKeySequence::SelectAll, false},
            {"copy", QKeySequence::Copy, true},
    };
    for (const auto &key : keys) {
        SCOPED_TRACE(key.name);
        caretAt(10);
        QTest::keyClicks(textView(), QStringLiteral("ab"));
        saved();
        const QTextBlock continuation = textView()->document()->findBlockByNumber(1);
        ASSERT_TRUE(ContinuationBlocks::continues(continuation));
        QTextCursor caret = textView()->textCursor();
        caret.setPosition(key.blockEnd ? continuation.position() - 1 : continuation.position());
        textView()->setTextCursor(caret);
        ASSERT_TRUE(key.blockEnd ? caret.atBlockEnd() : caret.atBlockStart());
        const QString before = text();
        const quint64 wholeReads = ContinuationBlocks::wholeReads();
        QTest::keySequence(textView(), key.key);
        QTest::keySequence(textView(), QKeySequence::SelectAll);
        QTest::keySequence(textView(), QKeySequence::Copy);
        EXPECT_NE(qobject_cast<const SelectionMimeData *>(QGuiApplication::clipboard()->mimeData()), nullptr);
        caretAt(20);
        QTest::keyClicks(textView(), QStringLiteral("cd"));
        EXPECT_EQ(saved(), QString(before).insert(20, QStringLiteral("cd")));
        EXPECT_EQ(ContinuationBlocks::wholeReads(), wholeReads);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), before);
        while (textView()->document()->isUndoAvailable())
            textView()->undo();
        ASSERT_EQ(text(), original);
    }
}

TEST_F(LongLineEditingTest, TypingGrowsABlockThatIsCutAgainAndUndoneWithTheKeys)
{
    // Grown by the document alone to a few characters short of the longest block, then typed past
    // it: the keys that grow a block from a few thousand characters cross the bound the same way.
    caretAt(chunk + 5);
    const QString keys(8, u'k');
    const QString grown(ContinuationBlocks::longestBlock - chunk - keys.size() / 2, u'g');
    QTextCursor cursor = textView()->textCursor();
    cursor.insertText(grown);
    textView()->setTextCursor(cursor);
    ASSERT_GT(textView()->textCursor().block().length() - 1, ContinuationBlocks::longestBlock - keys.size());
    QTest::keyClicks(textView(), keys);
    EXPECT_EQ(textView()->text(), QString(line).insert(chunk + 5, grown + keys));
    EXPECT_LE(textView()->textCursor().block().length() - 1, ContinuationBlocks::longestBlock);
    while (textView()->document()->isUndoAvailable())
        textView()->undo();
    EXPECT_EQ(textView()->text(), line);
}

// A one-line note of combining marks (a letter now and then): keys typed at its start, in its
// middle and at its end go in where typed, no block grows to hold a long run of marks (each key
// would shape it whole, in time growing with its square), the file gets the text and one undo
// per run of keys brings the line back.
class LongMarksLineEditingTest : public FindFixture
{
};

TEST_F(LongMarksLineEditingTest, KeysGoInAndNoBlockHoldsALongRunOfMarks)
{
    QString line;
    for (qsizetype i = 0; i < 30'000; ++i)
        line += i % 7'000 == 3'000 ? QChar(u'a') : QChar(char16_t(0x300 + i % 0x30));
    open(QStringLiteral("Segni.txt"), line.toUtf8());
    const QString mark = QStringLiteral("\u0323");
    const struct {
        const char *name;
        qsizetype at;
        QString keys;
    } rows[] = {
            {"letters at the start", 0, QStringLiteral("Ciao")},
            {"letters in the middle", 15'001, QStringLiteral("Ciao")},
            {"marks in the middle, past the bound", 15'001, mark.repeated(3 * ContinuationBlocks::longestCluster + 10)},
            {"letters at the end", line.size(), QStringLiteral("Fine")},
    };
    for (const auto &row : rows) {
        selectRange(row.at, 0);
        for (const QChar key : row.keys) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(key));
            QCoreApplication::sendEvent(textView(), &press);
        }
        const QString expected = QString(line).insert(row.at, row.keys);
        EXPECT_EQ(text(), expected) << row.name;
        qsizetype longestRun = 0;
        for (QTextBlock block = textView()->document()->firstBlock(); block.isValid(); block = block.next()) {
            qsizetype run = 0;
            for (const QChar c : block.text()) {
                run = c.unicode() >= 0x300 ? run + 1 : 0;
                longestRun = std::max(longestRun, run);
            }
        }
        EXPECT_LE(longestRun, 3 * ContinuationBlocks::longestCluster) << row.name;
        store->save(note(QStringLiteral("Segni")));
        QFile file(path(QStringLiteral("Segni.txt")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), expected.toUtf8()) << row.name;
        while (textView()->document()->isUndoAvailable())
            textView()->undo();
        EXPECT_EQ(text(), line) << row.name;
    }
}

// A combining mark typed, or committed by an input method, with the caret at the start of a
// continuation row joins the digit before the cut: the cut moves before the digit, so that the
// two are drawn together; the caret stays after the mark, one undo takes the mark away, and the
// file gets the text.
TEST_F(LongLineEditingTest, AMarkTypedAtTheStartOfARowJoinsTheCharacterBeforeTheCut)
{
    const QString mark = QStringLiteral("\u0301");
    const QString expected = QString(line).insert(chunk, mark);
    const std::pair<const char *, std::function<void()>> ways[] = {
            {"key", [&] {
                 QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, mark);
                 QCoreApplication::sendEvent(textView(), &press);
             }},
            {"input method", [&] {
                 QInputMethodEvent commit;
                 commit.setCommitString(mark);
                 QCoreApplication::sendEvent(textView(), &commit);
             }},
    };
    for (const auto &[name, type] : ways) {
        caretAt(chunk);
        ASSERT_TRUE(textView()->textCursor().atBlockStart()) << name;
        type();
        EXPECT_EQ(textView()->text(), expected) << name;
        EXPECT_EQ(textView()->selectedRange(), (TextRange{chunk + 1, 0})) << name;
        EXPECT_EQ(textView()->textCursor().block().text().left(2), line[chunk - 1] + mark) << name;
        EXPECT_EQ(saved(), expected) << name;
        textView()->undo();
        EXPECT_EQ(textView()->text(), line) << name;
        EXPECT_EQ(textView()->document()->findBlock(int(chunk + 1)).position(), chunk + 1) << name;
    }
}

TEST_F(LongLineEditingTest, FindAndReplaceAllMatchAcrossCuts)
{
    // "9012" runs over each cut: the text has it there, the blocks do not.
    find->show(true);
    find->setQuery(QStringLiteral("90123"));
    const qsizetype matches = find->matchCount();
    EXPECT_EQ(matches, 3 * chunk / 10);
    // A match over the first cut is painted on both sides of it.
    const qsizetype over = chunk - (chunk % 10) - 1;
    ASSERT_EQ(line.mid(over, 5), QStringLiteral("90123"));
    find->step(1);
    while (selection().location != over)
        find->step(1);
    EXPECT_EQ(textView()->findHighlights()->markAt(over), FindHighlights::Mark::current);
    EXPECT_EQ(textView()->findHighlights()->markAt(over + 4), FindHighlights::Mark::current);
    EXPECT_EQ(find->selectedSingleLineText(), QStringLiteral("90123"));

    find->setReplacement(QStringLiteral("-"));
    find->replaceAll();
    QString replaced = line;
    replaced.replace(QStringLiteral("90123"), QStringLiteral("-"));
    EXPECT_EQ(textView()->text(), replaced);
    EXPECT_EQ(saved(), replaced);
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
    void SetUp() override { setLine(repeatedWords()); }

    void setLine(const QString &text)
    {
        line = text;
        cutView.reset();
        document = std::make_unique<NoteDocument>(line, layout);
        cutView = std::make_unique<ZoomableTextView>(document->textDocument());
        ASSERT_GE(document->textDocument()->blockCount(), 3);
        uncutView.setPlainText(line);
        for (QPlainTextEdit *view : {static_cast<QPlainTextEdit *>(cutView.get()), &uncutView}) {
            view->setLineWrapMode(QPlainTextEdit::NoWrap);
            view->resize(600, 300);
            view->show();
        }
        cutView->applyWrap(false);
        QApplication::processEvents();
    }

    static QString repeatedWords()
    {
        QString text;
        while (text.size() < 4400)
            text += QStringLiteral("alfa beta, ");
        return text + QString(5000, u'x') + QStringLiteral(" fine, fine");
    }

    // The text positions where the line is cut.
    QList<qsizetype> cuts() const
    {
        QList<qsizetype> at;
        ContinuationBlocks &map = ContinuationBlocks::of(document->textDocument());
        for (QTextBlock block = document->textDocument()->begin().next(); block.isValid(); block = block.next())
            at.append(map.toText(block.position()));
        return at;
    }

    void place(qsizetype position)
    {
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
        bool operator==(const Outcome &) const = default;
        friend void PrintTo(const Outcome &outcome, std::ostream *out)
        {
            *out << outcome.text.size() << " units, anchor " << outcome.anchor << ", caret " << outcome.caret;
        }
    };
    Outcome cutOutcome() const
    {
        ContinuationBlocks &map = cutView->cuts();
        return {cutView->text(), map.toText(cutView->textCursor().anchor()), map.toText(cutView->textCursor().position())};
    }
    Outcome uncutOutcome() const
    {
        return {uncutView.toPlainText(), uncutView.textCursor().anchor(), uncutView.textCursor().position()};
    }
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
        cursor.setPosition(int(&view == cutView.get() ? cutView->cuts().toDocument(position) : position));
        view.setTextCursor(cursor);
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
    QList<qsizetype> positions{0, 7, line.size()};
    for (const qsizetype cut : cuts())
        positions << cut - 1 << cut << cut + 1;
    for (const QKeySequence::StandardKey key : keys) {
        // Keys the platform binds to nothing (Ctrl+K outside X11) are not tried.
        const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
        if (bindings.isEmpty())
            continue;
        const QKeyCombination combination = bindings.first()[0];
        for (const qsizetype position : positions) {
            place(position);
            QTest::keyClick(cutView.get(), combination.key(), combination.keyboardModifiers());
            QTest::keyClick(&uncutView, combination.key(), combination.keyboardModifiers());
            EXPECT_EQ(cutOutcome(), uncutOutcome()) << bindings.first().toString().toStdString() << " at " << position;
            restore();
        }
    }
}

TEST_F(UncutLineOracleTest, DoubleAndTripleClicksSelectTheWordAndTheLineAsInTheLineUncut)
{
    for (const qsizetype cut : cuts()) {
        for (const qsizetype position : {cut - 2, cut + 2}) {
            for (const bool triple : {false, true}) {
                for (QPlainTextEdit *view : {static_cast<QPlainTextEdit *>(cutView.get()), &uncutView}) {
                    const QPoint at = pointAt(*view, position);
                    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
                    if (triple)
                        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
                }
                EXPECT_EQ(cutOutcome(), uncutOutcome()) << (triple ? "triple" : "double") << " click at " << position;
            }
        }
    }
}

namespace {

QString repeatedTo(QStringView piece, qsizetype length)
{
    QString text;
    while (text.size() < length)
        text += piece;
    return text;
}

struct BadLine
{
    const char *name;
    QString line;
    // One cluster longer than a block: its cuts fall inside it, and the caret steps over it a
    // block at a time where the uncut line would pass the whole line in one step.
    bool oneCluster = false;
};

// Lines that are hard to cut and to edit at a cut, each about three blocks long.
std::vector<BadLine> badLines()
{
    const qsizetype length = 3 * chunk + 100;
    return {
            {"combining marks only", QString(length, QChar(0x0301)), true},
            {"emoji and flags", repeatedTo(u"🇮🇹🇫🇷👨‍👩‍👧‍👦é😀", length)},
            {"an odd flag first", QStringLiteral("🇮") + repeatedTo(u"🇮🇹", length)},
            {"right to left", repeatedTo(u"مرحبا بالعالم، ", length)},
            {"tabs", repeatedTo(u"\tvalore", length)},
            {"no space or comma", repeatedTo(u"abcdefghij", length)},
    };
}

} // namespace

TEST_F(UncutLineOracleTest, HardLinesActAtTheirCutsAsUncut)
{
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool byCharacter;
    };
    const Key keys[] = {
            {Qt::Key_Backspace, Qt::NoModifier, false},   {Qt::Key_Delete, Qt::NoModifier, true},
            {Qt::Key_Left, Qt::NoModifier, true},         {Qt::Key_Right, Qt::NoModifier, true},
            {Qt::Key_Left, Qt::ShiftModifier, true},      {Qt::Key_Right, Qt::ShiftModifier, true},
            {Qt::Key_Left, Qt::ControlModifier, false},   {Qt::Key_Right, Qt::ControlModifier, false},
            {Qt::Key_A, Qt::NoModifier, false},           {Qt::Key_Home, Qt::ShiftModifier, false},
            {Qt::Key_End, Qt::ShiftModifier, false},
    };
    for (const BadLine &bad : badLines()) {
        setLine(bad.line);
        for (const qsizetype cut : cuts()) {
            for (const Key &key : keys) {
                if (bad.oneCluster && key.byCharacter)
                    continue;
                place(cut);
                QTest::keyClick(cutView.get(), key.key, key.modifiers);
                QTest::keyClick(&uncutView, key.key, key.modifiers);
                EXPECT_EQ(cutOutcome(), uncutOutcome())
                        << bad.name << ": " << QKeySequence(key.key | key.modifiers).toString().toStdString() << " at " << cut;
                restore();
            }
            // A selection over the cut, whole characters at each end, copied and pasted back.
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
            graphemes.setPosition(int(cut - 1));
            const qsizetype from = graphemes.toPreviousBoundary() >= 0 ? graphemes.position() : 0;
            graphemes.setPosition(int(cut + 1));
            const qsizetype to = graphemes.toNextBoundary() >= 0 ? graphemes.position() : line.size();
            cutView->selectClamped({from, to - from});
            cutView->cut();
            EXPECT_EQ(QGuiApplication::clipboard()->text(), line.mid(from, to - from)) << bad.name << " at " << cut;
            cutView->paste();
            EXPECT_EQ(cutView->text(), line) << bad.name << " at " << cut;
            restore();
        }
    }
}

// The same lines in a note: find over every cut, replace them all, save, undo.
class HardLineNoteTest : public FindFixture, public ::testing::WithParamInterface<BadLine>
{
};

TEST_P(HardLineNoteTest, FindsAndReplacesOverCutsAndSavesTheTextByteForByte)
{
    const QString line = GetParam().line;
    // CRLF: the file keeps its line ends, and the long line its bytes.
    const QString file = QStringLiteral("prima\r\n") + line + QStringLiteral("\r\nultima\r\n");
    open(QStringLiteral("Riga.txt"), file.toUtf8());
    ContinuationBlocks &map = textView()->cuts();
    QList<qsizetype> cuts;
    for (QTextBlock block = textView()->document()->begin().next(); block.isValid(); block = block.next()) {
        if (ContinuationBlocks::continues(block))
            cuts.append(map.toText(block.position()));
    }
    ASSERT_GE(cuts.size(), 2);
    const auto saved = [this] {
        store->save(note(QStringLiteral("Riga")));
        QFile read(path(QStringLiteral("Riga.txt")));
        read.open(QIODevice::ReadOnly);
        return read.readAll();
    };
    // The twenty units before the first cut and the twenty after it, as whole characters.
    const QString text = textView()->text();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(int(cuts.first() - 20));
    const qsizetype from = graphemes.isAtBoundary() || graphemes.toPreviousBoundary() >= 0 ? graphemes.position() : 0;
    graphemes.setPosition(int(cuts.first() + 20));
    const qsizetype to = graphemes.isAtBoundary() || graphemes.toNextBoundary() >= 0 ? graphemes.position() : text.size();
    const QString query = text.mid(from, to - from);

    find->show(true);
    find->setQuery(query);
    ASSERT_GE(find->matchCount(), 1);

    // Every occurrence goes, as in the uncut text: those over a cut too.
    find->setReplacement(QStringLiteral("§"));
    find->replaceAll();
    QString replaced = text;
    replaced.replace(query, QStringLiteral("§"));
    EXPECT_TRUE(textView()->text() == replaced);
    EXPECT_EQ(saved(), replaced.replace(u'\n', QStringLiteral("\r\n")).toUtf8());
    textView()->undo();
    EXPECT_EQ(textView()->text(), QString(file).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(saved(), file.toUtf8());
}

INSTANTIATE_TEST_SUITE_P(Lines, HardLineNoteTest, ::testing::ValuesIn(badLines()),
                         [](const ::testing::TestParamInfo<BadLine> &info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(u' ', u'_');
                             return name.toStdString();
                         });

TEST_F(UncutLineOracleTest, ASelectionFromALinesStartOverACutRemovedLeavesTheLineEndBeforeIt)
{
    setLine(QStringLiteral("prima\n") + repeatedWords());
    const qsizetype lineStart = 6;
    const qsizetype beyondCut = cuts().at(1) + 3;
    struct Removal {
        const char *name;
        std::function<void(QPlainTextEdit &)> act;
    };
    const Removal removals[] = {
            {"typing", [](QPlainTextEdit &view) { QTest::keyClick(&view, Qt::Key_X); }},
            {"backspace", [](QPlainTextEdit &view) { QTest::keyClick(&view, Qt::Key_Backspace); }},
            {"delete", [](QPlainTextEdit &view) { QTest::keyClick(&view, Qt::Key_Delete); }},
            {"return", [](QPlainTextEdit &view) { QTest::keyClick(&view, Qt::Key_Return); }},
            {"cut", [](QPlainTextEdit &view) { QMetaObject::invokeMethod(&view, "cut"); }},
            {"paste", [](QPlainTextEdit &view) {
                 QGuiApplication::clipboard()->setText(QStringLiteral("incollato"));
                 view.paste();
             }},
    };
    for (const Removal &removal : removals) {
        for (const bool backwards : {false, true}) {
            cutView->selectClamped({lineStart, beyondCut - lineStart});
            QTextCursor cursor = uncutView.textCursor();
            cursor.setPosition(int(backwards ? beyondCut : lineStart));
            cursor.setPosition(int(backwards ? lineStart : beyondCut), QTextCursor::KeepAnchor);
            uncutView.setTextCursor(cursor);
            if (backwards) {
                QTextCursor reversed = cutView->textCursor();
                const int anchor = reversed.anchor();
                reversed.setPosition(reversed.position());
                reversed.setPosition(anchor, QTextCursor::KeepAnchor);
                cutView->setTextCursor(reversed);
            }
            removal.act(*cutView);
            removal.act(uncutView);
            EXPECT_EQ(cutOutcome().text, uncutOutcome().text) << removal.name;
            EXPECT_EQ(document->textForSave(), uncutView.toPlainText()) << removal.name;
            cutView->undo();
            EXPECT_EQ(cutView->text(), line) << removal.name;
            restore();
        }
    }
}

TEST_F(UncutLineOracleTest, PageKeysUnwrappedMoveAsOverRowsOfTheirOwn)
{
    // Unwrapped, each block of the long lines is a row: a plain-text edit holding those rows as
    // lines of their own says where a page up or down takes the caret and the view. A short line
    // between long ones tries the column kept across pages.
    QString text;
    for (int i = 0; i < 40; ++i)
        text += repeatedWords().left(300 + 97 * i) + u'\n';
    text += QStringLiteral("corta\n");
    for (int i = 0; i < 20; ++i)
        text += repeatedWords();
    setLine(text);
    QStringList rows;
    for (QTextBlock block = document->textDocument()->begin(); block.isValid(); block = block.next())
        rows << block.text();
    ASSERT_GT(rows.size(), 80);
    uncutView.setPlainText(rows.join(u'\n'));
    // The same rows on screen: the editor's viewport leaves its insets around the text.
    uncutView.resize(uncutView.size() + cutView->viewport()->size() - uncutView.viewport()->size());
    QApplication::processEvents();
    ASSERT_EQ(uncutView.viewport()->size(), cutView->viewport()->size());

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const std::vector<std::pair<const char *, std::vector<Step>>> cases = {
            {"down", {{Qt::Key_PageDown, {}}}},
            {"down twice, up once", {{Qt::Key_PageDown, {}}, {Qt::Key_PageDown, {}}, {Qt::Key_PageUp, {}}}},
            {"down to the end", std::vector<Step>(8, {Qt::Key_PageDown, {}})},
            {"selecting down", {{Qt::Key_PageDown, Qt::ShiftModifier}, {Qt::Key_PageDown, Qt::ShiftModifier}}},
            {"up", {{Qt::Key_PageUp, {}}}},
            {"to the end and up past the start", [] {
                 std::vector<Step> steps(8, {Qt::Key_PageDown, {}});
                 steps.insert(steps.end(), 8, {Qt::Key_PageUp, Qt::ShiftModifier});
                 return steps;
             }()},
    };
    // Caret and anchor as row and column, and the first row shown.
    const auto where = [](const QPlainTextEdit &view) {
        const QTextCursor caret = view.textCursor();
        QTextCursor anchor = caret;
        anchor.setPosition(caret.anchor());
        return std::tuple{caret.blockNumber(), caret.positionInBlock(), anchor.blockNumber(), anchor.positionInBlock(),
                          view.verticalScrollBar()->value()};
    };
    for (const auto &[name, steps] : cases) {
        for (const int startRow : {0, 30}) {
            for (QPlainTextEdit *view : {static_cast<QPlainTextEdit *>(cutView.get()), &uncutView}) {
                view->verticalScrollBar()->setValue(0);
                QTextCursor cursor(view->document()->findBlockByNumber(startRow));
                cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 250);
                view->setTextCursor(cursor);
                view->ensureCursorVisible();
                for (const Step &step : steps)
                    QTest::keyClick(view, step.key, step.modifiers);
            }
            EXPECT_EQ(where(*cutView), where(uncutView)) << name << " from row " << startRow;
        }
    }
}
