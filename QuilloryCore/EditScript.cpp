#include "EditScript.h"

#include <QHash>
#include <QString>

#include <unicode/unorm2.h>

#include <algorithm>
#include <vector>

namespace {

// Gives every distinct string (up to canonical equivalence) a small integer, so that the search
// compares integers. Strings already in decomposed form, the common case, are keyed by a view of
// themselves without a copy.
class CanonicalInterner final
{
public:
    CanonicalInterner()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_nfd = unorm2_getNFDInstance(&status);
        Q_ASSERT(U_SUCCESS(status));
    }

    int idOf(QStringView text)
    {
        const QStringView key = decomposed(text);
        const auto found = m_ids.constFind(key);
        if (found != m_ids.cend())
            return *found;
        const int id = int(m_ids.size());
        m_ids.insert(key, id);
        return id;
    }

    int count() const { return int(m_ids.size()); }

private:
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
    QHash<QStringView, int> m_ids;
    std::vector<QString> m_decomposedTexts;
};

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
        }
        Q_UNREACHABLE();
        return snake;
    }

    bool isCancelled() const { return m_cancelled && m_cancelled->load(std::memory_order_relaxed); }

    const std::vector<int> &m_a;
    const std::vector<int> &m_b;
    std::vector<bool> &m_removed;
    std::vector<bool> &m_inserted;
    std::vector<qsizetype> m_forward;
    std::vector<qsizetype> m_backward;
    qsizetype m_offset = 0;
    const std::atomic_bool *m_cancelled = nullptr;
};

} // namespace

EditScript EditScript::between(const QList<QStringView> &from, const QList<QStringView> &to,
                               const std::atomic_bool *cancelled)
{
    EditScript script;
    script.m_removed.assign(size_t(from.size()), false);
    script.m_inserted.assign(size_t(to.size()), false);

    CanonicalInterner interner;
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
