/*
 * Builds and drives the send-to-Tarq panel. It has a header with the character count and a refresh
 * button, and a two-segment mode picker. Below them sit a spinner for the first load, a
 * new-session pane (project picker, agent chips, start button), an open-session pane (search,
 * sessions grouped by project, submit option), the error line and the bring-to-front option. Every
 * controller and settings signal leads to refreshState, which recomputes visibility, checks and
 * enabling from the current state. rebuildChips and rebuildSessions recreate widgets when their
 * lists change. The note is read through m_source: changes are only marked and read on a later
 * event-loop pass, and both send actions first take any read still pending.
 */
#include "TarqSendPanel.h"
#include "Views/Shared/AccessibleHelp.h"

#include "AgentChip.h"
#include "AgentRow.h"
#include "ProjectPicker.h"
#include "SearchBox.h"
#include "TarqController.h"
#include "TarqIcons.h"
#include "Model/AppSettings.h"
#include "QuilloryCore/Text/GraphemeClusters.h"
#include "Views/Shared/Hairline.h"
#include "Views/Shared/Theme.h"

#include <QCheckBox>
#include <QCollator>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace {

// Height given to each project heading when sizing the session list.
constexpr int groupHeaderHeight = 26;

// Text in the palette's text colour at an opacity: the secondary and tertiary styles.
void fade(QWidget *widget, double opacity)
{
    QPalette palette = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        QColor colour = palette.color(group, QPalette::WindowText);
        colour.setAlphaF(float(opacity));
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::Text, colour);
    }
    widget->setPalette(palette);
}

constexpr double secondary = 0.6;
constexpr double tertiary = 0.4;

// Plain text so that note titles and project names are never read as rich text.
QLabel *plainLabel(const QString &text, QWidget *parent, double size, QFont::Weight weight = QFont::Normal)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(size, weight));
    return label;
}

} // namespace

// Wraps a fixed text in a source that returns the same text and selection flag on every read.
TarqSendPanel::TarqSendPanel(TarqController *tarq, const QString &title, const ShareableText &text, bool isSelection,
                             QWidget *parent)
    : TarqSendPanel(tarq, title, [text, isSelection] { return NotesStore::TextToShare{text, isSelection}; }, parent)
{
}

