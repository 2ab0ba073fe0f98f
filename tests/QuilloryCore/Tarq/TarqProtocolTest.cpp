#include "QuilloryCore/Tarq/TarqProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Malformed replies are expected to come back as this error, and tests compare them with TarqError
// equality.
const TarqError unexpected(TarqError::unexpectedResponse);

QByteArray envelope(const char *data)
{
    // The payload is spliced in verbatim, so any JSON text can be tested as the data member; for
    // example "42" gives {"ok":true,"data":42}.
    return QByteArray(R"({"ok":true,"data":)") + data + "}";
}

template<typename T>
std::string failureOf(const Expected<T, TarqError> &result)
{
    // Gives either "success" or the error's description, so a failed ASSERT shows why a parse was
    // rejected.
    return result ? std::string("success") : result.error().description().toStdString();
}

QStringList names(const QList<TarqAgentTool> &tools)
{
    QStringList out;
    // A missing or null toolType shows as nothing after the slash, as in "Codex/".
    for (const TarqAgentTool &tool : tools)
        out.append(tool.name + u'/' + tool.toolType);
    return out;
}

} // namespace

TEST(TarqProtocol, EnvelopeFailuresAreNotRunningOrUnexpected)
{
    // A reply whose envelope reports failure or carries no usable data maps to notRunning with the
    // error message, if there is one. Anything that is not a well-formed envelope maps to
    // unexpectedResponse: bad bytes, a non-object, a non-boolean "ok", a non-object error, or a
    // non-string message.
    const struct
    {
        QByteArray reply;
        TarqError expected;
    } cases[] = {
        {R"({"ok":false,"error":{"message":"porta chiusa"}})", TarqError::notRunningWith(u"porta chiusa"_qs)},
        {R"({"ok":false,"error":{}})", TarqError::notRunningWith({})},
        {R"({"ok":false})", TarqError::notRunningWith({})},
        {R"({"ok":true})", TarqError::notRunningWith({})},
        {R"({"ok":true,"data":null,"error":null})", TarqError::notRunningWith({})},
        {"", unexpected},
        {"not json", unexpected},
        {"[1,2]", unexpected},
        {QByteArray("\xff\xfe\x00{\x01", 5), unexpected},
        {R"({"data":{"agentTools":[]}})", unexpected},
        {R"({"ok":"true","data":{"agentTools":[]}})", unexpected},
        {R"({"ok":false,"error":"boom"})", unexpected},
        {R"({"ok":false,"error":{"message":5}})", unexpected},
        // The payload is read even when "ok" is false: a wrong shape is a wrong shape.
        {R"({"ok":false,"data":{"agentTools":5}})", unexpected},
        {QByteArray(5000, '[') + QByteArray(5000, ']'), unexpected},
    };
    // Messages are cut to 60 bytes because the last case is 10,000 bytes of brackets.
    for (const auto &c : cases) {
        const auto tools = TarqProtocol::agentTools(c.reply);
        ASSERT_FALSE(tools.hasValue()) << c.reply.left(60).toStdString();
        EXPECT_EQ(tools.error(), c.expected) << c.reply.left(60).toStdString();
    }
    // Even with no detail, the description keeps the header's trailing newline.
    EXPECT_EQ(failureOf(TarqProtocol::agentTools(R"({"ok":false,"error":{}})")),
              "Tarq non risponde. È aperto?\n");
}

TEST(TarqProtocol, AgentToolsKeepTheEnabledOnesInReplyOrder)
{
    // An entry with "enabled":false is dropped, while a missing or null "enabled" counts as
    // enabled. Unknown keys are ignored, and the order follows the reply rather than the ids.
    const auto tools = TarqProtocol::agentTools(envelope(R"({"agentTools":[
        {"id":3,"name":"Claude","toolType":"claude"},
        {"id":1,"name":"Spento","enabled":false},
        {"id":2,"name":"Codex","enabled":true,"extra":[1]},
        {"id":4,"name":"Nullo","toolType":null,"enabled":null}]})"));
    ASSERT_TRUE(tools.hasValue()) << failureOf(tools);
    EXPECT_EQ(names(*tools), (QStringList{u"Claude/claude"_qs, u"Codex/"_qs, u"Nullo/"_qs}));
    EXPECT_EQ(tools->first().id, 3);
}

