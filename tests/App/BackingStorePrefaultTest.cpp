#include "App/BackingStorePrefault.h"

#include <QBackingStore>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

// The image is made at the window's size, and every pixel stays as it was: the pages are
// written to with the values they hold.
TEST(BackingStorePrefaultTest, MakesTheImageAtTheWindowsSizeAndNeverChangesWhatItHolds)
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    {
        const BackingStorePrefault prefault(&window);
    }
    auto *image = dynamic_cast<QImage *>(window.backingStore()->paintDevice());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), window.size() * window.devicePixelRatio());

    for (int y = 0; y < image->height(); ++y) {
        for (int x = 0; x < image->width(); ++x)
            image->setPixel(x, y, qRgb(x % 251, y % 241, (x * y) % 239));
    }
    const QImage before = image->copy();
    {
        const BackingStorePrefault prefault(&window);
    }
    EXPECT_EQ(*image, before);
}
