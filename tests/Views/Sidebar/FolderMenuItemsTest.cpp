/*
 * Checks the folder context menu. populate fills a QMenu with entries for one folder of the store,
 * and rebuildOnShow refills a menu on each aboutToShow from a callback that names the folder.
 * SetUp writes three folders and reorders them into Alfa, Beta, Gamma so the first, middle and
 * last positions can be tested. The support helpers turn a menu into strings, with "---" for
 * separators and " (off)" for disabled entries as the expected lists show, and find actions and
 * submenus by text; choose builds a menu for a folder and triggers one entry.
 */
#include "SidebarMenuTestSupport.h"
#include "tests/support/NotesStoreFixture.h"

#include "Views/Sidebar/FolderMenuItems.h"

using SidebarMenuTestSupport::entries;
using SidebarMenuTestSupport::find;
using SidebarMenuTestSupport::submenu;

class FolderMenuItemsTest : public NotesStoreFixture
{
protected:
    void SetUp() override
    {
        NotesStoreFixture::SetUp();
        writeNote(QStringLiteral("Alfa/Uno.md"), "uno");
        writeNote(QStringLiteral("Beta/Due.md"), "due");
        writeNote(QStringLiteral("Gamma/Tre.md"), "tre");
        load();
        // Moving Alfa with Beta given and Gamma with none yields the order asserted next, which
        // the tests rely on.
        store->moveFolder(QStringLiteral("Alfa"), std::optional<QString>(QStringLiteral("Beta")));
        store->moveFolder(QStringLiteral("Gamma"), std::optional<QString>());
        ASSERT_EQ(store->folders(), (QStringList{QStringLiteral("Alfa"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));
    }

    void choose(const QString &folder, const QString &entry)
    {
        // The menu stays alive while its action is triggered.
        QMenu menu;
        FolderMenuItems::populate(&menu, store.get(), folder);
        QAction *action = find(menu, entry);
        ASSERT_NE(action, nullptr) << entry.toStdString();
        action->trigger();
    }
};

TEST_F(FolderMenuItemsTest, EntriesAndTheMovesAllowedByTheFolderPlace)
{
    const auto menuFor = [this](const QString &folder) {
        QMenu menu;
        FolderMenuItems::populate(&menu, store.get(), folder);
        return entries(menu);
    };
    const auto expected = [](const QString &up, const QString &down) {
        return QStringList{QStringLiteral("Nuova nota qui"), QStringLiteral("Rinomina…"), QStringLiteral("Colore >"),
                           QStringLiteral("---"), up, down, QStringLiteral("---"),
                           QStringLiteral("Mostra nella cartella"), QStringLiteral("Elimina cartella…")};
    };
    // Up is disabled only for the first folder and down only for the last.
    EXPECT_EQ(menuFor(QStringLiteral("Alfa")), expected(QStringLiteral("Sposta su (off)"), QStringLiteral("Sposta giù")));
    EXPECT_EQ(menuFor(QStringLiteral("Beta")), expected(QStringLiteral("Sposta su"), QStringLiteral("Sposta giù")));
    EXPECT_EQ(menuFor(QStringLiteral("Gamma")), expected(QStringLiteral("Sposta su"), QStringLiteral("Sposta giù (off)")));

    QMenu menu;
    FolderMenuItems::populate(&menu, store.get(), QStringLiteral("Alfa"));
    // The colour submenu starts with Nessuno, then a separator and the eight colour names in
    // folder-colour order.
    EXPECT_EQ(entries(*submenu(menu, QStringLiteral("Colore"))),
              (QStringList{QStringLiteral("Nessuno"), QStringLiteral("---"), QStringLiteral("Rosso"),
                           QStringLiteral("Arancione"), QStringLiteral("Giallo"), QStringLiteral("Verde"),
                           QStringLiteral("Verde acqua"), QStringLiteral("Blu"), QStringLiteral("Viola"),
                           QStringLiteral("Grigio")}));
}

TEST_F(FolderMenuItemsTest, ASingleFolderCanMoveNeitherWay)
{
    store->deleteFolder(QStringLiteral("Beta"), true);
    store->deleteFolder(QStringLiteral("Gamma"), true);
    ASSERT_EQ(store->folders(), QStringList{QStringLiteral("Alfa")});
    QMenu menu;
    FolderMenuItems::populate(&menu, store.get(), QStringLiteral("Alfa"));
    // With only one folder, both moves are disabled.
    EXPECT_FALSE(find(menu, QStringLiteral("Sposta su"))->isEnabled());
    EXPECT_FALSE(find(menu, QStringLiteral("Sposta giù"))->isEnabled());
}

TEST_F(FolderMenuItemsTest, EachEntryRunsItsModelOperation)
{
    // Moving Beta up makes it first, and moving it down again restores Alfa in front.
    choose(QStringLiteral("Beta"), QStringLiteral("Sposta su"));
    EXPECT_EQ(store->folders().first(), QStringLiteral("Beta"));
    choose(QStringLiteral("Beta"), QStringLiteral("Sposta giù"));
    EXPECT_EQ(store->folders().first(), QStringLiteral("Alfa"));

    choose(QStringLiteral("Alfa"), QStringLiteral("Rinomina…"));
    // Rename only marks the folder as being renamed.
    EXPECT_EQ(store->renamingFolder(), QStringLiteral("Alfa"));

    choose(QStringLiteral("Alfa"), QStringLiteral("Elimina cartella…"));
    EXPECT_EQ(store->pendingFolderDeletion(), QStringLiteral("Alfa"));
    // Delete only records a pending request; the folder stays on disk until the dialog is
    // answered.
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("Alfa"))));

    choose(QStringLiteral("Alfa"), QStringLiteral("Mostra nella cartella"));
    ASSERT_EQ(platform.openedUrls.size(), 1);
    // The folder is opened as a URL whose path ends in a slash.
    EXPECT_EQ(platform.openedUrls[0].toLocalFile(), path(QStringLiteral("Alfa/")));

    choose(QStringLiteral("Gamma"), QStringLiteral("Nuova nota qui"));
    ASSERT_NE(store->selectedItem(), nullptr);
    // The new note is selected and lives in the folder the menu was built for.
    EXPECT_EQ(store->selectedItem()->folder(), QStringLiteral("Gamma"));
}

