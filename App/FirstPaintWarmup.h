#pragma once

// Paints a window once, unseen, between its show() and its first paint. The first paint of a
// fresh process loads fonts, rasterises glyphs, renders icons and fills the style's pixmap
// cache; done in the first turn of the event loop after mapping, together with the window's
// activation and repaint, that turn held the event loop for 25-30 ms. Painted meanwhile into a
// tiny image, every paint handler runs but hardly a pixel is written (about 9 ms for the main
// window, while the X server maps the window), and the paint on exposure finds everything made.

class QWidget;

struct FirstPaintWarmup final
{
    // Call right after the window's first show(): the window is mapped no later for it.
    static void run(QWidget *window);
};
