#pragma once

// The hand-off's only contact with Tarq's programs: it finds the command-line tool and the MCP
// server on disk, runs the tool once per command and gives back what it printed, and runs one
// short MCP session over the server's standard input and output to type a text into a running
// agent session. Every run is bounded by its watchdog. Messages are built and read only
// through TarqProtocol. A plain value: it holds the two paths and its limits, keeps no process
// between calls, and its calls block the calling thread, so callers run them on a worker
// thread (TarqController), never on the main thread.

#include "QuilloryCore/Support/Expected.h"
#include "QuilloryCore/Tarq/TarqError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <optional>

class TarqClient final
{
public:
    struct Limits
    {
        // How long one command, or one whole MCP session, may take before it is ended.
        std::chrono::milliseconds watchdog{10000};
        // A program that ignores the polite request to end is killed this long after it.
        std::chrono::milliseconds killGrace{1000};
        // The pause between the pasted text and the Enter key, so the session takes them as
        // two inputs.
        std::chrono::milliseconds submitPause{200};
    };

    // A reply, or one MCP line, larger than this is not Tarq's: reading stops and the program
    // is ended rather than filling the memory.
    static constexpr qsizetype replyLimit = 16 * 1024 * 1024;

    // Absolute paths of the command-line tool and the MCP server; absent when not found.
    std::optional<QString> cliPath;
    std::optional<QString> mcpPath;
    Limits limits;

    // Looks for the programs: the tool at ~/.local/bin/tarq, else "tarq" in an absolute
    // folder of PATH; the server "tarq-mcp" beside the tool, else at ~/.local/bin/tarq-mcp,
    // else in PATH. Each must be a regular executable file.
    static TarqClient locate();
    static TarqClient locate(const QString &home, const QString &pathVariable);

    // Runs the tool with "--json" and arguments; gives what it wrote to its standard output,
    // whatever its exit status. timedOut when it ran past the watchdog or ended by a signal.
    // An argument that cannot travel on a command line (too long, or holding NUL) is refused
    // before anything starts. cancel, when given and set, ends the run early as timedOut.
    Expected<QByteArray, TarqError> runCLI(const QStringList &arguments,
                                           const std::atomic<bool> *cancel = nullptr) const;

    // Types text into the running process over one MCP session, followed by Enter when submit
    // is set. The server is always ended before this returns.
    Expected<void, TarqError> paste(const QString &text, qint64 processID, std::optional<qint64> projectID,
                                    bool submit, const std::atomic<bool> *cancel = nullptr) const;
};
