#include "Model/NoteDocument.h"
#include "Model/TurnClock.h"
#include "tests/Views/Detail/Find/FindFixture.h"

#include <QAction>
#include <QEventLoop>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QScopeGuard>
#include <functional>
#include <map>
#include <vector>

// Keys that come faster than the editor handles them: those that come once the event loop's turn
// has spent its share wait, and go in over the next turns a share at a time, with a paint in
// between, as they would have one by one. Each edit of the text costs a fixed time on an injected
// clock, so that how many go in a turn does not depend on the machine.

using namespace std::chrono_literals;

namespace {

struct Key {
    int key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // An input method's commit in place of a key, when not empty.
    QString commit = {};
};

std::vector<Key> letters(const char *text)
{
    std::vector<Key> keys;
    for (const char *c = text; *c; ++c)
        keys.push_back({*c == ' ' ? int(Qt::Key_Space) : int(QChar::toUpper(char16_t(*c)))});
    return keys;
}

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

class KeysInLaterTurnsTest : public FindFixture
{
protected:
    static constexpr std::chrono::milliseconds editCost{7};

    void SetUp() override
    {
        FindFixture::SetUp();
        QString text;
        for (int line = 0; line < 40; ++line)
            text += QStringLiteral("riga %1 con qualche parola\n").arg(line);
        original = text;
        open(QStringLiteral("Nota.txt"), text.toUtf8());
        writeNote(QStringLiteral("Altra.txt"), "un'altra nota\n");
        store->refreshFromDisk();
        ASSERT_TRUE(QTest::qWaitFor([this] { return note(QStringLiteral("Altra")) != nullptr; }, 20000));
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        TurnClock::setClockForTesting([this] { return now; });
        watch(textView());
    }

    void TearDown() override
    {
        TurnClock::setClockForTesting(nullptr);
        FindFixture::TearDown();
    }

    // Each edit of the text takes editCost of the turn it is made in; a paint is noted with its turn.
    void watch(ZoomableTextView *text)
    {
        QObject::connect(text->document(), &QTextDocument::contentsChange, text, [this](int, int removed, int added) {
            if (removed == 0 && added == 0)
                return;
            now += editCost;
            turns.push_back({TurnClock::wait(), false});
        });
        text->viewport()->installEventFilter(&paints);
        paints.seen = [this] { turns.push_back({TurnClock::wait(), true}); };
    }

    // Runs the event loop, in one of whose turns act() sends its keys and clicks one after the
    // other, as the windowing system hands over those waiting; returns once every one kept is in.
    void inOneTurn(const std::function<void()> &act)
    {
        ZoomableTextView *typedInto = textView();
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            act();
            QTimer::singleShot(0, &loop, [&] { waitUntilPlayed(loop, typedInto); });
        });
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        ASSERT_FALSE(typedInto->isHoldingKeys());
    }

    void waitUntilPlayed(QEventLoop &loop, ZoomableTextView *typedInto)
    {
        if (!typedInto->isHoldingKeys())
            loop.quit();
        else
            QTimer::singleShot(1, &loop, [&loop, typedInto, this] { waitUntilPlayed(loop, typedInto); });
    }

    static void type(QWidget *to, const std::vector<Key> &keys)
    {
        for (const Key &key : keys) {
            if (key.commit.isEmpty()) {
                QTest::keyClick(to, Qt::Key(key.key), key.modifiers);
                continue;
            }
            QInputMethodEvent commit;
            commit.setCommitString(key.commit);
            QCoreApplication::sendEvent(to, &commit);
        }
    }

    // The texts that undo goes back through, the whole history undone.
    QStringList undoSteps()
    {
        QStringList steps;
        while (textView()->document()->isUndoAvailable()) {
            textView()->undo();
            steps.append(text());
        }
        return steps;
    }

    struct PaintFilter : QObject {
        std::function<void()> seen;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && seen)
                seen();
            return false;
        }
    } paints;

    struct Turn {
        quint64 wait;
        bool paint;
    };
    std::chrono::nanoseconds now{0};
    std::vector<Turn> turns;
    QString original;
};

