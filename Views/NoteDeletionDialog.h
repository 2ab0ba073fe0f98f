#pragma once

// Asks for confirmation before notes go to the Trash. It is driven entirely by the model's
// pending note deletion: shown while the list is not empty, with texts that count the notes it
// still names; closed when the list empties. Confirming empties the list, ends a multi-selection
// and hands the notes on through trashRequested(); any other way of closing only empties it.

#include "Model/NoteItem.h"

#include <QMessageBox>

class NotesStore;

class NoteDeletionDialog final : public QMessageBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteDeletionDialog)

public:
    NoteDeletionDialog(NotesStore *store, QWidget *parent);

    QAbstractButton *trashButton() const { return m_trashButton; }
    QAbstractButton *cancelButton() const { return m_cancelButton; }

    // The notes the pending deletion still names, in its order.
    static QList<NoteItem *> pendingNotes(const NotesStore &store);
    // The dialog's title and message for these notes.
    static QString title(const QList<NoteItem *> &notes);
    static QString message(qsizetype count);

Q_SIGNALS:
    // The user confirmed: these notes should move to the Trash.
    void trashRequested(const QList<NoteItem *> &notes);

private:
    void pendingChanged();
    void answered();
    void confirm();

    NotesStore *const m_store;
    QAbstractButton *m_trashButton = nullptr;
    QAbstractButton *m_cancelButton = nullptr;
};
