// AppSettings: the user's shortcut choices and their two keys in the settings file.
#include "AppSettings.h"

#include "SettingsFileWriter.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The file's two shortcut keys; existing files depend on these names.
constexpr char shortcutsKey[] = "shortcuts";
constexpr char disabledShortcutsKey[] = "disabledShortcuts";

// QSettings hands a one-element list back from an INI file as a plain string.
QStringList readStringList(const QVariant &value)
{
    // A list read from the file, or a single string as a one-element list; any other type gives an
    // empty list, so nothing is disabled.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() == QMetaType::QString)
        return {value.toString()};
    return {};
}

} // namespace

void AppSettings::loadShortcuts(const QSettings &store)
{
    // Decoding fails whole: an unreadable value leaves no custom shortcuts rather than some.
    m_customShortcuts = decodeShortcuts(store.value(shortcutsKey));
    for (const QString &name : readStringList(store.value(disabledShortcutsKey))) {
        // Names that are no action are skipped one by one, unlike the custom shortcuts.
        if (const std::optional<ShortcutAction> action = ShortcutAction::fromRawValue(name))
            m_disabledShortcuts.insert(*action);
    }
}

AppSettings::CustomShortcuts AppSettings::decodeShortcuts(const QVariant &stored)
{
    // Stored as bytes; a string or anything else is not this setting.
    if (stored.typeId() != QMetaType::QByteArray)
        return {};
    // Only bytes reach here, matching the compact JSON bytes persistShortcuts() writes.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored.toByteArray(), &error);
    // Invalid JSON or a top-level array gives no custom shortcuts.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonObject object = document.object();
    CustomShortcuts result;
    for (auto member = object.begin(); member != object.end(); ++member) {
        // One member that is not a whole shortcut drops them all, also under a name that is
        // no action.
        const std::optional<KeyShortcut> shortcut = KeyShortcut::fromJson(member.value());
        if (!shortcut)
            return {};
        if (const std::optional<ShortcutAction> action = ShortcutAction::fromRawValue(member.key()))
            result.insert(*action, *shortcut);
    }
    return result;
}

void AppSettings::persistShortcuts()
{
    QJsonObject custom;
    // Keyed by raw value, the same names decodeShortcuts() reads back.
    for (auto entry = m_customShortcuts.cbegin(); entry != m_customShortcuts.cend(); ++entry)
        custom.insert(entry.key().rawValue(), entry.value().toJson());
    QStringList disabled;
    // Walked in allCases() order, so the list is written in a fixed order rather than the set's
    // hash order.
    for (ShortcutAction action : ShortcutAction::allCases()) {
        if (m_disabledShortcuts.contains(action))
            disabled.append(action.rawValue());
    }
    // Both keys in one write: the file never pairs new custom shortcuts with old disabled ones.
    m_writer->write({{QString::fromLatin1(shortcutsKey), QJsonDocument(custom).toJson(QJsonDocument::Compact)},
                     {QString::fromLatin1(disabledShortcutsKey), disabled}});
}

void AppSettings::changeShortcuts(CustomShortcuts custom, DisabledShortcuts disabled)
{
    // Compared before the move; the signals are emitted only after both collections are replaced
    // and sent to the file.
    const bool customChanged = custom != m_customShortcuts;
    const bool disabledChanged = disabled != m_disabledShortcuts;
    m_customShortcuts = std::move(custom);
    m_disabledShortcuts = std::move(disabled);
    // Persisted even when neither changed, so the file matches memory after any call.
    persistShortcuts();
    if (customChanged)
        Q_EMIT customShortcutsChanged();
    if (disabledChanged)
        Q_EMIT disabledShortcutsChanged();
}

std::optional<KeyShortcut> AppSettings::shortcut(ShortcutAction action) const
{
    // Checked first, so a disabled entry read alongside a custom one wins.
    if (m_disabledShortcuts.contains(action))
        return std::nullopt;
    // No custom entry falls back to the action's default shortcut.
    return m_customShortcuts.value(action, action.defaultShortcut());
}

void AppSettings::setShortcut(const std::optional<KeyShortcut> &shortcut, ShortcutAction action)
{
    CustomShortcuts custom = m_customShortcuts;
    DisabledShortcuts disabled = m_disabledShortcuts;
    if (!shortcut) {
        custom.remove(action);
        disabled.insert(action);
    } else if (*shortcut == action.defaultShortcut()) {
        // Choosing the default removes both entries, keeping the rule that a custom entry never
        // equals the default.
        custom.remove(action);
        disabled.remove(action);
    } else {
        custom.insert(action, *shortcut);
        disabled.remove(action);
    }
    changeShortcuts(std::move(custom), std::move(disabled));
}

std::optional<ShortcutAction> AppSettings::action(const KeyShortcut &shortcut) const
{
    for (ShortcutAction candidate : ShortcutAction::allCases()) {
        // A disabled action yields no shortcut and so never matches; when two actions share a
        // combination, the earlier in allCases() is returned.
        if (this->shortcut(candidate) == shortcut)
            return candidate;
    }
    return std::nullopt;
}

bool AppSettings::isDefault(ShortcutAction action) const
{
    // Default means no entry of either kind, whatever the effective shortcut is.
    return !m_customShortcuts.contains(action) && !m_disabledShortcuts.contains(action);
}

void AppSettings::resetShortcut(ShortcutAction action)
{
    CustomShortcuts custom = m_customShortcuts;
    DisabledShortcuts disabled = m_disabledShortcuts;
    // Same result as choosing the default shortcut, through the same change path.
    custom.remove(action);
    disabled.remove(action);
    changeShortcuts(std::move(custom), std::move(disabled));
}
