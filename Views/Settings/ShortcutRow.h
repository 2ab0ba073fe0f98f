#pragma once

// One reassignable shortcut in the settings: a button showing the action's key ("Premi i
// tasti…" while recording it, "Nessuna" when disabled) that starts or stops recording, and a
// reset button that appears only when the action is not at its default.

#include "Model/ShortcutAction.h"

#include <QWidget>

class AppSettings;
class QPushButton;
class QToolButton;
class ShortcutRecorder;

class ShortcutRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShortcutRow)

public:
    ShortcutRow(AppSettings *settings, ShortcutRecorder *recorder, ShortcutAction action, QWidget *parent = nullptr);
    ~ShortcutRow() override;

    QPushButton *recordButton() const { return m_record; }
    QToolButton *resetButton() const { return m_reset; }

private:
    void refresh();

    AppSettings *const m_settings;
    ShortcutRecorder *const m_recorder;
    const ShortcutAction m_action;
    QPushButton *m_record = nullptr;
    QToolButton *m_reset = nullptr;
};
