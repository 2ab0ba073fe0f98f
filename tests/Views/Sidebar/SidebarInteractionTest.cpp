/*
 * Drives the shown sidebar list with simulated clicks, keys, drag events and context-menu
 * requests, then checks what reached the store: the selection, the multi-selection, the editor
 * focus token, pending deletions and newly made notes. Every note is written with the same text
 * under title sort order, so rows follow the titles. Two paint tests put an event filter on the
 * list's viewport to gather each painted region, then compare it with the rows a change should
 * repaint.
 */
#include "SidebarFixture.h"

#include "Views/Sidebar/SidebarItemDelegate.h"

#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QToolButton>

class SidebarInteractionTest : public SidebarFixture
{
protected:
    void writeNotes(const QStringList &files)
    {
        // The sort order is set before load, so the first listing is already by title.
        settings->setSortOrder(NoteSortOrder::title);
        for (const QString &file : files)
            writeNote(file, "testo");
        load();
    }

    // Twelve notes on screen with every text read: texts arriving from the background reading
    // repaint their rows, which is not what the paint tests measure.
    void showTwelveReadNotes()
    {
        QStringList files;
        for (int i = 0; i < 12; ++i)
            files.append(QStringLiteral("Nota %1.md").arg(i, 2, 10, QChar(u'0')));
        writeNotes(files);
        ASSERT_TRUE(waitForAllTexts());
        show();
        // Waits until the window is exposed, so the list actually paints.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
};

TEST_F(SidebarInteractionTest, ModifierClicksOnlyChangeTheMultiSelection)
{
    writeNotes({QStringLiteral("Uno.md"), QStringLiteral("Due.md"), QStringLiteral("Tre.md"), QStringLiteral("Quattro.md")});
    show();
    store->setSelectedID(note(QStringLiteral("Due"))->id());
    const int focusRequests = store->editorFocusToken();

    // A Ctrl-click adds Tre to the selected Due, giving a multi-selection of two.
    click(rowOf(QStringLiteral("Tre")), Qt::ControlModifier);
    EXPECT_EQ(store->multiSelection().size(), 2);
    click(rowOf(QStringLiteral("Uno")), Qt::ShiftModifier);
    // Due, Quattro, Tre, Uno by title: from the selected note to the clicked one.
    EXPECT_EQ(titles(store->items(store->multiSelection())).size(), 4);
    // A Ctrl-click on a member removes it: four become three, with Quattro gone.
    click(rowOf(QStringLiteral("Quattro")), Qt::ControlModifier);
    EXPECT_EQ(store->multiSelection().size(), 3);
    EXPECT_FALSE(store->multiSelection().contains(note(QStringLiteral("Quattro"))->id()));
    // Modifier clicks make no editor focus request and select no folder.
    EXPECT_EQ(store->editorFocusToken(), focusRequests);
    EXPECT_EQ(store->selectedFolder(), std::nullopt);

    // A plain click ends it.
    click(rowOf(QStringLiteral("Quattro")));
    EXPECT_TRUE(store->multiSelection().isEmpty());
    EXPECT_EQ(store->selectedID(), note(QStringLiteral("Quattro"))->id());
    // A plain click selects the note and requests the editor focus.
    EXPECT_GT(store->editorFocusToken(), focusRequests);
}

TEST_F(SidebarInteractionTest, ListKeysMoveTheCursorAndDeleteAsks)
{
    // The note in Cartella is listed under that folder's header, ahead of the top-level group that
    // holds Fuori.
    writeNotes({QStringLiteral("Cartella/Dentro.md"), QStringLiteral("Fuori.md")});
    show();
    store->setSelectedID(note(QStringLiteral("Fuori"))->id());
    // Up from Fuori goes to Dentro, past the group header between them, and Left from Dentro moves
    // the cursor to its folder's header.
    QTest::keyClick(&list(), Qt::Key_Up);
    EXPECT_EQ(store->selectedID(), note(QStringLiteral("Dentro"))->id());
    QTest::keyClick(&list(), Qt::Key_Left);
    EXPECT_EQ(store->selectedFolder(), QStringLiteral("Cartella"));

    // With the cursor on a folder header, Delete asks about the folder, not the note.
    QTest::keyClick(&list(), Qt::Key_Delete);
    EXPECT_EQ(store->pendingFolderDeletion(), QStringLiteral("Cartella"));
    EXPECT_TRUE(store->pendingNoteDeletion().isEmpty());
    // The pending folder deletion is cleared, so it does not mask the next check.
    store->setPendingFolderDeletion(std::nullopt);

    // Past the last folder header, down goes to the first top-level note.
    QTest::keyClick(&list(), Qt::Key_Down);
    QTest::keyClick(&list(), Qt::Key_Delete);
    EXPECT_EQ(store->pendingNoteDeletion(), QList<QUuid>{note(QStringLiteral("Fuori"))->id()});
    // As in the menu, Delete only stages the deletion and the file stays on disk.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Fuori.md"))));
}

TEST_F(SidebarInteractionTest, NewNoteButtonUsesTheSelectedNotesFolder)
{
    writeNotes({QStringLiteral("Cartella/Dentro.md"), QStringLiteral("Fuori.md")});
    show();
    EXPECT_EQ(view->newNoteButton()->toolTip(), QStringLiteral("Nuova nota (Ctrl+N)"));
    struct Case
    {
        std::optional<QString> selected;
        std::optional<QString> folder;
    };
    // A note selected inside a folder gets the new note into that folder; a top-level note, or no
    // selection, gives a top-level note.
    for (const Case &c : {Case{QStringLiteral("Dentro"), QStringLiteral("Cartella")}, Case{QStringLiteral("Fuori"), std::nullopt},
                          Case{std::nullopt, std::nullopt}}) {
        store->setSelectedID(c.selected ? std::optional<QUuid>(note(*c.selected)->id()) : std::nullopt);
        QTest::mouseClick(view->newNoteButton(), Qt::LeftButton);
        // Each click selects the note it has just made.
        ASSERT_NE(store->selectedItem(), nullptr);
        EXPECT_EQ(store->selectedItem()->folder(), c.folder);
    }
}

TEST_F(SidebarInteractionTest, ContextMenusByRowKind)
{
    writeNotes({QStringLiteral("Cartella/Dentro.md"), QStringLiteral("Fuori.md")});
    show();
    std::unique_ptr<QMenu> folderMenu = view->contextMenu(rows().rowOfFolder(QStringLiteral("Cartella")));
    ASSERT_NE(folderMenu, nullptr);
    EXPECT_EQ(folderMenu->actions().first()->text(), QStringLiteral("Nuova nota qui"));
    std::unique_ptr<QMenu> noteMenu = view->contextMenu(rowOf(QStringLiteral("Fuori")));
    ASSERT_NE(noteMenu, nullptr);
    EXPECT_EQ(noteMenu->actions().first()->text(), QStringLiteral("Rinomina…"));
    // The "Note" group header has no menu.
    EXPECT_EQ(view->contextMenu(rowOf(QStringLiteral("Fuori")) - 1), nullptr);
}

TEST_F(SidebarInteractionTest, DropTargetFollowsThePointer)
{
    writeNotes({QStringLiteral("Cartella/Dentro.md"), QStringLiteral("Fuori.md")});
    show();
    const int row = rowOf(QStringLiteral("Fuori"));
    const QRect rect = rectOf(row);
    // Five pixels below a row's top edge is its upper half, giving "above", and five pixels above
    // its bottom gives "below".
    EXPECT_EQ(list().dropTargetAt(rect.topLeft() + QPoint(20, 5)),
              (SidebarDropTarget{SidebarDropTarget::noteRow, row, note(QStringLiteral("Fuori"))->id(), {}, SidebarDropTarget::above}));
    EXPECT_EQ(list().dropTargetAt(rect.bottomLeft() + QPoint(20, -5)).edge, SidebarDropTarget::below);
    const int header = rows().rowOfFolder(QStringLiteral("Cartella"));
    EXPECT_EQ(list().dropTargetAt(rectOf(header).center()).folder, QStringLiteral("Cartella"));
    EXPECT_EQ(list().dropTargetAt(rectOf(row - 1).center()).kind, SidebarDropTarget::groupHeader);
    // Twenty pixels below the last row lies outside any row, which counts as the list end.
    EXPECT_EQ(list().dropTargetAt(rect.bottomLeft() + QPoint(20, 20)).kind, SidebarDropTarget::listEnd);
}

TEST_F(SidebarInteractionTest, AFullListScrollsPastItsLastRowForTheEndArea)
{
    QStringList files;
    for (int i = 0; i < 30; ++i)
        files.append(QStringLiteral("Nota %1.md").arg(i, 2, 10, QChar(u'0')));
    writeNotes(files);
    // Thirty notes in a 300-pixel-tall sidebar overflow the list, so it can scroll.
    show(300);
    QScrollBar *bar = list().verticalScrollBar();
    bar->setValue(bar->maximum());
    const int lastRow = rows().rowCount() - 1;
    const QRect last = rectOf(lastRow);
    // At the maximum scroll, the last row, end area included, fits inside the viewport.
    EXPECT_LE(last.bottom(), list().viewport()->height());
    EXPECT_EQ(list().dropTargetAt(last.bottomLeft() + QPoint(20, -10)).kind, SidebarDropTarget::listEnd);
    // Ten pixels above the last row's bottom lies in its end area, so the target is the list end;
    // higher up, past the end area, the point is on the note row itself.
    EXPECT_EQ(list().dropTargetAt(last.bottomLeft() + QPoint(20, -SidebarItemDelegate::endAreaHeight - 10)).row, lastRow);
}

TEST_F(SidebarInteractionTest, DragsFromOutsideAreRefused)
{
    writeNotes({QStringLiteral("Cartella/Dentro.md"), QStringLiteral("Fuori.md")});
    show();
    store->setDragItem(SidebarDragItem::makeNotes({note(QStringLiteral("Fuori"))->id()}));
    const QPoint onHeader = rectOf(rows().rowOfFolder(QStringLiteral("Cartella"))).center();
    // A file URL and the list's own MIME type with an empty payload are both refused. The store's
    // drag item set above does not help, because the drag was not started by this list.
    for (const bool privateType : {false, true}) {
        QMimeData data;
        if (privateType)
            data.setData(SidebarListView::mimeType(), QByteArray());
        else
            data.setUrls({QUrl::fromLocalFile(path(QStringLiteral("Fuori.md")))});
        // Not started by this list: no drag source in this process.
        QDragEnterEvent enter(onHeader, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list().viewport(), &enter);
        EXPECT_FALSE(enter.isAccepted());
        QDropEvent drop(onHeader, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list().viewport(), &drop);
        EXPECT_FALSE(drop.isAccepted());
    }
    // The refused drop left the file where it was.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Fuori.md"))));
}

// Records the region of each paint of the list.
class PaintRecorder final : public QObject
{
public:
    // The union of all regions painted since it was last reset to empty.
    QRegion painted;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        // Returns false, so every paint event still reaches the viewport.
        return false;
    }
};

