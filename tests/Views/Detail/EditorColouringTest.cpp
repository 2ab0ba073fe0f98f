#include "tests/support/DetailViewFixture.h"

#include "Model/ContinuationBlocks.h"
#include "QuilloryCore/Support/BackgroundPool.h"
#include "QuilloryCore/Syntax/SyntaxHighlighter.h"
#include "Views/Detail/BlockFormatLayers.h"
#include "Views/Detail/EditorCoordinator.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QThreadPool>

using namespace std::chrono_literals;

namespace {

// Notes every width a widget is resized from, while it watches: a resize that changes the
// viewport's width lays out every line of the text again.
class WidthChangeWatcher final : public QObject
{
public:
    explicit WidthChangeWatcher(QWidget *widget) { widget->installEventFilter(this); }
    int changes = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            const auto *resize = static_cast<QResizeEvent *>(event);
            if (resize->oldSize().width() != resize->size().width())
                ++changes;
        }
        return false;
    }
};

class EditorColouringTest : public DetailViewFixture
{
protected:
    EditorCoordinator *coordinator() const { return view->editor()->coordinator(); }
    BlockFormatLayers *layers() const { return textView()->layers(); }
    std::optional<SyntaxTokenKind> kindAt(qsizetype position) const { return layers()->syntaxKindAt(position); }

    // Types at a position of the shown note, as the user does.
    void typeAt(qsizetype position, const QString &text)
    {
        QTextCursor cursor = textView()->textCursor();
        cursor.setPosition(int(position));
        textView()->setTextCursor(cursor);
        for (const QChar c : text) {
            if (c == u'\n')
                QTest::keyClick(textView(), Qt::Key_Return);
            else
                QTest::keyClicks(textView(), QString(c));
        }
    }

    // Every text read, with no document built yet (waitForAllTexts() would build them all).
    bool waitUntilRead()
    {
        return QTest::qWaitFor([this] {
            return std::all_of(store->notes().cbegin(), store->notes().cend(), [](const NoteItem *item) { return item->isLoaded(); });
        }, 5000);
    }

    // Reads every note without building a document, and shows the small note "Piccola": what
    // the warm-up builds is then its own doing.
    void showSmallNoteOnceRead()
    {
        load();
        ASSERT_TRUE(waitUntilRead());
        select(QStringLiteral("Piccola"));
        show();
    }

    // Whether a note's text view was built ahead of its display.
    bool warmed(const QString &title) const
    {
        const NoteDocument *document = note(title)->builtDocument();
        return document && document->editorView();
    }

