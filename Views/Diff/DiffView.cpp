/*
 * Hosts the comparison of two notes. A header holds the two note names, a swap button, the counts,
 * a mode picker, an all-lines toggle and a close button. Below it, a stack shows either a pending
 * notice, an identical notice, or the rows with an overview ruler beside them. setComparison
 * follows the notes and requests the comparison from DiffComputation, whose started and finished
 * signals drive showPending and showResult. Every change of result, of the all-lines toggle or of
 * an opened run goes through updateEntries, which decides which entries the rows show; swapping
 * and closing are handed to NotesStore.
 */
#include "DiffView.h"
#include "Views/Shared/AccessibleHelp.h"

#include "Views/Shared/ReadableCheckBoxStyle.h"
#include "Views/Shared/SegmentedButtonStyle.h"
#include "Views/ThemeIcon.h"

#include "ComparedTexts.h"
#include "DiffComputation.h"
#include "DiffStatsView.h"
#include "NotePill.h"
#include "OverviewRuler.h"
#include "Model/NoteItem.h"
#include "Model/NotesStore.h"
#include "Views/Shared/Hairline.h"
#include "Views/Shared/Theme.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int headerHeight = 38;

// Builds a centred notice: the stretches above and below keep the optional icon and the plain-text
// label in the vertical middle. An empty iconName leaves the icon out, as on the pending page, and
// the label's object name is the page's name with "Text" appended.
QWidget *noticePage(const QString &iconName, const QString &text, const QString &name, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(name);
    auto *column = new QVBoxLayout(page);
    column->setSpacing(8);
    column->addStretch(1);
    if (!iconName.isEmpty()) {
        auto *icon = new QLabel(page);
        ThemeIcon::showOn(icon, ThemeIcon::named(iconName), 30, QIcon::Disabled);
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
    }
    auto *label = new QLabel(text, page);
    label->setObjectName(name + QStringLiteral("Text"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(Theme::font(13));
    label->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(label);
    column->addStretch(1);
    return page;
}

} // namespace

DiffView::DiffView(NotesStore *store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_computation(new DiffComputation(this))
{
    setObjectName(QStringLiteral("diffView"));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(new Hairline(Qt::Horizontal, this));

    m_pages = new QStackedWidget(this);
    m_pendingPage = noticePage({}, tr("Confronto in corso…"), QStringLiteral("diffPending"), m_pages);
    m_identicalPage = noticePage(QStringLiteral("emblem-ok-symbolic"), tr("Le due note sono identiche"),
                                 QStringLiteral("diffIdentical"), m_pages);
    m_rowsPage = new QWidget(m_pages);
    m_rowsPage->setObjectName(QStringLiteral("diffRowsPage"));
    auto *rowsLayout = new QHBoxLayout(m_rowsPage);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    m_rows = new DiffRowsView(m_rowsPage);
    m_ruler = new OverviewRuler(m_rowsPage);
    rowsLayout->addWidget(m_rows, 1);
    rowsLayout->addWidget(new Hairline(Qt::Vertical, m_rowsPage));
    rowsLayout->addWidget(m_ruler);
    m_pages->addWidget(m_pendingPage);
    m_pages->addWidget(m_identicalPage);
    m_pages->addWidget(m_rowsPage);
    column->addWidget(m_pages, 1);

    connect(m_rows, &DiffRowsView::expandRequested, this, &DiffView::expand);
    // A click on the ruler scrolls the rows so that the entry of that row sits in the centre.
    connect(m_ruler, &OverviewRuler::jump, m_rows, &DiffRowsView::scrollToRow);
    connect(m_computation, &DiffComputation::started, this, &DiffView::showPending);
    connect(m_computation, &DiffComputation::finished, this, &DiffView::showResult);
    // Starts on the pending notice; showPending leaves the page alone if the computation already
    // holds a result.
    showPending();
}

DiffView::~DiffView() = default;

QString DiffView::modeTitle(Mode mode)
{
    return mode == Mode::sideBySide ? tr("Affiancato") : tr("Unificato");
}

QWidget *DiffView::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("diffHeader"));
    header->setFixedHeight(headerHeight);
    header->setFont(Theme::font(11.5));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(10);

    m_oldPill = new NotePill(Theme::diffRemoved(), header);
    m_oldPill->setObjectName(QStringLiteral("oldPill"));
    auto *swap = new QToolButton(header);
    swap->setObjectName(QStringLiteral("swapSides"));
    swap->setAutoRaise(true);
    swap->setIcon(ThemeIcon::named(QStringLiteral("object-flip-horizontal-symbolic")));
    AccessibleHelp::set(swap, tr("Scambia i lati"));
    connect(swap, &QToolButton::clicked, m_store, &NotesStore::swapComparison);
    m_newPill = new NotePill(Theme::diffAdded(), header);
    m_newPill->setObjectName(QStringLiteral("newPill"));
    row->addWidget(m_oldPill);
    row->addWidget(swap);
    row->addWidget(m_newPill);
    row->addSpacing(12);
    row->addStretch(1);

    m_stats = new DiffStatsView(header);
    row->addWidget(m_stats);

    // Two exclusive buttons side by side stand for a segmented picker.
    auto *modes = new QWidget(header);
    modes->setAccessibleName(tr("Vista"));
    auto *modeRow = new QHBoxLayout(modes);
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->setSpacing(0);
    auto *group = new QButtonGroup(modes);
    // Each button calls setMode with its own mode when clicked, and the button group keeps only
    // one of the two checked.
    const auto addMode = [&](Mode mode, const QString &name) {
        auto *button = new QToolButton(modes);
        button->setObjectName(name);
        button->setText(modeTitle(mode));
        button->setCheckable(true);
        button->setFont(Theme::font(11));
        SegmentedButtonStyle::install(button);
        group->addButton(button);
        modeRow->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, mode] { setMode(mode); });
        return button;
    };
    m_sideBySideButton = addMode(Mode::sideBySide, QStringLiteral("modeSideBySide"));
    m_unifiedButton = addMode(Mode::unified, QStringLiteral("modeUnified"));
    row->addWidget(modes);

    m_allLines = new QCheckBox(tr("Tutte le righe"), header);
    m_allLines->setObjectName(QStringLiteral("showAllLines"));
    m_allLines->setFont(Theme::font(11));
    ReadableCheckBoxStyle::install(m_allLines);
    connect(m_allLines, &QCheckBox::toggled, this, &DiffView::setShowsAllLines);
    row->addWidget(m_allLines);

    auto *close = new QToolButton(header);
    close->setObjectName(QStringLiteral("closeComparison"));
    close->setAutoRaise(true);
    close->setIcon(ThemeIcon::named(QStringLiteral("window-close-symbolic")));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    AccessibleHelp::set(close, tr("Chiudi il confronto (%1)")
                          .arg(QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText)));
    // Closing works by clearing the store's multi-selection rather than by emptying this view
    // directly.
    connect(close, &QToolButton::clicked, m_store, &NotesStore::clearMultiSelection);
    row->addWidget(close);
    return header;
}

