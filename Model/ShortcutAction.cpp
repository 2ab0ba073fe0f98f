/*
 * Backs ShortcutAction with two tables listed in case order. The RawValueTable supplies raw
 * values, labels and all cases, and a local array, indexed directly by the enum's value, supplies
 * the default shortcuts.
 */
#include "ShortcutAction.h"

#include "QuilloryCore/Keys/KeyCode.h"
#include "QuilloryCore/Support/RawValueTable.h"

namespace {

using Modifiers = KeyShortcut::Modifiers;

// Each row pairs the persisted raw value with a label marked for translation under the
// ShortcutAction context.
const RawValueTable<ShortcutAction, 5> actionTable("ShortcutAction", {{
    {u"nextNote", QT_TRANSLATE_NOOP("ShortcutAction", "Nota successiva")},
    {u"previousNote", QT_TRANSLATE_NOOP("ShortcutAction", "Nota precedente")},
    {u"search", QT_TRANSLATE_NOOP("ShortcutAction", "Cerca note")},
    {u"togglePreview", QT_TRANSLATE_NOOP("ShortcutAction", "Mostra / nascondi anteprima")},
    {u"summon", QT_TRANSLATE_NOOP("ShortcutAction", "Mostra Quillory da qualsiasi app")},
}});

struct DefaultShortcut
{
    Qt::Key keyCode;
    Modifiers modifiers;
    const char16_t *key;
};

// In case order. Command is Ctrl here; summon's control + option is Meta+Alt.
constexpr std::array<DefaultShortcut, 5> defaultShortcuts = {{
    {KeyCode::downArrow, Modifiers::command(), u"↓"},
    {KeyCode::upArrow, Modifiers::command(), u"↑"},
    {KeyCode::k, Modifiers::command(), u"k"},
    {KeyCode::p, Modifiers::command() | Modifiers::shift(), u"p"},
    {KeyCode::n, Modifiers::control() | Modifiers::option(), u"n"},
}};

} // namespace

std::optional<ShortcutAction> ShortcutAction::fromRawValue(QStringView raw)
{
    return actionTable.fromRawValue(raw);
}

const QList<ShortcutAction> &ShortcutAction::allCases()
{
    // The list is built once, on the first call, and returned by reference, so every caller shares
    // it.
    static const QList<ShortcutAction> cases = actionTable.allCases();
    return cases;
}

QString ShortcutAction::rawValue() const
{
    return actionTable.rawValue(*this);
}

QString ShortcutAction::displayName() const
{
    return actionTable.displayName(*this);
}

KeyShortcut ShortcutAction::defaultShortcut() const
{
    // m_value picks the row directly; for example, togglePreview (3) gives key P with command and
    // shift.
    const DefaultShortcut &row = defaultShortcuts[m_value];
    return KeyShortcut(row.keyCode, row.modifiers, QString::fromUtf16(row.key));
}
