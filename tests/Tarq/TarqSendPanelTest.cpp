/*
 * Exercises the send panel and its project picker as widgets over the fixture's controller and
 * fake Tarq. Each test opens a panel, which starts a refresh, waits for the controller to go idle,
 * then clicks buttons, chips and rows or types keys and checks both what the widgets show and what
 * the fake received or the settings now hold. The panel follows the settings live, so a test
 * changes the mode, project or checkbox values directly and expects the widgets to follow. A
 * separate fixture runs ProjectPicker on its own, answering its selection requests itself the way
 * the panel does.
 */
#include "TarqFixture.h"
#include "tests/support/AccessibilityWalk.h"

#include "Tarq/AgentChip.h"
#include "Tarq/AgentRow.h"
#include "Tarq/ProjectPicker.h"
#include "Tarq/SearchBox.h"
#include "Tarq/TarqSendPanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace {

class TarqSendPanelTest : public TarqFixture
{
protected:
    // Opening replaces any earlier panel; the tests expect opening to start a refresh, so callers
    // that check lists must wait for idle first.
    TarqSendPanel &open(const QString &text = QStringLiteral("Testo della nota"), bool isSelection = false)
    {
        panel = std::make_unique<TarqSendPanel>(tarq.get(), QStringLiteral("Nota"), text, isSelection);
        panel->show();
        return *panel;
    }
    // EXPECT rather than ASSERT because the helper returns a reference.
    TarqSendPanel &openLoaded(const QString &text = QStringLiteral("Testo della nota"))
    {
        open(text);
        EXPECT_TRUE(waitIdle());
        return *panel;
    }
    // Visibility is judged relative to the panel, so a widget counts as shown even before the
    // window is mapped; null counts as hidden.
    bool shown(const QWidget *widget) const { return widget && widget->isVisibleTo(panel.get()); }
    QStringList groupHeaders() const
    {
        QStringList headers;
        // Group headers are the QLabels named "sessionGroup" under the session list, taken in
        // findChildren order.
        for (const QLabel *label : panel->sessionList()->findChildren<QLabel *>(QStringLiteral("sessionGroup")))
            headers.append(label->text());
        return headers;
    }
    // Every session gets project 7, "quillory", so they all fall in one group; ids start at 101.
    void setSessions(int count)
    {
        QJsonArray sessions;
        for (int i = 1; i <= count; ++i)
            sessions.append(agent(100 + i, QStringLiteral("sessione %1").arg(i), 7, QStringLiteral("quillory")));
        configure({{QStringLiteral("processes"), sessions}});
    }

    void TearDown() override
    {
        // The panel holds a raw pointer to the controller, so it must go before the fixture ends
        // the controller.
        panel.reset();
        TarqFixture::TearDown();
    }

    std::unique_ptr<TarqSendPanel> panel;
};

TEST_F(TarqSendPanelTest, TheHeaderSaysWhatIsSentAndHowLong)
{
    // The Italian locale gives the "12.345" grouping; the previous default is put back at the end.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    struct Case
    {
        QString text;
        bool isSelection;
        QString detail;
    };
    const Case cases[] = {
        {QString(), false, QStringLiteral("Nota intera · 0 caratteri")},
        {QString(12345, u'a'), true, QStringLiteral("Selezione · 12.345 caratteri")},
        // A family emoji is one character to a reader.
        {QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), false, QStringLiteral("Nota intera · 1 caratteri")},
    };
    // Each pass reopens the panel, and the wait lets the refresh from one opening finish before
    // the next.
    for (const Case &test : cases) {
        open(test.text, test.isSelection);
        EXPECT_EQ(panel->detailLabel()->text(), test.detail);
        ASSERT_TRUE(waitIdle());
    }
    QLocale::setDefault(previous);
}

// Counting a reader's characters walks the whole text: a long selection, though already a
// string, is counted on a worker and its count shown when it comes.
TEST_F(TarqSendPanelTest, ALongTextAtHandIsCountedBesideTheWindow)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    // One character past the limit counted on the spot, so the count goes to a worker and the
    // label first shows no count.
    const QString text(TarqSendPanel::countedAtOnce + 1, u'a');
    open(text, true);
    EXPECT_EQ(panel->detailLabel()->text(), QStringLiteral("Selezione"));
    // The expected count is formatted with the same default locale the panel uses.
    const QString counted = QStringLiteral("Selezione · %1 caratteri").arg(QLocale().toString(qlonglong(text.size())));
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->detailLabel()->text() == counted; }, 20000));
    ASSERT_TRUE(waitIdle());
    QLocale::setDefault(previous);
}

