#include "EditScript.h"

#include <QString>

#include <unicode/unorm2.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Gives every distinct string (up to canonical equivalence) a small integer, so that the search
// compares integers. Strings already in decomposed form, the common case, are keyed by a view of
// themselves without a copy. Code units below U+00C0 have no canonical decomposition and no
// combining class, so a line made only of them is decomposed as it stands: one pass over it both
// proves that and hashes it, and the normaliser sees only the other lines.
class CanonicalInterner final
{
public:
    explicit CanonicalInterner(qsizetype expected)
    {
        UErrorCode status = U_ZERO_ERROR;
        m_nfd = unorm2_getNFDInstance(&status);
        Q_ASSERT(U_SUCCESS(status));
        size_t capacity = 16;
        while (capacity < size_t(expected) * 2)
            capacity *= 2;
        m_slots.assign(capacity, Slot{0, -1});
        m_keys.reserve(size_t(expected));
    }

    int idOf(QStringView text)
    {
        // One hash for both kinds of key: a decomposition can end below U+00C0 (the Kelvin sign
        // becomes K) and must then meet the line that has the K itself.
        QStringView key = text;
        char16_t highest = 0;
        quint64 hash = hashOf(text, highest);
        if (highest >= 0xC0) {
            key = decomposed(text);
            if (key.utf16() != text.utf16())
                hash = hashOf(key, highest);
        }
        const size_t mask = m_slots.size() - 1;
        for (size_t at = size_t(hash) & mask;; at = (at + 1) & mask) {
            Slot &slot = m_slots[at];
            if (slot.id < 0) {
                slot = Slot{hash, int(m_keys.size())};
                m_keys.push_back(key);
                if (m_keys.size() * 2 > m_slots.size())
                    grow();
                return int(m_keys.size()) - 1;
            }
            if (slot.hash == hash && m_keys[size_t(slot.id)] == key)
                return slot.id;
        }
    }

    int count() const { return int(m_keys.size()); }

private:
    struct Slot
    {
        quint64 hash;
        int id;
    };

    static quint64 mix(quint64 hash, quint64 value)
    {
        hash = (hash ^ value) * 0x9E3779B97F4A7C15ull;
        return hash ^ (hash >> 29);
    }

    // Hashes the text and gives the bits of all its code units ORed together (below U+00C0
    // exactly when every unit is).
    static quint64 hashOf(QStringView text, char16_t &seen)
    {
        const char16_t *units = text.utf16();
        const qsizetype size = text.size();
        quint64 h = quint64(size);
        seen = 0;
        qsizetype i = 0;
        // Four code units at a time.
        for (; i + 4 <= size; i += 4) {
            quint64 word;
            std::memcpy(&word, units + i, sizeof word);
            seen |= char16_t(units[i] | units[i + 1] | units[i + 2] | units[i + 3]);
            h = mix(h, word);
        }
        for (; i < size; ++i) {
            seen |= units[i];
            h = mix(h, units[i]);
        }
        return h;
    }

    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2, Slot{0, -1});
        old.swap(m_slots);
        const size_t mask = m_slots.size() - 1;
        for (const Slot &slot : old) {
            if (slot.id < 0)
                continue;
            size_t at = size_t(slot.hash) & mask;
            while (m_slots[at].id >= 0)
                at = (at + 1) & mask;
            m_slots[at] = slot;
        }
    }

    QStringView decomposed(QStringView text)
    {
        const auto *source = reinterpret_cast<const UChar *>(text.utf16());
        const auto length = int32_t(text.size());
        UErrorCode status = U_ZERO_ERROR;
        if (unorm2_spanQuickCheckYes(m_nfd, source, length, &status) == length && U_SUCCESS(status))
            return text;
        // A decomposition takes at most a few code units per code unit; retry with the exact
        // size when the first guess was short.
        QString buffer(text.size() * 3 + 8, Qt::Uninitialized);
        status = U_ZERO_ERROR;
        int32_t written = unorm2_normalize(m_nfd, source, length, reinterpret_cast<UChar *>(buffer.data()),
                                           int32_t(buffer.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            buffer.resize(written);
            status = U_ZERO_ERROR;
            written = unorm2_normalize(m_nfd, source, length, reinterpret_cast<UChar *>(buffer.data()),
                                       int32_t(buffer.size()), &status);
        }
        if (U_FAILURE(status))
            return text;
        buffer.truncate(written);
        // Moving a QString keeps its characters where they are, so the views stay valid as
        // the list grows.
        m_decomposedTexts.push_back(std::move(buffer));
        return m_decomposedTexts.back();
    }

    const UNormalizer2 *m_nfd = nullptr;
    std::vector<Slot> m_slots;
    std::vector<QStringView> m_keys;
    std::vector<QString> m_decomposedTexts;
};

