/*
 * Exercises how NotesStore makes new notes (empty, from the clipboard, from a committed search, by
 * import) and how it writes a copy of a note elsewhere. Most tests build a notes folder through
 * the fixture, call load(), and then check several things: the selection, the search query, the
 * editor focus token, the files on disk and the error message. Disk work that leaves the window's
 * thread is made visible by NoteFileSystem hooks that block on semaphores. finishFileWork and
 * finishSavesInFlight wait for that work before files are read. Looping tests reset the store and
 * recreate the notes folder, so each case starts from a fresh load.
 */
#include "tests/support/NotesStoreFixture.h"

#include "Model/ContinuationBlocks.h"
#include "QuilloryCore/Files/NoteFileSystem.h"
#include "QuilloryCore/Files/SidebarLayout.h"

#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <sys/stat.h>
#include <thread>

using namespace std::chrono_literals;

using NotesStoreCreationTest = NotesStoreFixture;

// Starts from a collapsed folder, a two-note multi-selection and a search with no match, so that
// one createNote can be shown to undo all three and to raise the focus token.
TEST_F(NotesStoreCreationTest, NewNoteInACollapsedFolderOpensItAndIsReadyToType)
{
    ASSERT_TRUE(QDir(notesPath()).mkpath(QStringLiteral("Alfa")));
    writeNote(QStringLiteral("A.md"), "a", 0);
    writeNote(QStringLiteral("B.md"), "b", 10);
    // Alfa is collapsed in the layout file; createNote must clear that both in the model and,
    // after the layout write, in this file.
    TestSupport::writeFile(path(QStringLiteral(".quillory.json")), R"({"folderOrder":["Alfa"],"collapsedFolders":["Alfa"],"folderColors":{},"noteOrder":{}})");
    NotesStore &model = load();
    model.setMultiSelection({note(QStringLiteral("A"))->id(), note(QStringLiteral("B"))->id()});
    model.setSearchQuery(QStringLiteral("zzz"));
    // The token is only required to grow, so it is recorded rather than predicted.
    const int focus = model.editorFocusToken();

    model.createNote(QStringLiteral("Alfa"));
    NoteItem *created = model.selectedItem();
    ASSERT_NE(created, nullptr);
    // The name comes from the fixture's fixed clock, which is why it is known in advance.
    EXPECT_EQ(created->url(), path(QStringLiteral("Alfa/Nota 2025-06-10 14.00.md")));
    EXPECT_TRUE(QFile::exists(created->url()));
    EXPECT_EQ(created->folder(), QStringLiteral("Alfa"));
    ASSERT_NE(created->document(), nullptr);
    EXPECT_EQ(created->snippet(), QString());
    EXPECT_EQ(created->characterCount(), 0);
    EXPECT_FALSE(created->showsPreview());
    EXPECT_TRUE(model.collapsedFolders().isEmpty());
    // The layout is written asynchronously; reading the file before waitForLayout succeeds could
    // still show Alfa collapsed.
    ASSERT_TRUE(waitForLayout());
    EXPECT_TRUE(SidebarLayout::fromJson(TestSupport::readFile(path(QStringLiteral(".quillory.json")))).collapsedFolders.isEmpty());
    EXPECT_TRUE(model.multiSelection().isEmpty());
    EXPECT_EQ(model.searchQuery(), QString());
    EXPECT_GT(model.editorFocusToken(), focus);
    EXPECT_TRUE(model.notes().contains(created));

    // A second one in the same minute takes the next number.
    model.createNote(std::nullopt);
    // With no folder the note goes to the notes root, where this name is still free because the
    // first one went into Alfa.
    EXPECT_EQ(model.selectedItem()->url(), path(QStringLiteral("Nota 2025-06-10 14.00.md")));
    model.createNote(std::nullopt);
    // Same minute, same folder: the taken name gets " 2" before the extension.
    EXPECT_EQ(model.selectedItem()->url(), path(QStringLiteral("Nota 2025-06-10 14.00 2.md")));
}