TarqSendPanel::TarqSendPanel(TarqController *tarq, const QString &title, TextSource source, QWidget *parent)
    : QWidget(parent)
    , m_tarq(tarq)
    , m_settings(tarq->settings())
    , m_title(title)
    , m_source(std::move(source))
{
    setObjectName(QStringLiteral("tarqSendPanel"));
    setAccessibleName(tr("Invia a Tarq"));
    setFixedWidth(panelWidth);
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    column->addWidget(buildHeader());

    auto *modes = new QWidget(this);
    modes->setObjectName(QStringLiteral("modePicker"));
    auto *modeRow = new QHBoxLayout(modes);
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->setSpacing(0);
    // A click writes the setting and refreshes at once; the setting's own change signal, connected
    // below, refreshes again, which changes nothing further.
    for (const TarqController::Mode mode : TarqController::allModes()) {
        auto *segment = new QToolButton(modes);
        segment->setObjectName(QStringLiteral("mode-") + TarqController::rawValue(mode));
        segment->setText(TarqController::displayName(mode));
        segment->setCheckable(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(segment, &QToolButton::clicked, this, [this, mode] {
            m_settings->setTarqMode(TarqController::rawValue(mode));
            refreshState();
        });
        modeRow->addWidget(segment);
        m_modeButtons.append(segment);
    }
    // A segmented control: the chosen segment in the accent colour, in light and dark alike.
    modes->setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid palette(mid); background: palette(button); color: palette(button-text);"
        " padding: 3px 8px; }"
        "QToolButton:checked { background: palette(highlight); color: palette(highlighted-text);"
        " border-color: palette(highlight); }"
        "QToolButton#mode-newSession { border-top-left-radius: 5px; border-bottom-left-radius: 5px; }"
        "QToolButton#mode-openSession { border-top-right-radius: 5px; border-bottom-right-radius: 5px;"
        " border-left: none; }"));
    column->addWidget(modes);

    m_spinner = new QProgressBar;
    m_spinner->setObjectName(QStringLiteral("tarqSpinner"));
    // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a percentage; the
    // stretches centre it in the 80-pixel box.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setMaximumHeight(6);
    m_spinnerBox = new QWidget(this);
    m_spinnerBox->setMinimumHeight(80);
    auto *spinnerLayout = new QVBoxLayout(m_spinnerBox);
    spinnerLayout->addStretch(1);
    spinnerLayout->addWidget(m_spinner);
    spinnerLayout->addStretch(1);
    column->addWidget(m_spinnerBox);

    column->addWidget(buildNewSession());
    column->addWidget(buildOpenSession());

    m_error = plainLabel(QString(), this, 11);
    m_error->setObjectName(QStringLiteral("tarqError"));
    m_error->setWordWrap(true);
    QPalette errorPalette = m_error->palette();
    // The error text takes the theme's accent colour, resolved against the label's own palette.
    errorPalette.setColor(QPalette::WindowText, Theme::accentDot().resolved(errorPalette));
    m_error->setPalette(errorPalette);
    column->addWidget(m_error);

    column->addWidget(new Hairline(Qt::Horizontal, this));

    m_bringToFront = new QCheckBox(tr("Porta Tarq in primo piano dopo l'invio"), this);
    m_bringToFront->setObjectName(QStringLiteral("bringToFront"));
    m_bringToFront->setFont(Theme::font(11));
    fade(m_bringToFront, secondary);
    // The check box writes the setting on toggle. refreshState's setChecked with an unchanged
    // value emits no further toggled signal, so the two do not loop.
    connect(m_bringToFront, &QCheckBox::toggled, m_settings, &AppSettings::setTarqBringToFront);
    column->addWidget(m_bringToFront);

    // Every change that can alter enabling or visibility leads to one full refreshState rather
    // than to targeted updates.
    for (auto signal : {&TarqController::toolsChanged, &TarqController::projectsChanged, &TarqController::loadingChanged,
                        &TarqController::sendingChanged, &TarqController::errorMessageChanged})
        connect(tarq, signal, this, &TarqSendPanel::refreshState);
    connect(tarq, &TarqController::toolsChanged, this, &TarqSendPanel::rebuildChips);
    connect(tarq, &TarqController::runningAgentsChanged, this, &TarqSendPanel::rebuildSessions);
    for (auto signal : {&AppSettings::tarqModeChanged, &AppSettings::tarqProjectIDChanged,
                        &AppSettings::tarqAgentToolIDChanged, &AppSettings::tarqSubmitAfterPasteChanged,
                        &AppSettings::tarqBringToFrontChanged})
        connect(m_settings, signal, this, &TarqSendPanel::refreshState);

    // Order matters: the text is read first because refreshState checks it for emptiness, and
    // paintSymbols needs the buttons made by the build functions.
    readText();
    rebuildChips();
    rebuildSessions();
    paintSymbols();
    refreshState();
}

// std::exchange returns the earlier flag. If a read is already queued, further changes in the same
// pass add nothing, and that one read takes the latest text.
void TarqSendPanel::sourceChanged()
{
    if (std::exchange(m_textPending, true))
        return;
    QMetaObject::invokeMethod(this, &TarqSendPanel::readPendingText, Qt::QueuedConnection);
}

// Also called by the send actions. When one of them has already read the text, the queued call
// finds the flag cleared and returns.
void TarqSendPanel::readPendingText()
{
    if (!m_textPending)
        return;
    readText();
    refreshState();
}

// Clears the pending flag first, then takes text and selection flag together from the source.
void TarqSendPanel::readText()
{
    m_textPending = false;
    NotesStore::TextToShare shared = m_source();
    m_text = std::move(shared.text);
    m_isSelection = shared.isSelection;
    // Counting user-perceived characters reads the whole text, which for a long note must not
    // be put together, let alone walked, on the main thread: a long text already at hand (a
    // selection read out of the editor) is counted on the worker too. A count still under way
    // for an earlier text is dropped either way.
    if (m_text.length() <= countedAtOnce) {
        // Cancelling keeps an earlier count, still running for an older text, from overwriting the
        // count shown now.
        m_counting.cancel();
        showCount(GraphemeClusters::count(m_text.text()));
    } else {
        showCount(std::nullopt);
        // The worker counts a copy of the text, so a later readText replacing m_text does not
        // disturb it.
        m_counting.start([text = m_text](const BackgroundWork::Token &) { return GraphemeClusters::count(text.text()); },
                         [this](qsizetype characters) { showCount(characters); });
    }
}

