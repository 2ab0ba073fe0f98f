#pragma once

// Named key codes of the keys that the keyboard controller tests for and the shortcut bridge
// maps. A key code is a Qt::Key value, as QKeyEvent::key() reports it.

#include <Qt>

namespace KeyCode {

inline constexpr Qt::Key returnKey = Qt::Key_Return;
inline constexpr Qt::Key tab = Qt::Key_Tab;
inline constexpr Qt::Key space = Qt::Key_Space;
// The key left of the number row's end that deletes backwards.
inline constexpr Qt::Key deleteKey = Qt::Key_Backspace;
inline constexpr Qt::Key escape = Qt::Key_Escape;
inline constexpr Qt::Key forwardDelete = Qt::Key_Delete;
inline constexpr Qt::Key home = Qt::Key_Home;
inline constexpr Qt::Key end = Qt::Key_End;
inline constexpr Qt::Key pageUp = Qt::Key_PageUp;
inline constexpr Qt::Key pageDown = Qt::Key_PageDown;
inline constexpr Qt::Key leftArrow = Qt::Key_Left;
inline constexpr Qt::Key rightArrow = Qt::Key_Right;
inline constexpr Qt::Key downArrow = Qt::Key_Down;
inline constexpr Qt::Key upArrow = Qt::Key_Up;
inline constexpr Qt::Key g = Qt::Key_G;
inline constexpr Qt::Key k = Qt::Key_K;
inline constexpr Qt::Key n = Qt::Key_N;
inline constexpr Qt::Key p = Qt::Key_P;

} // namespace KeyCode
