#include "CaseFoldSearch.h"

#include <QChar>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int unitCount = 0x10000;
// Candidates are filtered by comparing a block against every unit that folds like the needle's
// first (and last) unit; Unicode's largest such groups in the BMP have four members (the forms
// of theta, of iota). A larger group falls back to the unit-by-unit scan.
constexpr qsizetype maxVariants = 4;

struct FoldTables
{
    std::array<char16_t, unitCount> fold;
    // The next unit with the same folding, going round each group.
    std::array<char16_t, unitCount> next;
};

const FoldTables &tables()
{
    static const std::unique_ptr<const FoldTables> built = [] {
        auto t = std::make_unique<FoldTables>();
        std::vector<int> first(unitCount, -1);
        std::vector<int> last(unitCount, -1);
        for (int u = 0; u < unitCount; ++u) {
            // A surrogate folds only as part of a pair; alone it is itself, as in Qt.
            const char32_t folded = QChar::isSurrogate(char32_t(u)) ? char32_t(u) : QChar::toCaseFolded(char32_t(u));
            Q_ASSERT(folded < char32_t(unitCount));
            const char16_t f = char16_t(folded);
            t->fold[u] = f;
            if (first[f] < 0) {
                first[f] = u;
                t->next[u] = char16_t(u);
            } else {
                t->next[u] = char16_t(first[f]);
                t->next[last[f]] = char16_t(u);
            }
            last[f] = u;
        }
        return t;
    }();
    return *built;
}

template<typename Unit>
struct Needle
{
    QVarLengthArray<char16_t, 64> folded;
    // Every unit a text of this kind can hold that folds like the first (last) needle unit;
    // empty when there are too many to compare at once.
    QVarLengthArray<Unit, maxVariants> firstVariants;
    QVarLengthArray<Unit, maxVariants> lastVariants;
};

// The units of the needle unit's group that a Unit can hold; false when there are more than
// maxVariants (out is then cleared).
template<typename Unit>
bool collectVariants(char16_t unit, QVarLengthArray<Unit, maxVariants> &out, const FoldTables &t)
{
    char16_t u = unit;
    do {
        if (u <= std::numeric_limits<Unit>::max()) {
            if (out.size() == maxVariants) {
                out.clear();
                return false;
            }
            out.append(Unit(u));
        }
        u = t.next[u];
    } while (u != unit);
    return true;
}

// Whether some text of this kind can hold the needle at all; fills needle.
template<typename Unit>
bool prepare(QStringView text, Needle<Unit> &needle, const FoldTables &t)
{
    needle.folded.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        needle.folded[i] = t.fold[u];
        if constexpr (sizeof(Unit) == 1) {
            // A needle unit that no Latin-1 character folds like can never match.
            bool reachable = false;
            char16_t v = u;
            do {
                reachable = v <= 0xFF;
                v = t.next[v];
            } while (!reachable && v != u);
            if (!reachable)
                return false;
        }
    }
    if (!collectVariants(text.front().unicode(), needle.firstVariants, t)
        || !collectVariants(text.back().unicode(), needle.lastVariants, t)) {
        needle.firstVariants.clear();
        needle.lastVariants.clear();
    }
    return true;
}

template<typename Unit>
bool matchesAt(const Unit *text, const Needle<Unit> &needle, const FoldTables &t)
{
    for (qsizetype i = 0; i < needle.folded.size(); ++i) {
        if (t.fold[text[i]] != needle.folded[i])
            return false;
    }
    return true;
}

