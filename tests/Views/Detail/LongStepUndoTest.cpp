// A removal of a long selection goes a stretch per turn, and undo and redo of a long step (that
// removal, a long paste) go a slice per turn: each stays one step for the user, the steps before
// it stay in the history, keys typed meanwhile go in after it, and the file on disk is what the
// editor shows after every step, byte for byte.
#include "Model/ContinuationBlocks.h"
#include "Model/NoteDocument.h"
#include "tests/support/DetailViewFixture.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QScopeGuard>
#include <QGuiApplication>
#include <QTest>
#include <QTextCursor>
#include <QThread>

using namespace std::chrono_literals;

namespace {

// Tiny blocks and stretches, so that a short text makes many of both and each kind of character
// falls on the edge of some stretch and some cut.
constexpr qsizetype cutLength = 7;
constexpr qsizetype sliceLength = 23;

QString repeated(const QString &piece, qsizetype count)
{
    return piece.repeated(count);
}

enum class Removal { cut, deleteKey, backspace };

// A note's file, in its encoding, and the stretch of its text removed.
struct Case {
    const char *name;
    QByteArray file;
    qsizetype from;
    // Counted back from the text's end.
    qsizetype toEnd;
    Removal removal;
};

class LongStepUndoTest : public DetailViewFixture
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

    // Runs a command that starts a long step, checking that it goes by slices, and waits for it.
    void inSlices(const std::function<void()> &command)
    {
        command();
        EXPECT_TRUE(document()->isPasting());
        EXPECT_TRUE(textView()->isReadOnly());
        ASSERT_TRUE(QTest::qWaitFor([this] { return !document()->isPasting() && !textView()->isHoldingKeys(); },
                                    20000));
    }

    // The editor shows text, and the autosave writes it in the file's encoding and line ends.
    void expectShownAndSaved(const QString &text, bool windows1252, const QByteArray &lineEnd)
    {
        EXPECT_EQ(textView()->text(), text);
        platform.advance(500ms);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !note(QStringLiteral("Nota"))->isDirty(); }, 20000));
        const QByteArray bytes = windows1252 ? text.toLatin1() : text.toUtf8();
        EXPECT_EQ(noteOnDisk(), QByteArray(bytes).replace("\n", lineEnd));
    }
};

} // namespace

// Whatever falls on a stretch's edge (a line end, a CRLF pair, a surrogate pair, the cut between
// two blocks of a long line), a removal, its undo and its redo are one step each, the text after
// each the plain string expected, an earlier step still undone after them.
TEST_F(LongStepUndoTest, RemovalOfALongSelectionAndItsUndoAndRedoAreOneStepEach)
{
    const Case cases[] = {
            {"many lines", "prima\n" + repeated(QStringLiteral("2026-01-01;riga;12,5\n"), 200).toUtf8() + "dopo\n", 6, 5,
             Removal::cut},
            {"one long line", "{" + repeated(QStringLiteral("\"id\":7,\"a\":[1,2],"), 200).toUtf8() + "}", 1, 1,
             Removal::cut},
            {"lines with CRLF", "prima\r\n" + repeated(QStringLiteral("una riga\r\n"), 300).toUtf8(), 2, 0,
             Removal::deleteKey},
            {"surrogate pairs on stretch edges", "ab" + repeated(QStringLiteral("\U0001F600x\U0001F601"), 300).toUtf8() + "cd",
             1, 1, Removal::backspace},
            // After the "K" typed first, the line is cut every 7 units from 8: the removal runs
            // from one cut to another.
            {"from one cut to another", repeated(QStringLiteral("abcdefg"), 100).toUtf8(), 7, 7, Removal::cut},
            {"Windows-1252", "caff\xe9\n" + repeated(QStringLiteral("perch\u00e9 s\u00ec, "), 200).toLatin1() + "\n\xe8 fine",
             0, 0, Removal::cut},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view.reset();
        store.reset();
        showNote(c.file, 0);
        const bool windows1252 = c.file.contains('\xe9');
        const QByteArray lineEnd = c.file.contains("\r\n") ? "\r\n" : "\n";
        // An earlier step of the history, which must still be there after the long ones.
        QTest::keyClicks(textView(), QStringLiteral("K"));
        const QString before = textView()->text();
        const qsizetype from = 1 + c.from;
        const qsizetype to = before.size() - c.toEnd;
        const QString removed = before.sliced(from, to - from);
        const QString after = QString(before).remove(from, to - from);
        textView()->selectClamped({from, to - from});

        inSlices([&] {
            if (c.removal == Removal::cut)
                textView()->cut();
            else
                QTest::keyClick(textView(), c.removal == Removal::deleteKey ? Qt::Key_Delete : Qt::Key_Backspace);
        });
        expectShownAndSaved(after, windows1252, lineEnd);
        if (c.removal == Removal::cut)
            EXPECT_EQ(QGuiApplication::clipboard()->text(), removed);

        inSlices([&] { textView()->undo(); });
        expectShownAndSaved(before, windows1252, lineEnd);
        inSlices([&] { textView()->redo(); });
        expectShownAndSaved(after, windows1252, lineEnd);
        // Undone with the keys: the caret is where undo leaves it, after the text put back, and a
        // key typed meanwhile goes in there once all of it is in.
        inSlices([&] {
            QTest::keyClick(textView(), Qt::Key_Z, Qt::ControlModifier);
            QTest::keyClicks(textView(), QStringLiteral("Z"));
        });
        expectShownAndSaved(QString(before).insert(to, u'Z'), windows1252, lineEnd);

        textView()->undo();
        EXPECT_EQ(textView()->text(), before);
        textView()->undo();
        expectShownAndSaved(before.sliced(1), windows1252, lineEnd);
        EXPECT_FALSE(textView()->document()->isUndoAvailable());
    }
}

