#pragma once

// A shown sidebar over a real temporary notes folder, for the sidebar's interaction tests. The
// view goes before the model it watches.

#include "tests/support/NotesStoreFixture.h"

#include "Views/Shared/InlineTextField.h"
#include "Views/Sidebar/SidebarListModel.h"
#include "Views/Sidebar/SidebarListView.h"
#include "Views/Sidebar/SidebarView.h"

class SidebarFixture : public NotesStoreFixture
{
protected:
    void TearDown() override
    {
        view.reset();
        NotesStoreFixture::TearDown();
    }

    SidebarView &show(int height = 600)
    {
        view = std::make_unique<SidebarView>(store.get(), settings.get());
        view->resize(260, height);
        view->show();
        settle();
        return *view;
    }

    // Lets the gathered section changes reach the list.
    static void settle() { QCoreApplication::processEvents(); }

    SidebarListModel &rows() const { return *view->model(); }
    SidebarListView &list() const { return *view->list(); }
    int rowOf(const QString &title) const { return rows().rowOfNote(note(title)->id()); }
    QRect rectOf(int row) const { return list().visualRect(rows().index(row)); }

    void click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::mouseClick(list().viewport(), Qt::LeftButton, modifiers, rectOf(row).center());
    }

    QStringList titlesIn(const std::optional<QString> &folder) const { return titles(store->notesInFolder(folder)); }

    std::unique_ptr<SidebarView> view;
};