// Alfa is deleted after load, so the model still offers it but the disk refuses the file. The
// failure must only set an error and leave the notes, selection and search as they were.
TEST_F(NotesStoreCreationTest, ANoteThatCannotBeCreatedChangesNothing)
{
    ASSERT_TRUE(QDir(notesPath()).mkpath(QStringLiteral("Alfa")));
    writeNote(QStringLiteral("A.md"), "a");
    NotesStore &model = load();
    NoteItem *selected = model.selectedItem();
    model.setSearchQuery(QStringLiteral("a"));
    QDir(path(QStringLiteral("Alfa"))).removeRecursively();

    model.createNote(QStringLiteral("Alfa"));
    ASSERT_TRUE(model.errorMessage());
    // Only the prefix is fixed; the cause follows the newline.
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Impossibile creare la nota.\n")));
    EXPECT_EQ(model.notes().size(), 1);
    EXPECT_EQ(model.selectedItem(), selected);
    EXPECT_EQ(model.searchQuery(), QStringLiteral("a"));
}

TEST_F(NotesStoreCreationTest, ClipboardTextBecomesANoteOfTheDetectedFormat)
{
    // detect feeds setAutoDetectFormat, fileName is the name expected under Alfa, and preview is
    // the expected showsPreview.
    struct Case
    {
        const char *name;
        QString clipboard;
        bool detect;
        QString fileName;
        bool preview;
    };
    const QList<Case> cases{
        {"json detected", QStringLiteral("{\"a\": [1, 2]}"), true, QStringLiteral("Nota 2025-06-10 14.00.json"), true},
        {"nothing recognised", QStringLiteral("una riga qualsiasi"), true, QStringLiteral("Nota 2025-06-10 14.00.md"), false},
        {"detection off", QStringLiteral("{\"a\": [1, 2]}"), false, QStringLiteral("Nota 2025-06-10 14.00.md"), false},
        {"empty clipboard", QString(), true, QStringLiteral("Nota 2025-06-10 14.00.md"), false},
    };
    // Each case reloads against its own clipboard and setting, and the folder is emptied so an
    // earlier case's note cannot push the name to " 2".
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        store.reset();
        ASSERT_TRUE(QDir(notesPath()).removeRecursively());
        // The only note lives in Alfa and is selected after load; the expected paths show the
        // clipboard note follows the selected note's folder.
        writeNote(QStringLiteral("Alfa/scelta.md"), "x");
        settings->setAutoDetectFormat(test.detect);
        platform.clipboard = test.clipboard;
        NotesStore &model = load();
        ASSERT_EQ(model.selectedItem(), note(QStringLiteral("scelta")));

        model.createNoteFromClipboard();
        NoteItem *created = model.selectedItem();
        ASSERT_NE(created, note(QStringLiteral("scelta")));
        EXPECT_EQ(created->url(), path(QStringLiteral("Alfa/") + test.fileName));
        // The file holds the clipboard text as UTF-8 unchanged; an empty clipboard still makes a
        // note, with an empty file.
        EXPECT_EQ(TestSupport::readFile(created->url()), test.clipboard.toUtf8());
        EXPECT_EQ(created->document()->text(), test.clipboard);
        EXPECT_EQ(created->characterCount(), test.clipboard.size());
        EXPECT_EQ(created->showsPreview(), test.preview);
    }
}

// Return in the search field has three cases. With no match it creates a note named after the
// query. With matches it selects the first match unless the selected note matches. Every case
// clears the query.
TEST_F(NotesStoreCreationTest, ReturnInTheSearchField)
{
    ASSERT_TRUE(QDir(notesPath()).mkpath(QStringLiteral("Alfa")));
    writeNote(QStringLiteral("Alfa/Mele.md"), "mele", 0);
    writeNote(QStringLiteral("Pere.md"), "pere", 10);
    writeNote(QStringLiteral("Pesche.md"), "pesche", 20);
    // Title order puts Pere before Pesche among the notes matching "pe".
    settings->setSortOrder(NoteSortOrder::title);
    NotesStore &model = load();
    NoteItem *mele = note(QStringLiteral("Mele"));
    ASSERT_EQ(model.selectedItem(), mele);

    // Nothing matches: a note named after the search, in the selected note's folder.
    model.setSearchQuery(QStringLiteral(" \tLista: cose/casa  "));
    int focus = model.editorFocusToken();
    model.commitSearch();
    NoteItem *created = model.selectedItem();
    // The query is trimmed and ':' and '/' become '-', so " \tLista: cose/casa  " gives "Lista-
    // cose-casa", placed in Alfa beside Mele.
    EXPECT_EQ(created->url(), path(QStringLiteral("Alfa/Lista- cose-casa.md")));
    EXPECT_EQ(model.searchQuery(), QString());
    EXPECT_GT(model.editorFocusToken(), focus);

    // Matches without the selected note: the first match; with it: it stays.
    model.setSearchQuery(QStringLiteral("pe"));
    model.commitSearch();
    // The selected note is now the new list note, which does not match "pe", so the first match in
    // title order, Pere, is taken.
    EXPECT_EQ(model.selectedItem(), note(QStringLiteral("Pere")));
    model.setSelectedID(note(QStringLiteral("Pesche"))->id());
    model.setSearchQuery(QStringLiteral("pe"));
    focus = model.editorFocusToken();
    model.commitSearch();
    EXPECT_EQ(model.selectedItem(), note(QStringLiteral("Pesche")));
    EXPECT_EQ(model.searchQuery(), QString());
    // One focus request per commit, even when the selection stays.
    EXPECT_EQ(model.editorFocusToken(), focus + 1);
    // Mele, Pere, Pesche and the note made from the search: committing a matching search makes no
    // note.
    EXPECT_EQ(model.notes().size(), 4);
}

