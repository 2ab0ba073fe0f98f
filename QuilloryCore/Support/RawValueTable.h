#pragma once

// The table behind the small enumerations that are persisted by their case names and shown by
// an Italian label: raw value and label per case, in case order. Enum is a class with a nested
// `Value` enumeration numbered from 0 in the table's order.

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <array>
#include <optional>

template<typename Enum, size_t N>
class RawValueTable final
{
public:
    struct Row
    {
        const char16_t *rawValue;
        // Marked with QT_TRANSLATE_NOOP under the table's context.
        const char *displayName;
    };

    constexpr RawValueTable(const char *context, std::array<Row, N> rows)
        : m_context(context)
        , m_rows(rows)
    {
    }

    // Exact, case-sensitive.
    std::optional<Enum> fromRawValue(QStringView raw) const
    {
        for (size_t i = 0; i < N; ++i) {
            if (raw == QStringView(m_rows[i].rawValue))
                return caseAt(i);
        }
        return std::nullopt;
    }

    QList<Enum> allCases() const
    {
        QList<Enum> cases;
        for (size_t i = 0; i < N; ++i)
            cases.append(caseAt(i));
        return cases;
    }

    QString rawValue(Enum value) const { return QString::fromUtf16(row(value).rawValue); }
    QString displayName(Enum value) const { return QCoreApplication::translate(m_context, row(value).displayName); }

private:
    static Enum caseAt(size_t index) { return Enum(static_cast<typename Enum::Value>(index)); }
    const Row &row(Enum value) const { return m_rows[static_cast<size_t>(value.value())]; }

    const char *m_context;
    std::array<Row, N> m_rows;
};
