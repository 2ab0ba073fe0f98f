#pragma once

// The main window: the sidebar and the detail pane side by side in a splitter, the alert that
// shows the notes model's error message, and the confirmation before notes go to the Trash. It
// reports itself and the editor's text view to the window actions it is given, and installs the
// hook that reopens it. It makes the two columns; what they show is theirs. The menus in its
// menu bar are the application's command set, installed by the delegate.

#include <QMainWindow>

class AppActions;
class AppSettings;
class DetailView;
class NoteDeletionDialog;
class NotesStore;
class QMessageBox;
class QSplitter;
class SidebarView;

class ContentView final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContentView)

public:
    static constexpr QSize defaultSize{940, 620};
    static constexpr QSize minimumContentSize{560, 320};

    ContentView(NotesStore *store, AppSettings *settings, AppActions *actions, QWidget *parent = nullptr);
    ~ContentView() override;

    QSplitter *splitter() const { return m_splitter; }
    SidebarView *sidebar() const { return m_sidebar; }
    DetailView *detail() const { return m_detail; }
    QMessageBox *errorAlert() const { return m_errorAlert; }
    NoteDeletionDialog *noteDeletionDialog() const { return m_deletionDialog; }

    // Brings a collapsed sidebar back.
    void showAllColumns();
    // Shows the error alert now, above this window, and gives it the keyboard: for a failure
    // that answers what the user just asked (a refused quit), not one met while typing.
    void presentErrorAlert();

    // The sidebar column: shown, or collapsed by the command or by dragging the splitter. Its
    // width is remembered for the run and comes back with it.
    bool isSidebarShown() const;
    void setSidebarShown(bool shown);
    void toggleSidebar() { setSidebarShown(!isSidebarShown()); }

    // The window's first size on a screen whose free area (without panels) is available: the
    // default size where it fits, else as much of it as the area holds with the window's frame.
    static QSize initialSize(const QSize &available);

Q_SIGNALS:
    void sidebarShownChanged(bool shown);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void errorMessageChanged();
    void splitterMoved();

    NotesStore *const m_store;
    AppActions *const m_actions;
    QSplitter *m_splitter = nullptr;
    SidebarView *m_sidebar = nullptr;
    DetailView *m_detail = nullptr;
    QMessageBox *m_errorAlert = nullptr;
    // The alert waits for a pause in the typing, so that keys meant for the editor never answer it.
    class TypingPause *m_typingPause = nullptr;
    NoteDeletionDialog *m_deletionDialog = nullptr;
    int m_sidebarWidth;
    bool m_sidebarShown = true;
};
