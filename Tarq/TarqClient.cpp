/*
 * Finds Tarq's command-line tool and its MCP server on disk and runs them as child processes.
 * runCLI starts the tool with --json, collects its standard output under a watchdog and a size
 * cap, and returns the bytes. paste starts the server and holds one MCP conversation over its
 * standard streams through MCPSession: initialize, the initialized notification, a send-input
 * request carrying the text and, when asked, a second one carrying a carriage return after a
 * pause. Every wait is cut into slices of at most pollInterval ms, so the watchdog and the
 * caller's cancel flag are checked between them.
 */
#include "TarqClient.h"

#include "QuilloryCore/Files/FileSystemError.h"
#include "QuilloryCore/Tarq/TarqProtocol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using std::chrono::milliseconds;

// How often a wait looks up from the pipe to check the watchdog and the cancel flag.
constexpr int pollInterval = 50;

// stat follows symbolic links, so a link to an executable file counts, while a directory with its
// execute bit set does not.
bool isRegularExecutable(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    return ::stat(native.constData(), &info) == 0 && S_ISREG(info.st_mode) && ::access(native.constData(), X_OK) == 0;
}

// Candidates are tried in order, so their order sets which installation wins.
std::optional<QString> firstExecutable(const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        if (!candidate.isEmpty() && isRegularExecutable(candidate))
            return candidate;
    }
    return std::nullopt;
}

// A relative entry of PATH would make the program depend on the working folder: skipped.
QStringList inPath(const QString &pathVariable, const QString &name)
{
    QStringList found;
    // Example: "/usr/bin::bin:/opt/x" gives "/usr/bin/tarq" and "/opt/x/tarq"; the empty entry and
    // "bin" are dropped.
    for (const QString &folder : pathVariable.split(u':', Qt::SkipEmptyParts)) {
        if (folder.startsWith(u'/'))
            found.append(QDir(folder).filePath(name));
    }
    return found;
}

// A child that has gone away while we still write to it must not end the application: the
// write reports EPIPE instead of the process receiving SIGPIPE.
void ignoreBrokenPipes()
{
    // The disposition is process-wide, so it is set once however many pastes run, even at the same
    // time.
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, nullptr);
    });
}

TarqError launchError(const QString &path, const QProcess &process)
{
    const QByteArray native = QFile::encodeName(path);
    // When the file is no longer executable, the errno text of access names the cause more
    // precisely than QProcess's message.
    if (::access(native.constData(), X_OK) != 0)
        return TarqError::launchFailedWith(FileSystemError::fromErrno(path).description());
    return TarqError::launchFailedWith(process.errorString());
}

// Ends a child politely, then for good when it ignores that.
void stop(QProcess &process, milliseconds grace)
{
    if (process.state() == QProcess::NotRunning)
        return;
    // terminate asks with SIGTERM; after the grace period SIGKILL follows, with up to five more
    // seconds to reap the child.
    process.terminate();
    if (process.waitForFinished(int(grace.count())))
        return;
    process.kill();
    process.waitForFinished(5000);
}

bool isCancelled(const std::atomic<bool> *cancel)
{
    // A null flag means the call cannot be cancelled.
    return cancel && cancel->load(std::memory_order_relaxed);
}

int sliceOf(const QDeadlineTimer &deadline)
{
    // Example: 120 ms left gives 50, 30 left gives 30, and an expired deadline gives 0, so the
    // wait returns at once and the loop sees the expiry.
    return int(std::min<qint64>(deadline.remainingTime(), pollInterval));
}

// One MCP conversation over a started server: messages out, one line per response in.
class MCPSession final
{
public:
    // The session keeps references: the server and the deadline must outlive it, as the locals of
    // paste do.
    MCPSession(QProcess &server, const QDeadlineTimer &deadline, const std::atomic<bool> *cancel)
        : m_server(server)
        , m_deadline(deadline)
        , m_cancel(cancel)
    {
    }

    Expected<void, TarqError> send(const QJsonObject &message)
    {
        // One compact JSON object per line, the same framing response() expects from the server.
        QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
        bytes.append('\n');
        if (m_server.state() != QProcess::Running || m_server.write(bytes) != bytes.size())
            return writeFailure();
        // Qt may still hold part of the message; the loop waits in slices until it has all gone
        // into the pipe.
        while (m_server.bytesToWrite() > 0) {
            if (m_server.error() == QProcess::WriteError || m_server.state() != QProcess::Running)
                return writeFailure();
            if (m_deadline.hasExpired() || isCancelled(m_cancel))
                return Unexpected{TarqError(TarqError::timedOut)};
            m_server.waitForBytesWritten(sliceOf(m_deadline));
        }
        if (m_server.error() == QProcess::WriteError)
            return writeFailure();
        return {};
    }

