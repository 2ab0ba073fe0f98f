/*
 * Checks how NotesStore follows links clicked in a note. Outside schemes go to the system, anchors
 * are dropped, note links select the closest matching note, other local files open through the
 * fixture's platform object, and links that resolve to nothing beep. The fixture class builds a
 * fixed tree of top-level and foldered notes sorted by title, finds notes by file path, and sends
 * each click to openLink with its source note. The tests read platform.openedUrls and
 * platform.beeps to see what reached the platform and what was refused.
 */
#include "tests/support/NotesStoreFixture.h"

#include "CollapsedFolderNotes.h"

#include <QUrl>

class NotesStoreLinksTest : public NotesStoreFixture
{
protected:
    // Top-level notes, and folders Uno and Due, each with notes of its own.
    NotesStore &loadFolders()
    {
        // Uno and Due hold the notes the links point to, while Tre holds only Altro.md. That makes
        // Tre a source folder with no same-folder match for any link.
        QDir(notesPath()).mkpath(QStringLiteral("Uno"));
        QDir(notesPath()).mkpath(QStringLiteral("Due"));
        QDir(notesPath()).mkpath(QStringLiteral("Tre"));
        // Comune.txt at the top level and Uno/Comune.md share the title Comune, so a title-only
        // link has two candidates and the source's folder decides between them.
        writeNote(QStringLiteral("Indice.md"), "[x](Uno/Ricetta.md)", 0);
        writeNote(QStringLiteral("Comune.txt"), "in cima", 10);
        writeNote(QStringLiteral("Uno/Ricetta.md"), "ricetta", 20);
        writeNote(QStringLiteral("Uno/Elenco.md"), "elenco", 30);
        writeNote(QStringLiteral("Uno/Comune.md"), "in Uno", 40);
        writeNote(QStringLiteral("Due/Bozza.md"), "bozza", 50);
        writeNote(QStringLiteral("Tre/Altro.md"), "altro", 60);
        // Title order fixes the display order that the "first in display order" case relies on:
        // Comune.txt sorts before Uno/Comune.md.
        settings->setSortOrder(NoteSortOrder::title);
        return load();
    }

    // Linear scan comparing each note's url() with the absolute path. It returns nullptr when no
    // note has that file, and click passes that straight on as the source.
    NoteItem *noteAt(const QString &relative) const
    {
        for (NoteItem *item : store->notes()) {
            if (item->url() == path(relative))
                return item;
        }
        return nullptr;
    }

    // Follows a link written in a note's Markdown, as the preview hands it over.
    OpenURLAction::Result click(const QString &link, const QString &from)
    {
        // The link goes in as a bare QUrl, so a relative path stays relative and is resolved by
        // the store against the source note.
        return store->openLink(QUrl(link), noteAt(from));
    }
};

TEST_F(NotesStoreLinksTest, OutsideAddressesGoToTheSystemAndAnchorsAreDiscarded)
{
    NotesStore &model = loadFolders();
    // Dereferencing relies on load having selected a note. The test ends by checking that none of
    // the links moved that selection.
    const QUuid selected = *model.selectedID();
    const struct
    {
        const char *link;
        OpenURLAction::Result result;
    } cases[] = {
        {"https://example.org/pagina", OpenURLAction::Result::systemAction},
        {"mailto:qualcuno@example.org", OpenURLAction::Result::systemAction},
        {"#titolo-secondo", OpenURLAction::Result::discarded},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(click(QString::fromLatin1(c.link), QStringLiteral("Uno/Elenco.md")), c.result);
    }
    // systemAction and discarded are only results here: nothing is selected, nothing is handed to
    // the platform and nothing beeps.
    EXPECT_EQ(model.selectedID(), selected);
    EXPECT_TRUE(platform.openedUrls.isEmpty());
    EXPECT_EQ(platform.beeps, 0);
}