TEST_F(SidebarInteractionTest, MovingTheDropMarkerRepaintsOnlyTheRowsItLeavesAndEnters)
{
    ASSERT_NO_FATAL_FAILURE(showTwelveReadNotes());
    PaintRecorder recorder;
    list().viewport()->installEventFilter(&recorder);
    // Paints still pending after the filter is installed are flushed here and then discarded.
    QCoreApplication::processEvents();
    recorder.painted = QRegion();
    // Builds a note-row target on the given row, taking the note id from the model so the target
    // matches what the list would compute.
    const auto markerOn = [this](int row, SidebarDropTarget::Edge edge) {
        return SidebarDropTarget{SidebarDropTarget::noteRow, row, rows().row(row).noteID, {}, edge};
    };
    const auto paintedAfter = [&](const SidebarDropTarget &target) {
        recorder.painted = QRegion();
        list().setDropTarget(target);
        QCoreApplication::processEvents();
        return recorder.painted;
    };
    // The first marker repaints only its row, and setting the same target again repaints nothing.
    EXPECT_EQ(paintedAfter(markerOn(2, SidebarDropTarget::above)), QRegion(rectOf(2)));
    EXPECT_TRUE(paintedAfter(markerOn(2, SidebarDropTarget::above)).isEmpty());
    EXPECT_EQ(paintedAfter(markerOn(2, SidebarDropTarget::below)), QRegion(rectOf(2)));
    // Moving the marker from row 2 to row 7 repaints both rows, and clearing it with an empty
    // target repaints only row 7.
    EXPECT_EQ(paintedAfter(markerOn(7, SidebarDropTarget::above)), QRegion(rectOf(2)) + rectOf(7));
    EXPECT_EQ(paintedAfter({}), QRegion(rectOf(7)));
    list().viewport()->removeEventFilter(&recorder);
}

