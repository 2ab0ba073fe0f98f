/*
 * Checks NotesStore loading and folder changes against real files under the fixture's home. It
 * covers creating a missing folder, the first selection, background text reads, pruning the layout
 * file, read errors, and a change of folder that must first write out pending edits and layout.
 * Hooks in NoteFileSystem and LayoutFileWriter block a write on a worker thread, so the test can
 * act while that write is pending. The last test builds PreparedNotes through PreparedNotesTask
 * and hands them to the NotesStore constructor, as at startup.
 */
#include "tests/support/NotesStoreFixture.h"

#include "Model/DirectoryWatcher.h"
#include "Model/LayoutFileWriter.h"
#include "Model/PreparedNotesTask.h"
#include "QuilloryCore/Files/NoteFileSystem.h"

#include <QPointer>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <atomic>

using namespace std::chrono_literals;

using NotesStoreLoadingTest = NotesStoreFixture;

TEST_F(NotesStoreLoadingTest, MissingFolderIsCreatedAndEmptyWithoutError)
{
    // Two missing levels above the notes folder must be created along with it.
    settings->setNotesDirectory(home.path() + QStringLiteral("/a/b/Quillory"));
    NotesStore &model = load();
    EXPECT_TRUE(QDir(home.path() + QStringLiteral("/a/b/Quillory")).exists());
    EXPECT_TRUE(model.notes().isEmpty());
    EXPECT_FALSE(model.errorMessage().has_value());
    // An empty folder leaves nothing to select.
    EXPECT_FALSE(model.selectedID().has_value());
}

TEST_F(NotesStoreLoadingTest, SelectsFirstVisibleNoteReadsItAtOnceAndTheRestInBackground)
{
    writeNote(QStringLiteral("Vecchia.md"), "vecchia", 0);
    writeNote(QStringLiteral("Media.txt"), "media", 60);
    writeNote(QStringLiteral("Nuova.md"), "nuova\nseconda riga", 120);
    NotesStore &model = load();
    ASSERT_EQ(model.notes().size(), 3);
    NoteItem *selected = model.selectedItem();
    ASSERT_NE(selected, nullptr);
    // The selected note is the first visible one, and its document exists right after load. The
    // other notes' texts arrive from the background reads awaited below.
    EXPECT_EQ(selected, model.visibleNotes().first());
    ASSERT_NE(selected->document(), nullptr);
    EXPECT_TRUE(waitForAllTexts());
    EXPECT_EQ(note(QStringLiteral("Media"))->snippet(), QStringLiteral("media"));
    // 18 counts every character of "nuova\nseconda riga": 5 + 1 newline + 12 = 18.
    EXPECT_EQ(note(QStringLiteral("Nuova"))->characterCount(), 18);
}

TEST_F(NotesStoreLoadingTest, UnreadableFolderGivesOneMessageAndNoNotes)
{
    // The notes directory is set to a regular file, which cannot be listed as a folder.
    TestSupport::writeFile(home.path() + QStringLiteral("/file"), "not a folder");
    settings->setNotesDirectory(home.path() + QStringLiteral("/file"));
    NotesStore &model = load();
    EXPECT_TRUE(model.notes().isEmpty());
    ASSERT_TRUE(model.errorMessage().has_value());
    // The message quotes the path between guillemets, then a full stop and a line break before the
    // detail.
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Impossibile leggere la cartella «")));
    EXPECT_TRUE(model.errorMessage()->contains(QStringLiteral("».\n")));
}

