/*
 * Exercises the commands that NotesStore runs on notes: format changes and JSON reformatting,
 * copying, preview toggling, stepping through the visible notes, renaming, moving to the Trash and
 * choosing the text to share. Each test writes files into the fixture's notes folder, loads a
 * store, calls one command and checks the note items, the files on disk, the saved layout, the
 * error message and the platform's clipboard and beep count. Saves and layout writes may finish
 * later, so tests call waitForSaves or waitForLayout before they read the disk. FakeEditor lets a
 * test decide which document the model sees on screen and which range is selected in it.
 */
#include "tests/support/NotesStoreFixture.h"

#include "CollapsedFolderNotes.h"

#include "Model/EditorAccess.h"

#include <QTextCursor>

using namespace std::chrono_literals;

namespace {

// The editor on screen, as far as the model may see it.
class FakeEditor final : public EditorAccess
{
public:
    // The model sees only the document the test stores here; leaving it null means no document is
    // shown, and the text to share then falls back to the whole note.
    QTextDocument *shownDocument() const override { return document; }
    // The range is a start and a length: {4, 15} in "uno due tre quattro" selects "due tre
    // quattro", and a length of 0 counts as no selection.
    TextRange selectedRange() const override { return range; }

    QTextDocument *document = nullptr;
    TextRange range;
};

// Builds the path a trashed file should have in the Trash's files folder under the temporary home,
// so tests can check that the file really arrived there.
QString trashed(const TestSupport::TemporaryHome &home, const QString &fileName)
{
    return home.path() + QStringLiteral("/.local/share/Trash/files/") + fileName;
}

} // namespace

class NotesStoreCommandsTest : public NotesStoreFixture
{
protected:
    // Notes A … E (or fewer), listed by title so that the visible order is predictable.
    NotesStore &loadLettered(int count = 5)
    {
        // With count 3 this writes A.md "a", B.md "b" and C.md "c", each with a different third
        // argument.
        for (int i = 0; i < count; ++i)
            writeNote(QString(QChar(u'A' + i)) + QStringLiteral(".md"), QByteArray(1, char('a' + i)), i);
        // Sorting by title makes the visible order A, B, C … whatever the third argument of
        // writeNote did.
        settings->setSortOrder(NoteSortOrder::title);
        return load();
    }

    QString selectedTitle() const
    {
        const NoteItem *selected = store->selectedItem();
        // Returning "(nessuna)" when nothing is selected lets the cases compare a plain string, as
        // the trash case that removes every note does.
        return selected ? selected->title() : QStringLiteral("(nessuna)");
    }
};

// --- Format changes and JSON ---

TEST_F(NotesStoreCommandsTest, ConversionKeepsThePreviewOnlyForFormatsThatHaveOne)
{
    // Only the JSON and CSV targets keep the preview that was on before the conversion; plain text
    // and HTML lose it.
    const struct
    {
        NoteFormat target;
        const char *fileName;
        bool previewAfter;
    } cases[] = {
        {NoteFormat::json, "Nota.json", true},
        {NoteFormat::csv, "Nota.csv", true},
        {NoteFormat::plain, "Nota.txt", false},
        {NoteFormat::html, "Nota.html", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fileName);
        // Each case starts from an empty folder holding only Nota.md, so the file left by the
        // previous conversion cannot affect the new name or the existence checks.
        QDir(notesPath()).removeRecursively();
        QDir().mkpath(notesPath());
        writeNote(QStringLiteral("Nota.md"), "# titolo");
        NotesStore &model = load();
        NoteItem *item = model.selectedItem();
        // The preview is turned on first; otherwise the expectation could not tell whether the
        // conversion keeps it.
        item->setShowsPreview(true);
        model.changeFormat(item, c.target);
        EXPECT_EQ(item->url(), path(QString::fromLatin1(c.fileName)));
        EXPECT_TRUE(QFile::exists(item->url()));
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("Nota.md"))));
        EXPECT_EQ(item->showsPreview(), c.previewAfter);
    }
}

