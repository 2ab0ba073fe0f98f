/*
 * Compares a Fusion list with and without OverlayScrollBarStyle::install. A plain bar takes a
 * column and has arrow buttons. An installed bar lies over full-width rows, is at most 10 px wide,
 * has no arrows and still scrolls. The style is owned by the list and dies with it. SetUp saves
 * the application style's name and TearDown restores it.
 */
#include "Views/Shared/OverlayScrollBarStyle.h"

#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A list far longer than its height, in the application's Fusion style.
class OverlayScrollBarStyleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedStyle = QApplication::style()->name();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        list = std::make_unique<QListWidget>();
        for (int i = 0; i < 200; ++i)
            list->addItem(QStringLiteral("Nota %1").arg(i));
        list->resize(220, 160);
    }
    void TearDown() override
    {
        list.reset();
        QApplication::setStyle(QStyleFactory::create(savedStyle));
    }

    void showList()
    {
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
        QApplication::processEvents();
    }

    // Fills a slider option from the bar's current state, as painting would, and asks the bar's
    // style where the given part lies.
    QRect scrollBarPart(QStyle::SubControl part) const
    {
        QScrollBar *bar = list->verticalScrollBar();
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
    }

    QString savedStyle;
    std::unique_ptr<QListWidget> list;
};

TEST_F(OverlayScrollBarStyleTest, PlainListGivesItsScrollBarAColumnOfItsOwn)
{
    showList();
    // The space inside the frame on both sides; the viewport matches it only when no bar column is
    // taken.
    const int inner = list->width() - 2 * list->frameWidth();
    EXPECT_LT(list->viewport()->width(), inner);
    EXPECT_FALSE(scrollBarPart(QStyle::SC_ScrollBarAddLine).isEmpty()) << "Fusion draws arrow buttons";
}

TEST_F(OverlayScrollBarStyleTest, InstalledBarFloatsOverTheListThinAndWithoutArrows)
{
    OverlayScrollBarStyle::install(list.get());
    showList();
    const int inner = list->width() - 2 * list->frameWidth();
    EXPECT_EQ(list->viewport()->width(), inner) << "the rows keep the full width";
    QScrollBar *bar = list->verticalScrollBar();
    EXPECT_LE(bar->width(), 10);
    EXPECT_TRUE(scrollBarPart(QStyle::SC_ScrollBarAddLine).isEmpty());
    EXPECT_TRUE(scrollBarPart(QStyle::SC_ScrollBarSubLine).isEmpty());
    EXPECT_FALSE(scrollBarPart(QStyle::SC_ScrollBarSlider).isEmpty());
    // Still a working scroll bar: the list scrolls with it.
    bar->setValue(bar->maximum());
    // Scrolled to the end, the last of the 200 rows is inside the viewport.
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->item(199))));
}

TEST_F(OverlayScrollBarStyleTest, StyleGoesWithTheList)
{
    OverlayScrollBarStyle::install(list.get());
    QPointer<QStyle> style = list->style();
    // install() gave the list a style of its own, not the application's.
    ASSERT_NE(style, QApplication::style());
    list.reset();
    // Destroying the list also destroyed its style.
    EXPECT_TRUE(style.isNull());
}

} // namespace
