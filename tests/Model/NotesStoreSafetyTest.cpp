/*
 * These tests check that NotesStore never loses a version when another program changes a note's
 * file. This covers a change under unsaved edits and a write landing while a save is in progress:
 * our text stays in the note, theirs goes to a copy named "(versione esterna)", and one alert is
 * set. They also check that a touch or an identical rewrite counts as no change, and that failing
 * saves are retried every five seconds and on retryFailedSaves with one alert per run of failures.
 * Leftover temporary save files are removed once a minute old. Time moves only through the
 * fixture's fake clock, except for the real wait that folder events need.
 */
#include "tests/support/NotesStoreFixture.h"

#include "QuilloryCore/Files/NoteFileSystem.h"

#include <QProcess>
#include <QSaveFile>
#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// Adds helpers for acting on the notes folder from outside the store and for letting its refreshes
// run.
class NotesStoreSafetyTest : public NotesStoreFixture
{
protected:
    // What another program does to a file, by the shell, as such programs do.
    static void outside(const QString &script, const QString &file)
    {
        // QProcess::execute blocks until the shell exits and returns its exit code, so the file is
        // fully changed before the caller goes on. Being an ASSERT, a failure returns only from
        // this helper, not from the calling test.
        ASSERT_EQ(QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), script.arg(file)}), 0);
    }

    QStringList entries() const
    {
        // Hidden is included so temporary save files, whose names start with a dot, show up in the
        // lists the tests compare; sorting by name keeps those lists stable.
        return QDir(notesPath()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    static void setModified(const QString &file, const QDateTime &when)
    {
        const qint64 ms = when.toMSecsSinceEpoch();
        // The access time is left as it is; the modification time is split into seconds and
        // nanoseconds, e.g. 1500 ms becomes {1, 500'000'000}.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(ms / 1000), long(ms % 1000) * 1'000'000}};
        // With flags 0 a symbolic link is followed and the target's time is set.
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    }

    // Lets real folder events arrive, then the fake clock run the refresh they scheduled.
    void settle()
    {
        // The real wait lets folder events arrive; the fake clock then fires the refresh those
        // events scheduled 250 ms ahead.
        QTest::qWait(100);
        platform.advance(250ms);
    }
};

// The alert expected each time the store keeps the other program's version beside the note.
const QString keptMessage = QStringLiteral("«Uno» è stata modificata da un altro programma: la sua versione è in «Uno (versione esterna)».");

} // namespace