// The edit cost after which one box's search gives up being shortest. Every box of a shortest
// search is cheap when the texts are near each other; the cost explodes only for long texts far
// apart where most lines match somewhere (a small vocabulary of lines), which the limit keeps
// to about (N + M) × limit steps in all, so that such a pair takes a second or two, not minutes.
// Texts less than twice the limit apart never reach it and get a shortest script.
qsizetype costLimitFor(qsizetype elements)
{
    constexpr qsizetype largestLimit = 4096;
    constexpr qsizetype smallestLimit = 256;
    constexpr qsizetype totalSteps = 200'000'000;
    return std::clamp<qsizetype>(totalSteps / std::max<qsizetype>(elements, 1), smallestLimit, largestLimit);
}

// Myers's O(ND) search in linear space: the middle snake of a box splits it into two boxes
// whose edit distances add up to the box's own, until the boxes are trivial. The boxes wait on
// an explicit stack, so no input can exhaust the call stack.
class MiddleSnakeSearch final
{
public:
    MiddleSnakeSearch(const std::vector<int> &a, const std::vector<int> &b, std::vector<bool> &removed,
                      std::vector<bool> &inserted, const std::atomic_bool *cancelled)
        : m_a(a)
        , m_b(b)
        , m_removed(removed)
        , m_inserted(inserted)
        , m_cancelled(cancelled)
    {
        // The furthest-reaching points per diagonal, forward and on the reversed sequences;
        // one pair of arrays sized for the whole box serves every smaller box after it.
        const qsizetype maxD = (qsizetype(a.size() + b.size()) + 1) / 2;
        m_offset = maxD + 1;
        m_costLimit = costLimitFor(qsizetype(a.size() + b.size()));
        m_forward.assign(size_t(2 * maxD + 3), -1);
        m_backward.assign(size_t(2 * maxD + 3), -1);
    }

    void run()
    {
        std::vector<Box> pending{{0, qsizetype(m_a.size()), 0, qsizetype(m_b.size())}};
        while (!pending.empty()) {
            if (isCancelled())
                return;
            Box box = pending.back();
            pending.pop_back();
            while (box.a0 < box.a1 && box.b0 < box.b1 && m_a[size_t(box.a0)] == m_b[size_t(box.b0)]) {
                ++box.a0;
                ++box.b0;
            }
            while (box.a0 < box.a1 && box.b0 < box.b1
                   && m_a[size_t(box.a1 - 1)] == m_b[size_t(box.b1 - 1)]) {
                --box.a1;
                --box.b1;
            }
            if (box.a0 == box.a1) {
                std::fill(m_inserted.begin() + box.b0, m_inserted.begin() + box.b1, true);
                continue;
            }
            if (box.b0 == box.b1) {
                std::fill(m_removed.begin() + box.a0, m_removed.begin() + box.a1, true);
                continue;
            }
            const Snake snake = middleSnake(box);
            pending.push_back({box.a0, box.a0 + snake.x0, box.b0, box.b0 + snake.y0});
            pending.push_back({box.a0 + snake.x1, box.a1, box.b0 + snake.y1, box.b1});
        }
    }

private:
    struct Box
    {
        qsizetype a0, a1, b0, b1;
    };
    // A run of matches from (x0, y0) to (x1, y1), relative to its box, that lies on a shortest
    // path through the box.
    struct Snake
    {
        qsizetype x0, y0, x1, y1;
    };