TEST(TarqProtocol, OneMistypedEntryFailsTheWholeList)
{
    // Each payload has one badly typed entry or container. An id must be an integral JSON number:
    // 1.5 and "1" are rejected, and so is 9007199254740993, which is above 2^53 and has no exact
    // double.
    const char *payloads[] = {
        R"({"agentTools":[{"id":1,"name":"a"},{"id":2}]})",
        R"({"agentTools":[{"id":"1","name":"a"}]})",
        R"({"agentTools":[{"id":1.5,"name":"a"}]})",
        R"({"agentTools":[{"id":9007199254740993,"name":"a"}]})",
        R"({"agentTools":[{"id":1,"name":"a","toolType":5}]})",
        R"({"agentTools":[{"id":1,"name":"a","enabled":"no"}]})",
        R"({"agentTools":[1]})",
        R"({"agentTools":{}})",
        R"({"tools":[]})",
        R"([])",
    };
    for (const char *payload : payloads) {
        const auto tools = TarqProtocol::agentTools(envelope(payload));
        ASSERT_FALSE(tools.hasValue()) << payload;
        EXPECT_EQ(tools.error(), unexpected) << payload;
    }
    // Projects and processes apply the same strictness to a string id or projectId.
    EXPECT_FALSE(TarqProtocol::projects(envelope(R"({"projects":[{"id":"7","name":"p"}]})")).hasValue());
    EXPECT_FALSE(TarqProtocol::agentsFromProcessList(
                     envelope(R"({"processes":[{"id":1,"name":"a","kind":"agent","status":"running","projectId":"2"}]})"))
                     .hasValue());
}

TEST(TarqProtocol, ProjectsShowTheirDisplayNameAndSortAsPeopleRead)
{
    // A non-empty displayName replaces name, while an empty one falls back to name. Names sort
    // without regard to case and with numbers compared by value, so "Progetto 9" comes before
    // "Progetto 10". "alfa" (id 4) stays ahead of "Alfa" (id 5).
    const auto projects = TarqProtocol::projects(envelope(R"({"projects":[
        {"id":1,"name":"Progetto 10","path":"/p/10"},
        {"id":2,"name":"zeta","displayName":""},
        {"id":3,"name":"interno","displayName":"Progetto 9"},
        {"id":4,"name":"alfa"},
        {"id":5,"name":"Alfa"}]})"));
    ASSERT_TRUE(projects.hasValue()) << failureOf(projects);
    QStringList order;
    for (const TarqProject &project : *projects)
        order.append(QString::number(project.id) + u':' + project.name);
    EXPECT_EQ(order, (QStringList{u"4:alfa"_qs, u"5:Alfa"_qs, u"3:Progetto 9"_qs, u"1:Progetto 10"_qs, u"2:zeta"_qs}));
    // A path is carried over when present and is a null QString when absent.
    EXPECT_EQ(projects->at(3).path, u"/p/10"_qs);
    EXPECT_EQ(projects->at(0).path, QString());
}

