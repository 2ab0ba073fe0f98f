#include "ContentView.h"

#include "TypingPause.h"
#include "WindowInputHold.h"

#include "AppActions.h"
#include "MessageBoxText.h"
#include "NoteDeletionDialog.h"
#include "Model/NotesStore.h"
#include "Views/Detail/DetailView.h"
#include "Views/Sidebar/SidebarView.h"

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QWindow>

namespace {
// The sidebar's share of the window when it first shows.
constexpr int sidebarWidth = 260;
// Room kept on the screen for the title bar and borders the window manager adds around the
// window; their size is known only once the window is mapped.
constexpr QSize frameAllowance{16, 40};
} // namespace

ContentView::ContentView(NotesStore *store, AppSettings *settings, AppActions *actions, QWidget *parent)
    : QMainWindow(parent)
    , m_store(store)
    , m_actions(actions)
    , m_sidebarWidth(sidebarWidth)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Quillory"));
    const QScreen *display = screen();
    resize(display ? initialSize(display->availableGeometry().size()) : defaultSize);
    setMinimumSize(minimumContentSize);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("mainSplitter"));
    m_sidebar = new SidebarView(store, settings, m_splitter);
    m_sidebar->setObjectName(QStringLiteral("sidebar"));
    m_splitter->addWidget(m_sidebar);
    m_detail = new DetailView(store, settings, m_splitter);
    m_detail->setObjectName(QStringLiteral("detail"));
    m_splitter->addWidget(m_detail);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({sidebarWidth, width() - sidebarWidth});
    setCentralWidget(m_splitter);
    connect(m_splitter, &QSplitter::splitterMoved, this, &ContentView::splitterMoved);

    m_typingPause = new TypingPause(std::chrono::milliseconds(1200), this);
    // Keys typed right after asking for a note from another program's clipboard are meant for
    // that note, which is made once the text has come: they reached the note shown before it.
    auto *clipboardNoteKeys = new WindowInputHold(this);
    connect(store, &NotesStore::makingNoteFromClipboardChanged, clipboardNoteKeys,
            [store, clipboardNoteKeys] { clipboardNoteKeys->setHolding(store->isMakingNoteFromClipboard()); });
    m_errorAlert = new QMessageBox(this);
    m_errorAlert->setObjectName(QStringLiteral("errorAlert"));
    m_errorAlert->setIcon(QMessageBox::Warning);
    // Not modal and never activated: a failure reported while the user types (an autosave)
    // must not take the keys meant for the editor, nor stop them reaching it. It is dismissed
    // with the mouse.
    m_errorAlert->setWindowModality(Qt::NonModal);
    m_errorAlert->setAttribute(Qt::WA_ShowWithoutActivating);
    m_errorAlert->setText(tr("Si è verificato un problema"));
    m_errorAlert->setTextFormat(Qt::PlainText);
    QPushButton *ok = m_errorAlert->addButton(QMessageBox::Ok);
    ok->setFocusPolicy(Qt::NoFocus);
    ok->setAutoDefault(false);
    m_errorAlert->setEscapeButton(ok);
    // However the alert is dismissed, the message has been seen.
    connect(m_errorAlert, &QDialog::finished, m_store, [this] { m_store->setErrorMessage(std::nullopt); });
    connect(m_store, &NotesStore::errorMessageChanged, this, &ContentView::errorMessageChanged);

    m_deletionDialog = new NoteDeletionDialog(store, this);
    connect(m_deletionDialog, &NoteDeletionDialog::trashRequested, store, &NotesStore::moveToTrash);

    connect(m_store, &NotesStore::searchFocusTokenChanged, this, &ContentView::showAllColumns);

    // The window actions hold the editor's current text view for the model, find and the menus.
    m_actions->editor = m_detail->currentTextView();
    connect(m_detail, &DetailView::currentTextViewChanged, this,
            [this](QPlainTextEdit *view) { m_actions->editor = view; });
    m_actions->mainWindow = this;
    errorMessageChanged();
}

ContentView::~ContentView() = default;

void ContentView::showAllColumns()
{
    setSidebarShown(true);
}

QSize ContentView::initialSize(const QSize &available)
{
    if (!available.isValid())
        return defaultSize;
    return defaultSize.boundedTo(available - frameAllowance).expandedTo(minimumContentSize);
}

bool ContentView::isSidebarShown() const
{
    return m_splitter->sizes().value(0) > 0;
}

void ContentView::setSidebarShown(bool shown)
{
    const QList<int> sizes = m_splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (shown == isSidebarShown())
        return;
    if (shown) {
        m_splitter->setSizes({m_sidebarWidth, std::max(total - m_sidebarWidth, 0)});
    } else {
        m_sidebarWidth = sizes.value(0);
        // The keys go on to the editor rather than into a column no longer on screen.
        const bool hadFocus = sidebar()->isAncestorOf(QApplication::focusWidget());
        m_splitter->setSizes({0, total});
        if (hadFocus)
            m_store->requestEditorFocus();
    }
    splitterMoved();
}

void ContentView::splitterMoved()
{
    const bool shown = isSidebarShown();
    if (shown)
        m_sidebarWidth = m_splitter->sizes().value(0);
    if (shown == m_sidebarShown)
        return;
    m_sidebarShown = shown;
    Q_EMIT sidebarShownChanged(shown);
}

void ContentView::presentErrorAlert()
{
    if (!m_store->errorMessage())
        return;
    m_errorAlert->show();
    // Its own window stays above the main window, whichever of the two the desktop raised last.
    if (QWindow *alert = m_errorAlert->windowHandle())
        alert->setTransientParent(windowHandle());
    m_errorAlert->raise();
    m_errorAlert->activateWindow();
}

void ContentView::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    m_actions->mainWindow = this;
    const QPointer<ContentView> window = this;
    m_actions->openMainWindow = [window] {
        // Showing installs a fresh callback and destroys this one: work from a local copy.
        const QPointer<ContentView> target = window;
        if (!target)
            return;
        target->show();
        target->raise();
        target->activateWindow();
    };
    m_store->requestEditorFocus();
    errorMessageChanged();
}

void ContentView::errorMessageChanged()
{
    const std::optional<QString> message = m_store->errorMessage();
    if (!message) {
        // Cleared by the model: the alert goes without answering.
        m_errorAlert->hide();
        return;
    }
    // A later failure replaces the message in place.
    MessageBoxText::setPlainInformativeText(m_errorAlert, *message);
    // A hidden window shows the alert when it next appears.
    m_typingPause->whenPaused([this] {
        if (isVisible() && m_store->errorMessage() && !m_errorAlert->isVisible())
            m_errorAlert->show();
    });
}
