/*
 * Builds the detail column from a toolbar, a hairline, a stack of content pages (editor,
 * placeholder, selection panel, diff view, preview) and a status bar. Every relevant store,
 * settings, find-bar and bound-note signal leads to refresh(). refresh() re-reads the selection
 * and settings, hands the editor its state, picks the page and fills the toolbar, find bar and
 * status bar. It then names the window. bindItem keeps refresh connected to the selected note
 * alone, and the title kept on this widget is copied to the top-level window on refresh, show and
 * reparenting.
 */
#include "DetailView.h"

#include "DetailToolbar.h"
#include "EditorCoordinator.h"
#include "EditorView.h"
#include "PlaceholderView.h"
#include "StatusBar.h"
#include "ZoomableTextView.h"
#include "Model/AppSettings.h"
#include "Model/NoteItem.h"
#include "Model/NotesStore.h"
#include "Views/Detail/Find/FindBar.h"
#include "Views/Detail/Find/FindController.h"
#include "Views/Diff/DiffView.h"
#include "Views/Diff/SelectionPanel.h"
#include "Views/Preview/NotePreview.h"
#include "Views/Preview/PinchToZoom.h"
#include "Views/Shared/Hairline.h"

#include <QEvent>
#include <QKeySequence>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Puts the shortcut in the platform's native notation, then two spaces, then the label.
QString hint(QKeyCombination keys, const QString &text)
{
    return QKeySequence(keys).toString(QKeySequence::NativeText) + QStringLiteral("  ") + text;
}

} // namespace

DetailView::DetailView(NotesStore *store, AppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("detailView"));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    // The order matters: the toolbar sits at index 0 and the hairline at 1, and setFindController
    // inserts its bar at 2.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_toolbar = new DetailToolbar(store, settings, this);
    column->addWidget(m_toolbar);
    column->addWidget(new Hairline(Qt::Horizontal, this));

    m_content = new QStackedWidget(this);
    m_content->setObjectName(QStringLiteral("detailContent"));
    m_editor = new EditorView(store, m_content);
    m_placeholder = new PlaceholderView(m_content);
    // Cover the editor while several notes are selected.
    m_selectionPanel = new SelectionPanel(store, m_content);
    m_diffView = new DiffView(store, m_content);
    m_content->addWidget(m_editor);
    m_content->addWidget(m_placeholder);
    m_content->addWidget(m_selectionPanel);
    PinchToZoom::install(m_diffView, settings);
    m_content->addWidget(m_diffView);
    m_preview = new NotePreview(store, settings, m_content);
    PinchToZoom::install(m_preview, settings);
    m_content->addWidget(m_preview);
    column->addWidget(m_content, 1);

    m_statusBar = new StatusBar(settings, this);
    column->addWidget(m_statusBar);

    connect(m_editor, &EditorView::currentTextViewChanged, this, &DetailView::currentTextViewChanged);

    // Each of these leads to the same full recompute, so any combination of changes ends in one
    // consistent pane.
    for (auto signal : {&NotesStore::selectedIDChanged, &NotesStore::notesChanged, &NotesStore::multiSelectionChanged,
                        &NotesStore::showingDiffChanged, &NotesStore::editorFocusTokenChanged})
        connect(store, signal, this, &DetailView::refresh);
    for (auto signal : {&AppSettings::fontSizeChanged, &AppSettings::fontStyleChanged, &AppSettings::wrapLinesChanged})
        connect(settings, signal, this, &DetailView::refresh);
    // Brings the pane in line with the store before any signal arrives.
    refresh();
}

DetailView::~DetailView() = default;

void DetailView::setFindController(FindController *find)
{
    // Only the first non-null controller is taken; later calls are ignored, even with another
    // controller.
    if (m_find || !find)
        return;
    m_find = find;
    m_findBar = new FindBar(find, this);
    // Between the toolbar's hairline and the content.
    static_cast<QVBoxLayout *>(layout())->insertWidget(2, m_findBar);
    m_editor->coordinator()->setFind(find);
    connect(find, &FindController::visibleChanged, this, &DetailView::refresh);
    refresh();
}

QPlainTextEdit *DetailView::currentTextView() const
{
    return m_editor->currentTextView();
}

void DetailView::bindItem(NoteItem *item)
{
    // Connecting the same note again would run refresh twice for each of its signals.
    if (item == m_item)
        return;
    if (m_item)
        disconnect(m_item, nullptr, this, nullptr);
    m_item = item;
    if (!item)
        return;
    // What the pane shows of a note besides the status bar's counts, which follow the note
    // themselves: a keystroke does not recompute the pane.
    for (auto signal : {&NoteItem::documentChanged, &NoteItem::showsPreviewChanged, &NoteItem::loadErrorChanged,
                        &NoteItem::revisionChanged, &NoteItem::urlChanged, &NoteItem::canPreviewChanged})
        connect(item, signal, this, &DetailView::refresh);
}

