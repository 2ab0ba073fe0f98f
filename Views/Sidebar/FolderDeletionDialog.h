#pragma once

// Asks before a note folder goes to the Trash. It is driven by the notes model's pending folder
// deletion: shown while one is set, closed (and the request cleared) however it is left. With
// notes in the folder it offers to keep them (they move to the top level first) or to move
// everything to the Trash; an empty folder only offers the Trash. Entries of the folder that are
// not notes go to the Trash with it, and the message says how many there are. The folder and
// its note count are taken when the dialog opens, so the buttons act on that folder.

#include <QMessageBox>

class NotesStore;

class FolderDeletionDialog final : public QMessageBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FolderDeletionDialog)

public:
    FolderDeletionDialog(NotesStore *store, QWidget *parent);

    QAbstractButton *keepNotesButton() const { return m_keepButton; }
    QAbstractButton *trashButton() const { return m_trashButton; }
    QAbstractButton *cancelButton() const { return m_cancelButton; }

    static QString title(const QString &folder);
    // For noteCount notes and otherCount entries that are not notes.
    static QString message(qsizetype noteCount, qsizetype otherCount);

private:
    void pendingChanged();
    void answered();

    NotesStore *const m_store;
    QAbstractButton *m_keepButton = nullptr;
    QAbstractButton *m_trashButton = nullptr;
    QAbstractButton *m_cancelButton = nullptr;
    // The folder the open dialog was built for.
    QString m_folder;
};
