// Which folder events lead to which refresh: our own saves to none, changes inside a note folder
// to that folder's alone, and whatever they find is merged as a full refresh would.
#include "tests/support/NotesStoreFixture.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

using NotesStoreWatchingTest = NotesStoreFixture;

namespace {
// Real time for folder events to arrive, then fake time for the refresh they scheduled.
void settle(FakePlatform &platform)
{
    QTest::qWait(150);
    platform.advance(250ms);
}
} // namespace

TEST_F(NotesStoreWatchingTest, OurOwnSaveStartsNoRefresh)
{
    QDir(notesPath()).mkpath(QStringLiteral("Lavoro"));
    writeNote(QStringLiteral("Lavoro/Uno.md"), "prima");
    writeNote(QStringLiteral("Sopra.md"), "sopra", 10);
    NotesStore &model = load();
    ASSERT_TRUE(waitForAllTexts());
    // Covers a note inside a note folder and one at the top of the notes folder.
    for (NoteItem *item : {note(QStringLiteral("Uno")), note(QStringLiteral("Sopra"))}) {
        SCOPED_TRACE(qPrintable(item->title()));
        model.setSelectedID(item->id());
        type(item, QStringLiteral(" riga"));
        platform.advance(500ms);
        ASSERT_TRUE(waitForSaves());
        ASSERT_FALSE(item->isDirty());
        // Created after the save, so it counts only the signals caused by the events settle()
        // delivers.
        QSignalSpy sections(&model, &NotesStore::sidebarSectionsChanged);
        settle(platform);
        EXPECT_EQ(sections.count(), 0);
        // The note keeps revision 0 after its own save.
        EXPECT_EQ(item->revision(), 0);
    }
}

TEST_F(NotesStoreWatchingTest, ChangesInsideANoteFolderAreMergedFromThatFolder)
{
    const struct
    {
        const char *name;
        std::function<void(const QString &folder)> change;
        QStringList titles;
        const char *unoText;
    } cases[] = {
        {"new file", [](const QString &folder) { TestSupport::writeFile(folder + QStringLiteral("/Tre.md"), "tre"); },
         {QStringLiteral("Due"), QStringLiteral("Tre"), QStringLiteral("Uno")}, "uno"},
        {"deleted file", [](const QString &folder) { QFile::remove(folder + QStringLiteral("/Due.md")); },
         {QStringLiteral("Uno")}, "uno"},
        {"rewritten file", [](const QString &folder) {
             QFile file(folder + QStringLiteral("/Uno.md"));
             file.open(QIODevice::Append);
             file.write(" e altro");
         },
         {QStringLiteral("Due"), QStringLiteral("Uno")}, "uno e altro"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        QDir(notesPath()).mkpath(QStringLiteral("Lavoro"));
        writeNote(QStringLiteral("Lavoro/Uno.md"), "uno", 0);
        writeNote(QStringLiteral("Lavoro/Due.md"), "due", 10);
        // Title order, so each case's expected titles are listed alphabetically.
        settings->setSortOrder(NoteSortOrder::title);
        NotesStore &model = load();
        ASSERT_TRUE(waitForAllTexts());
        test.change(path(QStringLiteral("Lavoro")));
        settle(platform);
        // The texts of notes found or rewritten by the refresh are loaded before plainText() is
        // checked.
        ASSERT_TRUE(waitForAllTexts());
        EXPECT_EQ(titles(model.notes()), test.titles);
        EXPECT_EQ(note(QStringLiteral("Uno"))->plainText(), QString::fromUtf8(test.unoText));
        // Destroys the store before its folder is removed, so the next case loads fresh.
        store.reset();
        QDir(notesPath()).removeRecursively();
    }
}