TEST_F(FolderMenuItemsTest, ColourEntriesSetAndClearTheLabel)
{
    QMenu menu;
    FolderMenuItems::populate(&menu, store.get(), QStringLiteral("Beta"));
    QMenu *colours = submenu(menu, QStringLiteral("Colore"));
    // The submenu is taken once and used for both triggers.
    find(*colours, QStringLiteral("Verde acqua"))->trigger();
    EXPECT_EQ(store->folderColors().value(QStringLiteral("Beta")), FolderColor(FolderColor::teal));
    ASSERT_TRUE(waitForLayout());
    // After waitForLayout the colour is found in the layout file on disk.
    EXPECT_TRUE(TestSupport::readFile(path(QStringLiteral(".quillory.json"))).contains("teal"));
    find(*colours, QStringLiteral("Nessuno"))->trigger();
    // Nessuno removes the folder's entry instead of storing an empty colour.
    EXPECT_FALSE(store->folderColors().contains(QStringLiteral("Beta")));
}

TEST_F(FolderMenuItemsTest, AMenuRebuiltOnShowFollowsTheFolderCursor)
{
    QMenu menu;
    FolderMenuItems::rebuildOnShow(&menu, store.get(), [this] { return store->selectedFolder(); });
    Q_EMIT menu.aboutToShow();
    // With no folder selected the menu stays empty.
    EXPECT_TRUE(menu.actions().isEmpty());
    store->setSelectedFolder(QStringLiteral("Gamma"));
    Q_EMIT menu.aboutToShow();
    Q_EMIT menu.aboutToShow();
    // Two shows give 9 entries, not 18, so each fill starts from a cleared menu.
    EXPECT_EQ(entries(menu).size(), 9);
    EXPECT_FALSE(find(menu, QStringLiteral("Sposta giù"))->isEnabled());
    // The colour submenus of earlier fills do not pile up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(menu.findChildren<QMenu *>(Qt::FindDirectChildrenOnly).size(), 1);
}
