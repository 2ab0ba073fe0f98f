/*
 * Checks NotesStore's multi-selection: command-click toggling, shift-click ranges from an anchor,
 * the order of a two-note comparison pair, diff mode and swapping, highlighting, and trash
 * requests built from the selection. loadLettered writes notes A onwards sorted by title. It then
 * sets creation times one second apart, so creation order follows letter order. multiTitles maps
 * the store's ordered ID list back to titles, writing "?" for an ID no note has.
 */
#include "tests/support/NotesStoreFixture.h"

#include "CollapsedFolderNotes.h"

class NotesStoreMultiSelectionTest : public NotesStoreFixture
{
protected:
    // Notes A … F listed by title; A is created first, F last.
    NotesStore &loadLettered(int count = 6)
    {
        for (int i = 0; i < count; ++i)
            writeNote(QString(QChar(u'A' + i)) + QStringLiteral(".md"), QByteArray(1, char('a' + i)), i);
        settings->setSortOrder(NoteSortOrder::title);
        NotesStore &model = load();
        // Creation times are set after load, overriding whatever the files gave. Pair ordering
        // reads these times.
        const QDateTime first(QDate(2025, 1, 1), QTime(8, 0), QTimeZone::utc());
        for (int i = 0; i < count; ++i)
            note(QString(QChar(u'A' + i)))->setCreated(first.addSecs(i));
        return model;
    }

    QUuid id(const QString &title) const { return note(title)->id(); }

    QStringList multiTitles() const
    {
        QStringList result;
        for (const QUuid &id : store->multiSelection()) {
            const NoteItem *item = store->item(id);
            // "?" marks an ID whose note the store no longer has.
            result.append(item ? item->title() : QStringLiteral("?"));
        }
        return result;
    }
};

