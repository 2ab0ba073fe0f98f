#pragma once

// The open note's title in the detail pane's toolbar: its file name without the extension, or
// "Quillory" without a note. Clicking it, or a rename request from the notes model
// (titleRenameToken), turns it into an inline field; Return or leaving the field renames the
// note's file through the model (which trims, numbers a taken name and reports failures),
// Escape drops the edit, and both give the keyboard focus back to the editor. A change of the
// open note while editing drops the edit: nothing is renamed.

#include <QPointer>
#include <QWidget>

class InlineTextField;
class NoteItem;
class NotesStore;
class QAbstractButton;
class QFrame;

class EditableTitle final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditableTitle)

public:
    explicit EditableTitle(NotesStore *store, QWidget *parent = nullptr);
    ~EditableTitle() override;

    // The open note, or null. Another note than before ends an edit without renaming.
    void setItem(NoteItem *item);
    NoteItem *item() const { return m_item; }

    bool isEditing() const { return m_field != nullptr; }
    // The text the title shows: the file name without the extension, or "Quillory".
    QString titleText() const;
    void startEditing();

    QAbstractButton *button() const { return m_button; }
    // The title as drawn at the present width: cut in the middle when it does not fit.
    QString shownText() const;
    InlineTextField *field() const { return m_field; }

private:
    void commit();
    void cancel();
    void endEditing();
    void refreshTitle();

    NotesStore *const m_store;
    QPointer<NoteItem> m_item;
    QAbstractButton *m_button = nullptr;
    // Around the field while editing: the outline.
    QFrame *m_editor = nullptr;
    InlineTextField *m_field = nullptr;
};
