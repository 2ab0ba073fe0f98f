/*
 * Tests the folder operations of the notes store and how each shows in the model, on disk and in
 * the saved sidebar layout file: creating folders, moving notes into them, renaming, deleting with
 * or without their notes, reordering, colouring and collapsing. Each test makes folders and notes
 * under the fixture's notes path, calls load(), acts on the store, then checks the model, the
 * files and the layout. Layout writes finish off the window's thread, so helpers call
 * waitForLayout before reading or removing the file, and note edits are checked after
 * waitForSaves. Failures surface as Italian errorMessage text, matched by its prefix.
 */
#include "tests/support/NotesStoreFixture.h"

#include "QuilloryCore/Files/SidebarLayout.h"

#include <QTimer>
#include <atomic>
#include <functional>
#include <future>

using namespace std::chrono_literals;

namespace {

class NotesStoreFoldersTest : public NotesStoreFixture
{
protected:
    // The layout file sits inside the notes folder, beside the note files and folders.
    QString layoutPath() const { return path(QStringLiteral(".quillory.json")); }
    SidebarLayout savedLayout() const
    {
        // A pending write could otherwise land after the read and leave an older file being
        // parsed.
        EXPECT_TRUE(waitForLayout());
        return SidebarLayout::fromJson(TestSupport::readFile(layoutPath()));
    }
    // Whether the operation since the last call wrote the layout file.
    bool layoutWasSaved()
    {
        EXPECT_TRUE(waitForLayout());
        const bool saved = QFile::exists(layoutPath());
        // Removing the file lets the next call tell whether a later operation wrote it again;
        // tests call this right after load() to clear whatever loading left.
        QFile::remove(layoutPath());
        return saved;
    }
    void makeFolder(const QString &name) { ASSERT_TRUE(QDir(notesPath()).mkpath(name)); }
    // Where a trashed item lands: the files directory of the Trash under the fixture's home.
    QString trashed(const QString &name) const
    {
        return home.path() + QStringLiteral("/.local/share/Trash/files/") + name;
    }
};

} // namespace

// "Nuova cartella" already exists, so the first free name is "Nuova cartella 2". The new folder
// goes to the front of the order, starts being renamed, and the new order is written to the
// layout.
TEST_F(NotesStoreFoldersTest, NewFolderTakesTheNextFreeNameComesFirstAndStartsRenaming)
{
    makeFolder(QStringLiteral("Nuova cartella"));
    makeFolder(QStringLiteral("Alfa"));
    NotesStore &model = load();
    layoutWasSaved();
    EXPECT_EQ(model.createFolder(), QStringLiteral("Nuova cartella 2"));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("Nuova cartella 2"))).isDir());
    EXPECT_EQ(model.folders().first(), QStringLiteral("Nuova cartella 2"));
    EXPECT_EQ(model.folders().size(), 3);
    EXPECT_EQ(model.renamingFolder(), QStringLiteral("Nuova cartella 2"));
    EXPECT_EQ(savedLayout().folderOrder, model.folders());
    EXPECT_FALSE(model.errorMessage());
}

// The notes go into the new folder at their own titles. The first note of the group as passed, C,
// becomes the selection rather than A. The multi-selection and the diff view end, and D, left out
// of the group, stays at the top level.
TEST_F(NotesStoreFoldersTest, NewFolderFromAMultiSelectionTakesItsNotesAndSelectsTheFirst)
{
    writeNote(QStringLiteral("A.md"), "a", 0);
    writeNote(QStringLiteral("B.md"), "b", 10);
    writeNote(QStringLiteral("C.md"), "c", 20);
    writeNote(QStringLiteral("D.md"), "d", 30);
    NotesStore &model = load();
    const QList<NoteItem *> group{note(QStringLiteral("C")), note(QStringLiteral("A")), note(QStringLiteral("B"))};
    model.setMultiSelection({group[0]->id(), group[1]->id(), group[2]->id()});
    model.setShowingDiff(true);
    const std::optional<QString> folder = model.createFolder(group);
    ASSERT_TRUE(folder);
    for (NoteItem *item : group) {
        EXPECT_EQ(item->folder(), folder);
        EXPECT_TRUE(QFile::exists(path(*folder + u'/' + item->title() + QStringLiteral(".md"))));
        EXPECT_EQ(item->url(), path(*folder + u'/' + item->title() + QStringLiteral(".md")));
    }
    EXPECT_TRUE(model.multiSelection().isEmpty());
    EXPECT_FALSE(model.isShowingDiff());
    EXPECT_EQ(model.selectedItem(), group[0]);
    EXPECT_EQ(note(QStringLiteral("D"))->folder(), std::nullopt);
}

