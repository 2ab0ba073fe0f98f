/*
 * Counts every UTF-16 unit except low surrogates, so a surrogate pair counts once.
 */
#include "CodePoints.h"

namespace CodePoints {

qsizetype count(QStringView text)
{
    qsizetype count = 0;
    for (const QChar unit : text)
        count += unit.isLowSurrogate() ? 0 : 1;
    return count;
}

} // namespace CodePoints
