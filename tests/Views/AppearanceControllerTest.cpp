/*
 * Checks how AppearanceController chooses the application palette and how it applies it. The
 * static paletteFor is tested on its own against each appearance and desktop preference. A fixture
 * then wires AppSettings and a DesktopColorScheme into a live controller, changes them, and reads
 * back the global palette and the colour a shown widget would draw. The controller changes
 * process-wide style and palette, so the fixture records both before the controller exists and
 * restores them after each test.
 */
#include "Model/AppSettings.h"
#include "Views/AppearanceController.h"
#include "Views/Shared/Theme.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QSignalSpy>
#include <QStyle>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using Preference = DesktopColorScheme::Preference;

TEST(AppearanceControllerTest, ChoosesThePaletteForAnAppearanceAndTheDesktopsPreference)
{
    // A start-up palette recognisable by its window colour.
    QPalette startup = Theme::lightPalette();
    // An unusual window colour marks the start-up palette, so the test can tell when paletteFor
    // hands it back rather than building a theme palette, even though both start from the light
    // palette.
    startup.setColor(QPalette::Window, QColor(1, 2, 3));
    const auto isStartup = [&](const QPalette &palette) { return palette.color(QPalette::Window) == QColor(1, 2, 3); };

    // Each of the three desktop states is paired with both forced appearances.
    for (const Preference desktop : {DesktopColorScheme::noPreference, DesktopColorScheme::dark, DesktopColorScheme::light}) {
        // A forced appearance ignores the desktop.
        EXPECT_FALSE(Theme::isDark(AppearanceController::paletteFor(AppAppearance::light, desktop, startup)));
        EXPECT_TRUE(Theme::isDark(AppearanceController::paletteFor(AppAppearance::dark, desktop, startup)));
    }
    EXPECT_TRUE(Theme::isDark(AppearanceController::paletteFor(AppAppearance::system, DesktopColorScheme::dark, startup)));
    const QPalette systemLight = AppearanceController::paletteFor(AppAppearance::system, DesktopColorScheme::light, startup);
    EXPECT_FALSE(Theme::isDark(systemLight));
    // Under "system", a light desktop gets the theme's light palette and not the start-up one,
    // which is also light and differs only in its window colour.
    EXPECT_FALSE(isStartup(systemLight));
    // The start-up palette comes back only for "system" when the desktop states no preference.
    EXPECT_TRUE(isStartup(AppearanceController::paletteFor(AppAppearance::system, DesktopColorScheme::noPreference, startup)));
}

// The application palette and style as the test found them are put back afterwards.
class AppearanceSwitchTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Global state captured when the fixture was built is put back, so later tests do not
        // inherit the controller's palette or style.
        QApplication::setStyle(savedStyle);
        QApplication::setPalette(savedPalette);
    }

    // Widgets take a new application palette from a posted event, before they next paint.
    QColor drawnSidebar() const
    {
        QCoreApplication::sendPostedEvents();
        // The sidebar colour is resolved against the window's own palette, so the result is what
        // the widget would paint rather than the application default.
        return Theme::sidebarBackground().resolved(window.palette());
    }

    // Members initialise in declaration order, so the style and palette are read here before the
    // controller below can change them.
    QString savedStyle = QApplication::style()->name();
    QPalette savedPalette = QApplication::palette();
    TestSupport::TemporaryHome home;
    AppSettings settings{home.path() + u"/settings.ini"_qs};
    DesktopColorScheme desktop;
    // Built after settings and desktop, whose addresses it keeps.
    AppearanceController controller{&settings, &desktop};
    QWidget window;
};

TEST_F(AppearanceSwitchTest, TheSettingRecolorsWidgetsAlreadyShown)
{
    // With the controller constructed, the application runs the Fusion style.
    EXPECT_EQ(QApplication::style()->name().toLower(), u"fusion"_qs);
    // Taken before any appearance is applied, for the comparison after returning to "system".
    const QPalette startup = controller.startupPalette();
    window.show();

    settings.setAppearance(AppAppearance::dark);
    EXPECT_TRUE(Theme::isDark(QApplication::palette()));
    EXPECT_EQ(drawnSidebar(), QColor::fromRgbF(0.115f, 0.115f, 0.125f));

    settings.setAppearance(AppAppearance::light);
    EXPECT_EQ(drawnSidebar(), QColor::fromRgbF(0.957f, 0.953f, 0.943f));

    // "System" with a desktop that states nothing returns to the palette the application had.
    settings.setAppearance(AppAppearance::system);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), startup.color(QPalette::Window));
    EXPECT_EQ(controller.appearance(), AppAppearance::system);
}

TEST_F(AppearanceSwitchTest, SystemFollowsTheDesktopWhileForcedAppearancesDoNot)
{
    QSignalSpy changes(&desktop, &DesktopColorScheme::preferenceChanged);
    // Before the setting is first applied the desktop changes nothing.
    desktop.setPreference(DesktopColorScheme::dark);
    // The dark desktop leaves the palette alone until the setting is applied.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), controller.startupPalette().color(QPalette::Window));

    settings.applyAppearance();
    // The appearance not yet set, "system" is in force, so the dark desktop now turns the palette
    // dark.
    EXPECT_TRUE(Theme::isDark(QApplication::palette()));
    desktop.setPreference(DesktopColorScheme::light);
    EXPECT_FALSE(Theme::isDark(QApplication::palette()));

    settings.setAppearance(AppAppearance::dark);
    desktop.setPreference(DesktopColorScheme::dark);
    desktop.setPreference(DesktopColorScheme::light);
    EXPECT_TRUE(Theme::isDark(QApplication::palette()));

    desktop.setPreference(DesktopColorScheme::light);
    // Only real changes signal: dark, light, dark and light make 4, and the second light in a row
    // at the end adds none.
    EXPECT_EQ(changes.count(), 4);
}

} // namespace
