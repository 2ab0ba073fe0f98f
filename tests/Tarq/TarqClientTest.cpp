/*
 * Tests for TarqClient, run against the fake programs that FakeTarqHome installs. Locate tests
 * build real files and folders in a temporary home and check which tool and MCP server paths are
 * chosen. The other tests first write the fake's behaviour with configure(), then call runCLI or
 * paste, then read back from the fake's log what arrived or compare the returned TarqError. A log
 * file is removed between calls whenever a test needs to read only the messages of the next call.
 */
#include "FakeTarqHome.h"
#include "QuilloryCore/Tarq/TarqProtocol.h"
#include "Tarq/TarqClient.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

// Gives the error's text as a std::string, so that gtest failure messages can show it next to the
// compared values.
std::string describe(const TarqError &error)
{
    return error.description().toStdString();
}

TEST(TarqClientLocate, FindsTheToolAndTheServerWhereTheyAreInstalled)
{
    TestSupport::TemporaryHome home;
    const QString bin = home.path() + QStringLiteral("/bin");
    const QString other = home.path() + QStringLiteral("/other");
    const QString local = home.path() + QStringLiteral("/.local/bin");
    // The owner read and execute bits matter here: the next test shows that a regular file without
    // the execute bit is not counted.
    const auto install = [](const QString &path) {
        TestSupport::writeFile(path, "#!/bin/sh\n");
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    };

    // Nothing installed: both absent.
    EXPECT_EQ(TarqClient::locate(home.path(), bin).cliPath, std::nullopt);

    // Only on PATH, server beside it; a relative PATH entry is never searched.
    install(bin + QStringLiteral("/tarq"));
    install(bin + QStringLiteral("/tarq-mcp"));
    install(home.path() + QStringLiteral("/rel/tarq"));
    // The tool exists under home/rel, but "rel" is a relative PATH entry, so locate still finds
    // nothing.
    EXPECT_EQ(TarqClient::locate(home.path(), QStringLiteral("rel")).cliPath, std::nullopt);
    // The relative entry is skipped and bin is searched next, so both programs come from bin.
    TarqClient client = TarqClient::locate(home.path(), QStringLiteral("rel:") + bin);
    EXPECT_EQ(client.cliPath, bin + QStringLiteral("/tarq"));
    EXPECT_EQ(client.mcpPath, bin + QStringLiteral("/tarq-mcp"));

    // ~/.local/bin comes first; the server beside the tool wins over one elsewhere on PATH.
    install(local + QStringLiteral("/tarq"));
    install(local + QStringLiteral("/tarq-mcp"));
    // With both programs in ~/.local/bin and in bin, the ~/.local/bin pair is chosen for the tool
    // and the server alike.
    client = TarqClient::locate(home.path(), bin);
    EXPECT_EQ(client.cliPath, local + QStringLiteral("/tarq"));
    EXPECT_EQ(client.mcpPath, local + QStringLiteral("/tarq-mcp"));

    // A tool on PATH without a server beside it takes the one in ~/.local/bin, then PATH.
    QFile::remove(local + QStringLiteral("/tarq"));
    // other holds only a tool, so it gets no server from its own folder and falls back to the one
    // in ~/.local/bin.
    install(other + QStringLiteral("/tarq"));
    client = TarqClient::locate(home.path(), other + u':' + bin);
    EXPECT_EQ(client.cliPath, other + QStringLiteral("/tarq"));
    EXPECT_EQ(client.mcpPath, local + QStringLiteral("/tarq-mcp"));
    QFile::remove(local + QStringLiteral("/tarq-mcp"));
    // With no server left in ~/.local/bin, the search for a server goes on along PATH and finds
    // the one in bin.
    EXPECT_EQ(TarqClient::locate(home.path(), other + u':' + bin).mcpPath, bin + QStringLiteral("/tarq-mcp"));
}

TEST(TarqClientLocate, OnlyARegularExecutableFileCounts)
{
    TestSupport::TemporaryHome home;
    const QString tool = home.path() + QStringLiteral("/.local/bin/tarq");
    QDir().mkpath(home.path() + QStringLiteral("/.local/bin"));

    // A folder carries execute bits but is not a regular file, so locate must not take it for the
    // tool.
    QDir().mkpath(tool); // a folder, which is "executable"
    EXPECT_EQ(TarqClient::locate(home.path(), QString()).cliPath, std::nullopt);
    QDir().rmdir(tool);

    // A named pipe created with mode 0755 also has execute bits without being a regular file; the
    // ASSERT makes sure the pipe really exists before anything is checked.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tool).constData(), 0755), 0);
    EXPECT_EQ(TarqClient::locate(home.path(), QString()).cliPath, std::nullopt);
    QFile::remove(tool);

    TestSupport::writeFile(tool, "#!/bin/sh\n"); // not executable
    EXPECT_EQ(TarqClient::locate(home.path(), QString()).cliPath, std::nullopt);
    QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Setting the execute bit on that same file is all it takes for locate to return its path.
    EXPECT_EQ(TarqClient::locate(home.path(), QString()).cliPath, tool);
}

