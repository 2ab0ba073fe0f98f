#include "FirstPaintWarmup.h"

#include <QImage>
#include <QWidget>

void FirstPaintWarmup::run(QWidget *window)
{
    // The backing store's format on a 24-bit X screen, so glyphs are cached for that target.
    QImage target(16, 16, QImage::Format_RGB32);
    window->render(&target);
}
