/*
 * Checks PinchToZoom in two ways: its pure step function, and its event filter installed on a
 * scroll area. step() takes the pinch's running magnification, the magnification at which the last
 * step was applied, and the current font size. It returns either nothing or a Step holding the new
 * size and the new applied magnification. The event tests send native zoom gestures and Ctrl+wheel
 * events and read the resulting font size from AppSettings.
 */
#include "Model/AppSettings.h"
#include "Views/Preview/PinchToZoom.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScrollArea>
#include <QTextBrowser>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// One row of the step table: the inputs to step() and the Step it should return, or nullopt for no
// change.
struct StepCase
{
    const char *name;
    double magnification;
    double applied;
    double fontSize;
    std::optional<PinchToZoom::Step> expected;
};

// A step comes once the magnification is 0.1 from the applied one, changes the size by one point
// however far past it the pinch went, and clamps at 9 and 28. A fractional size is rounded half
// away from zero before the step: 13.5 becomes 14, then 15 going up or 13 going down.
TEST(PinchToZoomTest, StepsOnePointPerChangeOncePastTheThreshold)
{
    const StepCase cases[] = {
            {"small move", 1.05, 1.0, 13, std::nullopt},
            {"threshold reached", 1.1, 1.0, 13, PinchToZoom::Step{14, 1.1}},
            {"only 0.05 past last step", 1.15, 1.1, 14, std::nullopt},
            {"again", 1.2, 1.1, 14, PinchToZoom::Step{15, 1.2}},
            {"back shrinks", 1.1, 1.2, 15, PinchToZoom::Step{14, 1.1}},
            {"one step for a big jump", 1.5, 1.0, 13, PinchToZoom::Step{14, 1.5}},
            {"top limit", 1.2, 1.0, 28, PinchToZoom::Step{28, 1.2}},
            {"bottom limit", 0.8, 1.0, 9, PinchToZoom::Step{9, 0.8}},
            {"half rounds away from zero up", 1.1, 1.0, 13.5, PinchToZoom::Step{15, 1.1}},
            {"half rounds away from zero down", 0.9, 1.0, 13.5, PinchToZoom::Step{13, 0.9}},
    };
    // The case name is streamed so that a failure names its row.
    for (const StepCase &c : cases)
        EXPECT_EQ(PinchToZoom::step(c.magnification, c.applied, c.fontSize), c.expected) << c.name;
}

// Starts at 13 pt, with the filter installed on a scroll area that has a content widget.
class PinchToZoomEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings = std::make_unique<AppSettings>(home.path() + QStringLiteral("/settings.ini"));
        settings->setFontSize(13);
        view = std::make_unique<QScrollArea>();
        view->setWidget(new QWidget);
        // install() returns the filter, so the tests can read its running state.
        filter = PinchToZoom::install(view.get(), settings.get());
    }

    void gesture(QWidget *target, Qt::NativeGestureType type, double value)
    {
        // The value is the zoom delta this event adds to the pinch's magnification.
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, QPointF(5, 5), QPointF(5, 5),
                                  QPointF(5, 5), value, QPointF());
        QApplication::sendEvent(target, &event);
    }

    void wheel(QWidget *target, int delta, Qt::KeyboardModifiers modifiers)
    {
        // A vertical angle delta only; 120 is one wheel notch.
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }

    TestSupport::TemporaryHome home;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<QScrollArea> view;
    PinchToZoom *filter = nullptr;
};

// Deltas add up: 1.05 gives no step, 1.10 gives 14, 1.15 is only 0.05 past the applied 1.1, and
// −0.15 brings it to 1.0, which is 0.1 below 1.1, so 13. Ending the gesture resets both values to
// 1.
TEST_F(PinchToZoomEventsTest, APinchAddsItsDeltasAndStartsAgainAfterItEnds)
{
    QWidget *inner = view->viewport();
    gesture(inner, Qt::BeginNativeGesture, 0);
    gesture(inner, Qt::ZoomNativeGesture, 0.05);
    EXPECT_EQ(settings->fontSize(), 13);
    gesture(inner, Qt::ZoomNativeGesture, 0.05);
    EXPECT_EQ(settings->fontSize(), 14);
    gesture(inner, Qt::ZoomNativeGesture, 0.05);
    EXPECT_EQ(settings->fontSize(), 14);
    gesture(inner, Qt::ZoomNativeGesture, -0.15);
    EXPECT_EQ(settings->fontSize(), 13);
    gesture(inner, Qt::EndNativeGesture, 0);
    EXPECT_EQ(filter->magnification(), 1);
    EXPECT_EQ(filter->applied(), 1);

    // Counted from 1.0 again.
    gesture(inner, Qt::ZoomNativeGesture, 0.05);
    EXPECT_EQ(settings->fontSize(), 13);
    gesture(inner, Qt::ZoomNativeGesture, 0.05);
    EXPECT_EQ(settings->fontSize(), 14);
}

// Ctrl+wheel steps once per 120 units, and two −60 halves add up to one step. A child created
// after install() is still handled.
TEST_F(PinchToZoomEventsTest, CtrlWheelStepsPerNotchInWidgetsAddedLater)
{
    auto *later = new QWidget(view->widget());
    wheel(later, 120, Qt::ControlModifier);
    EXPECT_EQ(settings->fontSize(), 14);
    wheel(later, -60, Qt::ControlModifier);
    EXPECT_EQ(settings->fontSize(), 14);
    wheel(later, -60, Qt::ControlModifier);
    EXPECT_EQ(settings->fontSize(), 13);
    // Without Ctrl the wheel scrolls and the size stays.
    wheel(view->viewport(), -240, Qt::NoModifier);
    EXPECT_EQ(settings->fontSize(), 13);

    // A text browser added later zooms its own font on Ctrl+wheel unless the pinch comes first.
    auto *browser = new QTextBrowser(view->widget());
    // Lets the events for the new browser run before the wheel reaches it.
    QCoreApplication::processEvents();
    wheel(browser->viewport(), 120, Qt::ControlModifier);
    // The shared font size changes, not only the browser's own zoom.
    EXPECT_EQ(settings->fontSize(), 14);
}

} // namespace