void DiffView::setComparison(NoteItem *oldNote, NoteItem *newNote, double baseSize)
{
    Q_ASSERT(oldNote && newNote);
    // Only a change in either note's ID moves the connections and resets mode, folding and opened
    // runs. A repeated call with the same notes keeps the user's choices, yet the comparison is
    // still requested below.
    if (oldNote->id() != m_oldID || newNote->id() != m_newID) {
        // Drops the previous notes' connections first, so that renaming a note no longer being
        // compared cannot change the pills.
        if (m_old)
            disconnect(m_old, nullptr, this, nullptr);
        if (m_new)
            disconnect(m_new, nullptr, this, nullptr);
        m_old = oldNote;
        m_new = newNote;
        m_oldID = oldNote->id();
        m_newID = newNote->id();
        // Renames outside the program reach the names at once.
        connect(oldNote, &NoteItem::titleChanged, this, &DiffView::updateTitles);
        connect(newNote, &NoteItem::titleChanged, this, &DiffView::updateTitles);
        resetStates();
    }
    if (baseSize != m_baseSize) {
        m_baseSize = baseSize;
        m_rows->setBaseSize(baseSize);
        // Without a shown result the ruler has no content to resize; it picks up the new size in
        // showResult.
        if (m_texts)
            m_ruler->setContent(m_texts, baseSize * 1.45);
    }
    updateTitles();
    m_computation->request(oldNote, newNote);
    // When nothing is shown yet but the computation already has a result, that result is shown
    // here without waiting for finished.
    if (!m_texts && m_computation->result())
        showResult();
}

void DiffView::clearComparison()
{
    m_computation->cancel();
    if (m_old)
        disconnect(m_old, nullptr, this, nullptr);
    if (m_new)
        disconnect(m_new, nullptr, this, nullptr);
    m_old.clear();
    m_new.clear();
    m_oldID = {};
    m_newID = {};
    m_texts.reset();
    m_rows->setContent(nullptr, {});
    m_ruler->setContent(nullptr, m_baseSize * 1.45);
    showPending();
}

