#pragma once

// The length of a text in code points, which the previews use to size monospaced columns:
// user-perceived length is not needed for a width estimate, and code points are close enough
// and cost nothing to count.

#include <QStringView>

namespace CodePoints {

qsizetype count(QStringView text);

} // namespace CodePoints