// The top level is ordered due, uno and Alfa is collapsed. uno is selected while due gets an
// unsaved edit, so the move must write the edit at the new place, expand Alfa and leave the
// selection alone.
TEST_F(NotesStoreFoldersTest, MovingExpandsTheTargetForgetsTheOldPlaceAndKeepsASingleSelection)
{
    makeFolder(QStringLiteral("Alfa"));
    writeNote(QStringLiteral("uno.md"), "1", 0);
    writeNote(QStringLiteral("due.md"), "2", 10);
    writeNote(QStringLiteral("Alfa/tre.md"), "3", 20);
    TestSupport::writeFile(layoutPath(), R"({"folderOrder":["Alfa"],"collapsedFolders":["Alfa"],)"
                                         R"("folderColors":{},"noteOrder":{"":["due.md","uno.md"],"Alfa":["tre.md"]}})");
    settings->setSortOrder(NoteSortOrder::manual);
    NotesStore &model = load();
    NoteItem *due = note(QStringLiteral("due"));
    NoteItem *uno = note(QStringLiteral("uno"));
    model.setSelectedID(uno->id());
    type(due, QStringLiteral(" modificata"));

    model.move({due}, QStringLiteral("Alfa"));
    // The file moves once the edit is written.
    EXPECT_TRUE(waitForSaves());
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Alfa/due.md"))), QByteArray("2 modificata"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("due.md"))));
    EXPECT_FALSE(due->isDirty());
    EXPECT_FALSE(model.collapsedFolders().contains(QStringLiteral("Alfa")));
    EXPECT_EQ(model.selectedItem(), uno);
    const SidebarLayout layout = savedLayout();
    // due.md leaves the top-level order, and Alfa's order keeps only tre.md, so due has no saved
    // place there.
    EXPECT_EQ(layout.noteOrder.value(QString()), QStringList{QStringLiteral("uno.md")});
    EXPECT_EQ(layout.noteOrder.value(QStringLiteral("Alfa")), QStringList{QStringLiteral("tre.md")});
    // Without a saved place it comes before the placed notes.
    EXPECT_EQ(titles(model.notesInFolder(QStringLiteral("Alfa"))), (QStringList{QStringLiteral("due"), QStringLiteral("tre")}));
}

// An empty list of notes saves nothing. Moving tre into the folder it is already in keeps its edit
// unsaved and its file unchanged, yet the layout is still written.
TEST_F(NotesStoreFoldersTest, MovingANoteWhereItAlreadyIsLeavesItAlone)
{
    makeFolder(QStringLiteral("Alfa"));
    writeNote(QStringLiteral("Alfa/tre.md"), "3");
    NotesStore &model = load();
    NoteItem *tre = note(QStringLiteral("tre"));
    model.ensureLoaded(tre);
    type(tre, QStringLiteral("!"));
    layoutWasSaved();

    model.move({}, QStringLiteral("Alfa"));
    EXPECT_FALSE(layoutWasSaved());
    model.move({tre}, QStringLiteral("Alfa"));
    EXPECT_TRUE(tre->isDirty());
    EXPECT_EQ(TestSupport::readFile(tre->url()), QByteArray("3"));
    EXPECT_TRUE(layoutWasSaved());
}

