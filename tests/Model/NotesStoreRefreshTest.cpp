#include "tests/support/NotesStoreFixture.h"

#include "QuilloryCore/Files/NoteFileSystem.h"

#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>

using namespace std::chrono_literals;

using NotesStoreRefreshTest = NotesStoreFixture;

namespace {
// Lets the real folder events arrive, then lets the fake clock run the refresh they scheduled.
void settle(FakePlatform &platform)
{
    QTest::qWait(150);
    platform.advance(250ms);
}
} // namespace

TEST_F(NotesStoreRefreshTest, AnotherProgramsAppendIsPickedUpAndOurOwnSaveIsNot)
{
    writeNote(QStringLiteral("Uno.md"), "prima");
    NotesStore &model = load();
    NoteItem *item = model.selectedItem();
    type(item, QStringLiteral(" riga"));
    platform.advance(500ms);
    // Folder events wait for the save to end: the refresh below would come after settle() did.
    EXPECT_TRUE(waitForSaves());
    settle(platform);
    EXPECT_EQ(item->revision(), 0);
    EXPECT_EQ(model.selectedItem(), item);

    // Another program appends in place, a second later.
    QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.01; printf '\\nnuova' >> '%1'; touch -d '+2 seconds' '%1'").arg(item->url())});
    settle(platform);
    EXPECT_EQ(model.selectedItem(), item);
    EXPECT_EQ(item->document()->text(), QStringLiteral("prima riga\nnuova"));
    EXPECT_EQ(item->revision(), 1);
    EXPECT_FALSE(item->document()->textDocument()->isUndoAvailable());
}

TEST_F(NotesStoreRefreshTest, AnotherProgramReplacingTheFileByRenameIsPickedUp)
{
    writeNote(QStringLiteral("Uno.md"), "prima");
    NotesStore &model = load();
    NoteItem *item = model.selectedItem();
    // The way editors save: a new file renamed over the old one, newer than our known date.
    QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"),
        QStringLiteral("printf 'riscritta' > '%1.tmp' && touch -d '+2 seconds' '%1.tmp' && mv '%1.tmp' '%1'").arg(item->url())});
    settle(platform);
    EXPECT_EQ(model.selectedItem(), item);
    EXPECT_EQ(item->document()->text(), QStringLiteral("riscritta"));
    EXPECT_EQ(item->snippet(), QStringLiteral("riscritta"));
}

TEST_F(NotesStoreRefreshTest, DateToleranceIsOneMillisecondToTheNanosecond)
{
    writeNote(QStringLiteral("Uno.md"), "uno");
    NotesStore &model = load();
    NoteItem *item = model.selectedItem();
    const qint64 known = item->fileVersion().stamp.modifiedNanoseconds;
    // Rewritten in place to the same length: only the time tells.
    const auto rewriteAt = [&](const QByteArray &bytes, qint64 nanoseconds) {
        ASSERT_TRUE(TestSupport::writeFile(item->url(), bytes));
        const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(nanoseconds / 1'000'000'000), long(nanoseconds % 1'000'000'000)}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(item->url()).constData(), times, 0), 0);
    };
    rewriteAt("due", known + 1'000'000);
    model.refreshFromDisk();
    EXPECT_EQ(item->document()->text(), QStringLiteral("uno"));
    rewriteAt("tre", known + 1'500'000);
    model.refreshFromDisk();
    EXPECT_EQ(item->document()->text(), QStringLiteral("tre"));
    EXPECT_EQ(item->fileVersion().stamp.modifiedNanoseconds, known + 1'500'000);
}

TEST_F(NotesStoreRefreshTest, UnsavedEditsWinOverAnOutsideChange)
{
    writeNote(QStringLiteral("Uno.md"), "uno");
    NotesStore &model = load();
    NoteItem *item = model.selectedItem();
    type(item, QStringLiteral("!"));
    writeNote(QStringLiteral("Uno.md"), "altro", 3600);
    model.refreshFromDisk();
    EXPECT_EQ(item->document()->text(), QStringLiteral("uno!"));
    platform.advance(500ms);
    EXPECT_TRUE(waitForSaves());
    EXPECT_EQ(TestSupport::readFile(item->url()), QByteArray("uno!"));
}

TEST_F(NotesStoreRefreshTest, DeletedSelectedNoteMovesTheSelection)
{
    writeNote(QStringLiteral("A.md"), "a", 10);
    writeNote(QStringLiteral("B.md"), "b", 0);
    settings->setSortOrder(NoteSortOrder::modified);
    NotesStore &model = load();
    NoteItem *a = note(QStringLiteral("A"));
    ASSERT_EQ(model.selectedItem(), a);
    QFile::remove(a->url());
    model.refreshFromDisk();
    ASSERT_EQ(model.notes().size(), 1);
    EXPECT_EQ(model.selectedItem()->title(), QStringLiteral("B"));
}

