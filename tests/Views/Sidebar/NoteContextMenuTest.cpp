/*
 * Exercises the note context menu by filling a fresh QMenu for one note of a store loaded from
 * four files, then comparing the menu's entry labels with expected lists and triggering actions to
 * see what they do to the store, the files on disk and the platform stub. The menu's contents
 * depend on the store's selected note and multi-selection, so each test sets those before asking
 * for a menu. In the label lists, an entry that opens a submenu ends in " >", a separator reads
 * "---", and a disabled entry carries " (off)".
 */
#include "SidebarMenuTestSupport.h"
#include "tests/support/NotesStoreFixture.h"

#include "Views/Sidebar/NoteContextMenu.h"

#include <algorithm>

using SidebarMenuTestSupport::entries;
using SidebarMenuTestSupport::find;
using SidebarMenuTestSupport::submenu;

class NoteContextMenuTest : public NotesStoreFixture
{
protected:
    void SetUp() override
    {
        NotesStoreFixture::SetUp();
        writeNote(QStringLiteral("Uno.md"), "uno", 10);
        writeNote(QStringLiteral("Due.txt"), "due", 20);
        writeNote(QStringLiteral("Tre.md"), "tre", 30);
        // The upper-case extension is still expected to count as Markdown in
        // TheCurrentFormatIsDisabled.
        writeNote(QStringLiteral("Quattro.MD"), "quattro", 40);
        load();
        // Waits until every note's text has been read, so actions such as copying the content see
        // it; the ASSERT stops the test here if the texts never arrive.
        ASSERT_TRUE(waitForAllTexts());
    }

    // Builds a new menu on each call, so its entries reflect the store's selection at that moment;
    // the caller owns the menu.
    std::unique_ptr<QMenu> menuFor(const QString &title)
    {
        auto menu = std::make_unique<QMenu>();
        NoteContextMenu::populate(menu.get(), store.get(), note(title));
        return menu;
    }

    // Turns titles into note ids in the given order and makes them the store's multi-selection.
    void multiSelect(const QStringList &titles)
    {
        QList<QUuid> ids;
        for (const QString &title : titles)
            ids.append(note(title)->id());
        store->applyMultiSelection(ids);
    }
};

TEST_F(NoteContextMenuTest, OneNoteMenuOffersComparingWithTheSelectedNoteOnly)
{
    const QStringList withoutCompare = {QStringLiteral("Rinomina…"), QStringLiteral("Sposta in >"),
                                        QStringLiteral("Formato >"), QStringLiteral("Copia contenuto"),
                                        QStringLiteral("Mostra nella cartella"), QStringLiteral("---"),
                                        QStringLiteral("Sposta nel Cestino…")};
    // Without a selected note, and with the clicked note itself selected, there is nothing to
    // compare with, so both menus lack the compare entry.
    store->setSelectedID(std::nullopt);
    EXPECT_EQ(entries(*menuFor(QStringLiteral("Due"))), withoutCompare);
    store->setSelectedID(note(QStringLiteral("Due"))->id());
    EXPECT_EQ(entries(*menuFor(QStringLiteral("Due"))), withoutCompare);

    std::unique_ptr<QMenu> menu = menuFor(QStringLiteral("Uno"));
    QStringList withCompare = withoutCompare;
    // The compare entry sits at index 1, right after "Rinomina…", and names the selected note
    // between guillemets.
    withCompare.insert(1, QStringLiteral("Confronta con «Due»"));
    EXPECT_EQ(entries(*menu), withCompare);
    find(*menu, QStringLiteral("Confronta con «Due»"))->trigger();
    EXPECT_TRUE(store->isShowingDiff());
    // The pair's order follows the creation dates, which two files written in one instant share.
    QList<QUuid> pair = store->multiSelection();
    QList<QUuid> expected = {note(QStringLiteral("Uno"))->id(), note(QStringLiteral("Due"))->id()};
    // Both lists are sorted so the check compares the two ids as a set.
    std::sort(pair.begin(), pair.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pair, expected);
}

