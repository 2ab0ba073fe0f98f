// Several notes selected together, the actions that apply to them, and the line-by-line
// comparison of exactly two of them (old note first, new note second).

#include "NotesStore.h"

#include "Platform.h"

#include <algorithm>

QList<NoteItem *> NotesStore::actionTargets() const
{
    if (m_multiSelection.size() >= 2) {
        // Ids that outlived their notes are skipped; the single selection is no fallback here.
        QList<NoteItem *> targets;
        for (const QUuid &id : m_multiSelection) {
            if (NoteItem *note = item(id))
                targets.append(note);
        }
        return targets;
    }
    NoteItem *selected = selectedItem();
    return selected ? QList<NoteItem *>{selected} : QList<NoteItem *>{};
}

void NotesStore::requestTrash(const std::optional<QList<NoteItem *>> &notes)
{
    const QList<NoteItem *> targets = notes ? *notes : actionTargets();
    if (targets.isEmpty()) {
        m_platform->beep();
        return;
    }
    QList<QUuid> ids;
    ids.reserve(targets.size());
    for (const NoteItem *note : targets)
        ids.append(note->id());
    setPendingNoteDeletion(ids);
}

bool NotesStore::isHighlighted(const NoteItem *note) const
{
    if (!note)
        return false;
    if (m_multiSelection.size() >= 2)
        return m_multiSelection.contains(note->id());
    if (m_selectedFolder)
        return false;
    return m_selectedID == note->id();
}

void NotesStore::toggleInSelection(NoteItem *note)
{
    if (!note)
        return;
    QList<QUuid> ids;
    if (m_multiSelection.size() >= 2)
        ids = m_multiSelection;
    else if (m_selectedID)
        ids = {*m_selectedID};
    if (!ids.removeOne(note->id()))
        ids.append(note->id());
    applyMultiSelection(ids);
}

void NotesStore::extendSelection(NoteItem *note)
{
    if (!note)
        return;
    const QList<NoteItem *> visible = visibleNotes();
    const NoteItem *anchor = selectedItem();
    const qsizetype from = anchor ? visible.indexOf(anchor) : -1;
    const qsizetype to = visible.indexOf(note);
    if (from < 0 || to < 0) {
        toggleInSelection(note);
        return;
    }
    // The anchor stays the selected note, so the next shift-click spans from it again.
    QList<QUuid> ids;
    for (qsizetype i = std::min(from, to); i <= std::max(from, to); ++i)
        ids.append(visible.at(i)->id());
    applyMultiSelection(ids);
}

void NotesStore::applyMultiSelection(const QList<QUuid> &ids)
{
    if (ids.size() < 2) {
        clearMultiSelection();
        if (ids.size() == 1)
            setSelectedID(ids.first());
        return;
    }
    setMultiSelection(ids.size() == 2 ? chronological(ids) : ids);
    setShowingDiff(false);
    // The panel and the comparison show the texts; a note that cannot be read keeps its error.
    for (const QUuid &id : std::as_const(m_multiSelection)) {
        if (NoteItem *note = item(id))
            ensureLoaded(note);
    }
}

QList<QUuid> NotesStore::chronological(const QList<QUuid> &ids) const
{
    QList<NoteItem *> notes;
    for (const QUuid &id : ids) {
        if (NoteItem *note = item(id))
            notes.append(note);
    }
    if (notes.size() != 2)
        return ids;
    const NoteItem *first = notes.at(0);
    const NoteItem *second = notes.at(1);
    bool swap = second->created() < first->created();
    if (first->created() == second->created()) {
        // By code point, not by locale: capitals come before small letters, and characters
        // beyond the BMP after every BMP character, whatever their UTF-16 encoding.
        const QList<uint> a = first->title().normalized(QString::NormalizationForm_C).toUcs4();
        const QList<uint> b = second->title().normalized(QString::NormalizationForm_C).toUcs4();
        swap = std::lexicographical_compare(b.cbegin(), b.cend(), a.cbegin(), a.cend());
    }
    return swap ? QList<QUuid>{second->id(), first->id()} : QList<QUuid>{first->id(), second->id()};
}

void NotesStore::compare(NoteItem *a, NoteItem *b)
{
    if (!a || !b || a == b)
        return;
    setMultiSelection(chronological({a->id(), b->id()}));
    ensureLoaded(a);
    ensureLoaded(b);
    setShowingDiff(true);
}

void NotesStore::showDiff()
{
    QList<NoteItem *> notes;
    for (const QUuid &id : std::as_const(m_multiSelection)) {
        if (NoteItem *note = item(id))
            notes.append(note);
    }
    if (notes.size() != 2) {
        m_platform->beep();
        return;
    }
    // As compare(), but keeping the old and new sides the pair already has, an exchange
    // included, without passing through the creation order.
    setMultiSelection({notes.at(0)->id(), notes.at(1)->id()});
    ensureLoaded(notes.at(0));
    ensureLoaded(notes.at(1));
    setShowingDiff(true);
}

void NotesStore::swapComparison()
{
    if (m_multiSelection.size() == 2)
        setMultiSelection({m_multiSelection.at(1), m_multiSelection.at(0)});
}
