/*
 * Builds a SidebarView widget over notes written into the fixture's folder, then checks what its
 * list shows and how it reacts to store changes, clicks and keys. Each test writes files with
 * writeNote, calls load() to build the store, and only then calls show(). show() creates the view,
 * and rows() reaches its model. Changes made through the store or settings are followed by
 * settle(), because some updates reach the list only after queued events run. shown() and
 * expectRowsMatchModel() compare the list with a list built afresh: the first with the text a user
 * reads, the second row for row.
 */
#include "tests/support/NotesStoreFixture.h"

#include "Views/Sidebar/SidebarListModel.h"
#include "Views/Sidebar/SidebarListView.h"
#include "Views/Sidebar/SidebarView.h"

#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>

using namespace std::chrono_literals;

namespace {

// Fixing the zone keeps the wall-clock times the tests name independent of the machine's own zone;
// the test converts them to UTC before handing them to the platform clock.
QDateTime rome(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone("Europe/Rome"));
}

} // namespace

// A sidebar over a real notes folder; the view goes before the model it watches.
class SidebarViewTest : public NotesStoreFixture
{
protected:
    void TearDown() override
    {
        // The view member would otherwise be destroyed only with the test object, after the
        // fixture's teardown had already released the store and settings it was built over.
        view.reset();
        NotesStoreFixture::TearDown();
    }

    SidebarView &show(int height = 600)
    {
        // Each call replaces any earlier view. Callers pass a small height, such as 200 or 300, to
        // make the list scroll.
        view = std::make_unique<SidebarView>(store.get(), settings.get());
        view->resize(260, height);
        view->show();
        return *view;
    }

    // Short notes ten seconds apart, in the given order, then the model over them.
    void writeNotes(const QStringList &files)
    {
        // File i gets offset i * 10, so the third file gets 20, and the list order is also the
        // order of modification times.
        for (qsizetype i = 0; i < files.size(); ++i)
            writeNote(files[i], "testo", int(i) * 10);
        load();
    }

    // Dereferences the view's model, so this is only usable between show() and TearDown.
    SidebarListModel &rows() const { return *view->model(); }

    // Lets the gathered section changes reach the list.
    void settle() const { QCoreApplication::processEvents(); }

    void setModified(const QString &relative, const QDateTime &when)
    {
        QFile file(path(relative));
        // A fatal assertion here returns from this helper only; the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(when, QFileDevice::FileModificationTime);
    }

    // The list as the user reads it: headers as "[name]", notes by title, indented ones with
    // two leading spaces.
    QStringList shown() const
    {
        QStringList lines;
        for (int i = 0; i < rows().rowCount(); ++i) {
            const SidebarRow &row = rows().row(i);
            // Reads the model's default display role, the same text the view draws for headers and
            // notes alike.
            const QString text = rows().data(rows().index(i)).toString();
            if (row.kind == SidebarRow::note)
                lines.append(row.indented ? QStringLiteral("  ") + text : text);
            else
                lines.append(u'[' + text + u']');
        }
        return lines;
    }

    // What a list built afresh from the model would hold: the incremental updates must end
    // there, row for row.
    void expectRowsMatchModel() const
    {
        // rowsFor derives the rows from the store's sections and collapsed folders alone, so any
        // difference means an incremental update went astray.
        EXPECT_EQ(rows().rows(), SidebarRow::rowsFor(store->sidebarSections(), store->collapsedFolders()));
    }

    QRect rectOf(int row) const { return view->list()->visualRect(rows().index(row)); }

    void click(int row) const
    {
        // Clicks at the row's centre in viewport coordinates, the coordinates visualRect returns.
        QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, Qt::NoModifier, rectOf(row).center());
    }

    // Requires the whole rectangle inside the viewport, so a row cut off at an edge counts as off
    // screen.
    bool isOnScreen(int row) const { return view->list()->viewport()->rect().contains(rectOf(row)); }

    std::unique_ptr<SidebarView> view;
};

TEST_F(SidebarViewTest, ListsFolderSectionsThenTopLevelNotes)
{
    // Sorting by title makes the expected order fixed: folders by name, then the top-level notes
    // under the "Note" header.
    settings->setSortOrder(NoteSortOrder::title);
    writeNote(QStringLiteral("Lavoro/Riunione.md"), "ordine del giorno");
    writeNote(QStringLiteral("Lavoro/Budget.csv"), "a,b");
    writeNote(QStringLiteral("Casa/Spesa.txt"), "latte");
    writeNote(QStringLiteral("Idee.md"), "");
    load();
    show();
    const QStringList folderRows = {QStringLiteral("  Spesa"), QStringLiteral("  Budget"), QStringLiteral("  Riunione")};
    const QStringList expected = QStringList{QStringLiteral("[Casa]"), folderRows[0], QStringLiteral("[Lavoro]"),
                                             folderRows[1], folderRows[2], QStringLiteral("[Note]"), QStringLiteral("Idee")};
    EXPECT_EQ(shown(), expected);

    // A search lists the matches alone, without headers or indent.
    store->setSearchQuery(QStringLiteral("  e "));
    settle();
    // All four notes match, and they come back in title order as one flat run.
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("Budget"), QStringLiteral("Idee"), QStringLiteral("Riunione"),
                                    QStringLiteral("Spesa")}));
    store->setSearchQuery(QString());
    settle();
    EXPECT_EQ(shown(), expected);
}

