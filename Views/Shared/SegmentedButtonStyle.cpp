/*
 * A proxy style for a single button: on a dark palette it redraws the panel of a checked tool
 * button as unchecked and raised on a lighter button colour; every other element, state or palette
 * goes to the wrapped copy of the application's style unchanged.
 */
#include "SegmentedButtonStyle.h"

#include "Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStyleOption>
#include <QStyleFactory>

SegmentedButtonStyle::SegmentedButtonStyle(QStyle *base)
    : QProxyStyle(base)
{
}

void SegmentedButtonStyle::install(QAbstractButton *button)
{
    // QProxyStyle takes ownership of its base, so the application's style gets a copy of its own.
    auto *style = new SegmentedButtonStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(button);
    button->setStyle(style);
}

void SegmentedButtonStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                         const QWidget *widget) const
{
    const bool chosen = option->state.testFlag(State_On);
    if (element != PE_PanelButtonTool || !chosen || !Theme::isDark(option->palette)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    QStyleOption raised = *option;
    // Without On and Sunken the base style paints the raised panel instead of the pressed, darker
    // one.
    raised.state &= ~(State_On | State_Sunken);
    raised.state |= State_Raised;
    // lighter(170) raises the button colour's brightness by 70%, so the dark palette's 0x353537
    // comes out near 0x5a5a5d.
    raised.palette.setColor(QPalette::Button, option->palette.color(QPalette::Button).lighter(170));
    QProxyStyle::drawPrimitive(element, &raised, painter, widget);
}
