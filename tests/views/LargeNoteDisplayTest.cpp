// Showing a note long enough to arrive in its editor a slice at a time: the first screen is
// there at once, and no key typed meanwhile is lost or lands in another note, whatever happens
// before the text is all in (another note shown, the file changed, quitting).
#include "DetailViewFixture.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

QByteArray longNote(const QByteArray &word)
{
    QByteArray text;
    for (int i = 0; text.size() < 900'000; ++i)
        text += word + ' ' + QByteArray::number(i) + " di un appunto lungo\n";
    return text;
}

class LargeNoteDisplayTest : public DetailViewFixture
{
protected:
    void SetUp() override
    {
        DetailViewFixture::SetUp();
        writeNote(QStringLiteral("Grande.txt"), longNote("riga"), 0);
        writeNote(QStringLiteral("Piccola.txt"), "breve", 10);
        load();
        show();
    }

    NoteItem *grande() const { return note(QStringLiteral("Grande")); }

    bool waitUntilComplete(NoteItem *item)
    {
        return QTest::qWaitFor([item] { return item->builtDocument()->isComplete(); }, 20000);
    }
};

} // namespace

TEST_F(LargeNoteDisplayTest, KeysTypedWhileTheTextArrivesGoInOnceItIsAllThere)
{
    select(QStringLiteral("Grande"));
    ZoomableTextView *text = textView();
    ASSERT_FALSE(grande()->builtDocument()->isComplete());
    // The first screen is there; the view waits, read-only, with what is typed.
    EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("riga 0 di un appunto lungo\nriga 1 ")));
    EXPECT_TRUE(text->isReadOnly());
    // A key that only moves or scrolls acts at once (here: nothing, on a read-only view); from
    // the first key that edits, all wait and then go in order.
    QTest::keyClick(text, Qt::Key_Down);
    QTest::keyClicks(text, QStringLiteral("abc"));
    QTest::keyClick(text, Qt::Key_Backspace);
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_FALSE(grande()->isDirty());
    EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("riga 0 di un appunto lungo\nriga 1 ")));

    ASSERT_TRUE(waitUntilComplete(grande()));
    const QByteArray expected = "ab\n" + longNote("riga");
    EXPECT_FALSE(text->isReadOnly());
    EXPECT_EQ(text->toPlainText().toUtf8(), expected);
    EXPECT_TRUE(grande()->isDirty());
    platform.advance(500ms);
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Grande.txt"))), expected);

    // The note's history starts at its first display: the typing undoes, the loaded text not.
    while (text->document()->isUndoAvailable())
        text->undo();
    EXPECT_EQ(text->toPlainText().toUtf8(), longNote("riga"));
}

TEST_F(LargeNoteDisplayTest, KeysStayWithTheirNoteWhenAnotherIsShownMeanwhile)
{
    select(QStringLiteral("Grande"));
    ZoomableTextView *big = textView();
    QTest::keyClicks(big, QStringLiteral("X"));
    select(QStringLiteral("Piccola"));
    ZoomableTextView *small = textView();
    ASSERT_NE(small, big);
    ASSERT_FALSE(grande()->builtDocument()->isComplete());
    small->moveCursor(QTextCursor::End);
    QTest::keyClicks(small, QStringLiteral("Y"));
    EXPECT_EQ(small->toPlainText(), QStringLiteral("breveY"));

    ASSERT_TRUE(waitUntilComplete(grande()));
    EXPECT_EQ(grande()->plainText().toUtf8(), "X" + longNote("riga"));
    EXPECT_EQ(note(QStringLiteral("Piccola"))->plainText(), QStringLiteral("breveY"));
    platform.advance(500ms);
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Grande.txt"))), "X" + longNote("riga"));
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Piccola.txt"))), "breveY");

    // Shown again, it is the same view, editable.
    select(QStringLiteral("Grande"));
    EXPECT_EQ(textView(), big);
    EXPECT_FALSE(big->isReadOnly());
}

TEST_F(LargeNoteDisplayTest, AFileChangedWhileTheTextArrivesIsWhatArrives)
{
    select(QStringLiteral("Grande"));
    QTest::keyClicks(textView(), QStringLiteral("Z"));
    writeNote(QStringLiteral("Grande.txt"), longNote("nuova"), 100);
    store->refreshFromDisk();
    EXPECT_EQ(grande()->textForSave().toUtf8(), longNote("nuova"));

    ASSERT_TRUE(waitUntilComplete(grande()));
    // Nothing of the older text arrives; the key typed goes into the text now shown.
    EXPECT_EQ(textView()->toPlainText().toUtf8(), "Z" + longNote("nuova"));
    platform.advance(500ms);
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Grande.txt"))), "Z" + longNote("nuova"));
}

TEST_F(LargeNoteDisplayTest, QuittingWhileTheTextArrivesSavesTheKeysTyped)
{
    select(QStringLiteral("Grande"));
    QTest::keyClicks(textView(), QStringLiteral("Q"));
    ASSERT_FALSE(grande()->builtDocument()->isComplete());

    EXPECT_TRUE(store->saveAll());
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Grande.txt"))), "Q" + longNote("riga"));
    EXPECT_FALSE(grande()->isDirty());
}
