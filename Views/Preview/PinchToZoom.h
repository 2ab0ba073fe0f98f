#pragma once

// Turns a trackpad pinch and Ctrl+wheel over a view into one-point steps of the editor font
// size setting, which every preview, the comparison and the editor follow. The step rule is a
// pure function (step) so it can be checked without a desktop; the filter feeds it the
// magnification accumulated since the gesture began (Qt delivers each pinch event as a delta)
// and forgets it when the gesture ends, so the next pinch counts from 1.0 again.
//
// install() watches the view and every widget inside it, including ones added later: scroll
// areas take wheel events in their viewports, which would never reach the view itself.

#include <QObject>
#include <QPointer>
#include <optional>

class AppSettings;
class QWidget;

class PinchToZoom final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PinchToZoom)

public:
    // A pinch has to move this far from the magnification of the last step to take another.
    static constexpr double stepThreshold = 0.08;
    // One notch of a common mouse wheel, in eighths of a degree.
    static constexpr int wheelNotch = 120;

    struct Step
    {
        double fontSize = 0;
        // The magnification at which this step was taken.
        double applied = 1;
        friend bool operator==(const Step &, const Step &) = default;
    };

    // One change of a pinch: magnification m since the gesture began, applied the
    // magnification of the last step. At most one step per change, however far m moved; none
    // while |m − applied| < stepThreshold. The size moves by one point, rounds half away from
    // zero and stays within 9…28.
    static std::optional<Step> step(double magnification, double applied, double fontSize);

    // Applies the pinch to view (and whatever it holds) for as long as view lives.
    static PinchToZoom *install(QWidget *view, AppSettings *settings);

    // The gesture's magnification since it began and that of its last step (1.0 between
    // gestures).
    double magnification() const { return m_magnification; }
    double applied() const { return m_applied; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PinchToZoom(QWidget *view, AppSettings *settings);
    void watch(QObject *object);
    void pinch(double delta);
    void endGesture();
    void wheel(int angleDelta);

    QPointer<AppSettings> m_settings;
    double m_magnification = 1;
    double m_applied = 1;
    int m_pendingWheel = 0;
};
