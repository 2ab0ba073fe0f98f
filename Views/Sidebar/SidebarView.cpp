#include "SidebarView.h"
#include "Views/Shared/AccessibleHelp.h"

#include "FolderDeletionDialog.h"
#include "FolderMenuItems.h"
#include "NoteContextMenu.h"
#include "SearchField.h"
#include "SidebarFooter.h"
#include "SidebarItemDelegate.h"
#include "SidebarListModel.h"
#include "SidebarListView.h"
#include "Model/NotesStore.h"
#include "Views/Shared/InlineTextField.h"
#include "Views/Shared/Theme.h"
#include "Views/ThemeIcon.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

SidebarView::SidebarView(NotesStore *store, AppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_model(new SidebarListModel(store, settings, this))
    , m_delegate(new SidebarItemDelegate(m_model, store, this))
    , m_list(new SidebarListView(store, m_model, m_delegate, this))
    , m_search(new SearchField(store, settings, this))
    , m_newNote(new QToolButton(this))
    , m_footer(new SidebarFooter(store, this))
    , m_deletionDialog(new FolderDeletionDialog(store, this))
{
    setMinimumWidth(minimumColumnWidth);
    setMaximumWidth(maximumColumnWidth);

    m_list->setObjectName(QStringLiteral("sidebarList"));
    m_list->setAccessibleName(tr("Note"));
    m_list->setFrameShape(QFrame::NoFrame);
    // The highlighted look comes from the notes model's selection, not from the view's own.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    m_list->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_list->installEventFilter(this);

    // The window has no tool bar: the new-note button sits beside the search field.
    m_newNote->setObjectName(QStringLiteral("newNoteButton"));
    m_newNote->setIcon(ThemeIcon::named(QStringLiteral("document-new")));
    m_newNote->setAutoRaise(true);
    // Reached with Tab, not taken by a click: a click leaves the keys where they were.
    m_newNote->setFocusPolicy(Qt::TabFocus);
    AccessibleHelp::set(m_newNote, 
        tr("Nuova nota (%1)").arg(QKeySequence(Qt::CTRL | Qt::Key_N).toString(QKeySequence::NativeText)));
    connect(m_newNote, &QToolButton::clicked, this, &SidebarView::createNote);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(10, 4, 6, 6);
    top->setSpacing(4);
    top->addWidget(m_search, 1);
    top->addWidget(m_newNote);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_footer);
    // Tab goes through the column as it reads: search, new note, the list, then the footer.
    setTabOrder(m_search->lineEdit(), m_newNote);
    setTabOrder(m_newNote, m_list);
    setTabOrder(m_list, m_footer->folderButton());
    setTabOrder(m_footer->folderButton(), m_footer->newFolderButton());
    // The column paints the sidebar's colour under everything in it; the list lets it through.
    m_list->viewport()->setAutoFillBackground(false);

    connect(m_list, &SidebarListView::rowClicked, this, &SidebarView::rowClicked);
    connect(m_list, &SidebarListView::contextMenuRequested, this, [this](int row, const QPoint &globalPos) {
        if (std::unique_ptr<QMenu> menu = contextMenu(row))
            menu->exec(globalPos);
    });
    connect(m_store, &NotesStore::selectedIDChanged, this, &SidebarView::scrollToSelectedNote);
    connect(m_store, &NotesStore::selectedFolderChanged, this, &SidebarView::scrollToSelectedFolder);
    connect(m_store, &NotesStore::sidebarFocusTokenChanged, this, [this] { m_list->setFocus(Qt::OtherFocusReason); });
    // The folder headers draw these; the rows do not change.
    for (auto signal : {&NotesStore::selectedFolderChanged, &NotesStore::folderColorsChanged,
                        &NotesStore::renamingFolderChanged, &NotesStore::collapsedFoldersChanged})
        connect(m_store, signal, m_list->viewport(), qOverload<>(&QWidget::update));
    connect(m_store, &NotesStore::renamingFolderChanged, this, &SidebarView::updateRenameField);
    // The header under the field moves with scrolling and with rows coming and going.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &SidebarView::placeRenameField);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &SidebarView::placeRenameField, Qt::QueuedConnection);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &SidebarView::placeRenameField, Qt::QueuedConnection);
    connect(m_model, &QAbstractItemModel::rowsMoved, this, &SidebarView::placeRenameField, Qt::QueuedConnection);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &SidebarView::placeRenameField, Qt::QueuedConnection);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_model->dayMayHaveChanged();
    });
}

