#include "tests/support/NotesStoreFixture.h"

#include "Model/EditorAccess.h"
#include "QuilloryCore/Files/NoteFileSystem.h"
#include <QDir>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>

using namespace std::chrono_literals;

namespace {
// A note whose text the save puts together on its thread from the text the save before wrote
// and the stretches edited since: the window spends only the edited stretches.
constexpr qsizetype longNoteLength = 64 * 1024;
} // namespace

using NotesStoreAutosaveTest = NotesStoreFixture;

TEST_F(NotesStoreAutosaveTest, BurstOfKeystrokesIsOneWriteHalfASecondAfterTheLast)
{
    writeNote(QStringLiteral("Uno.md"), "ciao");
    NotesStore &model = load();
    NoteItem *item = model.selectedItem();
    const QDateTime known = item->knownModificationDate();
    for (int i = 0; i < 10; ++i) {
        type(item, QStringLiteral("!"));
        platform.advance(100ms);
        EXPECT_TRUE(item->isDirty());
    }
    EXPECT_EQ(TestSupport::readFile(item->url()), QByteArray("ciao"));
    platform.advance(399ms);
    EXPECT_TRUE(waitForSaves());
    EXPECT_TRUE(item->isDirty());
    EXPECT_EQ(TestSupport::readFile(item->url()), QByteArray("ciao"));
    platform.advance(1ms);
    EXPECT_TRUE(waitForSaves());
    EXPECT_FALSE(item->isDirty());
    EXPECT_EQ(TestSupport::readFile(item->url()), QByteArray("ciao!!!!!!!!!!"));
    EXPECT_NE(item->knownModificationDate(), known);
    EXPECT_EQ(item->modified(), item->knownModificationDate());
    EXPECT_EQ(item->snippet(), QStringLiteral("ciao!!!!!!!!!!"));
}

// On a disk busy with other programs' writes, syncing a note of a few bytes took a second: every
// save the window starts writes on a thread of its own, a short note's too. While the disk holds
// the write, the window's thread goes on turning and keys go in; once let go, the file holds the
// text the save took, then the keys typed meanwhile.
TEST_F(NotesStoreAutosaveTest, WhileTheDiskHoldsAShortNotesWriteTheWindowGoesOn)
{
    const struct
    {
        const char *label;
        std::function<void(NotesStore &, NoteItem *)> startSave;
        const char *savedAs;
    } cases[] = {
        {"autosave", [this](NotesStore &, NoteItem *) { platform.advance(500ms); }, "Uno.md"},
        {"save command", [](NotesStore &model, NoteItem *item) { model.saveBesideWindow(item); }, "Uno.md"},
        {"another window", [](NotesStore &model, NoteItem *) { EXPECT_TRUE(model.saveAllBesideWindow()); }, "Uno.md"},
        {"leaving the note",
         [this](NotesStore &model, NoteItem *) {
             model.setSelectedID(note(QStringLiteral("Altra"))->id());
             platform.advance(0ms);
         },
         "Uno.md"},
        // Renamed once its text is on disk, the keys typed meanwhile included.
        {"rename", [](NotesStore &model, NoteItem *item) { model.rename(item, QStringLiteral("Nuovo")); }, "Nuovo.md"},
        {"format", [](NotesStore &model, NoteItem *item) { model.changeFormat(item, NoteFormat::plain); }, "Uno.txt"},
    };
    QThread *const windowThread = QThread::currentThread();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        store.reset();
        QDir(notesPath()).removeRecursively();
        writeNote(QStringLiteral("Uno.md"), "ciao", 10);
        writeNote(QStringLiteral("Altra.md"), "altra", 0);
        NotesStore &model = load();
        NoteItem *item = note(QStringLiteral("Uno"));
        model.setSelectedID(item->id());
        ASSERT_NE(item->document(), nullptr);

        QSemaphore writing;
        QSemaphore letGo;
        std::atomic_bool onWindowThread = false;
        std::atomic_int writes = 0;
        NoteFileSystem::setTemporaryFileWrittenHook([&, url = item->url()](const QString &target) {
            if (target != url || writes++ > 0)
                return;
            // Held there, the window would wait as long: it is told, and let go at once.
            if (QThread::currentThread() == windowThread) {
                onWindowThread = true;
                return;
            }
            writing.release();
            letGo.tryAcquire(1, 20000);
        });
        type(item, QStringLiteral(" mondo"));
        c.startSave(model, item);
        ASSERT_FALSE(onWindowThread);
        ASSERT_TRUE(writing.tryAcquire(1, 20000));

        // The write is held: timers fire, keys go in, nothing is on disk yet.
        bool turned = false;
        QTimer::singleShot(10ms, [&turned] { turned = true; });
        EXPECT_TRUE(QTest::qWaitFor([&turned] { return turned; }, 5000));
        type(item, QStringLiteral("!"));
        EXPECT_TRUE(item->isDirty());
        EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Uno.md"))), QByteArray("ciao"));

        letGo.release();
        EXPECT_TRUE(waitForSaves());
        NoteFileSystem::setTemporaryFileWrittenHook({});
        EXPECT_EQ(item->url(), path(QString::fromLatin1(c.savedAs)));
        if (item->url() == path(QStringLiteral("Uno.md"))) {
            EXPECT_EQ(TestSupport::readFile(item->url()), QByteArray("ciao mondo"));
            EXPECT_TRUE(item->isDirty());
            platform.advance(500ms);
            EXPECT_TRUE(waitForSaves());
        }
        EXPECT_FALSE(item->isDirty());
        EXPECT_EQ(TestSupport::readFile(item->url()), QByteArray("ciao mondo!"));
        EXPECT_EQ(QDir(notesPath()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("Altra.md"), QString::fromLatin1(c.savedAs)}));
        EXPECT_FALSE(model.errorMessage().has_value());
    }
}

