#pragma once

// The desktop's colour-scheme preference, read from the freedesktop settings portal
// (org.freedesktop.appearance color-scheme over the session bus) and kept current through the
// portal's change signal. Without a session bus or a portal the preference stays "none".
// Turning the preference into a palette is AppearanceController's job.

#include <QObject>
#include <QVariant>

class QDBusVariant;

class DesktopColorScheme final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopColorScheme)

public:
    // The portal's values: 0 no preference, 1 prefer dark, 2 prefer light.
    enum Preference {
        noPreference,
        dark,
        light,
    };
    Q_ENUM(Preference)

    // Starts with no preference and talks to nobody until watchPortal().
    explicit DesktopColorScheme(QObject *parent = nullptr);

    // Reads the portal once (blocking, bounded by a short timeout) and follows its changes.
    void watchPortal();

    Preference preference() const { return m_preference; }
    // Emits preferenceChanged() only on a real change.
    void setPreference(Preference preference);

    // The preference carried by a portal reply or signal value (a uint, possibly wrapped in one
    // or two D-Bus variants); anything unknown is no preference.
    static Preference fromPortalValue(const QVariant &value);

Q_SIGNALS:
    void preferenceChanged(DesktopColorScheme::Preference preference);

private Q_SLOTS:
    void portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    Preference m_preference = noPreference;
};
