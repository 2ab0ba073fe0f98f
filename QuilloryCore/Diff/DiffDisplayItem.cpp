#include "DiffDisplayItem.h"

#include <algorithm>
#include <vector>

QString DiffDisplayItem::id() const
{
    if (m_row)
        return QLatin1Char('r') + QString::number(m_row->id());
    return QLatin1Char('c') + QString::number(m_collapsedID);
}

QList<DiffDisplayItem::Entry> DiffDisplayItem::entries(const QList<DiffRow> &rows, qsizetype context,
                                                      const QSet<qsizetype> &expanded)
{
    Q_ASSERT(context >= 0);
    const qsizetype count = rows.size();
    // Clamped so that c ± context cannot overflow whatever the caller passes.
    context = std::clamp<qsizetype>(context, 0, count);

    // Changes come in row order, so each window starts where the previous one ended at the
    // latest: marking the visible rows is linear whatever the context.
    std::vector<bool> visible(size_t(count), false);
    bool hasChange = false;
    qsizetype markedUntil = 0;
    for (qsizetype c = 0; c < count; ++c) {
        if (rows[c].kind() == DiffRow::Kind::unchanged)
            continue;
        hasChange = true;
        const qsizetype last = std::min(c + context, count - 1);
        for (qsizetype p = std::max({c - context, markedUntil, qsizetype(0)}); p <= last; ++p)
            visible[size_t(p)] = true;
        markedUntil = std::max(markedUntil, last + 1);
    }

    QList<Entry> result;
    if (!hasChange) {
        result.reserve(count);
        for (qsizetype p = 0; p < count; ++p)
            result.append({p, 0});
        return result;
    }

    // Folds a hidden run only when it saves at least one line over showing it.
    constexpr qsizetype minimumFoldedRun = 4;
    qsizetype p = 0;
    while (p < count) {
        if (visible[size_t(p)]) {
            result.append({p, 0});
            ++p;
            continue;
        }
        qsizetype end = p;
        while (end < count && !visible[size_t(end)])
            ++end;
        if (end - p >= minimumFoldedRun && !expanded.contains(rows[p].id())) {
            result.append({p, end - p});
        } else {
            for (qsizetype q = p; q < end; ++q)
                result.append({q, 0});
        }
        p = end;
    }
    return result;
}

QList<DiffDisplayItem> DiffDisplayItem::items(const QList<DiffRow> &rows, qsizetype context,
                                              const QSet<qsizetype> &expanded)
{
    const QList<Entry> list = entries(rows, context, expanded);
    QList<DiffDisplayItem> result;
    result.reserve(list.size());
    for (const Entry &entry : list) {
        if (entry.isCollapsed())
            result.append(collapsed(rows[entry.row].id(), entry.foldedCount));
        else
            result.append(fromRow(rows[entry.row]));
    }
    return result;
}
