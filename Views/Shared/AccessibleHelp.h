#pragma once

// The help text of a control and the name a screen reader announces for it, kept together: the
// name is the help text's words without the key hint that follows them in parentheses, so
// "Nuova nota (Ctrl+N)" is announced as "Nuova nota". Icon buttons have no text of their own,
// and without this they would be announced as a bare "button".

#include <QString>

class QWidget;

namespace AccessibleHelp {

// The help text up to its first " (": "Ingrandisci testo (Ctrl++)  ·  anche pizzicando il
// trackpad" gives "Ingrandisci testo".
QString nameOf(const QString &help);

// Sets the control's tooltip to the help text and its accessible name from it.
void set(QWidget *control, const QString &help);

} // namespace AccessibleHelp