TEST_F(NotesStoreCommandsTest, ConversionToTheSameFormatDoesNothingNotEvenSave)
{
    writeNote(QStringLiteral("Nota.md"), "x");
    NotesStore &model = load();
    NoteItem *item = model.selectedItem();
    type(item, QStringLiteral("y"));
    // Converting a .md note to markdown leaves it dirty and the file still holding "x": the typed
    // "y" is not written.
    model.changeFormat(item, NoteFormat::markdown);
    EXPECT_TRUE(item->isDirty());
    EXPECT_EQ(TestSupport::readFile(item->url()), QByteArray("x"));
}

TEST_F(NotesStoreCommandsTest, ConversionSavesFirstAndKeepsTheHandMadePlace)
{
    QDir(notesPath()).mkpath(QStringLiteral("Cartella"));
    writeNote(QStringLiteral("Cartella/uno.md"), "1");
    writeNote(QStringLiteral("Cartella/due.md"), "2");
    writeNote(QStringLiteral("Cartella/tre.md"), "3");
    // The layout file places the notes of Cartella in reverse, so a kept place cannot come from
    // sorting by name.
    TestSupport::writeFile(path(QStringLiteral(".quillory.json")),
                           R"({"noteOrder":{"Cartella":["tre.md","due.md","uno.md"]}})");
    settings->setSortOrder(NoteSortOrder::manual);
    NotesStore &model = load();
    NoteItem *due = note(QStringLiteral("due"));
    // The note is loaded before the typing, so the edit lands in its text.
    model.ensureLoaded(due);
    type(due, QStringLiteral(" modificato"));
    model.changeFormat(due, NoteFormat::plain);
    // The file is renamed once the edit is written.
    EXPECT_TRUE(waitForSaves());
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Cartella/due.txt"))), QByteArray("2 modificato"));
    EXPECT_FALSE(due->isDirty());
    // due keeps its middle place in the hand-made order under its new file name.
    const QStringList order{QStringLiteral("tre.md"), QStringLiteral("due.txt"), QStringLiteral("uno.md")};
    EXPECT_EQ(model.noteOrder().value(QStringLiteral("Cartella")), order);
    ASSERT_TRUE(waitForLayout());
    // The renamed entry must also reach the saved layout, not only the store's copy of the order.
    EXPECT_EQ(model.fileStore().loadLayout().noteOrder.value(QStringLiteral("Cartella")), order);
    EXPECT_EQ(titles(model.notesInFolder(QStringLiteral("Cartella"))),
              (QStringList{QStringLiteral("tre"), QStringLiteral("due"), QStringLiteral("uno")}));
}

TEST_F(NotesStoreCommandsTest, ReformattingValidJsonIndentsItAndMakesAJsonNoteOnce)
{
    writeNote(QStringLiteral("Dati.txt"), R"({"a":[1,{"b":null}],"c":"é"})");
    NotesStore &model = load();
    NoteItem *item = model.selectedItem();
    // The expected text uses two-space indents and one value per line, and keeps "é" as it is.
    const QString pretty = QStringLiteral("{\n  \"a\": [\n    1,\n    {\n      \"b\": null\n    }\n  ],\n  \"c\": \"é\"\n}");
    model.reformatJSON(true);
    EXPECT_EQ(item->document()->text(), pretty);
    EXPECT_TRUE(waitForSaves());
    EXPECT_EQ(item->url(), path(QStringLiteral("Dati.json")));
    // Advancing the platform clock lets a save that is due after a delay run, so the file is read
    // only once it holds the indented text.
    platform.advance(500ms);
    EXPECT_TRUE(waitForSaves());
    EXPECT_EQ(QString::fromUtf8(TestSupport::readFile(item->url())), pretty);

    // Reformatting text that is already indented must leave the revision unchanged and the note
    // clean.
    const qint64 revision = item->revision();
    model.reformatJSON(true);
    EXPECT_EQ(item->revision(), revision);
    EXPECT_FALSE(item->isDirty());

    // With false the same JSON is written back in its compact form.
    model.reformatJSON(false);
    EXPECT_EQ(item->document()->text(), QStringLiteral(R"({"a":[1,{"b":null}],"c":"é"})"));
}

