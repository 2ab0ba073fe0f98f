/*
 * Implements the hand-off to Tarq on two threads. Refresh and each send run their waits on this
 * controller's own pool, from a copy of the client and of the values they need. They then report
 * back through a completion callback that alone changes the controller's fields. A refresh reuses
 * the one m_refreshWork. A send gets a fresh BackgroundWork in m_sendWork, so sends can overlap.
 * Every setter publishes through assignChanged, so a signal fires only on a real change. stopWork
 * and the destructor end the jobs before the fields they report into go away.
 */
#include "TarqController.h"

#include "Model/AppSettings.h"
#include "Model/Platform.h"
#include "QuilloryCore/Tarq/TarqProtocol.h"

#include <algorithm>

// The three lists of one refresh. They are filled on the worker and reach the controller only
// together, and only when all three reads and parses succeeded.
struct TarqController::Lists
{
    QList<TarqAgentTool> tools;
    QList<TarqProject> projects;
    QList<TarqAgent> agents;
};

namespace {

// A job waits on one of Tarq's programs, not on a core: at most one refresh and one send at a time
// from the panel, beside superseded refreshes still ending their tool.
constexpr int maxWorkers = 8;

// Writes value into field and tells whether it differed, judged by T's operator==. Each setter
// uses it to emit only on a real change; for example, setting nullopt over nullopt returns false
// and emits nothing.
template<typename T>
bool assignChanged(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

// The string kept in the "tarqMode" setting and used in the panel's object names. Any mode other
// than openSession maps to "newSession".
QString TarqController::rawValue(Mode mode)
{
    return mode == Mode::openSession ? QStringLiteral("openSession") : QStringLiteral("newSession");
}

// The translated label shown on the panel's mode segments.
QString TarqController::displayName(Mode mode)
{
    return mode == Mode::openSession ? tr("Sessione aperta") : tr("Nuova sessione");
}

TarqController::TarqController(AppSettings *settings, Platform &platform, QObject *parent)
    : TarqController(settings, platform, TarqClient::locate(), parent)
{
}

// The client is stored const and copied into each job's lambda, so a worker never reads it through
// this object.
TarqController::TarqController(AppSettings *settings, Platform &platform, TarqClient client, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_platform(platform)
    , m_client(std::move(client))
{
    // Caps the pool at maxWorkers. A job that finds all threads busy waits in the pool's queue
    // rather than starting a new thread.
    m_pool.setMaxThreadCount(maxWorkers);
}

TarqController::~TarqController() = default;

// Cancels first and waits second: waitForDone blocks the calling thread until every job on the
// pool has returned. Loading and sending are then cleared directly, so the controller reads as
// idle after the wait.
void TarqController::stopWork()
{
    m_refreshWork.cancel();
    for (BackgroundWork &send : m_sendWork)
        send.cancel();
    m_pool.waitForDone();
    setLoading(false);
    setSending(false);
}

void TarqController::setPanelPresented(bool presented)
{
    if (assignChanged(m_isPanelPresented, presented))
        Q_EMIT panelPresentedChanged();
}

void TarqController::setLoading(bool loading)
{
    if (assignChanged(m_isLoading, loading))
        Q_EMIT loadingChanged();
}

void TarqController::setSending(bool sending)
{
    if (assignChanged(m_isSending, sending))
        Q_EMIT sendingChanged();
}

void TarqController::setErrorMessage(const std::optional<QString> &message)
{
    if (assignChanged(m_errorMessage, message))
        Q_EMIT errorMessageChanged();
}

void TarqController::setConfirmation(const std::optional<QString> &confirmation)
{
    if (assignChanged(m_confirmation, confirmation))
        Q_EMIT confirmationChanged();
}

// Without a found command-line tool the panel is never shown. The confirmation is cleared before
// presenting, so the text of an earlier send does not linger in the new panel.
void TarqController::showPanel()
{
    if (!m_client.cliPath) {
        m_platform.beep();
        return;
    }
    setConfirmation(std::nullopt);
    setPanelPresented(true);
}

// Loading is set and any old error cleared before the job starts. The job captures only a copy of
// m_client, never this, so nothing on the worker touches controller state.
void TarqController::refresh()
{
    setLoading(true);
    setErrorMessage(std::nullopt);
    m_refreshWork.start(
        [client = m_client](const BackgroundWork::Token &token) -> Expected<Lists, TarqError> {
            const std::atomic_bool *cancel = token.flag();
            // In order; the first failure ends the refresh and keeps nothing of it.
            Lists lists;
            // All three runs share one cancel flag. A cancelled run returns timedOut, and that
            // error ends the refresh like any other failure.
            const auto tools = client.runCLI({QStringLiteral("agents"), QStringLiteral("list")}, cancel);
            if (!tools)
                return Unexpected{tools.error()};
            auto parsedTools = TarqProtocol::agentTools(*tools);
            if (!parsedTools)
                return Unexpected{parsedTools.error()};
            lists.tools = std::move(*parsedTools);

            // At most 200 projects are asked for.
            const auto projects = client.runCLI(
                {QStringLiteral("projects"), QStringLiteral("list"), QStringLiteral("--limit"), QStringLiteral("200")},
                cancel);
            if (!projects)
                return Unexpected{projects.error()};
            auto parsedProjects = TarqProtocol::projects(*projects);
            if (!parsedProjects)
                return Unexpected{parsedProjects.error()};
            lists.projects = std::move(*parsedProjects);

            // Only processes with status running, at most 200. agentsFromProcessList turns them
            // into the agents the panel offers for pasting.
            const auto processes = client.runCLI({QStringLiteral("processes"), QStringLiteral("list"),
                                                  QStringLiteral("--status"), QStringLiteral("running"),
                                                  QStringLiteral("--limit"), QStringLiteral("200")},
                                                 cancel);
            if (!processes)
                return Unexpected{processes.error()};
            auto parsedAgents = TarqProtocol::agentsFromProcessList(*processes);
            if (!parsedAgents)
                return Unexpected{parsedAgents.error()};
            lists.agents = std::move(*parsedAgents);
            return lists;
        },
        [this](Expected<Lists, TarqError> lists) {
            if (lists)
                applyLists(*lists);
            else
                setErrorMessage(lists.error().description());
            setLoading(false);
        });
}

// Each list is replaced, and its signal emitted, only when it differs from the one held.
void TarqController::applyLists(const Lists &lists)
{
    if (assignChanged(m_tools, lists.tools))
        Q_EMIT toolsChanged();
    if (assignChanged(m_projects, lists.projects))
        Q_EMIT projectsChanged();
    if (assignChanged(m_runningAgents, lists.agents))
        Q_EMIT runningAgentsChanged();

    // A chosen tool or project that Tarq no longer lists is replaced; the tool of type
    // "claude" is preferred.
    const std::optional<qint64> toolID = m_settings->tarqAgentToolID();
    const auto hasTool = [&](const TarqAgentTool &tool) { return tool.id == toolID; };
    if (!toolID || std::none_of(m_tools.begin(), m_tools.end(), hasTool)) {
        const auto claude = std::find_if(m_tools.begin(), m_tools.end(), [](const TarqAgentTool &tool) {
            return tool.toolType == QLatin1StringView("claude");
        });
        if (claude != m_tools.end())
            m_settings->setTarqAgentToolID(claude->id);
        else
            m_settings->setTarqAgentToolID(m_tools.isEmpty() ? std::nullopt : std::optional<qint64>(m_tools.first().id));
    }
    const std::optional<qint64> projectID = m_settings->tarqProjectID();
    const auto hasProject = [&](const TarqProject &project) { return project.id == projectID; };
    if (!projectID || std::none_of(m_projects.begin(), m_projects.end(), hasProject))
        m_settings->setTarqProjectID(m_projects.isEmpty() ? std::nullopt : std::optional<qint64>(m_projects.first().id));
}

// Returns silently unless both a project and a tool are chosen. The names for the success text are
// looked up in the current lists, falling back to "agent" and to an empty project name.
void TarqController::startSession(const ShareableText &text, const QString &title)
{
    const std::optional<qint64> projectID = m_settings->tarqProjectID();
    const std::optional<qint64> toolID = m_settings->tarqAgentToolID();
    if (!projectID || !toolID)
        return;
    QString toolName = QStringLiteral("agent");
    for (const TarqAgentTool &tool : std::as_const(m_tools)) {
        if (tool.id == *toolID) {
            toolName = tool.name;
            break;
        }
    }
    QString projectName;
    for (const TarqProject &project : std::as_const(m_projects)) {
        if (project.id == *projectID) {
            projectName = project.name;
            break;
        }
    }
    perform(tr("Nuova sessione %1 avviata in %2").arg(toolName, projectName),
            [client = m_client, project = *projectID, tool = *toolID, title,
             text](const BackgroundWork::Token &token) -> Expected<Link, TarqError> {
                // spawnArguments receives the note's full text, so it is assembled on the worker
                // rather than on the main thread. A command argument that cannot travel on a
                // command line fails here as the client's error.
                const auto output =
                        client.runCLI(TarqProtocol::spawnArguments(project, tool, title, text.text()), token.flag());
                if (!output)
                    return Unexpected{output.error()};
                const auto id = TarqProtocol::spawnedProcessID(*output);
                if (!id)
                    return Unexpected{id.error()};
                // The link opens the new process in Tarq, built from the project, the title and
                // the id that spawnedProcessID read from the tool's output.
                return Link(TarqProtocol::deepLink(project, QStringLiteral("process"), title, *id));
            });
}

void TarqController::paste(const ShareableText &text, const TarqAgent &agent)
{
    // Read once: turning the option off meanwhile does not change this paste.
    const bool submit = m_settings->tarqSubmitAfterPaste();
    // For example, "Inviata a Builder · Website" when the agent has a project, and "Inviata a
    // Builder" when it has none.
    QString success = tr("Inviata a %1").arg(agent.name);
    if (agent.projectName)
        success += QStringLiteral(" \u00B7 ") + *agent.projectName;
    perform(success, [client = m_client, text, agent, submit](const BackgroundWork::Token &token) -> Expected<Link, TarqError> {
        const auto pasted = client.paste(text.text(), agent.id, agent.projectId, submit, token.flag());
        if (!pasted)
            return Unexpected{pasted.error()};
        // An agent without a project yields an empty link, so perform opens nothing for it.
        if (!agent.projectId)
            return Link();
        return Link(TarqProtocol::deepLink(*agent.projectId, QStringLiteral("process"), agent.name, agent.id));
    });
}

// Shared end of both kinds of send. A failure leaves the panel open with the error shown. A
// success records the confirmation, closes the panel and, when the setting asks and a link exists,
// opens the link.
void TarqController::perform(const QString &success,
                             std::function<Expected<Link, TarqError>(const BackgroundWork::Token &)> work)
{
    setSending(true);
    setErrorMessage(std::nullopt);
    // Only finished helpers are dropped; running ones stay. std::list keeps each remaining helper
    // at the same address while others are added or erased.
    m_sendWork.remove_if([](const BackgroundWork &send) { return !send.isRunning(); });
    m_sendWork.emplace_back(this, &m_pool);
    // The completion lambda captures success by value, because the string passed in does not
    // outlive this call.
    m_sendWork.back().start(std::move(work), [this, success](Expected<Link, TarqError> link) {
        if (!link) {
            setErrorMessage(link.error().description());
            setSending(false);
            return;
        }
        setConfirmation(success);
        setPanelPresented(false);
        // The result of opening is not examined: without a handler for the link, the send
        // still succeeded.
        if (m_settings->tarqBringToFront() && *link)
            m_platform.openUrl(**link);
        setSending(false);
    });
}
