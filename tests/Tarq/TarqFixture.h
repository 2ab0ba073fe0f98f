/*
 * Sets up a test fixture that builds a TarqController against a fake Tarq living in a temporary
 * home directory, a fake platform that records beeps and opened links, and settings kept in an INI
 * file inside that directory. Tests reshape what the fake answers with configure(), then drive the
 * controller and poll with waitIdle() until nothing is loading or sending. makeController() lets a
 * test swap the client mid-test; the old controller is dropped when the new one takes its place.
 */
#pragma once

// A hand-off controller over the fake Tarq installed in a temporary HOME, with the fake
// platform (beeps, opened links) and settings in a temporary INI file.

#include "FakeTarqHome.h"
#include "Model/AppSettings.h"
#include "Tarq/TarqController.h"
#include "tests/support/FakePlatform.h"

#include <QJsonArray>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

class TarqFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The INI file sits under the fake's directory, so every test starts from fresh settings;
        // settings must exist before makeController(), which hands out the raw pointer.
        settings = std::make_unique<AppSettings>(fake.path() + QStringLiteral("/settings.ini"));
        // Loads the standard lists before any controller exists, so the first refresh sees them.
        configure({});
        makeController(fake.client());
    }
    // Ends the controller explicitly, before the fixture's other members go; subclasses drop their
    // panels before calling this.
    void TearDown() override { tarq.reset(); }

    // Assigning to the unique_ptr destroys the previous controller only after the new one is
    // built; tests use this to switch to an impatient or empty client.
    void makeController(const TarqClient &client)
    {
        tarq = std::make_unique<TarqController>(settings.get(), platform, client);
    }

    // Tarq's lists: two tools (Claude preferred), three projects, three running sessions.
    static QJsonObject standardData()
    {
        return {{QStringLiteral("agentTools"),
                 QJsonArray{QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("name"), QStringLiteral("Codex")},
                                        {QStringLiteral("toolType"), QStringLiteral("codex")}},
                            QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("name"), QStringLiteral("Claude")},
                                        {QStringLiteral("toolType"), QStringLiteral("claude")}}}},
                {QStringLiteral("projects"),
                 QJsonArray{QJsonObject{{QStringLiteral("id"), 7}, {QStringLiteral("name"), QStringLiteral("quillory")},
                                        {QStringLiteral("path"), QStringLiteral("/src/quillory")}},
                            QJsonObject{{QStringLiteral("id"), 8}, {QStringLiteral("name"), QStringLiteral("atlante")},
                                        {QStringLiteral("path"), QStringLiteral("/src/atlante")}}}},
                {QStringLiteral("processes"),
                 QJsonArray{agent(21, QStringLiteral("refactor"), 7, QStringLiteral("quillory")),
                            agent(22, QStringLiteral("docs"), 8, QStringLiteral("atlante")),
                            agent(23, QStringLiteral("scratch"))}}};
    }

    // Sessions made without a project lack both projectId and projectName, which is how the tests
    // get the "no project" group and rows without a link.
    static QJsonObject agent(int id, const QString &name, std::optional<int> projectId = std::nullopt,
                             const QString &projectName = {})
    {
        QJsonObject entry{{QStringLiteral("id"), id}, {QStringLiteral("name"), name},
                          {QStringLiteral("kind"), QStringLiteral("agent")}, {QStringLiteral("status"), QStringLiteral("running")},
                          {QStringLiteral("command"), QStringLiteral("claude")}};
        if (projectId) {
            entry.insert(QStringLiteral("projectId"), *projectId);
            entry.insert(QStringLiteral("projectName"), projectName);
        }
        return entry;
    }

    // The standard data with the given keys replaced.
    void configure(const QJsonObject &changes)
    {
        // Top-level keys are replaced whole: passing "processes" drops all three standard
        // sessions, and keys such as "cli" or "mcp" are added beside the lists.
        QJsonObject config = standardData();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            config.insert(it.key(), it.value());
        fake.configure(config);
    }

    // Spins the event loop until neither loading nor sending; returns false after the timeout
    // instead of failing, so callers wrap it in ASSERT.
    bool waitIdle(int timeout = 15000)
    {
        return QTest::qWaitFor([this] { return !tarq->isLoading() && !tarq->isSending(); }, timeout);
    }
    void refreshed()
    {
        tarq->refresh();
        // A fatal assertion here only leaves this helper; the calling test keeps running.
        ASSERT_TRUE(waitIdle());
    }

    // Declared first, so its path exists when SetUp builds the settings; the controller, declared
    // last, is destroyed first.
    FakeTarqHome fake;
    FakePlatform platform;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<TarqController> tarq;
};
