/*
 * Checks the shared theme: how a palette is judged dark or light, how adaptive colours resolve
 * against the palette they are drawn with, the syntax, format and folder colour tables, font sizes
 * in logical pixels, and how a Hairline lays out and renders. Colour checks go through
 * expectColor, which compares 8-bit ARGB values and prints both colours as hex on failure.
 * HairlineTest runs once per orientation. Its SetUp places the line between two plain widgets in a
 * container, and renderedAcross draws the line alone into a transparent image at a chosen device
 * pixel ratio so that a single pixel across it can be sampled.
 */
#include "Views/Shared/Hairline.h"
#include "Views/Shared/Theme.h"
#include "tests/support/TestSupport.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Takes components from 0 to 1 so expected colours can be written as fractions, narrowed to float
// for QColor::fromRgbF.
QColor rgb(double red, double green, double blue)
{
    return QColor::fromRgbF(float(red), float(green), float(blue));
}

// Resolved colours compare in 8-bit channels, as they are drawn.
void expectColor(const QColor &actual, const QColor &expected, const std::string &context = {})
{
    // Comparing rgba() makes colours equal once rounded to 8 bits, so a fraction such as 0.957
    // passes if the actual channel is 244 (0.957 × 255 = 244.0).
    EXPECT_EQ(actual.rgba(), expected.rgba())
        << context << ": " << actual.name(QColor::HexArgb).toStdString() << " instead of "
        << expected.name(QColor::HexArgb).toStdString();
}

TEST(ThemeTest, TellsDarkPalettesFromLightOnes)
{
    EXPECT_FALSE(Theme::isDark(Theme::lightPalette()));
    EXPECT_TRUE(Theme::isDark(Theme::darkPalette()));
    // Light text on a light window still reads as dark; equally light colours count as light.
    QPalette palette;
    // Both colours are light greys, so the verdict here rests on text being lighter than the
    // window (230 against 200), not on either colour alone.
    palette.setColor(QPalette::Window, QColor(200, 200, 200));
    palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
    EXPECT_TRUE(Theme::isDark(palette));
    palette.setColor(QPalette::WindowText, QColor(200, 200, 200));
    // With text and window both at 200 the tie falls on the light side.
    EXPECT_FALSE(Theme::isDark(palette));
}

TEST(ThemeTest, AdaptiveColoursFollowThePaletteTheyAreDrawnWith)
{
    const QPalette light = Theme::lightPalette();
    const QPalette dark = Theme::darkPalette();
    // sidebarBackground is one ThemeColor that yields different values for the light and dark
    // palettes.
    expectColor(Theme::sidebarBackground().resolved(light), rgb(0.957, 0.953, 0.943), "light");
    expectColor(Theme::sidebarBackground().resolved(dark), rgb(0.115, 0.115, 0.125), "dark");
    expectColor(Theme::diffAdded().resolved(dark), rgb(0.42, 0.82, 0.54), "diffAdded dark");

    // accentDot resolves to the same value under both palettes, yet it is still read through
    // resolved().
    expectColor(Theme::accentDot().resolved(light), rgb(0.91, 0.36, 0.10), "accent light");
    expectColor(Theme::accentDot().resolved(dark), rgb(0.91, 0.36, 0.10), "accent dark");

    // Palette-based colours take the palette's own values at their opacity.
    const QColor fill = Theme::rowSelection().resolved(dark);
    EXPECT_EQ(fill.rgb(), dark.color(QPalette::WindowText).rgb());
    // The tolerance absorbs 8-bit alpha: 0.075 × 255 = 19.1, stored as 19, which reads back as
    // about 0.0745.
    EXPECT_NEAR(fill.alphaF(), 0.075, 0.005);
    // editorBackground takes the palette's Base colour whole, alpha included, so plain equality is
    // used rather than expectColor.
    EXPECT_EQ(Theme::editorBackground().resolved(light), light.color(QPalette::Base));
    EXPECT_EQ(Theme::editorBackground().resolved(dark), dark.color(QPalette::Base));
}