// A long text the program puts in whole off screen (a reformat, a box ticked in the preview) goes
// into the document a slice per turn. Its autosave waits beside the window for the last slice
// instead of reading the rest out and writing it on the window's thread; the file never holds a
// part of it, and a quit meanwhile writes it whole.
TEST_F(NotesStoreAutosaveTest, TheAutosaveOfATextStillGoingInWaitsForItsLastSliceBesideTheWindow)
{
    const QString longText = QStringLiteral("{\"riga\": 1}\n").repeated(NoteDocument::sliceBuildLength / 4);
    ASSERT_GT(longText.size(), 2 * NoteDocument::sliceBuildLength);
    const struct
    {
        const char *label;
        std::function<void(NotesStore &, NoteItem *)> end;
    } cases[] = {
        {"the last slice goes in",
         [](NotesStore &, NoteItem *item) {
             EXPECT_TRUE(QTest::qWaitFor([item] { return !item->isDirty(); }, 20000));
         }},
        {"a quit", [](NotesStore &model, NoteItem *) { EXPECT_TRUE(model.saveAllBeforeQuit()); }},
    };
    QThread *const windowThread = QThread::currentThread();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        store.reset();
        QDir(notesPath()).removeRecursively();
        writeNote(QStringLiteral("Uno.md"), "ciao");
        NotesStore &model = load();
        NoteItem *item = note(QStringLiteral("Uno"));
        ASSERT_NE(item->document(), nullptr);
        std::atomic_bool onWindowThread = false;
        NoteFileSystem::setTemporaryFileWrittenHook([&, url = item->url()](const QString &target) {
            if (target == url && QThread::currentThread() == windowThread)
                onWindowThread = true;
        });
        model.replaceText(item, longText);
        ASSERT_FALSE(item->builtDocument()->isComplete());
        platform.advance(500ms);
        EXPECT_FALSE(onWindowThread);
        EXPECT_EQ(TestSupport::readFile(item->url()), QByteArray("ciao"));

        c.end(model, item);
        EXPECT_TRUE(waitForSaves());
        NoteFileSystem::setTemporaryFileWrittenHook({});
        EXPECT_FALSE(item->isDirty());
        EXPECT_EQ(TestSupport::readFile(item->url()), longText.toUtf8());
        EXPECT_FALSE(model.errorMessage().has_value());
    }
}

TEST_F(NotesStoreAutosaveTest, EachNoteHasItsOwnTimerAndLeavingANoteSavesIt)
{
    writeNote(QStringLiteral("A.md"), "a", 10);
    writeNote(QStringLiteral("B.md"), "b", 0);
    settings->setSortOrder(NoteSortOrder::modified);
    NotesStore &model = load();
    NoteItem *a = note(QStringLiteral("A"));
    NoteItem *b = note(QStringLiteral("B"));
    ASSERT_EQ(model.selectedItem(), a);
    type(a, QStringLiteral("1"));
    platform.advance(200ms);
    model.setSelectedID(b->id());
    ASSERT_NE(b->document(), nullptr);
    type(b, QStringLiteral("2"));
    platform.advance(0ms); // the save that follows the selection change
    EXPECT_TRUE(waitForSaves());
    EXPECT_FALSE(a->isDirty());
    EXPECT_TRUE(b->isDirty());
    platform.advance(500ms);
    EXPECT_TRUE(waitForSaves());
    EXPECT_FALSE(b->isDirty());
    EXPECT_EQ(TestSupport::readFile(a->url()), QByteArray("a1"));
    EXPECT_EQ(TestSupport::readFile(b->url()), QByteArray("b2"));
}

