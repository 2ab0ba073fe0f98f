/*
 * Checks the move-to-folder menu. populate fills a QMenu for a list of notes with the top level,
 * each folder and a new-folder entry, and rebuildOnShow refills it from a callback on each
 * aboutToShow. menuFor looks up notes by title and returns the menu as strings. The tests cover
 * which destinations are disabled, moves on disk when an entry is triggered, notes removed while
 * the menu is open, a new folder taking the multi-selection, and a menu following later model
 * changes.
 */
#include "SidebarMenuTestSupport.h"
#include "tests/support/NotesStoreFixture.h"

#include "Views/Sidebar/MoveToFolderMenuItems.h"

using SidebarMenuTestSupport::entries;
using SidebarMenuTestSupport::find;

class MoveToFolderMenuItemsTest : public NotesStoreFixture
{
protected:
    // Notes are looked up by title at call time.
    QStringList menuFor(const QStringList &titles)
    {
        QList<NoteItem *> items;
        for (const QString &title : titles)
            items.append(note(title));
        QMenu menu;
        MoveToFolderMenuItems::populate(&menu, store.get(), items);
        return entries(menu);
    }
};

TEST_F(MoveToFolderMenuItemsTest, WithoutFoldersOffersTheTopLevelAndANewFolder)
{
    writeNote(QStringLiteral("Sciolta.md"), "x");
    load();
    // Without folders the menu has no folder section and no second separator; the top level is off
    // since the note already lives there.
    EXPECT_EQ(menuFor({QStringLiteral("Sciolta")}),
              (QStringList{QStringLiteral("Note (nessuna cartella) (off)"), QStringLiteral("---"),
                           QStringLiteral("Nuova cartella…")}));
}

TEST_F(MoveToFolderMenuItemsTest, DisablesOnlyADestinationEveryNoteAlreadyOccupies)
{
    writeNote(QStringLiteral("Alfa/Uno.md"), "x");
    writeNote(QStringLiteral("Alfa/Due.md"), "x");
    // A name that looks like a placeholder or a mnemonic is shown exactly as named.
    writeNote(QStringLiteral("50% %1 & co/Tre.md"), "x");
    writeNote(QStringLiteral("Sciolta.md"), "x");
    load();
    const QString alfa = QStringLiteral("Alfa");
    // The display text doubles the ampersand so it is not a mnemonic, and keeps % and %1 exactly
    // as written.
    const QString odd = QStringLiteral("50% %1 && co");
    const QString top = QStringLiteral("Note (nessuna cartella)");
    const auto off = [](const QString &text) { return text + QStringLiteral(" (off)"); };
    // The test does not fix the folders' order, so expected arranges Alfa and the odd folder in
    // whatever order folders() reports.
    const QStringList folders = store->folders();
    ASSERT_EQ(folders.size(), 2);
    const auto expected = [&](const QString &topLine, const QString &alfaLine, const QString &oddLine) {
        const QString first = folders[0] == alfa ? alfaLine : oddLine;
        const QString second = folders[0] == alfa ? oddLine : alfaLine;
        return QStringList{topLine, QStringLiteral("---"), first, second, QStringLiteral("---"),
                           QStringLiteral("Nuova cartella…")};
    };
    struct Case
    {
        const char *name;
        QStringList notes;
        QStringList menu;
    };
    // A destination is off only when all notes already sit there; notes split across places
    // disable none, and an empty list disables all.
    const QList<Case> cases = {
        {"all at the top level", {QStringLiteral("Sciolta")}, expected(off(top), alfa, odd)},
        {"all in one folder", {QStringLiteral("Uno"), QStringLiteral("Due")}, expected(top, off(alfa), odd)},
        {"in two folders", {QStringLiteral("Uno"), QStringLiteral("Tre")}, expected(top, alfa, odd)},
        {"a folder and the top level", {QStringLiteral("Sciolta"), QStringLiteral("Uno")}, expected(top, alfa, odd)},
        {"no notes", {}, expected(off(top), off(alfa), off(odd))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(menuFor(c.notes), c.menu);
    }
}

TEST_F(MoveToFolderMenuItemsTest, ChoosingAnEntryMovesTheNotesOnDisk)
{
    writeNote(QStringLiteral("Alfa/Uno.md"), "uno");
    writeNote(QStringLiteral("Due.md"), "due");
    load();
    QMenu menu;
    MoveToFolderMenuItems::populate(&menu, store.get(), {note(QStringLiteral("Due"))});
    // Triggering moves the file into the folder on disk.
    find(menu, QStringLiteral("Alfa"))->trigger();
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Alfa/Due.md"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Due.md"))));

    // A note removed while the menu was open is left out; the others still move.
    QMenu second;
    NoteItem *gone = note(QStringLiteral("Uno"));
    MoveToFolderMenuItems::populate(&second, store.get(), {gone, note(QStringLiteral("Due"))});
    // The note is removed after the menu is built, so its entry holds a stale target.
    store->remove({gone});
    find(second, QStringLiteral("Note (nessuna cartella)"))->trigger();
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Due.md"))));
    // The stale note is skipped without an error being set.
    EXPECT_FALSE(store->errorMessage().has_value());
}

TEST_F(MoveToFolderMenuItemsTest, NewFolderTakesTheMultiSelectionAndStartsItsRename)
{
    writeNote(QStringLiteral("Uno.md"), "uno");
    writeNote(QStringLiteral("Due.md"), "due");
    load();
    // Two notes are selected, so actionTargets returns both.
    store->applyMultiSelection({note(QStringLiteral("Uno"))->id(), note(QStringLiteral("Due"))->id()});
    QMenu menu;
    MoveToFolderMenuItems::populate(&menu, store.get(), store->actionTargets());
    // The new folder takes both notes and enters rename.
    find(menu, QStringLiteral("Nuova cartella…"))->trigger();
    EXPECT_EQ(store->renamingFolder(), QStringLiteral("Nuova cartella"));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Nuova cartella/Uno.md"))));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Nuova cartella/Due.md"))));
}

TEST_F(MoveToFolderMenuItemsTest, AMenuRebuiltOnShowFollowsTheModel)
{
    writeNote(QStringLiteral("Uno.md"), "uno");
    load();
    QMenu menu;
    MoveToFolderMenuItems::rebuildOnShow(&menu, store.get(), [this] { return store->actionTargets(); });
    Q_EMIT menu.aboutToShow();
    // Before any folder: top level, separator, new-folder entry.
    EXPECT_EQ(entries(menu).size(), 3);
    ASSERT_TRUE(store->createFolder().has_value());
    // Selecting Uno makes it the callback's target, so the top level it already occupies is off.
    store->setSelectedID(note(QStringLiteral("Uno"))->id());
    Q_EMIT menu.aboutToShow();
    // The folder created earlier now appears, enabled, between the separators.
    EXPECT_EQ(entries(menu), (QStringList{QStringLiteral("Note (nessuna cartella) (off)"), QStringLiteral("---"),
                                          QStringLiteral("Nuova cartella"), QStringLiteral("---"),
                                          QStringLiteral("Nuova cartella…")}));
}