    // One round of furthest-reaching points on the diagonals −d … d (k = x − y). Only moves that
    // stay inside the box count: an off-grid point could fake an overlap of the two searches.
    // at(x, y) compares element x of the first sequence with element y of the second in this
    // direction. onDiagonal(k, x0, x1) sees each diagonal's snake and returns true to stop.
    template<typename Match, typename Found>
    static bool advance(qsizetype *v, qsizetype d, qsizetype n, qsizetype m, Match at, Found onDiagonal)
    {
        if (d > 0) {
            v[-d - 1] = -1;
            v[d + 1] = -1;
        }
        for (qsizetype k = -d; k <= d; k += 2) {
            qsizetype x = -1;
            const qsizetype down = v[k + 1];
            if (down >= 0 && down - k <= m)
                x = down;
            const qsizetype right = v[k - 1];
            if (right >= 0 && right + 1 <= n && right + 1 > x)
                x = right + 1;
            if (x < 0) {
                v[k] = -1;
                continue;
            }
            const qsizetype start = x;
            while (x < n && x - k < m && at(x, x - k))
                ++x;
            v[k] = x;
            if (onDiagonal(k, start, x))
                return true;
        }
        return false;
    }

    Snake middleSnake(const Box &box)
    {
        const int *a = m_a.data() + box.a0;
        const int *b = m_b.data() + box.b0;
        const qsizetype n = box.a1 - box.a0;
        const qsizetype m = box.b1 - box.b0;
        const qsizetype delta = n - m;
        const bool odd = (delta & 1) != 0;
        qsizetype *forward = m_forward.data() + m_offset;
        qsizetype *backward = m_backward.data() + m_offset;
        const auto forwardAt = [a, b](qsizetype x, qsizetype y) { return a[x] == b[y]; };
        const auto backwardAt = [a, b, n, m](qsizetype x, qsizetype y) { return a[n - 1 - x] == b[m - 1 - y]; };

        Snake snake{0, 0, 0, 0};
        // Seeds: a virtual point one step before each start, so that round 0 begins there.
        forward[1] = backward[1] = 0;
        forward[-1] = backward[-1] = -1;
        const qsizetype maxD = (n + m + 1) / 2;
        for (qsizetype d = 0; d <= maxD; ++d) {
            if ((d & 63) == 63 && isCancelled())
                return {0, 0, 0, 0};
            // Odd delta: the paths meet after the forward round d and the backward round d − 1.
            const bool metForward = advance(forward, d, n, m, forwardAt, [&](qsizetype k, qsizetype x0, qsizetype x1) {
                const qsizetype kb = delta - k;
                if (!odd || kb < -(d - 1) || kb > d - 1 || backward[kb] < 0 || x1 + backward[kb] < n)
                    return false;
                snake = {x0, x0 - k, x1, x1 - k};
                return true;
            });
            if (metForward)
                return snake;
            // Even delta: they meet after both rounds d.
            const bool metBackward = advance(backward, d, n, m, backwardAt, [&](qsizetype kb, qsizetype x0, qsizetype x1) {
                const qsizetype k = delta - kb;
                if (odd || k < -d || k > d || forward[k] < 0 || forward[k] + x1 < n)
                    return false;
                snake = {n - x1, m - (x1 - kb), n - x0, m - (x0 - kb)};
                return true;
            });
            if (metBackward)
                return snake;
            if (d >= m_costLimit) {
                if (const std::optional<Snake> split = furthestPoint(forward, backward, d, n, m))
                    return *split;
            }
        }
        Q_UNREACHABLE();
        return snake;
    }