TEST_F(NotesStoreLinksTest, LinksToNotesRevealTheNearestMatch)
{
    const struct
    {
        const char *link;
        const char *from;
        const char *revealed;
    } cases[] = {
        {"Ricetta.md", "Uno/Elenco.md", "Uno/Ricetta.md"},      // file name, same folder
        {"Ricetta", "Uno/Elenco.md", "Uno/Ricetta.md"},         // title only
        {"Uno/Ricetta.md", "Indice.md", "Uno/Ricetta.md"},      // path from the top level
        {"../Due/Bozza.md", "Uno/Elenco.md", "Due/Bozza.md"},   // up and down again
        {"./Ricetta.md#passo-2", "Uno/Elenco.md", "Uno/Ricetta.md"}, // anchor ignored
        {"Bozza", "Uno/Elenco.md", "Due/Bozza.md"},             // only elsewhere
        {"Comune", "Indice.md", "Comune.txt"},                  // shared title: the source's folder wins
        {"Comune", "Uno/Elenco.md", "Uno/Comune.md"},
        {"Comune", "Tre/Altro.md", "Comune.txt"},               // neither: first in display order
        {"Cartella/Ricetta/", "Tre/Altro.md", "Uno/Ricetta.md"}, // trailing slash ignored
        {"Bozza%20.md", "Indice.md", nullptr},                  // names match exactly
        {"ricetta", "Uno/Elenco.md", nullptr},                  // and with their case
    };
    NotesStore &model = loadFolders();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.link) + " from " + c.from);
        // The selection is reset to Tre/Altro.md before each case. A reveal then shows as a
        // change, and a refused link must leave Altro.md selected.
        model.setSelectedID(noteAt(QStringLiteral("Tre/Altro.md"))->id());
        // Beeps accumulate across the loop, so each case compares against the count taken just
        // before its own click.
        const int beeps = platform.beeps;
        const OpenURLAction::Result result = click(QString::fromUtf8(c.link), QString::fromUtf8(c.from));
        // A resolved link is handled, selects the target and stays silent. An unresolved one is
        // discarded and beeps exactly once.
        if (c.revealed) {
            EXPECT_EQ(result, OpenURLAction::Result::handled);
            EXPECT_EQ(model.selectedItem(), noteAt(QString::fromUtf8(c.revealed)));
            EXPECT_EQ(platform.beeps, beeps);
        } else {
            EXPECT_EQ(result, OpenURLAction::Result::discarded);
            EXPECT_EQ(model.selectedItem(), noteAt(QStringLiteral("Tre/Altro.md")));
            EXPECT_EQ(platform.beeps, beeps + 1);
        }
    }
    // Note links never reach the platform, whether they resolve or not.
    EXPECT_TRUE(platform.openedUrls.isEmpty());
}

TEST_F(NotesStoreLinksTest, OtherFilesOpenThroughThePlatformAndMissingOnesBeep)
{
    NotesStore &model = loadFolders();
    // The PDF lies in home, outside the notes folder, so it cannot be a note and must go to the
    // platform.
    const QString document = home.path() + QStringLiteral("/documento.pdf");
    TestSupport::writeFile(document, "%PDF");
    const QUuid selected = *model.selectedID();

    EXPECT_EQ(click(QUrl::fromLocalFile(document).toString(), QStringLiteral("Indice.md")),
              OpenURLAction::Result::handled);
    EXPECT_EQ(click(document, QStringLiteral("Indice.md")), OpenURLAction::Result::handled);
    // A relative path from the top-level Indice.md climbs one level. It reaches the same file
    // because the notes folder sits directly inside home.
    EXPECT_EQ(click(QStringLiteral("../documento.pdf"), QStringLiteral("Indice.md")), OpenURLAction::Result::handled);
    // The file URL, the absolute path and the relative path each produce one identical entry, so
    // three clicks give three equal URLs.
    EXPECT_EQ(platform.openedUrls, QList<QUrl>(3, QUrl::fromLocalFile(document)));

    // A local file that does not exist is discarded with one beep. It adds no URL, keeps the
    // selection and sets no error message.
    EXPECT_EQ(click(home.path() + QStringLiteral("/manca.pdf"), QStringLiteral("Indice.md")),
              OpenURLAction::Result::discarded);
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_EQ(platform.openedUrls.size(), 3);
    EXPECT_EQ(model.selectedID(), selected);
    EXPECT_FALSE(model.errorMessage().has_value());
}

