#pragma once

// Does the editor's work behind EditorView: shows the text view of the selected note and keeps
// one per NoteDocument (stored in the document, so a note keeps its layout, selection, scroll
// position and undo history for the life of its text), applies the editor style and line
// wrapping only when they differ from what the view last got, reports every user edit of the
// shown note to the notes model, takes a text replaced outside the editor with a clamped
// selection, and focuses the editor on request. The text views live in the host widget's
// stack; a view dies with its document.

#include "EditorView.h"
#include "NoteDocument.h"
#include "NoteItem.h"
#include "SyntaxLanguage.h"
#include "TextRange.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <optional>

class NotesStore;
class QStackedLayout;
class ZoomableTextView;

class EditorCoordinator final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditorCoordinator)

public:
    // host is the widget whose stack shows the text views; it is hidden while no text is open.
    EditorCoordinator(NotesStore *store, QWidget *host, QObject *parent = nullptr);
    ~EditorCoordinator() override;

    // Applies a new state of the pane.
    void update(const EditorView::State &state);

    ZoomableTextView *currentView() const { return m_currentView; }
    ZoomableTextView *placeholderView() const { return m_placeholderView; }
    NoteDocument *document() const { return m_document; }

    // A configured text view over document's text (zoom steps go to the settings).
    ZoomableTextView *makeTextView(NoteDocument *document);

    // Colours view's text for language (none removes the colours) and records what it shows.
    void highlightSyntax(std::optional<SyntaxLanguage> language, ZoomableTextView *view);
    // Recolours the shown note after a pause.
    void scheduleHighlight(std::chrono::milliseconds delay);

    // The pause after an edit before recolouring.
    static constexpr std::chrono::milliseconds highlightDelayAfterEdit{120};

Q_SIGNALS:
    void currentViewChanged(ZoomableTextView *view);

private:
    void swapTo(NoteDocument *document, const EditorStyle &style);
    void show(ZoomableTextView *view);
    void restyle(NoteDocument *document, ZoomableTextView *view, const EditorStyle &style);
    void documentEdited();
    void rememberSelection();
    void documentDestroyed(ZoomableTextView *view);
    std::optional<SyntaxLanguage> languageOfItem() const;

    QPointer<NotesStore> m_store;
    QPointer<QWidget> m_host;
    QStackedLayout *m_stack = nullptr;
    ZoomableTextView *m_placeholderView = nullptr;
    QPointer<ZoomableTextView> m_currentView;
    QPointer<NoteDocument> m_document;
    QPointer<NoteItem> m_item;
    bool m_wrapLines = true;
    int m_lastFocusToken = -1;
    qint64 m_lastRevision = -1;
    bool m_detectFormatAfterChange = false;
    // The shown view's selection as the user last left it, taken before a replacement moves
    // the cursor.
    TextRange m_lastSelection;
    QMetaObject::Connection m_editConnection;
    QMetaObject::Connection m_selectionConnection;
};
