/*
 * Tests the manual order of notes: dropping notes with place(), finding a drop anchor with
 * noteAfter(), building drag payloads with dragItem() and moving the selection with
 * shiftSelectedNote(). Every test starts with four top-level notes and a folder of two, then loads
 * the store from a layout file it has just written. Each test then checks three things: the order
 * on screen from notesInFolder(), the order saved back to .quillory.json, and any error or beep.
 * Writing a layout has to wait for the previous model's pending write, and reading the saved
 * layout has to wait for the current one.
 */
#include "tests/support/NotesStoreFixture.h"

namespace {

const QString folderName = QStringLiteral("Cartella");

// %1 receives the collapsed folder list and %2 the body of noteOrder, in that order of arg(). For
// example, layoutJson with "\"\":[\"b.md\"]" gives a top-level order of just b.md and no collapsed
// folders. The tests read the "" key back with QString() as the top-level order.
QString layoutJson(const QString &noteOrder, const QString &collapsed = QString())
{
    return QStringLiteral(R"({"folderOrder":["Cartella"],"collapsedFolders":[%1],"folderColors":{},"noteOrder":{%2}})")
        .arg(collapsed, noteOrder);
}

// Turns titles into the file names that noteOrder stores, so {"a","b"} becomes {"a.md","b.md"}.
QStringList fileNames(const QStringList &titles)
{
    QStringList names;
    for (const QString &title : titles)
        names.append(title + QStringLiteral(".md"));
    return names;
}

} // namespace

// Top-level notes a, b, c, d and a folder "Cartella" with x, y.
class NotesStoreOrderTest : public NotesStoreFixture
{
protected:
    void SetUp() override
    {
        NotesStoreFixture::SetUp();
        // The folder must exist before Cartella/x.md and Cartella/y.md can be written into it.
        QDir(notesPath()).mkpath(folderName);
        for (const char *name : {"a.md", "b.md", "c.md", "d.md", "Cartella/x.md", "Cartella/y.md"})
            writeNote(QString::fromLatin1(name), "testo");
    }

    // Every note with a saved place unless the layout says otherwise.
    NotesStore &loadManual(const QString &layout = layoutJson(
                               QStringLiteral(R"("":["a.md","b.md","c.md","d.md"],"Cartella":["x.md","y.md"])")))
    {
        // The last model's layout must not land over this one.
        EXPECT_TRUE(waitForLayout());
        // The layout has to be on disk before load() so that the new store reads it at start.
        TestSupport::writeFile(layoutPath(), layout.toUtf8());
        settings->setSortOrder(NoteSortOrder::manual);
        return load();
    }

    QString layoutPath() const { return path(QStringLiteral(".quillory.json")); }
    // Waits for any pending layout write first, so the parsed file reflects the latest place() or
    // shift.
    SidebarLayout savedLayout() const
    {
        EXPECT_TRUE(waitForLayout());
        return SidebarLayout::fromJson(TestSupport::readFile(layoutPath()));
    }

    QList<NoteItem *> items(const QStringList &titles) const
    {
        QList<NoteItem *> result;
        for (const QString &title : titles)
            result.append(note(title));
        return result;
    }

    // std::nullopt selects the notes outside any folder.
    QStringList topLevel() const { return titles(store->notesInFolder(std::nullopt)); }
    QStringList inFolder() const { return titles(store->notesInFolder(folderName)); }
};

struct DropCase
{
    // Titles in the order they are handed to place(); that order survives the drop.
    QStringList dragged;
    QString row;
    // True for a drop below the middle of the row, which anchors on noteAfter() instead of on the
    // row.
    bool lowerHalf;
    QStringList expected;
};

