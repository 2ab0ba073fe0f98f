#include "Views/Shared/ReadableCheckBoxStyle.h"
#include "Views/Shared/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QStyleOptionButton>
#include <gtest/gtest.h>

namespace {

// Pixels of the box's square that stand out from the surface it stands on (base colour).
int visiblePixelsOfSquare(QCheckBox &box)
{
    box.setBackgroundRole(QPalette::Base);
    box.setAutoFillBackground(true);
    box.resize(box.sizeHint());
    QStyleOptionButton option;
    option.initFrom(&box);
    const QRect square = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    const QImage image = box.grab(square).toImage();
    const int surface = box.palette().color(QPalette::Base).lightness();
    int visible = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            visible += std::abs(image.pixelColor(x, y).lightness() - surface) > 24;
    }
    return visible;
}

} // namespace

// On the dark palette a plain Fusion check box over the base colour all but vanishes; with the
// style its square shows, and on the light palette it looks as it did.
TEST(ReadableCheckBoxStyleTest, TheSquareShowsOnTheDarkPalette)
{
    const QPalette saved = QApplication::palette();
    QApplication::setPalette(Theme::darkPalette());
    QCoreApplication::processEvents();
    QCheckBox plain(QStringLiteral("Tutte le righe"));
    QCheckBox readable(QStringLiteral("Tutte le righe"));
    ReadableCheckBoxStyle::install(&readable);
    const int plainPixels = visiblePixelsOfSquare(plain);
    const int readablePixels = visiblePixelsOfSquare(readable);
    EXPECT_GT(readablePixels, 30);
    EXPECT_GT(readablePixels, 4 * plainPixels);

    QApplication::setPalette(Theme::lightPalette());
    QCoreApplication::processEvents();
    EXPECT_EQ(plain.grab().toImage(), readable.grab().toImage());
    QApplication::setPalette(saved);
}