TEST_F(KeysInLaterTurnsTest, ABurstGoesInAShareATurnAndEndsAsIfTypedOneByOne)
{
    const auto tab = std::vector<Key>{{Qt::Key_Tab}};
    std::vector<Key> tabs;
    for (int i = 0; i < 30; ++i)
        tabs.push_back(tab.front());
    struct Case {
        const char *label;
        qsizetype caret;
        std::vector<Key> keys;
    };
    const std::vector<Case> cases = {
        {"tabs", 0, tabs},
        {"words, undone in the same steps", 30, letters("ciao mondo come va oggi qui")},
        {"deleting, moving and new lines", 60,
         letters("abc") + std::vector<Key>{{Qt::Key_Backspace}, {Qt::Key_Left}, {Qt::Key_Delete}, {Qt::Key_Return}}
                 + letters("xy") + std::vector<Key>{{Qt::Key_End}, {Qt::Key_Backspace}, {Qt::Key_Backspace}}
                 + letters("fine")},
        {"input method commits", 45,
         letters("per") + std::vector<Key>{{0, Qt::NoModifier, QStringLiteral("ché")}} + letters(" cos")
                 + std::vector<Key>{{0, Qt::NoModifier, QStringLiteral("ì")}, {Qt::Key_Backspace}}},
        {"undo within the burst", 90,
         letters("prima") + std::vector<Key>{{Qt::Key_Return}} + letters("dopo")
                 + std::vector<Key>{{Qt::Key_Z, Qt::ControlModifier}} + letters("ancora")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        selectRange(c.caret, 0);
        for (const Key &key : c.keys)
            inOneTurn([&] { type(textView(), {key}); });
        const QString typed = text();
        const qsizetype typedCaret = selection().location;
        ASSERT_NE(typed, original);
        const QStringList typedSteps = undoSteps();
        ASSERT_EQ(text(), original);

        selectRange(c.caret, 0);
        turns.clear();
        inOneTurn([&] { type(textView(), c.keys); });
        EXPECT_EQ(text(), typed);
        EXPECT_EQ(selection().location, typedCaret);

        // No turn takes much more than its share: the first one the keys' and one key over it,
        // every later one the playing's budget and one key over it.
        std::map<quint64, std::chrono::nanoseconds> spent;
        for (const Turn &turn : turns)
            spent[turn.wait] += turn.paint ? 0ns : editCost;
        ASSERT_GE(spent.size(), 2u);
        EXPECT_LE(spent.begin()->second, ZoomableTextView::keyShare + editCost);
        for (auto it = std::next(spent.begin()); it != spent.end(); ++it)
            EXPECT_LE(it->second, ZoomableTextView::playBudget + editCost);
        // The screen shows each share before the next goes in.
        for (size_t i = 1; i < turns.size(); ++i) {
            if (turns[i].paint || turns[i - 1].paint || turns[i].wait == turns[i - 1].wait)
                continue;
            ADD_FAILURE() << "no paint between turns " << turns[i - 1].wait << " and " << turns[i].wait;
        }
        EXPECT_EQ(undoSteps(), typedSteps);
    }
}

// A shortcut typed after keys still waiting acts once they are in, and the keys typed after it go
// where it leaves the focus: a menu entry's (one that opens a field), the key monitor's.
TEST_F(KeysInLaterTurnsTest, AShortcutAfterABurstActsAfterItsKeys)
{
    auto *field = new QLineEdit(view.get());
    field->show();
    QString textWhenActed;
    auto *entry = new QAction(view.get());
    entry->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    view->addAction(entry);
    QObject::connect(entry, &QAction::triggered, field, [&] {
        textWhenActed = text();
        field->setFocus();
    });
    // As the key monitor: an event filter of the application's, installed first.
    struct Monitor : QObject {
        std::function<void()> act;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (!watched->isWidgetType() || (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress))
                return false;
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() != Qt::Key_K || key->modifiers() != Qt::ControlModifier)
                return false;
            if (event->type() == QEvent::KeyPress)
                act();
            event->accept();
            return true;
        }
    } monitor;
    monitor.act = [&] { textWhenActed = text(); };
    qApp->installEventFilter(&monitor);
    const auto removeMonitor = qScopeGuard([&] { qApp->removeEventFilter(&monitor); });

    struct Case {
        const char *label;
        Key shortcut;
        QString after;
        QString field;
    };
    const std::vector<Case> cases = {
        {"menu entry", {Qt::Key_J, Qt::ControlModifier}, QString(), QStringLiteral("xyz")},
        {"key monitor", {Qt::Key_K, Qt::ControlModifier}, QStringLiteral("xyz"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        textView()->setFocus();
        field->clear();
        textWhenActed.clear();
        selectRange(0, 0);
        const QString before = text();
        inOneTurn([&] { type(textView(), letters("abcdefghij") + std::vector<Key>{c.shortcut} + letters("xyz")); });
        EXPECT_EQ(textWhenActed, QStringLiteral("abcdefghij") + before);
        EXPECT_EQ(text(), QStringLiteral("abcdefghij") + c.after + before);
        EXPECT_EQ(field->text(), c.field);
    }
}

// A click after keys still waiting puts the caret where it points once they are in: the keys
// typed after it go there, those before it where the caret was.
TEST_F(KeysInLaterTurnsTest, AClickAfterABurstActsAfterItsKeys)
{
    selectRange(text().size() - 1, 0);
    const QPoint start = textView()->cursorRect(QTextCursor(textView()->document())).center();
    inOneTurn([&] {
        type(textView(), letters("abcdef"));
        QTest::mouseClick(textView()->viewport(), Qt::LeftButton, Qt::NoModifier, start);
        type(textView(), letters("xy"));
    });
    EXPECT_EQ(text(), QStringLiteral("xy") + original.chopped(1) + QStringLiteral("abcdef\n"));
}

// Keys still waiting when the user goes to another note, or quits, go into the note they were
// typed into, and reach its file.
TEST_F(KeysInLaterTurnsTest, KeysWaitingGoIntoTheirNoteAndItsFile)
{
    for (const bool quitting : {false, true}) {
        SCOPED_TRACE(quitting ? "quitting" : "another note");
        select(QStringLiteral("Nota"));
        ZoomableTextView *typedInto = textView();
        selectRange(0, 0);
        const QString before = text();
        bool saved = false;
        inOneTurn([&] {
            type(typedInto, letters("abcdefghij"));
            ASSERT_TRUE(typedInto->isHoldingKeys());
            if (quitting)
                saved = store->saveAllBeforeQuit();
            else
                select(QStringLiteral("Altra"));
        });
        EXPECT_EQ(typedInto->text(), QStringLiteral("abcdefghij") + before);
        if (!quitting)
            EXPECT_TRUE(store->saveAllBeforeQuit());
        else
            EXPECT_TRUE(saved);
        store->finishSavesInFlight();
        EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Nota.txt"))), (QStringLiteral("abcdefghij") + before).toUtf8());
        EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Altra.txt"))), "un'altra nota\n");
    }
}
