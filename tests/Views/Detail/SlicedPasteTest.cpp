// A paste longer than a slice goes into the note a slice per turn, as one step of the undo
// history: keys typed meanwhile go in after it, the edit menus wait for it, and whatever is
// saved meanwhile holds the whole paste, byte for byte.
#include "Model/ContinuationBlocks.h"
#include "Model/NoteDocument.h"
#include "tests/support/DetailViewFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTextBlock>

using namespace std::chrono_literals;

namespace {

// Tiny blocks and slices, so that a short text makes many of both and each kind of character
// falls on the edge of some slice and some cut.
constexpr qsizetype cutLength = 7;
constexpr qsizetype sliceLength = 23;

// A text of many slices made of a repeated piece.
QString repeated(const QString &piece, qsizetype length)
{
    QString text;
    while (text.size() < length)
        text += piece;
    return text;
}

// A note's file, where its caret is, and what is pasted there.
struct Case {
    const char *name;
    QByteArray file;
    qsizetype caret;
    QString pasted;
};

class SlicedPasteTest : public DetailViewFixture
{
protected:
    void SetUp() override
    {
        DetailViewFixture::SetUp();
        ContinuationBlocks::setCutLengthForTesting(cutLength);
        NoteDocument::setPasteSliceLengthForTesting(sliceLength);
    }

    void TearDown() override
    {
        DetailViewFixture::TearDown();
        ContinuationBlocks::setCutLengthForTesting(0);
        NoteDocument::setPasteSliceLengthForTesting(0);
    }

    NoteDocument *document() const { return note(QStringLiteral("Nota"))->builtDocument(); }

    // Pastes text through the editor; the paste is still going in when this returns.
    void paste(const QString &text)
    {
        QGuiApplication::clipboard()->setText(text);
        textView()->paste();
        ASSERT_TRUE(document()->isPasting());
        EXPECT_TRUE(textView()->isReadOnly());
    }

    // A case's note opened anew with the paste going in; returns the note's text before it.
    QString pasteInto(const Case &c)
    {
        view.reset();
        store.reset();
        showNote(c.file, c.caret);
        const QString before = textView()->text();
        paste(c.pasted);
        return before;
    }

    bool waitForPaste()
    {
        return QTest::qWaitFor([this] { return !document()->isPasting() && !textView()->isHoldingKeys(); }, 20000);
    }

    bool blocksAreBounded() const
    {
        for (QTextBlock block = textView()->document()->begin(); block.isValid(); block = block.next()) {
            if (block.length() - 1 > 3 * cutLength)
                return false;
        }
        return true;
    }
};

} // namespace

