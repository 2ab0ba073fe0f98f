// Showing a note long enough to arrive in its editor a slice at a time: the first screen is
// there at once, and no key typed meanwhile is lost or lands in another note, whatever happens
// before the text is all in (another note shown, the file changed, quitting).
#include "tests/support/DetailViewFixture.h"
#include "Model/TextDocumentRetirement.h"
#include "Views/Detail/Find/FindController.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

QByteArray longNote(const QByteArray &word)
{
    QByteArray text;
    for (int i = 0; text.size() < 900'000; ++i)
        text += word + ' ' + QByteArray::number(i) + " di un appunto lungo\n";
    return text;
}

// A megabyte of minified JSON on one line.
QByteArray longLine()
{
    QByteArray line = "[";
    while (line.size() < 1'000'000)
        line += R"({"id":7,"nome":"voce","attiva":true},)";
    return line + "{}]";
}

// The pane over a long note and a short one; nothing is read yet.
class LargeNoteFixture : public DetailViewFixture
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

    // Starts again from a model that has read nothing, shows the long note and types "Z" into
    // its waiting editor.
    void showUnreadGrande()
    {
        startAgain();
        select(QStringLiteral("Grande"));
    }

    void showUnreadGrandeHoldingAKey()
    {
        showUnreadGrande();
        QTest::keyClicks(textView(), QStringLiteral("Z"));
    }

    // A model and pane that have read nothing, over the long note as it was at first.
    void startAgain()
    {
        select(QStringLiteral("Piccola"));
        view.reset();
        store.reset();
        writeNote(QStringLiteral("Grande.txt"), longNote("riga"), 0);
        load();
        show();
    }

    // Until the whole text is in, and the keys held meanwhile with it.
    bool waitUntilComplete(NoteItem *item)
    {
        return QTest::qWaitFor(
                [item] {
                    const NoteDocument *document = item->builtDocument();
                    return document && document->isComplete() && !document->hasHeldInput();
                },
                20000);
    }
};

// The long note's text was read in the background before it is shown.
class LargeNoteDisplayTest : public LargeNoteFixture
{
protected:
    void SetUp() override
    {
        LargeNoteFixture::SetUp();
        ASSERT_TRUE(QTest::qWaitFor([this] { return grande()->isLoaded(); }, 20000));
    }
};

// The long note is shown before the background reading has reached it.
using UnreadLargeNoteDisplayTest = LargeNoteFixture;

} // namespace

TEST_F(LargeNoteDisplayTest, KeysTypedWhileTheTextArrivesGoInOnceItIsAllThere)
{
    select(QStringLiteral("Grande"));
    ZoomableTextView *text = textView();
    ASSERT_FALSE(grande()->builtDocument()->isComplete());
    // The first screen is there; the view waits, read-only, with what is typed.
    EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("riga 0 di un appunto lungo\nriga 1 ")));
    EXPECT_TRUE(text->isReadOnly());
    // Every key waits, the ones that only move included, and then all go in order as if typed
    // into the whole text.
    QTest::keyClick(text, Qt::Key_Down);
    QTest::keyClicks(text, QStringLiteral("abc"));
    QTest::keyClick(text, Qt::Key_Backspace);
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_FALSE(grande()->isDirty());
    EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("riga 0 di un appunto lungo\nriga 1 ")));

    ASSERT_TRUE(waitUntilComplete(grande()));
    const QByteArray whole = longNote("riga");
    const qsizetype secondLine = whole.indexOf('\n') + 1;
    const QByteArray expected = whole.first(secondLine) + "ab\n" + whole.sliced(secondLine);
    EXPECT_FALSE(text->isReadOnly());
    EXPECT_EQ(text->toPlainText().toUtf8(), expected);
    EXPECT_TRUE(grande()->isDirty());
    platform.advance(500ms);
    // A note this long is written on a thread of its own.
    store->finishSavesInFlight();
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Grande.txt"))), expected);

    // The note's history starts at its first display: the typing undoes, the loaded text not.
    while (text->document()->isUndoAvailable())
        text->undo();
    EXPECT_EQ(text->toPlainText().toUtf8(), longNote("riga"));
}

