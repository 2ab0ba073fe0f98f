#pragma once

// The process-wide set-up that the application and its tests share, once the application
// object exists: icons found by their freedesktop names also outside a desktop session, the
// default locale, and Qt's own strings (key names, dialog buttons) in that locale's language.
// What only the running application wants (its identity, the single instance, its own wording
// of Qt's texts) stays with the application.

class QLocale;

namespace ApplicationSetup {

// Call after the QGuiApplication is made; the translator it installs lives as long as that.
void run(const QLocale &locale);

} // namespace ApplicationSetup