TEST_F(NotesStoreAutosaveTest, FailedWriteKeepsTheNoteDirtyAndTypingTriesAgain)
{
    writeNote(QStringLiteral("Uno.md"), "x");
    NotesStore &model = load();
    NoteItem *item = model.selectedItem();
    QFile::remove(item->url());
    QDir().mkdir(item->url());
    type(item, QStringLiteral("y"));
    platform.advance(500ms);
    EXPECT_TRUE(waitForSaves());
    EXPECT_TRUE(item->isDirty());
    ASSERT_TRUE(model.errorMessage().has_value());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Impossibile salvare «Uno».\n")));
    QDir().rmdir(item->url());
    model.setErrorMessage(std::nullopt);
    type(item, QStringLiteral("z"));
    platform.advance(500ms);
    EXPECT_TRUE(waitForSaves());
    EXPECT_FALSE(item->isDirty());
    EXPECT_EQ(TestSupport::readFile(item->url()), QByteArray("xyz"));
}

TEST_F(NotesStoreAutosaveTest, CrlfFileStaysCrlf)
{
    writeNote(QStringLiteral("Win.txt"), "uno\r\ndue\xC2\xA0tre\r\n");
    NotesStore &model = load();
    type(model.selectedItem(), QStringLiteral("quattro"));
    platform.advance(500ms);
    EXPECT_TRUE(waitForSaves());
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Win.txt"))),
              QByteArray("uno\r\ndue\xC2\xA0tre\r\nquattro"));
}

TEST_F(NotesStoreAutosaveTest, SortedByModificationASavedNoteMovesUp)
{
    writeNote(QStringLiteral("Nuova.md"), "n", 100);
    writeNote(QStringLiteral("Vecchia.md"), "v", 0);
    settings->setSortOrder(NoteSortOrder::modified);
    NotesStore &model = load();
    ASSERT_EQ(titles(model.notes()), (QStringList{QStringLiteral("Nuova"), QStringLiteral("Vecchia")}));
    NoteItem *old = note(QStringLiteral("Vecchia"));
    model.ensureLoaded(old);
    type(old, QStringLiteral("!"));
    platform.advance(500ms);
    EXPECT_TRUE(waitForSaves());
    EXPECT_EQ(titles(model.notes()), (QStringList{QStringLiteral("Vecchia"), QStringLiteral("Nuova")}));
}

TEST_F(NotesStoreAutosaveTest, PastedJsonInEmptyMarkdownNoteBecomesJson)
{
    writeNote(QStringLiteral("Vuota.md"), "");
    NotesStore &model = load();
    NoteItem *item = model.selectedItem();
    type(item, QStringLiteral("{\"a\": [1, 2]}"));
    model.textDidChange(item, item->document(), true);
    // The name changes once the edit is on disk.
    EXPECT_TRUE(waitForSaves());
    EXPECT_EQ(item->format(), NoteFormat::json);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Vuota.json"))));
    EXPECT_EQ(TestSupport::readFile(item->url()), QByteArray("{\"a\": [1, 2]}"));
    settings->setAutoDetectFormat(false);
    writeNote(QStringLiteral("Altra.md"), "");
}

namespace {
class ShownDocument final : public EditorAccess
{
public:
    QTextDocument *document = nullptr;
    QTextDocument *shownDocument() const override { return document; }
    TextRange selectedRange() const override { return {}; }
};
} // namespace

TEST_F(NotesStoreAutosaveTest, ReplacingTextIsOneUndoStepOnScreenAndClearsHistoryOffScreen)
{
    writeNote(QStringLiteral("Dati.json"), "{\"a\":1}");
    NotesStore &model = load();
    NoteItem *item = model.selectedItem();
    ShownDocument editor;
    model.setEditorAccess(&editor);

    editor.document = item->document()->textDocument();
    model.replaceText(item, QStringLiteral("{\n  \"a\": 1\n}"));
    EXPECT_EQ(item->revision(), 1);
    EXPECT_TRUE(item->isDirty());
    editor.document->undo();
    EXPECT_EQ(item->document()->text(), QStringLiteral("{\"a\":1}"));

    editor.document = nullptr;
    model.replaceText(item, QStringLiteral("[]"));
    EXPECT_EQ(item->revision(), 2);
    EXPECT_FALSE(item->document()->textDocument()->isUndoAvailable());
    platform.advance(500ms);
    EXPECT_TRUE(waitForSaves());
    EXPECT_EQ(TestSupport::readFile(item->url()), QByteArray("[]"));
}