    // Runs what worker threads handed back to the main thread.
    void finishBackgroundWork()
    {
        BackgroundPool::instance()->waitForDone();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
};

TEST_F(EditorColouringTest, AShortNoteIsColouredWholeWithoutTouchingItsText)
{
    QByteArray json = "{\"chiave\": [true, 12]}\n";
    json += QByteArray(1000 - json.size(), ' ');
    writeNote(QStringLiteral("Dati.json"), json);
    load();
    show();
    select(QStringLiteral("Dati"));

    EXPECT_EQ(textView()->highlightedLanguage(), SyntaxLanguage::json);
    EXPECT_EQ(textView()->highlightedWindow(), (TextRange{0, 1000}));
    EXPECT_EQ(kindAt(1), SyntaxTokenKind::attribute);
    EXPECT_EQ(kindAt(13), SyntaxTokenKind::constant);
    EXPECT_EQ(kindAt(19), SyntaxTokenKind::number);
    EXPECT_EQ(kindAt(11), std::nullopt);
    // Colours are no edit: nothing to undo, nothing to save.
    EXPECT_EQ(textView()->document()->availableUndoSteps(), 0);
    EXPECT_FALSE(note(QStringLiteral("Dati"))->isDirty());
    // The whole text is the window: scrolling never recolours.
    textView()->verticalScrollBar()->setValue(textView()->verticalScrollBar()->maximum());
    EXPECT_FALSE(coordinator()->isHighlightPending());
}

TEST_F(EditorColouringTest, TypingKeepsColoursInPlaceAndRecoloursOnceAfterThePause)
{
    writeNote(QStringLiteral("Codice.js"), "var a = 1;\nlet b = \"due\";\n");
    load();
    show();
    select(QStringLiteral("Codice"));
    ASSERT_EQ(kindAt(19), SyntaxTokenKind::string);

    // Typing in the first line moves nothing of the second.
    typeAt(0, QStringLiteral("if"));
    EXPECT_EQ(kindAt(21), SyntaxTokenKind::string);
    EXPECT_EQ(kindAt(2), SyntaxTokenKind::keyword); // the old "var", moved
    // Typing into a string keeps it a string.
    typeAt(23, QStringLiteral("xx"));
    EXPECT_EQ(kindAt(23), SyntaxTokenKind::string);

    // Five keystrokes 0.05 s apart: one recolouring, 0.12 s after the last.
    for (int i = 0; i < 5; ++i) {
        typeAt(2, QStringLiteral(" "));
        platform.advance(50ms);
    }
    EXPECT_NE(kindAt(0), SyntaxTokenKind::keyword);
    platform.advance(60ms);
    EXPECT_TRUE(coordinator()->isHighlightPending());
    platform.advance(10ms);
    EXPECT_FALSE(coordinator()->isHighlightPending());
    EXPECT_EQ(kindAt(0), SyntaxTokenKind::keyword); // "if" now

    // An edit across lines drops the colours of the lines it touched until the recolouring.
    typeAt(0, QStringLiteral("\n"));
    EXPECT_EQ(kindAt(1), std::nullopt);
    platform.advance(120ms);
    EXPECT_EQ(kindAt(1), SyntaxTokenKind::keyword);
}

TEST_F(EditorColouringTest, AFormatChangeColoursOrUncoloursAtTheNextUpdate)
{
    writeNote(QStringLiteral("Stile.css"), "a { color: red; }\n");
    writeNote(QStringLiteral("Pagina.txt"), "<?php echo $x; ?>\n");
    load();
    show();
    select(QStringLiteral("Stile"));
    ASSERT_EQ(kindAt(0), SyntaxTokenKind::tag);
    store->changeFormat(note(QStringLiteral("Stile")), NoteFormat(NoteFormat::plain));
    EXPECT_EQ(textView()->highlightedLanguage(), std::nullopt);
    EXPECT_EQ(kindAt(0), std::nullopt);

    select(QStringLiteral("Pagina"));
    EXPECT_EQ(kindAt(0), std::nullopt);
    store->changeFormat(note(QStringLiteral("Pagina")), NoteFormat(NoteFormat::php));
    EXPECT_EQ(textView()->highlightedLanguage(), SyntaxLanguage::php);
    EXPECT_EQ(kindAt(11), SyntaxTokenKind::variable);
}

TEST_F(EditorColouringTest, ALongNoteIsColouredAroundWhatIsVisibleOnAWorkerThread)
{
    // 500,000 units of JavaScript, 25 units a line.
    QByteArray text;
    while (text.size() < 500000)
        text += "let numero = 12345678;\n";
    writeNote(QStringLiteral("Lungo.js"), text);
    load();
    show();
    QSignalSpy applied(coordinator(), &EditorCoordinator::backgroundColouringApplied);
    select(QStringLiteral("Lungo"));
    // So long a text arrives in slices, and is coloured once it is all there.
    ASSERT_TRUE(QTest::qWaitFor([this] { return note(QStringLiteral("Lungo"))->builtDocument()->isComplete(); }, 20000));
    finishBackgroundWork();
    ASSERT_EQ(applied.count(), 1);
    const std::optional<TextRange> first = textView()->highlightedWindow();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->location, 0);
    const TextRange visible = textView()->visibleCharacterRange();
    // The window was taken when the view was first laid out, at most as far down as now.
    EXPECT_GE(first->end(), EditorCoordinator::windowMargin);
    EXPECT_LE(first->end(), visible.end() + EditorCoordinator::windowMargin + 23);
    EXPECT_EQ(kindAt(0), SyntaxTokenKind::keyword);
    EXPECT_EQ(kindAt(first->end() + 46), std::nullopt);

