// What one blink of the caret costs in the editor while the window sits idle: the caret's
// rectangle is asked for and that rectangle repainted, as Qt's blink timer does twice a second.
// On a short line and on a 5 MB line of minified JSON (wrapped into tens of thousands of
// lines), with Qt's plain-text layout and with the note's own, which keeps a long paragraph's
// rectangle; and a keystroke in a short note with either layout, which the note's must not
// slow down. Built only with the widget library (the application's build).
#if __has_include(<QApplication>) && __has_include("Views/Detail/ZoomableTextView.h")
#include "Views/Detail/NoteDocumentLayout.h"
#include "Views/Detail/ZoomableTextView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <benchmark/benchmark.h>

namespace {

QString minifiedJson(qsizetype length)
{
    QString text = QStringLiteral("[");
    text.reserve(length + 128);
    for (int i = 0; text.size() < length; ++i) {
        text += QStringLiteral("{\"id\":%1,\"name\":\"item%1\",\"tags\":[\"a\",\"b\",\"c\"],\"value\":0.%2,\"ok\":true},")
                        .arg(i)
                        .arg(i * 7919 % 100000);
    }
    text.truncate(length - 1);
    return text + u']';
}

// range(0): 1 for the 5 MB line, 0 for a short note; range(1): 1 for the note's layout, 0 for
// Qt's; range(2): 1 for the caret in the middle of the text (scrolled there), 0 at its start.
void BM_CaretBlink(benchmark::State &state)
{
    const bool longLine = state.range(0) != 0;
    const bool noteLayout = state.range(1) != 0;
    const bool middle = state.range(2) != 0;
    QTextDocument document;
    if (noteLayout)
        document.setDocumentLayout(new NoteDocumentLayout(&document));
    else
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    document.setPlainText(longLine ? minifiedJson(5'000'000) : QStringLiteral("Una nota breve.\n"));
    // As the note's document does for long lines: the shaped text stays after drawing.
    document.firstBlock().layout()->setCacheEnabled(true);
    ZoomableTextView view(&document);
    view.resize(700, 500);
    view.show();
    QTextCursor cursor(&document);
    cursor.setPosition(middle ? document.characterCount() / 2 : 0);
    view.setTextCursor(cursor);
    view.ensureCursorVisible();
    QApplication::processEvents();
    view.viewport()->repaint();

    for (auto _ : state) {
        const QRect caret = view.cursorRect();
        view.viewport()->repaint(caret.adjusted(-2, -2, 2, 2));
    }
    state.SetLabel(QStringLiteral("%1 lines in the paragraph, %2 layout, caret at %3")
                           .arg(document.firstBlock().layout()->lineCount())
                           .arg(noteLayout ? QStringLiteral("note's") : QStringLiteral("Qt's"))
                           .arg(middle ? QStringLiteral("the middle") : QStringLiteral("the start"))
                           .toStdString());
}
BENCHMARK(BM_CaretBlink)->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

// A letter typed in the middle of a note of 200 short lines and erased again, each keystroke
// painted; range(0) as range(1) above.
void BM_KeystrokeInShortNote(benchmark::State &state)
{
    QTextDocument document;
    if (state.range(0) != 0)
        document.setDocumentLayout(new NoteDocumentLayout(&document));
    else
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("Riga %1 di una nota breve, con qualche parola in più.\n").arg(i);
    document.setPlainText(text);
    ZoomableTextView view(&document);
    view.resize(700, 500);
    view.show();
    QTextCursor cursor(document.findBlockByNumber(10));
    cursor.movePosition(QTextCursor::EndOfBlock);
    view.setTextCursor(cursor);
    QApplication::processEvents();
    for (auto _ : state) {
        QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&view, &letter);
        view.viewport()->repaint();
        QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(&view, &erase);
        view.viewport()->repaint();
    }
    state.SetLabel(state.range(0) != 0 ? "note's layout" : "Qt's layout");
}
BENCHMARK(BM_KeystrokeInShortNote)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
#endif
