/*
 * Menu helpers that turn names into plain entry text, add named entries, and clear and refill a
 * menu on each aboutToShow.
 */
#include "MenuText.h"

#include <QMenu>

namespace MenuText {

QString plain(const QString &name)
{
    QString text = name;
    // Each literal ampersand is doubled, so "Tom & Jerry" shows as written instead of underlining
    // the J.
    text.replace(u'&', QStringLiteral("&&"));
    for (QChar &c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    }
    return text;
}

QAction *addEntry(QMenu *menu, const QString &text, const char *objectName, std::function<void()> action)
{
    // The menu is the context of the call, so the action is dropped once the menu is destroyed.
    QAction *entry = menu->addAction(text, menu, std::move(action));
    entry->setObjectName(QString::fromLatin1(objectName));
    return entry;
}

void clear(QMenu *menu)
{
    menu->clear();
    // QMenu::clear() leaves the submenus made by addMenu() alive as the menu's children.
    const QList<QMenu *> submenus = menu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly);
    for (QMenu *submenu : submenus)
        submenu->deleteLater();
}

void rebuildOnShow(QMenu *menu, std::function<void(QMenu *)> fill)
{
    // The menu is also this connection's context, so the refill stops when the menu is destroyed.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, fill = std::move(fill)] {
        clear(menu);
        fill(menu);
    });
}

} // namespace MenuText
