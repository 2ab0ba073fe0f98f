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
    // Tarq runs one agent session, which the panel opens on; a paste is not followed by Enter.
    void offerOneSession()
    {
        fake.configure({{QStringLiteral("processes"),
                         QJsonArray{QJsonObject{{QStringLiteral("id"), 21}, {QStringLiteral("name"), QStringLiteral("refactor")},
                                                {QStringLiteral("kind"), QStringLiteral("agent")},
                                                {QStringLiteral("status"), QStringLiteral("running")},
                                                {QStringLiteral("command"), QStringLiteral("claude")}}}}});
        settings->setTarqMode(QStringLiteral("openSession"));
        settings->setTarqSubmitAfterPaste(false);
    }
    // Clicks that session in the open panel and gives what the paste typed into it; none when
    // the send failed or was not made.
    std::optional<QString> pasteIntoTheSession(TarqButton *button)
    {
        const qsizetype sent = fake.received("mcp").size();
        if (!button->panel() || button->panel()->rows().size() != 1)
            return std::nullopt;
        button->panel()->rows().at(0)->click();
        if (!idle() || tarq->errorMessage())
            return std::nullopt;
        const QList<QJsonObject> messages = fake.received("mcp");
        if (messages.size() != sent + 3)
            return std::nullopt;
        return messages.at(sent + 2)[QStringLiteral("params")][QStringLiteral("arguments")][QStringLiteral("input")]
            .toString();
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
    offerOneSession();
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

        button->click();
        ASSERT_NE(button->panel(), nullptr);
        const QString detail =
            test.kind + QStringLiteral(" · %1 caratteri").arg(QLocale().toString(qlonglong(expected.size())));
        EXPECT_TRUE(QTest::qWaitFor([&] { return button->panel()->detailLabel()->text() == detail; }, 10000))
            << qPrintable(button->panel()->detailLabel()->text());
        ASSERT_TRUE(idle());
        const std::optional<QString> input = pasteIntoTheSession(button);
        ASSERT_TRUE(input);
        EXPECT_TRUE(*input == QStringLiteral("\x1b[200~") + expected + QStringLiteral("\x1b[201~"))
            << test.kind.toStdString() << ": " << input->size() << " units sent";
        EXPECT_EQ(ContinuationBlocks::wholeReads(), reads) << test.kind.toStdString();
    }
}

// While the panel stays open it follows the note it was opened for: another program's change (a
// long one still going into the editor when it comes) and keys that reach the note change both
// the count shown and the text that goes out, also when it goes out before the panel had a turn
// to read the change.
TEST_F(TarqButtonTest, ThePanelCountsAndSendsTheNoteAsItIsWhenSent)
{
    offerOneSession();
    TarqButton *button = showWith(fake.client());

    struct Case
    {
        QString note;
        QString file;
        bool typed;
        bool sendAtOnce;
    };
    // Outside first: a note with unsaved keys would keep them over the file's change.
    const Case cases[] = {
        {QStringLiteral("Spesa"), QStringLiteral("Spesa.md"), false, false},
        {QStringLiteral("Spesa"), QStringLiteral("Spesa.md"), true, false},
        {QStringLiteral("Spesa"), QStringLiteral("Spesa.md"), true, true},
        {QStringLiteral("Lunga"), QStringLiteral("Lunga.json"), false, false},
        {QStringLiteral("Lunga"), QStringLiteral("Lunga.json"), true, false},
    };
    int seconds = 100;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.note.toStdString() + (test.typed ? " typed" : " outside") + (test.sendAtOnce ? ", sent at once" : ""));
        select(test.note);
        NoteItem *item = note(test.note);
        const QString before = item->plainText();
        button->click();
        ASSERT_NE(button->panel(), nullptr);
        ASSERT_TRUE(idle());

        QString expected;
        if (test.typed) {
            textView()->selectClamped(TextRange{before.size(), 0});
            QTest::keyClicks(textView(), QStringLiteral("?"));
            expected = before + QStringLiteral("?");
        } else {
            expected = before + QStringLiteral("!");
            writeNote(test.file, expected.toUtf8(), seconds += 100);
            store->refreshFromDisk();
            store->finishReloads();
        }
        ASSERT_EQ(item->plainText(), expected);
        if (!test.sendAtOnce) {
            const QString detail =
                QStringLiteral("Nota intera · %1 caratteri").arg(QLocale().toString(qlonglong(expected.size())));
            EXPECT_TRUE(QTest::qWaitFor([&] { return button->panel()->detailLabel()->text() == detail; }, 10000))
                << qPrintable(button->panel()->detailLabel()->text());
        }

        const std::optional<QString> input = pasteIntoTheSession(button);
        ASSERT_TRUE(input);
        EXPECT_TRUE(*input == QStringLiteral("\x1b[200~") + expected + QStringLiteral("\x1b[201~"))
            << input->size() << " units sent, " << expected.size() << " meant";
        EXPECT_TRUE(QTest::qWaitFor([&] { return button->popover() == nullptr; }, 2000));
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