TEST_F(TarqSendPanelTest, TheFirstOpeningShowsProgressThenThePaneOrTheError)
{
    // The first refresh fails, so the panel must swap the spinner for the pane with empty chips
    // and projects plus the error.
    configure({{QStringLiteral("cli"), QStringLiteral("error")}, {QStringLiteral("message"), QStringLiteral("spento")}});
    open();
    EXPECT_TRUE(tarq->isLoading());
    // The spinner shows only while nothing has been listed yet; the later failing refresh below
    // leaves the panes in place.
    EXPECT_TRUE(shown(panel->spinner()));
    EXPECT_FALSE(shown(panel->newSessionPane()));
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(shown(panel->spinner()));
    EXPECT_TRUE(shown(panel->newSessionPane()));
    EXPECT_TRUE(panel->chips().isEmpty());
    EXPECT_TRUE(shown(panel->projectPicker()->findChild<QLabel *>(QStringLiteral("projectListEmpty"))));
    EXPECT_TRUE(shown(panel->errorLabel()));
    EXPECT_EQ(panel->errorLabel()->text(), QStringLiteral("Tarq non risponde. È aperto?\nspento"));

    // Tarq answers again: chips and projects, the error line goes.
    configure({});
    panel->refreshButton()->click();
    // The refresh button stays off while a refresh runs.
    EXPECT_FALSE(panel->refreshButton()->isEnabled());
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(panel->refreshButton()->isEnabled());
    EXPECT_FALSE(shown(panel->errorLabel()));
    ASSERT_EQ(panel->chips().size(), 2);
    // The refresh chose Claude, id 2, which is the second chip.
    EXPECT_TRUE(panel->chips().at(1)->isSelected()); // Claude

    // A later failure keeps what was listed and adds the error line.
    configure({{QStringLiteral("cli"), QStringLiteral("garbage")}});
    panel->refreshButton()->click();
    EXPECT_FALSE(shown(panel->spinner()));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(panel->chips().size(), 2);
    EXPECT_TRUE(shown(panel->errorLabel()));
}

TEST_F(TarqSendPanelTest, ModesAreSettingsAndAnUnknownValueShowsANewSession)
{
    openLoaded();
    // Mode button 1 writes "openSession" to the settings.
    panel->modeButton(1)->click();
    EXPECT_EQ(settings->tarqMode(), QStringLiteral("openSession"));
    EXPECT_TRUE(shown(panel->openSessionPane()));
    EXPECT_FALSE(shown(panel->newSessionPane()));

    // Changing the setting directly switches the pane; an unknown value falls back to the
    // new-session pane with no mode button checked.
    settings->setTarqMode(QStringLiteral("qualcosa"));
    EXPECT_TRUE(shown(panel->newSessionPane()));
    EXPECT_FALSE(panel->modeButton(0)->isChecked());
    EXPECT_FALSE(panel->modeButton(1)->isChecked());
}

// Both panes of the panel, with projects and running sessions listed, name every control.
TEST_F(TarqSendPanelTest, EveryControlHasANameForScreenReaders)
{
    // Seven sessions, so the search box also appears and is part of the walk.
    setSessions(7);
    openLoaded();
    for (int mode : {0, 1}) {
        panel->modeButton(mode)->click();
        // Lets the pane switch settle before walking the widgets.
        QCoreApplication::processEvents();
        EXPECT_EQ(AccessibilityWalk::unnamedControls(panel.get()), QStringList()) << "mode " << mode;
    }
}

