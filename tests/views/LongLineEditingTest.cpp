#include "ContinuationBlocks.h"
#include "FindFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>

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

    QString saved()
    {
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
    textView()->paste();
    EXPECT_EQ(textView()->text(), line);
    textView()->paste();
    EXPECT_EQ(saved(), QString(line).insert(2 * chunk + 5, line.mid(chunk - 5, chunk + 10)));
}

TEST_F(LongLineEditingTest, AHugePasteIsCutIntoBlocksAndUndoneInOneStep)
{
    const QString pasted = QString::fromLatin1(digits(5'000'000)) + QStringLiteral("\nfine");
    QGuiApplication::clipboard()->setText(pasted);
    caretAt(10);
    textView()->paste();
    const QString expected = QString(line).insert(10, pasted);
    EXPECT_EQ(textView()->text(), expected);
    for (QTextBlock block = textView()->document()->begin(); block.isValid(); block = block.next())
        ASSERT_LE(block.length() - 1, ContinuationBlocks::longestBlock);
    textView()->undo();
    EXPECT_EQ(textView()->text(), line);
    textView()->redo();
    EXPECT_EQ(saved(), expected);
}

TEST_F(LongLineEditingTest, TypingGrowsABlockThatIsCutAgainAndUndoneWithTheKeys)
{
    caretAt(chunk + 5);
    const QString typed(ContinuationBlocks::longestBlock, u'k');
    QTest::keyClicks(textView(), typed);
    EXPECT_EQ(textView()->text(), QString(line).insert(chunk + 5, typed));
    EXPECT_LE(textView()->textCursor().block().length() - 1, ContinuationBlocks::longestBlock);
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
    EXPECT_EQ(matches, 3 * chunk / 10);
    // A match over the first cut is painted on both sides of it.
    const qsizetype over = chunk - (chunk % 10) - 1;
    ASSERT_EQ(line.mid(over, 5), QStringLiteral("90123"));
    find->step(1);
    while (selection().location != over)
        find->step(1);
    EXPECT_EQ(textView()->layers()->findMarkAt(over), BlockFormatLayers::FindMark::current);
    EXPECT_EQ(textView()->layers()->findMarkAt(over + 4), BlockFormatLayers::FindMark::current);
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