TEST_F(NotesStoreAutosaveTest, ANoteIsSavedInTheEncodingItWasReadIn)
{
    writeNote(QStringLiteral("Vecchia.txt"), "Perch\xE9 \x93no\x94?\r\nSeconda riga\r\n");
    NotesStore &model = load();
    NoteItem *item = model.selectedItem();
    ASSERT_EQ(item->document()->text(), QStringLiteral("Perché “no”?\nSeconda riga\n"));
    type(item, QStringLiteral("caffè"));
    platform.advance(500ms);
    EXPECT_TRUE(waitForSaves());
    EXPECT_EQ(TestSupport::readFile(item->url()), QByteArray("Perch\xE9 \x93no\x94?\r\nSeconda riga\r\ncaff\xE8"));
    // A letter the code page lacks: the whole note becomes UTF-8, and stays so.
    type(item, QStringLiteral(" ✓"));
    platform.advance(500ms);
    EXPECT_TRUE(waitForSaves());
    EXPECT_EQ(TestSupport::readFile(item->url()),
              QStringLiteral("Perché “no”?\r\nSeconda riga\r\ncaffè ✓").toUtf8());
}

// A long note (its text put together on the save's thread), in CRLF with a letter beyond
// Latin-1, shown with its whole text in its document.
class LongNoteAutosaveTest : public NotesStoreFixture
{
protected:
    NoteItem *openLongNote(const QString &relative = QStringLiteral("Lunga.txt"))
    {
        const QByteArray line = "una riga di un appunto molto lungo, “città”\r\n";
        for (qsizetype length = 0; length <= longNoteLength;
             length += QString::fromUtf8(line).size() - 1)
            text += line;
        writeNote(relative, text);
        load();
        NoteItem *item = note(QStringLiteral("Lunga"));
        if (!waitForAllTexts() || !item || !item->document())
            return nullptr;
        item->document()->complete();
        return item;
    }
    QByteArray text;
};

TEST_F(LongNoteAutosaveTest, ItIsWrittenBesideTheWindowAndEditsMeanwhileFollow)
{
    NoteItem *item = openLongNote();
    ASSERT_NE(item, nullptr);
    type(item, QStringLiteral("uno"));
    platform.advance(500ms);
    // The timer returned with the file still being written: the window goes on.
    EXPECT_TRUE(item->isDirty());
    type(item, QStringLiteral(" due"));
    store->finishSavesInFlight();
    EXPECT_EQ(TestSupport::readFile(item->url()), text + "uno");
    EXPECT_TRUE(item->isDirty());

    // The next save starts from the one before and waits for it; quitting waits for both.
    platform.advance(500ms);
    type(item, QStringLiteral(" tre"));
    platform.advance(500ms);
    EXPECT_TRUE(store->saveAll());
    EXPECT_FALSE(item->isDirty());
    EXPECT_EQ(TestSupport::readFile(item->url()), text + "uno due tre");
    EXPECT_EQ(item->snippet(), QStringLiteral("una riga di un appunto molto lungo, “città”"));
    EXPECT_FALSE(store->errorMessage().has_value());
}

// Qt paints large areas on its own pool's threads and the window waits for them: the folder's
// texts are read, and a long note saved, while every one of those threads is busy with long work.
TEST_F(LongNoteAutosaveTest, TheFolderIsReadAndALongNoteSavedWithoutQtsPool)
{
    const TestSupport::BusyQtPool qtPool;
    ASSERT_TRUE(qtPool.isBusy());
    writeNote(QStringLiteral("Breve.txt"), "breve", 100);
    NoteItem *item = openLongNote();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(note(QStringLiteral("Breve"))->plainText(), QStringLiteral("breve"));
    type(item, QStringLiteral("uno"));
    platform.advance(500ms);
    // Written on another thread: its outcome comes through the event loop.
    EXPECT_TRUE(item->isDirty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !item->isDirty(); }, 20000));
    EXPECT_EQ(TestSupport::readFile(item->url()), text + "uno");
    EXPECT_TRUE(qtPool.holdsEveryThread());
}