// A key typed over a long selection removes it by slices, as Delete does, and goes in after it:
// removing megabytes of short lines and putting them back held the window for seconds each.
TEST_F(LongStepUndoTest, AKeyTypedOverALongSelectionGoesInAfterItsRemovalBySlices)
{
    const struct {
        const char *name;
        Qt::Key key;
        QString typed;
    } keys[] = {{"letter", Qt::Key_X, QStringLiteral("x")}, {"tab", Qt::Key_Tab, QStringLiteral("\t")},
                {"new line", Qt::Key_Return, QStringLiteral("\n")}};
    for (const auto &k : keys) {
        SCOPED_TRACE(k.name);
        view.reset();
        store.reset();
        showNote("prima\n" + repeated(QStringLiteral("2026-01-01;riga;12,5\n"), 200).toUtf8() + "dopo\n", 0);
        const QString before = textView()->text();
        textView()->selectClamped({6, before.size() - 11});
        const QString removed = QString(before).remove(6, before.size() - 11);

        inSlices([&] {
            QTest::keyClick(textView(), k.key);
            QTest::keyClicks(textView(), QStringLiteral("K"));
        });
        expectShownAndSaved(QString(removed).insert(6, k.typed + u'K'), false, "\n");

        // The keys are steps of typing after the removal's own step.
        for (int step = 0; step < 2 && textView()->text() != removed; ++step)
            textView()->undo();
        EXPECT_EQ(textView()->text(), removed);
        inSlices([&] { textView()->undo(); });
        expectShownAndSaved(before, false, "\n");

        // A quit while the selection goes writes the key too.
        textView()->selectClamped({6, before.size() - 11});
        QTest::keyClick(textView(), k.key);
        ASSERT_TRUE(document()->isPasting());
        EXPECT_TRUE(store->saveAllBeforeQuit());
        EXPECT_EQ(noteOnDisk(), QString(removed).insert(6, k.typed).toUtf8());
    }
}

// A long paste's undo and redo go by slices too, and the steps before and after it keep their
// place in the history.
TEST_F(LongStepUndoTest, UndoAndRedoOfALongPasteKeepTheHistoryAroundIt)
{
    showNote("prima dopo", 6);
    QTest::keyClicks(textView(), QStringLiteral("K"));
    const QString pasted = repeated(QStringLiteral("riga incollata \U0001F600\n"), 100);
    QGuiApplication::clipboard()->setText(pasted);
    inSlices([&] { textView()->paste(); });
    QTest::keyClicks(textView(), QStringLiteral("Y"));
    const QString pastedNote = QStringLiteral("prima K") + pasted + QStringLiteral("Ydopo");
    EXPECT_EQ(textView()->text(), pastedNote);

    textView()->undo();
    EXPECT_EQ(textView()->text(), QStringLiteral("prima K") + pasted + QStringLiteral("dopo"));
    inSlices([&] { textView()->undo(); });
    expectShownAndSaved(QStringLiteral("prima Kdopo"), false, "\n");
    textView()->undo();
    EXPECT_EQ(textView()->text(), QStringLiteral("prima dopo"));
    textView()->redo();
    inSlices([&] { textView()->redo(); });
    textView()->redo();
    expectShownAndSaved(pastedNote, false, "\n");
}