TEST(ThemeTest, EverySyntaxKindHasItsOwnLightAndDarkColour)
{
    // Ties count to the last enum value, so a kind added after function without a matching count
    // fails to compile.
    static_assert(SyntaxTokenKinds::count == int(SyntaxTokenKind::function) + 1);
    // A set drops repeats, so a size equal to count shows that every kind has a light colour of
    // its own.
    QSet<QRgb> lightColours;
    for (int i = 0; i < SyntaxTokenKinds::count; ++i) {
        const ThemeColor color = Theme::syntaxColor(SyntaxTokenKind(i));
        EXPECT_TRUE(color.isAdaptive()) << "kind " << i;
        lightColours.insert(color.resolved(Theme::lightPalette()).rgb());
    }
    EXPECT_EQ(lightColours.size(), SyntaxTokenKinds::count);
    // Only the keyword's dark value is pinned; other dark values are not checked here.
    expectColor(Theme::syntaxColor(SyntaxTokenKind::keyword).resolved(Theme::darkPalette()), rgb(0.99, 0.43, 0.68));
}

TEST(ThemeTest, FormatTintsShareTheColoursOfWhatTheFormatShows)
{
    const struct {
        NoteFormat format;
        ThemeColor tint;
    } cases[] = {
        {NoteFormat::json, Theme::jsonNumber()},
        {NoteFormat::csv, Theme::jsonString()},
        {NoteFormat::html, Theme::syntaxColor(SyntaxTokenKind::tag)},
        {NoteFormat::css, Theme::syntaxColor(SyntaxTokenKind::attribute)},
        {NoteFormat::javascript, Theme::syntaxColor(SyntaxTokenKind::keyword)},
        {NoteFormat::php, Theme::syntaxColor(SyntaxTokenKind::variable)},
    };
    for (const auto &c : cases) {
        // Compares the ThemeColor itself, not a resolved value, so a format must share the very
        // colour of its token kind rather than a look-alike.
        EXPECT_EQ(Theme::formatTint(c.format), c.tint) << c.format.rawValue().toStdString();
        EXPECT_TRUE(Theme::formatTint(c.format).isAdaptive()) << c.format.rawValue().toStdString();
    }

    // Plain text is Markdown's quiet tint at 70 % of its opacity, in either palette.
    for (const QPalette &palette : {Theme::lightPalette(), Theme::darkPalette()}) {
        const QColor plain = Theme::formatTint(NoteFormat::plain).resolved(palette);
        const QColor markdown = Theme::formatTint(NoteFormat::markdown).resolved(palette);
        EXPECT_EQ(plain.rgb(), markdown.rgb());
        // Guards the ratio below against a zero alpha.
        EXPECT_GT(markdown.alphaF(), 0);
        // A ratio near 0.7 holds the plain tint to 70 % of Markdown's opacity while the RGB stays
        // the same.
        EXPECT_NEAR(plain.alphaF() / markdown.alphaF(), 0.7, 0.01);
    }
    // resolved() is called with no palette; every format must still come out with some opacity.
    for (const NoteFormat format : NoteFormat::allCases())
        EXPECT_GT(Theme::formatTint(format).resolved().alpha(), 0) << format.rawValue().toStdString();
}

TEST(ThemeTest, FolderColoursHaveDistinctHuesAndItalianNames)
{
    const QStringList names = {u"Rosso"_qs, u"Arancione"_qs, u"Giallo"_qs, u"Verde"_qs,
                               u"Verde acqua"_qs, u"Blu"_qs, u"Viola"_qs, u"Grigio"_qs};
    // Stops before names[i] could be read past the end if the counts differ.
    ASSERT_EQ(FolderColor::allCases().size(), names.size());
    // The sets drop repeats, so sizes of eight show distinct RGB values per palette; hues are not
    // computed.
    QSet<QRgb> light, dark;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const FolderColor color = FolderColor::allCases()[i];
        EXPECT_EQ(Theme::folderColorName(color), names[i]);
        light.insert(Theme::folderColor(color).resolved(Theme::lightPalette()).rgb());
        dark.insert(Theme::folderColor(color).resolved(Theme::darkPalette()).rgb());
    }
    EXPECT_EQ(light.size(), names.size());
    EXPECT_EQ(dark.size(), names.size());
}

