// Commands on single notes: format changes and the hand-made order that follows file names.

#include "NotesStore.h"

#include <QFileInfo>

void NotesStore::changeFormat(NoteItem *note, NoteFormat format)
{
    if (!note || note->format() == format)
        return;
    save(note);
    const QString oldFileName = QFileInfo(note->url()).fileName();
    const Expected<QString, NoteStoreFailure> url = m_fileStore.changeFormat(note->url(), format);
    if (!url) {
        reportFailure(tr("Impossibile cambiare il formato di «%1»").arg(note->title()), url.error().description());
        return;
    }
    note->setUrl(*url);
    renameInOrder(note, oldFileName);
    if (!format.supportsPreview() && note->showsPreview())
        note->setShowsPreview(false);
}

void NotesStore::renameInOrder(NoteItem *note, const QString &oldFileName)
{
    const QString key = SidebarLayout::key(note->folder());
    const auto order = m_noteOrder.find(key);
    const QString newFileName = QFileInfo(note->url()).fileName();
    if (order == m_noteOrder.end() || !order->contains(oldFileName) || oldFileName == newFileName)
        return;
    SidebarLayout layout = currentLayout();
    layout.renameNote(oldFileName, newFileName, note->folder());
    m_noteOrder = layout.noteOrder;
    persistLayout();
}
