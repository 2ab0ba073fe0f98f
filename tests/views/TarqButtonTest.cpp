/*
 * Tests the Tarq send button in the detail toolbar and the window command that opens the same
 * panel. The fixture writes two notes, loads them and waits for their texts. showWith builds a
 * TarqController over the given client, either an empty TarqClient or the FakeTarqHome's, then
 * shows the view, hands the controller to the toolbar and points the shared AppActions editor at
 * the current text view. idle waits up to 15 s until the controller is neither loading nor
 * sending.
 */
#include "AppActions.h"
#include "DetailViewFixture.h"
#include "FakeTarqHome.h"
#include "Tarq/TarqButton.h"
#include "Tarq/TarqController.h"
#include "Tarq/TarqSendPanel.h"
#include "TarqCommand.h"
#include "Views/Detail/DetailToolbar.h"

#include <QAction>
#include <QLabel>
#include <QTextCursor>

namespace {

class TarqButtonTest : public DetailViewFixture
{
protected:
    void SetUp() override
    {
        DetailViewFixture::SetUp();
        fake.configure({});
        writeNote(QStringLiteral("Spesa.md"), "pane latte uova", 0);
        writeNote(QStringLiteral("Verbale.2024.txt"), "riunione", 10);
        load();
        ASSERT_TRUE(waitForAllTexts());
    }
    void TearDown() override
    {
        // The view is reset before the controller it was given through setTarq, and the shared
        // editor pointer is cleared so no later test sees a destroyed text view.
        view.reset();
        tarq.reset();
        AppActions::shared().editor = nullptr;
        DetailViewFixture::TearDown();
    }

    TarqButton *showWith(const TarqClient &client)
    {
        tarq = std::make_unique<TarqController>(settings.get(), platform, client);
        show();
        view->toolbar()->setTarq(tarq.get());
        store->setEditorAccess(&AppActions::shared());
        AppActions::shared().editor = view->currentTextView();
        return view->toolbar()->tarqButton();
    }
    bool idle() const
    {
        return QTest::qWaitFor([this] { return !tarq->isLoading() && !tarq->isSending(); }, 15000);
    }

    FakeTarqHome fake;
    std::unique_ptr<TarqController> tarq;
};

TEST_F(TarqButtonTest, ShowsOnlyForANoteWhenTheToolIsFound)
{
    // A default TarqClient means the tool was not found, so the button stays hidden even with a
    // note selected.
    TarqButton *button = showWith(TarqClient());
    select(QStringLiteral("Spesa"));
    EXPECT_FALSE(button->isVisibleTo(view.get()));

    view.reset();
    // A fresh view with no note selected checks the hidden state before any selection.
    store->setSelectedID(std::nullopt);
    button = showWith(fake.client());
    EXPECT_FALSE(button->isVisibleTo(view.get())) << "no note shown";
    select(QStringLiteral("Spesa"));
    EXPECT_TRUE(button->isVisibleTo(view.get()));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), QStringLiteral("Invia a Tarq (%1)")
                                     .arg(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return).toString(QKeySequence::NativeText)));

    // A multi-selection has no note actions.
    store->toggleInSelection(note(QStringLiteral("Verbale.2024")));
    EXPECT_FALSE(button->isVisibleTo(view.get()));
}

TEST_F(TarqButtonTest, OpensThePanelWithTheSelectionOrTheWholeNote)
{
    TarqButton *button = showWith(fake.client());
    select(QStringLiteral("Spesa"));
    QTextCursor cursor = textView()->textCursor();
    // The selection covers positions 5 to 10, which is the 5 characters the label reports.
    cursor.setPosition(5);
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    textView()->setTextCursor(cursor);

    button->click();
    ASSERT_TRUE(tarq->isPanelPresented());
    ASSERT_NE(button->panel(), nullptr);
    EXPECT_TRUE(button->popover()->isVisible());
    EXPECT_EQ(button->panel()->detailLabel()->text(), QStringLiteral("Selezione · 5 caratteri"));
    ASSERT_TRUE(idle());

    // Escape dismisses it, and the controller hears of it.
    QTest::keyClick(button->panel(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tarq->isPanelPresented(); }, 2000));
    EXPECT_EQ(button->panel(), nullptr);

    // Several dots: only the last extension leaves the title. An empty selection: the whole note.
    select(QStringLiteral("Verbale.2024"));
    // Opening the panel through the controller also creates it on the button.
    tarq->showPanel();
    ASSERT_NE(button->panel(), nullptr);
    // "riunione" has 8 characters, so an empty selection sends the whole note.
    EXPECT_EQ(button->panel()->detailLabel()->text(), QStringLiteral("Nota intera · 8 caratteri"));
    ASSERT_TRUE(idle());
    // The project ID is set before Return so the send reaches the fake home as one spawn request.
    settings->setTarqProjectID(7);
    QTest::keyClick(button->panel(), Qt::Key_Return);
    ASSERT_TRUE(idle());
    ASSERT_EQ(fake.received("spawn").size(), 1);
    // "Verbale.2024.txt" loses only ".txt" and keeps its other dot.
    EXPECT_EQ(fake.received("spawn").at(0).value(QStringLiteral("name")).toString(), QStringLiteral("Verbale.2024"));

    // The send closed the panel; the sent state stays across notes until the panel opens again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->popover() == nullptr; }, 2000));
    select(QStringLiteral("Spesa"));
    // The confirmation from the send is still there after switching notes, and opening the panel
    // clears it.
    EXPECT_TRUE(tarq->confirmation());
    button->click();
    EXPECT_FALSE(tarq->confirmation());
    ASSERT_TRUE(idle());
}

TEST_F(TarqButtonTest, TheWindowCommandFollowsTheSelectionAndTheTool)
{
    show();
    tarq = std::make_unique<TarqController>(settings.get(), platform, fake.client());
    QAction *command = TarqCommand::install(view.get(), store.get(), tarq.get());
    EXPECT_EQ(command->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return));
    store->setSelectedID(std::nullopt);
    EXPECT_FALSE(command->isEnabled());
    select(QStringLiteral("Spesa"));
    // The command is enabled only while a note is selected and the controller's tool was found.
    EXPECT_TRUE(command->isEnabled());
    command->trigger();
    EXPECT_TRUE(tarq->isPanelPresented());
    ASSERT_TRUE(idle());

    auto withoutTool = std::make_unique<TarqController>(settings.get(), platform, TarqClient());
    // With a controller whose client has no tool, the command stays disabled even though a note is
    // selected.
    EXPECT_FALSE(TarqCommand::install(view.get(), store.get(), withoutTool.get())->isEnabled());
}

} // namespace