// Keys typed while the text arrives wait for it, and the pause before their save goes by
// meanwhile: they are saved half a second after the last of them was typed, never sooner, however
// long the text took; a key typed once they are in waits a whole pause of its own.
TEST_F(LargeNoteDisplayTest, KeysHeldWhileTheTextArrivesAreSavedHalfASecondAfterTheLastWasTyped)
{
    struct Case
    {
        std::chrono::milliseconds arriving; // from the last key held until the text is all in
        std::chrono::milliseconds pauseLeft;
    };
    const QString file = path(QStringLiteral("Grande.txt"));
    const QByteArray original = longNote("riga");
    for (const Case &wait : {Case{0ms, 500ms}, Case{300ms, 200ms}, Case{500ms, 0ms}, Case{2000ms, 0ms}}) {
        SCOPED_TRACE(wait.arriving.count());
        startAgain();
        ASSERT_TRUE(QTest::qWaitFor([this] { return grande()->isLoaded(); }, 20000));
        select(QStringLiteral("Grande"));
        ZoomableTextView *text = textView();
        ASSERT_FALSE(grande()->builtDocument()->isComplete());
        QTest::keyClicks(text, QStringLiteral("ab"));
        platform.advance(wait.arriving);
        ASSERT_TRUE(waitUntilComplete(grande()));
        if (wait.pauseLeft > 0ms) {
            platform.advance(wait.pauseLeft - 1ms);
            store->finishSavesInFlight();
            EXPECT_EQ(TestSupport::readFile(file), original);
        }
        platform.advance(std::min(wait.pauseLeft, 1ms));
        store->finishSavesInFlight();
        EXPECT_EQ(TestSupport::readFile(file), "ab" + original);

        QTest::keyClicks(text, QStringLiteral("c"));
        platform.advance(499ms);
        store->finishSavesInFlight();
        EXPECT_EQ(TestSupport::readFile(file), "ab" + original);
        platform.advance(1ms);
        store->finishSavesInFlight();
        EXPECT_EQ(TestSupport::readFile(file), "abc" + original);
    }
}

// Keys held while the text arrives go in once it is there, each as if typed then, and the find
// bar's query is searched for once after them all: a search reads the whole text, and searching
// after each played key froze the window for seconds when a dozen went into a note of 32 MiB.
// A key typed as the text completes, before the held ones are in, goes in after them.
TEST_F(LargeNoteDisplayTest, HeldKeysGoInBeforeLaterOnesAndAreSearchedForOnce)
{
    FindController find(store.get(), [this] { return view->currentTextView(); });
    view->setFindController(&find);
    find.show(false);
    find.setQuery(QStringLiteral("Z"));
    select(QStringLiteral("Grande"));
    ZoomableTextView *text = textView();
    ASSERT_FALSE(grande()->builtDocument()->isComplete());
    QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(text, QStringLiteral("ZZZ"));
    std::vector<qsizetype> counts;
    QObject::connect(&find, &FindController::resultsChanged, text, [&] {
        if (counts.empty() || counts.back() != find.matchCount())
            counts.push_back(find.matchCount());
    });
    QObject::connect(grande()->builtDocument(), &NoteDocument::completed, text,
                     [text] { QTest::keyClicks(text, QStringLiteral("Y")); });

    ASSERT_TRUE(waitUntilComplete(grande()));
    // A note this long is searched on a worker: its matches come a few turns later.
    ASSERT_TRUE(QTest::qWaitFor([&find] { return !find.isSearchPending(); }, 20000));
    EXPECT_TRUE(grande()->plainText().startsWith(QStringLiteral("ZZZYriga 0 di un appunto lungo\n")));
    EXPECT_EQ(counts, std::vector<qsizetype>{3});
}

// A long one-line note (minified JSON) arriving, clicked into and typed into at once, wrapped
// and not: the keys that move act on the whole text once it is there, in order with the letters
// (Ctrl+Home too, whatever the click did), and every letter reaches the file.
TEST_F(LargeNoteDisplayTest, KeysAfterAClickIntoALongLineStillArrivingAllGoInWhereTheyMoved)
{
    const QByteArray line = longLine();
    struct Case
    {
        bool wrap;
        Qt::Key lineStart;
        Qt::Key lineEnd;
        Qt::KeyboardModifiers modifiers;
    };
    // Wrapped, Home and End go to a row's ends: the document's ends are what the test can tell.
    for (const Case c : {Case{false, Qt::Key_Home, Qt::Key_End, Qt::NoModifier},
                         Case{true, Qt::Key_Home, Qt::Key_End, Qt::ControlModifier}}) {
        SCOPED_TRACE(c.wrap ? "wrapped" : "not wrapped");
        select(QStringLiteral("Piccola"));
        settings->setWrapLines(c.wrap);
        const QString title = c.wrap ? QStringLiteral("Avvolta") : QStringLiteral("Distesa");
        writeNote(title + QStringLiteral(".json"), line, 20);
        store->refreshFromDisk();
        ASSERT_TRUE(QTest::qWaitFor([&] { return note(title) && note(title)->isLoaded(); }, 20000));
        NoteItem *riga = note(title);
        select(title);
        ZoomableTextView *text = textView();
        ASSERT_FALSE(riga->builtDocument()->isComplete());
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(60, 10));
        QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(text, QStringLiteral("INIZIO"));
        QTest::keyClick(text, c.lineEnd, c.modifiers);
        QTest::keyClicks(text, QStringLiteral("FINE"));
        QTest::keyClick(text, c.lineStart, c.modifiers);
        QTest::keyClicks(text, QStringLiteral("H"));
        ASSERT_FALSE(riga->builtDocument()->isComplete());

        ASSERT_TRUE(waitUntilComplete(riga));
        const QByteArray expected = "HINIZIO" + line + "FINE";
        EXPECT_EQ(riga->plainText().toUtf8(), expected);
        EXPECT_TRUE(riga->isDirty());
        platform.advance(500ms);
        // A text this long is written off the main thread.
        ASSERT_TRUE(QTest::qWaitFor([riga] { return !riga->isDirty(); }, 20000));
        EXPECT_EQ(TestSupport::readFile(path(title + QStringLiteral(".json"))), expected);
        select(QStringLiteral("Piccola"));
    }
}