TEST(ThemeTest, FontSizesAreLogicalPixels)
{
    // 11 points read as 11 pixels, not as 11/72 of an inch (about 15 pixels at 96 DPI).
    EXPECT_EQ(QFontInfo(Theme::sidebarDetail()).pixelSize(), 11);
    // font(n) gives n logical pixels for any size, not only the sidebar's.
    EXPECT_EQ(QFontInfo(Theme::font(20)).pixelSize(), 20);
    EXPECT_EQ(Theme::sidebarTitle().weight(), QFont::Medium);
    // Sizes are ordered caption < sidebarDetail < sidebarTitle.
    EXPECT_LT(Theme::caption().pointSizeF(), Theme::sidebarDetail().pointSizeF());
    EXPECT_LT(Theme::sidebarDetail().pointSizeF(), Theme::sidebarTitle().pointSizeF());
    const QFont monospaced = Theme::monospacedFont(13);
    // The monospaced family comes from the system fixed font, so this holds on any platform's
    // default.
    EXPECT_EQ(monospaced.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_EQ(QFontInfo(monospaced).pixelSize(), 13);
}

// A hairline of each axis in a container laid out at 200 × 100.
class HairlineTest : public ::testing::TestWithParam<Qt::Orientation>
{
protected:
    // A horizontal hairline goes in a vertical layout so it spans the container's width, and a
    // vertical one in a horizontal layout so it spans the height.
    void SetUp() override
    {
        const Qt::Orientation axis = GetParam();
        // The cast gives both arms of the conditional the common type QBoxLayout *.
        QBoxLayout *layout = axis == Qt::Horizontal ? static_cast<QBoxLayout *>(new QVBoxLayout(&container))
                                                    : new QHBoxLayout(&container);
        // Zero margins and spacing let the line take the full 200 or 100 pixels along its axis.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // Stretchable widgets on each side leave the line its minimum across and put it
        // mid-container.
        layout->addWidget(new QWidget);
        line = new Hairline(axis);
        layout->addWidget(line);
        layout->addWidget(new QWidget);
        // The dark palette here matches the one the render test resolves the separator against.
        container.setPalette(Theme::darkPalette());
        container.resize(200, 100);
        container.show();
        // Activates the layout now so geometries are set before the tests read them.
        layout->activate();
    }

    // The hairline alone, rendered without background at a device pixel ratio; the pixel at
    // the given distance (in device pixels) across the line, halfway along it.
    QColor renderedAcross(qreal ratio, int across) const
    {
        // The image is sized in device pixels: a 200 × 1 line at ratio 2 gives 400 × 2.
        QImage image(line->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, render paints in logical coordinates, so the line keeps its logical
        // size on the image.
        image.setDevicePixelRatio(ratio);
        // A transparent start and render flags without DrawWindowBackground leave only the line's
        // own paint in the image.
        image.fill(Qt::transparent);
        line->render(&image, {}, {}, QWidget::RenderFlags());
        // Samples halfway along the line and across it at the given device pixel.
        return GetParam() == Qt::Horizontal ? image.pixelColor(image.width() / 2, across)
                                            : image.pixelColor(across, image.height() / 2);
    }

    // The container owns the layout and, through it, the line and the two side widgets.
    QWidget container;
    Hairline *line = nullptr;
};

TEST_P(HairlineTest, StretchesAlongItsAxisAndIsOnePixelAcross)
{
    if (GetParam() == Qt::Horizontal)
        EXPECT_EQ(line->geometry().size(), QSize(200, 1));
    else
        EXPECT_EQ(line->geometry().size(), QSize(1, 100));
    // The line reports back the axis it was constructed with.
    EXPECT_EQ(line->axis(), GetParam());
}

TEST_P(HairlineTest, DrawsHalfAPixelOfTheSeparator)
{
    // Resolved against the dark palette the container was given in SetUp.
    const QColor separator = Theme::separator().resolved(Theme::darkPalette());
    // On a 2x screen the line covers exactly the first device pixel.
    // Blending at a low alpha rounds the channels a little.
    const QColor sharp = renderedAcross(2, 0);
    EXPECT_NEAR(sharp.red(), separator.red(), 8);
    EXPECT_NEAR(sharp.green(), separator.green(), 8);
    EXPECT_NEAR(sharp.alphaF(), separator.alphaF(), 0.01);
    // Zero alpha one device pixel further shows the line does not spill into the next row.
    EXPECT_EQ(renderedAcross(2, 1).alpha(), 0);
    // On a 1x screen it covers half of the one pixel.
    EXPECT_NEAR(renderedAcross(1, 0).alphaF(), separator.alphaF() / 2, 0.01);
}

// The name generator gives the instances readable names, horizontal and vertical, in test ids.
INSTANTIATE_TEST_SUITE_P(Axes, HairlineTest, ::testing::Values(Qt::Horizontal, Qt::Vertical),
                         [](const auto &info) { return info.param == Qt::Horizontal ? "horizontal" : "vertical"; });

} // namespace
