#pragma once

// The editor's font setting, stored by the case name.

enum class EditorFontStyle {
    monospaced,
    system,
};
