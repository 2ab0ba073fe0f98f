#pragma once

// The state and the operations of handing a note to Tarq: presenting the send panel,
// refreshing what Tarq offers (agent tools, projects, running agent sessions), starting a new
// agent session with the note as its first message, and pasting the note into a running one.
// The one object behind the detail pane's send button, the send panel and the menu command.
// It talks to Tarq only through TarqClient and TarqProtocol; every wait on Tarq happens on a
// worker thread that gets copies of what it needs, and every change of the controller's own
// state happens on the main thread when the work comes back. A refresh supersedes the one before
// it (whose lists would be older); a send is the user's note going out and is never cut short by
// another. The workers are the controller's own, since a job may wait on Tarq for its whole
// watchdog, and the shared pool's threads are for the save and the previews. The chosen mode,
// project and tool and the two options are settings (AppSettings), not fields of this object.

#include "TarqClient.h"
#include "Model/ShareableText.h"
#include "QuilloryCore/Support/BackgroundWork.h"
#include "QuilloryCore/Tarq/TarqAgent.h"
#include "QuilloryCore/Tarq/TarqAgentTool.h"
#include "QuilloryCore/Tarq/TarqProject.h"

#include <QList>
#include <QObject>
#include <QThreadPool>
#include <QUrl>
#include <functional>
#include <list>
#include <optional>

class AppSettings;
class Platform;

class TarqController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TarqController)

public:
    // The two ways of handing a note over; the setting "tarqMode" holds the raw value.
    enum class Mode { newSession, openSession };
    static QList<Mode> allModes() { return {Mode::newSession, Mode::openSession}; }
    static QString rawValue(Mode mode);
    static QString displayName(Mode mode);

    // Looks for Tarq's programs once, now.
    TarqController(AppSettings *settings, Platform &platform, QObject *parent = nullptr);
    TarqController(AppSettings *settings, Platform &platform, TarqClient client, QObject *parent = nullptr);
    // Ends the programs still running for it and waits for its workers: at once, or after the
    // second of grace a program that ignores being asked to end is given.
    ~TarqController() override;
    // The same, leaving the controller in place: the refresh and the sends under way are
    // cancelled, their programs ended, and their workers waited for.
    void stopWork();

    const TarqClient &client() const { return m_client; }
    AppSettings *settings() const { return m_settings; }

    bool isPanelPresented() const { return m_isPanelPresented; }
    // Also written by the panel when the user dismisses it.
    void setPanelPresented(bool presented);
    const QList<TarqAgentTool> &tools() const { return m_tools; }
    const QList<TarqProject> &projects() const { return m_projects; }
    const QList<TarqAgent> &runningAgents() const { return m_runningAgents; }
    bool isLoading() const { return m_isLoading; }
    bool isSending() const { return m_isSending; }
    // The text of the last failed refresh or send.
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    // The success text of the last send; cleared when the panel is opened again.
    const std::optional<QString> &confirmation() const { return m_confirmation; }

    // Opens the send panel; without Tarq's command-line tool, only the beep.
    void showPanel();
    // Reloads the three lists and repairs the chosen tool and project.
    void refresh();
    // A new agent session in the chosen project with the chosen tool, named title, with text as
    // its first message. Nothing without a chosen project or tool. The text is put together on
    // the send's worker, with the message that carries it.
    void startSession(const ShareableText &text, const QString &title);
    // Types text into the running session agent, followed by Enter when the setting says so.
    void paste(const ShareableText &text, const TarqAgent &agent);

Q_SIGNALS:
    void panelPresentedChanged();
    void toolsChanged();
    void projectsChanged();
    void runningAgentsChanged();
    void loadingChanged();
    void sendingChanged();
    void errorMessageChanged();
    void confirmationChanged();

private:
    struct Lists;
    using Link = std::optional<QUrl>;

    void perform(const QString &success, std::function<Expected<Link, TarqError>(const BackgroundWork::Token &)> work);
    void applyLists(const Lists &lists);

    void setLoading(bool loading);
    void setSending(bool sending);
    void setErrorMessage(const std::optional<QString> &message);
    void setConfirmation(const std::optional<QString> &confirmation);

    AppSettings *const m_settings;
    Platform &m_platform;
    const TarqClient m_client;
    bool m_isPanelPresented = false;
    QList<TarqAgentTool> m_tools;
    QList<TarqProject> m_projects;
    QList<TarqAgent> m_runningAgents;
    bool m_isLoading = false;
    bool m_isSending = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_confirmation;
    // Declared before the work below, so that it goes after it: the work cancels its jobs as it
    // goes, which end their programs at once, and the pool then waits for them.
    QThreadPool m_pool;
    BackgroundWork m_refreshWork{this, &m_pool};
    // One helper per send still under way; finished ones are let go at the next send.
    std::list<BackgroundWork> m_sendWork;
};