// The query is blank once trimmed, and the only note is hidden in collapsed Alfa. commitSearch
// then has nothing to pick, so it clears the selection and creates nothing.
TEST_F(NotesStoreCreationTest, ReturnWithABlankSearchAndNothingVisibleClearsTheSelection)
{
    writeNote(QStringLiteral("Alfa/Mele.md"), "mele");
    TestSupport::writeFile(path(QStringLiteral(".quillory.json")), R"({"folderOrder":[],"collapsedFolders":["Alfa"],"folderColors":{},"noteOrder":{}})");
    NotesStore &model = load();
    model.setSelectedID(note(QStringLiteral("Mele"))->id());
    model.setSearchQuery(QStringLiteral("  "));
    model.commitSearch();
    EXPECT_EQ(model.selectedID(), std::nullopt);
    EXPECT_EQ(model.notes().size(), 1);
}

TEST_F(NotesStoreCreationTest, EscapeClearsTheSearchThenFocusesTheEditor)
{
    NotesStore &model = load();
    model.setSearchQuery(QStringLiteral(" "));
    const int focus = model.editorFocusToken();
    // A single space counts as a query here, so this first Escape only clears it and leaves the
    // token alone.
    model.cancelSearch();
    EXPECT_EQ(model.searchQuery(), QString());
    EXPECT_EQ(model.editorFocusToken(), focus);
    model.cancelSearch();
    // Only Escape on an already empty query raises the token, by exactly one.
    EXPECT_EQ(model.editorFocusToken(), focus + 1);
}

// The five chosen paths cover a name clash, a named pipe, a missing file, an unknown extension and
// a directory named like a note.
TEST_F(NotesStoreCreationTest, ImportCopiesRegularFilesReportsTheRestAndSelectsTheLastCopy)
{
    writeNote(QStringLiteral("Alfa/scelta.md"), "x");
    writeNote(QStringLiteral("lista.md"), "già");
    const QString outside = home.path() + QStringLiteral("/fuori/");
    TestSupport::writeFile(outside + QStringLiteral("lista.md"), "prima");
    TestSupport::writeFile(outside + QStringLiteral("dati.xyz"), "seconda");
    // mkfifo makes a named pipe, a non-regular file that must not be copied.
    ASSERT_EQ(::mkfifo(QFile::encodeName(outside + QStringLiteral("tubo")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(outside).mkpath(QStringLiteral("cartella.md")));
    platform.importPanelAnswer = {outside + QStringLiteral("lista.md"), outside + QStringLiteral("tubo"),
                                  outside + QStringLiteral("mancante.md"), outside + QStringLiteral("dati.xyz"),
                                  outside + QStringLiteral("cartella.md")};
    NotesStore &model = load();
    model.setSearchQuery(QStringLiteral("x"));
    const int focus = model.editorFocusToken();

    // importFiles returns before the copies are done; finishFileWork waits for them so the checks
    // below see the result.
    model.importFiles();
    model.finishFileWork();
    EXPECT_EQ(platform.importPanelTexts,
              (QStringList{QStringLiteral("Importa"), QStringLiteral("I file verranno copiati nella cartella delle note.")}));
    // lista.md already exists in the notes root, so the copy lands as "lista 2.md" and the
    // existing note keeps its text.
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("lista 2.md"))), QByteArray("prima"));
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("lista.md"))), QByteArray("già"));
    // An extension outside the note formats is imported as .txt.
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("dati.txt"))), QByteArray("seconda"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("tubo.txt"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("cartella.md"))));
    ASSERT_TRUE(model.errorMessage());
    // The directory is the last path handed over, so its failure is the message left.
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Impossibile importare «cartella.md».\n")));
    // scelta, lista, lista 2 and dati.
    EXPECT_EQ(model.notes().size(), 4);
    ASSERT_NE(model.selectedItem(), nullptr);
    // The selection goes to the last file actually copied, not to the last path chosen.
    EXPECT_EQ(model.selectedItem()->url(), path(QStringLiteral("dati.txt")));
    EXPECT_EQ(model.searchQuery(), QString());
    // An import clears the search but, unlike creating a note, asks for no editor focus.
    EXPECT_EQ(model.editorFocusToken(), focus);

    // Each failure in turn replaced the message.
    platform.importPanelAnswer = {outside + QStringLiteral("tubo")};
    model.importFiles();
    model.finishFileWork();
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Impossibile importare «tubo».\n")));
}