// A drop the way the sidebar makes it: below the middle of a row the anchor is the next note
// that is not dragged, above it the row itself.
TEST_F(NotesStoreOrderTest, DropsPutTheDraggedNotesTogetherBeforeTheAnchor)
{
    // Traced example: dragging b,c to the lower half of a gives noteAfter(a, {b,c}) = d, so b and
    // c land before d and the order stays a,b,c,d. Dragging a to the lower half of d finds no next
    // note, and the null anchor appends a at the end.
    const QList<DropCase> cases = {
        {{"b", "c"}, "d", false, {"a", "b", "c", "d"}},
        {{"b", "c"}, "a", false, {"b", "c", "a", "d"}},
        {{"b", "c"}, "a", true, {"a", "b", "c", "d"}},
        {{"a"}, "d", true, {"b", "c", "d", "a"}},
        {{"d"}, "a", false, {"d", "a", "b", "c"}},
        {{"c", "a"}, "b", false, {"c", "a", "b", "d"}},
        {{"a", "b"}, "d", true, {"c", "d", "a", "b"}},
    };
    for (const DropCase &drop : cases) {
        SCOPED_TRACE(QStringLiteral("%1 → %2 %3")
                         .arg(drop.dragged.join(u','), drop.row, drop.lowerHalf ? "sotto" : "sopra")
                         .toStdString());
        // Reloading for each case makes every drop start from a,b,c,d.
        NotesStore &model = loadManual();
        const QList<NoteItem *> dragged = items(drop.dragged);
        NoteItem *row = note(drop.row);
        model.place(dragged, row->folder(), drop.lowerHalf ? model.noteAfter(row, dragged) : row);
        EXPECT_EQ(topLevel(), drop.expected);
        // The saved top-level order must match the screen order exactly, file name for file name.
        EXPECT_EQ(savedLayout().noteOrder.value(QString()), fileNames(drop.expected));
        EXPECT_EQ(inFolder(), (QStringList{"x", "y"}));
        EXPECT_EQ(model.errorMessage(), std::nullopt);
    }
}

TEST_F(NotesStoreOrderTest, NoteDroppedOnItselfChangesAndSavesNothing)
{
    NotesStore &model = loadManual();
    // With the layout file gone, its absence after waiting proves that the drop saved nothing.
    QFile::remove(layoutPath());
    model.place({note("b")}, std::nullopt, note("b"));
    EXPECT_EQ(topLevel(), (QStringList{"a", "b", "c", "d"}));
    ASSERT_TRUE(waitForLayout());
    EXPECT_FALSE(QFile::exists(layoutPath()));
}

TEST_F(NotesStoreOrderTest, NotesDroppedIntoACollapsedFolderMoveThereAndExpandIt)
{
    // A note titled "a" inside the folder forces the moved top-level "a" to take a numbered name.
    writeNote(QStringLiteral("Cartella/a.md"), "omonima");
    NotesStore &model = loadManual(layoutJson(
        QStringLiteral(R"("":["a.md","b.md","c.md","d.md"],"Cartella":["a.md","x.md","y.md"])"),
        QStringLiteral(R"("Cartella")")));
    // Two notes are titled "a" here, so the top-level one is picked by position rather than
    // through note().
    NoteItem *a = model.notesInFolder(std::nullopt).first();
    NoteItem *c = note("c");
    model.setSelectedID(a->id());
    // An unsaved edit on the selected note; the move must keep it and write it into the renamed
    // file.
    type(a, QStringLiteral(" modificato"));

    model.place({a, c}, folderName, note("y"));
    // The edited note moves once its edit is written, still before the note dropped after it.
    EXPECT_TRUE(waitForSaves());

    EXPECT_EQ(topLevel(), (QStringList{"b", "d"}));
    // The name taken in the folder gets a numbered variant.
    EXPECT_EQ(a->url(), path(QStringLiteral("Cartella/a 2.md")));
    EXPECT_EQ(a->folder(), folderName);
    EXPECT_EQ(TestSupport::readFile(a->url()), QByteArray("testo modificato"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("a.md"))));
    EXPECT_EQ(c->url(), path(QStringLiteral("Cartella/c.md")));
    // The dragged notes land before y in their dragged order, after the folder's own a and x.
    EXPECT_EQ(inFolder(), (QStringList{"a", "x", "a 2", "c", "y"}));
    EXPECT_FALSE(model.collapsedFolders().contains(folderName));
    const SidebarLayout saved = savedLayout();
    EXPECT_EQ(saved.noteOrder.value(QString()), (QStringList{"b.md", "d.md"}));
    EXPECT_EQ(saved.noteOrder.value(folderName), (QStringList{"a.md", "x.md", "a 2.md", "c.md", "y.md"}));
    EXPECT_TRUE(saved.collapsedFolders.isEmpty());
    EXPECT_EQ(model.selectedItem(), a);
}