TEST(TarqProtocol, RunningAgentsAreFilteredExactlyAndSortedByScalars)
{
    // Only kind exactly "agent" and status exactly "running" are kept, which drops ids 2, 3 and 7.
    // The two agents without a project come first, and within project 7, id 6 ("a") comes before
    // id 1 ("b").
    const auto agents = TarqProtocol::agentsFromProcessList(envelope(R"({"processes":[
        {"id":1,"name":"b","kind":"agent","status":"running","projectId":7,"projectName":"Zeta"},
        {"id":2,"name":"a","kind":"Agent","status":"running"},
        {"id":3,"name":"a","kind":"agent","status":"Running"},
        {"id":4,"name":"\uff5e","kind":"agent","status":"running","command":"x --y"},
        {"id":5,"name":"\ud83d\ude00","kind":"agent","status":"running"},
        {"id":6,"name":"a","kind":"agent","status":"running","projectId":7,"projectName":"Zeta"},
        {"id":7,"name":"z","kind":"terminal","status":"running"}]})"));
    ASSERT_TRUE(agents.hasValue()) << failureOf(agents);
    QList<qint64> ids;
    for (const TarqAgent &agent : *agents)
        ids.append(agent.id);
    // U+FF5E before U+1F600, although its UTF-16 unit is the larger.
    EXPECT_EQ(ids, (QList<qint64>{4, 5, 6, 1}));
    EXPECT_EQ(agents->at(0).command, u"x --y"_qs);
    // A missing projectId stays an empty optional rather than zero.
    EXPECT_FALSE(agents->at(0).projectId.has_value());
    EXPECT_EQ(agents->at(3).projectId, 7);
}

TEST(TarqProtocol, AgentFromItsOwnFields)
{
    // fromJson takes a single process object, without the envelope.
    const auto agent = TarqAgent::fromJson(
        QJsonDocument::fromJson(R"({"id":4,"name":"n","command":"c","projectName":"p"})").object());
    ASSERT_TRUE(agent.hasValue());
    // Aggregate order is id, name, command, projectId, projectName.
    EXPECT_EQ(*agent, (TarqAgent{4, u"n"_qs, u"c"_qs, std::nullopt, u"p"_qs}));
    // An object without command and projectName is rejected.
    EXPECT_FALSE(TarqAgent::fromJson(QJsonDocument::fromJson(R"({"id":4,"name":"n"})").object()).hasValue());
}

TEST(TarqProtocol, SpawnedProcessID)
{
    // Only a JSON-number id is accepted; a string id or a bare number as the data is
    // unexpectedResponse.
    EXPECT_EQ(*TarqProtocol::spawnedProcessID(envelope(R"({"id":42})")), 42);
    EXPECT_EQ(TarqProtocol::spawnedProcessID(envelope(R"({"id":"42"})")).error(), unexpected);
    EXPECT_EQ(TarqProtocol::spawnedProcessID(envelope(R"(42)")).error(), unexpected);
}

TEST(TarqProtocol, SpawnArgumentsKeepNoteTextsAsValues)
{
    // Each option and value is a separate argv entry, so newlines, quotes and $(...) reach Tarq
    // literally.
    EXPECT_EQ(TarqProtocol::spawnArguments(7, 3, u"Riunione"_qs, u"Ciao\n\"mondo\" $(rm)"_qs),
              (QStringList{u"processes"_qs, u"spawn"_qs, u"--project-id"_qs, u"7"_qs, u"--kind"_qs, u"agent"_qs,
                           u"--agent-tool-id"_qs, u"3"_qs, u"--name"_qs, u"Riunione"_qs, u"--arg"_qs,
                           u"Ciao\n\"mondo\" $(rm)"_qs}));
    // A text that starts like an option stays the option's value.
    const QStringList hyphenated = TarqProtocol::spawnArguments(7, 3, u"--project-id=9"_qs, u"- idea\n- altra"_qs);
    // A value starting with '-' is joined to its option with '=' so the parser cannot read it as
    // an option. mid(8) skips the eight entries that stay unchanged.
    EXPECT_EQ(hyphenated.mid(8), (QStringList{u"--name=--project-id=9"_qs, u"--arg=- idea\n- altra"_qs}));
}