TEST_F(NotesStoreFoldersTest, ANoteNumberedByTheMoveTakesItsPlaceInTitleOrder)
{
    writeNote(QStringLiteral("B.md"), "b");
    writeNote(QStringLiteral("B 1.md"), "b1");
    writeNote(QStringLiteral("Alfa/B.md"), "alfa");
    settings->setSortOrder(NoteSortOrder::title);
    NotesStore &model = load();
    NoteItem *moved = nullptr;
    // note() is not used here because two notes are titled B; only the top-level one is to be
    // moved.
    for (NoteItem *item : model.notesInFolder(std::nullopt)) {
        if (item->title() == QStringLiteral("B"))
            moved = item;
    }
    ASSERT_NE(moved, nullptr);
    model.move({moved}, QStringLiteral("Alfa"));
    // The moved note is renamed "B 2" on arrival and must then sort after "B 1" by title.
    EXPECT_EQ(moved->url(), path(QStringLiteral("Alfa/B 2.md")));
    EXPECT_EQ(titles(model.notes()), (QStringList{QStringLiteral("B"), QStringLiteral("B 1"), QStringLiteral("B 2")}));
}

TEST_F(NotesStoreFoldersTest, ANoteThatCannotBeMovedIsNamedAndTheOthersGoOn)
{
    makeFolder(QStringLiteral("Alfa"));
    makeFolder(QStringLiteral("Gone"));
    writeNote(QStringLiteral("A.md"), "a", 0);
    writeNote(QStringLiteral("B.md"), "b", 10);
    writeNote(QStringLiteral("C.md"), "c", 20);
    NotesStore &model = load();
    NoteItem *a = note(QStringLiteral("A"));
    NoteItem *b = note(QStringLiteral("B"));
    NoteItem *c = note(QStringLiteral("C"));
    // Another program removed A's file, and the folder Gone, before any refresh.
    QFile::remove(a->url());
    QDir(path(QStringLiteral("Gone"))).removeRecursively();

    // A fails and keeps its folder and path while B still moves; the error names A. Moving C into
    // the vanished Gone likewise leaves C's file in place and names C.
    model.move({a, b}, QStringLiteral("Alfa"));
    EXPECT_EQ(a->folder(), std::nullopt);
    EXPECT_EQ(a->url(), path(QStringLiteral("A.md")));
    EXPECT_EQ(b->url(), path(QStringLiteral("Alfa/B.md")));
    ASSERT_TRUE(model.errorMessage());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Impossibile spostare «A».\n")));

    model.move({c}, QStringLiteral("Gone"));
    EXPECT_EQ(c->folder(), std::nullopt);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("C.md"))));
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Impossibile spostare «C».\n")));
}

