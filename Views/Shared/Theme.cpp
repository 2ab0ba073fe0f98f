/*
 * Declares the shared colours once as constexpr ThemeColor values (palette roles at an opacity, or
 * light and dark sRGB pairs) and hands them out through the Theme functions, some with a further
 * opacity. Nothing is resolved here, so every colour follows whichever palette a view later
 * resolves it against. Both application palettes go through makePalette, which fills the roles
 * they share by rule, and every font goes through sized, which turns logical pixels into points.
 */
#include "Theme.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <array>

namespace {

// Foreground colours of the palette in force: "primary" for text and the fills derived from it,
// "secondary" for quieter labels.
constexpr ThemeColor primary = ThemeColor::paletteRole(QPalette::WindowText);
// Half the text colour's opacity; formatTint scales it again, so plain notes end at 0.5 × 0.7 =
// 0.35, the same as tertiaryText.
constexpr ThemeColor secondary = ThemeColor::paletteRole(QPalette::WindowText, 0.5);

constexpr ThemeColor adaptive(ThemeRgb light, ThemeRgb dark)
{
    return ThemeColor::adaptive(light, dark);
}

// Each pair is {red, green, blue} in 0...1, the first for light palettes and the second for dark
// ones, picked by Theme::isDark at resolve time.
constexpr ThemeColor sidebarBackgroundColor = adaptive({0.957, 0.953, 0.943}, {0.115, 0.115, 0.125});
constexpr ThemeColor diffRemovedColor = adaptive({0.80, 0.24, 0.22}, {0.95, 0.45, 0.42});
constexpr ThemeColor diffAddedColor = adaptive({0.16, 0.55, 0.32}, {0.42, 0.82, 0.54});
constexpr ThemeColor jsonStringColor = adaptive({0.13, 0.48, 0.30}, {0.56, 0.82, 0.62});
constexpr ThemeColor jsonNumberColor = adaptive({0.10, 0.36, 0.74}, {0.55, 0.73, 1.00});
constexpr ThemeColor jsonLiteralColor = adaptive({0.58, 0.24, 0.62}, {0.84, 0.62, 0.92});

// Indexed by SyntaxTokenKind, in its declaration order.
constexpr std::array<ThemeColor, SyntaxTokenKinds::count> syntaxColors = {
    adaptive({0.61, 0.13, 0.58}, {0.99, 0.43, 0.68}), // keyword
    adaptive({0.77, 0.16, 0.12}, {0.99, 0.50, 0.42}), // string
    adaptive({0.45, 0.50, 0.47}, {0.50, 0.56, 0.53}), // comment
    adaptive({0.11, 0.20, 0.78}, {0.84, 0.77, 0.52}), // number
    adaptive({0.42, 0.20, 0.70}, {0.76, 0.62, 0.98}), // constant
    adaptive({0.00, 0.44, 0.58}, {0.40, 0.76, 0.95}), // tag
    adaptive({0.55, 0.36, 0.00}, {0.99, 0.70, 0.36}), // attribute
    adaptive({0.13, 0.44, 0.48}, {0.42, 0.83, 0.78}), // variable
    adaptive({0.20, 0.36, 0.60}, {0.55, 0.72, 0.99}), // function
};

// The name is the untranslated source string; folderColorName translates it at each call, so the
// table never changes with the language.
struct FolderColorEntry
{
    ThemeColor color;
    const char *name;
};

// Indexed by FolderColor. The desktop has no named hues of its own, so these are the freedesktop
// palette's hues: the saturated shade on light backgrounds, a lighter one on dark backgrounds.
const std::array<FolderColorEntry, 8> folderColors = {{
    {adaptive({0.878, 0.106, 0.141}, {0.965, 0.380, 0.318}), QT_TRANSLATE_NOOP("Theme", "Rosso")},
    {adaptive({1.000, 0.471, 0.000}, {1.000, 0.639, 0.282}), QT_TRANSLATE_NOOP("Theme", "Arancione")},
    {adaptive({0.961, 0.761, 0.067}, {0.973, 0.894, 0.361}), QT_TRANSLATE_NOOP("Theme", "Giallo")},
    {adaptive({0.180, 0.761, 0.494}, {0.341, 0.890, 0.537}), QT_TRANSLATE_NOOP("Theme", "Verde")},
    {adaptive({0.129, 0.565, 0.643}, {0.357, 0.784, 0.851}), QT_TRANSLATE_NOOP("Theme", "Verde acqua")},
    {adaptive({0.208, 0.518, 0.894}, {0.384, 0.627, 0.918}), QT_TRANSLATE_NOOP("Theme", "Blu")},
    {adaptive({0.569, 0.255, 0.675}, {0.753, 0.380, 0.796}), QT_TRANSLATE_NOOP("Theme", "Viola")},
    {adaptive({0.467, 0.463, 0.482}, {0.604, 0.600, 0.588}), QT_TRANSLATE_NOOP("Theme", "Grigio")},
}};

// Only the colours that differ between the two palettes; makePalette derives the remaining roles
// from these.
struct PaletteColors
{
    QColor window, windowText, base, alternateBase, toolTipBase, text, button, brightText;
    QColor light, midlight, mid, dark, shadow, highlight, link, linkVisited, disabledText;
};

// The two-argument setColor calls set a role in every colour group, so the Disabled-group calls at
// the end must come after them or they would be overwritten.
QPalette makePalette(const PaletteColors &c)
{
    QPalette palette;
    palette.setColor(QPalette::Window, c.window);
    palette.setColor(QPalette::WindowText, c.windowText);
    palette.setColor(QPalette::Base, c.base);
    palette.setColor(QPalette::AlternateBase, c.alternateBase);
    palette.setColor(QPalette::ToolTipBase, c.toolTipBase);
    // Tooltip and button text reuse the window text, so those three always match.
    palette.setColor(QPalette::ToolTipText, c.windowText);
    palette.setColor(QPalette::Text, c.text);
    palette.setColor(QPalette::Button, c.button);
    palette.setColor(QPalette::ButtonText, c.windowText);
    palette.setColor(QPalette::BrightText, c.brightText);
    palette.setColor(QPalette::Light, c.light);
    palette.setColor(QPalette::Midlight, c.midlight);
    palette.setColor(QPalette::Mid, c.mid);
    palette.setColor(QPalette::Dark, c.dark);
    palette.setColor(QPalette::Shadow, c.shadow);
    palette.setColor(QPalette::Highlight, c.highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, c.link);
    palette.setColor(QPalette::LinkVisited, c.linkVisited);
    // Placeholder text is the text colour at alpha 128 of 255, about half opacity.
    QColor placeholder = c.text;
    placeholder.setAlpha(128);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, c.disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, c.mid);
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, c.disabledText);
    return palette;
}

