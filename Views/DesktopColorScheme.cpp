#include "DesktopColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <optional>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// The read happens while the application starts; a portal that is slow to answer must not hold
// the first window back for long, and the change signal corrects a late preference anyway.
constexpr int portalTimeoutMs = 1000;

// ReadOne answers the value in one variant; the older Read wraps it in a second one. Anything
// nested deeper is not the portal's answer.
constexpr int maximumVariantDepth = 2;

std::optional<QVariant> readColorScheme(QDBusConnection &bus, const QString &method)
{
    auto call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, method);
    call << appearanceGroup << colorSchemeKey;
    const QDBusMessage reply = bus.call(call, QDBus::Block, portalTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().constFirst();
}

} // namespace

DesktopColorScheme::DesktopColorScheme(QObject *parent)
    : QObject(parent)
{
}

void DesktopColorScheme::watchPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The slot's parameter types are matched by name; QtDBus registers QDBusVariant's name only
    // on some code paths, and without it the connection silently fails.
    qRegisterMetaType<QDBusVariant>();
    [[maybe_unused]] const bool connected =
        bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    Q_ASSERT(connected);
    // ReadOne is the current method; portals of version 1 only know Read.
    std::optional<QVariant> value = readColorScheme(bus, QStringLiteral("ReadOne"));
    if (!value)
        value = readColorScheme(bus, QStringLiteral("Read"));
    if (value)
        setPreference(fromPortalValue(*value));
}

void DesktopColorScheme::setPreference(Preference preference)
{
    if (preference == m_preference)
        return;
    m_preference = preference;
    Q_EMIT preferenceChanged(preference);
}

DesktopColorScheme::Preference DesktopColorScheme::fromPortalValue(const QVariant &value)
{
    QVariant inner = value;
    for (int depth = 0; depth < maximumVariantDepth && inner.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        inner = qvariant_cast<QDBusVariant>(inner).variant();
    const int type = inner.metaType().id();
    if (type != QMetaType::UInt && type != QMetaType::Int)
        return noPreference;
    switch (inner.toLongLong()) {
    case 1:
        return dark;
    case 2:
        return light;
    default:
        return noPreference;
    }
}

void DesktopColorScheme::portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group == appearanceGroup && key == colorSchemeKey)
        setPreference(fromPortalValue(value.variant()));
}