TEST(TarqProtocol, DeepLinkSlugs)
{
    // The slug is lowercased, with each run of characters other than ASCII letters and digits
    // turned into one hyphen and edge hyphens trimmed. It is cut to 20 characters after trimming,
    // and falls back to the kind when empty. For example, "abcdefghijklmnopqrs tuv" becomes
    // "abcdefghijklmnopqrs-tuv", which is cut to "abcdefghijklmnopqrs-", and "--42" is then
    // appended.
    const struct
    {
        QString name;
        const char *expected;
    } cases[] = {
        {u"Riunione 3/4"_qs, "tarq://proj/7/process/riunione-3-4--42"},
        {u""_qs, "tarq://proj/7/process/process--42"},
        {u"¿?!"_qs, "tarq://proj/7/process/process--42"},
        {u"--Città è bella--"_qs, "tarq://proj/7/process/citt-bella--42"},
        {u"abcdefghijklmnopqrstuvwxyzabcd"_qs, "tarq://proj/7/process/abcdefghijklmnopqrst--42"},
        {u"abcdefghijklmnopqrs tuv"_qs, "tarq://proj/7/process/abcdefghijklmnopqrs---42"},
        {u"ÀB"_qs, "tarq://proj/7/process/b--42"},
    };
    for (const auto &c : cases) {
        // deepLink returns an optional; every name here yields a link.
        const std::optional<QUrl> link = TarqProtocol::deepLink(7, u"process"_qs, c.name, 42);
        ASSERT_TRUE(link.has_value()) << c.name.toStdString();
        EXPECT_EQ(link->toString().toStdString(), c.expected);
    }
}

