#include "ViewFactory.h"

#include "Views/Sidebar/SidebarView.h"

#include <QWidget>

namespace ViewFactory {

QWidget *makeSidebar(NotesStore *store, AppSettings *settings, QWidget *parent)
{
    auto *sidebar = new SidebarView(store, settings, parent);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    return sidebar;
}

QWidget *makeDetail(NotesStore *, AppSettings *, QWidget *parent)
{
    auto *detail = new QWidget(parent);
    detail->setObjectName(QStringLiteral("detail"));
    return detail;
}

} // namespace ViewFactory
