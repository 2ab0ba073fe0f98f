/*
 * Implements the typed getters: each looks its key up in the held object, returns the value or a
 * fallback, and on a breach sets a flag that is never cleared, so callers can read all keys and
 * check failed() once at the end.
 */
#include "TarqJsonReader.h"

#include <QJsonValue>
#include <cmath>

std::optional<qint64> TarqJsonReader::exactInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    constexpr double exactLimit = 9007199254740992.0; // 2^53
    const double number = value.toDouble();
    // Rejects NaN, infinities, fractions and any magnitude of 2^53 or more: 3.0 gives 3, while 3.5
    // and 9007199254740992.0 give nothing.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) >= exactLimit)
        return std::nullopt;
    return qint64(number);
}

qint64 TarqJsonReader::integer(QLatin1StringView key)
{
    const std::optional<qint64> value = exactInteger(m_object.value(key));
    if (!value)
        m_failed = true;
    // A failed read still returns 0, so the caller must consult failed() rather than the value.
    return value.value_or(0);
}

QString TarqJsonReader::string(QLatin1StringView key)
{
    const QJsonValue value = m_object.value(key);
    if (!value.isString())
        m_failed = true;
    // For a missing or non-string value toString() yields an empty string, which goes back with
    // the failure flag set.
    return value.toString();
}

std::optional<qint64> TarqJsonReader::optionalInteger(QLatin1StringView key)
{
    const QJsonValue value = m_object.value(key);
    // Missing and null both mean absent and do not fail the reader; any other type than the
    // expected one does.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const std::optional<qint64> number = exactInteger(value);
    if (!number)
        m_failed = true;
    return number;
}

std::optional<QString> TarqJsonReader::optionalString(QLatin1StringView key)
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString()) {
        m_failed = true;
        return std::nullopt;
    }
    return value.toString();
}

std::optional<bool> TarqJsonReader::optionalBoolean(QLatin1StringView key)
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isBool()) {
        m_failed = true;
        return std::nullopt;
    }
    return value.toBool();
}
