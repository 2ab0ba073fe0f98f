#pragma once

// The editor in the detail pane: a host in which the text view of the shown note appears, with
// an empty, read-only text view standing in while no note text is open. The pane hands it a new
// State whenever anything it shows may have changed; EditorCoordinator does the work (one text
// view per note, kept in its NoteDocument, style, wrap, edits to the model, focus requests).

#include "Model/EditorStyle.h"

#include <QWidget>

class EditorCoordinator;
class NoteDocument;
class NoteItem;
class NotesStore;
class QPlainTextEdit;
class ZoomableTextView;

class EditorView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditorView)

public:
    // What the detail pane wants shown.
    struct State
    {
        // The selected note and its loaded text; either may be null.
        NoteItem *item = nullptr;
        NoteDocument *document = nullptr;
        EditorStyle style;
        bool wrapLines = true;
        // The editor is the visible, usable content of the pane (a document, no preview, no
        // multi-selection).
        bool isActive = false;
        // NotesStore::editorFocusToken: a change while active focuses the editor.
        int focusToken = 0;
        // The note's revision: a change takes the text replaced outside the editor.
        qint64 revision = 0;
    };

    explicit EditorView(NotesStore *store, QWidget *parent = nullptr);
    ~EditorView() override;

    void setState(const State &state);

    // The text view on show: the note's own, or the placeholder while no text is open.
    ZoomableTextView *currentTextView() const;
    EditorCoordinator *coordinator() const { return m_coordinator; }

Q_SIGNALS:
    // The text view on show was built or exchanged.
    void currentTextViewChanged(QPlainTextEdit *view);

private:
    EditorCoordinator *m_coordinator = nullptr;
};