// Alfa is collapsed, teal, ordered second and selected, its note has an unsaved edit, and it is
// being renamed. All of this must pass to the new name.
TEST_F(NotesStoreFoldersTest, RenamingOntoAnotherFolderNumbersItAndCarriesItsState)
{
    makeFolder(QStringLiteral("Alfa"));
    makeFolder(QStringLiteral("Beta"));
    makeFolder(QStringLiteral("Gamma"));
    writeNote(QStringLiteral("Alfa/uno.md"), "1");
    TestSupport::writeFile(layoutPath(), R"({"folderOrder":["Gamma","Alfa","Beta"],"collapsedFolders":["Alfa"],)"
                                         R"("folderColors":{"Alfa":"teal"},"noteOrder":{"Alfa":["uno.md"]}})");
    NotesStore &model = load();
    NoteItem *uno = note(QStringLiteral("uno"));
    model.ensureLoaded(uno);
    type(uno, QStringLiteral(" bis"));
    model.setSelectedFolder(QStringLiteral("Alfa"));
    model.setRenamingFolder(QStringLiteral("Alfa"));

    // The typed text is trimmed to "Beta", which exists, so the folder becomes "Beta 2" in Alfa's
    // old place in the order.
    model.renameFolder(QStringLiteral("Alfa"), QStringLiteral("  Beta\n"));
    const QString renamed = QStringLiteral("Beta 2");
    EXPECT_EQ(model.folders(), (QStringList{QStringLiteral("Gamma"), renamed, QStringLiteral("Beta")}));
    EXPECT_EQ(model.renamingFolder(), std::nullopt);
    EXPECT_EQ(model.selectedFolder(), renamed);
    EXPECT_TRUE(model.collapsedFolders().contains(renamed));
    EXPECT_FALSE(model.collapsedFolders().contains(QStringLiteral("Alfa")));
    EXPECT_EQ(model.folderColors().value(renamed), FolderColor::teal);
    EXPECT_EQ(uno->folder(), renamed);
    EXPECT_EQ(uno->url(), path(QStringLiteral("Beta 2/uno.md")));
    // The edit is written at the new place right after, beside the window.
    EXPECT_TRUE(waitForSaves());
    EXPECT_FALSE(uno->isDirty());
    EXPECT_EQ(TestSupport::readFile(uno->url()), QByteArray("1 bis"));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("Beta"))).isDir());
    const SidebarLayout layout = savedLayout();
    EXPECT_EQ(layout.folderOrder, model.folders());
    EXPECT_EQ(layout.noteOrder.value(renamed), QStringList{QStringLiteral("uno.md")});
    // Alfa's noteOrder entry is moved to the new name, not copied.
    EXPECT_FALSE(layout.noteOrder.contains(QStringLiteral("Alfa")));
}

TEST_F(NotesStoreFoldersTest, RenamingWithTypedTextThatChangesNothingOrIsUnusable)
{
    struct Case
    {
        QString typed;
        QString folderAfter;
        bool failure;
    };
    // Only whitespace, or the same name once trimmed, keeps Alfa without an error. "..." is
    // refused with an error. Leading dots are dropped, so "..Nascosta" becomes "Nascosta", and a
    // slash turns into "-".
    const QList<Case> cases{
        {QStringLiteral("   \t"), QStringLiteral("Alfa"), false},
        {QStringLiteral(" Alfa "), QStringLiteral("Alfa"), false},
        {QStringLiteral("..."), QStringLiteral("Alfa"), true},
        {QStringLiteral("..Nascosta"), QStringLiteral("Nascosta"), false},
        {QStringLiteral("a/b"), QStringLiteral("a-b"), false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.typed.toStdString());
        // Each case drops the store and rebuilds the notes folder, so no case sees an earlier
        // case's rename.
        store.reset();
        ASSERT_TRUE(QDir(notesPath()).removeRecursively());
        makeFolder(QStringLiteral("Alfa"));
        NotesStore &model = load();
        layoutWasSaved();
        model.setRenamingFolder(QStringLiteral("Alfa"));
        model.renameFolder(QStringLiteral("Alfa"), test.typed);
        EXPECT_EQ(model.renamingFolder(), std::nullopt);
        EXPECT_EQ(model.folders(), QStringList{test.folderAfter});
        EXPECT_TRUE(QFileInfo(path(test.folderAfter)).isDir());
        EXPECT_EQ(model.errorMessage().has_value(), test.failure);
        if (test.failure) {
            EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Impossibile rinominare la cartella «Alfa».\n")));
        }
        // The layout is written only when the folder's name actually changed.
        EXPECT_EQ(layoutWasSaved(), test.folderAfter != QStringLiteral("Alfa"));
    }
}