// Takes the font by value and returns the changed copy, so the application and system fonts passed
// in are left as they were.
QFont sized(QFont font, double logicalPixels, QFont::Weight weight)
{
    // Qt turns points into pixels at the paint device's logical DPI, which for a widget is its
    // screen's; without a screen (no display yet) Qt's default of 96 applies.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // For example 12.5 logical pixels at 96 DPI become 12.5 × 72 / 96 = 9.375 points, and at 120
    // DPI 7.5 points; both paint as 12.5 logical pixels.
    font.setPointSizeF(logicalPixels * 72.0 / dpi);
    font.setWeight(weight);
    return font;
}

} // namespace

namespace Theme {

// Compares HSL lightness: the light palette's text 0x1c1c1e is darker than its window 0xf2f2f2, so
// it counts as light; the dark palette's 0xf2f2f2 text on 0x2a2a2c counts as dark.
bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::WindowText).lightnessF() > palette.color(QPalette::Window).lightnessF();
}

QPalette lightPalette()
{
    return makePalette({
        .window = QColor(0xf2, 0xf2, 0xf2),
        .windowText = QColor(0x1c, 0x1c, 0x1e),
        .base = QColor(0xff, 0xff, 0xff),
        .alternateBase = QColor(0xf6, 0xf6, 0xf6),
        .toolTipBase = QColor(0xfc, 0xfc, 0xfc),
        .text = QColor(0x1c, 0x1c, 0x1e),
        .button = QColor(0xf7, 0xf7, 0xf7),
        .brightText = QColor(0xe0, 0x1b, 0x24),
        .light = QColor(0xff, 0xff, 0xff),
        .midlight = QColor(0xe8, 0xe8, 0xe8),
        .mid = QColor(0xc6, 0xc6, 0xc6),
        .dark = QColor(0xa0, 0xa0, 0xa0),
        .shadow = QColor(0x76, 0x76, 0x76),
        .highlight = QColor(0x35, 0x84, 0xe4),
        .link = QColor(0x1a, 0x5f, 0xb4),
        .linkVisited = QColor(0x61, 0x35, 0x83),
        .disabledText = QColor(0x9a, 0x9a, 0x9a),
    });
}