TEST_F(NotesStoreCommandsTest, ReformattingInvalidJsonReportsTheParserLineAndKeepsTheText)
{
    const QByteArray text = "{\n  \"a\": 1,\n  \"b\": tru\n}";
    writeNote(QStringLiteral("Rotto.txt"), text);
    NotesStore &model = load();
    model.reformatJSON(true);
    ASSERT_TRUE(model.errorMessage().has_value());
    // Only the start of the message is checked, because the column number comes from the JSON
    // parser.
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Il testo non è un JSON valido.\nRiga 3, colonna ")))
        << model.errorMessage()->toStdString();
    EXPECT_EQ(model.selectedItem()->document()->text(), QString::fromUtf8(text));
    // A failed reformat keeps the .txt name and does not mark the note dirty.
    EXPECT_EQ(model.selectedItem()->url(), path(QStringLiteral("Rotto.txt")));
    EXPECT_FALSE(model.selectedItem()->isDirty());
}

// --- Copying and the preview ---

TEST_F(NotesStoreCommandsTest, CopyPutsTheWholeCurrentTextOnTheClipboardAndNeedsASelection)
{
    writeNote(QStringLiteral("Nota.md"), "uno\r\ndue");
    NotesStore &model = load();
    type(model.selectedItem(), QStringLiteral("!"));
    model.copySelectedContent();
    // The CRLF in the file reaches the clipboard as "\n", and the typed "!" is included even
    // though it is unsaved.
    EXPECT_EQ(platform.clipboard, QStringLiteral("uno\ndue!"));

    platform.clipboard = QStringLiteral("prima");
    // With no selection the clipboard keeps its previous text and there is no beep.
    model.setSelectedID(std::nullopt);
    model.copySelectedContent();
    EXPECT_EQ(platform.clipboard, QStringLiteral("prima"));
    EXPECT_EQ(platform.beeps, 0);
}

TEST_F(NotesStoreCommandsTest, TogglePreviewFlipsPreviewableNotesAndBeepsOtherwise)
{
    writeNote(QStringLiteral("Tabella.csv"), "a,b\n1,2");
    writeNote(QStringLiteral("Testo.txt"), "testo");
    // One character over previewCharacterLimit, so this markdown note cannot show a preview.
    writeNote(QStringLiteral("Lunga.md"), QByteArray(NoteItem::previewCharacterLimit + 1, 'x'));
    settings->setSortOrder(NoteSortOrder::title);
    NotesStore &model = load();
    NoteItem *csv = note(QStringLiteral("Tabella"));
    model.setSelectedID(csv->id());
    model.togglePreview();
    EXPECT_TRUE(csv->showsPreview());
    // Turning the preview off moves the editor focus token up by exactly one.
    const int focus = model.editorFocusToken();
    model.togglePreview();
    EXPECT_FALSE(csv->showsPreview());
    EXPECT_EQ(model.editorFocusToken(), focus + 1);
    EXPECT_EQ(platform.beeps, 0);

    // Neither the .txt note nor the over-long note can preview, so each toggle beeps once and
    // leaves the preview off.
    for (const QString &title : {QStringLiteral("Testo"), QStringLiteral("Lunga")}) {
        SCOPED_TRACE(title.toStdString());
        const int beeps = platform.beeps;
        model.setSelectedID(note(title)->id());
        model.togglePreview();
        EXPECT_FALSE(note(title)->showsPreview());
        EXPECT_EQ(platform.beeps, beeps + 1);
    }
    model.setSelectedID(std::nullopt);
    model.togglePreview();
    // Three beeps: one each for Testo and Lunga, and one for toggling with nothing selected.
    EXPECT_EQ(platform.beeps, 3);
}

