#pragma once

// The locale the interface formats dates and numbers in: the language of the interface (Italian,
// the one it is written in) with the region of the user's own locale, so that an Italian text
// still follows, say, Swiss conventions. Computed once, at start-up, and made the default
// QLocale.

#include <QLocale>
#include <QStringList>

namespace InterfaceLocale {

// The identifier for a list of preferred interface languages (the first counts; none gives
// "it") and a region code (empty for none): "it" with "CH" gives "it_CH".
QString identifier(const QStringList &preferredLanguages, const QString &regionCode);
// The locale for the interface language and the system locale's region.
QLocale make();

} // namespace InterfaceLocale