TEST(TarqClient, WithoutTheProgramsNothingStarts)
{
    // A default-built client has no paths, so runCLI and paste both fail with notInstalled instead
    // of trying to launch anything.
    const TarqClient client;
    const auto listed = client.runCLI({QStringLiteral("agents"), QStringLiteral("list")});
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error(), TarqError(TarqError::notInstalled));
    const auto pasted = client.paste(QStringLiteral("x"), 1, std::nullopt, true);
    ASSERT_FALSE(pasted);
    EXPECT_EQ(pasted.error(), TarqError(TarqError::notInstalled));
}

TEST(TarqClient, AToolGoneSinceItWasFoundIsALaunchError)
{
    FakeTarqHome fake;
    const TarqClient client = fake.client();
    // The path was found while the file existed; removing it afterwards turns the run into a
    // launch failure, and the error carries the launcher's message for a missing file.
    QFile::remove(*client.cliPath);
    const auto listed = client.runCLI({QStringLiteral("agents"), QStringLiteral("list")});
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error(), TarqError::launchFailedWith(QStringLiteral("Il file o la cartella non esiste.")));
}

TEST(TarqClient, ListsWithTheArgumentsTarqExpects)
{
    FakeTarqHome fake;
    fake.configure({});
    const TarqClient client = fake.client();
    // With an empty configuration the fake lists one agent tool, named Claude, and the output is
    // parsed by TarqProtocol::agentTools.
    const auto tools = TarqProtocol::agentTools(*client.runCLI({QStringLiteral("agents"), QStringLiteral("list")}));
    ASSERT_TRUE(tools);
    ASSERT_EQ(tools->size(), 1);
    EXPECT_EQ(tools->at(0).name, QStringLiteral("Claude"));
    // The client puts --json in front of the arguments it is given, and this is the only command
    // that was run.
    EXPECT_EQ(fake.commandLines(), QStringList{QStringLiteral("--json agents list")});
    // The tool can never wait for a keyboard: its input is /dev/null.
    const QList<QJsonObject> all = fake.received();
    ASSERT_FALSE(all.isEmpty());
    // The fake reports in its first log entry whether its standard input was the null device.
    EXPECT_TRUE(all.first().value(QStringLiteral("stdinIsNull")).toBool());
}

