#pragma once

// Paints a window once, unseen, before it is shown. The first paint of a fresh process loads
// fonts, rasterises glyphs, renders icons and fills the style's pixmap cache; done in the first
// turn of the event loop after mapping, together with the window's activation and repaint, that
// turn held the event loop for 25-30 ms. Painted beforehand into a tiny image, every paint
// handler runs but hardly a pixel is written (about 9 ms for the main window), and the paint
// after mapping finds everything made.

class QWidget;

struct FirstPaintWarmup final
{
    // Call before the window's first show().
    static void run(QWidget *window);
};
