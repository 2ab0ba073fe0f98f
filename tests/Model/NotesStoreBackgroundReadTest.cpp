// What the background reading and the kept texts must never do, however the hand-overs
// interleave with the disk: show a text older than the file's, or leave the search behind the
// texts.
#include "tests/support/NotesStoreFixture.h"

using NotesStoreBackgroundReadTest = NotesStoreFixture;

namespace {
void setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}
} // namespace

TEST_F(NotesStoreBackgroundReadTest, AnOutsideChangeDuringTheReadIsNeverOverwrittenByTheOlderText)
{
    // The read's older text reaches the main thread before or after the refresh that found the
    // outside change.
    for (const bool staleTextFirst : {true, false}) {
        SCOPED_TRACE(staleTextFirst ? "older text first" : "refresh first");
        writeNote(QStringLiteral("A.md"), "a", 100);
        writeNote(QStringLiteral("B.md"), "vecchio", 0);
        settings->setSortOrder(NoteSortOrder::modified);
        NotesStore &model = load();
        NoteItem *b = note(QStringLiteral("B"));
        const QDateTime readAt = b->knownModificationDate();
        const NoteFileContents olderRead{QStringLiteral("vecchio"), {b->fileVersion().stamp, {}, std::nullopt}, std::nullopt};

        // Another program rewrites B while the background read holds its older text.
        ASSERT_TRUE(TestSupport::writeFile(b->url(), "nuovo da fuori"));
        setModified(b->url(), readAt.addSecs(10));
        if (staleTextFirst)
            NotesStoreTestAccess::attachPreloaded(model, b->url(), olderRead);
        model.refreshFromDisk();
        if (!staleTextFirst)
            NotesStoreTestAccess::attachPreloaded(model, b->url(), olderRead);
        ASSERT_TRUE(waitForAllTexts());

        EXPECT_EQ(b->plainText(), QStringLiteral("nuovo da fuori"));
        EXPECT_EQ(b->snippet(), QStringLiteral("nuovo da fuori"));
        EXPECT_FALSE(b->isDirty());
        EXPECT_TRUE(model.saveAll());
        EXPECT_EQ(TestSupport::readFile(b->url()), "nuovo da fuori");
        store.reset();
        QDir(notesPath()).removeRecursively();
    }
}

TEST_F(NotesStoreBackgroundReadTest, ALoadedNoteBuildsItsDocumentOnlyWhenShown)
{
    writeNote(QStringLiteral("A.md"), "prima", 100);
    writeNote(QStringLiteral("B.txt"), "uno\r\ndue caffè\r\n", 0);
    settings->setSortOrder(NoteSortOrder::modified);
    NotesStore &model = load();
    NoteItem *b = note(QStringLiteral("B"));
    ASSERT_TRUE(QTest::qWaitFor([b] { return b->isLoaded(); }, 5000));
    // Loaded without a document: the sidebar and the search have its text all the same.
    EXPECT_EQ(b->builtDocument(), nullptr);
    EXPECT_EQ(b->snippet(), QStringLiteral("uno"));
    EXPECT_EQ(b->characterCount(), 14);
    model.setSearchQuery(QStringLiteral("CAFFÈ"));
    EXPECT_EQ(titles(model.visibleNotes()), QStringList{QStringLiteral("B")});

    // Shown: the document holds the text with "\n" line ends and no history yet.
    model.setSelectedID(b->id());
    NoteDocument *document = b->document();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->text(), QStringLiteral("uno\ndue caffè\n"));
    EXPECT_FALSE(document->textDocument()->isUndoAvailable());
    type(b, QStringLiteral("zanzara"));
    EXPECT_TRUE(b->isDirty());
    EXPECT_TRUE(model.save(b));
    // The file keeps its CRLF line ends.
    EXPECT_EQ(TestSupport::readFile(b->url()), QByteArray("uno\r\ndue caffè\r\nzanzara").replace("è", "\xc3\xa8"));
}

