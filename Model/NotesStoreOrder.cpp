// The hand-made note order: what a sidebar drag carries, placing dropped notes (moving their
// files between folders), the switch from an automatic order to the manual one, and moving the
// selected note one place up or down.

#include "NotesStore.h"

#include "AppSettings.h"
#include "Platform.h"
#include "QuilloryCore/Files/NoteSortOrder.h"

#include <QFileInfo>

namespace {

QString fileName(const NoteItem *note)
{
    return QFileInfo(note->url()).fileName();
}

QStringList fileNames(const QList<NoteItem *> &notes)
{
    QStringList names;
    names.reserve(notes.size());
    for (const NoteItem *note : notes)
        names.append(fileName(note));
    return names;
}

} // namespace

SidebarDragItem NotesStore::dragItem(const NoteItem *row) const
{
    if (m_multiSelection.size() > 1 && m_multiSelection.contains(row->id()))
        return SidebarDragItem::makeNotes(m_multiSelection);
    return SidebarDragItem::makeNotes({row->id()});
}

NoteItem *NotesStore::noteAfter(const NoteItem *anchor, const QList<NoteItem *> &excluding) const
{
    const QSet<const NoteItem *> excluded(excluding.cbegin(), excluding.cend());
    QList<NoteItem *> remaining = notesInFolder(anchor->folder());
    remaining.removeIf([&excluded](NoteItem *note) { return excluded.contains(note); });
    const qsizetype index = remaining.indexOf(anchor);
    if (index < 0 || index + 1 >= remaining.size())
        return nullptr;
    return remaining.at(index + 1);
}

void NotesStore::place(const QList<NoteItem *> &notes, const std::optional<QString> &folder, NoteItem *before)
{
    placeNotes(notes, folder, before, true);
}

void NotesStore::placeNotes(const QList<NoteItem *> &notes, const std::optional<QString> &folder, NoteItem *before,
                            bool saving)
{
    QList<NoteItem *> toPlace = notes;
    toPlace.removeAll(before);
    if (toPlace.isEmpty())
        return;
    if (m_settings->sortOrder() != NoteSortOrder::manual)
        adoptManualOrder();
    if (!m_multiSelection.isEmpty()) {
        setMultiSelection({});
        setShowingDiff(false);
    }

    SidebarLayout layout = currentLayout();
    const std::optional<QString> anchorName = before ? std::optional(fileName(before)) : std::nullopt;
    // An anchor without a saved place is shown among the unplaced notes at the top of the
    // folder; inserting "before" a name the list lacks would append the notes at the bottom,
    // far from where they were dropped. Writing down the order on screen first gives the anchor
    // its place and leaves every other note where it is.
    QStringList &targetOrder = layout.noteOrder[SidebarLayout::key(folder)];
    if (anchorName && !targetOrder.contains(*anchorName))
        targetOrder = fileNames(notesInFolder(folder));

    for (NoteItem *note : std::as_const(toPlace)) {
        const std::optional<QString> source = note->folder();
        const QString sourceName = fileName(note);
        if (source != folder) {
            // Placed once its file can move, where the anchor is then, and before the notes
            // dropped after it that are there by then: the drop's order stays.
            QList<QPointer<NoteItem>> following;
            for (qsizetype i = toPlace.indexOf(note) + 1; i < toPlace.size(); ++i)
                following.append(toPlace.at(i));
            if (saving && deferUntilSaved(note, [this, folder, anchor = QPointer<NoteItem>(before), following](NoteItem *saved, bool) {
                    NoteItem *next = anchor && contains(anchor) ? anchor.data() : nullptr;
                    for (const QPointer<NoteItem> &after : following) {
                        if (after && contains(after) && after->folder() == folder) {
                            next = after;
                            break;
                        }
                    }
                    placeNotes({saved}, folder, next, false);
                }))
                continue;
            if (saving)
                save(note);
            const Expected<QString, NoteFileStoreFailure> url = files().moveNote(note->url(), folder);
            if (!url) {
                reportFailure(tr("Impossibile spostare «%1»").arg(note->title()), url.error().description());
                continue;
            }
            note->setUrl(*url);
            note->setFolder(folder);
        }
        layout.removeNote(sourceName, source);
        layout.placeNote(fileName(note), folder, folder, anchorName);
    }
    m_noteOrder = layout.noteOrder;

    if (folder && m_collapsedFolders.contains(*folder)) {
        QSet<QString> collapsed = m_collapsedFolders;
        collapsed.remove(*folder);
        setCollapsedFolders(collapsed);
    }
    resort();
    persistLayout();
}

void NotesStore::adoptManualOrder()
{
    QMap<QString, QStringList> order;
    order.insert(SidebarLayout::key(std::nullopt), fileNames(notesInFolder(std::nullopt)));
    for (const QString &folder : std::as_const(m_folders))
        order.insert(SidebarLayout::key(folder), fileNames(notesInFolder(folder)));
    m_noteOrder = order;
    m_settings->setSortOrder(NoteSortOrder::manual);
}

void NotesStore::shiftSelectedNote(int step)
{
    NoteItem *selected = selectedItem();
    if (!selected)
        return;
    if (m_settings->sortOrder() != NoteSortOrder::manual)
        adoptManualOrder();
    const QList<NoteItem *> siblings = notesInFolder(selected->folder());
    const qsizetype index = siblings.indexOf(selected);
    if (index < 0)
        return;
    const qsizetype target = index + step;
    if (target < 0 || target >= siblings.size()) {
        m_platform->beep();
        return;
    }
    NoteItem *anchor = nullptr;
    if (step < 0)
        anchor = siblings.at(target);
    else if (target + 1 < siblings.size())
        anchor = siblings.at(target + 1);
    place({selected}, selected->folder(), anchor);
}
