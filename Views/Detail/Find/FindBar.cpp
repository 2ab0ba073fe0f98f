/*
 * Builds the find and replace bar: a main row with the query field, three option toggles, a status
 * label and previous, next, replace and close buttons, with a replace row below it. User edits,
 * toggles and clicks go straight to the FindController. Each of its change signals calls
 * refresh(), which copies the controller's query, replacement, options, results and replace mode
 * back into the widgets. The controller's focus requests come through applyFocusRequest(), and the
 * event filter turns Return and Escape in either field into steps, replacements and closing.
 */
#include "FindBar.h"
#include "Views/Shared/AccessibleHelp.h"

#include "Views/ThemeIcon.h"

#include "FindController.h"
#include "Views/Shared/Theme.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The shortcut as the platform writes it in menus, for help texts.
QString keys(QKeyCombination combination)
{
    return QKeySequence(combination).toString(QKeySequence::NativeText);
}

// Appends the shortcut in parentheses, so "Successivo" with Ctrl+G becomes "Successivo (" plus the
// native text of Ctrl+G plus ")".
QString withKeys(const QString &help, QKeyCombination combination)
{
    return help + QStringLiteral(" (") + keys(combination) + u')';
}

// A 22-pixel field whose placeholder doubles as its accessible name and as the text of the leading
// icon action; the built-in clear button stays off.
QLineEdit *makeField(QWidget *parent, const QString &name, const QString &placeholder, const QString &icon)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(placeholder);
    // The placeholder goes once there is text; the name stays.
    field->setAccessibleName(placeholder);
    field->setFont(Theme::font(12));
    field->setFixedHeight(22);
    field->setClearButtonEnabled(false);
    // The icon inside the field reads as the field it marks.
    field->addAction(ThemeIcon::named(icon), QLineEdit::LeadingPosition)->setText(placeholder);
    return field;
}

// A small checkable text button; with no focus policy a click leaves keyboard focus in the field
// being typed in.
QToolButton *makeToggle(QWidget *parent, const QString &name, const QString &label, const QString &help)
{
    auto *toggle = new QToolButton(parent);
    toggle->setObjectName(name);
    toggle->setText(label);
    AccessibleHelp::set(toggle, help);
    toggle->setCheckable(true);
    toggle->setAutoRaise(true);
    toggle->setFont(Theme::font(10.5, QFont::Medium));
    toggle->setFixedSize(24, 20);
    toggle->setFocusPolicy(Qt::NoFocus);
    return toggle;
}

// An icon button of fixed size that, like the toggles, never takes focus.
QToolButton *makeIconButton(QWidget *parent, const QString &name, const QString &icon, const QString &help)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(ThemeIcon::named(icon));
    AccessibleHelp::set(button, help);
    button->setAutoRaise(true);
    button->setIconSize(QSize(14, 14));
    button->setFixedSize(22, 22);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