    // Scrolled to the middle: near the window's end, so a recolouring 0.06 s later.
    QTextCursor middle(textView()->document());
    middle.setPosition(250000);
    textView()->setTextCursor(middle);
    textView()->centerCursor();
    EXPECT_TRUE(coordinator()->isHighlightPending());
    // Only the window's text is read for it, not the whole note.
    const quint64 wholeReads = ContinuationBlocks::wholeReads();
    platform.advance(60ms);
    finishBackgroundWork();
    EXPECT_EQ(ContinuationBlocks::wholeReads(), wholeReads);
    const std::optional<TextRange> second = textView()->highlightedWindow();
    ASSERT_TRUE(second);
    const TextRange shown = textView()->visibleCharacterRange();
    EXPECT_LE(second->location, shown.location - EditorCoordinator::windowMargin);
    EXPECT_GT(second->location, shown.location - EditorCoordinator::windowMargin - 23);
    EXPECT_EQ(kindAt(shown.location), SyntaxTokenKind::keyword);
    // The colours of the old window are gone.
    EXPECT_EQ(kindAt(0), std::nullopt);
}

// A line of 400,000 units, held as blocks cut every few thousand units: the colours painted around
// what is shown, across the cuts, are those of the line's own window, read without the cuts.
TEST_F(EditorColouringTest, ALongLineIsColouredAcrossItsCuts)
{
    QByteArray json = "[";
    for (int i = 0; json.size() < 400000; ++i)
        json += "{\"id\":" + QByteArray::number(i) + ",\"nome\":\"voce numero " + QByteArray::number(i) + "\",\"attiva\":true},";
    json += "{}]";
    writeNote(QStringLiteral("Riga.json"), json);
    load();
    show();
    select(QStringLiteral("Riga"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return note(QStringLiteral("Riga"))->builtDocument()->isComplete(); }, 20000));
    QTextCursor middle(textView()->document());
    middle.setPosition(textView()->document()->characterCount() / 2);
    textView()->setTextCursor(middle);
    textView()->centerCursor();
    platform.advance(120ms);
    finishBackgroundWork();
    const std::optional<TextRange> window = textView()->highlightedWindow();
    ASSERT_TRUE(window);
    ASSERT_GT(window->location, 0);
    ASSERT_TRUE(ContinuationBlocks::of(textView()->document()).hasContinuations());

    const QString text = QString::fromUtf8(json);
    QList<std::optional<SyntaxTokenKind>> expected(text.size());
    for (const SyntaxToken &token : SyntaxHighlighter::tokens(text, SyntaxLanguage::json, *window)) {
        for (qsizetype at = token.range.location; at < token.range.end(); ++at)
            expected[at] = token.kind;
    }
    const qsizetype from = textView()->visibleCharacterRange().location;
    for (qsizetype at = from; at < from + 3 * ContinuationBlocks::chunkLength; ++at)
        ASSERT_EQ(kindAt(at), expected[at]) << "at " << at;
}

TEST_F(EditorColouringTest, AColouringOfAnOlderTextIsNeverPainted)
{
    QByteArray text;
    while (text.size() < 100000)
        text += "var x = 1;\n";
    writeNote(QStringLiteral("Medio.js"), text);
    load();
    show();
    QSignalSpy applied(coordinator(), &EditorCoordinator::backgroundColouringApplied);
    select(QStringLiteral("Medio"));
    // Edited before the worker's tokens arrive: they describe another text.
    typeAt(0, QStringLiteral("\n\n"));
    finishBackgroundWork();
    EXPECT_EQ(applied.count(), 0);
    EXPECT_EQ(kindAt(2), std::nullopt);
    platform.advance(120ms);
    finishBackgroundWork();
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(kindAt(2), SyntaxTokenKind::keyword);
}

