#include "ShortcutRow.h"
#include "Views/Shared/AccessibleHelp.h"

#include "Views/ThemeIcon.h"

#include "ShortcutRecorder.h"
#include "Model/AppSettings.h"
#include "Model/KeyShortcutText.h"
#include "Views/Shared/Theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

ShortcutRow::ShortcutRow(AppSettings *settings, ShortcutRecorder *recorder, ShortcutAction action, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_recorder(recorder)
    , m_action(action)
{
    setObjectName(QStringLiteral("shortcutRow_") + action.rawValue());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_record = new QPushButton(this);
    m_record->setObjectName(QStringLiteral("record_") + action.rawValue());
    m_record->setFont(Theme::monospacedFont(12));
    // Wide enough for the recording prompt, so the row keeps its size while recording.
    m_record->setMinimumWidth(std::max(110, m_record->fontMetrics().horizontalAdvance(tr("Premi i tasti…")) + 24));
    // The button is a place to press keys into: Space or Return must reach the recorder, not
    // click it again.
    m_record->setFocusPolicy(Qt::NoFocus);
    connect(m_record, &QPushButton::clicked, this, [this] { m_recorder->toggleRecording(m_action); });
    m_reset = new QToolButton(this);
    m_reset->setObjectName(QStringLiteral("reset_") + action.rawValue());
    m_reset->setAutoRaise(true);
    m_reset->setIcon(ThemeIcon::named(QStringLiteral("edit-undo")));
    AccessibleHelp::set(m_reset, tr("Ripristina predefinita (%1)").arg(KeyShortcutText::displayString(action.defaultShortcut())));
    QSizePolicy keepSpace = m_reset->sizePolicy();
    keepSpace.setRetainSizeWhenHidden(true);
    m_reset->setSizePolicy(keepSpace);
    connect(m_reset, &QToolButton::clicked, this, [this] {
        m_settings->resetShortcut(m_action);
        if (m_action == ShortcutAction::summon)
            m_recorder->registerGlobalHotKey();
    });
    layout->addWidget(m_record);
    layout->addWidget(m_reset);
    layout->addStretch();

    connect(m_settings, &AppSettings::customShortcutsChanged, this, &ShortcutRow::refresh);
    connect(m_settings, &AppSettings::disabledShortcutsChanged, this, &ShortcutRow::refresh);
    connect(m_recorder, &ShortcutRecorder::recordingActionChanged, this, &ShortcutRow::refresh);
    refresh();
}

ShortcutRow::~ShortcutRow() = default;

void ShortcutRow::refresh()
{
    const bool recording = m_recorder->recordingAction() == m_action;
    const std::optional<KeyShortcut> shortcut = m_settings->shortcut(m_action);
    if (recording)
        m_record->setText(tr("Premi i tasti…"));
    else if (shortcut)
        m_record->setText(KeyShortcutText::displayString(*shortcut));
    else
        m_record->setText(tr("Nessuna"));
    // Outside a recording the button sets no colour of its own, so that it follows the
    // appearance; a colour copied here would stay after a switch.
    QPalette palette;
    if (recording)
        palette.setColor(QPalette::ButtonText, QWidget::palette().color(QPalette::Highlight));
    m_record->setPalette(palette);
    const bool isDefault = m_settings->isDefault(m_action);
    m_reset->setVisible(!isDefault);
    m_reset->setEnabled(!isDefault);
}
