#include "Views/WindowInputHold.h"

#include <QApplication>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// As the windowing system hands keys over: to the window, spontaneously.
void typeInto(QWindow *window, const char *text)
{
    for (const char *key = text; *key; ++key)
        QTest::keyClick(window, *key);
}

} // namespace

// Keys typed while the hold is on reach what has the focus once it is let go, in order, after
// the keys typed before; a shortcut acts at once; keys typed after it is let go come behind.
TEST(WindowInputHoldTest, KeysWaitForWhatTheyAreMeantForAndShortcutsDoNot)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *shown = new QLineEdit(&window);
    auto *coming = new QLineEdit(&window);
    layout->addWidget(shown);
    layout->addWidget(coming);
    int shortcuts = 0;
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_J), &window);
    QObject::connect(shortcut, &QShortcut::activated, [&shortcuts] { ++shortcuts; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    shown->setFocus();
    QWindow *handle = window.windowHandle();

    typeInto(handle, "ab");
    WindowInputHold hold;
    hold.setHolding(true);
    typeInto(handle, "xyz");
    QTest::keyClick(handle, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(shortcuts, 1);
    EXPECT_EQ(shown->text(), QStringLiteral("ab"));
    EXPECT_EQ(coming->text(), QString());

    // What was waited for arrives and takes the focus.
    coming->setFocus();
    hold.setHolding(false);
    typeInto(handle, "!");
    QTest::qWait(20);
    EXPECT_EQ(shown->text(), QStringLiteral("ab"));
    EXPECT_EQ(coming->text(), QStringLiteral("xyz!"));
}

// A hold nothing lets go ends by itself: the keys are not swallowed for good.
TEST(WindowInputHoldTest, AHoldNeverLetGoEndsByItself)
{
    QLineEdit field;
    field.show();
    field.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
    WindowInputHold hold;
    hold.setHolding(true);
    typeInto(field.windowHandle(), "abc");
    EXPECT_EQ(field.text(), QString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.text() == QStringLiteral("abc"); },
                                int(std::chrono::milliseconds(WindowInputHold::giveUpAfter).count()) + 5000));
    EXPECT_FALSE(hold.isHolding());
}