TEST_F(LargeNoteDisplayTest, ShortcutsActAtOnceWhileTheTypingWaitsForTheText)
{
    // Entries of the window's menus, as "Esci da Quillory" and "Incolla" are.
    QAction quit;
    quit.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QAction paste;
    paste.setShortcut(QKeySequence::Paste);
    view->addActions({&quit, &paste});
    QSignalSpy quitting(&quit, &QAction::triggered);
    QSignalSpy pasting(&paste, &QAction::triggered);
    QGuiApplication::clipboard()->setText(QStringLiteral("incollato"));
    select(QStringLiteral("Grande"));
    ZoomableTextView *text = textView();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    text->setFocus();
    ASSERT_FALSE(grande()->builtDocument()->isComplete());

    // As X11 reports them: with Ctrl a letter types a control character; AltGr is Qt's group
    // switch, and some keyboards send it as Ctrl+Alt.
    struct Key
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    const Key keys[] = {
        {Qt::Key_Q, Qt::ControlModifier, QStringLiteral("\x11")}, // before any key is held
        {Qt::Key_At, Qt::GroupSwitchModifier, QStringLiteral("@")},
        {Qt::Key_NumberSign, Qt::GroupSwitchModifier, QStringLiteral("#")},
        {Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16")}, // the editor's own, in order
        {Qt::Key_Q, Qt::ControlModifier, QStringLiteral("\x11")}, // among held keys
        {Qt::Key_BracketLeft, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("[")},
        {Qt::Key_BracketRight, Qt::GroupSwitchModifier, QStringLiteral("]")},
    };
    for (const Key &key : keys)
        QTest::sendKeyEvent(QTest::Click, text, key.key, key.text, key.modifiers);
    EXPECT_EQ(quitting.count(), 2);
    EXPECT_EQ(pasting.count(), 0);
    EXPECT_FALSE(grande()->isDirty());

    ASSERT_TRUE(waitUntilComplete(grande()));
    EXPECT_EQ(text->toPlainText().toUtf8(), "@#incollato[]" + longNote("riga"));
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
    // A note this long is written on a thread of its own.
    store->finishSavesInFlight();
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Grande.txt"))), "X" + longNote("riga"));
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Piccola.txt"))), "breveY");

    // Shown again, it is the same view, editable.
    select(QStringLiteral("Grande"));
    EXPECT_EQ(textView(), big);
    EXPECT_FALSE(big->isReadOnly());
}

TEST_F(LargeNoteDisplayTest, AFileChangedWhileTheTextArrivesIsWhatArrivesUnlessKeysWereTyped)
{
    // Keys held were typed into the text on screen: they go into it, and the other program's
    // version is kept beside the note.
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "a key held" : "no key held");
        if (typed) {
            startAgain();
            ASSERT_TRUE(QTest::qWaitFor([this] { return grande()->isLoaded(); }, 20000));
        }
        select(QStringLiteral("Grande"));
        ASSERT_FALSE(grande()->builtDocument()->isComplete());
        if (typed)
            QTest::keyClicks(textView(), QStringLiteral("Z"));
        writeNote(QStringLiteral("Grande.txt"), longNote("nuova"), 100);
        store->refreshFromDisk();

        ASSERT_TRUE(waitUntilComplete(grande()));
        platform.advance(500ms);
        // A note this long is written on a thread of its own.
        store->finishSavesInFlight();
        const QByteArray shown = typed ? "Z" + longNote("riga") : longNote("nuova");
        EXPECT_EQ(textView()->toPlainText().toUtf8(), shown);
        EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Grande.txt"))), shown);
        EXPECT_EQ(QFile::exists(path(QStringLiteral("Grande (versione esterna).txt"))), typed);
    }
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Grande (versione esterna).txt"))), longNote("nuova"));
    EXPECT_EQ(store->errorMessage(),
              QStringLiteral("«Grande» è stata modificata da un altro programma: la sua versione è in «Grande "
                             "(versione esterna)»."));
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