TEST_F(NotesStoreMultiSelectionTest, CommandClicksBuildAChronologicalPairThenAppend)
{
    NotesStore &model = loadLettered();
    model.setSelectedID(id(QStringLiteral("D")));
    model.toggleInSelection(note(QStringLiteral("B")));
    // The pair is ordered by creation: B, created before D, comes first whatever the click order.
    // Both notes get a document, and D stays the selected note.
    EXPECT_EQ(multiTitles(), (QStringList{QStringLiteral("B"), QStringLiteral("D")}));
    EXPECT_NE(note(QStringLiteral("B"))->document(), nullptr);
    EXPECT_NE(note(QStringLiteral("D"))->document(), nullptr);
    EXPECT_FALSE(model.isShowingDiff());
    EXPECT_EQ(model.selectedItem(), note(QStringLiteral("D")));

    model.toggleInSelection(note(QStringLiteral("A")));
    // A third note is appended at the end, not sorted in.
    EXPECT_EQ(multiTitles(), (QStringList{QStringLiteral("B"), QStringLiteral("D"), QStringLiteral("A")}));
    model.toggleInSelection(note(QStringLiteral("D")));
    // Dropping D leaves a pair again, so it is re-sorted by creation: A before B.
    EXPECT_EQ(multiTitles(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(NotesStoreMultiSelectionTest, LeavingOneNoteMakesItTheSingleSelection)
{
    NotesStore &model = loadLettered();
    model.setSelectedID(id(QStringLiteral("A")));
    model.toggleInSelection(note(QStringLiteral("C")));
    model.toggleInSelection(note(QStringLiteral("A")));
    EXPECT_TRUE(model.multiSelection().isEmpty());
    // Toggling A off leaves C alone, and C becomes the single selected note.
    EXPECT_EQ(model.selectedItem(), note(QStringLiteral("C")));

    // The selected note alone, toggled off: still selected, the editor takes the focus.
    const int focus = model.editorFocusToken();
    model.toggleInSelection(note(QStringLiteral("C")));
    EXPECT_TRUE(model.multiSelection().isEmpty());
    EXPECT_EQ(model.selectedItem(), note(QStringLiteral("C")));
    EXPECT_EQ(model.editorFocusToken(), focus + 1);
}

TEST_F(NotesStoreMultiSelectionTest, ShiftClickSpansTheVisibleNotesFromTheAnchor)
{
    NotesStore &model = loadLettered();
    model.setSelectedID(id(QStringLiteral("B")));
    model.extendSelection(note(QStringLiteral("F")));
    // The range from anchor B to F covers every visible note between them, in list order.
    EXPECT_EQ(multiTitles(), (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                                          QStringLiteral("E"), QStringLiteral("F")}));
    // The anchor stays: a second shift-click spans from B again, upwards this time.
    model.extendSelection(note(QStringLiteral("A")));
    EXPECT_EQ(multiTitles(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(model.selectedItem(), note(QStringLiteral("B")));
    // Extending to the anchor itself leaves a one-note range, so the multi-selection is cleared
    // and B stays selected.
    model.extendSelection(note(QStringLiteral("B")));
    EXPECT_TRUE(model.multiSelection().isEmpty());
    EXPECT_EQ(model.selectedItem(), note(QStringLiteral("B")));
}

TEST_F(NotesStoreMultiSelectionTest, ShiftClickFromAHiddenAnchorTogglesTheClickedNote)
{
    writeCollapsedFolder(notesPath(), QStringLiteral("Dentro"), {QStringLiteral("Uno"), QStringLiteral("Due"), QStringLiteral("Tre")});
    settings->setSortOrder(NoteSortOrder::title);
    NotesStore &model = load();
    model.setSelectedID(id(QStringLiteral("Dentro")));
    // The anchor Dentro is hidden, so no range can be spanned; only the clicked note is added
    // beside it.
    model.extendSelection(note(QStringLiteral("Uno")));
    EXPECT_EQ(model.multiSelection().size(), 2);
    EXPECT_TRUE(model.multiSelection().contains(id(QStringLiteral("Dentro"))));
    EXPECT_TRUE(model.multiSelection().contains(id(QStringLiteral("Uno"))));
}

TEST_F(NotesStoreMultiSelectionTest, PairsAreOrderedByCreationThenByCodePointsOfTheTitle)
{
    const struct
    {
        const char *name;
        QString first;
        QString second;
        int secondCreatedOffset; // seconds after the first; 0: created together
        QString older;
    } cases[] = {
        {"earlier creation wins", QStringLiteral("b"), QStringLiteral("a"), 5, QStringLiteral("b")},
        {"capital before small", QStringLiteral("b"), QStringLiteral("B"), 0, QStringLiteral("B")},
        // UTF-16 order would put the surrogate pair of U+1F600 before U+FF21.
        {"code points, not UTF-16 units", QStringLiteral("\U0001F600"), QStringLiteral("\uFF21"), 0,
         QStringLiteral("\uFF21")},
        // Composed, e + U+0301 is U+00E9, after f.
        {"canonical composition", QStringLiteral("e\u0301"), QStringLiteral("f"), 0, QStringLiteral("f")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder with its own two notes.
        QDir(notesPath()).removeRecursively();
        QDir().mkpath(notesPath());
        writeNote(c.first + QStringLiteral(".txt"), "1");
        writeNote(c.second + QStringLiteral(".txt"), "2");
        NotesStore &model = load();
        NoteItem *first = note(c.first);
        NoteItem *second = note(c.second);
        ASSERT_TRUE(first && second);
        const QDateTime when(QDate(2025, 1, 1), QTime(8, 0), QTimeZone::utc());
        first->setCreated(when);
        // An offset of 0 gives equal creation times, so the title comparison decides.
        second->setCreated(when.addSecs(c.secondCreatedOffset));
        // The newer note is passed first, so the order seen comes from the store's rule, not from
        // argument order.
        model.compare(second, first);
        ASSERT_EQ(model.multiSelection().size(), 2);
        EXPECT_EQ(model.multiSelection().first(), note(c.older)->id());
        // Starting afresh from a single selected note, whichever note the load selected.
        model.clearMultiSelection();
        model.setSelectedID(first->id());
        model.toggleInSelection(second);
        ASSERT_EQ(model.multiSelection().size(), 2);
        EXPECT_EQ(model.multiSelection().first(), note(c.older)->id());
    }
}

TEST_F(NotesStoreMultiSelectionTest, ComparisonKeepsASwappedPairAndNeedsExactlyTwoNotes)
{
    NotesStore &model = loadLettered();
    model.setSelectedID(id(QStringLiteral("A")));
    model.toggleInSelection(note(QStringLiteral("C")));
    // Before any diff is shown, swapping reverses the pair without turning diff mode on.
    model.swapComparison();
    EXPECT_EQ(multiTitles(), (QStringList{QStringLiteral("C"), QStringLiteral("A")}));
    EXPECT_FALSE(model.isShowingDiff());
    model.showDiff();
    EXPECT_TRUE(model.isShowingDiff());
    EXPECT_EQ(multiTitles(), (QStringList{QStringLiteral("C"), QStringLiteral("A")}));
    // Swapping while the diff shows keeps it showing, and turns the pair back to A, C.
    model.swapComparison();
    EXPECT_TRUE(model.isShowingDiff());
    EXPECT_EQ(multiTitles(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_EQ(platform.beeps, 0);

    // A third note ends the diff.
    model.toggleInSelection(note(QStringLiteral("E")));
    EXPECT_FALSE(model.isShowingDiff());
    const QList<QUuid> three = model.multiSelection();
    // With three notes, swap leaves the order as it was, and showDiff beeps once and stays off.
    model.swapComparison();
    model.showDiff();
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_EQ(model.multiSelection(), three);
    EXPECT_FALSE(model.isShowingDiff());
}

TEST_F(NotesStoreMultiSelectionTest, APairWithAVanishedNoteCannotBeComparedNorFallsBack)
{
    NotesStore &model = loadLettered();
    model.setSelectedID(id(QStringLiteral("A")));
    model.toggleInSelection(note(QStringLiteral("B")));
    NoteItem *b = note(QStringLiteral("B"));
    model.moveToTrash({b});
    // The trashed note's ID stays in the multi-selection, but only A is still an action target.
    ASSERT_EQ(model.multiSelection().size(), 2);
    EXPECT_EQ(titles(model.actionTargets()), QStringList{QStringLiteral("A")});
    // The pair is no longer two live notes, so showDiff beeps instead of falling back to another
    // note.
    model.showDiff();
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_FALSE(model.isShowingDiff());
}

TEST_F(NotesStoreMultiSelectionTest, CompareShowsTwoDifferentNotesOldestFirst)
{
    NotesStore &model = loadLettered();
    // A note compared with itself selects nothing and shows no diff.
    model.compare(note(QStringLiteral("E")), note(QStringLiteral("E")));
    EXPECT_TRUE(model.multiSelection().isEmpty());
    EXPECT_FALSE(model.isShowingDiff());
    model.compare(note(QStringLiteral("E")), note(QStringLiteral("B")));
    EXPECT_EQ(multiTitles(), (QStringList{QStringLiteral("B"), QStringLiteral("E")}));
    EXPECT_TRUE(model.isShowingDiff());
    // compare loads the documents it needs, here E, which nothing had selected before.
    EXPECT_NE(note(QStringLiteral("E"))->document(), nullptr);
    model.clearMultiSelection();
    EXPECT_FALSE(model.isShowingDiff());
}

TEST_F(NotesStoreMultiSelectionTest, AnUnreadableNoteKeepsItsErrorWhileTheOthersLoad)
{
    NotesStore &model = loadLettered(1);
    // Two notes whose texts have not been read yet; C's "file" is a folder.
    writeNote(QStringLiteral("B.md"), "b");
    // A folder named C.md makes that note's read fail.
    QDir().mkdir(path(QStringLiteral("C.md")));
    NoteFileInfo good;
    good.url = path(QStringLiteral("B.md"));
    NoteFileInfo bad;
    bad.url = path(QStringLiteral("C.md"));
    // Both notes are built from bare file info and inserted directly, so their texts have not been
    // read yet.
    auto *c = new NoteItem(bad);
    auto *b = new NoteItem(good);
    model.insert(c);
    model.insert(b);
    // Applying the selection reads both notes: C keeps a per-note load error, B gets its text, and
    // the store raises no alert.
    model.applyMultiSelection({c->id(), b->id()});
    EXPECT_EQ(model.multiSelection().size(), 2);
    EXPECT_EQ(c->document(), nullptr);
    EXPECT_TRUE(c->loadError().has_value());
    ASSERT_NE(b->document(), nullptr);
    EXPECT_EQ(b->document()->text(), QStringLiteral("b"));
    EXPECT_FALSE(model.errorMessage().has_value());
}

TEST_F(NotesStoreMultiSelectionTest, HighlightFollowsTheMultiSelectionElseTheSelectedNote)
{
    QDir(notesPath()).mkpath(QStringLiteral("Cartella"));
    NotesStore &model = loadLettered(3);
    NoteItem *a = note(QStringLiteral("A"));
    NoteItem *b = note(QStringLiteral("B"));
    model.setSelectedID(a->id());
    EXPECT_TRUE(model.isHighlighted(a));
    EXPECT_FALSE(model.isHighlighted(b));
    // Selecting a folder takes the highlight off the selected note.
    model.setSelectedFolder(QStringLiteral("Cartella"));
    EXPECT_FALSE(model.isHighlighted(a));
    model.toggleInSelection(b);
    // Toggling B in still pairs it with A, and both members of the multi-selection are
    // highlighted; C is not.
    EXPECT_TRUE(model.isHighlighted(a));
    EXPECT_TRUE(model.isHighlighted(b));
    EXPECT_FALSE(model.isHighlighted(note(QStringLiteral("C"))));
}

TEST_F(NotesStoreMultiSelectionTest, TrashRequestAsksForTheTargetsOrBeepsWithoutAny)
{
    NotesStore &model = loadLettered(3);
    model.setSelectedID(std::nullopt);
    model.setPendingNoteDeletion({id(QStringLiteral("C"))});
    // With nothing selected, both the empty request and the empty list beep, leaving the earlier
    // pending list untouched.
    model.requestTrash();
    model.requestTrash(QList<NoteItem *>{});
    EXPECT_EQ(platform.beeps, 2);
    EXPECT_EQ(model.pendingNoteDeletion(), QList<QUuid>{id(QStringLiteral("C"))});

    model.setSelectedID(id(QStringLiteral("B")));
    // With a single selected note, that note is the target.
    model.requestTrash();
    EXPECT_EQ(model.pendingNoteDeletion(), QList<QUuid>{id(QStringLiteral("B"))});
    model.toggleInSelection(note(QStringLiteral("A")));
    model.toggleInSelection(note(QStringLiteral("C")));
    // The multi-selection is ordered A, B, C here: pair A and B by creation, then C appended. The
    // pending list follows that order.
    model.requestTrash();
    EXPECT_EQ(model.pendingNoteDeletion(),
              (QList<QUuid>{id(QStringLiteral("A")), id(QStringLiteral("B")), id(QStringLiteral("C"))}));
    // An explicit list replaces the selection as the target, and a non-empty request makes no
    // sound.
    model.requestTrash(QList<NoteItem *>{note(QStringLiteral("C"))});
    EXPECT_EQ(model.pendingNoteDeletion(), QList<QUuid>{id(QStringLiteral("C"))});
    EXPECT_EQ(platform.beeps, 2);
}
