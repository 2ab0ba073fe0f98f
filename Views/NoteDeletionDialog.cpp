/*
 * Confirms moving notes to the Trash by following the store's pending note deletion. Each change
 * of that list either updates the texts or hides the dialog, and the user's answer either hands
 * the notes on or empties the list. The dialog opens window-modal through open(), so the answer
 * arrives later through finished.
 */
#include "NoteDeletionDialog.h"

#include "MessageBoxText.h"
#include "Model/NotesStore.h"

#include <QPushButton>

NoteDeletionDialog::NoteDeletionDialog(NotesStore *store, QWidget *parent)
    : QMessageBox(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("noteDeletionDialog"));
    setIcon(QMessageBox::Warning);
    setWindowModality(Qt::WindowModal);
    // Note names come from disk.
    setTextFormat(Qt::PlainText);
    m_trashButton = addButton(tr("Sposta nel Cestino"), QMessageBox::DestructiveRole);
    m_cancelButton = addButton(tr("Annulla"), QMessageBox::RejectRole);
    // Trash is the default button, so Return confirms; Escape maps to Annulla.
    setDefaultButton(qobject_cast<QPushButton *>(m_trashButton));
    setEscapeButton(m_cancelButton);
    connect(this, &QDialog::finished, this, &NoteDeletionDialog::answered);
    connect(m_store, &NotesStore::pendingNoteDeletionChanged, this, &NoteDeletionDialog::pendingChanged);
    // Runs once at construction, so a deletion already pending when the dialog is made opens it at
    // once.
    pendingChanged();
}

QList<NoteItem *> NoteDeletionDialog::pendingNotes(const NotesStore &store)
{
    QList<NoteItem *> notes;
    // Ids with no note left in the store are skipped, so the list may be shorter than the pending
    // one, or empty.
    for (const QUuid &id : store.pendingNoteDeletion()) {
        if (NoteItem *note = store.item(id))
            notes.append(note);
    }
    return notes;
}

QString NoteDeletionDialog::title(const QList<NoteItem *> &notes)
{
    if (notes.size() == 1)
        return tr("Spostare «%1» nel Cestino?").arg(notes.constFirst()->title());
    return tr("Spostare %n note nel Cestino?", nullptr, int(notes.size()));
}

QString NoteDeletionDialog::message(qsizetype count)
{
    return count == 1 ? tr("Potrai recuperarla dal Cestino.") : tr("Potrai recuperarle dal Cestino.");
}

void NoteDeletionDialog::pendingChanged()
{
    if (m_store->pendingNoteDeletion().isEmpty()) {
        // Closed by the model, not answered by the user.
        hide();
        return;
    }
    const QList<NoteItem *> notes = pendingNotes(*m_store);
    setText(title(notes));
    MessageBoxText::setPlainInformativeText(this, message(notes.size()));
    // While the dialog is open only the texts are replaced, so it is not opened a second time.
    if (!isVisible())
        open();
}

void NoteDeletionDialog::answered()
{
    // Any close other than the trash button, such as Escape or Annulla, only drops the request.
    if (clickedButton() == m_trashButton)
        confirm();
    else
        m_store->setPendingNoteDeletion({});
}

void NoteDeletionDialog::confirm()
{
    // Looked up again: notes may have gone while the dialog was open.
    const QList<NoteItem *> notes = pendingNotes(*m_store);
    // The notes are read before this line, because once emptied the pending list names none.
    m_store->setPendingNoteDeletion({});
    if (m_store->multiSelection().size() >= 2)
        m_store->clearMultiSelection();
    Q_EMIT trashRequested(notes);
}
