#pragma once

// One system-wide hot key: a passive key grab on the X server's root window, so the key reaches
// this application whichever program has the focus. The grab covers the Caps Lock and Num Lock
// variants of the combination, since the server matches modifier states exactly. Presses
// arrive through a native event filter and are signalled by pressed on the main thread. A combination that
// another client already grabbed is refused by the server (BadAccess): registration then
// answers false and nothing stays grabbed. Without an X11 connection (Wayland, offscreen) no
// key can be registered and registration answers false.

#include "QuilloryCore/Keys/KeyShortcut.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <optional>

class GlobalHotKey final : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlobalHotKey)

public:
    explicit GlobalHotKey(QObject *parent = nullptr);
    ~GlobalHotKey() override;

    // Whether this session has an X server to register keys with.
    bool isAvailable() const;
    // The last registration succeeded and the key is grabbed.
    bool isRegistered() const { return !m_grabbedKeycodes.isEmpty(); }
    // Replaces any registered key. None unregisters and succeeds. False when the key cannot be
    // grabbed: another client holds it, the keyboard has no such key, or there is no X server.
    bool registerKey(const std::optional<KeyShortcut> &shortcut);

    // The X keysym of a Qt key, or 0 when the key has none.
    static quint32 keysym(Qt::Key key);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    // Each press of the registered key, on the main thread; a held key's repeat is not one.
    void pressed();

private:
    void ungrab();

    bool m_filterInstalled = false;
    quint32 m_root = 0;
    QList<quint8> m_grabbedKeycodes;
    // The X modifier state of the registered combination, and the bits compared against it
    // (the lock keys are left out).
    quint16 m_modifiers = 0;
    quint16 m_comparedModifiers = 0;
    quint16 m_lockVariants[4] = {};
    // Pressed and not yet released: further presses are the keyboard's repeat.
    bool m_held = false;
    quint32 m_lastReleaseTime = 0;
};
