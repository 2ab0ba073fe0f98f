#pragma once

// Typed reading of one object of a Tarq reply, with the strictness the hand-off relies on: a
// required key must be present with its type, an optional key may be missing or null but must
// otherwise have its type. Any breach marks the reader failed, and the caller drops the reply.

#include <QJsonObject>
#include <QString>
#include <optional>

class TarqJsonReader final
{
public:
    explicit TarqJsonReader(const QJsonObject &object)
        : m_object(object)
    {
    }

    qint64 integer(QLatin1StringView key);
    QString string(QLatin1StringView key);
    std::optional<qint64> optionalInteger(QLatin1StringView key);
    std::optional<QString> optionalString(QLatin1StringView key);
    std::optional<bool> optionalBoolean(QLatin1StringView key);

    bool failed() const { return m_failed; }

    // A JSON number that is exactly an integer. Qt keeps integers beyond 2^53 only as doubles,
    // which may already be rounded: those are refused rather than taken for another id.
    static std::optional<qint64> exactInteger(const QJsonValue &value);

private:
    QJsonObject m_object;
    bool m_failed = false;
};
