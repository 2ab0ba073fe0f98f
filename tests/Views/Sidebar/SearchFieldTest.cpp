/*
 * Drives the sidebar's search field with real key and mouse events on a shown sidebar over three
 * notes sorted by title, checking how the store's query, the line edit's text, the selected note
 * and the editor focus token move together. Tests set the query and selection through the store,
 * call settle so the view catches up, then act on the line edit. Alfa and Gamma contain "mare" and
 * Beta does not, so a "mare" query matches two of the three notes.
 */
#include "SidebarFixture.h"

#include "Model/KeyShortcutText.h"
#include "Model/ShortcutAction.h"
#include "Views/Sidebar/SearchField.h"

#include <QLineEdit>
#include <QToolButton>

class SearchFieldTest : public SidebarFixture
{
protected:
    void SetUp() override
    {
        SidebarFixture::SetUp();
        // Title order fixes the rows as Alfa, Beta, Gamma, which the Up, Down and first-match
        // cases rely on.
        settings->setSortOrder(NoteSortOrder::title);
        writeNote(QStringLiteral("Alfa.md"), "mare e sole");
        writeNote(QStringLiteral("Beta.md"), "montagna");
        writeNote(QStringLiteral("Gamma.md"), "mare d'inverno");
        load();
        ASSERT_TRUE(waitForAllTexts());
        show();
    }

    QLineEdit *edit() const { return view->searchField()->lineEdit(); }
    std::optional<QString> selectedTitle() const
    {
        const NoteItem *selected = store->selectedItem();
        // Gives the selected note's title, or nullopt when nothing is selected, so cases can
        // expect "no selection".
        return selected ? std::optional<QString>(selected->title()) : std::nullopt;
    }
};