// --- Stepping through the visible notes ---

TEST_F(NotesStoreCommandsTest, NextAndPreviousWrapAtBothEnds)
{
    // Steps wrap modulo the count of visible notes: from A (index 0) with 3 notes, +4 gives index
    // 1, B, and -4 gives index 2, C. With nothing selected, +1 starts from the first note and -1
    // from the last.
    const struct
    {
        const char *selected; // null: nothing selected
        int offset;
        const char *expected;
    } cases[] = {
        {"A", +1, "B"}, {"C", +1, "A"}, {"A", -1, "C"}, {"B", -1, "A"},
        {nullptr, +1, "A"}, {nullptr, -1, "C"}, {"A", +4, "B"}, {"A", -4, "C"},
    };
    NotesStore &model = loadLettered(3);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.selected ? c.selected : "-") + " " + std::to_string(c.offset));
        model.setSelectedID(c.selected ? std::optional(note(QString::fromLatin1(c.selected))->id()) : std::nullopt);
        model.selectAdjacent(c.offset);
        EXPECT_EQ(selectedTitle(), QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(platform.beeps, 0);
}

TEST_F(NotesStoreCommandsTest, StepsStartFromTheEndsWhenTheSelectedNoteIsHidden)
{
    // With title sorting the visible notes are Due then Uno, and Nascosta is hidden, so -1 starts
    // from the last (Uno) and +1 from the first (Due).
    writeCollapsedFolder(notesPath(), QStringLiteral("Nascosta"), {QStringLiteral("Uno"), QStringLiteral("Due")});
    settings->setSortOrder(NoteSortOrder::title);
    NotesStore &model = load();
    model.setSelectedID(note(QStringLiteral("Nascosta"))->id());
    model.selectAdjacent(-1);
    EXPECT_EQ(selectedTitle(), QStringLiteral("Uno"));
    model.setSelectedID(note(QStringLiteral("Nascosta"))->id());
    model.selectAdjacent(+1);
    EXPECT_EQ(selectedTitle(), QStringLiteral("Due"));
}

TEST_F(NotesStoreCommandsTest, NothingVisibleMeansNoStepAndNoBeep)
{
    // The notes folder is empty, so neither call can select anything.
    NotesStore &model = load();
    model.selectAdjacent(+1);
    model.selectVisible(0);
    EXPECT_FALSE(model.selectedID().has_value());
    EXPECT_EQ(platform.beeps, 0);
}

TEST_F(NotesStoreCommandsTest, SelectVisibleTakesAnIndexWithinTheVisibleNotesOnly)
{
    NotesStore &model = loadLettered(3);
    // Index 2 is C; the indexes 3, 8 and -1 fall outside the three visible notes and leave C
    // selected without a beep.
    model.selectVisible(2);
    EXPECT_EQ(selectedTitle(), QStringLiteral("C"));
    for (const qsizetype outside : {qsizetype(3), qsizetype(8), qsizetype(-1)}) {
        model.selectVisible(outside);
        EXPECT_EQ(selectedTitle(), QStringLiteral("C"));
    }
    EXPECT_EQ(platform.beeps, 0);
}

// --- Renaming ---

TEST_F(NotesStoreCommandsTest, RenameTrimsTheTitleAndKeepsTheExtension)
{
    // Whitespace around the typed title is trimmed, a blank or unchanged title keeps the old name,
    // and a title that is already taken gets " 2" added instead of overwriting the other file.
    const struct
    {
        const char *typed;
        const char *fileName; // after the rename
    } cases[] = {
        {"  Nuovo titolo \n", "Nuovo titolo.md"},
        {"nota", "nota.md"}, // only the letter case differs
        {"", "Nota.md"},
        {" \t\n ", "Nota.md"},
        {"Nota", "Nota.md"},
        {"Altra", "Altra 2.md"}, // taken: never overwritten
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        QDir(notesPath()).removeRecursively();
        QDir().mkpath(notesPath());
        writeNote(QStringLiteral("Nota.md"), "testo", 10);
        writeNote(QStringLiteral("Altra.md"), "altra", 0);
        settings->setSortOrder(NoteSortOrder::modified);
        NotesStore &model = load();
        NoteItem *item = note(QStringLiteral("Nota"));
        model.rename(item, QString::fromUtf8(c.typed));
        EXPECT_EQ(item->url(), path(QString::fromUtf8(c.fileName)));
        EXPECT_EQ(TestSupport::readFile(item->url()), QByteArray("testo"));
        EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Altra.md"))), QByteArray("altra"));
        // Exactly two files remain, so no rename left behind a copy or a second file.
        EXPECT_EQ(QDir(notesPath()).entryList(QDir::Files).size(), 2);
        EXPECT_FALSE(model.errorMessage().has_value());
    }
}

