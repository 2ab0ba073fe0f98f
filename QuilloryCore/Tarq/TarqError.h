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
        // The program was found but could not be started; the detail says why.
        launchFailed,
        // The text cannot travel as one command-line argument: too long for the system's
        // limit on a single argument, or holding a NUL, which would silently cut it short.
        textTooLong,
        textHasNul,
    };

    // The longest single command-line argument Linux accepts (MAX_ARG_STRLEN, 32 pages of
    // 4 KiB), its terminating NUL included.
    static constexpr qsizetype argumentLimit = 131072;

    static TarqError notRunningWith(const QString &detail) { return TarqError(notRunning, detail); }
    static TarqError sendFailedWith(const QString &detail) { return TarqError(sendFailed, detail); }
    static TarqError launchFailedWith(const QString &detail) { return TarqError(launchFailed, detail); }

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
