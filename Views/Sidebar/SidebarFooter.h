#pragma once

// The strip below the sidebar list: the notes folder's name (a button that opens it in the file
// manager, its full path as the tooltip), the number of notes, and a button that creates a new
// folder, whose name is then edited in its header.

#include <QWidget>

class NotesStore;
class QLabel;
class QToolButton;

class SidebarFooter final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarFooter)

public:
    explicit SidebarFooter(NotesStore *store, QWidget *parent = nullptr);

    QToolButton *folderButton() const { return m_folderButton; }
    QLabel *countLabel() const { return m_count; }
    QToolButton *newFolderButton() const { return m_newFolder; }

    // "1 nota", else "%n note" (none included).
    static QString countText(qsizetype count);

    // Logical pixels.
    static constexpr int footerHeight = 30;

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateFolder();
    void updateCount();
    void applyMutedText();

    NotesStore *const m_store;
    QToolButton *const m_folderButton;
    QLabel *const m_count;
    QToolButton *const m_newFolder;
};
