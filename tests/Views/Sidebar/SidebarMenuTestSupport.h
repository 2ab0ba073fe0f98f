#pragma once

// Reading a menu as the user sees it, for the sidebar's menu tests.

#include <QAction>
#include <QMenu>
#include <QStringList>

namespace SidebarMenuTestSupport {

// One line per entry: its text, "(off)" after a disabled one, " >" after a submenu, "---" for
// a separator.
inline QStringList entries(const QMenu &menu)
{
    QStringList lines;
    for (const QAction *action : menu.actions()) {
        if (action->isSeparator()) {
            lines.append(QStringLiteral("---"));
            continue;
        }
        QString line = action->text();
        if (action->menu())
            line += QStringLiteral(" >");
        if (!action->isEnabled())
            line += QStringLiteral(" (off)");
        lines.append(line);
    }
    return lines;
}

// The entry with this text (a submenu's own entry included); null when there is none.
inline QAction *find(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

inline QMenu *submenu(const QMenu &menu, const QString &text)
{
    QAction *action = find(menu, text);
    return action ? action->menu() : nullptr;
}

} // namespace SidebarMenuTestSupport