TEST_F(NotesStoreLinksTest, APreviewOpensItsTargetInPreviewWhenTheTargetHasOne)
{
    writeNote(QStringLiteral("Fonte.md"), "[a](Dati.json) [b](Testo.txt)");
    writeNote(QStringLiteral("Dati.json"), "{}");
    writeNote(QStringLiteral("Testo.txt"), "testo");
    NotesStore &model = load();
    NoteItem *source = note(QStringLiteral("Fonte"));
    // The source's document is loaded before its preview flag is set, as for a note shown in the
    // window.
    model.ensureLoaded(source);
    source->setShowsPreview(true);
    // From a note in preview, Dati.json opens in preview too, while Testo.txt does not. The
    // target's type decides, not the source's flag.
    EXPECT_EQ(model.openLink(QUrl(QStringLiteral("Dati.json")), source), OpenURLAction::Result::handled);
    EXPECT_TRUE(note(QStringLiteral("Dati"))->showsPreview());
    EXPECT_EQ(model.openLink(QUrl(QStringLiteral("Testo.txt")), source), OpenURLAction::Result::handled);
    EXPECT_FALSE(note(QStringLiteral("Testo"))->showsPreview());
    // Following a link also makes the target the selected note.
    EXPECT_EQ(model.selectedItem(), note(QStringLiteral("Testo")));

    // From the editor, the target keeps its own setting.
    source->setShowsPreview(false);
    note(QStringLiteral("Dati"))->setShowsPreview(false);
    // The result is not checked here; only the target's preview flag matters.
    model.openLink(QUrl(QStringLiteral("Dati.json")), source);
    EXPECT_FALSE(note(QStringLiteral("Dati"))->showsPreview());
}

TEST_F(NotesStoreLinksTest, RevealClearsTheSearchExpandsTheFolderAndEndsTheMultiSelection)
{
    // The helper's layout leaves Dentro hidden in a collapsed folder, as the expectations on
    // collapsedFolders and visibleNotes below rely on.
    writeCollapsedFolder(notesPath(), QStringLiteral("Dentro"), {QStringLiteral("Uno"), QStringLiteral("Due")});
    NotesStore &model = load();
    // A search for Uno would also keep Dentro out of visibleNotes, so reveal has to clear it.
    model.setSearchQuery(QStringLiteral("Uno"));
    model.setSelectedID(note(QStringLiteral("Uno"))->id());
    model.toggleInSelection(note(QStringLiteral("Due")));
    ASSERT_EQ(model.multiSelection().size(), 2);
    // The token is read before the reveal; revealing with true must raise it by exactly one.
    const int focus = model.editorFocusToken();

    NoteItem *inside = note(QStringLiteral("Dentro"));
    model.reveal(inside, true);
    EXPECT_EQ(model.searchQuery(), QString());
    EXPECT_FALSE(model.collapsedFolders().contains(QStringLiteral("Chiusa")));
    // The collapsed set is written to the layout file asynchronously, so the test waits for that
    // write before reading it back.
    ASSERT_TRUE(waitForLayout());
    EXPECT_TRUE(model.fileStore().loadLayout().collapsedFolders.isEmpty());
    EXPECT_TRUE(model.multiSelection().isEmpty());
    EXPECT_EQ(model.editorFocusToken(), focus + 1);
    EXPECT_EQ(model.selectedItem(), inside);
    EXPECT_TRUE(inside->showsPreview());
    // Once the search is cleared and the folder expanded, the revealed note is in the visible list
    // and is shown in preview.
    EXPECT_TRUE(model.visibleNotes().contains(inside));
}