TEST_F(NotesStoreOrderTest, NoteThatCannotBeMovedIsSkippedAndTheOthersArePlaced)
{
    NotesStore &model = loadManual();
    NoteItem *b = note("b");
    // Removing b's file makes its move fail while c's move still goes ahead.
    ASSERT_TRUE(QFile::remove(b->url()));
    // A null anchor appends c at the end of the folder.
    model.place({b, note("c")}, folderName, nullptr);
    ASSERT_TRUE(model.errorMessage().has_value());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Impossibile spostare «b».\n")));
    EXPECT_EQ(b->folder(), std::nullopt);
    EXPECT_EQ(topLevel(), (QStringList{"a", "b", "d"}));
    EXPECT_EQ(inFolder(), (QStringList{"x", "y", "c"}));
    EXPECT_EQ(savedLayout().noteOrder.value(folderName), (QStringList{"x.md", "y.md", "c.md"}));
}

// A note without a saved place is shown first in its folder; a note dropped before it lands
// right there, not at the bottom of the folder.
TEST_F(NotesStoreOrderTest, DropBeforeANoteWithoutSavedPlaceLandsNextToIt)
{
    // Note a has no saved place, so it shows first; the drop has to put d before it, and the saved
    // order then lists a as well.
    NotesStore &model = loadManual(layoutJson(QStringLiteral(R"("":["b.md","c.md","d.md"])")));
    ASSERT_EQ(topLevel(), (QStringList{"a", "b", "c", "d"}));
    model.place({note("d")}, std::nullopt, note("a"));
    EXPECT_EQ(topLevel(), (QStringList{"d", "a", "b", "c"}));
    EXPECT_EQ(savedLayout().noteOrder.value(QString()), fileNames({"d", "a", "b", "c"}));
}

TEST_F(NotesStoreOrderTest, FirstPlacementFreezesTheOrderOnScreenAndSwitchesToManual)
{
    // The stale entry for "Vecchia", a folder that does not exist on disk, is expected to vanish
    // once the full order is saved.
    TestSupport::writeFile(layoutPath(), layoutJson(QStringLiteral(R"("Vecchia":["z.md"])")).toUtf8());
    settings->setSortOrder(NoteSortOrder::title);
    NotesStore &model = load();
    model.setMultiSelection({note("a")->id(), note("b")->id()});
    model.setShowingDiff(true);
    const int focusRequests = model.editorFocusToken();

    // Under title sort the screen shows a,b,c,d; the first drop freezes that order, places c
    // before a and saves every folder.
    model.place({note("c")}, std::nullopt, note("a"));

    EXPECT_EQ(settings->sortOrder(), NoteSortOrder::manual);
    EXPECT_EQ(topLevel(), (QStringList{"c", "a", "b", "d"}));
    const QMap<QString, QStringList> expected = {{QString(), fileNames({"c", "a", "b", "d"})},
                                                 {folderName, fileNames({"x", "y"})}};
    EXPECT_EQ(model.noteOrder(), expected);
    EXPECT_EQ(savedLayout().noteOrder, expected);
    EXPECT_TRUE(model.multiSelection().isEmpty());
    EXPECT_FALSE(model.isShowingDiff());
    // The placement must not count as a request to focus the editor.
    EXPECT_EQ(model.editorFocusToken(), focusRequests);
}