// A saved note changes its row's snippet and date; the list repaints that row, not every row.
TEST_F(SidebarInteractionTest, AChangedRowRepaintsOnlyItself)
{
    ASSERT_NO_FATAL_FAILURE(showTwelveReadNotes());
    PaintRecorder recorder;
    list().viewport()->installEventFilter(&recorder);
    QCoreApplication::processEvents();
    QList<int> noteRows;
    for (int row = 0; row < rows().rowCount(); ++row) {
        // Group and folder headers are skipped; only the twelve note rows are tested.
        if (rows().row(row).kind == SidebarRow::note)
            noteRows.append(row);
    }
    ASSERT_EQ(noteRows.size(), 12);
    // The first, one in the middle, and the last row, which carries the end area below it and
    // lies below the visible part of the list: nothing of it is painted.
    for (const int row : {noteRows.first(), noteRows.at(5), noteRows.last()}) {
        SCOPED_TRACE(row);
        recorder.painted = QRegion();
        // Changing the note's snippet through the store is the change that should repaint its row.
        store->item(rows().row(row).noteID)->setSnippet(QStringLiteral("Un altro inizio"));
        QCoreApplication::processEvents();
        // The expected region is clipped to the viewport, so for the last row, which lies below
        // the visible part of the list, nothing should be painted at all.
        EXPECT_EQ(recorder.painted, QRegion(rectOf(row)) & list().viewport()->rect());
    }
    list().viewport()->removeEventFilter(&recorder);
}
