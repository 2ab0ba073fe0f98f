#pragma once

// The editor's text size rules shared by the zoom buttons, the pinch on the text view and the
// wheel: sizes in whole logical pixels from 9 to 28, a default of 13, and the percentage of the
// default that the status bar shows.

namespace EditorZoom {

constexpr double minimumSize = 9;
constexpr double maximumSize = 28;
constexpr double defaultSize = 13;

// The size one step up (step > 0) or down (otherwise) from size, rounded half away from zero
// and kept within the limits.
double steppedSize(double size, int step);
// round(size / 13 × 100), half away from zero.
int percentage(double size);

} // namespace EditorZoom
