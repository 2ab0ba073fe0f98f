#pragma once

// What the settings window asks of whoever records new shortcuts: start and stop a recording for
// one action, why the last combination was refused, and whether the system-wide summon key could
// be registered. The settings views only show this state and forward the user's clicks; the
// keyboard controller, which sees the key presses, implements it.

#include "Model/ShortcutAction.h"

#include <QObject>
#include <QString>
#include <optional>

class ShortcutRecorder : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShortcutRecorder)

public:
    using QObject::QObject;
    ~ShortcutRecorder() override = default;

    // The action whose new shortcut is being recorded; none when not recording.
    virtual std::optional<ShortcutAction> recordingAction() const = 0;
    // Why the last recorded combination was refused; none otherwise.
    virtual std::optional<QString> recordingMessage() const = 0;
    // The last registration of the summon key failed because another program holds it.
    virtual bool globalHotKeyFailed() const = 0;
    // Whether this desktop lets the application register a system-wide key at all.
    virtual bool isGlobalHotKeyAvailable() const = 0;

    // Starts recording a shortcut for action, or stops when action is already being recorded.
    virtual void toggleRecording(ShortcutAction action) = 0;
    // Ends a recording, if any, without storing anything, and registers the summon key again.
    virtual void stopRecording() = 0;
    virtual void registerGlobalHotKey() = 0;

Q_SIGNALS:
    void recordingActionChanged();
    void recordingMessageChanged();
    void globalHotKeyFailedChanged();
};
