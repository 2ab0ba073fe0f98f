/*
 * Wraps ICU's bidirectional algorithm for one line of text. ordered() runs ICU over the line with
 * a fixed base direction; the constructor keeps the resulting map from each UTF-16 unit to its
 * place from the left, and runsOf keeps the visual runs instead. On any ICU failure both keep
 * nothing, so a non-empty line is left with an empty map that isValid reports as failure. placesOf
 * answers from the stored map alone, without calling ICU again.
 */
#include "VisualOrder.h"

#include <unicode/ubidi.h>

#include <algorithm>
#include <memory>

namespace {

using Bidi = std::unique_ptr<UBiDi, decltype(&ubidi_close)>;

// The line ordered by ICU, or null.
Bidi ordered(QStringView line, bool rightToLeft)
{
    UErrorCode status = U_ZERO_ERROR;
    // The unique_ptr closes the ICU object on every return path, including the failures below.
    Bidi bidi(ubidi_openSized(int32_t(line.size()), 0, &status), &ubidi_close);
    if (U_FAILURE(status))
        return Bidi(nullptr, &ubidi_close);
    // ICU keeps a pointer to the line's units rather than a copy, so the line must outlive the
    // returned object, as it does in both callers. The explicit level fixes the base direction
    // instead of letting ICU guess it from the first strong character.
    ubidi_setPara(bidi.get(), reinterpret_cast<const UChar *>(line.utf16()), int32_t(line.size()),
                  rightToLeft ? UBIDI_RTL : UBIDI_LTR, nullptr, &status);
    if (U_FAILURE(status))
        return Bidi(nullptr, &ubidi_close);
    return bidi;
}

} // namespace

VisualOrder::VisualOrder(QStringView line, bool rightToLeft)
    : m_length(line.size())
{
    if (line.isEmpty())
        return;
    const Bidi bidi = ordered(line, rightToLeft);
    if (!bidi)
        return;
    UErrorCode status = U_ZERO_ERROR;
    // One entry per UTF-16 unit; ICU fills entry i with the place from the left of logical unit i.
    std::vector<std::int32_t> places(size_t(line.size()));
    ubidi_getLogicalMap(bidi.get(), places.data(), &status);
    if (U_FAILURE(status))
        return;
    // Stored only on success, so a failure leaves the map empty.
    m_places = std::move(places);
}

std::pair<qsizetype, qsizetype> VisualOrder::placesOf(qsizetype from, qsizetype to) const
{
    if (m_places.empty())
        return {0, 0};
    const qsizetype last = qsizetype(m_places.size()) - 1;
    from = std::clamp<qsizetype>(from, 0, last);
    // The end is forced past the start, so the range never comes out empty. For a line of 5 units,
    // from 7 and to 3 become 4 and 5, giving the last unit's place.
    to = std::clamp<qsizetype>(to, from + 1, last + 1);
    // Both the least and the greatest are searched for because, in a mixed line, the places of a
    // logical range are not in order.
    const auto [least, greatest] = std::minmax_element(m_places.begin() + from, m_places.begin() + to);
    return {*least, *greatest};
}

std::vector<VisualOrder::Run> VisualOrder::runsOf(QStringView line, bool rightToLeft)
{
    if (line.isEmpty())
        return {};
    const Bidi bidi = ordered(line, rightToLeft);
    if (!bidi)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t count = ubidi_countRuns(bidi.get(), &status);
    if (U_FAILURE(status))
        return {};
    std::vector<Run> runs;
    runs.reserve(size_t(count));
    for (int32_t index = 0; index < count; ++index) {
        int32_t start = 0;
        int32_t length = 0;
        // Runs are indexed from the left; start is the run's first logical unit.
        const UBiDiDirection direction = ubidi_getVisualRun(bidi.get(), index, &start, &length);
        runs.push_back({start, length, direction == UBIDI_RTL});
    }
    return runs;
}