// A quit while an undo goes by slices writes the text with the whole undo made, and the key typed
// meanwhile after it.
TEST_F(LongStepUndoTest, AQuitDuringTheUndoWritesTheUndoneTextWithTheKeys)
{
    const QByteArray file = "prima\r\n" + repeated(QStringLiteral("2026-01-01;riga;12,5\r\n"), 300).toUtf8();
    showNote(file, 0);
    const QString before = textView()->text();
    textView()->selectAll();
    inSlices([&] { textView()->cut(); });
    expectShownAndSaved(QString(), false, "\r\n");

    textView()->undo();
    ASSERT_TRUE(document()->isPasting());
    QTest::keyClicks(textView(), QStringLiteral("Q"));
    EXPECT_TRUE(store->saveAllBeforeQuit());
    EXPECT_EQ(noteOnDisk(), QString(before + u'Q').toUtf8().replace("\n", "\r\n"));
}

// A quit during an undo by slices that has not ended within the time the quit gives it (none
// here) leaves the file as it is when a save wrote the text from before the undo: never a text
// half undone. Edits not saved when the undo starts are saved with that text before the undo
// changes it (or by the quit, in the very turn of the undo), so the quit leaves that file too; a
// key waiting behind the undo makes it whole and written. A long note is saved on a thread of its
// own: its save must count as much as a short one's.
TEST_F(LongStepUndoTest, AQuitDuringALongUndoLeavesTheSavedTextOrWritesTheWholeUndo)
{
    const auto guard = qScopeGuard([] { NoteDocument::setQuitReplayBudgetForTesting(std::nullopt); });
    NoteDocument::setQuitReplayBudgetForTesting(0ms);
    const QByteArray shortFile = repeated(QStringLiteral("2026-01-01;riga;12,5\n"), 300).toUtf8();
    // Longer than a save on the window's thread takes.
    const QByteArray longFile = repeated(QStringLiteral("2026-01-01;riga;12,5\n"), 3200).toUtf8();
    enum class Step { cutAll, pasteAtEnd };
    enum class Saved {
        no,
        beforeUndo,
        // The autosave is still writing as the key after the step is typed and the undo starts.
        writingAtUndo,
    };
    struct Quit {
        const char *name;
        QByteArray file;
        Step step;
        // Typed before the step, at the start.
        QString typedBefore = {};
        Saved saved = Saved::no;
        // Typed after the step and undone before it.
        QString typedAfter = {};
        // Whether the quit comes once the undo has changed the text, rather than in its own turn.
        bool begun = false;
        // Typed during the undo.
        QString typed = {};
        QByteArray onDisk = {};
    };
    const Quit quits[] = {
            {.name = "cut, saved", .file = shortFile, .step = Step::cutAll, .saved = Saved::beforeUndo},
            {.name = "cut, saved, a key typed during the undo", .file = shortFile, .step = Step::cutAll,
             .saved = Saved::beforeUndo, .typed = QStringLiteral("Q"), .onDisk = shortFile + "Q"},
            {.name = "a key and the cut not saved", .file = shortFile, .step = Step::cutAll,
             .typedBefore = QStringLiteral("K"), .saved = Saved::no},
            {.name = "a key and the cut not saved, the undo begun", .file = shortFile, .step = Step::cutAll,
             .typedBefore = QStringLiteral("K"), .saved = Saved::no, .begun = true},
            {.name = "a key and the cut not saved, the undo begun, a key typed during it", .file = shortFile,
             .step = Step::cutAll, .typedBefore = QStringLiteral("K"), .saved = Saved::no, .begun = true,
             .typed = QStringLiteral("Q"), .onDisk = "K" + shortFile + "Q"},
            {.name = "long note, cut, saved", .file = longFile, .step = Step::cutAll, .saved = Saved::beforeUndo},
            {.name = "long note, paste at the end, saved", .file = longFile, .step = Step::pasteAtEnd,
             .saved = Saved::beforeUndo, .onDisk = longFile + longFile},
            {.name = "long note, paste at the end not saved", .file = longFile, .step = Step::pasteAtEnd,
             .saved = Saved::no, .onDisk = longFile + longFile},
            {.name = "long note, paste at the end not saved, the undo begun", .file = longFile,
             .step = Step::pasteAtEnd, .saved = Saved::no, .begun = true, .onDisk = longFile + longFile},
            {.name = "long note, a key after the paste not saved, the undo begun", .file = longFile,
             .step = Step::pasteAtEnd, .saved = Saved::beforeUndo, .typedAfter = QStringLiteral("x"), .begun = true,
             .onDisk = longFile + longFile},
            {.name = "long note, the paste being written, a key after it, the undo begun", .file = longFile,
             .step = Step::pasteAtEnd, .saved = Saved::writingAtUndo, .typedAfter = QStringLiteral("x"),
             .begun = true, .onDisk = longFile + longFile},
            {.name = "long note, paste at the end not saved, the undo begun, a key typed during it", .file = longFile,
             .step = Step::pasteAtEnd, .saved = Saved::no, .begun = true, .typed = QStringLiteral("Q"),
             .onDisk = longFile + "Q"},
    };
    for (const Quit &q : quits) {
        SCOPED_TRACE(q.name);
        view.reset();
        store.reset();
        NoteDocument::setPasteSliceLengthForTesting(q.file.size() > 64 * 1024 ? 4096 : sliceLength);
        showNote(q.file, 0);
        QTest::keyClicks(textView(), q.typedBefore);
        if (q.step == Step::cutAll) {
            textView()->selectAll();
            inSlices([&] { textView()->cut(); });
        } else {
            QGuiApplication::clipboard()->setText(QString::fromUtf8(q.file));
            textView()->moveCursor(QTextCursor::End);
            inSlices([&] { textView()->paste(); });
        }
        const QString afterStep = textView()->text();
        if (q.saved == Saved::beforeUndo)
            expectShownAndSaved(afterStep, false, "\n");
        else if (q.saved == Saved::writingAtUndo)
            platform.advance(500ms);
        else
            EXPECT_EQ(noteOnDisk(), q.file);

        if (!q.typedAfter.isEmpty()) {
            QTest::keyClicks(textView(), q.typedAfter);
            textView()->undo();
            ASSERT_EQ(textView()->text(), afterStep);
        }
        textView()->undo();
        ASSERT_TRUE(document()->isPasting());
        // A turn at a time, until the undo's first slice: one more might end it.
        QDeadlineTimer deadline(20000);
        while (q.begun && textView()->text() == afterStep && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        ASSERT_TRUE(document()->isPasting());
        ASSERT_EQ(textView()->text() != afterStep, q.begun);
        QTest::keyClicks(textView(), q.typed);
        EXPECT_TRUE(store->saveAllBeforeQuit());
        // As the event loop ends after the quit.
        EXPECT_TRUE(store->saveAll());
        EXPECT_EQ(noteOnDisk(), q.onDisk);
        const QStringList left = QDir(notesPath()).entryList({QStringLiteral(".quillory-save-*")}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    }
}

// Another note shown while an undo goes by slices is edited at once, and the undo goes on to its
// end in the note it belongs to, which is saved whole.
TEST_F(LongStepUndoTest, AnotherNoteShownDuringTheUndoIsEditedAndTheUndoEnds)
{
    writeNote(QStringLiteral("Altra.txt"), "altra\n", -60);
    const QByteArray file = repeated(QStringLiteral("2026-01-01;riga;12,5\n"), 300).toUtf8();
    showNote(file, 0);
    const QString before = textView()->text();
    textView()->selectAll();
    inSlices([&] { textView()->cut(); });
    expectShownAndSaved(QString(), false, "\n");
    NoteDocument *undone = document();

    textView()->undo();
    ASSERT_TRUE(undone->isPasting());
    select(QStringLiteral("Altra"));
    EXPECT_FALSE(textView()->isReadOnly());
    QTest::keyClicks(textView(), QStringLiteral("A"));
    EXPECT_EQ(textView()->text(), QStringLiteral("Aaltra\n"));
    ASSERT_TRUE(QTest::qWaitFor([undone] { return !undone->isPasting(); }, 20000));

    select(QStringLiteral("Nota"));
    EXPECT_FALSE(textView()->isReadOnly());
    expectShownAndSaved(before, false, "\n");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !note(QStringLiteral("Altra"))->isDirty(); }, 20000));
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Altra.txt"))), "Aaltra\n");
}

