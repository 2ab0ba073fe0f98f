#pragma once

// The settings window: three tabs, "Generale", "Editor" and "Scorciatoie", each bound directly
// to the settings, so every change is stored at once and seen at once by the rest of the
// application; there is no Apply or Cancel. One non-modal window per run, brought forward when
// asked for again. Closing it ends a shortcut recording, which leaves the shortcut as it was.

#include <QWidget>

class AppSettings;
class GeneralSettingsView;
class NotesStore;
class QTabWidget;
class ShortcutRecorder;

class SettingsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsView)

public:
    static constexpr int windowWidth = 520;

    SettingsView(NotesStore *store, AppSettings *settings, ShortcutRecorder *recorder, QWidget *parent = nullptr);
    ~SettingsView() override;

    QTabWidget *tabs() const { return m_tabs; }
    GeneralSettingsView *general() const { return m_general; }
    // Shows the window, or brings it forward when it is already shown.
    void present();

protected:
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    ShortcutRecorder *const m_recorder;
    QTabWidget *m_tabs = nullptr;
    GeneralSettingsView *m_general = nullptr;
};