// Another program rewrites the long note on show: its text arrives by slices as at the first
// display, the caret stays where it was, keys typed meanwhile wait and go in there in order, the
// file keeps its line ends, and the old text cannot come back through undo. Quitting meanwhile
// saves the keys.
TEST_F(LargeNoteDisplayTest, ALongNoteReloadedFromDiskArrivesBySlicesAndKeepsTheKeysTyped)
{
    QByteArray oneLine = "[";
    while (oneLine.size() < 900'000)
        oneLine += R"({"id":7,"nome":"voce"},)";
    oneLine += "{}]";
    struct Case
    {
        const char *name;
        QByteArray file;
        bool quit;
    };
    const Case cases[] = {
        {"lines", longNote("nuova"), false},
        {"one long line", oneLine, false},
        {"crlf", longNote("nuova").replace("\n", "\r\n"), false},
        {"crlf, quitting meanwhile", longNote("nuova").replace("\n", "\r\n"), true},
    };
    const QByteArray before = longNote("riga");
    // Beyond the first slice of the new text: until the rest arrives the caret cannot be there.
    const qsizetype caret = before.indexOf('\n', 300'000) + 1;
    int seconds = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The last case's undoing is saved first: unsaved edits would win over the file.
        platform.advance(500ms);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !grande()->isDirty(); }, 20000));
        writeNote(QStringLiteral("Grande.txt"), before, seconds += 100);
        store->refreshFromDisk();
        store->finishReloads();
        select(QStringLiteral("Grande"));
        ASSERT_TRUE(waitUntilComplete(grande()));
        ZoomableTextView *text = textView();
        ASSERT_EQ(text->text().toUtf8(), before);
        text->selectClamped(TextRange{caret, 0});
        QTest::keyClicks(text, QStringLiteral("x"));
        text->undo();
        ASSERT_TRUE(text->document()->isUndoAvailable() || text->document()->isRedoAvailable());
        platform.advance(500ms);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !grande()->isDirty(); }, 20000));

        writeNote(QStringLiteral("Grande.txt"), c.file, seconds += 100);
        store->refreshFromDisk();
        // The new text is read on another thread; the editor keeps the old one until it comes.
        ASSERT_TRUE(store->isReloading(grande()));
        EXPECT_TRUE(grande()->builtDocument()->isComplete());
        const QPointer<QTextDocument> old = text->document();
        store->finishReloads();
        NoteDocument *document = grande()->builtDocument();
        ASSERT_FALSE(document->isComplete());
        EXPECT_TRUE(text->isReadOnly());
        // The new text went into a new text document, which the editor shows; the old one was
        // destroyed on another thread.
        EXPECT_EQ(text->document(), document->textDocument());
        EXPECT_NE(text->document(), old);
        TextDocumentRetirement::waitForRetired();
        EXPECT_TRUE(old.isNull());
        EXPECT_EQ(grande()->textForSave().toUtf8(), c.file);
        QTest::keyClicks(text, QStringLiteral("ab"));
        QTest::keyClick(text, Qt::Key_Return);
        EXPECT_FALSE(grande()->isDirty());
        ASSERT_FALSE(document->isComplete());

        const QByteArray lineEnd = c.file.contains("\r\n") ? "\r\n" : "\n";
        const QByteArray shown = QString::fromUtf8(c.file).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toUtf8();
        const QByteArray typed = shown.first(caret) + "ab\n" + shown.sliced(caret);
        const QByteArray saved = QByteArray(typed).replace("\n", lineEnd);
        if (c.quit) {
            EXPECT_TRUE(store->saveAllBeforeQuit());
            EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Grande.txt"))), saved);
            EXPECT_FALSE(grande()->isDirty());
            continue;
        }
        ASSERT_TRUE(waitUntilComplete(grande()));
        EXPECT_FALSE(text->isReadOnly());
        EXPECT_EQ(text->text().toUtf8(), typed);
        EXPECT_TRUE(grande()->isDirty());
        platform.advance(500ms);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !grande()->isDirty(); }, 20000));
        EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Grande.txt"))), saved);
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("Grande (versione esterna).txt"))));

        // The history starts at the reload: the typing undoes, the text before it never comes back.
        while (text->document()->isUndoAvailable())
            text->undo();
        EXPECT_EQ(text->text().toUtf8(), shown);
    }
}

// A long note's text document is freed on another thread whatever takes the note away from the
// editor: freeing it held the window for 50 ms or more. The editor lets go of it first.
TEST_F(LargeNoteDisplayTest, ALongNoteTakenAwayIsFreedOffTheMainThread)
{
    // Its destructor runs when the text document it belongs to frees its children.
    class Witness final : public QObject
    {
    public:
        Witness(QObject *parent, std::shared_ptr<std::atomic<QThread *>> thread)
            : QObject(parent)
            , m_thread(std::move(thread))
        {
        }
        ~Witness() override { *m_thread = QThread::currentThread(); }

    private:
        std::shared_ptr<std::atomic<QThread *>> m_thread;
    };
    struct Case
    {
        const char *name;
        std::function<void()> takeAway;
    };
    const QString other = home.path() + QStringLiteral("/Altre");
    ASSERT_TRUE(TestSupport::writeFile(other + QStringLiteral("/Sola.md"), "x"));
    const Case cases[] = {
        {"deleted by another program",
         [&] {
             QFile::remove(path(QStringLiteral("Grande.txt")));
             store->refreshFromDisk();
             ASSERT_TRUE(QTest::qWaitFor([&] { return !note(QStringLiteral("Grande")); }, 20000));
         }},
        {"trashed", [&] { store->moveToTrash({grande()}); }},
        {"another notes folder",
         [&] {
             store->changeDirectory(other);
             ASSERT_TRUE(QTest::qWaitFor([&] { return !store->isChangingDirectory(); }, 20000));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startAgain();
        ASSERT_TRUE(QTest::qWaitFor([this] { return grande()->isLoaded(); }, 20000));
        select(QStringLiteral("Grande"));
        ASSERT_TRUE(waitUntilComplete(grande()));
        const auto freedOn = std::make_shared<std::atomic<QThread *>>(nullptr);
        new Witness(textView()->document(), freedOn);
        c.takeAway();
        EXPECT_EQ(note(QStringLiteral("Grande")), nullptr);
        // The model lets go of a note at the event loop's next turn.
        ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    TextDocumentRetirement::waitForRetired();
                    return freedOn->load() != nullptr;
                },
                20000));
        EXPECT_NE(freedOn->load(), QThread::currentThread());
    }
}

