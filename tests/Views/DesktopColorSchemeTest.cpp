/*
 * Checks how DesktopColorScheme learns the desktop's colour-scheme preference from the settings
 * portal. fromPortalValue is tested with values wrapped the way each D-Bus reply or signal
 * delivers them. PortalTest starts a private dbus-daemon once per suite and points the session bus
 * address at it. Each test exports a fake portal from a worker thread on a separate named
 * connection, so watchPortal's blocking read in the test thread gets an answer, and SettingChanged
 * signals sent from that connection drive changes.
 */
#include "Views/DesktopColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using Preference = DesktopColorScheme::Preference;

TEST(DesktopColorSchemeTest, ReadsThePortalsColourSchemeValue)
{
    // Puts a value inside a QDBusVariant held in a QVariant, the form a D-Bus variant takes on
    // arrival.
    const auto wrapped = [](const QVariant &value) { return QVariant::fromValue(QDBusVariant(value)); };
    const struct {
        const char *what;
        QVariant value;
        Preference expected;
    } cases[] = {
        {"dark, as ReadOne answers", wrapped(1u), DesktopColorScheme::dark},
        {"light, as ReadOne answers", wrapped(2u), DesktopColorScheme::light},
        {"dark, as Read answers", wrapped(wrapped(1u)), DesktopColorScheme::dark},
        {"dark, as the change signal carries it", QVariant(1u), DesktopColorScheme::dark},
        {"no preference", wrapped(0u), DesktopColorScheme::noPreference},
        {"a value the portal does not define", wrapped(3u), DesktopColorScheme::noPreference},
        {"a string", wrapped(u"1"_qs), DesktopColorScheme::noPreference},
        {"nested too deep", wrapped(wrapped(wrapped(1u))), DesktopColorScheme::noPreference},
        {"nothing", QVariant(), DesktopColorScheme::noPreference},
    };
    // Up to two levels of wrapping and a bare unsigned value are accepted. A third level, a
    // string, an undefined number or an empty variant all give noPreference.
    for (const auto &c : cases)
        EXPECT_EQ(DesktopColorScheme::fromPortalValue(c.value), c.expected) << c.what;
}

// The settings portal as the desktop serves it: ReadOne answers the value in one variant.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public Q_SLOTS:
    QDBusVariant ReadOne(const QString &group, const QString &key) { return answer(group, key); }
    QDBusVariant Read(const QString &group, const QString &key)
    {
        // Read wraps the answer one level deeper than ReadOne does.
        return QDBusVariant(QVariant::fromValue(answer(group, key)));
    }

private:
    QDBusVariant answer(const QString &group, const QString &key) const
    {
        // Only the appearance group's colour-scheme key answers 1. A watcher asking for the wrong
        // key would read 0 and fail the dark expectation.
        const bool asked = group == u"org.freedesktop.appearance" && key == u"color-scheme";
        return QDBusVariant(asked ? 1u : 0u);
    }
};

// A portal of the first version, which knows only Read.
class OldFakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public Q_SLOTS:
    // With no ReadOne slot, the first call fails, so the dark result can only come from falling
    // back to Read.
    QDBusVariant Read(const QString &, const QString &) { return QDBusVariant(QVariant::fromValue(QDBusVariant(1u))); }
};

// A private session bus for the whole suite (QtDBus keeps its session connection for the life
// of the process) with a fake portal served from its own thread, so that the watcher's blocking
// read gets its answer.
class PortalTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        daemon = new QProcess;
        // --nofork keeps the daemon a child process that teardown can kill, and --print-address
        // writes the bus address as the first line of its output.
        daemon->start(u"dbus-daemon"_qs, {u"--session"_qs, u"--nofork"_qs, u"--print-address"_qs});
        // Returning early leaves the address empty, which makes every test skip.
        if (!daemon->waitForStarted(5000) || !daemon->waitForReadyRead(5000))
            return;
        address = QString::fromUtf8(daemon->readLine().trimmed());
        // This must happen before anything in the process opens the session bus, since that
        // connection is then kept.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    }
    static void TearDownTestSuite()
    {
        daemon->kill();
        daemon->waitForFinished();
        delete daemon;
        daemon = nullptr;
    }

    void SetUp() override
    {
        if (address.isEmpty() || !QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no dbus-daemon to run a private session bus";
        // The thread runs before a portal is moved into it, so the portal's slots run there while
        // the test thread blocks on its call.
        server.start();
    }
    void TearDown() override
    {
        if (portal) {
            portalBus().unregisterService(service);
            portalBus().unregisterObject(path);
            // deleteLater rather than delete, because the portal lives in the server thread.
            portal->deleteLater();
        }
        server.quit();
        server.wait();
        // The named connection is dropped so the next test connects afresh.
        QDBusConnection::disconnectFromBus(u"fakePortal"_qs);
    }

    void serve(QObject *fake)
    {
        portal = fake;
        // The object is moved before it is exported, so calls reach it in the server thread.
        portal->moveToThread(&server);
        ASSERT_TRUE(portalBus().registerObject(path, portal, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(portalBus().registerService(service));
    }
    void announce(uint value)
    {
        // A SettingChanged signal from the portal's path, carrying the group, the key and the
        // value in a D-Bus variant.
        auto signal = QDBusMessage::createSignal(path, u"org.freedesktop.portal.Settings"_qs, u"SettingChanged"_qs);
        signal << u"org.freedesktop.appearance"_qs << u"color-scheme"_qs << QVariant::fromValue(QDBusVariant(value));
        ASSERT_TRUE(portalBus().send(signal));
    }
    // Connecting under the same name again returns the existing connection.
    static QDBusConnection portalBus() { return QDBusConnection::connectToBus(address, u"fakePortal"_qs); }

    static inline QProcess *daemon = nullptr;
    static inline QString address;
    const QString service = u"org.freedesktop.portal.Desktop"_qs;
    const QString path = u"/org/freedesktop/portal/desktop"_qs;
    QThread server;
    QObject *portal = nullptr;
};

TEST_F(PortalTest, ReadsThePreferenceAndFollowsItsChanges)
{
    serve(new FakePortal);
    DesktopColorScheme desktop;
    desktop.watchPortal();
    EXPECT_EQ(desktop.preference(), DesktopColorScheme::dark);

    QSignalSpy changes(&desktop, &DesktopColorScheme::preferenceChanged);
    announce(2);
    // The change arrives asynchronously over the bus, so the test waits for the signal before
    // reading the preference.
    ASSERT_TRUE(changes.wait(5000));
    EXPECT_EQ(desktop.preference(), DesktopColorScheme::light);
}

TEST_F(PortalTest, FallsBackToReadOnAnOlderPortal)
{
    serve(new OldFakePortal);
    DesktopColorScheme desktop;
    desktop.watchPortal();
    EXPECT_EQ(desktop.preference(), DesktopColorScheme::dark);
}

} // namespace

#include "DesktopColorSchemeTest.moc"
