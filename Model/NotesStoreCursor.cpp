// The sidebar's keyboard cursor: the arrow keys walk the folder headers and the notes the
// sidebar shows. The cursor is derived from the selected folder header or the selected note and
// recomputed on every key press.

#include "NotesStore.h"

#include "Platform.h"

// Positions in sidebar order: each folder section gives its header, then its notes unless the
// folder is collapsed, and sections that are not folders give only their notes, so the cursor can
// never land on a hidden note.
QList<SidebarCursor> NotesStore::sidebarCursors() const
{
    QList<SidebarCursor> positions;
    for (const SidebarSection &section : sidebarSections()) {
        if (section.kind.kind == SidebarSection::Kind::folder) {
            positions.append(SidebarCursor::makeFolder(section.kind.text));
            if (m_collapsedFolders.contains(section.kind.text))
                continue;
        }
        for (const NoteItem *note : section.items)
            positions.append(SidebarCursor::makeNote(note->id()));
    }
    return positions;
}

std::optional<SidebarCursor> NotesStore::currentCursor() const
{
    // When both a folder header and a note are selected, the header is the cursor.
    if (m_selectedFolder)
        return SidebarCursor::makeFolder(*m_selectedFolder);
    if (m_selectedID)
        return SidebarCursor::makeNote(*m_selectedID);
    return std::nullopt;
}

void NotesStore::sidebarMove(int step)
{
    const QList<SidebarCursor> positions = sidebarCursors();
    const std::optional<SidebarCursor> current = currentCursor();
    // A cursor not among the positions (nothing selected, or a note hidden by the search or a
    // collapsed folder) gives -1, and the cursor goes to the first position.
    const qsizetype index = current ? positions.indexOf(*current) : -1;
    if (index < 0) {
        if (!positions.isEmpty())
            moveCursor(positions.first());
        return;
    }

    if (current->kind == SidebarCursor::note) {
        // From a note the step is added directly: index 3 with step -1 goes to 2. Past either end
        // it beeps instead of wrapping.
        const qsizetype target = index + step;
        if (target < 0 || target >= positions.size())
            m_platform->beep();
        else
            moveCursor(positions.at(target));
        return;
    }

    // From a header the arrows go header to header, skipping the notes of expanded folders.
    const auto isHeader = [](const SidebarCursor &position) { return position.kind == SidebarCursor::folder; };
    if (step > 0) {
        const auto next = std::find_if(positions.cbegin() + index + 1, positions.cend(), isHeader);
        if (next != positions.cend()) {
            moveCursor(*next);
            return;
        }
        // Past the last header: the first note outside the folders.
        for (const NoteItem *note : std::as_const(m_notes)) {
            const SidebarCursor position = SidebarCursor::makeNote(note->id());
            // Notes are tried in m_notes order; only those without a folder that the sidebar shows
            // qualify.
            if (!note->folder() && positions.contains(position)) {
                moveCursor(position);
                return;
            }
        }
        m_platform->beep();
        return;
    }
    // The reverse iterator starts at the entry just before the current one: with 5 positions and
    // index 3, crbegin() + 2 is element 2.
    const auto previous = std::find_if(positions.crbegin() + (positions.size() - index), positions.crend(), isHeader);
    if (previous != positions.crend())
        moveCursor(*previous);
    else
        m_platform->beep();
}

void NotesStore::moveCursor(const SidebarCursor &to)
{
    if (to.kind == SidebarCursor::folder) {
        setSelectedFolder(to.folderName);
        return;
    }
    if (!m_multiSelection.isEmpty()) {
        setMultiSelection({});
        setShowingDiff(false);
    }
    // The note is already selected, so only the folder selection is cleared, and currentCursor()
    // then reports the note.
    if (m_selectedID == to.noteID)
        setSelectedFolder(std::nullopt);
    else
        setSelectedID(to.noteID);
}

void NotesStore::sidebarRight()
{
    if (!m_selectedFolder)
        return;
    const QString folder = *m_selectedFolder;
    // On a collapsed header, Right expands it. On an expanded one it enters the first note, and an
    // empty folder beeps.
    if (m_collapsedFolders.contains(folder)) {
        setFolderCollapsed(folder, false);
        return;
    }
    const QList<NoteItem *> inFolder = notesInFolder(folder);
    if (inFolder.isEmpty())
        m_platform->beep();
    else
        moveCursor(SidebarCursor::makeNote(inFolder.first()->id()));
}

void NotesStore::sidebarLeft()
{
    if (m_selectedFolder) {
        // On a header, Left collapses it, and an already collapsed one beeps. From a note inside a
        // folder it goes to that folder's header.
        if (m_collapsedFolders.contains(*m_selectedFolder))
            m_platform->beep();
        else
            setFolderCollapsed(*m_selectedFolder, true);
        return;
    }
    const NoteItem *selected = selectedItem();
    if (selected && selected->folder())
        moveCursor(SidebarCursor::makeFolder(*selected->folder()));
    else
        m_platform->beep();
}

void NotesStore::setFolderCollapsed(const QString &folder, bool collapsed)
{
    // The whole set is replaced through setCollapsedFolders(), then the layout is persisted.
    QSet<QString> folders = m_collapsedFolders;
    if (collapsed)
        folders.insert(folder);
    else
        folders.remove(folder);
    setCollapsedFolders(folders);
    persistLayout();
}