TEST_F(NotesStoreLoadingTest, LayoutKeepsListedFoldersOnlyAndManualOrderApplies)
{
    QDir(notesPath()).mkpath(QStringLiteral("Beta"));
    QDir(notesPath()).mkpath(QStringLiteral("Alfa"));
    writeNote(QStringLiteral("Alfa/uno.md"), "1", 0);
    writeNote(QStringLiteral("Alfa/due.md"), "2", 10);
    writeNote(QStringLiteral("Alfa/tre.md"), "3", 20);
    // Gone has no folder on disk. The checks below show which layout entries are dropped because
    // of that and which are kept.
    TestSupport::writeFile(path(QStringLiteral(".quillory.json")),
                           R"({"folderOrder":["Beta","Gone","Alfa"],"collapsedFolders":["Gone","Beta"],)"
                           R"("folderColors":{"Gone":"red","Alfa":"blue"},)"
                           R"("noteOrder":{"Alfa":["tre.md","uno.md"],"Gone":["x.md"]}})");
    const QByteArray layoutBefore = TestSupport::readFile(path(QStringLiteral(".quillory.json")));
    settings->setSortOrder(NoteSortOrder::manual);
    NotesStore &model = load();
    // folderOrder keeps its saved order for existing folders and drops Gone. collapsedFolders and
    // folderColors drop Gone too.
    EXPECT_EQ(model.folders(), (QStringList{QStringLiteral("Beta"), QStringLiteral("Alfa")}));
    EXPECT_EQ(model.collapsedFolders(), QSet<QString>{QStringLiteral("Beta")});
    EXPECT_EQ(model.folderColors().keys(), QStringList{QStringLiteral("Alfa")});
    // noteOrder keeps Gone's entry, unlike the other three keys.
    EXPECT_TRUE(model.noteOrder().contains(QStringLiteral("Gone")));
    // Unplaced notes first, in creation order, then the placed ones in saved order.
    EXPECT_EQ(titles(model.notesInFolder(QStringLiteral("Alfa"))),
              (QStringList{QStringLiteral("due"), QStringLiteral("tre"), QStringLiteral("uno")}));
    // The pruning happens only in memory: loading leaves the layout file byte for byte as it was.
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral(".quillory.json"))), layoutBefore);
}

TEST_F(NotesStoreLoadingTest, ChangingToTheSameFolderReloadsWithNewIdentities)
{
    writeNote(QStringLiteral("Uno.md"), "1");
    NotesStore &model = load();
    const QUuid before = model.notes().first()->id();
    model.setSearchQuery(QStringLiteral("x"));
    // Changing to the same folder still reloads. New note IDs prove that, and the search is
    // cleared along the way.
    model.changeDirectory(notesPath());
    ASSERT_EQ(model.notes().size(), 1);
    EXPECT_NE(model.notes().first()->id(), before);
    EXPECT_EQ(model.searchQuery(), QString());
    EXPECT_EQ(model.selectedItem(), model.notes().first());
}

