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
    struct Case {
        const char *name;
        QByteArray file;
        qsizetype caret;
        QString pasted;
    };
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
        view.reset();
        store.reset();
        showNote(c.file, c.caret);
        const QString before = textView()->text();
        paste(c.pasted);
        // Held, and the menus' undo waits: the paste is one step still being made.
        QTest::keyClicks(textView(), QStringLiteral("Z"));
        textView()->undo();
        ASSERT_TRUE(waitForPaste());

        QString pasted = c.pasted;
        pasted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QString expected = QString(before).insert(c.caret, pasted + u'Z');
        EXPECT_EQ(textView()->text(), expected);
        EXPECT_TRUE(blocksAreBounded());
        EXPECT_FALSE(textView()->isReadOnly());
        platform.advance(500ms);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !note(QStringLiteral("Nota"))->isDirty(); }, 20000));
        const QByteArray lineEnd = c.file.contains("\r\n") ? "\r\n" : "\n";
        EXPECT_EQ(noteOnDisk(), expected.toUtf8().replace("\n", lineEnd));

        textView()->undo();
        textView()->undo();
        EXPECT_EQ(textView()->text(), before);
        EXPECT_FALSE(textView()->document()->isUndoAvailable());
        textView()->redo();
        textView()->redo();
        EXPECT_EQ(textView()->text(), expected);
        EXPECT_TRUE(blocksAreBounded());
    }
}

// A save asked for while the paste goes in (the Save command, quitting) writes the whole paste,
// and the keys typed before it after the paste.
TEST_F(SlicedPasteTest, ASaveOrQuitMeanwhileWritesTheWholePaste)
{
    for (const bool quitting : {false, true}) {
        SCOPED_TRACE(quitting ? "quitting" : "saving");
        view.reset();
        store.reset();
        showNote("prima\ndopo\n", 6);
        const QString pasted = repeated(QStringLiteral("riga\ne una riga un po' più lunga, "), 2000);
        paste(pasted);
        QTest::keyClicks(textView(), QStringLiteral("Z"));
        const QByteArray expected = ("prima\n" + pasted + "Zdopo\n").toUtf8();
        if (quitting) {
            EXPECT_TRUE(store->saveAllBeforeQuit());
        } else {
            EXPECT_TRUE(store->save(note(QStringLiteral("Nota"))));
            // The key was held behind the paste, and is saved with the autosave after it.
            EXPECT_EQ(noteOnDisk(), ("prima\n" + pasted + "dopo\n").toUtf8());
            ASSERT_TRUE(waitForPaste());
            platform.advance(500ms);
            ASSERT_TRUE(QTest::qWaitFor([this] { return !note(QStringLiteral("Nota"))->isDirty(); }, 20000));
        }
        EXPECT_FALSE(document()->isPasting());
        EXPECT_EQ(noteOnDisk(), expected);
    }
}
