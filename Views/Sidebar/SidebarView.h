#pragma once

// The left column of the main window: the list of the notes model's sidebar sections (folder
// headers, date-group headers and note rows) on the sidebar background. A click on a note
// selects it and hands the keyboard focus to the editor; a click on a folder header puts the
// keyboard cursor on the folder and folds it open or shut; Return hands the focus to the editor.
// The list follows the model: it scrolls the selected note or folder into view and takes the
// focus when the model asks for it. It keeps no data of its own and never touches files; every
// change goes through a NotesStore operation.

#include <QUuid>
#include <QWidget>

class AppSettings;
class NotesStore;
class QListView;
class QModelIndex;
class SidebarItemDelegate;
class SidebarListModel;

class SidebarView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarView)

public:
    SidebarView(NotesStore *store, AppSettings *settings, QWidget *parent = nullptr);
    ~SidebarView() override;

    // The list widget (object name "sidebarList") and its rows.
    QListView *list() const { return m_list; }
    SidebarListModel *model() const { return m_model; }

    QSize sizeHint() const override;

    // The column's width bounds and its preferred width, in logical pixels.
    static constexpr int minimumColumnWidth = 190;
    static constexpr int idealColumnWidth = 250;
    static constexpr int maximumColumnWidth = 380;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rowClicked(const QModelIndex &index);
    void select(const QUuid &id);
    void folderHeaderClicked(const QString &name);
    void scrollToSelectedNote();
    void scrollToSelectedFolder();
    void scrollIntoView(int row);
    void applyBackground();

    NotesStore *const m_store;
    SidebarListModel *const m_model;
    SidebarItemDelegate *const m_delegate;
    QListView *const m_list;
};
