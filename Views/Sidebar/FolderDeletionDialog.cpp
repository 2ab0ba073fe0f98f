#include "FolderDeletionDialog.h"

#include "Model/NotesStore.h"
#include "Views/MessageBoxText.h"

#include <QPushButton>

FolderDeletionDialog::FolderDeletionDialog(NotesStore *store, QWidget *parent)
    : QMessageBox(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("folderDeletionDialog"));
    setWindowModality(Qt::WindowModal);
    // Folder names come from disk.
    setTextFormat(Qt::PlainText);
    m_keepButton = addButton(tr("Elimina la cartella, tieni le note"), QMessageBox::AcceptRole);
    m_trashButton = addButton(tr("Sposta tutto nel Cestino"), QMessageBox::DestructiveRole);
    m_cancelButton = addButton(tr("Annulla"), QMessageBox::RejectRole);
    setDefaultButton(qobject_cast<QPushButton *>(m_cancelButton));
    setEscapeButton(m_cancelButton);
    connect(this, &QDialog::finished, this, &FolderDeletionDialog::answered);
    connect(m_store, &NotesStore::pendingFolderDeletionChanged, this, &FolderDeletionDialog::pendingChanged);
    pendingChanged();
}

QString FolderDeletionDialog::title(const QString &folder)
{
    return tr("Eliminare la cartella «%1»?").arg(folder);
}

QString FolderDeletionDialog::message(qsizetype noteCount, qsizetype otherCount)
{
    QString text;
    if (noteCount == 0)
        text = tr("La cartella è vuota.");
    else if (noteCount == 1)
        text = tr("Contiene 1 nota. Puoi tenerla spostandola fuori dalla cartella.");
    else
        text = tr("Contiene %1 note. Puoi tenerle spostandole fuori dalla cartella.").arg(noteCount);
    // Files the sidebar does not list would otherwise go to the Trash unannounced.
    if (otherCount == 1)
        text += u'\n' + tr("Anche 1 elemento che non è una nota andrà nel Cestino con la cartella.");
    else if (otherCount > 1)
        text += u'\n' + tr("Anche %1 elementi che non sono note andranno nel Cestino con la cartella.").arg(otherCount);
    return text;
}

void FolderDeletionDialog::pendingChanged()
{
    const std::optional<QString> folder = m_store->pendingFolderDeletion();
    if (!folder) {
        // Closed by the model, not answered by the user.
        m_folder.clear();
        hide();
        return;
    }
    m_folder = *folder;
    const qsizetype notes = m_store->notesInFolder(*folder).size();
    const Expected<qsizetype, NoteFileStoreFailure> otherEntries = m_store->fileStore().otherEntryCount(*folder);
    const qsizetype others = otherEntries ? *otherEntries : 0;
    setText(title(*folder));
    MessageBoxText::setPlainInformativeText(this, message(notes, others));
    m_keepButton->setVisible(notes > 0);
    m_trashButton->setText(notes > 0 ? tr("Sposta tutto nel Cestino") : tr("Sposta nel Cestino"));
    // The style's warning icon is read from disk; the dialog is made with the main window, whose
    // first frame should not wait for it.
    if (icon() == QMessageBox::NoIcon)
        setIcon(QMessageBox::Warning);
    if (!isVisible()) {
        // A button clicked at an earlier opening kept the focus, and with it the default: a
        // reflexive Return would then trash a whole folder. Every opening starts on "Annulla".
        setDefaultButton(qobject_cast<QPushButton *>(m_cancelButton));
        m_cancelButton->setFocus(Qt::OtherFocusReason);
        open();
    }
}

void FolderDeletionDialog::answered()
{
    const QString folder = m_folder;
    QAbstractButton *clicked = clickedButton();
    // Cleared first: the request is answered whatever the Trash then does.
    m_store->setPendingFolderDeletion(std::nullopt);
    if (folder.isEmpty())
        return;
    if (clicked == m_keepButton)
        m_store->deleteFolder(folder, true);
    else if (clicked == m_trashButton)
        m_store->deleteFolder(folder, false);
}
