/*
 * Handles both ways of talking to Tarq. It parses the command-line tool's JSON replies, an
 * envelope with "ok", "error" and "data", into lists of agent tools, projects and running agents,
 * and builds that tool's spawn arguments, a deep link and bracketed paste text. It also builds
 * JSON-RPC requests for the "send_input" tool and checks their responses. Every reply parser hands
 * payload a reader of the data, and every list goes through readList, so a reply of any unexpected
 * shape yields unexpectedResponse. The lists are then filtered entry by entry and stable-sorted.
 */
#include "TarqProtocol.h"

#include "TarqJsonReader.h"

#include <QCollator>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <algorithm>
#include <unicode/ustring.h>

namespace {

QLatin1StringView key(const char *name)
{
    return QLatin1StringView(name);
}

// The entries of the array under arrayKey of a payload object, each read by readEntry (which
// gives nothing to keep, or fails the reader). Any other shape fails the whole payload.
template<typename Entry, typename ReadEntry>
std::optional<QList<Entry>> readList(const QJsonValue &data, const char *arrayKey, ReadEntry readEntry)
{
    // toObject() of a non-object gives an empty object, so the value is looked up safely first;
    // the isObject() test still rejects data that is an array or a number.
    const QJsonValue array = data.toObject().value(key(arrayKey));
    if (!data.isObject() || !array.isArray())
        return std::nullopt;
    QList<Entry> entries;
    for (const QJsonValue &value : array.toArray()) {
        // One entry that is not an object fails the whole list, as does a reader failure in any
        // entry.
        if (!value.isObject())
            return std::nullopt;
        TarqJsonReader reader(value.toObject());
        std::optional<Entry> entry = readEntry(reader);
        if (reader.failed())
            return std::nullopt;
        // An entry that read cleanly but came back empty is a filtered-out entry, skipped without
        // failing.
        if (entry)
            entries.append(std::move(*entry));
    }
    return entries;
}

// Ordinary string order: by Unicode scalar values, which UTF-16 code units alone do not give
// for characters beyond U+FFFF against U+E000 to U+FFFF.
int compareScalars(const QString &a, const QString &b)
{
    // Passing true selects code point order. For example, U+10000 is stored as 0xD800 0xDC00, so
    // by code units it sorts before U+FFFD; by scalar value it sorts after.
    return u_strCompare(reinterpret_cast<const UChar *>(a.utf16()), int32_t(a.size()),
                        reinterpret_cast<const UChar *>(b.utf16()), int32_t(b.size()), true);
}

// Bracketed-paste markers; both are six units long and end in '~', which pastePayload relies on.
const QString bracketedPasteStart = QStringLiteral("\x1b[200~");
const QString bracketedPasteEnd = QStringLiteral("\x1b[201~");

QString unknownError()
{
    // The detail used when a failed tool call carries no message of its own.
    return QCoreApplication::translate("TarqProtocol", "errore sconosciuto");
}

} // namespace

