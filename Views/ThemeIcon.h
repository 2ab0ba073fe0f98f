#pragma once

// Icons by their freedesktop names from the desktop's icon theme, with Adwaita as the fallback
// theme so that they also show outside a desktop session. The "-symbolic" form of a name is
// preferred where the theme has one: one-colour shapes that suit a toolbar, where Adwaita keeps
// its full-colour action icons only as a legacy set, and many actions only in that form. A
// symbolic icon is drawn in the palette's text colour (SymbolicIconEngine): its files are dark,
// which would vanish on the dark palette.

#include <QIcon>
#include <QString>

class QLabel;

namespace ThemeIcon {

QIcon named(const QString &name);
// The first of two names the theme has.
QIcon named(const QString &name, const QString &fallback);
// Shows an icon as a label's picture, drawn again when the palette changes: a label keeps the
// pixmap it was given, which would keep the old palette's colour.
void showOn(QLabel *label, const QIcon &icon, int extent, QIcon::Mode mode = QIcon::Normal);

} // namespace ThemeIcon
