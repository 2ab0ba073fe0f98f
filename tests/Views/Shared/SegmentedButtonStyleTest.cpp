#include "Views/Shared/SegmentedButtonStyle.h"
#include "Views/Shared/Theme.h"

#include <QApplication>
#include <QImage>
#include <QStyleFactory>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The mean lightness of a button's face, its text left out (a button without text).
int faceLightness(QToolButton &button)
{
    button.resize(60, 24);
    const QImage image = button.grab().toImage();
    long sum = 0;
    const QRect face = image.rect().adjusted(4, 4, -4, -4);
    for (int y = face.top(); y <= face.bottom(); ++y) {
        for (int x = face.left(); x <= face.right(); ++x)
            sum += image.pixelColor(x, y).lightness();
    }
    return int(sum / (face.width() * face.height()));
}

struct SegmentPair
{
    SegmentPair(bool styled)
    {
        for (QToolButton *button : {&chosen, &other}) {
            button->setCheckable(true);
            if (styled)
                SegmentedButtonStyle::install(button);
        }
        chosen.setChecked(true);
    }
    QToolButton chosen;
    QToolButton other;
};

class SegmentedButtonStyleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedStyle = QApplication::style()->name();
        savedPalette = QApplication::palette();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }
    void TearDown() override
    {
        QApplication::setPalette(savedPalette);
        QApplication::setStyle(QStyleFactory::create(savedStyle));
    }
    static void usePalette(const QPalette &palette)
    {
        QApplication::setPalette(palette);
        QCoreApplication::processEvents();
    }

    QString savedStyle;
    QPalette savedPalette;
};

} // namespace

// Plain Fusion shades the chosen segment darker on both palettes; with the style the dark
// palette shows it lighter than the other, and the light palette is drawn exactly as before.
TEST_F(SegmentedButtonStyleTest, TheChosenSegmentStandsOutOnBothPalettes)
{
    usePalette(Theme::darkPalette());
    SegmentPair plain(false);
    SegmentPair styled(true);
    EXPECT_LT(faceLightness(plain.chosen), faceLightness(plain.other)) << "the fault this style mends";
    EXPECT_GT(faceLightness(styled.chosen), faceLightness(styled.other) + 10);
    EXPECT_EQ(plain.other.grab().toImage(), styled.other.grab().toImage());

    usePalette(Theme::lightPalette());
    EXPECT_EQ(plain.chosen.grab().toImage(), styled.chosen.grab().toImage());
    EXPECT_EQ(plain.other.grab().toImage(), styled.other.grab().toImage());
}