// Qt undoes and redoes a document step one command per block, at many times the cost of the
// edit: a step of a long paste or removal makes or removes a bounded number of blocks, however
// long a stretch of text the slice length allows, so that no turn of a replay runs long.
TEST_F(LongStepUndoTest, EachReplayedStepChangesABoundedNumberOfBlocks)
{
    constexpr int mostBlocks = 64;
    NoteDocument::setPasteSliceLengthForTesting(20000);
    const QString lines = repeated(QStringLiteral("2026-01-01;riga;12,5\n"), 2000);
    const QString line = repeated(QStringLiteral("\"id\":7,"), 4000);
    struct Replay {
        const char *name;
        QString pasted;
        // Whether the step replayed is the removal of the whole text (else the paste).
        bool removal;
    };
    const Replay replays[] = {
            {"undo of a paste of many lines", lines, false},
            {"undo of a paste of one long line", line, false},
            {"redo of a removal of many lines", lines, true},
    };
    for (const Replay &r : replays) {
        SCOPED_TRACE(r.name);
        view.reset();
        store.reset();
        showNote("fine", 0);
        QGuiApplication::clipboard()->setText(r.pasted);
        inSlices([&] { textView()->paste(); });
        if (r.removal) {
            textView()->selectAll();
            inSlices([&] { textView()->cut(); });
            inSlices([&] { textView()->undo(); });
        }
        QTextDocument *text = textView()->document();
        int blocks = text->blockCount();
        int most = 0;
        int steps = 0;
        const auto counting = QObject::connect(text, &QTextDocument::blockCountChanged, [&](int count) {
            most = std::max(most, std::abs(count - blocks));
            blocks = count;
            ++steps;
        });
        const quint64 walks = ContinuationBlocks::wholeWalks();
        inSlices([&] {
            if (r.removal)
                textView()->redo();
            else
                textView()->undo();
        });
        QObject::disconnect(counting);
        // The list of a long line's cuts follows each step from the blocks it changed: it is made
        // from every block only where one of the step's ends breaks the chain of changes the
        // document tells, not at every step (a millisecond a step on a note of 64 MiB).
        EXPECT_GT(steps, 20);
        EXPECT_LE(ContinuationBlocks::wholeWalks() - walks, 2u);
        EXPECT_EQ(textView()->text(), r.removal ? QString() : QStringLiteral("fine"));
        EXPECT_GT(most, 0);
        EXPECT_LE(most, mostBlocks);
        // The replay goes the other way as well, whole.
        inSlices([&] {
            if (r.removal)
                textView()->undo();
            else
                textView()->redo();
        });
        EXPECT_EQ(textView()->text(), r.pasted + QStringLiteral("fine"));
    }
}

