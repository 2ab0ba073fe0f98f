#pragma once

// The left column of the main window: the search field with the new-note button, the list of
// the notes model's sidebar sections (folder headers, date-group headers and note rows) and the
// footer, on the sidebar background. A click on a note selects it and hands the keyboard focus
// to the editor (Ctrl adds or removes it from the multi-selection, Shift extends it); a click on
// a folder header puts the keyboard cursor on the folder and folds it open or shut. The arrow
// keys move the model's keyboard cursor, Return hands the focus to the editor, Delete asks to
// delete the folder under the cursor or the selected notes. Right-clicks open the folder and
// note menus; rows and folder headers are dragged to rearrange them. The list follows the model:
// it scrolls the selected note or folder into view, takes the focus when the model asks for it,
// and shows the folder-deletion dialog while one is pending. It keeps no data of its own beyond
// the keyboard focus and never touches files; every change goes through a NotesStore operation.

#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <memory>

class AppSettings;
class FolderDeletionDialog;
class InlineTextField;
class NotesStore;
class QListView;
class QMenu;
class QModelIndex;
class QToolButton;
class SearchField;
class SidebarFooter;
class SidebarItemDelegate;
class SidebarListModel;
class SidebarListView;

class SidebarView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarView)

public:
    SidebarView(NotesStore *store, AppSettings *settings, QWidget *parent = nullptr);
    ~SidebarView() override;

    // The list widget (object name "sidebarList") and its rows.
    SidebarListView *list() const { return m_list; }
    SidebarListModel *model() const { return m_model; }
    SearchField *searchField() const { return m_search; }
    SidebarFooter *footer() const { return m_footer; }
    QToolButton *newNoteButton() const { return m_newNote; }
    FolderDeletionDialog *folderDeletionDialog() const { return m_deletionDialog; }
    // Whether the list has the keyboard focus.
    bool isListFocused() const;
    // The in-place field over the header of the folder being renamed; null when none is.
    InlineTextField *renameField() const;

    // The right-click menu of a row, built from the model's state now; null for a group header.
    std::unique_ptr<QMenu> contextMenu(int row);

    QSize sizeHint() const override;

    // The column's width bounds and its preferred width, in logical pixels.
    static constexpr int minimumColumnWidth = 190;
    static constexpr int idealColumnWidth = 250;
    static constexpr int maximumColumnWidth = 380;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool listKeyPressed(const QKeyEvent *key);
    void rowClicked(int row, Qt::KeyboardModifiers modifiers);
    void select(const QUuid &id);
    void folderHeaderClicked(const QString &name);
    void createNote();
    void scrollToSelectedNote();
    void scrollToSelectedFolder();
    void scrollIntoView(int row);
    // Shows, moves or removes the rename field to follow the model's renaming folder.
    void updateRenameField();
    void placeRenameField();
    void showRenameFieldOnItsRow();

    NotesStore *const m_store;
    SidebarListModel *const m_model;
    SidebarItemDelegate *const m_delegate;
    SidebarListView *const m_list;
    SearchField *const m_search;
    QToolButton *const m_newNote;
    SidebarFooter *const m_footer;
    FolderDeletionDialog *const m_deletionDialog;
    QPointer<InlineTextField> m_renameField;
    QString m_renamedFolder;
    bool m_renameFieldAwaitsRow = false;
};
