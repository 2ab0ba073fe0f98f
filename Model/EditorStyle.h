#pragma once

// The text style the editor applies to a note's text: font size in logical pixels and the font
// setting. A document remembers the style last applied so that the editor restyles only when it
// differs or was forgotten.

#include "EditorFontStyle.h"

struct EditorStyle
{
    double size = 13;
    EditorFontStyle fontStyle = EditorFontStyle::monospaced;

    friend bool operator==(const EditorStyle &, const EditorStyle &) = default;
};