// A note with unsaved edits whose file another program removed is written back beside the window,
// as any save is; when its folder went too, before the refresh or while the write was on its way,
// it comes back in the notes folder.
TEST_F(NotesStoreRefreshTest, UnsavedNoteWhoseFileVanishesIsWrittenBackBesideTheWindowNotDropped)
{
    const struct
    {
        const char *label;
        const char *title;
        // Removed before the refresh.
        const char *removed;
        bool folderGoesDuringTheWrite;
        const char *writtenBack;
        std::optional<QString> folder;
    } cases[] = {
        {"its file", "Sola", "Sola.md", false, "Sola.md", std::nullopt},
        {"its file in a folder", "Dentro", "Cartella/Dentro.md", false, "Cartella/Dentro.md",
         QStringLiteral("Cartella")},
        {"its folder", "Dentro", "Cartella", false, "Dentro.md", std::nullopt},
        {"its folder while writing", "Dentro", "Cartella/Dentro.md", true, "Dentro.md", std::nullopt},
    };
    QThread *const windowThread = QThread::currentThread();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        store.reset();
        QDir(notesPath()).removeRecursively();
        QDir(notesPath()).mkpath(QStringLiteral("Cartella"));
        writeNote(QStringLiteral("Sola.md"), "sola", 10);
        writeNote(QStringLiteral("Cartella/Dentro.md"), "dentro", 0);
        NotesStore &model = load();
        NoteItem *item = note(QString::fromLatin1(c.title));
        model.ensureLoaded(item);
        model.setSelectedID(item->id());
        type(item, QStringLiteral(" modificata"));
        const QByteArray expected = item->title().toLower().toUtf8() + " modificata";

        std::atomic_bool onWindowThread = false;
        NoteFileSystem::setTemporaryFileWrittenHook([&, url = item->url()](const QString &target) {
            if (QThread::currentThread() == windowThread)
                onWindowThread = true;
            else if (c.folderGoesDuringTheWrite && target == url)
                QDir(path(QStringLiteral("Cartella"))).removeRecursively();
        });
        const QString removed = path(QString::fromLatin1(c.removed));
        ASSERT_TRUE(QFileInfo(removed).isDir() ? QDir(removed).removeRecursively() : QFile::remove(removed));
        model.refreshFromDisk();
        EXPECT_FALSE(onWindowThread);
        EXPECT_TRUE(model.contains(item));

        EXPECT_TRUE(waitForSaves());
        model.finishFileWork();
        NoteFileSystem::setTemporaryFileWrittenHook({});
        EXPECT_TRUE(model.contains(item));
        EXPECT_EQ(item->url(), path(QString::fromLatin1(c.writtenBack)));
        EXPECT_EQ(item->folder(), c.folder);
        EXPECT_EQ(TestSupport::readFile(item->url()), expected);
        EXPECT_FALSE(item->isDirty());
        EXPECT_FALSE(model.errorMessage().has_value());
    }
}

TEST_F(NotesStoreRefreshTest, NewFoldersAreAppendedInNaturalOrderAndWatched)
{
    QDir(notesPath()).mkpath(QStringLiteral("Zeta"));
    NotesStore &model = load();
    QDir(notesPath()).mkpath(QStringLiteral("cartella 10"));
    QDir(notesPath()).mkpath(QStringLiteral("Cartella 9"));
    model.refreshFromDisk();
    EXPECT_EQ(model.folders(), (QStringList{QStringLiteral("Zeta"), QStringLiteral("Cartella 9"), QStringLiteral("cartella 10")}));
    writeNote(QStringLiteral("Cartella 9/Nota.md"), "n");
    settle(platform);
    ASSERT_NE(note(QStringLiteral("Nota")), nullptr);
    EXPECT_EQ(note(QStringLiteral("Nota"))->folder(), QStringLiteral("Cartella 9"));
}

TEST_F(NotesStoreRefreshTest, BurstOfEventsIsOneRefresh)
{
    NotesStore &model = load();
    QSignalSpy changes(&model, &NotesStore::notesChanged);
    for (int i = 0; i < 20; ++i) {
        writeNote(QStringLiteral("N%1.md").arg(i), "x", i);
        QTest::qWait(5);
        platform.advance(10ms);
    }
    settle(platform);
    EXPECT_EQ(model.notes().size(), 20);
    EXPECT_EQ(changes.count(), 1);
}

