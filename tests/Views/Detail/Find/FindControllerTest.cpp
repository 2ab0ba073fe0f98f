#include "FindFixture.h"

#include "Model/ContinuationBlocks.h"
#include "Model/NoteDocument.h"
#include "Model/NoteItem.h"
#include "Model/NoteTextPatch.h"
#include "Views/Detail/BlockFormatLayers.h"
#include "Views/Detail/ZoomableTextView.h"

#include <QClipboard>
#include <QScopeGuard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSet>
#include <QSignalSpy>
#include <QTextBlock>
#include <QThread>
#include <limits>

namespace {

class FindControllerTest : public FindFixture
{
protected:
    FindHighlights::Mark markAt(qsizetype position) const { return textView()->findHighlights()->markAt(position); }

    // Opens "Lunga", one line of a megabyte, far longer than what is searched on the main thread
    // ("ab 0, ab 1, …") and a short one, and waits until its text is all in.
    void openLongNote()
    {
        QByteArray line;
        for (int i = 0; line.size() <= std::max<qsizetype>(FindController::backgroundLength, 1'000'000); ++i)
            line += "ab " + QByteArray::number(i % 97) + ", ";
        open(QStringLiteral("Lunga.txt"), line + "\nfine ab\n");
        ASSERT_TRUE(QTest::qWaitFor([this] { return longNoteIsIn(); }, 20000));
        ASSERT_GT(textView()->document()->blockCount(), 100);
    }
    bool longNoteIsIn() const
    {
        const NoteDocument *document = note(QStringLiteral("Lunga"))->builtDocument();
        return document && document->isComplete() && !document->hasHeldInput();
    }

    // The matches as a plain search of the whole text finds them.
    QList<TextRange> plainMatches(const QString &query) const
    {
        const QString whole = text();
        QList<TextRange> ranges;
        for (qsizetype at = whole.indexOf(query); at >= 0 && ranges.size() < TextSearch::defaultLimit;
             at = whole.indexOf(query, at + query.size()))
            ranges.append({at, query.size()});
        return ranges;
    }

