/*
 * Tests keyboard movement of the sidebar cursor in the notes store. The fixture lays out three
 * folders and two top-level notes on disk, with a saved layout. Each test loads the store, places
 * the cursor, presses an arrow through the helper, then checks where the cursor landed and how
 * many beeps the platform recorded. The cursor is read as one string, "[name]" for a selected
 * folder header or else the selected note's title, so headers and notes compare alike. Positions
 * leave out the notes of collapsed folders and, during a search, everything but the matches.
 */
#include "tests/support/NotesStoreFixture.h"

#include <QSignalSpy>

namespace {

enum class Arrow { down, up, right, left };

} // namespace

// Folder A (expanded) with a1, a2; B (collapsed) with b1; C (expanded, empty); top-level notes
// t1, t2. The positions are A, a1, a2, B, C, t1, t2.
class NotesStoreCursorTest : public NotesStoreFixture
{
protected:
    // Builds the tree on disk before any load(). The folders come first so that the notes inside
    // them have a directory to go in. The layout file fixes the folder order A, B, C, collapses B
    // and gives the note order for the top level and for A.
    void SetUp() override
    {
        NotesStoreFixture::SetUp();
        for (const char *folder : {"A", "B", "C"})
            QDir(notesPath()).mkpath(QString::fromLatin1(folder));
        for (const char *name : {"A/a1.md", "A/a2.md", "B/b1.md", "t1.md", "t2.md"})
            writeNote(QString::fromLatin1(name), "uno");
        TestSupport::writeFile(path(QStringLiteral(".quillory.json")),
                               R"({"folderOrder":["A","B","C"],"collapsedFolders":["B"],"folderColors":{},)"
                               R"("noteOrder":{"":["t1.md","t2.md"],"A":["a1.md","a2.md"]}})");
        // Manual sort lets the saved noteOrder rank the notes, which the expected t1-before-t2 and
        // a1-before-a2 positions rely on.
        settings->setSortOrder(NoteSortOrder::manual);
    }

    // "[A]" on a folder header, else the selected note's title ("" for none).
    QString cursor() const
    {
        // A selected folder is checked first because stepping onto a header keeps the previous
        // note selected, so both can be set at once.
        if (store->selectedFolder())
            return u'[' + *store->selectedFolder() + u']';
        const NoteItem *selected = store->selectedItem();
        return selected ? selected->title() : QString();
    }

    // "[B]" becomes folder "B" by dropping its first and last character; any other string is
    // looked up as a note title.
    void putCursor(const QString &position)
    {
        if (position.startsWith(u'[')) {
            store->setSelectedFolder(position.mid(1, position.size() - 2));
        } else {
            store->setSelectedID(note(position)->id());
        }
        // Fails here if the store did not take the position, so a wrong start is reported apart
        // from the arrow's outcome.
        ASSERT_EQ(cursor(), position);
    }

    // Vertical arrows are one sidebarMove call with a step of +1 or -1; horizontal ones have their
    // own calls.
    void press(Arrow arrow)
    {
        switch (arrow) {
        case Arrow::down:
            store->sidebarMove(+1);
            break;
        case Arrow::up:
            store->sidebarMove(-1);
            break;
        case Arrow::right:
            store->sidebarRight();
            break;
        case Arrow::left:
            store->sidebarLeft();
            break;
        }
    }
};

TEST_F(NotesStoreCursorTest, PositionsFollowTheSidebarWithoutTheNotesOfCollapsedFolders)
{
    NotesStore &model = load();
    // B's note b1 is absent because B is collapsed, and C is empty, so C is followed directly by
    // t1.
    const QList<SidebarCursor> expected = {
        SidebarCursor::makeFolder("A"), SidebarCursor::makeNote(note("a1")->id()),
        SidebarCursor::makeNote(note("a2")->id()), SidebarCursor::makeFolder("B"), SidebarCursor::makeFolder("C"),
        SidebarCursor::makeNote(note("t1")->id()), SidebarCursor::makeNote(note("t2")->id()),
    };
    EXPECT_EQ(model.sidebarCursors(), expected);
}

// One press: the starting position, the arrow, where the cursor must end and how many beeps the
// press must cause.
struct CursorCase
{
    QString start;
    Arrow arrow;
    QString expected;
    int beeps;
};

TEST_F(NotesStoreCursorTest, ArrowsWalkRowsFromNotesAndHeadersFromHeaders)
{
    // From a header, up and down walk headers only, so [A] down skips a1 and a2. From a note they
    // walk every row, so a2 down reaches [B]. Up from [A] and down from t2 beep and stay put.
    // Right enters a header's first note, but beeps on the empty C. Right on a note changes
    // nothing, silently. Left on a note goes to its folder header, and beeps for a top-level note.
    const QList<CursorCase> cases = {
        {"[A]", Arrow::down, "[B]", 0},
        {"[B]", Arrow::down, "[C]", 0},
        {"[C]", Arrow::down, "t1", 0},
        {"a2", Arrow::down, "[B]", 0},
        {"a1", Arrow::down, "a2", 0},
        {"[C]", Arrow::up, "[B]", 0},
        {"[A]", Arrow::up, "[A]", 1},
        {"t1", Arrow::up, "[C]", 0},
        {"a1", Arrow::up, "[A]", 0},
        {"t2", Arrow::down, "t2", 1},
        {"[A]", Arrow::right, "a1", 0},
        {"[C]", Arrow::right, "[C]", 1},
        {"a2", Arrow::right, "a2", 0},
        {"a2", Arrow::left, "[A]", 0},
        {"t1", Arrow::left, "t1", 1},
    };
    // Each case reloads the store so it starts from the same layout and selection.
    for (const CursorCase &step : cases) {
        // The arrow shows as its enum value: down 0, up 1, right 2, left 3.
        SCOPED_TRACE(QStringLiteral("%1, arrow %2").arg(step.start).arg(int(step.arrow)).toStdString());
        load();
        putCursor(step.start);
        // Zeroed after putCursor so only the press itself is counted.
        platform.beeps = 0;
        press(step.arrow);
        EXPECT_EQ(cursor(), step.expected);
        EXPECT_EQ(platform.beeps, step.beeps);
    }
}