#if defined(__SSE2__)
__m128i splat(uchar u)
{
    return _mm_set1_epi8(char(u));
}
__m128i splat(char16_t u)
{
    return _mm_set1_epi16(short(u));
}
template<typename Unit>
__m128i equal(__m128i a, __m128i b)
{
    if constexpr (sizeof(Unit) == 1)
        return _mm_cmpeq_epi8(a, b);
    else
        return _mm_cmpeq_epi16(a, b);
}
// The units a block is compared with, as many as maxVariants (repeating the last).
struct Variants
{
    __m128i units[maxVariants];
};
template<typename Unit>
__m128i equalsAny(__m128i block, const Variants &v)
{
    const __m128i *variants = v.units;
    return _mm_or_si128(_mm_or_si128(equal<Unit>(block, variants[0]), equal<Unit>(block, variants[1])),
                        _mm_or_si128(equal<Unit>(block, variants[2]), equal<Unit>(block, variants[3])));
}
template<typename Unit>
Variants splatAll(const QVarLengthArray<Unit, maxVariants> &variants)
{
    Variants result;
    for (qsizetype i = 0; i < maxVariants; ++i)
        result.units[i] = splat(variants[std::min(i, variants.size() - 1)]);
    return result;
}

// Scans whole blocks, comparing the units where a match would start and end with every unit
// folding like the needle's first and last; returns where the scan stopped, or -1 on a match.
template<typename Unit>
qsizetype scanBlocks(const Unit *text, qsizetype size, const Needle<Unit> &needle, const FoldTables &t)
{
    constexpr qsizetype lanes = 16 / sizeof(Unit);
    const qsizetype lastOffset = needle.folded.size() - 1;
    const auto first = splatAll(needle.firstVariants);
    const auto last = splatAll(needle.lastVariants);
    qsizetype p = 0;
    for (; p + lanes + lastOffset <= size; p += lanes) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + p));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + p + lastOffset));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(equalsAny<Unit>(starts, first),
                                                                 equalsAny<Unit>(ends, last))));
        if constexpr (sizeof(Unit) == 2)
            mask &= 0x5555u; // one bit per unit
        while (mask) {
            const qsizetype lane = std::countr_zero(mask) / qsizetype(sizeof(Unit));
            if (matchesAt(text + p + lane, needle, t))
                return -1;
            mask &= mask - 1;
        }
    }
    return p;
}
#endif

template<typename Unit>
bool find(const Unit *text, qsizetype size, const Needle<Unit> &needle, const FoldTables &t)
{
    const qsizetype length = needle.folded.size();
    qsizetype p = 0;
#if defined(__SSE2__)
    if (!needle.firstVariants.isEmpty()) {
        p = scanBlocks(text, size, needle, t);
        if (p < 0)
            return true;
    }
#endif
    const char16_t first = needle.folded.front();
    const char16_t last = needle.folded.back();
    for (; p + length <= size; ++p) {
        if (t.fold[text[p]] == first && t.fold[text[p + length - 1]] == last && matchesAt(text + p, needle, t))
            return true;
    }
    return false;
}

bool hasSurrogate(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
}

} // namespace

bool CaseFoldSearch::containsLatin1(QByteArrayView text, QStringView needle)
{
    if (needle.isEmpty())
        return true;
    if (needle.size() > text.size())
        return false;
    // A surrogate folds to itself or, in a pair, to a code point beyond the BMP, which no
    // Latin-1 character folds to.
    if (hasSurrogate(needle))
        return false;
    const FoldTables &t = tables();
    Needle<uchar> prepared;
    if (!prepare(needle, prepared, t))
        return false;
    return find(reinterpret_cast<const uchar *>(text.data()), text.size(), prepared, t);
}

bool CaseFoldSearch::contains(QStringView text, QStringView needle)
{
    if (needle.isEmpty())
        return true;
    if (needle.size() > text.size())
        return false;
    // Qt folds a surrogate in the text with the unit before it; such needles are rare enough
    // to leave to Qt.
    if (hasSurrogate(needle))
        return text.contains(needle, Qt::CaseInsensitive);
    const FoldTables &t = tables();
    Needle<char16_t> prepared;
    prepare(needle, prepared, t);
    return find(reinterpret_cast<const char16_t *>(text.utf16()), text.size(), prepared, t);
}