// With lines wrapped, the redo of a long paste puts the caret back at the paste's end, far below
// the screen, and the view shows it there: it scrolls within the range of the whole text, not of
// the turn before the last blocks went back in, in a long line cut into blocks or in many lines.
TEST_F(LongStepUndoTest, TheCaretALongRedoPutsFarBelowTheScreenIsShown)
{
    ContinuationBlocks::setCutLengthForTesting(0);
    NoteDocument::setPasteSliceLengthForTesting(20000);
    const QString pastes[] = {repeated(QStringLiteral("\"id\":7,"), 12000),
                              repeated(QStringLiteral("2026-01-01;riga;12,5\n"), 4000)};
    for (const QString &pasted : pastes) {
        SCOPED_TRACE(pasted.left(10).toStdString());
        view.reset();
        store.reset();
        showNote("fine", 4);
        ASSERT_NE(textView()->lineWrapMode(), QPlainTextEdit::NoWrap);
        QGuiApplication::clipboard()->setText(pasted);
        inSlices([&] { textView()->paste(); });
        inSlices([&] { textView()->undo(); });
        // Replayed as the application does, as many steps a turn as its share of the turn allows.
        NoteDocument::setPasteSliceLengthForTesting(0);
        inSlices([&] { textView()->redo(); });
        NoteDocument::setPasteSliceLengthForTesting(20000);
        EXPECT_EQ(textView()->textCursor().position(), textView()->document()->characterCount() - 1);
        const QRect caret = textView()->cursorRect();
        EXPECT_TRUE(textView()->viewport()->rect().contains(caret))
                << caret.top() << " in a viewport " << textView()->viewport()->height() << " high";
    }
}