TEST_F(NotesStoreSafetyTest, AnOutsideChangeUnderUnsavedEditsIsKeptBesideTheNote)
{
    const struct
    {
        const char *label;
        const char *script;
        bool editFirst;
    } cases[] = {
        {"appended in place while dirty", "printf ' loro' >> '%1'", true},
        {"replaced by rename while dirty", "printf 'loro' > '%1.tmp' && mv '%1.tmp' '%1'", true},
        // Changed while the note was clean, and typed into before the refresh ran.
        {"replaced just before a keystroke", "printf 'loro' > '%1.tmp' && mv '%1.tmp' '%1'", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Empties the folder, including the copy left by the previous case, so each case starts
        // from one note.
        for (const QString &name : entries())
            QFile::remove(path(name));
        writeNote(QStringLiteral("Uno.md"), "uno");
        NotesStore &model = load();
        NoteItem *item = note(QStringLiteral("Uno"));
        // Selecting the note gives it the document that type() edits.
        model.setSelectedID(item->id());
        ASSERT_NE(item->document(), nullptr);
        if (c.editFirst)
            type(item, QStringLiteral(" nostro"));
        outside(QString::fromLatin1(c.script), item->url());
        // Read right after the outside write and before any save, this is what the copy must hold.
        const QByteArray theirs = TestSupport::readFile(item->url());
        if (!c.editFirst) {
            // The keystroke comes 100 ms after the outside change, before settle() runs the
            // refresh, so the note turns dirty over a file that has already changed.
            platform.advance(100ms);
            type(item, QStringLiteral(" nostro"));
        }
        settle();
        // Fires the save the keystroke scheduled 500 ms ahead.
        platform.advance(500ms);
        EXPECT_TRUE(waitForSaves());

        EXPECT_FALSE(item->isDirty());
        EXPECT_EQ(TestSupport::readFile(item->url()), QByteArray("uno nostro"));
        EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Uno (versione esterna).md"))), theirs);
        EXPECT_EQ(model.errorMessage(), keptMessage);
        // The copy joins the notes; saving again copies nothing more.
        settle();
        EXPECT_NE(note(QStringLiteral("Uno (versione esterna)")), nullptr);
        model.setErrorMessage(std::nullopt);
        type(item, QStringLiteral("!"));
        platform.advance(500ms);
        EXPECT_TRUE(waitForSaves());
        EXPECT_EQ(TestSupport::readFile(item->url()), QByteArray("uno nostro!"));
        // Exactly two files: no second copy and no leftover temporary file.
        EXPECT_EQ(entries(), QStringList({"Uno (versione esterna).md", "Uno.md"}));
        EXPECT_EQ(model.errorMessage(), std::nullopt);
    }
}

TEST_F(NotesStoreSafetyTest, AnOutsideWriteWhileASaveIsWritingIsKeptBesideTheNote)
{
    // A long note too: its text is put together on the save's thread.
    QByteArray longText;
    // Grows the text until it is longer than firstSliceLength, so this case takes the long-note
    // path.
    while (longText.size() <= NoteDocument::firstSliceLength)
        longText += "una riga di un appunto lungo\n";
    const struct
    {
        const char *label;
        QByteArray text;
        bool inPlace;
    } cases[] = {
        {"short note, written in place", "uno", true},
        {"long note, replaced by rename", longText, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        for (const QString &name : entries())
            QFile::remove(path(name));
        writeNote(QStringLiteral("Uno.md"), c.text);
        NotesStore &model = load();
        ASSERT_TRUE(waitForAllTexts());
        NoteItem *item = note(QStringLiteral("Uno"));
        item->document()->complete();
        type(item, QStringLiteral(" nostro"));
        // Another program writes the note once our new text is in its temporary file.
        const QString url = item->url();
        // Atomic because the hook can be called from the save's thread; exchange makes only the
        // first call for this note write.
        std::atomic_bool written = false;
        NoteFileSystem::setTemporaryFileWrittenHook([&, url](const QString &target) {
            if (target != url || written.exchange(true))
                return;
            if (c.inPlace) {
                // Truncating and writing in place changes the same file the save is about to
                // replace.
                QFile file(url);
                if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    file.write("loro");
            } else {
                // QSaveFile writes a temporary file and renames it over the note, replacing it the
                // way an editor would; commit happens only if all 4 bytes were written.
                QSaveFile file(url);
                if (file.open(QIODevice::WriteOnly) && file.write("loro") == 4)
                    file.commit();
            }
        });
        platform.advance(500ms);
        // Takes the save's outcome before the hook is removed.
        store->finishSavesInFlight();
        // The hook is global to NoteFileSystem; clearing it keeps it from running in later saves
        // and later tests.
        NoteFileSystem::setTemporaryFileWrittenHook({});

        // Without this, the checks below could pass without the outside write ever happening.
        ASSERT_TRUE(written);
        EXPECT_FALSE(item->isDirty());
        EXPECT_EQ(TestSupport::readFile(item->url()), c.text + " nostro");
        EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Uno (versione esterna).md"))), QByteArray("loro"));
        EXPECT_EQ(model.errorMessage(), keptMessage);
        // Nothing is left under a temporary name, and the next save copies nothing more.
        EXPECT_EQ(entries(), QStringList({"Uno (versione esterna).md", "Uno.md"}));
        settle();
        model.setErrorMessage(std::nullopt);
        type(item, QStringLiteral("!"));
        platform.advance(500ms);
        store->finishSavesInFlight();
        EXPECT_EQ(TestSupport::readFile(item->url()), c.text + " nostro!");
        EXPECT_EQ(entries(), QStringList({"Uno (versione esterna).md", "Uno.md"}));
        EXPECT_EQ(model.errorMessage(), std::nullopt);
    }
}

TEST_F(NotesStoreSafetyTest, AFileTouchedOrRewrittenWithTheSameBytesIsNoChange)
{
    writeNote(QStringLiteral("Uno.md"), "uno");
    NotesStore &model = load();
    NoteItem *item = model.selectedItem();
    type(item, QStringLiteral(" nostro"));
    // Only the file's time changes, an hour ahead; its bytes are still the ones loaded.
    outside(QStringLiteral("touch -d '+1 hour' '%1'"), item->url());
    platform.advance(500ms);
    EXPECT_TRUE(waitForSaves());
    type(item, QStringLiteral("!"));
    outside(QStringLiteral("printf 'uno nostro' > '%1.tmp' && mv '%1.tmp' '%1'"), item->url());
    platform.advance(500ms);
    EXPECT_TRUE(waitForSaves());
    EXPECT_EQ(TestSupport::readFile(item->url()), QByteArray("uno nostro!"));
    EXPECT_EQ(entries(), QStringList({"Uno.md"}));
    EXPECT_EQ(model.errorMessage(), std::nullopt);
}

TEST_F(NotesStoreSafetyTest, AFailedSaveIsRetriedEveryFiveSecondsAndOnActivationWithOneAlert)
{
    writeNote(QStringLiteral("Uno.md"), "x");
    NotesStore &model = load();
    NoteItem *item = model.selectedItem();
    // Where the note was, something that cannot be written over: every save fails. The saves'
    // outcomes are taken without the event loop, whose folder events would find the note's file
    // gone and write its edits under a new name.
    QFile::remove(item->url());
    // A directory at the note's path makes every write to it fail.
    QDir().mkdir(item->url());
    type(item, QStringLiteral("y"));
    platform.advance(500ms);
    store->finishSavesInFlight();
    ASSERT_TRUE(model.errorMessage().has_value());
    // Only the start is checked; what follows the line break is not fixed by this test.
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Impossibile salvare «Uno».\n")));
    model.setErrorMessage(std::nullopt);

    // The same failure again, from the retry and from typing: no new alert.
    platform.advance(5000ms);
    store->finishSavesInFlight();
    type(item, QStringLiteral("z"));
    platform.advance(500ms);
    store->finishSavesInFlight();
    platform.advance(5000ms);
    store->finishSavesInFlight();
    EXPECT_TRUE(item->isDirty());
    EXPECT_EQ(model.errorMessage(), std::nullopt);

    // The disk is writable again: the next retry saves, with no keystroke.
    QDir().rmdir(item->url());
    // The last failed attempt happened at the previous advance, so 4999 ms later no retry has run
    // yet and the note is still dirty.
    platform.advance(4999ms);
    store->finishSavesInFlight();
    EXPECT_TRUE(item->isDirty());
    // Exactly five seconds after that failure, the retry writes "xyz", which holds both keystrokes
    // typed while saves failed.
    platform.advance(1ms);
    store->finishSavesInFlight();
    EXPECT_FALSE(item->isDirty());
    EXPECT_EQ(TestSupport::readFile(item->url()), QByteArray("xyz"));

    // A new run of failures alerts again; activation retries at once.
    QFile::remove(item->url());
    QDir().mkdir(item->url());
    type(item, QStringLiteral("!"));
    platform.advance(500ms);
    store->finishSavesInFlight();
    EXPECT_TRUE(model.errorMessage().has_value());
    model.setErrorMessage(std::nullopt);
    QDir().rmdir(item->url());
    // Saves at once, with no clock advance, once the path is writable.
    model.retryFailedSaves();
    store->finishSavesInFlight();
    EXPECT_FALSE(item->isDirty());
    EXPECT_EQ(TestSupport::readFile(item->url()), QByteArray("xyz!"));
}

TEST_F(NotesStoreSafetyTest, QuittingShowsARepeatedFailureAgain)
{
    writeNote(QStringLiteral("Uno.md"), "x");
    NotesStore &model = load();
    NoteItem *item = model.selectedItem();
    QFile::remove(item->url());
    QDir().mkdir(item->url());
    type(item, QStringLiteral("y"));
    platform.advance(500ms);
    EXPECT_TRUE(waitForSaves());
    model.setErrorMessage(std::nullopt);
    // The same failure, already alerted once, sets no new message here.
    EXPECT_FALSE(model.saveAll());
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    // After the failures are forgotten, the same failure alerts again, as the test name says
    // happens on quitting.
    model.forgetSaveFailures();
    EXPECT_FALSE(model.saveAll());
    EXPECT_TRUE(model.errorMessage().has_value());
}

TEST_F(NotesStoreSafetyTest, SaveFilesLeftByACrashGoAtLoadAndRefreshOnceAMinuteOld)
{
    writeNote(QStringLiteral("Uno.md"), "x");
    writeNote(QStringLiteral(".quillory-save-0ld"), "mezzo salvataggio");
    writeNote(QStringLiteral(".quillory-save-new"), "in corso");
    writeNote(QStringLiteral(".nascosto"), "altro");
    // Older than a minute at load, so load removes it.
    setModified(path(QStringLiteral(".quillory-save-0ld")), platform.currentDate().addSecs(-61));
    // Only 10 s old at load, so it survives; after the 51 s advance below it is 61 s old, and the
    // refresh removes it.
    setModified(path(QStringLiteral(".quillory-save-new")), platform.currentDate().addSecs(-10));
    // An hour old but without the save-file prefix, so it is kept at both points.
    setModified(path(QStringLiteral(".nascosto")), platform.currentDate().addSecs(-3600));
    NotesStore &model = load();
    EXPECT_EQ(entries(), QStringList({".nascosto", ".quillory-save-new", "Uno.md"}));
    platform.advance(51s);
    model.refreshFromDisk();
    EXPECT_EQ(entries(), QStringList({".nascosto", "Uno.md"}));
}
