#include "Views/Shared/Theme.h"
#include "Views/SymbolicIconEngine.h"
#include "Views/ThemeIcon.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The icon's covered pixels: their lightest and darkest lightness, and how many there are.
struct Coverage
{
    int count = 0;
    double lightest = 0;
    double darkest = 1;
};

Coverage coverageOf(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    Coverage coverage;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 200)
                continue;
            ++coverage.count;
            coverage.lightest = std::max(coverage.lightest, double(pixel.lightnessF()));
            coverage.darkest = std::min(coverage.darkest, double(pixel.lightnessF()));
        }
    }
    return coverage;
}

// How many pixels of a grabbed widget are lighter (or darker) than a bound.
int pixelsBeyond(const QImage &picture, double lightness, bool lighter)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const double l = image.pixelColor(x, y).lightnessF();
            count += lighter ? l > lightness : l < lightness;
        }
    }
    return count;
}

class ThemeIconTest : public ::testing::Test
{
protected:
    ~ThemeIconTest() override { QApplication::setPalette(m_palette); }

private:
    const QPalette m_palette = QApplication::palette();
};

} // namespace

// The theme draws symbolic icons dark; on the dark palette they take its light text colour, on
// the light one its dark text colour, and a disabled icon the disabled text colour.
TEST_F(ThemeIconTest, SymbolicIconsTakeThePaletteTextColour)
{
    const QIcon icon = ThemeIcon::named(QStringLiteral("window-close-symbolic"));
    ASSERT_FALSE(icon.isNull()) << "the Adwaita icon theme is needed";
    EXPECT_EQ(icon.name(), QStringLiteral("window-close-symbolic"));

    QApplication::setPalette(Theme::darkPalette());
    Coverage dark = coverageOf(icon.pixmap(32, 32).toImage());
    ASSERT_GT(dark.count, 20);
    EXPECT_GT(dark.darkest, 0.85);
    const Coverage disabled = coverageOf(icon.pixmap(32, 32, QIcon::Disabled).toImage());
    EXPECT_NEAR(disabled.lightest, Theme::darkPalette().color(QPalette::Disabled, QPalette::WindowText).lightnessF(), 0.02);

    QApplication::setPalette(Theme::lightPalette());
    const Coverage light = coverageOf(icon.pixmap(32, 32).toImage());
    EXPECT_EQ(light.count, dark.count);
    EXPECT_LT(light.lightest, 0.2);
    EXPECT_EQ(SymbolicIconEngine::color(QIcon::Selected), Theme::lightPalette().color(QPalette::HighlightedText));

    // A name the theme has only in its symbolic form is found and tinted as well.
    QApplication::setPalette(Theme::darkPalette());
    dark = coverageOf(ThemeIcon::named(QStringLiteral("edit-undo")).pixmap(32, 32).toImage());
    EXPECT_GT(dark.count, 20);
    EXPECT_GT(dark.darkest, 0.85);
}

// Drawn by widgets: a tool button paints the icon light on the dark window and dark on the light
// one, and a label's picture follows a palette switch.
TEST_F(ThemeIconTest, WidgetsDrawSymbolicIconsReadablyInBothPalettes)
{
    QApplication::setPalette(Theme::darkPalette());
    QToolButton button;
    button.setAutoRaise(true);
    button.setIcon(ThemeIcon::named(QStringLiteral("object-flip-horizontal-symbolic")));
    button.setIconSize(QSize(16, 16));
    button.resize(28, 28);
    QLabel label;
    ThemeIcon::showOn(&label, ThemeIcon::named(QStringLiteral("edit-find")), 16);

    EXPECT_GT(pixelsBeyond(button.grab().toImage(), 0.8, true), 10);
    EXPECT_GT(coverageOf(label.pixmap().toImage()).darkest, 0.85);

    // The application posts the change to its widgets.
    QApplication::setPalette(Theme::lightPalette());
    QCoreApplication::processEvents();
    EXPECT_GT(pixelsBeyond(button.grab().toImage(), 0.3, false), 10);
    const Coverage light = coverageOf(label.pixmap().toImage());
    EXPECT_GT(light.count, 10);
    EXPECT_LT(light.lightest, 0.2);
}