FindBar::FindBar(FindController *find, QWidget *parent)
    : QWidget(parent)
    , m_find(find)
{
    setObjectName(QStringLiteral("findBar"));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 0, 14, 0);
    column->setSpacing(0);

    auto *mainRow = new QWidget(this);
    mainRow->setFixedHeight(32);
    auto *row = new QHBoxLayout(mainRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_findField = makeField(mainRow, QStringLiteral("findField"), tr("Trova"), QStringLiteral("edit-find-symbolic"));
    m_caseToggle = makeToggle(mainRow, QStringLiteral("caseToggle"), QStringLiteral("Aa"), tr("Maiuscole/minuscole"));
    m_wordToggle = makeToggle(mainRow, QStringLiteral("wordToggle"), QStringLiteral("W"), tr("Parola intera"));
    m_regexToggle = makeToggle(mainRow, QStringLiteral("regexToggle"), QStringLiteral(".*"), tr("Espressione regolare"));
    m_status = new QLabel(mainRow);
    m_status->setObjectName(QStringLiteral("findStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setFont(Theme::caption());
    m_status->setMinimumWidth(86);
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // On the bar's Base background a label would draw in the Text role, not in its own colour.
    m_status->setForegroundRole(QPalette::WindowText);
    m_previousButton = makeIconButton(mainRow, QStringLiteral("previousButton"), QStringLiteral("go-up-symbolic"),
                                      withKeys(tr("Precedente"), Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    m_nextButton = makeIconButton(mainRow, QStringLiteral("nextButton"), QStringLiteral("go-down-symbolic"),
                                  withKeys(tr("Successivo"), Qt::CTRL | Qt::Key_G));
    m_replaceToggle = makeIconButton(mainRow, QStringLiteral("replaceToggle"), QStringLiteral("edit-find-replace-symbolic"),
                                     withKeys(tr("Sostituisci"), Qt::CTRL | Qt::ALT | Qt::Key_F));
    // Only this icon button is checkable; refresh() sets its checked state from the controller's
    // replace mode.
    m_replaceToggle->setCheckable(true);
    m_closeButton = makeIconButton(mainRow, QStringLiteral("closeButton"), QStringLiteral("window-close-symbolic"),
                                   withKeys(tr("Chiudi"), QKeyCombination(Qt::Key_Escape)));
    row->addWidget(m_findField, 1);
    row->addWidget(m_caseToggle);
    row->addWidget(m_wordToggle);
    row->addWidget(m_regexToggle);
    row->addWidget(m_status);
    row->addWidget(m_previousButton);
    row->addWidget(m_nextButton);
    row->addWidget(m_replaceToggle);
    row->addWidget(m_closeButton);
    column->addWidget(mainRow);

    // The replace row's visibility is decided only in refresh(), from showsReplace().
    m_replaceRow = new QWidget(this);
    m_replaceRow->setObjectName(QStringLiteral("replaceRow"));
    m_replaceRow->setFixedHeight(30);
    auto *replaceRow = new QHBoxLayout(m_replaceRow);
    replaceRow->setContentsMargins(0, 0, 0, 4);
    replaceRow->setSpacing(8);
    m_replaceField = makeField(m_replaceRow, QStringLiteral("replaceField"), tr("Sostituisci con"),
                               QStringLiteral("mail-forward-symbolic"));
    m_replaceButton = new QPushButton(tr("Sostituisci"), m_replaceRow);
    m_replaceButton->setObjectName(QStringLiteral("replaceButton"));
    m_replaceAllButton = new QPushButton(tr("Tutte"), m_replaceRow);
    m_replaceAllButton->setObjectName(QStringLiteral("replaceAllButton"));
    AccessibleHelp::set(m_replaceAllButton, 
        tr("Sostituisci tutte le occorrenze (annullabile con %1)").arg(keys(Qt::CTRL | Qt::Key_Z)));
    // Both replace buttons are flat, in the smaller font, and keep focus out of them like the
    // toolbar buttons.
    for (QPushButton *button : {m_replaceButton, m_replaceAllButton}) {
        button->setFlat(true);
        button->setFont(Theme::font(11.5));
        button->setFocusPolicy(Qt::NoFocus);
    }
    replaceRow->addWidget(m_replaceField, 1);
    replaceRow->addWidget(m_replaceButton);
    replaceRow->addWidget(m_replaceAllButton);
    column->addWidget(m_replaceRow);

    // Shift+Return goes to the previous match before the field submits.
    m_findField->installEventFilter(this);
    m_replaceField->installEventFilter(this);

    // textEdited fires only for the user's typing, not for setText, so refresh() writing the
    // controller's query back does not send it to the controller again.
    connect(m_findField, &QLineEdit::textEdited, find, &FindController::setQuery);
    connect(m_replaceField, &QLineEdit::textEdited, find, &FindController::setReplacement);
    // Makes a slot for one flag given as a pointer to a SearchOptions member: it reads the current
    // options, changes that flag alone and writes them back, so the other two options keep their
    // values.
    const auto toggleOption = [find](bool SearchOptions::*flag) {
        return [find, flag](bool on) {
            SearchOptions options = find->options();
            options.*flag = on;
            find->setOptions(options);
        };
    };
    connect(m_caseToggle, &QToolButton::toggled, find, toggleOption(&SearchOptions::caseSensitive));
    connect(m_wordToggle, &QToolButton::toggled, find, toggleOption(&SearchOptions::wholeWord));
    connect(m_regexToggle, &QToolButton::toggled, find, toggleOption(&SearchOptions::regex));
    connect(m_previousButton, &QToolButton::clicked, find, [find] { find->step(-1); });
    connect(m_nextButton, &QToolButton::clicked, find, [find] { find->step(1); });
    // Flips the replace mode and focuses the replace field when the mode is now on, otherwise the
    // find field.
    connect(m_replaceToggle, &QToolButton::clicked, this, [this] {
        m_find->setShowsReplace(!m_find->showsReplace());
        (m_find->showsReplace() ? m_replaceField : m_findField)->setFocus(Qt::OtherFocusReason);
    });
    connect(m_closeButton, &QToolButton::clicked, find, &FindController::close);
    connect(m_replaceButton, &QPushButton::clicked, find, &FindController::replaceCurrent);
    connect(m_replaceAllButton, &QPushButton::clicked, find, &FindController::replaceAll);

    // Any of these five changes leads to the same full refresh of every widget.
    for (auto signal : {&FindController::queryChanged, &FindController::replacementChanged,
                        &FindController::optionsChanged, &FindController::resultsChanged,
                        &FindController::showsReplaceChanged})
        connect(find, signal, this, &FindBar::refresh);
    connect(find, &FindController::fieldFocusTokenChanged, this, &FindBar::applyFocusRequest);
    // Brings the new widgets in line with whatever the controller already holds.
    refresh();
}

FindBar::~FindBar() = default;

// The order of checks decides the text. An error message wins, and an empty query gives a single
// space instead of an empty text. A current match gives its 1-based position, so index 0 of 5
// shows "1 di 5", with "+" after it when the search stopped at its limit. An incomplete search
// without a current match shows "0 di 0+", and anything else shows no result.
QString FindBar::statusText() const
{
    if (m_find->errorMessage())
        return *m_find->errorMessage();
    if (m_find->query().isEmpty())
        return QStringLiteral(" ");
    // A search stopped at its work limit shows what it found, marked as not the whole count.
    const QString more = m_find->isIncomplete() ? QStringLiteral("+") : QString();
    if (m_find->currentIndex() && m_find->matchCount() > 0)
        return tr("%1 di %2").arg(*m_find->currentIndex() + 1).arg(m_find->matchCount()) + more;
    if (m_find->isIncomplete())
        return tr("%1 di %2").arg(0).arg(0) + more;
    return tr("Nessun risultato");
}

void FindBar::refresh()
{
    // Writing only on a difference leaves the field's cursor and selection alone while the user
    // types.
    if (m_findField->text() != m_find->query())
        m_findField->setText(m_find->query());
    if (m_replaceField->text() != m_find->replacement())
        m_replaceField->setText(m_find->replacement());
    const SearchOptions options = m_find->options();
    for (auto [toggle, on] : {std::pair{m_caseToggle, options.caseSensitive}, std::pair{m_wordToggle, options.wholeWord},
                              std::pair{m_regexToggle, options.regex}}) {
        // Without the blocker, setChecked would fire toggled and send the options back to the
        // controller through toggleOption.
        const QSignalBlocker blocker(toggle);
        toggle->setChecked(on);
    }
    m_status->setText(statusText());
    updateStatusColour();
    // Stepping and both replace buttons need at least one match; with a count of zero they are all
    // disabled.
    const bool hasMatches = m_find->matchCount() >= 1;
    m_previousButton->setEnabled(hasMatches);
    m_nextButton->setEnabled(hasMatches);
    m_replaceButton->setEnabled(hasMatches);
    m_replaceAllButton->setEnabled(hasMatches);
    m_replaceToggle->setChecked(m_find->showsReplace());
    m_replaceRow->setVisible(m_find->showsReplace());
}

// Errors draw in the accent colour and every other status in the secondary text colour. The colour
// is set as the label's WindowText, which is the role it was told to use.
void FindBar::updateStatusColour()
{
    // Palette changes come already while the bar is being built.
    if (!m_status)
        return;
    // Resolved against the bar's own palette, which follows the appearance; the label's would
    // still hold the colour set here before a switch.
    const QColor colour = (m_find->errorMessage() ? Theme::accentDot() : Theme::secondaryText()).resolved(palette());
    QPalette palette = m_status->palette();
    palette.setColor(QPalette::WindowText, colour);
    m_status->setPalette(palette);
}

// A change of appearance reaches the bar as a palette change, and the status colour is resolved
// again from the new palette.
void FindBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        updateStatusColour();
    QWidget::changeEvent(event);
}

// Focuses the field the controller asks for and selects its whole text, so typing replaces the
// previous query or replacement. The QPointer lets a deferred call find the field gone and do
// nothing. A field still hidden when the deferred call runs is left alone; showEvent() asks again
// once the bar appears.
void FindBar::applyFocusRequest()
{
    QPointer<QLineEdit> field = m_find->focusesReplaceField() ? m_replaceField : m_findField;
    const auto focus = [field] {
        if (field && field->isVisible()) {
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
        }
    };
    // At once when the field is on screen: the keys typed right after Ctrl+F may already be
    // queued, and would reach the note behind the bar. A bar that has just been shown is
    // focusable only once its window has it on screen.
    if (field->isVisible() && window()->isVisible())
        focus();
    else
        QTimer::singleShot(0, this, focus);
}

// A request made while the bar was hidden is applied when it is shown.
void FindBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    applyFocusRequest();
}

// Return and Escape are consumed here and never reach the line edit itself. Return in the query
// field steps to the next match, or to the previous one with Shift. Return in the replace field
// replaces the current match, and Escape in either field closes the bar.
bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (isReturn && watched == m_findField) {
            m_find->step(key->modifiers() & Qt::ShiftModifier ? -1 : 1);
            return true;
        }
        if (isReturn && watched == m_replaceField) {
            m_find->replaceCurrent();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            m_find->close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Escape while the bar itself has focus, outside both fields, closes it as well.
void FindBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        m_find->close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The separator is drawn over the normal background on the last pixel row, one pixel wide, across
// the full width.
void FindBar::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // The hairline along the bottom edge.
    QPainter painter(this);
    painter.setPen(QPen(Theme::separator().resolved(palette()), 1));
    painter.drawLine(0, height() - 1, width(), height() - 1);
}