SidebarView::~SidebarView() = default;

QSize SidebarView::sizeHint() const
{
    return QSize(idealColumnWidth, QWidget::sizeHint().height());
}

InlineTextField *SidebarView::renameField() const
{
    return m_renameField;
}

bool SidebarView::isListFocused() const
{
    return m_list->hasFocus();
}

bool SidebarView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress && listKeyPressed(static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

// Every key the list answers is reported as handled, whatever the model did with it (it beeps
// at the ends), so that it reaches no other view.
bool SidebarView::listKeyPressed(const QKeyEvent *key)
{
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Down:
        m_store->sidebarMove(1);
        return true;
    case Qt::Key_Up:
        m_store->sidebarMove(-1);
        return true;
    case Qt::Key_Right:
        m_store->sidebarRight();
        return true;
    case Qt::Key_Left:
        m_store->sidebarLeft();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_store->requestEditorFocus();
        return true;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (const std::optional<QString> folder = m_store->selectedFolder())
            m_store->setPendingFolderDeletion(*folder);
        else
            m_store->requestTrash();
        return true;
    default:
        return false;
    }
}

void SidebarView::updateRenameField()
{
    const std::optional<QString> folder = m_store->renamingFolder();
    if (m_renameField && (!folder || *folder != m_renamedFolder)) {
        // Ended by the model (a commit renames, a cancel clears it), or another folder's turn.
        InlineTextField *field = m_renameField;
        m_renameField = nullptr;
        m_renameFieldAwaitsRow = false;
        const bool hadFocus = field->hasFocus();
        field->abandon();
        field->hide();
        field->deleteLater();
        if (hadFocus)
            m_list->setFocus(Qt::OtherFocusReason);
    }
    if (!folder || m_renameField)
        return;
    m_renamedFolder = *folder;
    // Each run starts from the folder's current name.
    m_renameField = new InlineTextField(*folder, m_list->viewport());
    m_renameField->setObjectName(QStringLiteral("folderRenameField"));
    m_renameField->setFont(Theme::font(13.5, QFont::DemiBold));
    const QString name = *folder;
    connect(m_renameField, &InlineTextField::committed, this, [this, name] {
        if (m_renameField)
            m_store->renameFolder(name, m_renameField->text());
    });
    connect(m_renameField, &InlineTextField::cancelled, this, [this] { m_store->setRenamingFolder(std::nullopt); });
    if (m_model->rowOfFolder(name) >= 0) {
        showRenameFieldOnItsRow();
        return;
    }
    // A folder made and named in one step has no header until the list takes the change, and
    // with ten thousand notes that costs as much as the command itself: it is taken in a turn
    // of its own. The field is shown at once, out of sight, so that keys typed right after the
    // command reach it.
    m_renameFieldAwaitsRow = true;
    m_renameField->setGeometry(0, -4 * m_renameField->sizeHint().height(), m_list->viewport()->width(),
                               m_renameField->sizeHint().height());
    m_renameField->show();
    // A zero timer, like the list's own, comes after the event loop has had its turn; a posted
    // call would run before it, in the same wait as the command.
    QTimer::singleShot(0, this, [this, field = m_renameField] {
        if (m_renameField != field || !m_renameFieldAwaitsRow)
            return;
        m_model->applyPendingChanges();
        showRenameFieldOnItsRow();
    });
}

void SidebarView::showRenameFieldOnItsRow()
{
    m_renameFieldAwaitsRow = false;
    if (const int row = m_model->rowOfFolder(m_renamedFolder); row >= 0)
        m_list->scrollTo(m_model->index(row), QAbstractItemView::EnsureVisible);
    placeRenameField();
}