// Each save of a long note starts from the text the one before wrote: once the note's own copy
// of that text is stale, the save is its only holder and edits it where it is, so a pause in
// the typing never fills fresh memory the size of the note.
TEST_F(LongNoteAutosaveTest, ASaveEditsTheTextTheSaveBeforeWroteInPlace)
{
    const QByteArray line = "una riga di un appunto molto lungo, caff\xC3\xA8\n";
    for (qsizetype length = 0; length <= longNoteLength; length += line.size() - 1)
        text += line;
    writeNote(QStringLiteral("Lunga.txt"), text);
    NotesStore &model = load();
    ASSERT_TRUE(waitForAllTexts());
    NoteItem *item = model.selectedItem();
    ASSERT_NE(item->document(), nullptr);
    item->document()->complete();
    type(item, QStringLiteral("!!"));
    platform.advance(500ms);
    store->finishSavesInFlight();
    ASSERT_FALSE(item->isDirty());
    ASSERT_TRUE(item->text().isLatin1());
    const char *const written = item->text().latin1().constData();

    QTextCursor cursor(item->document()->textDocument());
    cursor.movePosition(QTextCursor::End);
    cursor.deletePreviousChar();
    platform.advance(500ms);
    store->finishSavesInFlight();
    EXPECT_FALSE(item->isDirty());
    EXPECT_EQ(TestSupport::readFile(item->url()), text + "!");
    EXPECT_EQ(item->text().latin1().constData(), written);
    EXPECT_EQ(item->text().toString(), QString::fromUtf8(text + "!"));
}

// A note of one long line (minified JSON), which its document holds as blocks that continue one
// another: words typed at its start are being written when more are typed at its end, and the
// user quits while that save still writes or once it is done, before the next is due. The save
// at quit starts from the text the one before wrote and the stretch typed since, at the other
// end of the line: the file gets every word.
TEST_F(LongNoteAutosaveTest, AQuitRightAfterASaveOfALongLineSavesTheWordsTypedWhileItWrote)
{
    QByteArray line = "[";
    // Long enough for a hundred blocks and more.
    while (line.size() <= 1'000'000)
        line += R"({"id":7,"nome":"voce","attiva":true},)";
    line += "{}]";
    writeNote(QStringLiteral("Dati.json"), line);
    NotesStore &model = load();
    ASSERT_TRUE(waitForAllTexts());
    NoteItem *item = model.selectedItem();
    item->document()->complete();
    ASSERT_GT(item->document()->textDocument()->blockCount(), 100);

    for (const bool quitWhileWriting : {true, false}) {
        SCOPED_TRACE(quitWhileWriting ? "quit while it writes" : "quit once it wrote");
        QTextCursor start(item->document()->textDocument());
        start.insertText(QStringLiteral("INIZIO"));
        platform.advance(500ms);
        type(item, QStringLiteral("FINE"));
        if (!quitWhileWriting) {
            store->finishSavesInFlight();
            EXPECT_TRUE(item->isDirty());
        }
        EXPECT_TRUE(store->saveAll());
        EXPECT_FALSE(item->isDirty());
        line = "INIZIO" + line + "FINE";
        EXPECT_EQ(TestSupport::readFile(item->url()), line);
        EXPECT_EQ(item->text().toString().toUtf8(), line);
    }
}

TEST_F(LongNoteAutosaveTest, TheFolderEventOfItsWriteIsKnownAsOurOwn)
{
    NoteItem *item = openLongNote();
    ASSERT_NE(item, nullptr);
    type(item, QStringLiteral("!"));
    platform.advance(500ms);
    // The event can come before the save has told the version it wrote.
    NotesStoreTestAccess::folderReported(*store, notesPath(), {QStringLiteral("Lunga.txt")});
    QSignalSpy sections(store.get(), &NotesStore::sidebarSectionsChanged);
    QTest::qWait(150);
    store->finishSavesInFlight();
    platform.advance(250ms);
    EXPECT_FALSE(item->isDirty());
    EXPECT_EQ(sections.count(), 0);
    EXPECT_EQ(item->revision(), 0);
    EXPECT_EQ(QDir(notesPath()).entryList(QDir::Files), QStringList{QStringLiteral("Lunga.txt")});
    EXPECT_FALSE(store->errorMessage().has_value());
}