// Every way the tool can misbehave ends in one of the hand-off's errors, within the watchdog
// and its grace period, and never in a hang.
TEST(TarqClient, AMisbehavingToolEndsInAnError)
{
    FakeTarqHome fake;
    struct Case
    {
        QJsonObject config;
        TarqError expected;
        bool hangs = false;
    };
    // Each config picks the fake's CLI behaviour. Unparsable, empty and huge output all count as
    // unexpectedResponse. An error reply maps to notRunningWith, with its message or with an empty
    // string when none is given. Being killed, hanging and ignoring SIGTERM all map to timedOut.
    const Case cases[] = {
        {{{QStringLiteral("cli"), QStringLiteral("garbage")}}, TarqError(TarqError::unexpectedResponse)},
        {{{QStringLiteral("cli"), QStringLiteral("empty")}}, TarqError(TarqError::unexpectedResponse)},
        {{{QStringLiteral("cli"), QStringLiteral("huge")}}, TarqError(TarqError::unexpectedResponse)},
        {{{QStringLiteral("cli"), QStringLiteral("error")}, {QStringLiteral("message"), QStringLiteral("database bloccato")}},
         TarqError::notRunningWith(QStringLiteral("database bloccato"))},
        {{{QStringLiteral("cli"), QStringLiteral("error")}}, TarqError::notRunningWith(QString())},
        {{{QStringLiteral("cli"), QStringLiteral("killed")}}, TarqError(TarqError::timedOut)},
        {{{QStringLiteral("cli"), QStringLiteral("hang")}}, TarqError(TarqError::timedOut), true},
        {{{QStringLiteral("cli"), QStringLiteral("ignoreTerm")}}, TarqError(TarqError::timedOut), true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(QJsonDocument(test.config).toJson(QJsonDocument::Compact).toStdString());
        fake.configure(test.config);
        // Only the cases marked as hanging use the short watchdog, so the slower default limits
        // still apply to the cases that answer.
        const TarqClient client = test.hangs ? fake.impatientClient() : fake.client();
        QElapsedTimer elapsed;
        elapsed.start();
        const auto output = client.runCLI({QStringLiteral("agents"), QStringLiteral("list")});
        // A failed run is wrapped in the same Expected type as a failed parse, so one comparison
        // covers failures at both stages.
        const auto tools = output ? TarqProtocol::agentTools(*output)
                                  : Expected<QList<TarqAgentTool>, TarqError>(Unexpected{output.error()});
        ASSERT_FALSE(tools);
        EXPECT_EQ(tools.error(), test.expected) << describe(tools.error());
        // A tool that ignores SIGTERM is killed after the grace period: the call returns.
        if (test.hangs) {
            // With a 1000 ms watchdog and a 300 ms grace period, the call has to return within
            // 6300 ms, which leaves 5000 ms for a busy machine.
            EXPECT_LT(elapsed.elapsed(), (FakeTarqHome::shortWatchdog + FakeTarqHome::shortGrace).count() + 5000);
        }
    }
}

TEST(TarqClient, ANoteTextReachesTheToolAsOneValueWhateverItStartsWith)
{
    FakeTarqHome fake;
    fake.configure({{QStringLiteral("spawnId"), 77}});
    const TarqClient client = fake.client();
    // The text looks like an option, spans several lines and holds quotes, a variable and
    // backticks; it must reach the tool as it stands.
    const QString text = QStringLiteral("--project-id=9\n- idea\n\"quoted\" $HOME `ls`");
    // The fake answers the spawn with the configured spawnId of 77, and spawnedProcessID reads
    // that value back out of the output.
    const auto spawned = TarqProtocol::spawnedProcessID(
        *client.runCLI(TarqProtocol::spawnArguments(3, 5, QStringLiteral("-titolo"), text)));
    ASSERT_TRUE(spawned);
    EXPECT_EQ(*spawned, 77);
    const QList<QJsonObject> spawns = fake.received("spawn");
    ASSERT_EQ(spawns.size(), 1);
    // The fake logs option values as strings, so the numeric ids come back as "3" and "5".
    EXPECT_EQ(spawns[0].value(QStringLiteral("project-id")).toString(), QStringLiteral("3"));
    EXPECT_EQ(spawns[0].value(QStringLiteral("agent-tool-id")).toString(), QStringLiteral("5"));
    EXPECT_EQ(spawns[0].value(QStringLiteral("name")).toString(), QStringLiteral("-titolo"));
    EXPECT_EQ(spawns[0].value(QStringLiteral("arg")).toString(), text);
}

TEST(TarqClient, ATextThatCannotBeOneArgumentIsRefusedBeforeLaunch)
{
    FakeTarqHome fake;
    fake.configure({});
    const TarqClient client = fake.client();
    // The kernel's limit holds the argument and its terminating NUL.
    const QString longest(TarqError::argumentLimit - 1, u'a');
    EXPECT_TRUE(client.runCLI({QStringLiteral("processes"), QStringLiteral("spawn"), longest}));
    const qsizetype runs = fake.commandLines().size();

    struct Case
    {
        QString text;
        TarqError::Kind expected;
    };
    const Case cases[] = {
        {QString(TarqError::argumentLimit, u'a'), TarqError::textTooLong},
        // Two bytes each in UTF-8: over the limit in bytes, under it in characters.
        {QString(TarqError::argumentLimit / 2 + 1, QChar(0x00E8)), TarqError::textTooLong},
        {QStringLiteral("prima") + QChar(0) + QStringLiteral("dopo"), TarqError::textHasNul},
    };
    for (const Case &test : cases) {
        const auto run = client.runCLI(TarqProtocol::spawnArguments(1, 1, QStringLiteral("n"), test.text));
        ASSERT_FALSE(run);
        EXPECT_EQ(run.error().kind(), test.expected);
    }
    // An unchanged number of command lines shows that every refusal happened before any process
    // was started.
    EXPECT_EQ(fake.commandLines().size(), runs) << "a refused text must not start the tool";
    // The user-facing description states the byte limit with the locale's digit grouping.
    EXPECT_TRUE(TarqError(TarqError::textTooLong).description().contains(QStringLiteral("131.071 byte")));
}

TEST(TarqClient, PasteSpeaksTheMcpSequence)
{
    FakeTarqHome fake;
    fake.configure({});
    const TarqClient client = fake.client();

    // Process 12, project 7, no Enter. The fake should receive initialize with id 1, then the
    // initialized notification without an id, then the call with id 2, which carries the text
    // between bracketed-paste markers with CR LF turned into LF.
    ASSERT_TRUE(client.paste(QStringLiteral("riga 1\r\nriga 2"), 12, 7, false));
    QList<QJsonObject> messages = fake.received("mcp");
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0].value(QStringLiteral("method")).toString(), QStringLiteral("initialize"));
    EXPECT_EQ(messages[0].value(QStringLiteral("id")).toInt(), 1);
    EXPECT_EQ(messages[0].value(QStringLiteral("params")).toObject().value(QStringLiteral("protocolVersion")).toString(),
              QStringLiteral("2024-11-05"));
    EXPECT_EQ(messages[1].value(QStringLiteral("method")).toString(), QStringLiteral("notifications/initialized"));
    EXPECT_FALSE(messages[1].contains(QStringLiteral("id")));
    const QJsonObject arguments =
        messages[2].value(QStringLiteral("params")).toObject().value(QStringLiteral("arguments")).toObject();
    EXPECT_EQ(messages[2].value(QStringLiteral("id")).toInt(), 2);
    EXPECT_EQ(arguments.value(QStringLiteral("process_id")).toInt(), 12);
    EXPECT_EQ(arguments.value(QStringLiteral("project_id")).toInt(), 7);
    EXPECT_EQ(arguments.value(QStringLiteral("input")).toString(), QStringLiteral("\x1b[200~riga 1\nriga 2\x1b[201~"));

    // The log is cleared so that the four messages of the next paste are read on their own.
    QFile::remove(fake.binPath() + QStringLiteral("/fake-tarq.log"));
    // Passing no project id leaves project_id out of the request, and asking for Enter adds a
    // fourth message, id 3, whose only input is the byte 13.
    ASSERT_TRUE(client.paste(QStringLiteral("ok"), 12, std::nullopt, true));
    const QList<QJsonObject> entries = fake.received();
    messages = fake.received("mcp");
    ASSERT_EQ(messages.size(), 4);
    const QJsonObject enter =
        messages[3].value(QStringLiteral("params")).toObject().value(QStringLiteral("arguments")).toObject();
    EXPECT_EQ(messages[3].value(QStringLiteral("id")).toInt(), 3);
    EXPECT_EQ(enter.value(QStringLiteral("bytes")).toArray(), QJsonArray{13});
    EXPECT_FALSE(enter.contains(QStringLiteral("input")));
    EXPECT_FALSE(enter.contains(QStringLiteral("project_id")));
    // The Enter comes as its own input, after the pause.
    double pasteTime = 0;
    double enterTime = 0;
    for (const QJsonObject &entry : entries) {
        const int id = entry.value(QStringLiteral("mcp")).toObject().value(QStringLiteral("id")).toInt();
        if (id == 2)
            pasteTime = entry.value(QStringLiteral("t")).toDouble();
        if (id == 3)
            enterTime = entry.value(QStringLiteral("t")).toDouble();
    }
    // The fake's timestamps for id 2 and id 3 must be at least 200 apart, which shows that the
    // pause before Enter took place.
    EXPECT_GE(enterTime - pasteTime, 200.0);
}