QPalette darkPalette()
{
    // Mid and dark sit below the window colour here, and light sits above the button colour; the
    // check box and segmented button styles derive their dark-mode colours from light and button.
    return makePalette({
        .window = QColor(0x2a, 0x2a, 0x2c),
        .windowText = QColor(0xf2, 0xf2, 0xf2),
        .base = QColor(0x1e, 0x1e, 0x1f),
        .alternateBase = QColor(0x26, 0x26, 0x28),
        .toolTipBase = QColor(0x33, 0x33, 0x35),
        .text = QColor(0xf2, 0xf2, 0xf2),
        .button = QColor(0x35, 0x35, 0x37),
        .brightText = QColor(0xff, 0x7b, 0x63),
        .light = QColor(0x4a, 0x4a, 0x4c),
        .midlight = QColor(0x3c, 0x3c, 0x3e),
        .mid = QColor(0x24, 0x24, 0x26),
        .dark = QColor(0x1a, 0x1a, 0x1a),
        .shadow = QColor(0x0c, 0x0c, 0x0c),
        .highlight = QColor(0x35, 0x84, 0xe4),
        .link = QColor(0x78, 0xae, 0xed),
        .linkVisited = QColor(0xc0, 0x61, 0xcb),
        .disabledText = QColor(0x7a, 0x7a, 0x7a),
    });
}

ThemeColor separator()
{
    // A faint stroke of the text colour reads as a hairline on any background of the palette.
    return primary.withOpacity(0.1);
}

ThemeColor editorBackground()
{
    return ThemeColor::paletteRole(QPalette::Base);
}

// The faint fills are the text colour at rising opacities (hover 0.035, subtle 0.045, search
// 0.055, selection 0.075, separator 0.1), so a selected row stays stronger than a hovered one on
// either palette.
ThemeColor subtleFill()
{
    return primary.withOpacity(0.045);
}

ThemeColor rowSelection()
{
    return primary.withOpacity(0.075);
}

ThemeColor rowHover()
{
    return primary.withOpacity(0.035);
}

ThemeColor searchFill()
{
    return primary.withOpacity(0.055);
}

ThemeColor accentDot()
{
    return ThemeColor::fixed({0.91, 0.36, 0.10});
}

ThemeColor secondaryText()
{
    return secondary;
}

// Built directly rather than from secondary: 0.35 is an absolute opacity here, not a factor
// applied to secondary's 0.5.
ThemeColor tertiaryText()
{
    return ThemeColor::paletteRole(QPalette::WindowText, 0.35);
}

ThemeColor sidebarBackground()
{
    return sidebarBackgroundColor;
}

ThemeColor diffRemoved()
{
    return diffRemovedColor;
}

ThemeColor diffAdded()
{
    return diffAddedColor;
}

ThemeColor jsonString()
{
    return jsonStringColor;
}

ThemeColor jsonNumber()
{
    return jsonNumberColor;
}

ThemeColor jsonLiteral()
{
    return jsonLiteralColor;
}

ThemeColor syntaxColor(SyntaxTokenKind kind)
{
    // The enum's underlying value is the table index, which is why syntaxColors must list the
    // kinds in declaration order.
    const auto index = size_t(kind);
    // A kind the table does not know is drawn as plain text.
    return index < syntaxColors.size() ? syntaxColors[index] : ThemeColor::paletteRole(QPalette::Text);
}

// Formats without a colour of their own borrow one: JSON and CSV take the JSON number and string
// colours, the code formats take the syntax colour of one token kind, and plain and Markdown take
// quiet secondary text.
ThemeColor formatTint(NoteFormat format)
{
    switch (format.value()) {
    case NoteFormat::plain:
        return secondary.withOpacity(0.7);
    case NoteFormat::markdown:
        return secondary;
    case NoteFormat::json:
        return jsonNumberColor;
    case NoteFormat::csv:
        return jsonStringColor;
    case NoteFormat::html:
        return syntaxColor(SyntaxTokenKind::tag);
    case NoteFormat::css:
        return syntaxColor(SyntaxTokenKind::attribute);
    case NoteFormat::javascript:
        return syntaxColor(SyntaxTokenKind::keyword);
    case NoteFormat::php:
        return syntaxColor(SyntaxTokenKind::variable);
    }
    // Every NoteFormat value the switch names returns above; reaching here is declared impossible,
    // so a new format needs its own case.
    Q_UNREACHABLE();
}

ThemeColor folderColor(FolderColor color)
{
    // color.value() indexes the eight-entry table directly, in the same order as the names, so it
    // has to be 0 to 7.
    return folderColors[color.value()].color;
}

QString folderColorName(FolderColor color)
{
    // QT_TRANSLATE_NOOP only marked the strings; the lookup happens here under the same "Theme"
    // context, and with no translation installed the Italian source comes back.
    return QCoreApplication::translate("Theme", folderColors[color.value()].name);
}

QFont sidebarTitle()
{
    return font(12.5, QFont::Medium);
}

QFont sidebarDetail()
{
    return font(11);
}

QFont caption()
{
    return font(10.5);
}

// Starts from the application font, so its family and other attributes stay and only size and
// weight change.
QFont font(double logicalPixels, QFont::Weight weight)
{
    return sized(QGuiApplication::font(), logicalPixels, weight);
}

QFont monospacedFont(double logicalPixels, QFont::Weight weight)
{
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), logicalPixels, weight);
}

} // namespace Theme
