#include "App/AppDelegate.h"
#include "Model/NoteDocument.h"
#include "Model/NotesStore.h"
#include "Model/TurnClock.h"
#include "Views/AppActions.h"
#include "Views/ContentView.h"
#include "Views/Detail/Find/FindController.h"
#include "Views/Detail/ZoomableTextView.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QListView>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

// A click outside the editor's text (a note in the sidebar, the title, the find field, a button)
// that comes in the same turn as keys the editor still holds acts once those keys are in: they go
// into the note they were typed into, where they were typed, and the keys typed after the click
// go wherever it leaves the focus. Keys and clicks reach the window as the windowing system hands
// over those waiting, in one turn; each edit of a text costs a fixed time on an injected clock, so
// that the editor holds the same keys on any machine.

using namespace std::chrono_literals;

namespace {

const QString manyKeys = u"abcdefghijklmnopqrst"_qs;
const QString fewKeys = u"abcd"_qs;

enum class Target { otherNote, title, findField, copyButton };

struct Case {
    const char *label;
    Target target;
    // Typed before the click: the editor takes three keys at once and holds the rest, which a
    // click plays at once when few (one), and waits behind when many.
    QString burst;
    // Typed after the click.
    QString after;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.label;
}

class ClicksAfterHeldKeysTest : public ::testing::Test
{
protected:
    static constexpr std::chrono::milliseconds editCost{7};

    void SetUp() override
    {
        QSettings(settingsPath(), QSettings::IniFormat).setValue("notesDirectory", home.notesPath());
        for (int line = 0; line < 40; ++line)
            original += QStringLiteral("riga %1 con qualche parola\n").arg(line);
        ASSERT_TRUE(TestSupport::writeFile(home.notesPath() + u"/Uno.txt"_qs, original.toUtf8()));
        ASSERT_TRUE(TestSupport::writeFile(home.notesPath() + u"/Due.txt"_qs, "seconda nota\n"));
        delegate = std::make_unique<AppDelegate>(settingsPath(), &platform);
        delegate->applicationDidFinishLaunching();
        window = delegate->mainWindow();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        uno = note(u"Uno"_qs);
        store()->setSelectedID(uno->id());
        ASSERT_TRUE(QTest::qWaitFor([this] { return editor() && editor()->document() == uno->document()->textDocument()
                                                    && editor()->isVisible(); }, 20000));
        typedInto = editor();
        typedInto->setFocus();
        typedInto->selectClamped({0, 0});
        TurnClock::setClockForTesting([this] { return now; });
        QObject::connect(typedInto->document(), &QTextDocument::contentsChange, typedInto, [this](int, int removed, int added) {
            if (removed || added)
                now += editCost;
        });
    }

    void TearDown() override
    {
        TurnClock::setClockForTesting(nullptr);
        delegate.reset();
    }

    QString settingsPath() const { return home.path() + u"/quillory.ini"_qs; }
    NotesStore *store() const { return delegate->store(); }
    NoteItem *note(const QString &title) const
    {
        for (NoteItem *item : store()->notes()) {
            if (item->title() == title)
                return item;
        }
        return nullptr;
    }
    ZoomableTextView *editor() const { return qobject_cast<ZoomableTextView *>(delegate->actions()->editor.data()); }
    QString textOf(const NoteItem *item) const
    {
        const auto *view = item->document() ? qobject_cast<ZoomableTextView *>(item->document()->editorView()) : nullptr;
        return view ? view->text() : item->plainText();
    }
    QByteArray file(const QString &name) const { return TestSupport::readFile(home.notesPath() + u'/' + name); }

    // As the windowing system hands over the keys and clicks waiting: no event loop runs between.
    void type(const QString &keys)
    {
        for (const QChar c : keys) {
            const int key = c == u'\n' ? int(Qt::Key_Return) : int(c.toUpper().unicode());
            const QString text = c == u'\n' ? u"\r"_qs : QString(c);
            qt_handleKeyEvent(window->windowHandle(), QEvent::KeyPress, key, Qt::NoModifier, text);
            qt_handleKeyEvent(window->windowHandle(), QEvent::KeyRelease, key, Qt::NoModifier, text);
        }
    }
    void click(const QWidget *widget, QPoint at)
    {
        QWindow *handle = window->windowHandle();
        const QPointF global = widget->mapToGlobal(at);
        const QPointF local = handle->mapFromGlobal(global);
        // Far apart: no double click.
        timestamp += 10000;
        qt_handleMouseEvent(handle, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                            Qt::NoModifier, timestamp);
        qt_handleMouseEvent(handle, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                            Qt::NoModifier, timestamp);
    }