TEST_F(NotesStoreCommandsTest, RenameSavesFirstAndResortsOnlyWhenSortingByTitle)
{
    writeNote(QStringLiteral("Alfa.md"), "a", 0);
    writeNote(QStringLiteral("Beta.md"), "b", 10);
    settings->setSortOrder(NoteSortOrder::modified);
    NotesStore &model = load();
    NoteItem *beta = note(QStringLiteral("Beta"));
    ASSERT_EQ(titles(model.notes()), (QStringList{QStringLiteral("Beta"), QStringLiteral("Alfa")}));
    // Under modified sort the renamed note keeps its place, now listed as Zeta.
    model.rename(note(QStringLiteral("Alfa")), QStringLiteral("Zeta"));
    EXPECT_EQ(titles(model.notes()), (QStringList{QStringLiteral("Beta"), QStringLiteral("Zeta")}));

    settings->setSortOrder(NoteSortOrder::title);
    model.resort();
    ASSERT_EQ(titles(model.notes()), (QStringList{QStringLiteral("Beta"), QStringLiteral("Zeta")}));
    model.setSelectedID(beta->id());
    type(beta, QStringLiteral(" nuovo"));
    // The typed edit is saved before the rename, and because the sort is by title Omega moves
    // ahead of Zeta.
    model.rename(beta, QStringLiteral("Omega"));
    EXPECT_TRUE(waitForSaves());
    EXPECT_EQ(titles(model.notes()), (QStringList{QStringLiteral("Omega"), QStringLiteral("Zeta")}));
    EXPECT_FALSE(beta->isDirty());
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Omega.md"))), QByteArray("b nuovo"));
}

TEST_F(NotesStoreCommandsTest, FailedRenameNamesTheNoteAndKeepsItsFile)
{
    writeNote(QStringLiteral("Nota.md"), "x");
    NotesStore &model = load();
    NoteItem *item = model.selectedItem();
    // With the file gone the rename must fail, and the note must keep its old URL.
    QFile::remove(item->url());
    model.rename(item, QStringLiteral("Altro"));
    ASSERT_TRUE(model.errorMessage().has_value());
    // The message names the note by its title inside «».
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Impossibile rinominare «Nota».\n")));
    EXPECT_EQ(item->url(), path(QStringLiteral("Nota.md")));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Altro.md"))));
}

// --- Moving to the Trash ---

