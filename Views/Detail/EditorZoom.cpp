/*
 * Steps the text size by one whole pixel, clamped: 12.4 stepped up gives round(13.4) = 13.
 */
#include "EditorZoom.h"

#include <algorithm>
#include <cmath>

namespace EditorZoom {

double steppedSize(double size, int step)
{
    const double next = std::round(step >= 1 ? size + 1 : size - 1);
    return std::clamp(next, minimumSize, maximumSize);
}

int percentage(double size)
{
    return int(std::lround(size / defaultSize * 100));
}

} // namespace EditorZoom
