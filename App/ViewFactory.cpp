#include "ViewFactory.h"

#include <QWidget>

namespace ViewFactory {

// Empty columns until the sidebar and the detail pane are built in.

QWidget *makeSidebar(NotesStore *, AppSettings *, QWidget *parent)
{
    auto *sidebar = new QWidget(parent);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setMinimumWidth(180);
    return sidebar;
}

QWidget *makeDetail(NotesStore *, AppSettings *, QWidget *parent)
{
    auto *detail = new QWidget(parent);
    detail->setObjectName(QStringLiteral("detail"));
    return detail;
}

} // namespace ViewFactory
