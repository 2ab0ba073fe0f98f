#pragma once

// The four orders the sidebar can list notes in, and the comparison and stable sort that every
// part of the application uses for notes. The comparison sees only a NoteSortKey, so the same
// sort serves any item that can produce one. The hand-made order is laid over this sort by the
// notes model; here "manual" sorts like "created". Persisted by its raw value.

#include "NoteSortKey.h"

#include <QCollator>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

class NoteSortOrder final
{
public:
    enum Value : quint8 {
        created,
        modified,
        title,
        manual,
    };

    constexpr NoteSortOrder(Value value = created) noexcept
        : m_value(value)
    {
    }
    constexpr operator Value() const noexcept { return m_value; }
    constexpr Value value() const noexcept { return m_value; }

    // Exact, case-sensitive match against the raw values.
    static std::optional<NoteSortOrder> fromRawValue(QStringView raw);
    static const QList<NoteSortOrder> &allCases();

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString displayName() const;

    // The collator of the title rule: the default locale's, digit runs compared by value, case
    // weighed only when all else is equal (the order a file browser gives names).
    static QCollator titleCollator();

    // The title order's comparison of two titles by their keys from titleCollator(), and whether
    // each title is empty: true when the first goes before the second.
    static bool titleGoesBefore(const QCollatorSortKey &keyA, bool emptyA, const QCollatorSortKey &keyB, bool emptyB);

    // True when a goes before b. Builds a collator on every call when titles must be compared:
    // for many comparisons pass one made by titleCollator().
    bool areInIncreasingOrder(const NoteSortKey &a, const NoteSortKey &b) const;
    bool areInIncreasingOrder(const NoteSortKey &a, const NoteSortKey &b, const QCollator &collator) const;

    // The positions of keys in this order; a stable sort, so equal keys keep their input order.
    std::vector<qsizetype> sortedIndices(const QList<NoteSortKey> &keys) const;

    // A new list of the same items in this order; key is called exactly once per item, in order.
    template<typename Item, typename KeyFunction>
    QList<Item> sorted(const QList<Item> &items, KeyFunction &&key) const
    {
        QList<NoteSortKey> keys;
        keys.reserve(items.size());
        for (const Item &item : items)
            keys.append(key(item));
        QList<Item> result;
        result.reserve(items.size());
        for (qsizetype index : sortedIndices(keys))
            result.append(items.at(index));
        return result;
    }

private:
    Value m_value;
};