    // The response with the awaited id. Lines that are not it (log lines, notifications,
    // requests of the server, responses to other ids) are skipped; the output ending first
    // means no answer will come.
    Expected<QJsonObject, TarqError> response(qint64 id)
    {
        for (;;) {
            // The buffer may hold several lines or a partial one; lines after the awaited response
            // stay in it for the next call.
            const qsizetype lineEnd = m_buffer.indexOf('\n');
            if (lineEnd >= 0) {
                const QByteArray line = m_buffer.left(lineEnd);
                m_buffer.remove(0, lineEnd + 1);
                const QJsonDocument document = QJsonDocument::fromJson(line);
                if (!document.isObject())
                    continue;
                const QJsonObject object = document.object();
                // A request from the server may reuse the number of ours: only a response
                // (no "method") answers it.
                if (object.contains(QLatin1StringView("method")))
                    continue;
                const QJsonValue value = object.value(QLatin1StringView("id"));
                // JSON numbers arrive as doubles, so id 2 matches 2.0; a string id "2" is skipped.
                if (!value.isDouble() || value.toDouble() != double(id))
                    continue;
                return object;
            }
            // Reached only while no complete line is buffered, so a single line longer than
            // replyLimit fails here.
            if (m_buffer.size() > TarqClient::replyLimit)
                return Unexpected{TarqError(TarqError::unexpectedResponse)};
            const QByteArray chunk = m_server.readAllStandardOutput();
            if (!chunk.isEmpty()) {
                m_buffer.append(chunk);
                continue;
            }
            // Nothing new to read: a finished server, an expired deadline and a cancellation all
            // end the wait as a timeout.
            if (m_server.state() == QProcess::NotRunning || m_deadline.hasExpired() || isCancelled(m_cancel))
                return Unexpected{TarqError(TarqError::timedOut)};
            m_server.waitForReadyRead(sliceOf(m_deadline));
        }
    }

private:
    static Unexpected<TarqError> writeFailure()
    {
        return Unexpected{TarqError::sendFailedWith(
            QCoreApplication::translate("TarqClient", "il server MCP di Tarq non accetta più messaggi"))};
    }

    QProcess &m_server;
    const QDeadlineTimer &m_deadline;
    const std::atomic<bool> *m_cancel;
    QByteArray m_buffer;
};

Expected<void, TarqError> checked(const Expected<QJsonObject, TarqError> &response)
{
    // A transport failure passes through unchanged; otherwise the tool result itself is checked.
    if (!response)
        return Unexpected{response.error()};
    return TarqProtocol::checkToolResponse(*response);
}

} // namespace

TarqClient TarqClient::locate()
{
    return locate(QDir::homePath(), qEnvironmentVariable("PATH"));
}

TarqClient TarqClient::locate(const QString &home, const QString &pathVariable)
{
    // Example: with the tool found at /opt/t/tarq, the server is looked for at /opt/t/tarq-mcp,
    // then ~/.local/bin/tarq-mcp, then along PATH; without the tool, the last two are still tried.
    const QString localBin = QDir(home).filePath(QStringLiteral(".local/bin"));
    TarqClient client;
    client.cliPath = firstExecutable(QStringList{QDir(localBin).filePath(QStringLiteral("tarq"))}
                                     + inPath(pathVariable, QStringLiteral("tarq")));
    QStringList servers;
    if (client.cliPath)
        servers.append(QFileInfo(*client.cliPath).dir().filePath(QStringLiteral("tarq-mcp")));
    servers.append(QDir(localBin).filePath(QStringLiteral("tarq-mcp")));
    servers += inPath(pathVariable, QStringLiteral("tarq-mcp"));
    client.mcpPath = firstExecutable(servers);
    return client;
}