TEST_F(SidebarViewTest, RowsFollowTheModelWithoutAReset)
{
    // With modified order and offsets 0 to 29, the archive notes get distinct times, and a height
    // of 300 leaves room to scroll.
    settings->setSortOrder(NoteSortOrder::modified);
    for (int i = 0; i < 30; ++i)
        writeNote(QStringLiteral("Archivio/Nota %1.md").arg(i, 2, 10, QChar(u'0')), "testo", i);
    writeNote(QStringLiteral("Bozze/Prima.md"), "uno", 100);
    load();
    show(300);
    // Counting resets and moves shows whether each change arrived as fine-grained row signals
    // rather than a rebuild.
    QSignalSpy resets(view->model(), &QAbstractItemModel::modelReset);
    QSignalSpy moves(view->model(), &QAbstractItemModel::rowsMoved);

    NoteItem *selected = note(QStringLiteral("Nota 05"));
    store->setSelectedID(selected->id());
    QScrollBar *scroll = view->list()->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0);
    const int scrolledTo = scroll->maximum() / 2;
    scroll->setValue(scrolledTo);

    // After every step, the list must equal a fresh build with no reset, keep the selected note
    // highlighted and keep the scroll position unchanged.
    const auto expectKept = [&](const char *step) {
        SCOPED_TRACE(step);
        settle();
        expectRowsMatchModel();
        EXPECT_EQ(resets.count(), 0);
        EXPECT_TRUE(rows().isHighlighted(rows().rowOfNote(selected->id())));
        EXPECT_EQ(scroll->value(), scrolledTo);
    };

    // Another program adds a note at the top level and removes one from the archive.
    writeNote(QStringLiteral("Nuova.md"), "nuova", 200);
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("Archivio/Nota 29.md"))));
    store->refreshFromDisk();
    expectKept("added and removed");
    // Top-level notes come after every folder section, so the new note sits on the last row.
    EXPECT_EQ(rows().rowOfNote(note(QStringLiteral("Nuova"))->id()), rows().rowCount() - 1);

    // A note moves to another folder (as the model's move does it): its row moves with it.
    NoteItem *moved = note(QStringLiteral("Nota 10"));
    const QString target = path(QStringLiteral("Bozze/Nota 10.md"));
    // The item's url and folder are updated by hand after the rename, and resort() then makes the
    // list catch up.
    ASSERT_TRUE(QFile::rename(moved->url(), target));
    moved->setUrl(target);
    moved->setFolder(QStringLiteral("Bozze"));
    store->resort();
    expectKept("moved between folders");
    // At least one rowsMoved shows the row was carried across rather than removed and inserted
    // again.
    EXPECT_GE(moves.count(), 1);
    EXPECT_EQ(shown().mid(rows().rowOfFolder(QStringLiteral("Bozze")), 3),
              (QStringList{QStringLiteral("[Bozze]"), QStringLiteral("  Prima"), QStringLiteral("  Nota 10")}));

    // A new sort order rearranges everything at once.
    settings->setSortOrder(NoteSortOrder::title);
    store->resort();
    expectKept("sorted by title");
    EXPECT_EQ(shown().mid(0, 3), (QStringList{QStringLiteral("[Archivio]"), QStringLiteral("  Nota 00"),
                                               QStringLiteral("  Nota 01")}));
}