TEST_F(TarqSendPanelTest, ReturnStartsTheSessionWhenItCan)
{
    openLoaded(QString());
    // An empty text cannot be sent, by button or key.
    EXPECT_FALSE(panel->startButton()->isEnabled());
    // With empty text, Return is ignored just like the disabled button.
    QTest::keyClick(panel.get(), Qt::Key_Return);
    EXPECT_TRUE(fake.received("spawn").isEmpty());

    openLoaded(QStringLiteral("primo messaggio"));
    ASSERT_TRUE(panel->startButton()->isEnabled());
    // Chip 0 is Codex, id 1; clicking it writes the tool choice straight into the settings.
    panel->chips().at(0)->click();
    EXPECT_EQ(settings->tarqAgentToolID(), 1);
    QTest::keyClick(panel.get(), Qt::Key_Return);
    EXPECT_TRUE(tarq->isSending());
    EXPECT_FALSE(panel->startButton()->isEnabled());
    ASSERT_TRUE(waitIdle());
    const QList<QJsonObject> spawns = fake.received("spawn");
    ASSERT_EQ(spawns.size(), 1);
    // The fake records the tool id as the string "1".
    EXPECT_EQ(spawns[0].value(QStringLiteral("agent-tool-id")).toString(), QStringLiteral("1"));
    EXPECT_EQ(spawns[0].value(QStringLiteral("arg")).toString(), QStringLiteral("primo messaggio"));
    EXPECT_EQ(spawns[0].value(QStringLiteral("name")).toString(), QStringLiteral("Nota"));

    // Without a project the button stays off.
    settings->setTarqProjectID(std::nullopt);
    // The panel watches the project setting and turns the button off without a refresh.
    EXPECT_FALSE(panel->startButton()->isEnabled());
}

TEST_F(TarqSendPanelTest, SessionsAreGroupedByProjectAsPeopleReadNames)
{
    // Project names differ in case and hold numbers, to check that "progetto 9" sorts before
    // "Progetto 10", with sessions without a project last.
    configure({{QStringLiteral("processes"),
                QJsonArray{agent(1, QStringLiteral("a"), 10, QStringLiteral("Progetto 10")),
                           agent(2, QStringLiteral("b"), 9, QStringLiteral("progetto 9")),
                           agent(3, QStringLiteral("c")), agent(4, QStringLiteral("d"), 10, QStringLiteral("Progetto 10"))}}});
    settings->setTarqMode(QStringLiteral("openSession"));
    openLoaded();
    EXPECT_EQ(groupHeaders(), (QStringList{QStringLiteral("PROGETTO 9"), QStringLiteral("PROGETTO 10"),
                                           QStringLiteral("SENZA PROGETTO")}));
    EXPECT_EQ(panel->rows().size(), 4);
    // Three headers and four rows; the search box stays hidden below six sessions.
    EXPECT_EQ(panel->sessionList()->height(), TarqSendPanel::sessionListHeight(3, 4));
    EXPECT_FALSE(shown(panel->sessionSearch()));

    // A click pastes into that session.
    panel->rows().at(0)->click();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(tarq->confirmation(), QStringLiteral("Inviata a b \u00B7 progetto 9"));
}

TEST_F(TarqSendPanelTest, TheSessionListGrowsUpToItsLimitAndSearchesFromSix)
{
    struct Case
    {
        qsizetype groups, rows;
        int height;
    };
    // The first three cases fit 6 plus 26 per header plus 30 per row; 4 groups and 6 rows would
    // give 290 by that rule but are held at the 280 limit, and an empty list is 6.
    for (const Case &test : {Case{1, 1, 62}, Case{2, 3, 148}, Case{4, 6, 280}, Case{0, 0, 6}})
        EXPECT_EQ(TarqSendPanel::sessionListHeight(test.groups, test.rows), test.height);

    settings->setTarqMode(QStringLiteral("openSession"));
    setSessions(5);
    openLoaded();
    EXPECT_FALSE(shown(panel->sessionSearch()));
    // Six sessions need a refresh before the search box appears.
    setSessions(6);
    panel->refreshButton()->click();
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(shown(panel->sessionSearch()));

    // Spaces alone list everything; a project's name lists its sessions; a name just its own.
    panel->sessionSearch()->setText(QStringLiteral("  \t"));
    EXPECT_EQ(panel->rows().size(), 6);
    panel->sessionSearch()->setText(QStringLiteral("QUILL"));
    EXPECT_EQ(panel->rows().size(), 6);
    panel->sessionSearch()->setText(QStringLiteral("sessione 3"));
    EXPECT_EQ(panel->rows().size(), 1);
    panel->sessionSearch()->setText(QStringLiteral("nessuna"));
    EXPECT_TRUE(panel->rows().isEmpty());
    // With no rows the list drops to the empty height, matching the 0, 0 case above.
    EXPECT_EQ(panel->sessionList()->height(), 6);
}