    // Runs the event loop, in one of whose turns act() types and clicks; returns once the
    // editor typed into has played every key it held.
    void inOneTurn(const std::function<void()> &act)
    {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            act();
            QTimer::singleShot(0, &loop, [&] { waitUntilPlayed(loop); });
        });
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        ASSERT_FALSE(typedInto->isHoldingKeys());
    }
    void waitUntilPlayed(QEventLoop &loop)
    {
        if (!typedInto->isHoldingKeys())
            loop.quit();
        else
            QTimer::singleShot(1, &loop, [&loop, this] { waitUntilPlayed(loop); });
    }

    // A click on the sidebar's row of a note.
    std::pair<const QWidget *, QPoint> rowOf(const QString &title) const
    {
        auto *list = window->findChild<QListView *>(u"sidebarList"_qs);
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            if (index.data().toString() == title)
                return {list->viewport(), list->visualRect(index).center()};
        }
        ADD_FAILURE() << "no row " << title.toStdString();
        return {list->viewport(), {}};
    }
    std::pair<const QWidget *, QPoint> centreOf(const QString &name) const
    {
        const auto *widget = window->findChild<QWidget *>(name);
        EXPECT_TRUE(widget && widget->isVisible()) << name.toStdString();
        return {widget, widget ? widget->rect().center() : QPoint()};
    }

    TestSupport::TemporaryHome home;
    FakePlatform platform;
    std::unique_ptr<AppDelegate> delegate;
    ContentView *window = nullptr;
    NoteItem *uno = nullptr;
    ZoomableTextView *typedInto = nullptr;
    std::chrono::nanoseconds now{0};
    int timestamp = 100000;
    QString original;
};

} // namespace

class ClickTargetTest : public ClicksAfterHeldKeysTest, public ::testing::WithParamInterface<Case>
{
};

// The keys before the click go in first, and the click acts on the text they made.
TEST_P(ClickTargetTest, AClickOutsideTheTextActsOnceTheKeysBeforeItAreIn)
{
    const Case &c = GetParam();
    const QString &burst = c.burst;
    const QString typed = burst + original;
    QString textWhenSwitched;
    QObject::connect(store(), &NotesStore::selectedIDChanged, window, [&] { textWhenSwitched = textOf(uno); });
    std::pair<const QWidget *, QPoint> target;
    switch (c.target) {
    case Target::otherNote:
        target = rowOf(u"Due"_qs);
        break;
    case Target::title:
        target = centreOf(u"titleButton"_qs);
        break;
    case Target::findField:
        delegate->find()->show(false);
        typedInto->setFocus();
        target = centreOf(u"findField"_qs);
        break;
    case Target::copyButton:
        target = centreOf(u"copyButton"_qs);
        break;
    }
    inOneTurn([&] {
        type(burst);
        ASSERT_TRUE(typedInto->isHoldingKeys());
        click(target.first, target.second);
        type(c.after);
    });

    // The keys typed after the click go where it left the focus: the other note's text, the
    // title (whose Return gives the text the focus back), the find field.
    QString expected = typed;
    switch (c.target) {
    case Target::otherNote:
        EXPECT_EQ(textWhenSwitched, typed);
        EXPECT_EQ(store()->selectedItem(), note(u"Due"_qs));
        EXPECT_EQ(textOf(note(u"Due"_qs)), u"xyzseconda nota\n"_qs);
        break;
    case Target::title:
        // Once the note's edits are saved.
        EXPECT_TRUE(QTest::qWaitFor([this] { return uno->title() == u"Nuovo"_qs; }, 20000));
        expected = burst + u"xyz"_qs + original;
        break;
    case Target::findField:
        // Return went on to the next match: the keys before the click typed over it.
        EXPECT_EQ(typedInto->textCursor().selectedText(), u"riga 3"_qs);
        EXPECT_EQ(typedInto->selectedRange().location, typed.indexOf(u"riga 30"_qs));
        break;
    case Target::copyButton:
        EXPECT_EQ(platform.clipboard, typed);
        break;
    }
    EXPECT_EQ(textOf(uno), expected);
    ASSERT_TRUE(store()->saveAllBeforeQuit());
    store()->finishSavesInFlight();
    EXPECT_EQ(file(uno->title() + u".txt"_qs), expected.toUtf8());
}

INSTANTIATE_TEST_SUITE_P(ClicksAfterHeldKeys, ClickTargetTest,
                         ::testing::Values(Case{"otherNote", Target::otherNote, manyKeys, u"xyz"_qs},
                                           Case{"otherNoteAfterFewKeys", Target::otherNote, fewKeys, u"xyz"_qs},
                                           Case{"title", Target::title, manyKeys, u"Nuovo\nxyz"_qs},
                                           Case{"findField", Target::findField, manyKeys, u"riga 3\n"_qs},
                                           Case{"findFieldAfterFewKeys", Target::findField, fewKeys, u"riga 3\n"_qs},
                                           Case{"copyButton", Target::copyButton, manyKeys, QString()}),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.label); });

// Saving everything at once (a quit) takes the keys typed before the click, and the click on
// another note and the keys typed into it after.
TEST_F(ClicksAfterHeldKeysTest, SavingAllMeanwhileWritesTheKeysBeforeAndAfterAClickOnAnotherNote)
{
    const auto [list, row] = rowOf(u"Due"_qs);
    const QString &burst = manyKeys;
    bool saved = false;
    inOneTurn([&] {
        type(burst);
        click(list, row);
        type(u"xyz"_qs);
        ASSERT_TRUE(typedInto->isHoldingKeys());
        saved = store()->saveAllBeforeQuit();
    });
    EXPECT_TRUE(saved);
    store()->finishSavesInFlight();
    EXPECT_EQ(file(u"Uno.txt"_qs), (burst + original).toUtf8());
    EXPECT_EQ(file(u"Due.txt"_qs), "xyzseconda nota\n");
    EXPECT_EQ(store()->selectedItem(), note(u"Due"_qs));
}
