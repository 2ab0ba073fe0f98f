/*
 * Tests SidebarLayout, which holds the folder order, the collapsed folders, the folder colours and
 * per-folder note orders that NoteFileStore keeps in a hidden JSON file inside the notes folder.
 * fromJson turns malformed or wrongly typed input into the empty layout rather than a partial one.
 * toJson writes indented JSON that reads back equal. The other tests cover how existing folders
 * and notes are ordered against the stored lists, how placing, renaming and removing notes and
 * folders edit those lists, and how the store loads and saves the file.
 */
#include "QuilloryCore/Files/NoteFileStore.h"
#include "QuilloryCore/Files/SidebarLayout.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <sys/stat.h>

using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// The note order keys the null QString next to a named folder with a present but empty list. A
// round trip must therefore keep both an empty key and an empty list.
SidebarLayout sampleLayout()
{
    SidebarLayout layout;
    layout.folderOrder = {QStringLiteral("Work"), QStringLiteral("Home")};
    layout.collapsedFolders = {QStringLiteral("Home")};
    layout.folderColors = {{QStringLiteral("Work"), FolderColor::teal}};
    layout.noteOrder = {{QString(), {QStringLiteral("b.md"), QStringLiteral("a.md")}}, {QStringLiteral("Work"), {}}};
    return layout;
}

} // namespace

// Each case fails the whole parse. A wrongly typed value anywhere, even beside a valid key as in
// the last case, discards every key.
TEST(SidebarLayout, MalformedFilesGiveTheEmptyLayout)
{
    const char *cases[] = {
        "",
        "{}",
        "null",
        "[]",
        "not json",
        R"({"folderOrder": "Work"})",
        R"({"folderOrder": ["Work", 3]})",
        R"({"folderColors": {"Work": "Red"}})",
        R"({"folderColors": {"Work": 1}})",
        R"({"folderColors": ["red"]})",
        R"({"noteOrder": {"": "a.md"}})",
        R"({"noteOrder": {"": [null]}})",
        R"({"collapsedFolders": ["A"], "noteOrder": {"Work": [["nested"]]}})",
    };
    for (const char *json : cases)
        EXPECT_EQ(SidebarLayout::fromJson(json), SidebarLayout()) << json;
}

TEST(SidebarLayout, NullOrMissingKeysAreEmptyAndExtraKeysIgnored)
{
    // A null value counts as missing and unknown keys such as "version" are skipped, while the
    // valid keys are kept.
    const SidebarLayout layout = SidebarLayout::fromJson(
        R"({"folderOrder": null, "collapsedFolders": ["A"], "folderColors": {"A": "gray"}, "version": 2})");
    SidebarLayout expected;
    expected.collapsedFolders = {QStringLiteral("A")};
    expected.folderColors = {{QStringLiteral("A"), FolderColor::gray}};
    EXPECT_EQ(layout, expected);
}

TEST(SidebarLayout, WritesSortedPrettyJsonThatReadsBack)
{
    const QByteArray json = SidebarLayout().toJson();
    // Compacting the written JSON shows that an empty layout still writes all four keys, each with
    // an empty value.
    const QByteArray compact = QJsonDocument::fromJson(json).toJson(QJsonDocument::Compact);
    EXPECT_EQ(compact, QByteArray(R"({"collapsedFolders":[],"folderColors":{},"folderOrder":[],"noteOrder":{}})"));
    // More than three newlines shows the file is indented, not compact.
    EXPECT_GT(json.count('\n'), 3);

    const SidebarLayout layout = sampleLayout();
    EXPECT_EQ(SidebarLayout::fromJson(layout.toJson()), layout);
    // Work's note list is written as an array opening on the key's own line.
    EXPECT_TRUE(layout.toJson().contains(R"("Work": [)"));
}

TEST(SidebarLayout, OrderedFoldersPutArrangedOnesFirstThenNamesNumerically)
{
    SidebarLayout layout;
    // "Gone" is not an existing folder and is dropped, while the arranged "Zeta" leads. The
    // unarranged folders follow by name, ignoring case and comparing digit runs by value, so
    // "Progetto 2" precedes "Progetto 10".
    layout.folderOrder = {QStringLiteral("Gone"), QStringLiteral("Zeta")};
    const QStringList existing = {QStringLiteral("Progetto 10"), QStringLiteral("Zeta"), QStringLiteral("Progetto 2"),
                                  QStringLiteral("alfa")};
    EXPECT_EQ(layout.ordered(existing),
              QStringList({"Zeta", "alfa", "Progetto 2", "Progetto 10"}));
}

TEST(SidebarLayout, ManualOrderPutsUnplacedNotesFirst)
{
    SidebarLayout layout;
    layout.noteOrder.insert(QStringLiteral("Work"), {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("vanished")});
    // "c" has no stored place and goes first. "b" and "a" follow their stored order, and the stale
    // "vanished" is dropped. With no folder given, the input order stays.
    EXPECT_EQ(layout.manuallyOrdered({"a", "b", "c"}, QStringLiteral("Work")), QStringList({"c", "b", "a"}));
    EXPECT_EQ(layout.manuallyOrdered({"a", "b"}, std::nullopt), QStringList({"a", "b"}));
}