// Quitting while a long line arrives saves the keys held as they would act on the whole line:
// those that act near the start go into the part arrived and the rest of the file is taken as it
// is, with no need to put it into the editor first. Wrapped, End goes to the end of the caret's
// row, which has come. End unwrapped and Ctrl+End reach into the rest: when only typing and
// deleting follow them, they are worked out on the file's text as read; a move that needs the
// layout after them (Left) needs the rest in the editor first.
TEST_F(LargeNoteDisplayTest, QuittingWhileALongLineArrivesSavesTheHeldKeysAsTypedIntoTheWholeLine)
{
    const QByteArray line = longLine();
    struct Key
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    // An empty expected text is told by the same keys and Delete and X held with the rest put in
    // first, as for a save that is no quit: they show where the caret was left.
    const struct
    {
        const char *label;
        bool wrap;
        std::vector<Key> keys;
        QByteArray expected;
        bool needsTheRest;
        // Lines before the long line, and after it.
        QByteArray before = {};
        QByteArray after = {};
    } cases[] = {
        {"letters", false, {{Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_A}, {Qt::Key_B}}, "ab" + line, false},
        {"Return", false, {{Qt::Key_A}, {Qt::Key_Return}}, "a\n" + line, false},
        {"Backspace", false, {{Qt::Key_A}, {Qt::Key_B}, {Qt::Key_Backspace}}, "a" + line, false},
        {"Delete and moves", false, {{Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Delete}, {Qt::Key_Home}, {Qt::Key_X}},
         "x[{" + line.sliced(3), false},
        {"End", false, {{Qt::Key_A}, {Qt::Key_End}, {Qt::Key_Z}}, "a" + line + "z", false},
        {"End and letters, a line after", false, {{Qt::Key_End}, {Qt::Key_Z}, {Qt::Key_Y}}, QByteArray(), false, {},
         "\nfine\n"},
        {"Shift+End typed over", false,
         {{Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_End, Qt::ShiftModifier}, {Qt::Key_Q}}, QByteArray(), false, {},
         "\nfine"},
        {"End, Return and letters, CRLF", false,
         {{Qt::Key_Down}, {Qt::Key_End}, {Qt::Key_Return}, {Qt::Key_A}, {Qt::Key_B}},
         QByteArray(), false, "prima\r\n", "\r\nfine\r\n"},
        {"End, Backspace", false, {{Qt::Key_End}, {Qt::Key_Backspace}, {Qt::Key_Backspace}}, QByteArray(), false, {},
         "\nfine"},
        {"End, Tab, Backspace and letters", false,
         {{Qt::Key_End}, {Qt::Key_Tab}, {Qt::Key_A}, {Qt::Key_Backspace}, {Qt::Key_B}}, QByteArray(), false},
        {"Ctrl+Shift+End typed over", false,
         {{Qt::Key_Down}, {Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier}, {Qt::Key_Z}}, QByteArray(), false,
         "prima\n", "\nfine"},
        {"End, then Left", false, {{Qt::Key_End}, {Qt::Key_Left}, {Qt::Key_Z}}, QByteArray(), true},
        {"End of a line that came", false, {{Qt::Key_End}, {Qt::Key_Z}, {Qt::Key_End, Qt::ShiftModifier}, {Qt::Key_Y}},
         "primazy\nseconda\n" + line, false, "prima\nseconda\n"},
        {"Ctrl+End, Ctrl+Home", false,
         {{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Z}, {Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_A}},
         "a" + line + "z", false},
        {"End, wrapped", true, {{Qt::Key_A}, {Qt::Key_End}, {Qt::Key_Z}}, QByteArray(), false},
        {"Ctrl+Home, End, wrapped", true,
         {{Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_Z}, {Qt::Key_End}, {Qt::Key_Y}}, QByteArray(), false},
        {"Shift+End typed over, wrapped", true,
         {{Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_End, Qt::ShiftModifier}, {Qt::Key_Left, Qt::ShiftModifier}, {Qt::Key_Q}},
         QByteArray(), false},
        {"Ctrl+End, wrapped", true, {{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Z}}, line + "z", false},
        // Down, row after row, to where the text has come to, and Delete there.
        {"Down to the end of what came", false, std::vector<Key>(300, {Qt::Key_Down}), QByteArray(), true},
        {"Down to the end of what came, and End, wrapped", true,
         [] {
             std::vector<Key> keys(2000, {Qt::Key_Down});
             keys.push_back({Qt::Key_End});
             return keys;
         }(),
         QByteArray(), true},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        settings->setWrapLines(c.wrap);
        const QString title = QStringLiteral("Riga%1").arg(index++);
        writeNote(title + QStringLiteral(".json"), c.before + line + c.after, 20 + index);
        store->refreshFromDisk();
        ASSERT_TRUE(QTest::qWaitFor([&] { return note(title) && note(title)->isLoaded(); }, 20000));
        QByteArray expected = c.expected;
        std::vector<Key> keys = c.keys;
        if (expected.isEmpty()) {
            keys.push_back({Qt::Key_Delete});
            keys.push_back({Qt::Key_X});
            const QString reference = title + QStringLiteral("a");
            writeNote(reference + QStringLiteral(".json"), c.before + line + c.after, 20 + index);
            store->refreshFromDisk();
            ASSERT_TRUE(QTest::qWaitFor([&] { return note(reference) && note(reference)->isLoaded(); }, 20000));
            select(reference);
            ASSERT_FALSE(note(reference)->builtDocument()->isComplete());
            for (const Key &key : keys)
                QTest::keyClick(textView(), key.key, key.modifiers);
            EXPECT_TRUE(store->saveAll());
            expected = TestSupport::readFile(path(reference + QStringLiteral(".json")));
            ASSERT_NE(expected, c.before + line + c.after);
        }
        select(title);
        NoteItem *riga = note(title);
        ASSERT_EQ(textView()->lineWrapMode() != QPlainTextEdit::NoWrap, c.wrap);
        ASSERT_FALSE(riga->builtDocument()->isComplete());
        for (const Key &key : keys)
            QTest::keyClick(textView(), key.key, key.modifiers);
        ASSERT_FALSE(riga->builtDocument()->isComplete());

        EXPECT_TRUE(store->saveAllBeforeQuit());
        EXPECT_EQ(TestSupport::readFile(path(title + QStringLiteral(".json"))), expected);
        EXPECT_EQ(riga->builtDocument()->isComplete(), c.needsTheRest);
        EXPECT_FALSE(riga->isDirty());
        // Should the application go on, the rest comes after the keys.
        ASSERT_TRUE(waitUntilComplete(riga));
        EXPECT_EQ(riga->textForSave().toUtf8(), expected);
        select(QStringLiteral("Piccola"));
    }
}

