#include "SidebarView.h"

#include "NotesStore.h"
#include "SidebarItemDelegate.h"
#include "SidebarListModel.h"
#include "Views/Theme.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QListView>
#include <QVBoxLayout>

SidebarView::SidebarView(NotesStore *store, AppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_model(new SidebarListModel(store, settings, this))
    , m_delegate(new SidebarItemDelegate(m_model, this))
    , m_list(new QListView(this))
{
    setMinimumWidth(minimumColumnWidth);
    setMaximumWidth(maximumColumnWidth);

    m_list->setObjectName(QStringLiteral("sidebarList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    // The highlighted look comes from the notes model's selection, not from the view's own.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    m_list->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_list->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_list);
    applyBackground();

    connect(m_list, &QAbstractItemView::clicked, this, &SidebarView::rowClicked);
    connect(m_store, &NotesStore::selectedIDChanged, this, &SidebarView::scrollToSelectedNote);
    connect(m_store, &NotesStore::selectedFolderChanged, this, &SidebarView::scrollToSelectedFolder);
    connect(m_store, &NotesStore::sidebarFocusTokenChanged, this, [this] { m_list->setFocus(Qt::OtherFocusReason); });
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

bool SidebarView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            m_store->requestEditorFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SidebarView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        applyBackground();
    QWidget::changeEvent(event);
}

void SidebarView::applyBackground()
{
    // The list paints its background in the base role; the sidebar's colour follows the
    // appearance of the palette this widget inherits.
    QPalette listPalette = m_list->palette();
    listPalette.setColor(QPalette::Base, Theme::sidebarBackground().resolved(palette()));
    m_list->setPalette(listPalette);
}

void SidebarView::rowClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const SidebarRow &row = m_model->row(index.row());
    switch (row.kind) {
    case SidebarRow::note:
        select(row.noteID);
        break;
    case SidebarRow::folderHeader:
        folderHeaderClicked(row.text);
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
    m_store->setSelectedFolder(name);
    m_store->toggleCollapsed(name);
    m_store->requestSidebarFocus();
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