TEST_F(EditorColouringTest, WindowsOfVeryLongLinesAndNotesBeyondOneMegabyte)
{
    // One line of 400,000 units: its line is longer than a window, so whole characters only,
    // never the second half of a surrogate pair or a combining mark.
    QTextDocument line(QString(u'a').repeated(399998) + QStringLiteral("\U0001F600"));
    EXPECT_EQ(EditorCoordinator::windowAround(&line, {100000, 500}), (TextRange{60000, 80500}));
    EXPECT_EQ(EditorCoordinator::windowAround(&line, {359000, 999}), (TextRange{319000, 81000}));
    QTextDocument combining(QString(u'a').repeated(350000) + QStringLiteral("e\u0301\u0301") + QString(u'b').repeated(50000));
    EXPECT_EQ(EditorCoordinator::windowAround(&combining, {310000, 1}).end(), 350003);
    // A JSON line whose window would begin inside a string begins at its opening quote: begun
    // inside, every key and value after it swapped colours. Record i is {"nome":"voce numero
    // 00000i"}, 30 units from 1 + 30 i, its value's opening quote 8 units in.
    QString records(QStringLiteral("["));
    for (int i = 0; records.size() < 400000; ++i)
        records += QStringLiteral("{\"nome\":\"voce numero %1\"},").arg(i, 6, 10, QLatin1Char('0'));
    const qsizetype quote = 1 + 30 * 3000 + 8;
    QTextDocument json(records);
    EXPECT_EQ(EditorCoordinator::windowAround(&json, {quote + 6 + 40000, 500}).location, quote + 6);
    const TextRange window = EditorCoordinator::windowAround(&json, {quote + 6 + 40000, 500}, SyntaxLanguage::json);
    EXPECT_EQ(window.location, quote);
    const QList<SyntaxToken> tokens = SyntaxHighlighter::tokens(records, SyntaxLanguage::json, window);
    ASSERT_GE(tokens.size(), 2);
    EXPECT_EQ(tokens[0], (SyntaxToken{SyntaxTokenKind::string, {quote, 20}}));
    EXPECT_EQ(tokens[1], (SyntaxToken{SyntaxTokenKind::attribute, {quote + 23, 6}}));
    // An escaped quote inside the string does not end it.
    QTextDocument escaped(QStringLiteral("[\"a\\\"b") + QString(u'x').repeated(399990) + QStringLiteral("\"]"));
    EXPECT_EQ(EditorCoordinator::windowAround(&escaped, {300000, 10}, SyntaxLanguage::json).location, 1);
    // Shorter lines: the margin widened to whole lines.
    QString lines;
    while (lines.size() < 500000)
        lines += QStringLiteral("let numero = 12345678;\n");
    QTextDocument many(lines);
    EXPECT_EQ(EditorCoordinator::windowAround(&many, {230010, 30}), (TextRange{190003, 80040}));

    QByteArray huge;
    while (huge.size() < 1000001)
        huge += "a { color: red; }\n";
    writeNote(QStringLiteral("Enorme.css"), huge);
    load();
    show();
    select(QStringLiteral("Enorme"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return note(QStringLiteral("Enorme"))->builtDocument()->isComplete(); }, 20000));
    EXPECT_EQ(textView()->highlightedLanguage(), SyntaxLanguage::css);
    EXPECT_EQ(textView()->highlightedWindow(), std::nullopt);
    EXPECT_EQ(layers()->syntaxWindow(), std::nullopt);
}