TEST_F(TarqSendPanelTest, RowsAreDisabledWhileSendingOrWithoutText)
{
    settings->setTarqMode(QStringLiteral("openSession"));
    openLoaded(QString());
    ASSERT_FALSE(panel->rows().isEmpty());
    for (AgentRow *row : panel->rows())
        EXPECT_FALSE(row->isEnabled());
    // A click on a disabled row starts nothing.
    QTest::mouseClick(panel->rows().at(0), Qt::LeftButton);
    EXPECT_FALSE(tarq->isSending());

    openLoaded(QStringLiteral("testo"));
    // Only the paste call hangs, so the refresh still completes; the impatient client turns the
    // hanging paste into a timeout.
    configure({{QStringLiteral("mcp"), QStringLiteral("hang")}});
    makeController(fake.impatientClient());
    tarq->refresh();
    ASSERT_TRUE(waitIdle());
    // A new panel bound to the replacement controller.
    panel = std::make_unique<TarqSendPanel>(tarq.get(), QStringLiteral("Nota"), QStringLiteral("testo"), false);
    panel->show();
    ASSERT_TRUE(waitIdle());
    panel->rows().at(0)->click();
    ASSERT_TRUE(tarq->isSending());
    for (AgentRow *row : panel->rows())
        EXPECT_FALSE(row->isEnabled());
    // While a paste is in flight the rows are off, but refreshing stays possible.
    EXPECT_TRUE(panel->refreshButton()->isEnabled());
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(panel->errorLabel()->text(), QStringLiteral("Tarq non ha risposto in tempo."));
    // After the timeout error the rows come back on.
    EXPECT_TRUE(panel->rows().at(0)->isEnabled());
}

TEST_F(TarqSendPanelTest, TheCheckBoxesAreTheSettings)
{
    openLoaded();
    // The checkbox writes its state to the setting; with the standard settings one click turns
    // bringing Tarq forward off.
    panel->bringToFrontBox()->click();
    EXPECT_FALSE(settings->tarqBringToFront());
    // A setting changed elsewhere updates the checkbox.
    settings->setTarqSubmitAfterPaste(false);
    EXPECT_FALSE(panel->submitAfterPasteBox()->isChecked());
    panel->submitAfterPasteBox()->click();
    EXPECT_TRUE(settings->tarqSubmitAfterPaste());
}

// The project picker on its own, answering its own requests as the panel does.
class ProjectPickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stands in for the panel: without this the picker only asks for a selection and never
        // changes it.
        QObject::connect(&picker, &ProjectPicker::selectionRequested, &picker,
                         [this](qint64 id) { picker.setSelection(id); });
        picker.show();
    }
    // Project i is named "Progetto i" with path "/srv/cartella-i", ids from 1.
    static QList<TarqProject> projects(int count)
    {
        QList<TarqProject> list;
        for (int i = 1; i <= count; ++i)
            list.append({i, QStringLiteral("Progetto %1").arg(i), QStringLiteral("/srv/cartella-%1").arg(i)});
        return list;
    }
    void type(const QString &text) { picker.searchBox()->setText(text); }
    // Keys go to the search box's inner field, where the picker handles them.
    void key(Qt::Key key) { QTest::keyClick(picker.searchBox()->field(), key); }

    ProjectPicker picker;
};

TEST_F(ProjectPickerTest, NoProjectsGiveAnEmptyBoxThatIgnoresKeys)
{
    // An empty picker keeps one row's height for its "no projects" label.
    EXPECT_EQ(picker.list()->height(), ProjectPicker::rowHeight);
    EXPECT_TRUE(picker.findChild<QLabel *>(QStringLiteral("projectListEmpty"))->isVisible());
    EXPECT_EQ(picker.placeholder(), QStringLiteral("Cerca progetto"));
    key(Qt::Key_Return);
    key(Qt::Key_Down);
    EXPECT_EQ(picker.selection(), std::nullopt);
}