TEST_F(SidebarViewTest, OneNotesChangeRepaintsItsRowOnly)
{
    writeNote(QStringLiteral("Uno.md"), "primo");
    writeNote(QStringLiteral("Due.md"), "secondo");
    load();
    show();
    // Snippets are worked out off the GUI thread, so they are awaited before being read.
    ASSERT_TRUE(waitForAllTexts());
    NoteItem *item = note(QStringLiteral("Due"));
    const int row = rows().rowOfNote(item->id());
    EXPECT_EQ(rows().texts(row).snippet, QStringLiteral("secondo"));

    QSignalSpy changed(view->model(), &QAbstractItemModel::dataChanged);
    item->setSnippet(QStringLiteral("altro"));
    // Exactly one dataChanged whose first and last index are both this row, so nothing else is
    // redrawn.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), row);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), row);
    EXPECT_EQ(rows().texts(row).snippet, QStringLiteral("altro"));

    // Typing marks the note dirty and counts its characters; the list has nothing to redraw.
    changed.clear();
    type(item, QStringLiteral(" ancora"));
    settle();
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(SidebarViewTest, NoteRowTexts)
{
    // The clock is set to 14:00 in Rome on Tuesday 10 June 2025, and each case's modification time
    // picks a different date format.
    settings->setSortOrder(NoteSortOrder::modified);
    platform.setCurrentDate(rome(2025, 6, 10, 14, 0).toUTC());
    struct Case
    {
        QString file;
        QByteArray text;
        QDateTime modified;
        QString title, badge, date, snippet;
    };
    const QList<Case> cases = {
        {QStringLiteral("a.b.md"), "# Titolo\ncorpo", rome(2025, 6, 10, 0, 5), QStringLiteral("a.b"), QStringLiteral("MD"),
         QStringLiteral("00:05"), QStringLiteral("Titolo")},
        // Just before midnight, fewer than 24 hours back, is yesterday.
        {QStringLiteral("Appunti.txt"), "testo", rome(2025, 6, 9, 23, 59), QStringLiteral("Appunti"), QStringLiteral("TXT"),
         QStringLiteral("ieri"), QStringLiteral("testo")},
        {QStringLiteral("Dati.JSON"), "{}", rome(2025, 6, 6, 9, 0), QStringLiteral("Dati"), QStringLiteral("JSON"),
         QStringLiteral("ven"), QStringLiteral("{}")},
        {QStringLiteral("Stile.css"), "", rome(2025, 3, 5, 9, 0), QStringLiteral("Stile"), QStringLiteral("CSS"),
         QStringLiteral("5 mar"), QStringLiteral("Vuota")},
        {QStringLiteral("Vecchia.js"), "x", rome(2024, 3, 5, 9, 0), QStringLiteral("Vecchia"), QStringLiteral("JS"),
         QStringLiteral("05/03/24"), QStringLiteral("x")},
    };
    for (const Case &c : cases) {
        writeNote(c.file, c.text);
        // Applied after writeNote, so these times override whatever time writing gave the files,
        // and load() then reads them.
        setModified(c.file, c.modified);
    }
    load();
    ASSERT_TRUE(waitForAllTexts());
    show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const NoteItem *item = note(c.title);
        ASSERT_NE(item, nullptr);
        const NoteRowTexts &texts = rows().texts(rows().rowOfNote(item->id()));
        EXPECT_EQ(texts.title, c.title);
        EXPECT_EQ(texts.badge, c.badge);
        EXPECT_EQ(texts.dateText, c.date);
        EXPECT_EQ(texts.snippet, c.snippet);
    }

    // At midnight the time of today's note becomes "ieri".
    const auto dateOf = [this](const QString &title) {
        return rows().texts(rows().rowOfNote(note(title)->id())).dateText;
    };
    // From 14:00, 10 hours and 1 minute land at 00:01 on 11 June, so the 00:05 note of 10 June has
    // become yesterday.
    platform.advance(10h + 1min);
    settle();
    EXPECT_EQ(dateOf(QStringLiteral("a.b")), QStringLiteral("ieri"));

    // After a night asleep the timer has not run; coming back to the application catches up.
    platform.setCurrentDate(rome(2025, 6, 13, 9, 0).toUTC());
    // From 13 June, 10 June is within the week and shows as its weekday. Only this call makes the
    // model recompute, because no timer fired for the jump.
    rows().dayMayHaveChanged();
    settle();
    EXPECT_EQ(dateOf(QStringLiteral("a.b")), QStringLiteral("mar"));
}

TEST_F(SidebarViewTest, ClickingANoteSelectsItAndHandsTheFocusToTheEditor)
{
    writeNotes({QStringLiteral("Uno.md"), QStringLiteral("Due.md"), QStringLiteral("Tre.md")});
    show();
    const NoteItem *target = note(QStringLiteral("Due"));
    store->setMultiSelection({note(QStringLiteral("Uno"))->id(), note(QStringLiteral("Tre"))->id()});
    // The token is compared before and after, because each request to focus the editor raises it.
    const int focusRequests = store->editorFocusToken();

    click(rows().rowOfNote(target->id()));
    // A plain click replaces the multi-selection with the single clicked note.
    EXPECT_EQ(store->selectedID(), target->id());
    EXPECT_TRUE(store->multiSelection().isEmpty());
    EXPECT_GT(store->editorFocusToken(), focusRequests);
    EXPECT_TRUE(rows().isHighlighted(rows().rowOfNote(target->id())));

    // Clicking the selected note again still means "edit it".
    const int again = store->editorFocusToken();
    click(rows().rowOfNote(target->id()));
    // Exactly one more request per click, even with no change of selection.
    EXPECT_EQ(store->editorFocusToken(), again + 1);

    // Return in the list does the same, selection or not.
    view->list()->setFocus();
    QTest::keyClick(view->list(), Qt::Key_Return);
    EXPECT_EQ(store->editorFocusToken(), again + 2);
}