    // Waits for the matches of a search on the worker thread, which were still to come.
    void awaitMatches()
    {
        QSignalSpy applied(find.get(), &FindController::backgroundSearchApplied);
        EXPECT_TRUE(find->isSearchPending());
        EXPECT_TRUE(find->results().isEmpty());
        EXPECT_TRUE(applied.wait(20000));
        EXPECT_FALSE(find->isSearchPending());
    }
};

TEST_F(FindControllerTest, SearchingCountsSelectsAndSteps)
{
    open(QStringLiteral("Nota.txt"), "uno due uno tre uno");
    // Empty query: nothing, no error.
    find->show(false);
    EXPECT_TRUE(find->isVisible());
    EXPECT_EQ(find->matchCount(), 0);
    EXPECT_EQ(find->currentIndex(), std::nullopt);
    EXPECT_EQ(find->errorMessage(), std::nullopt);

    selectRange(19, 0);
    find->setAnchorLocation(19);
    find->setQuery(QStringLiteral("uno"));
    // Past the last match: wraps to the first, selected.
    EXPECT_EQ(find->matchCount(), 3);
    EXPECT_EQ(find->currentIndex(), 0);
    EXPECT_EQ(selection(), (TextRange{0, 3}));
    EXPECT_EQ(markAt(0), FindHighlights::Mark::current);
    EXPECT_EQ(markAt(8), FindHighlights::Mark::match);
    EXPECT_EQ(markAt(4), FindHighlights::Mark::none);

    find->step(-1);
    EXPECT_EQ(find->currentIndex(), 2);
    EXPECT_EQ(selection(), (TextRange{16, 3}));
    find->step(1);
    EXPECT_EQ(find->currentIndex(), 0);
    EXPECT_EQ(markAt(16), FindHighlights::Mark::match);
    // Highlights are no edit.
    EXPECT_EQ(textView()->document()->availableUndoSteps(), 0);
    EXPECT_FALSE(note(QStringLiteral("Nota"))->isDirty());

    const int focusToken = store->editorFocusToken();
    find->close();
    EXPECT_EQ(markAt(0), FindHighlights::Mark::none);
    EXPECT_EQ(store->editorFocusToken(), focusToken + 1);
    find->close();
    EXPECT_EQ(store->editorFocusToken(), focusToken + 1);

    // Stepping with the bar closed opens it and searches; without matches it beeps.
    find->step(1);
    EXPECT_TRUE(find->isVisible());
    EXPECT_EQ(find->matchCount(), 3);
    find->setQuery(QStringLiteral("zzz"));
    find->step(1);
    EXPECT_EQ(platform.beeps, 1);
}

TEST_F(FindControllerTest, OpeningTakesASingleLineSelectionAsTheQuery)
{
    QByteArray text = "alfa beta\ngamma alfa\n" + QByteArray(600, 'x');
    open(QStringLiteral("Nota.txt"), text);
    find->setQuery(QStringLiteral("gamma"));
    selectRange(16, 4); // the second "alfa"
    find->show(false);
    EXPECT_EQ(find->query(), QStringLiteral("alfa"));
    EXPECT_EQ(find->currentIndex(), 1);
    EXPECT_FALSE(find->showsReplace());

    // 500 units serve, 501 do not, nor does a line break.
    selectRange(21, 500);
    EXPECT_EQ(find->selectedSingleLineText().value_or(QString()).size(), 500);
    selectRange(21, 501);
    EXPECT_EQ(find->selectedSingleLineText(), std::nullopt);
    selectRange(5, 10);
    EXPECT_EQ(find->selectedSingleLineText(), std::nullopt);

    // Replace with a query focuses the replace field; the row stays for a plain find after.
    const int token = find->fieldFocusToken();
    find->show(true);
    EXPECT_TRUE(find->showsReplace());
    EXPECT_TRUE(find->focusesReplaceField());
    EXPECT_EQ(find->fieldFocusToken(), token + 1);
    find->show(false);
    EXPECT_TRUE(find->showsReplace());
    find->close();
    find->show(false);
    EXPECT_FALSE(find->showsReplace());
}

TEST_F(FindControllerTest, ReplacingIsUndoableAndMovesToTheNextMatch)
{
    open(QStringLiteral("Nota.txt"), "a b a b a");
    find->show(true);
    find->setQuery(QStringLiteral("a"));
    find->setReplacement(QStringLiteral("aa"));
    ASSERT_EQ(find->currentIndex(), 0);
    find->replaceCurrent();
    EXPECT_EQ(text(), QStringLiteral("aa b a b a"));
    // The inserted text matches too; the next match after it is current.
    EXPECT_EQ(selection(), (TextRange{5, 1}));
    EXPECT_TRUE(note(QStringLiteral("Nota"))->isDirty());

    find->replaceAll();
    EXPECT_EQ(text(), QStringLiteral("aaaa b aa b aa"));
    EXPECT_EQ(find->matchCount(), 8);
    textView()->undo();
    EXPECT_EQ(text(), QStringLiteral("aa b a b a"));

    // Nothing current to replace: a beep.
    find->setQuery(QStringLiteral("zzz"));
    find->replaceCurrent();
    find->replaceAll();
    EXPECT_EQ(platform.beeps, 2);
}

TEST_F(FindControllerTest, ReplaceAllReplacesBeyondTheCountersLimit)
{
    open(QStringLiteral("Nota.txt"), QByteArray(12000, 'a'));
    find->show(true);
    find->setQuery(QStringLiteral("a"));
    // So many matches may outlast the window thread's share of a busy processor: they then come
    // from the worker.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !find->isSearchPending(); }, 20000));
    EXPECT_EQ(find->matchCount(), TextSearch::defaultLimit);
    find->setReplacement(QStringLiteral("b"));
    find->replaceAll();
    EXPECT_TRUE(QTest::qWaitFor([this] { return text() == QString(12000, u'b'); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !find->isSearchPending(); }, 20000));
    EXPECT_EQ(find->matchCount(), 0);
    textView()->undo();
    EXPECT_EQ(text(), QString(12000, u'a'));
}

// "Replace all" in a long note whose listing runs out of the worker's work again and again (a
// plain letter, millions of times in a note of tens of megabytes on a loaded machine): every
// match is replaced. A pattern that runs out without finding the matches after its first
// replaces nothing, with a beep: those matches would be left as they are.
TEST_F(FindControllerTest, ReplaceAllOnTheWorkerReplacesEveryMatchOrNone)
{
    const auto restore = qScopeGuard([] { FindController::setWorkerWorkLimitForTesting(0); });
    const QString text = QStringLiteral("b") + QString(300'000, u'a');
    const struct {
        const char *name;
        QString query;
        QString expected;
        int beeps;
    } cases[] = {{"a letter", QStringLiteral("a"), QStringLiteral("b") + QString(300'000, u'b'), 0},
                 {"a pattern that backtracks without end", QStringLiteral("b|(a|aa)*(a|aa)*c"), text, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        view.reset();
        store.reset();
        find.reset();
        platform.beeps = 0;
        // The search's work cut to a tenth of a second: it finds the first match at least.
        FindController::setWorkerWorkLimitForTesting(400);
        open(QStringLiteral("Nota.txt"), text.toLatin1());
        find->show(true);
        find->setOptions({false, false, true});
        find->setQuery(c.query);
        find->setReplacement(QStringLiteral("b"));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !find->isSearchPending() && find->matchCount() > 0; }, 20000));
        // A few steps of work a round: each finds some of the matches.
        FindController::setWorkerWorkLimitForTesting(4);
        find->replaceAll();
        ASSERT_TRUE(QTest::qWaitFor([this, &c] { return this->text() == c.expected && platform.beeps == c.beeps; }, 20000))
                << "first left at " << this->text().indexOf(u'a') << ", beeps " << platform.beeps;
        NoteDocument *document = note(QStringLiteral("Nota"))->builtDocument();
        ASSERT_TRUE(QTest::qWaitFor([document] { return !document->isPasting(); }, 20000));
        EXPECT_EQ(this->text(), c.expected);
    }
}

TEST_F(FindControllerTest, TemplatesAndTextAtMatchEdges)
{
    struct Case
    {
        const char16_t *text;
        const char16_t *query;
        bool regex;
        const char16_t *templ;
        const char16_t *expected;
    };
    const Case cases[] = {
        {u"a1 b2", u"([a-z])(\\d)", true, u"$2$1", u"1a 2b"},
        {u"a1 b2", u"a1", false, u"$1\\", u"$1\\ b2"},
        {u"x y", u"x", false, u"\\$0$", u"\\$0$ y"},
        {u"x y", u"(x)", true, u"\\$1", u"$1 y"},
        // Emoji and combining marks stay whole around a match.
        {u"\U0001F600cafe\u0301\U0001F600", u"cafe\u0301", false, u"tè", u"\U0001F600tè\U0001F600"},
    };
    for (const Case &c : cases) {
        view.reset();
        store.reset();
        find.reset();
        const QString name = QStringLiteral("Nota.txt");
        open(name, QString::fromUtf16(c.text).toUtf8());
        find->show(true);
        find->setOptions({false, false, c.regex});
        find->setQuery(QString::fromUtf16(c.query));
        find->setReplacement(QString::fromUtf16(c.templ));
        find->replaceAll();
        EXPECT_EQ(text(), QString::fromUtf16(c.expected)) << QString::fromUtf16(c.query).toStdString();
    }
}

// "Replace all" of many matches: the text is what a plain replace of every occurrence makes, the
// file gets it byte for byte in the note's own line ends, one undo brings back the note as it
// was and one redo the replacement; the caret and the selection end where replacing match by
// match would leave them.
TEST_F(FindControllerTest, ReplaceAllOfManyMatchesIsOneStepOfTheWholeText)
{
    const qsizetype chunk = ContinuationBlocks::chunkLength;
    const auto repeated = [](const QString &part, qsizetype length) {
        QString text;
        while (text.size() < length)
            text += part;
        return text;
    };
    const QString emoji = QStringLiteral("\U0001F600\U0001F389a");
    struct Case
    {
        const char *name;
        QString text;
        QString query;
        bool regex;
        QString templ;
        // What the query matches and what each match becomes, for a plain replace.
        QString plain;
        QString plainReplacement;
        bool crlf = false;
    };
    const Case cases[] = {
        {"longer, in one long line", repeated(QStringLiteral("ab, cd ef "), 3 * chunk + 7), QStringLiteral("ab"), false,
         QStringLiteral("xyz"), QStringLiteral("ab"), QStringLiteral("xyz")},
        {"shorter", repeated(QStringLiteral("ab, cd ef "), 3 * chunk), QStringLiteral("cd ef"), false,
         QStringLiteral("-"), QStringLiteral("cd ef"), QStringLiteral("-")},
        {"empty", repeated(QStringLiteral("ab, cd ef "), 3 * chunk), QStringLiteral("ab"), false, QString(),
         QStringLiteral("ab"), QString()},
        // Digits without a space: the line is cut every chunk, and some matches run over a cut.
        {"across cuts", repeated(QStringLiteral("0123456789"), 3 * chunk), QStringLiteral("5678"), false,
         QStringLiteral("_"), QStringLiteral("5678"), QStringLiteral("_")},
        {"a template, across cuts", repeated(QStringLiteral("0123456789ab"), 3 * chunk), QStringLiteral("(\\d)(ab)"),
         true, QStringLiteral("$2$1"), QStringLiteral("9ab"), QStringLiteral("ab9")},
        {"several lines", repeated(QStringLiteral("ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab\n\n"), 6000), QStringLiteral("ab"), false,
         QStringLiteral("abc"), QStringLiteral("ab"), QStringLiteral("abc")},
        {"surrogate pairs, shorter", repeated(emoji, 3 * chunk), QStringLiteral("\U0001F389"), false,
         QStringLiteral("\u2728"), QStringLiteral("\U0001F389"), QStringLiteral("\u2728")},
        {"surrogate pairs, longer", repeated(emoji, 3 * chunk), QStringLiteral("\U0001F389"), false,
         QStringLiteral("\U0001F389\U0001F389"), QStringLiteral("\U0001F389"), QStringLiteral("\U0001F389\U0001F389")},
        {"CRLF note", repeated(QStringLiteral("riga ab\n"), 2000) + repeated(QStringLiteral("ab "), 2 * chunk)
                 + QStringLiteral("\nfine ab\n"),
         QStringLiteral("ab"), false, QStringLiteral("abc"), QStringLiteral("ab"), QStringLiteral("abc"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view.reset();
        store.reset();
        find.reset();
        const auto bytes = [&c](QString text) {
            return (c.crlf ? text.replace(u'\n', QStringLiteral("\r\n")) : text).toUtf8();
        };
        open(QStringLiteral("Nota.txt"), bytes(c.text));
        ASSERT_EQ(text(), c.text);
        const auto saved = [this] {
            store->save(note(QStringLiteral("Nota")));
            QFile file(path(QStringLiteral("Nota.txt")));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        // The blocks holding the start of a match.
        ZoomableTextView *editor = textView();
        QTextDocument *document = editor->document();
        QSet<int> blocks;
        QList<qsizetype> matches;
        for (qsizetype at = c.text.indexOf(c.plain); at >= 0; at = c.text.indexOf(c.plain, at + c.plain.size())) {
            blocks.insert(document->findBlock(int(editor->cuts().toDocument(at))).blockNumber());
            matches.append(at);
        }
        ASSERT_GT(matches.size(), 8 * blocks.size());

        find->show(true);
        find->setOptions({false, false, c.regex});
        find->setQuery(c.query);
        find->setReplacement(c.templ);
        // A selection from within a match in the middle to past it, between two matches: its
        // start goes to the end of the match's replacement, its end moves with the text.
        const qsizetype middle = matches.size() / 2;
        const qsizetype delta = c.plainReplacement.size() - c.plain.size();
        const qsizetype gap = matches.at(middle) + c.plain.size() + 1;
        const bool selects = gap < matches.at(middle + 1);
        if (selects)
            selectRange(matches.at(middle) + 1, gap - matches.at(middle) - 1);
        find->replaceAll();
        const QString expected = QString(c.text).replace(c.plain, c.plainReplacement);
        EXPECT_TRUE(text() == expected);
        if (selects) {
            const qsizetype start = matches.at(middle) + middle * delta + c.plainReplacement.size();
            EXPECT_EQ(selection(), (TextRange{start, gap + (middle + 1) * delta - start}));
        }
        EXPECT_TRUE(saved() == bytes(expected));

        editor->undo();
        EXPECT_TRUE(text() == c.text);
        EXPECT_TRUE(saved() == bytes(c.text));
        editor->redo();
        EXPECT_TRUE(text() == expected);
        editor->undo();
        EXPECT_TRUE(text() == c.text);
    }
}

// "Replace all" of many matches goes in a few edits per event-loop turn, as one step of the note's
// history: meanwhile the editor takes no edit, undo does nothing and the keys typed wait; they go
// in after it, where the caret ends. A save meanwhile writes the whole replacement. Lines without
// a match keep their bytes (Windows-1252, CRLF).
TEST_F(FindControllerTest, ReplaceAllInSlicesIsOneStepAndHoldsTheKeys)
{
    QByteArray file;
    for (int i = 0; i < 30; ++i)
        file += "riga ab " + QByteArray::number(i) + "\r\ncaff\xE8 senza\r\n";
    const QString original = QString::fromLatin1(file).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QString replaced = QString(original).replace(QStringLiteral("ab"), QStringLiteral("xyz"));
    const auto bytes = [](const QString &text) { return QString(text).replace(u'\n', QStringLiteral("\r\n")).toLatin1(); };
    for (const bool saveMeanwhile : {false, true}) {
        SCOPED_TRACE(saveMeanwhile);
        view.reset();
        store.reset();
        find.reset();
        FindController::setReplaceSliceForTesting(std::numeric_limits<qsizetype>::max());
        open(QStringLiteral("Nota.txt"), file);
        const auto saved = [this] {
            store->save(note(QStringLiteral("Nota")));
            QFile file(path(QStringLiteral("Nota.txt")));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        find->show(true);
        find->setQuery(QStringLiteral("ab"));
        find->setReplacement(QStringLiteral("xyz"));
        selectRange(original.size(), 0);

        FindController::setReplaceSliceForTesting(4);
        find->replaceAll();
        NoteDocument *document = note(QStringLiteral("Nota"))->builtDocument();
        ASSERT_TRUE(document->isPasting());
        EXPECT_TRUE(textView()->isReadOnly());
        const QString partial = text();
        EXPECT_NE(partial, original);
        EXPECT_NE(partial, replaced);
        textView()->undo();
        EXPECT_EQ(text(), partial);
        QTest::keyClicks(textView(), QStringLiteral("Q"));
        EXPECT_EQ(text(), partial);
        if (saveMeanwhile) {
            EXPECT_EQ(saved(), bytes(replaced));
            EXPECT_FALSE(document->isPasting());
        }
        ASSERT_TRUE(QTest::qWaitFor([document] { return !document->isPasting() && !document->hasHeldInput(); }, 20000));
        EXPECT_EQ(text(), replaced + u'Q');
        EXPECT_EQ(saved(), bytes(replaced + u'Q'));
        EXPECT_EQ(find->matchCount(), 0);

        // The key, then the whole replacement, a slice per turn as it went in.
        const auto replayed = [document] { return QTest::qWaitFor([document] { return !document->isPasting(); }, 20000); };
        textView()->undo();
        EXPECT_EQ(text(), replaced);
        textView()->undo();
        ASSERT_TRUE(replayed());
        EXPECT_EQ(text(), original);
        EXPECT_EQ(saved(), file);
        textView()->redo();
        ASSERT_TRUE(replayed());
        EXPECT_EQ(text(), replaced);
    }
}

// A few matches far apart in a long note: the save after "replace all" reads back what changed,
// not the whole text between the first and the last match.
TEST_F(FindControllerTest, ReplaceAllOfMatchesFarApartReadsBackOnlyWhatChanged)
{
    QByteArray file = "ab " + QByteArray(300000, 'x') + " ab " + QByteArray(300000, 'y') + " ab\n";
    open(QStringLiteral("Nota.txt"), file);
    ASSERT_TRUE(QTest::qWaitFor([this] { return note(QStringLiteral("Nota"))->builtDocument()->isComplete(); }, 20000));
    store->save(note(QStringLiteral("Nota")));
    find->show(true);
    find->setQuery(QStringLiteral("ab"));
    find->setReplacement(QStringLiteral("c"));
    find->replaceAll();
    // A note this long is searched and its matches listed on a worker.
    ASSERT_TRUE(QTest::qWaitFor([this] { return text().startsWith(u"c ") && !find->isSearchPending(); }, 20000));
    const quint64 read = ContinuationBlocks::unitsRead();
    store->save(note(QStringLiteral("Nota")));
    EXPECT_LT(ContinuationBlocks::unitsRead() - read, quint64(file.size() / 20));
    QFile saved(path(QStringLiteral("Nota.txt")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll() == QByteArray(file).replace("ab", "c"));
}

TEST_F(FindControllerTest, InvalidPatternsAndAnotherNote)
{
    writeNote(QStringLiteral("Altra.txt"), "uno uno", 10);
    open(QStringLiteral("Nota.txt"), "uno");
    find->show(false);
    find->setOptions({false, false, true});
    find->setQuery(QStringLiteral("(uno"));
    EXPECT_EQ(find->errorMessage(), QStringLiteral("Espressione regolare non valida"));
    EXPECT_EQ(find->matchCount(), 0);
    find->setQuery(QStringLiteral("uno"));
    EXPECT_EQ(find->errorMessage(), std::nullopt);
    EXPECT_EQ(find->matchCount(), 1);

    // Another note: searched again from its start, its own highlights only.
    ZoomableTextView *before = textView();
    select(QStringLiteral("Altra"));
    EXPECT_EQ(find->matchCount(), 2);
    EXPECT_EQ(find->anchorLocation(), 0);
    EXPECT_EQ(before->findHighlights()->markAt(0), FindHighlights::Mark::none);
    EXPECT_EQ(markAt(4), FindHighlights::Mark::match);

    // Typing searches again and keeps the highlights on the matches.
    selectRange(0, 0);
    QTest::keyClicks(textView(), QStringLiteral("uno "));
    EXPECT_EQ(find->matchCount(), 3);
    EXPECT_EQ(markAt(8), FindHighlights::Mark::match);
    EXPECT_EQ(markAt(3), FindHighlights::Mark::none);
}

// A pattern that needs more than the window thread's share of work on a short note goes on on
// the worker; what comes meanwhile (another query, another note, a closed bar) is searched as if
// it were not there, and its matches are not replaced by the runaway one's.
TEST_F(FindControllerTest, ASearchHandedToTheWorkerGivesWayToWhatComesMeanwhile)
{
    writeNote(QStringLiteral("Altra.txt"), "aaa baaa", 10);
    const QString runaway = QStringLiteral("(a|aa)*(a|aa)*b|aaa");
    struct Case {
        const char *name;
        std::function<void()> make;
        QList<TextRange> matches;
    };
    const std::vector<Case> cases = {
        {"another query", [&] { find->setQuery(QStringLiteral("aa!")); }, {{40001, 3}}},
        {"another note", [&] { select(QStringLiteral("Altra")); }, {{0, 3}, {4, 1}, {5, 3}}},
        {"the bar closed", [&] { find->close(); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view.reset();
        store.reset();
        find.reset();
        open(QStringLiteral("Nota.txt"), "aaa" + QByteArray(40000, 'a') + "!");
        find->show(false);
        find->setOptions({true, false, true});
        find->setQuery(runaway);
        ASSERT_TRUE(find->isSearchPending());
        c.make();
        EXPECT_FALSE(find->isSearchPending());
        EXPECT_EQ(find->results(), c.matches);
        // The runaway search's end, had it not been dropped, would have come by now.
        QTest::qWait(200);
        EXPECT_EQ(find->results(), c.matches);
        EXPECT_FALSE(find->isIncomplete());
    }
}

// The text searched is the note's as it is now, whatever changed it: typing, undo, a new text
// from outside the editor, another note and back.
TEST_F(FindControllerTest, TheCountFollowsEveryChangeOfTheText)
{
    writeNote(QStringLiteral("Altra.txt"), "uno uno", 10);
    open(QStringLiteral("Nota.txt"), "uno due");
    find->show(false);
    find->setQuery(QStringLiteral("uno"));
    EXPECT_EQ(find->matchCount(), 1);

    selectRange(7, 0);
    QTest::keyClicks(textView(), QStringLiteral(" uno"));
    EXPECT_EQ(find->matchCount(), 2);
    find->setQuery(QStringLiteral("un"));
    EXPECT_EQ(find->matchCount(), 2);
    textView()->undo();
    find->setQuery(QStringLiteral("uno"));
    EXPECT_EQ(find->matchCount(), 1);

    store->replaceText(note(QStringLiteral("Nota")), QStringLiteral("uno uno uno"));
    EXPECT_EQ(find->matchCount(), 3);
    find->setQuery(QStringLiteral("un"));
    EXPECT_EQ(find->matchCount(), 3);

    select(QStringLiteral("Altra"));
    EXPECT_EQ(find->matchCount(), 2);
    select(QStringLiteral("Nota"));
    find->setQuery(QStringLiteral("uno"));
    EXPECT_EQ(find->matchCount(), 3);
    find->replaceAll();
    find->setQuery(QStringLiteral("un"));
    EXPECT_EQ(find->matchCount(), 0);
}

// A long note is searched on a worker thread: an edit leaves the matches to come, and once the
// event loop has run they are those of the text as it is now, found in a copy of it that each
// change patched, cuts of the long line included.
TEST_F(FindControllerTest, ALongNoteIsSearchedAfterEachEditOffTheMainThread)
{
    openLongNote();
    ZoomableTextView *editor = textView();
    QTextDocument *document = editor->document();
    // Text positions of the cuts between the first blocks of the long line.
    const auto cut = [&](int block) { return editor->cuts().toText(document->findBlockByNumber(block).position()); };

    find->show(false);
    find->setQuery(QStringLiteral("ab"));
    awaitMatches();
    EXPECT_EQ(find->matchCount(), TextSearch::defaultLimit);
    EXPECT_EQ(find->results(), plainMatches(QStringLiteral("ab")));
    find->setQuery(QStringLiteral("ab 5"));
    awaitMatches();
    EXPECT_EQ(find->results(), plainMatches(QStringLiteral("ab 5")));

    struct Edit {
        const char *name;
        std::function<void()> make;
    };
    const std::vector<Edit> edits = {
        {"typing at a cut",
         [&] {
             selectRange(cut(1), 0);
             QTest::keyClicks(editor, QStringLiteral("ab 5"));
         }},
        {"a paste across a cut, with a line end and a long line",
         [&] {
             selectRange(cut(2) - 3, 10);
             QGuiApplication::clipboard()->setText(QStringLiteral("ab 5\n") + QString(9000, u'x') + QStringLiteral("ab 5"));
             editor->paste();
         }},
        {"a deletion across a cut",
         [&] {
             selectRange(cut(5) - 7, 20);
             QTest::keyClick(editor, Qt::Key_Delete);
         }},
        {"undo", [&] { editor->undo(); }},
        {"undo again", [&] { editor->undo(); }},
        {"redo", [&] { editor->redo(); }},
    };
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.name);
        edit.make();
        awaitMatches();
        EXPECT_EQ(find->results(), plainMatches(QStringLiteral("ab 5")));
        EXPECT_EQ(find->matchCount(), find->results().size());
    }
}

// Qt paints large areas on its own pool's threads and the window waits for them: the find
// bar's jobs never take those threads, so a bar opened and closed again and again, each time
// starting a job over the whole note, leaves them free, and its searches come through while
// every one of them is busy with others' long work. Only the find bar's own events are let
// through meanwhile: a paint would wait for the busy pool.
TEST_F(FindControllerTest, ALongNoteIsSearchedWithoutTheSharedPoolsThreads)
{
    openLongNote();
    const TestSupport::BusyQtPool shared;
    ASSERT_TRUE(shared.isBusy());

    const auto findEvents = [&] { QCoreApplication::sendPostedEvents(find.get(), QEvent::MetaCall); };
    find->show(false);
    find->setQuery(QStringLiteral("ab 5"));
    for (int i = 0; i < 6; ++i) {
        // The search starts once the event loop turns, and the close drops it.
        findEvents();
        find->close();
        find->show(false);
    }
    QSignalSpy applied(find.get(), &FindController::backgroundSearchApplied);
    const QDeadlineTimer deadline(20000);
    while (find->isSearchPending() && !deadline.hasExpired()) {
        findEvents();
        QThread::yieldCurrentThread();
    }
    EXPECT_EQ(applied.size(), 1);
    EXPECT_EQ(find->results(), plainMatches(QStringLiteral("ab 5")));
    EXPECT_TRUE(shared.holdsEveryThread());
}

// The find bar's first copy of a long note is put together on the worker from the text the
// note was loaded, reloaded from disk or last saved with (or the text a save on its way is
// writing) and the stretches edited since, without reading the document whole on the main
// thread; edits made while it is put together reach it after.
TEST_F(FindControllerTest, TheFirstCopyOfALongNoteIsPutTogetherOffTheMainThread)
{
    openLongNote();
    ZoomableTextView *editor = textView();
    // A reload puts a long text into a new text document: the editor's is looked up each time.
    const auto cut = [&](int block) {
        return editor->cuts().toText(editor->document()->findBlockByNumber(block).position());
    };
    const auto typeAt = [&](qsizetype position, const QString &keys) {
        selectRange(position, 0);
        QTest::keyClicks(editor, keys);
    };
    const auto saveAndWait = [&] {
        ASSERT_TRUE(store->saveAll());
        ASSERT_TRUE(QTest::qWaitFor(
                [this] { return note(QStringLiteral("Lunga"))->builtDocument()->trackedSnapshot().has_value(); }, 20000));
    };
    find->setQuery(QStringLiteral("ab 5"));

    struct State {
        const char *name;
        std::function<void()> make;
    };
    const std::vector<State> states = {
        {"loaded", [] {}},
        {"edited at the start, at a cut and at the end",
         [&] {
             typeAt(0, QStringLiteral("ab 5"));
             typeAt(cut(3), QStringLiteral("xab 5"));
             typeAt(text().size(), QStringLiteral("ab 5"));
         }},
        {"saved, then edited", [&] {
             saveAndWait();
             typeAt(cut(7) + 1, QStringLiteral("ab 5"));
         }},
        // The bar opens while the save half a second after the last key is being written.
        {"a save on its way", [&] {
             typeAt(cut(6), QStringLiteral("ab 5"));
             platform.advance(NotesStore::saveDelay);
         }},
        {"a second save asked for while the first is written", [&] {
             typeAt(cut(8), QStringLiteral("ab 5"));
             platform.advance(NotesStore::saveDelay);
             typeAt(cut(9), QStringLiteral("ab 5"));
             platform.advance(NotesStore::saveDelay);
         }},
        {"a failed save, then edited", [&] {
             store->finishSavesInFlight();
             const QString file = note(QStringLiteral("Lunga"))->url();
             QFile::remove(file);
             QDir().mkdir(file);
             typeAt(cut(5), QStringLiteral("ab 5"));
             platform.advance(NotesStore::saveDelay);
             store->finishSavesInFlight();
             ASSERT_TRUE(store->errorMessage().has_value());
             ASSERT_TRUE(QDir().rmdir(file));
             typeAt(cut(3), QStringLiteral("ab 5"));
         }},
        {"reloaded from disk",
         [&] {
             saveAndWait();
             QByteArray line;
             while (line.size() <= FindController::backgroundLength)
                 line += "ab 5 ab 6, ";
             writeNote(QStringLiteral("Lunga.txt"), line, 3600);
             store->refreshFromDisk();
             ASSERT_TRUE(QTest::qWaitFor([&] { return longNoteIsIn() && text().startsWith(u"ab 5 ab 6"); }, 20000));
         }},
    };
    for (const State &state : states) {
        SCOPED_TRACE(state.name);
        find->close();
        state.make();
        const quint64 reads = ContinuationBlocks::wholeReads();
        find->show(false);
        // The copy is being put together: keys typed now wait for it.
        QCoreApplication::sendPostedEvents(find.get(), QEvent::MetaCall);
        typeAt(cut(2), QStringLiteral("ab 5"));
        awaitMatches();
        EXPECT_EQ(ContinuationBlocks::wholeReads(), reads);
        EXPECT_EQ(find->results(), plainMatches(QStringLiteral("ab 5")));
        // The copy follows the next edit as well.
        typeAt(cut(4), QStringLiteral("ab 5"));
        awaitMatches();
        EXPECT_EQ(find->results(), plainMatches(QStringLiteral("ab 5")));
    }
}

// In a long note, stepping and replacing asked for while the matches are still to come wait for
// them and then do what they would have done on the spot; an edit before then drops them.
// "Replace all" lists the matches on the worker and is still one step of the undo history.
TEST_F(FindControllerTest, StepsAndReplacementsInALongNoteWaitForTheMatches)
{
    openLongNote();
    ZoomableTextView *editor = textView();
    QTextDocument *document = editor->document();
    const auto cut = [&](int block) { return editor->cuts().toText(document->findBlockByNumber(block).position()); };
    const QString query = QStringLiteral("ab 5");
    find->show(true);
    find->setQuery(query);
    find->setReplacement(QStringLiteral("ab 55"));
    awaitMatches();
    // Types at position; gives the match a search from the caret then makes current.
    const auto typeAt = [&](qsizetype position) {
        selectRange(position, 0);
        QTest::keyClicks(editor, query);
        const QList<TextRange> matches = plainMatches(query);
        const auto next = std::lower_bound(matches.cbegin(), matches.cend(), selection().location,
                                           [](const TextRange &range, qsizetype at) { return range.location < at; });
        return next - matches.cbegin();
    };

    {
        SCOPED_TRACE("three steps");
        const qsizetype current = typeAt(cut(1));
        find->step(1);
        find->step(1);
        find->step(-1);
        find->step(1);
        EXPECT_TRUE(find->isSearchPending());
        EXPECT_EQ(selection().length, 0);
        awaitMatches();
        EXPECT_EQ(find->currentIndex(), current + 2);
        EXPECT_EQ(selection(), plainMatches(query).at(current + 2));
    }
    {
        SCOPED_TRACE("a step followed by a key");
        typeAt(cut(2));
        find->step(1);
        QTest::keyClicks(editor, QStringLiteral("x"));
        const TextRange caret = selection();
        awaitMatches();
        EXPECT_EQ(selection(), caret);
        EXPECT_EQ(find->results(), plainMatches(query));
    }
    {
        SCOPED_TRACE("a replacement");
        const qsizetype current = typeAt(cut(3));
        const TextRange match = plainMatches(query).at(current);
        QString expected = text();
        expected.replace(match.location, match.length, QStringLiteral("ab 55"));
        find->replaceCurrent();
        // Then a step on from the match after the replacement, once the search its edit asks
        // for ends.
        find->step(1);
        EXPECT_TRUE(find->isSearchPending());
        QSignalSpy applied(find.get(), &FindController::backgroundSearchApplied);
        ASSERT_TRUE(applied.wait(20000));
        EXPECT_TRUE(text() == expected);
        ASSERT_TRUE(find->isSearchPending());
        awaitMatches();
        const QList<TextRange> matches = plainMatches(query);
        const auto after = std::lower_bound(matches.cbegin(), matches.cend(), match.location + 5,
                                            [](const TextRange &range, qsizetype at) { return range.location < at; });
        ASSERT_LT(after + 1, matches.cend());
        EXPECT_EQ(selection(), *(after + 1));
    }
    {
        SCOPED_TRACE("replace all");
        typeAt(cut(4));
        const QString before = text();
        const QString expected = QString(before).replace(query, QStringLiteral("ab 55"));
        find->replaceAll();
        EXPECT_TRUE(text() == before);
        const quint64 reads = ContinuationBlocks::wholeReads();
        // The matches, then the listing of them all on the worker, then the edit, which
        // searches again.
        QSignalSpy applied(find.get(), &FindController::backgroundSearchApplied);
        ASSERT_TRUE(applied.wait(20000));
        EXPECT_FALSE(find->isSearchPending());
        ASSERT_TRUE(QTest::qWaitFor([&] { return find->isSearchPending(); }, 20000));
        awaitMatches();
        EXPECT_EQ(ContinuationBlocks::wholeReads(), reads);
        EXPECT_TRUE(text() == expected);
        EXPECT_EQ(find->results(), plainMatches(query));
        editor->undo();
        EXPECT_TRUE(text() == before);
    }
}

TEST_F(FindControllerTest, ReplaceAllInALongNoteGoesInWhenTheBarClosesMeanwhile)
{
    // Escape right after "Tutte": the matches of a long note still to come, or being listed.
    openLongNote();
    const QString query = QStringLiteral("ab 7");
    const QString replacement = QStringLiteral("ab 77");
    for (const bool listing : {false, true}) {
        SCOPED_TRACE(listing ? "closed while the replacements are listed" : "closed while the matches are to come");
        find->show(true);
        find->setQuery(query);
        find->setReplacement(replacement);
        if (listing)
            awaitMatches();
        const QString before = text();
        const QString expected = QString(before).replace(query, replacement);
        find->replaceAll();
        find->close();
        EXPECT_TRUE(text() == before);
        ASSERT_TRUE(QTest::qWaitFor([&] { return text() == expected; }, 20000));
        EXPECT_FALSE(find->isVisible());
        EXPECT_EQ(markAt(expected.indexOf(replacement)), FindHighlights::Mark::none);
        textView()->undo();
        EXPECT_TRUE(text() == before);
    }
}

} // namespace
