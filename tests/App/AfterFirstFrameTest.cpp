/*
 * Tests that AfterFirstFrame::call runs its callback once, only after the window has painted,
 * never on later paints, and not at all when the window dies before it is exposed.
 */
#include "App/AfterFirstFrame.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPaintEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class CountingWidget final : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

// Runs the event loop until the condition holds; the deadline only keeps a fault from hanging.
template<typename Condition>
bool processEventsUntil(Condition condition)
{
    const QDeadlineTimer deadline(5000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

} // namespace

TEST(AfterFirstFrameTest, CallsOnceAfterTheFirstExposedPaintAndNeverAgain)
{
    CountingWidget window;
    window.resize(200, 100);
    int calls = 0;
    int paintsAtCall = -1;
    window.show();
    AfterFirstFrame::call(&window, [&] {
        ++calls;
        paintsAtCall = window.paints;
    });
    // The call must not run at once, even though the window is already shown.
    EXPECT_EQ(calls, 0);

    ASSERT_TRUE(processEventsUntil([&] { return calls == 1; }));
    EXPECT_GE(paintsAtCall, 1);

    // A second exposure and paint; the extra processEvents afterwards gives a stray second call
    // time to arrive.
    window.hide();
    window.show();
    window.update();
    ASSERT_TRUE(processEventsUntil([&] { return window.paints > paintsAtCall; }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(calls, 1);
}

TEST(AfterFirstFrameTest, AWindowGoneBeforeItsExposureTakesTheCallWithIt)
{
    int calls = 0;
    {
        CountingWidget window;
        window.show();
        AfterFirstFrame::call(&window, [&] { ++calls; });
    }
    // Events are drained after the window is gone, so any queued call would have run by now.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(calls, 0);
}
