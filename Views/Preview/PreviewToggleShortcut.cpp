/*
 * Keeps a window-wide QShortcut on the parent that calls NotesStore::togglePreview, and sets its
 * key again from the settings whenever custom or disabled shortcuts change.
 */
#include "PreviewToggleShortcut.h"

#include "AppSettings.h"
#include "KeyShortcutText.h"
#include "NotesStore.h"

#include <QShortcut>
#include <QWidget>

PreviewToggleShortcut::PreviewToggleShortcut(NotesStore *store, AppSettings *settings, QWidget *parent)
    : QObject(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("previewToggleShortcut"));
    m_shortcut = new QShortcut(parent);
    m_shortcut->setContext(Qt::WindowShortcut);
    connect(m_shortcut, &QShortcut::activated, store, &NotesStore::togglePreview);
    for (auto signal : {&AppSettings::customShortcutsChanged, &AppSettings::disabledShortcutsChanged})
        connect(settings, signal, this, &PreviewToggleShortcut::updateKey);
    updateKey();
}

PreviewToggleShortcut::~PreviewToggleShortcut() = default;

void PreviewToggleShortcut::updateKey()
{
    // A switched-off action yields no shortcut; the empty key sequence then leaves the QShortcut
    // with no key, so it never fires.
    const std::optional<KeyShortcut> shortcut = m_settings->shortcut(ShortcutAction::togglePreview);
    m_shortcut->setKey(shortcut ? KeyShortcutText::keySequence(*shortcut) : QKeySequence());
}