// The icons are drawn in the palette's button-text colour, so they have to be redrawn whenever the
// palette changes, for example on a switch between light and dark.
void TarqSendPanel::paintSymbols()
{
    m_refresh->setIcon(TarqIcons::icon(TarqIcons::Shape::refresh, palette().color(QPalette::ButtonText)));
    m_start->setIcon(TarqIcons::icon(TarqIcons::Shape::paperPlane, palette().color(QPalette::ButtonText)));
}

void TarqSendPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintSymbols();
}

TarqSendPanel::~TarqSendPanel() = default;

QWidget *TarqSendPanel::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(tr("Invia a Tarq"), header, 13, QFont::DemiBold));
    m_detail = plainLabel(QString(), header, 11);
    m_detail->setObjectName(QStringLiteral("tarqSendDetail"));
    fade(m_detail, secondary);
    texts->addWidget(m_detail);
    row->addLayout(texts);
    row->addStretch(1);
    m_refresh = new QToolButton(header);
    m_refresh->setObjectName(QStringLiteral("tarqRefresh"));
    m_refresh->setAutoRaise(true);
    AccessibleHelp::set(m_refresh, tr("Aggiorna"));
    // Connected straight to the controller, so a click starts a refresh that supersedes any under
    // way.
    connect(m_refresh, &QToolButton::clicked, m_tarq, &TarqController::refresh);
    row->addWidget(m_refresh, 0, Qt::AlignTop);
    return header;
}

QWidget *TarqSendPanel::buildNewSession()
{
    m_newSession = new QWidget(this);
    m_newSession->setObjectName(QStringLiteral("newSessionPane"));
    m_newSession->setFont(Theme::font(12));
    auto *column = new QVBoxLayout(m_newSession);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *projectGroup = new QVBoxLayout;
    projectGroup->setSpacing(6);
    QLabel *projectLabel = plainLabel(tr("Progetto"), m_newSession, 12);
    fade(projectLabel, secondary);
    projectGroup->addWidget(projectLabel);
    m_picker = new ProjectPicker(m_newSession);
    // The picker only asks for a selection. The change reaches it back through the setting's
    // signal, refreshState and setSelection.
    connect(m_picker, &ProjectPicker::selectionRequested, m_settings,
            [this](qint64 id) { m_settings->setTarqProjectID(id); });
    projectGroup->addWidget(m_picker);
    column->addLayout(projectGroup);

    auto *agentRow = new QHBoxLayout;
    agentRow->setSpacing(6);
    QLabel *agentLabel = plainLabel(tr("Agent"), m_newSession, 12);
    agentRow->addWidget(agentLabel);
    agentRow->addStretch(1);
    m_chipRow = new QWidget(m_newSession);
    m_chipRow->setObjectName(QStringLiteral("agentChips"));
    auto *chips = new QHBoxLayout(m_chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    agentRow->addWidget(m_chipRow);
    column->addLayout(agentRow);

    auto *startRow = new QHBoxLayout;
    startRow->addStretch(1);
    m_start = new QPushButton(tr("Avvia sessione"), m_newSession);
    m_start->setObjectName(QStringLiteral("startSession"));
    m_start->setDefault(true);
    // A pending change of the note is read before sending, so the send carries the latest text. An
    // empty text sends nothing.
    connect(m_start, &QPushButton::clicked, this, [this] {
        readPendingText();
        if (!m_text.isEmpty())
            m_tarq->startSession(m_text, m_title);
    });
    startRow->addWidget(m_start);
    column->addLayout(startRow);

    QLabel *hint = plainLabel(tr("Apre una nuova sessione con la nota come primo messaggio."), m_newSession, 10.5);
    hint->setWordWrap(true);
    fade(hint, tertiary);
    column->addWidget(hint);
    return m_newSession;
}

QWidget *TarqSendPanel::buildOpenSession()
{
    m_openSession = new QWidget(this);
    m_openSession->setObjectName(QStringLiteral("openSessionPane"));
    auto *column = new QVBoxLayout(m_openSession);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_sessionSearch = new SearchBox(tr("Cerca sessione o progetto"), m_openSession);
    m_sessionSearch->setObjectName(QStringLiteral("sessionSearch"));
    connect(m_sessionSearch, &SearchBox::textChanged, this, &TarqSendPanel::rebuildSessions);
    column->addWidget(m_sessionSearch);

    m_noSessions = plainLabel(tr("Nessuna sessione agent attiva in Tarq."), m_openSession, 12);
    m_noSessions->setObjectName(QStringLiteral("noSessions"));
    m_noSessions->setAlignment(Qt::AlignCenter);
    m_noSessions->setMinimumHeight(60);
    fade(m_noSessions, secondary);
    column->addWidget(m_noSessions);

    m_sessionList = new QScrollArea(m_openSession);
    m_sessionList->setObjectName(QStringLiteral("sessionList"));
    m_sessionList->setAccessibleName(tr("Sessioni in corso"));
    m_sessionList->setFrameShape(QFrame::NoFrame);
    m_sessionList->setWidgetResizable(true);
    m_sessionList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sessionList->viewport()->setAutoFillBackground(false);
    column->addWidget(m_sessionList);

    m_submitAfterPaste = new QCheckBox(tr("Premi Invio dopo l'incolla"), m_openSession);
    m_submitAfterPaste->setObjectName(QStringLiteral("submitAfterPaste"));
    m_submitAfterPaste->setFont(Theme::font(11.5));
    connect(m_submitAfterPaste, &QCheckBox::toggled, m_settings, &AppSettings::setTarqSubmitAfterPaste);
    column->addWidget(m_submitAfterPaste);
    return m_openSession;
}

// QList::value gives nullptr for an index out of range.
QAbstractButton *TarqSendPanel::modeButton(int index) const
{
    return m_modeButtons.value(index);
}

// Case-insensitive substring match of the trimmed query against the agent's name or its project
// name. An agent without a project can match only by name.
QList<TarqAgent> TarqSendPanel::filteredAgents() const
{
    const QString query = SearchBox::trimmed(m_sessionSearch->text());
    if (query.isEmpty())
        return m_tarq->runningAgents();
    QList<TarqAgent> matching;
    for (const TarqAgent &agent : m_tarq->runningAgents()) {
        if (agent.name.contains(query, Qt::CaseInsensitive)
            || agent.projectName.value_or(QString()).contains(query, Qt::CaseInsensitive))
            matching.append(agent);
    }
    return matching;
}

// Groups are made in first-seen order, then stable-sorted with a numeric, case-insensitive
// collator. For example, "Progetto 9" comes before "Progetto 10", and agents keep their list order
// within a group. Agents without a project share the translated heading, sorted among the others
// by that text.
QList<TarqSendPanel::AgentGroup> TarqSendPanel::groupedAgents() const
{
    const QString withoutProject = tr("Senza progetto");
    QList<AgentGroup> groups;
    for (const TarqAgent &agent : filteredAgents()) {
        const QString key = agent.projectName.value_or(withoutProject);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const AgentGroup &g) { return g.project == key; });
        if (group == groups.end())
            groups.append(AgentGroup{key, {agent}});
        else
            group->agents.append(agent);
    }
    QCollator collator{QLocale()};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(groups.begin(), groups.end(), [&](const AgentGroup &a, const AgentGroup &b) {
        return collator.compare(a.project, b.project) < 0;
    });
    return groups;
}

