/*
 * These tests cover the timing and desktop services that Platform offers. They check that
 * FakePlatform's advance runs due calls in time order, that ScheduledTask runs once after its last
 * request and stops when cancelled or when its context is gone, and that DesktopPlatform's timers
 * run on the real event loop. They also check that the clipboard keeps plain text, and that
 * executable files and launchers are revealed rather than opened.
 */
#include "Model/DesktopPlatform.h"
#include "Model/ScheduledTask.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(FakePlatformTest, AdvanceRunsDueCallsInTimeOrderAtTheirOwnTime)
{
    FakePlatform platform;
    QList<std::pair<QString, std::chrono::nanoseconds>> runs;
    auto record = [&](const QString &name) {
        // The name is captured by value because the returned lambda runs long after this call
        // ends.
        return [&, name] { runs.append({name, platform.monotonicNow()}); };
    };
    platform.schedule(300ms, nullptr, record(QStringLiteral("late")));
    platform.schedule(100ms, nullptr, [&] {
        record(QStringLiteral("early"))();
        // Scheduled while advance is running, for 100 + 50 = 150 ms, which still falls inside the
        // 200 ms advance and so runs in it.
        platform.schedule(50ms, nullptr, record(QStringLiteral("chained")));
    });
    const Platform::TimerId cancelled = platform.schedule(200ms, nullptr, record(QStringLiteral("cancelled")));
    platform.schedule(250ms, nullptr, record(QStringLiteral("beyond")));
    platform.cancel(cancelled);

    const QDateTime start = platform.currentDate();
    platform.advance(200ms);
    // "beyond" at 250 ms and "late" at 300 ms are not yet due, and "cancelled" never runs.
    EXPECT_EQ(runs, (QList<std::pair<QString, std::chrono::nanoseconds>>{
                            {QStringLiteral("early"), 100ms}, {QStringLiteral("chained"), 150ms}}));
    EXPECT_EQ(platform.currentDate(), start.addMSecs(200));
    platform.advance(100ms);
    // Runs "beyond" at 250 ms and "late" at 300 ms, giving four entries.
    EXPECT_EQ(runs.size(), 4);
    EXPECT_EQ(runs.last().first, QStringLiteral("late"));
}

TEST(ScheduledTaskTest, RescheduledCallRunsOnceAfterTheLastRequest)
{
    FakePlatform platform;
    ScheduledTask task;
    int runs = 0;
    // Requests come at 0, 100, …, 900 ms and each one replaces the previous one, so the call is
    // due at 900 + 500 = 1400 ms.
    for (int keystroke = 0; keystroke < 10; ++keystroke) {
        task.schedule(platform, 500ms, nullptr, [&runs] { ++runs; });
        platform.advance(100ms);
    }
    EXPECT_EQ(runs, 0);
    // The clock is at 1000 ms after the loop, so it reaches 1399 ms here and 1400 ms on the next
    // advance.
    platform.advance(399ms);
    EXPECT_EQ(runs, 0);
    platform.advance(1ms);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(task.isPending());
}

TEST(ScheduledTaskTest, GoneContextOrCancelledHandleStopsTheCall)
{
    FakePlatform platform;
    int runs = 0;
    auto context = std::make_unique<QObject>();
    ScheduledTask withContext;
    withContext.schedule(platform, 10ms, context.get(), [&runs] { ++runs; });
    // The context is destroyed before the call is due, which drops the call.
    context.reset();
    ScheduledTask cancelled;
    cancelled.schedule(platform, 10ms, nullptr, [&runs] { ++runs; });
    cancelled.cancel();
    platform.advance(1s);
    EXPECT_EQ(runs, 0);
}

TEST(DesktopPlatformTest, TimersRunOnTheEventLoopAndCanBeCancelled)
{
    DesktopPlatform platform;
    int fired = 0;
    int cancelledRuns = 0;
    const Platform::TimerId cancelled = platform.schedule(1ms, nullptr, [&] { ++cancelledRuns; });
    const Platform::TimerId id = platform.schedule(5ms, &platform, [&] { ++fired; });
    EXPECT_TRUE(platform.isScheduled(id));
    platform.cancel(cancelled);
    // Waits on the real event loop for up to five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired == 1; }, 5000));
    EXPECT_FALSE(platform.isScheduled(id));
    // Leaves the 1 ms timer time to fire had it not been cancelled.
    QTest::qWait(20);
    EXPECT_EQ(cancelledRuns, 0);
    EXPECT_EQ(fired, 1);
}

TEST(DesktopPlatformTest, ClipboardHoldsPlainText)
{
    DesktopPlatform platform;
    // The round trip must keep the accented letter and the no-break space.
    platform.setClipboardText(QStringLiteral("caff\u00E8\u00A0e latte"));
    EXPECT_EQ(platform.clipboardText(), QStringLiteral("caff\u00E8\u00A0e latte"));
}

TEST(DesktopPlatformTest, RunnableFilesAreRevealedNotOpened)
{
    struct Case
    {
        const char *name;
        bool isDirectory;
        bool isExecutable;
        bool reveals;
    };
    // Executable files and .desktop names, in any letter case, are revealed; directories are not,
    // even when executable or named .desktop.
    const Case cases[] = {
        {"nota.md", false, false, false},
        {"script.sh", false, true, true},
        {"avvia.desktop", false, false, true},
        {"AVVIA.DESKTOP", false, false, true},
        {"cartella", true, true, false},
        {"cartella.desktop", true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesktopPlatform::revealsInsteadOfOpening(QString::fromLatin1(c.name), c.isDirectory,
                                                           c.isExecutable),
                  c.reveals);
    }
}

namespace {

// Records reveals instead of asking the file manager, as the application's subclass would.
class RevealRecordingPlatform final : public DesktopPlatform
{
public:
    // Records the path in place of revealing it, so the test can see which files openUrl chose to
    // reveal.
    void revealFile(const QString &path) override { revealed.append(path); }
    QStringList revealed;
};

} // namespace

TEST(DesktopPlatformTest, OpeningAnExecutableOrALinkToALauncherReveals)
{
    TestSupport::TemporaryHome home;
    const QString script = home.path() + QStringLiteral("/esegui.sh");
    const QString launcher = home.path() + QStringLiteral("/avvia.desktop");
    const QString disguised = home.path() + QStringLiteral("/innocuo.txt");
    ASSERT_TRUE(TestSupport::writeFile(script, "#!/bin/sh\n"));
    ASSERT_TRUE(QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeUser));
    ASSERT_TRUE(TestSupport::writeFile(launcher, "[Desktop Entry]\n"));
    // A link with a harmless name pointing at a launcher must still be revealed.
    ASSERT_TRUE(QFile::link(launcher, disguised));

    RevealRecordingPlatform platform;
    for (const QString &path : {script, disguised})
        EXPECT_TRUE(platform.openUrl(QUrl::fromLocalFile(path)));
    EXPECT_EQ(platform.revealed, (QStringList{script, disguised}));
}