TEST_F(NotesStoreCommandsTest, TrashingChoosesTheNoteAtTheFirstTrashedPlace)
{
    // After trashing, the note now at the first trashed place is selected, or the last note when
    // that place is past the end. Trashing D and E from A…E leaves A, B, C, and place 3 falls back
    // to C. Trashing E and B leaves A, C, D, and place 1 is C.
    const struct
    {
        const char *name;
        QStringList trash;
        const char *selectedBefore;
        const char *selectedAfter;
    } cases[] = {
        {"selected middle note", {QStringLiteral("C")}, "C", "D"},
        {"last two, last selected", {QStringLiteral("D"), QStringLiteral("E")}, "E", "C"},
        {"unselected note", {QStringLiteral("B")}, "D", "D"},
        {"first note", {QStringLiteral("A")}, "A", "B"},
        {"listed out of order", {QStringLiteral("E"), QStringLiteral("B")}, "E", "C"},
        {"everything", {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                        QStringLiteral("E")}, "B", "(nessuna)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(notesPath()).removeRecursively();
        // The Trash is emptied too, so each case can trash the same file names again and the
        // existence checks refer only to that case.
        QDir(home.path() + QStringLiteral("/.local/share/Trash")).removeRecursively();
        QDir().mkpath(notesPath());
        NotesStore &model = loadLettered();
        model.setSelectedID(note(QString::fromLatin1(c.selectedBefore))->id());
        QList<NoteItem *> targets;
        for (const QString &title : c.trash)
            targets.append(note(title));
        model.moveToTrash(targets);
        EXPECT_EQ(selectedTitle(), QString::fromLatin1(c.selectedAfter));
        for (const QString &title : c.trash) {
            EXPECT_EQ(note(title), nullptr);
            EXPECT_FALSE(QFile::exists(path(title + QStringLiteral(".md"))));
            EXPECT_TRUE(QFile::exists(trashed(home, title + QStringLiteral(".md"))));
        }
        EXPECT_EQ(model.notes().size(), 5 - c.trash.size());
        EXPECT_FALSE(model.errorMessage().has_value());
    }
}

TEST_F(NotesStoreCommandsTest, TrashingTheLastVisibleNoteSelectsOneInACollapsedFolder)
{
    writeCollapsedFolder(notesPath(), QStringLiteral("Dentro"), {QStringLiteral("Fuori")});
    NotesStore &model = load();
    ASSERT_EQ(selectedTitle(), QStringLiteral("Fuori"));
    model.moveToTrash({model.selectedItem()});
    // Fuori was the only visible note, so the next selection is Dentro, and its folder Chiusa
    // stays in collapsedFolders rather than being opened.
    EXPECT_EQ(selectedTitle(), QStringLiteral("Dentro"));
    EXPECT_TRUE(model.collapsedFolders().contains(QStringLiteral("Chiusa")));
}

TEST_F(NotesStoreCommandsTest, ANoteThatCannotGoToTheTrashStaysAndTheOthersGo)
{
    NotesStore &model = loadLettered();
    model.setSelectedID(note(QStringLiteral("C"))->id());
    // B's file is gone behind the model's back: the Trash cannot take it.
    QFile::remove(path(QStringLiteral("B.md")));
    model.moveToTrash({note(QStringLiteral("B")), note(QStringLiteral("C")), note(QStringLiteral("D"))});
    ASSERT_TRUE(model.errorMessage().has_value());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Impossibile spostare «B» nel Cestino.\n")));
    // B could not be trashed, so A, B, E remain; the first trashed place, index 1, is then B.
    EXPECT_EQ(titles(model.notes()), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("E")}));
    // The first trashed place still counts B, which stayed.
    EXPECT_EQ(selectedTitle(), QStringLiteral("B"));
    EXPECT_TRUE(QFile::exists(trashed(home, QStringLiteral("C.md"))));
    EXPECT_TRUE(QFile::exists(trashed(home, QStringLiteral("D.md"))));
}

TEST_F(NotesStoreCommandsTest, TrashingSavesUnsavedEditsAndNoLaterSaveBringsTheFileBack)
{
    NotesStore &model = loadLettered(2);
    NoteItem *a = note(QStringLiteral("A"));
    type(a, QStringLiteral(" ultime parole"));
    // A is listed twice but is trashed once, with its unsaved words written first.
    model.moveToTrash({a, a});
    EXPECT_TRUE(waitForSaves());
    EXPECT_EQ(TestSupport::readFile(trashed(home, QStringLiteral("A.md"))), QByteArray("a ultime parole"));
    // Advancing the clock a full second gives any later save the chance to run, and A.md must
    // still be absent.
    platform.advance(1s);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("A.md"))));
    EXPECT_EQ(titles(model.notes()), QStringList{QStringLiteral("B")});
}

