/*
 * Builds the sidebar and detail views under fixed object names, and keeps the shared AppActions
 * editor pointing at the detail view's current text view.
 */
#include "ViewFactory.h"

#include "AppActions.h"

#include <QPlainTextEdit>
#include "Views/Detail/DetailToolbar.h"
#include "Views/Detail/DetailView.h"
#include "Views/Sidebar/SidebarView.h"

#include <QWidget>

namespace ViewFactory {

QWidget *makeSidebar(NotesStore *store, AppSettings *settings, QWidget *parent)
{
    auto *sidebar = new SidebarView(store, settings, parent);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    return sidebar;
}

QWidget *makeDetail(NotesStore *store, AppSettings *settings, QWidget *parent)
{
    auto *detail = new DetailView(store, settings, parent);
    detail->setObjectName(QStringLiteral("detail"));
    // The window actions hold the editor's current text view for the model and the menus.
    AppActions::shared().editor = detail->currentTextView();
    QObject::connect(detail, &DetailView::currentTextViewChanged, detail,
                     [](QPlainTextEdit *view) { AppActions::shared().editor = view; });
    return detail;
}

void attachTarq(QWidget *detail, TarqController *tarq)
{
    // Any widget that is not a DetailView is ignored, so another detail column gets no Tarq
    // button.
    if (auto *view = qobject_cast<DetailView *>(detail))
        view->toolbar()->setTarq(tarq);
}

} // namespace ViewFactory