TEST_F(UnreadLargeNoteDisplayTest, ItShowsAtOnceAndTakesTheKeysTypedBeforeItsTextIsRead)
{
    select(QStringLiteral("Grande"));
    // Shown at once, waiting for its text: nothing was read on the way.
    EXPECT_FALSE(grande()->isLoaded());
    ZoomableTextView *text = textView();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(grande()->builtDocument(), nullptr);
    EXPECT_EQ(text->document(), grande()->builtDocument()->textDocument());
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_TRUE(text->toPlainText().isEmpty());
    EXPECT_FALSE(isShown(QStringLiteral("statusBar")));
    EXPECT_TRUE(text->isHoldingKeys());
    QTest::keyClicks(text, QStringLiteral("ab"));
    EXPECT_TRUE(grande()->builtDocument()->hasHeldInput());
    QTest::keyClick(text, Qt::Key_Backspace);

    // Away and back before it comes: the same view, with the keys it holds.
    select(QStringLiteral("Piccola"));
    select(QStringLiteral("Grande"));
    EXPECT_EQ(textView(), text);
    QTest::keyClicks(text, QStringLiteral("c"));
    EXPECT_FALSE(grande()->isDirty());

    ASSERT_TRUE(waitUntilComplete(grande()));
    const QByteArray expected = "ac" + longNote("riga");
    EXPECT_FALSE(text->isReadOnly());
    EXPECT_EQ(text->toPlainText().toUtf8(), expected);
    EXPECT_TRUE(isShown(QStringLiteral("statusBar")));
    EXPECT_EQ(grande()->snippet(), QStringLiteral("riga 0 di un appunto lungo"));
    platform.advance(500ms);
    // A note this long is written on a thread of its own.
    store->finishSavesInFlight();
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Grande.txt"))), expected);
    while (text->document()->isUndoAvailable())
        text->undo();
    EXPECT_EQ(text->toPlainText().toUtf8(), longNote("riga"));
}

