#pragma once

// Texts of message boxes that may name files from disk. QMessageBox shows its informative text
// as rich text when it looks like markup (and opens links in it), and offers no switch for it;
// a name such as "<b>Spesa</b>.md" must read exactly as it is on disk.

class QMessageBox;
class QString;

namespace MessageBoxText {

// Sets the informative text of box, shown as plain text.
void setPlainInformativeText(QMessageBox *box, const QString &text);

} // namespace MessageBoxText