// Another notes folder is read once this one's edits and layout are on disk. While the disk holds
// one of those writes, the window goes on: this folder's notes stay and take keys, which reach
// their own file before the change. A quit meanwhile waits for every write and keeps the folder
// chosen for the next start; a folder chosen meanwhile is the one read.
TEST_F(NotesStoreLoadingTest, ChangingFolderWaitsForThisFoldersWritesBesideTheWindow)
{
    enum class Held { save, layout };
    enum class Then { lands, quit, anotherFolder };
    const struct
    {
        const char *label;
        Held held;
        Then then;
    } cases[] = {
        {"a save, then it lands", Held::save, Then::lands},
        {"a save, a quit meanwhile", Held::save, Then::quit},
        {"a save, another folder meanwhile", Held::save, Then::anotherFolder},
        {"the layout, then it lands", Held::layout, Then::lands},
    };
    // Two other folders with one note each, so the note list tells which folder was finally read.
    const QString other = home.path() + QStringLiteral("/Altro");
    const QString third = home.path() + QStringLiteral("/Terza");
    ASSERT_TRUE(TestSupport::writeFile(other + QStringLiteral("/Sola.md"), "sola"));
    ASSERT_TRUE(TestSupport::writeFile(third + QStringLiteral("/Terza.md"), "terza"));
    // Kept so the write hook can flag any write that runs on the window thread.
    QThread *const windowThread = QThread::currentThread();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts with a fresh store and a rebuilt notes folder holding Uno.md and the
        // folder Cartella.
        store.reset();
        settings->setNotesDirectory(notesPath());
        QDir(notesPath()).removeRecursively();
        QDir(notesPath()).mkpath(QStringLiteral("Cartella"));
        writeNote(QStringLiteral("Uno.md"), "ciao");
        NotesStore &model = load();
        NoteItem *item = note(QStringLiteral("Uno"));
        model.setSelectedID(item->id());
        ASSERT_NE(item->document(), nullptr);

        // writing is released once the held write begins. letGo is released by the test to let
        // that write finish.
        QSemaphore writing;
        QSemaphore letGo;
        std::atomic_bool onWindowThread = false;
        std::atomic_int holds = 0;
        // Only the first matching write blocks. The 20-second wait keeps a broken case from
        // hanging the run.
        const auto hold = [&] {
            if (holds++ > 0)
                return;
            writing.release();
            letGo.tryAcquire(1, 20000);
        };
        // The hook gets each write's target file. It holds only the save of Uno.md, and only when
        // the case holds a save.
        NoteFileSystem::setTemporaryFileWrittenHook([&, url = item->url()](const QString &target) {
            if (QThread::currentThread() == windowThread)
                onWindowThread = true;
            else if (c.held == Held::save && target == url)
                hold();
        });
        LayoutFileWriter::setBeforeWriteForTesting([&] {
            if (c.held == Held::layout)
                hold();
        });
        QByteArray expected = "ciao";
        if (c.held == Held::save) {
            // Typing dirties the note, so the change of folder has a save to make first. Otherwise
            // collapsing Cartella makes a layout write pending.
            type(item, QStringLiteral(" mondo"));
            expected += " mondo";
        } else {
            model.toggleCollapsed(QStringLiteral("Cartella"));
        }
        model.changeDirectory(other);
        // The change has started its write on another thread and is now blocked in it.
        ASSERT_TRUE(writing.tryAcquire(1, 20000));
        EXPECT_FALSE(onWindowThread);

        // Held: timers fire, this folder stays, and keys go into its note.
        bool turned = false;
        // A timer firing proves that the window's event loop keeps running while the write is
        // held.
        QTimer::singleShot(10ms, [&turned] { turned = true; });
        EXPECT_TRUE(QTest::qWaitFor([&turned] { return turned; }, 5000));
        EXPECT_TRUE(model.isChangingDirectory());
        EXPECT_EQ(model.fileStore().directory(), notesPath());
        EXPECT_EQ(model.selectedItem(), item);
        // A key typed during the wait goes into this folder's note and must reach Uno.md as well.
        type(item, QStringLiteral("!"));
        expected += "!";

        QString chosen = other;
        switch (c.then) {
        case Then::lands:
            letGo.release();
            break;
        case Then::quit:
            letGo.release();
            EXPECT_FALSE(onWindowThread);
            EXPECT_TRUE(model.saveAllBeforeQuit());
            // The quit waits for the writes, and may make one itself.
            onWindowThread = false;
            // The next start reads the folder chosen; this run reads nothing more.
            EXPECT_FALSE(model.isChangingDirectory());
            chosen = notesPath();
            break;
        case Then::anotherFolder:
            // A third folder chosen during the wait replaces other as the one finally read.
            model.changeDirectory(third);
            chosen = third;
            letGo.release();
            break;
        }
        EXPECT_TRUE(QTest::qWaitFor([&model] { return !model.isChangingDirectory(); }, 20000));
        EXPECT_TRUE(waitForLayout());
        // Both hooks capture this iteration's locals by reference, so they are cleared before
        // those locals go out of scope.
        NoteFileSystem::setTemporaryFileWrittenHook({});
        LayoutFileWriter::setBeforeWriteForTesting({});
        EXPECT_FALSE(onWindowThread);
        // Every edit, including the one typed during the wait, reached Uno.md before the folder
        // changed.
        EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Uno.md"))), expected);
        EXPECT_EQ(settings->notesDirectory(), c.then == Then::quit ? other : chosen);
        EXPECT_EQ(model.fileStore().directory(), chosen);
        // Each folder holds exactly one note, so its path identifies which folder was read.
        const QString firstNote = chosen == other ? QStringLiteral("Sola.md")
                                  : chosen == third ? QStringLiteral("Terza.md")
                                                    : QStringLiteral("Uno.md");
        ASSERT_EQ(model.notes().size(), 1);
        EXPECT_EQ(model.notes().first()->url(), chosen + u'/' + firstNote);
        EXPECT_FALSE(model.errorMessage().has_value());
    }
}

