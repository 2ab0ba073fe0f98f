#include "EditorShortcuts.h"

#include "NotesStore.h"

#include <QPointer>
#include <QShortcut>
#include <QWidget>

namespace EditorShortcuts {

void install(QWidget *window, NotesStore *store)
{
    QPointer<NotesStore> model = store;
    // "Rinomina…": the title of the open note turns into its rename field.
    auto *rename = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), window);
    rename->setObjectName(QStringLiteral("renameShortcut"));
    rename->setContext(Qt::WindowShortcut);
    QObject::connect(rename, &QShortcut::activated, window, [model] {
        if (model)
            model->requestTitleRename();
    });
}

} // namespace EditorShortcuts
