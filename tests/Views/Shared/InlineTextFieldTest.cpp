/*
 * Checks InlineTextField's end-of-edit signals. Each run emits committed or cancelled at most
 * once. A commit caused by a click waits for the mouse release. abandon() silences the run, focus
 * moved to another window or a menu keeps editing, and bound text never replaces text the user has
 * typed. The fixture puts the field and another line edit in one window, spies on both signals and
 * waits until the field has the focus.
 */
#include "Views/Shared/InlineTextField.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A window with the field and another control that can take the focus from it.
class InlineTextFieldTest : public ::testing::Test
{
protected:
    // Builds a new window, field and spies each time, so a second call gives a fresh run.
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        other = new QLineEdit(window.get());
        column->addWidget(other);
        field = new InlineTextField(QStringLiteral("Lista della spesa"), window.get());
        column->addWidget(field);
        commits = std::make_unique<QSignalSpy>(field, &InlineTextField::committed);
        cancels = std::make_unique<QSignalSpy>(field, &InlineTextField::cancelled);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // The field takes the focus by itself once shown; the tests rely on that.
        ASSERT_TRUE(QTest::qWaitFor([this] { return field->hasFocus(); }, 1000));
    }

    // Three event-loop turns, so that work the field posts to the loop has run before the spies
    // are read.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    std::unique_ptr<QWidget> window;
    QLineEdit *other = nullptr;
    InlineTextField *field = nullptr;
    std::unique_ptr<QSignalSpy> commits;
    std::unique_ptr<QSignalSpy> cancels;
};

TEST_F(InlineTextFieldTest, TakesTheFocusWithTheWholeTextSelectedOnceShown)
{
    EXPECT_EQ(field->selectedText(), QStringLiteral("Lista della spesa"));
    QTest::keyClicks(field, QStringLiteral("Spesa"));
    EXPECT_EQ(field->text(), QStringLiteral("Spesa"));
}

// The key ends the run; the focus loss and the Return after it add nothing more.
TEST_F(InlineTextFieldTest, ReturnAndEscapeEndTheRunExactlyOnce)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SetUp();
        QTest::keyClick(field, key);
        // The end of editing that follows (the focus leaves) delivers nothing more.
        other->setFocus(Qt::MouseFocusReason);
        settle();
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(commits->count(), key == Qt::Key_Return ? 1 : 0) << key;
        EXPECT_EQ(cancels->count(), key == Qt::Key_Escape ? 1 : 0) << key;
    }
}

// Focus leaves on the press, but committed waits for the release that ends the click.
TEST_F(InlineTextFieldTest, LeavingTheFieldCommitsAfterTheClickThatLeftIt)
{
    QTest::mousePress(other, Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    ASSERT_FALSE(field->hasFocus());
    // The click may still change the open note: no commit before it is over.
    EXPECT_EQ(commits->count(), 0);
    QTest::mouseRelease(other, Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    EXPECT_EQ(commits->count(), 1);
    EXPECT_EQ(cancels->count(), 0);
}

// After abandon(), neither the release nor a later Escape emits anything.
TEST_F(InlineTextFieldTest, AnAbandonedRunDeliversNothing)
{
    QTest::mousePress(other, Qt::LeftButton, {}, QPoint(5, 5));
    // What the click did (another note opened) made the owner drop the edit.
    field->abandon();
    QTest::mouseRelease(other, Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(commits->count(), 0);
    EXPECT_EQ(cancels->count(), 0);
}

// Focus-out events sent with window or popup reasons do not commit. A Tab move inside the window
// does.
TEST_F(InlineTextFieldTest, FocusLostToAnotherWindowOrAMenuKeepsEditing)
{
    for (const Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(field, &out);
        settle();
        EXPECT_EQ(commits->count(), 0) << reason;
    }
    // Keyboard focus moved within the window is leaving the field.
    other->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(commits->count(), 1);
}

// While the user is typing, setBoundText leaves the text alone. A field that was never shown or
// typed in takes the bound text.
TEST_F(InlineTextFieldTest, TextFromOutsideNeverOverwritesTyping)
{
    QTest::keyClicks(field, QStringLiteral("Nuovo"));
    field->setBoundText(QStringLiteral("Da fuori"));
    EXPECT_EQ(field->text(), QStringLiteral("Nuovo"));

    auto idle = std::make_unique<InlineTextField>(QStringLiteral("Vecchio"));
    idle->setBoundText(QStringLiteral("Da fuori"));
    EXPECT_EQ(idle->text(), QStringLiteral("Da fuori"));
}

} // namespace
