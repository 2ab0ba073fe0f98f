/*
 * Flattens the notes model's sections, in order, into the sidebar's rows: a header for each folder
 * or group section, then that section's notes.
 */
#include "SidebarRow.h"

#include "Model/NoteItem.h"

QList<SidebarRow> SidebarRow::rowsFor(const QList<SidebarSection> &sections, const QSet<QString> &collapsedFolders)
{
    qsizetype total = 0;
    for (const SidebarSection &section : sections)
        total += section.items.size() + 1;
    QList<SidebarRow> rows;
    rows.reserve(total);
    for (const SidebarSection &section : sections) {
        const QString &text = section.kind.text;
        bool indented = false;
        switch (section.kind.kind) {
        case SidebarSection::Kind::folder:
            rows.append(makeFolderHeader(text, section.items.size()));
            // The header already holds the folder's full count, so collapsing hides only its
            // notes.
            if (collapsedFolders.contains(text))
                continue;
            indented = true;
            break;
        case SidebarSection::Kind::group:
            rows.append(makeGroupHeader(text));
            break;
        case SidebarSection::Kind::plain:
            break;
        }
        for (const NoteItem *item : section.items)
            rows.append(makeNote(item->id(), indented));
    }
    return rows;
}