TEST_F(LongNoteAutosaveTest, AFailedWriteIsToldAndTriedAgain)
{
    NoteItem *item = openLongNote();
    ASSERT_NE(item, nullptr);
    QFile::remove(item->url());
    QDir().mkdir(item->url());
    type(item, QStringLiteral("!"));
    platform.advance(500ms);
    store->finishSavesInFlight();
    EXPECT_TRUE(item->isDirty());
    ASSERT_TRUE(store->errorMessage().has_value());
    EXPECT_TRUE(store->errorMessage()->startsWith(QStringLiteral("Impossibile salvare «Lunga».\n")));
    QDir().rmdir(item->url());
    platform.advance(NotesStore::saveRetryDelay);
    store->finishSavesInFlight();
    EXPECT_FALSE(item->isDirty());
    EXPECT_EQ(TestSupport::readFile(item->url()), text + "!");
}

// The Save command returns while a long note is still being written: the note shows as saved
// once the file holds its text, and a write that fails is told as the autosave's is.
TEST_F(LongNoteAutosaveTest, TheSaveCommandWritesBesideTheWindowAndTellsTheOutcome)
{
    NoteItem *item = openLongNote();
    ASSERT_NE(item, nullptr);
    QFile::remove(item->url());
    QDir().mkdir(item->url());
    type(item, QStringLiteral("!"));
    store->saveBesideWindow(item);
    EXPECT_TRUE(item->isDirty());
    EXPECT_FALSE(store->errorMessage().has_value());
    store->finishSavesInFlight();
    EXPECT_TRUE(item->isDirty());
    ASSERT_TRUE(store->errorMessage().has_value());
    EXPECT_TRUE(store->errorMessage()->startsWith(QStringLiteral("Impossibile salvare «Lunga».\n")));

    QDir().rmdir(item->url());
    type(item, QStringLiteral("?"));
    store->saveBesideWindow(item);
    EXPECT_TRUE(item->isDirty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !item->isDirty(); }, 20000));
    EXPECT_EQ(TestSupport::readFile(item->url()), text + "!?");
}

// Renaming, moving or trashing a long note while its save writes waits for the write without
// holding the window; the edits typed meanwhile are written first, and nothing is written at the
// old place once the file has gone. The quit finishes the waiting command as well.
TEST_F(LongNoteAutosaveTest, ACommandOnItsFileWaitsForTheWriteAndKeepsEveryEdit)
{
    struct Case
    {
        const char *label;
        std::function<void(NotesStore &, NoteItem *)> command;
        QString newPath;
    };
    const QString trash = home.path() + QStringLiteral("/.local/share/Trash/files/Lunga.txt");
    const Case cases[] = {
        {"rename", [](NotesStore &model, NoteItem *item) { model.rename(item, QStringLiteral("Nuova")); },
         path(QStringLiteral("Nuova.txt"))},
        {"move", [](NotesStore &model, NoteItem *item) { model.move({item}, QStringLiteral("Cartella")); },
         path(QStringLiteral("Cartella/Lunga.txt"))},
        {"drop in a folder",
         [](NotesStore &model, NoteItem *item) { model.place({item}, QStringLiteral("Cartella"), nullptr); },
         path(QStringLiteral("Cartella/Lunga.txt"))},
        {"format", [](NotesStore &model, NoteItem *item) { model.changeFormat(item, NoteFormat::markdown); },
         path(QStringLiteral("Lunga.md"))},
        {"trash", [](NotesStore &model, NoteItem *item) { model.moveToTrash({item}); }, trash},
    };
    for (const bool quitting : {false, true}) {
        for (const Case &test : cases) {
            SCOPED_TRACE(std::string(test.label) + (quitting ? ", then quit" : ""));
            QDir(notesPath()).removeRecursively();
            QDir(home.path() + QStringLiteral("/.local/share/Trash")).removeRecursively();
            QDir().mkpath(path(QStringLiteral("Cartella")));
            text.clear();
            store.reset();
            NoteItem *item = openLongNote();
            ASSERT_NE(item, nullptr);
            type(item, QStringLiteral("uno"));
            platform.advance(500ms);
            type(item, QStringLiteral(" due"));
            test.command(*store, item);
            // Asked while the file is being written: nothing has moved yet.
            EXPECT_TRUE(QFile::exists(path(QStringLiteral("Lunga.txt"))));
            if (quitting)
                EXPECT_TRUE(store->saveAllBeforeQuit());
            else
                store->finishSavesInFlight();
            EXPECT_EQ(TestSupport::readFile(test.newPath), text + "uno due");
            EXPECT_FALSE(QFile::exists(path(QStringLiteral("Lunga.txt"))));
            EXPECT_FALSE(store->errorMessage().has_value());
            if (test.newPath == trash) {
                EXPECT_FALSE(store->contains(item));
                continue;
            }
            EXPECT_FALSE(item->isDirty());
            EXPECT_EQ(item->url(), test.newPath);
            // The next edit goes to the new place only.
            type(item, QStringLiteral(" tre"));
            EXPECT_TRUE(store->saveAll());
            EXPECT_EQ(TestSupport::readFile(test.newPath), text + "uno due tre");
            EXPECT_FALSE(QFile::exists(path(QStringLiteral("Lunga.txt"))));
        }
    }
}