TEST_F(NotesStoreOrderTest, DragCarriesTheMultiSelectionOnlyFromOneOfItsRows)
{
    NotesStore &model = loadManual();
    model.setMultiSelection({note("c")->id(), note("a")->id()});
    // Dragging from a row that is in the multi-selection carries the whole selection in its stored
    // order; any other row carries only itself.
    EXPECT_EQ(model.dragItem(note("a")), SidebarDragItem::makeNotes({note("c")->id(), note("a")->id()}));
    EXPECT_EQ(model.dragItem(note("b")), SidebarDragItem::makeNotes({note("b")->id()}));
    EXPECT_EQ(model.dragItem(), std::nullopt);
}

// noteAfter() skips excluded notes and never crosses into another folder. Traced: after a with b
// excluded comes c, and after b with c and d excluded nothing is left. The test also expects null
// when the row itself is excluded.
TEST_F(NotesStoreOrderTest, NoteAfterSkipsExcludedNotesAndStopsAtTheFolderEnd)
{
    NotesStore &model = loadManual();
    EXPECT_EQ(model.noteAfter(note("a"), items({"b"})), note("c"));
    EXPECT_EQ(model.noteAfter(note("d"), {}), nullptr);
    EXPECT_EQ(model.noteAfter(note("y"), {}), nullptr);
    EXPECT_EQ(model.noteAfter(note("b"), items({"c", "d"})), nullptr);
    EXPECT_EQ(model.noteAfter(note("b"), items({"b"})), nullptr);
}

struct ShiftCase
{
    QString selected;
    int step;
    QStringList expectedTopLevel;
    // 1 when the note already sits at the edge of its folder and nothing moves.
    int beeps;
};

TEST_F(NotesStoreOrderTest, ShiftingTheSelectedNoteMovesItOnePlaceWithinItsFolder)
{
    const QList<ShiftCase> cases = {
        {"b", -1, {"b", "a", "c", "d"}, 0},
        {"b", +1, {"a", "c", "b", "d"}, 0},
        {"c", +1, {"a", "b", "d", "c"}, 0},
        {"a", -1, {"a", "b", "c", "d"}, 1},
        {"d", +1, {"a", "b", "c", "d"}, 1},
    };
    for (const ShiftCase &shift : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(shift.selected).arg(shift.step).toStdString());
        NotesStore &model = loadManual();
        // The fixture's platform is shared across cases, so the beep count is reset for each one.
        platform.beeps = 0;
        model.setSelectedID(note(shift.selected)->id());
        model.shiftSelectedNote(shift.step);
        EXPECT_EQ(topLevel(), shift.expectedTopLevel);
        EXPECT_EQ(platform.beeps, shift.beeps);
        // The selection follows the moved note.
        EXPECT_EQ(model.selectedItem(), note(shift.selected));
        EXPECT_EQ(inFolder(), (QStringList{"x", "y"}));
    }
}

TEST_F(NotesStoreOrderTest, ShiftPastTheFolderEndBeepsButStillSwitchesToManual)
{
    settings->setSortOrder(NoteSortOrder::title);
    NotesStore &model = load();
    model.setSelectedID(note("y")->id());
    // y is the last note in its folder: the shift beeps, yet the sort order still becomes manual
    // and y stays in its folder.
    model.shiftSelectedNote(+1);
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_EQ(settings->sortOrder(), NoteSortOrder::manual);
    EXPECT_EQ(note("y")->folder(), folderName);
    EXPECT_EQ(inFolder(), (QStringList{"x", "y"}));

    model.setSelectedID(std::nullopt);
    // With no selection the shift does nothing, not even a beep.
    model.shiftSelectedNote(-1);
    EXPECT_EQ(platform.beeps, 1);
}

TEST_F(NotesStoreOrderTest, ShiftingANoteAboveOneWithoutSavedPlaceMovesItOneStep)
{
    // Note a has no saved place and shows first, so shifting b up by one places b just above a.
    NotesStore &model = loadManual(layoutJson(QStringLiteral(R"("":["b.md","c.md","d.md"])")));
    model.setSelectedID(note("b")->id());
    model.shiftSelectedNote(-1);
    EXPECT_EQ(topLevel(), (QStringList{"b", "a", "c", "d"}));
}
