#pragma once

// A walk through a window's widgets as a screen reader meets them: every control a person can
// reach with the keyboard or click must say what it is.

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

namespace AccessibilityWalk {

// Whether a person can use the widget: it takes the keyboard focus, or it is a control that
// answers a click.
inline bool isControl(const QWidget *widget)
{
    if (widget->focusPolicy() != Qt::NoFocus)
        return true;
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget)
           || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSlider *>(widget);
}

// The name a screen reader announces for the widget.
inline QString nameOf(QWidget *widget)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name).trimmed() : QString();
}

// The controls under root (root included) that are shown in their window and have no name, as
// "class objectName" for the failure message. Widgets Qt makes for its own use inside a control
// (scroll-area viewports, a spin box's line edit, a combo box's popup) are the control's part.
inline QStringList unnamedControls(QWidget *root)
{
    QStringList unnamed;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : widgets) {
        if (!widget->isVisible() || !isControl(widget))
            continue;
        if (widget->objectName().startsWith(u"qt_")
            || (widget->parentWidget() && widget->parentWidget()->objectName().startsWith(u"qt_")))
            continue;
        if (widget->parentWidget() && qobject_cast<QComboBox *>(widget->parentWidget()))
            continue;
        if (nameOf(widget).isEmpty())
            unnamed.append(QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName());
    }
    return unnamed;
}

} // namespace AccessibilityWalk