// Puts the view back to its starting state for a new pair of notes: side by side, folded, no
// opened runs, empty rows and ruler, and the pending page.
void DiffView::resetStates()
{
    m_mode = Mode::sideBySide;
    m_showsAllLines = false;
    m_expanded.clear();
    m_texts.reset();
    m_rows->setMode(m_mode);
    m_rows->setContent(nullptr, {});
    m_ruler->setContent(nullptr, m_baseSize * 1.45);
    // The blocker keeps the checkbox's toggled signal from running setShowsAllLines, since
    // m_showsAllLines has just been set directly.
    const QSignalBlocker blocker(m_allLines);
    m_allLines->setChecked(false);
    // The group is exclusive, so checking this button unchecks the unified one.
    m_sideBySideButton->setChecked(true);
    showPending();
}

void DiffView::setMode(Mode mode)
{
    (mode == Mode::sideBySide ? m_sideBySideButton : m_unifiedButton)->setChecked(true);
    // The picker is synced before this early return, so a call from code leaves the buttons
    // matching even when the mode is already current.
    if (mode == m_mode)
        return;
    m_mode = mode;
    m_rows->setMode(mode);
}

void DiffView::setShowsAllLines(bool showsAll)
{
    // When called from code, setChecked emits toggled, which re-enters this method with the same
    // value and does the update there. The outer call then finds the states equal and returns.
    // When called from the checkbox itself, the check already matches.
    if (m_allLines->isChecked() != showsAll)
        m_allLines->setChecked(showsAll);
    if (showsAll == m_showsAllLines)
        return;
    m_showsAllLines = showsAll;
    updateEntries();
}

void DiffView::expand(qsizetype firstRow)
{
    // Runs are keyed by their first row, and the set is cleared only by resetStates. An opened run
    // therefore stays open across toggling all lines on and off.
    if (m_expanded.contains(firstRow))
        return;
    m_expanded.insert(firstRow);
    updateEntries();
}

void DiffView::showPending()
{
    // Any result already held takes precedence, so a started signal does not hide it behind the
    // pending page.
    if (m_computation->result())
        return;
    m_texts.reset();
    m_stats->setVisible(false);
    m_pages->setCurrentWidget(m_pendingPage);
}

void DiffView::showResult()
{
    m_texts = m_computation->result();
    // A null result leaves whichever page is current in place.
    if (!m_texts)
        return;
    const DiffStats stats = m_texts->result().stats();
    m_stats->setStats(stats);
    // Identical notes hide the counts and show their own page, with the rows and ruler emptied.
    m_stats->setVisible(!stats.isIdentical());
    if (stats.isIdentical()) {
        m_rows->setContent(nullptr, {});
        m_ruler->setContent(nullptr, m_baseSize * 1.45);
        m_pages->setCurrentWidget(m_identicalPage);
        return;
    }
    updateEntries();
    // The ruler receives the whole comparison rather than the entries, so it also covers rows that
    // are folded away.
    m_ruler->setContent(m_texts, m_baseSize * 1.45);
    m_pages->setCurrentWidget(m_rowsPage);
}

void DiffView::updateTitles()
{
    m_oldPill->setTitle(m_old ? m_old->title() : QString());
    m_newPill->setTitle(m_new ? m_new->title() : QString());
}

void DiffView::updateEntries()
{
    // With no result, or with identical notes whose page shows no rows, there is nothing to list.
    if (!m_texts || m_texts->result().stats().isIdentical())
        return;
    const QList<DiffRow> &rows = m_texts->result().rows();
    QList<DiffDisplayItem::Entry> entries;
    // Showing all lines gives one entry per row in order; for example, three rows give {0, 0}, {1,
    // 0} and {2, 0}.
    if (m_showsAllLines) {
        entries.reserve(rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            entries.append({i, 0});
    } else if (m_expanded.isEmpty()) {
        // With no opened runs, the comparison's ready-made folded entries are reused instead of
        // being rebuilt.
        entries = m_texts->foldedEntries();
    } else {
        // Otherwise the entries are rebuilt from the rows, ComparedTexts::foldingContext and the
        // set of opened runs.
        entries = DiffDisplayItem::entries(rows, ComparedTexts::foldingContext, m_expanded);
    }
    m_rows->setContent(m_texts, std::move(entries));
}
