#include "TarqFixture.h"

#include <QElapsedTimer>

namespace {

using TarqControllerTest = TarqFixture;

TEST_F(TarqControllerTest, ShowingThePanelNeedsTheToolAndClearsTheLastConfirmation)
{
    makeController(TarqClient());
    tarq->showPanel();
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_FALSE(tarq->isPanelPresented());

    makeController(fake.client());
    settings->setTarqProjectID(7);
    settings->setTarqAgentToolID(2);
    refreshed();
    tarq->startSession(QStringLiteral("testo"), QStringLiteral("Nota"));
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(tarq->confirmation());
    configure({{QStringLiteral("cli"), QStringLiteral("garbage")}});
    refreshed();

    tarq->showPanel();
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_TRUE(tarq->isPanelPresented());
    EXPECT_EQ(tarq->confirmation(), std::nullopt);
    // Only the next refresh clears an old error.
    EXPECT_EQ(tarq->errorMessage(), QStringLiteral("Risposta di Tarq non riconosciuta."));
}

TEST_F(TarqControllerTest, ARefreshListsWhatTarqOffersAndRepairsTheChoices)
{
    settings->setTarqAgentToolID(99);
    refreshed();
    EXPECT_EQ(tarq->tools().size(), 2);
    ASSERT_EQ(tarq->projects().size(), 2);
    EXPECT_EQ(tarq->projects().first().name, QStringLiteral("atlante"));
    EXPECT_EQ(tarq->runningAgents().size(), 3);
    EXPECT_EQ(fake.commandLines(), (QStringList{QStringLiteral("--json agents list"),
                                                QStringLiteral("--json projects list --limit 200"),
                                                QStringLiteral("--json processes list --status running --limit 200")}));
    // A tool no longer listed gives way to the one of type "claude"; no project: the first.
    EXPECT_EQ(settings->tarqAgentToolID(), 2);
    EXPECT_EQ(settings->tarqProjectID(), 8);

    // Choices still listed stay.
    settings->setTarqAgentToolID(1);
    settings->setTarqProjectID(7);
    refreshed();
    EXPECT_EQ(settings->tarqAgentToolID(), 1);
    EXPECT_EQ(settings->tarqProjectID(), 7);

    // "Claude" only in other letters does not count: the first tool.
    settings->setTarqAgentToolID(std::nullopt);
    configure({{QStringLiteral("agentTools"),
                QJsonArray{QJsonObject{{QStringLiteral("id"), 5}, {QStringLiteral("name"), QStringLiteral("A")}},
                           QJsonObject{{QStringLiteral("id"), 6}, {QStringLiteral("name"), QStringLiteral("B")},
                                       {QStringLiteral("toolType"), QStringLiteral("Claude")}}}}});
    refreshed();
    EXPECT_EQ(settings->tarqAgentToolID(), 5);

    // A failed refresh keeps lists and choices and says why.
    configure({{QStringLiteral("cli"), QStringLiteral("error")}, {QStringLiteral("message"), QStringLiteral("spento")}});
    refreshed();
    EXPECT_EQ(tarq->errorMessage(), QStringLiteral("Tarq non risponde. È aperto?\nspento"));
    EXPECT_EQ(tarq->tools().size(), 2);
    EXPECT_EQ(settings->tarqAgentToolID(), 5);

    // Empty lists remove both choices.
    configure({{QStringLiteral("agentTools"), QJsonArray()}, {QStringLiteral("projects"), QJsonArray()}});
    refreshed();
    EXPECT_EQ(tarq->errorMessage(), std::nullopt);
    EXPECT_EQ(settings->tarqAgentToolID(), std::nullopt);
    EXPECT_EQ(settings->tarqProjectID(), std::nullopt);
}

TEST_F(TarqControllerTest, AHangingToolNeverBlocksTheCallerAndQuittingDoesNotWaitForIt)
{
    configure({{QStringLiteral("cli"), QStringLiteral("ignoreTerm")}});
    makeController(fake.impatientClient());
    tarq->refresh();
    // Back at once, with the tool still hanging: a refresh that waited would have ended.
    EXPECT_TRUE(tarq->isLoading()) << "the refresh waited on the main thread";
    EXPECT_EQ(tarq->errorMessage(), std::nullopt);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(tarq->errorMessage(), QStringLiteral("Tarq non ha risposto in tempo."));

    // With the application's own watchdog: going away ends the tool at once.
    makeController(fake.client());
    tarq->refresh();
    ASSERT_TRUE(QTest::qWaitFor([this] { return fake.commandLines().size() >= 2; }, 5000));
    QElapsedTimer elapsed;
    elapsed.start();
    tarq.reset();
    // Well before the tool's watchdog of 10 s.
    EXPECT_LT(elapsed.elapsed(), 8000);
}

TEST_F(TarqControllerTest, ANewerRefreshEndsTheOneBeforeItWhoseFailureIsNeverShown)
{
    // The panel shown again while Tarq hangs on the first refresh: the second one answers.
    configure({{QStringLiteral("cli"), QStringLiteral("hang")}});
    tarq->refresh();
    ASSERT_TRUE(QTest::qWaitFor([this] { return fake.commandLines().size() == 1; }, 5000));
    configure({});
    tarq->refresh();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(tarq->tools().size(), 2);

    EXPECT_EQ(tarq->errorMessage(), std::nullopt);
    // The first tool is ended now, not at its watchdog of 10 s, whose failure would then have
    // put an error over the fresh lists.
    EXPECT_TRUE(QTest::qWaitFor([this] { return fake.runningPrograms().isEmpty(); }, 5000));
}

TEST_F(TarqControllerTest, ANewSessionStartsWithTheNoteAndBringsTarqForward)
{
    refreshed();
    settings->setTarqProjectID(7);
    tarq->showPanel();
    tarq->startSession(QStringLiteral("- primo punto"), QStringLiteral("Riunione 3/4"));
    EXPECT_TRUE(tarq->isSending());
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(tarq->confirmation(), QStringLiteral("Nuova sessione Claude avviata in quillory"));
    EXPECT_FALSE(tarq->isPanelPresented());
    EXPECT_EQ(platform.openedUrls, QList<QUrl>{QUrl(QStringLiteral("tarq://proj/7/process/riunione-3-4--42"))});
    const QList<QJsonObject> spawns = fake.received("spawn");
    ASSERT_EQ(spawns.size(), 1);
    EXPECT_EQ(spawns[0].value(QStringLiteral("arg")).toString(), QStringLiteral("- primo punto"));
    EXPECT_EQ(spawns[0].value(QStringLiteral("name")).toString(), QStringLiteral("Riunione 3/4"));

    // Choices Tarq does not list are named as well as they can be; nothing is opened when
    // bringing Tarq forward is off.
    settings->setTarqBringToFront(false);
    settings->setTarqAgentToolID(77);
    settings->setTarqProjectID(78);
    tarq->startSession(QStringLiteral("x"), QStringLiteral("Nota"));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(tarq->confirmation(), QStringLiteral("Nuova sessione agent avviata in "));
    EXPECT_EQ(platform.openedUrls.size(), 1);

    // Without a project nothing happens at all.
    settings->setTarqProjectID(std::nullopt);
    tarq->startSession(QStringLiteral("x"), QStringLiteral("Nota"));
    EXPECT_FALSE(tarq->isSending());
    EXPECT_EQ(fake.received("spawn").size(), 2);
}

TEST_F(TarqControllerTest, AFailedSendKeepsThePanelOpenWithTheReason)
{
    refreshed();
    tarq->showPanel();
    struct Case
    {
        QString text;
        QJsonObject config;
        QString message;
    };
    const Case cases[] = {
        {QStringLiteral("x"), {{QStringLiteral("cli"), QStringLiteral("error")}, {QStringLiteral("message"), QStringLiteral("progetto chiuso")}},
         QStringLiteral("Tarq non risponde. È aperto?\nprogetto chiuso")},
        {QString(TarqError::argumentLimit, u'a'), {},
         QStringLiteral("Il testo è troppo lungo per Tarq: una nuova sessione accetta al massimo 131.071 byte.")},
    };
    for (const Case &test : cases) {
        configure(test.config);
        tarq->startSession(test.text, QStringLiteral("Nota"));
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(tarq->errorMessage(), test.message);
        EXPECT_TRUE(tarq->isPanelPresented());
        EXPECT_EQ(tarq->confirmation(), std::nullopt);
        EXPECT_TRUE(platform.openedUrls.isEmpty());
    }
}

TEST_F(TarqControllerTest, APasteTypesIntoTheRunningSession)
{
    refreshed();
    const TarqAgent withProject = tarq->runningAgents().at(2);
    const TarqAgent withoutProject = tarq->runningAgents().at(0);
    ASSERT_EQ(withProject.name, QStringLiteral("refactor"));
    ASSERT_EQ(withoutProject.name, QStringLiteral("scratch"));

    // The option is read when the paste starts: turning it off meanwhile still sends Enter.
    settings->setTarqSubmitAfterPaste(true);
    tarq->paste(QStringLiteral("testo"), withProject);
    settings->setTarqSubmitAfterPaste(false);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(tarq->confirmation(), QStringLiteral("Inviata a refactor \u00B7 quillory"));
    EXPECT_EQ(platform.openedUrls, QList<QUrl>{QUrl(QStringLiteral("tarq://proj/7/process/refactor--21"))});
    EXPECT_EQ(fake.received("mcp").size(), 4);

    // Without a project there is no link to open.
    tarq->paste(QStringLiteral("testo"), withoutProject);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(tarq->confirmation(), QStringLiteral("Inviata a scratch"));
    EXPECT_EQ(platform.openedUrls.size(), 1);
    EXPECT_EQ(fake.received("mcp").size(), 4 + 3);

    configure({{QStringLiteral("mcp"), QStringLiteral("toolError")}});
    tarq->paste(QStringLiteral("testo"), withoutProject);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(tarq->errorMessage(), QStringLiteral("Invio non riuscito: processo terminato"));
}

} // namespace
