/*
 * Builds the "Scorciatoie" tab: one ShortcutRow per ShortcutAction, two message labels and a hint
 * in the first group, then a display-only list of fixed shortcuts. refresh(), run at construction
 * and on the recorder's message and hot-key signals, fills and shows or hides the two message
 * labels. Every key name is written through QKeySequence's native text, so the spelling matches
 * the desktop's own.
 */
#include "ShortcutSettingsView.h"

#include "ShortcutRecorder.h"
#include "ShortcutRow.h"
#include "Views/Shared/Theme.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// NativeText gives the platform's spelling of the combination, such as "Ctrl+N".
QString keys(QKeyCombination combination)
{
    return QKeySequence(combination).toString(QKeySequence::NativeText);
}

// "Ctrl+" as the desktop writes the modifier, for a click with it held.
QString modifierPrefix(Qt::KeyboardModifier modifier)
{
    // Formats the modifier with A and drops that last character, so "Ctrl+A" gives "Ctrl+".
    return keys(QKeyCombination(modifier, Qt::Key_A)).chopped(1);
}

QLabel *smallLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(11));
    return label;
}

} // namespace

ShortcutSettingsView::ShortcutSettingsView(AppSettings *settings, ShortcutRecorder *recorder, QWidget *parent)
    : QWidget(parent)
    , m_recorder(recorder)
{
    setObjectName(QStringLiteral("shortcutSettings"));
    auto *layout = new QVBoxLayout(this);

    auto *custom = new QGroupBox(tr("Personalizzabili"), this);
    auto *customForm = new QFormLayout(custom);
    for (const ShortcutAction action : ShortcutAction::allCases())
        customForm->addRow(action.displayName(), new ShortcutRow(settings, recorder, action, custom));
    // One accent palette serves both message labels; its colour is read once, here.
    QPalette accent = palette();
    accent.setColor(QPalette::WindowText, Theme::accentDot().resolved());
    m_message = smallLabel(custom, "recordingMessage");
    m_message->setPalette(accent);
    m_hotKeyMessage = smallLabel(custom, "hotKeyMessage");
    m_hotKeyMessage->setPalette(accent);
    QLabel *hint = smallLabel(custom, "recordingHint");
    hint->setText(tr("Fai clic su una scorciatoia e premi la nuova combinazione. %1 annulla, %2 disattiva.")
                      .arg(keys(QKeyCombination(Qt::Key_Escape)), keys(QKeyCombination(Qt::Key_Backspace))));
    hint->setForegroundRole(QPalette::PlaceholderText);
    customForm->addRow(m_message);
    customForm->addRow(m_hotKeyMessage);
    customForm->addRow(hint);
    layout->addWidget(custom);

    auto *fixed = new QGroupBox(tr("Fisse"), this);
    auto *fixedForm = new QFormLayout(fixed);
    // Two spaces separate alternative combinations within one row.
    const QString gap = QStringLiteral("  ");
    const QString click = tr("clic");
    const std::pair<QString, QString> rows[] = {
        {tr("Vai alla nota 1–9"), keys(Qt::CTRL | Qt::Key_1) + QStringLiteral(" … ") + keys(Qt::CTRL | Qt::Key_9)},
        {tr("Nuova nota / dagli appunti"), keys(Qt::CTRL | Qt::Key_N) + gap + keys(Qt::CTRL | Qt::SHIFT | Qt::Key_N)},
        {tr("Salva / Salva come…"), keys(Qt::CTRL | Qt::Key_S) + gap + keys(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {tr("Copia contenuto della nota"), keys(Qt::CTRL | Qt::ALT | Qt::Key_C)},
        {tr("Seleziona più note"),
         modifierPrefix(Qt::ControlModifier) + click + gap + modifierPrefix(Qt::ShiftModifier) + click},
        {tr("Nuova cartella con le note selezionate"), keys(Qt::CTRL | Qt::Key_G)},
        {tr("Nuova cartella vuota"), keys(Qt::CTRL | Qt::ALT | Qt::Key_N)},
        {tr("Confronta due note selezionate"), keys(Qt::CTRL | Qt::SHIFT | Qt::Key_D)},
        {tr("Trova / Trova e sostituisci"), keys(Qt::CTRL | Qt::Key_F) + gap + keys(Qt::CTRL | Qt::ALT | Qt::Key_F)},
        {tr("Dimensione testo"), keys(Qt::CTRL | Qt::Key_Plus) + gap + keys(Qt::CTRL | Qt::Key_Minus) + gap
                                     + keys(Qt::CTRL | Qt::Key_0)},
    };
    // These rows only show text; they have no recorder and cannot be changed.
    for (const auto &[label, keyText] : rows) {
        auto *value = new QLabel(keyText, fixed);
        value->setFont(Theme::monospacedFont(12));
        value->setForegroundRole(QPalette::PlaceholderText);
        fixedForm->addRow(label, value);
    }
    layout->addWidget(fixed);
    layout->addStretch();

    connect(m_recorder, &ShortcutRecorder::recordingMessageChanged, this, &ShortcutSettingsView::refresh);
    connect(m_recorder, &ShortcutRecorder::globalHotKeyFailedChanged, this, &ShortcutSettingsView::refresh);
    refresh();
}

ShortcutSettingsView::~ShortcutSettingsView() = default;

void ShortcutSettingsView::refresh()
{
    const std::optional<QString> message = m_recorder->recordingMessage();
    m_message->setText(message.value_or(QString()));
    // Hidden when there is no message, so the empty label takes no room.
    m_message->setVisible(message.has_value());
    QString hotKey;
    // Unavailability is checked first: on a desktop without global keys that message shows even
    // when a registration failure is also reported.
    if (!m_recorder->isGlobalHotKeyAvailable())
        hotKey = tr("La scorciatoia globale non è disponibile su questo sistema.");
    else if (m_recorder->globalHotKeyFailed())
        hotKey = tr("La scorciatoia globale è già usata da un'altra app: scegline un'altra.");
    m_hotKeyMessage->setText(hotKey);
    m_hotKeyMessage->setVisible(!hotKey.isEmpty());
}
