#include "FakeTarqHome.h"
#include "App/AppDelegate.h"
#include "App/QuilloryCommands.h"
#include "Tarq/TarqButton.h"
#include "Tarq/TarqController.h"
#include "Tarq/TarqSendPanel.h"
#include "Views/AppActions.h"
#include "Views/ContentView.h"
#include "Views/Detail/DetailToolbar.h"
#include "tests/support/DetailViewFixture.h"

#include <QAction>
#include <QLabel>
#include <QSettings>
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
        view.reset();
        tarq.reset();
        DetailViewFixture::TearDown();
    }

    TarqButton *showWith(const TarqClient &client)
    {
        tarq = std::make_unique<TarqController>(settings.get(), platform, client);
        show();
        TarqButton *button = TarqButton::addTo(view->toolbar(), store.get(), tarq.get());
        store->setEditorAccess(&actions);
        // As the application does: the window actions follow the editor's text view.
        actions.editor = view->currentTextView();
        QObject::connect(view.get(), &DetailView::currentTextViewChanged, view.get(),
                         [this](QPlainTextEdit *textView) { actions.editor = textView; });
        return button;
    }
    bool idle() const
    {
        return QTest::qWaitFor([this] { return !tarq->isLoading() && !tarq->isSending(); }, 15000);
    }

    FakeTarqHome fake;
    AppActions actions;
    std::unique_ptr<TarqController> tarq;
};

TEST_F(TarqButtonTest, ShowsOnlyForANoteWhenTheToolIsFound)
{
    TarqButton *button = showWith(TarqClient());
    select(QStringLiteral("Spesa"));
    EXPECT_FALSE(button->isVisibleTo(view.get()));

    view.reset();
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
    tarq->showPanel();
    ASSERT_NE(button->panel(), nullptr);
    EXPECT_EQ(button->panel()->detailLabel()->text(), QStringLiteral("Nota intera · 8 caratteri"));
    ASSERT_TRUE(idle());
    settings->setTarqProjectID(7);
    QTest::keyClick(button->panel(), Qt::Key_Return);
    ASSERT_TRUE(idle());
    ASSERT_EQ(fake.received("spawn").size(), 1);
    EXPECT_EQ(fake.received("spawn").at(0).value(QStringLiteral("name")).toString(), QStringLiteral("Verbale.2024"));

    // The send closed the panel; the sent state stays across notes until the panel opens again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->popover() == nullptr; }, 2000));
    select(QStringLiteral("Spesa"));
    EXPECT_TRUE(tarq->confirmation());
    button->click();
    EXPECT_FALSE(tarq->confirmation());
    ASSERT_TRUE(idle());
}

// The menu entry "Invia a Tarq…" of the application opens the same panel as the button, and
// only for a selected note with Tarq's tool installed.
TEST(TarqMenuEntry, OpensThePanelOfTheSelectedNote)
{
    FakeTarqHome fake;
    fake.configure({});
    const QString notes = fake.path() + QStringLiteral("/Notes");
    ASSERT_TRUE(TestSupport::writeFile(notes + QStringLiteral("/Uno.md"), "uno"));
    QSettings(fake.path() + QStringLiteral("/quillory.ini"), QSettings::IniFormat).setValue("notesDirectory", notes);
    FakePlatform platform;
    AppDelegate delegate(fake.path() + QStringLiteral("/quillory.ini"), &platform);
    delegate.mainWindow()->show();
    QAction *entry = delegate.commands()->action(QStringLiteral("sendToTarq"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return));

    delegate.store()->setSelectedID(std::nullopt);
    EXPECT_FALSE(entry->isEnabled());
    delegate.store()->setSelectedID(delegate.store()->notes().first()->id());
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.store()->selectedItem()->document() != nullptr; }, 5000));
    ASSERT_TRUE(entry->isEnabled());
    entry->trigger();
    EXPECT_TRUE(delegate.tarq()->isPanelPresented());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !delegate.tarq()->isLoading(); }, 15000));
    delegate.tarq()->setPanelPresented(false);
}

} // namespace
