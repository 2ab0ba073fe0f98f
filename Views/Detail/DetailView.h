#pragma once

// The detail column of the main window. For the notes model's current selection it shows the
// editor of the selected note (always present underneath), a placeholder when there is nothing
// to edit (no note, or a note that could not be read), or, while several notes are selected,
// the selection panel or the comparison of two of them; it puts its toolbar above and the
// status bar below, and names the window after the note. It holds no state of its own: every change of what it reads recomputes it.
//
// The window title is kept as this widget's windowTitle (windowTitleChanged notifies) and
// applied to the top-level window it sits in.

#include <QPointer>
#include <QWidget>

class AppSettings;
class DetailToolbar;
class DiffView;
class EditorView;
class FindBar;
class FindController;
class NoteItem;
class NotePreview;
class NotesStore;
class PlaceholderView;
class QPlainTextEdit;
class QStackedWidget;
class SelectionPanel;
class StatusBar;

class DetailView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailView)

public:
    DetailView(NotesStore *store, AppSettings *settings, QWidget *parent = nullptr);
    ~DetailView() override;

    // Find and replace: its bar goes above the editor while it is visible.
    void setFindController(FindController *find);
    FindBar *findBar() const { return m_findBar; }

    DetailToolbar *toolbar() const { return m_toolbar; }
    EditorView *editor() const { return m_editor; }
    NotePreview *preview() const { return m_preview; }
    // The editor's text view on show (the empty placeholder view while no text is open).
    QPlainTextEdit *currentTextView() const;

Q_SIGNALS:
    // The editor's text view on show was built or exchanged; window actions hold on to it.
    void currentTextViewChanged(QPlainTextEdit *view);

protected:
    bool event(QEvent *event) override;

private:
    void refresh();
    void bindItem(NoteItem *item);
    void applyWindowTitle();

    NotesStore *const m_store;
    AppSettings *const m_settings;
    QPointer<NoteItem> m_item;
    DetailToolbar *m_toolbar = nullptr;
    QStackedWidget *m_content = nullptr;
    EditorView *m_editor = nullptr;
    PlaceholderView *m_placeholder = nullptr;
    SelectionPanel *m_selectionPanel = nullptr;
    DiffView *m_diffView = nullptr;
    NotePreview *m_preview = nullptr;
    StatusBar *m_statusBar = nullptr;
    FindController *m_find = nullptr;
    FindBar *m_findBar = nullptr;
};
