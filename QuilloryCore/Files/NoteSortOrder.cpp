#include "NoteSortOrder.h"

#include "QuilloryCore/Support/RawValueTable.h"

#include <algorithm>
#include <numeric>

namespace {

const RawValueTable<NoteSortOrder, 4> orderTable("NoteSortOrder", {{
    {u"created", QT_TRANSLATE_NOOP("NoteSortOrder", "Data di creazione")},
    {u"modified", QT_TRANSLATE_NOOP("NoteSortOrder", "Ultima modifica")},
    {u"title", QT_TRANSLATE_NOOP("NoteSortOrder", "Titolo")},
    {u"manual", QT_TRANSLATE_NOOP("NoteSortOrder", "Manuale (trascinando)")},
}});

// The date an order compares first, with its nanoseconds beyond the millisecond, or none for
// the title order.
std::optional<std::pair<const QDateTime &, qint32>> orderDate(NoteSortOrder order, const NoteSortKey &key)
{
    switch (order.value()) {
    case NoteSortOrder::created:
    case NoteSortOrder::manual:
        return {{key.created, key.createdNanoseconds}};
    case NoteSortOrder::modified:
        return {{key.modified, key.modifiedNanoseconds}};
    case NoteSortOrder::title:
        break;
    }
    return std::nullopt;
}

// The date part of the comparison: newer first. Empty when the dates are equal (or not compared)
// and the title has to decide.
std::optional<bool> newerFirst(NoteSortOrder order, const NoteSortKey &a, const NoteSortKey &b)
{
    const auto dateA = orderDate(order, a);
    if (!dateA)
        return std::nullopt;
    const auto dateB = orderDate(order, b);
    if (dateA->first != dateB->first)
        return dateA->first > dateB->first;
    if (dateA->second != dateB->second)
        return dateA->second > dateB->second;
    return std::nullopt;
}

} // namespace

std::optional<NoteSortOrder> NoteSortOrder::fromRawValue(QStringView raw)
{
    return orderTable.fromRawValue(raw);
}

const QList<NoteSortOrder> &NoteSortOrder::allCases()
{
    static const QList<NoteSortOrder> cases = orderTable.allCases();
    return cases;
}

QString NoteSortOrder::rawValue() const
{
    return orderTable.rawValue(*this);
}

QString NoteSortOrder::displayName() const
{
    return orderTable.displayName(*this);
}

QCollator NoteSortOrder::titleCollator()
{
    QCollator collator{QLocale()};
    collator.setNumericMode(true);
    return collator;
}

bool NoteSortOrder::titleGoesBefore(const QCollatorSortKey &keyA, bool emptyA, const QCollatorSortKey &keyB, bool emptyB)
{
    // The collator puts an empty title first even before a title of ignorable marks, which has
    // an empty key too.
    if (emptyA || emptyB)
        return emptyA && !emptyB;
    return keyA.compare(keyB) < 0;
}

bool NoteSortOrder::areInIncreasingOrder(const NoteSortKey &a, const NoteSortKey &b) const
{
    if (const std::optional<bool> byDate = newerFirst(*this, a, b))
        return *byDate;
    return areInIncreasingOrder(a, b, titleCollator());
}

bool NoteSortOrder::areInIncreasingOrder(const NoteSortKey &a, const NoteSortKey &b,
                                         const QCollator &collator) const
{
    if (const std::optional<bool> byDate = newerFirst(*this, a, b))
        return *byDate;
    return collator.compare(a.title, b.title) < 0;
}

std::vector<qsizetype> NoteSortOrder::sortedIndices(const QList<NoteSortKey> &keys) const
{
    std::vector<qsizetype> indices(static_cast<size_t>(keys.size()));
    std::iota(indices.begin(), indices.end(), qsizetype(0));
    if (keys.size() < 2)
        return indices;
    const QCollator collator = titleCollator();
    if (m_value == title) {
        // Every comparison here is a title's, and the collator walks numbered titles ("Nota 1"
        // to "Nota 10000") through its slow numeric path on each of the n log n comparisons:
        // one collation key per title costs a fraction of that (10,000 numbered Italian titles:
        // 100 ms of comparisons, 16 ms with keys; plain words about the same either way).
        std::vector<QCollatorSortKey> titleKeys;
        titleKeys.reserve(indices.size());
        for (const NoteSortKey &key : keys)
            titleKeys.push_back(collator.sortKey(key.title));
        std::stable_sort(indices.begin(), indices.end(), [&](qsizetype a, qsizetype b) {
            return titleGoesBefore(titleKeys[size_t(a)], keys.at(a).title.isEmpty(), titleKeys[size_t(b)],
                                   keys.at(b).title.isEmpty());
        });
        return indices;
    }
    std::stable_sort(indices.begin(), indices.end(), [&](qsizetype a, qsizetype b) {
        return areInIncreasingOrder(keys.at(a), keys.at(b), collator);
    });
    return indices;
}