TEST(TarqClient, AMisbehavingServerEndsInAnErrorAndIsAlwaysEnded)
{
    FakeTarqHome fake;
    struct Case
    {
        const char *mode;
        std::optional<TarqError> expected;
    };
    // interleaved is expected to succeed. A tool error becomes sendFailed with the server's
    // message. A server that hangs or exits early ends in timedOut. A server that closes its input
    // ends in sendFailed.
    const Case cases[] = {
        {"interleaved", std::nullopt},
        {"toolError", TarqError::sendFailedWith(QStringLiteral("processo terminato"))},
        {"hang", TarqError(TarqError::timedOut)},
        {"exitEarly", TarqError(TarqError::timedOut)},
        // The server stops reading but lives on: the write fails, the application does not.
        {"closeInput", TarqError::sendFailedWith(QStringLiteral("il server MCP di Tarq non accetta più messaggi"))},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.mode);
        // Clearing the log keeps one case's messages out of the next case's results.
        QFile::remove(fake.binPath() + QStringLiteral("/fake-tarq.log"));
        fake.configure({{QStringLiteral("mcp"), QLatin1StringView(test.mode)}});
        const bool hangs = QLatin1StringView(test.mode) == QLatin1StringView("hang");
        // As with the CLI cases, only the hanging server gets the short watchdog and grace period.
        const TarqClient client = hangs ? fake.impatientClient() : fake.client();
        const auto pasted = client.paste(QStringLiteral("testo"), 4, 7, true);
        if (test.expected) {
            ASSERT_FALSE(pasted);
            EXPECT_EQ(pasted.error(), *test.expected) << describe(pasted.error());
        } else {
            EXPECT_TRUE(pasted) << describe(pasted.error());
        }
        // A busy machine may start the hanging server so late that the watchdog ends it before
        // it logs anything, so it is looked for by its executable.
        EXPECT_EQ(fake.runningPrograms(), QList<pid_t>()) << "the server outlived the paste";
    }
}

} // namespace