    // Past the cost limit the search splits the box at the point either direction reached
    // furthest (by x + y from its own corner): both halves are then compared on their own, and
    // the script, still a valid one, is no longer sure to be shortest.
    static std::optional<Snake> furthestPoint(const qsizetype *forward, const qsizetype *backward, qsizetype d,
                                              qsizetype n, qsizetype m)
    {
        qsizetype forwardBest = -1, forwardX = 0, forwardY = 0;
        qsizetype backwardBest = -1, backwardX = 0, backwardY = 0;
        for (qsizetype k = -d; k <= d; k += 2) {
            const qsizetype x = forward[k];
            if (x >= 0 && 2 * x - k > forwardBest) {
                forwardBest = 2 * x - k;
                forwardX = x;
                forwardY = x - k;
            }
            const qsizetype xb = backward[k];
            if (xb >= 0 && 2 * xb - k > backwardBest) {
                backwardBest = 2 * xb - k;
                backwardX = n - xb;
                backwardY = m - (xb - k);
            }
        }
        const bool useForward = forwardBest >= backwardBest;
        const qsizetype x = useForward ? forwardX : backwardX;
        const qsizetype y = useForward ? forwardY : backwardY;
        // A corner would split nothing off.
        if ((x == 0 && y == 0) || (x == n && y == m))
            return std::nullopt;
        return Snake{x, y, x, y};
    }

    bool isCancelled() const { return m_cancelled && m_cancelled->load(std::memory_order_relaxed); }

    const std::vector<int> &m_a;
    const std::vector<int> &m_b;
    std::vector<bool> &m_removed;
    std::vector<bool> &m_inserted;
    std::vector<qsizetype> m_forward;
    std::vector<qsizetype> m_backward;
    qsizetype m_offset = 0;
    qsizetype m_costLimit = 0;
    const std::atomic_bool *m_cancelled = nullptr;
};

} // namespace

EditScript EditScript::between(const QList<QStringView> &from, const QList<QStringView> &to,
                               const std::atomic_bool *cancelled)
{
    EditScript script;
    script.m_removed.assign(size_t(from.size()), false);
    script.m_inserted.assign(size_t(to.size()), false);

    CanonicalInterner interner(from.size() + to.size());
    std::vector<int> fromIDs, toIDs;
    fromIDs.reserve(size_t(from.size()));
    toIDs.reserve(size_t(to.size()));
    for (QStringView element : from)
        fromIDs.push_back(interner.idOf(element));
    for (QStringView element : to)
        toIDs.push_back(interner.idOf(element));

    // An element that occurs on one side only is removed (or inserted) by every script, so
    // leaving such elements out of the search keeps its result shortest and makes unrelated
    // texts cheap: the search then runs only over elements the two sides share.
    std::vector<quint8> sides(size_t(interner.count()), 0);
    for (int id : fromIDs)
        sides[size_t(id)] |= 1;
    for (int id : toIDs)
        sides[size_t(id)] |= 2;
    struct Shared
    {
        std::vector<int> ids;
        std::vector<qsizetype> positions;
    };
    const auto keepShared = [&sides](const std::vector<int> &ids, std::vector<bool> &onlyHere) {
        Shared shared;
        for (size_t i = 0; i < ids.size(); ++i) {
            if (sides[size_t(ids[i])] == 3) {
                shared.ids.push_back(ids[i]);
                shared.positions.push_back(qsizetype(i));
            } else {
                onlyHere[i] = true;
            }
        }
        return shared;
    };
    const Shared sharedFrom = keepShared(fromIDs, script.m_removed);
    const Shared sharedTo = keepShared(toIDs, script.m_inserted);

    std::vector<bool> removed(sharedFrom.ids.size(), false);
    std::vector<bool> inserted(sharedTo.ids.size(), false);
    MiddleSnakeSearch(sharedFrom.ids, sharedTo.ids, removed, inserted, cancelled).run();
    const auto markBack = [](const std::vector<bool> &flags, const Shared &shared, std::vector<bool> &marks) {
        for (size_t i = 0; i < flags.size(); ++i)
            if (flags[i])
                marks[size_t(shared.positions[i])] = true;
    };
    markBack(removed, sharedFrom, script.m_removed);
    markBack(inserted, sharedTo, script.m_inserted);
    return script;
}