Expected<void, TarqError> TarqProtocol::readEnvelope(const QByteArray &reply,
                                                     const std::function<bool(const QJsonValue &)> &readData)
{
    const Unexpected<TarqError> unexpected{TarqError(TarqError::unexpectedResponse)};
    QJsonParseError parseError;
    // Text that is not valid JSON, or whose top level is not an object, is a reply of the wrong
    // shape.
    const QJsonDocument document = QJsonDocument::fromJson(reply, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return unexpected;
    const QJsonObject envelope = document.object();

    const QJsonValue ok = envelope.value(key("ok"));
    if (!ok.isBool())
        return unexpected;

    // The whole envelope is read before "ok" decides: a failure reply of the wrong shape is a
    // reply of the wrong shape.
    QString message;
    const QJsonValue error = envelope.value(key("error"));
    // A missing or null error is allowed; any other error must be an object whose optional
    // "message" is a string.
    if (!error.isUndefined() && !error.isNull()) {
        if (!error.isObject())
            return unexpected;
        TarqJsonReader reader(error.toObject());
        message = reader.optionalString(key("message")).value_or(QString());
        if (reader.failed())
            return unexpected;
    }

    const QJsonValue data = envelope.value(key("data"));
    const bool hasData = !data.isUndefined() && !data.isNull();
    // Present data is checked by readData whatever "ok" says, so a failure reply with malformed
    // data is still unexpectedResponse.
    if (hasData && !readData(data))
        return unexpected;

    // Success needs both "ok" true and data. {"ok":false,"error":{"message":"x"}} gives notRunning
    // with detail "x"; {"ok":true} alone gives notRunning with an empty detail.
    if (ok.toBool() && hasData)
        return {};
    return Unexpected{TarqError::notRunningWith(message)};
}

Expected<QList<TarqAgentTool>, TarqError> TarqProtocol::agentTools(const QByteArray &reply)
{
    return payload<QList<TarqAgentTool>>(reply, [](const QJsonValue &data) {
        return readList<TarqAgentTool>(data, "agentTools", [](TarqJsonReader &entry) -> std::optional<TarqAgentTool> {
            TarqAgentTool tool;
            tool.id = entry.integer(key("id"));
            tool.name = entry.string(key("name"));
            tool.toolType = entry.optionalString(key("toolType")).value_or(QString());
            // A missing or null "enabled" counts as enabled, while a non-boolean one fails the
            // reply. The other keys are read first, so a disabled entry with a bad "id" still
            // fails the whole list.
            if (!entry.optionalBoolean(key("enabled")).value_or(true))
                return std::nullopt;
            return tool;
        });
    });
}

Expected<QList<TarqProject>, TarqError> TarqProtocol::projects(const QByteArray &reply)
{
    auto read = payload<QList<TarqProject>>(reply, [](const QJsonValue &data) {
        return readList<TarqProject>(data, "projects", [](TarqJsonReader &entry) -> std::optional<TarqProject> {
            TarqProject project;
            project.id = entry.integer(key("id"));
            // "name" stays required even when a non-empty "displayName" replaces it.
            project.name = entry.string(key("name"));
            const QString displayName = entry.optionalString(key("displayName")).value_or(QString());
            if (!displayName.isEmpty())
                project.name = displayName;
            project.path = entry.optionalString(key("path")).value_or(QString());
            return project;
        });
    });
    if (!read)
        return read;
    // Sorts by the current locale's collation, ignoring case, with digit runs compared as numbers:
    // "Progetto 2" comes before "Progetto 10". stable_sort keeps the reply's order for names that
    // compare equal.
    QCollator collator{QLocale()};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(read->begin(), read->end(), [&](const TarqProject &a, const TarqProject &b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return read;
}

Expected<QList<TarqAgent>, TarqError> TarqProtocol::agentsFromProcessList(const QByteArray &reply)
{
    auto read = payload<QList<TarqAgent>>(reply, [](const QJsonValue &data) {
        return readList<TarqAgent>(data, "processes", [](TarqJsonReader &entry) -> std::optional<TarqAgent> {
            TarqAgent agent;
            agent.id = entry.integer(key("id"));
            agent.name = entry.string(key("name"));
            const QString kind = entry.string(key("kind"));
            // Kind and status are required strings read before the filter, so a process that is
            // not an agent but is malformed still fails the list.
            const QString status = entry.string(key("status"));
            agent.command = entry.optionalString(key("command")).value_or(QString());
            agent.projectId = entry.optionalInteger(key("projectId"));
            agent.projectName = entry.optionalString(key("projectName"));
            // Only entries of kind "agent" with status "running" are kept.
            if (kind != QLatin1StringView("agent") || status != QLatin1StringView("running"))
                return std::nullopt;
            return agent;
        });
    });
    if (!read)
        return read;
    std::stable_sort(read->begin(), read->end(), [](const TarqAgent &a, const TarqAgent &b) {
        // Absent project names sort as empty, so agents without a project come first; ties fall
        // back to the agent name, both in code point order.
        const int byProject = compareScalars(a.projectName.value_or(QString()), b.projectName.value_or(QString()));
        return byProject != 0 ? byProject < 0 : compareScalars(a.name, b.name) < 0;
    });
    return read;
}

Expected<qint64, TarqError> TarqProtocol::spawnedProcessID(const QByteArray &reply)
{
    return payload<qint64>(reply, [](const QJsonValue &data) -> std::optional<qint64> {
        if (!data.isObject())
            return std::nullopt;
        // Data that is not an object, or an "id" that is not an exact integer, yields nothing for
        // payload.
        return TarqJsonReader::exactInteger(data.toObject().value(key("id")));
    });
}

QStringList TarqProtocol::spawnArguments(qint64 projectID, qint64 agentToolID, const QString &name, const QString &prompt)
{
    QStringList arguments{QStringLiteral("processes"), QStringLiteral("spawn"),
                          QStringLiteral("--project-id"), QString::number(projectID),
                          QStringLiteral("--kind"), QStringLiteral("agent"),
                          QStringLiteral("--agent-tool-id"), QString::number(agentToolID)};
    // The name and the prompt come from the note. One that starts with "-" would be read by
    // the tool's option parser as an option of its own ("--project-id=9" as the prompt, or a
    // Markdown list "- idea" refused as an unknown flag); the attached form "--arg=value" is
    // taken as the option's value by every common parser, whatever the value holds.
    const auto appendOption = [&](const QString &option, const QString &value) {
        // For example, the prompt "- idea" becomes the single argument "--arg=- idea", while the
        // name "Notes" stays as the two arguments "--name" and "Notes".
        if (value.startsWith(u'-')) {
            arguments.append(option + u'=' + value);
        } else {
            arguments.append(option);
            arguments.append(value);
        }
    };
    appendOption(QStringLiteral("--name"), name);
    appendOption(QStringLiteral("--arg"), prompt);
    return arguments;
}

std::optional<QUrl> TarqProtocol::deepLink(qint64 projectID, const QString &type, const QString &name, qint64 id)
{
    // Longest slug kept from the name; the id after it is what Tarq resolves.
    constexpr qsizetype slugLength = 20;
    const QString lowered = name.toLower();
    QString slug;
    slug.reserve(lowered.size());
    for (QChar c : lowered) {
        // Only ASCII letters and digits survive; each run of anything else, "é" included,
        // collapses into one '-'. "Fix: Login Page!" becomes "fix-login-page-" here.
        const bool kept = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        if (kept)
            slug.append(c);
        else if (!slug.endsWith(u'-'))
            slug.append(u'-');
    }
    qsizetype first = 0;
    qsizetype last = slug.size();
    while (first < last && slug.at(first) == u'-')
        ++first;
    while (last > first && slug.at(last - 1) == u'-')
        --last;
    slug = slug.mid(first, last - first);
    slug = slug.isEmpty() ? type : slug.left(slugLength);

    const QString link = QStringLiteral("tarq://proj/%1/%2/%3--%4")
                             .arg(QString::number(projectID), type, slug, QString::number(id));
    // The numbers and slug hold only digits, '-' and ASCII letters, so a link that strict parsing
    // rejects can come only from the type.
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QString TarqProtocol::pastePayload(const QString &text)
{
    QString body = text;
    // Windows line ends become '\n'; a lone '\r' is kept.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    // Removing each marker once is not enough: taking "\e[201~" out of "\e[20\e[201~1~" joins
    // the pieces into a new one, which would end the paste early and type the rest as keys.
    // Building the result as a stack and dropping a marker as soon as one ends on top removes
    // them until none is left, in linear time however deeply they are nested.
    QString kept;
    kept.reserve(body.size());
    for (QChar c : body) {
        kept.append(c);
        // Markers are checked only when a '~' arrives, since both end in one. Chopping by the end
        // marker's length removes either kind because both are six units long.
        if (c == u'~' && (kept.endsWith(bracketedPasteEnd) || kept.endsWith(bracketedPasteStart)))
            kept.chop(bracketedPasteEnd.size());
    }
    // The cleaned text is wrapped in exactly one start and one end marker.
    return bracketedPasteStart + kept + bracketedPasteEnd;
}

QJsonObject TarqProtocol::initializeRequest(qint64 id)
{
    const QJsonObject clientInfo{{key("name"), QStringLiteral("Quillory")}, {key("version"), QStringLiteral("1.0")}};
    const QJsonObject params{{key("protocolVersion"), QStringLiteral("2024-11-05")},
                             {key("capabilities"), QJsonObject()},
                             {key("clientInfo"), clientInfo}};
    // A JSON-RPC request with the caller's id, announcing the client's name and the protocol
    // version it speaks, with no capabilities.
    return {{key("jsonrpc"), QStringLiteral("2.0")},
            {key("id"), id},
            {key("method"), QStringLiteral("initialize")},
            {key("params"), params}};
}

const QJsonObject &TarqProtocol::initializedNotification()
{
    // Built once on first use; it has no id because, as a JSON-RPC notification, it expects no
    // reply.
    static const QJsonObject notification{{key("jsonrpc"), QStringLiteral("2.0")},
                                          {key("method"), QStringLiteral("notifications/initialized")}};
    return notification;
}

QJsonObject TarqProtocol::sendInputRequest(qint64 id, qint64 processID, std::optional<qint64> projectID,
                                           const std::optional<QString> &text, const std::optional<QByteArray> &bytes)
{
    // "submit" is always false; "project_id", "input" and "bytes" are added only when given.
    QJsonObject arguments{{key("process_id"), processID}, {key("submit"), false}};
    if (projectID)
        arguments.insert(key("project_id"), *projectID);
    if (text)
        arguments.insert(key("input"), *text);
    if (bytes) {
        QJsonArray values;
        for (char byte : *bytes)
            values.append(int(static_cast<unsigned char>(byte)));
        arguments.insert(key("bytes"), values);
    }
    const QJsonObject params{{key("name"), QStringLiteral("send_input")}, {key("arguments"), arguments}};
    return {{key("jsonrpc"), QStringLiteral("2.0")},
            {key("id"), id},
            {key("method"), QStringLiteral("tools/call")},
            {key("params"), params}};
}

Expected<void, TarqError> TarqProtocol::checkToolResponse(const QJsonObject &response)
{
    // An empty object, which also stands for a missing response, is unexpectedResponse.
    if (response.isEmpty())
        return Unexpected{TarqError(TarqError::unexpectedResponse)};

    const QJsonValue error = response.value(key("error"));
    // A JSON-RPC error object is a failed send with its message or the generic one; an error of
    // any other type is ignored and the result is checked instead.
    if (error.isObject()) {
        const QJsonValue message = error.toObject().value(key("message"));
        return Unexpected{TarqError::sendFailedWith(message.isString() ? message.toString() : unknownError())};
    }

    const QJsonValue result = response.value(key("result"));
    if (!result.isObject())
        return Unexpected{TarqError(TarqError::unexpectedResponse)};
    const QJsonObject resultObject = result.toObject();
    const QJsonValue isError = resultObject.value(key("isError"));
    // A missing, non-boolean or false "isError" counts as success.
    if (!(isError.isBool() && isError.toBool()))
        return {};

    const QJsonValue content = resultObject.value(key("content"));
    const QJsonArray items = content.toArray();
    const bool arrayOfObjects = content.isArray()
        && std::all_of(items.begin(), items.end(), [](const QJsonValue &item) { return item.isObject(); });
    // A failing call whose content is not an array of objects still reports sendFailed, with the
    // generic message.
    if (!arrayOfObjects)
        return Unexpected{TarqError::sendFailedWith(unknownError())};
    QStringList texts;
    for (const QJsonValue &item : items) {
        const QJsonValue text = item.toObject().value(key("text"));
        if (text.isString())
            texts.append(text.toString());
    }
    // The texts of the items are joined with spaces; items without a string "text" are skipped, so
    // the detail may be empty.
    return Unexpected{TarqError::sendFailedWith(texts.join(u' '))};
}
