/*
 * Checks what a SidebarDropTarget accepts and performs for notes or folders being dragged in the
 * store, over a small notes folder rebuilt from scratch for each placement case. A test sets the
 * store's drag item, builds a target with the helpers below, and compares a one-line layout string
 * before and after. A performed drop is expected to clear the drag item, set no error and leave
 * every file in the folder its note shows. A refused drop changes neither the layout nor the sort
 * order.
 */
#include "tests/support/NotesStoreFixture.h"

#include "Views/Sidebar/SidebarDropTarget.h"

// Folder A holds A1, A2, A3, folder B holds B1, the top level T1 and T2; sorted by title, so a
// placement is seen as the switch to the hand-made order it makes.
class SidebarDropTargetTest : public NotesStoreFixture
{
protected:
    void SetUp() override
    {
        NotesStoreFixture::SetUp();
        reset();
    }

    // The notes folder as it started, layout file included.
    void reset()
    {
        // The old store is released before its folder is deleted, and load then builds a fresh one
        // over the rewritten files.
        store.reset();
        // Removing the whole folder also drops the layout file, so a manual note order or folder
        // order from an earlier case cannot carry over.
        ASSERT_TRUE(QDir(notesPath()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(notesPath()));
        // The sort order goes back to title each time, because drops on note rows and at the list
        // end switch it to manual.
        settings->setSortOrder(NoteSortOrder::title);
        for (const char *file : {"A/A1.md", "A/A2.md", "A/A3.md", "B/B1.md", "T1.md", "T2.md"})
            writeNote(QString::fromLatin1(file), "x");
        load();
    }

    void dragNotes(const QStringList &dragged)
    {
        QList<QUuid> ids;
        for (const QString &title : dragged)
            ids.append(note(title)->id());
        store->setDragItem(SidebarDragItem::makeNotes(ids));
    }

    SidebarDropTarget onNote(const QString &title, SidebarDropTarget::Edge edge) const
    {
        // The row field is fixed at 3 whatever the note, so the placement is identified by the
        // note id and the edge.
        return {SidebarDropTarget::noteRow, 3, note(title)->id(), {}, edge};
    }
    static SidebarDropTarget onFolder(const QString &name) { return {SidebarDropTarget::folderHeader, 0, {}, name, {}}; }
    static SidebarDropTarget onGroup() { return {SidebarDropTarget::groupHeader, 5, {}, {}, {}}; }
    // The list-end target has row -1 and no note, folder or edge.
    static SidebarDropTarget atEnd() { return {SidebarDropTarget::listEnd, -1, {}, {}, {}}; }

    // "A: A1 A2 A3 | B: B1 | T1 T2", folders in sidebar order.
    QString layout() const
    {
        QStringList parts;
        for (const QString &folder : store->folders())
            parts.append(folder + QStringLiteral(": ") + titles(store->notesInFolder(folder)).join(u' '));
        parts.append(titles(store->notesInFolder(std::nullopt)).join(u' '));
        return parts.join(QStringLiteral(" | "));
    }
};

TEST_F(SidebarDropTargetTest, NotesDropPlacements)
{
    // The starting layout, before any drag.
    ASSERT_EQ(layout(), QStringLiteral("A: A1 A2 A3 | B: B1 | T1 T2"));
    using E = SidebarDropTarget;
    struct Case
    {
        const char *name;
        QStringList dragged;
        std::function<SidebarDropTarget()> target;
        QString after;
    };
    // For example, dragging A2 and B1 to the lower half of A1 places them after A1, in the dragged
    // order, before A3. B is then left empty but is still listed.
    const QList<Case> cases = {
        {"upper half of a row: before it", {QStringLiteral("T1")}, [this] { return onNote(QStringLiteral("A2"), E::above); },
         QStringLiteral("A: A1 T1 A2 A3 | B: B1 | T2")},
        {"lower half: before the next note", {QStringLiteral("T1")}, [this] { return onNote(QStringLiteral("A2"), E::below); },
         QStringLiteral("A: A1 A2 T1 A3 | B: B1 | T2")},
        {"lower half of the last note: at the end", {QStringLiteral("A1")},
         [this] { return onNote(QStringLiteral("A3"), E::below); }, QStringLiteral("A: A2 A3 A1 | B: B1 | T1 T2")},
        {"below, skipping the dragged notes", {QStringLiteral("A2"), QStringLiteral("B1")},
         [this] { return onNote(QStringLiteral("A1"), E::below); }, QStringLiteral("A: A1 A2 B1 A3 | B:  | T1 T2")},
        {"a folder header: into it", {QStringLiteral("A1"), QStringLiteral("T2")}, [] { return onFolder(QStringLiteral("B")); },
         QStringLiteral("A: A2 A3 | B: A1 B1 T2 | T1")},
        {"a group header: out of the folders", {QStringLiteral("T1"), QStringLiteral("A3")}, [] { return onGroup(); },
         QStringLiteral("A: A1 A2 | B: B1 | A3 T1 T2")},
        {"the end: last at the top level", {QStringLiteral("A1"), QStringLiteral("T1")}, [] { return atEnd(); },
         QStringLiteral("A: A2 A3 | B: B1 | T2 A1 T1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        dragNotes(c.dragged);
        const SidebarDropTarget target = c.target();
        // The drop is performed only on a target that accepts it, so these cases judge perform on
        // valid drops alone.
        ASSERT_TRUE(target.accepts(*store));
        EXPECT_TRUE(target.perform(*store));
        EXPECT_EQ(layout(), c.after);
        EXPECT_FALSE(store->dragItem().has_value());
        EXPECT_FALSE(store->errorMessage().has_value());
        // The files are where the sidebar says they are.
        for (NoteItem *item : store->notes())
            EXPECT_EQ(store->fileStore().folder(item->url()), item->folder()) << item->title().toStdString();
        // Only note-row and list-end placements switch to manual order. Folder-header and
        // group-header drops keep title order, which is why B reads "A1 B1 T2" and the top level
        // "A3 T1 T2".
        if (target.kind == SidebarDropTarget::noteRow || target.kind == SidebarDropTarget::listEnd)
            EXPECT_EQ(settings->sortOrder(), NoteSortOrder::manual);
    }
}

TEST_F(SidebarDropTargetTest, RefusedDrops)
{
    using E = SidebarDropTarget;
    struct Case
    {
        const char *name;
        std::function<void()> drag;
        std::function<SidebarDropTarget()> target;
    };
    // Refused cases: no drag at all, a note onto its own row, a multi-selection onto one of its
    // members, an id that matches no note, a folder onto a note row or onto its own header,
    // top-level notes onto the group header they already sit under, and a folder onto a group
    // header.
    const QList<Case> cases = {
        {"no drag", [this] { store->setDragItem(std::nullopt); }, [] { return atEnd(); }},
        {"a note onto itself", [this] { dragNotes({QStringLiteral("A2")}); },
         [this] { return onNote(QStringLiteral("A2"), E::above); }},
        {"a multi-selection onto a member", [this] { dragNotes({QStringLiteral("A1"), QStringLiteral("T1")}); },
         [this] { return onNote(QStringLiteral("T1"), E::below); }},
        {"notes that are gone", [this] { store->setDragItem(SidebarDragItem::makeNotes({QUuid::createUuid()})); },
         [this] { return onNote(QStringLiteral("T1"), E::below); }},
        {"a folder onto a note", [this] { store->setDragItem(SidebarDragItem::makeFolder(QStringLiteral("A"))); },
         [this] { return onNote(QStringLiteral("T1"), E::below); }},
        {"a folder onto itself", [this] { store->setDragItem(SidebarDragItem::makeFolder(QStringLiteral("A"))); },
         [] { return onFolder(QStringLiteral("A")); }},
        {"top-level notes onto a group header", [this] { dragNotes({QStringLiteral("T1"), QStringLiteral("T2")}); },
         [] { return onGroup(); }},
        {"a folder onto a group header", [this] { store->setDragItem(SidebarDragItem::makeFolder(QStringLiteral("A"))); },
         [] { return onGroup(); }},
    };
    // No reset between these cases, since a refused drop changes nothing; each case sets its own
    // drag item, and the first one clears it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.drag();
        const SidebarDropTarget target = c.target();
        EXPECT_FALSE(target.accepts(*store));
        EXPECT_FALSE(target.perform(*store));
        EXPECT_EQ(layout(), QStringLiteral("A: A1 A2 A3 | B: B1 | T1 T2"));
        EXPECT_EQ(settings->sortOrder(), NoteSortOrder::title);
    }
}

TEST_F(SidebarDropTargetTest, FolderDrops)
{
    store->setDragItem(SidebarDragItem::makeFolder(QStringLiteral("B")));
    // Dropping folder B on folder A's header puts B before A in the folder order.
    EXPECT_TRUE(onFolder(QStringLiteral("A")).perform(*store));
    EXPECT_EQ(store->folders(), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    // The previous drop cleared the drag item, so it is set again before the next drop.
    store->setDragItem(SidebarDragItem::makeFolder(QStringLiteral("B")));
    // Dropping a folder at the list end moves it to the end of the folder order.
    EXPECT_TRUE(atEnd().perform(*store));
    EXPECT_EQ(store->folders(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_FALSE(store->dragItem().has_value());
}

TEST_F(SidebarDropTargetTest, AFolderRemovedMeanwhileLosesNothing)
{
    // Folder B is deleted on disk without the store knowing, so the move into it has to fail.
    ASSERT_TRUE(QDir(path(QStringLiteral("B"))).removeRecursively());
    dragNotes({QStringLiteral("T1")});
    // The result is not checked here; the outcome is read from the error message and the note's
    // place afterwards.
    onFolder(QStringLiteral("B")).perform(*store);
    EXPECT_TRUE(store->errorMessage().has_value());
    EXPECT_TRUE(store->errorMessage()->startsWith(QStringLiteral("Impossibile spostare «T1»")));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("T1.md"))));
    // After the failed move, T1's file is still at the top level and the store still shows it
    // outside any folder.
    EXPECT_EQ(note(QStringLiteral("T1"))->folder(), std::nullopt);
}