// é written as one code point and as e plus a combining accent gives two folders, and the store
// must keep them distinct in moves and deletions.
TEST_F(NotesStoreFoldersTest, FolderNamesDifferingOnlyInNormalisationStayApart)
{
    const QString composed = QStringLiteral("Caff\u00E9");
    const QString decomposed = QStringLiteral("Caffe\u0301");
    makeFolder(composed);
    makeFolder(decomposed);
    writeNote(QStringLiteral("uno.md"), "1");
    writeNote(decomposed + QStringLiteral("/due.md"), "2");
    NotesStore &model = load();
    ASSERT_EQ(model.folders().size(), 2);
    model.move({note(QStringLiteral("uno"))}, composed);
    EXPECT_TRUE(QFile::exists(path(composed + QStringLiteral("/uno.md"))));
    EXPECT_EQ(titles(model.notesInFolder(composed)), QStringList{QStringLiteral("uno")});

    // Deleting the decomposed folder with its notes takes due away and leaves the composed folder
    // and uno untouched.
    model.deleteFolder(decomposed, false);
    EXPECT_EQ(model.folders(), QStringList{composed});
    EXPECT_TRUE(QFileInfo(path(composed)).isDir());
    EXPECT_EQ(titles(model.notes()), QStringList{QStringLiteral("uno")});
}

// Keeping the notes moves them to the top level. The existing due.md forces the incoming one to
// become "due 2.md". The folder's colour, collapsed state and note order go with it, the pending
// deletion clears, the selected uno stays selected, and the emptied folder goes to the Trash.
TEST_F(NotesStoreFoldersTest, DeletingAndKeepingTheNotesBringsThemToTheTopLevel)
{
    makeFolder(QStringLiteral("Alfa"));
    writeNote(QStringLiteral("Alfa/uno.md"), "1", 0);
    writeNote(QStringLiteral("Alfa/due.md"), "2", 10);
    writeNote(QStringLiteral("due.md"), "già qui", 20);
    TestSupport::writeFile(layoutPath(), R"({"folderOrder":["Alfa"],"collapsedFolders":["Alfa"],)"
                                         R"("folderColors":{"Alfa":"red"},"noteOrder":{"Alfa":["due.md"]}})");
    NotesStore &model = load();
    NoteItem *uno = note(QStringLiteral("uno"));
    model.setSelectedID(uno->id());
    model.setPendingFolderDeletion(QStringLiteral("Alfa"));

    model.deleteFolder(QStringLiteral("Alfa"), true);
    EXPECT_EQ(model.pendingFolderDeletion(), std::nullopt);
    EXPECT_TRUE(model.folders().isEmpty());
    EXPECT_TRUE(model.folderColors().isEmpty());
    EXPECT_TRUE(model.collapsedFolders().isEmpty());
    EXPECT_FALSE(model.noteOrder().contains(QStringLiteral("Alfa")));
    EXPECT_EQ(model.notes().size(), 3);
    EXPECT_EQ(model.selectedItem(), uno);
    EXPECT_EQ(uno->url(), path(QStringLiteral("uno.md")));
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("due 2.md"))), QByteArray("2"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Alfa"))));
    EXPECT_TRUE(QFileInfo(trashed(QStringLiteral("Alfa"))).isDir());
    EXPECT_FALSE(model.errorMessage());
}

// Deleting with the notes sends them to the Trash with the folder. The selected uno goes, so the
// selection falls to fuori, the one note left.
TEST_F(NotesStoreFoldersTest, DeletingWithTheNotesTrashesThemAndSelectsTheFirstVisibleNote)
{
    makeFolder(QStringLiteral("Alfa"));
    writeNote(QStringLiteral("Alfa/uno.md"), "1", 0);
    writeNote(QStringLiteral("fuori.md"), "f", 10);
    NotesStore &model = load();
    NoteItem *uno = note(QStringLiteral("uno"));
    model.setSelectedID(uno->id());
    // The unsaved edit must be written before the Trash move, which the trashed file's contents
    // below confirm.
    type(uno, QStringLiteral(" ultima"));

    model.deleteFolder(QStringLiteral("Alfa"), false);
    EXPECT_TRUE(waitForSaves());
    EXPECT_EQ(titles(model.notes()), QStringList{QStringLiteral("fuori")});
    EXPECT_EQ(model.selectedItem(), note(QStringLiteral("fuori")));
    // The last edits went with the note into the Trash.
    EXPECT_EQ(TestSupport::readFile(trashed(QStringLiteral("Alfa/uno.md"))), QByteArray("1 ultima"));
    platform.advance(1s);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Alfa"))));
    EXPECT_FALSE(model.errorMessage());
}

