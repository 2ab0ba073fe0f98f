/*
 * Builds the editor pane as a margin-free column holding one host widget. It gives that host to an
 * EditorCoordinator it owns, passes every new State straight to it, and fills its own background
 * from the Base role.
 */
#include "EditorView.h"

#include "EditorCoordinator.h"
#include "ZoomableTextView.h"

#include <QVBoxLayout>

EditorView::EditorView(NotesStore *store, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("editorView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The host of the text views; hidden while no note text is open, so the pane's background
    // shows.
    auto *host = new QWidget(this);
    host->setObjectName(QStringLiteral("editorHost"));
    layout->addWidget(host);
    m_coordinator = new EditorCoordinator(store, host, this);
    // The coordinator's view changes go out as the pane's own signal; a ZoomableTextView arrives
    // where a QPlainTextEdit is declared.
    connect(m_coordinator, &EditorCoordinator::currentViewChanged, this,
            [this](ZoomableTextView *view) { Q_EMIT currentTextViewChanged(view); });
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

EditorView::~EditorView() = default;

void EditorView::setState(const State &state)
{
    m_coordinator->update(state);
}

ZoomableTextView *EditorView::currentTextView() const
{
    return m_coordinator->currentView();
}