// Whatever falls on a slice's edge or a cut's (a line end, a CRLF pair, a surrogate pair, a
// cluster of marks, a flag, a joined emoji), the text is the one pasted, the keys typed meanwhile
// follow it, undo takes it out in one step and redo puts it back, and the file gets it byte for
// byte in the note's line-ending style.
TEST_F(SlicedPasteTest, GoesInAcrossTurnsAsOneStepWithTheKeysTypedMeanwhileAfterIt)
{
    const Case cases[] = {
            {"one line into a line", "prima dopo", 6, repeated(QStringLiteral("{\"id\":7,\"a\":[1,2]},"), 300)},
            {"many lines", "prima\ndopo\n", 6, repeated(QStringLiteral("riga breve\n"), 300)},
            {"lines with CRLF into a CRLF note", "prima\r\ndopo\r\n", 2,
             repeated(QStringLiteral("una riga\r\n") + QString(40, u'x') + QStringLiteral("\r\n"), 300)},
            {"surrogate pairs", "ab", 1, repeated(QStringLiteral("\U0001F600x\U0001F601"), 400)},
            {"marks and flags", "ab", 2,
             repeated(QStringLiteral("e\u0301\u0302\U0001F1EE\U0001F1F9\U0001F468\u200D\U0001F469\u200D\U0001F467"), 500)},
            {"marks only", "a", 1, QString(600, QChar(0x0301))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = pasteInto(c);
        // Held, and the menus' undo waits: the paste is one step still being made.
        QTest::keyClicks(textView(), QStringLiteral("Z"));
        textView()->undo();
        ASSERT_TRUE(waitForPaste());

        EXPECT_TRUE(blocksAreBounded());
        const QString expected = expectPastedWithKeyAfter(before, c.caret, c.pasted, c.file);

        // The key first: Qt makes two steps of a key whose cut moved (a letter after a flag).
        const QString pasted = QString(expected).remove(expected.indexOf(u'Z', c.caret), 1);
        for (int step = 0; step < 2 && textView()->text() != pasted; ++step)
            textView()->undo();
        EXPECT_EQ(textView()->text(), pasted);
        // The paste's undo and redo go by slices too.
        textView()->undo();
        ASSERT_TRUE(waitForPaste());
        EXPECT_EQ(textView()->text(), before);
        EXPECT_FALSE(textView()->document()->isUndoAvailable());
        textView()->redo();
        ASSERT_TRUE(waitForPaste());
        EXPECT_EQ(textView()->text(), pasted);
        textView()->redo();
        textView()->redo();
        EXPECT_EQ(textView()->text(), expected);
        EXPECT_TRUE(blocksAreBounded());
    }
}

// A save asked for while the paste goes in (the Save command, quitting) writes the whole paste
// without putting the rest into the document first (that held the window for seconds): the paste
// goes on after it. Quitting, the keys held behind the paste are written after it; saving, they
// wait for the paste and the autosave after it. Either way the document ends as the file says.
TEST_F(SlicedPasteTest, ASaveOrQuitMeanwhileWritesTheWholePaste)
{
    const QString longNote = repeated(QStringLiteral("una riga di una nota lunga\n"), 70 * 1024);
    const Case cases[] = {
            {"many lines", "prima\ndopo\n", 6, repeated(QStringLiteral("riga\ne una riga un po' più lunga, "), 2000)},
            {"one line", "prima dopo", 6, repeated(QStringLiteral("{\"id\":7,\"a\":[1,2]},"), 300)},
            {"lines with CRLF into a CRLF note", "prima\r\ndopo\r\n", 2,
             repeated(QStringLiteral("una riga\r\n") + QString(40, u'x') + QStringLiteral("\r\n"), 300)},
            {"surrogate pairs on slice edges", "ab", 1, repeated(QStringLiteral("\U0001F600x\U0001F601"), 400)},
            {"into a long note, saved beside the window", ("prima\n" + longNote).toUtf8(), 6,
             repeated(QStringLiteral("riga incollata\n"), 400)},
    };
    for (const Case &c : cases) {
        for (const bool quitting : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (quitting ? ", quitting" : ", saving"));
            const QString before = pasteInto(c);
            // Typed while it goes in, held: a key, a mistake taken back, a new line.
            QTest::keyClicks(textView(), QStringLiteral("Zy"));
            QTest::keyClick(textView(), Qt::Key_Backspace);
            QTest::keyClick(textView(), Qt::Key_Return);

            QString pasted = c.pasted;
            pasted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            const QByteArray lineEnd = c.file.contains("\r\n") ? "\r\n" : "\n";
            const auto inFile = [&lineEnd](const QString &text) { return text.toUtf8().replace("\n", lineEnd); };
            const QString withKeys = QString(before).insert(c.caret, pasted + QStringLiteral("Z\n"));
            const quint64 wholeReads = ContinuationBlocks::wholeReads();
            if (quitting) {
                EXPECT_TRUE(store->saveAllBeforeQuit());
                EXPECT_EQ(noteOnDisk(), inFile(withKeys));
            } else {
                EXPECT_TRUE(store->save(note(QStringLiteral("Nota"))));
                EXPECT_EQ(noteOnDisk(), inFile(QString(before).insert(c.caret, pasted)));
            }
            EXPECT_TRUE(document()->isPasting());
            EXPECT_TRUE(textView()->isHoldingKeys());
            EXPECT_EQ(ContinuationBlocks::wholeReads(), wholeReads);

            ASSERT_TRUE(waitForPaste());
            EXPECT_EQ(textView()->text(), withKeys);
            platform.advance(500ms);
            ASSERT_TRUE(QTest::qWaitFor([this] { return !note(QStringLiteral("Nota"))->isDirty(); }, 20000));
            EXPECT_EQ(noteOnDisk(), inFile(withKeys));
        }
    }
}
