#include "KeyShortcutText.h"

namespace {

// Whether QKeySequence has a name for the key code. Codes below Qt's special-key range are
// Unicode characters, named by themselves; above it Qt writes an unknown code as garbage, so a
// code counts as named only when its portable name reads back as the same key.
bool qtNamesKey(Qt::Key keyCode)
{
    const int code = static_cast<int>(keyCode);
    if (code < Qt::Key_Escape) {
        return code >= 0x20 && code <= 0x10FFFF && !QChar::isSurrogate(static_cast<char32_t>(code))
            && code != 0x7F;
    }
    if (keyCode == Qt::Key_unknown)
        return false;
    const QString portable = QKeySequence(keyCode).toString(QKeySequence::PortableText);
    const QKeySequence readBack(portable, QKeySequence::PortableText);
    return readBack.count() == 1 && readBack[0].key() == keyCode;
}

} // namespace

QKeySequence KeyShortcutText::keySequence(const KeyShortcut &shortcut)
{
    return QKeySequence(QKeyCombination(shortcut.modifiers().toQt(), shortcut.keyCode()));
}

QString KeyShortcutText::displayKey(const KeyShortcut &shortcut)
{
    if (qtNamesKey(shortcut.keyCode()))
        return QKeySequence(shortcut.keyCode()).toString(QKeySequence::NativeText);
    return shortcut.key().toUpper();
}

QString KeyShortcutText::displayString(const KeyShortcut &shortcut)
{
    if (qtNamesKey(shortcut.keyCode()))
        return keySequence(shortcut).toString(QKeySequence::NativeText);
    // Qt writes the modifiers of a combination without a key as "Ctrl+"; the key, when there is
    // text for it, follows the last "+".
    QString text =
        QKeySequence(QKeyCombination(shortcut.modifiers().toQt(), Qt::Key(0))).toString(QKeySequence::NativeText);
    const QString key = displayKey(shortcut);
    if (key.isEmpty() && text.endsWith(u'+'))
        text.chop(1);
    return text + key;
}