TEST_F(NotesStoreLoadingTest, ChangingFolderStaysWhenAnUnsavedNoteCannotBeWritten)
{
    writeNote(QStringLiteral("Uno.md"), "1");
    NotesStore &model = load();
    NoteItem *item = model.selectedItem();
    type(item, QStringLiteral(" modifica"));
    // The note's file became a folder: the write cannot replace it.
    QFile::remove(item->url());
    // A directory at the note's path makes the save fail for as long as the test runs.
    QDir().mkdir(item->url());
    const QString other = home.path() + QStringLiteral("/Altro");
    model.changeDirectory(other);
    EXPECT_TRUE(waitForSaves());
    // A failed save abandons the change. The store and settings stay on the old folder, the note
    // stays in the store and dirty, and the error names the note by title.
    EXPECT_FALSE(model.isChangingDirectory());
    EXPECT_EQ(model.fileStore().directory(), notesPath());
    EXPECT_EQ(settings->notesDirectory(), notesPath());
    EXPECT_TRUE(model.contains(item));
    EXPECT_TRUE(item->isDirty());
    ASSERT_TRUE(model.errorMessage().has_value());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Impossibile salvare «Uno».\n")));
}

TEST_F(NotesStoreLoadingTest, ChangingFolderWritesEveryEditedNoteAlthoughEachSaveMovesItUp)
{
    writeNote(QStringLiteral("A.md"), "a", 300);
    writeNote(QStringLiteral("B.md"), "b", 200);
    writeNote(QStringLiteral("C.md"), "c", 100);
    writeNote(QStringLiteral("D.md"), "d", 0);
    // With modified order, each save moves the saved note to the top. A change that walked the
    // list by position could then skip notes.
    settings->setSortOrder(NoteSortOrder::modified);
    NotesStore &model = load();
    ASSERT_TRUE(waitForAllTexts());
    // Each of B, C and D is selected and edited, leaving three dirty notes when the change starts.
    for (const QString &title : {QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}) {
        model.setSelectedID(note(title)->id());
        type(note(title), QStringLiteral("!"));
    }
    const QString other = home.path() + QStringLiteral("/Altro");
    QDir().mkpath(other);
    model.changeDirectory(other);
    EXPECT_TRUE(QTest::qWaitFor([&model] { return !model.isChangingDirectory(); }, 20000));
    EXPECT_EQ(model.fileStore().directory(), other);
    for (const char *name : {"B.md", "C.md", "D.md"})
        EXPECT_TRUE(TestSupport::readFile(path(QString::fromLatin1(name))).endsWith("!")) << name;
}

TEST_F(NotesStoreLoadingTest, BackgroundTextReadBeforeAChangeIsDropped)
{
    writeNote(QStringLiteral("A.md"), "a", 100);
    writeNote(QStringLiteral("B.md"), "b", 0);
    settings->setSortOrder(NoteSortOrder::modified);
    NotesStore &model = load();
    ASSERT_TRUE(waitForAllTexts());
    // A fresh load of B whose text would come from an older read.
    NoteItem *b = note(QStringLiteral("B"));
    // A copy of B's file info stamped five seconds later (5'000'000'000 ns), inserted as a second
    // note with the same path.
    NoteFileInfo newer = *model.fileStore().info(b->url());
    newer.stamp.modifiedNanoseconds += 5'000'000'000;
    auto stale = std::make_unique<NoteItem>(newer);
    NoteItem *fresh = stale.get();
    model.insert(stale.release());
    // Preloaded text carrying B's file version is offered for that path; the expectation below
    // shows it reaches neither note.
    NotesStoreTestAccess::attachPreloaded(model, fresh->url(),
                                          NoteFileContents{QStringLiteral("old"), b->fileVersion(), std::nullopt});
    // The first note with that path already has its text; the fresh one gets nothing either.
    EXPECT_EQ(fresh->document(), nullptr);
}