TEST_F(UnreadLargeNoteDisplayTest, AnOutsideChangeDuringTheReadIsKeptBesideTheKeysTyped)
{
    // The read's older text reaches the main thread before or after the refresh that found the
    // outside change.
    for (const bool olderTextFirst : {true, false}) {
        SCOPED_TRACE(olderTextFirst ? "older text first" : "refresh first");
        QFile::remove(path(QStringLiteral("Grande (versione esterna).txt")));
        showUnreadGrandeHoldingAKey();
        const NoteFileContents olderRead{QString::fromUtf8(longNote("riga")), grande()->fileVersion(), std::nullopt};

        writeNote(QStringLiteral("Grande.txt"), longNote("nuova"), 100);
        if (olderTextFirst)
            NotesStoreTestAccess::attachAsked(*store, grande()->url(), olderRead, olderRead.version.stamp);
        store->refreshFromDisk();
        if (!olderTextFirst)
            NotesStoreTestAccess::attachAsked(*store, grande()->url(), olderRead, olderRead.version.stamp);

        ASSERT_TRUE(waitUntilComplete(grande()));
        EXPECT_EQ(textView()->toPlainText().toUtf8(), "Z" + longNote("riga"));
        platform.advance(500ms);
        // A note this long is written on a thread of its own.
        store->finishSavesInFlight();
        EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Grande.txt"))), "Z" + longNote("riga"));
        EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Grande (versione esterna).txt"))), longNote("nuova"));
    }
}

TEST_F(UnreadLargeNoteDisplayTest, RenamedDeletedOrUnreadableBeforeItsTextComes)
{
    {
        SCOPED_TRACE("renamed");
        select(QStringLiteral("Grande"));
        QTest::keyClicks(textView(), QStringLiteral("R"));
        store->rename(grande(), QStringLiteral("Rinominata"));
        NoteItem *renamed = note(QStringLiteral("Rinominata"));
        ASSERT_NE(renamed, nullptr);
        ASSERT_TRUE(waitUntilComplete(renamed));
        platform.advance(500ms);
        // A note this long is written on a thread of its own: read before it is done, the file
        // still held the text without the key.
        store->finishSavesInFlight();
        EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Rinominata.txt"))), "R" + longNote("riga"));
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("Grande.txt"))));
    }
    {
        SCOPED_TRACE("deleted");
        writeNote(QStringLiteral("Grande.txt"), longNote("riga"), 0);
        store->refreshFromDisk();
        select(QStringLiteral("Grande"));
        QTest::keyClicks(textView(), QStringLiteral("D"));
        ASSERT_TRUE(QFile::remove(path(QStringLiteral("Grande.txt"))));
        store->refreshFromDisk();
        EXPECT_EQ(grande(), nullptr);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !NotesStoreTestAccess::isReadingTexts(*store); }, 20000));
        EXPECT_TRUE(store->saveAll());
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("Grande.txt"))));
    }
    {
        SCOPED_TRACE("unreadable");
        writeNote(QStringLiteral("Grande.txt"), longNote("riga"), 0);
        store->refreshFromDisk();
        // The refresh starts a background pass over the unread notes, which could read the file
        // before it is replaced; stopped here, before it hands anything over, only the read asked
        // for by showing the note reaches the file.
        NotesStoreTestAccess::stopBackgroundReading(*store);
        // Listed as a long file, no longer a file at all when read.
        ASSERT_TRUE(QFile::remove(path(QStringLiteral("Grande.txt"))));
        ASSERT_TRUE(QDir(notesPath()).mkdir(QStringLiteral("Grande.txt")));
        select(QStringLiteral("Grande"));
        EXPECT_FALSE(grande()->loadError().has_value());
        ASSERT_TRUE(QTest::qWaitFor([this] { return grande()->loadError().has_value(); }, 20000));
        EXPECT_EQ(grande()->builtDocument(), nullptr);
        EXPECT_FALSE(grande()->isLoaded());
        EXPECT_TRUE(isShown(QStringLiteral("placeholderView")));
        EXPECT_EQ(labelText(QStringLiteral("placeholderTitle")), QStringLiteral("Impossibile aprire la nota"));
    }
}

TEST_F(LargeNoteDisplayTest, SavingEverythingLeavesATextWithNoKeysHeldToArriveInSlices)
{
    select(QStringLiteral("Grande"));
    ASSERT_FALSE(grande()->builtDocument()->isComplete());
    EXPECT_TRUE(store->saveAll());
    EXPECT_FALSE(grande()->builtDocument()->isComplete());
    ASSERT_TRUE(waitUntilComplete(grande()));
    EXPECT_FALSE(grande()->isDirty());
}

TEST_F(UnreadLargeNoteDisplayTest, SavingEverythingReadsATextNowOnlyForTheKeysHeldForIt)
{
    // Deactivation with no key held: nothing is read at once, nothing is written.
    select(QStringLiteral("Grande"));
    const QByteArray before = TestSupport::readFile(path(QStringLiteral("Grande.txt")));
    EXPECT_TRUE(store->saveAll());
    EXPECT_FALSE(grande()->isLoaded());
    EXPECT_FALSE(grande()->isDirty());
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Grande.txt"))), before);

    // Quitting with keys held before the text was read: it is read, and the keys are saved.
    QTest::keyClicks(textView(), QStringLiteral("Q"));
    EXPECT_TRUE(store->saveAll());
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Grande.txt"))), "Q" + longNote("riga"));
    EXPECT_FALSE(grande()->isDirty());
}