// Save As writes the unsaved text to the chosen path, while the note stays dirty, keeps its path
// and keeps its old bytes.
TEST_F(NotesStoreCreationTest, SaveAsWritesTheEditedTextAndLeavesTheNoteAlone)
{
    writeNote(QStringLiteral("Uno.md"), "riga\r\naltra");
    NotesStore &model = load();
    NoteItem *uno = model.selectedItem();
    type(uno, QStringLiteral(" ancora"));
    const QString copy = home.path() + QStringLiteral("/copia.md");
    platform.savePanelAnswer = copy;

    model.saveSelectedAs();
    model.finishFileWork();
    // The panel proposes the note's own file name.
    EXPECT_EQ(platform.savePanelProposals, QStringList{QStringLiteral("Uno.md")});
    // The CRLF survives in the copy, and the typed text is appended at the end: "riga\r\naltra" +
    // " ancora".
    EXPECT_EQ(TestSupport::readFile(copy), QByteArray("riga\r\naltra ancora"));
    EXPECT_TRUE(uno->isDirty());
    EXPECT_EQ(uno->url(), path(QStringLiteral("Uno.md")));
    EXPECT_EQ(TestSupport::readFile(uno->url()), QByteArray("riga\r\naltra"));

    // A parent directory that does not exist makes the write fail; the message names only the
    // file.
    platform.savePanelAnswer = home.path() + QStringLiteral("/manca/copia.md");
    model.saveSelectedAs();
    model.finishFileWork();
    ASSERT_TRUE(model.errorMessage());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Impossibile salvare «copia.md».\n")));
}