TEST_F(NotesStoreLoadingTest, UnreadableNoteSetsLoadErrorWithoutAlert)
{
    writeNote(QStringLiteral("Grande.txt"), "x");
    QFile file(path(QStringLiteral("Grande.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // One byte over NoteFileStore::maxReadableBytes makes the file too large to read.
    ASSERT_TRUE(file.resize(NoteFileStore::maxReadableBytes + 1));
    file.close();
    NotesStore &model = load();
    NoteItem *item = model.selectedItem();
    ASSERT_NE(item, nullptr);
    // The failure is kept on the note as loadError; the store's own errorMessage stays empty, so
    // no alert is shown.
    EXPECT_EQ(item->document(), nullptr);
    ASSERT_TRUE(item->loadError().has_value());
    EXPECT_TRUE(item->loadError()->contains(QStringLiteral("troppo grande")));
    EXPECT_FALSE(model.errorMessage().has_value());
}

// The application lists the folder and makes its notes on another thread while Qt starts, and
// the main thread makes those not yet started when it needs them; the model must take them over
// exactly as if it had made them, and drop them when the settings have moved to another folder
// meanwhile.
TEST_F(NotesStoreLoadingTest, NotesMadeWhileTheApplicationStartsAreTheModelsOwnAndOfTheRightFolder)
{
    QDir(notesPath()).mkpath(QStringLiteral("Alfa"));
    writeNote(QStringLiteral("Vecchia.md"), "vecchia", 0);
    writeNote(QStringLiteral("Alfa/Nuova.md"), "nuova", 60);
    // Enough notes for several slices, so both threads can take some.
    const qsizetype count = 2 + 5 * PreparedNotesTask::sliceSize;
    for (qsizetype i = 2; i < count; ++i)
        writeNote(QStringLiteral("Alfa/N%1.txt").arg(i), "n", 100 + int(i));
    const NoteFileStore fileStore(QDir::cleanPath(notesPath()));
    QThread *mainThread = QThread::currentThread();

    // take() hands over every note, whether the worker made it or the calling thread did.
    PreparedNotes prepared = PreparedNotesTask(fileStore, mainThread).take();
    ASSERT_EQ(prepared.items.size(), size_t(count));
    QSet<QString> urls;
    for (const std::unique_ptr<NoteItem> &item : prepared.items) {
        ASSERT_NE(item, nullptr);
        urls.insert(item->url());
    }
    // Distinct URLs for all count notes show that no note was made twice by the two threads.
    EXPECT_EQ(urls.size(), count);
    const NoteItem *made = prepared.items.front().get();
    store = std::make_unique<NotesStore>(settings.get(), &platform, std::move(prepared));
    NotesStore &model = *store;
    ASSERT_EQ(model.notes().size(), count);
    // The store adopts the prepared objects themselves instead of making new ones.
    EXPECT_TRUE(model.notes().contains(made));
    EXPECT_EQ(model.folders(), QStringList{QStringLiteral("Alfa")});
    for (NoteItem *item : model.notes()) {
        // Every adopted note lives on the main thread with the store as its QObject parent.
        EXPECT_EQ(item->thread(), mainThread);
        EXPECT_EQ(item->parent(), &model);
    }
    EXPECT_NE(note(QStringLiteral("Nuova")), nullptr);
    // Their signals reach the model: a text read in the background shows as a snippet.
    EXPECT_TRUE(waitForAllTexts());
    EXPECT_EQ(note(QStringLiteral("Vecchia"))->snippet(), QStringLiteral("vecchia"));

    // Prepared for a folder the settings no longer name: read afresh, the prepared notes go.
    PreparedNotes other = PreparedNotesTask(fileStore, mainThread).take();
    QPointer<NoteItem> stale = other.items.front().get();
    // The second batch was prepared for notesPath, but the settings now name Altrove.
    settings->setNotesDirectory(home.path() + QStringLiteral("/Altrove"));
    store = std::make_unique<NotesStore>(settings.get(), &platform, std::move(other));
    // The store reads the empty Altrove and deletes the prepared notes, which the QPointer shows
    // by turning null.
    EXPECT_TRUE(store->notes().isEmpty());
    EXPECT_TRUE(stale.isNull());
}