// The note's path is replaced by a directory after loading, so its pending edit cannot be written.
// The whole deletion is then held back: the note, its edit and the folder all stay, and the error
// names the note.
TEST_F(NotesStoreFoldersTest, AFolderWhoseNoteEditsCannotBeSavedIsNotTrashed)
{
    makeFolder(QStringLiteral("Alfa"));
    writeNote(QStringLiteral("Alfa/uno.md"), "1", 0);
    NotesStore &model = load();
    NoteItem *uno = note(QStringLiteral("uno"));
    model.ensureLoaded(uno);
    type(uno, QStringLiteral(" ultima"));
    // The note's file became a folder: the edits cannot be written before the Trash.
    QFile::remove(uno->url());
    QDir().mkdir(uno->url());

    model.deleteFolder(QStringLiteral("Alfa"), false);
    EXPECT_TRUE(waitForSaves());
    EXPECT_TRUE(model.contains(uno));
    EXPECT_TRUE(uno->isDirty());
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("Alfa"))));
    EXPECT_EQ(model.folders(), QStringList{QStringLiteral("Alfa")});
    ASSERT_TRUE(model.errorMessage().has_value());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Impossibile salvare «uno».\n")));
}

// due is renamed on disk behind the model's back, so moving it out fails while uno still reaches
// the top level. The folder is kept, and the model then lists its real content, tre.
TEST_F(NotesStoreFoldersTest, AFolderKeepingANoteThatCouldNotLeaveIsNotTrashed)
{
    makeFolder(QStringLiteral("Alfa"));
    writeNote(QStringLiteral("Alfa/uno.md"), "1", 0);
    writeNote(QStringLiteral("Alfa/due.md"), "2", 10);
    NotesStore &model = load();
    // Another program renamed a note before the refresh: the model's move of it fails.
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("Alfa/due.md")), path(QStringLiteral("Alfa/tre.md"))));

    model.deleteFolder(QStringLiteral("Alfa"), true);
    ASSERT_TRUE(model.errorMessage());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Impossibile spostare «due».\n")));
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Alfa/tre.md"))), QByteArray("2"));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("uno.md"))));
    EXPECT_EQ(model.folders(), QStringList{QStringLiteral("Alfa")});
    EXPECT_EQ(titles(model.notesInFolder(QStringLiteral("Alfa"))), QStringList{QStringLiteral("tre")});
}

// The note appears on disk after load(), so the model has no item for it, yet keeping the notes
// still brings it to the top level.
TEST_F(NotesStoreFoldersTest, KeepingTheNotesAlsoRescuesOnesTheModelHasNotSeenYet)
{
    makeFolder(QStringLiteral("Alfa"));
    NotesStore &model = load();
    writeNote(QStringLiteral("Alfa/arrivata.md"), "nuova");
    model.deleteFolder(QStringLiteral("Alfa"), true);
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("arrivata.md"))), QByteArray("nuova"));
    EXPECT_TRUE(model.folders().isEmpty());
}

// Alfa is removed from disk after load(), so trashing it fails and is reported. The model then
// drops Alfa and its note to match the disk, and writes no layout.
TEST_F(NotesStoreFoldersTest, AFolderThatCannotBeTrashedIsReportedAndTheModelFollowsTheDisk)
{
    makeFolder(QStringLiteral("Alfa"));
    makeFolder(QStringLiteral("Beta"));
    writeNote(QStringLiteral("Alfa/uno.md"), "1");
    NotesStore &model = load();
    QDir(path(QStringLiteral("Alfa"))).removeRecursively();
    layoutWasSaved();

    model.deleteFolder(QStringLiteral("Alfa"), false);
    ASSERT_TRUE(model.errorMessage());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Impossibile eliminare la cartella «Alfa».\n")));
    EXPECT_EQ(model.folders(), QStringList{QStringLiteral("Beta")});
    EXPECT_TRUE(model.notes().isEmpty());
    EXPECT_FALSE(layoutWasSaved());
}