// The refresh on every activation of the application mostly finds nothing new: then the
// sidebar keeps its sections instead of rebuilding every row. A date that changed still moves
// its note.
TEST_F(NotesStoreRefreshTest, AFullRefreshThatFindsNothingNewKeepsTheSections)
{
    writeNote(QStringLiteral("Uno.md"), "uno", 20);
    writeNote(QStringLiteral("Due.md"), "due", 10);
    settings->setSortOrder(NoteSortOrder::modified);
    NotesStore &model = load();
    ASSERT_TRUE(waitForAllTexts());
    const QStringList before = titles(model.visibleNotes());
    QSignalSpy sectionsChanged(&model, &NotesStore::sidebarSectionsChanged);
    model.refreshFromDisk();
    EXPECT_EQ(sectionsChanged.count(), 0);
    EXPECT_EQ(titles(model.visibleNotes()), before);

    // Due becomes the newest from outside.
    QFile file(note(QStringLiteral("Due"))->url());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    model.refreshFromDisk();
    EXPECT_GT(sectionsChanged.count(), 0);
    EXPECT_EQ(titles(model.visibleNotes()), (QStringList{QStringLiteral("Due"), QStringLiteral("Uno")}));
}

TEST_F(NotesStoreRefreshTest, ARefreshListedBeforeTheModelsOwnChangesDoesNotUndoThem)
{
    writeNote(QStringLiteral("Trash.md"), "via");
    writeNote(QStringLiteral("Vecchio.md"), "nome");
    writeNote(QStringLiteral("Salvata.md"), "prima");
    NotesStore &model = load();
    NoteItem *saved = note(QStringLiteral("Salvata"));
    model.ensureLoaded(saved);

    model.refreshFromDiskInBackground();
    model.waitForBackgroundListing();
    // The listing is taken; the model goes on before it is merged.
    model.moveToTrash({note(QStringLiteral("Trash"))});
    model.rename(note(QStringLiteral("Vecchio")), QStringLiteral("Nuovo"));
    model.createNote(std::nullopt);
    type(saved, QStringLiteral(" e dopo"));
    ASSERT_TRUE(model.save(saved));
    const QDateTime savedModified = saved->modified();
    const QStringList before = titles(model.notes());

    QSignalSpy finished(&model, &NotesStore::backgroundRefreshFinished);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(titles(model.notes()), before);
    EXPECT_EQ(note(QStringLiteral("Trash")), nullptr);
    EXPECT_EQ(note(QStringLiteral("Vecchio")), nullptr);
    EXPECT_NE(note(QStringLiteral("Nuovo")), nullptr);
    EXPECT_EQ(saved->modified(), savedModified);
    EXPECT_EQ(saved->document()->text(), QStringLiteral("prima e dopo"));
    EXPECT_FALSE(model.errorMessage().has_value());

    // What another program did meanwhile is still found.
    writeNote(QStringLiteral("Fuori.md"), "fuori");
    model.refreshFromDiskInBackground();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_NE(note(QStringLiteral("Fuori")), nullptr);
}

// On activation the folder is listed and compared on another thread; the main thread merges only
// what differs, and must end where a refresh on the main thread would.
TEST_F(NotesStoreRefreshTest, ABackgroundRefreshMergesExactlyWhatAnotherProgramChanged)
{
    writeNote(QStringLiteral("Uno.md"), "uno", 10);
    writeNote(QStringLiteral("Due.md"), "due", 20);
    writeNote(QStringLiteral("Tre.md"), "tre", 30);
    writeNote(QStringLiteral("Quattro.md"), "quattro", 40);
    settings->setSortOrder(NoteSortOrder::modified);
    NotesStore &model = load();
    ASSERT_TRUE(waitForAllTexts());
    QSignalSpy finished(&model, &NotesStore::backgroundRefreshFinished);
    QSignalSpy sectionsChanged(&model, &NotesStore::sidebarSectionsChanged);

    model.refreshFromDiskInBackground();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(sectionsChanged.count(), 0);

    // Another program rewrites Uno (now the newest), deletes Due, adds Cinque; Quattro, with
    // unsaved edits here, loses its file too.
    NoteItem *quattro = note(QStringLiteral("Quattro"));
    type(quattro, QStringLiteral(" e mezzo"));
    writeNote(QStringLiteral("Uno.md"), "uno riscritta", 100);
    writeNote(QStringLiteral("Cinque.md"), "cinque", 50);
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("Due.md"))));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("Quattro.md"))));

    model.refreshFromDiskInBackground();
    ASSERT_TRUE(finished.wait(5000));
    // Quattro, written back beside the window, is the newest once its save lands.
    EXPECT_TRUE(waitForSaves());
    EXPECT_EQ(titles(model.notes()), (QStringList{QStringLiteral("Quattro"), QStringLiteral("Uno"),
                                                  QStringLiteral("Cinque"), QStringLiteral("Tre")}));
    EXPECT_EQ(note(QStringLiteral("Uno"))->document()->text(), QStringLiteral("uno riscritta"));
    EXPECT_EQ(note(QStringLiteral("Due")), nullptr);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Quattro.md"))));
    EXPECT_EQ(quattro->document()->text(), QStringLiteral("quattro e mezzo"));
}

