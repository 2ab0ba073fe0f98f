#include "FakeTarqHome.h"
#include "App/AppDelegate.h"
#include "App/QuilloryCommands.h"
#include "Tarq/TarqButton.h"
#include "Tarq/TarqController.h"
#include "Tarq/AgentRow.h"
#include "Tarq/TarqSendPanel.h"
#include "Model/ContinuationBlocks.h"
#include "Views/AppActions.h"
#include "Views/ContentView.h"
#include "Views/Detail/DetailToolbar.h"
#include "tests/support/DetailViewFixture.h"

#include <QAction>
#include <QJsonArray>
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
        writeNote(QStringLiteral("Lunga.json"), longLine(), 20);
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
    // One line, past what the send panel counts at once, with characters past Latin-1.
    static QByteArray longLine()
    {
        QByteArray line;
        while (line.size() < TarqSendPanel::countedAtOnce + 1000)
            line += "{\"città\":\"Forlì\",\"n\":7},";
        return line;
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

// A long note goes out as the user left it, and the window never reads it whole for that: the
// panel counts it on a worker, and the send puts it together on its own.
TEST_F(TarqButtonTest, ALongNoteIsCountedAndSentWithoutTheWindowReadingItWhole)
{
    const QByteArray line = longLine();
    fake.configure({{QStringLiteral("processes"),
                     QJsonArray{QJsonObject{{QStringLiteral("id"), 21}, {QStringLiteral("name"), QStringLiteral("refactor")},
                                            {QStringLiteral("kind"), QStringLiteral("agent")},
                                            {QStringLiteral("status"), QStringLiteral("running")},
                                            {QStringLiteral("command"), QStringLiteral("claude")}}}}});
    settings->setTarqMode(QStringLiteral("openSession"));
    settings->setTarqSubmitAfterPaste(false);
    TarqButton *button = showWith(fake.client());
    select(QStringLiteral("Lunga"));
    // Keys typed just before, not saved yet.
    QTextCursor cursor = textView()->textCursor();
    cursor.setPosition(1);
    textView()->setTextCursor(cursor);
    QTest::keyClicks(textView(), QStringLiteral("x!"));
    const QString edited = QStringLiteral("{x!") + QString::fromUtf8(line).mid(1);

    struct Case
    {
        qsizetype start;
        qsizetype length;
        QString kind;
    };
    const Case cases[] = {
        {0, 0, QStringLiteral("Nota intera")},
        {2, edited.size() - 10, QStringLiteral("Selezione")},
    };
    for (const Case &test : cases) {
        // In the text's positions: the long line's blocks are no characters of it.
        textView()->selectClamped(TextRange{test.start, test.length});
        const QString expected = test.length > 0 ? edited.mid(test.start, test.length) : edited;
        const quint64 reads = ContinuationBlocks::wholeReads();
        const qsizetype sent = fake.received("mcp").size();

        button->click();
        ASSERT_NE(button->panel(), nullptr);
        const QString detail =
            test.kind + QStringLiteral(" · %1 caratteri").arg(QLocale().toString(qlonglong(expected.size())));
        EXPECT_TRUE(QTest::qWaitFor([&] { return button->panel()->detailLabel()->text() == detail; }, 10000))
            << qPrintable(button->panel()->detailLabel()->text());
        ASSERT_TRUE(idle());
        ASSERT_EQ(button->panel()->rows().size(), 1);
        button->panel()->rows().at(0)->click();
        ASSERT_TRUE(idle());
        EXPECT_EQ(tarq->errorMessage(), std::nullopt);
        const QList<QJsonObject> messages = fake.received("mcp");
        ASSERT_EQ(messages.size(), sent + 3);
        const QString input = messages.at(sent + 2)[QStringLiteral("params")][QStringLiteral("arguments")]
                                      [QStringLiteral("input")].toString();
        EXPECT_TRUE(input == QStringLiteral("\x1b[200~") + expected + QStringLiteral("\x1b[201~"))
            << test.kind.toStdString() << ": " << input.size() << " units sent";
        EXPECT_EQ(ContinuationBlocks::wholeReads(), reads) << test.kind.toStdString();
    }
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