Expected<QByteArray, TarqError> TarqClient::runCLI(const QStringList &arguments, const std::atomic<bool> *cancel) const
{
    if (!cliPath)
        return Unexpected{TarqError(TarqError::notInstalled)};
    // The kernel copies each argument up to its limit and the NUL that ends it: a longer one
    // makes the launch fail, and a NUL inside would silently cut the text short.
    for (const QString &argument : arguments) {
        if (argument.contains(QChar(0)))
            return Unexpected{TarqError(TarqError::textHasNul)};
        // The size counts UTF-8 bytes plus the ending NUL: "é" takes two bytes, not one.
        if (argument.toUtf8().size() + 1 > TarqError::argumentLimit)
            return Unexpected{TarqError(TarqError::textTooLong)};
    }

    QProcess tool;
    // The tool gets end-of-file if it reads input, its error output is discarded, and only its
    // output is piped.
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.start(*cliPath, QStringList{QStringLiteral("--json")} + arguments, QIODevice::ReadOnly);
    if (!tool.waitForStarted())
        return Unexpected{launchError(*cliPath, tool)};

    // The watchdog starts after the launch, so the time taken to start does not count against it.
    const QDeadlineTimer watchdog(limits.watchdog);
    QByteArray output;
    while (tool.state() != QProcess::NotRunning) {
        if (watchdog.hasExpired() || isCancelled(cancel)) {
            stop(tool, limits.killGrace);
            return Unexpected{TarqError(TarqError::timedOut)};
        }
        // Reading after each slice lets the size cap stop a tool whose output runs on.
        tool.waitForReadyRead(sliceOf(watchdog));
        output.append(tool.readAllStandardOutput());
        if (output.size() > replyLimit) {
            stop(tool, limits.killGrace);
            return Unexpected{TarqError(TarqError::unexpectedResponse)};
        }
    }
    // Output that arrived together with the exit is still collected.
    output.append(tool.readAllStandardOutput());
    if (output.size() > replyLimit)
        return Unexpected{TarqError(TarqError::unexpectedResponse)};
    // Only a crash fails here; a normal exit with any code returns its output for the caller to
    // judge.
    if (tool.exitStatus() == QProcess::CrashExit)
        return Unexpected{TarqError(TarqError::timedOut)};
    return output;
}

Expected<void, TarqError> TarqClient::paste(const QString &text, qint64 processID, std::optional<qint64> projectID,
                                            bool submit, const std::atomic<bool> *cancel) const
{
    if (!mcpPath)
        return Unexpected{TarqError(TarqError::notInstalled)};
    // The server's input is written to, so a server that exits early must produce an error, not a
    // signal.
    ignoreBrokenPipes();

    QProcess server;
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(*mcpPath, QStringList());
    if (!server.waitForStarted())
        return Unexpected{launchError(*mcpPath, server)};

    // One watchdog for the whole session, its pause included.
    const QDeadlineTimer watchdog(limits.watchdog);
    // A lambda, so that every early return still reaches the closing and stopping below.
    const auto converse = [&]() -> Expected<void, TarqError> {
        MCPSession session(server, watchdog, cancel);
        // Ids 1, 2 and 3 are fixed within a session; each response is awaited by its id.
        if (auto sent = session.send(TarqProtocol::initializeRequest(1)); !sent)
            return sent;
        if (auto initialized = session.response(1); !initialized)
            return Unexpected{initialized.error()};
        // A notification gets no response, so none is awaited.
        if (auto sent = session.send(TarqProtocol::initializedNotification()); !sent)
            return sent;
        if (auto sent = session.send(TarqProtocol::sendInputRequest(2, processID, projectID,
                                                                    TarqProtocol::pastePayload(text), std::nullopt));
            !sent)
            return sent;
        if (auto pasted = checked(session.response(2)); !pasted)
            return pasted;
        if (!submit)
            return {};
        // The pause sleeps in slices and counts against the same watchdog.
        const QDeadlineTimer pause(limits.submitPause);
        while (!pause.hasExpired()) {
            if (watchdog.hasExpired() || isCancelled(cancel))
                return Unexpected{TarqError(TarqError::timedOut)};
            QThread::msleep(quint64(std::min<qint64>(pause.remainingTime(), pollInterval)));
        }
        // A carriage return is what a terminal sends for the Enter key.
        if (auto sent = session.send(TarqProtocol::sendInputRequest(3, processID, projectID, std::nullopt,
                                                                    QByteArray(1, '\r')));
            !sent)
            return sent;
        return checked(session.response(3));
    };
    const Expected<void, TarqError> result = converse();
    // Closing the server's input lets it see end-of-file and exit on its own before stop
    // terminates it.
    server.closeWriteChannel();
    // The result is returned whichever way the server ends.
    stop(server, limits.killGrace);
    return result;
}
