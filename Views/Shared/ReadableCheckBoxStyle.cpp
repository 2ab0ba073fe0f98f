#include "ReadableCheckBoxStyle.h"

#include "Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStyleFactory>
#include <QStyleOptionButton>

ReadableCheckBoxStyle::ReadableCheckBoxStyle(QStyle *base)
    : QProxyStyle(base)
{
}

void ReadableCheckBoxStyle::install(QAbstractButton *checkBox)
{
    // QProxyStyle takes ownership of its base, so the application's style gets a copy of its own.
    auto *style = new ReadableCheckBoxStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(checkBox);
    checkBox->setStyle(style);
}

void ReadableCheckBoxStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                          const QWidget *widget) const
{
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (element != PE_IndicatorCheckBox || !button || !Theme::isDark(option->palette)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // Fusion outlines the square a shade darker than the window colour; a window colour well
    // above the dark palette's light shade puts that outline between the fill and the label.
    QStyleOptionButton readable = *button;
    readable.palette.setColor(QPalette::Base, option->palette.color(QPalette::Button));
    readable.palette.setColor(QPalette::Window, option->palette.color(QPalette::Light).lighter(170));
    QProxyStyle::drawPrimitive(element, &readable, painter, widget);
}