// A copy saved elsewhere is put together beside the window from what the note's save keeps
// track of: the document is never read whole for it, and the copy holds the bytes the note's own
// save writes, line ends and stray bytes included, before the note's first save and after it.
TEST_F(NotesStoreCreationTest, SaveAsWritesTheNotesOwnBytesWithoutReadingTheWholeDocument)
{
    // Each case gives the note's bytes and the copy expected after one and after two typed words.
    struct Case
    {
        const char *label;
        QByteArray file;
        QByteArray afterFirstEdit;
        QByteArray afterSecondEdit;
    };
    // The 22-byte item repeated 20,000 times makes one line of 440,000 bytes.
    const QByteArray longLine = QByteArray("{\"chiave\": \"valore\"}, ").repeated(20'000);
    const Case cases[] = {
        {"one long line", longLine, longLine + " uno", longLine + " uno due"},
        {"CRLF line ends", "riga\r\naltra\r\n", "riga\r\naltra\r\n uno", "riga\r\naltra\r\n uno due"},
        {"a stray byte", "caff\xe8\nseconda riga", "caff\xe8\nseconda riga uno", "caff\xe8\nseconda riga uno due"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.label);
        QDir(notesPath()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(notesPath()));
        writeNote(QStringLiteral("Nota.txt"), test.file);
        NotesStore &model = load();
        // Loading finishes first, so any change in the whole-read counter can only come from Save
        // As.
        ASSERT_TRUE(waitForAllTexts());
        NoteItem *nota = model.selectedItem();
        ASSERT_NE(nota, nullptr);
        // Types text and saves a copy. The counter is compared around saveSelectedAs alone, before
        // finishFileWork runs the write.
        const auto copyAfterEdit = [&](const QString &typed, const QString &name) {
            type(nota, typed);
            const QString copy = home.path() + u'/' + name;
            platform.savePanelAnswer = copy;
            const quint64 wholeReads = ContinuationBlocks::wholeReads();
            model.saveSelectedAs();
            EXPECT_EQ(ContinuationBlocks::wholeReads(), wholeReads);
            model.finishFileWork();
            EXPECT_EQ(model.errorMessage(), std::nullopt);
            return TestSupport::readFile(copy);
        };

        // This first copy is taken before the note was ever saved.
        EXPECT_EQ(copyAfterEdit(QStringLiteral(" uno"), QStringLiteral("prima.txt")), test.afterFirstEdit);
        EXPECT_TRUE(nota->isDirty());
        // The note's own save must write the very bytes the copy got.
        ASSERT_TRUE(model.save(nota));
        EXPECT_EQ(TestSupport::readFile(nota->url()), test.afterFirstEdit);

        EXPECT_EQ(copyAfterEdit(QStringLiteral(" due"), QStringLiteral("seconda.txt")), test.afterSecondEdit);
        ASSERT_TRUE(model.save(nota));
        EXPECT_EQ(TestSupport::readFile(nota->url()), test.afterSecondEdit);
        // The store goes before the next case removes its files.
        store.reset();
    }
}

// While the panel is up the hook deletes the note's file and refreshes. The note is gone when the
// path comes back, so no copy may be written.
TEST_F(NotesStoreCreationTest, SaveAsWritesNothingWhenTheNoteGoesWhileThePanelIsUp)
{
    writeNote(QStringLiteral("Uno.md"), "uno");
    NotesStore &model = load();
    const QString copy = home.path() + QStringLiteral("/copia.md");
    platform.savePanelAnswer = copy;
    platform.whileSavePanelIsUp = [&] {
        QFile::remove(path(QStringLiteral("Uno.md")));
        model.refreshFromDisk();
    };

    model.saveSelectedAs();
    EXPECT_EQ(note(QStringLiteral("Uno")), nullptr);
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(model.errorMessage(),
              QStringLiteral("Impossibile salvare «copia.md».\nLa nota non c'è più: non è stato scritto nulla."));
}

// A new note's flush, an import's copy and a copy saved elsewhere waited for the disk on the
// window's thread, a second and more when it was busy. Held on their threads now (the disk played by a hook that stops
// them), the note is there at once, the import lands whole or not at all, and a quit waits for
// both.
TEST_F(NotesStoreCreationTest, NewNotesAndImportsGoOnWhileTheDiskHoldsThemAndAQuitWaitsForThem)
{
    // command starts the work, whileHeld runs while a hook blocks the worker, and afterwards
    // checks the result once the quit has waited.
    struct Case
    {
        const char *label;
        std::function<void(NotesStore &)> command;
        std::function<void(NotesStore &)> whileHeld;
        std::function<void(NotesStore &)> afterwards;
        // Held where an atomic write has its temporary file written, rather than where a new
        // file is flushed or a copy starts.
        bool atomicWrite = false;
    };
    const QString copy = home.path() + QStringLiteral("/copia.md");
    const QString outside = home.path() + QStringLiteral("/Importata.txt");
    // 15 bytes times 1,000 gives a 15,000-byte file to import.
    const QByteArray imported = QByteArray("dati importati\n").repeated(1000);
    ASSERT_TRUE(TestSupport::writeFile(outside, imported));
    // Older than the age at which a refresh takes a hidden save file for a crash's leftover.
    const QDateTime outsideDate(QDate(2025, 6, 1), QTime(9, 0), QTimeZone::utc());
    {
        // The modification time is set so the check in the import case can show it is kept on the
        // copy.
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(outsideDate, QFileDevice::FileModificationTime));
    }
    // Lists the hidden save files a write leaves in the notes folder while it is in progress.
    const auto hiddenFiles = [this] {
        return QDir(notesPath()).entryList(QStringList{QStringLiteral(".quillory-save-*")}, QDir::Files | QDir::Hidden);
    };
    const Case cases[] = {
        {"a note from the clipboard",
         [&](NotesStore &model) {
             platform.clipboard = QStringLiteral("dagli appunti");
             model.createNoteFromClipboard();
         },
         [&](NotesStore &model) {
             // The note is already selected and readable while its flush is held.
             ASSERT_NE(model.selectedItem(), nullptr);
             EXPECT_EQ(model.selectedItem()->title(), QStringLiteral("Nota 2025-06-10 14.00"));
             EXPECT_EQ(TestSupport::readFile(model.selectedItem()->url()), QByteArray("dagli appunti"));
         },
         [&](NotesStore &model) {
             EXPECT_EQ(TestSupport::readFile(model.selectedItem()->url()), QByteArray("dagli appunti"));
         }},
        {"an import",
         [&](NotesStore &model) {
             platform.importPanelAnswer = {outside};
             model.importFiles();
         },
         [&](NotesStore &model) {
             // A refresh meanwhile takes the copy being flushed neither for a note nor for a
             // crash's leftover.
             model.refreshFromDisk();
             EXPECT_EQ(note(QStringLiteral("Importata")), nullptr);
             // Prima is the only note; the copy in progress is neither listed nor removed.
             EXPECT_EQ(model.notes().size(), 1);
             EXPECT_EQ(hiddenFiles().size(), 1);
         },
         [&](NotesStore &model) {
             EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Importata.txt"))), imported);
             // The import keeps the source's modification time.
             EXPECT_EQ(QFileInfo(path(QStringLiteral("Importata.txt"))).lastModified(), outsideDate);
             ASSERT_NE(model.selectedItem(), nullptr);
             EXPECT_EQ(model.selectedItem()->title(), QStringLiteral("Importata"));
             EXPECT_EQ(hiddenFiles(), QStringList());
         }},
        {"a copy saved elsewhere",
         [&](NotesStore &model) {
             type(model.selectedItem(), QStringLiteral(" e dopo"));
             platform.savePanelAnswer = copy;
             model.saveSelectedAs();
         },
         [&](NotesStore &model) {
             // With the atomic write held after its temporary file, the copy does not exist yet
             // and the note stays dirty.
             EXPECT_FALSE(QFile::exists(copy));
             EXPECT_TRUE(model.selectedItem()->isDirty());
         },
         [&](NotesStore &model) {
             EXPECT_EQ(TestSupport::readFile(copy), QByteArray("prima e dopo"));
             EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Prima.md"))), QByteArray("prima"));
             EXPECT_TRUE(model.selectedItem()->isDirty());
         },
         true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.label);
        writeNote(QStringLiteral("Prima.md"), "prima");
        NotesStore &model = load();
        QSemaphore entered;
        QSemaphore proceed;
        // Set if a hook ever runs on the window's thread, which the test forbids.
        std::atomic_bool onWindowThread = false;
        std::atomic_bool released = false;
        // On a worker thread it signals arrival and blocks until released. On the window's thread
        // it only records the fact and returns, so a wrong-thread call fails the check without
        // hanging the test.
        const auto slowDisk = [&](const QString &) {
            if (QThread::currentThread() == qApp->thread()) {
                onWindowThread = true;
                return;
            }
            entered.release();
            proceed.acquire();
        };
        if (test.atomicWrite)
            NoteFileSystem::setTemporaryFileWrittenHook(slowDisk);
        else
            NoteFileSystem::setSlowDiskHook(slowDisk);

        test.command(model);
        EXPECT_FALSE(onWindowThread);
        // Ten seconds for the worker to reach the hook; failing here means the work never left the
        // window's thread or never started.
        ASSERT_TRUE(entered.tryAcquire(1, 10'000));
        test.whileHeld(model);

        // The quit, while the disk still holds the work.
        std::thread disk([&] {
            std::this_thread::sleep_for(50ms);
            released = true;
            proceed.release();
        });
        model.finishFileWork();
        EXPECT_TRUE(released);
        disk.join();
        // Hooks are cleared before afterwards runs, so later disk work is not held.
        NoteFileSystem::setSlowDiskHook({});
        NoteFileSystem::setTemporaryFileWrittenHook({});
        EXPECT_FALSE(model.errorMessage().has_value());
        test.afterwards(model);
        store.reset();
        ASSERT_TRUE(QDir(notesPath()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(notesPath()));
    }
}

// Encoding, writing and hashing a note made from 32 MiB on the clipboard held the window for a
// tenth of a second. A long text's name is taken by an empty file as the note is made; the text lands beside
// the window as it came, byte for byte, with the disk holding it (a hook that stops the write) and
// a refresh meanwhile; keys typed into the note meanwhile follow it, and a quit waits for it.
TEST_F(NotesStoreCreationTest, ALongClipboardTextIsWrittenBesideTheWindowAsItCame)
{
    // Mixes two-, three- and four-byte UTF-8 characters with CRLF; the line is 19 UTF-16 units.
    const QString line = QStringLiteral("riga con è \u20AC e \U0001F600\r\n");
    const struct
    {
        const char *label;
        QString clipboard;
        QString typed;
        QByteArray expected;
    } cases[] = {
        // A save of an edited note would write the first line end throughout.
        {"mixed line ends, left alone", line.repeated(4000) + QStringLiteral("fine\nsenza\ra capo"), QString(),
         (line.repeated(4000) + QStringLiteral("fine\nsenza\ra capo")).toUtf8()},
        {"typed into at once", line.repeated(4000), QStringLiteral("ciao"), (line.repeated(4000) + QStringLiteral("ciao")).toUtf8()},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.label);
        // 19 units times 4,000 lines is 76,000, above the 65,536 this guard requires.
        ASSERT_GT(test.clipboard.size(), 64 * 1024);
        writeNote(QStringLiteral("Prima.md"), "prima");
        NotesStore &model = load();
        platform.clipboard = test.clipboard;
        QSemaphore entered;
        QSemaphore proceed;
        std::atomic_bool onWindowThread = false;
        std::atomic_bool held = false;
        std::atomic_bool released = false;
        // Only the first off-thread call is held, through held.exchange. Later writes, such as the
        // note made meanwhile or the save of typed keys, pass through.
        NoteFileSystem::setTemporaryFileWrittenHook([&](const QString &) {
            if (QThread::currentThread() == qApp->thread())
                onWindowThread = true;
            else if (!held.exchange(true)) {
                entered.release();
                proceed.acquire();
            }
        });
        // The slow-disk hook only records window-thread use here; it holds nothing.
        NoteFileSystem::setSlowDiskHook([&](const QString &) {
            if (QThread::currentThread() == qApp->thread())
                onWindowThread = true;
        });

        NoteItem *first = model.selectedItem();
        model.createNoteFromClipboard();
        // Made ready beside the window, the note comes through the event loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.selectedItem() != first; }, 10'000));
        NoteItem *created = model.selectedItem();
        EXPECT_EQ(created->url(), path(QStringLiteral("Nota 2025-06-10 14.00.md")));
        ASSERT_TRUE(entered.tryAcquire(1, 10'000));
        EXPECT_FALSE(onWindowThread);
        // While the write is held the name is reserved by an empty file.
        EXPECT_EQ(QFileInfo(created->url()).size(), 0);
        // The document already holds the text in documentForm's form, yet the note is not dirty.
        EXPECT_EQ(created->document()->text(), NoteDocument::documentForm(test.clipboard));
        EXPECT_FALSE(created->isDirty());
        // The name is taken: a note made now gets the next one.
        model.createNote(std::nullopt);
        EXPECT_EQ(model.selectedItem()->url(), path(QStringLiteral("Nota 2025-06-10 14.00 2.md")));
        if (!test.typed.isEmpty())
            type(created, test.typed);
        // A refresh during the hold must not load the empty file over the note's text.
        model.refreshFromDisk();

        // The quit, while the disk still holds the write.
        std::thread disk([&] {
            std::this_thread::sleep_for(50ms);
            released = true;
            proceed.release();
        });
        // finishSavesInFlight must block until the held write is released.
        model.finishSavesInFlight();
        EXPECT_TRUE(released);
        disk.join();
        NoteFileSystem::setTemporaryFileWrittenHook({});
        NoteFileSystem::setSlowDiskHook({});
        model.finishFileWork();
        // The clock moves a second and pending saves are awaited, so the typed keys' save has run
        // before the file is read.
        platform.advance(1s);
        ASSERT_TRUE(waitForSaves());
        model.refreshFromDisk();

        // The first case keeps the mixed line ends exactly as they came; the second has the typed
        // text appended.
        EXPECT_EQ(TestSupport::readFile(created->url()), test.expected);
        EXPECT_FALSE(created->isDirty());
        EXPECT_FALSE(model.errorMessage().has_value());
        // Prima, the clipboard note and the note made during the hold.
        EXPECT_EQ(model.notes().size(), 3);
        store.reset();
        ASSERT_TRUE(QDir(notesPath()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(notesPath()));
    }
}