// Example: 2 groups and 3 rows give 52 + 3 × AgentRow::rowHeight + 6 pixels, capped at
// maximumSessionListHeight, beyond which the list scrolls.
int TarqSendPanel::sessionListHeight(qsizetype groups, qsizetype rows)
{
    return int(std::min<qsizetype>(groupHeaderHeight * groups + AgentRow::rowHeight * rows + 6, maximumSessionListHeight));
}

// Old chips are deleted at once, not later, so they leave the row's layout before the new ones are
// added.
void TarqSendPanel::rebuildChips()
{
    for (AgentChip *chip : std::as_const(m_chips))
        delete chip;
    m_chips.clear();
    for (const TarqAgentTool &tool : m_tarq->tools()) {
        auto *chip = new AgentChip(tool.name, m_settings->tarqAgentToolID() == tool.id, m_chipRow);
        chip->setObjectName(QStringLiteral("agentChip"));
        // The tool id is kept on the chip, where refreshState reads it back to mark the chosen
        // one.
        chip->setProperty("toolID", tool.id);
        connect(chip, &AgentChip::clicked, m_settings, [this, id = tool.id] { m_settings->setTarqAgentToolID(id); });
        m_chipRow->layout()->addWidget(chip);
        m_chips.append(chip);
    }
    refreshState();
}