TEST(TarqProtocol, PastePayloadLeavesNoMarkerInside)
{
    // These are the bracketed-paste start and end sequences that wrap every payload.
    const QString start = u"\x1b[200~"_qs;
    const QString end = u"\x1b[201~"_qs;
    // CRLF becomes LF, but a lone CR is kept. Markers are removed until none remain, including
    // ones formed by a removal: in "a\x1b[20" + end + "1~b", removing the inner end leaves
    // "a\x1b[201~b", whose new marker is removed too, giving "ab". An incomplete sequence is kept
    // as it is.
    const struct
    {
        QString text;
        QString body;
    } cases[] = {
        {u"uno\r\ndue\rtre\n"_qs, u"uno\ndue\rtre\n"_qs},
        {u"a"_qs + start + u"b"_qs + end + u"c"_qs, u"abc"_qs},
        // Removing a marker once joins the pieces around it into a new marker.
        {u"a\x1b[20"_qs + end + u"1~b"_qs, u"ab"_qs},
        {u"\x1b[20"_qs + end + u"0~x"_qs, u"x"_qs},
        {u"\x1b[2\x1b[20\x1b[201~1~01~!"_qs, u"!"_qs},
        {u"\x1b[201\x1b"_qs, u"\x1b[201\x1b"_qs},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TarqProtocol::pastePayload(c.text), start + c.body + end) << c.text.toStdString();

    // Deep nesting is still undone in one pass over the text.
    QString nested;
    // Each removal exposes another marker, so rescanning after every removal would be quadratic
    // over 100,000 levels. All 100,000 "\x1b[20"/"1~" pairs collapse, and only the extra "1~"
    // remains.
    for (int i = 0; i < 100'000; ++i)
        nested += u"\x1b[20"_qs;
    for (int i = 0; i < 100'000; ++i)
        nested += u"1~"_qs;
    EXPECT_EQ(TarqProtocol::pastePayload(nested + u"1~"_qs), start + u"1~"_qs + end);
}

TEST(TarqProtocol, McpMessages)
{
    // QJsonObject keeps its keys sorted, so the expected strings list keys alphabetically.
    const auto compact = [](const QJsonObject &object) {
        return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
    };
    EXPECT_EQ(compact(TarqProtocol::initializeRequest(1)),
              R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"capabilities":{},)"
              R"("clientInfo":{"name":"Quillory","version":"1.0"},"protocolVersion":"2024-11-05"}})");
    EXPECT_EQ(compact(TarqProtocol::initializedNotification()),
              R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
    // Absent optionals are left out of arguments, while "submit":false is still sent.
    EXPECT_EQ(compact(TarqProtocol::sendInputRequest(2, 9, std::nullopt, std::nullopt, std::nullopt)),
              R"({"id":2,"jsonrpc":"2.0","method":"tools/call","params":{"arguments":{"process_id":9,"submit":false},"name":"send_input"}})");
    const QJsonObject arguments = TarqProtocol::sendInputRequest(3, 9, 4, u"ciao\n"_qs, QByteArray("\r\xff", 2))
                                      .value(u"params"_qs).toObject().value(u"arguments"_qs).toObject();
    // Raw bytes go as an array of unsigned values: "\r\xff" is [13,255].
    EXPECT_EQ(compact(arguments), R"({"bytes":[13,255],"input":"ciao\n","process_id":9,"project_id":4,"submit":false})");
}

TEST(TarqProtocol, ToolResponseCheck)
{
    // An error object wins even when a result exists, using its message or "errore sconosciuto". A
    // non-object error is ignored. Without an object result, the response is unexpectedResponse.
    // Only the boolean true in isError counts as an error. The detail joins the content texts with
    // spaces and skips entries without text, but a non-object entry or missing content gives
    // "errore sconosciuto".
    const struct
    {
        const char *response;
        std::optional<TarqError> expected;
    } cases[] = {
        {R"({})", unexpected},
        {R"({"error":{"message":"processo finito"}})", TarqError::sendFailedWith(u"processo finito"_qs)},
        {R"({"error":{"code":1},"result":{}})", TarqError::sendFailedWith(u"errore sconosciuto"_qs)},
        {R"({"error":5,"result":{}})", std::nullopt},
        {R"({"id":2})", unexpected},
        {R"({"result":[]})", unexpected},
        {R"({"result":{"isError":false}})", std::nullopt},
        {R"({"result":{"isError":"true"}})", std::nullopt},
        {R"({"result":{"isError":true,"content":[{"text":"a"},{"type":"x"},{"text":"b"}]}})",
         TarqError::sendFailedWith(u"a b"_qs)},
        {R"({"result":{"isError":true,"content":[]}})", TarqError::sendFailedWith({})},
        {R"({"result":{"isError":true,"content":[{"text":"a"},"b"]}})", TarqError::sendFailedWith(u"errore sconosciuto"_qs)},
        {R"({"result":{"isError":true}})", TarqError::sendFailedWith(u"errore sconosciuto"_qs)},
    };
    for (const auto &c : cases) {
        const Expected<void, TarqError> check =
            TarqProtocol::checkToolResponse(QJsonDocument::fromJson(c.response).object());
        // An empty expected value means the response must pass the check.
        if (!c.expected) {
            EXPECT_TRUE(check.hasValue()) << c.response;
            continue;
        }
        ASSERT_FALSE(check.hasValue()) << c.response;
        EXPECT_EQ(check.error(), *c.expected) << c.response;
    }
}

TEST(TarqProtocol, ErrorTexts)
{
    // The detail is appended as given; a "%1" inside it is not substituted.
    const struct
    {
        TarqError error;
        QString text;
    } cases[] = {
        {TarqError::notRunningWith(u"dettaglio %1"_qs), u"Tarq non risponde. È aperto?\ndettaglio %1"_qs},
        {TarqError::sendFailedWith(u"no"_qs), u"Invio non riuscito: no"_qs},
        {TarqError(TarqError::notInstalled), u"Tarq non è installato (manca la riga di comando «tarq»)."_qs},
        {TarqError(TarqError::unexpectedResponse), u"Risposta di Tarq non riconosciuta."_qs},
        {TarqError(TarqError::timedOut), u"Tarq non ha risposto in tempo."_qs},
        {TarqError::launchFailedWith(u"Non hai i permessi necessari."_qs),
         u"Impossibile avviare Tarq: Non hai i permessi necessari."_qs},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.error.description(), c.text);
}