TEST_F(EditorColouringTest, LargeLoadedNotesGetTheirTextViewsAheadOfTime)
{
    writeNote(QStringLiteral("Piccola.txt"), "x");
    const auto text = [](qsizetype length) {
        QByteArray lines;
        while (lines.size() < length)
            lines += QByteArray(99, 'a') + '\n';
        return lines.left(length);
    };
    writeNote(QStringLiteral("Limite.txt"), text(200000), 10);
    writeNote(QStringLiteral("Grande1.js"), text(200001), 20);
    writeNote(QStringLiteral("Grande2.js"), text(200001), 30);
    ASSERT_NO_FATAL_FAILURE(showSmallNoteOnceRead());

    platform.advance(1999ms);
    EXPECT_FALSE(warmed(QStringLiteral("Grande1")) || warmed(QStringLiteral("Grande2")));
    platform.advance(1ms);
    // One per round, in list order (the newest first), 0.4 s apart.
    const QString firstTitle = store->notes().indexOf(note(QStringLiteral("Grande2")))
                                       < store->notes().indexOf(note(QStringLiteral("Grande1")))
                                   ? QStringLiteral("Grande2")
                                   : QStringLiteral("Grande1");
    const QString secondTitle = firstTitle == QStringLiteral("Grande1") ? QStringLiteral("Grande2") : QStringLiteral("Grande1");
    EXPECT_TRUE(warmed(firstTitle));
    EXPECT_FALSE(warmed(secondTitle));
    platform.advance(400ms);
    EXPECT_TRUE(warmed(secondTitle));
    platform.advance(10s);
    EXPECT_FALSE(warmed(QStringLiteral("Limite")));
    // A note it does not warm keeps only its text: no document is built for it.
    EXPECT_EQ(note(QStringLiteral("Limite"))->builtDocument(), nullptr);

    // Opening a warmed note shows its view at once and colours it in the same update.
    auto *prepared = qobject_cast<ZoomableTextView *>(note(firstTitle)->document()->editorView());
    EXPECT_EQ(prepared->highlightedLanguage(), std::nullopt);
    // It was given its width while hidden: shown, it does not lay its whole text out again.
    WidthChangeWatcher widths(prepared->viewport());
    select(firstTitle);
    EXPECT_EQ(textView(), prepared);
    EXPECT_EQ(widths.changes, 0);
    EXPECT_EQ(prepared->highlightedLanguage(), SyntaxLanguage::javascript);
}

TEST_F(EditorColouringTest, TheWarmUpBuildsOneSlicedNoteAtATime)
{
    writeNote(QStringLiteral("Piccola.txt"), "x");
    // Longer than what goes into a document at once: each is built by slices.
    QByteArray lines;
    while (lines.size() <= NoteDocument::sliceBuildLength)
        lines += QByteArray(99, 'a') + '\n';
    writeNote(QStringLiteral("Grande1.txt"), lines, 20);
    writeNote(QStringLiteral("Grande2.txt"), lines, 30);
    ASSERT_NO_FATAL_FAILURE(showSmallNoteOnceRead());

    platform.advance(2000ms);
    const QString first = warmed(QStringLiteral("Grande1")) ? QStringLiteral("Grande1") : QStringLiteral("Grande2");
    const QString second = first == QStringLiteral("Grande1") ? QStringLiteral("Grande2") : QStringLiteral("Grande1");
    ASSERT_TRUE(warmed(first));
    ASSERT_FALSE(note(first)->builtDocument()->isComplete());
    // While its slices still go in, the next note waits, however long.
    platform.advance(5s);
    EXPECT_FALSE(warmed(second));
    ASSERT_TRUE(QTest::qWaitFor([&] { return note(first)->builtDocument()->isComplete(); }, 20000));
    platform.advance(399ms);
    EXPECT_FALSE(warmed(second));
    platform.advance(1ms);
    EXPECT_TRUE(warmed(second));
}

TEST_F(EditorColouringTest, TheWarmUpSleepsUntilATextArrivesAndKeepsItsPace)
{
    writeNote(QStringLiteral("Piccola.txt"), "x");
    writeNote(QStringLiteral("Altra.js"), "y");
    load();
    ASSERT_TRUE(waitUntilRead());
    select(QStringLiteral("Piccola"));
    show();

    // Its first round finds nothing to warm: an idle window has nothing left to wake it.
    platform.advance(2000ms);
    EXPECT_EQ(platform.pendingCalls(), 0);
    platform.advance(20500ms);

    // A long text arrives from outside the editor (a command replacing it) 0.5 s after a
    // multiple of the idle pause: the note is warmed when the next round of that pace falls due.
    QString lines;
    while (lines.size() <= 200000)
        lines += QString(99, u'a') + u'\n';
    store->replaceText(note(QStringLiteral("Altra")), lines);
    const auto warmed = [this] {
        const NoteDocument *document = note(QStringLiteral("Altra"))->builtDocument();
        return document && document->editorView();
    };
    platform.advance(4499ms);
    EXPECT_FALSE(warmed());
    platform.advance(1ms);
    EXPECT_TRUE(warmed());
    platform.advance(400ms);
    EXPECT_EQ(platform.pendingCalls(), 0);
}

} // namespace