TEST_F(NotesStoreCommandsTest, ANoteWhoseEditsCannotBeSavedIsNotTrashed)
{
    NotesStore &model = loadLettered(2);
    NoteItem *a = note(QStringLiteral("A"));
    type(a, QStringLiteral(" ultime parole"));
    // The note's file became a folder: the edits cannot be written, so the Trash would get an
    // older text than the one on screen.
    QFile::remove(a->url());
    // A folder now has the note's path, so writing its edits fails and the trashing stops for this
    // note.
    QDir().mkdir(a->url());
    model.moveToTrash({a});
    EXPECT_TRUE(waitForSaves());
    EXPECT_TRUE(model.contains(a));
    EXPECT_TRUE(a->isDirty());
    EXPECT_TRUE(QFileInfo(a->url()).isDir());
    ASSERT_TRUE(model.errorMessage().has_value());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Impossibile salvare «A».\n")));
}

TEST_F(NotesStoreCommandsTest, TrashingDropsTheNoteFromTheHandMadeOrder)
{
    writeNote(QStringLiteral("uno.md"), "1");
    writeNote(QStringLiteral("due.md"), "2");
    // The empty key stands for the top folder of the hand-made order.
    TestSupport::writeFile(path(QStringLiteral(".quillory.json")), R"({"noteOrder":{"":["due.md","uno.md"]}})");
    settings->setSortOrder(NoteSortOrder::manual);
    NotesStore &model = load();
    model.moveToTrash({note(QStringLiteral("due"))});
    EXPECT_EQ(model.noteOrder().value(QString()), QStringList{QStringLiteral("uno.md")});
    ASSERT_TRUE(waitForLayout());
    EXPECT_EQ(model.fileStore().loadLayout().noteOrder.value(QString()), QStringList{QStringLiteral("uno.md")});
}

TEST_F(NotesStoreCommandsTest, TrashingNotesNoLongerInTheModelDoesNothing)
{
    NotesStore &model = loadLettered(1);
    // This item has A.md's URL but does not belong to the store, so trashing it must leave A.md on
    // disk and the note count at one.
    NoteFileInfo info;
    info.url = path(QStringLiteral("A.md"));
    NoteItem stranger(info);
    model.moveToTrash({&stranger});
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("A.md"))));
    EXPECT_EQ(model.notes().size(), 1);
}

// --- The text handed to Tarq ---

TEST_F(NotesStoreCommandsTest, SharedTextIsTheEditorSelectionOnlyWhenTheEditorShowsTheNote)
{
    writeNote(QStringLiteral("Nota.md"), "uno due tre quattro");
    NotesStore &model = load();
    NoteItem *item = model.selectedItem();
    FakeEditor editor;
    model.setEditorAccess(&editor);
    editor.document = item->document()->textDocument();
    editor.range = {4, 15};
    // The selection is shared, and the second member of TextToShare is true.
    EXPECT_EQ(model.textToShare(item), (NotesStore::TextToShare{QStringLiteral("due tre quattro"), true}));

    const NotesStore::TextToShare whole{QStringLiteral("uno due tre quattro"), false};
    // With the preview shown, the whole text is shared even though the editor still has a range,
    // and the second member is false.
    item->setShowsPreview(true);
    EXPECT_EQ(model.textToShare(item), whole);
    item->setShowsPreview(false);
    // A zero-length range counts as no selection.
    editor.range = {4, 0};
    EXPECT_EQ(model.textToShare(item), whole);
    editor.range = {4, 3};
    // Without a shown document the range is ignored and the whole text is shared.
    editor.document = nullptr;
    EXPECT_EQ(model.textToShare(item), whole);
    model.setEditorAccess(nullptr);

    NoteFileInfo info;
    info.url = path(QStringLiteral("Nota.md"));
    NoteItem unread(info);
    // For a note built outside the store, textToShare returns no value at all.
    EXPECT_FALSE(model.textToShare(&unread).has_value());
}
