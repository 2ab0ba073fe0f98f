// A stand-in for Tarq's two programs in tests. Installed as "tarq" it answers the command-line
// tool's commands with JSON envelopes; installed as "tarq-mcp" it speaks the MCP server's side
// of a paste session. It reads its behaviour from fake-tarq.json beside itself and appends
// what it received, one JSON object per line, to fake-tarq.log beside itself.
//
// fake-tarq.json: {"cli": mode, "mcp": mode, "message": text, "agentTools": [...],
// "projects": [...], "processes": [...], "projectCount": n, "spawnId": n}
//   cli modes: ok, hang, ignoreTerm, garbage, empty, error (with "message" when given), huge,
//              killed
//   mcp modes: ok, interleaved, toolError, hang, exitEarly, closeInput

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Directory of the executable, set once in main before the first record call; the log and config
// paths are both built from it.
QString home;
// Parsed fake-tarq.json, left empty when the file is missing or not a JSON object, so every mode
// lookup then falls back to its default of "ok".
QJsonObject config;

// A monotonic clock, so log stamps from the CLI and server processes on one machine compare
// directly and do not jump when wall time changes; 12 s plus 500000 ns gives 12000.5.
double nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// The entry is taken by value so the "t" stamp can be added. The log is reopened in append mode
// for every entry, so both processes can add whole lines to one file; if the open fails, the entry
// is dropped without a word.
void record(QJsonObject entry)
{
    entry.insert(QStringLiteral("t"), nowMs());
    QFile log(home + QStringLiteral("/fake-tarq.log"));
    if (log.open(QIODevice::Append))
        log.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
}

// Flushing after every write makes each call reach the pipe at once; the interleaved mode relies
// on this to deliver one response in two separate pieces.
void print(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void printJson(const QJsonObject &object)
{
    print(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

// pause returns after any handled signal, so the loop sleeps again; a signal left at its default
// action, such as SIGTERM, still ends the process.
[[noreturn]] void hangForever()
{
    for (;;)
        pause();
}

// Written only by the SIGTERM handler; volatile sig_atomic_t is the type the handler may set and
// the loop may read.
volatile sig_atomic_t terminated = 0;

// Hangs like a tool that never answers, but notes when it was asked to end, so a test can tell
// who ended it and when.
[[noreturn]] void hangUntilTerminated()
{
    // The flag is checked again after every pause, because pause also returns for signals other
    // than SIGTERM.
    std::signal(SIGTERM, [](int) { terminated = 1; });
    while (!terminated)
        pause();
    // The log is written here, after the handler has returned, because file and JSON work is not
    // async-signal-safe.
    record({{QStringLiteral("terminated"), true}});
    // _Exit skips atexit handlers and static destructors; the status 128 + SIGTERM matches what a
    // shell reports for a process ended by that signal.
    std::_Exit(128 + SIGTERM);
}

// A key present in the config wins even when its value is null or of another type; the fallback is
// used only when the key is absent.
QJsonValue configured(const char *key, const QJsonValue &fallback)
{
    return config.contains(QLatin1StringView(key)) ? config.value(QLatin1StringView(key)) : fallback;
}

int answer(const QJsonObject &data)
{
    printJson({{QStringLiteral("ok"), true}, {QStringLiteral("data"), data}});
    return 0;
}

// Exits with 2, unlike the configured error mode, which exits with 1.
int refuse(const QString &message)
{
    printJson({{QStringLiteral("ok"), false},
               {QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), message}}}});
    return 2;
}

QJsonArray projects()
{
    // A positive projectCount generates that many projects instead; 3 gives ids 1 to 3 with paths
    // ending "-1" to "-3". Zero, a negative count or a non-number uses the configured list, or one
    // built-in project.
    const int count = config.value(QLatin1StringView("projectCount")).toInt(0);
    if (count <= 0) {
        return configured("projects", QJsonArray{QJsonObject{{QStringLiteral("id"), 7},
                                                             {QStringLiteral("name"), QStringLiteral("quillory")},
                                                             {QStringLiteral("path"), QStringLiteral("/src/quillory")}}})
            .toArray();
    }
    QJsonArray many;
    for (int i = 1; i <= count; ++i) {
        many.append(QJsonObject{{QStringLiteral("id"), i},
                                {QStringLiteral("name"), QStringLiteral("Progetto %1").arg(i)},
                                {QStringLiteral("path"), QStringLiteral("/src/progetto-%1").arg(i)}});
    }
    return many;
}