// The header takes the cursor as the selected folder while a2 stays the selected note.
TEST_F(NotesStoreCursorTest, StepOntoAHeaderKeepsTheNoteSelected)
{
    NotesStore &model = load();
    putCursor(QStringLiteral("a2"));
    press(Arrow::down);
    EXPECT_EQ(model.selectedFolder(), QStringLiteral("B"));
    EXPECT_EQ(model.selectedItem(), note("a2"));
}

// Right on collapsed B first expands it and keeps the cursor on the header; a second right enters
// b1. Left on expanded C collapses it; a second left on the already collapsed C only beeps. Each
// change rewrites the layout file.
TEST_F(NotesStoreCursorTest, RightAndLeftExpandAndCollapseAndSaveTheLayout)
{
    NotesStore &model = load();
    const QString layoutPath = path(QStringLiteral(".quillory.json"));
    putCursor(QStringLiteral("[B]"));
    press(Arrow::right);
    EXPECT_EQ(cursor(), QStringLiteral("[B]"));
    EXPECT_FALSE(model.collapsedFolders().contains(QStringLiteral("B")));
    ASSERT_TRUE(waitForLayout());
    EXPECT_TRUE(SidebarLayout::fromJson(TestSupport::readFile(layoutPath)).collapsedFolders.isEmpty());
    press(Arrow::right);
    EXPECT_EQ(cursor(), QStringLiteral("b1"));

    putCursor(QStringLiteral("[C]"));
    press(Arrow::left);
    EXPECT_EQ(cursor(), QStringLiteral("[C]"));
    EXPECT_TRUE(model.collapsedFolders().contains(QStringLiteral("C")));
    ASSERT_TRUE(waitForLayout());
    EXPECT_EQ(SidebarLayout::fromJson(TestSupport::readFile(layoutPath)).collapsedFolders,
              QStringList{QStringLiteral("C")});
    EXPECT_EQ(platform.beeps, 0);
    press(Arrow::left);
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_TRUE(model.collapsedFolders().contains(QStringLiteral("C")));
}

// With no selection, the first arrow takes the first position, even when the arrow is up.
TEST_F(NotesStoreCursorTest, WithoutAPositionTheFirstOneIsTakenAndAnEmptySidebarStaysSilent)
{
    NotesStore &model = load();
    model.setSelectedID(std::nullopt);
    press(Arrow::up);
    EXPECT_EQ(cursor(), QStringLiteral("[A]"));

    // During a search only the matches are positions: a hidden header counts as no position.
    model.setSearchQuery(QStringLiteral("t"));
    // [A] is hidden by the search, so down starts afresh from the first match. Only t1 and t2 have
    // a "t" in their titles, giving 2 positions.
    press(Arrow::down);
    EXPECT_EQ(cursor(), QStringLiteral("t1"));
    EXPECT_EQ(model.sidebarCursors().size(), 2);

    // A query with no matches leaves no positions, so the press selects nothing and, unlike a
    // press at an edge, does not beep.
    model.setSearchQuery(QStringLiteral("nessuna"));
    model.setSelectedID(std::nullopt);
    press(Arrow::down);
    EXPECT_EQ(cursor(), QString());
    EXPECT_EQ(platform.beeps, 0);
}

TEST_F(NotesStoreCursorTest, DownFromTheLastHeaderWithoutTopLevelNotesBeeps)
{
    // Without t1 and t2, [C] is the last position, so down from it has nowhere to go.
    QFile::remove(path(QStringLiteral("t1.md")));
    QFile::remove(path(QStringLiteral("t2.md")));
    load();
    putCursor(QStringLiteral("[C]"));
    press(Arrow::down);
    EXPECT_EQ(cursor(), QStringLiteral("[C]"));
    EXPECT_EQ(platform.beeps, 1);
}

// Landing on a note clears the multi-selection and the diff view. The unchanged editorFocusToken
// shows that no editor focus was requested.
TEST_F(NotesStoreCursorTest, LandingOnANoteEndsTheMultiSelectionWithoutTakingTheEditorFocus)
{
    NotesStore &model = load();
    putCursor(QStringLiteral("a1"));
    model.setMultiSelection({note("a1")->id(), note("t1")->id()});
    model.setShowingDiff(true);
    const int focusRequests = model.editorFocusToken();
    press(Arrow::down);
    EXPECT_EQ(cursor(), QStringLiteral("a2"));
    EXPECT_TRUE(model.multiSelection().isEmpty());
    EXPECT_FALSE(model.isShowingDiff());
    EXPECT_EQ(model.editorFocusToken(), focusRequests);
}

// a1 stays selected while header A holds the cursor. Right goes to A's first note, a1, which is
// already selected, so only the folder selection clears and selectedIDChanged is not emitted.
TEST_F(NotesStoreCursorTest, BackFromAHeaderOntoTheSelectedNoteOnlyLeavesTheHeader)
{
    NotesStore &model = load();
    putCursor(QStringLiteral("a1"));
    putCursor(QStringLiteral("[A]"));
    QSignalSpy selections(&model, &NotesStore::selectedIDChanged);
    press(Arrow::right);
    EXPECT_EQ(cursor(), QStringLiteral("a1"));
    EXPECT_EQ(selections.count(), 0);
}
