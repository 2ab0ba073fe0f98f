#include "GraphemeClusters.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace {

// The first window handed to the segmenter; it doubles only while one cluster fills it.
constexpr qsizetype initialWindow = 4096;

// Calls visit(position) for every cluster boundary after 0, in order, until visit answers false
// or the end of text (which is visited last). Each window starts on a boundary already found, so
// the segmenter never needs context from before it; the window's own end is not trusted as a
// boundary because the cluster may go on past it.
template<typename Visit>
void forEachBoundary(QStringView text, Visit visit)
{
    const qsizetype size = text.size();
    qsizetype start = 0;
    qsizetype window = initialWindow;
    while (start < size) {
        qsizetype end = std::min(size, start + window);
        if (end < size && text[end - 1].isHighSurrogate() && text[end].isLowSurrogate())
            --end; // never split a surrogate pair: the segmenter would see a lone surrogate
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data() + start, end - start);
        qsizetype lastInner = 0;
        for (qsizetype b = finder.toNextBoundary(); b != -1; b = finder.toNextBoundary()) {
            if (end < size && b == end - start)
                break;
            if (!visit(start + b))
                return;
            lastInner = b;
        }
        if (end == size)
            return;
        if (lastInner == 0) {
            window *= 2;
            continue;
        }
        start += lastInner;
        window = initialWindow;
    }
}

bool isPlainAscii(QStringView text)
{
    // Between two ASCII characters there is always a boundary, except inside CR LF.
    char16_t previous = 0;
    for (QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit >= 0x80 || (unit == u'\n' && previous == u'\r'))
            return false;
        previous = unit;
    }
    return true;
}

} // namespace

namespace GraphemeClusters {

qsizetype prefixLength(QStringView text, qsizetype count)
{
    if (count <= 0)
        return 0;
    qsizetype found = 0;
    qsizetype result = text.size();
    forEachBoundary(text, [&](qsizetype boundary) {
        if (++found < count)
            return true;
        result = boundary;
        return false;
    });
    return result;
}

qsizetype count(QStringView text)
{
    if (isPlainAscii(text))
        return text.size();
    qsizetype found = 0;
    forEachBoundary(text, [&](qsizetype) {
        ++found;
        return true;
    });
    return found;
}

bool isBoundary(QStringView text, qsizetype position)
{
    if (position <= 0 || position >= text.size())
        return position == 0 || position == text.size();
    bool result = false;
    forEachBoundary(text, [&](qsizetype boundary) {
        result = boundary == position;
        return boundary < position;
    });
    return result;
}

} // namespace GraphemeClusters