// Moving before a named folder inserts it there. An absent or unknown target sends it to the end.
// Before itself, or an unknown source folder, changes and saves nothing. An integer moves the
// folder by that many places and stops at either end without beeping. From A, B, C, moving A by 2
// trades it with C, giving C, B, A.
TEST_F(NotesStoreFoldersTest, ReorderingFolders)
{
    struct Case
    {
        const char *name;
        std::function<void(NotesStore &)> act;
        QStringList expected;
        bool saved;
    };
    const QString a = QStringLiteral("A"), b = QStringLiteral("B"), c = QStringLiteral("C");
    const QList<Case> cases{
        {"before another", [&](NotesStore &m) { m.moveFolder(c, std::optional<QString>(a)); }, {c, a, b}, true},
        {"to the end", [&](NotesStore &m) { m.moveFolder(a, std::optional<QString>()); }, {b, c, a}, true},
        {"before an unknown one", [&](NotesStore &m) { m.moveFolder(a, std::optional<QString>(QStringLiteral("X"))); }, {b, c, a}, true},
        {"before itself", [&](NotesStore &m) { m.moveFolder(b, std::optional<QString>(b)); }, {a, b, c}, false},
        {"unknown folder", [&](NotesStore &m) { m.moveFolder(QStringLiteral("X"), std::optional<QString>(a)); }, {a, b, c}, false},
        {"down by one", [&](NotesStore &m) { m.moveFolder(a, 1); }, {b, a, c}, true},
        {"up by one", [&](NotesStore &m) { m.moveFolder(c, -1); }, {a, c, b}, true},
        {"first up", [&](NotesStore &m) { m.moveFolder(a, -1); }, {a, b, c}, false},
        {"last down", [&](NotesStore &m) { m.moveFolder(c, 1); }, {a, b, c}, false},
        {"by two swaps", [&](NotesStore &m) { m.moveFolder(a, 2); }, {c, b, a}, true},
    };
    for (const QString &name : {a, b, c})
        makeFolder(name);
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // Waiting first stops a write left over from the previous case from replacing the seed
        // file.
        ASSERT_TRUE(waitForLayout());
        TestSupport::writeFile(layoutPath(), R"({"folderOrder":["A","B","C"]})");
        NotesStore &model = load();
        // Removed after loading, so whether the file exists afterwards shows whether the act
        // itself saved.
        QFile::remove(layoutPath());
        test.act(model);
        EXPECT_EQ(model.folders(), test.expected);
        ASSERT_TRUE(waitForLayout());
        ASSERT_EQ(QFile::exists(layoutPath()), test.saved);
        if (test.saved) {
            EXPECT_EQ(savedLayout().folderOrder, test.expected);
        }
        EXPECT_EQ(platform.beeps, 0);
    }
}

// Each colour or collapse call writes the layout, even clearing the colour of a folder that has
// none.
TEST_F(NotesStoreFoldersTest, ColoursAndCollapsingAreSavedEveryTime)
{
    makeFolder(QStringLiteral("Alfa"));
    NotesStore &model = load();
    layoutWasSaved();
    model.setColor(std::nullopt, QStringLiteral("Alfa"));
    EXPECT_TRUE(layoutWasSaved());
    model.setColor(FolderColor::purple, QStringLiteral("Alfa"));
    EXPECT_EQ(savedLayout().folderColors.value(QStringLiteral("Alfa")), FolderColor::purple);

    model.toggleCollapsed(QStringLiteral("Alfa"));
    EXPECT_EQ(savedLayout().collapsedFolders, QStringList{QStringLiteral("Alfa")});
    layoutWasSaved();
    model.toggleCollapsed(QStringLiteral("Alfa"));
    EXPECT_TRUE(model.collapsedFolders().isEmpty());
    EXPECT_TRUE(layoutWasSaved());
}