TEST_F(NoteContextMenuTest, TheCurrentFormatIsDisabled)
{
    struct Case
    {
        QString title, current;
    };
    // The current format follows the extension: ".md" and ".MD" give Markdown, ".txt" gives Testo.
    for (const Case &c : {Case{QStringLiteral("Uno"), QStringLiteral("Markdown")}, Case{QStringLiteral("Due"), QStringLiteral("Testo")},
                          Case{QStringLiteral("Quattro"), QStringLiteral("Markdown")}}) {
        SCOPED_TRACE(c.title.toStdString());
        std::unique_ptr<QMenu> menu = menuFor(c.title);
        QStringList expected = {QStringLiteral("Testo"), QStringLiteral("Markdown"), QStringLiteral("JSON"), QStringLiteral("CSV"),
                                QStringLiteral("HTML"), QStringLiteral("CSS"), QStringLiteral("JavaScript"), QStringLiteral("PHP")};
        // Only the entry of the note's own format is expected to be marked as disabled; every
        // other format stays enabled.
        expected[expected.indexOf(c.current)] += QStringLiteral(" (off)");
        EXPECT_EQ(entries(*submenu(*menu, QStringLiteral("Formato"))), expected);
    }
    std::unique_ptr<QMenu> menu = menuFor(QStringLiteral("Uno"));
    find(*submenu(*menu, QStringLiteral("Formato")), QStringLiteral("JSON"))->trigger();
    // Picking JSON for Uno.md changes the file's extension on disk to Uno.json.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Uno.json"))));
}

TEST_F(NoteContextMenuTest, RenameAndCopyFirstSelectTheClickedNote)
{
    store->setSelectedID(note(QStringLiteral("Uno"))->id());
    const int renames = store->titleRenameToken();
    find(*menuFor(QStringLiteral("Tre")), QStringLiteral("Rinomina…"))->trigger();
    EXPECT_EQ(store->selectedID(), note(QStringLiteral("Tre"))->id());
    // The rename action selects Tre in place of Uno and bumps the store's rename token by exactly
    // one.
    EXPECT_EQ(store->titleRenameToken(), renames + 1);

    find(*menuFor(QStringLiteral("Due")), QStringLiteral("Copia contenuto"))->trigger();
    EXPECT_EQ(store->selectedID(), note(QStringLiteral("Due"))->id());
    // The platform stub records the clipboard text, which is the note's content as written in
    // SetUp.
    EXPECT_EQ(platform.clipboard, QStringLiteral("due"));

    find(*menuFor(QStringLiteral("Uno")), QStringLiteral("Mostra nella cartella"))->trigger();
    EXPECT_EQ(platform.revealedPaths, QStringList{path(QStringLiteral("Uno.md"))});

    find(*menuFor(QStringLiteral("Uno")), QStringLiteral("Sposta nel Cestino…"))->trigger();
    EXPECT_EQ(store->pendingNoteDeletion(), QList<QUuid>{note(QStringLiteral("Uno"))->id()});
    // Trashing only stages the note as a pending deletion; the file is still on disk afterwards.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Uno.md"))));
}

TEST_F(NoteContextMenuTest, SeveralNotesMenuActsOnTheMultiSelection)
{
    // The clicked note Due belongs to the multi-selection, so the menu is the several-notes
    // variant, with the count in the trash label.
    multiSelect({QStringLiteral("Uno"), QStringLiteral("Due"), QStringLiteral("Tre")});
    std::unique_ptr<QMenu> three = menuFor(QStringLiteral("Due"));
    EXPECT_EQ(entries(*three), (QStringList{QStringLiteral("Sposta in >"), QStringLiteral("Raggruppa in nuova cartella"),
                                            QStringLiteral("---"), QStringLiteral("Sposta 3 note nel Cestino…")}));
    // A right-click outside the multi-selection acts on that note alone.
    EXPECT_EQ(entries(*menuFor(QStringLiteral("Quattro"))).first(), QStringLiteral("Rinomina…"));

    // The same menu object stays in use after the trash action, since that action only stages the
    // deletion and the three notes are still there to be grouped.
    find(*three, QStringLiteral("Sposta 3 note nel Cestino…"))->trigger();
    EXPECT_EQ(store->pendingNoteDeletion().size(), 3);
    find(*three, QStringLiteral("Raggruppa in nuova cartella"))->trigger();
    EXPECT_EQ(store->notesInFolder(QStringLiteral("Nuova cartella")).size(), 3);
    // Grouping puts all three notes into a folder named "Nuova cartella" and starts renaming that
    // folder.
    EXPECT_EQ(store->renamingFolder(), QStringLiteral("Nuova cartella"));
}

TEST_F(NoteContextMenuTest, ExactlyTwoNotesCanBeCompared)
{
    // Exactly two notes are selected, which is when the multi-selection menu has a compare entry;
    // triggering it shows the diff and keeps both notes selected.
    multiSelect({QStringLiteral("Tre"), QStringLiteral("Uno")});
    std::unique_ptr<QMenu> menu = menuFor(QStringLiteral("Uno"));
    QAction *compare = find(*menu, QStringLiteral("Confronta"));
    ASSERT_NE(compare, nullptr);
    compare->trigger();
    EXPECT_TRUE(store->isShowingDiff());
    EXPECT_EQ(store->multiSelection().size(), 2);
}