// Options as a real parser reads them: "--key value" and "--key=value" alike.
int spawn(const QStringList &options)
{
    QJsonObject parsed;
    for (qsizetype i = 0; i < options.size(); ++i) {
        const QString &option = options.at(i);
        if (!option.startsWith(QStringLiteral("--")))
            return refuse(QStringLiteral("unexpected argument ") + option);
        // The split is at the first '=', so "--name=a=b" stores "a=b" under "name". A repeated key
        // overwrites the earlier value.
        const qsizetype equals = option.indexOf(u'=');
        if (equals > 0) {
            parsed.insert(option.mid(2, equals - 2), option.mid(equals + 1));
        } else {
            if (i + 1 >= options.size())
                return refuse(QStringLiteral("missing value for ") + option);
            // The next argument is taken as the value even when it begins with "--".
            parsed.insert(option.mid(2), options.at(++i));
        }
    }
    // The options are logged before the required ones are checked, so a test sees what was sent
    // even when the spawn is refused.
    record({{QStringLiteral("spawn"), parsed}});
    // Only the first missing option, in this order, is named in the refusal.
    for (const char *required : {"project-id", "kind", "agent-tool-id", "name", "arg"}) {
        if (!parsed.contains(QLatin1StringView(required)))
            return refuse(QStringLiteral("missing --") + QLatin1StringView(required));
    }
    return answer({{QStringLiteral("id"), configured("spawnId", 42)}});
}

int runCLI(const QStringList &arguments)
{
    QJsonArray argv;
    for (const QString &argument : arguments)
        argv.append(argument);
    // The arguments are logged before any mode acts, so hang and killed runs leave a trace too.
    record({{QStringLiteral("argv"), argv}});

    const QString mode = config.value(QLatin1StringView("cli")).toString(QStringLiteral("ok"));
    if (mode == QLatin1StringView("hang"))
        hangUntilTerminated();
    // With SIGTERM ignored, only SIGKILL ends this process.
    if (mode == QLatin1StringView("ignoreTerm")) {
        std::signal(SIGTERM, SIG_IGN);
        hangForever();
    }
    // The process dies at once with no output and no exit code of its own choosing.
    if (mode == QLatin1StringView("killed"))
        ::kill(::getpid(), SIGKILL);
    if (mode == QLatin1StringView("garbage")) {
        print("<html>not json\n");
        return 0;
    }
    if (mode == QLatin1StringView("empty"))
        return 0;
    if (mode == QLatin1StringView("huge")) {
        // 100 blocks of 1 MiB each: 100 MiB of 'x' with no newline and no JSON.
        const QByteArray block(1 << 20, 'x');
        for (int i = 0; i < 100; ++i)
            print(block);
        return 0;
    }
    if (mode == QLatin1StringView("error")) {
        QJsonObject error;
        if (config.contains(QLatin1StringView("message")))
            error.insert(QStringLiteral("message"), config.value(QLatin1StringView("message")));
        // The error object is empty when no "message" is configured.
        printJson({{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}});
        return 1;
    }

    // The commands are checked only in ok mode. They must match exactly, order and "--limit 200"
    // included.
    if (arguments.value(0) != QLatin1StringView("--json"))
        return refuse(QStringLiteral("--json must come first"));
    const QStringList command = arguments.mid(1);
    if (command == QStringList{QStringLiteral("agents"), QStringLiteral("list")}) {
        return answer({{QStringLiteral("agentTools"),
                        configured("agentTools", QJsonArray{QJsonObject{{QStringLiteral("id"), 1},
                                                                        {QStringLiteral("name"), QStringLiteral("Claude")},
                                                                        {QStringLiteral("toolType"), QStringLiteral("claude")}}})}});
    }
    if (command == QStringList{QStringLiteral("projects"), QStringLiteral("list"), QStringLiteral("--limit"), QStringLiteral("200")})
        return answer({{QStringLiteral("projects"), projects()}});
    if (command == QStringList{QStringLiteral("processes"), QStringLiteral("list"), QStringLiteral("--status"),
                               QStringLiteral("running"), QStringLiteral("--limit"), QStringLiteral("200")})
        return answer({{QStringLiteral("processes"), configured("processes", QJsonArray())}});
    // Only the first two words must match; everything after them is parsed as spawn options.
    if (command.mid(0, 2) == QStringList{QStringLiteral("processes"), QStringLiteral("spawn")})
        return spawn(command.mid(2));
    return refuse(QStringLiteral("unknown command"));
}