// The layout file is synced to disk on a thread of its own: on a busy disk that takes tenths of a
// second, which the window must not wait for. Layouts given while a write is held are all taken
// by it, the newest one landing.
TEST_F(NotesStoreFoldersTest, AHeldLayoutWriteLeavesTheWindowTurningAndTheNewestLayoutLands)
{
    makeFolder(QStringLiteral("Alfa"));
    makeFolder(QStringLiteral("Beta"));
    NotesStore &model = load();
    ASSERT_TRUE(waitForLayout());
    const QByteArray before = TestSupport::readFile(layoutPath());

    // The hook installed below runs before each layout write on the writer thread. It flags that
    // it is held, then blocks until the promise is fulfilled.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> held = false;
    LayoutFileWriter::setBeforeWriteForTesting([released, &held] {
        held = true;
        released.wait();
    });
    // Frees the writer and removes the hook even when an ASSERT ends the test early.
    struct Release
    {
        std::promise<void> &release;
        ~Release()
        {
            release.set_value();
            LayoutFileWriter::setBeforeWriteForTesting({});
        }
    } releaseAtEnd{release};

    model.toggleCollapsed(QStringLiteral("Alfa"));
    model.setColor(FolderColor::purple, QStringLiteral("Beta"));
    model.toggleCollapsed(QStringLiteral("Beta"));
    EXPECT_EQ(model.collapsedFolders(), (QSet<QString>{QStringLiteral("Alfa"), QStringLiteral("Beta")}));
    // Waits until a write is actually blocked before checking that the window goes on.
    ASSERT_TRUE(QTest::qWaitFor([&held] { return held.load(); }, 5000));
    bool turned = false;
    // A zero-delay timer firing shows the event loop still runs while the write is held.
    QTimer::singleShot(0, [&turned] { turned = true; });
    EXPECT_TRUE(QTest::qWaitFor([&turned] { return turned; }, 5000));
    EXPECT_TRUE(model.isWritingLayout());
    EXPECT_EQ(TestSupport::readFile(layoutPath()), before);

    release.set_value();
    // A promise can be fulfilled once only, and a second set_value throws, so a fresh one is put
    // in for the guard's destructor to fulfil.
    release = std::promise<void>();
    const SidebarLayout saved = savedLayout();
    // Both collapses and the colour are there even though the write was held after the first
    // change, so the later layouts were taken by it.
    EXPECT_EQ(saved.collapsedFolders, (QStringList{QStringLiteral("Alfa"), QStringLiteral("Beta")}));
    EXPECT_EQ(saved.folderColors.value(QStringLiteral("Beta")), FolderColor::purple);
    EXPECT_EQ(model.errorMessage(), std::nullopt);
}

TEST_F(NotesStoreFoldersTest, ALayoutThatCannotBeSavedIsReportedAndTheChangeStays)
{
    makeFolder(QStringLiteral("Alfa"));
    makeFolder(QStringLiteral("Beta"));
    NotesStore &model = load();
    // A directory at the layout file's path makes the write fail. The reordered folders stay in
    // the model and the failure is reported.
    ASSERT_TRUE(QDir(notesPath()).mkpath(QStringLiteral(".quillory.json")));
    model.moveFolder(QStringLiteral("Alfa"), 1);
    EXPECT_EQ(model.folders(), (QStringList{QStringLiteral("Beta"), QStringLiteral("Alfa")}));
    ASSERT_TRUE(waitForLayout());
    ASSERT_TRUE(model.errorMessage());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Impossibile salvare l'ordine delle cartelle.\n")));
}
