#pragma once

// The core side of the hand-off to Tarq: readers of the replies of its command-line tool, the
// argument list of a spawn, the deep link to a process, the bracketed-paste payload, and the
// MCP messages with the check of a tool-call response. Pure: no process is started and no file
// is read here; running the programs is TarqClient's work.

#include "TarqAgent.h"
#include "TarqAgentTool.h"
#include "TarqError.h"
#include "TarqProject.h"
#include "QuilloryCore/Support/Expected.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

struct TarqProtocol
{
    // Reads the reply envelope {"ok", "data", "error": {"message"}} of every command. readData
    // turns "data" into the payload, or nothing when it has the wrong shape. A reply of the
    // wrong shape is unexpectedResponse; a failure Tarq reports, or "ok" without "data", is
    // notRunning with Tarq's message.
    template<typename Payload>
    static Expected<Payload, TarqError> payload(const QByteArray &reply,
                                                const std::function<std::optional<Payload>(const QJsonValue &)> &readData)
    {
        std::optional<Payload> value;
        const Expected<void, TarqError> envelope = readEnvelope(reply, [&](const QJsonValue &data) {
            value = readData(data);
            return value.has_value();
        });
        if (!envelope)
            return Unexpected{envelope.error()};
        return std::move(*value);
    }

    // The enabled tools, in reply order.
    static Expected<QList<TarqAgentTool>, TarqError> agentTools(const QByteArray &reply);
    // Sorted by name as a person reads them (numbers by value), ties in reply order.
    static Expected<QList<TarqProject>, TarqError> projects(const QByteArray &reply);
    // The running agent processes, sorted by project name (none first), then by name.
    static Expected<QList<TarqAgent>, TarqError> agentsFromProcessList(const QByteArray &reply);
    static Expected<qint64, TarqError> spawnedProcessID(const QByteArray &reply);

    // The arguments after "--json" that start a new agent session named name with prompt as
    // its first message.
    static QStringList spawnArguments(qint64 projectID, qint64 agentToolID, const QString &name, const QString &prompt);

    // tarq://proj/<project>/<type>/<slug>--<id>, the slug made from name; absent when the
    // result does not parse as a URL.
    static std::optional<QUrl> deepLink(qint64 projectID, const QString &type, const QString &name, qint64 id);

    // The text wrapped in bracketed-paste markers, with Windows line ends made bare and no
    // marker left inside, so that the session takes it as one paste and no line as Enter.
    static QString pastePayload(const QString &text);

    static QJsonObject initializeRequest(qint64 id);
    static const QJsonObject &initializedNotification();
    // "input" only with a text, "bytes" only with bytes, "project_id" only with a project.
    static QJsonObject sendInputRequest(qint64 id, qint64 processID, std::optional<qint64> projectID,
                                        const std::optional<QString> &text, const std::optional<QByteArray> &bytes);
    // Success, or sendFailed with the server's message, or unexpectedResponse.
    static Expected<void, TarqError> checkToolResponse(const QJsonObject &response);

private:
    static Expected<void, TarqError> readEnvelope(const QByteArray &reply,
                                                  const std::function<bool(const QJsonValue &)> &readData);
};