TEST_F(SearchFieldTest, KeysWhileTheFieldHasTheFocus)
{
    struct Case
    {
        const char *name;
        QString query;
        std::optional<QString> selected;
        Qt::Key key;
        std::optional<QString> selectedAfter;
        QString queryAfter;
        int editorFocusRequests;
    };
    // An empty QString, used both as "no query" before the key and as the cleared query after it.
    const QString none;
    // Each case gives the query and selection before the key, then the selection, query and number
    // of editor focus requests expected after it. For example, with "mare" and Beta selected, Beta
    // is not among the matches, so Return selects Alfa, the first match by title, clears the query
    // and requests the editor focus once.
    const QList<Case> cases = {
        {"Return keeps a visible selection", QStringLiteral("mare"), QStringLiteral("Gamma"), Qt::Key_Return,
         QStringLiteral("Gamma"), none, 1},
        {"Return picks the first match", QStringLiteral("mare"), QStringLiteral("Beta"), Qt::Key_Return,
         QStringLiteral("Alfa"), none, 1},
        {"Return on an empty query", none, QStringLiteral("Beta"), Qt::Key_Return, QStringLiteral("Beta"), none, 1},
        {"Down steps to the next match", QStringLiteral("mare"), QStringLiteral("Alfa"), Qt::Key_Down,
         QStringLiteral("Gamma"), QStringLiteral("mare"), 0},
        {"Down wraps to the first", none, QStringLiteral("Gamma"), Qt::Key_Down, QStringLiteral("Alfa"), none, 0},
        {"Up without a selection takes the last", none, std::nullopt, Qt::Key_Up, QStringLiteral("Gamma"), none, 0},
        {"Escape clears the query", QStringLiteral("mare"), QStringLiteral("Alfa"), Qt::Key_Escape,
         QStringLiteral("Alfa"), none, 0},
        {"Escape on an empty query focuses the editor", none, QStringLiteral("Alfa"), Qt::Key_Escape,
         QStringLiteral("Alfa"), none, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store->setSearchQuery(c.query);
        store->setSelectedID(c.selected ? std::optional<QUuid>(note(*c.selected)->id()) : std::nullopt);
        settle();
        // The token only grows, so the difference before and after the key counts the focus
        // requests the key made.
        const int focusRequests = store->editorFocusToken();
        QTest::keyClick(edit(), c.key);
        EXPECT_EQ(selectedTitle(), c.selectedAfter);
        EXPECT_EQ(store->searchQuery(), c.queryAfter);
        EXPECT_EQ(edit()->text(), c.queryAfter);
        EXPECT_EQ(store->editorFocusToken() - focusRequests, c.editorFocusRequests);
        // No key creates or removes a note; all three remain in every case.
        EXPECT_EQ(store->notes().size(), 3);
    }
}

TEST_F(SearchFieldTest, ReturnWithoutMatchesMakesANoteNamedAfterTheSearch)
{
    QTest::keyClicks(edit(), QStringLiteral("  lista della spesa "));
    // Typed text reaches the store exactly as typed, surrounding spaces included.
    EXPECT_EQ(store->searchQuery(), QStringLiteral("  lista della spesa "));
    QTest::keyClick(edit(), Qt::Key_Return);
    ASSERT_NE(store->selectedItem(), nullptr);
    // With no note matching, Return creates a note whose title is the query without its leading
    // and trailing spaces, then clears the query in the store and the field.
    EXPECT_EQ(store->selectedItem()->title(), QStringLiteral("lista della spesa"));
    EXPECT_TRUE(store->searchQuery().isEmpty());
    EXPECT_TRUE(edit()->text().isEmpty());
}

TEST_F(SearchFieldTest, TypingFiltersAndTheClearButtonFollowsTheText)
{
    QTest::keyClicks(edit(), QStringLiteral("mont"));
    settle();
    // Only Beta's text "montagna" contains "mont", so one row is left.
    ASSERT_EQ(rows().rowCount(), 1);
    EXPECT_EQ(rows().row(0).noteID, note(QStringLiteral("Beta"))->id());
    // The clear button is visible while the field holds text; clicking it empties the query and
    // hides it again.
    EXPECT_TRUE(view->searchField()->clearButton()->isVisibleTo(view.get()));
    QTest::mouseClick(view->searchField()->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(store->searchQuery().isEmpty());
    EXPECT_FALSE(view->searchField()->clearButton()->isVisibleTo(view.get()));

    // Only spaces: no search for the model, but the field holds text and can be cleared.
    store->setSearchQuery(QStringLiteral("   "));
    settle();
    EXPECT_EQ(edit()->text(), QStringLiteral("   "));
    EXPECT_TRUE(view->searchField()->clearButton()->isVisibleTo(view.get()));
    EXPECT_EQ(rows().rowCount(), 3);
}

TEST_F(SearchFieldTest, OutlandishQueriesAreKeptAsTyped)
{
    // A 10,000-character run, an emoji sequence and a letter with two combining accents all
    // round-trip unchanged between the store and the field.
    for (const QString &query : {QString(10'000, u'x'), QStringLiteral("🦜🏳️‍🌈"), QStringLiteral("e\u0301\u0301 mare")}) {
        store->setSearchQuery(query);
        settle();
        EXPECT_EQ(edit()->text(), query);
        EXPECT_EQ(store->searchQuery(), query);
    }
}

TEST_F(SearchFieldTest, PlaceholderNamesTheSearchShortcut)
{
    const std::optional<KeyShortcut> standard = settings->shortcut(ShortcutAction::search);
    ASSERT_TRUE(standard.has_value());
    // The placeholder is "Cerca", three spaces, then the shortcut's display text, which for the
    // standard search shortcut ends in "Ctrl+K".
    EXPECT_EQ(edit()->placeholderText(), QStringLiteral("Cerca   ") + KeyShortcutText::displayString(*standard));
    EXPECT_TRUE(edit()->placeholderText().endsWith(QStringLiteral("Ctrl+K")));
    settings->setShortcut(std::nullopt, ShortcutAction::search);
    // Once the search shortcut is removed, the placeholder is the bare word.
    EXPECT_EQ(edit()->placeholderText(), QStringLiteral("Cerca"));
}

TEST_F(SearchFieldTest, TheSearchFocusRequestFocusesTheField)
{
    view->activateWindow();
    // The window must be active for hasFocus to report true.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // The focus is moved to the list first, so the request has something to change.
    view->list()->setFocus();
    store->requestSearchFocus();
    EXPECT_TRUE(edit()->hasFocus());
    // Asked again while it has the focus: it keeps it.
    store->requestSearchFocus();
    EXPECT_TRUE(edit()->hasFocus());
}
