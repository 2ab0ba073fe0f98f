/*
 * Sets the whole application's palette from the appearance setting, over the Fusion style. The
 * settings' apply request and desktop preference changes both lead to apply(), which stores the
 * choice and picks a palette through paletteFor(). For "system" the desktop's preference decides,
 * and the palette saved at construction is the fallback.
 */
#include "AppearanceController.h"

#include "Model/AppSettings.h"
#include "Views/Shared/Theme.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

AppearanceController::AppearanceController(AppSettings *settings, QObject *parent)
    : AppearanceController(settings, nullptr, parent)
{
    auto *desktop = new DesktopColorScheme(this);
    m_desktop = desktop;
    // Connected here rather than in the delegated constructor, which got a null desktop;
    // connecting before watchPortal() lets any change the watch reports reach the handler.
    connect(desktop, &DesktopColorScheme::preferenceChanged, this, &AppearanceController::desktopPreferenceChanged);
    desktop->watchPortal();
}

AppearanceController::AppearanceController(AppSettings *settings, DesktopColorScheme *desktop, QObject *parent)
    : QObject(parent)
    , m_desktop(desktop)
{
    Q_ASSERT(qobject_cast<QApplication *>(QCoreApplication::instance()));
    // Our palettes are made for Fusion; other styles draw with their own colours here and there.
    if (QApplication::style()->name().compare(u"fusion", Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Read after the style is set, so the fallback is the palette the application has under
    // Fusion.
    m_startupPalette = QApplication::palette();
    if (desktop)
        connect(desktop, &DesktopColorScheme::preferenceChanged, this, &AppearanceController::desktopPreferenceChanged);
    if (settings)
        connect(settings, &AppSettings::applyAppearanceRequested, this, &AppearanceController::apply);
}

void AppearanceController::apply(AppAppearance appearance)
{
    m_appearance = appearance;
    // From here on, desktop preference changes can re-apply the palette.
    m_applied = true;
    QApplication::setPalette(paletteFor(appearance, desktopPreference(), m_startupPalette));
}

QPalette AppearanceController::paletteFor(AppAppearance appearance, DesktopColorScheme::Preference desktop,
                                          const QPalette &startupPalette)
{
    switch (appearance.value()) {
    case AppAppearance::light:
        return Theme::lightPalette();
    case AppAppearance::dark:
        return Theme::darkPalette();
    case AppAppearance::system:
        break;
    }
    // Only "system" gets here: with the desktop reporting noPreference, for example, the palette
    // saved at construction is returned.
    switch (desktop) {
    case DesktopColorScheme::dark:
        return Theme::darkPalette();
    case DesktopColorScheme::light:
        return Theme::lightPalette();
    case DesktopColorScheme::noPreference:
        break;
    }
    return startupPalette;
}

void AppearanceController::desktopPreferenceChanged()
{
    if (m_applied && m_appearance == AppAppearance::system)
        apply(m_appearance);
}

DesktopColorScheme::Preference AppearanceController::desktopPreference() const
{
    // A desktop object that was never given or has since been destroyed (the QPointer reads null)
    // counts as no preference.
    return m_desktop ? m_desktop->preference() : DesktopColorScheme::noPreference;
}