TEST_F(NotesStoreBackgroundReadTest, TheSearchFollowsEditsTextsArrivingAndLongerOrShorterQueries)
{
    writeNote(QStringLiteral("Uno.md"), "la zanzara", 30);
    writeNote(QStringLiteral("Due.md"), "una zanzara verde", 20);
    writeNote(QStringLiteral("Tre.md"), "niente", 10);
    settings->setSortOrder(NoteSortOrder::modified);
    NotesStore &model = load();
    ASSERT_TRUE(QTest::qWaitFor([&model] {
        return std::all_of(model.notes().cbegin(), model.notes().cend(), [](NoteItem *n) { return n->isLoaded(); });
    }, 5000));

    const struct Step
    {
        const char *query;
        const char *typedIntoTre;
        QStringList expected;
    } steps[] = {
        {"zan", nullptr, {QStringLiteral("Uno"), QStringLiteral("Due")}},
        {"zanzara v", nullptr, {QStringLiteral("Due")}},
        {"zanzara", nullptr, {QStringLiteral("Uno"), QStringLiteral("Due")}},
        // An edit during the search is searched again, alone.
        {"zanzara", " e una ZANZARA", {QStringLiteral("Uno"), QStringLiteral("Due"), QStringLiteral("Tre")}},
        {"zanzara verde", nullptr, {QStringLiteral("Due")}},
        {"TRE", nullptr, {QStringLiteral("Tre")}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.query);
        if (step.typedIntoTre) {
            model.setSelectedID(note(QStringLiteral("Tre"))->id());
            type(note(QStringLiteral("Tre")), QString::fromUtf8(step.typedIntoTre));
        }
        model.setSearchQuery(QString::fromUtf8(step.query));
        EXPECT_EQ(titles(model.visibleNotes()), step.expected);
    }
}

// A folder large enough for the search to be spread over threads lists the same notes, in the
// sidebar's order, as searching them one by one.
TEST_F(NotesStoreBackgroundReadTest, ASearchOverManyNotesKeepsTheSidebarOrder)
{
    for (int i = 0; i < 700; ++i) {
        const QByteArray text = i % 3 == 0 ? "una Zanzara qui" : i % 3 == 1 ? "niente" : "la zanzara";
        const QString name = (i % 100 == 1 ? QStringLiteral("Zanzara %1.md") : QStringLiteral("Nota %1.md")).arg(i);
        writeNote(name, text, i * 7 % 700);
    }
    settings->setSortOrder(NoteSortOrder::modified);
    NotesStore &model = load();
    ASSERT_TRUE(waitForAllTexts());
    const QList<NoteItem *> all = model.visibleNotes();
    QStringList expected;
    for (const NoteItem *n : all) {
        if (n->title().contains(QStringLiteral("ZANZARA"), Qt::CaseInsensitive)
            || n->plainText().contains(QStringLiteral("ZANZARA"), Qt::CaseInsensitive))
            expected.append(n->title());
    }
    ASSERT_EQ(expected.size(), 470); // two notes in three by their text, three more by their title
    model.setSearchQuery(QStringLiteral("ZANZARA"));
    EXPECT_EQ(titles(model.visibleNotes()), expected);
    // Narrowed: only the notes that hold the longer query, still in order.
    model.setSearchQuery(QStringLiteral("ZANZARA 1"));
    QStringList narrowed;
    for (const NoteItem *n : all) {
        if (n->title().contains(QStringLiteral("zanzara 1"), Qt::CaseInsensitive))
            narrowed.append(n->title());
    }
    EXPECT_EQ(titles(model.visibleNotes()), narrowed);
}

// A note edited while no search is active is searched again by the next query, even one that
// extends the last: the last results were found before the edit.
TEST_F(NotesStoreBackgroundReadTest, AnEditBetweenSearchesIsFoundByANarrowerQuery)
{
    writeNote(QStringLiteral("Uno.md"), "la zanzara", 20);
    writeNote(QStringLiteral("Due.md"), "niente", 10);
    settings->setSortOrder(NoteSortOrder::modified);
    NotesStore &model = load();
    ASSERT_TRUE(waitForAllTexts());
    model.setSearchQuery(QStringLiteral("zanzara"));
    EXPECT_EQ(titles(model.visibleNotes()), QStringList{QStringLiteral("Uno")});
    model.setSearchQuery(QString());
    model.visibleNotes();

    // Typed before the autosave writes it (the clock does not move here).
    model.setSelectedID(note(QStringLiteral("Due"))->id());
    type(note(QStringLiteral("Due")), QStringLiteral(" zanzara verde"));
    model.setSearchQuery(QStringLiteral("zanzara verde"));
    EXPECT_EQ(titles(model.visibleNotes()), QStringList{QStringLiteral("Due")});
}
