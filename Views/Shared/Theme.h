#pragma once

// The colours and fonts that several views share: separators, faint fills, the accent dot, the
// sidebar background, comparison and JSON colours, syntax colours, format tints, folder colours
// with their Italian names, and the small fonts of sidebar rows and captions. It also holds the
// application's own light and dark palettes and the rule that tells them apart.
//
// Colours are ThemeColor declarations: a view resolves them against the palette it paints with
// (usually its own palette()), so an appearance switch recolours what is drawn next. Sizes are
// logical pixels. Applying a palette to the application is AppearanceController's job.

#include "ThemeColor.h"

#include "QuilloryCore/Files/FolderColor.h"
#include "QuilloryCore/Files/NoteFormat.h"
#include "QuilloryCore/Syntax/SyntaxTokenKind.h"

#include <QFont>
#include <QPalette>
#include <QString>

namespace Theme {

// Dark when the palette's window text is lighter than its window; any other palette, including
// one whose two colours are equally light, counts as light.
bool isDark(const QPalette &palette);
// The application's palettes for the light and the dark appearance (for the Fusion style).
QPalette lightPalette();
QPalette darkPalette();

// System colours and faint fills, taken from the palette in force.
ThemeColor separator();
ThemeColor editorBackground();
ThemeColor subtleFill();
ThemeColor rowSelection();
ThemeColor rowHover();
ThemeColor searchFill();
// The same orange in light and dark.
ThemeColor accentDot();
// Quieter text: labels beside the content (secondary) and marks around it (tertiary).
ThemeColor secondaryText();
ThemeColor tertiaryText();

// Light and dark pairs.
ThemeColor sidebarBackground();
ThemeColor diffRemoved();
ThemeColor diffAdded();
ThemeColor jsonString();
ThemeColor jsonNumber();
ThemeColor jsonLiteral();

// The editor's and code blocks' colour of a token kind.
ThemeColor syntaxColor(SyntaxTokenKind kind);
// The tint of a format's badge and icon.
ThemeColor formatTint(NoteFormat format);
// The label colour of a folder and its Italian name («Rosso», «Verde acqua», …), translated
// when a translation is installed.
ThemeColor folderColor(FolderColor color);
QString folderColorName(FolderColor color);

// The application font at 12.5 px medium, 11 px and 10.5 px.
QFont sidebarTitle();
QFont sidebarDetail();
QFont caption();

// The application font, or the desktop's fixed-width font, at a size in logical pixels; QFont
// only takes whole pixel sizes, so the size goes in as points at the screen's logical DPI.
QFont font(double logicalPixels, QFont::Weight weight = QFont::Normal);
QFont monospacedFont(double logicalPixels, QFont::Weight weight = QFont::Normal);

} // namespace Theme