void DetailView::refresh()
{
    NoteItem *item = m_store->selectedItem();
    bindItem(item);
    NoteDocument *document = item ? item->displayDocument() : nullptr;
    const bool showsPreview = item && item->showsPreview() && item->canPreview();
    QList<NoteItem *> multi;
    // Only a selection of more than one id counts, and ids the store cannot resolve are left out,
    // so the comparison needs exactly two resolved notes.
    if (m_store->multiSelection().size() > 1) {
        for (const QUuid &id : m_store->multiSelection()) {
            if (NoteItem *note = m_store->item(id))
                multi.append(note);
        }
    }
    const bool hasMulti = !multi.isEmpty();

    EditorView::State state;
    state.item = item;
    state.document = document;
    state.style = EditorStyle{m_settings->fontSize(), m_settings->fontStyle()};
    state.wrapLines = m_settings->wrapLines();
    // The editor takes input only for a single note with a document that is not being previewed.
    state.isActive = !hasMulti && document && !showsPreview;
    state.focusToken = m_store->editorFocusToken();
    state.revision = item ? item->revision() : 0;
    m_editor->setState(state);

    // A preview belongs to the note it shows: hidden, it lets go, and shown again it starts
    // afresh.
    const bool previewShown = !hasMulti && item && document && showsPreview && !item->loadError();
    m_preview->setItem(previewShown ? item : nullptr);
    // This is the exact negation of the diff condition below, so the comparison is dropped
    // whenever the diff page is not chosen.
    if (!hasMulti || !m_store->isShowingDiff() || multi.size() != 2)
        m_diffView->clearComparison();
    // Pages are chosen in this order: comparison, selection panel, empty placeholder, load-error
    // placeholder, preview, and finally the editor.
    if (hasMulti && m_store->isShowingDiff() && multi.size() == 2) {
        m_diffView->setComparison(multi.at(0), multi.at(1), m_settings->fontSize());
        m_content->setCurrentWidget(m_diffView);
    } else if (hasMulti) {
        m_selectionPanel->setItems(multi);
        m_content->setCurrentWidget(m_selectionPanel);
    } else if (!item) {
        // The message tells an empty store apart from a store with nothing selected.
        m_placeholder->setContent(QStringLiteral("Quillory"),
                                  m_store->notes().isEmpty() ? tr("Nessuna nota") : tr("Nessuna nota selezionata"),
                                  {hint(Qt::CTRL | Qt::Key_N, tr("nuova nota")),
                                   hint(Qt::CTRL | Qt::SHIFT | Qt::Key_N, tr("dagli appunti"))});
        m_content->setCurrentWidget(m_placeholder);
    } else if (const std::optional<QString> error = item->loadError()) {
        m_placeholder->setContent(tr("Impossibile aprire la nota"), *error, {});
        m_content->setCurrentWidget(m_placeholder);
    } else if (previewShown) {
        m_content->setCurrentWidget(m_preview);
    } else {
        m_content->setCurrentWidget(m_editor);
    }

    if (m_findBar)
        m_findBar->setVisible(m_find->isVisible() && document && !showsPreview && !hasMulti);

    // Its counts are not known while the text is still being read.
    const bool showsStatus = item && document && item->isLoaded() && !hasMulti;
    m_statusBar->setItem(showsStatus ? item : nullptr);
    m_statusBar->setVisible(showsStatus);

    std::optional<QString> selectionTitle;
    if (hasMulti)
        selectionTitle = m_store->isShowingDiff() ? tr("Confronto") : tr("%n note selezionate", nullptr, int(multi.size()));
    // With several notes selected, the toolbar gets no note and shows the selection title instead.
    m_toolbar->setContent(hasMulti ? nullptr : item, selectionTitle, m_store->isShowingDiff());

    setWindowTitle(item ? item->title() : QStringLiteral("Quillory"));
    applyWindowTitle();
}

bool DetailView::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // Reparenting can change window(), and a newly shown widget may sit in a new top-level, so the
    // title is copied again after Qt has handled the event.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        applyWindowTitle();
    return handled;
}

void DetailView::applyWindowTitle()
{
    QWidget *top = window();
    // When this widget is itself the window, its own windowTitle already serves as the window's
    // title.
    if (top != this)
        top->setWindowTitle(windowTitle());
}