// Builds a whole new content widget and swaps it in. m_rows is cleared and refilled alongside, so
// it only ever points at rows of the current widget.
void TarqSendPanel::rebuildSessions()
{
    const QList<AgentGroup> groups = groupedAgents();
    auto *rowsWidget = new QWidget;
    rowsWidget->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(rowsWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_rows.clear();
    qsizetype rowCount = 0;
    for (const AgentGroup &group : groups) {
        QLabel *header = plainLabel(group.project.toUpper(), rowsWidget, 9.5, QFont::DemiBold);
        header->setObjectName(QStringLiteral("sessionGroup"));
        QFont font = header->font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        header->setFont(font);
        header->setContentsMargins(6, 6, 0, 0);
        fade(header, tertiary);
        column->addWidget(header);
        for (const TarqAgent &agent : group.agents) {
            auto *row = new AgentRow(agent, rowsWidget);
            // The row captures its agent by value, so a click pastes to the agent as listed when
            // the row was built.
            connect(row, &AgentRow::clicked, this, [this, agent] {
                readPendingText();
                if (!m_text.isEmpty())
                    m_tarq->paste(m_text, agent);
            });
            column->addWidget(row);
            m_rows.append(row);
            ++rowCount;
        }
    }
    // The stretch keeps rows at the top when the list is taller than its content.
    column->addStretch(1);
    // Replaces (and deletes) the previous rows.
    m_sessionList->setWidget(rowsWidget);
    m_sessionList->setFixedHeight(sessionListHeight(groups.size(), rowCount));
    refreshState();
}

// For example, "Nota intera · 1.234 caratteri", with the number in the current locale's format.
void TarqSendPanel::showCount(std::optional<qsizetype> characters)
{
    const QString kind = m_isSelection ? tr("Selezione") : tr("Nota intera");
    // Until a long text is counted, only what it is.
    m_detail->setText(characters ? tr("%1 · %2 caratteri").arg(kind, QLocale().toString(qlonglong(*characters))) : kind);
}

void TarqSendPanel::refreshState()
{
    const QString mode = m_settings->tarqMode();
    for (int i = 0; i < m_modeButtons.size(); ++i)
        m_modeButtons.at(i)->setChecked(mode == TarqController::rawValue(TarqController::allModes().at(i)));

    // The spinner replaces the panes only while the very first load is running, with no tools yet.
    // Later refreshes keep the panes visible and only disable the refresh button.
    const bool firstLoad = m_tarq->isLoading() && m_tarq->tools().isEmpty();
    // Any stored mode other than the openSession raw value shows the new-session pane.
    const bool openSession = mode == TarqController::rawValue(TarqController::Mode::openSession);
    m_spinnerBox->setVisible(firstLoad);
    m_openSession->setVisible(!firstLoad && openSession);
    m_newSession->setVisible(!firstLoad && !openSession);

    m_refresh->setEnabled(!m_tarq->isLoading());

    m_picker->setProjects(m_tarq->projects());
    m_picker->setSelection(m_settings->tarqProjectID());
    for (AgentChip *chip : std::as_const(m_chips)) {
        chip->setSelected(m_settings->tarqAgentToolID() == chip->property("toolID").toLongLong());
    }
    // Starting needs no send under way, a chosen project and tool, and a non-empty text.
    m_start->setEnabled(!m_tarq->isSending() && m_settings->tarqProjectID() && m_settings->tarqAgentToolID()
                        && !m_text.isEmpty());

    const bool hasSessions = !m_tarq->runningAgents().isEmpty();
    // The search box appears only when there are more running sessions than sessionsWithoutSearch.
    m_sessionSearch->setVisible(m_tarq->runningAgents().size() > sessionsWithoutSearch);
    m_noSessions->setVisible(!hasSessions);
    m_sessionList->setVisible(hasSessions);
    // While any send runs, or with an empty text, every row is disabled.
    for (AgentRow *row : std::as_const(m_rows))
        row->setEnabled(!m_tarq->isSending() && !m_text.isEmpty());
    m_submitAfterPaste->setChecked(m_settings->tarqSubmitAfterPaste());

    const std::optional<QString> error = m_tarq->errorMessage();
    m_error->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));
    m_bringToFront->setChecked(m_settings->tarqBringToFront());
}

void TarqSendPanel::showEvent(QShowEvent *event)
{
    // Each time the panel is shown, the lists are reloaded.
    QWidget::showEvent(event);
    // Tarq's lists may have changed since the last look.
    m_tarq->refresh();
}

void TarqSendPanel::keyPressEvent(QKeyEvent *event)
{
    // Enter on the numeric keypad carries KeypadModifier, so that modifier alone still counts as a
    // plain key.
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // The panel's default action: only the new-session pane has one.
        if (m_newSession->isVisible() && m_start->isEnabled())
            m_start->click();
        // Return is accepted even when nothing starts, so it never travels on to the parent
        // widgets.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