TEST(SidebarLayout, PlacingRenamingAndRemovingNotes)
{
    SidebarLayout layout;
    // The arguments are the note, its source folder, its target folder and the note to place it
    // before. A nullopt source with no stored list gets no list created.
    layout.placeNote(QStringLiteral("a"), std::nullopt, QStringLiteral("Work"), std::nullopt);
    EXPECT_EQ(layout.noteOrder.value(QStringLiteral("Work")), QStringList({"a"}));
    EXPECT_FALSE(layout.noteOrder.contains(QString())) << "a missing source list is not created";

    // "b" goes before "a". "c" goes before an anchor that is not in the list and ends up last.
    // Placing "c" before itself leaves the order as it was.
    layout.placeNote(QStringLiteral("b"), std::nullopt, QStringLiteral("Work"), QStringLiteral("a"));
    layout.placeNote(QStringLiteral("c"), QStringLiteral("Work"), QStringLiteral("Work"), QStringLiteral("missing"));
    layout.placeNote(QStringLiteral("c"), QStringLiteral("Work"), QStringLiteral("Work"), QStringLiteral("c"));
    EXPECT_EQ(layout.noteOrder.value(QStringLiteral("Work")), QStringList({"b", "a", "c"}));

    layout.placeNote(QStringLiteral("d"), std::nullopt, QStringLiteral("Solo"), std::nullopt);
    // Moving "d" out of "Solo" empties that list but keeps the key, and the empty list is still
    // written to JSON.
    layout.placeNote(QStringLiteral("d"), QStringLiteral("Solo"), std::nullopt, std::nullopt);
    EXPECT_EQ(layout.noteOrder.value(QStringLiteral("Solo")), QStringList());
    EXPECT_TRUE(layout.noteOrder.contains(QStringLiteral("Solo")));
    EXPECT_TRUE(layout.toJson().contains(R"("Solo": [)"));

    // Renaming in a folder that has no list creates none, and removing "b" leaves "z" and "c".
    layout.renameNote(QStringLiteral("a"), QStringLiteral("z"), QStringLiteral("Work"));
    layout.renameNote(QStringLiteral("a"), QStringLiteral("y"), QStringLiteral("Nowhere"));
    layout.removeNote(QStringLiteral("b"), QStringLiteral("Work"));
    EXPECT_EQ(layout.noteOrder.value(QStringLiteral("Work")), QStringList({"z", "c"}));
    EXPECT_FALSE(layout.noteOrder.contains(QStringLiteral("Nowhere")));
}

TEST(SidebarLayout, RenamingAndRemovingFolders)
{
    SidebarLayout layout = sampleLayout();
    layout.folderColors.insert(QStringLiteral("Home"), FolderColor::red);
    // A rename carries the name through folderOrder, collapsedFolders and folderColors alike.
    layout.renameFolder(QStringLiteral("Home"), QStringLiteral("Casa"));
    EXPECT_EQ(layout.folderOrder, QStringList({"Work", "Casa"}));
    EXPECT_EQ(layout.collapsedFolders, QStringList({"Casa"}));
    EXPECT_EQ(layout.folderColors.value(QStringLiteral("Casa")), FolderColor::red);

    // A new name that already has a colour keeps it when the old name has none.
    layout.folderColors.insert(QStringLiteral("Nuova"), FolderColor::blue);
    // The old name has no colour, so the target keeps the colour it already had.
    layout.renameFolder(QStringLiteral("Senza colore"), QStringLiteral("Nuova"));
    EXPECT_EQ(layout.folderColors.value(QStringLiteral("Nuova")), FolderColor::blue);

    // A rename also moves the folder's note order. Removing the folder drops it from the folder
    // order, the colours and the note orders.
    layout.renameFolder(QStringLiteral("Work"), QStringLiteral("Lavoro"));
    EXPECT_TRUE(layout.noteOrder.contains(QStringLiteral("Lavoro")));
    layout.removeFolder(QStringLiteral("Lavoro"));
    EXPECT_EQ(layout.folderOrder, QStringList({"Casa"}));
    EXPECT_FALSE(layout.folderColors.contains(QStringLiteral("Lavoro")));
    EXPECT_FALSE(layout.noteOrder.contains(QStringLiteral("Lavoro")));
}

TEST(SidebarLayoutFile, SavesAndLoadsTheHiddenFile)
{
    // Runs in a throwaway home directory. Before anything is saved, loading gives the empty
    // layout.
    TestSupport::TemporaryHome home;
    const NoteFileStore store(home.notesPath());
    const QString path = home.notesPath() + QStringLiteral("/.quillory.json");
    EXPECT_EQ(store.loadLayout(), SidebarLayout());

    ASSERT_TRUE(store.saveLayout(sampleLayout()).hasValue());
    EXPECT_EQ(store.loadLayout(), sampleLayout());
    // The saved layout file does not show up among the listed notes.
    EXPECT_TRUE(store.listNotes()->isEmpty());

    // Valid JSON with an unknown colour name still loads as the empty layout.
    ASSERT_TRUE(writeFile(path, R"({"folderColors": {"Work": "pink"}})"));
    EXPECT_EQ(store.loadLayout(), SidebarLayout());

    // A pipe in its place must neither block the load nor be taken for a layout.
    ASSERT_TRUE(QFile::remove(path));
    // Opening a named pipe for reading can wait for a writer, so loadLayout must return the empty
    // layout without blocking on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_EQ(store.loadLayout(), SidebarLayout());

    const NoteFileStore missing(home.path() + QStringLiteral("/none"));
    // Saving into a notes folder that does not exist fails with ENOENT.
    EXPECT_TRUE(missing.saveLayout(sampleLayout()).error().isErrno(ENOENT));
}
