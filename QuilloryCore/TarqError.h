#pragma once

// Every failure of the hand-off to Tarq: the tool or server not answering or not installed, a
// rejected send, a reply of the wrong shape, a run stopped by its watchdog. description() is
// the Italian message shown in the send panel; the detail is Tarq's own text, when it gave one.

#include <QString>

class TarqError final
{
public:
    enum Kind : quint8 {
        notRunning,
        sendFailed,
        notInstalled,
        unexpectedResponse,
        timedOut,
    };

    static TarqError notRunningWith(const QString &detail) { return TarqError(notRunning, detail); }
    static TarqError sendFailedWith(const QString &detail) { return TarqError(sendFailed, detail); }

    constexpr TarqError(Kind kind = unexpectedResponse) noexcept
        : m_kind(kind)
    {
    }

    Kind kind() const noexcept { return m_kind; }
    // Empty for the kinds without a detail.
    const QString &detail() const noexcept { return m_detail; }
    QString description() const;

    friend bool operator==(const TarqError &, const TarqError &) = default;

private:
    TarqError(Kind kind, const QString &detail)
        : m_kind(kind)
        , m_detail(detail)
    {
    }

    Kind m_kind;
    QString m_detail;
};