void SidebarView::placeRenameField()
{
    if (!m_renameField)
        return;
    const int row = m_model->rowOfFolder(m_renamedFolder);
    if (row < 0 && m_renameFieldAwaitsRow)
        return;
    if (m_renameFieldAwaitsRow) {
        // The list took the change on its own before the field's turn came.
        showRenameFieldOnItsRow();
        return;
    }
    if (row < 0) {
        m_renameField->hide();
        return;
    }
    const QRect rowRect = SidebarItemDelegate::contentRect(m_list->visualRect(m_model->index(row)),
                                                           row == m_model->rowCount() - 1);
    // Over the name, leaving the count and the arrow in sight.
    const QRectF header = SidebarItemDelegate::folderHeaderRect(rowRect);
    constexpr qreal leading = 8;
    constexpr qreal trailing = 44;
    constexpr qreal height = 20;
    const QRectF field(header.left() + leading, header.center().y() - height / 2, header.width() - leading - trailing, height);
    m_renameField->setGeometry(field.toAlignedRect());
    m_renameField->show();
}

void SidebarView::paintEvent(QPaintEvent *event)
{
    // Resolved at each paint against the palette in force: an appearance switch recolours the
    // column with its next paint, and no colour of the old appearance stays pinned anywhere.
    QPainter painter(this);
    painter.fillRect(event->rect(), Theme::sidebarBackground().resolved(palette()));
}

std::unique_ptr<QMenu> SidebarView::contextMenu(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return nullptr;
    const SidebarRow &item = m_model->row(row);
    auto menu = std::make_unique<QMenu>(this);
    switch (item.kind) {
    case SidebarRow::note: {
        NoteItem *note = m_store->item(item.noteID);
        if (!note)
            return nullptr;
        NoteContextMenu::populate(menu.get(), m_store, note);
        return menu;
    }
    case SidebarRow::folderHeader:
        FolderMenuItems::populate(menu.get(), m_store, item.text);
        return menu;
    case SidebarRow::groupHeader:
        return nullptr;
    }
    return nullptr;
}

void SidebarView::rowClicked(int row, Qt::KeyboardModifiers modifiers)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const SidebarRow &item = m_model->row(row);
    switch (item.kind) {
    case SidebarRow::note:
        if (NoteItem *note = m_store->item(item.noteID)) {
            if (modifiers & Qt::ControlModifier)
                m_store->toggleInSelection(note);
            else if (modifiers & Qt::ShiftModifier)
                m_store->extendSelection(note);
            else
                select(item.noteID);
        }
        break;
    case SidebarRow::folderHeader:
        folderHeaderClicked(item.text);
        break;
    case SidebarRow::groupHeader:
        break;
    }
}

void SidebarView::select(const QUuid &id)
{
    if (!m_store->multiSelection().isEmpty())
        m_store->clearMultiSelection();
    m_store->setSelectedFolder(std::nullopt);
    m_store->setSelectedID(id);
    // Also when the note was already selected: a click on it means "edit it".
    m_store->requestEditorFocus();
}

void SidebarView::folderHeaderClicked(const QString &name)
{
    // Clicks into the rename field are not header clicks.
    if (m_store->renamingFolder() == name)
        return;
    m_store->setSelectedFolder(name);
    m_store->toggleCollapsed(name);
    m_store->requestSidebarFocus();
}

void SidebarView::createNote()
{
    const NoteItem *selected = m_store->selectedItem();
    m_store->createNote(selected ? selected->folder() : std::nullopt);
}

void SidebarView::scrollToSelectedNote()
{
    if (const std::optional<QUuid> id = m_store->selectedID()) {
        // A note made and selected in one step has no row until the pending update is applied.
        m_model->applyPendingChanges();
        scrollIntoView(m_model->rowOfNote(*id));
    }
}

void SidebarView::scrollToSelectedFolder()
{
    if (const std::optional<QString> folder = m_store->selectedFolder()) {
        m_model->applyPendingChanges();
        scrollIntoView(m_model->rowOfFolder(*folder));
    }
}

// A row that is not shown (in a collapsed folder, hidden by the search) is not scrolled to.
void SidebarView::scrollIntoView(int row)
{
    if (row >= 0)
        m_list->scrollTo(m_model->index(row), QAbstractItemView::EnsureVisible);
}