TEST_F(UnreadLargeNoteDisplayTest, ACommandOnTheWholeTextReadsItAtOnce)
{
    select(QStringLiteral("Grande"));
    ASSERT_FALSE(grande()->isLoaded());
    store->copySelectedContent();
    EXPECT_EQ(platform.clipboard.toUtf8(), longNote("riga"));
    // The text went into the document on show, which the keys typed still reach.
    QTest::keyClicks(textView(), QStringLiteral("K"));
    ASSERT_TRUE(waitUntilComplete(grande()));
    EXPECT_EQ(textView()->toPlainText().toUtf8(), "K" + longNote("riga"));
}

TEST_F(UnreadLargeNoteDisplayTest, ItsFirstLinesShowBeforeTheWholeTextWhichGoesOnAfterThem)
{
    // The text comes from the read asked for by showing the note, not from the reading of
    // every text that may be ahead of it.
    NotesStoreTestAccess::stopBackgroundReading(*store);
    select(QStringLiteral("Grande"));
    ZoomableTextView *text = textView();
    NoteDocument *document = grande()->builtDocument();
    ASSERT_NE(document, nullptr);
    int charsRemoved = 0;
    QObject::connect(document->textDocument(), &QTextDocument::contentsChange,
                     [&charsRemoved](int, int removed, int) { charsRemoved += removed; });
    // What the first lines look like while they are all there is: the read hands them over
    // before the whole text, in another turn.
    struct Seen
    {
        QString text;
        bool loaded, readOnly, holdingKeys, statusShown, dirty;
        qsizetype length;
    };
    std::optional<Seen> head;
    QObject::connect(document, &NoteDocument::awaitedTextArrived, text, [&] {
        if (head)
            return;
        head = Seen{text->toPlainText(), grande()->isLoaded(), text->isReadOnly(), text->isHoldingKeys(),
                    isShown(QStringLiteral("statusBar")), grande()->isDirty(), document->length()};
        // Typed where the user clicked in them: the keys go in where they always did, at the
        // start of the whole text.
        text->moveCursor(QTextCursor::End);
        QTest::keyClicks(text, QStringLiteral("K"));
    });

    ASSERT_TRUE(waitUntilComplete(grande()));
    ASSERT_TRUE(head.has_value());
    const QByteArray whole = longNote("riga");
    EXPECT_GT(head->text.size(), 1000);
    EXPECT_LT(head->text.size(), whole.size() / 4);
    EXPECT_TRUE(head->text.endsWith(u'\n'));
    EXPECT_TRUE(whole.startsWith(head->text.toUtf8()));
    EXPECT_FALSE(head->loaded);
    EXPECT_TRUE(head->readOnly);
    EXPECT_TRUE(head->holdingKeys);
    EXPECT_FALSE(head->statusShown);
    EXPECT_FALSE(head->dirty);
    EXPECT_EQ(head->length, 0);
    // The whole text went on after the first lines: nothing was taken out of the document.
    EXPECT_EQ(charsRemoved, 0);
    EXPECT_EQ(text->toPlainText().toUtf8(), "K" + whole);
    EXPECT_TRUE(isShown(QStringLiteral("statusBar")));
    platform.advance(500ms);
    // A note this long is written on a thread of its own.
    store->finishSavesInFlight();
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Grande.txt"))), "K" + whole);
    while (text->document()->isUndoAvailable())
        text->undo();
    EXPECT_EQ(text->toPlainText().toUtf8(), whole);
}

TEST_F(UnreadLargeNoteDisplayTest, FirstLinesOfAVersionAnOutsideChangeReplacedNeverStay)
{
    // The first lines of the read's older version arrive before or after the refresh that
    // found the outside change. No key is held: keys typed into those lines keep them.
    for (const bool olderHeadFirst : {true, false}) {
        SCOPED_TRACE(olderHeadFirst ? "older first lines first" : "refresh first");
        showUnreadGrande();
        const NoteFileStamp older = grande()->fileVersion().stamp;
        const QString olderHead = QStringLiteral("riga 0 di un appunto lungo\nriga 1 di un appunto lungo\n");

        writeNote(QStringLiteral("Grande.txt"), longNote("nuova"), 100);
        if (olderHeadFirst) {
            NotesStoreTestAccess::attachAskedHead(*store, grande()->url(), olderHead, older, older);
            EXPECT_EQ(textView()->toPlainText(), olderHead);
        }
        store->refreshFromDisk();
        if (!olderHeadFirst)
            NotesStoreTestAccess::attachAskedHead(*store, grande()->url(), olderHead, older, older);
        EXPECT_TRUE(textView()->toPlainText().isEmpty());

        ASSERT_TRUE(waitUntilComplete(grande()));
        EXPECT_EQ(textView()->toPlainText().toUtf8(), longNote("nuova"));
        EXPECT_FALSE(grande()->isDirty());
    }
}