// The commands that touched the notes folder waited on the window's thread for a long note's
// write, a few tenths of a second for 32 MiB. Each now returns while the write is held on its
// thread; what touches the folder being written runs once the write has ended, with every edit
// on disk at the right place; the rest goes at once. A quit meanwhile finishes everything.
TEST_F(LongNoteAutosaveTest, FolderCommandsAndNewNotesGoOnWhileItsWriteIsHeld)
{
    struct Case
    {
        const char *label;
        std::function<void(NotesStore &)> command;
        // What the command has done while the write is held, and once it has ended.
        std::function<void(NotesStore &)> whileHeld;
        std::function<void(NotesStore &, NoteItem *)> afterwards;
        // Where the long note's file is in the end (none: in the Trash).
        std::optional<QString> longNotePath;
    };
    const QString inTrash = home.path() + QStringLiteral("/.local/share/Trash/files/Cartella/Lunga.txt");
    const QString outside = home.path() + QStringLiteral("/Importata.txt");
    ASSERT_TRUE(TestSupport::writeFile(outside, "importata"));
    const auto exists = [this](const char *relative) { return QFile::exists(path(QString::fromUtf8(relative))); };
    const Case cases[] = {
        // Asked twice: the sidebar shows the old name until the first has run.
        {"rename its folder",
         [](NotesStore &model) {
             model.renameFolder(QStringLiteral("Cartella"), QStringLiteral("Nuova"));
             model.renameFolder(QStringLiteral("Cartella"), QStringLiteral("Nuova"));
         },
         [&](NotesStore &model) {
             EXPECT_TRUE(exists("Cartella/Lunga.txt"));
             EXPECT_EQ(model.folders(), (QStringList{QStringLiteral("Altra"), QStringLiteral("Cartella")}));
         },
         [&](NotesStore &model, NoteItem *) {
             EXPECT_FALSE(exists("Cartella"));
             EXPECT_EQ(model.folders(), (QStringList{QStringLiteral("Altra"), QStringLiteral("Nuova")}));
         },
         path(QStringLiteral("Nuova/Lunga.txt"))},
        {"delete its folder, keeping the notes",
         [](NotesStore &model) { model.deleteFolder(QStringLiteral("Cartella"), true); },
         [&](NotesStore &) { EXPECT_TRUE(exists("Cartella/Lunga.txt")); },
         [&](NotesStore &model, NoteItem *) {
             EXPECT_FALSE(exists("Cartella"));
             EXPECT_EQ(model.folders(), QStringList{QStringLiteral("Altra")});
         },
         path(QStringLiteral("Lunga.txt"))},
        {"delete its folder with the notes",
         [](NotesStore &model) { model.deleteFolder(QStringLiteral("Cartella"), false); },
         [&](NotesStore &) { EXPECT_TRUE(exists("Cartella/Lunga.txt")); },
         [&](NotesStore &model, NoteItem *) { EXPECT_EQ(model.folders(), QStringList{QStringLiteral("Altra")}); },
         std::nullopt},
        {"delete another folder", [](NotesStore &model) { model.deleteFolder(QStringLiteral("Altra"), false); },
         [&](NotesStore &model) {
             EXPECT_FALSE(exists("Altra"));
             EXPECT_EQ(model.notes().size(), 1);
         },
         [](NotesStore &, NoteItem *) {}, path(QStringLiteral("Cartella/Lunga.txt"))},
        {"create a note", [](NotesStore &model) { model.createNote(std::nullopt); },
         [&](NotesStore &model) {
             ASSERT_NE(model.selectedItem(), nullptr);
             EXPECT_TRUE(QFile::exists(model.selectedItem()->url()));
             EXPECT_EQ(model.notes().size(), 3);
         },
         [](NotesStore &, NoteItem *) {}, path(QStringLiteral("Cartella/Lunga.txt"))},
        {"import a file",
         [&](NotesStore &model) {
             platform.importPanelAnswer = {outside};
             model.importFiles();
             model.finishFileWork();
         },
         [&](NotesStore &model) {
             EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Importata.txt"))), QByteArray("importata"));
             ASSERT_NE(model.selectedItem(), nullptr);
             EXPECT_EQ(model.selectedItem()->title(), QStringLiteral("Importata"));
         },
         [](NotesStore &, NoteItem *) {}, path(QStringLiteral("Cartella/Lunga.txt"))},
        {"re-read the folder",
         [&](NotesStore &model) {
             ASSERT_TRUE(TestSupport::writeFile(path(QStringLiteral("Da fuori.md")), "da fuori"));
             model.refreshFromDisk();
         },
         [&](NotesStore &model) {
             EXPECT_NE(note(QStringLiteral("Da fuori")), nullptr);
             EXPECT_EQ(model.notes().size(), 3);
         },
         [](NotesStore &, NoteItem *) {}, path(QStringLiteral("Cartella/Lunga.txt"))},
        {"switch to another window",
         [&](NotesStore &model) {
             type(note(QStringLiteral("Breve")), QStringLiteral(" e poi"));
             EXPECT_TRUE(model.saveAllBesideWindow());
         },
         [&](NotesStore &) {
             // Written beside the window too, while the other write is held.
             EXPECT_TRUE(QTest::qWaitFor([&] { return !note(QStringLiteral("Breve"))->isDirty(); }, 20000));
             EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Altra/Breve.md"))), "breve e poi");
         },
         [](NotesStore &, NoteItem *) {}, path(QStringLiteral("Cartella/Lunga.txt"))},
    };
    for (const bool quitting : {false, true}) {
        for (const Case &test : cases) {
            SCOPED_TRACE(std::string(test.label) + (quitting ? ", then quit" : ""));
            store.reset();
            QDir(notesPath()).removeRecursively();
            QDir(home.path() + QStringLiteral("/.local/share/Trash")).removeRecursively();
            QDir().mkpath(path(QStringLiteral("Cartella")));
            writeNote(QStringLiteral("Altra/Breve.md"), "breve", -100);
            text.clear();
            NoteItem *item = openLongNote(QStringLiteral("Cartella/Lunga.txt"));
            ASSERT_NE(item, nullptr);
            NotesStore &model = *store;

            // The write waits, with its bytes in its temporary file, until it is let go.
            QSemaphore writing;
            QSemaphore letGo;
            std::atomic_bool ended = false;
            NoteFileSystem::setTemporaryFileWrittenHook([&, url = item->url()](const QString &target) {
                if (target != url || ended)
                    return;
                writing.release();
                letGo.tryAcquire(1, 20000);
                ended = true;
            });
            type(item, QStringLiteral("uno"));
            platform.advance(500ms);
            ASSERT_TRUE(writing.tryAcquire(1, 20000));
            type(item, QStringLiteral(" due"));
            test.command(model);
            EXPECT_FALSE(ended);
            test.whileHeld(model);
            letGo.release();
            if (quitting) {
                EXPECT_TRUE(model.saveAllBeforeQuit());
            } else {
                // The write's end, then the autosave of the edit made meanwhile.
                model.finishSavesInFlight();
                platform.advance(500ms);
                model.finishSavesInFlight();
            }
            NoteFileSystem::setTemporaryFileWrittenHook({});

            EXPECT_FALSE(model.errorMessage().has_value()) << model.errorMessage().value_or(QString()).toStdString();
            EXPECT_EQ(TestSupport::readFile(test.longNotePath.value_or(inTrash)), text + "uno due");
            if (!test.longNotePath) {
                EXPECT_FALSE(model.contains(item));
                continue;
            }
            test.afterwards(model, item);
            ASSERT_TRUE(model.contains(item));
            EXPECT_EQ(item->url(), *test.longNotePath);
            // The next edit goes to that place only.
            type(item, QStringLiteral(" tre"));
            EXPECT_TRUE(model.saveAll());
            EXPECT_EQ(TestSupport::readFile(*test.longNotePath), text + "uno due tre");
            // A folder command's layout file may still be on its way through a hidden file of its own.
            ASSERT_TRUE(waitForLayout());
            EXPECT_EQ(QDir(notesPath()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".quillory-save")),
                      QStringList());
        }
    }
}