TEST_F(SidebarViewTest, SelectedLookFollowsMultiSelectionAndFolderCursor)
{
    writeNotes({QStringLiteral("Cartella/Uno.md"), QStringLiteral("Cartella/Due.md"), QStringLiteral("Tre.md")});
    show();
    const auto highlighted = [this] {
        QStringList titles;
        for (int i = 0; i < rows().rowCount(); ++i) {
            if (rows().isHighlighted(i))
                titles.append(rows().data(rows().index(i)).toString());
        }
        return titles;
    };
    store->setSelectedID(note(QStringLiteral("Tre"))->id());
    EXPECT_EQ(highlighted(), QStringList{QStringLiteral("Tre")});
    store->setMultiSelection({note(QStringLiteral("Uno"))->id(), note(QStringLiteral("Due"))->id()});
    // Names come in row order, not in the order given to setMultiSelection.
    EXPECT_EQ(highlighted(), (QStringList{QStringLiteral("Due"), QStringLiteral("Uno")}));
    store->setMultiSelection({});
    store->setSelectedFolder(QStringLiteral("Cartella"));
    // A folder cursor leaves every note row unhighlighted.
    EXPECT_TRUE(highlighted().isEmpty());
}

TEST_F(SidebarViewTest, ClickingAFolderHeaderFoldsItAndCollapsedFoldersHideTheirNotes)
{
    settings->setSortOrder(NoteSortOrder::title);
    writeNote(QStringLiteral("Progetti/Alfa.md"), "a");
    writeNote(QStringLiteral("Progetti/Beta.md"), "b");
    writeNote(QStringLiteral("Sciolta.md"), "c");
    load();
    show();
    const QStringList open = {QStringLiteral("[Progetti]"), QStringLiteral("  Alfa"), QStringLiteral("  Beta"),
                              QStringLiteral("[Note]"), QStringLiteral("Sciolta")};
    const QStringList shut = {QStringLiteral("[Progetti]"), QStringLiteral("[Note]"), QStringLiteral("Sciolta")};
    // A header click raises the sidebar's focus token, not the editor's.
    const int focusRequests = store->sidebarFocusToken();

    click(rows().rowOfFolder(QStringLiteral("Progetti")));
    settle();
    EXPECT_EQ(shown(), shut);
    EXPECT_EQ(store->collapsedFolders(), QSet<QString>{QStringLiteral("Progetti")});
    EXPECT_EQ(store->selectedFolder(), QStringLiteral("Progetti"));
    EXPECT_EQ(store->sidebarFocusToken(), focusRequests + 1);
    // The header still counts the hidden notes.
    EXPECT_EQ(rows().row(0).count, 2);
    // The collapsed state is kept in the layout file.
    ASSERT_TRUE(waitForLayout());
    EXPECT_TRUE(TestSupport::readFile(path(QStringLiteral(".quillory.json"))).contains("Progetti"));

    click(rows().rowOfFolder(QStringLiteral("Progetti")));
    settle();
    EXPECT_EQ(shown(), open);
    EXPECT_TRUE(store->collapsedFolders().isEmpty());
}

TEST_F(SidebarViewTest, SelectingFromOutsideScrollsTheRowIntoView)
{
    for (int i = 0; i < 40; ++i)
        writeNote(QStringLiteral("Nota %1.md").arg(i, 2, 10, QChar(u'0')), "testo", i);
    writeNote(QStringLiteral("Cartella/Dentro.md"), "testo", 100);
    load();
    show(200);
    // Clearing the folder cursor leaves only a note selection to scroll to.
    store->setSelectedFolder(std::nullopt);
    // Top-level notes come after the folder section, so the last row is the newest-placed
    // top-level note and lies far below a 200-pixel-high list.
    const int last = rows().rowCount() - 1;
    ASSERT_FALSE(isOnScreen(last));
    store->setSelectedID(rows().row(last).noteID);
    EXPECT_TRUE(isOnScreen(last));

    // Back to the folder header at the top.
    store->setSelectedFolder(QStringLiteral("Cartella"));
    // The header sits at the top, so being on screen means the list scrolled back up.
    EXPECT_TRUE(isOnScreen(rows().rowOfFolder(QStringLiteral("Cartella"))));
}