// Another program rewrites a long note: its text is read on another thread, and what happened to
// the note meanwhile decides what the read text becomes. Edits win as they would over any
// outside change (the other program's version is kept beside the note); a newer version wins
// over the one being read; a note renamed meanwhile takes its file's text from its new name; a
// note deleted meanwhile is gone for good.
TEST_F(NotesStoreRefreshTest, ALongNoteReadOnAnotherThreadTakesItsTextOnlyWhileStillAsItWas)
{
    const auto linesOf = [](const char *word) {
        QByteArray text;
        for (int i = 0; text.size() <= NoteDocument::sliceBuildLength * 3 / 2; ++i)
            text += word + QByteArray(" ") + QByteArray::number(i) + '\n';
        return text;
    };
    const QByteArray before = linesOf("vecchia");
    const QByteArray outside = linesOf("esterna");
    const QByteArray newest = linesOf("ultima");
    struct Case
    {
        const char *name;
        std::function<void(NotesStore &, NoteItem *)> meanwhile;
        // What the note holds in the end (empty: the note is gone), and under which title.
        QByteArray text;
        QString title;
        bool outsideVersionKept = false;
    };
    const Case cases[] = {
        {"nothing", [](NotesStore &, NoteItem *) {}, outside, QStringLiteral("Grande")},
        {"edited", [this](NotesStore &, NoteItem *item) { type(item, QStringLiteral("!")); }, before + '!',
         QStringLiteral("Grande"), true},
        {"changed again",
         [&](NotesStore &model, NoteItem *) {
             writeNote(QStringLiteral("Grande.txt"), newest, 7200);
             model.refreshFromDisk();
         },
         newest, QStringLiteral("Grande")},
        {"switched away",
         [this](NotesStore &model, NoteItem *) { model.setSelectedID(note(QStringLiteral("Piccola"))->id()); },
         outside, QStringLiteral("Grande")},
        {"renamed", [](NotesStore &model, NoteItem *item) { model.rename(item, QStringLiteral("Rinominata")); },
         outside, QStringLiteral("Rinominata")},
        {"deleted",
         [](NotesStore &model, NoteItem *item) {
             QFile::remove(item->url());
             model.refreshFromDisk();
         },
         {}, QStringLiteral("Grande")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &name : QDir(notesPath()).entryList(QDir::Files))
            QFile::remove(path(name));
        writeNote(QStringLiteral("Grande.txt"), before, 100);
        writeNote(QStringLiteral("Piccola.txt"), "piccola", 0);
        store.reset();
        NotesStore &model = load();
        ASSERT_TRUE(waitForAllTexts());
        NoteItem *item = note(QStringLiteral("Grande"));
        model.setSelectedID(item->id());
        ASSERT_EQ(item->document()->text().toUtf8(), before);

        writeNote(QStringLiteral("Grande.txt"), outside, 3600);
        model.refreshFromDisk();
        ASSERT_TRUE(model.isReloading(item));
        EXPECT_EQ(item->document()->text().toUtf8(), before);
        c.meanwhile(model, item);
        model.finishReloads();
        // The refresh a read dropped asks for, and the save of an edit.
        platform.advance(250ms);
        model.finishReloads();
        platform.advance(500ms);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.contains(item) || !item->isDirty(); }, 10000));

        if (c.text.isEmpty()) {
            EXPECT_EQ(note(c.title), nullptr);
            continue;
        }
        ASSERT_TRUE(model.contains(item));
        EXPECT_EQ(item->title(), c.title);
        EXPECT_EQ(item->document()->text().toUtf8(), c.text);
        EXPECT_EQ(TestSupport::readFile(item->url()), c.text);
        EXPECT_TRUE(item->snippet().startsWith(QString::fromUtf8(c.text.first(c.text.indexOf(' ')))));
        const QString kept = path(QStringLiteral("Grande (versione esterna).txt"));
        EXPECT_EQ(QFile::exists(kept), c.outsideVersionKept);
        if (c.outsideVersionKept)
            EXPECT_EQ(TestSupport::readFile(kept), outside);
        EXPECT_FALSE(model.isReloading(item));
    }
}
