#pragma once

// Puts the appearance setting into effect for the whole application: the Fusion style with the
// application's light or dark palette, or, for "system", the desktop's colour-scheme preference
// (the palette the application started with when the desktop states none). It applies whenever
// the settings ask, and re-applies when the desktop's preference changes while the setting is
// "system". Views follow through the palette change Qt sends every widget.

#include "DesktopColorScheme.h"
#include "Model/AppAppearance.h"

#include <QObject>
#include <QPalette>
#include <QPointer>

class AppSettings;

class AppearanceController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppearanceController)

public:
    // Sets the Fusion style, remembers the palette the application has then, and follows the
    // desktop's preference through the settings portal. Applies nothing yet: the settings'
    // applyAppearance() at launch does.
    explicit AppearanceController(AppSettings *settings, QObject *parent = nullptr);
    // The same with a desktop preference supplied by the caller (not owned; may be null, which
    // means no preference). Tests set such a preference by hand.
    AppearanceController(AppSettings *settings, DesktopColorScheme *desktop, QObject *parent = nullptr);

    // Sets the application palette for the appearance.
    void apply(AppAppearance appearance);
    // The appearance last applied (system before the first apply).
    AppAppearance appearance() const { return m_appearance; }
    // The palette the application had before the first apply.
    const QPalette &startupPalette() const { return m_startupPalette; }
    // The desktop's preference it follows; null when none was given.
    DesktopColorScheme *desktop() const { return m_desktop; }

    // The palette an appearance shows under a desktop preference.
    static QPalette paletteFor(AppAppearance appearance, DesktopColorScheme::Preference desktop,
                               const QPalette &startupPalette);

private:
    void desktopPreferenceChanged();
    DesktopColorScheme::Preference desktopPreference() const;

    QPointer<DesktopColorScheme> m_desktop;
    QPalette m_startupPalette;
    AppAppearance m_appearance = AppAppearance::system;
    // The desktop's changes matter only once the setting has been put into effect.
    bool m_applied = false;
};