int runMCP()
{
    const QString mode = config.value(QLatin1StringView("mcp")).toString(QStringLiteral("ok"));
    std::string line;
    int c;
    for (;;) {
        line.clear();
        // Reads one line byte by byte, so a last line without a newline is still handled; end of
        // input with nothing read ends the server with status 0.
        while ((c = std::fgetc(stdin)) != EOF && c != '\n')
            line.push_back(char(c));
        if (c == EOF && line.empty())
            return 0;
        // An unparsable line becomes an empty object: it is logged, but it has no id, so it gets
        // no answer, like any notification.
        const QJsonObject message = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        record({{QStringLiteral("mcp"), message}});
        if (!message.contains(QLatin1StringView("id")))
            continue;
        const QJsonValue id = message.value(QLatin1StringView("id"));
        const QString method = message.value(QLatin1StringView("method")).toString();
        // Keeps reading and logging requests but never answers them, until input ends.
        if (mode == QLatin1StringView("hang"))
            continue;
        // Leaves at the first request that carries an id, without answering it.
        if (mode == QLatin1StringView("exitEarly"))
            return 0;

        QJsonObject result{{QStringLiteral("content"),
                            QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                                   {QStringLiteral("text"), QStringLiteral("ok")}}}}};
        // Only tools/call fails in this mode; initialize and the other methods still get the
        // normal result.
        if (method == QLatin1StringView("tools/call") && mode == QLatin1StringView("toolError")) {
            result = {{QStringLiteral("isError"), true},
                      {QStringLiteral("content"),
                       QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                              {QStringLiteral("text"), QStringLiteral("processo terminato")}}}}};
        }
        // The id is echoed back exactly as received, whatever its JSON type.
        const QByteArray response =
            QJsonDocument(QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), id},
                                      {QStringLiteral("result"), result}})
                .toJson(QJsonDocument::Compact)
            + '\n';
        if (mode == QLatin1StringView("closeInput")) {
            // Stops listening before it answers, but stays alive: whatever is written after
            // the answer finds no reader.
            ::close(0);
            print(response);
            // Input is already closed, so the process only sleeps until it is signalled.
            hangForever();
        }
        if (mode == QLatin1StringView("interleaved")) {
            // Everything a real server may send between a request and its response: a log
            // line, a notification, a request of its own that reuses our id, a response to
            // another id, an empty line; then the response in two pieces.
            print("fake-tarq: working\n");
            printJson({{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                       {QStringLiteral("method"), QStringLiteral("notifications/message")},
                       {QStringLiteral("params"), QJsonObject{{QStringLiteral("level"), QStringLiteral("info")}}}});
            printJson({{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), id},
                       {QStringLiteral("method"), QStringLiteral("roots/list")}});
            printJson({{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), 99},
                       {QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), QStringLiteral("altro")}}}});
            print("\n");
            // The first 10 bytes are sent, then the rest after 50 ms, so a reader must join the
            // partial pieces into one line.
            print(response.left(10));
            usleep(50000);
            print(response.mid(10));
        } else {
            print(response);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Resolves the running binary through /proc and falls back to argv[0] when the link cannot be
    // read; its directory and file name decide where the config lives and which role runs.
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    const QFileInfo info(self.isEmpty() ? QString::fromLocal8Bit(argv[0]) : self);
    home = info.absolutePath();
    QFile file(home + QStringLiteral("/fake-tarq.json"));
    // A file that is missing or invalid leaves config empty, so every default applies.
    if (file.open(QIODevice::ReadOnly))
        config = QJsonDocument::fromJson(file.readAll()).object();

    // Whether standard input is /dev/null, so that the tool can never wait on a terminal.
    struct stat input {};
    struct stat null {};
    // stdin counts as /dev/null only when it is a character device with the same device number as
    // /dev/null.
    const bool stdinIsNull = fstat(0, &input) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(input.st_mode)
        && input.st_rdev == null.st_rdev;
    // Any file name other than tarq-mcp runs the command-line side.
    const bool isServer = info.fileName() == QLatin1StringView("tarq-mcp");
    // Every run logs its role, its pid and whether stdin was /dev/null before any mode acts.
    record({{QStringLiteral("start"), isServer ? QStringLiteral("mcp") : QStringLiteral("cli")},
            {QStringLiteral("pid"), qint64(getpid())},
            {QStringLiteral("stdinIsNull"), stdinIsNull}});
    if (isServer)
        return runMCP();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return runCLI(arguments);
}