TEST_F(ProjectPickerTest, TheListShowsFiveRowsAndScrollsBeyond)
{
    // One row is 26 high; the list grows to five rows, 130, and scrolls beyond, even for 10000
    // projects.
    for (const auto &[count, height] : {std::pair{1, 26}, std::pair{5, 130}, std::pair{6, 130}, std::pair{10000, 130}}) {
        picker.setProjects(projects(count));
        EXPECT_EQ(picker.list()->height(), height) << count;
    }
    // Id 9000 is row index 8999, since ids start at 1; choosing it must scroll that row into view.
    picker.setSelection(9000);
    QApplication::processEvents();
    EXPECT_TRUE(picker.list()->viewport()->rect().intersects(picker.list()->visualRect(picker.list()->model()->index(8999, 0))));
}

// Opened with a project chosen far down the list, the picker shows it in the middle of the box,
// whether the projects were there before it showed or came after.
TEST(ProjectPickerOpeningTest, CentresTheChosenProject)
{
    // Runs once with projects set before showing and once after, since the scroll must happen in
    // both orders.
    for (const bool projectsFirst : {true, false}) {
        ProjectPicker picker;
        QList<TarqProject> list;
        for (int i = 1; i <= 40; ++i)
            list.append({i, QStringLiteral("Progetto %1").arg(i), QStringLiteral("/srv/cartella-%1").arg(i)});
        picker.setSelection(20);
        if (projectsFirst)
            picker.setProjects(list);
        picker.show();
        if (!projectsFirst)
            picker.setProjects(list);
        QApplication::processEvents();
        QListView *view = picker.list();
        const QRect row = view->visualRect(view->model()->index(19, 0));
        // Within half a row of the viewport's centre counts as centred.
        EXPECT_LE(std::abs(row.center().y() - view->viewport()->rect().center().y()), ProjectPicker::rowHeight / 2)
            << "projects first: " << projectsFirst << ", row at " << row.y();
    }
}

TEST_F(ProjectPickerTest, SearchMatchesNameOrPathAndKeysChooseWithinTheMatches)
{
    picker.setProjects(projects(12));
    // The placeholder names the chosen project.
    picker.setSelection(2);
    EXPECT_EQ(picker.placeholder(), QStringLiteral("Cerca progetto (scelto: Progetto 2)"));

    // The path alone matches; the chosen project is filtered out but still named.
    type(QStringLiteral("CARTELLA-1"));
    EXPECT_EQ(picker.filtered().size(), 4); // 1, 10, 11, 12
    EXPECT_EQ(picker.placeholder(), QStringLiteral("Cerca progetto (scelto: Progetto 2)"));
    // The chosen project 2 is not among the matches, so Up takes the last match, 12, and Down the
    // first, 1.
    key(Qt::Key_Up);
    EXPECT_EQ(picker.selection(), 12);
    picker.setSelection(2);
    key(Qt::Key_Down);
    EXPECT_EQ(picker.selection(), 1);
    key(Qt::Key_Up);
    EXPECT_EQ(picker.selection(), 1) << "held at the first";
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(picker.selection(), 12) << "held at the last";

    // Return takes the first match and leaves the text as typed.
    type(QStringLiteral("  progetto 1  "));
    // Spaces around the text are ignored when matching; the first match of "progetto 1" is project
    // 1.
    key(Qt::Key_Return);
    EXPECT_EQ(picker.selection(), 1);
    EXPECT_EQ(picker.searchBox()->text(), QStringLiteral("  progetto 1  "));

    // Spaces only: everything. The clear button empties the text and goes.
    type(QStringLiteral("   "));
    EXPECT_EQ(picker.filtered().size(), 12);
    ASSERT_TRUE(picker.searchBox()->clearButton()->isVisible());
    // Clicking the clear button empties the text and hides the button.
    picker.searchBox()->clearButton()->click();
    EXPECT_TRUE(picker.searchBox()->text().isEmpty());
    EXPECT_FALSE(picker.searchBox()->clearButton()->isVisible());

    // An id not in the list leaves the placeholder without a name.
    picker.setSelection(99);
    EXPECT_EQ(picker.placeholder(), QStringLiteral("Cerca progetto"));
}

TEST_F(ProjectPickerTest, AClickChoosesTheProject)
{
    picker.setProjects(projects(3));
    QListView *list = picker.list();
    // Row index 1 holds id 2.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    EXPECT_EQ(picker.selection(), 2);
}

} // namespace
