#pragma once

// The "Scorciatoie" tab: the five reassignable shortcuts with their recorders and, under them,
// why the last recorded combination was refused, whether the system-wide key could not be
// registered, and how recording works; then the fixed shortcuts, shown only.

#include <QWidget>

class AppSettings;
class QLabel;
class ShortcutRecorder;

class ShortcutSettingsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShortcutSettingsView)

public:
    ShortcutSettingsView(AppSettings *settings, ShortcutRecorder *recorder, QWidget *parent = nullptr);
    ~ShortcutSettingsView() override;

    QLabel *recordingMessage() const { return m_message; }
    QLabel *hotKeyMessage() const { return m_hotKeyMessage; }

private:
    void refresh();

    ShortcutRecorder *const m_recorder;
    QLabel *m_message = nullptr;
    QLabel *m_hotKeyMessage = nullptr;
};
