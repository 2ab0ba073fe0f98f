/*
 * Tests the detail view's note editor on top of DetailViewFixture: each test writes note files,
 * loads and shows the view, selects a note by its title and inspects the editor that textView()
 * returns for the current note. Every note keeps its own editor widget bound to its own text
 * document, so undo history and scroll position stay with the note across switches. Saves run on
 * the fixture's clock, so a test moves time with platform.advance and then waits with
 * waitForSaves. Other tests cover format detection on paste, text refreshed from disk, focus
 * requests, style settings and zooming.
 */
#include "tests/support/DetailViewFixture.h"

#include "Views/Detail/EditorCoordinator.h"

#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>

using namespace std::chrono_literals;

namespace {

class EditorViewTest : public DetailViewFixture
{
};

TEST_F(EditorViewTest, SelectingANoteShowsItsTextInItsOwnView)
{
    writeNote(QStringLiteral("Alfa.txt"), "alfa\nseconda riga", 0);
    writeNote(QStringLiteral("Beta.md"), "# beta", 10);
    load();
    show();
    // QSignalSpy can record the QPlainTextEdit pointer carried by currentTextViewChanged only once
    // that type is registered as a metatype; otherwise the last() lookup below has no value to
    // read.
    qRegisterMetaType<QPlainTextEdit *>();
    QSignalSpy viewChanges(view.get(), &DetailView::currentTextViewChanged);

    select(QStringLiteral("Alfa"));
    ZoomableTextView *alfa = textView();
    EXPECT_EQ(alfa->toPlainText(), QStringLiteral("alfa\nseconda riga"));
    EXPECT_EQ(alfa->objectName(), QStringLiteral("noteEditor"));
    // The editor shows the note's own text document rather than a copy, so edits in the view are
    // edits of the note.
    EXPECT_EQ(alfa->document(), note(QStringLiteral("Alfa"))->document()->textDocument());
    EXPECT_FALSE(alfa->isReadOnly());
    EXPECT_TRUE(alfa->isVisibleTo(view.get()));
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Alfa"));

    select(QStringLiteral("Beta"));
    EXPECT_EQ(textView()->toPlainText(), QStringLiteral("# beta"));
    EXPECT_NE(textView(), alfa);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Beta"));

    // Back to the first note: the same view, kept in its document.
    select(QStringLiteral("Alfa"));
    // Returning to Alfa yields the very same widget pointer: views are kept per note, not rebuilt
    // on each selection.
    EXPECT_EQ(textView(), alfa);
    EXPECT_EQ(note(QStringLiteral("Alfa"))->document()->editorView(), alfa);
    // The switches to Beta and back to Alfa each change the current view, so at least two
    // emissions are recorded and the last one carries Alfa's editor.
    EXPECT_GE(viewChanges.count(), 2);
    EXPECT_EQ(viewChanges.last().at(0).value<QPlainTextEdit *>(), alfa);
}

TEST_F(EditorViewTest, TypingMarksTheNoteDirtyAndTheAutosaveWritesIt)
{
    writeNote(QStringLiteral("Spesa.txt"), "pane");
    load();
    show();
    select(QStringLiteral("Spesa"));
    NoteItem *spesa = note(QStringLiteral("Spesa"));
    // Moving the caret to the end makes the typed words append to "pane".
    textView()->moveCursor(QTextCursor::End);

    QTest::keyClicks(textView(), QStringLiteral(" e latte"));
    EXPECT_TRUE(spesa->isDirty());
    // "pane" has 4 characters and " e latte" has 8, so the count is 12.
    EXPECT_EQ(spesa->characterCount(), 12);
    EXPECT_EQ(labelText(QStringLiteral("statusSaveState")), QStringLiteral("Modificata"));
    EXPECT_EQ(labelText(QStringLiteral("statusCharacters")), QStringLiteral("12 caratteri"));

    // At 400 ms after the last key the file still holds the old text; another 100 ms, 500 ms in
    // all, is enough for the autosave to write it.
    platform.advance(400ms);
    EXPECT_TRUE(waitForSaves());
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Spesa.txt"))), QByteArray("pane"));
    platform.advance(100ms);
    EXPECT_TRUE(waitForSaves());
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Spesa.txt"))), QByteArray("pane e latte"));
    EXPECT_FALSE(spesa->isDirty());
    EXPECT_EQ(labelText(QStringLiteral("statusSaveState")), QStringLiteral("Salvata"));
}

TEST_F(EditorViewTest, EachNoteKeepsItsOwnUndoHistoryAndScrollPosition)
{
    QByteArray lines;
    for (int i = 0; i < 400; ++i)
        lines += "riga " + QByteArray::number(i) + '\n';
    writeNote(QStringLiteral("A.txt"), lines, 0);
    writeNote(QStringLiteral("B.txt"), "bi", 10);
    load();
    show();

    select(QStringLiteral("A"));
    textView()->moveCursor(QTextCursor::Start);
    QTest::keyClicks(textView(), QStringLiteral("X"));
    // With 400 lines the text is taller than the view, so a scroll value of 200 can be set and
    // then restored.
    textView()->verticalScrollBar()->setValue(200);

    select(QStringLiteral("B"));
    textView()->moveCursor(QTextCursor::End);
    QTest::keyClicks(textView(), QStringLiteral("Y"));
    // An undo in B never reaches A's text.
    textView()->undo();
    // The second undo finds nothing left in B's own history; with a shared history it would remove
    // the "X" typed into A.
    textView()->undo();
    EXPECT_EQ(textView()->toPlainText(), QStringLiteral("bi"));
    EXPECT_TRUE(note(QStringLiteral("A"))->document()->text().startsWith(u"Xriga 0"));

    select(QStringLiteral("A"));
    // The scroll value set before the switch comes back unchanged with A's view.
    EXPECT_EQ(textView()->verticalScrollBar()->value(), 200);
    textView()->undo();
    EXPECT_TRUE(note(QStringLiteral("A"))->document()->text().startsWith(u"riga 0"));
}

TEST_F(EditorViewTest, PastingIntoAnEmptyNoteDetectsItsFormat)
{
    // Only a paste into an empty note changes the file's suffix; typed text, or a paste into a
    // note that already holds a space, leaves it as ".txt".
    struct Case
    {
        const char *name;
        QByteArray initial;
        bool paste;
        QString text;
        QString expectedSuffix;
    };
    const QList<Case> cases = {
        {"paste into an empty note", "", true, QStringLiteral("{\"a\": [1, 2]}"), QStringLiteral(".json")},
        {"typing into an empty note", "", false, QStringLiteral("{}"), QStringLiteral(".txt")},
        {"paste into a note with text", " ", true, QStringLiteral("{\"a\": [1, 2]}"), QStringLiteral(".txt")},
    };
    for (int i = 0; i < cases.size(); ++i)
        writeNote(QStringLiteral("Nota%1.txt").arg(i), cases[i].initial, i);
    load();
    show();
    for (int i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        select(QStringLiteral("Nota%1").arg(i));
        if (c.paste) {
            QApplication::clipboard()->setText(c.text);
            textView()->paste();
        } else {
            QTest::keyClicks(textView(), c.text);
        }
        // A new format renames the file once the text is written.
        EXPECT_TRUE(waitForSaves());
        // Streaming the case name labels any failure with the case that produced it.
        EXPECT_TRUE(note(QStringLiteral("Nota%1").arg(i))->url().endsWith(c.expectedSuffix)) << c.name;
    }
}

TEST_F(EditorViewTest, TextReplacedFromDiskKeepsTheSelectionWithinTheNewText)
{
    writeNote(QStringLiteral("Lista.txt"), "0123456789abcdefghij");
    load();
    show();
    select(QStringLiteral("Lista"));
    // The range {10, 5} selects characters 10 to 15 of the twenty-character text.
    textView()->selectClamped({10, 5});

    writeNote(QStringLiteral("Lista.txt"), "abc", 3600);
    store->refreshFromDisk();
    ASSERT_EQ(textView()->toPlainText(), QStringLiteral("abc"));
    // The new text "abc" has length 3, so both ends of the old selection clamp to 3, giving {3,
    // 0}.
    EXPECT_EQ(textView()->selectedRange(), (TextRange{3, 0}));
    // Text that comes from disk matches the file, so the note is not marked as modified.
    EXPECT_FALSE(note(QStringLiteral("Lista"))->isDirty());
}

TEST_F(EditorViewTest, WithoutATextTheEditorIsHiddenAndReadOnly)
{
    load();
    show();
    EXPECT_TRUE(textView()->isReadOnly());
    EXPECT_FALSE(child(QStringLiteral("editorHost"))->isVisibleTo(view.get()));
    // With no note selected, the coordinator's placeholder view stands in as the editor.
    EXPECT_EQ(textView(), view->editor()->coordinator()->placeholderView());
}

TEST_F(EditorViewTest, AFocusRequestFocusesTheEditorOnceItIsActive)
{
    writeNote(QStringLiteral("Nota.txt"), "testo");
    writeNote(QStringLiteral("Altra.txt"), "altro", 10);
    load();
    show();
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    select(QStringLiteral("Nota"));
    // Focus is moved away first, so that the focus request below has something to prove.
    child(QStringLiteral("formatMenu"))->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(textView()->hasFocus());

    // Asked while several notes are selected: honoured when the editor is back.
    store->setMultiSelection({note(QStringLiteral("Nota"))->id(), note(QStringLiteral("Altra"))->id()});
    store->requestEditorFocus();
    QApplication::processEvents();
    EXPECT_FALSE(textView()->hasFocus());
    store->setMultiSelection({});
    // The pending request is honoured only once the multi-selection is cleared, and focus arrives
    // asynchronously, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([this] { return textView()->hasFocus(); }, 1000));

    // Switching notes from the editor leaves the focus in the new note's editor.
    select(QStringLiteral("Altra"));
    EXPECT_EQ(textView()->toPlainText(), QStringLiteral("altro"));
    EXPECT_TRUE(textView()->hasFocus());
}

TEST_F(EditorViewTest, SettingsStyleAndWrapTheShownText)
{
    writeNote(QStringLiteral("Nota.txt"), "a\tb");
    load();
    show();
    select(QStringLiteral("Nota"));
    settings->setFontSize(20);
    const QFont font = textView()->font();
    EXPECT_EQ(font, ZoomableTextView::styleFont({20, EditorFontStyle::monospaced}));
    EXPECT_EQ(note(QStringLiteral("Nota"))->document()->appliedStyle(),
              (EditorStyle{20, EditorFontStyle::monospaced}));
    // A tab stop is four spaces wide in the styled font.
    EXPECT_DOUBLE_EQ(textView()->tabStopDistance(), 4 * QFontMetricsF(font).horizontalAdvance(u' '));
    // Applying a style changes only the display, so the note does not become modified.
    EXPECT_FALSE(note(QStringLiteral("Nota"))->isDirty());

    EXPECT_EQ(textView()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    settings->setWrapLines(false);
    EXPECT_EQ(textView()->lineWrapMode(), QPlainTextEdit::NoWrap);
}

TEST_F(EditorViewTest, PinchesAndWheelStepTheFontSizeWithinItsLimits)
{
    writeNote(QStringLiteral("Nota.txt"), "testo");
    load();
    show();
    select(QStringLiteral("Nota"));

    // Two pinches of 0.1 add up to 0.2; part of that becomes steps up to size 15 and the 0.04 left
    // over stays pending until the gesture ends.
    textView()->magnify(0.1, false);
    textView()->magnify(0.1, false);
    EXPECT_EQ(settings->fontSize(), 15);
    EXPECT_NEAR(textView()->pendingMagnification(), 0.04, 1e-9);
    // A magnify with the final flag set discards the remainder that is still pending.
    textView()->magnify(0, true);
    EXPECT_EQ(textView()->pendingMagnification(), 0);

    // A pinch at 28 does not go higher and a shrink at 9 does not go lower, so the size stays
    // inside these bounds.
    settings->setFontSize(28);
    textView()->magnify(0.5, true);
    EXPECT_EQ(settings->fontSize(), 28);
    settings->setFontSize(9);
    textView()->magnify(-0.5, true);
    EXPECT_EQ(settings->fontSize(), 9);

    // Ctrl+wheel takes the same steps instead of zooming the view's own font.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    // An angle delta of 240 is two wheel notches of 120, so the font size goes from 9 to 11, one
    // step per notch.
    QApplication::sendEvent(textView()->viewport(), &wheel);
    EXPECT_EQ(settings->fontSize(), 11);
    EXPECT_EQ(textView()->font(), ZoomableTextView::styleFont({11, EditorFontStyle::monospaced}));
}

} // namespace
